/*
 * Rows carry a stale flag. The marking functions set it and start the idle refresh, whose steps
 * read a stale row's entry into EntryBuffer, build a full row and swap it in. After a change made
 * by the program, rows are rebuilt at once, or merged so that just the dependent columns change.
 * The code works on the global current item list, so another list has to be made current through
 * WithList first. EntryBuffer, EntryRowBuffer and MarkedRefresh are shared state, and a replaced
 * row is a new node, so pointers to the old one must be moved or dropped.
 */
#include "addressbook/list/entry_refresh.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "addressbook/list/column_setup.h"
#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/list_state.h"
#include "addressbook/list/open_files.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"

// next is the row the coming step visits, and null means the first row. It points into the
// window's list, so code that replaces rows there has to move or reset it.
MarkedRowRefresh MarkedRefresh;

namespace {

constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;
constexpr int kInsertFailed = 32774;
constexpr int kMergeWorkSize = 1024;
constexpr int kReferenceSize = sizeof(void*);

EntryListWindow* addressBookWindow = nullptr;
EntryListWindow* contactsWindow = nullptr;

// A row without an entry id has nothing to be read from, so the refresh passes over it even when
// its flag is set.
bool IsStaleWithId(const ItemNode* row)
{
    return row->data && static_cast<const uint8_t*>(row->data)[kRowStaleOffset] &&
           RowHasEntryId(row->data);
}

ItemNode* FirstStaleRow()
{
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (IsStaleWithId(node)) return node;
    return nullptr;
}

// Reads an entry of data file 1 into EntryBuffer; 0 or the status.
int ReadEntry(const char* entryId, uint16_t contactNumber)
{
    EntryKey key = MakeEntryKey(entryId, contactNumber);
    uint32_t length = sizeof EntryBuffer;
    return GetRecord(rm::kGetEqual, kEntryFile, &EntryBuffer, &length, &key, 0, kNoLock, MainFileTable());
}

// Judges the record now in EntryBuffer, so it has to follow a successful ReadEntry.
bool MayShowEntry()
{
    return CanAccessRecordOwner(EntryBuffer.privateFlag, EntryBuffer.owner,
                                UserRecordBuffer.user.rights[0] & 0x200) == 1;
}

// Puts a new row in place of an old one of the current list: before it, with its
// marks and history, the window's current row following.
ItemNode* ReplaceRow(ItemNode* old, const char* name, void* data, EntryListWindow* window,
                     bool sorted)
{
    // Both values live in the old row, so they are taken before it is deleted.
    const uint8_t flags = old->flags;
    const uint8_t history = RowHistory(old->data);
    ItemNode* row;
    if (sorted) {
        const bool wasCurrent = window && window->CurrentRow() == old;
        // The old row goes before the new one is inserted, so name must not point into it. Callers
        // that keep the name pass a copy.
        DeleteItem(old);
        row = InsertItemSorted(name, data);
        if (row && wasCurrent) window->SetCurrentRow(row);
    } else {
        // Here the new row is inserted first, so that a failure leaves the old row in place.
        // RebuildStaleRow relies on this to keep a row stale when memory runs out.
        row = InsertItemBefore(name, data, old);
        if (!row) return nullptr;
        if (window && window->CurrentRow() == old) window->SetCurrentRow(row);
        DeleteItem(old);
    }
    if (!row) return nullptr;
    row->flags = flags;
    RowHistory(row->data) = history;
    RowStale(row->data) = 0;
    return row;
}

void MarkRowsOf(const char* entryId, ItemNode* from)
{
    const RowIdProbe probe(entryId);
    for (ItemNode* node = from; node; node = node->next)
        if (node->data && probe.Same(node->data)) RowStale(node->data) = 1;
}

// Applies fn with a stored list made current.
void WithList(ItemListState* list, const std::function<void()>& fn)
{
    // There may be no list, for example when the Address Book's search has no found rows. fn is
    // then skipped, and results its caller captured keep their initial values.
    if (!list) return;
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    // fn works on the current list, which is a loaded copy of the state. Storing it back before
    // the pop keeps what fn inserted, deleted or re-sorted; the pop then brings back the caller's
    // list.
    LoadItemListState(list);
    fn();
    StoreItemListState(list);
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
}

// Bytes one stored value takes at p, or -1 when it would run past end. A combined column holds a
// block reference, dates and amounts have fixed sizes, and anything else is a length byte with its
// characters: a first byte of 5 gives 6 bytes, an empty text 1.
int ValueSize(const ColumnDefinition& column, const uint8_t* p, const uint8_t* end)
{
    int size;
    if ((column.source & kSourceMask) == kSourceCombined) {
        size = kReferenceSize;
    } else {
        switch (column.flags & kValueKindMask) {
            case kValueDate: size = sizeof(CalendarDate); break;
            case kValueAmount: size = sizeof(double); break;
            default:
                if (p >= end) return -1;
                size = 1 + *p;
        }
    }
    return p + size <= end ? size : -1;
}

using TakeNew = std::function<bool(const ColumnDefinition&)>;

// Old and new values merged column by column; a combined column's sub-blocks
// are merged the same way into a new block, the old one freed and its
// reference in the old values cleared. The end offset in out.
int MergeValues(const ColumnDefinition* columns, int count, int start, uint8_t* oldValues,
                const uint8_t* oldEnd, const uint8_t* newValues, const uint8_t* newEnd,
                uint8_t* out, int outSize, const TakeNew& takeNew, int blockLimit)
{
    // Old and new values can differ in length, so each buffer has its own offset. If a text is
    // "Bonn" in the old row and "Berlin" in the new one, and the new one is taken, the old offset
    // moves by 5, and the new and output offsets by 7.
    int oldAt = start, newAt = start, outAt = start;
    for (int i = 0; i < count; ++i) {
        const ColumnDefinition& column = columns[i];
        if (column.flags & kColumnNoValue) continue;
        uint8_t* oldValue = oldValues + oldAt;
        const uint8_t* newValue = newValues + newAt;
        const int oldSize = ValueSize(column, oldValue, oldEnd);
        const int newSize = ValueSize(column, newValue, newEnd);
        // A value cut short ends the merge. The columns before it stay whole in out, and the
        // returned offset is the end of the last of them.
        if (oldSize < 0 || newSize < 0) break;
        if ((column.source & kSourceMask) == kSourceCombined) {
            // Room is checked before the block is touched, so that on a full buffer the old values
            // still hold their reference.
            if (outAt + kReferenceSize > outSize) break;
            uint8_t* oldBlock;
            const uint8_t* newBlock;
            // Values are packed without padding, so a reference may lie at an unaligned address
            // and is copied out bytewise.
            std::memcpy(&oldBlock, oldValue, kReferenceSize);
            std::memcpy(&newBlock, newValue, kReferenceSize);
            // The old block itself is handed on when there is no new block to merge, no sub-field
            // layout, or no memory for the merged one.
            uint8_t* result = oldBlock;
            if (oldBlock && newBlock && column.subFields) {
                // The merged length is unknown beforehand, so the sub-blocks are merged into a
                // work area of blockLimit bytes. Sub-values that no longer fit are dropped from
                // the end.
                std::vector<uint8_t> work(blockLimit);
                const int length = MergeValues(column.subFields->fields, column.subFields->count, 0,
                                               oldBlock, oldBlock + GetMemoryBlockSize(oldBlock),
                                               newBlock, newBlock + GetMemoryBlockSize(newBlock),
                                               work.data(), blockLimit, takeNew, blockLimit);
                // The block is allocated at the length actually used, because its allocated size
                // is later taken as the end of its values.
                if (auto* block = static_cast<uint8_t*>(AllocateMemory(std::max(length, 1)))) {
                    std::memcpy(block, work.data(), length);
                    FreeMemory(oldBlock);
                    result = block;
                }
            }
            std::memcpy(out + outAt, &result, kReferenceSize);
            // The block now belongs to the output. Were the reference left in the old values too,
            // the old row and the new one would both point to it, and freeing the old row could
            // take the block from the new one.
            std::memset(oldValue, 0, kReferenceSize);
            outAt += kReferenceSize;
        } else {
            const bool fresh = takeNew(column);
            const uint8_t* value = fresh ? newValue : oldValue;
            const int size = fresh ? newSize : oldSize;
            if (outAt + size > outSize) break;
            std::memcpy(out + outAt, value, size);
            outAt += size;
        }
        // Both inputs advance by their own sizes whichever value was taken, which keeps them at
        // the same column.
        oldAt += oldSize;
        newAt += newSize;
    }
    return outAt;
}

uint8_t* ValuesOf(void* data) { return static_cast<uint8_t*>(data) + kRowValuesOffset; }
// A row stores no length of its own: the size of its memory block marks the end of its values.
const uint8_t* EndOf(const void* data)
{
    return static_cast<const uint8_t*>(data) + GetMemoryBlockSize(data);
}

// The word ahead of the column values, or 0 when the block is too short to hold it. It exists only
// in lists whose allFieldFlags include kParentData; in others these bytes already belong to the
// first column.
uint16_t Prefix(const void* data)
{
    uint16_t word = 0;
    if (GetMemoryBlockSize(data) >= kRowValuesOffset + 2)
        std::memcpy(&word, static_cast<const uint8_t*>(data) + kRowValuesOffset, 2);
    return word;
}

// A new data block: the old row's head and the values merged from it and newRow.
void* MergedRow(void* oldData, const void* newRow, const TakeNew& takeNew, int blockLimit)
{
    const ListState& state = *CurrentListState;
    // With parent data the columns start at offset 2 in the old values, the new values and the
    // output alike. The prefix word is copied from the old row, so a merge doesn't change which
    // address the row stands for.
    const int prefix = (state.allFieldFlags & kParentData) ? 2 : 0;
    std::memcpy(EntryRowBuffer, ValuesOf(oldData), prefix);
    const int length = MergeValues(state.columns, state.columnCount, prefix, ValuesOf(oldData),
                                   EndOf(oldData), static_cast<const uint8_t*>(newRow) + kRowValuesOffset,
                                   EndOf(newRow), EntryRowBuffer, kEntryRowBufferSize, takeNew,
                                   blockLimit);
    // length is an end offset that already counts the prefix, so only the row's head is added to
    // it.
    auto* data = static_cast<uint8_t*>(AllocateMemory(kRowValuesOffset + length));
    if (!data) return nullptr;
    std::memcpy(data, oldData, kRowValuesOffset);
    std::memcpy(data + kRowValuesOffset, EntryRowBuffer, length);
    return data;
}

// kCleared leaves the old node in place and needs no new sort, kRebuilt means that the node was
// exchanged, and kFailed that the row is still stale.
enum class StaleRowResult { kCleared, kRebuilt, kFailed };

// Reads a stale row's entry again (the entry files open) and puts a full row in
// its place, *row then naming the new row and the window's current row following
// it. An entry deleted meanwhile, or one the user may not see, only loses the
// flag and keeps the row as it was. Out of memory: the message, and the old row
// stays stale.
StaleRowResult RebuildStaleRow(ItemNode** row, EntryListWindow* window)
{
    char id[24];
    std::memcpy(id, RowEntryId((*row)->data).c_str(), sizeof id);
    if (ReadEntry(id, RowContactNumber((*row)->data)) != 0 || !MayShowEntry()) {
        RowStale((*row)->data) = 0;
        return StaleRowResult::kCleared;
    }
    char name[325];
    // The row is built from the record ReadEntry has just put into EntryBuffer, so no other read
    // may come between the two.
    void* data = MakeEntryListNode(name, RowHistory((*row)->data), kRowFull, nullptr);
    ItemNode* rebuilt = data ? ReplaceRow(*row, name, data, window, false) : nullptr;
    if (!rebuilt) {
        FreeEntryRowData(data);
        ShowMessage(kTextNoMemoryForRow, 2);
        return StaleRowResult::kFailed;
    }
    *row = rebuilt;
    return StaleRowResult::kRebuilt;
}

}  // namespace

