/*
 * Builds the Hotlist's rows from the logged-in user's tasks and appointments and from reminder
 * dates in the entries' fields. A loader works through these sources one after the other, handling
 * about one record per step, so that a build can run in idle time. Prepare settles the range and
 * positions the first pass, ReadBatch steps the current pass, and FillHook writes the marker,
 * releases the user lock and keeps the range for the next build. At most one build for a window is
 * held in runningLoader, while BuildHotlistForRange reads everything at once with a loader of its
 * own.
 */
#include <cstring>
#include <strings.h>

#include "addressbook/entry/new_entry_keys.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/task_records.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "tasks/hotlist_dialogs.h"
#include "tasks/hotlist_range.h"
#include "tasks/hotlist_rows.h"
#include "tasks/task_buffer.h"
#include "tasks/hotlist_window.h"

namespace {

constexpr int kBuildingTitleText = 2570;
constexpr int kLoadingProgressText = 5925;
constexpr int kOutOfMemoryMessage = 33271;
// When a row cannot be added, this many rows are deleted from the end of the list, which gives
// some memory back, and no more rows are added.
constexpr int kRowsDroppedOnMemoryEnd = 5;
// The reminder flag of a definition (key 2 of the definitions file).
constexpr std::uint16_t kReminderRole = 1;
constexpr std::uint8_t kAnnualDateAttribute = 1;
// Rights word 0's bit that lets a user see entries of others.
constexpr unsigned kSeesOthersRight = 0x200;

// The range outlives the single build: each command starts from it, and FillHook writes the used
// one back unless the range screen was cancelled.
HotlistRange programRange;
bool firstBuild = true;
bool synchronousStart = true;
HotlistRangeLoader* runningLoader = nullptr;
// Set while a loader call runs: the loader lets the application's idle work run
// between its steps, and that idle work must not step (or free) the loader again.
bool loaderBusy = false;

// Restores the earlier value instead of clearing it, so an inner guard that ends does not open the
// loader to idle work while an outer call is still running.
struct BusyLoader {
    BusyLoader() : previous(loaderBusy) { loaderBusy = true; }
    ~BusyLoader() { loaderBusy = previous; }
    bool previous;
};
HotlistRangeDialogRunner dialogRunner = nullptr;

// strncpy fills the rest of the field with zeros, which a fixed-width key needs. A user ID that
// fills the field has no terminator.
void PutOwner(char* key) { std::strncpy(key, CurrentUserId, kOwnerFieldSize); }

void PutDate(char* key, CalendarDate date)
{
    const StoredDate stored = PackStoredDate(date);
    std::memcpy(key, &stored, sizeof stored);
}

// A coarse test that mainly tells an empty date from a set one: month 0 fails, while 31 February
// passes.
bool HasValidDate(CalendarDate d) { return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31; }

// Without a rights function no bit is set, so the user counts as one who may not see the entries
// of others.
unsigned UserRights()
{
    const auto& rights = GetFrameworkSeams().rightsWord;
    return rights ? rights(0) : 0;
}

}  // namespace

HotlistRange& CurrentHotlistRange() { return programRange; }
bool& HotlistFirstBuild() { return firstBuild; }
bool& HotlistSynchronousStart() { return synchronousStart; }

// Sets only the kind, not the days: the dates are left empty and Prepare computes them from today.
// The marker position, scan date and text filter keep their values.
void ResetHotlistRange()
{
    programRange.from = programRange.to = CalendarDate{};
    programRange.kind = kRangeToday;
    programRange.includeOverdue = 1;
    programRange.noInsert = 0;
}

