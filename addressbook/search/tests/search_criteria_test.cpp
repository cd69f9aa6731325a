// The text test of the searches and the entry-field criteria of the all-fields
// search, over entries built in the test.

#include "addressbook/search/search_criteria.h"
#include "addressbook/search/search_text.h"
#include "core/collation.h"
#include "framework/item_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks text matching, the compiling of criteria and their sort orders on records built in
// memory, with no folder needed. Patterns, ranges and digit reversal are tried directly first.
// After that MakeEntry and MakeCriterion supply the input, and Met compiles a criterion and runs
// the test function that compiling has put into it. Compiling must come before testing, since it
// chooses that function and rewrites phone texts into the form that is compared. The last tests
// look at the compiled form itself, at a whole list and at the order of criteria.
TEST(SearchText, MatchSearchText) {
  struct Case { const char* from; const char* to; const char* value; bool met; };
  // An empty second text means no range. A text without wildcards is then met by every value that
  // begins with it, so "mc" finds McNeil, while a pattern must cover the whole value, so "Ro?son"
  // refuses Robsons. A star may stand for nothing, as "*son" on "son" shows. In the range smi to
  // smy, SMYTHE is in because its first three letters equal the upper end, and Smz lies beyond it.
  const Case cases[] = {
      // Ranges: the upper end holds every value that begins with it.
      {"smi", "smy", "Smith", true},      {"smi", "smy", "SMYTHE", true},
      {"smi", "smy", "smy", true},        {"smi", "smy", "Smz", false},
      {"smi", "smy", "Sma", false},       {"smi", "smy", "smi", true},
      {"sm?", "sn", "Smith", true},       {"sm?", "sn", "Sa", false},
      // Patterns.
      {"*son", "", "Robson", true},       {"*son", "", "son", true},
      {"*son", "", "Sonia", false},       {"*son*", "", "Sonia", true},
      {"*son*", "", "Robson Ltd", true},  {"Ro?son", "", "Robson", true},
      {"Ro?son", "", "Robsons", false},   {"Ro*", "", "Rolf", true},
      {"Ro*", "", "Rx", false},           {"", "", "anything", true},
      {"", "", "", true},                 {"mc", "", "McNeil", true},
      {"mc", "", "Mac", false},           {"\xE9t\xE9", "", "ETE", true},
      // Regression: after a leading "*" only the text up to the next wildcard was
      // looked at, so "*ab?d" found every value holding "ab".
      {"*ab?d", "", "xxabcd", true},      {"*ab?d", "", "xxab", false},
      {"*ab?d", "", "abxd", true},        {"*ab?d", "", "abcde", false},
  };
  // MatchSearchText returns 0 for a match, in the manner of a comparison, hence the test against
  // 0.
  for (const Case& c : cases)
    EXPECT_EQ(MatchSearchText(c.from, c.to, c.value) == 0, c.met) << c.from << ".." << c.to << " / " << c.value;
}

// Reversing turns the end of a phone number into its beginning, so a search for the last digits
// becomes a plain prefix comparison. The size counts the terminator: with 4, "12345" keeps three
// digits and gives "543", the last ones of the number.
TEST(SearchText, ReverseDigitsKeepsOnlyDigitsLastFirst) {
  struct Case { const char* text; int size; const char* reversed; };
  const Case cases[] = {
      {"555-1234", 120, "4321555"}, {"(617) 555-1234 x9", 120, "94321555716"},
      {"", 120, ""},                {"no digits", 120, ""},
      {"12345", 4, "543"},
  };
  for (const Case& c : cases) {
    char text[120] = {};
    std::strcpy(text, c.text);
    ReverseDigitsInPlace(text, c.size);
    EXPECT_STREQ(text, c.reversed) << c.text;
  }
}

// The record starts zeroed, so shorter texts end in a NUL. RecType takes at most two characters,
// and names that fill their field are stored without a terminator.
EntryRecord MakeEntry(const char* type, const char* last, const char* first = "") {
  EntryRecord entry{};
  std::memcpy(entry.RecType, type, std::min<std::size_t>(std::strlen(type), 2));
  std::strncpy(entry.Last_Name, last, sizeof entry.Last_Name);
  std::strncpy(entry.First_Name, first, sizeof entry.First_Name);
  return entry;
}

