#pragma once
// The E-mail window: an MDI child frame (CEmailWnd) with one view (CEmailView) of
// one document (CEmailDoc). The view shows the folder tree at the left and the
// messages of the selected folder at the right, under a view bar with the date
// filter, "Show Unread Only" and the message-kind filter. All mail work goes
// through the view's one mail store.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/base_documents.h"
#include "framework/base_view.h"
#include "mail/mail_store.h"

class CDocTemplate;
class EmailMessage;
class QCheckBox;
class QComboBox;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QPoint;
class QWidget;

inline constexpr int kEmailWindowCommand = 34605;
inline constexpr int kEmailListId = 33442;
inline constexpr int kEmailPlacementText = 6100;
inline constexpr int kEmailDateCombo = 34404;
inline constexpr int kEmailKindCombo = 33493;
inline constexpr int kEmailUnreadBox = 197;
// View messages: a list event relayed (wParam high word: the event), the current
// entry changed, and a reload of the store's folder.
inline constexpr UINT WM_EMAIL_LIST_EVENT = 0x401;
inline constexpr UINT WM_EMAIL_SHOW_ENTRY = 0x407;
inline constexpr UINT WM_EMAIL_RELOAD = 1097;
inline constexpr int kEmailRefreshCommand = 10334;

// E-mail commands of the view.
inline constexpr int kComposeCommand = 33405;
inline constexpr int kDeliverNowCommand = 33409;
inline constexpr int kDeleteMessagesCommand = 33421;
inline constexpr int kDecodeCommand = 33490;

class CEmailDoc : public CBaseOleDocument {
 public:
  CEmailDoc();
  const char* GetClassName() const override { return "CEmailDoc"; }
  bool OnNewDocument() override;
  int DateFilter() const { return GetListSetting(1); }
  int KindFilter() const { return GetListSetting(2); }
  void SetDateFilter(int command) { SetListSetting(command, 1); }
  void SetKindFilter(int command) { SetListSetting(command, 2); }
  bool unreadOnly = false;
  // The combos' items with their commands as item data, the document's choice
  // selected; the number of items.
  int FillDateCombo(QComboBox* combo) const;
  int FillKindCombo(QComboBox* combo) const;
};

class CEmailView : public CBaseView, public MailStoreHost {
 public:
  CEmailView();
  ~CEmailView() override;
  const char* RunTimeClassName() const override { return "CEmailView"; }

  CEmailDoc* GetEmailDocument() const;
  HWND GetListWindow() const { return list_; }
  MailStore* Store() const { return store_.get(); }
  QTreeWidget* FolderTree() const { return tree_; }
  QComboBox* DateCombo() const { return dateCombo_; }
  QCheckBox* UnreadBox() const { return unreadBox_; }

  int OnCreate() override;
  void OnInitialUpdate() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;
  int OnViewBarNotify(int code) override;
  int IsCommandEnabled(int command) override;
  int LayoutView(int width, int height) override;

  // Loads the selected folder again with the document's filters.
  void RefreshList();
  // The entry section follows the current Address Book entry.
  void ShowCurrentEntry();
  // Selects a folder item by its slot (0 to 9).
  void SelectFolderSlot(int slot);
  // The width of the folder tree, as the splitter gives it.
  int FolderTreeWidth() const;

  // MailStoreHost
  bool HasSelectedFolder() override;
  int SelectedFolderSlot(std::string* shortcutFilter) override;
  std::string SelectedFolderText() override;
  std::string CurrentEntryItemText() override;
  MailFilterChoices FilterChoices() override;
  ItemListState* MessageList() override;
  ItemNode** CurrentRow() override;
  void ListChanged() override;
  void SetCaption(const std::string& caption) override;
  HWND Window() override { return GetSafeHwnd(); }
  void ShowMessageScreen(EmailMessage& message, ItemNode* row) override;
  void* InsertFolderItem(void* parent, const std::string& label, int slot, const std::string& folderName) override;
  void UpdateFolderItem(void* item, const std::string& label, bool unread) override;
  void RemoveFolderItem(void* item) override;
  std::string SelectedFolderName() override;
  void* SelectedFolderItem() override;
  void SetSenderHeading(bool sentTo) override;

  // The tree item of a slot (0 to 9); null when the store has no such folder.
  QTreeWidgetItem* SlotItem(int slot) const;

  // Dragging message rows onto the tree's folders (a server store only): whether
  // the folder under a point of the tree's viewport takes them (it becomes the
  // drop target), the drop (moving, or copying with copy set), and the end of
  // the drag.
  bool QueryFolderDrop(QPoint point);
  bool DropOnFolder(QPoint point, bool copy);
  void ClearDropTarget();
  QTreeWidgetItem* DropTarget() const { return dropTarget_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void BuildViewBar();
  // The view bar's buttons follow the enabling table (the current message changes
  // with the list's clicks and keys).
  void UpdateBarButtons();
  void BuildFolderTree();
  void RunFilterCommand(int command);
  bool HasCurrentMessage();
  std::unique_ptr<MailStore> MakeStore();

  HWND list_;
  std::unique_ptr<MailStore> store_;
  QWidget* bar_ = nullptr;
  std::vector<std::pair<int, QWidget*>> barButtons_;
  QComboBox* dateCombo_ = nullptr;
  QComboBox* kindCombo_ = nullptr;
  QCheckBox* unreadBox_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QWidget* listHolder_ = nullptr;
  QTreeWidgetItem* slots_[10] = {};
  std::string entryAddress_ = " ";
  QTreeWidgetItem* dropTarget_ = nullptr;
  int previousWidth_ = 0;
  int pendingTreeWidth_ = 0;
};

class CEmailWnd : public CBaseMDIChildWnd {
 public:
  CEmailWnd();
  void ApplySavedPlacement();
};

// The template of the E-mail window (document template index 11).
CDocTemplate* CreateEmailTemplate(int resource);
// The open E-mail window's view; null when none.
CEmailView* OpenEmailView();
// The store of the open E-mail window; null when none is open or its store failed.
MailStore* CurrentMailStore();

// The data files the window reads while it is open: field values, entries, users
// and definitions. 0 when all opened; the ones opened are closed again otherwise.
int OpenEmailWindowFiles();
void CloseEmailWindowFiles(HWND list);

// The folder tree's width as the user left it (180 when none or 1 is stored).
int ReadFolderTreeWidth();
void WriteFolderTreeWidth(int width);

// The end of a drag of message rows (the list tells it): the drop highlight goes.
void EndEmailDrag();

// Opening a message: the E-mail Message screen, or the desktop's mail reader (an
// .eml file) when the preferences choose it. Tests put a screen of their own in
// the E-mail Message screen's place.
using EmailMessageScreen = std::function<void(HWND owner, EmailMessage& message)>;
void SetEmailMessageScreen(EmailMessageScreen screen);
