#include "core/fields/info_page_dialog.h"

#include "core/event_sounds.h"

bool InfoPageDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kMoreInformationButton && HIWORD(wParam) == BN_CLICKED) {
        moreInformation_ = 1;
        EndDialog(IDOK);
        return true;
    }
    return CDialog::OnCommand(wParam, lParam);
}

bool InfoPageDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMANDHELP) {
        // These pages have no help topic: a sound, and the request left unanswered.
        PlayEventSound(0);
        *result = 0;
        return true;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}
