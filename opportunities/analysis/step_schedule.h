#pragma once
// The progress of an opportunity through its strategy's steps: one step
// progress record (kind 2 of file 26) per planned or started step with its dates
// and status, one activity assignment (kind 1) per activity of a started step,
// and a Hotlist task (file 4) for each assignment. Starting the first step lays
// out the whole strategy as a schedule; later steps may be moved when a step
// starts on another day than planned; the projected close date follows. The
// opportunity is the caller's (read and locked), and its record is written here
// when its dates change. Files: those of OpenStepSummaryFiles.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "data/opportunity_records.h"
#include "data/task_records.h"

// Step statuses (the numbers of the texts that name them).
inline constexpr uint16_t kStepPlanned = 3337;
inline constexpr uint16_t kStepStarted = 3338;
inline constexpr uint16_t kStepOverdue = 3339;
inline constexpr uint16_t kStepAhead = 3340;
inline constexpr uint16_t kStepDetailed = 3341;
inline constexpr uint16_t kStepCompleted = 3342;
inline constexpr uint16_t kAssignmentWithTask = 3677;
inline constexpr int kShiftQuestion = 3275;
inline constexpr int kEarlyStartMessage = 3564;
inline constexpr int kMemberGoneMessage = 2714;

bool IsStepNotStarted(uint16_t status);

// The task of an opportunity's activity: its key in the task file, and a read of
// it by that key with the lock given (0 when read).
OpportunityTaskKey OpportunityTaskKeyOf(const OpportunityRecord& opportunity, int32_t step, int32_t activity);
int ReadOpportunityTask(const OpportunityRecord& opportunity, int32_t step, int32_t activity, TaskRecord* task,
                        int lock);

int OpenStepSummaryFiles();
void CloseStepSummaryFiles();

// One row of the steps list.
struct StepSummaryRow {
    int32_t step = 0;
    std::string name;
    CalendarDate start{}, due{};
    uint16_t status = kStepPlanned;
    int32_t order = 0;
};
// The strategy's steps in order with their progress; *scheduleStarted tells
// whether any step left "not started".
std::vector<StepSummaryRow> LoadStepRows(const OpportunityRecord& opportunity, bool* scheduleStarted);

// Recomputes the statuses of the started steps from their tasks, and marks a
// planned step with an assignment as detailed.
void RefreshStepStatuses(const OpportunityRecord& opportunity, CalendarDate today);

// Lays out every step from `start` on, one after the other, level by level of
// their order; the projected and original close dates follow.
void PlanStrategySchedule(OpportunityRecord* opportunity, CalendarDate start);
// How far the steps after the first started one move (0 or negative days).
int32_t ComputeFirstStartShift(const OpportunityRecord& opportunity, int32_t step, CalendarDate chosen);
bool AreOtherStepsStarted(const OpportunityRecord& opportunity, int32_t step);
bool AreLaterStepsStarted(const OpportunityRecord& opportunity, int32_t step);
void ShiftFollowingSteps(OpportunityRecord* opportunity, int32_t step, int32_t days);
void ShiftStep(const OpportunityRecord& opportunity, int32_t days, int32_t step);
void MoveStepActivities(const OpportunityRecord& opportunity, int32_t step, CalendarDate date);
void UpdateProjectedClose(OpportunityRecord* opportunity);

// Whether `chosen` may start a step: not before the strategy's first step
// started (message 3564 otherwise).
bool ValidateStartDate(const OpportunityRecord& opportunity, CalendarDate chosen);

// The role contact an assignment names; false when it has none.
bool GetStepProgressContact(const OpportunityRecord& opportunity, int32_t role, int32_t stamp, std::string* entryId,
                            uint16_t* contact);
// Writes the task of the assignment for its member (the leader when the member
// is 0, -1, -2 or gone); mode 0 inserts, 1 updates. *position receives the
// task's record position. 1 when written.
int CreateActivityTask(const OpportunityRecord& opportunity, const OpportunityLinkRecord& assignment,
                       const std::string& entryId, uint16_t contact, int mode, int32_t* position,
                       std::string* owner);

// Who may start a step: the leader or "MASTER", with the change right, on an
// opportunity that is neither closed nor read-only.
bool MayStartSteps(const OpportunityRecord& opportunity, bool readOnly);

// Starts the step on `chosen` (the caller asked the date). `askShift` answers
// the question whether later steps move: IDYES, IDNO or IDCANCEL. The result:
// 1 started, 0 nothing done; *laidOut tells whether this start laid out the
// schedule (the first start).
struct StepStart {
    bool scheduleStarted = false;
    CalendarDate proposed{};
    std::function<int()> askShift;
};
int StartSalesStepOn(OpportunityRecord* opportunity, int32_t step, CalendarDate chosen, const StepStart& start,
                     bool* laidOut);
// The date a start proposes: the planned start once the schedule is laid out,
// else today; false when the step should have a record and has none.
// The activities of a step in key order.
std::vector<int32_t> StepActivities(int32_t step);
// The opportunity's link record {first, second, kind} (key 3) with the lock.
int ReadStepLink(const OpportunityRecord& opportunity, int32_t first, int32_t second, uint16_t kind,
                 OpportunityLinkRecord* link, int lock);
// A history note of the task's Address Book entry (kind 6 saved, 3 done, 4
// open again); nothing when the entry cannot be read.
struct TaskRecord;
void AddTaskHistoryNote(const TaskRecord& task, int kind);
bool ProposedStartDate(const OpportunityRecord& opportunity, int32_t step, bool scheduleStarted, CalendarDate* date);
