// The daily view on a folder of its own: the rows of the slot grid and the
// appointments, their conflict bars, the list events that change appointments
// and the refusal of another user's calendar.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar/calendar_state.h"
#include "calendar/day_operations.h"
#include "calendar/day_print.h"
#include "calendar/day_rows.h"
#include "calendar/day_task_pane.h"
#include "calendar/day_view.h"
#include "core/date_time.h"
#include "core/tests/busy_test_support.h"
#include "core/file_paths.h"
#include "core/fields/date_text.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/tests/records_fixture.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "framework/list_column_fit.h"
#include "framework/list_host.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_messages.h"
#include "printing/list_print_dialogs.h"
#include "printing/print_dialogs.h"
#include "printing/printer_device.h"
#include "tasks/tests/task_fixture.h"
#include "tasks/tests/task_test_records.h"

namespace {

// Monday 10 March 2025, 12:00 UTC.
constexpr int64_t kMondayNoon = 1741608000000;
// The day of the clock value above; the helpers store appointments on it and load it, and SetUp
// makes it the calendar's current date.
constexpr CalendarDate kMonday{2025, 3, 10};

// A clock time as hour and minute, not an index into the grid, so times off the half-hour grid
// such as 9:10 can be given.
struct Slot {
    int hour, minute;
};

// Sets up a folder with three users, ANN logged in, a fixed clock and half-hour slots. The tests
// look at a day in two ways: LoadDay builds the rows straight into the current item list, while
// OpenView creates the real window and ListRowsAt reads the rows that window holds. Message boxes
// are answered by a sink that records their texts.
class DayViewTest : public records_test::RecordsTest {
 protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // ASSERT leaves only the function it stands in, so after each step that can fail fatally
        // SetUp has to look for itself whether to go on.
        if (HasFatalFailure()) return;
        UseProgramModules();
        if (HasFatalFailure()) return;
        previousDialogs_ = SetDialogResourceModule(GetResourceModule());
        setenv("TZ", "UTC", 1);
        tzset();
        // The clock moves on by one millisecond with each reading, so two readings never give the
        // same time while the day stays the same.
        SetClockSource([now = kMondayNoon]() mutable { return now++; });
        ResetFrameworkSeams();
        SecurityOn = 0;
        // ANN and BOB get calendar scope 0 and CAROL gets 2; the test on other users' calendars
        // depends on this difference.
        InsertTestUser("ANN", 0);
        InsertTestUser("BOB", 0);
        InsertTestUser("CAROL", kCalendarScopeEveryoneForTest);
        std::strcpy(CurrentUserId, "ANN");
        ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
        ASSERT_EQ(GetUserFileRecord(kUsersFile, "ANN", kUserRecordKind, kNoLock, nullptr), 0);
        for (DataFileNumber file : {kEntryFile, kAppointmentFile, kNoteFile}) ASSERT_EQ(Open(file), 0);
        AddEntry("ACME", "Acme Ltd");
        // The calendar state is shared by the whole program, so date, shown user and slot length
        // are set anew before a test opens a view.
        Calendar().currentDate = kMonday;
        ShowOwnCalendar();
        SetDaySlotMinutes(30);
        ResetItemList();
        // The sink returns boxAnswer in place of a user's click and keeps the text in boxes. It
        // captures this fixture, so TearDown has to put the earlier sink back before the fixture
        // goes.
        previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return boxAnswer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxAnswerSink(previousSink_);
        // The window goes first, while the item list, the files and the dialog module it may use
        // are still there.
        delete top_;
        top_ = nullptr;
        // The rows a test built itself; a list window frees its own.
        if (loadedDay_) FreeItemList();
        ResetItemList();
        for (DataFileNumber file : {kEntryFile, kAppointmentFile, kNoteFile, kUsersFile}) CloseDataFile(file, Main());
        SetDialogResourceModule(previousDialogs_);
        std::strcpy(CurrentUserId, "MASTER");
        SetClockSource({});
        ResetFrameworkSeams();
        RecordsTest::TearDown();
    }

    static constexpr int kCalendarScopeEveryoneForTest = 2;

