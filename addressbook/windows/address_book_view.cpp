/*
 * Runs the Address Book view: it creates the entry list window and the bar with the column set-up
 * combo, and turns messages, menu commands and folder or user broadcasts into calls on the list
 * engine. OnCreate opens the data files and the list, and OnInitialUpdate later builds the bar
 * before filling it. List events pass through OnListEvent to the list, while OnEntryChanged relays
 * the current entry to the open windows that follow it. The document's list setting 1 holds the
 * column set-up in use, and the combo is synchronised from it. Free functions beside the view
 * offer the columns bar, the relay and the print commands to callers outside it.
 */
#include "addressbook/windows/address_book_window.h"
#include "addressbook/windows/contacts_window.h"
#include "addressbook/windows/list_popup_menu.h"
#include "addressbook/windows/view_bar.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFocusEvent>
#include <QMdiSubWindow>
#include <QHBoxLayout>
#include <QLabel>

#include "addressbook/windows/entry_drops.h"
#include "addressbook/windows/entry_view_hooks.h"
#include "addressbook/windows/address_book_list.h"
#include "addressbook/list/column_setup.h"
#include "addressbook/list/column_setup_dialog.h"
#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/list_state.h"
#include "addressbook/list/saved_entry_lists.h"
#include "addressbook/list/saved_lists_dialog.h"
#include "data/file_table.h"
#include "core/error_report.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/frames.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;
constexpr int kViewBarHeight = 30;
constexpr int kLabelWidth = 55;
constexpr int kComboWidth = 192;
// Used in two ways: as the first argument of events the view fires itself, and as the event code
// that makes the following windows reload.
constexpr int kEveryEvent = 0xFFFF;
constexpr int kTransferEvent = 0x1000;
// The commands that open Contacts, Categories, Notes and Documents.
constexpr int kOpenFollowingCommands[] = {32775, 32773, 32776, 32777};
constexpr int kNewEntryCommands[] = {10324, 10325, 10326};
constexpr int kCommandSavedLists = 10139;
constexpr int kCommandLastList = 10327;

// The system's running time stands in for the milliseconds since system start.
qint64 MillisecondsSinceStart()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadline();
}

// Reads the first rights word afresh at each call, so a change of user takes effect at once.
// Without the seam the word is 0, which grants nothing: new-entry commands add no entry, and a
// login or a rights recheck closes the window.
unsigned AddressBookRights()
{
    const auto& rights = GetFrameworkSeams().rightsWord;
    return rights ? rights(0) : 0;
}

}  // namespace

