/*
 * Implements the E-mail window: a document with the filters, a view with the folder tree, the
 * message list and the bar of filters and buttons, and a frame. The view opens a mail store in
 * OnCreate and hands itself to it; selecting a folder or changing a filter ends in RefreshList,
 * which has the store load the selected folder. Commands from menus, buttons and the list meet in
 * OnCommand, while IsCommandEnabled decides what is greyed. The store may be missing when it could
 * not be opened, so the view's methods test for it before use.
 */
#include "mail/email_window.h"

#include <vector>

#include "oledocs/document_insert.h"
#include "mail/account_stores.h"
#include "mail/email_message_dialog.h"
#include "mail/email_print.h"
#include "mail/entry_mail.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <fstream>

#include "core/collation.h"
#include "core/error_report.h"
#include "core/programs.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "framework/data_window_operations.h"
#include "framework/frame_placement.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "data/id_counter.h"
#include "folders/access.h"
#include "platform/ui/cursors.h"
#include "mail/email_list.h"
#include "mail/entry_lookup.h"
#include "mail/email_message.h"
#include "mail/mail_layer.h"
#include "mail/maildir.h"
#include "mail/desktop_mail.h"
#include "mail/ecommerce.h"
#include "mail/imap_store.h"
#include "mail/maildir_store.h"
#include "mail/email_preferences.h"
#include "mail/mail_passwords.h"
#include "preferences/page_settings.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/document.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kFilterLabelText = 34308;
constexpr int kTitleText = 34606;          // "E-mail"
constexpr int kEntryInboxText = 33439;      // "Inbox"
constexpr int kPersonalFolderText = 33450;  // "Personal Folder"
constexpr int kPersonalInboxText = 33451;   // "Inbox"
constexpr int kNoEntryText = 33462;         // "No Address Book Entry"
constexpr int kErrorValueText = 33463;      // "Error0"
constexpr int kAllKindsText = 33443;        // "All"
constexpr int kTreeWidthValueText = 33467;
constexpr int kTreeWidthKeyText = 6101;
constexpr int kDefaultTreeWidth = 180;
constexpr int kServerFailedText = 34708;
constexpr int kLoginRefusedText = 34722;
constexpr int kProcessEcommerceCommand = 33500;
constexpr int kPrintMessageCommand = 10041;
constexpr int kFromHeadingText = 33444;     // "From"
constexpr int kSentToHeadingText = 34667;   // "Sent To"
constexpr int kUserLoggedInCode = 1035;
constexpr int kFolderReplacingCode = 1037;
constexpr int kFolderOpenedCode = 1042;
constexpr int kViewBarHeight = 30;
constexpr int kListMinimumWidth = 40;

struct ComboItem {
  int text;
  int command;
};
constexpr ComboItem kDateItems[] = {{33422, kShowAllDates}, {33423, kShowToday}, {33424, kShowYesterday},
                                    {33425, kShowThisWeek}, {33426, kShowThisMonth}};
constexpr ComboItem kKindItems[] = {{kAllKindsText, kShowAllMessages}, {33486, kShowInquiries},
                                    {33479, kShowOrders}, {33481, kShowCommerce}};

// While set, this takes the place of the built-in message dialog in ShowMessageScreen, unless the
// desktop's program does the reading.
EmailMessageScreen messageScreen;

// Relies on the date commands being numbered without gaps from kShowAllDates to kShowThisMonth;
// the kind commands are compared one by one instead.
bool IsDateCommand(int command) { return command >= kShowAllDates && command <= kShowThisMonth; }
bool IsKindCommand(int command) {
  return command == kShowInquiries || command == kShowOrders || command == kShowCommerce ||
         command == kShowAllMessages;
}

// Signals are blocked so that refilling does not look like a choice by the user. Each entry
// carries its command as data; a selection that is not among the items leaves the first entry
// showing.
int FillCombo(QComboBox* combo, const ComboItem* items, int count, int selected) {
  if (!combo) return 0;
  combo->blockSignals(true);
  combo->clear();
  for (int i = 0; i < count; ++i) combo->addItem(AnsiToQString(GetText(items[i].text)), items[i].command);
  const int index = combo->findData(selected);
  if (index >= 0) combo->setCurrentIndex(index);
  combo->blockSignals(false);
  return combo->count();
}

std::string TreeWidthKey() { return GetText(kTreeWidthKeyText); }

}  // namespace

void SetEmailMessageScreen(EmailMessageScreen screen) { messageScreen = std::move(screen); }

// Both a missing value and a stored 1 give the default of 180. One pixel is the least width the
// tree can be dragged to, so a tree closed that far comes back visible.
int ReadFolderTreeWidth() {
  const int stored = ReadRegistryDword(kUserScope, TreeWidthKey().c_str(), GetText(kTreeWidthValueText), 0);
  return stored <= 1 ? kDefaultTreeWidth : stored;
}

void WriteFolderTreeWidth(int width) {
  const std::string key = TreeWidthKey();
  WriteRegistryDword(kUserScope, key.c_str(), GetText(kTreeWidthValueText), width);
}

// Opens all four files or none, and returns nonzero on failure. Each success needs a matching
// CloseEmailWindowFiles.
int OpenEmailWindowFiles() {
  const DataFileNumber files[] = {kFieldValueFile, kEntryFile, kUsersFile, kDefinitionFile};
  for (size_t i = 0; i < std::size(files); ++i) {
    const char* owner = files[i] == kUsersFile ? GetUsersFileOwnerName() : "";
    if (OpenDataFile(files[i], 0, owner, 0, MainFileTable(), 0) != 0) {
      while (i-- > 0) CloseDataFile(files[i], MainFileTable());
      return 1;
    }
  }
  return 0;
}

void CloseEmailWindowFiles(HWND) {
  for (DataFileNumber file : {kEntryFile, kFieldValueFile, kUsersFile, kDefinitionFile}) CloseDataFile(file, MainFileTable());
}

// ---- Document --------------------------------------------------------------------------

CEmailDoc::CEmailDoc() {
  documentKind_ = kDocumentEmail;
  descriptionId_ = kEmailWindowCommand;
  listSettings_[0] = kShowAllDates;
  listSettings_[1] = kShowAllMessages;
}

