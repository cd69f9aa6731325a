// An entry's task list: which tasks, appointments and reminder dates it shows,
// and what marking done and deleting do to their records.

#include "tasks/tests/hotlist_fixture.h"
#include "tasks/tests/task_fixture.h"

#include <QAbstractButton>
#include <algorithm>

#include "core/date_time.h"
#include "data/appointment_records.h"
#include "folders/open_folder.h"
#include "framework/list_host.h"
#include "framework/list_window.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/window_classes.h"
#include "tasks/entry_task_list.h"
#include "tasks/hotlist_operations.h"
#include "tasks/list_bitmaps.h"
#include "tasks/task_buffer.h"

namespace hotlist_test {
namespace {

// The fixture gives each test its own item list: SetUp pushes one, Load fills it, and RowOf, Texts
// and Dated read whatever it holds at that moment. AppointmentDone and TaskDone go round the list
// and reread the stored record, so a test can tell a changed row from a changed record. Node
// pointers from RowOf last only until the next Load, which frees the nodes first.
class EntryTaskListTest : public HotlistTest {
 protected:
    void SetUp() override
    {
        HotlistTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before records are inserted into files that may not be open.
        if (HasFatalFailure()) return;
        // Carl starts at 2 and Dora at 0, the values SetScope later writes to open and close
        // Carl's calendar.
        InsertTestUser("CARL", 2);
        InsertTestUser("DORA", 0);
        // The users file must stay open for the whole test, because SetScope reads and rewrites
        // records in it. TearDown closes it.
        ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
        RecordsTest::InsertTestEntry("ACME", 1, "Ann Acme");
        RecordsTest::InsertTestEntry("ACME", 2, "Bert Acme");
        PushItemList();
    }
    void TearDown() override
    {
        // The nodes are freed before the pop, while the pushed list is still the current one. The
        // other way round, the free would hit the list beneath it.
        FreeItemList();
        PopItemList();
        // Some tests set calendar seams and leave them in place. Clearing them here keeps their
        // lambdas from answering in a later test.
        SetEntryTaskCalendarSeams({});
        CloseDataFile(kUsersFile, Main());
        HotlistTest::TearDown();
    }

    // Reads the whole user record, changes the one privacy field and writes everything back, so
    // the user's other settings survive. An ASSERT that fails in here ends this helper only; the
    // calling test runs on.
    void SetScope(const char* name, int scope)
    {
        UserFileRecord user{};
        ASSERT_EQ(GetUserFileRecord(kUsersFile, name, kUserRecordKind, kLockNoWait, &user), 0);
        user.user.calendarPrivacy = static_cast<int16_t>(scope);
        char key[256] = {};
        uint32_t length = kUserFileRecordSize;
        ASSERT_EQ(UpdateRecord(kUsersFile, &user, &length, key, 0, Main()), 0);
    }

    // The task is dated 10 March 2025, a day after the tests' today. Contact 0 files it under the
    // company itself. The result is the record's position, which TaskDone takes.
    int32_t AddEntryTask(const char* owner, const char* text, uint16_t contact, uint16_t kind = 0)
    {
        return InsertTestTask(owner, text, {2025, 3, 10}, 0, MakeEntryKey("ACME", contact), kind);
    }
    // Fixed at 11 March, 9:00 to 10:00. The result is the position that AppointmentDone takes.
    int32_t AddEntryAppointment(const char* owner, const char* text, uint16_t contact = 0)
    {
        return InsertTestAppointment(owner, text, {2025, 3, 11}, {9, 0, 0}, {10, 0, 0}, MakeEntryKey("ACME", contact));
    }