CClientView::CClientView()
{
    SetViewKind(kViewAddressBook);
    TellEntryViewHook(EntryViewHookView::kAddressBook, EntryViewNotice::kCreate);
    firstTipId_ = kFirstAddressBookTip;
    lastTipId_ = kLastAddressBookTip;
    // Starts the tips at a place that depends on the clock: a count of 100 ms gives 100 % 46 = 8,
    // so tip 40008.
    nextTipId_ = kFirstAddressBookTip + static_cast<int>(MillisecondsSinceStart() % 46);

    // The event code travels in the high word of wParam and the list's handle in lParam. Whoever
    // posts this message must pack it that way, as the drop message below does.
    MapMessage(WM_ENTRY_LIST_EVENT, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
        return OnListEvent(HIWORD(wParam), HandleFromParam(static_cast<std::intptr_t>(lParam)));
    });
    MapMessage(WM_LIST_EVENT, [this](WPARAM, LPARAM lParam) { return OnEntryChanged(static_cast<int>(lParam)); });
    MapMessage(WM_CHOOSE_STARTUP_LIST, [this](WPARAM wParam, LPARAM) -> LRESULT {
        // The list the user chose to open on, else the last session's list, else
        // every entry.
        if (!wParam) return 0;
        AddressBookListWindow* list = GetAddressBookList();
        // Without the seam, 1 is passed to ShowLastSessionList; with it, the seam's answer is
        // turned into 1 or 0.
        const auto& choose = GetFrameworkSeams().startWithLastSessionList;
        const int lastSession = !choose || choose() ? 1 : 0;
        if (list && ShowLastSessionList(*list, lastSession)) {
            // RunAddressBookCommand sets the title for the commands it runs. A stored list is
            // shown without it, so the counts are refreshed here.
            UpdateAddressBookTitle(GetSafeHwnd(), 1, 0, 0);
            return 0;
        }
        RunAddressBookCommand(GetSafeHwnd(), GetMainFrameWindow(), kCommandListAll, nullptr);
        return 0;
    });
    // The main frame's dispatcher sends it and the command layer posts it (the
    // same number): 0 when the list engine ran the command, -1 when it is none of
    // its own, so that the dispatcher passes it on. A posted one's answer is lost.
    static_assert(kAddressBookCommandMessage == WM_RUN_ADDRESS_BOOK_COMMAND);
    MapMessage(kAddressBookCommandMessage, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
        return RunAddressBookCommand(GetSafeHwnd(), GetMainFrameWindow(), static_cast<int>(wParam),
                                     reinterpret_cast<void*>(lParam));
    });
    // Runs a command like the message above but drops the result: the sender gets 1 even when the
    // table does not know the command.
    MapMessage(WM_RUN_SET_COLUMNS_COMMAND, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
        RunAddressBookCommand(GetSafeHwnd(), GetMainFrameWindow(), static_cast<int>(wParam),
                              reinterpret_cast<void*>(lParam));
        return 1;
    });
    // The command layer's transfer of entries to another folder.
    MapMessage(WM_TRANSFER_ENTRIES, [this](WPARAM wParam, LPARAM) -> LRESULT {
        // The transfer event needs a current row to act on, so nothing is fired for an empty list
        // or a missing list window. The sender gets 1 either way.
        if (list_ && GetListWindowData(list_) && GetListWindowData(list_)->current)
            FireListWindowEvent(kTransferEvent, list_, kEveryEvent, static_cast<std::intptr_t>(wParam), nullptr);
        return 1;
    });
    MapMessage(WM_QUERY_SHOWN, [this](WPARAM, LPARAM) -> LRESULT {
        // Starts from the top-level window and walks up through all parents without stopping, so
        // the outermost MDI subwindow, if there is one, decides whether the view counts as
        // minimised.
        QWidget* frame = window();
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (qobject_cast<QMdiSubWindow*>(w)) frame = w;
        return frame && frame->isMinimized() ? 0 : 1;
    });
    MapMessage(WM_ACTIVATE_DATA_WINDOW, [this](WPARAM, LPARAM) -> LRESULT {
        ActivateDataWindow(GetSafeHwnd());
        return 1;
    });
    MapMessage(WM_LIST_DROPPED, [this](WPARAM, LPARAM) -> LRESULT {
        // Posted, not sent, so the drop is handled from the message queue after the sender has
        // finished with its own message. The code goes in the high word, where the handler of
        // WM_ENTRY_LIST_EVENT looks for it.
        PostMessage(WM_ENTRY_LIST_EVENT, MAKEWPARAM(0, kListEventDrop), HandleToParam(list_));
        return 0;
    });
    MapMessage(WM_LIST_QUERY_DRAG, [](WPARAM, LPARAM) -> LRESULT { return 1; });
    MapUpdate(kCommandColumnSetup, [this](CCmdUI* ui) { ui->Enable(IsCommandEnabled(kCommandColumnSetup)); });
    MapUpdate(kCommandSavedLists, [](CCmdUI* ui) { ui->Enable(true); });
    // Transferring the marked entries to another folder, once data exchange is there.
    MapUpdate(10177, [](CCmdUI* ui) { ui->Enable(GetAddressBookTransferHandler() != nullptr); });
    MapListPrintUpdates(*this);
    MapUpdate(kCommandLastList, [](CCmdUI* ui) { ui->Enable(GetLastSessionListNumber() || GetLastUsedListNumber()); });
    MapUpdate(kCommandSearchAllFields, [this](CCmdUI* ui) { ui->Enable(IsCommandEnabled(kCommandSearchAllFields)); });
    // The Address Book commands: those the table runs are enabled, the others stay
    // grey.
    for (auto [first, last] : {std::pair{10063, 10063}, {10094, 10098}, {10101, 10119}, {10121, 10122},
                               {10124, 10124}, {10142, 10144}, {10184, 10184}, {10303, 10303}, {10323, 10323}, {10400, 10400},
                               {10416, 10417}, {kCommandListAll, kCommandListAll}})
        MapUpdateRange(static_cast<UINT>(first), static_cast<UINT>(last),
                       [](CCmdUI* ui) { ui->Enable(IsAddressBookTableCommand(static_cast<int>(ui->m_nID))); });
}

