/*
 * Composes the text of automatic notes and puts it in the notes file or the dialer's field.
 * AddHistoryNote builds a whole new note and inserts it for the user, the entry or both, as
 * HistorySetting says. AppendActivityToOpenNotes builds a single line and hands it to
 * AppendToDialerNotes and AppendToStoredNote for whatever is open. The settings, the dialer and
 * the timer are reached through function objects kept here: without a settings source the user's
 * record decides, and without the other two nothing is appended.
 */
#include "addressbook/windows/history_notes.h"

#include <cstring>
#include <memory>

#include "addressbook/windows/entry_notes_loader.h"
#include "addressbook/windows/note_rows.h"
#include "addressbook/windows/notes_pane.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"

namespace {

constexpr int kLineBreakText = 31;
constexpr int kEmptySubjectText = 1624;
constexpr int kRecurrenceHeadingText = 5930;
constexpr int kRecurrenceRangeText = 5931;
constexpr int kFirstPatternText = 5932;
constexpr int kNoMemory = 32777;
constexpr std::uint32_t kNoteInserted = 4096;
// A stored note takes an activity while its text and the new one stay below
// this length; the dialer's field up to one less.
constexpr size_t kStoredNoteRoom = 9191;
constexpr size_t kDialerNoteRoom = 9190;
// The user's history word of a new user (offset 1070 of the user's record).
constexpr int kHistoryWordIndex = (1070 - 1028) / 2;

struct KindLabel {
    int kind;
    int label;
};
constexpr KindLabel kHistoryLabels[] = {{2, 1623}, {3, 1622}, {4, 3835}, {5, 5922}, {6, 5923}, {7, 6172}};
constexpr KindLabel kActivityLabels[] = {{1, 643}, {2, 642}, {3, 902}};

std::function<int(int)> settingSource;
DialerNotes dialer;
std::function<void(std::uint32_t*, std::uint32_t*)> timerPositions;

// An unlisted kind gives 0, which both callers take as a sign to write nothing.
template <size_t N>
int LabelOf(const KindLabel (&labels)[N], int kind)
{
    for (const KindLabel& l : labels)
        if (l.kind == kind) return l.label;
    return 0;
}

std::string LongDate(const CalendarDate& date)
{
    char text[kDateTextSize] = {};
    FormatLongDate(date, text);
    return text;
}

std::string ShortTime(const ClockTime& time)
{
    char text[kDateTextSize] = {};
    FormatTimeText(text, time.hour, time.minute, time.second, 0);
    return text;
}

// The year sits above the low 16 bits, the month in the next byte and the day in the lowest:
// 0x07D00305 gives year 2000, month 3, day 5.
CalendarDate Unpacked(std::uint32_t packed)
{
    return CalendarDate{static_cast<int>(packed >> 16), static_cast<int>((packed >> 8) & 0xFF),
                        static_cast<int>(packed & 0xFF)};
}

int InsertNote(NoteRecord& note)
{
    // The record is stored only as long as its text, counted from the offset where the text begins
    // and without the terminator.
    std::uint32_t length = static_cast<std::uint32_t>(strnlen(note.text, sizeof note.text - 1)) + kNoteTextOffset;
    char key[kNoteKeySize] = {};
    return InsertRecord(kNoteFile, &note, &length, key, 0, MainFileTable());
}

}  // namespace

void SetHistorySettingSource(std::function<int(int)> source) { settingSource = std::move(source); }

int HistorySetting(int which)
{
    if (settingSource) return settingSource(which);
    (void)which;
    const int word = UserRecordBuffer.user.words1028[kHistoryWordIndex];
    // A word outside 0 to 3 counts as 0, so it turns history off.
    return word >= 0 && word <= 3 ? word : 0;
}

