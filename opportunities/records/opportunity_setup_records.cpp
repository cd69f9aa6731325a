/*
 * Keeps the sales-process library in its record files: strategies, steps, activities, factors and
 * roles, and the link records that join them. Small helpers read, write and walk records by key;
 * the operations on top list, save, create, copy, rename, link and delete. Each step stores totals
 * over its activities, and each strategy stores totals over its steps, so an operation that
 * changes a link or a duration carries the difference upwards from step to strategies. The
 * user-facing operations generally answer 0 for done, a message number for a refusal and -1 for a
 * failed file call. Locks are taken per file and released with UnlockAllRecords.
 */
#include "opportunities/records/opportunity_setup_records.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include <cctype>
#include "core/text_store.h"
#include "data/extended_get.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/sales_process_records.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_setup_rules.h"
#include "opportunities/records/opportunity_setup_use.h"
#include "opportunities/records/opportunity_standings.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

// Bits of the mask from SalesLibraryRights, so a user can hold them in any mix; someone may add
// records without being allowed to change them.
constexpr unsigned kMayAdd = 2, kMayChange = 4, kMayDelete = 8;
constexpr int kDefaultTaskText = 3665;
// The first two keys are used on the record files, the last three on the link files. Key 3 finds
// one exact link, key 4 walks the children of one kind under a parent, and key 5 walks from a
// child back to its parents.
constexpr int kNumberKey = 1, kKindKey = 2, kParentChildKey = 3, kParentKindKey = 4, kChildParentKey = 5;

#pragma pack(push, 1)
// Passed to the record manager as raw key bytes, hence the packing: 4 bytes of parent and 2 of
// kind make 6, where normal alignment would pad the struct to 8.
struct ParentKind {
    uint32_t parent;
    uint16_t kind;
};
struct Pair {  // {parent, child} for key 3, {child, parent} for key 5
    uint32_t first;
    uint32_t second;
};
#pragma pack(pop)

FileTable& Table() { return MainFileTable(); }

// Factors and roles share one file and are told apart by the kind stored in each record, which is
// why both fall to the default.
DataFileNumber FileOf(SetupKind kind)
{
    switch (kind) {
        case SetupKind::kStrategy: return kStrategyFile;
        case SetupKind::kStep: return kStepFile;
        case SetupKind::kActivity: return kActivityFile;
        default: return kFactorRoleFile;
    }
}

// The link file that holds a child of this kind.
DataFileNumber LinkFileOf(uint16_t childKind)
{
    // Links to activities (1) hang under steps, those to steps (2) and to factors and roles (3 and
    // 4) under strategies. Other kinds are the standing kinds, whose links hang under a factor or
    // role.
    switch (childKind) {
        case 1: return kStepActivityLinkFile;
        case 2: return kStrategyStepLinkFile;
        case 3:
        case 4: return kStrategyFactorRoleLinkFile;
        default: return kStandingLinkFile;
    }
}

bool Allowed(unsigned right) { return (SalesLibraryRights() & right) != 0; }

// Status 0 counts as an end too: a walk also stops when a record was read well but belongs to the
// next parent, child or kind. Other codes are real errors.
bool WalkEnded(int status) { return status == 0 || status == rm::kStatusKeyNotFound || status == rm::kStatusEndOfFile; }

// Reads a record by its number into a cleared buffer, so nothing from an earlier read stays
// behind. With a lock mode the caller must unlock the file afterwards, on the failing paths as
// well.
template <typename Record>
int ReadNumbered(DataFileNumber file, int32_t number, Record* record, int lock)
{
    *record = Record{};
    char key[64] = {};
    std::memcpy(key, &number, sizeof number);
    uint32_t length = sizeof(Record);
    return GetRecord(rm::kGetEqual, file, record, &length, key, kNumberKey, lock, Table());
}

// Writes back a record that the caller has read under lock. The key is built from the record's own
// number, so the number must not be altered between read and write.
template <typename Record>
int WriteNumbered(DataFileNumber file, Record* record)
{
    char key[64] = {};
    std::memcpy(key, &record->number, sizeof record->number);
    uint32_t length = sizeof(Record);
    return UpdateRecord(file, record, &length, key, kNumberKey, Table());
}

// Like WriteNumbered, this expects the record to have been read under lock just before, and it
// takes the key from the record's number.
template <typename Record>
int DeleteNumbered(DataFileNumber file, Record* record)
{
    char key[64] = {};
    std::memcpy(key, &record->number, sizeof record->number);
    uint32_t length = sizeof(Record);
    return DeleteRecord(file, record, &length, key, kNumberKey, Table());
}

// Calls `visit` for each link {parent, kind} in key order; the status of the
// walk (0 at its end).
int ForEachLink(DataFileNumber file, int32_t parent, uint16_t kind,
                const std::function<void(const SetupLinkRecord&, uint32_t position)>& visit)
{
    SetupLinkRecord link{};
    // The search lands on the first link at or after {parent, kind}; the loop then goes on while
    // both still match. For parent 7 and kind 3 it stops at the first link of {7, 4} or {8, 1}.
    ParentKind key{static_cast<uint32_t>(parent), kind};
    uint32_t length = kSetupLinkRecordSize;
    int status = GetRecord(rm::kGetGreaterOrEqual, file, &link, &length, &key, kParentKindKey, kNoLock, Table());
    for (; status == 0 && link.parent == static_cast<uint32_t>(parent) && link.childKind == kind;
         status = GetRecord(rm::kGetNext, file, &link, &length, &key, kParentKindKey, kNoLock, Table())) {
        uint32_t position = 0, positionLength = sizeof position;
        // The position belongs to the record just read, so it is fetched before visit runs.
        // Visitors should not insert or delete in the walked file; callers that need to do so
        // gather the links first and change them after the walk.
        GetRecordPosition(file, &position, &positionLength, &key, kParentKindKey, Table());
        const SetupLinkRecord copy = link;
        visit(copy, position);
        // The length is passed by pointer to each read, so it is set back to the full record size
        // before the next one.
        length = kSetupLinkRecordSize;
    }
    return WalkEnded(status) ? 0 : status;
}

