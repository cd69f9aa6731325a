#include "shell/main_frame.h"

#include "core/desktop_settings.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/help_context.h"
#include "core/locale_settings.h"
#include "core/system_info.h"
#include "core/text_store.h"
#include "core/window_placement.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "framework/base_view_seams.h"
#include "framework/data_window_operations.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/control_bars.h"
#include "platform/ui/menus.h"
#include "platform/ui/timers.h"
#include "shell/accelerators.h"
#include "shell/command_owners.h"
#include "shell/command_permission.h"
#include "shell/frame_handlers.h"
#include "shell/frame_menu.h"
#include "shell/frame_messages.h"
#include "shell/main_app.h"
#include "shell/main_window_helpers.h"
#include "shell/mdi_background.h"
#include "shell/program_state.h"
#include "shell/shell_seams.h"
#include "shell/smart_tips.h"
#include "shell/splash_window.h"
#include "shell/status_bar.h"
#include "shell/favorite_workspaces.h"
#include "shell/window_layout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDateTime>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <functional>

namespace {

constexpr std::uintptr_t kMainTimerId = 1;
// The Address Book item marks the Window pop-up of a menu.
constexpr uint32_t kAddressBookWindowCommand = 10238;

QMenu* FindWindowSubmenu(const QMenu* bar) {
  for (QAction* action : bar->actions()) {
    QMenu* popup = action->menu();
    if (!popup) continue;
    for (const QAction* item : popup->actions())
      if (CommandOfAction(item) == kAddressBookWindowCommand) return popup;
  }
  return nullptr;
}

// Tells when a watched window is hidden, which is how a dialog closes (ended,
// cancelled or destroyed while shown).
class HideWatcher : public QObject {
 public:
  HideWatcher(QObject* parent, std::function<void()> hidden) : QObject(parent), hidden_(std::move(hidden)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) hidden_();
    return false;
  }

 private:
  std::function<void()> hidden_;
};

// The dialog the user works in: the modal one, else an active modeless dialog.
QWidget* DialogInUse(const QWidget* frame) {
  QWidget* dialog = QApplication::activeModalWidget();
  if (!dialog) dialog = qobject_cast<QDialog*>(QApplication::activeWindow());
  return dialog && dialog != frame && dialog->isVisible() ? dialog : nullptr;
}

constexpr UINT kMainTimerPeriod = 500;
constexpr int kMainWindowPlacement = 908;
constexpr int kBarStateSectionText = 41210;
constexpr int kTimerFailedMessage = 77;

// Keys the company library takes before anyone else.
constexpr int VK_APPS = 0x5D;
constexpr UINT kLibraryTreeMessage = 1040;
constexpr LPARAM kLibraryTreeKey = 91163;
constexpr UINT kPasteCommand = 57637;

const char* const kWindowListProperty = "crvMdiWindowEntry";
const char* const kUpdateConnectedProperty = "crvUpdateConnected";

// The frame's classes in the order of DataFrameClass.
constexpr std::array<const char*, kDataFrameClassCount> kFrameClassNames = {
    "COpportunityWnd", "CClientWnd",   "CContactWnd",           "CRelatedEntriesWnd", "CCategoryWnd",
    "CNotesWnd",       "CDocumentsWnd", "CHotlistWnd",          "CCalendarWnd",       "CEmailWnd",
    "CDiaryWnd",       "CIncomeExpenseWnd", "CCrvSplitWnd",     "CTabWindowWnd",      "CPersonalTabWindowWnd",
};

constexpr int kViewBarId = 183;
constexpr UINT kUserPaneIndicator = 34219;

bool IsKeyMessage(UINT m) { return m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_KEYUP || m == WM_SYSKEYUP; }

}  // namespace

std::optional<DataFrameClass> DataFrameClassOf(std::string_view className) {
  for (int i = 0; i < kDataFrameClassCount; ++i)
    if (className == kFrameClassNames[i]) return static_cast<DataFrameClass>(i);
  return std::nullopt;
}

