// The task screen's drop-downs: the code and text fields offer the task lists
// (built-in tables 60201 and 60202) with their pop-up lists, the combo that
// stands in for a field while it has the focus, the text's list button and the
// values editor's limit; the date field offers its calendar.

#include "tasks/task_dialog.h"
#include "tasks/tests/task_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/fields/calendar_dropdown.h"
#include "core/fields/field_seams.h"
#include "core/fields/lookup_fields.h"
#include "data/field_definitions.h"
#include "platform/ui/messages.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_geometry.h"

namespace tasks_test {
// Named: the library's tests are built together and name their fields alike.
namespace lookup_lists {

constexpr int kDateField = 103;
constexpr int kTextField = 112;
constexpr int kCodeField = 114;
constexpr int kTextListButton = 125;
constexpr std::uint16_t kCodeTable = 60201;
constexpr std::uint16_t kTextTable = 60202;

class Names : public DefinitionListTarget {
 public:
  int AddItem(const char* name) override {
    names.emplace_back(name);
    return static_cast<int>(names.size()) - 1;
  }
  void SetItemData(int, uint32_t data) override { numbers.push_back(data); }
  std::vector<std::string> names;
  std::vector<uint32_t> numbers;
};

void Press(HWND field, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(field.widget(), &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(field.widget(), &release);
  RunQueue();
}

std::vector<std::string> PopUpItems(HWND popUp) {
  const HWND list = GetDlgItem(popUp, kLookupPopUpList);
  std::vector<std::string> items;
  for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT); i < n; ++i) {
    char text[256] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

// Chooses item `index` of the open pop-up list as a double click does.
void ChooseFromPopUp(HWND popUp, int index) {
  const HWND list = GetDlgItem(popUp, kLookupPopUpList);
  SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(index));
  SendMessage(popUp, WM_COMMAND, MAKEWPARAM(kLookupPopUpList, LBN_DBLCLK), HandleToParam(list));
  RunQueue();
}

// The screen becomes active again with the field holding the focus, as when the
// user comes back from another window: the field itself, no combo, takes keys.
bool ComeBackTo(HWND screen, int id) {
  QLineEdit elsewhere;
  if (!ShowActive(&elsewhere)) return false;
  elsewhere.setFocus();
  GetDlgItem(screen, id).widget()->setFocus();
  const bool active = ShowActive(screen.widget());
  RunQueue();
  return active && GetFocus() == GetDlgItem(screen, id);
}

void Focus(HWND screen, int id) {
  GetDlgItem(screen, id).widget()->setFocus(Qt::TabFocusReason);
  RunQueue();
}

// Tabs into the task text, which its lookup combo then covers, and presses the
// key there.
void PressInTextCombo(HWND screen, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  ASSERT_TRUE(ShowActive(screen.widget()));
  Focus(screen, kDateField);
  Focus(screen, kTextField);
  ASSERT_TRUE(IsFocusInLookupCombo());
  Press(HWND(QApplication::focusWidget()), key, modifiers);
}

class TaskLookupListsTest : public TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    if (HasFatalFailure()) return;
    InitTaskRecord(&TaskBuffer);
    CopyTextField(TaskBuffer.owner, sizeof TaskBuffer.owner, "ANN");
    TaskBuffer.taskDateValue = {2025, 3, 10};
  }
  void TearDown() override {
    if (IsWindow(GetLookupPopUpWindow())) SendMessage(GetLookupPopUpWindow(), WM_CLOSE);
    CloseCalendarDropDown();
    RunQueue();
    SetTableValuesEditorSeam(nullptr);
    TaskTest::TearDown();
  }
};

