/*
 * Keeps the table of fixed data files and fills the program-wide descriptor table from it.
 * SetDataDirectory gives each fixed file a folder, lets the config file replace some of those
 * folders, then joins folder and name into the descriptor's path and resets its run-time state;
 * CloseAllDataFiles ends that period. Fixed descriptors point into static storage, while dynamic
 * slots get heap blocks from SetUpDynamicFile and give them back in FreeDynamicFile.
 * OpenFileWithMode stands apart and opens plain files without the table.
 */
#include "data/file_table.h"
#include "data/folder_openings.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

#include "core/file_paths.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/config_file.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_modules.h"
#include "data/user_file_record.h"

int FolderIsOpen = 0;
int FolderOpenings = 0;

namespace {

// The fixed files. The file-name texts name each file inside its folder; where the
// string module has no text yet the name beside it serves.
struct FixedFile {
  uint32_t recordLength;
  int32_t displayText;
  int32_t fileNameText;
  const char* defaultName;
  DataFileNumber idCounterFile;
  DataFileNumber changeLogFile;
  // Selects the counter record that ids come from. Files with the same kind share one counter:
  // files 17, 21, 22, 24 and 27 all have kind 17, so their sequence numbers come from one series.
  int32_t kind;
};

// Stands for "none" in the rows below; users of the id-counter and change-log numbers test for a
// negative value before indexing the table.
constexpr DataFileNumber N = -1;

// The row position is the DataFileNumber, so rows must keep their order: KVZID.CRV is row 12
// because kIdCounterFile is 12.
constexpr FixedFile kFixedFiles[kFixedFileCount] = {
    {156, 1, 1111, "KVZA.CRV", 12, N, 0},
    {2411, 2, 1112, "KVZC.CRV", 12, 13, 1},
    {256, 3, 1113, "KVZD.CRV", N, 13, 2},
    {390, 4, 1114, "KVZE.CRV", 12, N, 3},
    {484, 6, 1115, "KVZH.CRV", 12, 13, 4},
    {12492, 7, 1116, "KVZL.CRV", 12, 13, 5},
    {9362, 9, 1118, "KVZN.CRV", 12, 13, 6},
    {356, 10, 1119, "KVZP.CRV", 12, 13, 7},
    {13100, 11, 1120, "KVZS.CRV", 12, N, 8},
    {2590, 12, 1121, "KVZU.CRV", N, 13, 9},
    {182, 13, 1122, "KVZX.CRV", 12, 13, 10},
    {16472, 8, 1117, "KVZM.CRV", 12, N, 11},
    {16, 5, 2403, "KVZID.CRV", N, N, 12},
    {12408, 2416, 2415, "KVZLOG.CRV", N, N, N},
    {34, 2566, 2565, "KVZHOL.NAM", N, N, N},
    {1382, 2658, 2659, "KVZTEAM.CRV", N, N, N},
    {1798, 2401, 2402, "KVZOPP.CRV", 12, 13, 16},
    {474, 2411, 2412, "KVZSTEP.CRV", 12, 13, 17},
    {102, 2409, 2410, "KVZLNKA.CRV", 12, 13, 18},
    {1394, 2407, 2408, "KVZSTRA.CRV", 12, 13, 19},
    {102, 2413, 2414, "KVZLNKB.CRV", 12, 13, 18},
    {474, 2446, 2447, "KVZACT.CRV", 12, 13, 17},
    {474, 2448, 2449, "KVZFACT.CRV", 12, 13, 17},
    {102, 2488, 2489, "KVZLNKC.CRV", 12, 13, 18},
    {474, 2490, 2491, "KVZSTND.CRV", 12, 13, 17},
    {102, 2492, 2493, "KVZLNKD.CRV", 12, 13, 18},
    {536, 2499, 2500, "KVZOLNK.CRV", 12, 13, 26},
    {474, 2572, 2573, "KVZOPT.CRV", 12, 13, 17},
};

// Storage of the program-wide table's fixed descriptors (0 to 28).
char fixedPaths[kFirstDynamicSlot][kFilePathSize];
uint8_t fixedPositionBlocks[kFirstDynamicSlot][kPositionBlockBytes];

// Slot 28 gets storage too, although it has no row in kFixedFiles. These pointers are to static
// arrays and must not reach FreeMemory; FreeDynamicFile refuses numbers below 29 for that reason.
FileTable& BuildMainTable() {
  static FileTable table;
  for (DataFileNumber f = 0; f < kFirstDynamicSlot; ++f) {
    table[f].path = fixedPaths[f];
    table[f].positionBlock = fixedPositionBlocks[f];
  }
  return table;
}

// Cuts text that is too long at 264 characters and always ends it with a zero.
void CopyPath(char* out, const char* text) { std::snprintf(out, kFilePathSize, "%s", text); }

bool EndsWithSeparator(const char* path) {
  size_t n = std::strlen(path);
  return n > 0 && (path[n - 1] == '\\' || path[n - 1] == '/');
}

// Keys of CONFIG.KVZ and the files they move.
constexpr struct {
  // Files 0 to 11 each have a key here; files from 12 up cannot be moved by the config file.
  const char* key;
  DataFileNumber file;
} kConfigKeys[] = {
    {"KVZA", 0}, {"KVZC", 1}, {"KVZD", 2},  {"KVZE", 3}, {"KVZH", 4},  {"KVZL", 5},
    {"KVZM", 11}, {"KVZN", 6}, {"KVZP", 7}, {"KVZS", 8}, {"KVZU", 9}, {"KVZX", 10},
};

}  // namespace

