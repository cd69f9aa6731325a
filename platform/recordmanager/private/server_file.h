#pragma once
// A data file of a server folder (server_folder.h): tables in the folder's schema
// on a PostgreSQL server, reached through libpq.
//
// Schema (the folder's):
//   crv_file    one row per data file: id, name, record length, page size, file
//               flags, preallocated pages, record count, next key column, owner
//               mode, salt, verifier, structure (raised by each key or owner
//               change)
//   crv_acs     the collating sequences, by file and number
//   crv_key     one row per key segment, by file
//   crv_r<id>   the records of file <id>, as a folder on disk holds them: pos
//               (from the sequence crv_r<id>_pos, never reused), chg, len, data,
//               and one bytea column k<c> per key with the key's order-preserving
//               encoding; each indexed where not NULL (bytea compares its bytes
//               unsigned, shorter first, whatever the database's collation).
//
// Each process has one connection per server folder, shared by its files. Locks
// are the connection's advisory locks: an open holds its file's lock (keyed by the
// record table's oid) shared, or exclusive for an exclusive open; a record lock is
// keyed by (oid, position). The server ends them with the connection, so a process
// that dies leaves none behind. Opens within this process are told apart here.
// Writers notify the channel "crv" with the record table's oid (a record change)
// or "s" and the oid (a structure change), which keeps read-ahead and structure
// of the other processes honest.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/recordmanager/private/data_file.h"
#include "platform/recordmanager/private/server_folder.h"
#include "platform/recordmanager/private/server_session.h"

namespace rm {

class ServerFile final : public DataFile {
 public:
  static int Acquire(const ServerPlace& place, DataFile** file);
  void Release() override;
  static void CloseKept();
  static bool Exists(const ServerPlace& place);
  static int Create(const ServerPlace& place, const FileDefinition& definition, bool overwrite);
  // Each (from, to): `to` of a server folder made anew with the structure and
  // owner of the data file `from` (opened with its owner) and given its records;
  // all in one server transaction. Status.
  static int ReplaceAll(const std::vector<std::pair<std::string, std::string>>& paths,
                        const std::vector<std::string>& owners);

  int OpenLocks(bool exclusive, std::unique_ptr<FileLocks>* locks) override;
  int SetOwner(const std::string& name, int mode) override;
  int ClearOwner() override;
  uint64_t ChangeStamp() override;
  int Refresh() override;
  // Reads with `parts` send only those parts of each record (not of a sealed
  // one, which the server cannot cut).
  int Scan(Seek seek, const KeyDef* key, const std::string& enc, uint32_t pos, int limit,
           const std::function<bool(const RowView&)>& row, int wanted = -1,
           const RecordParts* parts = nullptr) override;
  int FetchAt(uint32_t pos, const KeyDef* key, RecordRow* row) override;
  void Abandon() override;
  int Insert(std::string* record, uint32_t* pos) override;
  int Update(uint32_t pos, int64_t* chg, const std::string& record) override;
  int Delete(uint32_t pos, int64_t chg) override;
  uint32_t RecordCount() override;
  int EndGroup(bool commit) override;
  int AddKey(KeyDef key, const std::optional<AcsDef>& acs, int requestedNumber) override;
  int DropKey(int number, bool renumber) override;

 private:
  ServerFile() = default;
  ~ServerFile() override;
  int Load();
  void Discard();
  // Runs `body` as one server transaction (a savepoint inside a group); status.
  int Transaction(const std::function<int()>& body);
  int RewriteAllRecords(const std::function<bool(uint32_t, std::string*)>& change);
  std::string Table() const;
  // The statement of an insert: alone, inside a group, or inside a group
  // without a savepoint (`plain`); made once for each file's structure.
  const std::string& InsertSql(bool plain);
  std::string insertSql_[3];

  // The rows of a walk read ahead: a batch's rows the caller has not gone
  // through yet, served while the walk goes on from where it stopped and nothing
  // was written since. While a walk goes through them the rows that follow are
  // on their way, one by one, so that the server reads while this process works.
  struct Ahead {
    Result rows;       // the batch (or the one row) being served
    int next = 0;
    int asked = 0;     // rows asked for it: fewer came at the file's end
    std::deque<Result> queue;  // rows that followed, taken in for the walk
    bool out = false;  // the rows that follow still coming
    int streamAsked = 0;  // how many were asked for (0: none yet)
    int streamed = 0;     // how many came
    bool streamFailed = false;
    int column = -2;   // the walk's key column, -1 physical order
    bool backward = false;
    std::string enc;   // the row the walk stands on
    uint32_t pos = 0;
    bool hasPrev = false;  // the row before it, where a caller that left
    std::string prevEnc;   // the last row out stands
    uint32_t prevPos = 0;
    uint64_t stamp = 0;
    bool partial = false;  // the rows hold only `parts` of each record
    RecordParts parts;
  };
  enum class AheadState { kNone, kServes, kEnd };
  // Whether rows read ahead serve a walk on from (enc, pos), or it is at the end.
  AheadState AheadServes(const KeyDef* key, bool backward, const std::string& enc, uint32_t pos,
                         const RecordParts* parts);
  // Asks for the rows after the last of those being served; false when not.
  bool SendFollowing(const KeyDef* key, bool backward);
  void DropAhead();
  int Walk(const KeyDef* key, bool backward, const std::string& enc, uint32_t pos, int limit,
           const std::function<bool(const RowView&)>& row, int wanted, const RecordParts* parts);
  // A row of a read, as its reader sees it (with `parts`: a record holding them
  // in their places, the rest of its bytes not the record's).
  RowView View(const PGresult* result, int row, bool withKey, const RecordParts* parts);
  std::string partial_;  // the record of such a row
  Ahead ahead_;
  bool inTransaction_ = false;

  std::shared_ptr<ServerSession> session_;
  std::string name_;
  int32_t id_ = 0;
  uint32_t oid_ = 0;
  uint32_t sequence_ = 0;  // the oid of the sequence of positions
  int64_t structure_ = 0;
};

}  // namespace rm
