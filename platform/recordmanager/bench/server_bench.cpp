// The record-manager engine on a server folder beside raw libpq running the same
// queries on the same server: Address Book entries of 2,038 bytes with the entry
// file's eight keys, on a throw-away PostgreSQL server this program starts.
//
//   recordmanager_server_bench [--full] [benchmark flags]
//
// 100,000 records (1,000,000 with --full). Figures: get first + get next to the
// end by the name key (scan), 10,000 random get equal, an extended get of the
// whole file by the name key with a two-term filter, List All (an extended step
// through every record, as the Address Book's list reads it), 20,000 inserts one
// by one and 20,000 a thousand to a group (five runs of each side, taking turns).
// The raw side is one table with the same key columns and indexes, read and
// written by the plain statements a hand-written client would send. The run ends
// with one line per figure:
//   RATIO <name> <engine time / raw libpq time>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_entries.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/tests/test_server.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;
using Clock = std::chrono::steady_clock;

constexpr int kInserts = 10000;
constexpr int kInsertTurns = 13;  // the first a warm-up

int recordCount = 100000;
fs::path workDir;
std::map<std::string, double> best;
std::vector<std::string> records;
PGconn* raw = nullptr;

void Note(const std::string& name, double seconds) {
  if (name.empty()) return;  // a warm-up run
  auto found = best.find(name);
  if (found == best.end() || seconds < found->second) best[name] = seconds;
}

// Times `work` once per iteration; `after` (when given) follows each, untimed.
void Time(benchmark::State& state, const std::string& name, const std::function<void()>& work,
          const std::function<void()>& after = nullptr) {
  for (auto _ : state) {
    const auto start = Clock::now();
    work();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    Note(name, seconds);
    if (after) after();
  }
}

void Check(PGresult* result, const char* what) {
  const ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "%s: %s\n", what, PQresultErrorMessage(result));
    std::exit(1);
  }
}

void Exec(const std::string& sql) {
  PGresult* result = PQexec(raw, sql.c_str());
  Check(result, sql.c_str());
  PQclear(result);
}

EngineFile engineFile;

// The raw table of `name` in the schema "raw".
void CreateRawTable(const std::string& name) {
  const std::string table = "raw." + name;
  Exec("CREATE TABLE " + table + "(pos bigserial PRIMARY KEY, data bytea NOT NULL, k0 bytea, k1 bytea, "
       "k2 bytea, k3 bytea, k4 bytea, k5 bytea, k6 bytea, k7 bytea)");
  Exec("CREATE UNIQUE INDEX ON " + table + "(k0)");
  Exec("CREATE INDEX ON " + table + "(k1, pos)");
  for (int k = 2; k <= 6; ++k) {
    const std::string c = "k" + std::to_string(k);
    Exec("CREATE INDEX ON " + table + "(" + c + ", pos) WHERE " + c + " IS NOT NULL");
  }
  Exec("CREATE UNIQUE INDEX ON " + table + "(k7)");
  Exec("PREPARE insert_" + name + " AS INSERT INTO " + table +
       "(data, k0, k1, k2, k3, k4, k5, k6, k7) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)");
}

void RawInsert(const std::string& name, const std::string& rec) {
  const RawKeys keys(rec);
  const char* values[9] = {rec.data()};
  int lengths[9] = {static_cast<int>(rec.size())};
  int formats[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (int k = 0; k < 8; ++k) {
    values[k + 1] = keys.present[k] ? keys.value[k].data() : nullptr;
    lengths[k + 1] = static_cast<int>(keys.value[k].size());
  }
  PGresult* result = PQexecPrepared(raw, ("insert_" + name).c_str(), 9, values, lengths, formats, 1);
  Check(result, "raw insert");
  PQclear(result);
}

// A query whose rows come in one by one, as a client reading a whole table does.
void EachRow(const std::string& sql, const std::function<void(PGresult*)>& row) {
  if (!PQsendQueryParams(raw, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1) ||
      !PQsetSingleRowMode(raw)) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), PQerrorMessage(raw));
    std::exit(1);
  }
  while (PGresult* result = PQgetResult(raw)) {
    if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) row(result);
    else Check(result, sql.c_str());
    PQclear(result);
  }
}

