#include "platform/recordmanager/private/server_session.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/recordmanager/record_manager_codes.h"

namespace rm {

namespace {

// The server's type numbers of the parameters this engine sends.
constexpr unsigned kInt8Type = 20;
constexpr unsigned kByteaType = 17;
constexpr unsigned kTextType = 25;

std::map<std::string, std::weak_ptr<ServerSession>>& Sessions() {
  static auto* sessions = new std::map<std::string, std::weak_ptr<ServerSession>>();
  return *sessions;
}

// A server that did not answer is not asked again within a second: a folder
// checks many files at once, and each attempt may wait for the connect timeout.
constexpr auto kRetryAfterFailure = std::chrono::seconds(1);

std::map<std::string, std::chrono::steady_clock::time_point>& Failures() {
  static auto* failures = new std::map<std::string, std::chrono::steady_clock::time_point>();
  return *failures;
}

}  // namespace

Params& Params::Int(int64_t value) {
  values_.push_back(std::to_string(value));
  null_.push_back(false);
  formats_.push_back(0);
  types_.push_back(kInt8Type);
  return *this;
}

Params& Params::NullInt() {
  Int(0);
  null_.back() = true;
  return *this;
}

Params& Params::Bytes(const std::string& bytes) {
  values_.push_back(bytes);
  null_.push_back(false);
  formats_.push_back(1);
  types_.push_back(kByteaType);
  return *this;
}

Params& Params::Bytes(const uint8_t* bytes, size_t length) {
  return Bytes(std::string(reinterpret_cast<const char*>(bytes), length));
}

Params& Params::Key(const std::string* enc) {
  Bytes(enc ? *enc : std::string());
  null_.back() = enc == nullptr;
  return *this;
}

Params& Params::Text(const std::string& text) {
  values_.push_back(text);
  null_.push_back(false);
  formats_.push_back(0);
  types_.push_back(kTextType);
  return *this;
}

bool IntAt(const PGresult* result, int row, int column, int64_t* value) {
  if (PQgetisnull(result, row, column)) return false;
  const int length = PQgetlength(result, row, column);
  const auto* bytes = reinterpret_cast<const uint8_t*>(PQgetvalue(result, row, column));
  if (length != 2 && length != 4 && length != 8) return false;
  uint64_t v = 0;
  for (int i = 0; i < length; ++i) v = (v << 8) | bytes[i];
  // Sign-extended from its width.
  const int shift = 64 - 8 * length;
  *value = static_cast<int64_t>(v << shift) >> shift;
  return true;
}

std::string BytesAt(const PGresult* result, int row, int column) {
  return std::string(PQgetvalue(result, row, column),
                     static_cast<size_t>(PQgetlength(result, row, column)));
}

std::string QuotedIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::shared_ptr<ServerSession> ServerSession::For(const ServerFolder& folder, int* status) {
  const std::string identity = folder.Identity();
  auto& sessions = Sessions();
  auto found = sessions.find(identity);
  if (found != sessions.end()) {
    if (auto session = found->second.lock()) {
      *status = kOk;
      return session;
    }
  }
  const auto now = std::chrono::steady_clock::now();
  auto failed = Failures().find(identity);
  if (failed != Failures().end() && now - failed->second < kRetryAfterFailure) {
    *status = kStatusIoError;
    return nullptr;
  }
  std::shared_ptr<ServerSession> session(new ServerSession());
  session->folder_ = folder;
  session->schema_ = QuotedIdentifier(folder.schema);
  if (!session->Connect()) {
    const bool refused = session->conn_ && PQconnectionNeedsPassword(session->conn_);
    *status = refused ? kStatusPermissionDenied : kStatusIoError;
    Failures()[identity] = std::chrono::steady_clock::now();
    return nullptr;
  }
  Failures().erase(identity);
  sessions[identity] = session;
  *status = kOk;
  return session;
}

ServerSession::~ServerSession() {
  if (conn_) PQfinish(conn_);
}

bool ServerSession::Connect() {
  if (conn_) PQfinish(conn_);
  std::vector<const char*> keys;
  std::vector<const char*> values;
  auto add = [&](const char* key, const std::string& value) {
    if (value.empty()) return;
    keys.push_back(key);
    values.push_back(value.c_str());
  };
  add("host", folder_.server);
  add("port", folder_.port);
  add("dbname", folder_.database);
  add("user", folder_.role);
  add("sslmode", folder_.sslmode);
  add("sslrootcert", folder_.sslrootcert);
  // A server that does not answer is reported within seconds, not waited for.
  keys.push_back("connect_timeout");
  values.push_back("10");
  keys.push_back("application_name");
  values.push_back("Corvantix");
  keys.push_back(nullptr);
  values.push_back(nullptr);
  conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return false;
  // The server's notices ("already exists, skipping") are not for the user.
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  lost_ = false;
  prepared_.clear();
  // A lock held by a writer that stalls is given up on as SQLite's busy wait
  // gives up on a page lock; and every write of another process is heard of.
  return Exec("SET lock_timeout = '30s'") == kOk &&
         Exec(std::string("LISTEN ") + kChangeChannel) == kOk;
}

bool ServerSession::Usable() {
  if (!lost_ && conn_ && PQstatus(conn_) == CONNECTION_OK) return true;
  lost_ = true;
  // While the server is away, each operation answers at once rather than wait
  // for a connect of its own.
  const auto now = std::chrono::steady_clock::now();
  if (now - lastReconnect_ < kRetryAfterFailure) return false;
  lastReconnect_ = now;
  // A read sent ahead on the lost connection never answers.
  if (rowsOut_) {
    rowsOut_ = false;
    auto keep = std::move(keep_);
    keep_ = nullptr;
    if (keep) keep(nullptr, -1);
  }
  if (settle_) {
    auto settle = std::move(settle_);
    settle_ = nullptr;
    settle(nullptr);
  }
  if (!Connect()) {
    lost_ = true;
    return false;
  }
  // What this process held on the lost connection: a group's writes are gone
  // (its end answers 2); locks are taken again where nobody took them since.
  if (groupOpen_) groupLost_ = true;
  groupOpen_ = false;
  for (auto& [oid, stamp] : stamps_) {
    ++stamp;
    structureChanged_.insert(oid);
  }
  for (const auto& [oid, state] : opens) {
    Params p;
    p.Int(oid);
    int status = kOk;
    Run(state.exclusive ? "SELECT pg_try_advisory_lock($1)" : "SELECT pg_try_advisory_lock_shared($1)",
        p, &status);
  }
  for (const auto& [key, holder] : recordLocks) {
    Params p;
    p.Int(static_cast<int32_t>(key.first)).Int(static_cast<int32_t>(key.second));
    int status = kOk;
    Run("SELECT pg_try_advisory_lock($1::int4, $2::int4)", p, &status);
  }
  return !lost_;
}

int ServerSession::StatusOf(const PGresult* result) {
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    lost_ = true;
    return kStatusIoError;
  }
  if (!result) return kStatusIoError;
  switch (PQresultStatus(result)) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
      return kOk;
    default:
      break;
  }
  const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
  const std::string code = state ? state : "";
  if (code == "23505") return kStatusDuplicateKey;
  if (code == "53100" || code == "2200H") return kStatusDiskFull;  // disk, or positions, used up
  if (code == "42501") return kStatusAccessDenied;
  if (code == "3F000" || code == "42P01") return kStatusFileNotFound;
  // The connection may have broken under the statement.
  if (code.rfind("08", 0) == 0 || code == "57P01" || code == "57P02" || code == "57P03") {
    lost_ = true;
  }
  return kStatusIoError;
}