CMainFrame::CMainFrame() {
  setAttribute(Qt::WA_DeleteOnClose, false);
  MDIGetClient()->setObjectName("MdiClient");

  StartFrameSmartTips();

  Seams().createHookDrivers();
  startupRunning_ = 1;

  MapMessage(WM_DEFERRED_STARTUP, [this](WPARAM, LPARAM) -> LRESULT {
    Seams().deferredStartup(*this);
    return 0;
  });
  MapMessage(WM_MDISETMENU, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    SetFrameMenu(reinterpret_cast<QMenu*>(wParam), reinterpret_cast<QMenu*>(lParam));
    return 0;
  });
  MapMessage(WM_REPAINT_BARS, [this](WPARAM, LPARAM) -> LRESULT {
    for (const auto& [id, bar] : bars_)
      if (bar) bar->update();
    return 0;
  });
  MapMessage(WM_SHOW_SHARED_VIEW_BAR, [this](WPARAM wParam, LPARAM) -> LRESULT {
    Seams().showSharedViewBar(*this, static_cast<int>(wParam));
    return 0;
  });

  MapWindowCommands();
  MapFrameHandlers(*this);
  connect(MDIGetClient(), &QMdiArea::subWindowActivated, this, [this] { UpdateFrameMenuForChild(); });

  connect(menuBar(), &QMenuBar::triggered, this, [this](QAction* action) {
    if (auto* sub = qvariant_cast<QMdiSubWindow*>(action->property(kWindowListProperty))) {
      MDIGetClient()->setActiveSubWindow(sub);
      return;
    }
    if (const uint32_t command = CommandOfAction(action))
      SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(command), 0), 0);
  });
}

CMainFrame::~CMainFrame() {
  // Menus belong to the application object; only their actions were borrowed.
  menuBar()->clear();
  OnDestroy();
  Seams().releaseHookDrivers();
}

bool CMainFrame::LoadFrame(const ResourceModule& module, int resource) {
  PreCreateWindow();
  if (const auto title = module.FindString(static_cast<uint32_t>(resource)))
    setWindowTitle(AnsiToQString(std::string(*title)));
  for (const uint32_t type : {RT_GROUP_ICON, RT_ICON}) {
    if (const auto icon = module.Find(type, static_cast<uint32_t>(resource))) {
      QImage image;
      if (image.loadFromData(icon->data(), static_cast<int>(icon->size()))) {
        // The program's icon is the application's too: the dialogs and the tool-bar
        // buttons that show the program's picture take it from there.
        const QIcon programIcon(QPixmap::fromImage(image));
        setWindowIcon(programIcon);
        QGuiApplication::setWindowIcon(programIcon);
        break;
      }
    }
  }
  // The frame's own table, which the framework's frame pre-translation uses last.
  if (const auto bytes = module.Find(RT_ACCELERATOR, static_cast<uint32_t>(resource)))
    if (auto table = ParseAcceleratorTable(*bytes)) SetAccelerators(std::move(*table));
  if (const auto section = module.FindString(kBarStateSectionText)) barStateSection_ = std::string(*section);
  return OnCreate() == 0;
}

void CMainFrame::PreCreateWindow() {
  int32_t show = 0, left = kPlacementUnset, top = kPlacementUnset, height = kPlacementUnset,
          width = kPlacementUnset;
  ReadWindowPlacement(kMainWindowPlacement, &show, &left, &top, &height, &width, nullptr, nullptr);
  savedShowState_ = std::abs(show);
  if (left == kPlacementUnset || top == kPlacementUnset || height == kPlacementUnset || width == kPlacementUnset) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    left = 0;
    top = 0;
    width = area.width();
    height = area.height() * 2 / 3;
    savedShowState_ = SW_SHOWMAXIMIZED;
  }
  if (savedShowState_ != SW_SHOWMINIMIZED && savedShowState_ != SW_SHOWMAXIMIZED) savedShowState_ = 0;
  setGeometry(left, top, width, height);
}

