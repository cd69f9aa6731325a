// A power cut at any point of a mixed run of writes to a folder on disk: the
// data file opens after it, SQLite finds it whole, every key walks exactly the
// records the file holds, every call that had returned is there, and of the call
// under way at the cut either all is there or nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/recordmanager/record_manager.h"
#include "power_cut_disk.h"
#include "rm_test_support.h"

namespace {

using namespace rmtest;

constexpr uint16_t kCutRecordLength = 400;
constexpr int kCutKeys = 3;
// Where each key's value lies in a record: the id (unique, integer), the name
// (duplicates), the city (duplicates, left out of its key when empty), and the
// note of a supplemental key added and dropped during the run.
constexpr size_t kCutKeyOffset[kCutKeys + 1] = {0, 4, 20, 36};

using CutRecords = std::map<int32_t, std::string>;  // by id

struct CutState {
  CutRecords records;
  int keys = kCutKeys;
  bool operator==(const CutState&) const = default;
};

std::string CutRecord(int32_t id, const std::string& name, const std::string& city, int generation) {
  std::string rec = Le32(id) + Z(name, 16) + Z(city, 16);
  const std::string tail = "generation " + std::to_string(generation) + " of " + std::to_string(id) + "; ";
  while (rec.size() < kCutRecordLength) rec += tail;
  rec.resize(kCutRecordLength);
  return rec;
}

std::string CutDefinition() {
  return FileBuilder(kCutRecordLength)
      .Key(rm::kKeyModifiable, {{1, 4, 0, rm::kTypeInteger}})
      .Key(rm::kKeyDuplicates | rm::kKeyModifiable, {{5, 16, 0, rm::kTypeZString}})
      .Key(rm::kKeyDuplicates | rm::kKeyModifiable | rm::kKeyNullAll, {{21, 16, 0, rm::kTypeZString}})
      .Build();
}

bool HasKey(const std::string& rec, int key) { return key != 2 || rec[kCutKeyOffset[2]] != '\0'; }

// The order a key walks in: the id as a signed integer, the texts bytewise up to
// their end.
bool KeyNotAfter(const std::string& a, const std::string& b, int key) {
  if (key == 0) return static_cast<int32_t>(U32(a, 0)) <= static_cast<int32_t>(U32(b, 0));
  const size_t at = kCutKeyOffset[key];
  return std::strncmp(a.c_str() + at, b.c_str() + at, key == 3 ? 20 : 16) <= 0;
}

std::string Describe(const CutState& state) {
  std::ostringstream out;
  out << state.keys << " keys, " << state.records.size() << " records:";
  for (const auto& [id, rec] : state.records) out << " " << id << "/" << rec.c_str() + 4 << "/" << rec.c_str() + 20;
  return out.str();
}

// Every record of the file in physical order; false when the walk fails.
bool ReadAll(Block& pb, CutRecords* records, std::string* why) {
  std::string rec, key(16, '\0');
  int st = Get(pb, rm::kStepFirst, &rec, &key, 0, kCutRecordLength);
  for (; st == 0; st = Get(pb, rm::kStepNext, &rec, &key, 0, kCutRecordLength)) {
    const int32_t id = static_cast<int32_t>(U32(rec, 0));
    if (!records->emplace(id, rec).second) {
      *why = "id " + std::to_string(id) + " twice";
      return false;
    }
  }
  if (st != rm::kStatusEndOfFile) *why = "the walk in physical order ended with status " + std::to_string(st);
  return st == rm::kStatusEndOfFile;
}

// Whether key `key` walks exactly the records of `records` that have it, in its order.
std::string KeyWalkFault(Block& pb, int key, const CutRecords& records) {
  std::vector<std::string> walked;
  std::string rec, keyBuffer(16, '\0');
  int st = Get(pb, rm::kGetFirst, &rec, &keyBuffer, key, kCutRecordLength);
  for (; st == 0; st = Get(pb, rm::kGetNext, &rec, &keyBuffer, key, kCutRecordLength)) walked.push_back(rec);
  if (st != rm::kStatusEndOfFile) return "ended with status " + std::to_string(st);
  size_t having = 0;
  for (const auto& [id, held] : records) having += HasKey(held, key) ? 1 : 0;
  if (walked.size() != having) return std::to_string(walked.size()) + " records of " + std::to_string(having);
  for (size_t i = 0; i < walked.size(); ++i) {
    const auto found = records.find(static_cast<int32_t>(U32(walked[i], 0)));
    if (found == records.end() || found->second != walked[i] || !HasKey(walked[i], key)) {
      return "a record the file does not hold: " + std::string(walked[i].c_str() + 4);
    }
    if (i > 0 && !KeyNotAfter(walked[i - 1], walked[i], key)) return "out of order at " + std::to_string(i);
  }
  return {};
}

std::string IntegrityOf(const std::string& path) {
  sqlite3* db = nullptr;
  std::string answer = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    answer = "cannot check";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      answer = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close_v2(db);
  return answer;
}

class PowerCut : public testing::Test {
 protected:
  void TearDown() override {
    if (!cutFolder.empty()) std::filesystem::remove_all(cutFolder);
    GroupCall(rm::kAbortGroup);
    Close(pb);
    disk->Stop();
    SetRecordManagerFileLayer("");
    uint32_t length = 0;
    RecordManagerCall(rm::kStop, nullptr, nullptr, &length, nullptr, 0, 0);
  }

