/*
 * Checks how the stored print settings become a device, a font and a colour. Lengths are converted
 * to the units the device wants, paper codes and orientation end up in its page layout, and size,
 * style and colour are looked up by print kind. The fixture tests write their values into the
 * global UserRecordBuffer before the call, since several of the functions read the settings from
 * there. Devices made for measuring need no printer. Two tests depend on whether the machine has a
 * default printer, and they skip themselves in opposite cases.
 */
#include "data/record_heads.h"
#include "print_fixture.h"

#include "printing/print_helpers.h"

#include <QPageLayout>
#include <QPrinter>

TEST(MetricPrintSettings, ConvertToHundredthsOfAnInchDroppingTheFraction) {
    struct Case {
        int metric;
        int inches;
    };
    // The factor lies a hair below 1/2.54 and the fraction is dropped: whole inches
    // come out one hundredth short, as the stored settings always have.
    for (const Case c : {Case{254, 99}, Case{100, 39}, Case{0, 0}, Case{1000, 393}, Case{2540, 999}})
        EXPECT_EQ(MetricToInchHundredths(static_cast<int16_t>(FieldValue(c.metric))), c.inches) << FieldValue(c.metric);

    PrinterSetting s{};
    s.metric = 1;
    s.leftMargin = 254;
    s.topMargin = 100;
    s.customWidth = 2159;
    ConvertSettingToInches(s);
    // EXPECT_EQ takes its arguments by reference, so int{} makes a copy first. Fields of the
    // record can lie at odd offsets, such as fontPoints of kind 0 at byte 322 + 131 = 453.
    EXPECT_EQ(int{s.metric}, 0);
    EXPECT_EQ(int{s.leftMargin}, 99);
    EXPECT_EQ(int{s.topMargin}, 39);
    // 2159 / 2.54 is 850, and the factor just below 1/2.54 makes it 849.
    EXPECT_EQ(int{s.customWidth}, 849);
    // Once converted, the setting is in inches and stays as it is.
    ConvertSettingToInches(s);
    EXPECT_EQ(int{s.leftMargin}, 99);

    LabelSheetSettings sheet{};
    sheet.metric = 1;
    sheet.labelWidth = 254;
    sheet.across = 3;
    ConvertLabelSheetToInches(sheet);
    EXPECT_EQ(int{sheet.labelWidth}, 99);
    EXPECT_EQ(int{sheet.across}, 3) << "counts are no lengths";
}

TEST_F(PrintFixture, TheLabelSheetIsConvertedWithTheLabelsKindOnly) {
    UserRecordBuffer.user.labelSheet.metric = 1;
    UserRecordBuffer.user.labelSheet.topMargin = 254;
    // The sheet has a metric flag of its own, apart from those of the printer settings. Kind 0
    // must leave its lengths alone; kind 2 converts them and clears the flag.
    ConvertMetricPrintSettings(0);
    EXPECT_EQ(int{FieldValue(UserRecordBuffer.user.labelSheet.topMargin)}, 254);
    ConvertMetricPrintSettings(2);
    EXPECT_EQ(int{FieldValue(UserRecordBuffer.user.labelSheet.topMargin)}, 99);
    EXPECT_EQ(int{FieldValue(UserRecordBuffer.user.labelSheet.metric)}, 0);
}

TEST_F(PrintFixture, CustomPaperGoesToTheDeviceInTenthsOfAMillimetre) {
    // 850 hundredths of an inch are 8.5 inches or 215.9 mm, which is 2159 tenths. This conversion
    // goes the other way from the metric one above and loses nothing here.
    EXPECT_EQ(CustomPaperTenthsOfMillimetre(850), 2159);
    EXPECT_EQ(CustomPaperTenthsOfMillimetre(1100), 2794);
    auto& s = UserRecordBuffer.user.printers[0];
    s.paperSize = 256;
    s.customWidth = 850;
    s.customLength = 1100;
    auto printer = CreatePrinterDeviceContext(s, false, false, PrinterPurpose::kMeasure);
    ASSERT_TRUE(printer);
    const QSizeF mm = printer->pageLayout().pageSize().size(QPageSize::Millimeter);
    EXPECT_NEAR(mm.width(), 215.9, 0.01);
    EXPECT_NEAR(mm.height(), 279.4, 0.01);
}

TEST_F(PrintFixture, PaperCodesOrientationAndBinsReachTheDevice) {
    struct Case {
        int code;
        bool landscape;
        QPageSize::PageSizeId size;
        QPageLayout::Orientation orientation;
    };
    for (const Case c : {Case{9, false, QPageSize::A4, QPageLayout::Portrait},
                         Case{5, true, QPageSize::Legal, QPageLayout::Landscape},
                         Case{20, false, QPageSize::Comm10E, QPageLayout::Portrait}}) {
        auto& s = UserRecordBuffer.user.printers[1];
        s.paperSize = static_cast<int16_t>(c.code);
        s.landscape = c.landscape;
        auto printer = CreatePrinterDeviceContext(s, false, false, PrinterPurpose::kMeasure);
        ASSERT_TRUE(printer);
        // The page size keeps its upright identity even in landscape: Legal stays Legal, and only
        // the orientation tells that the page is turned.
        EXPECT_EQ(printer->pageLayout().pageSize().id(), c.size) << c.code;
        EXPECT_EQ(printer->pageLayout().orientation(), c.orientation) << c.code;
    }
    EXPECT_EQ(PageSizeOfPaperCode(0), QPageSize::Custom) << "0 keeps the printer's paper";
    // 256 is the code for custom paper. It names no size, because the size comes from customWidth
    // and customLength.
    EXPECT_EQ(PageSizeOfPaperCode(256), QPageSize::Custom);
}

