// Appointments shared with other users: the copies in their calendars, kept in
// step, removed and deleted, on a folder with ANN (logged in, sharing on), BOB
// and CAROL, and MASTER who takes no part.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "addressbook/list/fixture/record_lock_child.h"
#include "calendar/appointment_dialog.h"
#include "calendar/appointment_file.h"
#include "calendar/appointment_save.h"
#include "calendar/appointment_sharing.h"
#include "calendar/appointment_users.h"
#include "calendar/tests/calendar_fixture.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

namespace calendar_test {
namespace {

using record_lock_test::RecordLockHolder;

// The record stores the group unsigned while the functions take it signed, hence the casts in both
// directions.
constexpr int16_t kGroup = 77;
// The alarmFlag of a copy whose holder is asked for an answer; an ordinary alarm has 1.
constexpr uint16_t kAnswerRequest = 2;

// The answers the tests give to the occurrence question.
int occurrenceAnswer = 0;
// The lambdas given as screen answers capture nothing, so what they return and what they saw has
// to be kept outside the fixture.
int occurrenceCopiesBox = 0;
bool occurrenceBoxOffered = false;

// Tests build a shared appointment with ShareNew, change it through the same save call as the
// screen, and read the result back from the file with Copies. The chosen-user list, the screen
// answers and AppointmentBuffer are global, so SetUp and TearDown put the first two back, and
// helpers that fill the buffer overwrite what it held.
class SharingTest : public CalendarTest {
 protected:
  void SetUp() override {
    CalendarTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // before the data files are used here.
    if (HasFatalFailure()) return;
    // The setting is written before the login; a test that changes it later logs in again too.
    SetSharing("ANN", true);
    LogIn("ANN");
    ClearAppointmentUserList();
    SetSharingScreenAnswers(SharingScreenAnswers{
        nullptr,
        [](HWND, const char*, const CalendarDate&, const ClockTime&, int* alsoCopies) {
          // A null pointer means that the question is shown without the box for the other users'
          // copies.
          occurrenceBoxOffered = alsoCopies != nullptr;
          if (alsoCopies) *alsoCopies = occurrenceCopiesBox;
          return occurrenceAnswer;
        },
        [](HWND, int*) { return 0; }});
  }
  void TearDown() override {
    ClearAppointmentUserList();
    SetSharingScreenAnswers(SharingScreenAnswers{});
    // Takes out the source of numbers that a test may have put in.
    SetAppointmentNumberSource(nullptr);
    CalendarTest::TearDown();
  }

  // The user's calendar setting that lets him share appointments.
  void SetSharing(const char* name, bool on) {
    ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
    ASSERT_EQ(GetUserFileRecord(kUsersFile, name, kUserRecordKind, kLockNoWait, nullptr), 0);
    // Both bytes are written, so nothing of an earlier value is left in either.
    UserRecordBuffer.bytes[1058] = on ? 1 : 0;
    UserRecordBuffer.bytes[1059] = 0;
    char key[256] = {};
    uint32_t length = kUserFileRecordSize;
    ASSERT_EQ(UpdateRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, Main()), 0);
    CloseDataFile(kUsersFile, Main());
  }

  // Replaces the whole list. Every user enters with response 0, whatever his stored copy says.
  static void SelectUsers(const std::vector<std::string>& users, bool notify) {
    ClearAppointmentUserList();
    for (const std::string& user : users) AppendAppointmentUser(AppointmentUser{user, 0, notify});
  }

