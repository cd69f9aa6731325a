#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "calendar/recurrence.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/fields/date_fields.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kRecurrenceScreen = 211;
constexpr std::uint16_t kRecurrenceHelp = 51281;
// Controls of the screen.
constexpr int kFirstControl = 101;
constexpr int kFirstKindRadio = 102;  // 102 + kind
constexpr int kKindCount = 5;
constexpr int kWeekdaysOnlyBox = 108;
constexpr int kAvoidWeekendBox = 109;
constexpr int kEveryLabel = 110;
constexpr int kChoice1List = 111;
constexpr int kChoice2List = 112;
constexpr int kOfMonthLabel = 113;
constexpr int kFirstDateField = 116;
constexpr int kLastDateField = 118;
constexpr int kLastControl = 118;
// The lists' texts.
constexpr int kFirstOrdinal = 2349;    // "1st" to "31st"
constexpr int kLastText = 2380;        // "last"
constexpr int kWorkingDayText = 2381;
constexpr int kCalendarDayText = 2382;
constexpr int kSundayText = 2383;      // to Saturday, 2389
constexpr int kDatesWrongText = 2390;
constexpr int kManyOccurrencesText = 33747;
// More occurrences than this are written only when the user agrees.
constexpr long kManyOccurrences = 500;
// Room between group 110 and the boxes placed beside it, in dialog units.
constexpr int kBoxGap = 6;

struct RecurrenceScreen {
    PVSCREEN screen = 0;
    bool readOnly = false;
    RecurrencePattern working;
    bool newSeries = false;  // nothing chosen yet: the lists start from the first date
    CalendarDate firstDate{};
    CalendarDate lastDate{};
    DateFieldData firstField{};
    DateFieldData lastField{};
};
RecurrenceScreen* current = nullptr;

void Enable(HWND window, int id, bool enable) { EnableWindow(GetDlgItem(window, id), enable); }

// The texts of both lists for a kind; empty for the kinds without lists.
struct ChoiceTexts {
    std::vector<std::string> first;
    std::vector<std::string> second;
};

ChoiceTexts ChoicesOf(int kind) {
    ChoiceTexts c;
    auto range = [](std::vector<std::string>& into, int from, int to) {
        for (int n = from; n <= to; ++n) into.push_back(Text(n));
    };
    switch (kind) {
        case kRecurrenceWeekly:
            // Every week, then every 2nd to every 26th week.
            c.first.emplace_back();
            range(c.first, kFirstOrdinal + 1, kFirstOrdinal + 25);
            range(c.second, kSundayText, kSundayText + 6);
            break;
        case kRecurrenceMonthlyByDay:
            range(c.first, kFirstOrdinal, kFirstOrdinal + 30);
            c.first.push_back(Text(kLastText));
            c.second.push_back(Text(kCalendarDayText));
            c.second.push_back(Text(kWorkingDayText));
            break;
        case kRecurrenceMonthlyByWeekday:
            range(c.first, kFirstOrdinal, kFirstOrdinal + 3);
            c.first.push_back(Text(kLastText));
            range(c.second, kSundayText, kSundayText + 6);
            break;
        default:
            break;
    }
    return c;
}

