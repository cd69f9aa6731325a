#pragma once
// The Address Book entry a message belongs to: the first entry the user may see
// whose e-mail field holds the address.

#include <string>

#include "data/record_heads.h"
#include "framework/item_list.h"

// True with the entry's key and display name when one is found; false (name
// empty) for an empty address, a folder without a visible e-mail field, or no
// accessible entry with that address. File 2 (field values) and file 1 must be
// open in the program's table.
bool FindEntryByEmailAddress(const std::string& address, std::string* name, EntryKey* key);

// The text of a user-defined field of an entry (at most `limit` characters);
// empty when the entry has no value there.
std::string ReadUserFieldText(const EntryKey& entry, uint16_t field, size_t limit);

// The e-mail address of an entry row dragged from the Address Book, the Contacts
// or the Related Entries: empty when the folder has no visible e-mail field, the
// user may not read field values, or the entry has no address.
std::string DraggedEntryAddress(const ItemNode* row);