    // The list of ACME's `contact` (a company's at 0) as "text" rows in list order.
    std::vector<std::string> Load(uint16_t contact, bool company)
    {
        // Without this, the rows of an earlier Load would stay and be counted again. It also ends
        // the life of any row pointer a test still holds.
        FreeItemList();
        EntryTaskSubject subject;
        subject.entry = MakeEntryKey("ACME", contact);
        subject.company = company;
        LoadEntryTaskItems(subject, GetTodayDate());
        return Texts();
    }
    // Sorts the texts, so expectations do not depend on the order of the rows. Capitals sort
    // before small letters: "Ann's call", "Bert's call", "company call".
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (ItemNode* node = GetFirstItem(); node; node = node->next) texts.push_back(EntryTaskRow(node)->text);
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    // "yyyy-mm-dd text" of every row.
    std::vector<std::string> Dated()
    {
        // Rows come back in list order here, unlike in Texts, so callers that compare them sort
        // first. With year, month and day zero-padded in that order, sorting the strings sorts
        // them by date.
        std::vector<std::string> rows;
        for (ItemNode* node = GetFirstItem(); node; node = node->next) {
            const EntryTaskNode* row = EntryTaskRow(node);
            char text[32];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d ", row->date.year, row->date.month, row->date.day);
            rows.push_back(text + std::string(row->text));
        }
        return rows;
    }
    // Returns the first row with exactly this text, or null if there is none. Tests therefore give
    // their rows distinct texts wherever they look one up.
    ItemNode* RowOf(const char* text)
    {
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            if (std::string(EntryTaskRow(node)->text) == text) return node;
        return nullptr;
    }
    // Gives the stored completed flag, or -1 when the record cannot be read, as after a delete.
    // The row's own flag plays no part.
    int AppointmentDone(int32_t position)
    {
        static AppointmentRecord appointment;
        std::memset(&appointment, 0, sizeof appointment);
        // A direct read takes the wanted position from the first bytes of the record buffer, then
        // overwrites them with the record.
        std::memcpy(&appointment, &position, sizeof position);
        uint32_t length = kAppointmentRecordSize;
        char key[256] = {};
        if (GetRecordDirect(kAppointmentFile, &appointment, &length, key, 0, kNoLock, Main()) != 0) return -1;
        return appointment.completed;
    }
    // Works as AppointmentDone does, on the task file: 1 for done, 0 for open, -1 when no record
    // can be read at that position.
    int TaskDone(int32_t position)
    {
        static TaskRecord task;
        std::memset(&task, 0, sizeof task);
        std::memcpy(&task, &position, sizeof position);
        uint32_t length = kTaskRecordSize;
        char key[256] = {};
        if (GetRecordDirect(kTaskFile, &task, &length, key, 0, kNoLock, Main()) != 0) return -1;
        return task.taskFlag;
    }
};

TEST_F(EntryTaskListTest, ACompanyListsItsContactsTasksAndAContactOnlyItsOwn)
{
    AddEntryTask("ANN", "company call", 0);
    AddEntryTask("ANN", "Ann's call", 1);
    AddEntryTask("ANN", "Bert's call", 2);
    // This record hangs on the company like "company call" and has the same owner; only its kind
    // keeps it out of the expected rows.
    AddEntryTask("ANN", "reminder marker", 0, kTaskReminderMarker);
    AddEntryTask("BOB", "Bob's own call", 0);
    AddEntryTask("BOB", "Bob's call to Ann", 1);

    EXPECT_EQ(Load(0, true), (std::vector<std::string>{"Ann's call", "Bert's call", "company call"}));
    EXPECT_EQ(Load(1, false), std::vector<std::string>{"Ann's call"}) << "another user's tasks never show";
    // Same contact number 0 as in the first load. Only the company flag differs, and that flag
    // alone brings in the contacts' tasks.
    EXPECT_EQ(Load(0, false), std::vector<std::string>{"company call"}) << "not a company: no contacts' tasks";
}

TEST_F(EntryTaskListTest, OthersAppointmentsShowAsTheirCalendarsAreOpen)
{
    AddEntryAppointment("ANN", "Ann's meeting");
    AddEntryAppointment("CARL", "Carl's meeting");  // open to everyone
    AddEntryAppointment("DORA", "Dora's meeting");  // open to nobody
    AddEntryAppointment("CARL", "Carl meets Ann", 1);
    // Tasks go by owner, appointments by the owner's calendar: Carl's two show and Dora's does
    // not. The one with contact 1 is here because the subject is a company.
    EXPECT_EQ(Load(0, true), (std::vector<std::string>{"Ann's meeting", "Carl meets Ann", "Carl's meeting"}));

    std::strcpy(CurrentUserId, "MASTER");
    EXPECT_EQ(Load(1, false), std::vector<std::string>{"Carl meets Ann"}) << "MASTER has no meeting of his own here";
    EXPECT_TRUE(CanSeeUsersAppointments("CARL"));
    // MASTER gets no exception: a calendar closed to everyone is closed to him too.
    EXPECT_FALSE(CanSeeUsersAppointments("DORA"));
}

// Carl's calendar was open when the list was filled; he has closed it since:
// his appointment is not completed (nor deleted) from the list any more.
TEST_F(EntryTaskListTest, AnotherUsersAppointmentChangesOnlyWhileHisCalendarIsOpen)
{
    const int32_t own = AddEntryAppointment("ANN", "Ann's meeting");
    const int32_t carls = AddEntryAppointment("CARL", "Carl's meeting");
    Load(0, true);
    // Closed after the load on purpose. The row is already in the list, so the refusal below must
    // come from asking for the scope again at the moment of the change.
    SetScope("CARL", 0);
    // Both rows go in one call, which shows that a refused row does not hold up the others: Ann's
    // is marked and Carl's is passed over.
    CompleteEntryTaskRows(HWND(), {RowOf("Ann's meeting"), RowOf("Carl's meeting")});
    EXPECT_EQ(AppointmentDone(own), 1);
    EXPECT_EQ(AppointmentDone(carls), 0);
    // The row must agree with its record. A row shown as done over an open appointment would
    // mislead the user until the next load.
    EXPECT_EQ(EntryTaskRow(RowOf("Carl's meeting"))->done, 0);

    // Mode 2 asks for the record to be deleted, where mode 1 only takes the row off the list. The
    // scope check applies here as well.
    DeleteEntryTaskRows(HWND(), {RowOf("Carl's meeting")}, 2);
    EXPECT_EQ(AppointmentDone(carls), 0) << "the record stays";

    // With the calendar open again the same call succeeds, so it was the scope that blocked it
    // before and not the row or the record.
    SetScope("CARL", 2);
    Load(0, true);
    CompleteEntryTaskRows(HWND(), {RowOf("Carl's meeting")});
    EXPECT_EQ(AppointmentDone(carls), 1);
}

TEST_F(EntryTaskListTest, ReminderDatesOfTheEntry)
{
    // Today is 9 March 2025.
    InsertReminderField(7, "Birthday", true);
    // The last argument makes a field come round yearly. Renewal has false, so it gives the single
    // row 2025-06-01, while Birthday, stored as 5 March 1960, gives 2025-03-05 and 2026-03-05.
    InsertReminderField(8, "Renewal", false);
    InsertReminderField(9, "Anniversary", true);
    InsertDateValue("ACME", 7, {1960, 3, 5});   // passed this year: this year's and next year's
    InsertDateValue("ACME", 8, {2025, 6, 1});
    InsertDateValue("ACME", 9, {1960, 2, 29});  // 29 February falls on the 28th in 2025 and 2026
    Load(0, true);
    std::vector<std::string> rows = Dated();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"2025-02-28 Anniversary", "2025-03-05 Birthday", "2025-06-01 Renewal",
                                              "2026-02-28 Anniversary", "2026-03-05 Birthday"}));

    // Marking a reminder done stores it as a done task; marking it again changes nothing.
    ItemNode* renewal = nullptr;
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (std::string(EntryTaskRow(node)->text) == "Renewal") renewal = node;
    ASSERT_NE(renewal, nullptr);
    EXPECT_TRUE(CompleteEntryTaskRows(HWND(), {renewal}));
    // A reminder row is worked out from a date value. Once done it has a task record of its own,
    // and the row carries that record's position.
    const int32_t stored = EntryTaskRow(renewal)->position;
    ASSERT_NE(stored, 0);
    EXPECT_EQ(TaskDone(stored), 1);
    // False means that nothing was changed. The row already points at a done task, so no second
    // record is made for it.
    EXPECT_FALSE(CompleteEntryTaskRows(HWND(), {renewal}));
    Load(0, true);
    // Two birthdays, two anniversaries and one renewal make five. Listing both the stored task and
    // the date value it came from would make six.
    EXPECT_EQ(Dated().size(), 5u) << "the stored reminder is not listed a second time";
}

