#include "telephony/call_log.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/list/entry_reads.h"
#include "addressbook/list/list_state.h"
#include "addressbook/windows/notes_pane.h"
#include "core/checked_format.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "framework/entry_row_head.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/window_geometry.h"
#include "telephony/activity_notes.h"
#include "telephony/call_clock.h"

namespace {

constexpr int kLineBreakText = 31;
constexpr int kCallWithText = 629;
constexpr int kNumberText = 630;
constexpr int kSubjectText = 631;
constexpr int kResultText = 632;
constexpr int kDurationLabelText = 645;
constexpr int kLabelText = 2405;
constexpr std::uint16_t kCallNoteType = 2;
constexpr std::uint32_t kNoteInsertedChange = 4096;
// A Hotlist row keeps the mark after its entry's id (0) and contact number (24).
// An Address Book or Contacts row has no room for it (its kind character and
// history byte follow its key), so the marks of entries go in EntryMarks, which
// such a row reads by its key; a row rebuilt while the dialer is open keeps its
// mark too.
constexpr std::size_t kHotlistMarkOffset = 26;

struct EntryMark {
  std::string id;
  std::uint16_t contact;
  std::uint16_t result;
};
std::vector<EntryMark> EntryMarks;

struct FixedResult {
  std::uint16_t number;
  int text;
};
constexpr FixedResult kFixedResults[] = {{kResultBusy, 1628}, {kResultNoAnswer, 1629}, {kResultLeftMessage, 1650}};

std::string Line() { return Text(kLineBreakText); }

bool EndsWithLineBreak(const std::string& text) {
  const std::string lineBreak = Line();
  return text.size() >= lineBreak.size() && text.compare(text.size() - lineBreak.size(), lineBreak.size(), lineBreak) == 0;
}

ItemNode* FirstNode(const ItemListState& list) {
  ItemNode* node = list.head;
  while (node && node->previous) node = node->previous;
  return node;
}

// Sets the mark on the rows of the entry (every row with a null id) in one list
// of Hotlist rows; in a list of entry rows counts the entry's rows, whose mark
// EntryMarks holds.
int MarkRows(const ItemListState& list, bool entryRows, const char* entryId, std::uint16_t contact,
             std::uint16_t mark) {
  const RowIdProbe probe(entryId ? entryId : "");
  int marked = 0;
  for (ItemNode* node = FirstNode(list); node; node = node->next) {
    if (!node->data) continue;
    auto* data = static_cast<char*>(node->data);
    // The accessors read a Hotlist row's id as text and an entry row's packed.
    if (entryId && (probe.Compare(data) != 0 || RowContactNumber(data) != contact)) continue;
    if (!entryRows) std::memcpy(data + kHotlistMarkOffset, &mark, sizeof mark);
    ++marked;
  }
  return marked;
}

// The entry's mark in EntryMarks (ids under the collation), or null.
EntryMark* FindEntryMark(const char* entryId, std::uint16_t contact) {
  for (EntryMark& mark : EntryMarks)
    if (mark.contact == contact && CollateCompare(mark.id.c_str(), entryId) == 0) return &mark;
  return nullptr;
}

int MarkEverywhere(const char* entryId, std::uint16_t contact, std::uint16_t mark) {
  if (!entryId) {
    EntryMarks.clear();
  } else if (EntryMark* kept = FindEntryMark(entryId, contact)) {
    kept->result = mark;
  } else {
    EntryMarks.push_back({entryId, contact, mark});
  }
  int marked = 0;
  for (int kind : {kKindAddressBook, kKindContacts, kKindHotlist}) {
    const HWND list = GetKindListWindow(kind);
    if (ListWindowData* data = GetListWindowData(list)) {
      marked += MarkRows(data->list, kind != kKindHotlist, entryId, contact, mark);
      InvalidateRect(list);
    }
  }
  // The Address Book's rows parked while another list state is in use.
  marked += MarkRows(AddressBookListState.items, true, entryId, contact, mark);
  return marked;
}

}  // namespace

