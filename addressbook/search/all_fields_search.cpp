/*
 * Finds the address book entries that meet a list of criteria and collects them for the entry
 * list. Prepare copies and sorts the criteria and picks a strategy; Fetch then runs one bounded
 * step of it per call until status leaves kStatusRunning, and EndScan puts the parked entries
 * back. Each step hands candidates to EvaluateRemainingCriteria or AddEntryIfEntryCriteriaPass,
 * which judge the entry held in the shared EntryBuffer. Scans keep their position in Table(),
 * while lookups go through lookup_, so that testing a candidate does not move the scan.
 */
#include "addressbook/search/all_fields_search.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "addressbook/list/entry_rows.h"
#include "addressbook/search/entry_searches.h"
#include "addressbook/search/field_searches.h"
#include "core/collation.h"
#include "core/memory.h"
#include "core/search_patterns.h"
#include "data/extended_get.h"
#include "data/field_values.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "platform/recordmanager/record_manager_codes.h"

int LastMatchAll = 1;

namespace {

constexpr int kComparedNotEqual = 4;
// Key numbers of kFieldValueFile. Key 0 begins with the entry, so it answers what one entry holds;
// the keys BuildFieldValueKey fills begin with the field number, so that a field's values follow
// one another in order.
constexpr int kEntryValueKey = 0;
constexpr int kTableValueKey = 1;
constexpr int kAmountValueKey = 2;
constexpr int kDateValueKey = 3;
constexpr int kTextValueKey = 4;
constexpr int kAnniversaryValueKey = 5;
constexpr size_t kTextKeySize = 40;
constexpr size_t kAddressBlockOffset = offsetof(EntryRecord, address1);
// Counted in bytes from address1 on, so it depends on the layout of EntryRecord: a member added or
// moved within that range changes what TakeAddressBlock copies.
constexpr size_t kAddressBlockSize = 720;
// Entries numbered above this are kept out of the results, though a contact may still borrow the
// address of one.
constexpr uint16_t kHighestContactNumber = 59999;
// Values and parked rows handled in one step at most.
constexpr int kValuesPerStep = 64;
constexpr int kRowsPerStep = 32;

// The saved head need not be the first node, so this walks back along previous; an empty list
// gives null.
ItemNode* FirstNode(const ItemListState& list)
{
  ItemNode* node = list.head;
  while (node && node->previous) node = node->previous;
  return node;
}

// The high byte of fieldType holds the type and the low byte a variant of it: BuildFieldValueKey
// looks for variant 1 of a date.
int TypeOf(const SearchCriterion& c) { return c.fieldType >> 8; }

// A yearless date range from late in the year to early in the next: its values
// lie at both ends of the anniversary key.
bool WrapsYearEnd(const SearchCriterion& c)
{
  // From 20 December to 10 January, both with year 0, compares as greater than zero and so wraps;
  // 10 January to 20 December does not.
  return TypeOf(c) == kFieldTypeDate && c.fromDate.year == 0 && c.toDate.year == 0 &&
         CompareDates(c.fromDate, c.toDate) > 0;
}

// The value of an entry for a criterion's field (and table value); false when the
// entry has none.
bool ReadEntryValue(FileTable& table, const char* id, uint16_t contactNumber, const SearchCriterion& c,
                    FieldValueRecord& value)
{
  // The key is the entry key followed by two 16-bit parts, field number and table value. It is
  // copied in piece by piece because it must match the file's byte layout. Any status other than 0
  // counts as no value, a failed read included.
  uint8_t key[kFieldValueKeySize] = {};
  const EntryKey entryKey = MakeEntryKey(id, contactNumber);
  std::memcpy(key, &entryKey, sizeof entryKey);
  const uint16_t parts[2] = {static_cast<uint16_t>(c.fieldNumber), static_cast<uint16_t>(c.tableValue)};
  std::memcpy(key + sizeof entryKey, parts, sizeof parts);
  uint32_t length = sizeof value;
  return GetRecord(rm::kGetEqual, kFieldValueFile, &value, &length, key, kEntryValueKey, kNoLock, table) == 0;
}

// A field without a value meets only a negated criterion.
int FieldCriterionMet(FileTable& table, const char* id, uint16_t contactNumber, SearchCriterion& c)
{
  FieldValueRecord value{};
  if (!ReadEntryValue(table, id, contactNumber, c, value)) return c.negate ? 1 : 0;
  // A criterion for which no test exists counts as not met before the negation is applied, so its
  // negated form is met.
  const FieldValueTest test = GetFieldValueTest(c);
  const int met = test ? test(c, value, nullptr) : 0;
  return c.negate ? !met : met;
}

void TakeAddressBlock(EntryRecord& entry, const EntryRecord& from)
{
  std::memcpy(reinterpret_cast<char*>(&entry) + kAddressBlockOffset,
              reinterpret_cast<const char*>(&from) + kAddressBlockOffset, kAddressBlockSize);
}

}  // namespace