int CMainFrame::OnCreate() {
  startupRunning_ = 1;
  HasLargeFonts();
  SetHelpTarget(HWND(this), static_cast<std::uint16_t>(kHelpRequestCommand));
  InitMailHelp(HWND(this));

  auto* statusBar = new CKvzStatusBar(this);
  statusBar_ = statusBar;
  statusBar_->setObjectName("StatusBar");
  statusBar->CreateBusyAnimation();
  MapCommand(kFavoriteWorkspacesCommand, [this] { RunFavoriteWorkspacesCommand(*this); });
  // The user pane shows its text whenever it has one.
  MapUpdate(kUserPaneIndicator, [](CCmdUI* ui) { ui->Enable(true); });
  setStatusBar(statusBar_);
  SetDlgCtrlID(HWND(statusBar_), kStatusBarId);
  AddBar(kStatusBarId, statusBar_);
  if (!Seams().createBars(*this)) return -1;
  if (barStateSection_.empty()) barStateSection_ = "Toolbars";
  Seams().restoreBarState(*this, barStateSection_.c_str());

  SplashControl(HWND(this), kSplashShow);

  WholeLayoutSaved = 0;
  char separator[kTimeSeparatorSize] = {};
  GetTimeSeparator(separator);
  MdiClientWindow = HWND(MDIGetClient());
  AttachFrameBackground(MDIGetClient());
  TransferDesktopSettings(true, nullptr, nullptr, nullptr, nullptr, nullptr, &LayoutSavingEnabled);
  MainWindowClosingForEditor = 0;
  FolderClosingForEditor = 0;
  EditorClosing = 0;

  timerId_ = SetTimer(HWND(this), kMainTimerId, kMainTimerPeriod,
                      [this](HWND, UINT, std::uintptr_t, std::uint32_t) { OnTimerTick(); });
  if (timerId_ == 0) ShowInfoMessage(kTimerFailedMessage);

  ShowDefaultStatusText();
  Seams().registerDropTarget(HWND(this));
  Seams().startDdeServer(HWND(this));
  return 0;
}

void CMainFrame::OnTimerTick() { Seams().mainTimerTick(*this, ++ticks_); }

void CMainFrame::SetAcceleratorTables(const AcceleratorTable* crv, const AcceleratorTable* init,
                                      const AcceleratorTable* empty) {
  crvTable_ = crv;
  initTable_ = init;
  emptyTable_ = empty;
}

AcceleratorChoice CMainFrame::ChooseAcceleratorTable() const {
  if (Seams().printPreviewActive() || libraryOpen_) return AcceleratorChoice::kEmptyAccTable;
  QMdiArea* client = MDIGetClient();
  // An inactive main window has no active child; the current one still counts.
  QMdiSubWindow* child = client->activeSubWindow() ? client->activeSubWindow() : client->currentSubWindow();
  if (FolderIsOpen && child && Seams().activeViewOfFrame(child)) return AcceleratorChoice::kCrvAccTable;
  return AcceleratorChoice::kInitAccTable;
}

bool CMainFrame::PreTranslateMessage(MSG* msg) {
  // Keys of a dialog box are the dialog's own (its dialog keys take them first);
  // the frame translates only what happens inside its own window.
  const UINT m = msg->message;
  const bool rightPress = m == WM_RBUTTONDOWN;
  if (QWidget* target = msg->hwnd.widget(); target && target->window() != this) {
    // A floating bar is a window of its own, still one of the frame's bars.
    auto* floating = qobject_cast<QToolBar*>(target->window());
    if (rightPress && floating && floating->parentWidget() == this && !Seams().printPreviewActive() && !libraryOpen_)
      if (QWidget* bar = BarAreaUnder(*msg)) Seams().showBarContextMenu(*this, bar);
    return false;
  }

  // While the company library is open its tree takes the paste and menu keys.
  if (libraryOpen_ && IsKeyMessage(m)) {
    const bool down = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    WPARAM code = 0;
    bool consumed = false;
    if (down && msg->wParam == 'V' && control) {
      code = shift ? 1 : 0;
      consumed = true;
    } else if (down && msg->wParam == VK_APPS) {
      code = 2;
      consumed = true;
    } else if (!down && msg->wParam == VK_F10) {
      if (!shift) return true;
      code = 2;
      consumed = true;
    }
    if (consumed) {
      if (libraryFrame_) ::SendMessage(HWND(libraryFrame_.data()), kLibraryTreeMessage, code, kLibraryTreeKey);
      return true;
    }
  }

  // The splash window is disabled and takes nothing; the modeless windows, the
  // bars and the views' own view bars come in their fixed order.
  if (Seams().preTranslateToolWindows(*msg)) return true;

  const AcceleratorChoice choice = ChooseAcceleratorTable();
  const AcceleratorTable* table = choice == AcceleratorChoice::kCrvAccTable    ? crvTable_
                                  : choice == AcceleratorChoice::kInitAccTable ? initTable_
                                                                                : emptyTable_;
  QMdiArea* client = MDIGetClient();
  if (!Seams().printPreviewActive() && (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) &&
      !client->subWindowList().isEmpty()) {
    // The MDI client's own keys: Ctrl+F6 and Ctrl+Shift+F6 walk the windows,
    // Ctrl+F4 closes the active one.
    const KeyModifiers k = CurrentKeyModifiers();
    if (k.control && !k.alt && msg->wParam == VK_F6) {
      if (k.shift) client->activatePreviousSubWindow();
      else client->activateNextSubWindow();
      return true;
    }
    if (k.control && !k.alt && !k.shift && msg->wParam == VK_F4 && client->activeSubWindow()) {
      client->closeActiveSubWindow();
      return true;
    }
  }
  if (table && TranslateAccelerator(MainFrameWindow ? MainFrameWindow : HWND(this), *table, *msg)) return true;

  if (m == WM_KEYDOWN && msg->wParam == VK_ESCAPE && !libraryOpen_) {
    const KeyModifiers k = CurrentKeyModifiers();
    QMdiSubWindow* child = client->activeSubWindow();
    if (!k.shift && !k.control && !k.alt && child) {
      // The active data view learns of the Escape; the key goes on all the same.
      if (QWidget* view = Seams().activeViewOfFrame(child)) Seams().folderNotify(view, 1);
    }
  }
  if ((rightPress || m == WM_MBUTTONDBLCLK) && !Seams().printPreviewActive() && !libraryOpen_)
    if (QWidget* bar = BarAreaUnder(*msg)) Seams().showBarContextMenu(*this, bar);

  return CMDIFrameWnd::PreTranslateMessage(msg);
}

