/*
 * Changes address book entries for a DDE conversation, field by field and by name. PokeFieldValue
 * sorts a name into a built-in field, a note kind or a user-defined field; built-in and
 * user-defined values are checked and queued on the conversation as pending changes.
 * ApplyPendingChanges then checks the user's rights, writes the queue as one record group and
 * empties it, either right after a poke (update mode 0) or when the update command asks for it.
 * The writers share the global EntryBuffer, which is kept aside and put back around the group.
 * Errors travel in lastError, and one already set there stops the queue from being written.
 */
#include "integration/entry_fields.h"

#include "addressbook/entry/entry_field_values.h"
#include "addressbook/windows/field_value_writer.h"
#include "core/collation.h"
#include "core/fields/date_text.h"
#include "core/fields/number_text.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "folders/access.h"
#include "framework/window_table.h"
#include "integration/conversation_notes.h"
#include "integration/dde_commands.h"
#include "integration/dde_handlers.h"
#include "integration/user_rights.h"
#include "platform/ui/window_messages.h"
#include "printing/report_entries.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace {

constexpr UINT kRefreshFollowers = 1030;
constexpr int kTextCompanyNameAlias = 5957;
constexpr int kStatusNotFound = 4;
constexpr uint16_t kSeesOthersPrivate = 0x200;
constexpr uint16_t kReservedTableField = 59900;

// The second row of 305 (and of its alias 5957) serves entries that are not
// individuals: the company's own name, at the main record's name.
constexpr EntryFieldRow kRows[kEntryFieldRows] = {
    {299, "23", 582, 40, kConvertText, false, false, 3, 0, false},
    {300, "23", 422, 40, kConvertText, false, false, 3, -1, false},
    {301, "23", 502, 2, kConvertText, true, false, 3, -1, false},
    {302, "23", 52, 60, kConvertText, false, false, 3, -1, false},  // not empty for an individual
    {303, "23", 662, 60, kConvertText, false, false, 3, 4, false},
    {304, "23", 742, 40, kConvertText, false, false, 3, 5, false},
    {305, "2", 902, 60, kConvertText, false, false, 4, 6, false},
    {305, "", 52, 60, kConvertText, false, false, 8, -1, true},
    {306, "", 822, 40, kConvertText, false, false, 4, 7, false},
    // Each address line has a bit of its own: bit 8 would otherwise serve no field.
    {307, "", 982, 40, kConvertText, false, false, 4, 8, false},
    {308, "", 1062, 40, kConvertText, false, false, 4, 9, false},
    {309, "", 1142, 40, kConvertText, false, false, 4, 10, false},
    {310, "", 1222, 40, kConvertText, false, false, 4, 11, false},
    {311, "", 1302, 40, kConvertText, false, false, 4, 12, false},
    {312, "", 1462, 20, kConvertText, true, false, 4, 13, false},
    {313, "", 1382, 40, kConvertText, false, false, 4, 14, false},
    {314, "", 152, 22, kConvertText, false, true, 11, 15, false},
    {315, "", 196, 6, kConvertText, false, false, 11, 16, false},
    {316, "", 218, 22, kConvertText, false, true, 11, 17, false},
    {317, "", 262, 6, kConvertText, false, false, 11, 18, false},
    {318, "", 284, 22, kConvertText, false, true, 11, 19, false},
    // Extension 3 follows the phones' order; bit 22 is extension 4's.
    {319, "", 328, 6, kConvertText, false, false, 11, 20, false},
    {320, "", 350, 22, kConvertText, false, true, 11, 21, false},
    {321, "", 394, 6, kConvertText, false, false, 11, 22, false},
    {328, "3", 418, 2, kConvertTruth, false, false, 2, 27, false},
    {329, "3", 420, 2, kConvertTruth, false, false, 2, 26, false},
    {0, "", 0, 0, 0, false, false, 0, -1, false},
};

// Returns false so a caller can set the error and leave in one statement; in the int commands that
// becomes 0.
bool Fail(DdeConversation& conversation, int code) {
  conversation.lastError = code;
  return false;
}

// The view need not end in a zero, so it is copied before the C string comparison.
bool SameName(std::string_view name, int text) {
  const std::string copy(name);
  return CollateCompare(copy.c_str(), GetText(text)) == 0;
}

