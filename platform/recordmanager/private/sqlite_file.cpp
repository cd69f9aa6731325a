#include "platform/recordmanager/private/sqlite_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace rm {

namespace {

// "CRVF" in the database header marks a data file of this engine.
constexpr int kApplicationId = 0x43525646;

// SQLite's busy states are short page locks held by another connection's write;
// wait them out here (up to about 30 s) rather than report them as locks.
constexpr int kBusyRetries = 6100;

// The page cache of a file while a group of writes is open (pages are only
// taken as they are touched).
constexpr int64_t kGroupCacheBytes = 512ll << 20;
// SQLite's own threshold for copying the log into the file after a commit, and
// the least log a group leaves uncopied: a fill of a few hundred megabytes then
// keeps its pages in the log until it ends and copies each page once, rather
// than its keys' pages again at every copy (at 64 MB a fill of 100,000 entries
// wrote 1,799 MB where it now writes 1,763 MB).
constexpr int kLogPagesBeforeCopy = 1000;
constexpr int64_t kGroupLogLeast = 256ll << 20;

int BusyWait(void*, int count) {
  if (count >= kBusyRetries) return 0;
  usleep(count < 10 ? 100 : count < 100 ? 1000 : 5000);
  return 1;
}

std::unordered_map<std::string, SqliteFile*>& Registry() {
  static auto* registry = new std::unordered_map<std::string, SqliteFile*>();
  return *registry;
}

// Files no position block has open, oldest release first.
std::vector<SqliteFile*>& KeptFiles() {
  static auto* kept = new std::vector<SqliteFile*>();
  return *kept;
}

// Enough for a folder's files and those of one more.
constexpr size_t kMostKept = 64;

std::string& FileLayer() {
  static auto* name = new std::string();
  return *name;
}

const char* FileLayerName() { return FileLayer().empty() ? nullptr : FileLayer().c_str(); }

void BindBlob(sqlite3_stmt* stmt, int index, const std::string& bytes) {
  sqlite3_bind_blob(stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
}

void BindKey(sqlite3_stmt* stmt, int index, const std::optional<std::string>& enc) {
  if (enc) {
    BindBlob(stmt, index, *enc);
  } else {
    sqlite3_bind_null(stmt, index);
  }
}

const uint8_t* BlobOf(sqlite3_stmt* stmt, int column) {
  static const uint8_t empty = 0;
  const void* blob = sqlite3_column_blob(stmt, column);
  return blob ? static_cast<const uint8_t*>(blob) : &empty;
}

// The row a statement of "SELECT pos, chg, len, data[, key column]" stands on.
RowView ViewOf(sqlite3_stmt* stmt, bool withKey) {
  RowView view;
  view.pos = static_cast<uint32_t>(sqlite3_column_int64(stmt, 0));
  view.chg = sqlite3_column_int64(stmt, 1);
  // A length no record can have stays one, so that the record's check refuses it.
  const int64_t length = sqlite3_column_int64(stmt, 2);
  view.length = length >= 0 && length <= UINT32_MAX ? static_cast<uint32_t>(length) : UINT32_MAX;
  view.stored = BlobOf(stmt, 3);
  view.storedLength = static_cast<uint32_t>(sqlite3_column_bytes(stmt, 3));
  view.keyEnc = nullptr;
  view.keyEncLength = 0;
  if (withKey && sqlite3_column_type(stmt, 4) != SQLITE_NULL) {
    view.keyEnc = BlobOf(stmt, 4);
    view.keyEncLength = static_cast<uint32_t>(sqlite3_column_bytes(stmt, 4));
  }
  return view;
}

// A key's index holds only the records that have the key (no NULLs); a key
// with duplicates orders them by position.
std::string IndexSql(const KeyDef& key) {
  const std::string c = KeyColumn(key);
  return std::string(key.Duplicates() ? "CREATE INDEX " : "CREATE UNIQUE INDEX ") + "crv_" + c +
         " ON crv_record(" + c + (key.Duplicates() ? ", pos" : "") + ") WHERE " + c +
         " IS NOT NULL";
}

bool InsertAcs(sqlite3* db, int number, const AcsDef& acs) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO crv_acs(number, name, map) VALUES (?, ?, ?)", -1, &stmt,
                     nullptr);
  sqlite3_bind_int(stmt, 1, number);
  sqlite3_bind_blob(stmt, 2, acs.name.data(), 8, SQLITE_STATIC);
  sqlite3_bind_blob(stmt, 3, acs.map.data(), 256, SQLITE_STATIC);
  const bool done = sqlite3_step(stmt) == SQLITE_DONE;
  sqlite3_finalize(stmt);
  return done;
}

// One row of crv_key for each segment of the key.
bool InsertKeySegments(sqlite3* db, const KeyDef& key) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO crv_key(number, segment, col, supplemental, seg_offset, "
                     "length, flags, extended_type, null_value, acs_number) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     -1, &stmt, nullptr);
  bool done = true;
  for (size_t s = 0; s < key.segments.size() && done; ++s) {
    const KeySegment& seg = key.segments[s];
    sqlite3_bind_int(stmt, 1, key.number);
    sqlite3_bind_int(stmt, 2, static_cast<int>(s));
    sqlite3_bind_int(stmt, 3, key.column);
    sqlite3_bind_int(stmt, 4, key.supplemental ? 1 : 0);
    sqlite3_bind_int(stmt, 5, seg.offset);
    sqlite3_bind_int(stmt, 6, seg.length);
    sqlite3_bind_int(stmt, 7, seg.flags);
    sqlite3_bind_int(stmt, 8, seg.extendedType);
    sqlite3_bind_int(stmt, 9, seg.nullValue);
    sqlite3_bind_int(stmt, 10, seg.acsNumber);
    done = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  return done;
}

// Going on from a record of a key with duplicates, SQLite seeks the (key, position)
// index by the key alone and would read a run of equal values from its start on
// every batch of a walk. Asked for the rest of the run by key and position, merged
// with the walk from the next value on, it seeks straight to the record.
std::string ScanSql(Seek seek, const KeyDef* key) {
  const SeekForm form = FormOf(seek);
  if (!key || !key->Duplicates() || !form.fromRecord) return RecordScanSql("crv_record", seek, key, '?');
  const std::string c = KeyColumn(*key);
  const std::string select = "SELECT pos, chg, len, data, " + c + " FROM crv_record WHERE ";
  const std::string order = form.backward ? " DESC" : "";
  return select + c + " = ?1 AND " + c + " IS NOT NULL AND pos " + form.op + " ?2 UNION ALL " + select + c +
         (form.backward ? " < " : " > ") + "?1 AND " + c + " IS NOT NULL ORDER BY 5" + order + ", 1" + order +
         " LIMIT ?3";
}

}  // namespace

int SqliteFile::StatusOf(int rc) const {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return kOk;
    case SQLITE_FULL:
      return kStatusDiskFull;
    case SQLITE_CONSTRAINT:
      return kStatusDuplicateKey;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return kStatusAccessDenied;
    default:
      return kStatusIoError;
  }
}

