/*
 * Fills a list window with entries in small steps, so that a long search can share time with other
 * work. Run opens the files and lets Prepare position the scan; Step collects rows in foundList
 * and moves them to the window in batches; Finish sorts, settles the current row and closes the
 * files. Rows set aside wait in a pool, CurrentListState->items, where a history byte decides
 * their reuse, ageing and undo. List functions work on one current list, so a list is loaded,
 * changed and stored back between PushItemList and PopItemList.
 */
#include "addressbook/list/entry_list_builder.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/entry_reads.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"

// EndCurrentSearch finishes and deletes the builder held here, so pointers to it or to its found
// list must not be kept across that call.
EntryListBuilder* CurrentSearch = nullptr;

namespace {

constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;
constexpr int kRightSeesOthers = 0x200;

// Both hooks may stay null: then no input counts as waiting and the idle step does nothing.
InputWaitingTest inputWaiting = nullptr;
ApplicationIdleStep idleStep = nullptr;

// The order matters: a position here is also the index into filesOpened_, and Run skips positions
// 4 and 5 by number when notes or documents are not needed.
constexpr DataFileNumber kBuilderFiles[] = {kEntryFile, kFieldValueFile, kUsersFile,
                                           kDefinitionFile, kNoteFile, kDocumentFile};
// Rows read parents, values and definitions through a second context, so that
// those reads never move the scan's position in file 1.
constexpr DataFileNumber kRowFiles[] = {kEntryFile, kFieldValueFile, kDefinitionFile};

// Whether the rows read user-defined values (and their definitions): only then
// does the second context open files 2 and 10; its file 1 waits for the first
// parent a row reads (a List All's contacts mostly take the parent the scan just
// read). Opening a file runs its hooks and a few reads, which cost a first
// screen as much as its rows.
bool ColumnsReadUserValues()
{
    return (CollectColumnFlags(CurrentListState->columns, CurrentListState->columnCount) & kSourceUserField) != 0;
}

void RunIdleStep()
{
    if (idleStep) idleStep();
}

ItemNode* FirstOf(const ItemListState& list)
{
    // The stored head need not be the first node, so the walk goes back along the previous links
    // until there is none.
    ItemNode* node = list.head;
    while (node && node->previous) node = node->previous;
    return node;
}

ItemListState EmptyPool()
{
    ItemListState pool{};
    InitItemListState(&pool);
    pool.freeData = FreeEntryNodeData;
    return pool;
}

// The pool's ageing and the combine mode's moves, shared by the builders and by
// MergeFoundEntries; walkNode receives the row that stays current in mode 0.
void MergeIntoPool(EntryListWindow& window, ItemListState* source, int mode, ItemNode** walkNode,
                   int* sortAtEnd)
{
    ItemListState& pool = CurrentListState->items;
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    LoadItemListState(&pool);
    for (ItemNode* node = GetFirstItem(); node;) {
        // Each search shifts the history of a pooled row left by one. A row parked with 0x01
        // reaches 0x80 after seven searches; the eighth finds the low seven bits clear and deletes
        // it.
        if (node->data && (RowHistory(node->data) & 0x7F)) {
            RowHistory(node->data) = static_cast<uint8_t>(RowHistory(node->data) << 1);
            node = node->next;
        } else {
            ItemNode* next = node->next;
            DeleteItem(node);
            node = next;
        }
    }
    StoreItemListState(&pool);

    LoadItemListState(&window.List());
    *walkNode = nullptr;
    switch (mode) {
        // The window keeps its rows here. If one of them is current it stays so, and the final
        // sort is switched off.
        case kCombineAdd:
            for (ItemNode* node = GetFirstItem(); node; node = node->next) MarkRowFound(node);
            *walkNode = window.CurrentRow();
            if (*walkNode && sortAtEnd) *sortAtEnd = 0;
            break;
        case kCombineWithin: {
            // The old pool moves to source and an empty one takes its place, so the pool then
            // holds just the rows to be searched. Copying before resetting hands the nodes over
            // without leaving them in two lists.
            if (source) {
                *source = pool;
                pool = EmptyPool();
            }
            const bool anyMarked = HasMarkedItems();
            for (ItemNode* node = GetFirstItem(); node;) {
                ItemNode* next = node->next;
                MarkRowFound(node);
                // Without marks the whole list is searched. With marks only the marked rows are,
                // and the others wait in source.
                if (!anyMarked || (node->flags & kItemMarked))
                    MoveItemToSavedList(node, &pool);
                else if (source)
                    MoveItemToSavedList(node, source);
                node = next;
            }
            break;
        }
        // The old rows are parked, not freed, so an entry that is found again gets its existing
        // row back.
        case kCombineReplace:
            MoveAllItemsToSavedList(&pool, MarkRowFound);
            break;
        case kCombineKeepMarked: {
            // If nothing is marked, no row leaves the list.
            const bool anyMarked = HasMarkedItems();
            for (ItemNode* node = GetFirstItem(); node;) {
                ItemNode* next = node->next;
                MarkRowFound(node);
                if (anyMarked && !(node->flags & kItemMarked)) MoveItemToSavedList(node, &pool);
                node = next;
            }
            break;
        }
        default: break;
    }
    // The current row may just have been moved out of the window's list, so it is forgotten.
    if (mode >= kCombineWithin && mode <= kCombineKeepMarked) window.SetCurrentRow(nullptr);
    // The top row must be fetched before the store and pop, while the window's list is still the
    // current one.
    ItemNode* top = *walkNode ? *walkNode : GetFirstItem();
    StoreItemListState(&window.List());
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    window.ResetTop(top);
}

void ReturnSourceToPool(ItemListState* source)
{
    if (!source || !PushItemList()) {
        if (source) ReportError(kPushFailed, 0, 2);
        return;
    }
    ItemListState& pool = CurrentListState->items;
    LoadItemListState(&pool);
    for (ItemNode* node = FirstOf(*source); node;) {
        // Moving a node relinks it, so its successor is read first.
        ItemNode* next = node->next;
        MoveItemFromSavedList(node, source);
        node = next;
    }
    StoreItemListState(&pool);
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
}

}  // namespace