void SetAddressBookListWindow(EntryListWindow* window) { addressBookWindow = window; }
EntryListWindow* GetAddressBookListWindow() { return addressBookWindow; }
void SetContactsListWindow(EntryListWindow* window) { contactsWindow = window; }

// ---- The idle refresh -----------------------------------------------------------------

int StepMarkedEntryRefresh()
{
    MarkedRowRefresh& r = MarkedRefresh;
    // While a search runs the step reports 0 but leaves active set, so the refresh can go on after
    // the search.
    if (CurrentSearch) return 0;
    if (!addressBookWindow || !r.active) return r.active;
    // Idle time is time without waiting input: a row rebuilt now would hold up the
    // key or click by a read of the entry, its values and its parent. Still
    // active, so the passes come back once the input is handled.
    if (IsListInputWaiting()) return r.active;
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return r.active;
    }
    EntryListWindow& window = *addressBookWindow;
    LoadItemListState(&window.List());
    // Without a remembered row the pass starts at the top of the list.
    if (!r.next) r.next = GetFirstItem();
    r.busy = 1;
    // The title changes on every tenth visit: one dot at visit 0, two at visit 10, and after
    // twelve dots one again. The dots replace the first "%s" of the text, and a text without it is
    // shown as it stands.
    if (r.visited % 10 == 0) {
        const char* format = GetText(kTextRefreshProgress);
        std::string title = format ? format : "%s";
        const size_t at = title.find("%s");
        if (at != std::string::npos) title.replace(at, 2, std::string(r.progressDots, '.'));
        window.SetTitle(title);
        if (++r.progressDots > 12) r.progressDots = 1;
    }
    bool rebuilt = false;
    bool failed = false;
    if (r.next && IsStaleWithId(r.next)) {
        // The files are needed only when a stale row is reached, so steps over current rows open
        // nothing.
        OpenFiles files{kEntryFile, kFieldValueFile, kDefinitionFile};
        const StaleRowResult result = files.ok ? RebuildStaleRow(&r.next, &window) : StaleRowResult::kCleared;
        // If the files can't be opened, the flag is dropped all the same. Otherwise the search for
        // leftover stale rows would find this row again and again, and the refresh would not end.
        if (!files.ok) RowStale(r.next->data) = 0;
        failed = result == StaleRowResult::kFailed;
        rebuilt = result == StaleRowResult::kRebuilt;
    }
    // After a failure neither next nor visited moves, so the following step tries the same row
    // again.
    if (!failed) {
        // RebuildStaleRow has written the new node into r.next, so the link followed here is that
        // of a row still in the list.
        if (r.next) r.next = r.next->next;
        ++r.visited;
        r.busy = 0;
        if (rebuilt) {
            // The new row stands where the old one stood, which may be the wrong place for its new
            // values.
            SetItemListSorted(0);
            r.changed = 1;
        }
        if (!r.next) {
            // Rows behind the current position may have been marked during the pass. The refresh
            // ends only when a search from the top finds none left.
            r.next = FirstStaleRow();
            if (!r.next) {
                // Sorting waits for the end of the refresh, so the list is put in order once and
                // not after each rebuilt row.
                if (r.changed) {
                    const char* sorting = GetText(kTextSorting);
                    window.SetTitle(sorting ? sorting : "");
                    SortItemList();
                    window.Update();
                    window.RefreshHeader(0);
                }
                // The progress title goes even when no row changed: the counts come back.
                window.SetTitle("");
                r.changed = 0;
                r.active = 0;
            }
        } else if (r.changed && rebuilt && r.visited % 50 == 0) {
            window.RefreshHeader(1);
        }
    }
    r.busy = 0;
    StoreItemListState(&window.List());
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    return r.active;
}

