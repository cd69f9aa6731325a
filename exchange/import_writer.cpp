/*
 * Turns one parsed import row into stored records. The row collects a split name, pending field
 * values and notes; WriteImportedEntry then settles the kind, key and parent, fills blanks from
 * the default entry, inserts the entry, and only afterwards writes the values and notes that need
 * its final key. A value that cannot be taken goes through AskImportValue, where 0 means go on and
 * a nonzero answer ends the row and is handed up. Each stored key is also appended to a text file,
 * which SaveImportedList can later read back into a saved list.
 */
#include "exchange/import_writer.h"

#include <QFile>
#include <algorithm>
#include <cctype>
#include <cstring>

#include "addressbook/entry/new_entry_keys.h"
#include "addressbook/list/open_files.h"
#include "addressbook/list/saved_entry_lists.h"
#include "core/collation.h"
#include "core/fields/date_text.h"
#include "core/fields/number_text.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "exchange/exchange_state.h"

namespace {

// These widths count the characters kept, without a terminator. The entry's text fields are
// handled as 80 bytes, so the name limits leave room to spare.
constexpr int kNameWidth = 59;
constexpr int kFirstNameWidth = 39;
constexpr int kIdWidth = 23;
constexpr std::size_t kMaxNameWords = 50;
// Used when a note is queued, when its text is copied and when its record length is computed. The
// three must agree, or the length would no longer match the text stored.
constexpr std::size_t kNoteTextLimit = 9215;

// A function-local static is built on first use, so a prompt can be installed during static
// initialization of another unit without depending on link order.
ImportValuePrompt& Prompt() {
  static ImportValuePrompt prompt;
  return prompt;
}

// strnlen stops at the width, so a field filled to its last byte without a terminator is not read
// past its end.
std::string Field(const char* field, std::size_t width = 80) { return std::string(field, strnlen(field, width)); }

// The destination must be a full 80-byte field. The shorter id field is written with CopyTextField
// and its own size instead.
void Put(char* field, const std::string& text, std::size_t limit) {
  CopyTextField(field, 80, text.substr(0, limit).c_str());
}

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

bool Collates(const std::string& a, const std::string& b) { return CollateCompare(a.c_str(), b.c_str()) == 0; }

// The nine address fields, in the order the records hold them.
char* AddressField(EntryRecord& e, int i) {
  // Company is number 1 of the nine, so it takes part in each address test, copy and clear below:
  // a row with nothing but a company text already counts as having an address. The index must stay
  // within 0 to 8.
  char* const fields[9] = {e.address1, e.Company, e.address2, e.address3, e.address4,
                           e.city, e.state, e.country, e.postalCode};
  return fields[i];
}

bool AnyAddress(EntryRecord& e) {
  for (int i = 0; i < 9; ++i)
    if (AddressField(e, i)[0]) return true;
  return false;
}

bool SameAddress(EntryRecord& a, EntryRecord& b) {
  for (int i = 0; i < 9; ++i)
    if (CollateCompareN(AddressField(a, i), AddressField(b, i), 80) != 0) return false;
  return true;
}

// Gives the name shown with a prompt: "Smith" and "Ann" become "Smith, Ann", and "Smith" alone
// stays as it is.
std::string RowName(const EntryRecord& e) {
  std::string name = Field(e.Last_Name);
  const std::string first = Field(e.First_Name);
  if (!first.empty()) name += ", " + first;
  return name;
}

// A text request for a built-in target: the corrected text, or the prompt's answer.
int AskText(int target, std::string* text, std::size_t limit, const EntryRecord& entry) {
  // The caller's text changes only on answer 0, so a loop can test the corrected text again. In
  // reject file mode AskImportValue answers nonzero at once, which keeps those loops from
  // repeating for ever.
  ImportValueRequest request;
  request.target = target;
  request.text = text->substr(0, limit);
  request.entryName = RowName(entry);
  const int answer = AskImportValue(request);
  if (answer == 0) *text = request.text.substr(0, limit);
  return answer;
}

// Reads contact number 0 of the id and reshapes the copy into a template: '1' company, '2'
// individual, '3' contact, '4' alternate address. The letter does not select the record; it only
// decides how the copy is labelled and which parts are kept. The entry file must be open. Returns
// 0, or a nonzero status when there is no template.
int ReadDefaultEntry(const std::string& id, char letter, char kind, EntryRecord* out) {
  InitEntryRecord(out);
  EntryKey key = MakeEntryKey(id.c_str(), 0);
  uint8_t keyBuffer[256] = {};
  std::memcpy(keyBuffer, &key, sizeof key);
  uint32_t length = kEntryRecordSize;
  const int status = GetRecord(rm::kGetEqual, kEntryFile, out, &length, keyBuffer, 0, kNoLock, MainFileTable());
  if (status) return status;
  if (CollateCompareN(out->key.IDentification, id.c_str(), sizeof key.IDentification) != 0) return 4;
  out->nameKind[0] = letter;
  out->nameKind[1] = 0;
  out->RecType[0] = kind;
  out->RecType[1] = 0;
  auto clear = [](char* f) { std::memset(f, 0, 80); };
  switch (kind) {
    case '1':
      for (char* f : {out->Company, out->MrMs, out->First_Name, out->middleInitial, out->Position, out->salutation})
        clear(f);
      out->splitOffContact = out->contactOption = 0;
      break;
    case '2':
      out->splitOffContact = out->contactOption = 0;
      break;
    // A contact template has no address at all, so FillFromDefaultEntry cannot put back an address
    // that StoreContactAddress has moved out of the contact.
    case '3':
      for (int i = 0; i < 9; ++i) clear(AddressField(*out, i));
      // One byte per parent kind: the low byte for contacts of companies.
      out->splitOffContact = static_cast<int16_t>(letter == 'C' ? out->splitOffContact & 0xFF
                                                                : (out->splitOffContact >> 8) & 0xFF);
      // With 0x0201 stored, contacts of companies get 1 and contacts of individuals get 2. The
      // mask after the shift drops the sign bits that a negative 16-bit value would bring along.
      out->contactOption = static_cast<int16_t>(letter == 'C' ? out->contactOption & 0xFF
                                                              : (out->contactOption >> 8) & 0xFF);
      break;
    case '4':
      if (letter == 'C') clear(out->Company);
      for (char* f : {out->MrMs, out->First_Name, out->middleInitial, out->Position}) clear(f);
      for (EntryPhone& p : out->phones) p = EntryPhone{};
      out->splitOffContact = out->contactOption = 0;
      break;
  }
  return 0;
}

// Walks key 1 (kind letter and the first 39 characters of the name) for an entry
// (contact number 0) of the letter whose whole name collates equal; the record is
// left in *found.
bool FindByName(char letter, const std::string& name, const std::string& firstName, EntryRecord* found) {
  // The rest of the key stays zero, so the greater-or-equal read starts at the first record that
  // could match the name.
  uint8_t key[256] = {};
  key[0] = static_cast<uint8_t>(letter);
  // The name key: its kind (2 bytes) and the name.
  std::memcpy(key + 2, name.data(), std::min<std::size_t>(name.size(), 39));
  uint32_t length = kEntryRecordSize;
  int status = GetRecord(rm::kGetGreaterOrEqual, kEntryFile, found, &length, key, 1, kNoLock, MainFileTable());
  // The key holds only 39 characters of the name, so longer names that differ further on share it.
  // The walk visits them all and stops once the letter or those 39 characters change.
  while (status == 0 && found->nameKind[0] == letter &&
         CollateCompareN(found->Last_Name, name.c_str(), 39) == 0) {
    // Contacts are stored under the letter 'I' too, with numbers above 0, so the number test keeps
    // them from being taken for entries. An empty first name matches any first name.
    if (found->key.Contact_Number == 0 && Collates(Field(found->Last_Name), name) &&
        (firstName.empty() || Collates(Field(found->First_Name), firstName)))
      return true;
    // The length is passed by address, so it is set back to the full record size before the next
    // read.
    length = kEntryRecordSize;
    status = GetRecord(rm::kGetNext, kEntryFile, found, &length, key, 1, kNoLock, MainFileTable());
  }
  // *found may hold the last record read even though nothing matched; it counts only when the
  // result is true.
  return false;
}

int FindDuplicateCompany(const std::string& name) {
  EntryRecord found{};
  return FindByName('C', name, {}, &found) ? kImportRejected : 0;
}

// Finds the entry a contact belongs to, by id when the row has one, otherwise by name, asking
// again until a parent is found or the answer ends the row. On success the contact has its
// parent's id, with number 0 as a placeholder until WriteImportedEntry picks a free one. The entry
// file must be open.
int FindContactParent(ImportRow& row, uint32_t flags, EntryRecord* parent) {
  EntryRecord& e = row.entry;
  if (flags & kRowHasId) {
    for (;;) {
      std::string id = Field(e.key.IDentification, sizeof e.key.IDentification);
      // The first call only tells whether the entry exists; the read that follows is what fills
      // *parent.
      if (!id.empty() && FindEntryByKey(id.c_str(), 0, 0) == 0) {
        EntryKey key = MakeEntryKey(id.c_str(), 0);
        uint8_t keyBuffer[256] = {};
        std::memcpy(keyBuffer, &key, sizeof key);
        uint32_t length = kEntryRecordSize;
        if (GetRecord(rm::kGetEqual, kEntryFile, parent, &length, keyBuffer, 0, kNoLock, MainFileTable()) == 0) break;
      }
      if (const int answer = AskText(kTargetId, &id, kIdWidth, e)) return answer;
      CopyTextField(e.key.IDentification, sizeof e.key.IDentification, id.c_str());
    }
  } else {
    const bool byParentName = flags & kRowHasParentName;
    for (;;) {
      // The name is tried as a company first and as an individual only if that fails, so a company
      // wins when both exist. The parent's first name narrows only the second search.
      const std::string name = byParentName ? row.scratch : row.parentCompany;
      if (!name.empty() && (FindByName('C', name, {}, parent) || FindByName('I', name, row.parentFirstName, parent)))
        break;
      std::string corrected = name;
      if (const int answer = AskText(byParentName ? kTextParentNamePrompt : kTargetCompany, &corrected, kNameWidth, e))
        return answer;
      (byParentName ? row.scratch : row.parentCompany) = corrected;
    }
  }
  // Company is one of the nine address fields, so a text put here is seen by StoreContactAddress
  // as part of the contact's address.
  if (parent->nameKind[0] == 'I' && !row.parentCompany.empty()) Put(e.Company, row.parentCompany, kNameWidth);
  e.key = MakeEntryKey(Field(parent->key.IDentification, sizeof parent->key.IDentification).c_str(), 0);
  e.RecType[0] = '3';
  // The second character keeps the parent's kind. FillFromDefaultEntry reads it to choose between
  // the company and the individual template.
  e.RecType[1] = parent->RecType[0];
  e.nameKind[0] = 'I';
  e.nameKind[1] = 0;
  e.contactOption = parent->RecType[0] == '1' ? 1 : 0;
  return 0;
}

// A contact does not keep an address of its own. One equal to the parent's is dropped and
// listRowWord becomes 0; a different one is kept in an alternate address record under the parent's
// id, and listRowWord holds that record's contact number. Equal alternates are shared between
// contacts.
int StoreContactAddress(ImportRow& row, uint32_t flags, EntryRecord& parent, const ImportDefaults& defaults) {
  EntryRecord& e = row.entry;
  if (!(flags & kRowHasAddress) || !AnyAddress(e)) return 0;
  if (SameAddress(e, parent)) {
    for (int i = 0; i < 9; ++i) std::memset(AddressField(e, i), 0, 80);
    e.listRowWord = 0;
    return 0;
  }
  const bool company = parent.RecType[0] == '1';
  const bool has = company ? defaults.hasCompanyAlternate : defaults.hasIndividualAlternate;
  // Blanks are filled after the comparison with the parent, so template text cannot hide a match
  // there, but before the search below, so the completed address is what existing alternates are
  // compared with.
  if (has) {
    const EntryRecord& copy = company ? defaults.companyAlternate : defaults.individualAlternate;
    for (int i = 0; i < 9; ++i)
      if (!AddressField(e, i)[0]) std::memcpy(AddressField(e, i), AddressField(const_cast<EntryRecord&>(copy), i), 80);
  }
  const std::string id = Field(parent.key.IDentification, sizeof parent.key.IDentification);
  // The highest number starts at kFirstAlternateNumber itself, so the first alternate made for an
  // id gets kFirstAlternateNumber + 1. In number, 0 stands for none found yet.
  uint16_t highest = kFirstAlternateNumber;
  uint16_t number = 0;
  EntryRecord alternate{};
  EntryKey start = MakeEntryKey(id.c_str(), kFirstAlternateNumber);
  uint8_t key[256] = {};
  std::memcpy(key, &start, sizeof start);
  uint32_t length = kEntryRecordSize;
  int status = GetRecord(rm::kGetGreaterOrEqual, kEntryFile, &alternate, &length, key, 0, kNoLock, MainFileTable());
  // Key 0 keeps the records of one id together, so the walk sees this id's alternates and ends at
  // the next id.
  while (status == 0 && CollateCompareN(alternate.key.IDentification, id.c_str(), sizeof start.IDentification) == 0) {
    highest = std::max(highest, alternate.key.Contact_Number);
    if (SameAddress(alternate, e)) {
      number = alternate.key.Contact_Number;
      break;
    }
    length = kEntryRecordSize;
    status = GetRecord(rm::kGetNext, kEntryFile, &alternate, &length, key, 0, kNoLock, MainFileTable());
  }
  // Without the limit, 65535 + 1 would wrap to 0, which is the number of the entry itself.
  if (number == 0 && highest < 65535) {
    InitEntryRecord(&alternate);
    for (int i = 0; i < 9; ++i) std::memcpy(AddressField(alternate, i), AddressField(e, i), 80);
    alternate.RecType[0] = '4';
    alternate.RecType[1] = parent.RecType[0];
    alternate.nameKind[0] = 'C';
    CopyTextField(alternate.owner, sizeof alternate.owner, CurrentUserId);
    alternate.key = MakeEntryKey(id.c_str(), static_cast<uint16_t>(highest + 1));
    CopyTextField(alternate.Last_Name, sizeof alternate.Last_Name, GetText(kTextContactAddressName));
    alternate.changedFieldMask = 0xFFFFFFFFu;
    alternate.changeFlags = 0x80000000u;
    uint32_t insertLength = kEntryRecordSize;
    uint8_t insertKey[256] = {};
    if (InsertRecord(kEntryFile, &alternate, &insertLength, insertKey, 0, MainFileTable()) == 0)
      number = static_cast<uint16_t>(highest + 1);
  }
  for (int i = 0; i < 9; ++i) std::memset(AddressField(e, i), 0, 80);
  // The number is stored in a signed field, so one above 32767 turns negative: 40000 is held as
  // -25536, and has to be cast back to uint16_t to be used as a contact number.
  e.listRowWord = static_cast<int16_t>(number);
  return 0;
}

// Gives the lowest free number, so gaps are filled: with 1, 2 and 4 in use the result is 3. When
// all are taken it returns kLastContactNumber + 1, which the caller must test for.
uint16_t NextContactNumber(const char* id) {
  uint16_t n = 1;
  while (n <= kLastContactNumber && FindEntryByKey(id, n, 0) == 0) ++n;
  return n;
}

// Fills only what the row left blank, with the last two options as the exception. RecType must be
// settled first, because it picks the template: a contact follows its parent's kind, not its own.
void FillFromDefaultEntry(EntryRecord& e, const ImportDefaults& d) {
  const bool company = e.RecType[0] == '1' || (e.RecType[0] == '3' && e.RecType[1] == '1');
  if (company ? !d.hasCompany : !d.hasIndividual) return;
  const EntryRecord& copy = company ? d.company : d.individual;
  for (int i = 0; i < 4; ++i) {
    if (!e.phones[i].number[0]) std::memcpy(e.phones[i].number, copy.phones[i].number, sizeof e.phones[i].number);
    if (!e.phones[i].extension[0])
      std::memcpy(e.phones[i].extension, copy.phones[i].extension, sizeof e.phones[i].extension);
  }
  const bool person = e.RecType[0] != '1';
  if (person) {
    for (auto [to, from] : {std::pair{e.First_Name, copy.First_Name}, {e.middleInitial, copy.middleInitial},
                            {e.MrMs, copy.MrMs}, {e.Position, copy.Position}, {e.salutation, copy.salutation}})
      if (!to[0]) std::memcpy(to, from, 80);
  }
  // This adds nothing to a contact, since templates loaded for contact rows have their address
  // fields cleared.
  for (int i = 0; i < 9; ++i) {
    char* to = AddressField(e, i);
    if (!to[0]) std::memcpy(to, AddressField(const_cast<EntryRecord&>(copy), i), 80);
  }
  // These two are replaced even where a value was set before, so the contactOption chosen in
  // FindContactParent lasts only when there is no template.
  e.splitOffContact = copy.splitOffContact;
  e.contactOption = copy.contactOption;
}

// A new id from the folder's counter; 0, or kImportRejected when none can be made
// (the row must never be stored with an empty id).
int AssignImportedEntryId(ImportRow& row, uint32_t flags) {
  EntryRecord& e = row.entry;
  // An id from the row is only required not to be empty here. Whether it is already in use shows
  // up later, as status 5 from the insert in WriteImportedEntry.
  if (flags & kRowHasId) {
    std::string id = Field(e.key.IDentification, sizeof e.key.IDentification);
    while (id.empty()) {
      if (const int answer = AskText(kTargetId, &id, kIdWidth, e)) return answer;
    }
    e.key = MakeEntryKey(id.c_str(), 0);
  } else {
    // EntryBuffer is shared with the rest of the program, so its contents are put back after the
    // call, whatever that call reads into it.
    const EntryRecord kept = EntryBuffer;
    char id[24] = {};
    const int status = MakeNewEntryId(id, 1);
    EntryBuffer = kept;
    if (status != 0 || !id[0]) return kImportRejected;
    e.key = MakeEntryKey(id, 0);
  }
  e.nameKind[0] = e.RecType[0] == '2' ? 'I' : 'C';
  e.nameKind[1] = 0;
  return 0;
}

int WritePendingFieldValues(const ImportRow& row, const EntryKey& key) {
  OpenFiles files{kFieldValueFile, kDefinitionFile};
  if (!files.ok) return 3;
  const uint16_t emailField = GetEmailFieldNumber(nullptr);
  for (auto it = row.values.rbegin(); it != row.values.rend(); ++it) {
    const PendingFieldValue& v = *it;
    // A blank text means nothing to store. That is why AddPendingFieldValue sets the text to "1"
    // after a date or number was corrected at the prompt: the parsed member holds the value, and
    // the text only marks it as present.
    if (v.text.empty() && v.tableValue == 0) continue;
    // The high byte is the field type and the low byte its size or format. 0x0328 is type 3 with
    // 40 in the low byte, so such a text is cut to 40 characters.
    const int type = v.typeWord >> 8;
    FieldValueRecord record;
    // A table value is neither date, number nor text: all three parts stay blank so
    // the record keeps out of their keys.
    InitFieldValueRecord(type == 0 ? kNoFieldValue : type, &record);
    record.entry = key;
    record.fieldNumber = v.fieldNumber;
    switch (type) {
      case 0: {
        // A table value already known by number is used directly; otherwise the first 29
        // characters of the text are looked up, and 0 means no such value.
        const uint16_t number = v.tableValue ? v.tableValue : FindTableValue(v.fieldNumber, v.text.substr(0, 29).c_str(), 1);
        if (number == 0) return 1;
        record.subNumber = number;
        break;
      }
      case 1:
        record.dateMemory = v.date;
        record.dateValue = PackStoredDate(v.date);
        break;
      case 2:
        record.numberValue = v.number;
        break;
      default: {
        const std::string text = v.fieldNumber == emailField ? OneLineEmailValue(v.text) : v.text;
        // A low byte of 0 still lets one character through, because the width is never taken as
        // less than 1.
        CopyTextField(record.textValue, sizeof record.textValue,
                      text.substr(0, std::max(1, v.typeWord & 0xFF)).c_str());
        break;
      }
    }
    uint32_t length = sizeof record;
    uint8_t keyBuffer[kFieldValueKeySize] = {};
    InsertRecord(kFieldValueFile, &record, &length, keyBuffer, 0, MainFileTable());
  }
  return 0;
}

void WritePendingNotes(const ImportRow& row, const EntryKey& key) {
  OpenFiles files{kNoteFile};
  if (!files.ok) return;
  // One static record serves every note, so it is initialized again for each, and the function
  // must not run on two threads at once.
  static NoteRecord note;
  for (auto it = row.notes.rbegin(); it != row.notes.rend(); ++it) {
    if (it->empty()) continue;
    InitNoteRecord(&note);
    note.entry = key;
    CopyTextField(note.text, sizeof note.text, it->substr(0, kNoteTextLimit).c_str());
    note.noteDateValue = GetTodayDate();
    note.noteTimeValue = GetCurrentClockTime();
    // Only the used part of the record is written: a text of 100 characters gives kNoteTextOffset
    // + 101, the extra byte being the terminator.
    uint32_t length = kNoteTextOffset + static_cast<uint32_t>(std::min(it->size(), kNoteTextLimit)) + 1;
    uint8_t keyBuffer[kNoteKeySize] = {};
    InsertRecord(kNoteFile, &note, &length, keyBuffer, 0, MainFileTable());
  }
}

// Title words: texts 1160 to 1180 (1165 is not taken when only two words are given).
bool TakeNameTitle(const std::string& word, bool twoWords, std::string* title) {
  for (int t = kTextFirstTitle; t <= kTextLastTitle; ++t) {
    if (twoWords && t == kTextTitleNotAccepted) continue;
    const std::string candidate = GetText(t);
    // A word may be one character longer than the title it matches, which lets a full stop follow
    // it. The comparison covers just the title's own length, and the word is kept as the row
    // spelled it.
    if (candidate.empty() || word.size() > candidate.size() + 1) continue;
    if (CollateCompareN(word.c_str(), candidate.c_str(), static_cast<int>(candidate.size())) == 0) {
      *title = word.substr(0, kFirstNameWidth);
      return true;
    }
  }
  return false;
}

// Accepts "J" and "J." and yields J for both; a longer word is never an initial.
bool TakeNameInitial(const std::string& word, char* initial) {
  if (word.size() == 1 || (word.size() == 2 && word[1] == '.')) {
    *initial = word[0];
    return true;
  }
  return false;
}

// Decides whether the last two words form one last name: either the first is a known prefix, or
// the second is a known suffix or contains a full stop. A suffix is put in capitals, so "Smith"
// and "Jr." give "Smith JR.", while a prefix keeps its spelling. On false, *last is left
// untouched.
bool JoinLastNameParts(const std::string& first, const std::string& second, std::string* last) {
  for (int t = kTextFirstPrefix; t <= kTextLastPrefix; ++t) {
    if (Collates(first, GetText(t))) {
      *last = (first + " " + second).substr(0, kNameWidth);
      return true;
    }
  }
  bool suffix = second.find('.') != std::string::npos;
  for (int t = kTextFirstSuffix; !suffix && t <= kTextLastSuffix; ++t) suffix = Collates(second, GetText(t));
  if (!suffix) return false;
  std::string upper = second;
  // The cast matters for accented letters: std::toupper is undefined for a negative char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  *last = (first + " " + upper).substr(0, kNameWidth);
  return true;
}

void AppendWord(std::string* to, const std::string& word, std::size_t limit) {
  std::string joined = to->empty() ? word : *to + " " + word;
  *to = joined.substr(0, limit);
}

}  // namespace

