/*
 * Builds the Contacts window and, from the same view class with another EntryPaneSetup, the
 * Related Entries window. OnCreate makes the list, enters the view in the window table, attaches a
 * loader and sends it a first step; the loader then fills the list from the setup's source view.
 * Row changes are relayed to the windows in setup_.followers, while list events pass through
 * OnListEvent to the list window. Column changes run through ChangeColumns, because the rows must
 * be freed under the columns they were built with.
 */
#include "addressbook/windows/contacts_window.h"
#include "addressbook/windows/entry_view_hooks.h"

#include "framework/frame_placement.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QMdiSubWindow>

#include "addressbook/windows/address_book_list.h"
#include "addressbook/list/column_setup.h"
#include "addressbook/list/column_setup_dialog.h"
#include "addressbook/entry/combine_entries.h"
#include "addressbook/entry/entry_add_edit.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/list_state.h"
#include "addressbook/windows/address_book_window.h"
#include "addressbook/windows/contacts_pane.h"
#include "addressbook/windows/entry_drops.h"
#include "addressbook/windows/related_entries.h"
#include "addressbook/windows/related_entry_dialogs.h"
#include "addressbook/windows/view_bar.h"
#include "core/error_report.h"
#include "core/main_frame_seams.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/document.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kRelatedEntriesWindowCommand = 34156;
constexpr int kNormalViewBitmap = 290;
// Serves both as the bar's height and as the space LayoutView keeps free above the list, so the
// two cannot drift apart.
constexpr int kViewBarHeight = 30;
constexpr int kComboWidth = 160;

// Asks for the rights word at each call and keeps no copy, so the check in NotifyActiveView does
// not work with a value from before a login.
unsigned AddressBookRights() { return UserRightsWord(0); }

}  // namespace

// ---- Document -------------------------------------------------------------------------

CContactDoc::CContactDoc()
{
    documentKind_ = kDocumentContact;
    viewBitmaps_[0] = kNormalViewBitmap;
}

bool CContactDoc::OnNewDocument()
{
    // When the base refuses the document, none of the bar's bitmaps, buttons or captions below are
    // set.
    if (!CBaseFollowingDoc::OnNewDocument()) return false;
    viewBarBitmaps_[0] = 354;
    viewBarBitmaps_[1] = 353;
    viewBarBitmaps_[2] = 352;
    buttons_ = {0, kCommandColumnSetup, 0, kCommandPreviousEntry, kCommandNextEntry};
    sectionButtons_ = {1, 2};
    caption1_ = ProgramString(kTextColumnsCaption);
    return true;
}

// ---- View -----------------------------------------------------------------------------

void CaptionEntryButtons(QWidget* bar)
{
    CaptionViewBarButton(bar, kCommandPreviousEntry, kTextPreviousBookEntry);
    CaptionViewBarButton(bar, kCommandNextEntry, kTextNextBookEntry);
}

// The values are matched to EntryPaneSetup by position, so a member added or moved there must be
// added or moved here and in the CRelatedEntriesView constructor. The kinds at the end are the
// windows told when this pane's row changes.
static EntryPaneSetup ContactsPaneSetup()
{
    return EntryPaneSetup{kViewContacts,
                          kKindContacts,
                          kFirstContactsTip,
                          kLastContactsTip,
                          &CreateContactsPane,
                          &GetContactsList,
                          &ContactsListState,
                          kContactsList,
                          [] { return std::unique_ptr<ListLoader>(new EntryContactsLoader); },
                          &GetMainListView,
                          {kKindUserFields, kKindNotes, kKindDocuments, kKindEmail, kKindRelatedEntries}};
}

CContactView::CContactView() : CContactView(ContactsPaneSetup()) {}

