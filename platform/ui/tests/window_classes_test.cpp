// Windows of registered classes: creation, input as messages, capture, scroll bars.

#include "platform/ui/scroll_bars.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <vector>

namespace {

// One received message with its raw parameters, so that a test can unpack coordinates, key codes
// and scroll codes itself.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// What the window under test received, and what it does on a few of them.
std::vector<Seen> g_seen;
// These switches are globals because the window procedure is a plain function with no object to
// ask. SetUp() resets them, so a test sets what it needs and does not have to restore it.
bool g_captureOnPress = false;
LRESULT g_mouseActivateAnswer = 0;  // 0: the default
bool g_takeKeys = false;            // WM_KEYDOWN answered without the default

// Limits the record to the messages the tests reason about. Others, such as paint and focus
// messages, would otherwise turn up in the exact sequences compared below. A test for a further
// message has to add it here first, or it will look as if the message had not arrived.
bool Recorded(UINT m) {
    switch (m) {
    case WM_CREATE:
    case WM_SIZE:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_CAPTURECHANGED:
    case WM_MOUSEACTIVATE:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DESTROY:
    case WM_KEYDOWN:
    case WM_CHAR: return true;
    default: return false;
    }
}

// Records first and acts afterwards, so a message shows up even when its handling is cut short.
// SetCapture() and ReleaseCapture() may send messages back into this procedure while it runs;
// those are then recorded behind the one that caused them.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Recorded(message)) g_seen.push_back({message, wParam, lParam});
    if (message == WM_MOUSEACTIVATE && g_mouseActivateAnswer) return g_mouseActivateAnswer;
    if (message == WM_KEYDOWN && g_takeKeys) return 0;
    if (message == WM_LBUTTONDOWN && g_captureOnPress) SetCapture(window);
    // Releasing here puts WM_CAPTURECHANGED behind WM_LBUTTONUP in the record. The check skips the
    // release in tests that did not set the capture.
    if (message == WM_LBUTTONUP && GetCapture() == window) ReleaseCapture();
    if (message == WM_CREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (cs->lpCreateParams) return -1;  // the tests' way of asking for a refusal
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Gives the message numbers in the order received; with a number it keeps just those, which makes
// the size of the result a count of that message.
std::vector<UINT> Messages(UINT only = 0) {
    std::vector<UINT> out;
    for (const Seen& s : g_seen)
        if (only == 0 || s.message == only) out.push_back(s.message);
    return out;
}

class WindowClassTest : public ::testing::Test {
protected:
    // The class is registered before a test can create a window of it, and the top-level window is
    // shown first because Mouse() needs its window handle. A failed ASSERT here skips the test
    // body, but TearDown() still runs.
    void SetUp() override {
        g_seen.clear();
        g_captureOnPress = false;
        g_mouseActivateAnswer = 0;
        g_takeKeys = false;
        WNDCLASS wc;
        wc.lpszClassName = "TestInputClass";
        wc.lpfnWndProc = &RecordingProc;
        wc.style = CS_DBLCLKS;
        // Offset 0 is thus usable for a stored value, while offset 4 already lies behind the extra
        // bytes; the creation test reads both.
        wc.cbWndExtra = 4;
        ASSERT_TRUE(RegisterClass(wc));
        top_ = new QWidget;
        top_->resize(300, 200);
        ASSERT_TRUE(ShowActive(top_));
    }
    void TearDown() override {
        // The windows of the class go with their parent before the class is unregistered. A test
        // that has deleted the parent itself leaves null here, which delete accepts.
        delete top_;
        UnregisterClass("TestInputClass");
    }
    // The child is 100 by 80 at (50, 50) in the parent, so a mouse position given for the parent
    // loses 50 in both directions on its way to the child: (60, 60) arrives as (10, 10).
    HWND MakeChild(UINT extraStyle = 0) {
        return CreateWindowEx(0, "TestInputClass", "", WS_CHILD | WS_VISIBLE | extraStyle, 50, 50, 100, 80, HWND(top_), 7);
    }
    // Mouse events enter through the top-level window, as the platform delivers
    // them: Qt finds the child under the mouse, or the one holding the capture.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, top_->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(top_->windowHandle(), &e);
    }
    QWidget* top_ = nullptr;
};

TEST_F(WindowClassTest, CreationSendsCreateThenSizeAndCanBeRefused) {
    HWND child = MakeChild();
    ASSERT_TRUE(child);
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    EXPECT_EQ(GetClassName(child), "TestInputClass");
    ASSERT_GE(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, UINT(WM_CREATE));
    EXPECT_EQ(g_seen[1].message, UINT(WM_SIZE));
    EXPECT_EQ(g_seen[1].lParam, MAKELPARAM(100, 80));
    // The answer is the former value, which is 0 in a new window.
    EXPECT_EQ(SetWindowLongPtr(child, 0, 1234), 0);
    EXPECT_EQ(GetWindowLongPtr(child, 0), 1234);
    EXPECT_EQ(GetWindowLongPtr(child, 4), 0) << "past the class's extra bytes";

    // The address of this variable becomes lpCreateParams, and RecordingProc answers WM_CREATE
    // with -1 when that is not null. Creation must then fail with an error text naming the class,
    // as it does for an unknown class.
    int refuse = 1;
    std::string error;
    EXPECT_FALSE(CreateWindowEx(0, "TestInputClass", "", WS_CHILD, 0, 0, 10, 10, HWND(top_), 8, &refuse, &error));
    EXPECT_NE(error.find("TestInputClass"), std::string::npos);
    EXPECT_FALSE(CreateWindowEx(0, "NoSuchClass", "", WS_CHILD, 0, 0, 10, 10, HWND(top_), 9, nullptr, &error));
    EXPECT_NE(error.find("NoSuchClass"), std::string::npos);
    WNDCLASS again;
    // The same name as the class from SetUp(), in lower case.
    again.lpszClassName = "testinputclass";
    again.lpfnWndProc = &RecordingProc;
    EXPECT_FALSE(RegisterClass(again)) << "names compare without regard to case";
    again.lpszClassName = "Edit";
    EXPECT_FALSE(RegisterClass(again)) << "a standard control's name is taken";
}

TEST_F(WindowClassTest, MouseSequenceArrivesInOrderWithCaptureAcrossTheEdge) {
    HWND child = MakeChild();
    g_captureOnPress = true;
    g_seen.clear();
    Mouse(QEvent::MouseButtonPress, {60, 60}, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {70, 65}, Qt::NoButton, Qt::LeftButton);
    // Less the child's offset this is (200, 120), beyond its 100 by 80. It arrives because the
    // press took the capture, and its coordinates are not cut to the child's edge.
    Mouse(QEvent::MouseMove, {250, 170}, Qt::NoButton, Qt::LeftButton);  // outside the child
    Mouse(QEvent::MouseButtonRelease, {260, 180}, Qt::LeftButton, Qt::NoButton);
    Mouse(QEvent::MouseMove, {270, 190}, Qt::NoButton, Qt::NoButton);  // capture released: not the child's

    // WM_MOUSEACTIVATE comes before the press and names the top-level window; its lParam packs the
    // hit code and the mouse message that caused it. The last move is missing from the list
    // because the capture was gone by then and the mouse was outside the child.
    const std::vector<Seen> expected{
        {WM_MOUSEACTIVATE, static_cast<WPARAM>(HandleToParam(HWND(top_))), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10)},
        {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 15)},
        {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 120)},
        {WM_LBUTTONUP, 0, MAKELPARAM(210, 130)},
        {WM_CAPTURECHANGED, 0, 0},
    };
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(g_seen.size(), expected.size()) << "messages: " << ::testing::PrintToString(Messages());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g_seen[i].message, expected[i].message) << i;
        EXPECT_EQ(g_seen[i].wParam, expected[i].wParam) << i;
        EXPECT_EQ(g_seen[i].lParam, expected[i].lParam) << i;
    }
    EXPECT_FALSE(GetCapture());
    // Goes the other way: a client point turned into screen coordinates must lead back to the same
    // window.
    POINT inside{5, 5};
    ClientToScreen(child, &inside);
    EXPECT_EQ(WindowFromPoint(inside), child);
}