  // A new appointment of ANN's at 10:00 on Monday shared with the users, written
  // as the screen's caller writes it; the owner's record position.
  int32_t ShareNew(const std::vector<std::string>& users, bool notify = false) {
    // Starts from a freshly initialised record, because AppointmentBuffer may still hold the one
    // an earlier step read.
    InitAppointmentRecord(&AppointmentBuffer);
    CopyTextField(AppointmentBuffer.text, sizeof AppointmentBuffer.text, "Planning");
    AppointmentBuffer.startDateValue = AppointmentBuffer.endDateValue = kMonday;
    AppointmentBuffer.startTimeValue = At(10, 0);
    AppointmentBuffer.endTimeValue = At(11, 0);
    AppointmentBuffer.alarmFlag = 1;
    AppointmentBuffer.alarmDateValue = kMonday;
    AppointmentBuffer.alarmTimeValue = At(9, 45);
    // The group is fixed beforehand instead of drawn, so that tests can look the copies up by a
    // known number.
    AppointmentBuffer.shareGroup = static_cast<uint16_t>(kGroup);
    SelectUsers(users, notify);
    Calendar().copyToAllUsers = true;
    AppointmentSaveRequest request;
    request.calendarUser = "ANN";
    // The save takes the appointment from AppointmentBuffer and the users from the global list, so
    // both must be filled before this call.
    const AppointmentSaveResult saved = SaveAppointmentAfterDialog(request);
    EXPECT_EQ(saved.status, 0);
    return saved.position;
  }

  // The copies of the group, by owner.
  std::map<std::string, AppointmentRecord> Copies(int16_t group = kGroup) {
    // Keyed by owner, so a second record of the same owner in the group replaces the first. The
    // size therefore counts owners, not records, which is why a finished case must delete its
    // records before the next one shares again.
    std::map<std::string, AppointmentRecord> copies;
    auto record = std::make_unique<AppointmentRecord>();
    char key[256] = {};
    uint32_t length = kAppointmentRecordSize;
    // Walks the whole file in the order of key 0. Any status but 0 ends the walk, the end of the
    // file included.
    for (int status = GetRecord(rm::kGetFirst, kAppointmentFile, record.get(), &length, key, 0, kNoLock, Main());
         status == 0; status = GetRecord(rm::kGetNext, kAppointmentFile, record.get(), &length, key, 0, kNoLock, Main())) {
      // The length is passed by pointer and may come back changed, so it is set to the full size
      // again before the next read.
      length = kAppointmentRecordSize;
      // The owner's name may fill its field without a closing null, so its length is limited to
      // the field.
      if (static_cast<int16_t>(record->shareGroup) == group)
        copies[std::string(record->owner, strnlen(record->owner, sizeof record->owner))] = *record;
    }
    return copies;
  }

  // Gives 0 if no appointment of that day starts at this hour and minute; the walk goes on until
  // one is found.
  int32_t PositionOf(const char* owner, const CalendarDate& date, const ClockTime& start) {
    auto record = std::make_unique<AppointmentRecord>();
    int32_t found = 0;
    ForEachAppointmentOnDay(owner, date, [&](const AppointmentRecord& a, int32_t position) {
      if (a.startTimeValue.hour == start.hour && a.startTimeValue.minute == start.minute) found = position;
      return found == 0;
    });
    return found;
  }

  // Finds the copy by its 10:00 start, so it has to run before MoveToEleven. Its own record buffer
  // leaves AppointmentBuffer alone.
  void SetResponse(const char* owner, int16_t response) {
    const int32_t position = PositionOf(owner, kMonday, At(10, 0));
    auto record = std::make_unique<AppointmentRecord>();
    ASSERT_EQ(ReadAppointmentAt(position, kLockNoWait, record.get()), 0);
    record->response = response;
    ASSERT_EQ(UpdateAppointment(record.get()), 0);
    UnlockAppointments();
  }

  // ANN's appointment moved to 11:00 with its copies, the holders listed with
  // the notify flag.
  void MoveToEleven(bool notify) {
    const int32_t position = PositionOf("ANN", kMonday, At(10, 0));
    // This read puts ANN's record into AppointmentBuffer and locks it; the lock is held until
    // SaveChangedWithCopies releases it.
    ASSERT_EQ(ReadAppointmentAt(position, kLockNoWait), 0);
    // The holders are looked up by the old start, at which their copies still stand.
    CollectAppointmentUsers("ANN", kMonday, At(10, 0), kGroup);
    // The names are copied out first, since SelectUsers clears the very list they come from.
    std::vector<std::string> holders;
    for (const AppointmentUser& user : AppointmentUsers()) holders.push_back(user.userId);
    SelectUsers(holders, notify);
    AppointmentBuffer.startTimeValue = At(11, 0);
    AppointmentBuffer.endTimeValue = At(12, 0);
    // The alarm moves along with the start and stays 15 minutes ahead, as in ShareNew.
    AppointmentBuffer.alarmTimeValue = At(10, 45);
    SaveChangedWithCopies();
  }

