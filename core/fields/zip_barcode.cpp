/*
 * Turns a ZIP code into barcode text and manages the font that draws it, with one state shared by
 * the whole program. Building the text remembers a row and creating the font is a separate step; a
 * row counts as a barcode row only when both have been done. Around the barcode line, selecting
 * must come before restoring, because restoring uses the earlier font and the metrics that
 * selecting stored.
 */
#include "core/fields/zip_barcode.h"

#include <QFontDatabase>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace {

struct BarcodeState {
    HFONT font = nullptr;
    HGDIOBJ previousFont = nullptr;
    int row = -1;
    TEXTMETRIC metrics;
};

BarcodeState& State() {
    static BarcodeState state;
    return state;
}

}  // namespace

int IsZipBarcodeFontInstalled() {
    const QString face = QString::fromLatin1(kZipBarcodeFace);
    for (const QString& family : QFontDatabase::families()) {
        if (family.compare(face, Qt::CaseInsensitive) == 0) return 1;
    }
    return 0;
}

int BuildZipBarcodeText(int enabled, char* output, std::size_t capacity, int row, const char* zip) {
    BarcodeState& state = State();
    if (!zip || !*zip || !enabled) {
        state.row = -1;
        return 0;
    }
    std::string bars = "s";
    int sum = 0;
    for (const char* p = zip; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // One letter anywhere discards the whole text. Empty can serve as the mark of refusal
        // because the text otherwise starts with "s".
        if (std::isalpha(c)) {
            bars.clear();
            break;
        }
        if (c >= '0' && c <= '9') {
            bars += static_cast<char>(c);
            sum += c - '0';
        }
    }
    // The 3 stands for the check digit, the closing bar and the zero: "12345" has 6 characters
    // here and needs 9 bytes.
    if (bars.empty() || bars.size() + 3 > capacity) {
        if (output && capacity > 0) output[0] = '\0';
        state.row = -1;
        return 0;
    }
    // A digit sum of 17 gives 3. The outer remainder turns the 10 that a sum of 30 would give into
    // 0.
    bars += static_cast<char>('0' + (10 - sum % 10) % 10);
    bars += 's';
    std::memcpy(output, bars.c_str(), bars.size() + 1);
    state.row = row;
    return 1;
}

void ResetZipBarcodeRow() { State().row = -1; }

bool IsZipBarcodeRow(int value, int row) {
    const BarcodeState& state = State();
    return state.font != nullptr && value != 0 && row == state.row;
}

int CreateZipBarcodeFont(HDC dc) {
    constexpr int kPoints = 9;
    LOGFONT description;
    std::strncpy(description.lfFaceName, kZipBarcodeFace, sizeof description.lfFaceName - 1);
    const int pixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
    // Negative means the character height without internal leading: 300 pixels per inch give 37.5,
    // rounded to -38.
    description.lfHeight = -static_cast<int>(std::lround(kPoints * pixelsPerInch / 72.0));
    DeleteZipBarcodeFont();
    State().font = CreateFontIndirect(&description);
    return State().font ? 1 : 0;
}

int SelectZipBarcodeFont(HDC dc, int useAttributeDc, HDC attributeDc) {
    BarcodeState& state = State();
    if (!state.font) return 0;
    state.previousFont = SelectObject(dc, static_cast<HGDIOBJ>(state.font));
    HDC measuring = dc;
    HGDIOBJ attributePrevious = nullptr;
    if (useAttributeDc == 1 && attributeDc && attributeDc != dc) {
        // The second context is only borrowed for measuring and gets its own font back below,
        // while `dc` keeps the barcode font.
        attributePrevious = SelectObject(attributeDc, static_cast<HGDIOBJ>(state.font));
        measuring = attributeDc;
    }
    state.metrics = TEXTMETRIC{};
    GetTextMetrics(measuring, &state.metrics);
    if (attributePrevious) SelectObject(attributeDc, attributePrevious);
    return state.metrics.tmHeight + state.metrics.tmExternalLeading;
}

int RestoreFontAfterBarcode(HDC dc, int useAttributeDc, HDC attributeDc) {
    BarcodeState& state = State();
    if (state.previousFont) {
        SelectObject(dc, state.previousFont);
        state.previousFont = nullptr;
    }
    HDC device = (useAttributeDc == 1 && attributeDc) ? attributeDc : dc;
    return BarcodeLineGap(state.metrics, GetDeviceCaps(device, LOGPIXELSY));
}

void DeleteZipBarcodeFont() {
    BarcodeState& state = State();
    if (state.font) DeleteObject(static_cast<HGDIOBJ>(state.font));
    state.font = nullptr;
    // The earlier font is forgotten, not selected again, so RestoreFontAfterBarcode has to run
    // before this.
    state.previousFont = nullptr;
}

int BarcodeLineGap(const TEXTMETRIC& metrics, int verticalPixelsPerInch) {
    return metrics.tmHeight + std::max(metrics.tmExternalLeading, verticalPixelsPerInch / 10);
}