void SetInputWaitingTest(InputWaitingTest test) { inputWaiting = test; }
bool IsListInputWaiting() { return inputWaiting && inputWaiting(); }
void SetApplicationIdleStep(ApplicationIdleStep step) { idleStep = step; }
bool IsApplicationIdleStepInstalled() { return idleStep != nullptr; }

void MarkRowFound(ItemNode* row)
{
    // Bit 0 records that the row stood in the list when a search began, and higher bits tell the
    // same of earlier searches. For example, 0x02 becomes 0x05. The cast drops the oldest bit, so
    // eight searches are remembered.
    if (row && row->data) RowHistory(row->data) = static_cast<uint8_t>((RowHistory(row->data) << 1) | 1);
}

EntryListBuilder::EntryListBuilder(EntryListWindow* window, void* conversationArgument)
    : listWindow(window), conversation(conversationArgument)
{
    InitItemListState(&foundList);
    foundList.freeData = FreeEntryNodeData;
}

// Covers a builder that never reached Finish. After Finish the open flags are clear and the filter
// is null, so nothing is released twice.
EntryListBuilder::~EntryListBuilder()
{
    CloseFiles();
    if (filter) FreeExtendedGetFilter(filter);
}

void EntryListBuilder::CloseFiles()
{
    filesReady_ = false;
    // Files close in the reverse of their opening order, and each flag is cleared, which lets this
    // run again without effect.
    for (int i = 2; i >= 0; --i) {
        if (rowFilesOpened_[i]) CloseDataFile(kRowFiles[i], rowContext_.Table());
        rowFilesOpened_[i] = false;
    }
    for (int i = 5; i >= 0; --i) {
        if (filesOpened_[i]) CloseDataFile(kBuilderFiles[i], Table());
        filesOpened_[i] = false;
    }
}

// Used when the columns change during a search: it opens only the value files that are not open
// yet and leaves the parent file to OpenRowParentFile.
void EntryListBuilder::OpenRowValueFiles()
{
    // Only a builder whose files opened reads rows; one that failed never steps.
    if (!filesReady_ || !ColumnsReadUserValues()) return;
    for (int i = 0; i < 3; ++i) {
        // A file that does not open leaves its values blank, as rows show them
        // without it.
        if (kRowFiles[i] != kEntryFile && !rowFilesOpened_[i])
            rowFilesOpened_[i] = OpenDataFile(kRowFiles[i], 0, "", 0, rowContext_.Table(), 0) == 0;
    }
}

// Callback for the row reads, called with the builder as its argument. It returns 0 when the
// parent file is open, else the status of the one attempt.
int EntryListBuilder::OpenRowParentFile(void* builder)
{
    auto& self = *static_cast<EntryListBuilder*>(builder);
    if (self.rowFilesOpened_[0]) return 0;
    // Tried once: a file that would not open ends the search (see Step), as it
    // would have ended it at the start.
    if (self.rowParentFileStatus_ == 0) {
        self.rowParentFileStatus_ = OpenDataFile(kEntryFile, 0, "", 0, self.rowContext_.Table(), 0);
        self.rowFilesOpened_[0] = self.rowParentFileStatus_ == 0;
    }
    return self.rowParentFileStatus_;
}

// Brackets Prepare and Fetch. Switching off also copies a failed parent open into status, so it
// has to follow the fetch, whose own status would otherwise hide the failure.
void EntryListBuilder::ReadRowsThroughOwnTable(bool on)
{
    if (!on) {
        SetRowReadTable(nullptr);
        if (rowParentFileStatus_ != 0) status = rowParentFileStatus_;
        return;
    }
    SetRowReadTable(&rowContext_.Table(), &EntryListBuilder::OpenRowParentFile, this);
}

void EntryListBuilder::LoadWindowList() { LoadItemListState(&listWindow->List()); }
void EntryListBuilder::StoreWindowList() { StoreItemListState(&listWindow->List()); }

