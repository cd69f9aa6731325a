// The library's tree control on a new folder: building the root, folders with
// unique names, renaming, moving, deleting, searching and pasting, with another
// user's changes made through a second connection.

#include "oledocs/library/library_tree_ctrl.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

#include "core/main_frame_seams.h"
#include "oledocs/library/tests/library_fixture.h"
#include "platform/desktop/tests/recording_handler.h"
#include "platform/ui/keyed_picture.h"

namespace {

using library_test::LibraryTest;

// Stands in for the window around the tree and keeps what the tree last told it. Looking up a
// button in enabled that was never set adds it as false.
class RecordingHost : public LibraryHost {
 public:
  std::string Caption() const override { return "My Company's Library"; }
  bool Closing() const override { return closing; }
  void CollapsePreview() override { expanded = false; }
  void ExpandPreview() override { expanded = true; }
  void EnableButton(int id, bool enable) override { enabled[id] = enable; }
  void SetButtonText(int id, const std::string& text) override { texts[id] = text; }
  void SelectionChanged() override { ++selectionChanges; }
  // Returned by Closing(), so a test can make the tree believe that its window is going away.
  bool closing = false;
  bool expanded = false;
  std::map<int, bool> enabled;
  std::map<int, std::string> texts;
  int selectionChanges = 0;
};

// Gives each test a tree on a newly made library. The tree keeps a pointer to host_, which is
// therefore declared before it.
class LibraryTreeTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    if (HasFatalFailure()) return;
    tree_ = std::make_unique<LibraryTreeCtrl>(nullptr, &host_);
    ASSERT_TRUE(tree_->Create());
  }
  void TearDown() override {
    // The tree and its documents must go while the record files are open, since the base TearDown
    // closes them.
    tree_.reset();
    LibraryTest::TearDown();
  }

  QTreeWidgetItem* Folder(QTreeWidgetItem* parent, const std::string& name) {
    // Takes the way a user would: add a folder under the selected item, then rename it. AddFolder
    // leaves its label in edit, so that edit is cancelled and its editor closed before a new one
    // begins. This helper hides the base fixture's Folder, which builds a record instead.
    tree_->setCurrentItem(parent);
    tree_->AddFolder();
    QTreeWidgetItem* item = tree_->currentItem();
    tree_->CancelLabelEdit();
    tree_->closePersistentEditor(item);
    // EndLabelEdit may follow only an edit that did begin. When the rename is refused, the item
    // comes back with the name it had.
    if (tree_->BeginLabelEdit(item)) tree_->EndLabelEdit(item, name);
    return item;
  }
  std::vector<std::string> Children(QTreeWidgetItem* item) {
    // Lists direct children only, in the order the tree shows them.
    std::vector<std::string> names;
    for (int i = 0; i < item->childCount(); ++i) names.push_back(item->child(i)->text(0).toStdString());
    return names;
  }

  // A new file of the desktop's sample type pasted into the root: its node.
  LibraryTreeNode* PasteFile(const char* name) {
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(desktop_.MakeFile(name).string()))});
    tree_->setCurrentItem(tree_->rootItem());
    // EXPECT is used because ASSERT cannot stand in a function that returns a value; callers check
    // the pointer themselves. A paste leaves the new name in edit, hence the cancel after it.
    EXPECT_EQ(tree_->PasteData(&files, false), 1);
    tree_->CancelLabelEdit();
    return tree_->NodeOf(tree_->currentItem());
  }

  RecordingHost host_;
  std::unique_ptr<LibraryTreeCtrl> tree_;
  RecordingHandler desktop_;
};

TEST_F(LibraryTreeTest, TheFirstOpenMakesTheRootWithTheCaption) {
  QTreeWidgetItem* root = tree_->rootItem();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0).toStdString(), "My Company's Library");
  LibraryTreeRecord record{};
  // A folder has no class id, so its key is made with null; a document's key needs its class id
  // too. The read also locks the record, which must be released before the tree wants it again.
  ASSERT_EQ(OtherReads(tree_->rootId(), nullptr, &record), 0);
  OtherUnlocks();
  EXPECT_EQ(+record.parentId, 0);
  EXPECT_STREQ(record.name, "My Company's Library");
  EXPECT_FALSE(host_.enabled[kSearchNextButton]);
  EXPECT_FALSE(host_.enabled[kRenameButton]) << "the root cannot be renamed";
  EXPECT_FALSE(tree_->BeginLabelEdit(root));
}