// Stops at the first criterion that settles the answer: a miss with matchAll, a hit without.
// Criteria of other kinds are skipped, and the list is not const because the tests and the access
// marker write into it.
bool IsEntryMatchingCriteria(FileTable& table, const char* id, uint16_t contactNumber,
                             std::vector<SearchCriterion>& criteria, bool matchAll)
{
  bool any = false;
  for (SearchCriterion& c : criteria) {
    if (c.kind != kCriterionFieldValue) continue;
    any = true;
    // A criterion that was merely zero-filled carries 0 here; marking it unknown keeps that 0 from
    // being taken for an answer about the field's definition.
    if (c.definitionAccess == 0) c.definitionAccess = kDefinitionAccessUnknown;
    const int met = FieldCriterionMet(table, id, contactNumber, c);
    if (matchAll && !met) return false;
    if (!matchAll && met) return true;
  }
  // Reaching the end means nothing failed with matchAll, or nothing was met without it. The any
  // flag keeps a list without field-value criteria from passing as a match.
  return any && matchAll;
}

// The list functions work on a current list, so the caller's list is loaded into that place,
// extended and stored back between a push and a pop that protect whatever was current before. On
// success the list owns the copy and the returned pointer refers into it; on each failure path the
// copy is freed here.
SearchCriterion* AppendSearchCriterion(ItemListState& criteria, const char* name, const SearchCriterion& value)
{
  auto* criterion = static_cast<SearchCriterion*>(AllocateMemory(sizeof(SearchCriterion)));
  if (!criterion) return nullptr;
  std::memcpy(criterion, &value, sizeof value);
  if (!PushItemList()) {
    FreeMemory(criterion);
    return nullptr;
  }
  LoadItemListState(&criteria);
  ItemNode* node = AppendItem(name ? name : "", criterion);
  StoreItemListState(&criteria);
  PopItemList();
  if (!node) {
    FreeMemory(criterion);
    return nullptr;
  }
  return criterion;
}

// Returns copies, so sorting or compiling them leaves the list itself unchanged. Nodes without
// data are skipped.
std::vector<SearchCriterion> CriteriaOf(const ItemListState& criteria)
{
  std::vector<SearchCriterion> list;
  for (ItemNode* node = FirstNode(criteria); node; node = node->next)
    if (node->data) list.push_back(*static_cast<const SearchCriterion*>(node->data));
  return list;
}

void FreeSearchCriteria(ItemListState& criteria) { FreeSavedItemList(&criteria); }

