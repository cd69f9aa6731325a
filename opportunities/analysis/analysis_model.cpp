/*
 * Works out the probability of close for an opportunity that follows a strategy.
 * ComputeCloseProbability first lets UpdateTimingFactor turn finished work and elapsed days into a
 * deviation, pick a standing and store it; SumFactorPoints then adds the stored points of the two
 * computed factors to the freshly weighted points of the chosen ones. RecomputeRolesFactor stores
 * the roles factor on a call of its own. Most readers here expect the caller to have opened the
 * files, as OpenAnalysisFiles does. InstallOpportunityAnalysis hands the model to the records code
 * as a set of callbacks.
 */
#include "opportunities/analysis/analysis_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "data/extended_get.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "data/task_records.h"
#include "opportunities/analysis/analysis_dialog.h"
#include "opportunities/analysis/opportunity_page.h"
#include "opportunities/analysis/step_details.h"
#include "opportunities/analysis/step_schedule.h"
#include "opportunities/analysis/step_list.h"
#include "opportunities/analysis/step_summary.h"
#include "opportunities/records/analysis_seams.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_setup_records.h"
#include "opportunities/records/opportunity_setup_rules.h"
#include "platform/recordmanager/record_manager_codes.h"

// UpdateTimingFactor resets this only once past its early checks, so a read-only opportunity, or
// one without a close date or timing factor, leaves the value as it was.
bool TimingOverdue = false;
int RolesFactorWeight = 100;
// While this is true UpdateTimingFactor writes nothing, and the probability is summed from the
// points stored earlier.
bool AnalysisReadOnly = false;

