// Files kept after their last close: what the next open finds when the file was
// replaced, changed by another connection or left alone, the owner name asked
// again, and what the engine's stop leaves beside the file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "platform/recordmanager/record_manager.h"
#include "rm_test_support.h"

namespace {

using namespace rmtest;

std::string Definition() { return FileBuilder(40).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build(); }

// Makes a file holding the ids, closed again.
void MakeFile(const std::string& path, const std::vector<int32_t>& ids) {
  ASSERT_EQ(Create(path, Definition(), 0), 0);
  Block pb;
  ASSERT_EQ(Open(pb, path), 0);
  for (int32_t id : ids) ASSERT_EQ(Insert(pb, Rec(id)), 0);
  ASSERT_EQ(Close(pb), 0);
}

std::vector<int32_t> IdsOf(const std::string& path) {
  Block pb;
  if (Open(pb, path) != 0) return {-1};
  std::vector<int32_t> ids = WalkIds(pb, 0);
  Close(pb);
  return ids;
}

TEST(KeptFile, NextOpenSeesWhatIsOnDiskNow) {
  struct Case {
    const char* name;
    void (*change)(const std::string& path, const std::string& other);
    std::vector<int32_t> seen;
  };
  const Case cases[] = {
      {"left alone", [](const std::string&, const std::string&) {}, {1, 2, 3}},
      // A restore puts a file of its own in place under the same name.
      {"replaced by a rename",
       [](const std::string& path, const std::string& other) {
         std::filesystem::rename(other, path);
       },
       {7}},
      {"written by another connection",
       [](const std::string& path, const std::string&) {
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
         sqlite3_exec(db, "DELETE FROM crv_record WHERE pos = 2", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       {1, 3}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.File("a.dat");
    const std::string other = dir.File("b.dat");
    ASSERT_NO_FATAL_FAILURE(MakeFile(path, {1, 2, 3}));
    ASSERT_NO_FATAL_FAILURE(MakeFile(other, {7}));
    ASSERT_EQ(IdsOf(path), (std::vector<int32_t>{1, 2, 3})) << c.name;
    c.change(path, other);
    EXPECT_EQ(IdsOf(path), c.seen) << c.name;
    // Writes after the reopen reach the file that is there now.
    Block pb;
    ASSERT_EQ(Open(pb, path), 0);
    ASSERT_EQ(Insert(pb, Rec(9)), 0);
    ASSERT_EQ(Close(pb), 0);
    EXPECT_EQ(RecordsInDataFileAlone(path), static_cast<int64_t>(c.seen.size()) + 1) << c.name;
  }
}

TEST(KeptFile, AsksTheOwnerNameAtEveryOpen) {
  TempDir dir;
  const std::string path = dir.File("users.dat");
  ASSERT_NO_FATAL_FAILURE(MakeFile(path, {1}));
  Block pb;
  ASSERT_EQ(Open(pb, path), 0);
  std::string name = "Kz7#pQ2w";
  uint32_t length = static_cast<uint32_t>(name.size());
  std::string key = name + '\0';
  ASSERT_EQ(RecordManagerCall(rm::kSetOwner, pb.bytes, name.data(), &length, key.data(), 255,
                              rm::kOwnerNameForAnyAccessEncrypted),
            0);
  ASSERT_EQ(Close(pb), 0);
  const struct {
    const char* owner;
    int status;
  } opens[] = {{"Kz7#pQ2w", 0}, {"Kz7#pQ2x", rm::kStatusInvalidOwner}, {"", rm::kStatusInvalidOwner},
               {"Kz7#pQ2w", 0}};
  for (const auto& open : opens) {
    EXPECT_EQ(Open(pb, path, 0, open.owner), open.status) << '"' << open.owner << '"';
    Close(pb);
  }
}

TEST(KeptFile, StopClosesItAndTakesItsLogAway) {
  TempDir dir;
  const std::string path = dir.File("a.dat");
  ASSERT_NO_FATAL_FAILURE(MakeFile(path, {1, 2}));
  EXPECT_EQ(RecordsInDataFileAlone(path), 2) << "the file alone holds what was written once it is closed";
  uint32_t length = 0;
  ASSERT_EQ(RecordManagerCall(rm::kStop, nullptr, nullptr, &length, nullptr, 0, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
  EXPECT_EQ(IdsOf(path), (std::vector<int32_t>{1, 2}));
}

}  // namespace
