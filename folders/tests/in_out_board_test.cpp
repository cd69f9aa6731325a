// The in/out board's status rules over appointment records written here, at a
// fixed moment of the injected clock.

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "data/appointment_records.h"
#include "folders/in_out_board.h"
#include "folders/tests/folders_fixture.h"
#include "framework/list_host.h"

namespace {

using folders_test::FoldersTest;

// Fills the in/out board from a real users file and a real appointment file and compares rows,
// stored statuses and access answers. MakeFolder writes ANN's record and calendar and closes both
// files; a test then sets CurrentUserId as the viewer and calls the board code. That code takes
// its input from globals: the data directory, the shared file table, UserRecordBuffer, the clock
// source and the non-work-day seam. Setting these therefore has to come before the call under
// test. The last test goes through the dialog itself, with its checks queued before the dialog is
// run.
struct Appointment {
  int startHour, startMinute, endHour, endMinute;
  const char* text = "";
  // The cases in StatusRules show the effect of the values used: 1 reads as busy, 2 as out and 0
  // as unknown.
  uint16_t statusWord = 1;
  uint16_t shareGroup = 0;
  // Counts together with shareGroup: in share group 5, reply 0 gives kBoardNoRsvp and reply 2
  // makes the board skip the appointment.
  uint16_t reply = 0;
  // Stored in the record's completed field; 1 makes the board pass over the appointment.
  uint16_t ignored = 0;
  uint16_t bitmap = 0;
};

// Read by the seam at the moment of the call, so a test can change it after SetUp has installed
// the seam.
bool nonWorkDay = false;

class InOutBoardTest : public FoldersTest {
 protected:
  void SetUp() override {
    FoldersTest::SetUp();
    // The clock below is set in UTC while appointments hold plain hours and minutes. With another
    // zone, 9:30 on the clock would be a different local time and the cases would miss their
    // appointments.
    setenv("TZ", "UTC", 1);
    tzset();
    nonWorkDay = false;
    BoardCalendarSeams seams;
    seams.isNonWorkDay = [](const CalendarDate&) { return nonWorkDay; };
    SetBoardCalendarSeams(seams);
  }
  void TearDown() override {
    SetBoardCalendarSeams({});
    SetClockSource(nullptr);
    CloseAllDataFiles();
    FoldersTest::TearDown();
  }

  static void SetNow(int hour, int minute) {
    // The date must stay the same as startDateValue in MakeFolder, or no appointment falls on the
    // board's day.
    const qint64 ms = QDateTime(QDate(2026, 12, 14), QTime(hour, minute), QTimeZone::utc()).toMSecsSinceEpoch();
    // ms is captured by value because the clock source is called long after SetNow has returned.
    SetClockSource([ms] { return static_cast<int64_t>(ms); });
  }

