/*
 * Checks the formatter that reports use, which knows the kind of each argument and so can answer a
 * format that does not fit them. The cases run from formats that match their arguments, through
 * missing, wrong and surplus arguments, to output cut at a bound. FormatText takes the arguments
 * directly, while FormatChecked takes an array of FormatArg and the bound.
 */
#include "core/checked_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The result is formatted while the table is being built, because the rows differ in number and
// type of arguments. The loop afterwards only compares, and the name tells which row failed.
struct FormatCase {
  const char* name;
  std::string result;
  std::string expected;
};

// The cases call FormatText exactly as the reports are called, so each row shows
// what a text of the message file makes of the arguments a caller passes.
TEST(CheckedFormatTest, MatchingArgumentsFormatAsPrintfDoes) {
  const std::string name = "Address Book";
  // Sizes follow Windows on every platform: %hd keeps 16 bits, so 70000 - 65536 gives 4464, and
  // %ld keeps 32 bits, so 1LL << 32 gives 0. A negative star width means left-justified: -3 with 1
  // gives "1" and two blanks.
  const FormatCase cases[] = {
      {"plain text", FormatText("no conversions"), "no conversions"},
      {"percent", FormatText("100%%"), "100%"},
      {"int and C string", FormatText("%s (%d)", "Contacts", 84), "Contacts (84)"},
      {"std::string", FormatText("[%s]", name), "[Address Book]"},
      {"width and flags", FormatText("%-5d|%05d|%+d|%x|%#X", 42, 42, 42, 255, 255),
       "42   |00042|+42|ff|0XFF"},
      {"precision of a string", FormatText("%.3s|%5s|%-5s|", "abcdef", "ab", "ab"),
       "abc|   ab|ab   |"},
      {"star width and precision", FormatText("%*d|%.*s", 4, 7, 2, "xyz"), "   7|xy"},
      {"negative star width", FormatText("%*d|", -3, 1), "1  |"},
      {"unsigned of a negative int", FormatText("%u", -1), "4294967295"},
      {"short", FormatText("%hd %hu", 70000, 70000), "4464 4464"},
      {"64-bit", FormatText("%lld %I64d", 1LL << 40, 1LL << 40), "1099511627776 1099511627776"},
      {"long is 32 bits", FormatText("%ld", 1LL << 32), "0"},
      {"char", FormatText("%c%c", 'o', 'k'), "ok"},
      {"Windows-1252 byte", FormatText("%c", '\xE9'), "\xE9"},
      {"double", FormatText("%.2f %e", 3.14159, 1500.0), "3.14 1.500000e+03"},
      {"unsigned char is a number", FormatText("%d", static_cast<unsigned char>(200)), "200"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(CheckedFormatTest, MismatchedArgumentsNeverReadPastWhatWasPassed) {
  // A missing argument leaves nothing, and one of the wrong kind leaves a question mark. %n uses
  // up its argument, so %d gets the 6, but an unknown conversion such as %y uses none, so the 4 is
  // still there for %d.
  const FormatCase cases[] = {
      {"too few: nothing", FormatText("%s and %d"), " and "},
      {"one of two", FormatText("%s (%d)", "Notes"), "Notes ()"},
      {"string for %d", FormatText("[%d]", "text"), "[?]"},
      {"number for %s", FormatText("[%s]", 12), "[?]"},
      {"string for %c and %f", FormatText("%c %f", "a", "b"), "? ?"},
      {"int for %f converts", FormatText("%.1f", 3), "3.0"},
      {"double for %d converts", FormatText("%d", 2.9), "2"},
      {"%n writes nothing", FormatText("a%nb%d", 5, 6), "ab6"},
      {"null C string", FormatText("%s", static_cast<const char*>(nullptr)), "(null)"},
      {"extra arguments are ignored", FormatText("%d", 1, 2, 3), "1"},
      {"unknown conversion stays", FormatText("%y %d", 4), "%y 4"},
      {"lone percent at the end", FormatText("50%"), "50%"},
      {"star without an argument", FormatText("%*d"), ""},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(CheckedFormatTest, OutputIsCutToItsBound) {
  const FormatArg args[] = {FormatArg("abcdefghij")};
  EXPECT_EQ(FormatChecked("%s%s", args, 4), "abcd");
  // The argument is a string, so the mismatch gives a bare question mark and the huge width is not
  // applied.
  EXPECT_EQ(FormatChecked("%2000000000d", args, 10), "?");
  const FormatArg number[] = {FormatArg(1)};
  // The padding stops at the bound of 10, whatever width the format asks for.
  EXPECT_EQ(FormatChecked("%2000000000d", number, 10).size(), 10u);
  EXPECT_EQ(FormatText("%s", std::string(3000, 'x')).size(), kMaxFormattedChars);
}

}  // namespace
