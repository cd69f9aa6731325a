#include "calendar/holiday_file.h"

#include <QFile>

#include <cstring>

#include "calendar/calendar_settings.h"
#include "calendar/calendar_state.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

// Texts of the message file.
constexpr int kOpenFailedText = 42202;
constexpr int kNoPathText = 42204;
constexpr int kCloseFailedText = 42205;
constexpr int kDeleteFailedText = 42206;
constexpr int kInsertFailedText = 42207;
constexpr int kUpdateFailedText = 42208;
constexpr int kNextFailedText = 42209;
constexpr int kEndOfFileText = 42210;
constexpr int kBeginningOfFileText = 42211;
constexpr int kPreviousFailedText = 42212;
constexpr int kNothingOnOrAfterText = 42213;

// The record manager writes the key of every record it reads back into the key
// buffer, which it takes as 255 bytes long.
struct KeyBuffer {
  char bytes[256] = {};
  explicit KeyBuffer(uint32_t date) { std::memcpy(bytes, &date, sizeof date); }
  uint32_t Date() const {
    uint32_t date = 0;
    std::memcpy(&date, bytes, sizeof date);
    return date;
  }
};

FileDescriptor& HolidayDescriptor() { return MainFileTable()[kCalendarFile]; }

// One call on file 14 by key 0. The record manager is called directly, not
// through the data layer's record calls: those report every status they do not
// expect, and the statuses this file meets (8, 10, a refused exclusive open) are
// the access layer's to turn or report in its own words.
int Call(int operation, void* data, uint32_t length, uint32_t* date) {
  KeyBuffer key(*date);
  const int status = CallRecordManager(operation, HolidayDescriptor().positionBlock, data, &length, key.bytes, 0);
  if (status == rm::kOk) *date = key.Date();
  return status;
}

// A read into the record buffer; the key buffer then names the record read.
int ReadCurrent(int operation) {
  HolidayFileState& s = HolidayBuffers();
  return Call(operation, &s.record, kHolidayRecordSize, &s.key);
}

int OpenWithMode(int mode) {
  FileDescriptor& d = HolidayDescriptor();
  if (d.openCount > 0) return rm::kStatusFileLocked;
  std::memset(d.positionBlock, 0, kPositionBlockBytes);
  uint32_t length = 0;
  char owner[8] = {};
  const int status = CallRecordManager(rm::kOpenShare2, d.positionBlock, owner, &length, d.path, mode);
  if (status == rm::kOk) d.openCount = 1;
  else std::memset(d.positionBlock, 0, kPositionBlockBytes);
  return status;
}

int CloseHolidayDescriptor() {
  FileDescriptor& d = HolidayDescriptor();
  if (d.openCount <= 0) return rm::kOk;
  char data[8] = {};
  uint32_t length = 0;
  KeyBuffer key(0);
  const int status = CallRecordManager(rm::kClose, d.positionBlock, data, &length, key.bytes, 0);
  d.openCount = 0;
  std::memset(d.positionBlock, 0, kPositionBlockBytes);
  return status == rm::kStatusNotOpen ? rm::kOk : status;
}

enum class Turn { kAllowed, kTaken };

int Insert(Turn turn);
int Update(Turn turn);

int Insert(Turn turn) {
  HolidayFileState& s = HolidayBuffers();
  uint32_t date = s.record.date;
  const int status = Call(rm::kInsert, &s.record, kHolidayRecordSize, &date);
  if (status == rm::kOk) {
    s.key = date;
    return 1;
  }
  if (status == rm::kStatusDuplicateKey && turn == Turn::kAllowed) {
    // The record to replace is the one holding the date, which need not be the
    // current one: stand on it first, so that the update keeps the key.
    HolidayRecord stored{};
    uint32_t key = s.record.date;
    if (Call(rm::kGetEqual, &stored, kHolidayRecordSize, &key) == rm::kOk) return Update(Turn::kTaken);
  }
  ShowErrorMessage(kInsertFailedText);
  return 0;
}

int Update(Turn turn) {
  HolidayFileState& s = HolidayBuffers();
  uint32_t date = s.record.date;
  const int status = Call(rm::kUpdate, &s.record, kHolidayRecordSize, &date);
  if (status == rm::kOk) {
    s.key = s.record.date;
    return 1;
  }
  if (status == rm::kStatusInvalidPositioning && turn == Turn::kAllowed) {
    uint32_t key = s.record.date;
    if (Call(rm::kInsert, &s.record, kHolidayRecordSize, &key) == rm::kOk) {
      s.key = key;
      return 1;
    }
  } else if (status == rm::kStatusKeyNotModifiable && turn == Turn::kAllowed) {
    HolidayRecord stored{};
    if (!RereadCurrentHoliday(&stored)) return 0;
    uint32_t key = stored.date;
    if (Call(rm::kDelete, &stored, kHolidayRecordSize, &key) == rm::kOk) {
      if (Insert(Turn::kTaken)) return 1;
      // The new date would not go in: the old record goes back as it was.
      s.record = stored;
      key = stored.date;
      Call(rm::kInsert, &s.record, kHolidayRecordSize, &key);
      s.key = key;
      return 0;
    }
  }
  ShowErrorMessage(kUpdateFailedText);
  return 0;
}

}  // namespace