std::string ServerSession::Prepared(const std::string& sql, const Params& params, int* status) {
  auto found = prepared_.find(sql);
  if (found != prepared_.end()) return found->second;
  const std::string name = "crv" + std::to_string(++nextStatement_);
  Result prepared(PQprepare(conn_, name.c_str(), sql.c_str(), params.size(), params.types_.data()));
  if ((*status = StatusOf(prepared.get()))) return std::string();
  prepared_.emplace(sql, name);
  return name;
}

Result ServerSession::Run(const std::string& sql, const Params& params, int* status) {
  Settle();
  if (!Usable()) {
    *status = kStatusIoError;
    return nullptr;
  }
  const std::string name = Prepared(sql, params, status);
  if (name.empty()) return nullptr;
  std::vector<const char*> values(params.values_.size());
  std::vector<int> lengths(params.values_.size());
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = params.null_[i] ? nullptr : params.values_[i].data();
    lengths[i] = static_cast<int>(params.values_[i].size());
  }
  Result result(PQexecPrepared(conn_, name.c_str(), params.size(), values.data(), lengths.data(),
                               params.formats_.data(), 1));
  if ((*status = StatusOf(result.get()))) return nullptr;
  return result;
}

bool ServerSession::SendPrepared(const std::string& sql, const Params& params) {
  Settle();
  if (lost_ || !conn_ || PQstatus(conn_) != CONNECTION_OK) return false;
  int status = kOk;
  const std::string name = Prepared(sql, params, &status);
  if (name.empty()) return false;
  std::vector<const char*> values(params.values_.size());
  std::vector<int> lengths(params.values_.size());
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = params.null_[i] ? nullptr : params.values_[i].data();
    lengths[i] = static_cast<int>(params.values_[i].size());
  }
  if (!PQsendQueryPrepared(conn_, name.c_str(), params.size(), values.data(), lengths.data(),
                           params.formats_.data(), 1)) {
    if (PQstatus(conn_) != CONNECTION_OK) lost_ = true;
    return false;
  }
  return true;
}

bool ServerSession::Send(const std::string& sql, const Params& params,
                         std::function<void(Result)> settle) {
  if (!SendPrepared(sql, params)) return false;
  settle_ = std::move(settle);
  return true;
}

