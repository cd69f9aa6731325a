#pragma once
// The folder password prompt (dialog 219): before a folder of an older generation
// is converted, or a folder is backed up or restored, the administrator's password
// of that folder is asked for; the caller compares it.

#include "platform/ui/window_handle.h"

#include <cstddef>
#include <cstdint>

// The password buffer of the data layer's prompt: twelve characters and the NUL.
inline constexpr std::size_t kFolderPasswordSize = 13;
inline constexpr int kFolderPasswordDialog = 219;

// 1 when the user confirmed, 0 when cancelled or when the dialog failed to show.
// The buffer (of `size` bytes) is cleared first and receives the typed text only
// on confirmation. Each text number is shown in controls 104, 105 and 106; −1
// keeps the template's own text.
int AskFolderPasswordDialog(HWND owner, char* password, std::size_t size, int32_t text1, int32_t text2,
                            int32_t text3);
