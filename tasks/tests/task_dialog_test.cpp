// The task screen, the conflict check, the follow-up question and the command
// layer's insert-task, on a folder of their own.

#include "tasks/task_dialog.h"
#include "tasks/tests/task_fixture.h"

#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/memory.h"
#include "framework/list_window.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_classes.h"
#include "preferences/page_settings.h"

namespace tasks_test {
namespace {

// Runs the modal task screen and the functions around it with simulated users. A test fills the
// shared TaskBuffer, sets up a ScreenDriver and only then opens the screen, because the call
// returns only once the screen is closed; the driver's timers act while it is open. The outcome is
// read from the return value, from TaskBuffer or from the stored tasks. Message boxes do not wait:
// the fixture records their text in boxes and answers with boxAnswer. Tests that replace a
// process-wide hook or switch put it back, since it would otherwise reach the tests after them.
constexpr int kTextField = 112;
constexpr int kLinkRadio = 118;
constexpr int kNoLinkRadio = 119;
// This button is on the follow-up question, not on the task screen like the three controls above.
constexpr int kNoButton = 101;

void Type(HWND screen, int id, const char* text) { SetDlgItemText(screen, id, text); }
bool Checked(HWND screen, int id) { return IsDlgButtonChecked(screen, id) != 0; }

using TaskDialogTest = TaskTest;

TEST_F(TaskDialogTest, OkWithoutAChangeAnswersNoChangeAndAChangeIsSeen) {
  // The alarm at 8:30 for a task at 9:00 is a lead of 30 minutes, which must survive the edit
  // below.
  const uint32_t position =
      AddTask("Call Bob", {2025, 3, 10}, {9, 0, 0}, "", true, {2025, 3, 10}, {8, 30, 0});
  ASSERT_EQ(ReadTaskAt(position, kNoLock), 0);
  // The screen edits TaskBuffer itself, so a copy is needed to tell whether OK without a change
  // altered anything.
  const TaskRecord read = TaskBuffer;
  {
    // The block ends this driver before the next one starts. Left alive, it would still be
    // polling, take the second screen for one beyond its steps and cancel it.
    ScreenDriver driver({[](HWND screen) { ScreenDriver::Click(screen, IDOK); }});
    EXPECT_EQ(RunTaskDialog({}, kTaskDialogEdit, false, false, false), 0);
    EXPECT_EQ(driver.Handled(), 1);
  }
  EXPECT_TRUE(SameTaskContents(TaskBuffer, read)) << "OK with nothing changed leaves the task as read";
  {
    ScreenDriver driver({[](HWND screen) {
      Type(screen, kTextField, "Call Bob again");
      ScreenDriver::Click(screen, IDOK);
    }});
    EXPECT_EQ(RunTaskDialog({}, kTaskDialogEdit, false, false, false), 1);
  }
  EXPECT_STREQ(TaskBuffer.text, "Call Bob again");
  EXPECT_EQ(TaskBuffer.alarmTimeValue.hour, 8);
  EXPECT_EQ(TaskBuffer.alarmTimeValue.minute, 30) << "the lead of 30 minutes is kept";
}

// Regression: the date field was narrower than a long date in its font, so that
// "16 December 2026" showed as "l6 December 2026", its start scrolled away.
TEST_F(TaskDialogTest, TheDateFieldShowsEveryDateOfTheYearWhole) {
  InitTaskRecord(&TaskBuffer);
  TaskBuffer.taskDateValue = {2026, 12, 16};
  int fieldWidth = 0;
  int widest = 0;
  ScreenDriver driver({[&](HWND screen) {
    // A failed ASSERT here leaves only the step. The driver then cancels the screen, widest stays
    // 0, and the check after the dialog fails too.
    auto* field = qobject_cast<QLineEdit*>(GetDlgItem(screen, 103).widget());
    ASSERT_NE(field, nullptr);
    // With the keyboard in it the field gives room to its calendar button, as
    // its focus asks.
    SendMessage(GetDlgItem(screen, 103), WM_DROPDOWN_ATTACH_BUTTON, 0, 1);
    // This is the room left for text once the margins are taken off, so the calendar button has to
    // be attached before it is measured.
    fieldWidth = field->contentsRect().width() - field->textMargins().left() - field->textMargins().right();
    const QFontMetrics metrics(field->font());
    char date[kDateTextSize] = {};
    // Days 22 to 28 exist in every month, have two digits and, being seven in a row, take in each
    // weekday. That makes 84 dates, and the widest one counts.
    for (int month = 1; month <= 12; ++month)
      for (int day = 22; day <= 28; ++day) {
        FormatDateText(date, 2026, month, day, kDateLongForm);
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(date)));
      }
    ScreenDriver::Click(screen, IDCANCEL);
  }});
  RunTaskDialog({}, kTaskDialogNew, false, false, false);
  ASSERT_GT(widest, 0);
  // A line edit keeps a few pixels of frame and cursor room on each side.
  EXPECT_GE(fieldWidth, widest + 8);
}

