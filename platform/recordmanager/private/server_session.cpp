#include "platform/recordmanager/private/server_session.h"

#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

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

constexpr const char* kInTheClearProblem =
    "A server on another computer is reached only over TLS: without it the password and the folder's records "
    "cross the network for anyone on the way to read. The folder's connection file asks for no TLS; its sslmode "
    "must be verify-full, verify-ca or require";

// A server that did not answer is not asked again within a second of the
// attempt's end: a folder checks many files at once, and each attempt may wait
// for the connect timeout.
constexpr auto kRetryAfterFailure = std::chrono::seconds(1);

std::chrono::steady_clock::time_point SteadyNow() { return std::chrono::steady_clock::now(); }
ServerNow clockNow = SteadyNow;
void (*connectAttempt)() = nullptr;

std::chrono::steady_clock::time_point Now() { return clockNow(); }

// What tells one state of libpq's password file from another: a refused
// password is tried again only once the file changed (the user gave another).
std::string PasswordFileStamp() {
  std::string path;
  if (const char* given = std::getenv("PGPASSFILE"); given && *given) {
    path = given;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    path = std::string(home) + "/.pgpass";
  }
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) return path;
  return path + "\n" + std::to_string(info.st_ino) + "\n" + std::to_string(info.st_size) + "\n" +
         std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

struct Failure {
  std::chrono::steady_clock::time_point when;  // the attempt's end
  std::string problem;
  bool refused;  // the login, rather than the connection
  std::string passwords;  // the password file's stamp at the attempt
};

// Whether a failure still answers for the folder without a new attempt: a
// refused login until the password file changes, any other for a second.
bool StillFailed(const Failure& failure) {
  if (failure.refused) return failure.passwords == PasswordFileStamp();
  return Now() - failure.when < kRetryAfterFailure;
}

// Losses of a server told so far; a session lost since is one more.
uint64_t losses = 0;

std::map<std::string, Failure>& Failures() {
  static auto* failures = new std::map<std::string, Failure>();
  return *failures;
}

// What a failed connect tells the user: our few words for the reasons a user
// can act on, then libpq's first line (the server's or the TLS library's own).
struct ReasonText {
  const char* found;  // in libpq's message
  const char* says;
  bool refused;  // the password: status 94 rather than 2
};
constexpr ReasonText kReasons[] = {
    {"password authentication failed", "The server refused the password", true},
    {"no password supplied", "The server asks for a password, and the password file holds none", true},
    {"certificate verify failed", "The server's certificate is not signed by a trusted authority", false},
    {"does not match host name", "The server's certificate is for another name", false},
    {"root certificate file", "The authority file cannot be read", false},
    {"no pg_hba.conf entry", "The server does not let this role in from here", false},
    {"does not exist", "The server has no such database or role", false},
    {"Connection refused", "The server cannot be reached", false},
    {"could not translate host name", "The server cannot be reached", false},
    {"timeout expired", "The server cannot be reached", false},
    {"No route to host", "The server cannot be reached", false},
    {"Network is unreachable", "The server cannot be reached", false},
};

}  // namespace

std::string WholeMessage(const std::string& message) {
  // libpq words each attempt (each address of a name) on lines of its own, the
  // first naming host and port, the next ones indented hints: all of them, on
  // one line, each said once. A line that starts a sentence after one libpq left
  // without its stop gets the stop, so the sentences do not run together.
  std::string whole;
  std::vector<std::string> said;
  size_t at = 0;
  while (at < message.size()) {
    size_t end = message.find('\n', at);
    if (end == std::string::npos) end = message.size();
    std::string line = message.substr(at, end - at);
    at = end + 1;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    line = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
    if (std::find(said.begin(), said.end(), line) != said.end()) continue;
    said.push_back(line);
    if (!whole.empty()) {
      const bool endsSentence = std::ispunct(static_cast<unsigned char>(whole.back()));
      if (!endsSentence && std::isupper(static_cast<unsigned char>(line.front()))) whole += '.';
      whole += ' ';
    }
    whole += line;
  }
  return whole;
}