    void AddEntry(const char* id, const char* name) { RecordsTest::InsertTestEntry(id, 0, name); }
    // An appointment of `owner` on the Monday; its record position.
    int32_t AddAppointment(Slot start, Slot end, const char* text, const char* owner = "ANN", const char* entry = "")
    {
        // The record is static and used again by the next call, so it is initialised each time;
        // otherwise an entry or text of the last appointment could remain.
        static AppointmentRecord a;
        InitAppointmentRecord(&a);
        CopyTextField(a.owner, sizeof a.owner, owner);
        CopyTextField(a.text, sizeof a.text, text);
        CopyTextField(a.entry.IDentification, sizeof a.entry.IDentification, entry);
        a.startDateValue = a.endDateValue = kMonday;
        a.startTimeValue = ClockTime{start.hour, start.minute, 0};
        a.endTimeValue = ClockTime{end.hour, end.minute, 0};
        // Just the part of the record that is kept in the file is written, so the length is not
        // the size of the whole structure.
        uint32_t length = kAppointmentFilePart;
        char key[256] = {};
        // The helper has a result, and an ASSERT macro cannot be used in such a function.
        EXPECT_EQ(InsertRecord(kAppointmentFile, &a, &length, key, 0, Main()), 0);
        int32_t position = 0;
        length = sizeof position;
        GetRecordPosition(kAppointmentFile, &position, &length, key, 0, Main());
        return position;
    }
    void ClearAppointments()
    {
        static AppointmentRecord a;
        char key[256] = {};
        uint32_t length = kAppointmentRecordSize;
        // Asks for the first record again after each delete, as the next one has then moved to the
        // front. The length goes back to the full record size before each call, since a call may
        // change it.
        while (GetRecord(rm::kGetFirst, kAppointmentFile, &a, &length, key, 0, kNoLock, Main()) == 0) {
            length = kAppointmentRecordSize;
            ASSERT_EQ(DeleteRecord(kAppointmentFile, &a, &length, key, 0, Main()), 0);
            length = kAppointmentRecordSize;
        }
    }
    // The stored appointments' texts with their completion ("text" or "text done").
    std::vector<std::string> Stored()
    {
        std::vector<std::string> texts;
        static AppointmentRecord a;
        char key[256] = {};
        uint32_t length = kAppointmentRecordSize;
        // Reads in the order of key 0, and ends at the first status other than 0, which includes
        // the end of the file. Expected lists in the tests follow that order.
        for (int status = GetRecord(rm::kGetFirst, kAppointmentFile, &a, &length, key, 0, kNoLock, Main()); status == 0;
             status = GetRecord(rm::kGetNext, kAppointmentFile, &a, &length, key, 0, kNoLock, Main())) {
            texts.push_back(std::string(a.text) + (a.completed ? " done" : ""));
            length = kAppointmentRecordSize;
        }
        return texts;
    }

    // The day built into the current list; the row made current.
    ItemNode* LoadDay()
    {
        int sameTime = 0;
        ItemNode* current = nullptr;
        // Frees the rows of the previous LoadDay, so a test can call it in a loop. The flag also
        // tells TearDown that there are rows to free.
        if (loadedDay_) FreeItemList();
        loadedDay_ = true;
        EXPECT_EQ(LoadDayAppointments(HWND(), kMonday, "ANN", 0, &sameTime, &current), 0);
        return current;
    }
    // Works on whichever item list is current, so LoadDay or LoadListWindowList has to come first.
    // The nodes still belong to that list and must not be used after it is freed.
    static std::vector<ItemNode*> RowsAt(int hour)
    {
        std::vector<ItemNode*> rows;
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            if (DayRowOf(node)->hour == hour) rows.push_back(node);
        return rows;
    }
    // "9:10 text" per row of the hour, in list order.
    static std::vector<std::string> Describe(const std::vector<ItemNode*>& rows)
    {
        std::vector<std::string> out;
        for (ItemNode* node : rows) {
            const DayRow* row = DayRowOf(node);
            char time[16];
            std::snprintf(time, sizeof time, "%d:%02d", row->hour, row->minute);
            // A row without text gives the time alone, so \"9:30\" stands for a free grid row or
            // the end marker of an appointment.
            out.push_back(std::string(time) + (row->text[0] ? std::string(" ") + row->text : ""));
        }
        return out;
    }

