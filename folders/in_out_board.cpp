// The in/out board's rows: a user's manual status, non-work days and the
// appointment that covers the present moment.

#include "folders/in_out_board.h"

#include <cstring>
#include <string>

#include "core/collation.h"
#include "core/text_store.h"
#include "core/text_utilities.h"
#include "data/appointment_records.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

constexpr int kNonWorkDayText = 32840;
constexpr int kBookedUntilText = 32847;

BoardCalendarSeams calendarSeams;

FileTable& Table() { return MainFileTable(); }

bool IsShared(const AppointmentRecord& record) { return record.shareGroup != 0; }

// Hour, then minute.
int CompareHourMinute(ClockTime a, ClockTime b) {
  // Nothing finer than the minute takes part. 9:45 against 10:05 is settled by the hour alone and
  // gives -1.
  if (a.hour != b.hour) return a.hour < b.hour ? -1 : 1;
  if (a.minute != b.minute) return a.minute < b.minute ? -1 : 1;
  return 0;
}

bool SameDate(CalendarDate a, CalendarDate b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

void CopyText(char* out, size_t size, const char* text) {
  std::strncpy(out, text, size - 1);
  out[size - 1] = '\0';
}

}  // namespace

void SetBoardCalendarSeams(const BoardCalendarSeams& seams) { calendarSeams = seams; }
const BoardCalendarSeams& GetBoardCalendarSeams() { return calendarSeams; }

// Walks the owner's appointments of the day in start order up to the first that has begun and not
// yet ended. An appointment covers its start minute but not its end minute: one from 9:00 to 10:00
// is found at 9:00 and no longer at 10:00. Completed and declined ones are passed over.
int FindCurrentAppointment(const CalendarDate& date, const ClockTime& time, const char* userId,
                           int32_t* position) {
  // Key 0: owner, start date, start time.
  char key[256] = {};
  // The time part of the key stays zero, so the walk begins with the day's earliest appointment;
  // one that began long before the moment may still be running.
  CopyTextField(key, kOwnerFieldSize, userId);
  const StoredDate start = PackStoredDate(date);
  std::memcpy(key + kOwnerFieldSize, &start, sizeof start);
  uint32_t length = kAppointmentRecordSize;
  int status = GetRecord(rm::kGetGreaterOrEqual, kAppointmentFile, &AppointmentBuffer, &length, key, 0, kNoLock,
                         Table());
  for (; status == 0; status = GetRecord(rm::kGetNext, kAppointmentFile, &AppointmentBuffer, &length, key, 0,
                                         kNoLock, Table())) {
    const AppointmentRecord& a = AppointmentBuffer;
    char owner[kOwnerFieldSize + 1] = {};
    std::memcpy(owner, a.owner, kOwnerFieldSize);
    // Because of the key order these tests can end the walk: after another owner, another date or
    // a start later than the moment, no further record can match.
    if (CollateCompare(owner, userId) != 0 || !SameDate(a.startDateValue, date) ||
        CompareHourMinute(a.startTimeValue, time) > 0)
      return 0;
    const bool declined = IsShared(a) && a.response == 2;
    if (CompareHourMinute(time, a.endTimeValue) < 0 && a.completed == 0 &&
        !declined) {
      if (position) {
        uint32_t positionLength = sizeof *position;
        char unused[256] = {};
        *position = 0;
        // Gives the position of the record just read, so it must come before another read. The
        // board later fetches the appointment by it.
        GetRecordPosition(kAppointmentFile, position, &positionLength, unused, 0, Table());
      }
      return 1;
    }
    length = kAppointmentRecordSize;
  }
  return 0;
}

