/*
 * Follows the list's opening and closing through notifications to the parent, and uses that flag
 * in the input hook to decide whether Escape moves the focus, while a subclass procedure swallows
 * the two unwanted characters.
 */
#include "core/fields/view_combo_box.h"

#include "core/fields/control_subclass.h"
#include "platform/ui/app.h"

bool ViewComboBox::Attach(HWND comboBox) {
    if (!IsWindow(comboBox) || comboBox_) return false;
    comboBox_ = comboBox;
    ReflectParentMessages(comboBox, alive_, [this](UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_COMMAND && HIWORD(wp) == CBN_DROPDOWN) droppedDown_ = true;
        if (m == WM_COMMAND && HIWORD(wp) == CBN_CLOSEUP) droppedDown_ = false;
        return std::nullopt;  // the parent hears of it as well
    });
    std::weak_ptr<int> alive = alive_;
    SetWindowInputHook(comboBox, [this, alive](const MSG& message) {
        // The hook holds only a weak pointer, so it must test that first: `droppedDown_` is read
        // through `this`, which may be gone.
        if (alive.expired() || message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE || droppedDown_) {
            return false;
        }
        SetFocus(HWND(AfxGetMainWnd()));
        return true;
    });
    SubclassWhileAlive(comboBox, alive_,
                       [](const WindowProcedure&, HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
                           if (m == WM_CHAR && (wp == '-' || wp == '.')) return 0;
                           return std::nullopt;
                       });
    return true;
}
