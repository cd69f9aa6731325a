/*
 * Keeps the company library's folders and documents in step with their records in data file 26,
 * working on the main file table, where that file must already be open. Loading walks the kind key
 * in passes and hands nodes to a target; everything later addresses one node through the node key,
 * which holds the class identifier for documents and zeros for folders. A change normally runs
 * CheckLibraryNode, which locks and compares, then an insert, update or delete, then
 * ReleaseLibraryLocks. Several functions keep their record buffer in a static, so they are meant
 * for one thread and must not be re-entered while that buffer is in use.
 */
#include "oledocs/library/library_tree_records.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/busy_windows.h"
#include "core/text_store.h"
#include "data/document_records.h"
#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "oledocs/library/library_document.h"
#include "tasks/document_records.h"

namespace {

constexpr int kNewFolderText = 42043;
constexpr int kNewDocumentText = 42044;

LibraryClock libraryClock;

int64_t NowMilliseconds() {
  if (libraryClock) return libraryClock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Sixteen ids a second: the milliseconds divided by 64 give 0 to 15, the last step being shorter
// (960 to 999). For 1,000,000,130 ms the seconds are 1,000,000 and the rest 130 gives 2, so the id
// is 48,907,584 * 16 + 2 = 782,521,346. Only the low 32 bits are kept, so ids can be negative and
// the sequence comes round again after 2^28 seconds, about eight and a half years; uniqueness
// therefore also needs IsTaken.
int32_t IdOfTick(int64_t milliseconds) {
  const int64_t seconds = milliseconds / 1000;
  const int64_t ms = milliseconds % 1000;
  const uint64_t id = (static_cast<uint64_t>(seconds + 47907584) * 16 + static_cast<uint64_t>(ms / 64)) &
                      0xFFFFFFFFu;
  return static_cast<int32_t>(static_cast<uint32_t>(id));
}

FileTable& Main() { return MainFileTable(); }

// The key of file 26's key 2 where the library's records begin.
void MakeKindKey(char* key) {
  // The zeroed 24 bytes of identification and 2 of number sort before every class identifier, so a
  // scan from this key meets the folders first and the documents after them.
  std::memset(key, 0, 256);
  std::memcpy(key + 26, &kLibraryRecordKind, sizeof kLibraryRecordKind);
}

bool IsTaken(int32_t id) {
  LibraryTreeRecord record;
  // Without a class identifier the node key matches folders only. A document's class is not known
  // here, so its id is recognised by its record in file 5, whose number is the node id.
  if (ReadLibraryRecord(id, nullptr, kNoLock, &record) == 0) return true;
  char key[256] = {};
  std::memcpy(key, &id, sizeof id);
  static DocumentRecord document;
  uint32_t length = sizeof document;
  return GetRecord(rm::kGetEqual, kDocumentFile, &document, &length, key, 0, kKeyOnly, Main()) == 0;
}

bool SameBytes(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// A document's stored owner that differs from its object's and is no longer
// "Public": another user made it private.
bool MadePrivate(const LibraryTreeRecord& record, const LibraryTreeNode& node) {
  if (!node.isDocument() || node.document == nullptr) return false;
  // Object "Public" and stored "KEY7" gives true, and so does a change from one private owner to
  // another. Object "KEY7" and stored "Public" gives false: a document opened to everybody is no
  // obstacle.
  return std::strncmp(record.owner, node.document->owner().c_str(), sizeof record.owner) != 0 &&
         std::strcmp(record.owner, kLibraryPublicOwner) != 0;
}

// The class identifier is part of a document's key, so each read or rewrite of a node has to pass
// the one it was stored with; null stands for a folder's zeros.
const ClassId* KeyClassOf(const LibraryTreeNode& node) {
  return node.isDocument() && node.document != nullptr ? &node.document->classId() : nullptr;
}

void FillRecord(const LibraryTreeNode& node, LibraryTreeRecord& record) {
  // The zeros do more than tidy: they end the strings that strncpy copies below, fill the number
  // and second id that the node key expects as 0, and leave a folder's identification blank so
  // that a read without a class finds it.
  std::memset(&record, 0, sizeof record);
  record.kind = kLibraryRecordKind;
  record.nodeId = node.nodeId;
  record.parentId = node.parentId;
  record.level = node.level;
  record.nodeType = node.nodeType;
  std::strncpy(record.name, node.name().c_str(), kLibraryNameLength);
  if (node.document == nullptr) return;
  const LibraryDocument& document = *node.document;
  record.packageFlag = document.packageFlag() ? 1 : 0;
  record.linkFlag = document.linkFlag() ? 1 : 0;
  std::strncpy(record.owner, document.owner().c_str(), sizeof record.owner - 1);
  // A longer path than the record holds is not stored: it only names the
  // program for the type's title, and a cut path would name another one.
  if (document.programPath().size() <= kLibraryProgramPathLength)
    std::strncpy(record.programPath, document.programPath().c_str(), sizeof record.programPath - 1);
  // Sixteen bytes of class identifier in a field of 24; the other 8 stay zero, just as
  // MakeLibraryNodeKey leaves them in the key.
  std::memcpy(record.identification, document.classId().data(), 16);
  record.createdDateValue = document.createdDate();
  record.accessedDateValue = document.accessedDate();
  record.accessedTimeValue = document.accessedTime();
}

}  // namespace

LibraryTreeNode::LibraryTreeNode() = default;
LibraryTreeNode::~LibraryTreeNode() = default;

// The node type must be set before this call, since it picks the default text, and the document
// attached, since it takes the name too. Only blanks are trimmed, not tabs: in "  Offers " the
// first other character is at 2 and the last at 7, so 7 - 2 + 1 = 6 characters remain.
void LibraryTreeNode::SetName(const std::string& name) {
  const size_t first = name.find_first_not_of(' ');
  std::string trimmed = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (trimmed.size() > kLibraryNameLength) trimmed.resize(kLibraryNameLength);
  if (trimmed.empty()) trimmed = GetText(isDocument() ? kNewDocumentText : kNewFolderText);
  name_ = trimmed;
  if (document != nullptr) document->SetName(name_);
}

std::unique_ptr<LibraryDocument> LibraryTreeTarget::MakeDocument(const LibraryTreeRecord& record) {
  return std::make_unique<LibraryDocument>(record, nullptr);
}

void SetLibraryClock(LibraryClock clock) { libraryClock = std::move(clock); }

int32_t NewLibraryNodeId() {
  static int32_t last = 0;
  // 16 ids a second: an id this process gave out, or one the folder already
  // holds (another user's of the same tick), is passed over for the next tick's.
  int32_t passedOver = last;
  for (;;) {
    const int32_t id = IdOfTick(NowMilliseconds());
    // 0 is never issued because a parent id of 0 marks the root and a root id of 0 means that
    // there is no library. The short sleep lets the system clock reach the next tick; a clock set
    // through SetLibraryClock is asked again at once and has to move on by itself, or this loop
    // does not end.
    if (id == passedOver || id == 0) {
      if (!libraryClock) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if (IsTaken(id)) {
      passedOver = id;
      continue;
    }
    last = id;
    return id;
  }
}

bool MaySeeLibraryOwner(const char* owner) {
  if (std::strcmp(owner, kLibraryPublicOwner) == 0) return true;
  // One byte longer than the owner field and zeroed, so the copy is terminated even when the owner
  // fills the whole field.
  char field[kOwnerFieldSize + 1] = {};
  std::strncpy(field, owner, kOwnerFieldSize);
  const int othersRight = UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate;
  return CanAccessOwner(kCurrentGroupTable, CurrentUserId, 1, field, othersRight, SecurityOn) != 0;
}

void MakeLibraryNodeKey(char* key, int32_t nodeId, const ClassId* classId) {
  std::memset(key, 0, 256);
  if (classId != nullptr) std::memcpy(key, classId->data(), classId->size());
  // Offsets follow the record's fields: 24 bytes of identification and 2 of number come before the
  // node id at 26, then the second id at 30, left zero, and the kind at 34.
  std::memcpy(key + 26, &nodeId, sizeof nodeId);
  std::memcpy(key + 34, &kLibraryRecordKind, sizeof kLibraryRecordKind);
}

int ReadLibraryRecord(int32_t nodeId, const ClassId* classId, int lockType, LibraryTreeRecord* record) {
  char key[256];
  MakeLibraryNodeKey(key, nodeId, classId);
  // Callers pass static buffers again and again; clearing them keeps an earlier record's bytes out
  // of whatever a shorter stored record does not fill.
  std::memset(record, 0, sizeof *record);
  uint32_t length = kLibraryTreeRecordSize;
  return GetVariableRecord(rm::kGetEqual, kLibraryTreeFile, record, &length, key, kLibraryNodeKey, lockType,
                           Main());
}

void ReleaseLibraryLocks() { UnlockAllRecords(kLibraryTreeFile, Main()); }

int32_t LoadLibraryTree(LibraryTreeTarget& target, LibraryTreeTarget::Item* rootItem) {
  struct Loaded {
    int32_t id;
    LibraryTreeTarget::Item item;
  };
  std::vector<Loaded> loaded;
  loaded.reserve(500);
  int32_t rootId = 0;
  bool haveRoot = false;
  // Searches from the newest entry back. The pointer leads into the vector, so it may not be used
  // after the next push_back.
  auto itemOf = [&](int32_t id) -> const Loaded* {
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
      if (it->id == id) return &*it;
    return nullptr;
  };
  LibraryTreeRecord record;
  // Passes repeat until one places nothing. If the records come as C (child of B), B (child of A)
  // and root A, the first pass places A, the second B, the third C, and the fourth finds nothing
  // new and ends the loop. As each further pass needs at least one new node, orphans cannot keep
  // it running.
  for (bool inserted = true; inserted;) {
    inserted = false;
    char key[256];
    MakeKindKey(key);
    for (int operation = rm::kGetGreaterOrEqual;; operation = rm::kGetNext) {
      uint32_t length = kLibraryTreeRecordSize;
      std::memset(&record, 0, sizeof record);
      if (GetVariableRecord(operation, kLibraryTreeFile, &record, &length, key, kLibraryKindKey, kNoLock, Main()) != 0)
        break;
      // Skipped rather than ending the pass: the key sorts by class identifier before kind, so
      // library records may still follow one of another kind.
      if (record.kind != kLibraryRecordKind) continue;
      record.name[sizeof record.name - 1] = '\0';
      record.owner[sizeof record.owner - 1] = '\0';
      record.programPath[sizeof record.programPath - 1] = '\0';
      if (!haveRoot && record.parentId == 0) {
        auto node = std::make_unique<LibraryTreeNode>();
        node->nodeId = record.nodeId;
        node->level = record.level;
        node->SetName(record.name);
        LibraryTreeTarget::Item item = target.InsertRoot(std::move(node));
        if (rootItem != nullptr) *rootItem = item;
        haveRoot = true;
        rootId = record.nodeId;
        loaded.push_back({record.nodeId, item});
        inserted = true;
        continue;
      }
      // Nodes placed on an earlier pass come by again on each later one; this keeps them from
      // appearing twice.
      if (itemOf(record.nodeId) != nullptr) continue;
      const Loaded* parent = itemOf(record.parentId);
      if (parent == nullptr) continue;
      auto node = std::make_unique<LibraryTreeNode>();
      int image = 0;
      if (record.nodeType == kLibraryDocumentNode) {
        // Checked before the document object is made, and without setting `inserted`, so a hidden
        // document leaves no trace in the target and causes no extra pass.
        if (!MaySeeLibraryOwner(record.owner)) continue;
        node->document = target.MakeDocument(record);
        image = record.linkFlag ? 4 : 2;
      }
      node->nodeId = record.nodeId;
      node->parentId = record.parentId;
      node->level = record.level;
      // Type and document are in place before SetName, which depends on both.
      node->nodeType = record.nodeType;
      node->SetName(record.name);
      LibraryTreeTarget::Item item = target.InsertChild(parent->item, std::move(node), image);
      loaded.push_back({record.nodeId, item});
      inserted = true;
    }
  }
  if (haveRoot) target.SortAll();
  return rootId;
}

int InsertLibraryRecord(const LibraryTreeNode* node) {
  if (node == nullptr) return 0;
  static LibraryTreeRecord record;
  FillRecord(*node, record);
  char key[256] = {};
  uint32_t length = kLibraryTreeRecordSize;
  return InsertRecord(kLibraryTreeFile, &record, &length, key, kLibraryNodeKey, Main()) == 0 ? 1 : 0;
}

int UpdateLibraryRecord(const LibraryTreeNode* node, int bits) {
  if (node == nullptr) return 0;
  static LibraryTreeRecord record;
  // The record is read afresh under a lock and only the fields named by `bits` are replaced, so
  // what another user stored in the rest survives. With bits 5 (name 1 + owner 4) the stored
  // parent and access time stay as they are. Owner and access bits have no effect on a folder.
  if (ReadLibraryRecord(node->nodeId, KeyClassOf(*node), kLockWait, &record) != 0) return 0;
  if (bits & kUpdateParent) record.parentId = node->parentId;
  if (bits & kUpdateName) {
    std::memset(record.name, 0, sizeof record.name);
    std::strncpy(record.name, node->name().c_str(), kLibraryNameLength);
  }
  if (node->document != nullptr) {
    if (bits & kUpdateOwner) {
      std::memset(record.owner, 0, sizeof record.owner);
      std::strncpy(record.owner, node->document->owner().c_str(), sizeof record.owner - 1);
    }
    if (bits & kUpdateAccessed) {
      record.accessedDateValue = node->document->accessedDate();
      record.accessedTimeValue = node->document->accessedTime();
    }
  }
  char key[256];
  MakeLibraryNodeKey(key, node->nodeId, KeyClassOf(*node));
  uint32_t length = kLibraryTreeRecordSize;
  const int status = UpdateRecord(kLibraryTreeFile, &record, &length, key, kLibraryNodeKey, Main());
  // Frees this one record by its position, whether or not the rewrite succeeded. Releasing all
  // locks of the file here would also drop the library lock that CheckLibraryNode may have left
  // with the caller.
  uint32_t position = 0;
  uint32_t positionLength = sizeof position;
  char positionKey[256] = {};
  if (GetRecordPosition(kLibraryTreeFile, &position, &positionLength, positionKey, kLibraryNodeKey, Main()) == 0) {
    positionLength = sizeof position;
    UnlockRecord(kLibraryTreeFile, &position, &positionLength, rm::kUnlockOne, Main());
  }
  return status == 0 ? 1 : 0;
}

int DeleteLibraryRecord(int32_t nodeId, int16_t nodeType, const ClassId& classId) {
  static LibraryTreeRecord record;
  const ClassId* keyClass = nodeType == kLibraryDocumentNode ? &classId : nullptr;
  // A node record that cannot be read, for instance because it is already gone, does not keep the
  // document's record in file 5 from being deleted below.
  if (ReadLibraryRecord(nodeId, keyClass, kLockWait, &record) == 0) {
    char key[256];
    MakeLibraryNodeKey(key, nodeId, keyClass);
    uint32_t length = kLibraryTreeRecordSize;
    DeleteRecord(kLibraryTreeFile, &record, &length, key, kLibraryNodeKey, Main());
  }
  if (nodeType == kLibraryDocumentNode) DeleteLibraryDocumentRecord(nodeId, kLibraryDeletePause);
  return 1;
}

namespace {

// The document's program may still be letting go of the storage it held.
void PauseOnTimer(int milliseconds) {
  // An event loop needs an application object; without one the thread simply sleeps.
  if (QCoreApplication::instance() == nullptr) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  // Excluded input is not lost: Qt keeps it and delivers it once events are processed normally
  // again. Timers do run during the wait, so their handlers can be called in the middle of a
  // deletion.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

LibraryPause deletePause = PauseOnTimer;

}  // namespace

void SetLibraryDeletePause(LibraryPause pause) { deletePause = pause ? std::move(pause) : PauseOnTimer; }

int DeleteLibraryDocumentRecord(int32_t nodeId, int pauseMilliseconds) {
  if (OpenDataFile(kDocumentFile, 0, "", 0, Main(), 0) != 0) return 0;
  // The number is the node id, but an ordinary document may carry the same
  // number: only the library's own document of no entry goes.
  static DocumentRecord document;
  char key[256] = {};
  std::memcpy(key, &nodeId, sizeof nodeId);
  uint32_t length = sizeof document;
  int deleted = 0;
  // Read with a lock, which is held through the pause, so the record that was examined is the one
  // that gets deleted.
  if (GetVariableRecord(rm::kGetEqual, kDocumentFile, &document, &length, key, 0, kLockWait, Main()) == 0) {
    if (document.documentType == kLibraryDocument && document.entry.IDentification[0] == '\0') {
      if (pauseMilliseconds > 0) {
        WaitCursorOn();
        deletePause(pauseMilliseconds);
        WaitCursorOff();
      }
      // Set back to the full buffer size, as the read may have left the stored record's length in
      // it.
      length = sizeof document;
      deleted = DeleteRecord(kDocumentFile, &document, &length, key, 0, Main()) == 0 ? 1 : 0;
    } else {
      uint32_t position = 0;
      uint32_t positionLength = sizeof position;
      char positionKey[256] = {};
      // Another kind of document with the same number stays untouched, but the read above locked
      // it, so that lock has to be given back.
      if (GetRecordPosition(kDocumentFile, &position, &positionLength, positionKey, 0, Main()) == 0)
        UnlockDocumentRecord(position);
    }
  }
  CloseDataFile(kDocumentFile, Main());
  return deleted;
}

// Locks are taken in the order document, root, node. With a null node only the library lock is
// taken and 0 returned. When `lockDocument` was set and the answer is 0, the document's own lock
// is held as well, and releasing the locks of file 26 does not free it; the caller has to unlock
// it through the document.
int CheckLibraryNode(LibraryTreeNode* node, bool lockDocument, int32_t rootId) {
  LibraryDocument* document = node != nullptr && node->isDocument() ? node->document.get() : nullptr;
  bool documentLocked = false;
  if (lockDocument && document != nullptr) {
    const int status = document->OpenAndLock();
    // Plain returns are enough here, since nothing of file 26 has been locked yet; from here on
    // failures go through `fail`, which undoes both kinds of lock.
    if (status == rm::kStatusRecordLocked || status == rm::kStatusFileLocked) return kLibraryDocumentLocked;
    if (status != 0) return kLibraryDocumentNotOpened;
    documentLocked = true;
  }
  auto fail = [&](int result) {
    ReleaseLibraryLocks();
    if (documentLocked) document->UnlockDocumentRecord();
    return result;
  };
  static LibraryTreeRecord record;
  int status = ReadLibraryRecord(rootId, nullptr, kLockWait, &record);
  if (status == rm::kStatusRecordLocked || status == rm::kStatusFileLocked) return fail(kLibraryLocked);
  if (status != 0) return fail(kLibraryRootUnreadable);
  if (node == nullptr) return kLibraryNodeUnchanged;
  status = ReadLibraryRecord(node->nodeId, KeyClassOf(*node), kLockWait, &record);
  if (status == rm::kStatusRecordLocked || status == rm::kStatusFileLocked) return fail(kLibraryNodeLocked);
  if (status != 0) return fail(kLibraryNodeGone);
  record.name[sizeof record.name - 1] = '\0';
  // Comes before the general comparison, so a document that was both made private and renamed is
  // reported as made private.
  if (MadePrivate(record, *node)) return fail(kLibraryDocumentMadePrivate);
  if (record.nodeId != node->nodeId || record.parentId != node->parentId || record.nodeType != node->nodeType ||
      !SameBytes(record.name, node->name().c_str()))
    return fail(kLibraryNodeChanged);
  return kLibraryNodeUnchanged;
}

// Takes no locks, so the answer is only a snapshot. The differences add up: a node both renamed
// and moved by another user gives 1 + 2 = 3.
uint32_t CompareLibraryNode(const LibraryTreeNode* node) {
  if (node == nullptr) return kCompareNotFound;
  static LibraryTreeRecord record;
  if (ReadLibraryRecord(node->nodeId, KeyClassOf(*node), kNoLock, &record) != 0) return kCompareNotFound;
  record.name[sizeof record.name - 1] = '\0';
  uint32_t flags = 0;
  if (!SameBytes(record.name, node->name().c_str())) flags |= kCompareNamesDiffer;
  if (record.parentId != node->parentId) flags |= kCompareParentsDiffer;
  if (node->isDocument() && node->document != nullptr) {
    if (MadePrivate(record, *node)) flags |= kCompareMadePrivate;
    const CalendarDate date = node->document->accessedDate();
    const ClockTime time = node->document->accessedTime();
    const CalendarDate stored = record.accessedDateValue;
    const ClockTime storedTime = record.accessedTimeValue;
    // The access date and time are stored when a document is used, so values other than the
    // object's own show that it was opened from another place since.
    if (stored.year != date.year || stored.month != date.month || stored.day != date.day ||
        storedTime.hour != time.hour || storedTime.minute != time.minute || storedTime.second != time.second)
      flags |= kCompareOpenedElsewhere;
  }
  return flags;
}

// Asks the stored records and not the tree, because children that another user added, or private
// documents that loading left out, do not show there. The first child found decides: subfolders
// sort ahead of documents, so a folder holding a subfolder and a private document answers -14, not
// -15.
int FindFolderChildRecord(const LibraryTreeNode* folder) {
  if (folder == nullptr) return 0;
  static LibraryTreeRecord record;
  char key[256];
  MakeKindKey(key);
  for (int operation = rm::kGetGreaterOrEqual;; operation = rm::kGetNext) {
    uint32_t length = kLibraryTreeRecordSize;
    if (GetVariableRecord(operation, kLibraryTreeFile, &record, &length, key, kLibraryKindKey, kNoLock, Main()) != 0)
      return 0;
    if (record.kind != kLibraryRecordKind || record.parentId != folder->nodeId) continue;
    record.owner[sizeof record.owner - 1] = '\0';
    if (record.nodeType == kLibraryDocumentNode && !MaySeeLibraryOwner(record.owner))
      return kLibraryFolderHoldsPrivate;
    return kLibraryFolderNotEmpty;
  }
}
