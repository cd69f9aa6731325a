/*
 * Carries out what the user does to Hotlist rows: open, edit, add, delete, take off the list,
 * complete and give a new code. A row holds the file position of its task or appointment. An
 * operation reads that record with a lock into the shared TaskBuffer or AppointmentBuffer, changes
 * and writes it there, then brings the row in step. ListRun lends the window's list to the
 * operation and gives it back at the end of its block, before follow-up questions are asked.
 * Repeating and shared appointments, and news of changes, go through the calendar's callbacks.
 */
#include "tasks/hotlist_operations.h"

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "addressbook/windows/history_notes.h"
#include "core/error_report.h"
#include "addressbook/list/open_files.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "core/busy_windows.h"
#include "core/text_store.h"
#include "framework/list_busy.h"
#include "framework/list_window.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "preferences/user_field_lists.h"
#include "tasks/hotlist_dialogs.h"
#include "tasks/hotlist_rows.h"
#include "tasks/hotlist_upkeep.h"
#include "tasks/hotlist_window.h"
#include "tasks/task_buffer.h"
#include "tasks/task_dialog.h"

namespace {

constexpr int kAppendFailed = 32774;
constexpr int kNewCodeBusyText = 561;
constexpr int kCancelToStopText = 400;
constexpr int kStatusGone = 43;
constexpr int kStatusGoneToo = 82;
constexpr int kStatusLocked = 84;
constexpr int kStatusLockedToo = 85;
// Change kinds of an entry for its tasks and appointments.
constexpr std::uint32_t kTaskChanged = 0x10000;
constexpr std::uint32_t kTaskDeleted = 0x20000;
constexpr std::uint32_t kAppointmentChanged = 0x80000;
constexpr std::uint32_t kAppointmentDeleted = 0x100000;
constexpr std::uint16_t kShareGroupNone = 0;

// The user's task options (the rights word at 998): flag 8 deletes a reminder's
// field value with its task.
constexpr int kTaskOptionsWord = 2;
constexpr int kDeleteReminderValueOption = 8;
constexpr std::uint8_t kAnnualDateAttribute = 1;
constexpr std::uint16_t kReminderRole = 1;

// Stand in for the two built-in question screens when set; null runs the screen.
TaskCodeAsker codeAsker = nullptr;
DeleteScopeAsker scopeAsker = nullptr;
// Callbacks into the calendar. Each may be unset, so it is tested before it is called.
HotlistCalendarSeams calendarSeams;

// Kept apart from Gone because the runs over rows react differently: a locked record stops the run
// and keeps its row, a gone one costs only its row.
bool Locked(int status) { return status == kStatusLocked || status == kStatusLockedToo; }
bool Gone(int status) { return status == kStatusGone || status == kStatusGoneToo; }
// Not a record manager status: the record belongs to another user.
constexpr int kStatusNotOwned = -2;

// Releases the locks by file, not by record, so a caller can clean up without knowing which row it
// stopped at.
void UnlockAll(DataFileNumber file)
{
    std::uint32_t none = 0;
    std::uint32_t length = sizeof none;
    UnlockRecord(file, &none, &length, rm::kUnlockAll, MainFileTable());
}

// A row's task or appointment read by position with the row's lock. A record the
// logged-in user does not own is not read for him, whatever asked for it: the
// Hotlist lists only his own, and an operation reached another way must not
// change another user's.
int ReadTask(std::int32_t position, int lock)
{
    // Cleared first so that nothing of the previous record is left behind a failed or shorter
    // read.
    std::memset(&TaskBuffer, 0, sizeof TaskBuffer);
    const int status = ReadTaskAt(static_cast<std::uint32_t>(position), lock);
    if (status != 0 || OwnedByCurrentUser(TaskBuffer.owner)) return status;
    // The read has already taken the lock. It is given back here because callers go on after a
    // nonzero status without unlocking.
    UnlockAllTasks();
    return kStatusNotOwned;
}

// Reads by physical position, which the direct read expects in the first four bytes of the data
// buffer. The record then overwrites it. As in ReadTask, a record of another user is released and
// reported as kStatusNotOwned.
int ReadAppointment(std::int32_t position, int lock)
{
    std::memset(&AppointmentBuffer, 0, sizeof AppointmentBuffer);
    std::memcpy(&AppointmentBuffer, &position, sizeof position);
    std::uint32_t length = kAppointmentRecordSize;
    char key[64] = {};
    const int status = GetRecordDirect(kAppointmentFile, &AppointmentBuffer, &length, key, 0, lock, MainFileTable());
    if (status != 0 || OwnedByCurrentUser(AppointmentBuffer.owner)) return status;
    UnlockAll(kAppointmentFile);
    return kStatusNotOwned;
}

// Writes AppointmentBuffer over the record last read. The key is blank and names no record, so the
// file's place must not move between ReadAppointment and this call.
int WriteAppointment()
{
    std::uint32_t length = kAppointmentFilePart;
    char key[64] = {};
    return UpdateRecord(kAppointmentFile, &AppointmentBuffer, &length, key, 0, MainFileTable());
}

// A shared or repeating appointment is written with its copies and series,
// which the calendar writes.
bool SharedOrRepeating(const AppointmentRecord& appointment)
{
    return appointment.shareGroup != kShareGroupNone || appointment.recurrenceId != 0;
}

// Works on AppointmentBuffer, so the record must have been read first. A plain appointment, or a
// calendar without the callback, gives 1 with no question; callers take 0 as a cancel and stop
// before writing.
int AskChangeScope(HWND owner)
{
    if (!SharedOrRepeating(AppointmentBuffer) || !calendarSeams.askChangeScope) return 1;
    return calendarSeams.askChangeScope(owner);
}

// After a completion or a new code was written to AppointmentBuffer's record.
bool CarryChange(HWND owner, int scope)
{
    if (!SharedOrRepeating(AppointmentBuffer) || !calendarSeams.carryChange) return false;
    return calendarSeams.carryChange(owner, scope);
}

// The rows a run works on: the marked ones, else the current one.
std::vector<ItemNode*> RowsToWork(ListWindowData* window)
{
    std::vector<ItemNode*> rows;
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (node->flags & kItemMarked) rows.push_back(node);
    if (rows.empty() && window && window->current) rows.push_back(window->current);
    return rows;
}

// Called after rows were appended or changed, when the list's sorted mark no longer holds. The
// mark is dropped before the sort is asked for.
void Resort()
{
    SetItemListSorted(0);
    SortItemList(&CompareHotlistItems);
}

// Borrows the list window's list for a run over its rows.
class ListRun {
 public:
    // Puts the present item list aside, then makes the window's list the working one. Callers must
    // test ok before touching rows; window stays null if either step fails.
    explicit ListRun(HWND list) : list_(list)
    {
        ok = PushItemList() != 0;
        if (!ok) {
            ReportError(32772, 0, 2);
            return;
        }
        window = LoadListWindowList(list);
        ok = window != nullptr;
    }
    // Gives the list back in a fixed order: the rows are stored in the window and drawn while they
    // are still the working list, and only then is the earlier list brought back.
    ~ListRun()
    {
        if (window) {
            StoreListWindowList(list_);
            UpdateListWindow(list_, window->current, true, true);
        }
        if (ok || window) {
            if (!PopItemList()) ReportError(32773, 0, 1);
        }
        UpdateHotlistTitle(1);
    }
    // A copy would store and pop the list a second time when destroyed.
    ListRun(const ListRun&) = delete;
    ListRun& operator=(const ListRun&) = delete;

