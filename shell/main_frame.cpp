#include "shell/main_frame.h"

#include "core/desktop_settings.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/locale_settings.h"
#include "core/system_info.h"
#include "core/text_store.h"
#include "core/window_placement.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/timers.h"
#include "shell/accelerators.h"
#include "shell/frame_menu.h"
#include "shell/frame_messages.h"
#include "shell/main_app.h"
#include "shell/main_window_helpers.h"
#include "shell/program_state.h"
#include "shell/shell_seams.h"
#include "shell/splash_window.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <cstdlib>

namespace {

constexpr std::uintptr_t kMainTimerId = 1;
constexpr UINT kMainTimerPeriod = 500;
constexpr int kMainWindowPlacement = 908;
constexpr int kBarStateSectionText = 41210;
constexpr int kTimerFailedMessage = 77;

// Keys the company library takes before anyone else.
constexpr int VK_APPS = 0x5D;
constexpr UINT kLibraryTreeMessage = 1040;
constexpr LPARAM kLibraryTreeKey = 91163;

const char* const kWindowListProperty = "crvMdiWindowEntry";
const char* const kUpdateConnectedProperty = "crvUpdateConnected";

// The frame's classes in the order of DataFrameClass.
constexpr std::array<const char*, kDataFrameClassCount> kFrameClassNames = {
    "COpportunityWnd", "CClientWnd",   "CContactWnd",           "CRelatedEntriesWnd", "CCategoryWnd",
    "CNotesWnd",       "CDocumentsWnd", "CHotlistWnd",          "CCalendarWnd",       "CEmailWnd",
    "CDiaryWnd",       "CIncomeExpenseWnd", "CCrvSplitWnd",     "CTabWindowWnd",      "CPersonalTabWindowWnd",
};

constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr int kViewBarId = 183;

bool IsKeyMessage(UINT m) { return m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_KEYUP || m == WM_SYSKEYUP; }

}  // namespace

std::optional<DataFrameClass> DataFrameClassOf(std::string_view className) {
  for (int i = 0; i < kDataFrameClassCount; ++i)
    if (className == kFrameClassNames[i]) return static_cast<DataFrameClass>(i);
  return std::nullopt;
}

CMainFrame::CMainFrame() {
  setAttribute(Qt::WA_DeleteOnClose, false);
  mdiArea_ = new QMdiArea(this);
  mdiArea_->setObjectName("MdiClient");
  setCentralWidget(mdiArea_);

  // The starting points of the smart-tip sequences come from the clock, so that
  // each run begins elsewhere.
  const auto ticks = static_cast<unsigned long long>(QDateTime::currentMSecsSinceEpoch());
  smartTipStart_[0] = 40450 + static_cast<int>(ticks % 99);
  smartTipStart_[1] = 40550 + static_cast<int>(ticks % 7);
  smartTipStart_[2] = 40600 + static_cast<int>(ticks % 5);
  smartTipStart_[3] = 40650 + static_cast<int>(ticks % 11);

  Seams().createHookDrivers();
  startupRunning_ = 1;

  connect(menuBar(), &QMenuBar::triggered, this, [this](QAction* action) {
    if (auto* sub = qvariant_cast<QMdiSubWindow*>(action->property(kWindowListProperty))) {
      mdiArea_->setActiveSubWindow(sub);
      return;
    }
    if (const uint32_t command = CommandOfAction(action))
      SendMessage(HWND(this), WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(command), 0), 0);
  });
}

CMainFrame::~CMainFrame() {
  // Menus belong to the application object; only their actions were borrowed.
  menuBar()->clear();
  Seams().releaseHookDrivers();
  if (!destroyed_) {
    destroyed_ = true;
    OnDestroy();
  }
}

bool CMainFrame::LoadFrame(const ResourceModule& module, int resource) {
  PreCreateWindow();
  if (const auto title = module.FindString(static_cast<uint32_t>(resource)))
    setWindowTitle(AnsiToQString(std::string(*title)));
  for (const uint32_t type : {RT_GROUP_ICON, RT_ICON}) {
    if (const auto icon = module.Find(type, static_cast<uint32_t>(resource))) {
      QImage image;
      if (image.loadFromData(icon->data(), static_cast<int>(icon->size()))) {
        setWindowIcon(QPixmap::fromImage(image));
        break;
      }
    }
  }
  if (const auto bytes = module.Find(RT_ACCELERATOR, static_cast<uint32_t>(resource)))
    ownTable_ = ParseAcceleratorTable(*bytes);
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

  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName("StatusBar");
  messagePane_ = new QLabel(statusBar_);
  userPane_ = new QLabel(statusBar_);
  userPane_->setMinimumWidth(fontMetrics().horizontalAdvance("Searching Address Book.........."));
  statusBar_->addWidget(messagePane_, 1);
  statusBar_->addPermanentWidget(userPane_);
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
  MdiClientWindow = HWND(mdiArea_);
  TransferDesktopSettings(true, nullptr, nullptr, nullptr, nullptr, nullptr, &LayoutSavingEnabled);
  MainWindowClosingForEditor = 0;
  FolderClosingForEditor = 0;
  EditorClosing = 0;

  timerId_ = SetTimer(HWND(this), kMainTimerId, kMainTimerPeriod,
                      [this](HWND, UINT, std::uintptr_t, std::uint32_t) { OnTimerTick(); });
  if (timerId_ == 0) ShowInfoMessage(kTimerFailedMessage);

  ShowDefaultStatusText();
  Seams().registerDropTarget(HWND(this));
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
  QMdiSubWindow* child = mdiArea_ ? mdiArea_->activeSubWindow() : nullptr;
  if (FolderIsOpen && child && Seams().activeViewOfFrame(child->widget() ? child->widget() : child))
    return AcceleratorChoice::kCrvAccTable;
  return AcceleratorChoice::kInitAccTable;
}

