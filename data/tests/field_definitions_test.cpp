// User-defined field definitions and their table values.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/tests/records_fixture.h"

namespace {

using records_test::RecordsTest;

// A list control that keeps what it was given; full after `capacity` items.
class ListTarget : public DefinitionListTarget {
 public:
  explicit ListTarget(size_t capacity = 1000) : capacity_(capacity) {}
  int AddItem(const char* name) override {
    // Windows list controls answer -2 as well when they have no room for another item.
    if (items.size() >= capacity_) return -2;
    items.push_back({name, 0});
    return static_cast<int>(items.size() - 1);
  }
  // The index is not checked, so a caller must test the answer of AddItem first; passing on a -2
  // would write outside the vector.
  void SetItemData(int index, uint32_t data) override { items[index].second = data; }
  std::vector<std::pair<std::string, uint32_t>> items;

 private:
  size_t capacity_;
};

// Opens the definitions and the field values together, because the number of a new table value
// depends on both: which numbers are defined, and which ones entries still carry.
class DefinitionsTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Open(kDefinitionFile), 0);
    ASSERT_EQ(Open(kFieldValueFile), 0);
  }
  void TearDown() override {
    CloseDataFile(kFieldValueFile, Main());
    CloseDataFile(kDefinitionFile, Main());
    RecordsTest::TearDown();
  }

  // The record is read by key 0 (kind, field, sub-number) first, since a delete works on the
  // current record of the file. The field values of entries that chose this table value are left
  // as they are.
  void DeleteTableValue(uint16_t field, uint16_t sub) {
    char key[256] = {};
    const uint16_t parts[3] = {kTableValueDefinition, field, sub};
    std::memcpy(key, parts, sizeof parts);
    DefinitionRecord record;
    uint32_t length = sizeof record;
    ASSERT_EQ(GetRecord(rm::kGetEqual, kDefinitionFile, &record, &length, key, 0, kNoLock, Main()),
              0);
    // The read put the length it delivered here, so the full size is set again for the next call.
    length = sizeof record;
    ASSERT_EQ(DeleteRecord(kDefinitionFile, &record, &length, key, 0, Main()), 0);
  }

  // Makes an entry carry a table value by storing its sub-number, without checking that such a
  // value is defined.
  void ChooseValue(const char* entry, uint16_t field, uint16_t sub) {
    FieldValueRecord value;
    InitFieldValueRecord(kClearFieldValueOnly, &value);
    CopyTextField(value.entry.IDentification, 24, entry);
    value.fieldNumber = field;
    value.subNumber = sub;
    char key[256] = {};
    uint32_t length = sizeof value;
    ASSERT_EQ(InsertRecord(kFieldValueFile, &value, &length, key, 0, Main()), 0);
  }
};

// Table values of a field are numbered from 2. Once Red (2) is deleted, 2 is undefined but still
// carried by ACME and 3 belongs to Green, so Blue gets 4. When Green is deleted too, 3 is
// undefined and carried by nobody, so Yellow takes it.
TEST_F(DefinitionsTest, DeletedTableValueNumberIsReusedOnlyWhenNoEntryCarriesIt) {
  const uint16_t field = AddFieldDefinition(0x0300 | 40, "Colour", kNoRole);
  ASSERT_EQ(field, 3) << "after the two built-in fields";
  ASSERT_EQ(AddTableValueRecord(field, "Red"), 2);
  ASSERT_EQ(AddTableValueRecord(field, "Green"), 3);
  ChooseValue("ACME", field, 2);
  DeleteTableValue(field, 2);
  // An entry still says "2": a new value must not take over its meaning.
  EXPECT_EQ(AddTableValueRecord(field, "Blue"), 4);
  // Another field's values with sub-number 2 do not count.
  EXPECT_EQ(AddTableValueRecord(field + 1, "Other"), 2);
  DeleteTableValue(field, 3);
  EXPECT_EQ(AddTableValueRecord(field, "Yellow"), 3) << "nobody carries 3";
}

