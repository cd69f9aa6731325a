/*
 * Turns the bytes of a compound file into a tree of Storage objects and back, with libgsf doing
 * the format work. On the way in, StorageFile::Load takes all the bytes, Parse and ReadTree build
 * a separate tree, and its contents then move into the root. On the way out, Commit has Serialize
 * and WriteTree build the whole file in memory and then writes it over the old bytes. A change to
 * a storage reports through Changed to the file they share, which marks itself dirty and, in
 * direct mode, commits at once.
 */
#include "platform/ole/compound_storage.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>

#include <QString>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The format's limit: 31 UTF-16 units and the terminating zero in 64 bytes.
constexpr qsizetype kLongestName = 31;
// Streams are read in pieces: libgsf hands out its own buffer for a read
// without a destination, and a piece keeps the copies small.
constexpr size_t kReadPiece = 64 * 1024;

// Drops the one reference the pointer owns; the object lives on while others still hold it.
struct GObjectFree {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectFree>;

StorageStatus ReadTree(GsfInfile* directory, Storage& into, uint64_t* left);

// *left: the bytes the streams still to be read may hold together.
StorageStatus ReadStreamBytes(GsfInput* input, std::vector<uint8_t>* bytes, uint64_t* left) {
  const gsf_off_t size = gsf_input_size(input);
  if (size < 0 || static_cast<uint64_t>(size) > std::numeric_limits<uint32_t>::max())
    return StorageStatus::kNotCompoundFile;
  // The claim is checked against the budget before anything is allocated. In a file of 10,000
  // bytes with two streams claiming 6,000 each, the first leaves 4,000 and the second is refused.
  if (static_cast<uint64_t>(size) > *left) return StorageStatus::kOversized;
  *left -= static_cast<uint64_t>(size);
  bytes->resize(static_cast<size_t>(size));
  // A stream of 150,000 bytes is read as 65,536, 65,536 and 18,928. An empty one skips the loop,
  // so libgsf is never asked for zero bytes.
  for (size_t at = 0; at < bytes->size();) {
    const size_t piece = std::min(kReadPiece, bytes->size() - at);
    if (gsf_input_read(input, piece, bytes->data() + at) == nullptr)
      return StorageStatus::kNotCompoundFile;
    at += piece;
  }
  return StorageStatus::kOk;
}

// Calls itself for each storage inside, with the same *left throughout, so the budget covers the
// whole tree and not one level. On failure, what was read so far stays in the tree being filled.
StorageStatus ReadTree(GsfInfile* directory, Storage& into, uint64_t* left) {
  ClassId id{};
  if (GSF_IS_INFILE_MSOLE(directory) &&
      gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(directory), id.data()))
    into.SetClassId(id);
  const int count = gsf_infile_num_children(directory);
  for (int i = 0; i < count; ++i) {
    const char* name = gsf_infile_name_by_index(directory, i);
    GObjectPtr<GsfInput> child(gsf_infile_child_by_index(directory, i));
    if (name == nullptr || child == nullptr || !Storage::IsValidName(name)) return StorageStatus::kNotCompoundFile;
    // A stream answers -1 children; a storage, empty or not, 0 or more.
    if (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0) {
      Storage* sub = into.CreateStorage(name);
      if (sub == nullptr) return StorageStatus::kNotCompoundFile;
      if (StorageStatus status = ReadTree(GSF_INFILE(child.get()), *sub, left); status != StorageStatus::kOk)
        return status;
    } else {
      std::vector<uint8_t> bytes;
      if (StorageStatus status = ReadStreamBytes(child.get(), &bytes, left); status != StorageStatus::kOk)
        return status;
      if (into.WriteStream(name, std::move(bytes)) != StorageStatus::kOk)
        return StorageStatus::kNotCompoundFile;
    }
  }
  return StorageStatus::kOk;
}