    bool ok = false;
    // Its current and topNode point into the borrowed list, so rows must be deleted through
    // DeleteRow, which moves them off the node.
    ListWindowData* window = nullptr;

 private:
    HWND list_;
};

// Frees the row, so neither the node nor its item may be used afterwards. If it was current, the
// next row takes over, else the previous: with A, B, C and C current, B becomes current. Deleting
// the last remaining row leaves current null.
void DeleteRow(ListWindowData* window, ItemNode* node)
{
    if (window->current == node) window->current = node->next ? node->next : node->previous;
    if (window->topNode == node) window->topNode = nullptr;
    DeleteItem(node);
}

// Puts a new row under `name` in the old one's place as the current row, with
// the old one's marks.
bool ReplaceRow(ListWindowData* window, ItemNode* old, const std::string& name, HotlistItem* item)
{
    // Copied now because DeleteRow frees the old node.
    const std::uint8_t flags = old->flags;
    DeleteRow(window, old);
    ItemNode* node = AppendHotlistRow(name, item);
    // The old row is gone by now, so a failed append leaves the list one row shorter. The edit
    // functions pass this on as a result of 0.
    if (!node) {
        ReportError(kAppendFailed, 0, 2);
        return false;
    }
    node->flags = flags;
    window->current = node;
    return true;
}

// Puts the row for TaskBuffer in the old one's place as the current row.
bool RebuildTaskRow(ListWindowData* window, ItemNode* old, std::int32_t position)
{
    EntryDisplayNames names;
    // The names are taken over from the old row without reading the entry again. A task with no
    // entry gets blank ones.
    if (TaskBuffer.entry.IDentification[0]) {
        const HotlistItem* item = HotlistRow(old);
        names.name = old->name;
        names.company = item->companyLine;
        names.phone = item->phoneLine;
    }
    // The new item is built before ReplaceRow is entered, while the old row still exists.
    return ReplaceRow(window, old, names.name, MakeTaskHotlistItem(TaskBuffer, position, names));
}

// Reads the record of the list's current row by its position with the row's
// lock: the row, or null when there is none or its record could not be read (a
// row whose record is gone leaves the list).
ItemNode* ReadCurrentRow(ListRun& run, int (*read)(std::int32_t position, int lock), std::int32_t* position)
{
    if (!run.ok || !run.window->current) return nullptr;
    ItemNode* row = run.window->current;
    *position = HotlistRow(row)->position;
    const int status = read(*position, kLockNoWait);
    // The record was deleted elsewhere since the list was filled, so the row has nothing left to
    // show.
    if (Gone(status)) {
        ShowInfoMessage(kRecordGoneMessage);
        DeleteRow(run.window, row);
        return nullptr;
    }
    // Also reached for a locked record and for one that belongs to another user. The row stays,
    // since its record still exists.
    if (status != 0) {
        ShowInfoMessage(kRecordUnreadableMessage);
        return nullptr;
    }
    return row;
}

// Puts the row for AppointmentBuffer in the old one's place as the current row,
// under the names of the entry it now links to.
bool RebuildAppointmentRow(ListWindowData* window, ItemNode* old, std::int32_t position)
{
    EntryDisplayNames names;
    GetEntryDisplayNamesKeepingPlace(AppointmentBuffer.entry, &names);
    return ReplaceRow(window, old, names.name, MakeAppointmentHotlistItem(AppointmentBuffer, position, names));
}

void AppointmentsChanged()
{
    if (calendarSeams.appointmentsChanged) calendarSeams.appointmentsChanged();
}

void TasksChanged()
{
    if (calendarSeams.tasksChanged) calendarSeams.tasksChanged();
}

}  // namespace

