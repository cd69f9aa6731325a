// The opportunity reports printed to RTF and PDF files: which opportunities they
// take, their range line, figures and summaries, and that they change no record.

#include <QProcess>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

#include "core/fields/date_text.h"
#include "core/text_store.h"
#include "data/extended_get.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/task_records.h"
#include "opportunities/records/opportunity_details_print.h"
#include "opportunities/records/opportunity_reports.h"
#include "opportunities/records/opportunity_setup_records.h"
#include "opportunities/records/opportunity_standings.h"
#include "opportunities/records/tests/opportunity_fixture.h"
#include "printing/print_job.h"
#include "printing/printer_device.h"

namespace opportunity_test {
namespace {

// Prints real files into a folder of its own and reads them back as text with the programs unrtf
// and pdftotext, which must be installed where the tests run. Tests then look for pieces of text
// and compare the opportunity file before and after printing.
class ReportsTest : public OpportunityTest {
protected:
    void SetUp() override
    {
        OpportunityTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(folder_.isValid());
        // Gives every print setup of the logged-in user the same font, paper and margins, so the
        // layout does not hang on what a new user record contains. It must follow the base SetUp,
        // whose LogIn fills this buffer.
        for (auto& s : UserRecordBuffer.user.printers) {
            std::snprintf(s.fontFace, sizeof s.fontFace, "Arial");
            s.fontPoints = 10;
            s.paperSize = 1;
            s.topMargin = s.bottomMargin = s.leftMargin = s.rightMargin = 50;
        }
        pdf_ = (folder_.path() + "/out.pdf").toStdString();
        // Sends printer output to a file, which Pdf reads afterwards.
        SetPrinterOutputFile(pdf_);
    }
    void TearDown() override
    {
        // The print job and the output file are global, so they are released before the base class
        // takes the rest down.
        SetPrinterOutputFile("");
        FreePrintJob();
        OpportunityTest::TearDown();
    }
    // Stores an opportunity in two steps: the shape carries what AddOpportunity knows, then
    // forecast, revenue and reason are set on a copy and written back. The leader is ANN and there
    // is no team.
    void Add(const char* id, uint16_t status, CalendarDate close, double forecast, int32_t strategy = kNotUsingStrategy,
             int16_t probability = 0, int32_t reason = 0, double revenue = 0)
    {
        // The id is given as the objective too, so a test finds the opportunity under one word
        // whichever of the two a report prints.
        AddOpportunity({id, status, 0, "ANN", strategy, static_cast<uint16_t>(probability), "ACME", "Acme Ltd", id, close});
        OpportunityRecord r = Stored(id);
        r.Opportunity_Forecast = forecast;
        r.Opportunity_Actual_Revenue = revenue;
        r.Opportunity_Reason_Identification = reason;
        char key[256] = {};
        uint32_t length = kOpportunityRecordSize;
        OpportunityRecord locked{};
        char readKey[26] = {};
        CopyTextField(readKey, 24, id);
        uint32_t readLength = kOpportunityRecordSize;
        // The copy read here is not used. The read is made to hold the record under a lock before
        // the update, which writes r.
        ASSERT_EQ(GetRecord(rm::kGetEqual, kOpportunityFile, &locked, &readLength, readKey, 1, kLockWait, Main()), 0);
        ASSERT_EQ(UpdateRecord(kOpportunityFile, &r, &length, key, 1, Main()), 0);
        UnlockAllRecords(kOpportunityFile);
    }
    // The report as unrtf reads it.
    std::string Rtf(int command, CalendarDate from, CalendarDate to)
    {
        // The return value 1 stands for the one file written. The method also refills rawRtf, so
        // checks on the raw text must come before the next call.
        DateRangePrintOptions options;
        options.output.mode = kPrintToRtfFile;
        options.output.rtfPath = (folder_.path() + "/report.rtf").toStdString();
        options.from = from;
        options.to = to;
        EXPECT_EQ(PrintOpportunityReport(HWND(), command, options), 1);
        const std::string path = options.output.rtfPath;
        std::ifstream in(path, std::ios::binary);
        std::stringstream raw;
        raw << in.rdbuf();
        rawRtf = raw.str();
        QProcess unrtf;
        unrtf.start("unrtf", {"--text", QString::fromStdString(path)});
        // Waits without a time limit; a program that could not be started gives false, and the
        // test fails here and not at some later text check.
        EXPECT_TRUE(unrtf.waitForFinished(-1));
        return unrtf.readAllStandardOutput().toStdString();
    }
    std::string Pdf(int command, CalendarDate from, CalendarDate to, int copies = 1)
    {
        DateRangePrintOptions options;
        options.output.mode = kPrintToPrinter;
        options.output.copies = copies;
        options.from = from;
        options.to = to;
        // On a printer the result is the number of copies, so two copies must give 2, unlike an
        // RTF file, which gives 1.
        EXPECT_EQ(PrintOpportunityReport(HWND(), command, options), copies);
        QProcess p;
        // The layout option keeps cells of one row on one line, and "-" sends the text to standard
        // output, where it is read.
        p.start("pdftotext", {"-layout", QString::fromStdString(pdf_), "-"});
        EXPECT_TRUE(p.waitForFinished(-1));
        return p.readAllStandardOutput().toStdString();
    }
    // Every record of file 16, byte for byte.
    std::vector<std::string> Records()
    {
        std::vector<std::string> all;
        auto record = std::make_unique<OpportunityRecord>();
        uint32_t length = kOpportunityRecordSize;
        for (int s = StepFirstRecord(kOpportunityFile, record.get(), &length, Main()); s == 0;
             s = StepNextRecord(kOpportunityFile, record.get(), &length, Main())) {
            // The whole record is copied, unused bytes included, so a report that touched any
            // field, or changed the order of the records, would make the comparison fail.
            all.emplace_back(reinterpret_cast<const char*>(record.get()), kOpportunityRecordSize);
            length = kOpportunityRecordSize;
        }
        return all;
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    QTemporaryDir folder_;
    // Set once in SetUp; each Pdf call prints to the same path.
    std::string pdf_;
    std::string rawRtf;  // the last RTF file as written: its page header holds the titles
};

// The first and the last day of the range used below. Records dated on exactly these days show
// that both bounds count as inside.
constexpr CalendarDate kMarch1{2025, 3, 1}, kMarch31{2025, 3, 31};

// Five opportunities, each for one rule: two on the bounds, one a day too late, one New in the
// middle and one already won. The forecast must take three of them and leave the file as it was.
TEST_F(ReportsTest, TheForecastTakesTheRangeWithItsBoundsAndWeighsByProbability)
{
    Add("ON-FIRST", kOpportunityInProgress, kMarch1, 1000, kNotUsingStrategy, 50);
    Add("ON-LAST", kOpportunityUpdated, kMarch31, 2000, 5);
    // One day past the upper bound, with a probability of its own, so that taking it would change
    // both totals.
    Add("APRIL", kOpportunityInProgress, {2025, 4, 1}, 4000, kNotUsingStrategy, 50);
    // Holds a stored probability of 80 but uses strategy 5, so the 80 must not count in the
    // weighted total.
    Add("NEW-ONE", kOpportunityNew, {2025, 3, 15}, 3000, 5, 80);
    Add("WON-ONE", kOpportunityWon, {2025, 3, 15}, 3000);
    const std::vector<std::string> before = Records();
    const std::string text = Rtf(kForecastReportCommand, kMarch1, kMarch31);
    EXPECT_TRUE(Has(rawRtf, "Opportunity Forecast"));
    // Looked for in the raw file, because the titles stand in the page header, which the converted
    // text need not contain.
    EXPECT_TRUE(Has(rawRtf, "Projected to close from")) << rawRtf;
    for (const char* id : {"ON-FIRST", "ON-LAST", "NEW-ONE"}) EXPECT_TRUE(Has(text, id)) << id;
    for (const char* id : {"APRIL", "WON-ONE"}) EXPECT_FALSE(Has(text, id)) << id;
    EXPECT_TRUE(Has(text, "50%"));
    // The New one is not rated (-4): 0 and no weight; the total weighs only the 50%.
    EXPECT_TRUE(Has(text, "0%"));
    // The plain total of the three taken: 1,000 + 2,000 + 3,000. APRIL or WON-ONE would raise it.
    EXPECT_TRUE(Has(text, "6,000.00")) << text;
    // The weighted total: 50% of 1,000 is 500, and the two that go by strategy add nothing.
    EXPECT_TRUE(Has(text, "500.00"));
    // What the total would be if the stored 80% were used: 500 + 80% of 3,000 = 2,900.
    EXPECT_FALSE(Has(text, "2,900.00"));
    EXPECT_EQ(Records(), before) << "a report changes no record";
    // The order is by close date.
    EXPECT_LT(text.find("ON-FIRST"), text.find("NEW-ONE"));
    // By date NEW-ONE (the 15th) comes before ON-LAST (the 31st), although it was stored after it,
    // so the order of storing cannot pass for the order by date.
    EXPECT_LT(text.find("NEW-ONE"), text.find("ON-LAST"));

    // The same report over all dates: the range line disappears and APRIL is taken. An upper end
    // one day short of the last already counts as a real range.
    CalendarDate from{}, to{};
    SetOpenDateRange(&from, &to);
    EXPECT_TRUE(IsOpenDateRange(from, to));
    EXPECT_FALSE(IsOpenDateRange(from, {9999, 12, 30}));
    const std::string open = Rtf(kForecastReportCommand, from, to);
    EXPECT_FALSE(Has(rawRtf, "Projected to close from"));
    EXPECT_TRUE(Has(open, "APRIL"));
    EXPECT_EQ(Records(), before);
}

// A report without matching opportunities still succeeds and prints its column headings, but no
// total line.
TEST_F(ReportsTest, AnEmptyRangePrintsTheHeadingsOnly)
{
    Add("ON-FIRST", kOpportunityInProgress, kMarch1, 1000);
    for (int command : {kForecastReportCommand, kWonReportCommand, kWonByReasonReportCommand}) {
        // The one stored opportunity closes in March 2025, well before this range.
        const std::string text = Rtf(command, {2026, 1, 1}, {2026, 1, 31});
        // The report by reason has a different first heading from the two that list single
        // opportunities.
        EXPECT_TRUE(Has(text, command == kWonByReasonReportCommand ? "Reason" : "Close Date")) << command;
        EXPECT_FALSE(Has(text, "Total")) << command;
        EXPECT_FALSE(Has(text, "ON-FIRST")) << command;
    }
}

// One won and two lost opportunities give three closed ones, the base for the ratios of both
// reports.
TEST_F(ReportsTest, ByReasonReportsCountTheirSubjectAndTheRatio)
{
    // Kind 10 is a reason for winning and 11 one for losing; the numbers made here are what the
    // opportunities store.
    const int32_t price = AddOpportunityOption(10, "Best price");
    const int32_t slow = AddOpportunityOption(11, "Too slow");
    // Forecast 100 and actual revenue 1,200 differ on purpose: the won report must show the
    // revenue.
    Add("WON-ONE", kOpportunityWon, kMarch1, 100, kNotUsingStrategy, 0, price, 1200);
    Add("LOST-ONE", kOpportunityLost, kMarch31, 700, kNotUsingStrategy, 0, slow);
    Add("LOST-TWO", kOpportunityLost, kMarch31, 300, kNotUsingStrategy, 0, slow);
    const std::vector<std::string> before = Records();
    const std::string won = Rtf(kWonByReasonReportCommand, kMarch1, kMarch31);
    EXPECT_TRUE(Has(won, "Best price"));
    EXPECT_FALSE(Has(won, "Too slow")) << "a reason without a won one prints no line";
    EXPECT_TRUE(Has(won, "1,200.00"));
    // One won out of three closed is 33.3%, printed as 33%.
    EXPECT_TRUE(Has(won, "33%")) << won;
    const std::string lost = Rtf(kLostByReasonReportCommand, kMarch1, kMarch31);
    EXPECT_TRUE(Has(lost, "Too slow"));
    // The lost report adds up the forecasts, 700 + 300, since a lost opportunity has no revenue
    // here.
    EXPECT_TRUE(Has(lost, "1,000.00"));
    // Two of three is 66.67%; the report cuts the fraction off and does not round up to 67%.
    EXPECT_TRUE(Has(lost, "66%"));
    // This report lists the single opportunities, each with its reason, where the one before it
    // gave a line per reason.
    const std::string closed = Rtf(kLostReportCommand, kMarch1, kMarch31);
    EXPECT_TRUE(Has(closed, "Reason: Too slow"));
    EXPECT_TRUE(Has(closed, "LOST-TWO"));
    EXPECT_FALSE(Has(closed, "WON-ONE"));
    EXPECT_EQ(Records(), before);
    // On paper, twice.
    const std::string paper = Pdf(kWonReportCommand, kMarch1, kMarch31, 2);
    EXPECT_TRUE(Has(paper, "Won Opportunities"));
    EXPECT_TRUE(Has(paper, "WON-ONE"));
    EXPECT_TRUE(Has(paper, "Reason: Best price"));
}

}  // namespace
}  // namespace opportunity_test

namespace opportunity_test {
namespace {

// Drives the range dialog twice with the same options: first by typing dates, where a wrong order
// is refused, then by choosing all dates.
TEST_F(ReportsTest, TheRangeDialogOffersTheMonthAllDatesAndRefusesAnInvertedRange)
{
    DateRangePrintOptions options;
    std::string offeredFrom;
    char first[64] = {}, second[64] = {};
    // The dates are formatted by the program itself, so the typed text suits whatever date format
    // is in force.
    FormatDate(CalendarDate{2025, 3, 1}, first, 0);
    FormatDate(CalendarDate{2025, 3, 2}, second, 0);
    {
        // The driver must exist before the dialog runs, because the call below does not return
        // until the dialog is closed.
        ScreenDriver driver({[&](HWND s) {
            // Read before anything is typed: field 113 is the start of the range and 115 its end.
            offeredFrom = GetDlgItemText(s, 113);
            SetDlgItemText(s, 113, second);
            SetDlgItemText(s, 115, first);
            // 2 March to 1 March is refused with a message, which the fixture's sink answers. The
            // dialog stays open, so the same step can correct the start and press OK again.
            ScreenDriver::Click(s, IDOK);
            EXPECT_TRUE(BoxShown("must not be greater"));
            // Start and end are now both 1 March: an equal pair is a valid range of one day.
            SetDlgItemText(s, 113, first);
            ScreenDriver::Click(s, IDOK);
        }});
        EXPECT_NE(RunDateRangePrintDialog(HWND(), &options), 0);
    }
    char month[64] = {};
    const CalendarDate today = GetTodayDate();
    // The expected offer is the first day of the current month, built from the program's own
    // notion of today.
    FormatDate(CalendarDate{today.year, today.month, 1}, month, 0);
    EXPECT_EQ(offeredFrom, month);
    EXPECT_EQ(CompareDates(options.from, CalendarDate{2025, 3, 1}), 0);
    EXPECT_EQ(CompareDates(options.to, CalendarDate{2025, 3, 1}), 0);
    // The dialog was not told where to print, so the printer is its default.
    EXPECT_EQ(options.output.mode, kPrintToPrinter);
    {
        ScreenDriver driver({[&](HWND s) {
            // Control 117 chooses all dates. The options still hold 1 March from the first run, so
            // the open range below must come from this click.
            ScreenDriver::Click(s, 117);
            ScreenDriver::Click(s, IDOK);
        }});
        EXPECT_NE(RunDateRangePrintDialog(HWND(), &options), 0);
    }
    EXPECT_TRUE(IsOpenDateRange(options.from, options.to));
}

}  // namespace
}  // namespace opportunity_test

namespace opportunity_test {
namespace {

// BANG has three overdue steps and must appear under a single heading; CALM has one step that is
// still ahead and must not appear.
TEST_F(ReportsTest, OverdueStepsPrintEachOpportunityOnceWithItsSteps)
{
    // Here the objective differs from the id, so that counting "Fleet renewal" counts headings.
    AddOpportunity({"BANG", kOpportunityInProgress, 0, "ANN", 0, 0, "ACME", "Acme Ltd", "Fleet renewal"});
    AddOpportunity({"CALM", kOpportunityInProgress, 0, "ANN", 0, 0, "BETA", "Beta plc", "Quiet deal"});
    const CalendarDate today = GetTodayDate();
    // Dates are counted from today, which keeps the expected days overdue the same whenever the
    // test runs. Negative numbers lie in the past.
    auto daysFrom = [&](int days) {
        CalendarDate date = today;
        AddDaysToCalendarDate(&date, days);
        return date;
    };
    // Writes the progress record of one step. The second date is the due date, daysAgo days back;
    // -3 puts it three days ahead.
    auto addStep = [&](const char* id, int32_t step, int daysAgo) {
        auto link = std::make_unique<OpportunityLinkRecord>();
        InitOpportunityLinkRecord(link.get());
        CopyTextField(link->linkedId, 24, id);
        link->long34 = step;
        link->linkKind = 2;
        OpportunityLinkFields::SetStatus(link.get(), 3338);
        // The start follows the step number: step 1 began 39 days ago, step 2 38 and step 3 37.
        // This gives the report an order to sort by.
        link->firstDateValue = daysFrom(-40 + step);
        link->secondDateValue = daysFrom(-daysAgo);
        char key[256] = {};
        uint32_t length = kOpportunityLinkRecordSize;
        ASSERT_EQ(InsertRecord(kOpportunityLinkFile, link.get(), &length, key, 1, Main()), 0);
    };
    addStep("BANG", 1, 9);
    addStep("BANG", 2, 5);
    addStep("BANG", 3, 1);
    addStep("CALM", 4, -3);  // not due yet
    const std::vector<std::string> before = Records();
    ReportOutput output;
    output.mode = kPrintToRtfFile;
    output.rtfPath = (folder_.path() + "/overdue.rtf").toStdString();
    // One file written, hence 1; the parent window is null.
    ASSERT_EQ(PrintOverdueStepsReport(HWND(), output), 1);
    QProcess unrtf;
    unrtf.start("unrtf", {"--text", QString::fromStdString(output.rtfPath)});
    ASSERT_TRUE(unrtf.waitForFinished(-1));
    const std::string text = unrtf.readAllStandardOutput().toStdString();
    size_t headings = 0;
    // Counts each occurrence by searching on from one character after the last find.
    for (size_t at = text.find("Fleet renewal"); at != std::string::npos; at = text.find("Fleet renewal", at + 1)) ++headings;
    EXPECT_EQ(headings, 1u) << text;
    EXPECT_FALSE(Has(text, "Quiet deal"));
    // The days overdue, one cell each, in the order of the steps' starts.
    std::vector<std::string> days;
    // Starts at the steps' heading, so that numbers in the part above are not collected.
    std::istringstream cells(text.substr(text.find("Overdue steps:")));
    for (std::string line; std::getline(cells, line);) {
        // On a blank line nothing is found, npos + 1 wraps to 0 and the whole line is erased.
        line.erase(line.find_last_not_of(" \t\r") + 1);
        line.erase(0, line.find_first_not_of(" \t"));
        // Keeps lines made of digits alone. Step names and dates with separators drop out, which
        // leaves the days overdue.
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) days.push_back(line);
    }
    EXPECT_EQ(days, (std::vector<std::string>{"9", "5", "1"})) << text;
    EXPECT_EQ(Records(), before);
}

}  // namespace
}  // namespace opportunity_test

