/*
 * Builds the split window: a list on top (Address Book or Hotlist) above two tab windows, contacts
 * and related entries on the left, and notes, user-defined fields and documents on the right.
 * OnCreateClient makes the splitters and tabs, and the host view's initial update then calls
 * FinishCreation, which restores the placement and pane sizes. The two top views are made on first
 * use and then swapped by hiding one, with showAddressBook_ telling which is in front. The user's
 * rights decide which right-hand tabs exist, and NotifyActiveView rebuilds them or closes the
 * window after a login or folder change. Pane sizes asked for before the window is visible wait in
 * pendingSizes_.
 */
#include "addressbook/windows/split_window.h"

#include <QResizeEvent>
#include <QShowEvent>
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "addressbook/list/address_book_files.h"
#include "addressbook/windows/address_book_window.h"
#include "addressbook/windows/categories_window.h"
#include "addressbook/windows/client_info.h"
#include "addressbook/windows/contacts_window.h"
#include "addressbook/windows/notes_window.h"
#include "addressbook/windows/tab_data_window.h"
#include "data/user_file_record.h"
#include "framework/frame_placement.h"
#include "framework/tab_window.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/document.h"

namespace {

constexpr int kColumnSetupCommand = 33202;
constexpr int kNextPaneCommand = 57680;
constexpr int kPreviousPaneCommand = 57681;
constexpr int kRecheckRight = 1062;

// The rights words of the user record whose bit 0x1 opens a window.
constexpr int kAddressBookRightsWord = 0;
constexpr int kCategoriesRightsWord = 2;
constexpr int kNotesRightsWord = 4;
constexpr int kDocumentsRightsWord = 7;

bool HoldsRight(int word) { return (UserRecordBuffer.user.rights[word] & 0x1) != 0; }

// The right-hand tabs in their fixed order.
struct RightTab {
    const char* className;
    int label;
    const char* fallback;
    int pageId;
    // A pointer to member, so that loops over the table can test the matching flag with
    // rights.*tab.right.
    bool SplitTabRights::*right;
    PaneMaker maker;
};
// The index is not checked: it must lie from 0 to kRightTabCount - 1. The table order is also the
// order of the tabs on screen.
const RightTab& RightTabAt(int which)
{
    static const RightTab kTabs[] = {
        {"CNotesView", kTextNotesTab, "Notes", kSplitNotesPageId, &SplitTabRights::notes,
         {[] { return new CNotesDoc; }, [] { return new CNotesView; }}},
        {"CCategoryView", kTextCategoriesTab, "User-Defined Fields", kSplitCategoriesPageId,
         &SplitTabRights::categories, {[] { return new CCategoryDoc; }, [] { return new CCategoryView; }}},
        // The Documents view comes from the documents library (SetSplitDocumentsMaker).
        {"CDocumentsView", kTextDocumentsTab, "Documents", kSplitDocumentsPageId, &SplitTabRights::documents, {}},
    };
    return kTabs[which];
}
constexpr int kRightTabCount = 3;

// Null means that the kind has no tab below the list, and SelectFollowingTab then does nothing.
const char* FollowingViewClass(int kind)
{
    switch (kind) {
    case kKindContacts: return "CContactView";
    case kKindUserFields: return "CCategoryView";
    case kKindNotes: return "CNotesView";
    case kKindDocuments: return "CDocumentsView";
    case kKindRelatedEntries: return "CRelatedEntriesView";
    default: return nullptr;
    }
}

// Matches a page by its object name, the page id written in decimal. This also finds a page that
// is a plain notice, which a search by view class would miss.
QWidget* PageByName(SECTabWnd* tabs, int pageId)
{
    if (!tabs) return nullptr;
    for (int i = 0; i < tabs->GetTabCount(); ++i)
        if (const DropTabControl::Tab* tab = tabs->GetTabControl()->GetTab(i); tab && tab->page)
            if (tab->page.widget()->objectName() == QString::number(pageId)) return tab->page.widget();
    return nullptr;
}

// "Show Address Book" is "Yes" in any case for the Address Book, else the Hotlist.
bool StoredShowsAddressBook(const std::string& prefix)
{
    // A setting that was never stored reads as "Yes" and so gives the Address Book; any stored
    // text other than yes gives the Hotlist.
    const std::string show = ReadWindowText(prefix + kSplitSection, kSplitShowAddressBookEntry, "Yes");
    return strcasecmp(show.c_str(), "Yes") == 0;
}

// Ignores a missing tab window and an index out of range, so callers may ask for tab 0 even when
// the user's rights leave no tabs.
void SelectAndScroll(SECTabWnd* tabs, int index)
{
    if (!tabs || index < 0 || index >= tabs->GetTabCount()) return;
    tabs->ScrollToTab(index);
    tabs->SelectPageAt(index);
}

}  // namespace