  // Saves AppointmentBuffer, ANN's appointment of Monday 10:00 read with a lock
  // and changed, as the screen's caller saves it, copies going to every chosen user.
  static void SaveChangedWithCopies() {
    Calendar().copyToAllUsers = true;
    AppointmentSaveRequest request;
    request.stored = true;
    request.calendarUser = "ANN";
    // The copies are still stored under the old date and start, while the buffer may already hold
    // new ones, so the save is told both.
    request.dateBefore = kMonday;
    request.startBefore = At(10, 0);
    EXPECT_EQ(SaveAppointmentAfterDialog(request).status, 0);
    UnlockAppointments();
  }
};

// Checks the helper that other tests rely on: the same read is refused while the second connection
// holds the record and succeeds once it has stopped.
TEST_F(SharingTest, SecondConnectionHoldsARecordUntilToldToStop) {
  const int32_t position = AddAppointment("BOB", "Review", kMonday, At(9, 0), At(10, 0));
  {
    // The inner block ends the holder's life before the second read.
    RecordLockHolder holder(Main()[kAppointmentFile].path, position);
    ASSERT_TRUE(holder.Held()) << holder.error();
    EXPECT_TRUE(IsAppointmentLocked(ReadAppointmentAt(position, kLockNoWait)));
    EXPECT_EQ(holder.Stop(), 0);
  }
  EXPECT_EQ(ReadAppointmentAt(position, kLockNoWait), 0);
  UnlockAppointments();
}

TEST_F(SharingTest, ANewSharedAppointmentGivesEachChosenUserACopy) {
  ShareNew({"BOB", "CAROL"});
  const auto copies = Copies();
  ASSERT_EQ(copies.size(), 3u);
  // The owner counts as having accepted her own appointment, while new copies start with response
  // 0.
  EXPECT_EQ(copies.at("ANN").response, 1);
  for (const char* user : {"BOB", "CAROL"}) {
    const AppointmentRecord& copy = copies.at(user);
    EXPECT_STREQ(copy.text, "Planning") << user;
    EXPECT_EQ(copy.response, 0) << user;
    EXPECT_EQ(copy.alarmFlag, 1) << user;
    EXPECT_EQ(copy.startTimeValue.hour, 10) << user;
  }
  EXPECT_EQ(copies.count("MASTER"), 0u);
  // The list served this appointment only.
  EXPECT_TRUE(AppointmentUsers().empty());
  // Date and start alone aren't enough to find copies: the same time with another group number
  // gives 0.
  EXPECT_EQ(HasCopiesForOtherUsers("ANN", kMonday, At(10, 0), kGroup), 1);
  EXPECT_EQ(HasCopiesForOtherUsers("ANN", kMonday, At(10, 0), kGroup + 1), 0);
}

TEST_F(SharingTest, WithSharingOffNoCopyIsMade) {
  SetSharing("ANN", false);
  // Logging in again after the setting has changed, as SetUp does.
  LogIn("ANN");
  // Both users are chosen and copying to all is on, so only ANN's own setting can hold the copies
  // back.
  ShareNew({"BOB", "CAROL"});
  const auto copies = Copies();
  EXPECT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies.count("ANN"), 1u);
}

TEST_F(SharingTest, AnAnswerRequestLiesFarBeforeItsStart) {
  ShareNew({"BOB"}, true);
  const auto copies = Copies();
  const AppointmentRecord& copy = copies.at("BOB");
  EXPECT_EQ(copy.alarmFlag, kAnswerRequest);
  EXPECT_EQ(copy.response, 0);
  // A week has 10080 minutes, so the request's alarm time lies 999 weeks before the start,
  // 10,069,920 minutes in all. The copy's ordinary alarm would lie 15 minutes before it.
  EXPECT_EQ(MinutesBetween(copy.alarmDateValue, copy.alarmTimeValue, kMonday, At(10, 0)), 999 * 10080);
  // The owner's own record keeps its alarm.
  EXPECT_EQ(Copies().at("ANN").alarmFlag, 1);
}

