#pragma once
// The Calendar's daily view: one user's appointments of one day on a grid of
// time slots, with conflict bars, and beside it (unless the user hid it) the
// day task pane.

#include <cstdint>

#include "core/date_time.h"
#include "framework/item_list.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_handle.h"

// The list's settings key, control id and list kind.
inline constexpr int kDayListKey = 33149;

// Creates the daily view window covering the parent's client area (the
// Calendar's view); its day list loads CalendarState's day and user.
HWND CreateDayView(HWND parent);
// Steps the shown day back (backwards non-zero) or forward and reloads.
void StepDayView(int backwards);
// Hides (hide non-zero) or shows the day task pane while the daily view is open.
void ShowDayTaskPane(int hide);
// Registers a list view's class and its list host's class (with the list
// window's own classes) the first time; true when they are registered.
bool RegisterCalendarListViewClasses(const char* viewClass, WNDPROC viewProcedure, const char* hostClass,
                                     WNDPROC hostProcedure);
// The messages the daily and weekly list hosts answer alike: size, focus, paint and
// erase for the list they hold, and a list event passed on to the view's owner.
LRESULT CalendarListHostMessage(HWND host, HWND list, HWND eventOwner, UINT message, WPARAM wParam, LPARAM lParam);
// The daily view's appointment list window, or null when the view is not shown.
HWND DayListWindow();
// The same-time counter of the shown day's rows, which every row added to the day
// list advances.
int* DayViewSameTimeCounter();
// Reloads the shown day and user, keeping the current row near where it was.
void ReloadDayView();

// Message 1033: kind 1 takes the appointment in AppointmentBuffer (saved
// elsewhere) into its row; any other kind reloads the day.
void UpdateDayRowForAppointment(int kind, std::int32_t position, HWND list);

// The list events of the day list (the list's event procedure).
int DayListEvent(int code, ItemNode** current, HWND list, std::intptr_t arg1, std::intptr_t arg2, void* further);

// -1, 0 or 1 as the first time is before, equal to or after the second.
int CompareTimeValues(int hour1, int minute1, int second1, int hour2, int minute2, int second2);
void StepForwardOneDay(int* day, int* month, int* year);
void StepBackOneDay(int* day, int* month, int* year);
