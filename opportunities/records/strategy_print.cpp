/*
 * Prints one sales strategy: its cost, duration and description, then its steps, the activities of
 * each step, and its factors and roles with their standings. PrintStrategySetup asks for the print
 * options and hands them to PrintStrategySetupTo, which starts one print job per copy with
 * PrintStrategyPage as the body. The body gets just the strategy number and reads the records
 * itself. The small print helpers return non-zero on failure, so callers chain them with || and
 * stop at the first one that fails. RTF output takes its own branches wherever fonts, tabs or line
 * advances differ.
 */
#include "opportunities/records/strategy_print.h"

#include <QFont>
#include <QPen>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/collation.h"
#include "core/fields/number_text.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_setup_records.h"
#include "opportunities/records/opportunity_setup_rules.h"
#include "opportunities/records/opportunity_standings.h"
#include "printing/print_helpers.h"
#include "printing/print_job.h"
#include "printing/rtf_writer.h"

namespace {

// Seconds in a day; durations in these records are in seconds.
constexpr uint32_t kDay = 86400;
// Texts 3836 and 3842 name other things here: the weight line and the empty step
// take numbers of their own.
constexpr int kWeightText = 3861, kNoActivitiesText = 3860;

std::string Money(double amount) { return FormatNumberText(amount, 0, kNumberMoney | kNumberGroups); }

// Bundles what the line helpers need for one run of the body. dc and font are borrowed from the
// caller, while the bold and heading fonts are held here by value.
struct Page {
    PrintDc* dc;
    int kind;
    const QFont* font;
    QFont bold, heading;
};

int Line(Page& p, const std::string& text) { return PrintTextLine(p.font, p.dc, p.kind, text.c_str()); }

// In RTF mode the bold attribute is switched on around the line and off again even when printing
// fails, so later text does not inherit it.
int BoldLine(Page& p, const std::string& text)
{
    if (RtfModeActive()) SetRtfFontForPrintKind(p.kind, true, false, false);
    const int failed = PrintTextLine(&p.bold, p.dc, p.kind, text.c_str());
    if (RtfModeActive()) SetRtfFontForPrintKind(p.kind, false, false, false);
    return failed;
}

// WriteRtfTabs signals failure with 0, the opposite of the print calls, hence the comparison. In
// RTF a tab takes the place of the centred alignment used on paper.
int Heading(Page& p, const std::string& text)
{
    if (AdvancePrintLines(p.font, p.dc, p.kind, 1)) return 1;
    if (RtfModeActive()) {
        SetRtfFontForPrintKind(p.kind, true, true, false);
        const int failed = WriteRtfTabs(1) == 0 || PrintTextLine(p.font, p.dc, p.kind, text.c_str());
        SetRtfFontForPrintKind(p.kind, false, false, false);
        return failed;
    }
    return PrintFormattedTextLine(&p.heading, p.dc, p.kind, text, kPrintAlignCentre);
}

// The print call moves offset forward through the text piece by piece, and a negative offset ends
// the loop. Empty text prints nothing, not even a blank line.
int Wrapped(Page& p, const std::string& text)
{
    if (text.empty()) return 0;
    std::string buffer = text;
    int offset = 0;
    while (offset >= 0) {
        if (PrintWrappedTextPiece(p.font, p.dc, p.kind, true, &buffer, 0, &offset)) return 1;
        if (AdvancePrintLines(p.font, p.dc, p.kind, RtfModeActive() ? -1 : 1)) return 1;
    }
    // RTF text that does not already end in a line break gets one, so the next item starts on its
    // own line.
    if (RtfModeActive() && text.back() != '\n' && text.back() != '\r') return AdvancePrintLines(p.font, p.dc, p.kind, 1);
    return 0;
}

// The stored text serves as the format and must take exactly one string. The result is cut to 399
// characters by the buffer.
std::string Formatted(int number, const char* fallback, const std::string& value)
{
    char text[400] = {};
    std::snprintf(text, sizeof text, Text(number, fallback).c_str(), value.c_str());
    return text;
}

// Prints the factors or the roles of a strategy in name order; the two differ in heading, link
// kind and standing kind. An entry whose own record cannot be read is left out with its standings.
int PrintFactorsOrRoles(Page& p, int32_t strategy, SetupKind kind)
{
    const bool factors = kind == SetupKind::kFactor;
    if (Heading(p, factors ? Text(3820, "Factors") : Text(3822, "Roles"))) return 1;
    std::vector<SetupRow> rows;
    LoadLinkedRecords(strategy, kind, &rows);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SetupRow& a, const SetupRow& b) { return CollateCompare(a.name.c_str(), b.name.c_str()) < 0; });
    if (rows.empty()) return AdvancePrintLines(p.font, p.dc, p.kind, 1);
    auto record = std::make_unique<StepRecord>();
    for (const SetupRow& row : rows) {
        if (ReadSetupRecord(kind, row.number, record.get()) != 0) continue;
        char weight[64] = {};
        // The doubled percent sign prints as one: a row value of 40 gives "Weight: 40%".
        std::snprintf(weight, sizeof weight, Text(kWeightText, "Weight: %d%%").c_str(), row.value);
        if (BoldLine(p, row.name) || Wrapped(p, RecordText(record->description, sizeof record->description)) ||
            Line(p, weight) || Line(p, Text(3821, "Standings:")))
            return 1;
        std::vector<StandingRow> standings;
        LoadStandings(row.number, factors ? kFactorStandingKind : kRoleStandingKind, &standings);
        // Highest value first, equal values by name: B 5, A 5 and C 9 come out as C, A, B.
        std::stable_sort(standings.begin(), standings.end(), [](const StandingRow& a, const StandingRow& b) {
            if (a.value != b.value) return a.value > b.value;
            return CollateCompare(a.name.c_str(), b.name.c_str()) < 0;
        });
        for (const StandingRow& standing : standings) {
            if (PrintText(p.font, p.dc, p.kind, Text(3824, "    ") + standing.name)) return 1;
            // On paper the right alignment alone separates the value from the name; RTF needs a
            // tab between them.
            if (RtfModeActive() && WriteRtfTabs(1) == 0) return 1;
            if (PrintFormattedTextLine(p.font, p.dc, p.kind, std::to_string(standing.value), kPrintAlignRight)) return 1;
        }
        if (AdvancePrintLines(p.font, p.dc, p.kind, 1)) return 1;
    }
    return 0;
}

