/*
 * Runs the modal screens that fill an opportunity search's criteria, and builds the choice lists
 * that these screens and other list controls show. The criteria's kind picks a runner, which
 * presets what its screen needs and hands over to RunScreen; that publishes a ScreenState through
 * the shared pointer active, where ScreenProc finds it. On initialisation ScreenProc copies
 * criteria into the controls, and on OK Accept checks the fields and copies them back, a refused
 * range leaving the screen open. The choosers are built from option, strategy and team records,
 * each row carrying its stored number as item data.
 */
#include "opportunities/records/opportunity_search_screens.h"

#include <cstring>
#include <memory>

#include "core/amounts.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/fields/date_text.h"
#include "core/fields/number_text.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "folders/access.h"
#include "framework/base_documents.h"
#include "framework/window_operations.h"
#include "opportunities/records/opportunity_field_search.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/sales_teams.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

namespace {

// Control ids shared by the four screens. 104 is the second field on the two range screens but the
// first status box on the text and choice screens, so LayoutOf must be asked before a status or
// scope id is used.
constexpr int kLabel = 101;
constexpr int kValueField = 102;
constexpr int kToField = 104;
constexpr int kRangeRefused = 32876;
constexpr int kFirstChoiceText = 2471;
constexpr int kMarkedScopeText = 297;
constexpr int kNotUsingStrategyText = 32856;
// Kinds of option records. The three reason kinds must stay consecutive in the order Won, Lost,
// Abandoned, because OnReasonBox adds a box offset to the first and OpportunityChoices loops from
// the first to the last.
constexpr uint16_t kRangeKind = 9;
constexpr uint16_t kWonReasons = 10, kAbandonedReasons = 12;
// Which status bit each of the five boxes stands for, in screen order.
constexpr int kStatusBits[5] = {kSearchStatusNew, kSearchStatusWorking, kSearchStatusWon, kSearchStatusLost,
                                kSearchStatusAbandoned};

// The first status box and the first scope button of a screen.
struct Layout {
    int firstBox, firstScope;
};
// The five status boxes and three scope buttons are numbered consecutively from these firsts. On
// the text and choice screens the boxes are 104 to 108 and the scopes 110 to 112; the range
// screens start two higher, at 106 and 112, as their second field takes 104.
Layout LayoutOf(int screen)
{
    return screen == kTextSearchScreen || screen == kChoiceSearchScreen ? Layout{104, 110} : Layout{106, 112};
}

struct Captions {
    int kind, caption, label;
    const char *captionText, *labelText;
};
// Window title and field label per search kind. A label id of 0 leaves the label alone, and a kind
// without a row here, such as the close date or amount search, keeps the texts its screen was
// loaded with.
constexpr Captions kCaptions[] = {
    {kSearchAll, 6061, 0, "Search Opportunities by Status", ""},
    {kSearchEntryName, 3216, 3211, "Search by Entry", "&Entry name begins with:"},
    {kSearchRating, 3217, 3212, "Search by Rating", "&Rating:"},
    {kSearchObjective, 3218, 3213, "Search by Objective", "&Objective begins with:"},
    {kSearchStrategy, 3219, 3214, "Search by Strategy", "&Strategy:"},
    {kSearchTeam, 3220, 3215, "Search by Sales Team", "Sales &team:"},
    {kSearchLeader, 3721, 3720, "Search by Leader", "&Leader:"},
    {kSearchReason, 6105, 6104, "Search by Reason", "&Reason:"},
};

// What one running screen needs in its procedure. It lives on RunScreen's stack and borrows the
// caller's criteria, so neither may be kept beyond the modal run.
struct ScreenState {
    OpportunitySearchCriteria* criteria = nullptr;
    int template_ = 0;
    // Assigned when PvLoadScreen returns; code that may run during the load must use the window
    // handle it is passed instead.
    PVSCREEN screen = 0;
    std::vector<OpportunityChoice> choices;  // the chooser's rows (screen 333)
};
// The state of the innermost running screen, null when none runs. The dialog procedure has no
// other way to its criteria, so RunScreen sets this before loading and puts the outer value back
// on every exit.
ScreenState* active = nullptr;

void SetStatusBoxes(HWND screen, const Layout& layout, int bits) { SetSearchStatusBoxes(screen, layout.firstBox, bits); }
int StatusBoxes(HWND screen, const Layout& layout) { return SearchStatusBoxes(screen, layout.firstBox); }
void SetScope(HWND screen, const Layout& layout, const OpportunitySearchCriteria& c)
{
    SetSearchScope(screen, layout.firstScope, c);
}
int Scope(HWND screen, const Layout& layout, int fallback) { return SearchScope(screen, layout.firstScope, fallback); }

void SetCaptions(HWND screen, int kind)
{
    for (const Captions& c : kCaptions)
        if (c.kind == kind) {
            SetWindowText(screen, Text(c.caption, c.captionText));
            if (c.label) SetDlgItemText(screen, kLabel, Text(c.label, c.labelText));
        }
}

std::string DateText(CalendarDate date)
{
    if (IsNoDate(date)) return {};
    char text[64] = {};
    FormatDate(date, text, 0);
    return text;
}

// Returns false for empty or unreadable text and leaves *date untouched then, so an empty date
// field counts as a refusal and not as an open end of the range.
bool ParseDate(const std::string& text, CalendarDate* date)
{
    int year = 0, month = 0, day = 0;
    if (text.empty() || ParseDateTextEx(text.c_str(), &year, &month, &day) != 0) return false;
    *date = CalendarDate{year, month, day};
    return true;
}

// An amount field's value: blank when empty or when it holds no digit.
double ReadAmount(HWND screen, int id, bool* valid)
{
    const std::string text = GetDlgItemText(screen, id);
    *valid = true;
    if (text.find_first_not_of(' ') == std::string::npos) return BlankAmount;
    double value = 0;
    // Text that fails to parse still passes as blank while the value stays 0; a failure that
    // leaves another value marks the field invalid, and Accept refuses the range.
    if (ParseNumberText(text, &value, 2) != 0) {
        *valid = value == 0;
        return BlankAmount;
    }
    return value;
}

// The test is "<= 0" because CB_GETCOUNT answers CB_ERR, which is -1, on failure; that counts as
// empty too.
bool ChooserEmpty(HWND screen) { return SendDlgItemMessage(screen, kValueField, CB_GETCOUNT) <= 0; }

// Row -1 clears the selection. OK follows the number of rows, not the selection, so an empty
// chooser cannot be accepted.
void SelectRow(HWND screen, int row)
{
    SendDlgItemMessage(screen, kValueField, CB_SETCURSEL, static_cast<WPARAM>(row));
    EnableWindow(GetDlgItem(screen, IDOK), !ChooserEmpty(screen));
}

void FillChooser(HWND screen, const std::vector<OpportunityChoice>& choices)
{
    HWND combo = GetDlgItem(screen, kValueField);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    for (const OpportunityChoice& choice : choices) {
        // The number is attached to the row the combo reports, whatever place that is. Rating and
        // leader searches also use the row as an index into active->choices, so for them the combo
        // must keep the order of insertion.
        const LRESULT row = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.text.c_str()));
        SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(row), choice.number);
    }
}

