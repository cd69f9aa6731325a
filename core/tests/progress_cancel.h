#pragma once
// A test's Cancel in the progress window: pressed from the event loop the work
// under the window runs, as soon as the window is up.

#include <QTimer>

#include "core/busy_windows.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace core_test {

// *shown says whether a progress window came (and was cancelled).
inline void CancelProgressWhenShown(bool* shown)
{
    QTimer::singleShot(0, [shown] {
        if (HWND progress = GetProgressWindow()) {
            *shown = true;
            SendCommand(progress, IDCANCEL, BN_CLICKED, GetDlgItem(progress, IDCANCEL));
        } else {
            CancelProgressWhenShown(shown);
        }
    });
}

}  // namespace core_test