void BuildFiles() {
  std::mt19937 random(42);
  records.reserve(recordCount);
  for (int i = 0; i < recordCount; ++i) records.push_back(MakeRecord(i, random));
  if (!engineFile.Open((workDir / "ENTRIES.CRV").string(), true)) {
    std::fprintf(stderr, "cannot create the engine's file\n");
    std::exit(1);
  }
  for (std::string rec : records) {
    uint32_t length = kRecordLength;
    if (engineFile.Call(rm::kInsert, rec.data(), &length, 0)) {
      std::fprintf(stderr, "engine insert failed\n");
      std::exit(1);
    }
  }
  Exec("CREATE SCHEMA raw");
  CreateRawTable("entry");
  Exec("BEGIN");
  for (const std::string& rec : records) RawInsert("entry", rec);
  Exec("COMMIT");
  Exec("VACUUM ANALYZE");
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
    EachRow("SELECT data FROM raw.entry ORDER BY k1, pos", [&](PGresult* r) {
      std::memcpy(data.data(), PQgetvalue(r, 0, 0), PQgetlength(r, 0, 0));
    });
  });
}

void EngineGetEqual(benchmark::State& state) {
  const std::vector<int> picks = RandomPicks(recordCount);
  Time(state, "get_equal.engine", [&] { GetEqualByIds(engineFile, picks); });
}

void RawGetEqual(benchmark::State& state) {
  const std::vector<int> picks = RandomPicks(recordCount);
  Exec("PREPARE get_equal AS SELECT data FROM raw.entry WHERE k0 = $1");
  Time(state, "get_equal.raw", [&] {
    std::string data(kRecordLength, '\0');
    for (int i : picks) {
      const std::string key = EntryId(i) + std::string(3, '\0');
      const char* values[] = {key.data()};
      const int lengths[] = {static_cast<int>(key.size())};
      const int formats[] = {1};
      PGresult* r = PQexecPrepared(raw, "get_equal", 1, values, lengths, formats, 1);
      if (PQntuples(r) == 1) std::memcpy(data.data(), PQgetvalue(r, 0, 0), PQgetlength(r, 0, 0));
      else std::fprintf(stderr, "raw miss\n");
      PQclear(r);
    }
  });
  Exec("DEALLOCATE get_equal");
}

// Every answer of an extended get from the first record of `keyNumber` (-1: a
// step in physical order) to the end; the records passed.
long EngineExtendedWalk(const std::string& first, const std::string& next, int keyNumber) {
  const uint32_t size = (104 + 6) * kPerCall + 2;
  std::string buffer(size, '\0');
  std::string data(kRecordLength, '\0');
  uint32_t length = kRecordLength;
  long passing = 0;
  int st = keyNumber >= 0 ? engineFile.Call(rm::kGetFirst, data.data(), &length, keyNumber)
                          : engineFile.Call(rm::kStepFirst, data.data(), &length, 0);
  const std::string* request = &first;
  const int op = keyNumber >= 0 ? rm::kExtendedGetNext : rm::kExtendedStepNext;
  while (st == 0 || st == rm::kStatusDataBufferTooShort) {
    std::memcpy(buffer.data(), request->data(), request->size());
    length = size;
    st = engineFile.Call(op, buffer.data(), &length, keyNumber >= 0 ? keyNumber : 0);
    if (st != 0 && st != rm::kStatusEndOfFile) break;
    uint16_t count;
    std::memcpy(&count, buffer.data(), 2);
    passing += count;
    request = &next;
  }
  return passing;
}

