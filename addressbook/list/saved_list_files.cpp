/*
 * Turns saved lists and the rows of the list window into text, and such text back into entry keys,
 * and runs two commands on top of that. Reading goes from bytes to lines to keys, which are then
 * shown in the window or stored as a saved list; writing goes from keys to text to WriteListFile,
 * the one place that puts a file on disk. A command first has its arguments checked, then resolves
 * its file argument to a path and a namer, and the namer decides what may be replaced and whether
 * a failure is shown. The set of files created in this run is shared by the check and the writer.
 */
#include "addressbook/list/saved_list_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <cstdlib>
#include <unistd.h>
#include <set>

#include "addressbook/list/saved_entry_lists.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "data/file_table.h"
#include "data/saved_lists.h"
#include "data/user_file_record.h"
#include "platform/files/file_replacement.h"

namespace {

constexpr char kEndOfText = 26;
// The command's type argument takes the saved list types: 0 shared, 1 private.
constexpr int kCommandTypeMax = 1;

// The files the commands created in this run, by their full path.
std::set<std::string>& CreatedFiles()
{
    // Only WriteListFile adds to the set, and only for names in the export directory. Paths are
    // compared as plain strings, so a lookup must use the path exactly as CommandListFilePath
    // built it.
    static std::set<std::string> files;
    return files;
}

std::string LineOf(const EntryKey& key)
{
    return FieldText(key.IDentification, sizeof key.IDentification) + "," + std::to_string(key.Contact_Number) +
           "\r\n";
}

// "/...", "\\...", "\\server\share\..." or "C:\...": a path that does not depend on
// the current folder.
bool IsFullPath(const std::string& name)
{
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
    return name.size() > 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
           (name[2] == '/' || name[2] == '\\');
}

// Accepts text that strtol reads to its very end and that lies within low and high, both included.
// "12x" stops at the x and is refused, as is text without digits. A number too large for long
// comes back as the largest long, which the callers' upper limits then refuse. *value is written
// only on success, so a caller's preset value survives a refusal.
bool IsNumber(const std::string& text, long low, long high, long* value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || n < low || n > high) return false;
    if (value) *value = n;
    return true;
}

}  // namespace

std::vector<std::string> ReadListFileLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    // Without a Ctrl-Z, find gives npos and the minimum falls back to the size, so the whole text
    // is read.
    const size_t end = std::min(bytes.find(kEndOfText), bytes.size());
    size_t at = 0;
    while (at < end) {
        size_t stop = at;
        while (stop < end && bytes[stop] != '\r' && bytes[stop] != '\n') ++stop;
        // An overlong line is dropped here, but the position still moves past it, so the next line
        // starts where it should. An empty line is kept; it yields no key later, as its id is
        // empty.
        if (stop - at <= kListFileLineLength) lines.emplace_back(bytes.substr(at, stop - at));
        at = stop;
        // CR LF, CR or LF ends the line.
        if (at < end && bytes[at] == '\r') ++at;
        // Tested after the CR and not instead of it, so that CR LF counts as one line end.
        // "A,1\r\nB,2" gives "A,1" and "B,2" with no empty line between them.
        if (at < end && bytes[at] == '\n') ++at;
    }
    return lines;
}

bool ParseListFileLine(const std::string& line, EntryKey* key)
{
    const size_t comma = line.find(',');
    // Without a comma, find gives npos and substr takes the whole line as the id. An id as long as
    // the field is refused rather than cut, since a shortened id could name another entry.
    const std::string id = line.substr(0, comma);
    if (id.empty() || id.size() >= sizeof key->IDentification) return false;
    *key = EntryKey{};
    CopyTextField(key->IDentification, sizeof key->IDentification, id.c_str());
    long number = 0;
    // The key was cleared above, so a number that is refused leaves the contact at 0. "AB12,7"
    // gives contact 7, while "AB12", "AB12,x" and "AB12,65536" all give contact 0, and the line is
    // still used.
    if (comma != std::string::npos && IsNumber(line.substr(comma + 1), 0, 65535, &number))
        key->Contact_Number = static_cast<uint16_t>(number);
    return true;
}

