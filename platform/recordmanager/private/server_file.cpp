#include "platform/recordmanager/private/server_file.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/recordmanager/private/server_session.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace rm {

namespace {

std::map<std::string, ServerFile*>& Registry() {
  static auto* registry = new std::map<std::string, ServerFile*>();
  return *registry;
}

std::vector<ServerFile*>& KeptFiles() {
  static auto* kept = new std::vector<ServerFile*>();
  return *kept;
}

constexpr size_t kMostKept = 64;
// Rows a walk without a limit reads per round trip: few at first (a walk often
// stops early), more as it goes on.
constexpr int kFirstBatch = 256;
constexpr int kMostBatch = 8192;
// Rows a walk has read ahead for it: at first, and at most.
constexpr int kAheadRows = 1024;
constexpr int kMostAhead = 8192;

std::string RegistryKey(const ServerPlace& place) {
  return place.folder.Identity() + '\n' + place.name;
}

// The record table's oid as the first half of a two-number advisory lock.
int64_t LockClass(uint32_t oid) { return static_cast<int32_t>(oid); }
int64_t LockObject(uint32_t pos) { return static_cast<int32_t>(pos); }

// What a read asks for of each record when it wants only `parts`: the stored
// length (four bytes, most significant first), then each part as far as the
// record has it, the parts' places and lengths parameters from $4 on.
std::string PartsColumn(const RecordParts& parts) {
  std::string column = "int4send(octet_length(data))";
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string at = std::to_string(4 + 2 * i), length = std::to_string(5 + 2 * i);
    column += " || substr(data, $" + at + "::int4, $" + length + "::int4)";
  }
  return column;
}

// The same reads as a folder on disk makes; with `parts`, of those parts only.
std::string ScanSql(const std::string& table, Seek seek, const KeyDef* key,
                    const RecordParts* parts) {
  return parts ? RecordScanSql(table, seek, key, '$', PartsColumn(*parts))
               : RecordScanSql(table, seek, key, '$');
}

// The parameters of such a read: from (enc, pos) on, `rows` at most.
Params ScanParams(const std::string& enc, uint32_t pos, int rows, const RecordParts* parts) {
  Params p;
  p.Bytes(enc).Int(pos).Int(rows);
  if (parts) {
    for (const RecordPart& part : *parts) p.Int(static_cast<int64_t>(part.offset) + 1).Int(part.length);
  }
  return p;
}

RowView ViewOf(const PGresult* result, int row, bool withKey) {
  RowView view{};
  int64_t value = 0;
  view.pos = IntAt(result, row, 0, &value) && value > 0 && value <= UINT32_MAX
                 ? static_cast<uint32_t>(value) : 0;
  view.chg = IntAt(result, row, 1, &value) ? value : -1;
  // A length no record can have stays one, so that the record's check refuses it.
  view.length = IntAt(result, row, 2, &value) && value >= 0 && value <= UINT32_MAX
                    ? static_cast<uint32_t>(value) : UINT32_MAX;
  view.stored = reinterpret_cast<const uint8_t*>(PQgetvalue(result, row, 3));
  view.storedLength = static_cast<uint32_t>(PQgetlength(result, row, 3));
  view.keyEnc = nullptr;
  view.keyEncLength = 0;
  if (withKey && !PQgetisnull(result, row, 4)) {
    view.keyEnc = reinterpret_cast<const uint8_t*>(PQgetvalue(result, row, 4));
    view.keyEncLength = static_cast<uint32_t>(PQgetlength(result, row, 4));
  }
  return view;
}

// A row of a read of `parts` only (PartsColumn), the parts put in their places in
// `record`. A row whose parts do not add up to its stored length gets a stored
// length no record has, so that the record's check refuses it.
RowView PartsViewOf(const PGresult* result, int row, bool withKey, const RecordParts& parts,
                    std::string* record) {
  RowView view = ViewOf(result, row, withKey);
  const uint8_t* sent = view.stored;
  uint32_t left = view.storedLength;
  uint32_t stored = 0;
  bool whole = left >= 4;
  if (whole) {
    stored = (uint32_t{sent[0]} << 24) | (uint32_t{sent[1]} << 16) | (uint32_t{sent[2]} << 8) | sent[3];
    sent += 4;
    left -= 4;
    whole = stored <= kMaxRecordLength;
  }
  if (whole && record->size() < stored) record->resize(stored);
  for (size_t i = 0; whole && i < parts.size(); ++i) {
    const RecordPart& part = parts[i];
    const uint32_t n = part.offset >= stored ? 0 : std::min(part.length, stored - part.offset);
    whole = n <= left;
    if (!whole) break;
    std::memcpy(record->data() + part.offset, sent, n);
    sent += n;
    left -= n;
  }
  view.stored = reinterpret_cast<const uint8_t*>(record->data());
  view.storedLength = whole && left == 0 ? stored : UINT32_MAX;
  return view;
}

bool HasZeroAutoIncrement(const FileDefinition& definition, const std::string& record) {
  for (const KeyDef& key : definition.keys) {
    for (const KeySegment& seg : key.segments) {
      if (seg.Type() == kTypeAutoIncrement &&
          ReadSignedLe(reinterpret_cast<const uint8_t*>(record.data()) + seg.offset, seg.length) == 0) {
        return true;
      }
    }
  }
  return false;
}

std::string IndexSql(const std::string& schema, int32_t id, const KeyDef& key) {
  const std::string c = KeyColumn(key);
  const std::string table = schema + ".crv_r" + std::to_string(id);
  return std::string(key.Duplicates() ? "CREATE INDEX " : "CREATE UNIQUE INDEX ") + "crv_r" +
         std::to_string(id) + "_" + c + " ON " + table + "(" + c +
         (key.Duplicates() ? ", pos" : "") + ") WHERE " + c + " IS NOT NULL";
}

int InsertAcs(ServerSession& s, int32_t id, int number, const AcsDef& acs) {
  Params p;
  p.Int(id).Int(number).Bytes(reinterpret_cast<const uint8_t*>(acs.name.data()), 8)
      .Bytes(acs.map.data(), 256);
  int status = kOk;
  s.Run("INSERT INTO " + s.schema() + ".crv_acs(file_id, number, name, map) VALUES ($1, $2, $3, $4)",
        p, &status);
  return status;
}

int InsertKeySegments(ServerSession& s, int32_t id, const KeyDef& key) {
  for (size_t i = 0; i < key.segments.size(); ++i) {
    const KeySegment& seg = key.segments[i];
    Params p;
    p.Int(id).Int(key.number).Int(static_cast<int64_t>(i)).Int(key.column)
        .Int(key.supplemental ? 1 : 0).Int(seg.offset).Int(seg.length).Int(seg.flags)
        .Int(seg.extendedType).Int(seg.nullValue).Int(seg.acsNumber);
    int status = kOk;
    s.Run("INSERT INTO " + s.schema() +
              ".crv_key(file_id, number, segment, col, supplemental, seg_offset, length, flags, "
              "extended_type, null_value, acs_number) "
              "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
          p, &status);
    if (status) return status;
  }
  return kOk;
}

