#pragma once
// The record detail report: for every chosen entry its address block, a short
// information block, then, as chosen, its alternate addresses, appointments,
// tasks, user-defined field values, documents, notes and its contacts with their
// own details.

#include "printing/report_entries.h"

#include <string>
#include <vector>

// The sections chosen in the report's dialog, in the order of the job's parameter
// block.
struct DetailReportSections {
  int listKind = kReportFromAddressBook;
  bool alternateAddresses = false;
  bool appointments = true;
  bool fieldValues = true;
  bool contacts = false;
  bool documents = true;
  bool notes = true;
  bool mostRecentNoteOnly = false;
  bool noPageBreaks = false;  // a heavy rule between entries instead of a new page
  bool tasks = true;
};

struct DetailReportOptions {
  ReportOutput output;
  DetailReportSections sections;
  std::vector<ReportEntry> entries;  // in print order
};

// The entry's user-defined field values the user may see, by field name: the name
// over labelWidth columns, the value wrapped beside it; empty values left out.
int PrintFieldValueLines(const ReportPrint& p, const std::string& id, uint16_t contact, int labelWidth);
// The sections the user has no right to see are switched off.
void ApplyDetailReportRights(DetailReportSections* sections);

// Text 601.
std::string DetailReportTitle();
int RunDetailReport(HWND owner, const DetailReportOptions& options);
// The report body (the job's parameters hold the DetailReportOptions).
int PrintEntryDetailReport(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters);
