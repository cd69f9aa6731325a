/*
 * Loads and saves the font, colours and layout of lists as comma-separated registry values, one
 * sub-key per kind of list. A list kind is turned into a text number, whose text, after an
 * optional prefix, names the sub-key; three loaders and SaveUnder convert between the stored
 * fields and single properties. Properties pass through SetListSetting and GetListSetting, which
 * forward to installed seams: a real list goes to the list functions, a null list to the
 * Calendar's appearance. Without those seams nothing reaches a list.
 */
#include "core/fields/list_appearance.h"

#include "core/fields/list_appearance_seams.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "platform/registry/registry.h"
#include "platform/ui/window_messages.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

ListAppearanceSeams& Seams() {
    static ListAppearanceSeams seams;
    return seams;
}

// One row ties a list's number to its window kind and to the text naming its sub-key. The number
// is compared with a list's control id or, for window kind 5, with a Calendar view. Window kind 5
// has several rows, so it needs the view to pick one; the other window kinds have one row each.
struct ListKind {
    int kind;
    int windowKind;
    int subKeyText;
};

// Calendar view 33147 also stands for any other Calendar view.
constexpr ListKind kListKinds[] = {
    {10010, 0, 2042}, {10050, 1, 2046},  {10051, 2, 2047},  {10052, 3, 2048},  {10053, 4, 2049},
    {33149, 5, 2050}, {33148, 5, 2051},  {33147, 5, 2052},  {33156, 5, 2053},  {10013, 6, 2043},
    {10014, 7, 2044}, {10027, 8, 2045},  {10011, 9, 2399},  {33442, 10, 6101}, {32828, 11, 6122},
};

constexpr int kSeparatorText = 19;
constexpr int kFontValueText = 2054;
constexpr int kColoursValueText = 2055;
constexpr int kLayoutValueText = 2056;
constexpr int kOldFontSubKeyText = 906;
constexpr int kOldFaceText = 1019;
constexpr int kOldSizeText = 1020;
constexpr int kOldStyleText = 1021;
constexpr int kMaxStoredValue = 254;

// GetText's buffer is shared with the next lookup: keep a copy.

std::vector<std::string> SplitFields(const std::string& stored) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // The test is <= so that a trailing comma still yields its empty last field: "a," gives "a"
    // and "". Even an empty string gives one field, so fields[0] exists for the callers.
    while (start <= stored.size()) {
        const std::size_t comma = stored.find(',', start);
        if (comma == std::string::npos) {
            fields.push_back(stored.substr(start));
            break;
        }
        fields.push_back(stored.substr(start, comma - start));
        start = comma + 1;
    }
    return fields;
}

// An empty result stands both for a value that is absent and for one stored empty; the loaders
// treat the two alike.
std::string ReadValue(const std::string& subKey, int valueText) {
    // One byte longer than the limit passed on, and filled with zeros.
    char buffer[kMaxStoredValue + 1] = {};
    ReadRegistryString(kUserScope, subKey.c_str(), Text(valueText).c_str(), "", buffer, kMaxStoredValue);
    return buffer;
}

// Answers 1 only when a value was really removed; a sub-key that does not open or a value that is
// not there gives 0.
int DeleteValue(const std::string& subKey, int valueText) {
    HKEY key = OpenUserSubKey(subKey.c_str());
    if (!key) return 0;
    const LSTATUS status = RegDeleteValue(key, Text(valueText).c_str());
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}

std::string Join(const std::vector<std::string>& fields) {
    // SplitFields cuts at a plain comma whatever this text holds, so the text must contain one for
    // saved values to be read back. Blanks after the comma do no harm to numbers, since Number
    // skips them.
    const std::string separator = Text(kSeparatorText);
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) joined += separator;
        joined += fields[i];
    }
    return joined;
}

