#pragma once
// Printing a list window as it looks on the screen: its column headings on every
// page (a page header callback) and the text of its rows (a page body callback),
// column by column with the list's alignment and separators, as an RTF table when
// the job writes an RTF file. The text of each cell comes from the row-text
// callback of the window kind; the same bodies serve every data window's list.

#include "framework/item_list.h"
#include "printing/print_job.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// (node, or null for the totals row; separator weight out, 1 unless set; text out;
// column; indent in print columns out, 0 unless set) → non-zero stops the printing.
using ListRowTextCallback =
    std::function<int(ItemNode* node, int* separatorWeight, std::string* text, int column, int* indent)>;

struct ListPrintLayout;
struct ListPrintParameters {
  HWND list;
  ListRowTextCallback rowText;  // none: nothing is printed
  // A totals row at the end; honoured only for the Address Book and Contacts lists.
  bool totals = false;
  // The columns as this print measured them (headings and rows share it); made by
  // the first page.
  mutable std::shared_ptr<const ListPrintLayout> layout;
  // (node, column) → the cell's alignment (kPrintAlignLeft, kPrintAlignCentre or
  // kPrintAlignRight), or -1 for its column's: for lists whose rows align one column
  // differently, as a label column of headings, names and right-aligned totals does.
  // On paper and, where it differs from left, in RTF cells.
  std::function<int(ItemNode* node, int column)> cellAlignment = {};
};

// Left out of headings and rows while set (callers set it around one print).
extern bool ListPrintOmitLastColumn;
// The print-scope answer: only the current row of an unmarked list (until the next
// question).
extern int PrintCurrentEntryOnly;

// The sums of the amount columns of one printout: per column and per sub-field of a
// combined column, and where the next value formatted goes.
inline constexpr int kListTotalsColumns = 12;
inline constexpr int kListTotalsSubfields = 20;
struct ListTotals {
  double sums[kListTotalsColumns][kListTotalsSubfields] = {};
  int column = 0;
  int subField = 0;
};
// While a list with totals prints, the table the formatters add into; else null.
ListTotals* ActiveListTotals();
// Adds the amount where the counters point (nothing without a table).
void AddToListTotals(double amount);
// The sum where the counters point (0 without a table).
double CurrentListTotal();
// A table in place for the life of the object (the previous one comes back after).
class ListTotalsScope {
 public:
  explicit ListTotalsScope(bool active);
  ~ListTotalsScope();
  ListTotalsScope(const ListTotalsScope&) = delete;
  ListTotalsScope& operator=(const ListTotalsScope&) = delete;

 private:
  ListTotals table_;
  ListTotals* previous_;
  bool active_;
};

// The rows a print of the list takes: the marked rows when any row is marked;
// otherwise every row, or only the current one when PrintCurrentEntryOnly is set.
// With entryRowsOnly, rows whose data holds no entry id are left out. A window that
// is no list gives none.
std::vector<ItemNode*> ListRowsToPrint(HWND list, bool entryRowsOnly);
// Whether the list is the Address Book list or the Contacts list (the two that
// print totals).
bool ListPrintsTotals(HWND list);

int PrintListColumnHeadings(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, const QFont& bold,
                            const QFont& boldUnderline, std::any& parameters);
int PrintListRows(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters);
