// The view combo box, the multi-check list box and the custom-button window.

#include "core/fields/custom_button_window.h"
#include "core/fields/control_subclass.h"
#include "core/fields/multi_check_list_box.h"
#include "core/fields/tests/control_window_fixture.h"
#include "core/fields/view_combo_box.h"
#include "platform/resources/dialog_template.h"
#include "platform/ui/app.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"

#include <QApplication>
#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using HolderTest = ControlWindowTest;

// ---- View combo box ----

void Type(QWidget* target, int key, const QString& text) {
    // Both events go straight to the target, not through the event queue, so their effect is there
    // when this returns. A key such as Escape comes with empty text.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

TEST_F(HolderTest, ViewComboBoxRefusesMinusAndPoint) {
    HWND combo = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 10, 10, 150, 100, holder_, 31);
    ViewComboBox view;
    ASSERT_TRUE(view.Attach(combo));
    SetFocus(combo);
    RunQueue();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The character also serves as the key code, because Qt's codes for digits, minus and point
    // equal their ASCII values. Of the five keys the two signs are dropped, so "1-2.5" leaves
    // "125".
    for (const char c : std::string("1-2.5")) Type(focus, c, QString(QChar(c)));
    EXPECT_EQ(GetWindowText(combo), "125");
    // WM_CHAR sent to the combo itself takes another way in than the key events above, and the
    // point must be refused there too.
    EXPECT_EQ(SendMessage(combo, WM_CHAR, '.', 0), 0);
    EXPECT_EQ(GetWindowText(combo), "125");
}

struct EscapeCase {
    bool dropped;
    bool focusToMainWindow;
};

class ViewComboBoxEscape : public HolderTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(ViewComboBoxEscape, GivesTheKeyboardToTheMainWindowUnlessTheListIsOpen) {
    CWinApp app("test");
    QWidget main;
    main.setFocusPolicy(Qt::StrongFocus);
    main.setParent(holder_.widget());
    main.setGeometry(200, 200, 20, 20);
    // setParent hides a widget, even one already shown, so show has to come after it.
    main.show();
    app.m_pMainWnd = &main;

    HWND combo = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 150, 100,
                                holder_, 32);
    ViewComboBox view;
    ASSERT_TRUE(view.Attach(combo));
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("All entries"));
    SetFocus(combo);
    RunQueue();
    ASSERT_EQ(GetFocus(), combo);
    // No list is opened here; the view learns its state from the notification that the combo's
    // parent receives, sent by hand with the combo's id 32.
    if (GetParam().dropped) SendCommand(holder_, 32, CBN_DROPDOWN, combo);
    EXPECT_EQ(view.IsDroppedDown(), GetParam().dropped);

    Type(QApplication::focusWidget(), Qt::Key_Escape, QString());
    RunQueue();
    // With the list open, the first check alone would also pass if the focus had gone to no window
    // at all; the second demands that the combo still has it.
    EXPECT_EQ(GetFocus() == HWND(&main), GetParam().focusToMainWindow);
    EXPECT_EQ(GetFocus() == combo, !GetParam().focusToMainWindow);
    SendCommand(holder_, 32, CBN_CLOSEUP, combo);
    EXPECT_FALSE(view.IsDroppedDown());
}

INSTANTIATE_TEST_SUITE_P(ListState, ViewComboBoxEscape,
                         ::testing::Values(EscapeCase{false, true}, EscapeCase{true, false}));

// ---- Multi-check list box ----