// A field that holds no number ends the reading of its value: what was set
// before it stays, nothing after it is guessed.
bool Number(const std::vector<std::string>& fields, std::size_t index, long* value) {
    if (index >= fields.size()) return false;
    const char* text = fields[index].c_str();
    while (*text == ' ') ++text;
    char* end = nullptr;
    *value = std::strtol(text, &end, 10);
    // Without digits strtol leaves end at the start of the text. "12pt" therefore counts as 12,
    // while "" and "bold" are no numbers.
    return end != text;
}

// Gives the current Calendar view if the table lists it, 33147 for any other view, and 0 when no
// view is reported.
int CalendarListKind() {
    const auto& seams = Seams();
    const int view = seams.calendarView ? seams.calendarView() : 0;
    for (const ListKind& k : kListKinds) {
        if (k.windowKind == 5 && k.kind == view) return view;
    }
    return view ? 33147 : 0;
}

// Each loader answers false when its value is not stored.
bool LoadFont(const std::string& subKey, HWND list, bool olderValues) {
    const std::string stored = ReadValue(subKey, kFontValueText);
    if (!stored.empty()) {
        const std::vector<std::string> fields = SplitFields(stored);
        // The pointer leads into a local vector that is gone when this function returns, so the
        // receiving seam must copy the name if it keeps it.
        SetListSetting(list, kPropertyFace, 0, reinterpret_cast<std::intptr_t>(fields[0].c_str()), 0);
        long value = 0;
        // "Arial,10,3" sets face, size and style. With "Arial,x,3" only the face is set, and the
        // answer is still true because a value was stored.
        if (!Number(fields, 1, &value)) return true;
        SetListSetting(list, kPropertySize, 0, value, 0);
        if (Number(fields, 2, &value)) SetListSetting(list, kPropertyStyle, 0, value, 0);
        return true;
    }
    // Older settings keep the font in three separate values under one key shared by all kinds of
    // list.
    if (!olderValues) return false;
    const std::string oldKey = Text(kOldFontSubKeyText);
    char face[40] = {};
    ReadRegistryString(kUserScope, oldKey.c_str(), Text(kOldFaceText).c_str(), "", face, 39);
    const std::int32_t size = ReadRegistryDword(kUserScope, oldKey.c_str(), Text(kOldSizeText).c_str(), 0);
    // The default is -1 rather than 0, because 0 is a valid style with no bits set and must be
    // told apart from an absent value.
    const std::int32_t style = ReadRegistryDword(kUserScope, oldKey.c_str(), Text(kOldStyleText).c_str(), -1);
    if (face[0]) SetListSetting(list, kPropertyFace, 0, reinterpret_cast<std::intptr_t>(face), 0);
    if (size != 0) SetListSetting(list, kPropertySize, 0, size, 0);
    if (style != -1) SetListSetting(list, kPropertyStyle, 0, style, 0);
    return face[0] || size != 0 || style != -1;
}

bool LoadColours(const std::string& subKey, HWND list) {
    const std::string stored = ReadValue(subKey, kColoursValueText);
    if (stored.empty()) return false;
    const std::vector<std::string> fields = SplitFields(stored);
    long value = 0;
    // If the first colour cannot be read or is refused, the others are not tried. The answer stays
    // true, since it tells only that a value was stored.
    if (!Number(fields, 0, &value) || !SetListSetting(list, kPropertySelectedText, 0, value, 0)) return true;
    // Field i belongs to property kPropertySelectedText + i, which relies on the colour properties
    // having consecutive numbers in the order SaveUnder writes them.
    for (std::size_t i = 1; i < 6 && Number(fields, i, &value); ++i)
        SetListSetting(list, kPropertySelectedText + static_cast<int>(i), 0, value, 0);
    return true;
}