SplitTabRights CurrentSplitTabRights()
{
    return {HoldsRight(kNotesRightsWord), HoldsRight(kCategoriesRightsWord), HoldsRight(kDocumentsRightsWord)};
}

// ---- Document, splitter, host view --------------------------------------------------

CCrvSplitDoc::CCrvSplitDoc()
{
    SetListSetting(-1, 1);
}

bool CCrvSplitDoc::OnNewDocument()
{
    if (!CBaseOleDocument::OnNewDocument()) return false;
    viewBarBitmaps_[0] = 204;
    viewBarBitmaps_[1] = 231;
    viewBarBitmaps_[2] = 230;
    buttons_ = {0, kColumnSetupCommand};
    caption1_ = ProgramString(kTextColumnsCaption);
    return true;
}

CCrvSplitterWnd::CCrvSplitterWnd(QWidget* parent) : CSplitterWnd(parent)
{
    // Dragging a splitter can leave the keyboard focus outside the list in use. The walk up the
    // parents stops at the nearest frame and gives the focus back to its active view, if it has
    // one.
    QObject::connect(this, &QSplitter::splitterMoved, this, [this](int, int) {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* frame = dynamic_cast<CFrameWnd*>(w)) {
                CView* active = frame->GetActiveView();
                if (active && !active->hasFocus()) active->setFocus(Qt::OtherFocusReason);
                return;
            }
    });
}

CCrvSplitView::CCrvSplitView()
{
    // The splitter pane is filled by the top views, so Qt is told not to paint a background here
    // that they would cover at once.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CCrvSplitView::OnInitialUpdate()
{
    // The initial update comes after OnCreateClient has built the panes, which FinishCreation
    // relies on. Under any other frame nothing happens.
    if (auto* frame = dynamic_cast<CCrvSplitWnd*>(GetParentFrame())) frame->FinishCreation();
}

void CCrvSplitView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    FillWithFirstTwoChildren(this, event->size());
}

// ---- The frame ----------------------------------------------------------------------

CCrvSplitWnd::CCrvSplitWnd()
{
    windowCommandId = kSplitAddressBookCommand;
    MapMessage(WM_REBUILD_SPLIT_TABS, [this](WPARAM, LPARAM) -> LRESULT {
        RebuildRightTabs();
        return 0;
    });
    MapMessage(WM_CHECK_ADDRESS_BOOK_RIGHT, [this](WPARAM, LPARAM) -> LRESULT {
        NotifyActiveView(kRecheckRight);
        return 1;
    });
}

CCrvSplitWnd::~CCrvSplitWnd() = default;

QSize CCrvSplitWnd::ClientSize() const { return upper_ ? upper_->size() : QSize(); }