TEST_F(TaskDialogTest, CancelPutsTheTaskBack) {
  InitTaskRecord(&TaskBuffer);
  TaskBuffer.taskDateValue = {2025, 3, 9};
  // This test stores no ACME entry, so the key names an entry that cannot be found, like GONE in
  // the link test below. Cancel must bring back the key as well as undo the typed text.
  TaskBuffer.entry = MakeEntryKey("ACME", 0);
  const TaskRecord before = TaskBuffer;
  ScreenDriver driver({[](HWND screen) {
    Type(screen, kTextField, "typed, then cancelled");
    ScreenDriver::Click(screen, IDCANCEL);
  }});
  EXPECT_EQ(RunTaskDialog({}, kTaskDialogNew, false, false, true), 0);
  EXPECT_TRUE(SameTaskContents(TaskBuffer, before)) << "the given entry is back in the task too";
}

// The Free Time button asks the calendar's chooser on the owner's week (offered
// only once the calendar filled its seam) and shows the choice in the fields.
TEST_F(TaskDialogTest, FreeTimeTakesTheChosenDayAndTime) {
  constexpr int kDateField = 103, kTimeField = 105, kFreeTimeButton = 120;
  // The seams are shared by the whole process. They are kept here and put back before the final
  // checks.
  const TaskCalendarSeams kept = GetTaskCalendarSeams();
  // The chooser below captures nothing, so what it was given has to go into variables with static
  // lifetime.
  static std::string askedFor;
  static ClockTime offered;
  TaskCalendarSeams seams = kept;
  seams.chooseTaskTime = nullptr;
  SetTaskCalendarSeams(seams);
  InitTaskRecord(&TaskBuffer);
  CopyTextField(TaskBuffer.owner, sizeof TaskBuffer.owner, "ANN");
  TaskBuffer.taskDateValue = {2025, 3, 10};
  // It starts as true, so that the check below also fails if the step never ran.
  bool offeredWithoutSeam = true;
  {
    ScreenDriver driver({[&](HWND screen) {
      offeredWithoutSeam = IsWindowEnabled(GetDlgItem(screen, kFreeTimeButton));
      ScreenDriver::Click(screen, IDCANCEL);
    }});
    RunTaskDialog({}, kTaskDialogNew, false, false, false);
  }
  EXPECT_FALSE(offeredWithoutSeam);

  // Date and time serve as input and output: the chooser finds the screen's values in them and
  // writes its choice over them, so the offered time must be noted first. The answer 1 says that a
  // choice was made.
  seams.chooseTaskTime = [](HWND, CalendarDate* date, ClockTime* time, const char* user) {
    askedFor = user;
    offered = *time;
    *date = {2025, 3, 12};
    *time = {14, 30, 0};
    return 1;
  };
  SetTaskCalendarSeams(seams);
  std::string date, time;
  {
    ScreenDriver driver({[&](HWND screen) {
      // The time is typed into the field and not set in TaskBuffer, so the 9 o'clock the chooser
      // receives proves that the button reads the screen as it stands.
      Type(screen, kTimeField, "9:00");
      ScreenDriver::Click(screen, kFreeTimeButton);
      // The fields are read before Cancel, while the screen still exists.
      date = GetDlgItemText(screen, kDateField);
      time = GetDlgItemText(screen, kTimeField);
      ScreenDriver::Click(screen, IDCANCEL);
    }});
    RunTaskDialog({}, kTaskDialogNew, false, false, false);
  }
  SetTaskCalendarSeams(kept);
  EXPECT_EQ(askedFor, "ANN");
  EXPECT_EQ(offered.hour, 9);
  char wantedDate[kDateTextSize] = {}, wantedTime[kDateTextSize] = {};
  // The expected texts come from the program's own formatting functions, so the test does not fix
  // one way of writing a date or time.
  FormatLongDate({2025, 3, 12}, wantedDate);
  FormatTime({14, 30, 0}, wantedTime, 0);
  EXPECT_EQ(date, wantedDate);
  EXPECT_EQ(time, wantedTime);
}