namespace {

// The first three are link kinds of the opportunity link file. kStandingOfFactor belongs to the
// setup links, which number their kinds separately, so the two groups must not be mixed.
constexpr uint16_t kFactorStandingLink = 3;
constexpr uint16_t kRoleStandingLink = 4;
constexpr uint16_t kStepProgressLink = 2;
constexpr uint16_t kStandingOfFactor = 6;

// Both sets name the same ten files and differ only in the order of opening. The opportunity file
// is in neither, which is why GetStrategyStartDate opens it itself.
constexpr DataFileNumber kLibraryFiles[] = {kStrategyFile,   kFactorRoleFile,      kStrategyFactorRoleLinkFile,
                                            kStandingFile,   kStandingLinkFile,    kOpportunityLinkFile,
                                            kStrategyStepLinkFile, kStepFile,      kStepActivityLinkFile,
                                            kTaskFile};
constexpr DataFileNumber kAnalysisFiles[] = {kStrategyFile,   kFactorRoleFile,      kStrategyFactorRoleLinkFile,
                                             kStandingFile,   kStandingLinkFile,    kOpportunityLinkFile,
                                             kTaskFile,       kStepFile,            kStrategyStepLinkFile,
                                             kStepActivityLinkFile};

#pragma pack(push, 1)
// Search key for all links of one kind under a parent, passed to the record manager as raw bytes.
// Packing keeps it at 6 bytes; normal alignment would pad it to 8.
struct ParentKind {
    uint32_t parent;
    uint16_t kind;
};
// Search key for the single link between a parent and one child, used with key number 3.
struct ParentChild {
    uint32_t parent;
    uint32_t child;
};
using LinkKey3 = OpportunityLinkKey3;
using LinkKey2 = OpportunityLinkKey2;
#pragma pack(pop)
using TaskKey4 = OpportunityTaskKey;

FileTable& Table() { return MainFileTable(); }

// All or nothing: if the third file fails to open, the first two are closed again, so a caller
// that gets 0 has nothing to close.
int OpenSet(const DataFileNumber* files, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (OpenDataFile(files[i], 0, "", 0, Table(), 0) != 0) {
            for (size_t j = 0; j < i; ++j) CloseDataFile(files[j], Table());
            return 0;
        }
    return 1;
}

void CloseSet(const DataFileNumber* files, size_t count)
{
    for (size_t i = 0; i < count; ++i) CloseDataFile(files[i], Table());
}


// Each link {parent, kind} of the setup file, in key order.
void ForEachSetupLink(DataFileNumber file, int32_t parent, uint16_t kind,
                      const std::function<bool(const SetupLinkRecord&)>& visit)
{
    SetupLinkRecord link{};
    ParentKind key{static_cast<uint32_t>(parent), kind};
    uint32_t length = kSetupLinkRecordSize;
    // The first read lands on the first key not below {parent, kind}, and the walk ends when
    // either part changes. kGetNext goes on from the file's current place, so a visitor must not
    // read from the file being walked.
    for (int status = GetRecord(rm::kGetGreaterOrEqual, file, &link, &length, &key, 4, kNoLock, Table());
         status == 0 && link.parent == static_cast<uint32_t>(parent) && link.childKind == kind;
         status = GetRecord(rm::kGetNext, file, &link, &length, &key, 4, kNoLock, Table())) {
        // The length is passed by address and may come back changed, so the full buffer size is
        // restored before the next read.
        length = kSetupLinkRecordSize;
        const SetupLinkRecord copy = link;
        // A visitor returns false to end the walk early and true to go on, also when it skipped
        // the link.
        if (!visit(copy)) return;
    }
}

// The weight is kept in the link's order field. A missing link gives -1, which callers have to
// tell apart from a real weight of 0.
int StrategyWeight(int32_t strategy, int32_t child)
{
    SetupLinkRecord link{};
    ParentChild key{static_cast<uint32_t>(strategy), static_cast<uint32_t>(child)};
    uint32_t length = kSetupLinkRecordSize;
    if (GetRecord(rm::kGetEqual, kStrategyFactorRoleLinkFile, &link, &length, &key, 3, kNoLock, Table()) != 0)
        return -1;
    return link.order;
}

// The key starts zeroed and strnlen bounds the copy, so a short id is padded with zeros and one
// that fills the field without a terminator is not read past its end.
LinkKey3 KeyOf(const char* id, uint16_t contact, int32_t first, int32_t second, uint16_t kind)
{
    LinkKey3 key{};
    std::memcpy(key.id, id, strnlen(id, sizeof key.id));
    key.number = contact;
    key.first = first;
    key.second = second;
    key.kind = kind;
    return key;
}

// The record is cleared first, so a failed read leaves zeros rather than data from an earlier one.
// The second number of the key is fixed at 0 for the records read here.
int ReadOpportunityLink(const char* id, uint16_t contact, int32_t first, uint16_t kind, OpportunityLinkRecord* link,
                        int lock)
{
    *link = OpportunityLinkRecord{};
    LinkKey3 key = KeyOf(id, contact, first, 0, kind);
    uint32_t length = kOpportunityLinkRecordSize;
    return GetRecord(rm::kGetEqual, kOpportunityLinkFile, link, &length, &key, 3, lock, Table());
}

// Writes the factor's kind-3 record: the standing and points (and the
// deviation of the timing factor), made when missing. Locks of file 26 stay.
void StoreFactorStanding(const char* id, uint16_t contact, int32_t factor, int32_t standing, int points,
                         const int16_t* deviation)
{
    auto link = std::make_unique<OpportunityLinkRecord>();
    // The lock is taken with the read, so that no other user can change the record between this
    // read and the update below.
    const int status = ReadOpportunityLink(id, contact, factor, kFactorStandingLink, link.get(), kLockWait);
    // Clamped before narrowing: 40000 is stored as 32767, where a plain cast would turn it
    // negative.
    const int16_t stored = static_cast<int16_t>(std::clamp(points, -32768, 32767));
    // Only success and a missing key lead to a write; with another status the stored standing
    // stays as it is.
    if (status == 0) {
        OpportunityLinkFields::SetStanding(link.get(), standing);
        OpportunityLinkFields::SetPoints(link.get(), stored);
        // A null deviation leaves the stored one alone, which is how the roles factor passes
        // through here.
        if (deviation) OpportunityLinkFields::SetDeviation(link.get(), *deviation);
        LinkKey3 key = KeyOf(id, contact, factor, 0, kFactorStandingLink);
        uint32_t length = kOpportunityLinkRecordSize;
        UpdateRecord(kOpportunityLinkFile, link.get(), &length, &key, 3, Table());
    } else if (status == rm::kStatusKeyNotFound) {
        // The new record must carry the same id, number, factor, zero and kind that KeyOf builds,
        // or the next ReadOpportunityLink would not find it and a second one would be inserted.
        InitOpportunityLinkRecord(link.get());
        std::memcpy(link->linkedId, id, strnlen(id, sizeof link->linkedId));
        link->linkedNumber = contact;
        link->long34 = factor;
        link->long38 = 0;
        link->linkKind = kFactorStandingLink;
        OpportunityLinkFields::SetStanding(link.get(), standing);
        OpportunityLinkFields::SetPoints(link.get(), stored);
        if (deviation) OpportunityLinkFields::SetDeviation(link.get(), *deviation);
        LinkKey3 key{};
        uint32_t length = kOpportunityLinkRecordSize;
        InsertRecord(kOpportunityLinkFile, link.get(), &length, &key, 3, Table());
    }
}

bool NotStarted(uint16_t status) { return status == kStepNotStarted || status == kStepNotStartedAssigned; }

// Standings come back in link order, which matters to PickTimingStanding because a later one wins
// a tie. A link whose standing cannot be read is left out.
std::vector<TimingStanding> TimingStandings(int32_t factor)
{
    std::vector<TimingStanding> standings;
    ForEachSetupLink(kStandingLinkFile, factor, kStandingOfFactor, [&](const SetupLinkRecord& link) {
        StepRecord standing;
        if (ReadSalesProcessRecord(kStandingFile, static_cast<int32_t>(link.child), &standing) == 0)
            standings.push_back({static_cast<int32_t>(standing.number), standing.threshold, standing.points,
                                 RecordText(standing.name, sizeof standing.name)});
        return true;
    });
    return standings;
}

}  // namespace

