#include "folders/folder_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>
#include <set>

#include "core/checked_format.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/file_paths.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "data/config_file.h"
#include "data/create_hook_open.h"
#include "data/creation_parameters.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "folders/access.h"
#include "folders/folder_command.h"
#include "folders/folder_seams.h"
#include "folders/open_folder.h"
#include "platform/files/file_replacement.h"
#include "platform/registry/registry.h"

FolderDirectoryEntry FolderEntry;

namespace {

constexpr int kDirectoryDisplayText = 3641;
constexpr int kFolderSubKeyText = 3256;
constexpr int kLocationValueText = 3255;
constexpr int kRegisteredPathFormat = 6035;
constexpr int kRegisteredNameFormat = 6036;

std::string currentFolderPath;
std::string currentFolderName;

FileTable& Main() { return MainFileTable(); }

// Key {kind, number, 0}: three 2-byte binary segments.
constexpr SegmentParameter kDirectorySegments[] = {
    {0, 2, 2, 0, 14, false, 0},
    {0, 2, 2, 2, 14, false, 0},
    {0, 2, 2, 4, 14, false, 0},
};
constexpr FileCreationParameters kDirectoryParameters = {88, 1024, 3, 1, kDirectorySegments};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A trailing separator goes, unless the text is a root ("C:\" or "/").
void RemoveTrailingSeparator(std::string& path) {
  bool driveRoot = path.size() == 3 && path[1] == ':';
  if (path.size() > 1 && !driveRoot && IsSeparator(path.back())) path.pop_back();
}

int ReadEntry(int operation, char* key, int lockType, FolderDirectoryEntry* entry) {
  uint32_t length = sizeof *entry;
  return GetRecord(operation, kFolderDirectorySlot, entry, &length, key, 0, lockType, Main());
}

// Adds one registered folder when its path names a usable directory.
int AdoptRegisteredFolder(std::string path, const char* name) {
  RemoveTrailingSeparator(path);
  if (path.empty() || path.size() > static_cast<size_t>(kFolderPathMax)) return -1;
  std::memset(FolderEntry.path, 0, sizeof FolderEntry.path);
  std::memcpy(FolderEntry.path, path.data(), path.size());
  CopyTextField(FolderEntry.name, kFolderNameMax + 1, name);
  FolderEntry.flags = 0;
  if (!IsUsableDirectory(FolderEntry.path)) return -1;
  return AddFolderDirectoryEntry();
}

// GetText answers in a shared buffer that the next lookup overwrites: texts used
// together are copied first.

std::string ReadMachineText(const std::string& valueName, int size) {
  std::vector<char> buffer(size + 1);
  ReadRegistryString(kMachineScope, Text(kFolderSubKeyText).c_str(), valueName.c_str(), "",
                     buffer.data(), size);
  return buffer.data();
}

// Directories made for one transfer; only these are ever emptied.
std::set<std::string>& TransferDirectories() {
  static std::set<std::string> directories;
  return directories;
}

void RemoveTransferDirectory(const std::string& path) {
  QString native = NativePath(path.c_str());
  QString canonical = QFileInfo(native).canonicalFilePath();
  auto& made = TransferDirectories();
  auto it = made.find(canonical.toStdString());
  if (canonical.isEmpty() || it == made.end()) return;
  QDir dir(canonical);
  for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
    QFile::remove(file.absoluteFilePath());
  dir.rmdir(canonical);
  made.erase(it);
}

}  // namespace

// ---- The directory file -------------------------------------------------------------

bool IsUsableDirectory(const char* path) {
  if (!path || !path[0]) return false;
  QFileInfo info(NativePath(path));
  return info.isDir() && info.isExecutable();
}

void SaveFolderDirectoryLocation(const char* location) {
  WriteRegistryString(kUserScope, Text(kFolderSubKeyText).c_str(), Text(kLocationValueText).c_str(),
                      location);
}

namespace {

// The program folder, without a trailing separator.
std::string ProgramFolderLocation() {
  std::string program = GetProgramFolderPath();
  RemoveTrailingSeparator(program);
  return program;
}

bool ProgramFolderHoldsDirectory() {
  char file[kFilePathSize] = {};
  JoinFolderPath(file, ProgramFolderLocation().c_str(), kFolderDirectoryFileName);
  return FileExists(file);
}

bool SameLocation(const std::string& a, const std::string& b) {
  return QDir::cleanPath(NativePath(a.c_str())) == QDir::cleanPath(NativePath(b.c_str()));
}

// The user's own folder for the directory, made when missing; empty when it cannot
// be made or written. A directory the program folder holds (an installer's, or one
// older versions kept there) seeds it.
std::string UserDirectoryLocation() {
  const QString folder = RegistryUserFolder();
  if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
  const QFileInfo info(folder);
  if (!info.isDir() || !info.isWritable()) return {};
  std::string location = ProgramPath(info.absoluteFilePath());
  RemoveTrailingSeparator(location);
  char own[kFilePathSize] = {};
  JoinFolderPath(own, location.c_str(), kFolderDirectoryFileName);
  if (!FileExists(own) && ProgramFolderHoldsDirectory()) {
    char seed[kFilePathSize] = {};
    JoinFolderPath(seed, ProgramFolderLocation().c_str(), kFolderDirectoryFileName);
    // Copied whole or not at all: a directory cut short by a crash would stand in
    // the seed's place and never be seeded again.
    if (ReplaceFileWithCopy(QFile::encodeName(NativePath(seed)).toStdString(),
                            QFile::encodeName(NativePath(own)).toStdString()))
      QFile(NativePath(own)).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  }
  return location;
}

}  // namespace

std::string UserDocumentsFolder() {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) documents = QDir::homePath();
  return ProgramPath(documents);
}