// The parents that link to `child` (key 5, in parent order).
int ParentsOf(DataFileNumber file, int32_t child, std::vector<int32_t>* parents)
{
    parents->clear();
    SetupLinkRecord link{};
    // A zero parent sorts before the real ones, so the walk begins at the child's lowest-numbered
    // parent.
    Pair key{static_cast<uint32_t>(child), 0};
    uint32_t length = kSetupLinkRecordSize;
    int status = GetRecord(rm::kGetGreaterOrEqual, file, &link, &length, &key, kChildParentKey, kNoLock, Table());
    for (; status == 0 && link.child == static_cast<uint32_t>(child);
         status = GetRecord(rm::kGetNext, file, &link, &length, &key, kChildParentKey, kNoLock, Table())) {
        parents->push_back(static_cast<int32_t>(link.parent));
        length = kSetupLinkRecordSize;
    }
    return WalkEnded(status) ? 0 : status;
}

int ReadLink(DataFileNumber file, int32_t parent, int32_t child, SetupLinkRecord* link, int lock)
{
    *link = SetupLinkRecord{};
    Pair key{static_cast<uint32_t>(parent), static_cast<uint32_t>(child)};
    uint32_t length = kSetupLinkRecordSize;
    return GetRecord(rm::kGetEqual, file, link, &length, &key, kParentChildKey, lock, Table());
}

// Reads the link under lock and deletes it. The unlock covers the whole link file, so other locks
// the caller holds there go as well. A link that does not exist gives the key-not-found status,
// which bulk deletions accept and single removals report as a failure.
int DeleteLink(DataFileNumber file, int32_t parent, int32_t child)
{
    SetupLinkRecord link;
    int status = ReadLink(file, parent, child, &link, kLockWait);
    if (status == 0) {
        Pair key{static_cast<uint32_t>(parent), static_cast<uint32_t>(child)};
        uint32_t length = kSetupLinkRecordSize;
        status = DeleteRecord(file, &link, &length, &key, kParentChildKey, Table());
    }
    UnlockAllRecords(file);
    return status;
}

// Adds one link; order holds a step's place or a factor's or role's weight, and 0 means none given
// yet. When position is passed, it receives the new record's place in the file, the same value
// SaveStrategyStepOrder takes; after a failed insert it is left untouched.
int InsertLink(DataFileNumber file, int32_t parent, int32_t child, uint16_t kind, int16_t order = 0,
               uint16_t word20 = 0, const char* text = nullptr, uint32_t* position = nullptr)
{
    SetupLinkRecord link{};
    link.parent = static_cast<uint32_t>(parent);
    link.child = static_cast<uint32_t>(child);
    link.childKind = kind;
    link.order = order;
    link.word20 = word20;
    // Copies the whole fixed field, not a C string, so text must point to at least sizeof
    // link.text bytes, such as the text of another link.
    if (text) std::memcpy(link.text, text, sizeof link.text);
    Pair key{};
    uint32_t length = kSetupLinkRecordSize;
    const int status = InsertRecord(file, &link, &length, &key, kParentChildKey, Table());
    if (status == 0 && position) {
        uint32_t positionLength = sizeof *position;
        GetRecordPosition(file, position, &positionLength, &key, kParentChildKey, Table());
    }
    return status;
}

// The difference a step brings to (or takes from) the strategies holding it.
struct TotalsChange {
    int stepCount = 0;
    int activityCount = 0;
    // Signed 64-bit, because the difference of two unsigned 32-bit totals can be negative and can
    // exceed what an int holds.
    int64_t activityTime = 0;
    int64_t duration = 0;
    double cost = 0;
};

// Applies a signed change to an unsigned total and holds the result within its range instead of
// wrapping: 100 changed by -150 gives 0, not a number near four billion.
uint32_t Moved(uint32_t total, int64_t change)
{
    const int64_t result = int64_t{total} + change;
    return result < 0 ? 0 : result > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(result);
}

// Reads the strategy under lock, moves its stored totals by the change and writes it back. The
// read and the write share one lock, so two users changing steps at the same time do not lose each
// other's difference.
int AdjustStrategy(int32_t strategy, const TotalsChange& change)
{
    StrategyRecord record;
    int status = ReadNumbered(kStrategyFile, strategy, &record, kLockWait);
    if (status == 0) {
        // Counts are computed as int and stop at 0, so totals that were already too low cannot
        // wrap round to a huge count.
        record.stepCount = static_cast<uint16_t>(std::max(0, int{record.stepCount} + change.stepCount));
        record.activityCount = static_cast<uint16_t>(std::max(0, int{record.activityCount} + change.activityCount));
        record.activityTime = Moved(record.activityTime, change.activityTime);
        record.duration = Moved(record.duration, change.duration);
        record.cost = record.cost + change.cost;
        status = WriteNumbered(kStrategyFile, &record);
    }
    UnlockAllRecords(kStrategyFile);
    return status;
}

// Every strategy that holds the step follows the change.
int AdjustStrategiesOfStep(int32_t step, const TotalsChange& change)
{
    std::vector<int32_t> strategies;
    // The strategies are collected before any is changed. A failure in one does not stop the
    // others; the last failing status is what comes back.
    int status = ParentsOf(kStrategyStepLinkFile, step, &strategies);
    for (int32_t strategy : strategies)
        if (int adjusted = AdjustStrategy(strategy, change)) status = adjusted;
    return status;
}

// Expresses a whole step as a change: sign is 1 when the step joins a strategy and -1 when it
// leaves. A step with 3 activities and cost 50 leaving gives -1 step, -3 activities and -50 cost,
// along with its times.
TotalsChange StepShare(const StepRecord& step, int sign)
{
    TotalsChange change;
    change.stepCount = sign;
    change.activityCount = sign * int{step.activityCount};
    change.activityTime = sign * int64_t{step.activityTime};
    change.duration = sign * int64_t{step.duration};
    change.cost = sign * step.cost;
    return change;
}

std::string NameOf(const StrategyRecord& record) { return RecordText(record.name, sizeof record.name); }
std::string NameOf(const StepRecord& record) { return RecordText(record.name, sizeof record.name); }

