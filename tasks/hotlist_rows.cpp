/*
 * Turns task and appointment records into the items behind the list's rows, and supplies those
 * rows' cell text, sort order, type-ahead and the window title. A caller looks up the entry's
 * names, makes an item from the record and hands it to AppendHotlistRow, which takes ownership.
 * Items hold copies of what they show, so sorting and display need no file access. The name
 * lookups keep their records in static buffers, so calls must not overlap.
 */
#include "tasks/hotlist_rows.h"

#include <cstdio>
#include <cstring>

#include "addressbook/list/entry_reads.h"
#include "core/checked_format.h"
#include "core/collation.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/record_calls.h"
#include "framework/base_documents.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

// Texts of the executable: the title's parts.
constexpr int kTitleText = 34614;
constexpr int kTitleRowsText = 34615;
constexpr int kTitleOpenText = 34616;
constexpr int kTitleAllDoneText = 34623;
// The phone column is compared right-aligned in a field of this width.
constexpr int kPhoneCompareWidth = 21;

// Cuts the text to room - 1 characters and always terminates it. room must be at least 1, because
// the subtraction is unsigned.
void CopyText(char* to, std::size_t room, const std::string& from)
{
    const std::size_t n = std::min(room - 1, from.size());
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

HotlistItem* NewItem(const EntryDisplayNames& names, const char* text)
{
    auto* item = static_cast<HotlistItem*>(AllocateMemory(sizeof(HotlistItem)));
    if (!item) return nullptr;
    // Fields the callers leave alone stay 0, such as a task's duration.
    std::memset(item, 0, sizeof *item);
    CopyText(item->companyLine, sizeof item->companyLine, names.company);
    CopyText(item->phoneLine, sizeof item->phoneLine, names.phone);
    // strnlen bounds the read, so a text without a terminator is cut to what the item can hold.
    CopyText(item->text, sizeof item->text, std::string(text, strnlen(text, sizeof item->text - 1)));
    return item;
}

void CopyEntryKey(HotlistItem* item, const EntryKey& key)
{
    std::memcpy(item->entryId, key.IDentification, sizeof item->entryId);
    item->entryId[sizeof item->entryId - 1] = '\0';
    item->contactNumber = key.Contact_Number;
}

// Replaces the first %1 only; a format without one comes back unchanged.
std::string Substitute(std::string format, const std::string& value)
{
    const auto at = format.find("%1");
    if (at != std::string::npos) format.replace(at, 2, value);
    return format;
}

// Pads on the left and never cuts: at width 21 a three-character number gets 18 blanks, and a
// longer one stays whole.
std::string RightAligned(const std::string& text, int width)
{
    return static_cast<int>(text.size()) >= width ? text : std::string(width - text.size(), ' ') + text;
}

int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// Both nodes must carry an item, as neither is checked for null. Any column past 6 compares the
// completed mark, with 0 before 1.
int CompareColumn(const ItemNode* a, const ItemNode* b, int column)
{
    const HotlistItem& x = *HotlistRow(a);
    const HotlistItem& y = *HotlistRow(b);
    switch (column) {
    case 0: return CompareDates(x.date, y.date);
    case 1: return CompareClockTimes(x.time, y.time);
    case 2: return CollateCompare(x.code, y.code);
    case 3: return CollateCompare(x.text, y.text);
    case 4: return CollateCompare(a->name, b->name);
    case 5: return CollateCompare(x.companyLine, y.companyLine);
    case 6:
        return CollateCompare(RightAligned(x.phoneLine, kPhoneCompareWidth).c_str(),
                              RightAligned(y.phoneLine, kPhoneCompareWidth).c_str());
    default: return Sign(x.completed - y.completed);
    }
}

}  // namespace

