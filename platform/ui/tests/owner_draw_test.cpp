// Owner-drawn controls ask their parent to measure and draw; parents choose
// control colours; combo boxes tell when their list opens and closes.

#include "platform/ui/owner_draw.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_classes.h"

#include <QLabel>
#include <QListWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// A copy of one WM_DRAWITEM request, kept because the structure behind lParam belongs to the
// sender and is only good during the message. OwnerProc fills it by position, so the order of the
// fields matters.
struct Drawn {
    UINT type, id, item, state;
    RECT rect;
    std::uintptr_t data;
};

// OwnerProc writes these logs, the tests read them, and SetUp empties them before each test.
std::vector<MEASUREITEMSTRUCT> g_measured;
std::vector<Drawn> g_drawn;
std::vector<std::pair<UINT, std::uint16_t>> g_commands;  // (control id, notification)
// What OwnerProc answers to WM_CTLCOLORSTATIC. SetUp does not reset it, so a test that sets it
// must put null back.
HBRUSH g_staticBrush = nullptr;

constexpr int kRowHeight = 20;

// Item values are colours: the parent fills each item with its value.
LRESULT OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Copied before the height is filled in, so the log shows the request as it arrived.
        g_measured.push_back(*mis);
        mis->itemHeight = kRowHeight;
        return 1;
    }
    case WM_DRAWITEM: {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        g_drawn.push_back({dis->CtlType, dis->CtlID, dis->itemID, dis->itemState, dis->rcItem, dis->itemData});
        // The brush lives for one item only; it is never selected, so it can be deleted straight
        // after the fill.
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(dis->itemData));
        FillRect(dis->hDC, &dis->rcItem, brush);
        DeleteObject(brush);
        return 1;
    }
    case WM_CTLCOLORSTATIC:
        // The answer has two parts: the text colour is set on the context passed in wParam, the
        // background is the returned brush.
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(200, 0, 0));
        return reinterpret_cast<LRESULT>(g_staticBrush);
    case WM_COMMAND: g_commands.emplace_back(LOWORD(wParam), HIWORD(wParam)); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

class OwnerDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_measured.clear();
        g_drawn.clear();
        g_commands.clear();
        WNDCLASS wc;
        wc.lpszClassName = "TestOwnerClass";
        wc.lpfnWndProc = &OwnerProc;
        ASSERT_TRUE(RegisterClass(wc));
        owner_ = CreateWindowEx(0, "TestOwnerClass", "", WS_VISIBLE, 0, 0, 300, 200, HWND());
        ASSERT_TRUE(owner_);
        ASSERT_TRUE(ShowActive(owner_.widget()));
    }
    void TearDown() override {
        delete owner_.widget();
        UnregisterClass("TestOwnerClass");
    }
    HWND owner_;
};

TEST_F(OwnerDrawTest, ListBoxAsksItsParentToMeasureEachItemAndDrawTheVisibleOnes) {
    // The height holds five rows of 20 plus 4 pixels, which is why exactly items 0 to 4 are
    // expected to be drawn. The last argument, 40, is the control's id and comes back as CtlID.
    HWND list = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWVARIABLE, 10, 10,
                               120, 5 * kRowHeight + 4, owner_, 40);
    ASSERT_TRUE(list);
    constexpr int kItems = 20;
    // The list has no LBS_HASSTRINGS, so lParam is the item's value itself and not a pointer to
    // text. The answer is the new item's index; the last red part is 10 * 19 = 190, still within a
    // byte.
    for (int i = 0; i < kItems; ++i) EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, RGB(10 * i, 100, 200)), i);

    ASSERT_EQ(g_measured.size(), std::size_t(kItems)) << "one measurement per item of a variable list";
    for (int i = 0; i < kItems; ++i) {
        EXPECT_EQ(g_measured[i].CtlType, ODT_LISTBOX);
        EXPECT_EQ(g_measured[i].CtlID, 40u);
        EXPECT_EQ(g_measured[i].itemID, UINT(i));
        EXPECT_EQ(g_measured[i].itemData, RGB(10 * i, 100, 200));
    }
    // Without texts the item's value stands in for its text.
    std::uintptr_t value = 0;
    // The value is copied into the buffer and its size returned in place of a text length. Item 3
    // holds 10 * 3 = 30 as its red part.
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(&value)), LRESULT(sizeof value));
    EXPECT_EQ(value, RGB(30, 100, 200));
    // Starting at -1 searches from the first item. The match is by value: red 50 belongs to item
    // 5.
    EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), RGB(50, 100, 200)), 5);
    EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 2), kRowHeight);

    const QImage picture = list.widget()->grab().toImage();
    // A set, because a row may be drawn more than once.
    std::set<UINT> drawn;
    for (const Drawn& d : g_drawn) {
        EXPECT_EQ(d.type, ODT_LISTBOX);
        EXPECT_EQ(d.rect.bottom - d.rect.top, kRowHeight);
        EXPECT_EQ(d.data, RGB(10 * d.item, 100, 200));
        drawn.insert(d.item);
    }
    EXPECT_EQ(drawn, (std::set<UINT>{0, 1, 2, 3, 4})) << "the five rows that show, and no other";

    // What the parent drew is what shows.
    auto* widget = static_cast<QListWidget*>(list.widget());
    const QRect second = widget->visualItemRect(widget->item(1));
    // The item's rectangle is relative to the viewport, the picture to the whole widget, so the
    // point is mapped before the pixel is read.
    const QPoint inside = widget->viewport()->mapTo(widget, second.center());
    EXPECT_EQ(picture.pixelColor(inside), QColor(10, 100, 200));
}

