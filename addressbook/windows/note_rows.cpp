/*
 * Turns stored notes into list rows, orders and prints those rows, and decides what the current
 * user may see or change. MakeNoteRow copies what the pane shows into the row, so comparing,
 * printing and type-ahead work without reading the note again. CompareNoteRows and
 * CompareNoteTypeAhead take the sort column from the item list loaded at that moment, so the right
 * list has to be loaded before either runs. The access tests go by a note's accessOwner, while the
 * user column and the Journal test go by its owner. The insertion counter and the protect switch
 * are shared by all callers.
 */
#include "addressbook/windows/note_rows.h"

#include <cstdio>
#include <cstring>

#include "core/collation.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "folders/access.h"
#include "framework/framework_seams.h"

namespace {

// Rights words of the framework's numbering: 0 the Address Book's, 3 the Notes'.
constexpr int kAddressBookRightsWord = 0;
constexpr int kNotesRightsWord = 3;
constexpr char kGroupOwnerLead = '\xE2';

// Runs on across all lists and is never reset here, so rows alike in every column still have a
// fixed order. MakeNoteRow raises it before use: the first row gets 1.
uint32_t insertionCounter = 0;
bool protectOthersPrivate = false;

int CompareDateNewestFirst(const NoteRow& a, const NoteRow& b) { return CompareDates(b.date, a.date); }
int CompareTimeNewestFirst(const NoteRow& a, const NoteRow& b) { return CompareClockTimes(b.time, a.time); }

int CompareColumn(const NoteRow& a, const NoteRow& b, int column)
{
    switch (column) {
    case 0: return CompareDateNewestFirst(a, b);
    case 1: return CompareTimeNewestFirst(a, b);
    // The texts in reverse collating order: the list shows a descending sort
    // reversed.
    case 2: return CollateCompare(b.typeName, a.typeName);
    case 3: return CollateCompare(b.text, a.text);
    case 4: return CollateCompare(b.user, a.user);
    default: return 0;
    }
}

// The tie-break for the chosen sort column: two notes with the same text are still listed by date,
// then by time.
int CompareDefault(const NoteRow& a, const NoteRow& b)
{
    const int byDate = CompareDateNewestFirst(a, b);
    return byDate != 0 ? byDate : CompareTimeNewestFirst(a, b);
}

}  // namespace

NoteDateRange NoteDateRangeOf(int filter, const CalendarDate& today)
{
    NoteDateRange range{today, today};
    switch (filter) {
    case kNotesToday: break;
    case kNotesYesterday:
        AddDaysToCalendarDate(&range.start, -1);
        range.end = range.start;
        break;
    case kNotesThisWeek: {
        // Monday to Sunday; a Sunday ends its week.
        int weekday = DayOfWeek(today.year, today.month, today.day);
        if (weekday == 0) weekday = 7;
        // With Sunday counted as 7 the shift is 0 on a Monday, -2 on a Wednesday and -6 on a
        // Sunday.
        AddDaysToCalendarDate(&range.start, 1 - weekday);
        range.end = range.start;
        AddDaysToCalendarDate(&range.end, 6);
        break;
    }
    case kNotesThisMonth:
        range.start.day = 1;
        range.end.day = DaysInMonth(today.month, today.year);
        break;
    // The search filter and unknown values end up here too. The bounds are not real days of the
    // calendar but limits that enclose every stored date.
    default:
        range.start = CalendarDate{0, 0, 0};
        range.end = CalendarDate{9999, 12, 31};
        break;
    }
    return range;
}

NoteRow* MakeNoteRow(const NoteRecord& note, uint32_t position)
{
    auto* row = static_cast<NoteRow*>(AllocateMemory(sizeof(NoteRow)));
    if (!row) return nullptr;
    // The zero fill also supplies the terminators: the owner field is copied without one, and the
    // text loop below writes none.
    std::memset(row, 0, sizeof *row);
    row->position = position;
    row->date = FieldValue(note.noteDateValue);
    row->time = FieldValue(note.noteTimeValue);
    row->insertion = ++insertionCounter;
    row->privateFlag = note.noteFlag;
    std::memcpy(row->user, note.owner, kOwnerFieldSize);
    const int typeText = note.noteType >= 1 && note.noteType <= 5 ? kFirstNoteTypeText + note.noteType - 1
                                                                    : kOtherNoteTypeText;
    const char* typeName = GetText(typeText);
    std::snprintf(row->typeName, sizeof row->typeName, "%s", typeName ? typeName : "");
    int n = 0;
    // Tabs become blanks. A text of 511 characters is kept whole; at 512 the loop stops with n at
    // 512, and the dots with their terminator fill the last 4 bytes of the array.
    for (; n < kNoteRowTextLength && note.text[n]; ++n) row->text[n] = note.text[n] == '\t' ? ' ' : note.text[n];
    if (n == kNoteRowTextLength) std::memcpy(row->text + n, "...", 4);
    return row;
}