QWidget* CMainFrame::BarAreaUnder(const MSG& msg) const {
  QWidget* target = msg.hwnd.widget();
  if (!target) return nullptr;
  const QWidget* statusBar = Bar(kStatusBarId);
  const QWidget* viewBar = Bar(kViewBarId);
  for (QWidget* w = target; w && w != this; w = w->parentWidget()) {
    if (w == statusBar || w == viewBar) return nullptr;
    if (qobject_cast<QToolBar*>(w) && w->parentWidget() == this) return w;
    // Bars the frame keeps that are not Qt's tool bars.
    for (const auto& [id, bar] : bars_)
      if (bar && bar == w) return w;
  }
  if (target != this) return nullptr;
  // The frame's own surface: the tool-bar area is what the menu, the workspace
  // and the status bar leave of it.
  const QPoint at(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
  for (const QWidget* part : std::initializer_list<const QWidget*>{menuWidget(), centralWidget(), statusBar})
    if (part && part->isVisible() && part->geometry().contains(at)) return nullptr;
  return rect().contains(at) ? const_cast<CMainFrame*>(this) : nullptr;
}

bool CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT command = LOWORD(wParam);
  // A command is refused exactly when its menu item would be grayed, however it
  // comes (accelerator, tool-bar button, macro, automation).
  // The program's state is read only for a command that has a rule.
  if (HasPermissionRule(command) && !CommandPermission(command, CurrentCommandState()).allowed) {
    PlayEventSound(kSoundActionNotAllowed);
    return true;
  }
  // Edit > Paste in the company library pastes into its tree, as Ctrl+V does.
  if (command == kPasteCommand && libraryOpen_ && libraryFrame_) {
    ::SendMessage(HWND(libraryFrame_.data()), kLibraryTreeMessage, 0, kLibraryTreeKey);
    return true;
  }
  if (Seams().dispatchCommand(*this, command, lParam)) return true;
  return CMDIFrameWnd::OnCommand(wParam, lParam);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The window's close button asks as WM_CLOSE does; the frame decides itself
  // whether and when it goes.
  if (IsDestroying()) {
    event->accept();
    return;
  }
  event->ignore();
  SendMessage(WM_CLOSE);
}