// Needed before a row is filled again: values and notes pile up, and WriteImportedEntry empties
// those two lists only after the entry was stored.
void ImportRow::Clear() {
  InitEntryRecord(&entry);
  scratch.clear();
  parentCompany.clear();
  parentFirstName.clear();
  values.clear();
  notes.clear();
}

void SetImportValuePrompt(ImportValuePrompt prompt) { Prompt() = std::move(prompt); }

bool IsImportValuePromptInstalled() { return bool(Prompt()); }

// Reject file mode answers without showing anything, and with no prompt installed the value is
// refused. The prompt's 1 becomes 0, so callers can treat nonzero as the end of the row; 5 and 6
// pass through unchanged.
int AskImportValue(ImportValueRequest& request) {
  if (CurrentExchange().rejectMode == 1) return kImportToRejectFile;
  if (!Prompt()) return kImportRejected;
  const int answer = Prompt()(request);
  return answer == 1 ? 0 : answer;
}

// Prepares the templates that WriteImportedEntry takes for its rows. The flags must agree with
// those rows on kRowEntryMode2, since contact templates are cut down differently from entry
// templates. A template that cannot be read only leaves its flag false; the result is nonzero just
// when the entry file does not open.
int LoadImportDefaults(uint32_t rowFlags, ImportDefaults* d) {
  *d = ImportDefaults{};
  OpenFiles files{kEntryFile};
  if (!files.ok) return 3;
  d->defaultId = GetDefaultEntryId();
  const bool contacts = rowFlags & kRowEntryMode2;
  d->hasCompany = ReadDefaultEntry(d->defaultId, 'C', contacts ? '3' : '1', &d->company) == 0;
  d->hasCompanyAlternate = ReadDefaultEntry(d->defaultId, 'C', '4', &d->companyAlternate) == 0;
  d->hasIndividual = ReadDefaultEntry(d->defaultId, 'I', contacts ? '3' : '2', &d->individual) == 0;
  d->hasIndividualAlternate = ReadDefaultEntry(d->defaultId, 'I', '4', &d->individualAlternate) == 0;
  d->found = d->hasCompany || d->hasIndividual;
  return 0;
}

