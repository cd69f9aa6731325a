/*
 * Keeps macros as records of one kind in the saved-definition file, each a fixed head followed
 * directly by the recorded bytes. Each public operation that touches the file opens it for its own
 * duration, reads or builds a head in a buffer, and has the file closed again on every return.
 * Storing inserts the head and then appends the data in chunks; loading finds the head first,
 * because the chunk reads work on the file's current record. Selecting, listing, changing and
 * deleting pass over private macros of other users.
 */
#include "integration/macro_store.h"

#include "core/collation.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "data/record_heads.h"
#include "data/saved_lists.h"
#include "data/user_file_record.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t kLengthOffset = 72;
// The record manager's bound on one record (64 MB).
constexpr uint32_t kLargestRecord = 64u << 20;

#pragma pack(push, 1)
// This is laid over the first bytes of a saved-definition record, so the offsets are the stored
// layout. Packing and the two asserts below hold it at 88 bytes with the length at 72; a moved or
// resized field would misread macros already stored.
struct MacroHead {
  RecordId id;                  // 0
  uint16_t kind;                // 8
  uint16_t number;              // 10
  uint8_t unused12[8];          // 12
  char owner[kOwnerFieldSize];  // 20
  int16_t privateWord;          // 32
  char name[32];                // 34
  int16_t askRepetitions;       // 66
  int16_t optionA;              // 68
  int16_t optionB;              // 70
  uint32_t length;              // 72
  uint8_t unused76[12];         // 76
};
#pragma pack(pop)
static_assert(sizeof(MacroHead) == kSavedDefinitionHeadSize);
static_assert(offsetof(MacroHead, length) == kLengthOffset);

// Equality follows the program's collation, not the raw bytes, and both sides are read at the
// width of the owner field.
bool SameUser(const char* owner, const char* user) {
  return CollateCompare(FieldText(owner, kOwnerFieldSize).c_str(), FieldText(user, kOwnerFieldSize).c_str()) == 0;
}

bool Visible(const MacroHead& head) { return head.privateWord == 0 || SameUser(head.owner, CurrentUserId); }

// The file open for one operation.
class OpenFile {
 public:
  OpenFile() : ok_(OpenDataFile(kSavedDefinitionFile, 0, "", 0, MainFileTable(), 0) == 0) {}
  ~OpenFile() {
    if (ok_) CloseDataFile(kSavedDefinitionFile, MainFileTable());
  }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// The head is a view of the record's own bytes, not a copy: the next read into the buffer changes
// what an earlier head() reference shows.
struct Buffer {
  Buffer() : record(std::make_unique<SavedDefinitionRecord>()) {}
  MacroHead& head() { return *reinterpret_cast<MacroHead*>(record.get()); }
  std::unique_ptr<SavedDefinitionRecord> record;
};

// The key is the kind followed by the number. Returns the record manager's status, 0 when found;
// the record read is then the one that chunk reads and deletion act on.
int ReadHead(Buffer& buffer, int number, int lock) {
  uint16_t key[32] = {kMacroKind, static_cast<uint16_t>(number)};
  uint32_t length = kSavedDefinitionRecordSize;
  return GetRecord(rm::kGetEqual, kSavedDefinitionFile, buffer.record.get(), &length, key, 0, lock, MainFileTable());
}

// Starts at the first key at or after number 0 of this kind and ends at a failed read, at a record
// of another kind, or when visit returns false. The head passed to visit holds only until the next
// read.
template <typename Visit>
void ForEachMacro(Buffer& buffer, Visit visit) {
  uint16_t key[32] = {kMacroKind, 0};
  uint32_t length = kSavedDefinitionRecordSize;
  for (int status = GetRecord(rm::kGetGreaterOrEqual, kSavedDefinitionFile, buffer.record.get(), &length, key, 0,
                              kNoLock, MainFileTable());
       status == 0 && buffer.head().kind == kMacroKind;
       status = GetRecord(rm::kGetNext, kSavedDefinitionFile, buffer.record.get(), &length, key, 0, kNoLock,
                          MainFileTable())) {
    // The call takes the length by address, so the full buffer size is set again before the next
    // read.
    length = kSavedDefinitionRecordSize;
    if (!visit(buffer.head())) return;
  }
}

// Expects the buffer to hold the head of the file's current record. The name and options are
// already filled in when an excessive length makes it return false.
bool LoadCurrent(Buffer& buffer, StoredMacro* out) {
  const MacroHead& head = buffer.head();
  out->name = FieldText(head.name, sizeof head.name);
  out->privateWord = head.privateWord;
  out->askRepetitions = head.askRepetitions;
  out->optionA = head.optionA;
  out->optionB = head.optionB;
  const uint32_t size = head.length;
  // Checked before the allocation, so a damaged length cannot ask for a huge buffer.
  if (size > MacroDataLimit()) return false;
  // The record manager drops trailing blanks: bytes it does not give back were blanks.
  out->data = QByteArray(static_cast<qsizetype>(size), ' ');
  uint32_t done = 0;
  // With a chunk size of 1000, for example, 2500 bytes would be read as 1000, 1000 and 500 from
  // record offsets 88, 1088 and 2088. A zero length must end the loop, since done would no longer
  // advance.
  while (done < size) {
    uint32_t length = std::min<uint32_t>(kMacroChunkSize, size - done);
    const int status =
        ReadRecordChunkAt(kSavedDefinitionFile, out->data.data() + done, &length, 0, kSavedDefinitionHeadSize + done,
                          MainFileTable());
    if (status != 0 || length == 0) break;
    done += length;
  }
  return true;
}

}  // namespace

