#pragma once
// CMainFrame: the program's one multiple-document main window. It owns the MDI
// client, the bars, the status line, the 500 ms timer, one pointer per open
// data-window frame and the map of open data views by class name; it chooses the
// accelerator table for every key of the message loop and takes the program's
// private messages (the deferred start-up, WM_CLOSE, WM_DESTROY).

#include "platform/resources/accelerator_table.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/frames.h"
#include "platform/ui/window_messages.h"

#include <QPointer>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

class CStatusBar;
class CUserBar;

// The status line's text while a folder is open without a logged-in user.
inline constexpr int32_t kNoUserLoggedInText = 34261;
class QMenu;

// The data-window frame classes the frame keeps a pointer for, in member order.
enum class DataFrameClass {
  kOpportunities, kClient, kContact, kRelatedEntries, kCategory, kNotes, kDocuments, kHotlist,
  kCalendar, kEmail, kDiary, kIncomeExpense, kSplit, kTabWindow, kPersonalTabWindow,
};
inline constexpr int kDataFrameClassCount = 15;
// The class of a frame class name ("CClientWnd" ...); nothing for another name.
std::optional<DataFrameClass> DataFrameClassOf(std::string_view className);

// Which accelerator table the frame translates keys with.
enum class AcceleratorChoice { kCrvAccTable, kInitAccTable, kEmptyAccTable };

class CMainFrame : public CMDIFrameWnd {
  Q_OBJECT
 public:
  CMainFrame();
  ~CMainFrame() override;

  // The framework's frame loading: the creation parameters, the window, OnCreate.
  // False when creation failed (the frame is then destroyed by its owner).
  bool LoadFrame(const ResourceModule& module, int resource);

  // Runs before the message map: the core's commands go to their dispatcher.
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  bool PreTranslateMessage(MSG* message) override;

  // The accelerator tables of the resource module, kept by the application object;
  // null where a table is missing.
  void SetAcceleratorTables(const AcceleratorTable* crv, const AcceleratorTable* init, const AcceleratorTable* empty);
  AcceleratorChoice ChooseAcceleratorTable() const;

  // Puts a menu's items into the menu bar (WM_MDISETMENU); windowMenu receives the
  // list of the MDI windows when given.
  void SetFrameMenu(QMenu* menu, QMenu* windowMenu);
  QMenu* frameMenu() const { return frameMenu_; }
  // The data-window menu while an MDI child is current, else the start menu with
  // its window list; called whenever the current child changes.
  void UpdateFrameMenuForChild();

  // Status line.
  void ShowDefaultStatusText();
  int SetStatusPaneText(int pane, const std::string& text);
  int SetStatusMessage(const std::string& text);
  int KeepStatusMessage(const std::string& text);
  void RefreshStatusBar(int force);
  std::string StatusPaneText(int pane) const;

  // Bars: the bar creation registers each bar under its control id.
  void AddBar(int id, QWidget* bar);
  QWidget* Bar(int id) const;
  CStatusBar* StatusBar() const { return statusBar_; }

  QMdiArea* MdiClient() const { return MDIGetClient(); }
  std::uintptr_t TimerId() const { return timerId_; }
  unsigned TimerTicks() const { return ticks_; }
  int SavedShowState() const { return savedShowState_; }
  int FolderSeen() const { return folderSeen_; }
  void SetFolderSeen(int seen) { folderSeen_ = seen; }
  int StartupRunning() const { return startupRunning_; }
  void SetStartupRunning(int running) { startupRunning_ = running; }

  // Data-window frames and views.
  void SetDataFrame(DataFrameClass frameClass, QWidget* frame);
  QWidget* DataFrame(DataFrameClass frameClass) const;
  // The view of that run-time class when it is a window and visible; else null.
  QWidget* VisibleView(const std::string& className) const;
  // The frame's view of that run-time class wherever it lives (its own data
  // window, a pane of the split window, a page of the tab window); else null.
  QWidget* View(const std::string& className) const;

  // The company library (its window and its own accelerator handling).
  bool IsLibraryOpen() const { return libraryOpen_; }
  void SetLibraryOpen(bool open, QWidget* tree = nullptr) {
    libraryOpen_ = open;
    libraryFrame_ = tree;
  }