void GetFolderDirectoryLocation(char* out) {
  char value[kFolderLocationSize + 1] = {};
  ReadRegistryString(kUserScope, Text(kFolderSubKeyText).c_str(), Text(kLocationValueText).c_str(), "",
                     value, kFolderLocationSize);
  std::string location = value;
  RemoveTrailingSeparator(location);
  // The directory lives where the user may write it. A location naming the program
  // folder (which older versions saved once they found the directory there) gives
  // way to the user's own, which starts as a copy of it.
  if (location.empty() || SameLocation(location, ProgramFolderLocation())) {
    location = UserDirectoryLocation();
    if (!location.empty()) SaveFolderDirectoryLocation(location.c_str());
    else if (ProgramFolderHoldsDirectory()) location = ProgramFolderLocation();
  }
  if (!IsUsableDirectory(location.c_str())) location.clear();
  CopyTextField(out, kFolderLocationSize, location.c_str());
}

std::string DefaultFolderDirectoryLocation() {
  std::string location = UserDirectoryLocation();
  return location.empty() ? ProgramFolderLocation() : location;
}

int SetFolderDirectoryFile(const char* location) {
  FileDescriptor& d = Main()[kFolderDirectorySlot];
  if (d.openCount == 0) FreeDynamicFile(kFolderDirectorySlot);
  int status = SetUpDynamicFile(kFolderDirectorySlot, kDirectoryDisplayText,
                                sizeof(FolderDirectoryEntry), -1, -1, -1);
  if (status) return status;
  d.postOpen = ImportRegisteredFolders;
  d.create = CreateFolderDirectory;
  JoinFolderPath(d.path, location, kFolderDirectoryFileName);
  return 0;
}

int OpenFolderDirectory(bool useFallback) {
  char location[kFolderLocationSize + 1] = {};
  GetFolderDirectoryLocation(location);
  if (!location[0]) {
    if (!useFallback) return -1;
    CopyTextField(location, sizeof location, DefaultFolderDirectoryLocation().c_str());
  }
  if (SetFolderDirectoryFile(location)) return -1;
  int status = OpenDataFile(kFolderDirectorySlot, rm::kOpenNormal, "", 0, Main(), 0);
  if (status) FreeDynamicFile(kFolderDirectorySlot);
  return status;
}

