/*
 * Prints the opportunity reports: a forecast, lists of closed opportunities, counts by reason, and
 * overdue sales steps. A command passes through the installed handler to a print dialog, then one
 * print job runs per copy, and the job calls back a heading function and a body function. The
 * report's settings travel to those callbacks in the request's std::any, and the bodies read the
 * data themselves, so the rows are gathered anew for each copy. Page and RTF output share the same
 * code: helpers check RtfModeActive and add tabs and font switches for RTF. In the printing
 * helpers 0 means success, and a nonzero result stops the job's remaining output.
 */
#include "opportunities/records/opportunity_reports.h"

#include <QFont>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/number_text.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "opportunities/records/analysis_seams.h"
#include "opportunities/records/opportunity_details_print.h"
#include "framework/item_list.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_services.h"
#include "opportunities/records/sales_teams.h"
#include "printing/print_helpers.h"
#include "printing/print_job.h"
#include "printing/rtf_writer.h"

namespace {

constexpr int kOutOfMemory = 33271;
// Negative results that take the place of a probability when none can be given. Code that prints
// or multiplies a probability must clamp it at 0 first, as BuildRows and PrintListed do.
constexpr int kLocked = -5, kNotRead = -2, kNoFiles = -1, kNotRated = -4;

// Chooses the selection rule, the sort keys, the headings and the body layout together; a new
// value needs a branch in Selected, RowBefore, BuildRows and PrintHeadings.
enum class Family { kForecast, kClosed, kByReason };

// One date-range report as a table row. The heading and ratio members are filled only for the
// by-reason family. The three ratio labels must stay in the order in which PrintByReason builds
// its values: subject count, total count, percentage.
struct ReportKind {
    int command, title;
    const char* titleText;
    Family family;
    int subject;  // the status the report is about
    int secondHeading;
    const char* secondHeadingText;
    int ratioLabels[3];
    const char* ratioTexts[3];
};
// The forecast has subject -1 because its selection looks at a range of statuses and not at one.
// Reports hold pointers into this table, which stay valid because it has static storage.
constexpr ReportKind kReports[] = {
    {kForecastReportCommand, 3207, "Forecast Report", Family::kForecast, -1, 0, "", {}, {}},
    {kWonReportCommand, 3221, "Won Opportunities", Family::kClosed, kOpportunityWon, 0, "", {}, {}},
    {kLostReportCommand, 3225, "Lost Opportunities", Family::kClosed, kOpportunityLost, 0, "", {}, {}},
    {kAbandonedReportCommand, 3713, "Abandoned Opportunities", Family::kClosed, kOpportunityAbandoned, 0, "", {}, {}},
    {kWonByReasonReportCommand, 3226, "Won Opportunities by Reason", Family::kByReason, kOpportunityWon, 3228, "Won",
     {3232, 3233, 3234}, {"Opportunities won:", "Opportunities closed:", "Win ratio:"}},
    {kLostByReasonReportCommand, 3235, "Lost Opportunities by Reason", Family::kByReason, kOpportunityLost, 3236, "Lost",
     {3237, 3233, 3238}, {"Opportunities lost:", "Opportunities closed:", "Loss ratio:"}},
    {kAbandonedByReasonReportCommand, 3714, "Abandoned Opportunities by Reason", Family::kByReason,
     kOpportunityAbandoned, 3851, "Abandoned", {3715, 3850, 3717},
     {"Opportunities abandoned:", "Opportunities counted:", "Abandon ratio:"}},
};

// Only the low 16 bits of the command are compared, so 0x10000 added to a report's command still
// finds the same report. Null means the command is no date-range report.
const ReportKind* KindOf(int command)
{
    for (const ReportKind& kind : kReports)
        if (kind.command == (command & 0xFFFF)) return &kind;
    return nullptr;
}

// One printed entry of a listed report, or one group of a by-reason report. In a group, amount
// sums the subject's opportunities only, while totalCount also counts the others that Selected
// lets through.
struct Row {
    CalendarDate close{};
    std::string company, objective, team, reason, range, competitor;
    int probability = 0;
    double amount = 0, weighted = 0;
    // By reason:
    int32_t reasonId = 0;
    int subjectCount = 0, totalCount = 0;
};

// The settings handed through the print job. It is copied into the request, and kind points into
// kReports, so it does not depend on the caller's variables.
struct Report {
    const ReportKind* kind = nullptr;
    CalendarDate from{}, to{};
};

// Decides by status alone; visibility and dates are checked in BuildRows. The forecast relies on
// the open statuses being numbered up to kOpportunityInProgress. A by-reason report needs more
// than its subject, since the rest forms the base of the ratio: won and lost for the win and loss
// reports, every status for the abandoned one.
bool Selected(const ReportKind& kind, int status)
{
    switch (kind.family) {
    case Family::kForecast: return status <= kOpportunityInProgress;
    case Family::kClosed: return status == kind.subject;
    case Family::kByReason:
        return kind.subject == kOpportunityAbandoned || status == kOpportunityWon || status == kOpportunityLost;
    }
    return false;
}

std::string TeamName(const OpportunityRecord& r)
{
    std::string name;
    // The leader field is turned into a string of at most kOwnerFieldSize characters first,
    // because the lookup takes a C string.
    GetSalesTeamName(r.Opportunity_Team_Identification, RecordText(r.Opportunity_Leader, kOwnerFieldSize).c_str(), &name);
    return name;
}

int CompareText(const std::string& a, const std::string& b) { return CollateCompare(a.c_str(), b.c_str()); }

// The keys of each report, all ascending.
bool RowBefore(Family family, bool lost, const Row& a, const Row& b)
{
    // Groups are ordered by the reason's text and then by amount, so two different reasons with
    // the same text stay two rows beside each other.
    if (family == Family::kByReason) {
        if (int c = CompareText(a.reason, b.reason)) return c < 0;
        return a.amount < b.amount;
    }
    // Each key decides only when all keys before it are equal. Equal rows must give false in both
    // directions, otherwise the sort's result is undefined; a new key has to follow the same
    // pattern.
    if (int c = CompareDates(a.close, b.close)) return c < 0;
    if (int c = CompareText(a.company, b.company)) return c < 0;
    if (int c = CompareText(a.objective, b.objective)) return c < 0;
    if (int c = CompareText(a.team, b.team)) return c < 0;
    if (family == Family::kForecast) {
        if (a.probability != b.probability) return a.probability < b.probability;
        if (a.amount != b.amount) return a.amount < b.amount;
        return a.weighted < b.weighted;
    }
    if (int c = CompareText(a.reason, b.reason)) return c < 0;
    // The competitor is filled only for lost opportunities, so it takes part in the order only
    // there.
    if (lost)
        if (int c = CompareText(a.competitor, b.competitor)) return c < 0;
    if (int c = CompareText(a.range, b.range)) return c < 0;
    return a.amount < b.amount;
}

// Walks file 16 in its own buffer; the current opportunity stays as it was.
std::vector<Row> BuildRows(const Report& report)
{
    const ReportKind& kind = *report.kind;
    std::vector<Row> rows;
    // The record lives on the heap, separate from the current opportunity, so a report can run
    // while a window is working with that one.
    auto record = std::make_unique<OpportunityRecord>();
    uint32_t length = sizeof *record;
    for (int s = StepFirstRecord(kOpportunityFile, record.get(), &length, MainFileTable()); s == 0;
         s = StepNextRecord(kOpportunityFile, record.get(), &length, MainFileTable())) {
        // The length is passed by address, so it is set back to the full buffer size before the
        // next step; a shorter value left over from one record could limit the next read.
        length = sizeof *record;
        // Pending messages are handled once per record, so windows keep responding while a large
        // file is read. Handlers can therefore run in the middle of the walk.
        PumpPendingMessages();
        const OpportunityRecord& r = *record;
        const int status = r.Opportunity_Status;
        if (!Selected(kind, status)) continue;
        // Opportunities that the logged-in user may not see are left out of the counts and totals
        // too, so two users can get different figures for the same dates.
        if (!IsOpportunityVisible(CurrentUserId, r.Opportunity_Team_Identification, r.Opportunity_Leader)) continue;
        CalendarDate close{};
        // The close date is the third entry of dateValues, copied bytewise into a CalendarDate so
        // that it can be compared and formatted.
        std::memcpy(&close, &r.dateValues[2], sizeof close);
        // Both ends belong to the range: with 1 March to 31 March, a close date on either of those
        // days is kept.
        if (CompareDates(report.from, close) > 0 || CompareDates(close, report.to) > 0) continue;
        const double forecast = r.Opportunity_Forecast;
        const double revenue = r.Opportunity_Actual_Revenue;
        if (kind.family == Family::kByReason) {
            const bool subject = status == kind.subject;
            // Won opportunities count with their actual revenue, the lost and abandoned ones with
            // their forecast, here and in the listed reports.
            const double amount = kind.subject == kOpportunityWon ? revenue : forecast;
            const int32_t reason = r.Opportunity_Reason_Identification;
            // Groups are found by the reason's number and not by its text, so the name has to be
            // looked up only when a group is created.
            auto group = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.reasonId == reason; });
            if (group == rows.end()) {
                Row row;
                row.reasonId = reason;
                row.reason = GetOpportunityReasonName(r);
                rows.push_back(row);
                // push_back may move the rows and make old iterators invalid, so the group is
                // taken again from the end.
                group = rows.end() - 1;
            }
            // Every selected opportunity raises the total, but only the subject raises the count
            // and amount. In the lost report, a reason with 2 lost and 3 won opportunities gets
            // subjectCount 2 and totalCount 5, and the amount of the 2 lost ones.
            group->totalCount += 1;
            if (subject) {
                group->subjectCount += 1;
                group->amount += amount;
            }
            continue;
        }
        Row row;
        row.close = close;
        row.company = GetEntryDisplayNameByKey(r.Client_Identification, r.Client_Contact_Number).substr(0, 109);
        row.objective = RecordText(r.Opportunity_Objective, sizeof r.Opportunity_Objective);
        row.team = TeamName(r).substr(0, 79);
        if (kind.family == Family::kForecast) {
            row.probability = ReportCloseProbability(r);
            row.amount = forecast;
            // A negative probability weighs as 0 and does not turn the amount negative. A forecast
            // of 20000 at 25 gives 20000 * 25 * 0.01 = 5000; at kNotRated it gives 0. The row
            // keeps the negative value, so unrated rows sort before those at 0 when all earlier
            // keys are equal.
            row.weighted = forecast * std::max(row.probability, 0) * 0.01;
        } else {
            row.reason = GetOpportunityReasonName(r);
            row.range = GetOpportunityRangeName(r);
            if (kind.subject == kOpportunityLost)
                row.competitor = GetEntryDisplayNameByKey(r.Competitor_Lost_Identification, r.Competitor_Lost_Number).substr(0, 109);
            row.amount = kind.subject == kOpportunityWon ? revenue : forecast;
        }
        rows.push_back(std::move(row));
    }
    const bool lost = kind.subject == kOpportunityLost;
    // The stable sort leaves rows that are equal in every key in the order in which the file
    // delivered them.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Row& a, const Row& b) { return RowBefore(kind.family, lost, a, b); });
    return rows;
}

