#pragma once
// What a logged call leaves behind: the call note's text, the notes written (on
// the called entry, as the user's personal note, or both, by the user's call
// note mode), and the call-result mark that the entry's rows carry in the
// Address Book, Contacts and Hotlist lists until the phone dialer closes.

#include <cstdint>
#include <string>

// The results every call can end with; all others are values of the call-result
// table.
inline constexpr std::uint16_t kResultBusy = 32001;
inline constexpr std::uint16_t kResultNoAnswer = 32002;
inline constexpr std::uint16_t kResultLeftMessage = 32003;
inline constexpr std::uint16_t kCallResultTable = 60002;

// The text of a result: a fixed one's own, else its table value's name; empty
// for 0 and for a value that is gone.
std::string CallResultText(std::uint16_t result);

struct CallNoteParts {
  std::string notes;      // what the user wrote during the call
  std::string entryName;  // the entry the note is for
  std::string number;     // as dialled, without the dialling prefix and suffix
  std::string label;      // of the telephone dialled; empty when none
  std::string subject;    // empty when the call has none
  bool timed = false;     // a call clock ran
  std::int64_t seconds = 0;
  std::string resultText;  // empty when the call has no result
};
// The note's text: the notes, who was called at which number, the subject, the
// duration and the result, each on a line of its own.
std::string CallNoteText(const CallNoteParts& parts);

// Call note modes: 0 none, 1 on the called entry, 2 a personal note, 3 both.
struct CallNotesWritten {
  bool onEntry = false;
  bool personal = false;
};
// Writes the call's notes (type 2, dated now). Without the right to add notes no
// note goes on the entry; a contact that no longer exists gives the note to the
// entry itself.
CallNotesWritten WriteCallNotes(int mode, bool mayAddNotes, const char* entryId, std::uint16_t contact,
                                const std::string& text);

// The call-result mark of an entry row (kept beside the lists, by the row's key)
// or a Hotlist row (kept in the row, beside the entry's key).
std::uint16_t RowCallResult(const void* rowData);
// Marks every row of the entry (id under the collation, contact number) in the
// Address Book list and the Address Book's kept rows, the Contacts list and the
// Hotlist; the rows marked.
int MarkCallResultInLists(const char* entryId, std::uint16_t contact, std::uint16_t result);
// Takes every mark off again.
void ClearCallResultMarks();
