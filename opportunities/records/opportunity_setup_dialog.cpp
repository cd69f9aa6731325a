/*
 * Runs the tabbed dialog in which strategies, steps, activities, factors and roles are set up.
 * OpenOpportunitySetup opens the files and creates the dialog; its page procedure then fills a
 * page when it is shown and saves it when it is left. State() holds the one shared Setup, whose
 * vectors match the rows of the list controls. Control changes go through PageCommand to an
 * operation that writes to the files at once, reloads the page and applies the user's rights
 * again. Destroying the dialog closes the files and gives the owner window back.
 */
#include "opportunities/records/opportunity_setup_dialog.h"
#include "opportunities/records/strategy_print.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/fields/field_manager.h"
#include "core/fields/lookup_fields.h"
#include "core/fields/number_text.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/extended_get.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_setup_records.h"
#include "opportunities/records/opportunity_setup_rules.h"
#include "opportunities/records/opportunity_setup_screens.h"
#include "opportunities/records/opportunity_setup_use.h"
#include "opportunities/records/opportunity_standings.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/tabbed_dialog.h"
#include "platform/ui/window_messages.h"
#include "tasks/activity_icons.h"
#include "tasks/alarm_lead.h"

namespace {

// Bits of SalesLibraryRights, tested through Allowed. Rights of 6, for example, are add and
// change: 6 & 4 is not 0, while 6 & 8 is 0, so deleting is refused.
constexpr unsigned kMayRead = 1, kMayAdd = 2, kMayChange = 4, kMayDelete = 8;
constexpr int kClosedCaptionText = 900;
constexpr int kDefaultTaskText = 3670;
constexpr int kNoRoleText = 2559;
constexpr int kDeleteQuestion = 3282;
constexpr int kWeightedDeleteQuestion = 3810;
constexpr int kStandingWord = 3304;

// The files in the order they open; they close in the same order (19 last).
constexpr DataFileNumber kSetupFiles[] = {kStrategyFactorRoleLinkFile, kStandingLinkFile, kStrategyStepLinkFile,
                                          kStepActivityLinkFile, kFactorRoleFile, kStandingFile, kActivityFile,
                                          kStepFile, kOpportunityFile, kStrategyFile};

// The place in this array is the page index used everywhere below: 0 strategies, 1 steps, 2
// activities, 3 factors, 4 roles. The caption arrays, Setup's arrays and Base all depend on the
// same order.
constexpr SetupKind kPageKinds[] = {SetupKind::kStrategy, SetupKind::kStep, SetupKind::kActivity, SetupKind::kFactor,
                                    SetupKind::kRole};
// The first number of a pair is the caption for a new record. The second goes to the name screen
// for new, duplicate and rename alike, which is why the two arrays below hold a single number per
// page.
constexpr int kNewCaptions[][2] = {{2480, 2481}, {2482, 2483}, {2484, 2485}, {2486, 2487}, {2494, 2495}};
constexpr int kDuplicateCaptions[] = {3752, 3671, 3672, 3779, 3780};
constexpr int kRenameCaptions[] = {3837, 3838, 3839, 3840, 3841};

// Controls, by page; the chooser and its four buttons are the page's base + 1 to 5.
enum : int {
    kPrintButton = 64,
    kStrategyDescription = 108, kStrategyCost = 110, kStrategyDuration = 112, kStrategyUnit = 113,
    kStrategyStepsCaption = 115, kStrategySteps = 116, kStrategyFactorsCaption = 117, kStrategyFactors = 118,
    kStrategyRolesCaption = 119, kStrategyRoles = 120, kStepsButton = 121, kFactorsButton = 122, kRolesButton = 123,
    kAvailableActivities = 208, kAddActivity = 209, kStepActivities = 211, kRemoveActivity = 212, kOnlyFree = 213,
    kStepDescription = 216, kStepCost = 218, kActivityTime = 220, kActivityTimeUnit = 221, kStepDuration = 223,
    kStepUnit = 224,
    kActivityDuration = 308, kActivityUnit = 309, kAlarmBox = 310, kLeadNumber = 311, kLeadUnit = 312,
    kLeadLabel = 313, kTaskText = 315, kTaskTextButton = 316, kActivityCode = 318, kActivityCost = 320, kIconList = 322,
    kRoleCombo = 324,
    // Unlike the others, these are offsets to add to Base, since factors and roles share one page
    // layout: the standings list is 411 on the factor page and 511 on the role page.
    kFactorDescription = 7, kStandingsList = 11, kNewStanding = 12, kEditStanding = 13, kDeleteStanding = 14,
};

// Lets unique_ptr free the manager through the field library's own function instead of delete.
struct FieldManagerRelease {
    void operator()(DialogFieldManager* manager) const { FreeDialogFieldManager(manager); }
};

// The state of the one setup dialog. It outlives the window: the chosen rows and remembered names
// are still there at the next opening, until ReleaseOpportunitySetupFields resets them.
struct Setup {
    HWND dialog;
    // The Activities page's fields (the task text's lookup list) while the dialog is open.
    HWND activitiesPage;
    std::unique_ptr<DialogFieldManager, FieldManagerRelease> activityFields;
    HWND owner;
    // Set by the first change written to the files. From then on Cancel ends the dialog with the
    // OK result, since what was written stays.
    bool saved = false;
    // Counts the help contexts pushed, one for each page set up, so that closing pops exactly as
    // many.
    int helpPushes = 0;
    // The chosen row of each page's chooser, an index into choices of the same page, or -1 for
    // none.
    int selected[5] = {-1, -1, -1, -1, -1};
    // The name to choose when a page is next filled. Other pages write here too: picking a step in
    // a strategy's list makes the Steps page open at that step.
    std::string remembered[5];
    bool onlyFree = false;
    // Lets the steps be renumbered when the first page is set up, then goes false; only a reset of
    // the whole state makes it true again.
    bool renumber = true;
    std::vector<SetupRow> choices[5];
    StrategyView strategy;
    // What the list boxes and the role combo show, in the same order, so that a row of the control
    // can be used as an index here.
    std::vector<SetupRow> available, members, roles;
    std::vector<StandingRow> standings;
};
Setup& State()
{
    static Setup setup;
    return setup;
}

// Page ids outside the five pages are pulled to the nearest one, so the id 0 that stands for the
// dialog itself gives index 0.
int IndexOf(int pageId) { return std::clamp(pageId - kStrategiesPage, 0, 4); }
// Control ids run in hundreds by page: index 2 gives 300, and its chooser is 301.
int Base(int index) { return 100 * (index + 1); }
int Chooser(int index) { return Base(index) + 1; }
bool IsFactorPage(int index) { return index >= 3; }

bool Allowed(unsigned right) { return (SalesLibraryRights() & right) != 0; }

// The number of the record the page shows, or 0 when nothing is chosen or the row lies outside the
// list. The callers treat 0 as "no record", and a number other than 0 proves that selected is a
// valid index into choices.
int32_t Shown(int index)
{
    const Setup& s = State();
    const int row = s.selected[index];
    return row >= 0 && row < static_cast<int>(s.choices[index].size()) ? s.choices[index][static_cast<size_t>(row)].number
                                                                         : 0;
}

// Call after each write that went through. Besides noting it, this turns the Cancel button's
// caption into Close, because there is nothing left that Cancel could take back.
void MarkSaved()
{
    Setup& s = State();
    s.saved = true;
    if (s.dialog) SetWindowText(_DlgTabbedDlg_Button(s.dialog, IDCANCEL), Text(kClosedCaptionText, "Close"));
}

void Enable(HWND page, int id, bool on) { EnableWindow(GetDlgItem(page, id), on); }
void Protect(HWND page, int id, bool on) { SendDlgItemMessage(page, id, EM_SETREADONLY, on ? 1 : 0); }

// Adds the rows in the order of the vector. The handlers index that vector with the control's
// current row, so the control must keep this order.
void FillRows(HWND page, int id, const std::vector<SetupRow>& rows, bool combo)
{
    SendDlgItemMessage(page, id, combo ? CB_RESETCONTENT : LB_RESETCONTENT);
    for (const SetupRow& row : rows)
        SendDlgItemMessage(page, id, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.name.c_str()));
}