// Dates and numbers are parsed here, while the user can still correct them; table values and texts
// are queued unchecked and dealt with on writing. On a nonzero result nothing was queued.
int AddPendingFieldValue(ImportRow& row, uint16_t fieldNumber, uint16_t typeWord, std::string_view text) {
  PendingFieldValue v;
  v.fieldNumber = fieldNumber;
  v.typeWord = typeWord;
  v.text = std::string(text);
  const int type = typeWord >> 8;
  if (type == 1 && !v.text.empty()) {
    v.date = {(typeWord & 0xFF) ? 0 : -1, -1, -1};
    // The month is preset to -1, so a parse that succeeds without finding a month is refused as
    // well.
    if (ParseDateText(v.text.c_str(), &v.date.year, &v.date.month, &v.date.day) != 0 || v.date.month < 1) {
      ImportValueRequest request;
      request.fieldNumber = fieldNumber;
      request.typeWord = typeWord;
      request.date = GetTodayDate();
      request.entryName = RowName(row.entry);
      if (const int answer = AskImportValue(request)) return answer;
      v.date = request.date;
      v.text = "1";
    }
  } else if (type == 2 && !v.text.empty()) {
    if (ParseNumberText(v.text, &v.number, typeWord & 0xFF) != 0) {
      ImportValueRequest request;
      request.fieldNumber = fieldNumber;
      request.typeWord = typeWord;
      request.entryName = RowName(row.entry);
      if (const int answer = AskImportValue(request)) return answer;
      v.number = request.number;
      v.text = "1";
    }
  }
  row.values.push_back(std::move(v));
  return 0;
}