// Pairs with the kCreate notice sent by the constructor.
CClientView::~CClientView()
{
    TellEntryViewHook(EntryViewHookView::kAddressBook, EntryViewNotice::kDestroy);
}

CClientDoc* CClientView::GetClientDocument() const { return dynamic_cast<CClientDoc*>(GetDocument()); }

// Any failure answers -1. The data files must be open before the list window is created, and the
// window table slot is filled only once the list exists, so a view that failed here is never found
// through the table.
int CClientView::OnCreate()
{
    if (CBaseView::OnCreate() == -1) return -1;
    if (OpenAddressBookFiles() != 0) return -1;
    SetViewKind(kViewAddressBook);
    list_ = CreateAddressBookList(GetSafeHwnd(), AddressBookRights());
    if (!list_) {
        // The files were opened a few steps above, so this failure path has to close them again.
        CloseAddressBookFiles();
        return -1;
    }
    SetListRightClickHandler(list_, &ShowListPopupMenu);
    SetWindowTableSlot(kKindAddressBook, GetSafeHwnd());
    const char* caption = GetText(kTextAddressBookCaption);
    SetWindowText(GetSafeHwnd(), caption ? caption : "");
    // Sent, not posted, so the first rows are loaded before creation returns. The folder and login
    // broadcasts post the same message instead.
    SendMessage(WM_CHOOSE_STARTUP_LIST, 1, 0);
    return 0;
}

void CClientView::OnInitialUpdate()
{
    CBaseView::OnInitialUpdate();
    if (auto* frame = dynamic_cast<CClientWnd*>(GetParentFrame())) frame->ApplySavedPlacement();
    // Must come before the steps below: it sets the label, which is used without a null check, and
    // the combo that is then filled and synchronised.
    BuildViewBar();
    FillColumnSetupCombo();
    if (CClientDoc* document = GetClientDocument())
        label_->setText(AnsiToQString(document->GetCaption1()));
    SyncFilterCombo();
    LayoutView(width(), height());
}

// Passes the label and combo ids and widths on to the shared bar builder. Without a document the
// bar simply gets no buttons.
ColumnsViewBar BuildColumnsViewBar(CBaseView* view, QWidget* host, const CBaseOleDocument* document,
                                   const char* name, int comboWidth, const std::function<void(int, int)>& onChoice)
{
    return BuildChoiceViewBar(view, host, name, {kColumnsLabelId, kLabelWidth, kColumnSetupComboId, comboWidth},
                              document ? document->GetViewBarButtons() : std::vector<std::int32_t>{}, onChoice);
}

namespace {

HotLinksRefresher hotLinksRefresher = nullptr;

}  // namespace

void SetHotLinksRefresher(HotLinksRefresher refresher) { hotLinksRefresher = refresher; }
bool IsHotLinksRefresherInstalled() { return hotLinksRefresher != nullptr; }

void RefreshHotLinks()
{
    if (hotLinksRefresher) hotLinksRefresher();
}

