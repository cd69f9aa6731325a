#include "shell/command_permission.h"

#include "core/collation.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "folders/open_folder.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "oledocs/document_layer.h"
#include "oledocs/library/library_document.h"
#include "shell/command_owners.h"
#include "shell/frame_handlers.h"
#include "shell/main_app.h"
#include "shell/main_frame.h"

#include <cstring>

namespace {

using R = RefusalReason;
using Decide = CommandVerdict (*)(const CommandState&);

constexpr CommandVerdict kAllowed{};
constexpr CommandVerdict Refused(R reason) { return {false, reason, false}; }

bool Has(const CommandState& s, int word, uint16_t bits) { return (s.rights[word - 1] & bits) == bits; }

// The first reason that applies, or allowed. Each check is (condition that must
// hold, reason when it does not).
CommandVerdict Need(std::initializer_list<std::pair<bool, R>> checks) {
  for (const auto& [ok, reason] : checks)
    if (!ok) return Refused(reason);
  return kAllowed;
}

CommandVerdict FolderOnly(const CommandState& s) { return Need({{s.folderOpen, R::kNoFolder}}); }
CommandVerdict NoFolderOnly(const CommandState& s) { return Need({{!s.folderOpen, R::kFolderOpen}}); }
CommandVerdict ActiveViewOnly(const CommandState& s) { return Need({{s.activeView, R::kNoActiveWindow}}); }

// The folder utilities and exports that the output restriction takes away.
CommandVerdict FolderOutput(const CommandState& s) {
  return Need({{s.folderOpen, R::kNoFolder}, {!s.outputRestricted, R::kOutputRestricted}});
}

// Opening a list window: the entry lists must be reachable (in split mode: the
// Address Book may be opened; otherwise one of the lists it follows is open) and
// the word's view right held.
CommandVerdict ListWindow(const CommandState& s, int word) {
  const bool reachable = s.splitMode ? s.canOpenAddressBook : s.entryListOpen;
  return Need({{s.folderOpen, R::kNoFolder},
               {reachable, s.splitMode ? R::kAddressBookClosed : R::kNoEntryList},
               {Has(s, word, 0x1), R::kNoRight}});
}

// A command on the active list's entries that needs a right of the Address Book
// word.
CommandVerdict EntryRight(const CommandState& s, uint16_t bits) {
  return Need({{s.activeView, R::kNoActiveWindow}, {Has(s, 1, bits), R::kNoRight}});
}

bool MacroBusy(const CommandState& s) { return s.macroRecording || s.macroPlaying || s.macroPaused; }

struct Rule {
  uint16_t first, last;
  Decide decide;
};

// Window kinds (WindowKind numbering) whose list can be exported to text.
bool ExportableKind(int kind) { return kind == 0 || kind == 1 || kind == 11; }

const Rule kRules[] = {
    // Folder tools while no folder is open; printing needs a window to print.
    {10044, 10045, NoFolderOnly},
    {10028, 10028, NoFolderOnly},
    {10294, 10294, NoFolderOnly},
    {10041, 10041, ActiveViewOnly},
    // The list font and colour commands work on the active window's list and do
    // nothing without one; the start menu offers them too.
    {10247, 10250, ActiveViewOnly},

    // File menu.
    {10258, 10258,
     [](const CommandState& s) {
       return Need({{s.folderOpen, R::kNoFolder}, {(s.opportunitySetupRights & 0x1) != 0, R::kNoRight}});
     }},
    {10015, 10015, FolderOnly},
    {10221, 10221, FolderOnly},
    {57606, 57606, FolderOnly},
    {10040, 10040,
     [](const CommandState& s) { return Need({{!(s.folderOpen && s.folderSecurityOn), R::kPasswordsRequired}}); }},
    {10055, 10055,
     [](const CommandState& s) { return Need({{s.folderOpen, R::kNoFolder}, {Has(s, 3, 0x1), R::kNoRight}}); }},
    {10035, 10035, FolderOnly},
    {10402, 10402,
     [](const CommandState& s) {
       return Need({{s.folderOpen, R::kNoFolder}, {s.administrator, R::kAdministratorOnly}});
     }},
    {10410, 10410, FolderOnly},
    {10406, 10406,
     [](const CommandState& s) { return Need({{s.folderOpen, R::kNoFolder}, {Has(s, 2, 0x1), R::kNoRight}}); }},
    {10042, 10042,
     [](const CommandState& s) {
       return Need({{s.folderOpen, R::kNoFolder},
                    {Has(s, 1, 0x2) && Has(s, 2, 0x2) && Has(s, 4, 0x2) && Has(s, 5, 0x2), R::kNoRight}});
     }},
    {10181, 10181,
     [](const CommandState& s) {
       return Need({{s.folderOpen, R::kNoFolder}, {!MacroBusy(s), R::kMacroBusy},
                    {!s.outputRestricted, R::kOutputRestricted}});
     }},
    {10180, 10180,
     [](const CommandState& s) {
       return Need({{s.folderOpen, R::kNoFolder}, {Has(s, 3, 0x1), R::kNoRight},
                    {!s.outputRestricted, R::kOutputRestricted}});
     }},
    {10178, 10179, FolderOutput},
    {10182, 10182, FolderOutput},
    {10177, 10177,
     [](const CommandState& s) {
       return Need({{s.activeView, R::kNoActiveWindow}, {!s.outputRestricted, R::kOutputRestricted}});
     }},
    {10043, 10043,
     [](const CommandState& s) {
       return Need({{s.activeView, R::kNoActiveWindow},
                    {ExportableKind(s.activeWindowKind) && !s.activeListEmpty, R::kWrongWindow},
                    {!s.outputRestricted, R::kOutputRestricted}});
     }},
    {10305, 10305,
     [](const CommandState& s) { return Need({{s.folderOpen, R::kNoFolder}, {Has(s, 4, 0x8), R::kNoRight}}); }},
    {10306, 10306,
     [](const CommandState& s) { return Need({{s.folderOpen, R::kNoFolder}, {Has(s, 6, 0x8), R::kNoRight}}); }},
    {10345, 10345, FolderOnly},
    // Editing an entry in the Address Book, Contacts and Related Entries lists.
    {10301, 10301,
     [](const CommandState& s) {
       const bool addressBook = s.activeWindowKind == 0;
       const bool editRight = !addressBook || (Has(s, 2, 0x2) && Has(s, 2, 0x4)) ||
                              (Has(s, 1, 0x4) && Has(s, 5, 0x4)) || Has(s, 4, 0x2);
       return Need({{s.activeView, R::kNoActiveWindow}, {s.activeHasCurrentRow, R::kWrongWindow},
                    {!s.entryEditRestricted, R::kEntryEditRestricted}, {editRight, R::kNoRight}});
     }},

    // Splitting an entry makes a new one; combining changes the kept entry or
    // contact. The operations check the same rights themselves.
    {10142, 10142, [](const CommandState& s) { return EntryRight(s, 0x2); }},
    {10143, 10143, [](const CommandState& s) { return EntryRight(s, 0x4); }},
    {10307, 10307, [](const CommandState& s) { return EntryRight(s, 0x4); }},

    // Window menu.
    {10320, 10320,
     [](const CommandState& s) {
       CommandVerdict v = FolderOnly(s);
       v.checked = s.splitMode;
       return v;
     }},
    {10404, 10404, FolderOnly},
    {10421, 10421, FolderOnly},
    {10210, 10210, FolderOnly},
    {10225, 10225, FolderOnly},
    {10243, 10243,
     [](const CommandState& s) {
       return Need({{s.folderOpen, R::kNoFolder}, {!s.splitMode || s.canOpenAddressBook, R::kAddressBookClosed}});
     }},
    {10244, 10246, FolderOnly},
    {34617, 34617, FolderOnly},
    {10257, 10257,
     [](const CommandState& s) {
       return Need({{s.folderOpen, R::kNoFolder}, {(s.opportunityRights & 0x1) != 0, R::kNoRight}});
     }},
    {10238, 10238,
     [](const CommandState& s) {
       return Need({{s.folderOpen, R::kNoFolder}, {s.canOpenAddressBook, R::kAddressBookClosed}});
     }},
    {10239, 10239, [](const CommandState& s) { return ListWindow(s, 1); }},
    {10240, 10240, [](const CommandState& s) { return ListWindow(s, 2); }},
    {10241, 10241, [](const CommandState& s) { return ListWindow(s, 4); }},
    {10242, 10242, [](const CommandState& s) { return ListWindow(s, 6); }},
    {10420, 10420, [](const CommandState& s) { return ListWindow(s, 1); }},

    // The Address Book's list of every entry.
    {33130, 33130,
     [](const CommandState& s) {
       return Need({{s.folderOpen, R::kNoFolder}, {s.addressBookOpen, R::kAddressBookClosed},
                    {Has(s, 1, 0x1), R::kNoRight}});
     }},

    // The keystroke macro recorder.
    {10172, 10172, [](const CommandState& s) { return Need({{!s.macroPaused, R::kMacroBusy}}); }},
    {10173, 10173,
     [](const CommandState& s) {
       return Need({{!MacroBusy(s), R::kMacroBusy}, {s.macroHeld, R::kNoMacro}});
     }},
    {33256, 33256,
     [](const CommandState& s) { return Need({{s.activeView, R::kNoActiveWindow}, {!MacroBusy(s), R::kMacroBusy}}); }},

    // E-mail.
    {10299, 10299, [](const CommandState& s) { return Need({{s.mailInstalled, R::kNoMailSystem}}); }},
    {34140, 34140,
     [](const CommandState& s) {
       return Need({{s.folderSeen && s.activeView, R::kNoActiveWindow}, {s.mailInstalled, R::kNoMailSystem}});
     }},

    // The main frame's command states.
    {10338, 10338, ActiveViewOnly},
    {32795, 32795, ActiveViewOnly},
    {57634, 57635, ActiveViewOnly},
    // Paste goes to the active view, or to the company library's tree, which
    // takes what its Paste button takes.
    {57637, 57637, [](const CommandState& s) { return Need({{s.activeView || s.libraryPaste, R::kNoActiveWindow}}); }},
    {33054, 33054, ActiveViewOnly},
    {33227, 33227, ActiveViewOnly},
    {33306, 33306, ActiveViewOnly},
    {34111, 34111, ActiveViewOnly},
    {101, 132, ActiveViewOnly},
    {34106, 34106, ActiveViewOnly},
    {10009, 10009, ActiveViewOnly},
    {34665, 34665, ActiveViewOnly},
    {32798, 32798,
     [](const CommandState& s) {
       return Need({{s.activeView, R::kNoActiveWindow}, {!s.transferRestricted, R::kTransferRestricted}});
     }},
    {32794, 32794, [](const CommandState& s) { return Need({{s.activeDocumentHasKind, R::kWrongWindow}}); }},
    {33047, 33047,
     [](const CommandState& s) {
       return Need({{s.activeView, R::kNoActiveWindow}, {s.activeNewEntryRight, R::kNoRight}});
     }},
    {33048, 33048,
     [](const CommandState& s) {
       return Need({{s.activeView, R::kNoActiveWindow}, {s.activeDeleteEntryRight, R::kNoRight}});
     }},
    {32984, 32984,
     [](const CommandState& s) {
       return Need({{!s.libraryOpen, R::kLibraryOpen}, {s.undoSearchPossible, R::kNothingToUndo}});
     }},
    // Links (Update Document) lists the open documents linked to their files.
    {10317, 10317, [](const CommandState& s) { return Need({{s.linkedDocumentOpen, R::kNoLinkedDocument}}); }},
};

const Rule* FindRule(uint32_t command) {
  const uint32_t c = command & 0xFFFF;
  for (const Rule& rule : kRules)
    if (c >= rule.first && c <= rule.last) return &rule;
  return nullptr;
}

uint16_t UserWord(size_t offset) {
  uint16_t word = 0;
  std::memcpy(&word, reinterpret_cast<const char*>(&UserRecordBuffer.user) + offset, sizeof word);
  return word;
}

constexpr size_t kOpportunitySetupRightsOffset = 1096;
constexpr size_t kOpportunityRightsOffset = 1098;
constexpr size_t kCommandRestrictionOffset = 1548;
constexpr int kCheckAddressBook = 1;
constexpr int kCalendarKind = 5;
constexpr int kMonthlyCalendarView = 33147;
constexpr int kTwoMonthCalendarView = 33156;

}  // namespace

