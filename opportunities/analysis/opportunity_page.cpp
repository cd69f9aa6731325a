// The Opportunity page of the Preferences sheet (screen 327): the probability
// ranges and the reasons of the option file, edited on screens 328 and 329 and
// written at once. Anybody but MASTER sees them only.

#include "opportunities/analysis/opportunity_page.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "framework/base_documents.h"
#include "opportunities/analysis/opportunity_options.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "preferences/preference_sheets.h"
#include "preferences/user_accounts.h"

namespace {

constexpr int kPageScreen = 327, kRangeScreen = 328, kReasonScreen = 329;
constexpr int kPageLabel = 100, kRangeList = 104, kAddRange = 105, kEditRange = 106, kDeleteRange = 107;
constexpr int kRangeHeading = 101, kLowHeading = 102, kHighHeading = 103, kReasonHeading = 109, kKindHeading = 110;
constexpr int kReasonList = 111, kAddReason = 112, kEditReason = 113, kDeleteReason = 114;
// Numbers repeat between screens: 103 is a heading on the page, the low bound on screen 328 and
// the Won button on screen 329. A number means something only together with the window it is
// looked up in.
constexpr int kNameField = 101, kLowField = 103, kHighField = 105;
// EditOption converts between button and kind by their distance from Won, so the three buttons
// must stay consecutive and in the order of kinds 10, 11 and 12.
constexpr int kWonButton = 103, kLostButton = 104, kAbandonedButton = 105;
constexpr int kReadOnlyTitle = 3704, kOnlyMasterLabel = 34576, kCloseCaption = 900;
constexpr int kDeleteQuestion = 3282, kRangeWord = 3327, kReasonWord = 3328;
constexpr int kKindTexts[3] = {3242, 3243, 3244};

// State of the one page on show, shared by the callbacks and the window procedure below.
// CreatePage and DestroyPage reset it. The two vectors are in row order, so a list row number is
// also the index of its option.
struct Page {
    PVSCREEN screen = 0;
    HWND window;
    bool filesOpen = false;
    bool master = false;
    bool changed = false;
    std::vector<OpportunityOption> ranges, reasons;
};
Page page;

// The kind is turned into an index by its distance from kWonReasonKind and held to 0 to 2. Kind 12
// gives index 2, text 3244 and the fallback "Abandoned"; a kind outside 10 to 12 takes the nearest
// end instead of reading past the table.
std::string KindText(uint16_t kind)
{
    const int index = std::clamp(kind - kWonReasonKind, 0, 2);
    return Text(kKindTexts[index], index == 0 ? "Won" : index == 1 ? "Lost" : "Abandoned");
}

int Selected(int list) { return static_cast<int>(SendDlgItemMessage(page.window, list, LB_GETCURSEL)); }

// Windows leaves the keyboard focus on a control that gets disabled, and keys would then go
// nowhere. This matters when a Delete button that has just been clicked switches itself off
// because its list became empty.
void Enable(int id, bool on)
{
    HWND control = GetDlgItem(page.window, id);
    if (!on && GetFocus() == control) SetFocus(GetDlgItem(page.window, IDOK));
    EnableWindow(control, on);
}

// The add buttons for MASTER; the edit and delete buttons of the list that has
// a row selected (0: none).
void UpdateButtons(int list)
{
    Enable(kAddRange, page.master);
    Enable(kAddReason, page.master);
    // An empty list does not count as active. Moving into it turns off the edit and delete buttons
    // of both lists and leaves the selection of the other list alone.
    const bool ranges = list == kRangeList && !page.ranges.empty();
    const bool reasons = list == kReasonList && !page.reasons.empty();
    // At most one list keeps a selection, so the enabled edit and delete buttons point at one row.
    // The active list gets its first row selected when it has none, which happens when the user
    // tabs into it.
    if (ranges) SendDlgItemMessage(page.window, kReasonList, LB_SETCURSEL, static_cast<WPARAM>(-1));
    if (reasons) SendDlgItemMessage(page.window, kRangeList, LB_SETCURSEL, static_cast<WPARAM>(-1));
    if (ranges && Selected(kRangeList) < 0) SendDlgItemMessage(page.window, kRangeList, LB_SETCURSEL, 0);
    if (reasons && Selected(kReasonList) < 0) SendDlgItemMessage(page.window, kReasonList, LB_SETCURSEL, 0);
    for (int id : {kEditRange, kDeleteRange}) Enable(id, page.master && ranges);
    for (int id : {kEditReason, kDeleteReason}) Enable(id, page.master && reasons);
}

// Reads the options again from the file and rebuilds the rows, because a change of name, bounds or
// kind can move a row in the sorted order. The row to select is therefore found by id. Callers
// pass 0, the id of an option not yet written, when no row is to be selected.
void Fill(int list, int32_t selectId)
{
    const bool ranges = list == kRangeList;
    std::vector<OpportunityOption>& options = ranges ? page.ranges : page.reasons;
    // The vector is replaced before the rows are added, since a row is drawn by looking its option
    // up there. DrawOption checks the index, so a repaint while the two differ in length draws
    // nothing for the surplus rows.
    options = ranges ? LoadProbabilityRanges() : LoadOpportunityReasons();
    SendDlgItemMessage(page.window, list, LB_RESETCONTENT);
    int selected = -1;
    // The rows are drawn from the options; each item holds its index.
    for (size_t i = 0; i < options.size(); ++i) {
        SendDlgItemMessage(page.window, list, LB_ADDSTRING, 0, static_cast<LPARAM>(i));
        if (options[i].id == selectId) selected = static_cast<int>(i);
    }
    if (selected >= 0) SendDlgItemMessage(page.window, list, LB_SETCURSEL, static_cast<WPARAM>(selected));
}

// The sheet's Cancel button: the page screen has none of its own.
HWND CancelButtonOwner()
{
    HWND sheet = SheetOfWindow(page.window);
    return sheet ? sheet : page.window;
}

// A change is written at once: nothing is left for Cancel to take back, and the
// sheet's Cancel says Close.
void MarkChanged()
{
    page.changed = true;
    SetDlgItemText(CancelButtonOwner(), IDCANCEL, Text(kCloseCaption, "Close"));
    MarkPreferencesChanged();
}

// Shows why an operation refused; a record status says nothing to the user.
void Explain(int result, const std::string& argument = {})
{
    // The messages of SaveOpportunityOption and DeleteOpportunityOption have numbers above 1000
    // (2708 to 3848), record manager statuses lie below. A smaller result therefore ends here
    // without sound or text.
    if (result < 1000) return;
    PlayEventSound(kSoundActionNotAllowed);
    if (argument.empty()) ShowInfoMessage(result);
    else ShowInfoMessage(result, argument);
}

// Screen 328 or 329 over one option: 1 when OK wrote it.
int EditOption(OpportunityOption* option)
{
    const bool range = option->kind == kProbabilityRangeKind;
    const bool builtIn = option->origin == kBuiltInOrigin;
    // Asked once, before the screen opens. A new reason has id 0 and cannot be in use, so the file
    // is not searched for it.
    const bool inUse = !range && option->id != 0 && IsReasonInUse(option->id);
    PVSCREEN screen = 0;
    // The procedure captures the locals by reference, including screen, which is assigned after
    // the lambda is made. That holds because PvRunModal returns before this function does, so the
    // locals outlive the messages.
    auto procedure = [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_INITDIALOG) {
            SetDlgItemText(window, kNameField, option->name);
            SendDlgItemMessage(window, kNameField, EM_LIMITTEXT, range ? 20 : 30);
            if (range) {
                SetDlgItemText(window, kLowField, std::to_string(option->low));
                SetDlgItemText(window, kHighField, std::to_string(option->high));
                if (builtIn) EnableWindow(GetDlgItem(window, kLowField), false);
            } else {
                // Kind 11 gives 103 + 1 = 104, the Lost button. The OK branch goes the other way:
                // button 105 gives 10 + 105 - 103 = 12, abandoned.
                const int button = kWonButton + (option->kind - kWonReasonKind);
                CheckDlgButton(window, button, BST_CHECKED);
                if (inUse)
                    for (int id : {kWonButton, kLostButton, kAbandonedButton}) EnableWindow(GetDlgItem(window, id), false);
            }
            return 0;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
            // The fields go into a copy, so a refused save leaves the caller's option as it was
            // and the screen open for another try. The copy replaces the option after a successful
            // save, and then also carries the id a new option was given.
            OpportunityOption edited = *option;
            edited.name = GetDlgItemText(window, kNameField);
            if (range) {
                // std::atoi gives 0 for an empty field or for text that does not begin with a
                // number.
                edited.low = std::atoi(GetDlgItemText(window, kLowField).c_str());
                edited.high = std::atoi(GetDlgItemText(window, kHighField).c_str());
            } else {
                for (int id : {kWonButton, kLostButton, kAbandonedButton})
                    if (IsDlgButtonChecked(window, id)) edited.kind = static_cast<uint16_t>(kWonReasonKind + id - kWonButton);
            }
            const int result = SaveOpportunityOption(&edited);
            if (result != 0) {
                // The message about a reason that exists twice names the kind it was found under,
                // so it gets the kind chosen on the screen rather than the stored one.
                Explain(result, result == kDuplicateReasonText ? KindText(edited.kind) : std::string());
                SetFocus(GetDlgItem(window, result == kBoundsReversedText ? kLowField : kNameField));
                return 0;
            }
            *option = edited;
            PvEndScreen(screen, 1);
            return 0;
        }
        return PvDefDialogProc(window, message, wParam, lParam);
    };
    PushHelpContext(range ? 55024 : 55025);
    // The sheet owns the screen: the page is a window inside it.
    HWND sheet = SheetOfWindow(page.window);
    screen = PvLoadScreen(nullptr, range ? kRangeScreen : kReasonScreen, sheet ? sheet : page.window, procedure);
    INT_PTR result = -1;
    if (screen) result = PvRunModal(screen);
    PopHelpContext();
    if (result < 0) ReportDialogCreateFailure();
    return result == 1 ? 1 : 0;
}

