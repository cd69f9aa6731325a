#pragma once
// The tree of the company library window: one item per folder and document,
// each carrying its LibraryTreeNode, and every command on the tree's structure
// (root, refresh, folders, renaming, deleting, moving, searching) and on its
// documents (inserting, pasting, dropping, opening, properties, preview). Before
// each change it checks the stored records for another user's change and offers
// a refresh.

#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "oledocs/library/library_document.h"
#include "oledocs/library/library_tree_records.h"
#include "platform/ui/window_messages.h"

class QLabel;
class ResourceModule;
class QMimeData;

// The library's private messages to the tree (lParam kLibraryMessageTag).
inline constexpr UINT kLibraryKeyMessage = 0x410;  // wParam 0 paste, 1 paste link, 2 context menu

// The tree view's buttons and commands.
enum LibraryCommand : int {
  kLibraryInsertDocument = 34709,
  kLibraryAddFolder = 34710,
  kLibraryPasteDocument = 34711,
  kLibraryPasteLink = 34712,
  kLibraryOpenDocument = 34713,
  kLibraryProperties = 34714,
  kLibraryPreview = 34715,
  kLibrarySearch = 34716,
  kLibrarySearchNext = 34718,
  kLibraryDelete = 34719,
  kLibraryRename = 34720,
};
enum LibraryButton : int {
  kRenameButton = 3,
  kDeleteButton = 4,
  kPropertiesButton = 5,
  kPreviewButton = 1005,
  kOpenButton = 1006,
  kPasteButton = 1010,
  kPasteLinkButton = 1011,
  kSearchButton = 1012,
  kInsertButton = 1013,
  kCloseButton = 1014,
  kIconField = 1015,
  kTypeText = 1016,
  kSearchNextButton = 1017,
  kAddFolderButton = 1308,
};

// What the tree needs of its window: the caption, the closing state, the
// preview pane and the view's buttons.
class LibraryHost {
 public:
  virtual ~LibraryHost() = default;
  virtual std::string Caption() const = 0;
  virtual bool Closing() const = 0;
  virtual void CollapsePreview() = 0;
  virtual void ExpandPreview() = 0;
  virtual void EnableButton(int id, bool enable) = 0;
  virtual void SetButtonText(int id, const std::string& text) = 0;
  // The selection or a document changed: the preview and the selection info.
  virtual void SelectionChanged() = 0;
};

// The choices of the Insert New Document dialog.
struct LibraryInsertChoice {
  bool fromFile = true;
  bool link = false;
  std::string file;          // a file to insert or link
  std::string templatePath;  // a new document: the template it copies
  std::string name;
  std::string owner = kLibraryPublicOwner;
  bool openAfter = true;
};

// "*" any run of characters, "?" one character, without regard to case.
bool LibraryNameMatches(const std::string& pattern, const std::string& name);

// The tree's images by their place in it (closed and open folder, document, open
// document, linked document, the root), bitmaps of the program's own module
// (LibraryModule below).
inline constexpr int kLibraryImageCount = 6;
inline constexpr int kLibraryImageBitmaps[kLibraryImageCount] = {143, 144, 147, 149, 132, 135};
// The Insert New Document dialog's result pictures by its picture mode (new
// document, document from a file, link to a file), 45 x 55 pixels.
inline constexpr int kLibraryResultBitmaps[3] = {138, 140, 141};

class LibraryTreeCtrl : public QTreeWidget, public MessageHandler, public LibraryTreeTarget {
  Q_OBJECT

 public:
  explicit LibraryTreeCtrl(QWidget* parent = nullptr, LibraryHost* host = nullptr);
  ~LibraryTreeCtrl() override;

  // Opens files 26 and 5 and builds the library (the root made when there is none).
  bool Create();
  void Refresh();
  bool CloseAllDocuments();

  // Structure.
  void AddFolder();
  void Rename();
  void Delete();
  void Search();
  void SearchFor(const std::string& pattern, bool currentFolderOnly);
  void SearchNext();
  bool searchNextEnabled() const { return nextResult_ >= 0; }
  // An internal drag of `dragged` released over `drop`.
  void MoveItem(QTreeWidgetItem* dragged, QTreeWidgetItem* drop);
  bool BeginLabelEdit(QTreeWidgetItem* item);
  // The edit ended with `text`: whether the item now shows it.
  bool EndLabelEdit(QTreeWidgetItem* item, const std::string& text);
  void CancelLabelEdit();

  // Documents.
  void InsertDocument();
  int CreateDocument(const LibraryInsertChoice& choice);  // the node id or 0
  int PasteData(const QMimeData* data, bool link);       // 1 or 0
  void PasteDocument(bool link);
  void OpenDocument();
  void DocumentProperties();
  void PreviewDocument();
  void UpdatePasteCommand();
  void UpdatePasteLinkCommand();
  bool previewShown() const { return previewShown_; }