TEST_F(WindowClassTest, SecondClickIsADoubleClickOnlyForClassesThatAskForIt) {
    // Registered without CS_DBLCLKS, the one difference that matters to this test.
    WNDCLASS plain;
    plain.lpszClassName = "TestNoDoubleClicks";
    plain.lpfnWndProc = &RecordingProc;
    ASSERT_TRUE(RegisterClass(plain));
    for (const char* name : {"TestInputClass", "TestNoDoubleClicks"}) {
        HWND w = CreateWindowEx(0, name, "", WS_CHILD | WS_VISIBLE, 0, 0, 40, 40, HWND(top_), 1);
        // Drops WM_CREATE and WM_SIZE, so the comparison starts with the first click.
        g_seen.clear();
        Mouse(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
        // Qt reports the second press as a double click in place of a press. A class without
        // CS_DBLCLKS must get it as an ordinary WM_LBUTTONDOWN, or a fast second click would be
        // lost. WM_MOUSEACTIVATE precedes it in both cases.
        Mouse(QEvent::MouseButtonDblClick, {5, 5}, Qt::LeftButton, Qt::LeftButton);
        const UINT second = std::string(name) == "TestInputClass" ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        const std::vector<UINT> expected{WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEACTIVATE, second};
        EXPECT_EQ(Messages(), expected) << name;
        // The next window takes the same place under the same parent, so this one has to be gone
        // before it is created; RunQueue() also carries out deletions left to the queue.
        DestroyWindow(w);
        RunQueue();
    }
    UnregisterClass("TestNoDoubleClicks");
}

// Fault guarded: a window in a disabled main window still took double clicks
// (the Address Book list opened a new entry while a lock wait had the program
// disabled).
TEST_F(WindowClassTest, AWindowInADisabledWindowTakesNoInput) {
    MakeChild();
    top_->setEnabled(false);
    g_seen.clear();
    Mouse(QEvent::MouseButtonPress, {60, 60}, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {60, 60}, Qt::LeftButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonDblClick, {60, 60}, Qt::LeftButton, Qt::LeftButton);
    // Not even WM_MOUSEACTIVATE may arrive, since a procedure could already act on that.
    EXPECT_EQ(Messages(), std::vector<UINT>{});
    // The same press gets through once the parent is enabled, which shows that the silence above
    // came from the disabled state and not from a badly aimed click.
    top_->setEnabled(true);
    Mouse(QEvent::MouseButtonPress, {60, 60}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_MOUSEACTIVATE, WM_LBUTTONDOWN}));
}