  // One unit of the run: calls that end in one promise kept (a call outside a
  // group, or a group's end or abort), and the records after it.
  void Done() {
    acknowledged.push_back(disk->Now());
    states.push_back({model, keys});
  }

  void InsertNew(int32_t id, const std::string& name, const std::string& city) {
    const std::string rec = CutRecord(id, name, city, 1);
    ASSERT_EQ(Insert(pb, rec), 0) << id;
    model[id] = rec;
  }
  // Reads record `id`, lets `change` alter it and writes it back (as its new id
  // when the change gave it one).
  void Change(int32_t id, const std::function<void(std::string*)>& change) {
    std::string rec, key = Le32(id);
    ASSERT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 0, kCutRecordLength), 0) << id;
    change(&rec);
    ASSERT_EQ(Update(pb, rec), 0) << id;
    model.erase(id);
    model[static_cast<int32_t>(U32(rec, 0))] = rec;
  }
  void Remove(int32_t id) {
    std::string rec, key = Le32(id);
    ASSERT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 0, kCutRecordLength), 0) << id;
    ASSERT_EQ(Delete(pb), 0) << id;
    model.erase(id);
  }

  // The supplemental key on the note: added the first time, dropped the next.
  void AddOrDropNoteKey() {
    uint32_t length = 0;
    char keyBuffer[256] = {};
    if (keys == kCutKeys) {
      std::string data =
          FileBuilder::IndexBuffer(rm::kKeyDuplicates | rm::kKeyModifiable, {{37, 20, 0, rm::kTypeZString}});
      length = static_cast<uint32_t>(data.size());
      ASSERT_EQ(RecordManagerCall(rm::kCreateIndex, pb.bytes, data.data(), &length, keyBuffer, 255,
                                  rm::kIndexNextFree),
                0);
      keys = kCutKeys + 1;
    } else {
      ASSERT_EQ(RecordManagerCall(rm::kDropIndex, pb.bytes, nullptr, &length, keyBuffer, 255, kCutKeys), 0);
      keys = kCutKeys;
    }
  }

  // A mixed run of writes from `seed`: single inserts, updates of a record's
  // text and of each of its keys (the id too), deletes, groups ended and
  // aborted, a close and open again now and then (which empties the log into
  // the file), and a key added and later dropped.
  void Run(uint32_t seed, int units) {
    std::mt19937 random(seed);
    const char* names[] = {"Adams", "Baker", "Clark", "Davis", "Evans", "Adams", "Baker"};
    const char* cities[] = {"", "Boston", "Denver", "", "Austin"};
    int32_t next = 1;
    auto insertOne = [&] {
      const int32_t id = next++;
      InsertNew(id, names[random() % 7], cities[random() % 5]);
    };
    auto anyId = [&] {
      auto it = model.begin();
      std::advance(it, random() % model.size());
      return it->first;
    };
    auto changeOne = [&] {
      const int32_t id = anyId();
      const int what = static_cast<int>(random() % 4);
      Change(id, [&](std::string* rec) {
        if (what == 0) Put(rec, 4, Z(names[random() % 7], 16));
        if (what == 1) Put(rec, 20, Z(cities[random() % 5], 16));
        if (what == 2) Put(rec, 0, Le32(1000 + next++));
        Put(rec, 36, Z("changed " + std::to_string(random() % 1000), 20));
      });
    };
    auto writeOne = [&] {
      const int kind = model.size() < 4 ? 0 : static_cast<int>(random() % 3);
      if (kind == 0) insertOne();
      if (kind == 1) changeOne();
      if (kind == 2) Remove(anyId());
    };

    ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);
    for (int i = 0; i < 10; ++i) insertOne();
    ASSERT_EQ(GroupCall(rm::kEndGroup), 0);
    Done();
    for (int unit = 0; unit < units && !HasFatalFailure(); ++unit) {
      const int kind = static_cast<int>(random() % 10);
      if (kind < 6) {
        writeOne();
      } else if (kind < 8) {
        ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);
        for (int n = 0; n < 4; ++n) writeOne();
        ASSERT_EQ(GroupCall(rm::kEndGroup), 0);
      } else if (kind == 8) {
        const CutRecords before = model;
        ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);
        for (int n = 0; n < 3; ++n) writeOne();
        ASSERT_EQ(GroupCall(rm::kAbortGroup), 0);
        model = before;
      } else {
        ASSERT_EQ(Close(pb), 0);
        ASSERT_EQ(Open(pb, path), 0);
      }
      Done();
      if (unit == units / 3 || unit == 2 * units / 3) {
        ASSERT_NO_FATAL_FAILURE(AddOrDropNoteKey());
        Done();
      }
    }
  }

  // Where the files a cut leaves are looked at, emptied: in memory where the
  // system has a memory file system, as the checks' own syncs cost more than
  // all the rest of them on a disk.
  std::string CutFolder() {
    if (cutFolder.empty()) {
      std::string pattern = (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : dir.path()) +
                            std::string("/crv-cut-XXXXXX");
      if (mkdtemp(pattern.data())) cutFolder = pattern;
    }
    for (const auto& entry : std::filesystem::directory_iterator(cutFolder)) std::filesystem::remove(entry);
    return cutFolder;
  }

  // The records of the file as a cut at `cut` leaves it (`fault` says why when
  // it does not open whole).
  CutRecords RecordsAfterCut(size_t cut, uint32_t seed, std::string* fault) {
    const std::string folder = CutFolder();
    disk->WriteCut(cut, seed, folder);
    const std::string file = folder + "/" + std::filesystem::path(path).filename().string();
    CutRecords records;
    Block cutPb;
    if (int status = Open(cutPb, file); status != 0) {
      *fault = "does not open: status " + std::to_string(status);
    } else {
      ReadAll(cutPb, &records, fault);
    }
    Close(cutPb);
    uint32_t length = 0;
    RecordManagerCall(rm::kStop, nullptr, nullptr, &length, nullptr, 0, 0);
    if (fault->empty()) {
      if (std::string integrity = IntegrityOf(file); integrity != "ok") *fault = "integrity check: " + integrity;
    }
    return records;
  }

  // The file as a cut at `cut` leaves it, checked; empty when all is well.
  std::string FaultAfterCut(size_t cut, uint32_t seed) {
    const std::string folder = CutFolder();
    disk->WriteCut(cut, seed, folder);
    const std::string file = folder + "/" + std::filesystem::path(path).filename().string();
    // The units whose calls had all returned must be there; the one under way
    // may be.
    size_t done = 0;
    while (done + 1 < acknowledged.size() && acknowledged[done + 1] <= cut) ++done;
    std::string fault;
    Block cutPb;
    if (int status = Open(cutPb, file); status != 0) return "the file does not open: status " + std::to_string(status);
    CutState state;
    std::string stat;
    if (Stat(cutPb, &stat) != 0) {
      fault = "no stat";
    } else if (ReadAll(cutPb, &state.records, &fault)) {
      state.keys = U16(stat, 4);
      if (U32(stat, 6) != state.records.size()) fault = "the record count is not the records'";
      if (state != states[done] && (done + 1 == states.size() || state != states[done + 1])) {
        fault = "after unit " + std::to_string(done) + " the file holds " + Describe(state) + "\nbut it held " +
                Describe(states[done]);
      }
    }
    const CutRecords& records = state.records;
    if (fault.empty()) {
      for (int key = 0; key < state.keys && fault.empty(); ++key) {
        if (std::string walk = KeyWalkFault(cutPb, key, records); !walk.empty()) {
          fault = "key " + std::to_string(key) + ": " + walk;
        }
      }
    }
    Close(cutPb);
    uint32_t length = 0;
    RecordManagerCall(rm::kStop, nullptr, nullptr, &length, nullptr, 0, 0);
    if (fault.empty()) {
      if (std::string integrity = IntegrityOf(file); integrity != "ok") fault = "integrity check: " + integrity;
    }
    return fault;
  }

  PowerCutDisk* disk = &PowerCutDisk::Start();
  TempDir dir;
  std::string path;
  Block pb;
  CutRecords model;
  int keys = kCutKeys;
  std::vector<size_t> acknowledged;
  std::vector<CutState> states;
  std::string cutFolder;
};

