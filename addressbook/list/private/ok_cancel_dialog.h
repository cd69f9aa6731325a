#pragma once
// A small modal dialog of the resource module: init fills it, OK ends it with 1
// when accept agrees (else it stays open for the user to mend), Cancel with 0.

#include <cstdint>
#include <functional>

#include "core/help_context.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/window_messages.h"

inline int RunOkCancelDialog(HWND owner, int templateNumber, std::uint16_t helpContext,
                             const std::function<void(HWND)>& init, const std::function<bool(HWND)>& accept)
{
    auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            init(dialog);
            return 1;
        }
        if (message != WM_COMMAND) return 0;
        if (LOWORD(wParam) == IDOK) {
            if (accept(dialog)) EndDialog(dialog, 1);
            return 1;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return 1;
        }
        return 0;
    };
    PushHelpContext(helpContext);
    const INT_PTR result = DialogBoxParam(nullptr, ResourceId(templateNumber), owner, procedure, 0);
    PopHelpContext();
    return result == 1 ? 1 : 0;
}
