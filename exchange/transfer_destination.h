#pragma once
// Where a transfer goes and how: the destination screen 156 (a folder of the
// folder directory, any folder path, or e-mail), the destination a command names,
// the checks of a destination folder, and the option screens 162 and 163. They
// fill the transfer destination seams of the folders library.

#include <cstdint>
#include <string>

#include "folders/folder_seams.h"
#include "platform/ui/window_handle.h"

class FolderCommand;

// Screen 156. The screen's result (0 cancelled or not made); path holds the
// chosen folder, ending in a separator.
int RunTransferDestinationDialog(HWND owner, std::string* path, DestinationCheck check, int* email);
// The destination of a command: argument 2 a folder name, 3 a path; the folder
// must be one the folder directory knows by name or by canonical path, and is
// never made. 1 when usable, else 0 with the command's error set.
int GetCommandDestination(const FolderCommand& command, std::string* path, DestinationCheck check);
// The path of a folder destination made ready: not empty, made canonical where it
// exists, and ending in a separator. An e-mail destination gets a new directory
// of its own. 1 when ready.
int PrepareTransferPath(std::string* path, int email);
// 0 when the folder can take entries of this version: a folder without a users
// file, or one whose users file is of the current generation; 34180 for an older
// generation, 1386 for a path that is too long.
int CheckCompatibleFolder(const char* path);
// The same with the refusal shown in a box; 1 when compatible.
int IsCompatibleFolder(const char* path);
// Whether the path names the open folder: compared as canonical paths, so that a
// symbolic link, ".." or another case of the same folder is the open folder too.
bool IsSameFolderPath(const char* path, const char* openFolder);

// The options of one transfer as the option screens show them.
struct TransferOptionValues {
  std::string noteText;  // at most 39 characters
  uint32_t tablesMask = 0;
  int32_t recordChangesInNotes = 0;
  int32_t replaceDuplicates = 0;
  int32_t synchroniseByStamps = 0;
  int32_t stampTransferredEntries = 0;
};
// Screen 162, the options of a transfer into an existing folder (its button opens
// screen 163). The screen's result; the values are written back only on OK.
int RunDirectOptionsDialog(HWND owner, TransferOptionValues* values);
// Screen 161, the same for a new folder or an e-mail package: no recording of
// changes, and of screen 163 only the stamp.
int RunNewFolderOptionsDialog(HWND owner, TransferOptionValues* values);
// Screen 163: replace, synchronise, stamp; with firstTwoDisabled only the stamp
// can change. Written back only on OK.
int RunDuplicateOptionsDialog(HWND owner, bool firstTwoDisabled, int32_t* replace, int32_t* synchronise,
                              int32_t* stamp);

// Fills the folders library's transfer destination seams.
void InstallTransferDestinations();
