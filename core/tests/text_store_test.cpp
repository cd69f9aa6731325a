#include "core/text_store.h"

#include "core/tests/text_files_fixture.h"

#include <QBuffer>
#include <fstream>
#include <functional>
#include <string>

namespace text_files_test {
namespace {

using TextStoreTest = ProgramFolderTest;

// Overwrites bytes of a file in place (same file, same size), as another program
// changing it under an open handle would.
void Overwrite(const std::string& path, std::string_view find, std::string_view replacement) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t at = bytes.find(find);
  ASSERT_NE(at, std::string::npos);
  file.seekp(static_cast<std::streamoff>(at));
  file.write(replacement.data(), static_cast<std::streamsize>(replacement.size()));
}

TEST_F(TextStoreTest, NumbersChooseTheirSource) {
  OpenWith();
  struct Case {
    int32_t number;
    const char* text;
  };
  const Case cases[] = {
      {100, "module text 100"},
      {19999, "string 19999"},     // the last number of the string module
      {20000, "resource 20000"},   // the first of the resource module
      {32768, "entry zero"},       // bit 15 alone: entry 0 of the message file
      {32800, "alpha"},
      {0x18000 | 32, "alpha"},     // only the low 15 bits name the entry
      {101, ""},                   // a module without the number: empty text
  };
  for (const Case& c : cases) EXPECT_STREQ(GetText(c.number), c.text) << c.number;
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TextStoreTest, RepeatedLookupIsServedWithoutReadingTheFileAgain) {
  OpenWith();
  const char* first = GetText(32800);
  ASSERT_STREQ(first, "alpha");
  Overwrite(PathOf(kMessageFile), "alpha", "omega");
  EXPECT_STREQ(GetText(100), "module text 100");  // the other buffer
  EXPECT_STREQ(first, "alpha");
  EXPECT_STREQ(GetText(32800), "alpha");
  // Another message number moves the cache on; coming back reads the file.
  EXPECT_STREQ(GetText(32802), "gamma");
  EXPECT_STREQ(GetText(32800), "omega");
}

TEST_F(TextStoreTest, FailedLookupsReportAndAnswerAnEmptyText) {
  struct Case {
    const char* name;
    int32_t number;
    std::string shown;
  };
  const Case cases[] = {
      {"minus one is not a text", -1, "number -1"},
      {"index entry of 0", 32801, "no text"},
      {"beyond the index", 32767 | 0x8000, "short read of " + PathOf(kMessageFile) + ", 4 expected"},
  };
  OpenWith();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    EXPECT_STREQ(GetText(c.number), "");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.shown);
    EXPECT_STREQ(GetText(32802), "gamma");  // the store works on
  }
}

// A damaged or crafted index offset read the header's bytes as a text.
TEST_F(TextStoreTest, IndexOffsetsOutsideTheTextsAreRefused) {
  struct Case {
    const char* name;
    std::function<int32_t(const Extent&)> offset;
    bool short_read;  // else refused before reading
  };
  const Case cases[] = {
      {"back to the banner", [](const Extent& e) { return static_cast<int32_t>(-e.index_start); }, false},
      {"back to the version bytes", [](const Extent&) { return -1; }, false},
      {"the most negative", [](const Extent&) { return INT32_MIN; }, false},
      {"just past the end", [](const Extent& e) { return static_cast<int32_t>(e.size - e.index_start); }, false},
      {"far past the end", [](const Extent&) { return INT32_MAX; }, false},
      {"the last byte", [](const Extent& e) { return static_cast<int32_t>(e.size - e.index_start - 1); }, true},
  };
  const std::string path = PathOf(kMessageFile);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloseTextStore();
    CloseErrorFile();
    WriteTextStore();
    PatchIndex(kMessageFile, 4 * (32800 & 0x7FFF), c.offset(ExtentOf(kMessageFile)));
    ASSERT_EQ(OpenTextStore(), 0);
    ASSERT_EQ(OpenErrorFile(), 0);
    boxes_.clear();
    EXPECT_STREQ(GetText(32800), "");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.short_read ? "short read of " + path + ", 2 expected" : "generic text " + path);
    EXPECT_STREQ(GetText(32802), "gamma");
  }
}

TEST_F(TextStoreTest, FailureThreeLookupsDeepIsSilentAndTheDepthComesBack) {
  // Neither 32879 nor 32880 exists: the report of -1 fails to find its text, that
  // failure's report fails again, and the third failure is swallowed.
  auto messages = kMessages;
  messages.erase(32879);
  messages.erase(32880);
  OpenWith(messages);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    boxes_.clear();
    EXPECT_STREQ(GetText(-1), "");
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_STREQ(GetText(32800), "alpha");
  }
}

TEST_F(TextStoreTest, TextSlots) {
  OpenWith();
  const std::string mine = "caller's text";
  EXPECT_STREQ(GetText(-4), "");  // never set
  SetTextSlot(-4, mine.c_str());
  EXPECT_EQ(GetText(-4), mine.c_str());
  for (const int refused : {-1, -7, 5}) {
    boxes_.clear();
    SetTextSlot(refused, mine.c_str());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "no slot " + std::to_string(refused));
  }
  SetTextSlot(-4, nullptr);
}

