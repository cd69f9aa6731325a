/*
 * Does the date arithmetic of the month views without drawing anything or keeping state. One part
 * maps between days, cells and points; the other moves the selected date by key, for one month or
 * for two neighbouring months. The two-month functions rely on the second month directly following
 * the first, and they move both together to keep it so. A day carried into a shorter month is
 * limited to that month's last day.
 */
#include "calendar/month_grid.h"

#include <algorithm>

namespace {

// Day 31 carried into February 2023 becomes 28. The inner max keeps the upper bound at 1 or more,
// since std::clamp needs bounds in order.
int Limited(int day, int month, int year) { return std::clamp(day, 1, std::max(1, DaysInMonth(month, year))); }

// Carries over year ends in both directions: January 2024 with -1 reaches month 0, which becomes
// December 2023.
void StepMonth(int* year, int* month, int by)
{
    *month += by;
    while (*month < 1) {
        *month += 12;
        --*year;
    }
    while (*month > 12) {
        *month -= 12;
        ++*year;
    }
}

CalendarDate AddDays(CalendarDate date, int days)
{
    AddDaysToCalendarDate(&date, days);
    return date;
}

}  // namespace

MonthGridGeometry MonthGridFor(int width, int height)
{
    // Whole pixels only; what the division leaves over lies beyond the last column and row, where
    // MonthCellDay finds no day.
    return MonthGridGeometry{width / kMonthGridColumns, height / kMonthGridRows};
}

int MonthCellDay(int year, int month, int firstDayOfWeek, int row, int column)
{
    // Row 0 holds no days, so the weeks start at row 1.
    if (row < 1 || row >= kMonthGridRows || column < 0 || column >= kMonthGridColumns) return 0;
    const int first = DayOfWeek(year, month, 1);
    // With the 1st on weekday 3 and weeks starting on 1, row 1 column 2 gives 2 + 1 + 7 - 3 - 6 =
    // 1. Column 0 gives -1, which is outside the month and returns 0.
    int day = column + firstDayOfWeek + 7 * row - first - 6;
    // When the 1st falls on a weekday numbered below the week's start, the formula is a week
    // ahead. With weekday 0 and start 1, row 1 column 6 gives 8, corrected to 1.
    if (first < firstDayOfWeek) day -= 7;
    return day >= 1 && day <= DaysInMonth(month, year) ? day : 0;
}

bool MonthCellOfDay(int year, int month, int firstDayOfWeek, int day, int* row, int* column)
{
    if (day < 1 || day > DaysInMonth(month, year)) return false;
    const int first = DayOfWeek(year, month, 1);
    // The inverse of MonthCellDay: the offset of the day from the grid's first cell.
    int offset = day - 1 + first - firstDayOfWeek;
    // For weekday 0 and start 1, day 1 has offset -1; adding 7 makes it 6, which is row 1, column
    // 6.
    if (first < firstDayOfWeek) offset += 7;
    *row = offset / 7 + 1;
    *column = offset % 7;
    return true;
}

int MonthDayAtPoint(int year, int month, int firstDayOfWeek, const MonthGridGeometry& grid, int x, int y)
{
    // Negative points are refused before dividing, because integer division would round -5 / 100
    // to cell 0.
    if (grid.cellWidth <= 0 || grid.cellHeight <= 0 || x < 0 || y < 0) return 0;
    return MonthCellDay(year, month, firstDayOfWeek, y / grid.cellHeight, x / grid.cellWidth);
}

int MonthLineAtPoint(const MonthGridGeometry& grid, int y, int dayLineHeight, int lineHeight, int lines)
{
    if (grid.cellHeight <= 0 || lineHeight <= 0 || y < 0) return 0;
    const int e = y % grid.cellHeight - dayLineHeight - 2;
    if (e <= 0) return 0;
    const int line = e / lineHeight + 1;
    // Lines count from 1; a point under the last one gives 0, like a point on the day number.
    return line <= lines ? line : 0;
}

void PreviousMonthOf(int* year, int* month, int* day)
{
    StepMonth(year, month, -1);
    *day = Limited(*day, *month, *year);
}

void NextMonthOf(int* year, int* month, int* day)
{
    StepMonth(year, month, 1);
    *day = Limited(*day, *month, *year);
}