void SetHotlistCalendarSeams(const HotlistCalendarSeams& seams) { calendarSeams = seams; }
const HotlistCalendarSeams& GetHotlistCalendarSeams() { return calendarSeams; }

bool DeletesReminderFieldValues()
{
    // Tests a single bit of the word: a value of 12 (8 + 4) says yes, a value of 4 says no.
    return (UserRecordBuffer.user.rights[kTaskOptionsWord] & kDeleteReminderValueOption) != 0;
}

// Walks the definitions in role order, from the first with the reminder role until the role
// changes or `each` returns false. The definition is one static record that the next read
// overwrites, so `each` must copy what it wants to keep and must not move the place in the
// definition file.
void ForEachReminderField(const std::function<bool(const DefinitionRecord& definition, bool annual)>& each)
{
    static DefinitionRecord definition;
    char key[64] = {};
    std::memcpy(key, &kReminderRole, sizeof kReminderRole);
    std::uint32_t length = kDefinitionRecordSize;
    for (int status =
             GetRecord(rm::kGetEqual, kDefinitionFile, &definition, &length, key, 2, kNoLock, MainFileTable());
         status == 0 && definition.role == kReminderRole;
         status = GetRecord(rm::kGetNext, kDefinitionFile, &definition, &length, key, 2, kNoLock, MainFileTable())) {
        // A read sets length to the size it returned, so it is put back to full size for the next
        // one. This stands before the `continue` so that skipped definitions reset it too.
        length = kDefinitionRecordSize;
        if (definition.kind != kFieldDefinition) continue;
        // Only the low byte of the format decides: 0x0201 gives 1 and is annual, 0x0102 gives 2
        // and is not.
        if (!each(definition, (definition.valueFormat & 0xFF) == kAnnualDateAttribute)) return;
    }
}

