#pragma once
// One data file as this process shares it among its position blocks: the file's
// structure (record length, flags, keys, collating sequences, owner) and its
// storage. Storage is one of two kinds, chosen by the folder the path names:
// - a folder of SQLite databases on this computer's disk (sqlite_file.h);
// - a server folder, whose directory holds only a connection file naming a
//   PostgreSQL server and schema, where each data file is a set of tables
//   (server_file.h). Several computers can work in one server folder at once.
// The engine above sees no difference: the same rows by position with change
// counts, the same order-preserving key encodings, the same statuses.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recordmanager/private/file_definition.h"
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

// How a seek compares, as both kinds of storage ask their database: its operator
// (none: from an end), whether a key with duplicates compares (key, pos) to go on
// from one record of a run, and whether it reads backward.
struct SeekForm {
  const char* op;
  bool fromRecord;
  bool backward;
};

inline SeekForm FormOf(Seek seek) {
  switch (seek) {
    case Seek::kFirst: return {nullptr, false, false};
    case Seek::kLast: return {nullptr, false, true};
    case Seek::kAfter: return {">", true, false};
    case Seek::kBefore: return {"<", true, true};
    case Seek::kEqual: return {"=", false, false};
    case Seek::kGreater: return {">", false, false};
    case Seek::kGreaterOrEqual: return {">=", false, false};
    case Seek::kLess: return {"<", false, true};
    case Seek::kLessOrEqual: return {"<=", false, true};
    case Seek::kFrom: return {">=", true, false};
    case Seek::kUpTo: return {"<=", true, true};
  }
  return {nullptr, false, false};
}

// A key's column in a record table: "k" and the key's column number.
std::string KeyColumn(const KeyDef& key);
// ", k0, k1, …": every key's column, each after a comma.
std::string KeyColumnsList(const std::vector<KeyDef>& keys);
// The read of up to parameter 3 records from `seek` on, by the key (null: by
// position) from the key encoding in parameter 1 and the position in parameter
// 2, in the SQL both kinds of storage speak; `mark` starts a parameter ('?' for
// SQLite, '$' for PostgreSQL). SQLite asks for a walk that goes on from a record
// of a key with duplicates in a form of its own (sqlite_file.cpp).
// `data` is what the read asks for in the data column's place.
std::string RecordScanSql(const std::string& table, Seek seek, const KeyDef* key, char mark,
                          const std::string& data = "data");

// A part of a record: `length` bytes from `offset`.
struct RecordPart {
  uint32_t offset;
  uint32_t length;
  bool operator==(const RecordPart&) const = default;
};
// The parts of each record a reader looks at, in order of their offsets, none
// overlapping another. A storage may hand such a reader records whose other
// bytes are not the record's (a server then sends only these parts).
using RecordParts = std::vector<RecordPart>;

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

void CopyRow(const RowView& view, RecordRow* row);

inline constexpr int kNoOwner = -1;

// The longest record a variable-length file holds.
inline constexpr uint32_t kMaxRecordLength = 64u << 20;

enum class LockResult { kTaken, kBusy, kError };

// The locks of one open of a data file (one position block): the open itself
// (shared, or exclusive for an exclusive open) and the records it locked. They
// conflict with every other open, in this process or another, and end with this
// object, with the process, or with its connection to the server.
class FileLocks {
 public:
  virtual ~FileLocks() = default;
  virtual LockResult LockRecord(uint32_t pos) = 0;
  virtual void UnlockRecord(uint32_t pos) = 0;
  // True when another open holds the record's lock.
  virtual bool LockedByOther(uint32_t pos) = 0;
  // True once when this open's lock of the record is gone without its unlock
  // (a server session ended, and another took the lock before it came back).
  virtual bool LockLost(uint32_t) { return false; }
  // The open's own lock made exclusive for a while (an owner change) and back.
  virtual LockResult MakeExclusive() = 0;
  virtual void MakeShared() = 0;
};

class DataFile {
 public:
  // The shared state of the data file at `path`, opened when this process has no
  // position block on it yet. Statuses: 12, 30 (not a data file of ours), 94, 2.
  static int Acquire(const std::string& path, DataFile** file);
  // Whether a data file exists at `path` (a server that cannot be reached: no).
  static bool Exists(const std::string& path);
  // Whether `path` names a data file of a server folder.
  static bool OnServer(const std::string& path);
  // Closes every kept file of either kind (the engine's stop).
  static void CloseKept();
  // An accelerated open begins (true) or ends (false). While one is on the file
  // the commits of its writes do not wait for the disk; the end of the last one
  // makes every commit so far durable. A server's commits are its own concern.
  virtual void Accelerate(bool) {}
  // Whether the calls that follow come through an accelerated open: the writes
  // of every other open still wait for the disk, accelerated opens beside them
  // or not.
  void CallsAccelerated(bool accelerated) { callsAccelerated_ = accelerated; }
  // Status 59 when it exists and !overwrite, 85 when open elsewhere, 25 when it
  // cannot be made.
  static int Create(const std::string& path, const FileDefinition& definition, bool overwrite);

  // The last release may keep the file for the next open (the lists of a folder
  // open the same files again and again).
  virtual void Release() = 0;
  void Retain() { ++refs_; }