// Won, Lost and Abandoned act as one group on the reason search: the checked box
// chooses whose reasons are offered, none leaves nothing to choose.
void OnReasonBox(HWND screen, int box)
{
    // The Won box is the third status box, here 104 + 2 = 106. A click on Lost, 107, gives offset
    // 1 and so reason kind 10 + 1 = 11.
    const Layout layout = LayoutOf(kChoiceSearchScreen);
    const int won = layout.firstBox + 2;
    if (IsDlgButtonChecked(screen, box)) {
        for (int other = won; other < won + 3; ++other)
            if (other != box) CheckDlgButton(screen, other, 0);
        FillReasonChoices(screen, kWonReasons + (box - won));
    } else {
        // The chooser keeps its old rows and is merely disabled, together with OK. Checking one of
        // the three boxes again refills it, and FillReasonChoices enables both.
        EnableWindow(GetDlgItem(screen, kValueField), false);
        EnableWindow(GetDlgItem(screen, IDOK), false);
    }
}

void InitChoiceScreen(HWND screen, OpportunitySearchCriteria& c)
{
    if (c.kind == kSearchReason) {
        const Layout layout = LayoutOf(kChoiceSearchScreen);
        // A reason belongs to a closed opportunity, so New and Updated or In Progress are cleared
        // and locked. This overrides what SetStatusBoxes put there from the criteria, and so has
        // to run after it.
        for (int box : {layout.firstBox, layout.firstBox + 1}) {
            CheckDlgButton(screen, box, 0);
            EnableWindow(GetDlgItem(screen, box), false);
        }
        CheckDlgButton(screen, layout.firstBox + 2, 1);
        CheckDlgButton(screen, layout.firstBox + 3, 0);
        CheckDlgButton(screen, layout.firstBox + 4, 0);
        FillReasonChoices(screen, kWonReasons);
        return;
    }
    std::string current;
    // Kept in the state because AcceptChoice needs the full text or the user id of the chosen row,
    // which the item data does not hold. The reason search returns above and leaves this list
    // empty; it needs the number alone.
    active->choices = OpportunityChoices(c.kind, &current);
    FillChooser(screen, active->choices);
    int row = 0;
    // The leader search starts on the current user's own row; when no row carries that name it
    // starts on row 0 like the other kinds.
    if (c.kind == kSearchLeader)
        for (size_t i = 0; i < active->choices.size(); ++i)
            if (CollateCompare(active->choices[i].text.c_str(), current.c_str()) == 0) {
                row = static_cast<int>(i);
                break;
            }
    SelectRow(screen, ChooserEmpty(screen) ? -1 : row);
}

