/*
 * Puts a handler in front of a window's procedure for as long as its owner's token lives.
 * SubclassWhileAlive passes on whatever the handler leaves unanswered; ReflectParentMessages uses
 * it on the parent and lets through only the messages that IsAbout ties to the control.
 */
#include "core/fields/control_subclass.h"

#include "platform/ui/owner_draw.h"

void SubclassWhileAlive(HWND window, std::weak_ptr<void> alive, SubclassHandler handler) {
    // The lambda must exist before SubclassWindow can return the old procedure, so both share this
    // slot, filled afterwards.
    auto previous = std::make_shared<WindowProcedure>();
    *previous = SubclassWindow(window, [alive, handler, previous](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (!alive.expired()) {
            if (std::optional<LRESULT> answer = handler(*previous, w, m, wp, lp)) return *answer;
        }
        return CallWindowProc(*previous, w, m, wp, lp);
    });
}

namespace {

// WM_MEASUREITEM is matched by control id because its structure carries no window handle; the
// others do.
bool IsAbout(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MEASUREITEM:
        return lParam && reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID ==
                             static_cast<UINT>(GetDlgCtrlID(control));
    case WM_DRAWITEM: return lParam && reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem == control;
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: return HandleFromParam(lParam) == control;
    default: return false;
    }
}

}  // namespace

void ReflectParentMessages(HWND control, std::weak_ptr<void> alive,
                           std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> handler) {
    HWND parent = GetParent(control);
    if (!parent) return;
    SubclassWhileAlive(parent, alive,
                       [control, handler](const WindowProcedure&, HWND, UINT m, WPARAM wp, LPARAM lp)
                           -> std::optional<LRESULT> {
                           if (!control || !IsAbout(control, m, wp, lp)) return std::nullopt;
                           return handler(m, wp, lp);
                       });
}