void SqliteFile::SetFileLayer(const std::string& vfsName) { FileLayer() = vfsName; }

int SqliteFile::Acquire(const std::string& path, DataFile** file) {
  *file = nullptr;
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) {
    return errno == EACCES ? kStatusPermissionDenied : kStatusFileNotFound;
  }
  if (!S_ISREG(info.st_mode)) return kStatusFileNotFound;
  char real[PATH_MAX];
  if (!realpath(path.c_str(), real)) return kStatusFileNotFound;
  auto& registry = Registry();
  auto found = registry.find(real);
  if (found != registry.end() && found->second->refs_ == 0) {
    SqliteFile* kept = found->second;
    Identity now;
    if (IdentityOf(real, &now) && now == kept->kept_) {
      auto& list = KeptFiles();
      list.erase(std::find(list.begin(), list.end(), kept));
      kept->refs_ = 1;
      *file = kept;
      return kOk;
    }
    kept->Discard();
    found = registry.end();
  }
  if (found != registry.end()) {
    ++found->second->refs_;
    *file = found->second;
    return kOk;
  }
  auto* opened = new SqliteFile();
  opened->path_ = real;
  opened->lockPath_ = LockPathFor(real);
  int status = opened->OpenConnection();
  if (status == kOk) status = opened->LoadStructure();
  if (status == kOk) status = opened->CheckPositions();
  // A file left by a process that ended without closing it is recovered by this
  // open; its write-ahead log goes into the file itself, so that a copy of the
  // data file alone holds everything.
  if (status == kOk) opened->Checkpoint();
  if (status != kOk) {
    delete opened;
    return status;
  }
  opened->refs_ = 1;
  registry[real] = opened;
  *file = opened;
  return kOk;
}

namespace {

// An open's locks on its own description of the lock file: a byte-range lock
// of an open file description conflicts with every other description, in this
// process too, and all of them go with the description.
class LockFileLocks final : public FileLocks {
 public:
  explicit LockFileLocks(int fd) : fd_(fd) {}
  ~LockFileLocks() override { close(fd_); }
  LockResult LockRecord(uint32_t pos) override { return LockRange(fd_, kRecordLockBase + pos, true); }
  void UnlockRecord(uint32_t pos) override { UnlockRange(fd_, kRecordLockBase + pos, 1); }
  bool LockedByOther(uint32_t pos) override { return rm::LockedByOther(fd_, kRecordLockBase + pos); }
  LockResult MakeExclusive() override { return LockRange(fd_, kOpenLockOffset, true); }
  void MakeShared() override { LockRange(fd_, kOpenLockOffset, false); }

 private:
  int fd_;
};

}  // namespace

int SqliteFile::OpenLocks(bool exclusive, std::unique_ptr<FileLocks>* locks) {
  int fd = OpenLockFile(lockPath_);
  if (fd < 0) return kStatusPermissionDenied;
  LockResult lock = LockRange(fd, kOpenLockOffset, exclusive);
  if (lock != LockResult::kTaken) {
    close(fd);
    return lock == LockResult::kBusy ? kStatusFileLocked : kStatusPermissionDenied;
  }
  *locks = std::make_unique<LockFileLocks>(fd);
  return kOk;
}

void SqliteFile::Release() {
  if (--refs_ > 0) return;
  // Released, the data file holds all its data even while the connection stays.
  // A log that cannot be emptied now (another process is inside it) is left to
  // the close, as it was before files were kept.
  if (grouped_ || !EmptyLog() || !IdentityOf(path_, &kept_)) {
    Registry().erase(path_);
    ForgetStatements();
    Checkpoint();
    delete this;
    return;
  }
  sqlite3_db_release_memory(db_);
  auto& kept = KeptFiles();
  kept.push_back(this);
  while (kept.size() > kMostKept) kept.front()->Discard();
}

void SqliteFile::CloseKept() {
  while (!KeptFiles().empty()) KeptFiles().front()->Discard();
}

void SqliteFile::Discard() {
  auto& kept = KeptFiles();
  kept.erase(std::remove(kept.begin(), kept.end(), this), kept.end());
  auto& registry = Registry();
  auto found = registry.find(path_);
  if (found != registry.end() && found->second == this) registry.erase(found);
  delete this;
}

bool SqliteFile::IdentityOf(const std::string& path, Identity* identity) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  identity->device = info.st_dev;
  identity->inode = info.st_ino;
  identity->size = info.st_size;
  identity->modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  // A write by any other connection lands in the log first.
  struct stat log {};
  if (stat((path + "-wal").c_str(), &log) == 0) {
    identity->logSize = log.st_size;
    identity->logModified = static_cast<int64_t>(log.st_mtim.tv_sec) * 1000000000 + log.st_mtim.tv_nsec;
  }
  return true;
}

// Copies the log into the file and cuts it to nothing, without waiting for any
// other connection: a log left empty cannot lend its pages to a file that later
// takes this one's place under the same name.
bool SqliteFile::EmptyLog() {
  if (!db_ || !sqlite3_get_autocommit(db_)) return false;
  for (sqlite3_stmt* stmt = sqlite3_next_stmt(db_, nullptr); stmt; stmt = sqlite3_next_stmt(db_, stmt)) {
    if (sqlite3_stmt_busy(stmt)) return false;
  }
  sqlite3_busy_handler(db_, nullptr, nullptr);
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_handler(db_, BusyWait, nullptr);
  return rc == SQLITE_OK;
}

// A passive checkpoint copies what the log holds into the file without waiting
// for other processes' readers or writers. What another process's reader holds
// back is copied by a later commit's checkpoint, not retried by every read.
void SqliteFile::Checkpoint() {
  if (db_) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  logBehind_ = 0;
}

// In place of SQLite's own copy after a commit (its autocheckpoint), which it
// does the same way, so that the log's length is known to the reads that follow.
int SqliteFile::LogCommitted(void* file, sqlite3*, const char*, int frames) {
  auto* self = static_cast<SqliteFile*>(file);
  self->logBehind_ = frames;
  if (self->copyLogAt_ > 0 && frames >= self->copyLogAt_) self->Checkpoint();
  return SQLITE_OK;
}

// Every page a read takes is looked for in the log first, and that search grows
// with the part of the log not yet in the file: after a fill's groups left a log
// of gigabytes, a walk by a key took twice as long as on the same file with its
// log copied. So the first read after such a group copies the log, as the first
// commit after it would.
void SqliteFile::CopyLogBeforeRead() {
  if (logBehind_ >= kLogPagesBeforeCopy && sqlite3_get_autocommit(db_)) Checkpoint();
}

void SqliteFile::Abandon() {
  for (sqlite3_stmt* stmt = sqlite3_next_stmt(db_, nullptr); stmt;
       stmt = sqlite3_next_stmt(db_, stmt)) {
    sqlite3_reset(stmt);
  }
  Rollback();
}

SqliteFile::~SqliteFile() {
  ForgetStatements();
  if (db_) sqlite3_close_v2(db_);
  UnmapCounters(counters_);
  if (counterFd_ >= 0) close(counterFd_);
}

