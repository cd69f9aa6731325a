/*
 * Checks the amount helpers and the range text helpers against tables of cases. The amount tests
 * pin down which doubles count as blank, how blanks sort and how they are filled in for a range.
 * The text tests cover splitting and joining at two dots, including results cut to a small buffer
 * size.
 */
#include "core/amounts.h"
#include "core/range_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

TEST(Amounts, BlankIsThePatternTheSortValueOrAnythingOutOfRange) {
  // All bits set is a NaN, which equals nothing, itself included; tests on the blank therefore
  // compare bit patterns.
  const double all_ones = std::bit_cast<double>(~uint64_t{0});
  struct Case { double amount; bool blank; };
  // The limit lies between 999999999999999, still an amount, and 1e15, already blank, with either
  // sign.
  const Case cases[] = {
      {all_ones, true},
      {BlankAmount, true},
      {-1.7e308, true},
      {std::numeric_limits<double>::quiet_NaN(), true},
      {std::numeric_limits<double>::infinity(), true},
      {1e15, true},
      {-1e15, true},
      {999999999999999.0, false},
      {-999999999999999.0, false},
      {0.0, false},
      {-0.01, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsBlankAmount(c.amount), c.blank) << c.amount;
  uint64_t bits = std::bit_cast<uint64_t>(BlankAmount);
  EXPECT_EQ(bits, ~uint64_t{0});
}

TEST(Amounts, BlankSortsBelowEveryAmount) {
  struct Case { double a, b; int result; };
  // Anything out of range sorts as a blank: -1.7e308 ties with BlankAmount, and 2e15 comes below 0
  // although it is the larger number.
  const Case cases[] = {
      {BlankAmount, -5.0, -1},      {-5.0, BlankAmount, 1},   {BlankAmount, BlankAmount, 0},
      {-1.7e308, BlankAmount, 0},   {BlankAmount, -999999999999999.0, -1},
      {1.0, 2.0, -1},               {2.5, 2.5, 0},            {2e15, 0.0, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareAmounts(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST(Amounts, RangeTakesABlankFromAsZeroAndABlankToAsFrom) {
  struct Case { double from, to; int result; double stored_from, stored_to; };
  // A blank from counts as 0, so with a to of -3 the range is inverted and gives 1, while a to of
  // 3 gives -1.
  const Case cases[] = {
      {BlankAmount, BlankAmount, 0, 0.0, 0.0},
      {5.0, BlankAmount, 0, 5.0, 5.0},
      {BlankAmount, -3.0, 1, 0.0, -3.0},  // inverted
      {BlankAmount, 3.0, -1, 0.0, 3.0},
      {1.0, 2.0, -1, 1.0, 2.0},
      {7.0, 2.0, 1, 7.0, 2.0},
  };
  for (const auto& c : cases) {
    double from = c.from, to = c.to;
    EXPECT_EQ(CompareAmountRange(&from, &to, false), c.result);
    // The bits are compared because a blank from would fail an ordinary equality test. The next
    // call reuses the same variables, so it relies on this one having left them alone.
    EXPECT_EQ(std::bit_cast<uint64_t>(from), std::bit_cast<uint64_t>(c.from)) << "unchanged";
    EXPECT_EQ(CompareAmountRange(&from, &to, true), c.result);
    EXPECT_EQ(from, c.stored_from);
    EXPECT_EQ(to, c.stored_to);
  }
}

TEST(RangeTexts, SplitAtTheFirstTwoDots) {
  struct Case { const char* text; size_t size; const char* from; const char* to; };
  // The size applies to each part and includes the NUL, so 4 leaves "ABC" and "XYZ". In "a...b"
  // the first two dots separate and the third belongs to the second part; single dots, as in 1.5,
  // do not separate.
  const Case cases[] = {
      {"A..M", 32, "A", "M"},          {"..M", 32, "", "M"},       {"A", 32, "A", ""},
      {"A..", 32, "A", ""},            {"1.5..2.5", 32, "1.5", "2.5"},
      {"a...b", 32, "a", ".b"},        {"", 32, "", ""},           {"ABCDEF..XYZW", 4, "ABC", "XYZ"},
  };
  for (const auto& c : cases) {
    char from[32], to[32];
    // Filling with 'x' first makes any byte that the split fails to zero show up in the loop
    // below.
    std::memset(from, 'x', sizeof from);
    std::memset(to, 'x', sizeof to);
    SplitRangeText(from, to, c.text, c.size);
    EXPECT_STREQ(from, c.from) << c.text;
    EXPECT_STREQ(to, c.to) << c.text;
    for (size_t i = std::strlen(from); i < c.size; ++i) EXPECT_EQ(from[i], '\0') << "zero-filled";
  }
}

TEST(RangeTexts, JoinPutsTwoDotsOnlyBeforeATo) {
  struct Case { const char* from; const char* to; size_t size; const char* joined; };
  // Size 7 holds six characters and the NUL, so "1000..2000" is cut to "1000..".
  const Case cases[] = {
      {"A", "M", 32, "A..M"}, {"A", "", 32, "A"}, {"", "M", 32, "..M"},
      {"", "", 32, ""},       {"1000", "2000", 7, "1000.."},
  };
  for (const auto& c : cases) {
    char out[32];
    std::memset(out, 'x', sizeof out);
    JoinRangeText(c.from, c.to, out, c.size);
    EXPECT_STREQ(out, c.joined) << c.from << " " << c.to;
  }
  // A joined text splits back into its parts.
  char out[32], from[32], to[32];
  JoinRangeText("Adams", "Baker", out, sizeof out);
  SplitRangeText(from, to, out, sizeof from);
  EXPECT_STREQ(from, "Adams");
  EXPECT_STREQ(to, "Baker");
}

}  // namespace