// Clears the names first, so a false answer leaves them all empty. The reads can move the table's
// place in the entry file; callers that depend on it use GetEntryDisplayNamesKeepingPlace.
bool GetEntryDisplayNames(FileTable& table, const EntryKey& key, EntryDisplayNames* names)
{
    *names = EntryDisplayNames{};
    if (!key.IDentification[0]) return false;
    static EntryRecord entry;
    if (!ReadEntryByKey(table, key.IDentification, key.Contact_Number, rm::kGetEqual, entry)) return false;
    char name[sizeof entry.displayName] = {};
    FormatEntryName(&entry, name, 0);
    names->name = name;
    names->phone.assign(entry.phones[0].number, strnlen(entry.phones[0].number, sizeof entry.phones[0].number));
    // A company shows no second line; a person shows the company typed for it.
    if (entry.RecType[0] != '1') names->company.assign(entry.Company, strnlen(entry.Company, sizeof entry.Company));
    // A contact's company is the entry it belongs to: a company's name, or the
    // company of an individual. The contact's own record holds no address block
    // (nor company) however it was made.
    if (entry.RecType[0] == '3' && key.Contact_Number != 0 && key.Contact_Number < kFirstAlternateNumber) {
        static EntryRecord holder;
        if (ReadEntryByKey(table, key.IDentification, 0, rm::kGetEqual, holder)) {
            const char* company = holder.RecType[0] == '1' ? holder.Last_Name : holder.Company;
            const std::string text(company, strnlen(company, sizeof holder.Company));
            // When the holder has no company text, whatever the contact's own record gave is kept.
            if (!text.empty()) names->company = text;
        }
    }
    return true;
}

// Saves the entry file's position in the main table, does the lookup and goes back, so a caller
// can fetch names while walking that file. Without a current record there is nothing to restore.
bool GetEntryDisplayNamesKeepingPlace(const EntryKey& key, EntryDisplayNames* names)
{
    std::int32_t position = 0;
    std::uint32_t length = sizeof position;
    char keyBuffer[64] = {};
    const bool hadPlace = GetRecordPosition(kEntryFile, &position, &length, keyBuffer, 0, MainFileTable()) == 0;
    const bool read = GetEntryDisplayNames(MainFileTable(), key, names);
    if (hadPlace) {
        static EntryRecord scratch;
        // A direct read takes the wanted position from the first four bytes of the data buffer,
        // which the record then overwrites. length must be set again because it still holds the
        // size of the position.
        std::memcpy(&scratch, &position, sizeof position);
        length = kEntryRecordSize;
        GetRecordDirect(kEntryFile, &scratch, &length, keyBuffer, 0, kNoLock, MainFileTable());
    }
    return read;
}

HotlistItem* MakeTaskHotlistItem(const TaskRecord& task, std::int32_t position, const EntryDisplayNames& names)
{
    HotlistItem* item = NewItem(names, task.text);
    if (!item) return nullptr;
    CopyEntryKey(item, task.entry);
    item->kind = task.word54;
    item->date = task.taskDateValue;
    item->time = task.taskTimeValue;
    std::memcpy(item->code, task.code, sizeof item->code);
    // Ends the code after three characters even when the record's field has no terminator.
    item->code[3] = '\0';
    item->completed = task.taskFlag;
    item->fieldNumber = task.word64;
    item->alarm = task.alarmFlag;
    item->icon = task.word110;
    item->position = position;
    item->typeValue = task.word66;
    return item;
}

// Builds the same kind of item as MakeTaskHotlistItem, but flattens the text to one line first and
// fixes the kind, since the record itself is not asked for one.
HotlistItem* MakeAppointmentHotlistItem(const AppointmentRecord& appointment, std::int32_t position,
                                        const EntryDisplayNames& names)
{
    char text[sizeof appointment.text] = {};
    AppointmentRowText(text, appointment);
    HotlistItem* item = NewItem(names, text);
    if (!item) return nullptr;
    CopyEntryKey(item, appointment.entry);
    item->kind = kHotlistAppointmentKind;
    item->date = appointment.startDateValue;
    item->time = appointment.startTimeValue;
    std::memcpy(item->code, appointment.code, sizeof item->code);
    item->code[3] = '\0';
    item->completed = appointment.completed;
    // Only the value 1 counts as an alarm here, while a task's flag is copied as it stands.
    item->alarm = appointment.alarmFlag == 1 ? 1 : 0;
    item->icon = appointment.activityIcon;
    item->position = position;
    const ClockTime& s = appointment.startTimeValue;
    const ClockTime& e = appointment.endTimeValue;
    // Minutes between the two clock times, without looking at dates: 9:30 to 11:15 gives 2 * 60 +
    // 15 - 30 = 105. An end earlier than the start gives a negative value, and the details
    // printout shows an end time only for values above 0.
    item->duration = (e.hour - s.hour) * 60 + e.minute - s.minute;
    return item;
}

