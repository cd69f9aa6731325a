/*
 * Builds the list of things to do in one step of an opportunity's sales process, shows it on a
 * modal screen and writes the changes back. CollectStepItems merges the step's tasks with the
 * activities that have none; FilterStepItems narrows that list, and the screen's rows point into
 * it by index. Marking an item done goes through ToggleStepItemDone, which writes either the task
 * and its assignment link or the link alone, and may lead to a follow-up task. The screen's
 * functions share one state through the pointer `details`, which RunStepDetailsDialog sets for the
 * length of the modal run.
 */
#include "opportunities/analysis/step_details.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "addressbook/windows/history_notes.h"
#include "core/checked_format.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/number_text.h"
#include "core/help_context.h"
#include "core/memory.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "data/task_records.h"
#include "data/user_file_record.h"
#include "framework/list_host.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "opportunities/analysis/step_item.h"
#include "opportunities/analysis/step_list.h"
#include "opportunities/analysis/step_schedule.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/sales_teams.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "tasks/entry_task_list.h"
#include "tasks/hotlist_upkeep.h"
#include "tasks/task_buffer.h"
#include "tasks/list_bitmaps.h"
#include "tasks/task_dialog.h"

namespace {

// Link records of one file are told apart by kind. An assignment link is read by step and
// activity, a progress link by step with activity 0, so a step has its progress in one place
// whatever its activities are.
constexpr uint16_t kAssignmentKind = 1, kProgressKind = 2, kRoleContactKind = 13;
// Written by SetActivityDone into an assignment that never had a task. It has to differ from 0 and
// from kAssignmentWithTask, because CollectStepItems takes those two as the mark of a task that
// should exist.
constexpr uint16_t kNoTaskStatus = 3676;
constexpr int kOtherTaskText = 3708, kNoMemberText = 3596, kAllMembersText = 3705;
constexpr int kFiltersKeyText = 3749, kOtherTasksValue = 3750, kDoneValue = 3751, kMemberValue = 3753;

using TaskKey4 = OpportunityTaskKey;

FileTable& Table() { return MainFileTable(); }


// Looks the entry up by its full key, contact number included, and gives an empty string when it
// can't be read. The key is copied first because the read gets a changeable key buffer.
std::string EntryName(const EntryKey& key)
{
    auto entry = std::make_unique<EntryRecord>();
    EntryKey search = key;
    uint32_t length = kEntryRecordSize;
    if (GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &length, &search, 0, kNoLock, Table()) != 0) return {};
    char name[400] = {};
    FormatEntryName(entry.get(), name, 0);
    return name;
}

// Number 0 stands for no record and gives an empty string without a read; a failed read gives the
// same, so callers test just for empty.
std::string RecordName(DataFileNumber file, int32_t number)
{
    StepRecord record;
    if (number == 0 || ReadSalesProcessRecord(file, number, &record) != 0) return {};
    return RecordText(record.name, sizeof record.name);
}

// Without a team there are no member numbers to resolve or filter by: names come from the leader
// or the task's owner, and the member box of the screen is disabled.
bool NoTeam(const OpportunityRecord& o) { return o.Opportunity_Team_Identification == kNoTeamMember; }

// The display name, the user id behind it and the member number that FilterStepItems compares. The
// default -1 means that no member was found.
struct Assigned {
    std::string name, user;
    int32_t member = -1;
};

// Who does the item: by member number, else by user id; nobody found gives the
// "no member" text.
Assigned Resolve(const OpportunityRecord& o, int32_t memberNumber, const std::string& userId)
{
    const std::string leader = RecordText(o.Opportunity_Leader, sizeof o.Opportunity_Leader);
    if (NoTeam(o)) return {leader, leader, kNoTeamMember};
    const std::vector<SalesTeamMember> members = ReadTeamMembers(o.Opportunity_Team_Identification);
    // Two separate passes, so that a matching number beats a matching user id wherever the two
    // stand in the team. With member number 7 and the leader's id given, member 7 is returned even
    // when the leader is listed first. A number of 0 or less skips straight to the user id.
    for (const SalesTeamMember& m : members)
        if (memberNumber > 0 && m.number == memberNumber) return {m.display, m.userId, m.number};
    for (const SalesTeamMember& m : members)
        if (CollateCompare(m.userId.c_str(), userId.c_str()) == 0) return {m.display, m.userId, m.number};
    // The user id stays empty and the member is -1. For tasks CollectStepItems replaces this
    // answer with the task's own owner; for activities without a task the text is shown as it is.
    return {Text(kNoMemberText, "(no member)"), {}, -1};
}

// The opportunity's leader and the master user may change any item of the step; MayEditStepItem
// limits other users to tasks of their own.
bool IsStepManager(const OpportunityRecord& o)
{
    const std::string leader = RecordText(o.Opportunity_Leader, sizeof o.Opportunity_Leader);
    return RecordText(CurrentUserId, sizeof CurrentUserId) == leader || CollateCompare(CurrentUserId, MasterUserName) == 0;
}

// Puts the role's name in parentheses, such as "(Buyer)" for a role named Buyer. A missing role
// gives an empty string rather than an empty pair, so it can be appended without a test.
std::string RoleText(int32_t role)
{
    const std::string name = RecordName(kFactorRoleFile, role);
    return name.empty() ? std::string() : "(" + name + ")";
}

// The Hotlist follows a task's new state: the user's open task is listed,
// anything else is not.
void FollowInHotlist(const TaskRecord& task, const TaskKey4& key)
{
    // The Hotlist knows a task by its position in the task file, which is looked up by key here.
    // The task must therefore be written before this runs; if it isn't found, the Hotlist is left
    // alone.
    int32_t position = 0;
    uint32_t length = sizeof position;
    TaskKey4 positionKey = key;
    if (GetRecordPosition(kTaskFile, &position, &length, &positionKey, 4, Table()) != 0) return;
    const bool own = CollateCompare(task.owner, CurrentUserId) == 0 && task.taskFlag != 1;
    // TaskBuffer is shared by the program and is overwritten here, before the Hotlist calls. A
    // caller can't count on its former content afterwards.
    TaskBuffer = task;
    const bool listed = UpdateHotlistTask(kHotlistRowIsListed, position) == 1;
    // A listed row is rebuilt when the task is open and the user's own, and removed otherwise; an
    // unlisted task is added only when it is open and the user's own. Marking one's own task done
    // thus takes it off the Hotlist, and reopening it puts it back.
    if (listed) UpdateHotlistTask(own ? kHotlistRowRebuild : kHotlistRowRemove, position);
    else if (own) UpdateHotlistTask(kHotlistRowAdd, position);
}

}  // namespace

