/*
 * Turns a search converted from an older folder generation into a saved address book search.
 * StoreConvertedSearch hands each converted criterion to MakeCriterion, which resolves its field,
 * and collects those that still resolve in one list. The list is saved under a search created
 * while the global CurrentUserId holds the old owner, so that global must be put back before
 * returning. The definition file has to be open before the first criterion is made, because user
 * fields are looked up there.
 */
#include "addressbook/search/converted_searches.h"

#include <cstring>

#include "addressbook/search/all_fields_search.h"
#include "addressbook/list/open_files.h"
#include "addressbook/search/saved_searches.h"
#include "addressbook/search/search_criteria.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

constexpr int kFirstEntryField = 299;
constexpr int kLastEntryField = 332;

// The entry field whose text lies at an offset of the entry record; 0 for none.
int EntryFieldAt(int offset) {
  for (int field = kFirstEntryField; field <= kLastEntryField; ++field) {
    std::size_t at = 0, size = 0;
    if (EntryCriterionField(field, &at, &size) && static_cast<int>(at) == offset) return field;
  }
  return 0;
}

// The criterion the search layer keeps for a converted one, and its shown name;
// false when its field no longer exists.
bool MakeCriterion(const ConvertedSearchCriterion& from, SearchCriterion* to, std::string* name) {
  *to = SearchCriterion{};
  if (from.kind == ConvertedSearchCriterion::kUserField) {
    DefinitionRecord definition{};
    uint16_t key[17] = {kFieldDefinition, static_cast<uint16_t>(from.number), 0};
    uint32_t length = sizeof definition;
    // The number is tested before the read, so zero and negative numbers never serve as a key; the
    // unsigned cast would turn -1 into 65535.
    if (from.number <= 0 ||
        GetRecord(rm::kGetEqual, kDefinitionFile, &definition, &length, key, 0, kNoLock, MainFileTable()) != 0)
      return false;
    to->kind = kCriterionFieldValue;
    to->fieldNumber = static_cast<int16_t>(from.number);
    to->fieldType = static_cast<int16_t>(definition.valueFormat);
    *name = FieldText(definition.name);
  } else {
    // An offset that matches no entry field becomes 0, which the range test below rejects.
    const int field = from.kind == ConvertedSearchCriterion::kEntryField ? from.number : EntryFieldAt(from.number);
    std::size_t at = 0, size = 0;
    if (field < kFirstEntryField || field > kLastEntryField || !EntryCriterionField(field, &at, &size)) return false;
    to->kind = kCriterionEntryField;
    to->fieldNumber = static_cast<int16_t>(field);
    // The type sits above the low byte and the size in it, so the size is capped: 300 is stored as
    // 255 and cannot spill into the type.
    to->fieldType = static_cast<int16_t>(kFieldTypeText << 8 | static_cast<int>(std::min<std::size_t>(size, 255)));
    const char* text = GetText(field);
    *name = text ? text : "";
  }
  const std::string low = from.values.empty() ? std::string() : from.values[0];
  // A missing or empty second value makes a one-value range: "Smith" alone gives "Smith" to
  // "Smith".
  const std::string high = from.values.size() > 1 && !from.values[1].empty() ? from.values[1] : low;
  CopyTextField(to->fromText, sizeof to->fromText, low.c_str());
  CopyTextField(to->toText, sizeof to->toText, high.c_str());
  return true;
}

}  // namespace

int StoreConvertedSearch(const ConvertedSearch& search) {
  OpenFiles files{kDefinitionFile};
  if (!files.ok) return -1;
  AllFieldsSearchCriteria criteria;
  int sequence = 0;
  for (const ConvertedSearchCriterion& from : search.criteria) {
    SearchCriterion criterion;
    std::string name;
    if (!MakeCriterion(from, &criterion, &name)) continue;
    // Only criteria that were made take a number, so when the second of three is dropped the
    // others get 0 and 1.
    criterion.sequence = sequence++;
    if (!AppendSearchCriterion(criteria.criteria, name.c_str(), criterion)) break;
  }
  // The search keeps its old owner: it is made and written as that user's.
  char user[kOwnerFieldSize];
  std::memcpy(user, CurrentUserId, sizeof user);
  if (!search.owner.empty()) CopyTextField(CurrentUserId, sizeof CurrentUserId, search.owner.c_str());
  // A zero number means that no search was created, and the criteria are then not written.
  const int number = CreateSavedSearch(kAddressBookSearchKind, search.name.c_str(), search.privateFlag, 0);
  const int saved = number ? SaveCriteria(kAddressBookSearchKind, number, criteria) : 0;
  std::memcpy(CurrentUserId, user, sizeof user);
  FreeSearchCriteria(criteria.criteria);
  return number && saved ? 0 : -1;
}
