/*
 * Runs two modal dialogs, one listing an opportunity's sales steps and one asking on which day a
 * step starts. RunSalesStepSummary decides whether the opportunity may be changed, and SummaryProc
 * then opens the data files and fills the list. Starting a step or changing its details writes
 * records at once and refills the list, so Cancel takes nothing back. Both procedures reach their
 * state through a file-level pointer to a struct on the running function's stack, set before the
 * screen loads and restored afterwards. When the summary ends, the probability is recomputed while
 * the step files are still open, and only then are they closed.
 */
#include "opportunities/analysis/step_summary.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/fields/date_text.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "framework/list_host.h"
#include "framework/window_operations.h"
#include "opportunities/analysis/analysis_model.h"
#include "opportunities/analysis/step_details.h"
#include "opportunities/analysis/step_list.h"
#include "opportunities/analysis/step_schedule.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_setup_records.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

// "This is not a valid date."
constexpr int kNotADateText = 32995;

constexpr int kHeader = 102, kStepList = 108, kDetailsButton = 109, kStartButton = 110;
constexpr int kHeaderText = 2699, kClosedTitleText = 3585, kClosedCaptionText = 900;
constexpr int kDetailsCaption = 3590, kProgressCaption = 3675;
// These ids belong to the start date dialog, so 102 here does not clash with kHeader, which is 102
// in the summary dialog.
constexpr int kStepName = 102, kProposedDate = 104, kChosenDate = 106;
constexpr int kMissingRoleQuestion = 3587;

// A missing date gives an empty string, so its field stays blank.
std::string DateText(CalendarDate date)
{
    if (IsNoDate(date)) return {};
    char text[64] = {};
    FormatDate(date, text, 0);
    return text;
}

// The state of one summary run. It lives on the stack of RunSalesStepSummary and outlives the
// dialog, so the results can be read after the modal loop ends.
struct Summary {
    OpportunityRecord* opportunity = nullptr;
    bool readOnly = false;
    bool scheduleStarted = false;
    // Set when a start laid out the schedule or the details dialog reported a change. It only
    // decides whether the probability is recomputed; the dialog's result depends on
    // captionChanged.
    bool changed = false;
    // Tells RunSalesStepSummary whether there are files to close, since they are opened inside
    // WM_INITDIALOG.
    bool filesOpen = false;
    // Set once the Cancel button reads "Close". From then on Cancel also ends the dialog with 1,
    // because records have already been written.
    bool captionChanged = false;
    std::vector<StepSummaryRow> rows;
    int32_t command = 0;
    PVSCREEN screen = 0;
    HWND window;
};
// Null while no summary runs, and SummaryProc then passes messages to the default procedure. A
// nested run saves the outer pointer and puts it back.
Summary* summary = nullptr;

HWND StepHost(HWND screen) { return GetDlgItem(screen, kStepList); }

// The current row's step among those loaded; null when the list has none.
const StepSummaryRow* CurrentStep(HWND screen)
{
    HWND host = StepHost(screen);
    if (!host || SendMessage(host, kHostCount, 0, 0) <= 0) return nullptr;
    const LRESULT data = SendMessage(host, kHostDataAt, SendMessage(host, kHostCurrentPosition, 0, 0), 0);
    if (data == -1 || data == 0) return nullptr;
    const int32_t step = reinterpret_cast<const StepListRow*>(data)->step;
    // Matched by step number and not by position, because the host sorts its own rows. The
    // returned pointer leads into summary->rows and is dead after the next FillStepList.
    for (const StepSummaryRow& row : summary->rows)
        if (row.step == step) return &row;
    return nullptr;
}

// Sets the buttons for the current row. A step that is not started offers its details and perhaps
// a start; a started one shows the progress caption and cannot be started again.
void OnStepSelected(HWND screen)
{
    const StepSummaryRow* step = CurrentStep(screen);
    if (!step) {
        for (int id : {kStepList, kDetailsButton, kStartButton}) EnableWindow(GetDlgItem(screen, id), false);
        return;
    }
    const bool notStarted = IsStepNotStarted(step->status);
    EnableWindow(GetDlgItem(screen, kDetailsButton), true);
    SetDlgItemText(screen, kDetailsButton, Text(notStarted ? kDetailsCaption : kProgressCaption, "&Details..."));
    EnableWindow(GetDlgItem(screen, kStartButton), notStarted && MayStartSteps(*summary->opportunity, summary->readOnly));
}

