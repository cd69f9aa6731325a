/*
 * Turns numbers into text and back, filters typed characters and lays phone numbers into a mask,
 * comparing the results with fixed tables. The number functions take no locale argument, so a test
 * puts the locale in place with UseLocale or ForgetNumberLocale before it formats, parses or
 * filters. The case loops stream their input into the failure message, which tells the failing
 * row.
 */
#include "core/amounts.h"
#include "core/fields/number_text.h"
#include "core/fields/tests/fields_fixture.h"

#include <cmath>

namespace {

class NumberTextTest : public FieldsTest {};

// Separators, symbol and digits are fixed here, so between two cases only the two currency formats
// can change the text.
NumberLocale DollarLocale(int positive, int negative) {
  NumberLocale l;
  l.thousands = ',';
  l.decimal = '.';
  l.currency[0] = '$';
  l.currency[1] = '\0';
  l.positiveCurrencyFormat = positive;
  l.negativeCurrencyFormat = negative;
  l.currencyDigits = 2;
  return l;
}

// The edge cases: -0.001 rounds to zero at two decimals and loses its sign, while a blank amount
// and 2e15 are both shown as zero. kNumberNoLeadingZero drops the zero of 0.5 but keeps it for
// -0.5.
TEST_F(NumberTextTest, FormatsByTheLocaleSeparators) {
  struct Case {
    const char* locale;
    double value;
    int decimals;
    int flags;
    const char* text;
  } const cases[] = {
      {"de_DE", 0.5, 2, kNumberNoLeadingZero, ",50"},
      {"de_DE", 0.5, 2, 0, "0,50"},
      {"de_DE", -1234567.5, 2, kNumberGroups, "-1.234.567,50"},
      {"de_DE", -0.5, 2, kNumberNoLeadingZero, "-0,50"},
      {"en_US", 1234567.0, 0, kNumberGroups, "1,234,567"},
      {"en_US", 999.0, 0, kNumberGroups, "999"},
      {"en_US", -0.001, 2, 0, "0.00"},
      {"en_US", BlankAmount, 2, 0, "0.00"},
      {"en_US", 2e15, 0, 0, "0"},
  };
  for (const Case& c : cases) {
    UseLocale(c.locale);
    EXPECT_EQ(FormatNumberText(c.value, c.decimals, c.flags), c.text) << c.locale << " " << c.value;
  }
}

// Positive formats 0 to 3 put the symbol in front, behind, in front with a space and behind with a
// space. Negative format 42 is out of range and gives the same text as format 0.
TEST_F(NumberTextTest, PlacesTheCurrencySymbolByTheCurrencyFormats) {
  struct Case {
    int positive;
    int negative;
    double value;
    const char* text;
  } const cases[] = {
      {0, 0, -1.25, "($1.25)"}, {3, 0, 1.25, "1.25 $"},   {0, 0, 1.25, "$1.25"},
      {1, 0, 1.25, "1.25$"},    {2, 0, 1.25, "$ 1.25"},   {0, 1, -1.25, "-$1.25"},
      {0, 4, -1.25, "(1.25$)"}, {0, 8, -1.25, "-1.25 $"}, {0, 10, -1.25, "1.25 $-"},
      {0, 42, -1.25, "($1.25)"},
  };
  for (const Case& c : cases) {
    const NumberLocale l = DollarLocale(c.positive, c.negative);
    ForgetNumberLocale(&l);
    // Money takes the locale's currency digits, whatever the caller asks.
    EXPECT_EQ(FormatNumberText(c.value, 5, kNumberMoney), c.text) << c.positive << "/" << c.negative;
  }
}

TEST_F(NumberTextTest, ReadsTextsBackAndClampsToTheFieldLimit) {
  struct Case {
    const char* locale;
    const char* text;
    int decimals;
    // 0 when the whole text was a number, otherwise -1. The value is written in both cases:
    // "12abc" gives -1 and 12, "--5" gives -1 and 0.
    int result;
    double value;
  } const cases[] = {
      {"de_DE", "-1.234.567,50", 2, 0, -1234567.5},
      {"de_DE", ",50", 2, 0, 0.5},
      {"en_US", "$1,234.25", 2, 0, 1234.25},
      {"en_US", "1.25 $", 2, 0, 1.25},
      {"en_US", "", 2, 0, 0},
      {"en_US", "abc", 2, -1, 0},
      // Letters or a second sign beside the digits make the text no number; the
      // signs and brackets amounts are shown with read back.
      {"en_US", "12abc", 2, -1, 12},
      {"en_US", "12 34", 2, -1, 12},
      {"en_US", "1.2.3", 2, -1, 1.2},
      {"en_US", "--5", 2, -1, 0},
      {"en_US", "-5-", 2, -1, 0},
      {"en_US", "($1.25)", 2, 0, -1.25},
      {"en_US", "-$1.25", 2, 0, -1.25},
      {"en_US", "1.25 $-", 2, 0, -1.25},
      {"en_US", " +7 ", 2, 0, 7},
      {"en_US", "1e3", 2, 0, 1000},
      {"de_DE", "12,5 EUR", 2, -1, 12.5},
      {"en_US", "-1234567890123456", 2, 0, -9999999999999.99},
      // Sixteen digits read as the amount limit, then the two-decimal limit applies.
      {"en_US", "1234567890123456", 2, 0, 9999999999999.99},
      {"en_US", "-99999999999999", 2, 0, -9999999999999.99},
  };
  for (const Case& c : cases) {
    UseLocale(c.locale);
    // Starts at a value no case expects, so a parse that left it untouched would fail, even for
    // "abc" and "".
    double value = 42;
    EXPECT_EQ(ParseNumberText(c.text, &value, c.decimals), c.result) << c.text;
    // Near the field limit neighbouring doubles lie about 0.002 apart, so this tolerance demands
    // the exact double there.
    EXPECT_NEAR(value, c.value, 0.001) << c.text;
  }
  UseLocale("de_DE");
  EXPECT_DOUBLE_EQ(ParseFieldNumber("1.234,5"), 1234.5);
  EXPECT_DOUBLE_EQ(ParseFieldNumber(""), 0);
}

TEST_F(NumberTextTest, KeyFiltersLetThroughDigitsSignAndOneDecimalCharacter) {
  UseLocale("de_DE");
  EXPECT_FALSE(IsRefusedNumberKey('7', 1, false));
  EXPECT_FALSE(IsRefusedNumberKey(',', 1, false));
  EXPECT_FALSE(IsRefusedNumberKey('-', 1, false));
  EXPECT_FALSE(IsRefusedNumberKey('\b', 1, false));
  // A '.' typed on a keyboard is refused where the decimal character is ','; the
  // keypad's decimal key comes with key data 0 and passes.
  EXPECT_TRUE(IsRefusedNumberKey('.', 1, false));
  EXPECT_FALSE(IsRefusedNumberKey('.', 0, false));
  EXPECT_TRUE(IsRefusedNumberKey('a', 1, false));
  // 22 is the character Ctrl+V produces; it passes with the last argument true and is refused
  // without it.
  EXPECT_FALSE(IsRefusedNumberKey(22, 1, true));  // Ctrl+V
  EXPECT_TRUE(IsRefusedNumberKey(22, 1, false));
  EXPECT_TRUE(IsRefusedIntegerKey(',', 1, false));

  // These checks depend on the text already in the field: a second ',' in "12,5" or a second '-'
  // in "-12" does not fit, while "12" still takes its first ','.
  EXPECT_FALSE(NumberKeyFits("12,5", false, ',', false));
  EXPECT_FALSE(NumberKeyFits("-12", false, '-', false));
  EXPECT_TRUE(NumberKeyFits("-12", true, '-', false));  // typing over a selection
  EXPECT_TRUE(NumberKeyFits("12,5", false, ',', true));
  EXPECT_TRUE(NumberKeyFits("12", false, ',', false));
}

// The mask is filled from the right. Seven digits leave the area code and its brackets out, and
// the three digits beyond the mask's ten places stand in front, as in "001(555) 123-4567". Letters
// take places just as digits do.
TEST_F(NumberTextTest, PhoneNumbersAreLaidIntoTheMask) {
  struct Case {
    const char* typed;
    const char* mask;
    const char* shown;
  } const cases[] = {
      {"5551234567", "(###) ###-####", "(555) 123-4567"},
      {"5551234", "(###) ###-####", "555-1234"},
      {"555-1234", "(###) ###-####", "555-1234"},  // holds a hyphen: stays as typed
      {"0015551234567", "(###) ###-####", "001(555) 123-4567"},
      {"5551234567  ", "(###) ###-####", "(555) 123-4567"},
      {"", "(###) ###-####", ""},
      {"441234567890", "+## #### ######", "+44 1234 567890"},
      {"1-800-FLOWERS", "(###) ###-####", "1-800-FLOWERS"},
      {"800FLOWERS", "(###) ###-####", "(800) FLO-WERS"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPhoneNumber(c.typed, c.mask), c.shown) << c.typed;
  // ApplyPhoneMask answers a text of fixed width, whereas FormatPhoneNumber gives the same number
  // as the bare "555-1234".
  EXPECT_EQ(ApplyPhoneMask("5551234", "(###) ###-####").size(), kPhoneWidth);
}

// Fault guarded: a number that the mask made longer than 21 characters lost its
// first digits.
TEST_F(NumberTextTest, ANumberTheMaskWouldMakeTooLongStaysAsTyped) {
  // The mask adds four characters: two brackets, a space and a hyphen. 17 digits make 21 and just
  // fit; 18 would make 22, so they stay as typed.
  const struct {
    const char* typed;
    bool fits;
    const char* shown;
  } cases[] = {
      {"12345678901234567", true, "1234567(890) 123-4567"},
      {"123456789012345678", false, "123456789012345678"},
      {"123456789012345678901", false, "123456789012345678901"},
      {"1-800-123-456-789-012", true, "1-800-123-456-789-012"},  // as typed in any case
      {"", true, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PhoneFitsMask(c.typed, "(###) ###-####"), c.fits) << c.typed;
    EXPECT_EQ(FormatPhoneNumber(c.typed, "(###) ###-####"), c.shown) << c.typed;
  }
}

TEST_F(NumberTextTest, ThePhoneMaskComesFromTheStringModuleWithoutASetting) {
  EXPECT_EQ(SelectPhoneMask(1), "(###) ###-####");
  EXPECT_NE(SelectPhoneMask(2), "(###) ###-####");
  // Mask 1 is selected again after mask 2, and GetPhoneMask has to agree with it.
  const std::string mask = SelectPhoneMask(1);
  EXPECT_EQ(GetPhoneMask(), mask);
}

}  // namespace
