/*
 * Carries an entry's user-defined field values from the source files or an import into the target,
 * translating field and table value numbers on the way. CopyEntryFieldValues and ImportFieldValues
 * both feed CopyFieldValueList, which maps each value and either inserts it at once or, where an
 * existing contact must be merged, queues it. ReconcileFieldValues then classifies the queued
 * values against those the target holds and inserts, updates, skips or deletes. Mappings live in
 * one shared key map, and options and counters in the current transfer state, so CurrentTransfer
 * must be set first. CollectNewTargetFieldValues writes nothing: it hands values and definitions
 * back with their numbers unchanged.
 */
#include "exchange/field_value_transfer.h"

#include <algorithm>
#include <map>
#include <string>
#include <set>
#include <cstring>
#include <vector>

#include "core/collation.h"
#include "core/fields/number_text.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/extended_get.h"
#include "data/record_calls.h"
#include "exchange/transfer_state.h"
#include "folders/access.h"

namespace {

FileTable& Main() { return MainFileTable(); }
// Dereferences the global pointer on every use, so a transfer must be current before any function
// here that reads options or counts results.
TransferState& State() { return *CurrentTransfer; }

// Fields numbered from here up are left out of the source and the target lists alike, so they are
// neither copied nor deleted as surplus.
constexpr uint16_t kNotTransferredFrom = kFirstBuiltInTableNumber;
constexpr uint16_t kStampedValueFlag = 0x8000;
// The flag word of a definition that is never taken as a match by name.
constexpr uint16_t kNeverMatchedFlag = 0x8000;

// The high byte of valueFormat is the field's type: 0 table, 1 date, 2 number, anything else text.
// For numbers the low byte holds the decimals, so 0x0202 is a number with two.
bool IsTableField(const DefinitionRecord& definition) { return (definition.valueFormat >> 8) == 0; }

// Key 0 is three 16-bit words: kind, field number, sub number. Field definitions are read with sub
// number 0, table values with their own number. Returns the record status, 0 when found.
int ReadDefinition(DataFileNumber file, uint16_t kind, uint16_t number, uint16_t sub, DefinitionRecord* out) {
  char key[256] = {};
  const uint16_t parts[3] = {kind, number, sub};
  std::memcpy(key, parts, sizeof parts);
  uint32_t length = kDefinitionRecordSize;
  return GetRecord(rm::kGetEqual, file, out, &length, key, 0, kNoLock, Main());
}

// A key-only read: just the status counts, and scratch is not looked at.
bool TargetDefines(uint16_t kind, uint16_t number, uint16_t sub) {
  DefinitionRecord scratch{};
  char key[256] = {};
  const uint16_t parts[3] = {kind, number, sub};
  std::memcpy(key, parts, sizeof parts);
  uint32_t length = kDefinitionRecordSize;
  return GetRecord(rm::kGetEqual, kTargetDefinitionSlot, &scratch, &length, key, 0, kKeyOnly, Main()) == 0;
}

// Walks the target's definitions of a name (key 1) until visit answers true.
template <typename Visit>
bool FindTargetByName(const char* name, uint16_t kind, Visit visit) {
  // Key 1 is the name, cut to 31 characters and zero-padded, with the kind at offset 32. The kind
  // only sets where the walk starts; later records of the same name may be of another kind, so
  // each visitor must test kind itself.
  char key[256] = {};
  std::strncpy(key, name, 31);
  std::memcpy(key + 32, &kind, sizeof kind);
  DefinitionRecord record{};
  uint32_t length = kDefinitionRecordSize;
  for (int s = GetRecord(rm::kGetGreaterOrEqual, kTargetDefinitionSlot, &record, &length, key, 1, kNoLock, Main());
       s == 0; s = GetRecord(rm::kGetNext, kTargetDefinitionSlot, &record, &length, key, 1, kNoLock, Main())) {
    // The length is passed by address to each read, so it is set back to the full record size
    // before the next one.
    length = kDefinitionRecordSize;
    // Records come in name order, so the first different name ends the search.
    if (CollateCompare(FieldText(record.name).c_str(), name) != 0) return false;
    if (visit(record)) return true;
  }
  return false;
}

int InsertDefinition(DefinitionRecord& record) {
  // The source record's id must not be carried into the target with the copied definition.
  std::memset(&record.id, 0, sizeof record.id);
  char key[256] = {};
  uint32_t length = kDefinitionRecordSize;
  return InsertRecord(kTargetDefinitionSlot, &record, &length, key, 0, Main());
}

// Replaces the source owner and private flag with those that hold for the target user. On false
// the definition is left untouched and the caller must not transfer the field.
bool ResolveDefinitionOwner(DefinitionRecord& definition, const char* targetUser) {
  char owner[kOwnerFieldSize + 1] = {};
  std::memcpy(owner, definition.owner, kOwnerFieldSize);
  int flag = definition.privateFlag;
  char resolved[kOwnerFieldSize + 1] = {};
  if (ResolveRecordOwner(definition.privateFlag, owner, targetUser, &flag, resolved, kTargetUsersSlot) < 0)
    return false;
  std::memcpy(definition.owner, resolved, kOwnerFieldSize);
  definition.privateFlag = static_cast<int16_t>(flag);
  return true;
}

// Whether the reserved field's values may be changed and deleted by a transfer.
bool ReservedFieldOpen() { return (State().reservedFieldSetting & 0x0E) != 0; }

// Compares the field, contact and sub number, then the raw bytes from dateValue up to but not
// including unused164. The entry id is not compared, so the caller must pass values of the same
// entry, already carrying target numbers.
bool ValuesEqual(const FieldValueRecord& a, const FieldValueRecord& b) {
  if (a.fieldNumber != b.fieldNumber || a.entry.Contact_Number != b.entry.Contact_Number ||
      a.subNumber != b.subNumber)
    return false;
  return std::memcmp(reinterpret_cast<const uint8_t*>(&a) + offsetof(FieldValueRecord, dateValue),
                     reinterpret_cast<const uint8_t*>(&b) + offsetof(FieldValueRecord, dateValue),
                     offsetof(FieldValueRecord, unused164) - offsetof(FieldValueRecord, dateValue)) == 0;
}

// Each text copied at once: the store hands every text out in one shared buffer.
std::string Txt(int32_t number) { return GetText(number); }

// The value as the change notes show it: the table value's name, the date, the
// number with the field's decimals, or the text.
std::string ValueText(const FieldValueRecord& value) {
  // Looks the field up in the target's definitions, so the value must already carry target
  // numbers. An undefined field or table value gives an empty text.
  DefinitionRecord field{};
  if (ReadDefinition(kTargetDefinitionSlot, kFieldDefinition, value.fieldNumber, 0, &field) != 0) return {};
  switch (field.valueFormat >> 8) {
    case 0: {
      DefinitionRecord entry{};
      return ReadDefinition(kTargetDefinitionSlot, kTableValueDefinition, value.fieldNumber, value.subNumber,
                            &entry) == 0
                 ? FieldText(entry.name)
                 : std::string();
    }
    case 1: {
      char text[64] = {};
      FormatDate(value.dateMemory, text, 0);
      return text;
    }
    case 2: return FormatNumberText(value.numberValue, field.valueFormat & 0xFF, 0);
    default: return FieldText(value.textValue);
  }
}

// The name comes from the target's definitions and is empty when the number is not defined there.
std::string FieldName(uint16_t number) {
  DefinitionRecord field{};
  return ReadDefinition(kTargetDefinitionSlot, kFieldDefinition, number, 0, &field) == 0 ? FieldText(field.name)
                                                                                          : std::string();
}

// The lines of the change notes of one merge, per contact.
class ValueNotes {
 public:
  enum Change { kAdded, kUpdated, kUnchanged, kDeleted };
  // Does nothing unless the transfer records changes in notes, so callers need not test the
  // option. Only kUpdated uses old, to show the value before and after.
  void Add(uint16_t contact, const FieldValueRecord& value, Change change, const FieldValueRecord* old = nullptr) {
    if (!State().recordChangesInNotes) return;
    const std::string quote = Txt(1411);
    std::string line = FieldName(value.fieldNumber) + " : " + quote;
    switch (change) {
      case kAdded: line += ValueText(value) + quote + Txt(1413); break;
      case kUpdated:
        line += (old ? ValueText(*old) : std::string()) + Txt(1412) + ValueText(value) + quote;
        break;
      case kUnchanged: line += ValueText(value) + quote + Txt(1415); break;
      case kDeleted: line += ValueText(value) + Txt(1414); break;
    }
    lines_[contact] += line + Txt(31);
  }
  // Writes each contact's lines as a note of that record of the target entry.
  void Write(const char* targetId, const TargetContactItems& items) {
    for (const auto& [contact, text] : lines_) {
      std::string name;
      // An item that exists only in the target has no source counterpart and cannot give the name.
      // When several items share the number the last one wins; with none the name stays empty.
      for (const TargetContactItem& item : items)
        if (item.targetNumber == contact && item.state != kOnlyInTarget) name = item.name;
      WriteHistoryNote(kTargetNoteSlot, targetId, contact,
                       Txt(kTransferNoteHeadText) + name + "\r\n\r\n" + text, -1);
    }
    // Emptied so that a second call would not write the same lines again.
    lines_.clear();
  }