// Writes streams first, then storages with all they hold. Each child is closed here once its
// contents are written; closing the directory passed in is left to the caller.
bool WriteTree(GsfOutfile* directory, const Storage& from) {
  if (!gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(directory), from.classId().data()))
    return false;
  bool ok = true;
  for (const std::string& name : from.StreamNames()) {
    const std::vector<uint8_t>& bytes = *from.Stream(name);
    GObjectPtr<GsfOutput> child(gsf_outfile_new_child(directory, name.c_str(), FALSE));
    if (child == nullptr) return false;
    // The call stands before "&& ok" so that it runs even after an earlier failure, while the
    // failure is still remembered. An empty stream skips the write but is still created and
    // closed, so it exists in the file.
    if (!bytes.empty()) ok = gsf_output_write(child.get(), bytes.size(), bytes.data()) && ok;
    ok = gsf_output_close(child.get()) && ok;
  }
  for (const std::string& name : from.StorageNames()) {
    GObjectPtr<GsfOutput> child(gsf_outfile_new_child(directory, name.c_str(), TRUE));
    if (child == nullptr) return false;
    ok = WriteTree(GSF_OUTFILE(child.get()), *from.SubStorage(name)) && ok;
    ok = gsf_output_close(child.get()) && ok;
  }
  return ok;
}

}  // namespace

const char* StorageStatusText(StorageStatus status) {
  switch (status) {
    case StorageStatus::kOk: return "done";
    case StorageStatus::kMediumFull: return "there is no room left for the document";
    case StorageStatus::kAccessDenied: return "another user is working on the document";
    case StorageStatus::kFailed: return "the document could not be read or written";
    case StorageStatus::kNotCompoundFile: return "the document is damaged";
    case StorageStatus::kNotFound: return "a part of the document is missing";
    case StorageStatus::kInvalidName: return "a part of the document has a name that is not allowed";
    case StorageStatus::kOversized: return "the document's parts claim more bytes than the document holds";
  }
  // Reached only by a value outside the enum. With no default case, a compiler can warn when a new
  // status has no text.
  return "";
}

StorageStatus MemoryLockBytes::ReadAt(uint64_t offset, void* buffer, uint32_t count,
                                      uint32_t* read) {
  *read = 0;
  if (offset >= bytes_.size()) return StorageStatus::kOk;
  // With 10 bytes held, a read of 5 at offset 8 gives 2. The result fits 32 bits because it never
  // exceeds count.
  const uint64_t available = bytes_.size() - offset;
  *read = static_cast<uint32_t>(std::min<uint64_t>(count, available));
  std::memcpy(buffer, bytes_.data() + offset, *read);
  return StorageStatus::kOk;
}

StorageStatus MemoryLockBytes::WriteAt(uint64_t offset, const void* data, uint32_t count,
                                       uint32_t* written) {
  *written = 0;
  if (offset + count > bytes_.size()) {
    // Growing fills with zeros: with 4 bytes held, writing 2 at offset 10 makes 12, and bytes 4 to
    // 9 are zero. If growing is refused, nothing is written.
    if (StorageStatus status = SetSize(offset + count); status != StorageStatus::kOk) return status;
  }
  std::memcpy(bytes_.data() + offset, data, count);
  *written = count;
  return StorageStatus::kOk;
}

StorageStatus MemoryLockBytes::SetSize(uint64_t size) {
  if (size > std::numeric_limits<uint32_t>::max()) return StorageStatus::kMediumFull;
  bytes_.resize(static_cast<size_t>(size));
  return StorageStatus::kOk;
}

bool StorageNameOrder::operator()(const std::string& a, const std::string& b) const {
  // Both maps of a storage look up, insert and erase through this order, so "Data" and "DATA" are
  // one key. QString's upper-casing does not depend on the user's locale.
  return QString::fromUtf8(a).toUpper() < QString::fromUtf8(b).toUpper();
}

bool Storage::IsValidName(const std::string& name) {
  const QString text = QString::fromUtf8(name);
  // The length counts UTF-16 units, not UTF-8 bytes: 31 letters "é" take 62 bytes and still pass,
  // while a character outside the basic plane counts as two.
  if (text.isEmpty() || text.size() > kLongestName) return false;
  return std::none_of(text.begin(), text.end(), [](QChar c) {
    return c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == u'\0';
  });
}

std::vector<std::string> Storage::StreamNames() const {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : streams_) names.push_back(name);
  return names;
}

std::vector<std::string> Storage::StorageNames() const {
  std::vector<std::string> names;
  for (const auto& [name, storage] : storages_) names.push_back(name);
  return names;
}