// The folder's catalog, made with its schema by the first create.
//
// record_count keeps the value a file was made with: the count is taken from
// the records themselves (RecordCount). The column stays so that every
// folder's catalog has one shape.
int EnsureCatalog(ServerSession& s) {
  const std::string& schema = s.schema();
  for (const std::string& sql : {
           "CREATE SCHEMA IF NOT EXISTS " + schema,
           "CREATE TABLE IF NOT EXISTS " + schema +
               ".crv_file(id serial PRIMARY KEY, name bytea NOT NULL UNIQUE, "
               "record_length int8 NOT NULL, page_size int8 NOT NULL, file_flags int8 NOT NULL, "
               "preallocated_pages int8 NOT NULL, record_count int8 NOT NULL, "
               "next_column int8 NOT NULL, owner_mode int8, owner_salt bytea, "
               "owner_verifier bytea, structure int8 NOT NULL DEFAULT 0)",
           "CREATE TABLE IF NOT EXISTS " + schema +
               ".crv_acs(file_id int4 NOT NULL REFERENCES " + schema +
               ".crv_file ON DELETE CASCADE, number int8 NOT NULL, name bytea NOT NULL, "
               "map bytea NOT NULL, PRIMARY KEY (file_id, number))",
           "CREATE TABLE IF NOT EXISTS " + schema +
               ".crv_key(file_id int4 NOT NULL REFERENCES " + schema +
               ".crv_file ON DELETE CASCADE, number int8 NOT NULL, segment int8 NOT NULL, "
               "col int8 NOT NULL, supplemental int8 NOT NULL, seg_offset int8 NOT NULL, "
               "length int8 NOT NULL, flags int8 NOT NULL, extended_type int8 NOT NULL, "
               "null_value int8 NOT NULL, acs_number int8 NOT NULL, "
               "PRIMARY KEY (file_id, number, segment))"}) {
    if (int status = s.Exec(sql)) return status;
  }
  return kOk;
}

// The locks of one open, in the connection's session; opens of this process are
// told apart through the session's table.
class ServerLocks final : public FileLocks {
 public:
  ServerLocks(std::shared_ptr<ServerSession> session, uint32_t oid, bool exclusive)
      : session_(std::move(session)), oid_(oid), exclusive_(exclusive) {}

  ~ServerLocks() override {
    // An open that was refused holds nothing, and must not give up what the
    // other opens of the file hold.
    if (dropped_) return;
    ServerSession& s = *session_;
    for (uint32_t pos : held_) {
      if (s.lostLocks.erase({oid_, pos})) continue;
      s.recordLocks.erase({oid_, pos});
      ServerUnlock(pos);
    }
    auto found = s.opens.find(oid_);
    if (found == s.opens.end()) return;
    ServerSession::OpenState& state = found->second;
    if (state.exclusive == this) {
      state.exclusive = nullptr;
      Quiet("SELECT pg_advisory_unlock($1)", Params().Int(oid_));
    }
    if (!exclusive_ && --state.shared == 0) {
      Quiet("SELECT pg_advisory_unlock_shared($1)", Params().Int(oid_));
    }
    if (state.shared <= 0 && !state.exclusive) s.opens.erase(found);
  }

  // Takes the open's lock; status 0, 85 or 2.
  int Open() {
    ServerSession::OpenState& state = session_->opens[oid_];
    if (state.exclusive || (exclusive_ && state.shared > 0)) return Dropped(kStatusFileLocked);
    if (exclusive_ || state.shared == 0) {
      int status = kOk;
      Result r = session_->Run(exclusive_ ? "SELECT pg_try_advisory_lock($1)"
                                          : "SELECT pg_try_advisory_lock_shared($1)",
                               Params().Int(oid_), &status);
      if (status) return Dropped(status);
      if (!Taken(r.get())) return Dropped(kStatusFileLocked);
    }
    if (exclusive_) state.exclusive = this;
    else ++state.shared;
    return kOk;
  }

  LockResult LockRecord(uint32_t pos) override {
    if (held_.count(pos) && TakeLost(pos)) return LockResult::kError;
    auto found = session_->recordLocks.find({oid_, pos});
    if (found != session_->recordLocks.end()) {
      return found->second == this ? LockResult::kTaken : LockResult::kBusy;
    }
    int status = kOk;
    Result r = session_->Run("SELECT pg_try_advisory_lock($1::int4, $2::int4)",
                             Params().Int(LockClass(oid_)).Int(LockObject(pos)), &status);
    if (status) return LockResult::kError;
    if (!Taken(r.get())) return LockResult::kBusy;
    session_->recordLocks[{oid_, pos}] = this;
    held_.insert(pos);
    return LockResult::kTaken;
  }

  void UnlockRecord(uint32_t pos) override {
    if (!held_.erase(pos)) return;
    if (session_->lostLocks.erase({oid_, pos})) return;
    session_->recordLocks.erase({oid_, pos});
    ServerUnlock(pos);
  }

  bool LockLost(uint32_t pos) override { return held_.count(pos) && TakeLost(pos); }

  bool LockedByOther(uint32_t pos) override {
    auto found = session_->recordLocks.find({oid_, pos});
    if (found != session_->recordLocks.end()) return found->second != this;
    int status = kOk;
    Result r = session_->Run(
        "SELECT CASE WHEN pg_try_advisory_lock($1::int4, $2::int4) "
        "THEN NOT pg_advisory_unlock($1::int4, $2::int4) ELSE true END",
        Params().Int(LockClass(oid_)).Int(LockObject(pos)), &status);
    return status == kOk && Taken(r.get());
  }

  LockResult MakeExclusive() override {
    ServerSession::OpenState& state = session_->opens[oid_];
    if (state.exclusive || state.shared > 1) return LockResult::kBusy;
    int status = kOk;
    Result r = session_->Run("SELECT pg_try_advisory_lock($1)", Params().Int(oid_), &status);
    if (status) return LockResult::kError;
    if (!Taken(r.get())) return LockResult::kBusy;
    state.exclusive = this;
    return LockResult::kTaken;
  }

  void MakeShared() override {
    auto found = session_->opens.find(oid_);
    if (found == session_->opens.end() || found->second.exclusive != this) return;
    found->second.exclusive = nullptr;
    Quiet("SELECT pg_advisory_unlock($1)", Params().Int(oid_));
  }

 private:
  static bool Taken(const PGresult* r) { return TrueAnswer(r); }
  // True once, when a new connection could not take back the record's lock of
  // this open (another session has taken it): the lock is gone from the tables.
  bool TakeLost(uint32_t pos) {
    session_->Usable(true);
    auto found = session_->lostLocks.find({oid_, pos});
    if (found == session_->lostLocks.end() || found->second != this) return false;
    session_->lostLocks.erase(found);
    held_.erase(pos);
    return true;
  }
  int Dropped(int status) {
    ServerSession::OpenState& state = session_->opens[oid_];
    if (state.shared <= 0 && !state.exclusive) session_->opens.erase(oid_);
    exclusive_ = false;
    dropped_ = true;
    return status;
  }
  // Unlocks go with the connection when it is gone: nothing to wait for.
  void Quiet(const char* sql, const Params& params) {
    if (dropped_ || session_->lost()) return;
    int status = kOk;
    session_->Run(sql, params, &status);
  }
  void ServerUnlock(uint32_t pos) {
    Quiet("SELECT pg_advisory_unlock($1::int4, $2::int4)",
          Params().Int(LockClass(oid_)).Int(LockObject(pos)));
  }

  std::shared_ptr<ServerSession> session_;
  uint32_t oid_;
  bool exclusive_;
  bool dropped_ = false;
  std::set<uint32_t> held_;
};

}  // namespace

std::string ServerFile::Table() const {
  return session_->schema() + ".crv_r" + std::to_string(id_);
}