namespace {

std::string Reason(PGconn* conn, bool* refused) {
  std::string message = conn ? PQerrorMessage(conn) : "out of memory";
  const char* says = "The server refused the connection";
  *refused = conn && PQconnectionNeedsPassword(conn);
  for (const ReasonText& reason : kReasons) {
    if (message.find(reason.found) != std::string::npos) {
      says = reason.says;
      *refused = *refused || reason.refused;
      break;
    }
  }
  message = WholeMessage(message);
  return message.empty() ? says : std::string(says) + ": " + message;
}

// Counts the forks this process came through, so that a session tells its own
// process from a child's copy without asking the system on every call.
std::atomic<unsigned> forks{0};

unsigned ThisProcess() {
  static std::once_flag counting;
  std::call_once(counting, [] { pthread_atfork(nullptr, nullptr, [] { ++forks; }); });
  return forks.load(std::memory_order_relaxed);
}

// The parent's connections that a forked child left alone: kept here, neither
// closed nor spoken on (PQfinish would say goodbye on the parent's session).
std::vector<PGconn*>& LeftToParent() {
  static auto* left = new std::vector<PGconn*>();
  return *left;
}

}  // namespace

std::chrono::milliseconds ServerWait() {
  const char* given = std::getenv("CRV_SERVER_WAIT");
  const double seconds = given ? std::strtod(given, nullptr) : 0;
  if (!(seconds > 0) || seconds > 24 * 3600) return kServerWait;
  return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

void SetServerClock(ServerNow now, void (*attempt)()) {
  clockNow = now ? now : SteadyNow;
  connectAttempt = attempt;
}

std::string ServerProblem(const ServerFolder& folder) {
  const std::string identity = folder.Identity();
  auto session = Sessions().find(identity);
  if (session != Sessions().end()) {
    if (auto live = session->second.lock(); live && live->lost()) return live->Problem();
  }
  auto found = Failures().find(identity);
  return found == Failures().end() ? std::string() : found->second.problem;
}

std::string ServerOutage(uint64_t* loss) {
  std::string problem;
  for (auto& [identity, weak] : Sessions()) {
    auto session = weak.lock();
    if (!session || !session->lost()) continue;
    if (!session->told_) {
      session->told_ = true;
      ++losses;
    }
    if (problem.empty()) problem = session->Problem();
  }
  if (loss) *loss = losses;
  return problem;
}

bool ReachServers() {
  bool reached = true;
  for (auto& [identity, weak] : Sessions()) {
    auto session = weak.lock();
    if (session && session->lost() && !session->Usable(true)) reached = false;
  }
  return reached;
}

std::string ServerSession::Problem() const {
  if (!problem_.empty()) return problem_;
  return Lost(conn_ ? WholeMessage(PQerrorMessage(conn_)) : std::string());
}

std::string ServerSession::Lost(const std::string& why) const {
  // libpq names the server only when a connect fails: a connection lost on the
  // way is named here as libpq would.
  const std::string host = folder_.server.empty() ? "localhost" : folder_.server;
  const std::string port = folder_.port.empty() ? "5432" : folder_.port;
  return "The server cannot be reached: the connection to server at \"" + host + "\", port " + port +
         " was lost" + (why.empty() ? std::string() : ": " + why);
}

bool TrueAnswer(const PGresult* r) {
  return r && PQntuples(r) == 1 && PQgetlength(r, 0, 0) == 1 && PQgetvalue(r, 0, 0)[0] == 1;
}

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

std::shared_ptr<ServerSession> ServerSession::For(const ServerFolder& folder, int* status) {
  const std::string identity = folder.Identity();
  // The rule the folder's setup keeps, kept again for a connection file written
  // by hand or by another program.
  if (ServerInTheClear(folder)) {
    Failures()[identity] = {Now(), kInTheClearProblem, false, {}};
    *status = kStatusAccessDenied;
    return nullptr;
  }
  auto& sessions = Sessions();
  auto found = sessions.find(identity);
  if (found != sessions.end()) {
    if (auto session = found->second.lock()) {
      *status = kOk;
      return session;
    }
  }
  auto failed = Failures().find(identity);
  if (failed != Failures().end() && StillFailed(failed->second)) {
    *status = failed->second.refused ? kStatusPermissionDenied : kStatusIoError;
    return nullptr;
  }
  std::shared_ptr<ServerSession> session(new ServerSession());
  session->folder_ = folder;
  if (!session->Connect()) {
    *status = session->refused_ ? kStatusPermissionDenied : kStatusIoError;
    session->Failed();
    return nullptr;
  }
  Failures().erase(identity);
  sessions[identity] = session;
  *status = kOk;
  return session;
}

ServerSession::~ServerSession() { Drop(); }

void ServerSession::Failed() {
  Failures()[folder_.Identity()] = {Now(), problem_, refused_, PasswordFileStamp()};
}

void ServerSession::Drop() {
  if (!conn_) return;
  if (process_ == ThisProcess()) PQfinish(conn_);
  else LeftToParent().push_back(conn_);
  conn_ = nullptr;
}

bool ServerSession::Ours() {
  if (process_ == ThisProcess()) return true;
  Drop();
  lost_ = true;
  // A child holds none of its parent's locks: the record locks stay the
  // parent's (a call of the child on one answers as for any other session's),
  // and an exclusive open is its parent's alone. Its shared opens are taken
  // anew by its own connection, as its copies of the files are open.
  recordLocks.clear();
  lostLocks.clear();
  for (auto open = opens.begin(); open != opens.end();) {
    open->second.exclusive = nullptr;
    if (open->second.shared > 0) ++open;
    else open = opens.erase(open);
  }
  // The parent's last attempt says nothing of when this process may try.
  Failures().erase(folder_.Identity());
  return false;
}

namespace {

// Connects to `folder` with the bounds every session keeps to (`wait` the
// longest wait for the server), and `password` when one is given.
PGconn* ConnectTo(const ServerFolder& folder, std::chrono::milliseconds wait, const std::string& password) {
  const std::string connectLimit = std::to_string(std::clamp<long long>((wait.count() + 999) / 1000, 2, 10));
  const std::string unanswered = std::to_string(wait.count());
  std::vector<const char*> keys;
  std::vector<const char*> values;
  std::deque<std::string> held;  // the values' texts, which must outlive the connect
  auto add = [&](const char* key, const std::string& value) {
    if (value.empty()) return;
    keys.push_back(key);
    values.push_back(held.emplace_back(value).c_str());
  };
  add("host", folder.server);
  add("port", folder.port);
  add("dbname", folder.database);
  add("user", folder.role);
  add("password", password);
  add("sslmode", folder.sslmode.empty() && !IsThisComputer(folder.server) ? "verify-full" : folder.sslmode);
  add("sslrootcert", folder.sslrootcert);
  // A server that does not answer is reported within seconds, not waited for;
  // one that stops answering, or a cut network, is noticed by the keepalives
  // and by data left unacknowledged.
  add("connect_timeout", connectLimit);
  add("keepalives", "1");
  add("keepalives_idle", "10");
  add("keepalives_interval", "5");
  add("keepalives_count", "3");
  add("tcp_user_timeout", unanswered);
  // Names (the schema's) go over as UTF-8 whatever the database's encoding.
  add("client_encoding", "UTF8");
  add("application_name", "Corvantix");
  keys.push_back(nullptr);
  values.push_back(nullptr);
  return PQconnectdbParams(keys.data(), values.data(), 0);
}

}  // namespace

std::string TryServer(const ServerFolder& folder, const std::string& password, bool* passwordUsed) {
  *passwordUsed = false;
  PGconn* conn = ConnectTo(folder, ServerWait(), password);
  std::string problem;
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    bool refused = false;
    problem = Reason(conn, &refused);
  } else {
    *passwordUsed = PQconnectionUsedPassword(conn) != 0;
    // The login works again (the password the user gave): the folder's files
    // need not wait for the password file to change.
    Failures().erase(folder.Identity());
  }
  if (conn) PQfinish(conn);
  return problem;
}

