#pragma once
// Whether a command may run now. One answer serves the menus (an item is grayed
// exactly when its command would be refused) and the command dispatcher (a command
// that arrives by accelerator, tool-bar button, macro or automation is refused
// exactly when its menu item would be grayed), so the two can never disagree.
//
// The answer is a pure function of a snapshot of the program's state, so that
// tables of states can test it; CurrentCommandState takes the snapshot of the
// running program.

#include <array>
#include <cstdint>

// What the menus and the dispatcher look at. Rights words 1 to 6 are the six
// UserRights words of the logged-in user in their order (rights[0] is word 1).
struct CommandState {
  bool folderOpen = false;
  // The open folder's security switch: passwords are required at login.
  bool folderSecurityOn = false;
  // The logged-in user is the administrator (MasterUserName).
  bool administrator = false;
  std::array<uint16_t, 6> rights{};
  uint16_t opportunityRights = 0;       // user record offset 1098
  uint16_t opportunitySetupRights = 0;  // offset 1096
  // Bit 0 of the exchange options (offset 1566): no export, transfer or folder
  // utilities.
  bool outputRestricted = false;
  // The command-restriction word (offset 1548) is 1: no command 10301.
  bool entryEditRestricted = false;
  // Bit 0 of the transfer restriction word copied at login: no Transfer button.
  bool transferRestricted = false;

  // A data view is active, and its window kind (WindowKind numbering; -1 none).
  bool activeView = false;
  int activeWindowKind = -1;
  // The active window is the Calendar in its monthly or two-month view, which has
  // no list window.
  bool calendarNoList = false;
  // The active view's list has no rows / has a current row.
  bool activeListEmpty = true;
  bool activeHasCurrentRow = false;
  // The active view's document has a document kind (the phone dialer needs one).
  bool activeDocumentHasKind = false;
  // The user holds the active window's right for a new entry (33047) and for
  // deleting one (33048).
  bool activeNewEntryRight = false;
  bool activeDeleteEntryRight = false;

  // The keystroke macro recorder.
  bool macroRecording = false;
  bool macroPlaying = false;
  bool macroPaused = false;
  bool macroHeld = false;  // a recorded macro is in the buffer

  // The Address Book is shown in the split window; the frame lets the user open
  // the Address Book; the Address Book, Hotlist or Opportunities window is open.
  bool splitMode = false;
  bool canOpenAddressBook = false;
  bool entryListOpen = false;
  // The Address Book's list window is open (its list commands go to it).
  bool addressBookOpen = false;

  bool mailInstalled = false;
  bool libraryOpen = false;
  // The company library is open and the clipboard holds what it can paste.
  bool libraryPaste = false;
  // The main timer has seen an open folder since start-up.
  bool folderSeen = false;
  // Undo-search has something to undo: the Address Book list's saved rows are not
  // empty or an entry is selected, and no Address Book search is running.
  bool undoSearchPossible = false;
  // An open document is linked to its file: Links (Update Document) has
  // something to show.
  bool linkedDocumentOpen = false;
};

// Why a command is refused; the menu prompt of a grayed item says it.
enum class RefusalReason : int {
  kNone = 0,
  kNoFolder,           // needs an open folder
  kFolderOpen,         // only while no folder is open
  kNoRight,            // the user's rights do not allow it
  kAdministratorOnly,
  kOutputRestricted,   // the user may not export, transfer or run folder utilities
  kEntryEditRestricted,
  kTransferRestricted,
  kMacroBusy,          // a macro is being recorded or played, or is paused
  kNoMacro,            // no recorded macro is held
  kNoActiveWindow,     // needs an active data window
  kWrongWindow,        // not for the active window, or its list is empty
  kPasswordsRequired,  // the folder requires passwords: close it to log in again
  kNoMailSystem,
  kLibraryOpen,
  kNothingToUndo,
  kAddressBookClosed,  // the Address Book may not be opened now
  kNotAvailable,       // nothing runs the command in the active window
  kNotNow,             // the handler that would run it says no, for now
  kNoLinkedDocument,   // no open document is linked to a file
  kNoEntryList,        // the window follows the Address Book, Hotlist or Opportunities: none is open
};
inline constexpr int kRefusalReasonCount = 21;

struct CommandVerdict {
  bool allowed = true;
  RefusalReason reason = RefusalReason::kNone;
  // The item carries a check mark (10320 in split mode).
  bool checked = false;
};

// The rules of the frame's menus, the main frame's command states and the rights
// and restriction checks of the data windows' file commands. A command that no
// rule names is allowed. Only the low 16 bits of the command count.
CommandVerdict CommandPermission(uint32_t command, const CommandState& state);

// The snapshot of the running program (no main frame: no folder windows).
CommandState CurrentCommandState();

// Commands whose state the rules decide (the menu model shapes exactly these).
bool HasPermissionRule(uint32_t command);