TEST_F(EntryTaskListTest, ACompanyListsItsContactsReminderDates)
{
    // Today is 9 March 2025.
    InsertReminderField(7, "Birthday", false);
    InsertReminderField(8, "Renewal", false);
    InsertDateValue("ACME", 8, {2025, 6, 1});
    // The last argument is the contact the value belongs to; left out, the value is the company's.
    // Field 8 has one value on the company and another on contact 2, so a mix-up of owners would
    // show in the dates.
    InsertDateValue("ACME", 7, {2025, 4, 2}, 1);
    InsertDateValue("ACME", 8, {2025, 7, 3}, 2);
    struct Case {
        uint16_t contact;
        bool company;
        std::vector<std::string> rows;
    };
    for (const Case& c : {Case{0, true, {"2025-04-02 Birthday", "2025-06-01 Renewal", "2025-07-03 Renewal"}},
                          Case{0, false, {"2025-06-01 Renewal"}}, Case{1, false, {"2025-04-02 Birthday"}},
                          Case{2, false, {"2025-07-03 Renewal"}}}) {
        Load(c.contact, c.company);
        std::vector<std::string> rows = Dated();
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.rows) << "contact " << c.contact << (c.company ? " of a company" : "");
    }
    Load(0, true);
    ItemNode* contacts = RowOf("Birthday");
    ASSERT_NE(contacts, nullptr);
    // The row came in through the company's list yet still names contact 1. What is later done
    // with the row thus concerns the right person.
    EXPECT_EQ(EntryTaskRow(contacts)->contactNumber, 1) << "a contact's date stays the contact's";
}

