#include "print_fixture.h"

#include "printing/labels.h"
#include "printing/mailing_address.h"

#include <QRegularExpression>

namespace {

// Where pdftotext finds a word on each page, in points.
struct Word {
    int page;
    double x, y;
};

// Labels of a sheet of `across` by `down` 2.5 by 1 inch labels, a quarter inch
// apart, printed for a typed address.
class LabelsFixture : public PrintFixture {
protected:
    void SetUp() override {
        PrintFixture::SetUp();
        auto& sheet = UserRecordBuffer.user.labelSheet;
        sheet.topMargin = 50;
        sheet.leftMargin = 25;
        sheet.labelWidth = 250;
        sheet.labelHeight = 100;
        sheet.gap = 25;
        auto& labels = UserRecordBuffer.user.printers[kPrintKindLabels];
        labels.topMargin = labels.leftMargin = labels.rightMargin = labels.bottomMargin = 5;
        labels.labelType = 0;
        FillMailingAddressFromText("Jane Doe\n12 Main St.");
    }
    void TearDown() override {
        FreeMailingAddressLines();
        PrintFixture::TearDown();
    }

    void Sheet(int across, int down) {
        UserRecordBuffer.user.labelSheet.across = static_cast<int16_t>(across);
        UserRecordBuffer.user.labelSheet.down = static_cast<int16_t>(down);
    }

    int Print(int start, int copies, int kind = kPrintKindLabels) {
        MailingPrintOptions o;
        o.startPosition = start;
        o.copies = copies;
        PrintJobRequest r;
        r.mode = kPrintToPrinter;
        r.kind = kind;
        r.standardHeader = false;
        r.body = kind == kPrintKindLabels ? PrintSingleLabel : PrintSingleEnvelope;
        r.parameters = o;
        return RunPrintJob(std::move(r));
    }

    // Every "Jane" of the PDF, page by page.
    std::vector<Word> Names() {
        QProcess p;
        p.start("pdftotext", {"-bbox", QString::fromStdString(pdf), "-"});
        EXPECT_TRUE(p.waitForFinished(-1));
        const QString html = QString::fromUtf8(p.readAllStandardOutput());
        std::vector<Word> words;
        int page = 0;
        const QRegularExpression token("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
        auto it = token.globalMatch(html);
        while (it.hasNext()) {
            const auto m = it.next();
            if (m.captured(0).startsWith("<page")) ++page;
            else if (m.captured(3) == "Jane") words.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble()});
        }
        return words;
    }
};

constexpr double kPitchX = 2.75 * 72, kPitchY = 1.0 * 72;

}  // namespace

// The label positions from the start position on: start 5 on a three-across sheet
// leaves the first row and the first label of the second empty.
TEST_F(LabelsFixture, StartPositionFiveOnAThreeAcrossSheetLeavesFourLabelsEmpty) {
    Sheet(3, 4);
    ASSERT_EQ(Print(1, 1), 0);
    const std::vector<Word> first = Names();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(Print(5, 2), 0);
    const std::vector<Word> later = Names();
    ASSERT_EQ(later.size(), 2u);
    // Positions 5 and 6: the second row, second and third columns.
    EXPECT_NEAR(later[0].x - first[0].x, kPitchX, 2);
    EXPECT_NEAR(later[0].y - first[0].y, kPitchY, 2);
    EXPECT_NEAR(later[1].x - first[0].x, 2 * kPitchX, 2);
    EXPECT_NEAR(later[1].y - first[0].y, kPitchY, 2);
}

// Copies fill consecutive positions, a new sheet after the last label of one;
// continuous labels never begin another sheet.
TEST_F(LabelsFixture, CopiesFillTheSheetsInTurnAndContinuousLabelsStayOnOnePage) {
    struct Case {
        const char* what;
        int across, down, start, copies;
        std::vector<int> perPage;
    } cases[] = {
        {"ten on a three by two sheet", 3, 2, 1, 10, {6, 4}},
        {"a full sheet", 3, 2, 1, 6, {6}},
        {"from the last label of a sheet", 3, 2, 6, 3, {1, 2}},
        {"continuous", 2, 0, 1, 9, {9}},
    };
    for (const Case& c : cases) {
        Sheet(c.across, c.down);
        ASSERT_EQ(Print(c.start, c.copies), 0) << c.what;
        std::vector<int> perPage;
        for (const Word& w : Names()) {
            if (static_cast<int>(perPage.size()) < w.page) perPage.resize(w.page);
            ++perPage[w.page - 1];
        }
        EXPECT_EQ(perPage, c.perPage) << c.what;
        EXPECT_EQ(static_cast<int>(PdfPages().size()), static_cast<int>(c.perPage.size())) << c.what;
    }
}

TEST_F(LabelsFixture, LinesThatDoNotFitTheLabelAreLeftOut) {
    Sheet(3, 4);
    FillMailingAddressFromText("Jane Doe\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9\nL10");
    ASSERT_EQ(Print(1, 1), 0);
    const std::string text = PdfPages().at(0);
    EXPECT_NE(text.find("Jane Doe"), std::string::npos);
    // One inch less a tenth holds five or six lines of ten points, never ten.
    EXPECT_EQ(text.find("L10"), std::string::npos);
}

TEST_F(LabelsFixture, EachEnvelopeTakesASheetOfItsOwnWithTheAddressInThePrintArea) {
    ASSERT_EQ(Print(1, 3, kPrintKindEnvelopes), 0);
    const std::vector<Word> names = Names();
    ASSERT_EQ(names.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(names[i].page, i + 1);
        // The envelope setting's half-inch margins place the address.
        EXPECT_NEAR(names[i].x, 36, 3);
    }
}
