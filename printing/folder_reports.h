#pragma once
// Reports on the open folder as a whole: the summary of what it holds (users,
// groups, companies, individuals and their contacts and opportunities, field
// values, notes, documents) and the list of its users and groups, which only the
// administrator may print. Both count with the folder's files read from first to
// last record.

#include "printing/report_entries.h"

#include <cstdint>
#include <string>

struct FolderSummaryCounts {
  uint32_t users = 0;
  uint32_t groups = 0;
  uint32_t companies = 0;
  uint32_t companyContacts = 0;
  uint32_t companyOpportunities = 0;
  uint32_t individuals = 0;
  uint32_t individualContacts = 0;
  uint32_t individualOpportunities = 0;
  uint32_t fieldValues = 0;
  uint32_t notes = 0;
  uint32_t documents = 0;
};

// False when a file did not open or the print job was cancelled.
bool CollectFolderSummaryCounts(FolderSummaryCounts* counts);
bool CountUsersAndGroups(FolderSummaryCounts* counts);
bool CountEntriesAndContacts(FolderSummaryCounts* counts);

// "folder : report title", or the title alone when that is empty or longer than 80
// characters; a folder without a name is named by the last part of its path.
std::string FolderReportTitle(const std::string& reportTitle);

// Whether the current user is the administrator: the ids compared byte for byte,
// never through the collating sequence, under which other ids may compare equal.
bool IsAdministrator();

// Each prints its copies and answers the last job's result (0 when all were made).
int PrintFolderSummaryReport(HWND owner, const ReportOutput& output);
// Nothing (and 1) for anyone but the administrator.
int PrintUserListReport(HWND owner, const ReportOutput& output);

// The menu commands: the output dialog, then the report.
int RunFolderSummaryCommand(HWND owner);
int RunUserListCommand(HWND owner);
