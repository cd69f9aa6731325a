#include "data/record_calls.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/change_log.h"
#include "data/data_seams.h"
#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/lock_wait.h"
#include "platform/codepage/cp1252.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/record_manager_layouts.h"

int RecordErrorsSuppressed = 0;
int RecordErrorShowing = 0;

namespace {

constexpr int kKeyLength = 255;
constexpr int kOpenRetries = 5;
constexpr int kOpenRetryPauseMs = 2000;
constexpr int kAppointmentKind = 7;

int reportShortReads = 1;
int entryMergeMode = 3;

void RealPause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
OpenRetryPause openRetryPause = RealPause;

// Each notification of the outside calendar hook may pump messages; these keep
// one from starting itself again.
bool notifyingInsert = false;
bool notifyingModify = false;
bool notifyingDelete = false;

bool IsShortReadStatus(int status) {
  return status == rm::kStatusDataBufferTooShort || status == rm::kStatusVariablePartDamaged;
}

// Reports a failure of a read unless it is a short read while those are not
// reported.
void ReportReadFailure(int status, const FileDescriptor& d) {
  if (IsShortReadStatus(status) && !reportShortReads) return;
  ReportRecordError(status, 2, d.displayText);
}

// Tells the outside calendar hook of a change to an appointment.
void NotifyAppointment(DataFileNumber file, FileTable& table, CalendarHookEvent event, bool& guard,
                       const void* record) {
  if (GetFileKind(file, table) != kAppointmentKind || guard || !record) return;
  guard = true;
  RecordId id;
  std::memcpy(&id, record, sizeof id);
  NotifyCalendarHook(event, id.databaseNumber, id.sequenceNumber);
  guard = false;
}

// A database server lost while a folder is open: told once for each loss, from
// the event loop (never from inside a menu's update or an idle pass), and tried
// again every few seconds until it answers; the statuses 2 of the operations
// meanwhile show no box of their own.
constexpr int kServerAwayText = 33886;
constexpr int kServerRetryMs = 3000;
uint64_t toldLoss = 0;

void ServerRetry() {
  static QTimer* retry = nullptr;
  if (!QCoreApplication::instance()) return;
  if (!retry) {
    retry = new QTimer(QCoreApplication::instance());
    retry->setInterval(kServerRetryMs);
    QObject::connect(retry, &QTimer::timeout, [] {
      if (RetryLostServers()) retry->stop();
    });
  }
  if (!retry->isActive()) retry->start();
}

}  // namespace

bool RetryLostServers() {
  if (!RecordManagerReachServers()) return false;
  OnServerBack();
  return true;
}

namespace {

bool ServerAway() {
  uint64_t loss = 0;
  const std::string problem = RecordManagerServerOutage(&loss);
  if (problem.empty()) return false;
  if (loss != toldLoss) {
    toldLoss = loss;
    const std::string text = QStringToAnsi(QString::fromUtf8(problem));
    auto tell = [text] { ShowMessage(kServerAwayText, 2, text.c_str()); };
    if (QCoreApplication::instance()) QTimer::singleShot(0, QCoreApplication::instance(), tell);
    else tell();
    ServerRetry();
  }
  return true;
}

bool IsOpenOperation(int operation) {
  return operation == rm::kOpen || operation == rm::kOpenShare1 ||
         operation == rm::kOpenShare2 || operation == rm::kOpenShare4 ||
         operation == rm::kCreate;
}

}  // namespace

int CallRecordManager(int operation, void* positionBlock, void* data, uint32_t* length,
                      void* keyBuffer, int keyNumber) {
  if (IsOpenOperation(operation) && keyBuffer) {
    // The path reaches the record manager as the file system names it; the
    // caller's text stays as it was.
    QByteArray native = NativePath(static_cast<const char*>(keyBuffer)).toLocal8Bit();
    std::vector<char> path(native.begin(), native.end());
    path.resize(std::max<size_t>(path.size() + 1, kKeyLength + 1), 0);
    return RecordManagerCall(operation, positionBlock, data, length, path.data(), kKeyLength,
                             keyNumber);
  }
  return RecordManagerCall(operation, positionBlock, data, length, keyBuffer, kKeyLength,
                           keyNumber);
}

