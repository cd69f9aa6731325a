/*
 * Makes record ids from a database number and a sequence number, and ties the id-counter and
 * change-log files to the data files that use them. Sequence numbers are reserved in blocks in a
 * locked counter record and then handed out from the descriptor without further file access.
 * PreOpenGlue opens the companion files before a data file and CloseGlue closes them after it, so
 * the two must stay paired. Database number, user id, logging switch and definitions file are kept
 * once for the current folder and once for a second one.
 */
#include "data/id_counter.h"

#include <cstring>
#include <vector>

#include "core/error_report.h"
#include "core/memory.h"
#include "data/file_structure.h"
#include "data/record_modules.h"
#include "data/record_calls.h"

char CurrentUserId[kOwnerFieldSize] = "MASTER";

namespace {

// Index 0: the current folder (files below 29); 1: the second folder.
int32_t databaseNumbers[2] = {0, 0};
int changeLogging[2] = {0, 0};
char secondUserId[kOwnerFieldSize] = "MASTER";
DataFileNumber secondDefinitionsFile = kDefinitionFile;
// Status of the last failed reservation. It is kept aside because NextSequenceNumber can answer
// only 0, and a later success does not clear it; TakeRecordIdFailure does.
int pendingIdFailure = 0;

// File 28 belongs to folder 0 and file 29 to folder 1, so every dynamic slot uses the second
// folder's settings.
int Folder(DataFileNumber file) { return file < kFirstDynamicSlot ? 0 : 1; }


// The key is the two raw bytes of the kind at the start of a zeroed buffer, looked up through key
// 0.
int ReadCounter(DataFileNumber counterFile, int16_t kind, IdCounterRecord* counter,
                int lockType, FileTable& table) {
  char key[kKeyBufferSize] = {};
  std::memcpy(key, &kind, sizeof kind);
  uint32_t length = sizeof *counter;
  return GetRecord(rm::kGetEqual, counterFile, counter, &length, key, 0, lockType, table);
}

// Call it only after ReadCounter with kLockCounter: the lock keeps two stations from adding to the
// same old value.
int UpdateCounter(DataFileNumber counterFile, IdCounterRecord* counter, FileTable& table) {
  char key[kKeyBufferSize] = {};
  std::memcpy(key, &counter->kind, sizeof counter->kind);
  uint32_t length = sizeof *counter;
  return UpdateRecord(counterFile, counter, &length, key, 0, table);
}

void UnlockCounters(DataFileNumber counterFile, FileTable& table) {
  UnlockRecord(counterFile, nullptr, nullptr, rm::kUnlockAll, table);
}

}  // namespace

int32_t GetDatabaseNumber(DataFileNumber file) { return databaseNumbers[Folder(file)]; }
void SetDatabaseNumber(DataFileNumber file, int32_t number) {
  databaseNumbers[Folder(file)] = number;
}
const char* GetFileUserId(DataFileNumber file) {
  return Folder(file) == 0 ? CurrentUserId : secondUserId;
}
void SetSecondFolderUserId(const char* userId) {
  CopyTextField(secondUserId, sizeof secondUserId, userId);
}
int IsChangeLogging(DataFileNumber file) { return changeLogging[Folder(file)]; }
void SetChangeLogging(DataFileNumber file, int on) { changeLogging[Folder(file)] = on ? 1 : 0; }
DataFileNumber GetDefinitionsFile(DataFileNumber file) {
  return Folder(file) == 0 ? kDefinitionFile : secondDefinitionsFile;
}
void SetSecondDefinitionsFile(DataFileNumber slot) { secondDefinitionsFile = slot; }

// Example: with nextSequence 101 and blockSize 10, the file is updated to 111, this call returns
// 101, and the next nine return 102 to 110 from memory. Then both block fields are 110 and the
// following call reserves again. Returns 0 when the file has no counter or the reservation failed.
int32_t NextSequenceNumber(DataFileNumber file, FileTable& table) {
  FileDescriptor& d = table[file];
  if (d.idBlockNext != d.idBlockLast) return ++d.idBlockNext;
  DataFileNumber counterFile = d.idCounterFile;
  if (counterFile < 0) return 0;

  IdCounterRecord counter{};
  const int16_t kind = static_cast<int16_t>(d.kind);
  int status = ReadCounter(counterFile, kind, &counter, kLockCounter, table);
  if (status == rm::kOk) {
    // A stored size of zero or less counts as 1, so that the counter still moves on and no number
    // is given out twice.
    const int32_t block = counter.blockSize > 0 ? counter.blockSize : 1;
    const int32_t first = counter.nextSequence;
    counter.nextSequence += block;
    status = UpdateCounter(counterFile, &counter, table);
    if (status == rm::kOk) {
      d.idBlockNext = first;
      d.idBlockLast = first + block - 1;
    }
  }
  // Runs before the status is looked at, so a failed update does not leave the counter locked for
  // others.
  UnlockCounters(counterFile, table);
  // A block that was not reserved in the file is not ours to hand out: the
  // previous id would collide with a record already stored.
  if (status != rm::kOk) {
    pendingIdFailure = status;
    return 0;
  }
  return d.idBlockNext;
}