// The constructor both windows share. It only maps handlers: list_ stays null until OnCreate has
// made the pane, so a handler that can run earlier has to test it.
CContactView::CContactView(EntryPaneSetup setup) : setup_(std::move(setup))
{
    SetViewKind(setup_.viewKind);
    TellEntryViewHook(EntryViewHookView::kContacts, EntryViewNotice::kCreate);
    firstTipId_ = setup_.firstTip;
    lastTipId_ = setup_.lastTip;
    // Picks a starting tip from the clock: the milliseconds modulo the number of tips, added to
    // the first id. With tips 40050 to 40083 there are 34, so a clock value of 1000 gives 1000 %
    // 34 = 14 and tip 40064. The last id must not be below the first, or the divisor could become
    // zero.
    nextTipId_ = setup_.firstTip + static_cast<int>(QDeadlineTimer::current(Qt::PreciseTimer).deadline() %
                                                    (setup_.lastTip - setup_.firstTip + 1));

    // The event code travels in the high word of wParam and the list in lParam; for a null list
    // OnListEvent falls back to the pane's own.
    MapMessage(WM_ENTRY_LIST_EVENT, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
        return OnListEvent(HIWORD(wParam), HandleFromParam(static_cast<std::intptr_t>(lParam)));
    });
    MapMessage(WM_LIST_EVENT, [this](WPARAM, LPARAM lParam) { return OnContactChanged(static_cast<int>(lParam)); });
    // The loader steps only while its source has a list window.
    MapMessage(WM_LOADER_STEP, [this](WPARAM, LPARAM lParam) -> LRESULT {
        // The source is asked again at every step, since the view it names can change or close
        // between steps. lParam carries the loader's flags, such as kLoaderForceRestart.
        HWND main = setup_.source();
        if (GetLoader() && list_ && GetViewListWindow(main)) GetLoader()->Step(list_, main, static_cast<int>(lParam));
        return 0;
    });
    MapMessage(WM_QUERY_SHOWN, [this](WPARAM, LPARAM) -> LRESULT {
        // The frame is some levels up, so the parents are searched for the first MDI subwindow. A
        // minimized one answers 0; a view outside any MDI subwindow counts as shown.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) return frame->isMinimized() ? 0 : 1;
        return 1;
    });
    MapMessage(WM_ACTIVATE_DATA_WINDOW, [this](WPARAM, LPARAM) -> LRESULT {
        ActivateDataWindow(GetSafeHwnd());
        return 1;
    });
    MapMessage(WM_LIST_DROPPED, [this](WPARAM, LPARAM) -> LRESULT {
        // Posted, not sent, so the drop message returns before the event runs. The code goes into
        // the high word, where the WM_ENTRY_LIST_EVENT handler reads it.
        PostMessage(WM_ENTRY_LIST_EVENT, MAKEWPARAM(0, kListEventDrop), HandleToParam(list_));
        return 0;
    });
    MapMessage(WM_LIST_QUERY_DRAG, [](WPARAM, LPARAM) -> LRESULT { return 1; });
    MapUpdate(kCommandColumnSetup, [](CCmdUI* ui) { ui->Enable(true); });
    // The menu grays the combine by the rows and the rights; the combine checks
    // the rights itself, however it is reached.
    MapUpdate(kCommandCombineContacts, [this](CCmdUI* ui) { ui->Enable(setup_.slot == kKindContacts); });
    // Global Edit changes the rows of this window's own list, not the Address
    // Book's; the edit restriction is checked with the command's permission.
    MapUpdate(kCommandGlobalEdit, [this](CCmdUI* ui) { ui->Enable(setup_.adapter() != nullptr); });
    // File > Output Entries transfers the marked rows' entries to another folder.
    MapUpdate(kCommandOutputEntries, [](CCmdUI* ui) { ui->Enable(GetAddressBookTransferHandler() != nullptr); });
    MapListPrintUpdates(*this);
}

CContactView::~CContactView()
{
    // Pairs with the kCreate notice of the constructor. A Related Entries view also reports itself
    // as kContacts, as it shares this code.
    TellEntryViewHook(EntryViewHookView::kContacts, EntryViewNotice::kDestroy);
}

