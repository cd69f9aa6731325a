// The string module, message file and error file that the build writes into the
// program folder hold every text the core's reports, boxes and lookups name.

#include "core/collation.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "core/type_codes.h"
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class BuiltTextFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseTextStore();
    CloseErrorFile();
    SetProgramFolder(CRV_PROGRAM_DIR);
    previous_sink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes_.push_back(request);
      return IDOK;
    });
    ASSERT_EQ(OpenTextStore(), 0);
    ASSERT_EQ(OpenErrorFile(), 0);
  }

  void TearDown() override {
    CloseTextStore();
    CloseErrorFile();
    SetProgramFolder(nullptr);
    SetMessageBoxAnswerSink(previous_sink_);
  }

  std::vector<MessageBoxRequest> boxes_;

 private:
  MessageBoxAnswerSink previous_sink_;
};

TEST_F(BuiltTextFilesTest, EveryNamedTextIsThere) {
  const int numbers[] = {38,    41,    1003,  1004,  1005,  1006,  1984,  1985,  3318,  3319,
                         3320,  32770, 32772, 32773, 32774, 32777, 32848, 32849, 32856, 32879,
                         32880, 32881, 32882, 32933, 33039};
  for (const int number : numbers) EXPECT_STRNE(GetText(number), "") << number;
  // Ranges: month and weekday names, entry field names, and the messages of the data
  // layer's configuration files and file structure copies.
  const std::pair<int, int> ranges[] = {{32814, 32832}, {299, 332}, {5957, 5957},
                                        {33239, 33240}, {33421, 33421}};
  for (const auto& [first, last] : ranges) {
    for (int number = first; number <= last; ++number) EXPECT_STRNE(GetText(number), "") << number;
  }
  EXPECT_TRUE(boxes_.empty());
}

// A field is found by its name: every name must differ from the others as the
// collation table compares them, or a later field could never be found.
TEST_F(BuiltTextFilesTest, FieldNamesDifferAndTypeCodesGoBothWays) {
  std::vector<std::string> names;
  for (int number = 299; number <= 332; ++number) names.emplace_back(GetText(number));
  names.emplace_back(GetText(5957));
  for (size_t i = 0; i < names.size(); ++i) {
    for (size_t j = i + 1; j < names.size(); ++j)
      EXPECT_NE(CollateCompare(names[i].c_str(), names[j].c_str()), 0) << names[i] << " / " << names[j];
  }
  for (int32_t code = 60001; code <= 60014; ++code) {
    char name[256] = "";
    if (!GetTypeCodeName(code, name)) continue;
    int32_t found = 0;
    EXPECT_TRUE(FindTypeCodeByName(name, &found)) << name;
    EXPECT_EQ(found, code) << name;
  }
  int32_t found = 0;
  EXPECT_TRUE(FindTypeCodeByName(names.back().c_str(), &found));  // text 5957
  EXPECT_EQ(found, 60014);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(BuiltTextFilesTest, EveryReportedMessageHasATitleAndAText) {
  const int messages[] = {32770, 32772, 32773, 32774, 32777, 32848, 32849, 32933};
  for (const int message : messages) {
    for (const int code : {0, -1, 3, 84}) {
      int text_number = 0;
      const std::string title = LookUpMessage(message, code, &text_number);
      EXPECT_NE(title, "") << message;
      EXPECT_NE(title, GetText(32881)) << message;  // not the generic title of a failure
      EXPECT_STRNE(GetText(text_number), "") << message;
    }
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(BuiltTextFilesTest, RecordManagerErrorReport) {
  ReportError(32933, 3, 3, "Address Book");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, "Corvantix: Record Manager Error (3)");
  EXPECT_EQ(boxes_[0].text, "An error occurred in the data file Address Book.");
}

}  // namespace
