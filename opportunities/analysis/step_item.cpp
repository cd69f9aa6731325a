/*
 * Loads, shows, edits and saves a single item of a step, which is either an activity or another
 * task of the step. Loading merges up to three sources into one StepItemValues: the activity's
 * definition, its assignment and its task. The screen fills its fields from those values and reads
 * them back on OK, and saving loads the stored values again, compares and writes only a
 * difference. A task not stored yet takes a shorter path: the edited values go into the caller's
 * record and no file is written. The window procedure and its helpers share one file-level pointer
 * to the state of the running screen, so that pointer must be set before the screen is loaded.
 */
#include "opportunities/analysis/step_item.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/checked_format.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/calendar_dropdown.h"
#include "core/fields/date_text.h"
#include "core/fields/field_manager.h"
#include "core/fields/lookup_fields.h"
#include "core/fields/screen_property_sheet.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "data/task_records.h"
#include "data/user_file_record.h"
#include "framework/window_operations.h"
#include "opportunities/analysis/role_contacts.h"
#include "opportunities/analysis/step_schedule.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/sales_teams.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "opportunities/records/opportunity_setup_rules.h"
#include "tasks/activity_icons.h"
#include "tasks/hotlist_upkeep.h"
#include "tasks/list_bitmaps.h"
#include "tasks/task_buffer.h"
#include "tasks/task_dialog.h"

namespace {

// "This is not a valid date."
constexpr int kNotADateText = 32995;

// Assignments and progress records share one link file and are told apart by this kind. An
// assignment is read by step and activity, the step's progress record by the step with activity 0.
constexpr uint16_t kAssignmentKind = 1, kProgressKind = 2;
// Status of an assignment inserted here, which has no task. Saving an existing assignment looks
// for kAssignmentWithTask instead, and only then touches the task and the Hotlist.
constexpr uint16_t kNoTaskStatus = 3676;

using TaskKey4 = OpportunityTaskKey;

FileTable& Table() { return MainFileTable(); }


// Three numbers stand for the leader: 0, -1 and -2. Comparisons of members must treat them as one,
// or an item stored with -1 would look reassigned when the screen hands back 0, and a user who is
// not the leader would be refused.
bool IsLeaderMember(int32_t member) { return member == 0 || member == -1 || member == -2; }

bool SameMoment(CalendarDate a, CalendarDate b) { return CompareDates(a, b) == 0; }
// Hour and minute are the parts the screen shows and reads back, so no other part may count as a
// change.
bool SameTime(ClockTime a, ClockTime b) { return a.hour == b.hour && a.minute == b.minute; }

// Decides whether saving writes at all. Values less than half a hundredth apart are equal because
// the field shows two decimals: a stored 10.004 comes back from the screen as 10.00 and must not
// count as an edit. A field added to StepItemValues has to be compared here too, or a change to it
// alone is never saved.
bool SameValues(const StepItemValues& a, const StepItemValues& b)
{
    return a.text == b.text && a.code == b.code && (a.member == b.member || (IsLeaderMember(a.member) && IsLeaderMember(b.member))) &&
           a.role == b.role && a.stamp == b.stamp && std::fabs(a.value - b.value) < 0.005 && a.icon == b.icon &&
           a.done == b.done && a.alarm == b.alarm && a.lead == b.lead && SameMoment(a.date, b.date) &&
           SameTime(a.time, b.time) && a.entryId == b.entryId && a.entryContact == b.entryContact;
}

// How long before its moment a task's alarm comes: saving the screen puts the
// alarm back at the same distance.
uint32_t TaskAlarmLeadMinutes(const TaskRecord& task)
{
    CalendarDate alarmDate, date;
    ClockTime alarmTime, time;
    std::memcpy(&alarmDate, &task.alarmDateValue, sizeof alarmDate);
    std::memcpy(&date, &task.taskDateValue, sizeof date);
    std::memcpy(&alarmTime, &task.alarmTimeValue, sizeof alarmTime);
    std::memcpy(&time, &task.taskTimeValue, sizeof time);
    // Without both dates there is no distance to measure, so the lead is 0.
    if (IsNoDate(alarmDate) || IsNoDate(date)) return 0;
    // An alarm at 09:30 for a task at 10:00 the same day gives 30. A negative distance is raised
    // to 0 first, since the cast to an unsigned number would turn it into a huge lead.
    return static_cast<uint32_t>(std::max(MinutesBetween(alarmDate, alarmTime, date, time), int32_t{0}));
}

// The roles of the opportunity's strategy, in link order, with their names.
std::vector<std::pair<int32_t, std::string>> StrategyRoles(const OpportunityRecord& o)
{
    std::vector<std::pair<int32_t, std::string>> roles;
#pragma pack(push, 1)
    // Packed so that the key is exactly six bytes, four for the parent and two for the kind.
    // Without the packing the compiler would pad the struct to eight.
    struct {
        uint32_t parent;
        uint16_t kind;
    } key{static_cast<uint32_t>(o.long98), 4};
#pragma pack(pop)
    SetupLinkRecord link{};
    uint32_t length = kSetupLinkRecordSize;
    for (int s = GetRecord(rm::kGetGreaterOrEqual, kStrategyFactorRoleLinkFile, &link, &length, &key, 4, kNoLock, Table());
         s == 0 && link.parent == key.parent && link.childKind == 4;
         s = GetRecord(rm::kGetNext, kStrategyFactorRoleLinkFile, &link, &length, &key, 4, kNoLock, Table())) {
        // The length is passed by address and the call may change it, so it is put back to the
        // full size before the next read. This stands above the continue so that a skipped role
        // does not bypass it.
        length = kSetupLinkRecordSize;
        StepRecord role;
        // A link whose role record cannot be read is left out and the walk goes on with the next
        // one.
        if (ReadSalesProcessRecord(kFactorRoleFile, static_cast<int32_t>(link.child), &role) != 0) continue;
        roles.emplace_back(static_cast<int32_t>(link.child), RecordText(role.name, sizeof role.name));
    }
    return roles;
}

// The entry's formatted name, or the bare id when the entry cannot be read, so that a list row is
// still added and the row numbers keep matching the vector behind the list.
std::string EntryText(const std::string& id, uint16_t contact)
{
    auto entry = std::make_unique<EntryRecord>();
    EntryKey search = MakeEntryKey(id.c_str(), contact);
    uint32_t length = kEntryRecordSize;
    if (GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &length, &search, 0, kNoLock, Table()) != 0) return id;
    char name[400] = {};
    FormatEntryName(entry.get(), name, 0);
    return name;
}