// 67,108,864 bytes less the 88 of the head leaves 67,108,776 for the data.
uint32_t MacroDataLimit() { return kLargestRecord - kSavedDefinitionHeadSize; }

MacroStoreResult StoreMacro(const StoredMacro& macro, int* number) {
  if (macro.name.empty() || macro.data.isEmpty()) return MacroStoreResult::kNotStored;
  if (static_cast<uint64_t>(macro.data.size()) > MacroDataLimit()) return MacroStoreResult::kTooLong;
  OpenFile file;
  if (!file.ok()) return MacroStoreResult::kNotStored;
  Buffer buffer;
  // Takes the lowest number that reads as absent, so gaps left by deletion are used again: with 1,
  // 2 and 4 stored, the new macro gets 3.
  int free = 1;
  for (; free < 0xFFFF; ++free)
    if (ReadHead(buffer, free, kNoLock) != 0) break;
  InitSavedDefinitionRecord(buffer.record.get());
  MacroHead& head = buffer.head();
  std::memset(&head, 0, sizeof head);
  head.kind = kMacroKind;
  head.number = static_cast<uint16_t>(free);
  CopyTextField(head.owner, sizeof head.owner, CurrentUserId);
  head.privateWord = macro.privateWord;
  std::string name = macro.name.substr(0, kMacroNameRoom);
  CopyTextField(head.name, sizeof head.name, name.c_str());
  head.askRepetitions = macro.askRepetitions;
  head.optionA = macro.optionA;
  head.optionB = macro.optionB;
  head.length = static_cast<uint32_t>(macro.data.size());
  uint16_t key[32] = {};
  // Only the head is inserted, so the first appended chunk lands at offset 88, where LoadCurrent
  // begins reading.
  uint32_t length = kSavedDefinitionHeadSize;
  if (InsertRecord(kSavedDefinitionFile, buffer.record.get(), &length, key, 0, MainFileTable()) != 0)
    return MacroStoreResult::kNotStored;
  const uint32_t size = head.length;
  for (uint32_t done = 0; done < size;) {
    uint32_t chunk = std::min<uint32_t>(kMacroChunkSize, size - done);
    // The call may change chunk, so the requested size is kept to recognise a short write.
    const uint32_t wanted = chunk;
    const int status = AppendRecordChunk(kSavedDefinitionFile, macro.data.constData() + done, &chunk, key, 0,
                                         kChunkAppendMode, MainFileTable());
    if (status != 0 || chunk != wanted) {
      // A macro cut short would play something else: none is kept.
      if (ReadHead(buffer, free, kLockWait) == 0) {
        uint32_t whole = kSavedDefinitionRecordSize;
        DeleteRecord(kSavedDefinitionFile, buffer.record.get(), &whole, key, 0, MainFileTable());
      }
      return MacroStoreResult::kChunkFailed;
    }
    done += chunk;
  }
  if (number) *number = free;
  return MacroStoreResult::kStored;
}

