// Saved lists written and read in chunks, and the chunk operations' edges.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/record_chunks.h"
#include "data/saved_lists.h"
#include "data/tests/records_fixture.h"

namespace {

using records_test::RecordsTest;

// Saves entry lists of several lengths, reads them back and compares the bytes, then tries chunk
// reads and writes at and beyond a record's end. A list is one record, a head followed by its
// items. ReadHead fetches the head by list number and makes that record the current one, and
// ReadEntryListItems and ReadNextRecordChunk go on from there, so the head has to be read first.
// The list file is open for the whole of each test.
class SavedListsTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // An ASSERT that fails in the base class leaves only that function, so without this check the
    // set-up would go on with a half-made fixture.
    if (HasFatalFailure()) return;
    ASSERT_EQ(Open(kSavedListFile), 0);
  }
  void TearDown() override {
    CloseDataFile(kSavedListFile, Main());
    RecordsTest::TearDown();
  }

  static std::vector<EntryKey> Items(uint32_t count) {
    std::vector<EntryKey> items(count);
    for (uint32_t i = 0; i < count; ++i) {
      // The running number makes each item different, so chunks swapped or repeated would show in
      // the byte comparison. The contact numbers alone repeat after seven items.
      CopyTextField(items[i].IDentification, 24, ("ID" + std::to_string(i)).c_str());
      items[i].Contact_Number = static_cast<uint16_t>(i % 7);
    }
    return items;
  }

  // Reads the head of list `number` (just the head: the items follow in chunks).
  int ReadHead(uint16_t number, SavedListRecord* head) {
    char key[256] = {};
    std::memcpy(key, &number, 2);
    uint32_t length = kSavedListHeadSize;
    return GetVariableRecord(rm::kGetEqual, kSavedListFile, head, &length, key, 0, kNoLock, Main());
  }
};

TEST_F(SavedListsTest, ListsOfEverySizeReadBackWhole) {
  // 1,201 items take chunks of 500, 500 and 201.
  for (uint32_t count : {0u, 1u, 500u, 1201u}) {
    SCOPED_TRACE(count);
    std::vector<EntryKey> items = Items(count);
    SavedListRecord head{};
    CopyTextField(head.name, sizeof head.name, "Prospects");
    ASSERT_EQ(SaveEntryList(kSavedListFile, &head, items.data(), count, Main()), 0);

    SavedListRecord back{};
    ASSERT_EQ(ReadHead(head.listNumber, &back), 0);
    EXPECT_EQ(back.itemCount, static_cast<int32_t>(count));
    // An item is 26 bytes, 24 of identification and 2 of contact number, so 1,201 items make
    // 31,226 bytes.
    EXPECT_EQ(back.itemBytes, static_cast<int32_t>(count * 26));
    EXPECT_STREQ(back.name, "Prospects");
    std::vector<EntryKey> read(count);
    ASSERT_EQ(ReadEntryListItems(kSavedListFile, read.data(), count, Main()), 0);
    // An empty vector may return a null pointer from data(), which memcmp must not be given even
    // for zero bytes.
    if (count > 0) EXPECT_EQ(std::memcmp(read.data(), items.data(), count * sizeof(EntryKey)), 0);
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(SavedListsTest, ListOf1201ItemsWalksInChunksFromTheHead) {
  std::vector<EntryKey> items = Items(1201);
  SavedListRecord head{};
  ASSERT_EQ(SaveEntryList(kSavedListFile, &head, items.data(), 1201, Main()), 0);
  EXPECT_EQ(head.itemCount, 1201);
  EXPECT_EQ(head.itemBytes, 31226);
  SavedListRecord back{};
  ASSERT_EQ(ReadHead(head.listNumber, &back), 0);
  // The next-chunk reads continue where the head's read ended.
  std::vector<uint8_t> all;
  std::vector<uint8_t> chunk(kSavedListItemAreaSize);
  for (;;) {
    // Set again on each pass: it goes in as the room in the buffer and comes back as the number of
    // bytes read.
    uint32_t length = static_cast<uint32_t>(chunk.size());
    int status = ReadNextRecordChunk(kSavedListFile, chunk.data(), &length, 0, Main());
    // Appended before the status is looked at, so that bytes arriving together with the end status
    // are counted as well.
    all.insert(all.end(), chunk.begin(), chunk.begin() + length);
    if (status == rm::kStatusInvalidChunkOffset) break;
    ASSERT_EQ(status, 0);
  }
  ASSERT_EQ(all.size(), 31226u);
  EXPECT_EQ(std::memcmp(all.data(), items.data(), all.size()), 0);
  EXPECT_TRUE(boxes_.empty()) << "a read beyond the end is not an error to show";
}

TEST_F(SavedListsTest, ChunkWritesAtAnOffsetAndTruncate) {
  std::vector<EntryKey> items = Items(3);
  SavedListRecord head{};
  ASSERT_EQ(SaveEntryList(kSavedListFile, &head, items.data(), 3, Main()), 0);
  char key[256] = {};
  EntryKey replaced{};
  CopyTextField(replaced.IDentification, 24, "NEW");
  // The items start at byte 100, behind the head, so 100 + 26 is the second item. The write ends
  // at byte 152.
  ASSERT_EQ(WriteRecordChunkAt(kSavedListFile, &replaced, sizeof replaced, key, 0, 100 + 26,
                               Main()),
            0);
  // Cut the record behind the second item: the previous write ended there.
  ASSERT_EQ(TruncateRecordChunks(kSavedListFile, key, 0, Main()), 0);
  std::vector<EntryKey> read(3);
  // Room for three items, 78 bytes, is offered, but only 52 are left. A short read still returns
  // 0, so the length must be checked.
  uint32_t length = 3 * sizeof(EntryKey);
  ASSERT_EQ(ReadRecordChunkAt(kSavedListFile, read.data(), &length, 0, 100, Main()), 0);
  ASSERT_EQ(length, 2 * sizeof(EntryKey));
  EXPECT_STREQ(read[0].IDentification, "ID0");
  EXPECT_STREQ(read[1].IDentification, "NEW");

  // Beyond the end: 103, unreported, and nothing read.
  length = 26;
  EXPECT_EQ(ReadRecordChunkAt(kSavedListFile, read.data(), &length, 0, 5000, Main()),
            rm::kStatusInvalidChunkOffset);
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