TEST_F(EntryTaskListTest, CompletingAndDeletingRows)
{
    const int32_t call = AddEntryTask("ANN", "call", 0);
    const int32_t letter = AddEntryTask("ANN", "letter", 0);
    Load(0, true);

    // A row whose record another user deleted leaves the list and marks nothing done.
    static TaskRecord gone;
    std::memset(&gone, 0, sizeof gone);
    std::memcpy(&gone, &letter, sizeof letter);
    uint32_t length = kTaskRecordSize;
    char key[256] = {};
    // The record is read and then deleted behind the list's back. The "letter" row is still there
    // and holds a position with nothing behind it.
    ASSERT_EQ(GetRecordDirect(kTaskFile, &gone, &length, key, 0, kNoLock, Main()), 0);
    ASSERT_EQ(DeleteRecord(kTaskFile, &gone, &length, key, 0, Main()), 0);
    // The result is false because the only row given had no record left to mark. The row itself is
    // dropped, and "call" must come through untouched.
    EXPECT_FALSE(CompleteEntryTaskRows(HWND(), {RowOf("letter")}));
    EXPECT_EQ(Texts(), std::vector<std::string>{"call"});
    EXPECT_EQ(TaskDone(call), 0);
    const int32_t memo = AddEntryTask("ANN", "memo", 0);
    Load(0, true);

    // Removing rows only keeps the records; deleting takes them.
    DeleteEntryTaskRows(HWND(), {RowOf("call")}, 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"memo"});
    EXPECT_EQ(TaskDone(call), 0);
    DeleteEntryTaskRows(HWND(), {RowOf("memo")}, 2);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(TaskDone(memo), -1);
    // A fresh load tells the two modes apart: "call" was only taken off the list and comes back,
    // "memo" was deleted and does not.
    EXPECT_EQ(Load(0, true), std::vector<std::string>{"call"});
}