// Line breaks are removed without a space in their place: "a\r\nb" becomes "ab".
std::string OneLineEmailValue(std::string_view text) {
  std::string line;
  for (char c : text)
    if (c != '\r' && c != '\n') line += c;
  return line;
}

void AddPendingNote(ImportRow& row, std::string_view text) {
  row.notes.emplace_back(text.substr(0, kNoteTextLimit));
}

// Stores one row and returns kImportWritten, or a code telling why it was not completed. The kind
// and key are settled first, then the defaults are filled in and the entry is inserted. Its values
// and notes come last, because a prompt during the insert may still change the id.
int WriteImportedEntry(ImportRow& row, uint32_t flags, const ImportDefaults& defaults, QIODevice& listFile) {
  EntryRecord& e = row.entry;
  int result = 0;
  const bool rejectFile = CurrentExchange().rejectMode == 1;
  // In reject file mode a plain rejection is turned into the code that sends the row to the reject
  // file; other results pass unchanged.
  auto finish = [&](int r) { return r == kImportRejected && rejectFile ? kImportToRejectFile : r; };
  if (!e.owner[0]) CopyTextField(e.owner, sizeof e.owner, CurrentUserId);
  if (flags & kRowEntryMode2) {
    std::string last = Field(e.Last_Name);
    if (last.empty()) {
      if ((result = AskText(kTargetLastName, &last, kNameWidth, e))) return finish(result);
      Put(e.Last_Name, last, kNameWidth);
    }
    OpenFiles files{kEntryFile};
    if (!files.ok) return 3;
    EntryRecord parent{};
    if ((result = FindContactParent(row, flags, &parent))) return finish(result);
    // This must follow FindContactParent, which supplies the parent to compare with, and come
    // before the insert, since it sets the contact's listRowWord.
    StoreContactAddress(row, flags, parent, defaults);
    const std::string id = Field(e.key.IDentification, sizeof e.key.IDentification);
    e.key = MakeEntryKey(id.c_str(), NextContactNumber(id.c_str()));
    if (e.key.Contact_Number > kLastContactNumber) return finish(kImportRejected);
  } else {
    // Any part of a personal name makes the row an individual. With a name column that is blank, a
    // company text in scratch makes it a company: "Oak Mill" becomes its Last_Name with kind '1'.
    // If that is blank too, it stays an individual and the last name is asked for. With no name
    // column the row is a company.
    const bool person = Field(e.Last_Name).size() || e.First_Name[0] || e.middleInitial[0] || e.MrMs[0];
    if ((flags & kRowHasName) && person) {
      e.RecType[0] = '2';
      if (flags & kRowHasCompany) Put(e.Company, row.scratch, kNameWidth);
    } else if (flags & kRowHasName) {
      e.RecType[0] = row.scratch.empty() ? '2' : '1';
      if (!row.scratch.empty()) {
        Put(e.Last_Name, row.scratch, kNameWidth);
        std::memset(e.salutation, 0, 80);
        std::memset(e.Position, 0, 80);
      }
    } else {
      e.RecType[0] = '1';
      for (char* f : {e.MrMs, e.First_Name, e.middleInitial, e.salutation, e.Position}) std::memset(f, 0, 80);
    }
    e.RecType[1] = 0;
    e.contactOption = 0;
    const bool company = e.RecType[0] == '1';
    std::string last = Field(e.Last_Name);
    if (last.empty()) {
      if ((result = AskText(company ? kTargetCompany : kTargetLastName, &last, kNameWidth, e))) return finish(result);
      Put(e.Last_Name, last, kNameWidth);
    }
    OpenFiles files{kEntryFile};
    if (!files.ok) return 3;
    // Only companies without an id of their own are checked by name. With an id in the row, a
    // second company of the same name is allowed.
    if (company && !(flags & kRowHasId) && FindDuplicateCompany(last)) return finish(kImportRejected);
    if ((result = AssignImportedEntryId(row, flags))) return finish(result);
    // A company's name is kept in Last_Name, so the separate company field is emptied.
    if (company) std::memset(e.Company, 0, 80);
  }

  OpenFiles files{kEntryFile};
  if (!files.ok) return 3;
  FillFromDefaultEntry(e, defaults);
  e.changedFieldMask = 0xFFFFFFFFu;
  e.changeFlags = 0x80000000u;
  for (;;) {
    // A copy is inserted, so whatever the call does to its buffer, the row's entry is intact for
    // another try.
    EntryRecord insert = e;
    uint32_t length = kEntryRecordSize;
    uint8_t keyBuffer[256] = {};
    result = InsertRecord(kEntryFile, &insert, &length, keyBuffer, 0, MainFileTable());
    // Status 5 is handled as a key already in use. Only an id that came from the row can be
    // corrected and tried again; for a generated id or a contact the row is rejected below.
    if (result != 5 || !(flags & kRowHasId) || (flags & kRowEntryMode2)) break;
    std::string id = Field(e.key.IDentification, sizeof e.key.IDentification);
    if ((result = AskText(kTargetId, &id, kIdWidth, e))) return finish(result);
    e.key = MakeEntryKey(id.c_str(), 0);
  }
  if (result == 5) return finish(kImportRejected);
  if (result) return result;

  const EntryKey key = e.key;
  WritePendingFieldValues(row, key);
  WritePendingNotes(row, key);
  // The default entry's field values and notes are added after the row's own. Each call returns
  // bits for what it changed, and the entry is touched only if there are some. EntryBuffer is put
  // back afterwards, as in AssignImportedEntryId.
  if (defaults.found) {
    const EntryRecord kept = EntryBuffer;
    const std::string id = Field(key.IDentification, sizeof key.IDentification);
    const char kind = e.RecType[0];
    uint32_t bits = CopyDefaultFieldValues(id.c_str(), defaults.defaultId.c_str(), key.Contact_Number, kind);
    bits |= CopyDefaultNotes(id.c_str(), defaults.defaultId.c_str(), key.Contact_Number, 0);
    if (bits) TouchEntryRecord(bits, id.c_str(), key.Contact_Number, kLockWait);
    EntryBuffer = kept;
  }
  row.values.clear();
  row.notes.clear();
  if (WriteImportedKey(listFile, Field(key.IDentification, sizeof key.IDentification).c_str(),
                       key.Contact_Number) != 0)
    return 1;
  return kImportWritten;
}

