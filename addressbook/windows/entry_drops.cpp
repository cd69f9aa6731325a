/*
 * Carries out what a row dropped on the Address Book list asks for, and the commands that need the
 * same work. OnAddressBookDrop picks a handler by the view the drag began in; the handler asks the
 * user in a dialog and passes the answer to RelateEntryNodes, CombineDropped or
 * ShowEntryRowInAddressBook. Linking needs only two row nodes, while combining needs rows that
 * stand in the book's own list. Code that marks, walks or adds the book's rows runs inside
 * InBookList, since the item functions work on a current list and not on a window.
 */
#include "addressbook/windows/entry_drops.h"

#include <string>

#include "addressbook/windows/address_book_list.h"
#include "addressbook/entry/combine_entries.h"
#include "addressbook/entry/entry_delete.h"
#include "addressbook/entry/entry_dependants.h"
#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/windows/related_entries.h"
#include "addressbook/windows/related_entry_dialogs.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "framework/data_window_operations.h"
#include "core/main_frame_seams.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/base_view.h"
#include "framework/framework_seams.h"
#include "framework/list_loader.h"
#include "framework/list_window.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kRefusedSound = 4;
constexpr char kDefaultEntryKind = '5';
constexpr int kTransferEvent = 0x1000;
// Rows dragged from the E-mail list come from a view of kind 10.
constexpr int kEmailDragSource = 10;

// These are the answers of two dialogs in one enum: 1 means combine in dialog 468 and display in
// dialog 460. A switch can therefore name only one of the two.
enum DropAction { kRelate = 0, kCombine = 1, kMove = 2, kDisplay = 1 };

// Whether the row's entry is there and the user's to see (read into a record of
// its own: the shared entry buffer is not disturbed).
bool RowEntryVisible(const ItemNode* row)
{
    return row && row->data && MaySeeEntry(RowEntryId(row->data).c_str(), RowContactNumber(row->data));
}

bool SameEntryRow(const ItemNode* a, const ItemNode* b)
{
    // The id alone does not make a row the same: contact 1 and contact 2 of one entry are
    // different rows. A null row or a row without data equals nothing, not even another null.
    return a && b && a->data && b->data && SameEntryId(RowEntryId(a->data).c_str(), RowEntryId(b->data).c_str()) &&
           RowContactNumber(a->data) == RowContactNumber(b->data);
}

// Runs work on the Address Book window's rows as the current item list.
template <typename Work>
void InBookList(AddressBookListWindow* book, Work work)
{
    // When the push fails, work does not run at all, so callers give the variables it fills a
    // value that means failure, such as a count of 0 or a null row.
    if (!PushItemList()) {
        ReportError(32772, 0, 2);
        return;
    }
    LoadItemListState(&book->List());
    work();
    // What work did to the list, such as adding a row, is in the current list state and has to go
    // back to the window before the pop gives up that state.
    StoreItemListState(&book->List());
    if (!PopItemList()) ReportError(32773, 0, 1);
}

void MarkOnly(AddressBookListWindow* book, std::initializer_list<ItemNode*> rows)
{
    // Null rows are skipped and an empty list just clears every mark, which is how CombineDropped
    // uses it at its end.
    InBookList(book, [&] {
        UnmarkAllItems();
        for (ItemNode* row : rows)
            if (row) row->flags |= kItemMarked;
    });
}

void RefreshRelatedEntries()
{
    // The message is posted, not sent, so the view reloads after the present command has returned
    // to the message loop.
    if (HWND view = GetWindowTableSlot(kKindRelatedEntries))
        PostMessage(view, WM_LOADER_STEP, 0, kLoaderForceRestart);
}

// Combines the dragged row's entry into the target's; with move, the dragged
// entry is deleted afterwards.
void CombineDropped(AddressBookListWindow* book, ItemNode* draggedRow, ItemNode* target, bool move)
{
    // Only the ids are compared here, which is stricter than SameEntryRow: contacts 1 and 2 of one
    // entry pass the test in DropContactOnEntry but are refused here. draggedRow is null when the
    // dragged entry has no row in the list.
    if (!draggedRow || !target || !draggedRow->data || !target->data ||
        SameEntryId(RowEntryId(draggedRow->data).c_str(), RowEntryId(target->data).c_str())) {
        PlayEventSound(kRefusedSound);
        return;
    }
    // Moving deletes the source: the right is checked before anything is copied.
    if (move && !HoldsEntryRight(kRightDeleteEntries, kTextNoDeleteRight)) return;
    // CombineEntries is given only the window, so the current row and the two marks have to tell
    // it which entries take part and which one is the target.
    book->SetCurrentRow(target);
    MarkOnly(book, {target, draggedRow});
    const int combined = CombineEntries(book);
    // The source is deleted only after a result of 1; any other result leaves it in place. The
    // marks are cut down to the dragged row first, because the target is still marked and the
    // deletion works on the selection.
    if (move && combined == 1) {
        MarkOnly(book, {draggedRow});
        DeleteSelectedEntries(book, 1);
        RefreshRelatedEntries();
    }
    // This is reached after a failed combine too, so the marks set for the drop do not stay
    // behind.
    MarkOnly(book, {});
    book->Update();
}