TEST_F(EntryTaskListTest, ANewTaskBelongsToTheListsEntry)
{
    // These steps stand in for the user while the task screen is up: control 112 takes the task's
    // text and OK saves it.
    const auto typeAndSave = [](HWND screen) {
        SetDlgItemText(screen, 112, "new task");
        tasks_test::ScreenDriver::Click(screen, IDOK);
    };
    struct Case {
        EntryKey entry;
        std::vector<std::string> listedAgain;
    };
    const Case cases[] = {
        {MakeEntryKey("ACME", 1), {"new task"}},
        {EntryKey{}, {"new task"}},  // the list of tasks of no entry keeps its own too
    };
    const ResourceModule* previous = SetDialogResourceModule(GetResourceModule());
    SetTimeTextParser(&ParseTimeText);  // the program's, as the screen's empty time is read
    std::vector<std::string> boxes;
    // A message box would otherwise wait for an answer. The sink answers OK and keeps the text, so
    // that a failed save can print the reason.
    const MessageBoxAnswerSink previousSink = SetMessageBoxAnswerSink([&boxes](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return IDOK;
    });
    for (const Case& c : cases) {
        FreeItemList();
        EntryTaskSubject subject;
        subject.entry = c.entry;
        // The driver has to exist before the call, since NewEntryTask returns only once the screen
        // has been filled in and closed.
        tasks_test::ScreenDriver driver({typeAndSave});
        ASSERT_TRUE(NewEntryTask(HWND(), subject)) << (boxes.empty() ? "" : boxes[0]);
        // Checked before any reload: NewEntryTask itself puts the new row into the current list.
        EXPECT_EQ(Texts(), std::vector<std::string>{"new task"});
        FreeItemList();
        // Loading afresh proves that the link was stored. In the second case there are two tasks
        // called "new task" on file, but the first belongs to ACME's contact 1, so one row is
        // expected.
        LoadEntryTaskItems(subject, GetTodayDate());
        EXPECT_EQ(Texts(), c.listedAgain) << "the task is the entry's when the list opens again";
    }
    // The sink refers to the local boxes, so it must be taken out before that vector goes away.
    SetMessageBoxAnswerSink(previousSink);
    SetTimeTextParser({});
    SetDialogResourceModule(previous);
}

// The open Hotlist showed a task added from an entry's list only after Refresh;
// a task its range does not take stays off it.
TEST_F(EntryTaskListTest, ANewTaskFromTheEntrysListReachesTheOpenHotlistWhenItsRangeTakesIt)
{
    struct Case {
        CalendarDate from, to;
        const char* text;
        std::vector<std::string> hotlist;
    };
    // Today is 9 March; the first range starts the day after, the second is today,
    // whose build lists the first task too.
    const Case cases[] = {
        {{2025, 3, 10}, {2025, 3, 16}, "outside", {}},
        {{2025, 3, 9}, {2025, 3, 9}, "inside", {"2025-03-09 inside", "2025-03-09 outside"}},
    };
    const ResourceModule* previous = SetDialogResourceModule(GetResourceModule());
    SetTimeTextParser(&ParseTimeText);
    for (const Case& c : cases) {
        BuildCustom(c.from, c.to);
        FreeItemList();
        EntryTaskSubject subject;
        subject.entry = MakeEntryKey("ACME", 1);
        tasks_test::ScreenDriver driver({[&c](HWND screen) {
            SetDlgItemText(screen, 112, c.text);
            tasks_test::ScreenDriver::Click(screen, IDOK);
        }});
        ASSERT_TRUE(NewEntryTask(HWND(), subject));
        // The Hotlist is not rebuilt between NewEntryTask and this read. "inside" can only be here
        // because the call passed it on, while "outside" was already there from BuildCustom.
        std::vector<std::string> rows = Rows();
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.hotlist) << c.text;
    }
    SetTimeTextParser({});
    SetDialogResourceModule(previous);
}

TEST_F(EntryTaskListTest, TheOwnerColumnHasNoWidthInASingleUserFolder)
{
    int edges[kEntryTaskColumnCount];
    for (const bool compact : {true, false}) {
        const int w = compact ? 11 : 21;
        EntryTaskColumnEdges(compact, true, edges);
        EXPECT_EQ(edges[0], w);
        // With compact dates the edges come to 11, 87 and 98; with long ones to 21, 97 and 108.
        EXPECT_EQ(edges[7], w + 76);
        EXPECT_EQ(edges[8], w + 87) << "several users: the owner column shows";
        EntryTaskColumnEdges(compact, false, edges);
        // For a single user, column 7 takes over the 11 units of the owner column. Its edge moves
        // from w + 76 to w + 87, so the last edge stays the same in both kinds of folder.
        EXPECT_EQ(edges[7], w + 87);
        EXPECT_EQ(edges[8], edges[7]) << "one user: the owner column has no width";
    }
}