 private:
  // Keyed by the target's contact number, so the lines of one contact gather in a single note.
  std::map<uint16_t, std::string> lines_;
};

// A source value waiting to be merged with an existing contact. Its value already carries the
// target's entry id, contact, field and sub number, and noTransfer comes from the target's field
// definition, not the source's.
struct Pending {
  FieldValueRecord value;
  uint16_t sourceField;
  uint16_t secondWord;  // w of the classification
  bool table;
  bool noTransfer;
};

// Inserts, or overwrites the stored record when the key is already taken, so a caller gets the new
// value in place either way.
int InsertValue(FieldValueRecord& value) {
  char key[256] = {};
  uint32_t length = kFieldValueRecordSize;
  int status = InsertRecord(kTargetValueSlot, &value, &length, key, 0, Main());
  if (status == rm::kStatusDuplicateKey) {
    FieldValueRecord stored{};
    // The first 30 bytes of a value record are its key 0. They are copied again because the insert
    // was also given this buffer.
    std::memcpy(key, &value, 30);
    length = kFieldValueRecordSize;
    // The locked read makes the stored record the current one for the update that follows; its
    // contents are not used. The unlock below runs whether or not the read or update succeeded.
    status = GetRecord(rm::kGetEqual, kTargetValueSlot, &stored, &length, key, 0, kLockWait, Main());
    if (status == 0) {
      length = kFieldValueRecordSize;
      status = UpdateRecord(kTargetValueSlot, &value, &length, key, 0, Main());
    }
    UnlockAllRecords(kTargetValueSlot, Main());
  }
  return status;
}

// Rewrites the target's value under (field, contact, sub) with the source's.
int UpdateValue(const FieldValueRecord& key, FieldValueRecord value) {
  // The key locates the old record, while the new value may have another sub number. That is how a
  // table value changes: the record found under value 5 is rewritten as value 7.
  char buffer[256] = {};
  std::memcpy(buffer, &key, 30);
  FieldValueRecord stored{};
  uint32_t length = kFieldValueRecordSize;
  int status = GetRecord(rm::kGetEqual, kTargetValueSlot, &stored, &length, buffer, 0, kLockWait, Main());
  if (status == 0) {
    length = kFieldValueRecordSize;
    status = UpdateRecord(kTargetValueSlot, &value, &length, buffer, 0, Main());
  }
  UnlockAllRecords(kTargetValueSlot, Main());
  return status;
}

// Finds the record by its 30-byte key under a lock before deleting it. A value that is no longer
// there gives a non-zero status, and the caller then counts nothing.
int DeleteValue(const FieldValueRecord& key) {
  char buffer[256] = {};
  std::memcpy(buffer, &key, 30);
  FieldValueRecord stored{};
  uint32_t length = kFieldValueRecordSize;
  int status = GetRecord(rm::kGetEqual, kTargetValueSlot, &stored, &length, buffer, 0, kLockWait, Main());
  if (status == 0) {
    length = kFieldValueRecordSize;
    status = DeleteRecord(kTargetValueSlot, &stored, &length, buffer, 0, Main());
  }
  UnlockAllRecords(kTargetValueSlot, Main());
  return status;
}

// A non-zero word14 in the target's own definition keeps the field out of transfers. A field the
// target does not define counts as open.
bool TargetNoTransfer(uint16_t field) {
  DefinitionRecord definition{};
  return ReadDefinition(kTargetDefinitionSlot, kFieldDefinition, field, 0, &definition) == 0 &&
         definition.word14 != 0;
}

// Returns the last item with this target number, or null. Items found only in the target are
// passed over, since no source contact maps to them.
const TargetContactItem* ItemOfContact(const TargetContactItems& items, uint16_t targetNumber) {
  const TargetContactItem* found = nullptr;
  for (const TargetContactItem& item : items)
    if (item.state != kOnlyInTarget && item.targetNumber == targetNumber) found = &item;
  return found;
}

// Deletes the listed target values of a replaced contact that the source lacks,
// but never those of fields the target keeps out of transfers.
void DeleteSurplusFieldValues(std::vector<FieldValueRecord>& listed, uint16_t contact, ValueNotes& notes) {
  // Values of other contacts stay in the list for their own turn. Values of this contact leave the
  // list even when they are kept or the deletion fails, so they are not handled twice.
  for (auto v = listed.begin(); v != listed.end();) {
    if (v->entry.Contact_Number != contact) {
      ++v;
      continue;
    }
    // The reserved field is also kept while the transfer's setting closes it, even if its
    // definition allows transfers.
    const bool keep = TargetNoTransfer(v->fieldNumber) || (v->fieldNumber == kCategoryFieldNumber && !ReservedFieldOpen());
    if (!keep && DeleteValue(*v) == 0) {
      ++State().values.deleted;
      notes.Add(contact, *v, ValueNotes::kDeleted);
    }
    v = listed.erase(v);
  }
}

// Decides what happens to one pending value: 1 inserts it, 2 skips it unless the contact is being
// replaced, 3 updates the matched target value, 4 keeps the target's value. The matched pointer
// refers into listed, so it is valid only until that list changes.
int ClassifyValue(const Pending& p, const std::vector<FieldValueRecord>& listed, const std::vector<Pending>& pending,
                  const FieldValueRecord** matched) {
  const FieldValueRecord& value = p.value;
  const uint16_t f = value.fieldNumber, c = value.entry.Contact_Number, v = value.subNumber, w = p.secondWord;
  auto sameFieldContact = [&](const FieldValueRecord& t) { return t.fieldNumber == f && t.entry.Contact_Number == c; };
  *matched = nullptr;
  // For a table field, v is the source's value and w the value it had before, as a target number.
  // A target value whose valueFlags equals v was changed from v on the target side.
  if (p.table) {
    const FieldValueRecord* withW = nullptr;
    int secondV = 0;
    const FieldValueRecord* withSecondV = nullptr;
    for (const FieldValueRecord& t : listed) {
      if (!sameFieldContact(t)) continue;
      if (w && t.subNumber == w) withW = &t;
      if (t.valueFlags == v) {
        ++secondV;
        withSecondV = &t;
      }
    }
    // The count includes p itself, so 1 means that no other pending value came from the same
    // earlier value.
    int pendingWithW = 0;
    for (const Pending& other : pending)
      if (other.value.fieldNumber == f && other.value.entry.Contact_Number == c && other.secondWord == w) ++pendingWithW;
    const bool reservedClosed = f == kCategoryFieldNumber && !ReservedFieldOpen();
    // The target still holds the earlier value and has not moved away from the new one, so the
    // source's change is carried over. With source value 7, earlier value 5 and a target value 5,
    // the 5 becomes 7.
    if (withW && secondV == 0 && pendingWithW <= 1) {
      *matched = withW;
      return (p.noTransfer || reservedClosed) ? 4 : 3;
    }
    // Here the target made the change. If the source holds 7 and the target has a single 9 whose
    // valueFlags is 7, the target's 9 stands, unless another pending value came from 9 and so
    // accounts for it.
    if (!withW && secondV == 1) {
      bool claimed = false;
      for (const Pending& other : pending)
        if (other.value.fieldNumber == f && other.value.entry.Contact_Number == c &&
            other.secondWord == withSecondV->subNumber)
          claimed = true;
      if (!claimed) return 2;
    }
    return reservedClosed ? 2 : 1;
  }
  // In other fields a value is matched by its sub number alone, and without a match it is
  // inserted.
  for (const FieldValueRecord& t : listed)
    if (sameFieldContact(t) && t.subNumber == v) {
      *matched = &t;
      if (p.noTransfer) return 4;
      // With the top bit clear or bit 0 set the value is updated; otherwise it is skipped. So
      // 0x0000 and 0x8001 update, while 0x8000, the bare stamp given at transfer, leaves the
      // target's value alone.
      const int16_t signedW = static_cast<int16_t>(w);
      return (signedW >= 0 || (w & 1)) ? 3 : 2;
    }
  return 1;
}

void ReconcileFieldValues(std::vector<Pending>& pending, std::vector<FieldValueRecord>& listed,
                          const TargetContactItems& items, const char* targetId) {
  ValueNotes notes;
  TransferState& s = State();
  // Brings each contact's values together so that the last one can be recognised below; a stable
  // sort keeps the source order within a contact.
  std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
    return a.value.entry.Contact_Number < b.value.entry.Contact_Number;
  });
  std::set<uint16_t> withValues;
  for (size_t i = 0; i < pending.size(); ++i) {
    Pending& p = pending[i];
    const uint16_t contact = p.value.entry.Contact_Number;
    withValues.insert(contact);
    const FieldValueRecord* matched = nullptr;
    // Classified against the lists as they stand now: values matched earlier are gone from listed,
    // while pending stays whole, so claims by values already handled still count.
    int category = ClassifyValue(p, listed, pending, &matched);
    const TargetContactItem* item = ItemOfContact(items, contact);
    const bool replaced = item && item->state == kActionReplace;
    // Replacing means the source wins, so a value the target would have kept is inserted instead.
    // If its key exists already, InsertValue overwrites it. The reserved field is excepted and
    // keeps its skip.
    if (category == 2 && replaced && p.value.fieldNumber != kCategoryFieldNumber) category = 1;
    if (category == 1) {
      if (InsertValue(p.value) == 0) {
        ++s.values.added;
        notes.Add(contact, p.value, ValueNotes::kAdded);
      }
    } else if (category == 3 && matched) {
      // Copied before the write because it serves both as the key of the old record and as the old
      // text in the note.
      FieldValueRecord key = *matched;
      FieldValueRecord written = p.value;
      // The value written becomes its own earlier value, so a later merge starts from this state:
      // after 5 becomes 7, valueFlags is 7 too.
      if (p.table) written.valueFlags = written.subNumber;
      if (UpdateValue(key, written) == 0) {
        ++s.values.updated;
        notes.Add(contact, written, ValueNotes::kUpdated, &key);
      }
    } else {
      ++s.values.skipped;
      // The note shows what remains in the target where a match exists, otherwise the source value
      // that was left out.
      notes.Add(contact, matched ? *matched : p.value, ValueNotes::kUnchanged);
    }
    // A matched value leaves the list whatever was done with it. Otherwise a later pending value
    // could match it again, or the surplus step would delete it.
    if (matched) {
      const FieldValueRecord copy = *matched;
      listed.erase(std::find_if(listed.begin(), listed.end(), [&](const FieldValueRecord& t) {
        return std::memcmp(&t, &copy, 30) == 0;
      }));
    }
    // Surplus values may be deleted only after the contact's last pending value, because until
    // then each listed value may still find its match.
    const bool last = i + 1 == pending.size() || pending[i + 1].value.entry.Contact_Number != contact;
    if (last && replaced) DeleteSurplusFieldValues(listed, contact, notes);
  }
  // A replaced contact with nothing pending was not reached by the loop above. Its source values
  // were all equal to the target's, left out or absent, and what is still listed for it is
  // surplus.
  for (const TargetContactItem& item : items)
    if (item.state == kActionReplace && !withValues.count(item.targetNumber))
      DeleteSurplusFieldValues(listed, item.targetNumber, notes);
  notes.Write(targetId, items);
}

}  // namespace

