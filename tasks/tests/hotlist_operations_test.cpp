// Keeping the open Hotlist in step with tasks written elsewhere, and the row
// operations: complete, change the code, delete.

#include "tasks/tests/hotlist_fixture.h"

#include "addressbook/windows/tests/categories_fixture.h"
#include "core/tests/busy_test_support.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "data/appointment_records.h"
#include "data/record_context.h"
#include "tasks/hotlist_operations.h"
#include "tasks/hotlist_print.h"
#include "platform/ui/drawing_context.h"
#include "printing/print_dialogs.h"
#include "tasks/task_buffer.h"
#include "tasks/hotlist_upkeep.h"

namespace hotlist_test {
namespace {

// Starts each test with three open tasks of ANN's on Monday 3, Tuesday 4 and Wednesday 5 March,
// all in the week of the fixture's Sunday. Their dates rise in the order of their names, so sorted
// rows read first, second, third. Only the first two belong to an entry.
class HotlistRowsTest : public HotlistTest {
 protected:
    void SetUp() override
    {
        HotlistTest::SetUp();
        if (HasFatalFailure()) return;
        first_ = AddTask("ANN", "first", {2025, 3, 3}, 0, "ACME");
        second_ = AddTask("ANN", "second", {2025, 3, 4}, 0, "BETA");
        third_ = AddTask("ANN", "third", {2025, 3, 5});
        Build(kFirstRangeCommand + kRangeThisWeek);
        ASSERT_EQ(Rows().size(), 3u);
    }
    void TearDown() override
    {
        // The askers are set outside the fixture and would answer for the next test, so they go
        // even when a test stopped early.
        SetTaskCodeAsker(nullptr);
        SetDeleteScopeAsker(nullptr);
        HotlistTest::TearDown();
    }
    void MarkAll()
    {
        PushItemList();
        LoadListWindowList(list_);
        MarkAllItems();
        // The marks are made on the loaded copy, so it must be stored before the pop, or the
        // operations would find no row marked. Rows and RowStates only read and need no such step.
        StoreListWindowList(list_);
        PopItemList();
    }
    static TaskRecord Stored(int32_t position)
    {
        static TaskRecord task;
        std::memset(&task, 0, sizeof task);
        // GetRecordDirect takes the wanted position from the first bytes of the buffer and then
        // fills the same buffer with the record. The read also makes this the current record of
        // the main file table, on which a following UpdateRecord or DeleteRecord works.
        std::memcpy(&task, &position, sizeof position);
        uint32_t length = kTaskRecordSize;
        char key[256] = {};
        EXPECT_EQ(GetRecordDirect(kTaskFile, &task, &length, key, 0, kNoLock, MainFileTable()), 0);
        return task;
    }
    // The rows' "text completed code".
    std::vector<std::string> RowStates()
    {
        std::vector<std::string> rows;
        PushItemList();
        LoadListWindowList(list_);
        SortItemList(&CompareHotlistItems);
        for (ItemNode* node = GetFirstItem(); node; node = node->next) {
            const HotlistItem* item = HotlistRow(node);
            // The code is added only when there is one: "first open" without, "first open FUP"
            // with.
            rows.push_back(std::string(item->text) + (item->completed ? " done" : " open") +
                           (item->code[0] ? std::string(" ") + item->code : ""));
        }
        PopItemList();
        return rows;
    }

    int32_t first_ = 0, second_ = 0, third_ = 0;
};

// Fault guarded: a new current row of the Hotlist reached the following windows
// but neither the tool windows nor other programs' hot links; it is told as the
// Address Book's is, after the following windows have listed the entry.
TEST_F(HotlistTest, ANewCurrentRowIsToldAsTheAddressBooksIs)
{
    std::vector<std::string> heard;
    QWidget notes;
    SubclassWindow(HWND(&notes), [&heard](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_LOADER_STEP) heard.push_back("notes");
        return DefWindowProc(window, message, wParam, lParam);
    });
    // In the Notes slot the widget counts as a following window, and its handler notes the loader
    // step that reaches it. The seam writes to the same vector, so one comparison proves that both
    // were reached, once each and in this order.
    SetWindowTableSlot(kKindNotes, HWND(&notes));
    GetFrameworkSeams().currentEntryChanged = [&heard] { heard.push_back("told"); };
    CHotlistView view;
    ::SendMessage(HWND(&view), WM_LIST_EVENT, 0, 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"notes", "told"}));
}