void AcceptChoice(HWND screen, OpportunitySearchCriteria& c)
{
    // The text is cleared before the row is looked at, so an accept without a selection cannot
    // carry an older text into the search; the number stays as it was.
    c.text.clear();
    const LRESULT row = SendDlgItemMessage(screen, kValueField, CB_GETCURSEL);
    if (row < 0) return;
    const int32_t number = static_cast<int32_t>(SendDlgItemMessage(screen, kValueField, CB_GETITEMDATA, static_cast<WPARAM>(row)));
    switch (c.kind) {
    case kSearchRating:
    case kSearchLeader: {
        const bool known = row < static_cast<LRESULT>(active->choices.size());
        const OpportunityChoice* choice = known ? &active->choices[static_cast<size_t>(row)] : nullptr;
        // Ratings are searched by name, cut to 79 characters, and leaders by user id rather than
        // by the display name shown. Strategy, team and reason store the row's number instead.
        c.text = !choice ? "" : c.kind == kSearchRating ? choice->text.substr(0, 79) : choice->userId;
        break;
    }
    default: c.number = number; break;
    }
}

// Moves the controls into the criteria and tells whether the screen may close. Both range cases
// work on local copies and return before anything is stored, so a refused range leaves the
// criteria unchanged and the user can correct the fields.
bool Accept(HWND screen)
{
    OpportunitySearchCriteria& c = *active->criteria;
    const Layout layout = LayoutOf(active->template_);
    switch (active->template_) {
    case kTextSearchScreen: c.text = GetDlgItemText(screen, kValueField); break;
    case kDateRangeSearchScreen: {
        CalendarDate from{}, to{};
        // Both dates are required and may be equal: the same day twice searches that one day,
        // while a from later than the to is refused.
        if (!ParseDate(GetDlgItemText(screen, kValueField), &from) || !ParseDate(GetDlgItemText(screen, kToField), &to) ||
            CompareDates(from, to) > 0) {
            ShowErrorMessage(kRangeRefused);
            return false;
        }
        c.from = from;
        c.to = to;
        break;
    }
    case kAmountRangeSearchScreen: {
        bool fromValid = true, toValid = true;
        double from = ReadAmount(screen, kValueField, &fromValid);
        double to = ReadAmount(screen, kToField, &toValid);
        if (!fromValid || !toValid || CompareAmountRange(&from, &to, false) > 0) {
            ShowErrorMessage(kRangeRefused);
            return false;
        }
        // Blank is recorded in the given flags and the amount set to 0, so a typed 0 and an empty
        // field stay distinguishable. RunAmountRangeSearchScreen relies on the flags to rebuild
        // the blanks.
        c.fromAmountGiven = !IsBlankAmount(from);
        c.toAmountGiven = !IsBlankAmount(to);
        c.fromAmount = c.fromAmountGiven ? from : 0;
        c.toAmount = c.toAmountGiven ? to : 0;
        break;
    }
    case kChoiceSearchScreen: AcceptChoice(screen, c); break;
    default: break;
    }
    c.statusBits = StatusBoxes(screen, layout);
    c.scope = Scope(screen, layout, c.scope);
    return true;
}

