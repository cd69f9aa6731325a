/*
 * Checks how a telephone number is turned into the forms the user can dial and which one is
 * proposed. MakeDialableForms takes the dialling rules and the number and gives a list with the
 * index of the selected form. The other tests cover its neighbours: letters to keypad digits,
 * comparing digits, adding a number once, stripping affixes and reading the rules from the user
 * record. The form tests first make the modem the current provider, since the forms depend on it.
 */
#include "telephony/dialable_forms.h"

#include "telephony/telephony_providers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One set of rules and a number, with the forms expected in order and the index, from 0, of the
// one selected.
struct FormCase {
  const char* name;
  const char* number;
  const char* longDistance;
  const char* areaCode;
  const char* secondAreaCode;
  int prefixChoice;
  int suffixChoice;
  std::vector<std::string> forms;
  int selected;
};

DialingRules Rules(const FormCase& c) {
  DialingRules rules;
  rules.prefix1 = "*70";
  rules.prefix2 = "9";
  rules.suffix1 = "#";
  // At 74 characters this suffix tests the limit from both sides: with "5555" it makes 78 and is
  // left off, with "555" it makes 77 and is added. The joining space is not counted.
  rules.suffix2 = std::string(74, 'S');
  rules.prefixChoice = c.prefixChoice;
  rules.suffixChoice = c.suffixChoice;
  rules.longDistancePrefix = c.longDistance;
  rules.areaCode = c.areaCode;
  rules.secondAreaCode = c.secondAreaCode;
  return rules;
}

TEST(DialableFormsTest, TheRulesOfferTheFormsAndChooseOne) {
  const std::string longSuffix = std::string(74, 'S');
  // For example, "555-1234" with long distance "1" and area code "604" gives the number as
  // written, then "1 555-1234", then "1 604 555-1234"; index 2 selects the last.
  const std::vector<FormCase> cases = {
      {"local number gets the area code", "555-1234", "", "604", "", 0, 0, {"555-1234", "604 555-1234"}, 1},
      {"local number with long distance", "555-1234", "1", "604", "", 0, 0,
       {"555-1234", "1 555-1234", "1 604 555-1234"}, 2},
      {"ten digits with the long-distance prefix adds none", "1 604 555 1234", "1", "604", "", 0, 0,
       {"1 604 555 1234", "604 555 1234", "1555 1234", "555 1234"}, 0},
      {"ten digits without a prefix get one", "250 555 1234", "1", "604", "", 0, 0,
       {"250 555 1234", "1 250 555 1234"}, 1},
      {"a second area code is dialled without long distance", "250 555 1234", "1", "604", "250", 0, 0,
       {"250 555 1234", "1 250 555 1234", "1 555 1234", "555 1234"}, 3},
      {"prefix and suffix", "555-1234", "", "", "", 1, 1, {"*70 555-1234 #"}, 0},
      {"a suffix reaching 78 characters is left off", "5555", "", "", "", 0, 2, {"5555"}, 0},
      {"a suffix staying below 78 characters is added", "555", "", "", "", 0, 2, {"555 " + longSuffix}, 0},
  };
  // The modem's forms (the platform interface makes its own).
  CurrentTelephonyProvider = kModemProvider;
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    DialableForms forms = MakeDialableForms(Rules(c), c.number);
    EXPECT_EQ(forms.list, c.forms);
    EXPECT_EQ(+forms.selected, c.selected);
  }
  // The provider is a global, so it is set again for the tests that follow.
  CurrentTelephonyProvider = kTapiProvider;
}