std::vector<EntryKey> ParseListFile(std::string_view bytes)
{
    std::vector<EntryKey> keys;
    for (const std::string& line : ReadListFileLines(bytes)) {
        EntryKey key;
        if (ParseListFileLine(line, &key)) keys.push_back(key);
    }
    return keys;
}

// Keys with an empty id are left out, because a line starting with the comma would be dropped on
// reading anyway. No keys give an empty text.
std::string FormatListFile(const std::vector<EntryKey>& keys)
{
    std::string text;
    for (const EntryKey& key : keys)
        if (key.IDentification[0]) text += LineOf(key);
    return text;
}

// Taken from the folder of the saved list data file, so it follows the data folder in use. The
// answer is empty when the file table has no path for that file, and CommandListFilePath then
// refuses plain names.
std::string ListExportDirectory()
{
    const char* listFile = MainFileTable()[kSavedListFile].path;
    if (!listFile || !*listFile) return {};
    const QFileInfo info(NativePath(listFile));
    return ProgramPath(info.absolutePath() + "/" + kExportFolderName);
}

std::string CommandListFilePath(const std::string& name, ListFileNamer* namer)
{
    if (name.empty() || name.size() > kListFileNameLength) return {};
    if (IsFullPath(name)) {
        if (namer) *namer = ListFileNamer::kCommandPath;
        return name;
    }
    // What gets here is not a full path, so any separator or colon means a relative folder or a
    // drive without a root: "sub/a.txt" and "C:a.txt" are refused, "a.txt" goes on. *namer is left
    // alone on refusal, so callers must test the path for "" first.
    if (name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..") return {};
    const std::string folder = ListExportDirectory();
    if (folder.empty()) return {};
    if (namer) *namer = ListFileNamer::kCommandExport;
    return folder + "/" + name;
}

// After this, files already in the export directory count as someone else's, and commands no
// longer replace them.
void ForgetCreatedListFiles() { CreatedFiles().clear(); }

int WriteListFile(const std::string& path, const std::string& text, ListFileNamer namer)
{
    // A command answers its caller with a code: no box waits for a user there.
    const auto report = [&](int message) {
        if (namer == ListFileNamer::kDialog) ShowInfoMessage(message, path.c_str());
    };
    const QString native = NativePath(path.c_str());
    // The list goes beside a file of that name and takes its place only whole. A
    // name the user gave may be a link to where the user keeps the file; in the
    // shared export directory a link is refused, since another member may have
    // planted it there to have this user's file written over.
    const bool shared = namer == ListFileNamer::kCommandExport;
    FileReplacement file(QFile::encodeName(native).toStdString(), shared ? FileLinks::kRefuse : FileLinks::kFollow);
    if (shared) {
        const QString folder = QFileInfo(native).absolutePath();
        if (!QDir().mkpath(folder)) return kListFileCannotCreate;
        // Looked up before the file is opened. The same rule stands in CheckCatalogListArguments,
        // but CreateListToFileCommand comes here without that check, and a file may have appeared
        // since it ran; keep both in step.
        const bool ours = CreatedFiles().count(path) != 0;
        // A dangling link "exists" for this look too.
        if (!ours && (QFileInfo::exists(native) || QFileInfo(native).isSymLink())) return kListFileCannotCreate;
        if (!file.Open()) return kListFileCannotCreate;
        // Noted only after a successful open, so a name that could not be opened is not taken for
        // a file of this run. From here on a later command may replace it.
        CreatedFiles().insert(path);
    } else if (!file.Open()) {
        report(kMessageListFileWriteFailed);
        return kListFileCannotCreate;
    }
    // A failed write skips the commit, so the file under the final name is not replaced by part of
    // a list.
    if (!file.Write(text) || !file.Commit()) {
        report(kMessageListFileWriteFailed);
        return kListFileWriteFailed;
    }
    return kListFileDone;
}

bool ReadListFile(const std::string& path, std::string* bytes, bool report)
{
    QFile file(NativePath(path.c_str()));
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray all = opened ? file.readAll() : QByteArray();
    // The error is asked for after readAll, which gives back whatever it got when reading breaks
    // off; a half-read file must not pass for a shorter list. *bytes is left untouched on failure.
    if (!opened || file.error() != QFileDevice::NoError) {
        if (report) ShowInfoMessage(kMessageListFileUnreadable, path.c_str());
        return false;
    }
    bytes->assign(all.constData(), static_cast<size_t>(all.size()));
    return true;
}

// Returns before the writer is reached when the list cannot be read, so an existing file is not
// replaced by an empty one.
int ExportSavedList(int number, const std::string& path, ListFileNamer namer)
{
    std::vector<EntryKey> keys;
    if (ReadSavedList(number, nullptr, &keys) != 0) {
        if (namer == ListFileNamer::kDialog) ShowInfoMessage(kMessageListUnreadable, number);
        return kListFileListUnreadable;
    }
    return WriteListFile(path, FormatListFile(keys), namer);
}

int ExportCurrentList(EntryListWindow& window, const std::string& path, ListFileNamer namer)
{
    return WriteListFile(path, FormatListFile(ListRowKeys(window)), namer);
}

int ExportSavedListNames(const std::string& path, ListFileNamer namer)
{
    std::string text;
    for (const SavedListHead& head : ListVisibleSavedLists()) text += head.name + "\r\n";
    return WriteListFile(path, text, namer);
}

// An unreadable file answers -1 and leaves the rows as they were. A readable file without usable
// lines answers through ShowEntryKeys with no keys, so 0 rows is not a failure.
int ImportListFile(EntryListWindow& window, const std::string& path, bool report)
{
    std::string bytes;
    if (!ReadListFile(path, &bytes, report)) return -1;
    return ShowEntryKeys(window, ParseListFile(bytes));
}

int ImportSavedListFile(int number, const std::string& name, int type, const std::string& path, bool report)
{
    std::string bytes;
    if (!ReadListFile(path, &bytes, report)) return 0;
    const std::vector<EntryKey> keys = ParseListFile(bytes);
    // With a number given, name and type play no part, as saving over keeps the list's own. A
    // readable file without keys is saved over the list all the same.
    if (number) return SaveKeysOver(number, keys) == 0 ? number : 0;
    int made = 0;
    return SaveKeysAsNew(name, type, keys, &made) == 0 ? made : 0;
}

// ---- Commands -------------------------------------------------------------------------

int CheckCatalogListArguments(int operation, const CatalogListArguments& a)
{
    // Arguments are tested in the order of their positions, and the first bad one is the answer.
    // For operations 4 and 5 the kind is only held to its range; what they need does not depend on
    // it.
    long kind = 0;
    if (operation < 1 || operation > 5) return 1;
    if (!IsNumber(a.kind, 0, operation <= 3 ? 1 : 65535, &kind)) return 2;
    const bool file = kind == 1;
    struct Needs {
        int name;  // 0 no, 1 must exist, 2 must not exist
        int file;  // 0 no, 1 must exist, 2 must be creatable
        bool type, flag;
    };
    // Operation 1 shows a list, 2 saves over one, 3 saves a new one, 4 writes a saved list to a
    // file and 5 writes the window's rows. For 1 to 3, kind 1 takes the entries from a file
    // instead of a saved list or the window.
    Needs needs{};
    switch (operation) {
    case 1: needs = file ? Needs{0, 1, false, false} : Needs{1, 0, false, false}; break;
    case 2: needs = file ? Needs{1, 1, false, false} : Needs{1, 0, false, true}; break;
    case 3: needs = file ? Needs{2, 1, true, true} : Needs{2, 0, true, true}; break;
    case 4: needs = Needs{1, 2, false, false}; break;
    default: needs = Needs{0, 2, false, false}; break;
    }
    if (needs.name) {
        if (a.name.empty() || a.name.size() > kSavedListNameLength) return 3;
        const bool exists = FindSavedList(a.name) != 0;
        // With name 1 the list must exist and with name 2 it must not: a new list under a name
        // already in use gives true != false, hence 3.
        if (exists != (needs.name == 1)) return 3;
    }
    if (needs.file) {
        ListFileNamer namer = ListFileNamer::kCommandExport;
        const std::string path = CommandListFilePath(a.file, &namer);
        if (path.empty()) return 4;
        const QFileInfo info(NativePath(path.c_str()));
        const bool exists = info.exists();
        // Nothing is created or deleted to find out whether a file can be written.
        // In the export directory a file to write must be new, or one a command
        // wrote itself; a full path needs a folder that takes files, and no folder
        // of the file's name.
        if (needs.file == 1) {
            if (!exists) return 4;
        } else if (namer == ListFileNamer::kCommandExport) {
            if ((exists || info.isSymLink()) && !CreatedFiles().count(path)) return 4;
        } else if (info.isDir() || ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK | X_OK) != 0) {
            return 4;
        }
    }
    if (needs.type && !IsNumber(a.type, 0, kCommandTypeMax, nullptr)) return 5;
    if (needs.flag && !IsNumber(a.flag, 0, 1, nullptr)) return 6;
    return -1;
}

