/*
 * Checks how an error number and code lead to a title and a text, and how the result is shown in a
 * message box. The fixture writes a message file and an error file, opens them and collects the
 * boxes in boxes_, so tests compare captions, texts and styles without a user. Later tests close,
 * delete, cut or patch the error file to exercise the fallbacks to generic title and text. The
 * unattended cases run in child processes, because there a box ends the program.
 */
#include "core/error_report.h"

#include "core/alarm_check_gate.h"
#include "core/tests/text_files_fixture.h"

#include <string>

namespace text_files_test {
namespace {

// Text numbers above 32767 do not fit a signed 16-bit field, so the same bits are stored: 33000
// becomes -32536.
int16_t Code(int value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// The title of 32903 is four bytes that read as the pair {25443, 700} when taken
// for pairs: the list of 32902 just before it has no catch-all.
const std::vector<ErrorMessage> kPairLists = {
    {32770, "General Error", {{0, -1}}},
    {32848, "File Read Error", {{Code(32848), -2}}},
    {32900, "Specific or code", {{12, 500}, {Code(33000), -2}}},
    {32901, "Specific or generic", {{5, Code(33001)}, {0, -1}}},
    {32902, "No catch-all", {{12, 501}}},
    {32903, "cc\xBC\x02", {{0, -1}}},
    // 32904 is not in the file: its index entry is zeros.
    {32905, "Defined after the gap", {{0, -1}}},
};

// The base class must set up its folder before OpenWith can write and open the two files in it.
class ErrorReportTest : public ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    OpenWith(kMessages, kPairLists);
  }
};

TEST_F(ErrorReportTest, PairListsChooseTheText) {
  struct Case {
    const char* name;
    int message;
    int code;
    const char* title;
    int text_number;
  };
  // A pair holds a code and a text number. With -2 as the text, the code field itself is the text
  // number and serves codes not listed; with -1 the generic text 32770 is used. Codes are compared
  // by their low 16 bits, so 65541 matches 5. Clearing bit 15 turns 32900 into 132, the index of
  // the same entry.
  const Case cases[] = {
      {"specific code", 32900, 12, "Specific or code", 500},
      {"-2: the code field is the text", 32900, 13, "Specific or code", 33000},
      {"-2 for a negative code", 32900, -5, "Specific or code", 33000},
      {"specific text above 32767", 32901, 5, "Specific or generic", 33001},
      {"-1: the generic text", 32901, 6, "Specific or generic", 32770},
      {"codes compare as 16 bits", 32901, 5 + 65536, "Specific or generic", 33001},
      {"without catch-all, a listed code", 32902, 12, "No catch-all", 501},
      // The bytes after the list (the next title) would match as {25443, 700}.
      {"without catch-all, the list ends at its last pair", 32902, 25443, "No catch-all", 32770},
      {"message number without bit 15 names the same entry", 32900 & 0x7FFF, 12,
       "Specific or code", 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int text_number = 0;
    EXPECT_STREQ(LookUpMessage(c.message, c.code, &text_number), c.title);
    EXPECT_EQ(text_number, c.text_number);
  }
  // Lookups that fall back to the generic text are still normal results and show no box.
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ErrorReportTest, ReportShowsCaptionAndTextFromTheErrorFile) {
  AlarmCheckEnabled = true;
  // It starts as true, so the test fails if the box callback never runs.
  bool alarm_during_box = true;
  answer_ = [&](const MessageBoxRequest&) {
    alarm_during_box = AlarmCheckEnabled;
    return IDOK;
  };
  ReportError(32900, 12, 3, "Contacts");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, "Corvantix: Specific or code (12)");
  EXPECT_EQ(boxes_[0].text, "Cannot open Contacts.");
  EXPECT_EQ(boxes_[0].style, MB_OK | MB_ICONERROR | MB_TASKMODAL);
  // The alarm check is off while the box is up and gets its earlier value back once the box is
  // answered.
  EXPECT_FALSE(alarm_during_box);
  EXPECT_TRUE(AlarmCheckEnabled);
}

TEST_F(ErrorReportTest, ReportFormatsTheTextWithCheckedArguments) {
  struct Case {
    const char* name;
    std::function<void()> report;
    std::string text;
  };
  const std::string owned = "Notes";
  // A missing argument leaves its place empty and one of the wrong kind prints a question mark, so
  // a faulty call still produces a readable report.
  const Case cases[] = {
      {"arguments as asked", [&] { ReportError(32901, 5, 2, 84, owned); }, "file error 84: Notes"},
      {"too few arguments", [] { ReportError(32901, 5, 2); }, "file error : "},
      {"wrong kinds", [] { ReportError(32901, 5, 2, "84", 7); }, "file error ?: ?"},
      // An argument that is itself a text of the store survives the report's own
      // lookups of the title, the caption and the text.
      {"argument from the store", [] { ReportError(32900, 12, 3, GetText(32800)); },
       "Cannot open alpha."},
      {"argument from the module buffer", [] { ReportError(32900, 12, 3, GetText(100)); },
       "Cannot open module text 100."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    c.report();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.text);
  }
}

// An index entry of zeros counts as a missing message. The lookup shows a box of its own first,
// and the report then follows with the generic title and text.
TEST_F(ErrorReportTest, MessageMissingFromTheErrorFile) {
  ReportError(32904, 7, 3);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, "no message");  // 32882, before the report
  EXPECT_EQ(boxes_[0].caption, "");
  EXPECT_EQ(boxes_[1].caption, "Corvantix: Error (7)");  // generic title 32881
  EXPECT_EQ(boxes_[1].text, "generic text ");             // generic text 32770
  boxes_.clear();
  int text_number = 0;
  // The quiet lookup returns 0 on success and still delivers the text number.
  EXPECT_EQ(LookUpMessageQuietly(32901, 5, &text_number), 0);
  EXPECT_EQ(text_number, 33001);
  EXPECT_TRUE(boxes_.empty());  // the error itself is not shown
}

