/*
 * Carries out the main window's commands for folders, help, window arrangement, lists, set-up
 * tools and macros. Handlers take the frame, the command number and an lParam whose meaning
 * depends on the command. Work that belongs to another subsystem goes through RunOwner to the
 * operation registered for it, and an unregistered owner simply gives 0. The folder command has
 * the strictest order: it obtains the new folder first, then closes the old data files, switches
 * the directory and rebuilds the windows. MapFrameEvents adds a few messages and commands directly
 * to the frame.
 */
#include "shell/frame_commands.h"

#include "addressbook/list/entry_refresh.h"
#include "addressbook/search/note_search.h"
#include "calendar/date_time_chooser.h"
#include "core/desktop_settings.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/file_paths.h"
#include "core/registry_access.h"
#include "data/exact_password.h"
#include "data/file_table.h"
#include "data/user_file_record.h"
#include "folders/folder_command.h"
#include "folders/folder_directory.h"
#include "folders/in_out_board.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "shell/command_owners.h"
#include "shell/frame_messages.h"
#include "shell/help_service.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "shell/shell_seams.h"
#include "shell/smart_tips.h"

#include <QDir>
#include "integration/draw_map_dialog.h"
#include "integration/planner_calendar_dialog.h"
#include "integration/transfer_program.h"
#include "integration/web_viewer_dialog.h"
#include "integration/wizard_bar.h"
#include "integration/wizard_plugin.h"
#include "printing/print_dialogs_planner.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <algorithm>
#include <cstring>

namespace {

constexpr int kEditorLinkedMessage = 953;
constexpr UINT kOpenFolderCommand = 10022;
constexpr UINT kOpenNamedFolderCommand = 10216;
constexpr UINT kCopyFolderCommand = 10023;
constexpr UINT kCopyWithoutOpeningCommand = 10218;

constexpr UINT kTileCommand = 10017;
constexpr UINT kCascadeCommand = 10018;
constexpr UINT kArrangeIconsCommand = 10019;
constexpr UINT kTileInRowsCommand = 10164;

constexpr UINT kContentsCommand = 10029;
constexpr UINT kContentsCommand2 = 10030;
constexpr UINT kKeywordSearchCommand = 10031;
constexpr UINT kContextHelpCommand = 10032;
constexpr UINT kHelpOnHelpCommand = 10033;
constexpr UINT kActiveWindowHelpCommand = 10034;
constexpr std::uint32_t kCompanyLibraryHelp = 53016;

constexpr UINT kListColorsCommand = 10247;
constexpr UINT kDefaultListColorsCommand = 10248;
constexpr UINT kListFontCommand = 10249;

constexpr UINT kRecordMacroCommand = 10172;
constexpr UINT kRunNamedMacroCommand = 10219;
constexpr UINT kRunMacroByNameCommand = 10256;
constexpr UINT kChooseMacroCommand = 33256;
// Sent as the lParam of the record command to finish a running recording.
constexpr LPARAM kEndRecording = 2;
constexpr size_t kMacroNameMax = 31;

// WM_LIST_EVENT's lParam for every event, and the loader step's for every flag.
constexpr LPARAM kAllListEvents = 0xFFFF;

constexpr const char* kOpportunityWizardKey = "Wizards\\ZirStratLib";
constexpr const char* kShowWizardValue = "ShowWizard";
constexpr const char* kMaskedPassword = "XXXXXXXXXXX";

const char* const kCalendarOpenText = "Please close the calendar and try again.";

HWND Frame(CMainFrame& frame) { return HWND(&frame); }

// Callers need not check for an owner when 0 is an acceptable answer; those that have a fallback
// or want to skip work ask HasCommandOwner first.
int RunOwner(CMainFrame& frame, CommandOwner owner, UINT command, LPARAM lParam) {
  const auto& operation = GetCommandOwner(owner);
  return operation ? operation(Frame(frame), command, lParam) : 0;
}

// After a folder was chosen (or copied) and opened: the windows of the saved layout
// when none is open, the repaint, the status line.
void SettleNewFolder(CMainFrame& frame) {
  if (!frame.MdiClient()->activeSubWindow()) {
    if (HasCommandOwner(CommandOwner::kRestoreLayout)) RunOwner(frame, CommandOwner::kRestoreLayout, 0, 1);
    else frame.OpenStartupWindows();
  }
  for (QMdiSubWindow* child : frame.MdiClient()->subWindowList()) child->update();
  Seams().startTelephony(frame, 1);
  frame.RefreshStatusBar(1);
  frame.SetStatusMessage("");
  // The hint to open a folder that closing the last one left in the tip bar is
  // out of place now.
  ShowNextSmartTip(kGeneralTipKind, true);
}

}  // namespace

