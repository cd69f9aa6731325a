#pragma once
// The Calendar's weekly view: one list whose rows are the time slots and
// appointment times of the day and whose columns are the time and the seven
// days of one week, Monday to Sunday, for the shown user. One day column is the
// selected one: the list's sort column holds it.

#include <string>

#include "calendar/week_rows.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

inline constexpr int kWeekListKey = 33148;

// Creates the weekly view over the parent's client area on the week of the
// calendar's current date.
HWND CreateWeekView(HWND parent);
// A week back (backwards non-zero) or forward, the list reloaded and focused.
void StepWeekView(int backwards);
// The week list window, null while the view is not shown.
HWND WeekListWindow();
// The Monday of the shown week.
CalendarDate WeekViewFirstDate();
// The date of the selected day column (the Monday when none is selected).
CalendarDate WeekViewSelectedDate();
// The selected day column (1 to 7), 0 for none.
int WeekViewSelectedColumn();
// The printout's subtitle: the Monday, text 79 and the Sunday.
std::string WeekPrintSubtitle(CalendarDate monday);
// Reloads the shown week.
void ReloadWeekView();
// The headings and colours of the columns, their widths left as they are.
void FillWeekHeadings(HWND list);
// The columns' widths, headings, colours and the selected column (the
// calendar preferences call it when the work days change).
void DefineWeekColumns(HWND list);
// The user's calendar settings changed: columns (the work days or which of them
// the week shows) defines the columns again and refills the week at once;
// headings (holiday texts shown or not) rewrites the headings and their colours.
void FollowWeekSettings(bool columns, bool headings);
// The preferences changed the work days: the next paint defines the columns again.
void SetWeekHeadingsStale();

// The list events of the week list.
int WeekListEvent(int code, ItemNode** current, HWND list, std::intptr_t arg1, std::intptr_t arg2, void* further);
// The week list's drag handler: column is the day column the drag started in.
void DragWeekAppointment(HWND list, int column, ItemNode** current);
