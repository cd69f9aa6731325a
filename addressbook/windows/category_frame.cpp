/*
 * Closes or updates the Categories window when a user logs in or a folder opens, passing the code
 * to the view if the rights word still has the open right. Other codes are answered with 0.
 */
#include "addressbook/windows/categories_window.h"

#include "addressbook/windows/categories_pane.h"
#include "framework/data_window_operations.h"
#include "framework/frame_placement.h"

namespace {

constexpr int kUserLoggedIn = 1035;
constexpr int kFolderOpened = 1042;
constexpr unsigned kCategoriesOpenRight = 0x1;
constexpr int kPlacementText = 911;

}  // namespace

CCategoryWnd::CCategoryWnd() { windowCommandId = kCategoriesWindowCommand; }

int CCategoryWnd::NotifyActiveView(int code)
{
    if (code != kUserLoggedIn && code != kFolderOpened) return 0;
    auto* view = dynamic_cast<CCategoryView*>(GetRoutedView());
    if (!view) return 0;
    // A user who lost the right to the window does not keep it open.
    if (!(CategoriesRightsWord() & kCategoriesOpenRight)) {
        // The view may be gone after this call, so it is not used again.
        CloseDataWindow(view->GetSafeHwnd());
        return 0;
    }
    return view->OnViewBarNotify(code);
}

void CCategoryWnd::ApplySavedPlacement() { ApplySavedFramePlacement(this, kPlacementText); }
