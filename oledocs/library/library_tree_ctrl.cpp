/*
 * Shows the document library as a tree of folders and documents and turns user actions into
 * changes of the stored records. LoadLibraryTree fills the tree through InsertRoot and
 * InsertChild, and each item then owns its node and document. Before renaming, moving or deleting,
 * the code compares the node with its stored record and, if they disagree, offers a reload. A
 * reload deletes all items, so item and node pointers must not be used after a call that may have
 * run Refresh. The flags editing_, dragging_, oleDrag_ and deleting_ keep label edits, drags and
 * key commands from running into each other.
 */
#include "oledocs/library/library_tree_ctrl.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <cctype>
#include <cstring>

#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "platform/ui/keyed_picture.h"
#include "platform/ui/message_box.h"

namespace {

// The main frame's request to come to the front, with its two fixed parameters.
constexpr unsigned kFrontMessage = 1147;
constexpr WPARAM kFrontWParam = 1234;
constexpr LPARAM kFrontLParam = 56789;
constexpr int kNewFolderText = 42043;
constexpr int kFolderWordText = 42077;
constexpr int kMyLibraryText = 42076;
constexpr int kFolderNameTakenText = 42040;
constexpr int kDocumentNameTakenText = 42063;
constexpr int kCannotMoveText = 42054;
constexpr int kDeleteDocumentText = 42068;
constexpr int kDeleteFolderText = 42069;
constexpr int kDocumentChangedText = 42078;
constexpr int kFolderChangedText = 42079;
constexpr int kDocumentGoneText = 42080;
constexpr int kFolderGoneText = 42081;
constexpr int kFolderShowsChildrenText = 42082;
constexpr int kFolderHasStoredChildrenText = 42083;
constexpr int kFolderHoldsPrivateText = 42084;
constexpr int kDocumentMadePrivateText = 42085;
// Applied twice: the line editor stops typing at this length, and EndLabelEdit cuts the finished
// text to it again.
constexpr int kLabelLength = 78;
constexpr int kNodeRole = Qt::UserRole + 1;

// The item that owns its node: deleting the item deletes the node (and with it
// its document); moving the item moves the node with it.
class LibraryItem : public QTreeWidgetItem {
 public:
  // Without the editable flag editItem would open no editor. The constructor of the tree turns
  // Qt's own edit triggers off, so an edit starts only where the code asks for it.
  explicit LibraryItem(std::unique_ptr<LibraryTreeNode> node) : node_(std::move(node)) {
    setFlags(flags() | Qt::ItemIsEditable);
  }
  LibraryTreeNode* node() const { return node_.get(); }
  // Folders before documents, then by name without regard to case.
  bool operator<(const QTreeWidgetItem& other) const override {
    // An item of another class has no node to compare, so Qt's own text order decides.
    const auto* o = dynamic_cast<const LibraryItem*>(&other);
    if (o == nullptr) return QTreeWidgetItem::operator<(other);
    if (node_->nodeType != o->node_->nodeType) return node_->nodeType < o->node_->nodeType;
    return QString::fromStdString(node_->name()).compare(QString::fromStdString(o->node_->name()),
                                                          Qt::CaseInsensitive) < 0;
  }

 private:
  std::unique_ptr<LibraryTreeNode> node_;
};

// Works byte by byte. The cast to unsigned char is needed because toupper is undefined for
// negative values, which a plain char may hold for bytes above 127.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Matches the whole of s, not a part of it: REP does not match REPORT, but REP* does. A question
// mark takes exactly one char, and an asterisk takes any number of them, including none.
bool Matches(const char* p, const char* s) {
  for (; *p != '\0'; ++p, ++s) {
    if (*p == '*') {
      // Tries the rest of the pattern against each tail of s, the empty tail included. For A*C and
      // ABC the tail BC fails, then the tail C matches. The end of s is tested after the attempt,
      // so that a trailing asterisk can match nothing.
      for (const char* rest = s;; ++rest) {
        if (Matches(p + 1, rest)) return true;
        if (*rest == '\0') return false;
      }
    }
    if (*s == '\0') return false;
    if (*p != '?' && *p != *s) return false;
  }
  return *s == '\0';
}

std::string TextOf(QTreeWidgetItem* item) { return item->text(0).toStdString(); }

}  // namespace

// Both sides are upper-cased first, which makes the search blind to case while Matches itself
// compares exactly.
bool LibraryNameMatches(const std::string& pattern, const std::string& name) {
  return Matches(Upper(pattern).c_str(), Upper(name).c_str());
}