// Builds a line of the same shape as the merge notes for use elsewhere, with the ending taken from
// the given text number. Names are looked up in the target, so value must carry target numbers.
std::string FieldValueNoteLine(const FieldValueRecord& value, int32_t suffixText) {
  return FieldName(value.fieldNumber) + " : " + Txt(1411) + ValueText(value) + Txt(suffixText) + Txt(31);
}

// ---- The key map ------------------------------------------------------------------

bool FieldValueKeyMap::Find(uint16_t field, uint16_t value, uint16_t* targetField, uint16_t* targetValue) const {
  auto found = pairs_.find({field, value});
  // On a miss both outputs are left as they were.
  if (found == pairs_.end()) return false;
  *targetField = found->second.first;
  *targetValue = found->second.second;
  return true;
}

void FieldValueKeyMap::Store(uint16_t field, uint16_t value, uint16_t targetField, uint16_t targetValue) {
  pairs_[{field, value}] = {targetField, targetValue};
}

// Fields have a map of their own, so a second value of a field finds the field's number without
// another name search or a second definition.
bool FieldValueKeyMap::FindField(uint16_t field, uint16_t* targetField) const {
  auto found = fields_.find(field);
  if (found == fields_.end()) return false;
  *targetField = found->second;
  return true;
}

void FieldValueKeyMap::StoreField(uint16_t field, uint16_t targetField) { fields_[field] = targetField; }

