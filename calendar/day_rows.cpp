/*
 * Keeps one day of appointments as a time-sorted list that doubles as a slot grid.
 * LoadDayAppointments reads the user's records for the day, has MakeDayRow turn each into a row,
 * then adds empty rows for the slots still missing; PlaceAppointmentInDay later applies one saved
 * appointment to that list. MakeDayRow and PlaceAppointmentInDay take the appointment from the
 * global AppointmentBuffer, which must hold it before the call. A row's rowCount decides whether
 * it vanishes or stays as an empty line when its appointment or end marker goes.
 */
#include "calendar/day_rows.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "calendar/day_view.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "core/text_utilities.h"
#include "data/appointment_records.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "framework/list_window.h"
#include "platform/ui/window_geometry.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "tasks/hotlist_rows.h"

namespace {

constexpr int kOutOfMemoryMessage = 33271;
constexpr int kDefaultSlotMinutes = 30;
// A row count this high belongs to a grid row, which a following row never takes over.
constexpr std::int32_t kGridCountFloor = 1000;

// Used as a divisor and as a loop step, so it must not be 0; SetDaySlotMinutes replaces anything
// outside 1 to 60 with the default.
int slotMinutes = kDefaultSlotMinutes;

// The source may fill its whole field without a terminator, hence the width limit; the result is
// cut to fit and terminated. room must be at least 1, as room - 1 is unsigned.
void CopyBounded(char* to, std::size_t room, const char* from, std::size_t fromWidth)
{
    const std::size_t n = std::min(room - 1, strnlen(from, fromWidth));
    std::memcpy(to, from, n);
    to[n] = '\0';
}

bool SameTime(const DayRow& row, int hour, int minute) { return row.hour == hour && row.minute == minute; }

// Meaningful only for a row that holds an appointment: an empty 9:00 row has end 0:00 and would
// answer true. An end marker's own end equals its start, so it answers false.
bool HasEndMarker(const DayRow& row) { return row.endHour != row.hour || row.endMinute != row.minute; }

// Text, entry texts, link, alarm, icon and completion of the appointment in
// AppointmentBuffer; the end time only when asked, as an update moves end markers
// itself.
void FillDayRow(DayRow* row, std::int32_t position, bool withEnd)
{
    const AppointmentRecord& a = AppointmentBuffer;
    char text[sizeof a.text + 1] = {};
    CopyBounded(text, sizeof text, a.text, sizeof a.text);
    char line[sizeof a.text + 1] = {};
    CopySingleLine(line, text);
    CopyBounded(row->text, sizeof row->text, line, sizeof line);
    CopyBounded(row->entryKey, sizeof row->entryKey, a.entry.IDentification, sizeof a.entry.IDentification);
    row->contactNumber = static_cast<std::int16_t>(a.entry.Contact_Number);
    ReadDayRowEntryNames(row);
    row->position = position;
    row->alarm = a.alarmFlag;
    row->icon = a.activityIcon;
    row->completed = a.completed;
    if (withEnd) {
        row->endHour = a.endTimeValue.hour;
        row->endMinute = a.endTimeValue.minute;
        row->endSecond = 0;
    }
}

// Zero filling makes the row an empty one: no text, position 0, sequence 0, end 0:00. The caller
// still has to set rowCount, and owns the row until it is appended.
DayRow* NewDayRow(CalendarDate date, int hour, int minute)
{
    auto* row = static_cast<DayRow*>(AllocateMemory(sizeof(DayRow)));
    if (!row) return nullptr;
    std::memset(row, 0, sizeof *row);
    row->year = date.year;
    row->month = date.month;
    row->day = date.day;
    row->hour = hour;
    row->minute = minute;
    return row;
}

ItemNode* FirstRowAt(int hour, int minute)
{
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (SameTime(*DayRowOf(node), hour, minute)) return node;
    return nullptr;
}

CalendarDate RowDate(const DayRow& row) { return CalendarDate{row.year, row.month, row.day}; }

// The node after the deleted one, or the one before at the end of the list.
ItemNode* Neighbour(ItemNode* node) { return node->next ? node->next : node->previous; }

// The current pointer moves before the deletion, while the node's links can still be read. It
// becomes null when this was the last row in the list.
void DeleteDayRow(ItemNode* node, ItemNode** current)
{
    if (current && *current == node) *current = Neighbour(node);
    DeleteItem(node);
}

// The list node takes over the row; on failure the row is freed here, so the caller must not touch
// it again.
ItemNode* AppendNamed(DayRow* row, const char* format)
{
    char name[16];
    std::snprintf(name, sizeof name, format, row->hour, row->minute);
    ItemNode* node = AppendItem(name, row);
    if (!node) FreeMemory(row);
    return node;
}

// Makes the appointment's row and adds it to the list, sorted; the row now holding
// it (new or filled), or null.
ItemNode* PlaceNewRow(std::int32_t position, int* sameTime)
{
    int status = 0;
    ItemNode* filled = nullptr;
    DayRow* row = MakeDayRow(position, &status, sameTime, &filled);
    ItemNode* node = row ? AppendDayRow(row) : filled;
    SortItemList();
    return node;
}

}  // namespace

