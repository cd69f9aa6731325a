#pragma once
// The task screen (template 166) that every window adding or editing a task
// opens, the task conflict check, the follow-up question after a task was
// completed, the offer of a task after a call and the command layer's
// insert-task. All of them work on TaskBuffer (task_buffer.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/item_list.h"
#include "platform/ui/window_handle.h"
#include "tasks/task_buffer.h"

// How the task screen was opened.
enum TaskDialogMode : int {
  kTaskDialogFromAlarm = 0,
  kTaskDialogNew = 2,
  kTaskDialogEdit = 16,
  kTaskDialogNewForEntry = 64,  // new, linked to the dragged or current entry
};

// What RunTaskDialog answers besides 1 (OK with a change) and 0 (cancel, or OK
// with nothing changed).
inline constexpr int kTaskDialogNotCreated = -1;

// TaskBuffer holds the task (for a new one a cleared record with owner, date and
// time). With `entryGiven` the entry id and contact number in TaskBuffer are the
// entry offered for the link; they are cleared in TaskBuffer until the user
// confirms the link. `fixedLink`: called from an entry's task list, the link
// cannot change. `fromAlarm`: no activity line for the open notes.
int RunTaskDialog(HWND owner, int mode, bool fixedLink, bool fromAlarm, bool entryGiven);

// 1 when the user declined an overlap, 0 to go on. Mode 0 checks the task being
// edited (with `existing` the task at the file's current position is skipped);
// `named` with a non-zero mode names the owner in the question. `force` runs the
// check even while conflict checks are switched off.
int CheckTaskConflicts(int mode, bool named, const CalendarDate& date, const ClockTime& start,
                       const ClockTime& end, const char* owner, bool existing, bool force);
// The task screen's check of a task's time: the owner's other tasks of the day,
// then (through the calendar's seam) his appointments and whether the day is one
// of his non-work days. 1 when the user declined, 0 to go on.
int CheckTaskScreenConflicts(const CalendarDate& date, const ClockTime& time, const char* owner, bool existing);
// The logged-in user's setting "no conflict checks" (the Calendar page): while
// it is on, neither the task nor the appointment checks ask unless forced. The
// setter changes the record as it is held, not the users file.
void SetSkipConflictChecks(bool skip);
bool SkipConflictChecks();

// What the task screen needs of the calendar, which lies above it and fills it
// in at start-up. Until then a task's time is checked against tasks only.
struct TaskCalendarSeams {
  // The calendar's appointment check: kind 0 (a task), the share group, the
  // day and times, whose calendar, self, force. 0 go on, 1 cancelled.
  int (*checkAppointmentConflicts)(int kind, int16_t shareGroup, const CalendarDate& date, const ClockTime& start,
                                   const ClockTime& end, const char* userId, int self, int force) = nullptr;
  // The calendar's date and time chooser on userId's week, for the task's one
  // time: 1 when the user chose (date and time hold the choice), else 0.
  int (*chooseTaskTime)(HWND owner, CalendarDate* date, ClockTime* time, const char* userId) = nullptr;
};
void SetTaskCalendarSeams(const TaskCalendarSeams& seams);
const TaskCalendarSeams& GetTaskCalendarSeams();

// The Address Book entry and the subject of a message row of the E-mail list,
// from which a task may be made (a message dragged to the Hotlist); false for any
// other row. The e-mail library, which lies above the tasks, fills it in at
// start-up; until then no row is taken for a message.
using MessageRowLinkSource = bool (*)(const ItemNode* row, EntryKey* entry, std::string* subject);
void SetMessageRowLinkSource(MessageRowLinkSource source);

// The texts a task made by an opportunity's sales step shows on the task screen:
// the opportunity's objective and name and the role assigned to the step's
// activity. The opportunities, which lie above the tasks, fill it in at start-up
// (their GetOpportunityActivityTexts); until then the three stay empty.
using OpportunityTaskTextSource = int (*)(const char* id, uint16_t contact, int32_t step, int32_t activity,
                                          std::string* objective, std::string* name, std::string* role);
void SetOpportunityTaskTextSource(OpportunityTaskTextSource source);

// Dialog 346: 1 yes, 0 no, −1 cancel (offered only when `several` rows are
// being completed).
int AskFollowUpChoice(HWND owner, bool several);
// After the task at `position` became completed: asks for a follow-up and adds
// it. Cancel sets *stop so the caller asks no more in its run; nothing happens
// while *stop is set or for position 0. `entryTaskList` or `calendarView`, when
// given, receive the new task's node (message 1051); without either and without
// `noRow` the new task becomes a row of the current item list. Non-zero when a
// follow-up task was added.
int AskScheduleFollowUpTask(HWND owner, HWND entryTaskList, HWND calendarView, bool noRow, bool several,
                            uint32_t position, bool* stop);

// Offers a task for the entry after a call (the telephony library calls it).
void AddTaskForEntry(HWND owner, const char* entryId, uint16_t contact);

// The insert-task command's arguments as the command layer read them (argument
// n at index n − 1; an absent one is nullopt) and the conversation's current
// entry, to which argument 7 links the task.
struct TaskCommandArguments {
  std::vector<std::optional<std::string>> arguments;
  std::string entryId;
  uint16_t contact = 0;
  std::string entryName;
};
inline constexpr int kTaskCommandBadDate = -100;
inline constexpr int kTaskCommandEmptyText = -102;
// 0, the record manager's status of the insert, or one of the two above.
int SaveTaskFromScreen(const TaskCommandArguments& command);
// Argument `number` (from 1) of a command; null when absent.
const std::string* CommandArgument(const TaskCommandArguments& command, size_t number);
// The argument as a number; `absent` when it is absent or empty.
int CommandNumberArgument(const TaskCommandArguments& command, size_t number, int absent);

// The display name of a linked entry and, for a contact, its company's name; the
// program's entry buffer is not used. False when the entry cannot be read.
bool ReadEntryLinkNames(const EntryKey& key, std::string* name, std::string* company);