LibraryTreeCtrl::LibraryTreeCtrl(QWidget* parent, LibraryHost* host) : QTreeWidget(parent), host_(host) {
  setObjectName("LibraryTree");
  setHeaderHidden(true);
  setColumnCount(1);
  setIconSize(QSize(16, 15));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);
  // The delegate routes label editing through BeginLabelEdit and EndLabelEdit, so the tree can
  // refuse an edit or reject the typed name.
  setItemDelegate(new LibraryLabelDelegate(this));
  // Without the program's own module the items go without pictures rather than
  // take the resource module's bitmaps of the same numbers.
  if (const ResourceModule* module = LibraryModule())
    for (int i = 0; i < kLibraryImageCount; ++i)
      images_[i] = QIcon(LoadKeyedPicture(module, ResourceId(static_cast<uint32_t>(kLibraryImageBitmaps[i]))));
  // Picture 0 is the closed folder and picture 1 the expanded one. The root keeps picture 5, set
  // in InsertRoot, whether it is expanded or not.
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (item != root_) item->setIcon(0, images_[1]);
  });
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    if (item != root_) item->setIcon(0, images_[0]);
  });
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    UpdateViewButtons(item);
    if (host_ != nullptr) host_->SelectionChanged();
  });
}

LibraryTreeCtrl::~LibraryTreeCtrl() {
  // The window around is going too: the items go without telling it.
  host_ = nullptr;
  // Deleting items changes the current item, which would run the handlers connected in the
  // constructor on a half-destroyed tree.
  disconnect(this, nullptr, this, nullptr);
  ClearTree();
  // Create sets filesOpen_ only after both files have opened, so these two closes pair with its
  // two opens.
  if (filesOpen_) {
    ReleaseLibraryLocks();
    CloseDataFile(kDocumentFile, MainFileTable());
    CloseDataFile(kLibraryTreeFile, MainFileTable());
  }
}

QIcon LibraryTreeCtrl::Image(int index) const { return index >= 0 && index < kLibraryImageCount ? images_[index] : QIcon(); }

std::string LibraryTreeCtrl::Caption() const {
  return host_ != nullptr ? host_->Caption() : std::string(GetText(kMyLibraryText));
}

// The callback posts instead of calling, so the tree handles the event later in WindowProc and not
// inside the document's own code. The QPointer turns null when the tree is destroyed, and a late
// notification is then dropped. The document travels as a bare pointer and may be gone by the time
// the message is read.
LibraryDocument::Notify LibraryTreeCtrl::Notifier() {
  QPointer<LibraryTreeCtrl> self(this);
  return [self](int message, LibraryDocument* document) {
    if (self) PostMessage(HWND(self.data()), static_cast<UINT>(message), reinterpret_cast<WPARAM>(document),
                          kLibraryMessageTag);
  };
}

std::unique_ptr<LibraryDocument> LibraryTreeCtrl::MakeDocument(const LibraryTreeRecord& record) {
  auto document = std::make_unique<LibraryDocument>(record, Notifier());
  document->PrepareAfterLoad(false);
  return document;
}

// Gives nullptr for a null item as well as for an item without a node, so callers need only test
// the result. The item keeps ownership of the node.
LibraryTreeNode* LibraryTreeCtrl::NodeOf(QTreeWidgetItem* item) const {
  auto* library = dynamic_cast<LibraryItem*>(item);
  return library != nullptr ? library->node() : nullptr;
}

// Compares addresses and never reads through document, so a pointer from a posted message can be
// looked up even if its document has been deleted meanwhile.
QTreeWidgetItem* LibraryTreeCtrl::ItemOfDocument(const LibraryDocument* document) const {
  if (document == nullptr || root_ == nullptr) return nullptr;
  for (QTreeWidgetItemIterator it(root_); *it != nullptr; ++it) {
    LibraryTreeNode* node = NodeOf(*it);
    if (node != nullptr && node->document.get() == document) return *it;
  }
  return nullptr;
}

// The image index must lie below kLibraryImageCount, because images_ is indexed here without the
// range check that Image makes. The item is appended after its siblings; sorting is left to the
// caller.
QTreeWidgetItem* LibraryTreeCtrl::AddItem(QTreeWidgetItem* parent, std::unique_ptr<LibraryTreeNode> node,
                                          int image) {
  // Copied before the move, since node is empty once the item has taken it.
  const std::string name = node->name();
  auto* item = new LibraryItem(std::move(node));
  item->setText(0, QString::fromStdString(name));
  item->setIcon(0, images_[image]);
  if (parent != nullptr)
    parent->addChild(item);
  else
    insertTopLevelItem(0, item);
  return item;
}

// Only the label is replaced by the caption; the node keeps its stored name. The two can differ,
// which is why SearchFor reads the root's name from the node. The id is taken before the node is
// moved away.
LibraryTreeTarget::Item LibraryTreeCtrl::InsertRoot(std::unique_ptr<LibraryTreeNode> node) {
  rootId_ = node->nodeId;
  root_ = AddItem(nullptr, std::move(node), 5);
  root_->setText(0, QString::fromStdString(Caption()));
  return root_;
}

LibraryTreeTarget::Item LibraryTreeCtrl::InsertChild(Item parent, std::unique_ptr<LibraryTreeNode> node, int image) {
  return AddItem(static_cast<QTreeWidgetItem*>(parent), std::move(node), image);
}

void LibraryTreeCtrl::SortChildren(QTreeWidgetItem* folder) {
  if (folder != nullptr) folder->sortChildren(0, Qt::AscendingOrder);
}

