/*
 * Checks the message layer over real Qt widgets: window handles, sent and posted messages,
 * subclassing, control messages, idle passes, the waiting-message pump, message boxes and filter
 * hooks. Most tests record what a window, handler or hook receives and compare that with the
 * expected order. Sent messages are handled before the call returns, while posted ones need
 * RunQueue() or the pump. Idle handlers, answer sinks and filter hooks are installed outside a
 * single window and refer to locals of the test, so the tests remove them or put the previous one
 * back before they end.
 */
#include "platform/ui/message_box.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/private/window_system_queue.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_messages.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QDialog>
#include <QWidget>
#include <QAbstractButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A window that answers messages itself and records them.
class RecordingWindow : public QWidget, public MessageHandler {
public:
    struct Seen {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    // WM_USER + 1 answers the sum of its parameters, which lets a test see that an answer came
    // from this procedure: 40 and 2 give 42. Other messages are recorded and then get the default
    // handling.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        seen.push_back({message, wParam, lParam});
        if (message == WM_USER + 1) return static_cast<LRESULT>(wParam + lParam);
        return DefWindowProc(HWND(this), message, wParam, lParam);
    }
};

TEST(WindowHandle, GoesNullWhenTheWindowIsDestroyed) {
    auto* w = new QWidget;
    HWND h(w);
    EXPECT_TRUE(IsWindow(h));
    // The number is what travels in a message parameter, so it can outlive its window.
    const LPARAM number = HandleToParam(h);
    EXPECT_EQ(HandleFromParam(number), h);
    delete w;
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(h.widget(), nullptr);
    EXPECT_FALSE(HandleFromParam(number)) << "a destroyed window's number must find nothing";
    // A message to a window that is gone is not an error for the caller: sending answers 0 and
    // posting answers false.
    EXPECT_EQ(SendMessage(h, WM_USER + 1, 2, 3), 0);
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
}

TEST(WindowHandle, EnableWindowAnswersTheFormerDisabledState) {
    QWidget w;
    // The answer tells whether the window was disabled before the call, not whether the call
    // worked. Hence false for the first call and true for the next two, the last of which enables
    // the window again.
    EXPECT_FALSE(EnableWindow(HWND(&w), false));
    EXPECT_FALSE(IsWindowEnabled(HWND(&w)));
    EXPECT_TRUE(EnableWindow(HWND(&w), false));
    EXPECT_TRUE(EnableWindow(HWND(&w), true));
    EXPECT_TRUE(IsWindowEnabled(HWND(&w)));
}

// Regression: disabling a frame disabled the screens it owns too, so a modeless
// screen over a disabled frame could never be used.
TEST(WindowHandle, DisablingAWindowLeavesTheWindowsItOwnsAsTheyWere) {
    QWidget owner;
    // Qt::Dialog makes a widget with a parent a window of its own, which is owned; without the
    // flag it is a control inside the parent. Enabling and disabling must treat the two
    // differently.
    auto* screen = new QWidget(&owner, Qt::Dialog);
    auto* closed = new QWidget(&owner, Qt::Dialog);
    auto* child = new QWidget(&owner);
    // Disabled on its own before the owner is, so that enabling the owner later could wrongly
    // bring it back.
    EnableWindow(HWND(closed), false);
    EnableWindow(HWND(&owner), false);
    EXPECT_TRUE(IsWindowEnabled(HWND(screen)));
    EXPECT_FALSE(IsWindowEnabled(HWND(closed))) << "a window disabled on its own stays so";
    EXPECT_FALSE(IsWindowEnabled(HWND(child))) << "controls go with their window";
    EnableWindow(HWND(&owner), true);
    EXPECT_TRUE(IsWindowEnabled(HWND(child)));
    EXPECT_FALSE(IsWindowEnabled(HWND(closed)));
}

