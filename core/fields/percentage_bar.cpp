/*
 * Registers a window class on first use and paints a two-part bar in windows of that class. Each
 * window keeps a pointer to its PercentageBar in its user data; the window procedure reads it on
 * WM_PAINT and calls Paint. SetPercent only stores the value and invalidates the window, so
 * drawing happens later through that same path.
 */
#include "core/fields/percentage_bar.h"

#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"
#include "platform/resources/dialog_template.h"

#include <algorithm>
#include <cstdio>

namespace {

LRESULT PercentageBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc) {
            // Without a pointer nothing is drawn, but BeginPaint and EndPaint still validate the
            // window, so the message does not keep coming back.
            if (const auto* bar = reinterpret_cast<const PercentageBar*>(GetWindowUserData(window))) {
                RECT client;
                GetClientRect(window, &client);
                bar->Paint(dc, client);
            }
            EndPaint(window, &paint);
        }
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

bool RegisterPercentageBarClass() {
    WNDCLASS existing;
    // Registration happens once; later bars find the class already there.
    if (GetClassInfo(kPercentageBarClass, &existing)) return true;
    WNDCLASS windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &PercentageBarProc;
    windowClass.lpszClassName = kPercentageBarClass;
    return RegisterClass(windowClass);
}

COLORREF BarColour(int value) {
    if (value < 20) return RGB(255, 0, 0);
    if (value < 50) return RGB(255, 255, 0);
    return RGB(0, 255, 0);
}

}  // namespace

PercentageBar::~PercentageBar() {
    if (window_) {
        // Cleared first, so that messages sent during destruction cannot reach an object that is
        // going away.
        SetWindowUserData(window_, 0);
        DestroyWindow(window_);
    }
}

bool PercentageBar::Create(HWND parent, const RECT& rect, int id) {
    if (!RegisterPercentageBarClass()) return false;
    window_ = CreateWindowEx(0, kPercentageBarClass, "", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, parent, id);
    if (!window_) return false;
    SetWindowUserData(window_, reinterpret_cast<std::intptr_t>(this));
    // A paint that came before the pointer was stored drew nothing, so another one is requested.
    InvalidateRect(window_);
    return true;
}

int PercentageBar::SetPercent(int value) {
    if (value < 0 || value > 100) return 0;
    value_ = value;
    if (window_) InvalidateRect(window_);
    return 1;
}

void PercentageBar::Paint(HDC dc, const RECT& client) const {
    const int value = value_ < 1 ? 0 : std::min(value_, 100);
    const int width = client.right - client.left;
    RECT filled = client;
    // Integer division rounds down: a width of 150 at 33 gives 49 pixels. The rest starts at the
    // same edge, leaving no gap or overlap.
    filled.right = client.left + width * value / 100;
    RECT rest = client;
    rest.left = filled.right;

    HBRUSH colour = CreateSolidBrush(BarColour(value));
    FillRect(dc, &filled, colour);
    DeleteObject(colour);
    FillRect(dc, &rest, GetSysColorBrush(COLOR_WINDOW));

    if (filled.right - filled.left > 30) {
        char text[16];
        std::snprintf(text, sizeof text, "%d%s", value, "%");
        const int previousMode = SetBkMode(dc, TRANSPARENT);
        DrawText(dc, text, -1, &filled, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SetBkMode(dc, previousMode);
    }
}
