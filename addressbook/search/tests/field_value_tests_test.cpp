// The tests of user-defined field values against all-fields criteria.

#include "addressbook/search/field_value_tests.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Criterion and Value both use this number by default, so a test of dates, amounts, texts or table
// values never fails merely because the fields differ. The case for another field passes kField +
// 1, that is 13, to get a mismatch.
constexpr int16_t kField = 12;

SearchCriterion Criterion(int type)
{
    SearchCriterion c{};
    c.kind = kCriterionFieldValue;
    c.fieldNumber = kField;
    // The type constant goes into the high byte of fieldType, leaving the low byte zero.
    c.fieldType = static_cast<int16_t>(type << 8);
    // Access is granted by default because a refused definition makes a value test return 0
    // whatever the value is.
    c.definitionAccess = kDefinitionAccessAllowed;
    return c;
}

FieldValueRecord Value(uint16_t field = kField)
{
    FieldValueRecord v{};
    v.fieldNumber = field;
    return v;
}

TEST(FieldValueTests, Dates)
{
    struct Case {
        const char* name;
        CalendarDate from, to, value;
        int met;
    };
    // With the year ignored, month 255 and day 255 sort after 15 December, so a range wrapping
    // over the year's end would take a blank date in unless blanks are ruled out separately.
    const CalendarDate blank{65535, 255, 255};
    // Year 0 in the bounds means that only month and day count, so 31 May 1970 lies in 1 to 31
    // May. When the start is later in the year than the end, a date meets by being on or after the
    // start or on or before the end: 20 December and 3 January do, 1 July does neither.
    const Case cases[] = {
        {"inside, with years", {2020, 5, 1}, {2020, 5, 31}, {2020, 5, 10}, 1},
        {"other year", {2020, 5, 1}, {2020, 5, 31}, {2021, 5, 10}, 0},
        {"first day", {2020, 5, 1}, {2020, 5, 31}, {2020, 5, 1}, 1},
        {"birthday in May", {0, 5, 1}, {0, 5, 31}, {1970, 5, 31}, 1},
        {"birthday in June", {0, 5, 1}, {0, 5, 31}, {1970, 6, 1}, 0},
        // Regression: a range across the year's end found nothing.
        {"15 Dec to 15 Jan: 20 Dec", {0, 12, 15}, {0, 1, 15}, {1980, 12, 20}, 1},
        {"15 Dec to 15 Jan: 3 Jan", {0, 12, 15}, {0, 1, 15}, {1999, 1, 3}, 1},
        {"15 Dec to 15 Jan: 15 Jan", {0, 12, 15}, {0, 1, 15}, {1999, 1, 15}, 1},
        {"15 Dec to 15 Jan: 16 Jan", {0, 12, 15}, {0, 1, 15}, {1999, 1, 16}, 0},
        {"15 Dec to 15 Jan: July", {0, 12, 15}, {0, 1, 15}, {1999, 7, 1}, 0},
        {"blank date, anniversaries", {0, 12, 15}, {0, 1, 15}, blank, 0},
        {"blank date, plain range", {0, 1, 1}, {0, 12, 31}, blank, 0},
    };
    for (const Case& c : cases) {
        SearchCriterion criterion = Criterion(kFieldTypeDate);
        criterion.fromDate = c.from;
        criterion.toDate = c.to;
        FieldValueRecord value = Value();
        value.dateMemory = c.value;
        // Going through GetFieldValueTest also checks that the date type is mapped to a test that
        // handles dates.
        EXPECT_EQ(GetFieldValueTest(criterion)(criterion, value, nullptr), c.met) << c.name;
    }
}

TEST(FieldValueTests, AmountsTextsAndTableValues)
{
    SearchCriterion amount = Criterion(kFieldTypeAmount);
    amount.fromAmount = 10;
    amount.toAmount = 20;
    struct AmountCase { double value; int met; };
    // Both ends belong to the range: 10 and 20 meet, 9.99 and 20.01 do not.
    for (const AmountCase& c : {AmountCase{10, 1}, {20, 1}, {15.5, 1}, {9.99, 0}, {20.01, 0}, {-1.7e308, 0}}) {
        FieldValueRecord value = Value();
        value.numberValue = c.value;
        EXPECT_EQ(AmountValueTest(amount, value, nullptr), c.met) << c.value;
    }
    // A blank amount lies below every real amount, so only an open lower end holds it.
    FieldValueRecord blank = Value();
    // All bits set is a NaN as a double, for which < and > are both false, so the order of blanks
    // cannot come from a plain comparison.
    std::memset(&blank.numberValue, 0xFF, sizeof blank.numberValue);
    amount.fromAmount = -1.7e308;
    EXPECT_EQ(AmountValueTest(amount, blank, nullptr), 1);

    SearchCriterion text = Criterion(kFieldTypeText);
    // The leading star stands for any beginning, and the rest must close the value: "Robson" ends
    // in "son", while "Sonia" only starts with those letters.
    std::strcpy(text.fromText, "*son");
    FieldValueRecord value = Value();
    std::strcpy(value.textValue, "Robson");
    EXPECT_EQ(TextValueTest(text, value, nullptr), 1);
    std::strcpy(value.textValue, "Sonia");
    EXPECT_EQ(TextValueTest(text, value, nullptr), 0);

    SearchCriterion table = Criterion(kFieldTypeTable);
    table.tableValue = 4;
    FieldValueRecord chosen = Value();
    chosen.subNumber = 4;
    std::strcpy(chosen.entry.IDentification, "M100");
    EXPECT_EQ(TableValueTest(table, chosen, nullptr), 1);
    // The bounds limit the entry's identification on top of the table value: M100 lies between L
    // and N but beyond B. Null bounds set no limit.
    const EntryIdBounds around{"L", "N"}, below{"A", "B"};
    EXPECT_EQ(TableValueTest(table, chosen, &around), 1);
    EXPECT_EQ(TableValueTest(table, chosen, &below), 0);
    chosen.subNumber = 5;
    EXPECT_EQ(TableValueTest(table, chosen, nullptr), 0);
}

TEST(FieldValueTests, OtherFieldsAndHiddenDefinitionsNeverMeet)
{
    SearchCriterion text = Criterion(kFieldTypeText);
    FieldValueRecord other = Value(kField + 1);
    EXPECT_EQ(TextValueTest(text, other, nullptr), 0);
    // The field number matches this time, so the refused access alone has to produce the 0.
    text.definitionAccess = kDefinitionAccessRefused;
    FieldValueRecord same = Value();
    EXPECT_EQ(TextValueTest(text, same, nullptr), 0);
    // A type without a test gives a null pointer, so callers have to check the result before
    // calling through it.
    SearchCriterion unknown = Criterion(7);
    EXPECT_EQ(GetFieldValueTest(unknown), nullptr);
}

}  // namespace