void CloseFolderDirectory() {
  FileDescriptor& d = Main()[kFolderDirectorySlot];
  while (d.openCount > 0) CloseDataFile(kFolderDirectorySlot, Main());
  FreeDynamicFile(kFolderDirectorySlot);
}

void MakeFolderEntryKey(char* key, int number) {
  std::memset(key, 0, 256);
  int16_t parts[3] = {kFolderEntryKind, static_cast<int16_t>(number), 0};
  std::memcpy(key, parts, sizeof parts);
}

int ReadFolderEntry(int number, int lockType, FolderDirectoryEntry* entry) {
  char key[256];
  MakeFolderEntryKey(key, number);
  return ReadEntry(rm::kGetEqual, key, lockType, entry);
}

void ForEachFolderEntry(const std::function<bool(const FolderDirectoryEntry&)>& visit) {
  char key[256];
  MakeFolderEntryKey(key, 0);
  FolderDirectoryEntry entry;
  for (int status = ReadEntry(rm::kGetGreaterOrEqual, key, kNoLock, &entry);
       status == 0 && entry.kind == kFolderEntryKind;
       status = ReadEntry(rm::kGetNext, key, kNoLock, &entry)) {
    if (!visit(entry)) break;
  }
}

void InitFolderDirectoryEntry(FolderDirectoryEntry* entry) {
  std::memset(entry, 0, sizeof *entry);
  entry->kind = kFolderEntryKind;
  CopyTextField(entry->addedBy, sizeof entry->addedBy, CurrentUserId);
  CalendarDate today = GetTodayDate();
  ClockTime now = GetCurrentClockTime();
  const int32_t stamp[6] = {today.year, today.month, today.day, now.hour, now.minute, now.second};
  for (int i = 0; i < 6; ++i) entry->created[i] = static_cast<int16_t>(stamp[i]);
}

int AddFolderDirectoryEntry() {
  char path[sizeof FolderEntry.path];
  char name[sizeof FolderEntry.name];
  std::memcpy(path, FolderEntry.path, sizeof path);
  std::memcpy(name, FolderEntry.name, sizeof name);
  int16_t flags = FolderEntry.flags;

  int16_t number = 1;
  FolderDirectoryEntry probe;
  char key[256];
  for (;; ++number) {
    if (ReadFolderEntry(number, kKeyOnly, &probe) != 0) break;
    if (number == INT16_MAX) return rm::kStatusDuplicateKey;
  }
  InitFolderDirectoryEntry(&FolderEntry);
  std::memcpy(FolderEntry.path, path, sizeof path);
  std::memcpy(FolderEntry.name, name, sizeof name);
  FolderEntry.flags = flags;
  // The short form is the path itself here (no 8.3 names); it is kept only when it
  // fits.
  if (FieldTextLength(path, sizeof path) < sizeof FolderEntry.shortPath - 1)
    CopyTextField(FolderEntry.shortPath, sizeof FolderEntry.shortPath, path);
  FolderEntry.number = number;
  uint32_t length = sizeof FolderEntry;
  MakeFolderEntryKey(key, number);
  return InsertRecord(kFolderDirectorySlot, &FolderEntry, &length, key, 0, Main());
}