// Compares addresses, so a copy of the main table does not count as main.
bool FileTable::IsMain() const { return this == &MainFileTable(); }

FileTable& MainFileTable() {
  static FileTable& table = BuildMainTable();
  return table;
}

// An empty directory gives the bare name; a separator added there would turn it into a path from
// the root. "data" with "X.CRV" gives "data/X.CRV", and "data/" gives the same.
void JoinFolderPath(char* out, const char* directory, const char* name) {
  if (directory[0] == 0 || EndsWithSeparator(directory))
    std::snprintf(out, kFilePathSize, "%s%s", directory, name);
  else
    std::snprintf(out, kFilePathSize, "%s/%s", directory, name);
}

const char* GetFixedFileName(DataFileNumber file) {
  if (file < 0 || file >= kFixedFileCount) return nullptr;
  const char* text = GetText(kFixedFiles[file].fileNameText);
  return text[0] ? text : kFixedFiles[file].defaultName;
}
int32_t GetFixedDisplayText(DataFileNumber file) {
  return file >= 0 && file < kFixedFileCount ? kFixedFiles[file].displayText : 0;
}
uint32_t GetFixedRecordLength(DataFileNumber file) {
  return file >= 0 && file < kFixedFileCount ? kFixedFiles[file].recordLength : 0;
}

// Leaves path, position block, open count and id block as they are; a number without a fixed file
// changes nothing.
void DescribeFixedFile(DataFileNumber file, FileDescriptor& d) {
  if (file < 0 || file >= kFixedFileCount) return;
  const FixedFile& fixed = kFixedFiles[file];
  d.displayText = fixed.displayText;
  d.recordLength = fixed.recordLength;
  d.idCounterFile = fixed.idCounterFile;
  d.changeLogFile = fixed.changeLogFile;
  d.kind = fixed.kind;
  InstallRecordModuleHooks(d, GetRecordModuleHooks(file));
}

// Open files are not closed here, their counts are just set to 0, so CloseAllDataFiles has to run
// before a switch to another folder.
void SetDataDirectory(const char* directory) {
  ++FolderOpenings;
  FileTable& table = MainFileTable();
  char directories[kFixedFileCount][kFilePathSize];

  char programFolder[kMaxPathLength + 1];
  GetProgramFolder(programFolder);
  char folder[kFilePathSize];
  CopyPath(folder, directory ? directory : "");
  // The separator needs room for itself and the final zero, so the longest folder that still gets
  // one has 263 characters.
  if (folder[0] && !EndsWithSeparator(folder)) {
    size_t n = std::strlen(folder);
    if (n + 1 < kFilePathSize) {
      folder[n] = '/';
      folder[n + 1] = 0;
    }
  }
  for (DataFileNumber f = 0; f < kFixedFileCount; ++f)
    CopyPath(directories[f], f == kCalendarFile ? programFolder : folder);

  // Each key points at its file's row in directories, so a folder read from the config file must
  // arrive there before the loop below joins the paths.
  ConfigKey keys[std::size(kConfigKeys) + 1] = {};
  for (size_t i = 0; i < std::size(kConfigKeys); ++i)
    keys[i] = ConfigKey{kConfigKeys[i].key, directories[kConfigKeys[i].file]};
  ReadConfigFile(folder, kConfigFileName, keys);

  LoadUsersFileSettings();

  for (DataFileNumber f = 0; f < kFixedFileCount; ++f) {
    FileDescriptor& d = table[f];
    char path[kFilePathSize];
    JoinFolderPath(path, directories[f], GetFixedFileName(f));
    CopyPath(d.path, path);
    std::memset(d.positionBlock, 0, kPositionBlockBytes);
    d.openCount = 0;
    d.currentKeyNumber = 0;
    // Equal values mean that no reserved numbers are left, so the first new record reserves a
    // block from this folder's counter instead of using up one reserved in the folder before.
    d.idBlockNext = 0;
    d.idBlockLast = 0;
    d.workBuffer = nullptr;
    d.beforeImage = nullptr;
    d.recordBuffer = nullptr;
    d.bufferOwner = nullptr;
    d.logFileOpened = false;
    DescribeFixedFile(f, d);
  }
  FolderIsOpen = 1;
}

