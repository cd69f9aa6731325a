/*
 * Lays the steps of an opportunity's strategy out on dates, starts them, and keeps their statuses
 * and the projected close date in line. The strategy's setup links say which steps and activities
 * exist and in what order; the opportunity's own link records hold the dates, statuses and
 * assignments. StartSalesStepOn is the main path: it plans the schedule on the first start, writes
 * assignments and tasks for the step's activities, then moves later steps and recomputes the close
 * date. The functions work on the main file table, so OpenStepSummaryFiles must have succeeded
 * before the records are read. Changes to link records follow one pattern: read with a lock,
 * update, unlock.
 */
#include "opportunities/analysis/step_schedule.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "addressbook/windows/history_notes.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/extended_get.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "data/task_records.h"
#include "data/user_file_record.h"
#include "opportunities/analysis/analysis_model.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_setup_rules.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/message_box.h"
#include "tasks/hotlist_upkeep.h"
#include "tasks/task_buffer.h"

namespace {

// The kind decides what the two numbers of a link key mean: step and activity for an assignment,
// step and 0 for a step's progress, role and stamp for a role contact.
constexpr uint16_t kAssignmentLink = 1, kProgressLink = 2, kRoleContactLink = 13;
constexpr DataFileNumber kSummaryFiles[] = {kTaskFile, kStepActivityLinkFile, kActivityFile, kStrategyStepLinkFile,
                                            kStepFile, kStandingFile, kOpportunityLinkFile, kStrategyFile,
                                            kEntryFile, kSalesTeamFile, kStrategyFactorRoleLinkFile};

#pragma pack(push, 1)
using LinkKey3 = OpportunityLinkKey3;
using LinkKey2 = OpportunityLinkKey2;
using TaskKey4 = OpportunityTaskKey;
// Packed because the struct is passed as raw key bytes: it takes 6 bytes, where default alignment
// would pad it to 8.
struct ParentKind {
    uint32_t parent;
    uint16_t kind;
};
struct ParentChild {
    uint32_t parent;
    uint32_t child;
};
#pragma pack(pop)

FileTable& Table() { return MainFileTable(); }

LinkKey3 Key3(const OpportunityRecord& o, int32_t first, int32_t second, uint16_t kind)
{
    LinkKey3 key{};
    std::memcpy(key.id, o.Opportunity_Identification, sizeof key.id);
    key.number = o.Opportunity_Contact_Number;
    key.first = first;
    key.second = second;
    key.kind = kind;
    return key;
}

// Returns the record manager's status, 0 when found. The target is reset first, so nothing of an
// earlier record stays in it when the read fails. With a locking read the caller releases the
// lock.
int ReadLink(const OpportunityRecord& o, int32_t first, int32_t second, uint16_t kind, OpportunityLinkRecord* link,
             int lock)
{
    *link = OpportunityLinkRecord{};
    LinkKey3 key = Key3(o, first, second, kind);
    uint32_t length = kOpportunityLinkRecordSize;
    return GetRecord(rm::kGetEqual, kOpportunityLinkFile, link, &length, &key, 3, lock, Table());
}

int UpdateLink(OpportunityLinkRecord* link)
{
    // The key passed is blank: the record rewritten is the one last read from this file. Callers
    // therefore read the link just before, with no other read of the link file in between.
    LinkKey3 key{};
    uint32_t length = kOpportunityLinkRecordSize;
    return UpdateRecord(kOpportunityLinkFile, link, &length, &key, 3, Table());
}

int InsertLink(OpportunityLinkRecord* link)
{
    LinkKey3 key{};
    uint32_t length = kOpportunityLinkRecordSize;
    return InsertRecord(kOpportunityLinkFile, link, &length, &key, 3, Table());
}

OpportunityLinkRecord NewLink(const OpportunityRecord& o, int32_t first, int32_t second, uint16_t kind)
{
    OpportunityLinkRecord link;
    InitOpportunityLinkRecord(&link);
    std::memcpy(link.linkedId, o.Opportunity_Identification, sizeof link.linkedId);
    link.linkedNumber = o.Opportunity_Contact_Number;
    // The same numbers in the same places as in Key3, so ReadLink finds the inserted record again
    // by step and activity.
    link.long34 = first;
    link.long38 = second;
    link.linkKind = kind;
    return link;
}


// The strategy's step links in key order.
std::vector<SetupLinkRecord> StepLinks(int32_t strategy)
{
    std::vector<SetupLinkRecord> links;
    SetupLinkRecord link{};
    // The scan enters at the first link of this strategy and kind and stops at the first record
    // that differs in either. A read error ends it the same way, so the result may then be shorter
    // or empty.
    ParentKind key{static_cast<uint32_t>(strategy), 2};
    uint32_t length = kSetupLinkRecordSize;
    for (int s = GetRecord(rm::kGetGreaterOrEqual, kStrategyStepLinkFile, &link, &length, &key, 4, kNoLock, Table());
         s == 0 && link.parent == static_cast<uint32_t>(strategy) && link.childKind == 2;
         s = GetRecord(rm::kGetNext, kStrategyStepLinkFile, &link, &length, &key, 4, kNoLock, Table())) {
        // The length is both input and output of the read, so the full buffer size is restored
        // before the next one.
        length = kSetupLinkRecordSize;
        links.push_back(link);
    }
    return links;
}

// Works like StepLinks, one level down: the activities linked to a step. A step without activities
// gives an empty vector.
std::vector<int32_t> ActivitiesOf(int32_t step)
{
    std::vector<int32_t> activities;
    SetupLinkRecord link{};
    ParentKind key{static_cast<uint32_t>(step), 1};
    uint32_t length = kSetupLinkRecordSize;
    for (int s = GetRecord(rm::kGetGreaterOrEqual, kStepActivityLinkFile, &link, &length, &key, 4, kNoLock, Table());
         s == 0 && link.parent == static_cast<uint32_t>(step) && link.childKind == 1;
         s = GetRecord(rm::kGetNext, kStepActivityLinkFile, &link, &length, &key, 4, kNoLock, Table())) {
        length = kSetupLinkRecordSize;
        activities.push_back(static_cast<int32_t>(link.child));
    }
    return activities;
}

// The opportunity's records of a kind, read without locks.
std::vector<OpportunityLinkRecord> LinksOfKind(const OpportunityRecord& o, uint16_t kind)
{
    // The records are copied out before the caller sees them, so callers can read and update links
    // while walking the vector without disturbing the position of this scan.
    std::vector<OpportunityLinkRecord> links;
    auto link = std::make_unique<OpportunityLinkRecord>();
    LinkKey2 key{};
    std::memcpy(key.id, o.Opportunity_Identification, sizeof key.id);
    key.number = o.Opportunity_Contact_Number;
    key.kind = kind;
    const LinkKey2 wanted = key;
    uint32_t length = kOpportunityLinkRecordSize;
    for (int s = GetRecord(rm::kGetEqual, kOpportunityLinkFile, link.get(), &length, &key, 2, kNoLock, Table());
         s == 0 && std::memcmp(&key, &wanted, sizeof key) == 0;
         s = GetRecord(rm::kGetNext, kOpportunityLinkFile, link.get(), &length, &key, 2, kNoLock, Table())) {
        length = kOpportunityLinkRecordSize;
        links.push_back(*link);
    }
    return links;
}

// As with UpdateLink the key is blank, so the opportunity must be the current record of its file,
// which OpenStepSummaryFiles does not open.
int WriteOpportunity(OpportunityRecord* o)
{
    char key[64] = {};
    uint32_t length = kOpportunityRecordSize;
    return UpdateRecord(kOpportunityFile, o, &length, key, 1, Table());
}

// A step lasts at least one day: a duration of 0 still gives 1, so that its due date, start plus
// days minus 1, never falls before its start.
uint32_t StepDays(uint32_t seconds) { return std::max<uint32_t>(SecondsToRoundedDays(seconds), 1); }

CalendarDate Plus(CalendarDate date, int32_t days)
{
    AddDaysToCalendarDate(&date, days);
    return date;
}

// Stricter than a test for no date at all: a date with only some of its parts set is not used for
// comparing or shifting.
bool Complete(CalendarDate d) { return d.year != 0 && d.month != 0 && d.day != 0; }

int StrategyStepCount(int32_t strategy)
{
    StrategyRecord record;
    // An unreadable strategy counts as having 0 steps.
    return ReadSalesProcessRecord(kStrategyFile, strategy, &record) == 0 ? record.stepCount : 0;
}

// Visits the other steps level by level from the step's own order, as far as
// the strategy's step count says; `visit` answers false to stop.
void ForLaterSteps(const OpportunityRecord& o, int32_t step, const std::function<bool(int32_t)>& visit)
{
    SetupLinkRecord own{};
    ParentChild key{static_cast<uint32_t>(o.long98), static_cast<uint32_t>(step)};
    uint32_t length = kSetupLinkRecordSize;
    if (GetRecord(rm::kGetEqual, kStrategyStepLinkFile, &own, &length, &key, 3, kNoLock, Table()) != 0) return;
    const std::vector<SetupLinkRecord> links = StepLinks(o.long98);
    int highest = own.order;
    for (const SetupLinkRecord& link : links) highest = std::max<int>(highest, link.order);
    const int total = StrategyStepCount(o.long98);
    int counted = 0;
    // Starts at the step's own level, so steps sharing its order are visited too; only the step
    // itself is left out.
    for (int level = own.order; level <= highest; ++level) {
        for (const SetupLinkRecord& link : links) {
            if (link.order != level || link.child == static_cast<uint32_t>(step)) continue;
            if (!visit(static_cast<int32_t>(link.child))) return;
            ++counted;
        }
        // Tested after a whole level, so steps of equal order are not split. With orders 1, 2, 2,
        // 3, 4 and a total of 5, starting from one of the steps of order 2, the limit is 5 - 2 = 3
        // visits: its sibling, then orders 3 and 4.
        if (counted >= total - own.order) return;
    }
}

}  // namespace

