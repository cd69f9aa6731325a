// The record-manager engine beside raw SQLite on the same data: Address Book
// entries of 2,038 bytes with the entry file's eight keys.
//
//   recordmanager_bench [--full | --records <n>] [--keep <folder>] [benchmark flags]
//
// 100,000 records, as the Address Book benchmark's folder (1,000,000 with --full,
// <n> with --records, for a quick check).
// Figures: get first + get next to the end by the name key, 10,000 random get
// equal, an extended get of the whole file with a two-term filter, 100,000
// inserts in groups of 1,000 (as a fill or an import writes), and 5,000 inserts
// each its own commit. Each is measured for the engine and for raw
// SQLite (one table, the same key columns and indexes, WAL) in the same run, the
// reading figures a pass of each side in turn; the run ends with one line per
// figure:
//   RATIO <name> <engine time / raw SQLite time>
// The engine syncs every commit (synchronous FULL: an insert is on the disk when
// its call returns), and raw SQLite runs at the same setting, so each figure is the
// engine's own cost for the same promise; "inserts_durable" waits for the disk at
// every insert on both sides.
// --keep builds the two files in <folder> and leaves them there; a later run with
// the same folder and size uses them again (for profiling one figure with
// --benchmark_filter without building a million records each time).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/record_manager_layouts.h"
#include "bench_entries.h"
#include "pinned_files.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;
using Clock = std::chrono::steady_clock;

constexpr int kInserts = 100000;
constexpr int kInsertsPerGroup = 1000;

// Begins, ends or aborts a group of writes.
int EngineGroupCall(int operation) {
  uint32_t length = 0;
  return RecordManagerCall(operation, nullptr, nullptr, &length, nullptr, 0, 0);
}
// Each one waits for the disk on both sides, so fewer.
constexpr int kDurableInserts = 5000;

int recordCount = 100000;
fs::path workDir;
bool keepFiles = false;
// Both files' pages are locked in memory (PinnedFiles), so no figure need read
// its file through first.
bool filesPinned = false;
std::map<std::string, double> best;     // figure name -> best seconds
std::map<std::string, double> bestCpu;  // the same in processor time

void Note(std::map<std::string, double>& table, const std::string& name, double seconds) {
  auto found = table.find(name);
  if (found == table.end() || seconds < found->second) table[name] = seconds;
}

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

// ---------------------------------------------------------------------------
// The data

std::vector<std::string> records;

// ---------------------------------------------------------------------------
// Raw SQLite side: one table, the key bytes as blobs (text through the same
// table, integers big-endian), an index per key as the engine has.

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, error);
    std::exit(1);
  }
}


struct RawFile {
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;