int SqliteFile::OpenConnection() {
  counterFd_ = OpenLockFile(lockPath_);
  if (counterFd_ < 0) return kStatusPermissionDenied;
  counters_ = MapCounters(counterFd_);
  if (!counters_) return kStatusIoError;
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                           FileLayerName());
  if (rc != SQLITE_OK) {
    return (rc & 0xFF) == SQLITE_CANTOPEN || (rc & 0xFF) == SQLITE_PERM ? kStatusPermissionDenied
                                                                      : kStatusIoError;
  }
  sqlite3_busy_handler(db_, BusyWait, nullptr);
  copyLogAt_ = kLogPagesBeforeCopy;
  sqlite3_wal_hook(db_, LogCommitted, this);
  sqlite3_stmt* stmt = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA application_id", -1, &stmt, nullptr);
  int id = 0;
  if (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) id = sqlite3_column_int(stmt, 0);
  sqlite3_finalize(stmt);
  if (id != kApplicationId) return kStatusNotRecordManagerFile;
  // Each commit reaches the disk before its call returns: a write outside a
  // group, or a group's end, survives a power cut once answered. (NORMAL kept
  // the file whole but lost the commits since the log was last copied.)
  Exec("PRAGMA synchronous = FULL");
  SizeCache();
  return kOk;
}

void SqliteFile::Accelerate(bool on) {
  if (on) {
    if (accelerated_++ == 0) Exec("PRAGMA synchronous = NORMAL");
    return;
  }
  if (accelerated_ == 0 || --accelerated_ > 0) return;
  Exec("PRAGMA synchronous = FULL");
  // The commits made meanwhile sit in the log unsynced until a checkpoint, and a
  // checkpoint may copy nothing while another process reads: the log is synced
  // here itself.
  SyncLog();
}

// The connection's synchronous setting cannot change inside a transaction, and
// a group's transaction may hold writes of both kinds of open; so the commits
// of an ordinary open's writes beside an accelerated open run as the
// accelerated ones do and then wait for the log's sync here, as a FULL commit
// would have (and with them every commit before).
int SqliteFile::SyncLog() {
  sqlite3_file* log = nullptr;
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
      !log->pMethods) {
    return kStatusIoError;
  }
  return log->pMethods->xSync(log, SQLITE_SYNC_FULL) == SQLITE_OK ? kOk : kStatusIoError;
}

// Reads by a key visit the table in the key's order, each record a step down the
// table's tree. Once the file is large the tree's inner pages alone outgrow a
// small cache and every record costs a second read from the system, so the
// cache grows with the file: 1/32 of it, from 16 MB up to 128 MB (pages are only
// taken as they are read). Pages within the mapped part of the file are read in
// place, without a copy from the system's cache.
// A long walk by a key reuses only those inner pages, about 1/300 of the file:
// each record's own page is read once, in no order the file keeps, and a larger
// cache only spreads the copies over memory that no longer sits in the
// processor's caches (a walk of 100,000 records took a tenth longer with 16 MB
// than with 2 MB). So it runs with 1/128 of the file, from 2 MB up to 128 MB:
// about three times the inner pages, which still reads one of them again about
// once in ten records, and was faster than 1/40, which reads them once.
void SqliteFile::SizeCache() {
  constexpr int64_t kLeast = 16 << 20, kWalkLeast = 2 << 20, kMost = 128 << 20;
  struct stat info {};
  const int64_t size = stat(path_.c_str(), &info) == 0 ? info.st_size : 0;
  const auto sql = [](int64_t bytes) { return "PRAGMA cache_size = -" + std::to_string(bytes >> 10); };
  keyedCacheSql_ = sql(std::min(std::max(size / 32, kLeast), kMost));
  keyedWalkCacheSql_ = sql(std::min(std::max(size / 128, kWalkLeast), kMost));
  cacheUse_ = CacheUse::kKeyed;
  Exec(keyedCacheSql_.c_str());
  Exec(("PRAGMA mmap_size = " + std::to_string(kRecordManagerMappedBytes)).c_str());
}

// A walk in physical order reads each page once: a large cache only spreads its
// copies over memory that no longer sits in the processor's caches, which made a
// List All of 100,000 entries a sixth slower than with a small one. So the walk runs
// with a small cache, a long walk by a key with its own (SizeCache), and reads by
// a key get theirs back afterwards (the walk's pages stay, the older ones are given
// up). A write group keeps its cache.
void SqliteFile::SizeCacheFor(CacheUse use) {
  if (groupOpen_ || keyedCacheSql_.empty() || use == cacheUse_) return;
  cacheUse_ = use;
  switch (use) {
    case CacheUse::kKeyed:
      Run(keyedCacheSql_.c_str());
      break;
    case CacheUse::kKeyedWalk:
      Run(keyedWalkCacheSql_.c_str());
      break;
    case CacheUse::kScan:
      Run("PRAGMA cache_size = -2048");
      break;
  }
}

int SqliteFile::Exec(const char* sql) {
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  return StatusOf(rc);
}

// The statements every write runs, prepared once: parsing them again for each
// record cost as much as the write itself.
int SqliteFile::Run(const char* sql) {
  sqlite3_stmt* stmt = Statement(sql);
  if (!stmt) return Exec(sql);
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  return StatusOf(rc);
}

sqlite3_stmt* SqliteFile::Statement(const std::string& sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) return found->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
      SQLITE_OK) {
    return nullptr;
  }
  statements_[sql] = stmt;
  return stmt;
}

void SqliteFile::ForgetStatements() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  statements_.clear();
  scans_.clear();
  fetches_.clear();
  insert_ = nullptr;
  update_ = nullptr;
}

// Inside a group each write is a savepoint of the group's one transaction, so
// that a write that fails leaves the group's earlier writes in place. A write
// that is one statement (`single`) needs none: SQLite undoes a failed statement
// on its own, and the savepoint made every page the write touched be copied
// aside first, which cost more than the write itself once the copies outgrew
// memory and went to a temporary file.
int SqliteFile::Begin(bool single) {
  int status = kOk;
  SizeCacheFor(CacheUse::kKeyed);
  if (grouped_ && !groupOpen_) {
    status = Run("BEGIN IMMEDIATE");
    groupOpen_ = status == kOk;
    // A group's pages stay in memory until its commit writes each of them once;
    // a cache too small for them writes pages to the log again and again.
    if (groupOpen_) Exec(("PRAGMA cache_size = -" + std::to_string(kGroupCacheBytes >> 10)).c_str());
    // The log is copied into the file when the group ends, and only once it has
    // grown large (CopyGroupLog), not after each commit that passes a thousand
    // pages: the pages that every group touches again (the keys' inner and leaf
    // pages) then reach the file once for several groups instead of once for each.
    if (groupOpen_) copyLogAt_ = 0;
  }
  // A group whose transaction SQLite gave up (a full disk) writes as before it.
  inGroupTransaction_ = status == kOk && grouped_ && groupOpen_ && !sqlite3_get_autocommit(db_);
  unsaved_ = single && inGroupTransaction_;
  if (status == kOk && !unsaved_) status = Run(grouped_ ? "SAVEPOINT crv_write" : "BEGIN IMMEDIATE");
  if (status == kOk) BumpChanges();
  if (status == kOk && grouped_ && !callsAccelerated_) groupWaits_ = true;
  return status;
}