CommandVerdict CommandPermission(uint32_t command, const CommandState& state) {
  const Rule* rule = FindRule(command);
  return rule ? rule->decide(state) : kAllowed;
}

bool HasPermissionRule(uint32_t command) { return FindRule(command) != nullptr; }

CommandState CurrentCommandState() {
  CommandState s;
  s.folderOpen = FolderIsOpen != 0;
  s.folderSecurityOn = s.folderOpen && SecurityOn != 0;
  s.administrator = CurrentUserId[0] != 0 && CollateCompare(CurrentUserId, MasterUserName) == 0;
  FrameworkSeams& framework = GetFrameworkSeams();
  if (s.folderOpen && framework.rightsWord)
    for (int word = 0; word < 6; ++word) s.rights[word] = static_cast<uint16_t>(framework.rightsWord(word));
  if (s.folderOpen) {
    s.opportunitySetupRights = UserWord(kOpportunitySetupRightsOffset);
    s.opportunityRights = UserWord(kOpportunityRightsOffset);
    s.entryEditRestricted = UserWord(kCommandRestrictionOffset) == 1;
    // The exchange options are copied at login; bit 0 takes away the output
    // commands and the Transfer button alike.
    s.outputRestricted = (UserValue1566 & 0x1) != 0;
    s.transferRestricted = s.outputRestricted;
  }
  s.mailInstalled = framework.mailSystemsInstalled && framework.mailSystemsInstalled();
  s.macroPlaying = framework.macroPlaying && framework.macroPlaying();
  const MacroRecorderState recorder = CurrentMacroRecorderState();
  s.macroPlaying = s.macroPlaying || recorder.playing;
  s.macroRecording = recorder.recording;
  s.macroPaused = recorder.paused;
  s.macroHeld = recorder.held;
  s.linkedDocumentOpen = AnyOpenDocumentIsLink();

  CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr;
  if (!frame) return s;
  const HWND view = GetActiveView();
  s.activeView = bool(view);
  if (s.activeView) {
    s.activeWindowKind = GetActiveViewKind();
    // The Calendar's monthly and two-month views have no list, yet they are the
    // Calendar: its menus and commands are theirs.
    if (s.activeWindowKind < 0 && view == GetWindowTableSlot(kCalendarKind)) s.activeWindowKind = kCalendarKind;
    const int calendarView = framework.calendarViewType ? framework.calendarViewType() : 0;
    s.calendarNoList = s.activeWindowKind == kCalendarKind &&
                       (calendarView == kMonthlyCalendarView || calendarView == kTwoMonthCalendarView);
    s.activeNewEntryRight = CheckWindowRight(33047);
    s.activeDeleteEntryRight = CheckWindowRight(33048);
    // Whether the list is empty or has a current row belongs to the list engine;
    // until it tells, the list counts as holding rows.
    s.activeListEmpty = false;
    s.activeHasCurrentRow = true;
    // Every data window's document is of a window kind: the phone dialer walks
    // the current entries from any of them.
    s.activeDocumentHasKind = s.activeWindowKind >= 0;
  }
  s.libraryOpen = frame->IsLibraryOpen();
  s.libraryPaste = s.libraryOpen && ClassifyClipboard() > 0;
  // The look saves and restores the current item list; only worth it while the
  // Address Book is open.
  s.addressBookOpen = bool(GetKindListWindow(0));
  s.undoSearchPossible = !s.libraryOpen && s.addressBookOpen && UndoSearchPossible();
  s.folderSeen = frame->FolderSeen() != 0;
  s.splitMode = s.folderOpen && IsSplitMode() != 0;
  s.canOpenAddressBook = frame->CanOpenWindowKind(kCheckAddressBook) != 0;
  s.entryListOpen = frame->DataFrame(DataFrameClass::kClient) || frame->DataFrame(DataFrameClass::kHotlist) ||
                    frame->DataFrame(DataFrameClass::kOpportunities);
  return s;
}
