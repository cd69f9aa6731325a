#pragma once
// What the entry reports (detail, notes) share: the entries a report prints, the
// job's fonts in one place, headings, wrapped texts, page breaks, the block that
// names an entry with its address and telephone numbers, and the run of a report's
// copies. Texts are Windows-1252 bytes.

#include "printing/list_print_dialogs.h"
#include "core/date_time.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/record_heads.h"
#include "framework/list_loader.h"
#include "printing/print_job.h"

#include <cstdint>
#include <string>
#include <vector>

// One entry a report prints: its key and the name its list row shows.
struct ReportEntry {
  std::string id;
  uint16_t contact = 0;
  std::string name;
};

// Which list the entries come from: the Contacts window prints contacts only, the
// Address Book and Related Entries windows entries that may have contacts.
enum ReportListKind { kReportFromContacts = 0, kReportFromAddressBook = 1, kReportFromRelated = 2 };

// The job's device, fonts and kind, handed to every section printer.
struct ReportPrint {
  PrintDc* dc = nullptr;
  const QFont* font = nullptr;
  const QFont* bold = nullptr;
  int kind = 0;
};

// The output choices of a report's option dialog are a ReportOutput
// (list_print_dialogs.h), the same for every report.

// The entries of a list window's rows: the marked rows, or every row when none is
// marked; rows without an entry id are left out. Each row's data begins with an
// entry row's head (framework/entry_row_head.h).
std::vector<ReportEntry> ListedReportEntries(HWND list);
// The entry of one such row.
ReportEntry ReportEntryOfRow(const ItemNode& node);

// Runs the body once per copy; the result of the last run (0 when every copy was
// made). The main frame stays disabled while a copy prints.
int RunReportCopies(HWND owner, ReportOutput output, const std::string& title1, const std::string& title2,
                    PageBodyCallback body, std::any parameters);

// A line in the bold font (bold in RTF files too); 1 to stop.
int PrintReportHeading(const ReportPrint& p, const std::string& text);
// The text from `column` wrapped over as many lines as it needs, stopping at its
// own line breaks; in RTF a paragraph mark ends it unless the text ends a line
// itself. 1 to stop.
int PrintReportWrappedText(const ReportPrint& p, const std::string& text, int column = 0);
// In RTF, the stops of a line of date, time and text: the time right aligned at 30
// columns, the text from 32. 1 to stop.
int WriteDateTimeTabs(const ReportPrint& p);
// A page break in every output: the RTF "page" word, then a new page.
int PrintReportPageBreak(const ReportPrint& p);
// Name, company (of a contact), address lines, and the telephone numbers right
// aligned on the first lines; in the bold font. 1 to stop.
int PrintReportEntryBlock(const ReportPrint& p, const EntryRecord& entry);
// The lines that block takes.
int ReportEntryBlockLineCount(const EntryRecord& entry);

// The framework's numbering of the rights words (0 the Address Book's).
enum ReportRightsWord { kAddressBookRightsWord = 0, kCategoriesRightsWord = 1, kDefinitionsRightsWord = 2,
                        kNotesRightsWord = 3, kFifthRightsWord = 4, kDocumentsRightsWord = 5 };
// Whether the user may open the window of that rights word (its bit 0).
bool HasWindowRight(int word);

// Opens a data file of the folder in the main file table (the users file with its
// owner name); the record manager's status. Nested opens only count up.
int OpenReportFile(DataFileNumber file, int quiet = 0);

// Reads an entry record (key 0); the record manager's status.
int ReadReportEntry(const std::string& id, uint16_t contact, EntryRecord* out);
// The entry's name as lists show it.
std::string ReportEntryName(const EntryRecord& entry);
// Text `number` of the store with one %s argument.
std::string ReportText(int number, const std::string& argument);
std::string ReportDateText(const CalendarDate& date);
std::string ReportTimeText(const ClockTime& time);
// Whether the folder has users other than the current one (notes then name their
// writer and type).
bool FolderHasOtherUsers();

// The user-defined field definitions (kind 1, numbered up to 59,999) whose owner
// the user may see, in number order (file 10 open).
std::vector<DefinitionRecord> VisibleFieldDefinitions();

// One user-defined field value of an entry as reports print it.
struct EntryFieldValue {
  uint16_t field = 0;
  std::string name;
  std::string text;  // empty: the value says nothing
};
// The values of an entry the user may see (files 2 and 10 open), by field name and
// value when `byName`, else in key order. They are read on a list of their own:
// the current list, whatever it holds, stays as it is.
std::vector<EntryFieldValue> ReadEntryFieldValues(const std::string& id, uint16_t contact, bool byName);
