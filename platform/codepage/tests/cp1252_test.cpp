/*
 * Checks the conversions between Windows-1252 bytes and QString in both directions, and the
 * nearest-letter conversion together with the list of characters it reports as missing.
 */
#include "platform/codepage/cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteSurvivesARoundTrip) {
  std::string all;
  // The counter is an int because an unsigned char would wrap to 0 before reaching 256 and the
  // loop would not end.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(QStringToAnsi(AnsiToQString(all)), all);
}

TEST(Cp1252, MapsTheHighPunctuationAndLatinLetters) {
  struct Case { const char* bytes; const char16_t* text; };
  const Case cases[] = {
      {"\x80", u"\u20AC"},          // euro sign
      {"\x93quoted\x94", u"\u201Cquoted\u201D"},
      {"M\xFCller", u"M\u00FCller"},
      {"\x8A\x9A\x9F", u"\u0160\u0161\u0178"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiToQString(c.bytes), QString::fromUtf16(c.text)) << c.bytes;
    EXPECT_EQ(QStringToAnsi(QString::fromUtf16(c.text)), c.bytes);
  }
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(QStringToAnsi(QString::fromUtf16(u"a\u4E2Db")), "a?b");
}

TEST(Cp1252, TextFromOutsideTakesTheNearestLetterAndNamesWhatItLacks) {
  struct Case {
    const char16_t* text;
    const char* bytes;
    std::u32string missing;
  };
  const Case cases[] = {
      {u"\u017Di\u017Eek S\u00E3o", "\x8Ei\x9E" "ek S\xE3o", U""},  // all in the code page
      {u"Dvo\u0159\u00E1k, Dvo\u0159an", "Dvor\xE1k, Dvoran", U"\u0159"},
      {u"\u0141\u00F3d\u017A", "?\xF3" "dz", U"\u0141\u017A"},  // no letter under the stroke
      {u"\u4E2D\U0001F600", "??", U"\u4E2D\U0001F600"},
  };
  for (const Case& c : cases) {
    std::u32string missing;
    EXPECT_EQ(QStringToAnsiNearest(QString::fromUtf16(c.text), &missing), c.bytes);
    EXPECT_EQ(missing, c.missing);
  }
}
