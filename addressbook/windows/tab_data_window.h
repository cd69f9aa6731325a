#pragma once
// The tabbed data window: while the program opens the windows that follow the
// current entry as tabs, the Contacts and Related Entries windows are two pages of
// one MDI frame. Each page is the ordinary view with a document of its own.

#include <memory>
#include <string>
#include <vector>

#include "addressbook/windows/client_info.h"
#include "addressbook/windows/pane_views.h"
#include "framework/base_documents.h"
#include "framework/base_view.h"

class CDocTemplate;
class SECTabWnd;

inline constexpr int kTabDataWindowId = 0xE904;
inline constexpr int kTabContactsPageId = 0xE909;
inline constexpr int kTabRelatedPageId = 0xE90D;
inline constexpr int kTextContactsTab = 34299;
inline constexpr int kTextRelatedEntriesTab = 32851;
inline constexpr int kTextTabWindowTitle = 38351;

// The style of the tab windows that hold data views: child, visible, with the
// horizontal bar beside the strip and the tab window's own option bit 0x1.
inline constexpr unsigned kDataTabWindowStyle = 0x50100001u;

class CTabWindowDoc : public CBaseFollowingDoc {
 public:
    const char* GetClassName() const override { return "CTabWindowDoc"; }
    // Only the base document's part: the pages carry their own view bars.
    bool OnNewDocument() override { return CBaseOleDocument::OnNewDocument(); }
};

class CTabWindowView : public CClientInfo {
 public:
    CTabWindowView();
    ~CTabWindowView() override;
    int OnCreate() override;
    void OnInitialUpdate() override;
    // Kind 1 shows the Contacts page, 11 the Related Entries page; others nothing.
    void SelectKindTab(int kind);
    SECTabWnd* GetTabWindow() const { return tabs_.get(); }

 private:
    PaneDocuments documents_;
    std::unique_ptr<SECTabWnd> tabs_;
};

class CTabWindowWnd : public CBaseMDIChildWnd {
 public:
    CTabWindowWnd();
    // 1035 and 1042 only: without a folder the window closes, else each page hears it.
    int NotifyActiveView(int code) override;
    void SelectKindTab(int kind) override;
    CTabWindowView* GetTabView();
};

// The Contacts and Related Entries pages with those window ids.
std::vector<PageSpec> ContactsAndRelatedPages(int contactsId, int relatedId);

// The template of the tabbed data window (document template index 13).
CDocTemplate* CreateTabDataWindowTemplate(int resource);