  // The proposed name made unique among the folder's children.
  std::string UniqueName(QTreeWidgetItem* folder, const std::string& proposed) const;
  void UpdateViewButtons(QTreeWidgetItem* item);
  bool DrawSelectionInfo(QPainter& painter, int x, int y, QLabel* label);
  void ShowContextMenu(const QPoint& screen);
  // A command of menu 131, the view's buttons or the library menu.
  void RunCommand(int command);

  LibraryTreeNode* NodeOf(QTreeWidgetItem* item) const;
  QTreeWidgetItem* ItemOfDocument(const LibraryDocument* document) const;
  QTreeWidgetItem* rootItem() const { return root_; }
  int32_t rootId() const { return rootId_; }
  // Folder, folder open, document, (unused), link, root.
  QIcon Image(int index) const;
  LibraryHost* host() const { return host_; }
  void setHost(LibraryHost* host) { host_ = host; }
  // What a refresh message answered last; for the tests' dialogs too.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Loading.
  Item InsertRoot(std::unique_ptr<LibraryTreeNode> node) override;
  Item InsertChild(Item parent, std::unique_ptr<LibraryTreeNode> node, int image) override;
  void SortAll() override;
  std::string Caption() const override;
  std::unique_ptr<LibraryDocument> MakeDocument(const LibraryTreeRecord& record) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void startDrag(Qt::DropActions actions) override;

 private:
  friend class LibraryLabelDelegate;
  LibraryDocument::Notify Notifier();
  QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, std::unique_ptr<LibraryTreeNode> node, int image);
  QTreeWidgetItem* TargetFolder() const;
  bool CheckTargetFolder(QTreeWidgetItem* folder);
  // Shows the message of a check result or compare flags; Yes refreshes.
  void ShowCheckResult(LibraryTreeNode* node, int result);
  bool AskRefresh(int text, const std::string& name);
  QTreeWidgetItem* FindSibling(QTreeWidgetItem* folder, const std::string& text, QTreeWidgetItem* except) const;
  void SortChildren(QTreeWidgetItem* folder);
  void RemoveItem(QTreeWidgetItem* item);
  void ClearTree();
  void AfterLoad();
  void OnDocumentMessage(UINT message, LibraryDocument* document);
  Qt::DropAction ExternalEffect(Qt::KeyboardModifiers keys) const;
  QTreeWidgetItem* FolderAt(const QPoint& point) const;

  LibraryHost* host_ = nullptr;
  QTreeWidgetItem* root_ = nullptr;
  int32_t rootId_ = 0;
  bool filesOpen_ = false;
  bool editing_ = false;
  bool sortPending_ = false;
  bool deleting_ = false;
  bool dragging_ = false;
  int oleDrag_ = 0;
  int dropClass_ = 0;
  Qt::DropAction dropEffect_ = Qt::IgnoreAction;
  QTreeWidgetItem* dropHighlight_ = nullptr;
  bool previewShown_ = false;
  std::string oldLabel_;
  QTreeWidgetItem* editItem_ = nullptr;
  std::vector<QTreeWidgetItem*> results_;
  int nextResult_ = -1;
  std::string pendingOwner_ = kLibraryPublicOwner;
  QIcon images_[kLibraryImageCount];
};

// The label editor: at most 78 characters; its end goes through the tree's checks.
class LibraryLabelDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit LibraryLabelDelegate(LibraryTreeCtrl* tree) : QStyledItemDelegate(tree), tree_(tree) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  LibraryTreeCtrl* tree_;
};

// The program's own module (CRVWIN.res) with the library's form, menu and
// dialogs; the resource module gives their numbers to other screens. Null when
// it cannot be read.
inline constexpr const char* kLibraryModuleFile = "CRVWIN.res";
inline constexpr int kLibraryContextMenu = 131;
inline constexpr int kLibraryForm = 469;
const ResourceModule* LibraryModule();

// The last pattern of the search dialog, offered again.
std::string& LastLibrarySearch();
// Dialogs 143, 144 and 145 (library_dialogs.cpp). False when cancelled.
bool RunLibraryInsertDialog(HWND owner, LibraryInsertChoice* choice, bool groupMode);
bool RunLibrarySearchDialog(HWND owner, std::string* pattern, bool* currentFolderOnly);
struct LibraryPropertiesResult {
  std::string name;
  std::string owner;
  bool nameChanged = false;
  bool ownerChanged = false;
};
bool RunLibraryPropertiesDialog(HWND owner, LibraryTreeCtrl& tree, QTreeWidgetItem* item,
                                LibraryPropertiesResult* result);
// The folder's group mode (owners may be chosen while it is on).
bool LibraryGroupMode();
