/*
 * Hosts other windows in a splitter pane: a resize is passed to the first two children, and
 * received focus goes to the active page of the first tab window found among the descendants. If
 * there is no such tab window, the focus stays where the base class left it.
 */
#include "addressbook/windows/client_info.h"

#include <QFocusEvent>
#include <QResizeEvent>

#include "addressbook/windows/pane_views.h"
#include "framework/tab_window.h"
#include "platform/ui/frames.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr const char* kTabWindowClass = "CrvTabWindow";

}  // namespace

CClientInfo::CClientInfo()
{
    // The hosted windows cover the pane: no background of its own is erased.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
}

void CClientInfo::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    FillWithFirstTwoChildren(this, event->size());
}

void CClientInfo::focusInEvent(QFocusEvent* event)
{
    CView::focusInEvent(event);
    for (QWidget* descendant : findChildren<QWidget*>()) {
        HWND window(descendant);
        if (GetClassName(window) != kTabWindowClass) continue;
        // The cast relies on the class name check above: window data 0 of this class holds the tab
        // object, and null means there is none yet.
        auto* tabs = reinterpret_cast<SECTabWnd*>(GetWindowLongPtr(window, 0));
        if (!tabs) continue;
        HWND page;
        if (tabs->GetActivePageWindow(&page) && page) {
            auto* view = dynamic_cast<CView*>(page.widget());
            if (view)
                if (CFrameWnd* frame = view->GetParentFrame()) frame->SetActiveView(view, true);
            page.widget()->setFocus();
        }
        // The first tab window ends the walk, with a page or without.
        return;
    }
}