// Gives -1 (LB_ERR) when no row is selected, so callers test for row >= 0 before using it as an
// index.
int ListRow(HWND page, int id) { return static_cast<int>(SendDlgItemMessage(page, id, LB_GETCURSEL)); }

std::string Unit(int text, const char* fallback) { return Text(text, fallback); }
// The order here is the order of the combo's rows, and UnitRow and UnitOfRow translate by
// position. In kActivityUnits, row 0 must stay Hours: SaveShown tests for that row.
const std::vector<std::pair<int, const char*>> kStepUnits = {{kDaysText, "Days"}, {kWeeksText, "Weeks"},
                                                             {kMonthsText, "Months"}};
const std::vector<std::pair<int, const char*>> kActivityUnits = {
    {kHoursText, "Hours"}, {kDaysText, "Days"}, {kWeeksText, "Weeks"}, {kMonthsText, "Months"}};

void FillUnits(HWND page, int id, const std::vector<std::pair<int, const char*>>& units)
{
    SendDlgItemMessage(page, id, CB_RESETCONTENT);
    for (const auto& [text, fallback] : units)
        SendDlgItemMessage(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Unit(text, fallback).c_str()));
}

// Looks the unit up by its displayed word, so the word must come from the same texts as the list.
// The -1 for an unknown unit can go straight to CB_SETCURSEL, where it clears the selection.
int UnitRow(const std::vector<std::pair<int, const char*>>& units, const std::string& unit)
{
    for (size_t i = 0; i < units.size(); ++i)
        if (Unit(units[i].first, units[i].second) == unit) return static_cast<int>(i);
    return -1;
}

// The reverse of UnitRow: the word of the chosen row, or an empty string when no row is chosen.
std::string UnitOfRow(HWND page, int id, const std::vector<std::pair<int, const char*>>& units)
{
    const int row = static_cast<int>(SendDlgItemMessage(page, id, CB_GETCURSEL));
    return row >= 0 && row < static_cast<int>(units.size()) ? Unit(units[static_cast<size_t>(row)].first,
                                                                    units[static_cast<size_t>(row)].second)
                                                            : std::string();
}

// The conversion picks the unit as well as the value and returns its word through unit, so the
// text and the unit have to be shown together.
std::string DurationText(uint32_t seconds, std::string* unit)
{
    double value = 0;
    ConvertDurationToUnit(seconds, &value, unit);
    return FormatNumberText(value, 2, 0);
}

// The task text an activity has by default, built from its name. ShowActivity compares the stored
// text with it to tell whether the user wrote one.
std::string DefaultTaskText(const std::string& name) { return FormatText(Text(kDefaultTaskText, "%s"), name.c_str()); }

// ---- Showing -------------------------------------------------------------------------------

void ShowStrategy(HWND page)
{
    // Loads the strategy with its steps, factors and roles into s.strategy and shows it.
    // PageCommand later reads the rows of these lists from the same view.
    Setup& s = State();
    for (int id : {kStrategySteps, kStrategyFactors, kStrategyRoles}) SendDlgItemMessage(page, id, LB_RESETCONTENT);
    const int32_t number = Shown(0);
    const bool any = number != 0 && LoadStrategyView(number, &s.strategy) == 0;
    for (int id : {kStrategyDescription, kStrategySteps, kStrategyFactors, kStrategyRoles, kStepsButton,
                   kFactorsButton, kRolesButton, kStrategyStepsCaption, kStrategyFactorsCaption, kStrategyRolesCaption})
        Enable(page, id, any);
    if (!any) {
        // Emptied so that no rows of an earlier strategy remain behind the cleared lists.
        s.strategy = StrategyView{};
        for (int id : {kStrategyDescription, kStrategyCost, kStrategyDuration, kStrategyUnit}) SetDlgItemText(page, id, "");
        return;
    }
    // A list, its caption and its button are switched off when the library has no record of that
    // kind at all, since there would be nothing to assign. A listing that fails leaves them as
    // they are.
    std::vector<SetupRow> all;
    if (ListSetupRecords(SetupKind::kStep, &all) == 0 && all.empty())
        for (int id : {kStrategySteps, kStrategyStepsCaption, kStepsButton}) Enable(page, id, false);
    if (ListSetupRecords(SetupKind::kFactor, &all) == 0 && all.empty())
        for (int id : {kStrategyFactors, kStrategyFactorsCaption, kFactorsButton}) Enable(page, id, false);
    if (ListSetupRecords(SetupKind::kRole, &all) == 0 && all.empty())
        for (int id : {kStrategyRoles, kStrategyRolesCaption, kRolesButton}) Enable(page, id, false);
    FillRows(page, kStrategySteps, s.strategy.steps, false);
    FillRows(page, kStrategyFactors, s.strategy.factors, false);
    FillRows(page, kStrategyRoles, s.strategy.roles, false);
    SetDlgItemText(page, kStrategyDescription, s.strategy.description);
    std::string unit;
    SetDlgItemText(page, kStrategyDuration, DurationText(s.strategy.duration, &unit));
    SetDlgItemText(page, kStrategyUnit, unit);
    SetDlgItemText(page, kStrategyCost, FormatNumberText(s.strategy.cost, 0, 0));
}

// A button needs both the right to change and a selected row in its own list. List boxes send no
// notice when a row is selected by message, so code that does so must call this itself.
void UpdateActivityButtons(HWND page)
{
    const Setup& s = State();
    const bool change = Allowed(kMayChange);
    Enable(page, kAddActivity, change && ListRow(page, kAvailableActivities) >= 0 && !s.available.empty());
    Enable(page, kRemoveActivity, change && ListRow(page, kStepActivities) >= 0 && !s.members.empty());
}