TEST(WindowHandle, OwnerOfATopLevelWindowIsItsParentWindow) {
    QWidget owner;
    auto* popup = new QWidget(&owner, Qt::Dialog);
    auto* child = new QWidget(&owner);
    EXPECT_EQ(GetOwnerWindow(HWND(popup)), HWND(&owner));
    // A control has a parent but no owner, and a window without a parent has none either.
    EXPECT_FALSE(GetOwnerWindow(HWND(child)));
    EXPECT_FALSE(GetOwnerWindow(HWND(&owner)));
}

TEST(Messages, SendIsSynchronousAndPostKeepsItsOrderBehindTheQueue) {
    RecordingWindow w;
    EXPECT_TRUE(PostMessage(HWND(&w), WM_USER + 10, 1, 0));
    EXPECT_TRUE(PostMessage(HWND(&w), WM_USER + 11, 2, 0));
    // Overtakes the two messages posted before it, because it goes to the procedure directly. The
    // record therefore begins with this one, and the posted two follow in the order of posting.
    EXPECT_EQ(SendMessage(HWND(&w), WM_USER + 1, 40, 2), 42);
    ASSERT_EQ(w.seen.size(), 1u) << "posted messages wait for the event loop";
    RunQueue();
    ASSERT_EQ(w.seen.size(), 3u);
    EXPECT_EQ(w.seen[1].message, WM_USER + 10);
    EXPECT_EQ(w.seen[2].message, WM_USER + 11);
}

TEST(Messages, PostedMessageToAWindowDestroyedMeanwhileIsDropped) {
    auto* w = new RecordingWindow;
    PostMessage(HWND(w), WM_USER, 0, 0);
    delete w;
    RunQueue();  // must not crash
    SUCCEED();
}

TEST(Messages, SubclassSeesFirstAndPassesOnThroughTheProcedureItReplaced) {
    RecordingWindow w;
    std::vector<std::string> order;
    // The lambda takes first by reference because the procedure to pass on to is known only when
    // SubclassWindow() returns. A copy would be made before that and have nothing to call.
    WindowProcedure first = SubclassWindow(HWND(&w), [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        order.push_back("first");
        return CallWindowProc(first, h, m, wp, lp);
    });
    WindowProcedure second;
    second = SubclassWindow(HWND(&w), [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        order.push_back("second");
        if (m == WM_USER + 5) return 99;  // swallowed here
        return CallWindowProc(second, h, m, wp, lp);
    });
    // The procedure installed last runs first, then the earlier one, then the window itself, which
    // answers 1 + 1.
    EXPECT_EQ(SendMessage(HWND(&w), WM_USER + 1, 1, 1), 2);
    EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(SendMessage(HWND(&w), WM_USER + 5), 99);
    // Still one record: the swallowed message reached neither the first procedure nor the window.
    EXPECT_EQ(w.seen.size(), 1u);
    // Puts back the procedure that the second one replaced, which is the first subclass and not
    // the bare window. WM_USER + 5 therefore gets past the point where it was swallowed.
    RestoreWindowProc(HWND(&w), second);
    order.clear();
    SendMessage(HWND(&w), WM_USER + 5);
    EXPECT_EQ(order, (std::vector<std::string>{"first"}));
}

TEST(Messages, CommandCarriesIdNotificationAndControl) {
    RecordingWindow parent;
    auto* edit = new QLineEdit(&parent);
    SetDlgCtrlID(HWND(edit), 104);
    EXPECT_EQ(GetDlgItem(HWND(&parent), 104), HWND(edit));
    // The parent receives one WM_COMMAND that packs the control's id into the low word and the
    // notification into the high word, with the control's handle as lParam.
    NotifyParent(HWND(edit), EN_CHANGE);
    ASSERT_FALSE(parent.seen.empty());
    const auto& c = parent.seen.back();
    EXPECT_EQ(c.message, WM_COMMAND);
    EXPECT_EQ(LOWORD(c.wParam), 104);
    EXPECT_EQ(HIWORD(c.wParam), EN_CHANGE);
    EXPECT_EQ(HandleFromParam(c.lParam), HWND(edit));
}