// Every call returns the same object, so numbers settled for one entry serve the entries after it.
FieldValueKeyMap& TransferKeyMap() {
  static FieldValueKeyMap map;
  return map;
}

// Returns the lowest number that is free in the target, or 0 when all are taken. It reads one key
// per number tried, and the number is not reserved until the definition is inserted.
uint16_t NextFreeFieldNumber() {
  // A field made by a transfer never takes the reserved numbers from 59,900.
  for (uint32_t number = 1; number < kFirstReservedFieldNumber; ++number)
    if (!TargetDefines(kFieldDefinition, static_cast<uint16_t>(number), 0)) return static_cast<uint16_t>(number);
  return 0;
}

// Finds or creates the target field for a source field, in the order remembered number, reserved
// field, same name and format, new definition. A result of 0 means the value must be left behind;
// failures are not remembered, so the next value tries again.
uint16_t MapField(uint16_t sourceField, const char* targetUser) {
  uint16_t mapped = 0;
  if (TransferKeyMap().FindField(sourceField, &mapped)) return mapped;
  DefinitionRecord source{};
  if (ReadDefinition(kDefinitionFile, kFieldDefinition, sourceField, 0, &source) != 0) return 0;
  // Done before any matching, so a field whose owner cannot be resolved is refused even if the
  // target has one of the same name. A newly created definition also takes the resolved owner from
  // here.
  if (!ResolveDefinitionOwner(source, targetUser)) return 0;
  // The reserved field is matched by number, not by name, and is not created when the target lacks
  // it.
  if (sourceField == kCategoryFieldNumber) {
    if (!TargetDefines(kFieldDefinition, kCategoryFieldNumber, 0)) return 0;
    TransferKeyMap().StoreField(sourceField, kCategoryFieldNumber);
    return kCategoryFieldNumber;
  }
  const std::string name = FieldText(source.name);
  FindTargetByName(name.c_str(), kFieldDefinition, [&](const DefinitionRecord& candidate) {
    // The whole format word must agree, so a number field with two decimals (0x0202) does not
    // match one of the same name with none (0x0200); a new field is made instead.
    if (candidate.kind != kFieldDefinition || candidate.valueFormat != source.valueFormat ||
        (candidate.appliesTo & kNeverMatchedFlag))
      return false;
    mapped = candidate.fieldNumber;
    return true;
  });
  if (!mapped) {
    // The source's number is kept when it is below the reserved range and free in the target. If
    // field 12 is taken there and 1 to 3 are too, the new field may become 4.
    uint16_t number = sourceField < kFirstReservedFieldNumber && !TargetDefines(kFieldDefinition, sourceField, 0)
                          ? sourceField
                          : NextFreeFieldNumber();
    if (!number) return 0;
    DefinitionRecord created = source;
    created.kind = kFieldDefinition;
    created.fieldNumber = number;
    created.subNumber = 0;
    if (InsertDefinition(created) != 0) return 0;
    ++State().definitionsAdded;
    mapped = number;
  }
  TransferKeyMap().StoreField(sourceField, mapped);
  return mapped;
}