// Shows the chosen step and splits all activities over two lists: members, which belong to the
// step, and available, which may be added to it. Typed values not yet saved are lost, as
// everything is read again from the files.
void ShowStep(HWND page)
{
    Setup& s = State();
    const int32_t number = Shown(1);
    StepRecord step{};
    const bool any = number != 0 && ReadSetupRecord(SetupKind::kStep, number, &step) == 0;
    for (int id : {kStepDescription, kStepDuration, kStepUnit, kAvailableActivities, kStepActivities, kOnlyFree})
        Enable(page, id, any);
    SendDlgItemMessage(page, kAvailableActivities, LB_RESETCONTENT);
    SendDlgItemMessage(page, kStepActivities, LB_RESETCONTENT);
    s.available.clear();
    s.members.clear();
    if (!any) {
        for (int id : {kStepDescription, kStepCost, kActivityTime, kActivityTimeUnit, kStepDuration})
            SetDlgItemText(page, id, "");
        SendDlgItemMessage(page, kStepUnit, CB_SETCURSEL, static_cast<WPARAM>(-1));
        UpdateActivityButtons(page);
        return;
    }
    s.remembered[1] = RecordText(step.name, sizeof step.name);
    SetDlgItemText(page, kStepCost, FormatNumberText(step.cost, 0, 0));
    std::string unit;
    SetDlgItemText(page, kActivityTime, DurationText(step.activityTime, &unit));
    SetDlgItemText(page, kActivityTimeUnit, step.activityTime ? unit : "");
    SetDlgItemText(page, kStepDescription, RecordText(step.description, sizeof step.description));
    // A duration of 0 means none was given and shows as an empty field without a unit. Anything
    // else shows as at least kShortestStep.
    if (step.duration != 0) {
        unit.clear();
        SetDlgItemText(page, kStepDuration, DurationText(std::max(uint32_t{step.duration}, kShortestStep), &unit));
        // A unit that the step list does not offer, such as hours, gives -1 and falls back to row
        // 0, days.
        SendDlgItemMessage(page, kStepUnit, CB_SETCURSEL, static_cast<WPARAM>(std::max(0, UnitRow(kStepUnits, unit))));
    } else {
        SetDlgItemText(page, kStepDuration, "");
        SendDlgItemMessage(page, kStepUnit, CB_SETCURSEL, static_cast<WPARAM>(-1));
    }
    LoadLinkedRecords(number, SetupKind::kActivity, &s.members);
    std::vector<SetupRow> all;
    ListSetupRecords(SetupKind::kActivity, &all);
    for (const SetupRow& row : all) {
        const bool member = std::any_of(s.members.begin(), s.members.end(),
                                        [&](const SetupRow& m) { return m.number == row.number; });
        // With the filter on, only activities that belong to no step at all are offered. The file
        // lookup comes last in the test, so it runs only for activities that passed the cheaper
        // ones.
        if (!member && (!s.onlyFree || !ActivityInAnyStep(row.number))) s.available.push_back(row);
    }
    FillRows(page, kStepActivities, s.members, false);
    FillRows(page, kAvailableActivities, s.available, false);
    Enable(page, kStepActivities, !s.members.empty());
    Enable(page, kAvailableActivities, !s.available.empty());
    // Selects the remembered activity, or the first row when it is not in the list. It is used on
    // the members only when nothing is available, so at most one of the two lists has a selection.
    auto pick = [&](int id, const std::vector<SetupRow>& rows) {
        if (rows.empty()) return;
        int row = 0;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == s.remembered[2]) row = static_cast<int>(i);
        SendDlgItemMessage(page, id, LB_SETCURSEL, static_cast<WPARAM>(row));
    };
    pick(kAvailableActivities, s.available);
    if (s.available.empty()) pick(kStepActivities, s.members);
    CheckDlgButton(page, kOnlyFree, s.onlyFree ? 1 : 0);
    UpdateActivityButtons(page);
}

// The lead fields need both the alarm switched on and the right to change.
void EnableAlarm(HWND page, bool on)
{
    for (int id : {kLeadNumber, kLeadUnit, kLeadLabel}) Enable(page, id, on && Allowed(kMayChange));
}

// Shows the chosen activity. The role and unit combos must already be filled, as FillSetupPage
// does, because this only selects rows in them.
void ShowActivity(HWND page)
{
    Setup& s = State();
    const int32_t number = Shown(2);
    StepRecord activity{};
    const bool any = number != 0 && ReadSetupRecord(SetupKind::kActivity, number, &activity) == 0;
    for (int id : {kTaskText, kActivityCode, kActivityDuration, kActivityUnit, kActivityCost, kRoleCombo, kIconList,
                   kAlarmBox, kLeadNumber, kLeadUnit, kLeadLabel})
        Enable(page, id, any);
    if (!any) {
        for (int id : {kTaskText, kActivityCode, kActivityDuration, kActivityCost, kLeadNumber}) SetDlgItemText(page, id, "");
        for (int id : {kActivityUnit, kLeadUnit, kIconList, kRoleCombo})
            SendDlgItemMessage(page, id, CB_SETCURSEL, static_cast<WPARAM>(-1));
        return;
    }
    const std::string name = RecordText(activity.name, sizeof activity.name);
    s.remembered[2] = name;
    // For an activity, the record's description field holds the text of the task it becomes.
    const std::string taskText = RecordText(activity.description, sizeof activity.description);
    SetDlgItemText(page, kTaskText, taskText);
    SetDlgItemText(page, kActivityCode, RecordText(activity.code, sizeof activity.code));
    if (activity.activityDuration != 0) {
        std::string unit;
        const std::string text = DurationText(activity.activityDuration, &unit);
        // A unit outside the list leaves both fields empty, so that no number appears without its
        // unit. A stored duration of 0 is different: it shows as "0" with the first unit.
        const int row = UnitRow(kActivityUnits, unit);
        SetDlgItemText(page, kActivityDuration, row >= 0 ? text : "");
        SendDlgItemMessage(page, kActivityUnit, CB_SETCURSEL, static_cast<WPARAM>(row));
    } else {
        SetDlgItemText(page, kActivityDuration, "0");
        SendDlgItemMessage(page, kActivityUnit, CB_SETCURSEL, 0);
    }
    // Row 0 is the "(no role)" entry, so it serves both an activity without a role and one whose
    // role is no longer in the list.
    int roleRow = 0;
    for (size_t i = 0; i < s.roles.size(); ++i)
        if (activity.role != 0 && s.roles[i].number == activity.role) roleRow = static_cast<int>(i);
    SendDlgItemMessage(page, kRoleCombo, CB_SETCURSEL, static_cast<WPARAM>(roleRow));
    SetDlgItemText(page, kActivityCost, FormatNumberText(activity.cost, 0, 0));
    SendDlgItemMessage(page, kIconList, CB_SETCURSEL, static_cast<WPARAM>(std::clamp(int{activity.icon}, 0, 9)));
    bool alarm = activity.alarmOn != 0;
    int32_t leadNumber = 0, leadUnit = kLeadMinutes;
    // The stored alarm is shown only when the task text was written by the user. With an empty
    // text or the default one, the alarm shows as off with the default lead time, whatever the
    // record holds.
    if (!taskText.empty() && taskText != DefaultTaskText(name)) {
        MinutesToLeadUnit(activity.alarmLead, &leadNumber, &leadUnit);
    } else {
        alarm = false;
        const AlarmLead lead = DefaultAlarmLead();
        leadNumber = lead.number;
        leadUnit = lead.unit;
    }
    CheckDlgButton(page, kAlarmBox, alarm ? 1 : 0);
    SetDlgItemText(page, kLeadNumber, std::to_string(leadNumber));
    SendDlgItemMessage(page, kLeadUnit, CB_SETCURSEL, static_cast<WPARAM>(leadUnit));
    // Comes last because the loop near the top enabled the lead fields for any activity, whether
    // or not its alarm is on.
    EnableAlarm(page, alarm);
}