std::string Header(std::string_view banner, int major, int minor, int patch,
                   std::string_view signature = std::string_view("\x01\x23\xFA", 3)) {
  std::string bytes(banner);
  bytes += '\x1A';
  bytes += signature;
  for (const int version : {major, minor, patch}) bytes += static_cast<char>(version);
  return bytes;
}

TEST(CheckTextFileHeaderTest, Cases) {
  struct Case {
    const char* name;
    std::string bytes;
    int result;
    int32_t index_start;  // when the result is 0
  };
  const Case cases[] = {
      {"match", Header("Banner\r\n", 2, 1, 0), 0, 15},
      {"index follows a longer file", Header("B", 2, 1, 0) + "index bytes", 0, 8},
      {"0x1A as the 410th byte", Header(std::string(409, 'x'), 2, 1, 0), 0, 416},
      {"0x1A beyond the first 410 bytes", Header(std::string(410, 'x'), 2, 1, 0), -1, 0},
      {"nothing read", "", -3, 0},
      {"no 0x1A", "just a banner", -1, 0},
      {"signature differs", Header("B", 2, 1, 0, "\x01\x23\xFB"), -1, 0},
      {"cut short after the 0x1A", std::string("B\x1A\x01\x23", 4), -1, 0},
      {"major differs", Header("B", 3, 1, 0), -1, 0},
      {"minor differs", Header("B", 2, 2, 0), -2, 0},
      {"patch differs", Header("B", 2, 1, 1), -2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t index_start = -1;
    EXPECT_EQ(CheckTextFileHeader(c.bytes, 2, 1, 0, &index_start), c.result);
    if (c.result == 0) {
      EXPECT_EQ(index_start, c.index_start);
    }
  }
}

TEST(CheckTextFileHeaderTest, VersionBytesCompareAsSignedBytesAndReadFromTheFile) {
  // The backup files use version 102.2.0 through the same check.
  QByteArray bytes = QByteArray::fromStdString(Header("KVZ backup", 102, 2, 0) + "rest");
  QBuffer file(&bytes);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  int32_t index_start = 0;
  EXPECT_EQ(CheckTextFileHeader(file, 102, 2, 0, &index_start), 0);
  EXPECT_EQ(index_start, 17);
}

TEST_F(TextStoreTest, OpenFailsOnAMissingOrDamagedFile) {
  struct Case {
    const char* name;
    const char* file;      // replaced or removed
    std::string bytes;     // empty with remove
    bool remove;
    int result;
    const char* shown;     // null: no box
    const char* unloaded;  // the module named as not loaded, or null
  };
  const Case cases[] = {
      {"message file missing", kMessageFile, "", true, -2, "missing messages", nullptr},
      {"0x1A beyond 410 bytes", kMessageFile, Header(std::string(420, 'x'), 2, 1, 0), false, -3,
       "damaged messages", nullptr},
      {"version 2.2.0", kMessageFile, Header("B", 2, 2, 0), false, -3, "damaged messages", nullptr},
      {"error file's version", kMessageFile, Header("B", 3, 1, 0), false, -3, "damaged messages", nullptr},
      {"empty message file", kMessageFile, "", false, -1, "damaged messages", nullptr},
      // Opened as good, it failed every lookup.
      {"cut right after its header", kMessageFile, Header("B", 2, 1, 0), false, -3, "damaged messages", nullptr},
      {"index entry cut short", kMessageFile, Header("B", 2, 1, 0) + std::string("\x08\0\0", 3), false, -3,
       "damaged messages", nullptr},
      {"string module missing", kStringModuleFile, "", true, -1, nullptr, kStringModuleFile},
      {"string module damaged", kStringModuleFile, "not a module", false, -1, nullptr, kStringModuleFile},
      {"resource module missing", kResourceModuleFile, "", true, -1, nullptr, kResourceModuleFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloseTextStore();
    WriteTextStore();
    if (c.remove) {
      ASSERT_TRUE(QFile::remove(QString::fromStdString(PathOf(c.file))));
    } else {
      WriteBytes(c.file, c.bytes);
    }
    boxes_.clear();
    EXPECT_EQ(OpenTextStore(), c.result);
    if (c.shown) {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, c.shown);
      EXPECT_EQ(boxes_[0].caption, "Info caption");
      EXPECT_STREQ(GetText(100), "");  // the string module was let go again
    } else {
      EXPECT_TRUE(boxes_.empty());
    }
    // Still known once the store is closed: the caller closes it before telling.
    CloseTextStore();
    EXPECT_STREQ(TextStoreModuleNotLoaded(), c.unloaded);
  }
}

TEST_F(TextStoreTest, OpenAgainSkipsWhatIsOpenAndCloseReleasesEverything) {
  OpenWith();
  EXPECT_EQ(OpenTextStore(), 0);
  EXPECT_STREQ(GetText(32800), "alpha");
  CloseTextStore();
  CloseTextStore();
  EXPECT_STREQ(GetText(100), "");
  EXPECT_EQ(OpenTextStore(), 0);
  EXPECT_STREQ(GetText(32802), "gamma");
  EXPECT_EQ(TextStoreModuleNotLoaded(), nullptr);
}

}  // namespace
}  // namespace text_files_test