  void Open(const std::string& path, bool create) {
    sqlite3_open(path.c_str(), &db);
    Exec(db, "PRAGMA journal_mode = WAL");
    Exec(db, "PRAGMA synchronous = FULL");
    Exec(db, "PRAGMA cache_size = -16384");
    Exec(db, ("PRAGMA mmap_size = " + std::to_string(kRecordManagerMappedBytes)).c_str());
    if (create) {
      Exec(db, "CREATE TABLE entry(pos INTEGER PRIMARY KEY, data BLOB NOT NULL, k0 BLOB, k1 BLOB, "
               "k2 BLOB, k3 BLOB, k4 BLOB, k5 BLOB, k6 BLOB, k7 BLOB)");
      Exec(db, "CREATE UNIQUE INDEX e0 ON entry(k0)");
      Exec(db, "CREATE INDEX e1 ON entry(k1, pos)");
      for (int k = 2; k <= 6; ++k) {
        std::string sql = "CREATE INDEX e" + std::to_string(k) + " ON entry(k" + std::to_string(k) +
                          ", pos) WHERE k" + std::to_string(k) + " IS NOT NULL";
        Exec(db, sql.c_str());
      }
      Exec(db, "CREATE UNIQUE INDEX e7 ON entry(k7)");
    }
    sqlite3_prepare_v2(db, "INSERT INTO entry(data, k0, k1, k2, k3, k4, k5, k6, k7) VALUES (?,?,?,?,?,?,?,?,?)",
                       -1, &insert, nullptr);
  }
  void Insert(const std::string& rec) {
    const RawKeys keys(rec);
    sqlite3_bind_blob(insert, 1, rec.data(), static_cast<int>(rec.size()), SQLITE_STATIC);
    for (int k = 0; k < 8; ++k) {
      if (keys.present[k]) {
        sqlite3_bind_blob(insert, 2 + k, keys.value[k].data(), static_cast<int>(keys.value[k].size()),
                          SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(insert, 2 + k);
      }
    }
    if (sqlite3_step(insert) != SQLITE_DONE) {
      std::fprintf(stderr, "raw insert: %s\n", sqlite3_errmsg(db));
      std::exit(1);
    }
    sqlite3_reset(insert);
  }
  void Close() {
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
};

// The shared 200,000-record files, built once.
EngineFile engineFile;
RawFile rawFile;

// The shared files of this size: ".crv" the engine's, ".sqlite" the raw one.
std::string EntriesFile(const char* suffix) {
  return (workDir / ("entries-" + std::to_string(recordCount) + suffix)).string();
}

// Opens the built files, as a program that starts on them does.
void OpenBuiltFiles(const std::string& enginePath, const std::string& rawPath) {
  if (!engineFile.Open(enginePath, false)) {
    std::fprintf(stderr, "cannot open %s\n", enginePath.c_str());
    std::exit(1);
  }
  rawFile.Open(rawPath, false);
}

void BuildFiles() {
  std::mt19937 random(42);
  records.reserve(recordCount);
  for (int i = 0; i < recordCount; ++i) records.push_back(MakeRecord(i, random));
  const std::string enginePath = EntriesFile(".crv"), rawPath = EntriesFile(".sqlite"),
                    built = EntriesFile(".built");
  if (keepFiles && fs::exists(built)) {
    OpenBuiltFiles(enginePath, rawPath);
    return;
  }
  fs::remove(built);
  fs::remove(rawPath);
  if (!engineFile.Open(enginePath, true)) {
    std::fprintf(stderr, "cannot create %s\n", enginePath.c_str());
    std::exit(1);
  }
  // Filled as a fill writes, a commit to each group, so that the build waits for
  // the disk once a group rather than once a record.
  for (size_t i = 0; i < records.size(); ++i) {
    if (i % kInsertsPerGroup == 0) EngineGroupCall(rm::kBeginGroup);
    std::string rec = records[i];
    uint32_t length = kRecordLength;
    if (engineFile.Call(rm::kInsert, rec.data(), &length, 0)) {
      std::fprintf(stderr, "engine insert failed\n");
      std::exit(1);
    }
    if (i % kInsertsPerGroup == kInsertsPerGroup - 1 || i + 1 == records.size()) EngineGroupCall(rm::kEndGroup);
  }
  rawFile.Open(rawPath, true);
  Exec(rawFile.db, "BEGIN");
  for (const std::string& rec : records) rawFile.Insert(rec);
  Exec(rawFile.db, "COMMIT");
  // The raw file is built in one transaction, which leaves a log as large as the
  // file; left in place it would crowd the engine's file out of the system's
  // file cache and time the disk instead of the engines.
  Exec(rawFile.db, "PRAGMA wal_checkpoint(TRUNCATE)");
  if (keepFiles) std::fclose(std::fopen(built.c_str(), "w"));
  // The figures read the files as kept files are read: both sides' connections
  // from the build are closed (the engine keeps a closed file open until it
  // stops) and the files opened again, so that no cache the build grew, nor the
  // memory it was taken from, is timed. Read straight after the build, the walk
  // by a key came out a few hundredths higher than on the same files opened anew.
  engineFile.Close();
  rawFile.Close();
  uint32_t length = 0;
  RecordManagerCall(rm::kStop, nullptr, nullptr, &length, nullptr, 0, 0);
  OpenBuiltFiles(enginePath, rawPath);
}

void RemoveInsertFiles() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(workDir, ignored)) {
    if (entry.path().filename().string().starts_with("inserts-")) fs::remove(entry.path(), ignored);
  }
}

// ---------------------------------------------------------------------------
// Figures

// Reads a file through once, so that each side starts its figure from the same
// state of the system's file cache. Without it the figures time the disk: the
// file built or read last is warm, and on a busy machine the two files of a
// million records do not both stay in the cache.
void Warm(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return;
  std::vector<char> buffer(1 << 20);
  while (std::fread(buffer.data(), 1, buffer.size(), in) == buffer.size()) {
  }
  std::fclose(in);
}

void Time(benchmark::State& state, const std::string& name, const std::function<void()>& work) {
  if (!filesPinned && !name.starts_with("inserts")) Warm(EntriesFile(name.ends_with(".raw") ? ".sqlite" : ".crv"));
  for (auto _ : state) {
    const auto start = Clock::now();
    const double cpuStart = CpuSeconds();
    work();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    Note(best, name, seconds);
    Note(bestCpu, name, CpuSeconds() - cpuStart);
  }
}

void EngineScan(benchmark::State& state) {
  Time(state, "scan.engine", [] {
    const long n = ScanByName(engineFile);
    if (n != recordCount) std::fprintf(stderr, "engine scan saw %ld\n", n);
  });
}

