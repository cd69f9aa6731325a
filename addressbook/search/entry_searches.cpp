/*
 * Searches the entry file by last name or by entry id, either along a key or through the whole
 * file in physical order. Prepare splits the search text into a range, picks the kind of scan,
 * builds the read filter and positions on the first record; Fetch reads batches and lets the
 * subclass's Accept decide on each entry; EndScan restores the source rows. An id search that
 * narrows the list reads no file and walks the parked rows instead.
 */
#include "addressbook/search/entry_searches.h"

#include "addressbook/list/entry_rows.h"
#include "addressbook/search/search_text.h"
#include "core/memory.h"
#include "core/range_text.h"
#include "core/search_patterns.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "framework/item_list.h"
#include "platform/recordmanager/record_manager_codes.h"

#include <cstring>
#include <string>

// Holds the combine mode of the search that finished last; the EndScan methods of the searches set
// it.
int LastCombineMode = kCombineReplace;

namespace {

constexpr int kEntryKey = 0;
constexpr int kNameKey = 1;
constexpr int kComparedEqual = 33;  // through the alternate collating sequence
constexpr int kComparedGreaterOrEqual = 37;
constexpr uint16_t kHighestContactNumber = 59999;

}  // namespace

bool EntryAccessAllowed(const EntryRecord& entry, int mayAccessOthers)
{
    return CanAccessRecordOwner(entry.privateFlag, entry.owner, mayAccessOthers) == 1;
}

KeyedEntrySearch::KeyedEntrySearch(EntryListWindow* window, int mode, int key)
    : EntryListBuilder(window, nullptr),
      record_(static_cast<EntryRecord*>(AllocateMemory(sizeof(EntryRecord))))
{
    combineMode = mode;
    batchSteps = 10;
    checkFoundDuplicates = 0;
    keyNumber = key;
    InitItemListState(&source_);
    source_.freeData = FreeEntryNodeData;
}

KeyedEntrySearch::~KeyedEntrySearch()
{
    FreeSavedItemList(&source_);
    FreeMemory(record_);
}

// The physical scan steps from the first record of the file; otherwise the read starts at the
// first key not below keyBuffer. Prepare must therefore have set physicalScan and keyBuffer before
// this call.
void KeyedEntrySearch::Position()
{
    InitEntryRecord(record_);
    uint32_t length = sizeof(EntryRecord);
    if (physicalScan)
        status = StepFirstRecord(kEntryFile, record_, &length, Table());
    else
        status = GetRecord(rm::kGetGreaterOrEqual, kEntryFile, record_, &length, keyBuffer, keyNumber, 0,
                           Table());
    positionStatus = status;
}

// Accept answers above 0 to take the entry, 0 to skip it and below 0 to end the scan; the lambda
// turns the last into false.
void KeyedEntrySearch::Fetch(int stage)
{
    status = FetchEntryBatch(stage, !physicalScan, record_, [this] {
        const int accepted = Accept();
        if (accepted > 0) CollectBufferedEntry();
        return accepted >= 0;
    }, true);
}

void KeyedEntrySearch::EndScan()
{
    LastCombineMode = combineMode;
    RestoreSourceEntries(&source_);
}

// The extract names the fields the filtered reads return, so it is rebuilt when the columns
// change. Without a filter there is nothing to rebuild.
void KeyedEntrySearch::ColumnsChanged()
{
    if (!filter) return;
    ResetExtractorFields(filter);
    DefineEntryExtract();
}

LastNameSearch::LastNameSearch(EntryListWindow* window, const LastNameSearchCriteria& criteria)
    : KeyedEntrySearch(window, criteria.combineMode, kNameKey), criteria_(criteria)
{
    batchSteps = 5;
}

void LastNameSearch::Prepare()
{
    if (!record_) return;
    criteria_.text[sizeof criteria_.text - 1] = '\0';
    SplitRangeText(criteria_.from, criteria_.to, criteria_.text, kLastNameSize);
    // A pattern can match names anywhere in key order, so the key gives neither a start nor an end
    // and the whole file is scanned.
    physicalScan = ContainsWildcard(criteria_.from);
    MergeResults(&source_, combineMode);

    filter = CreateExtendedGetFilter(1, 2);
    if (!filter) return;
    const char person[2] = {'I', '\0'};
    // The flag after the comparison code is 1 when another term follows and 0 on the last one; the
    // lower bound is added only for a key scan.
    AddFilterTerm(filter, kFilterZString, 2, offsetof(EntryRecord, nameKind), kComparedEqual,
                  physicalScan ? 0 : 1, person);
    if (!physicalScan)
        AddFilterTerm(filter, kFilterZString, kLastNameSize, offsetof(EntryRecord, Last_Name),
                      kComparedGreaterOrEqual, 0, criteria_.from);
    DefineEntryExtract();

    // The name key: its kind ("I", 2 bytes) and the name.
    std::memset(keyBuffer, 0, sizeof keyBuffer);
    // For "Smith" the key is 'I', a zero byte and then the name from offset 2. The bytes cleared
    // above supply the terminators.
    keyBuffer[0] = 'I';
    std::memcpy(keyBuffer + 2, criteria_.from, strnlen(criteria_.from, kLastNameSize - 1));
    Position();
}

