// The day task pane: which tasks a day shows, overdue tasks while the user asks
// for them, and the reminder tasks it makes from dated field values.

#include <QWidget>

#include "calendar/day_task_pane.h"
#include "calendar/tests/calendar_fixture.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/task_records.h"
#include "framework/list_host.h"
#include "platform/ui/window_classes.h"
#include "tasks/entry_task_list.h"
#include "tasks/task_buffer.h"
#include "tasks/tests/task_test_records.h"

namespace calendar_test {
namespace {

using tasks_test::InsertDateValue;
using tasks_test::InsertReminderField;
using tasks_test::InsertTestTask;
using tasks_test::StoredReminderTasks;

// Loads a day's tasks into a real list window and compares the rows it then holds with the records
// put into the files. The fixture opens the field value and definition files beside those of
// CalendarTest, and hosts the pane in a plain widget. A test inserts records first and then calls
// LoadDayTasks, which fills the pane for one day and one user and may store new reminder tasks on
// the way. The overdue switch lives in the shared user record, so it is saved before a test and
// put back after it.
class DayTaskPaneTest : public CalendarTest {
 protected:
    void SetUp() override
    {
        CalendarTest::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so it has to be checked
        // here before more files are opened.
        if (HasFatalFailure()) return;
        for (DataFileNumber file : {kFieldValueFile, kDefinitionFile}) ASSERT_EQ(Open(file), 0);
        ASSERT_TRUE(RegisterListHostClass());
        top_ = new QWidget;
        top_->resize(400, 400);
        pane_ = CreateWindowEx(0, kListHostClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 300, HWND(top_), kDayTaskPaneId);
        ASSERT_TRUE(pane_);
        // Word 1 is the switch for overdue tasks: the tests set it to 1 to get them and to 0 to
        // leave them out.
        overdue_ = UserRecordBuffer.user.words1548[1];
    }
    void TearDown() override
    {
        UserRecordBuffer.user.words1548[1] = overdue_;
        // Deleting the widget takes its child window, the pane, with it, before the files are
        // closed.
        delete top_;
        for (DataFileNumber file : {kFieldValueFile, kDefinitionFile}) CloseDataFile(file, Main());
        CalendarTest::TearDown();
    }

    void AddPrivateEntry(const char* id, const char* name, const char* owner)
    {
        static EntryRecord entry;
        InitEntryRecord(&entry);
        entry.key = MakeEntryKey(id, 0);
        entry.RecType[0] = '1';
        CopyTextField(entry.nameKind, sizeof entry.nameKind, "C");
        CopyTextField(entry.Last_Name, sizeof entry.Last_Name, name);
        CopyTextField(entry.owner, sizeof entry.owner, owner);
        // The flag together with the owner makes the entry private to that user; this matters to
        // the reminder test, which turns security on.
        entry.privateFlag = 1;
        uint32_t length = kEntryRecordSize;
        char key[256] = {};
        ASSERT_EQ(InsertRecord(kEntryFile, &entry, &length, key, 0, Main()), 0);
    }
    // The pane's rows in their order, as "yyyy-mm-dd text".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        const int count = static_cast<int>(SendMessage(pane_, kHostCount, 0, 0));
        for (int i = 0; i < count; ++i) {
            // The pane hands back a pointer to its own row, so date and text are copied into a
            // string here and no pointer is kept.
            const auto* row = reinterpret_cast<const EntryTaskNode*>(SendMessage(pane_, kHostDataAt, i, 0));
            char text[32];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d ", row->date.year, row->date.month, row->date.day);
            rows.push_back(text + std::string(row->text));
        }
        return rows;
    }