class MultiCheckTest : public HolderTest {
protected:
    void SetUp() override {
        HolderTest::SetUp();
        list_ = CreateWindowEx(0, "LISTBOX", "",
                               WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_EXTENDEDSEL, 10, 10,
                               200, 120, holder_, 41);
        ASSERT_TRUE(list_);
        // The box is attached while the list is empty, so the rows are added to a list it already
        // handles, and they start unchecked.
        ASSERT_TRUE(box_.Attach(list_));
        for (const char* name : {"Company", "Last name", "First name", "Phone", "City"})
            SendMessage(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        RunQueue();
    }
    std::vector<int> Checks() {
        std::vector<int> checks;
        for (int i = 0; i < 5; ++i) checks.push_back(box_.GetCheck(i));
        return checks;
    }
    HWND list_;
    MultiCheckListBox box_;
};

struct SpaceCase {
    const char* name;
    std::vector<int> before;
    std::vector<int> selected;
    int caret;
    int disabled;  // -1: none
    std::vector<int> after;
};

class MultiCheckSpace : public MultiCheckTest, public ::testing::WithParamInterface<SpaceCase> {};

// Space takes the new state from the caret row alone: the opposite of that row's check, given to
// each selected row that is enabled.
TEST_P(MultiCheckSpace, SelectedItemsTakeTheCaretItemsNewState) {
    const SpaceCase& c = GetParam();
    for (int i = 0; i < 5; ++i) box_.SetCheck(i, c.before[i]);
    if (c.disabled >= 0) box_.Enable(c.disabled, false);
    for (int i : c.selected) SendMessage(list_, LB_SETSEL, 1, i);
    SendMessage(list_, LB_SETCARETINDEX, static_cast<WPARAM>(c.caret), 0);
    SendMessage(list_, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(Checks(), c.after);
    for (int i : c.selected) EXPECT_GT(SendMessage(list_, LB_GETSEL, static_cast<WPARAM>(i), 0), 0) << "still selected";
}

// In the mixed case the caret is on row 2, which is unchecked, so rows 0 to 2 all become 1;
// flipping each by itself would give 0, 0, 1. In the disabled case row 4 is selected but stays 0.
// With nothing selected, the caret row 4 itself goes from 1 to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MultiCheckSpace,
    ::testing::Values(SpaceCase{"caret unchecked checks all", {0, 0, 0, 0, 0}, {1, 3}, 3, -1, {0, 1, 0, 1, 0}},
                      SpaceCase{"caret checked clears all", {0, 0, 1, 1, 0}, {1, 3}, 3, -1, {0, 0, 1, 0, 0}},
                      SpaceCase{"mixed follow the caret", {1, 1, 0, 0, 0}, {0, 1, 2}, 2, -1, {1, 1, 1, 0, 0}},
                      SpaceCase{"disabled item kept", {0, 0, 0, 0, 0}, {1, 3, 4}, 3, 4, {0, 1, 0, 1, 0}},
                      SpaceCase{"lone caret toggles", {0, 0, 0, 0, 1}, {}, 4, -1, {0, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<SpaceCase>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so "mixed follow
        // the caret" becomes "mixed_follow_the_caret".
        std::string name = info.param.name;
        for (char& ch : name) if (ch == ' ') ch = '_';
        return name;
    });

// The clicks on the item share a height in the middle of row 2 and differ in x: 120 falls on the
// text and 5 on the box. The second click undoes the first, so the check goes from 0 to 1 and back
// to 0.
TEST_F(MultiCheckTest, AClickAnywhereOnAnItemTogglesItsCheck) {
    RECT item;
    SendMessage(list_, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    const int y = (item.top + item.bottom) / 2;
    SendMessage(list_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, static_cast<std::uint16_t>(y)));
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 1, 0, 0})) << "on the text";
    SendMessage(list_, WM_LBUTTONUP, 0, MAKELPARAM(120, static_cast<std::uint16_t>(y)));
    SendMessage(list_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, static_cast<std::uint16_t>(y)));
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 0, 0, 0})) << "on the box";
    // A y of 115 is still inside the list, which is 120 high, but under its five rows, so not even
    // the last row may take the click.
    SendMessage(list_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 115));
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 0, 0, 0})) << "below the last item";
    box_.Enable(2, false);
    SendMessage(list_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, static_cast<std::uint16_t>(y)));
    EXPECT_EQ(box_.GetCheck(2), 0) << "a disabled item keeps its check";
}

TEST_F(MultiCheckTest, TheUserChangingAChecksTellsTheParentOnce) {
    std::vector<std::pair<int, int>> commands;  // id, code
    auto alive = std::make_shared<int>();
    SubclassWhileAlive(holder_, alive, [&](const WindowProcedure&, HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        // The high word is the notification code and the low word the control id. A list box can
        // send other notifications for the same click, so only the check change is counted.
        if (m == WM_COMMAND && HIWORD(wp) == MultiCheckListBox::kCheckChangeNotification) commands.push_back({LOWORD(wp), HIWORD(wp)});
        return std::nullopt;
    });
    RECT item;
    SendMessage(list_, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    SendMessage(list_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, static_cast<std::uint16_t>((item.top + item.bottom) / 2)));
    EXPECT_EQ(commands.size(), 1u) << "a click";
    SendMessage(list_, LB_SETCARETINDEX, 3, 0);
    SendMessage(list_, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(commands.size(), 2u) << "Space";
    box_.SetCheck(4, 1);
    EXPECT_EQ(commands.size(), 2u) << "the program's own check is no user change";
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front().first, 41);
}