int OpenStrategyLibraryFiles() { return OpenSet(kLibraryFiles, std::size(kLibraryFiles)); }
void CloseStrategyLibraryFiles() { CloseSet(kLibraryFiles, std::size(kLibraryFiles)); }
int OpenAnalysisFiles() { return OpenSet(kAnalysisFiles, std::size(kAnalysisFiles)); }
void CloseAnalysisFiles() { CloseSet(kAnalysisFiles, std::size(kAnalysisFiles)); }

int ClampCloseProbability(int probability) { return std::clamp(probability, 0, 100); }

// The walk stops at the first match. Either output pointer may be null, and both targets keep
// their old values when nothing is found.
bool FindStrategyFactorOfType(int32_t strategy, uint16_t kind, uint16_t mark, int32_t* number, int* weight)
{
    bool found = false;
    ForEachSetupLink(kStrategyFactorRoleLinkFile, strategy, kind, [&](const SetupLinkRecord& link) {
        StepRecord record;
        // A factor record that cannot be read counts as no match, and the search goes on with the
        // next link.
        if (ReadSalesProcessRecord(kFactorRoleFile, static_cast<int32_t>(link.child), &record) != 0 || record.subKind != mark)
            return true;
        found = true;
        if (number) *number = static_cast<int32_t>(link.child);
        if (weight) *weight = link.order;
        return false;
    });
    return found;
}

// Compares work done with time passed, as a share of the whole plan. With a plan of 10 days
// (864000 seconds), 5 days elapsed and 2 days of work done, (172800 - 432000) / 864000 * 100 gives
// -30.
int ScheduleDeviation(uint32_t progress, int32_t elapsedDays, uint32_t strategyDuration)
{
    // A strategy without any duration counts as fully ahead; the early return also keeps the
    // division below from dividing by zero.
    if (strategyDuration == 0) return 100;
    // Before or on the start day with nothing done the plan is on schedule. Without this, a start
    // three days ahead would show as a lead.
    if (elapsedDays <= 0 && progress == 0) return 0;
    const double x = (static_cast<double>(progress) - static_cast<double>(elapsedDays) * kSecondsPerDay) /
                     static_cast<double>(strategyDuration) * 100.0;
    // Truncation goes toward zero, so -12.7 becomes -12. The clamp keeps the value within what an
    // int can hold, since converting a larger double is undefined.
    return static_cast<int>(std::trunc(std::clamp(x, -1.0e9, 1.0e9)));
}

