// The Journal: its windows of dates, the loader that lists the user's journal
// notes newest first, the rows, and the operations on the list.

#include "calendar/tests/calendar_fixture.h"

#include <QApplication>
#include <QProcess>
#include <QIcon>
#include <QTemporaryDir>
#include <QComboBox>
#include <QWidget>

#include <string>
#include <vector>

#include "calendar/journal_dialogs.h"
#include "calendar/journal_items.h"
#include "calendar/journal_list.h"
#include "calendar/journal_loader.h"
#include "calendar/journal_window.h"
#include "addressbook/windows/personal_window.h"
#include "core/main_frame_seams.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/app.h"
#include "platform/ui/document.h"
#include "platform/ui/frames.h"
#include "platform/ui/menus.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/print_dialogs.h"
#include "printing/printer_device.h"
#include "core/memory.h"
#include "data/note_records.h"
#include "framework/list_window.h"
#include "framework/tests/loader_fixture.h"

namespace calendar_test {
namespace {

// Writes a date with fixed widths and the year first, so that a bound reads the same in the
// expectation and in a failure message. A date of zeros, the open lower bound, gives "0000-00-00".
std::string Day(CalendarDate d)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

// Milliseconds of 10:00 UTC on a day.
int64_t TenOClock(int year, int month, int day)
{
    // std::tm counts years from 1900 and months from 0, so 10 March 2025 becomes 125, 2 and 10.
    // timegm reads the fields as UTC, which keeps the result independent of the machine's time
    // zone.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 10;
    // The seconds are widened to 64 bits before the multiplication, so the milliseconds cannot
    // overflow a narrower type.
    return int64_t{timegm(&t)} * 1000;
}

TEST(JournalFilters, WindowsOfDatesOnFixedDays)
{
    // Weeks run from Monday to Sunday, both included: Sunday 9 March 2025 still belongs to the
    // week from the 3rd, and Monday the 10th starts a new one. The other rows cross a year's end,
    // take the length of February from the leap year and leave the lower bound open for List All.
    struct Case {
        const char* name;
        int command;
        CalendarDate today;
        int mode;
        const char* start;
        const char* end;
    } cases[] = {
        {"This Week on a Sunday", kJournalThisWeek, {2025, 3, 9}, JournalFilter::kDateWindow, "2025-03-03", "2025-03-09"},
        {"This Week on a Monday", kJournalThisWeek, {2025, 3, 10}, JournalFilter::kDateWindow, "2025-03-10", "2025-03-16"},
        {"Yesterday on 1 January", kJournalYesterday, {2026, 1, 1}, JournalFilter::kDateWindow, "2025-12-31", "2025-12-31"},
        {"Today", kJournalToday, {2025, 3, 9}, JournalFilter::kDateWindow, "2025-03-09", "2025-03-09"},
        {"This Month in a leap February", kJournalThisMonth, {2024, 2, 10}, JournalFilter::kDateWindow, "2024-02-01",
         "2024-02-29"},
        {"List All", kJournalListAll, {2025, 3, 9}, JournalFilter::kNoLowerBound, "0000-00-00", "9999-12-31"},
    };
    for (const Case& c : cases) {
        JournalFilter filter;
        ASSERT_TRUE(JournalFilterForCommand(c.command, c.today, &filter)) << c.name;
        EXPECT_EQ(filter.mode, c.mode) << c.name;
        EXPECT_EQ(Day(filter.start), c.start) << c.name;
        EXPECT_EQ(Day(filter.end), c.end) << c.name;
        // Type 0 means notes of any type, as the text search further down shows.
        EXPECT_EQ(filter.noteType, 0) << c.name;
    }
    JournalFilter filter;
    EXPECT_FALSE(JournalFilterForCommand(kJournalUnsetFilter, {2025, 3, 9}, &filter)) << "10162 names no window";
    EXPECT_FALSE(JournalFilterForCommand(kJournalSearchDates, {2025, 3, 9}, &filter)) << "a search has its dialog";
}

// The dots depend on the length reached, not on whether anything was lost. 511 characters stay as
// they are; 512 are kept in full and still get dots; of 600 the first 512 are kept, with dots
// after them.
TEST(JournalItems, TheTextIsCutAt512WithDots)
{
    struct Case {
        int length;
        bool dots;
    } cases[] = {{511, false}, {512, true}, {600, true}};
    auto note = std::make_unique<NoteRecord>();
    for (const Case& c : cases) {
        // Clearing the record first also supplies the terminator behind the x's and removes the
        // longer or shorter text of the case before.
        std::memset(note.get(), 0, sizeof *note);
        std::memset(note->text, 'x', static_cast<size_t>(c.length));
        JournalItem* item = MakeJournalItem(*note, 7);
        ASSERT_NE(item, nullptr);
        const std::string expected = std::string(std::min(c.length, kJournalTextLength), 'x') + (c.dots ? "..." : "");
        EXPECT_EQ(std::string(item->text), expected) << c.length;
        // The item was never put into a list, so the test has to release it itself.
        FreeMemory(item);
    }
}

// A note of `entry` in its owner's name (a user's id makes it his journal note),
// or written by and owned by `writer`; its position.
uint32_t InsertNote(const char* entry, const char* text, CalendarDate date, ClockTime time, uint16_t type = 0,
                    const char* writer = nullptr, uint16_t privateFlag = 0)
{
    auto note = std::make_unique<NoteRecord>();
    InitNoteRecord(note.get());
    CopyTextField(note->entry.IDentification, sizeof note->entry.IDentification, entry);
    // Without a writer the owner is the entry itself, which is what makes the note a journal note.
    // With a writer, both owner fields name him, while the note still hangs on the entry's id.
    CopyTextField(note->owner, sizeof note->owner, writer ? writer : entry);
    if (writer) CopyTextField(note->accessOwner, sizeof note->accessOwner, writer);
    note->noteFlag = privateFlag;
    note->noteType = type;
    note->noteDateValue = date;
    note->noteTimeValue = time;
    std::strncpy(note->text, text, sizeof note->text - 1);
    // The record has a variable length: the fixed part up to the text plus the characters, without
    // the terminator. A text of 5 characters is stored as kNoteTextOffset + 5 bytes.
    uint32_t length = static_cast<uint32_t>(std::strlen(note->text)) + kNoteTextOffset;
    char key[256] = {};
    // EXPECT is used because ASSERT needs a function that returns nothing, and this one returns
    // the position.
    EXPECT_EQ(InsertRecord(kNoteFile, note.get(), &length, key, 0, MainFileTable()), 0);
    uint32_t position = 0;
    length = sizeof position;
    // The insert has made the new note current, so its position must be asked for before another
    // call moves on. Tests use it later to read exactly this note.
    GetRecordPosition(kNoteFile, &position, &length, key, 0, MainFileTable());
    return position;
}

// Runs the list and its loader in a plain host window, without the Journal's view, document or
// frame. The searches' dialogs are replaced by runner functions, and the loading is driven to its
// end by List.
class JournalTest : public CalendarTest {
 protected:
    void SetUp() override
    {
        CalendarTest::SetUp();
        if (HasFatalFailure()) return;
        // This open belongs to the test, for inserting its notes, and is closed in TearDown.
        // OpenJournalFiles below opens the file once more for the list, which gives that one back
        // when it is destroyed.
        ASSERT_EQ(Open(kNoteFile), 0);
        ASSERT_TRUE(RegisterListWindowClasses());
        WNDCLASS host;
        host.lpszClassName = "TestJournalHost";
        host.lpfnWndProc = &PlainHostProc;
        RegisterClass(host);
        ResetItemList();
        top_ = new QWidget;
        top_->resize(900, 400);
        view_ = CreateWindowEx(0, "TestJournalHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 880, 300, HWND(top_), 1);
        ASSERT_EQ(OpenJournalFiles(), 0);
        list_ = CreateJournalList(view_);
        ASSERT_TRUE(list_);
    }
    void TearDown() override
    {
        // The loader is stopped before the window it fills goes away. The runners are reset
        // because they are set outside the fixture and would otherwise reach into the next test.
        // Deleting top_ takes the host and the list with it, and after that the test gives back
        // its own open of the note file.
        StopJournalLoader(1);
        SetJournalSearchRunner(nullptr);
        SetJournalEntryRunner(nullptr);
        delete top_;
        ResetItemList();
        CloseDataFile(kNoteFile, Main());
        CalendarTest::TearDown();
    }

    // Lists the command's notes to the end through the idle step.
    int List(int command)
    {
        // The status is that of the start: 0 when loading begins, -1 when a search is cancelled or
        // the command names no filter. The loop repeats the loader's step until it reports nothing
        // left, and the limit of 10000 keeps a loader that never finishes from hanging the test.
        const int status = StartJournalLoader(list_, command);
        for (int guard = 0; guard < 10000 && FreeJournalLoader(1); ++guard) {
        }
        return status;
    }
    // The rows as the list shows them: "date hh:mm:ss text".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        // The item list is shared, so the one in use is set aside while the window's list is
        // loaded into its place. The pop at the end brings it back, and the rows must have been
        // copied as strings by then.
        PushItemList();
        LoadListWindowList(list_);
        for (ItemNode* node = GetFirstItem(); node; node = node->next) {
            const JournalItem* item = JournalRow(node);
            char text[64];
            std::snprintf(text, sizeof text, "%s %02d:%02d:%02d ", Day(item->date).c_str(), item->time.hour,
                          item->time.minute, item->time.second);
            rows.push_back(text + std::string(item->text));
        }
        PopItemList();
        return rows;
    }

