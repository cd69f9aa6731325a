#pragma once
// A window handle: a weak reference to a QWidget. It never keeps a window alive and
// never dangles: once the widget is destroyed, widget() answers null and the handle
// tests false, which is what IsWindow() reports for a destroyed Windows window.

#include <QPointer>
#include <QWidget>
#include <cstdint>

class WindowHandle {
public:
    WindowHandle() = default;
    WindowHandle(QWidget* widget) : widget_(widget) {}  // NOLINT: converts like a raw HWND

    QWidget* widget() const { return widget_.data(); }
    explicit operator bool() const { return !widget_.isNull(); }

    // Two handles of destroyed windows compare equal, as both are "no window".
    friend bool operator==(const WindowHandle& a, const WindowHandle& b) {
        return a.widget() == b.widget();
    }
    friend bool operator!=(const WindowHandle& a, const WindowHandle& b) { return !(a == b); }

private:
    QPointer<QWidget> widget_;
};

using HWND = WindowHandle;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT = std::uint32_t;

// The active top-level window of this program (null when another program has the focus).
HWND GetForegroundWindow();
bool IsWindow(HWND window);
bool IsWindowEnabled(HWND window);
// Returns whether the window was disabled before the call, as Windows does.
bool EnableWindow(HWND window, bool enable);
// The owner of a top-level window is its Qt parent; a child window has no owner.
HWND GetOwnerWindow(HWND window);
// The most recently active window that the given window owns (a modal dialog or a
// popup), or the window itself when it owns none that is visible.
HWND GetLastActivePopup(HWND window);
bool SetForegroundWindow(HWND window);
// Returns the window that was active before.
HWND SetActiveWindow(HWND window);
