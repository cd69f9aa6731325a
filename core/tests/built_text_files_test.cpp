// The string module, message file and error file that the build writes into the
// program folder hold every text the core's reports and boxes name.

#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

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