// ---- Folders ---------------------------------------------------------------------------

int RunFolderCommand(CMainFrame& frame, UINT command, LPARAM lParam) {
  // Cleared before the checks below, so it is 0 even when the command is refused.
  WholeLayoutSaved = 0;
  // Both the source and its answer are tested, because the source is an optional function that may
  // not be set.
  const auto& editorLinked = GetCommandStateSources().editorLinked;
  if (editorLinked && editorLinked()) {
    ShowInfoMessage(kEditorLinkedMessage);
    return 0;
  }
  const bool opening = command == kOpenFolderCommand || command == kOpenNamedFolderCommand;
  // A command from another program names its folder in its arguments; the menu's
  // commands ask in a dialog. Without arguments a named-folder command does nothing.
  const auto* named = command == kOpenFolderCommand || command == kCopyFolderCommand
                          ? nullptr
                          : reinterpret_cast<const FolderCommand*>(lParam);
  if (command != kOpenFolderCommand && command != kCopyFolderCommand && !named) return 0;

  // Receives the folder from SelectFolder or, through the request, from the copy operation.
  // Nothing of the current folder is given up until the result is known.
  char path[kFilePathSize] = {};
  int result = 0;
  if (opening) {
    result = SelectFolder(Frame(frame), path, named, 0);
  } else {
    // The request points at the local path buffer, so the owner has to fill it before it returns
    // and must not keep the pointer.
    CopyFolderRequest request{path, named};
    result = RunOwner(frame, CommandOwner::kCopyFolder, command, reinterpret_cast<LPARAM>(&request));
  }
  // Reported before the early return, so that the calling program also learns of a 0.
  if (named) named->SetResult(result);
  if (result == 0) return 0;

  // SendMessage returns only after its handlers have run, so they finish before the data files are
  // closed and the directory is changed. Closing must come before SetDataDirectory, as the open
  // files belong to the old folder.
  SendMessage(Frame(frame), WM_FOLDER_CHANGED);
  CloseAllDataFiles();
  SetDataDirectory(path);
  // The folder's own login decided who works in it: the logged-in user's record
  // stays in the users-file buffer (the administrator's is not read over it).
  const bool loggedIn = result == 1 && command != kCopyWithoutOpeningCommand;
  frame.SetUserLoggedIn(loggedIn);
  ReadyTextNumber = loggedIn ? kStandardReadyText : kNoUserLoggedInText;
  SendMessage(Frame(frame), WM_FOLDER_NOTICE);
  // A result of -1 still switches the folder but skips reopening windows and the repaint. Any
  // result other than 1 also leaves the frame without a logged-in user.
  if (result != -1) SettleNewFolder(frame);

  if (HasCommandOwner(CommandOwner::kWizardBar))
    RunOwner(frame, CommandOwner::kWizardBar, ProgramWizardFiles().empty() ? 0 : 1, 0);
  frame.ShowDefaultStatusText();
  return result;
}

int RunLoginCommand(CMainFrame& frame, UINT, LPARAM) {
  frame.OnLogin();
  return 1;
}

// ---- Help --------------------------------------------------------------------------------

std::uint32_t HelpContextOfWindowKind(int kind, int calendarViewType) {
  // The view type matters for the calendar only. 0 means there is no topic, and RunHelpCommand
  // then opens the finder.
  switch (kind) {
    case kKindAddressBook: return 53001;
    case kKindContacts: return 53002;
    case kKindUserFields: return 53003;
    case kKindNotes: return 53004;
    case kKindDocuments: return 53005;
    case kKindCalendar:
      switch (calendarViewType) {
        case kCalendarMonthly: return 53011;
        case kCalendarWeekly: return 53010;
        case kCalendarDaily: return 53009;
        case kCalendarTwoMonth: return 53012;
        default: return 0;
      }
    case kKindHotlist: return 53007;
    case kKindJournal: return 53006;
    case kKindIncomeExpense: return 53008;
    case kKindOpportunities: return 53013;
    case kKindEmail: return 53014;
    case kKindRelatedEntries: return 53015;
    default: return 0;
  }
}

