/*
 * Decides whether one stored field value meets one search criterion. GetFieldValueTest picks the
 * function for the criterion's type, and the caller then runs it on the values. Each test goes
 * through MayTest before it compares anything; the access answer found there is kept in the
 * criterion, which is why the tests take it by a reference they can write to.
 */
#include "addressbook/search/field_value_tests.h"

#include "addressbook/list/entry_rows.h"
#include "addressbook/search/search_text.h"
#include "core/amounts.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "data/record_heads.h"

#include <cstring>
#include <string>

namespace {

constexpr int32_t kBlankDateYear = 65535;
// Blank amounts are compared as this very low number, so a range from 0 to 100 leaves them out.
constexpr double kBlankAmountValue = -1.7e308;

// The field number must be the criterion's and the user must see its definition.
bool MayTest(SearchCriterion& criterion, const FieldValueRecord& value)
{
    if (criterion.definitionAccess == kDefinitionAccessUnknown)
        criterion.definitionAccess =
            CanSeeDefinition(value.fieldNumber) ? kDefinitionAccessAllowed : kDefinitionAccessRefused;
    return criterion.definitionAccess == kDefinitionAccessAllowed &&
           value.fieldNumber == static_cast<uint16_t>(criterion.fieldNumber);
}

}  // namespace

int TableValueTest(SearchCriterion& criterion, const FieldValueRecord& value, const EntryIdBounds* bounds)
{
    // ChooseTableValue stores the number as a signed 16-bit value: 40000 is kept as -25536, and
    // the cast turns it back into 40000.
    if (!MayTest(criterion, value) || value.subNumber != static_cast<uint16_t>(criterion.tableValue)) return 0;
    if (!bounds) return 1;
    const std::string id = FieldText(value.entry.IDentification);
    // Both bounds are inclusive and follow the collation order, not the byte order.
    return CollateCompare(id.c_str(), FieldText(bounds->lowest).c_str()) >= 0 &&
           CollateCompare(id.c_str(), FieldText(bounds->highest).c_str()) <= 0;
}

int DateValueTest(SearchCriterion& criterion, const FieldValueRecord& value, const EntryIdBounds*)
{
    if (!MayTest(criterion, value)) return 0;
    CalendarDate date = value.dateMemory;
    const CalendarDate& from = criterion.fromDate;
    const CalendarDate& to = criterion.toDate;
    if (from.year != 0 || to.year != 0)
        return CompareDates(from, date) <= 0 && CompareDates(date, to) <= 0;
    // Anniversaries: month and day only.
    if (date.year == kBlankDateYear) return 0;
    // The bounds have year 0 here, so the value must too, or the year would decide the comparison.
    date.year = 0;
    if (CompareDates(from, to) <= 0) return CompareDates(from, date) <= 0 && CompareDates(date, to) <= 0;
    // A range across the year's end (15 Dec to 15 Jan) holds the dates from its start
    // to the end of the year and from the year's start to its end.
    return CompareDates(from, date) <= 0 || CompareDates(date, to) <= 0;
}

int AmountValueTest(SearchCriterion& criterion, const FieldValueRecord& value, const EntryIdBounds*)
{
    if (!MayTest(criterion, value)) return 0;
    const double amount = IsBlankAmount(value.numberValue) ? kBlankAmountValue : value.numberValue;
    // Both ends belong to the range.
    return criterion.fromAmount <= amount && amount <= criterion.toAmount;
}

int TextValueTest(SearchCriterion& criterion, const FieldValueRecord& value, const EntryIdBounds*)
{
    if (!MayTest(criterion, value)) return 0;
    const std::string text = FieldText(value.textValue);
    // MatchSearchText reports a match as 0, the reverse of what the tests return.
    return MatchSearchText(criterion.fromText, criterion.toText, text.c_str()) == 0;
}

FieldValueTest GetFieldValueTest(const SearchCriterion& criterion)
{
    switch (criterion.fieldType >> 8) {
        case kFieldTypeTable: return TableValueTest;
        case kFieldTypeDate: return DateValueTest;
        case kFieldTypeAmount: return AmountValueTest;
        case kFieldTypeText: return TextValueTest;
        default: return nullptr;
    }
}
