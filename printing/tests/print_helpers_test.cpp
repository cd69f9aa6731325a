/*
 * Checks the helpers that place text on a printed page: column limits, word wrapping, line
 * spacing, keep-together page breaks and cancelling. The position, margins and line height they
 * work with belong to the running job, so the checks run inside the body callback of a real print
 * job and use the device and font it is handed. InBody starts such a job without the standard
 * header and expects it to end with 0. The last test starts its own job instead, because there the
 * header itself has to fail.
 */
#include "print_fixture.h"

#include "printing/print_helpers.h"
#include "printing/rtf_writer.h"

#include <QFontMetrics>

#include <functional>

namespace {

// Runs `check` as the body of a job on paper, without the standard header.
void InBody(PrintFixture* fixture, std::function<void(PrintDc*, const QFont&)> check) {
    PrintJobRequest r;
    r.standardHeader = false;
    // `check` is captured by reference, so the body must not be called after InBody has returned.
    // An ASSERT that fails inside `check` leaves only `check`: the body still returns 0 and the
    // job ends normally.
    r.body = [&check](PrintDc* dc, int, int, const QFont& font, std::any&) {
        check(dc, font);
        return 0;
    };
    EXPECT_EQ(RunPrintJob(std::move(r)), 0);
}

}  // namespace

TEST_F(PrintFixture, AColumnAtTheRightLimitPrintsNothingAndLeavesX) {
    InBody(this, [](PrintDc* dc, const QFont& font) {
        int right = 0;
        GetPrintMargins(nullptr, &right, nullptr, nullptr);
        // One column more than the right limit converts to, so the start is out of the line
        // whatever paper and font are in use.
        const int columns = DeviceWidthToColumns(&font, dc, right) + 1;
        int before = 0;
        GetPrintPosition(&before, nullptr);
        // The result is 0 although nothing is printed: a column outside the line is skipped and
        // does not count as a failure.
        EXPECT_EQ(PrintTextInColumn(&font, dc, 0, "beyond", columns, 5), 0);
        int after = 0;
        GetPrintPosition(&after, nullptr);
        EXPECT_EQ(after, GetColumnX(&font, dc, columns)) << "x is set to the column, but does not move on";
        EXPECT_EQ(ColumnFitsOnLine(&font, dc, 0, columns, 1), 0);
        EXPECT_EQ(ColumnFitsOnLine(&font, dc, 0, 0, 10), 1);
        // A column inside the line moves x by its width.
        EXPECT_EQ(PrintTextInColumn(&font, dc, 0, "inside", 2, 7), 0);
        GetPrintPosition(&after, nullptr);
        // Start column 2 plus width 7 gives column 9; the six letters of the text play no part.
        EXPECT_EQ(after, GetColumnX(&font, dc, 9));
    });
}

TEST_F(PrintFixture, WrappedPiecesCutLongWordsAndEndAfterTheLastLine) {
    InBody(this, [](PrintDc* dc, const QFont& font) {
        const QFontMetrics metrics(font, dc->device);
        // A word longer than ten columns is cut at the last character that fits.
        std::string word = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz";
        // The offset goes in as the start of the piece and comes out as the start of the next one,
        // or as -1 once the text is used up.
        int offset = 0;
        PrintWrappedTextPiece(&font, dc, 0, false, &word, 10, &offset);
        ASSERT_GT(offset, 0);
        ASSERT_LT(offset, static_cast<int>(word.size()));
        // The limit is ten average character widths. The two checks below pin the cut from both
        // sides: the piece stays under the limit, and one more character would reach it.
        const int limit = 10 * std::max(1, metrics.averageCharWidth());
        EXPECT_LT(metrics.horizontalAdvance(QString::fromStdString(word.substr(0, offset))), limit);
        EXPECT_GE(metrics.horizontalAdvance(QString::fromStdString(word.substr(0, offset + 1))), limit);

        // Words break at blanks; a text ending in a line break ends after its last line.
        std::string text = "one two\r\nthree\r\n";
        std::vector<int> offsets;
        offset = 0;
        // The bound of ten pieces ends the loop even if the offset never becomes -1.
        while (offset != -1 && offsets.size() < 10) {
            PrintWrappedTextPiece(&font, dc, 0, true, &text, 0, &offset);
            offsets.push_back(offset);
            AdvancePrintLines(&font, dc, 0, 1);
        }
        // "one two" and its line break take 7 + 2 = 9 characters, so the second piece starts at 9.
        // That piece uses up the text and gives -1, not the length 16, so no empty third line
        // follows.
        EXPECT_EQ(offsets, (std::vector<int>{9, -1}));
        EXPECT_EQ(text, "one two  three  ") << "line breaks become blanks in place";
    });
}

