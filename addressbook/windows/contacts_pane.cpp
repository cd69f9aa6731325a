/*
 * Builds two list panes that reuse the Address Book's columns, painting and comparison, one for
 * the contacts of an entry and one for its related entries, and fills the first from the entry
 * file. Each pane works under its own list state, and the row callbacks switch to that state
 * before calling the shared code. Creation makes the list window and an adapter held in a
 * file-level pointer; the destroy handler clears both columns and adapter. The contacts loader
 * follows the source view's current row: BeginEntry positions on the entry, then ReadBatch appends
 * rows until the entry's records end. Much of the code acts on whichever item list is current, so
 * lists are pushed, loaded, stored and popped around the work.
 */
#include "addressbook/windows/contacts_pane.h"

#include <QMdiSubWindow>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "addressbook/list/column_setup.h"
#include "addressbook/entry/entry_delete.h"
#include "addressbook/entry/entry_dependants.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/list_state.h"
#include "addressbook/windows/contact_operations.h"
#include "addressbook/windows/entry_drops.h"
#include "addressbook/windows/list_popup_menu.h"
#include "addressbook/windows/related_entries.h"
#include "core/fields/list_appearance.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "folders/access.h"
#include "framework/window_operations.h"
#include "framework/base_view.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kPushFailed = 32772;
// Rows dragged from the E-mail list come from a view of kind 10.
constexpr int kEmailDragSource = 10;
constexpr int kPopFailed = 32773;
constexpr int kAppendFailed = 32774;
// 0x1000: the marked rows' entries are put out (File > Output Entries).
constexpr std::uint32_t kContactsListOptions = 0x3610;
// Holds the bits of the base value plus 0x42, so it replaces kContactsListOptions, while the
// delete bits below are or-ed onto either of the two.
constexpr std::uint32_t kContactsListOptionsAdd = 0x3652;
constexpr std::uint32_t kContactsListOptionsDelete = 0x24;

// Owns the adapter of the open Contacts pane and is null while there is none; callers must allow
// for null.
std::unique_ptr<ContactsListWindow> g_contacts;

unsigned FirstRightsWord() { return UserRightsWord(0); }

// The row callbacks of a pane: the Address Book's, under the pane's list state.
template <ListState* State>
int PaneTypeAhead(const ItemNode* row, const char* typed, int length, int phase)
{
    // The callback's parameters carry no list state, so the state is a template argument and each
    // pane registers an instantiation of its own. The result comes out through a captured variable
    // because the work passed to WithListState returns nothing.
    int result = 0;
    WithListState(State, [&] { result = CompareEntryTypeAhead(row, typed, length, phase); });
    return result;
}

template <ListState* State>
void PaintPaneRow(HWND list, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height,
                  int lineHeight, const ListColumn* columns, int row)
{
    WithListState(State,
                  [&] { PaintAddressBookRow(list, node, xOffset, y, dc, charWidth, height, lineHeight, columns, row); });
}

template <ListState* State>
int ComparePaneRows(const ItemNode* a, const ItemNode* b)
{
    int result = 0;
    WithListState(State, [&] { result = CompareEntryNodes(a, b); });
    return result;
}

std::unique_ptr<ContactsListWindow> g_related;

// The handle is compared first, so that the end of another list does not drop the adapter of the
// pane now open. The registered pointer is set to null before the adapter is freed, which keeps
// others from finding a dead object.
void OnContactsListDestroyed(HWND list)
{
    ClearListStateColumns(&ContactsListState);
    if (g_contacts && g_contacts->Handle() == list) {
        SetContactsListWindow(nullptr);
        g_contacts.reset();
    }
}

void OnRelatedListDestroyed(HWND list)
{
    ClearListStateColumns(&RelatedEntriesListState);
    if (g_related && g_related->Handle() == list) g_related.reset();
}