// Any other status, completed and overdue included, counts as started.
bool IsStepNotStarted(uint16_t status) { return status == kStepPlanned || status == kStepDetailed; }

int OpenStepSummaryFiles()
{
    for (size_t i = 0; i < std::size(kSummaryFiles); ++i)
        if (OpenDataFile(kSummaryFiles[i], 0, "", 0, Table(), 0) != 0) {
            // Closes just the files opened so far, in reverse: a failure at index 3 closes 2, 1
            // and 0. After a result of 0 the caller must not call CloseStepSummaryFiles.
            for (size_t j = i; j-- > 0;) CloseDataFile(kSummaryFiles[j], Table());
            return 0;
        }
    return 1;
}

void CloseStepSummaryFiles()
{
    for (DataFileNumber file : kSummaryFiles) CloseDataFile(file, Table());
}

std::vector<StepSummaryRow> LoadStepRows(const OpportunityRecord& o, bool* scheduleStarted)
{
    std::vector<StepSummaryRow> rows;
    for (const SetupLinkRecord& link : StepLinks(o.long98)) {
        StepRecord step;
        const int32_t number = static_cast<int32_t>(link.child);
        if (ReadSalesProcessRecord(kStepFile, number, &step) != 0) continue;
        auto progress = std::make_unique<OpportunityLinkRecord>();
        const int status = ReadLink(o, number, 0, kProgressLink, progress.get(), kNoLock);
        StepSummaryRow row;
        row.step = number;
        row.name = RecordText(step.name, sizeof step.name);
        row.order = link.order;
        // A step without progress record still gets a row, with the default dates and status; a
        // step whose record fails to read for another reason is left out.
        if (status == 0) {
            row.start = progress->firstDateValue;
            row.due = progress->secondDateValue;
            row.status = OpportunityLinkFields::Status(*progress);
            // The flag is only ever raised here, so the caller sets it to false before the call.
            if (!IsStepNotStarted(row.status) && scheduleStarted) *scheduleStarted = true;
        } else if (status != rm::kStatusKeyNotFound) {
            continue;
        }
        rows.push_back(row);
    }
    // The stable sort keeps steps of equal order in the key order of their links.
    std::stable_sort(rows.begin(), rows.end(), [](const StepSummaryRow& a, const StepSummaryRow& b) { return a.order < b.order; });
    return rows;
}

