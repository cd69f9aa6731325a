/*
 * Links mail addresses and Address Book entries in both directions through the user-defined e-mail
 * field. One direction scans the field values in key order for an address until it meets an entry
 * the user may see; the other reads a value directly by entry and field number, as for a dragged
 * row. Both address lookups give up early when the folder has no e-mail field or the user may not
 * see its definition. All reads are made without locks.
 */
#include "mail/entry_lookup.h"

#include <algorithm>
#include <cstring>

#include "addressbook/list/entry_rows.h"
#include "core/collation.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "integration/user_rights.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "tasks/hotlist_rows.h"

namespace {

// Key 4 of the field values: the field number and the first 40 bytes of a text.
constexpr int kTextValueKey = 4;
constexpr size_t kKeyTextSize = 40;
// Key 0: the entry, the field number and the table value.
constexpr int kEntryValueKey = 0;
constexpr size_t kEntryAddressLimit = 119;

}  // namespace

bool FindEntryByEmailAddress(const std::string& address, std::string* name, EntryKey* key) {
  name->clear();
  if (address.empty()) return false;
  char fieldName[64] = {};
  const uint16_t field = GetEmailFieldNumber(fieldName);
  if (field == 0 || !CanSeeDefinition(field)) return false;
  // Cut to the longest text a record can hold with its terminator, so an overlong address is
  // compared in the length it could be stored in.
  const std::string wanted = address.substr(0, sizeof FieldValueRecord{}.textValue - 1);
  const std::string keyText = wanted.substr(0, kKeyTextSize);
  unsigned char searchKey[kFieldValueKeySize] = {};
  std::memcpy(searchKey, &field, sizeof field);
  std::memcpy(searchKey + sizeof field, keyText.data(), keyText.size());
  FieldValueRecord value{};
  uint32_t length = sizeof value;
  int status = GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &value, &length, searchKey, kTextValueKey, kNoLock,
                         MainFileTable());
  while (status == 0 && value.fieldNumber == field) {
    char stored[sizeof value.textValue + 1] = {};
    std::memcpy(stored, value.textValue, sizeof value.textValue);
    char storedKey[kKeyTextSize + 1] = {};
    std::memcpy(storedKey, stored, kKeyTextSize);
    // The records come in key order, so the first one with a different key text ends the search.
    if (CollateCompare(storedKey, keyText.c_str()) != 0) break;
    // The key covers 40 bytes only: two addresses of 50 characters that differ at the 45th share a
    // key, and the whole text decides.
    if (CollateCompare(stored, wanted.c_str()) == 0) {
      char id[sizeof value.entry.IDentification + 1] = {};
      std::memcpy(id, value.entry.IDentification, sizeof value.entry.IDentification);
      const uint16_t contact = value.entry.Contact_Number;
      // An entry the user may not see is passed over: the next one with the
      // address may be his.
      if (CanAccessEntry(id, contact, SecurityOn, 0, CurrentUserId, -1) == 1) {
        EntryDisplayNames names;
        // The outputs are filled only after this succeeds, so a failure leaves the name empty and
        // the key untouched.
        if (!GetEntryDisplayNamesKeepingPlace(value.entry, &names)) return false;
        *key = value.entry;
        *name = names.name;
        return true;
      }
    }
    // The call takes the length by pointer, so the full buffer size is set again before each read.
    length = sizeof value;
    status = GetRecord(rm::kGetNext, kFieldValueFile, &value, &length, searchKey, kTextValueKey, kNoLock,
                       MainFileTable());
  }
  return false;
}

std::string ReadUserFieldText(const EntryKey& entry, uint16_t field, size_t limit) {
  uint8_t key[kFieldValueKeySize] = {};
  std::memcpy(key, &entry, sizeof entry);
  // The zero after the field number is the table value: the key asks for the field's plain value.
  const uint16_t parts[2] = {field, 0};
  std::memcpy(key + sizeof entry, parts, sizeof parts);
  FieldValueRecord value{};
  uint32_t length = sizeof value;
  if (GetRecord(rm::kGetEqual, kFieldValueFile, &value, &length, key, kEntryValueKey, kNoLock, MainFileTable()) != 0)
    return {};
  // The stored text is read within its width.
  const size_t width = strnlen(value.textValue, sizeof value.textValue);
  return std::string(value.textValue, std::min(width, limit));
}

std::string DraggedEntryAddress(const ItemNode* row) {
  if (row == nullptr || row->data == nullptr) return {};
  char fieldName[64] = {};
  const uint16_t field = GetEmailFieldNumber(fieldName);
  if (field == 0 || !CanSeeDefinition(field)) return {};
  // Reading field values is a right of the user's (word 2, bit 1).
  if (SecurityOn && (UserRightsWord(UserRecordBuffer, 2) & 0x1) == 0) return {};
  const EntryKey entry = MakeEntryKey(RowEntryId(row->data).c_str(), RowContactNumber(row->data));
  return ReadUserFieldText(entry, field, kEntryAddressLimit);
}