TEST(Messages, KeysReachASubclassedWindowAndAreSwallowedWhenNotPassedOn) {
    std::vector<UINT> seen;  // outlives the window, whose last focus change it records
    QWidget top;
    auto* edit = new QLineEdit(&top);
    ASSERT_TRUE(ShowActive(&top));
    edit->setFocus();
    RunQueue();
    WindowProcedure previous = SubclassWindow(HWND(edit), [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        seen.push_back(m);
        // Not passing the character on keeps it out of the edit, although its WM_KEYDOWN went
        // through. So the text lacks the x while both counts below include it.
        if (m == WM_CHAR && wp == 'x') return 0;  // refused character
        return CallWindowProc(previous, h, m, wp, lp);
    });
    for (char c : {'a', 'x', 'b'}) {
        // The key codes of the letters follow one another, so the distance from 'a' gives the
        // matching key.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(edit->text(), "ab");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_KEYDOWN), 3);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_CHAR), 3);
}

TEST(Messages, FocusMessagesNameTheOtherWindow) {
    std::vector<MSG> seen;
    QWidget top;
    auto* plain = new QLineEdit(&top);  // not subclassed: its focus change is still known
    auto* watched = new QLineEdit(&top);
    auto* after = new QLineEdit(&top);
    ASSERT_TRUE(ShowActive(&top));
    WindowProcedure previous = SubclassWindow(HWND(watched), [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_SETFOCUS || m == WM_KILLFOCUS) seen.push_back(MSG{h, m, w, l});
        return CallWindowProc(previous, h, m, w, l);
    });
    // The focus has to be on this edit before it moves on, since WM_SETFOCUS names the window that
    // lost it.
    plain->setFocus();
    RunQueue();
    watched->setFocus();
    after->setFocus();
    RunQueue();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, WM_SETFOCUS);
    EXPECT_EQ(HandleFromParam(static_cast<std::intptr_t>(seen[0].wParam)), HWND(plain));
    // WM_KILLFOCUS names the window that gets the focus next.
    EXPECT_EQ(seen[1].message, WM_KILLFOCUS);
    EXPECT_EQ(HandleFromParam(static_cast<std::intptr_t>(seen[1].wParam)), HWND(after));
    RestoreWindowProc(HWND(watched), previous);
}

// A multi-line edit ignored EM_LIMITTEXT: a note typed past its limit was cut when
// it was saved.
TEST(Messages, AMultiLineEditTakesNoMoreThanItsLimit) {
    QWidget top;
    auto* memo = new QPlainTextEdit(&top);
    // Set before the limit and longer than it: the limit holds for what is typed or inserted later
    // and does not cut text already there.
    SetWindowText(HWND(memo), "longer than the limit");
    SendMessage(HWND(memo), EM_LIMITTEXT, 6);
    EXPECT_EQ(SendMessage(HWND(memo), EM_GETLIMITTEXT), 6);
    EXPECT_EQ(GetWindowText(HWND(memo)), "longer than the limit") << "WM_SETTEXT is not limited";
    SetWindowText(HWND(memo), "");
    // With the break counted as two, "ab", the break and "cd" make 6, so "efgh" is dropped. The
    // next insertion finds the edit full and changes nothing.
    memo->insertPlainText(QStringLiteral("ab\ncdefgh"));
    RunQueue();
    EXPECT_EQ(GetWindowText(HWND(memo)), "ab\r\ncd") << "a line break counts two";
    memo->insertPlainText(QStringLiteral("x"));
    RunQueue();
    EXPECT_EQ(GetWindowText(HWND(memo)), "ab\r\ncd");
}

