/*
 * Builds the list of one address entry's tasks, appointments and reminder dates, and carries out
 * what the user does to its rows. Records pass through the shared TaskBuffer or AppointmentBuffer,
 * and MakeEntryTaskNode turns the one loaded there into a row, so the right record must be in
 * place before it is called. A row finds its record again by file position; position 0 marks a
 * reminder worked out from a field value and not yet stored. Changes lock and reread the record,
 * write it, then bring the hotlist and the rows up to date. Appointment dialogs and calendar
 * updates run through the installed seams.
 */
#include "tasks/entry_task_list.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "addressbook/windows/history_notes.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "tasks/hotlist_operations.h"
#include "tasks/hotlist_rows.h"
#include "tasks/hotlist_upkeep.h"
#include "tasks/task_buffer.h"
#include "tasks/task_dialog.h"

namespace {

// Two record manager statuses count as a vanished record and two as a held lock; Gone and Locked
// keep each pair together so that callers treat both codes alike.
constexpr int kStatusGone = 43;
constexpr int kStatusGoneToo = 82;
constexpr int kStatusLocked = 84;
constexpr int kStatusLockedToo = 85;
// Values of a user's calendarPrivacy as CanSeeUsersAppointments reads them. A value other than
// these two keeps the calendar closed to everyone but its owner.
constexpr int kCalendarScopeEveryone = 2;
constexpr int kCalendarScopeMaster = 1;
constexpr std::uint32_t kAppointmentDeleted = 0x100000;

// Hooks into the calendar, shared by the whole list. Each may be unset and is tested before its
// call, so the list still works without them, with the plainer behaviour chosen at each test.
EntryTaskCalendarSeams seams;

bool Locked(int status) { return status == kStatusLocked || status == kStatusLockedToo; }
bool Gone(int status) { return status == kStatusGone || status == kStatusGoneToo; }

// The call needs a data buffer and a length even though no record is passed, hence the dummy. Its
// status is ignored, so it can be called when no lock is held.
void UnlockAll(DataFileNumber file)
{
    std::uint32_t none = 0;
    std::uint32_t length = sizeof none;
    UnlockRecord(file, &none, &length, rm::kUnlockAll, MainFileTable());
}

// Cuts text that is too long and closes it with a zero in every case, which strncpy alone does not
// do. The room must be at least 1, as room - 1 would wrap round at 0.
void Copy(char* out, std::size_t room, const char* text)
{
    std::strncpy(out, text, room - 1);
    out[room - 1] = '\0';
}

// Returns the record manager's status, 0 when the appointment is in AppointmentBuffer. The buffer
// is wiped before the read, so its former content is lost even on failure; callers that still need
// it must keep a copy.
int ReadAppointmentAt(std::int32_t position, int lock)
{
    std::memset(&AppointmentBuffer, 0, sizeof AppointmentBuffer);
    // A direct read takes the wanted position from the first bytes of the data buffer, which the
    // record then overwrites.
    std::memcpy(&AppointmentBuffer, &position, sizeof position);
    std::uint32_t length = kAppointmentRecordSize;
    char key[64] = {};
    return GetRecordDirect(kAppointmentFile, &AppointmentBuffer, &length, key, 0, lock, MainFileTable());
}

// Another user's appointment is changed only while his calendar is open to the
// logged-in user now, not merely when it was when the list was filled.
bool MayChangeAppointmentOf(const char* owner)
{
    if (OwnedByCurrentUser(owner)) return true;
    // An installed rule for changing decides alone. Without one, being allowed to see the calendar
    // is enough to change it.
    if (seams.mayChangeCalendarOf) return seams.mayChangeCalendarOf(owner);
    return CanSeeUsersAppointments(owner);
}

// Such an appointment has companions, so a change or deletion may concern more than the one record
// and the user is asked how far it should reach.
bool SharedOrRepeating(const AppointmentRecord& appointment)
{
    return appointment.shareGroup != 0 || appointment.recurrenceId != 0;
}

// The task in TaskBuffer that a reminder row stands for, not stored yet.
void TaskFromRow(const EntryTaskNode& row)
{
    InitTaskRecord(&TaskBuffer);
    std::strncpy(TaskBuffer.owner, CurrentUserId, sizeof TaskBuffer.owner);
    std::memcpy(TaskBuffer.entry.IDentification, row.entryId, sizeof TaskBuffer.entry.IDentification);
    TaskBuffer.entry.Contact_Number = row.contactNumber;
    TaskBuffer.taskDateValue = row.date;
    TaskBuffer.taskTimeValue = row.time;
    // MakeEntryTaskNode does not fill secondDate, so it is normally zero here and the task gets
    // its first date twice. A year of 0 is the sign of an unset date.
    TaskBuffer.secondDateValue = row.secondDate.year ? row.secondDate : row.date;
    TaskBuffer.secondTimeValue = row.secondTime;
    TaskKindOf(TaskBuffer) = static_cast<std::uint16_t>(row.kind);
    TaskFieldNumber(TaskBuffer) = row.fieldNumber;
    TaskTypeValue(TaskBuffer) = row.typeValue;
    std::memcpy(TaskBuffer.code, row.code, sizeof TaskBuffer.code);
    Copy(TaskBuffer.text, sizeof TaskBuffer.text, row.text);
}

// Stores TaskBuffer as a new task; its position, 0 when the insert failed.
std::int32_t InsertTask()
{
    // The position is asked for right after the insert, while the new task is still the file's
    // current record.
    if (InsertTaskBuffer() != 0) return 0;
    std::uint32_t position = 0;
    CurrentTaskPosition(&position);
    return static_cast<std::int32_t>(position);
}

// Rebuilds the row from its record; false when the record cannot be read.
bool RereadRow(EntryTaskNode* row)
{
    // A reminder that is not stored has no record to read, and counts as up to date rather than as
    // lost.
    if (row->position == 0) return true;
    if (row->kind == kEntryTaskAppointmentKind) {
        const std::int32_t position = row->position;
        if (ReadAppointmentAt(position, kNoLock) != 0) return false;
        MakeEntryTaskNode(row, kEntryTaskAppointmentKind, false);
        row->position = position;
        return true;
    }
    if (ReadTaskAt(static_cast<std::uint32_t>(row->position), kNoLock) != 0) return false;
    const std::int32_t position = row->position;
    MakeEntryTaskNode(row, TaskKindOf(TaskBuffer), false);
    // Put back explicitly, so that the row keeps pointing at the record it was rebuilt from.
    row->position = position;
    return true;
}

// Needed after any change to the rows, since each change can alter a value the list is sorted by.
// The sorted mark is cleared first because it no longer holds.
void Resort()
{
    SetItemListSorted(0);
    SortItemList(&CompareEntryTaskItems);
}

// Whether the walk over the entry's records keeps a record of `key`: the same
// entry; another contact only in a company's list (a contact's list ends there).
enum class Walk { kKeep, kSkip, kStop };
// Relies on the index order of entry first, then contact number. With contact 3 as the subject, a
// record of contact 4 stops the walk, as no more of contact 3 can follow. With contact 0 as the
// subject, the same record is kept for a company and skipped for anyone else.
Walk EntryRule(const EntryTaskSubject& subject, const EntryKey& key)
{
    if (strncasecmp(key.IDentification, subject.entry.IDentification, sizeof key.IDentification) != 0)
        return Walk::kStop;
    if (key.Contact_Number == subject.entry.Contact_Number) return Walk::kKeep;
    if (subject.entry.Contact_Number != 0) return Walk::kStop;
    return subject.company ? Walk::kKeep : Walk::kSkip;
}

void LoadTasks(const EntryTaskSubject& subject)
{
    // The walk reads into a record of its own, so TaskBuffer is touched only while a row is being
    // made. Being static, it also means the function must not be entered again while it runs.
    static TaskRecord task;
    char key[64] = {};
    // The search key is the entry's identification in the first 24 bytes and the contact number in
    // the next two. The first read lands on the first record at or after it.
    std::memcpy(key, subject.entry.IDentification, sizeof subject.entry.IDentification);
    std::memcpy(key + 24, &subject.entry.Contact_Number, 2);
    std::uint32_t length = kTaskRecordSize;
    for (int status = GetRecord(rm::kGetGreaterOrEqual, kTaskFile, &task, &length, key, 3, kNoLock, MainFileTable());
         status == 0; status = GetRecord(rm::kGetNext, kTaskFile, &task, &length, key, 3, kNoLock, MainFileTable())) {
        // The length is passed by address and can come back as the size of the record just read,
        // so the full size is set again before the next read.
        length = kTaskRecordSize;
        const Walk walk = EntryRule(subject, task.entry);
        if (walk == Walk::kStop) break;
        // Tasks are listed for the logged-in user alone, unlike appointments, where other users'
        // open calendars count too. Marker records are not tasks to show.
        if (walk == Walk::kSkip || !OwnedByCurrentUser(task.owner) || TaskKindOf(task) == kTaskReminderMarker) continue;
        // The position belongs to the file's current record, so it is fetched before anything else
        // can move the file to another one.
        std::int32_t position = 0;
        std::uint32_t positionLength = sizeof position;
        GetRecordPosition(kTaskFile, &position, &positionLength, key, 3, MainFileTable());
        TaskBufferCopy kept;
        TaskBuffer = task;
        EntryTaskNode* row = MakeEntryTaskNode(nullptr, TaskKindOf(task), false);
        if (row) row->position = position;
        AppendEntryTaskRow(row);
    }
}

void LoadAppointments(const EntryTaskSubject& subject)
{
    static AppointmentRecord appointment;
    char key[64] = {};
    std::memcpy(key, subject.entry.IDentification, sizeof subject.entry.IDentification);
    std::memcpy(key + 24, &subject.entry.Contact_Number, 2);
    std::uint32_t length = kAppointmentRecordSize;
    // MakeEntryTaskNode reads appointments from the shared buffer, so each one found is put there.
    // The former content is held here and put back after the loop, which has no return inside it.
    const AppointmentRecord kept = AppointmentBuffer;
    for (int status =
             GetRecord(rm::kGetGreaterOrEqual, kAppointmentFile, &appointment, &length, key, 1, kNoLock, MainFileTable());
         status == 0;
         status = GetRecord(rm::kGetNext, kAppointmentFile, &appointment, &length, key, 1, kNoLock, MainFileTable())) {
        length = kAppointmentRecordSize;
        const Walk walk = EntryRule(subject, appointment.entry);
        if (walk == Walk::kStop) break;
        // Judged for each appointment by its owner, so one entry's list can show some users'
        // appointments and leave out others'.
        if (walk == Walk::kSkip || !CanSeeUsersAppointments(appointment.owner)) continue;
        std::int32_t position = 0;
        std::uint32_t positionLength = sizeof position;
        GetRecordPosition(kAppointmentFile, &position, &positionLength, key, 1, MainFileTable());
        AppointmentBuffer = appointment;
        EntryTaskNode* row = MakeEntryTaskNode(nullptr, kEntryTaskAppointmentKind, false);
        if (row) row->position = position;
        AppendEntryTaskRow(row);
    }
    AppointmentBuffer = kept;
}

// Builds the reminder as a task in TaskBuffer, because both the duplicate test and
// MakeEntryTaskNode look there. The row's text is the name of the field. Its position stays 0,
// which marks it as not stored.
void AddReminderRow(const FieldValueRecord& value, const DefinitionRecord& definition,
                    CalendarDate day)
{
    TaskBufferCopy kept;
    InitTaskRecord(&TaskBuffer);
    std::strncpy(TaskBuffer.owner, CurrentUserId, sizeof TaskBuffer.owner);
    // One byte longer than the definition's name and filled with zeros, so a name that fills its
    // whole field still ends properly.
    char name[kDefinitionNameLength + 1] = {};
    std::memcpy(name, definition.name, std::min(sizeof name - 1, sizeof definition.name));
    Copy(TaskBuffer.text, sizeof TaskBuffer.text, name);
    TaskBuffer.entry = value.entry;
    TaskKindOf(TaskBuffer) = kTaskReminder;
    TaskFieldNumber(TaskBuffer) = definition.fieldNumber;
    TaskBuffer.taskDateValue = TaskBuffer.secondDateValue = day;
    // A reminder already stored as a task, for instance because it was completed, has been loaded
    // by LoadTasks. Without this test it would appear a second time as an open reminder.
    if (EntryTaskListHasTask()) return;
    AppendEntryTaskRow(MakeEntryTaskNode(nullptr, kTaskReminder, false));
}

// Runs one walk through the field values for each reminder field. A plain date gives one row; an
// annual one gives a row for this year and, once that day has passed, another for next year.
void LoadReminderDates(const EntryTaskSubject& subject, CalendarDate today)
{
    static FieldValueRecord value;
    ForEachReminderField([&](const DefinitionRecord& definition, bool annual) {
        char key[80] = {};
        std::memcpy(key, subject.entry.IDentification, sizeof subject.entry.IDentification);
        std::memcpy(key + 24, &subject.entry.Contact_Number, 2);
        std::memcpy(key + 26, &definition.fieldNumber, 2);
        std::uint32_t valueLength = kFieldValueRecordSize;
        // Key 0: entry, contact, field, table value. A company's list goes on
        // into its contacts' values of the field, as it takes in their tasks.
        for (int found = GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &value, &valueLength, key, 0, kNoLock,
                                   MainFileTable());
             found == 0;
             found = GetRecord(rm::kGetNext, kFieldValueFile, &value, &valueLength, key, 0, kNoLock, MainFileTable())) {
            valueLength = kFieldValueRecordSize;
            const Walk walk = EntryRule(subject, value.entry);
            // A skipped contact ends the walk as well: values are ordered by contact, so once
            // another contact comes up, none of the subject's own can follow.
            if (walk != Walk::kKeep) break;
            if (value.fieldNumber != definition.fieldNumber) {
                // In a company's list the wanted field comes up again under each contact, with
                // other fields between, so those are passed over. For a single contact the values
                // of one field lie together and the first other field ends them.
                if (subject.company) continue;
                break;
            }
            const CalendarDate stored = value.dateMemory;
            // Leaves out empty dates, whose month and day are 0, and values that cannot be a date.
            if (stored.month < 1 || stored.month > 12 || stored.day < 1 || stored.day > 31) continue;
            if (!annual) {
                AddReminderRow(value, definition, stored);
                continue;
            }
            const CalendarDate thisYear = AnnualDateInYear(stored, today.year);
            AddReminderRow(value, definition, thisYear);
            // With 5 March stored and today 10 June 2024, the 2024 date is past, so rows for 2024
            // and 2025 are added. On 5 March itself the comparison gives 0 and only the 2024 row
            // appears.
            if (CompareDates(thisYear, today) < 0)
                AddReminderRow(value, definition, AnnualDateInYear(stored, today.year + 1));
        }
        return true;
    });
}

}  // namespace