// A pane's list window in the host with the Address Book's columns and row
// painting under its own list state; the adapter is made for it.
struct PaneKind {
    ListState* state;
    // Given both to the item list and to the window creation, so that the two order rows alike.
    ItemCompare compare;
    ItemTypeAheadCompare typeAhead;
    ListRowPainter painter;
    ItemFreeCallback freeRows;
    ListWindowEventProc events;
    ListDestroyHandler destroyed;
    int controlId;
    int listKind;
    // Points at the file-level owner that receives the new adapter; the matching destroy handler
    // resets that same pointer.
    std::unique_ptr<ContactsListWindow>* adapter;
};

// Returns a null handle when the host is no window, the list state cannot be reset, the item list
// cannot be pushed or the window is not created. The adapter is set only once the window exists.
HWND CreatePane(HWND hostView, unsigned rightsWord, const PaneKind& kind)
{
    if (!IsWindow(hostView)) return HWND();
    RegisterListWindowClasses();
    HWND list;
    // The work below cannot return a value, so a failed reset is passed out through this flag.
    bool reset = true;
    WithListState(
        kind.state,
        [&] {
            ClearListStateColumns(CurrentListState);
            if (!ResetListState(1)) {
                reset = false;
                return;
            }
            // The pane's rows and callbacks are set up on a pushed list, so the list that was
            // current before is back after the pop. Leaving before the pop is right here only
            // because the push itself failed.
            if (!PushItemList()) {
                ReportError(kPushFailed, 0, 2);
                return;
            }
            ResetItemList();
            UseEntryRowCallbacks();
            SetItemFreeCallback(kind.freeRows);
            SetItemListCompare(kind.compare);
            SetItemTypeAheadCompare(kind.typeAhead);
            ListWindowCreation creation;
            creation.creationHook = &LoadListSettingsOnCreation;
            creation.columnSetup = &DefineDefaultAddressBookColumns;
            creation.compare = kind.compare;
            creation.painter = kind.painter;
            creation.eventProc = kind.events;
            creation.headerLines = 1;
            creation.columnCount = 4;
            creation.controlId = kind.controlId;
            // With the add right alone the options are 0x3652, with the delete right alone 0x3610
            // | 0x24 = 0x3634, and with both 0x3676. The rights are read at creation, so a later
            // change of them does not alter an open pane's options.
            std::uint32_t options = (rightsWord & kAddressBookRightAdd) ? kContactsListOptionsAdd : kContactsListOptions;
            if (rightsWord & kAddressBookRightDelete) options |= kContactsListOptionsDelete;
            creation.options = options;
            list = CreateListWindow(hostView, creation);
            // A failed pop is reported but does not stop the creation, as the window may already
            // exist by then.
            if (!PopItemList()) ReportError(kPopFailed, 0, 1);
            if (!list) return;
            CreateListGridPen(list, 0);
            SetListRightClickHandler(list, &ShowListPopupMenu);
            SetListDestroyHandler(list, kind.destroyed);
            *kind.adapter = std::make_unique<ContactsListWindow>(list);
            // Has to follow the making of the adapter, since the column setup is loaded through
            // it.
            LoadColumnSetupForList(**kind.adapter, kind.listKind);
        },
        true);
    if (!reset || !list) return HWND();
    ShowWindow(list, true);
    return list;
}

// The row of the current list with that contact number, else null.
ItemNode* FindContactRow(std::uint16_t contactNumber)
{
    // Searches the current item list, so the caller must have made the pane's list current. Rows
    // without data are passed over, and the first match wins.
    for (ItemNode* node = ::GetFirstItem(); node; node = node->next)
        if (node->data && RowContactNumber(node->data) == contactNumber) return node;
    return nullptr;
}

void EmptyListWindow(HWND list) { ShowListWindowEmpty(list); }