void StartMarkedEntryRefresh()
{
    if (!addressBookWindow) return;
    // first stays null when the list has no stale row, and the refresh isn't started.
    ItemNode* first = nullptr;
    WithList(&addressBookWindow->List(), [&] { first = FirstStaleRow(); });
    if (!first) return;
    MarkedRefresh.next = first;
    MarkedRefresh.active = 1;
    // Set in advance so that the refresh ends with a sort and a redraw, even if its steps rebuild
    // no row.
    MarkedRefresh.changed = 1;
    MarkedRefresh.visited = 0;
}

void StartRefresh(int on)
{
    MarkedRefresh.active = on;
    if (on) {
        MarkedRefresh.changed = 1;
        MarkedRefresh.visited = 0;
    }
    // The remembered row may have been replaced or deleted by the caller, so the next step begins
    // at the first row. With on at 0 the refresh stops, and the counters stay as they were.
    MarkedRefresh.next = nullptr;
}

int IsMarkedEntryRefreshActive() { return MarkedRefresh.active; }

void LoadStaleRowsForSort(EntryListWindow* window, int column)
{
    // A search still filling the list holds on to its rows; the idle refresh
    // rebuilds them once it ends.
    if (CurrentSearch) return;
    const ListState& state = *CurrentListState;
    bool valued = false;
    // Looks for a column with a stored value from the sort column onwards. A negative column, such
    // as -1, starts the search at 0.
    for (int i = std::max(column, 0); i < state.columnCount; ++i)
        valued = valued || !(state.columns[i].flags & kColumnNoValue);
    // Names and entry ids are the rows' own, stale or not.
    if (!valued || !FirstStaleRow()) return;
    OpenFiles files{kEntryFile, kFieldValueFile, kDefinitionFile};
    if (!files.ok) return;
    bool replaced = false;
    // RebuildStaleRow moves node to the new row, so node->next stays usable after the old row is
    // deleted.
    for (ItemNode* node = FirstStaleRow(); node; node = node->next) {
        if (!IsStaleWithId(node)) continue;
        const StaleRowResult result = RebuildStaleRow(&node, window);
        // Out of memory, the remaining rows keep their flag for the idle refresh, and the rows
        // already rebuilt still count below.
        if (result == StaleRowResult::kFailed) break;
        replaced = replaced || result == StaleRowResult::kRebuilt;
    }
    if (!replaced) return;
    SetItemListSorted(0);
    // The idle refresh may have been about to visit a row that is gone now: it
    // starts again from the first row.
    MarkedRefresh.next = nullptr;
}