// Finds or creates the table value of the same name under the target field. It remembers nothing
// itself; CopyFieldValueList stores the pair. Returns 0 when the source value is undefined or
// nothing could be created.
uint16_t MapTableValue(uint16_t sourceField, uint16_t sourceValue, uint16_t targetField) {
  DefinitionRecord source{};
  if (ReadDefinition(kDefinitionFile, kTableValueDefinition, sourceField, sourceValue, &source) != 0) return 0;
  const std::string name = FieldText(source.name);
  uint16_t mapped = 0;
  FindTargetByName(name.c_str(), kTableValueDefinition, [&](const DefinitionRecord& candidate) {
    // Table values of different fields can share a name, so the candidate must also belong to the
    // target field.
    if (candidate.kind != kTableValueDefinition || candidate.fieldNumber != targetField) return false;
    mapped = candidate.subNumber;
    return true;
  });
  // Values of the reserved field are only matched, not added to the target.
  if (mapped || sourceField == kCategoryFieldNumber) return mapped;
  // Keeps the source's number if the target field has it free, otherwise takes the lowest free one
  // from 1 to 65,534.
  uint16_t number = sourceValue;
  if (TargetDefines(kTableValueDefinition, targetField, number)) {
    number = 0;
    for (uint32_t n = 1; n < 0xFFFF && !number; ++n)
      if (!TargetDefines(kTableValueDefinition, targetField, static_cast<uint16_t>(n))) number = static_cast<uint16_t>(n);
  }
  if (!number) return 0;
  DefinitionRecord created = source;
  created.fieldNumber = targetField;
  created.subNumber = number;
  if (InsertDefinition(created) != 0) return 0;
  ++State().tableValuesAdded;
  return number;
}

