#pragma once
// One connection of this process to a server folder (server_file.h), shared by
// the folder's files: statements prepared once, the notifications of other
// processes' writes, the open group of writes, and the table of locks that tells
// this process's own opens apart (the server sees one session for all of them).

#include <libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/recordmanager/private/server_folder.h"

namespace rm {

struct ResultFree {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// A statement's parameters; whole numbers go as text, bytes as binary.
class Params {
 public:
  Params& Int(int64_t value);
  Params& NullInt();
  Params& Bytes(const std::string& bytes);
  Params& Bytes(const uint8_t* bytes, size_t length);
  // Null when the key leaves the record out.
  Params& Key(const std::string* enc);
  Params& Text(const std::string& text);
  int size() const { return static_cast<int>(values_.size()); }

 private:
  friend class ServerSession;
  std::vector<std::string> values_;
  std::vector<bool> null_;
  std::vector<int> formats_;
  std::vector<unsigned> types_;
};

// Whether a one-value answer is true (a lock function's).
bool TrueAnswer(const PGresult* result);

// A value of a binary result: a whole number of 2, 4 or 8 bytes (false
// otherwise), or bytes.
bool IntAt(const PGresult* result, int row, int column, int64_t* value);
std::string BytesAt(const PGresult* result, int row, int column);

class ServerSession {
 public:
  // This process's connection to `folder`, made when it has none; null with
  // the status when the server cannot be reached (2) or refuses the login (94).
  // Why it failed stays for ServerProblem.
  static std::shared_ptr<ServerSession> For(const ServerFolder& folder, int* status);
  ~ServerSession();

  const std::string& schema() const { return schema_; }  // quoted
  const ServerFolder& folder() const { return folder_; }

  // A statement (prepared on its first run) with binary results. Null with the
  // status when it failed; a lost connection answers 2 and is made again by the
  // next statement.
  Result Run(const std::string& sql, const Params& params, int* status);
  // A statement without parameters or rows (transactions, definitions). Status.
  int Exec(const std::string& sql);
  // A read sent ahead of its need, so that the server works on it while this
  // process goes through the rows it has. Until its answer is taken (Receive),
  // any other statement first hands the answer to `settle`. False when it could
  // not be sent (the answer then never comes).
  bool Send(const std::string& sql, const Params& params, std::function<void(Result)> settle);
  // A read whose rows come one by one as the server sends them (a long walk's),
  // so that the server goes on reading while this process takes them. Any other
  // statement first hands the rows still to come to `keep`, one call for each
  // (status 1), then a last call without a row: status 0 when all came, -1 when
  // the read failed. False when it could not be sent.
  bool SendRows(const std::string& sql, const Params& params, std::function<void(Result, int)> keep);
  // The next row of that read: 1 (the row in *row), 0 when all came, -1 failed.
  int NextRow(Result* row);
  // The answer of the read sent ahead; null when it failed. Rows still coming
  // one by one are read and dropped.
  Result Receive();
  // Takes in what has come of a statement sent ahead without waiting for the
  // rest, so that the server is not held up by a full socket meanwhile.
  void TakeIn();
  // True while the connection stands; a lost one is made again here (its locks
  // taken again, every file's read-ahead and structure read afresh). A process
  // forked from the one that connected makes a connection of its own. `probe`
  // first takes in what the server sent, so that a connection the server ended
  // (a restart) is noticed before it is used.
  bool Usable(bool probe = false);
  bool lost() const { return lost_; }
  // Why the connection is lost, or why the last attempt to make it failed.
  std::string Problem() const;
  // "The server cannot be reached: the connection to server at ... was lost: why".
  std::string Lost(const std::string& why) const;

  // Takes the notifications that have come in, without waiting.
  void Poll();
  uint64_t Stamp(uint32_t oid) { return stamps_[oid]; }
  void Bump(uint32_t oid) { ++stamps_[oid]; }
  // True once after another process changed the file's structure.
  bool TakeStructureChange(uint32_t oid) { return structureChanged_.erase(oid) > 0; }

  // The group of writes: one server transaction from the first write of the
  // engine's begin to its end. Status of the begin.
  int BeginGroup();
  bool groupOpen() const { return groupOpen_; }
  // Commits or rolls back the group; status (2 when the connection was lost in
  // between, and with it the group's writes).
  int EndGroup(bool commit);
  bool groupLost() const { return groupLost_; }
  // The record tables (by oid) whose change the group's end notifies: once for
  // the group rather than with each write (the server sends them with the
  // commit either way).
  std::set<uint32_t> groupChanged;

