#pragma once
// What the application shell needs of the subsystems above it: the OLE document
// layer, automation, DDE and macros, the data windows and their loaders, printing,
// e-mail, telephony, the bars and the menus' run-time shaping. Each is a function
// that its own subsystem installs at start-up (before CMainApp::InitInstance);
// until then a stand-in answers with the least that lets the program start, run
// without a folder and end: it succeeds, finds nothing and changes nothing.
//
// Tests replace single members to watch the order of the start or to make a step
// fail, and put the stand-ins back with ResetShellSeams.

#include "platform/ui/messages.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class CDocTemplate;
class CMainFrame;
class QMenu;

// A window class of the program's list, calendar, expense, DDE and automation
// windows.
struct WindowClassInfo {
  const char* name;
  UINT styles;          // CS_* bits
  int windowExtraBytes;
  const char* icon;     // null: none; "" the application's; else a resource name
  bool arrowCursor;
  int background;       // 0 none, 6 the window colour, -1 the white stock brush
};

// The close alert a DDE or automation client set on its conversation.
struct ConversationCloseAlert {
  int kind = 0;         // 0 none, 1 refuse closing, 2 ask before closing
  std::string text;     // at most 254 characters
};

struct ShellSeams {
  // ---- The framework's OLE support and the OLE document layer -------------------
  std::function<bool()> initializeOle;              // false: the program cannot start
  std::function<void()> enableControlContainer;
  std::function<bool()> initOleDocuments;
  std::function<void()> shutdownOleDocuments;
  // The session's end: true (after telling the user) while a document is still
  // open in its program, which refuses the end; the temporary storage of objects
  // never saved goes when the end is agreed.
  std::function<bool()> warnDocumentsStillOpen;
  std::function<void()> releaseTempRootStorage;
  std::function<void()> registerOleMessageFilter;
  std::function<void(HWND frame)> registerDropTarget;

  // ---- Automation, DDE and macros -------------------------------------------------
  std::function<void(UINT message)> initMacroRecorder;
  std::function<void(int stopRecording, int freeBuffer)> stopMacroRecorder;
  // Makes every class factory available for a start by an automation client;
  // false when there is no automation server to offer (the program then starts
  // as for a user).
  std::function<bool()> registerAllClassFactories;
  // Makes the attach-to-running-instance factory available.
  std::function<void()> registerAttachFactory;
  std::function<void()> registerTypeLibrary;
  // The close alert of a conversation window ("CRVWINServer", "AutomationClass").
  std::function<std::optional<ConversationCloseAlert>(HWND conversation)> conversationCloseAlert;
  std::function<void()> createHookDrivers;
  std::function<void()> releaseHookDrivers;

  // ---- Window framework and data windows ------------------------------------------
  // The document template of index 0 to 14 (the order of GetDocumentTemplate),
  // created with its resource number; null while that window is not built.
  std::function<CDocTemplate*(int index, int resource)> createDocumentTemplate;
  // Whether the split window (the Address Book beside its following windows) is
  // built; filled by its library. Until then the program runs with separate
  // windows whatever the user's splitter setting says, and keeps the setting.
  std::function<bool()> splitWindowBuilt;
  std::function<bool(const WindowClassInfo& windowClass)> registerWindowClass;
  // The active view of a data-window frame, null when none (the stand-in asks the
  // frame of the window layer).
  std::function<QWidget*(QWidget* frame)> activeViewOfFrame;
  // The view of the active MDI child, null when no data window is active.
  std::function<QWidget*()> activeDataView;
  // One batch step of the list loader of a following view (kind as GetKindListWindow
  // numbers it) with the idle stage: 0 while the loader still has work.
  std::function<int(QWidget* view, int kind, int stage)> stepListLoader;
  // The running Address Book search takes one step: 1 while it still runs.
  std::function<int(int stage)> stepCurrentSearch;
  // The Hotlist and Journal loaders' idle steps: 1 while they still have work.
  std::function<int(int stage)> stepHotlistLoader;
  std::function<int(int stage)> stepJournalLoader;
  // Rebuilds one Address Book row that another window marked as stale; non-zero
  // when more are waiting.
  std::function<int()> stepMarkedEntryRefresh;
  std::function<void(int code)> broadcastToDataWindows;
  // A data view's folder notification (code 1: Escape was pressed).
  std::function<void(QWidget* view, int code)> folderNotify;

  // ---- Printing, e-mail, opportunities, the Address Book list ----------------------
  std::function<bool()> printPreviewActive;
  std::function<void()> freePrintJob;
  std::function<void()> freeMailingAddressLines;
  std::function<void()> unregisterMailTask;
  std::function<void()> releaseOpportunitySetupFields;
  std::function<void()> freeEntryRowBuffer;

  // ---- Outside components -----------------------------------------------------------
  std::function<void(int files, int mode)> dbInitialize;   // the dBASE reader
  std::function<void()> dbTerminate;
  std::function<void()> shutdownTelephony;
  // Ends a running planner link with the main window (the integration library);
  // its export files go with it.
  std::function<void()> endPlannerLink;
  std::function<void()> closeHelp;  // the shell's help window (help_service.h)

