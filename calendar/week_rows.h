#pragma once
// The rows of the weekly view's list: one per time slot of the day and one per
// appointment time, with a cell for each day from Monday to Sunday. Further
// appointments of a day at a time that already has one take further rows, and
// an appointment that ends off its start keeps a row at its end time. Rows live
// in the current item list, as the daily view's do.

#include <cstdint>
#include <string>

#include "core/date_time.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

inline constexpr int kWeekDays = 7;

struct WeekCell {
    char text[121];
    std::int32_t position;  // of the appointment in data file 7; 0 for an empty cell
    std::int32_t alarm;
    std::int32_t icon;
    std::int32_t endHour, endMinute;
};

struct WeekRow {
    std::int32_t hour, minute, second;
    // 0, or the same-time counter of a further row at a time; -1 for an end marker.
    std::int32_t sequence;
    // kPermanentGridRow for a grid row; otherwise how many cells and end markers keep it.
    std::int32_t rowCount;
    WeekCell cells[kWeekDays];
};

inline WeekRow* WeekRowOf(const ItemNode* node) { return node ? static_cast<WeekRow*>(node->data) : nullptr; }

// The Monday on or before the date: the week always runs Monday to Sunday.
CalendarDate WeekFirstDateOf(CalendarDate date);
// The day of the week's column (1 Monday .. 7 Sunday).
CalendarDate WeekColumnDate(CalendarDate monday, int column);
// The column (1 to 7) of a date in the week from monday, 0 outside it.
int WeekColumnOf(CalendarDate monday, CalendarDate date);
// A column's heading: the weekday's short name and the day of the month.
std::string WeekDayHeading(CalendarDate monday, int column);
// The time column's heading: the month name of the Monday and its year.
std::string WeekMonthHeading(CalendarDate monday);
// The right edges of the eight columns in characters: 11 for the time, 11 more
// for every day shown; a hidden day has the edge of the column before it.
void WeekColumnEdges(bool hideNonWorkDays, int edges[8]);

int WeekSlotLength();
void SetWeekSlotLength(int minutes);

// Hour, minute, sequence, then the node names.
int CompareWeekRows(const ItemNode* a, const ItemNode* b);

// Builds the week of the user into the current list, as LoadDayAppointments
// builds a day. 0.
int LoadWeekAppointments(HWND list, CalendarDate monday, const char* userId, int reload, int* sameTime,
                         ItemNode** current);
// The cell of day (0 Monday .. 6) for the appointment in AppointmentBuffer: an
// existing row at its start whose cell is empty, else a new row the caller
// appends (null with status 1 when memory ran out).
WeekRow* MakeWeekRow(int day, std::int32_t position, int* status, int* sameTime, ItemNode** node);
ItemNode* AppendWeekRow(WeekRow* row);
void AddWeekEndMarkerRow(int hour, int minute);

// How many appointments of day (0-6) run at the row's time: 0, 1 (a green bar)
// or 2 and more (a red bar), as the daily view counts.
int WeekCellConflictCount(const ItemNode* node, int day);