std::string CallResultText(std::uint16_t result) {
  if (result == 0) return {};
  for (const FixedResult& fixed : kFixedResults)
    if (fixed.number == result) return GetText(fixed.text);
  char name[64] = {};
  if (ReadDefinitionName(kCallResultTable, result, name) != 0) return {};
  return std::string(name, strnlen(name, sizeof name));
}

std::string CallNoteText(const CallNoteParts& parts) {
  std::string text = parts.notes;
  if (!text.empty() && !EndsWithLineBreak(text)) text += Line();
  text += Text(kCallWithText) + parts.entryName + Line() + Text(kNumberText) + parts.number;
  if (!parts.label.empty()) text += FormatText(GetText(kLabelText), parts.label.c_str());
  if (!parts.subject.empty()) text += Line() + Text(kSubjectText) + parts.subject;
  text += Line();
  if (parts.timed) {
    const std::string duration = DurationText(parts.seconds);
    text += Line() + Text(kDurationLabelText) + duration;
  }
  if (!parts.resultText.empty()) text += Line() + Text(kResultText) + parts.resultText;
  return text;
}

CallNotesWritten WriteCallNotes(int mode, bool mayAddNotes, const char* entryId, std::uint16_t contact,
                                const std::string& text) {
  CallNotesWritten written;
  if (mode < 1 || mode > 3 || text.empty()) return written;
  if (OpenDataFile(kNoteFile, 0, "", 0, MainFileTable(), 0) != 0) return written;
  auto note = std::make_unique<NoteRecord>();
  InitNoteRecord(note.get());
  note->noteType = kCallNoteType;
  note->noteDateValue = GetTodayDate();
  note->noteTimeValue = GetCurrentClockTime();
  std::memcpy(note->text, text.data(), std::min(text.size(), sizeof note->text - 1));

  if ((mode == 1 || mode == 3) && mayAddNotes && entryId && entryId[0]) {
    // A contact deleted while the call ran leaves the note with its company.
    auto entry = std::make_unique<EntryRecord>();
    if (contact != 0 && !ReadEntryByKey(MainFileTable(), entryId, contact, rm::kGetEqual, *entry)) contact = 0;
  }
  if ((mode == 1 || mode == 3) && mayAddNotes && entryId && entryId[0] &&
      TouchEntryRecord(kNoteInsertedChange, entryId, contact, 0) == 0) {
    note->entry = MakeEntryKey(entryId, contact);
    std::uint32_t position = 0;
    if (InsertNoteAt(*note, position) == 0) {
      written.onEntry = true;
      AddNoteToNotesPane(entryId, contact, *note, position);
    }
  }
  if (mode == 2 || mode == 3) {
    note->entry = MakeEntryKey(CurrentUserId, 0);
    note->noteFlag = 0;
    std::uint32_t position = 0;
    written.personal = InsertNoteAt(*note, position) == 0;
  }
  return written;
}

std::uint16_t RowCallResult(const void* rowData) {
  if (!rowData) return 0;
  if (IsPackedIdRow(rowData)) {
    if (EntryMarks.empty()) return 0;
    const RowIdText id = RowEntryId(rowData);
    const EntryMark* mark = FindEntryMark(id, RowContactNumber(rowData));
    return mark ? mark->result : 0;
  }
  std::uint16_t mark = 0;
  std::memcpy(&mark, static_cast<const char*>(rowData) + kHotlistMarkOffset, sizeof mark);
  return mark;
}

int MarkCallResultInLists(const char* entryId, std::uint16_t contact, std::uint16_t result) {
  if (!entryId || !entryId[0]) return 0;
  return MarkEverywhere(entryId, contact, result);
}

void ClearCallResultMarks() { MarkEverywhere(nullptr, 0, 0); }