SearchCriterion MakeCriterion(int field, const char* from, const char* to = "", int negate = 0) {
  SearchCriterion criterion{};
  criterion.kind = kCriterionEntryField;
  criterion.fieldNumber = static_cast<int16_t>(field);
  criterion.fieldType = static_cast<int16_t>(kFieldTypeText << 8);
  criterion.negate = negate;
  // Copying one byte less than the buffer leaves its last zero in place, so even an overlong text
  // stays terminated.
  std::strncpy(criterion.fromText, from, kCriterionTextSize - 1);
  std::strncpy(criterion.toText, to, kCriterionTextSize - 1);
  return criterion;
}

// Takes the criterion by value, because compiling rewrites its texts and the caller's table must
// stay as written. A criterion left without a test function gives -1, which no case expects, so it
// fails without a call through null.
int Met(SearchCriterion criterion, const EntryRecord& entry) {
  CriteriaNeeds needs;
  CompileSearchCriterion(criterion, needs);
  EXPECT_NE(criterion.test, nullptr);
  return criterion.test ? criterion.test(criterion, entry) : -1;
}

TEST(SearchCriteria, EntryFieldTests) {
  EntryRecord company = MakeEntry("1", "Acme Tools");
  std::strcpy(company.city, "Boston");
  EntryRecord person = MakeEntry("2", "Smith", "Anna");
  std::strcpy(person.Company, "Zenith Ltd");
  std::strcpy(person.phones[0].number, "(617) 555-1234");
  // The reversed digits are filled in by hand and must agree with the number above: 6175551234
  // read backwards is 4321555716.
  std::strcpy(person.phones[0].reversedDigits, "4321555716");
  std::strcpy(person.phones[0].extension, "42");
  std::strcpy(person.key.IDentification, "ABC123");
  EntryRecord companyContact = MakeEntry("31", "Jones", "Bo");
  // For a company's contact the company criterion looks at the display name, whereas for an
  // individual it looks at Company.
  std::strcpy(companyContact.displayName, "Acme Tools");
  // Has the same names as the person, so only the record type can explain why the negated first
  // name is refused here and met there.
  EntryRecord alternate = MakeEntry("4", "Smith", "Anna");

  struct Case { const char* name; SearchCriterion criterion; const EntryRecord* entry; int met; };
  // Phone criteria take three ways. "555-1234" becomes 4321555 and is compared as a prefix of the
  // reversed digits; "(617)*" has a wildcard and is held against the number as typed; a range is
  // compared with the number's end. The city range A to Bo includes Boston, since the upper end
  // holds what begins with it.
  const Case cases[] = {
      {"last name of a person", MakeCriterion(kFieldLastName, "smi"), &person, 1},
      {"last name is not the company's name", MakeCriterion(kFieldLastName, "acme"), &company, 0},
      // Regression guard: negate must not make persons' fields meet other kinds.
      {"negated first name, company", MakeCriterion(kFieldFirstName, "x", "", 1), &company, 0},
      {"negated first name, alternate address", MakeCriterion(kFieldFirstName, "x", "", 1), &alternate, 0},
      {"negated first name, person", MakeCriterion(kFieldFirstName, "x", "", 1), &person, 1},
      {"company of a company", MakeCriterion(kFieldCompany, "acme"), &company, 1},
      {"company of an individual", MakeCriterion(kFieldCompany, "zen"), &person, 1},
      {"company of a company's contact", MakeCriterion(kFieldCompany, "*tools"), &companyContact, 1},
      {"city range", MakeCriterion(kFieldCity, "A", "Bo"), &company, 1},
      {"city range refuses", MakeCriterion(kFieldCity, "C", "D"), &company, 0},
      {"phone by its last digits", MakeCriterion(kFieldPhone1, "555-1234"), &person, 1},
      {"phone by other digits", MakeCriterion(kFieldPhone1, "555-1235"), &person, 0},
      {"phone by a pattern on the typed number", MakeCriterion(kFieldPhone1, "(617)*"), &person, 1},
      {"phone range on the number's end", MakeCriterion(kFieldPhone1, "555-1200", "555-1299"), &person, 1},
      {"phone range refuses", MakeCriterion(kFieldPhone1, "555-1300", "555-1399"), &person, 0},
      {"extension", MakeCriterion(kFieldPhone1Extension, "42"), &person, 1},
      {"entry id", MakeCriterion(kFieldEntryId, "abc"), &person, 1},
      {"entry id negated", MakeCriterion(kFieldEntryId, "abc", "", 1), &person, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Met(c.criterion, *c.entry), c.met) << c.name;
}

// Every field of the table against a plain reference: the field's text, cut at
// its size, compared as a prefix through the collation.
TEST(SearchCriteria, TextFieldsAgreeWithAPlainPrefixFilter) {
  struct Field { int id; char* (*text)(EntryRecord&); };
  const Field fields[] = {
      {kFieldAddress1, [](EntryRecord& e) { return e.address1; }},
      {kFieldAddress4, [](EntryRecord& e) { return e.address4; }},
      {kFieldCity, [](EntryRecord& e) { return e.city; }},
      {kFieldState, [](EntryRecord& e) { return e.state; }},
      {kFieldPostalCode, [](EntryRecord& e) { return e.postalCode; }},
      {kFieldCountry, [](EntryRecord& e) { return e.country; }},
      {kFieldPosition, [](EntryRecord& e) { return e.Position; }},
  };
  // The values include an empty one, differing case, an accented letter and one of 80 characters,
  // where a comparison could stop too early or read too far.
  const std::vector<std::string> values = {"", "Bo", "BOSTON", "b\xF6ston", std::string(80, 'b'), "Cork"};
  for (const Field& field : fields) {
    for (const std::string& value : values) {
      EntryRecord entry = MakeEntry("2", "X");
      std::memcpy(field.text(entry), value.data(), value.size());  // a full field has no NUL
      // The read is bounded because a full field has no terminator, and the reference comparison
      // below needs a string that ends.
      const std::string stored(field.text(entry), strnlen(field.text(entry), 80));
      for (const char* typed : {"bo", "bos", "c", ""}) {
        // Only as many characters as were typed are compared. An empty text therefore compares
        // nothing and is met by every value, the empty one included.
        const bool expected = CollateCompareN(typed, stored.c_str(), static_cast<int>(std::strlen(typed))) == 0;
        EXPECT_EQ(Met(MakeCriterion(field.id, typed), entry), expected ? 1 : 0)
            << field.id << " " << value.substr(0, 10) << " / " << typed;
      }
    }
  }
}

TEST(SearchCriteria, CompilingSetsFlagsNeedsAndPhoneForms) {
  struct Case {
    const char* name;
    SearchCriterion criterion;
    int hasWildcard;
    const char* from;
    const char* to;
    int needsEntryData;
    int needsCompanyName;
  };
  // The kind changes the criterion to a user-defined value. Its texts must come through compiling
  // unchanged, with the wildcard still noticed.
  SearchCriterion value = MakeCriterion(7, "x*");
  value.kind = kCriterionFieldValue;
  const std::string longTo(kCriterionTextSize - 1, '9');
  // Both strings fill the buffer up to its terminator. Putting the star in front leaves room for
  // one nine fewer, so the last digit falls away.
  const std::string longToStarred = "*" + longTo.substr(0, kCriterionTextSize - 2);
  // "555-12" has the digits 55512 and compiles to 21555, without a wildcard. A phone range instead
  // gets a star before each end, and a typed pattern stays as it is. The last two numbers of a
  // case tell what must be read for the test: city needs the entry data, company also the company
  // name, last name and phone neither.
  const Case cases[] = {
      {"last name", MakeCriterion(kFieldLastName, "Sm*"), 1, "Sm*", "", 0, 0},
      {"city", MakeCriterion(kFieldCity, "Bo"), 0, "Bo", "", 1, 0},
      {"company", MakeCriterion(kFieldCompany, "Ac"), 0, "Ac", "", 1, 1},
      {"phone digits", MakeCriterion(kFieldPhone1, "555-12"), 0, "21555", "", 0, 0},
      {"phone range", MakeCriterion(kFieldPhone1, "1", "2"), 1, "*1", "*2", 0, 0},
      {"phone pattern stays", MakeCriterion(kFieldPhone1, "555*"), 1, "555*", "", 0, 0},
      // Regression: the "*" before a range bound must not run past the text buffer.
      {"phone range at full length", MakeCriterion(kFieldPhone1, "1", longTo.c_str()), 1, "*1",
       longToStarred.c_str(), 0, 0},
      {"user-defined value", value, 1, "x*", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchCriterion criterion = c.criterion;
    // Fresh for each case, so that no need carries over from the one before.
    CriteriaNeeds needs;
    CompileSearchCriterion(criterion, needs);
    EXPECT_EQ(criterion.hasWildcard, c.hasWildcard);
    EXPECT_STREQ(criterion.fromText, c.from);
    EXPECT_STREQ(criterion.toText, c.to);
    EXPECT_EQ(needs.needsEntryData, c.needsEntryData);
    EXPECT_EQ(needs.needsCompanyName, c.needsCompanyName);
    EXPECT_EQ(criterion.isFieldValue, criterion.kind == kCriterionFieldValue ? 1 : 0);
  }
}

TEST(SearchCriteria, CompilesEveryCriterionOfAList) {
  SearchCriterion first = MakeCriterion(kFieldPhone1, "12");
  SearchCriterion second = MakeCriterion(kFieldCompany, "x");
  // Nodes are linked only within the list's own range, so the list makes them.
  ASSERT_EQ(PushItemList(), 1);
  ResetItemList();
  // The node refers to the local criterion itself, which is how the test can see below what
  // compiling changed.
  ItemNode* a = AppendItem("", &first);
  ItemNode* b = AppendItem("", &second);
  ASSERT_TRUE(a && b);
  ItemListState list{};
  StoreItemListState(&list);
  // Compiling has to walk back from here to reach the phone criterion.
  list.head = b;  // a hint only: the first node lies before it
  CriteriaNeeds needs;
  EXPECT_EQ(CompileSearchCriteria(list, needs), 0);
  // The 12 was reversed to 21, which proves that the node before the given head was compiled in
  // place.
  EXPECT_STREQ(first.fromText, "21");
  // The needs are gathered over the whole list; this one comes from the second criterion.
  EXPECT_EQ(needs.needsCompanyName, 1);
  // The criteria belong to the test, not to the list.
  a->data = nullptr;
  // Both pointers are cleared before the list is freed, since freeing must not reach objects on
  // the stack.
  b->data = nullptr;
  FreeItemList();
  ASSERT_EQ(PopItemList(), 1);
}

// A negative result puts the first criterion ahead. Negation, wildcards and user-defined values
// each outweigh the sequence: in the first case the plain criterion with sequence 5 precedes the
// negated one with 1. The fourth case separates the two orders: for all, the criterion that is not
// negated goes first although its kind is 2; for any, the lower kind goes first although it is
// negated. Criteria alike in everything compare as 0.
TEST(SearchCriteria, SortOrders) {
  auto make = [](int kind, int negate, int wildcard, int fieldValue, int sequence) {
    SearchCriterion c{};
    c.kind = kind;
    c.negate = negate;
    c.hasWildcard = wildcard;
    c.isFieldValue = fieldValue;
    c.sequence = sequence;
    return c;
  };
  struct Case { SearchCriterion a, b; int forAll, forAny; };
  const Case cases[] = {
      {make(1, 0, 0, 0, 5), make(1, 1, 0, 0, 1), -1, -1},
      {make(1, 0, 1, 0, 1), make(1, 0, 0, 0, 2), 1, 1},
      {make(2, 0, 0, 1, 1), make(1, 0, 0, 0, 2), 1, 1},
      {make(2, 0, 0, 0, 1), make(1, 1, 0, 0, 2), -1, 1},
      {make(1, 0, 0, 0, 3), make(1, 0, 0, 0, 3), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareCriteriaForAll(c.a, c.b), c.forAll);
    EXPECT_EQ(CompareCriteriaForAny(c.a, c.b), c.forAny);
  }
}

}  // namespace
