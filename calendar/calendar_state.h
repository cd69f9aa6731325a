#pragma once
// What the Calendar window, its views and the appointment code share for the
// whole run: which view is shown, the day it works on and whose calendar it is.
// The Calendar window exists at most once, so one set of these serves.

#include <cstdint>

#include "core/date_time.h"
#include "data/id_counter.h"
#include "platform/ui/window_handle.h"

// The views, by the command that shows each.
inline constexpr int kCalendarMonthlyView = 33147;
inline constexpr int kCalendarWeeklyView = 33148;
inline constexpr int kCalendarDailyView = 33149;
inline constexpr int kCalendarTwoMonthView = 33156;

// Messages of the calendar view and its view window.
inline constexpr UINT WM_CALENDAR_LIST_EVENT = 1025;          // wParam high word: the list event
inline constexpr UINT WM_CALENDAR_APPOINTMENT_CHANGED = 1033;  // wParam 1 changed, 2 added, 3 removed; lParam position
inline constexpr UINT WM_CALENDAR_FOLDER_CLOSED = 1035;
inline constexpr UINT WM_CALENDAR_RELOAD_DAY = 1041;
inline constexpr UINT WM_CALENDAR_SCHEDULE_AT = 2028;
inline constexpr UINT WM_CALENDAR_REFRESH_VIEW = 2039;
inline constexpr UINT WM_CALENDAR_RELOAD = 2053;
inline constexpr UINT WM_CALENDAR_REPAINT_BAR = 1579;

// Kinds of change in WM_CALENDAR_APPOINTMENT_CHANGED.
inline constexpr int kAppointmentChanged = 1;
inline constexpr int kAppointmentAdded = 2;
inline constexpr int kAppointmentRemoved = 3;

struct CalendarState {
    int viewType = kCalendarDailyView;       // the shown view's command
    int pendingViewType = kCalendarDailyView;  // set just before a view window is made
    HWND viewWindow;                          // the shown view window
    CalendarDate currentDate{};               // the day the views show and work on
    char userId[kOwnerFieldSize + 1] = {};    // whose calendar is shown
    CalendarDate twoMonthAnchor{};            // the day the two-month view last opened on
    HWND dayList;                             // the daily view's appointment list host
    HWND focusList;                           // the daily view's host that has the focus
    int dayTaskPaneHidden = 0;                // a per-user registry value
    int holidayFileStatus = -1;               // status of the holiday file's last open (0 open)
    // The text number a caller sets for the next appointment or task screen to
    // take as its text (then cleared); 0 for none.
    int presetTextNumber = 0;
    // An appointment change goes to every user's copy (the sharing question's answer).
    bool copyToAllUsers = false;
    // 1 while a drag copies an appointment rather than moving it.
    int appointmentCopyMode = 0;
};

CalendarState& Calendar();

// Sets the shown user to the logged-in user (at start-up, login and when the
// Calendar window closes).
void ShowOwnCalendar();