// Replaces the whole set. To change a single hook, take the present set from
// GetEntryTaskCalendarSeams, alter a copy and install that.
void SetEntryTaskCalendarSeams(const EntryTaskCalendarSeams& installed) { seams = installed; }
const EntryTaskCalendarSeams& GetEntryTaskCalendarSeams() { return seams; }

// With a null node a zeroed one is allocated, and null comes back only when memory runs out;
// otherwise the given row is refilled in place. Fields not set here, such as secondDate, keep
// their value. takePosition matters for tasks only: an appointment takes the current record's
// position whenever that can be read.
EntryTaskNode* MakeEntryTaskNode(EntryTaskNode* node, int kind, bool takePosition)
{
    if (!node) {
        node = static_cast<EntryTaskNode*>(AllocateMemory(sizeof(EntryTaskNode)));
        if (!node) return nullptr;
        std::memset(node, 0, sizeof *node);
    }
    // Refilling a row also clears a pending mark to rebuild or remove it.
    node->state = kEntryTaskStateShown;
    EntryKey entry{};
    if (kind == kEntryTaskAppointmentKind) {
        const AppointmentRecord& a = AppointmentBuffer;
        // Text fields in the records have a fixed size and may be full without a closing zero, so
        // strnlen bounds the read before the text is copied.
        Copy(node->owner, sizeof node->owner, std::string(a.owner, strnlen(a.owner, sizeof a.owner)).c_str());
        entry = a.entry;
        node->kind = kEntryTaskAppointmentKind;
        node->date = a.startDateValue;
        node->time = a.startTimeValue;
        std::memcpy(node->code, a.code, sizeof node->code);
        // Codes are shown with at most three characters, whatever the record holds after them.
        node->code[3] = '\0';
        node->done = a.completed;
        char text[sizeof a.text] = {};
        AppointmentRowText(text, a);
        Copy(node->text, sizeof node->text, text);
        node->shareGroup = a.shareGroup;
        node->alarm = a.alarmFlag == 1 ? 1 : 0;
        node->icon = a.activityIcon;
        // The appointment is the file's current record, wherever it was read.
        std::int32_t position = 0;
        std::uint32_t length = sizeof position;
        char key[64] = {};
        if (GetRecordPosition(kAppointmentFile, &position, &length, key, 0, MainFileTable()) == 0)
            node->position = position;
    } else {
        TaskRecord& t = TaskBuffer;
        Copy(node->owner, sizeof node->owner, std::string(t.owner, strnlen(t.owner, sizeof t.owner)).c_str());
        entry = t.entry;
        node->kind = kind;
        node->date = t.taskDateValue;
        node->time = t.taskTimeValue;
        std::memcpy(node->code, t.code, sizeof node->code);
        node->code[3] = '\0';
        node->done = t.taskFlag;
        Copy(node->text, sizeof node->text, std::string(t.text, strnlen(t.text, sizeof t.text)).c_str());
        node->fieldNumber = TaskFieldNumber(t);
        node->typeValue = TaskTypeValue(t);
        node->alarm = t.alarmFlag;
        node->icon = TaskActivityIcon(t);
        node->shareGroup = 0;
        if (takePosition) {
            std::uint32_t position = 0;
            CurrentTaskPosition(&position);
            node->position = static_cast<std::int32_t>(position);
        }
    }
    std::memcpy(node->entryId, entry.IDentification, sizeof entry.IDentification);
    node->entryId[sizeof node->entryId - 1] = '\0';
    node->contactNumber = entry.Contact_Number;
    // Cleared first, so a row refilled from a record without an entry does not keep the names of
    // the former one.
    node->nameLine[0] = node->companyLine[0] = node->contactLine[0] = '\0';
    if (entry.IDentification[0]) {
        EntryDisplayNames names;
        GetEntryDisplayNamesKeepingPlace(entry, &names);
        Copy(node->nameLine, sizeof node->nameLine, names.name.c_str());
        Copy(node->companyLine, sizeof node->companyLine, names.company.c_str());
        Copy(node->contactLine, sizeof node->contactLine, names.phone.c_str());
    }
    return node;
}