// The step's value and the opportunity's cost follow a value change.
int StoreActivityValue(OpportunityRecord* o, int32_t step, double delta)
{
    // The delta is the new value minus the stored one. Raising an activity from 100 to 150 gives
    // 50, which is added both to the step's progress value and to the opportunity's cost. Less
    // than half a hundredth is no change, and nothing is read or written.
    if (std::fabs(delta) < 0.005) return 0;
    StepRecord stepRecord;
    if (ReadSalesProcessRecord(kStepFile, step, &stepRecord) != 0) return -1;
    auto progress = std::make_unique<OpportunityLinkRecord>();
    // Read with a lock because the new value is computed from the stored one: another user's
    // change between the read and the update would otherwise be overwritten.
    const int status = ReadStepLink(*o, step, 0, kProgressKind, progress.get(), kLockNoWait);
    char key[64] = {};
    uint32_t length = kOpportunityLinkRecordSize;
    int written = 0;
    if (status == 0) {
        OpportunityLinkFields::SetDuration(progress.get(), stepRecord.duration);
        OpportunityLinkFields::SetValue(progress.get(), OpportunityLinkFields::Value(*progress) + delta);
        written = UpdateRecord(kOpportunityLinkFile, progress.get(), &length, key, 3, Table());
    } else if (status == rm::kStatusKeyNotFound) {
        // The step has no progress record yet, so one is made as planned. Its value starts from
        // the cost in the step's definition: a cost of 200 and a delta of 50 give 250.
        InitOpportunityLinkRecord(progress.get());
        std::memcpy(progress->linkedId, o->Opportunity_Identification, sizeof progress->linkedId);
        progress->linkedNumber = o->Opportunity_Contact_Number;
        progress->long34 = step;
        progress->linkKind = kProgressKind;
        OpportunityLinkFields::SetStatus(progress.get(), kStepPlanned);
        OpportunityLinkFields::SetDuration(progress.get(), stepRecord.duration);
        OpportunityLinkFields::SetValue(progress.get(), stepRecord.cost + delta);
        written = InsertRecord(kOpportunityLinkFile, progress.get(), &length, key, 3, Table());
    } else {
        // Other statuses, a record locked by someone else among them, are passed on as the
        // failure. Inserting here could make a second progress record for the step.
        written = status;
    }
    // Releases the lock on every path that read the progress record, before the result is looked
    // at.
    UnlockAllRecords(kOpportunityLinkFile);
    if (written != 0) return -1;
    // The cost follows only after the step's record was written, so a failure above leaves it
    // alone. The caller's record in memory is changed along with the file.
    o->Opportunity_Cost += delta;
    char opportunityKey[64] = {};
    uint32_t opportunityLength = kOpportunityRecordSize;
    return UpdateRecord(kOpportunityFile, o, &opportunityLength, opportunityKey, 1, Table()) == 0 ? 0 : -1;
}

// Sets just the fields the user can edit. The opportunity, step, activity, kind, status and
// duration are left alone: an update keeps the stored ones, and an insert has to set them itself
// before calling this.
void ApplyValues(OpportunityLinkRecord* link, const StepItemValues& v)
{
    CopyTextField(link->text, sizeof link->text, v.text.c_str());
    // At most three characters are copied into four zeroed bytes, so the code always ends with a
    // zero.
    char code[4] = {};
    std::memcpy(code, v.code.data(), std::min<size_t>(v.code.size(), 3));
    OpportunityLinkFields::SetCode(link, code);
    OpportunityLinkFields::SetAssignee(link, static_cast<int16_t>(v.member));
    OpportunityLinkFields::SetRole(link, v.role);
    OpportunityLinkFields::SetStanding(link, v.stamp);  // the contact stamp shares the offset
    OpportunityLinkFields::SetValue(link, v.value);
    OpportunityLinkFields::SetIcon(link, v.icon);
    OpportunityLinkFields::SetDone(link, v.done ? 1 : 0);
    OpportunityLinkFields::SetAlarm(link, v.alarm ? 1 : 0);
    OpportunityLinkFields::SetAlarmLead(link, v.lead);
    link->firstDateValue = v.date;
    link->timeValue = v.time;
}

}  // namespace