void PreviousYearOf(int* year, int* month, int* day)
{
    --*year;
    *day = Limited(*day, *month, *year);
}

void NextYearOf(int* year, int* month, int* day)
{
    ++*year;
    *day = Limited(*day, *month, *year);
}

// Rounds to the nearest slot: with 30 minutes, 9:10 becomes 9:00 and 9:50 becomes 10:00. A slot
// below 1 counts as 1, which avoids a division by zero.
ClockTime DefaultStartTimeFor(ClockTime now, int slotMinutes)
{
    const int slot = std::max(1, slotMinutes);
    ClockTime start{now.hour, slot * ((now.minute + slot / 2) / slot), 0};
    if (start.minute >= 60) {
        start.minute = 0;
        ++start.hour;
    }
    // 23:50 rounds to 0:00; only a time is returned, so the caller's date does not move on.
    if (start.hour >= 24) start.hour = 0;
    return start;
}

// Arrow keys count in days and may cross into another month, while the page keys keep the day and
// limit it: Page Up on 31 March 2023 gives 28 February.
CalendarDate StepMonthSelection(CalendarDate date, MonthKey key)
{
    switch (key) {
    case MonthKey::kLeft: return AddDays(date, -1);
    case MonthKey::kRight: return AddDays(date, 1);
    case MonthKey::kUp: return AddDays(date, -7);
    case MonthKey::kDown: return AddDays(date, 7);
    case MonthKey::kPageUp: PreviousMonthOf(&date.year, &date.month, &date.day); return date;
    case MonthKey::kPageDown: NextMonthOf(&date.year, &date.month, &date.day); return date;
    case MonthKey::kCtrlPageUp: PreviousYearOf(&date.year, &date.month, &date.day); return date;
    case MonthKey::kCtrlPageDown: NextYearOf(&date.year, &date.month, &date.day); return date;
    case MonthKey::kHome: date.day = 1; return date;
    case MonthKey::kEnd: date.day = DaysInMonth(date.month, date.year); return date;
    case MonthKey::kTab: return date;
    }
    return date;
}

TwoMonthState TwoMonthsFrom(CalendarDate date)
{
    TwoMonthState s;
    s.year1 = s.year2 = date.year;
    s.month1 = s.month2 = date.month;
    s.day1 = s.day2 = date.day;
    // Starts from the same date and steps one month, so 31 January 2023 pairs with 28 February.
    NextMonthOf(&s.year2, &s.month2, &s.day2);
    return s;
}

namespace {

int Length1(const TwoMonthState& s) { return DaysInMonth(s.month1, s.year1); }
int Length2(const TwoMonthState& s) { return DaysInMonth(s.month2, s.year2); }

// Both months one month on, the days not yet limited.
void MoveBoth(TwoMonthState* s, int by)
{
    StepMonth(&s->year1, &s->month1, by);
    StepMonth(&s->year2, &s->month2, by);
}

void LimitDays(TwoMonthState* s)
{
    s->day1 = Limited(s->day1, s->month1, s->year1);
    s->day2 = Limited(s->day2, s->month2, s->year2);
}

}  // namespace

// The month that stays visible changes grids and takes its day along. Going back from March and
// April with the 31st selected in March shows February and March, with the 31st in March and the
// last day in February.
void ShiftTwoMonths(TwoMonthState* s, bool back)
{
    if (back) {
        s->day2 = s->day1;
        MoveBoth(s, -1);
    } else {
        s->day1 = s->day2;
        MoveBoth(s, 1);
    }
    LimitDays(s);
}

