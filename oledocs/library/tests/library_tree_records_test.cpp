// The library's tree records: loading in passes, writing, ids unique in the
// folder, and the checks against another user's changes made through a second
// connection.

#include "oledocs/library/library_tree_records.h"

#include <gtest/gtest.h>

#include "data/document_records.h"
#include "oledocs/library/tests/library_fixture.h"
#include "tasks/document_records.h"

namespace {

using library_test::LibraryTest;
using library_test::RecordedTree;
using library_test::kRoot;

ClassId TextClass() { return ObjectClassId("text/plain"); }

// A node as the tree holds it after loading the record.
std::unique_ptr<LibraryTreeNode> NodeOf(const LibraryTreeRecord& record) {
  auto node = std::make_unique<LibraryTreeNode>();
  node->nodeId = record.nodeId;
  node->parentId = record.parentId;
  node->level = record.level;
  node->nodeType = record.nodeType;
  if (record.nodeType == kLibraryDocumentNode) node->document = std::make_unique<LibraryDocument>(record, nullptr);
  node->SetName(record.name);
  return node;
}

TEST_F(LibraryTest, LoadingPlacesChildrenOnLaterPassesAndLeavesOrphansOut) {
  Store(Folder(kRoot, 0, "Stored root name", 0));
  // Read before its parent in key order: placed on the next pass.
  Store(Folder(1002, 1001, "Contracts", 2));
  Store(Folder(1001, kRoot, "Sales"));
  Store(Folder(1003, 4242, "Orphan"));
  Store(Folder(2000, 0, "Second root", 0));
  Store(Folder(2001, 2000, "Under the second root"));
  // An opportunity's link lies between the folders and the documents in key order.
  LibraryTreeRecord link{};
  link.kind = 20;
  link.nodeId = 77;
  Store(link);
  Store(Document(1004, 1002, "Price list"));
  Store(Document(1005, 1001, "Bob's notes", "BOB"));

  RecordedTree tree;
  EXPECT_EQ(LoadLibraryTree(tree), kRoot);
  EXPECT_TRUE(tree.sorted);
  std::vector<std::string> names;
  for (const auto& row : tree.rows) names.push_back(row.node->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Stored root name", "Sales", "Contracts", "Price list"}));
  EXPECT_EQ(tree.ParentName("Contracts"), "Sales");
  EXPECT_EQ(tree.ParentName("Price list"), "Contracts");
  EXPECT_EQ(tree.Find("Price list")->image, 2);
  ASSERT_NE(tree.Find("Price list")->node->document, nullptr);
  EXPECT_EQ(tree.Find("Price list")->node->document->classId(), TextClass());

  // The orphan's parent is gone, so its folder shows empty, yet a stored child
  // keeps a folder that names it from being deleted.
  auto sales = NodeOf(Folder(1001, kRoot, "Sales"));
  auto orphanParent = NodeOf(Folder(4242, kRoot, "Gone"));
  EXPECT_EQ(FindFolderChildRecord(orphanParent.get()), kLibraryFolderNotEmpty);
  auto empty = NodeOf(Folder(1004, kRoot, "x"));
  EXPECT_EQ(FindFolderChildRecord(empty.get()), 0);
  // Sales' first stored child is Contracts, a folder.
  EXPECT_EQ(FindFolderChildRecord(sales.get()), kLibraryFolderNotEmpty);
}

TEST_F(LibraryTest, AFolderWhoseOnlyChildIsAnothersPrivateDocumentCannotBeDeleted) {
  Store(Folder(kRoot, 0, "Root", 0));
  Store(Folder(1001, kRoot, "Private corner"));
  Store(Document(1002, 1001, "Bob's notes", "BOB"));
  auto folder = NodeOf(Folder(1001, kRoot, "Private corner"));
  EXPECT_EQ(FindFolderChildRecord(folder.get()), kLibraryFolderHoldsPrivate);
  std::strcpy(CurrentUserId, "BOB");
  EXPECT_EQ(FindFolderChildRecord(folder.get()), kLibraryFolderNotEmpty);
}

TEST_F(LibraryTest, WritingKeepsTheStoredFieldsAndTheLengthOfThePath) {
  const ClassId textClass = TextClass();
  auto node = std::make_unique<LibraryTreeNode>();
  node->nodeId = 1001;
  node->parentId = kRoot;
  node->level = 1;
  node->nodeType = kLibraryDocumentNode;
  LibraryTreeRecord record = Document(1001, kRoot, "Offer");
  std::strcpy(record.programPath, "org.example.Editor.desktop");
  node->document = std::make_unique<LibraryDocument>(record, nullptr);
  node->SetName("  Offer 2026  ");
  EXPECT_EQ(node->name(), "Offer 2026");
  node->document->SetAccessed({2026, 12, 15}, {23, 5, 9});
  ASSERT_EQ(InsertLibraryRecord(node.get()), 1);
  // The same id again is refused, not answered 1.
  EXPECT_EQ(InsertLibraryRecord(node.get()), 0);

  LibraryTreeRecord back{};
  char key[256];
  MakeLibraryNodeKey(key, 1001, &textClass);
  uint32_t length = kLibraryTreeRecordSize;
  ASSERT_EQ(GetVariableRecord(rm::kGetEqual, kLibraryTreeFile, &back, &length, key, kLibraryNodeKey, kNoLock,
                              Main()),
            0);
  EXPECT_EQ(length, 247u + std::strlen("org.example.Editor.desktop"));
  EXPECT_STREQ(back.name, "Offer 2026");
  EXPECT_STREQ(back.owner, "Public");
  EXPECT_EQ(+back.accessedDateValue.day, 15);
  EXPECT_EQ(+back.accessedTimeValue.minute, 5);
  // Packed as the record keeps it: year, month, day from the high bits down.
  uint32_t packed = 0;
  std::memcpy(&packed, &back.accessedDate, 4);
  EXPECT_EQ(+back.accessedDate.year, 2026);

  // Moving and renaming rewrite the record; a vanished record is not written.
  node->parentId = 1002;
  node->SetName("");
  EXPECT_EQ(node->name(), "New Document");
  EXPECT_EQ(UpdateLibraryRecord(node.get(), kUpdateParent), 1);
  ASSERT_EQ(OtherReads(1001, &textClass, &back), 0);
  OtherUnlocks();
  EXPECT_EQ(+back.parentId, 1002);
  EXPECT_STREQ(back.name, "Offer 2026");
  EXPECT_EQ(UpdateLibraryRecord(node.get(), kUpdateAll), 1);
  ASSERT_EQ(OtherReads(1001, &textClass, &back), 0);
  OtherUnlocks();
  EXPECT_STREQ(back.name, "New Document");
  node->nodeId = 999;
  EXPECT_EQ(UpdateLibraryRecord(node.get(), kUpdateAll), 0);
}

TEST_F(LibraryTest, ChecksSeeWhatAnotherUserDid) {
  const ClassId textClass = TextClass();
  Store(Folder(kRoot, 0, "Root", 0));
  Store(Folder(1001, kRoot, "Sales"));
  Store(Document(1002, 1001, "Price list"));
  auto folder = NodeOf(Folder(1001, kRoot, "Sales"));
  auto document = NodeOf(Document(1002, 1001, "Price list"));

  EXPECT_EQ(CheckLibraryNode(folder.get(), false, kRoot), kLibraryNodeUnchanged);
  // The library lock and the node's lock are held until released: another user
  // waits for both.
  LibraryTreeRecord record{};
  EXPECT_EQ(OtherReads(kRoot, nullptr, &record), rm::kStatusRecordLocked);
  EXPECT_EQ(OtherReads(1001, nullptr, &record), rm::kStatusRecordLocked);
  ReleaseLibraryLocks();
  ASSERT_EQ(OtherReads(kRoot, nullptr, &record), 0);
  EXPECT_EQ(CheckLibraryNode(folder.get(), false, kRoot), kLibraryLocked);
  OtherUnlocks();
  ASSERT_EQ(OtherReads(1001, nullptr, &record), 0);
  EXPECT_EQ(CheckLibraryNode(folder.get(), false, kRoot), kLibraryNodeLocked);
  // A failed check leaves the library lock free again.
  OtherUnlocks();
  ASSERT_EQ(OtherReads(kRoot, nullptr, &record), 0);
  OtherUnlocks();

  struct Case {
    const char* what;
    std::function<void(LibraryTreeRecord&)> change;
    int check;
    uint32_t flags;
  };
  const Case cases[] = {
      {"renamed only in letter case", [](LibraryTreeRecord& r) { std::strcpy(r.name, "PRICE LIST"); },
       kLibraryNodeChanged, kCompareNamesDiffer},
      {"moved", [](LibraryTreeRecord& r) { r.parentId = kRoot; }, kLibraryNodeChanged, kCompareParentsDiffer},
      {"made private", [](LibraryTreeRecord& r) { std::strcpy(r.owner, "BOB"); }, kLibraryDocumentMadePrivate,
       kCompareMadePrivate},
      {"opened", [](LibraryTreeRecord& r) { r.accessedDateValue = {2026, 12, 16}; }, kLibraryNodeUnchanged,
       kCompareOpenedElsewhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibraryTreeRecord before{};
    ASSERT_EQ(OtherReads(1002, &textClass, &before), 0);
    OtherUnlocks();
    OtherUpdates(1002, &textClass, c.change);
    EXPECT_EQ(CompareLibraryNode(document.get()), c.flags);
    EXPECT_EQ(CheckLibraryNode(document.get(), false, kRoot), c.check);
    ReleaseLibraryLocks();
    OtherUpdates(1002, &textClass, [&](LibraryTreeRecord& r) { r = before; });
  }
  EXPECT_EQ(CompareLibraryNode(document.get()), 0u);

  OtherDeletes(1002, &textClass);
  OtherUnlocks();
  EXPECT_EQ(CompareLibraryNode(document.get()), kCompareNotFound);
  EXPECT_EQ(CheckLibraryNode(document.get(), false, kRoot), kLibraryNodeGone);
  EXPECT_EQ(CheckLibraryNode(folder.get(), false, 31337), kLibraryRootUnreadable);
  EXPECT_EQ(CheckLibraryNode(nullptr, false, kRoot), kLibraryNodeUnchanged);
  ReleaseLibraryLocks();
}

TEST_F(LibraryTest, IdsAreUniqueInTheFolder) {
  // The clock stands still for three readings of each tick, then moves 10 ms.
  int64_t now = 1'780'000'000'000;
  int readings = 0;
  SetLibraryClock([&] {
    if (++readings % 3 == 0) now += 10;
    return now;
  });
  const int32_t first = NewLibraryNodeId();
  const int32_t second = NewLibraryNodeId();
  EXPECT_NE(first, second);
  EXPECT_GE(now - 1'780'000'000'000, 64 - (1'780'000'000'000 % 64)) << "the second id waited for the next tick";

  // Another user's folder and an ordinary document already carry the next ticks' ids.
  const int64_t start = (now / 64 + 1) * 64;
  auto idAt = [](int64_t ms) {
    return static_cast<int32_t>(static_cast<uint32_t>(((ms / 1000 + 47907584) * 16 + (ms % 1000) / 64) & 0xFFFFFFFF));
  };
  Store(Folder(idAt(start), 55, "Someone else's"), true);
  NewDocumentRecord ordinary;
  ordinary.name = "Letter";
  ordinary.number = idAt(start + 64);
  uint32_t position = 0;
  ASSERT_NE(CreateDocumentRecord(ordinary, &position), 0);
  UnlockDocumentRecord(position);
  now = start;
  const int32_t third = NewLibraryNodeId();
  EXPECT_EQ(third, idAt(start + 128));
}

TEST_F(LibraryTest, DeletingANodeTakesOnlyItsOwnLibraryDocument) {
  const ClassId textClass = TextClass();
  // An ordinary document of an entry that happens to carry the node's number.
  NewDocumentRecord ordinary;
  ordinary.name = "Letter";
  ordinary.entryId = "ACME";
  ordinary.number = 1002;
  uint32_t position = 0;
  ASSERT_EQ(CreateDocumentRecord(ordinary, &position), 1002);
  UnlockDocumentRecord(position);
  Store(Document(1002, kRoot, "Price list"));
  EXPECT_EQ(DeleteLibraryRecord(1002, kLibraryDocumentNode, TextClass()), 1);
  LibraryTreeRecord record{};
  EXPECT_EQ(OtherReads(1002, &textClass, &record), rm::kStatusKeyNotFound);
  EXPECT_EQ(ReadDocumentByNumber(1002, 0), 0) << "an entry's document was deleted with the library node";

  NewDocumentRecord library;
  library.name = "Price list";
  library.type = kLibraryDocument;
  library.number = 1003;
  ASSERT_EQ(CreateDocumentRecord(library, &position), 1003);
  UnlockDocumentRecord(position);
  Store(Document(1003, kRoot, "Price list 2"));
  // The library's own document waits out the pause before it goes; the entry's,
  // which stays, had none.
  EXPECT_TRUE(pauses_.empty());
  bool presentInPause = false;
  SetLibraryDeletePause([&](int milliseconds) {
    pauses_.push_back(milliseconds);
    presentInPause = ReadDocumentByNumber(1003, 0) == 0;
  });
  EXPECT_EQ(DeleteLibraryRecord(1003, kLibraryDocumentNode, TextClass()), 1);
  EXPECT_EQ(pauses_, (std::vector<int>{3000}));
  EXPECT_TRUE(presentInPause);
  answers_ = {1};
  EXPECT_EQ(ReadDocumentByNumber(1003, 0), rm::kStatusKeyNotFound);
  EXPECT_EQ(DeleteLibraryRecord(1004, kLibraryFolder, ClassId{}), 1);
  EXPECT_EQ(pauses_.size(), 1u) << "a folder has no document to wait for";
}

}  // namespace