std::uint32_t HelpContextOfActiveWindow() {
  const auto& viewType = GetCommandStateSources().calendarViewType;
  // Without a source for the view type 0 is passed on, which has no effect for the other window
  // kinds.
  return HelpContextOfWindowKind(GetActiveWindowKind(), viewType ? viewType() : 0);
}

int RunHelpCommand(CMainFrame& frame, UINT command, LPARAM lParam) {
  const auto& pegBoard = GetCommandStateSources().pegBoardOpen;
  // No help while a print preview or the peg board is up. The source for the peg board is
  // optional, so it is tested before it is called.
  if (Seams().printPreviewActive() || (pegBoard && pegBoard())) return 0;
  // While the library is open its own topic answers each help command, whichever was chosen.
  if (frame.IsLibraryOpen()) return ShowHelp(Frame(frame), HelpRequest::kContext, kCompanyLibraryHelp);
  std::uint32_t context = 0;
  switch (command) {
    case kContentsCommand:
    case kContentsCommand2: return ShowHelp(Frame(frame), HelpRequest::kContents);
    case kKeywordSearchCommand: return ShowHelp(Frame(frame), HelpRequest::kKeywordSearch);
    case kHelpOnHelpCommand: return ShowHelp(Frame(frame), HelpRequest::kHelpOnHelp);
    // The caller supplies the topic number in lParam; 0 leads to the finder below.
    case kContextHelpCommand: context = static_cast<std::uint32_t>(lParam); break;
    case kActiveWindowHelpCommand: context = HelpContextOfActiveWindow(); break;
    default: return ShowHelp(Frame(frame), HelpRequest::kFinder);
  }
  return context ? ShowHelp(Frame(frame), HelpRequest::kContext, context)
                 : ShowHelp(Frame(frame), HelpRequest::kFinder);
}

// ---- Window arrangements ------------------------------------------------------------------

std::vector<QRect> RowTiling(int windows, const QRect& area, int captionHeight) {
  std::vector<QRect> places;
  if (windows <= 0 || area.isEmpty()) return places;
  // A row should be at least four captions high. With 7 windows in 1000 by 600 and a caption of
  // 30, 600 / 120 gives 5 rows. The inner max avoids a division by zero for a caption of 0, and
  // the upper limit ensures that no row is left without a window.
  const int rows = std::clamp(area.height() / std::max(1, 4 * captionHeight), 1, windows);
  const int rowHeight = area.height() / rows;
  const int base = windows / rows;
  const int rest = windows % rows;
  for (int row = 0; row < rows; ++row) {
    // The rows at the bottom take the windows left over. In the same example 7 / 5 gives 1 with 2
    // left, so rows 0 to 2 hold one window of width 1000 and rows 3 and 4 hold two of width 500.
    const int inRow = base + (row >= rows - rest ? 1 : 0);
    const int width = area.width() / inRow;
    for (int i = 0; i < inRow; ++i)
      places.emplace_back(area.left() + i * width, area.top() + row * rowHeight, width, rowHeight);
  }
  return places;
}

namespace {

// The children the arrangements move: not owned by another window.
std::vector<QMdiSubWindow*> ArrangedChildren(QMdiArea* client) {
  std::vector<QMdiSubWindow*> children;
  // Creation order keeps the arrangement the same whichever window is active. Hidden children are
  // left out; minimised ones are included, and the callers sort them out.
  for (QMdiSubWindow* child : client->subWindowList(QMdiArea::CreationOrder))
    if (!GetOwnerWindow(HWND(child)) && child->isVisible()) children.push_back(child);
  return children;
}

// The minimised windows side by side along the bottom of the client, in rows
// upwards when they do not fit in one.
void ArrangeIcons(QMdiArea* client) {
  const QRect area = client->viewport()->rect();
  // QRect's bottom is the last line inside the area, so y starts just below it and the first
  // icon's height is then taken off.
  int x = 0, y = area.bottom() + 1;
  int rowHeight = 0;
  for (QMdiSubWindow* child : ArrangedChildren(client)) {
    if (!child->isMinimized()) continue;
    const QSize size = child->size();
    // The first icon sets the height for all rows. With icons of 200 by 30 in a client of 500 by
    // 300, two stand at y 270 with x 0 and 200; the third would reach 600 and starts a new row at
    // y 240.
    if (rowHeight == 0) {
      rowHeight = size.height();
      y -= rowHeight;
    } else if (x + size.width() > area.width() && x > 0) {
      x = 0;
      y -= rowHeight;
    }
    child->move(x, y);
    x += size.width();
  }
}

}  // namespace

