// The tree's document commands: inserting, pasting and dropping documents,
// opening them, their properties, and the preview.

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>

#include "core/busy_windows.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "oledocs/library/library_tree_ctrl.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kCannotCreateText = 42051;
constexpr int kCannotOpenText = 42053;
constexpr int kPreviewClosedText = 42047;
constexpr int kPreviewOpenText = 42048;
constexpr int kDocumentChangedText = 42078;
constexpr int kDocumentGoneText = 42080;
constexpr int kDocumentMadePrivateText = 42085;

}  // namespace

// Asks for the new document's details and hands them to CreateDocument, which makes the new item
// current; that is why OpenDocument, which works on the current item, opens the right one.
void LibraryTreeCtrl::InsertDocument() {
  LibraryInsertChoice choice;
  if (!RunLibraryInsertDialog(HWND(window()), &choice, LibraryGroupMode())) return;
  QTreeWidgetItem* folder = TargetFolder();
  if (currentItem() != nullptr && !CheckTargetFolder(folder)) return;
  // Must be set just before CreateDocument, which reads it for the new document and then resets
  // it.
  pendingOwner_ = choice.owner;
  if (CreateDocument(choice) != 0 && choice.openAfter) OpenDocument();
}

// Makes the document first, then its node, then the stored record, and adds the tree item last.
// Returns the new node id, or 0 after a message when either the document or its record could not
// be made.
int LibraryTreeCtrl::CreateDocument(const LibraryInsertChoice& choice) {
  const int32_t id = NewLibraryNodeId();
  WaitCursorOn();
  auto document = std::make_unique<LibraryDocument>(id, Notifier(), pendingOwner_, false,
                                                    choice.fromFile && choice.link);
  document->SetName(choice.name);
  int made = 0;
  if (choice.fromFile)
    made = choice.link ? document->CreateLinkToFile(choice.file) : document->CreateFromFile(choice.file);
  else
    made = document->CreateNew(choice.templatePath);
  // Reset before the result is examined, so that a failed insertion does not pass its owner on to
  // a later paste.
  pendingOwner_ = kLibraryPublicOwner;
  WaitCursorOff();
  if (made == 0) {
    ShowInfoMessage(kCannotCreateText);
    return 0;
  }
  QTreeWidgetItem* folder = TargetFolder();
  LibraryTreeNode* parent = NodeOf(folder);
  auto node = std::make_unique<LibraryTreeNode>();
  node->nodeId = id;
  node->parentId = parent->nodeId;
  node->level = static_cast<int16_t>(parent->level + 1);
  node->nodeType = kLibraryDocumentNode;
  // Read before the move below, after which the local document pointer is null.
  const bool link = document->linkFlag();
  node->document = std::move(document);
  node->SetName(UniqueName(folder, choice.name.empty() ? node->document->GetDisplayName() : choice.name));
  // A document whose record could not be written is not shown, nor kept.
  if (InsertLibraryRecord(node.get()) != 1) {
    node->document->Release(true, false, true);
    ShowInfoMessage(kCannotCreateText);
    return 0;
  }
  QTreeWidgetItem* item = AddItem(folder, std::move(node), link ? 4 : 2);
  // Sorting follows the final, unique name; the item is made current afterwards, so it is selected
  // in its sorted place.
  SortChildren(folder);
  folder->setExpanded(true);
  setCurrentItem(item);
  return id;
}

// Does for clipboard or other offered data what CreateDocument does for a dialog choice, but
// returns 1 rather than the id, and lets the user edit the proposed name at once.
int LibraryTreeCtrl::PasteData(const QMimeData* data, bool link) {
  QTreeWidgetItem* folder = TargetFolder();
  if (folder == nullptr || data == nullptr) return 0;
  if (currentItem() != nullptr && !CheckTargetFolder(folder)) return 0;
  const int32_t id = NewLibraryNodeId();
  auto document = std::make_unique<LibraryDocument>(id, Notifier(), pendingOwner_, false, link);
  WaitCursorOn();
  bool made = false;
  if (link) {
    const int result = document->CreateLinkFromData(data);
    // This result ends the paste without a message, unlike the failures below. Of the other
    // results, 0 and 1 both count as a link that was made.
    if (result == 2) {
      WaitCursorOff();
      return 0;
    }
    made = result == 0 || result == 1;
  } else {
    made = document->CreateFromData(data) != 0;
  }
  if (!made) {
    WaitCursorOff();
    ShowInfoMessage(kCannotCreateText);
    return 0;
  }
  LibraryTreeNode* parent = NodeOf(folder);
  auto node = std::make_unique<LibraryTreeNode>();
  node->nodeId = id;
  node->parentId = parent->nodeId;
  node->level = static_cast<int16_t>(parent->level + 1);
  node->nodeType = kLibraryDocumentNode;
  const std::string proposed = document->GetDisplayName();
  const bool isLink = document->linkFlag();
  node->document = std::move(document);
  node->SetName(UniqueName(folder, proposed));
  if (InsertLibraryRecord(node.get()) != 1) {
    node->document->Release(true, false, true);
    WaitCursorOff();
    ShowInfoMessage(kCannotCreateText);
    return 0;
  }
  QTreeWidgetItem* item = AddItem(folder, std::move(node), isLink ? 4 : 2);
  folder->setExpanded(true);
  setCurrentItem(item);
  // The order is left for later because the edit started below may still change the name that the
  // item is sorted by.
  sortPending_ = true;
  WaitCursorOff();
  if (isVisible()) editItem(item);
  return 1;
}