// Writes the id over the first bytes of the record. On failure the record stays untouched; a file
// without a counter gets the database number with sequence 0.
int AssignRecordId(DataFileNumber file, void* record, FileTable& table) {
  int32_t sequence = NextSequenceNumber(file, table);
  // A sequence of 0 has two meanings, and the counter file number tells them apart: with a counter
  // it is a failure, without one it is the normal result.
  if (sequence == 0 && table[file].idCounterFile >= 0) return pendingIdFailure;
  RecordId id{GetDatabaseNumber(file), sequence};
  std::memcpy(record, &id, sizeof id);
  return 0;
}

int TakeRecordIdFailure() {
  int status = pendingIdFailure;
  pendingIdFailure = 0;
  return status;
}

// On success the counter file stays open, one open for each data file opened, and CloseGlue gives
// that open back.
int EnsureIdCounter(DataFileNumber file, FileTable& table) {
  DataFileNumber counterFile = table[file].idCounterFile;
  if (counterFile < 0) return 0;
  int status = OpenDataFile(counterFile, rm::kOpenNormal, "", 0, table, 0);
  if (status) return status;
  const int16_t kind = static_cast<int16_t>(table[file].kind);
  IdCounterRecord counter{};
  status = ReadCounter(counterFile, kind, &counter, kLockCounter, table);
  // The first use of a kind in a folder finds no record, so one is made whose first sequence
  // number will be 1.
  if (status == rm::kStatusKeyNotFound) {
    counter = IdCounterRecord{};
    counter.kind = kind;
    counter.nextSequence = 1;
    counter.blockSize = kIdBlockSize;
    char key[kKeyBufferSize] = {};
    uint32_t length = sizeof counter;
    status = InsertRecord(counterFile, &counter, &length, key, 0, table);
    // Another user made the same counter at the same moment.
    if (status == rm::kStatusDuplicateKey) status = rm::kOk;
  }
  UnlockCounters(counterFile, table);
  // Open only for a counter that is there; the caller's open fails otherwise.
  if (status) CloseDataFile(counterFile, table);
  return status;
}

// Moves a counter that lags behind the stored records past the highest id in the file, so that new
// ids do not repeat old ones. Every path returns 0, so a failed read simply leaves the counter as
// it was.
int AdjustIdCounter(DataFileNumber file, int idKeyNumber, FileTable& table) {
  FileDescriptor& d = table[file];
  DataFileNumber counterFile = d.idCounterFile;
  if (idKeyNumber < 0 || counterFile < 0) return 0;
  const int16_t kind = static_cast<int16_t>(d.kind);
  IdCounterRecord counter{};
  // This first look takes no lock, so a counter that is already ahead never holds up other users.
  if (ReadCounter(counterFile, kind, &counter, kNoLock, table)) return 0;

  const int32_t database = GetDatabaseNumber(file);
  char key[kKeyBufferSize] = {};
  RecordId highest{database, -1};  // all ones: the largest sequence as the key sorts it
  std::memcpy(key, &highest, sizeof highest);
  std::vector<uint8_t> scratch(d.recordLength ? d.recordLength : 8);
  uint32_t length = 8;
  // Finds the last key below the database's largest possible id. Only the key is wanted, and it
  // comes back in the key buffer. With ids up to 250 stored and a counter at 201, the counter
  // becomes 251.
  if (GetRecord(rm::kGetLess, file, scratch.data(), &length, key, idKeyNumber, kKeyOnly, table))
    return 0;
  RecordId found;
  std::memcpy(&found, key, sizeof found);
  // When this database has no records, the nearest lower key belongs to another database and says
  // nothing about this counter.
  if (found.databaseNumber != database) return 0;
  // Compared as unsigned to agree with the key order, in which -1 is the largest sequence.
  if (static_cast<uint32_t>(counter.nextSequence) > static_cast<uint32_t>(found.sequenceNumber))
    return 0;
  if (ReadCounter(counterFile, kind, &counter, kLockCounter, table) == rm::kOk) {
    counter.nextSequence = found.sequenceNumber + 1;
    UpdateCounter(counterFile, &counter, table);
  }
  UnlockCounters(counterFile, table);
  return 0;
}

// Updates keep the id they have. The result of AssignRecordId cannot be returned from here, so a
// failure has to be picked up with TakeRecordIdFailure.
void AssignRecordIdOnInsert(DataFileNumber file, int operation, void* record, FileTable& table) {
  if (operation == rm::kInsert && table[file].idCounterFile >= 0) AssignRecordId(file, record, table);
}