// Builds the values in layers. An activity starts from its assignment or, without one, from its
// definition, and its task then overrides what the task itself keeps. Another task has only the
// task record. False means there is nothing to show: the task is gone, or an activity has neither
// an assignment nor a readable definition. The values are reset first, so nothing from an earlier
// item stays.
bool LoadStepItemValues(const OpportunityRecord& o, int32_t step, int32_t activity, bool otherTask,
                        StepItemValues* v)
{
    *v = StepItemValues{};
    auto task = std::make_unique<TaskRecord>();
    auto assignment = std::make_unique<OpportunityLinkRecord>();
    const bool hasTask = ReadOpportunityTask(o, step, activity, task.get(), kNoLock) == 0;
    // For another task the assignment is not looked up at all, so an activity's assignment that
    // happens to match the same number cannot be mixed in.
    const bool assigned = !otherTask && ReadStepLink(o, step, activity, kAssignmentKind, assignment.get(), kNoLock) == 0;
    if (assigned) {
        v->text = RecordText(assignment->text, sizeof assignment->text);
        char code[4] = {};
        OpportunityLinkFields::CopyCode(*assignment, code);
        v->code = code;
        v->member = OpportunityLinkFields::Assignee(*assignment);
        v->role = OpportunityLinkFields::Role(*assignment);
        v->stamp = OpportunityLinkFields::ContactStamp(*assignment);
        v->value = OpportunityLinkFields::Value(*assignment);
        v->icon = OpportunityLinkFields::Icon(*assignment);
        // Only exactly 1 is done, while any value but 0 switches the alarm on. The task's two
        // flags are read by the same rule below.
        v->done = OpportunityLinkFields::Done(*assignment) == 1;
        v->alarm = OpportunityLinkFields::Alarm(*assignment) != 0;
        v->lead = OpportunityLinkFields::AlarmLead(*assignment);
        v->date = assignment->firstDateValue;
        v->time = assignment->timeValue;
    } else if (!otherTask) {
        // Nobody has edited this activity yet, so its definition supplies the defaults. The member
        // keeps the default of StepItemValues, and the date comes from the step's progress record
        // if there is one.
        StepRecord record;
        if (ReadSalesProcessRecord(kActivityFile, activity, &record) != 0) return false;
        v->text = RecordText(record.description, sizeof record.description);
        v->code = RecordText(record.code, 3);
        v->role = record.role;
        v->value = record.cost;
        v->icon = record.icon;
        v->alarm = record.alarmOn != 0;
        v->lead = record.alarmLead;
        auto progress = std::make_unique<OpportunityLinkRecord>();
        if (ReadStepLink(o, step, 0, kProgressKind, progress.get(), kNoLock) == 0) v->date = progress->firstDateValue;
    } else if (!hasTask) {
        return false;
    }
    // Where a task exists, its text, code, done mark, alarm, date and time win over the
    // assignment's. For an activity the member, role, value, icon and lead still come from the
    // layer below, because only another task takes its lead, icon and entry from the task record.
    if (hasTask) {
        v->text = task->text;
        v->code = RecordText(task->code, 3);
        v->done = task->taskFlag == 1;
        v->alarm = task->alarmFlag != 0;
        v->date = task->taskDateValue;
        v->time = task->taskTimeValue;
        if (otherTask) {
            // The task keeps the moment of its alarm, not a lead, so the lead is worked out from
            // the two moments.
            v->lead = TaskAlarmLeadMinutes(*task);
            v->icon = static_cast<int16_t>(TaskActivityIcon(*task));
            v->entryId = RecordText(task->entry.IDentification, sizeof task->entry.IDentification);
            v->entryContact = task->entry.Contact_Number;
        }
    }
    return true;
}

// The client comes first, then the contacts of the strategy's roles that are not hidden. Someone
// who holds two roles is listed once, since an id and contact number already present are not added
// again. The order matters: the position in this vector is the row number in combo 125.
std::vector<std::pair<std::string, uint16_t>> OtherTaskEntries(const OpportunityRecord& o)
{
    std::vector<std::pair<std::string, uint16_t>> entries;
    auto add = [&entries](const std::string& id, uint16_t contact) {
        if (id.empty()) return;
        const std::pair<std::string, uint16_t> entry{id, contact};
        if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
    };
    add(RecordText(o.Client_Identification, 24), 0);
    for (const auto& role : StrategyRoles(o))
        for (const RoleContact& contact : LoadRoleContacts(o, role.first))
            if (!contact.hidden) add(contact.entryId, contact.contact);
    return entries;
}

// The reverse of the loading for another task. It changes only the record in memory, so both an
// update of a stored task and a task still to be inserted can use it. The owner is not touched
// here.
void ApplyOtherTaskValues(TaskRecord* task, const StepItemValues& values)
{
    CopyTextField(task->text, sizeof task->text, values.text.c_str());
    // Cleared before the copy, or a shorter code would keep old characters: X written over ABC
    // would read XBC.
    std::memset(task->code, 0, sizeof task->code);
    std::memcpy(task->code, values.code.data(), std::min<size_t>(values.code.size(), 3));
    task->taskFlag = values.done ? 1 : 0;
    // A finished task gets no alarm even when the alarm box is ticked.
    task->alarmFlag = values.done ? 0 : (values.alarm ? 1 : 0);
    TaskActivityIcon(*task) = static_cast<uint16_t>(values.icon);
    task->taskDateValue = values.date;
    task->taskTimeValue = values.time;
    CalendarDate alarmDate = values.date;
    ClockTime alarmTime = values.time;
    // Date and time go together because the lead can cross midnight: a task at 00:15 with a lead
    // of 30 minutes gets its alarm at 23:45 the day before.
    SubtractMinutes(&alarmDate, &alarmTime, static_cast<int32_t>(values.lead));
    task->alarmDateValue = alarmDate;
    task->alarmTimeValue = alarmTime;
    // With no entry chosen the task stays with the entry it already has.
    if (!values.entryId.empty()) task->entry = MakeEntryKey(values.entryId.c_str(), values.entryContact);
}