TEST_F(SharingTest, MovingTellsTheHoldersOnlyWithNotify) {
  struct Case {
    bool notify;
    uint16_t alarm;
    int16_t bobResponse, carolResponse;
  };
  // With notify, both answers fall back to 0 and the alarm becomes an answer request. Without it,
  // BOB keeps 1, CAROL keeps 2 and the alarm flag stays 1.
  for (const Case c : {Case{true, kAnswerRequest, 0, 0}, Case{false, 1, 1, 2}}) {
    SCOPED_TRACE(c.notify);
    ShareNew({"BOB", "CAROL"});
    SetResponse("BOB", 1);
    SetResponse("CAROL", 2);
    MoveToEleven(c.notify);
    const auto copies = Copies();
    ASSERT_EQ(copies.size(), 3u);
    for (const auto& [user, copy] : copies) EXPECT_EQ(copy.startTimeValue.hour, 11) << user;
    EXPECT_EQ(copies.at("BOB").alarmFlag, c.alarm);
    EXPECT_EQ(copies.at("BOB").response, c.bobResponse);
    EXPECT_EQ(copies.at("CAROL").response, c.carolResponse);
    EXPECT_EQ(copies.at("ANN").response, 1);
    // Clean up for the next case.
    for (const auto& [user, copy] : copies) {
      // The loop runs over the map read earlier, so deleting from the file doesn't disturb it. The
      // records are looked up at 11:00, where the move has put them.
      ASSERT_EQ(ReadAppointmentAt(PositionOf(user.c_str(), kMonday, At(11, 0)), kLockNoWait), 0);
      ASSERT_EQ(DeleteAppointment(&AppointmentBuffer), 0);
    }
  }
}

TEST_F(SharingTest, ANewlyChosenUserGetsACopyWhenTheAppointmentChanges) {
  ShareNew({"BOB"});
  const int32_t position = PositionOf("ANN", kMonday, At(10, 0));
  ASSERT_EQ(ReadAppointmentAt(position, kLockNoWait), 0);
  // BOB already holds a copy and CAROL is new; the appointment itself is saved with its times
  // unchanged.
  SelectUsers({"BOB", "CAROL"}, false);
  SaveChangedWithCopies();
  const auto copies = Copies();
  ASSERT_EQ(copies.count("CAROL"), 1u);
  EXPECT_EQ(copies.at("CAROL").response, 0);
}

TEST_F(SharingTest, DeselectingAHolderRemovesHisCopyOnlyAfterTheConfirmation) {
  // Cancel comes first because it must leave all three records in place, ready for the OK pass.
  for (const int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    boxes.clear();
    boxAnswer = answer;
    if (Copies().empty()) ShareNew({"BOB", "CAROL"});
    SelectUsers({"BOB"}, false);
    // ANN isn't in the list either, but as the owner she keeps her record; only CAROL is a holder
    // no longer chosen.
    RemoveCopiesOfDeselectedUsers("ANN", kMonday, At(10, 0), kGroup);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("de-selected"), std::string::npos) << boxes[0];
    EXPECT_EQ(Copies().count("CAROL"), answer == IDOK ? 0u : 1u);
    EXPECT_EQ(Copies().count("BOB"), 1u);
    EXPECT_EQ(Copies().count("ANN"), 1u);
  }
  // Nobody left to remove: no question.
  boxes.clear();
  // After the OK pass BOB is the only holder left, and he is still chosen.
  RemoveCopiesOfDeselectedUsers("ANN", kMonday, At(10, 0), kGroup);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SharingTest, ACopyAnotherConnectionHoldsIsLeftUnchangedWithoutAMessage) {
  ShareNew({"BOB", "CAROL"});
  // The position is taken before the move, while BOB's copy can still be found at 10:00.
  RecordLockHolder holder(Main()[kAppointmentFile].path, PositionOf("BOB", kMonday, At(10, 0)));
  ASSERT_TRUE(holder.Held()) << holder.error();
  boxes.clear();
  // The save inside still expects status 0: a copy that is locked is passed over and doesn't fail
  // the whole save.
  MoveToEleven(false);
  EXPECT_EQ(holder.Stop(), 0);
  const auto copies = Copies();
  EXPECT_EQ(copies.at("BOB").startTimeValue.hour, 10);
  EXPECT_EQ(copies.at("CAROL").startTimeValue.hour, 11);
  EXPECT_EQ(copies.at("ANN").startTimeValue.hour, 11);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SharingTest, DeletingASharedAppointmentAsksAndTakesItsCopies) {
  struct Case {
    int answer;
    int result;
    size_t left;
  };
  // No returns 0 and keeps all three records. Yes returns 1 and reports 3 deleted, the owner's own
  // record included.
  for (const Case c : {Case{IDNO, 0, 3}, Case{IDYES, 1, 0}}) {
    SCOPED_TRACE(c.answer);
    // Only the first pass creates the appointment; the second uses the one that No has left.
    if (Copies().empty()) ShareNew({"BOB", "CAROL"});
    boxes.clear();
    boxAnswer = c.answer;
    ASSERT_EQ(ReadAppointmentAt(PositionOf("ANN", kMonday, At(10, 0)), kLockNoWait), 0);
    int deleted = 0;
    EXPECT_EQ(DeleteAppointmentWithCopies("ANN", HWND(), HWND(), kDeleteBusyNone, &deleted, &AppointmentBuffer),
              c.result);
    UnlockAppointments();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Copies().size(), c.left);
    EXPECT_EQ(deleted, c.result == 1 ? 3 : 0);
  }
}

