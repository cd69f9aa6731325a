#pragma once
// One data file as this process shares it among its position blocks: the SQLite
// connection, the file's structure (record length, flags, keys, collating
// sequences, owner), the lock file's shared counters, and the record reads and
// writes in the engine's own disk format.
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
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/recordmanager/private/file_definition.h"
#include "platform/recordmanager/private/lock_file.h"
#include "platform/recordmanager/private/owner_crypto.h"

namespace rm {

// Where a read starts, relative to a key value (enc) and position (pos).
enum class Seek {
  kFirst,
  kLast,
  kAfter,    // next in key order after (enc, pos); physical order: after pos
  kBefore,   // previous
  kEqual,
  kGreater,
  kGreaterOrEqual,
  kLess,
  kLessOrEqual,
  kFrom,     // (enc, pos) itself, then on in key order
  kUpTo,     // (enc, pos) itself, then back
};

// A stored record as a read sees it (pointers valid only inside the callback).
struct RowView {
  uint32_t pos;
  int64_t chg;
  uint32_t length;
  const uint8_t* stored;
  uint32_t storedLength;
  const uint8_t* keyEnc;  // null when the row is not in the key's index
  uint32_t keyEncLength;
};

struct RecordRow {
  uint32_t pos = 0;
  int64_t chg = 0;
  uint32_t length = 0;
  std::string stored;
  bool keyNull = true;
  std::string keyEnc;
};

inline constexpr int kNoOwner = -1;

// The longest record a variable-length file holds.
inline constexpr uint32_t kMaxRecordLength = 64u << 20;

class DataFile {
 public:
  // The shared state of the data file at `path`, opened when this process has no
  // position block on it yet. Statuses: 12, 30 (not a data file of ours), 94, 2.
  static int Acquire(const std::string& path, DataFile** file);
  // The last release keeps the file's connection, structure and verified owner
  // for the next open (the lists of a folder open the same files again and
  // again), with its log emptied into the file; a kept file whose bytes on disk
  // have changed or been replaced since is opened afresh. The oldest kept files
  // close beyond a few dozen.
  void Release();
  // Closes every kept file (the engine's stop).
  static void CloseKept();

  // Status 59 when it exists and !overwrite, 85 when open elsewhere, 25 when it
  // cannot be made.
  static int Create(const std::string& path, const FileDefinition& definition, bool overwrite);

  const std::string& path() const { return path_; }
  const std::string& lockPath() const { return lockPath_; }
  const FileDefinition& definition() const { return definition_; }
  const KeyDef* Key(int number) const;
  // The record's encoded value of `key`; false when the key leaves the record out.
  bool KeyOf(const KeyDef& key, const uint8_t* record, std::string* enc) const;
  const AcsMap* FileAcs() const { return definition_.acs.empty() ? nullptr : &definition_.acs.front().map; }

  // Owner.
  int ownerMode() const { return ownerMode_; }
  bool encrypted() const { return ownerMode_ == 2 || ownerMode_ == 3; }
  // Status 0 when `name` is the owner name (the data key is then known), 51 else.
  int VerifyOwner(const std::string& name);
  int SetOwner(const std::string& name, int mode);
  int ClearOwner();

  // Record changes and structure changes, shared by every process.
  uint64_t ChangeStamp() const { return counters_->changes.load(std::memory_order_acquire); }
  // Picks up keys or owner changed by another process; status.
  int Refresh();

  // Reads rows from a seek along `key` (null: physical order), at most `limit`
  // (-1: all), calling `row` for each until it returns false. Status.
  // `wanted` says how many rows the caller means to visit when the limit does not
  // (-1: as many as the limit allows); a long walk in physical order reads through
  // a small cache (SizeCacheForScan).
  int Scan(Seek seek, const KeyDef* key, const std::string& enc, uint32_t pos, int limit,
           const std::function<bool(const RowView&)>& row, int wanted = -1);
  // As Scan, into rows; stops early once the rows hold `maxBytes` (at least one row).
  int Fetch(Seek seek, const KeyDef* key, const std::string& enc, uint32_t pos, int limit,
            std::vector<RecordRow>* rows, size_t maxBytes = SIZE_MAX);
  // Status 0, or 43 when no record has this position.
  int FetchAt(uint32_t pos, const KeyDef* key, RecordRow* row);