bool CEmailDoc::OnNewDocument() {
  if (!CBaseOleDocument::OnNewDocument()) return false;
  buttons_ = {0, kComposeCommand, 33406, 33407, 33408, kDeliverNowCommand};
  viewBarBitmaps_[0] = 429;
  viewBarBitmaps_[1] = 430;
  viewBarBitmaps_[2] = 431;
  if (caption1_.empty()) caption1_ = ProgramString(kFilterLabelText);
  return true;
}

int CEmailDoc::FillDateCombo(QComboBox* combo) const {
  return FillCombo(combo, kDateItems, static_cast<int>(std::size(kDateItems)), DateFilter());
}

int CEmailDoc::FillKindCombo(QComboBox* combo) const {
  return FillCombo(combo, kKindItems, static_cast<int>(std::size(kKindItems)), KindFilter());
}

// ---- View --------------------------------------------------------------------------------

CEmailView::CEmailView() {
  SetViewKind(kKindEmail);
  // The event code travels in the high word of wParam and its detail in the low word; a zero
  // window in lParam stands for the view's own list.
  MapMessage(WM_EMAIL_LIST_EVENT, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    HWND list = HandleFromParam(static_cast<std::intptr_t>(lParam));
    FireListWindowEvent(HIWORD(wParam), list ? list : list_, 0, LOWORD(wParam), nullptr);
    return 0;
  });
  MapMessage(WM_EMAIL_SHOW_ENTRY, [this](WPARAM, LPARAM) -> LRESULT {
    ShowCurrentEntry();
    return 0;
  });
  MapMessage(WM_EMAIL_RELOAD, [this](WPARAM, LPARAM) -> LRESULT {
    if (store_) store_->Reload();
    return 0;
  });
  // Message rows may be dragged onto folders and Address Book entries.
  MapMessage(WM_LIST_QUERY_DRAG, [this](WPARAM, LPARAM) -> LRESULT { return store_ && HasCurrentMessage() ? 1 : 0; });
  MapMessage(WM_ACTIVATE_DATA_WINDOW, [this](WPARAM, LPARAM) -> LRESULT {
    ActivateDataWindow(GetSafeHwnd());
    return 1;
  });
  // Every command OnCommand runs answers through IsCommandEnabled, so that the
  // menus and buttons see it and grey it when it cannot run.
  std::vector<int> commands = {kComposeCommand, kDeliverNowCommand, kDeleteMessagesCommand, kDecodeCommand,
                               kMarkAsRead, kMarkAsUnread, 33406, 33407, 33408, 10026, kProcessEcommerceCommand,
                               kEmailRefreshCommand, kPrintMessageCommand, kShowLinkedEntryCommand,
                               kSaveToCurrentEntryCommand, kSaveToLinkedEntryCommand, kSaveAllCommand};
  for (const ComboItem& item : kDateItems) commands.push_back(item.command);
  for (const ComboItem& item : kKindItems) commands.push_back(item.command);
  for (int command : commands)
    MapUpdate(static_cast<UINT>(command), [this, command](CCmdUI* ui) { ui->Enable(IsCommandEnabled(command) != 0); });
}

CEmailView::~CEmailView() = default;

CEmailDoc* CEmailView::GetEmailDocument() const { return dynamic_cast<CEmailDoc*>(GetDocument()); }

// Returns -1 when the window cannot exist, but 0 when only the mail store failed: the window then
// stays open without a store and its mail commands are disabled.
int CEmailView::OnCreate() {
  if (CBaseView::OnCreate() == -1) return -1;
  if (OpenEmailWindowFiles() != 0) return -1;
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName("EmailSplitter");
  splitter_->setChildrenCollapsible(false);
  BuildFolderTree();
  listHolder_ = new QWidget(splitter_);
  splitter_->addWidget(tree_);
  splitter_->addWidget(listHolder_);
  // The panes go as narrow as the user drags them, so that the tree keeps its
  // share when the window gets small.
  tree_->setMinimumWidth(1);
  listHolder_->setMinimumWidth(1);
  // The list follows its pane wherever the splitter puts it.
  listHolder_->installEventFilter(this);
  // Only remembered here, as the view has no useful size yet; resizeEvent applies it.
  pendingTreeWidth_ = ReadFolderTreeWidth();
  // The list is created on the view and not inside the right pane, which is why LayoutView has to
  // place it over that pane.
  list_ = CreateEmailList(GetSafeHwnd());
  if (!list_) {
    // The files opened above must be given back, as creation ends here.
    CloseEmailWindowFiles(HWND());
    return -1;
  }
  // OpenEmailView finds the window through this slot, so it is filled before the store opens and
  // may need the view.
  SetWindowTableSlot(kKindEmail, GetSafeHwnd());
  MailLayer& layer = MailLayer::Instance();
  const std::string server = layer.account() ? layer.account()->imapHost : std::string();
  store_ = MakeStore();
  // Goes round again only after a refused login for which the user gave a new password. Every
  // round makes a new store, because an IMAP store receives its password when constructed.
  while (!store_->Open(this)) {
    // The user learns why the window shows no mail (a refused login, a server
    // that cannot be reached or not be trusted).
    const bool refused = store_->LoginRefused();
    if (store_->HasServerFolders())
      ShowErrorMessage(refused ? kLoginRefusedText : kServerFailedText, server, store_->LastError());
    store_.reset();
    // A refused password is not tried again: the user is asked for it, and may
    // cancel.
    if (!refused || !layer.AskPasswordAgain(GetSafeHwnd())) return 0;
    store_ = MakeStore();
  }
  // Reported only after a successful Open, so that a refused password is never taken for a working
  // one.
  if (store_->HasServerFolders()) layer.PasswordWorked();
  return 0;
}

