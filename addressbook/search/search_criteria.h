#pragma once
// Criteria of the all-fields search: each on one field of the entry or on one
// user-defined field, compiled into a test that tells whether an entry meets it.

#include <cstddef>
#include <cstdint>

#include "core/date_time.h"
#include "data/entry_record.h"

struct ItemListState;
struct SearchCriterion;

inline constexpr int kCriterionEntryField = 1;
inline constexpr int kCriterionFieldValue = 2;
inline constexpr int kCriterionTextSize = 120;

// Field types of user-defined field criteria (the high byte of fieldType).
inline constexpr int kFieldTypeTable = 0;
inline constexpr int kFieldTypeDate = 1;
inline constexpr int kFieldTypeAmount = 2;
inline constexpr int kFieldTypeText = 3;

// Entry field ids of entry-field criteria (their names are the texts of the same
// numbers).
inline constexpr int kFieldTitle = 299;
inline constexpr int kFieldFirstName = 300;
inline constexpr int kFieldLastName = 302;
inline constexpr int kFieldPosition = 303;
inline constexpr int kFieldSalutation = 304;
inline constexpr int kFieldCompany = 305;
inline constexpr int kFieldAddress1 = 306;
inline constexpr int kFieldAddress2 = 307;
inline constexpr int kFieldAddress3 = 308;
inline constexpr int kFieldAddress4 = 309;
inline constexpr int kFieldCity = 310;
inline constexpr int kFieldState = 311;
inline constexpr int kFieldPostalCode = 312;
inline constexpr int kFieldCountry = 313;
inline constexpr int kFieldPhone1 = 314;
inline constexpr int kFieldPhone1Extension = 315;
inline constexpr int kFieldPhone4Extension = 321;
inline constexpr int kFieldEntryId = 322;
inline constexpr int kFieldOwner = 332;

// 1 when the entry meets the criterion, 0 when not (negate already applied).
using CriterionTest = int (*)(const SearchCriterion& criterion, const EntryRecord& entry);

// One criterion; zero-filled when created.
struct SearchCriterion {
  int32_t kind;              // kCriterionEntryField or kCriterionFieldValue
  int32_t sequence;          // order given by the user, the last sort key
  int32_t negate;            // 1: met when the test fails
  int16_t fieldNumber;       // entry field id or the user-defined field's number
  int16_t tableValue;        // a table field's value number
  int16_t fieldType;         // high byte the type, low byte decimals, length or 1 for a yearless date
  int32_t hasWildcard;       // set by the compiler
  int32_t isFieldValue;      // set by the compiler
  int32_t definitionAccess;  // 1 not yet known, 2 allowed, 3 not allowed
  CriterionTest test;        // set by the compiler; null: the criterion has no test
  CalendarDate fromDate;
  CalendarDate toDate;
  char fromText[kCriterionTextSize];
  char toText[kCriterionTextSize];
  double fromAmount;
  double toAmount;
  int16_t reserved;
};

// What the search must give an entry before its criteria are tested: the effective
// address (contacts use their parent's), and the company name of a company's contact.
struct CriteriaNeeds {
  int needsEntryData = 0;
  int needsCompanyName = 0;
};

// Prepares one criterion in place: its flags, its test, and for phone criteria the
// texts in the form the test compares (digits from the end; a range gets a leading
// "*" on each bound, so it compares the numbers' ends).
void CompileSearchCriterion(SearchCriterion& criterion, CriteriaNeeds& needs);
// The same for every criterion of a list whose items carry SearchCriterion data.
// Returns 0.
int CompileSearchCriteria(ItemListState& criteria, CriteriaNeeds& needs);

// The entry-field test: 1 met, 0 not met. Fields of persons (title, first name, last
// name, position, salutation) are never met by companies, alternate addresses or
// default entries, whatever negate says.
int TestEntryField(const SearchCriterion& criterion, const EntryRecord& entry);

// Where an entry-field criterion's text lies in the entry record (a phone: the
// number as typed, its reversed digits following it); false for an id without a
// test. The company field's place depends on the entry: 0 and 0.
bool EntryCriterionField(int field, std::size_t* offset, std::size_t* size);

// The owner criterion as the owner search reads its text: empty, any owner; the
// label of deleted groups; the label of shared entries; a group's name in
// brackets; otherwise user names, which find private entries of users. 1 or 0,
// negate applied.
int TestOwnerCriterion(const SearchCriterion& criterion, const EntryRecord& entry);

// Sort orders of the criteria list: match all, match any.
int CompareCriteriaForAll(const SearchCriterion& a, const SearchCriterion& b);
int CompareCriteriaForAny(const SearchCriterion& a, const SearchCriterion& b);
