#pragma once
// The commands that the main frame's dispatcher works out itself because they tie
// several subsystems together: switching the Address Book folder, logging in
// again, help, the tilings of the data windows, refreshing every list, the list
// fonts and colours, the opportunity set-up with its first-run wizard, the
// holiday editor, the layout-saving switch and the guard in front of the
// keystroke-macro commands. Each runs as int (frame, command, lParam) with the
// command's own result.

#include "platform/ui/window_handle.h"

#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

class CMainFrame;
class QMdiArea;

// ---- Folders -------------------------------------------------------------------------
// 10022 choose a folder and open it; 10216 the folder a command names (lParam a
// const FolderCommand*, checked as the folder dialog checks a choice); 10023,
// 10217 and 10218 copy a folder (10218 without opening the copy). 1 opened, -1
// chosen or copied but not opened, 0 cancelled, failed or refused.
int RunFolderCommand(CMainFrame& frame, UINT command, LPARAM lParam);

// 10040: logs in again to the open folder, on the one path every login takes.
int RunLoginCommand(CMainFrame& frame, UINT command, LPARAM lParam);

// ---- Help ------------------------------------------------------------------------------
// The help context of the active data window (0 when none is active or its kind
// has none).
std::uint32_t HelpContextOfActiveWindow();
// The help context of a window kind (the Calendar's by its view type).
std::uint32_t HelpContextOfWindowKind(int kind, int calendarViewType);
// 10029 to 10034 and 10036.
int RunHelpCommand(CMainFrame& frame, UINT command, LPARAM lParam);

// ---- Window arrangements ------------------------------------------------------------------
// Rows of windows in an area: rows = height / (4 x caption height), at least 1 and
// at most the window count; the bottom rows take one window more when the count
// does not divide. The rectangles in the order the windows are placed.
std::vector<QRect> RowTiling(int windows, const QRect& area, int captionHeight);
// 10164: the MDI client's unowned, not minimised windows in rows above the lowest
// minimised one.
void TileWindowsInRows(QMdiArea* client);
// 10017, 10018, 10019 and 10164.
int RunArrangeCommand(CMainFrame& frame, UINT command, LPARAM lParam);

// ---- Lists -----------------------------------------------------------------------------
// 10334: every open list rebuilds its rows.
int RunRefreshCommand(CMainFrame& frame, UINT command, LPARAM lParam);
// 10247 to 10250: fonts and colours of the lists, passed on to the E-mail view.
int RunListAppearanceCommand(CMainFrame& frame, UINT command, LPARAM lParam);

// ---- Set-up --------------------------------------------------------------------------------
// 10169: layout saving on or off.
int RunLayoutSavingCommand(CMainFrame& frame, UINT command, LPARAM lParam);
// 10258: the opportunity set-up, after its wizard when the wizard is due.
int RunOpportunitySetupCommand(CMainFrame& frame, UINT command, LPARAM lParam);
// Whether the opportunity set-up wizard is due: its user key is missing or its
// "ShowWizard" value is non-zero.
bool OpportunityWizardDue();
// The wizard files of the program folder's "Wizards" folder ("*Wiz.so", not the
// switched-off "*Wiz.so_"). Only the
// program's own folder is searched: an Address Book folder is shared by every user
// of a workgroup, and any of them could put a library there.
std::vector<std::string> ProgramWizardFiles();
// The copy of the current user's record that the wizard receives: the password
// field masked, both password hashes cleared. Rewritten on every call.
const void* WizardUserRecordCopy();
// 10428: the holiday editor, refused while the Calendar is open.
int RunHolidayEditorCommand(CMainFrame& frame, UINT command, LPARAM lParam);
// 10421: the date and time chooser on its own, on the Calendar's day or today,
// with the folder's users to mark.
int RunDateTimeChooserCommand(CMainFrame& frame, UINT command, LPARAM lParam);
// 10403: Draw a Map for the selected entry.
int RunDrawMapCommand(CMainFrame& frame, UINT command, LPARAM lParam);
// The web viewer on the service's start page (10009 and 10318).
int RunWebViewerCommand(CMainFrame& frame, UINT command, LPARAM lParam);
// 10252 of the Calendar and the Hotlist: the calendar export to the planner.
int RunPlannerCalendarCommand(CMainFrame& frame, UINT command, LPARAM lParam);
// The planner's print set-up (dialog 283), whose OK exports the chosen entries.
int RunPlannerPrintSetupCommand(CMainFrame& frame, UINT command, LPARAM lParam);
// Voxtrel, the transfer program: 10407 starts it, 10408 after it forgot its last
// import type.
int RunTransferProgramCommand(CMainFrame& frame, UINT command, LPARAM lParam);

// ---- Macros --------------------------------------------------------------------------------
// 10172, 10173, 10219, 10256 and 33256. A stored macro does not run while one plays
// or the recorder is paused; during a recording the run command ends the
// recording. A macro name that arrives by command (10256: const char*; 10219: a
// const FolderCommand* whose argument 1 is the name) is checked as the macro list
// checks a choice: 1 to 31 characters after trimming, no control characters.
int RunMacroCommand(CMainFrame& frame, UINT command, LPARAM lParam);
// The name made canonical (trimmed); empty when it is not acceptable.
std::string CanonicalMacroName(const std::string& name);

// ---- Frame events and small commands ---------------------------------------------------
// Message 0x810 (a start minimised: the frame goes to the task bar and the
// start-up is over), message 0x365 (no context help for menu commands: 1),
// 10412 (accepted and ignored), 10422 (the in/out board) and 10302 (the note
// search's filter on or off).
inline constexpr UINT kMinimizeRequestMessage = 0x810;
void MapFrameEvents(CMainFrame& frame);