int ServerFile::Acquire(const ServerPlace& place, DataFile** file) {
  *file = nullptr;
  const std::string key = RegistryKey(place);
  auto& registry = Registry();
  auto found = registry.find(key);
  if (found != registry.end() && found->second->refs_ > 0) {
    ++found->second->refs_;
    *file = found->second;
    return kOk;
  }
  if (found != registry.end()) {
    // A kept file serves again while the server still holds the same file with
    // the same structure.
    ServerFile* kept = found->second;
    kept->session_->Poll();
    int status = kOk;
    Result r = kept->session_->Run(
        "SELECT id, structure FROM " + kept->session_->schema() + ".crv_file WHERE name = $1",
        Params().Bytes(kept->name_), &status);
    int64_t id = 0, structure = 0;
    if (status == kOk && PQntuples(r.get()) == 1 && IntAt(r.get(), 0, 0, &id) &&
        IntAt(r.get(), 0, 1, &structure) && id == kept->id_ && structure == kept->structure_ &&
        !kept->session_->TakeStructureChange(kept->oid_)) {
      auto& list = KeptFiles();
      list.erase(std::find(list.begin(), list.end(), kept));
      kept->refs_ = 1;
      *file = kept;
      return kOk;
    }
    kept->Discard();
  }
  int status = kOk;
  std::shared_ptr<ServerSession> session = ServerSession::For(place.folder, &status);
  if (!session) return status;
  auto* opened = new ServerFile();
  opened->session_ = std::move(session);
  opened->name_ = place.name;
  opened->path_ = key;
  if ((status = opened->Load())) {
    delete opened;
    return status;
  }
  opened->refs_ = 1;
  registry[key] = opened;
  *file = opened;
  return kOk;
}

void ServerFile::Release() {
  if (--refs_ > 0) return;
  if (grouped_) {
    Discard();
    return;
  }
  auto& kept = KeptFiles();
  kept.push_back(this);
  while (kept.size() > kMostKept) kept.front()->Discard();
}

bool ServerFile::Exists(const ServerPlace& place) {
  int status = kOk;
  std::shared_ptr<ServerSession> session = ServerSession::For(place.folder, &status);
  if (!session) return false;
  Result r = session->Run("SELECT 1 FROM " + session->schema() + ".crv_file WHERE name = $1",
                          Params().Bytes(place.name), &status);
  return status == kOk && PQntuples(r.get()) == 1;
}

void ServerFile::CloseKept() {
  while (!KeptFiles().empty()) KeptFiles().front()->Discard();
}

void ServerFile::Discard() {
  auto& kept = KeptFiles();
  kept.erase(std::remove(kept.begin(), kept.end(), this), kept.end());
  auto& registry = Registry();
  auto found = registry.find(path_);
  if (found != registry.end() && found->second == this) registry.erase(found);
  delete this;
}

ServerFile::~ServerFile() { DropAhead(); }

// Everything read here comes from a server any member of the workgroup can
// write to: each value is checked against what the engine itself would have
// written before anything relies on it, and a file that fails answers 30.
int ServerFile::Load() {
  ServerSession& s = *session_;
  s.TakeStructureChange(oid_);
  int status = kOk;
  Result file = s.Run(
      "SELECT id, record_length, page_size, file_flags, preallocated_pages, next_column, "
      "owner_mode, owner_salt, owner_verifier, structure, "
      "to_regclass($2 || '.crv_r' || id)::oid::int8, "
      "to_regclass($2 || '.crv_r' || id || '_pos')::oid::int8 FROM " + s.schema() + ".crv_file WHERE name = $1",
      Params().Bytes(name_).Text(s.schema()), &status);
  if (status) return status == kStatusFileNotFound ? status : kStatusIoError;
  if (PQntuples(file.get()) != 1) return kStatusFileNotFound;
  FileDefinition definition;
  int64_t v[12] = {};
  for (int c : {0, 1, 2, 3, 4, 5, 9, 10, 11}) {
    if (!IntAt(file.get(), 0, c, &v[c])) return kStatusNotRecordManagerFile;
  }
  if (v[0] <= 0 || v[0] > INT32_MAX || v[1] < 1 || v[1] > UINT16_MAX || v[2] < 0 ||
      v[2] > UINT16_MAX || v[3] < 0 || v[3] > UINT16_MAX || v[4] < 0 || v[4] > UINT16_MAX ||
      v[5] < 0 || v[5] > INT32_MAX || v[10] <= 0 || v[10] > UINT32_MAX || v[11] <= 0 ||
      v[11] > UINT32_MAX) {
    return kStatusNotRecordManagerFile;
  }
  const int32_t id = static_cast<int32_t>(v[0]);
  definition.recordLength = static_cast<uint16_t>(v[1]);
  definition.pageSize = static_cast<uint16_t>(v[2]);
  definition.fileFlags = static_cast<uint16_t>(v[3]);
  definition.preallocatedPages = static_cast<uint16_t>(v[4]);
  const int nextColumn = static_cast<int>(v[5]);
  int ownerMode = kNoOwner;
  OwnerSalt salt{};
  OwnerVerifier verifier{};
  if (!PQgetisnull(file.get(), 0, 6)) {
    int64_t mode = 0;
    const std::string saltBytes = BytesAt(file.get(), 0, 7);
    const std::string verifierBytes = BytesAt(file.get(), 0, 8);
    if (!IntAt(file.get(), 0, 6, &mode) || mode < 0 || mode > kOwnerNameForAnyAccessEncrypted ||
        saltBytes.size() != salt.size() || verifierBytes.size() != verifier.size()) {
      return kStatusNotRecordManagerFile;
    }
    ownerMode = static_cast<int>(mode);
    std::memcpy(salt.data(), saltBytes.data(), salt.size());
    std::memcpy(verifier.data(), verifierBytes.data(), verifier.size());
  }

  Result acs = s.Run("SELECT number, name, map FROM " + s.schema() +
                         ".crv_acs WHERE file_id = $1 ORDER BY number",
                     Params().Int(id), &status);
  if (status) return kStatusIoError;
  for (int row = 0; row < PQntuples(acs.get()); ++row) {
    int64_t number = -1;
    if (!IntAt(acs.get(), row, 0, &number) ||
        number != static_cast<int64_t>(definition.acs.size()) ||
        PQgetlength(acs.get(), row, 1) != 8 || PQgetlength(acs.get(), row, 2) != 256) {
      return kStatusNotRecordManagerFile;
    }
    AcsDef def;
    std::memcpy(def.name.data(), PQgetvalue(acs.get(), row, 1), 8);
    std::memcpy(def.map.data(), PQgetvalue(acs.get(), row, 2), 256);
    definition.acs.push_back(def);
  }

  Result keys = s.Run("SELECT number, segment, col, supplemental, seg_offset, length, flags, "
                      "extended_type, null_value, acs_number FROM " + s.schema() +
                          ".crv_key WHERE file_id = $1 ORDER BY number, segment",
                      Params().Int(id), &status);
  if (status) return kStatusIoError;
  for (int row = 0; row < PQntuples(keys.get()); ++row) {
    int64_t k[10] = {};
    for (int c = 0; c < 10; ++c) {
      if (!IntAt(keys.get(), row, c, &k[c])) return kStatusNotRecordManagerFile;
    }
    if (k[0] < 0 || k[0] > INT32_MAX || k[1] < 0 || k[1] > INT32_MAX || k[2] < 0 ||
        k[2] >= nextColumn || k[3] < 0 || k[3] > 1 || k[4] < 0 || k[4] > UINT16_MAX ||
        k[5] < 0 || k[5] > UINT16_MAX || k[6] < 0 || k[6] > UINT16_MAX || k[7] < 0 ||
        k[7] > UINT8_MAX || k[8] < 0 || k[8] > UINT8_MAX || k[9] < 0 || k[9] > UINT8_MAX) {
      return kStatusNotRecordManagerFile;
    }
    if (definition.keys.empty() || definition.keys.back().number != k[0]) {
      KeyDef key;
      key.number = static_cast<int>(k[0]);
      key.column = static_cast<int>(k[2]);
      key.supplemental = k[3] != 0;
      definition.keys.push_back(key);
    }
    KeyDef& key = definition.keys.back();
    if (k[1] != static_cast<int64_t>(key.segments.size()) || k[2] != key.column) {
      return kStatusNotRecordManagerFile;
    }
    KeySegment seg;
    seg.offset = static_cast<uint16_t>(k[4]);
    seg.length = static_cast<uint16_t>(k[5]);
    seg.flags = static_cast<uint16_t>(k[6]);
    seg.extendedType = static_cast<uint8_t>(k[7]);
    seg.nullValue = static_cast<uint8_t>(k[8]);
    seg.acsNumber = static_cast<uint8_t>(k[9]);
    key.segments.push_back(seg);
  }
  if (CheckDefinition(definition) != kOk) return kStatusNotRecordManagerFile;

  id_ = id;
  oid_ = static_cast<uint32_t>(v[10]);
  sequence_ = static_cast<uint32_t>(v[11]);
  for (std::string& sql : insertSql_) sql.clear();
  structure_ = v[9];
  nextColumn_ = nextColumn;
  definition_ = std::move(definition);
  TakeOwner(ownerMode, salt, verifier);
  return kOk;
}

