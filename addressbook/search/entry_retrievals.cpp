/*
 * Adds entries that are related to the listed ones or named exactly. FindEntryByIdAndContact does
 * its work in one call, from the pool or from the entry file depending on the combine mode. The
 * EntryRetrieval classes run as list builders: Prepare notes the ids and contact numbers of the
 * rows concerned, Fetch handles one noted row per step, and the subclass's Retrieve reads the
 * related entries into EntryBuffer and collects them.
 */
#include "addressbook/search/entry_retrievals.h"

#include <cstring>

#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/search/search_text.h"
#include "core/error_report.h"
#include "core/range_text.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/item_list.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

constexpr uint16_t kHighestContactNumber = 59999;
constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;

bool SameId(const char* a, const char* b) { return std::strncmp(a, b, kEntryIdSize) == 0; }

}  // namespace

// The id may be a range or pattern, split into from and to; from serves as the key of the file
// read, and the record found is then matched against both.
int FindEntryByIdAndContact(EntryListWindow* window, const ExactEntryCriteria& criteria)
{
  if (!window || !window->IsAlive()) return 0;
  char from[kEntryIdSize], to[kEntryIdSize];
  char id[kEntryIdSize + 1] = {};
  std::memcpy(id, criteria.id, strnlen(criteria.id, kEntryIdSize));
  SplitRangeText(from, to, id, kEntryIdSize);
  const int mode = criteria.combineMode;

  ItemListState source{};
  InitItemListState(&source);
  source.freeData = FreeEntryNodeData;
  MergeFoundEntries(*window, &source, mode);
  if (!PushItemList()) {
    ReportError(kPushFailed, 0, 2);
    return 0;
  }
  ItemNode* found = nullptr;
  // These two modes narrow the existing list, so the row can come only from those
  // MergeFoundEntries has parked, and the entry file is not read.
  if (mode == kCombineWithin || mode == kCombineKeepMarked) {
    ItemListState& pool = CurrentListState->items;
    // The pool's head may stand in the middle of the chain, so the walk first goes back to the
    // first row.
    ItemNode* row = pool.head;
    while (row && row->previous) row = row->previous;
    for (; row && !found; row = row->next) {
      if (!row->data || RowContactNumber(row->data) != criteria.contactNumber) continue;
      const std::string rowId = FieldText(RowEntryId(row->data).c_str(), kEntryIdSize);
      if (MatchSearchText(from, to, rowId.c_str()) == 0) found = row;
    }
    if (found) {
      LoadItemListState(&window->List());
      MoveItemFromSavedList(found, &pool);
      StoreItemListState(&window->List());
    }
  } else if (OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 0) == 0) {
    char key[256] = {};
    const EntryKey entryKey = MakeEntryKey(from, criteria.contactNumber);
    std::memcpy(key, &entryKey, sizeof entryKey);
    const bool read = ReadEntryByKey(MainFileTable(), from, criteria.contactNumber, rm::kGetEqual, EntryBuffer);
    const std::string entryId(EntryBuffer.key.IDentification,
                              strnlen(EntryBuffer.key.IDentification, kEntryIdSize));
    // The entry must match the id and the contact number, must not be of type '4', and must be one
    // the user may see; otherwise the result is 0.
    if (read && MatchSearchText(from, to, entryId.c_str()) == 0 &&
        EntryBuffer.key.Contact_Number == criteria.contactNumber && EntryBuffer.RecType[0] != '4' &&
        CanAccessRecordOwner(EntryBuffer.privateFlag, EntryBuffer.owner,
                             UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate) == 1) {
      LoadItemListState(&window->List());
      found = TakeOrAddEntryRow(mode, 1, 0, key);
      StoreItemListState(&window->List());
    }
    CloseDataFile(kEntryFile, MainFileTable());
  }
  if (!PopItemList()) ReportError(kPopFailed, 0, 1);
  // The merge is closed after the caller's item list is back in place, and the found row becomes
  // current only after that.
  EndMergeFoundEntries(*window, found, &source, mode);
  FreeSavedItemList(&source);
  if (found) window->SetCurrentRow(found);
  window->UpdateCountsTitle();
  return found ? 1 : 0;
}