void DescribeRecurrence(std::string& text, const Recurrence& recurrence)
{
    const std::string lineBreak = Text(kLineBreakText);
    text += lineBreak + lineBreak + Text(kRecurrenceHeadingText) + lineBreak;
    // An unknown pattern ends the description after the heading, which is already in the text.
    if (recurrence.pattern < 0 || recurrence.pattern > 4) return;
    char line[256];
    // The five pattern texts are numbered in sequence: pattern 2 takes text 5932 + 2 = 5934, with
    // the interval filled in.
    std::snprintf(line, sizeof line, Text(kFirstPatternText + recurrence.pattern).c_str(), recurrence.interval);
    text += line + lineBreak;
    const std::string start = LongDate(Unpacked(recurrence.start));
    const std::string end = LongDate(Unpacked(recurrence.end));
    std::snprintf(line, sizeof line, Text(kRecurrenceRangeText).c_str(), start.c_str(), end.c_str());
    text += line;
}

void AddHistoryNote(int kind, const char* subject, const char* entryId, std::uint16_t contact, const char* prefix,
                    const CalendarDate& date, const ClockTime& time, int recurrenceFlag, const Recurrence* recurrence)
{
    const int label = LabelOf(kHistoryLabels, kind);
    if (label == 0) return;
    const int setting = HistorySetting(kind == kHistoryAppointmentSaved || kind == kHistoryTaskSaved ? 1 : 0);
    const bool mayAdd = (NotesRights() & kNotesRightAdd) != 0;
    // Setting 1 writes to the entry alone, so without the right to add there is nothing to do.
    // Settings 2 and 3 go on, because the user's own note does not need that right.
    if (setting == 0 || (setting == 1 && !mayAdd)) return;

    auto note = std::make_unique<NoteRecord>();
    if (!note) {
        ReportError(kNoMemory, 0, 2, static_cast<int>(sizeof(NoteRecord)));
        return;
    }
    if (OpenDataFile(kNoteFile, 0, "", 0, MainFileTable(), 0) != 0) return;
    // Whoever walks the file meanwhile (the pane, the editor) keeps its place.
    std::uint32_t remembered = 0;
    std::uint32_t length = sizeof remembered;
    char scratch[kNoteKeySize] = {};
    // A failed call means that there was no current record, and then nothing is restored at the
    // end.
    const bool hasPlace = GetRecordPosition(kNoteFile, &remembered, &length, scratch, 0, MainFileTable()) == 0;

    InitNoteRecord(note.get());
    note->noteType = kHistoryNoteType;
    note->noteDateValue = GetTodayDate();
    const std::string lineBreak = Text(kLineBreakText);
    std::string text;
    if (prefix && prefix[0]) text += std::string(prefix) + lineBreak;
    text += Text(label);
    text += subject && subject[0] ? subject : Text(kEmptySubjectText);
    text += lineBreak;
    const std::string dateText = date.month != 0 ? LongDate(date) : "";
    // A time of exactly 0:00:00 counts as no time and is left out, just as month 0 leaves out the
    // date.
    const std::string timeText = (time.hour || time.minute || time.second) ? ShortTime(time) : "";
    text += dateText;
    if (!dateText.empty() && !timeText.empty()) text += "  ";
    text += timeText;
    if (recurrenceFlag == 1 && recurrence) DescribeRecurrence(text, *recurrence);
    CopyTextField(note->text, sizeof note->text, text.c_str());
    note->noteTimeValue = GetCurrentClockTime();

    if (setting == 2 || setting == 3) {
        // The user's note is made from a copy, so the entry's note below starts from the unaltered
        // record.
        NoteRecord own = *note;
        own.entry = MakeEntryKey(CurrentUserId, 0);
        own.noteFlag = 0;
        InsertNote(own);
    }
    if ((setting == 1 || setting == 3) && entryId && entryId[0] && mayAdd) {
        note->entry = MakeEntryKey(entryId, contact);
        if (InsertNote(*note) == 0) {
            std::uint32_t position = 0;
            length = sizeof position;
            // The position is asked for right after the insert, while the new note is still the
            // current record; the pane's row needs it.
            GetRecordPosition(kNoteFile, &position, &length, scratch, 0, MainFileTable());
            TouchEntryRecord(kNoteInserted, entryId, contact, 0);
            AddNoteToNotesPane(entryId, contact, *note, position);
        }
    }
    if (hasPlace) {
        static NoteRecord back;
        // Reading the remembered record again, without a lock, makes it current once more. The
        // position is passed in the first bytes of the buffer.
        std::memcpy(&back, &remembered, sizeof remembered);
        length = sizeof back;
        GetRecordDirect(kNoteFile, &back, &length, scratch, 0, kNoLock, MainFileTable());
    }
    CloseDataFile(kNoteFile, MainFileTable());
}