// The raw side of the same: rows in the order asked, each passed through the
// filter (when given) and its fields extracted into an answer buffer.
long RawExtendedWalk(const std::string& sql, bool filtered) {
  std::string out;
  out.reserve(110 * kPerCall);
  long passing = 0;
  EachRow(sql, [&](PGresult* r) {
    const auto* rec = reinterpret_cast<const uint8_t*>(PQgetvalue(r, 0, 1));
    const uint32_t pos = static_cast<uint32_t>(std::strtoul(PQgetvalue(r, 0, 0), nullptr, 10));
    if (filtered) {
      if (rec[kType.offset] == '4' && rec[kType.offset + 1] == 0) return;
      int order = 0;
      for (uint16_t i = 0; i < kName.length && order == 0; ++i) {
        const int a = rec[kName.offset + i] ? static_cast<int8_t>(upper[rec[kName.offset + i]]) : -1000;
        const int b = i == 0 ? static_cast<int8_t>('M') : -1000;
        order = a < b ? -1 : a > b ? 1 : 0;
        if (a == -1000 || b == -1000) break;
      }
      if (order < 0) return;
    }
    if (out.size() + 110 > 110 * kPerCall) out.clear();
    uint16_t n = 104;
    out.append(reinterpret_cast<const char*>(&n), 2);
    out.append(reinterpret_cast<const char*>(&pos), 4);
    for (Field f : kExtract) out.append(reinterpret_cast<const char*>(rec + f.offset), f.length);
    ++passing;
  });
  return passing;
}

long rawPassing = -1;

void EngineExtended(benchmark::State& state) {
  const std::string uc = ExtendedRequest("UC"), eg = ExtendedRequest("EG");
  Time(state, "extended_get.engine", [&] {
    const long passing = EngineExtendedWalk(uc, eg, 1);
    if (rawPassing >= 0 && passing != rawPassing) {
      std::fprintf(stderr, "engine extended get passed %ld, raw %ld\n", passing, rawPassing);
    }
  });
}

void RawExtended(benchmark::State& state) {
  Time(state, "extended_get.raw", [] {
    // The position goes as text: the plain client's way of reading a number.
    rawPassing = RawExtendedWalk("SELECT pos::text, data FROM raw.entry ORDER BY k1, pos", true);
  });
}

void EngineListAll(benchmark::State& state) {
  const std::string uc = ExtendedRequest("UC", false), eg = ExtendedRequest("EG", false);
  Time(state, "list_all.engine", [&] {
    const long listed = EngineExtendedWalk(uc, eg, -1);
    if (listed != recordCount) std::fprintf(stderr, "engine listed %ld\n", listed);
  });
}

void RawListAll(benchmark::State& state) {
  Time(state, "list_all.raw", [] {
    RawExtendedWalk("SELECT pos::text, data FROM raw.entry ORDER BY pos", false);
  });
}

// 10,000 inserts into a new file, `perGroup` to a group (one server transaction
// each, as a restore or a transfer writes), or each on its own (0). Each run
// writes a file of its own; once timed, its records go (a file made again
// empty, a table dropped), so that the turns do not fill the server's disk.
// Each side's first run warms the server up for it and is not counted: the
// first of a side was up to a fifth slower or quicker than the rest.
std::map<std::string, int> runs;

std::string Counted(const std::string& name) { return runs[name]++ ? name : std::string(); }

void EngineInsertRun(benchmark::State& state, const std::string& figure, int perGroup) {
  std::string path;
  Time(state, Counted(figure + ".engine"), [&] {
    path = (workDir / (figure + std::to_string(runs[figure]++) + ".CRV")).string();
    EngineFile file;
    file.Open(path, true);
    uint8_t scratch[kPositionBlockSize] = {};
    uint32_t none = 0;
    for (int i = 0; i < kInserts; ++i) {
      if (perGroup && i % perGroup == 0) RecordManagerCall(rm::kBeginGroup, scratch, nullptr, &none, nullptr, 0, 0);
      std::string rec = records[i % records.size()];
      uint32_t length = kRecordLength;
      if (file.Call(rm::kInsert, rec.data(), &length, 0)) std::fprintf(stderr, "engine insert failed\n");
      if (perGroup && (i % perGroup == perGroup - 1 || i + 1 == kInserts)) {
        RecordManagerCall(rm::kEndGroup, scratch, nullptr, &none, nullptr, 0, 0);
      }
    }
    file.Close();
  }, [&] {
    EngineFile emptied;
    emptied.Open(path, true);
    emptied.Close();
  });
}