namespace opportunity_test {
namespace {

// Prints the details of the opportunities in the list window and picks single values out of the
// text. The list must be loaded after the records are stored, as it does not follow the file by
// itself.
class DetailsTest : public ReportsTest {
protected:
    // Makes the stored entry private to another user.
    void MakePrivateTo(const char* id, uint16_t contact, const char* owner)
    {
        auto entry = std::make_unique<EntryRecord>();
        EntryKey key = MakeEntryKey(id, contact);
        uint32_t length = sizeof *entry;
        // Reads the entry under a lock, changes two fields and writes the same buffer back, so the
        // rest of the entry stays as stored.
        ASSERT_EQ(GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &length, &key, 0, kLockWait, Main()), 0);
        // The flag and the owner work together: with security on, an entry marked private is
        // hidden from users other than its owner.
        entry->privateFlag = 1;
        CopyTextField(entry->owner, kOwnerFieldSize, owner);
        char updateKey[256] = {};
        length = sizeof *entry;
        ASSERT_EQ(UpdateRecord(kEntryFile, entry.get(), &length, updateKey, 0, Main()), 0);
        UnlockAllRecords(kEntryFile);
    }
    // Works on a copy of the options and sets just the output, so a test may pass the same options
    // again. What is printed comes from the list: the marked rows if there are any.
    std::string Print(const DetailPrintOptions& options)
    {
        // The scope question, when asked, is answered with its default.
        ScreenDriver driver({[](HWND s) { ScreenDriver::Click(s, IDOK); }});
        DetailPrintOptions rtf = options;
        rtf.output.mode = kPrintToRtfFile;
        rtf.output.rtfPath = (folder_.path() + "/details.rtf").toStdString();
        EXPECT_EQ(PrintOpportunityDetails(HWND(), list, rtf), 1);
        QProcess unrtf;
        unrtf.start("unrtf", {"--text", QString::fromStdString(rtf.output.rtfPath)});
        EXPECT_TRUE(unrtf.waitForFinished(-1));
        return unrtf.readAllStandardOutput().toStdString();
    }
    // The value printed after a label: the rest of the label's line, or the next
    // line when unrtf put the tabbed value there.
    static std::string After(const std::string& text, const std::string& label)
    {
        std::istringstream lines(text);
        auto trim = [](std::string value) {
            // Trims both ends. A value of blanks alone becomes empty here, and the next step
            // leaves it so.
            value.erase(0, value.find_first_not_of(" \t"));
            value.erase(value.find_last_not_of(" \t\r") + 1);
            return value;
        };
        for (std::string line; std::getline(lines, line);) {
            // Finding the label from position 0 backwards is a test for "begins with".
            if (line.rfind(label, 0) != 0) continue;
            const std::string rest = line.substr(label.size());
            // Passes over lines where the label is just the start of a longer text: for "Status",
            // a line "Status report" leaves " report", which has no tab in front.
            if (!rest.empty() && rest[0] != '\t' && !trim(rest).empty()) continue;
            if (!trim(rest).empty()) return trim(rest);
            // If there is no further line, next stays empty and so does the result.
            std::string next;
            std::getline(lines, next);
            return trim(next);
        }
        // Keeps a label that is missing apart from one whose value is empty, which gives "".
        return "<none>";
    }
};

// Checks how status, strategy and rating are worded for an opportunity without a strategy and for
// one whose strategy is still to be chosen.
TEST_F(DetailsTest, FieldTextsFollowStatusAndStrategyAndHiddenEntriesStayUnnamed)
{
    Add("UPDATED-ONE", kOpportunityUpdated, kMarch1, 1000, kNotUsingStrategy, 35);
    LoadOpportunityList(list, kMaskAll, false);
    DetailPrintOptions options;
    std::string text = Print(options);
    EXPECT_TRUE(Has(text, "UPDATED-ONE")) << text;
    EXPECT_EQ(After(text, "Status"), "") << "Updated prints an empty status:\n" << text;
    EXPECT_EQ(After(text, "Strategy"), "(not using a strategy)") << text;
    EXPECT_TRUE(Has(After(text, "Rating"), "(35%)")) << "the stored probability";

    // Strategy 0: text 2471 and no number.
    AddOpportunity({"CHOOSING", kOpportunityInProgress, 0, "ANN", kNoStrategyChosen, 60});
    LoadOpportunityList(list, kMaskAll, false);
    // Marks the second opportunity, which narrows the next print to it.
    SelectRow("CHOOSING", true);
    text = Print(options);
    EXPECT_EQ(After(text, "Strategy"), "(choose a strategy)") << text;
    // A probability of 60 is stored, but without a chosen strategy there is no rating to show, so
    // no percentage may follow.
    EXPECT_FALSE(Has(After(text, "Rating"), "%)")) << text;
    EXPECT_FALSE(Has(text, "UPDATED-ONE")) << "only the marked one";
}

// The same competitor is printed twice, first visible and then private to another user.
TEST_F(DetailsTest, CompetitorsAreNamedOnlyWhenTheUserMaySeeThem)
{
    Add("LOST-DEAL", kOpportunityLost, kMarch1, 1000);
    // Kind 8 is a competitor link; its entry, BETA, is what the report has to turn into a name.
    AddLink("LOST-DEAL", 8, 11, "BETA");
    LoadOpportunityList(list, kMaskAll, false);
    DetailPrintOptions options;
    // Option 2 asks for the competitors.
    options.options[2] = true;
    std::string text = Print(options);
    EXPECT_TRUE(Has(text, "Competitors of LOST-DEAL"));
    EXPECT_TRUE(Has(text, "Beta plc")) << text;
    // BETA made private to BOB: ANN sees a neutral text.
    ASSERT_NO_FATAL_FAILURE(MakePrivateTo("BETA", 0, "BOB"));
    // Security is on just for this print. The fixture normally has it off, and then privacy would
    // not be applied.
    SecurityOn = 1;
    text = Print(options);
    SecurityOn = 0;
    EXPECT_FALSE(Has(text, "Beta plc")) << text;
    EXPECT_TRUE(Has(text, "(not available)"));
}

}  // namespace
}  // namespace opportunity_test