void LibraryTreeCtrl::PasteDocument(bool link) {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data != nullptr) PasteData(data, link);
}

void LibraryTreeCtrl::UpdatePasteCommand() {
  if (host_ != nullptr) host_->EnableButton(kPasteButton, ClassifyClipboard() > 0);
}

void LibraryTreeCtrl::UpdatePasteLinkCommand() {
  // Linking needs a higher class than pasting: a result of 1 enables Paste alone, and 2 enables
  // both buttons.
  if (host_ != nullptr) host_->EnableButton(kPasteLinkButton, ClassifyClipboard() > 1);
}

void LibraryTreeCtrl::OpenDocument() {
  LibraryTreeNode* node = NodeOf(currentItem());
  if (node == nullptr || !node->isDocument() || node->document == nullptr) return;
  // Compares the node with its stored state before opening. Values from 0x10000 up mean that the
  // document is gone, and the made-private flag also stops here; other differences do not prevent
  // opening.
  const uint32_t flags = CompareLibraryNode(node);
  if (flags >= 0x10000) {
    AskRefresh(kDocumentGoneText, node->name());
    return;
  }
  if (flags & kCompareMadePrivate) {
    AskRefresh(kDocumentMadePrivateText, node->name());
    return;
  }
  WaitCursorOn();
  std::string reason;
  const int result = node->document->Open(&reason);
  WaitCursorOff();
  if (result != 0) {
    // A failed open must not leave the record locked. A missing key is passed over without a
    // message, while other errors are reported.
    node->document->UnlockDocumentRecord();
    if (result != rm::kStatusKeyNotFound) ShowInfoMessage(kCannotOpenText);
  }
}

void LibraryTreeCtrl::OnDocumentMessage(UINT message, LibraryDocument* document) {
  // The document is looked up among the tree's items before it is used, so a message that arrives
  // after its removal has no effect.
  QTreeWidgetItem* item = ItemOfDocument(document);
  if (item == nullptr) return;  // a document the tree no longer has
  LibraryTreeNode* node = NodeOf(item);
  if (message == kLibraryDocumentLoadedMessage) {
    // Loading a document that is not selected changes nothing on show, so the frame is told only
    // about the current item.
    if (host_ != nullptr && item == currentItem()) host_->SelectionChanged();
  } else if (message == kLibraryDocumentOpenedMessage) {
    CalendarDate date;
    ClockTime time;
    CurrentDateTime(&date, &time);
    document->SetAccessed(date, time);
    // The new access time is stored only if the check passes; otherwise it stays in the document
    // in memory. The locks are released right after the update.
    if (CheckLibraryNode(node, false, rootId_) == 0) {
      UpdateLibraryRecord(node, kUpdateAccessed);
      ReleaseLibraryLocks();
    }
  } else if (message == kLibraryServerClosedMessage) {
    // While the library closes its documents, their servers' closing messages need no refresh of
    // the selection or preview.
    if (host_ != nullptr && host_->Closing()) return;
    document->OnServerClosed();
    if (host_ != nullptr) host_->SelectionChanged();
  }
}

void LibraryTreeCtrl::DocumentProperties() {
  QTreeWidgetItem* item = currentItem();
  LibraryTreeNode* node = NodeOf(item);
  if (node == nullptr || !node->isDocument() || node->document == nullptr) return;
  // Compares the node with its stored state and offers a refresh if it differs. Here any
  // difference stops the command, whereas OpenDocument stops for certain ones only.
  auto unchanged = [&] {
    const uint32_t flags = CompareLibraryNode(node);
    if (flags >= 0x10000) return AskRefresh(kDocumentGoneText, node->name()), false;
    if (flags != 0) return AskRefresh(kDocumentChangedText, node->name()), false;
    return true;
  };
  if (!unchanged()) return;
  LibraryPropertiesResult result;
  if (!RunLibraryPropertiesDialog(HWND(window()), *this, item, &result)) return;
  // Compared again because the record may have changed while the dialog was open; saving without
  // this would overwrite the other change.
  if (!unchanged()) return;
  if (!result.nameChanged && !result.ownerChanged) return;
  // The check precedes any change to the node, so a refusal leaves the name and owner in memory as
  // they were.
  const int check = CheckLibraryNode(node, false, rootId_);
  if (check < 0) {
    ShowCheckResult(node, check);
    return;
  }
  if (result.nameChanged) {
    node->SetName(result.name);
    item->setText(0, QString::fromStdString(node->name()));
    SortChildren(item->parent());
  }
  if (result.ownerChanged) node->document->setOwner(result.owner);
  UpdateLibraryRecord(node, kUpdateAll);
  ReleaseLibraryLocks();
}