// A stored field may fill its room without a closing zero, so the length is bounded by the room.
std::string FieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// An empty appliesTo fits every entry. The test for a zero type is needed because strchr also
// finds the closing zero of the list.
bool Applies(const EntryFieldRow& row, const EntryRecord& entry) {
  if (!*row.appliesTo) return true;
  return std::strchr(row.appliesTo, entry.RecType[0]) != nullptr && entry.RecType[0] != 0;
}

// Cuts to 21 characters, which with the closing zero fill the 22 bytes of a phone field. The mask
// is applied only to plain letters and digits: "5551234567" is formatted, while "555-1234" keeps
// the layout it came with. Leading spaces go, and a value of spaces only becomes empty.
std::string LaidOutPhone(std::string value) {
  if (value.size() > 21) value.resize(21);
  const bool plain = std::all_of(value.begin(), value.end(),
                                 [](unsigned char c) { return std::isalnum(c) != 0; });
  if (plain && !value.empty()) value = FormatPhoneNumber(value, GetPhoneMask());
  const std::size_t first = value.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : value.substr(first);
}

// The visible definition of a user-defined field by name.
bool FindUserField(const std::string& name, DefinitionRecord* out) {
  for (const DefinitionRecord& d : VisibleFieldDefinitions()) {
    // Definitions skipped here can't be found by name, so a poke to one ends in kDdeNoField.
    if (d.fieldNumber > kLastContactNumber || (d.word14 & 0x8000)) continue;
    if (CollateCompare(FieldText(d.name, sizeof d.name).c_str(), name.c_str()) == 0) {
      *out = d;
      return true;
    }
  }
  return false;
}

std::string EntryId(const DdeConversation& conversation) {
  return FieldText(conversation.entry.key.IDentification, sizeof conversation.entry.key.IDentification);
}

// Keeps at most one change for a field and kind: poking "A" and then "B" to the same field leaves
// only "B", now at the end of the queue.
void ReplacePending(DdeConversation& conversation, PendingChange change) {
  auto& pending = conversation.pending;
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [&](const PendingChange& p) { return p.field == change.field && p.kind == change.kind; }),
                pending.end());
  pending.push_back(std::move(change));
}

// Writes the entry fields of one kind into the record they go to; the record
// written is added to `written`.
int WriteEntryKind(DdeConversation& conversation, int kind, std::vector<EntryKey>* written) {
  // The first change of the kind names the record, and the other changes of that kind go into the
  // same one.
  const PendingChange* first = nullptr;
  for (const PendingChange& p : conversation.pending)
    if (p.kind == kind) {
      first = &p;
      break;
    }
  if (!first) return 0;
  const std::string idText = EntryId(conversation);
  const char* id = idText.c_str();
  // Fills EntryBuffer with the record as it stands in the file, so fields that nobody poked keep
  // their stored values.
  if (int status = ReadEntryForUpdate(id, first->contact, kind == kChangeLinkedRecord ? kLockNoWait : kEntryLockNoWait))
    return status;
  auto* bytes = reinterpret_cast<char*>(&EntryBuffer);
  bool changed = false;
  for (const PendingChange& p : conversation.pending) {
    if (p.kind != kind) continue;
    char* field = bytes + p.offset;
    bool stored = false;
    if (p.conversion == kConvertTruth) {
      // WriteEntryField has let through only the true and false words, so whatever isn't true here
      // is false. The value takes the two bytes at the row's offset.
      const int16_t value = SameName(p.value, kTextTrue) ? 1 : 0;
      int16_t old = 0;
      std::memcpy(&old, field, sizeof old);
      if (old != value) {
        std::memcpy(field, &value, sizeof value);
        stored = true;
      }
    } else {
      // Leaves one byte for the closing zero: a room of 40 holds 39 characters. Clearing the whole
      // room before the copy keeps the tail of a longer old value from surviving.
      std::string value = p.value.substr(0, static_cast<std::size_t>(p.room - 1));
      if (FieldText(field, static_cast<std::size_t>(p.room)) != value) {
        std::memset(field, 0, static_cast<std::size_t>(p.room));
        std::memcpy(field, value.data(), value.size());
        stored = true;
      }
    }
    if (stored) {
      changed = true;
      // A row with mask bit -1 is stored without leaving a mark in changedFieldMask.
      if (p.maskBit >= 0) EntryBuffer.changedFieldMask |= 1u << p.maskBit;
    }
  }
  // When each value equals the stored one, the record isn't written and doesn't join the rows to
  // refresh.
  if (!changed) return 0;
  uint32_t length = kEntryRecordSize;
  char key[256] = {};
  if (int status = UpdateRecord(kEntryFile, &EntryBuffer, &length, key, 0, MainFileTable())) return status;
  written->push_back(EntryBuffer.key);
  // Keeps the conversation's own copy in step when the main record is the one it stands on.
  if (kind == kChangeMainRecord && first->contact == conversation.entry.key.Contact_Number)
    conversation.entry = EntryBuffer;
  return 0;
}