bool ReadDayRowEntryNames(DayRow* row)
{
    EntryDisplayNames names;
    if (row->entryKey[0]) {
        EntryKey key{};
        CopyBounded(key.IDentification, sizeof key.IDentification, row->entryKey, sizeof row->entryKey);
        key.Contact_Number = static_cast<std::uint16_t>(row->contactNumber);
        // LoadDayAppointments gets here between two get-next calls through MakeDayRow, so this
        // lookup must not disturb the read position in the appointments file.
        GetEntryDisplayNamesKeepingPlace(key, &names);
    }
    const DayRow before = *row;
    CopyBounded(row->entryName, sizeof row->entryName, names.name.c_str(), names.name.size());
    CopyBounded(row->companyLine, sizeof row->companyLine, names.company.c_str(), names.company.size());
    CopyBounded(row->thirdLine, sizeof row->thirdLine, names.phone.c_str(), names.phone.size());
    // Bytes behind a terminator are not rewritten and so match in both copies; only a changed name
    // makes the rows differ.
    return std::memcmp(&before, row, sizeof before) != 0;
}

int DaySlotMinutes() { return slotMinutes; }

void SetDaySlotMinutes(int minutes) { slotMinutes = minutes >= 1 && minutes <= 60 ? minutes : kDefaultSlotMinutes; }

// Slots restart at each full hour: with 45 minutes the grid has :00 and :45, not 1:30.
bool IsOnSlotGrid(int minute) { return minute >= 0 && minute < 60 && minute % slotMinutes == 0; }

// At equal times an end marker (-1) comes before the first appointment (0) and the further ones.
// Names decide only between rows equal in all three, or when a node has no row.
int CompareDayRows(const ItemNode* a, const ItemNode* b)
{
    const DayRow* x = DayRowOf(a);
    const DayRow* y = DayRowOf(b);
    if (x && y) {
        if (x->hour != y->hour) return x->hour < y->hour ? -1 : 1;
        if (x->minute != y->minute) return x->minute < y->minute ? -1 : 1;
        if (x->sequence != y->sequence) return x->sequence < y->sequence ? -1 : 1;
    }
    return CollateCompare(a->name, b->name);
}

ItemNode* AppendDayRow(DayRow* row) { return AppendNamed(row, "%d:%2.2d"); }

// With 30-minute slots and an empty list, a first appointment at 9:00 gets sequence 0 and a
// permanent row, a second at 9:00 gets the next sequence and count 1, and one at 9:10 gets count
// 1. sameTime must not be null; it is one running counter for all times, not restarted at each.
DayRow* MakeDayRow(std::int32_t position, int* status, int* sameTime, ItemNode** node)
{
    const AppointmentRecord& a = AppointmentBuffer;
    const int hour = a.startTimeValue.hour;
    const int minute = a.startTimeValue.minute;
    if (status) *status = 0;
    if (node) *node = nullptr;
    bool timeTaken = false;
    DayRow* result = nullptr;
    ItemNode* empty = nullptr;
    for (ItemNode* n = GetFirstItem(); n && !empty; n = n->next) {
        const DayRow* row = DayRowOf(n);
        if (!SameTime(*row, hour, minute)) continue;
        timeTaken = true;
        if (!row->text[0]) empty = n;
    }
    if (empty) {
        DayRow* row = DayRowOf(empty);
        FillDayRow(row, position, true);
        // The row was so far kept by end markers alone; the appointment is one more holder. A 9:10
        // marker with count 1 goes to 2. Grid rows need no counting.
        if (!IsOnSlotGrid(minute)) ++row->rowCount;
        if (node) *node = empty;
    } else {
        result = NewDayRow(a.startDateValue, hour, minute);
        if (!result) {
            if (status) *status = 1;
            return nullptr;
        }
        FillDayRow(result, position, true);
        result->sequence = timeTaken ? ++*sameTime : 0;
        result->rowCount = !IsOnSlotGrid(minute) || timeTaken ? 1 : kPermanentGridRow;
    }
    // The new row is not in the list yet at this point, but its end differs from its start, so the
    // marker search cannot miss it.
    if (a.endTimeValue.hour != hour || a.endTimeValue.minute != minute)
        AddEndMarkerRow(a.startDateValue, a.endTimeValue.hour, a.endTimeValue.minute);
    return result;
}

