// The window table's lookups and the window operations that need no data files.

#include "framework/window_table.h"

#include "core/main_frame_seams.h"
#include "framework/framework_seams.h"
#include "framework/list_loader.h"
#include "framework/list_window.h"
#include "framework/window_operations.h"
#include "platform/ui/frames.h"
#include "platform/ui/message_box.h"

#include <QMdiArea>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The window table, the seams and the item list are global, so they are reset on both sides of
// each test. Afterwards this also drops the seam functions that capture a test's local variables.
class WindowTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearWindowTable();
        ResetFrameworkSeams();
        ResetItemList();
    }
    void TearDown() override
    {
        ClearWindowTable();
        ResetFrameworkSeams();
        // The source may capture a widget local to the test, so it must not outlive it.
        SetMainFrameWindowSource(nullptr);
        ResetItemList();
    }
    // A view with a list window as its first child (three levels down for the
    // Calendar and Income/Expense).
    HWND MakeView(QWidget* parent, int levels = 1)
    {
        // With levels = 3 two plain widgets are nested under the view and the list goes into the
        // inner one, so a lookup has to descend three levels from the view.
        auto* view = new QWidget(parent);
        QWidget* host = view;
        for (int i = 1; i < levels; ++i)
            host = new QWidget(host);
        host->resize(200, 100);
        ResetItemList();
        // The one current item becomes the new window's list, which is how tests recognise it
        // later by name.
        AppendItem("Only", nullptr);
        ListWindowCreation creation;
        // A second result beside the returned view; a caller copies it before the next MakeView
        // overwrites it.
        list_ = CreateListWindow(host, creation);
        // The list window is the host's first child; the view is what the table holds.
        return view;
    }
    QWidget top_;
    HWND list_;
};

TEST_F(WindowTableTest, SlotsHoldViewsAndTheKindLookupsFindThem)
{
    HWND notes = MakeView(&top_);
    // Kept apart from the view because the lookups differ: GetListWindowKind takes the list,
    // GetViewWindowKind the view around it.
    HWND notesList = list_;
    SetWindowTableSlot(kKindNotes, notes);
    EXPECT_EQ(GetKindListWindow(kKindNotes), notesList);
    EXPECT_EQ(GetListWindowKind(notesList), kKindNotes);
    EXPECT_EQ(GetViewWindowKind(notes), kKindNotes);
    EXPECT_EQ(GetWindowKindChecked(notes), -1) << "no main frame";

    SetCurrentEntryView(notes);
    // The current entry view lives in the same table, in a slot past the kinds.
    EXPECT_EQ(GetWindowTableSlot(12), notes);
    EXPECT_FALSE(GetKindListWindow(12)) << "slot 12 is not a kind";
    ASSERT_NE(GetCurrentEntryItem(), nullptr);
    EXPECT_STREQ(GetCurrentEntryItem()->name, "Only");
    EXPECT_EQ(GetMainListItem(), nullptr);

    // The handle variable outlives the widget on purpose: the table must notice the destruction
    // itself, since nobody clears the slot.
    delete notes.widget();
    EXPECT_FALSE(GetWindowTableSlot(kKindNotes)) << "a closed window's slot reads null";
    EXPECT_FALSE(GetKindListWindow(kKindNotes));
    EXPECT_EQ(GetViewWindowKind(notes), -1);
    EXPECT_EQ(WindowKindCommand(kKindEmail), 34605);
    EXPECT_EQ(WindowKindOfCommand(32825), kKindOpportunities);
    // An unknown command gives -1 and not some default kind.
    EXPECT_EQ(WindowKindOfCommand(1), -1);
}

TEST_F(WindowTableTest, CalendarListCountsOnlyInDailyAndWeeklyViews)
{
    HWND calendar = MakeView(&top_, 3);
    HWND calendarList = list_;
    SetWindowTableSlot(kKindCalendar, calendar);
    int view = kCalendarMonthly;
    // Captured by reference, so assigning to view later changes what the seam answers without
    // setting it again.
    GetFrameworkSeams().calendarViewType = [&view] { return view; };
    EXPECT_EQ(GetKindListWindow(kKindCalendar), calendarList);
    // In the monthly view the lookup from kind to window still finds the list, but the lookups
    // from window to kind deny it.
    EXPECT_EQ(GetListWindowKind(calendarList), -1);
    EXPECT_EQ(GetViewWindowKind(calendar), -1);
    view = kCalendarWeekly;
    EXPECT_EQ(GetListWindowKind(calendarList), kKindCalendar);

    // In daily view the day list of the daily calendar window counts too.
    HWND daily = MakeView(&top_);
    HWND dayList = list_;
    GetFrameworkSeams().dailyCalendarWindow = [daily] { return daily; };
    // The view is still weekly here, so the day list does not count yet.
    EXPECT_EQ(GetListWindowKind(dayList), -1);
    view = kCalendarDaily;
    EXPECT_EQ(GetListWindowKind(dayList), kKindCalendar);
}