namespace opportunity_test {
namespace {

// Sets up a strategy with two steps, two factors and a role, gives the opportunity progress on
// some of them, and checks the order, points and warnings printed for each.
TEST_F(DetailsTest, StepsAndFactorsPrintWithTheOpportunitysProgressAndStandings)
{
    const DataFileNumber files[] = {kStepFile, kStrategyStepLinkFile, kStrategyFile, kFactorRoleFile,
                                    kStrategyFactorRoleLinkFile, kStandingFile, kStandingLinkFile};
    // The setup files are opened by the test itself and closed right after printing, before the
    // checks, so that a check which ends the test early leaves none of them open.
    for (DataFileNumber file : files) ASSERT_EQ(OpenDataFile(file, 0, "", 0, Main(), 0), 0);
    // Makes a named setup record and returns its number, by which the links below refer to it.
    auto make = [](SetupKind kind, const char* name) {
        int32_t number = 0;
        EXPECT_EQ(NewSetupRecord(kind, name, &number), 0) << name;
        return number;
    };
    const int32_t strategy = make(SetupKind::kStrategy, "Direct");
    const int32_t qualify = make(SetupKind::kStep, "Qualify");
    const int32_t propose = make(SetupKind::kStep, "Propose");
    ASSERT_EQ(AddStepToStrategy(strategy, qualify, nullptr), 0);
    ASSERT_EQ(AddStepToStrategy(strategy, propose, nullptr), 0);
    const int32_t budget = make(SetupKind::kFactor, "Budget fit");
    ASSERT_EQ(AddStrategyFactorRole(strategy, budget, SetupKind::kFactor), 0);
    // A weight is the most points a factor can bring; its standing decides what share of them
    // counts. "Access to buyer" gets neither weight nor standing.
    ASSERT_EQ(SetStrategyFactorRoleWeight(strategy, budget, 30), 0);
    const int32_t unrated = make(SetupKind::kFactor, "Access to buyer");
    ASSERT_EQ(AddStrategyFactorRole(strategy, unrated, SetupKind::kFactor), 0);
    int32_t fair = 0;
    // Fair is worth 40 of 100, so the budget factor earns 30 * 40 / 100 = 12 points.
    ASSERT_EQ(AddStanding(budget, kFactorStandingKind, "Fair", 40, &fair), 0);
    const int32_t buyer = make(SetupKind::kRole, "Buyer");
    ASSERT_EQ(AddStrategyFactorRole(strategy, buyer, SetupKind::kRole), 0);
    ASSERT_EQ(SetStrategyFactorRoleWeight(strategy, buyer, 50), 0);
    int32_t keen = 0;
    // Keen is worth 80, which gives the role 50 * 80 / 100 = 40 points.
    ASSERT_EQ(AddStanding(buyer, kRoleStandingKind, "Keen", 80, &keen), 0);

    Add("STEPPED", kOpportunityInProgress, kMarch1, 1000, strategy);
    // Qualify has its progress record; Propose has none.
    auto link = std::make_unique<OpportunityLinkRecord>();
    // One buffer serves four records in turn. Initialising it before each clears the last one's
    // status, standing and text, which would otherwise be stored again.
    InitOpportunityLinkRecord(link.get());
    CopyTextField(link->linkedId, 24, "STEPPED");
    link->long34 = qualify;
    // The kind decides what long34 refers to: 2 is a step, 3 a factor, 4 a role and 13 a contact
    // of a role.
    link->linkKind = 2;
    OpportunityLinkFields::SetStatus(link.get(), 3342);
    // Durations are kept in seconds: 3 * 86400 prints as "3.00 Days".
    OpportunityLinkFields::SetDuration(link.get(), 3 * 86400);
    CopyTextField(link->text, sizeof link->text, "Met the buyer");
    char key[256] = {};
    uint32_t length = kOpportunityLinkRecordSize;
    ASSERT_EQ(InsertRecord(kOpportunityLinkFile, link.get(), &length, key, 1, Main()), 0);
    InitOpportunityLinkRecord(link.get());
    CopyTextField(link->linkedId, 24, "STEPPED");
    link->long34 = budget;
    link->linkKind = 3;
    OpportunityLinkFields::SetStanding(link.get(), fair);
    // The insert gets the length by pointer, so it is set afresh for each record.
    length = kOpportunityLinkRecordSize;
    ASSERT_EQ(InsertRecord(kOpportunityLinkFile, link.get(), &length, key, 1, Main()), 0);
    // The buyer holds "Keen" and has one contact, ACME.
    InitOpportunityLinkRecord(link.get());
    CopyTextField(link->linkedId, 24, "STEPPED");
    link->long34 = buyer;
    link->linkKind = 4;
    OpportunityLinkFields::SetStanding(link.get(), keen);
    length = kOpportunityLinkRecordSize;
    ASSERT_EQ(InsertRecord(kOpportunityLinkFile, link.get(), &length, key, 1, Main()), 0);
    InitOpportunityLinkRecord(link.get());
    CopyTextField(link->linkedId, 24, "STEPPED");
    link->long34 = buyer;
    // For a role's contact this is the number that tells it from other contacts of the same role.
    link->long38 = 1;
    link->linkKind = 13;
    CopyTextField(reinterpret_cast<char*>(link->unused44), 24, "ACME");
    CopyTextField(link->text, sizeof link->text, "Signs the orders");
    length = kOpportunityLinkRecordSize;
    ASSERT_EQ(InsertRecord(kOpportunityLinkFile, link.get(), &length, key, 1, Main()), 0);
    LoadOpportunityList(list, kMaskAll, false);

    DetailPrintOptions options;
    // Options 3, 4 and 5 together ask for steps, factors and roles.
    options.options[3] = true;
    options.options[4] = true;
    options.options[5] = true;
    const std::vector<std::string> before = Records();
    const std::string text = Print(options);
    // Printing is done, and the checks below work on the text alone.
    for (DataFileNumber file : files) CloseDataFile(file, Main());
    EXPECT_TRUE(Has(text, "Sales Steps of STEPPED")) << text;
    // The strategy took Qualify first; by name Propose would come first, so this cannot be an
    // alphabetical order.
    EXPECT_LT(text.find("Qualify"), text.find("Propose")) << "steps in strategy order";
    EXPECT_TRUE(Has(text, "Met the buyer"));
    EXPECT_TRUE(Has(text, "3.00 Days")) << text;
    // Propose without progress: not started, and at least a day.
    const std::string propose_part = text.substr(text.find("Propose"));
    // Cut off where the factors begin, so that a match further down does not count for this step.
    EXPECT_TRUE(Has(propose_part.substr(0, propose_part.find("Factors of")), "Not Started")) << text;
    EXPECT_TRUE(Has(propose_part.substr(0, propose_part.find("Factors of")), "1.00 Day")) << text;
    // Weight 30, standing value 40: 12 points, below half the weight.
    EXPECT_TRUE(Has(text, "Factors of STEPPED"));
    // Budget fit was made first, so this order must come from the names.
    EXPECT_LT(text.find("Access to buyer"), text.find("Budget fit")) << "factors by name";
    const std::string budget_part = text.substr(text.find("Budget fit"));
    EXPECT_TRUE(Has(budget_part, "Fair")) << text;
    EXPECT_TRUE(Has(budget_part, "Points: 12 of 30")) << text;
    // Half of 30 is 15, and 12 lies below it.
    EXPECT_TRUE(Has(budget_part, "Needs attention")) << text;
    // The part from this factor's name up to the next one's, so that Budget fit's warning cannot
    // be taken for its own.
    const std::string unrated_part = text.substr(text.find("Access to buyer"), text.find("Budget fit") - text.find("Access to buyer"));
    EXPECT_TRUE(Has(unrated_part, "(no standing)")) << text;
    EXPECT_TRUE(Has(unrated_part, "Needs attention")) << "no standing warns";
    // The role: weight 50, standing 80, no roles factor (100): 40 points, no warning.
    ASSERT_NE(text.find("Roles of STEPPED"), std::string::npos) << text;
    // Runs to the end of the text, the roles being the last section asked for.
    const std::string roles_part = text.substr(text.find("Roles of STEPPED"));
    EXPECT_TRUE(Has(roles_part, "Keen")) << text;
    EXPECT_TRUE(Has(roles_part, "Points: 40 of 50")) << text;
    // 40 points are above half of 50.
    EXPECT_FALSE(Has(roles_part, "Needs attention")) << text;
    EXPECT_LT(roles_part.find("Buyer"), roles_part.find("Acme")) << "the standing before the contacts";
    EXPECT_TRUE(Has(roles_part, "Signs the orders")) << text;
    EXPECT_EQ(Records(), before);
}

}  // namespace
}  // namespace opportunity_test