    QWidget* top_ = nullptr;
    HWND pane_;
    int16_t overdue_ = 0;
};

TEST_F(DayTaskPaneTest, OverdueTasksComeFirstWhileTheUserAsksForThem)
{
    // For 10 March, the finished task, the one of the 11th and BOB's task must all stay out, which
    // leaves two rows, the older first.
    InsertTestTask("ANN", "today's call", kMonday);
    InsertTestTask("ANN", "yesterday's letter", {2025, 3, 9});
    InsertTestTask("ANN", "done last week", {2025, 3, 3}, 1);
    InsertTestTask("ANN", "tomorrow's visit", {2025, 3, 11});
    InsertTestTask("BOB", "Bob's call", kMonday);

    UserRecordBuffer.user.words1548[1] = 1;
    EXPECT_EQ(LoadDayTasks(pane_, kMonday, "ANN"), 2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2025-03-09 yesterday's letter", "2025-03-10 today's call"}));

    UserRecordBuffer.user.words1548[1] = 0;
    // A change of the switch shows after the day has been loaded again.
    LoadDayTasks(pane_, kMonday, "ANN");
    EXPECT_EQ(Rows(), std::vector<std::string>{"2025-03-10 today's call"});

    EXPECT_EQ(LoadDayTasks(pane_, kMonday, "BOB"), 1) << "the shown user's tasks";
    EXPECT_EQ(LoadDayTasks(pane_, {2025, 3, 12}, "ANN"), 0);
    EXPECT_EQ(SendMessage(pane_, kHostCurrentPosition, 0, 0), 0) << "no row is current in an empty pane";
}

TEST_F(DayTaskPaneTest, AYearlyFieldRemindsOnItsDayOnce)
{
    // The last argument makes a field yearly. A yearly value of 12 March 1960 matches 12 March
    // 2026 by month and day, while the other field needs the year to match too.
    InsertReminderField(5, "Birthday", true);
    InsertReminderField(6, "Contract end", false);
    InsertDateValue("ACME", 5, {1960, 3, 12});
    InsertDateValue("BETA", 6, {2026, 3, 12});
    InsertDateValue("GAMMA", 6, {2025, 3, 12});  // another year: not on this day
    const CalendarDate day{2026, 3, 12};

    LoadDayTasks(pane_, day, "ANN");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2026-03-12 Birthday", "2026-03-12 Contract end"}));
    const auto* row = reinterpret_cast<const EntryTaskNode*>(SendMessage(pane_, kHostDataAt, 0, 0));
    EXPECT_EQ(row->kind, kTaskReminder);
    EXPECT_STREQ(row->entryId, "ACME");
    // A position other than 0 shows that the reminder was stored as a task record and is not just
    // a row in the pane.
    EXPECT_NE(row->position, 0);
    EXPECT_EQ(StoredReminderTasks(), 2);

    LoadDayTasks(pane_, day, "ANN");
    EXPECT_EQ(Rows().size(), 2u) << "a reload does not make the reminders again";
    EXPECT_EQ(StoredReminderTasks(), 2);
}

TEST_F(DayTaskPaneTest, TwentyNinthOfFebruaryRemindsOnTheTwentyEighthInOtherYears)
{
    InsertReminderField(5, "Birthday", true);
    InsertDateValue("ACME", 5, {1960, 2, 29});
    InsertDateValue("BETA", 5, {1970, 2, 28});
    // 2025 has no 29 February, so ACME's date falls on the 28th beside BETA's. In 2028 the two
    // dates part, with one row on each day.
    LoadDayTasks(pane_, {2025, 2, 28}, "ANN");
    EXPECT_EQ(Rows().size(), 2u);
    LoadDayTasks(pane_, {2028, 2, 28}, "ANN");
    EXPECT_EQ(Rows().size(), 1u) << "in a leap year the 29th is a day of its own";
    LoadDayTasks(pane_, {2028, 2, 29}, "ANN");
    EXPECT_EQ(Rows().size(), 1u);
}

// ANN looks at BOB's calendar: an entry private to BOB gives BOB no reminder in
// the pane ANN sees, since ANN would read its name.
TEST_F(DayTaskPaneTest, RemindersComeOnlyFromEntriesTheViewerMaySee)
{
    // Security is a global switch, so the test turns it off again at its end.
    SecurityOn = 1;
    AddPrivateEntry("SECRET", "Secret Ltd", "BOB");
    InsertReminderField(5, "Birthday", true);
    InsertDateValue("SECRET", 5, {1970, 3, 10});
    InsertDateValue("ACME", 5, {1970, 3, 10});
    // ANN stays the logged-in user while BOB's tasks are loaded. The reminder from ACME belongs to
    // BOB, and the private entry with the same date gives none.
    LoadDayTasks(pane_, kMonday, "BOB");
    EXPECT_EQ(Rows(), std::vector<std::string>{"2025-03-10 Birthday"});
    const auto* row = reinterpret_cast<const EntryTaskNode*>(SendMessage(pane_, kHostDataAt, 0, 0));
    EXPECT_STREQ(row->entryId, "ACME");
    EXPECT_STREQ(row->owner, "BOB");
    SecurityOn = 0;
}

}  // namespace
}  // namespace calendar_test
