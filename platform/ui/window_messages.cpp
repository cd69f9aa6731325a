/*
 * Gives Qt widgets a synchronous and a queued message interface. SendMessage runs the procedure
 * stored in the widget's WindowRecord, or CallClassProc when none is stored; CallClassProc picks
 * the widget's own MessageHandler or StandardControlProc, and DefWindowProc holds the default
 * answers. Ids, class names, styles and user values live in the same record, which their setters
 * create on demand and their getters only look up. The text and dialog-item helpers go through
 * SendMessage, so an installed procedure sees their messages too.
 */
#include "platform/ui/window_messages.h"

#include "platform/codepage/cp1252.h"
#include "platform/ui/app.h"
#include "platform/ui/private/class_window.h"
#include "platform/ui/private/input_translation.h"
#include "platform/ui/private/standard_controls.h"
#include "platform/ui/private/window_record.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <algorithm>
#include <cstring>
#include <utility>

void RequestIdleAfterMessage();  // message_pump.cpp

namespace {

// The ranges rely on the Windows numbering, where key messages and mouse messages each form an
// unbroken run. A private message number must stay outside both, or DefWindowProc would treat it
// as input.
bool IsInputMessage(UINT m) {
    return (m >= WM_KEYDOWN && m <= WM_SYSCHAR) || (m >= WM_MOUSEMOVE && m <= WM_MOUSEHWHEEL) ||
           m == WM_SETFOCUS || m == WM_KILLFOCUS;
}

QString WidgetText(QWidget* w) { return w->windowTitle(); }

// The next or previous control of the focus chain inside the dialog that can take
// the focus, as WM_NEXTDLGCTL and the dialog manager's Tab move it.
QWidget* NextFocusable(QWidget* dialog, QWidget* from, bool forward) {
    // With a starting control the walk ends on coming back to it; without one it starts at the
    // dialog and ends on coming back there. Null therefore means that no other control qualifies.
    QWidget* w = from ? from : dialog;
    // The count bounds the walk: a chain that never led back to the start would otherwise loop
    // forever.
    for (int guard = 0; guard < 10000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from) return nullptr;
        // The chain covers the whole top-level window, so controls outside the dialog are passed
        // over. isVisibleTo asks whether the control would show once the dialog does, so the move
        // also works in a dialog not yet shown. A control with a focus proxy is skipped because
        // focus given to it would go to the proxy.
        if (w != dialog && dialog->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(dialog) &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            return w;
        if (!from && w == dialog) return nullptr;
    }
    return nullptr;
}

}  // namespace

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* w = window.widget();
    if (!w) return 0;
    if (WindowRecord* r = WindowRecord::Of(w, false); r && r->procedure) {
        const WindowProcedure procedure = r->procedure;  // a procedure may replace itself
        return procedure(window, message, wParam, lParam);
    }
    return CallClassProc(window, message, wParam, lParam);
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* w = window.widget();
    if (!w) return false;
    // Qt owns the event from here on and discards it if the receiver is destroyed first. The
    // receiver is the record, not the widget, so the record is created if the window has none yet.
    QCoreApplication::postEvent(WindowRecord::Of(w, true), new PostedMessageEvent(message, wParam, lParam));
    RequestIdleAfterMessage();
    return true;
}

WindowProcedure SubclassWindow(HWND window, WindowProcedure procedure) {
    WindowRecord* r = WindowRecord::Of(window.widget(), true);
    if (!r) return {};
    // A window that was never subclassed hands back CallClassProc, not an empty procedure, so an
    // empty result is left to mean that there is no window.
    WindowProcedure previous = r->procedure ? r->procedure : WindowProcedure(&CallClassProc);
    r->procedure = std::move(procedure);
    // SubclassQtControl leaves this call out and marks the record instead; that is the difference
    // between the two functions.
    r->translateInput();
    return previous;
}