TimingRow PickTimingStanding(const std::vector<TimingStanding>& standings, int x)
{
    TimingRow row;
    row.points = x;
    // The limits start just outside -100 to 100, so a threshold in that range replaces them at
    // once. Ties go to the later standing, here and in the match below.
    int low = 101, high = -101, best = 0;
    const TimingStanding* lowest = nullptr;
    const TimingStanding* highest = nullptr;
    for (const TimingStanding& s : standings) {
        const int t = s.threshold;
        if (t <= low) low = t, lowest = &s;
        if (t >= high) high = t, highest = &s;
        // The product is non-negative when both have the same sign or one is 0; it is taken in 64
        // bits so that it cannot overflow. With thresholds -30, -10 and 10 and x = -20, only -10
        // passes: -30 is not reached and 10 has the other sign.
        if (static_cast<int64_t>(x) * t >= 0 && std::abs(t) >= std::abs(best) && std::abs(x) >= std::abs(t)) {
            row.points = s.value;
            row.text = s.name;
            row.standing = s.number;
            row.matched = true;
            best = t;
            // An exact hit cannot be bettered. Leaving early keeps low and high incomplete, but
            // they are used only when nothing matched.
            if (t == x) break;
        }
    }
    // Whether a standing matched is kept apart from the points: a standing whose
    // value happens to equal x is still a match.
    if (!row.matched) {
        // Covers an x that reaches no threshold on its own side. With thresholds 10 and 20, x = 5
        // lies below the lowest and takes the standing at 10. With -30, -10 and 10, x = -5 fits
        // neither end, so the row stays unmatched, with standing 0 and the deviation itself as
        // points.
        const TimingStanding* fallback = lowest && x <= low ? lowest : highest && x >= high ? highest : nullptr;
        if (fallback) {
            row.points = fallback->value;
            row.text = fallback->name;
            row.standing = fallback->number;
            row.matched = true;
        }
    }
    return row;
}

int32_t PickStandingAtMost(int32_t factor, int value)
{
    int32_t chosen = 0;
    // Starting at -1 lets a standing worth 0 points be chosen. Standings below 0 are never taken.
    int best = -1;
    ForEachSetupLink(kStandingLinkFile, factor, kStandingOfFactor, [&](const SetupLinkRecord& link) {
        StepRecord standing;
        if (ReadSalesProcessRecord(kStandingFile, static_cast<int32_t>(link.child), &standing) != 0) return true;
        const int v = standing.points;
        if (v >= 0 && v <= value && v >= best) {
            best = v;
            chosen = static_cast<int32_t>(standing.number);
        }
        // An exact hit ends the walk, so the first standing equal to the value wins; below the
        // value a later one replaces an equal one. With points 0, 40 and 80 and a value of 65, the
        // one worth 40 is chosen.
        return v != value;
    });
    return chosen;
}

bool GetTimingLateThreshold(int32_t strategy, int* threshold)
{
    int32_t factor = 0;
    if (!FindStrategyFactorOfType(strategy, 3, kTimingFactorMark, &factor, nullptr)) return false;
    // -100 doubles as the mark for "none found", so only thresholds from -99 to -1 are reported.
    // Thresholds -30, -15 and 10 give -15.
    int found = -100;
    for (const TimingStanding& s : TimingStandings(factor))
        if (s.threshold < 0 && s.threshold > found) found = s.threshold;
    if (found == -100) return false;
    *threshold = found;
    return true;
}