// Returns 0 only when the value was deleted. It gives -1 when the files or the value cannot be had
// or the date no longer matches, and the record manager's status when the delete itself fails.
int DeleteReminderFieldValue(const HotlistItem& row)
{
    OpenFiles files{kFieldValueFile, kDefinitionFile};
    if (!files.ok) return -1;
    static DefinitionRecord definition;
    char key[80] = {};
    const std::uint16_t kind = kFieldDefinition;
    // The definition key is the kind in bytes 0 and 1, then the field number in bytes 2 and 3.
    std::memcpy(key, &kind, 2);
    std::memcpy(key + 2, &row.fieldNumber, 2);
    std::uint32_t length = kDefinitionRecordSize;
    // If the definition cannot be read, the field counts as not annual, so the year must match as
    // well before anything is deleted.
    const bool annual = GetRecord(rm::kGetEqual, kDefinitionFile, &definition, &length, key, 0, kNoLock,
                                  MainFileTable()) == 0 &&
                        (definition.valueFormat & 0xFF) == kAnnualDateAttribute;
    static FieldValueRecord value;
    // The buffer is used again for the value's key: entry id from byte 0, contact number at 24,
    // field number at 26. Clearing it removes the definition key.
    std::memset(key, 0, sizeof key);
    std::memcpy(key, row.entryId, sizeof row.entryId);
    std::memcpy(key + 24, &row.contactNumber, 2);
    std::memcpy(key + 26, &row.fieldNumber, 2);
    length = kFieldValueRecordSize;
    if (GetRecord(rm::kGetEqual, kFieldValueFile, &value, &length, key, 0, kLockNoWait, MainFileTable()) != 0)
        return -1;
    // An annual value keeps the year it was entered with: its month and day
    // decide, as they decided that the reminder fell on the row's date.
    const CalendarDate stored = value.dateMemory;
    // A stored day of 255 never matches. For a row dated 12 May 2024, an annual value of 12 May
    // 1990 is moved to 2024 and matches; the same value in a field that is not annual differs and
    // stays.
    const bool same = stored.day != 255 &&
                      (annual ? CompareDates(AnnualDateInYear(stored, row.date.year), row.date) == 0
                              : CompareDates(stored, row.date) == 0);
    int result = -1;
    if (same) {
        length = kFieldValueRecordSize;
        result = DeleteRecord(kFieldValueFile, &value, &length, key, 0, MainFileTable());
        // The entry is marked as changed only once its value is really gone.
        if (result == 0) TouchEntryRecord(256, row.entryId, row.contactNumber, 0);
    }
    // Needed when the dates differ too, since the read above locked the value.
    UnlockAll(kFieldValueFile);
    return result;
}

int OpenHotlistItem(HWND host, HWND list, ItemNode** current)
{
    if (!current || !*current) return 0;
    const HotlistItem* item = HotlistRow(*current);
    if (item && IsAppointmentRow(*item)) return EditHotlistAppointment(host, list, current);
    return EditHotlistTask(host, list, current);
}

// Works on the current row of the list it borrows, not on the pointer passed in. Returns -1 in the
// normal case, cancel included, and 0 when there is no editor, no readable row or no new row could
// be made.
int EditHotlistAppointment(HWND host, HWND list, ItemNode**)
{
    if (!calendarSeams.editAppointment) return 0;
    int result = -1;
    std::int32_t position = 0;
    bool completedNow = false;
    bool changed = false;
    {
        // The inner block ends the run, and so gives the window its list back, before the
        // follow-up question and the change notice.
        ListRun run(list);
        ItemNode* row = ReadCurrentRow(run, &ReadAppointment, &position);
        if (!row) return 0;
        // State from before the edit is taken now, because the editor works directly in
        // AppointmentBuffer.
        const bool wasCompleted = AppointmentBuffer.completed != 0;
        const CalendarDate dateBefore = AppointmentBuffer.startDateValue;
        const ClockTime startBefore = AppointmentBuffer.startTimeValue;
        char owner[sizeof AppointmentBuffer.owner];
        std::memcpy(owner, AppointmentBuffer.owner, sizeof owner);
        if (calendarSeams.editAppointment(host) == 1) {
            // The record keeps its owner whatever the editor left in the buffer.
            std::memcpy(AppointmentBuffer.owner, owner, sizeof owner);
            if (WriteAppointment() == 0) {
                changed = true;
                // Only the step from open to completed counts; editing an appointment that was
                // already completed asks for no follow-up.
                completedNow = !wasCompleted && AppointmentBuffer.completed != 0;
                if (!RebuildAppointmentRow(run.window, row, position)) result = 0;
                if (calendarSeams.afterAppointmentEdit) {
                    calendarSeams.afterAppointmentEdit(host, dateBefore, startBefore);
                    // The callback may have used the buffer too, so the owner is put back again.
                    std::memcpy(AppointmentBuffer.owner, owner, sizeof owner);
                    ApplyHotlistItemStates(&run.window->current);
                }
                Resort();
            } else {
                // The row still shows the old values, which are what the file holds.
                ShowInfoMessage(kRecordUnreadableMessage);
            }
        }
        UnlockAll(kAppointmentFile);
    }
    if (completedNow && calendarSeams.askFollowUp) {
        bool stop = false;
        calendarSeams.askFollowUp(host, false, static_cast<std::uint32_t>(position), &stop);
    }
    if (changed) AppointmentsChanged();
    return result;
}