void ComputeHotlistRange(int kind, CalendarDate today, CalendarDate* from, CalendarDate* to)
{
    // Monday counts 1, Sunday 7.
    int weekday = DayOfWeek(today.year, today.month, today.day);
    // On a Wednesday (3) this week starts at 1 - 3 = -2 days and next week at 8 - 3 = +5, both
    // Mondays. On a Sunday, counted 7, they are -6 and +1; counted 0, this week would start on the
    // following Monday.
    if (weekday == 0) weekday = 7;
    *from = today;
    switch (kind) {
    case kRangeTomorrow: AddDaysToCalendarDate(from, 1); break;
    case kRangeYesterday: AddDaysToCalendarDate(from, -1); break;
    case kRangeThisWeek: AddDaysToCalendarDate(from, 1 - weekday); break;
    case kRangeNextWeek: AddDaysToCalendarDate(from, 8 - weekday); break;
    default: break;
    }
    *to = *from;
    if (kind == kRangeThisWeek || kind == kRangeNextWeek) AddDaysToCalendarDate(to, 6);
}

std::vector<CalendarDate> ReminderDatesInRange(CalendarDate value, bool annual, CalendarDate from, CalendarDate to)
{
    std::vector<CalendarDate> dates;
    if (!HasValidDate(value)) return dates;
    if (!annual) {
        if (CompareDates(value, from) >= 0 && CompareDates(value, to) <= 0) dates.push_back(value);
        return dates;
    }
    // A range may cross a year's end, so each year it touches is tried. For 28 December 2023 to 3
    // January 2024, a value of 1 January 1980 fails in 2023 and gives 1 January 2024. A range of
    // several years can give several dates.
    for (int year = from.year; year <= to.year; ++year) {
        const CalendarDate day = AnnualDateInYear(value, year);
        if (CompareDates(day, from) >= 0 && CompareDates(day, to) <= 0) dates.push_back(day);
    }
    return dates;
}

// ---- The loader ---------------------------------------------------------------------

HotlistRangeLoader::HotlistRangeLoader(HWND list, int command, const HotlistRange& range, bool noDialog)
    : RecordListLoader(list, 0), command_(command), range_(range), noDialog_(noDialog)
{
    // 9 means that there is nothing to read, 0 that a build is under way and -1 that the range
    // screen was cancelled.
    status_ = 9;
    progressTextId_ = kLoadingProgressText;
}

HotlistRangeLoader::~HotlistRangeLoader() = default;

int HotlistRangeLoader::OpenFiles()
{
    // The first failure ends the loop and leaves the files before it open; ReadAll answers a
    // failure with CloseFiles.
    for (DataFileNumber file : {kTaskFile, kEntryFile, kFieldValueFile, kUsersFile, kDefinitionFile, kAppointmentFile}) {
        const char* owner = file == kUsersFile ? GetUsersFileOwnerName() : "";
        const int status = OpenDataFile(file, 0, owner, 0, Table(), 0);
        if (status != 0) return status;
    }
    return 0;
}

void HotlistRangeLoader::CloseFiles()
{
    for (DataFileNumber file : {kTaskFile, kAppointmentFile, kUsersFile, kDefinitionFile, kFieldValueFile, kEntryFile})
        CloseDataFile(file, Table());
    status_ = 9;
}

// The push sets the current list aside while the window's list is made current and freed. The
// emptied list is stored back before the view is reset, so the window does not keep nodes that are
// gone.
void HotlistRangeLoader::EmptyWindowList()
{
    if (!HasWindow() || !PushItemList()) return;
    BindListWindowList(list_);
    FreeItemList();
    StoreListWindowList(list_);
    ResetListWindowView(list_, nullptr, true, false);
    PopItemList();
}

