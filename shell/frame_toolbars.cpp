#include "shell/frame_toolbars.h"

#include "core/event_sounds.h"
#include "core/programs.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/control_bars.h"
#include "platform/ui/message_box.h"
#include "preferences/user_field_store.h"
#include "shell/app_profile.h"
#include "shell/command_owners.h"
#include "shell/command_permission.h"
#include "shell/frame_commands.h"
#include "shell/frame_messages.h"
#include "shell/main_app.h"
#include "shell/main_frame.h"
#include "shell/shell_seams.h"
#include "shell/status_bar.h"
#include "toolbars/add_button_wizard.h"
#include "toolbars/bar_profile.h"
#include "toolbars/frame_bars.h"
#include "toolbars/toolbars_dialog.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <utility>

std::string AppBarProfile::GetString(const std::string& section, const std::string& entry,
                                     const std::string& defaultText) const {
  return profile_.GetString(section.c_str(), entry.c_str(), defaultText.c_str());
}

int32_t AppBarProfile::GetInt(const std::string& section, const std::string& entry, int32_t defaultValue) const {
  return profile_.GetInt(section.c_str(), entry.c_str(), defaultValue);
}

void AppBarProfile::WriteString(const std::string& section, const std::string& entry, const std::string& text) {
  profile_.WriteString(section.c_str(), entry.c_str(), text.c_str());
}

void AppBarProfile::WriteInt(const std::string& section, const std::string& entry, int32_t value) {
  profile_.WriteInt(section.c_str(), entry.c_str(), value);
}

std::vector<std::string> AppBarProfile::SubSections(const std::string& section) const {
  std::vector<std::string> names;
  if (profile_.keyPath().empty()) return names;
  RegistryKey key;
  if (key.Open(HKEY_CURRENT_USER, (profile_.keyPath() + "\\" + section).c_str()) != ERROR_SUCCESS) return names;
  std::string name;
  for (std::uint32_t i = 0; key.EnumSubKey(i, &name) == ERROR_SUCCESS; ++i) names.push_back(name);
  return names;
}

void AppBarProfile::DeleteSection(const std::string& section) {
  if (profile_.keyPath().empty() || section.empty()) return;
  RegistryKey key;
  if (key.Open(HKEY_CURRENT_USER, (profile_.keyPath() + "\\" + section).c_str()) == ERROR_SUCCESS) key.DeleteTree();
}

namespace {


// Owns a frame's bars for the frame's life; found among the frame's children by
// its name.
constexpr const char* kHolderName = "crvFrameBars";
class FrameBarsHolder : public QObject {
 public:
  explicit FrameBarsHolder(CMainFrame& frame) : QObject(&frame), bars(frame), frame_(frame) {
    setObjectName(kHolderName);
    frame.installEventFilter(this);
  }
  FrameBars bars;

 protected:
  // A frame started minimised shows its floating bars once it is restored.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &frame_ && bars.HidesFloatingBars() &&
        (event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange) && frame_.isVisible() &&
        !frame_.isMinimized())
      bars.ShowHeldBackBars();
    return QObject::eventFilter(watched, event);
  }

 private:
  CMainFrame& frame_;
};

// The texts the bars name by number, all of them the program's own.
constexpr int kBarTexts[] = {34213, 34214, 34304, 34215, 34218, 34497, 34295, 34362, 34364, 34365, 34366, 34367, 34368,
                             34369, 34357, 34372, 34389, 34390, 34391, 34433, 34575, 40047, 34606, 34674, 34675,
                             34676, 34108, 34152, 34198, 34199, 34483, 34212, 32850, 32852};
constexpr unsigned kCustomizeFromBarMenu = 34104;

bool IsIconBarCommand(unsigned command) {
  for (const IconButtonDefinition& definition : IconBarButtons())
    if (definition.command == command) return true;
  return false;
}