// Takes the same course as EditHotlistAppointment, with the task dialog as the editor and the same
// meaning of 0 and -1.
int EditHotlistTask(HWND host, HWND list, ItemNode**)
{
    int result = -1;
    std::int32_t position = 0;
    bool completedNow = false;
    {
        ListRun run(list);
        ItemNode* row = ReadCurrentRow(run, &ReadTask, &position);
        if (!row) return 0;
        // Read before the dialog, which changes TaskBuffer in place.
        const bool wasCompleted = TaskBuffer.taskFlag != 0;
        if (RunTaskDialog(host, kTaskDialogEdit, false, false, false) == 1) {
            UpdateTaskBuffer();
            if (!RebuildTaskRow(run.window, row, position)) result = 0;
            Resort();
            completedNow = !wasCompleted && TaskBuffer.taskFlag != 0;
            TasksChanged();
        }
        // Reached after a cancelled dialog as well, which would otherwise leave the task locked.
        UnlockAllTasks();
    }
    if (completedNow) {
        bool stop = false;
        AskScheduleFollowUpTask(host, HWND(), HWND(), false, false, static_cast<std::uint32_t>(position), &stop);
    }
    return result;
}

// Stores the task first and borrows the list afterwards, so a list that cannot be borrowed costs
// the row but not the task. It returns -1 whatever happens.
int NewHotlistTask(HWND host, HWND list, ItemNode**, int event)
{
    InitTaskRecord(&TaskBuffer);
    TaskBuffer.taskDateValue = GetTodayDate();
    if (RunTaskDialog(host, event == kListEventDrop ? kTaskDialogNewForEntry : kTaskDialogNew, false, false, false) != 1)
        return -1;
    std::uint32_t length = TaskStoredLength(TaskBuffer);
    char key[64] = {};
    if (InsertRecord(kTaskFile, &TaskBuffer, &length, key, 0, MainFileTable()) != 0) return -1;
    TasksChanged();
    std::uint32_t stored = 0;
    CurrentTaskPosition(&stored);
    const std::int32_t position = static_cast<std::int32_t>(stored);
    ListRun run(list);
    if (!run.ok) return -1;
    EntryDisplayNames names;
    GetEntryDisplayNamesKeepingPlace(TaskBuffer.entry, &names);
    ItemNode* node = AppendHotlistRow(names.name, MakeTaskHotlistItem(TaskBuffer, position, names));
    // On a failed append the current row stays as it was; the task is already in the file.
    if (!node) ReportError(kAppendFailed, 0, 2);
    else run.window->current = node;
    Resort();
    return -1;
}