// A null or empty name gives the title used when no entry is shown.
void SetPaneTitle(HWND list, const char* name)
{
    HWND view = GetParent(list);
    if (!view) return;
    const std::string title = ContactsPaneTitle(name);
    SetWindowText(view, title);
    // Climbs from the view to the nearest MDI frame and stops there, whether or not that frame was
    // retitled, so a frame further out is not touched.
    for (QWidget* w = view.widget(); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
            // Only a frame of the view's own: a window holding it as a page (the
            // split window) keeps its title.
            if (frame->widget() == view.widget()) SetWindowText(HWND(frame), title);
            break;
        }
}

}  // namespace

void WithContactsListState(const std::function<void()>& work, bool keep)
{
    WithListState(&ContactsListState, work, keep);
}

void ContactsListWindow::SetTitle(const std::string& title)
{
    // Titles the host view alone; unlike SetPaneTitle it does not look for an MDI frame around it.
    if (HWND view = GetParent(Handle())) SetWindowText(view, title);
}

// Without a name the text for no entry is used, or an empty string if that text is missing. With
// one, the name goes into the stored format, or stands alone when the format is missing or empty;
// the result is cut to 511 bytes.
std::string ContactsPaneTitle(const char* name)
{
    if (!name || !*name) {
        const char* text = GetText(kTextContactsNoEntry);
        return text ? text : "";
    }
    const char* format = GetText(kTextContactsOfEntry);
    char title[512] = {};
    std::snprintf(title, sizeof title, format && *format ? format : "%s", name);
    return title;
}

ContactsListWindow* GetContactsList() { return g_contacts.get(); }

int CompareContactNodes(const ItemNode* a, const ItemNode* b)
{
    // A descending sort reverses the order the compare gives, so the entry's own
    // row sorts last then to come out on top.
    const int first = IsItemListDescending() ? 1 : -1;
    // Ascending, the entry's own row as a gives -1 and as b gives 1, so it comes first.
    // Descending, the signs are 1 and -1, and the reversal puts it first again. Contacts other
    // than number 0 go on to the Address Book comparison.
    if (a && a->data && RowContactNumber(a->data) == 0) return first;
    if (b && b->data && RowContactNumber(b->data) == 0) return -first;
    return ComparePaneRows<&ContactsListState>(a, b);
}

HWND CreateContactsPane(HWND hostView, unsigned rightsWord)
{
    const PaneKind kind{&ContactsListState, &CompareContactNodes, &PaneTypeAhead<&ContactsListState>,
                        &PaintPaneRow<&ContactsListState>, &FreeContactsRowData, &ContactsPaneEvent, &OnContactsListDestroyed,
                        kContactsListId, kContactsList, &g_contacts};
    HWND list = CreatePane(hostView, rightsWord, kind);
    if (list) {
        // Registers the adapter that CreatePane has just stored; OnContactsListDestroyed takes the
        // registration back before freeing it.
        SetContactsListWindow(g_contacts.get());
        // An entry or contact changed in the Address Book's editor shows here too.
        SetContactRowRefresh(&RefreshContactNode);
    }
    return list;
}

HWND CreateRelatedEntriesPane(HWND hostView, unsigned rightsWord)
{
    const PaneKind kind{&RelatedEntriesListState, &ComparePaneRows<&RelatedEntriesListState>,
                        &PaneTypeAhead<&RelatedEntriesListState>, &PaintPaneRow<&RelatedEntriesListState>,
                        &FreeRelatedEntriesRowData, &RelatedEntriesPaneEvent, &OnRelatedListDestroyed, kRelatedEntriesListId,
                        kRelatedEntriesList, &g_related};
    return CreatePane(hostView, rightsWord, kind);
}

ContactsListWindow* GetRelatedEntriesList() { return g_related.get(); }

// Tells the two panes apart by handle and answers null for any other list, so callers must check
// before using the state.
ListState* PaneListStateOf(HWND list)
{
    if (!list) return nullptr;
    if (g_contacts && g_contacts->Handle() == list) return &ContactsListState;
    if (g_related && g_related->Handle() == list) return &RelatedEntriesListState;
    return nullptr;
}