int ReportRecordError(int status, int severity, int32_t displayText, std::string_view detail) {
  if (RecordErrorsSuppressed) return 1;
  if (status == rm::kStatusIoError && ServerAway()) return 1;
  RecordErrorShowing = 1;
  std::string name = GetText(displayText & 0xFFFF);
  if (!detail.empty()) name.append(": ").append(detail);
  const int answer = ReportError(32933, status, severity, name.c_str());
  RecordErrorShowing = 0;
  return answer;
}

void SetOpenRetryPause(OpenRetryPause pause) { openRetryPause = pause ? pause : RealPause; }

void SetReportShortReads(int on) { reportShortReads = on; }
int GetReportShortReads() { return reportShortReads; }

void SetEntryMergeMode(int mode) {
  switch (mode) {
    case 1: entryMergeMode = 3; break;
    case 2: entryMergeMode = 4; break;
    case 3: entryMergeMode = 8; break;
    default: break;
  }
}
int GetEntryMergeMode() { return entryMergeMode; }

int32_t GetFileKind(DataFileNumber file, const FileTable& table) {
  if (file < kFirstDynamicSlot) return file;
  return IsValidFileNumber(file) ? table[file].kind : -1;
}
int32_t GetFileKind(DataFileNumber file) { return GetFileKind(file, MainFileTable()); }

// ---- Open and close ---------------------------------------------------------------

int OpenDataFile(DataFileNumber file, int openMode, const char* ownerName, int shareMode,
                 FileTable& table, int quiet) {
  if (file < 0) return 0;
  FileDescriptor& d = table[file];
  if (d.openCount > 0) {
    ++d.openCount;
    return 0;
  }
  if (d.bufferOwner) {
    int status = d.bufferOwner->AllocateFileBuffers(file);
    if (status) return status;
  }
  auto undoBuffers = [&] {
    if (d.bufferOwner) d.bufferOwner->FreeFileBuffers(file);
  };
  if (d.preOpen) {
    int status = d.preOpen(file, table);
    if (status) {
      undoBuffers();
      return status;
    }
  }
  // A failed open gives back what the pre-open hook took (the change-log and
  // id-counter opens, work buffers), so their open counts stay balanced.
  auto undoPreOpen = [&] {
    if (d.close) d.close(file, table);
    undoBuffers();
  };

  d.currentKeyNumber = 0;
  int operation = rm::kOpen;
  if (shareMode == 1) operation = rm::kOpenShare1;
  else if (shareMode == 2 || shareMode == 3) operation = rm::kOpenShare2;
  else if (shareMode == 4) operation = rm::kOpenShare4;

  char owner[kKeyLength + 1] = {};
  if (ownerName) std::snprintf(owner, sizeof owner, "%s", ownerName);
  auto callOpen = [&] {
    uint32_t length = owner[0] ? static_cast<uint32_t>(std::strlen(owner) + 1) : 0;
    return CallRecordManager(operation, d.positionBlock, owner, &length, d.path, openMode);
  };

  int retries = 0;
  bool created = false;
  int status = callOpen();
  for (;;) {
    if (status == rm::kStatusNotStarted && retries < kOpenRetries) {
      openRetryPause(kOpenRetryPauseMs);
      ++retries;
      status = callOpen();
      continue;
    }
    if (status == rm::kOk) break;
    if (status == rm::kStatusFileNotFound && !created) {
      if (!d.create) {
        undoPreOpen();
        return status;
      }
      // Another program may be making the same new folder: the second maker
      // waits for the first to be done with the file, then opens what it made.
      const std::string native = NativePath(d.path).toLocal8Bit().toStdString();
      const bool held = RecordManagerBeginMaking(native);
      const bool madeMeanwhile = held && RecordManagerFileExists(native);
      int createStatus = madeMeanwhile ? 0 : d.create(file, table);
      if (held) RecordManagerEndMaking(native);
      if (createStatus) {
        undoPreOpen();
        return createStatus;
      }
      created = true;
      status = callOpen();
      continue;
    }
    if (status == rm::kStatusPermissionDenied) {
      // A server that refused the password is no lock to wait out: the user is
      // asked for the password again, and the open tries the one the server
      // took; nothing tries a refused one again by itself.
      const std::string refused =
          RecordManagerServerProblem(NativePath(d.path).toLocal8Bit().toStdString());
      if (!refused.empty()) {
        const std::string problem = QStringToAnsi(QString::fromUtf8(refused));
        if (AskServerPassword(d.path, problem.c_str())) {
          status = callOpen();
          continue;
        }
        ReportRecordError(status, 2, d.displayText, problem);
        undoPreOpen();
        return status;
      }
    }
    if (IsOpenLockStatus(status)) {
      if (shareMode == 3) {
        undoPreOpen();
        return status;
      }
      status = WaitOutLock(file, status, 1, callOpen, IsOpenLockStatus);
      if (IsOpenLockStatus(status)) {
        undoPreOpen();
        return status;
      }
      continue;
    }
    if (!(status == rm::kStatusInvalidOwner && quiet)) {
      // A folder on a server that cannot be reached, that refused the login, or
      // that would be reached without TLS, says why after the file's name.
      const bool connection = status == rm::kStatusIoError || status == rm::kStatusPermissionDenied ||
                              status == rm::kStatusAccessDenied;
      const std::string problem =
          connection ? RecordManagerServerProblem(NativePath(d.path).toLocal8Bit().toStdString()) : "";
      ReportRecordError(status, 2, d.displayText, QStringToAnsi(QString::fromUtf8(problem)));
    }
    undoPreOpen();
    return status;
  }
  d.openCount = 1;
  if (d.postOpen) d.postOpen(file, table);
  return 0;
}

