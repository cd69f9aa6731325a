#include "platform/codepage/cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteSurvivesARoundTrip) {
  std::string all;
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