int EntryListBuilder::Run(int fillFirstPage)
{
    if (UserRecordBuffer.user.rights[0] & kRightSeesOthers) mayAccessOthers = 1;
    firstBatch = 1;
    status = kStatusDone;
    // The value -1 means that Prepare has not positioned a scan. The sounds depend on it, so a
    // search that never started plays none.
    positionStatus = -1;
    if (!listWindow || !listWindow->IsAlive()) return kStatusDone;

    int opened = 0;
    // Opening stops at the first failure. Only files whose flag was set are closed later, so a
    // partial opening is undone correctly.
    for (int i = 0; i < 6 && opened == 0; ++i) {
        if (i == 4 && !needNotesFile) continue;
        if (i == 5 && !needDocumentsFile) continue;
        const char* owner = kBuilderFiles[i] == kUsersFile ? GetUsersFileOwnerName() : "";
        opened |= OpenDataFile(kBuilderFiles[i], 0, owner, 0, Table(), 0);
        filesOpened_[i] = opened == 0;
    }
    for (int i = 0; i < 3 && opened == 0; ++i) {
        if (kRowFiles[i] == kEntryFile || (!needRowValueFiles && !ColumnsReadUserValues())) continue;
        opened |= OpenDataFile(kRowFiles[i], 0, "", 0, rowContext_.Table(), 0);
        rowFilesOpened_[i] = opened == 0;
    }
    status = opened;
    if (status == 0) {
        filesReady_ = true;
        // The status is done unless Prepare sets another, so a Prepare that returns early ends the
        // search.
        status = kStatusDone;
        ReadRowsThroughOwnTable(true);
        Prepare();
        ReadRowsThroughOwnTable(false);
    }
    // The baseline by which TakeFoundNodes notices that other work has changed the window's list.
    expectedCount = listWindow->List().count;
    if (playSounds && status == kStatusDone && positionStatus != -1 && !conversation)
        PlayEventSound(kSoundSearchNoneFound);
    if (!fillFirstPage || status != kStatusRunning) return status;
    // Starting at 18 brings the first batch early: with the scan's batchSteps of 10, the second
    // step reaches 20 and shows its rows. Being nonzero, it also skips the idle step that Step
    // runs at count 0.
    stepCount = 18;
    while (firstBatch == 1 && status == kStatusRunning) Step(4);
    listWindow->NotifyCurrentEntryChanged();
    return status;
}

// Fetches one portion and returns the status, which stays kStatusRunning while there is more to
// read. If the window is gone or the search is over, nothing is fetched.
int EntryListBuilder::Step(int stage)
{
    if (!listWindow->IsAlive() || status != kStatusRunning) return status;
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return status;
    }
    if (firstRecordPending) ShowProgress();
    // The found list has to be current during Fetch, because new and reused rows join whichever
    // list is loaded. foundLoaded_ tells EnsureFoundIndex to read the live list.
    LoadItemListState(&foundList);
    foundLoaded_ = true;
    ReadRowsThroughOwnTable(true);
    Fetch(stage);
    ReadRowsThroughOwnTable(false);
    foundLoaded_ = false;
    StoreItemListState(&foundList);
    firstRecordPending = 0;
    if (stepCount == 0) RunIdleStep();
    ++stepCount;
    stepped = 1;
    const int pageRows = firstBatch ? listWindow->PageRows() : 0;
    // Rows reach the window when the scan ends, at every batchSteps-th step, or once the first
    // page is full. With 25 rows to a page, the 25th found entry shows it at once.
    if (status != kStatusRunning || stepCount % batchSteps == 0 ||
        (firstBatch && pageRows != 0 && foundCount >= pageRows)) {
        LoadWindowList();
        ItemNode* first = TakeFoundNodes();
        if (firstBatch) {
            // Adding to a list keeps the user's row current; the other modes go to the first row
            // found.
            ItemNode* row = combineMode == kCombineAdd ? (walkNode ? walkNode : GetFirstItem())
                                                       : (first ? first : GetFirstItem());
            listWindow->SetCurrentRow(row);
            listWindow->ResetView(row);
            firstBatch = 0;
        } else if (first) {
            if (!listWindow->CurrentRow()) listWindow->SetCurrentRow(first);
            listWindow->Update();
            listWindow->RefreshHeader(1);
        }
        // The key of the first current row is kept so that Finish can tell whether the user has
        // moved to another row since.
        if (!firstKey[0] && listWindow->CurrentRow() && listWindow->CurrentRow()->data) {
            std::memcpy(firstKey, RowEntryId(listWindow->CurrentRow()->data).c_str(), sizeof firstKey);
            firstContact = RowContactNumber(listWindow->CurrentRow()->data);
        }
        StoreWindowList();
        listWindow->UpdateCountsTitle();
        if (listWindow->ParentIsCurrentEntryView()) listWindow->NotifyCurrentEntryChanged();
        ShowProgress();
        // Whatever TakeFoundNodes left behind duplicates rows of the window and is dropped here.
        FreeFoundNodes(0);
        RunIdleStep();
    }
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    return status;
}