// Opens the files it needs itself and closes them before returning. The date is written only on
// success, so the caller's value survives a false result.
bool GetStrategyStartDate(const char* id, uint16_t contact, CalendarDate* date)
{
    constexpr DataFileNumber kFiles[] = {kOpportunityFile, kStrategyStepLinkFile, kOpportunityLinkFile};
    if (!OpenSet(kFiles, std::size(kFiles))) return false;
    bool result = false;
    auto opportunity = std::make_unique<OpportunityRecord>();
    // The key is the id, zero-padded to 24 bytes, followed by the two bytes of the contact number.
    char key[26] = {};
    std::memcpy(key, id, strnlen(id, 24));
    std::memcpy(key + 24, &contact, sizeof contact);
    uint32_t length = kOpportunityRecordSize;
    if (GetRecord(rm::kGetEqual, kOpportunityFile, opportunity.get(), &length, key, 1, kNoLock, Table()) == 0) {
        int32_t first = 0;
        ForEachSetupLink(kStrategyStepLinkFile, opportunity->long98, 2, [&](const SetupLinkRecord& link) {
            // On these links the order field is the step's place in the strategy, not a weight,
            // and 1 marks the first step.
            if (link.order != 1) return true;
            first = static_cast<int32_t>(link.child);
            return false;
        });
        auto progress = std::make_unique<OpportunityLinkRecord>();
        if (first != 0 && ReadOpportunityLink(id, contact, first, kStepProgressLink, progress.get(), kNoLock) == 0) {
            const CalendarDate start = progress->firstDateValue;
            // A date with any part at 0 counts as not set, so the strategy has no start yet.
            if (start.year != 0 && start.month != 0 && start.day != 0) {
                *date = start;
                result = true;
            }
        }
    }
    CloseSet(kFiles, std::size(kFiles));
    return result;
}

// Checks the progress records first and the tasks second. The opportunity link file must already
// be open, since only the task file is opened here.
bool IsStepPlanFinished(const char* id, uint16_t contact)
{
    auto link = std::make_unique<OpportunityLinkRecord>();
    LinkKey2 key{};
    std::memcpy(key.id, id, strnlen(id, sizeof key.id));
    key.number = contact;
    key.kind = kStepProgressLink;
    // The reads can write the key they found back into key, so the original is kept for telling
    // when the walk leaves this opportunity.
    const LinkKey2 wanted = key;
    uint32_t length = kOpportunityLinkRecordSize;
    bool any = false;
    for (int status = GetRecord(rm::kGetEqual, kOpportunityLinkFile, link.get(), &length, &key, 2, kNoLock, Table());
         status == 0 && std::memcmp(&key, &wanted, sizeof key) == 0;
         status = GetRecord(rm::kGetNext, kOpportunityLinkFile, link.get(), &length, &key, 2, kNoLock, Table())) {
        length = kOpportunityLinkRecordSize;
        any = true;
        // Returning here is possible because the task file is not open yet; after it opens, the
        // exits must go through the close below.
        if (NotStarted(OpportunityLinkFields::Status(*link))) return false;
    }
    // An opportunity without a single progress record is not finished, although it has no
    // unstarted step either.
    if (!any || OpenDataFile(kTaskFile, 0, "", 0, Table(), 0) != 0) return false;
    bool finished = true;
    auto task = std::make_unique<TaskRecord>();
    // Step and activity stay 0, so the search starts ahead of the opportunity's tasks that have
    // them set.
    TaskKey4 taskKey{};
    std::memcpy(taskKey.id, id, strnlen(id, sizeof taskKey.id));
    taskKey.number = contact;
    length = kTaskRecordSize;
    for (int status = GetRecord(rm::kGetGreaterOrEqual, kTaskFile, task.get(), &length, &taskKey, 4, kNoLock, Table());
         status == 0 && std::strncmp(task->linkText, id, 24) == 0 && task->linkWord == contact;
         status = GetRecord(rm::kGetNext, kTaskFile, task.get(), &length, &taskKey, 4, kNoLock, Table())) {
        length = kTaskRecordSize;
        // Only a task with both link numbers set can hold the plan open; taskFlag 1 means it is
        // done. One open task settles the answer.
        if (task->linkLong100 != 0 && task->linkLong104 != 0 && task->taskFlag != 1) {
            finished = false;
            break;
        }
    }
    CloseDataFile(kTaskFile, Table());
    return finished;
}