bool CMainFrame::PreTranslateMessage(MSG* msg) {
  const UINT m = msg->message;
  const bool rightPress = m == WM_RBUTTONDOWN;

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
      if (libraryFrame_) SendMessage(HWND(libraryFrame_.data()), kLibraryTreeMessage, code, kLibraryTreeKey);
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
  if (!Seams().printPreviewActive() && (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && mdiArea_ &&
      !mdiArea_->subWindowList().isEmpty()) {
    // The MDI client's own keys: Ctrl+F6 and Ctrl+Shift+F6 walk the windows,
    // Ctrl+F4 closes the active one.
    const KeyModifiers k = CurrentKeyModifiers();
    if (k.control && !k.alt && msg->wParam == VK_F6) {
      if (k.shift) mdiArea_->activatePreviousSubWindow();
      else mdiArea_->activateNextSubWindow();
      return true;
    }
    if (k.control && !k.alt && !k.shift && msg->wParam == VK_F4 && mdiArea_->activeSubWindow()) {
      mdiArea_->closeActiveSubWindow();
      return true;
    }
  }
  if (TranslateAccelerator(MainFrameWindow ? MainFrameWindow : HWND(this), table, *msg)) return true;

  if (m == WM_KEYDOWN && msg->wParam == VK_ESCAPE && !libraryOpen_) {
    const KeyModifiers k = CurrentKeyModifiers();
    QMdiSubWindow* child = mdiArea_ ? mdiArea_->activeSubWindow() : nullptr;
    if (!k.shift && !k.control && !k.alt && child) {
      // The active data view learns of the Escape; the key goes on all the same.
      if (QWidget* view = Seams().activeViewOfFrame(child->widget() ? child->widget() : child))
        Seams().folderNotify(view, 1);
    }
  }
  if ((rightPress || m == WM_MBUTTONDBLCLK) && !Seams().printPreviewActive() && !libraryOpen_) {
    QWidget* target = msg->hwnd.widget();
    for (const auto& [id, bar] : bars_) {
      if (!bar || id == kStatusBarId || id == kViewBarId) continue;
      if (target && (target == bar || bar->isAncestorOf(target))) {
        Seams().showBarContextMenu(*this, bar);
        break;
      }
    }
  }

  return TranslateAccelerator(HWND(this), ownTable_ ? &*ownTable_ : nullptr, *msg);
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_COMMAND: {
    const UINT command = LOWORD(wParam);
    if (command == kExitCommand || command == ID_APP_EXIT) {
      SendMessage(HWND(this), WM_CLOSE);
      return 0;
    }
    if (Seams().dispatchCommand(*this, command, lParam)) return 0;
    if (TheApp) TheApp->OnAppCommand(command);
    return 0;
  }
  case WM_DEFERRED_STARTUP:
    Seams().deferredStartup(*this);
    return 0;
  case WM_CLOSE:
    OnClose();
    return 0;
  case WM_DESTROY:
    if (!destroyed_) {
      destroyed_ = true;
      OnDestroy();
    }
    return 0;
  case WM_MDISETMENU:
    SetFrameMenu(reinterpret_cast<QMenu*>(wParam), reinterpret_cast<QMenu*>(lParam));
    return 0;
  case WM_REPAINT_BARS:
    for (const auto& [id, bar] : bars_)
      if (bar) bar->update();
    return 0;
  case WM_SHOW_SHARED_VIEW_BAR:
    Seams().showSharedViewBar(*this, static_cast<int>(wParam));
    return 0;
  default:
    return DefWindowProc(HWND(this), message, wParam, lParam);
  }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The window's close button asks as WM_CLOSE does; the frame decides itself
  // whether and when it goes.
  event->ignore();
  if (!destroyed_) SendMessage(HWND(this), WM_CLOSE);
}

bool CMainFrame::OnClose() {
  if (destroyed_) return true;
  if (!CanCloseConversations()) return false;
  CloseAllDataWindows(1);
  DestroyFrame();
  return true;
}