void RawScan(benchmark::State& state) {
  Time(state, "scan.raw", [] {
    std::string data(kRecordLength, '\0');
    sqlite3_stmt* stmt;
    sqlite3_prepare_v2(rawFile.db, "SELECT data FROM entry ORDER BY k1, pos", -1, &stmt, nullptr);
    long n = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::memcpy(data.data(), sqlite3_column_blob(stmt, 0), sqlite3_column_bytes(stmt, 0));
      ++n;
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(n);
  });
}

void EngineGetEqual(benchmark::State& state) {
  const std::vector<int> picks = RandomPicks(recordCount);
  Time(state, "get_equal.engine", [&] { GetEqualByIds(engineFile, picks); });
}

void RawGetEqual(benchmark::State& state) {
  const std::vector<int> picks = RandomPicks(recordCount);
  Time(state, "get_equal.raw", [&] {
    std::string data(kRecordLength, '\0');
    sqlite3_stmt* stmt;
    sqlite3_prepare_v2(rawFile.db, "SELECT data FROM entry WHERE k0 = ?", -1, &stmt, nullptr);
    for (int i : picks) {
      std::string key = EntryId(i) + std::string(3, '\0');
      sqlite3_bind_blob(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (sqlite3_step(stmt) == SQLITE_ROW) {
        std::memcpy(data.data(), sqlite3_column_blob(stmt, 0), sqlite3_column_bytes(stmt, 0));
      } else {
        std::fprintf(stderr, "raw miss\n");
      }
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
  });
}


long expectedPassing = -1;

void EngineExtended(benchmark::State& state) {
  const std::string uc = ExtendedRequest("UC"), eg = ExtendedRequest("EG");
  const uint32_t size = (104 + 6) * kPerCall + 2;
  Time(state, "extended_get.engine", [&] {
    std::string buffer(size, '\0');
    std::string data(kRecordLength, '\0');
    uint32_t length = 100;
    long passing = 0;
    int st = engineFile.Call(rm::kGetFirst, data.data(), &length, 1);
    const std::string* request = &uc;
    while (st == 0 || st == rm::kStatusDataBufferTooShort) {
      std::memcpy(buffer.data(), request->data(), request->size());
      length = size;
      st = engineFile.Call(rm::kExtendedGetNext, buffer.data(), &length, 1);
      if (st != 0 && st != rm::kStatusEndOfFile) break;
      uint16_t count;
      std::memcpy(&count, buffer.data(), 2);
      passing += count;
      request = &eg;
    }
    if (expectedPassing >= 0 && passing != expectedPassing) {
      std::fprintf(stderr, "engine extended get passed %ld, raw %ld\n", passing, expectedPassing);
    }
  });
}

void RawExtended(benchmark::State& state) {
  Time(state, "extended_get.raw", [&] {
    std::string out;
    out.reserve(110 * kPerCall);
    sqlite3_stmt* stmt;
    sqlite3_prepare_v2(rawFile.db, "SELECT pos, data FROM entry ORDER BY k1, pos", -1, &stmt, nullptr);
    long passing = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* rec = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, 1));
      const uint32_t pos = static_cast<uint32_t>(sqlite3_column_int64(stmt, 0));
      if (rec[kType.offset] == '4' && rec[kType.offset + 1] == 0) continue;
      // Signed comparison of mapped bytes, as the collating sequence orders.
      int order = 0;
      for (uint16_t i = 0; i < kName.length && order == 0; ++i) {
        const int a = rec[kName.offset + i] ? static_cast<int8_t>(upper[rec[kName.offset + i]]) : -1000;
        const int b = i == 0 ? static_cast<int8_t>('M') : -1000;
        order = a < b ? -1 : a > b ? 1 : 0;
        if (a == -1000 || b == -1000) break;
      }
      if (order < 0) continue;
      if (out.size() + 110 > 110 * kPerCall) out.clear();
      uint16_t n = 104;
      out.append(reinterpret_cast<const char*>(&n), 2);
      out.append(reinterpret_cast<const char*>(&pos), 4);
      for (Field f : kExtract) out.append(reinterpret_cast<const char*>(rec + f.offset), f.length);
      ++passing;
    }
    sqlite3_finalize(stmt);
    expectedPassing = passing;
  });
}

// `count` inserts into a new file, `perGroup` to a commit; no more than the
// records made, whose keys are unique.
void EngineInsertRun(benchmark::State& state, const std::string& figure, int count, int perGroup) {
  count = std::min(count, recordCount);
  int run = 0;
  Time(state, figure + ".engine", [&] {
    EngineFile file;
    file.Open((workDir / ("inserts-" + figure + std::to_string(run++) + ".crv")).string(), true);
    for (int i = 0; i < count; ++i) {
      if (perGroup > 1 && i % perGroup == 0) EngineGroupCall(rm::kBeginGroup);
      std::string rec = records[i];
      uint32_t length = kRecordLength;
      if (file.Call(rm::kInsert, rec.data(), &length, 0)) std::fprintf(stderr, "engine insert failed\n");
      if (perGroup > 1 && (i % perGroup == perGroup - 1 || i == count - 1)) EngineGroupCall(rm::kEndGroup);
    }
    file.Close();
  });
}