// Sorts level by level: the list of folders grows while it is being walked. The loop uses an index
// because push_back may move the vector's storage and would invalidate an iterator.
void LibraryTreeCtrl::SortAll() {
  if (root_ == nullptr) return;
  std::vector<QTreeWidgetItem*> folders{root_};
  for (size_t i = 0; i < folders.size(); ++i) {
    SortChildren(folders[i]);
    for (int c = 0; c < folders[i]->childCount(); ++c)
      if (folders[i]->child(c)->childCount() > 0) folders.push_back(folders[i]->child(c));
  }
}

// May be called again: files that are already open are not opened a second time. If the second
// file cannot be opened, the first is closed again, so a failed open leaves neither behind.
bool LibraryTreeCtrl::Create() {
  if (!filesOpen_) {
    if (OpenDataFile(kLibraryTreeFile, 0, "", 0, MainFileTable(), 0) != 0) return false;
    if (OpenDataFile(kDocumentFile, 0, "", 0, MainFileTable(), 0) != 0) {
      CloseDataFile(kLibraryTreeFile, MainFileTable());
      return false;
    }
    filesOpen_ = true;
  }
  root_ = nullptr;
  rootId_ = 0;
  WaitCursorOn();
  LoadLibraryTree(*this);
  // A library without a root record gets one here. It is written before it is shown, so the tree
  // never has a root that the file lacks. If the write fails, the files stay open and the
  // destructor closes them.
  if (root_ == nullptr) {
    auto node = std::make_unique<LibraryTreeNode>();
    node->nodeId = NewLibraryNodeId();
    node->SetName(Caption());
    if (InsertLibraryRecord(node.get()) != 1) {
      WaitCursorOff();
      return false;
    }
    InsertRoot(std::move(node));
  }
  AfterLoad();
  WaitCursorOff();
  return true;
}

// Puts selection, buttons and search state into their starting position. The loader only adds
// items, so this must follow each load.
void LibraryTreeCtrl::AfterLoad() {
  setCurrentItem(root_);
  if (root_ != nullptr) root_->setExpanded(true);
  UpdateViewButtons(root_);
  results_.clear();
  nextResult_ = -1;
  if (host_ != nullptr) host_->EnableButton(kSearchNextButton, false);
}

// The search hits and the drop target are bare pointers to items, so they are cleared before the
// items they point to are deleted.
void LibraryTreeCtrl::ClearTree() {
  editing_ = false;
  dragging_ = false;
  oleDrag_ = 0;
  dropHighlight_ = nullptr;
  results_.clear();
  nextResult_ = -1;
  // Deleting the root item deletes every item and with them their nodes.
  delete root_;
  root_ = nullptr;
  rootId_ = 0;
  clear();
}

// If a document refuses to close, nothing is reloaded and the tree stays as it was. Otherwise all
// items are rebuilt, and pointers to items, nodes and documents taken before the call are dead.
void LibraryTreeCtrl::Refresh() {
  if (!CloseAllDocuments()) return;
  ClearTree();
  WaitCursorOn();
  LoadLibraryTree(*this);
  AfterLoad();
  WaitCursorOff();
}

// Stops at the first document whose prompt is cancelled. Documents visited before it have already
// been closed and are not reopened.
bool LibraryTreeCtrl::CloseAllDocuments() {
  if (root_ == nullptr) return true;
  for (QTreeWidgetItemIterator it(root_); *it != nullptr; ++it) {
    LibraryTreeNode* node = NodeOf(*it);
    if (node != nullptr && node->document != nullptr && !node->document->CloseWithPrompt()) return false;
  }
  return true;
}

// The result tells that the user agreed, not that the reload took place, since Refresh gives up
// when a document stays open.
bool LibraryTreeCtrl::AskRefresh(int text, const std::string& name) {
  if (AskYesNoCancel(text, MB_ICONEXCLAMATION, name.c_str()) != 1) return false;
  Refresh();
  return true;
}

// The node may have been deleted when this returns, because a yes reloads the tree. Callers
// therefore return right afterwards and touch neither the node nor its item again.
void LibraryTreeCtrl::ShowCheckResult(LibraryTreeNode* node, int result) {
  if (node == nullptr) return;
  const bool document = node->isDocument();
  switch (result) {
    case kLibraryNodeChanged: AskRefresh(document ? kDocumentChangedText : kFolderChangedText, node->name()); break;
    case kLibraryNodeGone: AskRefresh(document ? kDocumentGoneText : kFolderGoneText, node->name()); break;
    case kLibraryDocumentMadePrivate:
      if (document) AskRefresh(kDocumentMadePrivateText, node->name());
      break;
    default: break;  // a cancelled wait, or the root unreadable: nothing to say
  }
}

