// The month views' arithmetic: the grid's cells, the lines of a day cell, the
// month steps and both keyboard tables.

#include <gtest/gtest.h>

#include "calendar/month_grid.h"

// The comparison rests on CompareDates returning 0 for equal dates. Both helpers stand outside the
// unnamed namespace because googletest finds them by argument-dependent lookup, which would not
// look in there. Without PrintTo a failed EXPECT_EQ would show raw bytes instead of a date such as
// 28.2.2025.
static bool operator==(const CalendarDate& a, const CalendarDate& b) { return CompareDates(a, b) == 0; }
static void PrintTo(const CalendarDate& d, std::ostream* out) { *out << d.day << "." << d.month << "." << d.year; }

namespace {

// Rows of days count from 1, since row 0 of the grid is the title row. Columns run from 0 to 6 and
// are relative to firstDayOfWeek, where 0 is Sunday and 1 is Monday, so the same date changes
// column with the week's start.
struct CellCase {
    const char* name;
    int year, month, firstDayOfWeek;
    int firstRow, firstColumn;  // where the 1st lies
    int lastRow, lastColumn;    // where the last day lies
};

TEST(MonthGridTest, CellsOfAMonth)
{
    const CellCase cases[] = {
        // February 2026 has 28 days and starts on a Sunday: rows 1 to 4 exactly.
        {"February from column 0", 2026, 2, 0, 1, 0, 4, 6},
        // A week from Monday puts a Sunday 1st at the end of the first row.
        {"Monday first, Sunday 1st", 2026, 2, 1, 1, 6, 5, 5},
        // March 2025 starts on a Saturday and needs the sixth row.
        {"six rows", 2025, 3, 0, 1, 6, 6, 1},
        {"Monday first, Saturday 1st", 2025, 3, 1, 1, 5, 6, 0},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        int row = 0, column = 0;
        ASSERT_TRUE(MonthCellOfDay(c.year, c.month, c.firstDayOfWeek, 1, &row, &column));
        EXPECT_EQ(row, c.firstRow);
        EXPECT_EQ(column, c.firstColumn);
        // The last day's cell follows from the 1st's column plus the days between. For March 2025
        // from Sunday that is 6 + 30 = 36, so row 1 + 36 / 7 = 6 and column 36 % 7 = 1.
        const int last = DaysInMonth(c.month, c.year);
        ASSERT_TRUE(MonthCellOfDay(c.year, c.month, c.firstDayOfWeek, last, &row, &column));
        EXPECT_EQ(row, c.lastRow);
        EXPECT_EQ(column, c.lastColumn);
        // Every cell agrees with the inverse, and the month's days fill it once.
        int days = 0;
        for (int r = 1; r <= 6; ++r)
            for (int col = 0; col < 7; ++col) {
                const int day = MonthCellDay(c.year, c.month, c.firstDayOfWeek, r, col);
                // A day of 0 marks a cell before the 1st or after the last day, which has no
                // inverse to check.
                if (!day) continue;
                ++days;
                int back = 0, backColumn = 0;
                ASSERT_TRUE(MonthCellOfDay(c.year, c.month, c.firstDayOfWeek, day, &back, &backColumn));
                EXPECT_EQ(back, r);
                EXPECT_EQ(backColumn, col);
            }
        // The round trip alone would still pass if some days were missing from the grid; the count
        // rules that out.
        EXPECT_EQ(days, last);
    }
    // February 2026 from Sunday leaves rows 5 and 6 empty.
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(MonthCellDay(2026, 2, 0, 5, column), 0);
        EXPECT_EQ(MonthCellDay(2026, 2, 0, 6, column), 0);
    }
    // 2026 is not a leap year, so the 29th is refused. With null outputs, the refusal must come
    // before any write through them.
    EXPECT_FALSE(MonthCellOfDay(2026, 2, 0, 29, nullptr, nullptr));
}

TEST(MonthGridTest, PointsOnTheGrid)
{
    // Seven columns share the width and seven rows, the title row included, share the height: 700
    // / 7 = 100 and 350 / 7 = 50.
    const MonthGridGeometry grid = MonthGridFor(700, 350);
    EXPECT_EQ(grid.cellWidth, 100);
    EXPECT_EQ(grid.cellHeight, 50);
    // February 2026 from Sunday: the 1st at (0..99, 50..99), the title row on no day.
    EXPECT_EQ(MonthDayAtPoint(2026, 2, 0, grid, 10, 60), 1);
    // The last pixel of the 28th's cell: column 699 / 100 = 6, row 249 / 50 = 4.
    EXPECT_EQ(MonthDayAtPoint(2026, 2, 0, grid, 699, 249), 28);
    EXPECT_EQ(MonthDayAtPoint(2026, 2, 0, grid, 10, 10), 0);
    // Row 260 / 50 = 5 lies inside the grid but holds no day in this month.
    EXPECT_EQ(MonthDayAtPoint(2026, 2, 0, grid, 10, 260), 0);
    // Integer division would turn -1 / 100 into column 0 and so hit the 1st; a negative x has to
    // be ruled out separately.
    EXPECT_EQ(MonthDayAtPoint(2026, 2, 0, grid, -1, 60), 0);
    // Lines of 12 pixels below a day line of 18: the first starts at 20.
    EXPECT_EQ(MonthLineAtPoint(grid, 50 + 19, 18, 12, 2), 0);
    // The 50 is the top of row 1. Line numbers start at 1, with 0 for no line: the first covers
    // offsets 20 to 31 and the second 32 to 43, so 45 is past both.
    EXPECT_EQ(MonthLineAtPoint(grid, 50 + 21, 18, 12, 2), 1);
    EXPECT_EQ(MonthLineAtPoint(grid, 50 + 33, 18, 12, 2), 2);
    EXPECT_EQ(MonthLineAtPoint(grid, 50 + 45, 18, 12, 2), 0);  // below the lines that fit
}

