#pragma once
// The split Address Book window: one MDI frame with the Address Book list (or the
// Hotlist) in its upper part and the windows that follow the current entry as
// tabs below it: Contacts and Related Entries on the left; Notes, User-Defined
// Fields and Documents on the right, each only while the user holds its right.
// Each tab is the ordinary view of its window, so a following window behaves in
// a tab as in its own frame. The pane sizes, the upper content and the right-hand
// active tab are kept in the profile section "Split Window" (a named workspace
// puts its prefix before the section name).

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <QSize>

#include "addressbook/windows/pane_views.h"
#include "framework/base_documents.h"
#include "framework/base_view.h"
#include "framework/data_window_operations.h"
#include "platform/ui/splitter.h"

class CClientInfo;
class CDocTemplate;
class SECTabWnd;

inline constexpr int kSplitLeftTabsId = 59652;
inline constexpr int kSplitRightTabsId = 59653;
inline constexpr int kSplitContactsPageId = 59657;
inline constexpr int kSplitNotesPageId = 59658;
inline constexpr int kSplitCategoriesPageId = 59659;
inline constexpr int kSplitDocumentsPageId = 59660;
inline constexpr int kSplitRelatedPageId = 59661;
inline constexpr int kSplitAddressBookViewId = 0xE900;
inline constexpr int kSplitHotlistViewId = 0xE901;
inline constexpr int kSplitAddressBookCommand = 32814;
inline constexpr int kSplitHotlistCommand = 32815;
inline constexpr int kTextSplitAddressBookTitle = 5684;
inline constexpr int kTextSplitHotlistTitle = 5685;
inline constexpr int kSplitPlacementText = 5686;
inline constexpr int kTextNotesTab = 34306;
inline constexpr int kTextCategoriesTab = 34309;
inline constexpr int kTextDocumentsTab = 34355;
// Posted to the frame: the right-hand tabs follow the user's rights again.
inline constexpr unsigned WM_REBUILD_SPLIT_TABS = 0x812;

// The upper content: the Address Book list or the Hotlist.
inline constexpr int kSplitTopAddressBook = 0;
inline constexpr int kSplitTopHotlist = 6;

inline constexpr const char* kSplitSection = "Split Window";
inline constexpr const char* kSplitHeightEntry = "Client Hotlist View Height";
inline constexpr const char* kSplitWidthEntry = "Contact View Width";
inline constexpr const char* kSplitShowAddressBookEntry = "Show Address Book";
inline constexpr const char* kSplitActiveTabEntry = "Active Tab";

class CCrvSplitDoc : public CBaseOleDocument {
 public:
    CCrvSplitDoc();
    const char* GetClassName() const override { return "CCrvSplitDoc"; }
    // The view bar of the window: the Column Setup button and the "Columns:" caption.
    bool OnNewDocument() override;
};

// Both splitters of the window: after the user drags a bar the keyboard stays in
// the view that had it.
class CCrvSplitterWnd : public CSplitterWnd {
 public:
    explicit CCrvSplitterWnd(QWidget* parent = nullptr);
};

// The document and view of the Hotlist in the upper pane, filled at start-up by
// the Hotlist's library (shell's InstallProgramSeams); empty: a notice.
void SetSplitHotlistMaker(PaneMaker maker);
const PaneMaker& SplitHotlistMaker();
// The document and view of the Documents tab, filled likewise by the documents
// library; empty: a notice.
void SetSplitDocumentsMaker(PaneMaker maker);
const PaneMaker& SplitDocumentsMaker();

// The upper pane: hosts the Address Book view and the Hotlist view, one of them
// hidden, both filling it.
class CCrvSplitView : public CView {
 public:
    CCrvSplitView();
    void OnInitialUpdate() override;

 protected:
    void resizeEvent(QResizeEvent* event) override;
};

class CCrvSplitWnd : public CBaseMDIChildWnd, public PagedFrameInterface {
 public:
    CCrvSplitWnd();
    ~CCrvSplitWnd() override;

    bool OnCreateClient(QWidget* client) override;
    void OnUpdateFrameTitle(bool addToTitle) override;
    LRESULT BeforeClose(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;
    int NotifyActiveView(int code) override;
    void SelectKindTab(int kind) override;
    void SelectPageOfView(CView* view) override;
    // Next Pane and Previous Pane (F6, Shift+F6) walk the list on top and the
    // front tab of each side.
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ActivateNextPane(bool forward);

    int IsAddressBookShown() const { return showAddressBook_; }
    // Shows the Address Book (0) or the Hotlist (6) in the upper pane.
    void ShowTopPane(int kind);
    // Kinds 1 Contacts, 2 Categories, 3 Notes, 4 Documents, 11 Related Entries:
    // that window's tab comes to the front; others and missing tabs change nothing.
    void SelectFollowingTab(int kind);
    // The four profile values, under prefix + "Split Window".
    void SaveSettings(const std::string& prefix = {});
    // Upper pane half the height, left column a third of the width, first right tab,
    // the Address Book on top.
    void ResetPanes();
    void RestorePanes(const std::string& prefix = {});
    void SetProportionalResize(int on) { proportionalResize_ = on; }
    // Adds and removes the right-hand tabs so that they follow the user's rights.
    void RebuildRightTabs();

    // The splitters' first sizes: the upper pane's height and the left column's width.
    int UpperPaneHeight() const;
    int LeftColumnWidth() const;
    SECTabWnd* LeftTabs() const { return leftTabs_.get(); }
    SECTabWnd* RightTabs() const { return rightTabs_.get(); }
    // The view of that run-time class inside the frame, null when none.
    CView* FindChildView(const char* className) const;
    // Called once the frame and its views are made: placement, pane sizes and tab
    // from the profile, and the upper view made active.
    void FinishCreation();

 protected:
    // The upper splitter's sizes: pane sizes waiting for the first layout, and the
    // proportional resize.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

 private:
    // A negative height or width stands for half the height or a third of the width.
    void ApplyPaneSizes(int upperHeight, int leftWidth);
    QWidget* MakeTopView(int kind);
    // The frame's title: that of the list on top, with its counts.
    std::string TopTitle() const;
    void AddRightTab(int which, int index);
    QSize ClientSize() const;

    // Declared first so that it goes last: the views still refer to their documents.
    PaneDocuments documents_;
    int proportionalResize_ = 1;
    int showAddressBook_ = 1;
    CCrvSplitterWnd* upper_ = nullptr;
    CCrvSplitterWnd* lower_ = nullptr;
    CCrvSplitView* host_ = nullptr;
    CClientInfo* leftPane_ = nullptr;
    CClientInfo* rightPane_ = nullptr;
    std::unique_ptr<SECTabWnd> leftTabs_;
    std::unique_ptr<SECTabWnd> rightTabs_;
    QWidget* addressBookView_ = nullptr;
    QWidget* hotlistView_ = nullptr;
    std::string title_;
    QSize previousClient_;
    std::optional<std::pair<int, int>> pendingSizes_;  // height, width
    bool finished_ = false;
};

// Which right-hand tabs the current user's rights allow: Notes, User-Defined
// Fields, Documents (bit 0x1 of each window's rights word).
struct SplitTabRights {
    bool notes = false;
    bool categories = false;
    bool documents = false;
};
SplitTabRights CurrentSplitTabRights();

// The template of the split Address Book window (document template index 10).
CDocTemplate* CreateSplitWindowTemplate(int resource);
