/*
 * Turns a user's appointments from Monday to Sunday into a list of time rows with seven cells
 * each. Loading goes day by day: an appointment takes an empty cell in a row at its start or a new
 * row, an end off its start gets a marker row, and times still missing are filled with slot rows
 * before the list is sorted. MakeWeekRow and FillCell read AppointmentBuffer, so it must hold the
 * appointment first. The slot length is one static that decides which rows are permanent. The
 * date, heading, column edge and conflict helpers serve the same week.
 */
#include "calendar/week_rows.h"

#include <cstdio>
#include <cstring>

#include "calendar/appointment_file.h"
#include "calendar/day_rows.h"
#include "calendar/calendar_settings.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "core/text_utilities.h"
#include "data/appointment_records.h"
#include "framework/list_window.h"
#include "platform/ui/window_geometry.h"

namespace {

constexpr int kOutOfMemoryMessage = 33271;
constexpr int kDefaultSlotMinutes = 30;
constexpr int kMonthNameText = 32814;
constexpr int kWeekdayNameText = 32826;  // Sunday first
constexpr int kColumnChars = 11;

// Kept from 1 to 60 by SetWeekSlotLength, so the remainders and the slot loop never meet 0.
int slotMinutes = kDefaultSlotMinutes;

int CompareTimeValuesOf(int hour1, int minute1, int hour2, int minute2)
{
    if (hour1 != hour2) return hour1 < hour2 ? -1 : 1;
    return minute1 < minute2 ? -1 : minute1 > minute2 ? 1 : 0;
}

// Slots are counted from each full hour: with 30 minutes, 0 and 30 are on the grid and 10 is not.
bool OnGrid(int minute) { return minute >= 0 && minute < 60 && minute % slotMinutes == 0; }

bool SameTime(const WeekRow& row, int hour, int minute) { return row.hour == hour && row.minute == minute; }

WeekRow* NewWeekRow(int hour, int minute)
{
    auto* row = static_cast<WeekRow*>(AllocateMemory(sizeof(WeekRow)));
    if (!row) return nullptr;
    // Zeroed memory makes every cell empty, as position 0 means no appointment, and leaves
    // sequence and rowCount at 0.
    std::memset(row, 0, sizeof *row);
    row->hour = hour;
    row->minute = minute;
    return row;
}

ItemNode* FirstRowAt(int hour, int minute)
{
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (SameTime(*WeekRowOf(node), hour, minute)) return node;
    return nullptr;
}

// Takes the row over: if no node can be made it frees the row, so callers must not use it after
// null.
ItemNode* AppendNamed(WeekRow* row, const char* format)
{
    char name[16];
    std::snprintf(name, sizeof name, format, row->hour, row->minute);
    ItemNode* node = AppendItem(name, row);
    if (!node) FreeMemory(row);
    return node;
}

void FillCell(WeekCell* cell, std::int32_t position)
{
    const AppointmentRecord& a = AppointmentBuffer;
    // One byte more than the field, so a text that fills it still ends in a zero.
    char text[sizeof a.text + 1] = {};
    std::memcpy(text, a.text, sizeof a.text);
    char line[sizeof a.text + 1] = {};
    CopySingleLine(line, text);
    std::snprintf(cell->text, sizeof cell->text, "%s", line);
    cell->position = position;
    cell->alarm = a.alarmFlag;
    cell->icon = a.activityIcon;
    cell->endHour = a.endTimeValue.hour;
    cell->endMinute = a.endTimeValue.minute;
}

}  // namespace

CalendarDate WeekFirstDateOf(CalendarDate date)
{
    const int weekday = DayOfWeek(date.year, date.month, date.day);  // 0 Sunday
    // Thursday 1 January 2026 is weekday 4, so 1 - 4 goes back three days to 29 December 2025;
    // Sunday, as 0, would go forward and needs its own case.
    AddDaysToCalendarDate(&date, weekday == 0 ? -6 : 1 - weekday);
    return date;
}

CalendarDate WeekColumnDate(CalendarDate monday, int column)
{
    AddDaysToCalendarDate(&monday, column > 1 ? column - 1 : 0);
    return monday;
}

int WeekColumnOf(CalendarDate monday, CalendarDate date)
{
    const int32_t days = DaysBetweenDates(date, monday);
    return days >= 0 && days < kWeekDays ? days + 1 : 0;
}

std::string WeekDayHeading(CalendarDate monday, int column)
{
    const CalendarDate date = WeekColumnDate(monday, column);
    const char* name = GetText(kWeekdayNameText + DayOfWeek(date.year, date.month, date.day));
    char text[16];
    std::snprintf(text, sizeof text, "%.3s %2.2d", name ? name : "", date.day);
    return text;
}