bool LoadLayout(const std::string& subKey, HWND list) {
    const std::string stored = ReadValue(subKey, kLayoutValueText);
    if (stored.empty()) return false;
    const std::vector<std::string> fields = SplitFields(stored);
    long value = 0;
    if (!Number(fields, 0, &value) || !SetListSetting(list, kPropertyRowHeight, 0, value, 0)) return true;
    // Field 0 is the row height, so field i goes to column property i - 1: in "20,0,80" the height
    // is 20, the first column gets 0 and the second 80. The first refused column ends the loop.
    for (std::size_t i = 1; i <= kColumnPositions && Number(fields, i, &value); ++i) {
        if (!SetListSetting(list, kPropertyFirstColumn + static_cast<int>(i) - 1, 0, value, 0)) break;
    }
    return true;
}

// Saves each group chosen in flags, or deletes its value when clear is set. The answer is that of
// the last group handled, in the order font, colours, layout, and 0 when no group is chosen.
int SaveUnder(int flags, int clear, HWND list, const std::string& subKey) {
    int result = 0;
    auto write = [&](int valueText, const std::vector<std::string>& fields) {
        result = WriteRegistryString(kUserScope, subKey.c_str(), Text(valueText).c_str(), Join(fields).c_str()) ? 1 : 0;
    };
    if (flags & kListFont) {
        if (clear) {
            result = DeleteValue(subKey, kFontValueText);
        } else {
            // Zeros stand in for what the getter does not supply; a null face is written as an
            // empty name.
            std::intptr_t face = 0, size = 0, style = 0;
            GetListSetting(list, kPropertyFace, 0, &face);
            GetListSetting(list, kPropertySize, 0, &size);
            GetListSetting(list, kPropertyStyle, 0, &style);
            write(kFontValueText, {face ? reinterpret_cast<const char*>(face) : "", std::to_string(size),
                                   std::to_string(style)});
        }
    }
    if (flags & kListColours) {
        if (clear) {
            result = DeleteValue(subKey, kColoursValueText);
        } else {
            std::vector<std::string> fields;
            for (int p = kPropertySelectedText; p <= kPropertyHighlight; ++p) {
                std::intptr_t value = 0;
                GetListSetting(list, p, 0, &value);
                fields.push_back(std::to_string(static_cast<long>(value)));
            }
            write(kColoursValueText, fields);
        }
    }
    if (flags & kListLayout) {
        if (clear) {
            result = DeleteValue(subKey, kLayoutValueText);
        } else {
            std::vector<std::string> fields;
            std::intptr_t value = 0;
            GetListSetting(list, kPropertyRowHeight, 0, &value);
            fields.push_back(std::to_string(static_cast<int>(value)));
            for (int c = 0; c < kColumnPositions; ++c) {
                // Reset for each column, so that a column the getter does not answer is saved as 0
                // and not with its neighbour's value.
                value = 0;
                GetListSetting(list, kPropertyFirstColumn + c, 0, &value);
                fields.push_back(std::to_string(static_cast<int>(value)));
            }
            write(kLayoutValueText, fields);
        }
    }
    return result;
}

// The sub-key text for saving: the given one, or the window's (the Calendar
// view's) kind; 0 when there is none.
int SubKeyTextFor(HWND list, int subKeyText) {
    if (subKeyText) return subKeyText;
    // A list's control id doubles as its kind: control 10050 leads to text 2046. Without a list
    // the current Calendar view decides.
    return ListKindSubKeyText(list ? GetDlgCtrlID(list) : CalendarListKind());
}

}  // namespace

// Replaces the whole set at once, so a seam left empty in the new set is no longer installed.
void SetListAppearanceSeams(ListAppearanceSeams seams) { Seams() = std::move(seams); }
const ListAppearanceSeams& GetListAppearanceSeams() { return Seams(); }

// 0 means an unknown kind, and callers take it as having no place to load from or save to.
int ListKindSubKeyText(int listKind) {
    for (const ListKind& k : kListKinds) {
        if (k.kind == listKind) return k.subKeyText;
    }
    return 0;
}

// Hands on the view as reported; unlike CalendarListKind it does not turn unlisted views into
// 33147.
int CurrentCalendarView() {
    const auto& seams = Seams();
    return seams.calendarView ? seams.calendarView() : 0;
}

