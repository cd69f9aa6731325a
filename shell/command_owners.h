#pragma once
// The work of the core's commands that other subsystems own, as the main frame's
// command dispatcher reaches it. Each owner fills its operation at start-up. Until
// it does, its commands are not available: the dispatcher still takes their
// numbers (they never reach the message map) but runs nothing, and
// CoreCommandAvailable answers false, so that their menu items are greyed with
// the reason in their prompt.

#include "platform/ui/window_handle.h"

#include <functional>

enum class CommandOwner {
  kFolderBackup,             // RunFolderBackupCommand (frame, n): 10044 backup, 10045 restore
  kConvertOldestDatabase,    // ConvertOldestDatabase (frame)
  kConvertPreviousDatabase,  // ChooseDatabaseToConvert, then DatabaseConverter
  kCopyFolder,               // CopyFolderCommand (frame, path, text, n): lParam a
                             // CopyFolderRequest*; 1 copied and opened, -1 copied only,
                             // 0 cancelled or failed
  kImportExport,             // RunImportExportCommand (frame, WM_COMMAND, n, lParam)
  kSetupTransfer,            // OpenSetupTransferFiles, RunSetupTransferDialog, CloseSetupTransferFiles
  kDeleteNotesByDate,        // DeleteNotesByDateRange (frame)
  kDeleteDocumentsByDate,    // DeleteDocumentsByDateRange (frame)
  kUserFieldDefinitions,     // RunUserFieldDefinitions
  kPrintOptions,             // CMainFrame::OnPrintOptions
  kLabelPageSetup,           // RunLabelPageSetup (frame)
  kReportPageSetup,          // RunReportPageSetup (frame)
  kInfoBox,                  // RunInfoBox (frame)
  kListColors,               // ChooseListColors (frame, n == 10248)
  kListFont,                 // ChooseListFont (frame)
  kListFontToAll,            // ApplyListFontToAll (frame)
  kOpportunitySetup,         // OpenOpportunitySetup (frame)
  kCustomizeToolbars,        // CMainFrame::OnCustomizeToolbars
  kUserMenuEntry,            // RunUserMenuEntry (n)
  kWorldClock,               // WorldClockDialog
  kHolidayEditor,            // OpenHolidayFile, HolidayEditorDialog, CloseHolidayFile
  kWizards,                  // CMainFrame::OnWizards
  kTipOfTheDay,              // TipOfTheDay (frame, 0, 0, 1)
  kActivityTimer,            // ActivityTimer (frame, 0, 0, n == 10237)
  kCallList,                 // CallList
  kPhoneDialer,              // ShowPhoneDialer (n == 10212 ? 1 : 0)
  kSendEmail,                // the e-mail requirements notice and SendEmailToSelectedEntries
  kDdeLink,                  // ShowDdeLinkDialog
  kMacroCommand,             // MacroCommand (frame, WM_COMMAND, n, lParam); 10219 and 10256
                             // with the checked macro name (const char*) in lParam
  kDocumentCommand,          // RouteDocumentCommand (n)
  kInsertObjectForEntry,     // InsertObjectForEntry (frame)
  kInsertObject,             // ShowInsertObjectDialog (frame)
  kPasteObject,              // PasteObjectDialog in paste mode 0
  kShowCurrentDocument,      // ShowCurrentDocument (verb): the command is the verb 0 to 25
  kNotesOfCurrentEntry,      // ShowNotesOfCurrentEntry
  kEntryTaskList,            // ShowEntryTaskList (frame)
  kQuickPrint,               // RunQuickPrintCommand (n)
  kCalendarCommand,          // SendCommandToCalendar (n)
  kHotlistCommand,           // SendCommandToHotlist (n)
  kListPopupMenu,            // ShowActiveListPopupMenu
  kRestoreLayout,            // RestoreWindowLayout (mode in lParam)
  kResetLayout,              // ResetWindowLayout
  kSaveLayoutAndCloseAll,    // SaveLayoutAndCloseAll
  kUserBarButton,            // CUserBar::RunButton (n) of the bar in lParam: 0 when lParam is
                             // no user bar
  kRefreshWindow,            // the list of a window kind (5 Calendar, 6 Hotlist,
                             // 9 Opportunities, 10 E-mail) reloads: the kind is the command
  kWizardStart,              // the opportunity set-up wizard: lParam a WizardStartRequest*;
                             // 0 when it did not load or lacks its export
  kWizardBar,                // the wizard bar: command 1 reload, 0 destroy it
  kCompanyLibrary,           // OpenCompanyLibrary (frame): the library window, one at a time
  kCount
};

class FolderCommand;

// The arguments of CopyFolderCommand: the path buffer (kFilePathSize bytes) that
// receives the copy's folder, and the arguments of the command that names the
// folders (null for the menu's command, which asks in its dialog).
struct CopyFolderRequest {
  char* path;
  const FolderCommand* command;
};

// What the opportunity set-up wizard is started with: its file in the program
// folder and the copy of the current user's record that its start block points
// to, with the password field masked ("XXXXXXXXXXX") and the password hash
// cleared, so that an outside library never sees either.
struct WizardStartRequest {
  const char* path;
  const void* userRecord;  // a UserFileRecord of 2,590 bytes
};

// frame: the main frame's window; command: the number as the dispatcher passes it
// on; lParam: the caller's argument. The answer is the operation's own result.
using CommandOwnerOperation = std::function<int(HWND frame, UINT command, LPARAM lParam)>;

void SetCommandOwner(CommandOwner owner, CommandOwnerOperation operation);
// Empty while the owner has not filled it.
const CommandOwnerOperation& GetCommandOwner(CommandOwner owner);
bool HasCommandOwner(CommandOwner owner);
// The name of the operation, as the dispatcher's table shows what runs a command.
const char* CommandOwnerName(CommandOwner owner);

// The keystroke-macro recorder's state, which the macro guard asks before a stored
// macro runs.
struct MacroRecorderState {
  bool playing = false;
  bool paused = false;
  bool recording = false;
  bool held = false;  // a recorded or loaded macro is in memory
};

// What the frame's own commands ask of other subsystems' state; each owner fills
// its own. Empty members answer "nothing of the kind": no macro runs, no editor is
// linked, the peg board is closed, no Calendar view.
struct CommandStateSources {
  std::function<MacroRecorderState()> macroRecorder;
  // The document editor is linked to the program: the folder may not change.
  std::function<bool()> editorLinked;
  // The peg board dialog is open: the help commands wait.
  std::function<bool()> pegBoardOpen;
  // The Calendar view's type (33147 monthly, 33148 weekly, 33149 daily, 33156 two
  // months); 0 when there is no Calendar view.
  std::function<int()> calendarViewType;
  // The Address Book list runs the command when its view receives it as message
  // 1080 (the list engine's own table of commands).
  std::function<bool(UINT command)> addressBookCommand;
};
CommandStateSources& GetCommandStateSources();
MacroRecorderState CurrentMacroRecorderState();

// Empties every operation (tests, and before the wiring fills them again).
void ResetCommandOwners();
