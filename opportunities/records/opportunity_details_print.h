#pragma once
// The detail printout of the Opportunities list (command 10312).

#include "data/opportunity_records.h"
#include "platform/ui/window_handle.h"
#include "printing/list_print_dialogs.h"

inline constexpr int kOpportunityDetailsCommand = 10312;

// The probability printed beside the rating: none (-1) for an opportunity whose
// strategy is not chosen, the stored one without a strategy, else the analysis's
// (a negative code when it cannot tell). Nothing is written.
int GetOpportunityProbability(const OpportunityRecord& record);
// Prints the marked opportunities of the list (or the current one, as the scope
// question answers, or all) with the options; the copies printed, 0 when the scope
// question was refused, or the failed job's result.
int PrintOpportunityDetails(HWND owner, HWND list, const DetailPrintOptions& options);
// The command: the dialog (349), then the printout.
int PrintOpportunityDetailsCommand(HWND owner);
