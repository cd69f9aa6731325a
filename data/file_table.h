#pragma once
// The table of data files: one descriptor per DataFileNumber, filled when a folder
// becomes current, and the folder-level services beside it (CONFIG.KVZ, dynamic
// slots, the default folder, closing everything).

#include <cstdint>

// 0 to 27 the folder's fixed files, 28 a spare fixed slot, 29 to 38 dynamic slots.
using DataFileNumber = int32_t;

inline constexpr int kFileTableSize = 39;
inline constexpr int kFixedFileCount = 28;
inline constexpr DataFileNumber kFirstDynamicSlot = 29;
inline constexpr int kFilePathSize = 265;
inline constexpr int kPositionBlockBytes = 128;
// A key buffer of a record manager call: the longest key and its end.
inline constexpr int kKeyBufferSize = 256;

// Fixed file numbers the data layer names.
enum : DataFileNumber {
  kIncomeExpenseFile = 0,
  kEntryFile = 1,
  kFieldValueFile = 2,
  kTaskFile = 4,
  kDocumentFile = 5,
  kNoteFile = 6,
  kAppointmentFile = 7,
  kUsersFile = 9,
  kDefinitionFile = 10,
  kIdCounterFile = 12,
  kChangeLogFile = 13,
  kCalendarFile = 14,
  kOpportunityFile = 16,
};

struct FileTable;

// Hooks of a descriptor; any may be null.
using PreOpenHook = int (*)(DataFileNumber file, FileTable& table);
using PostOpenHook = int (*)(DataFileNumber file, FileTable& table);
// Creates the file from its creation parameters; 0 or the status.
using CreateHook = int (*)(DataFileNumber file, FileTable& table);
// operation: the code issued, with the lock bias that the read carried.
using PostReadHook = void (*)(DataFileNumber file, int operation, void* data, FileTable& table);
// operation 2 insert or 3 update; returns the length to write.
using PreWriteHook = uint32_t (*)(DataFileNumber file, int operation, void* data,
                                  uint32_t length, FileTable& table);
using CloseHook = void (*)(DataFileNumber file, FileTable& table);
// Merges fields of the stored record into the record about to be written again.
using ConflictHook = void (*)(void* newData, const void* storedData, FileTable& table);

// A table that belongs to a record context lets it own the position blocks and
// record buffers: asked at the first open and at the last close.
class FileBufferOwner {
 public:
  virtual ~FileBufferOwner() = default;
  virtual int AllocateFileBuffers(DataFileNumber file) = 0;  // 0 or -1
  virtual void FreeFileBuffers(DataFileNumber file) = 0;
};

struct FileDescriptor {
  char* path = nullptr;            // kFilePathSize bytes, the key buffer of open and create
  int32_t displayText = 0;         // text number of the file's name for users
  uint8_t* positionBlock = nullptr;  // kPositionBlockBytes
  int16_t openCount = 0;
  uint32_t recordLength = 0;       // the data length of fixed-length reads
  int32_t currentKeyNumber = 0;
  int32_t idBlockNext = 0;         // last sequence number handed out
  int32_t idBlockLast = 0;         // last sequence number reserved
  void* workBuffer = nullptr;
  void* beforeImage = nullptr;     // the record as last read under a lock
  DataFileNumber idCounterFile = -1;
  DataFileNumber changeLogFile = -1;
  int32_t kind = -1;
  void* recordBuffer = nullptr;
  FileBufferOwner* bufferOwner = nullptr;
  PostOpenHook postOpen = nullptr;
  CreateHook create = nullptr;
  PostReadHook postRead = nullptr;
  PreWriteHook preWrite = nullptr;
  CloseHook close = nullptr;
  PreOpenHook preOpen = nullptr;
  ConflictHook conflict = nullptr;
  // Whether this file's first open opened its change-log file (closed again by its
  // last close, whatever the folder's logging switch says by then).
  bool logFileOpened = false;
};

struct FileTable {
  FileDescriptor files[kFileTableSize];
  FileDescriptor& operator[](DataFileNumber file) { return files[file]; }
  const FileDescriptor& operator[](DataFileNumber file) const { return files[file]; }
  // True when this table is the program-wide one.
  bool IsMain() const;
};

// The program-wide table.
FileTable& MainFileTable();

// True for a number that names a descriptor (0 to 38).
inline bool IsValidFileNumber(DataFileNumber file) { return file >= 0 && file < kFileTableSize; }

// Non-zero from SetDataDirectory until CloseAllDataFiles.
extern int FolderIsOpen;

// Makes a folder current: every fixed file's path (file 14 in the program folder),
// CONFIG.KVZ applied, the built-in texts taken, the 28 fixed descriptors filled.
void SetDataDirectory(const char* directory);
// Closes every fixed file still open (nested opens too) and clears FolderIsOpen.
void CloseAllDataFiles();

// Fills dynamic slot `slot`; kindSource is a fixed file whose post-open, post-read,
// pre-write and conflict hooks are copied (-1 for none) and which becomes the
// slot's kind. The caller then writes the slot's path. 0, or -1 for a number that
// is no dynamic slot, a slot already set up (not yet freed) or no memory.
int SetUpDynamicFile(DataFileNumber slot, int32_t displayText, uint32_t recordLength,
                     DataFileNumber kindSource, DataFileNumber idCounterFile,
                     DataFileNumber changeLogFile, FileTable& table);
int SetUpDynamicFile(DataFileNumber slot, int32_t displayText, uint32_t recordLength,
                     DataFileNumber kindSource, DataFileNumber idCounterFile,
                     DataFileNumber changeLogFile);
void FreeDynamicFile(DataFileNumber slot, FileTable& table);
void FreeDynamicFile(DataFileNumber slot);

// The file-name text of a fixed file (the name inside its folder), its display
// text number and record length; for numbers without a fixed file, null and 0.
const char* GetFixedFileName(DataFileNumber file);
int32_t GetFixedDisplayText(DataFileNumber file);
uint32_t GetFixedRecordLength(DataFileNumber file);
// Gives a descriptor what the fixed file itself decides: its display text, record
// length, id-counter and change-log files, kind and the record module's hooks.
void DescribeFixedFile(DataFileNumber file, FileDescriptor& descriptor);

// The platform's OpenFile flags that OpenFileWithMode takes: the access in the low
// two bits (read 0, write 1, read and write 2); the sharing bits (0x10 to 0x40) are
// accepted and left to the file system.
inline constexpr int OF_READ = 0x0000;
inline constexpr int OF_WRITE = 0x0001;
inline constexpr int OF_READWRITE = 0x0002;
inline constexpr int OF_PARSE = 0x0100;
inline constexpr int OF_DELETE = 0x0200;
inline constexpr int OF_CREATE = 0x1000;
inline constexpr int OF_EXIST = 0x4000;
// Opens a program path (either separator) by those flags: a file handle (closed
// with close()) or -1. OF_CREATE makes the file (emptied when it exists); OF_EXIST
// answers 0 when the file exists, OF_DELETE 0 when it was deleted, OF_PARSE 0 for
// any path, each -1 otherwise; none of those three leaves a handle open.
int OpenFileWithMode(const char* path, int mode);

// Appends `name` to `directory` into out (kFilePathSize bytes), adding a separator
// when the directory has none at its end.
void JoinFolderPath(char* out, const char* directory, const char* name);