int CreateFolderDirectory(DataFileNumber file, FileTable& table) {
  FileDescriptor& d = table[file];
  std::vector<uint8_t> buffer = BuildCreateBuffer(kDirectoryParameters);
  uint32_t length = static_cast<uint32_t>(buffer.size());
  int status = CallRecordManager(rm::kCreate, d.positionBlock, buffer.data(), &length, d.path,
                                 rm::kCreateNoOverwrite);
  if (status) {
    ReportRecordError(status, 2, d.displayText);
    return status;
  }
  CreateHookOpen nested(file, table);
  if (OpenDataFile(file, rm::kOpenNormal, "", 0, table, 0) != 0) return 0;
  const struct { int valueName; int name; } defaults[] = {{3257, 3258}, {3259, 3260}};
  for (const auto& folder : defaults) {
    std::string path = ReadMachineText(Text(folder.valueName), kFolderLocationSize);
    std::string name = Text(folder.name);
    AdoptRegisteredFolder(path, name.c_str());
  }
  CloseDataFile(file, table);
  return 0;
}

int ImportRegisteredFolders(DataFileNumber, FileTable&) {
  for (int i = 1; i <= 99; ++i) {
    std::string pathValue = FormatText(Text(kRegisteredPathFormat), i);
    std::string nameValue = FormatText(Text(kRegisteredNameFormat), i);
    std::string path = ReadMachineText(pathValue, kFolderLocationSize);
    std::string name = ReadMachineText(nameValue, kFolderNameMax);
    if (path.empty() || name.empty()) break;
    if (AdoptRegisteredFolder(path, name.c_str()) == 0) {
      const std::string subKey = Text(kFolderSubKeyText);
      WriteRegistryString(kMachineScope, subKey.c_str(), pathValue.c_str(), nullptr);
      WriteRegistryString(kMachineScope, subKey.c_str(), nameValue.c_str(), nullptr);
    }
  }
  return 0;
}

// ---- The current folder -------------------------------------------------------------

void SetCurrentFolderPath(const char* path) { currentFolderPath = path ? path : ""; }
const char* GetCurrentFolderPath() { return currentFolderPath.c_str(); }
void SetCurrentFolderName(const char* name) { currentFolderName = name ? name : ""; }
const char* GetCurrentFolderName() { return currentFolderName.c_str(); }

// ---- Choosing and listing -------------------------------------------------------------

int SelectFolder(HWND parent, char* outPath, const FolderCommand* command, int mode) {
  if (OpenFolderDirectory(true) != 0) return 0;
  std::memset(&FolderEntry, 0, sizeof FolderEntry);
  int result = command ? OpenFolderByCommand(*command) : RunFolderListDialog(parent, mode);
  CloseFolderDirectory();
  if (result != 0) MakeFolderEntryCurrent(result, outPath);
  return result;
}

void MakeFolderEntryCurrent(int result, char* outPath) {
  const std::string path = FieldText(FolderEntry.path);
  const std::string name = FieldText(FolderEntry.name);
  CopyTextField(outPath, kFilePathSize, path.c_str());
  // With security on the caption names the logged-in user beside the folder.
  std::string title = name;
  if (result == 1 && SecurityOn) title = FormatText(Text(4473), name.c_str(), CurrentUserId);
  SetMainWindowTitle(title.c_str());
  SaveDefaultDirectory(path.c_str(), name.c_str());
  SetCurrentFolderName(name.c_str());
  SetCurrentFolderPath(path.c_str());
}

bool CanonicalCommandPath(const FolderCommand& command, const std::string& path, size_t maxLength,
                          std::string* out) {
  QString native = NativePath(path.c_str());
  QFileInfo info(native);
  QString canonical = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
  *out = ProgramPath(canonical);
  if (out->size() > maxLength) {
    command.SetError(FormatText(Text(4471), static_cast<int>(maxLength)));
    out->clear();
    return false;
  }
  return true;
}

int FindFolderEntry(int byName, const char* text) {
  if (!text || !text[0]) return 0;
  std::string wanted = text;
  if (!byName) wanted = ProgramPath(QDir::cleanPath(QFileInfo(NativePath(text)).absoluteFilePath()));
  int found = 0;
  ForEachFolderEntry([&](const FolderDirectoryEntry& entry) {
    bool match;
    if (byName) {
      match = CollateCompare(FieldText(entry.name).c_str(), text) == 0;
    } else {
      const std::string path = FieldText(entry.path);
      std::string stored = ProgramPath(
          QDir::cleanPath(QFileInfo(NativePath(path.c_str())).absoluteFilePath()));
      match = CollateCompare(path.c_str(), text) == 0 || stored == wanted;
    }
    if (match) {
      FolderEntry = entry;
      found = 1;
    }
    return !match;
  });
  return found;
}