// Null while the view has no document or one of another class, so callers test the result. A
// CRelatedEntriesDoc passes the cast because it derives from CContactDoc.
CContactDoc* CContactView::GetContactDocument() const { return dynamic_cast<CContactDoc*>(GetDocument()); }

int CContactView::OnCreate()
{
    if (CBaseView::OnCreate() == -1) return -1;
    SetViewKind(setup_.viewKind);
    list_ = setup_.createPane(GetSafeHwnd(), AddressBookRights());
    if (!list_) return -1;
    // RefillColumnSetupCombos finds the open views through this slot; OnDestroy clears it again.
    SetWindowTableSlot(setup_.slot, GetSafeHwnd());
    SetLoader(setup_.makeLoader());
    SetWindowText(GetSafeHwnd(), ContactsPaneTitle(nullptr));
    // Must come after SetLoader, because the step handler does nothing without a loader and a
    // list. Being sent, the first step runs before OnCreate returns.
    SendMessage(WM_LOADER_STEP, 0, 0);
    return 0;
}

void CContactView::OnInitialUpdate()
{
    CBaseView::OnInitialUpdate();
    constexpr int kPlacementText = 910;
    ApplySavedFramePlacement(dynamic_cast<CMDIChildWnd*>(GetParentFrame()), kPlacementText);
    // The bar comes before the two steps below it: they use combo_ and label_, which are null
    // until BuildViewBar has set them.
    BuildViewBar();
    FillColumnSetupCombo();
    if (CContactDoc* document = GetContactDocument()) label_->setText(AnsiToQString(document->GetCaption1()));
    // LayoutView makes room for the bar only once bar_ exists, so the layout is run again now.
    LayoutView(width(), height());
}

void CContactView::BuildViewBar()
{
    // Built once; a second call keeps the bar and its combo.
    if (bar_) return;
    const ColumnsViewBar made =
        BuildColumnsViewBar(this, viewBar_ ? viewBar_.widget() : nullptr, GetContactDocument(), "ContactsViewBar",
                            kComboWidth, [this](int index, int id) { ApplyColumnSetupChoice(index, id); });
    bar_ = made.bar;
    label_ = made.label;
    combo_ = made.combo;
    CaptionEntryButtons(bar_);
    viewBarHeight_ = kViewBarHeight;
}

int CContactView::LayoutView(int width, int height)
{
    // Without a bar, or when the base has a view bar of its own (viewBar_) hosting this one, the
    // base does the layout. Otherwise the bar is placed here: in a view 600 wide it takes 600 by
    // 30 at the top, and the list's layout is given the same 30.
    if (!bar_ || viewBar_) return CBaseView::LayoutView(width, height);
    bar_->setGeometry(0, 0, width, kViewBarHeight);
    if (list_) LayoutListWindow(GetSafeHwnd(), width, height, kViewBarHeight);
    return 1;
}

// The call needs its leading ::, since inside the class the plain name finds this member and hides
// the free function.
void CContactView::FillColumnSetupCombo()
{
    // The Related Entries pane keeps a list state of its own: its combo shows the
    // set-up of that list, not the Contacts list's.
    if (CContactDoc* document = GetContactDocument())
        ::FillColumnSetupCombo(combo_, *document, document->selectionInProgress, setup_.state->setupNumber);
}

void RefillColumnSetupCombos()
{
    for (int kind : {kKindAddressBook, kKindContacts, kKindRelatedEntries}) {
        // A kind whose widget is of neither class is passed over. The cast to CContactView also
        // covers the Related Entries view, which derives from it.
        QWidget* shown = GetWindowTableSlot(kind).widget();
        if (auto* book = dynamic_cast<CClientView*>(shown)) book->FillColumnSetupCombo();
        else if (auto* pane = dynamic_cast<CContactView*>(shown)) pane->FillColumnSetupCombo();
    }
}

