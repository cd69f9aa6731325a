#pragma once
// The day task pane: the right-hand pane of the daily view, listing the tasks
// the shown user has on the shown day (and, while he asks for them, his undone
// tasks of earlier days), with reminder tasks made from dated user-defined
// field values of Address Book entries. Its rows are entry-task rows
// (tasks/entry_task_list.h) in a list host ("CrvListSel", control id 2).

#include <cstdint>

#include "core/date_time.h"
#include "platform/ui/window_handle.h"

inline constexpr int kDayTaskPaneId = 2;
// The pane holds at most this many rows per load.
inline constexpr int kDayTaskPaneMaxRows = 500;

// Whether the logged-in user's settings ask for overdue tasks in the pane.
bool ShowOverdueTasks();

// Creates the pane as a child of the daily view, sets it up and loads it.
HWND CreateDayTaskPane(HWND dayView);
// The pane, or null while the daily view shows none.
HWND DayTaskPaneWindow();
// Forgets the pane (the daily view destroys it).
void ForgetDayTaskPane();
// Takes the day list's font, colours and lines per row; the first time also the
// callbacks and the one column.
void SetUpDayTaskPane(HWND pane, bool again);
// Reloads the pane for the shown day and user; with `post` only asks the daily
// view to do so (message 2039). Nothing without a pane.
void RefreshCalendarView(int post);
// Fills the pane with the day's rows. The number of rows.
int LoadDayTasks(HWND pane, CalendarDate date, const char* userId);

// The pane's list events and task commands.
int DayTaskPaneEventProc(int code, HWND pane, std::intptr_t arg1);
void NewDayTask(HWND pane, int mode);
void EditDayTask(HWND pane);
void DeleteDayTasks(HWND pane);
void CompleteMarkedTasks(HWND pane);