TEST(MonthGridTest, MonthAndYearSteps)
{
    // February has no 31st, so the day is cut to the month's last one instead of running over into
    // March.
    int y = 2025, m = 3, d = 31;
    PreviousMonthOf(&y, &m, &d);
    EXPECT_EQ((CalendarDate{y, m, d}), (CalendarDate{2025, 2, 28}));
    // December wraps to January of the next year, and the 31st survives because January has one
    // too.
    y = 2025, m = 12, d = 31;
    NextMonthOf(&y, &m, &d);
    EXPECT_EQ((CalendarDate{y, m, d}), (CalendarDate{2026, 1, 31}));
    // From 29 February a step of a year in either direction lands on the 28th, as neither 2025 nor
    // 2023 is a leap year.
    y = 2024, m = 2, d = 29;
    NextYearOf(&y, &m, &d);
    EXPECT_EQ((CalendarDate{y, m, d}), (CalendarDate{2025, 2, 28}));
    y = 2024, m = 2, d = 29;
    PreviousYearOf(&y, &m, &d);
    EXPECT_EQ((CalendarDate{y, m, d}), (CalendarDate{2023, 2, 28}));
}

TEST(MonthGridTest, SingleMonthKeys)
{
    // Arrow keys move by days and cross month ends, so 28 March plus 7 is 4 April, while the page
    // keys keep the day and limit it to the new month's length.
    struct Case {
        CalendarDate from;
        MonthKey key;
        CalendarDate to;
    } cases[] = {
        {{2025, 3, 1}, MonthKey::kLeft, {2025, 2, 28}},
        {{2025, 3, 31}, MonthKey::kRight, {2025, 4, 1}},
        {{2025, 3, 28}, MonthKey::kDown, {2025, 4, 4}},
        {{2025, 3, 3}, MonthKey::kUp, {2025, 2, 24}},
        {{2025, 3, 31}, MonthKey::kPageUp, {2025, 2, 28}},
        {{2025, 1, 31}, MonthKey::kPageDown, {2025, 2, 28}},
        {{2024, 2, 29}, MonthKey::kCtrlPageDown, {2025, 2, 28}},
        {{2025, 3, 17}, MonthKey::kHome, {2025, 3, 1}},
        {{2024, 2, 17}, MonthKey::kEnd, {2024, 2, 29}},
    };
    // The key is streamed as a number because a scoped enum has no output operator of its own.
    for (const Case& c : cases) EXPECT_EQ(StepMonthSelection(c.from, c.key), c.to) << static_cast<int>(c.key);
}

