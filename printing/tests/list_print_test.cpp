#include "list_print_fixture.h"

#include <QRegularExpression>

#include "printing/print_helpers.h"

namespace {

// Every "Row nnnn" in the order the text holds them.
std::vector<int> RowNumbers(const std::string& text) {
    std::vector<int> numbers;
    const QRegularExpression row("Row (\\d{4})/0");
    auto it = row.globalMatch(QString::fromStdString(text));
    while (it.hasNext()) numbers.push_back(it.next().captured(1).toInt());
    return numbers;
}

std::string Joined(const std::vector<std::string>& pages) {
    std::string all;
    for (const std::string& page : pages) all += page;
    return all;
}

}  // namespace

TEST_F(ListPrintFixture, AThousandRowsPrintedToPdfReadBackEveryRowInOrderUnderTheHeadings) {
    std::vector<std::string> rows;
    for (int i = 1; i <= 1000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Row %04d", i);
        rows.push_back(name);
    }
    MakeList({{20, "Name"}, {40, "City"}}, rows);
    ASSERT_EQ(RunPrintJob(ListJob(kPrintToPrinter, Parameters())), 0);
    const std::vector<std::string> pages = PdfPages();
    ASSERT_GT(pages.size(), 10u);
    std::vector<int> expected(1000);
    for (int i = 0; i < 1000; ++i) expected[i] = i + 1;
    EXPECT_EQ(RowNumbers(Joined(pages)), expected);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        EXPECT_NE(pages[p].find("Name"), std::string::npos) << "page " << p + 1;
        EXPECT_NE(pages[p].find("City"), std::string::npos) << "page " << p + 1;
    }
}

// Which rows a list print takes: marked rows whatever the scope; otherwise all of
// them, or the current one when the scope says so.
TEST_F(ListPrintFixture, TheRowsPrintedFollowTheMarksAndThePrintScope) {
    struct Case {
        const char* what;
        std::vector<int> marked;
        int currentOnly;
        std::vector<int> printed;
    } cases[] = {
        {"no marks, all entries", {}, 0, {1, 2, 3, 4}},
        {"no marks, current entry", {}, 1, {3}},
        {"marks, all entries", {1, 4}, 0, {1, 4}},
        {"marks, current entry", {2, 4}, 1, {2, 4}},
    };
    for (const Case& c : cases) {
        MakeList({{20, "Name"}}, {"Row 0001", "Row 0002", "Row 0003", "Row 0004"});
        Mark({});
        for (int m : c.marked) Mark({m - 1});
        MakeCurrent(2);
        PrintCurrentEntryOnly = c.currentOnly;
        rtfPath = RtfFile();
        ASSERT_EQ(RunPrintJob(ListJob(kPrintToRtfFile, Parameters())), 0) << c.what;
        EXPECT_EQ(RowNumbers(ReadFile(RtfFile())), c.printed) << c.what;
        TearDown();
        SetUp();
    }
}

TEST_F(ListPrintFixture, RowsAreRtfTableRowsAfterAHeaderRowOfTheHeadings) {
    MakeList({{20, "Name"}, {40, "City"}}, {"Row 0001", "Row 0002"});
    rtfPath = RtfFile();
    ASSERT_EQ(RunPrintJob(ListJob(kPrintToRtfFile, Parameters())), 0);
    const std::string rtf = ReadFile(RtfFile());
    const auto header = rtf.find("\\trhdr");
    ASSERT_NE(header, std::string::npos);
    EXPECT_LT(header, rtf.find("Name\\cell"));
    EXPECT_LT(rtf.find("Name\\cell"), rtf.find("City\\cell"));
    EXPECT_LT(rtf.find("City\\cell"), rtf.find("Row 0001/0\\cell"));
    EXPECT_LT(rtf.find("Row 0001/1\\cell"), rtf.find("Row 0002/0\\cell"));
    // One \row per row, the header row included.
    int rowEnds = 0;
    for (auto at = rtf.find("\\row"); at != std::string::npos; at = rtf.find("\\row", at + 1))
        if (rtf.compare(at, 5, "\\rowd") != 0) ++rowEnds;
    EXPECT_EQ(rowEnds, 3);
}

TEST_F(ListPrintFixture, AColumnNoWiderThanTheOneBeforeItPrintsNothing) {
    MakeList({{20, "Name"}, {20, "Hidden"}, {40, "City"}}, {"Row 0001"});
    ASSERT_EQ(RunPrintJob(ListJob(kPrintToPrinter, Parameters())), 0);
    const std::string text = Joined(PdfPages());
    EXPECT_NE(text.find("Row 0001/2"), std::string::npos);
    EXPECT_EQ(text.find("Row 0001/1"), std::string::npos);
    EXPECT_EQ(text.find("Hidden"), std::string::npos);
}

TEST_F(ListPrintFixture, TheLastColumnIsLeftOutWhileTheCallerAsks) {
    MakeList({{20, "Name"}, {40, "City"}}, {"Row 0001"});
    ListPrintOmitLastColumn = true;
    const int result = RunPrintJob(ListJob(kPrintToPrinter, Parameters()));
    ListPrintOmitLastColumn = false;
    ASSERT_EQ(result, 0);
    const std::string text = Joined(PdfPages());
    EXPECT_NE(text.find("Row 0001/0"), std::string::npos);
    EXPECT_EQ(text.find("City"), std::string::npos);
    EXPECT_EQ(text.find("Row 0001/1"), std::string::npos);
}