TEST_F(EntryTaskListTest, TheScreenShowsTheEntrysRowsAndGivesTheFrameBackWhenClosed)
{
    AddEntryTask("ANN", "call", 0);
    AddEntryTask("ANN", "Ann's call", 1);
    EntryTaskSubject subject;
    subject.entry = MakeEntryKey("ACME", 0);
    subject.company = true;
    subject.name = "Acme Ltd";
    HWND frame = HWND(top_);
    ASSERT_TRUE(RegisterListHostClass());
    const ResourceModule* previous = SetDialogResourceModule(GetResourceModule());
    EntryTaskDialog(frame, subject);
    HWND screen = EntryTaskListWindow();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(IsWindowEnabled(frame)) << "the main frame waits while the list is up";
    // Control 102 hosts the list. Two rows are right, as the subject is a company and its
    // contact's task counts too.
    EXPECT_EQ(SendMessage(GetDlgItem(screen, 102), kHostCount, 0, 0), 2);
    EntryTaskDialog(frame, subject);
    EXPECT_EQ(EntryTaskListWindow(), screen) << "only one list at a time";
    SendMessage(screen, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(EntryTaskListWindow());
    EXPECT_TRUE(IsWindowEnabled(frame));
    SetDialogResourceModule(previous);
}

// Fault guarded: the list clips a row from its first character width on, and the
// date was drawn half a character earlier, so "17 December" lost the flag of its
// "1". A row painted under the list's clip is the row painted whole.
TEST_F(EntryTaskListTest, ARowLosesNothingToTheListsClip)
{
    AddEntryTask("ANN", "Call about the renewal", 0);
    EntryTaskSubject subject;
    subject.entry = MakeEntryKey("ACME", 0);
    subject.company = true;
    subject.name = "Acme Ltd";
    ASSERT_TRUE(RegisterListHostClass());
    const ResourceModule* previous = SetDialogResourceModule(GetResourceModule());
    EntryTaskDialog(HWND(top_), subject);
    HWND screen = EntryTaskListWindow();
    ASSERT_TRUE(screen);
    HWND list = GetFirstChildWindow(GetDlgItem(screen, 102));
    ASSERT_TRUE(list);
    // Loading the window's list makes it the current one, so the fixture's own list is put aside
    // first and brought back by the pop. The row and data used below belong to the window and
    // outlast the pop.
    PushItemList();
    ListWindowData* data = LoadListWindowList(list);
    ItemNode* row = GetFirstItem();
    PopItemList();
    if (!data || !row) {
        // FAIL returns at once, so the screen is closed and the resource module put back before
        // it.
        SendMessage(screen, WM_COMMAND, IDCANCEL, 0);
        SetDialogResourceModule(previous);
        FAIL() << "the entry's task is listed";
    }
    // The list keeps its row painter as a plain word. Calling it directly paints a single row
    // without the window's own painting and clipping.
    const auto painter = reinterpret_cast<ListRowPainter>(data->list.ownerWord1);
    ASSERT_TRUE(painter);
    // The right edge of the third column, so the picture takes in the date and the two columns
    // after it.
    const int width = data->columns[2].rightEdgePx;
    const int height = data->rowHeight;
    // The row's ink, painted with or without the list's clip.
    const auto paint = [&](bool clipped) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
        HGDIOBJ kept = SelectObject(dc, bitmap);
        RECT all{0, 0, width, height};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &all, white);
        DeleteObject(white);
        SelectObject(dc, data->font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        // The clip is undone before the pixels are read. GetPixel gives no real colour outside the
        // clip region, so the left margin would differ between the two pictures even with nothing
        // cut off.
        const int saved = SaveDC(dc);
        if (clipped) IntersectClipRect(dc, data->charWidth, 0, width, height);
        painter(list, row, 0, 1, dc, data->charWidth, height - 3, data->lineHeight, data->columns.data(), 0);
        RestoreDC(dc, saved);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(dc, x, y));
        // A bitmap still selected into a device context cannot be deleted, so the old one goes
        // back in first.
        SelectObject(dc, kept);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return pixels;
    };
    const std::vector<COLORREF> whole = paint(false);
    // Two blank pictures would also be equal. This makes sure that the painter has drawn something
    // before the comparison counts.
    EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [](COLORREF c) { return c != RGB(255, 255, 255); }));
    EXPECT_EQ(paint(true), whole);
    SendMessage(screen, WM_COMMAND, IDCANCEL, 0);
    SetDialogResourceModule(previous);
}