TEST(Messages, StandardControlsAnswerTheirMessages) {
    QWidget top;
    auto* combo = new QComboBox(&top);
    // CBS_SORT decides the indexes used below: Apple is 0, melon 1 and pear 2, whatever the order
    // of adding.
    SetWindowStyle(HWND(combo), CBS_DROPDOWNLIST | CBS_SORT);
    for (const char* s : {"pear", "Apple", "melon"})
        SendMessage(HWND(combo), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessage(HWND(combo), CB_GETCOUNT), 3);
    char buffer[16];
    SendMessage(HWND(combo), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buffer));
    EXPECT_STREQ(buffer, "Apple");
    // A start of -1 searches from the top of the list. "MELON" finds "melon", so the exact search
    // compares whole texts without regard to case.
    EXPECT_EQ(SendMessage(HWND(combo), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("MELON")), 1);
    SendMessage(HWND(combo), CB_SETITEMDATA, 2, 777);
    EXPECT_EQ(SendMessage(HWND(combo), CB_GETITEMDATA, 2), 777);
    // Index 5 lies behind the three entries, which gives an error instead of the nearest entry.
    EXPECT_EQ(SendMessage(HWND(combo), CB_SETCURSEL, 5), CB_ERR);

    auto* edit = new QLineEdit(&top);
    SendMessage(HWND(edit), EM_LIMITTEXT, 5);
    // A single-line edit cuts a text that is set, unlike the multi-line one above. The limit
    // counts characters: the five kept here would take seven bytes in UTF-8.
    SetWindowText(HWND(edit), "Gr\xfc\xdf" "e und mehr");
    EXPECT_EQ(GetWindowText(HWND(edit)), "Gr\xfc\xdf" "e") << "the limit holds and the text stays Windows-1252";
    // Room for two characters and the terminator; the answer counts the characters without the
    // terminator.
    char small[3];
    EXPECT_EQ(SendMessage(HWND(edit), WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 2);
    EXPECT_STREQ(small, "Gr");

    auto* list = new QListWidget(&top);
    SetWindowStyle(HWND(list), LBS_NOTIFY);
    SendMessage(HWND(list), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    SendMessage(HWND(list), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
    EXPECT_EQ(SendMessage(HWND(list), LB_SETCURSEL, 1), 1);
    EXPECT_EQ(SendMessage(HWND(list), LB_GETCURSEL), 1);
    EXPECT_EQ(SendMessage(HWND(list), LB_GETTEXTLEN, 7), LB_ERR);
}

TEST(IdleLoop, PassesCountUpWhileAskedAndStartAgainAfterAMessage) {
    std::vector<long> passes;
    IdleHandler previous = SetIdleHandler([&](long count) {
        passes.push_back(count);
        // True asks for another pass. Passes 0 and 1 ask and pass 2 does not, which gives three
        // passes for one busy period.
        return count < 2;
    });
    RunQueue();
    EXPECT_EQ(passes, (std::vector<long>{0, 1, 2}));
    passes.clear();
    RunQueue();
    EXPECT_TRUE(passes.empty()) << "no message, no new idle passes";
    RecordingWindow w;
    // Handling a message makes the loop idle anew, so the count starts again at 0.
    PostMessage(HWND(&w), WM_USER, 0, 0);
    RunQueue();
    EXPECT_EQ(passes, (std::vector<long>{0, 1, 2}));
    SetIdleHandler(previous);
}

// A key the window system queues while an idle pass works (a list filling in
// batches) is seen as waiting input by that pass and handled before the next.
TEST(IdleLoop, InputQueuedDuringAPassIsWaitingAndHandledBeforeTheNextPass) {
    class KeyWindow : public QWidget {
    public:
        std::vector<std::string>* log = nullptr;
        void keyPressEvent(QKeyEvent* e) override { log->push_back("key " + e->text().toStdString()); }
    };
    std::vector<std::string> log;
    KeyWindow window;
    window.log = &log;
    window.setFocusPolicy(Qt::StrongFocus);
    ASSERT_TRUE(ShowActive(&window));
    window.setFocus();
    RunQueue();
    // Window and handler write to the same log, so its order shows how key handling and idle
    // passes interleave.
    IdleHandler previous = SetIdleHandler([&](long count) {
        log.push_back("pass " + std::to_string(count) + (IsInputWaiting() ? " waiting" : ""));
        if (log.size() == 1) {
            // Asynchronous delivery leaves the key in the window system's queue. Handled at once,
            // it would reach the window inside this pass, and there would be nothing waiting to
            // detect.
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window.windowHandle(), QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
            log.push_back(IsInputWaiting() ? "queued, waiting" : "queued, not waiting");
        }
        // Asks for more until the log has four entries: the first pass writes two, the key one and
        // the restarted pass the fourth.
        return log.size() < 4;
    });
    RunQueue();
    SetIdleHandler(previous);
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
              (std::vector<std::string>{"pass 0", "queued, waiting", "key a", "pass 0"}))
        << "the key restarts the passes from 0";
    EXPECT_FALSE(IsInputWaiting());
}

// Long work that pumps the waiting messages in steps: the windows go on painting,
// but the pump is no idle time, so no idle pass (search steps, loaders, the busy
// animation's pause while the frame is disabled) runs inside the work's step.
TEST(WaitingMessagePump, PaintsAndHoldsIdlePassesUntilItReturns) {
    class PaintCounter : public QWidget {
    public:
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    PaintCounter window;
    window.resize(120, 80);
    ASSERT_TRUE(ShowActive(&window));
    RunQueue();
    std::vector<long> passes;
    IdleHandler previous = SetIdleHandler([&](long count) {
        passes.push_back(count);
        return false;
    });
    // Taken after the queue has run, so the paints from showing the window are not counted as the
    // pump's work.
    const int paintsBefore = window.paints;
    window.update();
    PumpWaitingMessages();
    EXPECT_GT(window.paints, paintsBefore) << "the pump let the paint through";
    EXPECT_TRUE(passes.empty()) << "no idle pass inside the pump";
    RunQueue();
    EXPECT_EQ(passes, std::vector<long>{0}) << "the held pass runs once the work is back in the event loop";
    SetIdleHandler(previous);
}

// A key typed into the busy window of long work goes through the pump's
// pre-translation up to the frame that owns it; the frame, disabled by the work,
// must not turn it into a second command inside the first.
TEST(WaitingMessagePump, AcceleratorsOfADisabledFrameStartNoCommand) {
    class AcceleratedFrame : public RecordingWindow, public MessagePreTranslator {
    public:
        bool PreTranslateMessage(MSG* message) override {
            // F5 gives command 101. The 1 in the high word of the expected parameter marks a
            // command that came from an accelerator.
            return TranslateAccelerator(HWND(this), {{FVIRTKEY, VK_F5, 101}}, *message);
        }
    };
    const struct {
        const char* label;
        bool frameEnabled;
        std::vector<WPARAM> commands;
    } kCases[] = {
        {"frame enabled", true, {MAKEWPARAM(101, 1)}},
        {"frame disabled by the work", false, {}},
    };
    // The program installs the pump at start-up; a test run alone has to do it.
    InstallMessagePump();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        AcceleratedFrame frame;
        frame.resize(200, 150);
        frame.show();
        // The dialog is owned by the frame and not a control in it, so it stays usable when the
        // frame is disabled. That is how a key can still be typed during the work.
        auto* busy = new QDialog(&frame);
        auto* cancel = new QLineEdit(busy);
        ASSERT_TRUE(ShowActive(busy));
        cancel->setFocus();
        RunQueue();
        EnableWindow(HWND(&frame), c.frameEnabled);
        // Drops what showing, activating and disabling the windows sent, so that a command found
        // below comes from the key.
        frame.seen.clear();
        // Queued as window system input, so the pump has to fetch the key itself and runs its
        // pre-translation on it.
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            busy->windowHandle(), QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        PumpWaitingMessages();
        std::vector<WPARAM> commands;
        for (const auto& seen : frame.seen)
            if (seen.message == WM_COMMAND) commands.push_back(seen.wParam);
        EXPECT_EQ(commands, c.commands);
    }
}

TEST(MessageBoxSink, AnswersInsteadOfAShownBox) {
    std::vector<MessageBoxRequest> asked;
    MessageBoxAnswerSink previous = SetMessageBoxAnswerSink([&](const MessageBoxRequest& r) {
        asked.push_back(r);
        return IDNO;
    });
    QWidget owner;
    // The sink gets the text byte for byte in Windows-1252 and the style with its icon bits, and
    // its answer becomes the result of MessageBox().
    EXPECT_EQ(MessageBox(HWND(&owner), "Delete the entry \x93M\xfcller\x94?", "Corvantix", MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].owner, HWND(&owner));
    EXPECT_EQ(asked[0].text, "Delete the entry \x93M\xfcller\x94?");
    EXPECT_EQ(asked[0].style, MB_YESNO | MB_ICONQUESTION);
    // The sink refers to the local list, so it must not stay installed after the test.
    SetMessageBoxAnswerSink(previous);
}

}  // namespace