    // Null until SetUp gets this far, so that TearDown can delete it after an early return.
    QWidget* top_ = nullptr;
    HWND view_;
    HWND list_;
};

TEST_F(JournalTest, ListAllShowsOnlyTheUsersOwnJournalNewestFirst)
{
    // The notes go in out of date order, and two share a day, so that the order of the rows shows
    // sorting by date and then by time, both downwards. The notes under BOB and ACME are newer
    // still and must be missing.
    InsertNote("ANN", "older", {2025, 1, 5}, At(9, 0), 1);
    InsertNote("ANN", "newer", {2025, 3, 1}, At(8, 30));
    InsertNote("ANN", "same day later", {2025, 3, 1}, At(17, 0), 2);
    InsertNote("BOB", "bob's journal", {2025, 3, 2}, At(9, 0));
    InsertNote("ACME", "a note of an entry", {2025, 3, 2}, At(9, 0));
    List(kJournalListAll);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2025-03-01 17:00:00 same day later", "2025-03-01 08:30:00 newer",
                                                "2025-01-05 09:00:00 older"}));
    PushItemList();
    LoadListWindowList(list_);
    // The last row is "older" with type 1 and the first is "same day later" with type 2, so 1 is
    // shown as "Merge" and 2 as "Call".
    EXPECT_STREQ(JournalRow(GetLastItem())->typeName, "Merge");
    EXPECT_STREQ(JournalRow(GetFirstItem())->typeName, "Call");
    PopItemList();
}