// With 30-minute slots, an appointment ending at 9:45 creates a marker with count 1, and a second
// one ending then raises it to 2. An end at 10:00 leaves an existing row as it is, or creates the
// permanent grid row early, which the grid fill in LoadDayAppointments then finds.
void AddEndMarkerRow(CalendarDate date, int hour, int minute)
{
    if (ItemNode* existing = FirstRowAt(hour, minute)) {
        if (!IsOnSlotGrid(minute)) ++DayRowOf(existing)->rowCount;
        return;
    }
    DayRow* row = NewDayRow(date, hour, minute);
    if (!row) return;
    row->sequence = kEndMarkerSequence;
    row->endHour = hour;
    row->endMinute = minute;
    row->rowCount = IsOnSlotGrid(minute) ? kPermanentGridRow : 1;
    if (AppendDayRow(row)) SortItemList();
}

void ReleaseEndMarkerRow(ItemNode** current, int hour, int minute)
{
    if (IsOnSlotGrid(minute)) return;  // grid rows stay
    ItemNode* node = FirstRowAt(hour, minute);
    if (!node) return;
    DayRow* row = DayRowOf(node);
    // The last holder takes the row with it. Otherwise a row with an appointment only loses one
    // count, while one without goes through ClearDayRow, which can merge it into a following row
    // at the same time.
    if (row->rowCount-- <= 1) DeleteDayRow(node, current);
    else if (!row->position) ClearDayRow(node, current, true);
}

void ClearDayRow(ItemNode* node, ItemNode** current, bool move)
{
    DayRow* row = DayRowOf(node);
    ItemNode* next = node->next;
    if (next && SameTime(*DayRowOf(next), row->hour, row->minute)) {
        DayRow* following = DayRowOf(next);
        following->sequence = row->sequence;
        // The following row inherits the slot. If 9:00 has rows with sequence 0, count 20000 and
        // sequence 1, count 1, clearing the first leaves the second with 0 and 20000, so the grid
        // line survives.
        if (following->rowCount < kGridCountFloor) following->rowCount = row->rowCount;
        if (current && *current == node) *current = move ? Neighbour(node) : next;
        DeleteItem(node);
        return;
    }
    // No other row at this time follows, so the row stays as an empty line; its time, sequence and
    // rowCount are kept.
    row->entryName[0] = row->companyLine[0] = row->thirdLine[0] = row->text[0] = row->entryKey[0] = '\0';
    row->contactNumber = 0;
    row->position = row->alarm = row->icon = row->completed = 0;
    row->endHour = row->endMinute = row->endSecond = 0;
}