TEST_F(PrintFixture, LineSpacingNeverShrinksWithinAPage) {
    InBody(this, [](PrintDc* dc, const QFont& font) {
        const QFont large = CreatePrintFont(0, dc->device, false, false, false, 3.0);
        const QFontMetrics big(large, dc->device);
        PrintText(&large, dc, 0, "BIG");
        int y0 = 0, y1 = 0;
        GetPrintPosition(nullptr, &y0);
        AdvancePrintLines(&font, dc, 0, 1);
        GetPrintPosition(nullptr, &y1);
        EXPECT_EQ(y1 - y0, big.height() + std::max(0, big.leading()));
        AdvancePrintLines(&font, dc, 0, 1);
        // y0 is used again, now for the position after the second advance, hence y0 - y1 below.
        GetPrintPosition(nullptr, &y0);
        EXPECT_EQ(y0 - y1, big.height() + std::max(0, big.leading())) << "the small font keeps the large spacing";
        // A new page starts again from the body font.
        StartNewPrintPage(&font, dc, 0);
        const QFontMetrics small(font, dc->device);
        EXPECT_EQ(GetPrintLineHeight(), small.height() + std::max(0, small.leading()));
    });
}

TEST_F(PrintFixture, KeepTogetherBreaksThePageOnlyWhenTheLinesDoNotFit) {
    InBody(this, [](PrintDc* dc, const QFont& font) {
        EXPECT_EQ(EnsurePrintLinesFit(&font, dc, 0, 3), 0);
        EXPECT_EQ(CurrentPrintJob()->pageNumber, 1);
        int top = 0, bottom = 0;
        GetPrintMargins(nullptr, nullptr, &top, &bottom);
        // Leaves room for two lines above the bottom margin, so a block of three cannot fit.
        SetPrintPosition(0, bottom - 2 * GetPrintLineHeight());
        // A negative count only asks and answers 1 when the lines do not fit. The same count as a
        // positive number starts a new page and returns 0.
        EXPECT_EQ(EnsurePrintLinesFit(&font, dc, 0, -3), 1) << "only asked: no page break";
        EXPECT_EQ(CurrentPrintJob()->pageNumber, 1);
        EXPECT_EQ(EnsurePrintLinesFit(&font, dc, 0, 3), 0);
        EXPECT_EQ(CurrentPrintJob()->pageNumber, 2);
        int y = 0;
        GetPrintPosition(nullptr, &y);
        EXPECT_EQ(y, top);
        EXPECT_GT(GetPrintLineHeight(), 0) << "the line height of before is put back";
    });
}

TEST_F(PrintFixture, ACancelledJobStaysCancelledThroughPrintTextLine) {
    InBody(this, [](PrintDc* dc, const QFont& font) {
        CurrentPrintJob()->cancelled = true;
        int y0 = 0, y1 = 0;
        GetPrintPosition(nullptr, &y0);
        EXPECT_NE(PrintTextLine(&font, dc, 0, "after cancel"), 0);
        GetPrintPosition(nullptr, &y1);
        EXPECT_EQ(y0, y1) << "no line advance once cancelled";
        EXPECT_TRUE(CurrentPrintJob()->cancelled);
        CurrentPrintJob()->cancelled = false;  // the job itself ends normally here
    });
}

TEST_F(PrintFixture, AHeaderThatDoesNotFitEndsTheJobInsteadOfRecursing) {
    auto& s = UserRecordBuffer.user.printers[0];
    // Custom paper is given in hundredths of an inch, so the strip is 4 inches wide and 1.2 inches
    // long. The header does not fit on it, and a new page would only bring the same header again.
    s.paperSize = 256;
    s.customWidth = 400;
    s.customLength = 120;  // a strip barely taller than the margins
    PrintJobRequest r;
    r.title1 = "Title";
    r.body = [](PrintDc*, int, int, const QFont&, std::any&) { return 0; };
    EXPECT_NE(RunPrintJob(std::move(r)), 0);
    // A job that fails in its header is freed like one that ends well.
    EXPECT_EQ(CurrentPrintJob(), nullptr);
}