// Refuses a folder that is gone or that has a different parent in the file. Other differences are
// let through, as they do not stop something from being put into the folder. After false the tree
// may have been reloaded, so the caller must drop its pointers.
bool LibraryTreeCtrl::CheckTargetFolder(QTreeWidgetItem* folder) {
  LibraryTreeNode* node = NodeOf(folder);
  if (node == nullptr) return false;
  const uint32_t flags = CompareLibraryNode(node);
  if (flags >= 0x10000) {
    AskRefresh(kFolderGoneText, node->name());
    return false;
  }
  if (flags & kCompareParentsDiffer) {
    AskRefresh(kFolderChangedText, node->name());
    return false;
  }
  return true;
}

// Compares the shown labels exactly, so Report and report count as two names, although the sort
// order ignores case. Folders and documents share one set of names. The except item keeps a
// renamed item from clashing with itself.
QTreeWidgetItem* LibraryTreeCtrl::FindSibling(QTreeWidgetItem* folder, const std::string& text,
                                              QTreeWidgetItem* except) const {
  if (folder == nullptr) return nullptr;
  for (int i = 0; i < folder->childCount(); ++i) {
    QTreeWidgetItem* child = folder->child(i);
    if (child != except && TextOf(child) == text) return child;
  }
  return nullptr;
}

// Counts up from 2 until no child has the name: with Report and Report 2 present the result is
// Report 3.
std::string LibraryTreeCtrl::UniqueName(QTreeWidgetItem* folder, const std::string& proposed) const {
  std::string base = proposed.substr(0, kLibraryNameLength);
  std::string candidate = base;
  for (int i = 2; FindSibling(folder, candidate, nullptr) != nullptr; ++i) {
    const std::string suffix = " " + std::to_string(i);
    // A name that would grow too long gives up its own end for the suffix. At full length, " 2"
    // replaces the last two characters and " 10" the last three, so the length stays the same.
    if (base.size() + suffix.size() <= kLibraryNameLength)
      candidate = base + suffix;
    else
      candidate = base.substr(0, base.size() - (i >= 10 ? 3 : 2)) + suffix;
  }
  return candidate;
}

// A document cannot hold children, so its parent stands in for it. With nothing selected the root
// is used.
QTreeWidgetItem* LibraryTreeCtrl::TargetFolder() const {
  QTreeWidgetItem* item = currentItem();
  if (item == nullptr) return root_;
  LibraryTreeNode* node = NodeOf(item);
  return node != nullptr && node->isDocument() ? item->parent() : item;
}

void LibraryTreeCtrl::AddFolder() {
  QTreeWidgetItem* folder = currentItem();
  LibraryTreeNode* parent = NodeOf(folder);
  if (parent == nullptr || parent->isDocument()) return;
  if (!CheckTargetFolder(folder)) return;
  auto node = std::make_unique<LibraryTreeNode>();
  node->nodeId = NewLibraryNodeId();
  node->parentId = parent->nodeId;
  node->level = static_cast<int16_t>(parent->level + 1);
  node->SetName(UniqueName(folder, GetText(kNewFolderText)));
  // A folder that could not be written is not shown.
  if (InsertLibraryRecord(node.get()) != 1) {
    ShowInfoMessage(kFolderGoneText, parent->name().c_str());
    return;
  }
  QTreeWidgetItem* item = AddItem(folder, std::move(node), 0);
  folder->setExpanded(true);
  setCurrentItem(item);
  // The new folder stays last while its label is edited, so it does not jump away under the
  // editor. EndLabelEdit sorts if the proposed name is kept, and sorts in any case once a new name
  // is accepted.
  sortPending_ = true;
  editItem(item);
}

void LibraryTreeCtrl::Rename() {
  QTreeWidgetItem* item = currentItem();
  if (item == nullptr || item == root_) return;
  editItem(item);
}

// Called by the delegate before it creates an editor; false means that no editor opens. The old
// label is kept so that a cancelled or rejected edit can restore it.
bool LibraryTreeCtrl::BeginLabelEdit(QTreeWidgetItem* item) {
  if (item == nullptr || editing_ || oleDrag_ != 0 || dragging_ || deleting_ || item == root_ ||
      (host_ != nullptr && host_->Closing()))
    return false;
  oldLabel_ = TextOf(item);
  editItem_ = item;
  editing_ = true;
  return true;
}

// Once EndLabelEdit has run, editItem_ is null and the label it decided on is left alone.
void LibraryTreeCtrl::CancelLabelEdit() {
  if (editItem_ != nullptr) editItem_->setText(0, QString::fromStdString(oldLabel_));
  editing_ = false;
  editItem_ = nullptr;
}