namespace {

// The marked rows' entries go to another folder as the Address Book's do.
void TransferMarkedRows(HWND list, ItemNode* row)
{
    // Does nothing when no transfer handler has been installed.
    if (const AddressBookTransferHandler transfer = GetAddressBookTransferHandler())
        transfer(kEntryTransferEvent, list, row, 0, 0);
}

}  // namespace

// Serves the Contacts pane's list events and answers -1 whatever the event. A drop that does not
// come from the E-mail list falls through to the adding of a contact. An open edits the entry
// itself for contact number 0 and a contact for other numbers.
int ContactsPaneEvent(int code, ItemNode** current, HWND list, std::intptr_t, std::intptr_t, void*)
{
    HWND owner = GetParent(list);
    ItemNode* row = current ? *current : nullptr;
    switch (code) {
    case kListEventDrop:
        // A message of the E-mail list is tied to the contact it was dropped on.
        if (GetDragSourceKindValue() == kEmailDragSource) {
            // The handler is optional: without one the drop is ignored, and it does not turn into
            // an added contact.
            if (const auto& drop = GetFrameworkSeams().dropEmailRow) drop(kKindContacts, list, row);
            break;
        }
        [[fallthrough]];
    case kListEventNew: {
        // Any row of the pane names the entry; an empty pane has none, and the
        // add says so.
        ItemNode* first = nullptr;
        if (ListWindowData* window = GetListWindowData(list)) {
            first = window->list.head;
            while (first && first->previous) first = first->previous;
        }
        AddContact(list, owner, first);
        break;
    }
    case kListEventOpen:
        if (row && row->data) {
            if (RowContactNumber(row->data) == 0) EditMainEntryFromList(list, owner, row);
            else EditContactFromList(list, owner, row);
        }
        break;
    case kListEventCommand4:
        // The deletion works on the adapter, so the event is acted on only when the list is the
        // one the adapter stands for. It runs under the pane's own list state.
        if (g_contacts && g_contacts->Handle() == list)
            WithContactsListState([] { DeleteSelectedEntries(g_contacts.get(), 0); });
        break;
    case kEntryTransferEvent: TransferMarkedRows(list, row); break;
    default: ShowInfoMessage(kMessageContactsEventNotServed); break;
    }
    return -1;
}

// Differs from the Contacts pane in that new rows are not made from here, a message telling the
// user to relate by dragging, and that the delete command removes links and not the entries
// themselves.
int RelatedEntriesPaneEvent(int code, ItemNode** current, HWND list, std::intptr_t, std::intptr_t, void*)
{
    HWND owner = GetParent(list);
    ItemNode* row = current ? *current : nullptr;
    switch (code) {
    case kListEventNew: ShowInfoMessage(kMessageRelateByDragging); break;
    case kListEventOpen:
        if (row && row->data) {
            if (RowContactNumber(row->data) == 0) EditMainEntryFromList(list, owner, row);
            else EditContactFromList(list, owner, row);
        }
        break;
    case kListEventCommand4: UnlinkMarkedRows(list); break;
    case kEntryTransferEvent: TransferMarkedRows(list, row); break;
    default: ShowInfoMessage(kMessageContactsEventNotServed); break;
    }
    return -1;
}

