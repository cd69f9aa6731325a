// Compound files through the storage layer: trees written to bytes and read back,
// names as the format allows them, and when changes reach the bytes.

#include "platform/ole/compound_storage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ole_test_support.h"
#include "platform/tests/heap_peak.h"

namespace {

// A tree with what a document holds: streams below and above the format's
// small-stream limit (4,096 bytes), an empty stream, an empty storage, storages
// two deep, and class identifiers.
void FillTree(Storage& root) {
  std::vector<uint8_t> large(70000);
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7 + 3);
  ClassId id{};
  for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(0x10 + i);
  ASSERT_EQ(root.SetClassId(id), StorageStatus::kOk);
  ASSERT_EQ(root.WriteStream("Display Name", Bytes(std::string("Offer\0", 6))), StorageStatus::kOk);
  ASSERT_EQ(root.WriteStream("Empty", {}), StorageStatus::kOk);
  ASSERT_EQ(root.WriteStream("Large", large), StorageStatus::kOk);
  Storage* object = root.CreateStorage("DYL Object Storage");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->WriteStream("Contents", Bytes("body")), StorageStatus::kOk);
  id[0] = 0xFE;
  ASSERT_EQ(object->SetClassId(id), StorageStatus::kOk);
  ASSERT_NE(object->CreateStorage("Inner"), nullptr);
  ASSERT_EQ(object->SubStorage("Inner")->WriteStream("Deep", Bytes("x")), StorageStatus::kOk);
  ASSERT_NE(root.CreateStorage("Nothing"), nullptr);
}

TEST(CompoundStorage, TreeSurvivesBytes) {
  Storage tree;
  FillTree(tree);
  if (HasFatalFailure()) return;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(StorageFile::Serialize(tree, &bytes), StorageStatus::kOk);
  // The format's signature: D0 CF 11 E0 A1 B1 1A E1.
  ASSERT_GE(bytes.size(), 512u);
  EXPECT_EQ(bytes[0], 0xD0);
  EXPECT_EQ(bytes[7], 0xE1);
  Storage back;
  ASSERT_EQ(StorageFile::Parse(bytes.data(), bytes.size(), back), StorageStatus::kOk);
  EXPECT_TRUE(back.SameAs(tree));
  EXPECT_EQ(back.StorageNames(), (std::vector<std::string>{"DYL Object Storage", "Nothing"}));
  ASSERT_NE(back.Stream("Empty"), nullptr);
  EXPECT_TRUE(back.Stream("Empty")->empty());
}

TEST(CompoundStorage, BytesThatAreNoCompoundFileAreRefused) {
  const std::vector<std::vector<uint8_t>> cases = {
      {}, Bytes("plain text, not a compound file"), std::vector<uint8_t>(1024, 0)};
  for (const auto& bytes : cases) {
    MemoryLockBytes lockBytes(bytes);
    StorageStatus status = StorageStatus::kOk;
    EXPECT_EQ(StorageFile::Open(lockBytes, StorageMode::kTransacted, &status), nullptr);
    EXPECT_EQ(status, StorageStatus::kNotCompoundFile) << bytes.size();
  }
}

// Regression: stream entries pointing at the same stored data were each read
// whole, so a file of a few megabytes took gigabytes (or ended the program with
// std::bad_alloc). The streams may hold together no more than the file does, and
// the claim is refused before the bytes are taken.
TEST(CompoundStorage, StreamsClaimingMoreThanTheFileHoldsAreRefused) {
  Storage tree;
  ASSERT_EQ(tree.WriteStream("Contents", std::vector<uint8_t>(size_t{1} << 20, 7)), StorageStatus::kOk);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(tree.WriteStream("Alias" + std::to_string(i), {1}), StorageStatus::kOk);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(StorageFile::Serialize(tree, &bytes), StorageStatus::kOk);
  {
    Storage honest;
    ASSERT_EQ(StorageFile::Parse(bytes.data(), bytes.size(), honest), StorageStatus::kOk) << "before the aliasing";
  }
  ASSERT_EQ(AliasStreams(bytes, "Contents", "Alias"), 300);
  StorageStatus status = StorageStatus::kOk;
  const size_t growth = heap_peak::GrowthDuring([&] {
    Storage aliased;
    status = StorageFile::Parse(bytes.data(), bytes.size(), aliased);
  });
  EXPECT_EQ(status, StorageStatus::kOversized);
  if (heap_peak::kWatched) EXPECT_LT(growth, 4 * bytes.size()) << "300 MiB claimed by a file of " << bytes.size();
  MemoryLockBytes lockBytes(bytes);
  EXPECT_EQ(StorageFile::Open(lockBytes, StorageMode::kTransacted, &status), nullptr);
  EXPECT_EQ(status, StorageStatus::kOversized);
  EXPECT_STREQ(StorageStatusText(status), "the document's parts claim more bytes than the document holds");
}