int CloseDataFile(DataFileNumber file, FileTable& table) {
  if (!IsValidFileNumber(file)) return 0;
  FileDescriptor& d = table[file];
  if (d.openCount <= 0) return 0;
  if (d.openCount > 1) {
    --d.openCount;
    return 0;
  }
  char dummyData[8] = {};
  char dummyKey[kKeyLength + 1] = {};
  uint32_t length = 0;
  int status = CallRecordManager(rm::kClose, d.positionBlock, dummyData, &length, dummyKey, 0);
  if (status != rm::kOk && status != rm::kStatusNotOpen) {
    ReportRecordError(status, 2, d.displayText);
    return status;
  }
  d.openCount = 0;
  if (d.close) d.close(file, table);
  if (d.positionBlock) std::memset(d.positionBlock, 0, kPositionBlockBytes);
  if (d.bufferOwner) d.bufferOwner->FreeFileBuffers(file);
  return 0;
}

// ---- Reads ------------------------------------------------------------------------------

int GetRecord(int operation, DataFileNumber file, void* data, uint32_t* length, void* keyBuffer,
              int keyNumber, int lockType, FileTable& table) {
  FileDescriptor& d = table[file];
  int issued = operation;
  int hookOperation = operation;
  bool appLock = false;
  switch (lockType) {
    case kKeyOnly: issued += rm::kKeyOnlyBias; break;
    case kLockWait:
    case kLockNoWait:
    case kLockCounter:
      issued += rm::kMultipleLockNoWaitBias;
      hookOperation = issued;
      break;
    case kEntryLockWait:
    case kEntryLockNoWait: {
      int status = TakeEntryApplicationLock(keyBuffer, lockType == kEntryLockWait, table);
      if (status) return status;
      appLock = true;
      hookOperation = operation + rm::kMultipleLockNoWaitBias;
      break;
    }
    case kNoBias: hookOperation = operation + rm::kMultipleLockNoWaitBias; break;
    default: break;
  }
  // The application lock was taken for this read: a read that fails leaves
  // nothing locked behind it.
  auto failed = [&](int status) {
    if (appLock) ReleaseEntryApplicationLock(keyBuffer, table);
    return status;
  };

  auto call = [&] {
    *length = d.recordLength;
    return CallRecordManager(issued, d.positionBlock, data, length, keyBuffer, keyNumber);
  };
  int previousKey = d.currentKeyNumber;
  if (lockType != kKeyOnly) d.currentKeyNumber = keyNumber;
  const int status = CallPastLocks(file, call, lockType != kLockNoWait);
  if (status == rm::kStatusKeyNotFound || status == rm::kStatusEndOfFile) {
    d.currentKeyNumber = previousKey;
    return failed(status);
  }
  if (status != rm::kOk) {
    if (!IsLockStatus(status)) ReportReadFailure(status, d);
    return failed(status);
  }
  if (lockType != kKeyOnly && d.postRead) d.postRead(file, hookOperation, data, table);
  return 0;
}