// The pictures of the program's own module an item shows, as the tree's images
// are numbered: closed and open folder, document, open document, linked
// document, the library itself.
QImage LibraryPicture(int number) {
  return LoadKeyedPicture(LibraryModule(), ResourceId(static_cast<uint32_t>(number))).toImage();
}

// Asks for the pictures' own size, so that no scaling disturbs the comparison pixel by pixel.
QImage Shown(const QIcon& icon) { return icon.pixmap(QSize(16, 15)).toImage(); }

TEST_F(LibraryTreeTest, EveryImageIsItsPictureOfSixteenByFifteenWithMagentaLeftOut) {
  // The position in this list is the tree's image index, so the order matters: 143 is image 0 and
  // the library's 135 is the last.
  const int numbers[kLibraryImageCount] = {143, 144, 147, 149, 132, 135};
  for (int i = 0; i < kLibraryImageCount; ++i) {
    SCOPED_TRACE(numbers[i]);
    const QImage picture = LibraryPicture(numbers[i]);
    ASSERT_EQ(picture.size(), QSize(16, 15));
    // The top right corner lies outside the drawn shape in all of these pictures, and column 7 of
    // row 9 lies inside it.
    EXPECT_EQ(qAlpha(picture.pixel(15, 0)), 0) << "the ground is see-through";
    EXPECT_EQ(qAlpha(picture.pixel(7, 9)), 255) << "the picture itself is not";
    EXPECT_EQ(Shown(tree_->Image(i)), picture);
    // Without this, one picture loaded for several numbers would still pass the comparisons above.
    for (int j = 0; j < i; ++j) EXPECT_NE(picture, LibraryPicture(numbers[j])) << "same as " << numbers[j];
  }
}

TEST_F(LibraryTreeTest, AFolderShowsItselfOpenWhileExpandedAndTheRootStaysTheLibrary) {
  QTreeWidgetItem* root = tree_->rootItem();
  EXPECT_EQ(Shown(root->icon(0)), LibraryPicture(135));
  QTreeWidgetItem* folder = Folder(root, "Plans");
  EXPECT_EQ(Shown(folder->icon(0)), LibraryPicture(143));
  QTreeWidgetItem* inner = Folder(folder, "Old");
  EXPECT_EQ(Shown(inner->icon(0)), LibraryPicture(143));
  EXPECT_EQ(Shown(folder->icon(0)), LibraryPicture(144)) << "opened to show its new folder";
  folder->setExpanded(false);
  EXPECT_EQ(Shown(folder->icon(0)), LibraryPicture(143));
  folder->setExpanded(true);
  EXPECT_EQ(Shown(folder->icon(0)), LibraryPicture(144));
  // Collapsing and expanding runs both changes of picture that a folder goes through; the root
  // must come out of them with its own.
  root->setExpanded(false);
  root->setExpanded(true);
  EXPECT_EQ(Shown(root->icon(0)), LibraryPicture(135));
}