void TileWindowsInRows(QMdiArea* client) {
  if (!client) return;
  // The icons are placed first because their positions limit the area for the tiles below.
  ArrangeIcons(client);
  std::vector<QMdiSubWindow*> placed;
  int iconTop = -1;
  for (QMdiSubWindow* child : ArrangedChildren(client)) {
    if (child->isMinimized()) iconTop = iconTop < 0 ? child->y() : std::max(iconTop, child->y());
    else placed.push_back(child);
  }
  if (placed.empty()) return;
  QRect area = client->viewport()->rect();
  if (iconTop >= 0) area.setBottom(iconTop - 1);
  if (QMdiSubWindow* active = client->activeSubWindow(); active && active->isMaximized()) active->showNormal();
  // The caption height comes from the current style, so the smallest row height follows the look
  // in use.
  const int caption = client->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, placed.front());
  const std::vector<QRect> places = RowTiling(static_cast<int>(placed.size()), area, caption);
  for (size_t i = 0; i < placed.size(); ++i) {
    // Must come before setGeometry, because going back to normal brings back the window's earlier
    // geometry and would undo the new place.
    if (placed[i]->isMaximized()) placed[i]->showNormal();
    placed[i]->setGeometry(places[i]);
  }
}

// Tiling and cascading are Qt's own; the other two arrangements use the functions above. 0 tells
// the caller that the command is none of these.
int RunArrangeCommand(CMainFrame& frame, UINT command, LPARAM) {
  QMdiArea* client = frame.MdiClient();
  switch (command) {
    case kTileCommand: client->tileSubWindows(); break;
    case kCascadeCommand: client->cascadeSubWindows(); break;
    case kArrangeIconsCommand: ArrangeIcons(client); break;
    case kTileInRowsCommand: TileWindowsInRows(client); break;
    default: return 0;
  }
  return 1;
}

// ---- Lists -----------------------------------------------------------------------------------

int RunRefreshCommand(CMainFrame& frame, UINT, LPARAM) {
  // The entry rows come first, then the current view is told to reload.
  RefreshAllEntryRows();
  if (const HWND view = GetCurrentEntryView()) {
    // These two views get a loader step with the main list's handle ahead of the list event, as
    // their contents depend on the entry selected there.
    if (view == GetWindowTableSlot(kKindContacts) || view == GetWindowTableSlot(kKindRelatedEntries))
      SendMessage(view, WM_LOADER_STEP, static_cast<WPARAM>(HandleToParam(GetMainListView())), kAllListEvents);
    SendMessage(view, WM_LIST_EVENT, 0, kAllListEvents);
  }
  // The windows of later subsystems reload through their own owners: the Calendar
  // and the Hotlist when open, Opportunities and E-mail when active.
  if (HasCommandOwner(CommandOwner::kRefreshWindow)) {
    const int active = GetActiveWindowKind();
    // For these owners the window kind travels in place of the command number.
    for (const int kind : {kKindCalendar, kKindHotlist})
      if (GetWindowTableSlot(kind)) RunOwner(frame, CommandOwner::kRefreshWindow, kind, 0);
    if (active == kKindOpportunities || active == kKindEmail)
      RunOwner(frame, CommandOwner::kRefreshWindow, active, 0);
  }
  return 1;
}

int RunListAppearanceCommand(CMainFrame& frame, UINT command, LPARAM lParam) {
  // Both colour commands share one owner, which tells them apart by the number. A command that
  // matches none of the three is treated as the font for all lists.
  const CommandOwner owner = command == kListColorsCommand || command == kDefaultListColorsCommand
                                 ? CommandOwner::kListColors
                             : command == kListFontCommand ? CommandOwner::kListFont
                                                           : CommandOwner::kListFontToAll;
  RunOwner(frame, owner, command, lParam);
  // The E-mail view keeps its own list and applies the same command to it.
  if (QWidget* mail = frame.View("CEmailView")) SendMessage(HWND(mail), WM_COMMAND, command, 0);
  return 1;
}

// ---- Set-up --------------------------------------------------------------------------------------

