/*
 * Records what SQLite does to its named files through a VFS layer over the "unix" one, then writes
 * out what those files might hold had the power failed at a chosen place in the record. Successful
 * operations go in order into one process-wide list guarded by a mutex; Now gives a place in that
 * list and WriteCut takes one. Synced changes are kept whole, while later ones are dropped,
 * applied or torn as the seed decides. Start must come before the files are opened, because
 * opening is what brings a file's earlier content into the record.
 */
#include "power_cut_disk.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <vector>

namespace rmtest {

namespace {

// The unit in which a torn write is kept or lost.
constexpr size_t kSector = 512;

struct DiskOp {
  enum Kind { kAppear, kWrite, kTruncate, kSync, kDelete } kind;
  std::string file;
  int64_t offset = 0;  // a write's place, a truncation's new size
  std::string bytes;   // a write's bytes, what an appearing file held
};

// A file as synced at some point of the record, and what was written to it since.
struct DiskImage {
  // False after a delete, and also for a file whose opening was not recorded; WriteCut writes out
  // neither.
  bool exists = false;
  std::string bytes;
  std::vector<size_t> pending;  // places in the record
};

// The images after the first `upTo` operations, so the next one to take in is ops[upTo].
struct DiskReplay {
  size_t upTo = 0;
  std::map<std::string, DiskImage> images;
};

// Add takes the mutex itself, so it must not be called with the mutex held; other users of the
// fields lock it first. `replay` holds places in `ops`, so the two must be cleared together.
struct DiskRecord {
  std::mutex mutex;
  bool recording = false;
  std::vector<DiskOp> ops;
  std::set<std::string> present;  // the files the record holds that exist
  DiskReplay replay;              // of `ops` up to some point
  void Add(DiskOp op) {
    std::lock_guard<std::mutex> hold(mutex);
    if (!recording) return;
    // A file opened again (another connection to it) is not taken afresh: its
    // unsynced writes are still only in the record.
    if (op.kind == DiskOp::kAppear && !present.insert(op.file).second) return;
    // Forgetting the file lets a new one of the same name enter the record with its own content.
    if (op.kind == DiskOp::kDelete) present.erase(op.file);
    ops.push_back(std::move(op));
  }
};

// Never destroyed, so a file closed while the process exits can still reach it.
DiskRecord& Record() {
  static auto* record = new DiskRecord();
  return *record;
}

sqlite3_vfs* Below() { return sqlite3_vfs_find("unix"); }

// The file object SQLite is given: ours in front, the real one's behind it.
struct CutFile {
  // Must stay the first member: SQLite's sqlite3_file pointer is cast to CutFile and back.
  sqlite3_file base;
  const char* name;  // valid until the close (SQLite's promise); null: a temporary file
  // Points just behind this struct, into the same block that SQLite allocated.
  sqlite3_file* real;
};

sqlite3_file* RealOf(sqlite3_file* file) { return reinterpret_cast<CutFile*>(file)->real; }

int CutClose(sqlite3_file* file) { return RealOf(file)->pMethods->xClose(RealOf(file)); }

int CutRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
  return RealOf(file)->pMethods->xRead(RealOf(file), out, amount, offset);
}

// Recorded only after the real write succeeds, so a failed write leaves no entry that a cut could
// replay.
int CutWrite(sqlite3_file* file, const void* bytes, int amount, sqlite3_int64 offset) {
  const int rc = RealOf(file)->pMethods->xWrite(RealOf(file), bytes, amount, offset);
  const char* name = reinterpret_cast<CutFile*>(file)->name;
  if (rc == SQLITE_OK && name) {
    Record().Add({DiskOp::kWrite, name, offset, std::string(static_cast<const char*>(bytes), amount)});
  }
  return rc;
}

int CutTruncate(sqlite3_file* file, sqlite3_int64 size) {
  const int rc = RealOf(file)->pMethods->xTruncate(RealOf(file), size);
  const char* name = reinterpret_cast<CutFile*>(file)->name;
  if (rc == SQLITE_OK && name) Record().Add({DiskOp::kTruncate, name, size, {}});
  return rc;
}

// A recorded sync is what makes the file's earlier writes certain in WriteCut; until then each may
// be lost.
int CutSync(sqlite3_file* file, int flags) {
  const int rc = RealOf(file)->pMethods->xSync(RealOf(file), flags);
  const char* name = reinterpret_cast<CutFile*>(file)->name;
  if (rc == SQLITE_OK && name) Record().Add({DiskOp::kSync, name, 0, {}});
  return rc;
}

int CutFileSize(sqlite3_file* file, sqlite3_int64* size) {
  return RealOf(file)->pMethods->xFileSize(RealOf(file), size);
}
int CutLock(sqlite3_file* file, int level) { return RealOf(file)->pMethods->xLock(RealOf(file), level); }
int CutUnlock(sqlite3_file* file, int level) { return RealOf(file)->pMethods->xUnlock(RealOf(file), level); }
int CutCheckReservedLock(sqlite3_file* file, int* out) {
  return RealOf(file)->pMethods->xCheckReservedLock(RealOf(file), out);
}
int CutFileControl(sqlite3_file* file, int op, void* arg) {
  return RealOf(file)->pMethods->xFileControl(RealOf(file), op, arg);
}
int CutSectorSize(sqlite3_file* file) { return RealOf(file)->pMethods->xSectorSize(RealOf(file)); }
int CutDeviceCharacteristics(sqlite3_file* file) {
  return RealOf(file)->pMethods->xDeviceCharacteristics(RealOf(file));
}
// Shared memory goes straight through and is not recorded, so a cut holds no shared-memory file;
// SQLite rebuilds that index from the write-ahead log.
int CutShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  return RealOf(file)->pMethods->xShmMap(RealOf(file), region, size, extend, out);
}
int CutShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return RealOf(file)->pMethods->xShmLock(RealOf(file), offset, n, flags);
}
void CutShmBarrier(sqlite3_file* file) { RealOf(file)->pMethods->xShmBarrier(RealOf(file)); }
int CutShmUnmap(sqlite3_file* file, int deleteFlag) {
  return RealOf(file)->pMethods->xShmUnmap(RealOf(file), deleteFlag);
}