TEST_F(JournalTest, ThisWeekKeepsTheLastMomentOfSundayAndNotTheNextDay)
{
    // The four notes stand one second apart in pairs around the two ends of the week: 9 March
    // 23:59:59 is out, 10 March 00:00:00 is in, 16 March 23:59:59 is in and 17 March 00:00:00 is
    // out.
    InsertNote("ANN", "sunday before", {2025, 3, 9}, {23, 59, 59});
    InsertNote("ANN", "monday first", {2025, 3, 10}, {0, 0, 0});
    InsertNote("ANN", "sunday last", {2025, 3, 16}, {23, 59, 59});
    InsertNote("ANN", "next monday", {2025, 3, 17}, {0, 0, 0});
    // Today is Monday 10 March.
    List(kJournalThisWeek);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2025-03-16 23:59:59 sunday last", "2025-03-10 00:00:00 monday first"}));
    // On the Sunday the week is the same.
    SetNow(TenOClock(2025, 3, 16));
    List(kJournalThisWeek);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2025-03-16 23:59:59 sunday last", "2025-03-10 00:00:00 monday first"}));
}

TEST_F(JournalTest, YesterdayOnNewYearsDayListsTheLastDayOfTheYearBefore)
{
    InsertNote("ANN", "old year's eve", {2025, 12, 31}, {23, 59, 59});
    InsertNote("ANN", "the day before", {2025, 12, 30}, At(12, 0));
    InsertNote("ANN", "new year", {2026, 1, 1}, At(0, 1));
    SetNow(TenOClock(2026, 1, 1));
    List(kJournalYesterday);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2025-12-31 23:59:59 old year's eve"}));
}

TEST_F(JournalTest, ALongNoteIsListedWithDots)
{
    InsertNote("ANN", std::string(512, 'a').c_str(), {2025, 3, 1}, At(9, 0));
    InsertNote("ANN", std::string(2000, 'b').c_str(), {2025, 3, 2}, At(9, 0));
    List(kJournalListAll);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2025-03-02 09:00:00 " + std::string(512, 'b') + "...",
                                                "2025-03-01 09:00:00 " + std::string(512, 'a') + "..."}));
}

// The runner below captures nothing, so the filter it hands out passes through this variable,
// which is set before each search.
JournalFilter wantedSearch;