void RawInsertRun(benchmark::State& state, const std::string& figure, int perGroup) {
  std::string name;
  Time(state, Counted(figure + ".raw"), [&] {
    name = figure + std::to_string(runs[figure]++);
    CreateRawTable(name);
    for (int i = 0; i < kInserts; ++i) {
      if (perGroup && i % perGroup == 0) Exec("BEGIN");
      RawInsert(name, records[i % records.size()]);
      if (perGroup && (i % perGroup == perGroup - 1 || i + 1 == kInserts)) Exec("COMMIT");
    }
  }, [&] {
    Exec("DROP TABLE raw." + name);
    Exec("DEALLOCATE insert_" + name);
  });
}

constexpr int kPerGroup = 1000;

void EngineInserts(benchmark::State& state) { EngineInsertRun(state, "inserts", 0); }
void RawInserts(benchmark::State& state) { RawInsertRun(state, "inserts", 0); }
void EngineGroupInserts(benchmark::State& state) { EngineInsertRun(state, "group_inserts", kPerGroup); }
void RawGroupInserts(benchmark::State& state) { RawInsertRun(state, "group_inserts", kPerGroup); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--full") == 0) recordCount = 1000000;
    else args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  InitUpper();

  std::string why;
  rmtest::TestServer* server = rmtest::TestServer::Get(&why);
  if (!server) {
    std::fprintf(stderr, "no server: %s\n", why.c_str());
    return 1;
  }
  char pattern[] = "/tmp/crv-rm-server-bench-XXXXXX";
  workDir = mkdtemp(pattern);
  const std::string folder = server->NewFolderText();
  std::ofstream(workDir / kRecordManagerServerFile) << folder;
  const std::string port = std::to_string(server->port());
  const char* keys[] = {"host", "port", "dbname", "user", "sslmode", nullptr};
  const char* values[] = {"127.0.0.1", port.c_str(), "postgres", "crv", "disable", nullptr};
  raw = PQconnectdbParams(keys, values, 0);
  if (PQstatus(raw) != CONNECTION_OK) {
    std::fprintf(stderr, "raw connection: %s\n", PQerrorMessage(raw));
    return 1;
  }
  // The plain client stores its records with the server's quickest compression
  // too, so that the figures weigh our code, not a setting.
  Exec("SELECT set_config('default_toast_compression', 'lz4', false) FROM pg_settings "
       "WHERE name = 'default_toast_compression' AND 'lz4' = ANY(enumvals)");
  std::printf("building %d records on the server\n", recordCount);
  BuildFiles();

  const int passes = 7;
  auto add = [&](const char* name, void (*run)(benchmark::State&), int iterations) {
    benchmark::RegisterBenchmark(name, run)->Iterations(iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
  };
  add("scan/raw", RawScan, passes);
  add("scan/engine", EngineScan, passes);
  add("get_equal/raw", RawGetEqual, passes);
  add("get_equal/engine", EngineGetEqual, passes);
  add("extended_get/raw", RawExtended, passes);
  add("extended_get/engine", EngineExtended, passes);
  add("list_all/raw", RawListAll, passes);
  add("list_all/engine", EngineListAll, passes);
  // The inserts' sides take turns, one run each, so that a busy moment of the
  // computer falls on one run of a side rather than on all of them.
  for (int turn = 0; turn < kInsertTurns; ++turn) {
    add("inserts/raw", RawInserts, 1);
    add("inserts/engine", EngineInserts, 1);
  }
  for (int turn = 0; turn < kInsertTurns; ++turn) {
    add("group_inserts/raw", RawGroupInserts, 1);
    add("group_inserts/engine", EngineGroupInserts, 1);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  engineFile.Close();
  uint8_t scratch[kPositionBlockSize] = {};
  uint32_t length = 0;
  RecordManagerCall(rm::kStop, scratch, nullptr, &length, nullptr, 0, 0);
  PQfinish(raw);
  std::error_code ignored;
  fs::remove_all(workDir, ignored);
  for (const char* figure : {"scan", "get_equal", "extended_get", "list_all", "inserts", "group_inserts"}) {
    const std::string name = figure;
    if (best.count(name + ".engine") && best.count(name + ".raw")) {
      std::printf("RATIO server_%s %.2f\n", figure, best[name + ".engine"] / best[name + ".raw"]);
    }
  }
  return 0;
}
