// The keyboard in dialogs and property sheets: where the focus starts, how it
// leaves a text of several lines, how the pages change, and that Enter and
// Escape end the sheet from inside a page's screen; and that a modal dialog
// hidden for a while is still running when it is shown again.

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/tests/test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

DialogControl Control(int id, const char* cls, const char* text, uint32_t style, int y) {
    DialogControl c;
    c.id = id;
    c.class_name = cls;
    c.text = text;
    c.style = WS_CHILD | style;
    c.x = 5;
    c.y = y;
    c.cx = 100;
    c.cy = 12;
    return c;
}

// A label, a hidden field, two fields, OK and Cancel; `style` is the window's.
DialogTemplate FieldsTemplate(uint32_t style, const char* caption = "Fields") {
    DialogTemplate t;
    t.style = DS_SETFONT | style;
    t.cx = 160;
    t.cy = 120;
    t.caption = caption;
    t.controls = {
        Control(-1, "STATIC", "&Name:", WS_VISIBLE | SS_LEFT, 5),
        Control(101, "EDIT", "", WS_TABSTOP | WS_BORDER, 20),  // shown only for some entries
        Control(102, "EDIT", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 35),
        Control(103, "EDIT", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 50),
        Control(IDOK, "BUTTON", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 80),
        Control(IDCANCEL, "BUTTON", "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 95),
    };
    return t;
}

void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QWidget* to = QApplication::focusWidget();
    ASSERT_NE(to, nullptr) << "the keyboard is on no control";
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(to, &release);
    // Qt takes the modifiers held from the last key pressed: a press without any,
    // to a window of its own, lets them go again for the tests that follow.
    if (modifiers != Qt::NoModifier) {
        QWidget nobody;
        QKeyEvent letGo(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
        QApplication::sendEvent(&nobody, &letGo);
    }
}

int FocusId() { return GetDlgCtrlID(HWND(QApplication::focusWidget())); }

class FieldsDialog : public CDialog {
public:
    FieldsDialog(const DialogTemplate& t, std::function<bool(FieldsDialog*)> init) : CDialog(t), init_(std::move(init)) {}
    bool OnInitDialog() override { return init_(this); }

private:
    std::function<bool(FieldsDialog*)> init_;
};

// Fault guarded: the New Contact and New Individual sheets opened with no field
// focused (on the tab strip, or on a field hidden for the entry's kind), so what
// the user typed first was lost; every kind of dialog opens on its first shown
// field unless its code chose another.
TEST(DialogKeyboard, EveryKindOfDialogOpensOnItsFirstShownField) {
    InstallMessagePump();
    struct Case {
        const char* name;
        std::function<INT_PTR(std::function<void()> whenShown)> run;
        int expected;
    };
    const auto runModal = [](QDialog* d, const std::function<void()>& whenShown) {
        QTimer::singleShot(0, [d, whenShown] {
            whenShown();
            EndDialog(HWND(d), IDCANCEL);
        });
    };
    const auto procedure = [](LRESULT answer, int chosen) {
        return [answer, chosen](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
            if (m != WM_INITDIALOG) return 0;
            if (chosen) SetFocus(GetDlgItem(h, chosen));
            SetDialogMessageResult(h, answer);
            return answer;
        };
    };
    std::vector<Case> cases = {
        {"dialog procedure leaving the focus to the system",
         [&](auto whenShown) {
             QTimer::singleShot(0, [whenShown] {
                 whenShown();
                 EndDialog(HWND(QApplication::activeModalWidget()), IDCANCEL);
             });
             return DialogBoxIndirectParam(FieldsTemplate(WS_POPUP | WS_CAPTION), HWND(), procedure(1, 0), 0);
         },
         102},
        {"dialog procedure choosing its field",
         [&](auto whenShown) {
             QTimer::singleShot(0, [whenShown] {
                 whenShown();
                 EndDialog(HWND(QApplication::activeModalWidget()), IDCANCEL);
             });
             return DialogBoxIndirectParam(FieldsTemplate(WS_POPUP | WS_CAPTION), HWND(), procedure(0, 103), 0);
         },
         103},
        {"class dialog that chose nothing",
         [&](auto whenShown) {
             FieldsDialog d(FieldsTemplate(WS_POPUP | WS_CAPTION), [](FieldsDialog*) { return false; });
             runModal(&d, whenShown);
             return d.DoModal();
         },
         102},
        {"class dialog choosing its field",
         [&](auto whenShown) {
             FieldsDialog d(FieldsTemplate(WS_POPUP | WS_CAPTION), [](FieldsDialog* self) {
                 self->GetDlgItem(103).widget()->setFocus();
                 return false;
             });
             runModal(&d, whenShown);
             return d.DoModal();
         },
         103},
        {"dialog run-time screen",
         [&](auto whenShown) {
             const PVSCREEN screen = PvLoadScreenIndirect(FieldsTemplate(WS_POPUP | WS_CAPTION), HWND(), {});
             QTimer::singleShot(0, [whenShown, screen] {
                 whenShown();
                 PvEndScreen(screen, IDCANCEL);
             });
             return PvRunModal(screen);
         },
         102},
        {"property sheet",
         [&](auto whenShown) {
             CPropertySheet sheet("Entry");
             CPropertyPage first(FieldsTemplate(WS_CHILD, "Name")), second(FieldsTemplate(WS_CHILD, "Address"));
             sheet.AddPage(&first);
             sheet.AddPage(&second);
             runModal(&sheet, [&] {
                 whenShown();
                 EXPECT_TRUE(first.isAncestorOf(QApplication::focusWidget())) << "on the page shown";
             });
             const INT_PTR result = sheet.DoModal();
             for (CPropertyPage* p : {&first, &second}) p->setParent(nullptr);
             return result;
         },
         102},
    };
    for (const Case& c : cases) {
        int focused = -1;
        const INT_PTR result = c.run([&] {
            RunQueue();
            focused = QApplication::focusWidget() ? FocusId() : 0;
        });
        EXPECT_EQ(result, IDCANCEL) << c.name;
        EXPECT_EQ(focused, c.expected) << c.name;
    }
}

// A text of several lines (a note) and a field after it, OK and Cancel.
DialogTemplate NoteTemplate() {
    DialogTemplate t = FieldsTemplate(WS_POPUP | WS_CAPTION, "Note");
    t.controls = {
        Control(101, "EDIT", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_WANTRETURN, 5),
        Control(102, "EDIT", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 50),
        Control(IDOK, "BUTTON", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 80),
        Control(IDCANCEL, "BUTTON", "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 95),
    };
    t.controls[0].cy = 40;
    return t;
}

// Fault guarded: in the note editor Tab typed tab characters and Ctrl+Tab and
// Ctrl+Enter stayed in the text, so only a mnemonic led out of it.
TEST(DialogKeyboard, TheKeyboardLeavesATextOfSeveralLines) {
    InstallMessagePump();
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int focusAfter;  // 0: the dialog ended
        INT_PTR result;
    } cases[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, 102, IDCANCEL},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 102, IDCANCEL},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, IDCANCEL, IDCANCEL},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier, IDCANCEL, IDCANCEL},
        {"Enter", Qt::Key_Return, Qt::NoModifier, 101, IDCANCEL},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, 0, IDOK},
    };
    for (const auto& c : cases) {
        QString text;
        int focus = -1;
        QTimer::singleShot(0, [&] {
            RunQueue();
            QWidget* dialog = QApplication::activeModalWidget();
            auto* note = qobject_cast<QPlainTextEdit*>(GetDlgItem(HWND(dialog), 101).widget());
            ASSERT_EQ(QApplication::focusWidget(), note) << c.name;
            Key(Qt::Key_A, Qt::NoModifier, "a");
            const QString typed = (c.key == Qt::Key_Return) ? QStringLiteral("\r") : QStringLiteral("\t");
            Key(c.key, c.modifiers, typed);
            RunQueue();
            text = note->toPlainText();
            focus = QApplication::activeModalWidget() == dialog ? FocusId() : 0;
            if (focus) EndDialog(HWND(dialog), IDCANCEL);
        });
        const auto endOnButtons = [](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
            if (m != WM_COMMAND || (LOWORD(w) != IDOK && LOWORD(w) != IDCANCEL)) return 0;
            EndDialog(h, LOWORD(w));
            return 1;
        };
        const INT_PTR result = DialogBoxIndirectParam(NoteTemplate(), HWND(), endOnButtons, 0);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(focus, c.focusAfter) << c.name;
        EXPECT_FALSE(text.contains('\t')) << c.name << " typed a tab";
        EXPECT_EQ(text.startsWith("a\n"), c.key == Qt::Key_Return && c.focusAfter != 0) << c.name;
    }
}