void RawInsertRun(benchmark::State& state, const std::string& figure, int count, int perGroup) {
  count = std::min(count, recordCount);
  int run = 0;
  Time(state, figure + ".raw", [&] {
    RawFile file;
    file.Open((workDir / ("inserts-" + figure + std::to_string(run++) + ".sqlite")).string(), true);
    for (int i = 0; i < count; ++i) {
      if (perGroup > 1 && i % perGroup == 0) Exec(file.db, "BEGIN");
      file.Insert(records[i]);
      if (perGroup > 1 && (i % perGroup == perGroup - 1 || i == count - 1)) Exec(file.db, "COMMIT");
    }
    file.Close();
  });
}

void EngineInserts(benchmark::State& state) { EngineInsertRun(state, "inserts", kInserts, kInsertsPerGroup); }
void RawInserts(benchmark::State& state) { RawInsertRun(state, "inserts", kInserts, kInsertsPerGroup); }
void EngineDurableInserts(benchmark::State& state) { EngineInsertRun(state, "inserts_durable", kDurableInserts, 1); }
void RawDurableInserts(benchmark::State& state) { RawInsertRun(state, "inserts_durable", kDurableInserts, 1); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--full") == 0) {
      recordCount = 1000000;
    } else if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc) {
      recordCount = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
      keepFiles = true;
      workDir = argv[++i];
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  InitUpper();
  char pattern[] = "/tmp/crv-rm-bench-XXXXXX";
  if (keepFiles) {
    fs::create_directories(workDir);
    RemoveInsertFiles();
  } else {
    workDir = mkdtemp(pattern);
  }
  std::printf("building %d records in %s\n", recordCount, workDir.c_str());
  BuildFiles();
  // Both sides' files stay in memory while the figures run; where their pages
  // cannot be locked, each figure reads its file through first.
  PinnedFiles pinned;
  const bool enginePinned = pinned.Pin(EntriesFile(".crv"));
  filesPinned = pinned.Pin(EntriesFile(".sqlite")) && enginePinned;
  std::printf("files kept in memory: %.0f MB%s\n", pinned.Bytes() / 1e6,
              filesPinned ? "" : " (each figure reads its file through first)");

  // The reading figures take turns, one pass of raw SQLite and then one of the
  // engine, five times over: the best of each side then comes from the same
  // stretches of the machine's load, where five passes of one side and then five
  // of the other met different ones (a shared machine's pace moves by a third
  // within a minute).
  const int passes = 5;
  const std::pair<const char*, void (*)(benchmark::State&)> reading[][2] = {
      {{"scan/raw", RawScan}, {"scan/engine", EngineScan}},
      {{"get_equal/raw", RawGetEqual}, {"get_equal/engine", EngineGetEqual}},
      {{"extended_get/raw", RawExtended}, {"extended_get/engine", EngineExtended}},
  };
  for (const auto& figure : reading) {
    for (int pass = 0; pass < passes; ++pass) {
      for (const auto& [name, run] : figure)
        benchmark::RegisterBenchmark(name, run)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark("inserts/raw", RawInserts)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("inserts/engine", EngineInserts)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("inserts_durable/raw", RawDurableInserts)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("inserts_durable/engine", EngineDurableInserts)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  engineFile.Close();
  rawFile.Close();
  std::error_code ignored;
  if (keepFiles) {
    RemoveInsertFiles();
  } else {
    fs::remove_all(workDir, ignored);
  }
  // Processor time first, for reading runs on a busy machine; the RATIO lines
  // (elapsed time) end the output.
  const char* figures[] = {"scan", "get_equal", "extended_get", "inserts", "inserts_durable"};
  for (const char* figure : figures) {
    const std::string name = figure;
    if (bestCpu.count(name + ".engine") && bestCpu.count(name + ".raw")) {
      std::printf("cpu %s %.2f\n", figure, bestCpu[name + ".engine"] / bestCpu[name + ".raw"]);
    }
  }
  for (const char* figure : figures) {
    const std::string name = figure;
    if (best.count(name + ".engine") && best.count(name + ".raw")) {
      std::printf("RATIO %s %.2f\n", figure, best[name + ".engine"] / best[name + ".raw"]);
    }
  }
  return 0;
}