// Works in two rounds: first an item for each task found under the step, then one for each
// activity of the step that no task covered. stepDate is the date given to activities that have
// none of their own.
std::vector<StepItem> CollectStepItems(const OpportunityRecord& o, int32_t step, CalendarDate stepDate)
{
    std::vector<StepItem> items;
    const std::string leader = RecordText(o.Opportunity_Leader, sizeof o.Opportunity_Leader);
    const CalendarDate today = GetTodayDate();
    auto task = std::make_unique<TaskRecord>();
    auto assignment = std::make_unique<OpportunityLinkRecord>();
    TaskKey4 key = OpportunityTaskKeyOf(o, step, 0);
    // The read calls overwrite `key` with the key of the record found, so the loop compares each
    // record with this untouched copy.
    const TaskKey4 wanted = key;
    uint32_t length = kTaskRecordSize;
    std::vector<TaskRecord> tasks;
    // Starts at activity 0 and reads on in key order until the opportunity's id, its contact
    // number or the step changes, or a read fails. The tasks are gathered first and worked on
    // afterwards, so the lookups of names and links don't come between two reads of the chain.
    for (int s = GetRecord(rm::kGetGreaterOrEqual, kTaskFile, task.get(), &length, &key, 4, kNoLock, Table());
         s == 0 && std::memcmp(task->linkText, wanted.id, 24) == 0 && task->linkWord == wanted.number &&
         task->linkLong100 == step;
         s = GetRecord(rm::kGetNext, kTaskFile, task.get(), &length, &key, 4, kNoLock, Table())) {
        // The read reports the record's actual length in the same variable. Without the reset a
        // short task would leave too small a buffer size for a longer one after it.
        length = kTaskRecordSize;
        tasks.push_back(*task);
    }
    for (const TaskRecord& t : tasks) {
        StepItem item;
        item.activity = t.linkLong104;
        item.owner = RecordText(t.owner, sizeof t.owner);
        Assigned who;
        if (NoTeam(o)) {
            // Without a team a task passed its day is the owner's, before it the leader's.
            const std::string user = CompareDates(today, t.taskDateValue) > 0 ? item.owner : leader;
            who = {user, user, kNoTeamMember};
        } else {
            who = Resolve(o, 0, item.owner);
            // An owner who has left the team, or never was in it, keeps the task under the plain
            // user id. kOwnerNotInTeam keeps such items apart from those for which nobody was
            // found.
            if (who.member == -1) who = {item.owner, item.owner, kOwnerNotInTeam};
        }
        item.assignedName = who.name;
        item.assignedUser = who.user;
        item.member = who.member;
        item.contact = EntryName(t.entry) + " ";
        // The assignment link decides what the task is. With one, the task belongs to an activity
        // of the sales process and takes its name and role; without one, it was added by hand or
        // as a follow-up and its activity number is only a stamp.
        if (ReadStepLink(o, step, t.linkLong104, kAssignmentKind, assignment.get(), kNoLock) == 0) {
            item.contact += RoleText(OpportunityLinkFields::Role(*assignment));
            item.kind = 0;
            item.name = RecordName(kActivityFile, t.linkLong104);
        } else {
            item.kind = 1;
            item.name = Text(kOtherTaskText, "Other task");
        }
        item.text = t.text;
        item.done = t.taskFlag == 1;
        item.date = t.taskDateValue;
        item.hasTask = true;
        items.push_back(item);
    }
    for (int32_t activity : StepActivities(step)) {
        // An activity whose task was found above is already in the list. With activities 11 and 12
        // and a task for 11, only 12 gets an item here.
        if (std::any_of(items.begin(), items.end(), [&](const StepItem& i) { return i.activity == activity; })) continue;
        StepRecord record;
        // An activity whose definition can't be read is left out, since its name and defaults come
        // from there.
        if (ReadSalesProcessRecord(kActivityFile, activity, &record) != 0) continue;
        StepItem item;
        item.kind = 0;
        item.activity = activity;
        item.name = RecordText(record.name, sizeof record.name);
        // Nothing has been stored for this activity yet, so the item shows the definition's text
        // and role, the step's date and the leader as the one who does it. It has no task.
        if (ReadStepLink(o, step, activity, kAssignmentKind, assignment.get(), kNoLock) != 0) {
            item.text = RecordText(record.description, sizeof record.description);
            item.date = stepDate;
            const Assigned who = Resolve(o, 0, leader);
            item.assignedName = who.name;
            item.assignedUser = who.user;
            item.member = who.member;
            item.contact = RoleText(record.role);
        } else {
            const uint16_t status = OpportunityLinkFields::Status(*assignment);
            // Reached only when no task was read for the activity. A status that says there is one
            // therefore means the task has been lost, and hasTask stays true so that a toggle goes
            // to the task path and reports it as gone.
            item.hasTask = status == kAssignmentWithTask || status == 0;
            item.text = RecordText(assignment->text, sizeof assignment->text);
            // A task the step lost counts as done.
            item.done = item.hasTask ? true : OpportunityLinkFields::Done(*assignment) == 1;
            // The assignment's own date wins; the step's date fills in only where the assignment
            // has none.
            item.date = IsNoDate(assignment->firstDateValue) ? stepDate : assignment->firstDateValue;
            // The assignee's member number is tried first, then the leader's user id, so an
            // assignment whose member has left the team falls to the leader if he or she is a
            // member.
            const Assigned who = Resolve(o, OpportunityLinkFields::Assignee(*assignment), leader);
            item.assignedName = who.name;
            item.assignedUser = who.user;
            item.member = who.member;
            const int32_t role = OpportunityLinkFields::Role(*assignment);
            // With no role, or one whose record can't be read, the activity is shown against the
            // opportunity's company, which is the client's entry with contact number 0.
            if (RecordName(kFactorRoleFile, role).empty()) {
                item.contact = EntryName(MakeEntryKey(RecordText(o.Client_Identification, 24).c_str(), 0)) + " ";
            } else {
                std::string entryId;
                uint16_t contact = 0;
                // The link holds the role contact's stamp, not the entry itself, so the entry is
                // looked up on every collection and a replaced contact shows at once. If the role
                // has no such contact, the role text stands alone.
                if (GetStepProgressContact(o, role, OpportunityLinkFields::ContactStamp(*assignment), &entryId, &contact))
                    item.contact = EntryName(MakeEntryKey(entryId.c_str(), contact)) + " ";
                item.contact += RoleText(role);
            }
        }
        items.push_back(item);
    }
    return items;
}

// Keeps the order of the input. An item must pass all three tests; a filter member of -1 lets
// everybody through, while a chosen member hides items that belong to nobody in the team. Filter
// also calls it with a single item to test one row.
std::vector<StepItem> FilterStepItems(const std::vector<StepItem>& items, const StepItemFilter& filter)
{
    std::vector<StepItem> shown;
    for (const StepItem& item : items) {
        if (item.kind == 1 && !filter.otherTasks) continue;
        if (item.done && !filter.doneItems) continue;
        if (filter.member != -1 && item.member != filter.member) continue;
        shown.push_back(item);
    }
    return shown;
}