    // The Calendar's daily view in a window of its own; its list window.
    HWND OpenView()
    {
        // The widget owns the view. A test that opens several views in a loop deletes top_ first,
        // as this line would otherwise lose the earlier one.
        top_ = new QWidget;
        top_->resize(900, 500);
        view_ = CreateDayView(HWND(top_));
        EXPECT_TRUE(view_);
        return DayListWindow();
    }
    // The day list's rows as Describe gives them, for the hour.
    std::vector<std::string> ListRowsAt(int hour)
    {
        // The current item list is put aside while the window's list is looked at. The rows are
        // turned into strings before the pop, so the result does not depend on the nodes.
        PushItemList();
        LoadListWindowList(DayListWindow());
        std::vector<std::string> rows = Describe(RowsAt(hour));
        PopItemList();
        return rows;
    }
    // Marks the list's rows at the times (rows of appointments).
    void Mark(std::vector<Slot> marked)
    {
        HWND list = DayListWindow();
        PushItemList();
        LoadListWindowList(list);
        // Marks from an earlier call are cleared, so exactly the rows named in this call end up
        // marked.
        UnmarkAllItems();
        ItemNode* first = nullptr;
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            for (Slot s : marked)
                if (DayRowOf(node)->hour == s.hour && DayRowOf(node)->minute == s.minute && DayRowOf(node)->position) {
                    node->flags |= kItemMarked;
                    if (!first) first = node;
                }
        // The list is handed back to the window after the marks have been set, and before the pop
        // makes the earlier item list current again.
        StoreListWindowList(list);
        // The first marked row is the current one, as after a click on it.
        if (first) *GetListWindowCurrentItemRef(list) = first;
        PopItemList();
    }
    // A list event as the list raises it (column: where a click was).
    void MarkAndRaise(std::vector<Slot> marked, int event, int column = 0)
    {
        // The marks have to be in place before the event is raised, because the handlers work on
        // the marked rows.
        Mark(std::move(marked));
        FireListWindowEvent(event, DayListWindow(), 0, column, nullptr);
    }

    std::vector<std::string> boxes;
    // Tests change this before raising an event; IDCANCEL, for example, declines the delete
    // question.
    int boxAnswer = IDOK;
    QWidget* top_ = nullptr;
    HWND view_;

 private:
    MessageBoxAnswerSink previousSink_;
    const ResourceModule* previousDialogs_ = nullptr;
    // True once LoadDay has built rows that this fixture must free.
    bool loadedDay_ = false;
};

// ---- The task pane beside the day ---------------------------------------------------

TEST_F(DayViewTest, TheTaskPaneFollowsTheDayListsLook)
{
    HWND dayList = OpenView();
    ASSERT_TRUE(dayList);
    HWND pane = DayTaskPaneWindow();
    ASSERT_TRUE(pane) << "the daily view opens with its task pane";
    // The list itself is the first child of the pane, and its properties are the ones to compare
    // with the day list's.
    HWND paneList = GetFirstChildWindow(pane);
    ASSERT_TRUE(paneList);
    std::intptr_t size = 0;
    ASSERT_TRUE(GetListWindowProperty(dayList, 1, 0, &size));
    // A change that is not shown yet (no refresh) leaves the pane alone.
    SetListWindowProperty(dayList, 1, 0, size + 3, 0);
    std::intptr_t paneSize = 0;
    GetListWindowProperty(paneList, 1, 0, &paneSize);
    EXPECT_EQ(paneSize, size);
    // The last argument asks for a refresh. It brings over the new colour together with the larger
    // size set before without one.
    SetListWindowProperty(dayList, 10, 0, 0x123456, 1);
    GetListWindowProperty(paneList, 1, 0, &paneSize);
    EXPECT_EQ(paneSize, size + 3) << "the font size follows";
    std::intptr_t colour = 0;
    GetListWindowProperty(paneList, 10, 0, &colour);
    EXPECT_EQ(colour, 0x123456) << "the colour follows";
    SetListWindowProperty(dayList, 31, 0, 3, 1);
    EXPECT_EQ(GetListRowLines(paneList), GetListRowLines(dayList)) << "the lines per row follow";
    EXPECT_EQ(GetListRowLines(paneList), 3);
    // Taller rows push the current row (8:00) below the list's last full row.
    EXPECT_EQ(ListRowsAt(8), (std::vector<std::string>{"8:00", "8:30"})) << "the day list keeps its rows";
}

