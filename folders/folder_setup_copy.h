#pragma once
// A new folder: the new-folder dialog, the check of the directory it goes into,
// the copy of another folder's set-up (users, income and expense categories,
// field definitions, saved definitions, library documents and the sales-process
// set-up) into it, and the forms automation clients use to make one.

#include <string>

#include "platform/ui/window_handle.h"

class FolderCommand;

// Results of PrepareFolderCopy and CopyFolderSetup.
inline constexpr int kCopyGoOn = 0;
inline constexpr int kCopyStopped = 1;
inline constexpr int kCopyCancelled = 2;

// Dialog 178: name, directory, Browse. OK makes the directory, checks it and opens
// the new folder; the name and path stay in FolderEntry. 1 when a folder was made
// and opened, 0 when not (also when the dialog cannot be made).
int RunNewFolderDialog(HWND owner);
// The new-folder dialog over the open folder directory; a folder made is added to
// it. The dialog's result.
int CreateNewFolderEntry(HWND owner);

// Checks a target directory: older-generation data files are warned about, a
// folder already there is offered to be opened as it is, and an empty directory
// gets the set-up copy when offerCopy is set and there is an owner window.
int PrepareFolderCopy(HWND owner, int offerCopy, const char* directory);
// Whether a directory holds data files of a folder, of this generation or the
// older one.
bool HasFolderFiles(const char* directory);
// Whether a directory holds a folder of this generation, its files there or on
// the server its connection file names.
bool HoldsCurrentFolder(const char* directory);
int CopyFolderSetup(HWND owner, const char* target);
// Dialog 336: 1 with the chosen folder's path, 0 cancelled, -1 when the dialog
// cannot be made.
int ChooseSourceFolder(HWND owner, std::string* path);

// Each copies one table from the source folder to the target; 0 done or skipped,
// 1 cancelled in the busy window.
int CopyFolderUsers(HWND owner, const char* source, const char* target);
int CopyFolderIncomeExpense(HWND owner, const char* source, const char* target);
int CopyFolderDefinitions(HWND owner, const char* source, const char* target);
int CopyFolderSavedDefinitions(HWND owner, const char* source, const char* target);
int CopyFolderDocuments(HWND owner, const char* source, const char* target);
int CopyFolderSteps(HWND owner, const char* source, const char* target);
int CopyFolderStrategies(HWND owner, const char* source, const char* target);
int CopyFolderSetupLinks(HWND owner, const char* source, const char* target);

// The automation forms: argument 2 the folder's name, 3 its path. The path is
// made canonical and must fit a folder entry. CreateFolderByAutomation makes the
// directory and opens the folder there (1 when opened); the other only makes the
// directory (1 when it exists afterwards). The entry's name and path stay in
// FolderEntry. No box is shown: what fails is the command's error.
int CreateFolderByAutomation(const FolderCommand& command);
int CreateFolderDirectoryByAutomation(const FolderCommand& command);