// The answer 1 means only that a row is listed. Adding, rebuilding and removing answer -1 even
// when they succeed, as does a question about a row that is not there, so the test reads the list
// itself after each change.
TEST_F(HotlistRowsTest, UpdateHotlistTaskModes)
{
    const int32_t position = AddTask("ANN", "added elsewhere", {2025, 3, 6});
    // Adding and rebuilding take the row's contents from this global buffer; the position says
    // which row is meant.
    TaskBuffer = Stored(position);
    EXPECT_EQ(UpdateHotlistTask(kHotlistRowIsListed, position), -1) << "not listed yet";
    EXPECT_EQ(UpdateHotlistTask(kHotlistRowAdd, position), -1);
    EXPECT_EQ(UpdateHotlistTask(kHotlistRowIsListed, position), 1);
    EXPECT_EQ(RowStates().size(), 4u);
    // Only the buffer changes, while the record still says "added elsewhere". The rebuilt row
    // shows the new text, so it comes from the buffer and not from the file.
    CopyTextField(TaskBuffer.text, sizeof TaskBuffer.text, "changed elsewhere");
    EXPECT_EQ(UpdateHotlistTask(kHotlistRowRebuild, position), -1);
    EXPECT_EQ(RowStates(),
              (std::vector<std::string>{"first open", "second open", "third open", "changed elsewhere open"}));
    EXPECT_EQ(UpdateHotlistTask(kHotlistRowRemove, position), -1);
    EXPECT_EQ(UpdateHotlistTask(kHotlistRowIsListed, position), -1);
    EXPECT_EQ(RowStates().size(), 3u);
    // The task of first_ is still in the list, but without its window-table slot no Hotlist is
    // found, and the answer falls back to -1.
    ClearWindowTable();
    EXPECT_EQ(UpdateHotlistTask(kHotlistRowIsListed, first_), -1) << "no Hotlist open";
}

// Rows go by their entry key: "first" belongs to ACME and leaves, "second" belongs to BETA and
// stays, and "third", which has no entry, must not be caught either.
TEST_F(HotlistRowsTest, RemovingADeletedEntrysRows)
{
    EXPECT_EQ(RemoveHotlistEntryItems("ACME", 0), -1);
    EXPECT_EQ(RowStates(), (std::vector<std::string>{"second open", "third open"}));
}

TEST_F(HotlistRowsTest, CompletingMarkedRows)
{
    // The marks make the run take all three rows; ChangingTheCodeOfTheCurrentRow shows an
    // operation that finds none marked and takes the current row alone.
    MarkAll();
    CompleteHotlistItems(list_);
    EXPECT_EQ(RowStates(), (std::vector<std::string>{"first done", "second done", "third done"}));
    EXPECT_EQ(Stored(first_).taskFlag, 1);
    EXPECT_EQ(Stored(third_).taskFlag, 1);
}

TEST_F(HotlistRowsTest, ALockedRecordStopsACompletionRun)
{
    // A second context with its own file table plays another program that holds the task file
    // open. A lock taken through the main table would not stand in the way of the run.
    RecordContext other;
    ASSERT_EQ(OpenDataFile(kTaskFile, 0, "", 0, other.Table(), 0), 0);
    static TaskRecord held;
    std::memcpy(&held, &second_, sizeof second_);
    uint32_t length = kTaskRecordSize;
    char key[256] = {};
    ASSERT_EQ(GetRecordDirect(kTaskFile, &held, &length, key, 0, kLockNoWait, other.Table()), 0);
    MarkAll();
    CompleteHotlistItems(list_);
    // The run goes in row order and ends at the lock: "first" was written before it and stays
    // done, "second" is held, and "third" is not reached although its own record is free.
    EXPECT_EQ(RowStates(), (std::vector<std::string>{"first done", "second open", "third open"}));
    EXPECT_EQ(Stored(third_).taskFlag, 0);
    CloseDataFile(kTaskFile, other.Table());
}