// Narrows the range once per criterion, so the caller must zero the bounds first: an empty id
// stands for no limit on that side. If one value is held by ids B to M and another by F to T,
// lowest becomes F and highest M. A value that no entry holds leaves the bounds as they were.
void ComputeTableEntryIdBounds(const std::vector<SearchCriterion>& criteria, EntryIdBounds& bounds, FileTable& table)
{
  for (const SearchCriterion& c : criteria) {
    if (c.kind != kCriterionFieldValue || c.negate || TypeOf(c) != kFieldTypeTable) continue;
    const uint16_t field = static_cast<uint16_t>(c.fieldNumber);
    const uint16_t value = static_cast<uint16_t>(c.tableValue);
    FieldValueRecord found{};
    uint8_t key[kFieldValueKeySize] = {};
    // The table value key orders by field, value and then entry id. With the id part zero, the
    // first record at or above the key carries the lowest id holding this value; the field and
    // value checks reject a neighbour found when there is none.
    uint16_t parts[2] = {field, value};
    std::memcpy(key, parts, sizeof parts);
    uint32_t length = sizeof found;
    if (GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &found, &length, key, kTableValueKey, kNoLock, table) ==
            0 &&
        found.fieldNumber == field && found.subNumber == value &&
        CollateCompare(FieldText(found.entry.IDentification).c_str(), FieldText(bounds.lowest).c_str()) > 0)
      std::memcpy(bounds.lowest, found.entry.IDentification, sizeof bounds.lowest);
    std::memset(key, 0, sizeof key);
    // The last record below the next value's start is the last one of this value. For value 7 the
    // key is built with 8 and read downwards, which gives the highest id holding 7.
    parts[1] = static_cast<uint16_t>(value + 1);
    std::memcpy(key, parts, sizeof parts);
    length = sizeof found;
    if (GetRecord(rm::kGetLess, kFieldValueFile, &found, &length, key, kTableValueKey, kNoLock, table) == 0 &&
        found.fieldNumber == field && found.subNumber == value &&
        (bounds.highest[0] == '\0' ||
         CollateCompare(FieldText(found.entry.IDentification).c_str(), FieldText(bounds.highest).c_str()) < 0))
      std::memcpy(bounds.highest, found.entry.IDentification, sizeof bounds.highest);
  }
}

int BuildFieldValueKey(const SearchCriterion& c, const EntryIdBounds& bounds, uint8_t* key, std::size_t size)
{
  // Both refusals and unknown types return -1, which callers must check before using the key. The
  // whole buffer is zeroed first, so that the parts left unset sort lowest and the scan starts at
  // the beginning of its range.
  if (size < kFieldValueKeySize) return -1;
  std::memset(key, 0, size);
  const uint16_t field = static_cast<uint16_t>(c.fieldNumber);
  std::memcpy(key, &field, sizeof field);
  uint8_t* value = key + sizeof field;
  switch (TypeOf(c)) {
    case kFieldTypeTable: {
      const uint16_t table = static_cast<uint16_t>(c.tableValue);
      std::memcpy(value, &table, sizeof table);
      // Adding the lowest possible id lets the scan skip the entries that hold this value but
      // cannot hold the other table values asked for.
      std::memcpy(value + sizeof table, bounds.lowest, sizeof bounds.lowest);
      return kTableValueKey;
    }
    case kFieldTypeAmount:
      std::memcpy(value, &c.fromAmount, sizeof c.fromAmount);
      return kAmountValueKey;
    case kFieldTypeDate: {
      if (WrapsYearEnd(c)) return -1;
      const StoredDate date = PackStoredDate(c.fromDate);
      if ((c.fieldType & 0xFF) == 1 && c.fromDate.year == 0) {
        // Day then month: the two bytes the anniversary key reads as one number.
        value[0] = date.day;
        // With the month as the high byte, 31 March reads as 3 * 256 + 31 = 799 and 1 April as 4 *
        // 256 + 1 = 1025, so the numbers follow the calendar whatever the year.
        value[1] = date.month;
        return kAnniversaryValueKey;
      }
      std::memcpy(value, &date, sizeof date);
      return kDateValueKey;
    }
    case kFieldTypeText:
      if (ContainsWildcard(c.fromText)) return -1;
      // At most 39 characters are copied, which leaves a zero byte at the end of the 40-byte text
      // part. A longer text starts the scan at its first 39 characters.
      std::memcpy(value, c.fromText, strnlen(c.fromText, kTextKeySize - 1));
      return kTextValueKey;
    default: return -1;
  }
}

bool FieldTestsNeedAnotherEntry(const EntryRecord& entry, const CriteriaNeeds& needs)
{
  // A contact takes the address it uses (and a company contact its company's
  // name); a company or individual only an alternate address it uses.
  if (entry.key.Contact_Number != 0) return needs.needsEntryData || needs.needsCompanyName;
  return needs.needsEntryData && entry.listRowWord != 0;
}