void HotlistRangeLoader::Prepare()
{
    // A filter belongs to one build: the text of the last one is dropped, and only the range
    // screen can set a new one.
    range_.textFilter[0] = '\0';
    if (command_ != kRefreshHotlistCommand && !noDialog_) {
        if (!RunHotlistRangeDialog(GetParent(list_), &range_)) {
            // Leaving before built_ is set matters: FillHook then writes no marker and keeps the
            // program's range as it was, and the rows in the window stay.
            status_ = -1;
            stopped_ = false;
            return;
        }
    }
    built_ = true;
    SetHotlistTitleText(GetText(kBuildingTitleText) ? GetText(kBuildingTitleText) : "");
    // The lock on the user's record keeps two builds of one user (two
    // workstations) apart; a build that cannot take it keeps the last range.
    userLocked_ = ReadUserRecord(kUsersFile, CurrentUserId, kUserRecordKind, kLockNoWait) == 0;
    if (userLocked_) {
        // The task passes look for the marker afresh, so an old position must not survive. The
        // scan date starts at the first day and can only move back from there.
        range_.markerPosition = 0;
        if (range_.kind != kRangeCustom) ComputeHotlistRange(range_.kind, GetTodayDate(), &range_.from, &range_.to);
        range_.scanFrom = range_.from;
    }
    EmptyWindowList();
    CompareDatesOrToday(&range_.from, &range_.to, true);
    if (!HasValidDate(range_.scanFrom)) range_.scanFrom = range_.from;
    StartTaskPass(range_.includeOverdue != 0);
    appointmentStart_ = true;
    definitionStarted_ = false;
    // StartTaskPass may already have gone on to the range when it found no record for the overdue
    // pass. Setting the overdue pass here does no harm: the first step rejects that record, whose
    // date is not before the first day, and starts the range pass again.
    pass_ = Pass::kOverdueTasks;
    if (!range_.includeOverdue) pass_ = Pass::kRangeTasks;
    status_ = 0;
}

// Positions the task file for a pass. The overdue search falls through to the range search when
// the file has no record at or after its key; a record of another user is left for StepTasks to
// reject.
void HotlistRangeLoader::StartTaskPass(bool overdue)
{
    std::memset(taskKey_, 0, sizeof taskKey_);
    PutOwner(taskKey_);
    auto* task = static_cast<TaskRecord*>(RecordBuffer(kTaskFile));
    std::uint32_t length = kTaskRecordSize;
    if (overdue) {
        // Key 2: owner, completed 0, the earliest date.
        taskStatus_ = GetRecord(rm::kGetGreaterOrEqual, kTaskFile, task, &length, taskKey_, 2, kNoLock, Table());
        if (taskStatus_ == 0) return;
    }
    pass_ = Pass::kRangeTasks;
    std::memset(taskKey_, 0, sizeof taskKey_);
    PutOwner(taskKey_);
    PutDate(taskKey_ + kOwnerFieldSize, range_.from);
    length = kTaskRecordSize;
    taskStatus_ = GetRecord(rm::kGetGreaterOrEqual, kTaskFile, task, &length, taskKey_, 0, kNoLock, Table());
}

int HotlistRangeLoader::NextStatus(int status) { return status == 0 ? 0 : 9; }

void HotlistRangeLoader::StepTasks()
{
    auto* task = static_cast<TaskRecord*>(RecordBuffer(kTaskFile));
    // Handles one task and reads the next. For 10 to 12 June, an open task of 8 June comes from
    // the overdue pass and one of 11 June from the range pass, so none is listed twice. A
    // completed task is listed only when its day lies in the range.
    const bool overdue = pass_ == Pass::kOverdueTasks;
    const bool accepted = taskStatus_ == 0 && OwnedByCurrentUser(task->owner) &&
                          (overdue ? CompareDates(task->taskDateValue, range_.from) < 0 && task->taskFlag == 0
                                   : CompareDates(task->taskDateValue, range_.to) <= 0);
    if (!accepted) {
        if (overdue) {
            StartTaskPass(false);
            return;
        }
        pass_ = Pass::kAppointments;
        return;
    }
    std::int32_t position = 0;
    std::uint32_t length = sizeof position;
    GetRecordPosition(kTaskFile, &position, &length, taskKey_, overdue ? 2 : 0, Table());
    // The marker is a task record that never becomes a row. Its date moves the start of the
    // appointment scan back, so it must be met before the appointment pass begins.
    if (task->word54 == kHotlistMarkerKind) {
        if (CompareDates(task->taskDateValue, range_.scanFrom) < 0) range_.scanFrom = task->taskDateValue;
        range_.markerPosition = position;
    } else if (!stopped_ && ContainsTextCollated(range_.textFilter, task->text)) {
        EntryDisplayNames names;
        GetEntryDisplayNames(Table(), task->entry, &names);
        if (!AppendHotlistRow(names.name, MakeTaskHotlistItem(*task, position, names))) {
            ShowMessage(kOutOfMemoryMessage, 2);
            for (int i = 0; i < kRowsDroppedOnMemoryEnd && GetLastItem(); ++i) DeleteItem(GetLastItem());
            stopped_ = true;
        }
    }
    length = kTaskRecordSize;
    // The next record must be read by the same key the pass was positioned with: 2 for overdue
    // tasks, 0 for the range.
    taskStatus_ = GetRecord(rm::kGetNext, kTaskFile, task, &length, taskKey_, overdue ? 2 : 0, kNoLock, Table());
}