// The answer of AskDeleteScope steers the run: 0 cancels, 2 deletes the records with their rows,
// and any other value only takes the rows off the list.
int DeleteHotlistItems(HWND list, ItemNode**)
{
    const int scope = AskDeleteScope(GetParent(list));
    if (scope == 0) return -1;
    const bool deleteRecords = scope == 2;
    const bool deleteFieldValues = DeletesReminderFieldValues();
    bool fieldValueDeleted = false;
    bool calendarChanged = false;
    bool tasksChanged = false;
    const HWND owner = GetParent(list);
    {
        ListRun run(list);
        if (!run.ok) return -1;
        BeginFoundBusy(owner);
        int deletedRows = 0;
        for (ItemNode* node : RowsToWork(run.window)) {
            // Cancel stops between rows: the rows not reached keep their records.
            if (PollBusy(list, deletedRows)) break;
            HotlistItem* item = HotlistRow(node);
            if (!item) continue;
            if (deleteRecords) {
                if (IsAppointmentRow(*item)) {
                    const int status = ReadAppointment(item->position, kLockNoWait);
                    // Ends the run with this row and the later ones in place. Other failures, such
                    // as a record already gone, fall through: no record is deleted but the row
                    // goes.
                    if (Locked(status)) break;
                    if (status == 0) {
                        // Copies and series go as the user chooses; 0 leaves the
                        // record to this loop.
                        int deleted = 0;
                        // The result decides the rest: -1 stops with the row kept, 0 has this loop
                        // delete the record, -2 drops the row and then stops, and any other value
                        // drops the row and goes on.
                        const int handled = SharedOrRepeating(AppointmentBuffer) && calendarSeams.deleteAppointment
                                                ? calendarSeams.deleteAppointment(GetParent(list), &deleted)
                                                : 0;
                        if (handled == -1) break;
                        TouchEntryRecord(kAppointmentDeleted, AppointmentBuffer.entry.IDentification,
                                         AppointmentBuffer.entry.Contact_Number, 0);
                        calendarChanged = true;
                        if (handled == 0) {
                            std::uint32_t length = kAppointmentRecordSize;
                            char key[64] = {};
                            DeleteRecord(kAppointmentFile, &AppointmentBuffer, &length, key, 0, MainFileTable());
                        }
                        if (handled == -2) {
                            // Done here because the break skips the common DeleteRow below.
                            DeleteRow(run.window, node);
                            ++deletedRows;
                            break;
                        }
                    }
                } else {
                    const int status = ReadTask(item->position, kLockNoWait);
                    if (Locked(status)) break;
                    if (status == 0) {
                        DeleteTaskBuffer();
                        tasksChanged = true;
                        // Only a reminder row has a field value behind it. The row is deleted
                        // further down, so its item can still be used here.
                        if (item->kind == kHotlistReminderKind && deleteFieldValues &&
                            DeleteReminderFieldValue(*item) == 0)
                            fieldValueDeleted = true;
                    }
                }
            }
            DeleteRow(run.window, node);
            ++deletedRows;
            // The window's own copy must not name the row just freed when the
            // busy window lets it repaint.
            StoreListWindowList(list);
        }
        ApplyHotlistItemStates(&run.window->current);
        EndBusy(owner);
        // A break can leave the loop with a record still locked, so the locks of all three files
        // are released whichever way it ended.
        UnlockAll(kFieldValueFile);
        UnlockAllTasks();
        UnlockAll(kAppointmentFile);
    }
    // The Categories window and the lists showing the field would otherwise go
    // on showing the deleted value until they are next loaded.
    if (fieldValueDeleted) RefreshUserFieldLists();
    // Told once after the run, however many rows were deleted.
    if (calendarChanged) AppointmentsChanged();
    if (tasksChanged) TasksChanged();
    return -1;
}

// Takes rows off the list and leaves their records alone. Unlike the other runs it does not fall
// back to the current row: with nothing marked, nothing happens.
int RemoveMarkedHotlistRows(HWND list)
{
    ListRun run(list);
    if (!run.ok || !HasMarkedItems()) return -1;
    for (ItemNode* node = GetFirstItem(); node;) {
        // Fetched first, because DeleteRow frees the node that holds the link.
        ItemNode* next = node->next;
        if (node->flags & kItemMarked) DeleteRow(run.window, node);
        node = next;
    }
    Resort();
    return -1;
}