HolidayFileState& HolidayBuffers() {
  static HolidayFileState state;
  return state;
}

int OpenHolidayFile() {
  // The file table names the file in the program folder, with whichever
  // separators the folder was given in.
  if (HolidayDescriptor().path[0] == '\0') {
    ShowErrorMessage(kNoPathText);
    return 0;
  }
  if (OpenWithMode(rm::kOpenExclusive) != rm::kOk) {
    ShowErrorMessage(kOpenFailedText);
    return 0;
  }
  return 1;
}

int CloseHolidayFile() {
  if (CloseHolidayDescriptor() != rm::kOk) {
    ShowErrorMessage(kCloseFailedText);
    return 0;
  }
  return 1;
}

int GetFirstHoliday() { return ReadCurrent(rm::kGetFirst) == rm::kOk ? 1 : 0; }

int GetNextHoliday(bool report) {
  const int status = ReadCurrent(rm::kGetNext);
  if (status != rm::kOk && report) ShowInfoMessage(status == rm::kStatusEndOfFile ? kEndOfFileText : kNextFailedText);
  return status;
}

int GetPreviousHoliday(bool report) {
  const int status = ReadCurrent(rm::kGetPrevious);
  if (status != rm::kOk && report)
    ShowInfoMessage(status == rm::kStatusEndOfFile ? kBeginningOfFileText : kPreviousFailedText);
  return status;
}

int FindHolidayOnOrAfter(bool report) {
  if (ReadCurrent(rm::kGetGreaterOrEqual) == rm::kOk) return 1;
  if (report) ShowInfoMessage(kNothingOnOrAfterText);
  return 0;
}

int FindHolidayOnDate(uint32_t date, HolidayRecord* buffer) {
  HolidayFileState& s = HolidayBuffers();
  s.key = date;
  return Call(rm::kGetEqual, buffer, kHolidayRecordSize, &s.key) == rm::kOk ? 1 : 0;
}

int PeekHoliday(uint32_t date, HolidayRecord* buffer) {
  return Call(rm::kGetEqual, buffer, kHolidayRecordSize, &date) == rm::kOk ? 1 : 0;
}

int InsertHoliday() { return Insert(Turn::kAllowed); }

int UpdateHoliday() { return Update(Turn::kAllowed); }

int DeleteHoliday() {
  HolidayFileState& s = HolidayBuffers();
  HolidayRecord scratch = s.record;
  uint32_t key = s.key;
  if (Call(rm::kDelete, &scratch, kHolidayRecordSize, &key) != rm::kOk) {
    ShowErrorMessage(kDeleteFailedText);
    return 0;
  }
  return 1;
}

int RereadCurrentHoliday(HolidayRecord* buffer) {
  uint32_t position = 0;
  uint32_t key = HolidayBuffers().key;
  int status = Call(rm::kGetPosition, &position, sizeof position, &key);
  if (status == rm::kOk) {
    HolidayRecord read{};
    std::memcpy(&read, &position, sizeof position);
    status = Call(rm::kGetDirect, &read, kHolidayRecordSize, &key);
    if (status == rm::kOk) *buffer = read;
  }
  if (status != rm::kOk) {
    ShowInfoMessage(kNothingOnOrAfterText);
    return 0;
  }
  return 1;
}

// ---- The Calendar's read-only use ------------------------------------------------------

int OpenHolidayFileForReading() {
  // The holiday file is optional: without it the calendar shows no holidays,
  // which is no error worth a message each time the calendar opens.
  const char* path = HolidayDescriptor().path;
  if (path[0] == '\0' || !QFile::exists(NativePath(path))) {
    Calendar().holidayFileStatus = rm::kStatusFileNotFound;
    return Calendar().holidayFileStatus;
  }
  Calendar().holidayFileStatus = OpenWithMode(rm::kOpenReadOnly);
  return Calendar().holidayFileStatus;
}

void CloseHolidayFileForReading() {
  if (Calendar().holidayFileStatus == 0) CloseHolidayDescriptor();
  Calendar().holidayFileStatus = -1;
}

int GetHolidayText(char* text, int year, int month, int day) {
  text[0] = '\0';
  if (HideHolidays() || Calendar().holidayFileStatus != 0) return 0;
  HolidayRecord record{};
  if (!FindHolidayOnDate(MakeHolidayDate(kEveryYear, month, day), &record) &&
      !FindHolidayOnDate(MakeHolidayDate(year, month, day), &record))
    return 0;
  // The stored text is read within its width whatever its terminator.
  const size_t size = strnlen(record.text, sizeof record.text - 1);
  std::memcpy(text, record.text, size);
  text[size] = '\0';
  return 1;
}