// Returns 1 when something was written, 0 when nothing differs, and -1 when the change is refused
// or a read or write fails. The rights and the member rule are tested before the first write, so a
// refused change leaves the files as they were.
int SaveStepItem(OpportunityRecord* o, int32_t step, int32_t activity, bool otherTask, bool readOnly,
                 const StepItemValues& values)
{
    // What the screen shows by disabled fields the operation checks itself.
    if (readOnly || IsClosedStatus(o->Opportunity_Status) || (OpportunityRights() & kMayChangeOpportunities) == 0)
        return -1;
    // Compared with what the files hold now, not with what the screen loaded when it opened. The
    // stored value is also needed further down to work out the change in cost.
    StepItemValues stored;
    if (!LoadStepItemValues(*o, step, activity, otherTask, &stored)) return -1;
    if (SameValues(values, stored)) return 0;
    const std::string leader = RecordText(o->Opportunity_Leader, sizeof o->Opportunity_Leader);
    const bool manager = RecordText(CurrentUserId, sizeof CurrentUserId) == leader || IsMasterUser(CurrentUserId);
    // Only the leader or a master user may give the item to another member. Others can still save
    // the remaining fields, as moving between the leader's own numbers 0, -1 and -2 does not count
    // as a reassignment.
    if (!(values.member == stored.member || (IsLeaderMember(values.member) && IsLeaderMember(stored.member))) && !manager)
        return -1;
    if (otherTask) {
        auto task = std::make_unique<TaskRecord>();
        if (ReadOpportunityTask(*o, step, activity, task.get(), kLockNoWait) != 0) {
            UnlockAllRecords(kTaskFile);
            return -1;
        }
        ApplyOtherTaskValues(task.get(), values);
        TaskKey4 key = OpportunityTaskKeyOf(*o, step, activity);
        // The record is written only as long as its text needs: 20 characters give 289 bytes. The
        // length has to be taken after the new values are applied, since the text may have grown
        // or shrunk.
        uint32_t length = static_cast<uint32_t>(std::strlen(task->text)) + 269;
        const int status = UpdateRecord(kTaskFile, task.get(), &length, &key, 4, Table());
        UnlockAllRecords(kTaskFile);
        return status == 0 ? 1 : -1;
    }
    // Only the difference is passed on, because the step's value is a running total that other
    // activities share. If it cannot be stored, the assignment is not written either.
    if (StoreActivityValue(o, step, values.value - stored.value) != 0) return -1;
    auto assignment = std::make_unique<OpportunityLinkRecord>();
    // This read must come after StoreActivityValue, which works on the same link file and ends by
    // unlocking all of its records. A lock taken earlier would be gone by the time of the update.
    const int status = ReadStepLink(*o, step, activity, kAssignmentKind, assignment.get(), kLockNoWait);
    char key[64] = {};
    uint32_t length = kOpportunityLinkRecordSize;
    int written = 0;
    // The chosen role contact's entry goes with the assignment.
    std::string entryId;
    uint16_t contact = 0;
    const bool hasContact = GetStepProgressContact(*o, values.role, values.stamp, &entryId, &contact);
    if (status == 0) {
        ApplyValues(assignment.get(), values);
        written = UpdateRecord(kOpportunityLinkFile, assignment.get(), &length, key, 3, Table());
        // The assignment has a task that must follow the edit. When the chosen role and stamp give
        // no contact, the task is about the opportunity's client instead.
        if (written == 0 && OpportunityLinkFields::Status(*assignment) == kAssignmentWithTask) {
            if (!hasContact) {
                entryId = RecordText(o->Client_Identification, 24);
                contact = o->Client_Contact_Number;
            }
            int32_t position = 0;
            std::string owner;
            if (CreateActivityTask(*o, *assignment, entryId, contact, 1, &position, &owner) == 1 && position != 0) {
                auto task = std::make_unique<TaskRecord>();
                if (ReadOpportunityTask(*o, step, activity, task.get(), kNoLock) == 0) {
                    // The Hotlist calls receive only the record's position, so the shared buffer
                    // is filled with the fresh task before they run.
                    TaskBuffer = *task;
                    // The Hotlist shows the current user's own open tasks. A listed row is rebuilt
                    // if the task still belongs there and removed if not, and a task not listed is
                    // added only when it belongs. Ticking done on a listed task therefore removes
                    // its row.
                    const bool own = CollateCompare(owner.c_str(), CurrentUserId) == 0 && !values.done;
                    const bool listed = UpdateHotlistTask(kHotlistRowIsListed, position) == 1;
                    if (listed) UpdateHotlistTask(own ? kHotlistRowRebuild : kHotlistRowRemove, position);
                    else if (own) UpdateHotlistTask(kHotlistRowAdd, position);
                }
            }
        }
    } else if (status == rm::kStatusKeyNotFound) {
        StepRecord record;
        ReadSalesProcessRecord(kActivityFile, activity, &record);
        // First save of an activity without an assignment: the record is given its identity, kind,
        // status and duration here, and ApplyValues adds the edited fields.
        InitOpportunityLinkRecord(assignment.get());
        std::memcpy(assignment->linkedId, o->Opportunity_Identification, sizeof assignment->linkedId);
        assignment->linkedNumber = o->Opportunity_Contact_Number;
        assignment->long34 = step;
        assignment->long38 = activity;
        assignment->linkKind = kAssignmentKind;
        OpportunityLinkFields::SetStatus(assignment.get(), kNoTaskStatus);
        OpportunityLinkFields::SetDuration(assignment.get(), record.activityDuration);
        ApplyValues(assignment.get(), values);
        if (hasContact) {
            // Despite its name the field is used: the contact's entry id takes up to 24 bytes and
            // the contact number follows at offset 24.
            std::memcpy(assignment->unused44, entryId.data(), std::min<size_t>(entryId.size(), 24));
            std::memcpy(assignment->unused44 + 24, &contact, sizeof contact);
        }
        written = InsertRecord(kOpportunityLinkFile, assignment.get(), &length, key, 3, Table());
    } else {
        written = status;
    }
    // The locked read above may have succeeded whichever branch ran, so the release stands after
    // all of them.
    UnlockAllRecords(kOpportunityLinkFile);
    return written == 0 ? 1 : -1;
}

// ---- Screen 313 -------------------------------------------------------------------------