  // Whether a command does something now: the frame's own, or one that a
  // subsystem's handler takes.
  static bool HasCommandHandler(UINT command);
  // The active data view runs the command itself (its own handler or update
  // handler, or its list's row commands), on its own rows.
  static bool ActiveViewClaimsCommand(UINT command);
  // What the update handler that would decide the command answers (enabled or
  // not); empty when none answers.
  static std::optional<bool> CommandUpdateAnswer(UINT command);

  // ---- Services (frame_services.cpp) ------------------------------------------------------
  // One more custom tool bar (id 320 + the count, named "Custom %d" with the
  // count + 1), docked at the top just right of the Standard bar; null when there
  // are 30 already or the frame has no bars.
  CUserBar* CreateCustomToolbar();
  // The data view that owns the view bar and its kind; the previous kind.
  int SetCurrentView(QWidget* view, int kind);
  int GetCurrentViewKind() const { return currentViewKind_; }
  // Null once the recorded view's window is gone, though its kind stays recorded.
  QWidget* GetCurrentView() const { return currentView_.data(); }
  // The data windows (and the icon bar) take input or not, as the company library
  // comes and goes.
  void EnableDataWindows(bool enable);
  // The Clipboard offers something a paste makes a document of; never while the
  // company library is shown.
  bool IsPasteAvailable() const;

  // ---- Start-up (main_frame_startup.cpp) --------------------------------------------
  // Message 0x40C: the engine check, a received file, the folder and its login, the
  // windows of the last run, telephony, the help tours and the tip of the day.
  void OnDeferredStartup();
  // Command 10046: reopens the data windows whose stored show state is above 0.
  void OpenStartupWindows();
  // Follows the start-up list setting: with "ask", and a last session's list to
  // offer, the Choose an Address Book List dialog asks (its own default when no
  // one could answer). *showLastList, when given, becomes 1 for the last session's
  // list; it is left as it is otherwise.
  void ChooseStartupList(int* showLastList);
  void OnHelpToursRequest(WPARAM wParam);
  // Message 0x818: on a start that found no folder at all (none named, none kept,
  // none listed), offers to make the first one with File > New Address Book Folder;
  // the help tours follow.
  void OnOfferFirstFolder();
  void OnTipOfTheDayRequest();
  // The whole window layout (shell/window_layout.h), for the next start's
  // OpenStartupWindows.
  void SaveWindowStates();
  // The split window's "Show Address Book" setting: 1 when its upper pane shows
  // the Address Book, 0 the Hotlist.
  int IsSplitAddressBookShown() const;
  // The Personal window's stored tab: 8 Journal, 9 Income/Expense, 10 E-mail.
  int PersonalWindowTab() const;
  // Whether a user is logged in to the open folder (a folder opened without a
  // login opens no data window).
  bool IsUserLoggedIn() const { return userLoggedIn_; }
  void SetUserLoggedIn(bool loggedIn) { userLoggedIn_ = loggedIn; }

  // ---- Closing (main_frame_close.cpp) -------------------------------------------------
  // WM_CLOSE: Shift held saves only; otherwise asks the conversations and the
  // document editor, saves the bars, closes every data window and destroys the
  // frame (or hides it while automation clients hold the program).
  void OnClose() override;
  // Closes every data window; save 1 saves the layout first.
  void CloseAllDataWindows(int save);
  // Commands 32826 and 10015: closes every data window and data file; the next
  // start opens no folder.
  void OnCloseFolder();
  // Commands 57665 and 10016.
  void OnExit();
  // Commands 32829 and 10040: logs in again to the open folder; every data window
  // the new user may not open is closed, the others reload.
  void OnLogin();
  // 0 when Windows may not end now (a busy window is up).
  int OnQueryEndSession();
  // WM_DESTROY: releases in order what the program holds for the frame's life.
  void OnDestroy() override;
  // Saves the frame's placement, tells it it is being closed, hides it, destroys
  // it through the MDI client and forgets it as an open window.
  void DestroyDataFrame(QWidget* frame);