bool CCrvSplitWnd::OnCreateClient(QWidget* client)
{
    host_ = dynamic_cast<CCrvSplitView*>(client);
    if (!host_) return false;
    // Taken before any view is made: the views read the user's record again.
    const SplitTabRights rights = CurrentSplitTabRights();
    // The splitters are nested: upper_ has two rows, the host view and lower_, and lower_ has two
    // columns, one for each tab window.
    upper_ = new CCrvSplitterWnd;
    lower_ = new CCrvSplitterWnd;
    if (!upper_->CreateStatic(nullptr, 2, 1) || !lower_->CreateStatic(nullptr, 1, 2)) return false;
    upper_->setObjectName(QString::number(kSplitAddressBookViewId));
    lower_->setFrameShape(QFrame::Box);
    leftPane_ = new CClientInfo;
    rightPane_ = new CClientInfo;
    upper_->SetPane(0, 0, host_, 0);
    lower_->SetPane(0, 0, leftPane_, 0);
    lower_->SetPane(0, 1, rightPane_, 0);
    upper_->SetPane(1, 0, lower_, 0);
    setWidget(upper_);
    // The filter lets this frame see the splitter's resizes, where waiting sizes are applied and
    // the panes are kept in proportion.
    upper_->installEventFilter(this);

    showAddressBook_ = StoredShowsAddressBook({}) ? 1 : 0;

    leftTabs_ = CreatePageTabs(leftPane_, kDataTabWindowStyle, kSplitLeftTabsId,
                               ContactsAndRelatedPages(kSplitContactsPageId, kSplitRelatedPageId), documents_);
    rightTabs_ = std::make_unique<SECTabWnd>();
    if (rightTabs_->CreateTabWindow(HWND(rightPane_), kDataTabWindowStyle, kSplitRightTabsId)) {
        // Inserting at the current tab count appends, so a right the user lacks leaves no gap
        // between the tabs.
        for (int which = 0; which < kRightTabCount; ++which)
            if (rights.*RightTabAt(which).right) AddRightTab(which, rightTabs_->GetTabCount());
    } else {
        // A null rightTabs_ stands for no right-hand tabs from here on; its users test for it.
        rightTabs_.reset();
    }
    SelectAndScroll(rightTabs_.get(), 0);
    // finished_ is still false here, so ShowTopPane makes and shows the view without calling its
    // OnInitialUpdate or moving the keyboard focus.
    ShowTopPane(showAddressBook_ ? kSplitTopAddressBook : kSplitTopHotlist);
    return true;
}

void CCrvSplitWnd::AddRightTab(int which, int index)
{
    if (!rightTabs_) return;
    const RightTab& tab = RightTabAt(which);
    // A table entry without a view maker takes the one handed in through SetSplitDocumentsMaker.
    // The lambda keeps its own copy, so a maker set later does not change a tab that has already
    // been added.
    const PaneMaker maker = tab.maker.view ? tab.maker : SplitDocumentsMaker();
    rightTabs_->InsertPage(
        [this, maker](HWND parent, const RECT&, int id) {
            QWidget* made = CreatePaneOrNotice(documents_, parent.widget(), maker, id);
            // A new page starts hidden, so that it does not appear over the page in front before
            // its tab is selected.
            if (made) made->hide();
            return made ? HWND(made) : HWND();
        },
        index, TabLabel(tab.label, tab.fallback), tab.pageId);
}

namespace {
// These makers are shared by all split windows of the program. Each is read when its pane is made,
// so it has to be set before that to take effect.
PaneMaker splitHotlistMaker;
PaneMaker splitDocumentsMaker;
}

void SetSplitDocumentsMaker(PaneMaker maker) { splitDocumentsMaker = std::move(maker); }
const PaneMaker& SplitDocumentsMaker() { return splitDocumentsMaker; }

void SetSplitHotlistMaker(PaneMaker maker) { splitHotlistMaker = std::move(maker); }
const PaneMaker& SplitHotlistMaker() { return splitHotlistMaker; }

void CCrvSplitWnd::FinishCreation()
{
    // The guard lets this run once, even if the host view gets another initial update. The flag is
    // set before RestorePanes, because a top view made there needs ShowTopPane to call its
    // OnInitialUpdate.
    if (finished_) return;
    finished_ = true;
    // The frame is placed before the panes are sized, since default pane sizes are fractions of
    // its client area.
    ApplySavedFramePlacement(this, kSplitPlacementText);
    RestorePanes();
    // The template made the host view active; the list on top is the one to work in.
    QWidget* top = showAddressBook_ ? addressBookView_ : hotlistView_;
    if (auto* view = dynamic_cast<CView*>(top)) SetActiveView(view);
}

QWidget* CCrvSplitWnd::MakeTopView(int kind)
{
    if (kind == kSplitTopAddressBook)
        return documents_.Create(host_, {[] { return new CClientDoc; }, [] { return new CClientView; }},
                                 kSplitAddressBookViewId);
    // The Hotlist lives in a library above this one, which hands in its maker;
    // until it does its place shows the notice.
    return CreatePaneOrNotice(documents_, host_, SplitHotlistMaker(), kSplitHotlistViewId);
}

