#pragma once
// The calendar drop-down of date fields (dialog 104): a month grid of six weeks
// with the neighbouring months' days in grey, a month combo (101), a year combo
// (102) and keyboard and mouse navigation. Choosing a day writes it into the field
// in the long form and tells the dialog with FN_DATE_CHANGED. One exists at a time.

#include "core/date_time.h"
#include "platform/ui/dialog_runtime.h"

#include <QWidget>
#include <array>

inline constexpr int kCalendarDialog = 104;
inline constexpr int kCalendarMonthCombo = 101;
inline constexpr int kCalendarYearCombo = 102;
inline constexpr int kCalendarGrid = 103;
// The window class of the grid in dialog 104.
inline constexpr const char* kCalendarGridClass = "CrvCalendarGrid";

// The 42 day cells of a month, Sunday first: the last days of the month before
// (as many as the weekday of the 1st), the month's days, then the next month's.
struct CalendarCell {
  int day;
  int monthOffset;  // −1 the month before, 0 the shown month, 1 the month after
};
std::array<CalendarCell, 42> CalendarCells(int year, int month);

// The calendar's movement keys: Left and Backspace a day back, Right a day on, Up
// and Down a week, Home and End the month's first and last day, Page Up and Page
// Down a month (with Ctrl a year; the year held within 1 to 9999, the day cut to
// the month's length). False for any other key.
bool StepCalendarByKey(CalendarDate* shown, int virtualKey, bool ctrlDown);

// Opens the calendar under the field; 1 when it opened. On a screen the field must
// carry "@CALFIELD". A field whose text is no date is emptied, or set to today's
// date with useToday. The calendar itself always opens on today.
int OpenCalendarDropDown(HWND owner, PVSCREEN screen, HWND field, LPARAM request, int useToday, HWND dialog);
// 1 when the calendar serves the field and the window is the calendar or inside it.
int IsInCalendarDropDown(HWND field, HWND window);
HWND GetCalendarWindow();
// The date the calendar shows.
CalendarDate GetCalendarShownDate();
void CloseCalendarDropDown();

// The grid control of dialog 104; registered by OpenCalendarDropDown.
void RegisterCalendarGridClass();