bool ServerSession::Connect() {
  Drop();
  process_ = ThisProcess();
  wait_ = ServerWait();
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  // The server ends a statement of its own a little before this process gives
  // up waiting, so that a slow statement fails without losing the connection.
  const milliseconds statementLimit = wait_ - std::min<milliseconds>(seconds(5), wait_ / 5);
  const milliseconds lockLimit = std::min<milliseconds>(seconds(30), statementLimit);
  if (connectAttempt) connectAttempt();
  conn_ = ConnectTo(folder_, wait_, std::string());
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    problem_ = Reason(conn_, &refused_);
    return false;
  }
  problem_.clear();
  refused_ = false;
  told_ = false;
  // The server's notices ("already exists, skipping") are not for the user.
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  if (schema_.empty()) {
    char* quoted = PQescapeIdentifier(conn_, folder_.schema.data(), folder_.schema.size());
    if (!quoted) {
      problem_ = "The schema name is not UTF-8 text";
      return false;
    }
    schema_ = quoted;
    PQfreemem(quoted);
  }
  // Every wait for the server is this process's own (poll with a deadline).
  PQsetnonblocking(conn_, 1);
  lost_ = false;
  prepared_.clear();
  // A lock held by a writer that stalls is given up on as SQLite's busy wait
  // gives up on a page lock; and every write of another process is heard of.
  if (Exec("SET lock_timeout = " + std::to_string(lockLimit.count()) +
           "; SET statement_timeout = " + std::to_string(statementLimit.count()) + "; LISTEN " +
           kChangeChannel) != kOk) {
    problem_ = Reason(conn_, &refused_);
    return false;
  }
  // Records are compressed as the server stores them: lz4 (where the server
  // has it) takes a fraction of the server's time of its default compression,
  // which was the larger part of an insert's, and reads back faster. A server
  // without it (before PostgreSQL 14, or built without) keeps its default,
  // and its log no error.
  Exec("SELECT set_config('default_toast_compression', 'lz4', false) FROM pg_settings "
       "WHERE name = 'default_toast_compression' AND 'lz4' = ANY(enumvals)");
  return true;
}