// Writes one user-defined field change through the entry's value records.
int WriteUserField(DdeConversation& conversation, const PendingChange& change) {
  const std::string idText = EntryId(conversation);
  const char* id = idText.c_str();
  EditorFieldValues values;
  if (int status = LoadEntryFieldValues(id, change.contact, 7, false, false, &values)) return status;
  const auto number = static_cast<uint16_t>(change.field);
  // The high byte of the conversion is the value type. The low byte is a detail of that type: for
  // text the longest length, so a low byte of 0x1E allows 30 characters.
  const uint8_t type = static_cast<uint8_t>(change.conversion >> 8);
  std::vector<EditorFieldValue*> present;
  for (EditorFieldValue& v : values)
    if (v.fieldNumber == number) present.push_back(&v);
  EditorFieldValues added;
  auto fresh = [&] {
    EditorFieldValue v = EmptyFieldValue(number, "", static_cast<uint16_t>(change.conversion), 7);
    v.changed = 1;
    return v;
  };
  if (type == kTableValue) {
    std::vector<std::string> items;
    const std::string& separator = conversation.listSeparator;
    std::size_t start = 0;
    // An empty separator makes the whole value one item. With ";" the value "A;B;" splits into
    // "A", "B" and an empty item, which is skipped below.
    for (;;) {
      const std::size_t end = separator.empty() ? std::string::npos : change.value.find(separator, start);
      items.push_back(change.value.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + separator.size();
    }
    // The values to keep: a stored value that stays keeps its record; the
    // records of values that go take the new ones, and what is left over goes.
    std::vector<std::pair<uint16_t, std::string>> wanted;
    for (std::string item : items) {
      if (item.size() > 29) item.resize(29);
      if (item.empty()) continue;
      // A word that gets no sequence is passed over. For the reserved field it is an error
      // instead, and since the caller then aborts the group, the other pending changes aren't
      // stored either.
      const uint16_t sequence = FindTableValue(number, item.c_str(), 0);
      if (sequence == 0) {
        // The categories that only their holders may choose take no new words.
        if (number == kReservedTableField) return kDdeFieldValuesRight;
        continue;
      }
      // Words that lead to the same sequence count once.
      if (std::none_of(wanted.begin(), wanted.end(), [&](auto& w) { return w.first == sequence; }))
        wanted.emplace_back(sequence, item);
    }
    std::vector<EditorFieldValue*> free;
    // With stored sequences 3, 5, 8 and wanted 5, 9, the record of 5 stays untouched and 3 and 8
    // become free. The record of 3 then takes 9, and 8 is marked to go. An empty value wants
    // nothing, so all stored records are marked.
    for (EditorFieldValue* v : present) {
      auto it = std::find_if(wanted.begin(), wanted.end(), [&](auto& w) { return w.first == v->sequence; });
      if (it != wanted.end())
        wanted.erase(it);
      else
        free.push_back(v);
    }
    std::size_t reused = 0;
    for (const auto& [sequence, item] : wanted) {
      if (reused < free.size()) {
        EditorFieldValue& v = *free[reused++];
        v.sequence = sequence;
        v.text = item;
        v.changed = 1;
      } else {
        EditorFieldValue v = fresh();
        v.sequence = sequence;
        v.text = item;
        added.push_back(v);
      }
    }
    for (std::size_t i = reused; i < free.size(); ++i) {
      free[i]->state = 1;
      free[i]->changed = 1;
    }
  } else {
    EditorFieldValue* v = present.empty() ? nullptr : present.front();
    if (!v) {
      added.push_back(fresh());
      // The pointer stays good because nothing more is added to the list in this branch.
      v = &added.back();
    }
    v->changed = 1;
    if (type == kDateValue) {
      int year = 0, month = 0, day = 0;
      // An empty text stores the zero date, which is how a date is cleared.
      v->date = CalendarDate{0, 0, 0};
      if (!change.value.empty() && ParseDateText(change.value.c_str(), &year, &month, &day) == 0)
        v->date = CalendarDate{year, month, day};
    } else if (type == kNumberValue) {
      ParseNumberText(change.value, &v->number, change.conversion & 0xFF);
    } else {
      // Allows at least one character, even when the low byte is 0.
      v->text = change.value.substr(0, std::max(1, change.conversion & 0xFF));
    }
  }
  // The new values join only now: present and free point into values, and growing it earlier could
  // move the elements they point to.
  for (EditorFieldValue& v : added) values.push_back(v);
  int status = 0;
  WriteEntryFieldValues(&values, id, change.contact, &status);
  return status;
}

}  // namespace