TEST(MonthGridTest, DefaultStartTime)
{
    // Rounding goes to the nearest slot by whole minutes: 9:07:45 still counts as 7 minutes and
    // falls back to 9:00, though with its seconds it would be past the middle of a 15-minute slot.
    // 23:50 rounds up to midnight and wraps to 0:00.
    struct Case {
        ClockTime now;
        int slot;
        ClockTime start;
    } cases[] = {
        {{9, 7, 45}, 15, {9, 0, 0}},
        {{9, 8, 0}, 15, {9, 15, 0}},
        {{9, 50, 0}, 30, {10, 0, 0}},
        {{23, 50, 0}, 30, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ClockTime start = DefaultStartTimeFor(c.now, c.slot);
        EXPECT_EQ(start.hour, c.start.hour);
        EXPECT_EQ(start.minute, c.start.minute);
        EXPECT_EQ(start.second, 0);
    }
}

// The two-month view's keys, each from a pair of months and a selection.
TEST(TwoMonthKeysTest, KeyboardTable)
{
    struct Case {
        const char* name;
        CalendarDate first;  // the first month with its selected day
        // The selected day of the second grid, whose month is the one after first. Each grid keeps
        // its own selection, and focused (0 or 1) tells which one the key moves.
        int day2;
        int focused;
        MonthKey key;
        // After the key.
        CalendarDate first2;
        int day2After;
        int focusedAfter;
        // The expected return value: true when the pair of months itself moved, false when just
        // the selection or the focus did.
        bool shifted;
    } cases[] = {
        {"Right from 31 December", {2025, 12, 31}, 31, 0, MonthKey::kRight, {2025, 12, 31}, 1, 1, false},
        {"Right past the second month", {2025, 12, 5}, 31, 1, MonthKey::kRight, {2026, 1, 1}, 1, 1, true},
        {"Left from the 1st of the second", {2025, 12, 5}, 1, 1, MonthKey::kLeft, {2025, 12, 31}, 1, 0, false},
        {"Left from the 1st of the first", {2026, 3, 1}, 9, 0, MonthKey::kLeft, {2026, 2, 28}, 31, 0, true},
        // The second grid keeps the 31st: it takes the day before February limits it.
        {"Page Up on 31 March", {2025, 3, 31}, 30, 0, MonthKey::kPageUp, {2025, 2, 28}, 31, 0, true},
        {"Up from 3 January", {2026, 1, 3}, 3, 0, MonthKey::kUp, {2025, 12, 27}, 27, 0, true},
        {"Up from 6 February", {2025, 2, 6}, 6, 0, MonthKey::kUp, {2025, 1, 30}, 28, 0, true},
        {"Up in the second grid", {2025, 1, 20}, 4, 1, MonthKey::kUp, {2025, 1, 28}, 4, 0, false},
        {"Down past the first month", {2025, 1, 28}, 9, 0, MonthKey::kDown, {2025, 1, 28}, 4, 1, false},
        {"Down past the second month", {2025, 1, 20}, 25, 1, MonthKey::kDown, {2025, 2, 4}, 4, 1, true},
        {"Page Down in the first grid", {2025, 1, 31}, 3, 0, MonthKey::kPageDown, {2025, 1, 31}, 28, 1, false},
        {"Page Down in the second grid", {2025, 1, 31}, 28, 1, MonthKey::kPageDown, {2025, 2, 28}, 28, 1, true},
        {"Page Up in the second grid", {2025, 2, 3}, 31, 1, MonthKey::kPageUp, {2025, 2, 28}, 31, 0, false},
        {"Tab", {2025, 1, 20}, 4, 0, MonthKey::kTab, {2025, 1, 20}, 4, 1, false},
        {"Tab back", {2025, 1, 20}, 4, 1, MonthKey::kTab, {2025, 1, 20}, 4, 0, false},
        {"End in the second grid", {2024, 1, 20}, 4, 1, MonthKey::kEnd, {2024, 1, 20}, 29, 1, false},
        {"Ctrl+Page Down", {2024, 1, 20}, 29, 1, MonthKey::kCtrlPageDown, {2025, 1, 20}, 28, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This sets both months from the first date; the second day and the focus are then
        // overwritten, so they must come after it.
        TwoMonthState s = TwoMonthsFrom(c.first);
        s.day2 = c.day2;
        s.focused = c.focused;
        EXPECT_EQ(ApplyTwoMonthKey(&s, c.key), c.shifted);
        EXPECT_EQ((CalendarDate{s.year1, s.month1, s.day1}), c.first2);
        // The second month must remain the successor of the first after any key. Starting from day
        // 1 keeps the day limit out of this step.
        int y = c.first2.year, m = c.first2.month, d = 1;
        NextMonthOf(&y, &m, &d);
        EXPECT_EQ(s.year2, y);
        EXPECT_EQ(s.month2, m);
        EXPECT_EQ(s.day2, c.day2After);
        EXPECT_EQ(s.focused, c.focusedAfter);
    }
}

TEST(TwoMonthKeysTest, OpeningShiftingAndLayout)
{
    TwoMonthState s = TwoMonthsFrom({2025, 1, 31});
    EXPECT_EQ((CalendarDate{s.year2, s.month2, s.day2}), (CalendarDate{2025, 2, 28}));
    EXPECT_EQ(s.FocusedDate(), (CalendarDate{2025, 1, 31}));
    // Going back, the second grid's day becomes 31 again although it was 28: it comes from the
    // focused 31 January, not from its own earlier, limited value.
    ShiftTwoMonths(&s, true);
    EXPECT_EQ((CalendarDate{s.year1, s.month1, s.day1}), (CalendarDate{2024, 12, 31}));
    EXPECT_EQ((CalendarDate{s.year2, s.month2, s.day2}), (CalendarDate{2025, 1, 31}));
    // With the focus on the second grid, shifting forward limits its 31 to 28 February, and
    // FocusedDate now reads the second month.
    s.focused = 1;
    s.day2 = 31;
    ShiftTwoMonths(&s, false);
    EXPECT_EQ((CalendarDate{s.year1, s.month1, s.day1}), (CalendarDate{2025, 1, 31}));
    EXPECT_EQ(s.FocusedDate(), (CalendarDate{2025, 2, 28}));

    // Two grids of 310 with a gap of 20 between them fill the width: 310 + 20 = 330, and 330 + 310
    // = 640.
    const TwoMonthLayout layout = TwoMonthLayoutFor(640);
    EXPECT_EQ(layout.gridWidth, 310);
    EXPECT_EQ(layout.secondLeft, 330);
}

}  // namespace
