#pragma once
// Saved lists as text files of entry keys, one "id,contact\r\n" line per entry,
// and the "CatalogList" and "CreateListToFile" command forms.
//
// Reading a list file: a line ends at CR LF, at a lone CR or at a lone LF; a
// Ctrl-Z ends the text; an empty file holds no line. A line of more than 79
// characters is skipped whole (never read as two). The text before the first
// comma is the entry id when it has 1 to 23 characters; the decimal number after
// it is the contact number, 0 when there is none or it is no number below 65,536.
//
// A command's file argument (at most 79 characters) is a full path or a plain
// file name. A full path ("/...", "C:\...", "\\server\share\...") is taken as the
// caller names it: the caller is the user, who may write there anyway, so the
// file is made or replaced there (a link there is followed) and only a file that
// cannot be made or written is refused. A plain name goes into the folder's
// export directory, which the members of a workgroup share (created there when
// missing); there a command never replaces a file that it did not create itself
// in this run, never writes through a symbolic link, and proves nothing by
// deleting. A relative path with a folder in it names neither and is refused.
// Files the user picks in a file dialog may lie anywhere and be replaced (the
// dialog asked).

#include <string>
#include <string_view>
#include <vector>

#include "addressbook/list/entry_list_window.h"
#include "data/record_heads.h"

inline constexpr size_t kListFileNameLength = 79;
inline constexpr size_t kListFileLineLength = 79;
inline constexpr const char* kExportFolderName = "Export";

// Messages of the list files.
inline constexpr int kMessageListUnreadable = 33724;  // argument: the list's number
inline constexpr int kMessageListFileWriteFailed = 33725;  // argument: the file
inline constexpr int kMessageListFileUnreadable = 33726;   // argument: the file

// The lines of a list file's bytes as the rules above read them.
std::vector<std::string> ReadListFileLines(std::string_view bytes);
// A line's key; false for a line without an id.
bool ParseListFileLine(const std::string& line, EntryKey* key);
// The keys of a list file's bytes (lines without an id left out).
std::vector<EntryKey> ParseListFile(std::string_view bytes);
std::string FormatListFile(const std::vector<EntryKey>& keys);

// The folder's export directory (data folder + "Export").
std::string ListExportDirectory();
// Who named a list file, which decides how it is written (see above).
enum class ListFileNamer {
  kDialog,         // the user, in a file dialog: failures are shown
  kCommandPath,    // a command, by a full path: failures are answered
  kCommandExport,  // a command, by a plain name in the export directory
};

// Where a command's file argument leads: the full path as given, or the path of
// a plain name inside the export directory (*namer says which); "" when the
// argument is empty, too long, or a relative path holding a folder, a drive or
// "..".
std::string CommandListFilePath(const std::string& name, ListFileNamer* namer = nullptr);
// Forgets the files that the commands created (a new folder, or the tests).
void ForgetCreatedListFiles();

// Answers of the writers and readers.
inline constexpr int kListFileDone = 0;
inline constexpr int kListFileCannotCreate = 1;  // missing folder, or a file the command may not replace
inline constexpr int kListFileWriteFailed = 2;
inline constexpr int kListFileListUnreadable = 3;
inline constexpr int kListFileCannotRead = 4;

// Writes the text to path as its namer allows (see ListFileNamer); a command's
// failures are answered, not shown.
int WriteListFile(const std::string& path, const std::string& text, ListFileNamer namer);
// The bytes of a list file; false (reported when asked) when it cannot be read.
bool ReadListFile(const std::string& path, std::string* bytes, bool report);

// A saved list to a file; a list that cannot be read writes nothing and says so.
int ExportSavedList(int number, const std::string& path, ListFileNamer namer);
// The list window's rows (the marked ones when any is marked) to a file.
int ExportCurrentList(EntryListWindow& window, const std::string& path, ListFileNamer namer);
// The names of the lists the user sees (not the last-session list), one a line.
int ExportSavedListNames(const std::string& path, ListFileNamer namer);
// A list file shown in the list window; the rows shown, -1 when unreadable.
int ImportListFile(EntryListWindow& window, const std::string& path, bool report = true);
// A list file stored over list `number` (0: as a new list named `name` of that
// type); the list's number, or 0 when the file or the list could not be used.
int ImportSavedListFile(int number, const std::string& name, int type, const std::string& path,
                        bool report = true);

// ---- Commands -------------------------------------------------------------------------

// The arguments of "CatalogList(operation, kind, name, file, type, flag)" after the
// operation: by position 2 to 6; missing ones empty.
struct CatalogListArguments {
    std::string kind, name, file, type, flag;
};
// -1 when the command may run, else the position of the first bad argument (the
// command layer answers -position - 99).
int CheckCatalogListArguments(int operation, const CatalogListArguments& arguments);
// Runs the command: 0, or the conversation error -position - 99 of the argument a
// failure concerns (3 the list: missing, another user's, unreadable; 4 the file:
// not creatable, not written whole, not readable). Nothing is shown.
int RunSavedListCommand(EntryListWindow* window, int operation, const CatalogListArguments& arguments);
// "CreateListToFile(file)": 0, -101 when the file is missing or cannot be
// created, or a status.
int CreateListToFileCommand(const std::string& file);