// Rebuilds the list from the records and makes the row at position `current` current again.
// Callers take that position before their change and pass it here.
void FillStepList(HWND screen, int current)
{
    HWND host = StepHost(screen);
    SendMessage(host, kHostFreeAll, 0, 0);
    // Must come before LoadStepRows so that the rows carry the new statuses. It is skipped when
    // read-only, which leaves the stored statuses as they are.
    if (!summary->readOnly) RefreshStepStatuses(*summary->opportunity, GetTodayDate());
    summary->rows = LoadStepRows(*summary->opportunity, &summary->scheduleStarted);
    // LoadStepRows has just set scheduleStarted, so this cannot move above it.
    SetStepListDatesShown(summary->scheduleStarted);
    for (const StepSummaryRow& row : summary->rows)
        if (StepListRow* block = NewStepListRow(row)) SendMessage(host, kHostAppend, 0, reinterpret_cast<LPARAM>(block));
    SendMessage(host, kHostSort, 0, 0);
    // The host is asked for its count because a row for which NewStepListRow gives null is not
    // appended, so summary->rows may be longer.
    const int count = static_cast<int>(SendMessage(host, kHostCount, 0, 0));
    SendMessage(host, kHostShowFromFirst, 0, 0);
    // A position past the end falls on the last row: with 5 rows, 7 becomes 4. The count check is
    // needed because std::clamp is undefined when its upper bound, here -1, lies below 0.
    if (count > 0) SendMessage(host, kHostShowAt, static_cast<WPARAM>(std::clamp(current, 0, count - 1)), 0);
    EnableWindow(host, count > 0);
    OnStepSelected(screen);
}

void StartSelectedStep(HWND screen)
{
    const StepSummaryRow* current = CurrentStep(screen);
    if (!current) return;
    const int row = static_cast<int>(SendMessage(StepHost(screen), kHostCurrentPosition, 0, 0));
    OpportunityRecord* o = summary->opportunity;
    // The operation checks who may start, whatever enabled the button.
    if (!MayStartSteps(*o, summary->readOnly)) return;
    // A copy, because `current` points into summary->rows, which FillStepList replaces.
    const StepSummaryRow step = *current;
    if (!IsStepNotStarted(step.status)) return;
    // An activity whose role the strategy lacks would have no one to rate it.
    if (StepNeedsMissingRole(step.step, o->long98) && AskYesNo(kMissingRoleQuestion, 0) != 1) return;
    StepStart start;
    start.scheduleStarted = summary->scheduleStarted;
    if (!ProposedStartDate(*o, step.step, start.scheduleStarted, &start.proposed)) return;
    // The dialog shows this date first and overwrites it only when a valid one is accepted with
    // OK.
    CalendarDate chosen = start.proposed;
    if (RunStartDateDialog(screen, step.name.c_str(), &chosen) != 1) return;
    // Turns the message box's answer into the codes StartSalesStepOn expects: 1 is yes, 0 is no,
    // and anything else cancels.
    start.askShift = [] {
        const int answer = AskYesNoCancel(kShiftQuestion, 0);
        return answer == 1 ? IDYES : answer == 0 ? IDNO : IDCANCEL;
    };
    bool laidOut = false;
    if (StartSalesStepOn(o, step.step, chosen, start, &laidOut) != 1) return;
    // Only the start that lays out the schedule leads to a new probability. A later start changes
    // the caption and the list alone.
    if (laidOut) summary->changed = true;
    summary->captionChanged = true;
    SetDlgItemText(screen, IDCANCEL, Text(kClosedCaptionText, "Close"));
    FillStepList(screen, row);
}

// The step's details; a change there is a change of the summary, and an action
// chosen there ends the summary so that the Opportunities window carries it out.
void OpenStepDetails(HWND screen)
{
    const StepSummaryRow* current = CurrentStep(screen);
    if (!current) return;
    const int32_t step = current->step;
    const int row = static_cast<int>(SendMessage(StepHost(screen), kHostCurrentPosition, 0, 0));
    int32_t command = 0;
    const int changed = RunStepDetailsDialog(screen, step, summary->readOnly, &command);
    if (changed == 1) {
        summary->changed = true;
        auto progress = std::make_unique<OpportunityLinkRecord>();
        // The key {step, 0} with kind 2 is the step's progress record. Only a planned step becomes
        // detailed, 3337 to 3341; a started one at 3338 keeps its status, and a failed read
        // changes nothing.
        if (ReadStepLink(*summary->opportunity, step, 0, 2, progress.get(), kLockNoWait) == 0 &&
            OpportunityLinkFields::Status(*progress) == kStepPlanned) {
            OpportunityLinkFields::SetStatus(progress.get(), kStepDetailed);
            char key[64] = {};
            uint32_t length = kOpportunityLinkRecordSize;
            UpdateRecord(kOpportunityLinkFile, progress.get(), &length, key, 3, MainFileTable());
        }
        // Runs whether or not the status was written, because the read above may have locked a
        // record that needed no update.
        UnlockAllRecords(kOpportunityLinkFile);
        FillStepList(screen, row);
        summary->captionChanged = true;
        SetDlgItemText(screen, IDCANCEL, Text(kClosedCaptionText, "Close"));
    }
    // Comes after the change is handled, so an action chosen together with a change still leaves
    // the record updated. RunSalesStepSummary hands the command to its caller.
    if (command != 0) {
        summary->command = command;
        PvEndScreen(summary->screen, 1);
    }
}