void RefreshStepStatuses(const OpportunityRecord& o, CalendarDate today)
{
    for (const OpportunityLinkRecord& found : LinksOfKind(o, kProgressLink)) {
        auto link = std::make_unique<OpportunityLinkRecord>();
        const int32_t step = found.long34;
        // Read again under a lock, because the copy from LinksOfKind was taken without one and may
        // have changed since.
        if (ReadLink(o, step, 0, kProgressLink, link.get(), kLockWait) != 0) {
            UnlockAllRecords(kOpportunityLinkFile);
            continue;
        }
        const uint16_t status = OpportunityLinkFields::Status(*link);
        uint16_t next = status;
        if (status == kStepPlanned) {
            // An assignment of the step makes it a planned step with details.
            auto assignment = std::make_unique<OpportunityLinkRecord>();
            // The key sorts by step before activity, so the record after (step, 0) is this step's
            // next one, if it has any. The checks on id, number and step reject a record that
            // already belongs to another step or opportunity.
            LinkKey3 key = Key3(o, step, 0, kProgressLink);
            uint32_t length = kOpportunityLinkRecordSize;
            if (GetRecord(rm::kGetGreater, kOpportunityLinkFile, assignment.get(), &length, &key, 3, kNoLock, Table()) == 0 &&
                std::strncmp(assignment->linkedId, o.Opportunity_Identification, 24) == 0 &&
                assignment->linkedNumber == o.Opportunity_Contact_Number && assignment->long34 == step)
                next = kStepDetailed;
            if (next != status) {
                // The search above moved the file's position to another record, so the progress
                // link is read again before it is updated.
                ReadLink(o, step, 0, kProgressLink, link.get(), kLockWait);
                OpportunityLinkFields::SetStatus(link.get(), next);
                UpdateLink(link.get());
            }
        } else if (status != kStepDetailed) {
            int n = 0, closed = 0;
            for (int32_t activity : ActivitiesOf(step)) {
                ++n;
                auto task = std::make_unique<TaskRecord>();
                const int read = ReadOpportunityTask(o, step, activity, task.get(), kNoLock);
                // An activity without a readable task counts as closed, so a deleted task does not
                // keep the step open.
                if (read != 0 || task->taskFlag == 1) ++closed;
            }
            const CalendarDate due = link->secondDateValue;
            const CalendarDate start = link->firstDateValue;
            // The order of the tests decides: completed wins over overdue, and overdue over the
            // rest. With three activities, one closed, a due date of yesterday gives overdue; due
            // next week and starting tomorrow gives ahead; already begun gives started. A step
            // without activities has 0 of 0 closed and is completed.
            if (closed == n) next = kStepCompleted;
            else if (Complete(due) && CompareDates(due, today) < 0) next = kStepOverdue;
            else if (closed == 0) next = kStepStarted;
            else if (Complete(start) && CompareDates(start, today) > 0) next = kStepAhead;
            else next = kStepStarted;
            OpportunityLinkFields::SetStatus(link.get(), next);
            // The reads in between went to the activity and task files, so the progress link is
            // still the current record of the link file.
            UpdateLink(link.get());
        }
        UnlockAllRecords(kOpportunityLinkFile);
    }
}