// Version 2: no memory-mapped reads, so every byte read comes through xRead.
const sqlite3_io_methods kCutMethods = {2,
                                        CutClose,
                                        CutRead,
                                        CutWrite,
                                        CutTruncate,
                                        CutSync,
                                        CutFileSize,
                                        CutLock,
                                        CutUnlock,
                                        CutCheckReservedLock,
                                        CutFileControl,
                                        CutSectorSize,
                                        CutDeviceCharacteristics,
                                        CutShmMap,
                                        CutShmLock,
                                        CutShmBarrier,
                                        CutShmUnmap,
                                        nullptr,
                                        nullptr};

std::string ContentOf(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int CutOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* cut = reinterpret_cast<CutFile*>(file);
  // SQLite calls xClose after a failed open if the methods are set, so they stay null until the
  // real open has succeeded.
  cut->base.pMethods = nullptr;
  cut->name = name;
  cut->real = reinterpret_cast<sqlite3_file*>(cut + 1);
  const int rc = Below()->xOpen(Below(), name, cut->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    // A failed open may still have set the real file's methods, and then it needs a close, which
    // SQLite will not make through this layer.
    if (cut->real->pMethods) cut->real->pMethods->xClose(cut->real);
    return rc;
  }
  cut->base.pMethods = &kCutMethods;
  // What the file holds as it is opened is taken as on the disk for good: the
  // record begins before the files are opened, so this is a file made before
  // it or one just made empty.
  if (name) Record().Add({DiskOp::kAppear, name, 0, ContentOf(name)});
  return SQLITE_OK;
}