TEST_F(ErrorReportTest, BrokenErrorFileReportsOnceMoreAndThenStops) {
  CloseErrorFile();  // every lookup now fails its first seek
  ReportError(32900, 12, 3, "Contacts");
  // The failure inside the report is reported once (its own lookup failing
  // silently), then the report itself appears with the generic title and text.
  ASSERT_EQ(boxes_.size(), 2u);
  // The inner failure carries code -1, and its title stays empty because its own lookup fails too.
  EXPECT_EQ(boxes_[0].caption, "Corvantix:  (-1)");
  EXPECT_EQ(boxes_[1].caption, "Corvantix: Error (12)");
  EXPECT_EQ(boxes_[1].text, "generic text Contacts");
  boxes_.clear();
  // A second report must behave like the first; a nesting depth left above 0 would change the
  // number of boxes.
  ReportError(32900, 12, 3);
  EXPECT_EQ(boxes_.size(), 2u);  // the depth came back to 0
}

TEST_F(ErrorReportTest, OpenErrorFileFailures) {
  struct Case {
    const char* name;
    bool remove;
    std::string bytes;
    const char* shown;
  };
  // The byte strings are given their length of 8 because they contain a zero byte that would
  // otherwise end them early.
  const Case cases[] = {
      {"missing", true, "", "missing errors"},
      {"message file's version", false, std::string("B\x1A\x01\x23\xFA\x02\x01\x00", 8), "damaged errors"},
      {"empty", false, "", "damaged errors"},
      {"cut right after its header", false, std::string("B\x1A\x01\x23\xFA\x03\x01\x00", 8), "damaged errors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture has already opened the file, so it is closed before being removed or
    // overwritten.
    CloseErrorFile();
    if (c.remove) {
      ASSERT_TRUE(QFile::remove(QString::fromStdString(PathOf(kErrorFile))));
    } else {
      WriteBytes(kErrorFile, c.bytes);
    }
    boxes_.clear();
    EXPECT_EQ(OpenErrorFile(), -1);
    // A failed open returns -1 and shows exactly one box, with different texts for a missing and a
    // damaged file.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.shown);
  }
}

// Regression: a program without a user (a benchmark) whose error file was missing
// waited for ever on the box that says so. Each report now ends it with its text.
TEST_F(ErrorReportTest, WithoutAUserAReportEndsTheProgramWithItsText) {
  // The threadsafe style starts the test program afresh for the child, which avoids forking a
  // process that may already have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::function<void()> report;
    const char* printed;  // extended regular expression
  };
  const Case cases[] = {
      {"error file missing",
       [this] {
         CloseErrorFile();
         QFile::remove(QString::fromStdString(PathOf(kErrorFile)));
         OpenErrorFile();
       },
       "Info caption: missing errors"},
      {"error report", [] { ReportError(32901, 5, 2, 84, "Notes"); },
       "Corvantix: Specific or generic \\(5\\): file error 84: Notes"},
      {"message without caption", [] { ShowMessage(33001, 2, 3, "x"); }, "file error 3: x"},
      {"question", [] { AskYesNo(32800, 0); }, "Question caption: alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The child drops the fixture's answer sink, since boxes would otherwise be answered and
    // recorded there, and then turns unattended mode on. Those changes end with the child. The
    // exit status and the text on standard error must both match.
    EXPECT_EXIT(
        {
          SetMessageBoxAnswerSink({});
          SetUnattendedMode(UnattendedMode::kOn);
          c.report();
        },
        ::testing::ExitedWithCode(kUnattendedBoxExitStatus), c.printed);
  }
}

// A damaged or crafted offset read the header's bytes as a title or as pairs.
TEST_F(ErrorReportTest, IndexOffsetsOutsideTheFileAreRefused) {
  struct Case {
    const char* name;
    // An index entry is 8 bytes long, with two 32-bit offsets counted from the start of the index.
    int64_t field;  // 0 the title offset, 4 the pair-list offset
    std::function<int32_t(const Extent&)> offset;
  };
  // A negative offset of the index's full distance from the file start points at byte 0, and -1
  // points at the byte just before the index. Size minus index start is the first position after
  // the last byte, the smallest offset that is too large.
  const auto banner = [](const Extent& e) { return static_cast<int32_t>(-e.index_start); };
  const auto version = [](const Extent&) { return -1; };
  const auto past_end = [](const Extent& e) { return static_cast<int32_t>(e.size - e.index_start); };
  const auto far_past_end = [](const Extent&) { return INT32_MAX; };
  const Case cases[] = {
      {"title back to the banner", 0, banner},       {"title back to the version bytes", 0, version},
      {"title past the end", 0, past_end},           {"title far past the end", 0, far_past_end},
      {"pairs back to the banner", 4, banner},       {"pairs back to the version bytes", 4, version},
      {"pairs past the end", 4, past_end},           {"pairs far past the end", 4, far_past_end},
  };
  const std::string path = PathOf(kErrorFile);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes both files anew, so the damage of one row does not carry over to the next.
    CloseTextStore();
    CloseErrorFile();
    WriteTextStore(kMessages, kPairLists);
    // 32900 without bit 15 is 132, so its entry starts at 8 * 132 = 1056 in the index and its
    // pair-list offset at 1060.
    PatchIndex(kErrorFile, 8 * (32900 & 0x7FFF) + c.field, c.offset(ExtentOf(kErrorFile)));
    ASSERT_EQ(OpenTextStore(), 0);
    ASSERT_EQ(OpenErrorFile(), 0);
    boxes_.clear();
    int text_number = 0;
    // A bad offset in either field discards the whole entry: title and text are both generic, and
    // one box names the damaged file.
    EXPECT_STREQ(LookUpMessage(32900, 12, &text_number), "Error");
    EXPECT_EQ(text_number, 32770);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "generic text " + path);
    // The damage stays confined to its entry; the next message is still found.
    EXPECT_STREQ(LookUpMessage(32901, 5, &text_number), "Specific or generic");
  }
}

