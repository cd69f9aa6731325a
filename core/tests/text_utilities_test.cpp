#include "core/memory.h"
#include "core/text_utilities.h"
#include "core/url_encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(Memory, BlocksAreZeroFilledAndKnowTheirSize) {
  struct Case { size_t asked, size; };
  const Case cases[] = {{0, 10}, {1, 1}, {100, 100}, {4096, 4096}};
  for (const auto& c : cases) {
    auto* block = static_cast<unsigned char*>(AllocateMemory(c.asked));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GetMemoryBlockSize(block), c.size);
    for (size_t i = 0; i < c.size; ++i) ASSERT_EQ(block[i], 0) << "byte " << i << " of " << c.asked;
    EXPECT_EQ(FreeMemory(block), 0);
    void* buffer = AllocateBuffer(c.asked);
    EXPECT_EQ(GetMemoryBlockSize(buffer), c.size);
    FreeBuffer(buffer);
  }
  EXPECT_EQ(FreeMemory(nullptr), 0);
  FreeBuffer(nullptr);
  EXPECT_EQ(GetMemoryBlockSize(nullptr), 0u);
}

TEST(Memory, ReallocationKeepsTheBytesAndZeroFillsTheGrowth) {
  auto* block = static_cast<char*>(AllocateMemory(4));
  std::memcpy(block, "abcd", 4);
  block = static_cast<char*>(ReallocateMemory(block, 64));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GetMemoryBlockSize(block), 64u);
  EXPECT_EQ(std::string(block, 4), "abcd");
  for (int i = 4; i < 64; ++i) ASSERT_EQ(block[i], 0) << i;
  block = static_cast<char*>(ReallocateMemory(block, 2));
  EXPECT_EQ(GetMemoryBlockSize(block), 2u);
  EXPECT_EQ(std::string(block, 2), "ab");
  FreeMemory(block);
  void* fresh = ReallocateMemory(nullptr, 8);
  EXPECT_EQ(GetMemoryBlockSize(fresh), 8u);
  FreeMemory(fresh);
}

// A block placed in storage of its owner: it knows its size, freeing it leaves the
// storage alone, and growing or shrinking it moves its bytes to a heap block.
TEST(Memory, PlacedBlocksKnowTheirSizeAndStayWithTheirStorage) {
  alignas(8) unsigned char storage[kPlacedHeaderSize + 16];
  std::memset(storage, 0x5A, sizeof storage);
  EXPECT_EQ(PlaceMemoryBlock(storage, 0), nullptr);
  EXPECT_EQ(PlaceMemoryBlock(nullptr, 4), nullptr);
  auto* block = static_cast<char*>(PlaceMemoryBlock(storage, 16));
  ASSERT_EQ(block, reinterpret_cast<char*>(storage) + PlacedHeaderSize(16));
  EXPECT_EQ(GetMemoryBlockSize(block), 16u);
  std::memcpy(block, "placed bytes....", 16);
  EXPECT_EQ(FreeMemory(block), 0);
  EXPECT_EQ(std::string(block, 16), "placed bytes....");
  EXPECT_EQ(GetMemoryBlockSize(block), 16u);
  for (size_t size : {size_t{6}, size_t{40}}) {
    auto* moved = static_cast<char*>(ReallocateMemory(block, size));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, block);
    EXPECT_EQ(GetMemoryBlockSize(moved), size);
    EXPECT_EQ(std::string(moved, 6), "placed");
    if (size == 40) for (size_t i = 16; i < 40; ++i) ASSERT_EQ(moved[i], 0) << i;
    FreeMemory(moved);
  }
  EXPECT_EQ(std::string(block, 16), "placed bytes....");
}

// A placed block's header is read byte-wise: storage at any alignment holds a
// block that knows its size and is left alone by FreeMemory; the header takes
// only the bytes in front of the block, so the owner's bytes before it stay.
// Heap blocks of the same sizes are not taken for placed ones.
TEST(Memory, PlacedBlocksTakeStorageOfAnyAlignment) {
  for (size_t offset = 0; offset < 8; ++offset) {
    // Each side of the two-byte header's limit, and the four-byte header's.
    for (size_t size : {size_t{1}, size_t{7}, size_t{300}, kShortPlacedLimit - 1, kShortPlacedLimit,
                        size_t{100000}}) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << ", size " << size);
      std::vector<unsigned char> storage(16 + kPlacedHeaderSize + size, 0xA5);
      auto* block = static_cast<unsigned char*>(PlaceMemoryBlock(storage.data() + 8 + offset, size));
      ASSERT_EQ(block, storage.data() + 8 + offset + PlacedHeaderSize(size));
      EXPECT_EQ(GetMemoryBlockSize(block), size);
      EXPECT_EQ(FreeMemory(block), 0);
      for (size_t i = 0; i < 8 + offset; ++i) ASSERT_EQ(storage[i], 0xA5) << i;
      void* heap = AllocateMemory(size);
      ASSERT_NE(heap, nullptr);
      EXPECT_EQ(GetMemoryBlockSize(heap), size);
      void* grown = ReallocateMemory(heap, size + 5);
      ASSERT_NE(grown, nullptr);
      EXPECT_EQ(GetMemoryBlockSize(grown), size + 5);
      FreeMemory(grown);
    }
  }
  unsigned char storage[kPlacedHeaderSize + 4] = {};
  EXPECT_EQ(PlaceMemoryBlock(storage, size_t{1} << 30), nullptr);
  EXPECT_NE(PlaceMemoryBlock(storage, (size_t{1} << 30) - 1), nullptr);
}

