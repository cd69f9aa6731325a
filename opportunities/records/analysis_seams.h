#pragma once
// What the opportunity records call of the sales steps, analysis and reports
// (opportunities/analysis/, filled by it through the shell at start-up). Until it
// is installed every seam is a stand-in that does the least: it changes nothing
// and says that the feature is not there yet.

#include <cstdint>
#include <functional>
#include <string>

#include "core/date_time.h"
#include "platform/ui/window_handle.h"

struct OpportunityAnalysisSeams {
    // The Sales Step Summary of the current opportunity (strategy set): non-zero
    // when it changed something; *command a follow-up command or 0.
    std::function<int(HWND frame, int32_t* command)> runSalesStepSummary;
    // The Opportunity Analysis of the current opportunity, likewise.
    std::function<int(HWND frame, int32_t* command)> runOpportunityAnalysis;
    // One of the opportunity reports (10261-10266, 10283, 10284, 10312).
    std::function<int(HWND view, int command)> runOpportunityReport;
    // The probability of close of the current opportunity from its strategy's
    // steps and standings; the stored value when the analysis cannot tell.
    std::function<int(int stored)> computeCloseProbability;
    // Opens and closes the strategy library's files: true when open.
    std::function<bool()> openStrategyLibraryFiles;
    std::function<void()> closeStrategyLibraryFiles;
    // The step review and the standing chooser of the Strategy page: 1 when a
    // step or standing was saved; *command a follow-up command (a contact action
    // chosen there) or 0.
    std::function<int(HWND owner, int32_t step, int32_t* command)> reviewStrategyStep;
    std::function<int(HWND owner, int kind, int32_t number, int32_t* standing, int32_t* command)> chooseStanding;
    // The projected close date of the current opportunity from its step links
    // (no date when it has none).
    std::function<bool(CalendarDate* date)> projectedCloseFromSteps;
    // The total cost of a strategy's steps (0 when it cannot tell).
    std::function<double(int32_t strategy)> strategyTotalCost;
    // The contact a step action ("show contact", 10282 and 10287) chose on the
    // step screens: true with its entry; false leaves the opportunity's own entry.
    // Empty until the step screens are installed.
    std::function<bool(std::string* entryId, uint16_t* contact)> stepActionEntry;
    // Whether the stand-ins are in place (the features greyed with their reason).
    bool standIns = true;
    // Whether the probability model fills computeCloseProbability, the file
    // sets and strategyTotalCost (the screens may still be stand-ins).
    bool analysisModel = false;
    // Whether the Sales Step Summary of a strategy's steps is still the stand-in.
    bool stepSummaryStandIn = true;
    // Whether the Opportunity Analysis of a strategy's factors is still the stand-in.
    bool analysisStandIn = true;
};

OpportunityAnalysisSeams& GetOpportunityAnalysisSeams();
// Puts the stand-ins back (tests, and the start of the program).
void ResetOpportunityAnalysisSeams();