// Hands the row over to the list. If the list cannot take it, the row is freed here, so the caller
// must not use it after a null result. A null row is let through, which lets callers pass on a
// failed allocation unchecked.
ItemNode* AppendEntryTaskRow(EntryTaskNode* row)
{
    if (!row) return nullptr;
    ItemNode* node = AppendItem(row->nameLine, row);
    if (!node) FreeMemory(row);
    return node;
}

// Looks for a row that matches the task in TaskBuffer in kind, field, contact, entry and date. The
// entry is compared without regard to case, as in EntryRule.
bool EntryTaskListHasTask()
{
    TaskRecord& task = TaskBuffer;
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
        const EntryTaskNode* row = EntryTaskRow(node);
        if (!row || row->kind != TaskKindOf(task) || row->fieldNumber != TaskFieldNumber(task) ||
            row->contactNumber != task.entry.Contact_Number ||
            strncasecmp(row->entryId, task.entry.IDentification, sizeof task.entry.IDentification) != 0)
            continue;
        if (CompareDates(row->date, task.taskDateValue) == 0 || CompareDates(row->secondDate, task.taskDateValue) == 0)
            return true;
    }
    return false;
}

// The owner's user record is read afresh on each call, so a changed privacy setting takes effect
// at once. An owner whose record cannot be read counts as closed.
bool CanSeeUsersAppointments(const char* owner)
{
    if (OwnedByCurrentUser(owner)) return true;
    // A buffer of our own: the shared user buffer keeps the logged-in user's settings.
    UserFileRecord record{};
    // One byte more than the owner field and zeroed, so that an id of the full 12 characters still
    // ends in a zero.
    char name[kOwnerFieldSize + 1] = {};
    std::strncpy(name, owner, kOwnerFieldSize);  // a field of 12 or a shorter text
    if (GetUserFileRecord(kUsersFile, name, kUserRecordKind, 0, &record) != 0) return false;
    const int scope = record.user.calendarPrivacy;
    if (scope == kCalendarScopeEveryone) return true;
    return scope == kCalendarScopeMaster && CollateCompare(CurrentUserId, MasterUserName) == 0;
}