TEST_F(PowerCut, AtAnyPointLeavesAWholeFileWithEveryReturnedCall) {
  SetRecordManagerFileLayer(kPowerCutLayer);
  path = dir.File("cut.dat");
  ASSERT_EQ(Create(path, CutDefinition()), 0);
  ASSERT_EQ(Open(pb, path), 0);
  ASSERT_NO_FATAL_FAILURE(Run(7, 40));
  ASSERT_EQ(Close(pb), 0);
  disk->Stop();
  SetRecordManagerFileLayer("");
  uint32_t length = 0;
  RecordManagerCall(rm::kStop, nullptr, nullptr, &length, nullptr, 0, 0);

  // Points from the first unit's end on (every one or every other), each with a
  // choice of its own of what the writes since the last sync left.
  const size_t from = acknowledged.front(), to = disk->Now();
  ASSERT_GT(to - from, 100u) << "the run wrote too little to cut";
  constexpr size_t kCuts = 200;
  const size_t step = (to - from + kCuts - 1) / kCuts;
  int failures = 0;
  for (size_t cut = from; cut <= to && failures < 3; cut += step) {
    const uint32_t seed = static_cast<uint32_t>(cut * 2654435761u);
    const std::string fault = FaultAfterCut(cut, seed);
    if (!fault.empty()) {
      ADD_FAILURE() << "cut at " << cut << " of " << to << " (seed " << seed << "): " << fault;
      ++failures;
    }
  }
}