// A delete takes effect in the replay at its place in the record, without waiting for a sync;
// `syncDir` is passed on but not recorded.
int CutDelete(sqlite3_vfs*, const char* name, int syncDir) {
  const int rc = Below()->xDelete(Below(), name, syncDir);
  if (rc == SQLITE_OK) Record().Add({DiskOp::kDelete, name, 0, {}});
  return rc;
}

int CutAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return Below()->xAccess(Below(), name, flags, out);
}
int CutFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return Below()->xFullPathname(Below(), name, size, out);
}
int CutRandomness(sqlite3_vfs*, int size, char* out) { return Below()->xRandomness(Below(), size, out); }
int CutSleep(sqlite3_vfs*, int microseconds) { return Below()->xSleep(Below(), microseconds); }
int CutCurrentTime(sqlite3_vfs*, double* now) { return Below()->xCurrentTime(Below(), now); }
int CutGetLastError(sqlite3_vfs*, int size, char* out) { return Below()->xGetLastError(Below(), size, out); }
int CutCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
  return Below()->xCurrentTimeInt64(Below(), now);
}

// The layer is static because SQLite keeps the pointer. Registering with 0 leaves the default VFS
// as it was, so a connection must ask for this one by name.
void RegisterLayer() {
  static sqlite3_vfs layer = [] {
    sqlite3_vfs v{};
    // Version 2 is the first with xCurrentTimeInt64, which is set below.
    v.iVersion = 2;
    // Room for both file objects, as CutOpen lays them out one after the other.
    v.szOsFile = static_cast<int>(sizeof(CutFile)) + Below()->szOsFile;
    v.mxPathname = Below()->mxPathname;
    v.zName = kPowerCutLayer;
    v.xOpen = CutOpen;
    v.xDelete = CutDelete;
    v.xAccess = CutAccess;
    v.xFullPathname = CutFullPathname;
    v.xRandomness = CutRandomness;
    v.xSleep = CutSleep;
    v.xCurrentTime = CutCurrentTime;
    v.xGetLastError = CutGetLastError;
    v.xCurrentTimeInt64 = CutCurrentTimeInt64;
    return v;
  }();
  static const bool registered = sqlite3_vfs_register(&layer, 0) == SQLITE_OK;
  (void)registered;
}

// Takes only writes and truncations, the two kinds kept as pending. A write beyond the end fills
// the gap with zeros as a file would: 512 bytes at 1024 on a 512-byte file give 1536 bytes, with
// 512 to 1023 zero.
void Apply(const DiskOp& op, std::string* bytes) {
  const size_t at = static_cast<size_t>(op.offset);
  if (op.kind == DiskOp::kTruncate) {
    bytes->resize(at);
    return;
  }
  if (bytes->size() < at + op.bytes.size()) bytes->resize(at + op.bytes.size(), '\0');
  std::memcpy(bytes->data() + at, op.bytes.data(), op.bytes.size());
}

// Bytes [from, to) of a write (a truncation whole) on a file written out.
void ApplyTo(int fd, const DiskOp& op, size_t from, size_t to) {
  if (op.kind == DiskOp::kTruncate) {
    (void)!ftruncate(fd, op.offset);
  } else {
    (void)!pwrite(fd, op.bytes.data() + from, to - from, op.offset + static_cast<off_t>(from));
  }
}

// Each piece of a write between 512-byte boundaries of the file, kept or not.
void ApplyTorn(int fd, const DiskOp& op, std::mt19937& random) {
  const size_t at = static_cast<size_t>(op.offset);
  for (size_t from = 0; from < op.bytes.size();) {
    // The end of a piece is the next sector boundary of the file, not of the write. A write of 600
    // bytes at offset 500 splits into 12, 512 and 76 bytes.
    const size_t to = std::min((at + from) / kSector * kSector + kSector - at, op.bytes.size());
    if (random() % 2) ApplyTo(fd, op, from, to);
    from = to;
  }
}

}  // namespace