bool ServerSession::SendRows(const std::string& sql, const Params& params,
                             std::function<void(Result, int)> keep) {
  if (!SendPrepared(sql, params)) return false;
  if (!PQsetSingleRowMode(conn_)) {
    Receive();
    return false;
  }
  rowsOut_ = true;
  keep_ = std::move(keep);
  return true;
}

int ServerSession::NextRow(Result* row) {
  if (!rowsOut_) return -1;
  PGresult* part = PQgetResult(conn_);
  if (part && PQresultStatus(part) == PGRES_SINGLE_TUPLE) {
    row->reset(part);
    return 1;
  }
  // The rows' end, or a failure; then the answer's end.
  Result end(part);
  bool failed = !part || PQresultStatus(part) != PGRES_TUPLES_OK;
  if (part && failed) StatusOf(part);
  while (PGresult* rest = PQgetResult(conn_)) {
    Result more(rest);
    failed = true;
    StatusOf(rest);
  }
  rowsOut_ = false;
  keep_ = nullptr;
  if (PQstatus(conn_) != CONNECTION_OK) lost_ = true;
  return failed ? -1 : 0;
}

Result ServerSession::Receive() {
  if (rowsOut_) {
    // Rows coming one by one that nobody wants any longer.
    keep_ = nullptr;
    Result row;
    while (NextRow(&row) == 1) {
    }
    return nullptr;
  }
  settle_ = nullptr;
  Result answer;
  bool failed = false;
  while (PGresult* part = PQgetResult(conn_)) {
    Result piece(part);
    if (PQresultStatus(part) == PGRES_TUPLES_OK && !answer && !failed) {
      answer = std::move(piece);
    } else {
      failed = true;
      StatusOf(part);
    }
  }
  if (PQstatus(conn_) != CONNECTION_OK) lost_ = true;
  return failed ? nullptr : std::move(answer);
}

void ServerSession::TakeIn() {
  // Rows coming one by one are read as they are taken.
  if (!settle_ || rowsOut_ || !conn_) return;
  if (!PQconsumeInput(conn_)) {
    if (PQstatus(conn_) != CONNECTION_OK) lost_ = true;
    return;
  }
  // Parsed as it comes, rather than all at once when the answer is taken.
  PQisBusy(conn_);
}

void ServerSession::Settle() {
  if (rowsOut_) {
    auto keep = std::move(keep_);
    keep_ = nullptr;
    Result row;
    int status;
    while ((status = NextRow(&row)) == 1) {
      if (keep) keep(std::move(row), 1);
    }
    if (keep) keep(nullptr, status);
    return;
  }
  if (!settle_) return;
  auto settle = std::move(settle_);
  settle_ = nullptr;
  settle(Receive());
}

int ServerSession::Exec(const std::string& sql) {
  Settle();
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    lost_ = true;
    return kStatusIoError;
  }
  Result result(PQexec(conn_, sql.c_str()));
  return StatusOf(result.get());
}

void ServerSession::Poll() {
  if (lost_ || !conn_) return;
  // Notifications come in asynchronously anyway; looking for them at most once a
  // millisecond spares a walk a read of the socket for every record.
  const auto now = std::chrono::steady_clock::now();
  if (now - lastPoll_ < std::chrono::milliseconds(1)) return;
  lastPoll_ = now;
  if (!PQconsumeInput(conn_)) {
    if (PQstatus(conn_) != CONNECTION_OK) lost_ = true;
    return;
  }
  const int self = PQbackendPID(conn_);
  while (PGnotify* note = PQnotifies(conn_)) {
    if (note->be_pid != self && note->extra) {
      const char* text = note->extra;
      const bool structure = text[0] == 's';
      const uint32_t oid = static_cast<uint32_t>(std::strtoul(text + (structure ? 1 : 0), nullptr, 10));
      ++stamps_[oid];
      if (structure) structureChanged_.insert(oid);
    }
    PQfreemem(note);
  }
}

int ServerSession::BeginGroup() {
  if (groupOpen_) return kOk;
  if (!Usable()) return kStatusIoError;
  const int status = Exec("BEGIN");
  groupOpen_ = status == kOk;
  return status;
}

int ServerSession::EndGroup(bool commit) {
  int status = kOk;
  if (groupLost_) {
    groupLost_ = false;
    status = kStatusIoError;
  }
  if (!groupOpen_) return status;
  groupOpen_ = false;
  if (commit && status == kOk) {
    Settle();
    Result result(PQexec(conn_, "COMMIT"));
    status = StatusOf(result.get());
    // A transaction that failed earlier ends in a rollback, reported as such.
    if (status == kOk && std::strcmp(PQcmdStatus(result.get()), "COMMIT") != 0) status = kStatusIoError;
    return status;
  }
  Exec("ROLLBACK");
  return status;
}

}  // namespace rm