bool ServerSession::Usable(bool probe) {
  Ours();
  // An answer still out is taken first: its failure tells of the connection too.
  if (probe && !lost_ && conn_) Settle();
  if (probe && !lost_ && conn_) {
    // A server that ended the session (a restart) has sent its last words and
    // closed the socket; a read sees both.
    pollfd ready{PQsocket(conn_), POLLIN, 0};
    if (poll(&ready, 1, 0) > 0) {
      PQconsumeInput(conn_);
      PQisBusy(conn_);
      PQconsumeInput(conn_);
    }
  }
  if (!lost_ && conn_ && PQstatus(conn_) == CONNECTION_OK) return true;
  if (!lost_ || problem_.empty()) {
    // Why the connection went, while no new attempt has said more.
    problem_ = Lost(conn_ ? WholeMessage(PQerrorMessage(conn_)) : std::string());
  }
  lost_ = true;
  // While the server is away, each operation answers at once rather than wait
  // for a connect of its own; a refused login waits for another password.
  auto failed = Failures().find(folder_.Identity());
  if (failed != Failures().end() && StillFailed(failed->second)) return false;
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
    Failed();
    return false;
  }
  Failures().erase(folder_.Identity());
  // What this process held on the lost connection: a group's writes are gone
  // (its end answers 2); locks are taken again where nobody took them since,
  // and a record lock another session took meanwhile is lost to its holder.
  if (groupOpen_) groupLost_ = true;
  groupOpen_ = false;
  groupChanged.clear();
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
  for (auto lock = recordLocks.begin(); lock != recordLocks.end();) {
    Params p;
    p.Int(static_cast<int32_t>(lock->first.first)).Int(static_cast<int32_t>(lock->first.second));
    int status = kOk;
    Result taken = Run("SELECT pg_try_advisory_lock($1::int4, $2::int4)", p, &status);
    if (status) {
      // Tried again with the next connection.
      lost_ = true;
      return false;
    }
    if (TrueAnswer(taken.get())) {
      ++lock;
      continue;
    }
    lostLocks.insert(*lock);
    lock = recordLocks.erase(lock);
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
  deadline_ = std::chrono::steady_clock::now() + wait_;
  Result prepared;
  if (PQsendPrepare(conn_, name.c_str(), sql.c_str(), params.size(), params.types_.data())) {
    prepared = Collect();
  }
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
  deadline_ = std::chrono::steady_clock::now() + wait_;
  Result result;
  if (PQsendQueryPrepared(conn_, name.c_str(), params.size(), values.data(), lengths.data(),
                          params.formats_.data(), 1)) {
    result = Collect();
  }
  if ((*status = StatusOf(result.get()))) return nullptr;
  return result;
}

