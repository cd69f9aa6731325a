#include "platform/ui/window_handle.h"

#include <QApplication>

namespace {

// True when `owner` is `window` or one of the windows that own it.
bool IsOwnedBy(QWidget* window, QWidget* owner) {
    for (QWidget* w = window; w; w = w->parentWidget()) {
        if (w == owner) return true;
    }
    return false;
}

}  // namespace

HWND GetForegroundWindow() { return HWND(QApplication::activeWindow()); }

bool IsWindow(HWND window) { return static_cast<bool>(window); }

bool IsWindowEnabled(HWND window) {
    QWidget* w = window.widget();
    return w && w->isEnabled();
}

bool EnableWindow(HWND window, bool enable) {
    QWidget* w = window.widget();
    if (!w) return false;
    // isEnabled() also reflects a disabled parent; Windows answers for the window's
    // own state, which Qt keeps as the WA_Disabled attribute.
    const bool wasDisabled = w->testAttribute(Qt::WA_Disabled);
    w->setEnabled(enable);
    if (!enable) {
        // Qt disables a widget's own windows with it; Windows leaves the windows a
        // window owns as they are, so a screen over a disabled frame stays usable.
        // Windows disabled on their own stay disabled.
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isWindow() && !child->testAttribute(Qt::WA_ForceDisabled)) child->setEnabled(true);
    }
    return wasDisabled;
}

HWND GetOwnerWindow(HWND window) {
    QWidget* w = window.widget();
    if (!w || !w->isWindow()) return HWND();
    QWidget* parent = w->parentWidget();
    return HWND(parent ? parent->window() : nullptr);
}

HWND GetLastActivePopup(HWND window) {
    QWidget* owner = window.widget();
    if (!owner) return HWND();
    owner = owner->window();
    for (QWidget* candidate : {QApplication::activePopupWidget(), QApplication::activeModalWidget(),
                               QApplication::activeWindow()}) {
        if (candidate && candidate != owner && candidate->isVisible() &&
            IsOwnedBy(candidate->parentWidget(), owner)) {
            return HWND(candidate);
        }
    }
    return HWND(owner);
}

bool SetForegroundWindow(HWND window) {
    QWidget* w = window.widget();
    if (!w) return false;
    QWidget* top = w->window();
    top->raise();
    top->activateWindow();
    return true;
}

HWND SetActiveWindow(HWND window) {
    HWND previous(QApplication::activeWindow());
    QWidget* w = window.widget();
    if (!w) return HWND();
    w->window()->activateWindow();
    return previous;
}
