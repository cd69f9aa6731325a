#pragma once
// CMainApp: the one application object (TheApp). It starts the program in a fixed
// order (profile, OLE, platform, macro recorder, text store, error file, document
// templates and window classes, menus and accelerators, the main frame, the
// command line) and ends its start by posting the deferred start-up to the frame;
// it runs the program's idle work (the running search, the list loaders of the
// windows that follow the current entry, the Hotlist and Journal loaders, the
// status line) and releases what the program holds at exit.

#include "platform/resources/accelerator_table.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/app.h"
#include "shell/app_profile.h"

#include <QPointer>
#include <array>
#include <memory>
#include <optional>
#include <string>

class CDocTemplate;
class CMainFrame;
class FrameMenu;
class QMenu;

inline constexpr int kDocumentTemplateCount = 15;
inline constexpr int kMainFrameResource = 133;

class CMainApp : public CWinApp {
 public:
  // The argument is the program's one command-line argument (empty for none);
  // the show command as the program was started (SW_SHOWNORMAL by default).
  explicit CMainApp(std::string commandLine = {}, int showCommand = 1);
  ~CMainApp() override;
  CMainApp(const CMainApp&) = delete;
  CMainApp& operator=(const CMainApp&) = delete;

  // The program's whole run: InitInstance, then the message loop (Run) and
  // ExitInstance. When the start fails the frame (when made) is destroyed and
  // ExitInstance runs, as the framework does, and the result is 1.
  int RunProgram();

  bool InitInstance() override;
  // One idle pass; true asks for more idle time.
  bool OnIdle(long count) override;
  int ExitInstance() override;

  int IsSplitterMode() const { return splitterMode_; }
  int SetSplitterMode(int on);
  int IsTabWindowMode() const { return tabWindowMode_; }
  int IsPersonalWindowMode() const { return personalWindowMode_; }
  int SetIdleRefresh(int on);
  int IdleStage() const { return idleStage_; }
  int StartupListChoice() const { return startupListChoice_; }
  void SetStartupListChoice(int choice) { startupListChoice_ = choice; }
  int IsEmbedded() const { return embedded_; }
  int ShowCommand() const { return showCommand_; }
  void SetTabWindowMode(int on) { tabWindowMode_ = on; }
  void SetPersonalWindowMode(int on) { personalWindowMode_ = on; }
  int HelpSuppressed = 0;

  void RunBaseIdle();
  void PostFrameRequest(const std::string& text);
  const std::string& RequestText() const { return requestText_; }
  // Called by the data-window frames as they are created and destroyed.
  void AddChildFrame(QWidget* frame, std::string_view className);
  void RemoveChildFrame(QWidget* frame, std::string_view className);

  CMainFrame* Frame() const;
  AppProfile& Profile() { return profile_; }
  CDocTemplate* DocumentTemplate(int index) const;
  QMenu* InitMenu() const;
  QMenu* ClientListMenu() const;
  QMenu* LibraryMenu() const;
  const AcceleratorTable* Accelerators(int which) const;  // 0 Crv, 1 Init, 2 Empty

  // Called by the frame as it is destroyed.
  void DestroyClientListMenu();
  void OnMainFrameDestroyed();

 private:
  void OnHelp();
  bool RegisterWindowClasses();
  bool LoadMenusAndAccelerators();
  void ShowFrame();

  std::string commandLine_;
  int showCommand_;
  AppProfile profile_;
  int embedded_ = 0;
  std::string requestText_;
  std::array<CDocTemplate*, kDocumentTemplateCount> templates_{};
  int idleStage_ = 4;
  int splitterMode_ = 1;
  int splitterSetting_ = 1;  // the user's choice, written back at exit
  int tabWindowMode_ = 1;
  int personalWindowMode_ = 1;
  int idleRefresh_ = 1;
  int startupListChoice_ = 0;
  bool viewBarShown_ = false;
  // The windows have heard of the view bar's placement at least once.
  bool viewBarPlacementTold_ = false;
  std::array<std::string, 4> recentFiles_;

  std::unique_ptr<FrameMenu> initMenu_;
  std::unique_ptr<FrameMenu> clientListMenu_;
  std::unique_ptr<FrameMenu> libraryMenu_;
  std::optional<AcceleratorTable> crvTable_;
  std::optional<AcceleratorTable> initTable_;
  std::optional<AcceleratorTable> emptyTable_;
  QPointer<CMainFrame> frame_;
  bool loopRunning_ = false;
};

// The application object while one exists.
extern CMainApp* TheApp;

// The document template of index 0 to 14 (0 Opportunities, 1 Address Book,
// 2 Contacts, 3 Categories, 4 Notes, 5 Documents, 6 Hotlist, 7 Calendar,
// 8 Journal, 9 Income/Expense, 10 split window, 11 E-mail, 12 Related Entries,
// 13 tab window, 14 Personal window); null for other indexes and while that
// window is not built.
CDocTemplate* GetDocumentTemplate(int index);

// The idle stage for a number of loaders that still have work: 4 for none or
// one, 3 for two, 2 for three or four, 1 for five, 0 for more.
int IdleStageForPending(int pending);