// The IMAP store for an IMAP account, unless the E-mail preferences say to use
// the mail layer's own messages; the Maildir store otherwise.
std::unique_ptr<MailStore> CEmailView::MakeStore() {
  const MailAccount* account = MailLayer::Instance().account();
  const bool overridden = ReadSetting(UserRecordBuffer.bytes, kMaildirOverrideOffset, 2) != 0;
  std::unique_ptr<MailStore> store;
  if (account != nullptr && account->kind == MailAccountKind::kImap && !overridden) {
    // A password forgotten since the mail system started is asked again.
    MailLayer::Instance().EnsurePassword(GetSafeHwnd());
    // Without a known password the store gets an empty one, and the outcome of Open decides what
    // happens next.
    store = std::make_unique<ImapMailStore>(*account, LookUpMailPassword(account->name).value_or(std::string()));
  } else {
    store = std::make_unique<MaildirStore>();
  }
  // The user's other server accounts show beside the default one, each as a store
  // of its own; one whose password the user does not give is left out.
  std::vector<std::unique_ptr<ImapMailStore>> others;
  // The override also hides the other server accounts, and without a default account none are
  // added.
  if (account != nullptr && !overridden) {
    for (const MailAccount& other : ReadMailAccounts()) {
      if (other.name == account->name || other.kind != MailAccountKind::kImap) continue;
      std::optional<std::string> password = LookUpMailPassword(other.name);
      // An account without a user name has nobody to log in as, so no password is asked for and an
      // empty one is passed.
      if (!password && !other.imapUser.empty()) {
        // Held for this run; kept for good only once its server took it
        // (AccountStores::Open).
        password = AskMailPassword(GetSafeHwnd(), other.name);
        if (!password || password->empty()) continue;
        HoldMailPassword(other.name, *password);
      }
      others.push_back(std::make_unique<ImapMailStore>(other, password.value_or(std::string())));
    }
  }
  // The wrapper takes over the default store and the others. It has to be in place before the two
  // callbacks below are set, so that they are given to the store the view will use.
  if (!others.empty()) store = std::make_unique<AccountStores>(std::move(store), std::move(others));
  // An e-commerce message from a sender the user trusts is offered for import
  // before it opens (screen 474): processing posts the command, opening shows the
  // message, Cancel leaves it.
  store->SetCommerceOffer([this](EmailMessage& message) {
    // True tells the store not to open the message. An untrusted message gives false and opens as
    // usual; Cancel gives true, processing gives true, and the choice to open gives false.
    if (!IsTrustedEcommerceMessage(MailLayer::Instance().account(), message)) return false;
    int option = kProcessOption;
    if (!RunEcommerceMessageDialog(GetSafeHwnd(), message.GetOriginatorAddress(), &option)) return true;
    // Posted rather than sent, so that processing begins after the store has returned from its
    // attempt to open the message.
    if (option == kProcessOption) PostMessage(WM_COMMAND, kProcessEcommerceCommand, 0);
    return option == kProcessOption;
  });
  // Each message is linked to the entry its sender's address belongs to, or for
  // sent mail its recipients' addresses.
  store->SetEntryLinker([](EmailMessage& message, bool byRecipients) {
    std::string name;
    EntryKey key{};
    const std::string address = byRecipients ? message.FormatRecipientAddresses() : message.GetOriginatorAddress();
    if (FindEntryByEmailAddress(address, &name, &key)) {
      message.linkedEntry() = key;
      message.linkedEntryName() = name;
    } else {
      // An earlier link is wiped when no entry matches; IsCommandEnabled takes a non-empty name as
      // the sign of a link.
      message.linkedEntry() = EntryKey{};
      message.linkedEntryName().clear();
    }
  });
  return store;
}

// Makes the two fixed sections, the personal folder and the current entry, each with its inbox. An
// item keeps its slot number under UserRole and, once InsertFolderItem has filled it, its folder
// name under UserRole + 1.
void CEmailView::BuildFolderTree() {
  tree_ = new QTreeWidget(splitter_);
  tree_->setObjectName("EmailFolderTree");
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  auto item = [this](QTreeWidgetItem* parent, int text, int slot) {
    auto* made = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    made->setText(0, AnsiToQString(GetText(text)));
    made->setData(0, Qt::UserRole, slot);
    slots_[slot] = made;
    return made;
  };
  QTreeWidgetItem* personal = item(nullptr, kPersonalFolderText, kPersonalFolderSlot);
  item(personal, kPersonalInboxText, kInboxSlot);
  QTreeWidgetItem* entry = item(nullptr, kNoEntryText, kCurrentEntrySlot);
  item(entry, kEntryInboxText, kEntryInboxSlot);
  tree_->expandAll();
  // Message rows dragged from the list ask the folder under the mouse whether it
  // takes them; the tree keeps its own mouse and keys.
  SubclassQtControl(HWND(tree_->viewport()), [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
      case WM_DRAG_QUERY_DROP:
        return QueryFolderDrop(point) ? 1 : 0;
      case WM_DRAG_QUERY_CURSOR:
        // A negative key state means Ctrl is held: the drop will then copy, otherwise move. The
        // cursor and the drop below use the same test, so the picture tells what will happen.
        return reinterpret_cast<LRESULT>(
            LoadCursorResource(GetResourceModule(), ResourceId::Named(GetKeyState(VK_CONTROL) < 0 ? "HAND" : "HANDMOVE")));
      case WM_DRAG_DROP:
        DropOnFolder(point, GetKeyState(VK_CONTROL) < 0);
        return 0;
      default:
        return DefWindowProc(window, message, wParam, lParam);
    }
  });
  // Connected after the fixed items exist, so that building them loads nothing. From here on every
  // change of the current item reloads the list; a null item, as when the tree loses its
  // selection, does not.
  QObject::connect(tree_, &QTreeWidget::currentItemChanged, this,
                   [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                     if (now && now != before) RefreshList();
                   });
}

// The order matters: the bar must exist before LayoutView, which leaves room for it only then, and
// selecting the inbox comes last because it starts the first loading of messages.
void CEmailView::OnInitialUpdate() {
  CBaseView::OnInitialUpdate();
  if (auto* frame = dynamic_cast<CEmailWnd*>(GetParentFrame())) frame->ApplySavedPlacement();
  BuildViewBar();
  LayoutView(width(), height());
  if (store_) {
    SelectFolderSlot(kInboxSlot);
    ShowCurrentEntry();
  } else if (CEmailDoc* document = GetEmailDocument()) {
    // Without a store no folder sets the caption, so the plain window title is used.
    document->SetTitle(GetText(kTitleText));
  }
  if (list_ && list_.widget()) list_.widget()->setFocus();
}