int SqliteFile::Commit() {
  int status = unsaved_ ? kOk : Run(grouped_ ? "RELEASE crv_write" : "COMMIT");
  if (status != kOk) Rollback();
  // A write of an ordinary open waits for the disk whatever opens beside it.
  if (status == kOk && !grouped_ && accelerated_ > 0 && !callsAccelerated_) status = SyncLog();
  BumpChanges();
  return status;
}

void SqliteFile::Rollback() {
  if (sqlite3_get_autocommit(db_)) {
    // SQLite ended the group's transaction itself: what it counted went with it.
    pendingCount_ = 0;
    return;
  }
  if (unsaved_) return;
  if (grouped_) {
    Exec("ROLLBACK TO crv_write");
    Exec("RELEASE crv_write");
  } else {
    Exec("ROLLBACK");
  }
}

// The stored record count follows inserts and deletes. Inside a group's
// transaction the change waits in memory and reaches the file with the group's
// commit: one write of the file's first row per group rather than per record.
int SqliteFile::CountRecords(int delta) {
  if (inGroupTransaction_) {
    pendingCount_ += delta;
    return kOk;
  }
  return Run(delta > 0 ? "UPDATE crv_file SET record_count = record_count + 1 WHERE id = 1"
                       : "UPDATE crv_file SET record_count = record_count - 1 WHERE id = 1");
}

int SqliteFile::WritePendingCount() {
  if (pendingCount_ == 0) return kOk;
  sqlite3_stmt* stmt = Statement("UPDATE crv_file SET record_count = record_count + ? WHERE id = 1");
  if (!stmt) return kStatusIoError;
  sqlite3_bind_int64(stmt, 1, pendingCount_);
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE) return StatusOf(rc);
  pendingCount_ = 0;
  return kOk;
}

// After a group: the log is copied into the file once it holds as many bytes as
// the file itself (at least kGroupLogLeast), so that the log of a long fill stays
// within its file's own size (or that least, for a smaller file) while each page
// reaches the file a few times in all rather than once per group.
void SqliteFile::CopyGroupLog() {
  struct stat file {}, log {};
  if (stat(path_.c_str(), &file) != 0 || stat((path_ + "-wal").c_str(), &log) != 0) return;
  if (log.st_size >= std::max<int64_t>(file.st_size, kGroupLogLeast)) Checkpoint();
}

int SqliteFile::EndGroup(bool commit) {
  int status = kOk;
  if (groupOpen_ && !sqlite3_get_autocommit(db_)) {
    status = commit ? WritePendingCount() : kOk;
    if (status == kOk && commit) status = Exec("COMMIT");
    if (!commit || status != kOk) Exec("ROLLBACK");
    if (status == kOk && commit && accelerated_ > 0 && groupWaits_) status = SyncLog();
  }
  groupWaits_ = false;
  const bool undone = groupOpen_ && (!commit || status != kOk);
  if (groupOpen_) {
    SizeCache();
    copyLogAt_ = kLogPagesBeforeCopy;
    CopyGroupLog();
  }
  grouped_ = false;
  groupOpen_ = false;
  inGroupTransaction_ = false;
  unsaved_ = false;
  pendingCount_ = 0;
  BumpChanges();
  // A key or owner change undone with the group must not stay in what this
  // process believes of the file.
  if (undone) {
    ForgetStatements();
    if (LoadStructure() != kOk && status == kOk) status = kStatusIoError;
  }
  return status;
}

// Raised before a write starts and after it ends, so that a read-ahead taken
// while the write was under way is never mistaken for a fresh one.
void SqliteFile::BumpChanges() { counters_->changes.fetch_add(1, std::memory_order_acq_rel); }
void SqliteFile::BumpStructure() { counters_->structure.fetch_add(1, std::memory_order_acq_rel); }

namespace {

// A whole number read back from the file, refused outside [low, high] rather
// than cut to the field that holds it.
bool ColumnIn(sqlite3_stmt* stmt, int column, int64_t low, int64_t high, int64_t* value) {
  if (sqlite3_column_type(stmt, column) != SQLITE_INTEGER) return false;
  *value = sqlite3_column_int64(stmt, column);
  return *value >= low && *value <= high;
}

template <typename T>
bool ColumnIn(sqlite3_stmt* stmt, int column, int64_t low, int64_t high, T* value) {
  int64_t wide = 0;
  if (!ColumnIn(stmt, column, low, high, &wide)) return false;
  *value = static_cast<T>(wide);
  return true;
}

struct StatementGuard {
  sqlite3_stmt* stmt = nullptr;
  ~StatementGuard() { sqlite3_finalize(stmt); }
};

}  // namespace