// Works on a copy of the option, because Fill replaces the vector the row came from. A new range
// starts as 0 to 100 and a new reason as won. The master test is repeated here since a double
// click on a row arrives without passing through a button.
void AddOrEdit(int list, bool add)
{
    if (!page.master) return;
    const bool ranges = list == kRangeList;
    OpportunityOption option;
    if (add) {
        option.kind = ranges ? kProbabilityRangeKind : kWonReasonKind;
        if (ranges) option.high = 100;
    } else {
        const int row = Selected(list);
        const std::vector<OpportunityOption>& options = ranges ? page.ranges : page.reasons;
        if (row < 0 || row >= static_cast<int>(options.size())) return;
        option = options[static_cast<size_t>(row)];
    }
    if (EditOption(&option) != 1) return;
    // The id was filled in by the save, so a new option is found and selected just like a changed
    // one.
    Fill(list, option.id);
    MarkChanged();
    UpdateButtons(list);
}

void Delete(int list)
{
    const bool ranges = list == kRangeList;
    const std::vector<OpportunityOption>& options = ranges ? page.ranges : page.reasons;
    const int row = Selected(list);
    if (!page.master || row < 0 || row >= static_cast<int>(options.size())) return;
    const OpportunityOption option = options[static_cast<size_t>(row)];
    // What cannot go is said before the question.
    if (ranges && option.origin == kBuiltInOrigin) return Explain(kBuiltInText);
    if (!ranges && IsReasonInUse(option.id)) return Explain(kReasonInUseText);
    if (AskYesNo(kDeleteQuestion, MB_DEFBUTTON2, Text(ranges ? kRangeWord : kReasonWord, ranges ? "range" : "reason")) != 1)
        return;
    const int result = DeleteOpportunityOption(option.id);
    if (result != 0) return Explain(result);
    Fill(list, 0);
    const int count = static_cast<int>(SendDlgItemMessage(page.window, list, LB_GETCOUNT));
    // Selects the row that moved up into the gap, or the new last row. Deleting row 4 of five rows
    // leaves a count of 4, and min(4, 3) selects row 3.
    if (count > 0) SendDlgItemMessage(page.window, list, LB_SETCURSEL, static_cast<WPARAM>(std::min(row, count - 1)));
    MarkChanged();
    UpdateButtons(list);
}