// Both switches default to "1", so a user without stored settings sees other tasks and done items.
// The member comes back only as text through memberText, and filter.member keeps its default,
// because the text can be matched only against the team of the opportunity being shown.
StepItemFilter LoadStepItemFilter(std::string* memberText)
{
    const std::string key = Text(kFiltersKeyText, "SalesStepDetails");
    char value[128] = {};
    StepItemFilter filter;
    ReadRegistryString(kUserScope, key.c_str(), Text(kOtherTasksValue, "OtherTasks").c_str(), "1", value, 8);
    filter.otherTasks = value[0] == '1';
    ReadRegistryString(kUserScope, key.c_str(), Text(kDoneValue, "DoneItems").c_str(), "1", value, 8);
    filter.doneItems = value[0] == '1';
    ReadRegistryString(kUserScope, key.c_str(), Text(kMemberValue, "Member").c_str(),
                       Text(kAllMembersText, "(all members)").c_str(), value, 100);
    if (memberText) *memberText = value;
    return filter;
}

// The member is stored by display text, not by number. If the next opportunity's team has nobody
// of that name, FillDetails falls back to the first row, all members.
void SaveStepItemFilter(const StepItemFilter& filter, const std::string& memberText)
{
    const std::string key = Text(kFiltersKeyText, "SalesStepDetails");
    WriteRegistryString(kUserScope, key.c_str(), Text(kDoneValue, "DoneItems").c_str(), filter.doneItems ? "1" : "0");
    WriteRegistryString(kUserScope, key.c_str(), Text(kOtherTasksValue, "OtherTasks").c_str(),
                        filter.otherTasks ? "1" : "0");
    WriteRegistryString(kUserScope, key.c_str(), Text(kMemberValue, "Member").c_str(), memberText.c_str());
}

// Read-only details, a closed opportunity or a missing change right refuse everybody, the leader
// included. After that a manager may change any item, and others only a task they own, so an
// activity without a task is the manager's alone.
bool MayEditStepItem(const OpportunityRecord& o, const StepItem& item, bool readOnly)
{
    if (readOnly || IsClosedStatus(o.Opportunity_Status) || (OpportunityRights() & kMayChangeOpportunities) == 0)
        return false;
    if (IsStepManager(o)) return true;
    return item.hasTask && CollateCompare(item.owner.c_str(), CurrentUserId) == 0;
}

// Makes the step's progress record if there is none, and does nothing when it exists. Returns 0
// when the record is there afterwards, a record manager status or -1 when it isn't.
int EnsureStepProgressRecord(OpportunityRecord* o, int32_t step, int32_t activity)
{
    auto progress = std::make_unique<OpportunityLinkRecord>();
    const int status = ReadStepLink(*o, step, 0, kProgressKind, progress.get(), kNoLock);
    if (status == 0) return 0;
    // Only "key not found" proves that the record is missing. Any other status goes back to the
    // caller, as an insert after it could make a second record.
    if (status != rm::kStatusKeyNotFound) return status;
    StepRecord stepRecord, activityRecord;
    if (ReadSalesProcessRecord(kStepFile, step, &stepRecord) != 0) return -1;
    // An assignment may carry a value that differs from its activity's standard cost, and the new
    // step value has to include the difference. With a standard cost of 200, an assignment of 250
    // and a step cost of 1000, the deviation is 50 and the step starts at 1050. Without an
    // assignment it stays 0.
    double deviation = 0;
    auto assignment = std::make_unique<OpportunityLinkRecord>();
    if (ReadStepLink(*o, step, activity, kAssignmentKind, assignment.get(), kNoLock) == 0 &&
        ReadSalesProcessRecord(kActivityFile, activity, &activityRecord) == 0)
        deviation = OpportunityLinkFields::Value(*assignment) - activityRecord.cost;
    InitOpportunityLinkRecord(progress.get());
    std::memcpy(progress->linkedId, o->Opportunity_Identification, sizeof progress->linkedId);
    progress->linkedNumber = o->Opportunity_Contact_Number;
    progress->long34 = step;
    progress->linkKind = kProgressKind;
    OpportunityLinkFields::SetStatus(progress.get(), kStepDetailed);
    OpportunityLinkFields::SetDuration(progress.get(), stepRecord.duration);
    OpportunityLinkFields::SetValue(progress.get(), stepRecord.cost + deviation);
    char key[64] = {};
    uint32_t length = kOpportunityLinkRecordSize;
    const int inserted = InsertRecord(kOpportunityLinkFile, progress.get(), &length, key, 3, Table());
    if (inserted != 0) return inserted;
    // The opportunity's cost moves by the deviation alone, 50 in the example above, not by the
    // whole step value. The caller's record is changed in memory too, which is why it is passed by
    // pointer.
    if (deviation != 0) {
        o->Opportunity_Cost += deviation;
        char opportunityKey[64] = {};
        uint32_t opportunityLength = kOpportunityRecordSize;
        UpdateRecord(kOpportunityFile, o, &opportunityLength, opportunityKey, 1, Table());
    }
    return 0;
}

// Stores the mark in the assignment link, and creates the link when the activity has none. Returns
// 0, a record manager status, or -1 when the activity's definition can't be read. The link is read
// with a no-wait lock, so a record in use elsewhere gives a status instead of holding up the
// screen.
int SetActivityDone(const OpportunityRecord& o, int32_t step, int32_t activity, bool done)
{
    auto assignment = std::make_unique<OpportunityLinkRecord>();
    int status = ReadStepLink(o, step, activity, kAssignmentKind, assignment.get(), kLockNoWait);
    char key[64] = {};
    uint32_t length = kOpportunityLinkRecordSize;
    if (status == 0) {
        OpportunityLinkFields::SetDone(assignment.get(), done ? 1 : 0);
        status = UpdateRecord(kOpportunityLinkFile, assignment.get(), &length, key, 3, Table());
    } else if (status == rm::kStatusKeyNotFound) {
        // A new link copies text, code, duration, value, icon and alarm from the definition,
        // because from now on CollectStepItems shows the link's text instead of the definition's.
        // Left empty, they would blank the item.
        StepRecord record;
        if (ReadSalesProcessRecord(kActivityFile, activity, &record) != 0) {
            UnlockAllRecords(kOpportunityLinkFile);
            return -1;
        }
        InitOpportunityLinkRecord(assignment.get());
        std::memcpy(assignment->linkedId, o.Opportunity_Identification, sizeof assignment->linkedId);
        assignment->linkedNumber = o.Opportunity_Contact_Number;
        assignment->long34 = step;
        assignment->long38 = activity;
        assignment->linkKind = kAssignmentKind;
        OpportunityLinkFields::SetStatus(assignment.get(), kNoTaskStatus);
        CopyTextField(assignment->text, sizeof assignment->text,
                      RecordText(record.description, sizeof record.description).c_str());
        // The fourth byte stays zero and ends the string, as only three bytes are copied from the
        // record.
        char code[4] = {};
        std::memcpy(code, record.code, 3);
        OpportunityLinkFields::SetCode(assignment.get(), code);
        OpportunityLinkFields::SetDuration(assignment.get(), record.activityDuration);
        OpportunityLinkFields::SetValue(assignment.get(), record.cost);
        OpportunityLinkFields::SetIcon(assignment.get(), record.icon);
        OpportunityLinkFields::SetAlarm(assignment.get(), record.alarmOn);
        OpportunityLinkFields::SetAlarmLead(assignment.get(), record.alarmLead);
        OpportunityLinkFields::SetDone(assignment.get(), done ? 1 : 0);
        status = InsertRecord(kOpportunityLinkFile, assignment.get(), &length, key, 3, Table());
    }
    UnlockAllRecords(kOpportunityLinkFile);
    return status;
}