// Everything read here comes from a file that any member of a workgroup can
// write: each value is checked against what the engine itself would have
// written before anything relies on it, and a file that fails answers 30.
int SqliteFile::LoadStructure() {
  seenStructure_ = counters_->structure.load(std::memory_order_acquire);
  FileDefinition definition;
  int nextColumn = 0;
  int ownerMode = kNoOwner;
  OwnerSalt salt{};
  OwnerVerifier verifier{};
  {
    StatementGuard q;
    if (sqlite3_prepare_v2(db_,
                           "SELECT record_length, page_size, file_flags, preallocated_pages, "
                           "next_column, owner_mode, owner_salt, owner_verifier, record_count "
                           "FROM crv_file WHERE id = 1",
                           -1, &q.stmt, nullptr) != SQLITE_OK ||
        sqlite3_step(q.stmt) != SQLITE_ROW) {
      return kStatusNotRecordManagerFile;
    }
    int64_t recordCount = 0;
    if (!ColumnIn(q.stmt, 0, 1, UINT16_MAX, &definition.recordLength) ||
        !ColumnIn(q.stmt, 1, 0, UINT16_MAX, &definition.pageSize) ||
        !ColumnIn(q.stmt, 2, 0, UINT16_MAX, &definition.fileFlags) ||
        !ColumnIn(q.stmt, 3, 0, UINT16_MAX, &definition.preallocatedPages) ||
        !ColumnIn(q.stmt, 4, 0, INT32_MAX, &nextColumn) ||
        !ColumnIn(q.stmt, 8, 0, UINT32_MAX, &recordCount)) {
      return kStatusNotRecordManagerFile;
    }
    if (sqlite3_column_type(q.stmt, 5) != SQLITE_NULL) {
      if (!ColumnIn(q.stmt, 5, 0, kOwnerNameForAnyAccessEncrypted, &ownerMode) ||
          sqlite3_column_bytes(q.stmt, 6) != static_cast<int>(salt.size()) ||
          sqlite3_column_bytes(q.stmt, 7) != static_cast<int>(verifier.size())) {
        return kStatusNotRecordManagerFile;
      }
      std::memcpy(salt.data(), sqlite3_column_blob(q.stmt, 6), salt.size());
      std::memcpy(verifier.data(), sqlite3_column_blob(q.stmt, 7), verifier.size());
    }
  }
  {
    StatementGuard q;
    if (sqlite3_prepare_v2(db_, "SELECT number, name, map FROM crv_acs ORDER BY number", -1,
                           &q.stmt, nullptr) != SQLITE_OK) {
      return kStatusNotRecordManagerFile;
    }
    int rc;
    while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
      // Segments name their sequence by its place in this list.
      int64_t number = -1;
      if (!ColumnIn(q.stmt, 0, 0, UINT8_MAX, &number) ||
          number != static_cast<int64_t>(definition.acs.size()) ||
          sqlite3_column_bytes(q.stmt, 1) != 8 || sqlite3_column_bytes(q.stmt, 2) != 256) {
        return kStatusNotRecordManagerFile;
      }
      AcsDef acs;
      std::memcpy(acs.name.data(), sqlite3_column_blob(q.stmt, 1), 8);
      std::memcpy(acs.map.data(), sqlite3_column_blob(q.stmt, 2), 256);
      definition.acs.push_back(acs);
    }
    if (rc != SQLITE_DONE) return kStatusNotRecordManagerFile;
  }
  {
    StatementGuard q;
    if (sqlite3_prepare_v2(db_,
                           "SELECT number, segment, col, supplemental, seg_offset, length, flags, "
                           "extended_type, null_value, acs_number FROM crv_key "
                           "ORDER BY number, segment",
                           -1, &q.stmt, nullptr) != SQLITE_OK) {
      return kStatusNotRecordManagerFile;
    }
    int rc;
    while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
      int number = 0;
      int segment = 0;
      int column = 0;
      int supplemental = 0;
      KeySegment seg;
      if (!ColumnIn(q.stmt, 0, 0, INT32_MAX, &number) ||
          !ColumnIn(q.stmt, 1, 0, INT32_MAX, &segment) ||
          !ColumnIn(q.stmt, 2, 0, nextColumn - 1, &column) ||
          !ColumnIn(q.stmt, 3, 0, 1, &supplemental) ||
          !ColumnIn(q.stmt, 4, 0, UINT16_MAX, &seg.offset) ||
          !ColumnIn(q.stmt, 5, 0, UINT16_MAX, &seg.length) ||
          !ColumnIn(q.stmt, 6, 0, UINT16_MAX, &seg.flags) ||
          !ColumnIn(q.stmt, 7, 0, UINT8_MAX, &seg.extendedType) ||
          !ColumnIn(q.stmt, 8, 0, UINT8_MAX, &seg.nullValue) ||
          !ColumnIn(q.stmt, 9, 0, UINT8_MAX, &seg.acsNumber)) {
        return kStatusNotRecordManagerFile;
      }
      if (definition.keys.empty() || definition.keys.back().number != number) {
        KeyDef key;
        key.number = number;
        key.column = column;
        key.supplemental = supplemental != 0;
        definition.keys.push_back(key);
      }
      KeyDef& key = definition.keys.back();
      // Segments are numbered from 0 without gaps, all in the key's column.
      if (segment != static_cast<int>(key.segments.size()) || column != key.column) {
        return kStatusNotRecordManagerFile;
      }
      key.segments.push_back(seg);
    }
    if (rc != SQLITE_DONE) return kStatusNotRecordManagerFile;
  }
  if (CheckDefinition(definition) != kOk) return kStatusNotRecordManagerFile;

  if (ownerMode != ownerMode_ || salt != salt_) {
    dataKey_.reset();
    verifiedOwner_.clear();
  }
  ownerMode_ = ownerMode;
  salt_ = salt;
  verifier_ = verifier;
  nextColumn_ = nextColumn;
  definition_ = std::move(definition);
  // Their columns follow the keys.
  insert_ = nullptr;
  update_ = nullptr;
  return kOk;
}

// Positions are 32-bit; a row beyond them could not be told apart from another.
int SqliteFile::CheckPositions() {
  StatementGuard q;
  if (sqlite3_prepare_v2(db_,
                         "SELECT (SELECT min(pos) FROM crv_record), "
                         "(SELECT max(pos) FROM crv_record)",
                         -1, &q.stmt, nullptr) != SQLITE_OK ||
      sqlite3_step(q.stmt) != SQLITE_ROW) {
    return kStatusNotRecordManagerFile;
  }
  if (sqlite3_column_type(q.stmt, 0) == SQLITE_NULL) return kOk;
  int64_t position = 0;
  if (!ColumnIn(q.stmt, 0, 1, UINT32_MAX, &position) ||
      !ColumnIn(q.stmt, 1, 1, UINT32_MAX, &position)) {
    return kStatusNotRecordManagerFile;
  }
  return kOk;
}

int SqliteFile::Refresh() {
  if (counters_->structure.load(std::memory_order_acquire) == seenStructure_) return kOk;
  ForgetStatements();
  return LoadStructure();
}

