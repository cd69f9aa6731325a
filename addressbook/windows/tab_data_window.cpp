/*
 * Builds one MDI frame whose client view holds a tab strip with a Contacts page and a Related
 * Entries page. The frame reaches the strip through GetTabView, and a page is found again by the
 * run-time class name of its view, both to bring its tab forward and to pass on a notification.
 * The strip exists once the view's OnCreate has run, so a selection made earlier is ignored. The
 * view declares documents_ ahead of tabs_, so the strip is destroyed first.
 */
#include "addressbook/windows/tab_data_window.h"

#include "addressbook/windows/address_book_window.h"
#include "addressbook/windows/contacts_window.h"
#include "data/file_table.h"
#include "framework/data_window_operations.h"
#include "framework/frame_placement.h"
#include "framework/tab_window.h"
#include "platform/codepage/cp1252.h"
#include "framework/window_table.h"
#include "platform/ui/document.h"

namespace {

constexpr int kTabWindowCommand = 34148;
constexpr int kTabWindowPlacementText = 910;

// The view whose run-time class is exactly the name (Related Entries derives
// from Contacts).
CView* FindPageView(QWidget* host, const char* className)
{
    // findChildren searches the whole subtree, so a page is found although it sits below the tab
    // window and not directly below the host.
    for (CBaseView* view : host->findChildren<CBaseView*>())
        if (std::string(view->RunTimeClassName()) == className) return view;
    return nullptr;
}

}  // namespace

std::vector<PageSpec> ContactsAndRelatedPages(int contactsId, int relatedId)
{
    return {
        {kTextContactsTab, "Contacts", {[] { return new CContactDoc; }, [] { return new CContactView; }}, contactsId},
        {kTextRelatedEntriesTab, "Related Entries",
         {[] { return new CRelatedEntriesDoc; }, [] { return new CRelatedEntriesView; }}, relatedId},
    };
}

CTabWindowView::CTabWindowView() = default;

CTabWindowView::~CTabWindowView() = default;

int CTabWindowView::OnCreate()
{
    if (CClientInfo::OnCreate() == -1) return -1;
    // The pages title their own views; the frame takes its title from this
    // view's document.
    const std::string title = TabLabel(kTextTabWindowTitle, "Contacts");
    setWindowTitle(AnsiToQString(title));
    if (CDocument* document = GetDocument()) document->SetTitle(title);
    tabs_ = CreatePageTabs(this, kDataTabWindowStyle, kTabDataWindowId,
                           ContactsAndRelatedPages(kTabContactsPageId, kTabRelatedPageId), documents_);
    return 0;
}

void CTabWindowView::OnInitialUpdate()
{
    CClientInfo::OnInitialUpdate();
    // The saved placement belongs to the frame, so nothing is restored when the parent frame is no
    // MDI child.
    if (auto* frame = dynamic_cast<CMDIChildWnd*>(GetParentFrame()))
        ApplySavedFramePlacement(frame, kTabWindowPlacementText);
}

void CTabWindowView::SelectKindTab(int kind)
{
    const char* className = kind == kKindContacts         ? "CContactView"
                            : kind == kKindRelatedEntries ? "CRelatedEntriesView"
                                                          : nullptr;
    // Covers kinds without a page here as well as a call before OnCreate has made the strip.
    if (!className || !tabs_) return;
    CView* view = FindPageView(this, className);
    int index = -1;
    if (!view || !tabs_->FindPageTab(HWND(view), &index)) return;
    tabs_->SelectPageAt(index);
    tabs_->ScrollToTab(index);
}

CTabWindowWnd::CTabWindowWnd() { windowCommandId = kTabWindowCommand; }

CTabWindowView* CTabWindowWnd::GetTabView()
{
    for (CView* view : GetViews())
        if (auto* tabView = dynamic_cast<CTabWindowView*>(view)) return tabView;
    return nullptr;
}

int CTabWindowWnd::NotifyActiveView(int code)
{
    if (code != kUserLoggedIn && code != kFolderOpened) return 0;
    CTabWindowView* tabView = GetTabView();
    if (!tabView) return 0;
    for (const char* className : {"CContactView", "CRelatedEntriesView"}) {
        auto* page = dynamic_cast<CBaseView*>(FindPageView(tabView, className));
        if (!page) continue;
        // The check is made at the first page found. MDIDestroy takes the frame and its pages
        // away, so the function must return at once and touch neither tabView nor the loop again.
        if (!FolderIsOpen) {
            BeforeClose(0, 0);
            MDIDestroy();
            return 0;
        }
        page->OnViewBarNotify(code);
    }
    return 0;
}

void CTabWindowWnd::SelectKindTab(int kind)
{
    if (CTabWindowView* view = GetTabView()) view->SelectKindTab(kind);
}

CDocTemplate* CreateTabDataWindowTemplate(int resource)
{
    // The three functions make the document, the frame and the view when a window is opened from
    // the template.
    return new CMultiDocTemplate(
        static_cast<UINT>(resource), [] { return new CTabWindowDoc; }, [] { return new CTabWindowWnd; },
        [] { return new CTabWindowView; });
}