std::string WeekMonthHeading(CalendarDate monday)
{
    const char* name = GetText(kMonthNameText + monday.month - 1);
    char text[64];
    std::snprintf(text, sizeof text, "%s %4.4d", name ? name : "", monday.year);
    return text;
}

void WeekColumnEdges(bool hideNonWorkDays, int edges[8])
{
    edges[0] = kColumnChars;
    int hidden = 0;
    for (int column = 1; column <= kWeekDays; ++column) {
        // The remainder turns column 7, Sunday, into weekday 0 and leaves the others as they are.
        if (hideNonWorkDays && IsNonWorkDay(column % 7)) ++hidden;
        // With Saturday and Sunday hidden, column 6 ends at 11 * (7 - 1) = 66 and column 7 at 11 *
        // (8 - 2) = 66, both on Friday's edge.
        edges[column] = kColumnChars * (column + 1 - hidden);
    }
}

int WeekSlotLength() { return slotMinutes; }

void SetWeekSlotLength(int minutes) { slotMinutes = minutes >= 1 && minutes <= 60 ? minutes : kDefaultSlotMinutes; }

int CompareWeekRows(const ItemNode* a, const ItemNode* b)
{
    const WeekRow* x = WeekRowOf(a);
    const WeekRow* y = WeekRowOf(b);
    if (x && y) {
        if (x->hour != y->hour) return x->hour < y->hour ? -1 : 1;
        if (x->minute != y->minute) return x->minute < y->minute ? -1 : 1;
        // An end marker, -1, comes before the first row at a time, 0, and that before the further
        // rows.
        if (x->sequence != y->sequence) return x->sequence < y->sequence ? -1 : 1;
    }
    return CollateCompare(a->name, b->name);
}

ItemNode* AppendWeekRow(WeekRow* row) { return AppendNamed(row, "%d:%2.2d"); }

// The return value is a new row only: when an existing row takes the appointment the result is
// null, status stays 0 and node is set to that row. An end marker row can be filled too, since
// only the time is compared.
WeekRow* MakeWeekRow(int day, std::int32_t position, int* status, int* sameTime, ItemNode** node)
{
    const AppointmentRecord& a = AppointmentBuffer;
    const int hour = a.startTimeValue.hour, minute = a.startTimeValue.minute;
    if (status) *status = 0;
    if (node) *node = nullptr;
    bool timeTaken = false;
    for (ItemNode* n = GetFirstItem(); n; n = n->next) {
        WeekRow* row = WeekRowOf(n);
        if (!SameTime(*row, hour, minute)) continue;
        timeTaken = true;
        // Taken on this day already: a later row at the same time may still have room.
        if (row->cells[day].position) continue;
        FillCell(&row->cells[day], position);
        if (row->rowCount != kPermanentGridRow) ++row->rowCount;
        if (node) *node = n;
        return nullptr;
    }
    WeekRow* row = NewWeekRow(hour, minute);
    if (!row) {
        if (status) *status = 1;
        return nullptr;
    }
    FillCell(&row->cells[day], position);
    // The caller's counter runs through the whole week, so further rows get 1, 2, 3 and stay
    // distinct; the first row at a time keeps 0.
    row->sequence = timeTaken ? ++*sameTime : 0;
    // Permanent only for the first row at a slot's start; an off-grid time or a further row starts
    // with one keeper.
    row->rowCount = !OnGrid(minute) || timeTaken ? 1 : kPermanentGridRow;
    return row;
}

void AddWeekEndMarkerRow(int hour, int minute)
{
    if (ItemNode* existing = FirstRowAt(hour, minute)) {
        WeekRow* row = WeekRowOf(existing);
        if (row->rowCount != kPermanentGridRow) ++row->rowCount;
        return;
    }
    WeekRow* row = NewWeekRow(hour, minute);
    if (!row) return;
    row->sequence = kEndMarkerSequence;
    for (WeekCell& cell : row->cells) {
        cell.endHour = hour;
        cell.endMinute = minute;
    }
    row->rowCount = OnGrid(minute) ? kPermanentGridRow : 1;
    // On failure the row is already freed, and the week goes on without the marker.
    AppendWeekRow(row);
}