bool SameTextIgnoringCase(const std::string& a, const std::string& b)
{
    // The cast to unsigned char is required: tolower is undefined for negative values, which a
    // plain char can hold for accented letters.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Looks only among records of the same kind, so a factor and a role may share a name although they
// share a file. The list is read afresh at each call.
bool NameListed(SetupKind kind, const std::string& name, bool ignoreCase)
{
    std::vector<SetupRow> rows;
    ListSetupRecords(kind, &rows);
    for (const SetupRow& row : rows)
        if (ignoreCase ? SameTextIgnoringCase(row.name, name) : row.name == name)
            return true;
    return false;
}

// Builds a task text by putting the name in place of the first %s of the pattern. Plain
// replacement is used rather than a format call, so other percent signs in the pattern have no
// effect. Without a pattern the name itself is the text; a pattern without %s is returned as it
// stands.
std::string DefaultTaskText(const std::string& name)
{
    const char* pattern = GetText(kDefaultTaskText);
    if (!pattern || !*pattern) return name;
    std::string text = pattern;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    return text;
}

// Inserts a copy of the standing `number` for the new owner.
int CopyStanding(int32_t number, int32_t owner, uint16_t kind)
{
    StepRecord standing;
    if (ReadNumbered(kStandingFile, number, &standing, kNoLock) != 0) return 0;  // a lost standing is skipped
    // Id and number are cleared so that the insert gives the copy its own; the new number is then
    // read back from the record for the link.
    standing.id = RecordId{};
    standing.number = 0;
    char key[64] = {};
    uint32_t length = kStepRecordSize;
    if (int status = InsertSetupRecord(kStandingFile, &standing, &length, key, 0, Table())) return status;
    return InsertLink(kStandingLinkFile, owner, static_cast<int32_t>(standing.number), kind);
}

// Removes a parent's links of one kind, not the children themselves. Links are gathered first,
// since deleting during the walk would disturb it, and one that has vanished meanwhile counts as
// deleted. The children's numbers are handed out only when the whole run succeeded.
int DeleteLinksOf(DataFileNumber file, int32_t parent, uint16_t kind, std::vector<int32_t>* children = nullptr)
{
    std::vector<int32_t> found;
    int status = ForEachLink(file, parent, kind, [&](const SetupLinkRecord& link, uint32_t) {
        found.push_back(static_cast<int32_t>(link.child));
    });
    if (status) return status;
    for (int32_t child : found) {
        status = DeleteLink(file, parent, child);
        if (!WalkEnded(status)) return status;
    }
    if (children) *children = found;
    return 0;
}

}  // namespace

int KindWord(SetupKind kind)
{
    switch (kind) {
        case SetupKind::kStrategy: return kStrategyWord;
        case SetupKind::kStep: return kStepWord;
        case SetupKind::kActivity: return kActivityWord;
        case SetupKind::kFactor: return kFactorWord;
        default: return kRoleWord;
    }
}

// Meant for kinds stored as StepRecord: steps, activities, factors and roles. Strategies have a
// record type of their own and are read through LoadStrategyView.
int ReadSetupRecord(SetupKind kind, int32_t number, StepRecord* record)
{
    return ReadNumbered(FileOf(kind), number, record, kNoLock);
}

// Strategies have a file to themselves and are listed in number order; the other kinds are found
// through the kind key, which keeps factors and roles apart in their common file.
int ListSetupRecords(SetupKind kind, std::vector<SetupRow>* rows)
{
    rows->clear();
    char key[64] = {};
    int status = 0;
    if (kind == SetupKind::kStrategy) {
        auto record = std::make_unique<StrategyRecord>();
        uint32_t length = kStrategyRecordSize;
        for (status = GetRecord(rm::kGetFirst, kStrategyFile, record.get(), &length, key, kNumberKey, kNoLock, Table());
             status == 0;
             status = GetRecord(rm::kGetNext, kStrategyFile, record.get(), &length, key, kNumberKey, kNoLock, Table())) {
            length = kStrategyRecordSize;
            // A strategy record numbered 0 is left out of the list.
            if (record->number != 0) rows->push_back({NameOf(*record), static_cast<int32_t>(record->number)});
        }
        return WalkEnded(status) ? 0 : status;
    }
    const uint16_t value = static_cast<uint16_t>(kind);
    // Only the first two bytes of the key are set; the rest stays zero, so the search starts at
    // the beginning of this kind.
    std::memcpy(key, &value, sizeof value);
    StepRecord record{};
    uint32_t length = kStepRecordSize;
    for (status = GetRecord(rm::kGetGreaterOrEqual, FileOf(kind), &record, &length, key, kKindKey, kNoLock, Table());
         status == 0 && record.kind == value;
         status = GetRecord(rm::kGetNext, FileOf(kind), &record, &length, key, kKindKey, kNoLock, Table())) {
        length = kStepRecordSize;
        rows->push_back({NameOf(record), static_cast<int32_t>(record.number)});
    }
    return WalkEnded(status) ? 0 : status;
}

// Lists the children of one kind linked to a parent. Each row carries the link's order, which is
// the weight for factors and roles, and the link's file position. A link whose child can no longer
// be read is skipped without ending the walk.
int LoadLinkedRecords(int32_t parent, SetupKind kind, std::vector<SetupRow>* rows)
{
    rows->clear();
    const uint16_t value = static_cast<uint16_t>(kind);
    const DataFileNumber childFile = FileOf(kind);
    const int status = ForEachLink(LinkFileOf(value), parent, value, [&](const SetupLinkRecord& link, uint32_t position) {
        StepRecord child;
        if (ReadNumbered(childFile, static_cast<int32_t>(link.child), &child, kNoLock) != 0) return;
        rows->push_back({NameOf(child), static_cast<int32_t>(link.child), link.order, position});
    });
    // Only steps have a sequence to show. The sort is stable, so steps with equal order, for
    // instance several still at 0, keep the order of the link walk.
    if (kind == SetupKind::kStep)
        std::stable_sort(rows->begin(), rows->end(), [](const SetupRow& a, const SetupRow& b) {
            return CompareStepOrder(&a.value, &b.value) < 0;
        });
    return status;
}