// Fault guarded: Ctrl+Enter with the keyboard on the note editor's Spelling button
// checked the spelling instead of saving the note.
TEST(DialogKeyboard, CtrlEnterIsTheDefaultButtonsWhereverTheKeyboardIs) {
    InstallMessagePump();
    constexpr int kSpellingButton = 112;
    DialogTemplate t = NoteTemplate();
    t.controls.push_back(Control(kSpellingButton, "BUTTON", "&Spelling...", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 110));
    const struct {
        const char* name;
        int focus;
        Qt::KeyboardModifiers modifiers;
        INT_PTR result;
    } cases[] = {
        {"Enter on Spelling", kSpellingButton, Qt::NoModifier, kSpellingButton},
        {"Ctrl+Enter on Spelling", kSpellingButton, Qt::ControlModifier, IDOK},
        {"Enter on Cancel", IDCANCEL, Qt::NoModifier, IDCANCEL},
        {"Ctrl+Enter on Cancel", IDCANCEL, Qt::ControlModifier, IDOK},
        {"Ctrl+Enter in the field", 102, Qt::ControlModifier, IDOK},
    };
    for (const auto& c : cases) {
        QTimer::singleShot(0, [&] {
            RunQueue();
            QWidget* dialog = QApplication::activeModalWidget();
            GetDlgItem(HWND(dialog), c.focus).widget()->setFocus();
            Key(Qt::Key_Return, c.modifiers, QStringLiteral("\r"));
            RunQueue();
            if (QApplication::activeModalWidget() == dialog) EndDialog(HWND(dialog), -1);
        });
        const auto endOnButtons = [](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
            if (m != WM_COMMAND || HIWORD(w) != BN_CLICKED) return 0;
            EndDialog(h, LOWORD(w));
            return 1;
        };
        EXPECT_EQ(DialogBoxIndirectParam(t, HWND(), endOnButtons, 0), c.result) << c.name;
    }
}

