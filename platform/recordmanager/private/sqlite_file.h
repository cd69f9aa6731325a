#pragma once
// A data file of a folder on this computer's disk: one SQLite database, with the
// lock file's shared counters and byte-range locks beside it.
//
// Disk format (one SQLite database, WAL journal):
//   crv_file    one row: record length, page size, file flags, preallocated
//               pages, record count, next key column, owner mode, salt, verifier
//   crv_acs     the collating sequences, by number
//   crv_key     one row per key segment: key number, segment, column, ...
//   crv_record  pos (the record's position, never reused), chg (raised by every
//               write, for status 80), len (the record's length as written),
//               data (its bytes: trailing blanks beyond the fixed part cut under
//               blank truncation, sealed under an encrypting owner), and one
//               column k<c> per key with the key's order-preserving encoding, NULL
//               when the key's null flags leave the record out; each indexed
//               where not NULL, on (k<c>) for unique keys, (k<c>, pos) otherwise.

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/recordmanager/private/data_file.h"
#include "platform/recordmanager/private/lock_file.h"

namespace rm {

class SqliteFile final : public DataFile {
 public:
  static int Acquire(const std::string& path, DataFile** file);
  // The last release keeps the file's connection, structure and verified owner
  // for the next open, with its log emptied into the file; a kept file whose
  // bytes on disk have changed or been replaced since is opened afresh. The
  // oldest kept files close beyond a few dozen.
  void Release() override;
  static void CloseKept();
  static int Create(const std::string& path, const FileDefinition& definition, bool overwrite);
  // The VFS later opens go through (SetRecordManagerFileLayer).
  static void SetFileLayer(const std::string& vfsName);

  int OpenLocks(bool exclusive, std::unique_ptr<FileLocks>* locks) override;
  const std::string& lockPath() const { return lockPath_; }

  int SetOwner(const std::string& name, int mode) override;
  int ClearOwner() override;
  // Record changes and structure changes, shared by every process.
  uint64_t ChangeStamp() override { return counters_->changes.load(std::memory_order_acquire); }
  int Refresh() override;
  // A long walk reads through a smaller cache than other reads (SizeCacheFor).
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
  void Accelerate(bool on) override;
  int AddKey(KeyDef key, const std::optional<AcsDef>& acs, int requestedNumber) override;
  int DropKey(int number, bool renumber) override;

 private:
  SqliteFile() = default;
  ~SqliteFile() override;
  // Which file on disk, as it was when the last release kept it.
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;  // nanoseconds
    off_t logSize = -1;    // the write-ahead log's (-1: none)
    int64_t logModified = 0;
    bool operator==(const Identity&) const = default;
  };
  static bool IdentityOf(const std::string& path, Identity* identity);
  // Ends a kept file: out of the registry, connection closed.
  void Discard();
  bool EmptyLog();
  int OpenConnection();
  void SizeCache();
  // The page cache a read runs with.
  enum class CacheUse { kKeyed, kKeyedWalk, kScan };
  void SizeCacheFor(CacheUse use);
  int LoadStructure();
  int CheckPositions();
  void Checkpoint();
  static int LogCommitted(void* file, sqlite3* db, const char* name, int frames);
  void CopyLogBeforeRead();
  void CopyGroupLog();
  void ForgetStatements();
  sqlite3_stmt* Statement(const std::string& sql);
  int Exec(const char* sql);
  int Run(const char* sql);
  int Begin(bool single = false);
  int Commit();
  // Waits until the log's writes so far are on the disk; status.
  int SyncLog();
  void Rollback();
  int CountRecords(int delta);
  int WritePendingCount();
  void BumpChanges();
  void BumpStructure();
  int StatusOf(int sqliteResult) const;
  int RewriteAllRecords(const std::function<bool(uint32_t, std::string*)>& change);

  std::string lockPath_;
  sqlite3* db_ = nullptr;
  int counterFd_ = -1;
  SharedCounters* counters_ = nullptr;
  uint64_t seenStructure_ = 0;
  bool groupOpen_ = false;  // the group's SQLite transaction has begun
  int accelerated_ = 0;     // accelerated opens on the file (Accelerate)
  bool groupWaits_ = false; // the open group holds a write of an ordinary open
  std::string keyedCacheSql_;      // the cache size of reads by a key (SizeCache)
  std::string keyedWalkCacheSql_;  // and of a long walk by a key
  CacheUse cacheUse_ = CacheUse::kKeyed;  // the cache in place
  int keyedReadsSinceWalk_ = 0;    // short reads by a key since the last long walk
  bool inGroupTransaction_ = false;  // the write under way is inside a group's transaction
  bool unsaved_ = false;             // and is one statement, without a savepoint (Begin)
  int64_t pendingCount_ = 0;         // records the open group added less those it deleted
  int copyLogAt_ = 0;                // log pages after which a commit copies the log (0: never)
  int logBehind_ = 0;                // log pages the file may lack, as of the last commit

  // Reused by every write, so that a write allocates nothing of its own.
  std::vector<std::optional<std::string>> encs_;
  std::string stored_;

  Identity kept_;

  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  std::unordered_map<uint64_t, sqlite3_stmt*> scans_;  // within statements_
  std::unordered_map<int, sqlite3_stmt*> fetches_;     // within statements_
  sqlite3_stmt* insert_ = nullptr;                     // within statements_
  sqlite3_stmt* update_ = nullptr;                     // within statements_
};

}  // namespace rm