// Gives the step's existing assignments the new date whatever date they had, unlike ShiftStep,
// which spares those with a date of their own. Activities without assignment are passed over.
void MoveStepActivities(const OpportunityRecord& o, int32_t step, CalendarDate date)
{
    for (int32_t activity : ActivitiesOf(step)) {
        auto link = std::make_unique<OpportunityLinkRecord>();
        if (ReadLink(o, step, activity, kAssignmentLink, link.get(), kLockWait) == 0) {
            link->firstDateValue = date;
            UpdateLink(link.get());
        }
        UnlockAllRecords(kOpportunityLinkFile);
    }
}

// The projected close is the latest complete due date among the step records, stored as date 2. A
// closed opportunity keeps its date.
void UpdateProjectedClose(OpportunityRecord* o)
{
    if (IsClosedStatus(o->Opportunity_Status)) return;
    CalendarDate latest{};
    for (const OpportunityLinkRecord& link : LinksOfKind(*o, kProgressLink))
        if (Complete(link.secondDateValue) && (IsNoDate(latest) || CompareDates(link.secondDateValue, latest) > 0))
            latest = link.secondDateValue;
    // A strategy number of 0 or -1 means there is no strategy to derive the date from. The record
    // is written only when the date really changes.
    if (o->long98 != -1 && o->long98 != 0 && CompareDates(latest, OpportunityDate(*o, 2)) != 0) {
        SetOpportunityDate(o, 2, latest);
        WriteOpportunity(o);
    }
}

// Places the steps one after another from `start`, level by level. Steps of 3 and 2 days starting
// on 1 March get 1 to 3 March and 4 to 5 March. Steps of equal order also follow each other and do
// not run in parallel.
void PlanStrategySchedule(OpportunityRecord* o, CalendarDate start)
{
    const std::vector<SetupLinkRecord> links = StepLinks(o->long98);
    const int total = StrategyStepCount(o->long98);
    int highest = -1;
    for (const SetupLinkRecord& link : links) highest = std::max<int>(highest, link.order);
    CalendarDate day = start;
    int placed = 0;
    // Begins at -1 so that links with that order are placed too, ahead of the others. The larger
    // of step count and link count is the limit, so a low or unreadable count does not cut the
    // plan short.
    for (int level = -1; level <= highest && placed < std::max(total, static_cast<int>(links.size())); ++level) {
        for (const SetupLinkRecord& link : links) {
            if (link.order != level) continue;
            ++placed;
            StepRecord step;
            const int32_t number = static_cast<int32_t>(link.child);
            ReadSalesProcessRecord(kStepFile, number, &step);
            const uint32_t days = StepDays(step.duration);
            OpportunityLinkRecord record = NewLink(*o, number, 0, kProgressLink);
            OpportunityLinkFields::SetStatus(&record, kStepPlanned);
            OpportunityLinkFields::SetDuration(&record, step.duration);
            OpportunityLinkFields::SetValue(&record, step.cost);
            record.firstDateValue = day;
            // The due date is the step's last day, hence minus 1: a one-day step starts and ends
            // on the same date.
            record.secondDateValue = Plus(day, static_cast<int32_t>(days) - 1);
            // The step already has a record, for instance from an earlier plan. Only its dates are
            // replaced; its status, duration and value stay, and its assignments move to the new
            // start.
            if (InsertLink(&record) == rm::kStatusDuplicateKey) {
                auto existing = std::make_unique<OpportunityLinkRecord>();
                if (ReadLink(*o, number, 0, kProgressLink, existing.get(), kLockWait) == 0) {
                    existing->firstDateValue = record.firstDateValue;
                    existing->secondDateValue = record.secondDateValue;
                    UpdateLink(existing.get());
                    MoveStepActivities(*o, number, day);
                }
                UnlockAllRecords(kOpportunityLinkFile);
            }
            day = Plus(day, static_cast<int32_t>(days));
        }
    }
    UpdateProjectedClose(o);
    // Date 1 takes the newly computed date 2. The extra write is needed because
    // UpdateProjectedClose saves nothing when date 2 was already right.
    SetOpportunityDate(o, 1, OpportunityDate(*o, 2));
    WriteOpportunity(o);
    UnlockAllRecords(kOpportunityLinkFile);
}

// How far the later steps move back when the first step started is not the first one planned. The
// result is minus the smaller of two numbers: the days the step was planned after `chosen`, and
// the step's own length. Planned for 5 to 7 March and started on 1 March, a is 4 and b is 2, which
// gives -3. The strategy's first step, planned on `chosen` itself, gives 0.
int32_t ComputeFirstStartShift(const OpportunityRecord& o, int32_t step, CalendarDate chosen)
{
    auto link = std::make_unique<OpportunityLinkRecord>();
    if (ReadLink(o, step, 0, kProgressLink, link.get(), kNoLock) != 0 || !Complete(link->firstDateValue)) return 0;
    const int32_t a = DaysBetweenDates(link->firstDateValue, chosen);
    const int32_t b = DaysBetweenDates(link->secondDateValue, link->firstDateValue);
    return b < a ? -(b + 1) : -a;
}