// "+41 44 668 18 00" went to the modem with its "+", and "604-555-0103 x 45"
// dialled the extension as "9 45" after the number.
TEST(DialableFormsTest, APlusBecomesTheInternationalPrefixAndAnExtensionIsNotDialled) {
  const struct {
    const char* number;
    const char* prefix;
    std::vector<std::string> forms;
  } cases[] = {
      {"+41 44 668 18 00", "00", {"9 00 41 44 668 18 00"}},
      {"  + 1 212 555 0100", "011", {"9 011 1 212 555 0100"}},
      {"+41 44 668 18 00", "", {"9 +41 44 668 18 00"}},  // no prefix known: as written
      {"604-555-0103 x 45", "00", {"9 604-555-0103", "9 555-0103"}},
      {"604-555-0103x45", "00", {"9 604-555-0103", "9 555-0103"}},
      {"604-555-0103 ext. 45", "00", {"9 604-555-0103", "9 555-0103"}},
      {"604-555-0103 Extension: 45", "00", {"9 604-555-0103", "9 555-0103"}},
      {"+44 20 7946 0958 ext 12", "00", {"9 00 44 20 7946 0958"}},
      // Letters of a word are no extension.
      {"1-800-TAX-1040", "00", {"9 1-800-829-1040", "9 800-829-1040"}},
  };
  CurrentTelephonyProvider = kModemProvider;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    DialingRules rules;
    rules.prefix2 = "9";
    rules.prefixChoice = 2;
    // Since 604 is the user's own area code, a 604 number also gets a form without it: "9
    // 604-555-0103" is followed by "9 555-0103".
    rules.areaCode = "604";
    rules.internationalPrefix = c.prefix;
    const DialableForms forms = MakeDialableForms(rules, c.number);
    EXPECT_EQ(forms.list, c.forms);
    EXPECT_EQ(+forms.selected, 0) << "the number as written";
  }
  CurrentTelephonyProvider = kTapiProvider;
}

TEST(DialableFormsTest, LettersBecomeKeypadDigits) {
  // B, U and Y are on the keys 2, 8 and 9, and C, A, L, L on 2, 2, 5, 5.
  EXPECT_EQ(ConvertPhoneLetters("BUY-CALL"), "289-2255");
  // Q and Z have no digit in this conversion and stay as they are.
  EXPECT_EQ(ConvertPhoneLetters("abc pqrs wxyz"), "222 7q77 999z");
  EXPECT_EQ(ConvertPhoneLetters("[604] (555)"), " 604   555 ");
}

TEST(DialableFormsTest, DigitsAreComparedAlone) {
  EXPECT_FALSE(DigitsDiffer("1 ", "1"));
  EXPECT_FALSE(DigitsDiffer("(1)", "1-"));
  EXPECT_TRUE(DigitsDiffer("", "1"));
  // Both strings have 80 digits and differ in the last one, which is no longer compared.
  EXPECT_FALSE(DigitsDiffer(std::string(79, '1') + "2", std::string(79, '1') + "3")) << "past 79 digits";
}

TEST(DialableFormsTest, TheNumberIsAddedOnceWhateverItsCase) {
  std::vector<std::string> list = {"555-abc"};
  AddNumberIfMissing(list, "555-ABC");
  AddNumberIfMissing(list, "555-1234");
  // The spelling already in the list stays; the second one, differing only in case, is dropped.
  EXPECT_EQ(list, (std::vector<std::string>{"555-abc", "555-1234"}));
}

TEST(DialableFormsTest, StrippingTakesOffOnlyTheChosenAffixes) {
  DialingRules rules;
  rules.prefix1 = "*70";
  rules.suffix2 = "#9";
  rules.prefixChoice = 1;
  rules.suffixChoice = 2;
  EXPECT_EQ(StripDialingAffixes(rules, "*70 555-1234 #9"), "555-1234");
  EXPECT_EQ(StripDialingAffixes(rules, " 555-1234 "), "555-1234");
  // With choice 0 no prefix is in force, so "*70" counts as part of the number and has to stay.
  rules.prefixChoice = 0;
  EXPECT_EQ(StripDialingAffixes(rules, "*70 555-1234"), "*70 555-1234");
}

TEST(DialableFormsTest, RulesAreReadWithinTheirWidths) {
  UserFileRecord record{};
  // The area code fills its six bytes and the second area code follows at once at 1078, so a read
  // without a bound would give "666666250".
  std::memset(record.bytes + 1072, '6', 6);  // no terminating zero within the field
  // The count of 4 takes in the terminating zero.
  std::memcpy(record.bytes + 1078, "250", 4);
  std::memcpy(record.bytes + 1084, "1", 2);
  std::memcpy(record.bytes + 38, "*70", 4);
  record.bytes[198] = 1;
  DialingRules rules = DialingRulesFromRecord(record);
  EXPECT_EQ(rules.areaCode, "666666");
  EXPECT_EQ(rules.secondAreaCode, "250");
  EXPECT_EQ(rules.longDistancePrefix, "1");
  EXPECT_EQ(rules.prefix1, "*70");
  EXPECT_EQ(+rules.prefixChoice, 1);
}

}  // namespace
