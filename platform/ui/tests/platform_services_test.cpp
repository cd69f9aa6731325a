/*
 * Exercises the services around a window: common dialogs, clipboard, cursors, carets, timers,
 * menus and accelerators. Commands and timer ticks are sent to a CommandLog widget, whose window
 * procedure records them for the test to compare. Where a dialog or pop-up would wait for a user,
 * a sink answers in its place, or a queued timer accepts the real dialog. Sinks are installed for
 * the whole layer, so each test that sets one puts the previous one back.
 */
#include "platform/ui/window_layer.h"  // the whole layer compiles together
#include "platform/ui/carets.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/cursors.h"
#include "platform/ui/menus.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/timers.h"
#include "platform/ui/window_messages.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A widget that handles its own window messages: it notes commands and ticks, then passes every
// message on to the default handling.
class CommandLog : public QWidget, public MessageHandler {
public:
    std::vector<std::pair<int, int>> commands;  // id, code
    std::vector<WPARAM> timers;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        // The high word tells where a command came from: the tests expect 0 from a menu and 1 from
        // an accelerator.
        if (m == WM_COMMAND) commands.emplace_back(LOWORD(w), HIWORD(w));
        if (m == WM_TIMER) timers.push_back(w);
        return DefWindowProc(HWND(this), m, w, l);
    }
};

TEST(CommonDialogs, TheSinkAnswersEveryKindAndSeesTheRequest) {
    struct Sink : CommonDialogSink {
        std::vector<FileDialogRequest> files;
        std::optional<std::string> AnswerFile(const FileDialogRequest& r) override {
            // Kept so the test can see that each function set `save` correctly before asking.
            files.push_back(r);
            // Saving gets a path and opening gets nothing, so one sink covers both an accepted and
            // a cancelled dialog.
            return r.save ? std::optional<std::string>("C:\\Daten\\Liste.txt") : std::nullopt;
        }
        std::optional<ColorDialogAnswer> AnswerColor(const ColorDialogRequest& r) override {
            ColorDialogAnswer a;
            a.color = RGB(0, 128, 255);
            a.custom = r.custom;
            return a;
        }
        std::optional<FontChoice> AnswerFont(const FontDialogRequest& r) override {
            FontChoice f = r.initial;
            f.weight = 700;
            return f;
        }
    } sink;
    CommonDialogSink* previous = SetCommonDialogSink(&sink);
    FileDialogRequest request;
    request.filter = "Text files (*.txt)|*.txt;*.asc|All files (*.*)|*.*||";
    EXPECT_EQ(GetSaveFileName(request), std::optional<std::string>("C:\\Daten\\Liste.txt"));
    EXPECT_EQ(GetOpenFileName(request), std::nullopt) << "cancelled";
    ASSERT_EQ(sink.files.size(), 2u);
    EXPECT_TRUE(sink.files[0].save);
    EXPECT_FALSE(sink.files[1].save);
    EXPECT_EQ(ChooseColor(ColorDialogRequest{})->color, RGB(0, 128, 255));
    FontDialogRequest font;
    font.initial.faceName = "Arial";
    EXPECT_EQ(ChooseFont(font)->weight, 700);
    // This sink has no override for printing, so the base class's answer is used.
    EXPECT_EQ(PrintDlg(PrintDialogRequest{}), std::nullopt) << "a sink that does not answer cancels";
    // The sink is a local object and must not stay installed after this test returns.
    SetCommonDialogSink(previous);
}

// The font dialog opens with the font's own style: accepted as it opens (the
// user changing nothing but, say, the size), it gives back the weight and slant
// it was given, also for a face this computer does not have.
TEST(CommonDialogs, TheFontDialogOpensWithTheFontsOwnStyle) {
    const struct {
        const char* face;
        int weight;
        bool italic;
    } cases[] = {{"MS Sans Serif", 400, false}, {"MS Sans Serif", 700, false}, {"MS Sans Serif", 400, true},
                 {"DejaVu Sans", 400, false},   {"DejaVu Sans", 700, true},   {"Arial", 400, false}};
    for (const auto& c : cases) {
        FontDialogRequest request;
        request.initial.faceName = c.face;
        request.initial.pointSize = 8;
        request.initial.weight = c.weight;
        request.initial.italic = c.italic;
        QString shownStyle;
        // ChooseFont does not return until its dialog closes, so the answer is queued beforehand.
        // The timer fires inside the dialog's own event loop, finds the dialog as the active modal
        // widget and accepts it untouched.
        QTimer::singleShot(0, [&shownStyle] {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // Only for the failure messages: it tells which style the dialog had really selected.
            shownStyle = QFontDatabase::styleString(dialog->currentFont());
            dialog->accept();
        });
        const std::optional<FontChoice> chosen = ChooseFont(request);
        ASSERT_TRUE(chosen.has_value()) << c.face;
        EXPECT_EQ(chosen->weight, c.weight) << c.face << " shown as " << shownStyle.toStdString();
        EXPECT_EQ(chosen->italic, c.italic) << c.face << " shown as " << shownStyle.toStdString();
        EXPECT_EQ(chosen->pointSize, 8) << c.face;
    }
}