AddressBookTransferHandler transferHandler = nullptr;

void OnAddressBookDrop(int code, HWND list, ItemNode* row, std::intptr_t arg1, std::intptr_t arg2)
{
    // A transfer does not depend on a drag, so it is dealt with before the drag item is asked for.
    if (code == kTransferEvent) {
        if (transferHandler) transferHandler(code, list, row, arg1, arg2);
        return;
    }
    if (code != kListEventDrop) return;
    ItemNode* dragged = GetDragItem();
    if (!dragged) return;
    ItemNode* target = row;
    switch (GetDragSourceKindValue()) {
    case kViewAddressBook: DropContactOnEntry(list, dragged, &target); break;
    case kViewContacts:
    case kViewRelatedEntries: DropEntryOnEntry(list, dragged, &target); break;
    case kEmailDragSource:
        if (const auto& drop = GetFrameworkSeams().dropEmailRow) drop(kKindAddressBook, list, target);
        break;
    default: break;
    }
}

}  // namespace

bool RelateEntryNodes(HWND owner, const ItemNode* dragged, const ItemNode* target)
{
    if (!dragged || !target || !dragged->data || !target->data) return false;
    // The Default Entry is refused on either side of the link, before the entries are looked up.
    if (RowKind(dragged->data) == kDefaultEntryKind || RowKind(target->data) == kDefaultEntryKind) {
        PlayEventSound(kRefusedSound);
        ShowInfoMessage(kMessageLinkDefaultEntry);
        return false;
    }
    // The rows may be older than the data, so both entries are looked up now. The dragged one
    // comes first, so its name is the one shown when both are gone.
    for (const ItemNode* row : {dragged, target})
        if (!RowEntryVisible(row)) {
            PlayEventSound(kRefusedSound);
            ShowInfoMessage(kMessageDroppedEntryGone, row->name ? row->name : "");
            return false;
        }
    // The direction matters: the dragged entry is stored as the related one, the target as the
    // entry it belongs to.
    LinkedEntries pair;
    pair.relatedId = RowEntryId(dragged->data).c_str();
    pair.relatedContact = RowContactNumber(dragged->data);
    pair.entryId = RowEntryId(target->data).c_str();
    pair.entryContact = RowContactNumber(target->data);
    if (LinkEntries(pair.relatedId.c_str(), pair.relatedContact, pair.entryId.c_str(), pair.entryContact) !=
        LinkResult::kLinked)
        return false;
    // The link is described at once, on the two entries just linked: the drop
    // target need not be the current entry.
    if (HWND view = GetWindowTableSlot(kKindRelatedEntries)) {
        // The reload is posted after the properties have been shown. With the window closed both
        // are left out, and the result is still true because the link is stored.
        ShowRelatedEntryProperties(owner, pair);
        PostMessage(view, WM_LOADER_STEP, 0, kLoaderForceRestart);
    }
    return true;
}

bool RelateMarkedEntries(HWND owner)
{
    AddressBookListWindow* book = GetAddressBookList();
    // Without a book or a current row the walk below is skipped, marked stays 0 and the command is
    // refused.
    ItemNode* current = book ? book->CurrentRow() : nullptr;
    ItemNode* other = nullptr;
    int marked = 0;
    if (current)
        InBookList(book, [&] {
            for (ItemNode* row = GetFirstItem(); row; row = row->next) {
                if (!(row->flags & kItemMarked)) continue;
                ++marked;
                if (row != current) other = row;
            }
        });
    // The count is tested first, so current is not null when its flags are read. Two marked rows
    // with the current one not among them give a count of 2 and fail on the last test.
    if (marked != 2 || !other || !(current->flags & kItemMarked)) {
        PlayEventSound(kRefusedSound);
        return false;
    }
    return RelateEntryNodes(owner, other, current);
}