int RunLayoutSavingCommand(CMainFrame&, UINT, LPARAM) {
  // The switch makes a round trip through TransferDesktopSettings, with true before the change and
  // false after it; the null pointers leave the other settings out. A 0 becomes 1 and any other
  // value becomes 0.
  std::int32_t saving = LayoutSavingEnabled;
  TransferDesktopSettings(true, nullptr, nullptr, nullptr, nullptr, nullptr, &saving);
  LayoutSavingEnabled = saving ? 0 : 1;
  saving = LayoutSavingEnabled;
  TransferDesktopSettings(false, nullptr, nullptr, nullptr, nullptr, nullptr, &saving);
  return 1;
}

// The wizard is due unless its key opens and the value read there is 0. Without a program key or a
// wizard key the answer is yes.
bool OpportunityWizardDue() {
  HKEY program = OpenUserProgramKey();
  if (!program) return true;
  RegistryKey key;
  bool due = true;
  if (key.Open(program, kOpportunityWizardKey) == ERROR_SUCCESS) {
    std::uint32_t show = 0;
    key.GetDword(kShowWizardValue, &show);
    key.Close();
    due = show != 0;
  }
  RegCloseKey(program);
  return due;
}

std::vector<std::string> ProgramWizardFiles() {
  const QDir folder(QString::fromStdString(ProgramWizardsFolder()));
  std::vector<std::string> files;
  // Only plain files that match the pattern, sorted by name. A folder that does not exist gives an
  // empty list, which the folder command passes to the wizard bar as 0.
  for (const QString& name : folder.entryList({kWizardFilePattern}, QDir::Files, QDir::Name))
    files.push_back(ProgramPath(folder.filePath(name)));
  return files;
}

const void* WizardUserRecordCopy() {
  // Static, so the returned pointer stays valid after the call. The next call overwrites the same
  // record.
  static UserFileRecord copy;
  copy = UserRecordBuffer;
  // The whole field is cleared before the mask goes in, so nothing of a longer password stays
  // behind it. The copy below brings no terminator; the zeros provide it. UserRecordBuffer itself
  // keeps its values.
  std::memset(copy.user.password, 0, sizeof copy.user.password);
  std::memcpy(copy.user.password, kMaskedPassword, std::strlen(kMaskedPassword));
  std::memset(copy.user.passwordHash, 0, sizeof copy.user.passwordHash);
  ClearUserExactPassword(&copy.user);
  return &copy;
}

int RunOpportunitySetupCommand(CMainFrame& frame, UINT command, LPARAM lParam) {
  if (OpportunityWizardDue() && HasCommandOwner(CommandOwner::kWizardStart)) {
    const QDir folder(QString::fromStdString(ProgramWizardsFolder()));
    const std::string wizard = ProgramPath(folder.filePath(kOpportunityWizardFile));
    // A wizard that does not load or lacks its entry point is skipped.
    if (folder.exists(kOpportunityWizardFile)) {
      // The request and the path it points to are local, so the owner may use them only during the
      // call.
      const WizardStartRequest request{wizard.c_str(), WizardUserRecordCopy()};
      RunOwner(frame, CommandOwner::kWizardStart, command, reinterpret_cast<LPARAM>(&request));
    }
  }
  // The set-up runs whether or not a wizard was started, and only its result is returned.
  return RunOwner(frame, CommandOwner::kOpportunitySetup, command, lParam);
}