void RefreshAllEntryRows()
{
    // Flags rows without an entry id too; IsStaleWithId passes over those later.
    auto markAll = [] {
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            if (node->data) RowStale(node->data) = 1;
    };
    WithList(&CurrentListState->items, markAll);
    WithList(GetSearchFoundList(), markAll);
    if (addressBookWindow) WithList(&addressBookWindow->List(), markAll);
    StartRefresh(1);
}

void MarkEntryInList(const char* entryId, uint16_t contactNumber)
{
    // The pool is searched only when the window's list didn't have the row.
    bool marked = false;
    auto mark = [&] {
        if (ItemNode* row = FindEntryNode(entryId, contactNumber)) {
            RowStale(row->data) = 1;
            marked = true;
        }
    };
    if (addressBookWindow) WithList(&addressBookWindow->List(), mark);
    if (!marked) WithList(&CurrentListState->items, mark);
    StartRefresh(1);
}

void MarkEntryRowsStale(ItemNode* row, int fromNext)
{
    if (!row || !row->data) return;
    char id[24];
    std::memcpy(id, RowEntryId(row->data).c_str(), sizeof id);
    // Works on the list that is current at the call, while the pool is then searched from its
    // first row whatever fromNext says.
    MarkRowsOf(id, fromNext ? row->next : GetFirstItem());
    WithList(&CurrentListState->items, [&] { MarkRowsOf(id, GetFirstItem()); });
    StartRefresh(1);
}