void CEmailView::BuildViewBar() {
  // A second call leaves the existing bar alone.
  if (bar_) return;
  CEmailDoc* document = GetEmailDocument();
  bar_ = new QWidget(this);
  bar_->setObjectName("EmailViewBar");
  auto* layout = new QHBoxLayout(bar_);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(4);
  auto* dateLabel = new QLabel(AnsiToQString(ProgramString(kFilterLabelText)), bar_);
  dateCombo_ = new QComboBox(bar_);
  dateCombo_->setObjectName(QString::number(kEmailDateCombo));
  unreadBox_ = new QCheckBox(AnsiToQString(GetText(33420)), bar_);
  unreadBox_->setObjectName(QString::number(kEmailUnreadBox));
  auto* kindLabel = new QLabel(AnsiToQString(ProgramString(kFilterLabelText)), bar_);
  kindCombo_ = new QComboBox(bar_);
  kindCombo_->setObjectName(QString::number(kEmailKindCombo));
  layout->addWidget(dateLabel);
  layout->addWidget(dateCombo_);
  for (int command : {kComposeCommand, 33406, 33407, 33408, kDeliverNowCommand}) {
    auto* button = new QToolButton(bar_);
    barButtons_.emplace_back(command, button);
    const std::string prompt = ProgramString(command);
    // The text may hold two parts divided by a line break, and the button shows the second: "A\nB"
    // gives "B", while a text without a break is shown whole.
    const size_t cut = prompt.find('\n');
    button->setText(AnsiToQString(cut == std::string::npos ? prompt : prompt.substr(cut + 1)));
    button->setObjectName(QString::number(command));
    // Takes the same way as a menu command, through OnCommand.
    QObject::connect(button, &QToolButton::clicked, this, [this, command] { SendMessage(WM_COMMAND, command, 0); });
    layout->addWidget(button);
  }
  layout->addWidget(unreadBox_);
  layout->addWidget(kindLabel);
  layout->addWidget(kindCombo_);
  layout->addStretch(1);
  if (document) {
    document->FillDateCombo(dateCombo_);
    document->FillKindCombo(kindCombo_);
    // Set before its signal is connected below, so that restoring the state does not load the
    // list.
    unreadBox_->setChecked(document->unreadOnly);
  }
  // The activated signal comes only from the user's choice, so refilling the combos in
  // RunFilterCommand does not lead back here.
  QObject::connect(dateCombo_, qOverload<int>(&QComboBox::activated), this,
                   [this](int index) { RunFilterCommand(dateCombo_->itemData(index).toInt()); });
  QObject::connect(kindCombo_, qOverload<int>(&QComboBox::activated), this,
                   [this](int index) { RunFilterCommand(kindCombo_->itemData(index).toInt()); });
  QObject::connect(unreadBox_, &QCheckBox::toggled, this, [this](bool on) {
    if (CEmailDoc* d = GetEmailDocument()) d->unreadOnly = on;
    RefreshList();
  });
  const bool enabled = store_ != nullptr;
  for (QWidget* control : {static_cast<QWidget*>(dateCombo_), static_cast<QWidget*>(kindCombo_),
                           static_cast<QWidget*>(unreadBox_)})
    control->setEnabled(enabled);
  bar_->show();
  // The filter sees key and mouse releases in the list, after which the current row may be another
  // and the buttons need a new state.
  if (list_ && list_.widget()) list_.widget()->installEventFilter(this);
  UpdateBarButtons();
}

void CEmailView::UpdateBarButtons() {
  for (const auto& [command, button] : barButtons_) button->setEnabled(IsCommandEnabled(command) != 0);
}

// Places the bar at the top, the splitter below it, and the list with its header over the right
// pane. Returns 0 only while there is no list.
int CEmailView::LayoutView(int width, int height) {
  if (!list_) return 0;
  const int top = bar_ ? kViewBarHeight : 0;
  if (bar_) {
    bar_->setGeometry(0, 0, width, kViewBarHeight);
    // The filters and buttons lie over the tool-bar library's empty bar of the
    // view: they take the clicks.
    bar_->raise();
  }
  if (!splitter_) return 1;
  // The splitter reaches one pixel past the view at the left and bottom and starts one pixel
  // higher: in a view 400 high with the bar, it runs from 29 to 401.
  splitter_->setGeometry(-1, top - 1, width + 1, std::max(0, height - top + 2));
  // The list and its header lie over the splitter's right pane.
  ListWindowData* data = GetListWindowData(list_);
  if (!data || !listHolder_) return 1;
  // The pane's place is translated to the view's coordinates, because the list is positioned in
  // the view.
  const QPoint at = listHolder_->mapTo(this, QPoint(0, 0));
  const int paneWidth = listHolder_->width();
  const int paneHeight = listHolder_->height();
  data->topOffset = at.y();
  int listTop = at.y();
  if (data->header) {
    RECT headerRect{};
    GetClientRect(data->header, &headerRect);
    MoveWindow(data->header, at.x(), at.y(), paneWidth, headerRect.bottom);
    if (data->header.widget()) data->header.widget()->raise();
    listTop += headerRect.bottom;
  }
  // The header keeps its own height and the list gets the rest: a pane 300 high with a header of
  // 20 leaves 280. The result is held at 0 when the pane is lower than its header.
  MoveWindow(list_, at.x(), listTop, paneWidth, std::max(0, paneHeight - (listTop - at.y())));
  if (list_.widget()) list_.widget()->raise();
  return 1;
}

// Dragging the splitter resizes the right pane without resizing the view, so the list is laid out
// from here as well. The events are only observed and go on to the base class.
bool CEmailView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == listHolder_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    LayoutView(width(), height());
  if (list_ && watched == list_.widget() &&
      (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease))
    UpdateBarButtons();
  return CBaseView::eventFilter(watched, event);
}