std::string Money(double amount) { return FormatNumberText(amount, -1, kNumberMoney | kNumberGroups); }

// The stored text serves as the printf format, so it must take exactly one int and write a literal
// percent sign as two. With the default, 37 becomes "37%".
std::string Percent(int value)
{
    std::string format = Text(3209, "%d%%");
    char text[64] = {};
    std::snprintf(text, sizeof text, format.c_str(), value);
    return text;
}

// The line's width in average characters (two fewer in RTF files).
int LineWidth(PrintDc* dc, const QFont& font)
{
    int starts[1] = {}, widths[1] = {};
    // A single column with the fraction 1.0 makes ComputeReportColumns return the whole printable
    // width.
    const double whole[1] = {1.0};
    ComputeReportColumns(1, dc, font, starts, widths, whole);
    return RtfModeActive() ? widths[0] - 2 : widths[0];
}

// What the drawing helpers share. dc and font are borrowed and must outlive the object, while bold
// is its own copy. It is filled by position, so the order of the first five members matters;
// starts and widths stay zero except in by-reason reports.
struct Printing {
    PrintDc* dc;
    int kind;
    const QFont* font;
    QFont bold;
    int w;
    int starts[3] = {}, widths[3] = {};
};

// Prints one right-aligned cell. In RTF a tab is written first to reach the next stop set by
// RightTabs, so the calls must come in the order of those stops. WriteRtfTabs reports failure with
// 0, the opposite of the print calls, hence the comparison.
int Right(Printing& p, const std::string& text, int column, int width, bool bold = false)
{
    if (RtfModeActive() && WriteRtfTabs(1) == 0) return 1;
    return PrintFormattedTextInColumn(bold ? &p.bold : p.font, p.dc, p.kind, text, column, width, kPrintAlignRight);
}