// True as well when the opportunity has no other step records.
bool AreOtherStepsStarted(const OpportunityRecord& o, int32_t step)
{
    for (const OpportunityLinkRecord& link : LinksOfKind(o, kProgressLink))
        if (link.long34 != step && IsStepNotStarted(OpportunityLinkFields::Status(link))) return false;
    return true;
}

bool AreLaterStepsStarted(const OpportunityRecord& o, int32_t step)
{
    auto link = std::make_unique<OpportunityLinkRecord>();
    if (ReadLink(o, step, 0, kProgressLink, link.get(), kNoLock) != 0) return false;
    // This step is due on the projected close date, so no later step is expected and the walk is
    // spared.
    if (CompareDates(link->secondDateValue, OpportunityDate(o, 2)) == 0) return true;
    SetupLinkRecord own{};
    ParentChild key{static_cast<uint32_t>(o.long98), static_cast<uint32_t>(step)};
    uint32_t length = kSetupLinkRecordSize;
    // ForLaterSteps visits nothing when this link is missing, which would leave the answer at
    // true; the check here makes it false.
    if (GetRecord(rm::kGetEqual, kStrategyStepLinkFile, &own, &length, &key, 3, kNoLock, Table()) != 0) return false;
    bool allStarted = true;
    ForLaterSteps(o, step, [&](int32_t other) {
        auto progress = std::make_unique<OpportunityLinkRecord>();
        // A step without progress record has no dates to move, so it does not count as waiting to
        // start.
        if (ReadLink(o, other, 0, kProgressLink, progress.get(), kNoLock) == 0 &&
            IsStepNotStarted(OpportunityLinkFields::Status(*progress))) {
            allStarted = false;
            return false;
        }
        return true;
    });
    return allStarted;
}

// Moves a step's start and due date by the same number of days, so its length stays. A step
// without a complete start date is not moved.
void ShiftStep(const OpportunityRecord& o, int32_t days, int32_t step)
{
    if (days == 0) return;
    auto link = std::make_unique<OpportunityLinkRecord>();
    if (ReadLink(o, step, 0, kProgressLink, link.get(), kLockWait) == 0 && Complete(link->firstDateValue)) {
        // Kept before the start is overwritten, since the assignments below are compared with the
        // old date.
        const CalendarDate old = link->firstDateValue;
        link->firstDateValue = Plus(link->firstDateValue, days);
        link->secondDateValue = Plus(link->secondDateValue, days);
        UpdateLink(link.get());
        UnlockAllRecords(kOpportunityLinkFile);
        for (int32_t activity : ActivitiesOf(step)) {
            auto assignment = std::make_unique<OpportunityLinkRecord>();
            // Only assignments still on the step's old start move along; one that was given
            // another date keeps it.
            if (ReadLink(o, step, activity, kAssignmentLink, assignment.get(), kLockWait) == 0 &&
                CompareDates(assignment->firstDateValue, old) == 0) {
                assignment->firstDateValue = Plus(assignment->firstDateValue, days);
                UpdateLink(assignment.get());
            }
            UnlockAllRecords(kOpportunityLinkFile);
        }
    }
    UnlockAllRecords(kOpportunityLinkFile);
}

// Moves the steps not yet started, from the given step's own level on; steps already under way
// keep their dates. The projected close moves by the same days, and StartSalesStepOn then
// recomputes it from the due dates.
void ShiftFollowingSteps(OpportunityRecord* o, int32_t step, int32_t days)
{
    if (days == 0) return;
    ForLaterSteps(*o, step, [&](int32_t other) {
        auto progress = std::make_unique<OpportunityLinkRecord>();
        if (ReadLink(*o, other, 0, kProgressLink, progress.get(), kNoLock) == 0 &&
            IsStepNotStarted(OpportunityLinkFields::Status(*progress)))
            ShiftStep(*o, days, other);
        return true;
    });
    if (Complete(OpportunityDate(*o, 2))) {
        SetOpportunityDate(o, 2, Plus(OpportunityDate(*o, 2), days));
        WriteOpportunity(o);
    }
    UnlockAllRecords(kOpportunityLinkFile);
}

// The strategy's start date itself is still allowed; only an earlier day is refused, with a
// message. When no start date is found, the chosen one passes.
bool ValidateStartDate(const OpportunityRecord& o, CalendarDate chosen)
{
    CalendarDate first{};
    if (GetStrategyStartDate(o.Opportunity_Identification, o.Opportunity_Contact_Number, &first) &&
        CompareDates(chosen, first) < 0) {
        ShowInfoMessage(kEarlyStartMessage);
        return false;
    }
    return true;
}

// Finds the contact filling a role on this opportunity. False, with the outputs untouched, when
// there is no role, no record or an empty entry id; the caller then picks its own fallback.
bool GetStepProgressContact(const OpportunityRecord& o, int32_t role, int32_t stamp, std::string* entryId,
                            uint16_t* contact)
{
    if (role == 0) return false;
    auto link = std::make_unique<OpportunityLinkRecord>();
    if (ReadLink(o, role, stamp, kRoleContactLink, link.get(), kNoLock) != 0) return false;
    const std::string id = RecordText(reinterpret_cast<const char*>(link->unused44), 24);
    if (id.empty()) return false;
    *entryId = id;
    // The contact number follows the 24-byte id in the same raw field, so it is copied bytewise
    // instead of being read through a possibly misaligned pointer.
    std::memcpy(contact, link->unused44 + 24, sizeof *contact);
    return true;
}