TEST_F(JournalTest, SearchesByTextAndByTypeAndACancelledOneKeepsTheList)
{
    InsertNote("ANN", "budget call", {2025, 3, 1}, At(9, 0), 1);
    InsertNote("ANN", "budget meeting", {2025, 3, 2}, At(9, 0), 2);
    InsertNote("ANN", "lunch meeting", {2025, 3, 3}, At(9, 0), 2);
    InsertNote("ANN", "budget in february", {2025, 2, 3}, At(9, 0), 2);
    // Takes the place of the search dialog. A result of 1 means that the filter was filled in and
    // accepted; 0, as in the runner set later, means that the user cancelled.
    SetJournalSearchRunner([](HWND, int, JournalFilter* filter) {
        *filter = wantedSearch;
        return 1;
    });
    // "BUDGET" finds "budget", so case does not count in a text search. A type of 0 lets each note
    // through, while 2 drops "budget call", which has type 1. The words call and meeting are just
    // part of the texts; the filter compares the number. The date searches leave the text empty
    // and are limited by their two dates and the type.
    struct Case {
        const char* name;
        int command;
        JournalFilter filter;
        std::vector<std::string> rows;
    } cases[] = {
        {"text, all types", kJournalSearchText, {JournalFilter::kTextSearch, {}, {}, 0, "BUDGET"},
         {"2025-03-02 09:00:00 budget meeting", "2025-03-01 09:00:00 budget call",
          "2025-02-03 09:00:00 budget in february"}},
        {"text of meetings", kJournalSearchText, {JournalFilter::kTextSearch, {}, {}, 2, "budget"},
         {"2025-03-02 09:00:00 budget meeting", "2025-02-03 09:00:00 budget in february"}},
        {"meetings of March", kJournalSearchDates, {JournalFilter::kDateWindow, {2025, 3, 1}, {2025, 3, 31}, 2, ""},
         {"2025-03-03 09:00:00 lunch meeting", "2025-03-02 09:00:00 budget meeting"}},
        {"all dates of calls", kJournalSearchDates, {JournalFilter::kDateWindow, {0, 0, 0}, {9999, 12, 31}, 1, ""},
         {"2025-03-01 09:00:00 budget call"}},
    };
    for (const Case& c : cases) {
        wantedSearch = c.filter;
        EXPECT_EQ(List(c.command), 0) << c.name;
        EXPECT_EQ(Rows(), c.rows) << c.name;
    }
    SetJournalSearchRunner([](HWND, int, JournalFilter*) { return 0; });
    // Both refusals must come before the old rows are cleared, so the list still shows the result
    // of the last case, the single call.
    EXPECT_EQ(List(kJournalSearchText), -1);
    EXPECT_EQ(Rows(), cases[3].rows) << "a cancelled search leaves the list as it was";
    EXPECT_EQ(List(kJournalUnsetFilter), -1);
    EXPECT_EQ(Rows(), cases[3].rows) << "10162 leaves the list as it was";
}

TEST_F(JournalTest, TheFilesCloseWithTheList)
{
    // With n opens at the start, the extra OpenJournalFiles gives n + 1, the destroyed list takes
    // it back to n, and the explicit close goes to n - 1. The second open is needed so that the
    // handler's close and the explicit one can each be seen on its own.
    const int notes = Main()[kNoteFile].openCount;
    const int users = Main()[kUsersFile].openCount;
    ASSERT_EQ(OpenJournalFiles(), 0);
    EXPECT_EQ(Main()[kNoteFile].openCount, notes + 1);
    EXPECT_EQ(Main()[kUsersFile].openCount, users + 1);
    DestroyWindow(list_);
    EXPECT_EQ(Main()[kNoteFile].openCount, notes) << "the list's destroy handler";
    CloseJournalFiles(HWND());
    EXPECT_EQ(Main()[kNoteFile].openCount, notes - 1);
    EXPECT_EQ(Main()[kUsersFile].openCount, users - 1);
}

// ---- The window ------------------------------------------------------------------------------

void Type(HWND screen, int id, const char* text) { SetDlgItemText(screen, id, text); }