// Regression: on a wide window the day list left most of its width empty while it
// cut the texts of its columns; the columns now share the width there is, each in
// its own measure, however the view is sized.
TEST_F(DayViewTest, TheColumnsShareTheWidthOfTheList)
{
    HWND list = OpenView();
    ASSERT_TRUE(list);
    // The widths go from wide to narrow and back to a middle one, so the columns must be able to
    // shrink as well as grow.
    for (const int width : {1800, 700, 1200}) {
        MoveWindow(view_, 0, 0, width, 500, true);
        RECT client{};
        GetClientRect(list, &client);
        // At least two columns are needed, since the widths of columns 0 and 1 are compared
        // further down.
        const int last = GetListColumnCount(list) - 1;
        ASSERT_GT(last, 0);
        const int used = GetListColumnEdges(list)[last].rightEdgePx;
        // Allows about one pixel per column for rounding, so the right edge of the last column may
        // miss the list's width by that much.
        EXPECT_NEAR(used, client.right - client.left, last + 1) << width;
        // The text column keeps its share beside the time column (35 - 14 against 14).
        const double share = double(GetListColumnWidthPx(list, 1)) / GetListColumnWidthPx(list, 0);
        // The expected ratio is (35 - 14) / 14 = 1.5: at any of the three widths the text column
        // is about one and a half times as wide as the time column.
        EXPECT_NEAR(share, 21.0 / 14.0, 0.1) << width;
    }
}

// ---- The rows of a day -----------------------------------------------------------

TEST_F(DayViewTest, AnEmptyDayHasOneRowPerSlotAndOpensAtEight)
{
    ItemNode* current = LoadDay();
    // With 30-minute slots a day gives 1440 / 30 = 48 rows, from 0:00 to 23:30, and the row made
    // current is 8:00 rather than the first.
    ASSERT_EQ(GetItemCount(), 48);
    EXPECT_EQ(Describe({GetFirstItem()}), std::vector<std::string>{"0:00"});
    EXPECT_EQ(Describe({GetLastItem()}), std::vector<std::string>{"23:30"});
    EXPECT_EQ(Describe({current}), std::vector<std::string>{"8:00"});
}