// Moves the found rows into the current list, which must be the window's, and returns the first
// one moved or null.
ItemNode* EntryListBuilder::TakeFoundNodes()
{
    // A differing count, say 41 where 40 was expected, means that other work changed the list. The
    // index is then rebuilt and each found row is checked against it; with equal counts that cost
    // is saved.
    const bool check = GetItemCount() != expectedCount;
    if (check) {
        listIndex_.Build(nullptr);
        listIndexed_ = true;
        expectedCount = GetItemCount();
    }
    ItemNode* firstMoved = nullptr;
    for (ItemNode* node = FirstOf(foundList); node;) {
        ItemNode* next = node->next;
        if (check && IsEntryInCurrentList(node)) {
            node = next;
            continue;
        }
        // Both indexes follow the move, and expectedCount grows with it, so the next batch does
        // not mistake these rows for a change made elsewhere.
        if (foundIndexed_) foundIndex_.Remove(node);
        MoveItemFromSavedList(node, &foundList);
        if (listIndexed_) listIndex_.Add(node);
        ++expectedCount;
        if (!firstMoved) firstMoved = node;
        node = next;
    }
    return firstMoved;
}

void EntryListBuilder::FreeFoundNodes(int withPush)
{
    // The current list is always kept aside, so that freeing never drops the list
    // a caller is working on.
    if (!PushItemList()) {
        // withPush only decides whether a failed push is reported.
        if (withPush) ReportError(kPushFailed, 0, 2);
        return;
    }
    LoadItemListState(&foundList);
    FreeItemList();
    StoreItemListState(&foundList);
    // foundIndexed_ stays set, because the emptied index still matches the emptied list.
    foundIndex_.Clear();
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
}

void EntryListBuilder::Finish(int abandon)
{
    if (listWindow && listWindow->IsAlive()) {
        if (!PushItemList()) {
            ReportError(kPushFailed, 0, 2);
        } else {
            // An abandoned search drops the rows not yet shown and skips the sort, but EndScan
            // still runs so that rows held in source are returned.
            if (abandon) {
                FreeFoundNodes(0);
                EndScan();
            } else {
                bool noCurrent = false;
                bool sorted = false;
                if (stepped) {
                    LoadWindowList();
                    // Noted before rows are added, since a window that had no current row must be
                    // told when it gets one.
                    noCurrent = listWindow->CurrentRow() == nullptr;
                    TakeFoundNodes();
                    if (sortAtEnd) {
                        const char* sorting = GetText(kTextSorting);
                        listWindow->SetTitle(sorting ? sorting : "");
                        SortItemList();
                        listWindow->SetTitle("");
                        sorted = true;
                    }
                    StoreWindowList();
                }
                // EndScan may move rows between lists, so the window's list is stored before it
                // and loaded again after it.
                EndScan();
                if (stepped) {
                    LoadWindowList();
                    if (!listWindow->CurrentRow()) listWindow->SetCurrentRow(GetFirstItem());
                    if (listWindow->ParentIsActiveView()) {
                        ItemNode* current = listWindow->CurrentRow();
                        // If the current row is still the one remembered in firstKey, the user has
                        // not moved, and the first row after sorting becomes current. Otherwise
                        // the user's choice stands. In add mode the row that was current before
                        // the search comes back.
                        if (combineMode == kCombineAdd) {
                            if (walkNode) listWindow->SetCurrentRow(walkNode);
                        } else if (!firstKey[0] ||
                                   (current && current->data &&
                                    std::strncmp(RowEntryId(current->data).c_str(), firstKey, sizeof firstKey) == 0 &&
                                    RowContactNumber(current->data) == firstContact)) {
                            listWindow->SetCurrentRow(GetFirstItem());
                        }
                    }
                    if (firstBatch) {
                        listWindow->ResetView(listWindow->CurrentRow());
                    } else if (sorted) {
                        // The sort moved the current row away from the rows shown: it
                        // keeps its place on the screen and the list moves under it.
                        listWindow->ResetTop(listWindow->CurrentRow());
                        listWindow->RefreshHeader(0);
                    } else {
                        listWindow->Update();
                        listWindow->RefreshHeader(0);
                    }
                    StoreWindowList();
                    listWindow->UpdateCountsTitle();
                    if (listWindow->ParentIsCurrentEntryView() || noCurrent)
                        listWindow->NotifyCurrentEntryChanged();
                    StartMarkedEntryRefresh();
                    FreeFoundNodes(0);
                    if (playSounds && positionStatus != -1 && !conversation)
                        PlayEventSound(foundCount ? kSoundSearchSomeFound : kSoundSearchNoneFound);
                }
            }
            if (!PopItemList()) ReportError(kPopFailed, 0, 1);
        }
        listWindow->SetTitle("");
    }
    // The files and the filter are released even when the window is already gone.
    CloseFiles();
    if (filter) {
        FreeExtendedGetFilter(filter);
        filter = nullptr;
    }
}