TEST(CommonDialogs, FilterOfTheClassLibraryBecomesQtFilters) {
    // Names and patterns alternate between bars and a double bar ends the list. Semicolons between
    // patterns become spaces, and the pairs are joined with ";;" as Qt expects.
    EXPECT_EQ(ConvertFileFilter("Text files (*.txt)|*.txt;*.asc|All files (*.*)|*.*||"),
              "Text files (*.txt) (*.txt *.asc);;All files (*.*) (*.*)");
    EXPECT_EQ(ConvertFileFilter(""), "");
}

TEST(Clipboard, TextAndRegisteredFormatsRoundTrip) {
    const unsigned link = RegisterClipboardFormat("Link");
    // Win32 numbers registered formats from 0xC000 upwards, clear of the predefined ones.
    EXPECT_GE(link, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("LINK"), link) << "one number per name, whatever its case";
    EXPECT_NE(RegisterClipboardFormat("Other"), link);
    // The literal is split because a hex escape takes every hex digit that follows: "\xdfe" would
    // be read as one character.
    ASSERT_TRUE(SetClipboardText("Stra\xdf" "e"));
    EXPECT_EQ(GetClipboardText(), std::optional<std::string>("Stra\xdf" "e"));
    // The zero and the 0xFF show that the data is carried as bytes, neither cut at a terminator
    // nor converted as text.
    const std::vector<std::uint8_t> data = {'C', 'R', 'V', 0, 0xFF};
    ASSERT_TRUE(SetClipboardData(link, data));
    EXPECT_EQ(GetClipboardData(link), data);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)) << "adding a format keeps the text";
    EXPECT_FALSE(GetClipboardData(12345).has_value());
    EmptyClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(link));
}

