#include "platform/ui/private/input_translation.h"

#include "platform/codepage/cp1252.h"
#include "platform/ui/window_messages.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// The state of the dispatch in progress; nested dispatches save and restore it.
struct InputContext {
    bool active = false;
    bool defaultReached = false;
    Qt::KeyboardModifiers modifiers;
};
InputContext g_input;

// The window that lost the focus last, for WM_SETFOCUS's wParam: Qt sends the
// focus-out before the focus-in and names neither's partner.
QPointer<QWidget> g_lastFocusOut;

WPARAM MouseKeyState(const QSinglePointEvent* e) {
    WPARAM state = 0;
    if (e->buttons() & Qt::LeftButton) state |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) state |= MK_RBUTTON;
    if (e->buttons() & Qt::MiddleButton) state |= MK_MBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) state |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) state |= MK_CONTROL;
    return state;
}

UINT MouseMessage(QEvent::Type type, Qt::MouseButton button) {
    const bool left = button == Qt::LeftButton, right = button == Qt::RightButton;
    switch (type) {
    case QEvent::MouseButtonPress: return left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    case QEvent::MouseButtonRelease: return left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : WM_MBUTTONUP;
    case QEvent::MouseButtonDblClick: return left ? WM_LBUTTONDBLCLK : right ? WM_RBUTTONDBLCLK : WM_MBUTTONDBLCLK;
    default: return WM_MOUSEMOVE;
    }
}

// The character WM_CHAR carries: Ctrl+letter is the control code, as Windows makes it.
int CharacterOf(const QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool alt = e->modifiers() & Qt::AltModifier;
    if (ctrl && !alt && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) return e->key() - Qt::Key_A + 1;
    switch (e->key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    default: break;
    }
    const QString text = e->text();
    if (text.size() != 1) return 0;
    const std::string bytes = QStringToAnsi(text);
    const unsigned char c = static_cast<unsigned char>(bytes[0]);
    return c < 32 || c == 127 ? 0 : c;
}

}  // namespace

int VirtualKeyFromQtKey(int key, bool keypad) {
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + (key - Qt::Key_0);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : 0;
    case Qt::Key_Plus: return keypad ? VK_ADD : 0;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : 0;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : 0;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    default: return 0;
    }
}

