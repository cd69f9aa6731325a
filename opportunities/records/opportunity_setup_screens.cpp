#include "opportunities/records/opportunity_setup_screens.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/fields/number_text.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "framework/window_operations.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_setup_rules.h"
#include "opportunities/records/opportunity_setup_use.h"
#include "opportunities/records/opportunity_standings.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr unsigned kMayChange = 4;
constexpr int kWeightsAboveMessage = 2506;
constexpr int kEvenSplitQuestion = 2679;
constexpr int kMissingRoleQuestion = 3587;
constexpr int kUnreadableStepText = 3825;

int Selected(HWND screen, int list) { return static_cast<int>(SendDlgItemMessage(screen, list, LB_GETCURSEL)); }

void FillList(HWND screen, int list, const std::vector<SetupRow>& rows, bool withValue)
{
    SendDlgItemMessage(screen, list, LB_RESETCONTENT);
    for (const SetupRow& row : rows) {
        const std::string text = withValue ? row.name + "\t" + std::to_string(row.value) : row.name;
        SendDlgItemMessage(screen, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

void Select(HWND screen, int list, int row, int count)
{
    if (count == 0) return;
    SendDlgItemMessage(screen, list, LB_SETCURSEL, static_cast<WPARAM>(std::clamp(row, 0, count - 1)));
}

// Moves a row from one list's rows to the other's.
SetupRow Take(std::vector<SetupRow>* rows, int row)
{
    SetupRow taken = (*rows)[static_cast<size_t>(row)];
    rows->erase(rows->begin() + row);
    return taken;
}

// ---- Screen 303 -------------------------------------------------------------------------

constexpr int kStepsName = 102, kStepsAvailable = 105, kStepsAdd = 106, kStepsRemove = 107, kStepsMembers = 109,
              kStepsAvailableCaption = 104, kStepsMembersCaption = 108, kStepDetailName = 116, kStepDetailCost = 114,
              kStepDetailDuration = 112, kStepDetailDescription = 118;

struct StepsScreen {
    int32_t strategy = 0;
    std::vector<SetupRow> available, members;
    bool readOnly = false;
    bool changed = false;
    PVSCREEN screen = 0;
};
StepsScreen* steps = nullptr;

void ShowStepDetails(HWND screen, int32_t number)
{
    StepRecord step{};
    char key[64] = {};
    std::memcpy(key, &number, sizeof number);
    uint32_t length = kStepRecordSize;
    if (GetRecord(rm::kGetEqual, kStepFile, &step, &length, key, 1, kNoLock, MainFileTable()) != 0) {
        SetDlgItemText(screen, kStepDetailName, Text(kUnreadableStepText, "(the step cannot be read)"));
        for (int id : {kStepDetailCost, kStepDetailDuration, kStepDetailDescription}) SetDlgItemText(screen, id, "");
        return;
    }
    SetDlgItemText(screen, kStepDetailName, RecordText(step.name, sizeof step.name));
    SetDlgItemText(screen, kStepDetailCost, FormatNumberText(step.cost, 0, 0));
    double value = 0;
    std::string unit;
    ConvertDurationToUnit(step.duration, &value, &unit);
    SetDlgItemText(screen, kStepDetailDuration, step.duration ? FormatNumberText(value, 2, 0) + " " + unit : "");
    SetDlgItemText(screen, kStepDetailDescription, RecordText(step.description, sizeof step.description));
}

void UpdateStepsButtons(HWND screen, int list)
{
    const bool fromAvailable = list == kStepsAvailable;
    const std::vector<SetupRow>& rows = fromAvailable ? steps->available : steps->members;
    const int row = Selected(screen, list);
    if (row >= 0 && row < static_cast<int>(rows.size())) ShowStepDetails(screen, rows[static_cast<size_t>(row)].number);
    if (steps->readOnly) return;
    EnableWindow(GetDlgItem(screen, kStepsAdd), fromAvailable && !steps->available.empty());
    EnableWindow(GetDlgItem(screen, kStepsRemove), !fromAvailable && !steps->members.empty());
    EnableWindow(GetDlgItem(screen, kStepsAvailable), !steps->available.empty());
    EnableWindow(GetDlgItem(screen, kStepsAvailableCaption), !steps->available.empty());
    EnableWindow(GetDlgItem(screen, kStepsMembers), !steps->members.empty());
    EnableWindow(GetDlgItem(screen, kStepsMembersCaption), !steps->members.empty());
}

void FillStepsScreen(HWND screen)
{
    LoadLinkedRecords(steps->strategy, SetupKind::kStep, &steps->members);
    std::vector<SetupRow> all;
    ListSetupRecords(SetupKind::kStep, &all);
    steps->available.clear();
    for (const SetupRow& row : all)
        if (std::none_of(steps->members.begin(), steps->members.end(),
                         [&](const SetupRow& member) { return member.number == row.number; }))
            steps->available.push_back(row);
    FillList(screen, kStepsAvailable, steps->available, false);
    FillList(screen, kStepsMembers, steps->members, false);
    Select(screen, kStepsMembers, 0, static_cast<int>(steps->members.size()));
    if (!steps->available.empty()) {
        Select(screen, kStepsAvailable, 0, static_cast<int>(steps->available.size()));
        UpdateStepsButtons(screen, kStepsAvailable);
        SetFocus(GetDlgItem(screen, kStepsAdd));
    } else {
        UpdateStepsButtons(screen, kStepsMembers);
        SetFocus(GetDlgItem(screen, kStepsRemove));
    }
}

void AddStep(HWND screen)
{
    const int row = Selected(screen, kStepsAvailable);
    if (steps->readOnly || row < 0 || row >= static_cast<int>(steps->available.size())) return;
    const int32_t number = steps->available[static_cast<size_t>(row)].number;
    if (StepNeedsMissingRole(number, steps->strategy) && AskYesNo(kMissingRoleQuestion, 0) != 1) return;
    uint32_t position = 0;
    const int result = AddStepToStrategy(steps->strategy, number, &position);
    if (result != 0) {
        ShowSetupRefusal(result, SetupKind::kStep);
        return;
    }
    // The new row comes after the selected one and takes its place in the order.
    const int at = Selected(screen, kStepsMembers);
    SetupRow added = Take(&steps->available, row);
    added.position = position;
    const size_t insertAt = at < 0 ? 0 : static_cast<size_t>(at) + 1;
    steps->members.insert(steps->members.begin() + static_cast<std::ptrdiff_t>(std::min(insertAt, steps->members.size())), added);
    for (size_t i = 0; i < steps->members.size(); ++i) steps->members[i].value = static_cast<int32_t>(i + 1);
    steps->changed = true;
    FillList(screen, kStepsAvailable, steps->available, false);
    FillList(screen, kStepsMembers, steps->members, false);
    Select(screen, kStepsMembers, static_cast<int>(insertAt), static_cast<int>(steps->members.size()));
    if (steps->available.empty()) {
        UpdateStepsButtons(screen, kStepsMembers);
        SetFocus(GetDlgItem(screen, kStepsRemove));
    } else {
        Select(screen, kStepsAvailable, row, static_cast<int>(steps->available.size()));
        UpdateStepsButtons(screen, kStepsAvailable);
    }
}

void RemoveStep(HWND screen)
{
    const int row = Selected(screen, kStepsMembers);
    if (steps->readOnly || row < 0 || row >= static_cast<int>(steps->members.size())) return;
    const int result = RemoveStepFromStrategy(steps->strategy, steps->members[static_cast<size_t>(row)].number);
    if (result != 0) {
        ShowSetupRefusal(result, SetupKind::kStep);
        return;
    }
    steps->available.push_back(Take(&steps->members, row));
    steps->changed = true;
    FillList(screen, kStepsAvailable, steps->available, false);
    FillList(screen, kStepsMembers, steps->members, false);
    if (steps->members.empty()) {
        Select(screen, kStepsAvailable, 0, static_cast<int>(steps->available.size()));
        UpdateStepsButtons(screen, kStepsAvailable);
        SetFocus(GetDlgItem(screen, kStepsAdd));
    } else {
        Select(screen, kStepsMembers, row, static_cast<int>(steps->members.size()));
        UpdateStepsButtons(screen, kStepsMembers);
    }
}

LRESULT StepsScreenProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!steps) return PvDefDialogProc(screen, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(screen);
        StrategyView view;
        LoadStrategyView(steps->strategy, &view);
        SetDlgItemText(screen, kStepsName, view.name);
        FillStepsScreen(screen);
        if (steps->readOnly) {
            for (int id : {kStepsAdd, kStepsRemove, IDOK}) EnableWindow(GetDlgItem(screen, id), false);
            SetFocus(GetDlgItem(screen, IDCANCEL));
        }
        return 0;
    }
    if (message != WM_COMMAND) return PvDefDialogProc(screen, message, wParam, lParam);
    const int control = LOWORD(wParam), code = HIWORD(wParam);
    if ((control == kStepsAdd && code == BN_CLICKED) || (control == kStepsAvailable && code == LBN_DBLCLK)) {
        AddStep(screen);
        return 0;
    }
    if ((control == kStepsRemove && code == BN_CLICKED) || (control == kStepsMembers && code == LBN_DBLCLK)) {
        RemoveStep(screen);
        return 0;
    }
    if ((control == kStepsAvailable || control == kStepsMembers) && code == LBN_SELCHANGE) {
        SendDlgItemMessage(screen, control == kStepsAvailable ? kStepsMembers : kStepsAvailable, LB_SETCURSEL,
                           static_cast<WPARAM>(-1));
        UpdateStepsButtons(screen, control);
        return 0;
    }
    if ((control == IDOK || control == IDCANCEL) && code == BN_CLICKED) {
        PvEndScreen(steps->screen, control == IDOK || steps->changed ? 1 : 0);
        return 0;
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

// ---- Screen 304 -------------------------------------------------------------------------

constexpr int kFactorsName = 101, kFactorsAvailableCaption = 102, kFactorsAvailable = 103, kFactorsAdd = 104,
              kFactorsRemove = 105, kFactorsWeight = 106, kFactorsMembersCaption = 107, kFactorsMembers = 109,
              kFactorsDescription = 111;

struct FactorsScreen {
    int32_t strategy = 0;
    SetupKind kind = SetupKind::kFactor;
    std::vector<SetupRow> available, members;
    bool readOnly = false;
    bool changed = false;
    PVSCREEN screen = 0;
};
FactorsScreen* factors = nullptr;

void ShowFactorDetails(HWND screen, int list)
{
    const bool fromAvailable = list == kFactorsAvailable;
    const std::vector<SetupRow>& rows = fromAvailable ? factors->available : factors->members;
    const int row = Selected(screen, list);
    std::string description;
    if (row >= 0 && row < static_cast<int>(rows.size())) {
        StepRecord record{};
        int32_t number = rows[static_cast<size_t>(row)].number;
        char key[64] = {};
        std::memcpy(key, &number, sizeof number);
        uint32_t length = kStepRecordSize;
        if (GetRecord(rm::kGetEqual, kFactorRoleFile, &record, &length, key, 1, kNoLock, MainFileTable()) == 0)
            description = RecordText(record.description, sizeof record.description);
    }
    SetDlgItemText(screen, kFactorsDescription, description);
    if (factors->readOnly) return;
    EnableWindow(GetDlgItem(screen, kFactorsAdd), fromAvailable && !factors->available.empty());
    EnableWindow(GetDlgItem(screen, kFactorsRemove), !fromAvailable && !factors->members.empty());
    EnableWindow(GetDlgItem(screen, kFactorsWeight), !fromAvailable && !factors->members.empty());
    EnableWindow(GetDlgItem(screen, kFactorsAvailable), !factors->available.empty());
    EnableWindow(GetDlgItem(screen, kFactorsAvailableCaption), !factors->available.empty());
    EnableWindow(GetDlgItem(screen, kFactorsMembers), !factors->members.empty());
    EnableWindow(GetDlgItem(screen, kFactorsMembersCaption), !factors->members.empty());
}

void RefillFactors(HWND screen, int list, int row)
{
    FillList(screen, kFactorsAvailable, factors->available, false);
    FillList(screen, kFactorsMembers, factors->members, true);
    const bool other = (list == kFactorsAvailable ? factors->available : factors->members).empty();
    const int shown = other ? (list == kFactorsAvailable ? kFactorsMembers : kFactorsAvailable) : list;
    const std::vector<SetupRow>& rows = shown == kFactorsAvailable ? factors->available : factors->members;
    Select(screen, shown, other ? 0 : row, static_cast<int>(rows.size()));
    ShowFactorDetails(screen, shown);
}

// The weights' check of OK, Cancel and Close: false keeps the screen open.
bool WeightsAccepted()
{
    std::vector<int> weights;
    for (const SetupRow& row : factors->members) weights.push_back(row.value);
    const int check = CheckWeightTotal(weights);
    if (check < 0) {
        ShowInfoMessage(kWeightsAboveMessage);
        return false;
    }
    if (check == 0 && !factors->readOnly) {
        const int word = factors->kind == SetupKind::kFactor ? 2680 : 2681;
        if (AskYesNo(kEvenSplitQuestion, 0, Text(word).c_str()) == 1) {
            std::vector<int32_t> numbers;
            for (const SetupRow& row : factors->members) numbers.push_back(row.number);
            if (SplitWeightsEvenly(factors->strategy, numbers) == 0) factors->changed = true;
        }
    }
    return true;
}

LRESULT FactorsScreenProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!factors) return PvDefDialogProc(screen, message, wParam, lParam);
    const bool isFactor = factors->kind == SetupKind::kFactor;
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(screen);
        SetWindowText(screen, Text(isFactor ? 2682 : 2683, isFactor ? "Factors" : "Roles"));
        SetDlgItemText(screen, kFactorsAvailableCaption, Text(isFactor ? 2684 : 2687));
        SetDlgItemText(screen, kFactorsMembersCaption, Text(isFactor ? 2685 : 2688));
        StrategyView view;
        LoadStrategyView(factors->strategy, &view);
        SetDlgItemText(screen, kFactorsName, view.name);
        LoadLinkedRecords(factors->strategy, factors->kind, &factors->members);
        std::vector<SetupRow> all;
        ListSetupRecords(factors->kind, &all);
        for (const SetupRow& row : all)
            if (std::none_of(factors->members.begin(), factors->members.end(),
                             [&](const SetupRow& member) { return member.name == row.name; }))
                factors->available.push_back(row);
        RefillFactors(screen, factors->available.empty() ? kFactorsMembers : kFactorsAvailable, 0);
        SetFocus(GetDlgItem(screen, factors->available.empty() ? kFactorsRemove : kFactorsAdd));
        if (factors->readOnly) {
            for (int id : {kFactorsAdd, kFactorsRemove, kFactorsWeight, IDOK}) EnableWindow(GetDlgItem(screen, id), false);
            SetFocus(GetDlgItem(screen, IDCANCEL));
        }
        return 0;
    }
    if (message != WM_COMMAND) return PvDefDialogProc(screen, message, wParam, lParam);
    const int control = LOWORD(wParam), code = HIWORD(wParam);
    const bool add = (control == kFactorsAdd && code == BN_CLICKED) || (control == kFactorsAvailable && code == LBN_DBLCLK);
    const bool remove = (control == kFactorsRemove && code == BN_CLICKED) || (control == kFactorsMembers && code == LBN_DBLCLK);
    if ((add || remove) && !factors->readOnly) {
        const int list = add ? kFactorsAvailable : kFactorsMembers;
        std::vector<SetupRow>& from = add ? factors->available : factors->members;
        const int row = Selected(screen, list);
        if (row < 0 || row >= static_cast<int>(from.size())) return 0;
        const int32_t number = from[static_cast<size_t>(row)].number;
        const int result = add ? AddStrategyFactorRole(factors->strategy, number, factors->kind)
                               : RemoveStrategyFactorRole(factors->strategy, number);
        if (result != 0) {
            ShowSetupRefusal(result, factors->kind);
            return 0;
        }
        SetupRow moved = Take(&from, row);
        moved.value = 0;
        (add ? factors->members : factors->available).push_back(moved);
        factors->changed = true;
        RefillFactors(screen, list, row);
        return 0;
    }
    if (control == kFactorsWeight && code == BN_CLICKED && !factors->readOnly) {
        const int row = Selected(screen, kFactorsMembers);
        if (row < 0 || row >= static_cast<int>(factors->members.size())) return 0;
        SetupRow& member = factors->members[static_cast<size_t>(row)];
        int weight = member.value;
        if (RunWeightScreen(screen, isFactor ? 2496 : 2497, member.name, &weight) != 1) return 0;
        const int result = SetStrategyFactorRoleWeight(factors->strategy, member.number, weight);
        if (result != 0) {
            ShowSetupRefusal(result, factors->kind);
            return 0;
        }
        member.value = weight;
        factors->changed = true;
        RefillFactors(screen, kFactorsMembers, row);
        return 0;
    }
    if ((control == kFactorsAvailable || control == kFactorsMembers) && code == LBN_SELCHANGE) {
        SendDlgItemMessage(screen, control == kFactorsAvailable ? kFactorsMembers : kFactorsAvailable, LB_SETCURSEL,
                           static_cast<WPARAM>(-1));
        ShowFactorDetails(screen, control);
        return 0;
    }
    if ((control == IDOK || control == IDCANCEL) && code == BN_CLICKED) {
        if (!WeightsAccepted()) return 0;
        PvEndScreen(factors->screen, control == IDOK || factors->changed ? 1 : 0);
        return 0;
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

bool ReadOnlyFor(int32_t strategy)
{
    return (SalesLibraryRights() & kMayChange) == 0 || StrategyUsedByOpportunity(strategy);
}

// ---- Screens 305, 307, 308 --------------------------------------------------------------

struct SmallScreen {
    int caption = 0, label = 0;
    std::string owner;
    std::string* name = nullptr;
    int* number = nullptr;
    bool nameEditable = true, valueEditable = true;
    int kind = 0;  // 305, 307 or 308
    PVSCREEN screen = 0;
};
SmallScreen* small = nullptr;

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

bool ParseInteger(const std::string& text, int* value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (!end || *end != '\0') return false;
    *value = static_cast<int>(std::clamp<long>(parsed, -100000, 100000));
    return true;
}

LRESULT SmallScreenProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!small) return PvDefDialogProc(screen, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(screen);
        if (small->kind == kSetupNameScreen) {
            SetWindowText(screen, Text(small->caption, "Name"));
            SetDlgItemText(screen, 101, Text(small->label));
            SendDlgItemMessage(screen, 102, EM_LIMITTEXT, 79);
            SetDlgItemText(screen, 102, *small->name);
            SetFocus(GetDlgItem(screen, 102));
            return 0;
        }
        SetDlgItemText(screen, 101, Text(small->label));
        SetDlgItemText(screen, 102, small->owner);
        if (small->kind == kWeightScreen) {
            SetDlgItemText(screen, 104, std::to_string(*small->number));
            SetFocus(GetDlgItem(screen, 104));
            return 0;
        }
        SendDlgItemMessage(screen, 104, EM_LIMITTEXT, 79);
        SetDlgItemText(screen, 104, *small->name);
        SetDlgItemText(screen, 106, std::to_string(*small->number));
        if (!small->nameEditable) {
            EnableWindow(GetDlgItem(screen, 103), false);
            SendDlgItemMessage(screen, 104, EM_SETREADONLY, 1);
        }
        if (!small->valueEditable) {
            EnableWindow(GetDlgItem(screen, 105), false);
            SendDlgItemMessage(screen, 106, EM_SETREADONLY, 1);
        }
        SetFocus(GetDlgItem(screen, small->nameEditable ? 104 : 106));
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        if (small->kind == kSetupNameScreen) {
            const std::string name = GetDlgItemText(screen, 102).substr(0, 79);
            if (Blank(name)) {
                ShowInfoMessage(kBlankNameMessage);
                return 0;
            }
            *small->name = name;
        } else if (small->kind == kWeightScreen) {
            int weight = 0;
            if (!ParseInteger(GetDlgItemText(screen, 104), &weight) || weight < 0 || weight > 100) {
                ShowInfoMessage(kWeightsAboveMessage);
                return 0;
            }
            *small->number = weight;
        } else {
            const std::string name = GetDlgItemText(screen, 104).substr(0, 79);
            int value = -1;
            const bool parsed = ParseInteger(GetDlgItemText(screen, 106), &value);
            if (int refused = CheckStanding(name, parsed ? value : -1)) {
                ShowInfoMessage(refused);
                return 0;
            }
            *small->name = name;
            *small->number = value;
        }
        PvEndScreen(small->screen, 1);
        return 0;
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

int RunSmall(HWND parent, SmallScreen* state, int help)
{
    SmallScreen* outer = small;
    small = state;
    PushHelpContext(static_cast<uint16_t>(help));
    state->screen = PvLoadScreen(nullptr, state->kind, parent, &SmallScreenProc);
    INT_PTR result = 0;
    if (state->screen) {
        result = PvRunModal(state->screen);
        if (result < 0) ReportDialogCreateFailure();
    }
    PopHelpContext();
    small = outer;
    return result == 1 ? 1 : 0;
}

}  // namespace

void ShowSetupRefusal(int message, SetupKind kind, SetupKind holder)
{
    if (message <= 0) return;
    const std::string word = Text(KindWord(kind));
    switch (message) {
        case kInUseMessage: {
            const std::string subject = FormatText(Text(3332, "This %s"), word.c_str());
            ShowInfoMessage(message, subject.c_str(), word.c_str());
            break;
        }
        case kRecordInUseMessage:
        case kStepOfUsedStrategyMessage: ShowInfoMessage(message, word.c_str(), Text(KindWord(holder)).c_str()); break;
        case kNameTakenMessage: ShowInfoMessage(message, word.c_str()); break;
        default: ShowInfoMessage(message); break;
    }
}

int RunStrategyStepsScreen(HWND parent, int32_t strategy)
{
    StepsScreen state;
    state.strategy = strategy;
    state.readOnly = ReadOnlyFor(strategy);
    StepsScreen* outer = steps;
    steps = &state;
    PushHelpContext(55010);
    state.screen = PvLoadScreen(nullptr, kStrategyStepsScreen, parent, &StepsScreenProc);
    INT_PTR result = 0;
    if (state.screen) {
        result = PvRunModal(state.screen);
        if (result < 0) ReportDialogCreateFailure();
    }
    PopHelpContext();
    // The orders are 1 to n in the list's order once the screen has closed.
    std::vector<uint32_t> positions;
    for (const SetupRow& row : state.members) positions.push_back(row.position);
    if (!state.readOnly && !positions.empty()) SaveStrategyStepOrder(positions);
    steps = outer;
    return result == 1 || state.changed ? 1 : 0;
}

int RunStrategyFactorsScreen(HWND parent, int32_t strategy, SetupKind kind)
{
    FactorsScreen state;
    state.strategy = strategy;
    state.kind = kind;
    state.readOnly = ReadOnlyFor(strategy);
    FactorsScreen* outer = factors;
    factors = &state;
    PushHelpContext(kind == SetupKind::kFactor ? 55011 : 55013);
    state.screen = PvLoadScreen(nullptr, kStrategyFactorsScreen, parent, &FactorsScreenProc);
    INT_PTR result = 0;
    if (state.screen) {
        result = PvRunModal(state.screen);
        if (result < 0) ReportDialogCreateFailure();
    }
    PopHelpContext();
    factors = outer;
    return result == 1 || state.changed ? 1 : 0;
}

int RunSetupNameScreen(HWND parent, int captionText, int labelText, std::string* name, int mode)
{
    SmallScreen state;
    state.kind = kSetupNameScreen;
    state.caption = captionText;
    state.label = labelText;
    state.name = name;
    return RunSmall(parent, &state, 55043 + std::clamp(mode, 0, 2));
}

int RunWeightScreen(HWND parent, int labelText, const std::string& name, int* weight)
{
    SmallScreen state;
    state.kind = kWeightScreen;
    state.label = labelText;
    state.owner = name;
    state.number = weight;
    return RunSmall(parent, &state, 55014);
}

int RunStandingScreen(HWND parent, int labelText, const std::string& owner, std::string* name, int* value,
                      bool nameEditable, bool valueEditable)
{
    SmallScreen state;
    state.kind = kStandingScreen;
    state.label = labelText;
    state.owner = owner;
    state.name = name;
    state.number = value;
    state.nameEditable = nameEditable;
    state.valueEditable = valueEditable;
    return RunSmall(parent, &state, 55015);
}