// Merges in the fields of other entries under the same id. listRowWord holds the contact number of
// the alternate address, 0 meaning none. The caller's record is changed, so a record still needed
// unmodified has to be copied first. Without memory the entry is left as it is.
void PrepareEntryForFieldTests(EntryRecord& entry, const CriteriaNeeds& needs, const EntryReader& read)
{
  if (!FieldTestsNeedAnotherEntry(entry, needs)) return;
  const uint16_t contact = entry.key.Contact_Number;
  const uint16_t source = static_cast<uint16_t>(entry.listRowWord);
  const char* id = entry.key.IDentification;
  EntryRecord* other = static_cast<EntryRecord*>(AllocateMemory(sizeof(EntryRecord)));
  if (!other) return;
  const bool companyContact = entry.RecType[0] == '3' && entry.RecType[1] == '1';
  bool taken = false;
  if (contact == 0) {
    if (source != 0 && needs.needsEntryData && read(id, source, *other))
      TakeAddressBlock(entry, *other);
  } else {
    if (source != 0 && needs.needsEntryData && read(id, source, *other)) {
      TakeAddressBlock(entry, *other);
      taken = true;
    }
    // A contact falls back to the address of its company or individual, number 0, when it has no
    // alternate or that one could not be read. A company contact may need the main entry even with
    // its address taken, because the company name is found there.
    const bool readMain = source == 0 || !taken || (companyContact && needs.needsCompanyName);
    if (readMain && read(id, 0, *other)) {
      if (!taken) TakeAddressBlock(entry, *other);
      if (companyContact) {
        // Cleared first so that a shorter company name leaves no tail of the old one.
        std::memset(entry.displayName, 0, sizeof entry.displayName);
        std::memcpy(entry.displayName, other->Last_Name, strnlen(other->Last_Name, sizeof other->Last_Name));
      }
    }
  }
  FreeMemory(other);
}

// ---- The search ---------------------------------------------------------------------------

AllFieldsSearch::AllFieldsSearch(EntryListWindow* window, int command, AllFieldsSearchCriteria& criteria)
    : EntryListBuilder(window, nullptr),
      command_(command),
      criteria_(criteria),
      record_(static_cast<EntryRecord*>(AllocateMemory(sizeof(EntryRecord)))),
      tested_(static_cast<EntryRecord*>(AllocateMemory(sizeof(EntryRecord)))),
      main_(static_cast<EntryRecord*>(AllocateMemory(sizeof(EntryRecord))))
{
  // criteria_ has already copied the list's pointers; emptying the caller's list leaves one owner,
  // so the items are not freed twice.
  InitItemListState(&criteria.criteria);
  combineMode = criteria_.combineMode;
  keyNumber = 1;
  // Following value keys in turn reaches an entry once for each criterion it meets, so found
  // entries have to be checked for duplicates.
  checkFoundDuplicates = 1;
  batchSteps = 10;
  // Each value test asks the field's definition whether the user may see it.
  needRowValueFiles = 1;
  InitItemListState(&source_);
  source_.freeData = FreeEntryNodeData;
}

AllFieldsSearch::~AllFieldsSearch()
{
  // Needed here as well as in EndScan, for a search that is destroyed before its scan ends. The
  // files are closed according to lookupOpen_, because Prepare may have returned before opening
  // either or after opening one.
  FreeSearchCriteria(criteria_.criteria);
  FreeSavedItemList(&source_);
  if (lookupOpen_[0]) CloseDataFile(kEntryFile, lookup_.Table());
  if (lookupOpen_[1]) CloseDataFile(kFieldValueFile, lookup_.Table());
  FreeMemory(record_);
  FreeMemory(tested_);
  FreeMemory(main_);
}

// RecType's first character is the kind: 1 for companies, 2 for individuals, 3 for contacts. Other
// kinds are not included.
bool AllFieldsSearch::KindIncluded(char kind) const
{
  return kind == '1'   ? criteria_.includeCompanies != 0
         : kind == '2' ? criteria_.includeIndividuals != 0
         : kind == '3' ? criteria_.includeContacts != 0
                       : false;
}