void CloseAllDataFiles() {
  if (!FolderIsOpen) return;
  FileTable& table = MainFileTable();
  // Stops before slot 29: dynamic slots stay open and are left to whoever set them up.
  for (DataFileNumber f = 0; f < kFirstDynamicSlot; ++f) {
    FileDescriptor& d = table[f];
    if (d.openCount > 0) {
      // Makes the next close the last one however deeply the file was opened: a count of 3 would
      // otherwise need three calls.
      d.openCount = 1;
      CloseDataFile(f, table);
    }
    d.idBlockNext = 0;
    d.idBlockLast = 0;
  }
  FolderIsOpen = 0;
}

int SetUpDynamicFile(DataFileNumber slot, int32_t displayText, uint32_t recordLength,
                     DataFileNumber kindSource, DataFileNumber idCounterFile,
                     DataFileNumber changeLogFile, FileTable& table) {
  if (slot < kFirstDynamicSlot || slot >= kFileTableSize) return -1;
  FileDescriptor& d = table[slot];
  // A slot in use keeps its buffers and its open file; FreeDynamicFile first.
  if (d.path || d.positionBlock) return -1;
  // Both blocks are obtained before the descriptor is touched, so a failure leaves the slot free
  // for another try.
  char* path = static_cast<char*>(AllocateMemory(kFilePathSize));
  auto* block = static_cast<uint8_t*>(AllocateMemory(kPositionBlockBytes));
  if (!path || !block) {
    FreeMemory(path);
    FreeMemory(block);
    return -1;
  }
  d = FileDescriptor{};
  d.path = path;
  d.positionBlock = block;
  d.displayText = displayText;
  d.recordLength = recordLength;
  const RecordModuleHooks& hooks = GetRecordModuleHooks(kindSource);
  d.postOpen = hooks.postOpen;
  d.postRead = hooks.postRead;
  d.preWrite = hooks.preWrite;
  d.conflict = hooks.conflict;
  // A slot with neither a counter nor a log file has nothing to open beside it and needs no glue.
  // The lambda for close also drops CloseGlue's int result, as the hook type returns void.
  if (idCounterFile != -1 || changeLogFile != -1) {
    d.preOpen = [](DataFileNumber file, FileTable& t) { return PreOpenGlue(file, t); };
    d.close = [](DataFileNumber file, FileTable& t) { CloseGlue(file, t); };
  }
  d.idCounterFile = idCounterFile;
  d.changeLogFile = changeLogFile;
  d.kind = kindSource;
  return 0;
}

int SetUpDynamicFile(DataFileNumber slot, int32_t displayText, uint32_t recordLength,
                     DataFileNumber kindSource, DataFileNumber idCounterFile,
                     DataFileNumber changeLogFile) {
  return SetUpDynamicFile(slot, displayText, recordLength, kindSource, idCounterFile,
                          changeLogFile, MainFileTable());
}

// The null pointers are what marks the slot as free for SetUpDynamicFile. Close the file first,
// since its position block goes away here.
void FreeDynamicFile(DataFileNumber slot, FileTable& table) {
  if (slot < kFirstDynamicSlot || slot >= kFileTableSize) return;
  FileDescriptor& d = table[slot];
  FreeMemory(d.path);
  FreeMemory(d.positionBlock);
  d.path = nullptr;
  d.positionBlock = nullptr;
}

void FreeDynamicFile(DataFileNumber slot) { FreeDynamicFile(slot, MainFileTable()); }

// The flags are tested in a fixed order, so OF_PARSE wins over OF_EXIST, and OF_EXIST over
// OF_DELETE, when several are set.
int OpenFileWithMode(const char* path, int mode) {
  if (!path || !*path) return -1;
  const QString native = NativePath(path);
  if (mode & OF_PARSE) return 0;
  if (mode & OF_EXIST) return QFileInfo(native).isFile() ? 0 : -1;
  if (mode & OF_DELETE) return QFile::remove(native) ? 0 : -1;
  int flags = O_CLOEXEC;
  switch (mode & 3) {
    case OF_WRITE: flags |= O_WRONLY; break;
    case OF_READWRITE: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
  }
  // Creation replaces the requested access with read and write, because truncating needs write
  // access: OF_CREATE with OF_READ still gives a writable handle.
  if (mode & OF_CREATE) flags = (flags & ~O_ACCMODE) | O_RDWR | O_CREAT | O_TRUNC;
  const int handle = ::open(QFile::encodeName(native).constData(), flags, 0666);
  return handle < 0 ? -1 : handle;
}