// Returns 0 when stored, kTaskGoneText when the item's task no longer exists, and -1 for a refusal
// or any other failure. The item changes only after the write succeeded, so on failure the list
// still agrees with the files.
int ToggleStepItemDone(OpportunityRecord* o, int32_t step, StepItem* item, bool readOnly)
{
    // The operation checks what the screen shows by the read-only details.
    if (!MayEditStepItem(*o, *item, readOnly)) return -1;
    const bool done = !item->done;
    // Without a task the mark lives in the assignment link alone. The progress record is made
    // first; if that fails, no assignment is written for a step that has no record of its own.
    if (!item->hasTask) {
        if (EnsureStepProgressRecord(o, step, item->activity) != 0) return -1;
        if (SetActivityDone(*o, step, item->activity, done) != 0) return -1;
        item->done = done;
        return 0;
    }
    auto task = std::make_unique<TaskRecord>();
    const int read = ReadOpportunityTask(*o, step, item->activity, task.get(), kLockNoWait);
    // A missing task is reported apart from other failures so that the screen can tell the user.
    // Each way out after a locking read releases the locks.
    if (read == rm::kStatusKeyNotFound) {
        UnlockAllRecords(kTaskFile);
        return kTaskGoneText;
    }
    if (read != 0) {
        UnlockAllRecords(kTaskFile);
        return -1;
    }
    auto assignment = std::make_unique<OpportunityLinkRecord>();
    const bool assigned = ReadStepLink(*o, step, item->activity, kAssignmentKind, assignment.get(), kLockNoWait) == 0;
    task->taskFlag = done ? 1 : 0;
    // A done task has its alarm switched off. Reopening takes the alarm setting back from the
    // assignment; a task without an assignment has nowhere to take it from and stays without an
    // alarm.
    task->alarmFlag = done || !assigned ? 0 : static_cast<uint16_t>(OpportunityLinkFields::Alarm(*assignment));
    TaskKey4 key = OpportunityTaskKeyOf(*o, step, item->activity);
    // Task records vary in length: the length written depends on the text, so it is worked out
    // from the text on each write.
    uint32_t length = static_cast<uint32_t>(std::strlen(task->text)) + 269;
    const int status = UpdateRecord(kTaskFile, task.get(), &length, &key, 4, Table());
    if (status == 0) {
        // Change stamp and history note belong to an address book entry, so a task with no entry
        // id skips both.
        if (task->entry.IDentification[0] != '\0') {
            TouchEntryRecord(kEntryChangeTaskChanged, RecordText(task->entry.IDentification, 24).c_str(),
                             task->entry.Contact_Number, kNoLock);
            AddTaskHistoryNote(*task, done ? kHistoryTask : 4);
        }
        // The assignment repeats the task's done mark, and is written only after the task itself
        // was updated, so it can't run ahead of it.
        if (assigned) {
            OpportunityLinkFields::SetDone(assignment.get(), done ? 1 : 0);
            char linkKey[64] = {};
            uint32_t linkLength = kOpportunityLinkRecordSize;
            UpdateRecord(kOpportunityLinkFile, assignment.get(), &linkLength, linkKey, 3, Table());
        }
        FollowInHotlist(*task, key);
        item->done = done;
    }
    UnlockAllRecords(kTaskFile);
    UnlockAllRecords(kOpportunityLinkFile);
    return status == 0 ? 0 : -1;
}

// Only fills *task and writes nothing, so the caller can show the task for editing or drop it.
// Owner and entry come from the finished item's task; if that has none or it can't be read, they
// are the leader and the client company.
void PrepareFollowUpTask(const OpportunityRecord& o, int32_t step, const StepItem& finished, TaskRecord* task)
{
    auto source = std::make_unique<TaskRecord>();
    const bool fromTask = finished.hasTask && ReadOpportunityTask(o, step, finished.activity, source.get(), kNoLock) == 0;
    auto assignment = std::make_unique<OpportunityLinkRecord>();
    const bool assigned = ReadStepLink(o, step, finished.activity, kAssignmentKind, assignment.get(), kNoLock) == 0;
    InitTaskRecord(task);
    task->taskDateValue = GetTodayDate();
    task->taskTimeValue = GetCurrentClockTime();
    const std::string leader = RecordText(o.Opportunity_Leader, sizeof o.Opportunity_Leader);
    const std::string owner = fromTask ? RecordText(source->owner, sizeof source->owner) : leader;
    CopyTextField(task->owner, sizeof task->owner, owner.c_str());
    task->entry = fromTask ? source->entry : MakeEntryKey(RecordText(o.Client_Identification, 24).c_str(), 0);
    // The opportunity's id and number, the step and the stamp set below form the key by which
    // CollectStepItems and ReadOpportunityTask find the task again.
    std::memcpy(task->linkText, o.Opportunity_Identification, sizeof task->linkText);
    task->linkWord = o.Opportunity_Contact_Number;
    task->linkLong100 = step;
    // The activity id of another task is a stamp that names no activity; 0 and
    // -1 name none of the step's items and are never given.
    int32_t stamp = 0;
    auto existing = std::make_unique<TaskRecord>();
    // Draws a new time stamp until it is neither 0 nor -1 and no task of this step carries it.
    do stamp = static_cast<int32_t>(MakeTimeStamp());
    while (stamp == 0 || stamp == -1 || ReadOpportunityTask(o, step, stamp, existing.get(), kNoLock) == 0);
    task->linkLong104 = stamp;
    task->alarmFlag = 0;
    CalendarDate alarmDate = task->taskDateValue;
    ClockTime alarmTime = task->taskTimeValue;
    // The alarm time is prepared from the finished activity's lead, though the alarm itself stays
    // off. Date and time are passed together because the lead can cross midnight: 30 minutes
    // before 00:10 is 23:40 on the day before.
    if (assigned) {
        SubtractMinutes(&alarmDate, &alarmTime, static_cast<int32_t>(OpportunityLinkFields::AlarmLead(*assignment)));
        char code[4] = {};
        OpportunityLinkFields::CopyCode(*assignment, code);
        std::memcpy(task->code, code, sizeof task->code);
    }
    task->alarmDateValue = alarmDate;
    task->alarmTimeValue = alarmTime;
    CopyTextField(task->text, sizeof task->text, Text(kOtherTaskText, "Other task").c_str());
}