TEST(CompoundStorage, NamesFollowTheFormat) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {{"Contents", true},
                        {std::string(31, 'n'), true},
                        {"\xC3\x84rger \xE2\x82\xAC", true},  // UTF-8: counted in characters
                        {"", false},
                        {std::string(32, 'n'), false},
                        {"a/b", false},
                        {"a\\b", false},
                        {"a:b", false},
                        {"a!b", false}};
  for (const Case& c : cases) {
    Storage storage;
    EXPECT_EQ(storage.WriteStream(c.name, Bytes("v")) == StorageStatus::kOk, c.valid) << c.name;
    EXPECT_EQ(storage.CreateStorage(c.name) != nullptr, c.valid) << c.name;
  }
}

TEST(CompoundStorage, NamesDifferingOnlyInCaseAreOneElement) {
  Storage storage;
  ASSERT_EQ(storage.WriteStream("Contents", Bytes("one")), StorageStatus::kOk);
  ASSERT_EQ(storage.WriteStream("CONTENTS", Bytes("two")), StorageStatus::kOk);
  EXPECT_EQ(storage.StreamNames(), std::vector<std::string>{"CONTENTS"});
  ASSERT_NE(storage.Stream("contents"), nullptr);
  EXPECT_EQ(*storage.Stream("contents"), Bytes("two"));
  // A storage under a stream's name replaces the stream.
  ASSERT_NE(storage.CreateStorage("contents"), nullptr);
  EXPECT_TRUE(storage.StreamNames().empty());
  EXPECT_EQ(storage.Remove("Contents"), StorageStatus::kOk);
  EXPECT_EQ(storage.Remove("Contents"), StorageStatus::kNotFound);
}

TEST(CompoundStorage, TransactedChangesReachTheBytesOnCommit) {
  MemoryLockBytes bytes;
  StorageStatus status;
  auto file = StorageFile::Create(bytes, StorageMode::kTransacted, &status);
  ASSERT_EQ(status, StorageStatus::kOk);
  // A new file is a compound file from the start.
  const std::vector<uint8_t> empty = bytes.bytes();
  ASSERT_NE(StorageFile::Open(bytes, StorageMode::kTransacted, &status), nullptr);

  ASSERT_EQ(file->root().WriteStream("Contents", Bytes("draft")), StorageStatus::kOk);
  EXPECT_TRUE(file->dirty());
  EXPECT_EQ(bytes.bytes(), empty);
  ASSERT_EQ(file->Revert(), StorageStatus::kOk);
  EXPECT_TRUE(file->root().empty());

  ASSERT_EQ(file->root().WriteStream("Contents", Bytes("final")), StorageStatus::kOk);
  ASSERT_EQ(file->Commit(), StorageStatus::kOk);
  EXPECT_FALSE(file->dirty());
  auto reopened = StorageFile::Open(bytes, StorageMode::kTransacted, &status);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(*reopened->root().Stream("Contents"), Bytes("final"));
}

TEST(CompoundStorage, DirectChangesReachTheBytesAtOnce) {
  MemoryLockBytes bytes;
  StorageStatus status;
  auto file = StorageFile::Create(bytes, StorageMode::kDirect, &status);
  ASSERT_NE(file, nullptr);
  Storage* sub = file->root().CreateStorage("Sub");
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->WriteStream("Value", Bytes("now")), StorageStatus::kOk);
  EXPECT_FALSE(file->dirty());
  auto reopened = StorageFile::Open(bytes, StorageMode::kDirect, &status);
  ASSERT_NE(reopened, nullptr);
  // A storage of an opened file commits through it as well.
  Storage* again = reopened->root().SubStorage("Sub");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(*again->Stream("Value"), Bytes("now"));
  ASSERT_EQ(again->WriteStream("Value", Bytes("later")), StorageStatus::kOk);
  auto third = StorageFile::Open(bytes, StorageMode::kDirect, &status);
  EXPECT_EQ(*third->root().SubStorage("Sub")->Stream("Value"), Bytes("later"));
}

// Bytes another user holds: every write is refused as a record lock refuses it.
class HeldLockBytes : public MemoryLockBytes {
 public:
  using MemoryLockBytes::MemoryLockBytes;
  bool held = false;
  StorageStatus WriteAt(uint64_t offset, const void* data, uint32_t count,
                        uint32_t* written) override {
    if (held) return StorageStatus::kAccessDenied;
    return MemoryLockBytes::WriteAt(offset, data, count, written);
  }
  StorageStatus SetSize(uint64_t size) override {
    if (held) return StorageStatus::kAccessDenied;
    return MemoryLockBytes::SetSize(size);
  }
};

TEST(CompoundStorage, AFailureOfTheBytesIsTheCommitsAnswer) {
  HeldLockBytes bytes;
  StorageStatus status;
  auto file = StorageFile::Create(bytes, StorageMode::kTransacted, &status);
  ASSERT_NE(file, nullptr);
  const std::vector<uint8_t> before = bytes.bytes();
  bytes.held = true;
  ASSERT_EQ(file->root().WriteStream("Contents", Bytes("x")), StorageStatus::kOk);
  EXPECT_EQ(file->Commit(), StorageStatus::kAccessDenied);
  EXPECT_TRUE(file->dirty());
  EXPECT_EQ(bytes.bytes(), before);
}

}  // namespace
