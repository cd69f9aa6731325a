// The one decision behind grayed menu items and refused commands: rights,
// restrictions, folder and macro states by table.

#include "shell/command_permission.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using R = RefusalReason;

// A logged-in user with every right in an open folder, a data view active.
CommandState FullState() {
  // What commands ask for is switched on here, while restrictions, split mode and the macro's
  // recording and paused states keep their defaults. The table relies on those defaults being off:
  // login 10040 passes unchanged and is refused with kPasswordsRequired once folderSecurityOn is
  // set. A new field that a command requires has to be set here too, or rows that expect
  // permission will fail.
  CommandState s;
  // An open folder is not a gain for every command: 10045 and 10294 are refused in this unchanged
  // state with kFolderOpen, and 10044 needs the field cleared to pass.
  s.folderOpen = true;
  s.administrator = true;
  // Each word holds four bits, as the rows show: 0x1 view, 0x2 add or insert, 0x4 change, 0x8
  // delete. A row takes one right away by leaving out its bit, so 0xE lacks view, 0xD add, 0xB
  // change and 0x7 delete. The row names count words from 1 but the array from 0, so "word 4
  // delete" is rights[3] = 0x7.
  s.rights.fill(0xF);
  // Held apart from the numbered words: 10257 is refused when this is 0 even though all of those
  // are full.
  s.opportunityRights = 0xF;
  s.opportunitySetupRights = 0xF;
  s.activeView = true;
  // Kind 0 is the Address Book, from which export 10043 is allowed. Kind 11 passes as well, while
  // kind 3 gives kWrongWindow.
  s.activeWindowKind = 0;
  // An empty list refuses export with kWrongWindow, the same reason as a window of the wrong kind.
  s.activeListEmpty = false;
  s.activeHasCurrentRow = true;
  s.activeDocumentHasKind = true;
  // These two refuse 33047 and 33048 on their own, even with every rights word full.
  s.activeNewEntryRight = s.activeDeleteEntryRight = true;
  // Whether the Address Book may be opened, as against addressBookOpen, which says that it is open
  // now. 10238 depends on the first and 33130 on the second, yet both refusals give
  // kAddressBookClosed. For the Hotlist, 10243, this field matters only in split mode.
  s.canOpenAddressBook = true;
  // Contacts, 10239, need this in separate windows only; in split mode they are allowed without
  // it.
  s.entryListOpen = true;
  s.mailInstalled = true;
  s.folderSeen = true;
  s.undoSearchPossible = true;
  s.addressBookOpen = true;
  s.macroHeld = true;
  return s;
}

struct Case {
  const char* name;
  // Wide enough for a command with a high word. The last row passes 0x50000 + 10402, which must be
  // decided exactly as 10402.
  uint32_t command;
  // Edits a full state made afresh for the row, so nothing carries over to the next one. It may
  // also replace the state altogether, as the row for 10022 does to show that a command without a
  // rule passes even in a default state.
  std::function<void(CommandState&)> change;
  bool allowed;
  // Rows that allow the command expect kNone here, so a reason left over on an allowed command
  // fails as well.
  R reason;
};