void HotlistRangeLoader::StepAppointments()
{
    auto* appointment = static_cast<AppointmentRecord*>(RecordBuffer(kAppointmentFile));
    std::uint32_t length = kAppointmentRecordSize;
    int status;
    if (appointmentStart_) {
        appointmentStart_ = false;
        std::memset(appointmentKey_, 0, sizeof appointmentKey_);
        PutOwner(appointmentKey_);
        // With overdue wanted and a marker found, the scan starts at the marker's date. With a
        // marker of 1 June and a range from 10 June, an open appointment of 5 June is listed; a
        // completed one of that day is dropped below.
        PutDate(appointmentKey_ + kOwnerFieldSize,
                range_.includeOverdue && range_.markerPosition ? range_.scanFrom : range_.from);
        status = GetRecord(rm::kGetGreaterOrEqual, kAppointmentFile, appointment, &length, appointmentKey_, 0, kNoLock,
                           Table());
    } else {
        status = GetRecord(rm::kGetNext, kAppointmentFile, appointment, &length, appointmentKey_, 0, kNoLock, Table());
    }
    if (status != 0 || !OwnedByCurrentUser(appointment->owner) || CompareDates(appointment->startDateValue, range_.to) > 0) {
        pass_ = Pass::kReminders;
        return;
    }
    const bool completed = appointment->completed != 0;
    if (completed && CompareDates(appointment->startDateValue, range_.from) < 0) return;
    // After memory ran out the pass still reads on to its end, but it adds no more rows.
    if (stopped_) return;
    std::int32_t position = 0;
    length = sizeof position;
    GetRecordPosition(kAppointmentFile, &position, &length, appointmentKey_, 0, Table());
    EntryDisplayNames names;
    // An appointment whose entry cannot be read is still listed, as a row of no entry.
    if (!GetEntryDisplayNames(Table(), appointment->entry, &names)) appointment->entry = EntryKey{};
    HotlistItem* item = MakeAppointmentHotlistItem(*appointment, position, names);
    if (item && !ContainsTextCollated(range_.textFilter, item->text)) {
        // The item is not in the list yet, so it has to be freed here.
        FreeMemory(item);
        return;
    }
    if (!AppendHotlistRow(names.name, item)) {
        ShowMessage(kOutOfMemoryMessage, 2);
        for (int i = 0; i < kRowsDroppedOnMemoryEnd && GetLastItem(); ++i) DeleteItem(GetLastItem());
        stopped_ = true;
    }
}