TEST_F(LibraryTreeTest, NewFoldersGetUniqueNames) {
  QTreeWidgetItem* root = tree_->rootItem();
  Folder(root, "New Folder");
  Folder(root, "New Folder 2");
  tree_->setCurrentItem(root);
  // "New Folder" and "New Folder 2" are taken, so the count goes on to 3.
  tree_->AddFolder();
  EXPECT_EQ(tree_->currentItem()->text(0).toStdString(), "New Folder 3");
  tree_->CancelLabelEdit();
  tree_->closePersistentEditor(tree_->currentItem());

  // Names end at 79 characters, so a number takes its room from the name: 77 + 2 characters for "
  // 2", and 76 + 3 for " 10".
  const std::string long79(79, 'x');
  Folder(root, long79.substr(0, 78));
  // This item has no node or record behind it, which is enough because UniqueName compares the
  // texts shown in the tree. The root item owns it and deletes it.
  QTreeWidgetItem* first = new QTreeWidgetItem(root, {QString::fromStdString(long79)});
  EXPECT_EQ(tree_->UniqueName(root, long79), long79.substr(0, 77) + " 2");
  // Fills the numbers 2 to 9, so that the next one needs two digits and the name loses one more
  // character.
  for (int i = 2; i <= 9; ++i)
    new QTreeWidgetItem(root, {QString::fromStdString(long79.substr(0, 77) + " " + std::to_string(i))});
  EXPECT_EQ(tree_->UniqueName(root, long79), long79.substr(0, 76) + " 10");
  (void)first;
}

TEST_F(LibraryTreeTest, RenamingChecksSiblingsAndAnotherUsersChange) {
  QTreeWidgetItem* root = tree_->rootItem();
  QTreeWidgetItem* sales = Folder(root, "Sales");
  QTreeWidgetItem* offers = Folder(root, "Offers");
  ASSERT_TRUE(tree_->BeginLabelEdit(offers));
  EXPECT_FALSE(tree_->EndLabelEdit(offers, "Sales"));
  EXPECT_EQ(offers->text(0).toStdString(), "Offers");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], "folder name taken");
  // Only letter case apart from a sibling is another name.
  ASSERT_TRUE(tree_->BeginLabelEdit(offers));
  EXPECT_TRUE(tree_->EndLabelEdit(offers, "SALES"));
  // Sorted here because the order of the items after a rename is not what this part checks.
  std::vector<std::string> names = Children(root);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"SALES", "Sales"}));

  // Another user renames Sales; renaming it here is refused and offers F5, whose
  // refresh shows his name.
  const int32_t id = tree_->NodeOf(sales)->nodeId;
  // OtherUpdates releases its lock when done, so the refusal below comes from the changed record
  // and not from a record in use.
  OtherUpdates(id, nullptr, [](LibraryTreeRecord& r) { std::strcpy(r.name, "Sales 2026"); });
  asked_.clear();
  answers_ = {IDYES};
  ASSERT_TRUE(tree_->BeginLabelEdit(sales));
  EXPECT_FALSE(tree_->EndLabelEdit(sales, "Revenue"));
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], "folder Sales changed");
  // Starts again from rootItem(), since the refresh may have replaced the items held in the
  // variables above.
  EXPECT_EQ(Children(tree_->rootItem()), (std::vector<std::string>{"SALES", "Sales 2026"}));
  LibraryTreeRecord record{};
  // The second connection asks for the lock without waiting, so this read succeeds only if the
  // refused rename has let the root's record go.
  ASSERT_EQ(OtherReads(tree_->rootId(), nullptr, &record), 0) << "the library lock was left held";
  OtherUnlocks();
}

TEST_F(LibraryTreeTest, MovingAFolder) {
  QTreeWidgetItem* root = tree_->rootItem();
  QTreeWidgetItem* a = Folder(root, "A");
  QTreeWidgetItem* b = Folder(a, "B");
  QTreeWidgetItem* c = Folder(root, "C");
  // A folder cannot go below itself. The message names the target first and the moved folder
  // second.
  tree_->MoveItem(a, b);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], "cannot move to 'B' from 'A'");
  EXPECT_EQ(b->parent(), a);
  // Onto its own parent: nothing.
  asked_.clear();
  tree_->MoveItem(b, a);
  EXPECT_EQ(b->parent(), a);
  EXPECT_TRUE(asked_.empty());

  tree_->MoveItem(a, c);
  EXPECT_EQ(a->parent(), c);
  EXPECT_EQ(b->parent(), a) << "the subtree moves along";
  LibraryTreeRecord record{};
  ASSERT_EQ(OtherReads(tree_->NodeOf(a)->nodeId, nullptr, &record), 0);
  OtherUnlocks();
  EXPECT_EQ(+record.parentId, tree_->NodeOf(c)->nodeId);
  // A is now two steps below the root, yet its record still says 1, so the stored level does not
  // tell an item's depth after a move.
  EXPECT_EQ(+record.level, 1) << "a move keeps the level";
}