// Decides on a typed name: false means it was refused and the old label is back. The editing state
// is cleared first, so that message boxes and a reload below do not find an edit still running.
bool LibraryTreeCtrl::EndLabelEdit(QTreeWidgetItem* item, const std::string& typed) {
  editing_ = false;
  editItem_ = nullptr;
  if (item == root_) {
    root_->setText(0, QString::fromStdString(Caption()));
    return false;
  }
  LibraryTreeNode* node = NodeOf(item);
  if (node == nullptr) return false;
  const std::string text = typed.substr(0, kLabelLength);
  auto putBack = [&] {
    item->setText(0, QString::fromStdString(oldLabel_));
    return false;
  };
  // An unchanged name needs no check and no write; only the sort that AddFolder put off is made up
  // for.
  if (text == oldLabel_) {
    if (sortPending_) SortChildren(item->parent());
    sortPending_ = false;
    return true;
  }
  sortPending_ = false;
  // Refuses an empty text as well as one made only of spaces, since the search finds no other
  // character in either.
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return putBack();
  if (FindSibling(item->parent(), text, item) != nullptr) {
    ShowInfoMessage(node->isDocument() ? kDocumentNameTakenText : kFolderNameTakenText);
    return putBack();
  }
  const int check = CheckLibraryNode(node, false, rootId_);
  if (check < 0) {
    // The label goes back before the result is shown, because a yes in that box reloads the tree
    // and deletes the item.
    putBack();
    ShowCheckResult(node, check);
    return false;
  }
  item->setText(0, QString::fromStdString(text));
  // Must come before the sort: the items compare by the name in the node, not by the label.
  node->SetName(text);
  SortChildren(item->parent());
  UpdateLibraryRecord(node, kUpdateAll);
  ReleaseLibraryLocks();
  if (host_ != nullptr) host_->SelectionChanged();
  return true;
}

// Needs an item with a node. The selection goes to the sibling above, else the one below, else the
// parent: of A, B and C, removing B selects A and removing A selects B.
void LibraryTreeCtrl::RemoveItem(QTreeWidgetItem* item) {
  QTreeWidgetItem* parent = item->parent();
  const int index = parent != nullptr ? parent->indexOfChild(item) : -1;
  QTreeWidgetItem* next = index > 0 ? parent->child(index - 1)
                          : parent != nullptr && index + 1 < parent->childCount() ? parent->child(index + 1)
                                                                                  : parent;
  LibraryTreeNode* node = NodeOf(item);
  // Deleting the item destroys the node and its document, so what DeleteLibraryRecord needs is
  // copied out first.
  const int32_t id = node->nodeId;
  const int16_t type = node->nodeType;
  const ClassId cls = node->document != nullptr ? node->document->classId() : ClassId{};
  if (node->document != nullptr) node->document->Release(false, false, true);
  // The search hits are bare pointers, and SearchNext would otherwise select the deleted item.
  std::erase(results_, item);
  if (results_.empty()) nextResult_ = -1;
  delete item;
  DeleteLibraryRecord(id, type, cls);
  setCurrentItem(next);
  ReleaseLibraryLocks();
}

void LibraryTreeCtrl::Delete() {
  QTreeWidgetItem* item = currentItem();
  LibraryTreeNode* node = NodeOf(item);
  if (node == nullptr || item == root_) return;
  // Stays set during the questions and checks below, so that BeginLabelEdit refuses an edit of the
  // item. Each way out from here on has to clear it.
  deleting_ = true;
  if (node->isDocument()) {
    if (AskYesNoCancel(kDeleteDocumentText, MB_DEFBUTTON2 | MB_ICONQUESTION, node->name().c_str()) != 1) {
      deleting_ = false;
      return;
    }
    // A document opened earlier stays open as far as the library knows (the
    // desktop does not say when its program is done with the copy): the copy is
    // let go, with what the program saved into it, since the document goes.
    if (node->document != nullptr && node->document->running()) node->document->Release(false, false, true);
    const int check = CheckLibraryNode(node, true, rootId_);
    // Only a result of exactly 0 removes the document. A document that cannot be opened is
    // reported like one that is gone, and results not named here end without a message.
    if (check == kLibraryDocumentMadePrivate) {
      AskRefresh(kDocumentMadePrivateText, node->name());
    } else if (check == kLibraryDocumentNotOpened || check == kLibraryNodeGone) {
      AskRefresh(kDocumentGoneText, node->name());
    } else if (check == kLibraryNodeChanged) {
      AskRefresh(kDocumentChangedText, node->name());
    } else if (check == 0) {
      RemoveItem(item);
    }
    deleting_ = false;
    return;
  }
  if (item->childCount() > 0) {
    ShowInfoMessage(kFolderShowsChildrenText, node->name().c_str());
    deleting_ = false;
    return;
  }
  if (AskYesNoCancel(kDeleteFolderText, MB_DEFBUTTON2 | MB_ICONQUESTION, node->name().c_str()) != 1) {
    deleting_ = false;
    return;
  }
  const int check = CheckLibraryNode(node, false, rootId_);
  if (check < 0) {
    ShowCheckResult(node, check);
    deleting_ = false;
    return;
  }
  // A folder that looks empty in the tree may still have children in the file, so the records are
  // asked too. Both refusals release the locks before their box opens, so that they are not held
  // while the user reads. RemoveItem releases them itself.
  switch (FindFolderChildRecord(node)) {
    case kLibraryFolderNotEmpty:
      ReleaseLibraryLocks();
      AskRefresh(kFolderHasStoredChildrenText, node->name());
      break;
    case kLibraryFolderHoldsPrivate:
      ReleaseLibraryLocks();
      ShowInfoMessage(kFolderHoldsPrivateText, node->name().c_str());
      break;
    default: RemoveItem(item); break;
  }
  deleting_ = false;
}

