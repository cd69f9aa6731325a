#include "addressbook/windows/address_book_window.h"

#include <QMdiArea>

#include "addressbook/list/address_book_list.h"
#include "core/window_placement.h"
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
    if (!view) return 0;
    switch (code) {
    case kUserLoggedIn:
    case kFolderReplacing:
    case kRecheckAddressBookRight:
    case kFolderOpened: view->OnViewBarNotify(code); break;
    default: break;
    }
    return 0;
}

void CClientWnd::OnClose()
{
    if (auto* view = dynamic_cast<CClientView*>(GetRoutedView())) view->PrepareClose();
    CBaseMDIChildWnd::OnClose();
}

void ApplySavedFramePlacement(QMdiSubWindow* frame, int placementText)
{
    if (!frame) return;
    std::int32_t show = 1, left, top, height, width;
    ReadWindowPlacement(placementText, &show, &left, &top, &height, &width, nullptr, nullptr);
    QMdiArea* area = frame->mdiArea();
    if (left == kPlacementUnset || top == kPlacementUnset || height == kPlacementUnset || width == kPlacementUnset) {
        if (area) frame->setGeometry(0, 0, area->viewport()->width(), area->viewport()->height());
    } else {
        ApplyWindowPlacement(frame, left, top, height, width);
    }
    if (show == 2 || show == -2) {
        frame->showMinimized();
    } else if (area) {
        // A maximised active window keeps the new one maximised too.
        for (QMdiSubWindow* other : area->subWindowList())
            if (other != frame && other->isMaximized()) {
                frame->showMaximized();
                break;
            }
    }
}

void CClientWnd::ApplySavedPlacement()
{
    constexpr int kPlacementText = 909;
    ApplySavedFramePlacement(this, kPlacementText);
}