// Matters only for RTF, where bold is a state that has to be switched off again; on paper the font
// passed to each print call decides. The result is 0 in both cases.
int Bold(Printing& p, bool on)
{
    if (RtfModeActive()) SetRtfFontForPrintKind(p.kind, on, false, false);
    return 0;
}

// Sets right-aligned RTF stops at the given columns, in the order of the cells that follow. Paper
// output needs none, since cells are placed by column there. The nonzero success of
// WriteRtfParagraphTabs is turned into this code's 0.
int RightTabs(Printing& p, std::initializer_list<int> columns)
{
    if (!RtfModeActive()) return 0;
    RtfTabStops stops{};
    int i = 0;
    for (int column : columns) {
        stops.positions[i] = ColumnsToTwips(p.dc, p.font, column);
        stops.right[i++] = true;
    }
    return WriteRtfParagraphTabs(kRtfDefaultTab, i, stops) ? 0 : 1;
}

int PrintHeadings(PrintDc* dc, int kind, const QFont& font, const QFont& boldUnderline, const Report& report)
{
    // The bold member receives the bold underlined font here, so Right with bold set draws
    // headings in that style.
    Printing p{dc, kind, &font, boldUnderline, LineWidth(dc, font)};
    const int w = p.w;
    if (RtfModeActive()) SetRtfFontForPrintKind(kind, true, true, false);
    int failed = 0;
    switch (report.kind->family) {
    case Family::kForecast:
        // Three cells of 19 characters start 20 apart, leaving one character between them. With w
        // = 100 they start at 40, 60 and 80, and the stops stand at 60, 80 and 100. The || chain
        // keeps the left-to-right order and stops at the first failure.
        failed = RightTabs(p, {w - 40, w - 20, w}) ||
                 PrintFormattedTextInColumn(&boldUnderline, dc, kind, Text(3202, "Close Date"), 0, w - 60, kPrintAlignLeft) ||
                 Right(p, Text(3204, "Probability"), w - 60, 19, true) || Right(p, Text(3205, "Forecast"), w - 40, 19, true) ||
                 Right(p, Text(3206, "Weighted"), w - 20, 19, true);
        break;
    case Family::kClosed:
        failed = RightTabs(p, {w - 25, w}) ||
                 PrintFormattedTextInColumn(&boldUnderline, dc, kind, Text(3202, "Close Date"), 0, w - 50, kPrintAlignLeft) ||
                 Right(p, Text(3222, "Rating"), w - 50, 29, true) || Right(p, Text(3205, "Amount"), w - 20, 19, true);
        break;
    case Family::kByReason: {
        const double fractions[3] = {4.0 / 9, 5.0 / 18, 5.0 / 18};
        // These fractions must match the ones in PrintBody, otherwise the headings no longer stand
        // above their columns. 4/9 + 5/18 + 5/18 makes up the full width.
        ComputeReportColumns(3, dc, font, p.starts, p.widths, fractions);
        failed = RightTabs(p, {p.starts[1] + p.widths[1] - 2, p.starts[2] + p.widths[2] - 2}) ||
                 PrintFormattedTextInColumn(&boldUnderline, dc, kind, Text(3227, "Reason"), p.starts[0], p.widths[0] - 1,
                                            kPrintAlignLeft) ||
                 Right(p, Text(report.kind->secondHeading, report.kind->secondHeadingText), p.starts[1], p.widths[1] - 1, true) ||
                 Right(p, Text(3230, "Amount"), p.starts[2], p.widths[2] - 1, true);
        break;
    }
    }
    // Switches the heading style off even when a heading failed, so it does not run on into the
    // body text.
    if (RtfModeActive()) SetRtfFontForPrintKind(kind, false, false, false);
    return failed || AdvancePrintLines(&font, dc, kind, 1);
}