// Splits a name into title, first name, initial and last name. Mode 1 hands back only the last and
// first names through the pointers, either of which may be null; any other mode fills the entry. A
// text without words changes nothing.
void SplitFullName(std::string_view text, EntryRecord* entry, int mode, std::string* lastName,
                   std::string* firstName) {
  std::vector<std::string> words;
  const std::string trimmed = Trim(text);
  std::size_t at = 0;
  // Runs of spaces give no empty words, and words beyond the fiftieth are dropped.
  while (at < trimmed.size() && words.size() < kMaxNameWords) {
    const std::size_t end = std::min(trimmed.find(' ', at), trimmed.size());
    if (end > at) words.push_back(trimmed.substr(at, end - at));
    at = end + 1;
  }
  if (words.empty()) return;
  std::string title, first, last;
  char initial = 0;
  if (words.size() == 1) {
    last = words[0].substr(0, kNameWidth);
  } else if (words.size() == 2) {
    if (!JoinLastNameParts(words[0], words[1], &last)) {
      last = words[1].substr(0, kNameWidth);
      if (!TakeNameTitle(words[0], true, &title)) first = words[0].substr(0, kFirstNameWidth);
    }
  } else {
    // rest is the first word not yet placed. A title followed by exactly two words is tentative:
    // the middle word may be a first name or part of the last name, so no initial is looked for
    // and the first name is given up if the two words join, as "Smith Jr." does.
    std::size_t rest = 1;
    bool tentative = false;
    if (TakeNameTitle(words[0], false, &title)) {
      first = words[1].substr(0, kFirstNameWidth);
      rest = 2;
      tentative = words.size() == 3;
    } else {
      first = words[0].substr(0, kFirstNameWidth);
    }
    std::size_t initialAt = 0;
    if (!tentative) {
      // The loop runs on after a match, so the last initial counts: "Ann B C Smith" gives first
      // name "Ann B", initial C and last name "Smith".
      for (std::size_t i = rest; i < words.size(); ++i) {
        char c = 0;
        if (TakeNameInitial(words[i], &c)) {
          initial = c;
          initialAt = i;
        }
      }
    }
    const std::size_t n = words.size();
    // A joined last name takes the final two words, and the rest go to the first name except the
    // initial: "John Q Smith Jr." gives "John", Q and "Smith JR."
    if (JoinLastNameParts(words[n - 2], words[n - 1], &last)) {
      if (tentative) first.clear();
      for (std::size_t i = rest; i + 2 < n; ++i)
        if (!(initial && i == initialAt)) AppendWord(&first, words[i], kFirstNameWidth);
      if (tentative && rest + 2 > n) first.clear();
    } else if (initial) {
      for (std::size_t i = rest; i < initialAt; ++i) AppendWord(&first, words[i], kFirstNameWidth);
      // All words after the initial belong to the last name, so "Ann B Lee Smith" gives the last
      // name "Lee Smith".
      for (std::size_t i = initialAt + 1; i < n; ++i) AppendWord(&last, words[i], kNameWidth);
    } else {
      for (std::size_t i = rest; i + 1 < n; ++i) AppendWord(&first, words[i], kFirstNameWidth);
      last = words[n - 1].substr(0, kNameWidth);
    }
  }
  std::string initialText = initial ? std::string(1, initial) : std::string();
  // Happens when the initial is the final word: "Smith Ann J" leaves no last name, so "Smith Ann"
  // becomes the last name and J the first.
  if (last.empty()) {
    last = first;
    first = initialText;
    initialText.clear();
  } else if (first.empty()) {
    first = initialText;
    initialText.clear();
  }
  last = Trim(last);
  first = Trim(first);
  title = Trim(title);
  if (mode == 1) {
    if (lastName) *lastName = last;
    if (firstName) *firstName = first;
    return;
  }
  Put(entry->MrMs, title, kFirstNameWidth);
  Put(entry->First_Name, first, kFirstNameWidth);
  Put(entry->middleInitial, initialText, 1);
  Put(entry->Last_Name, last, kNameWidth);
}