// Adds to whatever the list already holds, so the caller must empty it first or rows will double.
// Stored tasks have to be loaded before reminder dates, because AddReminderRow checks against
// them. The result counts the whole list.
int LoadEntryTaskItems(const EntryTaskSubject& subject, CalendarDate today)
{
    LoadTasks(subject);
    LoadAppointments(subject);
    // Field values are found by their entry, so a subject without an identification has no
    // reminders to look for.
    if (subject.entry.IDentification[0]) LoadReminderDates(subject, today);
    Resort();
    return GetItemCount();
}

// Sorts by the chosen column, then by date and time, then by position, which keeps rows with equal
// values in a steady order. Two unstored reminders of the same moment still compare as equal, as
// both have position 0.
int CompareEntryTaskRows(const ItemNode* a, const ItemNode* b, int column)
{
    const EntryTaskNode* x = EntryTaskRow(a);
    const EntryTaskNode* y = EntryTaskRow(b);
    // Items without a row come before those with one.
    if (!x || !y) return x ? 1 : (y ? -1 : 0);
    const auto byMoment = [&]() {
        if (const int d = CompareDates(x->date, y->date)) return d;
        return CompareClockTimes(x->time, y->time);
    };
    int result = 0;
    switch (column) {
    case 0: result = CompareDates(x->date, y->date); break;
    case 1: result = CompareClockTimes(x->time, y->time); break;
    case 2: result = CollateCompare(x->code, y->code); break;
    case 3: result = CollateCompare(x->text, y->text); break;
    case 4: result = CollateCompare(x->nameLine, y->nameLine); break;
    case 5: result = CollateCompare(x->companyLine, y->companyLine); break;
    case 6: result = CollateCompare(x->contactLine, y->contactLine); break;
    // Gives -1, 0 or 1, so open rows come before done ones.
    case 7: result = (x->done != 0) - (y->done != 0); break;
    case 8: result = CollateCompare(x->owner, y->owner); break;
    default: break;
    }
    if (result == 0) result = byMoment();
    // Compares instead of subtracting, so that large positions cannot overflow.
    if (result == 0) result = (x->position > y->position) - (x->position < y->position);
    return result;
}

