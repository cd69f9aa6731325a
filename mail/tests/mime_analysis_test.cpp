/*
 * Runs ParseMime over whole message bodies and compares what is left of the text and which files
 * came out of it. ParseMime works in place: it drops part headers, replaces named encoded parts by
 * attachments in the message's folder, and keeps the remaining text. Parts without a name stay as
 * text, and a part that fails to decode leaves the body unchanged. ReadBodyLine, tested first,
 * hands out the body line by line and keeps its position between calls. Most bodies are written
 * with LF and pass through Crlf first.
 */
#include "mail/mime_analysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/email_message.h"
#include "mail_test_support.h"

namespace {

class MimeAnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenProgramTexts(); }

  // Runs the analysis over a body written with LF line ends.
  static std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
      // Every LF gets a CR, even one that already has it, so text with CR LF ends must not go
      // through here. Fixture files are therefore joined on outside the call.
      if (c == '\n') out += '\r';
      out += c;
    }
    return out;
  }
};

struct AttachmentSeen {
  std::string name;
  std::string bytes;
};

// Reads each attachment back from its file on disk, so a test sees the bytes that were really
// written and not just the list in the message.
std::vector<AttachmentSeen> Attachments(const EmailMessage& message) {
  std::vector<AttachmentSeen> seen;
  for (int i = 0; i < message.GetAttachmentCount(); ++i) {
    seen.push_back({message.GetAttachmentName(i), ReadWholeFile(message.GetAttachmentPath(i))});
  }
  return seen;
}

TEST_F(MimeAnalysisTest, ReadBodyLineTakesEachKindOfLineEnd) {
  EmailMessage message;
  // One line for each kind of end: CR LF counts as one end, then a lone CR, then a lone LF. The
  // second LF in a row makes an empty line, and the last line has no end.
  message.GetMailItem().body = "one\r\ntwo\rthree\n\nlast";
  std::string line = "untouched";
  bool terminated = false;
  const std::vector<std::pair<std::string, bool>> expected = {
      {"one", true}, {"two", true}, {"three", true}, {"", true}, {"last", false}};
  // Each call continues where the last one stopped, so the expected lines must stand in body
  // order. The result is the length without the line end, so an empty line gives 0 and does not
  // mean the end of the body.
  for (const auto& [text, ended] : expected) {
    ASSERT_EQ(ReadBodyLine(message, &line, &terminated), static_cast<int>(text.size()));
    EXPECT_EQ(line, text);
    EXPECT_EQ(terminated, ended) << text;
  }
  // At the end of the body the result is -1 and the caller's string keeps its old value, here the
  // last line read.
  EXPECT_EQ(ReadBodyLine(message, &line, &terminated), -1);
  EXPECT_EQ(line, "last");
}

// RFC 2046, section 5.1.1: no part is named, so only the part headers go.
TEST_F(MimeAnalysisTest, MultipartKeepsBoundariesAndTextsWithoutPartHeaders) {
  EmailMessage message;
  message.GetMailItem().body = Crlf(
      "This is the preamble.  It is to be ignored, though it\n"
      "is a handy place for composition agents to include an\n"
      "explanatory note to non-MIME conformant readers.\n"
      "\n"
      "--simple boundary\n"
      "\n"
      "This is implicitly typed plain US-ASCII text.\n"
      "It does NOT end with a linebreak.\n"
      "--simple boundary\n"
      "Content-type: text/plain; charset=us-ascii\n"
      "\n"
      "This is explicitly typed plain US-ASCII text.\n"
      "It DOES end with a linebreak.\n"
      "\n"
      "--simple boundary--\n"
      "\n"
      "This is the epilogue.  It is also to be ignored.\n");
  ParseMime(message);
  // The one difference from the input is the missing Content-type line. The blank line that closed
  // the header stays, as do the preamble, the boundaries and the epilogue.
  EXPECT_EQ(message.GetBody(), Crlf(
      "This is the preamble.  It is to be ignored, though it\n"
      "is a handy place for composition agents to include an\n"
      "explanatory note to non-MIME conformant readers.\n"
      "\n"
      "--simple boundary\n"
      "\n"
      "This is implicitly typed plain US-ASCII text.\n"
      "It does NOT end with a linebreak.\n"
      "--simple boundary\n"
      "\n"
      "This is explicitly typed plain US-ASCII text.\n"
      "It DOES end with a linebreak.\n"
      "\n"
      "--simple boundary--\n"
      "\n"
      "This is the epilogue.  It is also to be ignored.\n"));
  EXPECT_EQ(message.GetAttachmentCount(), 0);
}

