#pragma once
// The company library's tree as stored: one record of kind 15 in data file 26 per
// folder and per document (the file's other kinds are the opportunities' links,
// never touched here), the node each tree item carries, node ids, loading the
// whole tree, writing single records, and the checks by which every change finds
// out whether another user changed, moved, deleted or made private the node it is
// about to touch.
//
// A document's contents are a compound file in a record of file 5 whose
// document number is the node id (library_document.h).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/date_time.h"
#include "data/file_table.h"
#include "data/record_heads.h"
#include "platform/ole/compound_storage.h"

inline constexpr DataFileNumber kLibraryTreeFile = 26;
inline constexpr uint16_t kLibraryRecordKind = 15;
inline constexpr int kLibraryKindKey = 2;  // identification, number, kind (duplicates)
inline constexpr int kLibraryNodeKey = 3;  // identification, number, node id, second id, kind

inline constexpr int16_t kLibraryFolder = 0;
inline constexpr int16_t kLibraryDocumentNode = 2;

// The owner of a document everybody sees, stored as it stands.
inline constexpr char kLibraryPublicOwner[] = "Public";
inline constexpr size_t kLibraryNameLength = 79;
// The working record leaves the program path this much room with its zero.
inline constexpr size_t kLibraryProgramPathLength = 253;

#pragma pack(push, 1)
// The 536-byte working record; its stored part is the 246 fixed bytes and the
// program path with its zero. The date fields at 84, 88 and 92 are packed from
// and unpacked into the values at 500, 512 and 524 by file 26's hooks.
struct LibraryTreeRecord {
  RecordId id;                     // 0: assigned on insert
  uint8_t identification[24];      // 8: a document's class identifier, 8 zeros
  uint16_t number;                 // 32: 0
  int32_t nodeId;                  // 34
  int32_t secondId;                // 38: 0
  uint16_t kind;                   // 42: 15
  char owner[26];                  // 44: documents "Public" or an owner field
  int16_t level;                   // 70: depth when created; kept when moved
  uint8_t unused72[12];            // 72
  StoredDate accessedDate;         // 84
  StoredDate createdDate;          // 88
  StoredTime accessedTime;         // 92
  int16_t nodeType;                // 96: 0 folder, 2 document
  uint16_t linkFlag;               // 98
  uint8_t unused100[14];           // 100
  int32_t parentId;                // 114: 0 for the root
  uint16_t packageFlag;            // 118
  char name[126];                  // 120: at most 79 characters
  char programPath[254];           // 246: ends the stored part
  CalendarDate accessedDateValue;  // 500
  CalendarDate createdDateValue;   // 512
  ClockTime accessedTimeValue;     // 524
};
#pragma pack(pop)
inline constexpr uint32_t kLibraryTreeRecordSize = 536;
inline constexpr uint32_t kLibraryFixedLength = 246;
static_assert(sizeof(LibraryTreeRecord) == kLibraryTreeRecordSize);
static_assert(offsetof(LibraryTreeRecord, nodeId) == 34);
static_assert(offsetof(LibraryTreeRecord, kind) == 42);
static_assert(offsetof(LibraryTreeRecord, owner) == 44);
static_assert(offsetof(LibraryTreeRecord, level) == 70);
static_assert(offsetof(LibraryTreeRecord, accessedDate) == 84);
static_assert(offsetof(LibraryTreeRecord, accessedTime) == 92);
static_assert(offsetof(LibraryTreeRecord, nodeType) == 96);
static_assert(offsetof(LibraryTreeRecord, parentId) == 114);
static_assert(offsetof(LibraryTreeRecord, packageFlag) == 118);
static_assert(offsetof(LibraryTreeRecord, name) == 120);
static_assert(offsetof(LibraryTreeRecord, programPath) == kLibraryFixedLength);
static_assert(offsetof(LibraryTreeRecord, accessedDateValue) == 500);
static_assert(offsetof(LibraryTreeRecord, accessedTimeValue) == 524);

class LibraryDocument;

// The node of one tree item.
class LibraryTreeNode {
 public:
  LibraryTreeNode();
  ~LibraryTreeNode();
  LibraryTreeNode(const LibraryTreeNode&) = delete;
  LibraryTreeNode& operator=(const LibraryTreeNode&) = delete;

  int32_t nodeId = 0;
  int32_t parentId = 0;
  int16_t level = 0;
  int16_t nodeType = kLibraryFolder;
  std::unique_ptr<LibraryDocument> document;  // documents only

  bool isDocument() const { return nodeType == kLibraryDocumentNode; }
  const std::string& name() const { return name_; }
  // Trimmed of blanks and cut to 79 characters; empty becomes "New Folder" or
  // "New Document". A document's object is renamed with it.
  void SetName(const std::string& name);

 private:
  std::string name_;
};

