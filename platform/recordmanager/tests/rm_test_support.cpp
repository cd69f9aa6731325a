/*
 * Wraps the record manager's single call entry in short functions that prepare the buffers for
 * each operation, builds the binary buffers for create and create index, and makes temporary
 * folders on the chosen backend. A Block carries the open file from Open to Close, and Update,
 * Delete and Position work from the place an earlier call left in it. A second route goes past the
 * engine and queries the stored tables through SQLite or libpq, so a test can compare both views.
 * The current backend is shared state, read when a TempDir makes its folder, so it must be set
 * before that.
 */
#include "rm_test_support.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/recordmanager/private/server_folder.h"
#include "platform/recordmanager/private/server_session.h"
#include "platform/recordmanager/record_manager_layouts.h"
#include "test_server.h"

namespace rmtest {

namespace {

Backend currentBackend = Backend::kDisk;

}  // namespace

void UseBackend(Backend backend) { currentBackend = backend; }
Backend CurrentBackend() { return currentBackend; }

std::string BackendName(const testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::kDisk ? "Disk" : "Server";
}

// The folder is made here and not in the constructor because a fixture's TempDir member is built
// before OnBothBackends sets the backend; made earlier, it would be of the previous kind. Later
// calls return the same folder, whatever the backend is by then.
const std::string& TempDir::path() const {
  if (!path_.empty()) return path_;
  // mkdtemp replaces the X's in place, so the pattern has to be a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "crv-rm-XXXXXX").string();
  path_ = mkdtemp(pattern.data());
  if (currentBackend == Backend::kServer) {
    std::string why;
    TestServer* server = TestServer::Get(&why);
    if (!server) {
      // ADD_FAILURE is used since the fatal assertions need a function returning void. The test
      // fails but goes on with a plain directory.
      ADD_FAILURE() << "no test server: " << why;
      return path_;
    }
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before anyone opens a file in the folder.
    std::ofstream(path_ + "/" + rm::kServerFolderFile) << server->NewFolderText();
  }
  return path_;
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

FileBuilder::FileBuilder(uint16_t recordLength, uint16_t pageSize, uint16_t fileFlags)
    : recordLength_(recordLength), pageSize_(pageSize), fileFlags_(fileFlags) {}

// Flags are added to those the caller set, never cleared. With two segments of types 0 and 1, the
// first ends up with `keyFlags` and kKeySegmented, the second with `keyFlags` and
// kKeyExtendedType.
FileBuilder& FileBuilder::Key(uint16_t keyFlags, std::vector<Segment> segments) {
  for (size_t i = 0; i < segments.size(); ++i) {
    segments[i].flags |= keyFlags;
    if (segments[i].type != 0) segments[i].flags |= rm::kKeyExtendedType;
    if (i + 1 < segments.size()) segments[i].flags |= rm::kKeySegmented;
  }
  keys_.push_back(std::move(segments));
  return *this;
}

// The name field is 8 bytes: "UPPER" gets three spaces after it, and a longer name is cut. A
// second call replaces the table of the first, so a definition carries at most one.
FileBuilder& FileBuilder::WithAcs(const std::string& name, const uint8_t map[256]) {
  rm::AcsSpec acs{};
  acs.signature = rm::kAcsSignature;
  std::memset(acs.name, ' ', 8);
  std::memcpy(acs.name, name.data(), std::min<size_t>(name.size(), 8));
  std::memcpy(acs.map, map, 256);
  acs_.assign(reinterpret_cast<const char*>(&acs), sizeof acs);
  return *this;
}

namespace {

void AppendSegments(const std::vector<Segment>& segments, std::string* out) {
  for (const Segment& s : segments) {
    // Zeroed first, so that fields not set below go out as zeros in the raw bytes.
    rm::KeySegmentSpec raw{};
    raw.position = s.position;
    raw.length = s.length;
    raw.flags = s.flags;
    raw.extendedType = s.type;
    raw.nullValue = s.nullValue;
    out->append(reinterpret_cast<const char*>(&raw), sizeof raw);
  }
}

}  // namespace

// Lays out the header, then the segments of the keys in the order they were added, then the
// collating sequence if there is one. The count in the header is of keys, not segments: one key of
// two segments gives 1 and two specs, and only the segmented flag shows that they belong together.
std::string FileBuilder::Build() const {
  rm::FileSpecHeader header{};
  header.recordLength = recordLength_;
  header.pageSize = pageSize_;
  header.keyCount = static_cast<uint16_t>(keys_.size());
  header.fileFlags = fileFlags_;
  std::string out(reinterpret_cast<const char*>(&header), sizeof header);
  for (const auto& key : keys_) AppendSegments(key, &out);
  return out + acs_;
}

std::string FileBuilder::IndexBuffer(uint16_t keyFlags, std::vector<Segment> segments,
                              const uint8_t* acsMap) {
  // A throwaway builder, used for its flag handling; its record length of 0 never reaches the
  // buffer because no header is written.
  FileBuilder definition(0);
  definition.Key(keyFlags, std::move(segments));
  std::string out;
  AppendSegments(definition.keys_.front(), &out);
  if (acsMap) {
    definition.WithAcs("UPPER", acsMap);
    out += definition.acs_;
  }
  return out;
}

const uint8_t* UpperTable() {
  static uint8_t table[256];
  // The initializer of a static local runs once, so the table is filled on the first call and
  // later calls only return it.
  static bool built = [] {
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<uint8_t>(c - 32);
    // Windows-1252 accented letters fold to their plain capitals.
    const char* folds[][2] = {
        {"\xC0\xC1\xC2\xC3\xC4\xC5\xE0\xE1\xE2\xE3\xE4\xE5", "A"},
        {"\xC7\xE7", "C"},
        {"\xC8\xC9\xCA\xCB\xE8\xE9\xEA\xEB", "E"},
        {"\xCC\xCD\xCE\xCF\xEC\xED\xEE\xEF", "I"},
        {"\xD1\xF1", "N"},
        {"\xD2\xD3\xD4\xD5\xD6\xF2\xF3\xF4\xF5\xF6", "O"},
        {"\xD9\xDA\xDB\xDC\xF9\xFA\xFB\xFC", "U"},
        {"\xDD\xFD", "Y"},
    };
    for (const auto& fold : folds) {
      // The cast matters where char is signed: 0xE9 would be -23 and index before the table. As
      // 233 it selects the entry that becomes 'E'.
      for (const char* p = fold[0]; *p; ++p) table[static_cast<uint8_t>(*p)] = static_cast<uint8_t>(fold[1][0]);
    }
    return true;
  }();
  (void)built;
  return table;
}

// The path travels in the key buffer, padded with zeros to 256 bytes, and the definition in the
// data buffer. The position block is dropped afterwards, so a caller who wants to use the file
// must still call Open.
int Create(const std::string& path, const std::string& definition, int keyNumber) {
  Block scratch;
  std::string buffer = definition;
  uint32_t length = static_cast<uint32_t>(buffer.size());
  std::string key = path;
  key.resize(256, '\0');
  return RecordManagerCall(rm::kCreate, scratch.bytes, buffer.data(), &length, key.data(), 255,
                           keyNumber);
}

int Open(Block& pb, const std::string& path, int mode, const std::string& owner) {
  std::string name = owner;
  name.push_back('\0');
  // The terminating zero is counted when there is an owner: "abc" gives 4. Without one the length
  // is 0, though the buffer still holds the zero.
  uint32_t length = owner.empty() ? 0 : static_cast<uint32_t>(name.size());
  std::string key = path;
  key.resize(256, '\0');
  return RecordManagerCall(rm::kOpen, pb.bytes, name.data(), &length, key.data(), 255, mode);
}

int Close(Block& pb) {
  char dummy[8] = {};
  uint32_t length = 0;
  return RecordManagerCall(rm::kClose, pb.bytes, dummy, &length, dummy, 255, 0);
}

int Insert(Block& pb, const std::string& record, int keyNumber) {
  std::string data = record;
  uint32_t length = static_cast<uint32_t>(data.size());
  char key[256] = {};
  return RecordManagerCall(rm::kInsert, pb.bytes, data.data(), &length, key, 255, keyNumber);
}

// Takes no record address: the record changed is the one an earlier call, such as Get, reached
// through the same block.
int Update(Block& pb, const std::string& record, int keyNumber) {
  std::string data = record;
  uint32_t length = static_cast<uint32_t>(data.size());
  char key[256] = {};
  return RecordManagerCall(rm::kUpdate, pb.bytes, data.data(), &length, key, 255, keyNumber);
}

int Delete(Block& pb, int keyNumber) {
  char dummy[8] = {};
  uint32_t length = 0;
  char key[256] = {};
  return RecordManagerCall(rm::kDelete, pb.bytes, dummy, &length, key, 255, keyNumber);
}

// The returned key is cut to the size `key` had on entry, so the caller must size it to the width
// wanted; an empty one stays empty. On a failure other than a short buffer the key is left alone,
// while `record` is overwritten whatever the status.
int Get(Block& pb, int operation, std::string* record, std::string* key, int keyNumber,
        uint32_t bufferSize) {
  std::string data(bufferSize, '\0');
  uint32_t length = bufferSize;
  std::string keyBuffer(256, '\0');
  if (key) std::memcpy(keyBuffer.data(), key->data(), std::min<size_t>(key->size(), 255));
  int status = RecordManagerCall(operation, pb.bytes, data.data(), &length, keyBuffer.data(), 255,
                                 keyNumber);
  // The length that comes back may be larger than the buffer when the record did not fit, so it is
  // capped to the bytes held here.
  if (record) record->assign(data.data(), std::min<uint32_t>(length, bufferSize));
  if (key && (status == 0 || status == rm::kStatusDataBufferTooShort)) {
    key->assign(keyBuffer.data(), key->size());
  }
  return status;
}

uint32_t Position(Block& pb) {
  uint32_t pos = 0;
  uint32_t length = 4;
  char key[256] = {};
  // A failure is reported as 0, so a caller cannot tell it from a position of 0.
  if (RecordManagerCall(rm::kGetPosition, pb.bytes, &pos, &length, key, 255, 0) != 0) return 0;
  return pos;
}

int GetDirect(Block& pb, int operation, uint32_t pos, std::string* record, int keyNumber,
              uint32_t bufferSize) {
  // The position goes in through the first four bytes of the data buffer and the record comes back
  // over it. The buffer therefore has at least 4 bytes, even when the call is told of a smaller
  // `bufferSize`.
  std::string data(std::max<uint32_t>(bufferSize, 4), '\0');
  std::memcpy(data.data(), &pos, 4);
  uint32_t length = bufferSize;
  char key[256] = {};
  int status = RecordManagerCall(operation, pb.bytes, data.data(), &length, key, 255, keyNumber);
  if (record) record->assign(data.data(), std::min<uint32_t>(length, bufferSize));
  return status;
}

int GroupCall(int operation) {
  uint32_t length = 0;
  // No position block is passed: a group is not tied to one open file.
  return RecordManagerCall(operation, nullptr, nullptr, &length, nullptr, 0, 0);
}

int Stat(Block& pb, std::string* stat, int keyNumber) {
  std::string data(rm::kStatBufferSize, '\0');
  uint32_t length = rm::kStatBufferSize;
  char key[256] = {};
  int status = RecordManagerCall(rm::kStat, pb.bytes, data.data(), &length, key, 255, keyNumber);
  stat->assign(data.data(), length);
  return status;
}

std::string Record(size_t length, char fill) { return std::string(length, fill); }

void Put(std::string* record, size_t offset, const std::string& bytes) {
  record->replace(offset, bytes.size(), bytes);
}

void PutU16(std::string* record, size_t offset, uint16_t value) {
  std::memcpy(record->data() + offset, &value, 2);
}

void PutU32(std::string* record, size_t offset, uint32_t value) {
  std::memcpy(record->data() + offset, &value, 4);
}

// Text longer than 36 bytes makes the record longer than 40, because Put replaces what is there
// and appends the rest: 37 bytes give a record of 41.
std::string Rec(int32_t id, const std::string& text) {
  std::string record = Record(40);
  PutU32(&record, 0, static_cast<uint32_t>(id));
  Put(&record, 4, text);
  return record;
}

int SetOwner(Block& pb, const std::string& name, int mode) {
  std::string data = name;
  uint32_t length = static_cast<uint32_t>(name.size());
  std::string key = name + '\0';
  return RecordManagerCall(rm::kSetOwner, pb.bytes, data.data(), &length, key.data(), 255, mode);
}

uint16_t U16(const std::string& bytes, size_t offset) {
  uint16_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 2);
  return v;
}

uint32_t U32(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

// Copies the value as it lies in memory, which is little-endian only on a little-endian computer;
// PutU16, PutU32, U16 and U32 rely on the same.
std::string Le32(int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

std::string Z(const std::string& text, size_t width) {
  std::string z = text;
  // Longer text is cut and then has no terminating zero: "abcdef" at width 4 gives "abcd".
  z.resize(width, '\0');
  return z;
}

// Date(5, 3, 2024) gives the bytes 05 03 E8 07, as 2024 is 0x07E8.
std::string Date(int day, int month, int year) {
  std::string d{static_cast<char>(day), static_cast<char>(month), 0, 0};
  const auto y = static_cast<uint16_t>(year);
  std::memcpy(d.data() + 2, &y, 2);
  return d;
}

std::string Time(int hour, int minute, int second, int hundredths) {
  return std::string{static_cast<char>(hundredths), static_cast<char>(second),
                     static_cast<char>(minute), static_cast<char>(hour)};
}

namespace {

// Finds the file's id by its name in crv_file, then evaluates the expression over the table named
// after that id: id 7 means crv_r7. The result stays -1 unless the connection and both queries
// succeed with one row each.
int64_t SeenOnTheServer(const rm::ServerPlace& place, const std::string& expression) {
  const rm::ServerFolder& f = place.folder;
  const char* keys[] = {"host", "port", "dbname", "user", "sslmode", "sslrootcert", nullptr};
  const char* values[] = {f.server.c_str(), f.port.c_str(), f.database.c_str(), f.role.c_str(),
                          f.sslmode.c_str(), f.sslrootcert.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, 0);
  int64_t count = -1;
  // A schema name cannot be a query parameter, so it is quoted as an identifier and joined into
  // the text; the file name below goes as $1.
  char* quoted = PQstatus(conn) == CONNECTION_OK ? PQescapeIdentifier(conn, f.schema.data(), f.schema.size())
                                                 : nullptr;
  if (quoted) {
    const std::string schema = quoted;
    PQfreemem(quoted);
    const char* name[] = {place.name.c_str()};
    PGresult* id = PQexecParams(
        conn, ("SELECT id FROM " + schema + ".crv_file WHERE convert_from(name, 'UTF8') = $1").c_str(),
        1, nullptr, name, nullptr, nullptr, 0);
    if (PQresultStatus(id) == PGRES_TUPLES_OK && PQntuples(id) == 1) {
      PGresult* n = PQexec(conn, ("SELECT " + expression + " FROM " + schema + ".crv_r" + PQgetvalue(id, 0, 0)).c_str());
      // An aggregate answers one row; an expression over no record none.
      if (PQresultStatus(n) == PGRES_TUPLES_OK && PQntuples(n) == 1) count = std::atoll(PQgetvalue(n, 0, 0));
      PQclear(n);
    }
    PQclear(id);
  }
  // libpq wants PQfinish even for a connection that failed, so this is outside the checks.
  PQfinish(conn);
  return count;
}

}  // namespace

// Up to 500 more tries, 10 ms apart, give about 5 seconds plus the time of the calls. A status
// other than `busy` ends the wait at once, and `busy` itself is returned if it never clears.
int OnceFreed(const std::function<int()>& op, int busy) {
  int status = op();
  for (int i = 0; i < 500 && status == busy; ++i) {
    usleep(10000);
    status = op();
  }
  return status;
}

int64_t RecordsSeenByAnotherConnection(const std::string& path) {
  return SeenByAnotherConnection(path, "count(*)");
}

int64_t SeenByAnotherConnection(const std::string& path, const std::string& expression) {
  rm::ServerPlace place;
  if (rm::ServerPlaceOf(path, &place) == rm::ServerFolderAnswer::kServer) {
    return SeenOnTheServer(place, expression);
  }
  sqlite3* db = nullptr;
  int64_t count = -1;
  // Opened read-only, a missing file is an error and not created empty, so it gives -1. An
  // aggregate that is NULL, such as max over no records, reads as 0.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, ("SELECT " + expression + " FROM crv_record").c_str(), -1, &stmt,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      count = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  // SQLite usually hands out a handle even when opening fails, so it is closed on both paths;
  // closing null does nothing.
  sqlite3_close(db);
  return count;
}

int64_t RecordsInDataFileAlone(const std::string& path) {
  // SQLite looks for a log by the database's name, so under this new name it finds none and sees
  // only what has reached the main file.
  const std::string copy = path + ".alone";
  std::error_code error;
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return -1;
  const int64_t count = RecordsSeenByAnotherConnection(copy);
  std::filesystem::remove(copy, error);
  return count;
}

// A nonzero status of whatever kind ends the walk, so an error part of the way gives a shorter
// list, not a failure. The 16-byte key is handed from each Get to the next.
std::vector<int32_t> WalkIds(Block& pb, int keyNumber, bool backward) {
  std::vector<int32_t> ids;
  std::string rec, key(16, '\0');
  for (int st = Get(pb, backward ? rm::kGetLast : rm::kGetFirst, &rec, &key, keyNumber); st == 0;
       st = Get(pb, backward ? rm::kGetPrevious : rm::kGetNext, &rec, &key, keyNumber)) {
    ids.push_back(static_cast<int32_t>(U32(rec, 0)));
  }
  return ids;
}

// A failed ASSERT returns only from this function; the calling test goes on unless it checks for
// the failure itself.
void OpenFileTest::CreateAndOpen(const std::string& name, const std::string& definition) {
  path = dir.File(name);
  ASSERT_EQ(Create(path, definition), 0);
  ASSERT_EQ(Open(pb, path), 0);
}

}  // namespace rmtest