// Returns 1 only when a set-up was applied. The index is tested just for being negative (no choice
// in the combo), which is why the column set-up command can pass 0 with any set-up id.
int CContactView::ApplyColumnSetupChoice(int index, int setupId)
{
    CContactDoc* document = GetContactDocument();
    ContactsListWindow* pane = setup_.adapter();
    if (index < 0 || !document || !pane) return 0;
    // Choosing the set-up already in use changes nothing.
    if (setupId == document->GetListSetting(1)) return 0;
    document->SetListSetting(setupId, 1);
    // Stays raised for the whole change, including the restart that ChangeColumns sends before it
    // returns. FillColumnSetupCombo hands the same flag on.
    document->selectionInProgress = true;
    ChangeColumns([setupId](ContactsListWindow& window) { ApplyColumnSetup(window, setupId); });
    document->selectionInProgress = false;
    return 1;
}

void CContactView::ChangeColumns(const std::function<void(ContactsListWindow&)>& change)
{
    // A row's values follow its columns (a combined column holds a pointer where
    // another holds text): the rows built under the set-up in use are freed under
    // it before another takes its place, and the entry is listed again.
    WithListState(
        setup_.state,
        [&] {
            // The loader's batch goes with its files; the restart opens them again.
            if (GetLoader()) GetLoader()->Reset();
            if (list_) ShowListWindowEmpty(list_);
            if (ContactsListWindow* pane = setup_.adapter()) change(*pane);
        },
        true);
    // Sent after WithListState has returned, so it runs outside the pane's list state. The entry
    // is still the same one, hence the flag that forces a restart. If the source has no list
    // window the step does nothing and the list stays empty.
    SendMessage(WM_LOADER_STEP, 0, kLoaderForceRestart);
}

void CContactView::OnActivateView(bool activate, CView* activated, CView* deactivated)
{
    // The hook hears of both activation and deactivation; the steps below are for activation only.
    TellEntryViewHook(EntryViewHookView::kContacts, activate ? EntryViewNotice::kActivate : EntryViewNotice::kDeactivate);
    if (activate) {
        // The main list stays the one the pane follows. Only a pane with
        // followers holds the current entry: the related entries are other
        // entries, and the windows following the current one stay with it.
        if (!setup_.followers.empty()) SetCurrentEntryView(GetSafeHwnd());
        // Posted, so the relay to the followers runs after this activation is done, when the
        // current-entry view is already set. It arrives in OnContactChanged with event code 0.
        PostMessage(WM_LIST_EVENT, 0, 0);
        ShowNextTip(0);
    }
    CBaseFollowingView::OnActivateView(activate, activated, deactivated);
}

// Does nothing while the main list has no current item. The hook is asked next, with whether a row
// is current, and can take the event over; otherwise a batch is loaded into the pane before the
// event is fired. The result is 0 in each case.
LRESULT CContactView::OnListEvent(int eventCode, HWND list)
{
    if (!GetMainListItem()) return 0;
    const ListWindowData* data = GetListWindowData(list ? list : list_);
    if (AskEntryViewHook(EntryViewHookView::kContacts, eventCode, data && data->current)) return 0;
    if (GetLoader()) GetLoader()->LoadBatch(list_, 0);
    FireListWindowEvent(eventCode, list ? list : list_, 0, 0, nullptr);
    return 0;
}

LRESULT CContactView::OnContactChanged(int eventCode)
{
    const ListWindowData* data = GetListWindowData(list_);
    // The hook gets the current row's data, or null when no row is current; the followers are told
    // either way. With no followers, as in Related Entries, the relay below does nothing.
    TellEntryViewHook(EntryViewHookView::kContacts, EntryViewNotice::kRefresh,
                      data && data->current ? static_cast<void*>(data->current->data) : nullptr);
    for (int kind : setup_.followers) RelayCurrentEntry(GetSafeHwnd(), eventCode, {kind});
    return 0;
}

