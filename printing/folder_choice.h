#pragma once
// The choice of a folder of an older generation to convert: a folder of the folder
// directory, or a path typed in.

#include "platform/ui/window_handle.h"

inline constexpr int kFolderConversionScreen = 293;
inline constexpr int kFolderConversionPathSize = 243;  // 242 characters and the end

// path: the caller's buffer of kFolderConversionPathSize bytes, cleared first.
// option starts at 0. With directoryOpen the directory's folders are listed and
// the first one's path is offered. Non-zero on OK.
int RunFolderConversionChooser(HWND owner, char* path, int* option, bool directoryOpen);