TEST_F(WindowTableTest, TheCurrentEntryIsReadFromTheViewsListWindowWhateverChildComesFirst)
{
    // A view of a split window makes its bar before its list.
    auto* view = new QWidget(&top_);
    // Takes the place of the bar and so becomes the first child.
    new QWidget(view);
    view->resize(200, 100);
    ResetItemList();
    AppendItem("Behind the bar", nullptr);
    ListWindowCreation creation;
    const HWND list = CreateListWindow(view, creation);
    // Guards the setup: if the list came first, the checks below would prove nothing.
    EXPECT_NE(GetFirstChildWindow(view), list);
    EXPECT_EQ(GetViewListWindow(view), list);
    SetCurrentEntryView(view);
    ASSERT_NE(GetCurrentEntryItem(), nullptr);
    EXPECT_STREQ(GetCurrentEntryItem()->name, "Behind the bar");
    // A view without a list keeps answering its first child.
    auto* bare = new QWidget(&top_);
    auto* only = new QWidget(bare);
    EXPECT_EQ(GetViewListWindow(bare), HWND(only));
    // A null view gives a null list.
    EXPECT_FALSE(GetViewListWindow(HWND()));
}

TEST_F(WindowTableTest, CurrentEntryItemWithTheSaveStackFullReportsAndKeepsTheList)
{
    HWND book = MakeView(&top_);
    SetCurrentEntryView(book);
    // The caller's list gets a different name from the view's "Only", so the last check can tell
    // which of the two is current.
    ResetItemList();
    AppendItem("Mine", nullptr);
    int pushed = 0;
    // Pushes until the stack refuses, so the test does not depend on its depth; the count is
    // needed to unwind it.
    while (PushItemList())
        ++pushed;
    std::vector<MessageBoxRequest> boxes;
    // Answers the error box in place of a user and keeps it for the check.
    auto previous = SetMessageBoxAnswerSink([&boxes](const MessageBoxRequest& box) {
        boxes.push_back(box);
        return IDOK;
    });
    EXPECT_EQ(GetCurrentEntryItem(), nullptr);
    SetMessageBoxAnswerSink(previous);
    EXPECT_FALSE(boxes.empty()) << "error 32772 reported";
    EXPECT_STREQ(GetFirstItem()->name, "Mine");
    // Pops exactly what was pushed, as a stack left full would break later tests.
    while (pushed-- > 0)
        PopItemList();
}

TEST_F(WindowTableTest, DataWindowOpensOnlyWithTheRight)
{
    // Matches no placement id, so the seam refuses everything until a test step grants one.
    int granted = -1;
    DataWindowLayout layout;
    EXPECT_FALSE(ComputeDataWindowLayout(kPlacementUserFields, 800, 600, 0, false, false, &layout))
        << "no rights seam: refused";
    GetFrameworkSeams().mayOpenDataWindow = [&granted](int id) { return id == granted; };
    EXPECT_FALSE(ComputeDataWindowLayout(kPlacementUserFields, 800, 600, 0, false, false, &layout));

    QMdiArea area;
    area.resize(800, 600);
    int made = 0;
    // Counts its calls, to show that the right is checked before a frame is made.
    auto make = [&made]() -> CMDIChildWnd* {
        ++made;
        return new CMDIChildWnd;
    };
    EXPECT_EQ(CreateDataWindow({}, &area, kPlacementUserFields, make, 937, false), nullptr);
    EXPECT_EQ(made, 0) << "without the right nothing is created";

    granted = kPlacementUserFields;
    // With 600 high and a tool window of 100, 500 remain: the top is 250 and the width half of
    // 800.
    ASSERT_TRUE(ComputeDataWindowLayout(kPlacementUserFields, 800, 600, 100, false, false, &layout));
    // Nothing saved: the lower left quarter of the height the tool window leaves.
    EXPECT_TRUE(layout.placed);
    EXPECT_EQ(layout.left, 0);
    EXPECT_EQ(layout.width, 400);
    EXPECT_EQ(layout.top, 250);
    granted = kPlacementNotes;
    ASSERT_TRUE(ComputeDataWindowLayout(kPlacementNotes, 800, 600, 0, false, true, &layout));
    EXPECT_TRUE(layout.maximised) << "follows a maximised active window";
}

TEST_F(WindowTableTest, CentringRoundsTheLeftEdgeDownToEightPixels)
{
    // Half the free width is 362, and the nearest multiple of 8 is 360.
    EXPECT_EQ(CenteredWindowLeft(1024, 300), 360);
    EXPECT_EQ(CenteredWindowLeft(800, 800), 0);
}

TEST_F(WindowTableTest, WindowRightsFollowTheActiveWindowsWord)
{
    QWidget frame;
    // Stands in for the main frame, without which the checked kind lookup gives -1.
    SetMainFrameWindowSource([&frame] { return HWND(&frame); });
    HWND notes = MakeView(&top_);
    SetWindowTableSlot(kKindNotes, notes);
    GetFrameworkSeams().activeDataView = [notes] { return notes; };
    unsigned notesWord = 0x2;
    // Only word 3, the one for Notes, has bits; a lookup of the wrong word would read 0 and fail.
    GetFrameworkSeams().rightsWord = [&notesWord](int word) { return word == 3 ? notesWord : 0u; };
    EXPECT_TRUE(CheckWindowRight(33047));
    EXPECT_FALSE(CheckWindowRight(33048));
    // The two commands test different bits, so swapping 0x2 for 0x8 swaps both answers.
    notesWord = 0x8;
    EXPECT_FALSE(CheckWindowRight(33047));
    EXPECT_TRUE(CheckWindowRight(33048));
    EXPECT_FALSE(CheckWindowRight(1));
}

}  // namespace