// Sequences continue from the value the caller passes in sameTime, as it is not reset here.
// AppointmentBuffer is overwritten by the reading. When memory runs out the user gets a message,
// the list ends up empty and the answer is still 0.
int LoadDayAppointments(HWND list, CalendarDate date, const char* userId, int reload, int* sameTime,
                        ItemNode** current)
{
    WaitCursorOn();
    // Hour -1 matches no row, so nothing is restored when there was no current row.
    int rememberedHour = -1, rememberedMinute = 0, rememberedSequence = 0;
    ItemNode* chosen = nullptr;
    const bool reloading = reload && list;
    if (reloading) {
        SetListWindowDrawFlag(list, 0, false);
        ItemNode** listCurrent = BindListWindowList(list);
        if (const DayRow* row = listCurrent ? DayRowOf(*listCurrent) : nullptr) {
            rememberedHour = row->hour;
            rememberedMinute = row->minute;
            rememberedSequence = row->sequence;
        }
        // Cleared before the rows are freed, so that the window does not keep a pointer to a freed
        // node.
        if (listCurrent) *listCurrent = nullptr;
        FreeItemList();
    } else {
        ResetItemList();
        SetItemListCompare(&CompareDayRows);
    }

    char key[kAppointmentKeySize];
    ClearAppointmentKey(key);
    // The key is the owner field followed by the packed date, so the first read lands on the
    // user's first appointment of that day or on something beyond it, which the loop condition
    // rejects.
    std::strncpy(key, userId, kOwnerFieldSize);
    const StoredDate packed = PackStoredDate(date);
    std::memcpy(key + kOwnerFieldSize, &packed, sizeof packed);
    const std::string user = FieldText(userId, kOwnerFieldSize);
    bool outOfMemory = false;
    std::uint32_t length = kAppointmentRecordSize;
    int status = GetRecord(rm::kGetGreaterOrEqual, kAppointmentFile, &AppointmentBuffer, &length, key, 0, kNoLock,
                           MainFileTable());
    while (status == 0 && CollateCompare(FieldText(AppointmentBuffer.owner, kOwnerFieldSize).c_str(), user.c_str()) == 0 &&
           CompareDates(AppointmentBuffer.startDateValue, date) == 0) {
        std::int32_t position = 0;
        std::uint32_t positionLength = sizeof position;
        GetRecordPosition(kAppointmentFile, &position, &positionLength, key, 0, MainFileTable());
        int made = 0;
        ItemNode* filled = nullptr;
        DayRow* row = MakeDayRow(position, &made, sameTime, &filled);
        ItemNode* node = row ? AppendDayRow(row) : filled;
        if (made || (row && !node)) {
            outOfMemory = true;
            break;
        }
        // The first row at the remembered time is taken provisionally; a further one replaces it
        // when the counter, which is then its sequence, equals the remembered sequence.
        if (reloading && node && SameTime(*DayRowOf(node), rememberedHour, rememberedMinute) &&
            (!chosen || *sameTime == rememberedSequence))
            chosen = node;
        length = kAppointmentRecordSize;
        status = GetRecord(rm::kGetNext, kAppointmentFile, &AppointmentBuffer, &length, key, 0, kNoLock,
                           MainFileTable());
    }
    if (outOfMemory) {
        ShowMessage(kOutOfMemoryMessage, 2);
        FreeItemList();
        chosen = nullptr;
    } else {
        // When no appointment matched, the slot containing the remembered time is used instead:
        // 9:45 with 30-minute slots becomes 9:30.
        if (rememberedMinute) rememberedMinute -= rememberedMinute % slotMinutes;
        for (int hour = 0; hour < 24; ++hour) {
            for (int minute = 0; minute < 60; minute += slotMinutes) {
                // Appointments and end markers may already occupy a slot; only the missing ones
                // get an empty row.
                ItemNode* node = FirstRowAt(hour, minute);
                if (!node) {
                    DayRow* row = NewDayRow(date, hour, minute);
                    if (row) row->rowCount = kPermanentGridRow;
                    node = row ? AppendNamed(row, "%d:%d") : nullptr;
                    if (!node) break;  // the rest of this hour is left out
                }
                if (reloading && !chosen && hour == rememberedHour && minute == rememberedMinute) chosen = node;
            }
        }
        SetItemListSorted(0);
        SortItemList(&CompareDayRows);
    }
    if (!reloading && current) {
        // The first appointment before 8:00, else the 8:00 row.
        for (ItemNode* node = GetFirstItem(); node && !chosen; node = node->next)
            if (DayRowOf(node)->hour < 8 && DayRowOf(node)->text[0]) chosen = node;
        if (!chosen) chosen = FirstRowAt(8, 0);
    }
    if (reloading) {
        if (!chosen) chosen = GetFirstItem();
        StoreListWindowList(list);
        // The window gets the finished list before its current row and top are set, and drawing is
        // switched on again last, so no half-built list is painted.
        if (ItemNode** listCurrent = GetListWindowCurrentItemRef(list)) *listCurrent = chosen;
        ResetListWindowTop(list, chosen, false, false);
        SetListWindowDrawFlag(list, 1, false);
        InvalidateRect(list, nullptr, false);
    }
    if (current) *current = chosen;
    WaitCursorOff();
    return 0;
}