LRESULT ScreenProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive while no state is published get the default handling, since everything
    // below dereferences active.
    if (!active) return PvDefDialogProc(screen, message, wParam, lParam);
    OpportunitySearchCriteria& c = *active->criteria;
    const Layout layout = LayoutOf(active->template_);
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(screen);
        SetCaptions(screen, c.kind);
        SetStatusBoxes(screen, layout, c.statusBits);
        SetScope(screen, layout, c);
        switch (active->template_) {
        case kTextSearchScreen:
            // The search by status alone borrows the text screen, so its label and field are
            // hidden and the field disabled. Accept still reads that field.
            if (c.kind == kSearchAll) {
                ShowWindow(GetDlgItem(screen, kLabel), false);
                ShowWindow(GetDlgItem(screen, kValueField), false);
                EnableWindow(GetDlgItem(screen, kValueField), false);
            } else {
                // Typed text is capped at 59 characters for an entry name and 39 for an objective.
                SendDlgItemMessage(screen, kValueField, EM_LIMITTEXT, c.kind == kSearchEntryName ? 59 : 39);
            }
            break;
        case kDateRangeSearchScreen:
            SetDlgItemText(screen, kValueField, DateText(c.from));
            SetDlgItemText(screen, kToField, DateText(c.to));
            break;
        case kChoiceSearchScreen: InitChoiceScreen(screen, c); break;
        default: break;
        }
    } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        if (id == IDOK) {
            // OK is consumed whether or not Accept succeeds; passing a refused OK on to the
            // default procedure could close the screen. Other buttons, Cancel included, do reach
            // the default procedure.
            if (Accept(screen)) PvEndScreen(active->screen, 1);
            return 0;
        }
        if (active->template_ == kChoiceSearchScreen && c.kind == kSearchReason && id >= layout.firstBox + 2 &&
            id <= layout.firstBox + 4)
            OnReasonBox(screen, id);
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

// Runs one screen modally: 1 when it ended through an accepted OK, 0 for any other result or a
// failed load.
int RunScreen(HWND owner, int number, OpportunitySearchCriteria* criteria)
{
    ScreenState state;
    state.criteria = criteria;
    state.template_ = number;
    ScreenState* outer = active;
    // Published before the load, because the initialisation message may arrive while the screen is
    // being created and ScreenProc fills the controls from this state.
    active = &state;
    state.screen = PvLoadScreen(nullptr, number, owner, &ScreenProc);
    if (!state.screen) {
        active = outer;
        ReportDialogCreateFailure();
        return 0;
    }
    const INT_PTR result = PvRunModal(state.screen);
    // state dies with this call, so active must go back to the outer screen's state, or to null,
    // before returning.
    active = outer;
    return result == 1 ? 1 : 0;
}

// Calls each for the records of one kind in key order. The search key holds the kind followed by
// zeros, so the first read lands on the first record at or after that kind, and the walk stops at
// an error, the end of the file or the first record of another kind. The key chosen by keyNumber
// must therefore sort by kind first.
template <typename Record, typename Each>
void WalkKind(DataFileNumber file, uint16_t kind, int keyNumber, Each each)
{
    auto record = std::make_unique<Record>();
    uint16_t key[8] = {kind};
    uint32_t length = sizeof *record;
    for (int read = GetRecord(rm::kGetGreaterOrEqual, file, record.get(), &length, key, keyNumber, kNoLock, MainFileTable());
         read == 0 && record->kind == kind;
         read = GetRecord(rm::kGetNext, file, record.get(), &length, key, keyNumber, kNoLock, MainFileTable())) {
        // The length goes in by address with each read, so it is set back to the full record size
        // before the next one.
        length = sizeof *record;
        each(*record);
    }
}

void AddReasons(std::vector<OpportunityChoice>* choices, uint16_t kind)
{
    WalkKind<OpportunityOptionRecord>(kOpportunityOptionFile, kind, 2, [&](const OpportunityOptionRecord& option) {
        choices->push_back({RecordText(option.name, sizeof option.name), static_cast<int32_t>(option.number), {}});
    });
}

