/*
 * Turns journal notes into list rows and serves those rows to the list. A note becomes a block
 * with its own copies of date, time, type name and shortened text, which AppendJournalItem hands
 * to a list node. The sort and type-ahead callbacks then work from that block and do not go back
 * to the note.
 */
#include "calendar/journal_items.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "addressbook/windows/note_rows.h"
#include "core/collation.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/record_heads.h"

namespace {

constexpr int kFirstTypeText = 2085;  // types 1 to 5
constexpr int kOtherTypeText = 2090;
constexpr int kLastColumn = kJournalColumnCount - 1;

std::int32_t itemSequence = 0;

// Swapping the operands gives the descending order: 2 May comes before 1 May.
int CompareColumn(const JournalItem& a, const JournalItem& b, int column)
{
    switch (column) {
    case 0: return CompareDates(b.date, a.date);
    case 1: return CompareClockTimes(b.time, a.time);
    case 2: return CollateCompare(b.typeName, a.typeName);
    default: return CollateCompare(b.text, a.text);
    }
}

}  // namespace

bool IsUsersJournalNote(const NoteRecord& note)
{
    char user[kOwnerFieldSize + 1] = {};
    std::memcpy(user, CurrentUserId, kOwnerFieldSize);
    return IsJournalNoteOf(note, user) && MaySeeNote(note);
}

JournalItem* MakeJournalItem(const NoteRecord& note, std::uint32_t position)
{
    auto* item = static_cast<JournalItem*>(AllocateMemory(sizeof(JournalItem)));
    if (!item) return nullptr;
    std::memset(item, 0, sizeof *item);
    item->position = position;
    item->date = FieldValue(note.noteDateValue);
    item->time = FieldValue(note.noteTimeValue);
    item->sequence = ++itemSequence;
    const int type = FieldValue(note.noteType);
    // Type 3 gives text 2087 (2085 + 3 - 1); 0, 6 or another value outside 1 to 5 gives 2090.
    const char* name = GetText(type >= 1 && type <= 5 ? kFirstTypeText + type - 1 : kOtherTypeText);
    std::snprintf(item->typeName, sizeof item->typeName, "%s", name ? name : "");
    int n = 0;
    for (; n < kJournalTextLength && note.text[n]; ++n) item->text[n] = note.text[n];
    // A text of 511 characters stays whole, ended by the zeroed block; at 512 the dots and their
    // terminator fill the last four bytes.
    if (n == kJournalTextLength) std::memcpy(item->text + n, "...", 4);
    return item;
}

// Takes over the block: after a null answer it is already freed and must not be used. A null item
// passes through, so the result of MakeJournalItem can be handed in unchecked.
ItemNode* AppendJournalItem(const NoteRecord& note, JournalItem* item)
{
    if (!item) return nullptr;
    char name[sizeof note.entry.IDentification + 1] = {};
    std::memcpy(name, note.entry.IDentification, sizeof note.entry.IDentification);
    ItemNode* node = AppendItem(name, item);
    if (!node) FreeMemory(item);
    return node;
}

int CompareJournalItems(const ItemNode* a, const ItemNode* b)
{
    const JournalItem* left = JournalRow(a);
    const JournalItem* right = JournalRow(b);
    // Nodes without a row sort last.
    if (!left || !right) return left ? -1 : right ? 1 : 0;
    int column = GetItemSortColumn();
    if (column < 0 || column > kLastColumn) column = 0;
    // Columns left of the sort column take no part: sorted by type name (2), equal names are
    // decided by text, then sequence.
    for (; column <= kLastColumn; ++column)
        if (const int result = CompareColumn(*left, *right, column)) return result;
    if (left->sequence == right->sequence) return 0;
    return left->sequence > right->sequence ? -1 : 1;
}

std::string JournalCellText(const JournalItem& item, int column, bool longDate)
{
    char text[kDateTextSize] = {};
    switch (column) {
    case 0:
        if (longDate) FormatLongDate(item.date, text);
        else FormatDateText(text, item.date.year, item.date.month, item.date.day, kDateLongForm);
        return text;
    case 1: FormatTimeText(text, item.time.hour, item.time.minute, item.time.second, 0); return text;
    case 2: return item.typeName;
    default: return item.text;
    }
}

int JournalTypeAhead(const ItemNode* node, const char* text, int length, int phase)
{
    const JournalItem* item = JournalRow(node);
    if (!item) return 1;
    const std::string shown = JournalCellText(*item, GetItemSortColumn());
    if (phase == 1) return CollateCompareN(shown.c_str(), text, length);
    // In the other phase the list hands over its own buffer for the row's text.
    const std::size_t n = std::min<std::size_t>(shown.size(), length < 0 ? 0 : static_cast<std::size_t>(length));
    // At most length characters are copied and the terminator follows them, so the buffer needs
    // length + 1 bytes.
    std::memcpy(const_cast<char*>(text), shown.data(), n);
    const_cast<char*>(text)[n] = '\0';
    return 0;
}