void CMainFrame::CloseAllDataWindows(int save) {
  (void)save;  // the window layout is saved by its own subsystem once it exists
  const int saved = LayoutSavingEnabled;
  LayoutSavingEnabled = 0;
  if (mdiArea_) {
    mdiArea_->hide();
    while (!mdiArea_->subWindowList().isEmpty()) {
      QMdiSubWindow* child = mdiArea_->subWindowList().first();
      SendMessage(HWND(child->widget() ? child->widget() : child), WM_FRAME_DESTROYING);
      child->hide();
      mdiArea_->removeSubWindow(child);
      child->deleteLater();
    }
    mdiArea_->show();
  }
  LayoutSavingEnabled = saved;
}

void CMainFrame::DestroyFrame() {
  if (destroyed_) return;
  DestroyWindow(HWND(this));
}

void CMainFrame::OnDestroy() {
  if (timerId_) {
    KillTimer(HWND(this), timerId_);
    timerId_ = 0;
  }
  Seams().closeHelp();
  Seams().stopMacroRecorder(1, 1);
  CloseAllDataFiles();
  if (const int status = StopRecordManager()) ReportRecordError(status, 2, 32843);
  Seams().dbTerminate();
  CloseErrorFile();
  if (TheApp) TheApp->DestroyClientListMenu();
  Seams().shutdownTelephony();
  // The splash window goes with its owner.
  if (GetSplashWindow()) DestroyWindow(GetSplashWindow());
  MdiClientWindow = HWND();
  MainFrameWindow = HWND();
  if (TheApp) TheApp->OnMainFrameDestroyed();
}

bool CMainFrame::HasCommandHandler(UINT command) {
  return command == kExitCommand || command == ID_APP_EXIT || Seams().hasCommandHandler(command);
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

void CMainFrame::UpdateWindowListMenu() {
  QMenu* menu = windowListMenu_;
  if (!menu) return;
  for (QAction* action : menu->actions())
    if (action->property(kWindowListProperty).isValid()) {
      menu->removeAction(action);
      action->deleteLater();
    }
  const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList();
  int n = 0;
  for (QMdiSubWindow* window : windows) {
    if (n == 0) {
      QAction* separator = menu->addSeparator();
      separator->setProperty(kWindowListProperty, QVariant::fromValue(static_cast<QMdiSubWindow*>(nullptr)));
    }
    QAction* entry = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(window->windowTitle()));
    entry->setCheckable(true);
    entry->setChecked(window == mdiArea_->activeSubWindow());
    entry->setProperty(kWindowListProperty, QVariant::fromValue(window));
    if (n == 9) break;
  }
}

void CMainFrame::ShowDefaultStatusText() {
  if (!statusBar_) return;
  SetStatusPaneText(0, GetText(ReadyTextNumber));
}

int CMainFrame::SetStatusPaneText(int pane, const std::string& text) {
  if (!statusBar_) return 0;
  QLabel* label = pane == 0 ? messagePane_ : pane == 1 ? userPane_ : nullptr;
  if (!label) return 0;
  label->setText(AnsiToQString(text));
  statusBar_->repaint();
  return 1;
}

int CMainFrame::SetStatusMessage(const std::string& text) { return SetStatusPaneText(1, text); }

int CMainFrame::KeepStatusMessage(const std::string& text) {
  keptMessage_ = text;
  return SetStatusPaneText(1, text);
}

void CMainFrame::RefreshStatusBar(int force) {
  // The user, date and time panes come with the status bar's own settings; until
  // then only the user pane is kept empty while no folder is open.
  if (!statusBar_) return;
  if (!FolderIsOpen && (force || !userPane_->text().isEmpty()) && keptMessage_.empty()) userPane_->clear();
}

std::string CMainFrame::StatusPaneText(int pane) const {
  const QLabel* label = pane == 0 ? messagePane_ : pane == 1 ? userPane_ : nullptr;
  return label ? QStringToAnsi(label->text()) : std::string();
}

void CMainFrame::AddBar(int id, QWidget* bar) { bars_[id] = bar; }

QWidget* CMainFrame::Bar(int id) const {
  const auto it = bars_.find(id);
  return it == bars_.end() ? nullptr : it->second.data();
}

void CMainFrame::SetDataFrame(DataFrameClass frameClass, QWidget* frame) {
  dataFrames_[static_cast<size_t>(frameClass)] = frame;
}

QWidget* CMainFrame::DataFrame(DataFrameClass frameClass) const {
  return dataFrames_[static_cast<size_t>(frameClass)].data();
}

void CMainFrame::RegisterView(const std::string& className, QWidget* view) { viewsByClassName_[className] = view; }

void CMainFrame::UnregisterView(const std::string& className) { viewsByClassName_.erase(className); }

QWidget* CMainFrame::View(const std::string& className) const {
  const auto it = viewsByClassName_.find(className);
  return it == viewsByClassName_.end() ? nullptr : it->second.data();
}

QWidget* CMainFrame::VisibleView(const std::string& className) const {
  QWidget* view = View(className);
  return view && view->isVisible() ? view : nullptr;
}