std::string EnterFolderInDirectory(const char* path, const char* name) {
  if (!path || !path[0] || OpenFolderDirectory(true) != 0) return {};
  const std::string entered = EnterFolderEntry(path, name);
  CloseFolderDirectory();
  return entered;
}

std::string EnterFolderEntry(const char* path, const char* name) {
  if (!path || !path[0]) return {};
  std::string folder = ProgramPath(QDir::cleanPath(QFileInfo(NativePath(path)).absoluteFilePath()));
  if (folder.size() > static_cast<size_t>(kFolderPathMax)) return {};
  std::string entered;
  if (FindFolderEntry(0, folder.c_str())) {
    entered = FieldText(FolderEntry.name);
  } else {
    // The name the user gave, else the folder's own; a name already in use gets a
    // number, so every entry can be told from the others in the choosers.
    std::string base = name && name[0] ? name : ProgramPath(QFileInfo(NativePath(folder.c_str())).fileName());
    if (base.empty()) base = folder;
    base = base.substr(0, kFolderNameMax);
    std::string candidate = base;
    for (int n = 2; FindFolderEntry(1, candidate.c_str()) && n < 1000; ++n) {
      const std::string suffix = " (" + std::to_string(n) + ")";
      candidate = base.substr(0, kFolderNameMax - suffix.size()) + suffix;
    }
    std::memset(&FolderEntry, 0, sizeof FolderEntry);
    CopyTextField(FolderEntry.name, kFolderNameMax + 1, candidate.c_str());
    CopyTextField(FolderEntry.path, sizeof FolderEntry.path, folder.c_str());
    FolderEntry.flags = 0;
    if (AddFolderDirectoryEntry() == 0) entered = candidate;
  }
  return entered;
}

int OpenFolderByCommand(const FolderCommand& command) {
  std::string name, path, canonical;
  int result = 0;
  if (command.Argument(2, kFolderNameMax, &name) &&
      command.Argument(3, kFolderLocationSize, &path)) {
    bool found = FindFolderEntry(1, name.c_str()) == 1;
    if (!found && !path.empty() && CanonicalCommandPath(command, path, kFolderPathMax, &canonical))
      found = FindFolderEntry(0, canonical.c_str()) == 1;
    if (!found && command.Error().empty()) command.SetError(GetText(4472));
    const std::string folder = FieldText(FolderEntry.path);
    if (found && IsUsableDirectory(folder.c_str()) && GetFolderWindowSeams().notifyDocumentEditor()) {
      GetFolderWindowSeams().destroyToolWindows();
      switch (OpenFolder(HWND(), folder.c_str(), 1, &command)) {
        case 1: result = 1; break;
        case 2: result = 0; break;
        default: result = -1; break;
      }
    }
  }
  ClearFolderDialogState();
  return result;
}