  // A folder with security on and three users (made once: passwords are slow to
  // hash), then ANN's status and calendar as given.
  void MakeFolder(int16_t manualStatus, const char* remark, int16_t privacy,
                  const std::vector<Appointment>& appointments) {
    // StatusRules calls this method once per case on the same fixture, so the folder is reused and
    // the steps below must replace all that the case before left in ANN's record and calendar.
    if (folder_.empty()) {
      folder_ = Folder("office");
      MakeUsersFile(folder_, 1, {{"JOE", "pw"}, {"ANN", "pw"}, {"BOB", "pw"}});
    }
    SetDataDirectory(folder_.c_str());
    FileTable& table = MainFileTable();
    ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, table, 0), 0);
    // Reads ANN's record into the shared UserRecordBuffer. The three fields are changed there and
    // UpdateRecord writes the whole buffer back, so no other user record may be read in between.
    ASSERT_EQ(GetUserFileRecord(kUsersFile, "ANN", kUserRecordKind, kLockWait, nullptr), 0);
    UserRecordBuffer.user.inOutStatus = manualStatus;
    CopyTextField(UserRecordBuffer.user.inOutRemark, sizeof UserRecordBuffer.user.inOutRemark, remark);
    UserRecordBuffer.user.calendarPrivacy = privacy;
    char key[256] = {};
    uint32_t length = kUserFileRecordSize;
    ASSERT_EQ(UpdateRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, table), 0);
    CloseDataFile(kUsersFile, table);

    ASSERT_EQ(OpenDataFile(kAppointmentFile, 0, "", 0, table, 0), 0);
    AppointmentRecord old;
    length = kAppointmentRecordSize;
    // Deletes from the front: after a deletion the next record is the first one, so kGetFirst is
    // asked again until it fails on the empty file.
    while (GetRecord(rm::kGetFirst, kAppointmentFile, &old, &length, key, 0, kLockWait, table) == 0) {
      ASSERT_EQ(DeleteRecord(kAppointmentFile, &old, &length, key, 0, table), 0);
      // The length is passed by address to both calls, so it is set to the full record size again
      // before the next read.
      length = kAppointmentRecordSize;
    }
    for (const Appointment& a : appointments) {
      AppointmentRecord record;
      InitAppointmentRecord(&record);
      CopyTextField(record.owner, sizeof record.owner, "ANN");
      record.startDateValue = {2026, 12, 14};
      record.startTimeValue = {a.startHour, a.startMinute, 0};
      record.endTimeValue = {a.endHour, a.endMinute, 0};
      CopyTextField(record.text, sizeof record.text, a.text);
      record.shareGroup = a.shareGroup;
      record.timeStatus = static_cast<int16_t>(a.statusWord);
      record.response = static_cast<int16_t>(a.reply);
      record.completed = static_cast<int16_t>(a.ignored);
      record.activityIcon = static_cast<int16_t>(a.bitmap);
      length = kAppointmentRecordSize;
      std::memset(key, 0, sizeof key);
      ASSERT_EQ(InsertRecord(kAppointmentFile, &record, &length, key, 0, table), 0);
    }
    CloseDataFile(kAppointmentFile, table);
  }

  // Returns a copy. For a missing user it records a failure and hands back an empty row, so the
  // caller's remaining checks still run.
  static PegBoardRow RowOf(const std::vector<PegBoardRow>& rows, const char* user) {
    for (const PegBoardRow& row : rows)
      if (std::strcmp(row.userId, user) == 0) return row;
    ADD_FAILURE() << "no row for " << user;
    return PegBoardRow{};
  }
  // Builds the expected remark with the program's own FormatTimeText, so the tests fix the wording
  // but not the time format. An empty text leaves out the " : " part as well.
  static std::string BookedUntil(int hour, int minute, const char* text = "") {
    char time[32] = {};
    FormatTimeText(time, hour, minute, 0, 0);
    std::string remark = std::string("Booked until ") + time;
    return text[0] ? remark + " : " + text : remark;
  }

  std::string folder_;
};

