#include "opportunities/records/analysis_seams.h"

#include "core/date_time.h"
#include "core/error_report.h"

namespace {

// "This part of the opportunities comes with a later version" (the feature's
// stand-in says so rather than passing for done).
constexpr int kNotAvailableText = 33246;

OpportunityAnalysisSeams MakeStandIns()
{
    OpportunityAnalysisSeams s;
    s.runSalesStepSummary = [](HWND, int32_t* command) {
        if (command) *command = 0;
        ShowInfoMessage(kNotAvailableText);
        return 0;
    };
    s.runOpportunityAnalysis = s.runSalesStepSummary;
    s.runOpportunityReport = [](HWND, int) {
        ShowInfoMessage(kNotAvailableText);
        return 0;
    };
    s.computeCloseProbability = [](int stored) { return stored; };
    s.openStrategyLibraryFiles = [] { return false; };
    s.closeStrategyLibraryFiles = [] {};
    s.reviewStrategyStep = [](HWND, int32_t, int32_t* command) {
        if (command) *command = 0;
        ShowInfoMessage(kNotAvailableText);
        return 0;
    };
    s.chooseStanding = [](HWND, int, int32_t, int32_t*, int32_t* command) {
        if (command) *command = 0;
        ShowInfoMessage(kNotAvailableText);
        return 0;
    };
    s.projectedCloseFromSteps = [](CalendarDate* date) {
        if (date) *date = CalendarDate{};
        return false;
    };
    s.strategyTotalCost = [](int32_t) { return 0.0; };
    // No step screen chooses a contact until they are installed: left empty, so
    // the show-contact command takes the opportunity's own entry.
    s.stepActionEntry = nullptr;
    s.standIns = true;
    return s;
}

}  // namespace

OpportunityAnalysisSeams& GetOpportunityAnalysisSeams()
{
    static OpportunityAnalysisSeams seams = MakeStandIns();
    return seams;
}

void ResetOpportunityAnalysisSeams() { GetOpportunityAnalysisSeams() = MakeStandIns(); }