// A row whose task another user now owns is not changed for this one, however the
// operation was reached.
TEST_F(HotlistRowsTest, ATaskOfAnotherUserIsNotCompleted)
{
    static TaskRecord task = Stored(second_);
    CopyTextField(task.owner, sizeof task.owner, "SMITH");
    // The update writes the length worked out from this record, not kTaskRecordSize, which is the
    // size of the buffer for reading.
    uint32_t length = TaskStoredLength(task);
    char key[256] = {};
    // No position is passed: the update goes to the record that Stored has just read through the
    // same table. The list is not told, so its row still stands as built for ANN.
    ASSERT_EQ(UpdateRecord(kTaskFile, &task, &length, key, 0, MainFileTable()), 0);
    MarkAll();
    CompleteHotlistItems(list_);
    // Unlike a locked record, a task of another owner is passed over and the run goes on, so
    // "third" is done.
    EXPECT_EQ(RowStates(), (std::vector<std::string>{"first done", "second open", "third done"}));
    EXPECT_EQ(Stored(second_).taskFlag, 0);
}

// Regression: a row whose record was gone was marked done although nothing was written.
TEST_F(HotlistRowsTest, ARowWhoseTaskIsGoneLeavesTheList)
{
    static TaskRecord task = Stored(second_);
    uint32_t length = kTaskRecordSize;
    char key[256] = {};
    // The record goes behind the list's back, so the row for it is still there to be marked.
    ASSERT_EQ(DeleteRecord(kTaskFile, &task, &length, key, 0, MainFileTable()), 0);
    MarkAll();
    // Boxes shown earlier are dropped, so the count below covers this run alone: one message for
    // the one missing task.
    boxes_.clear();
    CompleteHotlistItems(list_);
    EXPECT_EQ(RowStates(), (std::vector<std::string>{"first done", "third done"}));
    const auto gone = std::count_if(boxes_.begin(), boxes_.end(), [](const MessageBoxRequest& box) {
        return box.text.find("no longer exists") != std::string::npos;
    });
    EXPECT_EQ(gone, 1);
}

TEST_F(HotlistRowsTest, ChangingTheCodeOfTheCurrentRow)
{
    SetTaskCodeAsker([](HWND, std::string* code) {
        *code = "fup";
        return 1;
    });
    ChangeHotlistItemCode(list_, HWND());
    EXPECT_EQ(RowStates(), (std::vector<std::string>{"first open FUP", "second open", "third open"}));
    EXPECT_STREQ(Stored(first_).code, "FUP");
}

TEST_F(HotlistRowsTest, DeleteScopes)
{
    MarkAll();
    // Answer 1 takes the rows off the list and leaves the records; answer 2 deletes the records as
    // well.
    SetDeleteScopeAsker([](HWND) { return 1; });
    DeleteHotlistItems(list_, nullptr);
    EXPECT_TRUE(RowStates().empty());
    EXPECT_EQ(Stored(first_).taskFlag, 0) << "the first choice leaves the records";
    // The rows come back because their records were kept, which gives the second choice something
    // to delete.
    Build(kFirstRangeCommand + kRangeThisWeek);
    MarkAll();
    SetDeleteScopeAsker([](HWND) { return 2; });
    DeleteHotlistItems(list_, nullptr);
    // An empty list right after the delete would prove nothing about the files, so it is built
    // from them again.
    Build(kFirstRangeCommand + kRangeThisWeek);
    EXPECT_TRUE(RowStates().empty()) << "the second choice deletes the records";
}