// The followers may make lists of their own current while they handle the message, so the item
// list is pushed first and popped after the last one. SendMessage waits for each follower, which
// is what makes the pop safe to do here. A failed push sends nothing and skips the
// currentEntryChanged seam; a failed pop is reported, but the seam is still called.
void RelayCurrentEntry(HWND source, int eventCode, std::initializer_list<int> kinds)
{
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    for (int kind : kinds)
        if (HWND follower = GetWindowTableSlot(kind))
            ::SendMessage(follower, WM_LOADER_STEP, static_cast<WPARAM>(HandleToParam(source)), eventCode);
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    if (const auto& changed = GetFrameworkSeams().currentEntryChanged) changed();
}

void CClientView::BuildViewBar()
{
    // Keeps a second call from building another bar over the first.
    if (bar_) return;
    // The tool-bar library's view bar when it makes one; otherwise a bar of the
    // view's own with the same controls.
    const ColumnsViewBar made =
        BuildColumnsViewBar(this, viewBar_ ? viewBar_.widget() : nullptr, GetClientDocument(), "AddressBookViewBar",
                            kComboWidth, [this](int index, int id) { ApplyColumnSetupChoice(index, id); });
    bar_ = made.bar;
    label_ = made.label;
    combo_ = made.combo;
    viewBarHeight_ = kViewBarHeight;
}

// The base class does the layout while there is no bar or when the tool-bar library hosts it. Only
// the view's own bar is placed here: it takes the top 30 pixels at full width, and the list layout
// is told that height so that the two do not overlap.
int CClientView::LayoutView(int width, int height)
{
    if (!bar_ || viewBar_) return CBaseView::LayoutView(width, height);
    bar_->setGeometry(0, 0, width, kViewBarHeight);
    if (list_) LayoutListWindow(GetSafeHwnd(), width, height, kViewBarHeight);
    return 1;
}

void CClientView::FillColumnSetupCombo()
{
    if (CClientDoc* document = GetClientDocument()) document->FillViewCombo(combo_);
}

void CClientView::SyncFilterCombo()
{
    CClientDoc* document = GetClientDocument();
    if (!document || !combo_) return;
    const int index = FindViewComboItem(document->GetListSetting(1));
    if (index >= 0) combo_->setCurrentIndex(index);
}

// An id of -1 is turned away before the lookup. The ids are the combo items' data, so the result
// is a position in the combo, not an id.
int CClientView::FindViewComboItem(int setupId) const
{
    if (!combo_ || setupId == -1) return -1;
    return combo_->findData(setupId);
}

// Stores the set-up id in list setting 1, applies the columns and then selects the matching combo
// item. For set-up 7, setting 1 becomes 7 and findData(7) gives the item to select. The index is
// only tested for being negative, so callers that know just the id pass 0.
int CClientView::ApplyColumnSetupChoice(int index, int setupId)
{
    CClientDoc* document = GetClientDocument();
    AddressBookListWindow* list = GetAddressBookList();
    if (index < 0 || !document || !list) return 0;
    document->SetListSetting(setupId, 1);
    // While this is set, a refill of the combo only selects the choice again instead of rebuilding
    // the items, so it must surround the column change and be cleared afterwards.
    document->selectionInProgress = true;
    SetAddressBookColumns(*list, setupId);
    document->selectionInProgress = false;
    SyncFilterCombo();
    return 1;
}

void CClientView::OnActivateView(bool activate, CView* activated, CView* deactivated)
{
    TellEntryViewHook(EntryViewHookView::kAddressBook, activate ? EntryViewNotice::kActivate : EntryViewNotice::kDeactivate);
    if (activate) {
        SetCurrentEntryView(GetSafeHwnd());
        SetMainListView(GetSafeHwnd());
        // Posted so that the relay to the following windows runs after this activation has been
        // handled. It arrives in OnEntryChanged with event code 0.
        PostMessage(WM_LIST_EVENT, 0, 0);
        ShowNextTip(0);
    }
    CBaseView::OnActivateView(activate, activated, deactivated);
}

