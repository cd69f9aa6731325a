#include "shell/main_app.h"

#include "data/user_file_record.h"
#include "platform/ui/dialog_builder.h"

#include "core/amounts.h"
#include "core/collation.h"
#include "core/crc16.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/main_frame_seams.h"
#include "core/registry_access.h"
#include "core/system_info.h"
#include "core/text_store.h"
#include "core/window_placement.h"
#include "platform/codepage/cp1252.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "printing/print_dialogs.h"
#include "shell/accelerators.h"
#include "shell/command_line.h"
#include "shell/frame_menu.h"
#include "shell/frame_handlers.h"
#include "shell/frame_messages.h"
#include "shell/main_frame.h"
#include "shell/main_window_helpers.h"
#include "shell/program_state.h"
#include "shell/seam_wiring.h"
#include "shell/shell_seams.h"

#include <QLayout>
#include <QApplication>
#include <QMdiArea>
#include <cstring>
#include <filesystem>
#include <strings.h>

CMainApp* TheApp = nullptr;

namespace {

// Texts of the executable's own string table (kept in the resource module).
constexpr uint32_t kCompanyText = 34360;
constexpr uint32_t kProductText = 42008;
constexpr uint32_t kMachineProgramKeyText = 34580;
constexpr uint32_t kAttachEnabledText = 34604;
// The code that tells the data windows where the view bar stands.
constexpr int kViewBarPlacementCode = 2054;

// The document templates in the order they are created and registered: the index
// of GetDocumentTemplate and the template's resource number.
struct TemplateEntry {
  int index;
  int resource;
};
constexpr std::array<TemplateEntry, kDocumentTemplateCount> kTemplates = {{
    {0, 147},   // Opportunities
    {1, 137},   // Address Book
    {2, 138},   // Contacts
    {12, 400},  // Related Entries
    {3, 139},   // Categories
    {4, 140},   // Notes
    {5, 141},   // Documents
    {6, 142},   // Hotlist
    {7, 144},   // Calendar
    {11, 413},  // E-mail
    {8, 135},   // Journal
    {9, 136},   // Income/Expense
    {10, 143},  // split window
    {13, 401},  // tab window
    {14, 401},  // Personal window (shares the tab window's resource)
}};

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_GLOBALCLASS = 0x4000;
constexpr UINT kBothRedraws = CS_HREDRAW | CS_VREDRAW;

// Registered in this order; the first that fails ends the start.
constexpr std::array<WindowClassInfo, 15> kWindowClasses = {{
    {"ListSelClass", CS_DBLCLKS, 4, "", false, 6},
    {"ListHeaderClass", CS_DBLCLKS, 4, "", false, 0},
    {"kvzExpenseListClass", kBothRedraws, 4, "MONEY", true, 6},
    {"kvzExpenseClass", kBothRedraws, 0, "", true, 6},
    {"kvzExpenseCWListClass", kBothRedraws, 0, "", true, 6},
    {"SingleMonthCalClass", CS_DBLCLKS | kBothRedraws, 0, "", false, 6},
    {"MonthCalClass", CS_DBLCLKS | kBothRedraws, 0, "", false, 6},
    {"DayCalClass", CS_DBLCLKS | kBothRedraws, 0, "", true, 6},
    {"DayCalListClass", CS_DBLCLKS | kBothRedraws, 0, "", true, 6},
    {"WeekCalClass", CS_DBLCLKS | kBothRedraws, 0, "", true, 6},
    {"WeekCalListClass", CS_DBLCLKS | kBothRedraws, 0, "", true, 6},
    {"CRVWINServer", 0, 4, nullptr, false, 0},
    {"AutomationClass", 0, 4, nullptr, false, 0},
    {"CrvListSel", CS_GLOBALCLASS, 4, nullptr, true, 6},
    {"kvzCalChooseTime", CS_DBLCLKS, 0, nullptr, true, -1},
}};

std::string ModuleString(const ResourceModule* module, uint32_t number) {
  if (!module) return {};
  const auto text = module->FindString(number);
  return text ? std::string(*text) : std::string();
}

// Only for the texts read before the text store opens; later everything uses the
// store's module (GetResourceModule).
std::unique_ptr<ResourceModule> LoadResourceModule() {
  std::string error;
  const std::string path = TextStoreFilePath(kResourceModuleFile);
  return ResourceModule::Load(std::filesystem::path(NativePath(path.c_str()).toStdString()), &error);
}

}  // namespace