void CCrvSplitWnd::ShowTopPane(int kind)
{
    if (!host_ || (kind != kSplitTopAddressBook && kind != kSplitTopHotlist)) return;
    const bool addressBook = kind == kSplitTopAddressBook;
    // A reference to the member itself, so that a view made below is remembered and later calls
    // reuse it.
    QWidget*& shown = addressBook ? addressBookView_ : hotlistView_;
    QWidget* other = addressBook ? hotlistView_ : addressBookView_;
    if (!shown) {
        shown = MakeTopView(kind);
        // If the view cannot be made, the other list stays in front and showAddressBook_ is
        // unchanged.
        if (!shown) return;
        shown->hide();
        if (finished_)
            if (auto* view = dynamic_cast<CView*>(shown)) view->OnInitialUpdate();
    }
    // When the wanted list is already the only one showing, the switch is skipped, and the active
    // view and the focus stay where they are. isHidden is used because it reports this widget's
    // own state, whereas isVisible would be false as long as the frame is not shown.
    if (shown->isHidden() || (other && !other->isHidden())) {
        if (other) other->hide();
        // The shown view comes first: it and the hidden one fill the pane.
        shown->lower();
        shown->setGeometry(host_->rect());
        shown->show();
        windowCommandId = addressBook ? kSplitAddressBookCommand : kSplitHotlistCommand;
        title_ = TabLabel(addressBook ? kTextSplitAddressBookTitle : kTextSplitHotlistTitle,
                          addressBook ? "Address Book" : "Hotlist");
        // Must be set before TopTitle runs, which picks the list whose title it reads by this
        // flag.
        showAddressBook_ = addressBook ? 1 : 0;
        setWindowTitle(AnsiToQString(TopTitle()));
        if (auto* view = dynamic_cast<CView*>(shown)) {
            SetActiveView(view, finished_);
            if (finished_) view->setFocus(Qt::OtherFocusReason);
        }
    }
    if (rightTabs_) {
        int active = 0;
        if (rightTabs_->GetActivePage(&active)) rightTabs_->ScrollToTab(active);
    }
}

// Sets the title from the top list instead of calling the base class. An empty title leaves the
// present caption alone.
void CCrvSplitWnd::OnUpdateFrameTitle(bool)
{
    const std::string title = TopTitle();
    if (!title.empty()) setWindowTitle(AnsiToQString(title));
}

std::string CCrvSplitWnd::TopTitle() const
{
    // The list on top keeps its counts in its own title: the Address Book on its
    // view, the Hotlist on its document. The plain name stands until they come.
    QWidget* top = showAddressBook_ ? addressBookView_ : hotlistView_;
    std::string own;
    if (top && showAddressBook_) {
        own = QStringToAnsi(top->windowTitle());
    } else if (auto* view = dynamic_cast<CView*>(top); view && view->GetDocument()) {
        own = view->GetDocument()->GetTitle();
    }
    return own.empty() ? title_ : own;
}

// Searches the whole widget tree, hidden tab pages included, and compares the exact class name, so
// a derived class does not match. The first match wins.
CView* CCrvSplitWnd::FindChildView(const char* className) const
{
    for (CBaseView* view : findChildren<CBaseView*>())
        if (std::strcmp(view->RunTimeClassName(), className) == 0) return view;
    return nullptr;
}

void CCrvSplitWnd::SelectFollowingTab(int kind)
{
    const char* className = FollowingViewClass(kind);
    if (!className) return;
    QWidget* page = FindChildView(className);
    // The documents page may be a notice instead of a CDocumentsView, so it is looked up by its
    // page id as well.
    if (!page && kind == kKindDocuments) page = PageByName(rightTabs_.get(), kSplitDocumentsPageId);
    if (!page) return;
    int index = -1;
    for (SECTabWnd* tabs : {rightTabs_.get(), leftTabs_.get()})
        if (tabs && tabs->FindPageTab(HWND(page), &index)) {
            SelectAndScroll(tabs, index);
            return;
        }
}

void CCrvSplitWnd::SelectKindTab(int kind)
{
    // Asking for the list on top works in it, also while it shows already.
    if (kind == kKindAddressBook) {
        ShowTopPane(kSplitTopAddressBook);
        // ShowTopPane activates a view only when it switches lists, so the activation is repeated
        // here for the list that was already in front.
        if (auto* view = dynamic_cast<CView*>(addressBookView_)) SetActiveView(view);
    } else if (kind == kKindHotlist) {
        ShowTopPane(kSplitTopHotlist);
        if (auto* view = dynamic_cast<CView*>(hotlistView_)) SetActiveView(view);
    } else {
        SelectFollowingTab(kind);
    }
}