WindowProcedure SubclassQtControl(HWND window, WindowProcedure procedure) {
    WindowRecord* r = WindowRecord::Of(window.widget(), true);
    if (!r) return {};
    r->translatesOwnInput = true;
    WindowProcedure previous = r->procedure ? r->procedure : WindowProcedure(&CallClassProc);
    r->procedure = std::move(procedure);
    return previous;
}

// A hook needs translated messages even when no procedure is installed, so translation is
// requested here as well.
void SetWindowInputHook(HWND window, std::function<bool(const MSG&)> hook) {
    WindowRecord* r = WindowRecord::Of(window.widget(), true);
    if (!r) return;
    r->inputHook = std::move(hook);
    r->translateInput();
}

// Only the procedure changes: input translation, an input hook and the translatesOwnInput mark
// stay as they were.
void RestoreWindowProc(HWND window, WindowProcedure previous) {
    if (WindowRecord* r = WindowRecord::Of(window.widget(), false)) r->procedure = std::move(previous);
}

LRESULT CallWindowProc(const WindowProcedure& procedure, HWND window, UINT message, WPARAM wParam,
                       LPARAM lParam) {
    if (!window) return 0;
    // An empty procedure falls back to the class procedure, so a caller can chain without testing
    // what it holds.
    return procedure ? procedure(window, message, wParam, lParam) : CallClassProc(window, message, wParam, lParam);
}