  // This process's opens and record locks, by the record table's oid.
  struct OpenState {
    int shared = 0;
    const void* exclusive = nullptr;
  };
  std::map<uint32_t, OpenState> opens;
  std::map<std::pair<uint32_t, uint32_t>, const void*> recordLocks;
  // Record locks that a new connection could not take again (another session
  // took them while this one was away), until their holder hears of it.
  std::map<std::pair<uint32_t, uint32_t>, const void*> lostLocks;

 private:
  friend std::string ServerOutage(uint64_t* loss);
  ServerSession() = default;
  bool Connect();
  // Keeps why the connect failed for the folder's next opens, and when.
  void Failed();
  // Leaves a connection that broke or did not answer in time, and says why.
  void GiveUp();
  // False in a process forked from the one that connected; the connection is
  // then left to its parent untouched, and a new one is made when needed.
  bool Ours();
  // Leaves the connection: closed (or, in a forked child, dropped unsent).
  void Drop();
  // Sends what libpq holds back and waits for the answer, both no longer than
  // the wait for the server; false (the connection dropped) when it does not come.
  bool Flush();
  bool AwaitAnswer();
  // The next piece of the answer; null at its end or when it did not come.
  PGresult* NextResult();
  // The answer of a statement sent (its error, when one failed); null when
  // none came in time.
  Result Collect();
  // A statement without parameters, sent as text, and its answer.
  Result Execute(const std::string& sql);
  int StatusOf(const PGresult* result);
  // The statement's prepared name (prepared on its first use); empty on failure.
  std::string Prepared(const std::string& sql, const Params& params, int* status);
  bool SendPrepared(const std::string& sql, const Params& params);
  // Hands an answer still out to its reader, so that the connection is free.
  void Settle();
  std::function<void(Result)> settle_;
  std::function<void(Result, int)> keep_;
  bool rowsOut_ = false;

  PGconn* conn_ = nullptr;
  unsigned process_ = 0;  // the forks behind the process that made conn_
  std::chrono::milliseconds wait_{};
  std::chrono::steady_clock::time_point deadline_{};
  std::string problem_;  // why the last connect failed
  bool refused_ = false;  // ... when the password was the reason
  ServerFolder folder_;
  std::string schema_;
  bool lost_ = false;
  bool groupOpen_ = false;
  bool groupLost_ = false;
  int nextStatement_ = 0;
  std::chrono::steady_clock::time_point lastPoll_{};
  bool told_ = false;  // the loss of the connection counted by ServerOutage
  std::unordered_map<std::string, std::string> prepared_;
  std::unordered_map<uint32_t, uint64_t> stamps_;
  std::set<uint32_t> structureChanged_;
};

// See RecordManagerIsThisComputer and RecordManagerServerInTheClear.
bool IsThisComputer(const std::string& host);
bool ServerInTheClear(const RecordManagerServer& server);

// Why the connection to `folder` is lost, or why the last attempt to make one
// failed, in a few words and libpq's own ("The server refused the password:
// ..."); empty while it stands or after an attempt that worked. A refused login
// is not tried again by itself until libpq's password file changes (or TryServer
// let the role in); another failure not within a second of the attempt's end.
std::string ServerProblem(const ServerFolder& folder);

// libpq's message, all its lines on one, each said once.
std::string WholeMessage(const std::string& message);

// Why a server folder of this process lost its connection (the first such, as
// ServerProblem words it), empty while none did; *loss grows by one with each
// connection lost since the last call, so that a caller tells each loss once.
std::string ServerOutage(uint64_t* loss);
// Tries to connect again each lost connection (not within a second of the last
// attempt's end); true when none is lost any longer.
bool ReachServers();

// The clock the waits between connection attempts are counted on, and a call
// at each attempt to connect; null: the steady clock, and no call. For tests.
using ServerNow = std::chrono::steady_clock::time_point (*)();
void SetServerClock(ServerNow now, void (*attempt)() = nullptr);

// Logs in to `folder` as a session does, with `password` when one is given,
// and leaves at once: empty when the server let the role in, else why (as
// ServerProblem words it).
std::string TryServer(const ServerFolder& folder, const std::string& password, bool* passwordUsed);

// How long a call waits for the server before it answers 2 and leaves the
// connection: the environment's CRV_SERVER_WAIT (seconds) or kServerWait.
std::chrono::milliseconds ServerWait();
inline constexpr std::chrono::seconds kServerWait{65};

// The channel writers notify.
inline constexpr const char* kChangeChannel = "crv";

}  // namespace rm