void EntryListBuilder::MergeResults(ItemListState* source, int mode)
{
    combineMode = mode;
    merged = 1;
    MergeIntoPool(*listWindow, source, mode, &walkNode, &sortAtEnd);
    // The merge moved rows between list and pool, so both indexes are out of date and are rebuilt
    // at their next use.
    listIndexed_ = poolIndexed_ = false;
    expectedCount = listWindow->List().count;
}

void EntryListBuilder::RestoreSourceEntries(ItemListState* source)
{
    // Only this mode hands the old pool over to source, so the others have nothing to return.
    if (combineMode == kCombineWithin) ReturnSourceToPool(source);
}

int EntryListBuilder::DefineEntryExtract()
{
    // In the record's order: neighbours join into one field of the request.
    static const int kFields[][2] = {{8, 2},  {10, 12}, {22, 2},   {24, 24}, {48, 2},
                                     {50, 2}, {52, 60}, {132, 2}, {422, 40}, {502, 2}};
    // Each pair is an offset and a length. The first seven adjoin and cover bytes 8 to 111 without
    // a gap, since 8 + 2 is 10, 10 + 12 is 22, and so on up to 52 + 60.
    for (const auto& f : kFields) AddExtractorField(filter, f[0], f[1]);
    return AddColumnExtract(CurrentListState->columnCount, CurrentListState->columns);
}

// Requests the entry fields that the columns show and returns how many were added. A combined
// column is followed into its parts by recursion.
int EntryListBuilder::AddColumnExtract(int count, const ColumnDefinition* columns)
{
    int added = 0;
    for (int i = 0; i < count; ++i) {
        const ColumnDefinition& column = columns[i];
        if ((column.source & kSourceMask) == kSourceCombined && column.subFields) {
            added += AddColumnExtract(column.subFields->count, column.subFields->fields);
            continue;
        }
        if ((column.source & kSourceMask) != kSourceEntryField) continue;
        const int offset = ColumnFieldOffset(column);
        const int length = static_cast<int>(std::min<uint32_t>(column.length, kEntryRecordSize - offset));
        // A column at offset 52 takes its bytes from 902 instead, in the length the column gives.
        if (offset == 52) {
            AddExtractorField(filter, 902, static_cast<int>(column.length));
        } else if (offset == 22 || offset == 24 || offset == 422 || offset == 502) {
            continue;
        } else if (offset >= 0 && offset < static_cast<int>(kEntryFilePartSize)) {
            AddExtractorField(filter, offset, std::min(length, static_cast<int>(kEntryFilePartSize) - offset));
        } else {
            continue;
        }
        ++added;
    }
    return added;
}

// The indexes are built at first use, so a search that never looks up a row does not pay for them.
void EntryListBuilder::EnsureListIndex()
{
    if (listIndexed_) return;
    listIndex_.Build(&listWindow->List());
    listIndexed_ = true;
}

void EntryListBuilder::EnsureFoundIndex()
{
    if (foundIndexed_) return;
    // While a step fetches, the found list is the current list and its record is
    // out of date.
    foundIndex_.Build(foundLoaded_ ? nullptr : &foundList);
    foundIndexed_ = true;
}

void EntryListBuilder::EnsurePoolIndex()
{
    if (poolIndexed_) return;
    poolIndex_.Build(&CurrentListState->items);
    poolIndexed_ = true;
}

ItemNode* EntryListBuilder::FindSourceNode(const char* entryId, uint16_t contactNumber)
{
    // In replace mode the old rows are already in the pool, so the lookup is worth its cost only
    // when the scan may meet an entry twice.
    if (combineMode == kCombineReplace && !checkFoundDuplicates) return nullptr;
    // Rows found but not yet shown are tried first, then the rows in the window.
    EnsureFoundIndex();
    if (ItemNode* row = foundIndex_.Find(entryId, contactNumber)) return row;
    EnsureListIndex();
    return listIndex_.Find(entryId, contactNumber);
}

ItemNode* EntryListBuilder::FindBufferedEntryNode()
{
    EnsurePoolIndex();
    return poolIndex_.Find(EntryBuffer.key.IDentification, EntryBuffer.key.Contact_Number);
}

int EntryListBuilder::IsEntryInCurrentList(const ItemNode* row)
{
    EnsureListIndex();
    return listIndex_.Find(RowEntryId(row->data).c_str(), RowContactNumber(row->data)) != nullptr;
}

// Returns the row of the buffered entry, or null if it has none. Only a row taken from the pool is
// also written to out; one already listed leaves out unchanged.
ItemNode* EntryListBuilder::TakeCurrentEntryNode(ItemNode** out)
{
    if (ItemNode* row = FindSourceNode(EntryBuffer.key.IDentification, EntryBuffer.key.Contact_Number))
        return row;
    ItemNode* parked = TakeBufferedParkedNode();
    if (parked && out) *out = parked;
    return parked;
}

ItemNode* EntryListBuilder::TakeBufferedParkedNode()
{
    EnsurePoolIndex();
    ItemNode* row = poolIndex_.Take(EntryBuffer.key.IDentification, EntryBuffer.key.Contact_Number);
    return row ? MoveParkedNode(row) : nullptr;
}