EntryRetrieval::EntryRetrieval(EntryListWindow* window) : EntryListBuilder(window, nullptr)
{
  batchSteps = 10;
  checkFoundDuplicates = 0;
  InitItemListState(&source_);
  source_.freeData = FreeEntryNodeData;
}

// The rows are noted by id and contact number before MergeResults, which may rearrange the list
// they come from. When no row qualifies, it returns before the merge and leaves the list alone.
void EntryRetrieval::Prepare()
{
  if (!PushItemList()) return;
  LoadItemListState(&listWindow->List());
  const bool anyMarked = HasMarkedItems();
  for (ItemNode* row = GetFirstItem(); row; row = row->next) {
    if (!row->data || (anyMarked && !(row->flags & kItemMarked))) continue;
    const uint16_t contact = RowContactNumber(row->data);
    if (Wanted(contact))
      rows_.push_back({FieldText(RowEntryId(row->data).c_str(), kEntryIdSize), contact});
  }
  StoreItemListState(&listWindow->List());
  PopItemList();
  if (rows_.empty()) return;
  MergeResults(&source_, kCombineAdd);
  status = kStatusRunning;
}

bool EntryRetrieval::ReadEntry(const char* id, uint16_t contactNumber, int operation)
{
  return ReadEntryByKey(Table(), id, contactNumber, operation, EntryBuffer);
}

void EntryRetrieval::Fetch(int)
{
  while (next_ < rows_.size()) {
    const Listed& row = rows_[next_++];
    // A row the user removed meanwhile brings nothing.
    if (!FindSourceNode(row.id.c_str(), row.contactNumber)) continue;
    // A false result moves next_ to the end, so the status below becomes done and the remaining
    // rows are dropped. Rows that are no longer listed are passed over within the same step.
    if (!Retrieve(row)) next_ = rows_.size();
    break;
  }
  status = next_ < rows_.size() ? kStatusRunning : kStatusDone;
}

void EntryRetrieval::EndScan() { RestoreSourceEntries(&source_); }

// Each read asks for the last contact number plus 1, so the loop does not depend on the file
// position. With contacts 0, 1 and 4 it asks for 0, 1, 2 (which finds 4) and 5, which finds
// another id or nothing and ends it. Stopping above 59999 also keeps the 16-bit sum from wrapping.
bool RetrieveContactsSearch::Retrieve(const Listed& row)
{
  for (bool found = ReadEntry(row.id.c_str(), 0, rm::kGetGreaterOrEqual); found;
       found = ReadEntry(row.id.c_str(), static_cast<uint16_t>(EntryBuffer.key.Contact_Number + 1),
                         rm::kGetGreaterOrEqual)) {
    if (!SameId(EntryBuffer.key.IDentification, row.id.c_str()) ||
        EntryBuffer.key.Contact_Number > kHighestContactNumber)
      break;
    if (CanAccessRecordOwner(EntryBuffer.privateFlag, EntryBuffer.owner, mayAccessOthers) != 1) continue;
    const int before = foundCount;
    CollectBufferedEntry();
    // An unchanged foundCount means the entry was not taken up, and that ends the whole retrieval,
    // not just this row.
    if (foundCount == before) return false;
  }
  return true;
}

// A missing or inaccessible parent is skipped with true, so the other rows are still handled;
// false is left for an entry that could not be collected.
bool RetrieveParentsSearch::Retrieve(const Listed& row)
{
  if (!ReadEntry(row.id.c_str(), 0, rm::kGetEqual)) return true;
  if (CanAccessRecordOwner(EntryBuffer.privateFlag, EntryBuffer.owner, mayAccessOthers) != 1) return true;
  const int before = foundCount;
  CollectBufferedEntry();
  return foundCount > before;
}