namespace {

// The view of the active data window as a command target; null when none.
CCmdTarget* ActiveViewTarget(CMainFrame& frame) {
  QMdiArea* client = frame.MDIGetClient();
  QMdiSubWindow* child = client->activeSubWindow() ? client->activeSubWindow() : client->currentSubWindow();
  return dynamic_cast<CCmdTarget*>(child ? Seams().activeViewOfFrame(child) : nullptr);
}

CMainFrame* RunningFrame() { return qobject_cast<CMainFrame*>(MainFrameWindow.widget()); }

// CanOpenWindowKind's check of the Address Book.
constexpr int kAddressBookWindowCheck = 1;

}  // namespace

// The Address Book's commands any data window passes to it (framework/base_view.h,
// whose names clash with the frame's own).
bool IsAddressBookCommand(int command);

bool CMainFrame::ActiveViewClaimsCommand(UINT command) {
  CMainFrame* frame = RunningFrame();
  CCmdTarget* view = frame ? ActiveViewTarget(*frame) : nullptr;
  if (!view) return false;
  CCmdUI probe(command);
  if (view->OnCmdMsg(command, CN_COMMAND, nullptr, true) || view->OnCmdMsg(command, CN_UPDATE_COMMAND_UI, &probe, true))
    return true;
  // A data window's list runs its own row commands (new, change, delete, the
  // marks and the sorts) on its own rows.
  const int kind = GetActiveViewKind();
  return IsListWindowCommand(static_cast<int>(command)) && kind >= 0 && GetKindListWindow(kind);
}

bool CMainFrame::HasCommandHandler(UINT command) {
  if (command == kExitCommand || command == ID_APP_EXIT || Seams().hasCommandHandler(command)) return true;
  CMainFrame* frame = RunningFrame();
  if (!frame) return false;
  if (frame->OnCmdMsg(command, CN_COMMAND, nullptr, true)) return true;
  // A view that runs a command in its own OnCommand says when it may run it
  // through an update handler of its own. (The frame's own update handlers speak
  // for tool-bar buttons whether or not anything runs them.)
  if (ActiveViewClaimsCommand(command)) return true;
  // Every data window hands the Address Book's searches and list commands to the
  // Address Book, opening it when the user may.
  const auto& addressBook = GetCommandStateSources().addressBookCommand;
  return ActiveViewTarget(*frame) && IsAddressBookCommand(static_cast<int>(command)) && addressBook &&
         addressBook(command) && frame->CanOpenWindowKind(kAddressBookWindowCheck) != 0;
}

std::optional<bool> CMainFrame::CommandUpdateAnswer(UINT command) {
  CMainFrame* frame = RunningFrame();
  if (!frame) return std::nullopt;
  // The handler that would run the command decides: the active view's (and its
  // document's) update handler, else the frame's.
  CCmdUI ui(command);
  if (!frame->OnCmdMsg(command, CN_UPDATE_COMMAND_UI, &ui, false) || !ui.enableChanged) return std::nullopt;
  return ui.enabled;
}

void CMainFrame::SetFrameMenu(QMenu* menu, QMenu* windowMenu) {
  menuBar()->clear();
  frameMenu_ = menu;
  windowListMenu_ = windowMenu;
  if (!menu) return;
  for (QAction* action : menu->actions()) {
    menuBar()->addAction(action);
    QMenu* popup = action->menu();
    if (!popup || popup->property(kUpdateConnectedProperty).toBool()) continue;
    popup->setProperty(kUpdateConnectedProperty, true);
    connect(popup, &QMenu::aboutToShow, this, [this, popup] {
      Seams().updateMenu(popup);
      if (popup == windowListMenu_) UpdateWindowListMenu();
    });
  }
}

void CMainFrame::UpdateFrameMenuForChild() {
  if (!TheApp) return;
  // The current child stays current while the whole program is in the background,
  // when the area reports no active window; it decides the menu.
  QMdiSubWindow* current = MDIGetClient()->currentSubWindow();
  const bool dataWindow = current != nullptr;
  // The company library has a menu of its own while it is the current child.
  const bool library = dataWindow && libraryOpen_ && libraryFrame_ && current->isAncestorOf(libraryFrame_.data());
  QMenu* menu = library ? TheApp->LibraryMenu() : dataWindow ? TheApp->ClientListMenu() : TheApp->InitMenu();
  if (!menu || menu == frameMenu_) return;
  if (library) {
    SetFrameMenu(menu, nullptr);
  } else if (dataWindow) {
    SetFrameMenu(menu, nullptr);
    SecondWindowMenu = FindWindowSubmenu(menu);
  } else {
    SetFrameMenu(menu, WindowMenuHandle);
  }
}

