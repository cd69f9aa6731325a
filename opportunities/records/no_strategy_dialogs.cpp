// The Sales Steps Summary (444) and Opportunity Analysis (445) of an opportunity
// that does not use a strategy: its start and close dates, and its probability
// of close with a bar that follows the typed value.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/error_report.h"
#include "core/fields/date_text.h"
#include "core/fields/percentage_bar.h"
#include "core/help_context.h"
#include "framework/window_operations.h"
#include "opportunities/records/opportunity_commands.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kSummaryScreen = 444;
constexpr int kAnalysisScreen = 445;
constexpr int kStartField = 1000;
constexpr int kCloseField = 1258;
constexpr int kPercentField = 1000;
constexpr int kSpinButton = 1259;
constexpr int kBarFrame = 1007;
constexpr int kBarWindow = 1008;
constexpr int kPercentOutOfRange = 3668;

struct SummaryState {
    CalendarDate start{}, close{};
    bool readOnly = false;
    PVSCREEN screen = 0;
};
SummaryState* summary = nullptr;

struct AnalysisState {
    int percent = 0;
    PercentageBar bar;
    PVSCREEN screen = 0;
};
AnalysisState* analysis = nullptr;

std::string DateText(CalendarDate date)
{
    if (IsNoDate(date)) return {};
    char text[64] = {};
    FormatDate(date, text, 0);
    return text;
}

CalendarDate ParseDate(const std::string& text)
{
    if (text.empty()) return {};
    int year = 0, month = 0, day = 0;
    return ParseDateTextEx(text.c_str(), &year, &month, &day) == 0 ? CalendarDate{year, month, day} : CalendarDate{};
}

LRESULT SummaryProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!summary) return PvDefDialogProc(screen, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(screen);
        SetDlgItemText(screen, kStartField, DateText(summary->start));
        SetDlgItemText(screen, kCloseField, DateText(summary->close));
        if (summary->readOnly) {
            SendDlgItemMessage(screen, kStartField, EM_SETREADONLY, 1);
            SendDlgItemMessage(screen, kCloseField, EM_SETREADONLY, 1);
            SetFocus(GetDlgItem(screen, IDOK));
        }
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        summary->start = ParseDate(GetDlgItemText(screen, kStartField));
        summary->close = ParseDate(GetDlgItemText(screen, kCloseField));
        if (!IsNoDate(summary->close) && CompareDates(summary->start, summary->close) > 0) summary->close = summary->start;
        PvEndScreen(summary->screen, 1);
        return 0;
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

int TypedPercent(HWND screen, bool* valid)
{
    const std::string text = GetDlgItemText(screen, kPercentField);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    *valid = !text.empty() && end && *end == '\0' && value >= 0 && value <= 100;
    return static_cast<int>(value);
}

LRESULT AnalysisProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!analysis) return PvDefDialogProc(screen, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(screen);
        SendDlgItemMessage(screen, kPercentField, EM_LIMITTEXT, 3);
        HWND spin = GetDlgItem(screen, kSpinButton);
        SendMessage(spin, UDM_SETBUDDY, static_cast<WPARAM>(HandleToParam(GetDlgItem(screen, kPercentField))), 0);
        SendMessage(spin, UDM_SETRANGE, 0, MAKELPARAM(100, 0));
        SendMessage(spin, UDM_SETPOS, 0, analysis->percent);
        SetDlgItemText(screen, kPercentField, std::to_string(analysis->percent));
        RECT frame{};
        GetWindowRect(GetDlgItem(screen, kBarFrame), &frame);
        POINT corners[2] = {{frame.left, frame.top}, {frame.right, frame.bottom}};
        ScreenToClient(screen, &corners[0]);
        ScreenToClient(screen, &corners[1]);
        analysis->bar.Create(screen, RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y}, kBarWindow);
        analysis->bar.SetPercent(analysis->percent);
    } else if (message == WM_COMMAND && LOWORD(wParam) == kPercentField && HIWORD(wParam) == EN_CHANGE) {
        bool valid = false;
        const int value = TypedPercent(screen, &valid);
        if (valid) analysis->bar.SetPercent(value);
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        bool valid = false;
        const int value = TypedPercent(screen, &valid);
        if (!valid) {
            ShowInfoMessage(kPercentOutOfRange);
            return 0;
        }
        analysis->percent = value;
        PvEndScreen(analysis->screen, 1);
        return 0;
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

}  // namespace

int RunSalesStepsSummaryDialog(HWND owner, CalendarDate* start, CalendarDate* close, bool readOnly)
{
    SummaryState state;
    state.start = *start;
    state.close = *close;
    state.readOnly = readOnly;
    summary = &state;
    state.screen = PvLoadScreen(nullptr, kSummaryScreen, owner, &SummaryProc);
    if (!state.screen) {
        summary = nullptr;
        ReportDialogCreateFailure();
        return 0;
    }
    const INT_PTR result = PvRunModal(state.screen);
    summary = nullptr;
    if (result != 1 || readOnly) return 0;
    *start = state.start;
    *close = state.close;
    return 1;
}

int RunOpportunityAnalysisDialog(HWND owner, int* percent)
{
    AnalysisState state;
    state.percent = *percent;
    analysis = &state;
    state.screen = PvLoadScreen(nullptr, kAnalysisScreen, owner, &AnalysisProc);
    if (!state.screen) {
        analysis = nullptr;
        ReportDialogCreateFailure();
        return 0;
    }
    const INT_PTR result = PvRunModal(state.screen);
    analysis = nullptr;
    if (result != 1) return 0;
    *percent = state.percent;
    return 1;
}