ItemNode* PlaceAppointmentInDay(std::int32_t position, CalendarDate shown, ItemNode* remembered, int* sameTime,
                                ItemNode** current)
{
    const AppointmentRecord& a = AppointmentBuffer;
    const int hour = a.startTimeValue.hour;
    const int minute = a.startTimeValue.minute;
    ItemNode* found = nullptr;
    // Position 0 marks rows without an appointment, so it is never searched for.
    for (ItemNode* node = GetFirstItem(); node && !found; node = node->next)
        if (position && DayRowOf(node)->position == position) found = node;
    if (found) {
        DayRow* row = DayRowOf(found);
        if (CompareDates(a.startDateValue, RowDate(*row)) == 0 && SameTime(*row, hour, minute)) {
            if (!row->text[0] && !IsOnSlotGrid(row->minute)) ++row->rowCount;
            const bool hadEnd = HasEndMarker(*row);
            // Kept aside because the row's end is overwritten below. For 9:00 to 9:45 changed to
            // 9:00 to 10:15, the 9:45 marker is released and a 10:15 one added.
            const int oldEndHour = row->endHour, oldEndMinute = row->endMinute;
            FillDayRow(row, position, false);
            if (oldEndHour != a.endTimeValue.hour || oldEndMinute != a.endTimeValue.minute) {
                if (hadEnd) ReleaseEndMarkerRow(current, oldEndHour, oldEndMinute);
                row->endHour = a.endTimeValue.hour;
                row->endMinute = a.endTimeValue.minute;
                if (HasEndMarker(*row)) AddEndMarkerRow(a.startDateValue, row->endHour, row->endMinute);
            }
            return remembered;
        }
        // Copied because the row may be deleted before the date is compared below.
        const CalendarDate rowDate = RowDate(*row);
        // Has to come before the clearing, which sets the row's end to 0:00.
        if (HasEndMarker(*row) && row->position) ReleaseEndMarkerRow(current, row->endHour, row->endMinute);
        if (row->rowCount > 0) {
            // An off-grid row with count 1 goes away; with 2 it stays, emptied, for its remaining
            // marker. A grid row drops from 20000 to 19999 and stays, which is why grid rows are
            // told by the floor of 1000 and not by the exact value.
            if (--row->rowCount < 1) DeleteDayRow(found, current);
            else ClearDayRow(found, current, false);
        } else {
            ClearDayRow(found, current, false);
        }
        if (CompareDates(a.startDateValue, rowDate) == 0) return PlaceNewRow(position, sameTime);
        return remembered;
    }
    if (CompareDates(a.startDateValue, shown) == 0) return PlaceNewRow(position, sameTime);
    return remembered;
}

// Walks back from the node itself, so it does not depend on which list is bound.
int DayRowConflictCount(const ItemNode* node)
{
    const DayRow* self = DayRowOf(node);
    if (!self) return 0;
    const ItemNode* first = node;
    while (first->previous) first = first->previous;
    int count = 0;
    for (const ItemNode* other = first; other; other = other->next) {
        const DayRow* r = DayRowOf(other);
        // The end is exclusive: 9:00 to 10:00 counts at 9:30 but not at 10:00. Empty rows and end
        // markers never count, as their end is not after their start.
        if (CompareTimeValues(r->hour, r->minute, r->second, self->hour, self->minute, self->second) <= 0 &&
            CompareTimeValues(r->endHour, r->endMinute, r->endSecond, self->hour, self->minute, self->second) > 0)
            ++count;
    }
    // An appointment without duration does not count itself, so the 1 found is another one running
    // through it.
    if (count == 1 && self->text[0] && !HasEndMarker(*self)) count = 2;
    return count;
}

ItemNode* FindDayRowNear(ItemNode* remembered, int hour, int minute)
{
    ItemNode* atTime = nullptr;
    ItemNode* atHour = nullptr;
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
        // Compared only as a pointer and never read, so remembered may be a node that has been
        // deleted.
        if (node == remembered) return node;
        const DayRow* row = DayRowOf(node);
        if (row->hour != hour) continue;
        atHour = node;
        if (row->minute == minute) atTime = node;
    }
    return atTime ? atTime : atHour ? atHour : GetFirstItem();
}
