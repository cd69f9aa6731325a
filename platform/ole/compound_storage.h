#pragma once
// Structured storage: compound files (the format of OLE documents, read and
// written by libgsf) held whole in memory as a tree of storages and streams.
//
// A compound file lives in bytes that something else keeps (a document record's
// content, a memory block): LockBytes. A StorageFile reads those bytes whole when
// it opens and writes them whole when it commits, so every storage is what the
// structured-storage world calls transacted; a direct one commits after each
// change. Names are UTF-8 and, as in the format, compared without case.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The answers of the storage operations, standing for the storage layer's
// result codes (S_OK, STG_E_MEDIUMFULL, STG_E_ACCESSDENIED, E_FAIL, ...).
enum class StorageStatus {
  kOk,
  kMediumFull,
  kAccessDenied,
  kFailed,
  kNotCompoundFile,  // the bytes hold no compound file, or a damaged one
  kNotFound,
  kInvalidName,  // empty, longer than 31 characters, or holding / \ : or !
  kOversized,    // streams that claim more bytes than the compound file holds
};
const char* StorageStatusText(StorageStatus status);

// A class identifier as the file keeps it: a GUID with its first three fields
// little-endian.
using ClassId = std::array<uint8_t, 16>;

// The bytes under a compound file.
class LockBytes {
 public:
  virtual ~LockBytes() = default;
  virtual uint64_t Size() const = 0;
  // Reading past the end reads less, and is no failure.
  virtual StorageStatus ReadAt(uint64_t offset, void* buffer, uint32_t count, uint32_t* read) = 0;
  // Writing past the end grows the bytes first.
  virtual StorageStatus WriteAt(uint64_t offset, const void* data, uint32_t count,
                                uint32_t* written) = 0;
  virtual StorageStatus SetSize(uint64_t size) = 0;
};

class MemoryLockBytes : public LockBytes {
 public:
  MemoryLockBytes() = default;
  explicit MemoryLockBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  StorageStatus ReadAt(uint64_t offset, void* buffer, uint32_t count, uint32_t* read) override;
  StorageStatus WriteAt(uint64_t offset, const void* data, uint32_t count,
                        uint32_t* written) override;
  StorageStatus SetSize(uint64_t size) override;
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class StorageFile;

// Names compared as the format compares them: without case.
struct StorageNameOrder {
  bool operator()(const std::string& a, const std::string& b) const;
};

// One storage: streams and storages under names unique without case. An element
// written under the name of another replaces it, whatever its kind.
class Storage {
 public:
  explicit Storage(StorageFile* file = nullptr) : file_(file) {}
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  std::vector<std::string> StreamNames() const;
  std::vector<std::string> StorageNames() const;
  // The stream's bytes; null when there is no stream of that name.
  const std::vector<uint8_t>* Stream(const std::string& name) const;
  // Creates or replaces the stream.
  StorageStatus WriteStream(const std::string& name, std::vector<uint8_t> bytes);
  // Null when there is no storage of that name.
  Storage* SubStorage(const std::string& name);
  const Storage* SubStorage(const std::string& name) const;
  // A new empty storage, replacing what had that name; null with the reason in
  // *status when refused.
  Storage* CreateStorage(const std::string& name, StorageStatus* status = nullptr);
  StorageStatus Remove(const std::string& name);

  const ClassId& classId() const { return classId_; }
  StorageStatus SetClassId(const ClassId& id);

  bool empty() const { return streams_.empty() && storages_.empty(); }
  // Streams, storages and class identifiers alike, all the way down.
  bool SameAs(const Storage& other) const;

  static bool IsValidName(const std::string& name);

 private:
  friend class StorageFile;
  StorageStatus Changed();
  void Clear();

  StorageFile* file_;
  std::map<std::string, std::vector<uint8_t>, StorageNameOrder> streams_;
  std::map<std::string, std::unique_ptr<Storage>, StorageNameOrder> storages_;
  ClassId classId_{};
};

enum class StorageMode { kTransacted, kDirect };

// The root storage of a compound file on its bytes. The bytes must outlive it.
class StorageFile {
 public:
  // A new, empty compound file, written over whatever the bytes held (at once,
  // whatever the mode: the bytes hold a compound file from the start).
  static std::unique_ptr<StorageFile> Create(LockBytes& bytes, StorageMode mode,
                                             StorageStatus* status);
  // The compound file the bytes hold.
  static std::unique_ptr<StorageFile> Open(LockBytes& bytes, StorageMode mode,
                                           StorageStatus* status);
  StorageFile(const StorageFile&) = delete;
  StorageFile& operator=(const StorageFile&) = delete;

  Storage& root() { return root_; }
  StorageMode mode() const { return mode_; }
  // Whether a change has not reached the bytes yet.
  bool dirty() const { return dirty_; }
  // Writes the whole file over the bytes (shrinking them to its size).
  StorageStatus Commit();
  // Reads the bytes again, dropping what was not committed. Storages taken from
  // the tree before are no longer valid; the root stays.
  StorageStatus Revert();

  // The conversions under both: bytes into a tree, a tree into bytes. Each of a
  // compound file's sectors belongs to one stream, so its streams together hold
  // no more bytes than the file: Parse refuses streams that claim more
  // (kOversized: entries that name the same stored data again and again), each
  // before a byte of it is read, so a file of a few megabytes cannot make it
  // take gigabytes. A stream's name is checked before it is read too.
  static StorageStatus Parse(const uint8_t* data, size_t size, Storage& into);
  static StorageStatus Serialize(const Storage& root, std::vector<uint8_t>* out);

 private:
  friend class Storage;
  StorageFile(LockBytes& bytes, StorageMode mode) : bytes_(bytes), mode_(mode), root_(this) {}
  StorageStatus Changed();
  StorageStatus Load();

  LockBytes& bytes_;
  StorageMode mode_;
  Storage root_;
  bool dirty_ = false;
};