// The scan brings back extracted fields instead of whole records, so each field a criterion tests
// must be added to those the list needs; otherwise its test would see a blank.
void AllFieldsSearch::DefineScanExtract()
{
  DefineEntryExtract();
  for (const SearchCriterion& c : list_) {
    if (c.kind != kCriterionEntryField) continue;
    size_t offset = 0, size = 0;
    if (!EntryCriterionField(c.fieldNumber, &offset, &size)) continue;
    // A company criterion needs Last_Name too, since PrepareEntryForFieldTests copies it from the
    // company into a contact's displayName.
    if (c.fieldNumber == kFieldCompany) {
      AddExtractorField(filter, offsetof(EntryRecord, Last_Name), sizeof EntryRecord::Last_Name);
      AddExtractorField(filter, offsetof(EntryRecord, Company), 80);
      AddExtractorField(filter, offsetof(EntryRecord, displayName), sizeof EntryRecord::displayName);
    } else if (c.fieldNumber >= kFieldPhone1 && c.fieldNumber < kFieldEntryId && (c.fieldNumber - kFieldPhone1) % 2 == 0) {
      // For every second field counted from kFieldPhone1, the bytes directly behind it are
      // extracted as well, as many as the field itself has.
      AddExtractorField(filter, static_cast<int>(offset), static_cast<int>(2 * size));
    } else {
      AddExtractorField(filter, static_cast<int>(offset), static_cast<int>(size));
    }
  }
}

// The order matters: rows are parked before their number is weighed, and the criteria are sorted
// before the first is taken as the one to follow. An early return leaves the search without a scan
// to run.
void AllFieldsSearch::Prepare()
{
  if (!record_ || !tested_ || !main_) return;
  list_ = CriteriaOf(criteria_.criteria);
  if (list_.empty()) return;
  MergeResults(&source_, combineMode);
  criteria_.mayAccessOthers = mayAccessOthers;

  // Match all follows the value key of the first criterion, so this order decides how many values
  // are read. Being stable, the sort keeps the user's order among equals.
  std::stable_sort(list_.begin(), list_.end(), [this](const SearchCriterion& a, const SearchCriterion& b) {
    return (criteria_.matchAll ? CompareCriteriaForAll(a, b) : CompareCriteriaForAny(a, b)) < 0;
  });
  for (SearchCriterion& c : list_) c.definitionAccess = kDefinitionAccessUnknown;
  std::memset(&criteria_.bounds, 0, sizeof criteria_.bounds);
  // The range applies to match all alone: with match any, an entry outside it can still meet
  // another criterion.
  if (criteria_.matchAll) ComputeTableEntryIdBounds(list_, criteria_.bounds, Table());

  bool noValueKey = false;
  for (const SearchCriterion& c : list_)
    if (c.kind == kCriterionFieldValue && TypeOf(c) == kFieldTypeText && ContainsWildcard(c.fromText))
      noValueKey = true;
  for (SearchCriterion& c : list_) CompileSearchCriterion(c, needs_);
  if (list_.front().kind == kCriterionEntryField) noValueKey = true;
  // Walking the rows is chosen when even the smaller file has at least five records per row. With
  // 6000 records, 1000 rows give 6 and the rows are walked; 1500 rows give 4 and a value key stays
  // possible.
  if (combineMode == kCombineWithin && CurrentListState->items.count > 0) {
    int keys = 0;
    const uint32_t smaller = std::min(GetEntryCount(&keys), GetFieldValueCount(&keys));
    if (smaller / static_cast<uint32_t>(CurrentListState->items.count) > 4) noValueKey = true;
  }
  // A criterion whose values no key orders (wildcards, yearless ranges across
  // the year's end) cannot be followed on a key.
  const auto keyless = [this](const SearchCriterion& c) {
    uint8_t key[sizeof valueKey_];
    return c.kind != kCriterionFieldValue || BuildFieldValueKey(c, criteria_.bounds, key, sizeof key) < 0;
  };
  // An entry without a value meets a negated criterion but has no record in the value file, so
  // following a value key would miss it. Match all needs this to hold for its first criterion,
  // match any for each.
  const bool anyNegated = std::any_of(list_.begin(), list_.end(), [](const SearchCriterion& c) { return c.negate; });
  if (criteria_.matchAll && !list_.front().negate && !noValueKey && !keyless(list_.front()))
    strategy = 0;
  else if (!criteria_.matchAll && !anyNegated && !noValueKey &&
           std::none_of(list_.begin(), list_.end(), keyless))
    strategy = 1;
  else if (combineMode == kCombineAdd || combineMode == kCombineReplace || combineMode == kCombineNewList)
    strategy = 2;
  else
    strategy = 3;

  for (int i = 0; i < 2; ++i) {
    const DataFileNumber file = i == 0 ? kEntryFile : kFieldValueFile;
    // These are separate openings for random reads. The value scan goes on with kGetNext from its
    // position in Table(), which a lookup of the same file there would lose.
    lookupOpen_[i] = OpenDataFile(file, 0, "", 0, lookup_.Table(), 0) == 0;
    if (!lookupOpen_[i]) {
      status = kStatusDone;
      return;
    }
  }

  switch (strategy) {
    case 0:
    case 1:
      StartValueScan(0);
      break;
    case 2: {
      physicalScan = 1;
      // Each call costs as much as tens of records: after the first page a call
      // brings as many records as the plain scan's do.
      recordsPerCallScale = kScanRecordsPerCallScale;
      filter = CreateExtendedGetFilter(1, 2);
      if (!filter) return;
      const uint8_t excluded[] = {'1', '2', '3'};
      const int32_t included[] = {criteria_.includeCompanies, criteria_.includeIndividuals,
                                  criteria_.includeContacts};
      // Each kind left out adds a not-equal term on the first byte of RecType, so such records are
      // dropped before they reach the program.
      for (int i = 0; i < 3; ++i)
        if (!included[i])
          AddFilterTerm(filter, kFilterUnsignedBinary, 1, offsetof(EntryRecord, RecType), kComparedNotEqual, 1,
                        &excluded[i]);
      AddExcludedKindTerms(filter, '4', 0);
      DefineScanExtract();
      InitEntryRecord(record_);
      uint32_t length = sizeof(EntryRecord);
      status = StepFirstRecord(kEntryFile, record_, &length, Table());
      positionStatus = status;
      break;
    }
    default:
      // Ids and numbers are copied out, so PoolStep does not depend on the list rows staying in
      // place. An empty pool starts as running too and is ended by the first PoolStep.
      for (ItemNode* row = FirstNode(CurrentListState->items); row; row = row->next)
        if (row->data) poolRows_.emplace_back(RowEntryId(row->data).c_str(), RowContactNumber(row->data));
      status = kStatusRunning;
      positionStatus = poolRows_.empty() ? 9 : 0;
      break;
  }
}

