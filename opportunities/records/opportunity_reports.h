#pragma once
// The printed reports of the Opportunities window over the opportunities whose
// projected close date lies in a chosen range: the forecast, the won, lost and
// abandoned reports and the three by-reason reports, and the helpers their rows
// share. Reports only read: a probability is worked out in the walk's own buffer,
// never written back.

#include <cstdint>
#include <string>

#include "core/date_time.h"
#include "data/opportunity_records.h"
#include "printing/list_print_dialogs.h"
#include "platform/ui/window_handle.h"

class QFont;
struct PrintDc;

inline constexpr int kForecastReportCommand = 10261;
inline constexpr int kWonReportCommand = 10262;
inline constexpr int kWonByReasonReportCommand = 10263;
inline constexpr int kLostReportCommand = 10264;
inline constexpr int kLostByReasonReportCommand = 10265;
inline constexpr int kAbandonedReportCommand = 10283;
inline constexpr int kAbandonedByReasonReportCommand = 10284;
inline constexpr int kOverdueStepsReportCommand = 10266;

// Whether the command is one of the reports built here.
bool IsOpportunityDateRangeReport(int command);
// Asks the range and the output (screen 332) and prints the report of the
// command: 0 cancelled, the first failed job's result, else the copies printed.
// Any other command: 0.
int RunOpportunityReport(HWND owner, int command);
// The same with the range and output already chosen (the tests' way in).
int PrintOpportunityReport(HWND owner, int command, const DateRangePrintOptions& options);
// The sales steps of the open opportunities the user may see that are past due
// today, grouped by opportunity; the copies printed or the failed job's result.
int PrintOverdueStepsReport(HWND owner, const ReportOutput& output);
// Puts the reports behind the Opportunities window's report commands; the ones
// not built here keep what was installed before.
void InstallOpportunityReports();

// Starts and widths of n columns dividing the printable width by the fractions,
// in average characters of the font; widths truncated.
void ComputeReportColumns(int n, PrintDc* dc, const QFont& font, int* starts, int* widths, const double* fractions);
// The Address Book's name of an entry (last name first); empty when the id is
// empty or the entry cannot be read.
std::string GetEntryDisplayNameByKey(const char* id24, uint16_t contact);
// The name of the opportunity's reason (text 3298 when it cannot be read) and of
// the probability range holding its stored probability, at most 79 characters.
std::string GetOpportunityReasonName(const OpportunityRecord& record);
std::string GetOpportunityRangeName(const OpportunityRecord& record);
// The probability of close the analysis gives the opportunity, without reading
// or writing its record: the stored one without a strategy, -4 for a New one or
// one whose strategy is not chosen, -1 when the strategy files cannot be opened.
int ReportCloseProbability(const OpportunityRecord& record);