// The index isn't checked, so it has to lie within the table.
const EntryFieldRow& GetEntryFieldRow(int row) { return kRows[row]; }

// Returns a row of kRows, -1 for a name that isn't built in, or -2 for one that is known but can't
// be poked. PokeFieldValue relies on the difference: -1 goes on to note kinds and user-defined
// fields, while -2 ends in kDdeNoField.
int FindEntryFieldRow(std::string_view name, const EntryRecord& entry) {
  int text = 0;
  for (int t = 299; t <= 332 && !text; ++t)
    if (t != 330 && t != 331 && SameName(name, t)) text = t;
  if (!text && SameName(name, kTextCompanyNameAlias)) text = 305;
  if (!text) return -1;
  if ((text >= 322 && text <= 327) || text == 332) return -2;
  // Two rows share text 305, so the search below would stop at the first. Row 6 is chosen for a
  // '2' in either of the first two type characters, row 7 otherwise.
  if (text == 305) return entry.RecType[0] == '2' || entry.RecType[1] == '2' ? 6 : 7;
  for (int row = 0; row < kEntryFieldRows; ++row)
    if (kRows[row].nameText == text) return row;
  return -1;
}

bool WriteEntryField(DdeConversation& conversation, int rowNumber, const std::string& given) {
  const EntryFieldRow& row = kRows[rowNumber];
  const EntryRecord& entry = conversation.entry;
  // A field that doesn't apply to this kind of entry is accepted but not queued, so the poke
  // succeeds and changes nothing.
  if (rowNumber != 7 && !Applies(row, entry)) return true;
  std::string value = given;
  // Text 302 may be emptied except where the entry's first type character is '2'.
  if ((row.notEmpty || (row.nameText == 302 && entry.RecType[0] == '2')) && value.empty())
    return Fail(conversation, kDdeEmptyValue);
  if (row.conversion == kConvertTruth && !SameName(value, kTextTrue) && !SameName(value, kTextFalse))
    return Fail(conversation, kDdeConversion);
  if (row.upperCase)
    for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (row.phone) value = LaidOutPhone(value);

  PendingChange change;
  change.field = row.nameText;
  change.conversion = row.conversion;
  change.offset = row.offset;
  change.room = row.room;
  change.maskBit = row.maskBit;
  change.value = value;
  // The row's start kind picks the record: 4 takes the contact number in listRowWord, 8 the main
  // record, and the rest the conversation's own record.
  if (row.startKind == 4)
    change.contact = static_cast<uint16_t>(entry.listRowWord);
  else if (row.startKind == 8)
    change.contact = 0;
  else
    change.contact = entry.key.Contact_Number;
  // Contact 0 is the main record whatever the start kind. Otherwise bit 2 decides: 3 and 11
  // contain it and give a contact record, 4 doesn't and gives the linked one. Text 306 with
  // listRowWord 7 so becomes a linked change to contact 7, and with listRowWord 0 a main record
  // change.
  if (change.contact == 0)
    change.kind = kChangeMainRecord;
  else
    change.kind = (row.startKind & 2) ? kChangeContactRecord : kChangeLinkedRecord;
  ReplacePending(conversation, std::move(change));
  return true;
}

bool QueueUserFieldChange(DdeConversation& conversation, const std::string& name, const std::string& value) {
  DefinitionRecord definition{};
  if (!FindUserField(name, &definition)) return Fail(conversation, kDdeNoField);
  const uint8_t type = static_cast<uint8_t>(definition.valueFormat >> 8);
  // Dates and numbers are parsed here although WriteUserField parses them again, so a bad one
  // fails its own poke and not the whole group later. An empty value passes, as a way to clear the
  // field.
  if (type == kDateValue && !value.empty()) {
    int year = 0, month = 0, day = 0;
    if (ParseDateText(value.c_str(), &year, &month, &day) != 0) return Fail(conversation, kDdeConversion);
  } else if (type == kNumberValue && !value.empty()) {
    double number = 0;
    if (ParseNumberText(value, &number, definition.valueFormat & 0xFF) != 0)
      return Fail(conversation, kDdeConversion);
  }
  PendingChange change;
  change.kind = kChangeUserField;
  change.field = definition.fieldNumber;
  change.conversion = definition.valueFormat;
  change.room = type == kTableValue ? 29 : type == kDateValue ? 12 : type == kNumberValue ? 8 : 120;
  change.contact = conversation.entry.key.Contact_Number;
  change.value = value;
  ReplacePending(conversation, std::move(change));
  return true;
}