TEST_F(DefinitionsTest, FindTableValueTakesOnlyAnExactNameOfTheField) {
  const uint16_t field = AddFieldDefinition(0x0300 | 40, "Colour", kNoRole);
  const uint16_t other = AddFieldDefinition(0x0300 | 40, "Size", kNoRole);
  // The same name under another field, so that a search which ignored the field number could meet
  // the wrong record.
  AddTableValueRecord(other, "Large");
  const uint16_t large = AddTableValueRecord(field, "Large");
  struct Case {
    const char* text;
    int add;
    uint16_t want;
  };
  // The rows depend on their order: "Lar" is missing, then added as 3, and the repeated request
  // finds 3 instead of adding a 4.
  const Case cases[] = {
      {"large", 0, large},  // letter case does not matter
      {"Lar", 0, 0},        // a prefix is not a match
      {"Lar", 1, 3},        // ... and is added as a value of its own
      {"Lar", 1, 3},        // found the second time
      {"Small", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FindTableValue(field, c.text, c.add), c.want);
  }
}

TEST_F(DefinitionsTest, OnlyTheMasterUserAddsCategoryValues) {
  struct Case {
    const char* user;
    uint16_t want;
  };
  // ANNA has to come first. Once the master user has added the value, a search by ANNA would find
  // it and say nothing about the right to add. The lower-case "master" shows that the letter case
  // of the user name does not count.
  for (Case c : {Case{"ANNA", 0}, Case{"master", 2}}) {
    std::strcpy(CurrentUserId, c.user);
    EXPECT_EQ(FindTableValue(kCategoryFieldNumber, "Customer", 1), c.want) << c.user;
  }
  std::strcpy(CurrentUserId, "MASTER");
  EXPECT_EQ(FindTableValue(kCategoryFieldNumber, "Customer", 0), 2);
}

TEST_F(DefinitionsTest, FillListsFieldsTheUserMaySeeAndTableValuesOfOneField) {
  // More definitions than one extended-get page, so the end of the file arrives
  // together with the last records.
  std::vector<uint16_t> fields;
  // The built-in fields have numbers 1 and 2, so F0 becomes 3 and F58 becomes 61.
  for (int i = 0; i < 60; ++i)
    fields.push_back(AddFieldDefinition(0x0300 | 20, ("F" + std::to_string(i)).c_str(), kNoRole));
  // A private field of another user is left out.
  DefinitionBuffer.privateFlag = 1;
  CopyTextField(DefinitionBuffer.owner, kOwnerFieldSize, "ANNA");
  char key[256] = {};
  const uint16_t parts[3] = {kFieldDefinition, fields.back(), 0};
  std::memcpy(key, parts, sizeof parts);
  DefinitionRecord record;
  uint32_t length = sizeof record;
  // The stored record is read, changed and written back, which makes F59 private to ANNA before
  // BERT asks for the list.
  ASSERT_EQ(GetRecord(rm::kGetEqual, kDefinitionFile, &record, &length, key, 0, kNoLock, Main()), 0);
  record.privateFlag = 1;
  CopyTextField(record.owner, kOwnerFieldSize, "ANNA");
  length = sizeof record;
  ASSERT_EQ(UpdateRecord(kDefinitionFile, &record, &length, key, 0, Main()), 0);
  std::strcpy(CurrentUserId, "BERT");

  ListTarget all;
  EXPECT_EQ(FillDefinitionList(1, 0, 0, nullptr, all), 0);
  ASSERT_EQ(all.items.size(), 61u);  // the two built-in fields, F0 to F58
  EXPECT_EQ(all.items[0], (std::pair<std::string, uint32_t>{"E-mail Address", 1}));
  // The list follows the field numbers. Sorted by name, F9 would come last.
  EXPECT_EQ(all.items.back().first, "F58");
  EXPECT_EQ(all.items.back().second, fields[58]);

  AddTableValueRecord(fields[0], "One");
  AddTableValueRecord(fields[0], "Two");
  // Gets sub-number 2 in its own field, the same as "One", and must still stay out of the list of
  // the first field.
  AddTableValueRecord(fields[1], "Elsewhere");
  ListTarget values;
  char chosen[30] = {};
  // Sub-number 3 names the value already chosen; its name comes back in the buffer while the list
  // is filled.
  EXPECT_EQ(FillDefinitionList(2, fields[0], 3, chosen, values), 0);
  EXPECT_EQ(values.items, (std::vector<std::pair<std::string, uint32_t>>{{"One", 2}, {"Two", 3}}));
  EXPECT_STREQ(chosen, "Two");

  // A full control skips what does not fit.
  ListTarget small(1);
  // The second value is refused with -2, yet the call answers 0: a full control is not an error.
  EXPECT_EQ(FillDefinitionList(2, fields[0], 0, nullptr, small), 0);
  EXPECT_EQ(small.items.size(), 1u);
  // The user name is a global that outlives the test, so it is set back.
  std::strcpy(CurrentUserId, "MASTER");
}

