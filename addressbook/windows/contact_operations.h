#pragma once
// Adding and editing contacts from the lists that show them (the Contacts pane,
// and later the Related Entries list). Every operation reads the contact's
// company or individual (its main entry) first and stops when the user may not
// see it, so nothing is added to or changed under an entry of another owner.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "addressbook/entry/entry_field_values.h"
#include "addressbook/list/entry_list_window.h"
#include "data/entry_record.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

// Message of an entry whose contact numbers are all used.
inline constexpr int kMessageNoFreeContactNumber = 33525;

// What reading a row's main entry answered.
enum class MainEntryRead {
    kRead,        // the working copy holds the entry
    kNoMemory,    // error 32777 reported
    kNoNode,      // no row given (message 33150)
    kMissing,     // the entry is gone (message 33510)
    kNotVisible,  // the entry belongs to someone the user may not see (message 33150)
    kOtherStatus, // the record manager's status stopped it
};

// Reads the main entry (contact number 0) of the row's entry id into a working
// copy of its own; EntryBuffer is left as it was.
MainEntryRead ReadMainEntryForContact(const ItemNode* node, std::unique_ptr<EntryRecord>* copy);

// The first number above `highest` that no record of the entry holds yet. False
// when none is left below the first alternate-address number.
bool NextFreeContactNumber(const char* entryId, std::uint16_t highest, std::uint16_t* number);

// The entry editor as the contact operations run it (adding 1 for a new
// contact): 1 when confirmed. The program's tabbed entry dialog by default; the
// editor works on EntryBuffer and leaves the field values chosen in values.
using ContactEditor = std::function<int(HWND owner, int adding, EditorFieldValues* values, const EntryRecord* main)>;
void SetContactEditor(ContactEditor editor);

// Adds a contact to the entry of `mainRow` (any row whose data begins with the
// entry id): the new row joins the list window's list as its current row. True
// when a contact was stored.
bool AddContact(HWND list, HWND owner, const ItemNode* mainRow);
// The same with the new contact's names filled in before the editor opens (the
// e-mail windows add the sender of a message so).
struct ContactNames {
    std::string last;
    std::string first;
    std::string initial;
};
bool AddContactWithNames(HWND list, HWND owner, const ItemNode* mainRow, const ContactNames* names);
// Adds, without a dialog, a contact named `name` to the entry of the current row
// of the host view's list (the Address Book, Contacts or Related Entries list),
// mailed at the entry's alternate address described by `text`, which is made
// when the entry has none of that description. The new row shows in that list
// and the host hears of the change. True when a contact was stored.
bool AddLinkedContactByName(HWND hostView, const char* name, const char* text);
// Edits the row's contact (its contact number not 0) and rebuilds its row.
bool EditContactFromList(HWND list, HWND owner, ItemNode* row);
// Edits the row's entry itself (contact number 0) and rebuilds its row.
bool EditMainEntryFromList(HWND list, HWND owner, ItemNode* row);
// The Address Book list's edit of a contact row: the contact's rows in the
// Address Book (window may be null) and in the Contacts list are rebuilt.
bool EditContactFromAddressBook(EntryListWindow* window, HWND owner, ItemNode* row);
// Makes the Address Book list edit its contact rows with the one above.
void InstallContactRowEditor();

// The row of the record in EntryBuffer joins the list window's list (the Contacts
// or the Related Entries list, built with that list's columns) in place of old,
// keeping its mark and current state; with no old row it is added as the
// current row. The list is sorted again and repainted. The caller makes the list
// window's list current first.
void ReplaceContactNode(HWND list, ItemNode* old);
// The Contacts pane's row of the record in EntryBuffer is rebuilt, when the pane
// shows it: false otherwise. WithTitle also titles the pane anew for the entry's
// own row; AndEntry also rebuilds the entry's Address Book row and records the
// change of the entry.
bool RefreshContactNode();
bool RefreshContactNodeWithTitle();
bool RefreshContactNodeAndEntry();
// The same for a record changed elsewhere: it is read again first. EntryBuffer is
// kept.
bool RefreshContactRow(const char* entryId, std::uint16_t contact);