// Deleting rows and giving them a new code work under a busy window whose Cancel
// stops the run between rows: the rows not reached keep their records and codes.
TEST_F(HotlistRowsTest, CancellingTheBusyWindowStopsDeleteAndNewCodeBetweenRows)
{
    // One operation to cancel: run starts it, firstRowDone says when to press Cancel, and title
    // and rowsAfter are what must be seen then.
    struct Case {
        const char* name;
        std::function<void(HWND)> run;
        std::function<bool()> firstRowDone;
        std::string title;
        std::vector<std::string> rowsAfter;
    };
    // Both conditions look at the working item list while the operation has it loaded, not at the
    // window's stored list. With three rows marked, a count of 2 means that exactly one is
    // deleted.
    const auto anyRowCoded = [] {
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            if (std::strcmp(HotlistRow(node)->code, "FUP") == 0) return true;
        return false;
    };
    const auto oneRowGone = [] { return GetItemCount() == 2; };
    // In this order: the delete takes the row the new code reached.
    const Case cases[] = {
        {"new code", [](HWND list) { ChangeHotlistItemCode(list, HWND()); }, anyRowCoded,
         "Changing the code of the chosen items.", {"first open FUP", "second open", "third open"}},
        {"delete", [](HWND list) { DeleteHotlistItems(list, nullptr); }, oneRowGone, "Searching.",
         {"second open", "third open"}},
    };
    SetDeleteScopeAsker([](HWND) { return 2; });
    SetTaskCodeAsker([](HWND, std::string* code) {
        *code = "fup";
        return 1;
    });
    // The busy window is built from a dialog resource, so its module must be set for the run; the
    // former one is put back at the end.
    const ResourceModule* module = SetDialogResourceModule(GetResourceModule());
    for (const Case& c : cases) {
        Build(kFirstRangeCommand + kRangeThisWeek);
        MarkAll();
        // The press waits until one row is finished. A cancel before that would leave no row
        // changed, and one after the last row would have nothing left to stop.
        BusyCancelPress press([&c](const std::vector<std::string>&) { return c.firstRowDone(); });
        c.run(list_);
        EXPECT_TRUE(press.Pressed()) << c.name;
        EXPECT_EQ(press.Titles(), std::vector<std::string>{c.title}) << c.name;
        EXPECT_FALSE(GetBusyWindow()) << c.name;
        EXPECT_EQ(RowStates(), c.rowsAfter) << c.name;
        // The first check reads the window's list. Building again reads the records, which shows
        // that the cancelled rows were not written behind an unchanged list.
        Build(kFirstRangeCommand + kRangeThisWeek);
        EXPECT_EQ(RowStates(), c.rowsAfter) << c.name << ": the records say the same";
    }
    SetDialogResourceModule(module);
}

// The calendar's day task pane hears of every task the Hotlist writes.
TEST_F(HotlistRowsTest, TaskChangesReachTheCalendar)
{
    static int changes;
    // The variable is static so that the seam can count without a capture; it outlives the test
    // and needs its zero each time.
    changes = 0;
    HotlistCalendarSeams seams;
    seams.tasksChanged = [] { ++changes; };
    SetHotlistCalendarSeams(seams);
    // No row is marked, so only the current one is completed and one change is told.
    CompleteHotlistItems(list_);
    EXPECT_EQ(changes, 1) << "completed";
    SetTaskCodeAsker([](HWND, std::string* code) {
        *code = "fup";
        return 1;
    });
    ChangeHotlistItemCode(list_, HWND());
    EXPECT_EQ(changes, 2) << "a new code";
    SetDeleteScopeAsker([](HWND) { return 1; });
    DeleteHotlistItems(list_, nullptr);
    EXPECT_EQ(changes, 2) << "rows removed, records kept";
    // The delete before took the current row off the list but kept its task, so the list is built
    // again before the delete that does write.
    Build(kFirstRangeCommand + kRangeThisWeek);
    SetDeleteScopeAsker([](HWND) { return 2; });
    DeleteHotlistItems(list_, nullptr);
    EXPECT_EQ(changes, 3) << "deleted";
    SetHotlistCalendarSeams({});
}

