/*
 * Runs three modal screens and hands back what the user chose. Each function loads its screen with
 * a dialog procedure, runs it until it closes and takes a result of 1 as OK; on any other result
 * the caller's data stays unchanged. The range and scope procedures reach their state through
 * file-level variables, so only one screen of each kind can be up at a time.
 */
#include "tasks/hotlist_dialogs.h"

#include <cstring>

#include "core/error_report.h"
#include "core/fields/date_fields.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "tasks/hotlist_range.h"

namespace {

constexpr int kRangeScreen = 165;
constexpr int kCodeScreen = 167;
constexpr int kScopeScreen = 291;
constexpr std::uint16_t kRangeHelp = 51245;
constexpr std::uint16_t kCodeHelp = 51247;
constexpr int kFromField = 110;
constexpr int kToField = 112;
constexpr int kOverdueBox = 113;
constexpr int kFilterField = 116;
constexpr int kCodeField = 102;
constexpr int kRemoveOnlyChoice = 101;
constexpr int kDeleteRecordsChoice = 102;
constexpr int kFromAfterTo = 32876;

// The screen edits this copy, and the caller's range is replaced from it only after OK.
struct RangeScreen {
    PVSCREEN screen = 0;
    HotlistRange copy;
    DateFieldData from{};
    DateFieldData to{};
    char filter[120] = {};
};
// Points at the state on RunHotlistRangeScreen's stack, so it must be null again before that
// function returns; the procedure checks it before each use.
RangeScreen* rangeScreen = nullptr;

LRESULT RangeScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG && rangeScreen) {
        CenterWindowOnScreen(window);
        CheckDlgButton(window, kOverdueBox, rangeScreen->copy.includeOverdue ? 1 : 0);
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED && rangeScreen) {
        // Validation comes before the fields are fetched, so a refused field leaves the screen
        // open and the copy is not compared or ended with.
        if (PvValidateScreen(rangeScreen->screen) != 0) return 0;
        PvGetAllFields(rangeScreen->screen);
        HotlistRange& range = rangeScreen->copy;
        // From 12 June to 10 June gives the message, and the screen stays open because PvEndScreen
        // is not reached.
        if (CompareDatesOrToday(&range.from, &range.to, true) > 0) {
            ShowInfoMessage(kFromAfterTo);
            return 0;
        }
        range.includeOverdue = IsDlgButtonChecked(window, kOverdueBox) ? 1 : 0;
        PvEndScreen(rangeScreen->screen, 1);
        return 0;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

LRESULT PlainScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) CenterWindowOnScreen(window);
    return PvDefDialogProc(window, message, wParam, lParam);
}

// Noted while OK is handled, because the buttons can no longer be asked once the modal run has
// ended.
int ScopeChoice = 0;
LRESULT ScopeScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(window);
        CheckDlgButton(window, kRemoveOnlyChoice, 1);
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        ScopeChoice = IsDlgButtonChecked(window, kDeleteRecordsChoice) ? 2 : 1;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

int RunHotlistRangeScreen(HWND owner, HotlistRange* range)
{
    RangeScreen state;
    state.copy = *range;
    std::strncpy(state.filter, range->textFilter, sizeof state.filter - 1);
    // The screen's initialisation reads the state while it is being loaded.
    rangeScreen = &state;
    state.screen = PvLoadScreen(nullptr, kRangeScreen, owner, &RangeScreenProc);
    if (!state.screen) {
        rangeScreen = nullptr;
        ReportDialogCreateFailure();
        return 0;
    }
    PushHelpContext(kRangeHelp);
    BindDateField(&state.copy.from, &state.from, 1);
    BindDateField(&state.copy.to, &state.to, 1);
    PvBindField(state.screen, kFromField, &state.from, sizeof state.from.text);
    PvBindField(state.screen, kToField, &state.to, sizeof state.to.text);
    PvBindField(state.screen, kFilterField, state.filter, sizeof state.filter);
    PvSetFieldCallback(state.screen, kFromField, &DateFieldCallback);
    PvSetFieldCallback(state.screen, kToField, &DateFieldCallback);
    PvSetHook(state.screen, &ScreenKeyHook);
    const INT_PTR result = PvRunModal(state.screen);
    PopHelpContext();
    rangeScreen = nullptr;
    if (result != 1) return 0;
    // Custom keeps the typed dates: for any other kind, Prepare in the loader computes them anew
    // from today.
    state.copy.kind = kRangeCustom;
    std::memset(state.copy.textFilter, 0, sizeof state.copy.textFilter);
    std::strncpy(state.copy.textFilter, state.filter, sizeof state.copy.textFilter - 1);
    *range = state.copy;
    return 1;
}

int RunTaskCodeScreen(HWND owner, std::string* code)
{
    char text[8] = {};
    PVSCREEN screen = PvLoadScreen(nullptr, kCodeScreen, owner, &PlainScreenProc);
    if (!screen) {
        ReportDialogCreateFailure();
        return 0;
    }
    PushHelpContext(kCodeHelp);
    // The field takes 4 bytes of a zeroed buffer of 8, so the text is terminated even when the
    // field is full.
    PvBindField(screen, kCodeField, text, 4);
    const INT_PTR result = PvRunModal(screen);
    PopHelpContext();
    if (result != 1) return 0;
    *code = text;
    return 1;
}

int RunDeleteScopeScreen(HWND owner)
{
    ScopeChoice = 0;
    PVSCREEN screen = PvLoadScreen(nullptr, kScopeScreen, owner, &ScopeScreenProc);
    if (!screen) {
        ReportDialogCreateFailure();
        return 0;
    }
    const INT_PTR result = PvRunModal(screen);
    // OK without a noted choice counts as 1, which removes rows but keeps their records.
    return result == 1 ? (ScopeChoice ? ScopeChoice : 1) : 0;
}