void FillList(HWND window, int id, const std::vector<std::string>& texts, int selected) {
    SendDlgItemMessage(window, id, CB_RESETCONTENT);
    for (const std::string& text : texts)
        SendDlgItemMessage(window, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // A choice the kind does not have (the pattern was made for another kind)
    // starts at the first.
    const int count = static_cast<int>(texts.size());
    SendDlgItemMessage(window, id, CB_SETCURSEL, selected >= 0 && selected < count ? selected : 0);
}

int SelectedChoice(HWND window, int id) {
    return std::max(0, static_cast<int>(SendDlgItemMessage(window, id, CB_GETCURSEL)));
}

int ShownKind(HWND window) {
    for (int kind = 0; kind < kKindCount; ++kind)
        if (IsDlgButtonChecked(window, kFirstKindRadio + kind)) return kind;
    return kRecurrenceDaily;
}

// Which of the kind's controls take part.
void LayOut(HWND window, const RecurrenceScreen& s, int kind) {
    if (kind == kRecurrenceDaily || kind == kRecurrenceYearly) {
        for (int id : {kChoice1List, kChoice2List, kEveryLabel, kOfMonthLabel}) Enable(window, id, false);
        Enable(window, kWeekdaysOnlyBox, kind == kRecurrenceDaily);
        Enable(window, kAvoidWeekendBox, kind == kRecurrenceYearly);
        return;
    }
    Enable(window, kWeekdaysOnlyBox, false);
    Enable(window, kAvoidWeekendBox, false);
    for (int id : {kChoice1List, kChoice2List, kEveryLabel, kOfMonthLabel}) Enable(window, id, true);
    const ChoiceTexts choices = ChoicesOf(kind);
    int choice1 = s.working.choice1;
    int choice2 = s.working.choice2;
    const CalendarDate& first = s.firstDate;
    if (s.newSeries && first.year > 0 && first.month >= 1 && first.month <= 12 && first.day >= 1) {
        // A new series starts on the appointment's own day: its weekday, or its day
        // of the month, rather than Sunday or the 1st, which would move it.
        if (kind == kRecurrenceMonthlyByDay) {
            choice1 = std::min(first.day, 31) - 1;
            choice2 = 0;
        } else {
            choice2 = DayOfWeek(first.year, first.month, first.day);
            if (kind == kRecurrenceMonthlyByWeekday) choice1 = std::min((first.day - 1) / 7, 3);
        }
    }
    FillList(window, kChoice1List, choices.first, choice1);
    FillList(window, kChoice2List, choices.second, choice2);
    if (kind == kRecurrenceWeekly) Enable(window, kOfMonthLabel, false);
}

// The two boxes stand beside the group of the lists, at its top, one under the other.
void PlaceBoxes(HWND window, PVSCREEN screen) {
    const int left = PvGetFieldLeft(screen, kEveryLabel) + PvGetFieldWidth(screen, kEveryLabel) +
                     PvDialogUnitsToPixels(screen, kBoxGap, true);
    int top = PvGetFieldTop(screen, kEveryLabel);
    for (int id : {kWeekdaysOnlyBox, kAvoidWeekendBox}) {
        const int height = PvGetFieldHeight(screen, id);
        MoveWindow(GetDlgItem(window, id), left, top, PvGetFieldWidth(screen, id), height);
        top += height + PvDialogUnitsToPixels(screen, 2, false);
    }
}

void InitScreen(HWND window, RecurrenceScreen& s) {
    CenterWindowOnScreen(window);
    PlaceBoxes(window, s.screen);
    const int kind = std::clamp<int>(s.working.kind, kRecurrenceDaily, kRecurrenceYearly);
    CheckDlgButton(window, kFirstKindRadio + kind, 1);
    CheckDlgButton(window, kWeekdaysOnlyBox, s.working.weekdaysOnly != 0);
    CheckDlgButton(window, kAvoidWeekendBox, s.working.avoidWeekend != 0);
    LayOut(window, s, kind);
    if (s.readOnly) {
        Enable(window, IDOK, false);
        for (int id = kFirstControl; id <= kLastControl; ++id) Enable(window, id, false);
    }
}

// OK: both dates given and in order; true when the screen may end.
bool Accept(HWND window, RecurrenceScreen& s) {
    if (PvValidateScreen(s.screen) != 0) return false;
    PvGetAllFields(s.screen);
    if (IsNoDate(s.firstDate) || IsNoDate(s.lastDate) || CompareDates(s.lastDate, s.firstDate) < 0) {
        ShowInfoMessage(kDatesWrongText);
        PvSetFocusField(s.screen, IsNoDate(s.firstDate) ? kFirstDateField : kLastDateField);
        return false;
    }
    RecurrencePattern& p = s.working;
    p.kind = static_cast<int16_t>(ShownKind(window));
    const bool lists = p.kind != kRecurrenceDaily && p.kind != kRecurrenceYearly;
    p.choice1 = static_cast<int16_t>(lists ? SelectedChoice(window, kChoice1List) : 0);
    p.choice2 = static_cast<int16_t>(lists ? SelectedChoice(window, kChoice2List) : 0);
    // A box of another kind may still be checked from before; only the kind's own counts.
    p.weekdaysOnly = p.kind == kRecurrenceDaily && IsDlgButtonChecked(window, kWeekdaysOnlyBox) ? 1 : 0;
    p.avoidWeekend = p.kind == kRecurrenceYearly && IsDlgButtonChecked(window, kAvoidWeekendBox) ? 1 : 0;
    p.firstDate = s.firstDate;
    p.lastDate = s.lastDate;
    // Every occurrence is a record of its own, written at once: a last date typed
    // decades ahead would write thousands without a word.
    if (const long occurrences = CountOccurrences(p);
        occurrences > kManyOccurrences && AskYesNo(kManyOccurrencesText, MB_DEFBUTTON2, static_cast<int>(occurrences)) != 1) {
        PvSetFocusField(s.screen, kLastDateField);
        return false;
    }
    return true;
}

LRESULT RecurrenceScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    RecurrenceScreen& s = *current;
    if (message == WM_INITDIALOG) {
        InitScreen(window, s);
    } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        if (id >= kFirstKindRadio && id < kFirstKindRadio + kKindCount) {
            LayOut(window, s, id - kFirstKindRadio);
        } else if (id == IDOK) {
            if (!s.readOnly && Accept(window, s)) PvEndScreen(s.screen, IDOK);
            return 0;
        }
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

int RunRecurrenceDialog(HWND owner, RecurrencePattern* pattern, CalendarDate* dateField, int readOnly) {
    const RecurrencePattern kept = *pattern;
    RecurrenceScreen s;
    s.readOnly = readOnly != 0;
    if (!s.readOnly || pattern->kind == kRecurrenceNone) pattern->firstDate = *dateField;
    s.working = *pattern;
    if (s.working.kind == kRecurrenceNone) {
        // A new series is offered as a daily one, with nothing chosen yet.
        s.newSeries = true;
        s.working.choice1 = s.working.choice2 = 0;
        s.working.weekdaysOnly = s.working.avoidWeekend = 0;
        s.working.lastDate = CalendarDate{};
    }
    s.firstDate = s.working.firstDate;
    s.lastDate = s.working.lastDate;

    RecurrenceScreen* outer = current;
    current = &s;
    s.screen = PvLoadScreen(nullptr, kRecurrenceScreen, owner, &RecurrenceScreenProc);
    if (s.screen == 0) {
        current = outer;
        *pattern = kept;
        ReportDialogCreateFailure();
        return 0;
    }
    BindDateField(&s.firstDate, &s.firstField, 1);
    BindDateField(&s.lastDate, &s.lastField, 1);
    PvBindField(s.screen, kFirstDateField, &s.firstField, sizeof s.firstField.text);
    PvSetFieldCallback(s.screen, kFirstDateField, &DateFieldCallback);
    PvBindField(s.screen, kLastDateField, &s.lastField, sizeof s.lastField.text);
    PvSetFieldCallback(s.screen, kLastDateField, &DateFieldCallback);
    PushHelpContext(kRecurrenceHelp);
    const INT_PTR result = PvRunModal(s.screen);
    PopHelpContext();
    current = outer;
    if (result != IDOK || s.readOnly) {
        *pattern = kept;
        return 0;
    }
    *pattern = s.working;
    *dateField = pattern->firstDate;
    FirstOccurrence(*pattern, dateField, pattern->lastDate);
    return 1;
}