TEST_F(TaskDialogTest, EmptyTextKeepsTheScreen) {
  InitTaskRecord(&TaskBuffer);
  TaskBuffer.taskDateValue = {2025, 3, 9};
  bool stayed = false;
  // OK is refused, so the screen is still open when the step ends. The driver then cancels it, and
  // that is where the answer 0 comes from.
  ScreenDriver driver({[&stayed](HWND screen) {
    ScreenDriver::Click(screen, IDOK);
    stayed = IsWindowVisible(screen);
  }});
  EXPECT_EQ(RunTaskDialog({}, kTaskDialogNew, false, false, false), 0);
  EXPECT_TRUE(stayed);
  // Just one message appears, and the fixture answers it, so the step carries on to the visibility
  // check.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], GetText(3648));
}

TEST_F(TaskDialogTest, TheLinkOfANewTaskFollowsTheGivenEntry) {
  InsertTestEntry("ACME", 0, "Acme Ltd");
  // In chosen, 0 means that neither radio button is clicked and the screen's own preset decides.
  // The two "linked" values are what the screen shows on opening and what the task holds after OK.
  struct Case {
    const char* name;
    const char* given;
    int chosen;
    bool linkedAtStart;
    bool linkedAfter;
  } cases[] = {
      {"no entry given: not linked", "", 0, false, false},
      {"entry given: linked", "ACME", 0, true, true},
      {"entry given, link declined", "ACME", kNoLinkRadio, true, false},
      {"entry gone: not linked", "GONE", 0, false, false},
  };
  for (const Case& c : cases) {
    InitTaskRecord(&TaskBuffer);
    TaskBuffer.taskDateValue = {2025, 3, 9};
    TaskBuffer.entry = MakeEntryKey(c.given, 0);
    bool linkedAtStart = false;
    std::string caption;
    ScreenDriver driver({[&](HWND screen) {
      linkedAtStart = Checked(screen, kLinkRadio) && !Checked(screen, kNoLinkRadio);
      caption = GetDlgItemText(screen, kLinkRadio);
      if (c.chosen != 0) ScreenDriver::Click(screen, c.chosen);
      Type(screen, kTextField, "Send the offer");
      ScreenDriver::Click(screen, IDOK);
    }});
    // The last argument says that an entry was given. It is true for GONE as well, so the screen
    // itself has to find that no such entry exists and drop the link.
    EXPECT_EQ(RunTaskDialog({}, kTaskDialogNew, false, false, c.given[0] != '\0'), 1) << c.name;
    EXPECT_EQ(linkedAtStart, c.linkedAtStart) << c.name;
    EXPECT_EQ(TaskHasEntry(TaskBuffer), c.linkedAfter) << c.name;
    // The caption of the link button names the entry, which is checked only where there is one to
    // name.
    if (c.linkedAtStart) EXPECT_NE(caption.find("Acme Ltd"), std::string::npos) << c.name;
  }
}