// Takes the next definition with the reminder role and keeps its number, name and annual flag in
// the loader, since the values are read over many later steps. False ends the reminder pass, also
// when the build has stopped.
bool HotlistRangeLoader::NextDefinition(bool first)
{
    auto* definition = static_cast<DefinitionRecord*>(RecordBuffer(kDefinitionFile));
    std::uint32_t length = kDefinitionRecordSize;
    int status;
    if (first) {
        std::memset(definitionKey_, 0, sizeof definitionKey_);
        std::memcpy(definitionKey_, &kReminderRole, sizeof kReminderRole);
        status = GetRecord(rm::kGetEqual, kDefinitionFile, definition, &length, definitionKey_, 2, kNoLock, Table());
    } else {
        status = GetRecord(rm::kGetNext, kDefinitionFile, definition, &length, definitionKey_, 2, kNoLock, Table());
    }
    if (status != 0 || definition->role != kReminderRole || stopped_) return false;
    definitionNumber_ = definition->fieldNumber;
    annual_ = (definition->valueFormat & 0xFF) == kAnnualDateAttribute;
    std::memset(definitionName_, 0, sizeof definitionName_);
    std::memcpy(definitionName_, definition->name, sizeof definition->name);
    return true;
}

void HotlistRangeLoader::StartValueScan()
{
    auto* value = static_cast<FieldValueRecord*>(RecordBuffer(kFieldValueFile));
    std::memset(valueKey_, 0, sizeof valueKey_);
    std::memcpy(valueKey_, &definitionNumber_, sizeof definitionNumber_);
    // An annual field's values are read by month and day (key 5), a dated one's
    // by full date (key 3) from the range's first day.
    valueKeyNumber_ = annual_ ? 5 : 3;
    // For an annual field the rest of the key stays zero, so the scan begins at the field's first
    // value; the year of a value says nothing about whether its day falls in the range.
    if (!annual_) PutDate(valueKey_ + 2, range_.from);
    std::uint32_t length = kFieldValueRecordSize;
    const int status = GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, value, &length, valueKey_, valueKeyNumber_,
                                 kNoLock, Table());
    definitionStarted_ = status == 0;
}

void HotlistRangeLoader::StepReminders()
{
    if (!definitionStarted_) {
        // Number 0 stands for no definition read so far; afterwards the search goes on from the
        // definitions file's current record.
        const bool first = definitionNumber_ == 0;
        if (!NextDefinition(first)) {
            pass_ = Pass::kDone;
            return;
        }
        StartValueScan();
        if (!definitionStarted_) return;  // no values: the next step takes the next definition
    }
    auto* value = static_cast<FieldValueRecord*>(RecordBuffer(kFieldValueFile));
    // The search by greater or equal can land on, or run into, another field's values. A dated
    // field also ends at the first value after the last day, as its values come in date order; an
    // annual one has to be read to its end.
    if (value->fieldNumber != definitionNumber_ ||
        (!annual_ && CompareDates(value->dateMemory, range_.to) > 0)) {
        definitionStarted_ = false;
        return;
    }
    AddReminderTasks(value->dateMemory);
    std::uint32_t length = kFieldValueRecordSize;
    if (GetRecord(rm::kGetNext, kFieldValueFile, value, &length, valueKey_, valueKeyNumber_, kNoLock, Table()) != 0)
        definitionStarted_ = false;
}

// Looks in the list being built, then in the window's list and last in the task file, so that a
// date does not give a second reminder. The task file's position is lost here, which is harmless
// because the task passes are over.
bool HotlistRangeLoader::ReminderPresent(const TaskRecord& task)
{
    const auto same = [&task](const ItemNode* node) {
        const HotlistItem* item = HotlistRow(node);
        return item && item->kind == kHotlistReminderKind && item->fieldNumber == task.word64 &&
               item->contactNumber == task.entry.Contact_Number &&
               strncasecmp(item->entryId, task.entry.IDentification, sizeof item->entryId) == 0 &&
               CompareDates(item->date, task.taskDateValue) == 0;
    };
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (same(node)) return true;
    if (const ListWindowData* window = GetListWindowData(list_)) {
        ItemNode* node = window->list.head;
        while (node && node->previous) node = node->previous;
        for (; node; node = node->next)
            if (same(node)) return true;
    }
    // Key 1: owner, entry, contact, kind, field number, second date and time.
    static TaskRecord stored;
    char key[64] = {};
    PutOwner(key);
    std::memcpy(key + 12, task.entry.IDentification, sizeof task.entry.IDentification);
    std::memcpy(key + 36, &task.entry.Contact_Number, 2);
    std::memcpy(key + 38, &task.word54, 2);
    std::memcpy(key + 40, &task.word64, 2);
    // The key holds the second date, which AddReminderTasks sets to the reminder's day. A stored
    // reminder is therefore still found after its task date was moved, as long as its second date
    // stayed.
    PutDate(key + 42, task.taskDateValue);
    std::uint32_t length = kTaskRecordSize;
    return GetRecord(rm::kGetEqual, kTaskFile, &stored, &length, key, 1, kNoLock, Table()) == 0;
}