// Prints each row as a block of several lines closed by a rule, then the totals. PrintBody calls
// it only with at least one row.
int PrintListed(Printing& p, const Report& report, const std::vector<Row>& rows)
{
    const ReportKind& kind = *report.kind;
    const int w = p.w;
    const bool forecast = kind.family == Family::kForecast;
    double total = 0, weighted = 0;
    for (const Row& row : rows) {
        if (AdvancePrintLines(&p.bold, p.dc, p.kind, 1)) return 1;
        char date[64] = {};
        FormatDate(row.close, date, 0);
        Bold(p, true);
        // The result is kept until the bold state is switched off, so a failed date line does not
        // leave RTF text bold.
        const int dated = PrintTextLine(&p.bold, p.dc, p.kind, date);
        Bold(p, false);
        if (dated || PrintTextLine(p.font, p.dc, p.kind, (row.company + " - " + row.objective).c_str()) ||
            PrintTextLine(p.font, p.dc, p.kind, (Text(3203, "Sales team: ") + row.team).c_str()))
            return 1;
        // Only closed opportunities carry a reason, and only the lost ones name a competitor; the
        // forecast goes straight on to its figures.
        if (!forecast) {
            if (PrintTextLine(p.font, p.dc, p.kind, (Text(3223, "Reason: ") + row.reason).c_str())) return 1;
            if (kind.subject == kOpportunityLost &&
                PrintTextLine(p.font, p.dc, p.kind, (Text(3224, "Lost to: ") + row.competitor).c_str()))
                return 1;
        }
        // Columns must agree with those in PrintHeadings for the same family. The tab stops are
        // set again for each row because the lines above are plain text lines. An unrated
        // probability prints as 0 percent.
        if (forecast ? RightTabs(p, {w - 40, w - 20, w}) || Right(p, Percent(std::max(row.probability, 0)), w - 60, 19) ||
                           Right(p, Money(row.amount), w - 40, 19) || Right(p, Money(row.weighted), w - 20, 19)
                     : RightTabs(p, {w - 25, w}) || Right(p, row.range, w - 50, 29) || Right(p, Money(row.amount), w - 20, 19))
            return 1;
        if (AdvancePrintLines(p.font, p.dc, p.kind, 1)) return 1;
        // The rule is drawn directly on the device, so it is left out when PrintDrawsNow says that
        // nothing is being drawn.
        if (PrintDrawsNow()) {
            const QPen pen = CreatePrintPen(p.kind, 1);
            DrawHorizontalRule(p.dc, &pen);
        }
        // The totals add the unrounded amounts, so they can differ slightly from the sum of the
        // printed figures. The weighted sum stays 0 for closed reports and is not printed there.
        total += row.amount;
        weighted += row.weighted;
    }
    if (AdvancePrintLines(p.font, p.dc, p.kind, 2)) return 1;
    Bold(p, true);
    const int failed = forecast ? Right(p, Text(3201, "Total"), w - 60, 19, true) || Right(p, Money(total), w - 40, 19, true) ||
                                      Right(p, Money(weighted), w - 20, 19, true)
                                : Right(p, Text(3201, "Total"), w - 50, 29, true) || Right(p, Money(total), w - 20, 19, true);
    Bold(p, false);
    return failed || AdvancePrintLines(p.font, p.dc, p.kind, 1);
}

