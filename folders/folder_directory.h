#pragma once
// The folder directory KVZDIR.DAT: the folders a user keeps, by name and path, in
// one small indexed file used through dynamic slot 29; where it lives; how it is
// created and adopts folders an installer registered; the current folder's name
// and path; choosing a folder; the folder list written for automation clients; and
// the frame of a transfer to another folder.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/file_table.h"
#include "platform/ui/window_handle.h"

class FolderCommand;

inline constexpr DataFileNumber kFolderDirectorySlot = 29;
inline constexpr const char* kFolderDirectoryFileName = "KVZDIR.DAT";
inline constexpr int kFolderLocationSize = 264;
inline constexpr int kFolderNameMax = 31;
inline constexpr int kFolderPathMax = 259;
inline constexpr int16_t kFolderEntryKind = 5;

#pragma pack(push, 1)
struct FolderDirectoryEntry {
  int16_t kind;            // 0: always 5
  int16_t number;          // 2: 1 upwards, unique
  int16_t zero;            // 4: third key segment
  int16_t created[6];      // 6: year, month, day, hour, minute, second
  char addedBy[12];        // 18: CurrentUserId when the entry was added
  int16_t flags;           // 30: written as 0
  char name[46];           // 32: at most 31 characters
  char path[260];          // 78: at most 259 characters
  char shortPath[144];     // 338: at most 142 characters
};
#pragma pack(pop)
static_assert(sizeof(FolderDirectoryEntry) == 482);
static_assert(offsetof(FolderDirectoryEntry, addedBy) == 18);
static_assert(offsetof(FolderDirectoryEntry, flags) == 30);
static_assert(offsetof(FolderDirectoryEntry, name) == 32);
static_assert(offsetof(FolderDirectoryEntry, path) == 78);
static_assert(offsetof(FolderDirectoryEntry, shortPath) == 338);

// The entry the directory's operations read into and insert from.
extern FolderDirectoryEntry FolderEntry;

// ---- The directory file -------------------------------------------------------------
// The location (kFolderLocationSize bytes): the per-user registry value, else the
// folder of the user's own settings (made, seeded with a copy of the program
// folder's KVZDIR.DAT when that exists, and saved). A saved value naming the
// program folder gives way to the user's own in the same way. The program folder
// is kept, read-only, only when the user's folder cannot be made. Empty when none
// is found or it is no usable directory.
void GetFolderDirectoryLocation(char* out);
// Where the directory goes when no location is known: the user's own folder, or
// the program folder when that cannot be made.
std::string DefaultFolderDirectoryLocation();
// The user's documents folder (the home folder when the system names none), where
// new folders and backups are offered.
std::string UserDocumentsFolder();
int SetFolderDirectoryFile(const char* location);
void SaveFolderDirectoryLocation(const char* location);
void InitFolderDirectoryEntry(FolderDirectoryEntry* entry);
// Inserts FolderEntry (name, path and flag word filled in) under the first free
// number; the insert status.
int AddFolderDirectoryEntry();
int CreateFolderDirectory(DataFileNumber file, FileTable& table);
int ImportRegisteredFolders(DataFileNumber file, FileTable& table);
// Sets up slot 29 for the known location (or the fallback when useFallback) and
// opens it: 0, or non-zero when it cannot be; closed by CloseFolderDirectory.
int OpenFolderDirectory(bool useFallback);
void CloseFolderDirectory();
// The key {5, number, 0} of an entry (key buffers are 256 bytes).
void MakeFolderEntryKey(char* key, int number);
// Reads entry `number` of the open directory; the record manager's status.
int ReadFolderEntry(int number, int lockType, FolderDirectoryEntry* entry);
// Every entry of the open directory in folder-number order, until visit answers
// false.
void ForEachFolderEntry(const std::function<bool(const FolderDirectoryEntry&)>& visit);