int CompareEntryTaskItems(const ItemNode* a, const ItemNode* b) { return CompareEntryTaskRows(a, b, GetItemSortColumn()); }

std::string EntryTaskCellText(const ItemNode* node, int column)
{
    const EntryTaskNode* row = EntryTaskRow(node);
    if (!row) return {};
    char text[kDateTextSize] = {};
    switch (column) {
    case 0: FormatDateText(text, row->date.year, row->date.month, row->date.day, 1); return text;
    case 1:
        // Midnight stands for no time, so the cell stays empty; the seconds are not looked at.
        if (row->time.hour == 0 && row->time.minute == 0) return {};
        FormatTimeText(text, row->time.hour, row->time.minute, row->time.second, 0);
        return text;
    case 2: return row->code;
    case 3: return row->text;
    case 4: return row->nameLine;
    case 5: return row->companyLine;
    case 6: return row->contactLine;
    case 7: return row->done ? "X" : "";
    case 8: return row->owner;
    default: return {};
    }
}

// Adds the width for the date to a fixed set of offsets. With the long date and one user, edge 2
// is 21 + 17 = 38; with the compact date and several users it is 11 + 16 = 27.
void EntryTaskColumnEdges(bool compactDate, bool severalUsers, int edges[kEntryTaskColumnCount])
{
    static constexpr int kSeveral[kEntryTaskColumnCount] = {0, 11, 16, 27, 41, 59, 71, 76, 87};
    // The last two offsets are equal, which leaves no room between them when there is just one
    // user. Both layouts end at the same offset, 87.
    static constexpr int kOne[kEntryTaskColumnCount] = {0, 11, 17, 33, 47, 65, 82, 87, 87};
    const int w = compactDate ? 11 : 21;
    for (int c = 0; c < kEntryTaskColumnCount; ++c) edges[c] = w + (severalUsers ? kSeveral[c] : kOne[c]);
}

void SetEntryTaskItemState(int state, std::int32_t position)
{
    // Position 0 is shared by all reminders not yet stored, so it would mark every one of them.
    if (position == 0) return;
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (EntryTaskNode* row = EntryTaskRow(node); row && row->position == position) row->state = state;
}