LRESULT CallClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* w = window.widget();
    if (!w) return 0;
    // MessageHandler is a base beside QWidget, not above or below it, so the way from one to the
    // other has to be found at run time by dynamic_cast.
    if (auto* handler = dynamic_cast<MessageHandler*>(w)) return handler->WindowProc(message, wParam, lParam);
    return StandardControlProc(window, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* w = window.widget();
    if (!w) return 0;
    if (LRESULT answer = 0; DefaultClassWindowMessage(window, message, wParam, lParam, &answer)) return answer;
    if (IsInputMessage(message)) {
        // Getting this far means that no procedure kept the message to itself. The note is what
        // lets Qt have the event, so a procedure that answers input without chaining down to here
        // keeps it from the widget.
        NoteInputDefaultReached();
        return 0;
    }
    switch (message) {
    case WM_SETTEXT:
        w->setWindowTitle(lParam ? AnsiToQString(reinterpret_cast<const char*>(lParam)) : QString());
        return 1;
    case WM_GETTEXT: {
        if (wParam == 0 || lParam == 0) return 0;
        const std::string text = QStringToAnsi(WidgetText(w));
        // wParam is the buffer size with the terminator included, so for "Hello" and a size of 5,
        // four characters and a zero are written and 4 is returned. A size of zero has to be
        // refused beforehand, since wParam - 1 would wrap to a huge count.
        const std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
        reinterpret_cast<char*>(lParam)[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    // Counts the converted bytes, not the QString's characters, so that the length agrees with
    // what WM_GETTEXT copies.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(QStringToAnsi(WidgetText(w)).size());
    case WM_CLOSE: w->close(); return 0;
    case WM_SYSCOMMAND:
        // The low four bits of wParam are reserved by Windows and masked off before comparing.
        // Closing goes through SendMessage so that the window's own procedure sees WM_CLOSE and
        // can refuse it.
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(window, WM_CLOSE);
        else if ((wParam & 0xFFF0) == SC_MINIMIZE) w->showMinimized();
        else if ((wParam & 0xFFF0) == SC_MAXIMIZE) w->showMaximized();
        else if ((wParam & 0xFFF0) == SC_RESTORE) w->showNormal();
        return 0;
    case WM_SETREDRAW: w->setUpdatesEnabled(wParam != 0); return 0;
    case WM_NEXTDLGCTL: {
        QWidget* dialog = w->window();
        QWidget* target = nullptr;
        // A non-zero low word in lParam means that wParam carries a handle number. Otherwise
        // wParam is a direction: zero for the next control, non-zero for the previous one. When no
        // target is found the focus stays where it is.
        if (LOWORD(static_cast<std::uintptr_t>(lParam)) != 0) {
            target = HandleFromParam(static_cast<std::intptr_t>(wParam)).widget();
        } else {
            target = NextFocusable(dialog, QApplication::focusWidget(), wParam == 0);
        }
        if (target) target->setFocus(wParam == 1 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return 0;
    }
    default: return 0;
    }
}

// The number comes from the record, so one is created if needed; 0 stands for no window.
LPARAM HandleToParam(HWND window) {
    WindowRecord* r = WindowRecord::Of(window.widget(), true);
    return r ? r->handleNumber() : 0;
}

HWND HandleFromParam(std::intptr_t value) { return WindowRecord::FromHandleNumber(value); }

LRESULT SendCommand(HWND target, int id, std::uint16_t notification, HWND control) {
    // The id is cut to 16 bits because it shares wParam with the notification: id 103 with
    // notification 2 packs as 0x00020067, which CWnd::OnCommand takes apart again. A null control
    // gives lParam 0, which that method reads as a menu or accelerator command.
    return SendMessage(target, WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), notification),
                       control ? HandleToParam(control) : 0);
}

LRESULT NotifyParent(HWND control, std::uint16_t notification) {
    QWidget* w = control.widget();
    // The receiver is the direct Qt parent, not the top-level window, so a control nested in a
    // container notifies the container.
    if (!w || !w->parentWidget()) return 0;
    return SendCommand(HWND(w->parentWidget()), GetDlgCtrlID(control), notification, control);
}

void SetDlgCtrlID(HWND window, int id) {
    if (WindowRecord* r = WindowRecord::Of(window.widget(), true)) r->controlId = id;
}

int GetDlgCtrlID(HWND window) {
    WindowRecord* r = WindowRecord::Of(window.widget(), false);
    return r ? r->controlId : 0;
}

HWND GetDlgItem(HWND dialog, int id) {
    QWidget* d = dialog.widget();
    if (!d) return HWND();
    // Breadth first: a dialog's own controls before the insides of custom controls.
    QList<QWidget*> level{d};
    // The first match ends the search, so among equal ids the one nearest the dialog wins, then
    // the earlier child. The dialog itself is not compared.
    while (!level.isEmpty()) {
        QList<QWidget*> next;
        for (QWidget* parent : level) {
            for (QObject* o : parent->children()) {
                auto* child = qobject_cast<QWidget*>(o);
                // Top-level children, such as dialogs owned by this one, are skipped with all
                // their contents, so their ids cannot answer for this dialog.
                if (!child || child->isWindow()) continue;
                if (WindowRecord* r = WindowRecord::Of(child, false); r && r->controlId == id) return HWND(child);
                next.append(child);
            }
        }
        level = next;
    }
    return HWND();
}

std::string GetClassName(HWND window) {
    WindowRecord* r = WindowRecord::Of(window.widget(), false);
    // Without a name from SetClassName the answer is the C++ class name from Qt's meta-object,
    // which differs from Windows names such as "EDIT".
    if (r && !r->className.empty()) return r->className;
    QWidget* w = window.widget();
    return w ? std::string(w->metaObject()->className()) : std::string();
}

void SetClassName(HWND window, std::string_view name) {
    if (WindowRecord* r = WindowRecord::Of(window.widget(), true)) r->className = std::string(name);
}

UINT GetWindowStyle(HWND window) {
    QWidget* w = window.widget();
    if (!w) return 0;
    WindowRecord* r = WindowRecord::Of(w, false);
    UINT style = r ? r->style : 0;
    // Visibility and enabling are Qt's; the remaining bits are as created.
    style &= ~(WS_VISIBLE | WS_DISABLED);
    // Qt counts the ancestors in: a child of a hidden window lacks WS_VISIBLE here, and a child of
    // a disabled one has WS_DISABLED.
    if (w->isVisible()) style |= WS_VISIBLE;
    if (!w->isEnabled()) style |= WS_DISABLED;
    if (!w->isWindow()) style |= WS_CHILD;
    return style;
}

void SetWindowStyle(HWND window, UINT style) {
    // Only the stored bits change; the widget is not shown, hidden or disabled by this.
    if (WindowRecord* r = WindowRecord::Of(window.widget(), true)) r->style = style;
}

std::intptr_t GetWindowUserData(HWND window) {
    WindowRecord* r = WindowRecord::Of(window.widget(), false);
    return r ? r->userData : 0;
}

std::intptr_t SetWindowUserData(HWND window, std::intptr_t value) {
    WindowRecord* r = WindowRecord::Of(window.widget(), true);
    if (!r) return 0;
    return std::exchange(r->userData, value);
}

HWND GetParent(HWND window) {
    QWidget* w = window.widget();
    return HWND(w ? w->parentWidget() : nullptr);
}

bool IsChild(HWND parent, HWND window) {
    QWidget* p = parent.widget();
    QWidget* w = window.widget();
    if (!p || !w || p == w) return false;
    // The climb ends at the first top-level ancestor, which is still compared; widgets beyond it
    // do not count.
    for (QWidget* x = w->parentWidget(); x; x = x->isWindow() ? nullptr : x->parentWidget())
        if (x == p) return true;
    return false;
}

HWND GetFocus() { return HWND(QApplication::focusWidget()); }

HWND SetFocus(HWND window) {
    HWND previous = GetFocus();
    if (QWidget* w = window.widget()) w->setFocus(Qt::OtherFocusReason);
    return previous;
}

bool ShowWindow(HWND window, bool show) {
    QWidget* w = window.widget();
    if (!w) return false;
    const bool was = w->isVisible();
    w->setVisible(show);
    return was;
}

// The order matters: WM_DESTROY is sent while the widget and its children still exist, so a
// handler can still use them, and deletion waits for the event loop. Only this window is sent the
// message here.
bool DestroyWindow(HWND window) {
    QWidget* w = window.widget();
    if (!w) return false;
    SendMessage(window, WM_DESTROY);
    AfxMainWindowDestroyed(w);
    // Later: the caller may be inside one of the window's own handlers.
    w->hide();
    w->deleteLater();
    return true;
}

bool SetWindowText(HWND window, std::string_view text) {
    // The copy supplies the terminating zero that WM_SETTEXT needs and a string_view may lack. It
    // lives only until the send returns, so this text must not be posted instead.
    const std::string z(text);
    return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(z.c_str())) != 0;
}