void CEmailView::resizeEvent(QResizeEvent* event) {
  // The tree starts at the width the user left it, once the view is wide enough
  // to show it beside the list, and keeps its share of the width afterwards. The
  // splitter takes its new size first, so that the sizes given stay as given.
  const int width = event->size().width();
  // The width is worked out before the base class and LayoutView change the splitter; -1 means its
  // sizes are left as they are.
  int tree = -1;
  if (splitter_ && pendingTreeWidth_ > 0) {
    // A remembered width of 180 waits until the view is wider than 220. While it waits no scaling
    // is done, so the remembered value is not lost to an early small size.
    if (width > pendingTreeWidth_ + kListMinimumWidth) {
      tree = pendingTreeWidth_;
      pendingTreeWidth_ = 0;
    }
  } else if (splitter_ && previousWidth_ > 0 && width > 0) {
    const QList<int> sizes = splitter_->sizes();
    // A tree of 200 in a view of 800 becomes 150 when the view shrinks to 600.
    if (!sizes.isEmpty() && sizes[0] >= 1) tree = static_cast<int>(std::lround(double(sizes[0]) * width / previousWidth_));
  }
  previousWidth_ = width;
  CBaseView::resizeEvent(event);
  LayoutView(width, event->size().height());
  if (tree >= 0) {
    splitter_->setSizes({tree, std::max(1, splitter_->width() - tree - splitter_->handleWidth())});
    // The new sizes have moved the right pane, so the list is placed once more.
    LayoutView(width, event->size().height());
  }
}

int CEmailView::FolderTreeWidth() const {
  if (!splitter_) return 0;
  const QList<int> sizes = splitter_->sizes();
  return sizes.isEmpty() ? 0 : sizes[0];
}

void CEmailView::focusInEvent(QFocusEvent* event) {
  CBaseView::focusInEvent(event);
  if (list_ && list_.widget()) list_.widget()->setFocus();
}

// Only slots 0 to 9 are kept in the table; any other number gives null. InsertFolderItem uses the
// same limit when it records an item.
QTreeWidgetItem* CEmailView::SlotItem(int slot) const { return slot >= 0 && slot < 10 ? slots_[slot] : nullptr; }

// Making the item current sends the tree's change signal, so this loads the folder as a click
// would, unless the item is already the current one.
void CEmailView::SelectFolderSlot(int slot) {
  if (QTreeWidgetItem* item = SlotItem(slot)) tree_->setCurrentItem(item);
}

// The document keeps the filter and the combo is refilled from it, so a choice made from a menu
// shows in the bar as well.
void CEmailView::RunFilterCommand(int command) {
  CEmailDoc* document = GetEmailDocument();
  if (!document) return;
  if (IsDateCommand(command)) {
    document->SetDateFilter(command);
    document->FillDateCombo(dateCombo_);
  } else if (IsKindCommand(command)) {
    document->SetKindFilter(command);
    document->FillKindCombo(kindCombo_);
  }
  RefreshList();
}

void CEmailView::RefreshList() {
  if (store_) store_->LoadSelectedFolder();
}

// Puts the Address Book's current entry into the tree as the root of its section, and keeps its
// e-mail address as the filter for the folders of that section.
void CEmailView::ShowCurrentEntry() {
  if (!store_ || !tree_) return;
  CurrentRecordDriver& record = store_->currentRecordDriver();
  const std::string type = QStringToAnsi(record.GetFieldValue("RecType"));
  const std::string id = QStringToAnsi(record.GetFieldValue("IDentification"));
  std::string name;
  // Type 1 is shown by its company, any other type by its name.
  if (type == "1") {
    name = QStringToAnsi(record.GetFieldValue("Company"));
  } else {
    const std::string title = QStringToAnsi(record.GetFieldValue("Mr/Ms"));
    name = QStringToAnsi(record.GetFieldValue("First_Name")) + " " + QStringToAnsi(record.GetFieldValue("Last_Name"));
    // A title of a single character is left out.
    if (title.size() >= 2) name = title + " " + name;
  }
  const std::string errorValue = GetText(kErrorValueText);
  // The record driver can hand back an error text in place of a value; an entry whose name or
  // identification contains it counts as no entry.
  bool known = !id.empty() && name.find(errorValue) == std::string::npos && id.find(errorValue) == std::string::npos;
  if (known) {
    // An entry the user may not see is no entry of the window's.
    const std::string contact = QStringToAnsi(record.GetFieldValue("Contact_Number"));
    const auto contactNumber = static_cast<uint16_t>(std::strtoul(contact.c_str(), nullptr, 10));
    known = CanAccessEntry(id.c_str(), contactNumber, SecurityOn, 0, CurrentUserId, -1) == 1;
  }
  QTreeWidgetItem* root = SlotItem(kCurrentEntrySlot);
  if (root) root->setText(0, AnsiToQString(known ? name : std::string(GetText(kNoEntryText))));
  // One blank stands for "no address". It must not be empty, because SelectedFolderSlot gives an
  // empty filter for folders that do not belong to the entry, and the two cases have to stay
  // apart.
  entryAddress_ = " ";
  if (known) {
    char fieldName[64] = {};
    if (GetEmailFieldNumber(fieldName) != 0 && fieldName[0] != '\0') {
      std::string address = QStringToAnsi(record.GetFieldValue(AnsiToQString(fieldName)));
      // An error text in the address field is treated as no address, which leaves the blank in
      // place.
      if (address.find(errorValue) != std::string::npos) address.clear();
      // Longer addresses are cut to 119 characters.
      if (!address.empty()) entryAddress_ = address.substr(0, 119);
    }
  }
  if (QTreeWidgetItem* current = tree_->currentItem()) {
    const int slot = current->data(0, Qt::UserRole).toInt();
    if (slot == kCurrentEntrySlot || slot == kEntryInboxSlot) RefreshList();
  }
}

