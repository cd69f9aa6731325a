#pragma once
// The Address Book's entry operations: the entry editor and its pages, adding and
// editing entries (the Default Entry and global edit too), the keys of new
// entries, and deleting, combining and splitting entries with everything that
// hangs on them. Built on addressbook/list (whose rows follow every change); the
// Address Book's command table (addressbook/windows) dispatches into it. In the
// order a reader meets them:

// The editor: the user-defined values it holds while it runs, the tabbed editor,
// its address and alternate-address pages.
#include "addressbook/entry/entry_field_values.h"
#include "addressbook/entry/entry_editor.h"
#include "addressbook/entry/entry_address_page.h"
#include "addressbook/entry/entry_alternate_addresses.h"

// New entries' keys and the Default Entry that presets them; adding, editing and
// global edit from the list.
#include "addressbook/entry/new_entry_keys.h"
#include "addressbook/entry/entry_add_edit.h"

// The records that hang on an entry, and the operations that walk them: deleting,
// copying, combining duplicates, splitting an entry.
#include "addressbook/entry/entry_dependants.h"
#include "addressbook/entry/entry_delete.h"
#include "addressbook/entry/entry_copies.h"
#include "addressbook/entry/combine_entries.h"
#include "addressbook/entry/split_entry.h"