// The window commands' prompts live in the resource module: their numbers are
// other texts in the message file.
std::string ResourceModuleText(unsigned command) {
  const ResourceModule* module = GetResourceModule();
  const auto text = module ? module->FindString(command) : std::nullopt;
  return text ? std::string(*text) : std::string();
}

// The icon bar's buttons carry the window commands of their tips; the frame
// opens the windows by its own numbers.
UINT FrameCommandOfIconButton(unsigned command) {
  static constexpr std::pair<unsigned, UINT> kOpeners[] = {
      {32814, 32774}, {34148, 32775}, {34149, 32773}, {34150, 32776}, {34151, 32777}, {32825, 10257},
      {32815, 32778}, {32816, 32771}, {34605, 34617}, {32817, 32779}, {32818, 32772}, {32833, 32833}};
  for (const auto& [button, opener] : kOpeners)
    if (button == command) return opener;
  return 0;
}

void WireIconBar(CMainFrame& frame, CCrvIconBar& bar) {
  bar.openWindow = [&frame](unsigned command) {
    if (const UINT opener = FrameCommandOfIconButton(command))
      ::SendMessage(HWND(&frame), WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(opener), 0), 0);
  };
  bar.splitterMode = [] { return TheApp && TheApp->IsSplitterMode() != 0; };
  bar.personalWindowMode = [] { return TheApp && TheApp->IsPersonalWindowMode() != 0; };
  bar.SetMode(bar.splitterMode() ? 1 : 0);
  bar.passDropOn = [] {
    // The window just opened runs its list's drop event for the dragged row.
    const int kind = GetActiveWindowKind();
    const HWND list = kind >= 0 ? GetKindListWindow(kind) : HWND();
    if (list) SendMessage(GetParent(list), WM_ENTRY_LIST_EVENT, MAKEWPARAM(0, kListEventDrop), HandleToParam(list));
  };
  bar.dropFacts = [](HWND source) {
    IconDropFacts facts;
    facts.sourceKind = GetDragSourceKind(source);
    const CommandState state = CurrentCommandState();
    facts.addressBook = state.rights[0];
    facts.fields = state.rights[1];
    facts.fieldValues = state.rights[2];
    facts.notes = state.rights[3];
    facts.documents = state.rights[5];
    facts.opportunities = state.opportunityRights;
    facts.activeViewKind = GetActiveViewKind();
    int count = 0;
    facts.addressBookHasItems = HasMarkedAddressBookEntries(&count) && count > 0;
    const auto& seams = GetFrameworkSeams();
    facts.mailStoreOpen = seams.mailStoreOpen && seams.mailStoreOpen();
    return facts;
  };
}

CBaseView* ActiveBaseView() {
  return dynamic_cast<CBaseView*>(GetActiveView().widget());
}

void WireSharedViewBar(CMainFrame& frame, CMDIToolsBar& bar) {
  bar.broadcast = [](int code) {
    if (Seams().broadcastToDataWindows) Seams().broadcastToDataWindows(code);
  };
  bar.activeView = [] { return ActiveBaseView(); };
  QPointer<CMDIToolsBar> guarded(&bar);
  frame.MapCommand(kViewBarInWindowsCommand, [guarded] {
    if (guarded) guarded->SetPlacement(true);
  });
  frame.MapCommand(kViewBarInToolbarCommand, [guarded] {
    if (guarded) guarded->SetPlacement(false);
  });
  for (const unsigned command : {kViewBarInWindowsCommand, kViewBarInToolbarCommand})
    frame.MapUpdate(command, [command](CCmdUI* ui) {
      ui->Enable(true);
      ui->SetCheck((GetViewBarInWindows() == 1) == (command == kViewBarInWindowsCommand) ? 1 : 0);
    });
}