// Stands for the frame's accelerators, which take Ctrl+Tab and Ctrl+Page Down
// for its own panes.
struct PaneKeys : MessagePreTranslator {
    int taken = 0;
    bool PreTranslateMessage(MSG* m) override {
        const bool paneKey = m->message == WM_KEYDOWN && (m->wParam == VK_TAB || m->wParam == VK_NEXT ||
                                                         m->wParam == VK_PRIOR) && GetKeyState(VK_CONTROL) < 0;
        taken += paneKey;
        return paneKey;
    }
};

// Fault guarded: Ctrl+Tab and Ctrl+Page Down did not change the page of
// Preferences and the other sheets.
TEST(DialogKeyboard, ControlKeysStepThroughTheEnabledPagesOfASheet) {
    InstallMessagePump();
    PaneKeys frame;
    SetApplicationPreTranslator(&frame);
    CPropertySheet sheet("Preferences");
    CPropertyPage general(FieldsTemplate(WS_CHILD, "General")), colours(FieldsTemplate(WS_CHILD, "Colours")),
        sounds(FieldsTemplate(WS_CHILD, "Sounds")), fonts(FieldsTemplate(WS_CHILD, "Fonts"));
    for (CPropertyPage* p : {&general, &colours, &sounds, &fonts}) sheet.AddPage(p);
    std::vector<int> visited;
    QTimer::singleShot(0, [&] {
        RunQueue();
        sheet.GetTabControl()->setTabEnabled(2, false);  // Sounds: not for this user
        const struct {
            int key;
            Qt::KeyboardModifiers modifiers;
            bool fromOk;
        } steps[] = {
            {Qt::Key_Tab, Qt::ControlModifier, false},                          // Colours
            {Qt::Key_PageDown, Qt::ControlModifier, false},                     // Fonts, past Sounds
            {Qt::Key_Tab, Qt::ControlModifier, true},                           // General, round again
            {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, false},  // Fonts
            {Qt::Key_PageUp, Qt::ControlModifier, false},                       // Colours
        };
        for (const auto& step : steps) {
            if (step.fromOk) GetDlgItem(HWND(&sheet), IDOK).widget()->setFocus();
            RunQueue(2);
            Key(step.key, step.modifiers);
            RunQueue(2);
            visited.push_back(sheet.GetActiveIndex());
            if (visited.size() == 1)
                EXPECT_EQ(QApplication::focusWidget(), colours.GetDlgItem(102).widget()) << "the new page's first field";
        }
        EndDialog(HWND(&sheet), IDCANCEL);
    });
    sheet.DoModal();
    SetApplicationPreTranslator(nullptr);
    for (CPropertyPage* p : {&general, &colours, &sounds, &fonts}) p->setParent(nullptr);
    EXPECT_EQ(visited, (std::vector<int>{1, 3, 0, 3, 1}));
    EXPECT_EQ(frame.taken, 0) << "the sheet's keys never reached the frame";
}