namespace {

constexpr int kDateField = 105, kTimeField = 107, kAlarmCheck = 108, kLeadField = 109, kTextField = 114;
constexpr int kCodeField = 117, kValueField = 119, kDoneCheck = 120, kRoleCombo = 125, kContactCombo = 126;
constexpr int kMemberCombo = 129, kNoContactNote = 130, kLeadUnitCombo = 110, kIconList = 122;
constexpr int kFreeTimeButton = 131, kDateLabel = 104, kTimeLabel = 106, kTextListButton = 115;
constexpr int kNotStartedText = 3337;
// 3667 is taken by the opportunities' rights message: the note has a number of its own.
constexpr int kNoRoleText = 2559, kNoContactText = 3836, kAnyContactText = 3759;
constexpr int kEditTitle = 3331, kViewTitle = 3551, kOtherTaskTitle = 3849, kNewTaskTitle = 3847;
constexpr int kRoleLabel = 124, kAboutText = 3745;

// The vectors run parallel to the combos: row i of 125 is roles[i], or entries[i] for another
// task, row i of 126 is stamps[i], and row i of 129 is members[i] and memberUsers[i]. A row added
// to a combo needs its element in the same step, or the choice read back belongs to a neighbour.
// The opportunity and newTask belong to the caller and must outlive the screen.
struct ItemScreen {
    OpportunityRecord* opportunity = nullptr;
    int32_t step = 0, activity = 0;
    bool otherTask = false, readOnly = false, saved = false;
    StepItemValues values;
    std::vector<int32_t> roles, stamps, members;
    std::vector<std::string> memberUsers;
    std::vector<std::pair<std::string, uint16_t>> entries;  // an other task's choices in 125
    TaskRecord* newTask = nullptr;                          // a task not stored yet
    PVSCREEN screen = 0;
    HWND window;
};
// State of the running screen, null when there is none. The window procedure has no other way to
// reach it.
ItemScreen* item = nullptr;

std::string DateText(CalendarDate date)
{
    if (IsNoDate(date)) return {};
    char text[64] = {};
    FormatDate(date, text, 0);
    return text;
}

// Refills combo 126 for a role and selects the contact with the given stamp. Row 0 is the entry
// for any contact, with stamp 0, and is also the choice when the stamp is not found. Contacts
// stamped 5 and 9 make the stamps 0, 5, 9, so stamp 9 selects row 2. Role 0 leaves the list empty
// and disabled, and the note appears only for a role that has no contacts.
void FillContacts(int32_t role, int32_t stamp)
{
    HWND w = item->window;
    SendDlgItemMessage(w, kContactCombo, CB_RESETCONTENT);
    item->stamps.clear();
    const std::vector<RoleContact> rows = role ? LoadRoleContacts(*item->opportunity, role) : std::vector<RoleContact>{};
    SetDlgItemText(w, kNoContactNote, role && rows.empty() ? Text(kNoContactText, "This role has no contacts.") : "");
    EnableWindow(GetDlgItem(w, kContactCombo), !rows.empty() && !item->readOnly);
    if (rows.empty()) return;
    const std::string any = Text(kAnyContactText, "(any contact)");
    SendDlgItemMessage(w, kContactCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(any.c_str()));
    item->stamps.push_back(0);
    int selected = 0;
    for (const RoleContact& row : rows) {
        SendDlgItemMessage(w, kContactCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.name.c_str()));
        item->stamps.push_back(row.stamp);
        if (row.stamp == stamp) selected = static_cast<int>(item->stamps.size()) - 1;
    }
    SendDlgItemMessage(w, kContactCombo, CB_SETCURSEL, static_cast<WPARAM>(selected));
}