// Writes a prepared task, then brings the entry, its history and the Hotlist up to date. Returns 1
// when written and 0 when not, unlike the functions here that return 0 for success.
int InsertFollowUpTask(const OpportunityRecord& o, int32_t step, const TaskRecord& prepared, StepItem* item)
{
    // A working copy, since the insert takes a changeable buffer and the caller's task is const.
    auto task = std::make_unique<TaskRecord>(prepared);
    const int32_t stamp = task->linkLong104;
    const std::string leader = RecordText(o.Opportunity_Leader, sizeof o.Opportunity_Leader);
    const std::string owner = RecordText(task->owner, sizeof task->owner);
    TaskKey4 key{};
    uint32_t length = static_cast<uint32_t>(std::strlen(task->text)) + 269;
    if (InsertRecord(kTaskFile, task.get(), &length, &key, 4, Table()) != 0) return 0;
    if (task->entry.IDentification[0] != '\0') {
        TouchEntryRecord(kEntryChangeTaskAdded, RecordText(task->entry.IDentification, 24).c_str(),
                         task->entry.Contact_Number, kNoLock);
        AddTaskHistoryNote(*task, kHistoryTaskSaved);
        // The user may have marked the task done before it was saved; it then gets a second note,
        // for being done, after the one for being saved.
        if (task->taskFlag == 1) AddTaskHistoryNote(*task, kHistoryTask);
    }
    FollowInHotlist(*task, OpportunityTaskKeyOf(o, step, stamp));
    // Fills in the item so that the screen can append it without collecting the step again. The
    // caller may pass null when it doesn't need it.
    if (item) {
        *item = StepItem{};
        item->kind = 1;
        item->activity = stamp;
        item->name = Text(kOtherTaskText, "Other task");
        item->text = task->text;
        item->date = task->taskDateValue;
        item->hasTask = true;
        item->owner = owner;
        const Assigned who = NoTeam(o) ? Assigned{leader, leader, -1} : Resolve(o, 0, owner);
        item->assignedName = who.name;
        item->assignedUser = who.user;
        item->member = who.member;
        item->contact = EntryName(task->entry) + " ";
        item->done = task->taskFlag == 1;
    }
    return 1;
}

// The same two steps as OfferFollowUpTask, but without showing the task to the user in between.
// Returns 1 when the task was written, else 0.
int AddFollowUpTask(const OpportunityRecord& o, int32_t step, const StepItem& finished, StepItem* item)
{
    auto task = std::make_unique<TaskRecord>();
    PrepareFollowUpTask(o, step, finished, task.get());
    return InsertFollowUpTask(o, step, *task, item);
}

// Returns 1 when the comment is stored or needs no writing, 0 on failure. An empty comment with no
// progress record makes none, and an unchanged text is not written again.
int SaveStepComment(const OpportunityRecord& o, int32_t step, const std::string& comment)
{
    auto progress = std::make_unique<OpportunityLinkRecord>();
    const int status = ReadStepLink(o, step, 0, kProgressKind, progress.get(), kLockNoWait);
    char key[64] = {};
    uint32_t length = kOpportunityLinkRecordSize;
    int written = 0;
    if (status == rm::kStatusKeyNotFound && !comment.empty()) {
        InitOpportunityLinkRecord(progress.get());
        std::memcpy(progress->linkedId, o.Opportunity_Identification, sizeof progress->linkedId);
        progress->linkedNumber = o.Opportunity_Contact_Number;
        progress->long34 = step;
        progress->linkKind = kProgressKind;
        OpportunityLinkFields::SetStatus(progress.get(), kStepDetailed);
        CopyTextField(progress->text, sizeof progress->text, comment.c_str());
        written = InsertRecord(kOpportunityLinkFile, progress.get(), &length, key, 3, Table());
    } else if (status == 0 && RecordText(progress->text, sizeof progress->text) != comment) {
        CopyTextField(progress->text, sizeof progress->text, comment.c_str());
        written = UpdateRecord(kOpportunityLinkFile, progress.get(), &length, key, 3, Table());
    } else if (status != 0 && status != rm::kStatusKeyNotFound) {
        written = status;
    }
    UnlockAllRecords(kOpportunityLinkFile);
    return written == 0 ? 1 : 0;
}

// ---- Screen 312 -------------------------------------------------------------------------