TEST_F(SharingTest, TheScreenListsTheHoldersAndTakesTheChosenUsersAtOk) {
  ShareNew({"BOB", "CAROL"});
  SetResponse("BOB", 1);
  SetResponse("CAROL", 2);
  // The copy question is answered with all copies, and the lambda also sets the flag that the save
  // reads.
  SetSharingScreenAnswers(SharingScreenAnswers{[](HWND, int) {
    Calendar().copyToAllUsers = true;
    return 2;
  }});
  const int32_t position = PositionOf("ANN", kMonday, At(10, 0));
  ASSERT_EQ(ReadAppointmentAt(position, kLockNoWait), 0);
  std::vector<std::string> listed;
  std::vector<std::string> selected;
  bool notifyOffered = true;
  // The steps are handed over before the dialog opens, because RunAppointmentDialog doesn't return
  // until the screen is closed.
  ScreenDriver driver({[&](HWND screen) {
    HWND list = GetDlgItem(screen, 122);
    const auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int item = 0; item < count; ++item) {
      char text[64] = {};
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
      listed.emplace_back(text);
      // LB_GETSEL gives a positive value for a selected item, 0 for an unselected one and LB_ERR,
      // which is negative, on failure.
      if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(item), 0) > 0) selected.emplace_back(text);
    }
    // Nothing moved and nobody new: nobody is to be told.
    notifyOffered = IsWindowEnabled(GetDlgItem(screen, 125));
    // CAROL is de-selected.
    SendMessage(list, LB_SETSEL, 0, 1);
    ScreenDriver::Click(screen, IDOK);
  }});
  // Answers the question about removing CAROL's copy, which comes up on the way out of the screen.
  boxAnswer = IDOK;
  RecurrencePattern pattern;
  ASSERT_EQ(RunAppointmentDialog(HWND(), 0, 1, kAppointmentEntryEdit, &pattern, "ANN", 1, 0), 1);
  // MASTER can be chosen although he holds no copy, so he is listed but not selected. ANN, whose
  // appointment it is, doesn't appear.
  EXPECT_EQ(listed, (std::vector<std::string>{"BOB", "CAROL", "MASTER"}));
  EXPECT_EQ(selected, (std::vector<std::string>{"BOB", "CAROL"}));
  EXPECT_FALSE(notifyOffered);
  // Still counts both holders, CAROL included, although she was de-selected before OK.
  EXPECT_EQ(GetCopyHolderCount(), 2);
  EXPECT_TRUE(UsersSelected());
  const std::vector<AppointmentUser> users = AppointmentUsers();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].userId, "BOB");
  // BOB's answer in the list comes from his stored copy, set to 1 above.
  EXPECT_EQ(users[0].response, 1);
  EXPECT_FALSE(users[0].notify);
  // The de-selected holder's copy went after the question.
  EXPECT_EQ(Copies().count("CAROL"), 0u);
  EXPECT_EQ(AppointmentBuffer.shareGroup, static_cast<uint16_t>(kGroup));
  UnlockAppointments();
}