TEST_F(PrintFixture, WithNoPrinterAndNoFileNothingPrintsButMeasuringWorks) {
    // An empty name takes the output file away. With no printer either, a device for printing
    // cannot be made, while one for measuring still can.
    SetPrinterOutputFile("");
    if (FindDefaultPrinter(nullptr, nullptr, nullptr)) GTEST_SKIP() << "a printer is installed here";
    const auto& s = UserRecordBuffer.user.printers[0];
    EXPECT_FALSE(CreatePrinterDeviceContext(s, false, false, PrinterPurpose::kPrint));
    EXPECT_TRUE(CreatePrinterDeviceContext(s, false, false, PrinterPurpose::kMeasure));
    BoxRecorder boxes;
    PrintJobRequest r;
    r.body = [](PrintDc*, int, int, const QFont&, std::any&) { return 0; };
    EXPECT_NE(RunPrintJob(std::move(r)), 0);
    // The failure is told once, by the job, with text 214; text 215 belongs to margins that do not
    // fit.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], GetText(214));
}

TEST_F(PrintFixture, APrinterThatIsNotInstalledGivesWayToTheDefaultWithAMessage) {
    if (!FindDefaultPrinter(nullptr, nullptr, nullptr)) GTEST_SKIP() << "no printer is installed here";
    SetPrinterOutputFile("");
    auto& s = UserRecordBuffer.user.printers[0];
    // The name matches no installed printer, so the default one is used: the call still gives a
    // device, and the user gets one message about the change.
    std::snprintf(s.device, sizeof s.device, "No Such Printer 4711");
    BoxRecorder boxes;
    EXPECT_TRUE(CreatePrinterDeviceContext(s, false, false, PrinterPurpose::kMeasure));
    EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST(PrintFont, AScaleChangesTheSizeOnlyToFourPointsOrMore) {
    struct Case {
        int points;
        double scale;
        int expected;
    };
    // 8 x 0.2 = 1.6 and 10 x 0.3 = 3 lie below four points, so the size stays unscaled. 10 x 0.4 =
    // 4 is just enough, and 9 x 0.5 = 4.5 is rounded up to 5.
    for (const Case c : {Case{8, 0.2, 8}, Case{10, 1.0, 10}, Case{10, 0.5, 5}, Case{10, 0.3, 10}, Case{9, 0.5, 5},
                         Case{10, 2.0, 20}, Case{10, 0.4, 4}})
        EXPECT_EQ(ScaledPrintFontPoints(c.points, c.scale), c.expected) << c.points << " x " << c.scale;
}

TEST_F(PrintFixture, PrintFontTakesSizeAndStyleFromTheKind) {
    auto& s = UserRecordBuffer.user.printers[3];
    s.fontPoints = 8;
    s.fontStyle = 2;  // italic
    auto printer = CreatePrinterDeviceContext(s, false, false, PrinterPurpose::kMeasure);
    // Adding half of 72 rounds to the nearest whole number of device units: 600 dpi gives 636 / 72
    // = 8, and 1200 dpi gives 1236 / 72 = 17.
    const int unitsPerPoint = (printer->logicalDpiY() + 36) / 72;
    // 8 x 0.2 is under four points, so the font keeps its 8 points. Italic comes from the setting,
    // as no argument asks for it.
    const QFont small = CreatePrintFont(3, printer.get(), false, false, false, 0.2);
    EXPECT_EQ(small.pixelSize(), 8 * unitsPerPoint);
    EXPECT_TRUE(small.italic());
    EXPECT_FALSE(small.bold());
    // 8 points x 2.0 make 16. Bold and underline come from the two true arguments, on top of the
    // style in the setting.
    const QFont bold = CreatePrintFont(3, printer.get(), true, true, false, 2.0);
    EXPECT_EQ(bold.pixelSize(), 16 * unitsPerPoint);
    EXPECT_TRUE(bold.bold());
    EXPECT_TRUE(bold.underline());
    EXPECT_EQ(bold.family(), "Arial");
}

TEST_F(PrintFixture, PrintColoursFollowTheKind) {
    UserRecordBuffer.user.printColours[0] = 0x0000FF;  // red, as 0x00BBGGRR
    UserRecordBuffer.user.printColours[1] = 0x00FF00;
    UserRecordBuffer.user.printColours[2] = 0xFF0000;
    EXPECT_EQ(PrintColourOfKind(0), QColor(255, 0, 0));
    EXPECT_EQ(PrintColourOfKind(1), QColor(0, 255, 0));
    // Three colours serve four kinds: kinds 1 and 2 share the second colour, and kind 3 takes the
    // third.
    EXPECT_EQ(PrintColourOfKind(2), QColor(0, 255, 0));
    EXPECT_EQ(PrintColourOfKind(3), QColor(0, 0, 255));
}