// Runs the Journal as the program does: a main frame, the document template, the view with its
// combo box, and the real dialogs, which ScreenDriver fills in. Commands are sent to the main
// frame or the view, and the loading is then run to its end.
class JournalWindowTest : public CalendarTest {
 protected:
    void SetUp() override
    {
        CalendarTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Open(kNoteFile), 0);
        FolderIsOpen = 1;
        app_ = std::make_unique<CWinApp>();
        main_ = new TestMainFrame;
        app_->m_pMainWnd = main_;
        app_->AddDocTemplate(CreateJournalTemplate(145));
        main_->resize(900, 600);
        main_->show();
        SetMainFrameWindowSource([this] { return HWND(main_); });
        // The command makes a window only when no Journal is open, so at most one view exists and
        // OpenJournalView names it without doubt.
        main_->MapCommand(kOpenJournalCommand, [this] {
            if (!OpenJournalView()) app_->GetDocTemplates().front()->OpenDocumentFile({});
        });
        // Records each change to the Window menu as command and flags, in place of a real menu.
        // The test that checks the menu looks at the last entry.
        SetJournalWindowMenuSeam([this](unsigned command, unsigned flags) { windowMenu.emplace_back(command, flags); });
    }
    void TearDown() override
    {
        // The view is closed while its frame, the main frame and the application still exist. The
        // two seams are cleared before the main frame is deleted, because their functions use this
        // fixture and main_.
        if (CDiaryView* view = OpenJournalView()) Close(view);
        SetJournalWindowMenuSeam({});
        SetMainFrameWindowSource({});
        delete main_;
        app_.reset();
        Pump();
        StopJournalLoader(1);
        FolderIsOpen = 0;
        CloseDataFile(kNoteFile, Main());
        CalendarTest::TearDown();
    }

    uint32_t AddNote(const char* text, CalendarDate date, ClockTime time, uint16_t type = 0)
    {
        return InsertNote("ANN", text, date, time, type);
    }
    CDiaryView* OpenWindow()
    {
        main_->SendMessage(WM_COMMAND, kOpenJournalCommand);
        Finish();
        // Null when no Journal came up, so tests check the result before using it.
        return OpenJournalView();
    }
    // Lets the loading run to its end.
    static void Finish()
    {
        // The window's own messages are handled first, since they can start the loading; then the
        // loader is stepped to its end, with the same limit against hanging as in JournalTest.
        Pump();
        for (int guard = 0; guard < 10000 && FreeJournalLoader(1); ++guard) {
        }
    }
    static void Close(CDiaryView* view)
    {
        // The close goes to the frame around the view, as when the user closes the window, and the
        // pump lets what follows from it run before the test looks at the result.
        if (CFrameWnd* frame = view->GetParentFrame()) frame->SendMessage(WM_CLOSE, 0, 0);
        Pump();
    }
    // The texts of the rows in list order.
    static std::vector<std::string> Texts(HWND list)
    {
        std::vector<std::string> texts;
        PushItemList();
        LoadListWindowList(list);
        for (ItemNode* node = GetFirstItem(); node; node = node->next) texts.emplace_back(JournalRow(node)->text);
        PopItemList();
        return texts;
    }
    static std::string ComboText(CDiaryView* view) { return QStringToAnsi(view->FilterCombo()->currentText()); }
    // Fires an event of the list as the user would and runs any loading it starts, so the caller
    // can read the rows straight away.
    static void Event(CDiaryView* view, int code)
    {
        FireListWindowEvent(code, view->GetListWindow(), 0xFFFF, 0, nullptr);
        Finish();
    }
    // The notes stored under the user's id, as their texts.
    std::vector<std::string> StoredJournal()
    {
        std::vector<std::string> texts;
        auto note = std::make_unique<NoteRecord>();
        char key[256] = {};
        uint32_t length = sizeof *note;
        for (int status = GetVariableRecord(rm::kGetFirst, kNoteFile, note.get(), &length, key, 3, kNoLock, Main());
             status == 0;
             status = GetVariableRecord(rm::kGetNext, kNoteFile, note.get(), &length, key, 3, kNoLock, Main())) {
            // Four characters take in the terminator, so the id must be exactly "ANN"; "ANNA"
            // would not match. The writer is not looked at here.
            if (std::strncmp(note->entry.IDentification, "ANN", 4) == 0) texts.emplace_back(note->text);
            // The length goes in as the room in the buffer and comes back as the size read.
            // Without the reset, a longer note after a short one would not fit.
            length = sizeof *note;
        }
        return texts;
    }

    std::unique_ptr<CWinApp> app_;
    TestMainFrame* main_ = nullptr;
    std::vector<std::pair<unsigned, unsigned>> windowMenu;
};