namespace {

// The real box, ended by keys the test queues before it opens: Escape answers
// Cancel where there is one and the only button of MB_OK, and does nothing for
// Yes/No (the test then presses Yes).
TEST(MessageBoxShown, EscapeFollowsTheButtonSet) {
    struct Case {
        UINT style;
        int answer;
        bool escapeCloses;
    };
    const Case cases[] = {
        {MB_OK, IDOK, true},
        {MB_OKCANCEL, IDCANCEL, true},
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL, true},
        {MB_YESNO | MB_DEFBUTTON2, IDYES, false},
    };
    // The test stands in for the user, so the offscreen platform must not end it.
    const ScopedUnattendedMode attended(UnattendedMode::kOff);
    for (const Case& c : cases) {
        bool stayedOpen = false;
        // Queued before the call because MessageBox() does not return until the box is closed; the
        // timer fires in the event loop that the box runs. The locals taken by reference are still
        // there, as the call below waits for the box.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
            // Still visible means that Escape did nothing. The test then has to click a button, or
            // MessageBox() would wait without end. The & in a button's text marks its shortcut
            // letter and is removed before comparing.
            if (box->isVisible()) {
                stayedOpen = true;
                for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
                    if (b->text().remove('&') == "Yes") b->click();
            }
        });
        EXPECT_EQ(MessageBox(HWND(), "Text", "Caption", c.style), c.answer) << c.style;
        EXPECT_EQ(stayedOpen, !c.escapeCloses) << c.style;
    }
}

}  // namespace