// Takes over the item: it belongs to the row on success and is freed when the row cannot be added.
// A null item is accepted, so the result of the Make functions can be passed in unchecked.
ItemNode* AppendHotlistRow(const std::string& name, HotlistItem* item)
{
    if (!item) return nullptr;
    ItemNode* node = AppendItem(name.c_str(), item);
    if (!node) FreeMemory(item);
    return node;
}

int HotlistRowHasEntry(const ItemNode* node)
{
    const HotlistItem* item = HotlistRow(node);
    return item && item->entryId[0] ? 1 : 0;
}

// Compares the sort column, then date and time, then the columns to its right, and last the record
// position. Sorted by code (2), two rows with the same code are ordered by date and time before
// their texts are compared. Without a sort column the comparison starts at column 0.
int CompareHotlistItems(const ItemNode* a, const ItemNode* b)
{
    const HotlistItem& x = *HotlistRow(a);
    const HotlistItem& y = *HotlistRow(b);
    int byDate = CompareDates(x.date, y.date);
    if (byDate == 0) byDate = CompareClockTimes(x.time, y.time);
    const int sortColumn = GetItemSortColumn();
    for (int column = sortColumn < 0 ? 0 : sortColumn; column < kHotlistColumnCount; ++column) {
        int result = CompareColumn(a, b, column);
        if (column == sortColumn && result == 0) result = byDate;
        if (result != 0) return result;
    }
    // Rows that look alike still get a fixed order from their record positions.
    return x.position < y.position ? -1 : x.position > y.position ? 1 : 0;
}

// Works on the current sort column and answers -1 for the completed column, which has no text to
// type. Phase 0 compares the first length characters.
int HotlistTypeAhead(const ItemNode* node, const char* text, int length, int phase)
{
    const int column = GetItemSortColumn();
    if (column >= kHotlistCompletedColumn) return -1;
    const std::string shown = HotlistCellText(node, column);
    if (phase == 0) return CollateCompareN(text, shown.c_str(), length);
    // Outside the compare phase the column's text is handed out in the typed text's place.
    std::snprintf(const_cast<char*>(text), 81, "%s", shown.c_str());
    return 0;
}

std::string HotlistCellText(const ItemNode* node, int column)
{
    const HotlistItem* item = HotlistRow(node);
    if (!item) return {};
    char text[kDateTextSize] = {};
    switch (column) {
    case 0: FormatDateText(text, item->date.year, item->date.month, item->date.day, kDateLongForm); return text;
    case 1:
        // A time of 0:00 stands for no time and shows as blank.
        if (item->time.hour == 0 && item->time.minute == 0) return {};
        FormatTimeText(text, item->time.hour, item->time.minute, 0, 0);
        return text;
    case 2: return item->code;
    case 3: return item->text;
    case 4: return node->name;
    case 5: return item->companyLine;
    case 6: return item->phoneLine;
    case 7: return item->completed ? "X" : "";
    default: return {};
    }
}

std::string HotlistTitleText(int rows, int open)
{
    std::string title = ProgramString(kTitleText);
    if (title.empty()) title = "Hotlist";
    // An empty list shows the bare title. With 12 rows and 3 open, the rows text gets 12 and the
    // open text gets 3; with none open, the all-done text takes the place of the latter.
    if (rows <= 0) return title;
    title += Substitute(ProgramString(kTitleRowsText), std::to_string(rows));
    title += open > 0 ? Substitute(ProgramString(kTitleOpenText), std::to_string(open)) : ProgramString(kTitleAllDoneText);
    return title;
}

// Makes a one-line text: each control character becomes a blank, and a CR LF pair becomes a single
// one, so "Call\r\nBob" turns into "Call Bob".
void AppointmentRowText(char* out, const AppointmentRecord& appointment)
{
    // The extra zero byte ends the loop when the record's text fills its whole field, and keeps
    // the look at text[i + 1] inside the buffer.
    char text[sizeof appointment.text + 1] = {};
    std::memcpy(text, appointment.text, sizeof appointment.text);
    std::size_t n = 0;
    for (std::size_t i = 0; text[i]; ++i) {
        // Unsigned, so that characters above 0x7F are not taken for control characters.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && text[i + 1] == '\n') ++i;
        out[n++] = c < 0x20 ? ' ' : static_cast<char>(c);
    }
    out[n] = '\0';
}