// Fills the strategy page. Duration and cost are summed here from the linked steps rather than
// taken from the strategy's stored totals, so the view follows the steps as they are now. Just a
// failure to read the strategy itself is reported.
int LoadStrategyView(int32_t strategy, StrategyView* view)
{
    *view = StrategyView{};
    auto record = std::make_unique<StrategyRecord>();
    if (int status = ReadNumbered(kStrategyFile, strategy, record.get(), kNoLock)) return status;
    view->name = NameOf(*record);
    view->description = RecordText(record->description, sizeof record->description);
    // Does the work of LoadLinkedRecords for steps by hand, because the step records are needed
    // anyway for the sums and one pass then serves both.
    ForEachLink(kStrategyStepLinkFile, strategy, 2, [&](const SetupLinkRecord& link, uint32_t position) {
        StepRecord step;
        if (ReadNumbered(kStepFile, static_cast<int32_t>(link.child), &step, kNoLock) != 0) return;
        view->duration += step.duration;
        view->cost += step.cost;
        view->steps.push_back({NameOf(step), static_cast<int32_t>(link.child), link.order, position});
    });
    std::stable_sort(view->steps.begin(), view->steps.end(), [](const SetupRow& a, const SetupRow& b) {
        return CompareStepOrder(&a.value, &b.value) < 0;
    });
    LoadLinkedRecords(strategy, SetupKind::kFactor, &view->factors);
    LoadLinkedRecords(strategy, SetupKind::kRole, &view->roles);
    return 0;
}

// Compares before it asks for rights or takes a lock, so a user who may only read can leave an
// unchanged page without a refusal. The flag saved turns true only after a successful write.
int SaveStrategyDescription(int32_t strategy, const std::string& description, bool* saved)
{
    *saved = false;
    auto record = std::make_unique<StrategyRecord>();
    if (ReadNumbered(kStrategyFile, strategy, record.get(), kNoLock) != 0) return 0;  // gone: nothing to save
    if (RecordText(record->description, sizeof record->description) == description) return 0;
    if (!Allowed(kMayChange)) return kNoSetupRightMessage;
    // Read again under lock because the first copy may be stale by now: writing that one back
    // would undo changes made in between, such as new totals from AdjustStrategy.
    int status = ReadNumbered(kStrategyFile, strategy, record.get(), kLockWait);
    if (status == 0) {
        CopyTextField(record->description, sizeof record->description, description.c_str());
        status = WriteNumbered(kStrategyFile, record.get());
        *saved = status == 0;
    }
    UnlockAllRecords(kStrategyFile);
    // A strategy deleted between the two reads counts as nothing to save, just like one that was
    // gone at the first read.
    return status == 0 || status == rm::kStatusKeyNotFound ? 0 : -1;
}

// Saves a step's duration and description and passes a changed duration on to the strategies that
// hold the step. An unchanged page returns 0 before rights and use are checked; a step used by an
// opportunity is refused.
int SaveStep(int32_t step, uint32_t duration, const std::string& description, bool* saved)
{
    *saved = false;
    if (duration == 0) duration = kShortestStep;
    StepRecord record;
    if (ReadNumbered(kStepFile, step, &record, kNoLock) != 0) return 0;
    // The stored duration is normalised before the comparison, so a stored value that merely
    // normalises to the given one does not count as an edit.
    const uint32_t stored = NormaliseStoredDuration(record.duration, true);
    if (stored == duration && RecordText(record.description, sizeof record.description) == description) return 0;
    if (!Allowed(kMayChange)) return kNoSetupRightMessage;
    if (StepUsedByOpportunity(step)) return kInUseMessage;
    int status = ReadNumbered(kStepFile, step, &record, kLockWait);
    if (status == 0) {
        // Taken from the raw stored duration, since that is what StepShare put into the
        // strategies' totals, and before the field is overwritten below. Going from 100 to 160
        // adds 60 to each strategy holding the step.
        const int64_t change = int64_t{duration} - int64_t{record.duration};
        CopyTextField(record.description, sizeof record.description, description.c_str());
        record.duration = duration;
        status = WriteNumbered(kStepFile, &record);
        if (status == 0) {
            *saved = true;
            TotalsChange totals;
            totals.duration = change;
            // Runs only after the step was written, so the strategies never follow a change that
            // did not reach the file. The step stays locked meanwhile, as AdjustStrategy unlocks
            // only the strategy file.
            AdjustStrategiesOfStep(step, totals);
        }
    }
    UnlockAllRecords(kStepFile);
    return status == 0 || status == rm::kStatusKeyNotFound ? 0 : -1;
}

// Works under one lock from the first read to the last write, unlike the other save functions, so
// every path out must unlock the file. An activity that cannot be read counts as nothing to save.
int SaveActivity(int32_t activity, const ActivityFields& fields, bool* saved)
{
    *saved = false;
    StepRecord record;
    if (ReadNumbered(kActivityFile, activity, &record, kLockWait) != 0) {
        UnlockAllRecords(kActivityFile);
        return 0;
    }
    // A stored duration a rounding away from what the page shows takes the shown one.
    const uint32_t stored = record.activityDuration;
    // Subtracts the smaller from the larger because both are unsigned. Stored 3630 against shown
    // 3600 gives 30 and is brought into line; a gap of 60 or more is left for the comparison
    // below, as a real edit. The alignment does not set saved.
    const uint32_t gap = stored > fields.duration ? stored - fields.duration : fields.duration - stored;
    if (gap >= 1 && gap <= 59) {
        record.activityDuration = fields.duration;
        WriteNumbered(kActivityFile, &record);
    }
    // The code is compared by its first three characters, so a longer entry such as ABCD matches a
    // stored ABC and is not taken for a change on every save.
    const bool same = RecordText(record.description, sizeof record.description) == fields.taskText &&
                      RecordText(record.code, sizeof record.code) == fields.code.substr(0, 3) &&
                      record.activityDuration == fields.duration && record.role == fields.role &&
                      record.cost == fields.cost && record.icon == fields.icon &&
                      (record.alarmOn != 0) == fields.alarmOn && record.alarmLead == fields.alarmLead;
    int result = 0;
    if (!same) {
        // An activity that belongs to a step is refused because its duration and cost are already
        // counted in that step's totals and in the strategies above it. This is why no totals need
        // adjusting after the write.
        if (!Allowed(kMayChange)) result = kNoSetupRightMessage;
        else if (ActivityInAnyStep(activity)) result = kActivityInStepMessage;
        else {
            CopyTextField(record.description, sizeof record.description, fields.taskText.c_str());
            CopyTextField(record.code, sizeof record.code, fields.code.c_str());
            record.activityDuration = fields.duration;
            record.role = fields.role;
            record.cost = fields.cost;
            record.icon = fields.icon;
            record.alarmOn = fields.alarmOn ? 1 : 0;
            record.alarmLead = fields.alarmLead;
            result = WriteNumbered(kActivityFile, &record) == 0 ? 0 : -1;
            *saved = result == 0;
        }
    }
    UnlockAllRecords(kActivityFile);
    return result;
}