// The pointer leads into the map: it holds until that stream is replaced or removed, or the tree
// is read again.
const std::vector<uint8_t>* Storage::Stream(const std::string& name) const {
  const auto found = streams_.find(name);
  return found == streams_.end() ? nullptr : &found->second;
}

StorageStatus Storage::WriteStream(const std::string& name, std::vector<uint8_t> bytes) {
  // Checked before anything is erased, so a refused name leaves the element already there
  // untouched.
  if (!IsValidName(name)) return StorageStatus::kInvalidName;
  storages_.erase(name);
  // The name keeps the case it was first written with.
  streams_.erase(name);
  streams_.emplace(name, std::move(bytes));
  return Changed();
}

Storage* Storage::SubStorage(const std::string& name) {
  const auto found = storages_.find(name);
  return found == storages_.end() ? nullptr : found->second.get();
}

const Storage* Storage::SubStorage(const std::string& name) const {
  const auto found = storages_.find(name);
  return found == storages_.end() ? nullptr : found->second.get();
}

// A returned storage is in the tree, but in direct mode its commit may still have failed; only
// *status tells.
Storage* Storage::CreateStorage(const std::string& name, StorageStatus* status) {
  StorageStatus result = StorageStatus::kInvalidName;
  Storage* created = nullptr;
  if (IsValidName(name)) {
    streams_.erase(name);
    storages_.erase(name);
    // The new storage gets the same file_, so changes made inside it reach the same file.
    created = storages_.emplace(name, std::make_unique<Storage>(file_)).first->second.get();
    result = Changed();
  }
  if (status != nullptr) *status = result;
  return created;
}

StorageStatus Storage::Remove(const std::string& name) {
  // A name is in at most one of the two maps, so the storages are tried only when no stream had
  // it.
  if (streams_.erase(name) == 0 && storages_.erase(name) == 0) return StorageStatus::kNotFound;
  return Changed();
}

StorageStatus Storage::SetClassId(const ClassId& id) {
  classId_ = id;
  return Changed();
}

bool Storage::SameAs(const Storage& other) const {
  // Equal name lists, compared with case, also ensure that the lookups in the loops below never
  // give null.
  if (classId_ != other.classId_ || StreamNames() != other.StreamNames() ||
      StorageNames() != other.StorageNames())
    return false;
  for (const auto& [name, bytes] : streams_)
    if (*other.Stream(name) != bytes) return false;
  for (const auto& [name, storage] : storages_)
    if (!storage->SameAs(*other.SubStorage(name))) return false;
  return true;
}

// A storage without a file belongs to a detached tree and has nothing to commit.
StorageStatus Storage::Changed() { return file_ != nullptr ? file_->Changed() : StorageStatus::kOk; }

// Does not call Changed, so Load can empty the root without a direct file committing the empty
// state.
void Storage::Clear() {
  streams_.clear();
  storages_.clear();
  classId_ = {};
}

StorageStatus StorageFile::Parse(const uint8_t* data, size_t size, Storage& into) {
  // FALSE leaves the data with the caller: libgsf reads it in place, and the tree receives copies,
  // so it need only last until Parse returns.
  GObjectPtr<GsfInput> input(gsf_input_memory_new(data, static_cast<gsf_off_t>(size), FALSE));
  if (input == nullptr) return StorageStatus::kFailed;
  GError* error = nullptr;
  GObjectPtr<GsfInfile> file(gsf_infile_msole_new(input.get(), &error));
  // The error has to be freed here; its text is not passed on.
  if (error != nullptr) g_error_free(error);
  if (file == nullptr) return StorageStatus::kNotCompoundFile;
  uint64_t left = size;
  return ReadTree(file.get(), into, &left);
}

