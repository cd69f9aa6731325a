#pragma once
// The all-fields search: the entries that meet a list of criteria on fields of
// the entry and on user-defined fields, all of them or any one. Values of
// user-defined fields are keyed by value in file 2, so the search follows the
// value key of its first criterion when it can (match all), reads the values of
// each criterion in turn (match any without negation), reads every entry, or
// walks the rows the merge parked (searching within the list).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "addressbook/list/entry_list_builder.h"
#include "addressbook/search/field_value_tests.h"
#include "addressbook/search/search_criteria.h"

inline constexpr int kCommandSearchAllFields = 33404;
inline constexpr int kCommandCategoriesSearch = 10105;

// The criteria of one all-fields search. `criteria` holds one item per criterion,
// named by the field's name, its data a SearchCriterion (FreeMemory frees it).
struct AllFieldsSearchCriteria {
  int16_t reserved = 0;
  int32_t includeIndividuals = 1;
  int32_t includeCompanies = 1;
  int32_t includeContacts = 1;
  int32_t combineMode = kCombineReplace;
  ItemListState criteria{};
  int32_t matchAll = 1;
  EntryIdBounds bounds{};
  int32_t mayAccessOthers = 0;
};

// The match-all choice of the all-fields search that finished last; the criteria
// dialog preselects it.
extern int LastMatchAll;

// A zero-filled criterion appended to the list under `name`; null without memory.
SearchCriterion* AppendSearchCriterion(ItemListState& criteria, const char* name, const SearchCriterion& value);
// The criteria of a list in list order.
std::vector<SearchCriterion> CriteriaOf(const ItemListState& criteria);
// Frees the items of the list (and their criteria).
void FreeSearchCriteria(ItemListState& criteria);

// Whether the user-defined field values stored under (id, contact number) meet
// the field-value criteria of the list: every one with matchAll, else one. A
// field without a value meets only a negated criterion; a list without
// field-value criteria meets nothing. File 2 must be open in `table`.
bool IsEntryMatchingCriteria(FileTable& table, const char* id, uint16_t contactNumber,
                             std::vector<SearchCriterion>& criteria, bool matchAll);

// The entry-id range within which an entry can hold every table value the
// non-negated table criteria ask for (file 2 must be open in `table`). A range
// whose lowest id lies above its highest holds no entry.
void ComputeTableEntryIdBounds(const std::vector<SearchCriterion>& criteria, EntryIdBounds& bounds,
                               FileTable& table);
// The key of file 2 that orders the values of the criterion's field by what its
// test compares, filled from the criterion's lower end; the key's number, or -1
// when no key orders them so (a text with a wildcard, a yearless date range that
// runs across the year's end).
int BuildFieldValueKey(const SearchCriterion& criterion, const EntryIdBounds& bounds, uint8_t* key,
                       std::size_t size);

// What the entry-field tests of a contact or of an entry with an alternate
// address see: the address it uses, and a company contact's company name.
// `read` reads an entry of file 1 by id and contact number (false when there is
// none); `entry` is changed in place.
using EntryReader = std::function<bool(const char* id, uint16_t contactNumber, EntryRecord& out)>;
void PrepareEntryForFieldTests(EntryRecord& entry, const CriteriaNeeds& needs, const EntryReader& read);
// Whether PrepareEntryForFieldTests changes anything in the entry.
bool FieldTestsNeedAnotherEntry(const EntryRecord& entry, const CriteriaNeeds& needs);

class AllFieldsSearch : public EntryListBuilder {
 public:
    // Takes the criteria list over (the caller's list is left empty).
    AllFieldsSearch(EntryListWindow* window, int command, AllFieldsSearchCriteria& criteria);
    ~AllFieldsSearch() override;
    void Prepare() override;
    void Fetch(int stage) override;
    void EndScan() override;
    void ColumnsChanged() override;

    // 0 value key of the first criterion, 1 value keys in turn, 2 every entry,
    // 3 the parked rows; for tests.
    int strategy = 2;

 private:
    void StartValueScan(size_t criterion);
    void ValueKeyStep(int stage);
    void EntryScanStep(int stage);
    void PoolStep();
    // Tests the user-defined field criteria from `first` on; adds the entry when
    // they and the entry-field criteria let it pass.
    void EvaluateRemainingCriteria(const char* id, uint16_t contactNumber, size_t first, bool readEntry,
                                   int carried);
    void AddEntryIfEntryCriteriaPass(const char* id, uint16_t contactNumber, bool readEntry, int result);
    // The entry-field criteria on the buffered entry: match all 1 when every one
    // is met, match any 1 when one is; -1 without entry-field criteria.
    int EntryCriteriaResult();
    // Reads an entry through the search's own context; the last company or
    // individual read is kept, as its contacts follow it.
    bool ReadLookupEntry(const char* id, uint16_t contactNumber, EntryRecord& out);
    bool KindIncluded(char kind) const;
    void DefineScanExtract();

    int command_;
    AllFieldsSearchCriteria criteria_;
    std::vector<SearchCriterion> list_;
    CriteriaNeeds needs_;
    ItemListState source_{};
    RecordContext lookup_;
    bool lookupOpen_[2] = {};
    EntryRecord* record_;
    EntryRecord* tested_;
    EntryRecord* main_;
    bool mainRead_ = false;
    size_t cursor_ = 0;
    bool positioned_ = false;
    uint8_t valueKey_[96] = {};
    int valueKeyNumber_ = 0;
    std::vector<std::pair<std::string, uint16_t>> poolRows_;
    bool poolTaken_ = false;
};