// In key order the scan starts at the lower bound, so the first mismatch lies past the range and
// ends it: with Adams to Baker, Carter gives -1. A physical scan has no order, so there Carter
// gives 0 and reading goes on.
int LastNameSearch::Accept() const
{
    const std::string name = FieldText(EntryBuffer.Last_Name, sizeof EntryBuffer.Last_Name);
    if (EntryBuffer.nameKind[0] != 'I' || MatchSearchText(criteria_.from, criteria_.to, name.c_str()) != 0)
        return physicalScan ? 0 : -1;
    if (EntryBuffer.RecType[0] == '5') return 0;
    const uint16_t contact = EntryBuffer.key.Contact_Number;
    // Contact number 0 is the individual itself and 1 to 59999 are contacts; each group has its
    // own include flag, and higher numbers are skipped.
    if (contact == 0 ? !criteria_.includeIndividuals
                     : contact > kHighestContactNumber || !criteria_.includeContacts)
        return 0;
    return EntryAccessAllowed(EntryBuffer, mayAccessOthers) ? 1 : 0;
}

EntryIdSearch::EntryIdSearch(EntryListWindow* window, const EntryIdSearchCriteria& criteria)
    : KeyedEntrySearch(window, criteria.combineMode, kEntryKey), criteria_(criteria)
{
}

bool EntryIdSearch::Matches(const char* id) const
{
    const std::string text = FieldText(id, kEntryIdSize);
    return MatchSearchText(criteria_.from, criteria_.to, text.c_str()) == 0;
}

// Kinds other than '1', '2' and '3' are refused whatever the criteria say.
bool EntryIdSearch::KindIncluded(char kind) const
{
    return kind == '1'   ? criteria_.includeCompanies != 0
           : kind == '2' ? criteria_.includeIndividuals != 0
           : kind == '3' ? criteria_.includeContacts != 0
                         : false;
}

void EntryIdSearch::Prepare()
{
    if (!record_) return;
    criteria_.text[sizeof criteria_.text - 1] = '\0';
    SplitRangeText(criteria_.from, criteria_.to, criteria_.text, kEntryIdSize);
    MergeResults(&source_, combineMode);
    // These modes choose among rows already listed, which MergeResults has parked. The running
    // status is set so that Fetch still gets its turn, without a filter or a first record.
    if (combineMode == kCombineWithin || combineMode == kCombineKeepMarked) {
        poolPass_ = true;
        status = kStatusRunning;
        return;
    }
    physicalScan = ContainsWildcard(criteria_.from);
    filter = CreateExtendedGetFilter(1, 2);
    if (!filter) return;
    // Alternate addresses and Default Entries are never listed.
    AddExcludedKindTerms(filter, '4', physicalScan ? 0 : 1);
    if (!physicalScan)
        AddFilterTerm(filter, kFilterZString, kEntryIdSize, offsetof(EntryRecord, key),
                      kComparedGreaterOrEqual, 0, criteria_.from);
    DefineEntryExtract();

    // The entry key: the id (24 bytes) and contact number 0.
    std::memset(keyBuffer, 0, sizeof keyBuffer);
    std::memcpy(keyBuffer, criteria_.from, strnlen(criteria_.from, kEntryIdSize - 1));
    Position();
}

// A mismatch ends a key scan but only skips the entry in a physical scan. The kind and access
// tests give 0, since later ids may still qualify.
int EntryIdSearch::Accept() const
{
    if (!Matches(EntryBuffer.key.IDentification)) return physicalScan ? 0 : -1;
    if (!KindIncluded(EntryBuffer.RecType[0])) return 0;
    return EntryAccessAllowed(EntryBuffer, mayAccessOthers) ? 1 : 0;
}

void EntryIdSearch::Fetch(int stage)
{
    if (!poolPass_) {
        KeyedEntrySearch::Fetch(stage);
        return;
    }
    // The pool is handled in a single step, starting from its first row, as the head may stand
    // further along.
    ItemNode* row = CurrentListState->items.head;
    while (row && row->previous) row = row->previous;
    while (row) {
        // The successor is saved before TakeParkedNode takes the row out of the pool. The count is
        // raised here because these rows do not pass through CollectBufferedEntry.
        ItemNode* next = row->next;
        if (row->data && KindIncluded(RowKind(row->data)) && Matches(RowEntryId(row->data).c_str())) {
            TakeParkedNode(row);
            ++foundCount;
        }
        row = next;
    }
    status = kStatusDone;
}
