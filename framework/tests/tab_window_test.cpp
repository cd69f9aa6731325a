// The tab window: the strip and sizing bar geometry, page activation, and rows
// dragged onto and dropped on a tab.

#include "framework/tab_window.h"

#include "framework/base_view.h"
#include "platform/resources/dialog_template.h"
#include "platform/ui/gdi_types.h"
#include "platform/ui/window_geometry.h"

#include "loader_fixture.h"

#include <QImage>

namespace {

// Both helpers are plain functions of pixel widths, so no window is needed here; the 60 pixels are
// what the strip must leave to the rest of the page.
TEST(TabStripGeometry, Table)
{
    struct Case {
        const char* what;
        int width, stripWidth;
        bool first;
        int expected;
    };
    // A strip may be at most width - 60 and never below 0: 300 gives 240, while 60 and 40 both
    // give 0. On a later size 180 exceeds 200 - 60 and is cut to 140, but 100 is under 400 - 60
    // and stays as it was.
    const Case sizes[] = {
        {"first size leaves 60 to the bar", 300, 0, true, 240},
        {"first size below 61 pixels", 60, 0, true, 0},
        {"narrow later size", 40, 200, false, 0},
        {"a later size shrinks a strip that no longer fits", 200, 180, false, 140},
        {"a later size keeps a strip that fits", 400, 100, false, 100},
    };
    for (const Case& c : sizes)
        EXPECT_EQ(StripWidthAfterSize(c.width, c.stripWidth, c.first), c.expected) << c.what;

    struct LayoutCase {
        const char* what;
        int stripWidth, pageWidth, barWidth;
        bool dragging;
        int expected;
    };
    // While dragging, the asked width is only clamped: 5000 becomes 400 - 60 = 340 and -30 becomes
    // 0. Otherwise the strip takes the room beside the bar: with a bar of 100, 294 is 6 less than
    // the 300 left over. With a bar of 10 the limit of 340 is reached first, although the strip
    // asked for 300.
    const LayoutCase layouts[] = {
        {"dragged to the far right stops at page width - 60", 5000, 400, 100, true, 340},
        {"dragged left of the window", -30, 400, 100, true, 0},
        {"grows into room the bar does not use", 100, 400, 100, false, 294},
        {"keeps a wider strip", 300, 400, 10, false, 340},
        {"a page narrower than 60", 100, 50, 1, false, 0},
    };
    for (const LayoutCase& c : layouts)
        EXPECT_EQ(StripWidthInLayout(c.stripWidth, c.pageWidth, c.barWidth, c.dragging), c.expected) << c.what;
}

// A data view whose list window is its first child; it keeps the list messages
// its host receives and answers the activation query as told.
class TabRecordingView : public CBaseView {
public:
    explicit TabRecordingView(QWidget* parent, std::uint32_t options)
    {
        setParent(parent);
        ListWindowCreation creation;
        creation.columnCount = 1;
        creation.headerLines = 1;
        creation.options = options;
        CreateListWindow(GetSafeHwnd(), creation);
        // The item list is shared by the whole program, so it is left empty for the next view a
        // test makes.
        ResetItemList();
    }
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // Answering 0 here plays a host that refuses activation; returning true keeps the base
        // class from answering instead.
        if (message == WM_ACTIVATE_DATA_WINDOW) {
            *result = activates;
            return true;
        }
        if (message == WM_ENTRY_LIST_EVENT) {
            // The event code travels in the high word of wParam. The event is recorded and goes no
            // further, so a test can compare the whole sequence.
            events.push_back(HIWORD(wParam));
            return true;
        }
        return CBaseView::OnWndMsg(message, wParam, lParam, result);
    }
    // Works only while the list window is the first child, which holds because the constructor
    // creates nothing before it.
    HWND List() { return GetFirstChildWindow(GetSafeHwnd()); }

    int activates = 1;
    std::vector<int> events;
};

