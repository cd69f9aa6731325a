#pragma once
// The rows of the daily view's list: one per time slot of the day and one per
// appointment, plus end markers where an appointment ends off its start. Rows
// live in the current item list; every operation here works on that list, so a
// caller that works on the day list binds it first.

#include <cstdint>

#include "core/date_time.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

// A grid row stays in the list whatever its appointments do.
inline constexpr std::int32_t kPermanentGridRow = 20000;
inline constexpr std::int32_t kEndMarkerSequence = -1;

struct DayRow {
    std::int32_t year, month, day;
    std::int32_t hour, minute, second;
    // 0 for an empty row and the first appointment at a time; further appointments
    // at that time count on; -1 for an end marker.
    std::int32_t sequence;
    char entryName[110];
    char companyLine[110];
    char thirdLine[25];
    char text[120];
    std::int32_t position;  // of the appointment in data file 7; 0 for none
    // kPermanentGridRow for a grid row; otherwise how many appointments and end
    // markers keep the row in the list.
    std::int32_t rowCount;
    std::int32_t alarm;
    std::int32_t icon;
    std::int32_t endHour, endMinute, endSecond;
    std::int32_t completed;
    char entryKey[24];
    std::int16_t contactNumber;
};

inline DayRow* DayRowOf(const ItemNode* node) { return node ? static_cast<DayRow*>(node->data) : nullptr; }

// The slot length of the grid (5 to 60 minutes), taken from the user's settings
// when the view is made; a change of the setting shows the next time.
int DaySlotMinutes();
void SetDaySlotMinutes(int minutes);
bool IsOnSlotGrid(int minute);

// Hour, minute, sequence, then the node names.
int CompareDayRows(const ItemNode* a, const ItemNode* b);

// Builds the day of the user into the current list. With reload the list window's
// rows are replaced and its current row kept near where it was; without, the
// current list is started empty (the list window is not used). current (may be
// null) receives the row to make current. 0.
int LoadDayAppointments(HWND list, CalendarDate date, const char* userId, int reload, int* sameTime,
                        ItemNode** current);

// The row for the appointment in AppointmentBuffer at that position: fills an
// empty row at its start time (node names it, the result is null) or answers a new
// row for the caller to append (null with status 1 when memory ran out). Adds the
// end marker of an appointment that ends at another time.
DayRow* MakeDayRow(std::int32_t position, int* status, int* sameTime, ItemNode** node);
// The row's entry texts read again from its entry key; true when they changed.
bool ReadDayRowEntryNames(DayRow* row);
// Appends a new row under the name of its start time; null when memory ran out
// (the row is freed).
ItemNode* AppendDayRow(DayRow* row);

void AddEndMarkerRow(CalendarDate date, int hour, int minute);
void ReleaseEndMarkerRow(ItemNode** current, int hour, int minute);
void ClearDayRow(ItemNode* node, ItemNode** current, bool move);

// After the appointment in AppointmentBuffer at that position was saved: its row
// is refilled where it stands, moved to its new time, or added when it now falls
// on the shown day. The answer is the row to make current (its row, or
// remembered when the appointment left the day); current follows deleted rows.
ItemNode* PlaceAppointmentInDay(std::int32_t position, CalendarDate shown, ItemNode* remembered, int* sameTime,
                                ItemNode** current);

// How many appointments run at the row's time: 0 none, 1 one (a green bar), 2 or
// more a conflict (a red bar). An appointment without duration inside another
// counts as a conflict.
int DayRowConflictCount(const ItemNode* node);

// The row nearest to where the list was: the remembered node when still listed,
// else the last row at the hour and minute, else the last at the hour, else the
// first.
ItemNode* FindDayRowNear(ItemNode* remembered, int hour, int minute);