int CompareNoteRows(const ItemNode* a, const ItemNode* b)
{
    const auto& left = *static_cast<const NoteRow*>(a->data);
    const auto& right = *static_cast<const NoteRow*>(b->data);
    const int sortColumn = GetItemSortColumn();
    // Sorting by column 3 compares text, then date and time, then user. A sort column outside 0 to
    // 4 starts at the date and runs through all five columns.
    for (int column = sortColumn < 0 || sortColumn > 4 ? 0 : sortColumn; column <= 4; ++column) {
        int result = CompareColumn(left, right, column);
        if (result == 0 && column == sortColumn) result = CompareDefault(left, right);
        if (result != 0) return result;
    }
    // Of two rows alike in all compared columns the one made later comes first; 0 is left for a
    // row compared with itself.
    if (left.insertion == right.insertion) return 0;
    return left.insertion > right.insertion ? -1 : 1;
}

void NoteRowColumnText(const NoteRow& row, int column, char* out, int size)
{
    char text[kDateTextSize] = {};
    switch (column) {
    case 0: FormatDateText(text, row.date.year, row.date.month, row.date.day, 1); break;
    case 1: FormatTimeText(text, row.time.hour, row.time.minute, row.time.second, 0); break;
    case 2: std::snprintf(out, size, "%s", row.typeName); return;
    case 3: std::snprintf(out, size, "%s", row.text); return;
    default: std::snprintf(out, size, "%s", row.user); return;
    }
    std::snprintf(out, size, "%s", text);
}

int CompareNoteTypeAhead(const ItemNode* node, const char* text, int length, int phase)
{
    char shown[kNoteRowTextLength + 4];
    NoteRowColumnText(*static_cast<const NoteRow*>(node->data), GetItemSortColumn(), shown, sizeof shown);
    if (phase == 1) return CollateCompareN(shown, text, length);
    // In the other phase the list hands over its own buffer for the row's text.
    const int n = static_cast<int>(strnlen(shown, length));
    // Up to length characters and a terminator are written, so the caller's buffer must hold
    // length + 1 bytes and must be writable despite the const.
    std::memcpy(const_cast<char*>(text), shown, n);
    const_cast<char*>(text)[n] = 0;
    return 0;
}

unsigned NotesRights()
{
    const auto& rights = GetFrameworkSeams().rightsWord;
    // Without a rights provider the word is 0, which refuses every action on notes.
    return rights ? rights(kNotesRightsWord) : 0;
}

bool SeesOthersPrivateRecords()
{
    const auto& rights = GetFrameworkSeams().rightsWord;
    return rights && (rights(kAddressBookRightsWord) & static_cast<unsigned>(kRightSeesOthersPrivate)) != 0;
}

void SetProtectOthersPrivateRecords(bool on) { protectOthersPrivate = on; }
bool ProtectsOthersPrivateRecords() { return protectOthersPrivate; }

bool IsPrivateRecordProtected(uint16_t privateFlag, const char* ownerField)
{
    // The cheap tests come first: with the setting off, or for a note that is not private, no
    // owner is looked up.
    if (!protectOthersPrivate || privateFlag == 0) return false;
    char owner[kOwnerFieldSize + 1] = {};
    std::memcpy(owner, ownerField, kOwnerFieldSize);
    if (CollateCompare(owner, CurrentUserId) == 0) return false;
    // Only an owner starting with the group lead byte is looked up as a group; a result of 0 means
    // the user belongs to it, and the record is then not protected.
    return !(owner[0] == kGroupOwnerLead && FindMemberGroup(kCurrentGroupTable, owner, nullptr) == 0);
}

bool IsNoteProtected(const NoteRecord& note) { return IsPrivateRecordProtected(note.noteFlag, note.accessOwner); }

bool MaySeeNote(const NoteRecord& note)
{
    char owner[kOwnerFieldSize + 1] = {};
    std::memcpy(owner, note.accessOwner, kOwnerFieldSize);
    // Only an answer of 1 counts as access; any other result hides the note.
    return CanAccessOwner(kCurrentGroupTable, CurrentUserId, note.noteFlag, owner,
                          SeesOthersPrivateRecords() ? kRightSeesOthersPrivate : 0, SecurityOn) == 1;
}

bool IsJournalNote(const NoteRecord& note)
{
    char writer[kOwnerFieldSize + 1] = {};
    std::memcpy(writer, note.owner, kOwnerFieldSize);
    return IsJournalNoteOf(note, writer);
}