bool CCrvSplitWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int command = LOWORD(wParam);
    if (command == kNextPaneCommand || command == kPreviousPaneCommand) {
        ActivateNextPane(command == kNextPaneCommand);
        return true;
    }
    return CBaseMDIChildWnd::OnCommand(wParam, lParam);
}

void CCrvSplitWnd::ActivateNextPane(bool forward)
{
    // The round goes top list, left tab page, right tab page. A place without a page, or whose
    // page is not a view, is left out.
    std::vector<CView*> panes;
    if (auto* top = dynamic_cast<CView*>(showAddressBook_ ? addressBookView_ : hotlistView_)) panes.push_back(top);
    for (SECTabWnd* tabs : {leftTabs_.get(), rightTabs_.get()}) {
        HWND page;
        if (tabs && tabs->GetActivePageWindow(&page) && page)
            if (auto* view = dynamic_cast<CView*>(page.widget())) panes.push_back(view);
    }
    if (panes.empty()) return;
    const auto at = std::find(panes.begin(), panes.end(), GetActiveView());
    const std::size_t count = panes.size();
    // Going back adds count - 1 instead of subtracting 1, which keeps the unsigned index from
    // wrapping below zero. With three panes, back from 0 gives (0 + 2) % 3 = 2, and forward from 2
    // gives 3 % 3 = 0. If the active view is not in the list, the round starts at 0.
    const std::size_t next =
        at == panes.end() ? 0 : (static_cast<std::size_t>(at - panes.begin()) + (forward ? 1 : count - 1)) % count;
    SetActiveView(panes[next]);
}

// Brings a given view to the front wherever it lives: a top list is shown and made active, a tab
// page is selected in the tab window that holds it. A null view or one found in neither place
// changes nothing.
void CCrvSplitWnd::SelectPageOfView(CView* view)
{
    if (!view) return;
    if (view == addressBookView_) {
        ShowTopPane(kSplitTopAddressBook);
        SetActiveView(view);
        return;
    }
    if (view == hotlistView_) {
        ShowTopPane(kSplitTopHotlist);
        SetActiveView(view);
        return;
    }
    int index = -1;
    for (SECTabWnd* tabs : {rightTabs_.get(), leftTabs_.get()})
        if (tabs && tabs->FindPageTab(HWND(view), &index)) {
            SelectAndScroll(tabs, index);
            return;
        }
}

int CCrvSplitWnd::UpperPaneHeight() const
{
    return upper_ && !upper_->sizes().isEmpty() ? upper_->sizes().front() : 0;
}

int CCrvSplitWnd::LeftColumnWidth() const
{
    return lower_ && !lower_->sizes().isEmpty() ? lower_->sizes().front() : 0;
}

// A negative size asks for the default: in a client area of 900 by 600, -1 and -1 give a height of
// 300 and a width of 300. Zero is kept as a real size.
void CCrvSplitWnd::ApplyPaneSizes(int upperHeight, int leftWidth)
{
    const QSize client = ClientSize();
    if (!upper_ || !lower_ || !isVisible() || client.width() <= 0 || client.height() <= 0) {
        // Not shown yet: the sizes wait for the size the window is shown with.
        pendingSizes_ = std::pair{upperHeight, leftWidth};
        return;
    }
    pendingSizes_.reset();
    const int height = std::max(0, upperHeight < 0 ? client.height() / 2 : upperHeight);
    const int width = std::max(0, leftWidth < 0 ? client.width() / 3 : leftWidth);
    // The lower splitter's box takes its frame off the width; sizes that add up to
    // more than the room are scaled down, which moved the left column a pixel at
    // every restore.
    const int lowerRoom = client.width() - 2 * lower_->frameWidth();
    upper_->setSizes({height, std::max(0, client.height() - height - upper_->handleWidth())});
    lower_->setSizes({width, std::max(0, lowerRoom - width - lower_->handleWidth())});
}

