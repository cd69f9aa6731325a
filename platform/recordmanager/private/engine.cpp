#include "platform/recordmanager/private/engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "platform/recordmanager/private/owner_crypto.h"
#include "platform/recordmanager/private/server_file.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace rm {

namespace {

// The handle kept in the caller's position block.
struct BlockHandle {
  uint32_t magic;
  uint32_t instance;
  uint32_t id;
};
constexpr uint32_t kBlockMagic = 0x50565243;  // "CRVP"
static_assert(sizeof(BlockHandle) <= kPositionBlockSize);

constexpr int kMaxBatch = 256;
// Read-ahead stops at this many bytes, for files of long records.
constexpr size_t kMaxBatchBytes = 1u << 20;
constexpr uint16_t kVersionMajor = 7;
constexpr uint16_t kVersionMinor = 0;
constexpr char kProduct = 'L';

uint32_t ReadU32(const uint8_t* at) {
  uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

// A text in a caller's buffer: up to its terminator, within `limit` bytes.
std::string TextIn(const uint8_t* bytes, int limit) {
  if (!bytes || limit <= 0) return std::string();
  const void* end = std::memchr(bytes, 0, static_cast<size_t>(limit));
  size_t length = end ? static_cast<const uint8_t*>(end) - bytes : static_cast<size_t>(limit);
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

// A delivery that positions: a buffer too short still gets what fits.
bool Delivered(int status) { return status == kOk || status == kStatusDataBufferTooShort; }

// Paths come from a world of backslashes; both separators are accepted.
std::string PathIn(const uint8_t* bytes, int limit) {
  std::string path = TextIn(bytes, limit);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

Engine::Engine() {
  std::random_device random;
  instance_ = random() | 1;
  InitOwnerCrypto();
}

Engine::~Engine() = default;

int Engine::Call(int operation, void* positionBlock, void* data, uint32_t* dataLength,
                 void* keyBuffer, int keyLength, int keyNumber) {
  std::lock_guard<std::mutex> guard(mutex_);
  CallArgs a;
  a.lockBias = 0;
  a.keyOnly = false;
  int op = operation;
  if (op >= 100 && op < 500) {
    a.lockBias = (op / 100) * 100;
    op %= 100;
  }
  // 50, 200 and 300 are opens; 53 is update chunk; the key-only forms are the
  // gets (55 to 63) and get direct (73).
  if ((op >= kGetEqual + kKeyOnlyBias && op <= kGetLast + kKeyOnlyBias) ||
      op == kGetDirect + kKeyOnlyBias) {
    a.keyOnly = true;
    op -= kKeyOnlyBias;
  } else if (op == kOpenShare1) {
    op = kOpen;
  }
  a.operation = op;
  a.positionBlock = positionBlock;
  a.data = static_cast<uint8_t*>(data);
  uint32_t noLength = 0;
  a.dataLength = dataLength ? dataLength : &noLength;
  a.keyBuffer = static_cast<uint8_t*>(keyBuffer);
  a.keyLength = keyLength;
  a.keyNumber = keyNumber;
  // Callers get a status, never an exception (memory running out included);
  // what the failed operation had started is undone.
  try {
    return Dispatch(a);
  } catch (...) {
    for (auto& [id, cursor] : cursors_) {
      cursor->ahead.clear();
      cursor->file->Abandon();
    }
    return kStatusIoError;
  }
}

bool Engine::FileExists(const std::string& path) {
  std::string given = path;
  std::replace(given.begin(), given.end(), '\\', '/');
  // Only a server folder's answer needs the engine (its connection); a file on
  // disk is asked of the disk, without waiting for an operation under way.
  if (!DataFile::OnServer(given)) return DataFile::Exists(given);
  std::lock_guard<std::mutex> guard(mutex_);
  return DataFile::Exists(given);
}

int Engine::ReplaceOnServer(const std::vector<RecordManagerCopy>& copies) {
  std::lock_guard<std::mutex> guard(mutex_);
  // The copies are a transaction of their own.
  if (inGroup_) return kStatusGroupActive;
  std::vector<std::pair<std::string, std::string>> paths;
  std::vector<std::string> owners;
  for (const RecordManagerCopy& copy : copies) {
    std::string from = copy.from, to = copy.to;
    std::replace(from.begin(), from.end(), '\\', '/');
    std::replace(to.begin(), to.end(), '\\', '/');
    paths.emplace_back(from, to);
    owners.push_back(copy.owner);
  }
  const int status = ServerFile::ReplaceAll(paths, owners);
  for (auto& [id, cursor] : cursors_) cursor->ahead.clear();
  return status;
}

int Engine::Dispatch(CallArgs& a) {
  switch (a.operation) {
    case kOpen:
      return Open(a);
    case kCreate:
      return Create(a);
    case kVersion:
      return Version(a);
    case kStop:
      return Stop();
    case kBeginGroup:
      return BeginGroup();
    case kEndGroup:
      return EndGroup(true);
    case kAbortGroup:
      return EndGroup(false);
    default:
      break;
  }
  Cursor* c = Find(a.positionBlock);
  if (!c) return kStatusNotOpen;
  // A close always closes: a file that cannot be read now (its server away)
  // must not keep the open and its locks.
  if (a.operation == kClose) return Close(a);
  if (int status = c->file->Refresh()) return status;
  c->file->CallsAccelerated(c->accelerated);
  if (inGroup_ && !c->file->grouped()) {
    c->file->JoinGroup();
    c->file->Retain();
    groupFiles_.push_back(c->file);
  }
  switch (a.operation) {
    case kClose:
      return Close(a);
    case kInsert:
      return Insert(a, *c);
    case kUpdate:
      return Update(a, *c);
    case kDelete:
      return Delete(a, *c);
    case kGetNext:
      return GetNextOrPrevious(a, *c, +1);
    case kGetPrevious:
      return GetNextOrPrevious(a, *c, -1);
    case kGetEqual:
    case kGetGreater:
    case kGetGreaterOrEqual:
    case kGetLess:
    case kGetLessOrEqual:
    case kGetFirst:
    case kGetLast:
      return GetByKey(a, *c);
    case kStat:
      return Stat(a, *c);
    case kGetPosition:
      return GetPosition(a, *c);
    case kGetDirect:
      return a.keyNumber == kGetChunk ? GetChunk(a, *c) : GetDirect(a, *c);
    case kStepFirst:
    case kStepNext:
    case 34:  // step last
    case 35:  // step previous
      return Step(a, *c);
    case kUnlock:
      return Unlock(a, *c);
    case kSetOwner:
      return SetOwner(a, *c);
    case kClearOwner:
      return ClearOwner(a, *c);
    case kCreateIndex:
      return CreateIndex(a, *c);
    case kDropIndex:
      return DropIndex(a, *c);
    case kExtendedGetNext:
    case kExtendedGetPrevious:
    case kExtendedStepNext:
    case kExtendedStepPrevious:
      return ExtendedGet(a, *c);
    case kUpdateChunk:
      return UpdateChunk(a, *c);
    default:
      return kStatusInvalidOperation;
  }
}

Cursor* Engine::Find(const void* positionBlock) {
  if (!positionBlock) return nullptr;
  BlockHandle handle;
  std::memcpy(&handle, positionBlock, sizeof handle);
  if (handle.magic != kBlockMagic || handle.instance != instance_) return nullptr;
  auto found = cursors_.find(handle.id);
  return found == cursors_.end() ? nullptr : found->second.get();
}

// ---------------------------------------------------------------------------
// Open, close, create, stat, version, stop

int Engine::Open(CallArgs& a) {
  if (!a.positionBlock) return kStatusNotOpen;
  // A block opened again without a close first: the old open would otherwise
  // hold its locks until the process ends.
  if (Cursor* previous = Find(a.positionBlock)) CloseCursor(previous, a.positionBlock);
  const std::string path = PathIn(a.keyBuffer, a.keyLength);
  const std::string owner = TextIn(a.data, static_cast<int>(std::min<uint32_t>(*a.dataLength, 256)));
  DataFile* file = nullptr;
  if (int status = DataFile::Acquire(path, &file)) return status;
  if (int status = file->Refresh()) {
    file->Release();
    return status;
  }
  const bool exclusive = a.keyNumber == kOpenExclusive;
  std::unique_ptr<FileLocks> locks;
  if (int status = file->OpenLocks(exclusive, &locks)) {
    file->Release();
    return status;
  }
  bool readOnly = a.keyNumber == kOpenReadOnly;
  bool verified = false;
  if (file->ownerMode() != kNoOwner) {
    int status = kStatusInvalidOwner;
    if (!owner.empty()) {
      status = file->VerifyOwner(owner);
      verified = status == kOk;
    } else if (file->ownerMode() == kOwnerReadOnlyWithoutName) {
      status = kOk;
      readOnly = true;
    }
    if (status != kOk) {
      locks.reset();
      file->Release();
      return status;
    }
  }
  auto cursor = std::make_unique<Cursor>();
  cursor->id = nextId_++;
  cursor->file = file;
  cursor->locks = std::move(locks);
  cursor->readOnly = readOnly;
  cursor->exclusive = exclusive;
  cursor->accelerated = a.keyNumber == kOpenAccelerated && !readOnly;
  if (cursor->accelerated) file->Accelerate(true);
  cursor->ownerVerified = verified;
  BlockHandle handle{kBlockMagic, instance_, cursor->id};
  std::memcpy(a.positionBlock, &handle, sizeof handle);
  cursors_[cursor->id] = std::move(cursor);
  return kOk;
}

void Engine::CloseCursor(Cursor* cursor, void* positionBlock) {
  cursor->locks.reset();  // drops every lock of this open at once
  if (cursor->accelerated) cursor->file->Accelerate(false);
  cursor->file->Release();
  if (positionBlock) std::memset(positionBlock, 0, sizeof(BlockHandle));
  cursors_.erase(cursor->id);
}

int Engine::Close(CallArgs& a) {
  CloseCursor(Find(a.positionBlock), a.positionBlock);
  return kOk;
}

int Engine::Create(CallArgs& a) {
  const std::string path = PathIn(a.keyBuffer, a.keyLength);
  FileDefinition definition;
  if (int status = ParseCreateBuffer(a.data, *a.dataLength, &definition)) return status;
  return DataFile::Create(path, definition, a.keyNumber != kCreateNoOverwrite);
}

int Engine::Stat(CallArgs& a, Cursor& c) {
  const uint32_t count = a.keyNumber == kStatWithoutCount ? 0 : c.file->RecordCount();
  const std::string stat = BuildStatBuffer(c.file->definition(), count);
  if (!a.data) return kStatusDataBufferTooShort;
  const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(stat.size()), *a.dataLength);
  std::memcpy(a.data, stat.data(), n);
  *a.dataLength = n;
  return n < stat.size() ? kStatusDataBufferTooShort : kOk;
}

int Engine::Version(CallArgs& a) {
  if (!a.data || *a.dataLength < sizeof(VersionInfo)) return kStatusDataBufferTooShort;
  VersionInfo version{kVersionMajor, kVersionMinor, kProduct};
  std::memcpy(a.data, &version, sizeof version);
  *a.dataLength = sizeof version;
  return kOk;
}

int Engine::BeginGroup() {
  if (inGroup_) return kStatusGroupActive;
  inGroup_ = true;
  return kOk;
}

// Each file commits on its own; once one fails, the files not yet committed are
// rolled back rather than left holding part of the group.
int Engine::EndGroup(bool commit) {
  if (!inGroup_) return kStatusNoGroup;
  int status = kOk;
  for (DataFile* file : groupFiles_) {
    const int ended = file->EndGroup(commit && status == kOk);
    if (status == kOk) status = ended;
    file->Release();
  }
  groupFiles_.clear();
  inGroup_ = false;
  for (auto& [id, cursor] : cursors_) cursor->ahead.clear();
  return status;
}

int Engine::Stop() {
  if (inGroup_) EndGroup(false);
  std::vector<Cursor*> open;
  for (auto& [id, cursor] : cursors_) open.push_back(cursor.get());
  for (Cursor* cursor : open) CloseCursor(cursor, nullptr);
  DataFile::CloseKept();
  return kOk;
}

// ---------------------------------------------------------------------------
// Reading helpers

int Engine::ReadRecord(const Cursor& c, const RecordRow& row, std::string* bytes) {
  if (!c.file->Materialize(row.pos, reinterpret_cast<const uint8_t*>(row.stored.data()),
                           static_cast<uint32_t>(row.stored.size()), row.length, bytes)) {
    return kStatusIoError;
  }
  return kOk;
}

// The key length is the key buffer's size: the engine never reads or writes
// past it, and one too short for the key (0 or less included) answers 21.
int Engine::KeyBufferFits(const CallArgs& a, const KeyDef* key) {
  if (!key || !a.keyBuffer) return kOk;
  return a.keyLength < key->Length() ? kStatusKeyBufferTooShort : kOk;
}

int Engine::WriteKeyBuffer(CallArgs& a, const KeyDef* key, const uint8_t* record) {
  if (!key || !a.keyBuffer) return kOk;
  if (int status = KeyBufferFits(a, key)) return status;
  ExtractKey(*key, record, &raw_);
  std::memcpy(a.keyBuffer, raw_.data(), raw_.size());
  return kOk;
}

// Hands a record to the caller: its key value into the key buffer, its bytes (or
// as many as the buffer holds, with 22) into the data buffer.
int Engine::Deliver(CallArgs& a, Cursor& c, const RecordRow& row, const KeyDef* key) {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  if (!c.file->RecordBytes(row.pos, reinterpret_cast<const uint8_t*>(row.stored.data()),
                           static_cast<uint32_t>(row.stored.size()), row.length, &scratch_,
                           &bytes, &size)) {
    return kStatusIoError;
  }
  if (int status = WriteKeyBuffer(a, key, bytes)) return status;
  if (a.keyOnly) return kOk;
  if (!a.data) return kStatusDataBufferTooShort;
  const uint32_t n = std::min<uint32_t>(size, *a.dataLength);
  std::memcpy(a.data, bytes, n);
  *a.dataLength = n;
  c.chunkCursor = n;
  return n < size ? kStatusDataBufferTooShort : kOk;
}

void Engine::PlaceOn(Cursor& c, const RecordRow& row, int path) {
  c.pathKey = path;
  c.pathLost = false;
  c.hasPosition = true;
  c.current = true;
  c.pos = row.pos;
  c.chg = row.chg;
  c.pathNull = path >= 0 && row.keyNull;
  c.pathEnc = row.keyEnc;
}

bool Engine::AheadUsable(const Cursor& c, int path, int direction) const {
  return c.aheadNext < c.ahead.size() && c.aheadPath == path && c.aheadDirection == direction &&
         c.aheadStamp == c.file->ChangeStamp();
}

// Puts the cursor's path on `key` at its current record.
int Engine::EstablishPath(Cursor& c, const KeyDef* key) {
  if (!c.current) return kStatusInvalidPositioning;
  RecordRow row;
  int status = c.file->FetchAt(c.pos, key, &row);
  if (status == kStatusInvalidRecordAddress) return kStatusPositionLost;
  if (status) return status;
  c.pathKey = key ? key->number : -1;
  c.pathLost = false;
  c.pathNull = key && row.keyNull;
  c.pathEnc = row.keyEnc;
  c.chg = row.chg;
  c.ahead.clear();
  return kOk;
}

// Reads the walk's next batch from `seek` on `key` (null: physical order) into
// the read-ahead. A walk that goes on the same way doubles its batch.
int Engine::FillAhead(Cursor& c, Seek seek, const KeyDef* key, const std::string& enc,
                      int direction, int firstBatch) {
  const int path = key ? key->number : -1;
  const bool relative = seek == Seek::kAfter || seek == Seek::kBefore;
  const bool continuing = relative && c.aheadPath == path && c.aheadDirection == direction &&
                          !c.ahead.empty() && c.aheadNext >= c.ahead.size() &&
                          c.aheadStamp == c.file->ChangeStamp();
  c.batch = continuing ? std::min(c.batch * 2, kMaxBatch) : firstBatch;
  const uint64_t stamp = c.file->ChangeStamp();
  if (int status = c.file->Fetch(seek, key, enc, c.pos, c.batch, &c.ahead, kMaxBatchBytes)) {
    c.ahead.clear();
    return status;
  }
  c.aheadNext = 0;
  c.aheadStamp = stamp;
  c.aheadPath = path;
  c.aheadDirection = direction;
  return c.ahead.empty() ? kStatusEndOfFile : kOk;
}

// Locks `row` as the operation asks and reads it again under the lock, so that
// what the caller gets is what it locked (a row gone in between answers
// `goneStatus`); then hands it over and makes it the current record. `row` may
// lie in the read-ahead, which a failed re-read empties.
// A damaged record answers 2, yet the cursor moves onto it (*moved), so that
// a walk goes on past it with the next get next or step.
int Engine::TakeRow(CallArgs& a, Cursor& c, RecordRow& row, const KeyDef* key, int goneStatus,
                    bool* moved) {
  *moved = false;
  if (int status = LockRecord(a, c, row.pos)) return status;
  if (a.lockBias) {
    if (int status = c.file->FetchAt(row.pos, key, &row)) {
      DropRecordLocks(c, row.pos);
      c.ahead.clear();
      return status == kStatusInvalidRecordAddress ? goneStatus : status;
    }
  }
  int status = Deliver(a, c, row, key);
  if (Delivered(status) || status == kStatusIoError) {
    PlaceOn(c, row, key ? key->number : -1);
    *moved = true;
  }
  return status;
}

// The record a caller writes: the fixed length, or all it gives of a
// variable-length file.
int Engine::CallerRecord(const CallArgs& a, const Cursor& c, std::string* record) {
  const uint32_t recordLength = c.file->definition().recordLength;
  uint32_t length = *a.dataLength;
  if (!a.data || length < recordLength) return kStatusDataBufferTooShort;
  if (!(c.file->definition().fileFlags & kFileVariableLength)) length = recordLength;
  if (length > kMaxRecordLength) return kStatusInvalidRecordLength;
  record->assign(reinterpret_cast<const char*>(a.data), length);
  return kOk;
}

int Engine::MayChangeCurrent(const Cursor& c) {
  if (!c.current) return kStatusInvalidPositioning;
  if (c.readOnly) return kStatusAccessDenied;
  if (c.locks->LockLost(c.pos)) return kStatusLockError;
  if (c.locks->LockedByOther(c.pos)) return kStatusRecordLocked;
  return kOk;
}

// ---------------------------------------------------------------------------
// Locks

int Engine::LockRecord(CallArgs& a, Cursor& c, uint32_t pos) {
  if (!a.lockBias) return kOk;
  // The waiting forms (100, 300) do not wait either: the caller's layer waits
  // with its own dialog, and a wait here would stall the only thread.
  const bool single = a.lockBias == 100 || a.lockBias == 200;
  LockResult result = c.locks->LockRecord(pos);
  if (result == LockResult::kBusy) return kStatusRecordLocked;
  if (result == LockResult::kError) return kStatusLockError;
  if (single) {
    if (c.hasSingleLock && c.singleLock != pos && !c.multipleLocks.count(c.singleLock)) {
      c.locks->UnlockRecord(c.singleLock);
    }
    c.hasSingleLock = true;
    c.singleLock = pos;
  } else {
    c.multipleLocks.insert(pos);
  }
  return kOk;
}

void Engine::DropRecordLocks(Cursor& c, uint32_t pos) {
  bool held = c.multipleLocks.erase(pos) > 0;
  if (c.hasSingleLock && c.singleLock == pos) {
    c.hasSingleLock = false;
    held = true;
  }
  if (held) c.locks->UnlockRecord(pos);
}

int Engine::Unlock(CallArgs& a, Cursor& c) {
  if (a.keyNumber == kUnlockOne) {
    if (!a.data || *a.dataLength < 4) return kStatusDataBufferTooShort;
    const uint32_t pos = ReadU32(a.data);
    if (c.multipleLocks.erase(pos) &&
        !(c.hasSingleLock && c.singleLock == pos)) {
      c.locks->UnlockRecord(pos);
    }
    return kOk;
  }
  if (a.keyNumber == kUnlockAll) {
    for (uint32_t pos : c.multipleLocks) c.locks->UnlockRecord(pos);
    c.multipleLocks.clear();
    if (c.hasSingleLock) c.locks->UnlockRecord(c.singleLock);
    c.hasSingleLock = false;
    return kOk;
  }
  if (c.hasSingleLock && !c.multipleLocks.count(c.singleLock)) {
    c.locks->UnlockRecord(c.singleLock);
  }
  c.hasSingleLock = false;
  return kOk;
}

// ---------------------------------------------------------------------------
// Gets

int Engine::GetByKey(CallArgs& a, Cursor& c) {
  const KeyDef* key = c.file->Key(a.keyNumber);
  if (!key) return kStatusInvalidKeyNumber;
  // The engine's own buffer, so that a read by a key allocates nothing for it.
  std::string& enc = keyEnc_;
  enc.clear();
  Seek seek = Seek::kFirst;
  int direction = +1;
  switch (a.operation) {
    case kGetFirst:
      seek = Seek::kFirst;
      break;
    case kGetLast:
      seek = Seek::kLast;
      direction = -1;
      break;
    default: {
      if (!a.keyBuffer) return kStatusKeyBufferTooShort;
      if (int status = KeyBufferFits(a, key)) return status;
      EncodeKey(*key, a.keyBuffer, c.file->definition().acs, &enc);
      switch (a.operation) {
        case kGetEqual:
          seek = Seek::kEqual;
          break;
        case kGetGreaterOrEqual:
          seek = Seek::kGreaterOrEqual;
          break;
        case kGetGreater:
          seek = Seek::kGreater;
          break;
        case kGetLess:
          seek = Seek::kLess;
          direction = -1;
          break;
        default:
          seek = Seek::kLessOrEqual;
          direction = -1;
          break;
      }
    }
  }
  // One row: a get equal is often alone. A walk that follows starts its
  // read-ahead from here and grows it; a get greater (or equal) mostly starts
  // one, so the record after comes with it.
  const int firstBatch = seek == Seek::kGreaterOrEqual || seek == Seek::kGreater ? 2 : 1;
  int status = FillAhead(c, seek, key, enc, direction, firstBatch);
  if (status == kOk && a.operation == kGetEqual && c.ahead[0].keyEnc != enc) {
    status = kStatusEndOfFile;
  }
  if (status == kStatusEndOfFile && a.operation == kGetEqual) status = kStatusKeyNotFound;
  bool moved = false;
  if (status == kOk) status = TakeRow(a, c, c.ahead[0], key, kStatusRecordLocked, &moved);
  if (!moved) {
    c.ahead.clear();
    return status;
  }
  c.aheadNext = 1;
  return status;
}

int Engine::GetNextOrPrevious(CallArgs& a, Cursor& c, int direction) {
  const KeyDef* key = c.file->Key(a.keyNumber);
  if (!key) return kStatusInvalidKeyNumber;
  if (!c.hasPosition) return kStatusInvalidPositioning;
  if (c.pathKey == a.keyNumber && c.pathLost) return kStatusPositionLost;
  if (c.pathKey != a.keyNumber || c.pathLost) {
    if (int status = EstablishPath(c, key)) return status;
  }
  if (c.pathNull) return kStatusPositionLost;
  if (!AheadUsable(c, key->number, direction)) {
    const Seek seek = direction > 0 ? Seek::kAfter : Seek::kBefore;
    if (int status = FillAhead(c, seek, key, c.pathEnc, direction, 2)) return status;
  }
  bool moved = false;
  int status = TakeRow(a, c, c.ahead[c.aheadNext], key, kStatusRecordLocked, &moved);
  if (moved) ++c.aheadNext;
  return status;
}

int Engine::Step(CallArgs& a, Cursor& c) {
  Seek seek;
  int direction = +1;
  switch (a.operation) {
    case kStepFirst:
      seek = Seek::kFirst;
      break;
    case 34:
      seek = Seek::kLast;
      direction = -1;
      break;
    case kStepNext:
      seek = Seek::kAfter;
      break;
    default:
      seek = Seek::kBefore;
      direction = -1;
      break;
  }
  const bool relative = seek == Seek::kAfter || seek == Seek::kBefore;
  if (relative && !c.hasPosition) return kStatusInvalidPositioning;
  if (!(relative && c.pathKey == -1 && AheadUsable(c, -1, direction))) {
    if (int status = FillAhead(c, seek, nullptr, std::string(), direction, 1)) return status;
  }
  bool moved = false;
  int status = TakeRow(a, c, c.ahead[c.aheadNext], nullptr, kStatusRecordLocked, &moved);
  if (moved) ++c.aheadNext;
  return status;
}

int Engine::GetPosition(CallArgs& a, Cursor& c) {
  if (!c.current) return kStatusInvalidPositioning;
  if (!a.data || *a.dataLength < 4) return kStatusDataBufferTooShort;
  std::memcpy(a.data, &c.pos, 4);
  *a.dataLength = 4;
  return kOk;
}

int Engine::GetDirect(CallArgs& a, Cursor& c) {
  if (!a.data || *a.dataLength < 4) return kStatusDataBufferTooShort;
  const uint32_t pos = ReadU32(a.data);
  const KeyDef* key = c.file->Key(a.keyNumber);
  RecordRow row;
  if (int status = c.file->FetchAt(pos, key, &row)) return status;
  bool moved = false;
  int status = TakeRow(a, c, row, key, kStatusInvalidRecordAddress, &moved);
  if (moved) c.ahead.clear();
  return status;
}

// ---------------------------------------------------------------------------
// Writes

int Engine::Insert(CallArgs& a, Cursor& c) {
  if (c.readOnly) return kStatusAccessDenied;
  if (a.keyNumber < 0) return kStatusInvalidKeyNumber;
  if (int status = KeyBufferFits(a, c.file->Key(a.keyNumber))) return status;
  std::string record;
  if (int status = CallerRecord(a, c, &record)) return status;
  const auto length = static_cast<uint32_t>(record.size());
  uint32_t pos = 0;
  if (int status = c.file->Insert(&record, &pos)) return status;
  // Autoincrement fields that held 0 now hold their number: the caller sees it.
  for (const KeyDef& key : c.file->definition().keys) {
    for (const KeySegment& seg : key.segments) {
      if (seg.Type() == kTypeAutoIncrement) {
        std::memcpy(a.data + seg.offset, record.data() + seg.offset, seg.length);
      }
    }
  }
  const KeyDef* key = c.file->Key(a.keyNumber);
  RecordRow placed;
  placed.pos = pos;
  placed.chg = 1;
  placed.length = length;
  placed.keyNull = !key || !c.file->KeyOf(*key, reinterpret_cast<const uint8_t*>(record.data()),
                                          &placed.keyEnc);
  PlaceOn(c, placed, key ? key->number : -1);
  c.ahead.clear();
  c.chunkCursor = length;
  WriteKeyBuffer(a, key, reinterpret_cast<const uint8_t*>(record.data()));
  return kOk;
}

int Engine::Update(CallArgs& a, Cursor& c) {
  if (int status = MayChangeCurrent(c)) return status;
  if (int status = KeyBufferFits(a, c.file->Key(a.keyNumber))) return status;
  std::string record;
  if (int status = CallerRecord(a, c, &record)) return status;
  if (int status = c.file->Update(c.pos, &c.chg, record)) return status;
  if (c.hasSingleLock && c.singleLock == c.pos && !c.multipleLocks.count(c.pos)) {
    DropRecordLocks(c, c.pos);
  }
  const KeyDef* key = c.file->Key(a.keyNumber);
  if (key) {
    c.pathKey = key->number;
    c.pathLost = false;
    c.pathNull = !c.file->KeyOf(*key, reinterpret_cast<const uint8_t*>(record.data()), &c.pathEnc);
  } else if (c.pathKey >= 0) {
    const KeyDef* path = c.file->Key(c.pathKey);
    c.pathNull = !path ||
                 !c.file->KeyOf(*path, reinterpret_cast<const uint8_t*>(record.data()), &c.pathEnc);
  }
  c.ahead.clear();
  WriteKeyBuffer(a, key, reinterpret_cast<const uint8_t*>(record.data()));
  return kOk;
}

int Engine::Delete(CallArgs& a, Cursor& c) {
  if (int status = MayChangeCurrent(c)) return status;
  if (int status = c.file->Delete(c.pos, c.chg)) return status;
  DropRecordLocks(c, c.pos);
  c.current = false;
  c.ahead.clear();
  return kOk;
}

// ---------------------------------------------------------------------------
// Owner names and indexes

// Owner changes rewrite every record, so nobody else may have the file open.
int Engine::ExclusiveForOwnerChange(Cursor& c) {
  if (c.exclusive) return kOk;
  LockResult result = c.locks->MakeExclusive();
  if (result == LockResult::kTaken) return kOk;
  return result == LockResult::kBusy ? kStatusFileLocked : kStatusLockError;
}

void Engine::EndExclusiveForOwnerChange(Cursor& c) {
  if (!c.exclusive) c.locks->MakeShared();
}

int Engine::SetOwner(CallArgs& a, Cursor& c) {
  if (c.readOnly) return kStatusAccessDenied;
  if (c.file->ownerMode() != kNoOwner) return kStatusOwnerAlreadySet;
  const std::string name = TextIn(a.data, static_cast<int>(std::min<uint32_t>(*a.dataLength, 256)));
  if (int status = ExclusiveForOwnerChange(c)) return status;
  int status = c.file->SetOwner(name, a.keyNumber);
  EndExclusiveForOwnerChange(c);
  if (status == kOk) c.ownerVerified = true;
  for (auto& [id, other] : cursors_) other->ahead.clear();
  return status;
}

int Engine::ClearOwner(CallArgs& a, Cursor& c) {
  if (c.readOnly) return kStatusAccessDenied;
  if (c.file->ownerMode() == kNoOwner) return kOk;
  if (!c.ownerVerified) return kStatusInvalidOwner;
  if (int status = ExclusiveForOwnerChange(c)) return status;
  int status = c.file->ClearOwner();
  EndExclusiveForOwnerChange(c);
  for (auto& [id, other] : cursors_) other->ahead.clear();
  return status;
}

int Engine::CreateIndex(CallArgs& a, Cursor& c) {
  if (c.readOnly) return kStatusAccessDenied;
  KeyDef key;
  std::optional<AcsDef> acs;
  if (int status = ParseIndexBuffer(a.data, *a.dataLength, c.file->definition().recordLength, &key, &acs)) {
    return status;
  }
  const int number = a.keyNumber >= kIndexAsNumber ? a.keyNumber - kIndexAsNumber : -1;
  return c.file->AddKey(std::move(key), acs, number);
}

int Engine::DropIndex(CallArgs& a, Cursor& c) {
  if (c.readOnly) return kStatusAccessDenied;
  const bool renumber = a.keyNumber < kIndexAsNumber;
  const int number = renumber ? a.keyNumber : a.keyNumber - kIndexAsNumber;
  if (int status = c.file->DropKey(number, renumber)) return status;
  // This process's position blocks follow the numbering; a path on the dropped
  // key is lost.
  for (auto& [id, other] : cursors_) {
    if (other->file != c.file) continue;
    other->ahead.clear();
    if (other->pathKey == number) {
      other->pathLost = true;
    } else if (renumber && other->pathKey > number) {
      --other->pathKey;
    }
  }
  return kOk;
}

// ---------------------------------------------------------------------------
// Extended get

namespace {

// A term that every passing record must meet (all connectors "and"), on the
// walked key's first segment with the key's own order, whose failure in walking
// order means no later record can pass: the filter limit.
bool BeyondFilterLimit(const ExtendedRequest& request, const KeyDef* key, const AcsMap* keyAcs,
                       const AcsMap* fileAcs, int direction, const uint8_t* record,
                       uint32_t length) {
  if (!key) return false;
  for (const FilterTerm& term : request.terms) {
    if (term.connector == kConnectorOr) return false;
  }
  const KeySegment& seg = key->segments.front();
  if (seg.flags & kKeyDescending) return false;
  auto sameType = [](int a, int b) {
    auto norm = [](int t) { return t == kTypeAutoIncrement ? kTypeInteger : t; };
    return norm(a) == norm(b);
  };
  for (const FilterTerm& term : request.terms) {
    if (term.withField || term.offset != seg.offset || term.length != seg.length) continue;
    if (!sameType(term.type, seg.Type())) continue;
    if ((term.throughAcs ? fileAcs : nullptr) != keyAcs) continue;
    if (TermHolds(term, record, length, fileAcs)) continue;
    int order = 0;
    if (!CompareTerm(term, record, length, fileAcs, &order)) continue;
    if (direction > 0) {
      if ((term.comparison == kCompareEqual || term.comparison == kCompareLessOrEqual) && order > 0) return true;
      if (term.comparison == kCompareLess && order >= 0) return true;
    } else {
      if ((term.comparison == kCompareEqual || term.comparison == kCompareGreaterOrEqual) && order < 0) return true;
      if (term.comparison == kCompareGreater && order <= 0) return true;
    }
  }
  return false;
}

// The parts of each record an extended get looks at (its terms' fields, the
// fields it extracts), into *parts; false when they are much of the record, or
// the request reaches beyond its fixed part, where reading it whole costs no more.
bool ExtendedParts(const ExtendedRequest& request, uint32_t recordLength, RecordParts* parts) {
  std::vector<RecordPart> wanted;
  for (const FilterTerm& term : request.terms) {
    wanted.push_back({term.offset, term.length});
    if (term.withField) wanted.push_back({term.otherOffset, term.length});
  }
  for (const ExtractField& field : request.fields) wanted.push_back({field.offset, field.length});
  std::sort(wanted.begin(), wanted.end(),
            [](const RecordPart& x, const RecordPart& y) { return x.offset < y.offset; });
  // Parts a few bytes apart go as one.
  constexpr uint32_t kJoin = 16;
  parts->clear();
  uint64_t total = 0;
  for (const RecordPart& part : wanted) {
    if (part.length == 0) continue;
    if (!parts->empty() && part.offset <= parts->back().offset + parts->back().length + kJoin) {
      RecordPart& last = parts->back();
      last.length = std::max(last.offset + last.length, part.offset + part.length) - last.offset;
    } else {
      parts->push_back(part);
    }
  }
  for (const RecordPart& part : *parts) {
    if (part.offset + part.length > recordLength) return false;
    total += part.length;
  }
  return total * 2 < recordLength;
}

}  // namespace

int Engine::ExtendedGet(CallArgs& a, Cursor& c) {
  ExtendedRequest request;
  if (int status = ParseExtendedRequest(a.data, *a.dataLength, &request)) return status;
  const bool byKey = a.operation == kExtendedGetNext || a.operation == kExtendedGetPrevious;
  const int direction =
      (a.operation == kExtendedGetNext || a.operation == kExtendedStepNext) ? +1 : -1;
  const KeyDef* key = nullptr;
  if (byKey) {
    key = c.file->Key(a.keyNumber);
    if (!key) return kStatusInvalidKeyNumber;
  }
  if (!c.hasPosition) return kStatusInvalidPositioning;
  if (request.examineCurrent && !c.current) return kStatusInvalidPositioning;
  if (key && (c.pathKey != key->number || c.pathLost)) {
    if (int status = EstablishPath(c, key)) return status;
  }
  if (key && c.pathNull) return kStatusPositionLost;
  Seek seek = request.examineCurrent ? (direction > 0 ? Seek::kFrom : Seek::kUpTo)
                                     : (direction > 0 ? Seek::kAfter : Seek::kBefore);

  const AcsMap* fileAcs = c.file->FileAcs();
  const AcsMap* keyAcs = key ? SegmentAcs(key->segments.front(), c.file->definition().acs) : nullptr;
  // A server sends of each record only what the filter and the extractor read.
  RecordParts parts;
  const bool partial = ExtendedParts(request, c.file->definition().recordLength, &parts);
  const uint32_t capacity = *a.dataLength;
  std::string answer(2, '\0');
  // Grown record by record, the answer was copied again a dozen times per call.
  answer.reserve(std::min<uint32_t>(capacity, 1u << 20));
  uint16_t count = 0;
  uint32_t rejects = 0;
  int status = kStatusEndOfFile;
  bool examined = false;
  RecordRow last;
  std::string plain;
  size_t noted = 0;
  auto note = [&](const RowView& view) {
    examined = true;
    ++noted;
    last.pos = view.pos;
    last.chg = view.chg;
    last.length = view.length;
    last.keyNull = view.keyEnc == nullptr;
    last.keyEnc.assign(reinterpret_cast<const char*>(view.keyEnc ? view.keyEnc : view.stored),
                       view.keyEnc ? view.keyEncLength : 0);
  };

  const std::function<bool(const RowView&)> visit = [&](const RowView& view) {
    const uint8_t* record = nullptr;
    uint32_t length = 0;
    if (!c.file->RecordBytes(view.pos, view.stored, view.storedLength, view.length, &plain,
                             &record, &length)) {
      // A damaged record ends the answer before it; met first, it answers 2
      // with the position on it, so that the next call goes on past it.
      if (count == 0) {
        note(view);
        status = kStatusIoError;
      } else {
        status = kOk;
      }
      return false;
    }
    if (FilterPasses(request, record, length, fileAcs)) {
      size_t extracted = 0;
      for (const ExtractField& field : request.fields) {
        if (field.offset < length) extracted += std::min<uint32_t>(field.length, length - field.offset);
      }
      if (answer.size() + 6 + extracted > capacity) {
        status = count == 0 ? kStatusDataBufferTooShort : kOk;
        return false;
      }
      // The request's extractor keeps each record's share within its 16-bit length.
      const uint16_t size16 = static_cast<uint16_t>(extracted);
      answer.append(reinterpret_cast<const char*>(&size16), 2);
      answer.append(reinterpret_cast<const char*>(&view.pos), 4);
      for (const ExtractField& field : request.fields) {
        if (field.offset < length) {
          answer.append(reinterpret_cast<const char*>(record + field.offset),
                        std::min<uint32_t>(field.length, length - field.offset));
        }
      }
      ++count;
    } else {
      ++rejects;
      if (BeyondFilterLimit(request, key, keyAcs, fileAcs, direction, record, length)) {
        status = kStatusFilterLimitReached;
      } else if (request.maxRejects && rejects >= request.maxRejects) {
        status = kStatusRejectCountReached;
      }
    }
    note(view);
    if (status != kStatusEndOfFile) return false;
    // The answer counts its records in 16 bits.
    if ((request.recordCount && count >= request.recordCount) || count == UINT16_MAX) {
      status = kOk;
      return false;
    }
    return true;
  };
  const int path = key ? key->number : -1;
  const uint32_t startPos = c.pos;
  const std::string startEnc = c.pathEnc;
  bool fromAhead = false;
  int scan;
  if (seek == Seek::kAfter || seek == Seek::kBefore) {
    // A walk goes on through the read-ahead, as get next and step do: one read of
    // the file serves many calls (each of them asks for a few records only), and
    // rows read before any write since are still what the file holds.
    fromAhead = true;
    scan = kOk;
    for (bool more = true; more;) {
      if (!((key || c.pathKey == -1) && AheadUsable(c, path, direction))) {
        // A walk past its read-ahead reads straight into the answer: copying
        // every record into the read-ahead first would cost more than the
        // filter, which often passes few of them. The storage goes on from
        // where the answer stopped (a server folder's keeps the rows it left).
        c.ahead.clear();
        fromAhead = false;
        scan = c.file->Scan(seek, key, key ? c.pathEnc : std::string(), c.pos, -1, visit,
                            request.recordCount ? request.recordCount : -1, partial ? &parts : nullptr);
        break;
      }
      while (c.aheadNext < c.ahead.size()) {
        const RecordRow& row = c.ahead[c.aheadNext++];
        RowView view{row.pos, row.chg, row.length,
                     reinterpret_cast<const uint8_t*>(row.stored.data()),
                     static_cast<uint32_t>(row.stored.size()),
                     row.keyNull ? nullptr : reinterpret_cast<const uint8_t*>(row.keyEnc.data()),
                     static_cast<uint32_t>(row.keyEnc.size())};
        const size_t before = noted;
        if (!visit(view)) {
          // A row the answer left out is where the next call starts.
          if (noted == before) --c.aheadNext;
          more = false;
          break;
        }
        // The next batch is read from the last row taken.
        c.pos = row.pos;
        c.pathEnc = row.keyEnc;
      }
    }
  } else {
    scan = c.file->Scan(seek, key, c.pathEnc, c.pos, -1, visit, -1, partial ? &parts : nullptr);
  }
  if (scan || status == kStatusDataBufferTooShort) {
    c.pos = startPos;
    c.pathEnc = startEnc;
    c.ahead.clear();
    return scan ? scan : status;
  }
  std::memcpy(answer.data(), &count, 2);
  std::memcpy(a.data, answer.data(), answer.size());
  *a.dataLength = static_cast<uint32_t>(answer.size());
  if (examined) {
    PlaceOn(c, last, path);
    if (!fromAhead) c.ahead.clear();
  } else if (fromAhead) {
    c.pos = startPos;
    c.pathEnc = startEnc;
  }
  return status;
}

// ---------------------------------------------------------------------------
// Chunks

int Engine::UpdateChunk(CallArgs& a, Cursor& c) {
  if (int status = MayChangeCurrent(c)) return status;
  const uint32_t size = *a.dataLength;
  if (!a.data || size < 8) return kStatusDataBufferTooShort;
  const uint32_t subfunction = ReadU32(a.data);
  RecordRow row;
  int status = c.file->FetchAt(c.pos, nullptr, &row);
  if (status == kStatusInvalidRecordAddress || (status == kOk && row.chg != c.chg)) {
    return kStatusConflict;
  }
  if (status) return status;
  std::string record;
  if ((status = ReadRecord(c, row, &record))) return status;
  const uint32_t recordLength = c.file->definition().recordLength;
  const bool variable = c.file->definition().fileFlags & kFileVariableLength;
  const uint32_t limit = variable ? kMaxRecordLength : recordLength;
  uint32_t cursor = c.chunkCursor;

  if ((subfunction & kChunkTruncate) == kChunkTruncate ||
      subfunction == (kChunkDirect | 4u)) {
    const uint32_t at = (subfunction & 0x40000000u) ? cursor : ReadU32(a.data + 4);
    // The fixed part holds the keys and cannot be cut.
    if (at > record.size() || at < recordLength) return kStatusInvalidChunkOffset;
    record.resize(at);
    cursor = at;
  } else {
    const uint32_t pieces = ReadU32(a.data + 4);
    if (pieces == 0 || pieces > (size - 8) / sizeof(ChunkPiece)) return kStatusDataBufferTooShort;
    uint32_t from = 8 + pieces * static_cast<uint32_t>(sizeof(ChunkPiece));
    for (uint32_t i = 0; i < pieces; ++i) {
      ChunkPiece piece;
      std::memcpy(&piece, a.data + 8 + i * sizeof(ChunkPiece), sizeof piece);
      uint32_t at;
      if ((subfunction & kChunkAppend) == kChunkAppend) {
        at = static_cast<uint32_t>(record.size());
      } else if ((subfunction & kChunkNextInRecord) == kChunkNextInRecord) {
        at = cursor;
      } else {
        at = piece.offset;
      }
      if (at > record.size()) return kStatusInvalidChunkOffset;
      if (piece.length > size - from) return kStatusDataBufferTooShort;
      if (static_cast<uint64_t>(at) + piece.length > limit) return kStatusInvalidChunkOffset;
      if (at + piece.length > record.size()) record.resize(at + piece.length);
      std::memcpy(record.data() + at, a.data + from, piece.length);
      from += piece.length;
      cursor = at + piece.length;
    }
  }
  if ((status = c.file->Update(c.pos, &c.chg, record))) return status;
  c.chunkCursor = cursor;
  if (c.pathKey >= 0) {
    if (const KeyDef* path = c.file->Key(c.pathKey)) {
      c.pathNull = !c.file->KeyOf(*path, reinterpret_cast<const uint8_t*>(record.data()), &c.pathEnc);
    }
  }
  c.ahead.clear();
  return kOk;
}

int Engine::GetChunk(CallArgs& a, Cursor& c) {
  const uint32_t size = *a.dataLength;
  if (!a.data || size < sizeof(ChunkGetHead)) return kStatusDataBufferTooShort;
  ChunkGetHead head;
  std::memcpy(&head, a.data, sizeof head);
  if (head.chunkCount == 0 ||
      head.chunkCount > (size - sizeof head) / sizeof(ChunkPiece) + 1) {
    return kStatusDataBufferTooShort;
  }
  // The last piece may lack its reserved long: 20 bytes describe one chunk.
  std::vector<ChunkPiece> pieces(head.chunkCount);
  for (uint32_t i = 0; i < head.chunkCount; ++i) {
    const uint32_t at = sizeof head + i * static_cast<uint32_t>(sizeof(ChunkPiece));
    if (at + 8 > size) return kStatusDataBufferTooShort;
    std::memcpy(&pieces[i].offset, a.data + at, 4);
    std::memcpy(&pieces[i].length, a.data + at + 4, 4);
  }
  const KeyDef* path = c.pathKey >= 0 ? c.file->Key(c.pathKey) : nullptr;
  RecordRow row;
  if (int status = c.file->FetchAt(head.position, path, &row)) return status;
  if (int status = LockRecord(a, c, head.position)) return status;
  std::string record;
  if (int status = ReadRecord(c, row, &record)) return status;

  uint32_t cursor = (c.current && c.pos == head.position) ? c.chunkCursor : 0;
  std::string out;
  int status = kOk;
  for (const ChunkPiece& piece : pieces) {
    const uint32_t at =
        (head.subfunction & kChunkNextInRecord) == kChunkNextInRecord ? cursor : piece.offset;
    if (at >= record.size()) {
      status = kStatusInvalidChunkOffset;
      break;
    }
    const uint32_t n = std::min<uint32_t>(piece.length, static_cast<uint32_t>(record.size()) - at);
    out.append(record, at, n);
    cursor = at + n;
  }
  if (out.size() > size) {
    out.resize(size);
    status = kStatusDataBufferTooShort;
  }
  if (status == kStatusInvalidChunkOffset && out.empty()) return status;
  std::memcpy(a.data, out.data(), out.size());
  *a.dataLength = static_cast<uint32_t>(out.size());
  if (!(c.current && c.pos == head.position)) {
    PlaceOn(c, row, path ? path->number : -1);
    c.ahead.clear();
  }
  c.chunkCursor = cursor;
  return status;
}

}  // namespace rm