TEST_F(ErrorReportTest, ShowMessageAndFileAccessError) {
  ShowMessage(33001, 2, 3, "x");
  // The last argument picks the word in the text: 1 gives reading and 0 gives writing.
  ReportFileAccessError(33001, 32, 1);
  ReportFileAccessError(33001, 33, 0);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[0].caption, "");
  EXPECT_EQ(boxes_[0].text, "file error 3: x");
  EXPECT_EQ(boxes_[1].caption, "file access");
  EXPECT_EQ(boxes_[1].text, "file error 32: reading");
  EXPECT_EQ(boxes_[2].text, "file error 33: writing");
  for (const auto& box : boxes_) EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONERROR);
}

TEST_F(ErrorReportTest, LongTextsAreCutToTheirBuffers) {
  auto messages = kMessages;
  messages[33002] = "%s";
  // The store is written and opened again so that the added text 33002 can be found.
  OpenWith(messages, kPairLists);
  const std::string long_text(2000, 'w');
  ReportError(32901, 5, 3, 1, long_text);
  ShowMessage(33002, 3, long_text);
  ASSERT_EQ(boxes_.size(), 2u);
  // Both texts stop at 399 characters, which leaves room for the terminator in a buffer of 400.
  // The first is cut after formatting, so its leading words count towards the limit.
  EXPECT_EQ(boxes_[0].text.size(), 399u);
  EXPECT_EQ(boxes_[1].text.size(), 399u);
}

}  // namespace
}  // namespace text_files_test