// A page that holds a dialog run-time screen, as Preferences and Print Options do.
class ScreenPage : public CPropertyPage {
public:
    explicit ScreenPage(const char* caption) : CPropertyPage(FieldsTemplate(WS_CHILD, caption)) {}
    bool OnInitDialog() override {
        screen = PvLoadScreenIndirect(FieldsTemplate(WS_CHILD, "screen"), HWND(this), {});
        if (QWidget* w = PvGetScreenWindow(screen).widget()) {
            w->setParent(this, Qt::Widget);
            w->show();
        }
        return true;
    }
    PVSCREEN screen = 0;
};

// Fault guarded: Escape in Print Options and Preferences ended the page's screen,
// which blanked the page and left the sheet open until a second Escape.
TEST(DialogKeyboard, EnterAndEscapeInAPageScreenEndTheSheet) {
    InstallMessagePump();
    for (const auto& [key, result] : {std::pair{Qt::Key_Escape, IDCANCEL}, std::pair{Qt::Key_Return, IDOK}}) {
        CPropertySheet sheet("Print Options");
        ScreenPage page("Page");
        sheet.AddPage(&page);
        bool screenShown = false;
        QTimer::singleShot(0, [&, key = key] {
            RunQueue();
            QWidget* screen = PvGetScreenWindow(page.screen).widget();
            ASSERT_NE(screen, nullptr);
            GetDlgItem(HWND(screen), 103).widget()->setFocus();
            Key(key);
            RunQueue();
            screenShown = screen->isVisible() || sheet.isEnded();
            if (!sheet.isEnded()) sheet.EndDialog(IDABORT);
        });
        EXPECT_EQ(sheet.DoModal(), result) << key;
        EXPECT_TRUE(screenShown) << key << ": the page's screen stays until the sheet ends";
        page.setParent(nullptr);
    }
}

}  // namespace

// Fault guarded: without a window manager to hand it on, the keyboard stayed with
// no window once a dialog closed, and keys typed in the program went nowhere.
TEST(DialogKeyboard, TheOwnerGetsTheKeyboardBackWhenADialogEnds) {
    InstallMessagePump();
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    owner.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &owner);
    FieldsDialog dialog(FieldsTemplate(WS_POPUP | WS_CAPTION), [](FieldsDialog*) { return true; });
    dialog.setParent(&owner, dialog.windowFlags());
    QTimer::singleShot(0, [&] {
        RunQueue();
        EXPECT_EQ(QApplication::activeWindow(), &dialog);
        // Another window took the keyboard while the dialog was up (a file chooser
        // of the platform, a message box that went).
        QWidget other;
        other.show();
        other.activateWindow();
        QApplication::processEvents();
        dialog.activateWindow();
        QApplication::processEvents();
        Key(Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &owner);
}

// Fault guarded: a print preview hides the screen it was started from, and the
// hidden screen's run ended at once, so the screen was gone when the preview
// closed. Only EndDialog ends a dialog box; its procedure hears the hiding and
// the showing.
TEST(DialogKeyboard, AModalDialogHiddenAndShownAgainKeepsRunning) {
    InstallMessagePump();
    std::vector<WPARAM> shown;
    bool runningAfterHide = false;
    QTimer::singleShot(0, [&] {
        const HWND dialog(QApplication::activeModalWidget());
        ShowWindow(dialog, false);
        ShowWindow(dialog, true);
        // From the queue: a run that ended with the hiding has deleted the dialog.
        QTimer::singleShot(0, dialog.widget(), [&runningAfterHide, dialog] {
            runningAfterHide = true;
            EndDialog(dialog, IDOK);
        });
    });
    const auto procedure = [&shown](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR {
        if (m == WM_SHOWWINDOW) shown.push_back(w);
        return 0;
    };
    EXPECT_EQ(DialogBoxIndirectParam(FieldsTemplate(WS_POPUP | WS_CAPTION), HWND(), procedure, 0), IDOK);
    EXPECT_TRUE(runningAfterHide);
    // Opened, hidden, shown again, and hidden as it ends.
    EXPECT_EQ(shown, (std::vector<WPARAM>{1, 0, 1, 0}));
}