// Prints one line per reason, the totals, and a summary with the ratio over all reasons. It uses
// the column layout that PrintBody has put into p.
int PrintByReason(Printing& p, const Report& report, const std::vector<Row>& rows)
{
    const ReportKind& kind = *report.kind;
    // Text goes to the left in column 0 and figures to the right in the others. Each cell is one
    // character narrower than its column, which keeps neighbours apart. Column 0 needs no RTF tab,
    // as it starts the line.
    auto cell = [&](const std::string& text, int column, bool right, bool bold) {
        if (column > 0 && RtfModeActive() && WriteRtfTabs(1) == 0) return 1;
        return PrintFormattedTextInColumn(bold ? &p.bold : p.font, p.dc, p.kind, text, p.starts[column],
                                          p.widths[column] - 1, right ? kPrintAlignRight : kPrintAlignLeft);
    };
    int grand = 0, subject = 0;
    double amount = 0;
    for (const Row& row : rows) {
        // Added before the skip below: a reason without any subject opportunity gets no line, yet
        // its opportunities still belong to the base of the ratio.
        grand += row.totalCount;
        if (row.subjectCount == 0) continue;
        subject += row.subjectCount;
        amount += row.amount;
        if (AdvancePrintLines(&p.bold, p.dc, p.kind, 1) || cell(row.reason, 0, false, false) ||
            cell(std::to_string(row.subjectCount), 1, true, false) || cell(Money(row.amount), 2, true, false))
            return 1;
    }
    if (AdvancePrintLines(p.font, p.dc, p.kind, 3)) return 1;
    Bold(p, true);
    int failed = cell(Text(3201, "Total"), 0, false, true) || cell(std::to_string(subject), 1, true, true) ||
                 cell(Money(amount), 2, true, true);
    if (!failed) failed = AdvancePrintLines(p.font, p.dc, p.kind, 4) ||
                          PrintTextLine(&p.bold, p.dc, p.kind, Text(3231, "Summary").c_str());
    Bold(p, false);
    if (failed) return 1;
    // The empty text avoids a division by zero. Integer division cuts the fraction off: 3 of 8
    // gives 300 / 8 = 37 percent.
    const std::string ratio = grand == 0 ? std::string() : Percent(subject * 100 / grand);
    const std::string values[3] = {std::to_string(subject), std::to_string(grand), ratio};
    for (int i = 0; i < 3; ++i)
        if (cell(Text(kind.ratioLabels[i], kind.ratioTexts[i]), 0, false, false) || cell(values[i], 1, true, false) ||
            AdvancePrintLines(p.font, p.dc, p.kind, 1))
            return 1;
    return 0;
}

int PrintBody(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters)
{
    // The cast throws if the request holds another type, so this body must be paired with a Report
    // in the request's parameters.
    const Report& report = std::any_cast<const Report&>(parameters);
    Printing p{dc, kind, &font, CreatePrintFont(kind, dc->device, true, false, false, 1.0), LineWidth(dc, font)};
    if (report.kind->family == Family::kByReason) {
        const double fractions[3] = {4.0 / 9, 5.0 / 18, 5.0 / 18};
        ComputeReportColumns(3, dc, font, p.starts, p.widths, fractions);
    }
    const std::vector<Row> rows = BuildRows(report);
    // With no matching opportunity the body ends successfully without printing totals or a
    // summary.
    if (rows.empty()) return 0;
    return report.kind->family == Family::kByReason ? PrintByReason(p, report, rows) : PrintListed(p, report, rows);
}

// ---- Overdue steps --------------------------------------------------------------------

struct OverdueReport {
    CalendarDate today{};
};

// Gathers the steps through the framework's current item list and returns them as copies, ordered
// by start date.
std::vector<OverdueStepItem> OverdueRows(CalendarDate today)
{
    std::vector<OverdueStepItem> rows;
    // The caller's list is set aside because CollectOverdueSteps fills the current one. Push and
    // Pop must stay paired, with the temporary list freed before Pop, otherwise the caller would
    // get the wrong list back.
    PushItemList();
    ResetItemList();
    CollectOverdueSteps(today);
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (node->data) rows.push_back(*static_cast<const OverdueStepItem*>(node->data));
    FreeItemList();
    PopItemList();
    std::stable_sort(rows.begin(), rows.end(), [](const OverdueStepItem& a, const OverdueStepItem& b) {
        CalendarDate x{}, y{};
        // The dates are copied out before comparing because the fields of a packed item may be
        // unaligned.
        std::memcpy(&x, &a.start, sizeof x);
        std::memcpy(&y, &b.start, sizeof y);
        return CompareDates(x, y) < 0;
    });
    return rows;
}