bool CCrvSplitWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == upper_ && event->type() == QEvent::Resize) {
        const QSize now = static_cast<QResizeEvent*>(event)->size();
        // Waiting sizes take precedence over scaling, since the present pane sizes do not yet
        // reflect what was asked for.
        if (pendingSizes_) {
            if (isVisible() && now.width() > 0 && now.height() > 0) {
                // The event comes before the splitter takes its new size.
                const auto [height, width] = *pendingSizes_;
                // The values were copied out above, so the reset does not lose them;
                // ApplyPaneSizes may store them again if it still cannot use them.
                pendingSizes_.reset();
                ApplyPaneSizes(height, width);
            }
            previousClient_ = now;
        } else if (proportionalResize_) {
            // Both panes keep their share: an upper pane of 200 in a height of 600 becomes 200 *
            // 900 / 600 = 300 when the height grows to 900. Multiplying first keeps the integer
            // division from losing the fraction. An empty old or new size, or a pane at 0, is not
            // scaled.
            const int height = UpperPaneHeight();
            const int width = LeftColumnWidth();
            if (previousClient_.width() > 0 && previousClient_.height() > 0 && now.width() > 0 && now.height() > 0 &&
                height > 0 && width > 0)
                ApplyPaneSizes(height * now.height() / previousClient_.height(),
                               width * now.width() / previousClient_.width());
            // The next resize is measured against this size, so it is recorded even when no
            // scaling took place.
            previousClient_ = now;
        }
    }
    return CBaseMDIChildWnd::eventFilter(watched, event);
}

void CCrvSplitWnd::SaveSettings(const std::string& prefix)
{
    const std::string section = prefix + kSplitSection;
    // A height only while the Address Book view exists: a Hotlist-only window
    // keeps the stored one.
    if (addressBookView_) WriteWindowSetting(section, kSplitHeightEntry, UpperPaneHeight());
    // Width and active tab are stored only while a contact view exists; without one the earlier
    // values stay.
    if (lower_ && FindChildView("CContactView")) WriteWindowSetting(section, kSplitWidthEntry, LeftColumnWidth());
    WriteWindowText(section, kSplitShowAddressBookEntry, showAddressBook_ ? "Yes" : "No");
    int active = 0;
    // Without an active page the first tab is stored.
    if (!rightTabs_ || !rightTabs_->GetActivePage(&active)) active = 0;
    if (FindChildView("CContactView")) WriteWindowSetting(section, kSplitActiveTabEntry, active);
}

void CCrvSplitWnd::ResetPanes()
{
    // Bringing a tab to the front makes its view active; the keyboard stays where
    // the user had it.
    CView* active = GetActiveView();
    // Negative sizes ask ApplyPaneSizes for its defaults.
    ApplyPaneSizes(-1, -1);
    SelectAndScroll(rightTabs_.get(), 0);
    if (active) SetActiveView(active);
    // Comes after the old view is made active again, so that a switch from the Hotlist ends with
    // the Address Book active.
    ShowTopPane(kSplitTopAddressBook);
}

void CCrvSplitWnd::RestorePanes(const std::string& prefix)
{
    const std::string section = prefix + kSplitSection;
    const bool hotlist = !StoredShowsAddressBook(prefix);
    // -1: a missing value gives half the height and a third of the width. A stored
    // zero counts as missing: a pane closed to nothing is one the user cannot find
    // again, and a window saved while hidden stored exactly that.
    const auto stored = [&section](const char* entry) {
        // So a stored 240 is used as it is, while 0, a negative number and a missing entry all end
        // as -1.
        const int size = ReadWindowSetting(section, entry, -1);
        return size > 0 ? size : -1;
    };
    ApplyPaneSizes(stored(kSplitHeightEntry), stored(kSplitWidthEntry));
    const int active = ReadWindowSetting(section, kSplitActiveTabEntry, 0);
    // Selecting a tab can change the active view, so the present one is noted and put back. A
    // stored tab number beyond the present tabs, possible after rights were withdrawn, leaves the
    // selection alone.
    CView* activeView = GetActiveView();
    if (rightTabs_ && active >= 0 && active < rightTabs_->GetTabCount()) SelectAndScroll(rightTabs_.get(), active);
    if (activeView) SetActiveView(activeView);
    ShowTopPane(hotlist ? kSplitTopHotlist : kSplitTopAddressBook);
}

