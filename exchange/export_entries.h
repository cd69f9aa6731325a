#pragma once
// The delimited text export: one line per Address Book entry, one column per chosen
// field, optionally a header line of column names. Columns hold entry fields,
// user-defined field values (a table field one value per column), the entry's notes
// and the names of a contact's parent.

#include <QIODevice>
#include <string>
#include <vector>

#include "data/entry_record.h"
#include "data/record_heads.h"

inline constexpr int kTextExportBusy = 1144;
inline constexpr int kMessageExportFileNotOpened = 1139;

// Writes the entries (the caller passes the marked entries of the list, else all of
// it) to CurrentExchange()'s file by its kind, header and OEM options and map. Entries
// and notes the user may not see are left out. 0 when the file was written; -1 when
// it could not be created (reported), 1 after a write error (reported) or a cancel.
int ExportEntries(const std::vector<EntryKey>& keys);

// The text of one non-note column for the entry; the parent buffer is the contact's
// parent (read by the caller), unused for other entries.
std::string FormatExportValue(const EntryRecord& entry, const EntryRecord* parent, std::size_t mapIndex);

// The header line's column names, in map order.
std::vector<std::string> ExportHeaderNames();