void DropContactOnEntry(HWND list, const ItemNode* dragged, ItemNode** targetRef)
{
    AddressBookListWindow* book = GetAddressBookList();
    ItemNode* target = targetRef ? *targetRef : nullptr;
    if (!book || book->Handle() != list || !dragged || !target) return;
    // The dragged node need not be a node of this list, so its row is looked up for CombineDropped
    // to mark. The lookup may find nothing; SameEntryRow then still catches a drop on the same
    // entry.
    ItemNode* draggedRow = FindSameEntryInList(list, dragged);
    if (draggedRow == target || SameEntryRow(dragged, target)) {
        PlayEventSound(kRefusedSound);
        return;
    }
    EntryDropDialog dialog(true, list.widget());
    dialog.source = dragged->name ? dragged->name : "";
    dialog.target = target->name ? target->name : "";
    dialog.action = kRelate;
    // Relating is offered only while the Related Entries window is open, and combining only to a
    // user with the right to change entries.
    dialog.relateAllowed = bool(GetWindowTableSlot(kKindRelatedEntries));
    dialog.combineAllowed = (UserRecordBuffer.user.rights[0] & kRightChangeEntries) != 0;
    switch (RunEntryDropDialog(dialog)) {
    case kRelate: RelateEntryNodes(list, dragged, target); break;
    case kCombine: CombineDropped(book, draggedRow, target, false); break;
    case kMove: CombineDropped(book, draggedRow, target, true); break;
    default: break;
    }
}

void DropEntryOnEntry(HWND list, const ItemNode* dragged, ItemNode** targetRef)
{
    ItemNode* target = targetRef ? *targetRef : nullptr;
    if (!dragged || !target) return;
    EntryDropDialog dialog(false, list.widget());
    dialog.source = dragged->name ? dragged->name : "";
    dialog.target = target->name ? target->name : "";
    dialog.action = kRelate;
    switch (RunEntryDropDialog(dialog)) {
    // The test for the same entry waits until Relate is chosen, because showing the dragged entry
    // makes sense even when it was dropped on its own row.
    case kRelate:
        if (SameEntryRow(dragged, target)) PlayEventSound(kRefusedSound);
        else RelateEntryNodes(list, dragged, target);
        break;
    case kDisplay: ShowEntryRowInAddressBook(dragged); break;
    default: break;
    }
}

bool ShowEntryRowInAddressBook(const ItemNode* row)
{
    AddressBookListWindow* book = GetAddressBookList();
    if (!book || !row || !row->data) return false;
    if (!RowEntryVisible(row)) {
        PlayEventSound(kRefusedSound);
        return false;
    }
    ItemNode* shown = FindSameEntryInList(book->Handle(), row);
    if (!shown) {
        // AppendEntryRow is given no entry and builds the row from EntryBuffer. The shared buffer
        // is saved here and put back afterwards, whether or not the read succeeded.
        const EntryRecord saved = EntryBuffer;
        if (ReadEntryRecord(RowEntryId(row->data).c_str(), RowContactNumber(row->data), &EntryBuffer, kNoLock) == 0)
            InBookList(book, [&] {
                shown = AppendEntryRow(kRowFull);
                if (shown) {
                    // The new row was appended without regard to order, so the list is marked
                    // unsorted before it is sorted again.
                    SetItemListSorted(0);
                    SortItemList(&CompareEntryNodes);
                }
            });
        EntryBuffer = saved;
    }
    if (!shown) return false;
    book->SetCurrentRow(shown);
    book->ResetView(shown);
    book->UpdateCountsTitle();
    // The notice goes out last, when the current row, the view and the title already agree on the
    // new entry.
    book->NotifyCurrentEntryChanged();
    return true;
}

bool BringEntryUpInAddressBook(const EntryKey& entry)
{
    constexpr UINT kOpenAddressBookCommand = 10010;
    if (!GetAddressBookList()) {
        // SendMessage returns only when the command has been handled, so the loop below can look
        // for the new window at once. If none was opened, the loop does not run.
        if (HWND frame = GetMainFrameWindow()) SendMessage(frame, WM_COMMAND, kOpenAddressBookCommand, 0);
        // The list the Address Book opens with is read to its end first, so that
        // the entry's row stays the current one.
        constexpr int kWholeIdleStage = 4;
        while (GetAddressBookList() && StepCurrentSearch(kWholeIdleStage)) {
        }
    }
    // The Address Book finds or adds a row by the head of one.
    char data[kRowValuesOffset + 1] = {};
    SetRowEntryId(data, EntryKeyId(entry).c_str());
    SetRowContactNumber(data, entry.Contact_Number);
    // The loose node is a temporary that lives until the end of this call, so nothing may keep a
    // pointer to it. The zeroed buffer leaves the row's values empty; only the id and contact
    // number are used for the lookup.
    if (!ShowEntryRowInAddressBook(LooseItemNode(data).get())) return false;
    // The Address Book's own view: the main list view may be the window that asked.
    if (HWND book = GetWindowTableSlot(kKindAddressBook)) ActivateDataWindow(book);
    return true;
}

void InstallEntryDropHandler() { SetAddressBookEventHandler(&OnAddressBookDrop); }

void SetAddressBookTransferHandler(AddressBookTransferHandler handler) { transferHandler = handler; }
AddressBookTransferHandler GetAddressBookTransferHandler() { return transferHandler; }