// Regression: the phone column was narrower than a number with its extension, and
// a row of two lines broke the number in two. It takes the widest number listed.
TEST_F(HotlistTest, ThePhoneColumnTakesTheWidestNumberListed)
{
    const char* number = "+44 (0)20 7946 095899";  // as long as the field keeps
    InsertTestEntry("DELTA", 0, "Delta Logistics", number);
    AddTask("ANN", "call Delta", {2025, 3, 4}, 0, "DELTA");
    Build(kFirstRangeCommand + kRangeThisWeek);
    ASSERT_EQ(Rows().size(), 1u);

    const ListWindowData* data = GetListWindowData(list_);
    ASSERT_NE(data, nullptr);
    HDC dc = GetDC(list_);
    // The text is measured in the list's own font, since another font would give another width.
    // The former font goes back before the context is released.
    HFONT kept = SelectObject(dc, data->font);
    SIZE size{};
    GetTextExtentPoint32(dc, number, static_cast<int>(std::strlen(number)), &size);
    SelectObject(dc, kept);
    ReleaseDC(list_, dc);
    // The column must hold the number and half a character more: with a number of 120 pixels and a
    // charWidth of 8, at least 124.
    EXPECT_GE(GetListColumnWidthPx(list_, 6), size.cx + data->charWidth / 2);
}

// Regression: the value of an annual field was compared by its full date, so it
// was never deleted with its reminder.
TEST_F(HotlistTest, DeletingAReminderDeletesItsAnnualFieldValue)
{
    InsertReminderField(7, "Birthday", true);
    // The stored year is 1990, but the row appears on 5 March 2025. The delete therefore has to
    // find the value by day and month, because the full dates differ.
    InsertDateValue("ACME", 7, {1990, 3, 5});
    Build(kFirstRangeCommand + kRangeThisWeek);
    ASSERT_EQ(Rows(), (std::vector<std::string>{"2025-03-05 Birthday"}));
    // The rights lie in a global record, so they are changed only around the delete and set back
    // to 0 afterwards.
    UserRecordBuffer.user.rights[2] = 8;
    SetDeleteScopeAsker([](HWND) { return 2; });
    PushItemList();
    LoadListWindowList(list_);
    MarkAllItems();
    StoreListWindowList(list_);
    PopItemList();
    DeleteHotlistItems(list_, nullptr);
    SetDeleteScopeAsker(nullptr);
    UserRecordBuffer.user.rights[2] = 0;
    static FieldValueRecord value;
    char key[256] = {};
    std::memcpy(key, "ACME", 4);
    const uint16_t field = 7;
    // The key holds the entry's id from byte 0 and the field number in bytes 26 and 27; the rest
    // stays zero. A status other than 0 from the equal search means that ACME has no value of
    // field 7 left.
    std::memcpy(key + 26, &field, 2);
    uint32_t length = kFieldValueRecordSize;
    EXPECT_NE(GetRecord(rm::kGetEqual, kFieldValueFile, &value, &length, key, 0, kNoLock, MainFileTable()), 0);
    EXPECT_EQ(StoredReminderTasks(), 0);
}