ItemNode* EntryListBuilder::TakeParkedNode(ItemNode* row)
{
    // The row must leave the pool index before it leaves the pool, or a later lookup would return
    // a row that is no longer there.
    poolIndex_.Remove(row);
    return MoveParkedNode(row);
}

ItemNode* EntryListBuilder::MoveParkedNode(ItemNode* row)
{
    // The row joins the current list, so the found list must be loaded when this is called.
    MoveItemFromSavedList(row, &CurrentListState->items);
    if (foundIndexed_) foundIndex_.Add(row);
    return row;
}

ItemNode* EntryListBuilder::NextEntryNode()
{
    // An existing row is reused before a new one is built, which also keeps an entry from
    // appearing twice. A new list has no earlier rows to look for.
    if (combineMode != kCombineNewList) {
        ItemNode* parked = nullptr;
        if (ItemNode* row = TakeCurrentEntryNode(&parked)) return row;
    }
    ItemNode* row = AppendEntryRow(kRowQuick);
    if (!row) return nullptr;
    ++rowsBuilt;
    if (foundIndexed_) foundIndex_.Add(row);
    return row;
}

void EntryListBuilder::ShowProgress()
{
    std::string dots;
    // The title cycles through one to twelve dots: a counter of 0 gives one dot, 11 gives twelve,
    // and then it starts again at 0. A negative counter shows none.
    if (progressDots >= 0) dots.assign(progressDots + 1, '.');
    const char* format = GetText(progressTextId);
    std::string title = format ? format : "%s";
    const size_t at = title.find("%s");
    if (at != std::string::npos) title.replace(at, 2, dots);
    listWindow->SetTitle(title);
    if (++progressDots > 11) progressDots = 0;
}

// Chooses the limits of one read call: out[0] for records passed over and out[1] for records
// returned. A higher stage reads more per call. Waiting input forces 2 and 1, so the call returns
// quickly.
void EntryListBuilder::GetStepCodes(int stage, uint16_t out[2], int keyed)
{
    if (IsListInputWaiting()) stage = 0;
    switch (stage) {
        case 0:
        case 1: out[0] = 2; out[1] = 1; break;
        case 2: out[0] = keyed ? 2 : 3; out[1] = keyed ? 2 : 3; break;
        case 3: out[0] = keyed ? 2 : 4; out[1] = keyed ? 2 : 4; break;
        case 4:
            if (keyed) {
                out[0] = 2;
                out[1] = firstRecordPending ? 4 : 5;
            } else {
                out[0] = 5;
                out[1] = firstRecordPending ? 9 : 10;
            }
            break;
        default: break;
    }
}

// ---- The running search ----------------------------------------------------------------

int StepCurrentSearch(int stage)
{
    // A step runs idle passes and may show a message box, whose loop idles too:
    // an idle pass inside a step must not step the search again.
    static bool stepping = false;
    if (!CurrentSearch) return 0;
    if (stepping) return 1;
    stepping = true;
    // Returns 1 while the search goes on. Any other status, failure included, ends it with a
    // normal Finish, so the rows found so far are still shown.
    const int result = CurrentSearch->Step(stage);
    stepping = false;
    if (result == kStatusRunning) return 1;
    EndCurrentSearch(0);
    return 0;
}

void EndCurrentSearch(int abandon)
{
    if (!CurrentSearch) return;
    EntryListBuilder* search = CurrentSearch;
    // CurrentSearch stays set during Finish, so work that Finish starts still sees a search.
    search->Finish(abandon);
    CurrentSearch = nullptr;
    delete search;
}

ItemListState* GetSearchFoundList() { return CurrentSearch ? &CurrentSearch->foundList : nullptr; }

void NotifySearchColumnsChanged()
{
    if (!CurrentSearch) return;
    // The files are opened first, so that they are ready when rows are read for the new columns.
    CurrentSearch->OpenRowValueFiles();
    CurrentSearch->ColumnsChanged();
}

// A search counts as running only after it has merged or cleared the window's list;
// HasCurrentSearch answers as soon as the builder exists.
int IsAddressBookSearchRunning() { return CurrentSearch ? CurrentSearch->merged : 0; }
int HasCurrentSearch() { return CurrentSearch ? 1 : 0; }

// Merges for callers without a builder. They collect rows themselves and then call
// EndMergeFoundEntries with the same source and mode, which returns the source rows and sorts.
ItemNode* MergeFoundEntries(EntryListWindow& window, ItemListState* source, int mode)
{
    ItemNode* walk = nullptr;
    int sortAtEnd = 1;
    MergeIntoPool(window, source, mode, &walk, &sortAtEnd);
    window.ResetTop(walk);
    return walk;
}

void EndMergeFoundEntries(EntryListWindow& window, ItemNode* current, ItemListState* source,
                          int mode)
{
    if (mode == kCombineWithin) ReturnSourceToPool(source);
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    LoadItemListState(&window.List());
    // The row is picked before sorting, so the first row collected becomes current, wherever the
    // sort places it.
    if (mode == kCombineWithin || mode == kCombineReplace) current = GetFirstItem();
    SortItemList();
    window.SetCurrentRow(current);
    StoreItemListState(&window.List());
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    window.ResetTop(current);
}

