#pragma once
// The rows of the Hotlist: one HotlistItem per task (data file 4) or appointment
// (data file 7), named by the display name of its Address Book entry. The row
// data starts with the entry's id as text and its contact number; the windows
// that follow the current entry read it through the same accessors as an entry
// row, which tell the two apart by the first byte (framework/entry_row_head.h).

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/date_time.h"
#include "data/appointment_records.h"
#include "data/file_table.h"
#include "data/record_heads.h"
#include "data/task_records.h"
#include "framework/item_list.h"

// Item kinds: 0 and 1 tasks, 2 an appointment, 3 a reminder task made from a
// user-defined date field; 4 the user's reminder marker (a task never listed).
inline constexpr int kHotlistTaskKind = 0;
inline constexpr int kHotlistAppointmentKind = 2;
inline constexpr int kHotlistReminderKind = 3;
inline constexpr int kHotlistMarkerKind = 4;

// Row states of the shared-appointment writers: 1 rebuild the row from its
// record, 2 remove it.
inline constexpr int kHotlistStateNone = 0;
inline constexpr int kHotlistStateRebuild = 1;
inline constexpr int kHotlistStateRemove = 2;

inline constexpr int kHotlistColumnCount = 8;
inline constexpr int kHotlistCompletedColumn = 7;

#pragma pack(push, 1)
struct HotlistItem {
    char entryId[24];            // empty: the row has no entry
    std::uint16_t contactNumber;
    std::uint16_t reserved;
    std::int32_t kind;
    CalendarDate date;           // the task's date, or the appointment's start
    ClockTime time;              // {0,0,0}: no time
    CalendarDate secondDate;     // never set
    char code[4];
    std::int32_t completed;
    std::uint16_t fieldNumber;   // a reminder task's field definition
    std::int32_t alarm;
    std::int32_t icon;           // activity icon 0-9
    std::int32_t position;       // the record's position in its file: the row's identity
    std::uint16_t typeValue;
    char companyLine[90];
    char phoneLine[26];
    std::int32_t duration;       // an appointment's minutes
    std::int32_t state;
    char text[120];
};
#pragma pack(pop)
static_assert(offsetof(HotlistItem, contactNumber) == 24);

// The three display texts of an entry: its name, its company and its first phone.
struct EntryDisplayNames {
    std::string name;
    std::string company;
    std::string phone;
};
// The display names of an entry read through the table (file 1 open in it); false
// with empty texts when the entry cannot be read. The table's entry buffer and
// position are not used.
bool GetEntryDisplayNames(FileTable& table, const EntryKey& key, EntryDisplayNames* names);

// The same through the program's table, whose Address Book position is kept.
bool GetEntryDisplayNamesKeepingPlace(const EntryKey& key, EntryDisplayNames* names);

// A row block for the task, or null when memory is exhausted; the kind is the
// task's own.
HotlistItem* MakeTaskHotlistItem(const TaskRecord& task, std::int32_t position, const EntryDisplayNames& names);
// A row block (kind 2) for the appointment: its text made single-line.
HotlistItem* MakeAppointmentHotlistItem(const AppointmentRecord& appointment, std::int32_t position,
                                        const EntryDisplayNames& names);

// Appends the row under the entry's name; null (and the block freed) when it
// cannot be appended.
ItemNode* AppendHotlistRow(const std::string& name, HotlistItem* item);

inline HotlistItem* HotlistRow(const ItemNode* node)
{
    return node ? static_cast<HotlistItem*>(node->data) : nullptr;
}
inline bool IsAppointmentRow(const HotlistItem& item) { return item.kind == kHotlistAppointmentKind; }
// 1 when the row exists and has an entry.
int HotlistRowHasEntry(const ItemNode* node);

// The list's callbacks: the order of the sort column (ties by date and time, then
// by record position), and the type-ahead over the sort column's text.
int CompareHotlistItems(const ItemNode* a, const ItemNode* b);
int HotlistTypeAhead(const ItemNode* node, const char* text, int length, int phase);
// The text a column shows and prints: 0 date, 1 time (empty without one), 2 code,
// 3 text, 4 name, 5 company, 6 phone, 7 "X" when completed.
std::string HotlistCellText(const ItemNode* node, int column);

// The window title for n rows of which `open` are not completed.
std::string HotlistTitleText(int rows, int open);

// An appointment's text on one line: control characters become blanks, CR LF one
// blank.
void AppointmentRowText(char* out, const AppointmentRecord& appointment);