// What the shell's column store was asked for.
struct ColumnStoreCalls {
    // The store takes plain functions, which cannot carry state of their own, so the calls are
    // gathered in a static list. It has to be cleared before each case.
    static inline std::vector<std::string> calls;
    static int Save(HWND, int text, int) { calls.push_back("save " + std::to_string(text)); return 1; }
    static int Load(HWND, int text, int, int) { calls.push_back("load " + std::to_string(text)); return 1; }
};

TEST_F(EntryTaskListTest, TheScreenKeepsItsColumnWidthsAndTakesTheDateForm)
{
    AddEntryTask("ANN", "call", 0);
    EntryTaskSubject subject;
    subject.entry = MakeEntryKey("ACME", 1);
    subject.name = "Ann Acme";
    ASSERT_TRUE(RegisterListHostClass());
    const ResourceModule* previous = SetDialogResourceModule(GetResourceModule());
    SetEntryTaskColumnStore({&ColumnStoreCalls::Save, &ColumnStoreCalls::Load});
    const int16_t keptDates = CompactDates;
    const int16_t keptUsers = MultiUserFolder;
    struct Case {
        int16_t compact;
        int16_t severalUsers;
        int dateEdge;
        const char* store;
    };
    for (const Case& c : {Case{1, 0, 11, "4055"}, Case{0, 1, 21, "4056"}}) {
        // Both settings are globals and are set before the screen opens, as the column layout and
        // the choice of store text follow from them. The old values go back after the loop.
        CompactDates = c.compact;
        MultiUserFolder = c.severalUsers;
        ColumnStoreCalls::calls.clear();
        EntryTaskDialog(HWND(top_), subject);
        HWND screen = EntryTaskListWindow();
        ASSERT_TRUE(screen);
        HWND list = GetFirstChildWindow(GetDlgItem(screen, 102));
        ASSERT_TRUE(list);
        // At least, not exactly: the column may grow past 11 or 21 to hold the widest date in the
        // list's font.
        EXPECT_GE(GetListColumnEdges(list)[0].rightEdge, c.dateEdge) << "dates in the user's form";
        // Regression: the column's characters were narrower than a date in the list's
        // font, and "16 December" showed as "l6 December" beside the icon. Every date
        // of the year shows whole after the icon.
        const ListWindowData* data = GetListWindowData(list);
        HDC dc = GetDC(list);
        HFONT kept = SelectObject(dc, data->font);
        int widest = 0;
        char date[kDateTextSize] = {};
        for (int month = 1; month <= 12; ++month)
            for (int day = 22; day <= 28; ++day) {
                const int length = FormatDateText(date, 2026, month, day, kDateLongForm);
                SIZE size{};
                GetTextExtentPoint32(dc, date, length, &size);
                widest = std::max<int>(widest, size.cx);
            }
        SelectObject(dc, kept);
        ReleaseDC(list, dc);
        // The room needed is one character of margin, the icon scaled to the line height, and the
        // widest date.
        EXPECT_GE(GetListColumnWidthPx(list, 0),
                  data->charWidth + FittedBitmapWidth(GetListBitmap(1), data->lineHeight) + widest);
        EXPECT_EQ(GetListColumnWidthPx(list, kEntryTaskOwnerColumn) == 0, c.severalUsers == 0)
            << "the owner column shows only in a folder of several users";
        SendMessage(screen, WM_COMMAND, IDCANCEL, 0);
        // Compared only after the screen has closed, since closing it is what saves the widths.
        // One load and one save, in that order and under the same number, show that both ends use
        // the same set.
        EXPECT_EQ(ColumnStoreCalls::calls,
                  (std::vector<std::string>{std::string("load ") + c.store, std::string("save ") + c.store}));
    }
    CompactDates = keptDates;
    MultiUserFolder = keptUsers;
    SetEntryTaskColumnStore({});
    SetDialogResourceModule(previous);
}

