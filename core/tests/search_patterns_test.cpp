// Patterns and ranges of the search dialogs, and the checks that refuse badly formed
// range entries with the program's own messages (read from the built message file).

#include "core/collation.h"
#include "core/file_paths.h"
#include "core/search_patterns.h"
#include "core/text_store.h"
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SearchPatterns, MatchWildcard) {
  struct Case { const char* pattern; const char* text; int match; };
  const Case cases[] = {
      {"AB*", "ABC", 1},        {"AB*", "AB", 1},         {"AB*", "A", 0},
      {"A?C", "ABC", 1},        {"A?C", "AC", 0},         {"A?C", "ABCD", 0},
      {"abc", "ABC", 1},        {"ABC", "AB", 0},         {"", "", 1},
      {"", "A", 0},             {"*", "anything", 1},     {"*", "", 1},
      {"\xC9t\xE9", "ETE", 1},  {"A\xAE", "A", 1},        {"?", "", 0},
      // Regression: after a leading '*' the rest of the pattern was ignored.
      {"*ab?d", "xxabcd", 1},   {"*ab?d", "abzd", 1},     {"*ab?d", "xxabc", 0},
      {"*ab?d", "xxabcde", 0},  {"*ab*", "zzABzz", 1},    {"*ab", "b", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchWildcard(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

TEST(SearchPatterns, ContainsWildcardCountsTheLowSevenBits) {
  struct Case { const char* text; int holds; };
  const Case cases[] = {{"", 0},      {"Smith", 0},  {"Sm*", 1},      {"S?ith", 1},
                        {"x\xAA", 1}, {"\xBFy", 1},  {"\xAE", 0},     {"a.b", 0}};
  for (const Case& c : cases) EXPECT_EQ(ContainsWildcard(c.text), c.holds) << c.text;
}

TEST(SearchPatterns, MatchSearchRange) {
  struct Case { const char* from; const char* to; const char* value; bool inside; };
  const Case cases[] = {
      // Only as many characters as the upper bound has are compared with it.
      {"B", "D", "B", true},     {"B", "D", "BZ", true},    {"B", "D", "C", true},
      {"B", "D", "D", true},     {"B", "D", "DA", true},    {"B", "D", "A", false},
      {"B", "D", "E", false},    {"b", "d", "Cz", true},
      // Open upwards: everything from the lower bound on.
      {"M", "", "Zeta", true},   {"M", "", "Lima", false},  {"M", "", "M", true},
      {"", "", "x", true},
      // Regression: the upper bound went on comparing after a character that already
      // put the value below it, so "BZ" fell outside C..CA-like ranges.
      {"A", "CA", "BZ", true},   {"BA", "CA", "BZ", true},
      // Regression: a value beginning with the lower bound was inside whatever the
      // upper bound said.
      {"B", "BA", "BZ", false},  {"B", "BA", "B", true},    {"B", "BA", "BA", true},
      {"B", "BA", "BAX", true},
      // Patterns in the bounds.
      {"A?", "B", "AX", true},   {"A?", "B", "A", false},   {"S*", "T*", "Sam", true},
      {"S*", "T*", "Tom", true}, {"S*", "T*", "Uma", false},
      // A leading '*' compares the end of the value.
      {"*son", "", "Jackson", true},     {"*son", "", "Jacksen", false},
      {"*son", "", "on", false},         {"*b", "*d", "xxc", true},
      {"*b", "*d", "xxa", false},        {"*b", "*d", "xxe", false},
      {"*b", "*d", "xxd", true},         {"*s?n", "", "Jackson", true},
      // With patterns in the rest, the tail is compared as a range open upwards.
      {"*s?n", "", "Jacksox", true},     {"*s?n", "", "Jacksam", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchSearchRange(c.from, c.to, c.value) == 0, c.inside)
        << c.from << ".." << c.to << " / " << c.value;
}

// The same question answered plainly: without patterns, a value is inside when it
// begins with the lower bound or sorts above it, and its first characters (as many as
// the upper bound has) do not sort above the upper bound.
TEST(SearchPatterns, RangesWithoutPatternsAgreeWithAPlainFilter) {
  const std::vector<std::string> values = {"",   "A",  "AZ", "B",   "BA", "BAZ", "BZ", "C",
                                           "CA", "CB", "D",  "\xC9", "e",  "Zz",  "b a"};
  const std::vector<std::pair<std::string, std::string>> ranges = {
      {"B", "D"}, {"B", "BA"}, {"A", "CA"}, {"BA", "C"}, {"C", ""}, {"", "B"}, {"E", "E"}};
  for (const auto& [from, to] : ranges) {
    for (const std::string& value : values) {
      const bool above_lower = CollateCompareN(from.c_str(), value.c_str(), static_cast<int>(from.size())) <= 0;
      const bool below_upper =
          to.empty() || CollateCompareN(value.c_str(), to.c_str(), static_cast<int>(to.size())) <= 0;
      EXPECT_EQ(MatchSearchRange(from.c_str(), to.c_str(), value.c_str()) == 0, above_lower && below_upper)
          << from << ".." << to << " / " << value;
    }
  }
}

class SearchRangeCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseTextStore();
    SetProgramFolder(CRV_PROGRAM_DIR);
    previous_sink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes_.push_back(request);
      return IDOK;
    });
    ASSERT_EQ(OpenTextStore(), 0);
  }
  void TearDown() override {
    CloseTextStore();
    SetProgramFolder(nullptr);
    SetMessageBoxAnswerSink(previous_sink_);
  }
  std::vector<MessageBoxRequest> boxes_;

 private:
  MessageBoxAnswerSink previous_sink_;
};

TEST_F(SearchRangeCheckTest, RefusesBadlyFormedEntriesWithTheirMessages) {
  struct Case { const char* from; const char* to; int problem; };
  const Case cases[] = {
      {"", "", 0},
      {"A", "", 0},
      {"A*", "", 0},
      {"*son", "", 0},
      {"", "B", kMsgRangeWithoutFrom},
      {"A*B", "", kMsgStarInsideFrom},
      {"A?C", "A?D", 0},
      {"A?C", "AB?", kMsgQuestionMarksMisaligned},
      {"A?", "AB", kMsgQuestionMarkInOneBound},
      {"AB", "?B", kMsgQuestionMarkInOneBound},
      {"B", "A", kMsgFromAboveTo},
      {"a", "B", 0},
      {"BC", "B", 0},
      {"C*", "B*", kMsgFromAboveTo},
      {"B*", "BA", 0},
      {"A*B", "C", kMsgStarNotLast},
      {"A", "*C", kMsgStarNotLast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + ".." + c.to);
    boxes_.clear();
    EXPECT_EQ(CheckSearchRange(c.from, c.to, 30), c.problem);
    EXPECT_EQ(ValidateSearchRange(c.from, c.to, 30), c.problem == 0 ? 1 : 0);
    if (c.problem == 0) {
      EXPECT_TRUE(boxes_.empty());
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, GetText(c.problem));
      EXPECT_NE(boxes_[0].text, "");
    }
  }
}

// The lookup lists' "edit the list" choice, picked into a range field, reads as a
// from..to entry; it opens the editor and must not start a search.
TEST_F(SearchRangeCheckTest, TheEditListChoiceIsRefusedWithoutAMessage) {
  const std::string entry = GetText(kTextEditListEntry);
  const std::size_t dots = entry.find("..");
  ASSERT_NE(dots, std::string::npos) << entry;
  const std::string from = entry.substr(0, dots);
  const std::string to = entry.substr(dots + 2);
  EXPECT_EQ(ValidateSearchRange(from.c_str(), to.c_str(), 30), 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(SearchRangeCheckTest, QuestionMarksAreCheckedOnlyOverTheWidth) {
  EXPECT_EQ(CheckWildcardPair("AB?", "AB?", 2), 0);
  EXPECT_EQ(CheckWildcardPair("A?C?", "A?CD", 3), 0);
  EXPECT_EQ(CheckWildcardPair("A?C?", "A?CD", 4), kMsgQuestionMarksMisaligned);
}

}  // namespace