// Opens the log file first and the counter second; a non-zero status means that neither is left
// open by this call.
int PreOpenGlue(DataFileNumber file, FileTable& table) {
  FileDescriptor& d = table[file];
  if (IsChangeLogging(file) && d.changeLogFile >= 0) {
    int status = OpenDataFile(d.changeLogFile, rm::kOpenNormal, "", 0, table, 0);
    if (status) return status;
    d.logFileOpened = true;
    if (!d.beforeImage) {
      d.beforeImage = AllocateMemory(d.recordLength);
      if (!d.beforeImage) {
        int size = static_cast<int>(d.recordLength);
        // The open goes on without the buffer: KeepBeforeImage then finds a null pointer and keeps
        // nothing.
        ReportError(32777, size, 2, size);
      }
    }
  }
  int status = EnsureIdCounter(file, table);
  if (status) {
    // The open fails: give back what was taken here.
    if (d.logFileOpened) {
      CloseDataFile(d.changeLogFile, table);
      d.logFileOpened = false;
      FreeMemory(d.beforeImage);
      d.beforeImage = nullptr;
    }
  }
  return status;
}

int CloseGlue(DataFileNumber file, FileTable& table) {
  FileDescriptor& d = table[file];
  // Closed by whether this file opened it, not by the folder's switch now: logging
  // may have been turned on or off while the file was open.
  if (d.logFileOpened) {
    CloseDataFile(d.changeLogFile, table);
    d.logFileOpened = false;
    FreeMemory(d.beforeImage);
    d.beforeImage = nullptr;
  }
  // Needs no flag like the log file's, since EnsureIdCounter opened the counter file on every
  // successful open, with logging on or off.
  if (d.idCounterFile >= 0) CloseDataFile(d.idCounterFile, table);
  return 0;
}

// Operation codes from 100 up carry a lock bias, so plain reads are passed over. The copy takes
// recordLength bytes, which the caller's record buffer must hold.
void KeepBeforeImage(DataFileNumber file, int operation, const void* record, FileTable& table) {
  FileDescriptor& d = table[file];
  if (operation < 100 || !IsChangeLogging(file) || !d.beforeImage) return;
  std::memcpy(d.beforeImage, record, d.recordLength);
}

// Returns 1 when A is not later than B. The first differing number decides: on equal dates, times
// {9, 30} and {10, 0} differ at 9 against 10 and give 1. Equal moments also give 1, so this is no
// strict "less than" as std::sort requires.
int CompareAlarmTimes(const int32_t* dateA, const int32_t* timeA, const int32_t* dateB,
                      const int32_t* timeB) {
  const int32_t a[5] = {dateA[0], dateA[1], dateA[2], timeA[0], timeA[1]};
  const int32_t b[5] = {dateB[0], dateB[1], dateB[2], timeB[0], timeB[1]};
  for (int i = 0; i < 5; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? 1 : 0;
  }
  return 1;
}

// Either slot may be -1 to leave that file out. With create 0 the slots are only set up and given
// their paths.
int SetUpSecondDatabaseLogFiles(DataFileNumber counterSlot, DataFileNumber logSlot,
                                const char* folder, int* existed, int create) {
  FileTable& table = MainFileTable();
  if (existed) *existed = 0;
  // A slot gets the whole set of hooks of the file it stands for, its create hook
  // among them.
  auto setUp = [&](DataFileNumber slot, DataFileNumber kindSource) {
    int32_t display = GetFixedDisplayText(kindSource);
    // The two -1 arguments keep the counter and log files from having companion files of their
    // own.
    int status = SetUpDynamicFile(slot, display, GetFixedRecordLength(kindSource), kindSource,
                                  -1, -1, table);
    if (status) return status;
    InstallRecordModuleHooks(table[slot], GetRecordModuleHooks(kindSource));
    return 0;
  };
  int status = 0;
  if (counterSlot != -1) status = setUp(counterSlot, kIdCounterFile);
  if (status == 0 && logSlot != -1) {
    status = setUp(logSlot, kChangeLogFile);
    // The counter's slot was set up by this call: it goes again with the failure.
    if (status && counterSlot != -1) FreeDynamicFile(counterSlot, table);
  }
  if (status) return status;

  const struct {
    DataFileNumber slot;
    DataFileNumber source;
  } files[] = {{counterSlot, kIdCounterFile}, {logSlot, kChangeLogFile}};
  for (const auto& f : files) {
    if (f.slot == -1) continue;
    JoinFolderPath(table[f.slot].path, folder, GetFixedFileName(f.source));
  }
  if (!create) return 0;
  for (const auto& f : files) {
    if (f.slot == -1) continue;
    // The file of the same kind in the main table serves as the pattern and has to be open while
    // its structure is copied.
    status = OpenDataFile(f.source, rm::kOpenNormal, "", 0, table, 0);
    if (status) return status;
    int fileExisted = 0;
    status = CloneFileStructure(f.source, f.slot, rm::kCreateNoOverwrite, &fileExisted, nullptr,
                                table);
    // Closed before the status is tested, so the open above is given back on failure too.
    CloseDataFile(f.source, table);
    if (existed && fileExisted) *existed = 1;
    if (status) return status;
  }
  return 0;
}
