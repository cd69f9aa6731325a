/*
 * Matches an incoming call to Address Book entries and writes the call's notes. The provider's
 * report is first cleaned into a caller text, "number" or "number,name", which the other functions
 * split at its first comma. FindCallerEntries turns the number into rows, and LogIncomingCall
 * takes those rows with the user's choice and writes a note for the chosen row, for each merged
 * row, or for an unknown caller. An unknown caller may become a new contact under an entry kept
 * for the logged-in user; failing that, the note goes to the user's own entry. LogIncomingCall
 * opens the note and entry files around this work and closes them again.
 */
#include "telephony/caller_id.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "addressbook/list/entry_reads.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/windows/note_rows.h"
#include "addressbook/windows/notes_pane.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "framework/framework_seams.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "telephony/activity_notes.h"

namespace {

constexpr std::size_t kNumberWidth = 21;
constexpr std::size_t kNameWidth = 59;
constexpr int kPhoneSearchKey = 6;
constexpr int kLineBreakText = 31;
constexpr int kUnlistedEntryPrefixText = 402;
constexpr int kCallWithText = 629;
constexpr int kResultLabelText = 632;
constexpr int kCallerNumberLabelText = 1635;
constexpr int kUnlistedCallerText = 1664;
constexpr int kIncomingResultText = 1670;
constexpr std::uint16_t kCallNoteType = 2;
constexpr unsigned kAddUnlistedCallersRight = 0x2;
constexpr std::uint32_t kContactAddedChange = 8;
// The insert status that makes AddUnknownCallerContact try the next contact number; any other
// failure ends the attempt.
constexpr int kDuplicateKey = 5;

struct ReportedText {
  char letter;
  int text;
};
constexpr ReportedText kReportedTexts[] = {{'O', 1661}, {'P', 1662}, {'L', 1932}, {'E', 1933}, {'I', 1934}};

// Record fields may fill their whole width without a terminator, so the length is bounded by the
// width.
std::string Field(const char* text, std::size_t width) { return std::string(text, strnlen(text, width)); }

std::string WithoutControls(const std::string& text) {
  std::string out;
  // The cast keeps bytes above 0x7F: as negative signed chars they would fail the 0x20 test and
  // accented letters would be lost.
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  return out;
}

std::string Reversed(const std::string& number) {
  char reversed[64] = {};
  ReverseDigits(number.c_str(), reversed, sizeof reversed);
  return reversed;
}

int OthersRight() { return SeesOthersPrivateRecords() ? 1 : 0; }

std::string EntryName(const EntryRecord& entry) {
  char name[sizeof entry.displayName + 1] = {};
  FormatEntryName(&entry, name, 0);
  // Trailing blanks go, so a name of blanks alone comes back empty and LogCallerNote puts the
  // unlisted caller text in its place.
  std::string text = Field(name, sizeof name);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string UserId() { return Field(CurrentUserId, sizeof CurrentUserId); }

// A note under the user's id with contact number 0 is a personal one; a contact under that same id
// does not count.
bool IsUsersOwn(const EntryKey& key) {
  return key.Contact_Number == 0 && CollateCompare(Field(key.IDentification, 24).c_str(), UserId().c_str()) == 0;
}

// A new entry record of the logged-in user's, private, stamped now.
void InitCallerEntryRecord(EntryRecord& record) {
  InitEntryRecord(&record);
  CopyTextField(record.owner, sizeof record.owner, CurrentUserId);
  record.privateFlag = 1;
  record.RecType[0] = '1';
  record.RecType[1] = '\0';
  record.nameKind[0] = 'I';
  record.highestContact = 0;
  record.listRowWord = 0;
  record.contactOption = 1;
  record.contactMark = kFirstAlternateNumber;
}

bool EntryExists(const std::string& id, std::uint16_t contact) {
  auto record = std::make_unique<EntryRecord>();
  return ReadEntryByKey(MainFileTable(), id.c_str(), contact, rm::kGetEqual, *record);
}

// Writes the caller's note for one row; true when it went to an entry other
// than the user's own.
bool LogCallerNote(const CallerRow* row, const std::string& callerText, int mode) {
  auto entry = std::make_unique<EntryRecord>();
  // The row is read again by its key, so an entry deleted since the search is handled like an
  // unknown caller. The read also supplies the current name.
  const bool found =
      row && ReadEntryByKey(MainFileTable(), row->key.IDentification, row->key.Contact_Number, rm::kGetEqual, *entry);
  EntryKey target = found ? row->key : EntryKey{};
  std::string name = found ? EntryName(*entry) : std::string();
  const EntryKey own = MakeEntryKey(CurrentUserId, 0);
  if (mode == 2) {
    // Mode 2 writes only the personal note, so no contact is added for an unknown caller; the name
    // found above still goes into the text.
    target = own;
  } else if (!found) {
    EntryKey added{};
    if (AddUnknownCallerContact(callerText, &added)) {
      target = added;
      const std::string callerName = CallerName(callerText);
      name = callerName.empty() ? Text(kUnlistedCallerText) : callerName;
    } else {
      target = own;
    }
  }
  if (name.empty()) name = Text(kUnlistedCallerText);
  WriteCallerNote(name, target, callerText);
  const bool toEntry = !IsUsersOwn(target);
  // Without the toEntry test, a note that had already fallen back to the user's own entry would be
  // written there twice.
  if (mode == 3 && toEntry) WriteCallerNote(name, own, callerText);
  return toEntry;
}

bool callTaken = false;

}  // namespace

bool IsCallerIdCallTaken() { return callTaken; }
void SetCallerIdCallTaken(bool taken) { callTaken = taken; }
void ClearCallerIdCallTaken() { callTaken = false; }

std::string CallerNumber(const std::string& callerText) {
  // With no comma, find gives npos and the width alone limits the number: "5551234,Smith" gives
  // "5551234", and a text without a comma gives its first 21 characters.
  return callerText.substr(0, std::min(callerText.find(','), kNumberWidth));
}

std::string CallerName(const std::string& callerText) {
  const std::size_t comma = callerText.find(',');
  // Only the first comma separates, so "5551234,Smith, Ann" gives "Smith, Ann". A text ending in
  // its comma gives an empty name.
  return comma == std::string::npos ? std::string() : callerText.substr(comma + 1, kNameWidth);
}

std::string CallerTextFromProvider(const std::string& reported) {
  // Control characters go first, so that the letter test below sees the first printable character.
  std::string text = WithoutControls(reported);
  for (const ReportedText& r : kReportedTexts)
    if (!text.empty() && std::toupper(static_cast<unsigned char>(text[0])) == r.letter) text = Text(r.text);
  // What reaches a contact or a note stays within its fields.
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return text.substr(0, kNumberWidth);
  return text.substr(0, std::min(comma, kNumberWidth)) + "," + text.substr(comma + 1, kNameWidth);
}

// Searches by reversed digits, so that numbers are compared from their last digit. 5551234 becomes
// 4321555; the walk starts at the first key not below "4321" and ends at the first one that no
// longer begins with it. A caller text that yields no digits finds nothing.
std::vector<CallerRow> FindCallerEntries(const std::string& callerText) {
  std::vector<CallerRow> rows;
  std::string reversed = Reversed(CallerNumber(callerText));
  const std::string prefix = reversed.substr(0, 4);
  if (prefix.empty()) return rows;
  // An 8- or 9-digit number loses its leading digits, which stand last in the reversed form:
  // 95551234 becomes 43215559 and is cut to 4321555.
  if (reversed.size() == 8 || reversed.size() == 9) reversed.resize(7);
  auto entry = std::make_unique<EntryRecord>();
  char key[64] = {};
  std::memcpy(key, prefix.data(), prefix.size());
  std::uint32_t length = sizeof(EntryRecord);
  // The length is passed by address, so it is set to the full record size again before every read.
  for (int status = GetRecord(rm::kGetGreaterOrEqual, kEntryFile, entry.get(), &length, key, kPhoneSearchKey, kNoLock,
                              MainFileTable());
       status == 0; length = sizeof(EntryRecord),
           status = GetRecord(rm::kGetNext, kEntryFile, entry.get(), &length, key, kPhoneSearchKey, kNoLock,
                              MainFileTable())) {
    const std::string form = Field(entry->phones[0].reversedDigits, sizeof entry->phones[0].reversedDigits);
    if (CollateCompareN(form.c_str(), prefix.c_str(), static_cast<int>(prefix.size())) != 0) break;
    // The shorter form must begin the longer one, whichever side it is on. A stored 5551234
    // (4321555) thus matches a reported 2125551234 (4321555212), while a difference within the
    // shared digits rules the entry out.
    const std::string& shorter = form.size() < reversed.size() ? form : reversed;
    const std::string& longer = form.size() < reversed.size() ? reversed : form;
    if (longer.compare(0, shorter.size(), shorter) != 0) continue;
    if (!CanAccessRecordOwner(entry->privateFlag, entry->owner, OthersRight())) continue;
    CallerRow row;
    row.key = entry->key;
    // Contacts of a '1' company carry the '1' in their second character, so this flag is true for
    // them too; the filter below therefore also asks for contact number 0.
    row.companyKind = entry->RecType[0] == '1' || entry->RecType[1] == '1';
    row.name = EntryName(*entry);
    std::uint32_t positionLength = sizeof row.position;
    // The position is that of the record just read, so it is taken before the next read. It has
    // its own key buffer because the walk continues with key.
    char positionKey[64] = {};
    GetRecordPosition(kEntryFile, &row.position, &positionLength, positionKey, 0, MainFileTable());
    rows.push_back(std::move(row));
  }
  // A company row goes when a row of the same entry stands for one of its people.
  if (rows.size() > 1) {
    std::vector<CallerRow> kept;
    for (const CallerRow& row : rows) {
      // With rows X/0 and X/2, only X/2 stays. The test looks at the full list, and the address
      // comparison keeps a row from counting as its own repeat, so row must be a reference into
      // rows.
      const bool repeated =
          row.companyKind && row.key.Contact_Number == 0 &&
          std::any_of(rows.begin(), rows.end(), [&row](const CallerRow& other) {
            return &other != &row && CollateCompareN(other.key.IDentification, row.key.IDentification, 24) == 0;
          });
      if (!repeated) kept.push_back(row);
    }
    rows = std::move(kept);
  }
  return rows;
}

// Leaves one row for each entry that has a companyKind row, at the place of the first such row.
// Rows of other entries all stay, in their order.
void MergeDuplicateCallerRows(std::vector<CallerRow>& rows) {
  std::vector<CallerRow> kept;
  for (const CallerRow& row : rows) {
    auto company = std::find_if(rows.begin(), rows.end(), [&row](const CallerRow& other) {
      return other.companyKind && CollateCompareN(other.key.IDentification, row.key.IDentification, 24) == 0;
    });
    if (company == rows.end()) {
      kept.push_back(row);
      continue;
    }
    if (&*company != &row) continue;  // its company row stands for it
    CallerRow whole = row;
    // X/2 and X/5 of one company become a single X/0. The name is still the first row's, but
    // LogCallerNote reads the entry's name again by the changed key.
    whole.key.Contact_Number = 0;
    kept.push_back(whole);
  }
  rows = std::move(kept);
}

std::string UnlistedCallerEntryId() {
  // Each user has an own entry for unlisted callers. The id is cut to leave room for the
  // terminator.
  return (Text(kUnlistedEntryPrefixText) + UserId() + "U").substr(0, sizeof(EntryKey::IDentification) - 1);
}

bool AddUnknownCallerContact(const std::string& callerText, EntryKey* added) {
  // The rights function may not be set; no contact is added then.
  const auto& rights = GetFrameworkSeams().rightsWord;
  if (!rights || !(rights(0) & kAddUnlistedCallersRight)) return false;
  const std::string id = UnlistedCallerEntryId();
  auto entry = std::make_unique<EntryRecord>();
  char key[256] = {};
  std::uint32_t length = kEntryRecordSize;
  // The entry that holds the unlisted callers is created with the first contact that needs it and
  // reused afterwards.
  if (!ReadEntryByKey(MainFileTable(), id.c_str(), 0, rm::kGetEqual, *entry)) {
    InitCallerEntryRecord(*entry);
    CopyTextField(entry->Last_Name, sizeof entry->Last_Name, GetText(kUnlistedCallerText));
    entry->key = MakeEntryKey(id.c_str(), 0);
    entry->nameKind[0] = 'C';
    if (InsertRecord(kEntryFile, entry.get(), &length, key, 0, MainFileTable()) != 0) return false;
  }
  const char kind = entry->RecType[0];
  // Counted in 32 bits so that a number past 65535 reaches the limit test below instead of
  // wrapping to 0. Numbers after the highest recorded one that are already taken are skipped.
  std::uint32_t contact = static_cast<std::uint32_t>(entry->highestContact) + 1;
  while (contact < kFirstAlternateNumber && EntryExists(id, static_cast<std::uint16_t>(contact))) ++contact;
  // Numbers from 60,000 on belong to alternate addresses.
  if (contact >= kFirstAlternateNumber) return false;

  auto person = std::make_unique<EntryRecord>();
  InitCallerEntryRecord(*person);
  const std::string callerName = CallerName(callerText);
  CopyTextField(person->Last_Name, sizeof person->Last_Name,
                callerName.empty() ? GetText(kUnlistedCallerText) : callerName.c_str());
  person->RecType[0] = '3';
  person->RecType[1] = kind;
  person->splitOffContact = 1;
  person->contactOption = kind == '1' ? 1 : 0;
  person->listRowWord = 0;
  CopyTextField(person->phones[0].number, sizeof person->phones[0].number, CallerNumber(callerText).c_str());
  // Comes before the insert, so a failure here leaves no new contact behind.
  if (TouchEntryRecord(kContactAddedChange, id.c_str(), static_cast<std::uint16_t>(contact), 0) != 0) return false;
  // Another station may take the number between the check above and the insert. A duplicate key
  // then moves on to the next number, up to the alternate addresses' range.
  for (;; ++contact) {
    if (contact >= kFirstAlternateNumber) return false;
    person->key = MakeEntryKey(id.c_str(), static_cast<std::uint16_t>(contact));
    length = kEntryRecordSize;
    const int status = InsertRecord(kEntryFile, person.get(), &length, key, 0, MainFileTable());
    if (status == 0) break;
    if (status != kDuplicateKey) return false;
  }
  if (added) *added = person->key;
  return true;
}

int WriteCallerNote(const std::string& entryName, const EntryKey& key, const std::string& callerText) {
  auto note = std::make_unique<NoteRecord>();
  InitNoteRecord(note.get());
  note->entry = key;
  note->noteType = kCallNoteType;
  note->noteDateValue = GetTodayDate();
  note->noteTimeValue = GetCurrentClockTime();
  const std::string text = Text(kCallWithText) + entryName + Text(kLineBreakText) + Text(kCallerNumberLabelText) +
                           CallerNumber(callerText) + Text(kLineBreakText) + Text(kResultLabelText) +
                           Text(kIncomingResultText);
  // A longer text is cut, leaving the field's last byte for the terminator.
  std::memcpy(note->text, text.data(), std::min(text.size(), sizeof note->text - 1));
  std::uint32_t position = 0;
  const int status = InsertNoteAt(*note, position);
  // The pane gets the note only once it is stored, since it needs the position the insert gave.
  if (status == 0)
    AddNoteToNotesPane(Field(key.IDentification, 24).c_str(), key.Contact_Number, *note, position);
  return status;
}

bool LogIncomingCall(std::vector<CallerRow> rows, int selected, const std::string& callerText, int callNoteMode,
                     bool mayAddNotes) {
  // Without the right to add notes even the personal note is left out, unlike in WriteCallNotes.
  if (callNoteMode == 0 || !mayAddNotes) return false;
  if (OpenDataFile(kNoteFile, 0, "", 0, MainFileTable(), 0) != 0) return false;
  if (OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 0) != 0) {
    CloseDataFile(kNoteFile, MainFileTable());
    return false;
  }
  bool toEntry = false;
  // A valid selection logs that row alone. Any other value, such as -1, logs an unknown caller
  // when there are no rows, and otherwise every row left after merging.
  if (selected >= 0 && selected < static_cast<int>(rows.size())) {
    toEntry = LogCallerNote(&rows[static_cast<std::size_t>(selected)], callerText, callNoteMode);
  } else if (rows.empty()) {
    toEntry = LogCallerNote(nullptr, callerText, callNoteMode);
  } else {
    MergeDuplicateCallerRows(rows);
    // The call stands left of the || so that every row gets its note; the other way round, the
    // first true result would skip the rest.
    for (const CallerRow& row : rows) toEntry = LogCallerNote(&row, callerText, callNoteMode) || toEntry;
  }
  CloseDataFile(kEntryFile, MainFileTable());
  CloseDataFile(kNoteFile, MainFileTable());
  return toEntry;
}