std::string GetWindowText(HWND window) {
    const LRESULT n = SendMessage(window, WM_GETTEXTLENGTH);
    if (n <= 0) return {};
    // One byte beyond the length leaves room for the terminator: 5 characters need a buffer of 6,
    // and the resize to the 5 reported by WM_GETTEXT drops the zero again. A negative answer
    // becomes an empty string.
    std::string buffer(static_cast<std::size_t>(n) + 1, '\0');
    const LRESULT got = SendMessage(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<std::size_t>(std::max<LRESULT>(got, 0)));
    return buffer;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    // An id that is not found gives a null handle, for which SendMessage answers 0. The helpers
    // below build on this: a missing control reads as empty text or as unchecked.
    return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

bool SetDlgItemText(HWND dialog, int id, std::string_view text) { return SetWindowText(GetDlgItem(dialog, id), text); }

std::string GetDlgItemText(HWND dialog, int id) { return GetWindowText(GetDlgItem(dialog, id)); }

bool SetDlgItemInt(HWND dialog, int id, int value) {
    return SetDlgItemText(dialog, id, std::to_string(value));
}

int GetDlgItemInt(HWND dialog, int id, bool* translated) {
    const std::string text = GetDlgItemText(dialog, id);
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // strtol leaves end at the start when it finds no number, so "abc" or an empty text gives 0
    // and false. "12 min" gives 12 and true, as whatever follows the digits is ignored.
    const bool ok = end != text.c_str();
    if (translated) *translated = ok;
    return ok ? static_cast<int>(v) : 0;
}

bool CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND button = GetDlgItem(dialog, id);
    if (!button) return false;
    SendMessage(button, BM_SETCHECK, check);
    return true;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK));
}