TEST_F(OwnerDrawTest, ButtonAndStaticAreDrawnByTheParent) {
    HWND button = CreateWindowEx(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 60, 24, owner_, 41);
    HWND picture = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 80, 10, 40, 24, owner_, 42);
    ASSERT_TRUE(button && picture);
    // The order of the two grabs fixes the order of the log entries checked below.
    button.widget()->grab();
    picture.widget()->grab();
    // Exactly two requests, which also shows that nothing was drawn before the grabs; the indexing
    // below relies on it.
    ASSERT_EQ(g_drawn.size(), 2u);
    EXPECT_EQ(g_drawn[0].type, ODT_BUTTON);
    EXPECT_EQ(g_drawn[0].id, 41u);
    // The rectangle is in the control's own coordinates: it starts at 0, 0 although the button
    // stands at 10, 10.
    EXPECT_EQ(g_drawn[0].rect, (RECT{0, 0, 60, 24}));
    EXPECT_EQ(g_drawn[1].type, ODT_STATIC);
    EXPECT_EQ(g_drawn[1].id, 42u);
}

TEST_F(OwnerDrawTest, ParentChoosesAStaticsColours) {
    HWND label = CreateWindowEx(0, "STATIC", "Name", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 40, 80, 20, owner_, 43);
    ASSERT_TRUE(label);
    g_staticBrush = CreateSolidBrush(RGB(0, 128, 0));
    label.widget()->grab();
    EXPECT_EQ(label.widget()->palette().color(QPalette::Window), QColor(0, 128, 0));
    EXPECT_EQ(label.widget()->palette().color(QPalette::WindowText), QColor(200, 0, 0));
    // A parent that answers something that is no brush leaves the colours alone.
    DeleteObject(g_staticBrush);
    // The number 1 points at no object, so the control has to recognise it as no brush without
    // reading through it.
    g_staticBrush = reinterpret_cast<HBRUSH>(std::intptr_t(1));
    // The parent is asked again at each drawing, so the changed answer takes effect without
    // creating the control anew.
    label.widget()->grab();
    EXPECT_NE(label.widget()->palette().color(QPalette::Window), QColor(0, 128, 0));
    g_staticBrush = nullptr;
}

TEST_F(OwnerDrawTest, ComboBoxTellsItsParentWhenItsListOpensAndCloses) {
    HWND combo = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 70, 100, 120, owner_, 44);
    ASSERT_TRUE(combo);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    SendMessage(combo, CB_SHOWDROPDOWN, 1);
    SendMessage(combo, CB_SHOWDROPDOWN, 0);
    // The whole log is compared, so adding the string must not notify the parent, and opening and
    // closing send one notification each.
    const std::vector<std::pair<UINT, std::uint16_t>> expected{{44u, CBN_DROPDOWN}, {44u, CBN_CLOSEUP}};
    EXPECT_EQ(g_commands, expected);
}

}  // namespace