// Carries out the marks set on rows and reports whether there were any. Rereading goes through the
// shared buffers, so their content is saved first; callers such as EditEntryTaskRow go on using
// AppointmentBuffer afterwards.
bool ApplyEntryTaskItemStates()
{
    bool changed = false;
    const AppointmentRecord keptAppointment = AppointmentBuffer;
    TaskBufferCopy keptTask;
    for (ItemNode* node = GetFirstItem(); node;) {
        // Taken before the item can be deleted, since the link is gone with it.
        ItemNode* next = node->next;
        EntryTaskNode* row = EntryTaskRow(node);
        if (row && row->state == kEntryTaskStateRemove) {
            DeleteItem(node);
            changed = true;
        } else if (row && row->state == kEntryTaskStateRebuild) {
            // A row whose record can no longer be read is dropped instead of being left with old
            // data.
            if (!RereadRow(row)) DeleteItem(node);
            else row->state = kEntryTaskStateShown;
            changed = true;
        }
        node = next;
    }
    AppointmentBuffer = keptAppointment;
    if (changed) Resort();
    return changed;
}

void RefreshEntryTaskItems(std::int32_t position)
{
    if (position == 0) return;
    SetEntryTaskItemState(kEntryTaskStateRebuild, position);
    ApplyEntryTaskItemStates();
}

// AppointmentBuffer must still hold the changed appointment, as its share group is taken from
// there. The row at the given position is left out because the caller updates that one itself.
bool RefreshSharedAppointmentRows(std::int32_t position)
{
    const std::uint16_t group = AppointmentBuffer.shareGroup;
    if (group == 0) return false;
    bool any = false;
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
        EntryTaskNode* row = EntryTaskRow(node);
        if (row && row->kind == kEntryTaskAppointmentKind && row->shareGroup == group && row->position != position) {
            row->state = kEntryTaskStateRebuild;
            any = true;
        }
    }
    return any && ApplyEntryTaskItemStates();
}

// Each row is reread under a lock before it is completed. A locked record or a cancelled question
// ends the run, but rows finished before that stay completed and still get their follow-up
// question.
bool CompleteEntryTaskRows(HWND owner, const std::vector<ItemNode*>& rows)
{
    bool changed = false;
    bool stop = false;
    // Holds the position and whether it is an appointment. Positions are kept rather than items,
    // so the questions at the end do not depend on rows that may have gone by then.
    std::vector<std::pair<std::int32_t, bool>> followUps;
    for (ItemNode* node : rows) {
        EntryTaskNode* row = EntryTaskRow(node);
        if (!row || row->done) continue;
        if (row->kind == kEntryTaskReminderKind && row->position == 0) {
            // A reminder not stored yet becomes a done task of its own.
            TaskFromRow(*row);
            // The alarm is switched off before the insert, so the done task is stored without one.
            TaskBuffer.alarmFlag = 0;
            row->alarm = 0;
            AddHistoryNote(kHistoryTask, TaskBuffer.text, TaskBuffer.entry.IDentification,
                           TaskBuffer.entry.Contact_Number, "", TaskBuffer.taskDateValue, TaskBuffer.taskTimeValue, 0,
                           nullptr);
            TaskBuffer.taskFlag = 1;
            // From here on the row stands for a stored task. When the insert fails the position is
            // 0 again, and the row stays an open reminder.
            row->position = InsertTask();
            if (row->position == 0) {
                ShowInfoMessage(kRecordUnreadableMessage);
                continue;
            }
            row->done = 1;
            changed = true;
            followUps.emplace_back(row->position, false);
            continue;
        }
        const bool appointment = row->kind == kEntryTaskAppointmentKind;
        if (appointment && !MayChangeAppointmentOf(row->owner)) continue;
        int status = appointment ? ReadAppointmentAt(row->position, kLockNoWait)
                                 : ReadTaskAt(static_cast<std::uint32_t>(row->position), kLockNoWait);
        // A task of another user is never changed from here, whatever the row says.
        if (status == 0 && !appointment && !OwnedByCurrentUser(TaskBuffer.owner)) {
            UnlockAllTasks();
            continue;
        }
        // Another station or window holds the record; the read does not wait for it, and this row
        // and those after it are left as they are.
        if (Locked(status)) break;
        if (Gone(status)) {
            ShowInfoMessage(kRecordGoneMessage);
            DeleteItem(node);
            continue;
        }
        if (status != 0) {
            // The row is not shown done for a record that was not written.
            ShowInfoMessage(kRecordUnreadableMessage);
            continue;
        }
        if (appointment) {
            // 0 cancels the whole run. An appointment on its own, or one for which no question is
            // installed, goes ahead with 1.
            int scope = 1;
            if (SharedOrRepeating(AppointmentBuffer) && seams.askChangeScope) scope = seams.askChangeScope(owner);
            if (scope == 0) {
                UnlockAll(kAppointmentFile);
                break;
            }
            // False when the record was already done, for example completed elsewhere since the
            // list was filled. The row is then still shown as done, but no follow-up is offered.
            const bool newly =
                CompleteAppointmentBuffer(row->text, row->entryId, row->contactNumber, row->date, row->time);
            if (newly) row->alarm = 0;
            UpdateHotlistAppointment(kHotlistRowRebuild, row->position);
            if (SharedOrRepeating(AppointmentBuffer) && seams.carryChange) {
                // The other appointments are changed first and their rows reread afterwards; the
                // other way round the rows would show the old state.
                seams.carryChange(owner, scope);
                RefreshSharedAppointmentRows(row->position);
            }
            if (newly) followUps.emplace_back(row->position, true);
        } else {
            const bool newly = CompleteTaskBuffer();
            if (newly) row->alarm = 0;
            UpdateHotlistTask(kHotlistRowRebuild, row->position);
            if (newly) followUps.emplace_back(row->position, false);
        }
        row->done = 1;
        changed = true;
    }
    ApplyEntryTaskItemStates();
    // Sorted even when no row was marked, because done was set directly on the rows above and may
    // be the sort column.
    Resort();
    const bool several = rows.size() > 1;
    // Asked once all rows are finished and the list is in order. One stop flag is passed along to
    // every question of the run.
    for (const auto& [position, appointment] : followUps) {
        const auto at = static_cast<std::uint32_t>(position);
        if (!appointment) AskScheduleFollowUpTask(owner, HWND(), HWND(), true, several, at, &stop);
        else if (seams.askFollowUp) seams.askFollowUp(owner, several, at, &stop);
    }
    if (changed && seams.calendarChanged) seams.calendarChanged();
    return changed;
}