TEST_F(LibraryTreeTest, ADocumentIsNoDropTarget) {
  QTreeWidgetItem* root = tree_->rootItem();
  QTreeWidgetItem* a = Folder(root, "A");
  QMimeData text;
  text.setText("note");
  tree_->setCurrentItem(root);
  ASSERT_EQ(tree_->PasteData(&text, false), 1);
  QTreeWidgetItem* document = tree_->currentItem();
  tree_->CancelLabelEdit();
  // Unlike a move into the folder's own subtree, this one is dropped without a message.
  tree_->MoveItem(a, document);
  EXPECT_EQ(a->parent(), root);
  EXPECT_TRUE(asked_.empty());
}

TEST_F(LibraryTreeTest, DeletingAFolderAnotherUserFilled) {
  QTreeWidgetItem* root = tree_->rootItem();
  QTreeWidgetItem* a = Folder(root, "A");
  // The record is written through the other connection, so this tree shows A as empty and learns
  // of the child only from the file. The base class is named because the helper of this class
  // hides its record builder.
  Store(LibraryTest::Folder(4711, tree_->NodeOf(a)->nodeId, "His folder"), true);
  tree_->setCurrentItem(a);
  // Yes confirms the deletion of A. The No answers the second question, about the stored children,
  // and A stays.
  answers_ = {IDYES, IDNO};
  tree_->Delete();
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[1], "folder A has stored children");
  EXPECT_EQ(Children(root), std::vector<std::string>{"A"});

  QTreeWidgetItem* b = Folder(root, "B");
  // The number is taken before the deletion, because the node goes away with its item.
  const int32_t id = tree_->NodeOf(b)->nodeId;
  tree_->setCurrentItem(b);
  answers_ = {IDYES};
  tree_->Delete();
  EXPECT_EQ(Children(root), std::vector<std::string>{"A"});
  LibraryTreeRecord record{};
  // A read that finds nothing locks nothing, so no unlock follows.
  EXPECT_EQ(OtherReads(id, nullptr, &record), rm::kStatusKeyNotFound);
}

TEST_F(LibraryTreeTest, SearchingByName) {
  QTreeWidgetItem* root = tree_->rootItem();
  QTreeWidgetItem* a = Folder(root, "New Folder");
  QTreeWidgetItem* b = Folder(root, "Offers");
  Folder(b, "Old offers");
  QMimeData text;
  text.setText("note");
  tree_->setCurrentItem(b);
  ASSERT_EQ(tree_->PasteData(&text, false), 1);
  QTreeWidgetItem* document = tree_->currentItem();
  tree_->CancelLabelEdit();

  // A question mark stands for one character and a star for any run, even an empty one. The
  // pattern must cover the whole name, so "?ew" fails on "New Folder" while "?ew*" fits it.
  EXPECT_TRUE(LibraryNameMatches("?ew*", "New Folder"));
  EXPECT_FALSE(LibraryNameMatches("?ew", "New Folder"));
  EXPECT_TRUE(LibraryNameMatches("*", ""));

  tree_->SearchFor("?ew*", false);
  EXPECT_EQ(tree_->currentItem(), a);
  // One name fits, and the search already knows that there is no further match, so the button is
  // off at once.
  EXPECT_FALSE(tree_->searchNextEnabled());

  tree_->SearchFor("*", false);
  // Starts at 1 because SearchFor selects the first match itself. The five are the root, New
  // Folder, Offers, Old offers and the pasted document.
  int found = 1;
  while (tree_->searchNextEnabled()) {
    tree_->SearchNext();
    ++found;
  }
  EXPECT_EQ(found, 5) << "every item";
  EXPECT_FALSE(host_.enabled[kSearchNextButton]);

  // The current folder of a selected document is its folder.
  tree_->setCurrentItem(document);
  // With true the search stays in the current folder and begins with that folder itself, so the
  // first match is Offers and not the root.
  tree_->SearchFor("*", true);
  EXPECT_EQ(tree_->currentItem(), b);
  tree_->SearchNext();
  tree_->SearchNext();
  tree_->SearchNext();
  EXPECT_FALSE(tree_->searchNextEnabled());
}