// Insert and Alt+Down in either field open the list of its own table, named by
// the table's name; the value chosen is the field's and is stored on OK. The
// tables are made on first use and no list of fields offers them.
TEST_F(TaskLookupListsTest, EachFieldOffersItsOwnListAndTakesTheValueChosen) {
  ASSERT_NE(AddTableValueRecord(kTextTable, "Call back about the offer"), 0);
  ASSERT_NE(AddTableValueRecord(kCodeTable, "MTG"), 0);
  struct Case {
    int field;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* caption;
    const char* value;
  } cases[] = {
      {kTextField, Qt::Key_Insert, Qt::NoModifier, "Task Text", "Call back about the offer"},
      {kTextField, Qt::Key_Down, Qt::AltModifier, "Task Text", "Call back about the offer"},
      {kCodeField, Qt::Key_Insert, Qt::NoModifier, "Task Code", "MTG"},
      {kCodeField, Qt::Key_Down, Qt::AltModifier, "Task Code", "MTG"},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.caption) + (c.key == Qt::Key_Insert ? " by Insert" : " by Alt+Down");
    InitTaskRecord(&TaskBuffer);
    CopyTextField(TaskBuffer.owner, sizeof TaskBuffer.owner, "ANN");
    TaskBuffer.taskDateValue = {2025, 3, 10};
    if (c.field == kCodeField) CopyTextField(TaskBuffer.text, sizeof TaskBuffer.text, "Meet Bob");
    std::string caption;
    std::vector<std::string> items;
    ScreenDriver driver({[&](HWND screen) {
      ASSERT_TRUE(ComeBackTo(screen, c.field)) << what;
      Press(GetDlgItem(screen, c.field), c.key, c.modifiers);
      const HWND popUp = GetLookupPopUpWindow();
      ASSERT_TRUE(IsWindow(popUp)) << what;
      caption = GetWindowText(popUp);
      items = PopUpItems(popUp);
      ChooseFromPopUp(popUp, 1);
      EXPECT_FALSE(IsWindow(GetLookupPopUpWindow())) << what;
      ScreenDriver::Click(screen, IDOK);
    }});
    EXPECT_EQ(RunTaskDialog({}, kTaskDialogNew, false, false, false), 1) << what;
    EXPECT_EQ(caption, c.caption) << what;
    EXPECT_EQ(items, (std::vector<std::string>{GetText(kEditListText), c.value})) << what;
    EXPECT_STREQ(c.field == kTextField ? TaskBuffer.text : TaskBuffer.code, c.value) << what;
  }
  char name[32] = {};
  ASSERT_EQ(ReadDefinitionName(kCodeTable, 0, name), 0);
  EXPECT_STREQ(name, "Task Code");
  ASSERT_EQ(ReadDefinitionName(kTextTable, 0, name), 0);
  EXPECT_STREQ(name, "Task Text");
  Names fields;
  ASSERT_EQ(FillFieldList(0, fields), 0);
  for (uint32_t number : fields.numbers) EXPECT_LT(number, kFirstBuiltInTableNumber) << number;
}

// Button 125 shows while the focus is with the text field (its combo, or the
// button itself) and opens the text's list; a text typed in the combo is the
// task's on OK, however OK was given.
TEST_F(TaskLookupListsTest, TheTextListButtonFollowsTheFocusAndOpensTheTextsList) {
  ASSERT_NE(AddTableValueRecord(kTextTable, "Call back about the offer"), 0);
  ASSERT_NE(AddTableValueRecord(kCodeTable, "MTG"), 0);
  ScreenDriver driver({[](HWND screen) {
    ASSERT_TRUE(ShowActive(screen.widget()));
    const HWND button = GetDlgItem(screen, kTextListButton);
    struct Step {
      int focus;
      bool shown;
    } steps[] = {{kDateField, false}, {kTextField, true}, {kTextListButton, true}, {kCodeField, false},
                 {kTextField, true}, {kDateField, false}};
    for (const Step& step : steps) {
      Focus(screen, step.focus);
      EXPECT_EQ(IsWindowVisible(button), step.shown) << "focus on " << step.focus;
    }

    Focus(screen, kTextField);
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(screen, kLookupComboId).widget());
    ASSERT_NE(combo, nullptr) << "a combo stands in for the text field";
    EXPECT_NE(combo->findText(QStringLiteral("Call back about the offer")), -1);
    EXPECT_EQ(combo->findText(QStringLiteral("MTG")), -1) << "the code's values are not the text's";

    ScreenDriver::Click(screen, kTextListButton);
    RunQueue();
    const HWND popUp = GetLookupPopUpWindow();
    ASSERT_TRUE(IsWindow(popUp));
    EXPECT_EQ(GetWindowText(popUp), "Task Text");
    SendMessage(popUp, WM_CLOSE);
    RunQueue();

    ASSERT_TRUE(ShowActive(screen.widget()));
    Focus(screen, kTextField);
    combo = qobject_cast<QComboBox*>(GetDlgItem(screen, kLookupComboId).widget());
    ASSERT_NE(combo, nullptr);
    combo->setEditText(QStringLiteral("Send the contract"));
    // Enter gives OK where the focus is.
    ScreenDriver::Click(screen, IDOK);
  }});
  EXPECT_EQ(RunTaskDialog({}, kTaskDialogNew, false, false, false), 1);
  EXPECT_STREQ(TaskBuffer.text, "Send the contract");
}

// Tabbed into, the text is covered by its lookup combo: Alt+Down there drops
// the combo's own list, which holds "<Edit list...>" and the table's values,
// and the value chosen from it is the task's.
TEST_F(TaskLookupListsTest, AltDownInTheCoveringComboDropsItsListAndTheChoiceIsTheTasks) {
  ASSERT_NE(AddTableValueRecord(kTextTable, "Call back about the offer"), 0);
  ScreenDriver driver({[](HWND screen) {
    PressInTextCombo(screen, Qt::Key_Down, Qt::AltModifier);
    if (::testing::Test::HasFatalFailure()) return;
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(screen, kLookupComboId).widget());
    ASSERT_NE(combo, nullptr) << "the combo stays while its list is down";
    ASSERT_TRUE(combo->view()->isVisible());
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0).toStdString(), GetText(kEditListText));
    combo->view()->setCurrentIndex(combo->model()->index(1, 0));
    Press(HWND(combo->view()), Qt::Key_Return, Qt::NoModifier);
    EXPECT_FALSE(combo->view()->isVisible());
    ScreenDriver::Click(screen, IDOK);
  }});
  EXPECT_EQ(RunTaskDialog({}, kTaskDialogNew, false, false, false), 1);
  EXPECT_STREQ(TaskBuffer.text, "Call back about the offer");
}

