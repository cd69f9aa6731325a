#pragma once
// Reading entries of data file 1 for the lists: one entry by its key, and the
// filter terms with which a scan of the file leaves out kinds of entries. The
// list's own scans, the saved lists and every search read entries this way.

#include <cstdint>

#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/file_table.h"

// Reads file 1 by key 0 (entry id, contact number) through the table into out;
// true when a record was read.
bool ReadEntryByKey(FileTable& table, const char* id, uint16_t contactNumber, int operation, EntryRecord& out);

// Filter terms of the searches: the entry's type is neither `excluded` nor '5' (a
// Default Entry); lastConnector joins the second term to what follows.
void AddExcludedKindTerms(ExtendedGetFilter* filter, uint8_t excluded, int lastConnector);