void AllFieldsSearch::StartValueScan(size_t from)
{
  // Match any reads the values of every user-defined field criterion in turn;
  // match all only those of the first.
  cursor_ = from;
  while (cursor_ < list_.size() && list_[cursor_].kind != kCriterionFieldValue) ++cursor_;
  // Strategy 0 follows criterion 0 and no other: the remaining ones are tested per entry, so
  // reaching a later one here means there is nothing to follow.
  if (cursor_ >= list_.size() || (strategy == 0 && cursor_ != 0)) {
    status = kStatusDone;
    return;
  }
  valueKeyNumber_ = BuildFieldValueKey(list_[cursor_], criteria_.bounds, valueKey_, sizeof valueKey_);
  // Makes the next read search from the new key instead of going on from the old position.
  positioned_ = false;
  status = kStatusRunning;
  if (positionStatus == -1) positionStatus = 0;
}

// Values come in ascending order from the criterion's lower end, so the first one that fails the
// test ends the range. For amounts from 100 to 200, reading starts at the first value not below
// 100 and stops at, say, 250. Match any then moves to the next criterion, match all is finished.
void AllFieldsSearch::ValueKeyStep(int /*stage*/)
{
  FieldValueRecord value{};
  for (int n = 0; n < kValuesPerStep && status == kStatusRunning; ++n) {
    uint32_t length = sizeof value;
    const int read = GetRecord(positioned_ ? rm::kGetNext : rm::kGetGreaterOrEqual, kFieldValueFile, &value,
                               &length, valueKey_, valueKeyNumber_, kNoLock, Table());
    positioned_ = true;
    SearchCriterion& c = list_[cursor_];
    const FieldValueTest test = GetFieldValueTest(c);
    const bool met = read == 0 && value.fieldNumber != kEntryLockFieldNumber && test &&
                     test(c, value, TypeOf(c) == kFieldTypeTable && criteria_.matchAll ? &criteria_.bounds : nullptr);
    // Running out of records or finding none at the key is a normal end, handled below like a
    // value that fails; other statuses end the search with that status.
    if (read != 0 && read != kStatusDone && read != 4) {
      status = read;
      return;
    }
    if (!met) {
      if (strategy == 0) {
        status = kStatusDone;
      } else {
        StartValueScan(cursor_ + 1);
      }
      return;
    }
    char id[24];
    std::memcpy(id, value.entry.IDentification, sizeof id);
    // The value just read already satisfies criterion 0, hence testing from 1 with a carried
    // result of 1. With match any, one met criterion is enough, and what remains is to read the
    // entry and check that it may be listed.
    if (strategy == 0)
      EvaluateRemainingCriteria(id, value.entry.Contact_Number, 1, true, 1);
    else
      AddEntryIfEntryCriteriaPass(id, value.entry.Contact_Number, true, 1);
  }
}