namespace {

// The owner of an assignment's task: its member's user, else the leader.
std::string TaskOwner(const OpportunityRecord& o, int16_t member)
{
    const std::string leader = RecordText(o.Opportunity_Leader, sizeof o.Opportunity_Leader);
    if (member == 0 || member == -1 || member == -2) return leader;
    SalesTeamRecord record{};
    struct {
        uint16_t cls, kind, team, member;
    } key{1, 2, o.Opportunity_Team_Identification, static_cast<uint16_t>(member)};
    uint32_t length = kSalesTeamRecordSize;
    if (GetRecord(rm::kGetEqual, kSalesTeamFile, &record, &length, &key, 0, kNoLock, Table()) != 0) {
        // The team member no longer exists: the user is told, and the task goes to the leader
        // rather than being left without owner.
        ShowInfoMessage(kMemberGoneMessage);
        return leader;
    }
    return RecordText(record.userId, sizeof record.userId);
}

}  // namespace

// The note needs the entry's formatted name, so nothing is added when the task's entry cannot be
// read.
void AddTaskHistoryNote(const TaskRecord& task, int kind)
{
    auto entry = std::make_unique<EntryRecord>();
    EntryKey key = task.entry;
    uint32_t length = sizeof *entry;
    if (GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &length, &key, 0, kNoLock, Table()) != 0) return;
    char name[256] = {};
    FormatEntryName(entry.get(), name, 0);
    AddHistoryNote(kind, task.text, task.entry.IDentification, task.entry.Contact_Number, name, task.taskDateValue,
                   task.taskTimeValue, 0, nullptr);
}

// Writes the task that mirrors an assignment: mode 0 inserts a new one, mode 1 updates the one
// already there. Returns 1 when written, else 0. The task file is opened and closed here, so the
// function also works for a caller that has not opened it.
int CreateActivityTask(const OpportunityRecord& o, const OpportunityLinkRecord& assignment, const std::string& entryId,
                       uint16_t contact, int mode, int32_t* position, std::string* owner)
{
    if (OpenDataFile(kTaskFile, 0, "", 0, Table(), 0) != 0) return 0;
    auto task = std::make_unique<TaskRecord>();
    TaskKey4 key{};
    std::memcpy(key.id, o.Opportunity_Identification, sizeof key.id);
    key.number = o.Opportunity_Contact_Number;
    key.step = assignment.long34;
    key.activity = assignment.long38;
    uint32_t length = kTaskRecordSize;
    bool wasDone = false;
    if (mode == 1) {
        // Does not wait for a lock: a task held by somebody else gives 0, just like a missing one.
        if (GetRecord(rm::kGetEqual, kTaskFile, task.get(), &length, &key, 4, kLockNoWait, Table()) != 0) {
            UnlockAllRecords(kTaskFile);
            CloseDataFile(kTaskFile, Table());
            return 0;
        }
        // Noted before the fields are overwritten, to tell further down whether the task was
        // closed or reopened by this change.
        wasDone = task->taskFlag == 1;
    } else {
        InitTaskRecord(task.get());
    }
    const bool done = OpportunityLinkFields::Done(assignment) == 1;
    task->taskDateValue = assignment.firstDateValue;
    task->taskTimeValue = assignment.timeValue;
    task->entry = MakeEntryKey(entryId.c_str(), contact);
    std::memcpy(task->linkText, o.Opportunity_Identification, sizeof task->linkText);
    task->linkWord = o.Opportunity_Contact_Number;
    task->linkLong100 = assignment.long34;
    task->linkLong104 = assignment.long38;
    task->word54 = static_cast<uint16_t>(OpportunityLinkFields::Icon(assignment));
    task->taskFlag = done ? 1 : 0;
    // A finished task gets no alarm, even if the assignment has one set.
    task->alarmFlag = done ? 0 : static_cast<uint16_t>(OpportunityLinkFields::Alarm(assignment));
    CalendarDate alarmDate = assignment.firstDateValue;
    ClockTime alarmTime = assignment.timeValue;
    // Date and time are reduced together because the lead can cross midnight: 30 minutes before
    // 00:15 is 23:45 on the day before.
    SubtractMinutes(&alarmDate, &alarmTime, static_cast<int32_t>(OpportunityLinkFields::AlarmLead(assignment)));
    task->alarmDateValue = alarmDate;
    task->alarmTimeValue = alarmTime;
    char code[4] = {};
    OpportunityLinkFields::CopyCode(assignment, code);
    std::memcpy(task->code, code, sizeof task->code);
    CopyTextField(task->text, sizeof task->text, RecordText(assignment.text, sizeof assignment.text).c_str());
    const std::string taskOwner = TaskOwner(o, OpportunityLinkFields::Assignee(assignment));
    CopyTextField(task->owner, sizeof task->owner, taskOwner.c_str());
    if (owner) *owner = taskOwner;
    // The stored length follows the text, so unused text space is not written: a text of 20
    // characters gives 289 bytes.
    length = static_cast<uint32_t>(std::strlen(task->text)) + 269;
    int status = 0;
    if (mode == 0) {
        TaskKey4 insertKey{};
        status = InsertRecord(kTaskFile, task.get(), &length, &insertKey, 4, Table());
    } else {
        status = UpdateRecord(kTaskFile, task.get(), &length, &key, 4, Table());
    }
    if (status == 0 && position) {
        uint32_t positionLength = sizeof *position;
        // Built from the same step and activity as the task, so it also holds after an insert,
        // which used a key of its own.
        TaskKey4 positionKey = key;
        GetRecordPosition(kTaskFile, position, &positionLength, &positionKey, 4, Table());
    }
    // The user's own new task appears in the open Hotlist at once.
    if (status == 0 && mode == 0 && position && !done && CollateCompare(taskOwner.c_str(), CurrentUserId) == 0) {
        // TaskBuffer is shared, so it is filled with the new task before the Hotlist is told to
        // add the row.
        TaskBuffer = *task;
        UpdateHotlistTask(kHotlistRowAdd, *position);
    }
    if (status == 0 && !entryId.empty()) {
        // The entry's change marks tell synchronising peers its tasks changed.
        TouchEntryRecord(mode == 0 ? kEntryChangeTaskAdded : kEntryChangeTaskChanged, entryId.c_str(), contact, kNoLock);
        if (mode == 0) {
            // A task created already finished gets two notes, one for saving and one for
            // completion. On an update, a note is added only when the done state changed.
            AddTaskHistoryNote(*task, kHistoryTaskSaved);
            if (done) AddTaskHistoryNote(*task, kHistoryTask);
        } else if (done != wasDone) {
            AddTaskHistoryNote(*task, done ? kHistoryTask : 4);
        }
    }
    UnlockAllRecords(kTaskFile);
    CloseDataFile(kTaskFile, Table());
    return status == 0 ? 1 : 0;
}