// Steps the list back by one search, using bit 0 of each row's history.
void UndoLastSearch(EntryListWindow& window)
{
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    ItemListState& pool = CurrentListState->items;
    LoadItemListState(&window.List());
    for (ItemNode* node = GetFirstItem(); node;) {
        ItemNode* next = node->next;
        uint8_t& history = RowHistory(node->data);
        // History 0x03 was listed before the undone search and stays, now as 0x01. History 0x02
        // came out of the pool and returns there. History 0x00 was new with that search and is
        // deleted.
        if (history & 1) {
            history >>= 1;
        } else if (history & 0x7E) {
            MoveItemToSavedList(node, &pool);
        } else {
            if (window.CurrentRow() == node) window.SetCurrentRow(nullptr);
            DeleteItem(node);
        }
        node = next;
    }
    // The rows just parked were found by the undone search: they go back one
    // search in the pool's time too, so only rows parked by it return.
    StoreItemListState(&window.List());
    LoadItemListState(&pool);
    std::vector<ItemNode*> back;
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
        uint8_t& history = RowHistory(node->data);
        const bool wasShown = history & 1;
        history >>= 1;
        // These rows are gathered first and moved later, because a move needs the window's list
        // loaded while this loop walks the pool.
        if (wasShown) back.push_back(node);
    }
    StoreItemListState(&pool);
    LoadItemListState(&window.List());
    for (ItemNode* node : back) MoveItemFromSavedList(node, &pool);
    SortItemList();
    window.SetCurrentRow(GetFirstItem());
    StoreItemListState(&window.List());
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    window.ResetView(window.CurrentRow());
}

// ---- The plain scan ------------------------------------------------------------------

int EntryListBuilder::RunEntryBatch(int stage, int keyed)
{
    blankReady_ = false;
    uint16_t limits[2];
    GetStepCodes(stage, limits, keyed);
    // Once the first page is shown, a physical scan asks for more records per call
    // (and lets more be passed over): each call costs as much as tens of records.
    // Input waiting still gets its call of one record.
    if (!keyed && !firstBatch && limits[1] > 1 && recordsPerCallScale > 1) {
        // With a scale of 4, for example, limits of 5 and 10 become 20 and 40. The first page
        // keeps the small limits so that it appears soon.
        limits[0] = static_cast<uint16_t>(limits[0] * recordsPerCallScale);
        limits[1] = static_cast<uint16_t>(limits[1] * recordsPerCallScale);
    }
    uint32_t length = 0;
    return RunExtendedGet(keyed ? rm::kExtendedGetNext : rm::kExtendedStepNext, -1, kEntryFile, filter,
                          nullptr, &length, keyBuffer, keyed ? keyNumber : 0, limits, Table());
}

// Puts the next record into EntryBuffer: first the one read while positioning, then those of the
// batch. It returns false when the batch is used up.
bool EntryListBuilder::LoadBatchRecord(bool& pending, const EntryRecord* first)
{
    if (pending) {
        pending = false;
        std::memcpy(&EntryBuffer, first, sizeof(EntryRecord));
        return true;
    }
    // Every record of a batch starts from the same blank record: making one per
    // record read the clock and the time zone once per row.
    if (!blankReady_) {
        InitEntryRecord(&blankRecord_);
        blankReady_ = true;
    }
    // Copying the whole record per row cost a twentieth of a List All. Within one
    // batch, where no other work runs between the rows, a builder whose rows only
    // read the buffer blanks just the extracted fields (a short record leaves some
    // of them unwritten) and, after a parent's merge, the merged ones.
    if (blankButFields_ && filter) {
        BlankExtractedFields(filter, &EntryBuffer, &blankRecord_, sizeof(EntryRecord));
        // The merge counter shows whether a parent's fields were written into the buffer since the
        // last record; they must not carry over into this one.
        if (ParentEntryMerges() != parentMergesSeen_) ResetParentEntryFields(&EntryBuffer, blankRecord_);
    } else {
        std::memcpy(&EntryBuffer, &blankRecord_, sizeof(EntryRecord));
    }
    parentMergesSeen_ = ParentEntryMerges();
    // The short way is allowed from the second extracted record on, and only if the callback
    // leaves the buffer unchanged. The first always gets the full copy.
    blankButFields_ = takeOnlyReads_;
    return NextExtractedRecord(filter, kEntryFile, &EntryBuffer, nullptr, Table()) == 0;
}

int EntryListBuilder::FetchEntryBatch(int stage, int keyed, const EntryRecord* first,
                                      const std::function<bool()>& take, bool takeOnlyReads)
{
    int runStatus = 0;
    bool pending = firstRecordPending;
    // Other work may have used the buffer since the last batch.
    blankButFields_ = false;
    takeOnlyReads_ = takeOnlyReads;
    // A done status may still come with records, so these are taken before it is returned; any
    // other failure returns at once.
    if (!pending && (runStatus = RunEntryBatch(stage, keyed)) != 0 && runStatus != kStatusDone) return runStatus;
    if (!pending) PrefetchParkedRows();
    while (LoadBatchRecord(pending, first))
        if (!take()) return kStatusDone;
    return runStatus;
}

