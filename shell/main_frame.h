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
  void RegisterView(const std::string& className, QWidget* view);
  void UnregisterView(const std::string& className);
  // The view of that run-time class when it is a window and visible; else null.
  QWidget* VisibleView(const std::string& className) const;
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

  // WM_CLOSE: asks the conversations, closes the data windows and destroys the
  // frame.
  void OnClose() override;
  // Closes every data window; save 1 saves the layout first.
  void CloseAllDataWindows(int save);
  // WM_DESTROY: releases in order what the program holds for the frame's life.
  void OnDestroy() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void PreCreateWindow();
  int OnCreate();
  void OnTimerTick();
  void UpdateWindowListMenu();

  CStatusBar* statusBar_ = nullptr;
  std::array<QPointer<QWidget>, kDataFrameClassCount> dataFrames_{};
  QPointer<QWidget> libraryFrame_;
  std::string keptMessage_;
  int savedShowState_ = 0;
  QPointer<QWidget> wizardBar_;
  bool libraryOpen_ = false;
  std::uintptr_t timerId_ = 0;
  unsigned ticks_ = 0;
  int folderSeen_ = 0;
  std::map<std::string, QPointer<QWidget>> viewsByClassName_;
  int currentViewKind_ = -1;
  QPointer<QWidget> currentView_;
  std::map<int, QPointer<QWidget>> bars_;
  std::string barStateSection_;
  int startupRunning_ = 0;
  bool destroyed_ = false;  // OnDestroy has run
  int smartTipStart_[4] = {};

  const AcceleratorTable* crvTable_ = nullptr;
  const AcceleratorTable* initTable_ = nullptr;
  const AcceleratorTable* emptyTable_ = nullptr;
  QMenu* frameMenu_ = nullptr;
  QPointer<QMenu> windowListMenu_;
};
