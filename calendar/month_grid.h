#pragma once
// The arithmetic of the month views, apart from any window: which day a cell of
// the month grid shows, where a day's cell lies, which appointment line a point
// falls on, the month and year steps, the single-month keys and the two-month
// view's keyboard table. The views and the month picture of calendar printing
// share it.

#include "core/date_time.h"

// A month grid of W x H pixels has seven columns and seven rows: row 0 holds the
// title and the weekday headings, rows 1 to 6 the weeks.
inline constexpr int kMonthGridColumns = 7;
inline constexpr int kMonthGridRows = 7;
// At most this many appointment lines are read for a day.
inline constexpr int kMonthDayLines = 8;
// An appointment line shows at most this many characters of its text.
inline constexpr int kMonthLineChars = 39;

struct MonthGridGeometry {
    int cellWidth = 0;   // W / 7
    int cellHeight = 0;  // H / 7
};
MonthGridGeometry MonthGridFor(int width, int height);

// The day shown in the cell at row (1 to 6) and column (0 to 6) of the month,
// with the week starting on firstDayOfWeek (0 Sunday); 0 for an empty cell.
int MonthCellDay(int year, int month, int firstDayOfWeek, int row, int column);
// Where the day's cell lies; false for a day the month does not have.
bool MonthCellOfDay(int year, int month, int firstDayOfWeek, int day, int* row, int* column);
// The day under a point of the grid, 0 when the point is on no day cell.
int MonthDayAtPoint(int year, int month, int firstDayOfWeek, const MonthGridGeometry& grid, int x, int y);

// The appointment line (1 to lines) of the day cell under y, 0 on the day line or
// below the lines: the lines start dayLineHeight + 2 pixels below the cell's top
// and are lineHeight apart.
int MonthLineAtPoint(const MonthGridGeometry& grid, int y, int dayLineHeight, int lineHeight, int lines);

// One month or one year on, the year carried, the day kept but not beyond the
// new month's last day.
void PreviousMonthOf(int* year, int* month, int* day);
void NextMonthOf(int* year, int* month, int* day);
void PreviousYearOf(int* year, int* month, int* day);
void NextYearOf(int* year, int* month, int* day);

// The start of a new appointment: the time of day with the minutes moved to the
// nearest multiple of the slot; 60 minutes carry into the hour, and hour 24 is 0.
ClockTime DefaultStartTimeFor(ClockTime now, int slotMinutes);

// The single-month view's selection keys, on the selected date.
enum class MonthKey {
    kLeft,
    kRight,
    kUp,
    kDown,
    kPageUp,
    kPageDown,
    kCtrlPageUp,
    kCtrlPageDown,
    kHome,
    kEnd,
    kTab,
};
// The date after the key; the single-month view knows no Tab (unchanged).
CalendarDate StepMonthSelection(CalendarDate date, MonthKey key);

// The two-month view: two consecutive months, the selection in one of them.
struct TwoMonthState {
    int year1 = 0, month1 = 0, day1 = 0;  // the first (left) grid's month and selected day
    int year2 = 0, month2 = 0, day2 = 0;  // the second grid: always the month after the first
    int focused = 0;                      // 0 the first grid, 1 the second
    CalendarDate FocusedDate() const
    {
        return focused ? CalendarDate{year2, month2, day2} : CalendarDate{year1, month1, day1};
    }
};
// The pair that opens on a date: the date's month first, the next month second
// with the same day limited to its length; the first grid focused.
TwoMonthState TwoMonthsFrom(CalendarDate date);
// A key in the focused grid. True when the months changed (both grids repaint).
bool ApplyTwoMonthKey(TwoMonthState* state, MonthKey key);
// Both months one month back (back) or forward, the days limited.
void ShiftTwoMonths(TwoMonthState* state, bool back);

// The two grids of a two-month view W pixels wide: each W * 31 / 64 wide, the
// second starting at W * 33 / 64.
struct TwoMonthLayout {
    int gridWidth = 0;
    int secondLeft = 0;
};
TwoMonthLayout TwoMonthLayoutFor(int width);