bool ServerSession::SendPrepared(const std::string& sql, const Params& params) {
  Settle();
  if (!Ours() || lost_ || !conn_ || PQstatus(conn_) != CONNECTION_OK) return false;
  int status = kOk;
  const std::string name = Prepared(sql, params, &status);
  if (name.empty()) return false;
  std::vector<const char*> values(params.values_.size());
  std::vector<int> lengths(params.values_.size());
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = params.null_[i] ? nullptr : params.values_[i].data();
    lengths[i] = static_cast<int>(params.values_[i].size());
  }
  deadline_ = std::chrono::steady_clock::now() + wait_;
  if (!PQsendQueryPrepared(conn_, name.c_str(), params.size(), values.data(), lengths.data(),
                           params.formats_.data(), 1)) {
    if (PQstatus(conn_) != CONNECTION_OK) lost_ = true;
    return false;
  }
  return Flush();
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
  deadline_ = std::chrono::steady_clock::now() + wait_;
  PGresult* part = NextResult();
  if (part && PQresultStatus(part) == PGRES_SINGLE_TUPLE) {
    row->reset(part);
    return 1;
  }
  // The rows' end, or a failure; then the answer's end.
  Result end(part);
  bool failed = !part || PQresultStatus(part) != PGRES_TUPLES_OK;
  if (part && failed) StatusOf(part);
  while (PGresult* rest = NextResult()) {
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
  deadline_ = std::chrono::steady_clock::now() + wait_;
  Result answer;
  bool failed = false;
  while (PGresult* part = NextResult()) {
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
  if (!settle_ || rowsOut_ || !conn_ || !Ours()) return;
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

Result ServerSession::Execute(const std::string& sql) {
  Settle();
  if (!Ours() || !conn_ || PQstatus(conn_) != CONNECTION_OK) {
    lost_ = true;
    return nullptr;
  }
  deadline_ = std::chrono::steady_clock::now() + wait_;
  if (!PQsendQuery(conn_, sql.c_str())) return nullptr;
  return Collect();
}

int ServerSession::Exec(const std::string& sql) {
  Result result = Execute(sql);
  return StatusOf(result.get());
}

bool ServerSession::Flush() {
  for (;;) {
    const int left = conn_ ? PQflush(conn_) : -1;
    if (left == 0) return true;
    if (left < 0) break;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline_) break;
    pollfd ready{PQsocket(conn_), POLLIN | POLLOUT, 0};
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now).count();
    const int n = poll(&ready, 1, static_cast<int>(std::min<long long>(ms, 60000)));
    if (n < 0 && errno != EINTR) break;
    // The server may be waiting for this process to read before it reads on.
    if (n > 0 && (ready.revents & POLLIN) && !PQconsumeInput(conn_)) break;
  }
  GiveUp();
  return false;
}

