/*
 * Makes a child window that turns WM_COMMAND messages into calls of a selector. Create registers
 * the window class if needed, makes the window and stores the object's address in its user data,
 * where the window procedure finds it; OnCommand passes on only ids in the custom button range.
 */
#include "core/fields/custom_button_window.h"

#include "platform/resources/dialog_template.h"
#include "platform/ui/window_classes.h"

namespace {

LRESULT CustomButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        if (auto* owner = reinterpret_cast<CustomButtonWindow*>(GetWindowUserData(window))) owner->OnCommand(wParam);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

CustomButtonWindow::~CustomButtonWindow() {
    if (window_) {
        // Cleared first, so that a command arriving during the destruction finds no object to
        // call.
        SetWindowUserData(window_, 0);
        DestroyWindow(window_);
    }
}

bool CustomButtonWindow::Create(HWND parent, const RECT& rect, int id, CustomButtonSelector* selector) {
    WNDCLASS existing;
    if (!GetClassInfo(kCustomButtonWindowClass, &existing)) {
        WNDCLASS windowClass;
        windowClass.lpfnWndProc = &CustomButtonWindowProc;
        windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        windowClass.lpszClassName = kCustomButtonWindowClass;
        if (!RegisterClass(windowClass)) return false;
    }
    window_ = CreateWindowEx(0, kCustomButtonWindowClass, "", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, parent, id);
    if (!window_) return false;
    selector_ = selector;
    // From here on the object must not move, as the window holds its plain address.
    SetWindowUserData(window_, reinterpret_cast<std::intptr_t>(this));
    return true;
}

void CustomButtonWindow::OnCommand(WPARAM wParam) {
    const int id = LOWORD(wParam);
    if (selector_ && id >= kFirstCustomButton && id <= kLastCustomButton) selector_->OnSelectButton(id);
}
