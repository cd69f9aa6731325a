#pragma once
// Whether a stored user-defined field value meets a criterion of the all-fields
// search: a table value, a date range (month and day only when neither date has a
// year), an amount range, or a text range or pattern.

#include "addressbook/search/search_criteria.h"
#include "data/field_values.h"

// The entry ids that can meet every table-value criterion; the value-key scan
// tests table values against them.
struct EntryIdBounds {
  char lowest[24];
  char highest[24];
};

inline constexpr int kDefinitionAccessUnknown = 1;
inline constexpr int kDefinitionAccessAllowed = 2;
inline constexpr int kDefinitionAccessRefused = 3;

// 1 met, 0 not met. bounds: null, or the entry-id bounds a table value must lie
// within. The first test of a criterion asks whether the user may see the field's
// definition and keeps the answer in the criterion.
using FieldValueTest = int (*)(SearchCriterion& criterion, const FieldValueRecord& value,
                               const EntryIdBounds* bounds);

// The test for the criterion's type (the high byte of fieldType); null for an
// unknown type.
FieldValueTest GetFieldValueTest(const SearchCriterion& criterion);

int TableValueTest(SearchCriterion& criterion, const FieldValueRecord& value, const EntryIdBounds* bounds);
int DateValueTest(SearchCriterion& criterion, const FieldValueRecord& value, const EntryIdBounds* bounds);
int AmountValueTest(SearchCriterion& criterion, const FieldValueRecord& value, const EntryIdBounds* bounds);
int TextValueTest(SearchCriterion& criterion, const FieldValueRecord& value, const EntryIdBounds* bounds);