int CompleteHotlistItems(HWND list)
{
    bool stop = false;
    // The rows that became completed, in the list's order: position, and whether
    // it is an appointment's.
    std::vector<std::pair<std::int32_t, bool>> followUps;
    bool several = false;
    bool othersChanged = false;
    bool taskCompleted = false;
    {
        ListRun run(list);
        if (!run.ok) return -1;
        std::vector<ItemNode*> rows = RowsToWork(run.window);
        // Counts the chosen rows, not those that end up completed: two marked rows, one of them
        // already done, still make it true.
        several = rows.size() > 1;
        for (ItemNode* node : rows) {
            HotlistItem* item = HotlistRow(node);
            // Rows already done are passed over, so they get no second history note.
            if (!item || item->completed) continue;
            const bool appointment = IsAppointmentRow(*item);
            const int status = appointment ? ReadAppointment(item->position, kLockNoWait)
                                           : ReadTask(item->position, kLockNoWait);
            // Stops here, but rows completed before this one keep their change and still get their
            // follow-up questions.
            if (Locked(status)) break;
            if (Gone(status)) {
                ShowInfoMessage(kRecordGoneMessage);
                DeleteRow(run.window, node);
                continue;
            }
            if (status != 0) {
                // The row is not marked done for a record that was not written.
                ShowInfoMessage(kRecordUnreadableMessage);
                continue;
            }
            if (appointment) {
                // Asked before anything is written, so a cancel leaves this appointment as it was.
                const int scope = AskChangeScope(GetParent(list));
                if (scope == 0) {
                    UnlockAll(kAppointmentFile);
                    break;
                }
                const bool newlyCompleted = CompleteAppointmentBuffer(item->text, item->entryId, item->contactNumber,
                                                                      item->date, item->time);
                if (newlyCompleted) item->alarm = 0;
                // Comes after CompleteAppointmentBuffer, which has written the record and released
                // its lock.
                if (CarryChange(GetParent(list), scope)) othersChanged = true;
                if (newlyCompleted) followUps.emplace_back(std::int32_t{item->position}, true);
            } else {
                const bool newlyCompleted = CompleteTaskBuffer();
                if (newlyCompleted) item->alarm = 0;
                taskCompleted = true;
                if (newlyCompleted) followUps.emplace_back(std::int32_t{item->position}, false);  // a copy: the row is packed
            }
            // Also set when the record turned out to be completed already. The row had only fallen
            // behind, so it is corrected without a note or a follow-up.
            item->completed = 1;
        }
        ApplyHotlistItemStates(&run.window->current);
        Resort();
    }
    // The follow-up questions come once the rows are in step; Cancel ends them.
    bool appointmentCompleted = false;
    for (const auto& [position, appointment] : followUps) {
        const auto at = static_cast<std::uint32_t>(position);
        if (!appointment) {
            AskScheduleFollowUpTask(GetParent(list), HWND(), HWND(), false, several, at, &stop);
            continue;
        }
        // Set before the question and whatever `stop` holds, so the calendar is told of the
        // completion even after a cancel.
        appointmentCompleted = true;
        if (calendarSeams.askFollowUp) calendarSeams.askFollowUp(GetParent(list), several, at, &stop);
    }
    if (appointmentCompleted || othersChanged) AppointmentsChanged();
    if (taskCompleted) TasksChanged();
    return -1;
}

int ChangeHotlistItemCode(HWND list, HWND frame)
{
    std::string code;
    if (AskTaskCode(frame, &code) != 1) return -1;
    char newCode[4] = {};
    // Copying at most 3 characters into 4 zeroed bytes keeps the code terminated and padded: "AB"
    // becomes A, B, 0, 0. All four bytes are copied later, so nothing of a longer old code
    // survives.
    std::strncpy(newCode, code.c_str(), 3);
    ListRun run(list);
    if (!run.ok) return -1;
    const HWND owner = GetParent(list);
    const auto openBusy = [owner] {
        BeginRefreshBusy(owner);
        SetBusyText(1, GetText(kNewCodeBusyText));
        SetBusyText(3, GetText(kCancelToStopText));
    };
    openBusy();
    bool codeCarried = false;
    bool taskCoded = false;
    for (ItemNode* node : RowsToWork(run.window)) {
        // Cancel stops between rows: the rows not reached keep their old code.
        if (StepBusy(list)) break;
        HotlistItem* item = HotlistRow(node);
        // A row that has the code already costs no read, no write and no mark on its entry.
        if (!item || std::strncmp(item->code, newCode, sizeof newCode) == 0) continue;
        const bool appointment = IsAppointmentRow(*item);
        const int status =
            appointment ? ReadAppointment(item->position, kLockNoWait) : ReadTask(item->position, kLockNoWait);
        if (Locked(status)) break;
        if (Gone(status)) {
            ShowInfoMessage(kRecordGoneMessage);
            DeleteRow(run.window, node);
            StoreListWindowList(list);
            continue;
        }
        if (status != 0) {
            ShowInfoMessage(kRecordUnreadableMessage);
            continue;
        }
        if (appointment) {
            // The busy window gives way to the scope question and to the copies'
            // own busy window, and comes back for the rows after.
            CloseBusyWindow(owner);
            const int scope = AskChangeScope(frame);
            if (scope == 0) {
                UnlockAll(kAppointmentFile);
                break;
            }
            TouchEntryRecord(kAppointmentChanged, AppointmentBuffer.entry.IDentification,
                             AppointmentBuffer.entry.Contact_Number, 0);
            std::memcpy(AppointmentBuffer.code, newCode, sizeof newCode);
            WriteAppointment();
            UnlockAll(kAppointmentFile);
            // Follows the write and the unlock, so the copies and series are handled with the new
            // code already stored.
            if (CarryChange(frame, scope)) codeCarried = true;
            openBusy();
        } else {
            if (TaskHasEntry(TaskBuffer))
                TouchEntryRecord(kTaskChanged, TaskBuffer.entry.IDentification, TaskBuffer.entry.Contact_Number, 0);
            std::memcpy(TaskBuffer.code, newCode, sizeof newCode);
            UpdateTaskBuffer();
            UnlockAllTasks();
            taskCoded = true;
        }
        // Comes last, so a row whose record was locked, gone or unreadable never shows a code that
        // was not set.
        std::memcpy(item->code, newCode, sizeof newCode);
    }
    EndBusy(owner);
    ApplyHotlistItemStates(&run.window->current);
    Resort();
    if (codeCarried) AppointmentsChanged();
    if (taskCoded) TasksChanged();
    return -1;
}