// Switches between the two states of previewShown_. Opening needs a selected document, but closing
// works with any selection, so the pane can still be put away after a folder is selected.
void LibraryTreeCtrl::PreviewDocument() {
  LibraryTreeNode* node = NodeOf(currentItem());
  if (previewShown_) {
    if (host_ != nullptr) {
      host_->CollapsePreview();
      host_->SetButtonText(kPreviewButton, GetText(kPreviewClosedText));
    }
    previewShown_ = false;
    // Once the pane is closed, the button depends on the selection again: it stays enabled for a
    // document whose package flag is not set.
    if (host_ != nullptr)
      host_->EnableButton(kPreviewButton, node != nullptr && node->document != nullptr &&
                                              !node->document->packageFlag());
    return;
  }
  if (node == nullptr || node->document == nullptr) return;
  if (host_ != nullptr) {
    host_->ExpandPreview();
    host_->SetButtonText(kPreviewButton, GetText(kPreviewOpenText));
  }
  previewShown_ = true;
  // Makes the frame redraw the selection's details and the preview now that the pane is visible.
  if (host_ != nullptr) host_->SelectionChanged();
}

void LibraryTreeCtrl::ShowContextMenu(const QPoint& screen) {
  const ResourceModule* module = LibraryModule();
  if (module == nullptr) return;
  const auto bytes = module->Find(ResourceId(RT_MENU), ResourceId(kLibraryContextMenu));
  const std::optional<MenuTemplate> menu = bytes ? ParseMenuTemplate(*bytes) : std::nullopt;
  if (!menu || menu->items.empty()) return;
  // The popup is built from the first entry of the menu resource; a missing, unreadable or empty
  // resource shows no menu at all.
  std::unique_ptr<QMenu> popup(BuildPopupMenu(menu->items.front(), HWND(this)));
  if (popup == nullptr) return;
  LibraryTreeNode* node = NodeOf(currentItem());
  const bool document = node != nullptr && node->isDocument();
  const bool folder = node != nullptr && !document;
  EnableMenuItem(popup.get(), kLibraryAddFolder, folder);
  // The root folder can be neither renamed nor deleted, though folders can be added to it.
  EnableMenuItem(popup.get(), kLibraryRename, node != nullptr && currentItem() != root_);
  EnableMenuItem(popup.get(), kLibraryDelete, node != nullptr && currentItem() != root_);
  EnableMenuItem(popup.get(), kLibrarySearchNext, searchNextEnabled());
  // Stricter than the Paste buttons, which follow the clipboard alone: the menu also requires the
  // selected item to be a folder.
  EnableMenuItem(popup.get(), kLibraryPasteDocument, folder && ClassifyClipboard() > 0);
  EnableMenuItem(popup.get(), kLibraryPasteLink, folder && ClassifyClipboard() > 1);
  EnableMenuItem(popup.get(), kLibraryOpenDocument, document);
  EnableMenuItem(popup.get(), kLibraryProperties, document);
  EnableMenuItem(popup.get(), kLibraryPreview,
                 document && node->document != nullptr && !node->document->packageFlag());
  const UINT command = TrackPopupMenu(popup.get(), screen.x(), screen.y(), HWND(this), false);
  // A value without a case in RunCommand, such as 0, does nothing.
  RunCommand(static_cast<int>(command));
}

// Shared by the form's buttons and the context menu. A new button command needs a case here and an
// entry in the button table of CDylTreeView's constructor.
void LibraryTreeCtrl::RunCommand(int command) {
  switch (command) {
    case kLibraryInsertDocument: InsertDocument(); break;
    case kLibraryAddFolder: AddFolder(); break;
    case kLibraryPasteDocument: PasteDocument(false); break;
    case kLibraryPasteLink: PasteDocument(true); break;
    case kLibraryOpenDocument: OpenDocument(); break;
    case kLibraryProperties: DocumentProperties(); break;
    case kLibraryPreview: PreviewDocument(); break;
    case kLibrarySearch: Search(); break;
    case kLibrarySearchNext: SearchNext(); break;
    case kLibraryDelete: Delete(); break;
    case kLibraryRename: Rename(); break;
    default: break;
  }
}