int ServerFile::Create(const ServerPlace& place, const FileDefinition& definition, bool overwrite) {
  int status = kOk;
  std::shared_ptr<ServerSession> session = ServerSession::For(place.folder, &status);
  if (!session) return kStatusCannotCreate;
  ServerSession& s = *session;
  const bool inGroup = s.groupOpen();
  if ((status = s.Exec(inGroup ? "SAVEPOINT crv_create" : "BEGIN"))) return kStatusCannotCreate;
  int answer = kStatusCannotCreate;
  uint32_t replaced = 0;
  auto body = [&]() -> int {
    // Creates of one folder wait for each other (the catalog is made once).
    s.Run("SELECT pg_advisory_xact_lock(0, hashtext($1))", Params().Text(place.folder.schema),
          &status);
    if (status) return kStatusCannotCreate;
    if ((status = EnsureCatalog(s))) return kStatusCannotCreate;
    Result old = s.Run("SELECT id, to_regclass($2 || '.crv_r' || id)::oid::int8 FROM " +
                           s.schema() + ".crv_file WHERE name = $1",
                       Params().Bytes(place.name).Text(s.schema()), &status);
    if (status) return kStatusCannotCreate;
    if (PQntuples(old.get()) == 1) {
      if (!overwrite) return kStatusFileExists;
      int64_t oldId = 0, oldOid = 0;
      IntAt(old.get(), 0, 0, &oldId);
      IntAt(old.get(), 0, 1, &oldOid);
      replaced = static_cast<uint32_t>(oldOid);
      // Nobody may have the file open while it is replaced: here, or elsewhere
      // (another session's shared open lock stops this exclusive one).
      if (s.opens.count(replaced)) return kStatusFileLocked;
      Result free = s.Run("SELECT pg_try_advisory_xact_lock($1)", Params().Int(replaced), &status);
      if (status) return kStatusCannotCreate;
      if (!(PQgetlength(free.get(), 0, 0) == 1 && PQgetvalue(free.get(), 0, 0)[0] == 1)) {
        return kStatusFileLocked;
      }
      const std::string oldTable = s.schema() + ".crv_r" + std::to_string(oldId);
      if (s.Exec("DROP TABLE IF EXISTS " + oldTable) ||
          s.Exec("DROP SEQUENCE IF EXISTS " + oldTable + "_pos") ||
          s.Exec("DELETE FROM " + s.schema() + ".crv_file WHERE id = " + std::to_string(oldId)) ||
          s.Exec(std::string("NOTIFY ") + kChangeChannel + ", 's" + std::to_string(replaced) + "'")) {
        return kStatusCannotCreate;
      }
    }
    Result made = s.Run("INSERT INTO " + s.schema() +
                            ".crv_file(name, record_length, page_size, file_flags, "
                            "preallocated_pages, record_count, next_column) "
                            "VALUES ($1, $2, $3, $4, $5, 0, $6) RETURNING id::int8",
                        Params().Bytes(place.name).Int(definition.recordLength)
                            .Int(definition.pageSize).Int(definition.fileFlags)
                            .Int(definition.preallocatedPages)
                            .Int(static_cast<int64_t>(definition.keys.size())),
                        &status);
    int64_t id = 0;
    if (status || !IntAt(made.get(), 0, 0, &id)) return kStatusCannotCreate;
    const std::string table = s.schema() + ".crv_r" + std::to_string(id);
    std::string sql = "CREATE TABLE " + table +
                      "(pos int8 PRIMARY KEY, chg int8 NOT NULL, len int8 NOT NULL, "
                      "data bytea NOT NULL";
    for (const KeyDef& key : definition.keys) sql += ", " + KeyColumn(key) + " bytea";
    // Positions are 32-bit and never reused.
    if (s.Exec("CREATE SEQUENCE " + table + "_pos MINVALUE 1 MAXVALUE 4294967295") ||
        s.Exec(sql + ")")) {
      return kStatusCannotCreate;
    }
    for (const KeyDef& key : definition.keys) {
      if (s.Exec(IndexSql(s.schema(), static_cast<int32_t>(id), key))) return kStatusCannotCreate;
    }
    for (size_t i = 0; i < definition.acs.size(); ++i) {
      if (InsertAcs(s, static_cast<int32_t>(id), static_cast<int>(i), definition.acs[i])) {
        return kStatusCannotCreate;
      }
    }
    for (const KeyDef& key : definition.keys) {
      if (InsertKeySegments(s, static_cast<int32_t>(id), key)) return kStatusCannotCreate;
    }
    return kOk;
  };
  answer = body();
  if (answer == kOk) {
    status = inGroup ? s.Exec("RELEASE SAVEPOINT crv_create") : s.Exec("COMMIT");
    if (status) answer = kStatusCannotCreate;
  } else if (inGroup) {
    s.Exec("ROLLBACK TO SAVEPOINT crv_create");
    s.Exec("RELEASE SAVEPOINT crv_create");
  } else {
    s.Exec("ROLLBACK");
  }
  // A kept file of this process must not outlive the file it knew.
  if (answer == kOk) {
    auto found = Registry().find(RegistryKey(place));
    if (found != Registry().end() && found->second->refs_ == 0) found->second->Discard();
  }
  return answer;
}