int GetVariableRecord(int operation, DataFileNumber file, void* data, uint32_t* length,
                      void* keyBuffer, int keyNumber, int lockType, FileTable& table) {
  FileDescriptor& d = table[file];
  int issued = operation;
  if (lockType == kKeyOnly) issued += rm::kKeyOnlyBias;
  else if (lockType >= kLockWait && lockType <= kLockCounter) issued += rm::kMultipleLockNoWaitBias;

  const uint32_t requested = *length;
  const uint32_t asked = requested > d.recordLength ? d.recordLength : requested;
  auto call = [&] {
    *length = asked;
    return CallRecordManager(issued, d.positionBlock, data, length, keyBuffer, keyNumber);
  };
  int previousKey = d.currentKeyNumber;
  d.currentKeyNumber = keyNumber;
  const int status = CallPastLocks(file, call, lockType != kLockNoWait);
  // A read of a prefix by another key leaves the file's current key as it was, found
  // or not (a key number 0 that was current is not put back).
  if ((status == rm::kOk || status == rm::kStatusKeyNotFound || status == rm::kStatusEndOfFile) &&
      previousKey != 0)
    d.currentKeyNumber = previousKey;
  if (status == rm::kStatusKeyNotFound || status == rm::kStatusEndOfFile) return status;
  // A partial record of a variable-length file is what the caller asked for.
  const bool partial = status == rm::kStatusDataBufferTooShort && *length <= requested;
  if (status != rm::kOk && !partial) {
    const bool gone = (status == rm::kStatusInvalidRecordAddress ||
                       status == rm::kStatusPositionLost) && operation == rm::kGetDirect;
    if (status == rm::kStatusDataBufferTooShort) ReportRecordError(status, 2, d.displayText);
    else if (!gone && !IsLockStatus(status)) ReportReadFailure(status, d);
    return status;
  }
  // The hooks work on a whole record buffer (its memory part lies behind the
  // stored bytes): a caller's shorter buffer gets the bytes only.
  if (lockType != kKeyOnly && *length > 1 && requested >= d.recordLength && d.postRead)
    d.postRead(file, issued, data, table);
  return 0;
}

int GetRecordDirect(DataFileNumber file, void* data, uint32_t* length, void* keyBuffer,
                    int keyNumber, int lockType, FileTable& table) {
  FileDescriptor& d = table[file];
  int issued = rm::kGetDirect;
  if (lockType == kKeyOnly) issued = rm::kGetDirect + rm::kKeyOnlyBias;
  else if (lockType >= kLockWait && lockType <= kLockCounter)
    issued = rm::kGetDirect + rm::kMultipleLockNoWaitBias;
  int hookOperation = lockType >= kEntryLockWait ? rm::kGetDirect + rm::kMultipleLockNoWaitBias
                                                 : issued;
  // The position is in the first four bytes of data; a repeated call needs it again.
  uint8_t position[4];
  std::memcpy(position, data, 4);
  auto call = [&] {
    std::memcpy(data, position, 4);
    *length = d.recordLength;
    return CallRecordManager(issued, d.positionBlock, data, length, keyBuffer, keyNumber);
  };
  d.currentKeyNumber = keyNumber;
  const int status = CallPastLocks(file, call, lockType != kLockNoWait);
  if (status != rm::kOk) {
    const bool expected = status == rm::kStatusKeyNotFound || status == rm::kStatusEndOfFile ||
                          status == rm::kStatusInvalidRecordAddress ||
                          status == rm::kStatusPositionLost || IsLockStatus(status);
    if (!expected) ReportReadFailure(status, d);
    return status;
  }
  if (lockType != kKeyOnly && d.postRead) d.postRead(file, hookOperation, data, table);
  return 0;
}