int LoadWeekAppointments(HWND list, CalendarDate monday, const char* userId, int reload, int* sameTime,
                         ItemNode** current)
{
    WaitCursorOn();
    int rememberedHour = -1, rememberedMinute = 0;
    ItemNode* chosen = nullptr;
    const bool reloading = reload && list;
    if (reloading) {
        SetListWindowDrawFlag(list, 0, false);
        ItemNode** listCurrent = BindListWindowList(list);
        // The time is taken before FreeItemList, for the current row goes with the list.
        if (const WeekRow* row = listCurrent ? WeekRowOf(*listCurrent) : nullptr) {
            rememberedHour = row->hour;
            rememberedMinute = row->minute;
        }
        if (listCurrent) *listCurrent = nullptr;
        FreeItemList();
    } else {
        ResetItemList();
        SetItemListCompare(&CompareWeekRows);
    }
    bool outOfMemory = false;
    for (int day = 0; day < kWeekDays && !outOfMemory; ++day) {
        const CalendarDate date = WeekColumnDate(monday, day + 1);
        ForEachAppointmentOnDay(userId, date, [&](const AppointmentRecord& a, std::int32_t position) {
            AppointmentBuffer = a;
            int made = 0;
            ItemNode* filled = nullptr;
            WeekRow* row = MakeWeekRow(day, position, &made, sameTime, &filled);
            ItemNode* node = row ? AppendWeekRow(row) : filled;
            if (made || (row && !node)) {
                outOfMemory = true;
                return false;
            }
            if (a.endTimeValue.hour != a.startTimeValue.hour || a.endTimeValue.minute != a.startTimeValue.minute)
                AddWeekEndMarkerRow(a.endTimeValue.hour, a.endTimeValue.minute);
            return true;
        });
    }
    if (outOfMemory) {
        ShowMessage(kOutOfMemoryMessage, 2);
        FreeItemList();
    } else {
        // Slots come after the appointments, so a time that already has a row gets no second one.
        for (int hour = 0; hour < 24; ++hour)
            for (int minute = 0; minute < 60; minute += slotMinutes) {
                if (FirstRowAt(hour, minute)) continue;
                WeekRow* row = NewWeekRow(hour, minute);
                if (row) row->rowCount = kPermanentGridRow;
                if (!row || !AppendNamed(row, "%d:%d")) break;  // the rest of this hour is left out
            }
        SetItemListSorted(0);
        SortItemList(&CompareWeekRows);
    }
    if (reloading) {
        // Falls back to the slot's start: 9:40 with 30 minutes gives 9:30, a slot time, so the
        // place is kept even if the 9:40 row is gone.
        if (rememberedMinute) rememberedMinute -= rememberedMinute % slotMinutes;
        for (ItemNode* node = GetFirstItem(); node && !chosen; node = node->next)
            if (SameTime(*WeekRowOf(node), rememberedHour, rememberedMinute)) chosen = node;
        if (!chosen) chosen = GetFirstItem();
        StoreListWindowList(list);
        if (ItemNode** listCurrent = GetListWindowCurrentItemRef(list)) *listCurrent = chosen;
        ResetListWindowTop(list, chosen, false, false);
        SetListWindowDrawFlag(list, 1, false);
        InvalidateRect(list, nullptr, false);
    } else if (current) {
        // The first appointment before 8:00, else the 8:00 row.
        for (ItemNode* node = GetFirstItem(); node && !chosen; node = node->next) {
            const WeekRow* row = WeekRowOf(node);
            // The rows are sorted by time, so nothing before 8:00 follows.
            if (row->hour >= 8) break;
            for (const WeekCell& cell : row->cells)
                if (cell.position) chosen = node;
        }
        if (!chosen) chosen = FirstRowAt(8, 0);
        *current = chosen;
    }
    WaitCursorOff();
    return 0;
}

int WeekCellConflictCount(const ItemNode* node, int day)
{
    const WeekRow* row = WeekRowOf(node);
    if (!row || day < 0 || day >= kWeekDays) return 0;
    const ItemNode* first = node;
    while (first->previous) first = first->previous;
    int count = 0;
    for (const ItemNode* n = first; n; n = n->next) {
        const WeekRow* other = WeekRowOf(n);
        const WeekCell& cell = other->cells[day];
        if (!cell.position) continue;
        // An appointment runs from its start up to but not at its end: 9:00 to 10:00 counts in the
        // 9:30 row and not in the 10:00 row.
        const bool startsBy = CompareTimeValuesOf(other->hour, other->minute, row->hour, row->minute) <= 0;
        const bool endsAfter = CompareTimeValuesOf(cell.endHour, cell.endMinute, row->hour, row->minute) > 0;
        if (startsBy && endsAfter) ++count;
    }
    const WeekCell& own = row->cells[day];
    // An appointment that ends at its start fails endsAfter and is not in the count; if one other
    // runs then, the two make 2.
    if (count == 1 && own.position && own.endHour == row->hour && own.endMinute == row->minute) count = 2;
    return count;
}