int ServerFile::ReplaceAll(const std::vector<std::pair<std::string, std::string>>& paths,
                           const std::vector<std::string>& owners) {
  if (paths.empty()) return kOk;
  ServerPlace first;
  if (ServerPlaceOf(paths.front().second, &first) != ServerFolderAnswer::kServer) {
    return kStatusInvalidFileName;
  }
  int status = kOk;
  std::shared_ptr<ServerSession> session = ServerSession::For(first.folder, &status);
  if (!session) return status;
  if ((status = session->BeginGroup())) return status;
  std::vector<DataFile*> targets;
  for (size_t i = 0; i < paths.size() && status == kOk; ++i) {
    ServerPlace place;
    if (ServerPlaceOf(paths[i].second, &place) != ServerFolderAnswer::kServer ||
        place.folder.Identity() != first.folder.Identity()) {
      status = kStatusInvalidFileName;
      break;
    }
    DataFile* source = nullptr;
    if ((status = DataFile::Acquire(paths[i].first, &source))) break;
    status = source->VerifyOwner(owners[i]);
    // Made anew inside the transaction: the old tables stay until it commits.
    if (status == kOk) status = Create(place, source->definition(), true);
    DataFile* target = nullptr;
    if (status == kOk) status = Acquire(place, &target);
    if (status == kOk) {
      target->JoinGroup();
      targets.push_back(target);
      if (source->ownerMode() != kNoOwner) status = target->SetOwner(owners[i], source->ownerMode());
    }
    if (status == kOk) {
      std::string record;
      bool readable = true;
      int inserted = kOk;
      status = source->Scan(Seek::kFirst, nullptr, std::string(), 0, -1, [&](const RowView& view) {
        if (!source->Materialize(view.pos, view.stored, view.storedLength, view.length, &record)) {
          readable = false;
          return false;
        }
        uint32_t pos = 0;
        inserted = target->Insert(&record, &pos);
        return inserted == kOk;
      });
      if (status == kOk && !readable) status = kStatusIoError;
      if (status == kOk) status = inserted;
    }
    source->Release();
  }
  const int ended = session->EndGroup(status == kOk);
  if (status == kOk) status = ended;
  for (DataFile* target : targets) {
    target->EndGroup(status == kOk);
    target->Release();
  }
  return status;
}

int ServerFile::OpenLocks(bool exclusive, std::unique_ptr<FileLocks>* locks) {
  auto opened = std::make_unique<ServerLocks>(session_, oid_, exclusive);
  if (int status = opened->Open()) return status;
  *locks = std::move(opened);
  return kOk;
}

uint64_t ServerFile::ChangeStamp() {
  session_->Poll();
  return session_->Stamp(oid_);
}

int ServerFile::Refresh() {
  session_->Poll();
  if (session_->lost() && !session_->Usable()) return kStatusIoError;
  if (!session_->TakeStructureChange(oid_)) return kOk;
  const int status = Load();
  return status == kStatusFileNotFound ? kStatusIoError : status;
}

RowView ServerFile::View(const PGresult* result, int row, bool withKey, const RecordParts* parts) {
  return parts ? PartsViewOf(result, row, withKey, *parts, &partial_) : ViewOf(result, row, withKey);
}

ServerFile::AheadState ServerFile::AheadServes(const KeyDef* key, bool backward,
                                               const std::string& enc, uint32_t pos,
                                               const RecordParts* parts) {
  if (!ahead_.rows && !ahead_.out && ahead_.queue.empty()) return AheadState::kNone;
  // Rows of parts serve only a walk that wants those parts.
  const bool sameParts = parts ? ahead_.partial && ahead_.parts == *parts : !ahead_.partial;
  const bool sameWalk = ahead_.column == (key ? key->column : -1) && ahead_.backward == backward &&
                        sameParts && ahead_.stamp == session_->Stamp(oid_);
  const bool here = ahead_.pos == pos && (!key || ahead_.enc == enc);
  if (sameWalk && !here && ahead_.rows && ahead_.hasPrev && ahead_.next > 0 &&
      ahead_.prevPos == pos && (!key || ahead_.prevEnc == enc)) {
    // The caller left out the last row it was handed (no room for it): that
    // row comes again.
    --ahead_.next;
    ahead_.pos = ahead_.prevPos;
    ahead_.enc = ahead_.prevEnc;
    ahead_.hasPrev = false;
    return AheadState::kServes;
  }
  if (!sameWalk || !here) {
    DropAhead();
    return AheadState::kNone;
  }
  if (ahead_.rows && ahead_.next < PQntuples(ahead_.rows.get())) return AheadState::kServes;
  // The rows served are done; the rows that follow them come one by one. The
  // rows done are freed only after the next is taken: freeing a batch of
  // thousands takes a while, which the server had better spend reading.
  Result done;
  for (;;) {
    Result row;
    if (!ahead_.queue.empty()) {
      row = std::move(ahead_.queue.front());
      ahead_.queue.pop_front();
    } else if (ahead_.out) {
      const int status = session_->NextRow(&row);
      if (status == 1) {
        ++ahead_.streamed;
      } else {
        ahead_.out = false;
        ahead_.streamFailed = status < 0;
      }
    }
    if (row) {
      done = std::move(ahead_.rows);
      ahead_.rows = std::move(row);
      ahead_.next = 0;
      ahead_.asked = 1;
      return AheadState::kServes;
    }
    // Nothing more of what was asked for: short of it, the walk is at the
    // file's end; else more may follow, and are asked for.
    if (ahead_.streamFailed) {
      // The walk reads afresh, and meets the failure itself.
      DropAhead();
      return AheadState::kNone;
    }
    const bool full = ahead_.streamAsked > 0 ? ahead_.streamed == ahead_.streamAsked
                                             : ahead_.rows && PQntuples(ahead_.rows.get()) == ahead_.asked;
    if (!full) {
      DropAhead();
      return AheadState::kEnd;
    }
    if (!ahead_.rows || !SendFollowing(key, backward)) {
      DropAhead();
      return AheadState::kNone;
    }
  }
}

bool ServerFile::SendFollowing(const KeyDef* key, bool backward) {
  // Inside a transaction a read that failed would end it.
  if (grouped_ || inTransaction_ || session_->groupOpen()) return false;
  const int rows = PQntuples(ahead_.rows.get());
  const RowView last = ViewOf(ahead_.rows.get(), rows - 1, key != nullptr);
  const std::string enc =
      last.keyEnc ? std::string(reinterpret_cast<const char*>(last.keyEnc), last.keyEncLength)
                  : std::string();
  // Each read of the walk asks for more rows than the one before.
  const int asked = std::clamp(ahead_.streamAsked * 2, kAheadRows, kMostAhead);
  const RecordParts* parts = ahead_.partial ? &ahead_.parts : nullptr;
  ahead_.out = session_->SendRows(ScanSql(Table(), backward ? Seek::kBefore : Seek::kAfter, key, parts),
                                  ScanParams(enc, last.pos, asked, parts),
                                  [this](Result row, int status) {
                                    // Another statement needs the connection: the
                                    // rows stay for the walk, if it goes on.
                                    if (status == 1) {
                                      ahead_.queue.push_back(std::move(row));
                                      ++ahead_.streamed;
                                    } else {
                                      ahead_.out = false;
                                      ahead_.streamFailed = status < 0;
                                    }
                                  });
  if (!ahead_.out) return false;
  ahead_.streamAsked = asked;
  ahead_.streamed = 0;
  ahead_.streamFailed = false;
  return true;
}

void ServerFile::DropAhead() {
  if (ahead_.out) {
    ahead_.out = false;
    session_->Receive();
  }
  ahead_.rows.reset();
  ahead_.queue.clear();
  ahead_.next = 0;
  ahead_.asked = 0;
  ahead_.streamAsked = 0;
  ahead_.streamed = 0;
  ahead_.streamFailed = false;
  ahead_.column = -2;
  ahead_.hasPrev = false;
  ahead_.partial = false;
  ahead_.parts.clear();
}