int GetRecordPosition(DataFileNumber file, void* data, uint32_t* length, void* keyBuffer,
                      int keyNumber, FileTable& table) {
  FileDescriptor& d = table[file];
  *length = 4;
  int status =
      CallRecordManager(rm::kGetPosition, d.positionBlock, data, length, keyBuffer, keyNumber);
  switch (status) {
    case rm::kOk:
    case rm::kStatusKeyNotFound:
    case rm::kStatusInvalidPositioning:
    case rm::kStatusEndOfFile:
    case rm::kStatusInvalidRecordAddress:
      return status;
    default:
      ReportRecordError(status, 2, d.displayText);
      return status;
  }
}

static int StepRecord(int operation, DataFileNumber file, void* data, uint32_t* length,
                      FileTable& table) {
  FileDescriptor& d = table[file];
  char key[kKeyLength + 1] = {};
  *length = d.recordLength;
  int status = CallRecordManager(operation, d.positionBlock, data, length, key, 0);
  if (status == rm::kStatusEndOfFile) return status;
  if (status) {
    ReportReadFailure(status, d);
    return status;
  }
  if (d.postRead) d.postRead(file, operation, data, table);
  return 0;
}

int StepFirstRecord(DataFileNumber file, void* data, uint32_t* length, FileTable& table) {
  return StepRecord(rm::kStepFirst, file, data, length, table);
}
int StepNextRecord(DataFileNumber file, void* data, uint32_t* length, FileTable& table) {
  return StepRecord(rm::kStepNext, file, data, length, table);
}

// ---- Writes ---------------------------------------------------------------------------

namespace {

// The end of a write that did not go in: a duplicate key or a lock the user
// would not wait for is the caller's to tell; anything else is reported here.
int WriteFailed(int status, const FileDescriptor& d) {
  if (status != rm::kStatusDuplicateKey && !IsLockStatus(status))
    ReportRecordError(status, 2, d.displayText);
  return status;
}

}  // namespace

int InsertRecord(DataFileNumber file, void* data, uint32_t* length, void* keyBuffer,
                 int keyNumber, FileTable& table) {
  FileDescriptor& d = table[file];
  TakeRecordIdFailure();
  if (d.preWrite) *length = d.preWrite(file, rm::kInsert, data, *length, table);
  // The pre-write hook could not reserve a record id: the insert must not go on
  // with an id that may already be taken (the counter read was reported).
  if (int failure = TakeRecordIdFailure()) return failure;
  const uint32_t writeLength = *length;
  auto call = [&] {
    *length = writeLength;
    return CallRecordManager(rm::kInsert, d.positionBlock, data, length, keyBuffer, keyNumber);
  };
  d.currentKeyNumber = keyNumber;
  const int status = CallPastLocks(file, call);
  if (status != rm::kOk) return WriteFailed(status, d);
  // Logged only once the record is in the file: a failed insert leaves no trace.
  LogInsert(file, data, writeLength, table);
  NotifyAppointment(file, table, kCalendarInsert, notifyingInsert, data);
  return 0;
}