// Serves both the factor page and the role page; index 3 is the factors. The controls are found by
// adding the offsets to the page's base.
void ShowFactorRole(HWND page, int index)
{
    Setup& s = State();
    const int base = Base(index);
    const int32_t number = Shown(index);
    StepRecord record{};
    const bool any = number != 0 && ReadSetupRecord(kPageKinds[index], number, &record) == 0;
    SendDlgItemMessage(page, base + kStandingsList, LB_RESETCONTENT);
    s.standings.clear();
    for (int id : {base + kFactorDescription, base + kStandingsList, base + 3, base + kNewStanding})
        Enable(page, id, any);
    // No standing is selected after a reload, so these two stay off until a row is chosen or
    // StandingOperation selects one.
    Enable(page, base + kEditStanding, false);
    Enable(page, base + kDeleteStanding, false);
    if (!any) {
        SetDlgItemText(page, base + kFactorDescription, "");
        return;
    }
    s.remembered[index] = RecordText(record.name, sizeof record.name);
    SetDlgItemText(page, base + kFactorDescription, RecordText(record.description, sizeof record.description));
    LoadStandings(number, index == 3 ? kFactorStandingKind : kRoleStandingKind, &s.standings);
    for (const StandingRow& row : s.standings) {
        // The tab separates the name from the value within the row.
        const std::string text = row.name + "\t" + std::to_string(row.value);
        SendDlgItemMessage(page, base + kStandingsList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    Enable(page, base + kStandingsList, !s.standings.empty());
    if (index == 3) {
        // A factor whose subKind is 1 takes no new standings, and a factor with any subKind other
        // than 0 cannot be duplicated.
        if (record.subKind == 1) Enable(page, base + kNewStanding, false);
        Enable(page, base + 3, record.subKind == 0);
    }
}

// Enables controls by what the data allows. Rights are not fully covered here, which is why
// ApplySetupRights has to come after it and not before.
void ShowPage(HWND page, int index)
{
    switch (index) {
        case 0: ShowStrategy(page); break;
        case 1: ShowStep(page); break;
        case 2: ShowActivity(page); break;
        default: ShowFactorRole(page, index); break;
    }
}

// The rights decide what may be pressed and typed; the operations check them again.
void ApplySetupRights(HWND page, int index)
{
    // For the fields and standing buttons it only takes away what the user may not do, so those
    // that ShowPage switched off stay off. The buttons beside the chooser and the OK button are
    // set outright.
    const Setup& s = State();
    const int base = Base(index);
    const bool add = Allowed(kMayAdd), change = Allowed(kMayChange), remove = Allowed(kMayDelete);
    const bool any = !s.choices[index].empty();
    Enable(page, base + 2, add);
    bool duplicable = add && any;
    if (duplicable && index == 3) {
        // A built-in factor is not copied.
        StepRecord factor{};
        // If the factor cannot be read, duplicating is off as well.
        duplicable = ReadSetupRecord(SetupKind::kFactor, Shown(index), &factor) == 0 && factor.subKind == 0;
    }
    Enable(page, base + 3, duplicable);
    Enable(page, base + 4, change && any);
    Enable(page, base + 5, remove && any);
    if (s.dialog) EnableWindow(_DlgTabbedDlg_Button(s.dialog, IDOK), change);
    switch (index) {
        case 0: Protect(page, kStrategyDescription, !change); break;
        case 1:
            Protect(page, kStepDescription, !change);
            Protect(page, kStepDuration, !change);
            if (!change) for (int id : {kAddActivity, kRemoveActivity, kStepUnit}) Enable(page, id, false);
            break;
        case 2:
            for (int id : {kActivityDuration, kLeadNumber, kTaskText, kActivityCode, kActivityCost}) Protect(page, id, !change);
            if (!change) for (int id : {kActivityUnit, kAlarmBox, kLeadUnit, kIconList, kRoleCombo}) Enable(page, id, false);
            break;
        default:
            Protect(page, base + kFactorDescription, !change);
            if (!add) Enable(page, base + kNewStanding, false);
            if (!change) Enable(page, base + kEditStanding, false);
            if (!remove) Enable(page, base + kDeleteStanding, false);
            break;
    }
}

// Fills the page's chooser from the files and shows its chosen record.
void FillSetupPage(HWND page, int index)
{
    // Runs each time the page is shown, because work on another page may have added, renamed or
    // removed records since the last time.
    Setup& s = State();
    ListSetupRecords(kPageKinds[index], &s.choices[index]);
    const std::vector<SetupRow>& rows = s.choices[index];
    FillRows(page, Chooser(index), rows, true);
    int row = rows.empty() ? -1 : 0;
    // The strategy page returns to the same row. The other pages search by remembered name, so
    // they can follow a choice made elsewhere, and take the first row when the name is gone.
    if (index == 0) {
        if (s.selected[0] >= 0 && s.selected[0] < static_cast<int>(rows.size())) row = s.selected[0];
    } else {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == s.remembered[index]) row = static_cast<int>(i);
    }
    s.selected[index] = row;
    SendDlgItemMessage(page, Chooser(index), CB_SETCURSEL, static_cast<WPARAM>(row));
    if (index == 1) {
        // The combos have to be filled before ShowPage, which selects the rows that belong to the
        // record.
        FillUnits(page, kStepUnit, kStepUnits);
        SendDlgItemMessage(page, kStepUnit, CB_SETCURSEL, 0);
    } else if (index == 2) {
        FillUnits(page, kActivityUnit, kActivityUnits);
        SendDlgItemMessage(page, kActivityUnit, CB_SETCURSEL, 0);
        FillActivityIconList(GetDlgItem(page, kIconList), 0);
        SendDlgItemMessage(page, kLeadUnit, CB_RESETCONTENT);
        FillAlarmLeadUnitCombo(GetDlgItem(page, kLeadUnit), kLeadMinutes);
        s.roles.clear();
        // Put in front with number 0, so that rows of the combo and of s.roles agree and row 0
        // saves as no role.
        s.roles.push_back({Text(kNoRoleText, "(no role)"), 0});
        std::vector<SetupRow> roles;
        ListSetupRecords(SetupKind::kRole, &roles);
        s.roles.insert(s.roles.end(), roles.begin(), roles.end());
        FillRows(page, kRoleCombo, s.roles, true);
    }
    ShowPage(page, index);
    ApplySetupRights(page, index);
}

// Selects the chooser's row of this number (or of this name), shows it.
void ChooseRecord(HWND page, int index, int32_t number, const std::string& name = {})
{
    // Rereads the list and shows one record, used after a change to the records. When neither
    // number nor name matches, the first row is taken, or none in an empty list.
    Setup& s = State();
    ListSetupRecords(kPageKinds[index], &s.choices[index]);
    FillRows(page, Chooser(index), s.choices[index], true);
    int row = s.choices[index].empty() ? -1 : 0;
    for (size_t i = 0; i < s.choices[index].size(); ++i) {
        const SetupRow& r = s.choices[index][i];
        // Names match without regard to case, so "demo" finds "DEMO". The casts to unsigned char
        // are needed because tolower is undefined for negative values, which a plain char can have
        // for accented letters.
        const bool sameName = !name.empty() && r.name.size() == name.size() &&
                              std::equal(r.name.begin(), r.name.end(), name.begin(), [](char a, char b) {
                                  return std::tolower(static_cast<unsigned char>(a)) ==
                                         std::tolower(static_cast<unsigned char>(b));
                              });
        if ((number != 0 && r.number == number) || sameName) row = static_cast<int>(i);
    }
    s.selected[index] = row;
    // Also remembered by name, so that coming back to the page finds the same record even if its
    // row has moved.
    if (row >= 0) s.remembered[index] = s.choices[index][static_cast<size_t>(row)].name;
    SendDlgItemMessage(page, Chooser(index), CB_SETCURSEL, static_cast<WPARAM>(row));
    ShowPage(page, index);
    ApplySetupRights(page, index);
}

// ---- Saving --------------------------------------------------------------------------------

// A refused save shows why and puts the page back as stored.
int Refused(HWND page, int index, int message)
{
    // Returns 0 so that a caller can pass it on as its own refusal. The chooser goes back to the
    // selected row because the user may already have picked another one, and the reload replaces
    // what was typed.
    ShowSetupRefusal(message, kPageKinds[index]);
    SendDlgItemMessage(page, Chooser(index), CB_SETCURSEL, static_cast<WPARAM>(State().selected[index]));
    ShowPage(page, index);
    ApplySetupRights(page, index);
    return 0;
}

// Writes the page's fields to the record shown: 1 to go on, 0 to stay. A page without a record has
// nothing to save and gives 1. The record is taken from s.selected, so call this before changing
// the selection.
int SaveShown(HWND page, int index)
{
    const int32_t number = Shown(index);
    if (number == 0) return 1;
    bool saved = false;
    int result = 0;
    switch (index) {
        case 0:
            result = SaveStrategyDescription(number, GetDlgItemText(page, kStrategyDescription).substr(0, 1023), &saved);
            break;
        case 1: {
            const uint32_t duration = NormaliseDuration(GetDlgItemText(page, kStepDuration),
                                                        UnitOfRow(page, kStepUnit, kStepUnits), 2, true);
            result = SaveStep(number, duration, GetDlgItemText(page, kStepDescription).substr(0, 253), &saved);
            break;
        }
        case 2: {
            const std::string taskText = GetDlgItemText(page, kTaskText);
            // Checked before any other field is collected. This refusal does not go through
            // Refused: the page is not reloaded, so the user's typing stays, and the focus moves
            // to the field to correct.
            if (!ValidateActivityText(taskText)) {
                SetFocus(GetDlgItem(page, kTaskText));
                return 0;
            }
            ActivityFields fields;
            fields.taskText = taskText;
            fields.code = GetDlgItemText(page, kActivityCode).substr(0, 3);
            const int unitRow = static_cast<int>(SendDlgItemMessage(page, kActivityUnit, CB_GETCURSEL));
            // The first row is Hours, which passes 0 as the third argument where the longer units
            // pass 2.
            fields.duration = NormaliseDuration(GetDlgItemText(page, kActivityDuration),
                                                UnitOfRow(page, kActivityUnit, kActivityUnits), unitRow == 0 ? 0 : 2,
                                                false);
            ParseNumberText(GetDlgItemText(page, kActivityCost), &fields.cost, 0);
            const int roleRow = static_cast<int>(SendDlgItemMessage(page, kRoleCombo, CB_GETCURSEL));
            const std::vector<SetupRow>& roles = State().roles;
            // Row 0 is "(no role)" and -1 means nothing is selected; both store 0.
            fields.role = roleRow > 0 && roleRow < static_cast<int>(roles.size()) ? roles[static_cast<size_t>(roleRow)].number : 0;
            fields.icon = static_cast<int16_t>(SelectedActivityIcon(GetDlgItem(page, kIconList)));
            fields.alarmOn = IsDlgButtonChecked(page, kAlarmBox) != 0;
            // Text that is not a number reads as 0, and the clamp keeps the rest in range: "-5"
            // becomes 0, and a number above kMaxAlarmLeadNumber becomes that limit.
            const long lead = std::strtol(GetDlgItemText(page, kLeadNumber).c_str(), nullptr, 10);
            fields.alarmLead = 0;
            LeadUnitToMinutes(static_cast<int32_t>(std::clamp<long>(lead, 0, kMaxAlarmLeadNumber)),
                              SelectedAlarmLeadUnit(GetDlgItem(page, kLeadUnit)), &fields.alarmLead);
            result = SaveActivity(number, fields, &saved);
            break;
        }
        default:
            result = SaveFactorRoleDescription(
                number, GetDlgItemText(page, Base(index) + kFactorDescription).substr(0, index == 3 ? 253 : 252), &saved);
            break;
    }
    // A positive result is the number of the message that explains the refusal.
    if (result > 0) return Refused(page, index, result);
    if (saved) MarkSaved();
    return 1;
}

// ---- Operations of the pages ---------------------------------------------------------------

void NewOrDuplicate(HWND page, int index, bool duplicate)
{
    // The shown record is saved first, as the page is about to move to another one. For a
    // duplicate this also means that the copy is made from what the user has just typed.
    if (!SaveShown(page, index)) return;
    std::string name;
    const int caption = duplicate ? kDuplicateCaptions[index] : kNewCaptions[index][0];
    if (RunSetupNameScreen(page, caption, kNewCaptions[index][1], &name, duplicate ? kNameForDuplicate : kNameForNew) != 1)
        return;
    int32_t number = 0;
    const int result = duplicate ? DuplicateSetupRecord(kPageKinds[index], Shown(index), name, &number)
                                 : NewSetupRecord(kPageKinds[index], name, &number);
    // When the name is already in use, the page goes to the record that has it. The number is
    // passed as 0, so ChooseRecord searches by name.
    if (result == kNameTakenMessage) {
        ShowSetupRefusal(result, kPageKinds[index]);
        ChooseRecord(page, index, 0, name);
        return;
    }
    if (result != 0) {
        ShowSetupRefusal(result, kPageKinds[index]);
        return;
    }
    if (!(duplicate && index == 2)) MarkSaved();
    ChooseRecord(page, index, number);
    // A new record has only its name, so the focus goes to the field to be filled in next.
    if (!duplicate && index == 1) SetFocus(GetDlgItem(page, kStepDescription));
    if (!duplicate && index >= 3) SetFocus(GetDlgItem(page, Base(index) + kFactorDescription));
}

void Rename(HWND page, int index)
{
    const int32_t number = Shown(index);
    if (number == 0) return;
    // Safe to index because Shown gave a number other than 0. The present name is passed in as the
    // starting text of the name screen.
    std::string name = State().choices[index][static_cast<size_t>(State().selected[index])].name;
    if (RunSetupNameScreen(page, kRenameCaptions[index], kNewCaptions[index][1], &name, kNameForRename) != 1) return;
    const int result = RenameSetupRecord(kPageKinds[index], number, name);
    if (result != 0) {
        ShowSetupRefusal(result, kPageKinds[index]);
        return;
    }
    MarkSaved();
    ChooseRecord(page, index, number);
}

// The questions and refusals before a delete, as the user meets them: true to go on.
bool DeleteConfirmed(int index, int32_t number)
{
    // Refusals come before any question, so the user is not asked about a delete that cannot
    // happen. Each kind has its own test: use by an opportunity, or for an activity, membership in
    // any step.
    const SetupKind kind = kPageKinds[index];
    const std::string word = Text(KindWord(kind));
    int refusal = 0;
    SetupKind holder = SetupKind::kStrategy;
    switch (index) {
        case 0:
            if (StrategyUsedByOpportunity(number)) refusal = kStrategyInUseMessage;
            break;
        case 1:
            if (StepUsedByOpportunity(number)) refusal = kRecordInUseMessage;
            break;
        case 2:
            if (ActivityInAnyStep(number)) refusal = kRecordInUseMessage, holder = SetupKind::kStep;
            break;
        default: {
            StepRecord record{};
            // The order matters: a built-in factor is refused first, then one in use. A factor or
            // role that is only weighted in a strategy can still go, but the question that names
            // the strategy replaces the ordinary one.
            if (index == 3 && ReadSetupRecord(kind, number, &record) == 0 && record.subKind != 0)
                refusal = kBuiltInFactorMessage;
            else if (FactorRoleUsedByOpportunity(number))
                refusal = kRecordInUseMessage;
            else if (FirstStrategyWeight(number) != 0)
                return AskYesNo(kWeightedDeleteQuestion, MB_DEFBUTTON2, word.c_str(),
                                Text(KindWord(SetupKind::kStrategy)).c_str()) == 1;
            break;
        }
    }
    if (refusal) {
        ShowSetupRefusal(refusal, kind, holder);
        return false;
    }
    // MB_DEFBUTTON2 makes the second button the default, so pressing Enter by habit does not
    // delete.
    return AskYesNo(kDeleteQuestion, MB_DEFBUTTON2, word.c_str()) == 1;
}

void Delete(HWND page, int index)
{
    Setup& s = State();
    const int32_t number = Shown(index);
    if (number == 0 || !DeleteConfirmed(index, number)) return;
    const int result = DeleteSetupRecord(kPageKinds[index], number);
    if (result != 0) {
        // The last argument names the kind that holds the record: steps hold activities, and
        // strategies are given for the other kinds.
        ShowSetupRefusal(result, kPageKinds[index], index == 2 ? SetupKind::kStep : SetupKind::kStrategy);
        ShowPage(page, index);
        return;
    }
    MarkSaved();
    // The row is kept so that the next record moves into view. Deleting row 1 of 5 shows the new
    // row 1; deleting row 4 leaves 4 records, and min(4, 3) shows row 3.
    const int row = s.selected[index];
    ListSetupRecords(kPageKinds[index], &s.choices[index]);
    const int count = static_cast<int>(s.choices[index].size());
    const int next = count == 0 ? -1 : std::min(row, count - 1);
    ChooseRecord(page, index, next >= 0 ? s.choices[index][static_cast<size_t>(next)].number : 0);
    // With no records left the Delete button is disabled, and a disabled control should not keep
    // the keyboard focus.
    if (count == 0 && s.dialog) SetFocus(_DlgTabbedDlg_Button(s.dialog, IDOK));
}

// Adds the selected available activity to the step, or takes the selected member out, then
// restores a sensible selection for moving several in a row.
void MoveActivity(HWND page, bool add)
{
    Setup& s = State();
    const int32_t step = Shown(1);
    const int list = add ? kAvailableActivities : kStepActivities;
    const std::vector<SetupRow>& rows = add ? s.available : s.members;
    const int row = ListRow(page, list);
    if (step == 0 || row < 0 || row >= static_cast<int>(rows.size())) return;
    // A step that an opportunity uses keeps its activities, so the move is refused and the page is
    // put back as stored.
    if (StepUsedByOpportunity(step)) {
        Refused(page, 1, kStepOfUsedStrategyMessage);
        return;
    }
    // Saving comes first because ShowStep below reloads the fields. Row stays valid across it: a
    // successful save does not rebuild the lists, and a refused one returns here.
    if (!SaveShown(page, 1)) return;
    const int32_t activity = rows[static_cast<size_t>(row)].number;
    const int result = add ? AddActivityToStepLink(step, activity) : RemoveActivityFromStepLink(step, activity);
    if (result != 0) {
        ShowSetupRefusal(result, SetupKind::kStep);
        return;
    }
    MarkSaved();
    // Forgets the activity remembered from the earlier selection, so the reload does not look for
    // the one just moved.
    s.remembered[2].clear();
    ShowStep(page);
    const std::vector<SetupRow>& left = add ? s.available : s.members;
    SendDlgItemMessage(page, kAvailableActivities, LB_SETCURSEL, static_cast<WPARAM>(-1));
    SendDlgItemMessage(page, kStepActivities, LB_SETCURSEL, static_cast<WPARAM>(-1));
    if (!left.empty()) {
        // Keeps the same row, or the last one when the end was moved: of 3 rows, moving row 2
        // leaves 2, and min(2, 1) selects row 1.
        SendDlgItemMessage(page, list, LB_SETCURSEL, static_cast<WPARAM>(std::min<int>(row, static_cast<int>(left.size()) - 1)));
    } else {
        // The source list has run empty, so the selection and the focus change to the other side;
        // the button just used is about to be disabled.
        const int other = add ? kStepActivities : kAvailableActivities;
        SendDlgItemMessage(page, other, LB_SETCURSEL, 0);
        SetFocus(GetDlgItem(page, add ? kRemoveActivity : kAddActivity));
    }
    UpdateActivityButtons(page);
    ApplySetupRights(page, 1);
}

void RunStrategyScreen(HWND page, int button)
{
    const int32_t strategy = Shown(0);
    // The description has to be saved before the screen runs, because ShowStrategy afterwards
    // loads the page again from the files.
    if (strategy == 0 || !SaveShown(page, 0)) return;
    int result = 0;
    if (button == kStepsButton) result = RunStrategyStepsScreen(page, strategy);
    else result = RunStrategyFactorsScreen(page, strategy, button == kFactorsButton ? SetupKind::kFactor : SetupKind::kRole);
    if (result) MarkSaved();
    ShowStrategy(page);
    ApplySetupRights(page, 0);
}

// Adds, edits or deletes a standing of the shown factor or role. The operation is the button's
// offset from the page's base. Standings of a factor or role that an opportunity uses may not be
// touched, so that test comes before any screen opens.
void StandingOperation(HWND page, int index, int operation)
{
    Setup& s = State();
    const int base = Base(index);
    const int32_t owner = Shown(index);
    if (owner == 0) return;
    if (FactorRoleUsedByOpportunity(owner)) {
        Refused(page, index, kInUseMessage);
        return;
    }
    const uint16_t kind = index == 3 ? kFactorStandingKind : kRoleStandingKind;
    const int label = index == 3 ? 2496 : 2497;
    const std::string ownerName = s.choices[index][static_cast<size_t>(s.selected[index])].name;
    const int row = ListRow(page, base + kStandingsList);
    int result = 0;
    if (operation == kNewStanding) {
        std::string name;
        int value = 0;
        if (RunStandingScreen(page, label, ownerName, &name, &value, true, true) != 1) return;
        result = AddStanding(owner, kind, name, value, nullptr);
    } else {
        if (row < 0 || row >= static_cast<int>(s.standings.size())) return;
        // A copy, because s.standings is filled again after the operation.
        const StandingRow standing = s.standings[static_cast<size_t>(row)];
        if (operation == kEditStanding) {
            std::string name = standing.name;
            int value = standing.value;
            // A builtIn of 1 withdraws the first of the two flags and 2 withdraws the second. An
            // ordinary standing, with 0, passes both as a new one does.
            if (RunStandingScreen(page, label, ownerName, &name, &value, standing.builtIn != 1, standing.builtIn != 2) != 1)
                return;
            result = EditStanding(owner, kind, standing.number, name, value);
        } else {
            // Any built-in standing, 1 or 2, can be edited but not deleted.
            if (standing.builtIn != 0) {
                PlayEventSound(0);
                ShowInfoMessage(kBuiltInStandingMessage);
                return;
            }
            if (AskYesNo(kDeleteQuestion, MB_DEFBUTTON2, Text(kStandingWord, "standing").c_str()) != 1) return;
            result = DeleteStanding(owner, kind, standing.number);
        }
    }
    if (result != 0) {
        // A negative result ends the operation without a message; only positive results are
        // message numbers.
        if (result > 0) ShowSetupRefusal(result, kPageKinds[index]);
        return;
    }
    MarkSaved();
    ShowFactorRole(page, index);
    ApplySetupRights(page, index);
    const int count = static_cast<int>(s.standings.size());
    if (count > 0) {
        // A new standing selects the first row, an edit keeps its row. After deleting row 2 of 3,
        // count is 2 and the clamp gives row 1.
        const int select = operation == kNewStanding ? 0 : std::clamp(row, 0, count - 1);
        SendDlgItemMessage(page, base + kStandingsList, LB_SETCURSEL, static_cast<WPARAM>(select));
        // Selecting a row by message sends no LBN_SELCHANGE, so the two buttons that depend on a
        // selection are enabled here.
        Enable(page, base + kEditStanding, Allowed(kMayChange));
        Enable(page, base + kDeleteStanding, Allowed(kMayDelete));
    }
}

void ChooserChanged(HWND page, int index)
{
    Setup& s = State();
    // The new row is read before saving, since a refused save sets the chooser back. s.selected
    // still names the old record meanwhile, so the typed values go to the record they belong to.
    const int row = static_cast<int>(SendDlgItemMessage(page, Chooser(index), CB_GETCURSEL));
    // The record shown so far is saved first; a refusal keeps it chosen.
    if (!SaveShown(page, index)) return;
    s.selected[index] = row;
    if (row >= 0 && row < static_cast<int>(s.choices[index].size()))
        s.remembered[index] = s.choices[index][static_cast<size_t>(row)].name;
    ShowPage(page, index);
    ApplySetupRights(page, index);
}

// Returns true when the command was dealt with; false lets the page procedure pass it to the
// default handling.
bool PageCommand(HWND page, int index, int control, int code)
{
    Setup& s = State();
    const int base = Base(index);
    if (control == Chooser(index) && code == CBN_SELCHANGE) {
        ChooserChanged(page, index);
        return true;
    }
    // List boxes and combos share notification values, LBN_SELCHANGE and CBN_SELCHANGE both being
    // 1, so passing this test is not enough and the branches below check the control too.
    if (code != BN_CLICKED && code != LBN_DBLCLK && code != LBN_SELCHANGE) return false;
    if (code == BN_CLICKED) {
        if (index == 0 && control == kPrintButton) {
            if (Shown(0) != 0) PrintStrategySetup(page, Shown(0));
            return true;
        }
        if (control == base + 2) return NewOrDuplicate(page, index, false), true;
        if (control == base + 3) return NewOrDuplicate(page, index, true), true;
        if (control == base + 4) return Rename(page, index), true;
        if (control == base + 5) return Delete(page, index), true;
    }
    switch (index) {
        case 0:
            if (code == BN_CLICKED && (control == kStepsButton || control == kFactorsButton || control == kRolesButton))
                return RunStrategyScreen(page, control), true;
            if (control == kStrategySteps || control == kStrategyFactors || control == kStrategyRoles) {
                const std::vector<SetupRow>& rows = control == kStrategySteps     ? s.strategy.steps
                                                    : control == kStrategyFactors ? s.strategy.factors
                                                                                  : s.strategy.roles;
                // Page index of the list's kind. The name stored under it makes that page open at
                // the record selected here.
                const int target = control == kStrategySteps ? 1 : control == kStrategyFactors ? 3 : 4;
                const int row = ListRow(page, control);
                if (row >= 0 && row < static_cast<int>(rows.size())) s.remembered[target] = rows[static_cast<size_t>(row)].name;
                if (code == LBN_DBLCLK) {
                    RunStrategyScreen(page, control + 5);
                    const int count = static_cast<int>(SendDlgItemMessage(page, control, LB_GETCOUNT));
                    if (count > 0) SendDlgItemMessage(page, control, LB_SETCURSEL, static_cast<WPARAM>(std::min(row, count - 1)));
                }
                return true;
            }
            break;
        case 1:
            if ((control == kAddActivity && code == BN_CLICKED) || (control == kAvailableActivities && code == LBN_DBLCLK))
                return MoveActivity(page, true), true;
            if ((control == kRemoveActivity && code == BN_CLICKED) || (control == kStepActivities && code == LBN_DBLCLK))
                return MoveActivity(page, false), true;
            if ((control == kAvailableActivities || control == kStepActivities) && code == LBN_SELCHANGE) {
                // A selection in one list clears the other, so that only one of the two move
                // buttons can be active.
                SendDlgItemMessage(page, control == kAvailableActivities ? kStepActivities : kAvailableActivities,
                                   LB_SETCURSEL, static_cast<WPARAM>(-1));
                const std::vector<SetupRow>& rows = control == kAvailableActivities ? s.available : s.members;
                const int row = ListRow(page, control);
                // Lets the Activities page open at the activity selected here.
                if (row >= 0 && row < static_cast<int>(rows.size())) s.remembered[2] = rows[static_cast<size_t>(row)].name;
                UpdateActivityButtons(page);
                return true;
            }
            if (control == kOnlyFree && code == BN_CLICKED) {
                // A refused save reloads the page, which also sets the box back to s.onlyFree.
                // After a good save the box still shows the user's click and is read next.
                if (!SaveShown(page, 1)) return true;
                s.onlyFree = IsDlgButtonChecked(page, kOnlyFree) != 0;
                ShowStep(page);
                ApplySetupRights(page, 1);
                return true;
            }
            break;
        case 2:
            // Only the lead fields follow the box at once; the alarm itself is written when the
            // page is saved.
            if (control == kAlarmBox && code == BN_CLICKED) return EnableAlarm(page, IsDlgButtonChecked(page, kAlarmBox) != 0), true;
            break;
        default:
            // The three standing buttons must keep consecutive ids: on the factor page 412 to 414
            // become the operations 12 to 14.
            if (code == BN_CLICKED && control >= base + kNewStanding && control <= base + kDeleteStanding)
                return StandingOperation(page, index, control - base), true;
            if (control == base + kStandingsList && code == LBN_DBLCLK && Allowed(kMayChange))
                return StandingOperation(page, index, kEditStanding), true;
            if (control == base + kStandingsList && code == LBN_SELCHANGE) {
                Enable(page, base + kEditStanding, Allowed(kMayChange));
                Enable(page, base + kDeleteStanding, Allowed(kMayDelete));
                return true;
            }
            break;
    }
    return false;
}

// The task text takes its values from the task texts' lookup list, as the
// Hotlist task it becomes does: the page's field list makes it a lookup field.
void ManageActivityFields(HWND page)
{
    Setup& s = State();
    s.activityFields.reset(CreateDialogFieldManager(0, 1));
    // Without a manager the page still opens; the task text is then not set up as a lookup field.
    if (!s.activityFields) return;
    // A page stays where its dialog put it.
    s.activityFields->centred = true;
    s.activitiesPage = page;
    AttachDialogFieldManager(page, s.activityFields.get());
    // The manager has to be attached to the page before the field list is loaded.
    LoadDialogFieldList(page, kActivitiesPage);
    AttachFieldListButton(GetDlgItem(page, kTaskText), GetDlgItem(page, kTaskTextButton));
}

void ReleaseActivityFields()
{
    Setup& s = State();
    // Detached before it is freed, so the page does not keep a pointer to a manager that no longer
    // exists.
    if (s.activitiesPage) AttachDialogFieldManager(s.activitiesPage, nullptr);
    s.activitiesPage = HWND();
    s.activityFields.reset();
}

// Receives the messages of the dialog and of its pages; pageId tells which page, with 0 for the
// dialog itself.
LRESULT OpportunitySetupPageProc(HWND dialog, int pageId, UINT message, WPARAM wParam, LPARAM lParam)
{
    Setup& s = State();
    if (message == WM_DESTROY && pageId == 0) {
        // Cleared first, so that later calls see the dialog as closed. The rest undoes what
        // opening and page setup did: the fields, the help contexts, the files and the disabled
        // owner.
        s.dialog = HWND();
        ReleaseActivityFields();
        for (; s.helpPushes > 0; --s.helpPushes) PopHelpContext();
        CloseOpportunityFiles();
        if (s.owner) EnableWindow(s.owner, true);
        s.owner = HWND();
        return 0;
    }
    // Until the first page is set up, and again after destruction, there is no state to work with,
    // so messages go to the default handling.
    if (!s.dialog && message != kTabbedPageInit) return _DlgTabbed_DefProc(dialog, pageId, message, wParam, lParam);
    const int index = IndexOf(pageId);
    HWND page = _DlgTabbedDlg_Page(dialog, pageId);
    if (message == kTabbedPageInit) {
        s.dialog = dialog;
        if (s.owner) EnableWindow(s.owner, false);
        // Each page has its own help context, counted from the first: index 2 pushes 55007.
        PushHelpContext(static_cast<uint16_t>(55005 + index));
        ++s.helpPushes;
        // Done before any page is filled, so that the steps are listed with their new numbers.
        if (index == 0 && s.renumber) {
            RenumberStrategySteps();
            s.renumber = false;
        }
        if (index == 2) ManageActivityFields(page);
        return 1;
    }
    if (message == kTabbedPageShown) {
        FillSetupPage(page, index);
        return 1;
    }
    // Leaving a page saves it, and the 0 of a refused save is passed back as the answer.
    if (message == kTabbedPageLeave) return SaveShown(page, index);
    if (index == 2 && HandleActivityIconListMessage(kIconList, message, wParam, lParam)) return 1;
    if (message == WM_COMMAND) {
        const int control = LOWORD(wParam), code = HIWORD(wParam);
        if (index == 2 && HandleFieldListCommand(GetDlgItem(page, kTaskText), kTaskTextButton, wParam, lParam)) return 1;
        if (control == IDOK && code == BN_CLICKED) {
            // OK by Enter leaves the focus where it was: the task text's lookup
            // combo writes its text into the field only when the focus leaves it.
            if (IsFocusInLookupCombo()) SetFocus(_DlgTabbedDlg_Button(dialog, IDOK));
            // The button belongs to the dialog, so the active page is asked for rather than taken
            // from pageId. Saving that one is enough, as the others were saved when they were
            // left.
            const int active = IndexOf(_DlgTabbedDlg_ActivePage(dialog));
            if (!SaveShown(_DlgTabbedDlg_Page(dialog, kStrategiesPage + active), active)) return 1;
            _DlgTabbedDlg_End(dialog, kTabbedEndOk);
            return 1;
        }
        if (control == IDCANCEL && code == BN_CLICKED) {
            // An activity is never left without a task text, even by Cancel.
            if (_DlgTabbedDlg_ActivePage(dialog) == kActivitiesPage && Shown(2) != 0) {
                // The stored text is tested here, not the one typed on the page, because Cancel
                // does not save the page.
                StepRecord activity{};
                if (ReadSetupRecord(SetupKind::kActivity, Shown(2), &activity) == 0 &&
                    !ValidateActivityText(RecordText(activity.description, sizeof activity.description)))
                    return 1;
            }
            // Changes already written cannot be cancelled, so after any of them the dialog reports
            // OK.
            _DlgTabbedDlg_End(dialog, s.saved ? kTabbedEndOk : kTabbedEndCancel);
            return 1;
        }
        if (page && PageCommand(page, index, control, code)) return 1;
    }
    return _DlgTabbed_DefProc(dialog, pageId, message, wParam, lParam);
}

}  // namespace