int ServerFile::Walk(const KeyDef* key, bool backward, const std::string& enc, uint32_t pos,
                     int limit, const std::function<bool(const RowView&)>& row, int wanted,
                     const RecordParts* parts) {
  // Rows read ahead are served only while no other process has written since.
  session_->Poll();
  const Seek seek = backward ? Seek::kBefore : Seek::kAfter;
  std::string at = enc;
  uint32_t atPos = pos;
  int left = limit;
  for (bool first = true;; first = false) {
    const AheadState state = AheadServes(key, backward, at, atPos, parts);
    if (state == AheadState::kEnd) return kOk;
    if (state == AheadState::kNone) {
      // Most walks stop within their first batch, which is as long as the
      // caller says it wants; one that goes on has its next rows on their way
      // while it goes through these.
      const int n = !first ? kAheadRows
                    : left > 0 ? std::min(left, kAheadRows)
                               : std::clamp(wanted > 0 ? wanted : kFirstBatch, 16, kAheadRows);
      const uint64_t stamp = session_->Stamp(oid_);
      int status = kOk;
      Result r = session_->Run(ScanSql(Table(), seek, key, parts), ScanParams(at, atPos, n, parts), &status);
      if (status) return status;
      DropAhead();
      const int rows = PQntuples(r.get());
      if (rows == 0) return kOk;
      ahead_.rows = std::move(r);
      ahead_.asked = n;
      ahead_.column = key ? key->column : -1;
      ahead_.backward = backward;
      ahead_.enc = at;
      ahead_.pos = atPos;
      ahead_.stamp = stamp;
      ahead_.partial = parts != nullptr;
      if (parts) ahead_.parts = *parts;
      if (!first && rows == n) SendFollowing(key, backward);
    }
    // The rows a call leaves stay for the next call that goes on from where it stopped.
    const int rows = PQntuples(ahead_.rows.get());
    while (left != 0 && ahead_.next < rows) {
      const RowView view = View(ahead_.rows.get(), ahead_.next++, key != nullptr, parts);
      if (left > 0) --left;
      ahead_.prevPos = ahead_.pos;
      ahead_.prevEnc = ahead_.enc;
      ahead_.hasPrev = true;
      ahead_.pos = atPos = view.pos;
      if (view.keyEnc) {
        at.assign(reinterpret_cast<const char*>(view.keyEnc), view.keyEncLength);
        ahead_.enc = at;
      }
      if (!row(view)) return kOk;
    }
    if (left == 0) {
      // A walk read a few rows a call (get next) has its next rows on their way
      // once it has gone through a full batch.
      if (ahead_.next == rows && rows == ahead_.asked && rows > 1 && !ahead_.out &&
          ahead_.streamAsked == 0) {
        SendFollowing(key, backward);
      }
      return kOk;
    }
  }
}

int ServerFile::Scan(Seek seek, const KeyDef* key, const std::string& enc, uint32_t pos,
                     int limit, const std::function<bool(const RowView&)>& row, int wanted,
                     const RecordParts* parts) {
  if (encrypted()) parts = nullptr;
  if (limit != 0 && (seek == Seek::kAfter || seek == Seek::kBefore)) {
    return Walk(key, seek == Seek::kBefore, enc, pos, limit, row, wanted, parts);
  }
  const bool backward = FormOf(seek).backward;
  const std::string first = enc;
  int batch = limit >= 0 ? limit : std::clamp(wanted > 0 ? wanted : kFirstBatch, 16, kMostBatch);
  int left = limit;
  std::string at = enc;
  uint32_t atPos = pos;
  Seek from = seek;
  // A walk without end that has gone through its first batch asks for its next
  // one before it goes through the one it has, so that the server reads while
  // the caller works. (Most walks stop within their first batch: a read sent
  // for them would only be waited for and thrown away.) Inside a transaction it
  // does not: a read that failed would end the transaction.
  const bool pipelined = left < 0 && !(seek == Seek::kEqual && key && !key->Duplicates()) &&
                         !grouped_ && !inTransaction_ && !session_->groupOpen();
  Result following;
  bool out = false;
  // However the walk ends, nothing of it stays on the connection.
  struct Drain {
    ServerSession* session;
    bool* out;
    ~Drain() {
      if (*out) {
        *out = false;
        session->Receive();
      }
    }
  } drain{session_.get(), &out};
  for (;;) {
    int status = kOk;
    const int n = left >= 0 ? std::min(left, batch) : batch;
    Result r;
    if (out) {
      out = false;
      following = session_->Receive();
    }
    if (following) {
      r = std::move(following);
      following = nullptr;
    } else {
      r = session_->Run(ScanSql(Table(), from, key, parts), ScanParams(at, atPos, n, parts), &status);
    }
    if (status) return status;
    const int rows = PQntuples(r.get());
    if (pipelined && rows == n && from != seek) {
      const RowView last = ViewOf(r.get(), rows - 1, key != nullptr);
      const std::string lastEnc =
          last.keyEnc ? std::string(reinterpret_cast<const char*>(last.keyEnc), last.keyEncLength) : at;
      out = session_->Send(ScanSql(Table(), backward ? Seek::kBefore : Seek::kAfter, key, parts),
                           ScanParams(lastEnc, last.pos, std::min(batch * 2, kMostBatch), parts),
                           [&out, &following](Result next) {
                             out = false;
                             following = std::move(next);
                           });
    }
    for (int i = 0; i < rows; ++i) {
      const RowView view = View(r.get(), i, key != nullptr, parts);
      // A walk of equal keys continues after its last row; it ends at the first
      // other key.
      if (seek == Seek::kEqual && from != seek &&
          (!view.keyEnc || first.compare(0, std::string::npos,
                                         reinterpret_cast<const char*>(view.keyEnc),
                                         view.keyEncLength) != 0)) {
        return kOk;
      }
      if (!row(view)) return kOk;
      atPos = view.pos;
      if (view.keyEnc) at.assign(reinterpret_cast<const char*>(view.keyEnc), view.keyEncLength);
    }
    if (left >= 0) left -= rows;
    if (rows < n || (seek == Seek::kEqual && key && !key->Duplicates())) return kOk;
    if (left == 0) return kOk;
    from = backward ? Seek::kBefore : Seek::kAfter;
    batch = std::min(batch * 2, kMostBatch);
  }
}

int ServerFile::FetchAt(uint32_t pos, const KeyDef* key, RecordRow* row) {
  std::string sql = "SELECT pos, chg, len, data";
  if (key) sql += ", " + KeyColumn(*key);
  sql += " FROM " + Table() + " WHERE pos = $1";
  int status = kOk;
  Result r = session_->Run(sql, Params().Int(pos), &status);
  if (status) return status;
  if (PQntuples(r.get()) != 1) return kStatusInvalidRecordAddress;
  CopyRow(ViewOf(r.get(), 0, key != nullptr), row);
  return kOk;
}

void ServerFile::Abandon() {
  inTransaction_ = false;
  DropAhead();
  // A write stopped half-way inside a group is undone with its savepoint; alone
  // it was one statement or one transaction, which the server undoes itself.
  if (grouped_ && session_->groupOpen()) {
    session_->Exec("ROLLBACK TO SAVEPOINT crv_write");
    session_->Exec("RELEASE SAVEPOINT crv_write");
  } else if (!grouped_) {
    session_->Exec("ROLLBACK");
  }
}

int ServerFile::Transaction(const std::function<int()>& body) {
  ServerSession& s = *session_;
  if (grouped_) {
    if (s.groupLost()) return kStatusIoError;
    if (int status = s.BeginGroup()) return status;
    if (int status = s.Exec("SAVEPOINT crv_write")) return status;
    const int status = body();
    if (status) s.Exec("ROLLBACK TO SAVEPOINT crv_write");
    const int released = s.Exec("RELEASE SAVEPOINT crv_write");
    return status ? status : released;
  }
  if (!s.Usable()) return kStatusIoError;
  if (int status = s.Exec("BEGIN")) return status;
  inTransaction_ = true;
  int status = body();
  inTransaction_ = false;
  if (status == kOk) {
    status = s.Exec("COMMIT");
  } else {
    s.Exec("ROLLBACK");
  }
  return status;
}

