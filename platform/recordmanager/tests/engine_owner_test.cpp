// Owner names: required at open, kept only as a hash, and encrypting the records.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/recordmanager/record_manager.h"
#include "rm_test_support.h"

namespace {

using namespace rmtest;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, so a log
// that is not there adds nothing to a search.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class OwnerName : public OnBothBackends<testing::Test> {};

TEST_P(OwnerName, EncryptedFileOpensOnlyWithItsNameAndHoldsNeitherNameNorText) {
  TempDir dir;
  const std::string path = dir.File("users.dat");
  const std::string owner = "Kz7#pQ2w";
  ASSERT_EQ(Create(path, FileBuilder(64, 512, rm::kFileVariableLength)
                             .Key(rm::kKeyModifiable, {{1, 16, 0, rm::kTypeZString}})
                             .Build()),
            0);
  Block pb;
  ASSERT_EQ(Open(pb, path), 0);
  std::string rec = Record(64);
  Put(&rec, 0, "MASTER");
  // Offset 20 lies outside the key, which covers bytes 0 to 15, so the later search is for text in
  // the record's body.
  Put(&rec, 20, "PLAINTEXT-BEFORE");
  // Written before the owner name is set, so the name's encryption has to cover records already in
  // the file; the second record covers later inserts.
  ASSERT_EQ(Insert(pb, rec), 0);
  ASSERT_EQ(SetOwner(pb, owner, rm::kOwnerNameForAnyAccessEncrypted), 0);
  EXPECT_EQ(SetOwner(pb, owner, rm::kOwnerNameForAnyAccessEncrypted), rm::kStatusOwnerAlreadySet);
  std::string second = Record(64);
  Put(&second, 0, "USER2");
  Put(&second, 20, "PLAINTEXT-AFTER");
  ASSERT_EQ(Insert(pb, second), 0);
  ASSERT_EQ(Close(pb), 0);

  // SQLite may hold written pages in its write-ahead log, so the search takes in both files.
  const std::string disk = FileBytes(path) + FileBytes(path + "-wal");
  EXPECT_EQ(disk.find("PLAINTEXT-BEFORE"), std::string::npos);
  EXPECT_EQ(disk.find("PLAINTEXT-AFTER"), std::string::npos);
  EXPECT_EQ(disk.find(owner), std::string::npos);

  EXPECT_EQ(Open(pb, path), rm::kStatusInvalidOwner);
  // Differs from the owner name only in the case of its last letter.
  EXPECT_EQ(Open(pb, path, 0, "Kz7#pQ2W"), rm::kStatusInvalidOwner);
  ASSERT_EQ(Open(pb, path, 0, owner), 0);
  std::string read, key(16, '\0');
  // Key order puts "MASTER" before "USER2", so the first record is the older one and the last is
  // the newer.
  ASSERT_EQ(Get(pb, rm::kGetFirst, &read, &key, 0), 0);
  EXPECT_EQ(read, rec);
  ASSERT_EQ(Get(pb, rm::kGetNext, &read, &key, 0), 0);
  EXPECT_EQ(read, second);

  // Clearing the owner puts the records back in the clear for every open.
  uint32_t length = 0;
  ASSERT_EQ(RecordManagerCall(rm::kClearOwner, pb.bytes, nullptr, &length, nullptr, 255, 0), 0);
  ASSERT_EQ(Close(pb), 0);
  ASSERT_EQ(Open(pb, path), 0);
  ASSERT_EQ(Get(pb, rm::kGetLast, &read, &key, 0), 0);
  EXPECT_EQ(read, second);
  Close(pb);
}

TEST_P(OwnerName, SettingItNeedsTheFileToItself) {
  TempDir dir;
  const std::string path = dir.File("users.dat");
  ASSERT_EQ(Create(path, FileBuilder(16).Key(0, {{1, 2, rm::kKeyBinary}}).Build()), 0);
  Block pb, other;
  ASSERT_EQ(Open(pb, path), 0);
  ASSERT_EQ(Open(other, path), 0);
  // Refused because the second block still has the file open.
  EXPECT_EQ(SetOwner(pb, "OWNER", rm::kOwnerNameForAnyAccessEncrypted), rm::kStatusFileLocked);
  ASSERT_EQ(Close(other), 0);
  // Reading without the name cannot be combined with encryption. The refusal sets no owner, or the
  // next call would answer that one is already set.
  EXPECT_EQ(SetOwner(pb, "OWNER", rm::kOwnerReadOnlyWithoutNameEncrypted), rm::kStatusInvalidOperation);
  ASSERT_EQ(SetOwner(pb, "OWNER", rm::kOwnerReadOnlyWithoutName), 0);
  // Read-only without the name: reads work, writes are refused.
  ASSERT_EQ(Open(other, path), 0);
  EXPECT_EQ(Insert(other, Record(16)), rm::kStatusAccessDenied);
  // The block that set the name goes on writing without opening the file again.
  ASSERT_EQ(Insert(pb, Record(16)), 0);
  std::string rec;
  EXPECT_EQ(Get(other, rm::kGetFirst, &rec, nullptr, 0), 0);
  Close(other);
  Close(pb);
}

// TEST_P bodies run only for the parameters given here, once per backend.
INSTANTIATE_TEST_SUITE_P(Backends, OwnerName, BothBackends(), BackendName);

}  // namespace