// The rows of the hour around the appointments, and the bar each row draws:
// 0 none, 1 green, 2 red.
TEST_F(DayViewTest, AppointmentsTakeTheirRowsAndDrawTheirBars)
{
    // One expected row: its time and text, its bar, and its sequence number. The number tells rows
    // of the same time apart, and the row at which an appointment ends has -1 in the second case.
    struct Expected {
        std::string row;
        int bar;
        int sequence;
    };
    // Times off the grid add rows: 9:10 to 10:00 puts a row between 9:00 and 9:30. The bar then
    // covers 9:10 and 9:30, but not 9:00 before it or 10:00 where it ends.
    struct Case {
        const char* what;
        std::vector<std::pair<Slot, Slot>> appointments;
        int hour;
        std::vector<Expected> rows;
    } cases[] = {
        {"an appointment off the grid",
         {{{9, 10}, {10, 0}}},
         9,
         {{"9:00", 0, 0}, {"9:10 A0", 1, 0}, {"9:30", 1, 0}}},
        {"it ends on the grid row of 10:00, which draws no bar", {{{9, 10}, {10, 0}}}, 10, {{"10:00", 0, -1}, {"10:30", 0, 0}}},
        {"two appointments at the same time",
         {{{9, 0}, {10, 0}}, {{9, 0}, {10, 0}}},
         9,
         {{"9:00 A0", 2, 0}, {"9:00 A1", 2, 1}, {"9:30", 2, 0}}},
        {"one without duration inside another",
         {{{13, 0}, {15, 0}}, {{14, 0}, {14, 0}}},
         14,
         {{"14:00 A1", 2, 0}, {"14:30", 1, 0}}},
        {"one without duration alone", {{{14, 0}, {14, 0}}}, 14, {{"14:00 A0", 0, 0}, {"14:30", 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one file, so appointments of the previous case would otherwise add rows
        // and conflicts.
        ClearAppointments();
        int n = 0;
        // The appointments are named A0, A1 and so on in the order they are added, which lets the
        // expected rows tell two at the same time apart.
        for (const auto& [start, end] : c.appointments) AddAppointment(start, end, ("A" + std::to_string(n++)).c_str());
        LoadDay();
        const std::vector<ItemNode*> rows = RowsAt(c.hour);
        std::vector<std::string> names, wanted;
        std::vector<int> bars, wantedBars, sequences, wantedSequences;
        for (ItemNode* node : rows) {
            // Counts above 2 are taken as 2, because any conflict of two or more appointments
            // draws the same red bar.
            bars.push_back(DayRowConflictCount(node) > 2 ? 2 : DayRowConflictCount(node));
            sequences.push_back(DayRowOf(node)->sequence);
        }
        for (const Expected& e : c.rows) {
            wanted.push_back(e.row);
            wantedBars.push_back(e.bar);
            wantedSequences.push_back(e.sequence);
        }
        // Names, bars and sequences are compared as separate lists, so a failure shows which of
        // the three is wrong.
        EXPECT_EQ(Describe(rows), wanted);
        EXPECT_EQ(bars, wantedBars);
        EXPECT_EQ(sequences, wantedSequences);
    }
}

TEST_F(DayViewTest, StepsOverMonthAndYearEnds)
{
    // The cases cover a plain day, both sides of a year's end, 28 February in a leap year (2024,
    // on to the 29th) and in a common year (2025, on to 1 March).
    struct Case {
        CalendarDate from, forward, back;
    } cases[] = {
        {{2025, 3, 10}, {2025, 3, 11}, {2025, 3, 9}},
        {{2024, 12, 31}, {2025, 1, 1}, {2024, 12, 30}},
        {{2025, 1, 1}, {2025, 1, 2}, {2024, 12, 31}},
        {{2024, 2, 28}, {2024, 2, 29}, {2024, 2, 27}},
        {{2025, 3, 1}, {2025, 3, 2}, {2025, 2, 28}},
        {{2025, 2, 28}, {2025, 3, 1}, {2025, 2, 27}},
    };
    for (const Case& c : cases) {
        // Both functions change the date in place through pointers, so each direction gets its own
        // copy of the starting day.
        CalendarDate f = c.from, b = c.from;
        StepForwardOneDay(&f.day, &f.month, &f.year);
        StepBackOneDay(&b.day, &b.month, &b.year);
        EXPECT_EQ(CompareDates(f, c.forward), 0) << c.from.year << "-" << c.from.month << "-" << c.from.day;
        EXPECT_EQ(CompareDates(b, c.back), 0) << c.from.year << "-" << c.from.month << "-" << c.from.day;
    }
}

// ---- The list events ---------------------------------------------------------------

// A grid row keeps its place when its only appointment goes; a row of its own
// goes with it.
TEST_F(DayViewTest, DeletingTheOnlyAppointmentOfARow)
{
    // 9:00 is a grid row and stays behind empty; 9:10 exists only for its appointment and must
    // vanish. Both cases end with the same two rows.
    struct Case {
        Slot start;
        std::vector<std::string> after;
    } cases[] = {
        {{9, 0}, {"9:00", "9:30"}},
        {{9, 10}, {"9:00", "9:30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start.hour) + ":" + std::to_string(c.start.minute));
        // Closes the view of the previous case, so the new one is built from the appointment just
        // added.
        delete top_;
        top_ = nullptr;
        AddAppointment(c.start, {9, 20}, "Dentist");
        ASSERT_TRUE(OpenView());
        // The end at 9:20 has a row of its own too. A start at 9:00 gives 9:00, 9:20 and 9:30,
        // while one at 9:10 gives four rows.
        ASSERT_EQ(ListRowsAt(9).size(), c.start.minute ? 4u : 3u);
        boxes.clear();
        // This event deletes the marked appointments after asking. The default answer IDOK agrees,
        // and the end row of 9:20 has to go along with the appointment.
        MarkAndRaise({c.start}, kListEventCommand4);
        EXPECT_EQ(boxes.size(), 1u) << "the delete question";
        EXPECT_EQ(ListRowsAt(9), c.after);
        EXPECT_TRUE(Stored().empty());
    }
}

TEST_F(DayViewTest, CancellingTheDeleteQuestionKeepsTheAppointment)
{
    AddAppointment({9, 0}, {10, 0}, "Dentist");
    ASSERT_TRUE(OpenView());
    // The sink reads this value when the question comes, so it is set before the event is raised.
    boxAnswer = IDCANCEL;
    MarkAndRaise({{9, 0}}, kListEventCommand4);
    EXPECT_EQ(Stored(), std::vector<std::string>{"Dentist"});
    EXPECT_EQ(ListRowsAt(9), (std::vector<std::string>{"9:00 Dentist", "9:30"}));
}

// The delete runs under a busy window counting what went; its Cancel stops it
// before the next appointment, and those not reached stay.
TEST_F(DayViewTest, CancellingTheDeleteBusyWindowKeepsTheAppointmentsNotReached)
{
    AddAppointment({9, 0}, {9, 30}, "Dentist");
    AddAppointment({10, 0}, {10, 30}, "Bank");
    AddAppointment({11, 0}, {11, 30}, "Lunch");
    ASSERT_TRUE(OpenView());
    // Cancel is pressed when the count shows one appointment, which means that Dentist is already
    // deleted and Bank is the next one.
    BusyCancelPress press([](const std::vector<std::string>& lines) { return lines[3] == "1 found"; });
    MarkAndRaise({{9, 0}, {10, 0}, {11, 0}}, kListEventCommand4);
    EXPECT_TRUE(press.Pressed());
    EXPECT_EQ(press.Titles(), std::vector<std::string>{"Searching."});
    EXPECT_FALSE(GetBusyWindow());
    // The first delete stands and is not undone, while the list and the file agree on the two that
    // stay.
    EXPECT_EQ(Stored(), (std::vector<std::string>{"Bank", "Lunch"}));
    EXPECT_EQ(ListRowsAt(9), (std::vector<std::string>{"9:00", "9:30"}));
    EXPECT_EQ(ListRowsAt(10), (std::vector<std::string>{"10:00 Bank", "10:30"}));
}

// An appointment saved elsewhere (message 1033) takes its new place: its old row
// and end marker go, where they are not grid rows.
TEST_F(DayViewTest, AnAppointmentSavedElsewhereMovesItsRow)
{
    // In the first case the end marker moves from 9:20 to 9:40 while the start stays. In the
    // second the appointment goes to 11:00, and as both its times are grid rows, no row is added
    // there.
    struct Case {
        const char* what;
        Slot start, end;
        std::vector<std::string> nine, eleven;
    } cases[] = {
        {"a later end", {9, 10}, {9, 40}, {"9:00", "9:10 Dentist", "9:30", "9:40"}, {"11:00", "11:30"}},
        {"another time", {11, 0}, {11, 30}, {"9:00", "9:30"}, {"11:00 Dentist", "11:30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delete top_;
        top_ = nullptr;
        // The appointment of the previous case has been moved, so it is removed before the same
        // one is added afresh.
        ClearAppointments();
        const int32_t position = AddAppointment({9, 10}, {9, 20}, "Dentist");
        ASSERT_TRUE(OpenView());
        ASSERT_EQ(ListRowsAt(9), (std::vector<std::string>{"9:00", "9:10 Dentist", "9:20", "9:30"}));
        uint32_t length = kAppointmentRecordSize;
        char key[256] = {};
        // GetRecordDirect takes the wanted position from the first bytes of the data buffer and
        // then overwrites them with the record, so the position has to be copied in before the
        // call.
        std::memcpy(&AppointmentBuffer, &position, sizeof position);
        ASSERT_EQ(GetRecordDirect(kAppointmentFile, &AppointmentBuffer, &length, key, 0, kNoLock, Main()), 0);
        AppointmentBuffer.startTimeValue = ClockTime{c.start.hour, c.start.minute, 0};
        AppointmentBuffer.endTimeValue = ClockTime{c.end.hour, c.end.minute, 0};
        length = kAppointmentFilePart;
        // The record is changed in the file behind the view's back; the list learns of it through
        // the message sent next, which carries the position.
        ASSERT_EQ(UpdateRecord(kAppointmentFile, &AppointmentBuffer, &length, key, 0, Main()), 0);
        SendMessage(view_, WM_CALENDAR_APPOINTMENT_CHANGED, kAppointmentChanged, position);
        EXPECT_EQ(ListRowsAt(9), c.nine);
        EXPECT_EQ(ListRowsAt(11), c.eleven);
    }
}

// "No to all" on the first follow-up question asks no more for the other rows.
TEST_F(DayViewTest, CompletingSeveralAppointmentsAsksNoMoreAfterNoToAll)
{
    for (int hour : {9, 10, 11}) AddAppointment({hour, 0}, {hour, 30}, ("Call " + std::to_string(hour)).c_str());
    HWND list = OpenView();
    ASSERT_TRUE(list);
    // Marks all three, so that completing them would lead to three questions if the first answer
    // did not count for the rest.
    Mark({{9, 0}, {10, 0}, {11, 0}});
    // IDCANCEL is the button that stands for \"No to all\" on the follow-up screen. One action is
    // given, and the count below confirms that one screen was handled.
    tasks_test::ScreenDriver driver({[](HWND screen) { tasks_test::ScreenDriver::Click(screen, IDCANCEL); }});
    CompleteMarkedAppointments(list);
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"Call 9 done", "Call 10 done", "Call 11 done"}));
    // The completed appointment keeps its row in the list; completion does not take it away as a
    // delete would.
    EXPECT_EQ(ListRowsAt(10), (std::vector<std::string>{"10:00 Call 10", "10:30"}));
}

// Whoever raises the event, another user's calendar changes only when that user's
// calendar scope lets the logged-in user choose it.
TEST_F(DayViewTest, AnotherUsersCalendarChangesOnlyWhereHisScopeAllows)
{
    // BOB's scope of 0 refuses delete, open and new, and the file stays as it was. CAROL's scope
    // of 2 lets the same delete through, and opening in column 5 completes the appointment.
    struct Case {
        const char* owner;
        int event;
        int column;
        std::vector<std::string> stored;
        bool refused;
    } cases[] = {
        {"BOB", kListEventCommand4, 0, {"Meeting"}, true},
        {"BOB", kListEventOpen, 5, {"Meeting"}, true},
        {"BOB", kListEventOpen, 1, {"Meeting"}, true},
        {"BOB", kListEventNew, 0, {"Meeting"}, true},
        {"CAROL", kListEventCommand4, 0, {}, false},
        {"CAROL", kListEventOpen, 5, {"Meeting done"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.owner) + " event " + std::to_string(c.event));
        delete top_;
        top_ = nullptr;
        ClearAppointments();
        AddAppointment({9, 0}, {10, 0}, "Meeting", c.owner);
        // The shown user is set before the view opens, because the day is loaded for that user.
        // ANN remains logged in throughout.
        CopyTextField(Calendar().userId, kOwnerFieldSize, c.owner);
        ASSERT_TRUE(OpenView());
        boxes.clear();
        boxAnswer = IDOK;
        // A completion asks for a follow-up: no.
        tasks_test::ScreenDriver driver({[](HWND screen) { tasks_test::ScreenDriver::Click(screen, 101); }});
        MarkAndRaise({{9, 0}}, c.event, c.column);
        EXPECT_EQ(Stored(), c.stored);
        // A box alone does not prove a refusal, since the delete question is a box as well. The
        // refusal is recognised by the owner's id in the first text.
        const bool refused = !boxes.empty() && boxes.front().find(c.owner) != std::string::npos;
        EXPECT_EQ(refused, c.refused) << (boxes.empty() ? std::string("no box") : boxes.front());
    }
    // The operations refuse when called directly too.
    CopyTextField(Calendar().userId, kOwnerFieldSize, "BOB");
    boxes.clear();
    // Asks directly, without a list event. The check itself shows the refusal, so one box must
    // appear here too.
    EXPECT_FALSE(MayChangeShownCalendar());
    EXPECT_EQ(boxes.size(), 1u);
}

// ---- Printing -----------------------------------------------------------------------

std::string ReadAll(const std::string& path)
{
    // Reads in binary and piece by piece, so line ends and zero bytes are kept as they are. A file
    // that cannot be opened gives an empty text, which makes the searches for expected words fail.
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// The day prints as its list: the title, the day, every row's time and the
// appointments with their entries, to the printer (a PDF file here) or to an RTF
// file.
TEST_F(DayViewTest, TheDayPrintsAsItsListToPaperOrAnRtfFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string pdf = (folder.path() + "/day.pdf").toStdString();
    const std::string rtf = (folder.path() + "/day.rtf").toStdString();
    // The printer's output goes to this file until the setting is emptied at the end of the test,
    // because it holds for the whole program.
    SetPrinterOutputFile(pdf);
    AddAppointment({9, 10}, {10, 0}, "Dentist", "ANN", "ACME");
    HWND list = OpenView();
    ASSERT_TRUE(list);
    // Button 112 sends the printout to the printer and 113 to an RTF file; the pointer tells where
    // the result of each case is found.
    struct Case {
        int outputButton;
        const std::string* file;
    } cases[] = {{112, &pdf}, {113, &rtf}};
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.file);
        std::vector<UINT> templates;
        // Replaces the running of the print dialog: the dialog is created, its buttons are set and
        // OK is sent by code, so nothing waits for a user.
        PrintDialogRunner previous = SetPrintDialogRunner([&](CDialog& dialog) -> INT_PTR {
            templates.push_back(dialog.GetTemplateId());
            if (!dialog.Create()) return -1;
            HWND self = dialog.GetSafeHwnd();
            CheckDlgButton(self, 112, BST_UNCHECKED);
            CheckDlgButton(self, c.outputButton, BST_CHECKED);
            // CheckDlgButton changes the state without telling the dialog, so the click message is
            // sent as well to let its handler run.
            SendMessage(self, WM_COMMAND, MAKEWPARAM(c.outputButton, BN_CLICKED), 0);
            SendMessage(self, WM_COMMAND, IDOK, 0);
            return dialog.result();
        });
        RtfFileQuestion question = SetRtfFileQuestion([&](HWND, int, std::string* path) {
            *path = rtf;
            return true;
        });
        EXPECT_EQ(PrintDayList(list), 0);
        // Both replacements refer to local variables of this pass through the loop, so the earlier
        // ones are put back before those variables go.
        SetPrintDialogRunner(previous);
        SetRtfFileQuestion(question);
        // Exactly one dialog is expected, with template 194, for paper and file alike.
        EXPECT_EQ(templates, std::vector<UINT>{194});
        std::string text;
        if (c.file == &pdf) {
            QProcess p;
            // The PDF is turned into text by the pdftotext program, which must be installed; \"-\"
            // sends its output to standard output. If it cannot be started, the wait fails and the
            // test stops.
            p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
            ASSERT_TRUE(p.waitForFinished(-1));
            text = QString::fromUtf8(p.readAllStandardOutput()).toStdString();
        } else {
            text = ReadAll(rtf);
        }
        for (const char* wanted : {"Daily Calendar", "March", "9:10", "Dentist", "Acme Ltd", "23:30"})
            EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
    }
    SetPrinterOutputFile("");
}

// The second layout prints every appointment and task of the day in detail;
// with only a task of the pane marked, the list printout leaves the
// appointments out.
TEST_F(DayViewTest, TheDayPrintsInDetailOrOnlyItsMarkedTasks)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string rtf = (folder.path() + "/day.rtf").toStdString();
    // SetUp does not open the task file, so this test opens it before inserting a task and closes
    // it itself at the end.
    ASSERT_EQ(Open(kTaskFile), 0);
    tasks_test::InsertTestTask("ANN", "Ring Acme back", kMonday);
    AddAppointment({9, 10}, {10, 0}, "Dentist", "ANN", "ACME");
    HWND list = OpenView();
    ASSERT_TRUE(list);
    HWND pane = DayTaskPaneWindow();
    ASSERT_TRUE(pane);
    // Loads the pane again and makes sure that it holds exactly one row, the one that is marked
    // further down.
    ASSERT_EQ(LoadDayTasks(pane, kMonday, "ANN"), 1);
    RtfFileQuestion question = SetRtfFileQuestion([&](HWND, int, std::string* path) {
        *path = rtf;
        return true;
    });
    // Prints with one of the two layouts, 107 for the list or 108 for the detailed one, and
    // returns the RTF text. The file is the same for both calls, so the text is read before the
    // next printout replaces it.
    auto print = [&](int layoutButton) {
        PrintDialogRunner previous = SetPrintDialogRunner([&](CDialog& dialog) -> INT_PTR {
            if (!dialog.Create()) return -1;
            HWND self = dialog.GetSafeHwnd();
            CheckDlgButton(self, 107, layoutButton == 107 ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(self, 108, layoutButton == 108 ? BST_CHECKED : BST_UNCHECKED);
            // The layout's click is sent before the output is chosen and OK is pressed, so the
            // dialog knows the layout by the time it closes.
            SendMessage(self, WM_COMMAND, MAKEWPARAM(layoutButton, BN_CLICKED), 0);
            CheckDlgButton(self, 112, BST_UNCHECKED);
            CheckDlgButton(self, 113, BST_CHECKED);
            SendMessage(self, WM_COMMAND, MAKEWPARAM(113, BN_CLICKED), 0);
            SendMessage(self, WM_COMMAND, IDOK, 0);
            return dialog.result();
        });
        EXPECT_EQ(PrintDayList(list), 0);
        SetPrintDialogRunner(previous);
        return ReadAll(rtf);
    };
    // Nothing in the pane is marked yet, so this printout has both the appointment and the task.
    const std::string details = print(108);
    for (const char* wanted : {"Daily Calendar", "Appointments", "Dentist", "Acme Ltd", "Code:", "Tasks",
                               "Ring Acme back"})
        EXPECT_NE(details.find(wanted), std::string::npos) << wanted;

    // Marks the task in the pane while no appointment is marked in the day list. The list layout
    // then prints the task and drops Dentist, although that appointment is still on the day.
    SendMessage(pane, kHostMark, 1, 0);
    const std::string tasksOnly = print(107);
    EXPECT_NE(tasksOnly.find("Ring Acme back"), std::string::npos);
    EXPECT_EQ(tasksOnly.find("Dentist"), std::string::npos);
    SetRtfFileQuestion(question);
    CloseDataFile(kTaskFile, Main());
}

}  // namespace