struct OverdueColumns {
    int starts[4] = {}, widths[4] = {};
};
// Headings and body both take their columns from here, so they always agree. The fractions 5/12,
// 3/12, 3/12 and 1/12 fill the line.
OverdueColumns OverdueLayout(PrintDc* dc, const QFont& font)
{
    OverdueColumns c;
    const double fractions[4] = {5.0 / 12, 1.0 / 4, 1.0 / 4, 1.0 / 12};
    ComputeReportColumns(4, dc, font, c.starts, c.widths, fractions);
    return c;
}

int OverdueCells(PrintDc* dc, int kind, const QFont* font, const OverdueColumns& c, const std::string (&texts)[4])
{
    for (int i = 0; i < 4; ++i) {
        // The tab is written for empty cells as well; without it the later cells would slide one
        // column to the left in RTF. The second heading line, with three empty cells before its
        // text, depends on this.
        if (i > 0 && RtfModeActive() && WriteRtfTabs(1) == 0) return 1;
        if (!texts[i].empty() || i == 3)
            if (PrintFormattedTextInColumn(font, dc, kind, texts[i], c.starts[i], c.widths[i] - 1,
                                           i == 3 ? kPrintAlignRight : kPrintAlignLeft))
                return 1;
    }
    return 0;
}

int OverdueTabs(PrintDc* dc, const QFont& font, const OverdueColumns& c)
{
    if (!RtfModeActive()) return 0;
    RtfTabStops stops{};
    // The first column starts the line and needs no stop. The next two are left-aligned at their
    // column's start, the last is right-aligned near its column's end for the number of days.
    stops.positions[0] = ColumnsToTwips(dc, &font, c.starts[1]);
    stops.positions[1] = ColumnsToTwips(dc, &font, c.starts[2]);
    stops.positions[2] = ColumnsToTwips(dc, &font, c.starts[3] + c.widths[3] - 2);
    stops.right[2] = true;
    return WriteRtfParagraphTabs(kRtfDefaultTab, 3, stops) ? 0 : 1;
}

int PrintOverdueHeadings(PrintDc* dc, int kind, const QFont& font, const QFont& boldUnderline)
{
    const OverdueColumns c = OverdueLayout(dc, font);
    if (OverdueTabs(dc, font, c)) return 1;
    if (RtfModeActive()) SetRtfFontForPrintKind(kind, true, true, false);
    const std::string first[4] = {Text(3202, "Sales Step"), Text(3766, "Started"), Text(3767, "Due"),
                                  Text(3768, "Days")};
    const std::string second[4] = {"", "", "", Text(3771, "Overdue")};
    const int failed = OverdueCells(dc, kind, &boldUnderline, c, first) || AdvancePrintLines(&font, dc, kind, 1) ||
                       OverdueCells(dc, kind, &boldUnderline, c, second);
    if (RtfModeActive()) SetRtfFontForPrintKind(kind, false, false, false);
    return failed || AdvancePrintLines(&font, dc, kind, 1);
}

// Takes the date's address: in a packed row it may sit unaligned.
std::string DateOf(const void* packed)
{
    CalendarDate date{};
    std::memcpy(&date, packed, sizeof date);
    char text[64] = {};
    FormatDate(date, text, 0);
    return text;
}

// Prints one block per opportunity with all its overdue steps. Blocks follow the earliest start
// date: with steps A on 1 March, B on 3 March and A on 5 March, A comes first with both of its
// steps, then B.
int PrintOverdueBody(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters)
{
    const OverdueReport& report = std::any_cast<const OverdueReport&>(parameters);
    const QFont bold = CreatePrintFont(kind, dc->device, true, false, false, 1.0);
    const OverdueColumns c = OverdueLayout(dc, font);
    std::vector<OverdueStepItem> rows = OverdueRows(report.today);
    // Marks the steps already printed within an earlier block, so a later step of the same
    // opportunity does not open a second one.
    std::vector<bool> printed(rows.size(), false);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (printed[i]) continue;
        const OverdueStepItem& first = rows[i];
        std::string entry, objective, team, factor, standing;
        GetOpportunityDisplayTexts(&entry, &objective, &team, &factor, &standing, first.identification,
                                   first.contactNumber);
        if (AdvancePrintLines(&bold, dc, kind, 1)) return 1;
        const std::string heading[5] = {entry, objective, Text(3769, "Sales team: ") + team, factor + ": " + standing,
                                        Text(3770, "Overdue steps:")};
        for (const std::string& line : heading)
            if (PrintTextLine(&font, dc, kind, line.c_str())) return 1;
        if (OverdueTabs(dc, font, c)) return 1;
        // Starting at i is enough, since any earlier step of this opportunity would already have
        // opened its block. The step at i matches itself, so each block has at least one line.
        for (size_t j = i; j < rows.size(); ++j) {
            const OverdueStepItem& row = rows[j];
            // An opportunity is recognised by all 24 bytes of its identification plus the contact
            // number; the identification alone could join different contacts.
            if (printed[j] || std::memcmp(row.identification, first.identification, 24) != 0 ||
                row.contactNumber != first.contactNumber)
                continue;
            printed[j] = true;
            std::string step;
            GetStepName(&step, row.step);
            const std::string cells[4] = {step, DateOf(&row.start), DateOf(&row.due), std::to_string(int32_t{row.daysOverdue})};
            if (OverdueCells(dc, kind, &font, c, cells) || AdvancePrintLines(&font, dc, kind, 1)) return 1;
        }
        if (!RtfModeActive() && AdvancePrintLines(&font, dc, kind, 1)) return 1;
        if (PrintDrawsNow()) {
            const QPen pen = CreatePrintPen(kind, 1);
            DrawHorizontalRule(dc, &pen);
        }
        if (AdvancePrintLines(&font, dc, kind, 1)) return 1;
    }
    return 0;
}

}  // namespace