int RereadEntryNode(ItemNode* row)
{
    if (!row || !row->data) return 0;
    OpenFiles files{kEntryFile, kFieldValueFile, kDefinitionFile};
    char id[24];
    std::memcpy(id, RowEntryId(row->data).c_str(), sizeof id);
    int result = 0;
    if (files.ok && ReadEntry(id, RowContactNumber(row->data)) == 0) {
        char name[325];
        void* data = MakeEntryListNode(name, RowHistory(row->data), kRowFull, nullptr);
        if (data) {
            // The name is part of the node, so a changed name needs a new node.
            if (std::strcmp(name, row->name) == 0) {
                // With an unchanged name the node stays and only its data is exchanged, so
                // pointers to the row remain valid. In the other branch the node is deleted, and
                // the caller must not go on using row.
                FreeEntryNodeData(row->data);
                FreeMemory(row->data);
                row->data = data;
            } else {
                ReplaceRow(row, name, data, addressBookWindow, false);
            }
            SetItemListSorted(0);
            result = 1;
        }
    }
    StartRefresh(1);
    return result;
}

namespace {
// Null until a refresh function is set, and ReplaceEntryNode then leaves the contacts' row alone.
bool (*contactRowRefresh)() = nullptr;
}  // namespace

void SetContactRowRefresh(bool (*refresh)()) { contactRowRefresh = refresh; }