// Adds up the duration of finished work over the strategy's steps, sets it against the days since
// the start, and stores the resulting standing, weighted points and deviation in the factor's
// record. The analysis files must be open.
void UpdateTimingFactor(const OpportunityRecord& opportunity)
{
    const CalendarDate close = OpportunityDate(opportunity, 2);
    int32_t factor = 0;
    const int32_t strategy = opportunity.long98;
    if (AnalysisReadOnly || close.year == 0 ||
        !FindStrategyFactorOfType(strategy, 3, kTimingFactorMark, &factor, nullptr))
        return;
    const char* id = opportunity.Opportunity_Identification;
    const uint16_t contact = opportunity.Opportunity_Contact_Number;
    const CalendarDate today = GetTodayDate();
    TimingOverdue = false;
    uint64_t progress = 0;
    ForEachSetupLink(kStrategyStepLinkFile, strategy, 2, [&](const SetupLinkRecord& stepLink) {
        StepRecord step;
        const int32_t stepNumber = static_cast<int32_t>(stepLink.child);
        // A step without activities adds no progress, and skipping it keeps the division by
        // activityCount below valid. Returning true moves on to the next step.
        if (ReadSalesProcessRecord(kStepFile, stepNumber, &step) != 0 || step.activityCount == 0) return true;
        auto record = std::make_unique<OpportunityLinkRecord>();
        if (ReadOpportunityLink(id, contact, stepNumber, kStepProgressLink, record.get(), kNoLock) != 0) return true;
        const bool notStarted = NotStarted(OpportunityLinkFields::Status(*record));
        uint32_t done = 0;
        ForEachSetupLink(kStepActivityLinkFile, stepNumber, 1, [&](const SetupLinkRecord& activityLink) {
            auto task = std::make_unique<TaskRecord>();
            TaskKey4 key{};
            std::memcpy(key.id, id, strnlen(id, sizeof key.id));
            key.number = contact;
            key.step = stepNumber;
            key.activity = static_cast<int32_t>(activityLink.child);
            uint32_t length = kTaskRecordSize;
            if (GetRecord(rm::kGetEqual, kTaskFile, task.get(), &length, &key, 4, kNoLock, Table()) == 0) {
                // Where a task exists, only its flag decides whether the activity is done; an open
                // one dated before today makes the timing overdue.
                if (task->taskFlag == 1) ++done;
                else if (!IsNoDate(task->taskDateValue) && CompareDates(task->taskDateValue, today) < 0)
                    TimingOverdue = true;
            } else if (!notStarted) {
                // In a started step an activity that has no task counts as done. In a step not yet
                // started it adds nothing.
                ++done;
            }
            return true;
        });
        // A step that has not been started has its own planned date checked as well, since it may
        // have no tasks to show the delay.
        if (notStarted && !IsNoDate(record->secondDateValue) && CompareDates(record->secondDateValue, today) < 0)
            TimingOverdue = true;
        // Multiplying before dividing keeps the share: 2 of 3 activities in a step of 90000
        // seconds give 60000, while 2 / 3 first would give 0. The 64-bit product cannot overflow.
        progress += uint64_t{done} * step.duration / step.activityCount;
        return true;
    });
    CalendarDate start{};
    // Without a start date no deviation can be worked out, so the stored standing stays.
    // TimingOverdue has been set by then and remains valid.
    if (!GetStrategyStartDate(id, contact, &start)) return;
    StrategyRecord record;
    ReadSalesProcessRecord(kStrategyFile, strategy, &record);
    // Capped at the largest 32-bit value, because a plain cast would wrap a large total to a small
    // one.
    const int x = ScheduleDeviation(static_cast<uint32_t>(std::min<uint64_t>(progress, UINT32_MAX)),
                                    DaysBetweenDates(today, start), record.duration);
    const TimingRow row = PickTimingStanding(TimingStandings(factor), x);
    // A missing link reports -1, which becomes 0 here so that it cannot turn the points negative.
    const int weight = std::max(StrategyWeight(strategy, factor), 0);
    // The weight is a percentage: 20 with a standing worth 50 gives 10 points.
    const int points = weight * row.points / 100;
    const int16_t deviation = static_cast<int16_t>(std::clamp(x, -32768, 32767));
    StoreFactorStanding(id, contact, factor, row.standing, points, &deviation);
    // StoreFactorStanding leaves its record locked, so the lock is released here.
    UnlockAllRecords(kOpportunityLinkFile);
}