// Whenever a data window becomes active, the icon bar marks its button and the
// shared view bar takes its view's bar.
void FollowActiveWindow(CMainFrame& frame, FrameBars& bars) {
  QPointer<CCrvIconBar> icon(bars.IconBar());
  QPointer<CMDIToolsBar> shared(bars.SharedViewBar());
  QPointer<CMainFrame> guarded(&frame);
  QObject::connect(frame.MDIGetClient(), &QMdiArea::subWindowActivated, &frame, [icon, shared, guarded] {
    // A window being opened is activated before its view has entered the window
    // table and made its bar: the bars follow once that is done.
    QTimer::singleShot(0, [icon, shared, guarded] {
      if (icon) icon->SetCurrentButton(IconBarCommandOfKind(GetActiveWindowKind()));
      CBaseView* view = ActiveBaseView();
      if (shared) shared->SetView(view);
      // The view now owning the view bar; the one before draws its bar plainly.
      if (guarded && view) guarded->SetCurrentView(view, GetActiveViewKind());
    });
  });
}

bool IsStandardBarCommand(unsigned command) {
  for (const int set : {360, 226}) {
    const auto& commands = StandardBarCommands(set);
    if (std::find(commands.begin(), commands.end(), command) != commands.end()) return true;
  }
  return false;
}

std::string ProgramText(int number) { return GetText(number); }

std::string BarStateSection(const char* section) { return section && section[0] ? section : "Toolbars"; }

void MapBarToggles(CMainFrame& frame, FrameBars& bars) {
  for (CCrvToolBar* bar : bars.AllBars()) MapBarToggle(frame, bars, *bar);
}

// The Toolbars dialog over every bar and the status bar; after OK the frame
// applies what changed and keeps it in the saved state at once.
void CustomizeToolbars(CMainFrame& frame) {
  if (!CurrentCommandState().folderOpen) return;
  if (!FrameBarsOf(frame)) return;
  ToolbarsDialog dialog(&frame);
  FillFrameToolbarsDialog(frame, dialog);
  if (dialog.DoModal() != IDOK) return;
  if (!ApplyFrameToolbarsDialog(frame, dialog)) return;
  // Bars the dialog added answer their menu items and toggles like the others.
  if (FrameBars* bars = FrameBarsOf(frame)) MapBarToggles(frame, *bars);
}

}  // namespace

void FillFrameToolbarsDialog(CMainFrame& frame, ToolbarsDialog& dialog) {
  if (FrameBars* bars = FrameBarsOf(frame)) bars->FillToolbarsDialog(dialog);
  auto status = std::make_unique<CStatusBarInfo>();
  if (CKvzStatusBar* statusBar = FrameStatusBar(frame)) {
    statusBar->GetInfo(*status);
  } else {
    status->barId = kStatusBarRecordId;
    status->name = "Status Bar";
  }
  if (status->name.empty()) status->name = "Status Bar";
  status->sizeChangeable = status->placementChangeable = status->tooltipsChangeable = 0;
  dialog.AddInfo(std::move(status));
}

bool ApplyFrameToolbarsDialog(CMainFrame& frame, const ToolbarsDialog& dialog) {
  FrameBars* bars = FrameBarsOf(frame);
  bool changed = bars && bars->ApplyToolbarsDialog(dialog);
  // The status bar takes its record itself: shown or hidden at once, its date
  // and time panes as chosen.
  const auto* info = dynamic_cast<const CStatusBarInfo*>(dialog.GetChangedInfo(kStatusBarRecordId));
  if (CKvzStatusBar* statusBar = FrameStatusBar(frame); info && statusBar) {
    statusBar->ApplyInfo(*info);
    if (bars && bars->IconBar()) bars->IconBar()->UpdateScrollArrows();
    changed = true;
  }
  if (!changed) return false;
  if (bars && TheApp) {
    AppBarProfile profile(TheApp->Profile());
    bars->SaveToolbarState(profile, "Toolbars");
    bars->ShowBarsAsWanted(true);
  }
  // The status bar's own values go with the saved state too.
  if (CKvzStatusBar* statusBar = FrameStatusBar(frame); statusBar && TheApp) {
    AppBarProfile profile(TheApp->Profile());
    statusBar->SaveSettings(profile, "Toolbars");
  }
  return true;
}