// The Categories window open on the entry of a deleted reminder drops the
// reminder's field value at once, not when it is next loaded.
TEST_F(HotlistTest, DeletingAReminderShowsItsFieldValueGoneInTheCategoriesWindow)
{
    InsertReminderField(7, "Birthday", true);
    InsertDateValue("ACME", 7, {1990, 3, 5});
    AddTask("ANN", "Call Acme", {2025, 3, 6}, 0, "ACME");
    Build(kFirstRangeCommand + kRangeThisWeek);
    ASSERT_EQ(Rows(), (std::vector<std::string>{"2025-03-05 Birthday", "2025-03-06 Call Acme"}));
    // The task's row is current, so the window shows ACME's values; the
    // reminder's row alone is marked.
    PushItemList();
    // This gives the address of the window's current-row pointer, so the marks and the current row
    // are set in the window's own list and need no storing, unlike in MarkAll.
    ItemNode** current = BindListWindowList(list_);
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
        if (HotlistRow(node)->kind == kHotlistReminderKind) node->flags |= kItemMarked;
        else *current = node;
    }
    PopItemList();
    SetCurrentEntryView(view_);
    categories_test::PaneView categories(top_);
    ReloadFieldValuesPane(categories.pane, view_, 0xFFFF);
    // Reads the pane's list afresh at each call but never reloads it. The later count of 0 can
    // therefore come only from what the delete did to the open pane.
    const auto shown = [&] { return categories_test::Rows(&GetListWindowData(categories.pane)->list).size(); };
    ASSERT_EQ(shown(), 1u) << "ACME's birthday";

    UserRecordBuffer.user.rights[2] = 8;
    SetDeleteScopeAsker([](HWND) { return 2; });
    DeleteHotlistItems(list_, nullptr);
    SetDeleteScopeAsker(nullptr);
    UserRecordBuffer.user.rights[2] = 0;
    // The marked reminder was deleted and the current, unmarked task stayed: when a row is marked,
    // the current one is not taken along.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2025-03-06 Call Acme"}));
    EXPECT_EQ(shown(), 0u);
}

// The calendar lies above the Hotlist; it opens appointment rows through a seam.
class HotlistAppointmentTest : public HotlistTest {
 protected:
    void TearDown() override
    {
        SetHotlistCalendarSeams({});
        HotlistTest::TearDown();
    }
    // An appointment of ANN's at 9:00; its record position.
    int32_t AddAppointment(const char* text, CalendarDate date)
    {
        static AppointmentRecord appointment;
        InitAppointmentRecord(&appointment);
        CopyTextField(appointment.owner, sizeof appointment.owner, "ANN");
        CopyTextField(appointment.text, sizeof appointment.text, text);
        appointment.startDateValue = date;
        appointment.startTimeValue = {9, 0, 0};
        appointment.endTimeValue = {10, 0, 0};
        uint32_t length = kAppointmentRecordSize;
        char key[256] = {};
        EXPECT_EQ(InsertRecord(kAppointmentFile, &appointment, &length, key, 0, Main()), 0);
        int32_t position = 0;
        length = sizeof position;
        // Asked right after the insert through the same table, while the new record is still the
        // current one.
        GetRecordPosition(kAppointmentFile, &position, &length, key, 0, Main());
        return position;
    }
    static AppointmentRecord Stored(int32_t position)
    {
        static AppointmentRecord appointment;
        std::memset(&appointment, 0, sizeof appointment);
        std::memcpy(&appointment, &position, sizeof position);
        uint32_t length = kAppointmentRecordSize;
        char key[256] = {};
        EXPECT_EQ(GetRecordDirect(kAppointmentFile, &appointment, &length, key, 0, kNoLock, MainFileTable()), 0);
        return appointment;
    }

    struct Calls {
        int edited = 0;
        std::vector<uint32_t> followUps;
        int changes = 0;
    };
    // One static object, so that the seams can reach it without captures; InstallScreen empties it
    // for each test.
    static Calls& calls()
    {
        static Calls c;
        return c;
    }
    // A screen that moves the appointment to 11:00, completes it and (wrongly)
    // gives it to another calendar.
    static void InstallScreen()
    {
        calls() = Calls{};
        HotlistCalendarSeams seams;
        seams.editAppointment = [](HWND) {
            ++calls().edited;
            // The screen edits the global buffer and answers 1; writing the record is left to the
            // Hotlist. This is how the test can tell which of these fields the Hotlist lets
            // through.
            AppointmentBuffer.startTimeValue = {11, 0, 0};
            AppointmentBuffer.completed = 1;
            CopyTextField(AppointmentBuffer.owner, sizeof AppointmentBuffer.owner, "BOB");
            return 1;
        };
        // Notes the position it was asked about and answers 0, so no follow-up appointment is
        // added to the counts.
        seams.askFollowUp = [](HWND, bool, uint32_t position, bool*) {
            calls().followUps.push_back(position);
            return 0;
        };
        seams.appointmentsChanged = [] { ++calls().changes; };
        SetHotlistCalendarSeams(seams);
    }
    ItemNode* CurrentRow()
    {
        PushItemList();
        ListWindowData* window = LoadListWindowList(list_);
        // Null when the list has no window data or no current row. Tests ask again after an
        // operation, since a rebuilt row may be another node.
        ItemNode* row = window ? window->current : nullptr;
        PopItemList();
        return row;
    }
};

