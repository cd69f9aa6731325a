#pragma once
// ZIP codes printed as POSTNET barcodes with the outside font
// "ZipCodeBarcode-Regular": the text the font draws as bars (a frame bar "s", the
// digits, a check digit, a frame bar "s"), the address line that carries it, and
// the one barcode font selected into the printer's context while that line prints.

#include "platform/ui/drawing_context.h"

#include <cstddef>

inline constexpr const char* kZipBarcodeFace = "ZipCodeBarcode-Regular";

// Whether the barcode font is installed (its face name compared without case).
int IsZipBarcodeFontInstalled();

// Builds the barcode text of `zip` into `output` (room for the digits + 4 bytes,
// `capacity` counting the zero) and remembers `row` as the barcode row: 1.
// An empty text or `enabled` 0 forgets the row and leaves the output as it was: 0.
// A text with a letter (a postal code of another country) empties the output and
// forgets the row: 0. Other characters than digits (hyphen, blank) are skipped.
// A result that does not fit the output is refused like a letter.
int BuildZipBarcodeText(int enabled, char* output, std::size_t capacity, int row, const char* zip);

void ResetZipBarcodeRow();
// True only while a barcode font exists, `value` is non-zero and `row` is the row
// that the last successful BuildZipBarcodeText remembered.
bool IsZipBarcodeRow(int value, int row);

// The program-wide barcode font: 9 points for the device's vertical resolution.
int CreateZipBarcodeFont(HDC dc);
// Selects the barcode font (measuring in `attributeDc` when `useAttributeDc` is 1)
// and answers the line height: text height + external leading; 0 without a font.
int SelectZipBarcodeFont(HDC dc, int useAttributeDc, HDC attributeDc);
// Puts the font that was selected before back and answers the height of the line
// after the barcode (BarcodeLineGap).
int RestoreFontAfterBarcode(HDC dc, int useAttributeDc, HDC attributeDc);
void DeleteZipBarcodeFont();

// The height a line takes after the barcode: the barcode font's text height plus
// its external leading, but at least a tenth of an inch of gap.
int BarcodeLineGap(const TEXTMETRIC& metrics, int verticalPixelsPerInch);
