/*
 * Builds a complete note record in memory, marks the entry as changed, inserts the note and hands
 * it with its file position to the notes pane. The right and the text are checked before a file is
 * opened, and both files are closed again on each path that opened them.
 */
#include "addressbook/windows/note_insert.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "addressbook/windows/note_rows.h"
#include "addressbook/windows/notes_pane.h"
#include "core/date_time.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/record_heads.h"

namespace {

// The entry's change kind for a new note (its first note bit).
constexpr std::uint32_t kNoteInserted = kEntryChangeFirstNoteBit;

}  // namespace

int AddEntryNote(const char* entryId, std::uint16_t contact, const std::string& text, int privateFlag,
                 const char* owner) {
    if (!(NotesRights() & kNotesRightAdd)) return kNoteNoRight;
    if (text.empty()) return kNoteNoText;
    // On the heap because the text field alone takes 9216 bytes.
    auto note = std::make_unique<NoteRecord>();
    InitNoteRecord(note.get());
    note->noteDateValue = GetTodayDate();
    note->noteTimeValue = GetCurrentClockTime();
    note->entry = MakeEntryKey(entryId, contact);
    // Any value other than 1 makes the note public, and the owner argument is then ignored.
    note->noteFlag = static_cast<std::uint16_t>(privateFlag == 1 ? 1 : 0);
    if (privateFlag == 1) CopyTextField(note->accessOwner, sizeof note->accessOwner, owner && *owner ? owner : CurrentUserId);
    // A text of 10000 bytes is cut to 9215, which leaves the field's last byte for the terminator.
    const std::size_t length = std::min(text.size(), kLongestNoteText);
    std::memcpy(note->text, text.data(), length);
    note->text[length] = '\0';
    if (OpenDataFile(kNoteFile, 0, "", 0, MainFileTable(), 0) != 0) return -3;
    if (OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 0) != 0) {
        CloseDataFile(kNoteFile, MainFileTable());
        return -3;
    }
    // The entry goes first: if it cannot be touched, no note is inserted and its status is
    // returned.
    int status = TouchEntryRecord(kNoteInserted, entryId, contact, 0);
    std::uint32_t position = 0;
    if (status == 0) {
        // Only the used part is stored, without the terminator: a text of 20 bytes gives
        // kNoteTextOffset + 20.
        std::uint32_t stored = static_cast<std::uint32_t>(length) + kNoteTextOffset;
        char key[kNoteKeySize] = {};
        status = InsertRecord(kNoteFile, note.get(), &stored, key, 0, MainFileTable());
        if (status == 0) {
            std::uint32_t positionLength = sizeof position;
            char positionKey[256] = {};
            GetRecordPosition(kNoteFile, &position, &positionLength, positionKey, 0, MainFileTable());
            AddNoteToNotesPane(entryId, contact, *note, position);
        }
    }
    CloseDataFile(kEntryFile, MainFileTable());
    CloseDataFile(kNoteFile, MainFileTable());
    return status;
}