// Names need not be unique: the visible match with the lowest number wins. Numbers start at 1, so
// 0 can stand for not found.
bool SelectMacroByName(const std::string& name, StoredMacro* out) {
  if (name.empty()) return false;
  OpenFile file;
  if (!file.ok()) return false;
  Buffer buffer;
  int found = 0;
  ForEachMacro(buffer, [&](const MacroHead& head) {
    if (Visible(head) && CollateCompare(FieldText(head.name, sizeof head.name).c_str(), name.c_str()) == 0)
      found = head.number;
    return found == 0;
  });
  // Read again: the chunks are read from the file's current record.
  return found != 0 && ReadHead(buffer, found, kNoLock) == 0 && LoadCurrent(buffer, out);
}

bool SelectMacroByNumber(int number, StoredMacro* out) {
  OpenFile file;
  if (!file.ok()) return false;
  Buffer buffer;
  return ReadHead(buffer, number, kNoLock) == 0 && Visible(buffer.head()) && LoadCurrent(buffer, out);
}

// An empty list can also mean that the file did not open.
std::vector<std::pair<int, std::string>> ListMacros() {
  std::vector<std::pair<int, std::string>> out;
  OpenFile file;
  if (!file.ok()) return out;
  Buffer buffer;
  ForEachMacro(buffer, [&](const MacroHead& head) {
    if (Visible(head)) out.emplace_back(head.number, FieldText(head.name, sizeof head.name));
    return true;
  });
  return out;
}

// Rewrites the head alone, under a lock; the recorded bytes stay as they are. Option B and the
// length keep their stored values, whatever the caller passes in them.
bool ChangeMacroProperties(int number, const StoredMacro& properties) {
  if (properties.name.empty()) return false;
  OpenFile file;
  if (!file.ok()) return false;
  Buffer buffer;
  if (ReadHead(buffer, number, kLockWait) != 0) return false;
  bool done = false;
  if (Visible(buffer.head())) {
    MacroHead head;
    std::memcpy(&head, &buffer.head(), sizeof head);
    const std::string name = properties.name.substr(0, kMacroNameRoom);
    CopyTextField(head.name, sizeof head.name, name.c_str());
    head.askRepetitions = properties.askRepetitions;
    head.privateWord = properties.privateWord;
    head.optionA = properties.optionA;
    // A private macro is seen by its owner alone: the one who made it so.
    if (properties.privateWord) CopyTextField(head.owner, sizeof head.owner, CurrentUserId);
    uint16_t key[32] = {};
    done = WriteRecordChunkAt(kSavedDefinitionFile, &head, sizeof head, key, 0, 0, MainFileTable()) == 0;
  }
  // Reached also when the macro was not visible or the write failed, so the lock from the read
  // does not outlive the call.
  uint32_t none = 0;
  uint32_t length = sizeof none;
  UnlockRecord(kSavedDefinitionFile, &none, &length, rm::kUnlockAll, MainFileTable());
  return done;
}

bool DeleteMacro(int number) {
  OpenFile file;
  if (!file.ok()) return false;
  Buffer buffer;
  if (ReadHead(buffer, number, kLockWait) != 0) return false;
  // The key stays zero: the locked read above, not this key, settles which record is deleted.
  uint16_t key[32] = {};
  uint32_t whole = kSavedDefinitionRecordSize;
  const bool done = Visible(buffer.head()) &&
                    DeleteRecord(kSavedDefinitionFile, buffer.record.get(), &whole, key, 0, MainFileTable()) == 0;
  uint32_t none = 0;
  uint32_t length = sizeof none;
  UnlockRecord(kSavedDefinitionFile, &none, &length, rm::kUnlockAll, MainFileTable());
  return done;
}