// Opens all the setup files or none: 1 on success, 0 after closing those already opened. Each
// success must be matched by one CloseOpportunityFiles, which the dialog does when it is
// destroyed.
int OpenOpportunityFiles()
{
    std::vector<DataFileNumber> opened;
    for (DataFileNumber file : kSetupFiles) {
        if (OpenDataFile(file, 0, "", 0, MainFileTable(), 0) != 0) {
            for (DataFileNumber done : opened) CloseDataFile(done, MainFileTable());
            return 0;
        }
        opened.push_back(file);
    }
    // Only a user who may write makes sure of the default strategy; a user with the read right
    // alone causes no write here. The strategy file is unlocked whether or not that worked, before
    // the status is looked at.
    if (SalesLibraryRights() & (kMayAdd | kMayChange | kMayDelete)) {
        const int status = EnsureDefaultStrategy(kLockWait, MainFileTable());
        UnlockStrategyFile(MainFileTable());
        if (status != 0) {
            CloseOpportunityFiles();
            return 0;
        }
    }
    return 1;
}

int CloseOpportunityFiles()
{
    // Locks are given up while the file is still open. The result is the status of the last close,
    // that of kStrategyFile.
    UnlockAllRecords(kStrategyFile);
    int status = 0;
    for (DataFileNumber file : kSetupFiles) status = CloseDataFile(file, MainFileTable());
    return status;
}