// Turns one field value into a reminder task for each of its days in the range. Values whose entry
// is gone or may not be seen by the user give none.
void HotlistRangeLoader::AddReminderTasks(CalendarDate valueDate)
{
    auto* value = static_cast<FieldValueRecord*>(RecordBuffer(kFieldValueFile));
    const std::vector<CalendarDate> dates = ReminderDatesInRange(valueDate, annual_, range_.from, range_.to);
    if (dates.empty()) return;
    static EntryRecord entry;
    std::uint32_t length = kEntryRecordSize;
    char key[64] = {};
    std::memcpy(key, value->entry.IDentification, sizeof value->entry.IDentification);
    std::memcpy(key + 24, &value->entry.Contact_Number, 2);
    if (GetRecord(rm::kGetEqual, kEntryFile, &entry, &length, key, 0, kNoLock, Table()) != 0) return;
    const unsigned othersRight = UserRights() & kSeesOthersRight;
    if (!CanAccessOwner(kCurrentGroupTable, CurrentUserId, entry.privateFlag, entry.owner, othersRight, SecurityOn))
        return;
    // The administrator's Default Entry is a template: its dates remind no one.
    if (IsReservedMasterClientId(value->entry.IDentification)) return;
    EntryDisplayNames names;
    GetEntryDisplayNames(Table(), value->entry, &names);
    for (const CalendarDate& day : dates) {
        static TaskRecord task;
        InitTaskRecord(&task);
        std::strncpy(task.text, definitionName_, sizeof task.text - 1);
        task.entry = value->entry;
        task.word54 = kHotlistReminderKind;
        task.word64 = definitionNumber_;
        task.taskDateValue = task.secondDateValue = day;
        if (ReminderPresent(task)) continue;
        std::int32_t position = 0;
        // A window build stores the reminder as a real task, so later builds find it in the task
        // passes. With noInsert nothing is written and the row keeps position 0.
        if (!range_.noInsert) {
            char insertKey[64] = {};
            std::uint32_t taskLength = TaskStoredLength(task);
            if (InsertRecord(kTaskFile, &task, &taskLength, insertKey, 0, Table()) != 0) continue;
            std::uint32_t positionLength = sizeof position;
            GetRecordPosition(kTaskFile, &position, &positionLength, insertKey, 0, Table());
        }
        // The filter is tested after the insert, so a reminder that does not match is stored but
        // gets no row.
        if (stopped_ || !ContainsTextCollated(range_.textFilter, task.text)) continue;
        if (!AppendHotlistRow(names.name, MakeTaskHotlistItem(task, position, names))) {
            ShowMessage(kOutOfMemoryMessage, 2);
            for (int i = 0; i < kRowsDroppedOnMemoryEnd && GetLastItem(); ++i) DeleteItem(GetLastItem());
            stopped_ = true;
        }
    }
}

// One call handles one step, whatever batch size is asked for. Status 9 is set only when the last
// pass is over.
void HotlistRangeLoader::ReadBatch(int)
{
    switch (pass_) {
    case Pass::kOverdueTasks:
    case Pass::kRangeTasks: StepTasks(); break;
    case Pass::kAppointments: StepAppointments(); break;
    case Pass::kReminders: StepReminders(); break;
    case Pass::kDone: break;
    }
    if (pass_ == Pass::kDone) status_ = 9;
}