int RunHolidayEditorCommand(CMainFrame& frame, UINT command, LPARAM lParam) {
  // A filled slot in the window table means the calendar is open; the editor is then refused with
  // 0 and a message.
  if (GetWindowTableSlot(kKindCalendar)) {
    MessageBox(Frame(frame), kCalendarOpenText, "Corvantix", MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  return RunOwner(frame, CommandOwner::kHolidayEditor, command, lParam);
}

int RunDateTimeChooserCommand(CMainFrame& frame, UINT, LPARAM) {
  // The choice made in the dialog is not used here; the request only serves the call.
  ChooserRequest request;
  ChooseDateTime(Frame(frame), &request);
  return 1;
}

int RunWebViewerCommand(CMainFrame& frame, UINT, LPARAM) {
  RunWebViewerDialog(Frame(frame), "");
  return 1;
}

int RunDrawMapCommand(CMainFrame& frame, UINT, LPARAM) {
  RunDrawMapDialog(Frame(frame));
  return 1;
}

int RunPlannerCalendarCommand(CMainFrame& frame, UINT, LPARAM) {
  ShowPlannerExportDialog(Frame(frame));
  return 1;
}

int RunTransferProgramCommand(CMainFrame& frame, UINT command, LPARAM) {
  LaunchTransferProgram(Frame(frame), static_cast<int>(command));
  return 1;
}

int RunPlannerPrintSetupCommand(CMainFrame& frame, UINT, LPARAM) {
  // The dialog gets the user part of the shared users-file buffer, which after a folder login
  // holds the logged-in user.
  RunPlannerPrintSetupDialog(Frame(frame), UserRecordBuffer.user);
  return 1;
}

// ---- Macros ------------------------------------------------------------------------------------------

std::string CanonicalMacroName(const std::string& name) {
  // Trims blanks and tabs at both ends, so "  Daily call " becomes "Daily call". An empty result
  // means the name is refused, and callers test for just that.
  const size_t first = name.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = name.find_last_not_of(" \t");
  std::string trimmed = name.substr(first, last - first + 1);
  // Counted after trimming: 31 bytes pass, 32 are refused.
  if (trimmed.size() > kMacroNameMax) return {};
  // Unsigned, because accented characters lie above 0x7F and as negative chars would count as
  // control characters. A tab inside the name is refused here.
  for (const unsigned char c : trimmed)
    if (c < 0x20 || c == 0x7F) return {};
  return trimmed;
}

int RunMacroCommand(CMainFrame& frame, UINT command, LPARAM lParam) {
  if (command == kRunNamedMacroCommand || command == kChooseMacroCommand) {
    const MacroRecorderState state = CurrentMacroRecorderState();
    // Only running a named macro and choosing one are held back during playback. Running by name
    // skips this block and leaves the recorder's state to the owner.
    if (state.playing || state.paused) {
      PlayEventSound(kSoundActionNotAllowed);
      return 0;
    }
    // While recording, either command ends the recording instead of starting a macro.
    if (state.recording) return RunOwner(frame, CommandOwner::kMacroCommand, kRecordMacroCommand, kEndRecording);
  }
  std::string name;
  if (command == kRunNamedMacroCommand || command == kRunMacroByNameCommand) {
    if (command == kRunMacroByNameCommand) {
      // A null lParam leaves the name empty, and the check after the trimming refuses it with the
      // sound. The same holds for the named command without arguments, while arguments with a
      // blank name open the macro list.
      if (lParam) name = reinterpret_cast<const char*>(lParam);
    } else if (const auto* arguments = reinterpret_cast<const FolderCommand*>(lParam)) {
      // A name longer than the macro list allows is refused, never cut.
      if (!arguments->Argument(1, 255, &name)) {
        PlayEventSound(kSoundActionNotAllowed);
        return 0;
      }
      // RunMacro without a name: the user chooses from the macro list.
      if (name.find_first_not_of(" \t") == std::string::npos)
        return RunOwner(frame, CommandOwner::kMacroCommand, kChooseMacroCommand, 0);
    }
    name = CanonicalMacroName(name);
    if (name.empty()) {
      PlayEventSound(kSoundActionNotAllowed);
      return 0;
    }
    // The pointer leads into the local string, so it is good only until this function returns; the
    // owner must copy the name to keep it.
    lParam = reinterpret_cast<LPARAM>(name.c_str());
  }
  // The remaining commands, such as recording, arrive here with their lParam unchanged.
  return RunOwner(frame, CommandOwner::kMacroCommand, command, lParam);
}

// The handlers hold the frame by reference, so it must outlive its own message and command maps.
void MapFrameEvents(CMainFrame& frame) {
  constexpr UINT kNoActionCommand = 10412;
  constexpr UINT kInOutBoardCommand = 10422;
  constexpr UINT kNoteSearchSwitchCommand = 10302;
  frame.MapMessage(WM_COMMANDHELP, [](WPARAM, LPARAM) -> LRESULT { return 1; });
  // The frame is minimised first and then the start-up state is cleared.
  frame.MapMessage(kMinimizeRequestMessage, [&frame](WPARAM, LPARAM) -> LRESULT {
    frame.showMinimized();
    frame.SetStartupRunning(0);
    return 0;
  });
  // An empty handler makes the command a known one that does nothing.
  frame.MapCommand(kNoActionCommand, [] {});
  // The Notes window's switch of the note search's filter.
  frame.MapCommand(kNoteSearchSwitchCommand, [] { ToggleNoteSearchFilter(1); });
  frame.MapCommand(kInOutBoardCommand, [&frame] { RunPegBoardDialog(HWND(&frame)); });
}