// Opens the dialog, one at a time, and returns 0 in every case; OpportunitySetupWindow tells
// whether it is open. The files stay open after this returns, until the dialog is destroyed.
int OpenOpportunitySetup(HWND owner)
{
    Setup& s = State();
    if (s.dialog) return 0;
    // Reading the library is a right of its own.
    if (!Allowed(kMayRead)) {
        ShowInfoMessage(kNoSetupRightMessage);
        return 0;
    }
    if (!OpenOpportunityFiles()) return 0;
    // Set before the dialog is created, because setting up the first page disables the owner.
    s.owner = owner;
    s.saved = false;
    TabbedDialogCreation creation;
    creation.templateNumber = kOpportunitySetupTemplate;
    creation.owner = owner;
    creation.pageProc = &OpportunitySetupPageProc;
    if (!_DlgTabbedDlg_CreateA(&creation)) {
        // Creation may fail after a page has already disabled the owner, so the owner is enabled
        // again and the files are closed here.
        if (s.owner) EnableWindow(s.owner, true);
        s.owner = HWND();
        s.dialog = HWND();
        CloseOpportunityFiles();
    }
    return 0;
}

HWND OpportunitySetupWindow() { return State().dialog; }

// Forgets the selections and remembered names and allows the steps to be renumbered again. Does
// nothing while the dialog is open, since its pages still use the state.
void ReleaseOpportunitySetupFields()
{
    if (State().dialog) return;
    State() = Setup{};
}

// Gives code outside the dialog the same save as leaving the page: 1 to go on, 0 when the page
// refused.
int SaveSetupPage(HWND page, int pageId) { return SaveShown(page, IndexOf(pageId)); }
