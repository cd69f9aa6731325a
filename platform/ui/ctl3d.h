#pragma once
// The three-dimensional control library of Windows versions before 4. Qt draws
// every control in the platform's own style, so both operations do nothing.

#include "platform/ui/messages.h"

inline bool SubclassDialog3D(HWND /*dialog*/, UINT /*flags*/) { return true; }
// Answers no brush: the control keeps the colours of its style.
inline std::intptr_t GetControlColor3D(HWND /*control*/, UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return 0;
}