const std::string& ServerFile::InsertSql(bool plain) {
  std::string& sql = insertSql_[grouped_ ? (plain ? 2 : 1) : 0];
  if (!sql.empty()) return sql;
  // The position comes from the file's sequence, named by its oid: no name is
  // looked up for each record.
  const std::string sequence = "$" + std::to_string(4 + definition_.keys.size());
  sql = "INSERT INTO " + Table() + "(pos, chg, len, data" + KeyColumnsList(definition_.keys) +
        ") VALUES (coalesce($1, nextval(" + sequence + "::oid::regclass)), 1, $2, $3";
  for (size_t i = 0; i < definition_.keys.size(); ++i) sql += ", $" + std::to_string(4 + i);
  sql += ")";
  if (grouped_) {
    // Inside a group the notification, which the server sends with the commit
    // anyway, goes once for the group (groupChanged). A plain insert there
    // answers a key in use with no row rather than an error (which would end
    // the group's transaction), so that it needs no savepoint.
    sql += std::string(plain ? " ON CONFLICT DO NOTHING" : "") + " RETURNING pos";
  } else {
    // Alone: the record and the notice of the change in one statement, one
    // server transaction.
    sql += " RETURNING pos, pg_notify('" + std::string(kChangeChannel) + "', '" + std::to_string(oid_) + "')";
  }
  return sql;
}

int ServerFile::Insert(std::string* record, uint32_t* pos) {
  if (encrypted() && !dataKey_) return kStatusInvalidOwner;
  std::vector<std::optional<std::string>> encs;
  const bool numbered = HasZeroAutoIncrement(definition_, *record);
  const bool plain = grouped_ && !numbered && !encrypted();
  const std::string& sql = InsertSql(plain);
  auto insert = [&](int64_t given) -> int {
    ComputeKeys(reinterpret_cast<const uint8_t*>(record->data()), &encs);
    std::string stored;
    StoreBytes(static_cast<uint32_t>(given), reinterpret_cast<const uint8_t*>(record->data()),
               static_cast<uint32_t>(record->size()), &stored);
    Params p;
    if (given) p.Int(given);
    else p.NullInt();
    p.Int(static_cast<int64_t>(record->size())).Bytes(stored);
    for (const auto& enc : encs) p.Key(enc ? &*enc : nullptr);
    p.Int(sequence_);
    int status = kOk;
    Result r = session_->Run(sql, p, &status);
    int64_t inserted = 0;
    if (status == kOk && plain && PQntuples(r.get()) == 0) return kStatusDuplicateKey;
    if (status == kOk && (PQntuples(r.get()) != 1 || !IntAt(r.get(), 0, 0, &inserted))) {
      status = kStatusIoError;
    }
    if (status) return status;
    *pos = static_cast<uint32_t>(inserted);
    return kOk;
  };
  int status;
  if (!numbered && !encrypted() && !grouped_) {
    // One statement: one server transaction.
    status = insert(0);
  } else if (plain) {
    // Inside a group without a savepoint: a savepoint per write made the server
    // keep a subtransaction for each, which cost four times the insert itself.
    // A write that fails for another reason than its keys (rare: the server's
    // own trouble) ends the group's transaction, and the group's end answers it.
    if (session_->groupLost()) {
      status = kStatusIoError;
    } else if (!(status = session_->BeginGroup())) {
      status = insert(0);
    }
  } else {
    status = Transaction([&]() -> int {
      if (numbered) {
        // Inserts that number records wait for each other, so that two never
        // take the same number.
        int s = kOk;
        session_->Run("SELECT pg_advisory_xact_lock($1::int4, 0)", Params().Int(LockClass(oid_)), &s);
        if (s) return s;
        if ((s = AssignAutoIncrements(record))) return s;
      }
      int64_t given = 0;
      if (encrypted()) {
        // A sealed record is bound to its position, so the position is taken first.
        int s = kOk;
        Result r = session_->Run("SELECT nextval($1::oid::regclass)", Params().Int(sequence_), &s);
        if (s) return s;
        if (!IntAt(r.get(), 0, 0, &given)) return kStatusIoError;
      }
      return insert(given);
    });
  }
  if (status == kOk && grouped_) session_->groupChanged.insert(oid_);
  if (status == kOk) session_->Bump(oid_);
  return status;
}

int ServerFile::Update(uint32_t pos, int64_t* chg, const std::string& record) {
  if (encrypted() && !dataKey_) return kStatusInvalidOwner;
  std::vector<std::optional<std::string>> encs;
  ComputeKeys(reinterpret_cast<const uint8_t*>(record.data()), &encs);
  std::string stored;
  StoreBytes(pos, reinterpret_cast<const uint8_t*>(record.data()),
             static_cast<uint32_t>(record.size()), &stored);
  Params p;
  p.Int(pos).Int(*chg).Int(static_cast<int64_t>(record.size())).Bytes(stored);
  std::string sql = "WITH u AS (UPDATE " + Table() + " SET chg = chg + 1, len = $3, data = $4";
  std::string fixed;
  for (size_t i = 0; i < definition_.keys.size(); ++i) {
    const std::string n = "$" + std::to_string(5 + i);
    sql += ", " + KeyColumn(definition_.keys[i]) + " = " + n;
    if (!definition_.keys[i].Modifiable()) {
      fixed += " AND " + KeyColumn(definition_.keys[i]) + " IS NOT DISTINCT FROM " + n;
    }
    p.Key(encs[i] ? &*encs[i] : nullptr);
  }
  sql += " WHERE pos = $1 AND chg = $2" + fixed + " RETURNING chg) SELECT u.chg FROM u, pg_notify('" +
         kChangeChannel + "', '" + std::to_string(oid_) + "') AS n";
  int64_t changed = 0;
  auto body = [&]() -> int {
    int status = kOk;
    Result r = session_->Run(sql, p, &status);
    if (status) return status;
    if (PQntuples(r.get()) == 1 && IntAt(r.get(), 0, 0, &changed)) return kOk;
    // Nothing changed: the record is gone or changed since (80), or a key that
    // may not change would have.
    Result now = session_->Run("SELECT chg FROM " + Table() + " WHERE pos = $1", Params().Int(pos),
                               &status);
    if (status) return status;
    int64_t current = 0;
    if (PQntuples(now.get()) != 1 || !IntAt(now.get(), 0, 0, &current) || current != *chg) {
      return kStatusConflict;
    }
    return kStatusKeyNotModifiable;
  };
  const int status = grouped_ ? Transaction(body) : body();
  if (status) return status;
  session_->Bump(oid_);
  *chg = changed;
  return kOk;
}

int ServerFile::Delete(uint32_t pos, int64_t chg) {
  // The notice of the change goes with the row deleted, none when nothing was.
  const std::string sql = "DELETE FROM " + Table() + " WHERE pos = $1 AND chg = $2 RETURNING pg_notify('" +
                          kChangeChannel + "', '" + std::to_string(oid_) + "')";
  auto body = [&]() -> int {
    int status = kOk;
    Result r = session_->Run(sql, Params().Int(pos).Int(chg), &status);
    if (status) return status;
    return PQntuples(r.get()) == 1 ? kOk : kStatusConflict;
  };
  const int status = grouped_ ? Transaction(body) : body();
  if (status == kOk) session_->Bump(oid_);
  return status;
}

