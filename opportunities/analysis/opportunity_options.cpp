/*
 * Reads, checks and changes the probability ranges and the closing reasons, which share one option
 * file and are told apart by kind. The loaders return sorted lists, and SaveOpportunityOption uses
 * them to find duplicate names. Saving and deleting follow the same order: user rights and rules
 * first, on an unlocked read, then a second read with a lock right before the write. Both return 0
 * on success, else a text number or a record manager status. The files must be open through
 * OpenOpportunityPageFiles.
 */
#include "opportunities/analysis/opportunity_options.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "data/extended_get.h"
#include "data/opportunity_records.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "opportunities/records/opportunity_rows.h"
#include "preferences/user_accounts.h"

namespace {

constexpr DataFileNumber kPageFiles[] = {kStandingLinkFile, kFactorRoleFile, kOpportunityOptionFile, kOpportunityFile};

FileTable& Table() { return MainFileTable(); }

// An empty text counts as blank too, since all_of is true for an empty range.
bool IsBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The bounds sit in general fields of the record: points holds the low one and value the high one.
// SaveOpportunityOption writes them back the same way.
OpportunityOption OptionOf(const OpportunityOptionRecord& record)
{
    OpportunityOption option;
    option.id = static_cast<int32_t>(record.number);
    option.kind = record.kind;
    option.origin = record.subKind;
    option.low = record.points;
    option.high = record.value;
    option.name = RecordText(record.name, sizeof record.name);
    return option;
}

// Loads a run of neighbouring kinds in one walk, relying on key 2 being ordered by kind; first and
// last may be equal.
std::vector<OpportunityOption> LoadKinds(uint16_t first, uint16_t last)
{
    std::vector<OpportunityOption> options;
    auto record = std::make_unique<OpportunityOptionRecord>();
    // Only the first word is set, so the search starts at the first record of that kind. The spare
    // words leave room for a longer key.
    uint16_t key[8] = {first};
    uint32_t length = sizeof *record;
    for (int status = GetRecord(rm::kGetGreaterOrEqual, kOpportunityOptionFile, record.get(), &length, key, 2, kNoLock,
                                Table());
         status == 0 && record->kind >= first && record->kind <= last;
         status = GetRecord(rm::kGetNext, kOpportunityOptionFile, record.get(), &length, key, 2, kNoLock, Table())) {
        length = sizeof *record;
        options.push_back(OptionOf(*record));
    }
    return options;
}

// Reads one option by its number. Pass a lock mode only right before a write, and release it with
// UnlockAllRecords.
int ReadOption(int32_t id, OpportunityOptionRecord* record, int lock)
{
    char key[64] = {};
    std::memcpy(key, &id, sizeof id);
    uint32_t length = sizeof *record;
    return GetRecord(rm::kGetEqual, kOpportunityOptionFile, record, &length, key, 1, lock, Table());
}

// Relies on the reason kinds having consecutive numbers; a new kind numbered between the two ends
// would be taken for a reason.
bool IsReason(uint16_t kind) { return kind >= kWonReasonKind && kind <= kAbandonedReasonKind; }

}  // namespace

int OpenOpportunityPageFiles()
{
    // When the file at index 2 fails, the countdown closes those at 1 and 0 and leaves the failed
    // one alone.
    for (size_t i = 0; i < std::size(kPageFiles); ++i)
        if (OpenDataFile(kPageFiles[i], 0, "", 0, Table(), 0) != 0) {
            while (i-- > 0) CloseDataFile(kPageFiles[i], Table());
            return 0;
        }
    return 1;
}

void CloseOpportunityPageFiles()
{
    // The index is unsigned, so it is tested before it is decremented; a test for i >= 0 would
    // always hold and the loop would not end.
    for (size_t i = std::size(kPageFiles); i-- > 0;) CloseDataFile(kPageFiles[i], Table());
}

std::vector<OpportunityOption> LoadProbabilityRanges()
{
    std::vector<OpportunityOption> ranges = LoadKinds(kProbabilityRangeKind, kProbabilityRangeKind);
    std::stable_sort(ranges.begin(), ranges.end(), [](const OpportunityOption& a, const OpportunityOption& b) {
        // Highest lower bound first, then highest upper bound, then name: 80 to 100 comes before
        // 50 to 79.
        if (a.low != b.low) return a.low > b.low;
        if (a.high != b.high) return a.high > b.high;
        return CollateCompare(a.name.c_str(), b.name.c_str()) < 0;
    });
    return ranges;
}

std::vector<OpportunityOption> LoadOpportunityReasons()
{
    std::vector<OpportunityOption> reasons = LoadKinds(kWonReasonKind, kAbandonedReasonKind);
    std::stable_sort(reasons.begin(), reasons.end(), [](const OpportunityOption& a, const OpportunityOption& b) {
        // Reasons are grouped by kind, the highest kind number first, and sorted by name within
        // each group.
        if (a.kind != b.kind) return a.kind > b.kind;
        return CollateCompare(a.name.c_str(), b.name.c_str()) < 0;
    });
    return reasons;
}

// Returns 0 when each percent from 0 to 100 lies in exactly one range, 1 when some percent is in
// none and 2 when ranges overlap. An empty list gives 1.
int CheckProbabilityCoverage(const std::vector<OpportunityOption>& ranges)
{
    int gap = 0;
    for (int percent = 0; percent <= 100; ++percent) {
        const auto count = std::count_if(ranges.begin(), ranges.end(), [percent](const OpportunityOption& range) {
            return range.kind == kProbabilityRangeKind && range.low <= percent && percent <= range.high;
        });
        // An overlap outranks a gap already found: with 10 to 50 and 50 to 100, percent 0 sets the
        // gap, but 50 is counted twice and the result is 2.
        if (count > 1) return 2;
        if (count == 0) gap = 1;
    }
    return gap;
}