StorageStatus StorageFile::Serialize(const Storage& root, std::vector<uint8_t>* out) {
  GObjectPtr<GsfOutput> memory(gsf_output_memory_new());
  if (memory == nullptr) return StorageStatus::kFailed;
  bool ok;
  {
    GObjectPtr<GsfOutfile> file(gsf_outfile_msole_new(memory.get()));
    if (file == nullptr) return StorageStatus::kFailed;
    ok = WriteTree(file.get(), root);
    // The compound file's directory and tables are written on closing, so the bytes are complete
    // only after this.
    ok = gsf_output_close(GSF_OUTPUT(file.get())) && ok;
  }
  if (!ok) return StorageStatus::kFailed;
  const gsf_off_t size = gsf_output_size(memory.get());
  // This buffer belongs to the memory output, so it is copied before that object is released.
  const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
  if (size <= 0 || bytes == nullptr) return StorageStatus::kFailed;
  // Closing the compound file closed the memory under it, which keeps its bytes.
  out->assign(bytes, bytes + size);
  return StorageStatus::kOk;
}

std::unique_ptr<StorageFile> StorageFile::Create(LockBytes& bytes, StorageMode mode,
                                                 StorageStatus* status) {
  // The constructor is private, which rules out std::make_unique.
  std::unique_ptr<StorageFile> file(new StorageFile(bytes, mode));
  *status = file->Commit();
  if (*status != StorageStatus::kOk) file.reset();
  return file;
}

std::unique_ptr<StorageFile> StorageFile::Open(LockBytes& bytes, StorageMode mode,
                                               StorageStatus* status) {
  std::unique_ptr<StorageFile> file(new StorageFile(bytes, mode));
  *status = file->Load();
  if (*status != StorageStatus::kOk) file.reset();
  return file;
}

StorageStatus StorageFile::Load() {
  const uint64_t size = bytes_.Size();
  if (size > std::numeric_limits<uint32_t>::max()) return StorageStatus::kNotCompoundFile;
  std::vector<uint8_t> data(static_cast<size_t>(size));
  uint32_t read = 0;
  if (StorageStatus status = bytes_.ReadAt(0, data.data(), static_cast<uint32_t>(size), &read);
      status != StorageStatus::kOk)
    return status;
  // A short read counts as success for LockBytes, so it needs a check of its own.
  if (read != size) return StorageStatus::kNotCompoundFile;
  // The tree is filled detached, so that reading it in commits nothing.
  Storage loaded;
  // Until parsing has succeeded, the root and dirty_ are untouched: a failed Revert keeps the
  // uncommitted changes.
  if (StorageStatus status = Parse(data.data(), data.size(), loaded); status != StorageStatus::kOk)
    return status;
  // The contents are moved in and the root object stays, so references from root() remain good.
  // Storages below it are destroyed and replaced.
  root_.Clear();
  root_.classId_ = loaded.classId_;
  root_.streams_ = std::move(loaded.streams_);
  root_.storages_ = std::move(loaded.storages_);
  // Every storage of the tree commits through this file.
  std::vector<Storage*> pending{&root_};
  // The parsed storages have no file yet. Without this walk, changes below the root would neither
  // mark the file dirty nor be committed.
  while (!pending.empty()) {
    Storage* storage = pending.back();
    pending.pop_back();
    storage->file_ = this;
    for (auto& [name, sub] : storage->storages_) pending.push_back(sub.get());
  }
  dirty_ = false;
  return StorageStatus::kOk;
}

StorageStatus StorageFile::Commit() {
  std::vector<uint8_t> data;
  // The file is built in memory first, so a failure here leaves the old bytes as they were.
  if (StorageStatus status = Serialize(root_, &data); status != StorageStatus::kOk) return status;
  // The bytes take the new size first: the record under them grows or shrinks
  // once, and what is written never lies beyond its end.
  if (StorageStatus status = bytes_.SetSize(data.size()); status != StorageStatus::kOk) return status;
  uint32_t written = 0;
  if (StorageStatus status = bytes_.WriteAt(0, data.data(), static_cast<uint32_t>(data.size()), &written);
      status != StorageStatus::kOk)
    return status;
  if (written != data.size()) return StorageStatus::kFailed;
  // Cleared only after a full write; each earlier return leaves dirty_ as it was.
  dirty_ = false;
  return StorageStatus::kOk;
}

StorageStatus StorageFile::Revert() { return Load(); }

StorageStatus StorageFile::Changed() {
  // Set before committing, so when a direct commit fails the file stays dirty. The change remains
  // in the tree, and a later Commit can try again.
  dirty_ = true;
  return mode_ == StorageMode::kDirect ? Commit() : StorageStatus::kOk;
}