// Returns the tree item as an untyped handle, which UpdateFolderItem and RemoveFolderItem take
// back. Fixed slots reuse their item, another account's root goes to the top level, and other
// folders go below the given parent or, without one, below the personal folder.
void* CEmailView::InsertFolderItem(void* parent, const std::string& label, int slot, const std::string& folderName) {
  if (!tree_) return nullptr;
  QTreeWidgetItem* item = nullptr;
  // The fixed items of the tree take the store's folders of their slots.
  if (slot == kPersonalFolderSlot || slot == kInboxSlot || slot == kEntryInboxSlot) item = SlotItem(slot);
  if (slot == kStoreRootSlot) {
    // Another account's root: at the top, among the stores' roots by name, above
    // the current entry's section.
    item = new QTreeWidgetItem();
    const QString name = AnsiToQString(label);
    // Starts at 1 to stay behind the personal folder. With a root "B" already there, "C" passes
    // it, stops at the current entry's section and goes in at 2.
    int at = 1;
    while (at < tree_->topLevelItemCount()) {
      QTreeWidgetItem* top = tree_->topLevelItem(at);
      if (top->data(0, Qt::UserRole).toInt() != kStoreRootSlot || top->text(0) > name) break;
      ++at;
    }
    tree_->insertTopLevelItem(at, item);
  }
  if (!item) {
    QTreeWidgetItem* above = static_cast<QTreeWidgetItem*>(parent);
    // The entry's sent and deleted folders belong to its section, whatever parent was given.
    if (slot == kEntrySentSlot || slot == kEntryDeletedSlot) above = SlotItem(kCurrentEntrySlot);
    if (!above) above = SlotItem(kPersonalFolderSlot);
    item = above ? new QTreeWidgetItem(above) : new QTreeWidgetItem(tree_);
  }
  item->setText(0, AnsiToQString(label));
  item->setData(0, Qt::UserRole, slot);
  // The folder name is kept apart from the label, since the label can change with
  // UpdateFolderItem. It is stored and read back as UTF-8, while the label is converted from the
  // ANSI code page.
  item->setData(0, Qt::UserRole + 1, QString::fromStdString(folderName));
  if (slot >= 0 && slot < 10) slots_[slot] = item;
  tree_->expandAll();
  return item;
}

void CEmailView::UpdateFolderItem(void* item, const std::string& label, bool unread) {
  auto* folder = static_cast<QTreeWidgetItem*>(item);
  if (!folder) return;
  folder->setText(0, AnsiToQString(label));
  QFont font = folder->font(0);
  font.setBold(unread);
  folder->setFont(0, font);
}

void CEmailView::RemoveFolderItem(void* item) {
  // The store keeps the fixed items; a folder's item takes its children along.
  delete static_cast<QTreeWidgetItem*>(item);
}

void* CEmailView::SelectedFolderItem() { return tree_ ? tree_->currentItem() : nullptr; }

std::string CEmailView::SelectedFolderName() {
  QTreeWidgetItem* item = tree_ ? tree_->currentItem() : nullptr;
  return item ? item->data(0, Qt::UserRole + 1).toString().toStdString() : std::string();
}

void CEmailView::SetSenderHeading(bool sentTo) {
  if (list_) SetListColumnHeading(list_, 1, GetText(sentTo ? kSentToHeadingText : kFromHeadingText), true);
}

// Besides answering, this marks the folder under the mouse and remembers it in dropTarget_, which
// DropOnFolder relies on. Every refusal takes the mark away.
bool CEmailView::QueryFolderDrop(QPoint point) {
  // Only a server store has folders to move messages between, and only rows of
  // the E-mail list are taken.
  if (!store_ || !store_->HasServerFolders() || !tree_ || GetActiveWindowKind() != kKindEmail ||
      GetDragSourceKindValue() != kKindEmail) {
    ClearDropTarget();
    return false;
  }
  QTreeWidgetItem* item = tree_->itemAt(point);
  // Messages move only between folders of the server they are on.
  if (item && !store_->TakesDropOn(item)) item = nullptr;
  const int slot = item ? item->data(0, Qt::UserRole).toInt() : -1;
  const bool entrySection = slot == kCurrentEntrySlot || slot == kEntryInboxSlot || slot == kEntrySentSlot ||
                            slot == kEntryDeletedSlot;
  // Refuses the entry's section, the folder the list is already showing, and items without a
  // folder name, since the name is what the store is given.
  if (!item || entrySection || item == tree_->currentItem() ||
      item->data(0, Qt::UserRole + 1).toString().isEmpty()) {
    ClearDropTarget();
    return false;
  }
  // The question comes again while the mouse moves, so colours change only when the folder does.
  if (item != dropTarget_) {
    ClearDropTarget();
    dropTarget_ = item;
    dropTarget_->setBackground(0, tree_->palette().highlight());
    dropTarget_->setForeground(0, tree_->palette().highlightedText());
    // A folder with subfolders opens while a row is held over it.
    if (item->childCount() > 0) item->setExpanded(true);
  }
  return true;
}

bool CEmailView::DropOnFolder(QPoint point, bool copy) {
  // Asks again for the point of the drop, which sets dropTarget_ anew. The pointer is copied
  // before ClearDropTarget sets it to null.
  const bool taken = QueryFolderDrop(point);
  QTreeWidgetItem* target = dropTarget_;
  ClearDropTarget();
  if (!taken || !target || !store_) return false;
  const std::string folder = target->data(0, Qt::UserRole + 1).toString().toStdString();
  ItemNode* row = GetDragItem();
  // The dragged row is a copy: the store finds its message in the list by it.
  store_->MoveMessageToFolder(const_cast<char*>(folder.c_str()), row, !copy);
  return true;
}

void CEmailView::ClearDropTarget() {
  if (!dropTarget_) return;
  // Empty brushes give the item back its ordinary colours.
  dropTarget_->setBackground(0, QBrush());
  dropTarget_->setForeground(0, QBrush());
  dropTarget_ = nullptr;
}

// Takes the mark off the folder when a drag ends, as it may end somewhere other than on the tree.
void EndEmailDrag() {
  if (CEmailView* view = OpenEmailView()) view->ClearDropTarget();
}

bool CEmailView::HasSelectedFolder() { return tree_ && tree_->currentItem(); }