// Two tests in turn. The row user's privacy setting comes first: 2 lets everyone through, 1 the
// row user and the master user, another value the row user alone. An appointment tied to an entry
// must then also pass the access test for that entry.
int MayShowAppointmentDetails() {
  const UserRecord& rowUser = UserRecordBuffer.user;
  char rowUserId[kUserNameSize + 1] = {};
  std::memcpy(rowUserId, rowUser.name, kUserNameSize);
  const bool isRowUser = CollateCompare(rowUserId, CurrentUserId) == 0;
  bool allowed = isRowUser;
  switch (rowUser.calendarPrivacy) {
    case 2: allowed = true; break;
    case 1: allowed = isRowUser || std::strcmp(CurrentUserId, MasterUserName) == 0; break;
    default: break;
  }
  if (!allowed) return 0;
  const EntryKey& entry = AppointmentBuffer.entry;
  if (entry.IDentification[0] == '\0') return 1;
  char entryId[sizeof entry.IDentification + 1] = {};
  std::memcpy(entryId, entry.IDentification, sizeof entry.IDentification);
  // The entry is judged with the current user's own right to others' private
  // records, so that user's record is read for it (the buffer holds the row
  // user's).
  const AppointmentRecord kept = AppointmentBuffer;
  int result = CanAccessEntry(entryId, entry.Contact_Number, SecurityOn, 1, CurrentUserId, 0);
  AppointmentBuffer = kept;
  return result;
}

// Leaves the row as it is when no appointment covers the moment. It works on a copy of the one
// found, because the walk at the end reads others into AppointmentBuffer. The permission test has
// to run before that walk, as it judges whatever the buffer holds.
void CheckCalendarForRow(PegBoardRow* row) {
  const CalendarDate today = GetTodayDate();
  const ClockTime now = GetCurrentClockTime();
  int32_t position = 0;
  if (!FindCurrentAppointment(today, now, row->userId, &position)) return;
  const AppointmentRecord first = AppointmentBuffer;
  // A time status of 1 would read as kBoardIn in the board's numbering, so it becomes kBoardBusy;
  // other values carry over unchanged, 2 giving kBoardOut. An unanswered shared appointment then
  // overrides either.
  row->status = first.timeStatus == 1 ? kBoardBusy : static_cast<int32_t>(first.timeStatus);
  if (IsShared(first) && first.response == 0) row->status = kBoardNoRsvp;

  if (MayShowAppointmentDetails()) {
    row->fromAppointment = 1;
    row->position = position;
    row->bitmapIndex = first.activityIcon;
    row->firstName[0] = row->secondName[0] = '\0';
    if (first.entry.IDentification[0] && calendarSeams.entryDisplayNames) {
      char entryId[sizeof first.entry.IDentification + 1] = {};
      std::memcpy(entryId, first.entry.IDentification, sizeof first.entry.IDentification);
      calendarSeams.entryDisplayNames(entryId, first.entry.Contact_Number, row->firstName, row->secondName);
    }
  } else {
    row->fromAppointment = row->position = row->bitmapIndex = 0;
    row->firstName[0] = row->secondName[0] = '\0';
  }

  // Back-to-back appointments: the booking lasts until the end of the last one.
  // Each step moves the end strictly later, so the walk ends.
  ClockTime end = first.endTimeValue;
  // With appointments from 9:00 to 10:00 and 10:00 to 11:30 and the time 9:20, the first pass asks
  // at 10:00 and finds the second, the next asks at 11:30 and finds none, so the remark says
  // 11:30.
  while (FindCurrentAppointment(today, end, row->userId, nullptr))
    end = FieldValue(AppointmentBuffer.endTimeValue);

  char time[32] = {};
  FormatTimeText(time, end.hour, end.minute, 0, 0);
  std::string remark = std::string(GetText(kBookedUntilText)) + time;
  char text[sizeof first.text + 1] = {};
  std::memcpy(text, first.text, sizeof first.text);
  if (text[0]) remark += std::string(" : ") + text;
  CopyText(row->remark, sizeof row->remark, remark.c_str());
}

// The first source that applies decides: a status set by hand, then a non-work day, then the
// calendar. With none of them the user is In, also when the appointments file cannot be opened.
void BuildPegBoardRow(PegBoardRow* row) {
  std::memset(row, 0, sizeof *row);
  const UserRecord& user = UserRecordBuffer.user;
  std::memcpy(row->userId, user.name, kUserNameSize);
  row->userId[kUserNameSize - 1] = '\0';
  if (user.inOutStatus == kBoardIn || user.inOutStatus == kBoardOut) {
    row->status = user.inOutStatus;
    char remark[sizeof user.inOutRemark + 1] = {};
    std::memcpy(remark, user.inOutRemark, sizeof user.inOutRemark);
    CopyText(row->remark, sizeof row->remark, remark);
    return;
  }
  if (calendarSeams.isNonWorkDay && calendarSeams.isNonWorkDay(GetTodayDate())) {
    row->status = kBoardOut;
    CopyText(row->remark, sizeof row->remark, GetText(kNonWorkDayText));
    return;
  }
  row->status = kBoardIn;
  // The appointments file keeps its position for whoever had it open.
  if (OpenDataFile(kAppointmentFile, 0, "", 0, Table(), 1) != 0) return;
  CheckCalendarForRow(row);
  CloseDataFile(kAppointmentFile, Table());
}