TEST_F(WindowClassTest, MouseActivateAnswerCanSwallowThePress) {
    MakeChild();
    // This answer consumes the press: the window is asked, but no WM_LBUTTONDOWN follows.
    g_mouseActivateAnswer = MA_NOACTIVATEANDEAT;
    g_seen.clear();
    Mouse(QEvent::MouseButtonPress, {60, 60}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_MOUSEACTIVATE}));
    g_mouseActivateAnswer = MA_ACTIVATE;
    // Ends the first press for Qt before the next one begins; clearing the record afterwards drops
    // whatever the release left in it.
    Mouse(QEvent::MouseButtonRelease, {60, 60}, Qt::LeftButton, Qt::NoButton);
    g_seen.clear();
    Mouse(QEvent::MouseButtonPress, {60, 60}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_MOUSEACTIVATE, WM_LBUTTONDOWN}));
}

TEST_F(WindowClassTest, WheelAndResizeArriveAsMessages) {
    HWND child = MakeChild();
    g_seen.clear();
    const QPoint at(20, 20);
    // An angle of -240 is two wheel steps of 120 towards the user. It must arrive with its sign in
    // the high word of wParam, with the Ctrl key as a flag in the low word.
    QWheelEvent wheel(at, child.widget()->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(child.widget(), &wheel);
    ASSERT_EQ(Messages(WM_MOUSEWHEEL).size(), 1u);
    const Seen w = g_seen.back();
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(w.wParam), -240);
    EXPECT_EQ(LOWORD(w.wParam), MK_CONTROL);
    EXPECT_EQ(GET_X_LPARAM(w.lParam), child.widget()->mapToGlobal(at).x()) << "screen coordinates";

    g_seen.clear();
    MoveWindow(child, 10, 10, 140, 60);
    RunQueue();
    // One change of size gives one WM_SIZE, also after the queue has run; a second would make a
    // window lay itself out twice.
    ASSERT_EQ(Messages(WM_SIZE).size(), 1u);
    EXPECT_EQ(g_seen.back().lParam, MAKELPARAM(140, 60));
    RECT client;
    GetClientRect(child, &client);
    EXPECT_EQ(client, (RECT{0, 0, 140, 60}));
}

TEST_F(WindowClassTest, KeysAndCharactersReachTheFocusWindow) {
    HWND child = MakeChild();
    SetFocus(child);
    ASSERT_EQ(GetFocus(), child);
    g_seen.clear();
    // Key and character are separate messages: WM_KEYDOWN carries the virtual key 'A' and WM_CHAR
    // the typed 'a'. The Down key has no text and so gives no WM_CHAR.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(child.widget(), &press);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(child.widget(), &down);
    ASSERT_EQ(Messages(), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYDOWN}));
    EXPECT_EQ(g_seen[0].wParam, WPARAM('A'));
    EXPECT_EQ(g_seen[1].wParam, WPARAM('a'));
    EXPECT_EQ(g_seen[2].wParam, WPARAM(VK_DOWN));
}