void CMainFrame::UpdateWindowListMenu() {
  QMenu* menu = windowListMenu_;
  if (!menu) return;
  for (QAction* action : menu->actions())
    if (action->property(kWindowListProperty).isValid()) {
      menu->removeAction(action);
      action->deleteLater();
    }
  const QList<QMdiSubWindow*> windows = MDIGetClient()->subWindowList();
  int n = 0;
  for (QMdiSubWindow* window : windows) {
    if (n == 0) {
      QAction* separator = menu->addSeparator();
      separator->setProperty(kWindowListProperty, QVariant::fromValue(static_cast<QMdiSubWindow*>(nullptr)));
    }
    QAction* entry = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(window->windowTitle()));
    entry->setCheckable(true);
    entry->setChecked(window == MDIGetClient()->activeSubWindow());
    entry->setProperty(kWindowListProperty, QVariant::fromValue(window));
    if (n == 9) break;
  }
}

void CMainFrame::ShowDefaultStatusText() {
  if (!statusBar_) return;
  SetStatusPaneText(0, GetText(ReadyTextNumber));
}

int CMainFrame::SetStatusPaneText(int pane, const std::string& text) {
  if (!statusBar_ || pane < 0 || pane >= statusBar_->GetCount()) return 0;
  statusBar_->SetPaneText(pane, text);
  statusBar_->repaint();
  if (pane == 0) WatchDialogPrompt(text);
  return 1;
}

void CMainFrame::WatchDialogPrompt(const std::string& text) {
  QWidget* dialog = DialogInUse(this);
  if (promptingDialog_ && promptingDialog_ != dialog) promptingDialog_->removeEventFilter(dialogCloseWatcher_);
  promptingDialog_ = dialog;
  dialogPrompt_ = dialog ? text : std::string();
  if (!dialog) return;
  if (!dialogCloseWatcher_) dialogCloseWatcher_ = new HideWatcher(this, [this] { OnPromptingDialogClosed(); });
  dialog->installEventFilter(dialogCloseWatcher_);
}

void CMainFrame::OnPromptingDialogClosed() {
  const std::string prompt = dialogPrompt_;
  if (promptingDialog_) promptingDialog_->removeEventFilter(dialogCloseWatcher_);
  promptingDialog_ = nullptr;
  dialogPrompt_.clear();
  // A text the program wrote into the pane meanwhile stays.
  if (StatusPaneText(0) == prompt) ShowDefaultStatusText();
}

int CMainFrame::SetStatusMessage(const std::string& text) { return SetStatusPaneText(1, text); }

int CMainFrame::KeepStatusMessage(const std::string& text) {
  keptMessage_ = text;
  return SetStatusPaneText(1, text);
}

void CMainFrame::RefreshStatusBar(int force) {
  // A kept message stands in the user pane until it is taken back.
  if (!statusBar_ || !keptMessage_.empty()) return;
  static_cast<CKvzStatusBar*>(statusBar_)->Refresh(force);
}

std::string CMainFrame::StatusPaneText(int pane) const {
  if (!statusBar_ || pane < 0 || pane >= statusBar_->GetCount()) return {};
  return statusBar_->GetPaneText(pane);
}

void CMainFrame::AddBar(int id, QWidget* bar) { bars_[id] = bar; }

QWidget* CMainFrame::Bar(int id) const {
  const auto it = bars_.find(id);
  return it == bars_.end() ? nullptr : it->second.data();
}

void CMainFrame::SetDataFrame(DataFrameClass frameClass, QWidget* frame) {
  dataFrames_[static_cast<size_t>(frameClass)] = frame;
  if (frame) WatchDataFrameForLayout(*this, frame);
}

QWidget* CMainFrame::DataFrame(DataFrameClass frameClass) const {
  return dataFrames_[static_cast<size_t>(frameClass)].data();
}

QWidget* CMainFrame::View(const std::string& className) const {
  QPointer<QWidget>& known = viewsByClassName_[className];
  known = FindViewOfClass(this, className, known.data());
  return known.data();
}

QWidget* CMainFrame::VisibleView(const std::string& className) const {
  QWidget* view = View(className);
  return view && view->isVisible() ? view : nullptr;
}