// Expects TaskBuffer to hold a task just read with its lock, and releases the task locks before
// returning. True means the task was open until now; callers offer a follow-up only then.
bool CompleteTaskBuffer(const char* noteText)
{
    if (TaskHasEntry(TaskBuffer))
        TouchEntryRecord(kTaskChanged, TaskBuffer.entry.IDentification, TaskBuffer.entry.Contact_Number, 0);
    const bool newlyCompleted = TaskBuffer.taskFlag == 0;
    if (newlyCompleted) {
        TaskBuffer.alarmFlag = 0;
        // The note carries the caller's text if given, else the task's own, with the task's date
        // and time. It is written only on the first completion.
        AddHistoryNote(kHistoryTask, noteText ? noteText : TaskBuffer.text, TaskBuffer.entry.IDentification,
                       TaskBuffer.entry.Contact_Number, "", TaskBuffer.taskDateValue, TaskBuffer.taskTimeValue, 0,
                       nullptr);
    }
    TaskBuffer.taskFlag = 1;
    UpdateTaskBuffer();
    UnlockAllTasks();
    return newlyCompleted;
}

// Deletes the task last read, whose place in the file must still stand. The buffer keeps its
// contents, and releasing locks is left to the caller.
void DeleteTaskBuffer()
{
    if (TaskHasEntry(TaskBuffer))
        TouchEntryRecord(kTaskDeleted, TaskBuffer.entry.IDentification, TaskBuffer.entry.Contact_Number, 0);
    std::uint32_t length = kTaskRecordSize;
    char key[64] = {};
    DeleteRecord(kTaskFile, &TaskBuffer, &length, key, 0, MainFileTable());
}

// The counterpart of CompleteTaskBuffer for the record in AppointmentBuffer, which must just have
// been read. The history note is made from the arguments, while the entry marked as changed is the
// one in the buffer. The record is written and released even if it was completed before.
bool CompleteAppointmentBuffer(const char* text, const char* entryId, std::uint16_t contact, CalendarDate date,
                               ClockTime time)
{
    TouchEntryRecord(kAppointmentChanged, AppointmentBuffer.entry.IDentification, AppointmentBuffer.entry.Contact_Number,
                     0);
    const bool newlyCompleted = !AppointmentBuffer.completed;
    if (newlyCompleted) {
        AppointmentBuffer.alarmFlag = 0;
        AddHistoryNote(kHistoryAppointment, text, entryId, contact, "", date, time, 0, nullptr);
    }
    AppointmentBuffer.completed = 1;
    WriteAppointment();
    UnlockAll(kAppointmentFile);
    return newlyCompleted;
}

void SetTaskCodeAsker(TaskCodeAsker asker) { codeAsker = asker; }
void SetDeleteScopeAsker(DeleteScopeAsker asker) { scopeAsker = asker; }

// The code is put in capitals and cut to three characters whatever the answer was: "abcd" becomes
// "ABC". Callers must test for 1 before using it, and `code` must not be null.
int AskTaskCode(HWND owner, std::string* code)
{
    const int result = codeAsker ? codeAsker(owner, code) : RunTaskCodeScreen(owner, code);
    // toupper is undefined for negative values, which a plain char can hold for accented letters;
    // hence the step through unsigned char.
    for (char& c : *code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (code->size() > 3) code->resize(3);
    return result;
}

int AskDeleteScope(HWND owner) { return scopeAsker ? scopeAsker(owner) : RunDeleteScopeScreen(owner); }