LRESULT SummaryProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!summary) return PvDefDialogProc(screen, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        summary->window = screen;
        CenterWindowOnScreen(screen);
        const uint16_t status = summary->opportunity->Opportunity_Status;
        // A closed opportunity's title says how it closed (texts 3581 to 3583).
        if (IsClosedStatus(status))
            SetWindowText(screen, FormatText(Text(kClosedTitleText, "Sales Step Summary (%s)"), Text(3578 + status).c_str()));
        // If the files do not open, the header and the list stay empty, and RunSalesStepSummary
        // skips the probability and the closing.
        summary->filesOpen = OpenStepSummaryFiles() == 1;
        if (summary->filesOpen) {
            const OpportunityRecord& o = *summary->opportunity;
            const std::string header = FormatText(Text(kHeaderText, "%s - %s"),
                                                  RecordText(o.Opportunity_Name, sizeof o.Opportunity_Name).c_str(),
                                                  RecordText(o.Opportunity_Objective, sizeof o.Opportunity_Objective).c_str());
            SetDlgItemText(screen, kHeader, header.substr(0, 343));
            SetUpStepList(StepHost(screen));
            FillStepList(screen, 0);
        }
        // Must follow FillStepList, whose OnStepSelected sets the Start button itself. Cancel
        // stays available.
        if ((OpportunityRights() & kMayChangeOpportunities) == 0) {
            EnableWindow(GetDlgItem(screen, IDOK), false);
            EnableWindow(GetDlgItem(screen, kStartButton), false);
        }
        return 0;
    }
    if (message != WM_COMMAND) return PvDefDialogProc(screen, message, wParam, lParam);
    const int control = LOWORD(wParam), code = HIWORD(wParam);
    // The list host reports every move of its current row with code 1.
    if (control == kStepList && code == 1) {
        OnStepSelected(screen);
        return 0;
    }
    // The list reports a double click with code 2.
    if ((control == kDetailsButton && code == BN_CLICKED) || (control == kStepList && code == 2)) {
        OpenStepDetails(screen);
        return 0;
    }
    if (control == kStartButton && code == BN_CLICKED) {
        StartSelectedStep(screen);
        return 0;
    }
    if ((control == IDOK || control == IDCANCEL) && code == BN_CLICKED) {
        // Column settings are kept only on OK; leaving with Cancel or "Close" drops them.
        if (control == IDOK) SaveStepListColumns(StepHost(screen));
        PvEndScreen(summary->screen, control == IDOK || summary->captionChanged ? 1 : 0);
        return 0;
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

// After the schedule was laid out the probability follows it.
void RecomputeProbability()
{
    // The order of the test matters: the library files are opened only when something changed, so
    // the early return leaves none open.
    if (!summary->changed || !OpenStrategyLibraryFiles()) return;
    OpportunityRecord* o = summary->opportunity;
    const int probability = ClampCloseProbability(ComputeCloseProbability(*o));
    // The record is written only when the clamped value differs from the stored one. The caller's
    // own record receives the new value too.
    if (probability != o->Opportunity_Probability_Of_Close) {
        o->Opportunity_Probability_Of_Close = static_cast<uint16_t>(probability);
        char key[64] = {};
        uint32_t length = kOpportunityRecordSize;
        UpdateRecord(kOpportunityFile, o, &length, key, 1, MainFileTable());
    }
    UnlockAllRecords(kOpportunityLinkFile);
    CloseStrategyLibraryFiles();
}

// The state of one start date dialog. `proposed` is a copy of its own, so the proposal stays on
// show apart from the date being chosen; without an opportunity the check against the first step's
// start is skipped.
struct DateScreen {
    CalendarDate* date = nullptr;
    CalendarDate proposed{};
    std::string name;
    OpportunityRecord* opportunity = nullptr;
    PVSCREEN screen = 0;
};
DateScreen* dateScreen = nullptr;

LRESULT StartDateProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!dateScreen) return PvDefDialogProc(screen, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(screen);
        SetDlgItemText(screen, kStepName, dateScreen->name);
        SetDlgItemText(screen, kProposedDate, DateText(dateScreen->proposed));
        SetDlgItemText(screen, kChosenDate, DateText(*dateScreen->date));
        SetFocus(GetDlgItem(screen, kChosenDate));
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        int year = 0, month = 0, day = 0;
        const std::string text = GetDlgItemText(screen, kChosenDate);
        // Empty or unreadable text shows the message and keeps the dialog open, with the caller's
        // date untouched.
        if (text.empty() || ParseDateTextEx(text.c_str(), &year, &month, &day) != 0) {
            ShowInfoMessage(kNotADateText);
            return 0;
        }
        const CalendarDate chosen{year, month, day};
        // A refused date also keeps the dialog open, so the user can enter another.
        if (dateScreen->opportunity && !ValidateStartDate(*dateScreen->opportunity, chosen)) return 0;
        *dateScreen->date = chosen;
        PvEndScreen(dateScreen->screen, 1);
        return 0;
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

}  // namespace