// Follows SaveStrategyDescription, with one more refusal: a factor or role used by an opportunity
// keeps its description. The unchanged text is again accepted before either check.
int SaveFactorRoleDescription(int32_t number, const std::string& description, bool* saved)
{
    *saved = false;
    StepRecord record;
    if (ReadNumbered(kFactorRoleFile, number, &record, kNoLock) != 0) return 0;
    if (RecordText(record.description, sizeof record.description) == description) return 0;
    if (!Allowed(kMayChange)) return kNoSetupRightMessage;
    if (FactorRoleUsedByOpportunity(number)) return kInUseMessage;
    int status = ReadNumbered(kFactorRoleFile, number, &record, kLockWait);
    if (status == 0) {
        // A role's description is one character shorter than a factor's.
        const size_t width = record.kind == static_cast<uint16_t>(SetupKind::kRole) ? 253 : 254;
        CopyTextField(record.description, width, description.c_str());
        status = WriteNumbered(kFactorRoleFile, &record);
        *saved = status == 0;
    }
    UnlockAllRecords(kFactorRoleFile);
    return status == 0 || status == rm::kStatusKeyNotFound ? 0 : -1;
}

// Creates a record holding little more than its name. The checks run in the order right, blank
// name, name taken, and names differing only in case count as the same. The new number is handed
// out only after a successful insert, and number may be null.
int NewSetupRecord(SetupKind kind, const std::string& name, int32_t* number)
{
    if (!Allowed(kMayAdd)) return kNoSetupRightMessage;
    // CheckStanding is used here only for its blank-name verdict; its other answers are ignored.
    if (CheckStanding(name, 0) == kBlankNameMessage) return kBlankNameMessage;
    if (NameListed(kind, name, true)) return kNameTakenMessage;
    char key[64] = {};
    int status = 0;
    if (kind == SetupKind::kStrategy) {
        auto record = std::make_unique<StrategyRecord>();
        CopyTextField(record->name, sizeof record->name, name.c_str());
        uint32_t length = kStrategyRecordSize;
        status = InsertSetupRecord(kStrategyFile, record.get(), &length, key, 0, Table());
        if (status == 0 && number) *number = static_cast<int32_t>(record->number);
    } else {
        StepRecord record{};
        record.kind = static_cast<uint16_t>(kind);
        CopyTextField(record.name, sizeof record.name, name.c_str());
        // A new step starts at the same minimum that SaveStep puts in place of a zero duration.
        if (kind == SetupKind::kStep) record.duration = kShortestStep;
        // A user who may add but not change could not fill in the task text afterwards, since
        // SaveActivity would refuse it, so the activity gets a default text at once.
        if (kind == SetupKind::kActivity && !Allowed(kMayChange))
            CopyTextField(record.description, sizeof record.description, DefaultTaskText(name).c_str());
        uint32_t length = kStepRecordSize;
        status = InsertSetupRecord(FileOf(kind), &record, &length, key, 0, Table());
        if (status == 0 && number) *number = static_cast<int32_t>(record.number);
    }
    return status == 0 ? 0 : -1;
}

// Copies a record under a new name, then its outgoing links. A copied strategy or step points to
// the same steps, activities, factors and roles as its source, so the stored totals copied with
// the record still fit. Links coming in from parents are not copied: a duplicated step belongs to
// no strategy yet.
int DuplicateSetupRecord(SetupKind kind, int32_t source, const std::string& name, int32_t* number)
{
    if (!Allowed(kMayAdd)) return kNoSetupRightMessage;
    if (CheckStanding(name, 0) == kBlankNameMessage) return kBlankNameMessage;
    if (NameListed(kind, name, true)) return kNameTakenMessage;
    char key[64] = {};
    int32_t copy = 0;
    if (kind == SetupKind::kStrategy) {
        auto record = std::make_unique<StrategyRecord>();
        if (ReadNumbered(kStrategyFile, source, record.get(), kNoLock) != 0) return -1;
        // Cleared so that the insert assigns a new identity; the number is read back below and
        // becomes the parent of the copied links.
        record->id = RecordId{};
        record->number = 0;
        CopyTextField(record->name, sizeof record->name, name.c_str());
        uint32_t length = kStrategyRecordSize;
        if (InsertSetupRecord(kStrategyFile, record.get(), &length, key, 0, Table()) != 0) return -1;
        copy = static_cast<int32_t>(record->number);
    } else {
        StepRecord record;
        if (ReadNumbered(FileOf(kind), source, &record, kNoLock) != 0) return -1;
        record.id = RecordId{};
        record.number = 0;
        CopyTextField(record.name, sizeof record.name, name.c_str());
        uint32_t length = kStepRecordSize;
        if (InsertSetupRecord(FileOf(kind), &record, &length, key, 0, Table()) != 0) return -1;
        copy = static_cast<int32_t>(record.number);
    }
    // The outgoing links, gathered first so the copies do not join the walk.
    auto copyLinks = [&](uint16_t childKind) {
        std::vector<SetupLinkRecord> links;
        ForEachLink(LinkFileOf(childKind), source, childKind,
                    [&](const SetupLinkRecord& link, uint32_t) { links.push_back(link); });
        for (const SetupLinkRecord& link : links)
            InsertLink(LinkFileOf(childKind), copy, static_cast<int32_t>(link.child), childKind, link.order,
                       link.word20, link.text);
    };
    switch (kind) {
        case SetupKind::kStrategy:
            for (uint16_t childKind : {2, 3, 4}) copyLinks(childKind);
            break;
        case SetupKind::kStep: copyLinks(1); break;
        case SetupKind::kFactor:
        case SetupKind::kRole: {
            const uint16_t standingKind = kind == SetupKind::kFactor ? kFactorStandingKind : kRoleStandingKind;
            std::vector<int32_t> standings;
            ForEachLink(kStandingLinkFile, source, standingKind,
                        [&](const SetupLinkRecord& link, uint32_t) { standings.push_back(static_cast<int32_t>(link.child)); });
            // Standings are duplicated as records, not shared by link, because DeleteFactorRole
            // deletes the standings of the record it removes; a shared one would vanish from the
            // other owner too.
            for (int32_t standing : standings) CopyStanding(standing, copy, standingKind);
            break;
        }
        default: break;
    }
    if (number) *number = copy;
    return 0;
}

