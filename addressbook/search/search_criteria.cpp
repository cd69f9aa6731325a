/*
 * Turns each search criterion into a test function and the flags it needs, and runs those tests
 * against entry records. CompileSearchCriteria walks the list and lets CompileSearchCriterion
 * rewrite every criterion in place, noting in CriteriaNeeds what must be loaded before testing.
 * Entry fields are found through one table of record offsets, which both the compile step and
 * TestEntryField read; the owner field has its own test. Compiling has to come before testing and
 * before sorting, since the sort orders compare flags that it sets.
 */
#include "addressbook/search/search_criteria.h"

#include "addressbook/list/entry_rows.h"
#include "addressbook/search/field_searches.h"
#include "addressbook/search/search_text.h"
#include "core/collation.h"
#include "core/text_store.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "core/search_patterns.h"
#include "framework/item_list.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

enum class FieldKind { kText, kPersonText, kCompany, kPhone };

// One row per searchable entry field; needsEntryData marks values that can be tested only after
// the effective address or company data is in the record.
struct EntryFieldInfo {
  int field;
  FieldKind kind;
  std::size_t offset;  // of the text (a phone's as-typed number)
  std::size_t size;
  int needsEntryData;
};

constexpr std::size_t kPhoneSize = sizeof(EntryPhone::number);

// Both macros expand to two initialisers, the offset and the size, and so fill two columns of a
// row.
#define ENTRY_FIELD(member) offsetof(EntryRecord, member), sizeof(EntryRecord::member)
#define PHONE_FIELD(n, member) \
  offsetof(EntryRecord, phones) + (n) * sizeof(EntryPhone) + offsetof(EntryPhone, member), kPhoneSize

// The company row carries 0 and 0 because CompanyText picks the place by record type. The owner
// field has no row, so FindEntryField answers null for it.
const EntryFieldInfo kEntryFields[] = {
    {kFieldTitle, FieldKind::kPersonText, ENTRY_FIELD(MrMs), 0},
    {kFieldFirstName, FieldKind::kPersonText, ENTRY_FIELD(First_Name), 0},
    {kFieldLastName, FieldKind::kPersonText, ENTRY_FIELD(Last_Name), 0},
    {kFieldPosition, FieldKind::kPersonText, ENTRY_FIELD(Position), 0},
    {kFieldSalutation, FieldKind::kPersonText, ENTRY_FIELD(salutation), 0},
    {kFieldCompany, FieldKind::kCompany, 0, 0, 1},
    {kFieldAddress1, FieldKind::kText, ENTRY_FIELD(address1), 1},
    {kFieldAddress2, FieldKind::kText, ENTRY_FIELD(address2), 1},
    {kFieldAddress3, FieldKind::kText, ENTRY_FIELD(address3), 1},
    {kFieldAddress4, FieldKind::kText, ENTRY_FIELD(address4), 1},
    {kFieldCity, FieldKind::kText, ENTRY_FIELD(city), 1},
    {kFieldState, FieldKind::kText, ENTRY_FIELD(state), 1},
    {kFieldPostalCode, FieldKind::kText, ENTRY_FIELD(postalCode), 1},
    {kFieldCountry, FieldKind::kText, ENTRY_FIELD(country), 1},
    {314, FieldKind::kPhone, PHONE_FIELD(0, number), 0},
    {315, FieldKind::kText, PHONE_FIELD(0, extension), 0},
    {316, FieldKind::kPhone, PHONE_FIELD(1, number), 0},
    {317, FieldKind::kText, PHONE_FIELD(1, extension), 0},
    {318, FieldKind::kPhone, PHONE_FIELD(2, number), 0},
    {319, FieldKind::kText, PHONE_FIELD(2, extension), 0},
    {320, FieldKind::kPhone, PHONE_FIELD(3, number), 0},
    {321, FieldKind::kText, PHONE_FIELD(3, extension), 0},
    {kFieldEntryId, FieldKind::kText, offsetof(EntryRecord, key), sizeof(EntryKey::IDentification), 0},
};

#undef ENTRY_FIELD
#undef PHONE_FIELD