// Completing or recoding outside the screen (daily view, Hotlist): the copy
// question, then the holders' copies follow only for "all copies".
TEST_F(SharingTest, AChangeOutsideTheScreenReachesTheCopiesOnlyForAllCopies) {
  struct Case {
    int scope;
    int16_t copiesCompleted;
  };
  // Scope 1 changes ANN's record alone, and scope 2 takes the copies along. The first case leaves
  // the copies uncompleted, so the second can go on with them.
  for (const Case c : {Case{1, 0}, Case{2, 1}}) {
    SCOPED_TRACE(c.scope);
    // Static, so that the lambda can read it without a capture.
    static int scope;
    scope = c.scope;
    SetSharingScreenAnswers(SharingScreenAnswers{[](HWND, int) { return scope; }});
    if (Copies().empty()) ShareNew({"BOB", "CAROL"});
    // An answer other than 0 shows that carrying the change over doesn't reset the holder's
    // response.
    SetResponse("CAROL", 2);
    ASSERT_EQ(ReadAppointmentAt(PositionOf("ANN", kMonday, At(10, 0)), kLockNoWait), 0);
    ASSERT_EQ(AskSharedChangeScope(HWND()), c.scope);
    AppointmentBuffer.completed = 1;
    // ANN's own record is written and unlocked first; CarryAppointmentChange then brings the
    // copies into line with it.
    ASSERT_EQ(UpdateAppointment(&AppointmentBuffer), 0);
    UnlockAppointments();
    EXPECT_EQ(CarryAppointmentChange(HWND(), c.scope, kSeriesRefreshCalendar), c.scope == 2);
    const auto copies = Copies();
    EXPECT_EQ(copies.at("BOB").completed, c.copiesCompleted);
    EXPECT_EQ(copies.at("CAROL").completed, c.copiesCompleted);
    EXPECT_EQ(copies.at("CAROL").response, 2);
    // Working through the copies must leave ANN's record in AppointmentBuffer, as the caller goes
    // on using it.
    EXPECT_EQ(std::string(AppointmentBuffer.owner, 3), "ANN");
    EXPECT_TRUE(AppointmentUsers().empty());
  }
  // Without copies nothing is asked.
  SetSharingScreenAnswers(SharingScreenAnswers{[](HWND, int) { return 0; }});
  AddAppointment("ANN", "Alone", kMonday, At(15, 0), At(16, 0));
  ASSERT_EQ(ReadAppointmentAt(PositionOf("ANN", kMonday, At(15, 0)), kNoLock), 0);
  // The answer would be 0 if the question were put, so a result of 1 shows that it was skipped.
  EXPECT_EQ(AskSharedChangeScope(HWND()), 1);
}