// What loading fills: the tree control's items, or a test's list. Items are the
// target's own handles.
class LibraryTreeTarget {
 public:
  using Item = void*;
  virtual ~LibraryTreeTarget() = default;
  virtual Item InsertRoot(std::unique_ptr<LibraryTreeNode> node) = 0;
  // Image 0 for a folder, 2 for a document, 4 for a linked one.
  virtual Item InsertChild(Item parent, std::unique_ptr<LibraryTreeNode> node, int image) = 0;
  // Folders before documents, then by name without regard to case, from the root down.
  virtual void SortAll() = 0;
  // The window caption the root shows.
  virtual std::string Caption() const = 0;
  // The library document that will carry a document record's object; null when
  // the target shows records only.
  virtual std::unique_ptr<LibraryDocument> MakeDocument(const LibraryTreeRecord& record);
};

// The ids issued by this process are unique within the folder: an id that file 26
// (as a folder's node) or file 5 (as a document number) already holds is passed
// over for the next tick's. Both files must be open in the main table.
int32_t NewLibraryNodeId();
// The milliseconds since 1970 the ids are made from; null puts the system clock back.
using LibraryClock = std::function<int64_t()>;
void SetLibraryClock(LibraryClock clock);

// Reads every visible library record into the target in passes (a child read
// before its parent is placed on a later pass). Orphans, and a second record
// with parent id 0, are never shown. The root's id, or 0 when there is none.
int32_t LoadLibraryTree(LibraryTreeTarget& target, LibraryTreeTarget::Item* rootItem = nullptr);

// 1 written; 0 when the record could not be written (nothing of the node is stored).
int InsertLibraryRecord(const LibraryTreeNode* node);
inline constexpr int kUpdateName = 1;
inline constexpr int kUpdateParent = 2;
inline constexpr int kUpdateOwner = 4;
inline constexpr int kUpdateAccessed = 8;
inline constexpr int kUpdateAll = 255;
// 1 rewritten; 0 when the record could not be read or written.
int UpdateLibraryRecord(const LibraryTreeNode* node, int bits);
// Deletes the node's record and, for a document, its record of file 5 when that
// is the node's own library document (type 5 of no entry), after the pause
// below. 1.
int DeleteLibraryRecord(int32_t nodeId, int16_t nodeType, const ClassId& classId);
// The file-5 part alone: 1 when the library's own document record went. With a
// pause, it comes between finding the record and deleting it.
int DeleteLibraryDocumentRecord(int32_t nodeId, int pauseMilliseconds = 0);

// The pause before a deleted document's record goes (3,000 ms), under the wait
// cursor: by default a timer whose wait runs the program's timers and paints but
// takes no input. Tests hand in their own, which may return at once (null: the
// timer again).
inline constexpr int kLibraryDeletePause = 3000;
using LibraryPause = std::function<void(int milliseconds)>;
void SetLibraryDeletePause(LibraryPause pause);

// Results of CheckLibraryNode.
enum LibraryCheck : int {
  kLibraryNodeUnchanged = 0,
  kLibraryLocked = -1,
  kLibraryNodeLocked = -2,
  kLibraryDocumentLocked = -3,
  kLibraryNodeChanged = -11,
  kLibraryNodeGone = -12,
  kLibraryDocumentNotOpened = -13,
  kLibraryFolderNotEmpty = -14,
  kLibraryFolderHoldsPrivate = -15,
  kLibraryDocumentMadePrivate = -16,
  kLibraryRootUnreadable = -19,
};
// Takes the library lock (the root's record) and the node's record lock and
// tells whether the node still matches its record. On 0 both locks stay held
// until the caller releases all locks of file 26; on anything else none is held.
int CheckLibraryNode(LibraryTreeNode* node, bool lockDocument, int32_t rootId);

inline constexpr uint32_t kCompareNamesDiffer = 1;
inline constexpr uint32_t kCompareParentsDiffer = 2;
inline constexpr uint32_t kCompareMadePrivate = 4;
inline constexpr uint32_t kCompareOpenedElsewhere = 8;
inline constexpr uint32_t kCompareNotFound = 0xFFFF0000;
// Every answer of 0x10000 or more means the record is gone.
uint32_t CompareLibraryNode(const LibraryTreeNode* node);

// 0, -14 (a stored child) or -15 (the first stored child is a document private
// to others).
int FindFolderChildRecord(const LibraryTreeNode* folder);

// All record locks of file 26 through the main table.
void ReleaseLibraryLocks();

// Whether the user may see a document of this stored owner.
bool MaySeeLibraryOwner(const char* owner);

// The key-3 value of a node: its class identifier (documents) or zeros.
void MakeLibraryNodeKey(char* key, int32_t nodeId, const ClassId* classId);
// Reads a node's record by key 3 into *record: the record manager's status.
int ReadLibraryRecord(int32_t nodeId, const ClassId* classId, int lockType,
                      LibraryTreeRecord* record);