namespace {

TEST(MessageFilterHook, SeesDialogKeysFirstAndCanSwallowThem) {
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    ASSERT_TRUE(ShowActive(&dialog));
    edit->setFocus();
    RunQueue();
    std::vector<std::pair<int, WPARAM>> seen;
    // A hook that answers true swallows the message, so the edit does not get it. Messages other
    // than WM_KEYDOWN pass unrecorded.
    const int hook = AddMessageFilterHook([&](int code, const MSG& m) {
        if (m.message != WM_KEYDOWN) return false;
        seen.emplace_back(code, m.wParam);
        // GetKeyState() is negative while a key is down, so this swallows F1 without Ctrl and lets
        // Ctrl+F1 through. Recording comes before the decision, which is why both presses are in
        // the list.
        return m.wParam == static_cast<WPARAM>(VK_F1) && GetKeyState(VK_CONTROL) >= 0;
    });
    for (auto [key, modifiers] : {std::pair{Qt::Key_F1, Qt::NoModifier}, std::pair{Qt::Key_F1, Qt::ControlModifier}}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(edit, &press);
    }
    RemoveMessageFilterHook(hook);
    EXPECT_EQ(seen, (std::vector<std::pair<int, WPARAM>>{{MSGF_DIALOGBOX, VK_F1}, {MSGF_DIALOGBOX, VK_F1}}))
        << "F1 with Ctrl is seen too, and passed on";
    // The same key after the removal must not add a third record.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(edit, &again);
    EXPECT_EQ(seen.size(), 2u) << "a removed hook sees nothing";
}

}  // namespace
