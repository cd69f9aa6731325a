/*
 * Pins the exact bytes of the message and error files and the source format they are written from.
 * Entries go into a writer, either through Add or through a parser reading source lines, and Build
 * then turns them into one string of bytes. The parsers answer false with a reason, which names
 * the line where there is one to name.
 */
#include "core/message_file_writer.h"

#include "core/tests/text_files_fixture.h"

#include <string>

namespace text_files_test {
namespace {

using namespace std::string_literals;

// Byte by byte from the layouts: header, index counted from the byte after the
// version, texts.
TEST(MessageFileWriterTest, MessageFileBytes) {
  MessageFileWriter writer;
  ASSERT_TRUE(writer.Add(32768, "A", nullptr));
  ASSERT_TRUE(writer.Add(32770, "", nullptr));
  std::string bytes;
  ASSERT_TRUE(writer.Build("M", &bytes, nullptr));
  // The index holds one 4-byte offset for each number from 32768 up. Three entries take 12 bytes,
  // so text 0 starts at 0x0C and, being "A" and its zero, puts text 2 at 0x0E. The number 32769
  // was not added and keeps offset 0. The s suffix keeps the zeros inside the literals.
  const std::string expected =
      "M\x1A\x01\x23\xFA\x02\x01\x00"s  // banner, signature, version 2.1.0
      "\x0C\0\0\0"s "\0\0\0\0"s "\x0E\0\0\0"s  // entries 0 to 2
      "A\0"s "\0"s                              // text 0, text 2 (empty)
      "\0"s;                                    // lets the last text be read whole
  EXPECT_EQ(bytes, expected);
}

TEST(MessageFileWriterTest, ErrorFileBytes) {
  ErrorFileWriter writer;
  ASSERT_TRUE(writer.Add(32769, "T", {{5, 600}, {0, -1}}, nullptr));
  std::string bytes;
  ASSERT_TRUE(writer.Build("E", &bytes, nullptr));
  // An entry here is two 4-byte offsets. Two entries take 16 bytes, so the title is at 0x10 and,
  // after "T" and its zero, the pairs are at 0x12. Pairs are 16-bit values, low byte first: 600 is
  // 0x0258, written 58 02, and -1 is FF FF.
  const std::string expected =
      "E\x1A\x01\x23\xFA\x03\x01\x00"s       // version 3.1.0
      "\0\0\0\0\0\0\0\0"s                    // entry 0: no message
      "\x10\0\0\0\x12\0\0\0"s                // entry 1: title at 16, pairs at 18
      "T\0"s
      "\x05\x00\x58\x02"s "\x00\x00\xFF\xFF"s;  // {5, 600}, {0, -1}
  EXPECT_EQ(bytes, expected);
}

using WrittenFileTest = ProgramFolderTest;

TEST_F(WrittenFileTest, EmptyLastTextReadsWithoutFailure) {
  auto messages = kMessages;
  messages[33100] = "";  // the highest number: the last text of the file
  OpenWith(messages);
  EXPECT_STREQ(GetText(33100), "");
  EXPECT_TRUE(boxes_.empty());
}

TEST(MessageSourceTest, TextsAndEscapes) {
  MessageFileWriter writer;
  std::string error;
  const std::string source =
      "# comment\r\n"
      "\n"
      "32800 caf\xC3\xA9 \xE2\x82\xAC\\x80\\n\\t\\\\%d\r\n"  // é, €, \x80, \n, \t, backslash
      "32801\t  leading blanks go\n";
  ASSERT_TRUE(ParseMessageSource(source, &writer, &error)) << error;
  std::string bytes;
  ASSERT_TRUE(writer.Build("M", &bytes, &error));
  // The euro sign is byte 0x80 in Windows-1252, and the escape \x80 gives the same byte, hence two
  // in a row. The zero directly after %d shows that the carriage return was cut off.
  EXPECT_NE(bytes.find("caf\xE9 \x80\x80\n\t\\%d\0"s), std::string::npos);
  EXPECT_NE(bytes.find("leading blanks go\0"s), std::string::npos);
}

TEST(MessageSourceTest, ErrorsNameTheLine) {
  struct Case {
    std::string source;
    const char* error;
  };
  const Case cases[] = {
      {"# fine\n100 no bit 15\n", "line 2: text number 100 lacks bit 15"},
      {"32800 a\n32800 b\n", "line 2: text 32800 is given twice"},
      {"32800 arrow \xE2\x86\x92\n", "line 1: text is not Windows-1252"},
      {"32800 bad \\q\n", "line 1: unknown escape \\q"},
      {"32800 nul \\x00\n", "line 1: a text cannot hold \\x00"},
      {"text first\n", "line 1: a text line starts with its number"},
      {"32800 " + std::string(256, 'x') + "\n", "line 1: text 32800 is longer than 255 bytes"},
  };
  for (const Case& c : cases) {
    MessageFileWriter writer;
    std::string error;
    EXPECT_FALSE(ParseMessageSource(c.source, &writer, &error)) << c.source;
    EXPECT_EQ(error, c.error);
  }
}

TEST(ErrorSourceTest, MessagesAndPairs) {
  ErrorFileWriter writer;
  std::string error;
  const std::string source =
      "# comment\n"
      "32769 T\n"
      "    5 600   # a specific code\n"
      "\t0 -1\n";
  ASSERT_TRUE(ParseErrorSource(source, &writer, &error)) << error;
  std::string from_source;
  ASSERT_TRUE(writer.Build("E", &from_source, &error));
  ErrorFileWriter direct;
  ASSERT_TRUE(direct.Add(32769, "T", {{5, 600}, {0, -1}}, &error));
  std::string expected;
  ASSERT_TRUE(direct.Build("E", &expected, &error));
  // The same message added directly must give the same bytes, which shows that indentation and the
  // comment after a pair leave no trace.
  EXPECT_EQ(from_source, expected);
}

TEST(ErrorSourceTest, ErrorsNameTheLine) {
  struct Case {
    std::string source;
    const char* error;
  };
  const Case cases[] = {
      {"  5 600\n", "line 1: a pair before the first message"},
      {"32769 T\n  5\n", "line 2: a pair is two numbers: code and text number"},
      {"32769 T\n  5 600 x\n", "line 2: unexpected text after a pair"},
      {"32769 T\n  5 70000\n", "line 2: a pair's numbers are 16-bit values"},
      {"32769 " + std::string(41, 't') + "\n  0 -1\n", "line 1: a title is at most 40 bytes"},
      {"32769 T\n32770 U\n  0 -1\n", "line 2: message 32769 has no pairs"},
      {"32769 T\n", "message 32769 has no pairs"},
  };
  for (const Case& c : cases) {
    ErrorFileWriter writer;
    std::string error;
    EXPECT_FALSE(ParseErrorSource(c.source, &writer, &error)) << c.source;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace text_files_test