// Starting steps takes an open opportunity that is not read-only, the right to change
// opportunities, and a user who is its leader or the master user.
bool MayStartSteps(const OpportunityRecord& o, bool readOnly)
{
    if (readOnly || IsClosedStatus(o.Opportunity_Status)) return false;
    if ((OpportunityRights() & kMayChangeOpportunities) == 0) return false;
    const std::string leader = RecordText(o.Opportunity_Leader, sizeof o.Opportunity_Leader);
    const std::string user = RecordText(CurrentUserId, sizeof CurrentUserId);
    return user == leader || CollateCompare(CurrentUserId, MasterUserName) == 0;
}

// The date offered for a start: today while no step has started, afterwards the start laid out for
// this step. False when the step's record cannot be read, with `date` left unset.
bool ProposedStartDate(const OpportunityRecord& o, int32_t step, bool scheduleStarted, CalendarDate* date)
{
    if (!scheduleStarted) {
        *date = GetTodayDate();
        return true;
    }
    auto link = std::make_unique<OpportunityLinkRecord>();
    if (ReadLink(o, step, 0, kProgressLink, link.get(), kNoLock) != 0) return false;
    *date = link->firstDateValue;
    return true;
}

// Starts a step: settles the shift of the later steps, writes an assignment and a task per
// activity, then marks the step started. Returns 0 when refused or cancelled, and nothing has been
// written by then.
int StartSalesStepOn(OpportunityRecord* o, int32_t step, CalendarDate chosen, const StepStart& start, bool* laidOut)
{
    if (laidOut) *laidOut = false;
    auto progress = std::make_unique<OpportunityLinkRecord>();
    const int found = ReadLink(*o, step, 0, kProgressLink, progress.get(), kNoLock);
    if (found != 0 && found != rm::kStatusKeyNotFound) return 0;
    // A missing progress record is acceptable only on the first start, when PlanStrategySchedule
    // is about to create it.
    if (start.scheduleStarted && found != 0) return 0;
    bool shift = false;
    int32_t shiftDays = 0;
    if (!start.scheduleStarted) {
        // The plan must come first, as the shift is measured from the dates it stores. With steps
        // of 4, 3 and 2 days, starting the second on 1 March plans it for 5 to 7 March and the
        // third for 8 to 9 March. The shift is -3, so the second becomes 1 to 3 March and the
        // third 5 to 6 March, right after the first.
        PlanStrategySchedule(o, chosen);
        shiftDays = ComputeFirstStartShift(*o, step, chosen);
        shift = true;
        if (laidOut) *laidOut = true;
    } else if (CompareDates(chosen, start.proposed) != 0 && !AreOtherStepsStarted(*o, step) &&
               !AreLaterStepsStarted(*o, step)) {
        // Without a callback the answer is no: the step starts on the chosen date and the others
        // stay. Cancel ends the start before any record is changed.
        const int answer = start.askShift ? start.askShift() : IDNO;
        if (answer == IDCANCEL) return 0;
        if (answer == IDYES) {
            shift = true;
            shiftDays = DaysBetweenDates(chosen, start.proposed);
        }
    }
    StepRecord stepRecord;
    ReadSalesProcessRecord(kStepFile, step, &stepRecord);
    // An activity without assignment gets one filled from the activity's own settings. An existing
    // assignment keeps its values and is only marked as having a task and, where its date was not
    // set separately, given the chosen date.
    for (int32_t activityNumber : ActivitiesOf(step)) {
        StepRecord activity;
        if (ReadSalesProcessRecord(kActivityFile, activityNumber, &activity) != 0) continue;
        auto assignment = std::make_unique<OpportunityLinkRecord>();
        const int read = ReadLink(*o, step, activityNumber, kAssignmentLink, assignment.get(), kLockWait);
        if (read == rm::kStatusKeyNotFound) {
            *assignment = NewLink(*o, step, activityNumber, kAssignmentLink);
            CopyTextField(assignment->text, sizeof assignment->text,
                          RecordText(activity.description, sizeof activity.description).c_str());
            OpportunityLinkFields::SetCode(assignment.get(), activity.code);
            OpportunityLinkFields::SetDuration(assignment.get(), activity.activityDuration);
            OpportunityLinkFields::SetRole(assignment.get(), activity.role);
            OpportunityLinkFields::SetValue(assignment.get(), activity.cost);
            OpportunityLinkFields::SetIcon(assignment.get(), activity.icon);
            OpportunityLinkFields::SetAlarmLead(assignment.get(), activity.alarmLead);
            OpportunityLinkFields::SetAlarm(assignment.get(), activity.alarmOn);
            OpportunityLinkFields::SetStatus(assignment.get(), kAssignmentWithTask);
            assignment->firstDateValue = chosen;
            InsertLink(assignment.get());
        } else if (read == 0) {
            // An activity given a date of its own keeps it.
            if (!Complete(assignment->firstDateValue) || CompareDates(assignment->firstDateValue, start.proposed) == 0)
                assignment->firstDateValue = chosen;
            OpportunityLinkFields::SetStatus(assignment.get(), kAssignmentWithTask);
            UpdateLink(assignment.get());
        } else {
            UnlockAllRecords(kOpportunityLinkFile);
            continue;
        }
        std::string entryId;
        uint16_t contact = 0;
        // The task is about the contact filling the activity's role; without one it falls back to
        // the opportunity's client.
        if (!GetStepProgressContact(*o, OpportunityLinkFields::Role(*assignment),
                                    OpportunityLinkFields::ContactStamp(*assignment), &entryId, &contact)) {
            entryId = RecordText(o->Client_Identification, sizeof o->Client_Identification);
            contact = o->Client_Contact_Number;
        }
        int32_t position = 0;
        std::string owner;
        // The position is not used afterwards, but passing it lets a new task of the current user
        // appear in the Hotlist.
        CreateActivityTask(*o, *assignment, entryId, contact, 0, &position, &owner);
        UnlockAllRecords(kOpportunityLinkFile);
    }
    // Read again under a lock: on a first start the record may only have been created by the plan,
    // and the reads of assignments moved the file's position.
    if (ReadLink(*o, step, 0, kProgressLink, progress.get(), kLockWait) == 0) {
        progress->firstDateValue = chosen;
        // The due date follows from the duration stored in the progress record: 3 days from 1
        // March gives 3 March.
        progress->secondDateValue = Plus(chosen, static_cast<int32_t>(StepDays(OpportunityLinkFields::Duration(*progress))) - 1);
        OpportunityLinkFields::SetStatus(progress.get(), kStepStarted);
        UpdateLink(progress.get());
        UnlockAllRecords(kOpportunityLinkFile);
        // Later steps move before the close date is computed, since that is taken from the due
        // dates they end up with.
        if (shift) ShiftFollowingSteps(o, step, shiftDays);
        UpdateProjectedClose(o);
    }
    UnlockAllRecords(kOpportunityLinkFile);
    return 1;
}