// Moves an item with its subtree into another folder and writes the new parent and name. Dropping
// on the item itself, on its present parent or on a document does nothing.
void LibraryTreeCtrl::MoveItem(QTreeWidgetItem* dragged, QTreeWidgetItem* drop) {
  LibraryTreeNode* node = NodeOf(dragged);
  LibraryTreeNode* folder = NodeOf(drop);
  if (node == nullptr || folder == nullptr || dragged == root_) return;
  if (drop == dragged->parent() || drop == dragged || folder->isDocument()) return;
  if (!CheckTargetFolder(drop)) return;
  // A folder cannot go into its own subtree. When A is dragged onto C in A/B/C, the walk up from C
  // meets B and then A, which is the dragged item.
  for (QTreeWidgetItem* up = drop; up != nullptr; up = up->parent()) {
    if (up == dragged) {
      ShowInfoMessage(kCannotMoveText, folder->name().c_str(), node->name().c_str());
      setCurrentItem(dragged);
      return;
    }
  }
  const int check = CheckLibraryNode(node, false, rootId_);
  if (check < 0) {
    ShowCheckResult(node, check);
    return;
  }
  setCurrentItem(drop);
  // Asked while the item is still outside the target, so it cannot clash with its own name.
  const std::string name = UniqueName(drop, node->name());
  if (name != node->name()) {
    dragged->setText(0, QString::fromStdString(name));
    node->SetName(name);
  }
  // The item moves with its descendants and their nodes.
  QTreeWidgetItem* from = dragged->parent();
  // The item has to leave its old parent first, because Qt's addChild ignores an item that still
  // has one.
  from->takeChild(from->indexOfChild(dragged));
  drop->addChild(dragged);
  node->parentId = folder->nodeId;
  SortChildren(drop);
  drop->setExpanded(true);
  setCurrentItem(dragged);
  UpdateLibraryRecord(node, kUpdateAll);
  ReleaseLibraryLocks();
}

// The earlier hits are dropped before the dialog opens, so cancelling it also leaves nothing for
// SearchNext.
void LibraryTreeCtrl::Search() {
  results_.clear();
  nextResult_ = -1;
  if (host_ != nullptr) host_->EnableButton(kSearchNextButton, false);
  std::string pattern;
  bool current = false;
  if (!RunLibrarySearchDialog(HWND(this), &pattern, &current)) return;
  SearchFor(pattern, current);
}

// Collects all hits at once, the starting folder included, and selects the first. SearchNext is
// enabled only from two hits on.
void LibraryTreeCtrl::SearchFor(const std::string& pattern, bool currentFolderOnly) {
  results_.clear();
  nextResult_ = -1;
  QTreeWidgetItem* start = currentFolderOnly ? TargetFolder() : root_;
  if (start == nullptr) start = root_;
  if (start == nullptr) return;
  std::vector<QTreeWidgetItem*> stack{start};
  while (!stack.empty()) {
    QTreeWidgetItem* item = stack.back();
    stack.pop_back();
    LibraryTreeNode* node = NodeOf(item);
    if (node != nullptr && LibraryNameMatches(pattern, item == root_ ? node->name() : TextOf(item)))
      results_.push_back(item);
    // Pushed in reverse so that the topmost child is popped first. The hits thus come in the order
    // in which the tree shows them.
    for (int i = item->childCount() - 1; i >= 0; --i) stack.push_back(item->child(i));
  }
  if (results_.empty()) return;
  setCurrentItem(results_[0]);
  scrollToItem(results_[0]);
  if (results_.size() >= 2) {
    nextResult_ = 1;
    if (host_ != nullptr) host_->EnableButton(kSearchNextButton, true);
  }
}

// With three hits SearchFor shows the first and two calls show the others. The second call raises
// nextResult_ to 3, which equals the count, so it clears the list and disables the button. Further
// calls then change nothing in the selection.
void LibraryTreeCtrl::SearchNext() {
  if (nextResult_ >= 0 && nextResult_ < static_cast<int>(results_.size())) {
    QTreeWidgetItem* item = results_[static_cast<size_t>(nextResult_)];
    setCurrentItem(item);
    scrollToItem(item);
    if (++nextResult_ < static_cast<int>(results_.size())) return;
  }
  results_.clear();
  nextResult_ = -1;
  if (host_ != nullptr) host_->EnableButton(kSearchNextButton, false);
}

// Without a node the buttons keep their state. The preview button stays enabled while the preview
// is shown, whatever is selected, and otherwise only for a document without the package flag.
void LibraryTreeCtrl::UpdateViewButtons(QTreeWidgetItem* item) {
  if (host_ == nullptr) return;
  LibraryTreeNode* node = NodeOf(item);
  if (node == nullptr) return;
  if (node->isDocument() && node->document != nullptr) {
    host_->EnableButton(kPropertiesButton, true);
    host_->EnableButton(kOpenButton, true);
    host_->EnableButton(kPreviewButton, previewShown_ || !node->document->packageFlag());
    host_->EnableButton(kAddFolderButton, false);
    host_->EnableButton(kDeleteButton, true);
    host_->EnableButton(kRenameButton, true);
  } else {
    host_->EnableButton(kPropertiesButton, false);
    host_->EnableButton(kOpenButton, false);
    host_->EnableButton(kPreviewButton, previewShown_);
    host_->EnableButton(kSearchButton, true);
    host_->EnableButton(kAddFolderButton, true);
    host_->EnableButton(kDeleteButton, item != root_);
    host_->EnableButton(kRenameButton, item != root_);
  }
}