void ReplaceEntryNode(ItemNode** currentRef, int alsoContacts)
{
    static EntryRecord saved;
    // Building a row can change EntryBuffer, so the record is saved and put back after each build.
    // The copy is static, so this function must not be entered again while it runs.
    std::memcpy(&saved, &EntryBuffer, sizeof saved);
    char name[325];
    // Two rows are built from the record: one with listRowWord at zero, whose values are merged
    // into the entry's other rows, and one from the record as it is, which replaces the entry's
    // own row.
    EntryBuffer.listRowWord = 0;
    void* withoutAlternate = MakeEntryListNode(nullptr, 0, kRowFull, nullptr);
    std::memcpy(&EntryBuffer, &saved, sizeof saved);
    void* asIs = MakeEntryListNode(name, 0, kRowFull, nullptr);
    std::memcpy(&EntryBuffer, &saved, sizeof saved);
    const char* id = saved.key.IDentification;
    const uint16_t contact = saved.key.Contact_Number;

    const RowIdProbe probe(id);
    // Several rows can share id and contact number, so the caller's current row is preferred when
    // it matches; a search might return another of them.
    ItemNode* target = nullptr;
    if (currentRef && *currentRef && (*currentRef)->data &&
        RowContactNumber((*currentRef)->data) == contact && probe.Same((*currentRef)->data))
        target = *currentRef;
    else
        target = FindEntryNode(id, contact);
    if (target && asIs) {
        // Compared before ReplaceRow, because target is deleted there and *currentRef would be
        // left pointing to it.
        const bool moveRef = currentRef && *currentRef == target;
        ItemNode* row = ReplaceRow(target, name, asIs, addressBookWindow, true);
        if (!row) {
            ReportError(kInsertFailed, 0, 2);
        } else {
            // The list owns the data now. Clearing the pointer keeps the FreeEntryRowData call at
            // the end from freeing it under the row.
            asIs = nullptr;
            if (moveRef) *currentRef = row;
        }
    }

    // The other rows of the entry (its contacts and alternate addresses) take the
    // columns that come from it; each keeps its own alternate address.
    const bool individual = saved.RecType[0] == '2';
    auto update = [&](bool withMainRow) {
        if (!withoutAlternate) return;
        // Rows are collected first, because replacing one deletes its node and inserts the new one
        // in sorted order, so a walk along the list could lose its place or meet a row twice.
        std::vector<ItemNode*> rows;
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            if (node->data && probe.Same(node->data) &&
                (withMainRow || RowContactNumber(node->data) != 0))
                rows.push_back(node);
        for (ItemNode* node : rows) {
            const bool ownAddress = (CurrentListState->allFieldFlags & kParentData) && Prefix(node->data) != 0;
            // Columns with kNameFlag2 take the new value, and other columns that aren't text keep
            // the old one. For a row with prefix 3 of an entry of type '2', text columns with
            // kNameFlag1 or kParentData keep the old value; with prefix 0 they take the new one.
            TakeNew takeNew = [&](const ColumnDefinition& column) {
                if (column.flags & kNameFlag2) return true;
                const uint32_t kind = column.flags & kValueKindMask;
                if (kind != kValueText) return false;
                if (column.flags & kNameFlag1) return !(individual && ownAddress);
                if (column.flags & kParentData) return !ownAddress;
                return false;
            };
            void* data = MergedRow(node->data, withoutAlternate, takeNew, kCombinedBlockLimit);
            if (!data) continue;
            // ReplaceRow deletes the node before it uses the name, so the name is copied.
            std::string rowName = node->name;
            const bool moveRef = currentRef && *currentRef == node;
            ItemNode* row = ReplaceRow(node, rowName.c_str(), data, addressBookWindow, true);
            if (row && moveRef) *currentRef = row;
        }
    };
    update(false);
    // No row of the pool has been replaced so far, so rows with contact number 0 are merged there
    // as well.
    WithList(&CurrentListState->items, [&] { update(true); });

    FreeEntryRowData(asIs);
    FreeEntryRowData(withoutAlternate);
    std::memcpy(&EntryBuffer, &saved, sizeof saved);
    if (alsoContacts && contactRowRefresh) {
        contactRowRefresh();
        // The contacts' refresh may read other records, so the caller gets its own record back in
        // EntryBuffer.
        std::memcpy(&EntryBuffer, &saved, sizeof saved);
    }
}