int HotlistRangeLoader::IsAlreadyListed(ItemNode* node)
{
    const HotlistItem* item = HotlistRow(node);
    if (!item) return 0;
    for (ItemNode* other = GetFirstItem(); other; other = other->next) {
        const HotlistItem* listed = HotlistRow(other);
        // Positions are unique only within one file: a task and an appointment may both be at 500,
        // so the kind of row is compared too.
        if (listed && listed->position == item->position && IsAppointmentRow(*listed) == IsAppointmentRow(*item))
            return 1;
    }
    return 0;
}

void HotlistRangeLoader::WriteMarker()
{
    static TaskRecord marker;
    char key[64] = {};
    std::uint32_t length = kTaskRecordSize;
    if (range_.markerPosition == 0) {
        // A build without include overdue never meets the marker in its passes:
        // look for it before writing another one.
        PutOwner(key);
        const std::uint16_t kind = kHotlistMarkerKind;
        std::memcpy(key + 38, &kind, 2);
        // The key has the owner, an empty entry and the marker kind. As the search may return a
        // later record, all three are checked before its position is taken.
        if (GetRecord(rm::kGetGreaterOrEqual, kTaskFile, &marker, &length, key, 1, kNoLock, Table()) == 0 &&
            OwnedByCurrentUser(marker.owner) && marker.word54 == kHotlistMarkerKind && !marker.entry.IDentification[0]) {
            length = sizeof range_.markerPosition;
            GetRecordPosition(kTaskFile, &range_.markerPosition, &length, key, 1, Table());
        }
    }
    if (range_.markerPosition != 0) {
        // A direct read takes the wanted position from the first bytes of the record buffer.
        std::memcpy(&marker, &range_.markerPosition, sizeof range_.markerPosition);
        length = kTaskRecordSize;
        // The marker only ever moves back. One of 10 June becomes 3 June when a build starts
        // there, and stays when a build starts on 15 June. If the record is locked elsewhere it is
        // left as it is.
        if (GetRecordDirect(kTaskFile, &marker, &length, key, 0, kLockNoWait, Table()) == 0 &&
            CompareDates(marker.taskDateValue, range_.from) > 0) {
            marker.taskDateValue = range_.from;
            length = TaskStoredLength(marker);
            UpdateRecord(kTaskFile, &marker, &length, key, 0, Table());
        }
        std::uint32_t none = 0;
        length = sizeof none;
        UnlockRecord(kTaskFile, &none, &length, rm::kUnlockAll, Table());
        return;
    }
    InitTaskRecord(&marker);
    marker.word54 = kHotlistMarkerKind;
    marker.taskDateValue = range_.from;
    length = TaskStoredLength(marker);
    InsertRecord(kTaskFile, &marker, &length, key, 0, Table());
}

void HotlistRangeLoader::FillHook(ItemListState* state, std::intptr_t argument)
{
    // A target list or a non-zero argument means that the build was ended early. It has not
    // covered its range, so no marker may be written for it.
    if (state || argument) stopped_ = true;
    if (built_ && !stopped_ && status_ != -1) WriteMarker();
    // The user lock goes only after the marker is written; otherwise two builds of one user could
    // each find no marker and both add one.
    if (userLocked_) {
        std::uint32_t none = 0;
        std::uint32_t length = sizeof none;
        UnlockRecord(kUsersFile, &none, &length, rm::kUnlockAll, Table());
        userLocked_ = false;
    }
    // The range the build used (its computed dates, the marker) is the program's.
    if (status_ != -1) CurrentHotlistRange() = range_;
}

// Reads everything in one go, without Prepare: no range screen, no user lock and no marker. It
// answers 0 when a file cannot be opened or memory runs out on the way.
int HotlistRangeLoader::ReadAll(bool withTasks)
{
    if (OpenFiles() != 0) {
        CloseFiles();
        return 0;
    }
    range_.noInsert = 1;
    range_.scanFrom = range_.from;
    StartTaskPass(range_.includeOverdue != 0);
    pass_ = range_.includeOverdue ? Pass::kOverdueTasks : Pass::kRangeTasks;
    if (!withTasks) pass_ = Pass::kAppointments;
    const bool wasStopped = stopped_;
    while (pass_ != Pass::kDone) {
        ReadBatch(1);
        // Without tasks the reminders are left out as well.
        if (!withTasks && pass_ == Pass::kReminders) pass_ = Pass::kDone;
    }
    CloseFiles();
    return stopped_ && !wasStopped ? 0 : 1;
}