TEST_F(TaskDialogTest, ConflictsAreOpenTasksOfTheSameOwnerDayAndTime) {
  AddTask("at nine", {2025, 3, 10}, {9, 0, 0});
  AddTask("done at ten", {2025, 3, 10}, {10, 0, 0});
  // After AddTask both TaskBuffer and the file's current record are the task just stored, so the
  // ten o'clock task can be changed and updated without reading it again.
  TaskBuffer.taskFlag = 1;
  // Complete the second task in place.
  uint32_t position = 0;
  ASSERT_EQ(CurrentTaskPosition(&position), 0);
  ASSERT_EQ(UpdateTaskBuffer(), 0);
  // A span includes its start but not its end: 8:00 to 9:00 misses the task at 9:00, while 8:00 to
  // 9:30 meets it. Equal start and end mean that single moment. The last value is the number of
  // message boxes expected.
  struct Case {
    const char* name;
    CalendarDate date;
    ClockTime start;
    ClockTime end;
    int answer;
    size_t asked;
  } cases[] = {
      {"the same time", {2025, 3, 10}, {9, 0, 0}, {9, 0, 0}, 1, 1},
      {"a span over it", {2025, 3, 10}, {8, 0, 0}, {9, 30, 0}, 1, 1},
      {"a span ending at it", {2025, 3, 10}, {8, 0, 0}, {9, 0, 0}, 0, 0},
      {"a completed task", {2025, 3, 10}, {10, 0, 0}, {10, 0, 0}, 0, 0},
      {"another day", {2025, 3, 11}, {9, 0, 0}, {9, 0, 0}, 0, 0},
  };
  // With Cancel as the reply, a conflict gives the answer 1. Where nothing conflicts, no box
  // appears and the answer is 0.
  boxAnswer = IDCANCEL;
  for (const Case& c : cases) {
    boxes.clear();
    EXPECT_EQ(CheckTaskConflicts(1, false, c.date, c.start, c.end, "ANN", false, false), c.answer) << c.name;
    EXPECT_EQ(boxes.size(), c.asked) << c.name;
  }
  boxes.clear();
  EXPECT_EQ(CheckTaskConflicts(1, false, {2025, 3, 11}, {9, 0, 0}, {9, 0, 0}, "BOB", false, false), 0);
  // This switch holds for later calls too, so it is turned off again below.
  SetSkipConflictChecks(true);
  EXPECT_EQ(CheckTaskConflicts(1, false, {2025, 3, 10}, {9, 0, 0}, {9, 0, 0}, "ANN", false, false), 0);
  EXPECT_EQ(CheckTaskConflicts(1, false, {2025, 3, 10}, {9, 0, 0}, {9, 0, 0}, "ANN", false, true), 1)
      << "a forced check runs while checks are off";
  SetSkipConflictChecks(false);
  // Of the three calls since the boxes were cleared, only the forced one asked.
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(TaskDialogTest, CancelInTheFollowUpQuestionStopsTheQuestions) {
  const uint32_t position = AddTask("first", {2025, 3, 8}, {9, 0, 0});
  // The flag goes in and out: Cancel sets it, and a call that finds it set answers 0 without a
  // question. This lets one Cancel end a whole series.
  bool stop = false;
  {
    ScreenDriver driver({[](HWND screen) { ScreenDriver::Click(screen, IDCANCEL); }});
    EXPECT_EQ(AskScheduleFollowUpTask({}, {}, {}, true, true, position, &stop), 0);
    EXPECT_EQ(driver.Handled(), 1);
  }
  EXPECT_TRUE(stop);
  {
    // A driver without steps still counts and cancels a screen that appears, so a wrong question
    // would show in Handled() and not hang the test.
    ScreenDriver driver({});
    EXPECT_EQ(AskScheduleFollowUpTask({}, {}, {}, true, true, position, &stop), 0);
    // With no screen open, no modal loop runs the driver's timer. Events are processed here so
    // that a question left open could still be noticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(driver.Handled(), 0) << "no question once stopped";
  }
  // The flag is still set from the Cancel above and would suppress the question this part needs.
  stop = false;
  {
    ScreenDriver driver({[](HWND screen) { ScreenDriver::Click(screen, kNoButton); }});
    EXPECT_EQ(AskScheduleFollowUpTask({}, {}, {}, true, true, position, &stop), 0);
  }
  EXPECT_FALSE(stop) << "No answers this task only";
  EXPECT_EQ(StoredTasks().size(), 1u);
}

TEST_F(TaskDialogTest, YesAddsAFollowUpForTodayWithTheSameEntry) {
  InsertTestEntry("ACME", 0, "Acme Ltd");
  const uint32_t position = AddTask("first", {2025, 3, 8}, {9, 0, 0}, "ACME");
  // The task is read with a lock for the update that completes it, and the lock is released before
  // the question is asked.
  ASSERT_EQ(ReadTaskAt(position, kLockWait), 0);
  TaskBuffer.taskFlag = 1;
  ASSERT_EQ(UpdateTaskBuffer(), 0);
  UnlockAllTasks();
  bool stop = false;
  // Two screens come in turn, first the question, where IDOK is the Yes, and then the task screen
  // for the follow-up.
  ScreenDriver driver({[](HWND screen) { ScreenDriver::Click(screen, IDOK); },
                       [](HWND screen) {
                         Type(screen, kTextField, "second");
                         ScreenDriver::Click(screen, IDOK);
                       }});
  EXPECT_EQ(AskScheduleFollowUpTask({}, {}, {}, true, false, position, &stop), 1);
  const auto tasks = StoredTasks();
  ASSERT_EQ(tasks.size(), 2u);
  // Stored tasks come in the order of owner, date and time, so the follow-up of 9 March stands
  // after the first task of 8 March.
  const TaskRecord& added = tasks[1];
  EXPECT_STREQ(added.text, "second");
  // The first task was completed, so a follow-up that simply copied it would carry its flag along.
  EXPECT_EQ(added.taskFlag, 0);
  // Today is 9 March by the fixture's clock; the date of the first task, 8 March, must not be
  // taken over.
  EXPECT_EQ(CompareDates(added.taskDateValue, {2025, 3, 9}), 0);
  EXPECT_STREQ(added.entry.IDentification, "ACME");
}

// A task that a sales step made names the opportunity's objective and name and
// the activity's role; any other task shows none of the three.
TEST_F(TaskDialogTest, ATaskOfASalesStepShowsItsOpportunityAndRole) {
  InsertTestEntry("ACME", 0, "Acme Ltd");
  // This source builds its answers from the numbers it is given, so a text such as "Role 3/7"
  // proves that step 3 and activity 7 of the task arrived in the right places.
  SetOpportunityTaskTextSource([](const char* id, uint16_t contact, int32_t step, int32_t activity,
                                  std::string* objective, std::string* name, std::string* role) {
    *objective = std::string("Objective of ") + id;
    *name = "Name " + std::to_string(contact);
    *role = "Role " + std::to_string(step) + "/" + std::to_string(activity);
    return 0;
  });
  const struct {
    const char* opportunity;
    std::vector<std::string> shown;
  } cases[] = {{"OPP1", {"Objective of OPP1", "Name 2", "Role 3/7"}}, {"", {}}};
  for (const auto& c : cases) {
    InitTaskRecord(&TaskBuffer);
    TaskBuffer.taskDateValue = {2025, 3, 9};
    TaskBuffer.entry = MakeEntryKey("ACME", 0);
    CopyTextField(TaskBuffer.text, sizeof TaskBuffer.text, "Present the offer");
    // Contact, step and activity are filled in both cases, so the empty opportunity id alone must
    // keep the three texts hidden.
    CopyTextField(TaskOpportunityId(TaskBuffer), sizeof TaskBuffer.linkText, c.opportunity);
    TaskOpportunityContact(TaskBuffer) = 2;
    TaskStepNumber(TaskBuffer) = 3;
    TaskActivityNumber(TaskBuffer) = 7;
    std::vector<std::string> shown;
    ScreenDriver driver({[&](HWND screen) {
      // Only visible controls are collected, so for a task without an opportunity the list must
      // stay empty.
      for (int id : {122, 123, 124})
        if (IsWindowVisible(GetDlgItem(screen, id))) shown.push_back(GetDlgItemText(screen, id));
      ScreenDriver::Click(screen, IDCANCEL);
    }});
    RunTaskDialog({}, kTaskDialogEdit, false, false, false);
    EXPECT_EQ(shown, c.shown) << c.opportunity;
  }
  SetOpportunityTaskTextSource(nullptr);
}

// The host is needed only as the parent of the list, so each message gets the default handling.
LRESULT MessageListHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

// A message of the E-mail list dragged to the Hotlist offers the entry the
// message belongs to, and its subject as the task's text.
TEST_F(TaskDialogTest, ADraggedMessageOffersItsEntryAndSubject) {
  InsertTestEntry("ACME", 0, "Acme Ltd");
  ASSERT_TRUE(RegisterListWindowClasses());
  WNDCLASS hostClass;
  hostClass.lpszClassName = "TestMessageListHost";
  hostClass.lpfnWndProc = &MessageListHostProc;
  RegisterClass(hostClass);
  QWidget top;
  const HWND host = CreateWindowEx(0, "TestMessageListHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, HWND(&top), 1);
  // A message row's data is no entry id: its first bytes must not be taken for one.
  ResetItemList();
  char* data = static_cast<char*>(AllocateMemory(32));
  // The 32 bytes are cleared first, so that those after "MSG" hold nothing left over that could
  // look like an entry id.
  std::memset(data, 0, 32);
  std::memcpy(data, "MSG", 3);
  AppendItem("message", data);
  ListWindowCreation creation;
  creation.columnCount = 1;
  // The window is built from the current item list, so the row must be appended before this. The
  // list is reset only once the window exists.
  creation.firstCurrent = GetFirstItem();
  const HWND list = CreateListWindow(host, creation);
  ResetItemList();
  ASSERT_TRUE(list);
  // The row becomes the dragged item, which is where the new task gets its entry and text from.
  SetDragItem(list, GetListWindowData(list)->current);
  // The source answers false for a row it does not know, and fills entry and subject only for a
  // message.
  SetMessageRowLinkSource([](const ItemNode* row, EntryKey* entry, std::string* subject) {
    if (std::memcmp(row->data, "MSG", 3) != 0) return false;
    *entry = MakeEntryKey("ACME", 0);
    *subject = "Re: the spring offer";
    return true;
  });
  InitTaskRecord(&TaskBuffer);
  TaskBuffer.taskDateValue = {2025, 3, 9};
  std::string caption;
  ScreenDriver driver({[&](HWND screen) {
    caption = GetDlgItemText(screen, kLinkRadio);
    // Nothing is typed before OK. An empty text would keep the screen open, so the answer 1
    // already shows that the subject was filled in.
    ScreenDriver::Click(screen, IDOK);
  }});
  EXPECT_EQ(RunTaskDialog({}, kTaskDialogNewForEntry, false, false, false), 1);
  SetMessageRowLinkSource(nullptr);
  ClearDragItem();
  EXPECT_NE(caption.find("Acme Ltd"), std::string::npos) << caption;
  EXPECT_STREQ(TaskBuffer.entry.IDentification, "ACME");
  EXPECT_STREQ(TaskBuffer.text, "Re: the spring offer");
}

// The user who switched the offer off on the History page is not asked after a
// call; otherwise he is, and Yes gives a task linked to the called entry.
TEST_F(TaskDialogTest, ATaskIsOfferedAfterACallOnlyAsTheSettingSays) {
  InsertTestEntry("ACME", 0, "Acme Ltd");
  constexpr std::uint16_t kNoTaskOffer = 1564;
  // The setting works in the negative: 1 switches the offer off, and then even a waiting Yes
  // changes nothing. With 0 the question comes, and only Yes leads to a stored task.
  const struct {
    int setting;
    int answer;
    size_t questions;
    size_t tasks;
  } cases[] = {{1, IDYES, 0, 0}, {0, IDNO, 1, 0}, {0, IDYES, 1, 1}};
  for (const auto& c : cases) {
    WriteSetting(UserRecordBuffer.bytes, kNoTaskOffer, 2, c.setting);
    boxes.clear();
    boxAnswer = c.answer;
    // The step runs only if the task screen opens; in the first two cases the driver ends unused.
    ScreenDriver driver({[](HWND screen) {
      Type(screen, kTextField, "Send the price list");
      ScreenDriver::Click(screen, IDOK);
    }});
    AddTaskForEntry({}, "ACME", 0);
    EXPECT_EQ(boxes.size(), c.questions) << c.setting << " " << c.answer;
    // Tasks stay in the file from case to case. The counts are right because only the last case
    // stores one.
    const auto tasks = StoredTasks();
    ASSERT_EQ(tasks.size(), c.tasks) << c.setting << " " << c.answer;
    if (c.tasks) EXPECT_STREQ(tasks[0].entry.IDentification, "ACME");
  }
}

TEST_F(TaskDialogTest, InsertTaskCommandArguments) {
  InsertTestEntry("ACME", 0, "Acme Ltd");
  using Args = std::vector<std::optional<std::string>>;
  // Arguments go by position and may be absent or left off the end. The seventh, when "0", leaves
  // the task without its entry, while an absent one links it. The ninth is the lead in minutes: 90
  // minutes before 0:15 on 10 March is 22:45 on 9 March, so the alarm date moves too. The code
  // "abcd" is stored as "ABC", in capitals and cut to three characters.
  struct Case {
    const char* name;
    Args arguments;
    int status;
    const char* text;
    const char* code;
    bool linked;
    ClockTime alarmTime;
    CalendarDate alarmDate;
  } cases[] = {
      {"bad date", {"31.02.x", "9:00", "t"}, kTaskCommandBadDate, nullptr, "", false, {}, {}},
      {"no date", {std::nullopt, "9:00", "t"}, kTaskCommandBadDate, nullptr, "", false, {}, {}},
      {"empty text", {"10.03.2025", "9:00", ""}, kTaskCommandEmptyText, nullptr, "", false, {}, {}},
      {"no lead gives 30 minutes", {"10.03.2025", "9:00", "Call", "abcd", "0", "2", std::nullopt, "1"},
       0, "Call", "ABC", true, {8, 30, 0}, {2025, 3, 10}},
      {"a lead over midnight", {"10.03.2025", "0:15", "Late", "", "0", "0", "1", "1", "90"},
       0, "Late", "", true, {22, 45, 0}, {2025, 3, 9}},
      {"not linked", {"10.03.2025", "9:00", "Alone", "", "0", "0", "0"}, 0, "Alone", "", false, {8, 30, 0},
       {2025, 3, 10}},
  };
  // Without a fixed order, 10.03.2025 could be read as 3 October.
  SetDateOrderOverride(1);  // day, month, year
  for (const Case& c : cases) {
    TaskCommandArguments command;
    command.arguments = c.arguments;
    command.entryId = "ACME";
    command.entryName = "Acme Ltd";
    // Earlier cases leave their tasks in the file, so each case compares with the count just
    // before it.
    const size_t before = StoredTasks().size();
    EXPECT_EQ(SaveTaskFromScreen(command), c.status) << c.name;
    const auto tasks = StoredTasks();
    // A refused command must store nothing, and there is no task to look at further.
    if (c.status != 0) {
      EXPECT_EQ(tasks.size(), before) << c.name;
      continue;
    }
    ASSERT_EQ(tasks.size(), before + 1) << c.name;
    const TaskRecord* stored = nullptr;
    // The new task is looked up by its text, because its place depends on date and time: "Late" at
    // 0:15 sorts before "Call" at 9:00 although it was stored after it.
    for (const TaskRecord& t : tasks)
      if (std::string(t.text) == c.text) stored = &t;
    ASSERT_NE(stored, nullptr) << c.name;
    EXPECT_STREQ(stored->code, c.code) << c.name;
    EXPECT_EQ(TaskHasEntry(*stored), c.linked) << c.name;
    EXPECT_EQ(CompareDates(stored->alarmDateValue, c.alarmDate), 0) << c.name;
    EXPECT_EQ(stored->alarmTimeValue.hour, c.alarmTime.hour) << c.name;
    EXPECT_EQ(stored->alarmTimeValue.minute, c.alarmTime.minute) << c.name;
  }
  SetDateOrderOverride(-1);
}

}  // namespace
}  // namespace tasks_test