// Travels in the print request's std::any. PrintStrategyPage must cast to this same type,
// otherwise any_cast throws.
struct StrategyPrint {
    int32_t strategy = 0;
};

// Body of the print job. It returns 1 when a print call fails and 0 when finished, also when the
// strategy record cannot be read, in which case nothing is printed.
int PrintStrategyPage(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters)
{
    const int32_t strategy = std::any_cast<const StrategyPrint&>(parameters).strategy;
    Page p{dc, kind, &font, CreatePrintFont(kind, dc->device, true, false, false, 1.0),
           CreatePrintFont(kind, dc->device, true, true, false, 1.0)};
    auto record = std::make_unique<StrategyRecord>();
    uint32_t key = static_cast<uint32_t>(strategy);
    uint32_t length = sizeof *record;
    if (GetRecord(rm::kGetEqual, kStrategyFile, record.get(), &length, &key, 1, kNoLock, MainFileTable()) != 0) return 0;
    const std::string between = Text(3823, "    ");
    if (AdvancePrintLines(p.font, dc, kind, 1) ||
        Line(p, Text(3814, "Cost: ") + Money(record->cost) + between + Text(3815, "Duration: ") +
                    StrategyDurationText(record->duration, DurationUse::kStrategy)) ||
        Wrapped(p, RecordText(record->description, sizeof record->description)))
        return 1;
    // Steps.
    if (Heading(p, Text(3813, "Sales Steps"))) return 1;
    std::vector<SetupRow> steps;
    LoadLinkedRecords(strategy, SetupKind::kStep, &steps);
    // For steps the row value is the position in the strategy, whereas for factors and roles it is
    // the weight. The stable sort keeps steps with equal positions in loaded order.
    std::stable_sort(steps.begin(), steps.end(), [](const SetupRow& a, const SetupRow& b) { return a.value < b.value; });
    auto step = std::make_unique<StepRecord>();
    // Remembers the steps that were really printed, so the activity sections below follow the same
    // order and skip steps whose record could not be read.
    std::vector<std::pair<int32_t, std::string>> printed;
    for (const SetupRow& row : steps) {
        if (ReadSetupRecord(SetupKind::kStep, row.number, step.get()) != 0) continue;
        printed.emplace_back(row.number, row.name);
        if (BoldLine(p, row.name) ||
            Line(p, Text(3814, "Cost: ") + Money(step->cost) + between + Text(3815, "Duration: ") +
                        StrategyDurationText(step->duration, DurationUse::kStep)) ||
            Wrapped(p, RecordText(step->description, sizeof step->description)) ||
            AdvancePrintLines(p.font, dc, kind, 1))
            return 1;
    }
    if (printed.empty() && AdvancePrintLines(p.font, dc, kind, 1)) return 1;
    // The activities of each step.
    auto activity = std::make_unique<StepRecord>();
    // A second pass, so that the complete list of steps comes before the first activity section.
    // Activities keep the order in which they were loaded.
    for (const auto& [number, name] : printed) {
        if (Heading(p, Formatted(3816, "Activities of %s", name))) return 1;
        std::vector<SetupRow> activities;
        LoadLinkedRecords(number, SetupKind::kActivity, &activities);
        if (activities.empty() && Line(p, Text(kNoActivitiesText, "No activities"))) return 1;
        for (const SetupRow& row : activities) {
            if (ReadSetupRecord(SetupKind::kActivity, row.number, activity.get()) != 0) continue;
            std::string role;
            auto roleRecord = std::make_unique<StepRecord>();
            // Role 0 means none is assigned. An unreadable role record also leaves the name empty,
            // and the role line is then omitted.
            if (activity->role != 0 && ReadSetupRecord(SetupKind::kRole, activity->role, roleRecord.get()) == 0)
                role = RecordText(roleRecord->name, sizeof roleRecord->name);
            if (BoldLine(p, row.name) || Wrapped(p, RecordText(activity->description, sizeof activity->description)) ||
                Line(p, Text(3814, "Cost: ") + Money(activity->cost) + between + Text(3817, "Duration: ") +
                            StrategyDurationText(activity->activityDuration, DurationUse::kActivity) + between +
                            Text(3818, "Code: ") + RecordText(activity->code, sizeof activity->code)) ||
                (!role.empty() && Line(p, Text(3819, "Role: ") + role)) || AdvancePrintLines(p.font, dc, kind, 1))
                return 1;
        }
    }
    // Roles are not started once the factors have failed; the || also reduces the result to 0 or
    // 1.
    return PrintFactorsOrRoles(p, strategy, SetupKind::kFactor) || PrintFactorsOrRoles(p, strategy, SetupKind::kRole);
}

}  // namespace