// The overdue steps report gives false here, because it takes no date range and has a dialog of
// its own.
bool IsOpportunityDateRangeReport(int command) { return KindOf(command) != nullptr; }

// Splits the printable width among n columns, measured in characters of the font. starts and
// widths need room for n entries, and n must be at least 1 because starts[0] is always written.
void ComputeReportColumns(int n, PrintDc* dc, const QFont& font, int* starts, int* widths, const double* fractions)
{
    int left = 0, right = 0, top = 0, bottom = 0;
    GetPrintMargins(&left, &right, &top, &bottom);
    const int width = right - left;
    starts[0] = 0;
    for (int i = 0; i < n; ++i) {
        widths[i] = DeviceWidthToColumns(&font, dc, static_cast<int>(width * fractions[i]));
        // Each start adds up the widths after their conversion to characters, so columns adjoin
        // without gaps or overlap even when the conversion rounds.
        if (i + 1 < n) starts[i + 1] = starts[i] + widths[i];
    }
}

// Reads the entry without a lock into a buffer of its own. An empty identification or a failed
// read gives an empty text, so a report goes on with a blank name.
std::string GetEntryDisplayNameByKey(const char* id24, uint16_t contact)
{
    const std::string id = RecordText(id24, 24);
    if (id.empty()) return {};
    auto entry = std::make_unique<EntryRecord>();
    InitEntryRecord(entry.get());
    EntryKey key = MakeEntryKey(id.c_str(), contact);
    uint32_t length = sizeof *entry;
    if (GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &length, &key, 0, kNoLock, MainFileTable()) != 0) return {};
    char name[325] = {};
    FormatEntryName(entry.get(), name, 0);
    return name;
}

// Searches the option file for the record's reason number. Each call reads from the start of each
// kind, which is why the by-reason report asks only once per group.
std::string GetOpportunityReasonName(const OpportunityRecord& record)
{
    auto option = std::make_unique<OpportunityOptionRecord>();
    // Key 2 walks the reasons of the three closing kinds; the reason is the
    // option's number.
    for (uint16_t kind = 10; kind <= 12; ++kind) {
        // The rest of the key is zero, so the greater-or-equal read lands on the first option of
        // this kind. The walk ends at the first option of another kind or when a read fails.
        uint16_t key[8] = {kind};
        uint32_t length = sizeof *option;
        for (int read = GetRecord(rm::kGetGreaterOrEqual, kOpportunityOptionFile, option.get(), &length, key, 2, kNoLock,
                                  MainFileTable());
             read == 0 && option->kind == kind;
             read = GetRecord(rm::kGetNext, kOpportunityOptionFile, option.get(), &length, key, 2, kNoLock, MainFileTable())) {
            length = sizeof *option;
            if (static_cast<int32_t>(option->number) == record.Opportunity_Reason_Identification)
                return RecordText(option->name, sizeof option->name).substr(0, 79);
        }
    }
    return Text(3298, "(no reason)");
}

std::string GetOpportunityRangeName(const OpportunityRecord& record)
{
    return GetProbabilityRangeName(record.Opportunity_Probability_Of_Close, record.Opportunity_Status, record.long98)
        .substr(0, 79);
}

// Returns the probability or one of the negative codes. Without a strategy the stored value
// counts; a new opportunity, or one with no strategy chosen, is unrated; otherwise the analysis
// computes it, for which its library files must open.
int ReportCloseProbability(const OpportunityRecord& record)
{
    if (record.long98 == kNotUsingStrategy) return static_cast<int16_t>(record.Opportunity_Probability_Of_Close);
    if (record.Opportunity_Status == kOpportunityNew || record.long98 == kNoStrategyChosen) return kNotRated;
    OpportunityAnalysisSeams& seams = GetOpportunityAnalysisSeams();
    if (!seams.openStrategyLibraryFiles || !seams.openStrategyLibraryFiles()) return kNoFiles;
    // The analysis reads the current opportunity: it gets a copy for the moment.
    OpportunityRecord* current = CurrentOpportunity();
    // The current opportunity is put back before the library files are closed. Skipping that step
    // would leave the window's opportunity replaced by whichever record the report read last.
    auto saved = std::make_unique<OpportunityRecord>(*current);
    *current = record;
    const int probability = seams.computeCloseProbability
                                ? seams.computeCloseProbability(static_cast<int16_t>(record.Opportunity_Probability_Of_Close))
                                : kNotRead;
    *current = *saved;
    if (seams.closeStrategyLibraryFiles) seams.closeStrategyLibraryFiles();
    return probability;
}

