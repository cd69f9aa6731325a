/*
 * Searches the entry file for individuals and contacts whose last name matches a text or range,
 * and hands the accepted ones to the list builder. Prepare picks the access path, builds the
 * filter and reads a first record; Fetch then works in batches, passing each record through
 * Accept. EntryBuffer is shared by Fetch, Accept and the row building, so a record must be judged
 * and collected before the next is extracted.
 */
#include "addressbook/list/last_name_search.h"

#include "addressbook/list/entry_rows.h"
#include "addressbook/list/search_text.h"
#include "core/memory.h"
#include "core/range_text.h"
#include "core/search_patterns.h"
#include "data/record_calls.h"
#include "framework/item_list.h"
#include "platform/recordmanager/record_manager_codes.h"

#include <cstring>
#include <string>

// Changes only in EndScan, so a search that never gets there leaves the earlier mode in place.
int LastCombineMode = kCombineReplace;

namespace {

constexpr int kNameKey = 1;
constexpr int kComparedEqual = 33;         // through the alternate collating sequence
constexpr int kComparedGreaterOrEqual = 37;
constexpr uint16_t kHighestContactNumber = 59999;

}  // namespace

LastNameSearch::LastNameSearch(EntryListWindow* window, const LastNameSearchCriteria& criteria)
    : EntryListBuilder(window, nullptr),
      criteria_(criteria),
      record_(static_cast<EntryRecord*>(AllocateMemory(sizeof(EntryRecord))))
{
    combineMode = criteria.combineMode;
    batchSteps = 5;
    checkFoundDuplicates = 0;
    keyNumber = kNameKey;
    InitItemListState(&source_);
    source_.freeData = FreeEntryNodeData;
}

LastNameSearch::~LastNameSearch()
{
    FreeSavedItemList(&source_);
    FreeMemory(record_);
}

void LastNameSearch::Prepare()
{
    if (!record_) return;
    criteria_.text[sizeof criteria_.text - 1] = '\0';
    SplitRangeText(criteria_.from, criteria_.to, criteria_.text, kLastNameSize);
    // A wildcard pattern gives no usable starting point in the name key, so the file is stepped
    // through in physical order instead.
    physicalScan = ContainsWildcard(criteria_.from);
    MergeResults(&source_, combineMode);

    filter = CreateExtendedGetFilter(1, 2);
    if (!filter) return;
    const char person[2] = {'I', '\0'};
    if (physicalScan) {
        AddFilterTerm(filter, kFilterZString, 2, offsetof(EntryRecord, nameKind), kComparedEqual, 0, person);
    } else {
        AddFilterTerm(filter, kFilterZString, 2, offsetof(EntryRecord, nameKind), kComparedEqual, 1, person);
        // The term before this one carries connector 1 to join the two; the last term of either
        // filter carries 0.
        AddFilterTerm(filter, kFilterZString, kLastNameSize, offsetof(EntryRecord, Last_Name),
                      kComparedGreaterOrEqual, 0, criteria_.from);
    }
    DefineEntryExtract();

    InitEntryRecord(record_);
    uint32_t length = sizeof(EntryRecord);
    if (physicalScan) {
        status = StepFirstRecord(kEntryFile, record_, &length, Table());
    } else {
        // The name key: its kind ("I", 2 bytes) and the name.
        std::memset(keyBuffer, 0, sizeof keyBuffer);
        keyBuffer[0] = 'I';
        // Copying at most kLastNameSize - 1 characters into the zeroed buffer keeps the name
        // terminated: "Smith" puts 'I' at byte 0, zero at byte 1 and 'S' at byte 2.
        std::memcpy(keyBuffer + 2, criteria_.from, strnlen(criteria_.from, kLastNameSize - 1));
        status = GetRecord(rm::kGetGreaterOrEqual, kEntryFile, record_, &length, keyBuffer, kNameKey, 0,
                           Table());
    }
    positionStatus = status;
}

// Returns 1 to collect, 0 to skip and -1 to end the scan. In name-key order the first mismatch
// ends the range, while in physical order later records may still match.
int LastNameSearch::Accept() const
{
    const std::string name(EntryBuffer.Last_Name, strnlen(EntryBuffer.Last_Name, sizeof EntryBuffer.Last_Name));
    if (EntryBuffer.nameKind[0] != 'I' ||
        MatchSearchText(criteria_.from, criteria_.to, name.c_str()) != 0)
        return physicalScan ? 0 : -1;
    if (EntryBuffer.RecType[0] == '5') return 0;
    const uint16_t contact = EntryBuffer.key.Contact_Number;
    // Number 0 is the individual itself; 1 to 59999 are contacts, and 60000 is refused whatever
    // the criteria.
    if (contact == 0 ? !criteria_.includeIndividuals
                     : contact > kHighestContactNumber || !criteria_.includeContacts)
        return 0;
    return CanAccessRecordOwner(EntryBuffer.privateFlag, EntryBuffer.owner, mayAccessOthers) == 1;
}

void LastNameSearch::Fetch(int stage)
{
    uint16_t limits[2];
    GetStepCodes(stage, limits, !physicalScan);
    int runStatus = 0;
    bool pending = firstRecordPending;
    firstRecordPending = 0;
    if (!pending) {
        uint32_t length = 0;
        runStatus = RunExtendedGet(physicalScan ? rm::kExtendedStepNext : rm::kExtendedGetNext, -1,
                                   kEntryFile, filter, nullptr, &length, keyBuffer,
                                   physicalScan ? 0 : kNameKey, limits, Table());
        // kStatusDone is let through because the last batch can still hold records to extract; it
        // reaches status only after the loop.
        if (runStatus != 0 && runStatus != kStatusDone) {
            status = runStatus;
            return;
        }
    }
    for (;;) {
        if (pending) {
            pending = false;
            std::memcpy(&EntryBuffer, record_, sizeof(EntryRecord));
        } else {
            // Clears what the previous record left in fields the extractor does not fill.
            InitEntryRecord(&EntryBuffer);
            if (NextExtractedRecord(filter, kEntryFile, &EntryBuffer, nullptr, Table()) != 0) break;
        }
        const int accepted = Accept();
        if (accepted < 0) {
            status = kStatusDone;
            return;
        }
        if (!accepted) continue;
        CollectBufferedEntry();
    }
    status = runStatus;
}

void LastNameSearch::EndScan()
{
    LastCombineMode = combineMode;
    RestoreSourceEntries(&source_);
}

void LastNameSearch::ColumnsChanged()
{
    if (!filter) return;
    // Only the extracted fields are redefined; the filter terms and the scan's position stay as
    // Prepare and Fetch left them.
    ResetExtractorFields(filter);
    DefineEntryExtract();
}