void Fill()
{
    HWND w = item->window;
    const OpportunityRecord& o = *item->opportunity;
    const StepItemValues& v = item->values;
    SetDlgItemText(w, kDateField, DateText(v.date));
    char time[32] = {};
    // Hour and minute both zero count as no time, and the field is left empty.
    if (v.time.hour || v.time.minute) std::snprintf(time, sizeof time, "%02d:%02d", v.time.hour, v.time.minute);
    SetDlgItemText(w, kTimeField, time);
    CheckDlgButton(w, kAlarmCheck, v.alarm ? BST_CHECKED : BST_UNCHECKED);
    int32_t leadNumber = 0, leadUnit = 0;
    MinutesToLeadUnit(v.lead, &leadNumber, &leadUnit);
    SetDlgItemText(w, kLeadField, std::to_string(leadNumber));
    FillAlarmLeadUnitCombo(GetDlgItem(w, kLeadUnitCombo), leadUnit);
    FillActivityIconList(GetDlgItem(w, kIconList), v.icon);
    SetDlgItemText(w, kTextField, v.text);
    // An other task's text is the task's own, shorter than an assignment's: the
    // field takes no more than the record keeps.
    SendDlgItemMessage(w, kTextField, EM_LIMITTEXT, item->otherTask ? sizeof(TaskRecord::text) - 1 : 253);
    SetDlgItemText(w, kCodeField, v.code);
    SendDlgItemMessage(w, kCodeField, EM_LIMITTEXT, 3);
    SetDlgItemText(w, kValueField, FormatText("%.2f", v.value));
    CheckDlgButton(w, kDoneCheck, v.done ? BST_CHECKED : BST_UNCHECKED);
    if (item->otherTask) {
        // An other task has no role: 125 offers the entries it may be about.
        SetDlgItemText(w, kRoleLabel, Text(kAboutText, "&About:"));
        item->entries = OtherTaskEntries(o);
        int selectedEntry = 0;
        for (size_t i = 0; i < item->entries.size(); ++i) {
            const std::string name = EntryText(item->entries[i].first, item->entries[i].second);
            SendDlgItemMessage(w, kRoleCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
            if (item->entries[i].first == v.entryId && item->entries[i].second == v.entryContact)
                selectedEntry = static_cast<int>(i);
        }
        SendDlgItemMessage(w, kRoleCombo, CB_SETCURSEL, static_cast<WPARAM>(item->entries.empty() ? -1 : selectedEntry));
        EnableWindow(GetDlgItem(w, kContactCombo), false);
    } else {
        const std::string none = Text(kNoRoleText, "(no role)");
        SendDlgItemMessage(w, kRoleCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none.c_str()));
        // Role number 0 belongs to the row for no role, which keeps the row numbers and the vector
        // in step. An item whose role is no longer in the strategy falls back to this row.
        item->roles = {0};
        int selectedRole = 0;
        for (const auto& role : StrategyRoles(o)) {
            SendDlgItemMessage(w, kRoleCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(role.second.c_str()));
            item->roles.push_back(role.first);
            if (role.first == v.role) selectedRole = static_cast<int>(item->roles.size()) - 1;
        }
        SendDlgItemMessage(w, kRoleCombo, CB_SETCURSEL, static_cast<WPARAM>(selectedRole));
        FillContacts(v.role, v.stamp);
    }
    // Members: the leader alone without a team.
    const std::string leader = RecordText(o.Opportunity_Leader, sizeof o.Opportunity_Leader);
    int selectedMember = 0;
    // 0xFFFF means the opportunity has no sales team. The single row is then the leader as member
    // 0, and the combo is disabled below.
    if (o.Opportunity_Team_Identification == 0xFFFF) {
        SendDlgItemMessage(w, kMemberCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(leader.c_str()));
        item->members = {0};
        item->memberUsers = {leader};
    } else {
        for (const SalesTeamMember& m : ReadTeamMembers(o.Opportunity_Team_Identification)) {
            SendDlgItemMessage(w, kMemberCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m.display.c_str()));
            item->members.push_back(m.number);
            item->memberUsers.push_back(m.userId);
            // The team lists the leader under an ordinary member number, while the item may hold
            // 0, -1 or -2. The row is therefore found by user id: with member -1 and the leader
            // listed as number 3, the row of number 3 is selected.
            const bool leaderRow = m.userId == leader && (v.member == 0 || v.member == -1 || v.member == -2);
            if (m.number == v.member || leaderRow) selectedMember = static_cast<int>(item->members.size()) - 1;
        }
    }
    SendDlgItemMessage(w, kMemberCombo, CB_SETCURSEL, static_cast<WPARAM>(selectedMember));
    const bool manager = RecordText(CurrentUserId, sizeof CurrentUserId) == leader || IsMasterUser(CurrentUserId);
    // A new task not stored yet goes to whichever member the user names.
    EnableWindow(GetDlgItem(w, kMemberCombo), (manager || item->newTask) && !item->readOnly && o.Opportunity_Team_Identification != 0xFFFF);
    if (item->otherTask) {
        EnableWindow(GetDlgItem(w, kValueField), false);
        EnableWindow(GetDlgItem(w, kRoleCombo), !item->entries.empty());
        EnableWindow(GetDlgItem(w, kContactCombo), false);
    }
    // Choosing a free time needs the calendar's chooser, which the calendar gives.
    EnableWindow(GetDlgItem(w, kFreeTimeButton), GetTaskCalendarSeams().chooseTaskTime != nullptr);
    // An item of a step not started has no date yet: the date says so and the
    // date, time and free-time choice wait for the step's start.
    if (IsNoDate(v.date)) {
        SetDlgItemText(w, kDateField, GetText(kNotStartedText));
        SetDlgItemText(w, kTimeField, "");
        for (int id : {kDateLabel, kDateField, kTimeLabel, kTimeField, kFreeTimeButton}) EnableWindow(GetDlgItem(w, id), false);
    }
    // Stands last because the lines above enable fields by rules of their own, which must not win
    // over read-only. OK is disabled too, so the focus goes to Cancel.
    if (item->readOnly) {
        for (int id : {kFreeTimeButton, kDateField, kTimeField, kAlarmCheck, kLeadField, kLeadUnitCombo, kIconList, kTextField, kCodeField, kValueField, kDoneCheck,
                       kRoleCombo, kContactCombo, kMemberCombo, static_cast<int>(IDOK)})
            EnableWindow(GetDlgItem(w, id), false);
        SetFocus(GetDlgItem(w, IDCANCEL));
    }
}