TEST_F(DefinitionsTest, TableValuesOfAnUndefinedFieldMakeItsDefinitionFirst) {
  EXPECT_EQ(DefinitionExists(77), 0);
  ListTarget values;
  // Asking for the values of field 77 yields an empty list but leaves a definition behind, as the
  // next checks show.
  EXPECT_EQ(FillDefinitionList(2, 77, 0, nullptr, values), 0);
  EXPECT_TRUE(values.items.empty());
  EXPECT_EQ(DefinitionExists(77), 1);
  EXPECT_EQ(EnsureFieldDefinition59900(), 0);
  char name[30] = {};
  EXPECT_EQ(ReadDefinitionName(kCategoryFieldNumber, 0, name), 0);
  EXPECT_STREQ(name, "Category");
  EXPECT_EQ(DefinitionBuffer.appliesTo, 3);
}

// Values of a date field on 29 February of any year meet in key 5.
TEST_F(DefinitionsTest, LeapDayValuesOfAnyYearShareKey5) {
  // Two leap days in different years and one other date, which must not be picked up by the
  // search.
  const CalendarDate dates[] = {{1996, 2, 29}, {2004, 2, 29}, {2004, 3, 1}};
  for (int i = 0; i < 3; ++i) {
    FieldValueRecord value;
    InitFieldValueRecord(kDateFieldValue, &value);
    CopyTextField(value.entry.IDentification, 24, ("E" + std::to_string(i)).c_str());
    value.fieldNumber = 9;
    // Just dateMemory is set here. The search below tests dateValue, which is filled on the way
    // through the file layer.
    value.dateMemory = dates[i];
    char key[256] = {};
    uint32_t length = sizeof value;
    ASSERT_EQ(InsertRecord(kFieldValueFile, &value, &length, key, 0, Main()), 0);
  }
  char key[256] = {};
  const uint16_t field = 9;
  const uint8_t dayMonth[2] = {29, 2};
  std::memcpy(key, &field, 2);
  // The key holds the field number, then day and month, and no year. That is why 1996 and 2004
  // meet under the same key value.
  std::memcpy(key + 2, dayMonth, 2);
  FieldValueRecord found;
  uint32_t length = sizeof found;
  std::vector<int> years;
  // Starts at the first record at or after 29 February of field 9 and walks on while day and month
  // still fit, since several records share the key.
  int status = GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &found, &length, key, 5, kNoLock,
                         Main());
  while (status == 0 && found.dateValue.day == 29 && found.dateValue.month == 2) {
    years.push_back(found.dateMemory.year);
    status = GetRecord(rm::kGetNext, kFieldValueFile, &found, &length, key, 5, kNoLock, Main());
  }
  EXPECT_EQ(years, (std::vector<int>{1996, 2004}));
}

}  // namespace