TEST_F(JournalWindowTest, OpensOnListAllTitledJournalAndGivesBackItsMenuItemOnClosing)
{
    AddNote("first", {2025, 3, 1}, At(9, 0));
    AddNote("second", {2025, 3, 2}, At(9, 0));
    CDiaryView* view = OpenWindow();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Texts(view->GetListWindow()), (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(ComboText(view), "List All");
    EXPECT_EQ(view->FilterCombo()->count(), 5);
    EXPECT_EQ(QStringToAnsi(view->GetParentFrame()->GetWidget()->windowTitle()), "Journal");
    EXPECT_EQ(GetWindowTableSlot(kKindJournal), view->GetSafeHwnd());
    // The menu item is greyed while the window is open and gets flags of 0 again once it has
    // closed.
    EXPECT_EQ(windowMenu.back(), std::make_pair(10014u, unsigned{MF_GRAYED}));
    // Choosing the shown filter again reads the list again.
    AddNote("third", {2025, 3, 3}, At(9, 0));
    // The combo box sends activated even when the choice stays the same, unlike its signal for a
    // changed index. The view has to rely on it for choosing the same filter again to reload the
    // list.
    emit view->FilterCombo()->activated(view->FilterCombo()->currentIndex());
    Finish();
    EXPECT_EQ(Texts(view->GetListWindow()), (std::vector<std::string>{"third", "second", "first"}));
    // Counts the test's own open and the Journal's, so closing the window must take away exactly
    // one.
    const int notesOpen = Main()[kNoteFile].openCount;
    Close(view);
    EXPECT_EQ(OpenJournalView(), nullptr);
    EXPECT_EQ(Main()[kNoteFile].openCount, notesOpen - 1) << "the files close with the list";
    EXPECT_EQ(windowMenu.back(), std::make_pair(10014u, 0u));
}

TEST_F(JournalWindowTest, AfterASearchTheComboShowsListAll)
{
    // Two notes of today and one of last year. The search starts from the Today filter, but its
    // result includes last year's note: it goes through the whole journal, not just the rows shown
    // before.
    AddNote("budget today", kMonday, At(9, 0));
    AddNote("lunch today", kMonday, At(12, 0));
    AddNote("budget last year", {2024, 5, 1}, At(9, 0));
    CDiaryView* view = OpenWindow();
    ASSERT_NE(view, nullptr);
    view->SendMessage(WM_COMMAND, kJournalToday);
    Finish();
    EXPECT_EQ(ComboText(view), "Today");
    EXPECT_EQ(Texts(view->GetListWindow()), (std::vector<std::string>{"lunch today", "budget today"}));
    {
        // Each driver lives in a block of its own, so its steps end with the search they belong
        // to.
        ScreenDriver driver({[](HWND screen) {
            Type(screen, kJournalSearchTextField, "budget");
            ScreenDriver::Click(screen, IDOK);
        }});
        view->SendMessage(WM_COMMAND, kJournalSearchText);
        Finish();
        EXPECT_EQ(driver.Handled(), 1);
    }
    EXPECT_EQ(Texts(view->GetListWindow()), (std::vector<std::string>{"budget today", "budget last year"}));
    EXPECT_EQ(ComboText(view), "List All");
    // The document goes back to List All together with the combo box, so the two agree even though
    // the rows are those of the search.
    EXPECT_EQ(view->GetDiaryDocument()->Filter(), kJournalListAll);
    // A cancelled search changes neither.
    {
        ScreenDriver driver({[](HWND screen) { ScreenDriver::Click(screen, IDCANCEL); }});
        view->SendMessage(WM_COMMAND, kJournalSearchDates);
        Finish();
    }
    EXPECT_EQ(Texts(view->GetListWindow()), (std::vector<std::string>{"budget today", "budget last year"}));
}

TEST_F(JournalWindowTest, TheDateSearchRefusesAFromDateAfterTheToDate)
{
    AddNote("in march", {2025, 3, 5}, At(9, 0));
    AddNote("in february", {2025, 2, 5}, At(9, 0));
    CDiaryView* view = OpenWindow();
    ASSERT_NE(view, nullptr);
    bool stayedOpen = false;
    ScreenDriver driver({[&](HWND screen) {
        char from[kDateTextSize] = {}, to[kDateTextSize] = {};
        // The dates are typed in the program's own date format, made by FormatDate, so the test
        // does not depend on a particular one. The variable from starts with the later date, 31
        // March, which makes the first attempt invalid.
        FormatDate({2025, 3, 31}, from, 0);
        FormatDate({2025, 3, 1}, to, 0);
        Type(screen, kJournalFromField, from);
        Type(screen, kJournalToField, to);
        ScreenDriver::Click(screen, IDOK);
        // If the dialog were closed by the refusal, it would no longer be the active modal window.
        // After this the two texts are swapped and the same dialog accepts them as 1 to 31 March,
        // which takes in the 5th of March and leaves out the 5th of February.
        stayedOpen = QApplication::activeModalWidget() == screen.widget();
        Type(screen, kJournalFromField, to);
        Type(screen, kJournalToField, from);
        ScreenDriver::Click(screen, IDOK);
    }});
    view->SendMessage(WM_COMMAND, kJournalSearchDates);
    Finish();
    EXPECT_TRUE(stayedOpen);
    // One box for the refused order of dates; the accepted search adds none.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Texts(view->GetListWindow()), (std::vector<std::string>{"in march"}));
}

TEST_F(JournalWindowTest, WritesChangesAndDeletesEntries)
{
    CDiaryView* view = OpenWindow();
    ASSERT_NE(view, nullptr);
    {
        ScreenDriver driver({[](HWND screen) {
            Type(screen, kJournalEntryTextField, "met the bank");
            ScreenDriver::Click(screen, IDOK);
        }});
        Event(view, kListEventNew);
    }
    EXPECT_EQ(Texts(view->GetListWindow()), (std::vector<std::string>{"met the bank"}));
    EXPECT_EQ(StoredJournal(), (std::vector<std::string>{"met the bank"}));
    {
        auto note = std::make_unique<NoteRecord>();
        char key[256] = {};
        uint32_t length = sizeof *note;
        ASSERT_EQ(GetVariableRecord(rm::kGetFirst, kNoteFile, note.get(), &length, key, 3, kNoLock, Main()), 0);
        // A journal entry belongs to no address entry, so its contact number is 0. It is marked
        // private and dated with the current day without the user having set either.
        EXPECT_EQ(note->entry.Contact_Number, 0);
        EXPECT_EQ(note->noteFlag, 1) << "private to its writer";
        EXPECT_EQ(CompareDates(note->noteDateValue, kMonday), 0);
    }
    // An empty text writes nothing.
    {
        ScreenDriver driver({[](HWND screen) { ScreenDriver::Click(screen, IDOK); }});
        Event(view, kListEventNew);
    }
    EXPECT_EQ(StoredJournal().size(), 1u);
    {
        ScreenDriver driver({[](HWND screen) {
            Type(screen, kJournalEntryTextField, "met the bank manager");
            ScreenDriver::Click(screen, IDOK);
        }});
        // The event works on the list's current row, the entry just written. The note is changed
        // in place: one row and one stored note remain.
        Event(view, kListEventOpen);
    }
    EXPECT_EQ(Texts(view->GetListWindow()), (std::vector<std::string>{"met the bank manager"}));
    EXPECT_EQ(StoredJournal(), (std::vector<std::string>{"met the bank manager"}));
    // The delete event asks first. Cancel leaves the note in the file; with OK it goes from the
    // file and the list.
    boxAnswer = IDCANCEL;
    Event(view, kListEventCommand4);
    EXPECT_EQ(StoredJournal().size(), 1u) << "Cancel keeps the entry";
    boxAnswer = IDOK;
    Event(view, kListEventCommand4);
    EXPECT_TRUE(StoredJournal().empty());
    EXPECT_TRUE(Texts(view->GetListWindow()).empty());
}

TEST_F(JournalWindowTest, AnEntryDeletedMeanwhileLeavesTheListOnEdit)
{
    const uint32_t position = AddNote("gone soon", {2025, 3, 1}, At(9, 0));
    CDiaryView* view = OpenWindow();
    ASSERT_NE(view, nullptr);
    auto note = std::make_unique<NoteRecord>();
    // A direct read takes the wanted position from the first bytes of the record buffer and then
    // overwrites them with the note. The position must therefore be copied in before each such
    // read.
    std::memcpy(note.get(), &position, sizeof position);
    uint32_t length = sizeof *note;
    char key[256] = {};
    ASSERT_EQ(GetRecordDirect(kNoteFile, note.get(), &length, key, 0, kNoLock, Main()), 0);
    length = kNoteTextOffset;
    ASSERT_EQ(DeleteRecord(kNoteFile, note.get(), &length, key, 0, Main()), 0);
    // The row is still in the list although its note has gone. Opening it has to tell the user in
    // one box and drop the row, without starting an entry dialog that would have nothing to show.
    Event(view, kListEventOpen);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Texts(view->GetListWindow()).empty());
}