// Returns the number of copies after success, 0 for an unknown command, or the first nonzero
// result of a print job, which also cancels the remaining copies.
int PrintOpportunityReport(HWND owner, int command, const DateRangePrintOptions& options)
{
    const ReportKind* kind = KindOf(command);
    if (!kind) return 0;
    Report report{kind, options.from, options.to};
    std::string title2;
    // The second title names the dates only when the range is limited; for an open range it stays
    // empty.
    if (!IsOpenDateRange(options.from, options.to)) {
        char from[64] = {}, to[64] = {}, line[400] = {};
        FormatDateText(from, options.from.year, options.from.month, options.from.day, 1);
        FormatDateText(to, options.to.year, options.to.month, options.to.day, 1);
        std::snprintf(line, sizeof line, Text(3208, "From %s to %s").c_str(), from, to);
        title2 = line;
    }
    // A count of 0 or less still prints one copy.
    const int copies = std::max(1, options.output.copies);
    for (int copy = 0; copy < copies; ++copy) {
        // The request holds only a pointer to this string, so it must live until RunPrintJob
        // returns. A fresh one per copy keeps a change made by one job from reaching the next.
        std::string path = options.output.rtfPath;
        PrintJobRequest request;
        request.mode = options.output.mode;
        request.rtfPath = &path;
        request.owner = owner;
        request.standardHeader = !options.output.noHeader;
        request.draft = options.output.draft;
        request.title1 = Text(kind->title, kind->titleText);
        request.title2 = title2;
        request.header = [](PrintDc* dc, int printKind, int, const QFont& font, const QFont&, const QFont& boldUnderline,
                            std::any& parameters) {
            return PrintHeadings(dc, printKind, font, boldUnderline, std::any_cast<const Report&>(parameters));
        };
        request.body = &PrintBody;
        request.parameters = report;
        if (const int result = RunPrintJob(std::move(request))) return result;
    }
    return copies;
}

int PrintOverdueStepsReport(HWND owner, const ReportOutput& output)
{
    // Taken once before the loop, so all copies carry the same date and judge the steps by the
    // same day, even when printing passes midnight.
    const CalendarDate today = GetTodayDate();
    char date[64] = {};
    FormatDateText(date, today.year, today.month, today.day, 1);
    const int copies = std::max(1, output.copies);
    for (int copy = 0; copy < copies; ++copy) {
        std::string path = output.rtfPath;
        PrintJobRequest request;
        request.mode = output.mode;
        request.rtfPath = &path;
        request.owner = owner;
        request.standardHeader = !output.noHeader;
        request.draft = output.draft;
        request.title1 = Text(3765, "Overdue Sales Steps");
        request.title2 = date;
        request.header = [](PrintDc* dc, int printKind, int, const QFont& font, const QFont&, const QFont& boldUnderline,
                            std::any&) { return PrintOverdueHeadings(dc, printKind, font, boldUnderline); };
        request.body = &PrintOverdueBody;
        request.parameters = OverdueReport{today};
        if (const int result = RunPrintJob(std::move(request))) return result;
    }
    return copies;
}

// Shows the dialog that fits the command and prints with its choices. A cancelled dialog and an
// unknown command both give 0.
int RunOpportunityReport(HWND owner, int command)
{
    if ((command & 0xFFFF) == kOverdueStepsReportCommand) {
        PrintCopiesOptions options;
        if (!RunPrintCopiesDialog(owner, &options, false)) return 0;
        return PrintOverdueStepsReport(owner, options.output);
    }
    if (!KindOf(command)) return 0;
    DateRangePrintOptions options;
    if (!RunDateRangePrintDialog(owner, &options)) return 0;
    return PrintOpportunityReport(owner, command, options);
}

void InstallOpportunityReports()
{
    OpportunityAnalysisSeams& seams = GetOpportunityAnalysisSeams();
    // The handler installed earlier is kept by value inside the new one and still receives the
    // commands not handled here; without one they give 0. Code that sets this seam afterwards must
    // chain in the same way, or these reports can no longer be reached through it.
    auto before = seams.runOpportunityReport;
    seams.runOpportunityReport = [before](HWND view, int command) {
        if (IsOpportunityDateRangeReport(command) || (command & 0xFFFF) == kOverdueStepsReportCommand)
            return RunOpportunityReport(view, command);
        if ((command & 0xFFFF) == kOpportunityDetailsCommand) return PrintOpportunityDetailsCommand(view);
        return before ? before(view, command) : 0;
    };
}