// Adds up the weighted standings of the roles, then uses the sum both to pick the factor's
// standing and to work out its points. Unlike UpdateTimingFactor it does not release the lock that
// StoreFactorStanding may leave.
void RecomputeRolesFactor(const OpportunityRecord& opportunity)
{
    const int32_t strategy = opportunity.long98;
    int32_t factor = 0;
    int weight = 0;
    if (!FindStrategyFactorOfType(strategy, 3, kRolesFactorMark, &factor, &weight)) return;
    const char* id = opportunity.Opportunity_Identification;
    const uint16_t contact = opportunity.Opportunity_Contact_Number;
    int sum = 0;
    std::vector<SetupLinkRecord> roles;
    ForEachSetupLink(kStrategyFactorRoleLinkFile, strategy, 4, [&](const SetupLinkRecord& link) {
        roles.push_back(link);
        return true;
    });
    for (const SetupLinkRecord& roleLink : roles) {
        StepRecord role, standing;
        const int32_t number = static_cast<int32_t>(roleLink.child);
        if (ReadSalesProcessRecord(kFactorRoleFile, number, &role) != 0) continue;
        auto record = std::make_unique<OpportunityLinkRecord>();
        // A role without a chosen standing has no record and adds nothing; the other roles are
        // still counted.
        if (ReadOpportunityLink(id, contact, number, kRoleStandingLink, record.get(), kNoLock) != 0) continue;
        if (ReadSalesProcessRecord(kStandingFile, OpportunityLinkFields::Standing(*record), &standing) != 0) continue;
        // Each role is divided by 100 and truncated on its own. Weights 60 and 40 with standings
        // worth 50 and 100 add 30 and 40, so the sum is 70.
        sum += roleLink.order * standing.points / 100;
    }
    // The standing is picked from the plain sum, while the stored points carry the factor's
    // weight: a sum of 70 at weight 30 stores 21.
    StoreFactorStanding(id, contact, factor, PickStandingAtMost(factor, sum), sum * weight / 100, nullptr);
}

// Adds to the caller's value without resetting it, so it has to be set beforehand.
void SumFactorPoints(const OpportunityRecord& opportunity, int* sum)
{
    const char* id = opportunity.Opportunity_Identification;
    const uint16_t contact = opportunity.Opportunity_Contact_Number;
    ForEachSetupLink(kStrategyFactorRoleLinkFile, opportunity.long98, 3, [&](const SetupLinkRecord& link) {
        StepRecord factor, standing;
        const int32_t number = static_cast<int32_t>(link.child);
        auto record = std::make_unique<OpportunityLinkRecord>();
        if (ReadSalesProcessRecord(kFactorRoleFile, number, &factor) != 0 ||
            ReadOpportunityLink(id, contact, number, kFactorStandingLink, record.get(), kNoLock) != 0)
            return true;
        // The stored points of these two already include the factor's weight; applying link.order
        // again would count it twice.
        if (factor.subKind == kTimingFactorMark || factor.subKind == kRolesFactorMark) {
            *sum += OpportunityLinkFields::Points(*record);
        } else {
            // For a chosen factor the points come from the standing's setup record and the current
            // weight, so a change in the setup counts without rewriting the opportunity. A weight
            // of 25 and a standing worth 80 add 20.
            ReadSalesProcessRecord(kStandingFile, OpportunityLinkFields::Standing(*record), &standing);
            *sum += standing.points * link.order / 100;
        }
        return true;
    });
}