namespace {

// The only table value of a target field, 0 when it has none or several.
uint16_t SingleTableValue(uint16_t targetField) {
  // Starts at sub number 0 and walks in key order until the kind or field changes, so it sees just
  // this field's values.
  char key[256] = {};
  const uint16_t parts[3] = {kTableValueDefinition, targetField, 0};
  std::memcpy(key, parts, sizeof parts);
  DefinitionRecord record{};
  uint32_t length = kDefinitionRecordSize;
  uint16_t found = 0;
  int count = 0;
  for (int s = GetRecord(rm::kGetGreaterOrEqual, kTargetDefinitionSlot, &record, &length, key, 0, kNoLock, Main());
       s == 0 && record.kind == kTableValueDefinition && record.fieldNumber == targetField;
       s = GetRecord(rm::kGetNext, kTargetDefinitionSlot, &record, &length, key, 0, kNoLock, Main())) {
    length = kDefinitionRecordSize;
    found = record.subNumber;
    ++count;
  }
  return count == 1 ? found : 0;
}

// The copy of the source values of one entry, read from file 2 or held by an
// import.
int CopyFieldValueList(const std::vector<FieldValueRecord>& sources, const char* targetId, int state,
                       bool idChanged, const char* targetUser, const TargetContactItems& items) {
  TransferState& s = State();
  FileTable& files = Main();
  // Only in these states is the entry already in the target, with values to read and merge; in
  // other states the inserts below do all the work.
  const bool existed = state == kActionUpdate || state == kActionReplace || state == kActionSkip;
  std::vector<FieldValueRecord> listed;
  FieldValueRecord value{};
  char key[256] = {};
  uint32_t length = kFieldValueRecordSize;
  if (existed) {
    std::strncpy(key, targetId, 23);
    for (int st = GetRecord(rm::kGetGreaterOrEqual, kTargetValueSlot, &value, &length, key, 0, kNoLock, files);
         st == 0; st = GetRecord(rm::kGetNext, kTargetValueSlot, &value, &length, key, 0, kNoLock, files)) {
      length = kFieldValueRecordSize;
      // The read may land on or run into the next entry, whose id ends the list.
      if (CollateCompareN(value.entry.IDentification, targetId, 24) != 0) break;
      if (value.fieldNumber < kNotTransferredFrom) listed.push_back(value);
    }
  }
  std::vector<Pending> pending;
  // Taken by value because the numbers and id are rewritten below while the caller's list must
  // stay as it is.
  for (FieldValueRecord source : sources) {
    if (source.fieldNumber >= kNotTransferredFrom) continue;
    DefinitionRecord definition{};
    if (ReadDefinition(kDefinitionFile, kFieldDefinition, source.fieldNumber, 0, &definition) != 0) continue;
    // Values of a field the running user may not see stay behind.
    if (!RunningUserMaySee(definition.privateFlag, definition.owner, kOwnerFieldSize)) {
      ++s.accessRefused;
      continue;
    }
    // Without contact items the source's contact number is used as it is. A negative result means
    // the contact has no place in the target.
    const int contact = items.empty() ? source.entry.Contact_Number : MapContactNumber(items, source.entry.Contact_Number);
    if (contact < 0) continue;
    const TargetContactItem* item = ItemOfContact(items, static_cast<uint16_t>(contact));
    if (item && item->state == kActionSkip) continue;
    uint16_t targetField = 0, targetValue = 0;
    const bool table = IsTableField(definition);
    // Pairs are remembered under the source's numbers, so this lookup must come before the record
    // is rewritten. A pair is stored only once both numbers are settled.
    if (!TransferKeyMap().Find(source.fieldNumber, source.subNumber, &targetField, &targetValue)) {
      targetField = MapField(source.fieldNumber, targetUser);
      if (!targetField) continue;
      targetValue = 0;
      // An import may take the target field's one table value whatever its name.
      if (table && s.useSingleTableValue) targetValue = SingleTableValue(targetField);
      if (table && !targetValue) targetValue = MapTableValue(source.fieldNumber, source.subNumber, targetField);
      if (!table) targetValue = source.subNumber;
      // A table value without a target number has nothing to refer to, so it is dropped.
      if (table && !targetValue) continue;
      TransferKeyMap().Store(source.fieldNumber, source.subNumber, targetField, targetValue);
    }
    const uint16_t sourceField = source.fieldNumber;
    uint16_t secondWord = source.valueFlags;
    // For a table field valueFlags is the number of an earlier value in the source's numbering. It
    // must be translated like the value itself, or ClassifyValue would compare it with unrelated
    // target values.
    if (table && secondWord) {
      uint16_t f = 0, w = 0;
      if (TransferKeyMap().Find(sourceField, secondWord, &f, &w)) secondWord = w;
      else secondWord = MapTableValue(sourceField, secondWord, targetField);
    } else if (!table) {
      // Without stamps each value passes for changed: 0x8001 has bit 0 set, so ClassifyValue
      // updates a match instead of skipping it.
      secondWord = s.synchroniseByStamps ? source.valueFlags : 0x8001;
    }
    source.fieldNumber = targetField;
    source.subNumber = targetValue;
    source.entry.Contact_Number = static_cast<uint16_t>(contact);
    if (idChanged) {
      // Cleared first so that no tail of a longer old id remains in the key; copying 23 characters
      // leaves the terminator.
      std::memset(source.entry.IDentification, 0, sizeof source.entry.IDentification);
      std::strncpy(source.entry.IDentification, targetId, 23);
    }
    // Merging needs a contact that was there before. A contact new to an existing entry, or a call
    // without contact items, goes straight to the insert below.
    const bool recordExisted = existed && item && item->state != kNewInTarget;
    if (recordExisted) {
      auto equal = std::find_if(listed.begin(), listed.end(), [&](const FieldValueRecord& t) { return ValuesEqual(t, source); });
      if (equal != listed.end()) {
        // An identical value needs no write. Taking it off the list also keeps it from being
        // matched by another value or deleted as surplus.
        listed.erase(equal);
        ++s.values.skipped;
      } else {
        pending.push_back({source, sourceField, secondWord, table, TargetNoTransfer(targetField)});
      }
      continue;
    }
    // Marks the value as transferred and unchanged. In a later transfer by stamps, ClassifyValue
    // skips a value that still has this bare 0x8000.
    if (s.stampTransferredEntries && source.subNumber == 0) source.valueFlags = kStampedValueFlag;
    if (InsertValue(source) == 0) ++s.values.added;
  }
  if (existed) ReconcileFieldValues(pending, listed, items, targetId);
  return 0;
}

}  // namespace