// Most rows spoil one thing, so the expected reason can have only one cause. Rows that change two
// fields show how conditions combine: login with security on but no folder is allowed, because the
// passwords count only for an open folder. Rows that pass with few rights show which word is
// enough: 10143 runs with 0x4 in word 1 and nothing elsewhere. For import 10042, 0xD in word 5
// refuses because bit 0x2 is missing, while words 3 and 6 may both be 0.
const Case kCases[] = {
    {"folder tools while no folder", 10044, [](CommandState& s) { s.folderOpen = false; }, true, R::kNone},
    {"folder tools with a folder", 10045, [](CommandState&) {}, false, R::kFolderOpen},
    {"convert with a folder", 10294, [](CommandState&) {}, false, R::kFolderOpen},
    {"print without a window", 10041, [](CommandState& s) { s.activeView = false; }, false, R::kNoActiveWindow},
    // Regression: the start menu offered the list font and colour commands, which
    // then did nothing.
    {"list font without a window", 10249, [](CommandState& s) { s.activeView = false; }, false, R::kNoActiveWindow},
    {"list font for all without a window", 10250, [](CommandState& s) { s.activeView = false; }, false,
     R::kNoActiveWindow},
    {"list colours without a window", 10247, [](CommandState& s) { s.activeView = false; }, false,
     R::kNoActiveWindow},
    {"default list colours without a window", 10248, [](CommandState& s) { s.activeView = false; }, false,
     R::kNoActiveWindow},
    {"list font with a window", 10249, [](CommandState&) {}, true, R::kNone},
    {"opportunity setup right", 10258, [](CommandState& s) { s.opportunitySetupRights = 0xE; }, false, R::kNoRight},
    {"opportunity setup without folder", 10258, [](CommandState& s) { s.folderOpen = false; }, false, R::kNoFolder},
    {"login with passwords required", 10040, [](CommandState& s) { s.folderSecurityOn = true; }, false,
     R::kPasswordsRequired},
    {"login with security off", 10040, [](CommandState&) {}, true, R::kNone},
    {"login without folder", 10040, [](CommandState& s) { s.folderOpen = false; s.folderSecurityOn = true; }, true,
     R::kNone},
    {"field definitions need word 3 view", 10055, [](CommandState& s) { s.rights[2] = 0xE; }, false, R::kNoRight},
    {"user id list for the administrator", 10402, [](CommandState&) {}, true, R::kNone},
    {"user id list for another user", 10402, [](CommandState& s) { s.administrator = false; }, false,
     R::kAdministratorOnly},
    {"user id list without folder", 10402, [](CommandState& s) { s.folderOpen = false; }, false, R::kNoFolder},
    {"fields report needs word 2 view", 10406, [](CommandState& s) { s.rights[1] = 0; }, false, R::kNoRight},
    {"dBASE import needs insert in words 1,2,4,5", 10042, [](CommandState& s) { s.rights[4] = 0xD; }, false,
     R::kNoRight},
    {"dBASE import, word 3 and 6 do not count", 10042, [](CommandState& s) { s.rights[2] = s.rights[5] = 0; }, true,
     R::kNone},
    {"folder utility while recording", 10181, [](CommandState& s) { s.macroRecording = true; }, false,
     R::kMacroBusy},
    {"folder utility output restricted", 10181, [](CommandState& s) { s.outputRestricted = true; }, false,
     R::kOutputRestricted},
    {"10180 needs word 3 view", 10180, [](CommandState& s) { s.rights[2] = 0; }, false, R::kNoRight},
    {"10178 output restricted", 10178, [](CommandState& s) { s.outputRestricted = true; }, false,
     R::kOutputRestricted},
    {"10179 output restricted", 10179, [](CommandState& s) { s.outputRestricted = true; }, false,
     R::kOutputRestricted},
    {"10182 output restricted", 10182, [](CommandState& s) { s.outputRestricted = true; }, false,
     R::kOutputRestricted},
    {"10177 without a window", 10177, [](CommandState& s) { s.activeView = false; }, false, R::kNoActiveWindow},
    {"10177 output restricted", 10177, [](CommandState& s) { s.outputRestricted = true; }, false,
     R::kOutputRestricted},
    {"links without a linked document", 10317, [](CommandState& s) { s.linkedDocumentOpen = false; }, false,
     R::kNoLinkedDocument},
    {"links with a linked document open", 10317, [](CommandState& s) { s.linkedDocumentOpen = true; }, true,
     R::kNone},
    {"export from the Address Book", 10043, [](CommandState&) {}, true, R::kNone},
    {"export output restricted", 10043, [](CommandState& s) { s.outputRestricted = true; }, false,
     R::kOutputRestricted},
    {"export from Related Entries", 10043, [](CommandState& s) { s.activeWindowKind = 11; }, true, R::kNone},
    {"export from Notes", 10043, [](CommandState& s) { s.activeWindowKind = 3; }, false, R::kWrongWindow},
    {"export of an empty list", 10043, [](CommandState& s) { s.activeListEmpty = true; }, false, R::kWrongWindow},
    {"delete notes by date needs word 4 delete", 10305, [](CommandState& s) { s.rights[3] = 0x7; }, false,
     R::kNoRight},
    {"delete documents by date needs word 6 delete", 10306, [](CommandState& s) { s.rights[5] = 0x7; }, false,
     R::kNoRight},
    {"edit entry restricted", 10301, [](CommandState& s) { s.entryEditRestricted = true; }, false,
     R::kEntryEditRestricted},
    {"edit entry with word 4 insert only", 10301, [](CommandState& s) { s.rights = {0, 0, 0, 0x2, 0, 0}; }, true,
     R::kNone},
    {"edit entry without any edit right", 10301, [](CommandState& s) { s.rights = {0x1, 0x2, 0, 0x1, 0x4, 0}; },
     false, R::kNoRight},
    {"edit entry without a current row", 10301, [](CommandState& s) { s.activeHasCurrentRow = false; }, false,
     R::kWrongWindow},
    {"Opportunities window right", 10257, [](CommandState& s) { s.opportunityRights = 0; }, false, R::kNoRight},
    {"Address Book may not be opened", 10238, [](CommandState& s) { s.canOpenAddressBook = false; }, false,
     R::kAddressBookClosed},
    {"Hotlist in split mode without Address Book", 10243,
     [](CommandState& s) { s.splitMode = true; s.canOpenAddressBook = false; }, false, R::kAddressBookClosed},
    {"Hotlist in separate windows", 10243, [](CommandState& s) { s.canOpenAddressBook = false; }, true, R::kNone},
    // Regression: the reason said that the Address Book could not be opened, though
    // it could, and opening it is what the window needs.
    {"Contacts need an open entry list", 10239, [](CommandState& s) { s.entryListOpen = false; }, false,
     R::kNoEntryList},
    {"Contacts in split mode", 10239,
     [](CommandState& s) { s.entryListOpen = false; s.splitMode = true; }, true, R::kNone},
    {"Notes window needs word 4 view", 10241, [](CommandState& s) { s.rights[3] = 0xE; }, false, R::kNoRight},
    {"Documents window needs word 6 view", 10242, [](CommandState& s) { s.rights[5] = 0; }, false, R::kNoRight},
    {"Related Entries need word 1 view", 10420, [](CommandState& s) { s.rights[0] = 0; }, false, R::kNoRight},
    {"all entries with the Address Book open", 33130, [](CommandState&) {}, true, R::kNone},
    {"all entries without the Address Book", 33130, [](CommandState& s) { s.addressBookOpen = false; }, false,
     R::kAddressBookClosed},
    {"all entries without a folder", 33130, [](CommandState& s) { s.folderOpen = false; }, false, R::kNoFolder},
    {"all entries need word 1 view", 33130, [](CommandState& s) { s.rights[0] = 0xE; }, false, R::kNoRight},
    {"record while paused", 10172, [](CommandState& s) { s.macroPaused = true; }, false, R::kMacroBusy},
    {"record while recording", 10172, [](CommandState& s) { s.macroRecording = true; }, true, R::kNone},
    {"play while recording", 10173, [](CommandState& s) { s.macroRecording = true; }, false, R::kMacroBusy},
    {"play with nothing recorded", 10173, [](CommandState& s) { s.macroHeld = false; }, false, R::kNoMacro},
    {"run macro while recording", 33256, [](CommandState& s) { s.macroRecording = true; }, false, R::kMacroBusy},
    {"run macro without a window", 33256, [](CommandState& s) { s.activeView = false; }, false,
     R::kNoActiveWindow},
    {"send e-mail without a mail system", 10299, [](CommandState& s) { s.mailInstalled = false; }, false,
     R::kNoMailSystem},
    {"transfer button restricted", 32798, [](CommandState& s) { s.transferRestricted = true; }, false,
     R::kTransferRestricted},
    {"user bar button without a window", 117, [](CommandState& s) { s.activeView = false; }, false,
     R::kNoActiveWindow},
    {"new entry without the window's right", 33047, [](CommandState& s) { s.activeNewEntryRight = false; }, false,
     R::kNoRight},
    {"delete entry without the window's right", 33048, [](CommandState& s) { s.activeDeleteEntryRight = false; },
     false, R::kNoRight},
    {"undo search with the library open", 32984, [](CommandState& s) { s.libraryOpen = true; }, false,
     R::kLibraryOpen},
    {"undo search with nothing to undo", 32984, [](CommandState& s) { s.undoSearchPossible = false; }, false,
     R::kNothingToUndo},
    // Regression: split and both combines ran by accelerator, macro or automation
    // for users whose rights refuse them.
    {"split needs word 1 add", 10142, [](CommandState& s) { s.rights[0] = 0xD; }, false, R::kNoRight},
    {"split with word 1 add", 10142, [](CommandState& s) { s.rights[0] = 0x2; }, true, R::kNone},
    {"combine needs word 1 change", 10143, [](CommandState& s) { s.rights[0] = 0xB; }, false, R::kNoRight},
    {"combine with word 1 change", 10143, [](CommandState& s) { s.rights = {0x4, 0, 0, 0, 0, 0}; }, true, R::kNone},
    {"combine contacts needs word 1 change", 10307, [](CommandState& s) { s.rights[0] = 0xB; }, false,
     R::kNoRight},
    {"combine contacts, other words do not count", 10307,
     [](CommandState& s) { s.rights = {0xB, 0xF, 0xF, 0xF, 0xF, 0xF}; }, false, R::kNoRight},
    {"combine without a window", 10143, [](CommandState& s) { s.activeView = false; }, false, R::kNoActiveWindow},
    {"a command without a rule", 10022, [](CommandState& s) { s = CommandState{}; }, true, R::kNone},
    {"the high word is ignored", 0x50000 + 10402, [](CommandState& s) { s.administrator = false; }, false,
     R::kAdministratorOnly},
};

TEST(CommandPermission, DecidesByRightsRestrictionsFolderAndMacroState) {
  for (const Case& c : kCases) {
    CommandState state = FullState();
    c.change(state);
    // The verdict comes from the number and the state passed in alone, so no window, folder or
    // started program is needed here.
    const CommandVerdict verdict = CommandPermission(c.command, state);
    EXPECT_EQ(verdict.allowed, c.allowed) << c.name;
    // Checked apart from the permission, since a command refused for the wrong reason would tell
    // the user something untrue. Both checks let the loop go on, so one run names every failing
    // row.
    EXPECT_EQ(verdict.reason, c.reason) << c.name;
  }
}

TEST(CommandPermission, SplitModeChecksItsItem) {
  CommandState state = FullState();
  // The check mark follows splitMode, which the full state leaves off.
  EXPECT_FALSE(CommandPermission(10320, state).checked);
  state.splitMode = true;
  EXPECT_TRUE(CommandPermission(10320, state).checked);
  // Split mode stays on here, so the refusal comes from the closed folder alone.
  state.folderOpen = false;
  EXPECT_FALSE(CommandPermission(10320, state).allowed);
}

}  // namespace