// Combines the kinds of all pending changes, or returns 0 when the queue is empty or a right is
// lacking. The first refusal sets lastError and ends the check, so one forbidden change holds back
// the whole queue.
int GetPendingChangeKinds(DdeConversation& conversation) {
  if (conversation.pending.empty()) return 0;
  UserFileRecord user{};
  if (const int status = ReadLoggedInUserRecord(&user)) {
    conversation.lastError = status;
    return 0;
  }
  int kinds = 0;
  for (const PendingChange& p : conversation.pending) {
    switch (p.kind) {
      case kChangeContactRecord:
      case kChangeMainRecord:
        // Each mask has to be present in full: for 0x5 both bits 1 and 4 must be set, and one of
        // them isn't enough.
        if ((UserRightsWord(user, 1) & 0x5) != 0x5) return Fail(conversation, kDdeRights), 0;
        break;
      case kChangeLinkedRecord:
        if ((UserRightsWord(user, 5) & 0x5) != 0x5) return Fail(conversation, kDdeContactsRight), 0;
        break;
      case kChangeUserField:
        if ((UserRightsWord(user, 2) & 0xF) != 0xF) return Fail(conversation, kDdeFieldValuesRight), 0;
        // Below 256 the type byte is 0; fields of that type need this further right on top of the
        // one above.
        if (p.conversion < 256 && (UserRightsWord(user, 3) & 0x3) != 0x3)
          return Fail(conversation, kDdeCategoriesRight), 0;
        if (p.field == kReservedTableField && (reinterpret_cast<const uint8_t*>(&user)[1102] & 0xE) != 0xE)
          return Fail(conversation, kDdeFieldValuesRight), 0;
        break;
    }
    kinds |= p.kind;
  }
  return kinds;
}

// Leaves the record in the global EntryBuffer, replacing what was there, so callers have to keep
// any contents they still need. Ownership can be judged only after the read, so a refusal may come
// with the record already locked; ApplyPendingChanges unlocks after success and failure alike.
int ReadEntryForUpdate(const char* id, uint16_t contact, int lockType) {
  EntryKey key = MakeEntryKey(id, contact);
  uint32_t length = kEntryRecordSize;
  const int status = GetRecord(rm::kGetEqual, kEntryFile, &EntryBuffer, &length, &key, 0, lockType, MainFileTable());
  if (status == kStatusNotFound) return kDdeNotFound;
  if (status != 0) return status;
  // This right is handed to the access check together with the record's private flag and owner.
  const int othersRight = UserRecordBuffer.user.rights[0] & kSeesOthersPrivate;
  if (CanAccessOwner(kCurrentGroupTable, CurrentUserId, EntryBuffer.privateFlag, EntryBuffer.owner, othersRight,
                     SecurityOn) != 1)
    return kDdeNotAccessible;
  return 0;
}