void MapBarToggle(CMainFrame& frame, FrameBars& bars, CCrvToolBar& bar) {
  const unsigned id = bar.BarId();
  frame.AddBar(static_cast<int>(id), &bar);
  frame.MapCommand(id, [&bars, id] { bars.OnBarToggle(id); });
  frame.MapUpdate(id, [&bars, id](CCmdUI* ui) {
    ui->Enable(true);
    ui->SetCheck(bars.IsBarShown(id) ? 1 : 0);
  });
}

FrameBars* FrameBarsOf(CMainFrame& frame) {
  auto* holder = frame.findChild<QObject*>(kHolderName, Qt::FindDirectChildrenOnly);
  return holder ? &static_cast<FrameBarsHolder*>(holder)->bars : nullptr;
}

void FollowSplitMode(CMainFrame& frame) {
  FrameBars* bars = FrameBarsOf(frame);
  CCrvIconBar* icon = bars ? bars->IconBar() : nullptr;
  if (icon && icon->splitterMode) icon->SetMode(icon->splitterMode() ? 1 : 0);
}

namespace {

// Questions of the user bars.
constexpr int kConfirmFieldProgramText = 37300;
constexpr int kAcceptPlantedButtonsText = 37301;

// A message of the program by number with its one argument, in a box owned by the
// main frame.
int UserBarMessage(int number, const std::string& argument, UINT style) {
  std::string text = ProgramText(number);
  if (text.find("%s") != std::string::npos) text.replace(text.find("%s"), 2, argument);
  CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr;
  return MessageBox(frame ? HWND(frame) : HWND(), text, TheApp ? TheApp->m_pszAppName : std::string(), style);
}

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += "\n" + line;
  return joined;
}