void SetDialerNotes(DialerNotes notes) { dialer = std::move(notes); }

bool IsDialerNotesInstalled() { return dialer.read && dialer.write; }

void SetTimerNotePositions(std::function<void(std::uint32_t*, std::uint32_t*)> positions)
{
    timerPositions = std::move(positions);
}

bool IsTimerNotePositionsInstalled() { return bool(timerPositions); }

int AppendToStoredNote(int labelText, const char* text, std::uint32_t position)
{
    static NoteRecord note;
    std::memset(&note, 0, sizeof note);
    std::memcpy(&note, &position, sizeof position);
    std::uint32_t length = sizeof note;
    char key[kNoteKeySize] = {};
    int result = GetRecordDirect(kNoteFile, &note, &length, key, 0, kLockNoWait, MainFileTable());
    const size_t have = strnlen(note.text, sizeof note.text);
    const std::string addition = Text(kLineBreakText) + Text(labelText) + text;
    // The two limits count different things: the first leaves out the line break and label, the
    // second includes them and leaves room for the terminator. With 9000 characters stored, a text
    // of 190 passes the first and one of 191 does not.
    if (result == 0 && have + std::strlen(text) < kStoredNoteRoom && have + addition.size() < sizeof note.text) {
        std::memcpy(note.text + have, addition.c_str(), addition.size() + 1);
        length = static_cast<std::uint32_t>(have + addition.size()) + kNoteTextOffset;
        result = UpdateRecord(kNoteFile, &note, &length, key, 0, MainFileTable());
    } else if (result == 0) {
        // Tells a note that is too full from a failed read or update, which keeps its record
        // status.
        result = -1;
    }
    std::uint32_t none = 0;
    length = sizeof none;
    // Reached after a refused or failed append as well, so the lock does not outlast the call; the
    // unlock's own status is not reported.
    UnlockRecord(kNoteFile, &none, &length, rm::kUnlockAll, MainFileTable());
    return result;
}

int AppendToDialerNotes(int labelText, const char* text)
{
    std::string notes;
    if (!dialer.read || !dialer.write || !dialer.read(&notes)) return -1;
    // The label and line break are not counted: 9000 characters take a text of 190 but not one of
    // 191.
    if (notes.size() + std::strlen(text) > kDialerNoteRoom) return -1;
    // The break is added only when the field does not already end in one, and an empty field
    // starts directly with the label.
    if (!notes.empty() && notes.back() != '\n') notes += Text(kLineBreakText);
    notes += Text(labelText) + text;
    dialer.write(notes);
    return 0;
}

int AppendActivityToOpenNotes(int kind, const char* entryId, std::uint16_t contact, const CalendarDate& date,
                              const ClockTime& time, const char* text)
{
    (void)entryId;
    (void)contact;
    const int label = LabelOf(kActivityLabels, kind);
    if (label == 0) return 0;
    std::string probe;
    // This read only finds out whether a dialer is open; AppendToDialerNotes reads the text again
    // before changing it.
    const bool toDialer = dialer.read && dialer.read(&probe);
    std::uint32_t first = 0, second = 0;
    if (timerPositions) timerPositions(&first, &second);
    if (!toDialer && !first && !second) return 0;
    std::string line = text ? text : "";
    // Kind 1 adds its text alone; appointments and tasks get their date, and their time unless it
    // is 0:00:00, in front.
    if (kind != 1) {
        line = LongDate(date);
        if (time.hour || time.minute || time.second) line += " " + ShortTime(time);
        line += std::string(" ") + (text ? text : "");
    }
    int result = 0;
    if (toDialer) result = AppendToDialerNotes(label, line.c_str());
    // Each non-zero position gets the line, and a later result replaces an earlier one, the
    // dialer's included.
    for (std::uint32_t position : {first, second})
        if (position) result = AppendToStoredNote(label, line.c_str(), position);
    return result;
}