// Unlike creation, the name check is exact in case, so changing demo to Demo is allowed. Passing
// the record's present name unchanged finds the record itself and is answered as taken.
int RenameSetupRecord(SetupKind kind, int32_t number, const std::string& name)
{
    if (!Allowed(kMayChange)) return kNoSetupRightMessage;
    if (CheckStanding(name, 0) == kBlankNameMessage) return kBlankNameMessage;
    if (NameListed(kind, name, false)) return kNameTakenMessage;
    const DataFileNumber file = FileOf(kind);
    int status = 0;
    if (kind == SetupKind::kStrategy) {
        auto record = std::make_unique<StrategyRecord>();
        status = ReadNumbered(file, number, record.get(), kLockWait);
        if (status == 0) {
            CopyTextField(record->name, sizeof record->name, name.c_str());
            status = WriteNumbered(file, record.get());
        }
    } else {
        StepRecord record;
        status = ReadNumbered(file, number, &record, kLockWait);
        if (status == 0) {
            CopyTextField(record.name, sizeof record.name, name.c_str());
            status = WriteNumbered(file, &record);
        }
    }
    UnlockAllRecords(file);
    return status == 0 ? 0 : -1;
}

// Returns the weight a factor or role has in the lowest-numbered strategy that links to it, or 0
// when no strategy does.
int FirstStrategyWeight(int32_t number)
{
    SetupLinkRecord link{};
    Pair key{static_cast<uint32_t>(number), 0};
    uint32_t length = kSetupLinkRecordSize;
    if (GetRecord(rm::kGetGreaterOrEqual, kStrategyFactorRoleLinkFile, &link, &length, &key, kChildParentKey, kNoLock,
                  Table()) != 0 ||
        link.child != static_cast<uint32_t>(number))
        return 0;
    return link.order;
}

namespace {

// Activities hold their role as a plain field without a link record, so the search has to read
// them one by one; it stops at the first match.
bool RoleNamedByActivity(int32_t role)
{
    std::vector<SetupRow> activities;
    ListSetupRecords(SetupKind::kActivity, &activities);
    for (const SetupRow& row : activities) {
        StepRecord activity;
        if (ReadNumbered(kActivityFile, row.number, &activity, kNoLock) == 0 && activity.role == role) return true;
    }
    return false;
}

// Deletes the links to steps, factors and roles before the strategy itself; the linked records
// stay in the library. The strategy goes last, so after a failure midway it still exists and the
// deletion can be repeated. Its lock lasts throughout, because DeleteLink unlocks only the link
// files.
int DeleteStrategy(int32_t number)
{
    if (StrategyUsedByOpportunity(number)) return kStrategyInUseMessage;
    auto record = std::make_unique<StrategyRecord>();
    int status = ReadNumbered(kStrategyFile, number, record.get(), kLockWait);
    if (status == 0) status = DeleteLinksOf(kStrategyStepLinkFile, number, 2);
    if (status == 0) status = DeleteLinksOf(kStrategyFactorRoleLinkFile, number, 3);
    if (status == 0) status = DeleteLinksOf(kStrategyFactorRoleLinkFile, number, 4);
    if (status == 0) status = DeleteNumbered(kStrategyFile, record.get());
    UnlockAllRecords(kStrategyFile);
    UnlockAllRecords(kStrategyStepLinkFile);
    UnlockAllRecords(kStrategyFactorRoleLinkFile);
    return status == 0 ? 0 : -1;
}

// Refuses a step in use, then removes its activity links, takes it out of each strategy and
// finally deletes it. Any error before that last point leaves the step record in place.
int DeleteStep(int32_t number)
{
    if (StepUsedByOpportunity(number)) return kRecordInUseMessage;
    StepRecord step;
    int status = ReadNumbered(kStepFile, number, &step, kLockWait);
    if (status == 0) status = DeleteLinksOf(kStepActivityLinkFile, number, 1);
    std::vector<int32_t> strategies;
    if (status == 0) status = ParentsOf(kStrategyStepLinkFile, number, &strategies);
    // The strategies that held the step lose its share of their stored totals.
    for (size_t i = 0; status == 0 && i < strategies.size(); ++i) {
        status = DeleteLink(kStrategyStepLinkFile, strategies[i], number);
        // The share is taken off only when this call removed the link. A link already gone is
        // passed over, so the strategy's totals are not lowered for it.
        if (status == 0) AdjustStrategy(strategies[i], StepShare(step, -1));
        else if (WalkEnded(status)) status = 0;
    }
    // Fetched again under lock right before the deletion; the copy read at the start has served
    // StepShare by now.
    if (status == 0) status = ReadNumbered(kStepFile, number, &step, kLockWait);
    if (status == 0) status = DeleteNumbered(kStepFile, &step);
    UnlockAllRecords(kStepActivityLinkFile);
    UnlockAllRecords(kStrategyStepLinkFile);
    UnlockAllRecords(kStepFile);
    return status == 0 ? 0 : -1;
}

// An activity can go only when no step contains it, so neither step nor strategy totals have to
// follow.
int DeleteActivity(int32_t number)
{
    if (ActivityInAnyStep(number)) return kRecordInUseMessage;
    StepRecord activity;
    int status = ReadNumbered(kActivityFile, number, &activity, kLockWait);
    if (status == 0) status = DeleteNumbered(kActivityFile, &activity);
    UnlockAllRecords(kActivityFile);
    return status == 0 ? 0 : -1;
}

// Deletes a factor or role with its standings and its links from strategies. A factor with a
// non-zero subKind is built in and is refused, and a role is refused while an activity names it,
// which would otherwise point to a missing role.
int DeleteFactorRole(SetupKind kind, int32_t number)
{
    StepRecord record;
    if (ReadNumbered(kFactorRoleFile, number, &record, kNoLock) != 0) return -1;
    if (kind == SetupKind::kFactor && record.subKind != 0) return kBuiltInFactorMessage;
    if (FactorRoleUsedByOpportunity(number)) return kRecordInUseMessage;
    if (kind == SetupKind::kRole && RoleNamedByActivity(number)) return kRoleOfActivityMessage;
    const uint16_t standingKind = kind == SetupKind::kFactor ? kFactorStandingKind : kRoleStandingKind;
    int status = ReadNumbered(kFactorRoleFile, number, &record, kLockWait);
    std::vector<int32_t> standings;
    if (status == 0) status = DeleteLinksOf(kStandingLinkFile, number, standingKind, &standings);
    // The numbers come from the links just deleted, the only path from the owner to its standings.
    // If that deletion failed, the list is empty and no standing is touched.
    for (int32_t standing : standings) {
        StepRecord gone;
        if (ReadNumbered(kStandingFile, standing, &gone, kLockWait) == 0) DeleteNumbered(kStandingFile, &gone);
    }
    std::vector<int32_t> strategies;
    if (status == 0) status = ParentsOf(kStrategyFactorRoleLinkFile, number, &strategies);
    for (size_t i = 0; status == 0 && i < strategies.size(); ++i) {
        status = DeleteLink(kStrategyFactorRoleLinkFile, strategies[i], number);
        if (WalkEnded(status)) status = 0;
    }
    if (status == 0) status = ReadNumbered(kFactorRoleFile, number, &record, kLockWait);
    if (status == 0) status = DeleteNumbered(kFactorRoleFile, &record);
    UnlockAllRecords(kFactorRoleFile);
    UnlockAllRecords(kStandingFile);
    UnlockAllRecords(kStandingLinkFile);
    return status == 0 ? 0 : -1;
}

}  // namespace