namespace {

constexpr int kStepName = 102, kDescription = 105, kStartField = 107, kDueField = 109, kValueField = 111;
constexpr int kCommentField = 113, kItemList = 115, kMemberCombo = 117, kOtherTasksCheck = 118;
constexpr int kItemButton = 119, kActionButton = 120, kDoneCheck = 122;
constexpr int kNotStartedTitle = 2562, kStartedTitle = 3722, kCloseCaption = 900;
constexpr int kEditCaption = 3690, kViewCaption = 3590;
constexpr int kItemHeadings[5] = {2757, 2758, 2759, 2760, 3703};
constexpr int kItemEdges[5] = {32, 46, 69, 91, 94};
constexpr uint32_t kItemFlags[5] = {131, 131, 131, 131, 33};
// Commands of the action menu that end this screen. The one chosen is handed to the caller of
// RunStepDetailsDialog through *command, for it to carry out once the screen is closed.
constexpr int kActionCommands[] = {10212, 10213, 10231, 10234, 10235, 10236, 10282, 10311,
                                   33311, 33312, 33314, 33315, 33403};

// State of one open screen. It lives on the stack of RunStepDetailsDialog; `changed` becomes that
// function's result, and `started` decides whether comment and actions are available.
struct Details {
    OpportunityRecord* opportunity = nullptr;
    int32_t step = 0;
    bool readOnly = false;
    bool started = false;
    bool changed = false;
    int32_t command = 0;
    CalendarDate stepDate{};
    std::vector<StepItem> items;
    // Runs parallel to the rows of the member box: row 0 is all members and holds -1, each later
    // row the number of the member shown there. Rows and entries must be added together.
    std::vector<int32_t> memberData;
    HBITMAP check = nullptr;
    PVSCREEN screen = 0;
    HWND window;
};
// Null while no details screen runs. Most functions below use it without a test, so they may be
// called only while the screen is open.
Details* details = nullptr;

// The row holds an index rather than a pointer because the vector of items is replaced after an
// edit and can move when a follow-up is appended.
struct ItemRow {
    int32_t index;
};

// Gives null for a row without data or with an index outside the current items, so painting,
// sorting and type-ahead can pass over such a row.
const StepItem* ItemOf(const ItemNode* node)
{
    if (!details || !node || !node->data) return nullptr;
    const int32_t index = static_cast<const ItemRow*>(node->data)->index;
    return index >= 0 && index < static_cast<int32_t>(details->items.size()) ? &details->items[index] : nullptr;
}

// A missing date reads "Not Started". The screen uses this for the step's start and due fields as
// well as for the items' dates.
std::string DateOrNone(CalendarDate date)
{
    if (IsNoDate(date)) return Text(kStepPlanned, "Not Started");
    char text[64] = {};
    FormatDate(date, text, 0);
    return text;
}

// The done column has no text; ItemPainter draws its bitmap instead.
std::string ItemCell(const StepItem& item, int column)
{
    switch (column) {
    case 0: return item.name + " : " + item.text;
    case 1: return item.assignedName;
    case 2: return item.contact;
    case 3: return DateOrNone(item.date);
    default: return {};
    }
}

void ItemPainter(HWND, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int lineHeight,
                 const ListColumn* columns, int)
{
    const StepItem* item = ItemOf(node);
    if (!item) return;
    int left = xOffset;
    for (int column = 0; column < 5; ++column) {
        // A column runs from the end of the one before to its own right edge, moved by the scroll
        // offset. Without column data each is taken as 40 characters wide.
        const int right = columns ? columns[column].rightEdgePx + xOffset : left + 40 * charWidth;
        if (right > left) {
            if (columns) SetTextColor(dc, columns[column].textColour);
            if (column == 4) {
                if (item->done && details->check)
                    DrawFittedBitmap(dc, details->check, left + 2, y, std::min(lineHeight, height), right);
            } else {
                RECT cell{left + (column == 0 ? charWidth : charWidth / 2), y, right, y + height};
                // Only the first column wraps, and only when the row is higher than one line.
                // DT_NOPREFIX keeps an ampersand in a name from turning into an underline.
                const UINT format = DT_NOPREFIX | (column == 0 && height > lineHeight ? DT_WORDBREAK : DT_SINGLELINE);
                DrawText(dc, ItemCell(*item, column).c_str(), -1, &cell, format);
            }
        }
        left = right;
    }
}

int CompareItems(const ItemNode* a, const ItemNode* b)
{
    const StepItem* x = ItemOf(a);
    const StepItem* y = ItemOf(b);
    if (!x || !y) return 0;
    // Begins with the sort column and goes on to the columns on its right until two values differ.
    // Sorted by column 2, items with the same contact are ordered by date and then by done mark,
    // open ones first; columns 0 and 1 are not looked at.
    for (int column = std::max(GetItemSortColumn(), 0); column < 5; ++column) {
        int result = 0;
        switch (column) {
        case 0:
            // Activities of the process (kind 0) come before other tasks (kind 1), and names count
            // only within the same kind.
            result = x->kind != y->kind ? (x->kind < y->kind ? -1 : 1) : CollateCompare(x->name.c_str(), y->name.c_str());
            break;
        case 1: result = CollateCompare(x->assignedName.c_str(), y->assignedName.c_str()); break;
        case 2: result = CollateCompare(x->contact.c_str(), y->contact.c_str()); break;
        case 3: result = CompareDates(x->date, y->date); break;
        default: result = static_cast<int>(x->done) - static_cast<int>(y->done); break;
        }
        if (result != 0) return result;
    }
    return 0;
}

void ShowStepValue();
int CurrentItemIndex();

// The item's details; the user who may not change it sees them read-only.
// After an item became done: a follow-up task, shown on the item screen before it is written.
void OfferFollowUpTask(const StepItem& finished)
{
    // Each of the three stages can end it: the user declines, closes the task screen without
    // saving, or the insert fails. In the first two cases nothing has been written, because
    // PrepareFollowUpTask only fills the record.
    if (AskFollowUpChoice(details->window, false) != 1) return;
    auto task = std::make_unique<TaskRecord>();
    PrepareFollowUpTask(*details->opportunity, details->step, finished, task.get());
    if (RunNewStepTaskDialog(details->window, details->step, task.get()) != 1) return;
    StepItem followUp;
    if (InsertFollowUpTask(*details->opportunity, details->step, *task, &followUp) == 1)
        details->items.push_back(followUp);
}

void EditItem()
{
    const int index = CurrentItemIndex();
    if (index < 0) return;
    // A copy, because details->items is replaced below while the old done state is still needed
    // for the comparison.
    const StepItem before = details->items[static_cast<size_t>(index)];
    auto task = std::make_unique<TaskRecord>();
    // Another user may have deleted the task since the list was built, so it is looked up again
    // before its screen opens.
    if (before.hasTask && ReadOpportunityTask(*details->opportunity, details->step, before.activity, task.get(), kNoLock) != 0) {
        ShowInfoMessage(kTaskGoneText);
        return;
    }
    const bool mayEdit = MayEditStepItem(*details->opportunity, before, details->readOnly);
    if (RunStepItemDialog(details->window, details->step, before.activity, before.kind == 1, !mayEdit) != 1) return;
    SetDlgItemText(details->window, IDCANCEL, Text(kCloseCaption, "Close"));
    details->changed = true;
    // The item screen may have changed task, assignment and value, so items and step value are
    // read afresh instead of patched.
    details->items = CollectStepItems(*details->opportunity, details->step, details->stepDate);
    ShowStepValue();
    for (const StepItem& after : details->items)
        if (after.activity == before.activity && after.done && !before.done) {
            OfferFollowUpTask(after);
            // The loop has to end here: OfferFollowUpTask may append to the very vector being
            // walked, which can invalidate the loop's iterators.
            break;
        }
}

// Phase 1 compares the typed text with the row; the other phase copies the row's text, at most
// `length` bytes, into the buffer. Dates and done marks take no type-ahead. For the first column
// the name alone counts, without the " : " and text that the cell shows.
int ItemTypeAhead(const ItemNode* node, const char* text, int length, int phase)
{
    const StepItem* item = ItemOf(node);
    const int column = GetItemSortColumn();
    if (!item || column > 2) return 1;
    const std::string offered = column == 0 ? item->name : ItemCell(*item, column);
    if (phase == 1) return CollateCompareN(offered.c_str(), text, length);
    std::memcpy(const_cast<char*>(text), offered.data(), std::min(offered.size(), static_cast<size_t>(std::max(length, 0))));
    return 0;
}

HWND ItemHost() { return GetDlgItem(details->window, kItemList); }

// Gives the position in details->items, not the row on the screen; the two differ once the list is
// sorted or filtered. -1 means that there is no current row.
int CurrentItemIndex()
{
    HWND host = ItemHost();
    if (SendMessage(host, kHostCount, 0, 0) <= 0) return -1;
    const LRESULT data = SendMessage(host, kHostDataAt, SendMessage(host, kHostCurrentPosition, 0, 0), 0);
    return data == -1 || data == 0 ? -1 : reinterpret_cast<const ItemRow*>(data)->index;
}

StepItemFilter CurrentFilter()
{
    StepItemFilter filter;
    filter.otherTasks = IsDlgButtonChecked(details->window, kOtherTasksCheck) != 0;
    filter.doneItems = IsDlgButtonChecked(details->window, kDoneCheck) != 0;
    const int row = static_cast<int>(SendDlgItemMessage(details->window, kMemberCombo, CB_GETCURSEL));
    // Row 0, no selection (-1) and a row past the end all give -1, which FilterStepItems reads as
    // everybody.
    filter.member = row > 0 && row < static_cast<int>(details->memberData.size()) ? details->memberData[row] : -1;
    return filter;
}

void OnItemSelected()
{
    const int index = CurrentItemIndex();
    const bool mayEdit =
        index >= 0 && MayEditStepItem(*details->opportunity, details->items[static_cast<size_t>(index)], details->readOnly);
    // The button opens the same item screen either way; its caption tells whether the item can be
    // changed or only viewed there.
    SetDlgItemText(details->window, kItemButton, Text(mayEdit ? kEditCaption : kViewCaption, "&Details..."));
}

// Rebuilds the rows from details->items by the current switches. It must follow each change of the
// items, since the rows carry indexes into them.
void Filter()
{
    HWND host = ItemHost();
    const int current = static_cast<int>(SendMessage(host, kHostCurrentPosition, 0, 0));
    SendMessage(host, kHostFreeAll, 0, 0);
    const StepItemFilter filter = CurrentFilter();
    int shown = 0;
    for (size_t i = 0; i < details->items.size(); ++i) {
        if (FilterStepItems({details->items[i]}, filter).empty()) continue;
        auto* block = static_cast<ItemRow*>(AllocateMemory(sizeof(ItemRow)));
        if (!block) break;
        block->index = static_cast<int32_t>(i);
        SendMessage(host, kHostAppend, 0, reinterpret_cast<LPARAM>(block));
        ++shown;
    }
    SendMessage(host, kHostSort, 0, 0);
    SendMessage(host, kHostShowFromFirst, 0, 0);
    // Stays near the former position when the list gets shorter: with position 7 and five rows
    // left, the row at 4 is shown.
    if (shown > 0) SendMessage(host, kHostShowAt, static_cast<WPARAM>(std::clamp(current, 0, shown - 1)), 0);
    EnableWindow(host, shown > 0);
    EnableWindow(GetDlgItem(details->window, kItemButton), shown > 0);
    // Actions need a started step as well as a row, so this line relies on details->started being
    // set before the first call.
    EnableWindow(GetDlgItem(details->window, kActionButton), shown > 0 && details->started);
    OnItemSelected();
}

void MarkChanged()
{
    details->changed = true;
    SetDlgItemText(details->window, IDCANCEL, Text(kCloseCaption, "Close"));
}

void ToggleDone()
{
    const int index = CurrentItemIndex();
    if (index < 0) return;
    StepItem& item = details->items[static_cast<size_t>(index)];
    const int result = ToggleStepItemDone(details->opportunity, details->step, &item, details->readOnly);
    if (result == kTaskGoneText) ShowInfoMessage(kTaskGoneText);
    if (result != 0) return;
    MarkChanged();
    if (item.done) {
        // A copy again: OfferFollowUpTask may append to the items, after which the reference
        // `item` could point to freed memory.
        const StepItem finished = item;
        OfferFollowUpTask(finished);
    }
    Filter();
}

void SetUpItemList()
{
    HWND host = ItemHost();
    SendMessage(host, kHostSetRowPainter, 0, reinterpret_cast<LPARAM>(&ItemPainter));
    SendMessage(host, kHostSetCompare, 0, reinterpret_cast<LPARAM>(&CompareItems));
    SendMessage(host, kHostSetTypeAheadCompare, 0, reinterpret_cast<LPARAM>(&ItemTypeAhead));
    SendMessage(host, kHostSetOptions, 0, 17);
    SendMessage(host, kHostSetColumnCount, 5, 0);
    HWND list = GetFirstChildWindow(host);
    if (!list) return;
    CreateListGridPen(list, PS_SOLID);
    for (int column = 0; column < 5; ++column)
        DefineListColumn(list, column, kItemEdges[column], 0xFF0000, GetText(kItemHeadings[column]), kItemFlags[column],
                         column == 4 ? details->check : nullptr);
    // Stored column settings are loaded last, once the columns they apply to are defined. The
    // store's functions are optional and are tested before use.
    if (const auto& store = GetEntryTaskColumnStore(); store.load) store.load(host, kFiltersKeyText, 0, 1);
}

// The order matters: switches and member box are set first because Filter reads them from the
// controls, and the step's date and started state before the items are collected and listed.
void FillDetails()
{
    HWND w = details->window;
    const OpportunityRecord& o = *details->opportunity;
    StepRecord step;
    ReadSalesProcessRecord(kStepFile, details->step, &step);
    const std::string name = RecordText(step.name, sizeof step.name);
    SetDlgItemText(w, kStepName, name);
    SetDlgItemText(w, kDescription, RecordText(step.description, sizeof step.description));
    std::string memberText;
    const StepItemFilter filter = LoadStepItemFilter(&memberText);
    CheckDlgButton(w, kOtherTasksCheck, filter.otherTasks ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(w, kDoneCheck, filter.doneItems ? BST_CHECKED : BST_UNCHECKED);
    const std::string all = Text(kAllMembersText, "(all members)");
    SendDlgItemMessage(w, kMemberCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(all.c_str()));
    details->memberData = {-1};
    int selected = 0;
    if (!NoTeam(o))
        for (const SalesTeamMember& m : ReadTeamMembers(o.Opportunity_Team_Identification)) {
            SendDlgItemMessage(w, kMemberCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m.display.c_str()));
            details->memberData.push_back(m.number);
            // The stored display text is matched against this team. Without a match the selection
            // stays on row 0, all members.
            if (m.display == memberText) selected = static_cast<int>(details->memberData.size()) - 1;
        }
    SendDlgItemMessage(w, kMemberCombo, CB_SETCURSEL, static_cast<WPARAM>(selected));
    auto progress = std::make_unique<OpportunityLinkRecord>();
    const bool found = ReadStepLink(o, details->step, 0, kProgressKind, progress.get(), kNoLock) == 0;
    double value = step.cost;
    if (found) {
        SetDlgItemText(w, kCommentField, RecordText(progress->text, sizeof progress->text));
        // The start date recorded for this opportunity becomes the default date of activities
        // without one, so it must be set before CollectStepItems runs.
        if (!IsNoDate(progress->firstDateValue)) details->stepDate = progress->firstDateValue;
        SetDlgItemText(w, kStartField, DateOrNone(progress->firstDateValue));
        // A due date is shown only together with a start date; a step without a start shows "Not
        // Started" in both fields.
        SetDlgItemText(w, kDueField, DateOrNone(IsNoDate(progress->firstDateValue) ? CalendarDate{} : progress->secondDateValue));
        value = OpportunityLinkFields::Value(*progress);
    } else {
        SetDlgItemText(w, kStartField, DateOrNone({}));
        SetDlgItemText(w, kDueField, DateOrNone({}));
    }
    SetDlgItemText(w, kValueField, FormatNumberText(value, 0, kNumberMoney | kNumberGroups));
    details->started = found && !IsStepNotStarted(OpportunityLinkFields::Status(*progress));
    SetWindowText(w, FormatText(Text(details->started ? kStartedTitle : kNotStartedTitle, "%s"), name));
    SendDlgItemMessage(w, kCommentField, EM_LIMITTEXT, 253);
    if (!details->started) {
        EnableWindow(GetDlgItem(w, kCommentField), false);
        EnableWindow(GetDlgItem(w, kActionButton), false);
    }
    if (NoTeam(o)) EnableWindow(GetDlgItem(w, kMemberCombo), false);
    details->items = CollectStepItems(o, details->step, details->stepDate);
    Filter();
}

// The step's value: its record's, else the step's own.
void ShowStepValue()
{
    StepRecord step;
    ReadSalesProcessRecord(kStepFile, details->step, &step);
    double value = step.cost;
    auto progress = std::make_unique<OpportunityLinkRecord>();
    if (ReadStepLink(*details->opportunity, details->step, 0, kProgressKind, progress.get(), kNoLock) == 0)
        value = OpportunityLinkFields::Value(*progress);
    SetDlgItemText(details->window, kValueField, FormatNumberText(value, 0, kNumberMoney | kNumberGroups));
}

// Filters and column widths are the user's own settings and are stored even from a read-only
// screen. The comment is written only for a started step, with the change right and outside
// read-only mode; false means that writing it failed.
bool Save()
{
    StepItemFilter filter = CurrentFilter();
    const int row = static_cast<int>(SendDlgItemMessage(details->window, kMemberCombo, CB_GETCURSEL));
    char member[128] = {};
    if (row >= 0)
        SendDlgItemMessage(details->window, kMemberCombo, CB_GETLBTEXT, static_cast<WPARAM>(row),
                           reinterpret_cast<LPARAM>(member));
    SaveStepItemFilter(filter, member);
    if (const auto& store = GetEntryTaskColumnStore(); store.save && GetFirstChildWindow(ItemHost()))
        store.save(ItemHost(), kFiltersKeyText, 0);
    const bool mayWrite = details->started && !details->readOnly && (OpportunityRights() & kMayChangeOpportunities) != 0;
    if (mayWrite && SaveStepComment(*details->opportunity, details->step, GetDlgItemText(details->window, kCommentField)) != 1)
        return false;
    details->changed = true;
    return true;
}

LRESULT DetailsProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages can arrive while no state is set; they get the default handling.
    if (!details) return PvDefDialogProc(screen, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        // The window is stored before anything else, as the set-up functions below reach their
        // controls through details->window.
        details->window = screen;
        CenterWindowOnScreen(screen);
        details->check = LoadBitmap(nullptr, ResourceId::Named("CHECK1"));
        SetUpItemList();
        FillDetails();
        if ((OpportunityRights() & kMayChangeOpportunities) == 0) EnableWindow(GetDlgItem(screen, IDOK), false);
        SetFocus(ItemHost());
        return 0;
    }
    if (message != WM_COMMAND) return PvDefDialogProc(screen, message, wParam, lParam);
    const int control = LOWORD(wParam), code = HIWORD(wParam);
    if (control == kItemList && code == 1) {
        OnItemSelected();
        return 0;
    }
    // A double click on the done column marks the item; elsewhere it would open
    // the item's details, which come with their own screen.
    if (control == kItemList && code == 14) {
        const int index = CurrentItemIndex();
        if (index >= 0 && MayEditStepItem(*details->opportunity, details->items[static_cast<size_t>(index)], details->readOnly))
            ToggleDone();
        else
            EditItem();
        return 0;
    }
    if ((control == kItemList && code >= 10 && code <= 13) || (control == kItemButton && code == BN_CLICKED)) {
        // EditItem can replace details->items, so the rows are rebuilt right after it.
        EditItem();
        Filter();
        return 0;
    }
    if ((control == kOtherTasksCheck || control == kDoneCheck) && code == BN_CLICKED) {
        Filter();
        return 0;
    }
    if (control == kMemberCombo && code == CBN_SELCHANGE) {
        Filter();
        return 0;
    }
    if (control == kActionButton && code == BN_CLICKED) {
        const int index = CurrentItemIndex();
        StepActionContact contact;
        if (index >= 0) {
            // The item's role contact, else (left empty) the opportunity's company.
            auto assignment = std::make_unique<OpportunityLinkRecord>();
            const StepItem& item = details->items[static_cast<size_t>(index)];
            // Other tasks have no assignment link, so for them the contact stays empty.
            if (ReadStepLink(*details->opportunity, details->step, item.activity, 1, assignment.get(), kNoLock) == 0)
                GetStepProgressContact(*details->opportunity, OpportunityLinkFields::Role(*assignment),
                                       OpportunityLinkFields::ContactStamp(*assignment), &contact.entryId,
                                       &contact.contact);
        }
        // The menu opens at the button's lower left corner. GetWindowRect gives screen
        // coordinates, which are converted to those of the window.
        RECT button{};
        GetWindowRect(GetDlgItem(screen, kActionButton), &button);
        POINT corner{button.left, button.bottom};
        ScreenToClient(screen, &corner);
        ShowStepActionMenu(screen, 1, corner, contact);
        return 0;
    }
    if (std::find(std::begin(kActionCommands), std::end(kActionCommands), control) != std::end(kActionCommands)) {
        // The screen closes for the command, so filters and comment are stored first.
        Save();
        details->command = control;
        PvEndScreen(details->screen, details->changed ? 1 : 0);
        return 0;
    }
    if (control == IDOK && code == BN_CLICKED) {
        // If the comment could not be written, the screen stays open and the user's text is kept.
        if (Save()) PvEndScreen(details->screen, 1);
        return 0;
    }
    if (control == IDCANCEL && code == BN_CLICKED) {
        PvEndScreen(details->screen, details->changed ? 1 : 0);
        return 0;
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

}  // namespace

// Runs the screen for a step of the current opportunity: 1 when something changed, 0 when not, -1
// when there is no opportunity or the screen could not be made. *command is set to 0 at the start,
// so it is defined on each way out.
int RunStepDetailsDialog(HWND owner, int32_t step, bool readOnly, int32_t* command)
{
    if (command) *command = 0;
    OpportunityRecord* o = CurrentOpportunity();
    // The list's window class has to be registered before the screen that contains it is loaded.
    if (!o || !RegisterListHostClass()) return -1;
    Details state;
    state.opportunity = o;
    state.step = step;
    state.readOnly = readOnly;
    // The previous state is kept and put back after the modal run, so that a details screen opened
    // from within another leaves the outer one working.
    Details* outer = details;
    details = &state;
    PushHelpContext(55017);
    state.screen = PvLoadScreen(nullptr, kStepDetailsScreen, owner, &DetailsProc);
    INT_PTR result = -1;
    if (state.screen) result = PvRunModal(state.screen);
    PopHelpContext();
    // The bitmap belongs to this state and is deleted only after the modal run, when the list no
    // longer paints with it.
    if (state.check) DeleteObject(state.check);
    details = outer;
    if (result < 0) {
        ReportDialogCreateFailure();
        return -1;
    }
    if (command) *command = state.command;
    return state.changed ? 1 : 0;
}