// Tries the handlers in a fixed order: window opening and printing, the pane's own commands, the
// list window, then the base. A command the pane owns counts as handled even when its adapter is
// gone.
bool CContactView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int command = LOWORD(wParam);
    if (RunOpenFollowingCommand(command, 10051)) return true;
    if (RunListPrintMenuCommand(GetSafeHwnd(), command, setup_.slot == kKindRelatedEntries ? 2 : 0)) return true;
    if (command == kCommandColumnSetup) {
        RunColumnSetupCommand(GetSafeHwnd(), setup_.state->setupNumber, setup_.listKind, nullptr,
                              [this](int number) { ApplyColumnSetupChoice(0, number); });
        // The set-ups may have been renamed, added or deleted in the dialog.
        RefillColumnSetupCombos();
        return true;
    }
    if (command == kCommandCombineContacts && setup_.slot == kKindContacts) {
        if (ContactsListWindow* pane = setup_.adapter())
            WithListState(setup_.state, [pane] { CombineSelectedContacts(pane); });
        return true;
    }
    // The edit works on the pane's rows, so it runs with the pane's list state current instead of
    // the Address Book's.
    if (command == kCommandGlobalEdit) {
        if (ContactsListWindow* pane = setup_.adapter())
            WithListState(setup_.state, [this, pane] { GlobalEditEntries(pane, GetSafeHwnd()); });
        return true;
    }
    if (command == kCommandOutputEntries) {
        FireListWindowEvent(kEntryTransferEvent, list_, 0xFFFF, 0, nullptr);
        return true;
    }
    // These two skip the list window below: they move the Address Book's entry, not the row of
    // this pane.
    if (command == kCommandNextEntry || command == kCommandPreviousEntry)
        return CBaseFollowingView::OnCommand(wParam, lParam);
    // A nonzero answer means the list served the command; on 0 it goes on to the base.
    if (list_ && ::SendMessage(list_, WM_COMMAND, static_cast<WPARAM>(command), 0) != 0) return true;
    return CBaseFollowingView::OnCommand(wParam, lParam);
}

void CContactView::focusInEvent(QFocusEvent* event)
{
    CBaseView::focusInEvent(event);
    // The view has no use for the focus itself, so it passes it to the list, where the keys are
    // wanted.
    if (list_ && list_.widget()) list_.widget()->setFocus();
}

int CContactView::OnViewBarNotify(int code)
{
    // Opening a folder resets the loader and then falls through to the login case: both load the
    // column set-up for this list and list the entry again. ChangeColumns does this in the order
    // the rows need.
    switch (code) {
    case kFolderOpened:
        if (GetLoader()) GetLoader()->Reset();
        [[fallthrough]];
    case kUserLoggedIn:
        if (list_) ChangeColumns([this](ContactsListWindow& pane) { LoadColumnSetupForList(pane, setup_.listKind); });
        return 1;
    default: return CBaseFollowingView::OnViewBarNotify(code);
    }
}

int CContactView::IsCommandEnabled(int command)
{
    if (command == kCommandColumnSetup) return 1;
    return CBaseFollowingView::IsCommandEnabled(command);
}

void CContactView::OnDestroy()
{
    // Fetched before the base tears the view down, and tested with IsWindow afterwards, as the
    // main list may be closing too.
    HWND mainList = GetViewListWindow(GetMainListView());
    CBaseFollowingView::OnDestroy();
    HWND self = GetSafeHwnd();
    // The slot and the current-entry role are given up only if this window still holds them, so
    // another window that has taken them over keeps them. The role returns to the main list view,
    // or to no window when its list is gone.
    if (GetWindowTableSlot(setup_.slot) == self) SetWindowTableSlot(setup_.slot, HWND());
    if (GetCurrentEntryView() == self) SetCurrentEntryView(IsWindow(mainList) ? GetMainListView() : HWND());
}

// ---- Related Entries -----------------------------------------------------------------