  // The locks of a new open: status 0, 85 (an exclusive open elsewhere, or
  // others have it open when `exclusive`), 94, 2.
  virtual int OpenLocks(bool exclusive, std::unique_ptr<FileLocks>* locks) = 0;

  const std::string& path() const { return path_; }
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
  virtual int SetOwner(const std::string& name, int mode) = 0;
  virtual int ClearOwner() = 0;

  // Moves whenever the file's records may have changed (here or in another
  // process), so that rows read ahead are not served after a write.
  virtual uint64_t ChangeStamp() = 0;
  // Picks up keys or owner changed by another process; status.
  virtual int Refresh() = 0;

  // Reads rows from a seek along `key` (null: physical order), at most `limit`
  // (-1: all), calling `row` for each until it returns false. Status.
  // `wanted` says how many rows the caller means to visit when the limit does not
  // (-1: as many as the limit allows); `parts`, when given, the only bytes of
  // each record it looks at.
  virtual int Scan(Seek seek, const KeyDef* key, const std::string& enc, uint32_t pos, int limit,
                   const std::function<bool(const RowView&)>& row, int wanted = -1,
                   const RecordParts* parts = nullptr) = 0;
  // As Scan, into rows; stops early once the rows hold `maxBytes` (at least one row).
  int Fetch(Seek seek, const KeyDef* key, const std::string& enc, uint32_t pos, int limit,
            std::vector<RecordRow>* rows, size_t maxBytes = SIZE_MAX);
  // Status 0, or 43 when no record has this position.
  virtual int FetchAt(uint32_t pos, const KeyDef* key, RecordRow* row) = 0;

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
  virtual void Abandon() = 0;

  // Writes; each is one transaction. `record` is the full record; autoincrement
  // fields holding 0 receive their number in it.
  virtual int Insert(std::string* record, uint32_t* pos) = 0;
  // Statuses 80 (changed or deleted since chg), 10, 5. *chg becomes the new count.
  virtual int Update(uint32_t pos, int64_t* chg, const std::string& record) = 0;
  virtual int Delete(uint32_t pos, int64_t chg) = 0;

  virtual uint32_t RecordCount() = 0;

  // A group of writes (the engine's begin to end): each write is still all or
  // nothing on its own (a savepoint), but nothing reaches the file until
  // EndGroup commits; EndGroup(false) undoes the whole group. Status.
  void JoinGroup() { grouped_ = true; }
  bool grouped() const { return grouped_; }
  virtual int EndGroup(bool commit) = 0;

  // Statuses 5 (values collide on a unique key), 6 (number in use or invalid).
  virtual int AddKey(KeyDef key, const std::optional<AcsDef>& acs, int requestedNumber) = 0;
  virtual int DropKey(int number, bool renumber) = 0;

 protected:
  DataFile() = default;
  virtual ~DataFile() = default;

  // What adding a key needs before the storage changes: its number and column,
  // and its collating sequence (newAcs when the file has no such one yet).
  // Status 6 or 48.
  int PrepareKey(KeyDef* key, const std::optional<AcsDef>& acs, int requestedNumber,
                 int* acsNumber, bool* newAcs) const;
  // Each record's value of a new key, from every record (status 51 when a record
  // cannot be read).
  int NewKeyValues(const KeyDef& key, const std::vector<AcsDef>& acsList,
                   std::vector<std::pair<uint32_t, std::string>>* values);
  // Every record's stored bytes as `change` leaves them, by position, read before
  // any is written back; the invalid-owner status when `change` refuses a record.
  int ChangedRecords(const std::function<bool(uint32_t, std::string*)>& change,
                     std::vector<std::pair<uint32_t, std::string>>* rewritten);
  void ComputeKeys(const uint8_t* record, std::vector<std::optional<std::string>>* encs) const;
  void StoreBytes(uint32_t pos, const uint8_t* record, uint32_t length, std::string* stored) const;
  // As StoreBytes, but the bytes to store are the record's own (cut of its
  // trailing blanks) unless they are sealed, in which case they are in `scratch`.
  std::string_view StoredBytes(uint32_t pos, const uint8_t* record, uint32_t length,
                               std::string* scratch) const;
  // Autoincrement fields holding 0 get the highest number in the file plus one.
  int AssignAutoIncrements(std::string* record);
  // The owner fields of a file read back, the data key kept only while they stay.
  void TakeOwner(int mode, const OwnerSalt& salt, const OwnerVerifier& verifier);
  void OwnerSet(const std::string& name, int mode, const OwnerSalt& salt,
                const OwnerVerifier& verifier, const OwnerKey& key);
  void OwnerCleared();
  std::string OwnerNameHash(const std::string& name) const;

  std::string path_;
  int refs_ = 0;
  bool grouped_ = false;
  bool callsAccelerated_ = false;

  FileDefinition definition_;
  int nextColumn_ = 0;
  int ownerMode_ = kNoOwner;
  OwnerSalt salt_{};
  OwnerVerifier verifier_{};
  std::optional<OwnerKey> dataKey_;
  // A fast hash (keyed by the salt) of the name dataKey_ came from; empty when
  // none: the name itself is not kept.
  std::string verifiedOwner_;
};

}  // namespace rm
