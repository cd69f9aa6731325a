// The two small screens of the opportunity commands: the warning before marked
// opportunities are deleted (337) and the question for a record another user
// holds (338).

#include <cstdio>

#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "framework/window_operations.h"
#include "opportunities/records/opportunity_commands.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kWarningScreen = 337;
constexpr int kCountField = 102;
constexpr int kCountText = 3323;
constexpr uint16_t kWarningHelp = 55036;
constexpr int kInUseScreen = 338;
constexpr int kSkipButton = 104;
constexpr int kRetryButton = 105;
constexpr int kEntryField = 106;
constexpr int kObjectiveField = 107;

int warningCount = 0;
const char* inUseEntry = "";
const char* inUseObjective = "";
PVSCREEN inUseScreen = 0;

LRESULT WarningProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(screen);
        if (warningCount > 1) {
            const char* format = GetText(kCountText);
            char text[200] = {};
            std::snprintf(text, sizeof text, format && *format ? format : "%d opportunities will be deleted.",
                          warningCount);
            SetDlgItemText(screen, kCountField, text);
        }
        WaitCursorOff();
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

LRESULT InUseProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(screen);
        SetDlgItemText(screen, kEntryField, inUseEntry);
        SetDlgItemText(screen, kObjectiveField, inUseObjective);
    } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == kSkipButton) {
            PvEndScreen(inUseScreen, 3);
            return 0;
        }
        if (LOWORD(wParam) == kRetryButton) {
            PvEndScreen(inUseScreen, 4);
            return 0;
        }
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

}  // namespace

int RunDeleteOpportunitiesWarning(HWND owner, int, int, int count)
{
    warningCount = count;
    WaitCursorOn();
    PVSCREEN screen = PvLoadScreen(nullptr, kWarningScreen, owner, &WarningProc);
    if (!screen) {
        WaitCursorOff();
        ReportDialogCreateFailure();
        return 0;
    }
    PvSetHook(screen, &ScreenKeyHook);
    PushHelpContext(kWarningHelp);
    const INT_PTR result = PvRunModal(screen);
    PopHelpContext();
    return result == 1 ? 1 : 0;
}

int AskOpportunityInUse(HWND owner, const char* entryText, const char* objective)
{
    inUseEntry = entryText ? entryText : "";
    inUseObjective = objective ? objective : "";
    inUseScreen = PvLoadScreen(nullptr, kInUseScreen, owner, &InUseProc);
    if (!inUseScreen) {
        ReportDialogCreateFailure();
        return 0;
    }
    const INT_PTR result = PvRunModal(inUseScreen);
    inUseScreen = 0;
    return result == IDCANCEL ? 0 : static_cast<int>(result);
}