// Builds from EntryBuffer without reading the entry again. The pool is tried only when the
// window's list has no such row, and the result is -1 whether a row was found or not.
int RefreshCurrentEntryNode()
{
    auto rebuild = [] {
        ItemNode* row = FindEntryNode(EntryBuffer.key.IDentification, EntryBuffer.key.Contact_Number);
        if (!row) return false;
        char name[325];
        void* data = MakeEntryListNode(name, RowHistory(row->data), kRowFull, nullptr);
        if (data && !ReplaceRow(row, name, data, addressBookWindow, true)) FreeEntryRowData(data);
        return true;
    };
    bool done = false;
    if (addressBookWindow) WithList(&addressBookWindow->List(), [&] { done = rebuild(); });
    if (!done) WithList(&CurrentListState->items, [&] { rebuild(); });
    return -1;
}

// ---- Rows that take data from a changed record --------------------------------------------

int BuildEntryRowData(char kind, const ColumnDefinition* columns, int count, int start,
                      const uint8_t* oldValues, const uint8_t* oldEnd, const uint8_t* newValues,
                      const uint8_t* newEnd, uint8_t* out, int outSize)
{
    // Of the text columns, those with kParentData take the new value for either kind, those with
    // kNameFlag1 only for kind '2'. The rest keep the old value.
    TakeNew takeNew = [kind](const ColumnDefinition& column) {
        if ((column.flags & kValueKindMask) != kValueText) return false;
        return (column.flags & kParentData) || ((column.flags & kNameFlag1) && kind == '2');
    };
    // The merge clears block references in oldValues as they pass to out, so despite the const
    // parameter the caller must hand over writable memory and use the output in its place.
    return MergeValues(columns, count, start, const_cast<uint8_t*>(oldValues), oldEnd, newValues,
                       newEnd, out, outSize, takeNew, kMergeWorkSize);
}

void RebuildEntryRows(const void* newRow, EntryListWindow* window, char kind)
{
    const char* id = EntryBuffer.key.IDentification;
    const uint16_t contact = EntryBuffer.key.Contact_Number;
    const RowIdProbe probe(id);
    std::vector<ItemNode*> rows;
    // The prefix word is compared with the record's contact number, so the current list must be
    // one whose rows carry that word. RefreshEntryListRows checks this before it calls.
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (node->data && probe.Same(node->data) && Prefix(node->data) == contact)
            rows.push_back(node);
    const ListState& state = *CurrentListState;
    for (ItemNode* node : rows) {
        // The two prefix bytes are kept, and the merge starts behind them at offset 2.
        std::memcpy(EntryRowBuffer, ValuesOf(node->data), 2);
        const int length = BuildEntryRowData(kind, state.columns, state.columnCount, 2,
                                             ValuesOf(node->data), EndOf(node->data),
                                             static_cast<const uint8_t*>(newRow) + kRowValuesOffset,
                                             EndOf(newRow), EntryRowBuffer, kEntryRowBufferSize);
        auto* data = static_cast<uint8_t*>(AllocateMemory(kRowValuesOffset + length));
        if (!data) return;
        std::memcpy(data, node->data, kRowValuesOffset);
        std::memcpy(data + kRowValuesOffset, EntryRowBuffer, length);
        std::string name = node->name;
        if (!ReplaceRow(node, name.c_str(), data, window, true)) FreeMemory(data);
    }
}

void RefreshEntryListRows(const void* newRow, char kind)
{
    if (CurrentListState->allFieldFlags & kParentData) {
        if (addressBookWindow) {
            WithList(&addressBookWindow->List(), [&] { RebuildEntryRows(newRow, addressBookWindow, kind); });
            addressBookWindow->Update();
        }
        WithList(&CurrentListState->items, [&] { RebuildEntryRows(newRow, nullptr, kind); });
    }
    WithListState(
        &ContactsListState,
        [&] {
            if (!(CurrentListState->allFieldFlags & kParentData) || !contactsWindow) return;
            // newRow was built for another column layout, so the Contacts list gets a row of its
            // own. It is built with contact number 0, and the real number is put back before
            // RebuildEntryRows, which finds the rows by it.
            const uint16_t contact = EntryBuffer.key.Contact_Number;
            EntryBuffer.key.Contact_Number = 0;
            EntryBuffer.listRowWord = 0;
            void* node = MakeEntryListNode(nullptr, 0, kRowFull, nullptr);
            EntryBuffer.key.Contact_Number = contact;
            if (node) {
                WithList(&contactsWindow->List(), [&] { RebuildEntryRows(node, contactsWindow, kind); });
                FreeEntryRowData(node);
                contactsWindow->Update();
            }
        },
        true);
}

