#include "shell/shell_seams.h"

#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/main_timer_tick.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "folders/folder_directory.h"
#include "folders/open_folder.h"
#include "data/config_file.h"
#include "data/file_table.h"
#include "platform/ui/view.h"
#include "platform/ui/window_messages.h"
#include "shell/accelerators.h"
#include "shell/command_dispatcher.h"
#include "shell/frame_menu.h"
#include "shell/help_service.h"
#include "shell/help_tours.h"
#include "shell/frame_messages.h"
#include "shell/main_frame.h"
#include "shell/main_window_helpers.h"
#include "shell/menu_seams.h"
#include "shell/program_state.h"
#include "shell/splash_window.h"
#include "shell/tip_of_the_day.h"
#include "shell/user_menu_entries.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>

namespace {

constexpr int kStartupFileUnreadableText = 34262;

// Received files are read by data exchange; until it exists the start names the
// file, says that it cannot be read and goes on without a folder from it.
int RefuseStartupFile(CMainFrame&, int kind, char* folder, std::string*) {
  if (kind == 0) return 0;
  ShowInfoMessage(kStartupFileUnreadableText, static_cast<const char*>(folder));
  folder[0] = 0;
  return 0;
}

// The status line's text while no folder is open.
constexpr int32_t kNoFolderText = 4462;

// Grays every item whose command nothing handles yet, so that a menu never offers
// what does nothing; items of later subsystems light up as their handlers come.
void GrayCommandsWithoutHandler(QMenu* popup) {
  for (QAction* action : popup->actions()) {
    if (QMenu* sub = action->menu()) {
      GrayCommandsWithoutHandler(sub);
      continue;
    }
    if (action->isSeparator()) continue;
    if (const uint32_t command = CommandOfAction(action))
      action->setEnabled(CMainFrame::HasCommandHandler(command));
  }
}

// The frame marks the folder as seen, then the program's periodic work runs: the
// bars' delayed repaint, the tool windows' refresh, tips and the alarm check.
void RunMainTimerTick(CMainFrame& frame, unsigned) {
  if (FolderIsOpen) frame.SetFolderSeen(1);
  MainTimerTick(HWND(&frame), WM_TIMER, kMainTimerId, 0);
}

ShellSeams StandIns() {
  ShellSeams s;
  s.initializeOle = [] { return true; };
  s.enableControlContainer = [] {};
  s.initOleDocuments = [] { return true; };
  s.shutdownOleDocuments = [] {};
  s.warnDocumentsStillOpen = [] { return false; };
  s.releaseTempRootStorage = [] {};
  s.registerOleMessageFilter = [] {};
  s.registerDropTarget = [](HWND) {};

  s.initMacroRecorder = [](UINT) {};
  s.stopMacroRecorder = [](int, int) {};
  s.registerAllClassFactories = [] { return false; };
  s.registerAttachFactory = [] {};
  s.registerTypeLibrary = [] {};
  s.conversationCloseAlert = [](HWND) { return std::optional<ConversationCloseAlert>(); };
  s.createHookDrivers = [] {};
  s.releaseHookDrivers = [] {};

  s.createDocumentTemplate = [](int, int) -> CDocTemplate* { return nullptr; };
  s.splitWindowBuilt = [] { return true; };
  s.registerWindowClass = [](const WindowClassInfo&) { return true; };
  s.activeViewOfFrame = [](QWidget* frame) -> QWidget* {
    auto* window = dynamic_cast<CFrameWnd*>(frame);
    return window ? window->GetActiveView() : nullptr;
  };
  s.activeDataView = []() -> QWidget* { return nullptr; };
  s.stepListLoader = [](QWidget*, int, int) { return 1; };
  s.stepCurrentSearch = [](int) { return 0; };
  s.stepHotlistLoader = [](int) { return 0; };
  s.stepJournalLoader = [](int) { return 0; };
  s.stepMarkedEntryRefresh = [] { return 0; };
  s.broadcastToDataWindows = [](int) {};
  s.folderNotify = [](QWidget*, int) {};

  s.printPreviewActive = [] { return false; };
  s.freePrintJob = [] {};
  s.freeMailingAddressLines = [] {};
  s.unregisterMailTask = [] {};
  s.releaseOpportunitySetupFields = [] {};
  s.freeEntryRowBuffer = [] {};

  s.dbInitialize = [](int, int) {};
  s.dbTerminate = [] {};
  s.shutdownTelephony = [] {};
  s.endPlannerLink = [] {};
  s.closeHelp = &CloseHelp;

  s.createBars = [](CMainFrame&) { return true; };
  s.restoreBarState = [](CMainFrame&, const char*) {};
  s.viewBarInToolbar = [] { return 0; };
  s.showSharedViewBar = [](CMainFrame&, int) {};
  s.appendUserMenuEntries = AppendUserMenuEntries;
  s.updateMailMenuItem = UpdateMailMenuItem;
  s.pauseAnimations = [](bool) {};
  s.preTranslateToolWindows = [](const MSG&) { return false; };
  s.showBarContextMenu = [](CMainFrame&, QWidget*) {};
  s.dispatchCommand = &DispatchCoreCommand;
  s.hasCommandHandler = &CoreCommandAvailable;
  s.updateMenu = GrayCommandsWithoutHandler;
  s.deferredStartup = [](CMainFrame& frame) { frame.OnDeferredStartup(); };
  s.mainTimerTick = RunMainTimerTick;

  s.recordManagerVersion = [] { return GetRecordManagerVersion(nullptr); };
  s.handleStartupFile = RefuseStartupFile;
  s.openFolder = [](CMainFrame& frame, const char* path) {
    const int result = OpenFolder(HWND(&frame), path, path && path[0] ? 1 : 0, nullptr);
    // A folder opened by path (the command line, the default folder) joins the folder
    // directory, so the folder choosers and the backup list it as well.
    if (result == kOpened && path && path[0]) {
      const std::string entered = EnterFolderInDirectory(path, GetCurrentFolderName());
      if (!entered.empty() && !GetCurrentFolderName()[0]) {
        SetCurrentFolderName(entered.c_str());
        SetMainWindowTitle(entered.c_str());
      }
    }
    return result;
  };
  s.startTelephony = [](CMainFrame&, int) {};
  // The tours and the tip are the shell's own: they run unless a test watches them.
  s.runHelpTours = [](CMainFrame& frame, int startup) { RunHelpTours(&frame, startup); };
  s.runTipOfTheDay = [](CMainFrame& frame) { TipOfTheDay(&frame, 0); };
  s.runStartupWizards = [](CMainFrame&) {};
  s.chooseStartupList = [](CMainFrame& frame) { frame.ChooseStartupList(nullptr); };
  s.notifyDocumentEditor = [] { return 0; };
  s.editorWalksList = [] { return false; };
  s.closeLibraryDocuments = [] { return true; };
  s.saveBars = [](CMainFrame&) {};
  s.closeDdeConversations = [] {};
  s.startDdeServer = [](HWND) {};
  s.startMailSystem = [](CMainFrame&) { return 1; };
  s.openWindowFiles = [](int) { return true; };
  s.busyWindowUp = [] { return bool(GetBusyWindow()); };
  s.shiftHeld = [] { return CurrentKeyModifiers().shift; };
  s.automationHoldsProgram = [] { return false; };
  return s;
}

}  // namespace

ShellSeams& Seams() {
  static ShellSeams seams = StandIns();
  return seams;
}

void ResetShellSeams() { Seams() = StandIns(); }

void RunStandInDeferredStartup(CMainFrame& frame) {
  if (CheckEngineVersion()) {
    SendMessage(HWND(&frame), WM_CLOSE);
    return;
  }
  WholeLayoutSaved = 0;
  // The frame is drawn before the splash window's wait, so that the wait shows
  // the program and not an empty window.
  QGuiApplication::sync();
  frame.repaint();
  SplashControl(HWND(&frame), kSplashClose);
  // No folder is opened at start yet: the status line says so until one is.
  if (!FolderIsOpen) ReadyTextNumber = kNoFolderText;
  frame.ShowDefaultStatusText();
  frame.RefreshStatusBar(1);
  frame.SetStartupRunning(0);
}