int CopyEntryFieldValues(const char* sourceId, const char* targetId, int state, bool idChanged,
                         const char* targetUser, const TargetContactItems& items) {
  std::vector<FieldValueRecord> sources;
  FieldValueRecord value{};
  char key[256] = {};
  // A zero-padded id with nothing after it sorts before the entry's own values, so the read starts
  // at the first of them.
  std::strncpy(key, sourceId, 23);
  uint32_t length = kFieldValueRecordSize;
  int status = GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &value, &length, key, 0, kNoLock, Main());
  for (; status == 0; status = GetRecord(rm::kGetNext, kFieldValueFile, &value, &length, key, 0, kNoLock, Main())) {
    length = kFieldValueRecordSize;
    if (CollateCompareN(value.entry.IDentification, sourceId, 24) != 0) break;
    sources.push_back(value);
  }
  // Running out of records is the normal end of the list. Any other status is returned, but the
  // values read up to then are still copied.
  if (status == rm::kStatusEndOfFile || status == rm::kStatusKeyNotFound) status = 0;
  CopyFieldValueList(sources, targetId, state, idChanged, targetUser, items);
  return status;
}

// Takes the same path as a copy, so the values must carry the numbers used by the source
// definition file, where their fields are looked up.
int ImportFieldValues(const std::vector<FieldValueRecord>& values, const char* targetId, int state, bool idChanged,
                      const char* targetUser, const TargetContactItems& items) {
  return CopyFieldValueList(values, targetId, state, idChanged, targetUser, items);
}