// Writes one line such as "A100,3" for contact 3 of id A100. A short write counts as a failure.
int WriteImportedKey(QIODevice& listFile, const char* id, uint16_t contactNumber) {
  const std::string line = std::string(id) + "," + std::to_string(contactNumber) + "\r\n";
  return listFile.write(line.data(), static_cast<qint64>(line.size())) == static_cast<qint64>(line.size()) ? 0 : -1;
}

// FindSavedList gives 0 for a free name. The name is shortened to make room for the suffix, so the
// result stays within kSavedListNameLength: if "Clients" is taken, "Clients (2)" is tried, then
// "Clients (3)".
std::string UniqueSavedListName(const std::string& name) {
  const std::string whole = name.substr(0, kSavedListNameLength);
  if (FindSavedList(whole) == 0) return whole;
  for (int n = 2;; ++n) {
    const std::string suffix = " (" + std::to_string(n) + ")";
    const std::string candidate = whole.substr(0, kSavedListNameLength - suffix.size()) + suffix;
    if (FindSavedList(candidate) == 0) return candidate;
  }
}

// Returns the list's number, or 0 when the file cannot be opened, holds no keys or the list cannot
// be saved. A list already using the name has its keys replaced; pass the name through
// UniqueSavedListName first to keep it.
int SaveImportedList(const std::string& listFilePath, const std::string& name) {
  QFile file(QString::fromLocal8Bit(listFilePath.c_str()));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  std::vector<EntryKey> keys;
  while (!file.atEnd()) {
    const std::string line = file.readLine().trimmed().toStdString();
    // The split is at the last comma, so an id that itself contains commas is read back whole.
    const std::size_t comma = line.rfind(',');
    if (comma == std::string::npos) continue;
    keys.push_back(MakeEntryKey(line.substr(0, comma).c_str(),
                                static_cast<uint16_t>(std::atoi(line.c_str() + comma + 1))));
  }
  if (keys.empty()) return 0;
  int number = FindSavedList(name);
  if (number > 0) {
    if (SaveKeysOver(number, keys) != 0) return 0;
  } else if (SaveKeysAsNew(name, 0, keys, &number) != 0) {
    return 0;
  }
  SetNextSavedList(number);
  return number;
}