// What the user bars ask of the program: messages, the two questions before a
// planted button or a field value's program is taken, the old buttons and the
// status line.
void WireUserBars() {
  UserBarSeams& seams = GetUserBarSeams();
  seams.message = [](int number, const std::string& argument) {
    UserBarMessage(number, argument, number == kCannotStartMessage ? MB_ICONINFORMATION : MB_ICONSTOP);
  };
  seams.confirmFieldProgram = [](const std::string& program, const std::vector<std::string>& arguments) {
    std::string shown = program;
    for (const std::string& argument : arguments) shown += "\n    " + argument;
    return UserBarMessage(kConfirmFieldProgramText, shown, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  };
  seams.acceptPlantedButtons = [](const std::vector<std::string>& lines) {
    return UserBarMessage(kAcceptPlantedButtonsText, JoinedLines(lines), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
           IDYES;
  };
  seams.oldButtonValue = [](int number) {
    char name[32];
    std::snprintf(name, sizeof name, "Button%d", number);
    char text[151] = {};
    ReadRegistryString(kUserScope, "Toolbar", name, "", text, 150);
    return std::string(text);
  };
  // A wizard button's library comes only from the program's own Wizards folder.
  seams.startWizard = [](const std::string& fileName) {
    CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr;
    const std::string path = ProgramWizardLibrary(fileName);
    if (!frame || path.empty() || !HasCommandOwner(CommandOwner::kWizardStart)) return false;
    const WizardStartRequest request{path.c_str(), WizardUserRecordCopy()};
    return GetCommandOwner(CommandOwner::kWizardStart)(HWND(frame), 0, reinterpret_cast<LPARAM>(&request)) != 0;
  };
  // The text fields a field button may start: not the e-mail or web-page field,
  // whose values the entry's own commands open.
  GetCustomizeSeams().textFieldNames = [] {
    std::vector<UserFieldRow> rows;
    std::vector<std::string> names;
    if (ListUserFieldDefinitions(&rows) != 0) return names;
    const uint16_t email = GetEmailFieldNumber(nullptr), webPage = GetWebPageFieldNumber();
    for (const UserFieldRow& row : rows)
      if (row.type == kTextField && row.number != email && row.number != webPage && row.number < 60000)
        names.push_back(row.name);
    return names;
  };
  seams.statusText = [](const std::string& text) {
    if (CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr) frame->SetStatusPaneText(0, text);
  };
  SetCommandOwner(CommandOwner::kUserBarButton, [](HWND, UINT command, LPARAM lParam) {
    CUserBar* bar = CUserBar::FromCommandParam(lParam);
    if (!bar) return 0;
    bar->RunButton(command);
    return 1;
  });
}

}  // namespace

void InstallFrameToolbars() {
  ToolbarSeams& seams = GetToolbarSeams();
  seams.commandAllowed = [](unsigned command) {
    if (!HasPermissionRule(command)) return -1;
    return CommandPermission(command, CurrentCommandState()).allowed ? 1 : 0;
  };
  seams.refuse = [] { PlayEventSound(kSoundActionNotAllowed); };
  seams.openWebAddress = [](const std::string& target) { return OpenWebAddress(target.c_str()); };
  seams.text = [](int number) {
    return std::find(std::begin(kBarTexts), std::end(kBarTexts), number) != std::end(kBarTexts) ? ProgramText(number)
                                                                                              : std::string();
  };
  seams.commandText = [](unsigned command) {
    if (IsIconBarCommand(command)) return ResourceModuleText(command);
    return IsStandardBarCommand(command) ? ProgramText(static_cast<int>(command)) : std::string();
  };

  GetFrameworkSeams().createViewBar = [](HWND view, bool visible) -> HWND {
    QWidget* owner = view.widget();
    if (!owner) return HWND();
    auto* host = new ViewBarHost(owner);
    host->setVisible(visible);
    // A new view's bar takes the tool-tip setting and button size of the shared
    // view bar.
    if (CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr)
      if (FrameBars* bars = FrameBarsOf(*frame); bars && bars->SharedViewBar()) {
        host->SetTooltips(bars->SharedViewBar()->HasTooltips());
        host->SetButtonPixels(bars->SharedViewBar()->ButtonPixels());
      }
    return HWND(host);
  };
  ViewBarHost::ActiveLookApplies() = [](const ViewBarHost& bar) {
    // Only the split window's panes tell the bar in use by its colour.
    CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr;
    QWidget* split = frame ? frame->DataFrame(DataFrameClass::kSplit) : nullptr;
    QWidget* view = bar.OwnerView();
    QMdiSubWindow* active = frame ? frame->MdiClient()->activeSubWindow() : nullptr;
    return split && view && active && active->isAncestorOf(view) && split->isAncestorOf(view) &&
           frame->GetCurrentView() == view;
  };
  ViewBarHost::IconApplies() = [](const ViewBarHost& bar) {
    // The split window's panes have no captions of their own: their bars carry
    // the panes' icons while they sit in the window.
    CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr;
    QWidget* split = frame ? frame->DataFrame(DataFrameClass::kSplit) : nullptr;
    QWidget* view = bar.OwnerView();
    return split && view && split->isAncestorOf(view) && !bar.IsShared() && GetViewBarInWindows() == 1;
  };
  Seams().viewBarInToolbar = [] { return GetViewBarInWindows() == 1 ? 0 : 1; };
  auto showSharedViewBar = Seams().showSharedViewBar;
  Seams().showSharedViewBar = [showSharedViewBar](CMainFrame& frame, int hide) {
    if (showSharedViewBar) showSharedViewBar(frame, hide);
    FrameBars* bars = FrameBarsOf(frame);
    CMDIToolsBar* shared = bars ? bars->SharedViewBar() : nullptr;
    if (!shared) return;
    shared->QToolBar::setVisible(!hide && shared->WantsVisible() && GetViewBarInWindows() == 0);
    if (!hide) shared->SetView(ActiveBaseView());
  };

  SetCommandOwner(CommandOwner::kCustomizeToolbars, [](HWND window, UINT, LPARAM) {
    if (auto* frame = dynamic_cast<CMainFrame*>(window.widget())) CustomizeToolbars(*frame);
    return 1;
  });

  WireUserBars();

  auto createBars = Seams().createBars;
  Seams().createBars = [createBars](CMainFrame& frame) {
    if (createBars && !createBars(frame)) return false;
    // Installed twice, the seams still make one set of bars; bars that an earlier
    // seam made (a test's own) stay the frame's.
    if (FrameBarsOf(frame) || frame.Bar(static_cast<int>(kStandardBarId))) return true;
    auto* holder = new FrameBarsHolder(frame);
    holder->bars.SetHideFloatingBars(TheApp && TheApp->ShowCommand() == SW_SHOWMINNOACTIVE);
    const MemoryBarProfile none;
    const std::string section = "Toolbars";
    bool made = false;
    if (TheApp) {
      const AppBarProfile profile(TheApp->Profile());
      made = holder->bars.CreateToolbars(profile, section);
    } else {
      made = holder->bars.CreateToolbars(none, section);
    }
    if (!made) return false;
    // The status bar keeps its values in a section of the saved state too.
    holder->bars.KeepStateSectionFor(kStatusBarId);
    MapBarToggles(frame, holder->bars);
    // The status bar's item shows and hides it as the bars' items do theirs.
    frame.MapCommand(kStatusBarId, [&frame] {
      if (CKvzStatusBar* status = FrameStatusBar(frame)) {
        status->SetWantVisible(status->isHidden() ? 1 : 0);
        status->setVisible(status->isHidden());
      }
    });
    frame.MapUpdate(kStatusBarId, [&frame](CCmdUI* ui) {
      CKvzStatusBar* status = FrameStatusBar(frame);
      ui->Enable(status != nullptr);
      ui->SetCheck(status && !status->isHidden() ? 1 : 0);
    });
    if (CCrvIconBar* iconBar = holder->bars.IconBar()) WireIconBar(frame, *iconBar);
    if (CMDIToolsBar* shared = holder->bars.SharedViewBar()) WireSharedViewBar(frame, *shared);
    FollowActiveWindow(frame, holder->bars);
    frame.MapCommand(kCustomizeFromBarMenu, [&frame] { CustomizeToolbars(frame); });
    PhoneLogBar* standard = holder->bars.Standard();
    standard->userMayUseWordProcessor = [] { return true; };
    standard->postCommand = [&frame](unsigned command) {
      PostMessage(HWND(&frame), WM_COMMAND, static_cast<WPARAM>(command), 0);
    };
    return true;
  };
  auto restoreBarState = Seams().restoreBarState;
  Seams().restoreBarState = [restoreBarState](CMainFrame& frame, const char* section) {
    if (restoreBarState) restoreBarState(frame, section);
    FrameBars* bars = FrameBarsOf(frame);
    if (!bars) return;
    if (TheApp) {
      AppBarProfile profile(TheApp->Profile());
      const std::string prefix = BarStateSection(section);
      const bool savedState = bars->Standard() && !bars->Standard()->FindStateSection(profile, prefix).empty();
      bars->LoadToolbarState(profile, prefix);
      bars->TakeOverOutsideButtons(profile, prefix, savedState);
      // Bars taken over just now have their menu items too.
      MapBarToggles(frame, *bars);
    } else {
      bars->LoadToolbarState(MemoryBarProfile(), BarStateSection(section));
    }
  };
  auto saveBars = Seams().saveBars;
  Seams().saveBars = [saveBars](CMainFrame& frame) {
    if (saveBars) saveBars(frame);
    FrameBars* bars = FrameBarsOf(frame);
    if (!bars || !TheApp) return;
    AppBarProfile profile(TheApp->Profile());
    bars->SaveToolbarState(profile, "Toolbars");
    bars->ShowBarsAsWanted(true);
  };
}
