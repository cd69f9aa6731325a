/*
 * Fills a face combo and a size combo from Qt's font database and shows a list's current font in
 * them. The sizes depend on the face selected at that moment, so a face must be selected before
 * FillFontSizeCombo runs; ReadTargetFont does both in that order and remembers the size.
 */
#include "core/fields/font_pickers.h"

#include "core/fields/list_appearance.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/window_messages.h"

#include <QFontDatabase>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

int g_lastSizeUsed = 0;

std::string ComboItemText(HWND combo, LRESULT index) {
    const LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR || length < 0) return {};
    // One byte more than the length makes room for the NUL that CB_GETLBTEXT writes; the resize
    // below drops it again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

LRESULT FindExact(HWND combo, const std::string& text) {
    return SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
}

// Selects `text` (or its size in the list's form), else shows it as the text.
void SelectOrShow(HWND combo, const std::string& text) {
    LRESULT index = FindExact(combo, text);
    if (index == CB_ERR) {
        // A typed "12" does not match the list's " 12", so the number is formatted and searched
        // once more. Text without a leading number gives 0 and is shown as it stands.
        const int size = std::atoi(text.c_str());
        if (size > 0) index = FindExact(combo, FormatFontSize(size));
    }
    if (index != CB_ERR) {
        SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    } else {
        SetWindowText(combo, text);
    }
}

}  // namespace

// Pads on the left and cuts on the right: 8 gives "  8", 12 gives " 12" and 1234 gives "123".
std::string FormatFontSize(int size) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", size);
    char shown[8];
    std::snprintf(shown, sizeof shown, "%3.3s", digits);
    return shown;
}

std::vector<std::string> FontSizeItems(bool scalable, const std::vector<int>& ownSizes) {
    std::vector<std::string> items;
    if (scalable) {
        for (int size = kSmallestScalableSize; size <= kLargestScalableSize; ++size) items.push_back(FormatFontSize(size));
        return items;
    }
    for (int size : ownSizes) {
        // Duplicates are judged by the formatted text, and the order of the first occurrences is
        // kept.
        const std::string item = FormatFontSize(size);
        if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    }
    return items;
}

void FillFontFaceCombo(HDC, HWND faceCombo) {
    for (const QString& family : QFontDatabase::families()) {
        const std::string face = QStringToAnsi(family);
        // The check is made after the conversion to Windows-1252, where two family names can
        // become the same text. The combo is not cleared, so a second call adds only what is
        // absent.
        if (FindExact(faceCombo, face) == CB_ERR)
            SendMessage(faceCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
    }
}

void FillFontSizeCombo(HDC, HWND faceCombo, HWND sizeCombo) {
    // Read before the list is emptied, so the user's size survives a change of face.
    const std::string kept = GetWindowText(sizeCombo).substr(0, 4);
    SendMessage(sizeCombo, CB_RESETCONTENT, 0, 0);
    const LRESULT selected = SendMessage(faceCombo, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) return;
    const QString family = AnsiToQString(ComboItemText(faceCombo, selected));
    std::vector<int> own;
    for (int size : QFontDatabase::pointSizes(family)) own.push_back(size);
    for (const std::string& item : FontSizeItems(QFontDatabase::isSmoothlyScalable(family), own))
        SendMessage(sizeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    if (!kept.empty()) SelectOrShow(sizeCombo, kept);
}

void ReadTargetFont(HWND list, HWND faceCombo, HWND sizeCombo, int* bold, int* italic, int* underline) {
    std::intptr_t face = 0, size = 0, style = 0;
    GetListSetting(list, kPropertyFace, 0, &face);
    GetListSetting(list, kPropertySize, 0, &size);
    GetListSetting(list, kPropertyStyle, 0, &style);
    LRESULT index = face ? FindExact(faceCombo, reinterpret_cast<const char*>(face)) : CB_ERR;
    // A face that the combo does not offer falls back to the first entry.
    SendMessage(faceCombo, CB_SETCURSEL, index == CB_ERR ? 0 : static_cast<WPARAM>(index), 0);
    // Cleared so that FillFontSizeCombo finds no old size to keep; the list's own size is selected
    // afterwards.
    SetWindowText(sizeCombo, "");
    FillFontSizeCombo(nullptr, faceCombo, sizeCombo);
    SelectOrShow(sizeCombo, FormatFontSize(static_cast<int>(size)));
    if (size > 0) g_lastSizeUsed = static_cast<int>(size);
    // Style is a set of bits: 1 bold, 2 italic, 4 underline, so 5 means bold and underlined.
    // Callers may pass null for a flag they do not need.
    if (bold) *bold = (style & 1) ? 1 : 0;
    if (italic) *italic = (style & 2) ? 1 : 0;
    if (underline) *underline = (style & 4) ? 1 : 0;
}

int LastFontSizeUsed() { return g_lastSizeUsed; }
