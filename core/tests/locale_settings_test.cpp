/*
 * Checks that the regional settings are derived from Qt's default locale, that they are cached,
 * and that the first field of a date picture is found. Date and time information is read once and
 * kept, so a change of the default locale shows only after ForgetRegionalSettings. The fixture
 * therefore pairs each change of locale with that call.
 */
#include "core/locale_settings.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <string>

namespace {

class LocaleSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = QLocale(); }
  // The default locale is restored first and the cache dropped after it, so the next reader starts
  // from the restored locale.
  void TearDown() override {
    QLocale::setDefault(saved_);
    ForgetRegionalSettings();
  }
  void UseLocale(const char* name) {
    QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    ForgetRegionalSettings();
  }
  QLocale saved_;
};

struct LocaleCase {
  const char* locale;
  const char* date_separator;
  int short_order, long_order;
  const char* time_separator;
  int clock24;
  const char* thousands;
  const char* decimal;
  const char* currency;
  int position, digits, negative;
};

// Expected values from the locales' published conventions (CLDR), stated in the
// numbering of the settings: orders 0 month, 1 day, 2 year first; currency
// position 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"; negative patterns as numbered in
// locale_settings.h ("($1,234.50)" is 0, "-1.234,50 €" is 8, "(€ 1.234,50)" 14,
// "(1 234,50 €)" 15, "R$ -1.234,50" 12). The euro sign is byte 0x80, the French
// and Finnish group separator a no-break space 0xA0.
TEST_F(LocaleSettingsTest, ValuesComeFromTheUserLocale) {
  // The en_CA row has different short and long orders, 2 and 0, which shows that the two are
  // worked out separately. In the ja_JP row "?" is what the currency symbol becomes in these byte
  // texts.
  const LocaleCase cases[] = {
      {"en_US", "/", 0, 0, ":", 0, ",", ".", "$", 0, 2, 0},
      {"en_CA", "-", 2, 0, ":", 0, ",", ".", "$", 0, 2, 0},
      {"de_DE", ".", 1, 1, ":", 1, ".", ",", "\x80", 3, 2, 8},
      {"nl_NL", "-", 1, 1, ":", 1, ".", ",", "\x80", 2, 2, 14},
      {"fr_FR", "/", 1, 1, ":", 1, "\xA0", ",", "\x80", 3, 2, 15},
      {"fi_FI", ".", 1, 1, ".", 1, "\xA0", ",", "\x80", 3, 2, 8},
      {"pt_BR", "/", 1, 1, ":", 1, ".", ",", "R$", 2, 2, 12},
      {"ja_JP", "/", 2, 2, ":", 1, ",", ".", "?", 0, 0, 0},
  };
  for (const auto& c : cases) {
    // The checks below carry no message of their own, so this names the locale in a failure.
    SCOPED_TRACE(c.locale);
    UseLocale(c.locale);
    char text[kDatePictureSize];
    GetDateSeparator(text);
    EXPECT_STREQ(text, c.date_separator);
    // -1 is no valid order, so a call that leaves the value unset is noticed.
    int long_order = -1;
    char separator[kDateSeparatorSize];
    EXPECT_EQ(GetDateFormatInfo(separator, &long_order), c.short_order);
    EXPECT_EQ(long_order, c.long_order);
    EXPECT_STREQ(separator, c.date_separator);
    GetTimeSeparator(text);
    EXPECT_STREQ(text, c.time_separator);
    EXPECT_EQ(GetClockSetting(), c.clock24);
    // Callers may pass null for the texts they do not need; the return value is the clock setting.
    EXPECT_EQ(GetTimeFormatInfo(nullptr, nullptr, nullptr), c.clock24);
    GetThousandSeparator(text);
    EXPECT_STREQ(text, c.thousands);
    GetDecimalSeparator(text);
    EXPECT_STREQ(text, c.decimal);
    GetCurrencySymbol(text);
    EXPECT_STREQ(text, c.currency);
    EXPECT_EQ(GetCurrencyPosition(), c.position);
    EXPECT_EQ(GetCurrencyDigits(), c.digits);
    EXPECT_EQ(GetNegativeCurrencyFormat(), c.negative);
  }
}

TEST_F(LocaleSettingsTest, TextsAreCutToTheirSettingSizes) {
  UseLocale("nl_NL");  // AM and PM are "a.m." and "p.m.", four characters each
  // "a.m." needs five bytes with its terminator, so this also shows that the AM/PM buffers hold
  // four characters.
  char am[kAmPmTextSize], pm[kAmPmTextSize], separator[kTimeSeparatorSize];
  GetTimeFormatInfo(separator, am, pm);
  EXPECT_STREQ(am, "a.m.");
  EXPECT_STREQ(pm, "p.m.");
  UseLocale("en_US");
  char picture[kDatePictureSize];
  GetLongDateFormat(picture);
  EXPECT_STREQ(picture, "dddd, MMMM d, yyyy");
  GetShortDateFormat(picture);
  EXPECT_STREQ(picture, "M/d/yy");
}

TEST_F(LocaleSettingsTest, CachesHoldUntilForgotten) {
  UseLocale("en_US");
  EXPECT_EQ(GetDateFormatInfo(nullptr, nullptr), 0);
  EXPECT_EQ(GetTimeFormatInfo(nullptr, nullptr, nullptr), 0);
  // Set directly and not through UseLocale, which would drop the cache. Until it is dropped, the
  // en_US values 0 and 0 must stay; afterwards de_DE gives 1 and 1.
  QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
  EXPECT_EQ(GetDateFormatInfo(nullptr, nullptr), 0) << "read once";
  EXPECT_EQ(GetTimeFormatInfo(nullptr, nullptr, nullptr), 0) << "read once";
  ForgetRegionalSettings();
  EXPECT_EQ(GetDateFormatInfo(nullptr, nullptr), 1);
  EXPECT_EQ(GetTimeFormatInfo(nullptr, nullptr, nullptr), 1);
}

// Three or four d's are a weekday and are passed over, one or two are the day: "ddd d MMM yyyy"
// gives the second group's d, "dd.MM.yy" its first letter. A picture without a date field gives a
// null character.
TEST(DatePictures, FirstDateFormatLetterSkipsWeekdaysAndQuotes) {
  struct Case { const char* picture; char letter; };
  const Case cases[] = {
      {"dddd, MMMM d, yyyy", 'M'}, {"ddd d MMM yyyy", 'd'}, {"dddd yyyy-MM-dd", 'y'},
      {"'Week' yy MM", 'y'},       {"yyyy/MM/dd", 'y'},     {"dd.MM.yy", 'd'},
      {"M/d/yy", 'M'},             {"", '\0'},              {"ddd", '\0'},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstDateFormatLetter(c.picture), c.letter) << c.picture;
}

}  // namespace