// The delete right is checked here once for every kind; the functions called below rely on it and
// check only use.
int DeleteSetupRecord(SetupKind kind, int32_t number)
{
    if (!Allowed(kMayDelete)) return kNoSetupRightMessage;
    switch (kind) {
        case SetupKind::kStrategy: return DeleteStrategy(number);
        case SetupKind::kStep: return DeleteStep(number);
        case SetupKind::kActivity: return DeleteActivity(number);
        default: return DeleteFactorRole(kind, number);
    }
}

namespace {

// Adds or removes an activity of a step in three stages: the link, the step's own totals, then the
// strategies holding the step. Each stage runs only if the one before succeeded, so a link that
// cannot be deleted changes no totals. Steps used by an opportunity are refused.
int MoveActivity(int32_t stepNumber, int32_t activityNumber, bool add)
{
    if (!Allowed(kMayChange)) return kNoSetupRightMessage;
    if (StepUsedByOpportunity(stepNumber)) return kStepOfUsedStrategyMessage;
    StepRecord step, activity;
    int status = ReadNumbered(kStepFile, stepNumber, &step, kLockWait);
    // Needed for removal too, since the activity's duration and cost are what the step's totals
    // lose.
    if (status == 0) status = ReadNumbered(kActivityFile, activityNumber, &activity, kNoLock);
    if (status == 0)
        status = add ? InsertLink(kStepActivityLinkFile, stepNumber, activityNumber, 1)
                     : DeleteLink(kStepActivityLinkFile, stepNumber, activityNumber);
    if (status == 0) {
        const StepTotals before{step.duration, step.activityTime, step.cost, step.activityCount};
        const StepChange change = add ? AddActivityToStep(before, activity.activityDuration, activity.cost)
                                      : RemoveActivityFromStep(before, activity.activityDuration, activity.cost);
        step.duration = change.after.duration;
        step.activityTime = change.after.activityTime;
        step.cost = change.after.cost;
        step.activityCount = change.after.activityCount;
        status = WriteNumbered(kStepFile, &step);
        if (status == 0) {
            TotalsChange totals;
            totals.activityCount = add ? 1 : -1;
            // Strategies move by what the step's totals really moved, not by the activity's own
            // figures. Widening before subtracting keeps the sign: from 160 to 100 gives -60
            // instead of a wrapped unsigned value.
            totals.activityTime = int64_t{change.after.activityTime} - int64_t{before.activityTime};
            // A step's duration need not follow its activities, so strategies hear of it only when
            // the calculation reports a change.
            if (change.durationChanged) totals.duration = int64_t{change.after.duration} - int64_t{before.duration};
            totals.cost = change.after.cost - before.cost;
            AdjustStrategiesOfStep(stepNumber, totals);
        }
    }
    UnlockAllRecords(kStepFile);
    UnlockAllRecords(kStepActivityLinkFile);
    UnlockAllRecords(kActivityFile);
    return status == 0 ? 0 : -1;
}

}  // namespace

int AddActivityToStepLink(int32_t step, int32_t activity) { return MoveActivity(step, activity, true); }
int RemoveActivityFromStepLink(int32_t step, int32_t activity) { return MoveActivity(step, activity, false); }

// Links a step to a strategy and adds the step's share to the strategy's totals. The new link has
// order 0; its position is handed back so that the caller can include it in a later
// SaveStrategyStepOrder.
int AddStepToStrategy(int32_t strategy, int32_t stepNumber, uint32_t* position)
{
    if (!Allowed(kMayChange)) return kNoSetupRightMessage;
    if (StrategyUsedByOpportunity(strategy)) return kStrategyInUseMessage;
    StepRecord step;
    int status = ReadNumbered(kStepFile, stepNumber, &step, kNoLock);
    if (status == 0) status = InsertLink(kStrategyStepLinkFile, strategy, stepNumber, 2, 0, 0, nullptr, position);
    if (status == 0) status = AdjustStrategy(strategy, StepShare(step, 1));
    UnlockAllRecords(kStrategyStepLinkFile);
    return status == 0 ? 0 : -1;
}

int RemoveStepFromStrategy(int32_t strategy, int32_t stepNumber)
{
    if (!Allowed(kMayChange)) return kNoSetupRightMessage;
    if (StrategyUsedByOpportunity(strategy)) return kStrategyInUseMessage;
    StepRecord step;
    // The step must be read before its link goes, because its figures decide what the strategy's
    // totals lose; if it cannot be read, nothing is changed.
    int status = ReadNumbered(kStepFile, stepNumber, &step, kNoLock);
    if (status == 0) status = DeleteLink(kStrategyStepLinkFile, strategy, stepNumber);
    if (status == 0) status = AdjustStrategy(strategy, StepShare(step, -1));
    return status == 0 ? 0 : -1;
}