// ---- Taking an entry's row into the list ------------------------------------------------

ItemNode* FindEntryRow(const char* entryId, uint16_t contactNumber)
{
    return FindEntryNode(entryId, contactNumber);
}

ItemNode* FindParkedEntryRow()
{
    // The row found still belongs to the pool. It has to be moved before it can be used as a row
    // of the current list.
    ItemNode* found = nullptr;
    WithList(&CurrentListState->items, [&] {
        found = FindEntryNode(EntryBuffer.key.IDentification, EntryBuffer.key.Contact_Number);
    });
    return found;
}

ItemNode* TakeExistingEntryRow()
{
    // The current list is searched first, so an entry already shown isn't brought in a second time
    // from the pool.
    if (ItemNode* row = FindEntryRow(EntryBuffer.key.IDentification, EntryBuffer.key.Contact_Number))
        return row;
    ItemNode* parked = FindParkedEntryRow();
    if (parked) MoveItemFromSavedList(parked, &CurrentListState->items);
    return parked;
}

ItemNode* TakeOrAddEntryRow(int combineMode, int reread, int keyNumber, void* keyBuffer)
{
    if (combineMode != kCombineNewList) {
        if (ItemNode* row = TakeExistingEntryRow()) return row;
    }
    const uint32_t flags = CurrentListState->allFieldFlags;
    const bool contact = EntryBuffer.RecType[0] == '3';
    bool remembered = false;
    uint32_t position = 0;
    uint16_t alternate = 0;
    // In these cases building the row can read another record of the file, so the position of the
    // caller's record is noted first.
    if (reread && ((flags & kParentData) || (contact && (flags & kNameFlag2)))) {
        uint32_t length = sizeof position;
        remembered = GetRecordPosition(kEntryFile, &position, &length, keyBuffer, keyNumber,
                                       MainFileTable()) == 0;
        alternate = static_cast<uint16_t>(EntryBuffer.listRowWord);
    }
    ItemNode* row = AppendEntryRow(kRowFull);
    if (remembered) {
        uint32_t now = 0;
        uint32_t length = sizeof now;
        GetRecordPosition(kEntryFile, &now, &length, keyBuffer, keyNumber, MainFileTable());
        // Reads the caller's record again if the file now stands on another one, or if the record
        // carried an alternate word that the build may have changed.
        if (now != position || alternate != 0) {
            // The position is passed in the first bytes of the buffer, which the record then
            // overwrites. Reading by the same keyNumber lets the caller's scan go on from its own
            // record.
            std::memcpy(&EntryBuffer, &position, sizeof position);
            length = sizeof EntryBuffer;
            GetRecordDirect(kEntryFile, &EntryBuffer, &length, keyBuffer, keyNumber, kNoLock,
                            MainFileTable());
        }
    }
    return row;
}

// ---- Applying a chosen column set-up ---------------------------------------------------------

void SetAddressBookColumns(EntryListWindow& window, int number)
{
    ListState& state = *CurrentListState;
    // ApplyColumnSetup changes the state's columns, but the rows are still laid out by the old
    // ones. The copy is what lets their values be found and carried over.
    ColumnDefinition oldColumns[kMaxListColumns];
    std::memcpy(oldColumns, state.columns, sizeof oldColumns);
    const int oldCount = state.columnCount;
    const uint32_t oldAllFieldFlags = state.allFieldFlags;
    if (!ApplyColumnSetup(window, number)) return;
    auto rebuild = [&] { RebuildRowsForColumns(oldColumns, oldCount, oldAllFieldFlags); };
    // Pool, found rows and window list share these columns, so all three are converted before the
    // refresh starts and the search is told.
    WithList(&state.items, rebuild);
    WithList(GetSearchFoundList(), rebuild);
    WithList(&window.List(), rebuild);
    StartRefresh(1);
    NotifySearchColumnsChanged();
}