// A null list means the view's own list window. The hook is asked first and told whether there is
// a current row; a non-zero answer means it took the event, and the list then never sees it.
LRESULT CClientView::OnListEvent(int eventCode, HWND list)
{
    const ListWindowData* data = GetListWindowData(list ? list : list_);
    if (AskEntryViewHook(EntryViewHookView::kAddressBook, eventCode, data && data->current)) return 0;
    FireListWindowEvent(eventCode, list ? list : list_, 0, 0, nullptr);
    return 0;
}

// Gives the hook the current row's data, or null when no row is current, before the followers are
// told. Followers that are not open are skipped by the relay.
LRESULT CClientView::OnEntryChanged(int eventCode)
{
    const ListWindowData* data = GetListWindowData(list_);
    TellEntryViewHook(EntryViewHookView::kAddressBook, EntryViewNotice::kRefresh,
                      data && data->current ? static_cast<void*>(data->current->data) : nullptr);
    RelayCurrentEntry(GetSafeHwnd(), eventCode, {kKindContacts, kKindUserFields, kKindNotes, kKindDocuments,
                                                 kKindEmail, kKindRelatedEntries});
    return 0;
}

bool IsAddressBookViewCommand(int command)
{
    const auto within = [command](int first, int last) { return command >= first && command <= last; };
    return IsAddressBookTableCommand(command) || within(10024, 10026) || within(10080, 10083) ||
           within(10127, 10138) || within(10324, 10326) || within(10050, 10054) || command == kCommandSavedLists ||
           command == kCommandLastList || command == kCommandColumnSetup;
}

// The caller's first must be at least 10050, because command - 10050 indexes the table of opening
// commands. A higher first leaves out the earlier windows.
bool RunOpenFollowingCommand(int command, int first)
{
    if (command < first || command > 10054) return false;
    HWND mainFrame = GetMainFrameWindow();
    if (command == 10054) {
        // With first 10052 the loop sends entries 2 and 3 of the table, 32776 and 32777. Each
        // window is requested through the main frame here, whether or not it is already open.
        for (int c = first; c <= 10053; ++c)
            ::SendMessage(mainFrame, WM_COMMAND, static_cast<WPARAM>(kOpenFollowingCommands[c - 10050]), 0);
        return true;
    }
    // Relies on the four window kinds being consecutive from kKindContacts in the order of the
    // commands: 10052 looks up kKindContacts + 2.
    if (HWND open = GetWindowTableSlot(command - 10050 + kKindContacts))
        ActivateDataWindow(open);
    else
        ::SendMessage(mainFrame, WM_COMMAND, static_cast<WPARAM>(kOpenFollowingCommands[command - 10050]), 0);
    return true;
}

namespace {
ListPrintCommandRunner listPrintRunner = nullptr;
}

void SetListPrintCommandRunner(ListPrintCommandRunner runner) { listPrintRunner = runner; }

// The runner's 0 for "taken" becomes true. Any other answer becomes false, and OnCommand then goes
// on trying its other handlers.
bool RunListPrintMenuCommand(HWND view, int command, int listSelector)
{
    if (command < 10153 || command > 10160 || command == 10156 || !listPrintRunner) return false;
    return listPrintRunner(view, command, listSelector) == 0;
}

void MapListPrintUpdates(CCmdTarget& view)
{
    view.MapUpdateRange(10153, 10160, [](CCmdUI* ui) { ui->Enable(listPrintRunner != nullptr && ui->m_nID != 10156); });
}