// Lists the members of all sales teams, one row per shown name: a member of two teams appears
// once, from the first team read. A member without a display name is shown by user id.
std::vector<OpportunityChoice> LeaderChoices(std::string* currentName)
{
    std::vector<OpportunityChoice> choices;
    for (const SalesTeam& team : ReadSalesTeams())
        for (const SalesTeamMember& member : ReadTeamMembers(team.number)) {
            const std::string name = member.display.empty() ? member.userId : member.display;
            bool listed = false;
            for (const OpportunityChoice& c : choices) listed |= CollateCompare(c.text.c_str(), name.c_str()) == 0;
            if (listed) continue;
            // The number is the row's place counted from 1: the first member gets 0 + 1 = 1. The
            // rows built below, when no team has members, carry 0 instead.
            choices.push_back({name, static_cast<int32_t>(choices.size() + 1), member.userId});
            if (currentName && CollateCompare(member.userId.c_str(), CurrentUserId) == 0) *currentName = name;
        }
    if (!choices.empty()) return choices;
    // Without team members a user may search only his own opportunities; MASTER
    // may search anybody's.
    if (currentName) *currentName = CurrentUserId;
    if (!IsMasterUser(CurrentUserId)) return {OpportunityChoice{CurrentUserId, 0, CurrentUserId}};
    for (const std::string& user : CollectUserIds("", false)) choices.push_back({user, 0, user});
    return choices;
}

}  // namespace

void SetSearchStatusBoxes(HWND screen, int firstBox, int bits)
{
    // The default bits 5 are 0x01 + 0x04 and check the first two boxes. A bit outside kStatusBits,
    // such as 0x02, has no box and is lost when the boxes are read back.
    for (int i = 0; i < 5; ++i) CheckDlgButton(screen, firstBox + i, (bits & kStatusBits[i]) ? 1 : 0);
}
int SearchStatusBoxes(HWND screen, int firstBox)
{
    int bits = 0;
    for (int i = 0; i < 5; ++i)
        if (IsDlgButtonChecked(screen, firstBox + i)) bits |= kStatusBits[i];
    return bits;
}

void SetSearchScope(HWND screen, int firstScope, const OpportunitySearchCriteria& c)
{
    // A scope's value is also its button's offset, so with the first button at 110, scope 2 (a new
    // list) is button 112. SearchScope reads back by the same rule, and reordering the buttons
    // would change what a search does.
    for (int i = 0; i < 3; ++i) CheckDlgButton(screen, firstScope + i, c.scope == i ? 1 : 0);
    HWND within = GetDlgItem(screen, firstScope + kScopeWithinList);
    if (c.listEmpty) EnableWindow(within, false);
    if (c.rowsMarked) SetWindowText(within, Text(kMarkedScopeText, "Search &within the marked entries"));
}
int SearchScope(HWND screen, int firstScope, int fallback)
{
    for (int i = 0; i < 3; ++i)
        if (IsDlgButtonChecked(screen, firstScope + i)) return i;
    return fallback;
}

std::vector<OpportunityChoice> OpportunityReasonChoices(int reasonKind)
{
    // The leading row with number 0 means the list is not empty even when no reasons are defined,
    // so OK stays enabled after a refill.
    std::vector<OpportunityChoice> choices{{Text(kFirstChoiceText, "(choose a strategy)"), 0, {}}};
    AddReasons(&choices, static_cast<uint16_t>(reasonKind));
    return choices;
}

std::vector<OpportunityChoice> OpportunityChoices(int kind, std::string* currentName)
{
    std::vector<OpportunityChoice> choices;
    // Ratings and leaders get no leading prompt row, so their chooser can be empty and OK
    // disabled. Strategies add their own prompt below, since its number is kNoStrategyChosen
    // rather than the 0 used here.
    if (kind != kSearchRating && kind != kSearchStrategy && kind != kSearchLeader)
        choices.push_back({Text(kFirstChoiceText, "(choose a strategy)"), 0, {}});
    switch (kind) {
    case kSearchRating:
        WalkKind<OpportunityOptionRecord>(kOpportunityOptionFile, kRangeKind, 2, [&](const OpportunityOptionRecord& range) {
            // The number is 0 on every rating row because the rating search compares the name,
            // which AcceptChoice takes from the row's text.
            choices.push_back({RecordText(range.name, sizeof range.name), 0, {}});
        });
        break;
    case kSearchStrategy: {
        choices.push_back({Text(kFirstChoiceText, "(choose a strategy)"), kNoStrategyChosen, {}});
        std::string without = ProgramString(kNotUsingStrategyText);
        choices.push_back({without.empty() ? "(not using a strategy)" : without, kNotUsingStrategy, {}});
        auto strategy = std::make_unique<StrategyRecord>();
        uint32_t length = sizeof *strategy;
        for (int s = StepFirstRecord(kStrategyFile, strategy.get(), &length, MainFileTable()); s == 0;
             s = StepNextRecord(kStrategyFile, strategy.get(), &length, MainFileTable())) {
            length = sizeof *strategy;
            // A strategy record numbered 0 is not offered.
            if (strategy->number != 0)
                choices.push_back({RecordText(strategy->name, sizeof strategy->name), static_cast<int32_t>(strategy->number), {}});
        }
        break;
    }
    case kSearchTeam:
        choices.push_back({Text(kSingleUserTeamText, "(Single user)"), kSingleUserTeam, {}});
        for (const SalesTeam& team : ReadSalesTeams()) choices.push_back({team.name, team.number, {}});
        break;
    case kSearchLeader: return LeaderChoices(currentName);
    case kSearchReason:
        // Gathers all three kinds, Won first and Abandoned last. The choice screen does not come
        // this way for reasons: it shows one kind at a time through FillReasonChoices.
        for (uint16_t reasons = kWonReasons; reasons <= kAbandonedReasons; ++reasons) AddReasons(&choices, reasons);
        break;
    default: break;
    }
    return choices;
}