  // A stored record's bytes as written. False when the record is damaged: its
  // length outside what the file holds (less than the fixed part, more than the
  // longest record), stored bytes that do not fit that length, or a seal that does
  // not open.
  bool Materialize(uint32_t pos, const uint8_t* stored, uint32_t storedLength, uint32_t length,
                   std::string* bytes) const;
  // As Materialize, but points *bytes at the stored bytes themselves when they are
  // the record as written, and fills `scratch` only when they are not.
  bool RecordBytes(uint32_t pos, const uint8_t* stored, uint32_t storedLength, uint32_t length,
                   std::string* scratch, const uint8_t** bytes, uint32_t* size) const;
  uint32_t MaxRecordLength() const;

  // After a failure that may have left a statement stepping or a transaction
  // open (an exception out of an operation): resets and rolls back.
  void Abandon();

  // Writes; each is one transaction. `record` is the full record; autoincrement
  // fields holding 0 receive their number in it.
  int Insert(std::string* record, uint32_t* pos);
  // Statuses 80 (changed or deleted since chg), 10, 5. *chg becomes the new count.
  int Update(uint32_t pos, int64_t* chg, const std::string& record);
  int Delete(uint32_t pos, int64_t chg);

  uint32_t RecordCount();

  // A group of writes (the engine's begin to end): each write is still all or
  // nothing on its own (a savepoint), but nothing reaches the file until
  // EndGroup commits; EndGroup(false) undoes the whole group. Status.
  void JoinGroup() { grouped_ = true; }
  bool grouped() const { return grouped_; }
  int EndGroup(bool commit);
  void Retain() { ++refs_; }

  // Statuses 5 (values collide on a unique key), 6 (number in use or invalid).
  int AddKey(KeyDef key, const std::optional<AcsDef>& acs, int requestedNumber);
  int DropKey(int number, bool renumber);

 private:
  DataFile() = default;
  ~DataFile();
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
  void SizeCacheForScan(bool scan);
  int LoadStructure();
  int CheckPositions();
  void Checkpoint();
  void CopyGroupLog();
  void ForgetStatements();
  sqlite3_stmt* Statement(const std::string& sql);
  int Exec(const char* sql);
  int Run(const char* sql);
  int Begin();
  int Commit();
  void Rollback();
  void BumpChanges();
  void BumpStructure();
  int StatusOf(int sqliteResult) const;
  void ComputeKeys(const uint8_t* record, std::vector<std::optional<std::string>>* encs) const;
  void StoreBytes(uint32_t pos, const uint8_t* record, uint32_t length, std::string* stored) const;
  int AssignAutoIncrements(std::string* record);
  std::string KeyColumnsList() const;
  int RewriteAllRecords(const std::function<bool(uint32_t, std::string*)>& change);

  std::string path_;
  std::string lockPath_;
  sqlite3* db_ = nullptr;
  int counterFd_ = -1;
  SharedCounters* counters_ = nullptr;
  uint64_t seenStructure_ = 0;
  int refs_ = 0;
  bool grouped_ = false;
  bool groupOpen_ = false;  // the group's SQLite transaction has begun
  std::string keyedCacheSql_;    // the cache size of reads by a key (SizeCache)
  bool scanCacheSized_ = false;  // the small cache of a physical walk is in place

  FileDefinition definition_;
  int nextColumn_ = 0;
  int ownerMode_ = kNoOwner;
  OwnerSalt salt_{};
  OwnerVerifier verifier_{};
  std::optional<OwnerKey> dataKey_;
  // A fast hash (keyed by the salt) of the name dataKey_ came from; empty when
  // none: the name itself is not kept.
  std::string verifiedOwner_;
  std::string OwnerNameHash(const std::string& name) const;
  Identity kept_;

  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  std::unordered_map<uint64_t, sqlite3_stmt*> scans_;  // within statements_
};

}  // namespace rm