namespace {

// Re-reads the stored record after an update or delete met status 80. stored
// (recordLength bytes, or 4 when the file has no use for the record) receives it.
// 0 to go on, or the status that ends the operation (always 80).
int RereadConflict(DataFileNumber file, FileDescriptor& d, void* keyBuffer, int keyNumber,
                   uint8_t* stored, uint32_t storedSize) {
  uint32_t position = 0;
  uint32_t length = 4;
  int status = CallRecordManager(rm::kGetPosition, d.positionBlock, &position, &length,
                                 keyBuffer, keyNumber);
  if (status != rm::kOk && status != rm::kStatusKeyNotFound && status != rm::kStatusEndOfFile)
    ReportRecordError(status, 2, d.displayText);
  auto call = [&] {
    std::memcpy(stored, &position, 4);
    length = storedSize;
    return CallRecordManager(rm::kGetDirect, d.positionBlock, stored, &length, keyBuffer,
                             keyNumber);
  };
  status = CallPastLocks(file, call);
  if (status == rm::kOk || status == rm::kStatusDataBufferTooShort) return 0;
  const bool gone = status == rm::kStatusKeyNotFound || status == rm::kStatusEndOfFile ||
                    status == rm::kStatusInvalidRecordAddress;
  if (!gone && !IsLockStatus(status)) ReportRecordError(status, 2, d.displayText);
  return rm::kStatusConflict;
}

}  // namespace

int UpdateRecord(DataFileNumber file, void* data, uint32_t* length, void* keyBuffer,
                 int keyNumber, FileTable& table) {
  FileDescriptor& d = table[file];
  if (d.preWrite) *length = d.preWrite(file, rm::kUpdate, data, *length, table);
  const uint32_t writeLength = *length;
  auto call = [&] {
    *length = writeLength;
    d.currentKeyNumber = keyNumber;
    return CallRecordManager(rm::kUpdate, d.positionBlock, data, length, keyBuffer, keyNumber);
  };
  int status = CallPastLocks(file, call);
  while (status == rm::kStatusConflict) {
    uint8_t small[4];
    uint8_t* stored = nullptr;
    if (d.conflict) stored = static_cast<uint8_t*>(AllocateMemory(d.recordLength));
    int reread = stored ? RereadConflict(file, d, keyBuffer, keyNumber, stored, d.recordLength)
                        : RereadConflict(file, d, keyBuffer, keyNumber, small, 4);
    if (reread) {
      FreeMemory(stored);
      return reread;
    }
    if (stored) d.conflict(data, stored, table);
    FreeMemory(stored);
    status = CallPastLocks(file, call);
  }
  if (status != rm::kOk) return WriteFailed(status, d);
  // Logged only once the change is in the file.
  LogUpdate(file, data, writeLength, table);
  NotifyAppointment(file, table, kCalendarModify, notifyingModify, data);
  return 0;
}

int DeleteRecord(DataFileNumber file, void* data, uint32_t* length, void* keyBuffer,
                 int keyNumber, FileTable& table) {
  FileDescriptor& d = table[file];
  // The caller's buffer size, as given; the record manager is told the record
  // length as always.
  const uint32_t callerSize = *length;
  auto call = [&] {
    *length = d.recordLength;
    d.currentKeyNumber = keyNumber;
    return CallRecordManager(rm::kDelete, d.positionBlock, data, length, keyBuffer, keyNumber);
  };
  // After a conflict the stored record is re-read into a buffer of the record
  // length; the caller's buffer receives what fits, and the change log reads the
  // whole record from here.
  std::vector<uint8_t> stored;
  int status = CallPastLocks(file, call);
  while (status == rm::kStatusConflict) {
    stored.assign(std::max<uint32_t>(d.recordLength, 4), 0);
    int reread = RereadConflict(file, d, keyBuffer, keyNumber, stored.data(),
                                static_cast<uint32_t>(stored.size()));
    if (reread) return reread;
    std::memcpy(data, stored.data(), std::min<size_t>(callerSize, stored.size()));
    status = CallPastLocks(file, call);
  }
  if (status != rm::kOk) {
    if (!IsLockStatus(status)) ReportRecordError(status, 2, d.displayText);
    return status;
  }
  const void* deleted = stored.empty() ? data : stored.data();
  LogDelete(file, deleted, table);
  NotifyAppointment(file, table, kCalendarDelete, notifyingDelete, deleted);
  return 0;
}