void EntryListBuilder::PrefetchParkedRows()
{
    if (!poolIndexed_ || combineMode == kCombineNewList) return;
    // Extracted records hold only the requested fields, so the places of the key parts come from
    // the filter, not from the record layout.
    const int idPlace = ExtractedFieldPlace(filter, offsetof(EntryRecord, key.IDentification));
    const int contactPlace = ExtractedFieldPlace(filter, offsetof(EntryRecord, key.Contact_Number));
    if (idPlace < 0 || contactPlace < 0) return;
    const uint32_t idEnd = static_cast<uint32_t>(idPlace) + sizeof EntryBuffer.key.IDentification;
    const uint32_t contactEnd = static_cast<uint32_t>(contactPlace) + sizeof(uint16_t);
    ForEachPendingExtractedRecord(filter, [&](const uint8_t* bytes, uint32_t size) {
        // A record too short to hold the whole key is passed over. This pass only prepares
        // lookups, so skipping one loses no result.
        if (size < idEnd || size < contactEnd) return;
        uint16_t contact;
        std::memcpy(&contact, bytes + contactPlace, sizeof contact);
        poolIndex_.Prefetch(reinterpret_cast<const char*>(bytes + idPlace), contact);
    });
}

void EntryListBuilder::CollectBufferedEntry()
{
    ItemNode* row;
    // Searching within a list accepts only entries whose row is waiting in the pool; anything else
    // is ignored, and no new row is built.
    if (combineMode == kCombineWithin) {
        row = TakeBufferedParkedNode();
    } else {
        row = NextEntryNode();
    }
    if (row) {
        // walkNode follows the latest row, except in add mode, where it must keep the row that was
        // current before.
        walkNode = combineMode == kCombineAdd ? walkNode : row;
        ++foundCount;
    }
}

EntryScanBuilder::EntryScanBuilder(EntryListWindow* window, int mode)
    : EntryListBuilder(window, nullptr),
      record_(static_cast<EntryRecord*>(AllocateMemory(sizeof(EntryRecord))))
{
    combineMode = mode;
    batchSteps = 10;
    recordsPerCallScale = kScanRecordsPerCallScale;
    // The scan walks the file record by record, so the lookup for duplicates is left out in
    // replace mode.
    checkFoundDuplicates = 0;
    InitItemListState(&source_);
    source_.freeData = FreeEntryNodeData;
}

EntryScanBuilder::~EntryScanBuilder()
{
    // Frees the rows that EndScan did not return to the pool.
    FreeSavedItemList(&source_);
    FreeMemory(record_);
}

void ClearEntryList(EntryListWindow& window)
{
    // The window lets go of its rows before they are freed, so it keeps no pointers to them. The
    // pool is emptied too, so no earlier row can return.
    window.ForgetRows();
    FreeSavedItemList(&CurrentListState->items);
    FreeSavedItemList(&window.List());
    window.ResetView(nullptr);
}

void EntryScanBuilder::Prepare()
{
    if (!record_) return;
    if (combineMode == kCombineNewList) {
        ClearEntryList(*listWindow);
        merged = 1;
    } else {
        MergeResults(&source_, combineMode);
    }
    filter = CreateExtendedGetFilter(1, 2);
    // Without a filter or a record buffer, the status is still the done value set by Run, and the
    // search ends.
    if (!filter) return;
    AddExcludedKindTerms(filter, '4', 0);
    DefineEntryExtract();
    physicalScan = 1;
    InitEntryRecord(record_);
    uint32_t length = sizeof(EntryRecord);
    // Reads the first record in physical order; its status decides whether the search runs at all.
    status = StepFirstRecord(kEntryFile, record_, &length, Table());
    positionStatus = status;
}

void EntryScanBuilder::Fetch(int stage)
{
    // The parent is kept before any test, so contacts can use it even when the entry itself is not
    // listed. The callback must only read EntryBuffer, as the final argument promises, or
    // leftovers would show in later rows.
    status = FetchEntryBatch(stage, 0, record_, [this] {
        // Contacts follow their entry in the file: the entry just read is their parent.
        KeepScannedParentEntry();
        const char kind = EntryBuffer.RecType[0];
        if (kind == '4' || kind == '5' || !KindIncluded()) return true;
        if (CanAccessRecordOwner(EntryBuffer.privateFlag, EntryBuffer.owner, mayAccessOthers))
            CollectBufferedEntry();
        return true;
    }, true);
}

void EntryScanBuilder::EndScan() { RestoreSourceEntries(&source_); }

void EntryScanBuilder::ColumnsChanged()
{
    if (!filter) return;
    // The old field requests are cleared first; otherwise the new columns would be added to those
    // no longer shown.
    ResetExtractorFields(filter);
    DefineEntryExtract();
}
