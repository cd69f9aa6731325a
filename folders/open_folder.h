#pragma once
// Opening a folder: the checks its users file must pass (owner name, compatibility
// level, conversion of an older users file), reading its settings record, the
// login when its security is on, and the user's groups; the second users-file slot
// through which a folder other than the open one is examined; and the checks that
// automation clients run on a folder without opening it.

#include <cstdint>

#include "data/file_table.h"
#include "platform/ui/window_handle.h"

class FolderCommand;

inline constexpr DataFileNumber kSecondUsersSlot = 30;
// The marker file of a current-generation folder.
inline constexpr const char* kFolderMarkerFile = "KVZU.CRV";

// Results of OpenFolder.
inline constexpr int kOpenError = 0;
inline constexpr int kOpened = 1;
inline constexpr int kOpenRefused = 2;
inline constexpr int kLoginFailed = -1;

// 1 when users file holds the settings record, MASTER and at least one more user.
extern int MultiUserFolder;
// Set while OpenFolder runs.
extern int FolderOpening;
// Two values of the logged-in user's record kept program-wide (offsets 1566 and
// 1092 of the user record).
extern int16_t UserValue1566;
extern int16_t UserValue1092;
// The open folder's switch at offset 64 of its settings record, read by the
// definitions file's hooks.
extern int16_t FolderDefinitionsSwitch;

// byPath 0: the current folder again (a login); otherwise the folder at path. With
// a command the user id and password come from its arguments.
int OpenFolder(HWND parent, const char* path, int byPath, const FolderCommand* command);
// The second folder is path (at most 264 characters, else 0): its users-file
// directory read and slot 30 set up; 30.
DataFileNumber OpenFolderByPath(const char* path);
int SetUpSecondUsersFile();
int CreateSecondUsersFile(DataFileNumber file, FileTable& table);
// 1 and the owner name ("", "MASTER" or the configured one; 9 bytes) with which
// the users file opens; 0 when it cannot be opened.
int GetUsersFileOwner(char* outOwner, DataFileNumber file);
int IsCurrentFormatFolder(DataFileNumber file);
int ReadFolderCompatibility(DataFileNumber file, int32_t* outDate, int* outLevel, int* outSubLevel,
                            int restoreCurrentUser);
int CheckFolderCompatibility(DataFileNumber file);
int NormaliseSystemRecord(DataFileNumber file, int setDate, int restoreCurrentUser);
int ConvertUsersFileOwner(DataFileNumber file, const char* oldOwner, const char* newOwner);
int ConfirmMasterPassword(DataFileNumber file, const char* owner);
int CountUsers(DataFileNumber file);

// The checks automation clients run on a folder by path. rights: six outputs (any
// may be null). Who may call them is the automation layer's decision.
int VerifyUserRights(const char* path, const char* userId, const char* password, int16_t* rights[6]);
int CheckFolderSecurity(const char* path);
int ValidateFolderUser(const char* path, const char* userId, const char* password,
                       int16_t* rights[6]);