bool ApplyPendingChanges(DdeConversation& conversation, bool write) {
  // Runs before a discard as well, so a lacking right is reported even when nothing is to be
  // written.
  const int kinds = GetPendingChangeKinds(conversation);
  if (kinds && write && conversation.lastError == 0) {
    // The windows keep reading the shared entry buffer; it is theirs again after.
    auto kept = std::make_unique<EntryRecord>(EntryBuffer);
    // From here each step runs only while status is 0, so the first failure skips the rest and the
    // group is aborted as a whole.
    int status = BeginRecordGroup();
    if (status == 0) {
      const bool otherRecords = std::any_of(conversation.pending.begin(), conversation.pending.end(), [](auto& p) {
        return p.kind == kChangeContactRecord || p.kind == kChangeLinkedRecord;
      });
      // Takes the main record before a contact or linked record is changed. Only the lock and the
      // access check matter here, since WriteEntryKind reads its own record into the buffer.
      if (otherRecords) status = ReadEntryForUpdate(EntryId(conversation).c_str(), 0, kEntryLockNoWait);
      for (const PendingChange& p : conversation.pending)
        if (status == 0 && p.kind == kChangeUserField) status = WriteUserField(conversation, p);
      std::vector<EntryKey> written;
      for (int kind : {kChangeContactRecord, kChangeLinkedRecord, kChangeMainRecord})
        if (status == 0) status = WriteEntryKind(conversation, kind, &written);
      if (status == 0)
        status = EndRecordGroup();
      else
        AbortRecordGroup();
      uint32_t length = kEntryRecordSize;
      UnlockRecord(kEntryFile, &EntryBuffer, &length, -2, MainFileTable());
      // The lists show the records as stored, once the group is in the files.
      if (status == 0) {
        const bool values = std::any_of(conversation.pending.begin(), conversation.pending.end(),
                                        [](auto& p) { return p.kind == kChangeUserField; });
        // User-defined values live outside the entry record, so WriteEntryKind doesn't report them
        // and the conversation's entry is added by hand.
        if (values) written.push_back(conversation.entry.key);
        for (const EntryKey& key : written) {
          const std::string id(key.IDentification, strnlen(key.IDentification, sizeof key.IDentification));
          RefreshEntryRowForFieldValues(id.c_str(), key.Contact_Number);
        }
      }
    }
    conversation.lastError = status;
    if (status == 0) {
      if (const HWND view = GetCurrentEntryView()) SendMessage(view, kRefreshFollowers, 0, 0);
    }
    // Put back after a failure too, and only once the view has handled the refresh message.
    EntryBuffer = *kept;
  }
  // The queue is emptied whether the changes were written, refused or discarded; a client that
  // wants another try has to poke them again.
  conversation.pending.clear();
  return conversation.lastError == 0;
}

// Built-in names come first, then note kinds, then user-defined fields, so a user-defined field
// that shares a built-in name can't be reached by poking.
bool PokeFieldValue(DdeConversation& conversation, const std::string& name, const std::string& value) {
  bool recorded = false;
  const int row = FindEntryFieldRow(name, conversation.entry);
  if (row == -2) return Fail(conversation, kDdeNoField);
  if (row >= 0) {
    conversation.textBuffer = value.substr(0, kDdeTextBufferSize - 1);
    recorded = WriteEntryField(conversation, row, conversation.textBuffer);
  } else if (IsNoteKindName(name)) {
    AddNoteByKindName(conversation, name, value, std::string(), 0);
  } else {
    recorded = QueueUserFieldChange(conversation, name, value);
  }
  if (conversation.updateMode == 0 && conversation.lastError == 0) {
    // A busy program leaves the change in the queue, where a later apply can still write it.
    if (IsProgramBusyForCommands())
      conversation.lastError = kDdeBusy;
    else
      ApplyPendingChanges(conversation, true);
  }
  // An accepted built-in field counts as done even if the write after it failed; the client learns
  // of that through lastError. For user-defined fields and notes an error makes the poke itself
  // fail.
  return conversation.lastError == 0 || (row >= 0 && recorded);
}

// The true word writes the queue and the false word drops it. Anything else is an argument error
// and leaves the queue as it is.
int ExecuteUpdateCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args, uint16_t&) {
  if (IsProgramBusyForCommands()) return Fail(conversation, kDdeBusy);
  std::string keyword;
  if (!args.Get(1, keyword, 19)) return Fail(conversation, DdeArgumentError(1));
  const bool write = SameName(keyword, kTextTrue);
  if (!write && !SameName(keyword, kTextFalse)) return Fail(conversation, DdeArgumentError(1));
  return ApplyPendingChanges(conversation, write) ? 1 : 0;
}

int ExecuteSetUpdateModeCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args, uint16_t&) {
  std::string keyword;
  if (!args.Get(1, keyword, 19)) return Fail(conversation, DdeArgumentError(1));
  // Changing the mode drops what is still pending, even when the keyword turns out to be unknown.
  // Only a missing argument returns before this.
  ApplyPendingChanges(conversation, false);
  // Mode 1 is set first, so an unknown keyword reports its error but still leaves the conversation
  // collecting changes until an update command.
  conversation.updateMode = 1;
  if (SameName(keyword, 1714))
    conversation.updateMode = 0;
  else if (!SameName(keyword, 1715))
    conversation.lastError = DdeArgumentError(1);
  return conversation.lastError == 0 ? 1 : 0;
}
