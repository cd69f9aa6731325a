#pragma once
// The Address Book searches: each kind is a list builder (addressbook/list) that
// fills the list with the entries meeting its criteria, combined with the rows
// already listed. Here too are the criteria and their dialogs, the saved searches,
// the "SearchBy(...)" command texts, the retrievals of related entries and
// finding duplicates. Built on addressbook/list; the entry operations
// (addressbook/entry) and the Address Book's command table (addressbook/windows)
// sit above. In the order a reader meets them:

// The text test every search makes: a value against a range or a pattern.
#include "addressbook/search/search_text.h"

// The searches by one thing: the entry's key fields (last name, entry id), one
// field of the entry, notes, documents, the last change.
#include "addressbook/search/entry_searches.h"
#include "addressbook/search/field_searches.h"
#include "addressbook/search/note_search.h"
#include "addressbook/search/document_search.h"
#include "addressbook/search/last_change_search.h"

// The all-fields search: its criteria, the test of a user-defined field's value,
// the search itself.
#include "addressbook/search/search_criteria.h"
#include "addressbook/search/field_value_tests.h"
#include "addressbook/search/all_fields_search.h"

// The criteria dialogs: one text field, date ranges, the all-fields criteria list
// and the value of one user-defined field criterion.
#include "addressbook/search/search_dialogs.h"
#include "addressbook/search/date_criteria_dialogs.h"
#include "addressbook/search/all_fields_dialog.h"
#include "addressbook/search/field_value_criteria.h"

// Saved searches, and those of folders of older generations.
#include "addressbook/search/saved_searches.h"
#include "addressbook/search/converted_searches.h"

// Searches from command texts (macros, DDE, automation).
#include "addressbook/search/search_by_command.h"

// Lists made from the listed rows: related entries fetched, duplicates found.
#include "addressbook/search/entry_retrievals.h"
#include "addressbook/search/duplicate_entries.h"