void AllFieldsSearch::EntryScanStep(int stage)
{
  // The tests write into copies of the buffer, never into it, and with entry data
  // needed no parent is merged: each record need only blank the extracted fields.
  status = FetchEntryBatch(stage, 0, record_, [this] {
    // Contacts follow their company or individual in the file: the one just read
    // stands in for the read of it. It holds every field the criteria test, as
    // the scan extracts them from every record.
    if (EntryBuffer.key.Contact_Number == 0 && (needs_.needsEntryData || needs_.needsCompanyName) &&
        (EntryBuffer.RecType[0] == '1' || EntryBuffer.RecType[0] == '2')) {
      // Kept before the entry itself is judged, since contacts may need a company or individual
      // that is not a result. When the filter drops those kinds, ReadLookupEntry reads them by key
      // instead.
      std::memcpy(main_, &EntryBuffer, sizeof(EntryRecord));
      mainRead_ = true;
    }
    if (KindIncluded(EntryBuffer.RecType[0]) && EntryBuffer.key.Contact_Number <= kHighestContactNumber &&
        EntryAccessAllowed(EntryBuffer, mayAccessOthers))
      EvaluateRemainingCriteria(EntryBuffer.key.IDentification, EntryBuffer.key.Contact_Number, 0, false, 0);
    return true;
  }, true);
}

// Here cursor_ counts rows, not criteria as in the value scan. The entry is read again by key, and
// carried starts at 0 because nothing has been tested yet.
void AllFieldsSearch::PoolStep()
{
  for (int n = 0; n < kRowsPerStep && cursor_ < poolRows_.size(); ++n, ++cursor_) {
    const auto& [id, contact] = poolRows_[cursor_];
    char key[24] = {};
    // The id goes into a zero-filled buffer, since the string may be shorter than the fixed-size
    // key field.
    std::memcpy(key, id.data(), std::min(id.size(), sizeof key));
    EvaluateRemainingCriteria(key, contact, 0, true, 0);
  }
  if (cursor_ >= poolRows_.size()) status = kStatusDone;
}

void AllFieldsSearch::Fetch(int stage)
{
  // The flag is global, so it is switched off for the length of one step and then put back. The
  // tests must see the entry's own fields, to which PrepareEntryForFieldTests adds the borrowed
  // ones itself.
  const int parentData = ParentDataEnabled;
  if (needs_.needsEntryData) ParentDataEnabled = 0;
  switch (strategy) {
    case 0:
    case 1: ValueKeyStep(stage); break;
    case 2: EntryScanStep(stage); break;
    default: PoolStep(); break;
  }
  ParentDataEnabled = parentData;
}

// Holds one main entry, so ten contacts of a company that come one after another cost a single
// read of it. Reads of alternate addresses do not replace it, and a failed read leaves it as it
// was.
bool AllFieldsSearch::ReadLookupEntry(const char* id, uint16_t contactNumber, EntryRecord& out)
{
  if (contactNumber == 0 && mainRead_ && std::strncmp(main_->key.IDentification, id, sizeof main_->key.IDentification) == 0) {
    std::memcpy(&out, main_, sizeof(EntryRecord));
    return true;
  }
  if (!ReadEntryByKey(lookup_.Table(), id, contactNumber, rm::kGetEqual, out)) return false;
  if (contactNumber == 0) {
    std::memcpy(main_, &out, sizeof(EntryRecord));
    mainRead_ = true;
  }
  return true;
}