int IdleStageForPending(int pending) {
  if (pending <= 1) return 4;
  if (pending == 2) return 3;
  if (pending <= 4) return 2;
  if (pending == 5) return 1;
  return 0;
}

CDocTemplate* GetDocumentTemplate(int index) { return TheApp ? TheApp->DocumentTemplate(index) : nullptr; }

CMainApp::CMainApp(std::string commandLine, int showCommand)
    : CWinApp("Corvantix"), commandLine_(std::move(commandLine)), showCommand_(showCommand) {
  TheApp = this;
  InstallProgramSeams();
  MapCommand(ID_APP_ABOUT, [] { SendMessage(MainFrameWindow, WM_COMMAND, kAboutCommand, 0); });
  MapCommand(ID_HELP, [this] { OnHelp(); });
  // The framework's File New opens the first template's document; File Open has no
  // default of the framework's here.
  MapCommand(ID_FILE_NEW, [this] { OnFileNew(); });
  // Print Setup edits the printers of the print kinds in the folder's settings
  // record, the record the page set-up of Print Options edits. The set-up keeps no
  // help context of its own for the record's runner to take back on Cancel.
  MapCommand(ID_FILE_PRINT_SETUP, [] {
    RunOnMasterSettingsRecord([] {
      RunPrinterSetupDialog(MainFrameWindow, UserRecordBuffer.user);
      return true;
    });
  });
}

CMainApp::~CMainApp() {
  if (frame_) delete frame_.data();
  WindowMenuHandle = nullptr;
  SecondWindowMenu = nullptr;
  if (GetDialogResourceModule() == GetResourceModule()) SetDialogResourceModule(nullptr);
  if (ResourceModuleHandle && ResourceModuleHandle == GetResourceModule()) ResourceModuleHandle = nullptr;
  if (TheApp == this) TheApp = nullptr;
}

int CMainApp::RunProgram() {
  if (!InitInstance()) {
    if (frame_) frame_->DestroyFrame();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ExitInstance();
    return 1;
  }
  loopRunning_ = true;
  const int code = Run();
  loopRunning_ = false;
  return code;
}