int BuildHotlistForRange(bool withTasks, CalendarDate from, CalendarDate to)
{
    HotlistRange range;
    range.from = from;
    range.to = to;
    range.kind = kRangeCustom;
    range.noInsert = 1;
    if (!PushItemList()) {
        ReportError(32772, 0, 2);
        return 0;
    }
    ResetItemList();
    HotlistRangeLoader loader(HWND(), kRefreshHotlistCommand, range, true);
    const int result = loader.ReadAll(withTasks);
    // The rows must be saved to slot 0 before the pop, which makes the caller's list current
    // again.
    SaveItemListToSlot(0);
    if (!PopItemList()) ReportError(32773, 0, 1);
    return result;
}

// ---- Running builds ------------------------------------------------------------------

HotlistRangeLoader* GetHotlistLoader() { return runningLoader; }

void EndHotlistLoader(ItemListState* target)
{
    if (!runningLoader || loaderBusy) return;
    HotlistRangeLoader* loader = runningLoader;
    // Cleared before Fill, so that code running during Fill finds no loader to step or end.
    runningLoader = nullptr;
    loader->Fill(target, 1);
    delete loader;
}

int StartHotlistLoader(HWND list, int command, const HotlistRange& range, bool noDialog, bool synchronous)
{
    // An unfinished build is ended before its pointer is overwritten by the new one.
    EndHotlistLoader(nullptr);
    runningLoader = new HotlistRangeLoader(list, command, range, noDialog);
    BusyLoader busy;
    return runningLoader->Start(synchronous);
}

int RunHotlistRangeCommand(HWND list, int command)
{
    bool noDialog = false;
    if (command == kBuildHotlistCommand && HotlistFirstBuild()) {
        ResetHotlistRange();
        HotlistFirstBuild() = false;
    }
    if (command >= kFirstRangeCommand && command <= kLastRangeCommand) {
        // The range commands are numbered in the order of the kinds, so the distance from the
        // first one is the kind. They need no dates from the user and skip the screen.
        CurrentHotlistRange().kind = command - kFirstRangeCommand;
        noDialog = true;
    }
    const int result = StartHotlistLoader(list, command, CurrentHotlistRange(), noDialog, HotlistSynchronousStart());
    // Only the first command after start-up builds synchronously, unless the flag is set again.
    HotlistSynchronousStart() = false;
    return result;
}

// The idle work's step: 1 while the build has more to do, 0 when there is none, it is busy or it
// has just finished. A finished build is filled into the list and deleted here.
int FreeHotlistLoader(int kind)
{
    if (!runningLoader || loaderBusy) return 0;
    BusyLoader busy;
    if (runningLoader->Step(kind) == 0) return 1;
    HotlistRangeLoader* loader = runningLoader;
    runningLoader = nullptr;
    // The parent window is fetched while the loader still exists, as it is needed after the
    // delete.
    HWND host = GetParent(loader->GetListWindow());
    loader->Fill(nullptr, 0);
    delete loader;
    UpdateHotlistTitle(1);
    // The windows that follow the current entry take the new current row's.
    if (host && host == GetCurrentEntryView()) PostMessage(host, WM_LIST_EVENT, 0, 0);
    return 0;
}

void SetHotlistRangeDialogRunner(HotlistRangeDialogRunner runner) { dialogRunner = runner; }

int RunHotlistRangeDialog(HWND owner, HotlistRange* range)
{
    return dialogRunner ? dialogRunner(owner, range) : RunHotlistRangeScreen(owner, range);
}