TEST(Memory, CopyBytesHandlesOverlap) {
  char text[] = "abcdefgh";
  EXPECT_EQ(CopyBytes(text + 2, text, 5), 5u);
  EXPECT_STREQ(text, "ababcdeh");
  char back[] = "abcdefgh";
  CopyBytes(back, back + 3, 5);
  EXPECT_STREQ(back, "defghfgh");
}

TEST(Texts, CopySingleLineTurnsControlCharactersIntoBlanks) {
  struct Case { const char* from; const char* line; };
  const Case cases[] = {
      {"one\r\ntwo", "one two"},   {"one\ntwo", "one two"},        {"a\r\rb", "a  b"},
      {"a\r\n\r\nb", "a  b"},      {"\tx\x1F", " x "},             {"a\r", "a "},
      {"M\xFCller \x80", "M\xFCller \x80"},  // code page bytes are no controls
      {"", ""},
  };
  for (const auto& c : cases) {
    char line[64];
    CopySingleLine(line, c.from);
    EXPECT_STREQ(line, c.line) << c.from;
    char appended[64] = "x:";
    AppendSingleLine(appended, c.from);
    EXPECT_EQ(std::string(appended), std::string("x:") + c.line);
  }
}

TEST(Texts, SplitNextTokenKeepsEmptyTokens) {
  struct Case { const char* text; const char* delimiters; std::vector<std::string> tokens; };
  const Case cases[] = {
      {"a,,b", ",", {"a", "", "b"}},
      {",a", ",", {"", "a"}},
      {"a,", ",", {"a"}},
      {"", ",", {}},
      {"a;b,c", ",;", {"a;b", "c"}},  // only the first delimiter character counts
  };
  for (const auto& c : cases) {
    std::string buffer = c.text;
    std::vector<std::string> tokens;
    for (char* token = SplitNextToken(buffer.data(), c.delimiters); token != nullptr;
         token = SplitNextToken(nullptr, c.delimiters)) {
      tokens.emplace_back(token);
    }
    EXPECT_EQ(tokens, c.tokens) << c.text;
    EXPECT_EQ(SplitNextToken(nullptr, c.delimiters), nullptr) << "stays at the end";
  }
}

TEST(Texts, DoubleAmpersandsNeverCutsAnEscape) {
  struct Case { const char* text; size_t size; const char* out; };
  const Case cases[] = {
      {"Smith & Sons", 32, "Smith && Sons"}, {"&&", 32, "&&&&"}, {"A&B", 3, "A"},
      {"AB&", 4, "AB"},                      {"AB&", 5, "AB&&"}, {"ABC", 2, "A"},
  };
  for (const auto& c : cases) {
    char out[32];
    DoubleAmpersands(c.text, out, c.size);
    EXPECT_STREQ(out, c.out) << c.text << " in " << c.size;
  }
}

TEST(Texts, FindAndAppend) {
  const char* text = "Hello World";
  EXPECT_EQ(FindSubstring(text, "World"), text + 6);
  EXPECT_EQ(FindSubstring(text, "world"), nullptr);
  EXPECT_EQ(FindSubstring(text, ""), text);
  char buffer[16] = "ab";
  AppendTextN(buffer, "cdef", 2);
  EXPECT_STREQ(buffer, "abcd");
  AppendTextN(buffer, "xy", 10);
  EXPECT_STREQ(buffer, "abcdxy");
}

TEST(UrlEncoding, EscapesTheListedCharactersInLowerCaseHex) {
  struct Case { const char* text; size_t size; const char* out; };
  // Escapes worked out with Python: "%%%02x" % ord(c).
  const Case cases[] = {
      {"John Smith@example.com", 64, "John%20Smith%40example%2ecom"},
      {"a\"b\\c", 64, "a%20b%20c"},
      {"!#$%&'()*+,-./:;<=>?@_", 128,
       "%21%23%24%25%26%27%28%29%2a%2b%2c%2d%2e%2f%3a%3b%3c%3d%3e%3f%40%5f"},
      {"Az09~^`{}|[]", 64, "Az09~^`{}|[]"},
      {"caf\xE9", 64, "caf\xE9"},
      // The copy stops before an escape that does not fit; size counts the NUL.
      {"a b", 3, "a"},
      {"a b", 4, "a"},
      {"a b", 5, "a%20"},
      {"a b", 6, "a%20b"},
      {"ab", 2, "a"},
      {"", 8, ""},
  };
  for (const auto& c : cases) {
    char out[128];
    UrlEncode(out, c.text, c.size);
    EXPECT_STREQ(out, c.out) << c.text << " in " << c.size;
  }
}

// Fault guarded: names sent to web searches kept quotes, backslashes, non-ASCII
// letters and & ; = unescaped, and a double quote turned into a blank.
TEST(UrlEncoding, FullyEncodedValuesKeepOnlyLettersAndDigitsAndStopBeforeACutEscape) {
  const struct {
    const char* text;
    size_t limit;
    const char* out;
  } cases[] = {
      {"Smith & Sons", 64, "Smith%20%26%20Sons"},
      {"a\"b\\c", 64, "a%22b%5cc"},
      {"x=1;y", 64, "x%3d1%3by"},
      {"caf\xE9~", 64, "caf%e9%7e"},
      {"{}[]|^`", 64, "%7b%7d%5b%5d%7c%5e%60"},
      {"\x01\x7f", 64, "%01%7f"},
      // An escape that would pass the limit is left out whole.
      {"ab c", 4, "ab"},
      {"ab c", 5, "ab%20"},
      {"ab c", 6, "ab%20c"},
      {"%", 2, ""},
      {"", 8, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncodeFully(c.text, c.limit), c.out) << c.text << " within " << c.limit;
}

}  // namespace