CRelatedEntriesView::CRelatedEntriesView()
    : CContactView(EntryPaneSetup{kViewRelatedEntries,
                                  kKindRelatedEntries,
                                  kFirstContactsTip,
                                  kLastContactsTip,
                                  &CreateRelatedEntriesPane,
                                  &GetRelatedEntriesList,
                                  &RelatedEntriesListState,
                                  kRelatedEntriesList,
                                  [] { return std::unique_ptr<ListLoader>(new RelatedEntriesLoader); },
                                  &RelatedEntriesSource,
                                  {}})
{
    // The properties of the link to the current row.
    MapUpdate(kCommandRelatedEntryProperties, [this](CCmdUI* ui) {
        // Either level can be missing: the reference itself, or the item it refers to when no row
        // is current. Both are tested, here and in ShowCurrentLinkProperties.
        ItemNode** current = GetListWindowCurrentItemRef(GetListWindow());
        ui->Enable(current && *current);
    });
}

// Takes two commands before the shared handler sees them. The properties command counts as handled
// even when there is no link to show, and the combine is answered with a message.
bool CRelatedEntriesView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kCommandRelatedEntryProperties: ShowCurrentLinkProperties(); return true;
    case kCommandCombineContacts: ShowInfoMessage(kMessageContactsEventNotServed); return true;
    default: return CContactView::OnCommand(wParam, lParam);
    }
}

bool CRelatedEntriesView::ShowCurrentLinkProperties()
{
    // The link goes from the entry the list shows, which is not always the
    // current entry of the main list.
    auto* loader = dynamic_cast<RelatedEntriesLoader*>(GetLoader());
    ItemNode** current = GetListWindowCurrentItemRef(GetListWindow());
    // The order matters, as each test guards the dereference in the next. An empty shown id means
    // that no entry is listed, so there is no link to describe.
    if (!loader || !current || !*current || !(*current)->data || !loader->ShownEntryId()[0]) return false;
    LinkedEntries pair;
    // The row supplies the related side of the pair and the loader the entry side; swapping them
    // would describe the link from the wrong end.
    pair.relatedId = RowEntryId((*current)->data).c_str();
    pair.relatedContact = RowContactNumber((*current)->data);
    pair.entryId = loader->ShownEntryId();
    pair.entryContact = loader->ShownContact();
    return ShowRelatedEntryProperties(GetSafeHwnd(), pair);
}

// The base constructor has already stored the Contacts window's command id; this replaces it.
CRelatedEntriesWnd::CRelatedEntriesWnd() { windowCommandId = kRelatedEntriesWindowCommand; }

CDocTemplate* CreateRelatedEntriesTemplate(int resource)
{
    // The template gets one factory each for document, frame and view. The document must be a
    // CContactDoc or derive from it, or GetContactDocument returns null and the bar has no caption
    // or set-ups.
    return new CMultiDocTemplate(
        static_cast<UINT>(resource), [] { return new CRelatedEntriesDoc; }, [] { return new CRelatedEntriesWnd; },
        [] { return new CRelatedEntriesView; });
}

// ---- Frame ----------------------------------------------------------------------------

CContactWnd::CContactWnd() { windowCommandId = kContactsWindowCommand; }

// Passes on just logins and folder openings, and returns 0 on every path. The Related Entries
// frame inherits it, so the same right decides whether that window stays open.
int CContactWnd::NotifyActiveView(int code)
{
    auto* view = dynamic_cast<CContactView*>(GetRoutedView());
    if (!view) return 0;
    if (code != kUserLoggedIn && code != kFolderOpened) return 0;
    // A user without the Address Book right loses the window.
    if (!(AddressBookRights() & kAddressBookRightOpen)) {
        // Returns right after closing, so the view is not asked to reload a list that is going
        // away.
        CloseDataWindow(view->GetSafeHwnd());
        return 0;
    }
    view->OnViewBarNotify(code);
    return 0;
}

CDocTemplate* CreateContactsTemplate(int resource)
{
    return new CMultiDocTemplate(
        static_cast<UINT>(resource), [] { return new CContactDoc; }, [] { return new CContactWnd; },
        [] { return new CContactView; });
}