// ---- The current folder -------------------------------------------------------------
void SetCurrentFolderPath(const char* path);
const char* GetCurrentFolderPath();
void SetCurrentFolderName(const char* name);
const char* GetCurrentFolderName();

// ---- Choosing and listing -------------------------------------------------------------
// 1 chosen and opened, -1 chosen but not opened, 0 none chosen. outPath holds
// kFilePathSize bytes. On a non-zero result the caller closes every data file and
// makes outPath the data directory.
int SelectFolder(HWND parent, char* outPath, const FolderCommand* command, int mode);
int RunFolderListDialog(HWND parent, int mode);
// The folder in FolderEntry, chosen or made and opened (result 1, or -1 when not
// opened), becomes the current one: outPath (kFilePathSize bytes), the title, the
// default folder, the current name and path.
void MakeFolderEntryCurrent(int result, char* outPath);
// A new folder made in the new-folder dialog, or by command (copyOnly for the form
// that only makes the directory), and added to the folder directory. 1 when it was
// made and opened, with MakeFolderEntryCurrent done; 0 otherwise and for copyOnly.
int CreateAndRegisterFolder(HWND parent, char* outPath, const FolderCommand* command, bool copyOnly);
// The window of the open folder dialog and the flags the folder dialogs share are
// cleared when a folder dialog or command ends.
void ClearFolderDialogState();
// The open folder dialog (null when none). One that asked the document editor to
// let go of the folder waits for its answer, kEditorFolderAnswer: wParam non-zero
// when the folder may change (OK is pressed again), 0 when not (the dialog ends as
// cancelled).
HWND GetFolderDialogWindow();
void SetFolderDialogWindow(HWND dialog);
inline constexpr UINT kEditorFolderAnswer = 1042;
int OpenFolderByCommand(const FolderCommand& command);
// 1 when an entry has that name (byName 1) or path (byName 0); the entry stays in
// FolderEntry. The directory must be open.
int FindFolderEntry(int byName, const char* text);
// Enters a folder the user opened or made outside the folder dialogs (the /P:
// command line, the default folder) in the folder directory, under `name` or the
// folder's own name (numbered when taken); a folder already entered by path is
// left as it is. The name it is entered under, empty when it could not be.
std::string EnterFolderInDirectory(const char* path, const char* name);
// The same with the directory open already; the entry stays in FolderEntry.
std::string EnterFolderEntry(const char* path, const char* name);
// The list of folders for automation clients, a new file "KVZ????.TMP" beside the
// directory file: one line per folder, the name, a comma and the path. 0, 1 when
// the file cannot be made (outPath empty), or the directory's open status. The
// reader deletes it.
int WriteFolderListFile(char* outPath);
// Reads a list file back: each line's name and path. A name or path with a comma
// or a quote is quoted ("..." with quotes doubled); the unquoted form is read as
// the name up to the first comma and the path after it.
std::vector<std::pair<std::string, std::string>> ReadFolderListFile(const char* path);
// A name or path as a field of the list file.
std::string QuoteFolderListField(const std::string& text);

// ---- Transfers to another folder ------------------------------------------------------
// A new empty directory for one transfer's files (e-mail destinations); only such
// a directory is ever emptied and removed by TransferDriver. False when none can
// be made.
bool MakeTransferDirectory(std::string* out);
using TransferCallback = int (*)(const FolderCommand* command, HWND parent, int temporary,
                                 const char* destination, void* arguments);
int TransferDriver(const FolderCommand* command, HWND parent, int (*destinationCheck)(const char*),
                   TransferCallback transfer, void* arguments);

// The path of a folder named by a command, made canonical (absolute, separators
// and "." and ".." resolved); false, with the command's error set, when it is
// longer than maxLength afterwards.
bool CanonicalCommandPath(const FolderCommand& command, const std::string& path, size_t maxLength,
                          std::string* out);
// Whether the path names a directory the program can enter.
bool IsUsableDirectory(const char* path);