std::vector<int32_t> StepActivities(int32_t step) { return ActivitiesOf(step); }

// Gives callers outside this unit access to ReadLink, with the same status results. A lock taken
// through it is the caller's to release.
int ReadStepLink(const OpportunityRecord& o, int32_t first, int32_t second, uint16_t kind, OpportunityLinkRecord* link,
                 int lock)
{
    return ReadLink(o, first, second, kind, link, lock);
}

OpportunityTaskKey OpportunityTaskKeyOf(const OpportunityRecord& opportunity, int32_t step, int32_t activity)
{
    OpportunityTaskKey key{};
    std::memcpy(key.id, opportunity.Opportunity_Identification, sizeof key.id);
    key.number = opportunity.Opportunity_Contact_Number;
    key.step = step;
    key.activity = activity;
    return key;
}

// Finds the one task of a step's activity by the opportunity's key, returning 0 when found. The
// task file must already be open.
int ReadOpportunityTask(const OpportunityRecord& opportunity, int32_t step, int32_t activity, TaskRecord* task,
                        int lock)
{
    OpportunityTaskKey key = OpportunityTaskKeyOf(opportunity, step, activity);
    uint32_t length = kTaskRecordSize;
    return GetRecord(rm::kGetEqual, kTaskFile, task, &length, &key, kOpportunityTaskKeyNumber, lock,
                     MainFileTable());
}
