#pragma once
// A row dropped on a row of the Address Book list: dragged within the Address
// Book it may relate, combine or move the two entries (dialog 468); dragged from
// the Contacts or Related Entries list it may relate them or show the dragged
// entry in the Address Book (dialog 460). Relating stores one link from the drop
// target to the dragged entry and opens the link's properties on those two
// entries while the Related Entries window is open.

#include <cstdint>

#include "data/record_heads.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

// Message of a row whose entry is gone (one %s: the row's name).
inline constexpr int kMessageDroppedEntryGone = 33540;

// Relates the dragged row's entry to the target row's entry. Refusals (the
// Default Entry, a deleted entry, an entry the user may not see, the entry
// itself, an existing link) sound and say why. True when a link was stored.
bool RelateEntryNodes(HWND owner, const ItemNode* dragged, const ItemNode* target);

// Edit > Relate Entries: of the two marked rows of the Address Book list, the
// other one is related to the current one, as when it is dropped on it. Anything
// but two marked rows, the current one among them, sounds and does nothing.
bool RelateMarkedEntries(HWND owner);

// The drop of an Address Book row on another (dialog 468) and of a row of
// another entry list (dialog 460); list is the Address Book list window and
// *targetRef the row dropped on.
void DropContactOnEntry(HWND list, const ItemNode* dragged, ItemNode** targetRef);
void DropEntryOnEntry(HWND list, const ItemNode* dragged, ItemNode** targetRef);

// Brings the row's entry into the Address Book list as its current row. False
// when the entry is gone or not the user's to see.
bool ShowEntryRowInAddressBook(const ItemNode* row);
// The same for an entry by its key, from another window's command: the Address
// Book is opened first when it is closed, and comes to the front with the entry.
bool BringEntryUpInAddressBook(const EntryKey& entry);

// Sends the Address Book list's drop events to the two drops by the kind of
// window the drag came from, and its transfer event (0x1000) on to the transfer
// handler.
void InstallEntryDropHandler();

// The entry lists' event (command 10177, File > Output Entries) that transfers
// their marked entries.
inline constexpr int kEntryTransferEvent = 0x1000;

// What the list's transfer event does: the transfer of the marked entries to
// another folder, filled by data exchange. Null: the event does nothing.
using AddressBookTransferHandler = void (*)(int code, HWND list, ItemNode* row, std::intptr_t arg1,
                                            std::intptr_t arg2);
void SetAddressBookTransferHandler(AddressBookTransferHandler handler);
AddressBookTransferHandler GetAddressBookTransferHandler();