bool CMainApp::InitInstance() {
  // Settings that cannot be saved are said once, as the program starts, rather than
  // lost without a word at its end.
  if (const QString problem = RegistryWriteProblem(); !problem.isEmpty())
    MessageBox(HWND(), QStringToAnsi(problem + " Settings changed in this session will not be saved."),
               "Corvantix", MB_OK | MB_ICONWARNING);

  // The profile key (company and product, texts of the resource module) places
  // every setting read below, and the collation table is set up too before the text
  // store opens: so the module is loaded here for those two steps alone and let go
  // before the store loads its own, unless the store is open already.
  std::unique_ptr<ResourceModule> early;
  const ResourceModule* earlyModule = GetResourceModule();
  if (!earlyModule) {
    early = LoadResourceModule();
    earlyModule = early.get();
  }
  const std::string company = ModuleString(earlyModule, kCompanyText);
  const std::string product = ModuleString(earlyModule, kProductText);
  if (!company.empty() && !product.empty()) profile_.SetRegistryKey(company, product);

  splitterSetting_ = 1;
  if (strcasecmp(profile_.GetString("Split Window", "Splitter Mode", "Yes").c_str(), "No") == 0) splitterSetting_ = 0;
  splitterMode_ = splitterSetting_ && Seams().splitWindowBuilt() ? 1 : 0;
  tabWindowMode_ = 1;
  personalWindowMode_ = 1;
  startupListChoice_ = profile_.GetInt("StartUp", "View List", 0);

  if (!Seams().initializeOle()) {
    MessageBox(HWND(), "Failed to initialize OLE libraries.", "Corvantix (OLE Automation)", MB_OK | MB_ICONWARNING);
    return false;
  }
  Seams().enableControlContainer();

  if (earlyModule) LoadCollationTableFrom(*earlyModule);
  early.reset();
  earlyModule = nullptr;
  std::memset(&BlankAmount, 0xFF, sizeof BlankAmount);
  PlatformKind = IsWindowsNT() ? 0 : 2;
  NewShellVersion = 1;

  Seams().initMacroRecorder(WM_MACRO_RECORDER);

  if (OpenTextStore() != 0) {
    CloseTextStore();
    return false;
  }
  if (OpenErrorFile() != 0 || !BuildCrcTable()) {
    CloseTextStore();
    return false;
  }
  // The administrator's id and the users files' owner come from the texts: a
  // folder opened or made before any data directory is set needs them.
  LoadUsersFileSettings();

  Seams().initOleDocuments();
  for (int i = 0; i < 4; ++i) {
    const std::string entry = "File" + std::to_string(i + 1);
    recentFiles_[i] = profile_.GetString("Recent File List", entry.c_str(), "");
  }
  for (const TemplateEntry& entry : kTemplates) {
    templates_[entry.index] = Seams().createDocumentTemplate(entry.index, entry.resource);
    if (templates_[entry.index]) AddDocTemplate(templates_[entry.index]);
  }
  if (!RegisterWindowClasses()) return false;
  Seams().dbInitialize(15, 0);

  // The text store's module, open from here until the application's exit.
  const ResourceModule* module = GetResourceModule();
  if (!module) return false;
  ResourceModuleHandle = module;
  // The program's dialogs (the login, the folder dialogs, the shell's own) are
  // built from this module's templates.
  SetDialogResourceModule(module);
  LoadMenusAndAccelerators();
  Seams().appendUserMenuEntries(ClientListMenu());
  Seams().updateMailMenuItem(ClientListMenu());

  WindowMenuHandle = initMenu_ ? initMenu_->Submenu(3) : nullptr;
  SecondWindowMenu = nullptr;

  frame_ = new CMainFrame;
  frame_->SetAcceleratorTables(Accelerators(0), Accelerators(1), Accelerators(2));
  if (!frame_->LoadFrame(*module, kMainFrameResource)) return false;

  m_pMainWnd = frame_.data();
  MainFrameWindow = HWND(frame_.data());
  // The frame keeps the menu bar for its MDI client.
  if (MdiClientWindow)
    SendMessage(MainFrameWindow, WM_MDISETMENU, reinterpret_cast<WPARAM>(InitMenu()),
                reinterpret_cast<LPARAM>(WindowMenuHandle));
  Seams().registerOleMessageFilter();

  if (EvaluateCommandLine(commandLine_) == 0) {
    LayoutSavingEnabled = 0;
    PostMessage(MainFrameWindow, WM_CLOSE);
    return false;
  }

  LayoutBelongsToUser = 1;
  if (IsAutomationSwitch(commandLine_) && Seams().registerAllClassFactories()) {
    embedded_ = 1;
    LayoutBelongsToUser = 0;
    // The frame stays hidden until its client shows it, but is laid out now as it
    // would be shown, so that the windows a client opens meanwhile get their size.
    if (QLayout* layout = frame_->layout()) layout->activate();
    PostMessage(MainFrameWindow, WM_DEFERRED_STARTUP);
    return true;
  }

  RegistryKey machineKey;
  const std::string keyPath = ModuleString(module, kMachineProgramKeyText);
  const std::string valueName = ModuleString(module, kAttachEnabledText);
  std::uint32_t attach = 0;
  if (!keyPath.empty() && machineKey.Open(HKEY_LOCAL_MACHINE, keyPath.c_str()) == ERROR_SUCCESS)
    machineKey.GetDword(valueName.c_str(), &attach);
  if (attach != 0) Seams().registerAttachFactory();
  Seams().registerTypeLibrary();

  // The framework's shell commands (new, open, print, DDE) are never taken from
  // the command line: its argument is a path and nothing else.

  ShowFrame();
  PostMessage(MainFrameWindow, WM_DEFERRED_STARTUP);
  return true;
}

bool CMainApp::RegisterWindowClasses() {
  for (const WindowClassInfo& windowClass : kWindowClasses) {
    if (!Seams().registerWindowClass(windowClass)) {
      ReportClassRegistrationFailure(windowClass.name);
      return false;
    }
  }
  return true;
}