// UserRecordBuffer serves both the walk and BuildPegBoardRow, so it is saved and read again for
// each user. A users file that cannot be opened gives an empty list.
std::vector<PegBoardRow> FillPegBoard() {
  std::vector<PegBoardRow> rows;
  if (OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Table(), 1) != 0) return rows;
  char key[2 + kUserNameSize] = {};
  const int16_t kind = kUserRecordKind;
  std::memcpy(key, &kind, sizeof kind);
  char userId[kUserNameSize + 1] = {};
  for (int slot = GetFirstMember(key, userId); slot >= 0; slot = GetNextMember(slot, key, userId)) {
    if (UserRecordBuffer.head.kind != kUserRecordKind) break;
    PegBoardRow row;
    const UserFileRecord kept = UserRecordBuffer;
    BuildPegBoardRow(&row);
    rows.push_back(row);
    // The walk goes on from the user's own record.
    UserRecordBuffer = kept;
    GetUserFileRecord(kUsersFile, userId, kUserRecordKind, kNoLock, nullptr);
  }
  // The rights checks take UserRecordBuffer to be the logged-in user's record, so it is read back
  // while the file is still open.
  GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, kNoLock, nullptr);
  CloseDataFile(kUsersFile, Table());
  return rows;
}

// remark needs room for the whole inOutRemark field, as the copy is that long; it stays empty
// unless the status is In or Out. The locked record is left in UserRecordBuffer for
// SaveUserStatus.
int LoadUserStatus(const char* userId, int* status, char* remark) {
  remark[0] = '\0';
  *status = 0;
  int read = GetUserFileRecord(kUsersFile, userId, kUserRecordKind, kLockWait, nullptr);
  if (read == rm::kStatusKeyNotFound) return 4;
  if (read) return read;
  *status = UserRecordBuffer.user.inOutStatus;
  if (*status == kBoardIn || *status == kBoardOut) {
    std::memcpy(remark, UserRecordBuffer.user.inOutRemark, sizeof UserRecordBuffer.user.inOutRemark);
    remark[sizeof UserRecordBuffer.user.inOutRemark - 1] = '\0';
  }
  return 0;
}

// Writes the record that LoadUserStatus left in UserRecordBuffer, so no other user may be read
// into it in between. When the buffer holds someone else the result is -1 and nothing is written.
int SaveUserStatus(const char* userId, int status, const char* remark) {
  UserRecord& user = UserRecordBuffer.user;
  if (CollateCompare(FieldText(user.name).c_str(), userId) != 0) return -1;
  user.inOutStatus = static_cast<int16_t>(status);
  // Cleared in full, so that a shorter remark leaves no tail of a longer one.
  std::memset(user.inOutRemark, 0, sizeof user.inOutRemark);
  if (status == kBoardIn || status == kBoardOut) CopyText(user.inOutRemark, sizeof user.inOutRemark, remark);
  char key[256] = {};
  uint32_t length = kUserFileRecordSize;
  return UpdateRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, Table());
}

int MayOpenBoardAppointment(const void* appointment) {
  const auto* a = static_cast<const AppointmentRecord*>(appointment);
  char owner[kOwnerFieldSize + 1] = {};
  std::memcpy(owner, a->owner, kOwnerFieldSize);
  UserFileRecord current;
  if (GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, kNoLock, &current) != 0) return 0;
  // An appointment lives in its owner's calendar: the owner's private record.
  return CanAccessOwner(kCurrentGroupTable, CurrentUserId, 1, owner,
                        current.user.rights[0] & kRightSeesOthersPrivate, SecurityOn);
}