TEST_F(InOutBoardTest, StatusRules) {
  struct Case {
    const char* what;
    // 0 means the status follows the calendar; the cases with 1 and 2 override it and keep their
    // own remark.
    int16_t manualStatus;
    const char* remark;
    int16_t privacy;
    bool nonWork;
    const char* viewer;
    std::vector<Appointment> appointments;
    int32_t status;
    std::string shown;
    int32_t fromAppointment;
    int32_t bitmap;
  };
  // The 7 is the bitmap. It must come back in bitmapIndex where the viewer may see the details and
  // turn into 0 where not.
  const Appointment review{9, 0, 10, 0, "Review", 1, 0, 0, 0, 7};
  // All cases are judged at 9:30. Review from 9:00 to 10:00 followed by Lunch from 10:00 to 11:00
  // gives one booking until 11:00, with the text and bitmap of Review. An appointment from 8:00 to
  // 9:30 is already over, so the end minute does not count as booked. Where privacy hides the
  // details, the remark still shows and just fromAppointment and bitmapIndex drop to 0.
  const Case cases[] = {
      {"a manual status wins over a non-work day and a booking", 1, "At the fair", 2, true, "ANN", {review},
       kBoardIn, "At the fair", 0, 0},
      {"manual Out", 2, "Ill", 2, false, "ANN", {review}, kBoardOut, "Ill", 0, 0},
      {"a non-work day without reading the calendar", 0, "", 2, true, "ANN", {review}, kBoardOut,
       GetText(32840), 0, 0},
      {"nothing booked", 0, "", 2, false, "ANN", {}, kBoardIn, "", 0, 0},
      {"back-to-back appointments", 0, "", 2, false, "ANN", {review, {10, 0, 11, 0, "Lunch"}}, kBoardBusy,
       BookedUntil(11, 0, "Review"), 1, 7},
      {"booked as out", 0, "", 2, false, "ANN", {{9, 0, 10, 0, "", 2}}, kBoardOut, BookedUntil(10, 0), 1, 0},
      {"booked with the unknown status", 0, "", 2, false, "ANN", {{9, 0, 10, 0, "", 0}}, kBoardUnknown,
       BookedUntil(10, 0), 1, 0},
      {"an unanswered shared appointment", 0, "", 2, false, "ANN", {{9, 0, 10, 0, "", 1, 5, 0}}, kBoardNoRsvp,
       BookedUntil(10, 0), 1, 0},
      {"a declined shared appointment is ignored", 0, "", 2, false, "ANN", {{9, 0, 10, 0, "", 1, 5, 2}},
       kBoardIn, "", 0, 0},
      {"an appointment the board passes over", 0, "", 2, false, "ANN", {{9, 0, 10, 0, "", 1, 0, 0, 1}}, kBoardIn,
       "", 0, 0},
      {"an appointment starting later", 0, "", 2, false, "ANN", {{9, 45, 10, 0}}, kBoardIn, "", 0, 0},
      {"an appointment that has ended", 0, "", 2, false, "ANN", {{8, 0, 9, 30}}, kBoardIn, "", 0, 0},
      {"privacy 0 hides the details from others", 0, "", 0, false, "MASTER", {review}, kBoardBusy,
       BookedUntil(10, 0, "Review"), 0, 0},
      {"privacy 1 shows them to the master user", 0, "", 1, false, "MASTER", {review}, kBoardBusy,
       BookedUntil(10, 0, "Review"), 1, 7},
      {"privacy 1 hides them from other users", 0, "", 1, false, "JOE", {review}, kBoardBusy,
       BookedUntil(10, 0, "Review"), 0, 0},
      {"privacy 0 still shows them to the user", 0, "", 0, false, "ANN", {review}, kBoardBusy,
       BookedUntil(10, 0, "Review"), 1, 7},
  };
  SetNow(9, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFolder(c.manualStatus, c.remark, c.privacy, c.appointments);
    nonWorkDay = c.nonWork;
    std::strcpy(CurrentUserId, c.viewer);
    const std::vector<PegBoardRow> rows = FillPegBoard();
    // One row more than the three users MakeFolder adds.
    ASSERT_EQ(rows.size(), 4u);
    const PegBoardRow ann = RowOf(rows, "ANN");
    EXPECT_EQ(ann.status, c.status);
    EXPECT_EQ(std::string(ann.remark), c.shown);
    EXPECT_EQ(ann.fromAppointment, c.fromAppointment);
    EXPECT_EQ(ann.bitmapIndex, c.bitmap);
    // The others have no calendar entries.
    EXPECT_EQ(RowOf(rows, "BOB").status, c.nonWork ? kBoardOut : kBoardIn);
  }
}