// Tries the handlers in a fixed order and stops at the first that takes the command: following
// windows, printing, the hook, the view's own commands, the list engine's table, the list window
// and last the base class. A command placed earlier therefore hides the same number further down.
bool CClientView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int command = LOWORD(wParam);
    HWND mainFrame = GetMainFrameWindow();
    if (RunOpenFollowingCommand(command, 10050)) return true;
    if (RunListPrintMenuCommand(GetSafeHwnd(), command, 1)) return true;
    // The hook may take these editing and new-entry commands before the view or the list engine
    // acts on them.
    if (command == kCommandEditDefaultEntry || command == kCommandGlobalEdit ||
        (command >= kNewEntryCommands[0] && command <= kNewEntryCommands[2])) {
        const ListWindowData* data = GetListWindowData(list_);
        if (AskEntryViewHook(EntryViewHookView::kAddressBook, command, data && data->current)) return true;
    }
    if (command == 10177) {
        FireListWindowEvent(kTransferEvent, list_, kEveryEvent, 0, nullptr);
        return true;
    }
    // The event argument counts down as the command counts up: 10324 passes 3, 10325 passes 2 and
    // 10326 passes 1. Without the right to add entries nothing is fired, but the command still
    // counts as handled.
    for (int i = 0; i < 3; ++i)
        if (command == kNewEntryCommands[i]) {
            // 10324 a contact for a new company, 10325 a company, 10326 an individual.
            if (AddressBookRights() & kAddressBookRightAdd) FireListWindowEvent(kListEventNew, list_, kEveryEvent, 3 - i, nullptr);
            return true;
        }
    if (command == kCommandSavedLists || command == kCommandLastList) {
        if (AddressBookListWindow* list = GetAddressBookList()) {
            // After the dialog the title is refreshed whatever the user did there. The last-list
            // command leaves the title alone when no list could be shown.
            if (command == kCommandSavedLists) RunSavedListsDialog(GetSafeHwnd(), *list);
            else if (!ShowLastSessionList(*list, 1)) return true;
            UpdateAddressBookTitle(GetSafeHwnd(), 1, 0, 0);
        }
        return true;
    }
    if (command == kCommandColumnSetup) {
        // The dialog reports only a set-up number, so 0 is passed as an index that merely
        // satisfies the check for a negative one.
        RunColumnSetupCommand(GetSafeHwnd(), CurrentListState->setupNumber, kAddressBookList, nullptr,
                              [this](int number) { ApplyColumnSetupChoice(0, number); });
        // The set-ups may have been renamed, added or deleted in the dialog.
        RefillColumnSetupCombos();
        return true;
    }
    // Here 0 means the command was run, while the list window asked next answers non-zero for
    // that.
    if (RunAddressBookCommand(GetSafeHwnd(), mainFrame, command, nullptr) == 0) return true;
    if (list_ && ::SendMessage(list_, WM_COMMAND, static_cast<WPARAM>(command), 0) != 0) return true;
    return CBaseView::OnCommand(wParam, lParam);
}

void CClientView::focusInEvent(QFocusEvent* event)
{
    CBaseView::focusInEvent(event);
    // Keyboard input belongs to the list, so the view hands on any focus it receives.
    if (list_ && list_.widget()) list_.widget()->setFocus();
}

// Inverts the code: 0 ends the search with 1, as PrepareClose does, and any other code ends it
// with 0.
void CClientView::OnFolderNotify(int code) { EndCurrentSearch(code == 0 ? 1 : 0); }

void CClientView::ClearFollowingLists()
{
    // The following windows reload (and so empty) on the forced code.
    OnEntryChanged(kEveryEvent);
}

// The rows of the previous folder or user go through the list window, which lets
// go of its current row and view with them: freeing the document's list under the
// window left it painting freed rows.
void CClientView::ClearShownRows()
{
    if (AddressBookListWindow* list = GetAddressBookList()) ClearEntryList(*list);
}