int SqliteFile::Create(const std::string& given, const FileDefinition& definition, bool overwrite) {
  struct stat info {};
  if (given.empty()) return kStatusCannotCreate;
  // The folder in its canonical form, so that the lock file is the one every
  // open of this file uses, whatever way the path was written.
  std::string path = given;
  const size_t slash = given.find_last_of('/');
  if (slash != std::string::npos) {
    char real[PATH_MAX];
    const std::string folder = slash == 0 ? "/" : given.substr(0, slash);
    if (!realpath(folder.c_str(), real)) return kStatusCannotCreate;
    path = std::string(real) + (std::string(real) == "/" ? "" : "/") + given.substr(slash + 1);
  }
  if (stat(path.c_str(), &info) == 0 && !overwrite) return kStatusFileExists;
  const std::string lockPath = LockPathFor(path);
  int lockFd = OpenLockFile(lockPath);
  if (lockFd < 0) return kStatusCannotCreate;
  // Nobody may have the file open while it is replaced.
  LockResult lock = LockRange(lockFd, kOpenLockOffset, true);
  if (lock != LockResult::kTaken) {
    close(lockFd);
    return lock == LockResult::kBusy ? kStatusFileLocked : kStatusCannotCreate;
  }
  const bool exists = stat(path.c_str(), &info) == 0;
  if (exists && !overwrite) {
    close(lockFd);
    return kStatusFileExists;
  }
  // A connection kept from an earlier open must not outlive the file it knew.
  if (char real[PATH_MAX]; exists && realpath(path.c_str(), real)) {
    auto found = Registry().find(real);
    if (found != Registry().end() && found->second->refs_ == 0) found->second->Discard();
  }

  // Built beside the target and renamed over it, so a failure leaves the old file
  // (or none) rather than half a file.
  const std::string building = path + ".new-" + std::to_string(getpid());
  unlink(building.c_str());
  sqlite3* db = nullptr;
  int status = kOk;
  if (sqlite3_open_v2(building.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      FileLayerName()) != SQLITE_OK) {
    status = kStatusCannotCreate;
  }
  auto exec = [&](const std::string& sql) {
    if (status == kOk && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      status = kStatusCannotCreate;
    }
  };
  // Nothing of the new file is visible until the rename, so it is built without
  // syncs and synced once at the end; its connection ends here, and every open
  // of the file after the rename syncs its commits (OpenConnection).
  exec("PRAGMA synchronous = OFF");
  exec("PRAGMA application_id = " + std::to_string(kApplicationId));
  exec("PRAGMA journal_mode = WAL");
  exec("BEGIN");
  exec(
      "CREATE TABLE crv_file(id INTEGER PRIMARY KEY CHECK (id = 1), record_length INTEGER NOT "
      "NULL, page_size INTEGER NOT NULL, file_flags INTEGER NOT NULL, preallocated_pages "
      "INTEGER NOT NULL, record_count INTEGER NOT NULL, next_column INTEGER NOT NULL, "
      "owner_mode INTEGER, owner_salt BLOB, owner_verifier BLOB)");
  exec("CREATE TABLE crv_acs(number INTEGER PRIMARY KEY, name BLOB NOT NULL, map BLOB NOT NULL)");
  exec(
      "CREATE TABLE crv_key(number INTEGER NOT NULL, segment INTEGER NOT NULL, col INTEGER NOT "
      "NULL, supplemental INTEGER NOT NULL, seg_offset INTEGER NOT NULL, length INTEGER NOT "
      "NULL, flags INTEGER NOT NULL, extended_type INTEGER NOT NULL, null_value INTEGER NOT "
      "NULL, acs_number INTEGER NOT NULL, PRIMARY KEY (number, segment))");
  std::string table =
      "CREATE TABLE crv_record(pos INTEGER PRIMARY KEY AUTOINCREMENT, chg INTEGER NOT NULL, "
      "len INTEGER NOT NULL, data BLOB NOT NULL";
  for (const KeyDef& key : definition.keys) table += ", " + KeyColumn(key) + " BLOB";
  exec(table + ")");
  for (const KeyDef& key : definition.keys) exec(IndexSql(key));
  if (status == kOk) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO crv_file(id, record_length, page_size, file_flags, "
                       "preallocated_pages, record_count, next_column) VALUES (1, ?, ?, ?, ?, 0, ?)",
                       -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, definition.recordLength);
    sqlite3_bind_int(stmt, 2, definition.pageSize);
    sqlite3_bind_int(stmt, 3, definition.fileFlags);
    sqlite3_bind_int(stmt, 4, definition.preallocatedPages);
    sqlite3_bind_int(stmt, 5, static_cast<int>(definition.keys.size()));
    if (sqlite3_step(stmt) != SQLITE_DONE) status = kStatusCannotCreate;
    sqlite3_finalize(stmt);

    for (size_t i = 0; i < definition.acs.size() && status == kOk; ++i) {
      if (!InsertAcs(db, static_cast<int>(i), definition.acs[i])) status = kStatusCannotCreate;
    }
    for (const KeyDef& key : definition.keys) {
      if (status == kOk && !InsertKeySegments(db, key)) status = kStatusCannotCreate;
    }
  }
  exec("COMMIT");
  if (db) sqlite3_close_v2(db);
  if (status == kOk) {
    int fd = open(building.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) status = kStatusCannotCreate;
    if (fd >= 0) close(fd);
  }
  if (status == kOk) {
    unlink((path + "-wal").c_str());
    unlink((path + "-shm").c_str());
    if (rename(building.c_str(), path.c_str()) != 0) status = kStatusCannotCreate;
  }
  if (status != kOk) unlink(building.c_str());
  if (SharedCounters* counters = MapCounters(lockFd)) {
    counters->structure.fetch_add(1);
    counters->changes.fetch_add(1);
    UnmapCounters(counters);
  }
  close(lockFd);
  return status;
}

// Records are read where they lie, whole: `parts` would save nothing here.
int SqliteFile::Scan(Seek seek, const KeyDef* key, const std::string& enc, uint32_t pos, int limit,
                   const std::function<bool(const RowView&)>& row, int wanted, const RecordParts*) {
  // Looked up by a small number rather than by building the SQL each time.
  const uint64_t slot = (static_cast<uint64_t>(seek) << 40) |
                        (key ? (static_cast<uint64_t>(key->column + 1) << 1) | (key->Duplicates() ? 1 : 0) : 0);
  CopyLogBeforeRead();
  sqlite3_stmt*& stmt = scans_[slot];
  if (!stmt) stmt = Statement(ScanSql(seek, key));
  if (!stmt) return kStatusIoError;
  BindBlob(stmt, 1, enc);
  sqlite3_bind_int64(stmt, 2, pos);
  sqlite3_bind_int(stmt, 3, limit);
  // A short walk (a step, the first screen's rows) stays with whatever cache the
  // file has: switching costs more than it saves there. So do the reads by a key
  // that a physical walk makes between its calls (a search reading the entry of
  // an address it matched): each switch ran a statement and, shrinking the cache
  // again, gave up the pages the walk goes on from. Only a run of such reads with
  // no walk between them gets the keyed cache back.
  // A walk by a key takes its own cache only when it is known to be long (get
  // next's later batches) and nothing else reads the file by a key between its
  // batches but the walk's own first ones: a read to no set end is often a short
  // run of one entry's records, and reads between the batches (the other values
  // of each entry a value search finds) are spread over the file, both served by
  // the keyed cache.
  constexpr int kLongWalk = 32;
  constexpr int kKeyedReadsWithinWalk = 256;
  constexpr int kWalkOwnShortReads = 8;
  if (wanted < 0) wanted = limit;
  const bool longWalk = wanted < 0 || wanted >= kLongWalk;
  if (!key && longWalk) {
    SizeCacheFor(CacheUse::kScan);
    keyedReadsSinceWalk_ = 0;
  } else if (key && wanted >= kLongWalk) {
    SizeCacheFor(keyedReadsSinceWalk_ <= kWalkOwnShortReads ? CacheUse::kKeyedWalk : CacheUse::kKeyed);
    keyedReadsSinceWalk_ = 0;
  } else if (key && (longWalk || ++keyedReadsSinceWalk_ > kKeyedReadsWithinWalk)) {
    SizeCacheFor(CacheUse::kKeyed);
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (!row(ViewOf(stmt, key != nullptr))) {
      rc = SQLITE_DONE;
      break;
    }
  }
  sqlite3_reset(stmt);  // ends the read, so no snapshot is held between calls
  return rc == SQLITE_DONE ? kOk : StatusOf(rc);
}