bool CMainApp::LoadMenusAndAccelerators() {
  const ResourceModule* loaded = GetResourceModule();
  if (!loaded) return false;
  const ResourceModule& module = *loaded;
  crvTable_ = LoadAcceleratorTable(module, ResourceId::Named("CrvAccTable"));
  initTable_ = LoadAcceleratorTable(module, ResourceId::Named("InitAccTable"));
  emptyTable_ = LoadAcceleratorTable(module, ResourceId::Named("EmptyAccTable"));
  initMenu_ = FrameMenu::Load(module, ResourceId::Named("InitMenu"));
  clientListMenu_ = FrameMenu::Load(module, ResourceId::Named("ClientListMenu"));
  libraryMenu_ = FrameMenu::Load(module, ResourceId::Named("DYLMenu"));
  return crvTable_ && initTable_ && emptyTable_ && initMenu_ && clientListMenu_ && libraryMenu_;
}

void CMainApp::ShowFrame() {
  CMainFrame* frame = frame_;
  if (showCommand_ == SW_SHOWMINNOACTIVE) {
    frame->hide();
  } else {
    const int show = frame->SavedShowState() != 0 ? frame->SavedShowState() : showCommand_;
    if (show == SW_SHOWMAXIMIZED) frame->showMaximized();
    else if (show == SW_SHOWMINIMIZED) frame->showMinimized();
    else frame->show();
  }
  frame->update();
}

bool CMainApp::OnIdle(long count) {
  CMainFrame* frame = frame_;
  const bool enabled = frame && frame->isEnabled();
  int pending = 0;
  if (enabled && idleRefresh_) {
    Seams().pauseAnimations(false);
    const bool splitOpen = splitterMode_ && frame->DataFrame(DataFrameClass::kSplit);
    const int searchStage = splitOpen && !frame->VisibleView("CClientView") ? 1 : idleStage_;
    pending = Seams().stepCurrentSearch(searchStage);

    auto step = [&](QWidget* view, int kind) {
      if (view && Seams().stepListLoader(view, kind, idleStage_) == 0) ++pending;
    };
    auto frameView = [&](DataFrameClass frameClass) -> QWidget* {
      QWidget* dataFrame = frame->DataFrame(frameClass);
      return dataFrame ? Seams().activeViewOfFrame(dataFrame) : nullptr;
    };
    // Contacts (kind 1) and, in the tab window, Related Entries (kind 11).
    if (splitterMode_) {
      if (splitOpen) step(frame->VisibleView("CContactView"), 1);
    } else if (tabWindowMode_ && frame->DataFrame(DataFrameClass::kTabWindow)) {
      step(frame->VisibleView("CContactView"), 1);
      step(frame->VisibleView("CRelatedEntriesView"), 11);
    } else {
      step(frameView(DataFrameClass::kContact), 1);
    }
    // Related Entries, Notes, Categories, Documents: their own frame, else the
    // split window's tab.
    struct Following {
      DataFrameClass frameClass;
      const char* viewClass;
      int kind;
    };
    static constexpr Following kFollowing[] = {
        {DataFrameClass::kRelatedEntries, "CRelatedEntriesView", 11},
        {DataFrameClass::kNotes, "CNotesView", 3},
        {DataFrameClass::kCategory, "CCategoryView", 2},
        {DataFrameClass::kDocuments, "CDocumentsView", 4},
    };
    for (const Following& f : kFollowing) {
      if (frame->DataFrame(f.frameClass)) step(frameView(f.frameClass), f.kind);
      else if (splitOpen) step(frame->VisibleView(f.viewClass), f.kind);
    }

    const int hotlistStage = splitOpen && !frame->VisibleView("CHotlistView") ? 1 : idleStage_;
    pending += Seams().stepHotlistLoader(hotlistStage);
    pending += Seams().stepJournalLoader(idleStage_);
    idleStage_ = IdleStageForPending(pending);
  } else if (frame && !enabled && idleRefresh_) {
    Seams().pauseAnimations(true);
  }

  bool result;
  if (pending == 0) {
    if (frame) frame->RefreshStatusBar(0);
    int more = enabled ? Seams().stepMarkedEntryRefresh() : 0;
    result = CWinApp::OnIdle(count) || more != 0;
  } else {
    result = true;
  }

  if (frame) {
    // The windows hear of the view bar's placement once per change: told on
    // every idle pass, each of them handled it again and again while the program
    // stood still.
    const bool inToolbar = Seams().viewBarInToolbar() == 1;
    if (inToolbar && !viewBarShown_) {
      Seams().showSharedViewBar(*frame, 0);
    } else if (!inToolbar && (viewBarShown_ || !viewBarPlacementTold_)) {
      if (viewBarShown_) Seams().showSharedViewBar(*frame, 1);
      Seams().broadcastToDataWindows(kViewBarPlacementCode);
    }
    viewBarShown_ = inToolbar;
    viewBarPlacementTold_ = true;
  }
  return result;
}