  // ---- The shell's own later parts ---------------------------------------------------
  // The frame's bars (all but the status bar, which the frame makes itself): false
  // when one cannot be created.
  std::function<bool(CMainFrame& frame)> createBars;
  std::function<void(CMainFrame& frame, const char* section)> restoreBarState;
  std::function<int()> viewBarInToolbar;
  std::function<void(CMainFrame& frame, int hide)> showSharedViewBar;
  std::function<void(QMenu* dataWindowMenu)> appendUserMenuEntries;
  std::function<void(QMenu* dataWindowMenu)> updateMailMenuItem;
  std::function<void(bool pause)> pauseAnimations;
  // The modeless windows' dialog keys and the bars' own pre-translation, in their
  // fixed order; true when one consumed the message.
  std::function<bool(const MSG& message)> preTranslateToolWindows;
  // The context menu of a control bar (right button or middle double click).
  std::function<void(CMainFrame& frame, QWidget* bar)> showBarContextMenu;
  // The core's command dispatcher and the frame's remaining command handlers:
  // true when the command was handled. hasCommandHandler tells the menus which
  // commands do something. Both are the shell's own dispatcher
  // (command_dispatcher.h) unless a test replaces them.
  std::function<bool(CMainFrame& frame, UINT command, LPARAM lParam)> dispatchCommand;
  std::function<bool(UINT command)> hasCommandHandler;
  // Shapes a submenu of the frame's menu as it drops down.
  std::function<void(QMenu* popup)> updateMenu;
  // The deferred start-up (message 0x40C): engine check, received file, folder,
  // log-in and start-up windows.
  std::function<void(CMainFrame& frame)> deferredStartup;
  // The 500 ms timer's work (tick count since the timer started).
  std::function<void(CMainFrame& frame, unsigned tick)> mainTimerTick;

  // ---- The deferred start-up, the folder and closing ------------------------------------
  // The record manager engine's version: major * 100 + minor; -1002 when no engine
  // is present, 0 when it did not answer.
  std::function<int()> recordManagerVersion;
  // A received file named on the command line (CommandLineFileKind 1 mailed
  // folder, 2 e-mail transfer file, 3 transfer file): -1 ends the start; 1 it was
  // imported into *target, which is now the current folder; 0 the start goes on
  // with CommandLineFolder (a mailed folder's unpacked folder, or empty). The
  // stand-in reads no such file: it says so and answers 0 with no folder.
  std::function<int(CMainFrame& frame, int kind, char* folder, std::string* target)> handleStartupFile;
  // Opens the folder at path with its checks and the login; an empty path logs in
  // again to the open folder. 1 open and logged in, 0 no login, else failed or
  // cancelled (OpenFolder's results).
  std::function<int(CMainFrame& frame, const char* path)> openFolder;
  // Installs the telephony providers and, when a folder was opened, starts
  // telephony with the user's dialing preference.
  std::function<void(CMainFrame& frame, int opened)> startTelephony;
  // startup: 1 for the showing after start-up, 0 for the command.
  std::function<void(CMainFrame& frame, int startup)> runHelpTours;
  std::function<void(CMainFrame& frame)> runTipOfTheDay;
  std::function<void(CMainFrame& frame)> runStartupWizards;
  // The user's choice of the list the Address Book starts with.
  std::function<void(CMainFrame& frame)> chooseStartupList;
  // Asks a linked document editor to close first: non-zero when it was asked (the
  // editor link repeats the close once the editor has gone).
  std::function<int()> notifyDocumentEditor;
  // Whether the document editor walks a list of entries for a mail merge (the
  // frame and its folder stay open meanwhile).
  std::function<bool()> editorWalksList;
  // The company library closes its documents: false when the user cancelled.
  std::function<bool()> closeLibraryDocuments;
  // Saves the bar state, the MDI background and the bars' positions.
  std::function<void(CMainFrame& frame)> saveBars;
  // Ends the DDE server conversations, the planner link and the DDE client
  // conversations.
  std::function<void()> closeDdeConversations;
  // Starts the server other programs talk to, once the main frame is made.
  std::function<void(HWND frame)> startDdeServer;
  // Starts the mail system for the E-mail window: non-zero when it runs.
  std::function<int(CMainFrame& frame)> startMailSystem;
  // Opens the data files the window of that check number needs: false (reported)
  // stops its opener.
  std::function<bool(int check)> openWindowFiles;
  // True while a busy window is up.
  std::function<bool()> busyWindowUp;
  // Whether Shift is held as the main window closes (the stand-in asks the key
  // state).
  std::function<bool()> shiftHeld;
  // True while automation clients still hold the program: the main window's
  // close hides it instead of ending the program.
  std::function<bool()> automationHoldsProgram;
};

// The program-wide seams.
ShellSeams& Seams();
// Puts every stand-in back.
void ResetShellSeams();

// The stand-in of the deferred start-up: checks the record manager's engine
// (CheckEngineVersion; the frame closes when it fails), closes the splash window
// and shows on the status line that no folder is open.
void RunStandInDeferredStartup(CMainFrame& frame);