uint32_t ServerFile::RecordCount() {
  int status = kOk;
  // Counted when asked rather than kept with every write: a count kept in a row
  // of the catalog was a second row written by every insert and delete, a fifth
  // of a single insert's time, where the count is wanted only now and then (a
  // search weighing its ways, a backup's progress). Counted in this session's
  // transaction, it includes a group's writes so far.
  Result r = session_->Run("SELECT count(*)::int8 FROM " + Table(), Params(), &status);
  int64_t count = 0;
  if (status || PQntuples(r.get()) != 1 || !IntAt(r.get(), 0, 0, &count)) return 0;
  return static_cast<uint32_t>(std::clamp<int64_t>(count, 0, UINT32_MAX));
}

int ServerFile::EndGroup(bool commit) {
  int status = session_->EndGroup(commit);
  const bool undone = !commit || status != kOk;
  grouped_ = false;
  session_->Bump(oid_);
  // A key or owner change undone with the group must not stay in what this
  // process believes of the file.
  if (undone) {
    const int loaded = Load();
    if (loaded != kOk && status == kOk) status = kStatusIoError;
  }
  return status;
}

int ServerFile::RewriteAllRecords(const std::function<bool(uint32_t, std::string*)>& change) {
  std::vector<std::pair<uint32_t, std::string>> rewritten;
  int status = ChangedRecords(change, &rewritten);
  if (status) return status;
  for (auto& [pos, stored] : rewritten) {
    session_->Run("UPDATE " + Table() + " SET data = $1, chg = chg + 1 WHERE pos = $2",
                  Params().Bytes(stored).Int(pos), &status);
    if (status) return status;
  }
  return kOk;
}

namespace {

std::string StructureChanged(const std::string& schema, int32_t id, uint32_t oid) {
  return "WITH s AS (UPDATE " + schema + ".crv_file SET structure = structure + 1 WHERE id = " +
         std::to_string(id) + " RETURNING 1) SELECT 1 FROM s, pg_notify('" + kChangeChannel +
         "', 's" + std::to_string(oid) + "') AS n";
}

}  // namespace

int ServerFile::SetOwner(const std::string& name, int mode) {
  if (ownerMode_ != kNoOwner) return kStatusOwnerAlreadySet;
  // Mode 3 (read without the name, yet encrypted) would need the key stored
  // beside the data, which encryption exists to avoid.
  if (mode < 0 || mode > 2) return kStatusInvalidOperation;
  if (name.empty()) return kStatusInvalidOwner;
  OwnerSalt salt = NewOwnerSalt();
  OwnerKey key;
  OwnerVerifier verifier;
  if (!DeriveOwnerSecrets(name, salt, &key, &verifier)) return kStatusIoError;
  const int status = Transaction([&]() -> int {
    int status = kOk;
    if (mode == 2) {
      status = RewriteAllRecords([&](uint32_t pos, std::string* stored) {
        std::string plain = *stored;
        SealRecord(key, pos, reinterpret_cast<const uint8_t*>(plain.data()),
                   static_cast<uint32_t>(plain.size()), stored);
        return true;
      });
      if (status) return status;
    }
    session_->Run("UPDATE " + session_->schema() +
                      ".crv_file SET owner_mode = $1, owner_salt = $2, owner_verifier = $3 "
                      "WHERE id = $4",
                  Params().Int(mode).Bytes(salt.data(), salt.size())
                      .Bytes(verifier.data(), verifier.size()).Int(id_),
                  &status);
    if (status) return status;
    session_->Run(StructureChanged(session_->schema(), id_, oid_), Params(), &status);
    return status;
  });
  if (status) return status;
  OwnerSet(name, mode, salt, verifier, key);
  ++structure_;
  session_->Bump(oid_);
  return kOk;
}

int ServerFile::ClearOwner() {
  if (ownerMode_ == kNoOwner) return kOk;
  if (encrypted() && !dataKey_) return kStatusInvalidOwner;
  const int status = Transaction([&]() -> int {
    int status = kOk;
    if (encrypted()) {
      const OwnerKey key = *dataKey_;
      status = RewriteAllRecords([&](uint32_t pos, std::string* stored) {
        std::string plain;
        if (!OpenRecord(key, pos, reinterpret_cast<const uint8_t*>(stored->data()),
                        static_cast<uint32_t>(stored->size()), &plain)) {
          return false;
        }
        *stored = std::move(plain);
        return true;
      });
      if (status) return status;
    }
    session_->Run("UPDATE " + session_->schema() +
                      ".crv_file SET owner_mode = NULL, owner_salt = NULL, owner_verifier = NULL "
                      "WHERE id = $1",
                  Params().Int(id_), &status);
    if (status) return status;
    session_->Run(StructureChanged(session_->schema(), id_, oid_), Params(), &status);
    return status;
  });
  if (status) return status;
  OwnerCleared();
  ++structure_;
  session_->Bump(oid_);
  return kOk;
}

int ServerFile::AddKey(KeyDef key, const std::optional<AcsDef>& acs, int requestedNumber) {
  int acsNumber = -1;
  bool newAcs = false;
  if (int status = PrepareKey(&key, acs, requestedNumber, &acsNumber, &newAcs)) return status;
  ServerSession& s = *session_;
  const std::string c = KeyColumn(key);
  int status = Transaction([&]() -> int {
    int status = kOk;
    if (newAcs && (status = InsertAcs(s, id_, acsNumber, *acs))) return status;
    if ((status = s.Exec("ALTER TABLE " + Table() + " ADD COLUMN " + c + " bytea"))) return status;
    s.Run("UPDATE " + s.schema() + ".crv_file SET next_column = next_column + 1 WHERE id = $1",
          Params().Int(id_), &status);
    if (status) return status;
    if ((status = InsertKeySegments(s, id_, key))) return status;
    std::vector<AcsDef> acsList = definition_.acs;
    if (newAcs) acsList.push_back(*acs);
    std::vector<std::pair<uint32_t, std::string>> values;
    if ((status = NewKeyValues(key, acsList, &values))) return status;
    for (auto& [pos, enc] : values) {
      s.Run("UPDATE " + Table() + " SET " + c + " = $1 WHERE pos = $2",
            Params().Bytes(enc).Int(pos), &status);
      if (status) return status;
    }
    if ((status = s.Exec(IndexSql(s.schema(), id_, key)))) return status;
    s.Run(StructureChanged(s.schema(), id_, oid_), Params(), &status);
    return status;
  });
  if (status) {
    if (!grouped_) Load();
    return status;
  }
  session_->Bump(oid_);
  return Load();
}

int ServerFile::DropKey(int number, bool renumber) {
  const KeyDef* key = Key(number);
  if (!key) return kStatusInvalidKeyNumber;
  const std::string c = KeyColumn(*key);
  ServerSession& s = *session_;
  const std::string n = std::to_string(number);
  const std::string keys = s.schema() + ".crv_key";
  const std::string file = " file_id = " + std::to_string(id_);
  int status = Transaction([&]() -> int {
    std::vector<std::string> steps = {
        "ALTER TABLE " + Table() + " DROP COLUMN " + c,
        "DELETE FROM " + keys + " WHERE" + file + " AND number = " + n};
    if (renumber) {
      // In two steps, so that no row takes a number another still holds.
      steps.push_back("UPDATE " + keys + " SET number = number + 1000 WHERE" + file +
                      " AND number > " + n);
      steps.push_back("UPDATE " + keys + " SET number = number - 1001 WHERE" + file +
                      " AND number >= 1000");
    }
    for (const std::string& sql : steps) {
      if (int status = s.Exec(sql)) return status;
    }
    int status = kOk;
    s.Run(StructureChanged(s.schema(), id_, oid_), Params(), &status);
    return status;
  });
  if (status) return status;
  session_->Bump(oid_);
  return Load();
}

}  // namespace rm