bool IsReasonInUse(int32_t id)
{
    auto record = std::make_unique<OpportunityRecord>();
    char key[64] = {};
    uint32_t length = kOpportunityRecordSize;
    // No key is used for the reason, so the opportunities are stepped through one by one until a
    // match; on a large file this takes time.
    for (int status = GetRecord(rm::kStepFirst, kOpportunityFile, record.get(), &length, key, 0, kNoLock, Table());
         status == 0; status = GetRecord(rm::kStepNext, kOpportunityFile, record.get(), &length, key, 0, kNoLock, Table())) {
        length = kOpportunityRecordSize;
        if (record->Opportunity_Reason_Identification == id) return true;
        // Keeps the windows responding during the long walk. Other handlers can run meanwhile, so
        // no lock should be held across this call.
        PumpPendingMessages();
    }
    return false;
}

// Adds the option when its id is 0, else changes the record with that id. The caller's option is
// altered too: its bounds are clamped, protected values are put back and a new id is filled in.
int SaveOpportunityOption(OpportunityOption* option)
{
    if (!CurrentUserIsMaster()) return kOnlyMasterText;
    if (IsBlank(option->name)) return kBlankNameText;
    const bool range = option->kind == kProbabilityRangeKind;
    if (!range && !IsReason(option->kind)) return kBlankNameText;
    option->low = std::clamp(option->low, 0, 100);
    option->high = std::clamp(option->high, 0, 100);
    auto record = std::make_unique<OpportunityOptionRecord>();
    const bool adding = option->id == 0;
    if (!adding) {
        if (const int read = ReadOption(option->id, record.get(), kNoLock); read != 0) return read;
        // What the screens protect, the operation keeps as well.
        if (record->subKind == kBuiltInOrigin) option->low = record->points;
        // A reason that opportunities refer to keeps its kind. The tests are ordered so that the
        // slow walk runs only when the kind would really change.
        if (IsReason(record->kind) && option->kind != record->kind && IsReasonInUse(option->id))
            option->kind = record->kind;
    }
    // Checked after the built-in low bound is put back: a built-in range starting at 50 is refused
    // a high of 40 even if the caller passed a low of 30.
    if (range && option->high < option->low) return kBoundsReversedText;
    const std::vector<OpportunityOption> others = range ? LoadProbabilityRanges() : LoadOpportunityReasons();
    for (const OpportunityOption& other : others)
        if (other.id != option->id && (range || other.kind == option->kind) &&
            CollateCompare(other.name.c_str(), option->name.c_str()) == 0)
            return range ? kDuplicateRangeText : kDuplicateReasonText;
    // The walk above moved the file's place: the record is read again, locked,
    // right before it is written.
    if (!adding) {
        // Does not wait for the lock: if another user holds the record, the status goes back to
        // the caller instead of blocking the screen.
        if (const int read = ReadOption(option->id, record.get(), kLockNoWait); read != 0) {
            UnlockAllRecords(kOpportunityOptionFile);
            return read;
        }
    }
    if (adding) {
        InitOpportunityOptionRecord(record.get());
        // A stamp of 0 or -1 would name no record; another user's equal stamp is retried.
        do option->id = static_cast<int32_t>(MakeTimeStamp());
        while (option->id == 0 || option->id == -1);
        record->number = static_cast<uint32_t>(option->id);
    }
    record->kind = option->kind;
    // Reasons have no bounds, so both fields are written as 0 whatever the caller passed.
    record->points = static_cast<int16_t>(range ? option->low : 0);
    record->value = static_cast<int16_t>(range ? option->high : 0);
    CopyTextField(record->name, range ? 21 : 31, option->name.c_str());
    char key[64] = {};
    uint32_t length = sizeof *record;
    int status = 0;
    if (adding) {
        // Each duplicate moves the number up by one, and option->id follows so that the caller
        // ends up with the number stored. After five duplicates the duplicate status is returned.
        for (int tries = 0; tries < 5; ++tries) {
            status = InsertRecord(kOpportunityOptionFile, record.get(), &length, key, 1, Table());
            if (status != rm::kStatusDuplicateKey) break;
            record->number += 1;
            option->id = static_cast<int32_t>(record->number);
        }
    } else {
        status = UpdateRecord(kOpportunityOptionFile, record.get(), &length, key, 1, Table());
    }
    UnlockAllRecords(kOpportunityOptionFile);
    return status;
}

int DeleteOpportunityOption(int32_t id)
{
    if (!CurrentUserIsMaster()) return kOnlyMasterText;
    auto record = std::make_unique<OpportunityOptionRecord>();
    // Read without a lock first, because the check for use may walk the whole opportunity file and
    // others should not be shut out meanwhile.
    int status = ReadOption(id, record.get(), kNoLock);
    if (status != 0) return status;
    // The built-in mark protects ranges only; a reason is held back just by being in use.
    if (record->kind == kProbabilityRangeKind && record->subKind == kBuiltInOrigin) return kBuiltInText;
    if (IsReason(record->kind) && IsReasonInUse(id)) return kReasonInUseText;
    // Read again to take the lock and to make this record the file's current one for the delete,
    // as the check for use may have taken a while.
    status = ReadOption(id, record.get(), kLockNoWait);
    if (status == 0) {
        char key[64] = {};
        std::memcpy(key, &id, sizeof id);
        uint32_t length = sizeof *record;
        status = DeleteRecord(kOpportunityOptionFile, record.get(), &length, key, 1, Table());
    }
    // Runs after a failed read or delete as well, so no lock outlives the call.
    UnlockAllRecords(kOpportunityOptionFile);
    return status;
}
