#pragma once
// The list report of the Address Book, Contacts and Related Entries lists: the
// values of the list's columns as the list state describes them, in a table (one
// row per entry, the headings on every page) or as records (one block per entry,
// a line per column, optionally headed by the column's name), with the sums of the
// amount columns at the end when asked for.

#include "framework/item_list.h"
#include "printing/list_print.h"

#include <string>

// The text of one column of an entry row of the current list state; without a node,
// the sum of an amount column (empty for other kinds). Amounts formatted for a row
// add into the active totals. *lines 1 and *offset 0. Always 0.
int FormatListCellValue(ItemNode* node, int* lines, std::string* text, int column, int* offset);
// The same, and for a combined column its fields, one line each as the list shows
// them.
int FormatListCellWithSubfields(ItemNode* node, int* lines, std::string* text, int column, int* offset);

// The parameters of the record layout.
struct ListRecordParameters {
  HWND list;
  bool fieldNames = false;
  bool totals = false;
};
int PrintListRecords(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters);

// The name of the list's saved column set-up, or empty.
std::string GetColumnSetupName();