// A document draws its own icon and fills the label; for folders and the root both are done here.
// False means there was nothing to draw.
bool LibraryTreeCtrl::DrawSelectionInfo(QPainter& painter, int x, int y, QLabel* label) {
  QTreeWidgetItem* item = currentItem();
  LibraryTreeNode* node = NodeOf(item);
  if (node == nullptr) return false;
  if (node->document != nullptr) return node->document->DrawIcon(painter, x, y, label);
  const QIcon& icon = item == root_ ? images_[5] : images_[0];
  if (label != nullptr)
    label->setText(item == root_ ? QString::fromStdString(Caption()) : QString::fromLocal8Bit(GetText(kFolderWordText)));
  painter.drawPixmap(x, y, icon.pixmap(32, 32));
  return true;
}

LRESULT LibraryTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const bool ours = message == kLibraryKeyMessage || message == kLibraryServerClosedMessage ||
                    message == kLibraryDocumentLoadedMessage || message == kLibraryDocumentOpenedMessage;
  if (!ours) return DefWindowProc(HWND(this), message, wParam, lParam);
  // One of these message numbers without the tag is dropped, because its wParam would otherwise be
  // taken for a document pointer.
  if (lParam != kLibraryMessageTag) return 0;
  if (message == kLibraryKeyMessage) {
    if ((host_ != nullptr && host_->Closing()) || editing_ || oleDrag_ != 0 || dragging_) return 0;
    switch (wParam) {
      case 0:
        // A clipboard class above 0 is enough for a plain paste, while a paste with true needs one
        // above 1.
        if (ClassifyClipboard() > 0) PasteDocument(false);
        break;
      case 1:
        if (ClassifyClipboard() > 1) PasteDocument(true);
        break;
      case 2:
        if (QTreeWidgetItem* item = currentItem())
          ShowContextMenu(viewport()->mapToGlobal(visualItemRect(item).bottomLeft()));
        break;
      default: break;
    }
    return 0;
  }
  OnDocumentMessage(message, reinterpret_cast<LibraryDocument*>(wParam));
  return 0;
}

// While the window closes, keys are swallowed. F2, F3 and F5 are also swallowed during an edit or
// a drag, whereas the other keys then go on to Qt. Refresh in particular must not run then, as it
// would delete the item in use.
void LibraryTreeCtrl::keyPressEvent(QKeyEvent* event) {
  if (host_ != nullptr && host_->Closing()) return;
  const bool busy = editing_ || dragging_ || oleDrag_ != 0;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!editing_) {
        OpenDocument();
        return;
      }
      break;
    case Qt::Key_Escape:
      // The drag flags are cleared and the key is still passed on to Qt.
      oleDrag_ = 0;
      dragging_ = false;
      break;
    case Qt::Key_Insert:
      if (!busy) {
        InsertDocument();
        return;
      }
      break;
    case Qt::Key_Delete:
      if (!busy && currentItem() != nullptr && currentItem() != root_) {
        Delete();
        return;
      }
      break;
    case Qt::Key_F2:
      if (!busy) Rename();
      return;
    case Qt::Key_F3:
      if (!busy) SearchNext();
      return;
    case Qt::Key_F5:
      if (!busy) Refresh();
      return;
    default: break;
  }
  QTreeWidget::keyPressEvent(event);
}

void LibraryTreeCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
      // The item is selected before the menu opens, because the commands work on the current item.
      setCurrentItem(item);
      ShowContextMenu(event->globalPosition().toPoint() + QPoint(5, 5));
    }
    return;
  }
  QTreeWidget::mousePressEvent(event);
}

// Only documents are opened here; on a folder Qt's own handling of the double click applies.
void LibraryTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  LibraryTreeNode* node = NodeOf(item);
  if (node != nullptr && node->isDocument()) {
    setCurrentItem(item);
    OpenDocument();
    return;
  }
  QTreeWidget::mouseDoubleClickEvent(event);
}

void LibraryTreeCtrl::startDrag(Qt::DropActions actions) {
  QTreeWidgetItem* item = currentItem();
  if (item == nullptr || item == root_ || editing_) return;
  dragging_ = true;
  // Qt runs the whole drag inside this call and returns after the drop or the cancel, so dragging_
  // covers all of it. dropEvent clears the flag earlier, before it moves the item.
  QTreeWidget::startDrag(actions);
  dragging_ = false;
}

