#pragma once
// The details of one step of the current opportunity (screen 312): the step's
// dates, value and comment, and its items, that is its activities and the other
// tasks of the step, which the user filters, marks done or open (a follow-up
// task offered after one is finished) and acts on through the step action menu.
// Files: those of OpenStepSummaryFiles.

#include <cstdint>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "data/opportunity_records.h"
#include "platform/ui/window_handle.h"

inline constexpr int kStepDetailsScreen = 312;
inline constexpr int kTaskGoneText = 3706;
inline constexpr int32_t kNoTeamMember = 0xFFFF;
inline constexpr int32_t kOwnerNotInTeam = 0xFFFE;

struct StepItem {
    int kind = 0;  // 0 an activity of the step, 1 another task of the step
    int32_t activity = 0;
    std::string name, text;
    std::string assignedName, assignedUser;
    std::string contact;
    CalendarDate date{};
    bool done = false;
    int32_t member = -1;
    bool hasTask = false;
    std::string owner;  // the task's owner when it has one
};

// The step's items: its tasks first (in key order), then the activities that
// have none. `stepDate` stands for an activity without a date of its own.
std::vector<StepItem> CollectStepItems(const OpportunityRecord& opportunity, int32_t step, CalendarDate stepDate);

struct StepItemFilter {
    bool otherTasks = true;
    bool doneItems = true;
    int32_t member = -1;  // -1 every member
};
std::vector<StepItem> FilterStepItems(const std::vector<StepItem>& items, const StepItemFilter& filter);
// The filters as the user left them (registry, sub-key text 3749); the member
// filter is kept as its entry's text.
StepItemFilter LoadStepItemFilter(std::string* memberText);
void SaveStepItemFilter(const StepItemFilter& filter, const std::string& memberText);

// Whether the user may change the item: the change right on a screen that is
// not read-only, and the item's task is the user's own or the user manages the
// step.
bool MayEditStepItem(const OpportunityRecord& opportunity, const StepItem& item, bool readOnly);

// Marks the item done or open again, its task or (without one) its assignment;
// the Hotlist follows. 0 when marked, else the message number that says why not
// (3706 the task was deleted meanwhile) or -1 when refused or a write failed.
int ToggleStepItemDone(OpportunityRecord* opportunity, int32_t step, StepItem* item, bool readOnly);
// The step's progress record, made when missing (status 3341; the step's value
// plus the activity's deviation, which Opportunity_Cost takes as well). 0 when
// the record is there.
int EnsureStepProgressRecord(OpportunityRecord* opportunity, int32_t step, int32_t activity);
// The done mark of an activity without a task, its assignment made when missing.
int SetActivityDone(const OpportunityRecord& opportunity, int32_t step, int32_t activity, bool done);
struct TaskRecord;
// A follow-up task of the step for the owner of `finished` (today, text 3708):
// 1 when written; the new item in *item.
int AddFollowUpTask(const OpportunityRecord& opportunity, int32_t step, const StepItem& finished, StepItem* item);
// The two halves of AddFollowUpTask, for the screen that shows the task between
// them: the task as it is offered, and writing it (with its history and Hotlist row).
void PrepareFollowUpTask(const OpportunityRecord& opportunity, int32_t step, const StepItem& finished, TaskRecord* task);
int InsertFollowUpTask(const OpportunityRecord& opportunity, int32_t step, const TaskRecord& task, StepItem* item);
// The step's comment, written when it changed (a record made for a new one).
// 1 when nothing failed.
int SaveStepComment(const OpportunityRecord& opportunity, int32_t step, const std::string& comment);

// Screen 312 for the step: 1 when something changed, else 0; -1 when it could
// not be made. *command the action chosen on the step action menu (0 none).
int RunStepDetailsDialog(HWND owner, int32_t step, bool readOnly, int32_t* command);