void UnlinkMarkedRows(HWND list)
{
    // Removing links is deleting records: the list's delete event may come from a
    // macro or automation, not only from a list that offered it.
    if (!HoldsEntryRight(kRightDeleteEntries, kMessageUnlinkNotAllowed)) return;
    // The links go from the entry the list shows; the current entry may be one
    // of the list's own rows.
    std::string entryId;
    std::uint16_t entryContact = 0;
    if (!GetRelatedListShownEntry(list, &entryId, &entryContact) || entryId.empty() || !GetListWindowData(list))
        return;
    // From here to the pop the window's list is the current one, and the caller's list comes back
    // at the end, also when the user declines.
    PushItemList();
    LoadListWindowList(list);
    // The marked rows are gathered before anything is deleted, because DeleteItem during the walk
    // would pull the node from under the loop.
    std::vector<ItemNode*> marked;
    for (ItemNode* n = ::GetFirstItem(); n; n = n->next)
        if ((n->flags & kItemMarked) && n->data) marked.push_back(n);
    // Nothing is asked when no row is marked. The second button is the default, so pressing Enter
    // does not remove links.
    if (!marked.empty() &&
        AskYesNo(kMessageAskUnlink, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, static_cast<int>(marked.size())) ==
            1) {
        ListWindowData* window = GetListWindowData(list);
        for (ItemNode* n : marked) {
            // The row lists a relation stored from either of its ends.
            const RowIdText rowId = RowEntryId(n->data);
            const std::uint16_t rowContact = RowContactNumber(n->data);
            UnlinkEntries(rowId, rowContact, entryId.c_str(), entryContact);
            UnlinkEntries(entryId.c_str(), entryContact, rowId, rowContact);
            // The row goes only when the link is found in neither direction any more; if either is
            // left, the row stays in the list and the next one is tried.
            const bool unlinked = !AreEntriesLinked(rowId, rowContact, entryId.c_str(), entryContact, nullptr) &&
                                  !AreEntriesLinked(entryId.c_str(), entryContact, rowId, rowContact, nullptr);
            if (!unlinked) continue;
            // Moves the current row off the node before it is deleted. With rows A, B, C, of which
            // B and C are marked and B is current, deleting B makes C current and deleting C then
            // makes A current. It becomes null when the last row goes.
            if (window->current == n) window->current = n->next ? n->next : n->previous;
            // The top node must not point at a deleted row; the view is reset after the loop.
            if (window->topNode == n) window->topNode = nullptr;
            DeleteItem(n);
        }
        // Puts the shortened list back into the window before the view is reset from it.
        StoreListWindowList(list);
        ResetListWindowView(list, window->current, true, true);
    }
    PopItemList();
}

// ---- Loader ---------------------------------------------------------------------------

EntryContactsLoader::EntryContactsLoader() : ListLoader(shownId_, &sourceContact_) {}

EntryContactsLoader::~EntryContactsLoader()
{
    // A window closed while its list was loading still gives back its files.
    if (IsOpened()) CloseFiles();
    if (filter_) FreeExtendedGetFilter(filter_);
}

// Builds the filter for the entry in shownId_, so that must be set beforehand. The previous filter
// is freed first, as one is made for each load. When creation fails filter_ stays null and no
// terms are added.
void EntryContactsLoader::MakeFilter()
{
    if (filter_) FreeExtendedGetFilter(filter_);
    lastBatch_ = false;
    filter_ = CreateExtendedGetFilter(kRecordsPerBatch, 2);
    if (!filter_) return;
    // The entry's records up to its contacts: its id under the collation, and a
    // contact number below the alternate addresses'.
    AddEntryIdTerm(filter_, offsetof(EntryRecord, key), shownId_, rm::kConnectorAnd);
    // Compares the two bytes that directly follow the id in the key, the contact number. The
    // comparison is strict, so kFirstAlternateNumber itself is left out.
    AddFilterTermNumber(filter_, kFilterUnsignedBinary, 2, offsetof(EntryRecord, key) + kEntryIdLength,
                        rm::kCompareLess, rm::kConnectorLast, kFirstAlternateNumber);
    // Rows are built from the stored part of the record.
    AddExtractorField(filter_, 0, static_cast<int>(kEntryFilePartSize));
}

HWND EntryContactsLoader::GetSourceView() { return GetMainListView(); }

int EntryContactsLoader::OpenFiles()
{
    status_ = OpenDataFile(kEntryFile, 0, "", 0, context_.Table(), 0);
    return status_;
}