TEST_F(SharingTest, WithoutOtherUsersTheScreenIsNarrowerAndShowsNoUsersList) {
  struct Seen {
    int width = 0;
    bool listShown = false;
    bool listEnabled = false;
  };
  // Opens a new appointment's screen, measures it while it is up and cancels, so nothing is stored
  // and both calls start from the same state.
  auto open = [&] {
    Seen seen;
    ScreenDriver driver({[&](HWND screen) {
      RECT frame{};
      GetWindowRect(screen, &frame);
      seen.width = frame.right - frame.left;
      seen.listShown = IsWindowVisible(GetDlgItem(screen, 122));
      seen.listEnabled = IsWindowEnabled(GetDlgItem(screen, 122));
      ScreenDriver::Click(screen, IDCANCEL);
    }});
    InitAppointmentRecord(&AppointmentBuffer);
    AppointmentBuffer.startDateValue = kMonday;
    AppointmentBuffer.startTimeValue = At(10, 0);
    RecurrencePattern pattern;
    EXPECT_EQ(RunAppointmentDialog(HWND(), 0, 0, kAppointmentEntryNew, &pattern, "ANN", 1, 0), 0);
    return seen;
  };
  const Seen withUsers = open();
  EXPECT_TRUE(withUsers.listShown);
  EXPECT_TRUE(withUsers.listEnabled);
  // Only the built-in master is left beside ANN.
  ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
  // Each user record is read with a lock before it is deleted.
  for (const char* user : {"BOB", "CAROL"}) {
    auto record = std::make_unique<UserFileRecord>();
    ASSERT_EQ(GetUserFileRecord(kUsersFile, user, kUserRecordKind, kLockNoWait, record.get()), 0);
    char key[256] = {};
    uint32_t length = kUserFileRecordSize;
    ASSERT_EQ(DeleteRecord(kUsersFile, record.get(), &length, key, 0, Main()), 0);
  }
  CloseDataFile(kUsersFile, Main());
  // The login is repeated so that the program takes in the shorter list of users.
  LogIn("ANN");
  const Seen alone = open();
  // Both widths come from the same run, so the comparison doesn't depend on the display's scale or
  // fonts.
  EXPECT_LT(alone.width, withUsers.width);
  EXPECT_FALSE(alone.listShown);
  EXPECT_FALSE(alone.listEnabled);
}

// One occurrence a day from Monday to Wednesday in each of the three calendars.
class SharedSeriesTest : public SharingTest {
 protected:
  // Stored in recurrenceId, apart from the share group: an occurrence here carries both numbers.
  static constexpr int16_t kSeries = 41;
  void SetUp() override {
    SharingTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* user : {"ANN", "BOB", "CAROL"}) {
      AddStandUpSeries(user, kSeries, kGroup);
      // AddStandUpSeries can fail fatally and would only return to this loop, so each round checks
      // before the next user.
      if (HasFatalFailure()) return;
    }
  }

  // Counts single records. Copies would show just one for each user, however many occurrences he
  // has.
  int Stored(const char* user) { return static_cast<int>(StoredAppointments(user).size()); }
};

TEST_F(SharedSeriesTest, DeletingOneOccurrenceTakesTheCopiesOnlyWithTheBox) {
  struct Case {
    int box;
    int result;
    int othersLeft;
  };
  // Without the box the call returns 0 and the others keep 3 occurrences. With it the call returns
  // 1 and each of them is left with 2.
  for (const Case c : {Case{0, 0, 3}, Case{1, 1, 2}}) {
    SCOPED_TRACE(c.box);
    // The answer 1 picks the single occurrence, not the whole series.
    occurrenceAnswer = 1;
    occurrenceCopiesBox = c.box;
    const CalendarDate tuesday{2025, 3, 11};
    ASSERT_EQ(ReadAppointmentAt(PositionOf("ANN", tuesday, At(9, 0)), kLockNoWait), 0);
    int deleted = 0;
    EXPECT_EQ(DeleteAppointmentWithCopies("ANN", HWND(), HWND(), kDeleteBusyNone, &deleted, &AppointmentBuffer),
              c.result);
    EXPECT_TRUE(occurrenceBoxOffered);
    // Not handled: the caller deletes the owner's occurrence alone.
    if (c.result == 0) {
      // AppointmentBuffer still holds ANN's occurrence and its lock, so it can be deleted
      // directly.
      ASSERT_EQ(DeleteAppointment(&AppointmentBuffer), 0);
    }
    UnlockAppointments();
    EXPECT_EQ(Stored("ANN"), 2);
    EXPECT_EQ(Stored("BOB"), c.othersLeft);
    EXPECT_EQ(Stored("CAROL"), c.othersLeft);
    // The count alone doesn't tell which occurrence went; Monday's has to be there still.
    EXPECT_EQ(PositionOf("BOB", CalendarDate{2025, 3, 10}, At(9, 0)) != 0, true);
    // The next case starts again from a whole series.
    if (c.result == 0) {
      // The new record joins the group and the series only through the two fields set below;
      // without them the next case would meet a plain appointment on Tuesday.
      const int32_t position = AddAppointment("ANN", "Stand-up", tuesday, At(9, 0), At(9, 15));
      ASSERT_EQ(ReadAppointmentAt(position, kLockNoWait), 0);
      AppointmentBuffer.shareGroup = static_cast<uint16_t>(kGroup);
      AppointmentBuffer.recurrenceId = kSeries;
      ASSERT_EQ(UpdateAppointment(&AppointmentBuffer), 0);
      UnlockAppointments();
    }
  }
}