TEST_F(HotlistAppointmentTest, AnAppointmentRowOpensWithTheCalendarsScreen)
{
    const int32_t position = AddAppointment("Review", {2025, 3, 6});
    Build(kFirstRangeCommand + kRangeThisWeek);
    ASSERT_EQ(Rows(), (std::vector<std::string>{"2025-03-06 Review"}));
    InstallScreen();
    ItemNode* row = CurrentRow();
    ASSERT_NE(row, nullptr);
    // The row is passed by address, so the call can replace it. The hour is therefore read from a
    // newly fetched row: 9 before, 11 after the edit.
    OpenHotlistItem(view_, list_, &row);
    EXPECT_EQ(calls().edited, 1);
    const AppointmentRecord stored = Stored(position);
    EXPECT_EQ(stored.startTimeValue.hour, 11);
    EXPECT_EQ(stored.completed, 1);
    EXPECT_STREQ(stored.owner, "ANN") << "the appointment stays in its calendar";
    EXPECT_EQ(calls().followUps, (std::vector<uint32_t>{static_cast<uint32_t>(position)}));
    EXPECT_EQ(calls().changes, 1);
    ASSERT_NE(CurrentRow(), nullptr);
    EXPECT_EQ(HotlistRow(CurrentRow())->time.hour, 11) << "the row was rebuilt";
}

TEST_F(HotlistAppointmentTest, CompletingAnAppointmentRowOffersAFollowUp)
{
    const int32_t position = AddAppointment("Review", {2025, 3, 6});
    Build(kFirstRangeCommand + kRangeThisWeek);
    InstallScreen();
    CompleteHotlistItems(list_);
    EXPECT_EQ(Stored(position).completed, 1);
    EXPECT_EQ(calls().followUps, (std::vector<uint32_t>{static_cast<uint32_t>(position)}));
    EXPECT_EQ(calls().changes, 1);
    // The record is already completed from the first call, so the second must leave the list of
    // follow-ups at one.
    CompleteHotlistItems(list_);
    EXPECT_EQ(calls().followUps.size(), 1u) << "an appointment completed before offers none";
}

// The print dialog of the Hotlist offered "The whole notes" and "With the user",
// the Notes window's words for what prints the tasks' details with addresses.
TEST_F(HotlistTest, ThePrintDialogNamesTheTasksDetailsAndTheirAddresses)
{
    std::string detail, extra;
    const ResourceModule* module = SetDialogResourceModule(GetResourceModule());
    // Stands in for running the dialog: it creates the window so that the controls have their
    // texts, reads two of them and cancels, so nothing is printed. If creation fails, both strings
    // stay empty and the comparisons below fail.
    const PrintDialogRunner previous = SetPrintDialogRunner([&](CDialog& dialog) -> INT_PTR {
        if (!dialog.Create()) return -1;
        detail = GetDlgItemText(dialog.GetSafeHwnd(), 108);
        extra = GetDlgItemText(dialog.GetSafeHwnd(), 109);
        SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
        return IDCANCEL;
    });
    // The answer is 1 although the dialog was cancelled, so it does not say that something was
    // printed.
    EXPECT_EQ(RunHotlistPrint(list_), 1);
    SetPrintDialogRunner(previous);
    SetDialogResourceModule(module);
    // The ampersand marks the access key and is part of the control's text, so it belongs in the
    // comparison.
    EXPECT_EQ(detail, "The &details");
    EXPECT_EQ(extra, "With the &addresses");
}

}  // namespace
}  // namespace hotlist_test