// Fault guarded: every note kept under the user's id was taken as his journal, so
// the notes others wrote on an entry that carries the user's id as its own (their
// private ones too) were listed there, and could be changed and deleted.
int entryRuns = 0;
// Takes the place of the entry dialog: it counts its runs, changes the text and reports
// acceptance. If the Journal let a foreign note through, both the count and the stored text would
// show it.
int ChangeEntryText(HWND, NoteRecord* note)
{
    ++entryRuns;
    std::strcpy(note->text, "changed");
    return 1;
}

TEST_F(JournalWindowTest, NotesOthersWroteUnderTheUsersIdAreNotHisJournal)
{
    AddNote("mine", {2025, 3, 1}, At(9, 0));
    // The note hangs on ANN's id but names BOB as its owner and is marked private. The one by
    // CAROL is the same without the mark, so the flag alone cannot be what keeps them out of the
    // list.
    const uint32_t foreign = InsertNote("ANN", "bob's private note", {2025, 3, 2}, At(9, 0), 0, "BOB", 1);
    InsertNote("ANN", "carol's note", {2025, 3, 3}, At(9, 0), 0, "CAROL");
    CDiaryView* view = OpenWindow();
    ASSERT_NE(view, nullptr);
    const HWND list = view->GetListWindow();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"mine"}));

    // A row of the foreign note, however it came into the list, changes and
    // deletes nothing.
    auto note = std::make_unique<NoteRecord>();
    std::memcpy(note.get(), &foreign, sizeof foreign);
    uint32_t length = sizeof *note;
    char key[256] = {};
    ASSERT_EQ(GetRecordDirect(kNoteFile, note.get(), &length, key, 0, kNoLock, Main()), 0);
    auto plant = [&] {
        PushItemList();
        if (ListWindowData* window = LoadListWindowList(list)) {
            // The new row is also made the current one, because the events act on that. The
            // changed list reaches the window through StoreListWindowList; without it the pop
            // would throw the row away.
            window->current = AppendJournalItem(*note, MakeJournalItem(*note, foreign));
            StoreListWindowList(list);
        }
        PopItemList();
    };
    plant();
    entryRuns = 0;
    SetJournalEntryRunner(&ChangeEntryText);
    Event(view, kListEventOpen);
    EXPECT_EQ(entryRuns, 0);
    // Planted again, so that the delete event meets the foreign note as its current row whatever
    // the open event did with the first one.
    plant();
    boxAnswer = IDOK;
    Event(view, kListEventCommand4);
    SetJournalEntryRunner(nullptr);
    // The buffer still holds the text from the first read. Clearing it makes sure that the
    // comparison below sees what is in the file now.
    std::memset(note.get(), 0, sizeof *note);
    std::memcpy(note.get(), &foreign, sizeof foreign);
    length = sizeof *note;
    ASSERT_EQ(GetRecordDirect(kNoteFile, note.get(), &length, key, 0, kNoLock, Main()), 0);
    EXPECT_STREQ(note->text, "bob's private note");
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"mine"}));
}

