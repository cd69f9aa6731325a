#pragma once
// The Address Book entry a message belongs to: the first entry the user may see
// whose e-mail field holds the address.

#include <string>

#include "data/record_heads.h"

// True with the entry's key and display name when one is found; false (name
// empty) for an empty address, a folder without a visible e-mail field, or no
// accessible entry with that address. File 2 (field values) and file 1 must be
// open in the program's table.
bool FindEntryByEmailAddress(const std::string& address, std::string* name, EntryKey* key);