namespace opportunity_test {
namespace {

// Three activities cover the three cases: one with an assignment and a task, one with an
// assignment alone and one with neither. The text shown comes from the task first, then the
// assignment, then the activity itself.
TEST_F(DetailsTest, ActivitiesPrintTheirAssignmentOrTaskAndTheFieldsAreTheOpportunitysOwn)
{
    const DataFileNumber files[] = {kStepFile, kStrategyStepLinkFile, kStrategyFile, kFactorRoleFile,
                                    kStrategyFactorRoleLinkFile, kStandingFile, kStandingLinkFile,
                                    kStepActivityLinkFile, kActivityFile};
    for (DataFileNumber file : files) ASSERT_EQ(OpenDataFile(file, 0, "", 0, Main(), 0), 0);
    auto make = [](SetupKind kind, const char* name) {
        int32_t number = 0;
        EXPECT_EQ(NewSetupRecord(kind, name, &number), 0) << name;
        return number;
    };
    // Makes an activity, fills in its defaults and links it to its step. These defaults are
    // printed when the opportunity has no assignment for it.
    auto activity = [&](int32_t step, const char* name, const char* code, uint32_t duration, const char* text) {
        const int32_t number = make(SetupKind::kActivity, name);
        ActivityFields fields;
        fields.taskText = text;
        fields.code = code;
        fields.duration = duration;
        fields.cost = 25;
        bool saved = false;
        EXPECT_EQ(SaveActivity(number, fields, &saved), 0);
        EXPECT_EQ(AddActivityToStepLink(step, number), 0);
        return number;
    };
    const int32_t strategy = make(SetupKind::kStrategy, "Direct");
    const int32_t qualify = make(SetupKind::kStep, "Qualify");
    const int32_t propose = make(SetupKind::kStep, "Propose");
    ASSERT_EQ(AddStepToStrategy(strategy, qualify, nullptr), 0);
    ASSERT_EQ(AddStepToStrategy(strategy, propose, nullptr), 0);
    const int32_t buyer = make(SetupKind::kRole, "Buyer");
    ASSERT_EQ(AddStrategyFactorRole(strategy, buyer, SetupKind::kRole), 0);
    // Propose's activity is linked first: the rows still follow the steps' order.
    const int32_t followUp = activity(propose, "Follow up", "", 86400, "Ring back");
    // Its number is kept, because the assignment, the role and the task below all refer to this
    // activity.
    const int32_t call = activity(qualify, "Call buyer", "CAL", 86400, "Call the buyer");
    // The number is not kept: nothing is assigned, so this one must print from its own defaults.
    activity(qualify, "Send brochure", "BRO", 2 * 86400, "Mail the brochure");
    // Team 7 matters here, as the assignee is a member number that is looked up within the
    // opportunity's team.
    AddOpportunity({"ACTIVE", kOpportunityInProgress, 7, "ANN", strategy});

    // Stores a kind 1 link, the opportunity's own copy of an activity; step and activity number
    // together say which one it belongs to.
    auto assign = [&](int32_t step, int32_t number, uint16_t status, int16_t member, uint32_t duration,
                      const char* text) {
        auto link = std::make_unique<OpportunityLinkRecord>();
        InitOpportunityLinkRecord(link.get());
        CopyTextField(link->linkedId, 24, "ACTIVE");
        link->long34 = step;
        link->long38 = number;
        link->linkKind = 1;
        OpportunityLinkFields::SetStatus(link.get(), status);
        // Member 2 of team 7 is CAROL. With 0 no member is named, and the leader, ANN, is printed.
        OpportunityLinkFields::SetAssignee(link.get(), member);
        OpportunityLinkFields::SetDuration(link.get(), duration);
        OpportunityLinkFields::SetValue(link.get(), 40);
        CopyTextField(link->text, sizeof link->text, text);
        // The call alone gets a role, and 5 names which of the role's contacts is meant; the
        // contact stored below carries the same 5 in long38.
        if (number == call) {
            OpportunityLinkFields::SetRole(link.get(), buyer);
            OpportunityLinkFields::SetStanding(link.get(), 5);  // the word of the role contact's stamp
        }
        char key[256] = {};
        uint32_t length = kOpportunityLinkRecordSize;
        ASSERT_EQ(InsertRecord(kOpportunityLinkFile, link.get(), &length, key, 1, Main()), 0);
    };
    // The call has its task (whose texts win) and CAROL (member 2); the follow-up
    // has no task, no code and no duration, and falls to the leader.
    assign(qualify, call, 3677, 2, 7200, "assignment text");
    // The duration 0 must print as "(none)", although the activity itself holds a day: an existing
    // assignment takes the place of the defaults.
    assign(propose, followUp, 3676, 0, 0, "Ring back soon");
    // The buyer's contact: ACME's contact 1 under the stamp the call names.
    {
        auto contact = std::make_unique<OpportunityLinkRecord>();
        InitOpportunityLinkRecord(contact.get());
        CopyTextField(contact->linkedId, 24, "ACTIVE");
        contact->long34 = buyer;
        contact->long38 = 5;
        contact->linkKind = 13;
        CopyTextField(reinterpret_cast<char*>(contact->unused44), 24, "ACME");
        const uint16_t number = 1;
        // The contact number follows the 24-byte entry id in the same area. Number 1 is Ada Acme;
        // 0 would be the company itself.
        std::memcpy(contact->unused44 + 24, &number, sizeof number);
        char key[256] = {};
        uint32_t length = kOpportunityLinkRecordSize;
        ASSERT_EQ(InsertRecord(kOpportunityLinkFile, contact.get(), &length, key, 1, Main()), 0);
    }
    InitTaskRecord(&TaskBuffer);
    CopyTextField(TaskBuffer.owner, kOwnerFieldSize, "CAROL");
    // These three fields tie the task to the opportunity, the step and the activity; all must
    // match the assignment of the call for its date and text to be printed.
    CopyTextField(TaskBuffer.linkText, sizeof TaskBuffer.linkText, "ACTIVE");
    TaskBuffer.linkLong100 = qualify;
    TaskBuffer.linkLong104 = call;
    // Date, time, code and text differ from the activity's own, so the report shows which source
    // it used.
    TaskBuffer.taskDateValue = CalendarDate{2025, 3, 12};
    TaskBuffer.taskTimeValue = ClockTime{14, 30, 0};
    CopyTextField(TaskBuffer.code, sizeof TaskBuffer.code, "PHN");
    CopyTextField(TaskBuffer.text, sizeof TaskBuffer.text, "Phone Ada about the offer");
    {
        char key[256] = {};
        uint32_t length = kTaskRecordSize;
        ASSERT_EQ(InsertRecord(kTaskFile, &TaskBuffer, &length, key, 0, Main()), 0);
    }
    // A field value of the opportunity, and one of its client entry that is not its own.
    DefinitionRecord definition;
    InitDefinitionRecord(&definition);
    CopyTextField(definition.name, sizeof definition.name, "Region");
    // The shift comes before the or: 3 * 256 + 40 = 808, with 3 in the high byte and 40 in the low
    // one.
    definition.valueFormat = 3 << 8 | 40;
    // The same flag as kOpportunityFields, so the field belongs to opportunities.
    definition.appliesTo = 0x8000;
    definition.word20 = 1;
    // Must come before the values are stored, as they take the field number given here.
    ASSERT_EQ(InsertNewFieldDefinition(&definition), 0);
    // Both values lie in the same file under the same field and differ in the id alone, ACTIVE
    // against its client ACME.
    for (const auto& [id, text] : {std::pair{"ACTIVE", "North"}, std::pair{"ACME", "Coastal"}}) {
        FieldValueRecord value;
        InitFieldValueRecord(kTextFieldValue, &value);
        value.entry = MakeEntryKey(id, 0);
        value.fieldNumber = definition.fieldNumber;
        CopyTextField(value.textValue, sizeof value.textValue, text);
        char key[256] = {};
        uint32_t length = kFieldValueRecordSize;
        ASSERT_EQ(InsertRecord(kFieldValueFile, &value, &length, key, 0, Main()), 0);
    }
    LoadOpportunityList(list, kMaskAll, false);

    DetailPrintOptions options;
    // Options 1, 4 and 6 ask for the fields, the steps and the activities.
    options.options[1] = true;
    options.options[4] = true;
    options.options[6] = true;
    const std::vector<std::string> before = Records();
    std::string text = Print(options);
    const size_t fields = text.find("User-Defined Fields of ACTIVE");
    const size_t steps = text.find("Sales Steps of ACTIVE");
    const size_t activities = text.find("Activities of ACTIVE");
    // Stops the test here if a heading is absent, since its position is used to cut the text
    // below.
    ASSERT_NE(fields, std::string::npos) << text;
    ASSERT_NE(activities, std::string::npos) << text;
    EXPECT_LT(fields, steps) << "fields, then steps, then activities";
    EXPECT_LT(steps, activities);
    const std::string fieldPart = text.substr(fields, steps - fields);
    EXPECT_TRUE(Has(fieldPart, "Region")) << text;
    EXPECT_TRUE(Has(fieldPart, "North")) << text;
    EXPECT_FALSE(Has(text, "Coastal")) << "the client entry's value";

    // From the activities' heading to the end, so that the step names in the section before do not
    // disturb the order checks.
    const std::string part = text.substr(activities);
    EXPECT_LT(part.find("Qualify"), part.find("Propose")) << part;
    EXPECT_LT(part.find("Phone Ada"), part.find("Ring back")) << "rows by their steps' order";
    // The call: its task's date, time, text and code, its contact and role, its member.
    char date[64] = {};
    // Builds the expected date in the program's own format, the same day as the task's.
    FormatDateText(date, 2025, 3, 12, 0);
    EXPECT_TRUE(Has(part, date)) << part;
    EXPECT_TRUE(Has(part, "Code: PHN")) << part;
    EXPECT_FALSE(Has(part, "assignment text")) << "the task's text wins";
    EXPECT_TRUE(Has(part, "Contact: Ada Acme")) << part;
    EXPECT_TRUE(Has(part, "(Buyer)")) << part;
    EXPECT_TRUE(Has(part, "Assigned to CAROL")) << part;
    // The assignment's 7200 seconds are two hours; the activity's own default would be a day.
    EXPECT_TRUE(Has(part, "2.00 Hours")) << part;
    // The brochure has no assignment: its own code and duration, no task.
    const std::string brochure = part.substr(part.find("Mail the brochure"));
    // The short cuts keep each check close to the start of its row, so that codes or durations of
    // later rows do not match.
    EXPECT_TRUE(Has(brochure.substr(0, 120), "Code: BRO")) << part;
    EXPECT_TRUE(Has(brochure.substr(0, 120), "2.00 Days")) << part;
    // The assignment alone makes no task: without a task record the row says so.
    EXPECT_TRUE(Has(brochure.substr(0, 160), "No task")) << part;
    // The follow-up: no code, no duration, the leader's name.
    const std::string follow = part.substr(part.find("Ring back"));
    EXPECT_TRUE(Has(follow.substr(0, 160), "Code: ---")) << part;
    EXPECT_TRUE(Has(follow.substr(0, 160), "(none)")) << part;
    // The opportunity's leader stands in for the member that was not given.
    EXPECT_TRUE(Has(follow.substr(0, 200), "No task - Assigned to ANN")) << part;

    // A role contact the user may not see is not named.
    ASSERT_NO_FATAL_FAILURE(MakePrivateTo("ACME", 1, "BOB"));
    // The contact of the call now belongs to BOB, so ANN may not see it.
    SecurityOn = 1;
    text = Print(options);
    SecurityOn = 0;
    // Closed after the second print, which still reads the setup files.
    for (DataFileNumber file : files) CloseDataFile(file, Main());
    EXPECT_FALSE(Has(text, "Ada Acme")) << text;
    // The role stays visible: the name of the contact is hidden, not the part it plays in the
    // deal.
    EXPECT_TRUE(Has(text, "Contact: (not available) (Buyer)")) << text;
    EXPECT_EQ(Records(), before);
}

}  // namespace
}  // namespace opportunity_test