int UnlockRecord(DataFileNumber file, void* data, uint32_t* length, int keyNumber,
                 FileTable& table) {
  FileDescriptor& d = table[file];
  uint8_t scratch[4] = {};
  uint32_t scratchLength = 4;
  char key[kKeyLength + 1] = {};
  void* buffer = data ? data : scratch;
  uint32_t* len = length ? length : &scratchLength;
  int status = CallRecordManager(rm::kUnlock, d.positionBlock, buffer, len, key, keyNumber);
  if (status) ReportRecordError(status, 2, d.displayText);
  return status;
}

int GetFileStat(DataFileNumber file, void* buffer, FileTable& table, bool withCount) {
  FileDescriptor& d = table[file];
  char key[kKeyLength + 1] = {};
  uint32_t length = rm::kStatBufferSize;
  int status = CallRecordManager(rm::kStat, d.positionBlock, buffer, &length, key,
                                 withCount ? 0 : rm::kStatWithoutCount);
  if (status) ReportRecordError(status, 2, d.displayText);
  return status;
}

int SetFileOwner(DataFileNumber file, const char* ownerName, FileTable& table) {
  FileDescriptor& d = table[file];
  char owner[kKeyLength + 1] = {};
  std::snprintf(owner, sizeof owner, "%s", ownerName ? ownerName : "");
  char key[kKeyLength + 1] = {};
  std::memcpy(key, owner, sizeof key);
  uint32_t length = static_cast<uint32_t>(std::strlen(owner));
  return CallRecordManager(rm::kSetOwner, d.positionBlock, owner, &length, key,
                           rm::kOwnerNameForAnyAccessEncrypted);
}

int StopRecordManager() {
  uint8_t block[kPositionBlockBytes] = {};
  char data[8] = {};
  char key[kKeyLength + 1] = {};
  uint32_t length = 0;
  CallRecordManager(rm::kStop, block, data, &length, key, 0);
  return 0;
}

namespace {

int GroupCall(int operation) {
  uint8_t block[kPositionBlockBytes] = {};
  char key[kKeyLength + 1] = {};
  uint32_t length = 0;
  return CallRecordManager(operation, block, nullptr, &length, key, 0);
}

}  // namespace

int BeginRecordGroup() { return GroupCall(rm::kBeginGroup); }
int EndRecordGroup() { return GroupCall(rm::kEndGroup); }
int AbortRecordGroup() { return GroupCall(rm::kAbortGroup); }

int GetRecordManagerVersion(char* text) {
  uint8_t block[kPositionBlockBytes] = {};
  rm::VersionInfo version{};
  char key[kKeyLength + 1] = {};
  uint32_t length = sizeof version;
  int status = CallRecordManager(rm::kVersion, block, &version, &length, key, 0);
  if (status == rm::kOk) {
    if (text) std::sprintf(text, "%2.2d.%2.2d%c", version.major, version.minor, version.product);
    return version.major * 100 + version.minor;
  }
  if (text) text[0] = 0;
  if (status == rm::kStatusNotPresent) return -rm::kStatusNotPresent;
  ReportRecordError(status, 2, 3640);
  return 0;
}

// ---- Work buffers -------------------------------------------------------------------

void* GetFileWorkBuffer(DataFileNumber file, FileTable& table) { return table[file].workBuffer; }

int AllocateFileWorkBuffer(DataFileNumber file, uint32_t size, FileTable& table) {
  FileDescriptor& d = table[file];
  if (d.workBuffer) return 0;
  d.workBuffer = AllocateMemory(size);
  if (!d.workBuffer) {
    ReportError(32777, static_cast<int>(size), 2, static_cast<int>(size));
    return -1;
  }
  return 0;
}

void FreeFileWorkBuffer(DataFileNumber file, FileTable& table) {
  FileDescriptor& d = table[file];
  FreeMemory(d.workBuffer);
  d.workBuffer = nullptr;
}