void CCrvSplitWnd::RebuildRightTabs()
{
    if (!rightTabs_) return;
    CView* active = GetActiveView();
    const SplitTabRights rights = CurrentSplitTabRights();
    // Counts the tabs the user may have, not the table rows, so a new tab lands in its fixed
    // place. With Notes and Documents open and the categories right newly given, Notes moves index
    // to 1 and the new tab goes in between.
    int index = 0;
    for (int which = 0; which < kRightTabCount; ++which) {
        const RightTab& tab = RightTabAt(which);
        // The documents row has no maker in the table and its page may be a notice, so it is found
        // by page id instead of class.
        QWidget* page = tab.maker.view ? FindChildView(tab.className) : PageByName(rightTabs_.get(), tab.pageId);
        if (rights.*tab.right) {
            if (!page) {
                AddRightTab(which, index);
                // The window's own creation is over, so a page added now gets its initial update
                // from here. A notice is not a view and needs none.
                if (auto* view = dynamic_cast<CView*>(PageByName(rightTabs_.get(), tab.pageId)))
                    view->OnInitialUpdate();
            }
            ++index;
        } else if (page) {
            // The page to go may be the active one, so the tab window lets go of its active page
            // before the removal. The selection at the end makes the first tab active again.
            rightTabs_->ClearActivePage();
            rightTabs_->RemovePage(HWND(page));
            if (auto* view = dynamic_cast<CView*>(page)) {
                // The view is about to be destroyed, so it must not be activated again at the end.
                if (view == active) active = nullptr;
                // Views are destroyed through documents_, which created them; a notice is a bare
                // widget and is deleted directly.
                documents_.Destroy(view);
            } else {
                delete page;
            }
        }
    }
    SelectAndScroll(rightTabs_.get(), 0);
    if (active) SetActiveView(active);
}

void CCrvSplitWnd::showEvent(QShowEvent* event)
{
    CBaseMDIChildWnd::showEvent(event);
    // Runs after the base handler, when the window counts as visible; before that ApplyPaneSizes
    // would only put the sizes back to wait.
    if (pendingSizes_ && upper_) {
        const auto [height, width] = *pendingSizes_;
        ApplyPaneSizes(height, width);
        // Gives the proportional resize its starting size, since no resize event need follow the
        // first showing.
        previousClient_ = upper_->size();
    }
}

LRESULT CCrvSplitWnd::BeforeClose(WPARAM, LPARAM)
{
    for (CBaseView* view : findChildren<CBaseView*>()) {
        // All views are told first through OnFolderNotify; a client view then closes the windows
        // that follow it before it prepares its own close.
        view->OnFolderNotify(0);
        if (auto* client = dynamic_cast<CClientView*>(view)) {
            client->CloseFollowingWindows();
            client->PrepareClose();
        }
    }
    return 0;
}

void CCrvSplitWnd::OnClose()
{
    // The views prepare while they still exist, since the base call goes on to close the window.
    for (CClientView* view : findChildren<CClientView*>()) view->PrepareClose();
    CBaseMDIChildWnd::OnClose();
}

int CCrvSplitWnd::NotifyActiveView(int code)
{
    auto tellViews = [this](int c) {
        for (CBaseView* view : findChildren<CBaseView*>()) view->OnViewBarNotify(c);
    };
    switch (code) {
    case kUserLoggedIn:
    case kFolderOpened: {
        const SplitTabRights rights = CurrentSplitTabRights();
        // The window stays open only for a user who may use the Address Book and at least one
        // right-hand tab. After MDIDestroy the function returns at once, so that no member of a
        // window on its way out is touched.
        if (!HoldsRight(kAddressBookRightsWord) || !(rights.notes || rights.categories || rights.documents)) {
            MDIDestroy();
            return 0;
        }
        // The folder's replacement closed every data file: the Address Book
        // view's files are opened again in the folder now open, or the window goes.
        if (code == kFolderOpened && !findChildren<CClientView*>().isEmpty() && OpenAddressBookFiles() != 0) {
            MDIDestroy();
            return 0;
        }
        // Tabs are rebuilt before the views are told, so that new pages hear the code too and
        // removed ones do not.
        RebuildRightTabs();
        tellViews(code);
        return 0;
    }
    // Before a folder is replaced the views are just told; tabs and files are dealt with when
    // kFolderOpened follows.
    case kFolderReplacing: tellViews(code); return 0;
    case kRecheckRight: MDIDestroy(); return 0;
    default: return 0;
    }
}

// The template holds three factories instead of objects, so a document, frame and host view are
// made anew for a window when it is opened. The host view made here is the client that
// OnCreateClient expects.
CDocTemplate* CreateSplitWindowTemplate(int resource)
{
    return new CMultiDocTemplate(
        static_cast<UINT>(resource), [] { return new CCrvSplitDoc; }, [] { return new CCrvSplitWnd; },
        [] { return new CCrvSplitView; });
}