int SqliteFile::FetchAt(uint32_t pos, const KeyDef* key, RecordRow* row) {
  CopyLogBeforeRead();
  // By the key's column rather than by building the SQL each time.
  sqlite3_stmt*& stmt = fetches_[key ? key->column : -1];
  if (!stmt) {
    std::string sql = "SELECT pos, chg, len, data";
    if (key) sql += ", " + KeyColumn(*key);
    stmt = Statement(sql + " FROM crv_record WHERE pos = ?1");
  }
  if (!stmt) return kStatusIoError;
  sqlite3_bind_int64(stmt, 1, pos);
  int rc = sqlite3_step(stmt);
  int status = kOk;
  if (rc == SQLITE_ROW) {
    CopyRow(ViewOf(stmt, key != nullptr), row);
  } else {
    status = rc == SQLITE_DONE ? kStatusInvalidRecordAddress : StatusOf(rc);
  }
  sqlite3_reset(stmt);
  return status;
}

int SqliteFile::Insert(std::string* record, uint32_t* pos) {
  if (encrypted() && !dataKey_) return kStatusInvalidOwner;
  if (int status = Begin(true)) return status;
  int status = AssignAutoIncrements(record);
  if (status != kOk) {
    Rollback();
    return status;
  }
  ComputeKeys(reinterpret_cast<const uint8_t*>(record->data()), &encs_);

  // A sealed record is bound to its position, so the position is taken first.
  int64_t newPos = 0;
  if (encrypted()) {
    sqlite3_stmt* seq = Statement(
        "SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'crv_record'), 0)");
    if (!seq || sqlite3_step(seq) != SQLITE_ROW) {
      if (seq) sqlite3_reset(seq);
      Rollback();
      return kStatusIoError;
    }
    newPos = sqlite3_column_int64(seq, 0) + 1;
    sqlite3_reset(seq);
  }
  const std::string_view stored =
      StoredBytes(static_cast<uint32_t>(newPos), reinterpret_cast<const uint8_t*>(record->data()),
                  static_cast<uint32_t>(record->size()), &stored_);

  if (!insert_) {
    std::string sql = "INSERT INTO crv_record(pos, chg, len, data" + KeyColumnsList(definition_.keys) +
                      ") VALUES (?, 1, ?, ?";
    for (size_t i = 0; i < definition_.keys.size(); ++i) sql += ", ?";
    insert_ = Statement(sql + ")");
  }
  sqlite3_stmt* stmt = insert_;
  if (!stmt) {
    Rollback();
    return kStatusIoError;
  }
  if (newPos) {
    sqlite3_bind_int64(stmt, 1, newPos);
  } else {
    sqlite3_bind_null(stmt, 1);
  }
  sqlite3_bind_int64(stmt, 2, static_cast<int64_t>(record->size()));
  sqlite3_bind_blob(stmt, 3, stored.data(), static_cast<int>(stored.size()), SQLITE_STATIC);
  for (size_t i = 0; i < encs_.size(); ++i) BindKey(stmt, 4 + static_cast<int>(i), encs_[i]);
  int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (rc != SQLITE_DONE) {
    Rollback();
    return StatusOf(rc);
  }
  int64_t inserted = sqlite3_last_insert_rowid(db_);
  if (inserted > UINT32_MAX) {
    // Not kept: the one statement is undone by hand when no savepoint holds it.
    if (unsaved_) {
      sqlite3_stmt* undo = Statement("DELETE FROM crv_record WHERE pos = ?");
      if (undo) {
        sqlite3_bind_int64(undo, 1, inserted);
        sqlite3_step(undo);
        sqlite3_reset(undo);
      }
    }
    Rollback();
    return kStatusDiskFull;
  }
  if ((status = CountRecords(+1))) {
    Rollback();
    return status;
  }
  if ((status = Commit())) return status;
  *pos = static_cast<uint32_t>(inserted);
  return kOk;
}

int SqliteFile::Update(uint32_t pos, int64_t* chg, const std::string& record) {
  if (encrypted() && !dataKey_) return kStatusInvalidOwner;
  if (int status = Begin(true)) return status;
  sqlite3_stmt* read = Statement("SELECT chg" + KeyColumnsList(definition_.keys) + " FROM crv_record WHERE pos = ?");
  if (!read) {
    Rollback();
    return kStatusIoError;
  }
  sqlite3_bind_int64(read, 1, pos);
  int rc = sqlite3_step(read);
  if (rc != SQLITE_ROW || sqlite3_column_int64(read, 0) != *chg) {
    sqlite3_reset(read);
    Rollback();
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? kStatusConflict : StatusOf(rc);
  }
  ComputeKeys(reinterpret_cast<const uint8_t*>(record.data()), &encs_);
  for (size_t i = 0; i < definition_.keys.size(); ++i) {
    if (definition_.keys[i].Modifiable()) continue;
    const int column = 1 + static_cast<int>(i);
    std::optional<std::string> old;
    if (sqlite3_column_type(read, column) != SQLITE_NULL) {
      old = std::string(reinterpret_cast<const char*>(BlobOf(read, column)),
                        sqlite3_column_bytes(read, column));
    }
    if (old != encs_[i]) {
      sqlite3_reset(read);
      Rollback();
      return kStatusKeyNotModifiable;
    }
  }
  sqlite3_reset(read);

  const std::string_view stored = StoredBytes(pos, reinterpret_cast<const uint8_t*>(record.data()),
                                              static_cast<uint32_t>(record.size()), &stored_);
  if (!update_) {
    std::string sql = "UPDATE crv_record SET chg = chg + 1, len = ?, data = ?";
    for (const KeyDef& key : definition_.keys) sql += ", " + KeyColumn(key) + " = ?";
    update_ = Statement(sql + " WHERE pos = ?");
  }
  sqlite3_stmt* stmt = update_;
  if (!stmt) {
    Rollback();
    return kStatusIoError;
  }
  sqlite3_bind_int64(stmt, 1, static_cast<int64_t>(record.size()));
  sqlite3_bind_blob(stmt, 2, stored.data(), static_cast<int>(stored.size()), SQLITE_STATIC);
  int index = 3;
  for (const auto& enc : encs_) BindKey(stmt, index++, enc);
  sqlite3_bind_int64(stmt, index, pos);
  rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (rc != SQLITE_DONE) {
    Rollback();
    return StatusOf(rc);
  }
  if (int status = Commit()) return status;
  *chg += 1;
  return kOk;
}

int SqliteFile::Delete(uint32_t pos, int64_t chg) {
  if (int status = Begin(true)) return status;
  sqlite3_stmt* read = Statement("SELECT chg FROM crv_record WHERE pos = ?");
  if (!read) {
    Rollback();
    return kStatusIoError;
  }
  sqlite3_bind_int64(read, 1, pos);
  int rc = sqlite3_step(read);
  bool same = rc == SQLITE_ROW && sqlite3_column_int64(read, 0) == chg;
  sqlite3_reset(read);
  if (!same) {
    Rollback();
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? kStatusConflict : StatusOf(rc);
  }
  sqlite3_stmt* stmt = Statement("DELETE FROM crv_record WHERE pos = ?");
  if (!stmt) {
    Rollback();
    return kStatusIoError;
  }
  sqlite3_bind_int64(stmt, 1, pos);
  rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  int status = rc == SQLITE_DONE ? kOk : StatusOf(rc);
  if (status == kOk) status = CountRecords(-1);
  if (status != kOk) {
    Rollback();
    return status;
  }
  return Commit();
}