int ComputeCloseProbability(const OpportunityRecord& opportunity)
{
    // A strategy number of -1 means that the opportunity follows none.
    if (opportunity.long98 == -1) return opportunity.Opportunity_Probability_Of_Close;
    int sum = 0;
    // Has to come before the sum, which reads the timing points back from the record stored here.
    UpdateTimingFactor(opportunity);
    SumFactorPoints(opportunity, &sum);
    return sum;
}

void InstallOpportunityAnalysis()
{
    OpportunityAnalysisSeams& seams = GetOpportunityAnalysisSeams();
    seams.computeCloseProbability = [](int stored) {
        const OpportunityRecord* current = CurrentOpportunity();
        // With no opportunity at hand the caller gets its own value back unchanged.
        if (!current) return stored;
        // Only 0 to 100 is ever stored or shown, whatever the points add up to.
        return ClampCloseProbability(ComputeCloseProbability(*current));
    };
    seams.openStrategyLibraryFiles = [] { return OpenStrategyLibraryFiles() == 1; };
    seams.closeStrategyLibraryFiles = [] { CloseStrategyLibraryFiles(); };
    seams.strategyTotalCost = [](int32_t strategy) {
        StrategyView view;
        // A strategy that cannot be loaded costs 0.
        return LoadStrategyView(strategy, &view) == 0 ? view.cost : 0.0;
    };
    // Negative results are raised to 0, so callers of this and the similar callbacks below see
    // only 0 or a positive value.
    seams.runSalesStepSummary = [](HWND frame, int32_t* command) { return std::max(RunSalesStepSummary(frame, command), 0); };
    seams.stepActionEntry = [](std::string* entryId, uint16_t* contact) {
        StepActionContact chosen;
        // The outputs are written only when a contact was waiting to be taken.
        if (!TakeStepActionContact(&chosen)) return false;
        *entryId = chosen.entryId;
        *contact = chosen.contact;
        return true;
    };
    seams.stepSummaryStandIn = false;
    seams.runOpportunityAnalysis = [](HWND frame, int32_t* command) {
        return std::max(RunOpportunityAnalysis(frame, command), 0);
    };
    seams.analysisStandIn = false;
    // The record dialog's Strategy page: a step's details and a factor's or
    // role's standing, on the opportunity the dialog holds.
    seams.reviewStrategyStep = [](HWND owner, int32_t step, int32_t* command) {
        const OpportunityRecord* o = CurrentOpportunity();
        // The opportunity is tested first, so the files are opened only when they will be used and
        // each return past this line has to close them.
        if (!o || OpenStepSummaryFiles() != 1) return 0;
        const int changed = RunStepDetailsDialog(owner, step, IsClosedStatus(o->Opportunity_Status), command);
        CloseStepSummaryFiles();
        return std::max(changed, 0);
    };
    seams.chooseStanding = [](HWND owner, int kind, int32_t number, int32_t* standing, int32_t* command) {
        // Cleared before the early return, so the caller never acts on a command left from before.
        if (command) *command = 0;
        const OpportunityRecord* o = CurrentOpportunity();
        if (!o || OpenAnalysisFiles() != 1) return 0;
        StandingDialogRequest request;
        request.kind = static_cast<uint16_t>(kind);
        request.subject = number;
        // From the record dialog a role's people are at hand on the standing screen.
        request.noContacts = kind != kRoleLinkKind;
        // The present comment is loaded into the dialog's buffer, so that it is stored again with
        // the new standing if the user leaves it alone.
        std::string comment = AnalysisComment(*o, request.kind, number);
        int32_t chosen = 0, action = 0;
        int stored = 0;
        // The standing is stored only after the dialog returns 1, and the caller learns the new
        // one only when storing worked too.
        if (RunStandingDialog(owner, request, &chosen, &comment, &action) == 1 &&
            StoreAnalysisStanding(*o, request.kind, number, chosen, comment) == 1) {
            if (standing) *standing = chosen;
            stored = 1;
        }
        // A contact action chosen on the role's people is carried out by the record dialog.
        if (command) *command = action;
        CloseAnalysisFiles();
        return stored;
    };
    InstallOpportunityPreferencePage();
    seams.analysisModel = true;
}