TEST_F(SharedSeriesTest, CancellingTheOccurrenceQuestionDeletesNothing) {
  occurrenceAnswer = 0;
  ASSERT_EQ(ReadAppointmentAt(PositionOf("ANN", kMonday, At(9, 0)), kLockNoWait), 0);
  int deleted = 0;
  // A cancelled question gives -1, distinct from 0, after which the caller would delete the
  // owner's occurrence itself.
  EXPECT_EQ(DeleteAppointmentWithCopies("ANN", HWND(), HWND(), kDeleteBusyNone, &deleted, &AppointmentBuffer), -1);
  UnlockAppointments();
  // Three occurrences in each of three calendars.
  EXPECT_EQ(Stored("ANN") + Stored("BOB") + Stored("CAROL"), 9);
}

// The numbers a test's source gives, in turn.
std::vector<int> drawn;
size_t nextDrawn = 0;
// Once the sequence is used up it gives 1000, which no record in the test has, so a draw that goes
// on too long ends with a wrong result instead of looping forever.
int NextDrawn() { return nextDrawn < drawn.size() ? drawn[nextDrawn++] : 1000; }

TEST_F(SharingTest, ADrawnNumberIsNeverZeroNorOneInUse) {
  const int32_t first = AddAppointment("BOB", "One", kMonday, At(8, 0), At(9, 0));
  const int32_t second = AddAppointment("CAROL", "Two", kMonday, At(8, 0), At(9, 0));
  // BOB's record gets group 5 and series 9, CAROL's group 7 and series 11, so each kind of number
  // has two in use that are free for the other kind.
  for (const auto& [position, group, series] : {std::tuple{first, 5, 9}, std::tuple{second, 7, 11}}) {
    ASSERT_EQ(ReadAppointmentAt(position, kLockNoWait), 0);
    AppointmentBuffer.shareGroup = static_cast<uint16_t>(group);
    AppointmentBuffer.recurrenceId = static_cast<int16_t>(series);
    ASSERT_EQ(UpdateAppointment(&AppointmentBuffer), 0);
    UnlockAppointments();
  }
  SetAppointmentNumberSource(&NextDrawn);
  struct Case {
    AppointmentNumber field;
    std::vector<int> sequence;
    int16_t expected;
  };
  const Case cases[] = {
      {AppointmentNumber::kShareGroup, {5, 0, 7, 9}, 9},      // 9 is a series, not a group
      {AppointmentNumber::kRecurrenceId, {9, 0, 11, 5}, 5},   // and 5 a group, not a series
      {AppointmentNumber::kShareGroup, {0xFFFF}, -1},         // the 16 bits, signed as stored
  };
  // In the first case 5 and 7 are groups in use and 0 is never allowed, so the fourth number, 9,
  // is taken.
  for (const Case& c : cases) {
    drawn = c.sequence;
    nextDrawn = 0;
    EXPECT_EQ(DrawUnusedAppointmentNumber(c.field), c.expected);
    // Every number of the sequence was used and none beyond it: the draw stops at the first one
    // that fits.
    EXPECT_EQ(nextDrawn, c.sequence.size());
  }
  // The file's current record is the one before the draw.
  ASSERT_EQ(ReadAppointmentAt(first, kNoLock), 0);
  // 5 is in use as a group, so the draw has to check the file at least twice before it settles on
  // 6, and must still return to the record read just before.
  drawn = {5, 6};
  nextDrawn = 0;
  EXPECT_EQ(DrawUnusedAppointmentNumber(AppointmentNumber::kShareGroup), 6);
  EXPECT_EQ(CurrentAppointmentPosition(), first);
}

}  // namespace
}  // namespace calendar_test