int FillOpportunityChoiceList(int kind, HWND window, int mode, std::string* currentName)
{
    const bool combo = mode == 1;
    for (const OpportunityChoice& choice : OpportunityChoices(kind, currentName)) {
        // The item data goes to the row the control returns, so number and text stay together even
        // in a control that sorts its rows.
        const LRESULT row = SendMessage(window, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.text.c_str()));
        SendMessage(window, combo ? CB_SETITEMDATA : LB_SETITEMDATA, static_cast<WPARAM>(row), choice.number);
    }
    return 1;
}

void FillReasonChoices(HWND screen, int reasonKind)
{
    // The chooser may have been disabled when the last of the three closed boxes was unchecked;
    // SelectRow then takes care of OK.
    EnableWindow(GetDlgItem(screen, kValueField), true);
    FillChooser(screen, OpportunityReasonChoices(reasonKind));
    SelectRow(screen, 0);
}

int RunTextSearchScreen(HWND owner, OpportunitySearchCriteria* criteria)
{
    criteria->text.clear();
    return RunScreen(owner, kTextSearchScreen, criteria);
}

int RunDateRangeSearchScreen(HWND owner, OpportunitySearchCriteria* criteria)
{
    // Both fields open on today, so accepting them unchanged searches for that single day.
    criteria->from = criteria->to = GetTodayDate();
    return RunScreen(owner, kDateRangeSearchScreen, criteria);
}

int RunChoiceSearchScreen(HWND owner, OpportunitySearchCriteria* criteria)
{
    return RunScreen(owner, kChoiceSearchScreen, criteria);
}

int RunAmountRangeSearchScreen(HWND owner, OpportunitySearchCriteria* criteria)
{
    criteria->fromAmount = criteria->toAmount = 0;
    const int accepted = RunScreen(owner, kAmountRangeSearchScreen, criteria);
    if (accepted) {
        // A blank from is 0 and a blank to the from: the search then reads one range.
        double from = criteria->fromAmountGiven ? criteria->fromAmount : BlankAmount;
        // Accept stored 0 for a blank field, so the blanks are restored from the flags before the
        // range is completed. From 500 with an empty to becomes 500 to 500; an empty from with 300
        // becomes 0 to 300.
        double to = criteria->toAmountGiven ? criteria->toAmount : BlankAmount;
        CompareAmountRange(&from, &to, true);
        criteria->fromAmount = from;
        criteria->toAmount = to;
        criteria->fromAmountGiven = criteria->toAmountGiven = true;
    }
    return accepted;
}

// The command is ignored: the kind in the criteria decides, so the caller must set it first. An
// unknown kind returns 0, the same answer as a cancelled screen.
int RunOpportunitySearchScreen(HWND owner, int, OpportunitySearchCriteria* criteria)
{
    switch (criteria->kind) {
    case kSearchAll:
    case kSearchEntryName:
    case kSearchObjective: return RunTextSearchScreen(owner, criteria);
    case kSearchCloseDate: return RunDateRangeSearchScreen(owner, criteria);
    case kSearchAmount: return RunAmountRangeSearchScreen(owner, criteria);
    case kSearchRating:
    case kSearchStrategy:
    case kSearchTeam:
    case kSearchLeader:
    case kSearchReason: return RunChoiceSearchScreen(owner, criteria);
    case kSearchFieldValues: return RunEntryCriteriaSearchScreen(owner, criteria);
    default: return 0;
    }
}

void InstallOpportunitySearchScreens()
{
    // No list of kinds without a screen is passed, so the default empty list applies and no search
    // stays greyed for want of one.
    SetOpportunitySearchScreen(&RunOpportunitySearchScreen);
}