uint32_t SqliteFile::RecordCount() {
  sqlite3_stmt* stmt = Statement("SELECT record_count FROM crv_file WHERE id = 1");
  if (!stmt) return 0;
  int64_t count = 0;
  if (sqlite3_step(stmt) == SQLITE_ROW) count = sqlite3_column_int64(stmt, 0);
  sqlite3_reset(stmt);
  return static_cast<uint32_t>(count + pendingCount_);
}

int SqliteFile::RewriteAllRecords(const std::function<bool(uint32_t, std::string*)>& change) {
  std::vector<std::pair<uint32_t, std::string>> rewritten;
  int status = ChangedRecords(change, &rewritten);
  if (status) return status;
  sqlite3_stmt* stmt = Statement("UPDATE crv_record SET data = ?, chg = chg + 1 WHERE pos = ?");
  if (!stmt) return kStatusIoError;
  for (auto& [pos, stored] : rewritten) {
    BindBlob(stmt, 1, stored);
    sqlite3_bind_int64(stmt, 2, pos);
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) return StatusOf(rc);
  }
  return kOk;
}

int SqliteFile::SetOwner(const std::string& name, int mode) {
  if (ownerMode_ != kNoOwner) return kStatusOwnerAlreadySet;
  // Mode 3 (read without the name, yet encrypted) would need the key stored
  // beside the data, which encryption exists to avoid.
  if (mode < 0 || mode > 2) return kStatusInvalidOperation;
  if (name.empty()) return kStatusInvalidOwner;
  OwnerSalt salt = NewOwnerSalt();
  OwnerKey key;
  OwnerVerifier verifier;
  if (!DeriveOwnerSecrets(name, salt, &key, &verifier)) return kStatusIoError;
  // The rewrite must not leave the clear bytes in freed pages or in the journal.
  Exec("PRAGMA secure_delete = ON");
  if (int status = Begin()) return status;
  int status = kOk;
  if (mode == 2) {
    status = RewriteAllRecords([&](uint32_t pos, std::string* stored) {
      std::string plain = *stored;
      SealRecord(key, pos, reinterpret_cast<const uint8_t*>(plain.data()),
                 static_cast<uint32_t>(plain.size()), stored);
      return true;
    });
  }
  sqlite3_stmt* stmt = Statement(
      "UPDATE crv_file SET owner_mode = ?, owner_salt = ?, owner_verifier = ? WHERE id = 1");
  if (status == kOk && !stmt) status = kStatusIoError;
  if (status == kOk) {
    sqlite3_bind_int(stmt, 1, mode);
    sqlite3_bind_blob(stmt, 2, salt.data(), static_cast<int>(salt.size()), SQLITE_STATIC);
    sqlite3_bind_blob(stmt, 3, verifier.data(), static_cast<int>(verifier.size()), SQLITE_STATIC);
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) status = StatusOf(rc);
  }
  if (status != kOk) {
    Rollback();
    return status;
  }
  if ((status = Commit())) return status;
  Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  Exec("PRAGMA secure_delete = OFF");
  ownerMode_ = mode;
  salt_ = salt;
  verifier_ = verifier;
  dataKey_ = key;
  verifiedOwner_ = OwnerNameHash(name);
  BumpStructure();
  seenStructure_ = counters_->structure.load();
  return kOk;
}

int SqliteFile::ClearOwner() {
  if (ownerMode_ == kNoOwner) return kOk;
  if (encrypted() && !dataKey_) return kStatusInvalidOwner;
  if (int status = Begin()) return status;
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
  }
  if (status == kOk) {
    status = Exec(
        "UPDATE crv_file SET owner_mode = NULL, owner_salt = NULL, owner_verifier = NULL "
        "WHERE id = 1");
  }
  if (status != kOk) {
    Rollback();
    return status;
  }
  if ((status = Commit())) return status;
  ownerMode_ = kNoOwner;
  dataKey_.reset();
  verifiedOwner_.clear();
  BumpStructure();
  seenStructure_ = counters_->structure.load();
  return kOk;
}

int SqliteFile::AddKey(KeyDef key, const std::optional<AcsDef>& acs, int requestedNumber) {
  int acsNumber = -1;
  bool newAcs = false;
  if (int status = PrepareKey(&key, acs, requestedNumber, &acsNumber, &newAcs)) return status;

  if (int status = Begin()) return status;
  const std::string c = KeyColumn(key);
  int status = kOk;
  auto exec = [&](const std::string& sql) {
    if (status == kOk) status = Exec(sql.c_str());
  };
  if (newAcs && !InsertAcs(db_, acsNumber, *acs)) status = kStatusIoError;
  exec("ALTER TABLE crv_record ADD COLUMN " + c + " BLOB");
  exec("UPDATE crv_file SET next_column = next_column + 1 WHERE id = 1");
  if (status == kOk && !InsertKeySegments(db_, key)) status = kStatusIoError;
  if (status == kOk) {
    // Fill the new column from every record.
    std::vector<AcsDef> acsList = definition_.acs;
    if (newAcs) acsList.push_back(*acs);
    std::vector<std::pair<uint32_t, std::string>> values;
    status = NewKeyValues(key, acsList, &values);
    if (status == kOk && !values.empty()) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db_, ("UPDATE crv_record SET " + c + " = ? WHERE pos = ?").c_str(), -1,
                         &stmt, nullptr);
      for (auto& [pos, enc] : values) {
        BindBlob(stmt, 1, enc);
        sqlite3_bind_int64(stmt, 2, pos);
        if (sqlite3_step(stmt) != SQLITE_DONE) status = kStatusIoError;
        sqlite3_reset(stmt);
        if (status) break;
      }
      sqlite3_finalize(stmt);
    }
  }
  exec(IndexSql(key));
  if (status != kOk) {
    Rollback();
    ForgetStatements();
    return status;
  }
  if ((status = Commit())) return status;
  BumpStructure();
  ForgetStatements();
  return LoadStructure();
}

int SqliteFile::DropKey(int number, bool renumber) {
  const KeyDef* key = Key(number);
  if (!key) return kStatusInvalidKeyNumber;
  const std::string c = KeyColumn(*key);
  ForgetStatements();  // a column cannot be dropped under a prepared statement
  if (int status = Begin()) return status;
  int status = kOk;
  auto exec = [&](const std::string& sql) {
    if (status == kOk) status = Exec(sql.c_str());
  };
  exec("DROP INDEX IF EXISTS crv_" + c);
  exec("ALTER TABLE crv_record DROP COLUMN " + c);
  exec("DELETE FROM crv_key WHERE number = " + std::to_string(number));
  if (renumber) {
    // In two steps, so that no row takes a number another still holds.
    exec("UPDATE crv_key SET number = number + 1000 WHERE number > " + std::to_string(number));
    exec("UPDATE crv_key SET number = number - 1001 WHERE number >= 1000");
  }
  if (status != kOk) {
    Rollback();
    return status;
  }
  if ((status = Commit())) return status;
  BumpStructure();
  return LoadStructure();
}

}  // namespace rm