// A step counts as at least one day, so 3600 seconds is treated as 86400. A zero activity duration
// gives empty text, while a zero strategy duration is still formatted. The result is limited to 49
// characters.
std::string StrategyDurationText(uint32_t seconds, DurationUse use)
{
    if (use == DurationUse::kStep) seconds = std::max(seconds, kDay);
    if (seconds == 0 && use == DurationUse::kActivity) return {};
    double value = 0;
    std::string unit;
    ConvertDurationToUnit(seconds, &value, &unit);
    char text[64] = {};
    std::snprintf(text, sizeof text, "%.2f ", value);
    return (std::string(text) + unit).substr(0, 49);
}

// Reads the strategy up front for the title, and returns 0 without starting a job if that fails.
// Otherwise the first non-zero job result ends the run and is returned; when all jobs give 0, the
// number of copies is returned.
int PrintStrategySetupTo(HWND owner, int32_t strategy, const ReportOutput& output)
{
    auto record = std::make_unique<StrategyRecord>();
    uint32_t key = static_cast<uint32_t>(strategy);
    uint32_t length = sizeof *record;
    if (GetRecord(rm::kGetEqual, kStrategyFile, record.get(), &length, &key, 1, kNoLock, MainFileTable()) != 0) return 0;
    // A copy count of zero or less still prints once.
    const int copies = std::max(1, output.copies);
    for (int copy = 0; copy < copies; ++copy) {
        // The request holds a pointer to this string, so it must outlive RunPrintJob. A fresh copy
        // per pass starts each job from the caller's path.
        std::string path = output.rtfPath;
        PrintJobRequest request;
        request.mode = output.mode;
        request.rtfPath = &path;
        request.owner = owner;
        request.disableMainFrame = false;
        request.standardHeader = !output.noHeader;
        request.draft = output.draft;
        request.title1 = Text(3812, "Sales Strategy");
        request.title2 = RecordText(record->name, sizeof record->name);
        request.body = &PrintStrategyPage;
        request.parameters = StrategyPrint{strategy};
        if (const int result = RunPrintJob(std::move(request))) return result;
    }
    return copies;
}

// Returns 0 with nothing printed when the options dialog is not confirmed.
int PrintStrategySetup(HWND owner, int32_t strategy)
{
    PrintCopiesOptions options;
    if (!RunPrintCopiesDialog(owner, &options, false)) return 0;
    return PrintStrategySetupTo(owner, strategy, options.output);
}