  // ---- Data windows (window_openers.cpp) ------------------------------------------------
  // 1 when the logged-in user may open the window of that check number (0
  // Opportunities ... 11 E-mail); 0 without a folder or for a number above 11.
  int CanOpenWindowKind(int number) const;
  void OpenOpportunitiesWindow();
  void OpenAddressBookWindow();
  void OpenSplitWindow(int start);
  void OpenContactsWindow();
  void OpenRelatedEntriesWindow();
  void OpenUserFieldsWindow();
  void OpenNotesWindow();
  void OpenDocumentsWindow();
  void OpenHotlistWindow();
  void OpenCalendarWindow();
  void OpenJournalWindow();
  void OpenExpensesWindow();
  void OpenEmailWindow();
  // The split and Personal windows' settings, for kind 99 (split) or 98 (Personal)
  // and only while that window is open; prefix names a workspace's sections.
  void SaveSplitWindowSettings(int kind, const std::string& prefix = {});
  void ResetSplitWindowPanes(int kind);
  void RestoreSplitWindowPanes(int kind, const std::string& prefix = {});
  void SavePersonalWindowSettings(int kind, const std::string& prefix = {});
  void ResetPersonalWindow(int kind);
  void RestorePersonalWindow(int kind, const std::string& prefix = {});
  // Command 10320: from the split window to separate windows and back; the entry
  // current in the Address Book stays current.
  void OnToggleSplitMode();
  // Dialog 202: which of the two lists to open first; 1 when one was opened.
  int OpenAddressBookOrHotlistFirst();
  // Passes a code (1035, 1037, 1042) to every data window's active view.
  void BroadcastToDataWindows(int code);
  // Message 0x40B: closes the E-mail window and broadcasts 1035.
  void OnFolderClosed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The bars' menu is the frame's own tool-bar menu, shown on the right press:
  // Qt's list of bars never shows.
  QMenu* createPopupMenu() override { return nullptr; }

 private:
  // The bar (or the frame itself, for the tool-bar area beside the bars) whose
  // right press opens the tool-bar menu; null elsewhere, and on the status bar
  // and the view bar, which have menus of their own.
  QWidget* BarAreaUnder(const MSG& msg) const;
  void PreCreateWindow();
  int OnCreate();
  void OnTimerTick();
  void UpdateWindowListMenu();
  void MapWindowCommands();
  // The common steps of every opener for a window kind of the opener table.
  QWidget* OpenDataWindow(int check, int templateIndex, DataFrameClass frameClass, int description);
  void OpenFollowingWindow(int check, int templateIndex, DataFrameClass frameClass, int description);
  // Brings an open frame to the front (restored when minimised) with the focus.
  void BringToFront(QWidget* frame);
  // 1 when the Address Book or the Hotlist is open, else the one-time question;
  // 0 when the opener must stop.
  int NeedAddressBookOrHotlist(int check);
  // The new user's rights: closes each data window the user may not open.
  void CloseWindowsWithoutRight();
  // A text put into the first pane while a dialog is in use is that dialog's
  // prompt: it goes when the dialog closes, and the idle text comes back.
  void WatchDialogPrompt(const std::string& text);
  void OnPromptingDialogClosed();

  CStatusBar* statusBar_ = nullptr;
  std::array<QPointer<QWidget>, kDataFrameClassCount> dataFrames_{};
  QPointer<QWidget> libraryFrame_;
  std::string keptMessage_;
  QPointer<QWidget> promptingDialog_;
  std::string dialogPrompt_;
  QObject* dialogCloseWatcher_ = nullptr;
  int savedShowState_ = 0;
  QPointer<QWidget> wizardBar_;
  bool libraryOpen_ = false;
  std::uintptr_t timerId_ = 0;
  unsigned ticks_ = 0;
  int folderSeen_ = 0;
  // The views found by class name: the idle pass asks for the same few each time.
  mutable std::map<std::string, QPointer<QWidget>> viewsByClassName_;
  int currentViewKind_ = -1;
  QPointer<QWidget> currentView_;
  std::map<int, QPointer<QWidget>> bars_;
  std::string barStateSection_;
  int startupRunning_ = 0;
  int startedMinimised_ = 0;
  // Set while the toggle between split and separate windows opens them again: the
  // new Address Book keeps the list the closed one had, and nothing is asked.
  int switchingWindows_ = 0;
  bool userLoggedIn_ = false;
  bool destroyed_ = false;  // OnDestroy has run

  const AcceleratorTable* crvTable_ = nullptr;
  const AcceleratorTable* initTable_ = nullptr;
  const AcceleratorTable* emptyTable_ = nullptr;
  QMenu* frameMenu_ = nullptr;
  QPointer<QMenu> windowListMenu_;
};