// Scope 0 does nothing, 2 deletes the records too, and any other value only takes the rows off the
// list. A locked record or a cancelled deletion ends the loop with that row and the later ones
// still listed.
bool DeleteEntryTaskRows(HWND owner, const std::vector<ItemNode*>& rows, int scope)
{
    if (scope == 0) return false;
    const bool deleteRecords = scope == 2;
    const bool deleteFieldValues = DeletesReminderFieldValues();
    bool changed = false;
    for (ItemNode* node : rows) {
        EntryTaskNode* row = EntryTaskRow(node);
        if (!row) continue;
        if (deleteRecords) {
            if (row->kind == kEntryTaskAppointmentKind) {
                if (!MayChangeAppointmentOf(row->owner)) continue;
                const int status = ReadAppointmentAt(row->position, kLockNoWait);
                if (Locked(status)) break;
                if (status == 0) {
                    int deleted = 0;
                    // The result steers what follows: 0 leaves the deletion to the code below, -1
                    // stops with the row kept, -2 removes this row and then stops, and any other
                    // value means the record needs no deletion here.
                    const int handled = SharedOrRepeating(AppointmentBuffer) && seams.deleteAppointment
                                            ? seams.deleteAppointment(owner, row->owner, &deleted)
                                            : 0;
                    if (handled == -1) break;
                    TouchEntryRecord(kAppointmentDeleted, AppointmentBuffer.entry.IDentification,
                                     AppointmentBuffer.entry.Contact_Number, 0);
                    if (handled == 0) {
                        std::uint32_t length = kAppointmentRecordSize;
                        char key[64] = {};
                        // The key is empty: the record meant is the one ReadAppointmentAt has just
                        // made current in the file.
                        DeleteRecord(kAppointmentFile, &AppointmentBuffer, &length, key, 0, MainFileTable());
                    }
                    UpdateHotlistAppointment(kHotlistRowRemove, row->position);
                    changed = true;
                    if (handled == -2) {
                        DeleteItem(node);
                        break;
                    }
                }
            } else if (row->position != 0) {
                const int status = ReadTaskAt(static_cast<std::uint32_t>(row->position), kLockNoWait);
                if (Locked(status)) break;
                if (status == 0 && OwnedByCurrentUser(TaskBuffer.owner)) {
                    DeleteTaskBuffer();
                    UpdateHotlistTask(kHotlistRowRemove, row->position);
                    changed = true;
                }
            }
            // Applies to stored and unstored reminders alike. While the field value remains,
            // LoadReminderDates would build the reminder again the next time the list is filled.
            if (row->kind == kEntryTaskReminderKind && deleteFieldValues) {
                if (DeleteEntryReminderFieldValue(*row) == 0) changed = true;
            }
        }
        DeleteItem(node);
    }
    ApplyEntryTaskItemStates();
    // The loop can be left with locks still held, so all three files are released here, whichever
    // way it ended.
    UnlockAll(kFieldValueFile);
    UnlockAllTasks();
    UnlockAll(kAppointmentFile);
    Resort();
    if (changed && seams.calendarChanged) seams.calendarChanged();
    return changed;
}

// Passes the row on in the form the hotlist uses, with just the entry, contact, field and date
// filled in. Returns 0 when the value was deleted.
int DeleteEntryReminderFieldValue(const EntryTaskNode& row)
{
    HotlistItem item{};
    std::memcpy(item.entryId, row.entryId, sizeof item.entryId);
    item.contactNumber = row.contactNumber;
    item.fieldNumber = row.fieldNumber;
    item.date = row.date;
    return DeleteReminderFieldValue(item);
}

