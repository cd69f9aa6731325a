#pragma once
// Logging in: the login step of opening a folder whose security is on (dialog 239
// or a command's arguments), the master password dialog that guards the
// conversion of an older folder, and the login to a second folder into which
// records are transferred.

#include "data/file_table.h"
#include "platform/ui/window_handle.h"

class FolderCommand;

// 1 logged in (userIdOut, 12 bytes, holds the id), -1 unknown user or wrong
// password, 2 cancelled, 0 the dialog could not be shown.
int RunLoginStep(HWND parent, DataFileNumber usersFile, int byPath, const FolderCommand* command,
                 char* userIdOut);

// Dialog 446: the master user's password typed exactly as it was set (letter case
// counts), checked against masterRecord's hashes. IDOK or IDCANCEL (-1 when the
// dialog cannot be made).
int RunMasterPasswordDialog(HWND parent, const void* masterRecord);

// The user who last logged in interactively to a folder opened by path.
void SaveLastLoginUser(const char* userId);
void ReadLastLoginUser(char* out);  // 12 bytes

using SecondFolderCallback = int (*)();
// Logs in to the second folder whose users file is slot `file` and then runs the
// callback; its result (0 without one), 1 when not logged in, or the open status.
int FolderLogin(const FolderCommand* command, HWND parent, DataFileNumber file, char* outUserId,
                char* outPassword, SecondFolderCallback callback);
int SecondFolderLogin(const FolderCommand* command, HWND parent, char* outUserId, char* outPassword,
                      DataFileNumber file);
int CheckSecondFolderPassword(int quiet, const char* userId, const char* password, DataFileNumber file);
int RunSecondFolderLoginDialog(HWND parent, char* userIdBuffer, char* passwordBuffer, DataFileNumber file);
int CopyUserFileRecord(HWND parent, DataFileNumber file, const char* name, int kind);