QTreeWidgetItem* LibraryTreeCtrl::FolderAt(const QPoint& point) const {
  QTreeWidgetItem* item = itemAt(point);
  LibraryTreeNode* node = NodeOf(item);
  return node != nullptr && !node->isDocument() ? item : nullptr;
}

// Without Ctrl the effect is a move, with Ctrl a copy, and with Ctrl and Shift a link. The link
// needs bit 2 in the class: class 3 gives a link, class 1 gives no effect at all.
Qt::DropAction LibraryTreeCtrl::ExternalEffect(Qt::KeyboardModifiers keys) const {
  if (dropClass_ <= 0) return Qt::IgnoreAction;
  if (!(keys & Qt::ControlModifier)) return Qt::MoveAction;
  if (!(keys & Qt::ShiftModifier)) return Qt::CopyAction;
  return (dropClass_ & 2) ? Qt::LinkAction : Qt::IgnoreAction;
}

void LibraryTreeCtrl::dragEnterEvent(QDragEnterEvent* event) {
  if (event->source() == this) {
    event->acceptProposedAction();
    return;
  }
  // The data is classified once on entry, and later moves and the drop reuse dropClass_. The
  // effect is worked out anew each time, since the keys may change on the way.
  dropClass_ = ClassifyLibraryData(event->mimeData());
  dropEffect_ = ExternalEffect(event->modifiers());
  oleDrag_ = dropEffect_ == Qt::IgnoreAction ? 0 : 1;
  if (dropEffect_ == Qt::IgnoreAction) {
    event->ignore();
    return;
  }
  event->setDropAction(dropEffect_);
  event->accept();
}

void LibraryTreeCtrl::dragMoveEvent(QDragMoveEvent* event) {
  if (event->source() == this) {
    event->acceptProposedAction();
    return;
  }
  dropEffect_ = ExternalEffect(event->modifiers());
  if (dropEffect_ == Qt::IgnoreAction) {
    event->ignore();
    return;
  }
  // Over a document or empty space the last folder is kept, and dropEvent uses it as the target.
  if (QTreeWidgetItem* folder = FolderAt(event->position().toPoint())) dropHighlight_ = folder;
  event->setDropAction(dropEffect_);
  event->accept();
}

void LibraryTreeCtrl::dragLeaveEvent(QDragLeaveEvent* event) {
  oleDrag_ = 0;
  dropHighlight_ = nullptr;
  QTreeWidget::dragLeaveEvent(event);
}

void LibraryTreeCtrl::dropEvent(QDropEvent* event) {
  if (event->source() == this) {
    // Moving inside the tree is the tree's own business, never Qt's item move.
    QTreeWidgetItem* dragged = currentItem();
    QTreeWidgetItem* drop = itemAt(event->position().toPoint());
    // Qt's startDrag removes the dragged rows when a drag ends as a move. Reporting no action
    // prevents that, as MoveItem puts the item in its new place itself.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    dragging_ = false;
    MoveItem(dragged, drop);
    return;
  }
  oleDrag_ = 0;
  QTreeWidgetItem* target = dropHighlight_ != nullptr ? dropHighlight_ : FolderAt(event->position().toPoint());
  dropHighlight_ = nullptr;
  const Qt::DropAction effect = ExternalEffect(event->modifiers());
  if (target == nullptr || effect == Qt::IgnoreAction) {
    event->ignore();
    return;
  }
  setCurrentItem(target);
  // The program comes to the front over the one the drop came from, restored
  // when it was minimised, before the paste may ask anything.
  if (HWND main = GetMainFrameWindow()) SendMessage(main, kFrontMessage, kFrontWParam, kFrontLParam);
  // A file dropped from a file manager is copied into the library whatever the
  // effect: the manager never deletes the file it offered.
  const bool stored = PasteData(event->mimeData(), effect == Qt::LinkAction) == 1;
  // A move is reported as a copy, so that the source has no reason to delete its original.
  event->setDropAction(effect == Qt::LinkAction ? Qt::LinkAction : Qt::CopyAction);
  if (stored)
    event->accept();
  else
    event->ignore();
}

QWidget* LibraryLabelDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
  QTreeWidgetItem* item = tree_->itemFromIndex(index);
  // Returning no editor makes Qt drop the edit.
  if (!tree_->BeginLabelEdit(item)) return nullptr;
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(kLabelLength);
  // Escape closes the editor with RevertModelCache and without calling setModelData, so the cancel
  // is caught here. The connection serves one editor only; otherwise each edit would add another
  // one.
  connect(this, &QAbstractItemDelegate::closeEditor, tree_,
          [tree = tree_](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
            if (hint == QAbstractItemDelegate::RevertModelCache) tree->CancelLabelEdit();
          },
          Qt::SingleShotConnection);
  return editor;
}

// Writes nothing to the model itself: EndLabelEdit sets either the new or the old label. It may
// also reload the tree, so item and index must not be used after the call.
void LibraryLabelDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  QTreeWidgetItem* item = tree_->itemFromIndex(index);
  if (line == nullptr || item == nullptr) return;
  tree_->EndLabelEdit(item, line->text().toStdString());
}