int CMainApp::ExitInstance() {
  Seams().shutdownOleDocuments();
  Seams().unregisterMailTask();
  FreeDateNames();
  Seams().freePrintJob();
  Seams().freeMailingAddressLines();
  Seams().releaseOpportunitySetupFields();
  Seams().freeEntryRowBuffer();
  if (GetDialogResourceModule() == GetResourceModule()) SetDialogResourceModule(nullptr);
  if (ResourceModuleHandle && ResourceModuleHandle == GetResourceModule()) ResourceModuleHandle = nullptr;
  CloseTextStore();
  profile_.WriteString("Split Window", "Splitter Mode", splitterSetting_ == 1 ? "Yes" : "No");
  return 0;
}

int CMainApp::SetSplitterMode(int on) {
  const int previous = splitterMode_;
  splitterMode_ = on;
  splitterSetting_ = on;
  return previous;
}

int CMainApp::SetIdleRefresh(int on) {
  const int previous = idleRefresh_;
  idleRefresh_ = on;
  return previous;
}

void CMainApp::RunBaseIdle() { CWinApp::OnIdle(0); }

void CMainApp::PostFrameRequest(const std::string& text) {
  requestText_ = text;
  PostMessage(MainFrameWindow, WM_FRAME_REQUEST);
}

void CMainApp::AddChildFrame(QWidget* frame, std::string_view className) {
  if (!frame_) return;
  if (const auto frameClass = DataFrameClassOf(className)) frame_->SetDataFrame(*frameClass, frame);
}

void CMainApp::RemoveChildFrame(QWidget* frame, std::string_view className) {
  if (!frame_) return;
  if (const auto frameClass = DataFrameClassOf(className); frameClass && frame_->DataFrame(*frameClass) == frame)
    frame_->SetDataFrame(*frameClass, nullptr);
}

void CMainApp::OnHelp() {
  if (HelpSuppressed || !MainFrameWindow) return;
  SendMessage(GetLastActivePopup(HWND(MainFrameWindow.widget()->window())), WM_COMMANDHELP, 0, 0);
}

CMainFrame* CMainApp::Frame() const { return frame_.data(); }

CDocTemplate* CMainApp::DocumentTemplate(int index) const {
  return index >= 0 && index < kDocumentTemplateCount ? templates_[index] : nullptr;
}

QMenu* CMainApp::InitMenu() const { return initMenu_ ? initMenu_->bar() : nullptr; }
QMenu* CMainApp::ClientListMenu() const { return clientListMenu_ ? clientListMenu_->bar() : nullptr; }
QMenu* CMainApp::LibraryMenu() const { return libraryMenu_ ? libraryMenu_->bar() : nullptr; }

const AcceleratorTable* CMainApp::Accelerators(int which) const {
  const std::optional<AcceleratorTable>* table = which == 0 ? &crvTable_ : which == 1 ? &initTable_ : &emptyTable_;
  return *table ? &**table : nullptr;
}

void CMainApp::DestroyClientListMenu() {
  if (SecondWindowMenu && clientListMenu_ && SecondWindowMenu->parent() == clientListMenu_->bar())
    SecondWindowMenu = nullptr;
  clientListMenu_.reset();
}

void CMainApp::OnMainFrameDestroyed() {
  // Not quit(): Qt's quit first asks every window to close and gives up when one
  // refuses; the program has decided to end here, whatever window is still up.
  if (loopRunning_) QCoreApplication::exit(0);
}