// "<Edit list...>" runs the values editor on the field's table, its values held
// to what the field keeps: three characters for the code, a value's 29 for the
// text.
TEST_F(TaskLookupListsTest, TheValuesEditorOfAFieldsListKeepsToTheFieldsLimit) {
  static std::vector<std::pair<uint16_t, int>> edited;
  edited.clear();
  SetTableValuesEditorSeam([](HWND, uint16_t field, int textLimit) {
    edited.emplace_back(field, textLimit);
    return 0;
  });
  struct Case {
    int field;
    uint16_t table;
    int limit;
  } cases[] = {{kCodeField, kCodeTable, 3}, {kTextField, kTextTable, kDefinitionNameLength}};
  for (const Case& c : cases) {
    edited.clear();
    ScreenDriver driver({[&](HWND screen) {
      ASSERT_TRUE(ComeBackTo(screen, c.field)) << c.field;
      Press(GetDlgItem(screen, c.field), Qt::Key_Insert, Qt::NoModifier);
      const HWND popUp = GetLookupPopUpWindow();
      ASSERT_TRUE(IsWindow(popUp)) << c.field;
      ChooseFromPopUp(popUp, 0);
      ScreenDriver::Click(screen, IDCANCEL);
    }});
    RunTaskDialog({}, kTaskDialogNew, false, false, false);
    EXPECT_EQ(edited, (std::vector<std::pair<uint16_t, int>>{{c.table, c.limit}})) << c.field;
  }
  // Tabbed into, the text is covered by its lookup combo, and Insert typed there
  // goes to the combo (Qt hands it to the combo's edit past the edit's own
  // procedure): it runs the editor all the same.
  edited.clear();
  ScreenDriver covered({[](HWND screen) {
    PressInTextCombo(screen, Qt::Key_Insert, Qt::NoModifier);
    ScreenDriver::Click(screen, IDCANCEL);
  }});
  RunTaskDialog({}, kTaskDialogNew, false, false, false);
  EXPECT_EQ(edited, (std::vector<std::pair<uint16_t, int>>{{kTextTable, kDefinitionNameLength}}));
}

// Insert, Alt+Down and the date's drop-down button each open the calendar under
// the date field; the day chosen there is the task's.
TEST_F(TaskLookupListsTest, TheDateFieldsCalendarOpensEveryWayAndTheDayChosenIsTheTasks) {
  enum class Way { kInsert, kAltDown, kButton };
  for (Way way : {Way::kInsert, Way::kAltDown, Way::kButton}) {
    const int what = static_cast<int>(way);
    InitTaskRecord(&TaskBuffer);
    CopyTextField(TaskBuffer.owner, sizeof TaskBuffer.owner, "ANN");
    CopyTextField(TaskBuffer.text, sizeof TaskBuffer.text, "Meet Bob");
    TaskBuffer.taskDateValue = {2025, 3, 10};
    bool opened = false;
    ScreenDriver driver({[&](HWND screen) {
      const HWND date = GetDlgItem(screen, kDateField);
      ASSERT_TRUE(ShowActive(screen.widget())) << what;
      // From another field, so that the date gets its drop-down button.
      Focus(screen, kTextField);
      Focus(screen, kDateField);
      if (way == Way::kInsert) Press(date, Qt::Key_Insert, Qt::NoModifier);
      if (way == Way::kAltDown) Press(date, Qt::Key_Down, Qt::AltModifier);
      if (way == Way::kButton) {
        ASSERT_TRUE(IsLookupButtonOf(date, GetDlgItem(screen, kDropDownButtonId))) << what;
        ScreenDriver::Click(screen, kDropDownButtonId);
        RunQueue();
      }
      const HWND calendar = GetCalendarWindow();
      opened = IsWindow(calendar);
      if (!opened) return;
      ASSERT_TRUE(ShowActive(calendar.widget())) << what;
      const HWND grid = GetDlgItem(calendar, kCalendarGrid);
      grid.widget()->setFocus();
      // The calendar opens on today; Home is the month's first day.
      Press(grid, Qt::Key_Home, Qt::NoModifier);
      Press(grid, Qt::Key_Return, Qt::NoModifier);
      EXPECT_FALSE(IsWindow(GetCalendarWindow())) << what;
      ASSERT_TRUE(ShowActive(screen.widget())) << what;
      ScreenDriver::Click(screen, IDOK);
    }});
    EXPECT_EQ(RunTaskDialog({}, kTaskDialogNew, false, false, false), 1) << what;
    EXPECT_TRUE(opened) << what;
    const CalendarDate today = GetTodayDate();
    EXPECT_EQ(+TaskBuffer.taskDateValue.year, +today.year) << what;
    EXPECT_EQ(+TaskBuffer.taskDateValue.month, +today.month) << what;
    EXPECT_EQ(+TaskBuffer.taskDateValue.day, 1) << what;
  }
}

}  // namespace lookup_lists
}  // namespace tasks_test
