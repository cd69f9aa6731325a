// ZIP codes turned into the barcode font's text, the barcode row and the font
// selection around the barcode line.

#include "core/fields/zip_barcode.h"
#include "platform/ui/window_classes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct ZipCase {
    const char* zip;
    int result;
    const char* text;
};

class ZipBarcodeText : public ::testing::TestWithParam<ZipCase> {};

TEST_P(ZipBarcodeText, FramesTheDigitsWithTheirCheckDigit) {
    const ZipCase& c = GetParam();
    // Filled beforehand, so that an output left alone can be told from one that was emptied.
    char output[32] = "previous";
    EXPECT_EQ(BuildZipBarcodeText(1, output, sizeof output, 3, c.zip), c.result);
    EXPECT_STREQ(output, c.text);
}

// The check digit brings the sum of the digits up to a multiple of ten: 1 to 9 add up to 45, which
// gives 5, and five zeros give 0. One letter is enough to refuse a code, even behind five good
// digits.
INSTANTIATE_TEST_SUITE_P(Codes, ZipBarcodeText,
                         ::testing::Values(ZipCase{"12345-6789", 1, "s1234567895s"},
                                           ZipCase{"00000", 1, "s000000s"},
                                           ZipCase{"12345", 1, "s123455s"},
                                           ZipCase{" 9 8 ", 1, "s983s"},
                                           ZipCase{"V6B 1A1", 0, ""},
                                           ZipCase{"12345x", 0, ""},
                                           // Nothing to build: the output keeps what it held.
                                           ZipCase{"", 0, "previous"}));

TEST(ZipBarcode, DisabledLeavesTheOutputAndForgetsTheRow) {
    char output[16] = "kept";
    // A font has to exist for this test, because no row is a barcode row without one and the last
    // check would then prove nothing.
    HDC screen = GetDC(HWND());
    CreateZipBarcodeFont(screen);
    ReleaseDC(HWND(), screen);
    ASSERT_EQ(BuildZipBarcodeText(1, output, sizeof output, 2, "12345"), 1);
    EXPECT_TRUE(IsZipBarcodeRow(1, 2));
    std::strcpy(output, "kept");
    EXPECT_EQ(BuildZipBarcodeText(0, output, sizeof output, 2, "12345"), 0);
    EXPECT_STREQ(output, "kept");
    EXPECT_FALSE(IsZipBarcodeRow(1, 2));
    DeleteZipBarcodeFont();
}

// A buffer too small for the bars would be overrun: the text is refused instead.
TEST(ZipBarcode, TooSmallAnOutputIsRefusedNotOverrun) {
    // The full text has 12 characters and needs 13 bytes with its zero.
    char output[8] = "xxxxxxx";
    EXPECT_EQ(BuildZipBarcodeText(1, output, sizeof output, 1, "12345-6789"), 0);
    EXPECT_STREQ(output, "");
}

TEST(ZipBarcode, RowIsOnlyABarcodeRowWhileTheFontExists) {
    char output[16];
    // The font is shared by the whole program, so one left by earlier code is removed first.
    DeleteZipBarcodeFont();
    ASSERT_EQ(BuildZipBarcodeText(1, output, sizeof output, 4, "12345"), 1);
    EXPECT_FALSE(IsZipBarcodeRow(1, 4));

    HDC dc = GetDC(HWND());
    // The row was remembered before there was a font, and it counts from the moment the font is
    // created.
    ASSERT_EQ(CreateZipBarcodeFont(dc), 1);
    EXPECT_TRUE(IsZipBarcodeRow(1, 4));
    EXPECT_FALSE(IsZipBarcodeRow(0, 4));
    EXPECT_FALSE(IsZipBarcodeRow(1, 3));
    ResetZipBarcodeRow();
    EXPECT_FALSE(IsZipBarcodeRow(1, 4));
    DeleteZipBarcodeFont();
    ReleaseDC(HWND(), dc);
}

TEST(ZipBarcode, PrinterFontComesBackAfterTheBarcodeLine) {
    HDC dc = GetDC(HWND());
    LOGFONT text{};
    std::strcpy(text.lfFaceName, "Sans");
    // A negative height asks for the character height without internal leading, which is why the
    // checks below subtract that leading.
    text.lfHeight = -30;
    HFONT printerFont = CreateFontIndirect(&text);
    SelectObject(dc, printerFont);

    EXPECT_EQ(SelectZipBarcodeFont(dc, 0, nullptr), 0) << "no barcode font yet";
    ASSERT_EQ(CreateZipBarcodeFont(dc), 1);
    const int height = SelectZipBarcodeFont(dc, 0, nullptr);
    EXPECT_GT(height, 0);
    TEXTMETRIC barcode;
    GetTextMetrics(dc, &barcode);
    // A point is 1/72 inch; adding 36, half of 72, rounds to the nearest pixel. At 300 pixels per
    // inch this gives 38.
    const int ninePoints = (9 * GetDeviceCaps(dc, LOGPIXELSY) + 36) / 72;
    EXPECT_EQ(barcode.tmHeight - barcode.tmInternalLeading, ninePoints);

    RestoreFontAfterBarcode(dc, 0, nullptr);
    TEXTMETRIC metrics;
    GetTextMetrics(dc, &metrics);
    EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, 30) << "the printer's text height";
    DeleteZipBarcodeFont();
    // A font must not be deleted while a context has it selected, so a stock font takes its place
    // first.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(printerFont);
    ReleaseDC(HWND(), dc);
}

TEST(ZipBarcode, LineAfterTheBarcodeLeavesATenthOfAnInchAtLeast) {
    // The metrics are filled in by hand, so the rule is checked without a font or a device.
    TEXTMETRIC metrics;
    metrics.tmHeight = 40;
    metrics.tmExternalLeading = 0;
    EXPECT_EQ(BarcodeLineGap(metrics, 300), 70);  // a 300-dpi printer: 30 more
    metrics.tmExternalLeading = 12;
    EXPECT_EQ(BarcodeLineGap(metrics, 96), 52);   // the leading is larger than 9
}

}  // namespace