// A bulk writer's open (a restore's) does not wait for the disk at each insert:
// a cut while it writes leaves the file whole with the inserts up to some point,
// and once it has closed every one of them survives any cut.
TEST_F(PowerCut, AnAcceleratedOpensInsertsAreAllThereOnceItHasClosed) {
  SetRecordManagerFileLayer(kPowerCutLayer);
  path = dir.File("bulk.dat");
  ASSERT_EQ(Create(path, CutDefinition()), 0);
  ASSERT_EQ(Open(pb, path, rm::kOpenAccelerated), 0);
  const size_t start = disk->Now();
  constexpr int kBulk = 30;
  for (int32_t id = 1; id <= kBulk; ++id) ASSERT_EQ(Insert(pb, CutRecord(id, "Bulk", "", 1)), 0) << id;
  const size_t written = disk->Now();
  // Another open stays, so the close is not the file's last (which empties the
  // log into the file anyway).
  Block reader;
  ASSERT_EQ(Open(reader, path), 0);
  ASSERT_EQ(Close(pb), 0);
  const size_t closed = disk->Now();
  ASSERT_EQ(Close(reader), 0);
  disk->Stop();
  SetRecordManagerFileLayer("");
  uint32_t length = 0;
  RecordManagerCall(rm::kStop, nullptr, nullptr, &length, nullptr, 0, 0);

  auto recordsAfter = [&](size_t cut, uint32_t seed, std::string* fault) {
    const CutRecords records = RecordsAfterCut(cut, seed, fault);
    for (int32_t id = 1; id <= static_cast<int32_t>(records.size()); ++id) {
      if (!records.count(id)) *fault = "insert " + std::to_string(id) + " lost while a later one stayed";
    }
    return records.size();
  };
  std::set<size_t> keptWhileWriting;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::string fault;
    keptWhileWriting.insert(recordsAfter(written, seed, &fault));
    EXPECT_EQ(fault, "") << "cut before the close, seed " << seed;
    const size_t kept = recordsAfter(closed, seed, &fault);
    EXPECT_EQ(fault, "") << "cut after the close, seed " << seed;
    EXPECT_EQ(kept, static_cast<size_t>(kBulk)) << "cut after the close, seed " << seed;
  }
  // Had each insert waited for the disk, no cut could lose one.
  EXPECT_LT(*keptWhileWriting.begin(), static_cast<size_t>(kBulk)) << "the inserts waited for the disk";
  EXPECT_GT(written, start);
}