// RFC 2049, appendix A: the base64 parts there have no names, so they stay text.
TEST_F(MimeAnalysisTest, ComplexExampleLeavesUnnamedPartsAsText) {
  EmailMessage message;
  message.GetMailItem().body = Crlf(
      "--unique-boundary-1\n"
      "\n"
      "   ... Some text appears here ...\n"
      "--unique-boundary-1\n"
      "Content-type: text/plain; charset=US-ASCII\n"
      "\n"
      "This could have been part of the previous part, but\n"
      "illustrates explicit versus implicit typing of body\n"
      "parts.\n"
      "\n"
      "--unique-boundary-1\n"
      "Content-Type: multipart/parallel; boundary=unique-boundary-2\n"
      "\n"
      "--unique-boundary-2\n"
      "Content-Type: audio/basic\n"
      "Content-Transfer-Encoding: base64\n"
      "\n"
      "   ... base64-encoded 8000 Hz single-channel\n"
      "       mu-law-format audio data goes here ...\n"
      "\n"
      "--unique-boundary-2--\n"
      "--unique-boundary-1--\n");
  ParseMime(message);
  // Four header lines are gone, two of them from the inner part, so nested parts are handled too.
  // The audio part declares base64, but without a name it is not decoded, and its text stays as it
  // was.
  EXPECT_EQ(message.GetBody(), Crlf(
      "--unique-boundary-1\n"
      "\n"
      "   ... Some text appears here ...\n"
      "--unique-boundary-1\n"
      "\n"
      "This could have been part of the previous part, but\n"
      "illustrates explicit versus implicit typing of body\n"
      "parts.\n"
      "\n"
      "--unique-boundary-1\n"
      "\n"
      "--unique-boundary-2\n"
      "\n"
      "   ... base64-encoded 8000 Hz single-channel\n"
      "       mu-law-format audio data goes here ...\n"
      "\n"
      "--unique-boundary-2--\n"
      "--unique-boundary-1--\n"));
  EXPECT_EQ(message.GetAttachmentCount(), 0);
}

// The six vectors cover final groups with two, one and no padding characters, twice each, so the
// decoded length must follow the padding: "Zg==" gives one byte and "Zm9v" three.
TEST_F(MimeAnalysisTest, Base64VectorsOfRfc4648) {
  const std::vector<std::pair<std::string, std::string>> vectors = {
      {"Zg==", "f"},         {"Zm8=", "fo"},         {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},  {"Zm9vYmE=", "fooba"},  {"Zm9vYmFy", "foobar"}};
  for (const auto& [encoded, decoded] : vectors) {
    EmailMessage message;
    message.GetMailItem().body = Crlf("Content-Type: application/octet-stream; name=\"V.BIN\"\n"
                                      "Content-Transfer-Encoding: base64\n\n" +
                                      encoded + "\n\nafter\n");
    ParseMime(message);
    ASSERT_EQ(message.GetAttachmentCount(), 1) << encoded;
    EXPECT_EQ(Attachments(message)[0].bytes, decoded) << encoded;
    // The body had a blank line before the encoded text and another after it; just one of them
    // remains in front of the text that follows.
    EXPECT_EQ(message.GetBody(), Crlf("\nafter\n")) << encoded;
  }
}