// Numbers step links from 1 in the sequence of the given file positions: the first gets order 1,
// the third order 3. Positions come from the rows or from AddStepToStrategy. One failing link does
// not stop the rest, but makes the result -1.
int SaveStrategyStepOrder(const std::vector<uint32_t>& positions)
{
    int result = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        SetupLinkRecord link{};
        uint32_t position = positions[i];
        char key[64] = {};
        // A direct read takes the wanted position from the first four bytes of the data buffer,
        // which the record then overwrites.
        std::memcpy(&link, &position, sizeof position);
        uint32_t length = kSetupLinkRecordSize;
        int status = GetRecordDirect(kStrategyStepLinkFile, &link, &length, key, kParentChildKey, kLockWait, Table());
        // Links already carrying the right number are not written again, so moving one step near
        // the end leaves the earlier records alone.
        if (status == 0 && link.order != static_cast<int16_t>(i + 1)) {
            link.order = static_cast<int16_t>(i + 1);
            length = kSetupLinkRecordSize;
            status = UpdateRecord(kStrategyStepLinkFile, &link, &length, key, kParentChildKey, Table());
        }
        if (status) result = -1;
    }
    UnlockAllRecords(kStrategyStepLinkFile);
    return result;
}

// Tells whether a step contains an activity whose role is not linked to the strategy. An activity
// with role 0 needs none. A strategy that cannot be read gives false.
bool StepNeedsMissingRole(int32_t step, int32_t strategy)
{
    auto record = std::make_unique<StrategyRecord>();
    if (ReadNumbered(kStrategyFile, strategy, record.get(), kNoLock) != 0) return false;
    bool missing = false;
    ForEachLink(kStepActivityLinkFile, step, 1, [&](const SetupLinkRecord& link, uint32_t) {
        StepRecord activity;
        // The walk cannot be broken off from inside the visitor, so once a role is missing the
        // remaining links are passed over without further reads.
        if (missing || ReadNumbered(kActivityFile, static_cast<int32_t>(link.child), &activity, kNoLock) != 0) return;
        if (activity.role == 0) return;
        SetupLinkRecord roleLink;
        if (ReadLink(kStrategyFactorRoleLinkFile, strategy, activity.role, &roleLink, kNoLock) != 0) missing = true;
    });
    return missing;
}

// Gives order numbers to strategies whose step links have none, judged by the first link of the
// walk, and returns how many strategies were handled. Strategies without steps or with a numbered
// first link stay as they are.
int RenumberStrategySteps()
{
    std::vector<SetupRow> strategies;
    ListSetupRecords(SetupKind::kStrategy, &strategies);
    int renumbered = 0;
    for (const SetupRow& strategy : strategies) {
        std::vector<SetupRow> rows;
        bool first = true, unnumbered = false;
        int count = 0;
        ForEachLink(kStrategyStepLinkFile, strategy.number, 2, [&](const SetupLinkRecord& link, uint32_t position) {
            if (first) unnumbered = link.order == 0;
            first = false;
            ++count;
            // An unnumbered link takes its place in the walk as its order, while a numbered one
            // keeps its own: orders 0, 5, 0 become 1, 5, 3. After sorting by these,
            // SaveStrategyStepOrder renumbers the links from 1 without gaps.
            rows.push_back({{}, static_cast<int32_t>(link.child), link.order == 0 ? count : link.order, position});
        });
        if (!unnumbered) continue;
        std::stable_sort(rows.begin(), rows.end(),
                         [](const SetupRow& a, const SetupRow& b) { return CompareStepOrder(&a.value, &b.value) < 0; });
        std::vector<uint32_t> positions;
        for (const SetupRow& row : rows) positions.push_back(row.position);
        SaveStrategyStepOrder(positions);
        ++renumbered;
    }
    return renumbered;
}

// The record is read only to make sure it exists, so that no link is made to a missing one. The
// link starts with weight 0. The caller passes kFactor or kRole to match the record, as the kind
// decides under which list the link is found.
int AddStrategyFactorRole(int32_t strategy, int32_t number, SetupKind kind)
{
    if (!Allowed(kMayChange)) return kNoSetupRightMessage;
    if (StrategyUsedByOpportunity(strategy)) return kStrategyInUseMessage;
    StepRecord record;
    if (ReadNumbered(kFactorRoleFile, number, &record, kNoLock) != 0) return -1;
    return InsertLink(kStrategyFactorRoleLinkFile, strategy, number, static_cast<uint16_t>(kind)) == 0 ? 0 : -1;
}

// No kind is needed, because the parent and child numbers alone identify the link. Removing a link
// that is not there gives -1.
int RemoveStrategyFactorRole(int32_t strategy, int32_t number)
{
    if (!Allowed(kMayChange)) return kNoSetupRightMessage;
    if (StrategyUsedByOpportunity(strategy)) return kStrategyInUseMessage;
    return DeleteLink(kStrategyFactorRoleLinkFile, strategy, number) == 0 ? 0 : -1;
}

int SetStrategyFactorRoleWeight(int32_t strategy, int32_t number, int weight)
{
    if (!Allowed(kMayChange)) return kNoSetupRightMessage;
    if (StrategyUsedByOpportunity(strategy)) return kStrategyInUseMessage;
    SetupLinkRecord link;
    int status = ReadLink(kStrategyFactorRoleLinkFile, strategy, number, &link, kLockWait);
    if (status == 0) {
        // The weight shares the field that holds the sequence in step links and is stored in 16
        // bits, so it must fit that range.
        link.order = static_cast<int16_t>(weight);
        Pair key{static_cast<uint32_t>(strategy), static_cast<uint32_t>(number)};
        uint32_t length = kSetupLinkRecordSize;
        status = UpdateRecord(kStrategyFactorRoleLinkFile, &link, &length, &key, kParentChildKey, Table());
    }
    UnlockAllRecords(kStrategyFactorRoleLinkFile);
    return status == 0 ? 0 : -1;
}

// Shares the weight out over the given factors or roles, the n-th number getting the n-th part of
// the split. Each goes through SetStrategyFactorRoleWeight with its checks; the first refusal or
// failure ends the run and is returned, and weights set before it remain. An empty list changes
// nothing.
int SplitWeightsEvenly(int32_t strategy, const std::vector<int32_t>& numbers)
{
    const std::vector<int> weights = EvenWeightSplit(static_cast<int>(numbers.size()));
    for (size_t i = 0; i < numbers.size(); ++i)
        if (int status = SetStrategyFactorRoleWeight(strategy, numbers[i], weights[i])) return status;
    return 0;
}