TEST_F(JournalWindowTest, ThePersonalWindowsJournalTabIsTheJournalsView)
{
    AddNote("in the tab", {2025, 3, 1}, At(9, 0));
    // The tab gets its document and view from these two functions, the same classes as in the
    // Journal's own window. The setting outlives the window, so it is taken back at the end of the
    // test.
    SetPersonalPageMaker(kPersonalSelectJournal, {[] { return new CDiaryDoc; }, [] { return new CDiaryView; }});
    app_->AddDocTemplate(CreatePersonalWindowTemplate(146));
    app_->GetDocTemplates().back()->OpenDocumentFile({});
    Finish();
    CDiaryView* view = OpenJournalView();
    ASSERT_NE(view, nullptr);
    auto* personal = dynamic_cast<CPersonalTabWindowWnd*>(view->GetParentFrame());
    ASSERT_NE(personal, nullptr);
    EXPECT_EQ(Texts(view->GetListWindow()), (std::vector<std::string>{"in the tab"}));
    // The window wears the Journal's icon and title while its tab is active.
    personal->SetActiveView(nullptr);
    personal->setWindowTitle("elsewhere");
    // Title, tab icon and window icon are all set to something else first. Activating the view
    // must then bring each of them back, and a value left over from opening the window cannot pass
    // for it.
    personal->SetTabIcon(-1);
    personal->setWindowIcon(QIcon());
    personal->SetActiveView(view);
    EXPECT_EQ(personal->GetShownTabIcon(), kPersonalJournalKind);
    EXPECT_FALSE(personal->windowIcon().availableSizes().isEmpty()) << "the Journal's icon";
    ASSERT_NE(view->GetDocument(), nullptr);
    EXPECT_EQ(personal->windowTitle(), AnsiToQString(view->GetDocument()->GetTitle()));
    EXPECT_NE(personal->windowTitle(), "elsewhere");
    SetPersonalPageMaker(kPersonalSelectJournal, {});
}

// The list layout prints the rows under their headings, the note layout every
// entry whole, its text read again from the file.
TEST_F(JournalWindowTest, PrintsTheListOrTheWholeEntriesToPaper)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string pdf = (folder.path() + "/journal.pdf").toStdString();
    SetPrinterOutputFile(pdf);
    // "tailword" stands behind 600 other characters, beyond the 512 that a row keeps. It can reach
    // the paper only when the text is read from the file again, which tells the two layouts apart.
    AddNote((std::string(600, 'a') + " tailword").c_str(), {2025, 3, 1}, At(9, 0));
    AddNote("short entry", {2025, 3, 2}, At(14, 30));
    CDiaryView* view = OpenWindow();
    ASSERT_NE(view, nullptr);
    struct Case {
        int layoutRadio;
        std::vector<const char*> found;
        std::vector<const char*> absent;
    } cases[] = {
        {107, {"Journal", "Entry", "short entry", "14:30"}, {"tailword"}},
        {108, {"Journal", "short entry", "tailword"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layoutRadio);
        std::vector<UINT> templates;
        // Runs the print dialog without a user: it notes the template, creates the dialog, chooses
        // the layout and confirms. The previous runner is put back after the printing, because
        // this one refers to variables of the loop.
        PrintDialogRunner previous = SetPrintDialogRunner([&](CDialog& dialog) -> INT_PTR {
            templates.push_back(dialog.GetTemplateId());
            if (!dialog.Create()) return -1;
            HWND self = dialog.GetSafeHwnd();
            // The radio buttons are set by hand, since the click message tells the dialog of a
            // choice but does not itself check a button. The message follows so that the dialog
            // takes note of the new layout before OK.
            CheckDlgButton(self, 107, c.layoutRadio == 107 ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(self, 108, c.layoutRadio == 108 ? BST_CHECKED : BST_UNCHECKED);
            SendMessage(self, WM_COMMAND, MAKEWPARAM(c.layoutRadio, BN_CLICKED), 0);
            SendMessage(self, WM_COMMAND, IDOK, 0);
            return dialog.result();
        });
        // Both rows print without the scope question: the rows are marked.
        PushItemList();
        LoadListWindowList(view->GetListWindow());
        MarkAllItems();
        // The marks are made on the loaded copy and count for the window only once they are stored
        // back.
        StoreListWindowList(view->GetListWindow());
        PopItemList();
        view->SendMessage(WM_COMMAND, kJournalPrintCommand);
        Pump();
        SetPrintDialogRunner(previous);
        // Exactly one dialog ran, so no further question came between the command and the
        // printing.
        EXPECT_EQ(templates, std::vector<UINT>{193});
        QProcess p;
        // The test needs the pdftotext program on the search path. The "-" sends the text to
        // standard output, where it is read back, and the wait has no time limit.
        p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
        ASSERT_TRUE(p.waitForFinished(-1));
        const std::string text = QString::fromUtf8(p.readAllStandardOutput()).toStdString();
        for (const char* wanted : c.found) EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
        for (const char* unwanted : c.absent) EXPECT_EQ(text.find(unwanted), std::string::npos) << unwanted;
    }
    SetPrinterOutputFile("");
}

}  // namespace
}  // namespace calendar_test
