#pragma once
// The calendar's small screens: the choice of the shown user (218), go to a date
// (299), the weekly view's slot screen (212), deleting the shown user's
// appointments between two dates (214), and the Calendar window's title.

#include <cstdint>
#include <string>

#include "core/date_time.h"
#include "platform/ui/window_handle.h"

// The Calendar window's title for the shown user, day and view; with `refresh`
// the main frame's calendar filter follows.
void UpdateCalendarTitle(int refresh);
// The daily view's title: the shown day, its holiday, and the user when the
// calendar is another's.
std::string FormatDayViewTitle();

// 1 OK (the shown user changed and the view reloads), 0 cancel or failure.
int ChooseShownUser(HWND owner);
// Non-zero when a whole date was chosen (in *date); the screen opens on today.
int AskGoToDate(HWND owner, CalendarDate* date);

// One time row of the weekly view across its seven days.
struct WeekSlot {
    ClockTime time{};
    CalendarDate firstDay{};             // the shown week's first day
    std::int32_t positions[7] = {};      // the appointment of each day in the row, 0 none
};
// The weekly view fills this before the slot screen opens and after it reloads.
using WeekSlotSource = bool (*)(WeekSlot* slot);
void SetWeekSlotSource(WeekSlotSource source);
// The slot screen on the weekly view's current row: its result.
int RunWeekSlotDialog(HWND owner);
// The selected day's appointment (a new one on an empty day) in the appointment
// screen: 1 when the weekly view must reload.
int EditWeekSlotAppointment(HWND owner, HWND list, int* selected);
// The selected day's appointment deleted: 1 when something was deleted or the
// view must reload.
int DeleteWeekSlotAppointment(HWND owner, HWND list, int* selected);

// Screen 214 preset to the date; 0 cancel, else DeleteAppointmentsInRange's result.
int RunDeleteAppointmentsDialog(HWND owner, const CalendarDate& date);
// Deletes the shown user's appointments from `first` to `last` (any order), with
// their copies and series as the user chooses: 1 done, 0 declined or refused.
int DeleteAppointmentsInRange(const CalendarDate& first, const CalendarDate& last);