int CEmailView::SelectedFolderSlot(std::string* shortcutFilter) {
  QTreeWidgetItem* item = tree_ ? tree_->currentItem() : nullptr;
  if (!item) return -1;
  const int slot = item->data(0, Qt::UserRole).toInt();
  // The comparison depends on the numbering of the slots: from kEntryInboxSlot upwards the entry's
  // address is the filter, below it the filter is empty.
  if (shortcutFilter) *shortcutFilter = slot >= kEntryInboxSlot ? entryAddress_ : std::string();
  return slot;
}

std::string CEmailView::SelectedFolderText() {
  QTreeWidgetItem* item = tree_ ? tree_->currentItem() : nullptr;
  return item ? QStringToAnsi(item->text(0)) : std::string();
}

std::string CEmailView::CurrentEntryItemText() {
  QTreeWidgetItem* root = SlotItem(kCurrentEntrySlot);
  return root ? QStringToAnsi(root->text(0)) : std::string();
}

// A filter value that is no known command is not passed on; the default of MailFilterChoices stays
// in its place.
MailFilterChoices CEmailView::FilterChoices() {
  MailFilterChoices choices;
  if (CEmailDoc* document = GetEmailDocument()) {
    if (IsDateCommand(document->DateFilter())) choices.dateChoice = document->DateFilter();
    if (IsKindCommand(document->KindFilter())) choices.commerceChoice = document->KindFilter();
    choices.unreadOnly = document->unreadOnly;
  }
  return choices;
}

ItemListState* CEmailView::MessageList() {
  ListWindowData* data = list_ ? GetListWindowData(list_) : nullptr;
  return data ? &data->list : nullptr;
}

// Gives the address of the list's current-row pointer, so that callee code can change which row is
// current. It is null without a list, and the row it leads to may be null as well, so callers test
// both.
ItemNode** CEmailView::CurrentRow() {
  ListWindowData* data = list_ ? GetListWindowData(list_) : nullptr;
  return data ? &data->current : nullptr;
}

// Redraws the list after its rows have changed, keeping the current row or falling back to the
// first.
void CEmailView::ListChanged() {
  ListWindowData* data = list_ ? GetListWindowData(list_) : nullptr;
  if (!data) return;
  // The list routines work on one list that is current for the program, as GetFirstItem shows by
  // taking none. The window's list is put in its place for the redraw and must be stored back
  // before the pop, or the changes would be lost.
  if (PushItemList()) {
    LoadListWindowList(list_);
    ItemNode* current = data->current;
    ResetListWindowView(list_, current ? current : GetFirstItem(), true, true);
    StoreListWindowList(list_);
    PopItemList();
  }
  UpdateBarButtons();
}

void CEmailView::SetCaption(const std::string& caption) {
  if (CEmailDoc* document = GetEmailDocument()) document->SetTitle(caption);
}

void CEmailView::ShowMessageScreen(EmailMessage& message, ItemNode* row) {
  // The desktop's reader when the preferences choose it.
  if (messageScreen && !DesktopMailReading()) {
    messageScreen(GetSafeHwnd(), message);
  } else if (!DesktopMailReading()) {
    RunEmailMessageDialog(GetSafeHwnd(), message, store_.get(), row);
  } else {
    // When the desktop's program cannot be given the message, the program's own
    // screen shows it rather than nothing at all.
    std::string source;
    // The built-in dialog steps in when there is no store, when the store has no source for the
    // message, or when the desktop's program does not take it.
    if (!store_ || !store_->MessageSource(row, &source) || !ReadWithDesktop(message, source))
      RunEmailMessageDialog(GetSafeHwnd(), message, store_.get(), row);
  }
  if (list_) RepaintListWindow(list_, false);
}

bool CEmailView::HasCurrentMessage() {
  ItemNode** current = CurrentRow();
  return current && MailStore::RowMessage(*current) != nullptr;
}

// Answers true for its own commands even when nothing could be done, so that they do not travel on
// to the list or the base class.
bool CEmailView::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int command = LOWORD(wParam);
  if (IsDateCommand(command) || IsKindCommand(command)) {
    if (store_) RunFilterCommand(command);
    return true;
  }
  ItemNode** current = CurrentRow();
  switch (command) {
    case kComposeCommand:
      if (store_) store_->ComposeMessage(std::string());
      return true;
    case 33406:
    case 33407:
    case 33408:
      // Taken from the enabling table: a current message (with a sender to answer).
      if (store_ && IsCommandEnabled(command) && current && *current) {
        if (command == 33406) store_->ReplyToMessage(*current);
        if (command == 33407) store_->ReplyAllToMessage(*current);
        if (command == 33408) store_->ForwardMessage(*current);
      }
      return true;
    case kDeliverNowCommand:
      if (store_) store_->DeliverNow();
      return true;
    case kDeleteMessagesCommand:
    case 10026:
      // As the Del key: the list's delete event, which takes the current row when
      // none is marked.
      if (store_ && list_) FireListWindowEvent(kListEventCommand4, list_, 0, 0, nullptr);
      return true;
    case kMarkAsRead:
    case kMarkAsUnread:
      // Works on the marked messages and also hands over the current row, or null when there is no
      // list.
      if (store_) store_->SetStatusOfMarkedMessages(current ? *current : nullptr, command);
      return true;
    case kDecodeCommand:
      if (store_ && current && *current) store_->OpenSelectedMessage(*current);
      return true;
    case kProcessEcommerceCommand:
      if (store_ && list_) {
        // The message list is borrowed for the length of this block; if that fails, nothing is
        // processed.
        BorrowedMessageList list(MessageList());
        if (list.ok()) ProcessEcommerceMessages(*store_, current);
      }
      return true;
    case kEmailRefreshCommand:
      if (store_) store_->Refresh();
      return true;
    case kPrintMessageCommand:
      if (store_ && current && *current) PrintEmailMessageOfList(GetSafeHwnd(), *store_, *current);
      return true;
    case kShowLinkedEntryCommand:
      if (store_ && current && *current) ShowLinkedEntryInAddressBook(*current);
      return true;
    case kSaveToCurrentEntryCommand:
      if (store_ && current && *current && IsCommandEnabled(command)) SaveToCurrentEntry(*store_, *current);
      return true;
    case kSaveToLinkedEntryCommand:
      if (store_ && current && *current && IsCommandEnabled(command)) SaveToLinkedEntry(*store_, *current);
      return true;
    case kSaveAllCommand:
      if (store_ && list_ && IsCommandEnabled(command)) {
        {
          // The inner block returns the borrowed list before ListChanged makes the same list
          // current for itself.
          BorrowedMessageList list(MessageList());
          if (list.ok()) SaveAllAsDocuments(*store_, current);
        }
        ListChanged();
        store_->UpdateFolderCaption();
      }
      return true;
    default:
      break;
  }
  // A command not handled above is offered to the list first; only when the list answers 0 does
  // the base class get it.
  if (list_ && ::SendMessage(list_, WM_COMMAND, static_cast<WPARAM>(command), 0) != 0) return true;
  return CBaseView::OnCommand(wParam, lParam);
}

