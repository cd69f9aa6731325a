// Chunk writes and reads of long records, as saved lists use them.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/record_manager_layouts.h"
#include "rm_test_support.h"

namespace {

using namespace rmtest;

constexpr uint32_t kItem = 26;

// Every item differs by its number, so a lost or misplaced chunk shows up in a comparison. Item
// 600 is "ENTRY00600", zeros up to byte 24, then 600 % 7 = 5 in the last two bytes.
std::string Item(int n) {
  std::string item(kItem, '\0');
  std::snprintf(item.data(), 24, "ENTRY%05d", n);
  uint16_t contact = static_cast<uint16_t>(n % 7);
  std::memcpy(item.data() + 24, &contact, 2);
  return item;
}

class SavedListFixture : public OpenFileTest {
 protected:
  void SetUp() override {
    // The variable-length flag lets records grow past their fixed 100 bytes, which every chunk
    // test here relies on.
    CreateAndOpen("lists.dat", FileBuilder(100, 4096, rm::kFileVariableLength)
                                   .Key(0, {{9, 2, 0, rm::kTypeAutoIncrement}})
                                   .Key(0, {{1, 4, rm::kKeyBinary}, {5, 4, rm::kKeyBinary}})
                                   .Build());
  }

  // Sends a 20-byte head describing one piece, followed by the bytes themselves. Append and
  // next-in-record ignore the offset, so callers pass 0 for them.
  int WriteChunk(uint32_t subfunction, uint32_t offset, const std::string& bytes) {
    std::string data(20, '\0');
    const uint32_t head[5] = {subfunction, 1, offset, static_cast<uint32_t>(bytes.size()), 0};
    std::memcpy(data.data(), head, 20);
    data += bytes;
    uint32_t length = static_cast<uint32_t>(data.size());
    char key[256] = {};
    return RecordManagerCall(rm::kUpdateChunk, pb.bytes, data.data(), &length, key, 255, 0);
  }
  int ReadChunk(uint32_t subfunction, uint32_t pos, uint32_t offset, uint32_t size, std::string* out) {
    // Request and answer share this buffer, and the answer overwrites the head from byte 0. The 24
    // extra bytes leave room for the 20-byte head however small the piece is.
    std::string data(size + 24, '\0');
    const uint32_t head[5] = {pos, subfunction, 1, offset, size};
    std::memcpy(data.data(), head, 20);
    uint32_t length = size + 24;
    char key[256] = {};
    int status = RecordManagerCall(rm::kGetDirect, pb.bytes, data.data(), &length, key, 255, rm::kGetChunk);
    // Takes the returned length rather than the size asked for, because the last chunk of a record
    // may be shorter.
    out->assign(data.data(), status == 0 ? length : 0);
    return status;
  }
  // Cuts at the intra-record cursor, so the result depends on which chunk was read or written just
  // before.
  int Truncate() {
    const uint32_t data[2] = {rm::kChunkTruncate, 4};
    uint32_t length = 8;
    char key[256] = {};
    return RecordManagerCall(rm::kUpdateChunk, pb.bytes, const_cast<uint32_t*>(data), &length, key, 255, 0);
  }
};

class SavedList : public OnBothBackends<SavedListFixture> {};

TEST_P(SavedList, ItemsOfA1201ItemListGoInChunksAndComeBackInChunks) {
  std::string head = Record(100);
  PutU32(&head, 0, 77);
  Put(&head, 32, "Customers");
  ASSERT_EQ(Insert(pb, head), 0);
  const uint32_t pos = Position(pb);
  std::string items;
  for (int n = 0; n < 1201; ++n) items += Item(n);
  // The intra-record cursor stands behind the inserted 100 bytes.
  for (size_t at = 0; at < items.size(); at += 500 * kItem) {
    // The 31226 bytes go out as 13000, 13000 and 5226. Each write moves the cursor on, so no
    // offset is needed.
    ASSERT_EQ(WriteChunk(rm::kChunkNextInRecord, 0, items.substr(at, 500 * kItem)), 0);
  }
  std::string count(8, '\0');
  const uint32_t numbers[2] = {1201, 1201 * kItem};
  std::memcpy(count.data(), numbers, 8);
  // Overwrites bytes 72 to 79 of the fixed part in place; the record's length must not change, as
  // the size check below confirms.
  ASSERT_EQ(WriteChunk(rm::kChunkDirect, 72, count), 0);

  std::string whole;
  ASSERT_EQ(GetDirect(pb, rm::kGetDirect, pos, &whole, 0), 0);
  ASSERT_EQ(whole.size(), 100u + 31226u);
  EXPECT_EQ(U32(whole, 72), 1201u);
  EXPECT_EQ(U32(whole, 76), 31226u);
  EXPECT_EQ(whole.substr(100), items);

  // Reading the head alone leaves the cursor behind it; the items follow in chunks.
  std::string rec, key(2, '\0');
  // The 100-byte buffer is too short for the whole record, so status 22 is the expected answer,
  // yet the record becomes current with the cursor at byte 100.
  ASSERT_EQ(Get(pb, rm::kGetFirst, &rec, &key, 0, 100), rm::kStatusDataBufferTooShort);
  std::string read;
  std::string chunk;
  int status;
  while ((status = ReadChunk(rm::kChunkNextInRecord, pos, 0, 500 * kItem, &chunk)) == 0) read += chunk;
  // The short third chunk still succeeds; only the fourth read, which starts at the record's end,
  // ends the loop.
  EXPECT_EQ(status, rm::kStatusInvalidChunkOffset) << "reading past the end";
  EXPECT_EQ(read, items);

  // Item 600 starts at 100 + 600 * 26 = 15700, and reading it leaves the cursor at 15726.
  ASSERT_EQ(ReadChunk(rm::kChunkDirect, pos, 100 + 600 * kItem, kItem, &chunk), 0);
  EXPECT_EQ(chunk, Item(600));
  // Offset 31327 is one past the record's end at 31326. The refused read must leave the cursor
  // where it was, since the truncation below counts on it.
  EXPECT_EQ(ReadChunk(rm::kChunkDirect, pos, 100 + 31226 + 1, 10, &chunk), rm::kStatusInvalidChunkOffset);

  // Truncating at the cursor (behind item 600) drops the rest.
  ASSERT_EQ(Truncate(), 0);
  ASSERT_EQ(GetDirect(pb, rm::kGetDirect, pos, &whole, 0), 0);
  EXPECT_EQ(whole.size(), 100u + 601 * kItem);
}

TEST_P(SavedList, AppendAndOffsetWritesAndTheirLimits) {
  std::string head = Record(100);
  ASSERT_EQ(Insert(pb, head), 0);
  const uint32_t pos = Position(pb);
  ASSERT_EQ(WriteChunk(rm::kChunkAppend, 0, "abc"), 0);
  ASSERT_EQ(WriteChunk(rm::kChunkAppend, 0, "def"), 0);
  // The two appends made the record 106 bytes long; offset 101 is the "b" of "abcdef".
  ASSERT_EQ(WriteChunk(rm::kChunkDirect, 101, "X"), 0);
  std::string whole;
  ASSERT_EQ(GetDirect(pb, rm::kGetDirect, pos, &whole, 0), 0);
  EXPECT_EQ(whole.substr(100), "aXcdef");
  // Offset 107 would leave a gap behind byte 106, so the write is refused instead of being padded.
  EXPECT_EQ(WriteChunk(rm::kChunkDirect, 107, "far"), rm::kStatusInvalidChunkOffset)
      << "an offset beyond the record's end";
  ASSERT_EQ(GetDirect(pb, rm::kGetDirect, pos, &whole, 0), 0);
  EXPECT_EQ(whole.size(), 106u) << "a refused chunk changes nothing";

  // A chunk write after another block changed the record is a conflict.
  Block other;
  ASSERT_EQ(Open(other, path), 0);
  std::string rec;
  ASSERT_EQ(GetDirect(other, rm::kGetDirect, pos, &rec, 0), 0);
  // Writes back the bytes just read. Even an update that alters nothing makes the view held by pb
  // out of date, and its next chunk write answers 80.
  ASSERT_EQ(Update(other, rec), 0);
  EXPECT_EQ(WriteChunk(rm::kChunkAppend, 0, "ghi"), rm::kStatusConflict);
  Close(other);
}

// Without this instantiation the TEST_P bodies above would never run.
INSTANTIATE_TEST_SUITE_P(Backends, SavedList, BothBackends(), BackendName);

}  // namespace