// A window that handled WM_KEYDOWN itself never got the WM_CHAR of the same key, so
// typing letters into a list window found nothing.
TEST_F(WindowClassTest, TheCharacterFollowsAKeyTheProcedureTookItself) {
    HWND child = MakeChild();
    SetFocus(child);
    // RecordingProc now returns 0 without calling DefWindowProc, so WM_CHAR must not depend on the
    // default handling of WM_KEYDOWN.
    g_takeKeys = true;
    g_seen.clear();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QCoreApplication::sendEvent(child.widget(), &press);
    ASSERT_EQ(Messages(), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
    EXPECT_EQ(g_seen[1].wParam, WPARAM('b'));
    EXPECT_TRUE(press.isAccepted()) << "the key stays with the window that took it";
}

TEST_F(WindowClassTest, DestroySendsDestroyAlsoWhenTheParentGoes) {
    MakeChild();
    g_seen.clear();
    delete top_;
    // Keeps TearDown() from deleting the window a second time.
    top_ = nullptr;
    EXPECT_EQ(Messages(WM_DESTROY).size(), 1u);
}

TEST_F(WindowClassTest, ScrollBarActionsSendTheirCodesAndTheOwnerMovesTheThumb) {
    HWND child = MakeChild(WS_VSCROLL);
    SCROLLINFO info;
    // The range 0 to 99 is larger than the page of 10, so the bar has something to scroll and is
    // shown. The answer of SetScrollInfo() is the position now in force.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 99;
    info.nPage = 10;
    info.nPos = 5;
    EXPECT_EQ(SetScrollInfo(child, SB_VERT, &info), 5);
    RECT client;
    GetClientRect(child, &client);
    EXPECT_LT(client.right, 100) << "the shown bar takes its width from the client area";

    auto* bar = child.widget()->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    g_seen.clear();
    struct Case {
        QAbstractSlider::SliderAction action;
        std::uint16_t code;
    };
    // Qt would move the slider by itself on these actions. Here the bar may just send its code:
    // RecordingProc sets no new position, so it must still read 5 after each action.
    for (const Case& c : {Case{QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN},
                          Case{QAbstractSlider::SliderSingleStepSub, SB_LINEUP},
                          Case{QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},
                          Case{QAbstractSlider::SliderPageStepSub, SB_PAGEUP},
                          Case{QAbstractSlider::SliderToMinimum, SB_TOP},
                          Case{QAbstractSlider::SliderToMaximum, SB_BOTTOM}}) {
        g_seen.clear();
        bar->triggerAction(c.action);
        ASSERT_EQ(Messages(WM_VSCROLL).size(), 1u) << c.code;
        EXPECT_EQ(LOWORD(g_seen.back().wParam), c.code);
        EXPECT_EQ(GetScrollPos(child, SB_VERT), 5) << "the thumb waits for the owner";
    }

    g_seen.clear();
    // Holding, moving and letting go of the slider stands for a drag: the move sends SB_THUMBTRACK
    // and the release SB_THUMBPOSITION, both with the position 40 in the high word.
    bar->setSliderDown(true);
    bar->setSliderPosition(40);
    bar->setSliderDown(false);
    ASSERT_EQ(Messages(WM_VSCROLL).size(), 2u);
    EXPECT_EQ(LOWORD(g_seen[0].wParam), SB_THUMBTRACK);
    EXPECT_EQ(HIWORD(g_seen[0].wParam), 40);
    EXPECT_EQ(LOWORD(g_seen[1].wParam), SB_THUMBPOSITION);
    EXPECT_EQ(HIWORD(g_seen[1].wParam), 40);

    // A range the page covers hides the bar and gives the client its width back.
    info.fMask = SIF_RANGE | SIF_PAGE;
    // The range 0 to 5 has six positions, fewer than the page of 10. The page is therefore cut to
    // 5 - 0 + 1 = 6 and nothing is left to scroll.
    info.nMax = 5;
    SetScrollInfo(child, SB_VERT, &info);
    EXPECT_FALSE(bar->isVisible());
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 100);
    SCROLLINFO back;
    back.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(child, SB_VERT, &back));
    EXPECT_EQ(back.nMax, 5);
    EXPECT_EQ(back.nPage, 6u) << "the page is cut to the range";
}

TEST_F(WindowClassTest, ScrollBarControlNotifiesItsParent) {
    // The parent is a window of the recording class, because a scroll bar control reports to its
    // parent and not to itself.
    HWND parent = MakeChild();
    HWND control = CreateWindowEx(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 80, 0, 16, 80, parent, 33);
    ASSERT_TRUE(control);
    EXPECT_TRUE(SetScrollRange(control, SB_CTL, 0, 50));
    g_seen.clear();
    static_cast<QScrollBar*>(control.widget())->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_EQ(Messages(WM_VSCROLL).size(), 1u);
    EXPECT_EQ(LOWORD(g_seen.back().wParam), SB_PAGEDOWN);
    // The lParam carries the control's handle, by which a parent with several bars tells them
    // apart.
    EXPECT_EQ(HandleFromParam(g_seen.back().lParam), control);
    // SBM_SETPOS answers the former position. It is still 0 because the parent did not act on the
    // page step above.
    EXPECT_EQ(SendMessage(control, SBM_SETPOS, 20), 0);
    EXPECT_EQ(SendMessage(control, SBM_GETPOS), 20);
}

}  // namespace