bool ServerSession::AwaitAnswer() {
  while (conn_ && PQisBusy(conn_)) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline_) break;
    pollfd ready{PQsocket(conn_), POLLIN, 0};
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now).count();
    const int n = poll(&ready, 1, static_cast<int>(std::min<long long>(ms, 60000)));
    if (n < 0 && errno != EINTR) break;
    if (n > 0 && !PQconsumeInput(conn_)) {
      // The connection broke: libpq has its answer (the error) ready.
      return !PQisBusy(conn_);
    }
  }
  if (conn_ && !PQisBusy(conn_)) return true;
  GiveUp();
  return false;
}

void ServerSession::GiveUp() {
  if (conn_ && PQstatus(conn_) != CONNECTION_OK) {
    problem_ = Lost(WholeMessage(PQerrorMessage(conn_)));
  } else {
    problem_ = Lost("it did not answer within " +
                    std::to_string(std::chrono::ceil<std::chrono::seconds>(wait_).count()) + " seconds");
  }
  Drop();
  lost_ = true;
}

PGresult* ServerSession::NextResult() {
  if (!conn_ || !AwaitAnswer()) return nullptr;
  return PQgetResult(conn_);
}

Result ServerSession::Collect() {
  if (!Flush()) return nullptr;
  Result answer;
  while (PGresult* part = NextResult()) {
    // As PQexec answers: the last result, but a failure stays the answer.
    if (answer && PQresultStatus(answer.get()) == PGRES_FATAL_ERROR) {
      PQclear(part);
    } else {
      answer.reset(part);
    }
  }
  // An answer cut off by a wait that ran out is no answer.
  if (!conn_) return nullptr;
  return answer;
}

void ServerSession::Poll() {
  if (lost_ || !conn_ || !Ours()) return;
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
  std::set<uint32_t> changed;
  changed.swap(groupChanged);
  if (groupLost_) {
    groupLost_ = false;
    status = kStatusIoError;
  }
  if (!groupOpen_) return status;
  groupOpen_ = false;
  if (commit && status == kOk) {
    for (const uint32_t oid : changed) {
      if (status == kOk) {
        Run("SELECT pg_notify($1, $2)", Params().Text(kChangeChannel).Text(std::to_string(oid)), &status);
      }
    }
    if (status != kOk) {
      Exec("ROLLBACK");
      return status;
    }
    Result result = Execute("COMMIT");
    status = StatusOf(result.get());
    // A transaction that failed earlier ends in a rollback, reported as such.
    if (status == kOk && std::strcmp(PQcmdStatus(result.get()), "COMMIT") != 0) status = kStatusIoError;
    return status;
  }
  Exec("ROLLBACK");
  return status;
}

bool IsThisComputer(const std::string& host) {
  if (host.empty() || host[0] == '/' || host[0] == '@') return true;
  if (host == "localhost" || host == "localhost." || host == "::1" || host == "[::1]") return true;
  // 127.0.0.0/8, written as four decimal parts.
  if (host.rfind("127.", 0) != 0) return false;
  int parts = 0;
  size_t at = 0;
  while (at <= host.size()) {
    size_t end = host.find('.', at);
    if (end == std::string::npos) end = host.size();
    const std::string part = host.substr(at, end - at);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(part) > 255)
      return false;
    ++parts;
    at = end + 1;
  }
  return parts == 4;
}

bool ServerInTheClear(const RecordManagerServer& server) {
  if (IsThisComputer(server.server) || server.sslmode.empty()) return false;
  return server.sslmode != "require" && server.sslmode != "verify-ca" && server.sslmode != "verify-full";
}

}  // namespace rm