// Reads the screen into *v and leaves item->values as loaded. It starts from a copy of those, so
// whatever has no usable field keeps its value. False is returned only for a date that cannot be
// read, after the message and with the focus back in the date field.
bool Take(StepItemValues* v)
{
    HWND w = item->window;
    *v = item->values;
    // A disabled date field shows the no-date text, which is no date to read.
    const std::string date = IsWindowEnabled(GetDlgItem(w, kDateField)) ? GetDlgItemText(w, kDateField) : std::string();
    if (!date.empty()) {
        int year = 0, month = 0, day = 0;
        if (ParseDateTextEx(date.c_str(), &year, &month, &day) != 0) {
            ShowInfoMessage(kNotADateText);
            SetFocus(GetDlgItem(w, kDateField));
            return false;
        }
        v->date = CalendarDate{year, month, day};
    }
    const std::string time = GetDlgItemText(w, kTimeField);
    int hour = 0, minute = 0;
    // A time counts only as hour:minute within the day. An empty field or 25:10 leaves the time
    // the item had.
    if (!time.empty() && std::sscanf(time.c_str(), "%d:%d", &hour, &minute) == 2 && hour >= 0 && hour < 24 &&
        minute >= 0 && minute < 60) {
        v->time.hour = hour;
        v->time.minute = minute;
    }
    v->alarm = IsDlgButtonChecked(w, kAlarmCheck) != 0;
    v->lead = 0;
    // Text that is not a number reads as 0, and a negative number is raised to 0, because the lead
    // is unsigned.
    LeadUnitToMinutes(std::max(0, std::atoi(GetDlgItemText(w, kLeadField).c_str())),
                      SelectedAlarmLeadUnit(GetDlgItem(w, kLeadUnitCombo)), &v->lead);
    v->icon = static_cast<int16_t>(SelectedActivityIcon(GetDlgItem(w, kIconList)));
    v->text = GetDlgItemText(w, kTextField);
    v->code = GetDlgItemText(w, kCodeField);
    v->value = std::atof(GetDlgItemText(w, kValueField).c_str());
    v->done = IsDlgButtonChecked(w, kDoneCheck) != 0;
    // The combo answers -1 when nothing is selected, which is why the row is checked against the
    // vector before it is used. Another task without a selection keeps its entry, while an
    // activity gets role 0.
    const int role = static_cast<int>(SendDlgItemMessage(w, kRoleCombo, CB_GETCURSEL));
    if (item->otherTask) {
        // 125 holds the entry the task is about.
        v->role = 0;
        if (role >= 0 && role < static_cast<int>(item->entries.size())) {
            v->entryId = item->entries[static_cast<size_t>(role)].first;
            v->entryContact = item->entries[static_cast<size_t>(role)].second;
        }
    } else {
        v->role = role >= 0 && role < static_cast<int>(item->roles.size()) ? item->roles[static_cast<size_t>(role)] : 0;
    }
    const int contact = static_cast<int>(SendDlgItemMessage(w, kContactCombo, CB_GETCURSEL));
    v->stamp = contact >= 0 && contact < static_cast<int>(item->stamps.size()) ? item->stamps[static_cast<size_t>(contact)] : 0;
    const int member = static_cast<int>(SendDlgItemMessage(w, kMemberCombo, CB_GETCURSEL));
    // A disabled member combo is not read, so a user who may not reassign the item hands back its
    // stored member and passes the member check in SaveStepItem.
    if (member >= 0 && member < static_cast<int>(item->members.size()) && IsWindowEnabled(GetDlgItem(w, kMemberCombo))) {
        // The leader's own row keeps an item that was the leader's as it was.
        const std::string leader =
            RecordText(item->opportunity->Opportunity_Leader, sizeof item->opportunity->Opportunity_Leader);
        const bool leaderRow = item->memberUsers[static_cast<size_t>(member)] == leader;
        // With member -1 stored and the leader's row selected, the member stays -1 instead of
        // becoming the leader's number in the team. Otherwise pressing OK without an edit would
        // look like a change.
        if (!(leaderRow && IsLeaderMember(item->values.member))) v->member = item->members[static_cast<size_t>(member)];
    }
    return true;
}

// The user whose week the free-time chooser shows: the member chosen in 129,
// the leader without a sales team.
std::string ChosenMemberUser()
{
    const int member = static_cast<int>(SendDlgItemMessage(item->window, kMemberCombo, CB_GETCURSEL));
    if (member >= 0 && member < static_cast<int>(item->memberUsers.size()))
        return item->memberUsers[static_cast<size_t>(member)];
    return RecordText(item->opportunity->Opportunity_Leader, sizeof item->opportunity->Opportunity_Leader);
}

// Button 131: the day and time chosen on the member's week go into 105 and 107.
void ChooseFreeTime()
{
    HWND w = item->window;
    const auto choose = GetTaskCalendarSeams().chooseTaskTime;
    const std::string user = ChosenMemberUser();
    // The key path can get here as well as the button, so the chooser, the user and the button's
    // state are checked again.
    if (!choose || user.empty() || !IsWindowEnabled(GetDlgItem(w, kFreeTimeButton))) return;
    StepItemValues shown;
    // The chooser opens on the date and time as they are typed now, not as they were loaded. An
    // unreadable date has already been reported by Take and stops here.
    if (!Take(&shown)) return;
    CalendarDate date = shown.date;
    ClockTime time = shown.time;
    // Any answer but 1 leaves both fields as they are. The choice itself goes only into the fields
    // and is stored when OK reads them.
    if (choose(w, &date, &time, user.c_str()) != 1) return;
    SetDlgItemText(w, kDateField, DateText(date));
    char text[32] = {};
    std::snprintf(text, sizeof text, "%02d:%02d", int{time.hour}, int{time.minute});
    SetDlgItemText(w, kTimeField, text);
}

LRESULT ItemProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive while no state is set get the default handling, since everything below
    // goes through the pointer.
    if (!item) return PvDefDialogProc(screen, message, wParam, lParam);
    if (HandleActivityIconListMessage(kIconList, message, wParam, lParam)) return 1;
    if (message == WM_INITDIALOG) {
        item->window = screen;
        CenterWindowOnScreen(screen);
        Fill();
        AttachFieldListButton(GetDlgItem(screen, kTextField), GetDlgItem(screen, kTextListButton));
        return 0;
    }
    if (message == WM_FIELD_OPEN_DROPDOWN) {
        // Insert or Alt+Down: the text's list, the calendar under the date field,
        // else the free-time choice.
        const HWND field = HandleFromParam(static_cast<std::intptr_t>(wParam));
        if (field == GetDlgItem(screen, kTextField))
            OpenLookupListPopUp(screen, item->screen, field, lParam, screen);
        else if (field == GetDlgItem(screen, kDateField) && IsWindowEnabled(field))
            OpenCalendarDropDown(screen, item->screen, field, lParam, 1, screen);
        else if (IsWindowEnabled(GetDlgItem(screen, kFreeTimeButton)))
            ChooseFreeTime();
        return 1;
    }
    if (message == WM_COMMAND) {
        const int control = LOWORD(wParam), code = HIWORD(wParam);
        if (control == kFreeTimeButton && code == BN_CLICKED) {
            ChooseFreeTime();
            return 0;
        }
        if (HandleFieldListCommand(GetDlgItem(screen, kTextField), kTextListButton, wParam, lParam)) return 0;
        // A new role starts with any contact, stamp 0, because the old stamp belongs to a contact
        // of the former role. For another task combo 125 lists entries, not roles, so there is
        // nothing to refill.
        if (control == kRoleCombo && code == CBN_SELCHANGE && !item->otherTask) {
            const int role = static_cast<int>(SendDlgItemMessage(screen, kRoleCombo, CB_GETCURSEL));
            FillContacts(role >= 0 && role < static_cast<int>(item->roles.size()) ? item->roles[static_cast<size_t>(role)] : 0, 0);
            return 0;
        }
        if (control == IDOK && code == BN_CLICKED) {
            // OK by Enter leaves the focus where it was: the text's lookup combo
            // writes its text into the field only when the focus leaves it.
            FocusScreenField(item->screen, IDOK);
            StepItemValues values;
            // An unreadable date keeps the screen open for the user to correct it.
            if (!Take(&values)) return 0;
            if (item->newTask) {
                // Not stored yet: the caller inserts the task as edited, owned by the chosen member.
                ApplyOtherTaskValues(item->newTask, values);
                CopyTextField(item->newTask->owner, sizeof item->newTask->owner, ChosenMemberUser().c_str());
                item->saved = true;
                PvEndScreen(item->screen, 1);
                return 0;
            }
            // Only a result of 1 counts as saved. An unchanged item closes the screen too, but
            // with 0, so the caller does not refresh for nothing.
            item->saved = SaveStepItem(item->opportunity, item->step, item->activity, item->otherTask, item->readOnly,
                                       values) == 1;
            PvEndScreen(item->screen, item->saved ? 1 : 0);
            return 0;
        }
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

}  // namespace

