#pragma once
// The data-window menu's pop-ups shaped for the active window's kind each time one
// drops down. The pop-ups are recognised by their labels (texts 221, 223, 225,
// 227, 2031 and 6129 of the string module): the Edit, View and Search pop-ups are
// emptied and rebuilt, the File pop-up keeps its items and gets the kind's print
// entries and output item, the Note and Entry pop-ups get items enabled or
// relabelled, every other pop-up is left alone. The frame's command rules run over the result
// afterwards; an item grayed here stays grayed (kGrayedByShapingProperty).
//
// The shaping is split in two so that tables of states can test it: what the
// shaping reads of the program (SubmenuFacts, read by ReadSubmenuFacts with the
// current item list saved and restored around it) and the building of the pop-up
// from those facts (ShapeDataWindowSubmenu).

#include "shell/command_permission.h"

#include <cstdint>
#include <string>
#include <vector>

class QMenu;

// What the shaping needs of one list window.
struct SubmenuListFacts {
  // The window has a list window (false for the Calendar's monthly views).
  bool present = false;
  bool empty = true;
  bool hasCurrentRow = false;
  bool currentIsFirst = false;
  bool currentMarked = false;
  // The current row is a contact (non-zero contact number).
  bool currentIsContact = false;
  // The display name of the current row (Windows-1252).
  std::string currentName;
  int rowCount = 0;
  int markedCount = 0;
  // Some row other than the first and the current one is marked.
  bool otherRowMarked = false;
  std::uint32_t options = 0;
  // The headings of the list's columns (at most 12 are used) and the sorting one.
  std::vector<std::string> columnTitles;
  int sortColumn = -1;
};

// The entries the previous and next entry items walk (the Address Book's list).
struct EntryWalkFacts {
  // The list is there and has a current row.
  bool present = false;
  // The names of the rows before and after the current one (empty: none).
  std::string previousName, nextName;
};

struct SubmenuFacts {
  SubmenuListFacts list;
  EntryWalkFacts entryWalk;
  // The active window's search filter (Notes: the note search) is set, and on.
  bool filterSet = false;
  bool filterActive = false;
  // The entry the current row names (a task's, an appointment's, a message's
  // sender), whether the row is linked to that entry, and whether the user may
  // open the Address Book now.
  std::string linkedEntryName;
  bool linkedToEntry = false;
  bool mayOpenAddressBook = false;
  // The Address Book's list window exists; its list is empty; the heading of its
  // sorting column.
  bool addressBookListOpen = false;
  bool addressBookListEmpty = true;
  std::string addressBookSortTitle;
  bool addressBookSearchRunning = false;
  // The idle refresh of marked entries is running (no sort check mark then).
  bool markedRefreshRunning = false;
  // Undo-search and reset-history have something to work on.
  bool undoSearchPossible = false;
  bool relatedEntriesOpen = false;
  // There is a current Address Book entry with a non-empty key, and its name.
  bool currentEntry = false;
  std::string selectedEntryName;
  bool pasteAvailable = false;
  // The user has a last-session list or a last-used saved list.
  bool lastListAvailable = false;
  // The E-mail window has its mail store open: it delivers, decodes and sets
  // read marks.
  bool mailStoreOpen = false;
  // The Address Book has a current row (whose key may still be empty).
  bool addressBookRow = false;
  // The E-mail list's current message: the name of the entry it is linked to
  // (empty when none), and whether that entry is the Address Book's current one.
  std::string messageEntryName;
  bool messageOfCurrentEntry = false;
  // The active window puts its rows out (File > Output runs there); a window
  // that has nothing to put out does not offer the item.
  bool outputRuns = true;
};

// Which pop-up a label names; kOther for one left alone.
enum class DataWindowSubmenu { kFile, kEdit, kView, kSearch, kNote, kEntry, kOther };
DataWindowSubmenu RecogniseDataWindowSubmenu(const std::string& label);

// Builds or adjusts the pop-up for the active window kind of state.
void ShapeDataWindowSubmenu(QMenu* popup, DataWindowSubmenu which, const CommandState& state,
                            const SubmenuFacts& facts);

// The facts of the running program for the active view. False (with message 32772
// shown) when the current item list could not be saved; the shaping is then
// skipped.
bool ReadSubmenuFacts(const CommandState& state, SubmenuFacts* facts);

// The data-window menu's hook: recognise the pop-up, read the facts, shape it.
void UpdateDataWindowSubmenu(QMenu* popup, const std::string& label, const CommandState& state);

// Fills the menus' data-window pop-up hook with UpdateDataWindowSubmenu.
void InstallDataWindowSubmenuSeams();
bool IsDataWindowSubmenuShaperInstalled();