TEST_F(MultiCheckTest, TheCheckBoxNeverShowsTheSelection) {
    box_.SetCheck(0, 1);
    SendMessage(list_, LB_SETSEL, 1, 0);
    const QImage image = Shown(list_);
    RECT item;
    SendMessage(list_, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    // The row is both checked and selected, so one row must show both colours. The right edge is
    // exclusive, which makes right - 3 the third column from the end.
    const int y = item.top + 1;
    EXPECT_EQ(image.pixel(item.left + 1, y), ToQColor(GetSysColor(COLOR_WINDOW)).rgb()) << "box strip";
    EXPECT_EQ(image.pixel(item.right - 3, y), ToQColor(GetSysColor(COLOR_HIGHLIGHT)).rgb()) << "text part";
}

// Regression: rows as high as a small font let each check box run into the next row.
TEST_F(HolderTest, MultiCheckRowsHoldTheirCheckBoxesWhateverTheFont) {
    LOGFONT small{};
    // A negative lfHeight asks for a character height, here 7 pixels, so a row sized by this font
    // alone would be too low for its check box.
    small.lfHeight = -7;
    std::strcpy(small.lfFaceName, "MS Sans Serif");
    HFONT font = CreateFontIndirect(&small);
    HWND list = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                                                     LBS_EXTENDEDSEL, 10, 10, 200, 120, holder_, 42);
    SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    MultiCheckListBox box;
    ASSERT_TRUE(box.Attach(list));
    for (const char* name : {"Company", "Last name", "First name"})
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    RECT previous{};
    for (int i = 0; i < 3; ++i) {
        RECT item;
        SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        EXPECT_GE(item.bottom - item.top, MultiCheckListBox::kCheckBoxSize + 2) << i;
        // Row 0 has no row before it. A bottom edge is exclusive, so a row that starts exactly at
        // the previous bottom does not overlap it.
        if (i) {
            EXPECT_GE(item.top, previous.bottom) << i;
        }
        previous = item;
    }
    // The list goes first because it still uses the font; a font must outlive the control it was
    // set on.
    DestroyWindow(list);
    DeleteObject(font);
}

// ---- Custom-button window ----

struct Selections : CustomButtonSelector {
    void OnSelectButton(int id) override { ids.push_back(id); }
    std::vector<int> ids;
};

TEST_F(HolderTest, CustomButtonsReachTheDialogOnlyInTheirRange) {
    Selections selections;
    CustomButtonWindow window;
    ASSERT_TRUE(window.Create(holder_, RECT{0, 0, 300, 60}, 60, &selections));
    // The range is 101 to 132 with both ends included: 100 and 133 lie just outside it and 117
    // well inside.
    for (int id : {100, 101, 117, 132, 133}) {
        HWND button = CreateWindowEx(0, "BUTTON", "B", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, window.GetSafeHwnd(), id);
        ASSERT_TRUE(button);
        SendCommand(window.GetSafeHwnd(), id, BN_CLICKED, button);
    }
    EXPECT_EQ(selections.ids, (std::vector<int>{101, 117, 132}));
}

}  // namespace

namespace {

// The click as the mouse makes it, through the list's own input.
TEST_F(MultiCheckTest, AMouseClickOnTheTextChecksTheItem) {
    RECT item;
    SendMessage(list_, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    // A Qt scroll area takes mouse input on its viewport, not on its frame; a list that is a plain
    // widget gets the events itself.
    auto* view = qobject_cast<QAbstractScrollArea*>(list_.widget());
    QWidget* target = view ? view->viewport() : list_.widget();
    const QPointF at(120, (item.top + item.bottom) / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    // Press and release together must toggle once; a second toggle on the release would bring row
    // 1 back to 0.
    EXPECT_EQ(Checks(), (std::vector<int>{0, 1, 0, 0, 0}));
    EXPECT_GT(SendMessage(list_, LB_GETSEL, 1, 0), 0) << "and selects it";
}

}  // namespace