// The name shown and the name on disk follow different rules. The shown name is put in upper case
// and may keep folder parts, while the stored name is only what follows the last slash or
// backslash. A parameter after the name, such as SIZE=5, belongs to neither.
TEST_F(MimeAnalysisTest, NamesOfParts) {
  struct Case {
    std::string header;
    std::string shown;
    std::string stored;  // the file's name in the message's folder
  };
  const std::vector<Case> cases = {
      {"Content-Type: application/octet-stream; name=\"C:\\TEMP\\A.TXT\"", "A.TXT", "A.TXT"},
      {"Content-Disposition: attachment; filename=A.DOC; SIZE=5", "A.DOC", "A.DOC"},
      {"Content-Disposition: attachment; filename=\"my report.doc\"", "MY REPORT.DOC", "MY REPORT.DOC"},
      // Folder parts never lead the file out of the message's own folder.
      {"Content-Type: application/octet-stream; name=\"A.B\\..\\..\\X\"", "A.B\\..\\..\\X", "X"},
      {"Content-Type: application/octet-stream; name=\"../../etc/Y.TXT\"", "../../ETC/Y.TXT", "Y.TXT"},
  };
  for (const Case& c : cases) {
    EmailMessage message;
    // QUJD is base64 for ABC, a full group without padding, so the cases differ in their header
    // alone.
    message.GetMailItem().body = Crlf(c.header + "\nContent-Transfer-Encoding: base64\n\nQUJD\n");
    ParseMime(message);
    ASSERT_EQ(message.GetAttachmentCount(), 1) << c.header;
    EXPECT_EQ(message.GetAttachmentName(0), c.shown) << c.header;
    // Only the last component is compared, because the folder in front of it belongs to the
    // message and is not fixed here.
    const std::string path = message.GetAttachmentPath(0);
    EXPECT_EQ(path.substr(path.rfind('/') + 1), c.stored) << c.header;
    EXPECT_EQ(ReadWholeFile(path), "ABC");
  }
}

TEST_F(MimeAnalysisTest, TwoPartsOfOneNameGetTwoFiles) {
  EmailMessage message;
  const std::string part = "Content-Type: application/msword; name=\"report.doc\"\n"
                           "Content-Transfer-Encoding: base64\n\n";
  // The second header follows straight after a blank line with no boundary between, so the parser
  // must recognise a new part by its header alone.
  message.GetMailItem().body = Crlf(part + "Zmlyc3Q=\n\n" + part + "c2Vjb25k\n\n");
  ParseMime(message);
  ASSERT_EQ(message.GetAttachmentCount(), 2);
  EXPECT_EQ(message.GetAttachmentName(0), "REPORT.DOC");
  EXPECT_EQ(message.GetAttachmentName(1), "REPORT.DOC");
  const std::string first = message.GetAttachmentPath(0), second = message.GetAttachmentPath(1);
  EXPECT_EQ(first.substr(first.rfind('/') + 1), "REPORT.DOC");
  // The shown names may repeat but the files may not: the second gets ~1 before its extension, so
  // the first file is not overwritten. Reading both back proves that each kept its own bytes.
  EXPECT_EQ(second.substr(second.rfind('/') + 1), "REPORT~1.DOC");
  EXPECT_EQ(ReadWholeFile(first), "first");
  EXPECT_EQ(ReadWholeFile(second), "second");
}

// Other tests end the encoded lines with a blank line; here the boundary must end them. It may
// neither be decoded as base64 nor be lost from the body.
TEST_F(MimeAnalysisTest, BoundaryRightAfterEncodedLinesEndsThePart) {
  EmailMessage message;
  message.GetMailItem().body = Crlf("--b\nContent-Type: text/plain; name=\"N.TXT\"\n"
                                    "Content-Transfer-Encoding: base64\n\nTm90ZQ==\n--b--\n");
  ParseMime(message);
  ASSERT_EQ(message.GetAttachmentCount(), 1);
  EXPECT_EQ(Attachments(message)[0].bytes, "Note");
  // The blank line left between the boundaries is the one that closed the part's header, since the
  // body has no other.
  EXPECT_EQ(message.GetBody(), Crlf("--b\n\n--b--\n"));
}