bool CalendarWithoutList(int windowKind, int calendarView) {
    return windowKind == 5 && (calendarView == 33147 || calendarView == 33156);
}

// Window kind 1 gives 10050, and window kind 5 with view 33148 gives 33148. Window kind 5 with an
// unlisted view, 0 included, gives 33147; an unknown window kind gives -1.
int ListKindOfWindowKind(int windowKind, int calendarView) {
    if (windowKind == 5) {
        for (const ListKind& k : kListKinds) {
            if (k.windowKind == 5 && k.kind == calendarView) return calendarView;
        }
        return 33147;
    }
    for (const ListKind& k : kListKinds) {
        if (k.windowKind == windowKind) return k.kind;
    }
    return -1;
}

int LoadListSettings(int flags, int listKind, HWND list) {
    return LoadListSettingsWithPrefix(flags, listKind, list, std::string(), nullptr);
}

// Works because a list's control id is also its kind in the table.
void LoadListSettingsOnCreation(int flags, int controlId, HWND list) { LoadListSettings(flags, controlId, list); }

// Answers 1 once loading was attempted, even if nothing was stored; what was absent is told
// through missing. With font and colours asked for and only a font stored, the answer is 1 and
// missing is kListColours. Since missing is also 0 after an early return, check the answer first.
int LoadListSettingsWithPrefix(int flags, int listKind, HWND list, const std::string& prefix, int* missing) {
    if (missing) *missing = 0;
    const int subKeyText = ListKindSubKeyText(listKind);
    if (!subKeyText) return 0;
    const bool calendar = listKind == 33147 || listKind == 33148 || listKind == 33149 || listKind == 33156;
    // Only the Calendar kinds may come without a list, because a null list sends the settings to
    // the Calendar's appearance.
    if (!list && !calendar) return 0;
    if (list && !IsWindow(list)) return 0;
    // Prefix and name are joined as they are, so the prefix must bring its own trailing separator.
    // Saving builds the key the same way.
    const std::string subKey = prefix + Text(subKeyText);
    int absent = 0;
    // A workspace keeps its own look: the values of older versions serve only the
    // program's own settings.
    if ((flags & kListFont) && !LoadFont(subKey, list, prefix.empty())) absent |= kListFont;
    if ((flags & kListColours) && !LoadColours(subKey, list)) absent |= kListColours;
    if ((flags & kListLayout) && !LoadLayout(subKey, list)) absent |= kListLayout;
    if (missing) *missing = absent;
    return 1;
}

int SaveListSettings(int flags, int clear, HWND list, int subKeyText) {
    return SaveListSettingsWithPrefix(flags, clear, list, subKeyText, std::string());
}

int SaveListSettingsWithPrefix(int flags, int clear, HWND list, int subKeyText, const std::string& prefix) {
    const int text = SubKeyTextFor(list, subKeyText);
    // An unknown kind is not saved, as it would otherwise write under the bare prefix.
    if (!text) return 0;
    return SaveUnder(flags, clear, list, prefix + Text(text));
}

// A missing seam answers 0, which LoadColours takes as a refusal at its first field and LoadLayout
// at any field.
int SetListSetting(HWND list, int property, int defaults, std::intptr_t value, int redraw) {
    const auto& seams = Seams();
    if (list) return seams.setListProperty ? seams.setListProperty(list, property, defaults, value, redraw) : 0;
    return seams.setCalendarAppearance ? seams.setCalendarAppearance(property, defaults, value, redraw) : 0;
}

// With no seam installed *value is left untouched, so callers set it to 0 beforehand.
int GetListSetting(HWND list, int property, int, std::intptr_t* value) {
    const auto& seams = Seams();
    if (list) return seams.getListProperty ? seams.getListProperty(list, property, value) : 0;
    return seams.getCalendarAppearance ? seams.getCalendarAppearance(property, value) : 0;
}