// ---- What a transfer into a new folder writes ---------------------------------------------

int CollectNewTargetFieldValues(const char* id, const char* targetUser, std::set<std::pair<uint16_t, uint16_t>>* written,
                                std::vector<FieldValueRecord>* values, std::vector<DefinitionRecord>* definitions) {
  // The result lists start afresh for each entry, but written carries over from call to call, so
  // each definition is handed out once for the whole folder.
  values->clear();
  definitions->clear();
  std::vector<FieldValueRecord> sources;
  FieldValueRecord value{};
  char key[256] = {};
  std::strncpy(key, id, 23);
  uint32_t length = kFieldValueRecordSize;
  int status = GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &value, &length, key, 0, kNoLock, Main());
  for (; status == 0; status = GetRecord(rm::kGetNext, kFieldValueFile, &value, &length, key, 0, kNoLock, Main())) {
    length = kFieldValueRecordSize;
    if (CollateCompareN(value.entry.IDentification, id, 24) != 0) break;
    sources.push_back(value);
  }
  if (status == rm::kStatusEndOfFile || status == rm::kStatusKeyNotFound) status = 0;
  // Remembers fields refused for this entry, so that their further values are dropped without
  // reading the definition again.
  std::set<uint16_t> refused;
  for (FieldValueRecord& v : sources) {
    if (v.fieldNumber >= kNotTransferredFrom || refused.count(v.fieldNumber)) continue;
    // Sub number 0 stands for the field itself. Values (10,3) and (10,4) yield field 10, then
    // table values 3 and 4; a later entry with (10,3) adds no definition.
    if (!written->count({v.fieldNumber, 0})) {
      DefinitionRecord field{};
      if (ReadDefinition(kDefinitionFile, kFieldDefinition, v.fieldNumber, 0, &field) != 0 ||
          !ResolveDefinitionOwner(field, targetUser)) {
        refused.insert(v.fieldNumber);
        continue;
      }
      definitions->push_back(field);
      written->insert({v.fieldNumber, 0});
    }
    // The field's definition is already in the list by now, so it comes before its table values.
    // If no table value is defined under this number, the value itself is still handed out.
    if (v.subNumber && !written->count({v.fieldNumber, v.subNumber})) {
      DefinitionRecord tableValue{};
      if (ReadDefinition(kDefinitionFile, kTableValueDefinition, v.fieldNumber, v.subNumber, &tableValue) == 0) {
        definitions->push_back(tableValue);
        written->insert({v.fieldNumber, v.subNumber});
      }
    }
    // The same stamp as in CopyFieldValueList, so values written to a new folder behave alike in
    // later transfers.
    if (State().stampTransferredEntries && v.subNumber == 0) v.valueFlags = kStampedValueFlag;
    values->push_back(v);
  }
  return status;
}