// There is no MIME header in this body, so the encoded file has to be found inside plain text, and
// its name comes from the uuencoded text itself.
TEST_F(MimeAnalysisTest, UuencodedFileOfSharutils) {
  EmailMessage message;
  message.GetMailItem().body = Crlf("See the file.\n\n") + Fixture("hello.uue") + Crlf("\nBye.\n");
  ParseMime(message);
  ASSERT_EQ(message.GetAttachmentCount(), 1);
  EXPECT_EQ(message.GetAttachmentName(0), "HELLO.TXT");
  EXPECT_EQ(Attachments(message)[0].bytes, Fixture("hello.txt"));
  // A leading M marks a full line of 45 bytes in uuencode, so finding this piece would mean that
  // encoded lines were left in the text. The next check makes sure that the text after the file
  // was not removed with it.
  EXPECT_EQ(message.GetBody().find("M2&5L"), std::string::npos);
  EXPECT_NE(message.GetBody().find("Bye."), std::string::npos);
}

// The parts carry no transfer encoding; the content type is what announces BinHex. One fixture is
// text and the other binary, and each decoded file must match its original byte for byte.
TEST_F(MimeAnalysisTest, BinHexFilesOfMacutils) {
  for (const std::string name : {"hello", "rand"}) {
    const std::string original = Fixture(name + (name == "hello" ? ".txt" : ".bin"));
    EmailMessage message;
    message.GetMailItem().body = Crlf("Content-Type: application/mac-binhex40; name=\"" + name + ".hqx\"\n\n") +
                                 Fixture(name + ".hqx") + Crlf("\nEnd of message.\n");
    ParseMime(message);
    ASSERT_EQ(message.GetAttachmentCount(), 1) << name;
    EXPECT_EQ(Attachments(message)[0].bytes, original) << name;
    EXPECT_NE(message.GetBody().find("End of message."), std::string::npos);
  }
}

// A part that cannot be decoded whole leaves the body exactly as fetched.
TEST_F(MimeAnalysisTest, DamagedPartsLeaveTheBodyAsFetched) {
  std::string badCrc = Fixture("hello.hqx");
  // BinHex data opens with a colon, so this finds its start. The fixture must contain one, with
  // more than ten characters after it, for the index below to be valid.
  const size_t colon = badCrc.find(':');
  // Choosing between A and B guarantees a real change whatever stood there. Both are legal BinHex
  // characters, so the damage has to be noticed by checking the content and not by the alphabet.
  badCrc[colon + 10] = badCrc[colon + 10] == 'A' ? 'B' : 'A';
  // The first body has a character outside the base64 alphabet, and the second ends with two
  // characters of a group of four. In both, the leading Zm9v would decode well, so a parser that
  // kept partial results would fail here. The last one announces BinHex but holds no data.
  const std::vector<std::pair<std::string, std::string>> bodies = {
      {"truncated base64",
       Crlf("Content-Type: application/octet-stream; name=\"T.BIN\"\nContent-Transfer-Encoding: base64\n\nZm9v!mFy\n")},
      {"cut group", Crlf("Content-Type: application/octet-stream; name=\"T.BIN\"\nContent-Transfer-Encoding: base64\n\nZm9vYm\n")},
      {"binhex with a bad checksum",
       Crlf("Content-Type: application/mac-binhex40; name=\"H.TXT\"\n\n") + badCrc},
      {"binhex without its text", Crlf("Content-Type: application/mac-binhex40; name=\"H.TXT\"\n\nnothing here\n")},
  };
  for (const auto& [what, body] : bodies) {
    EmailMessage message;
    message.GetMailItem().body = body;
    ParseMime(message);
    // Even the part headers must still be there, although a successful run removes them; the whole
    // body is compared for that reason.
    EXPECT_EQ(message.GetBody(), body) << what;
    EXPECT_EQ(message.GetAttachmentCount(), 0) << what;
  }
}

// Running the analysis again on its own result must change nothing. The first run took out the
// header and the encoded line, so the second has no part to find and must not add the attachment
// twice.
TEST_F(MimeAnalysisTest, ASecondRunFindsNothingLeft) {
  EmailMessage message;
  message.GetMailItem().body = Crlf("Content-Type: text/plain; name=\"A.TXT\"\nContent-Transfer-Encoding: base64\n\nQUJD\n\nText.\n");
  ParseMime(message);
  const std::string once = message.GetBody();
  ParseMime(message);
  EXPECT_EQ(message.GetBody(), once);
  EXPECT_EQ(message.GetAttachmentCount(), 1);
}

}  // namespace
