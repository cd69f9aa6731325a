#pragma once
// The Address Book list engine: the rows of the Address Book, Contacts and
// Related Entries lists and the state behind them, the builder that fills a list
// in idle time, List All, keeping rows up to date, the column set-ups and the
// saved lists. The searches (addressbook/search) and the entry operations
// (addressbook/entry) build on it; it calls neither. In the order a reader meets
// them:

// The list's state beyond its item list: the pool of rows searches took out of
// view, the column set-up in use, the state stack.
#include "addressbook/list/list_state.h"
// The rows: one ItemNode per entry, its data block holding key, kind, history and
// the columns' values; and their hash index by entry id and contact number.
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/entry_row_index.h"
// What the list code needs of the list window it fills.
#include "addressbook/list/entry_list_window.h"

// The data files the rows come from: the Address Book's set, opened together, and
// any files opened for one piece of work.
#include "addressbook/list/address_book_files.h"
#include "addressbook/list/open_files.h"
// Reading one entry by its key, and the filter terms that leave kinds out of a scan.
#include "addressbook/list/entry_reads.h"

// The builder every search derives from: its idle steps, the combine modes, the
// running search, undo; List All is the simplest builder.
#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/list_all_search.h"
// Keeping rows up to date after their entries changed.
#include "addressbook/list/entry_refresh.h"

// The columns: the stored set-ups, the chooser that edits one, the Column Setup
// command and its dialogs.
#include "addressbook/list/column_setup.h"
#include "addressbook/list/column_chooser.h"
#include "addressbook/list/column_setup_dialog.h"

// Saved lists of entries, their text files and their dialog.
#include "addressbook/list/saved_entry_lists.h"
#include "addressbook/list/saved_list_files.h"
#include "addressbook/list/saved_lists_dialog.h"

// The view's title with the counts of the entries listed.
#include "addressbook/list/address_book_title.h"