// Login, folder replacement and a rights recheck share one path: the followers are emptied first,
// then the shown rows, then the parked rows, and the title is updated last. Codes not handled here
// go straight to the base class.
int CClientView::OnViewBarNotify(int code)
{
    switch (code) {
    case kUserLoggedIn:
    case kFolderReplacing:
    case kRecheckAddressBookRight:
        ClearFollowingLists();
        // The window lets go of its rows before they are freed: any paint in
        // between (the column reset repaints) would read freed rows.
        ClearShownRows();
        ClearAddressBookList();
        UpdateAddressBookTitle(GetSafeHwnd(), 0, 1, 1);
        // Only a new login changes the columns and the combo here; the shown rows are already
        // gone, so none is repainted under the new columns.
        if (code == kUserLoggedIn) {
            // The new user's columns and column set-ups.
            ResetAddressBookColumns(list_);
            FillColumnSetupCombo();
        }
        // Replacing a folder skips the rights check. For the other two codes a missing right to
        // open closes the window, and the base class is not called for it.
        if (code != kFolderReplacing) {
            if (!(AddressBookRights() & kAddressBookRightOpen)) {
                CloseDataWindow(GetSafeHwnd());
                return 1;
            }
            // Stays in the message queue while this broadcast is being handled, so the rows are
            // loaded after the base class has had its turn.
            if (code == kUserLoggedIn) PostMessage(WM_CHOOSE_STARTUP_LIST, 1, 0);
        }
        return CBaseView::OnViewBarNotify(code);
    case kFolderOpened:
        if (list_) {
            UpdateAddressBookTitle(GetSafeHwnd(), 0, 1, 1);
            // The rows shown go under the columns they were built with.
            ClearShownRows();
            ResetAddressBookColumns(list_);
            // Being posted, this runs after the combo below has been filled and the base class
            // notified.
            PostMessage(WM_CHOOSE_STARTUP_LIST, 1, 0);
            FillColumnSetupCombo();
        }
        return CBaseView::OnViewBarNotify(code);
    default: return CBaseView::OnViewBarNotify(code);
    }
}

// Column Setup is available at all times, whereas Search All Fields is off while a search is
// running.
int CClientView::IsCommandEnabled(int command)
{
    if (command == kCommandColumnSetup) return 1;
    if (command == kCommandSearchAllFields) return IsAddressBookSearchRunning() ? 0 : 1;
    return CBaseView::IsCommandEnabled(command);
}

void CClientView::PrepareClose() { EndCurrentSearch(1); }

// In split mode the followers stay open.
void CClientView::CloseFollowingWindows()
{
    if (IsSplitMode()) return;
    for (int kind : {kKindContacts, kKindUserFields, kKindNotes, kKindDocuments, kKindRelatedEntries})
        if (HWND follower = GetWindowTableSlot(kind)) CloseDataWindow(follower);
}

// The shown rows must be saved first, while the list window and the folder are still there; with
// no folder open nothing is saved. Then the running search is ended and the base class cleans up.
void CClientView::OnDestroy()
{
    // The rows shown are where the next run of this user opens.
    if (AddressBookListWindow* list = GetAddressBookList(); list && FolderIsOpen) SaveLastSessionList(*list);
    OnFolderNotify(0);
    CBaseView::OnDestroy();
    HWND self = GetSafeHwnd();
    // Each shared reference is cleared only if it still names this view, since another view may
    // have taken it over in the meantime.
    if (GetCurrentEntryView() == self) SetCurrentEntryView(HWND());
    if (GetMainListView() == self) SetMainListView(HWND());
    if (GetWindowTableSlot(kKindAddressBook) == self) SetWindowTableSlot(kKindAddressBook, HWND());
}

// With the window open, the set-up is applied through the view, so that the document's setting and
// the combo follow. Without it the command gets no callback, and there is no combo here to refill.
int SetAddressBookListColumns(const std::string& name)
{
    auto* view = dynamic_cast<CClientView*>(GetWindowTableSlot(kKindAddressBook).widget());
    if (!view) return SetListColumnsByCommand(name, kAddressBookList, nullptr);
    const int result =
        SetListColumnsByCommand(name, kAddressBookList, [view](int number) { view->ApplyColumnSetupChoice(0, number); });
    RefillColumnSetupCombos();
    return result;
}