const EntryFieldInfo* FindEntryField(int field)
{
  for (const EntryFieldInfo& info : kEntryFields)
    if (info.field == field) return &info;
  return nullptr;
}

bool IsPerson(const EntryRecord& entry)
{
  return entry.RecType[0] == '2' || entry.RecType[0] == '3';
}

// The name lies in Last_Name for record type '1', in displayName for type '3' with subtype '1',
// and in Company for the rest.
std::string CompanyText(const EntryRecord& entry)
{
  if (entry.RecType[0] == '1') return EntryFieldText(entry, offsetof(EntryRecord, Last_Name), 80);
  if (entry.RecType[0] == '3' && entry.RecType[1] == '1')
    return EntryFieldText(entry, offsetof(EntryRecord, displayName), sizeof entry.displayName);
  return EntryFieldText(entry, offsetof(EntryRecord, Company), 80);
}

int Order(int a, int b)
{
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

// On false the two outputs are left untouched.
bool EntryCriterionField(int field, std::size_t* offset, std::size_t* size)
{
  const EntryFieldInfo* info = FindEntryField(field);
  if (!info) return false;
  *offset = info->offset;
  *size = info->size;
  return true;
}

int TestEntryField(const SearchCriterion& criterion, const EntryRecord& entry)
{
  const EntryFieldInfo* info = FindEntryField(criterion.fieldNumber);
  if (!info) return 0;
  std::string value;
  switch (info->kind) {
    case FieldKind::kPersonText:
      // Leaves before negate is applied: otherwise a negated first name would be met by every
      // company, which has no first name to compare.
      if (!IsPerson(entry)) return 0;
      value = EntryFieldText(entry, info->offset, info->size);
      break;
    case FieldKind::kCompany:
      value = CompanyText(entry);
      break;
    // Adding the two offsets reaches reversedDigits only while number is the first member of
    // EntryPhone.
    case FieldKind::kPhone:
      // Without a pattern the texts hold digits from the end, compared with the
      // number's reversed digits kept beside it.
      value = EntryFieldText(entry,
                        ContainsWildcard(criterion.fromText)
                            ? info->offset
                            : info->offset + offsetof(EntryPhone, reversedDigits),
                        info->size);
      break;
    case FieldKind::kText:
      value = EntryFieldText(entry, info->offset, info->size);
      break;
  }
  // MatchSearchText answers 0 for a match, hence the comparison.
  const int met = MatchSearchText(criterion.fromText, criterion.toText, value.c_str()) == 0;
  return criterion.negate ? !met : met;
}

// The order of the branches matters: an empty text and the two labels are settled before the text
// is read as a group or user name. Negate is applied once at the end, so a negated empty text is
// met by no entry.
int TestOwnerCriterion(const SearchCriterion& criterion, const EntryRecord& entry)
{
  const std::string owner = EntryFieldText(entry, offsetof(EntryRecord, owner), kOwnerFieldSize);
  const int seesOthers = (UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate) ? kRightSeesOthersPrivate : 0;
  const bool groupOwned = DecodeGroupOwner(owner.c_str(), nullptr) == 0;
  const bool groupAsked = IsBracketedGroupName(criterion.fromText) == 0;
  // GetText answers a shared buffer: each text is copied before the next.
  const char* text = GetText(kTextDeletedOwner);
  const std::string deleted = text ? text : "";
  text = GetText(kTextSharedOwner);
  const std::string shared = text ? text : "";
  char description[64] = {};
  int met;
  if (!criterion.fromText[0]) {
    met = 1;
  } else if (!deleted.empty() && CollateCompare(criterion.fromText, deleted.c_str()) == 0) {
    // An entry counts as belonging to a deleted group when its owner decodes as a group but no
    // description can be found for it.
    met = seesOthers && groupOwned && GetGroupDescription(owner.c_str(), description) != 0;
  } else if (!shared.empty() && CollateCompare(criterion.fromText, shared.c_str()) == 0) {
    met = entry.privateFlag == 0;
  } else if (groupOwned) {
    // Taken as private: a group's entries are found by its name only by those
    // who may see them.
    char asked[64] = {};
    StripGroupBrackets(criterion.fromText, asked);
    met = groupAsked && CanAccessRecordOwner(1, entry.owner, seesOthers) == 1 &&
          GetGroupDescription(owner.c_str(), description) == 0 && CollateCompare(description, asked) == 0;
  } else {
    // A bracketed text never matches a user's entry, even if the user name would fit the pattern.
    met = !groupAsked && entry.privateFlag != 0 &&
          MatchSearchText(criterion.fromText, criterion.toText, owner.c_str()) == 0;
  }
  return criterion.negate ? !met : met;
}

// Run this once per criterion: a single phone number is reversed in place, and a second run would
// reverse it again.
void CompileSearchCriterion(SearchCriterion& criterion, CriteriaNeeds& needs)
{
  // The terminators go in first because the wildcard check and the phone rewriting read these
  // texts as strings.
  criterion.fromText[kCriterionTextSize - 1] = '\0';
  criterion.toText[kCriterionTextSize - 1] = '\0';
  // The type is the high byte, so a fieldType of 0x0314 gives 3, a text field.
  criterion.hasWildcard =
      (criterion.fieldType >> 8) == kFieldTypeText && ContainsWildcard(criterion.fromText);
  if (criterion.kind == kCriterionFieldValue) {
    criterion.isFieldValue = 1;
    return;
  }
  if (criterion.kind != kCriterionEntryField) return;
  criterion.isFieldValue = 0;
  // Handled ahead of the table lookup, which would find no row and leave the criterion without a
  // test.
  if (criterion.fieldNumber == kFieldOwner) {
    criterion.test = TestOwnerCriterion;
    return;
  }
  const EntryFieldInfo* info = FindEntryField(criterion.fieldNumber);
  criterion.test = info ? TestEntryField : nullptr;
  if (!info) return;
  if (info->needsEntryData) needs.needsEntryData = 1;
  if (info->kind == FieldKind::kCompany) needs.needsCompanyName = 1;
  // A phone pattern stays as typed, since TestEntryField compares it with the typed number.
  if (info->kind != FieldKind::kPhone || criterion.hasWildcard) return;
  if (criterion.toText[0] == '\0') {
    ReverseDigitsInPlace(criterion.fromText, kCriterionTextSize);
    ReverseDigitsInPlace(criterion.toText, kCriterionTextSize);
  } else {
    // A range from 100 to 200 becomes "*100" to "*200"; the star also makes TestEntryField choose
    // the typed number over the reversed digits.
    criterion.hasWildcard = 1;
    PrefixStar(criterion.fromText, kCriterionTextSize);
    PrefixStar(criterion.toText, kCriterionTextSize);
  }
}

int CompileSearchCriteria(ItemListState& criteria, CriteriaNeeds& needs)
{
  // The given node may lie in the middle of the list, so step back to the first one. Needs are
  // only ever switched on, and so add up over all criteria.
  ItemNode* node = criteria.head;
  while (node && node->previous) node = node->previous;
  for (; node; node = node->next)
    if (node->data) CompileSearchCriterion(*static_cast<SearchCriterion*>(node->data), needs);
  return 0;
}

// Plain criteria sort before negated ones, then those without a wildcard, then entry fields before
// user-defined fields. A plain wildcard criterion thus precedes a negated one without a wildcard,
// as negate is compared first.
int CompareCriteriaForAll(const SearchCriterion& a, const SearchCriterion& b)
{
  if (int c = Order(a.negate != 0, b.negate != 0)) return c;
  if (int c = Order(a.hasWildcard != 0, b.hasWildcard != 0)) return c;
  if (int c = Order(a.isFieldValue != 0, b.isFieldValue != 0)) return c;
  return Order(a.sequence, b.sequence);
}

// Kind outranks everything here: even a negated entry-field criterion (1) comes before a plain
// user-defined one (2).
int CompareCriteriaForAny(const SearchCriterion& a, const SearchCriterion& b)
{
  if (int c = Order(a.kind, b.kind)) return c;
  return CompareCriteriaForAll(a, b);
}