std::string QuoteFolderListField(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

int WriteFolderListFile(char* outPath) {
  // The list lies beside the directory file; without a directory it is an empty
  // list in the temporary folder.
  char location[kFolderLocationSize + 1] = {};
  GetFolderDirectoryLocation(location);
  QString folder = location[0] ? NativePath(location) : QDir::tempPath();
  QFile file;
  for (int attempt = 0; attempt < 100 && !file.isOpen(); ++attempt) {
    file.setFileName(QDir(folder).filePath(
        QString("KVZ%1.TMP").arg(QRandomGenerator::global()->bounded(0x10000), 4, 16, QChar('0')).toUpper()));
    file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
  }
  if (!file.isOpen()) {
    outPath[0] = 0;
    return 1;
  }
  // The list names every folder and where it lies: for the user alone.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  CopyTextField(outPath, kMaxPathLength, ProgramPath(file.fileName()).c_str());
  int status = location[0] ? OpenFolderDirectory(false) : 0;
  if (location[0] && status == 0) {
    ForEachFolderEntry([&](const FolderDirectoryEntry& entry) {
      std::string line =
          QuoteFolderListField(FieldText(entry.name)) + "," + QuoteFolderListField(FieldText(entry.path)) + "\r\n";
      return file.write(line.data(), static_cast<qint64>(line.size())) == static_cast<qint64>(line.size());
    });
    CloseFolderDirectory();
  }
  file.close();
  return status > 0 ? status : 0;
}

std::vector<std::pair<std::string, std::string>> ReadFolderListFile(const char* path) {
  std::vector<std::pair<std::string, std::string>> folders;
  std::FILE* file = std::fopen(NativePath(path).toLocal8Bit().constData(), "rb");
  if (!file) return folders;
  std::string content;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) content.append(chunk, n);
  std::fclose(file);

  size_t at = 0;
  // One field from `at`: quoted ("" inside is one quote) or plain up to `stop`.
  auto field = [&](const char* stops) {
    std::string value;
    if (at < content.size() && content[at] == '"') {
      for (++at; at < content.size(); ++at) {
        if (content[at] == '"') {
          if (at + 1 < content.size() && content[at + 1] == '"') {
            value += '"';
            ++at;
          } else {
            ++at;
            break;
          }
        } else {
          value += content[at];
        }
      }
      while (at < content.size() && !std::strchr(stops, content[at])) ++at;
      return value;
    }
    size_t end = content.find_first_of(stops, at);
    if (end == std::string::npos) end = content.size();
    value = content.substr(at, end - at);
    at = end;
    return value;
  };
  while (at < content.size()) {
    std::string name = field(",\r\n");
    std::string folderPath;
    if (at < content.size() && content[at] == ',') {
      ++at;
      folderPath = field("\r\n");
    }
    while (at < content.size() && (content[at] == '\r' || content[at] == '\n')) ++at;
    if (!name.empty() || !folderPath.empty()) folders.emplace_back(name, folderPath);
  }
  return folders;
}

// ---- Transfers ----------------------------------------------------------------------

bool MakeTransferDirectory(std::string* out) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[kMaxPathLength] = {};
    MakeTempFileName("KVT", 0, name);
    // The name was made as a file to keep it taken; the directory takes its place.
    QString file = NativePath(name);
    QString dir = file + ".d";
    if (QDir().mkdir(dir)) {
      QFile::remove(file);
      QString canonical = QFileInfo(dir).canonicalFilePath();
      TransferDirectories().insert(canonical.toStdString());
      *out = ProgramPath(canonical);
      return true;
    }
    QFile::remove(file);
  }
  return false;
}

int TransferDriver(const FolderCommand* command, HWND parent, int (*destinationCheck)(const char*),
                   TransferCallback transfer, void* arguments) {
  if (OpenFolderDirectory(true) != 0) return 0;
  std::string destination;
  int temporary = 0;
  const TransferDestinationSeams& seams = GetTransferDestinationSeams();
  int chosen = command ? seams.chooseByCommand(*command, &destination, destinationCheck)
                       : seams.runDialog(parent, &destination, destinationCheck, &temporary);
  CloseFolderDirectory();
  if (!chosen || !transfer) return chosen;
  if (OpenDataFile(kChangeLogFile, rm::kOpenNormal, "", 0, Main(), 0) != 0) return chosen;
  int result = transfer(command, parent, temporary, destination.c_str(), arguments);
  CloseDataFile(kChangeLogFile, Main());
  SetChangeLogging(kFirstDynamicSlot, 0);
  if (temporary) RemoveTransferDirectory(destination);
  return result;
}