TEST_F(InOutBoardTest, StatusIsStoredAndAUserGoneIsReported) {
  MakeFolder(0, "", 2, {});
  FileTable& table = MainFileTable();
  ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, table, 0), 0);
  // Starts at a value the file does not hold, so the 0 expected below must come from the call.
  int status = -1;
  char remark[80] = {};
  ASSERT_EQ(LoadUserStatus("ANN", &status, remark), 0);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(SaveUserStatus("ANN", kBoardOut, "Back at three"), 0);
  ASSERT_EQ(LoadUserStatus("ANN", &status, remark), 0);
  EXPECT_EQ(status, kBoardOut);
  EXPECT_STREQ(remark, "Back at three");
  // Following the calendar again drops the remark.
  ASSERT_EQ(SaveUserStatus("ANN", 0, "Back at three"), 0);
  ASSERT_EQ(LoadUserStatus("ANN", &status, remark), 0);
  EXPECT_STREQ(remark, "");
  // 4 is the answer for an id without a user record.
  EXPECT_EQ(LoadUserStatus("NOBODY", &status, remark), 4);
  CloseDataFile(kUsersFile, table);
}

TEST_F(InOutBoardTest, OpeningAnotherUsersAppointmentPassesTheAccessTest) {
  // Regression: the board opened any user's appointment for any user.
  MakeFolder(0, "", 2, {});
  FileTable& table = MainFileTable();
  ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, table, 0), 0);
  SecurityOn = 1;
  AppointmentRecord appointment;
  InitAppointmentRecord(&appointment);
  CopyTextField(appointment.owner, sizeof appointment.owner, "ANN");
  struct Case {
    const char* viewer;
    int16_t rights0;
    int expected;
  };
  // ANN opens her own appointment without any right; JOE is refused until his record carries
  // kRightSeesOthersPrivate.
  const Case cases[] = {{"ANN", 0, 1}, {"JOE", 0, 0}, {"JOE", kRightSeesOthersPrivate, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewer);
    ASSERT_EQ(GetUserFileRecord(kUsersFile, c.viewer, kUserRecordKind, kLockWait, nullptr), 0);
    UserRecordBuffer.user.rights[0] = c.rights0;
    char key[256] = {};
    uint32_t length = kUserFileRecordSize;
    ASSERT_EQ(UpdateRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, table), 0);
    std::strcpy(CurrentUserId, c.viewer);
    // Loads the rights for the current user from the users file, so it has to follow both the
    // update of the record and the change of CurrentUserId.
    LoadGroupTable(0, kUsersFile, CurrentUserId);
    EXPECT_EQ(MayOpenBoardAppointment(&appointment), c.expected);
  }
  CloseDataFile(kUsersFile, table);
}

TEST_F(InOutBoardTest, BoardShowsEveryUserWithTheCurrentUsersRowCurrent) {
  SetNow(9, 30);
  MakeFolder(0, "", 2, {{9, 0, 10, 0, "Review"}});
  std::strcpy(CurrentUserId, "ANN");
  // The message result is the address of a row the list holds, so it is read at once and not kept.
  auto rowAt = [](HWND host, LRESULT position) {
    return reinterpret_cast<const PegBoardRow*>(SendMessage(host, kHostDataAt, position));
  };
  OnDialogs({[&](HWND board) {
    HWND host = GetDlgItem(board, 1289);
    ASSERT_EQ(SendMessage(host, kHostCount), 4);
    // The users were made as JOE, ANN, BOB, yet ANN comes first and BOB second: the list is in
    // order of user id, not of creation.
    EXPECT_STREQ(rowAt(host, 0)->userId, "ANN");
    EXPECT_STREQ(rowAt(host, SendMessage(host, kHostCurrentPosition))->userId, "ANN");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(board, 1292)));
    // Another row without an appointment turns the Appointment button off.
    SendMessage(host, kHostShowAt, 1);
    // Sends the board the list's command by hand, so that it looks at the new row and sets its
    // button.
    SendCommand(board, 1289, 1, host);
    EXPECT_STREQ(rowAt(host, SendMessage(host, kHostCurrentPosition))->userId, "BOB");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(board, 1292)));
    Press(board, IDCANCEL);
  }});
  RunPegBoardDialog(HWND());
  // Without this check the test would pass even if the dialog had not come up and none of the
  // expectations above had run.
  EXPECT_TRUE(AllDialogsHandled());
}

}  // namespace