TEST_F(LibraryTreeTest, PasteLinkOfDataThatCannotBeLinked) {
  QMimeData text;
  text.setText("call Bob");
  tree_->setCurrentItem(tree_->rootItem());
  answers_ = {IDNO};
  // Declining gives 0 and must leave no item behind. Agreeing embeds the text, so the new document
  // is no link although a link was asked for.
  EXPECT_EQ(tree_->PasteData(&text, true), 0);
  EXPECT_EQ(tree_->rootItem()->childCount(), 0);
  answers_ = {IDYES};
  EXPECT_EQ(tree_->PasteData(&text, true), 1);
  tree_->CancelLabelEdit();
  ASSERT_EQ(tree_->rootItem()->childCount(), 1);
  EXPECT_FALSE(tree_->NodeOf(tree_->rootItem()->child(0))->document->linkFlag());
}

TEST_F(LibraryTreeTest, PrivateMessagesNeedTheirTag) {
  QMimeData text;
  text.setText("x");
  tree_->setCurrentItem(tree_->rootItem());
  // The last argument lacks the tag, so the message is ignored. The second message carries it but
  // arrives while the host is closing, and the unchanged child count shows that neither did
  // anything.
  EXPECT_EQ(SendMessage(HWND(tree_.get()), kLibraryKeyMessage, 2, 0), 0);
  host_.closing = true;
  EXPECT_EQ(SendMessage(HWND(tree_.get()), kLibraryKeyMessage, 0, kLibraryMessageTag), 0);
  EXPECT_EQ(tree_->rootItem()->childCount(), 0);
}

}  // namespace

namespace {

TEST_F(LibraryTreeTest, FilesDroppedFromAFileManager) {
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(desktop_.MakeFile("offer.crvsample").string()))});
  QMimeData nothing;
  nothing.setUrls({QUrl::fromLocalFile(QString::fromStdString(desktop_.MakeFile("offer.unknownkind").string()))});
  // The tree is never shown, so it gets a size here to give the root item a rectangle that can be
  // aimed at.
  tree_->resize(300, 300);
  const QPoint root = tree_->visualItemRect(tree_->rootItem()).center();
  struct Case {
    const QMimeData* data;
    Qt::KeyboardModifiers keys;
    bool accepted;
    Qt::DropAction effect;
  };
  // No key means move, Ctrl copy, and Ctrl with Shift link. A file without a program is refused,
  // and its effect is not compared.
  const Case cases[] = {
      {&files, Qt::NoModifier, true, Qt::MoveAction},
      {&files, Qt::ControlModifier, true, Qt::CopyAction},
      {&files, Qt::ControlModifier | Qt::ShiftModifier, true, Qt::LinkAction},
      {&nothing, Qt::NoModifier, false, Qt::IgnoreAction},
  };
  for (const Case& c : cases) {
    QDragEnterEvent enter(root, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, c.data, Qt::LeftButton, c.keys);
    // Drag events reach a scroll area through its viewport, so sending them to the tree itself
    // would miss the path that is tested.
    QCoreApplication::sendEvent(tree_->viewport(), &enter);
    EXPECT_EQ(enter.isAccepted(), c.accepted);
    if (c.accepted) EXPECT_EQ(enter.dropAction(), c.effect);
  }

  // The main frame is asked to come to the front before the paste.
  QWidget mainFrame;
  SetMainFrameWindowSource([&mainFrame] { return HWND(&mainFrame); });
  // Holds both message arguments and the number of items under the root at that moment. A zero in
  // the third place shows that the paste had not happened yet.
  std::vector<std::array<std::intptr_t, 3>> frontRequests;
  SubclassWindow(HWND(&mainFrame), [&](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
    if (message == 1147) frontRequests.push_back({static_cast<std::intptr_t>(w), l, tree_->rootItem()->childCount()});
    return 0;
  });
  // The last case above ended in a refused drag, so the tree must see the good files enter before
  // it gets their drop.
  QDragEnterEvent enter(root, Qt::CopyAction | Qt::LinkAction, &files, Qt::LeftButton,
                        Qt::ControlModifier | Qt::ShiftModifier);
  QCoreApplication::sendEvent(tree_->viewport(), &enter);
  QDropEvent drop(QPointF(root), Qt::CopyAction | Qt::LinkAction, &files, Qt::LeftButton,
                  Qt::ControlModifier | Qt::ShiftModifier);
  QCoreApplication::sendEvent(tree_->viewport(), &drop);
  // The source refers to the local mainFrame, so it is taken away before that window goes, and
  // before an ASSERT below could leave the test early.
  SetMainFrameWindowSource({});
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(frontRequests, (std::vector<std::array<std::intptr_t, 3>>{{1234, 56789, 0}})) << "once, before the paste";
  tree_->CancelLabelEdit();
  ASSERT_EQ(tree_->rootItem()->childCount(), 1);
  LibraryTreeNode* node = tree_->NodeOf(tree_->rootItem()->child(0));
  EXPECT_EQ(node->name(), "offer.crvsample");
  EXPECT_TRUE(node->document->linkFlag());
}