// `date` must not be null: it brings the proposal in and takes the chosen day out. The result is 1
// only after OK with an accepted date; in other cases the date keeps its value and the result is
// 0.
int RunStartDateDialog(HWND owner, const char* stepName, CalendarDate* date)
{
    DateScreen state;
    state.date = date;
    state.proposed = *date;
    state.name = stepName ? stepName : "";
    state.opportunity = CurrentOpportunity();
    DateScreen* outer = dateScreen;
    // Set before the screen loads, because StartDateProc leaves messages to the default procedure
    // while this pointer is null.
    dateScreen = &state;
    PushHelpContext(55035);
    state.screen = PvLoadScreen(nullptr, kStartDateScreen, owner, &StartDateProc);
    INT_PTR result = 0;
    if (state.screen) {
        result = PvRunModal(state.screen);
        if (result < 0) ReportDialogCreateFailure();
    }
    PopHelpContext();
    dateScreen = outer;
    return result == 1 ? 1 : 0;
}

// Returns 1 when the summary ended with OK, a command or after a change, 0 when it was cancelled
// or there is no opportunity, and -1 when the dialog could not be created. The command is cleared
// first, so early returns leave it 0.
int RunSalesStepSummary(HWND owner, int32_t* command)
{
    if (command) *command = 0;
    OpportunityRecord* o = CurrentOpportunity();
    if (!o) return 0;
    Summary state;
    state.opportunity = o;
    const uint16_t status = o->Opportunity_Status;
    if (IsClosedStatus(status)) {
        state.readOnly = true;
    } else {
        // Without its company or individual the opportunity is only shown.
        if (OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 0) == 0) {
            auto entry = std::make_unique<EntryRecord>();
            EntryKey key = MakeEntryKey(RecordText(o->Client_Identification, 24).c_str(), 0);
            uint32_t length = sizeof *entry;
            // The entry is read without a lock because only its presence counts; any failure to
            // read it makes the summary read-only.
            state.readOnly = GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &length, &key, 0, kNoLock, MainFileTable()) != 0;
            CloseDataFile(kEntryFile, MainFileTable());
        } else {
            state.readOnly = true;
        }
    }
    // The list host class has to be registered before the screen that holds the list is loaded.
    if (!RegisterListHostClass()) {
        ReportDialogCreateFailure();
        return -1;
    }
    Summary* outer = summary;
    summary = &state;
    PushHelpContext(55016);
    state.screen = PvLoadScreen(nullptr, kStepSummaryScreen, owner, &SummaryProc);
    if (!state.screen) {
        PopHelpContext();
        summary = outer;
        ReportDialogCreateFailure();
        return -1;
    }
    const INT_PTR result = PvRunModal(state.screen);
    PopHelpContext();
    if (state.filesOpen) {
        // Needs both the open step files and the `summary` pointer, so it runs before the files
        // are closed and the outer pointer is restored.
        RecomputeProbability();
        UnlockAllRecords(kOpportunityLinkFile);
        CloseStepSummaryFiles();
    }
    summary = outer;
    if (result < 0) {
        ReportDialogCreateFailure();
        return -1;
    }
    if (command) *command = state.command;
    return result == 1 ? 1 : 0;
}