int TranslateInputEvent(QWidget* receiver, QEvent* event, MSG out[2]) {
    const HWND hwnd(receiver);
    // A disabled window (and every window in one) takes no keys, clicks or wheel:
    // Qt hands filters the input that it then withholds from the widget itself.
    if (!receiver->isEnabled()) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            return 0;
        default:
            break;
        }
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // A key goes to the focus window only; Qt's copies to its parents are not
        // Windows messages.
        QWidget* focus = QApplication::focusWidget();
        if (focus ? focus != receiver : !receiver->isWindow()) return 0;
        auto* e = static_cast<QKeyEvent*>(event);
        const bool press = event->type() == QEvent::KeyPress;
        const bool alt = e->modifiers() & Qt::AltModifier;
        const int vk = VirtualKeyFromQtKey(e->key(), e->modifiers() & Qt::KeypadModifier);
        // lParam: repeat count 1, bit 29 with Alt, bits 30 and 31 on release.
        LPARAM keyData = 1;
        if (alt) keyData |= LPARAM(1) << 29;
        if (!press) keyData |= LPARAM(3) << 30;
        int n = 0;
        if (vk != 0) {
            UINT message = press ? (alt || vk == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN)
                                 : (alt || vk == VK_F10 ? WM_SYSKEYUP : WM_KEYUP);
            out[n++] = MSG{hwnd, message, static_cast<WPARAM>(vk), keyData};
        }
        if (press) {
            const int c = CharacterOf(e);
            if (c != 0) out[n++] = MSG{hwnd, alt ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(c), keyData};
        }
        return n;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        // Windows gives a click to the window under the mouse alone; a child that
        // ignores it makes Qt repeat it to the parent.
        if (QWidget* child = receiver->childAt(p); child && child != receiver) return 0;
        const UINT message = MouseMessage(event->type(), e->button());
        if (message == 0) return 0;
        out[0] = MSG{hwnd, message, MouseKeyState(e),
                     MAKELPARAM(static_cast<std::uint16_t>(p.x()), static_cast<std::uint16_t>(p.y()))};
        return 1;
    }
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        if (QWidget* child = receiver->childAt(e->position().toPoint()); child && child != receiver) return 0;
        const QPoint angle = e->angleDelta();
        const bool horizontal = angle.y() == 0 && angle.x() != 0;
        const int delta = horizontal ? angle.x() : angle.y();
        const WPARAM state = MouseKeyState(e);
        // The wheel's point is in screen coordinates, unlike the other mouse messages.
        const QPoint at = e->globalPosition().toPoint();
        out[0] = MSG{hwnd, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL,
                     MAKEWPARAM(static_cast<std::uint16_t>(state), static_cast<std::uint16_t>(delta)),
                     MAKELPARAM(static_cast<std::uint16_t>(at.x()), static_cast<std::uint16_t>(at.y()))};
        return 1;
    }
    case QEvent::FocusIn: {
        const HWND previous(g_lastFocusOut.data() == receiver ? nullptr : g_lastFocusOut.data());
        out[0] = MSG{hwnd, WM_SETFOCUS, static_cast<WPARAM>(HandleToParam(previous)), 0};
        return 1;
    }
    case QEvent::FocusOut: {
        g_lastFocusOut = receiver;
        QWidget* next = QApplication::focusWidget();
        out[0] = MSG{hwnd, WM_KILLFOCUS, static_cast<WPARAM>(HandleToParam(HWND(next == receiver ? nullptr : next))), 0};
        return 1;
    }
    default: return 0;
    }
}

bool DispatchInputMessages(QEvent* event, const MSG* messages, int count,
                           const std::function<bool(const MSG&)>& deliver) {
    const InputContext saved = g_input;
    g_input.active = true;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        g_input.modifiers = static_cast<QKeyEvent*>(event)->modifiers();
    else if (auto* e = dynamic_cast<QInputEvent*>(event))
        g_input.modifiers = e->modifiers();
    else
        g_input.modifiers = QGuiApplication::keyboardModifiers();
    bool swallow = false;
    // The character is made from the key before either is dispatched, so it follows
    // even when the procedure took the key itself (a list window moves on arrow keys
    // and searches on characters); only a hook that takes a message stops the rest.
    for (int i = 0; i < count; ++i) {
        g_input.defaultReached = false;
        if (deliver(messages[i])) {
            swallow = true;
            break;
        }
        const UINT m = messages[i].message;
        // Focus changes happen whatever the procedure does.
        if (m != WM_SETFOCUS && m != WM_KILLFOCUS && !g_input.defaultReached) swallow = true;
    }
    g_input = saved;
    return swallow;
}

void NoteFocusLeaving(QWidget* widget) { g_lastFocusOut = widget; }

void NoteInputDefaultReached() { g_input.defaultReached = true; }

short GetKeyState(int virtualKey) {
    const Qt::KeyboardModifiers m = g_input.active ? g_input.modifiers : QGuiApplication::keyboardModifiers();
    bool down = false;
    switch (virtualKey) {
    case VK_SHIFT: down = m & Qt::ShiftModifier; break;
    case VK_CONTROL: down = m & Qt::ControlModifier; break;
    case VK_MENU: down = m & Qt::AltModifier; break;
    case VK_LBUTTON: down = QGuiApplication::mouseButtons() & Qt::LeftButton; break;
    case VK_RBUTTON: down = QGuiApplication::mouseButtons() & Qt::RightButton; break;
    default: break;
    }
    return down ? static_cast<short>(0x8000) : 0;
}