TEST_F(LibraryTreeTest, OpeningWritesTheLastAccessAndAnotherUserSeesIt) {
  LibraryTreeNode* node = PasteFile("offer.crvsample");
  ASSERT_NE(node, nullptr);
  tree_->OpenDocument();
  EXPECT_TRUE(node->document->running());
  // Until this message is handled the last access is neither in the node nor in its record.
  QCoreApplication::processEvents();  // the document's message that it was opened
  EXPECT_EQ(node->document->accessedDate().year, GetTodayDate().year);
  LibraryTreeRecord record{};
  const ClassId cls = node->document->classId();
  ASSERT_EQ(OtherReads(node->nodeId, &cls, &record), 0);
  OtherUnlocks();
  EXPECT_EQ(+record.accessedDateValue.day, GetTodayDate().day);
  // Zero means that the node agrees with its stored record. If opening had changed the record
  // alone, a later rename or delete would report the user's own access as somebody else's change.
  EXPECT_EQ(CompareLibraryNode(node), 0u);
}

// A document opened earlier stays open for the library: Delete asks as for any
// document; No keeps it open, Yes lets the open copy go and deletes it, for
// another user too.
TEST_F(LibraryTreeTest, ADocumentOpenedEarlierIsDeletedWhenTheUserSaysSo) {
  LibraryTreeNode* node = PasteFile("offer.crvsample");
  ASSERT_NE(node, nullptr);
  // Both parts of the key are copied now, because the node and its document no longer exist once
  // Delete has succeeded.
  const int32_t id = node->nodeId;
  const ClassId cls = node->document->classId();
  tree_->OpenDocument();
  ASSERT_TRUE(node->document->running());
  QCoreApplication::processEvents();

  asked_.clear();
  answers_ = {IDNO};
  tree_->Delete();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], "delete document offer.crvsample?");
  EXPECT_EQ(tree_->rootItem()->childCount(), 1);
  EXPECT_TRUE(node->document->running());

  asked_.clear();
  answers_ = {IDYES};
  tree_->Delete();
  // Just the delete question may appear: letting the open copy go must not ask about saving
  // changes as well.
  EXPECT_EQ(asked_.size(), 1u) << testing::PrintToString(asked_);
  EXPECT_EQ(tree_->rootItem()->childCount(), 0);
  LibraryTreeRecord record{};
  EXPECT_EQ(OtherReads(id, &cls, &record), rm::kStatusKeyNotFound);
  // The deleted document must not remain among the open ones, where it could hold up the closing
  // of the library.
  EXPECT_TRUE(tree_->CloseAllDocuments());
}

}  // namespace