// Returns true when the two months shown have changed, and false when only the day or the focus
// moved within them.
bool ApplyTwoMonthKey(TwoMonthState* s, MonthKey key)
{
    const bool first = s->focused == 0;
    switch (key) {
    case MonthKey::kLeft:
        if (first) {
            if (s->day1 > 1) {
                --s->day1;
                return false;
            }
            // Before the 1st of the first month both grids go back, and the focus stays on the
            // first.
            MoveBoth(s, -1);
            s->day1 = Length1(*s);
            s->day2 = Length2(*s);
            return true;
        }
        if (s->day2 > 1) {
            --s->day2;
            return false;
        }
        s->focused = 0;
        s->day1 = Length1(*s);
        return false;
    case MonthKey::kRight:
        if (first) {
            if (s->day1 < Length1(*s)) {
                ++s->day1;
                return false;
            }
            s->focused = 1;
            s->day2 = 1;
            return false;
        }
        if (s->day2 < Length2(*s)) {
            ++s->day2;
            return false;
        }
        // Past the end of the second month both grids go forward, and the focus stays on the
        // second.
        MoveBoth(s, 1);
        s->day1 = s->day2 = 1;
        return true;
    case MonthKey::kUp:
        if (first) {
            if (s->day1 > 7) {
                s->day1 -= 7;
                return false;
            }
            MoveBoth(s, -1);
            // Length1 is read after the move, so it is the length of the earlier month: 3 March
            // becomes 3 + 28 - 7 = 24 February.
            s->day1 += Length1(*s) - 7;
            s->day2 = Limited(s->day1, s->month2, s->year2);
            return true;
        }
        if (s->day2 > 7) {
            s->day2 -= 7;
            return false;
        }
        s->focused = 0;
        // The week before lies in the first grid, so only the focus changes: the 3rd after a month
        // of 31 days gives 27.
        s->day1 = s->day2 - 7 + Length1(*s);
        return false;
    case MonthKey::kDown:
        if (first) {
            if (s->day1 + 7 <= Length1(*s)) {
                s->day1 += 7;
                return false;
            }
            s->focused = 1;
            // What is left of the week runs into the second grid: the 28th of 31 days gives 28 + 7
            // - 31 = 4.
            s->day2 = s->day1 + 7 - Length1(*s);
            return false;
        }
        if (s->day2 + 7 <= Length2(*s)) {
            s->day2 += 7;
            return false;
        }
        {
            // Computed before MoveBoth, after which Length2 would refer to the next month. The
            // 28th of 30 days gives 5.
            const int later = s->day2 + 7 - Length2(*s);
            MoveBoth(s, 1);
            s->day2 = later;
            s->day1 = Limited(later, s->month1, s->year1);
        }
        return true;
    case MonthKey::kPageUp:
        if (first) {
            // The second grid takes the first grid's day as it was, before the
            // shorter month limits it: 31 March shows 28 February and 31 March.
            const int day = s->day1;
            MoveBoth(s, -1);
            s->day1 = Limited(day, s->month1, s->year1);
            s->day2 = Limited(day, s->month2, s->year2);
            return true;
        }
        // From the second grid the previous month is already on show, so the focus moves and the
        // months stay.
        s->focused = 0;
        s->day1 = Limited(s->day2, s->month1, s->year1);
        return false;
    case MonthKey::kPageDown:
        if (first) {
            s->focused = 1;
            s->day2 = Limited(s->day1, s->month2, s->year2);
            return false;
        }
        MoveBoth(s, 1);
        // The second day is limited first and the first day copies the result: 31 March moves on
        // to 30 April, and March then also shows the 30th.
        s->day2 = Limited(s->day2, s->month2, s->year2);
        s->day1 = Limited(s->day2, s->month1, s->year1);
        return true;
    case MonthKey::kCtrlPageUp:
    case MonthKey::kCtrlPageDown: {
        const int by = key == MonthKey::kCtrlPageUp ? -1 : 1;
        s->year1 += by;
        s->year2 += by;
        // Matters for leap years: 29 February 2024 becomes 28 February in 2023 or 2025.
        LimitDays(s);
        return true;
    }
    case MonthKey::kHome:
        (first ? s->day1 : s->day2) = 1;
        return false;
    case MonthKey::kEnd:
        if (first) s->day1 = Length1(*s);
        else s->day2 = Length2(*s);
        return false;
    case MonthKey::kTab: s->focused = first ? 1 : 0; return false;
    }
    return false;
}

// The two parts, 31 and 33 of 64, leave a gap between them: a width of 640 gives 310 and 330.
// Multiplying before dividing keeps the fraction from being rounded to 0.
TwoMonthLayout TwoMonthLayoutFor(int width) { return TwoMonthLayout{width * 31 / 64, width * 33 / 64}; }
