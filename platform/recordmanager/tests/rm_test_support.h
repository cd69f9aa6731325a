#pragma once
// Helpers for the engine's tests: temporary folders, create buffers, and short
// forms of the call entry.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/recordmanager/record_manager.h"

namespace rmtest {

// Where the tests' folders are: a directory of data files on this computer, or
// a server folder on the tests' own throw-away server (test_server.h).
enum class Backend { kDisk, kServer };
// The kind of folder the next TempDir makes (a fixture on both kinds sets it
// for each of its tests; it goes back to kDisk after each).
void UseBackend(Backend backend);
Backend CurrentBackend();
std::string BackendName(const testing::TestParamInfo<Backend>& info);
inline auto BothBackends() { return testing::Values(Backend::kDisk, Backend::kServer); }

// A temporary folder, made on first use: a directory, holding the connection
// file of a new schema when the backend is the server.
class TempDir {
 public:
  TempDir() = default;
  ~TempDir();
  std::string File(const std::string& name) const { return path() + "/" + name; }
  const std::string& path() const;

 private:
  mutable std::string path_;
};

// A fixture whose tests run on both backends (parameter: the backend).
template <typename Fixture>
class OnBothBackends : public Fixture, public testing::WithParamInterface<Backend> {
 public:
  OnBothBackends() { UseBackend(GetParam()); }
  ~OnBothBackends() override { UseBackend(Backend::kDisk); }
};

// The same for a table of cases: the parameter is (backend, case).
template <typename Fixture, typename Case>
class CasesOnBothBackends : public Fixture,
                            public testing::WithParamInterface<std::tuple<Backend, Case>> {
 public:
  CasesOnBothBackends() { UseBackend(std::get<0>(this->GetParam())); }
  ~CasesOnBothBackends() override { UseBackend(Backend::kDisk); }
  const Case& TestCase() const { return std::get<1>(this->GetParam()); }
};

template <typename Case>
auto CasesOnBoth(const std::vector<Case>& cases) {
  return testing::Combine(BothBackends(), testing::ValuesIn(cases));
}

// "<Disk|Server>_<the case's name>".
template <typename Case>
std::string CaseAndBackendName(const testing::TestParamInfo<std::tuple<Backend, Case>>& info) {
  return std::string(std::get<0>(info.param) == Backend::kDisk ? "Disk_" : "Server_") +
         std::get<1>(info.param).name;
}

// Skips a test that looks at the disk files themselves on a server folder.
#define SKIP_ON_SERVER()                                                      \
  if (::rmtest::CurrentBackend() == ::rmtest::Backend::kServer) {             \
    GTEST_SKIP() << "looks at the data files on disk";                        \
  }

struct Segment {
  uint16_t position;  // counted from 1
  uint16_t length;
  uint16_t flags;
  uint8_t type = 0;
  uint8_t nullValue = 0;
};

// Builds create and create-index buffers.
class FileBuilder {
 public:
  FileBuilder(uint16_t recordLength, uint16_t pageSize = 1024, uint16_t fileFlags = 0);
  // Adds a key; the flags of every segment get `keyFlags`, the segmented flag is
  // set on all but the last.
  FileBuilder& Key(uint16_t keyFlags, std::vector<Segment> segments);
  FileBuilder& WithAcs(const std::string& name, const uint8_t map[256]);
  std::string Build() const;
  // One key's segments (and the collating sequence when given) for create index.
  static std::string IndexBuffer(uint16_t keyFlags, std::vector<Segment> segments,
                                 const uint8_t* acsMap = nullptr);

 private:
  uint16_t recordLength_, pageSize_, fileFlags_;
  std::vector<std::vector<Segment>> keys_;
  std::string acs_;
};

// The Windows-1252 "UPPER" table: letters folded to capitals without accents.
const uint8_t* UpperTable();

struct Block {
  uint8_t bytes[kPositionBlockSize] = {};
};

int Create(const std::string& path, const std::string& definition, int keyNumber = -1);
int Open(Block& pb, const std::string& path, int mode = 0, const std::string& owner = "");
int Close(Block& pb);
int Insert(Block& pb, const std::string& record, int keyNumber = 0);
int Update(Block& pb, const std::string& record, int keyNumber = 0);
int Delete(Block& pb, int keyNumber = 0);
// A get by key: the record comes back in *record (resized to what was returned),
// the key buffer holds `key` on entry and the key value on return.
int Get(Block& pb, int operation, std::string* record, std::string* key, int keyNumber,
        uint32_t bufferSize = 65536);
uint32_t Position(Block& pb);
int GetDirect(Block& pb, int operation, uint32_t pos, std::string* record, int keyNumber,
              uint32_t bufferSize = 65536);
int Stat(Block& pb, std::string* stat, int keyNumber = 0);

// Values as records and keys hold them: little-endian integers, text padded
// with zeros to its width, dates (day, month, 16-bit year) and times
// (hundredths, seconds, minutes, hours).
std::string Le32(int32_t value);
std::string Z(const std::string& text, size_t width);
std::string Date(int day, int month, int year);
std::string Time(int hour, int minute, int second, int hundredths);

// A record of `length` bytes filled with `fill`, with `text` at `offset`.
std::string Record(size_t length, char fill = '\0');
void Put(std::string* record, size_t offset, const std::string& bytes);
void PutU16(std::string* record, size_t offset, uint16_t value);
void PutU32(std::string* record, size_t offset, uint32_t value);
uint16_t U16(const std::string& bytes, size_t offset);
uint32_t U32(const std::string& bytes, size_t offset);

// A 40-byte record keyed by the integer id at its start, with `text` after it.
std::string Rec(int32_t id, const std::string& text = "");

// Begins, ends or aborts a group of writes (kBeginGroup, kEndGroup, kAbortGroup).
int GroupCall(int operation);

// Gives the open file the owner name `name` (set-owner mode `mode`).
int SetOwner(Block& pb, const std::string& name, int mode);

// The records a copy of the data file alone (without its log) holds, -1 when it
// cannot be read.
int64_t RecordsInDataFileAlone(const std::string& path);
// The records another connection (another process) sees in the file now, on
// either backend.
int64_t RecordsSeenByAnotherConnection(const std::string& path);
// An aggregate of the stored records ("max(length(data))") as another
// connection sees it; -1 when it cannot be read.
int64_t SeenByAnotherConnection(const std::string& path, const std::string& expression);

// What settles a moment after its cause: the locks of a process that ended (on a
// server folder, once the server has seen its connection close), a server that
// has just come back. `op` again while it answers `busy`, for a few seconds at
// most.
int OnceFreed(const std::function<int()>& op, int busy);

// The ids (the first four bytes) of every record in the order of key `keyNumber`.
std::vector<int32_t> WalkIds(Block& pb, int keyNumber, bool backward = false);

// A test on one data file, made in a temporary folder and open in `pb`.
class OpenFileTest : public testing::Test {
 protected:
  void CreateAndOpen(const std::string& name, const std::string& definition);
  void TearDown() override { Close(pb); }
  std::vector<int32_t> Walk(int keyNumber, bool backward = false) {
    return WalkIds(pb, keyNumber, backward);
  }

  TempDir dir;
  std::string path;
  Block pb;
};

}  // namespace rmtest