// Without a store everything is disabled. UpdateBarButtons, the menu updates and several cases of
// OnCommand all rely on these answers.
int CEmailView::IsCommandEnabled(int command) {
  if (!store_) return 0;
  if (IsDateCommand(command) || IsKindCommand(command) || command == kComposeCommand) return 1;
  switch (command) {
    case 10026:
    case kDeleteMessagesCommand:
    case kMarkAsRead:
    case kMarkAsUnread:
      // Deleting and changing the read mark both need a current message and a store that can set
      // the status.
      return HasCurrentMessage() && store_->CanSetStatus() ? 1 : 0;
    case 33406: {
      ItemNode** current = CurrentRow();
      EmailMessage* message = current ? MailStore::RowMessage(*current) : nullptr;
      // A message without a sender's address cannot be answered.
      return message && !message->GetOriginatorAddress().empty() ? 1 : 0;
    }
    case 33407: {
      // Reply All needs the recipients only a server store keeps.
      ItemNode** current = CurrentRow();
      EmailMessage* message = current ? MailStore::RowMessage(*current) : nullptr;
      return store_ && store_->HasServerFolders() && message && !message->GetOriginatorAddress().empty() ? 1 : 0;
    }
    case 33408:
    case kDecodeCommand:
    case kProcessEcommerceCommand:
    case kPrintMessageCommand:
      return HasCurrentMessage() ? 1 : 0;
    // Saving a message files a document: only for a user who may add documents.
    case kSaveToCurrentEntryCommand:
      return HasCurrentMessage() && MayAddDocuments() ? 1 : 0;
    case kShowLinkedEntryCommand:
    case kSaveToLinkedEntryCommand: {
      ItemNode** current = CurrentRow();
      EmailMessage* message = current ? MailStore::RowMessage(*current) : nullptr;
      const bool linked = message && !message->linkedEntryName().empty();
      // Showing the linked entry needs only the link; saving to it also needs the right to add
      // documents.
      return linked && (command == kShowLinkedEntryCommand || MayAddDocuments()) ? 1 : 0;
    }
    case kSaveAllCommand:
      // No current message is needed, as this command is not about a single row.
      return MayAddDocuments() ? 1 : 0;
    case kEmailRefreshCommand:
      return 1;
    case kDeliverNowCommand:
      return store_->IsReady() ? 1 : 0;
    default:
      return CBaseView::IsCommandEnabled(command);
  }
}

int CEmailView::OnViewBarNotify(int code) {
  switch (code) {
    case kFolderOpenedCode:
      // Opens the files of the newly opened folder as a test; if they cannot be opened, the window
      // has to close.
      if (OpenEmailWindowFiles() != 0) {
        // Closed after this message is handled, not from inside it.
        if (CFrameWnd* frame = GetParentFrame()) ::PostMessage(HWND(frame->GetWidget()), WM_CLOSE, 0, 0);
        return 1;
      }
      CloseEmailWindowFiles(HWND());  // the view keeps its own open
      // Posted, so that the store reloads only after this notification has been answered.
      PostMessage(WM_EMAIL_RELOAD, 0, 0);
      return 1;
    case kUserLoggedInCode:
    case kFolderReplacingCode:
      return 1;
    default:
      return CBaseView::OnViewBarNotify(code);
  }
}

// The store is closed while the tree and list still exist, and the tree's width is read before the
// base class takes the view down.
void CEmailView::OnDestroy() {
  if (store_) store_->Close();
  if (splitter_) WriteFolderTreeWidth(FolderTreeWidth());
  store_.reset();
  CBaseView::OnDestroy();
  HWND self = GetSafeHwnd();
  // The slot is emptied only if it still names this view, so that a window that has taken it since
  // stays registered.
  if (GetWindowTableSlot(kKindEmail) == self) SetWindowTableSlot(kKindEmail, HWND());
}

// ---- Frame ---------------------------------------------------------------------------------

CEmailWnd::CEmailWnd() { windowCommandId = kEmailWindowCommand; }

// A maximized neighbour comes first: when the active window is another one and maximized, this one
// is maximized too, even if it was saved as minimized.
void CEmailWnd::ApplySavedPlacement() {
  const bool minimized = PlaceFrameAsSaved(this, kEmailPlacementText);
  QMdiArea* area = mdiArea();
  if (area && area->activeSubWindow() && area->activeSubWindow() != this && area->activeSubWindow()->isMaximized())
    showMaximized();
  else if (minimized)
    showMinimized();
}

CDocTemplate* CreateEmailTemplate(int resource) {
  return new CMultiDocTemplate(
      static_cast<UINT>(resource), [] { return new CEmailDoc; }, [] { return new CEmailWnd; },
      [] { return new CEmailView; });
}

// Null when no E-mail window is open, so callers have to test the result.
CEmailView* OpenEmailView() { return dynamic_cast<CEmailView*>(GetWindowTableSlot(kKindEmail).widget()); }

// Null without a window, and also when the window is open but its store could not be opened.
MailStore* CurrentMailStore() {
  CEmailView* view = OpenEmailView();
  return view ? view->Store() : nullptr;
}