int AllFieldsSearch::EntryCriteriaResult()
{
  bool any = false;
  const EntryRecord* tested = nullptr;
  for (SearchCriterion& c : list_) {
    if (c.kind != kCriterionEntryField) continue;
    if (!tested) {
      // Only an entry whose tests see another entry's fields is tested in a copy:
      // copying every record cost a tenth of a scan.
      tested = &EntryBuffer;
      if (FieldTestsNeedAnotherEntry(EntryBuffer, needs_)) {
        std::memcpy(tested_, &EntryBuffer, sizeof(EntryRecord));
        PrepareEntryForFieldTests(*tested_, needs_, [this](const char* id, uint16_t contact, EntryRecord& out) {
          return ReadLookupEntry(id, contact, out);
        });
        tested = tested_;
      }
    }
    any = true;
    // A criterion without a test counts as not met: it fails match all and adds nothing to match
    // any.
    const int met = c.test ? c.test(c, *tested) : 0;
    if (criteria_.matchAll && !met) return 0;
    if (!criteria_.matchAll && met) return 1;
  }
  return !any ? -1 : criteria_.matchAll ? 1 : 0;
}

// An entryResult of -2 means the entry fields are still untested, which differs from -1, no such
// criteria. With readEntry the field values are tested first, so that an entry failing them is not
// read at all.
void AllFieldsSearch::EvaluateRemainingCriteria(const char* id, uint16_t contactNumber, size_t first,
                                                bool readEntry, int carried)
{
  // With the entry at hand its own fields are tested first: they cost no read,
  // and the answer is the same in either order.
  int entryResult = -2;
  if (!readEntry) {
    entryResult = EntryCriteriaResult();
    if (criteria_.matchAll && entryResult == 0) return;
    if (!criteria_.matchAll && entryResult == 1) {
      AddEntryIfEntryCriteriaPass(id, contactNumber, false, 1);
      return;
    }
  }
  int result = carried;
  for (size_t i = first; i < list_.size(); ++i) {
    SearchCriterion& c = list_[i];
    if (c.kind != kCriterionFieldValue) continue;
    result = FieldCriterionMet(lookup_.Table(), id, contactNumber, c);
    if (criteria_.matchAll && !result) return;
    if (!criteria_.matchAll && result) break;
  }
  if (entryResult != -2) {
    // The entry fields were tested already.
    if (criteria_.matchAll || result) CollectBufferedEntry();
    return;
  }
  AddEntryIfEntryCriteriaPass(id, contactNumber, readEntry, result);
}

void AllFieldsSearch::AddEntryIfEntryCriteriaPass(const char* id, uint16_t contactNumber, bool readEntry, int result)
{
  if (readEntry) {
    if (!ReadLookupEntry(id, contactNumber, *record_)) return;
    std::memcpy(&EntryBuffer, record_, sizeof(EntryRecord));
  }
  // Value keys and parked rows lead to entries without regard to kind or access, so both are
  // checked here once the record is in EntryBuffer.
  if (!KindIncluded(EntryBuffer.RecType[0]) || EntryBuffer.key.Contact_Number > kHighestContactNumber ||
      !EntryAccessAllowed(EntryBuffer, mayAccessOthers))
    return;
  bool matched = !criteria_.matchAll && result;
  if (!matched) {
    const int entryResult = EntryCriteriaResult();
    // Without entry-field criteria the field values decide. Otherwise the entry result does: with
    // match all the field values have passed by now, and with match any they were not met.
    matched = entryResult == -1 ? result != 0 : entryResult == 1;
  }
  if (matched) CollectBufferedEntry();
}

// The chosen modes are remembered for later searches, and the entries MergeResults moved into
// source_ are handed back. list_ holds copies, so freeing the criteria does not touch it.
void AllFieldsSearch::EndScan()
{
  LastCombineMode = combineMode;
  LastMatchAll = criteria_.matchAll;
  RestoreSourceEntries(&source_);
  FreeSearchCriteria(criteria_.criteria);
  ParentDataEnabled = 1;
}

void AllFieldsSearch::ColumnsChanged()
{
  // Only the full scan extracts fields. The extraction is cleared and rebuilt as a whole, so the
  // criteria's fields stay in it next to those of the new columns.
  if (strategy != 2 || !filter) return;
  ResetExtractorFields(filter);
  DefineScanExtract();
}
