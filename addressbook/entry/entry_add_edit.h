#pragma once
// Adding and editing Address Book entries from the list through the entry editor,
// editing the user's Default Entry, and the global edit that writes one set of
// values into the marked entries (or all entries) of the list. The list's rows
// follow each change at once.

#include <cstdint>

#include "addressbook/entry/entry_editor.h"
#include "addressbook/list/entry_list_window.h"
#include "framework/item_list.h"

// Message 33132 of the message file already says something else (a folder
// missing from the folder directory): a missing entry says 33510.
inline constexpr int kMessageEntryMissing = 33510;
inline constexpr int kMessageEntryNotVisible = 33150;
inline constexpr int kMessageDuplicateId = 33321;
inline constexpr int kTextDefaultEntryName = 2585;
inline constexpr int kTextGlobalEditBusy = 2654;
inline constexpr int kTextGlobalEditAll = 2656;
inline constexpr int kTextGlobalEditMarked = 2657;
inline constexpr int kTextGlobalEditProgress = 2660;

// Adds a company, individual or contact (type: the editor's requested type). With
// namesGiven the name parts preset the new entry. *added is 1 when the entry was
// stored; its row is then the window's current row. -1 always.
int AddEntry(EntryListWindow* window, HWND owner, int type, int namesGiven, const char* lastName,
             const char* firstName, const char* initial, int* added);

// Reads the row's entry (contact number 0 for companies and individuals) into
// EntryBuffer with the lock: 0; 4 when there is no row (message 33150); -1 when
// the entry is missing (33510), not visible (33150), or another status.
int ReadEntryForEdit(ItemNode* row, int lockType);

// Edits the row's entry; an accepted change is stored and the row rebuilt. -1.
int EditEntryRow(EntryListWindow* window, HWND owner, ItemNode* row);

// The editor, then the name rules when it was confirmed: its result.
int EditEntryUntilValid(HWND owner, int mode, EditorFieldValues* values, int addingContact, int type);
// Trailing blanks go; a new entry or one made private (when it was public) is
// owned by the current user unless a group owns it; the change date is today; an
// empty last name becomes one blank. 1.
int ValidateEntryName(int mode, int wasPublic);

// Opens the user's Default Entry (made when missing) in the editor and stores it.
// 0, or the status that stopped it.
int EditDefaultEntry(EntryListWindow* window, HWND owner);

// Command 10301: the editor collects the values, then each marked row's entry (or
// each row's) takes the non-empty ones. 0, or the last record status.
int GlobalEditEntries(EntryListWindow* window, HWND owner);

// Writes the template's address into the entry in EntryBuffer: 1 when a field changed.
int ApplyTemplateAddress(const EntryRecord& source, bool isCompany);

// Stores the global edit's note for the entry: 4096 when stored, else 0.
uint32_t AddGlobalEditNote(const char* entryId, uint16_t contactNumber);