int RunSavedListCommand(EntryListWindow* window, int operation, const CatalogListArguments& a)
{
    const int bad = CheckCatalogListArguments(operation, a);
    // A bad name is position 3 and answers -3 - 99 = -102.
    if (bad != -1) return -bad - 99;
    const bool file = a.kind == "1";
    ListFileNamer namer = ListFileNamer::kCommandExport;
    const std::string path = CommandListFilePath(a.file, &namer);
    const int type = a.type == "1" ? 1 : 0;
    int number = 0;
    int result = 0;
    switch (operation) {
    case 1:
        // A missing window answers as position 1, the operation: -1 - 99 = -100.
        if (!window) return -100;
        if (file) result = ImportListFile(*window, path, false) < 0 ? kListFileCannotRead : 0;
        else result = LoadSavedListNow(*window, FindSavedList(a.name));
        break;
    case 2:
        number = FindSavedList(a.name);
        if (file) result = ImportSavedListFile(number, a.name, type, path, false) ? 0 : kListFileCannotRead;
        else result = window ? SaveListOver(*window, number) : -100;
        break;
    case 3:
        if (file) {
            number = ImportSavedListFile(0, a.name, type, path, false);
            result = number ? 0 : kListFileCannotRead;
        } else {
            result = window ? SaveListAsNew(*window, a.name, type, &number) : -100;
        }
        break;
    case 4: result = ExportSavedList(FindSavedList(a.name), path, namer); break;
    default:
        if (!window) return -100;
        result = ExportCurrentList(*window, path, namer);
        break;
    }
    // Reached only with the list stored, so a failed save does not change the user's last-used
    // list. Operation 3 has its new number in place by now.
    if (result == 0 && (operation == 2 || operation == 3) && a.flag == "1" && number) SetLastUsedListNumber(number);
    // Errors go back as the argument they concern: the list (3) or the file (4).
    switch (result) {
    case 0: return 0;
    case kSavedListNotOwner:
    case kSavedListNotVisible:
    case kListFileListUnreadable: return -3 - 99;
    case kListFileCannotCreate:
    case kListFileWriteFailed:
    case kListFileCannotRead: return -4 - 99;
    default: return result;
    }
}

int CreateListToFileCommand(const std::string& name)
{
    ListFileNamer namer = ListFileNamer::kCommandExport;
    const std::string path = CommandListFilePath(name, &namer);
    if (path.empty()) return -101;
    // The writer's own codes would read as a data file's status: a file that
    // cannot be made, or not written whole, is the command's file argument at fault.
    const int result = ExportSavedListNames(path, namer);
    // Both failures become -101; otherwise the writer's 0 passes through.
    return result == kListFileCannotCreate || result == kListFileWriteFailed ? -101 : result;
}