TEST(Cursors, SetCursorAnswersThePreviousAndShowCursorCounts) {
    HCURSOR wait = LoadStandardCursor(IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(LoadStandardCursor(IDC_WAIT), wait) << "shared cursors are loaded once";
    // A number that names no standard cursor gives null.
    EXPECT_EQ(LoadStandardCursor(12), nullptr);
    HCURSOR before = SetCursor(wait);
    EXPECT_EQ(SetCursor(LoadStandardCursor(IDC_ARROW)), wait);
    SetCursor(before);
    // ShowCursor returns its counter: from 0 it goes to -1 and back to 0, so the test leaves the
    // cursor as it found it.
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(ShowCursor(true), 0);
}

TEST(Carets, HidesNestAndTheCaretFollowsItsPosition) {
    QWidget window;
    window.show();
    ASSERT_TRUE(CreateCaret(HWND(&window), 2, 14));
    EXPECT_FALSE(IsCaretVisible()) << "a new caret is hidden";
    EXPECT_TRUE(ShowCaret(HWND(&window)));
    EXPECT_TRUE(IsCaretVisible());
    // An empty window handle stands for whichever window owns the caret. The two hides add up, so
    // after one show a hide is still outstanding.
    HideCaret(HWND());
    HideCaret(HWND());
    ShowCaret(HWND());
    EXPECT_FALSE(IsCaretVisible()) << "two hides need two shows";
    ShowCaret(HWND());
    EXPECT_TRUE(IsCaretVisible());
    SetCaretPos(30, 4);
    EXPECT_EQ(GetCaretPos(), (POINT{30, 4}));
    QWidget other;
    EXPECT_FALSE(ShowCaret(HWND(&other))) << "only the caret's window may show it";
    EXPECT_TRUE(DestroyCaret());
    EXPECT_FALSE(IsCaretVisible());
    // The caret is already gone, so there is nothing left to destroy.
    EXPECT_FALSE(DestroyCaret());
}

TEST(Timers, TicksArriveAsWmTimerUntilKilled) {
    CommandLog window;
    EXPECT_EQ(SetTimer(HWND(&window), 7, 0), 7u);
    RunQueue(3);
    ASSERT_FALSE(window.timers.empty());
    EXPECT_EQ(window.timers.front(), 7u);
    EXPECT_TRUE(KillTimer(HWND(&window), 7));
    // Counted after the timer is killed, so any tick that arrives later makes the numbers differ.
    const std::size_t seen = window.timers.size();
    RunQueue(3);
    EXPECT_EQ(window.timers.size(), seen);
    EXPECT_FALSE(KillTimer(HWND(&window), 7));
    std::vector<std::uintptr_t> procedureTicks;
    // Without a window the requested id 0 is not used: the layer picks an id, returns it, and
    // passes it to the procedure with each tick.
    const std::uintptr_t id = SetTimer(HWND(), 0, 0, [&](HWND, UINT m, std::uintptr_t timer, std::uint32_t) {
        if (m == WM_TIMER) procedureTicks.push_back(timer);
    });
    ASSERT_NE(id, 0u);
    RunQueue(3);
    // The procedure refers to the local vector, so the timer must end before the test does.
    KillTimer(HWND(), id);
    ASSERT_FALSE(procedureTicks.empty());
    EXPECT_EQ(procedureTicks.front(), id);
}

// A File menu with four entries: Open, a greyed Close, a separator and a nested pop-up. Command
// 110 sits one level deeper, so finding it needs a recursive search.
MenuTemplate SampleMenu() {
    MenuItem open{MenuItem::Kind::kItem, 100, 0, 0, "&Open...\tCtrl+O", {}};
    MenuItem close{MenuItem::Kind::kItem, 101, MF_GRAYED, 0, "&Close", {}};
    MenuItem separator{MenuItem::Kind::kSeparator, 0, 0, 0, "", {}};
    MenuItem recent{MenuItem::Kind::kItem, 110, 0, 0, "Recent", {}};
    MenuItem more{MenuItem::Kind::kPopup, 0, 0, 0, "&More", {recent}};
    MenuItem file{MenuItem::Kind::kPopup, 0, 0, 0, "&File", {open, close, separator, more}};
    MenuTemplate menu;
    menu.items.push_back(file);
    return menu;
}

TEST(Menus, ItemsSendTheirCommandsAndFollowTheUpdateHandlers) {
    CommandLog target;
    QMenuBar bar;
    CCmdTarget router;
    // Three cases for the update: 100 has a command handler, 110 only an update handler, and 101
    // neither.
    router.MapCommand(100, [] {});
    router.MapUpdate(110, [](CCmdUI* ui) { ui->SetCheck(1); });
    BuildMenuBar(&bar, SampleMenu(), HWND(&target), &router);
    QAction* open = FindMenuCommand(&bar, 100);
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(FindMenuCommand(&bar, 101)->isEnabled()) << "MF_GRAYED";
    ASSERT_NE(FindMenuCommand(&bar, 110), nullptr) << "found inside nested pop-ups";
    open->trigger();
    // The log is read only after the queue has run, so the test does not depend on the command
    // arriving at once.
    RunQueue(2);
    EXPECT_EQ(target.commands, (std::vector<std::pair<int, int>>{{100, 0}}));
    QMenu* file = bar.actions().front()->menu();
    // The separator counts as an action, so the nested pop-up has index 3.
    UpdateMenuCommands(file->actions()[3]->menu(), &router);
    EXPECT_TRUE(FindMenuCommand(&bar, 110)->isChecked());
    UpdateMenuCommands(file, &router);
    EXPECT_FALSE(FindMenuCommand(&bar, 101)->isEnabled()) << "no handler: disabled";
    EXPECT_TRUE(open->isEnabled());

    // Answers as if the user had picked 110, so no pop-up has to wait for input.
    PopupMenuAnswerSink previous = SetPopupMenuAnswerSink([](QMenu*) { return 110u; });
    target.commands.clear();
    EXPECT_EQ(TrackPopupMenu(file, 0, 0, HWND(&target), false), 110u);
    EXPECT_TRUE(target.commands.empty()) << "only returned";
    // The last argument decides whether the choice is also sent to the window. The log is checked
    // without running the queue, so the command must arrive before the call returns.
    TrackPopupMenu(file, 0, 0, HWND(&target), true);
    EXPECT_EQ(target.commands, (std::vector<std::pair<int, int>>{{110, 0}}));
    SetPopupMenuAnswerSink(previous);
}

TEST(Accelerators, KeysWithTheirModifiersBecomeCommands) {
    CommandLog target;
    // An entry with FVIRTKEY is matched against key-down messages, one without it against the
    // character of a WM_CHAR.
    const AcceleratorTable table = {
        {FVIRTKEY | FCONTROL, 'O', 100},
        {FVIRTKEY, VK_F5, 101},
        {0, 'x', 102},
    };
    struct Case {
        MSG message;
        bool translated;
        int command;
    };
    // Key state comes from the keyboard here: no modifier is down.
    const Case cases[] = {
        {MSG{HWND(), WM_KEYDOWN, VK_F5, 0}, true, 101},
        {MSG{HWND(), WM_KEYDOWN, 'O', 0}, false, 0},  // Ctrl not down
        {MSG{HWND(), WM_CHAR, 'x', 0}, true, 102},
        {MSG{HWND(), WM_KEYUP, VK_F5, 0}, false, 0},
    };
    for (const Case& c : cases) {
        // One target serves all cases, so the command of the case before has to be cleared.
        target.commands.clear();
        EXPECT_EQ(TranslateAccelerator(HWND(&target), table, c.message), c.translated) << c.message.wParam;
        if (c.translated) {
            EXPECT_EQ(target.commands, (std::vector<std::pair<int, int>>{{c.command, 1}}));
        }
    }
}

}  // namespace