void EntryContactsLoader::CloseFiles()
{
    CloseDataFile(kEntryFile, context_.Table());
    // With the id cleared, a later BeginEntry for the same entry no longer takes it as already
    // shown and loads it again.
    shownId_[0] = '\0';
    status_ = kLoaderNothingToLoad;
}

// Returns 1 when a new load was begun and 0 when there is nothing to load or the entry is already
// shown. A source without a usable row empties the pane and sets the title for no entry.
int EntryContactsLoader::BeginEntry(HWND list, HWND sourceView, int flags)
{
    ItemNode** sourceRef = GetListWindowCurrentItemRef(GetViewListWindow(sourceView));
    const ItemNode* source = sourceRef ? *sourceRef : nullptr;
    ListWindowData* window = GetListWindowData(list);
    if (!window) return 0;
    if (!source || !source->data || !RowHasEntryId(source->data)) {
        status_ = kLoaderNothingToLoad;
        shownId_[0] = '\0';
        EmptyListWindow(list);
        SetPaneTitle(list, nullptr);
        return 0;
    }
    const RowIdText id = RowEntryId(source->data);
    if (flags == kLoaderForceRestart || CollateCompareN(id, shownId_, kEntryIdLength) != 0) {
        // The base call must come first: it brings shownId_ up to date, and the key and the filter
        // below are built from it.
        ListLoader::BeginEntry(list, sourceView, flags);
        std::memset(key_, 0, sizeof key_);
        const EntryKey key = MakeEntryKey(shownId_, 0);
        std::memcpy(key_, &key, sizeof key);
        uint32_t length = kEntryRecordSize;
        // Contact number 0 with greater-or-equal finds the entry's own record, or the next record
        // in key order when that is missing. That may belong to another entry, which ReadBatch
        // checks.
        status_ = GetRecord(rm::kGetGreaterOrEqual, kEntryFile, &record_, &length, key_, 0, kNoLock,
                            context_.Table());
        if (status_ != 0) EmptyListWindow(list);
        MakeFilter();
        // The record just read is already in record_ and must be handed out before any further
        // read.
        firstPending_ = status_ == 0;
        titlePending_ = 1;
        firstBatch_ = 1;
        return 1;
    }
    // The same entry: only the current row follows the source's contact.
    const std::uint16_t contact = RowContactNumber(source->data);
    // Acts only when the pane's current row has a different number. If the source is on contact 3
    // and the pane on 1, row 3 becomes current; if no such row has been loaded, the current row
    // stays.
    if (!window->current || !window->current->data || RowContactNumber(window->current->data) != contact) {
        LoadListWindowList(list);
        if (ItemNode* row = FindContactRow(contact)) {
            window->current = row;
            UpdateListWindow(list, row, false, false);
        }
        StoreListWindowList(list);
    }
    return 0;
}

// The first call after BeginEntry returns 0 without touching the buffer, since the positioning
// read has filled record_, which is what ReadBatch passes in. Later calls clear the buffer and
// take the next record through the filter.
int EntryContactsLoader::ReadNext(EntryRecord* into)
{
    if (firstPending_) {
        firstPending_ = false;
        return 0;
    }
    InitEntryRecord(into);
    return NextBatchedRecord(rm::kExtendedGetNext, kEntryFile, filter_, &lastBatch_, into, nullptr, key_, 0,
                             context_.Table());
}