// Returns true only when something was stored. The three branches cover a reminder not stored yet,
// an appointment and a stored task; they meet again below to sort the list and offer a follow-up.
bool EditEntryTaskRow(HWND owner, ItemNode* node)
{
    EntryTaskNode* row = EntryTaskRow(node);
    if (!row) return false;
    bool changed = false;
    bool completedNow = false;
    std::int32_t position = row->position;
    if (row->kind == kEntryTaskReminderKind && row->position == 0) {
        TaskFromRow(*row);
        // Nothing has been written so far, so leaving the dialog without confirming keeps the
        // reminder as it was.
        if (RunTaskDialog(owner, kTaskDialogEdit, true, false, false) != 1) return false;
        position = InsertTask();
        if (position == 0) return false;
        MakeEntryTaskNode(row, TaskKindOf(TaskBuffer), false);
        row->position = position;
        changed = true;
        // There is no earlier state to compare with, so a new task marked done in the dialog
        // counts as completed now.
        completedNow = TaskBuffer.taskFlag != 0;
    } else if (row->kind == kEntryTaskAppointmentKind) {
        if (!seams.editAppointment || !MayChangeAppointmentOf(row->owner)) return false;
        const int status = ReadAppointmentAt(row->position, kLockNoWait);
        if (Gone(status)) {
            ShowInfoMessage(kRecordGoneMessage);
            UnlockAll(kAppointmentFile);
            return false;
        }
        if (status != 0) {
            ShowInfoMessage(kRecordUnreadableMessage);
            return false;
        }
        // Noted before the editor can change the buffer, so that editing an appointment already
        // done does not offer a follow-up again.
        const bool wasDone = AppointmentBuffer.completed != 0;
        char ownerId[sizeof row->owner];
        std::memcpy(ownerId, row->owner, sizeof ownerId);
        if (seams.editAppointment(owner, ownerId) == 1) {
            MakeEntryTaskNode(row, kEntryTaskAppointmentKind, false);
            // MakeEntryTaskNode took the position of whatever record the editor left current, so
            // the row's own position is put back.
            row->position = position;
            UpdateHotlistAppointment(kHotlistRowRebuild, position);
            RefreshSharedAppointmentRows(position);
            changed = true;
            // AppointmentBuffer still describes this appointment although other rows may have been
            // reread, because ApplyEntryTaskItemStates restores it.
            completedNow = !wasDone && AppointmentBuffer.completed != 0;
        }
        UnlockAll(kAppointmentFile);
    } else {
        const int status = ReadTaskAt(static_cast<std::uint32_t>(row->position), kLockNoWait);
        if (status == 0 && !OwnedByCurrentUser(TaskBuffer.owner)) {
            UnlockAllTasks();
            return false;
        }
        if (Gone(status)) {
            ShowInfoMessage(kRecordGoneMessage);
            UnlockAllTasks();
            return false;
        }
        if (status != 0) {
            ShowInfoMessage(kRecordUnreadableMessage);
            return false;
        }
        const bool wasDone = TaskBuffer.taskFlag != 0;
        // The task is written only after the dialog was confirmed, and the row is refilled only
        // after the write succeeded, so it does not show unsaved values.
        if (RunTaskDialog(owner, kTaskDialogEdit, true, false, false) == 1 && UpdateTaskBuffer() == 0) {
            MakeEntryTaskNode(row, TaskKindOf(TaskBuffer), false);
            row->position = position;
            UpdateHotlistTask(kHotlistRowRebuild, position);
            changed = true;
            completedNow = !wasDone && TaskBuffer.taskFlag != 0;
        }
        UnlockAllTasks();
    }
    // Read before the pending marks are applied, since that may delete the row. After this point
    // the row is not used again.
    const bool appointment = row->kind == kEntryTaskAppointmentKind;
    ApplyEntryTaskItemStates();
    Resort();
    // Asked after the locks are released, so no record stays locked while the user decides.
    if (completedNow) {
        bool stop = false;
        if (appointment && seams.askFollowUp)
            seams.askFollowUp(owner, false, static_cast<std::uint32_t>(position), &stop);
        else if (!appointment)
            AskScheduleFollowUpTask(owner, HWND(), HWND(), true, false, static_cast<std::uint32_t>(position), &stop);
    }
    if (changed && seams.calendarChanged) seams.calendarChanged();
    return changed;
}

// Returns the new item, which belongs to the list, or null when the dialog was not confirmed or
// the insert failed. Null also comes back if memory ran out for the row, although the task itself
// is then stored.
ItemNode* NewEntryTask(HWND owner, const EntryTaskSubject& subject)
{
    InitTaskRecord(&TaskBuffer);
    std::strncpy(TaskBuffer.owner, CurrentUserId, sizeof TaskBuffer.owner);
    TaskBuffer.taskDateValue = TaskBuffer.secondDateValue = GetTodayDate();
    TaskBuffer.entry = subject.entry;
    // The entry is given, not merely left in the buffer: a new task the screen
    // was not told of starts unlinked, and would leave the entry's list on its
    // next opening.
    if (RunTaskDialog(owner, kTaskDialogNew, true, false, TaskHasEntry(TaskBuffer)) != 1) return nullptr;
    const std::int32_t position = InsertTask();
    if (position == 0) return nullptr;
    // Tested again because the dialog may have changed the entry or taken it away.
    if (TaskHasEntry(TaskBuffer))
        TouchEntryRecord(kEntryChangeTaskAdded, TaskBuffer.entry.IDentification, TaskBuffer.entry.Contact_Number, 0);
    AddNewTaskToHotlist(position);
    EntryTaskNode* row = MakeEntryTaskNode(nullptr, TaskKindOf(TaskBuffer), false);
    if (row) row->position = position;
    ItemNode* node = AppendEntryTaskRow(row);
    Resort();
    if (seams.calendarChanged) seams.calendarChanged();
    return node;
}