TEST_F(ListPrintFixture, OnlyTheAddressBookAndContactsListsPrintTotals) {
    MakeList({{20, "Name"}, {40, "Amount"}}, {"Row 0001"});
    ASSERT_EQ(RunPrintJob(ListJob(kPrintToPrinter, Parameters(true))), 0);
    const std::string text = Joined(PdfPages());
    EXPECT_NE(text.find("Row 0001/1"), std::string::npos);
    EXPECT_EQ(text.find("sum/"), std::string::npos);
    EXPECT_EQ(text.find("Totals"), std::string::npos);
}

TEST_F(ListPrintFixture, ACallbackThatSaysStopEndsThePrintout) {
    MakeList({{20, "Name"}}, {"Row 0001", "Row 0002", "Row 0003"});
    ListPrintParameters p = Parameters();
    int calls = 0;
    p.rowText = [&calls](ItemNode* node, int*, std::string* text, int, int*) {
        *text = std::string(node->name) + "/0";
        return ++calls == 2 ? 1 : 0;
    };
    RunPrintJob(ListJob(kPrintToPrinter, p));
    EXPECT_EQ(calls, 2);
}

// Values reach RTF cells whole: braces and backslashes with their escapes, the
// Windows-1252 characters beyond ASCII as they are (line ends of the file aside).
TEST_F(ListPrintFixture, RtfCellsCarryEveryValueWithItsEscapesWhole) {
    MakeList({{20, "Name"}}, {"Row 0001"});
    ListPrintParameters p = Parameters();
    p.rowText = [](ItemNode*, int*, std::string* text, int, int*) {
        *text = "{Caf\xE9} \\ 100\x80";
        return 0;
    };
    rtfPath = RtfFile();
    ASSERT_EQ(RunPrintJob(ListJob(kPrintToRtfFile, p)), 0);
    std::string rtf = ReadFile(RtfFile());
    std::erase_if(rtf, [](char c) { return c == '\r' || c == '\n'; });
    // 8-bit bytes as \'hh, which readers of 7-bit RTF take as well.
    EXPECT_NE(rtf.find("\\{Caf\\'e9\\} \\\\ 100\\'80\\cell"), std::string::npos);
}

// A list may align one row's cell apart from its column (a total under names): the
// RTF cell says so and the cells after it are left-aligned again.
TEST_F(ListPrintFixture, ACellAlignedOnItsOwnIsRightAlignedInItsRtfCell) {
    MakeList({{20, "Name"}, {40, "City"}}, {"Row 0001", "Row 0002"});
    ListPrintParameters p = Parameters();
    p.cellAlignment = [](ItemNode* node, int column) {
        return column == 0 && std::string(node->name) == "Row 0002" ? kPrintAlignRight : -1;
    };
    rtfPath = RtfFile();
    ASSERT_EQ(RunPrintJob(ListJob(kPrintToRtfFile, p)), 0);
    std::string rtf = ReadFile(RtfFile());
    std::erase_if(rtf, [](char c) { return c == '\r' || c == '\n'; });
    EXPECT_NE(rtf.find("\\qr Row 0002/0\\cell\\ql"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\qr Row 0001"), std::string::npos);
    EXPECT_EQ(rtf.find("\\qr Row 0002/1"), std::string::npos);
}

// Regression: printed columns took the screen's widths, so headings and values
// were cut ("Sta", "Postal Cod"). A column is as wide as its heading and widest
// value need, and the columns together stay within the page.
TEST_F(ListPrintFixture, PrintedColumnsTakeTheWidthTheirHeadingsAndValuesNeedWithinThePage) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::string>> columns;  // screen edges cut them
        std::vector<std::string> values;                   // per column
        std::vector<std::string> whole;                    // read back whole
    } cases[] = {
        {"narrow screen columns",
         {{2, "State"}, {5, "Postal Code"}, {7, "Country"}},
         {"Massachusetts", "02139-4307", "United States"},
         {"State", "Postal Code", "Country", "Massachusetts", "02139-4307", "United States"}},
        {"one value wider than the page",
         {{10, "Name"}, {60, "Remarks"}, {70, "City"}},
         {"Quinn", std::string(400, 'w'), "Springfield"},
         {"Name", "Remarks", "City", "Quinn", "Springfield"}},
    };
    for (const Case& c : cases) {
        MakeList(c.columns, {"Row 0001"});
        ListPrintParameters p = Parameters();
        p.rowText = [&c](ItemNode*, int*, std::string* text, int column, int*) {
            *text = c.values[static_cast<std::size_t>(column)];
            return 0;
        };
        ASSERT_EQ(RunPrintJob(ListJob(kPrintToPrinter, p)), 0) << c.what;
        const std::string text = Joined(PdfPages());
        for (const std::string& word : c.whole) EXPECT_NE(text.find(word), std::string::npos) << c.what << ": " << word;
        TearDown();
        SetUp();
    }
}