// Starts an empty record. A file still open from before has no opening in it, so its further
// writes do not bring it into a cut.
PowerCutDisk& PowerCutDisk::Start() {
  RegisterLayer();
  static PowerCutDisk disk;
  std::lock_guard<std::mutex> hold(Record().mutex);
  Record().ops.clear();
  Record().present.clear();
  Record().replay = DiskReplay{};
  Record().recording = true;
  return disk;
}

// The operations are kept, so cuts can still be written after this.
void PowerCutDisk::Stop() {
  std::lock_guard<std::mutex> hold(Record().mutex);
  Record().recording = false;
}

// The count of operations so far, which as a cut means that all of them had been issued.
size_t PowerCutDisk::Now() const {
  std::lock_guard<std::mutex> hold(Record().mutex);
  return Record().ops.size();
}

// Operations before `cut` were issued and the rest never happened; a cut past the end means the
// whole record. The same record, cut and seed give the same files. The folder must exist already,
// and files in it that this cut does not write are left alone.
void PowerCutDisk::WriteCut(size_t cut, uint32_t seed, const std::string& folder) const {
  std::lock_guard<std::mutex> hold(Record().mutex);
  const std::vector<DiskOp>& ops = Record().ops;
  // Cuts are mostly asked for in order: the files as synced are carried on from
  // the last cut rather than built again from the start of the record.
  DiskReplay& replay = Record().replay;
  // The replay only runs forward, since a sync merges writes into the bytes for good. After a cut
  // at 40, one at 60 takes in operations 40 to 59, but one at 50 begins again from 0.
  if (replay.upTo > cut) replay = DiskReplay{};
  for (; replay.upTo < cut && replay.upTo < ops.size(); ++replay.upTo) {
    const DiskOp& op = ops[replay.upTo];
    DiskImage& image = replay.images[op.file];
    switch (op.kind) {
      case DiskOp::kAppear:
        image = DiskImage{true, op.bytes, {}};
        break;
      case DiskOp::kDelete:
        image = DiskImage{};
        break;
      case DiskOp::kWrite:
      case DiskOp::kTruncate:
        // Only the place is kept; the operation takes effect at the next sync or by the draw
        // below.
        image.pending.push_back(replay.upTo);
        break;
      case DiskOp::kSync:
        // Applied in the order recorded, so where writes overlap the later one wins.
        for (size_t done : image.pending) Apply(ops[done], &image.bytes);
        image.pending.clear();
        break;
    }
  }
  // One generator serves all files, and the map visits them in path order, so the draws repeat for
  // a given seed.
  std::mt19937 random(seed);
  for (auto& [path, image] : replay.images) {
    if (!image.exists) continue;
    // Only the last part of the path is kept, so the recorded files must differ in it.
    const std::string name = folder + "/" + path.substr(path.find_last_of('/') + 1);
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    (void)!write(fd, image.bytes.data(), image.bytes.size());
    // A copy, because the image carries on to the next cut and a later sync there needs the places
    // in their recorded order.
    std::vector<size_t> landed = image.pending;
    // Unsynced writes may reach the disk in any order, so an older write can end up over a newer
    // one.
    std::shuffle(landed.begin(), landed.end(), random);
    for (size_t place : landed) {
      const DiskOp& op = ops[place];
      // Roughly a third each: lost, landed whole, or torn. A truncation cannot be torn, so the
      // last draw loses it too.
      switch (random() % 3) {
        case 0:
          break;
        case 1:
          ApplyTo(fd, op, 0, op.bytes.size());
          break;
        default:
          if (op.kind == DiskOp::kWrite) ApplyTorn(fd, op, random);
          break;
      }
    }
    close(fd);
  }
}

}  // namespace rmtest