namespace {

// Runs the screen for either kind of caller: 1 when saved, 0 when not, -1 when the screen could
// not be made. The values in state must be complete before the call, because the fields are filled
// from them while the screen starts.
int RunItemScreen(HWND owner, ItemScreen& state, const std::string& title)
{
    // The previous pointer is kept and put back at the end, so a screen opened from within another
    // one leaves the outer one working.
    ItemScreen* outer = item;
    item = &state;
    PushHelpContext(55018);
    LoadListBitmap(kAllListBitmaps);
    state.screen = PvLoadScreen(nullptr, kStepItemScreen, owner, &ItemProc);
    INT_PTR result = -1;
    if (state.screen) {
        // Insert in a field asks for its drop-down: the text's list, the date's
        // calendar, else the free time.
        PvSetHook(state.screen, &ScreenKeyHook);
        // Every edit gets the lookup callback; the text, the one lookup field, also
        // asks for its list by Alt+Up and Alt+Down.
        HookScreenEdits(state.screen);
        PvSetFieldCallback(state.screen, kTextField, &ScreenLookupFieldCallback);
        PvSetScreenTitle(state.screen, title);
        result = PvRunModal(state.screen);
    }
    // Help context, bitmaps and pointer are given back on the failure path as well, before the
    // failure is reported. An early return above would leave them behind.
    ReleaseListBitmap(kAllListBitmaps);
    PopHelpContext();
    item = outer;
    if (result < 0) {
        ReportDialogCreateFailure();
        return -1;
    }
    return state.saved ? 1 : 0;
}

}  // namespace

// Opens the screen for a stored item of the current opportunity: -1 without an opportunity or a
// screen, 0 when the item cannot be loaded or nothing was saved, 1 when it was saved. It works on
// the current opportunity itself, so a changed activity value shows in its cost at once.
int RunStepItemDialog(HWND owner, int32_t step, int32_t activity, bool otherTask, bool readOnly)
{
    OpportunityRecord* o = CurrentOpportunity();
    if (!o) return -1;
    ItemScreen state;
    state.opportunity = o;
    state.step = step;
    state.activity = activity;
    state.otherTask = otherTask;
    // A user without the change right sees the item read-only, whatever the caller asked for.
    state.readOnly = readOnly || (OpportunityRights() & kMayChangeOpportunities) == 0;
    if (!LoadStepItemValues(*o, step, activity, otherTask, &state.values)) return 0;
    StepRecord activityRecord;
    // An activity whose definition cannot be read still opens, with an empty name in its title.
    const std::string name = ReadSalesProcessRecord(kActivityFile, activity, &activityRecord) == 0
                                 ? RecordText(activityRecord.name, sizeof activityRecord.name)
                                 : std::string();
    return RunItemScreen(owner, state,
                         otherTask ? Text(kOtherTaskTitle, "Other Task")
                                   : FormatText(Text(state.readOnly ? kViewTitle : kEditTitle, "%s"), name));
}

// Edits a task that is not stored yet. On 1 the caller's record holds the edited values and the
// chosen owner, and writing it to the file is the caller's part. On 0 or -1 the record is
// unchanged.
int RunNewStepTaskDialog(HWND owner, int32_t step, TaskRecord* task)
{
    OpportunityRecord* o = CurrentOpportunity();
    if (!o || !task) return -1;
    ItemScreen state;
    state.opportunity = o;
    state.step = step;
    state.otherTask = true;
    state.newTask = task;
    state.readOnly = (OpportunityRights() & kMayChangeOpportunities) == 0;
    // The values come straight from the record, as there is nothing in the file for
    // LoadStepItemValues to find. They follow the same rules as its branch for another task, so a
    // change to one belongs in the other too.
    StepItemValues& v = state.values;
    v.text = task->text;
    v.code = RecordText(task->code, 3);
    v.done = task->taskFlag == 1;
    v.alarm = task->alarmFlag != 0;
    v.icon = static_cast<int16_t>(TaskActivityIcon(*task));
    v.lead = TaskAlarmLeadMinutes(*task);
    v.date = task->taskDateValue;
    v.time = task->taskTimeValue;
    v.entryId = RecordText(task->entry.IDentification, sizeof task->entry.IDentification);
    v.entryContact = task->entry.Contact_Number;
    // The member whose user owns the task; the leader's row otherwise.
    const std::string ownerUser = RecordText(task->owner, sizeof task->owner);
    if (o->Opportunity_Team_Identification != 0xFFFF)
        for (const SalesTeamMember& m : ReadTeamMembers(o->Opportunity_Team_Identification))
            if (m.userId == ownerUser) v.member = m.number;
    return RunItemScreen(owner, state, Text(kNewTaskTitle, "New Other Task"));
}