TEST_F(EntryTaskListTest, TheListTakesTheEntryOfTheActiveCalendarRow)
{
    AddEntryTask("ANN", "call", 0);
    AddEntryTask("ANN", "Ann's call", 1);
    InsertTestTask("ANN", "loose end", {2025, 3, 12}, 0, EntryKey{}, 0);
    ASSERT_TRUE(RegisterListHostClass());
    const ResourceModule* previous = SetDialogResourceModule(GetResourceModule());
    struct Case {
        int answer;
        bool linked;
        bool opens;
        const char* caption;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {1, true, true, "Tasks of Ann Acme", {"Ann's call"}},  // the row's contact, not the company
        {1, false, true, "Tasks", {"loose end"}},              // a row of no entry: the tasks of none
        {0, false, false, "", {}},                              // no row, or an entry the user may not open
    };
    for (const Case& c : cases) {
        // The seam's lambda captures nothing, so it can reach the current case only through static
        // variables. They are assigned on each round because a static is initialised just once.
        static int answer;
        static bool linked;
        answer = c.answer;
        linked = c.linked;
        EntryTaskCalendarSeams seams;
        seams.activeViewEntry = [](EntryKey* entry) {
            *entry = linked ? MakeEntryKey("ACME", 1) : EntryKey{};
            return answer;
        };
        SetEntryTaskCalendarSeams(seams);
        ShowEntryTaskList(HWND(top_));
        HWND screen = EntryTaskListWindow();
        EXPECT_EQ(bool(screen), c.opens) << "calendar answer " << c.answer;
        // The third case opens no screen, so there is no caption or list to check and nothing to
        // close.
        if (!screen) continue;
        const std::string caption = GetWindowText(screen);
        // Only the part before the first comma is compared; whatever the caption adds after it is
        // left open.
        EXPECT_EQ(caption.substr(0, caption.find(',')), c.caption);
        HWND list = GetFirstChildWindow(GetDlgItem(screen, 102));
        ASSERT_TRUE(list);
        std::vector<std::string> rows;
        PushItemList();
        LoadListWindowList(list);
        for (ItemNode* node = GetFirstItem(); node; node = node->next) rows.push_back(EntryTaskRow(node)->text);
        PopItemList();
        EXPECT_EQ(rows, c.rows) << c.caption;
        SendMessage(screen, WM_COMMAND, IDCANCEL, 0);
    }
    SetDialogResourceModule(previous);
}

// The list may be the first screen of the session to need the list host, and
// the frame it disables holds it: it must still open and answer the user.
TEST_F(EntryTaskListTest, TheScreenOpensFirstInTheSessionAndAnswersOverTheWaitingFrame)
{
    AddEntryTask("ANN", "call", 0);
    // An earlier test may have registered the class already, which would hide a screen that relies
    // on others to do so.
    UnregisterClass(kListHostClass);
    const ResourceModule* previous = SetDialogResourceModule(GetResourceModule());
    EntryTaskCalendarSeams seams;
    seams.activeViewEntry = [](EntryKey* entry) {
        *entry = MakeEntryKey("ACME", 0);
        return 1;
    };
    SetEntryTaskCalendarSeams(seams);
    HWND frame = HWND(top_);
    top_->show();
    ShowEntryTaskList(frame);
    HWND screen = EntryTaskListWindow();
    ASSERT_TRUE(screen) << "the list registers its list host itself";
    EXPECT_FALSE(IsWindowEnabled(frame));
    EXPECT_TRUE(IsWindowEnabled(screen)) << "the screen is not taken down with its frame";
    for (int button : {103, 104, 105, 106, IDCANCEL})
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(screen, button))) << "button " << button;
    // Other tests close the screen with a WM_COMMAND message, which gets through whether or not
    // the button is enabled. Going through the widget makes the enabled state count.
    auto* close = qobject_cast<QAbstractButton*>(GetDlgItem(screen, IDCANCEL).widget());
    ASSERT_TRUE(close);
    close->click();  // a click, as the user gives it: a disabled button takes none
    EXPECT_FALSE(EntryTaskListWindow());
    EXPECT_TRUE(IsWindowEnabled(frame));
    SetDialogResourceModule(previous);
}

}  // namespace
}  // namespace hotlist_test