// An accelerated open does not wait for the disk; an ordinary open of the same
// file beside it in the same process still does: what it wrote and was answered
// survives a cut before the accelerated open closes, on its own or as a group.
TEST_F(PowerCut, AnOrdinaryOpensWritesBesideAnAcceleratedOneWaitForTheDisk) {
  for (const bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "in a group" : "one by one");
    SetRecordManagerFileLayer(kPowerCutLayer);
    path = dir.File(grouped ? "beside-group.dat" : "beside.dat");
    ASSERT_EQ(Create(path, CutDefinition()), 0);
    Block bulk;
    ASSERT_EQ(Open(bulk, path, rm::kOpenAccelerated), 0);
    ASSERT_EQ(Open(pb, path), 0);
    for (int32_t id = 1; id <= 10; ++id) ASSERT_EQ(Insert(bulk, CutRecord(id, "Bulk", "", 1)), 0) << id;
    if (grouped) ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);
    for (int32_t id = 101; id <= 102; ++id) ASSERT_EQ(Insert(pb, CutRecord(id, "Own", "", 1)), 0) << id;
    if (grouped) ASSERT_EQ(GroupCall(rm::kEndGroup), 0);
    const size_t answered = disk->Now();
    // The bulk writer goes on and has not closed when the power goes.
    for (int32_t id = 11; id <= 14; ++id) ASSERT_EQ(Insert(bulk, CutRecord(id, "Bulk", "", 1)), 0) << id;
    const size_t later = disk->Now();
    ASSERT_EQ(Close(pb), 0);
    ASSERT_EQ(Close(bulk), 0);
    disk->Stop();
    SetRecordManagerFileLayer("");
    uint32_t length = 0;
    RecordManagerCall(rm::kStop, nullptr, nullptr, &length, nullptr, 0, 0);

    for (const size_t cut : {answered, later}) {
      for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::string fault;
        const CutRecords records = RecordsAfterCut(cut, seed, &fault);
        EXPECT_EQ(fault, "") << "seed " << seed;
        EXPECT_TRUE(records.count(101) && records.count(102))
            << "the ordinary open's answered inserts lost, cut at " << cut << ", seed " << seed;
      }
    }
    disk = &PowerCutDisk::Start();
  }
}

// The disk itself, under raw SQLite: what a sync made sure of survives every
// cut, and commits that were never synced are lost under some choices and kept
// under others.
TEST(PowerCutDiskItself, KeepsWhatASyncMadeSureOfAndAnyPartOfTheRest) {
  struct Case {
    const char* synchronous;
    bool everyCommitKept;
  };
  for (const Case& c : {Case{"FULL", true}, Case{"OFF", false}}) {
    TempDir dir;
    const std::string path = dir.File("raw.db");
    PowerCutDisk& disk = PowerCutDisk::Start();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kPowerCutLayer),
              SQLITE_OK);
    const std::string setUp =
        std::string("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; ") +
        "CREATE TABLE t(n INTEGER PRIMARY KEY, text BLOB); PRAGMA synchronous = " + c.synchronous;
    ASSERT_EQ(sqlite3_exec(db, setUp.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    for (int n = 1; n <= 20; ++n) {
      const std::string insert = "INSERT INTO t VALUES (" + std::to_string(n) + ", zeroblob(3000))";
      ASSERT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    const size_t end = disk.Now();
    disk.Stop();
    std::set<int> seen;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
      TempDir cut;
      disk.WriteCut(end, seed, cut.path());
      sqlite3* after = nullptr;
      int rows = -1;
      if (sqlite3_open_v2(cut.File("raw.db").c_str(), &after, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_exec(after, "SELECT count(*) FROM t",
                     [](void* out, int, char** values, char**) {
                       *static_cast<int*>(out) = std::atoi(values[0]);
                       return 0;
                     },
                     &rows, nullptr);
      }
      sqlite3_close_v2(after);
      seen.insert(rows);
    }
    sqlite3_close_v2(db);
    if (c.everyCommitKept) {
      EXPECT_EQ(seen, std::set<int>{20}) << c.synchronous;
    } else {
      EXPECT_GT(seen.size(), 1u) << c.synchronous << ": the same under every choice";
      EXPECT_LT(*seen.begin(), 20) << c.synchronous << ": no commit lost";
    }
  }
}

}  // namespace