// Leaving with a gap or an overlap asks whether to stay: true to stay.
bool StayForCoverage()
{
    // Nobody but MASTER can mend the ranges, and without the files there is nothing to check, so
    // neither case holds the user back.
    if (!page.master || !page.filesOpen) return false;
    // Ranges 0 to 49 and 51 to 100 leave 50 uncovered and give 1, the gap question; 0 to 50 and 50
    // to 100 share 50 and give 2, the overlap question. Answering yes keeps the user on the page.
    const int coverage = CheckProbabilityCoverage(LoadProbabilityRanges());
    if (coverage == 0) return false;
    return AskYesNoError(coverage == 1 ? kCoverageGapText : kCoverageOverlapText, 0) == 1;
}

// The column of a heading field, relative to the list's left edge.
std::pair<int, int> HeadingColumn(int heading, int list)
{
    RECT field{}, box{};
    GetWindowRect(GetDlgItem(page.window, heading), &field);
    GetWindowRect(GetDlgItem(page.window, list), &box);
    return {field.left - box.left, field.right - box.left};
}

// A range row: its name and its bounds right-aligned under their headings; a
// reason row: its name and its kind.
void DrawOption(const DRAWITEMSTRUCT& item)
{
    const bool ranges = item.CtlID == kRangeList;
    const std::vector<OpportunityOption>& options = ranges ? page.ranges : page.reasons;
    // Windows sends item number 0xFFFFFFFF when a list without rows has to show the focus. There
    // is no option behind it.
    if (item.itemID == 0xFFFFFFFF || item.itemID >= options.size()) return;
    const OpportunityOption& o = options[item.itemID];
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const int previous = SetBkMode(item.hDC, TRANSPARENT);
    struct Cell {
        int heading;
        std::string text;
        UINT align;
    };
    const std::vector<Cell> cells =
        ranges ? std::vector<Cell>{{kRangeHeading, o.name, DT_LEFT},
                                   {kLowHeading, std::to_string(o.low), DT_RIGHT},
                                   {kHighHeading, std::to_string(o.high), DT_RIGHT}}
               : std::vector<Cell>{{kReasonHeading, o.name, DT_LEFT}, {kKindHeading, KindText(o.kind), DT_LEFT}};
    for (const Cell& cell : cells) {
        const auto [left, right] = HeadingColumn(cell.heading, static_cast<int>(item.CtlID));
        RECT box{item.rcItem.left + left, item.rcItem.top, item.rcItem.left + right, item.rcItem.bottom};
        // DT_NOPREFIX draws an ampersand in a name as it is instead of underlining the character
        // after it.
        DrawText(item.hDC, cell.text.c_str(), -1, &box, cell.align | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    }
    SetBkMode(item.hDC, previous);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
}

LRESULT PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DRAWITEM && (wParam == kRangeList || wParam == kReasonList)) {
        DrawOption(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return 1;
    }
    if (message == WM_INITDIALOG) {
        page.window = window;
        // The lists are filled only when the files are open. Otherwise both vectors stay empty and
        // UpdateButtons is called with list 0, which leaves the edit and delete buttons off.
        page.filesOpen = OpenOpportunityPageFiles() == 1;
        if (page.filesOpen) {
            Fill(kRangeList, 0);
            Fill(kReasonList, 0);
        }
        for (int id : {kAddRange, kEditRange, kDeleteRange, kAddReason, kEditReason, kDeleteReason}) Enable(id, false);
        UpdateButtons(!page.ranges.empty() ? kRangeList : !page.reasons.empty() ? kReasonList : 0);
        if (!page.master)
            SetDlgItemText(window, kPageLabel,
                           GetDlgItemText(window, kPageLabel) + "     " +
                               ProgramString(kOnlyMasterLabel));
        return 0;
    }
    if (message == WM_COMMAND) {
        const int control = LOWORD(wParam), code = HIWORD(wParam);
        // Both a new selection and the focus make a list the active one. Selections set by the
        // program send no LBN_SELCHANGE, which is why Delete and AddOrEdit call UpdateButtons
        // themselves.
        if ((control == kRangeList || control == kReasonList) && (code == LBN_SELCHANGE || code == LBN_SETFOCUS)) {
            UpdateButtons(control);
            return 0;
        }
        if ((control == kRangeList || control == kReasonList) && code == LBN_DBLCLK) {
            AddOrEdit(control, false);
            return 0;
        }
        if (code != BN_CLICKED) return PvDefDialogProc(window, message, wParam, lParam);
        switch (control) {
        case kAddRange: AddOrEdit(kRangeList, true); return 0;
        case kEditRange: AddOrEdit(kRangeList, false); return 0;
        case kDeleteRange: Delete(kRangeList); return 0;
        case kAddReason: AddOrEdit(kReasonList, true); return 0;
        case kEditReason: AddOrEdit(kReasonList, false); return 0;
        case kDeleteReason: Delete(kReasonList); return 0;
        default: break;
        }
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

// The master flag has to be set before the screen is loaded and shown, because WM_INITDIALOG reads
// it to set the buttons and the label. Returns 1 once the screen is hosted in the sheet, 0 when it
// could not be loaded or shown.
int CreatePage(HWND pageWindow)
{
    page = Page{};
    page.master = CurrentUserIsMaster();
    page.screen = PvLoadScreen(nullptr, kPageScreen, pageWindow, &PageProc, 0);
    if (!page.screen) return 0;
    if (!page.master) PvSetScreenTitle(page.screen, Text(kReadOnlyTitle, "Opportunity (read-only)"));
    PushHelpContext(55023);
    PvDisableValidation(page.screen);
    if (!PvShowModeless(page.screen)) {
        ReportDialogCreateFailure();
        return 0;
    }
    HostPageScreen(pageWindow, page.screen);
    return 1;
}

// Cancel after a change leaves the ranges as they were written: MASTER is asked
// about their coverage as when he leaves with OK.
int CancelPage()
{
    // The caption tells whether something was written: MarkChanged turns Cancel into Close. With
    // the old caption there is nothing to ask about and the cancel goes through.
    if (!page.master || GetDlgItemText(CancelButtonOwner(), IDCANCEL) != Text(kCloseCaption, "Close")) return 1;
    return StayForCoverage() ? 0 : 1;
}

// Returns 0 while the user chooses to stay, and the help context then stays in place too. It is
// popped once the page may be left.
int ValidatePage()
{
    if (StayForCoverage()) return 0;
    PopHelpContext();
    return 1;
}

// The files are closed only if WM_INITDIALOG opened them. Clearing the state afterwards makes
// OpportunityPageWindow return an empty handle.
void DestroyPage()
{
    if (page.filesOpen) CloseOpportunityPageFiles();
    page = Page{};
}

}  // namespace

void InstallOpportunityPreferencePage()
{
    PreferencePage callbacks;
    callbacks.create = &CreatePage;
    callbacks.init = [](int) {
        PushHelpContext(55023);
        return 1;
    };
    callbacks.validate = &ValidatePage;
    // There is nothing left to do on apply, because each add, change and delete was written when
    // it was made.
    callbacks.apply = [] { return 1; };
    callbacks.destroy = &DestroyPage;
    callbacks.cancel = &CancelPage;
    RegisterPreferencePage(PrefPage::kOpportunity, callbacks);
}

HWND OpportunityPageWindow() { return page.screen ? page.window : HWND(); }
