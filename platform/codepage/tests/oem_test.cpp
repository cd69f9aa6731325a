#include "platform/codepage/oem.h"

#include <gtest/gtest.h>

TEST(OemToAnsiTest, AccentsAndSignsBecomeTheirWindowsBytes) {
  struct Case {
    int codePage;
    std::string oem, ansi;
  };
  const Case cases[] = {
      {850, "M\x81ller", "M\xFCller"},           // u umlaut
      {850, "\x90" "cole", "\xC9" "cole"},       // E acute
      {850, "\x9D" "rsted", "\xD8" "rsted"},     // O stroke, only in 850
      {437, "\x9D" "en", "\xA5" "en"},           // yen sign in 437
      {850, "\xB7" "\xB5", "\xC0\xC1"},          // A grave, A acute
      {850, "Ma\xE1" "e", "Ma\xDF" "e"},         // sharp s
      {437, "\xC4\xC4", "??"},                   // box drawing has no Windows byte
      {850, std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(OemToAnsi(c.oem, c.codePage), c.ansi) << c.codePage << " " << c.oem;
}

TEST(AnsiToOemTest, WindowsBytesGoBackToTheirOemBytes) {
  const std::string ansi = "M\xFCller \xC9" "cole Ma\xDF" "e \xD8";
  EXPECT_EQ(AnsiToOem(ansi, 850), "M\x81ller \x90" "cole Ma\xE1" "e \x9D");
  EXPECT_EQ(OemToAnsi(AnsiToOem(ansi, 850), 850), ansi);
  EXPECT_EQ(AnsiToOem("\x80", 850), "?");  // the euro sign has no OEM byte
}