class TabWindowTest : public LoaderFixture {
protected:
    // The base fixture comes first because the tab window is created inside top_. The fixed 400 by
    // 300 size is what the width sums in the tests start from.
    void SetUp() override
    {
        LoaderFixture::SetUp();
        ASSERT_EQ(tabs_.CreateTabWindow(HWND(top_), WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 7), 1);
        MoveWindow(tabs_.Window(), 0, 0, 400, 300);
    }
    void TearDown() override
    {
        // The drag source kind is global, so a value set by a drag test would otherwise reach the
        // next test.
        SetDragSourceKindValue(-1);
        LoaderFixture::TearDown();
    }

    TabRecordingView* AddView(const char* label, std::uint32_t options) { return AddView(tabs_, label, options); }
    // The page maker hands back only a window handle, so the view is caught through the captured
    // pointer. It stays null if the maker was not run, which is why tests assert on the result.
    // Ids count up from 100 with the tabs already present.
    static TabRecordingView* AddView(SECTabWnd& tabs, const char* label, std::uint32_t options)
    {
        TabRecordingView* made = nullptr;
        tabs.AddPage(
            [&](HWND parent, const RECT&, int) {
                made = new TabRecordingView(parent.widget(), options);
                return made->GetSafeHwnd();
            },
            label, 100 + tabs.GetTabCount());
        return made;
    }
    // The point is in the tab control's own client coordinates, so it suits messages sent to that
    // control and not ones sent to the tab window around it.
    static POINT TabCentre(SECTabWnd& tabs, int index)
    {
        RECT rect = tabs.GetTabControl()->GetTabRect(index);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    static LPARAM At(POINT point) { return MAKELPARAM(point.x, point.y); }

    SECTabWnd tabs_;
};

TEST_F(TabWindowTest, NarrowingBelow61PixelsEmptiesTheStrip)
{
    // The vertical scroll bar takes its width off first, then 60 go to the sizing bar; with a
    // scroll bar of 16 pixels the strip would be 324.
    EXPECT_EQ(tabs_.GetStripWidth(), 400 - GetSystemMetrics(SM_CXVSCROLL) - 60);
    MoveWindow(tabs_.Window(), 0, 0, 60, 300);
    EXPECT_EQ(tabs_.GetStripWidth(), 0);
    // Only the strip gives way; both scroll bars still exist in a window this narrow.
    EXPECT_TRUE(tabs_.GetScrollBar(0));
    EXPECT_TRUE(tabs_.GetScrollBar(1));
}

TEST_F(TabWindowTest, DraggingTheSizingBarStopsSixtyShortOfThePageWidth)
{
    const RECT bar = tabs_.GetSizingBarRect();
    const int pageWidth = tabs_.GetPageRect().right;
    // The grip lies 2 pixels inside the bar, and a drag keeps that offset between the pointer and
    // the bar's left edge.
    const POINT grip{bar.left + 2, bar.top + 1};
    SendMessage(tabs_.Window(), WM_LBUTTONDOWN, 0, At(grip));
    SendMessage(tabs_.Window(), WM_MOUSEMOVE, 0, At(POINT{50, grip.y}));
    // The pointer at 50 puts the bar's left edge at 48, and the strip ends one pixel before it, at
    // 47.
    EXPECT_EQ(tabs_.GetStripWidth(), 50 - 2 - 1);
    SendMessage(tabs_.Window(), WM_MOUSEMOVE, 0, At(POINT{2000, grip.y}));
    // The same limit as in StripWidthInLayout, reached here through real mouse messages.
    EXPECT_EQ(tabs_.GetStripWidth(), pageWidth - 60);
    SendMessage(tabs_.Window(), WM_LBUTTONUP, 0, At(POINT{2000, grip.y}));
    // Moves after the button is up no longer drag.
    SendMessage(tabs_.Window(), WM_MOUSEMOVE, 0, At(POINT{50, grip.y}));
    EXPECT_EQ(tabs_.GetStripWidth(), pageWidth - 60);
}

TEST_F(TabWindowTest, ActivatingShowsOnePageAndAnActiveTabOnlyShowsItsPageAgain)
{
    TabRecordingView* first = AddView("Contacts", 0);
    TabRecordingView* second = AddView("Related Entries", 0);
    ASSERT_TRUE(first && second);
    // Adding a page does not show it; that takes a selection.
    EXPECT_FALSE(first->isVisible());
    tabs_.SelectPageAt(1);
    int active = -1;
    EXPECT_TRUE(tabs_.GetActivePage(&active));
    EXPECT_EQ(active, 1);
    EXPECT_TRUE(second->isVisible());
    tabs_.SelectPageByWindow(first->GetSafeHwnd());
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    // The page is hidden behind the tab window's back. Selecting the tab that is already active
    // must still show it, so selection may not return early on an unchanged index.
    first->hide();
    tabs_.SelectPageAt(0);
    EXPECT_TRUE(first->isVisible());
    // The page rectangle's bottom is the last row inside it, hence the one added to get a height.
    EXPECT_EQ(tabs_.GetPageRect().bottom + 1, first->height());
    tabs_.RemovePage(second->GetSafeHwnd());
    EXPECT_FALSE(tabs_.HasPage(second->GetSafeHwnd()));
    EXPECT_EQ(tabs_.GetTabCount(), 1);
}

// Regression: every tab was painted alike, so the strip did not show which page was up.
TEST_F(TabWindowTest, TheActiveTabIsPaintedApartFromTheOthers)
{
    ASSERT_TRUE(AddView("Contacts", 0) && AddView("Notes", 0));
    DropTabControl* strip = tabs_.GetTabControl();
    // Both tabs take a turn at being active, so a colour that belongs to one position cannot pass
    // the test.
    for (int active : {1, 0}) {
        tabs_.SelectPageAt(active);
        const QImage picture = strip->Window().widget()->grab().toImage();
        QRgb colours[2];
        for (int i = 0; i < 2; ++i) {
            const RECT rect = strip->GetTabRect(i);
            // The same offset from each tab's corner is sampled, so the two colours differ only if
            // the tabs are painted differently.
            colours[i] = picture.pixel(rect.left + 3, rect.top + 4);
        }
        EXPECT_NE(colours[0], colours[1]) << active;
        EXPECT_EQ(colours[active], ToQColor(GetSysColor(COLOR_WINDOW)).rgb()) << active;
    }
}

// Regression: a page inserted beside the chosen one was left shown, and covered
// the chosen page's top-left corner (the split window's Documents notice lay over
// the Notes pane's view bar).
TEST_F(TabWindowTest, AnInsertedPageStaysHiddenUntilItsTabIsChosen)
{
    TabRecordingView* notes = AddView("Notes", 0);
    ASSERT_TRUE(notes);
    // A page has to be showing before the insertion, otherwise there is nothing the new page could
    // cover.
    tabs_.SelectPageAt(0);
    TabRecordingView* inserted = nullptr;
    tabs_.InsertPage(
        [&](HWND parent, const RECT&, int) {
            inserted = new TabRecordingView(parent.widget(), 0);
            return inserted->GetSafeHwnd();
        },
        1, "Documents", 102);
    ASSERT_TRUE(inserted);
    EXPECT_TRUE(notes->isVisible());
    EXPECT_FALSE(inserted->isVisible());
    tabs_.SelectPageAt(1);
    EXPECT_TRUE(inserted->isVisible());
    EXPECT_FALSE(notes->isVisible());
}

// Regression: a tab chosen while the strip had no room yet scrolled every tab
// before it out of sight, and they stayed hidden once the strip had room.
TEST_F(TabWindowTest, TabsScrolledAwayWhileTheStripIsNarrowComeBackWhenItWidens)
{
    ASSERT_TRUE(AddView("Journal", 0) && AddView("Expenses", 0) && AddView("Income", 0));
    const struct {
        int narrow;  // the window's width while the tab is chosen
        int wide;
        int firstShown;
    } kCases[] = {
        {60, 400, 0},   // a strip without width
        {120, 400, 0},  // a strip too narrow for the chosen tab
        {120, 170, 1},  // room for the chosen tab and the next only
    };
    // One control serves all the cases, so each starts from the scroll position the one before
    // left.
    DropTabControl* control = tabs_.GetTabControl();
    for (const auto& c : kCases) {
        // The order matters: the tab is chosen and scrolled to while there is no room, and only
        // then is the window widened.
        MoveWindow(tabs_.Window(), 0, 0, c.narrow, 300);
        tabs_.SelectPageAt(1);
        tabs_.ScrollToTab(1);
        MoveWindow(tabs_.Window(), 0, 0, c.wide, 300);
        const RECT shown = control->GetTabRect(c.firstShown);
        // A tab that is scrolled out of sight has an empty rectangle, so a positive width means it
        // is shown.
        EXPECT_GT(shown.right, shown.left) << c.narrow << " " << c.wide;
        // At 170 pixels widening must not bring back everything: tab 1 stays first and tab 0 stays
        // hidden.
        if (c.firstShown > 0) {
            const RECT hidden = control->GetTabRect(c.firstShown - 1);
            EXPECT_EQ(hidden.right, hidden.left) << "no room for it: " << c.narrow << " " << c.wide;
        }
        // Undoes the scrolling, so the next case does not begin with tabs already hidden.
        tabs_.ScrollToTab(0);
    }
}

TEST_F(TabWindowTest, RowsDraggedOverATab)
{
    struct Case {
        const char* what;
        std::uint32_t options;
        int sourceKind;
        int activates;
        bool accepted;  // the tab becomes active and answers the query
        bool dropped;   // event 64 reaches the list's host
    };
    // Acceptance and delivery are separate. In the last case the query still answers 1 and
    // switches the tab, but the host's refusal keeps the drop from its list.
    const Case cases[] = {
        {"a list that takes drops", kListAcceptsDrops, 6, 1, true, true},
        {"a list that does not take drops", 0, 6, 1, false, false},
        {"a source kind the list refuses", kListAcceptsDrops, 1, 1, false, false},
        {"a host that will not activate", kListAcceptsDrops, 6, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tab window for each case, so neither the active tab nor recorded events carry
        // over.
        SECTabWnd tabs;
        ASSERT_EQ(tabs.CreateTabWindow(HWND(top_), WS_VISIBLE | WS_HSCROLL, 8), 1);
        MoveWindow(tabs.Window(), 0, 0, 400, 300);
        TabRecordingView* contacts = AddView(tabs, "Contacts", kListAcceptsDrops);
        TabRecordingView* related = AddView(tabs, "Related Entries", c.options);
        related->activates = c.activates;
        SetWindowTableSlot(kKindRelatedEntries, related->GetSafeHwnd());
        // Starting on tab 0 means that a later active index of 1 can only come from the drag
        // query.
        tabs.SelectPageAt(0);
        SetDragSourceKindValue(c.sourceKind);

        HWND strip = tabs.GetTabControl()->Window();
        const LPARAM over = At(TabCentre(tabs, 1));
        EXPECT_EQ(SendMessage(strip, WM_DRAG_QUERY_DROP, static_cast<WPARAM>(HandleToParam(contacts->List())), over),
                  c.accepted ? 1 : 0);
        int active = -1;
        tabs.GetActivePage(&active);
        EXPECT_EQ(active, c.accepted ? 1 : 0);
        // The drop message names no source, and is sent even after a refused query, which must
        // then answer 0.
        EXPECT_EQ(SendMessage(strip, WM_DRAG_DROP, 0, over), c.dropped ? 1 : 0);
        EXPECT_EQ(related->events, c.dropped ? std::vector<int>{kListEventDrop} : std::vector<int>{});
        // The list the rows came from must not be told of a drop on another tab.
        EXPECT_TRUE(contacts->events.empty());
        // Nothing lies beyond the last tab.
        EXPECT_EQ(SendMessage(strip, WM_DRAG_QUERY_DROP, 0, MAKELPARAM(390, 2)), 0);
        // Empties the slot before this round's views are destroyed with their tab window.
        ClearWindowTable();
    }
}

}  // namespace
