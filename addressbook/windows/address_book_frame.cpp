/*
 * Ties the address book's MDI child frame to the CClientView routed through it. Notification codes
 * go on to the view's bar, and for kFolderOpened the data files are reopened first. Closing passes
 * through the view too: BeforeClose and OnClose both call its PrepareClose.
 */
#include "addressbook/windows/address_book_window.h"

#include "addressbook/list/address_book_files.h"
#include "addressbook/windows/address_book_list.h"
#include "framework/frame_placement.h"
#include "framework/data_window_operations.h"

CClientWnd::CClientWnd()
{
    windowCommandId = kAddressBookWindowCommand;
    MapMessage(WM_CHECK_ADDRESS_BOOK_RIGHT, [this](WPARAM, LPARAM) -> LRESULT {
        NotifyActiveView(kRecheckAddressBookRight);
        return 1;
    });
}

LRESULT CClientWnd::BeforeClose(WPARAM, LPARAM)
{
    if (auto* view = dynamic_cast<CClientView*>(GetRoutedView())) {
        view->OnFolderNotify(0);
        view->CloseFollowingWindows();
        view->PrepareClose();
    }
    return 0;
}

int CClientWnd::NotifyActiveView(int code)
{
    auto* view = dynamic_cast<CClientView*>(GetRoutedView());
    // Without a routed CClientView the code is dropped, with the same 0 that a handled code
    // returns.
    if (!view) return 0;
    switch (code) {
    case kUserLoggedIn:
    case kFolderReplacing:
    case kRecheckAddressBookRight: view->OnViewBarNotify(code); break;
    case kFolderOpened:
        // The folder's replacement closed every data file: the view's files are
        // opened again in the folder now open, or the window goes.
        if (OpenAddressBookFiles() != 0) {
            // The return skips the bar notification, because the view was looked up before its
            // frame was destroyed.
            MDIDestroy();
            return 0;
        }
        view->OnViewBarNotify(code);
        break;
    default: break;
    }
    return 0;
}

void CClientWnd::OnClose()
{
    if (auto* view = dynamic_cast<CClientView*>(GetRoutedView())) view->PrepareClose();
    CBaseMDIChildWnd::OnClose();
}

void CClientWnd::ApplySavedPlacement()
{
    constexpr int kPlacementText = 909;
    ApplySavedFramePlacement(this, kPlacementText);
}