void EntryContactsLoader::ReadBatch(HWND list, int)
{
    if (status_ != kLoaderReading) return;
    // Records skipped for access count towards the limit too, so a batch may add fewer rows than
    // kRecordsPerBatch, or none, and still not be the end.
    for (int n = 0; n < kRecordsPerBatch; ++n) {
        const int status = ReadNext(&record_);
        if (status != 0) {
            // The end of the file is a normal finish; another status is kept in status_ and stops
            // later batches as well.
            status_ = status == rm::kStatusEndOfFile ? kLoaderNothingToLoad : status;
            return;
        }
        // The filter does not cover the first record, which came from a plain positioned read, so
        // the id and the number are checked here. A record of another entry ends the load.
        if (CollateCompareN(record_.key.IDentification, shownId_, kEntryIdLength) != 0 ||
            record_.key.Contact_Number >= kFirstAlternateNumber) {
            status_ = kLoaderNothingToLoad;
            return;
        }
        const int othersRight = FirstRightsWord() & kRightSeesOthersPrivate;
        // A private record of another owner is skipped and the load goes on, so one hidden contact
        // does not hide those after it.
        if (!CanAccessRecordOwner(record_.privateFlag, record_.owner, othersRight)) continue;
        // Rows are built from the shared entry buffer: it is lent for the build.
        const EntryRecord saved = EntryBuffer;
        // The shared buffer is overwritten only for the row build and put back straight after it,
        // before the result is looked at, so the failure paths below leave it restored too.
        EntryBuffer = record_;
        char name[400] = {};
        void* data = nullptr;
        WithContactsListState([&] { data = MakeEntryListNode(name, 0, kRowFull, nullptr); });
        EntryBuffer = saved;
        if (!data) return;
        if (!AppendItem(name, data)) {
            // The list did not take the row data, so it is freed here, under the state it was
            // built with.
            FreeEntryRowDataOf(&ContactsListState, data);
            ReportError(kAppendFailed, 0, 2);
            return;
        }
        // The pane is named after the entry's own record, not after the contacts that follow it.
        if (record_.key.Contact_Number == 0) SetPaneTitle(list, name);
    }
}

// The contact number is enough to recognise a duplicate, as the pane holds the records of a single
// entry. The node itself is left out of the comparison, so it does not count as its own duplicate.
int EntryContactsLoader::IsAlreadyListed(ItemNode* node)
{
    if (!node || !node->data) return 0;
    const std::uint16_t contact = RowContactNumber(node->data);
    // The window's list is the current one while rows are handed over.
    for (ItemNode* row = ::GetFirstItem(); row; row = row->next)
        if (row != node && row->data && RowContactNumber(row->data) == contact) return 1;
    return 0;
}

// Starts the pane on the contact the source row stands for, or on the first row when that contact
// is not among those loaded. The :: picks the global function, as this method hides it.
ItemNode* EntryContactsLoader::GetFirstItem()
{
    if (ItemNode* row = FindContactRow(sourceContact_)) return row;
    return ::GetFirstItem();
}

// Reloads the pane before returning, so that a caller can count on the rows being there, then
// selects the given contact. Without an open pane or its view it does nothing.
void ReloadContactsPaneNow(std::uint16_t contactNumber)
{
    ContactsListWindow* pane = GetContactsList();
    HWND view = GetWindowTableSlot(kKindContacts);
    if (!pane || !view) return;
    HWND list = pane->Handle();
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    ::SendMessage(view, WM_LOADER_STEP, static_cast<WPARAM>(HandleToParam(GetMainListView())),
                  kLoaderForceRestart);
    auto* following = dynamic_cast<CBaseFollowingView*>(view.widget());
    // Batches are run here directly until the loader stops reading. The limit of 100000 rounds
    // keeps a loader that never leaves the reading state from hanging the program.
    if (ListLoader* loader = following ? following->GetLoader() : nullptr)
        for (int guard = 0; guard < 100000 && loader->LoadBatch(list, 0) == kLoaderReading; ++guard) {
        }
    if (ListWindowData* window = LoadListWindowList(list)) {
        ItemNode* row = FindContactRow(contactNumber);
        // Falls back to the first row when the contact is not listed, for instance because the
        // user may not see it; in an empty list the current row becomes null.
        window->current = row ? row : ::GetFirstItem();
        StoreListWindowList(list);
        UpdateListWindow(list, window->current, true, true);
    }
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
}
