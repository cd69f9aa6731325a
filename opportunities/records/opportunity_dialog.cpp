/*
 * Runs the tabbed dialog that edits the current opportunity, and holds the saves of its General,
 * Strategy and Status pages. RunOpportunityDialog opens the data files, refreshes the name, points
 * the shared state at its own local DialogState and runs the tabs; OpportunityPageProc then fills
 * a page when it is initialised and saves it when it is left. All pages work on the one record
 * behind CurrentOpportunity: a save compares the controls with it, changes it in place and writes
 * it. A save returns 0 when an amount is refused, and otherwise 1 even if nothing was written.
 * After a saved run the probability of close is worked out again while the files are still open.
 */
#include "opportunities/records/opportunity_dialog.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/date_text.h"
#include "core/fields/number_text.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/opportunity_records.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/sales_process_records.h"
#include "data/task_records.h"
#include "framework/base_documents.h"
#include "opportunities/records/analysis_seams.h"
#include "opportunities/records/competitors_page.h"
#include "opportunities/records/opportunity_fields_page.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_setup_records.h"
#include "opportunities/records/opportunity_setup_rules.h"
#include "opportunities/records/sales_teams.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/tabbed_dialog.h"
#include "platform/ui/window_messages.h"
#include "tasks/hotlist_upkeep.h"

namespace {

// Opened in this order by OpenOpportunityDialogFiles. If one fails, the ones before it are closed
// again, so the dialog runs with the whole set or not at all.
constexpr DataFileNumber kDialogFiles[] = {19, 18, 22, 20, 21, 17, 15, 1, 26, 27, 23};
constexpr int kClosedCaptionText = 900;
constexpr int kCaptionText = 2699;
constexpr int kNoTeamText = 3326;
constexpr int kTeamGoneText = 3300;
constexpr int kTeamWithoutMembersText = 3299;
constexpr int kChooseStrategyText = 2471;
constexpr int kNotUsingStrategyText = 32856;
constexpr int kLoseDataQuestion = 32862;
constexpr int kStrategyMissingText = 3563;
constexpr int kStrategyGoneText = 3322;
constexpr int kNoCostText = 3285;
constexpr int kNoDurationText = 3286;
constexpr int kNotRatedText = 3337;
constexpr int kEntryMissingText = 3553;
constexpr int kAmountRefusedText = 33283;
constexpr int kOwnProbabilityText = 3678;
constexpr int kUnratedProbabilityText = 3679;
constexpr int kStrategyProbabilityText = 3680;
constexpr int kNoReasonsYetText = 3681;
// Indexed by status minus kOpportunityWon, so the three closed statuses must stay consecutive and
// in this order: the status one above kOpportunityWon takes index 1 and with it kind 11.
constexpr uint16_t kReasonKinds[3] = {10, 11, 12};  // Won, Lost, Abandoned
constexpr uint16_t kAssignmentLinkKind = 1;
// The index is the status value itself: CheckedStatus returns the position of the checked radio as
// the status to store, so the order here must follow the status numbers.
constexpr int kStatusRadios[6] = {kNewRadio, kUpdatedRadio, kInProgressRadio, kWonRadio, kLostRadio,
                                  kAbandonedRadio};
// One context for each page from kGeneralPage on, indexed by page id minus kGeneralPage. A page
// added to that range needs an entry here.
constexpr uint16_t kHelpContexts[5] = {55001, 55002, 55003, 55004, 55040};

#pragma pack(push, 1)
// Goes to the record calls as raw key bytes: 24 for the id and 2 for the number, 26 in all with
// nothing between them. The same layout serves index 1 of the opportunity file and index 1 of the
// link file.
struct OpportunityKey {
    char id[24];
    uint16_t number;
};
// Key for index 2 of the link file, 28 bytes. With the kind as last part, the links of one kind
// for one opportunity lie together and a walk can stop at the first other kind.
struct LinkKey {
    char id[24];
    uint16_t number;
    uint16_t kind;
};
#pragma pack(pop)

// A competitor is known by entry id and contact number together; two contacts under one entry id
// are different choices. The default, an empty id with contact 0, stands for no competitor.
struct CompetitorChoice {
    std::string entryId;
    uint16_t contact = 0;
};

// Everything one run of the dialog shares between its pages. It lives on the stack of
// RunOpportunityDialog and is reached through the state pointer only while that function has the
// dialog up.
struct DialogState {
    int mode = 0;
    // True until the first page has been initialised; the caption, the closed flag and the
    // starting focus are set just that once.
    bool firstPage = true;
    bool saved = false;    // a page wrote the record
    bool changed = false;  // the caller's changed flag
    // Taken from the stored status when the dialog starts and brought up to date by
    // SaveStatusPage. The competitor and user field pages see it through pointers to this very
    // member.
    bool closed = false;
    // The last strategy choice that was accepted, not necessarily stored yet. OnStrategyChoice
    // needs it to tell what the user is moving away from.
    int32_t rememberedStrategy = 0;
    // The caller's outputs for a contact action chosen on a strategy row. Either may be null, so
    // both are tested before being written.
    int32_t* command = nullptr;
    int32_t* source = nullptr;
    HWND dialog;
    std::vector<SalesTeamMember> leaderRows;  // the rows of the leader combo
    std::vector<CompetitorChoice> competitors;
    // Counts the help contexts pushed by page initialisation, so that exactly as many are popped
    // when the dialog has ended, however few pages were visited.
    int helpPushes = 0;
};
// Null whenever no dialog is running. The page procedure and the three saves here test it before
// touching anything else.
DialogState* state = nullptr;
// Kept apart from DialogState because the caller asks for it after that state is gone.
bool lastChanged = false;

FileTable& Table() { return MainFileTable(); }
// Dereferences without a test: RunOpportunityDialog refuses to start without a current
// opportunity, and the code here relies on that.
OpportunityRecord& Record() { return *CurrentOpportunity(); }

// The width is that of the record field including its terminator, so 80 keeps at most 79
// characters. Cutting here lets the saves compare the text with what the record can really hold.
std::string Field(HWND page, int id, size_t width)
{
    std::string text = GetDlgItemText(page, id);
    if (text.size() > width - 1) text.resize(width - 1);
    return text;
}

void Enable(HWND page, int id, bool enable) { EnableWindow(GetDlgItem(page, id), enable); }
void ReadOnly(HWND page, int id, bool readOnly) { SendDlgItemMessage(page, id, EM_SETREADONLY, readOnly ? 1 : 0, 0); }

// An amount field's value (empty is 0). A text that is no number ("abc",
// "12abc") or a negative amount (an opportunity's forecast, cost and revenue are
// never below 0) is refused with the amount message and the focus goes back to
// the field: it would otherwise be stored as 0, 12 or a loss without a word.
bool AmountOf(HWND page, int id, double* value)
{
    *value = 0;
    if (ParseNumberText(GetDlgItemText(page, id), value, 2) == 0 && *value >= 0) return true;
    ShowInfoMessage(kAmountRefusedText);
    SetFocus(GetDlgItem(page, id));
    return false;
}

std::string DateText(CalendarDate date)
{
    if (IsNoDate(date)) return {};
    char text[64] = {};
    FormatDate(date, text, 0);
    return text;
}

// An empty text, or one that does not parse, gives the all-zero date.
CalendarDate ParseDate(const std::string& text)
{
    CalendarDate date{};
    if (text.empty()) return date;
    int year = 0, month = 0, day = 0;
    if (ParseDateTextEx(text.c_str(), &year, &month, &day) == 0) date = CalendarDate{year, month, day};
    return date;
}

// Writes the whole shared record through index 1. Callers put their changes into Record() first
// and take a result of 0 to mean that it was written.
int UpdateOpportunityRecord()
{
    OpportunityKey key{};
    uint32_t length = sizeof(OpportunityRecord);
    return UpdateRecord(kOpportunityFile, &Record(), &length, &key, 1, Table());
}

// Every save that wrote the record: Cancel reads "Close" from now on, and the
// dialog remembers that a page saved.
void MarkSaved()
{
    state->saved = true;
    SetWindowText(_DlgTabbedDlg_Button(state->dialog, IDCANCEL), Text(kClosedCaptionText, "Close"));
}

// Judged by the leader stored in the record, not by the one picked in the combo: a new choice of
// leader changes nobody's rights until it has been put into the record.
bool Privileged() { return IsPrivilegedForLeader(Record().Opportunity_Leader); }
// The team and leader of an opportunity nobody leads yet are anybody's to set.
bool MayChangeOwnership()
{
    return Record().Opportunity_Leader[0] == '\0' || Record().Opportunity_Team_Identification == 0 || Privileged();
}
bool MayChange() { return (OpportunityRights() & kMayChangeOpportunities) != 0; }

// Walks the links of this opportunity and stops at the first match. With exceptCompetitors set, a
// link of any kind but the competitor one is enough, and the list may then be empty; otherwise
// only the listed kinds count.
bool HasLinksOfKinds(std::initializer_list<uint16_t> kinds, bool exceptCompetitors)
{
    auto link = std::make_unique<OpportunityLinkRecord>();
    OpportunityKey key{};
    std::memcpy(key.id, Record().Opportunity_Identification, sizeof key.id);
    key.number = Record().Opportunity_Contact_Number;
    // The reads get key itself as their buffer, so the loop compares with this untouched copy to
    // notice when it has run past the opportunity.
    const OpportunityKey wanted = key;
    uint32_t length = sizeof *link;
    for (int read = GetRecord(rm::kGetGreaterOrEqual, kOpportunityLinkFile, link.get(), &length, &key, 1, kNoLock, Table());
         read == 0 && std::strncmp(link->linkedId, wanted.id, 24) == 0 && link->linkedNumber == wanted.number;
         read = GetRecord(rm::kGetNext, kOpportunityLinkFile, link.get(), &length, &key, 1, kNoLock, Table())) {
        // The length goes to the calls by address and may come back as the size of the record just
        // read, so it is set to the full buffer again before the next one.
        length = sizeof *link;
        if (exceptCompetitors && link->linkKind != kCompetitorLinkKind) return true;
        for (uint16_t kind : kinds)
            if (link->linkKind == kind) return true;
    }
    return false;
}
// A link of one of these kinds fixes the strategy: its combo is disabled, and once the status is
// no longer new, team and leader are locked as well for those without the leader's rights.
bool HasStrategyLinks() { return HasLinksOfKinds({2, 3, 4, 13}, false); }

// ---- General page ------------------------------------------------------------------

void FillLeaderCombo(HWND page, uint16_t team)
{
    // Rows go into leaderRows and the combo in step, because the combo's selected index is later
    // used directly as an index into the vector. The combo must therefore keep the order of
    // insertion. Only controls change here; the record's team is set by SaveGeneralPage.
    state->leaderRows.clear();
    SendDlgItemMessage(page, kLeaderCombo, CB_RESETCONTENT);
    const std::string leader = RecordText(Record().Opportunity_Leader, sizeof Record().Opportunity_Leader);
    if (team == kSingleUserTeam) {
        SetDlgItemText(page, kTeamNameField, Text(kSingleUserTeamText, "Single user"));
        SalesTeamMember row;
        row.team = kSingleUserTeam;
        // A leader already stored is kept as the single row; the current user is only the answer
        // when there is none.
        row.userId = leader.empty() ? RecordText(CurrentUserId, sizeof CurrentUserId) : leader;
        state->leaderRows.push_back(row);
        SendDlgItemMessage(page, kLeaderCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.userId.c_str()));
        SendDlgItemMessage(page, kLeaderCombo, CB_SETCURSEL, 0);
        Enable(page, kLeaderLabel, true);
        Enable(page, kLeaderCombo, true);
        return;
    }
    // leaderRows stays empty here. ChooseOpportunityTeam then starts from the record's team, and
    // SaveGeneralPage falls back to a single-user opportunity led by the current user if ownership
    // may be changed.
    if (team == 0 || !SalesTeamExists(team)) {
        SetDlgItemText(page, kTeamNameField, Text(kNoTeamText, "(no team)"));
        Enable(page, kLeaderLabel, false);
        Enable(page, kLeaderCombo, false);
        return;
    }
    std::string name;
    GetSalesTeamName(team, leader.c_str(), &name);
    SetDlgItemText(page, kTeamNameField, name);
    int selected = -1, flagged = -1;
    for (const SalesTeamMember& member : ReadTeamMembers(team)) {
        const int index = static_cast<int>(state->leaderRows.size());
        if (member.userId == leader) selected = index;
        if (member.leader && flagged < 0) flagged = index;
        state->leaderRows.push_back(member);
        SendDlgItemMessage(page, kLeaderCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(member.userId.c_str()));
    }
    // The stored leader wins, then the first member flagged as leader, then the first row. With
    // members A, B (flagged) and C, a stored leader C gives row 2; a stored leader who has left
    // the team gives row 1.
    const int choice = selected >= 0 ? selected : (flagged >= 0 ? flagged : 0);
    if (!state->leaderRows.empty()) SendDlgItemMessage(page, kLeaderCombo, CB_SETCURSEL, static_cast<WPARAM>(choice));
    Enable(page, kLeaderLabel, true);
    Enable(page, kLeaderCombo, true);
}

// The record dialog has no field for the probability of close: the General
// page says what it is and where it is set for the strategy chosen.
void ShowProbability(HWND page, int32_t strategy)
{
    if (strategy == kNoStrategyChosen) {
        SetDlgItemText(page, kProbabilityText,
                       Text(kUnratedProbabilityText, "Not rated: choose a strategy on the Strategy page"));
        return;
    }
    // A probability belongs to the user only when no strategy is used; with a real strategy the
    // text says that the analysis supplies it.
    const bool own = strategy == kNotUsingStrategy;
    const std::string format = own ? Text(kOwnProbabilityText, "%d%%, set with Opportunity Analysis")
                                   : Text(kStrategyProbabilityText, "%d%%, worked out by the strategy's analysis");
    char text[256] = {};
    // The format may come from the text store, so a replacement text must keep its single %d and
    // write a percent sign as %%. With the built-in text a stored 40 reads "40%, set with
    // Opportunity Analysis".
    std::snprintf(text, sizeof text, format.c_str(), static_cast<int>(Record().Opportunity_Probability_Of_Close));
    SetDlgItemText(page, kProbabilityText, text);
}

// Fills the controls first and takes rights away afterwards, since FillLeaderCombo enables the
// leader controls itself and would undo an earlier lock.
void LoadGeneralPage(HWND page)
{
    const OpportunityRecord& r = Record();
    SetDlgItemText(page, kEntryTextField, RecordText(r.Opportunity_Name, sizeof r.Opportunity_Name));
    SetDlgItemText(page, kObjectiveField, RecordText(r.Opportunity_Objective, sizeof r.Opportunity_Objective));
    SetDlgItemText(page, kDescriptionField, RecordText(r.Opportunity_Description, sizeof r.Opportunity_Description));
    SetDlgItemText(page, kForecastField, FormatNumberText(r.Opportunity_Forecast, 0, kNumberGroups));
    // The cost is typed by hand only when no strategy is used. Otherwise the field is read-only
    // and shown as money, and SaveGeneralPage tests the same condition before it reads the field
    // back.
    const bool ownCost = r.long98 == kNotUsingStrategy;
    SetDlgItemText(page, kCostField,
                   FormatNumberText(r.Opportunity_Cost, 0, ownCost ? kNumberGroups : (kNumberGroups | kNumberMoney)));
    ReadOnly(page, kCostField, !ownCost);
    FillLeaderCombo(page, r.Opportunity_Team_Identification);
    ShowProbability(page, r.long98);
    const bool privileged = Privileged();
    // Without the leader's rights, a team that is set can be changed only while the opportunity is
    // still new and has no strategy links; an opportunity with team 0 is not locked by this test.
    const bool locked = r.Opportunity_Team_Identification != 0 && !privileged &&
                        (r.Opportunity_Status != kOpportunityNew || HasStrategyLinks());
    // The empty list makes this a test for any link that is not a competitor. The walk is skipped
    // for a privileged user, to whom the lock does not apply.
    const bool otherLinks = !privileged && HasLinksOfKinds({}, true);
    if (locked || otherLinks)
        for (int id : {kTeamButton, kLeaderLabel, kLeaderCombo}) Enable(page, id, false);
    // A closed opportunity also freezes objective, forecast and cost. The description is not among
    // them and can still be edited.
    if (state->closed && !privileged) {
        for (int id : {kObjectiveField, kForecastField, kCostField}) ReadOnly(page, id, true);
        for (int id : {kTeamButton, kLeaderLabel, kLeaderCombo}) Enable(page, id, false);
    }
}

// Lets the user pick a team and refills the leader combo for it. For a real team the record is not
// touched here: the new team and leader are read from the combo when the page is saved.
void ChooseOpportunityTeam(HWND page)
{
    const int row = static_cast<int>(SendDlgItemMessage(page, kLeaderCombo, CB_GETCURSEL));
    const uint16_t current = Record().Opportunity_Team_Identification;
    // The chooser starts from the team now shown, which can differ from the stored one after an
    // earlier choice on this page.
    int32_t team = row >= 0 && row < static_cast<int>(state->leaderRows.size()) ? state->leaderRows[row].team : current;
    int32_t leaderMember = 0;
    if (!ChooseSalesTeam(page, &team, &leaderMember, current == 0)) return;
    if (static_cast<uint16_t>(team) == kSingleUserTeam) {
        // This has to come before the refill: FillLeaderCombo shows the record's leader when there
        // is one, so the current user would otherwise not appear as the single row.
        CopyTextField(Record().Opportunity_Leader, sizeof Record().Opportunity_Leader, CurrentUserId);
        FillLeaderCombo(page, kSingleUserTeam);
        return;
    }
    // A team that is gone or has no members is refused with a message before the combo is
    // refilled, so the rows shown until then stay in place.
    if (!SalesTeamExists(static_cast<uint16_t>(team))) {
        ShowInfoMessage(kTeamGoneText);
        return;
    }
    if (ReadTeamMembers(static_cast<uint16_t>(team)).empty()) {
        ShowInfoMessage(kTeamWithoutMembersText);
        return;
    }
    FillLeaderCombo(page, static_cast<uint16_t>(team));
}

// ---- Strategy page --------------------------------------------------------------------

int32_t ComboData(HWND page, int id)
{
    // Gives 0 when nothing is selected, the same value that the "(choose a strategy)" row carries,
    // so callers need no separate case for an empty combo.
    const LRESULT row = SendDlgItemMessage(page, id, CB_GETCURSEL);
    return row < 0 ? 0 : static_cast<int32_t>(SendDlgItemMessage(page, id, CB_GETITEMDATA, static_cast<WPARAM>(row)));
}

// Without a match the selection is cleared, which FillStrategyPage uses to notice that a stored
// strategy is no longer in the list. Both sides are compared as 32 bits, so the -1 row is found
// although item data is wider.
void SelectComboData(HWND page, int id, int32_t data)
{
    const LRESULT count = SendDlgItemMessage(page, id, CB_GETCOUNT);
    for (LRESULT row = 0; row < count; ++row)
        if (static_cast<int32_t>(SendDlgItemMessage(page, id, CB_GETITEMDATA, static_cast<WPARAM>(row))) == data) {
            SendDlgItemMessage(page, id, CB_SETCURSEL, static_cast<WPARAM>(row));
            return;
        }
    SendDlgItemMessage(page, id, CB_SETCURSEL, static_cast<WPARAM>(-1));
}

bool ReadStrategy(int32_t number, StrategyRecord* strategy)
{
    uint32_t key = static_cast<uint32_t>(number);
    uint32_t length = sizeof *strategy;
    return GetRecord(rm::kGetEqual, kStrategyFile, strategy, &length, &key, 1, kNoLock, Table()) == 0;
}

// Shows cost, duration, description and rows of a choice, stored or not. For the two choices that
// are no strategy, or one that cannot be read, the same path runs with empty values: "None" for
// cost and duration, and empty, disabled lists.
void ShowStrategyInfo(HWND page, int32_t choice)
{
    auto strategy = std::make_unique<StrategyRecord>();
    const bool real = choice != kNoStrategyChosen && choice != kNotUsingStrategy;
    if (real && !ReadStrategy(choice, strategy.get())) ShowInfoMessage(kStrategyGoneText);
    // The buffer starts zeroed, so comparing the number makes one that was never filled count as
    // not found even though the message above does not end the function.
    const bool found = real && strategy->number == static_cast<uint32_t>(choice);
    const double cost = found ? GetOpportunityAnalysisSeams().strategyTotalCost(choice) : 0;
    // Set before the test, so a strategy without a duration leaves no value or unit from the one
    // shown earlier.
    SetDlgItemText(page, kDurationValue, Text(kNoDurationText, "None"));
    SetDlgItemText(page, kDurationUnit, "");
    if (found && strategy->duration != 0) {
        double value = 0;
        std::string unit;
        ConvertDurationToUnit(strategy->duration, &value, &unit);
        SetDlgItemText(page, kDurationValue, FormatNumberText(value, 2, 0));
        SetDlgItemText(page, kDurationUnit, unit);
    }
    SetDlgItemText(page, kStrategyCost,
                   cost != 0 ? FormatNumberText(cost, 0, kNumberMoney | kNumberGroups) : Text(kNoCostText, "None"));
    SetDlgItemText(page, kStrategyDescription,
                   found ? RecordText(strategy->description, sizeof strategy->description) : std::string());
    // The strategy's steps in their order, its factors and roles by name; their
    // review and standings come with the sales-step screens.
    StrategyView view;
    // When nothing was found the view stays empty, and the loop below clears and disables the
    // three lists without a case of its own.
    if (found) LoadStrategyView(choice, &view);
    const std::pair<int, const std::vector<SetupRow>*> lists[] = {
        {kStepsList, &view.steps}, {kFactorsList, &view.factors}, {kRolesList, &view.roles}};
    for (const auto& [id, rows] : lists) {
        SendDlgItemMessage(page, id, LB_RESETCONTENT);
        for (const SetupRow& row : *rows) {
            // The returned index is used for the item data because a sorted list may place the row
            // elsewhere than last. That data is the number OpenStrategyRow hands to the analysis.
            const LRESULT at = SendDlgItemMessage(page, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.name.c_str()));
            SendDlgItemMessage(page, id, LB_SETITEMDATA, static_cast<WPARAM>(at), row.number);
        }
        Enable(page, id, !rows->empty());
    }
    // Refilling the lists has dropped their selections, so there is nothing to open until a row is
    // picked again.
    Enable(page, kOpenButton, false);
    if (HasStrategyLinks()) Enable(page, kStrategyCombo, false);
}

// Lists the strategies by number, adds the two fixed choices on top and selects the stored one.
// The combo is locked for a closed opportunity and for a user without the leader's rights.
void FillStrategyPage(HWND page)
{
    SendDlgItemMessage(page, kStrategyCombo, CB_RESETCONTENT);
    auto strategy = std::make_unique<StrategyRecord>();
    uint32_t key = 1;
    uint32_t length = sizeof *strategy;
    for (int read = GetRecord(rm::kGetGreaterOrEqual, kStrategyFile, strategy.get(), &length, &key, 1, kNoLock, Table());
         read == 0; read = GetRecord(rm::kGetNext, kStrategyFile, strategy.get(), &length, &key, 1, kNoLock, Table())) {
        length = sizeof *strategy;
        // Number 0 is the item data of the "(choose a strategy)" row and cannot stand for a real
        // strategy as well.
        if (strategy->number == 0) continue;
        const std::string name = RecordText(strategy->name, sizeof strategy->name);
        const LRESULT row = SendDlgItemMessage(page, kStrategyCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        SendDlgItemMessage(page, kStrategyCombo, CB_SETITEMDATA, static_cast<WPARAM>(row), strategy->number);
    }
    const std::string choose = Text(kChooseStrategyText, "(choose a strategy)");
    std::string without = ProgramString(kNotUsingStrategyText);
    if (without.empty()) without = "(not using a strategy)";
    // Inserted after the names are in, because CB_INSERTSTRING takes an exact position and does
    // not sort: the two rows stay at 0 and 1 whatever the names are. Their data, 0 and -1, must
    // equal kNoStrategyChosen and kNotUsingStrategy, with which the choice is compared later.
    SendDlgItemMessage(page, kStrategyCombo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(choose.c_str()));
    SendDlgItemMessage(page, kStrategyCombo, CB_SETITEMDATA, 0, 0);
    SendDlgItemMessage(page, kStrategyCombo, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(without.c_str()));
    SendDlgItemMessage(page, kStrategyCombo, CB_SETITEMDATA, 1, static_cast<LPARAM>(-1));
    const int32_t current = Record().long98;
    SelectComboData(page, kStrategyCombo, current);
    // The record names a strategy that is not in the list; the user is told and the combo falls
    // back to its first row.
    if (SendDlgItemMessage(page, kStrategyCombo, CB_GETCURSEL) < 0) {
        ShowInfoMessage(kStrategyMissingText);
        SendDlgItemMessage(page, kStrategyCombo, CB_SETCURSEL, 0);
    }
    state->rememberedStrategy = current;
    if (state->closed || !Privileged()) Enable(page, kStrategyCombo, false);
    ShowStrategyInfo(page, current);
}

// Handles a new choice without writing the record; SaveStrategyPage does that.
void OnStrategyChoice(HWND page)
{
    const int32_t choice = ComboData(page, kStrategyCombo);
    const OpportunityRecord& r = Record();
    // Moving from no strategy to anything else makes the save clear the dates and probability and
    // replace the cost, so the user is asked first. A cost of 500 brings the question; with no
    // start date, cost 0 and probability 0 there is nothing to lose and none appears.
    if (state->rememberedStrategy == kNotUsingStrategy && choice != kNotUsingStrategy &&
        (!IsNoDate(r.dateValues[0]) || r.Opportunity_Cost != 0 || r.Opportunity_Probability_Of_Close != 0)) {
        std::string question = ProgramString(kLoseDataQuestion);
        if (question.empty()) question = "If you continue, you will lose data.\n\nDo you want to continue?";
        if (MessageBox(state->dialog, question.c_str(), "Corvantix", MB_YESNO | MB_ICONQUESTION) != IDYES) {
            // Puts the old row back and leaves rememberedStrategy alone. Setting the selection by
            // message sends no CBN_SELCHANGE, so this does not run the handler again.
            SelectComboData(page, kStrategyCombo, kNotUsingStrategy);
            return;
        }
    }
    state->rememberedStrategy = choice;
    ShowStrategyInfo(page, choice);
    // Keeps the probability line of the General page in step with the choice, if that page is
    // there to be updated.
    if (HWND general = _DlgTabbedDlg_Page(state->dialog, kGeneralPage)) ShowProbability(general, choice);
}

// A step, factor or role of the stored strategy opens its review or standing;
// one of a strategy just chosen has nothing stored to show yet.
bool MayOpenStrategyRow(HWND page)
{
    const OpportunityAnalysisSeams& analysis = GetOpportunityAnalysisSeams();
    // The combo is compared with the stored strategy: after a new choice the rows are shown but
    // cannot be opened until the page has been saved.
    const int32_t choice = ComboData(page, kStrategyCombo);
    return analysis.analysisModel && choice == Record().long98 && choice != kNoStrategyChosen &&
           choice != kNotUsingStrategy;
}

void OnStrategyRowSelected(HWND page, int list)
{
    // Keeps a selection in at most one of the three lists. OpenStrategyRow takes the first list
    // that has one, so a leftover selection in the steps would hide a chosen factor or role.
    for (int other : {kStepsList, kFactorsList, kRolesList})
        if (other != list) SendDlgItemMessage(page, other, LB_SETCURSEL, static_cast<WPARAM>(-1));
    Enable(page, kOpenButton, MayOpenStrategyRow(page) && SendDlgItemMessage(page, list, LB_GETCURSEL) >= 0);
}

// The contact action chosen there, 0 for none.
int32_t OpenStrategyRow(HWND page)
{
    if (!MayOpenStrategyRow(page)) return 0;
    const OpportunityAnalysisSeams& analysis = GetOpportunityAnalysisSeams();
    for (int list : {kStepsList, kFactorsList, kRolesList}) {
        const LRESULT row = SendDlgItemMessage(page, list, LB_GETCURSEL);
        if (row < 0) continue;
        const int32_t number = static_cast<int32_t>(SendDlgItemMessage(page, list, LB_GETITEMDATA, static_cast<WPARAM>(row)));
        int32_t command = 0;
        int changed = 0;
        if (list == kStepsList) {
            if (analysis.reviewStrategyStep) changed = analysis.reviewStrategyStep(page, number, &command);
        } else if (analysis.chooseStanding) {
            int32_t standing = 0;
            // Factors are passed as 3 and roles as 4; the steps have their own screen in the
            // branch above.
            changed = analysis.chooseStanding(page, list == kFactorsList ? 3 : 4, number, &standing, &command);
        }
        // What these screens change counts as saved, so leaving by Cancel afterwards still reports
        // a change to the caller.
        if (changed) state->saved = true;
        if (command != 0) {
            if (state->command) *state->command = command;
            // Tells the caller where the action came from: 1 for a step, 2 for a factor or a role.
            if (state->source) *state->source = list == kStepsList ? 1 : 2;
        }
        return command;
    }
    return 0;
}

// ---- Status page ------------------------------------------------------------------------

int CheckedStatus(HWND page)
{
    // The loop index is the status. If no radio is checked the opportunity counts as new.
    for (int status = 0; status < 6; ++status)
        if (IsDlgButtonChecked(page, kStatusRadios[status])) return status;
    return kOpportunityNew;
}

// Offers the reasons that belong to the given closed status, and none for an open one. The combo
// is emptied first in either case, so reasons of a status picked earlier do not linger.
void FillReasons(HWND page, int status)
{
    SendDlgItemMessage(page, kReasonCombo, CB_RESETCONTENT);
    SetDlgItemText(page, kNoReasonsText, "");
    if (!IsClosedStatus(status)) return;
    const uint16_t kind = kReasonKinds[status - kOpportunityWon];
    auto option = std::make_unique<OpportunityOptionRecord>();
    // Only the first element is set; the zeros behind it make the greater-or-equal read start at
    // the first option of this kind.
    uint16_t key[8] = {kind};
    uint32_t length = sizeof *option;
    for (int read = GetRecord(rm::kGetGreaterOrEqual, kOpportunityOptionFile, option.get(), &length, key, 2, kNoLock, Table());
         read == 0 && option->kind == kind;
         read = GetRecord(rm::kGetNext, kOpportunityOptionFile, option.get(), &length, key, 2, kNoLock, Table())) {
        length = sizeof *option;
        const std::string name = RecordText(option->name, sizeof option->name);
        const LRESULT row = SendDlgItemMessage(page, kReasonCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        SendDlgItemMessage(page, kReasonCombo, CB_SETITEMDATA, static_cast<WPARAM>(row), option->number);
    }
    // If the stored reason is not among those listed, nothing is selected and the user has to
    // choose again.
    SelectComboData(page, kReasonCombo, Record().Opportunity_Reason_Identification);
    // A new folder has no reasons: only MASTER sets them up, elsewhere.
    if (SendDlgItemMessage(page, kReasonCombo, CB_GETCOUNT) == 0)
        SetDlgItemText(page, kNoReasonsText,
                       Text(kNoReasonsYetText, "No reasons yet: MASTER adds them in Preferences, Opportunity page."));
}

// Rebuilds the choices from the competitor links. It must run before OnStatusChoice, which looks
// for the stored competitor in the vector filled here.
void FillCompetitors(HWND page)
{
    state->competitors.clear();
    SendDlgItemMessage(page, kCompetitorCombo, CB_RESETCONTENT);
    auto link = std::make_unique<OpportunityLinkRecord>();
    LinkKey key{};
    std::memcpy(key.id, Record().Opportunity_Identification, sizeof key.id);
    key.number = Record().Opportunity_Contact_Number;
    key.kind = kCompetitorLinkKind;
    const LinkKey wanted = key;
    uint32_t length = sizeof *link;
    for (int read = GetRecord(rm::kGetGreaterOrEqual, kOpportunityLinkFile, link.get(), &length, &key, 2, kNoLock, Table());
         read == 0 && std::strncmp(link->linkedId, wanted.id, 24) == 0 && link->linkedNumber == wanted.number &&
         link->linkKind == kCompetitorLinkKind;
         read = GetRecord(rm::kGetNext, kOpportunityLinkFile, link.get(), &length, &key, 2, kNoLock, Table())) {
        length = sizeof *link;
        // The competitor's entry id and contact number lie in the link's body.
        CompetitorChoice choice;
        // The id takes the first 24 bytes and the 2-byte contact number follows at offset 24. The
        // number is copied with memcpy, as nothing guarantees its alignment there.
        choice.entryId = RecordText(reinterpret_cast<const char*>(link->unused44), 24);
        std::memcpy(&choice.contact, link->unused44 + 24, sizeof choice.contact);
        auto entry = std::make_unique<EntryRecord>();
        EntryKey entryKey = MakeEntryKey(choice.entryId.c_str(), choice.contact);
        uint32_t entryLength = sizeof *entry;
        // The bare id is what the user sees if the competitor's entry cannot be read, so the link
        // still gets its row.
        std::string name = choice.entryId;
        if (GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &entryLength, &entryKey, 0, kNoLock, Table()) == 0) {
            char text[325] = {};
            FormatEntryName(entry.get(), text, 0);
            name = text;
        }
        const LRESULT row = SendDlgItemMessage(page, kCompetitorCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        SendDlgItemMessage(page, kCompetitorCombo, CB_SETITEMDATA, static_cast<WPARAM>(row),
                           static_cast<LPARAM>(state->competitors.size()));
        // Combo rows and vector entries are added in step. OnStatusChoice and SaveStatusPage use
        // the combo row directly as the index, so the combo must not reorder its rows.
        state->competitors.push_back(choice);
    }
}

// Brings the page in line with a status. Control 0 means loading: the radios are set from the
// record; any other value means that the user clicked, and the status is read from the radios
// instead.
void OnStatusChoice(HWND page, int control)
{
    OpportunityRecord& r = Record();
    int status = r.Opportunity_Status;
    if (control == 0) {
        for (int s = 0; s < 6; ++s) CheckDlgButton(page, kStatusRadios[s], s == status ? 1 : 0);
    } else {
        status = CheckedStatus(page);
    }
    // New and Updated can be chosen only while the record has that very status. From a stored In
    // Progress, for example, there is no way back to either.
    Enable(page, kNewRadio, r.Opportunity_Status == kOpportunityNew);
    Enable(page, kUpdatedRadio, r.Opportunity_Status == kOpportunityUpdated);
    const bool closing = IsClosedStatus(status);
    for (int id = 411; id <= 416; ++id) Enable(page, id, closing);
    // For an open opportunity this date is the projected close, and for a closed one the actual
    // close.
    const std::string projected = IsNoDate(r.dateValues[2]) ? Text(kNotRatedText, "") : DateText(r.dateValues[2]);
    if (!closing) {
        SendDlgItemMessage(page, kCompetitorCombo, CB_SETCURSEL, static_cast<WPARAM>(-1));
        FillReasons(page, status);
        for (int id : {kCompetitorCombo, kRevenueField, kRevenueLabel}) Enable(page, id, false);
        SetDlgItemText(page, kCloseDateShown, projected);
        // The revenue is dropped in the shared record at once, not on disk; SaveStatusPage starts
        // from this value and writes it with the status.
        if (status == kOpportunityInProgress) r.Opportunity_Actual_Revenue = 0;
    } else {
        FillReasons(page, status);
        const bool won = status == kOpportunityWon;
        Enable(page, kRevenueField, won && MayChange());
        Enable(page, kRevenueLabel, won && MayChange());
        if (won) {
            // Without an actual revenue the forecast is proposed: forecast 12000 and revenue 0
            // fill the field with the 12000. Once a revenue is stored, that one is shown.
            const double revenue = r.Opportunity_Actual_Revenue != 0 ? r.Opportunity_Actual_Revenue : r.Opportunity_Forecast;
            SetDlgItemText(page, kRevenueField, FormatNumberText(revenue, 0, kNumberGroups));
        }
        Enable(page, kCompetitorCombo, status == kOpportunityLost);
        // Cleared first, so a competitor is shown only for a lost opportunity, and then only if it
        // is still among the links.
        SendDlgItemMessage(page, kCompetitorCombo, CB_SETCURSEL, static_cast<WPARAM>(-1));
        if (status == kOpportunityLost) {
            const std::string lostTo = RecordText(r.Competitor_Lost_Identification, 24);
            for (size_t i = 0; i < state->competitors.size(); ++i)
                if (state->competitors[i].entryId == lostTo && state->competitors[i].contact == r.Competitor_Lost_Number)
                    SendDlgItemMessage(page, kCompetitorCombo, CB_SETCURSEL, i);
        }
        // An opportunity that is already closed keeps its stored close date; one being closed now
        // is offered today's.
        const std::string shown = IsClosedStatus(r.Opportunity_Status) ? DateText(r.dateValues[2]) : DateText(GetTodayDate());
        SetDlgItemText(page, kCloseDateField, shown);
        SetDlgItemText(page, kCloseDateShown, shown);
        SetDlgItemText(page, kCommentField,
                       RecordText(r.Opportunity_Completion_Comment, sizeof r.Opportunity_Completion_Comment));
    }
    SetDlgItemText(page, kStartDateField, DateText(IsNoDate(r.dateValues[0]) ? GetTodayDate() : r.dateValues[0]));
    // Has to stay at the end: the steps above enable controls by status alone, and this takes them
    // away again from a user without the leader's rights.
    if (!Privileged()) {
        for (int id : {kInProgressRadio, kWonRadio, kLostRadio, kAbandonedRadio, kCompetitorCombo, kReasonCombo})
            Enable(page, id, false);
        ReadOnly(page, kCloseDateField, true);
        ReadOnly(page, kRevenueField, true);
    }
}

// ---- Rights ----------------------------------------------------------------------------

void ApplyOpportunityChangeRight(HWND page, int pageId)
{
    // Applies in edit mode to a user who may not change opportunities. It runs after the page has
    // been filled, because the fill functions enable controls themselves. The saves in this
    // dialog's three own pages test the same right, so they write nothing either way.
    if (state->mode != kOpportunityDialogEdit || MayChange()) return;
    EnableWindow(_DlgTabbedDlg_Button(state->dialog, IDOK), false);
    if (pageId == kGeneralPage) {
        for (int id : {kObjectiveField, kForecastField, kCostField, kDescriptionField}) ReadOnly(page, id, true);
        for (int id : {kTeamButton, kLeaderLabel, kLeaderCombo}) Enable(page, id, false);
    } else if (pageId == kStrategyPage) {
        Enable(page, kStrategyCombo, false);
    } else if (pageId == kStatusPage) {
        for (int id = 403; id <= 409; ++id) Enable(page, id, false);
        for (int id : {kReasonCombo, kRevenueField, kCloseDateField, kCommentField}) Enable(page, id, false);
    }
}

// The result is passed on as the answer to leaving the page or pressing OK: 0 holds the user where
// he is. A page without a save of its own answers 1.
int SavePage(HWND page, int pageId)
{
    switch (pageId) {
    case kGeneralPage: return SaveGeneralPage(page);
    case kStrategyPage: return SaveStrategyPage(page);
    case kStatusPage: return SaveStatusPage(page);
    case kCompetitorsPage: return SaveCompetitorComment(page);
    case kUserFieldsPage: return SaveOpportunityFields(page);
    default: return 1;
    }
}

// The one procedure for all pages. Initialisation fills a page, leaving saves it, and commands are
// sent to the page's own handler; whatever is not used up here goes to the default procedure.
LRESULT OpportunityPageProc(HWND dialog, int pageId, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive while no dialog state is set have no record to work on and get the
    // default handling.
    if (!state) return _DlgTabbed_DefProc(dialog, pageId, message, wParam, lParam);
    state->dialog = dialog;
    HWND page = _DlgTabbedDlg_Page(dialog, pageId);
    if (message == kTabbedPageInit) {
        if (state->firstPage) {
            state->closed = IsClosedStatus(Record().Opportunity_Status);
            std::string caption = Text(kCaptionText, "Opportunity: %s - %s");
            char text[600] = {};
            // The caption text must keep two %s, name first and objective second. snprintf cuts a
            // longer result to the 600 bytes of the buffer.
            std::snprintf(text, sizeof text, caption.c_str(),
                          RecordText(Record().Opportunity_Name, 80).c_str(),
                          RecordText(Record().Opportunity_Objective, 254).c_str());
            SetWindowText(dialog, text);
        }
        if (pageId >= kGeneralPage && pageId <= kUserFieldsPage) {
            PushHelpContext(kHelpContexts[pageId - kGeneralPage]);
            ++state->helpPushes;
        }
        if (pageId == kGeneralPage) LoadGeneralPage(page);
        else if (pageId == kStrategyPage) FillStrategyPage(page);
        else if (pageId == kCompetitorsPage) LoadCompetitorPage(page);
        else if (pageId == kUserFieldsPage) OpportunityFieldsPageProc(page, WM_INITDIALOG, 0, 0);
        else if (pageId == kStatusPage) {
            FillCompetitors(page);
            OnStatusChoice(page, 0);
        }
        // After the fill, so that nothing enabled while loading stays open to a user without the
        // right.
        ApplyOpportunityChangeRight(page, pageId);
        if (state->firstPage && MayChange()) SetFocus(GetDlgItem(page, kObjectiveField));
        state->firstPage = false;
        return 1;
    }
    // A page is written as soon as the user moves to another one. That is why OK saves the active
    // page alone and Cancel cannot take back the earlier pages.
    if (message == kTabbedPageLeave) return SavePage(page, pageId);
    // The user fields page sees its messages first; a result other than 0 means that it has dealt
    // with them.
    if (pageId == kUserFieldsPage && OpportunityFieldsPageProc(page, message, wParam, lParam)) return 1;
    if (message == WM_COMMAND) {
        const int control = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (control == IDOK && code == BN_CLICKED) {
            // A value that does not pass keeps the dialog open.
            if (!SavePage(_DlgTabbedDlg_Page(dialog, _DlgTabbedDlg_ActivePage(dialog)), _DlgTabbedDlg_ActivePage(dialog)))
                return 1;
            state->changed = true;
            _DlgTabbedDlg_End(dialog, kTabbedEndOk);
            return 1;
        }
        if (control == IDCANCEL && code == BN_CLICKED) {
            // Cancel drops only what the active page has not saved. If any page was written, the
            // end is reported as an OK so that the caller refreshes.
            state->changed = state->saved;
            _DlgTabbedDlg_End(dialog, state->saved ? kTabbedEndOk : kTabbedEndCancel);
            return 1;
        }
        if (pageId == kGeneralPage && control == kTeamButton && code == BN_CLICKED) {
            ChooseOpportunityTeam(page);
            return 1;
        }
        if (pageId == kStrategyPage && control == kStrategyCombo && code == CBN_SELCHANGE) {
            OnStrategyChoice(page);
            return 1;
        }
        // A contact action chosen on the step's screens ends the dialog: the
        // Opportunities window carries it out afterwards.
        const bool open = pageId == kStrategyPage && ((control == kOpenButton && code == BN_CLICKED) ||
                                                      ((control == kStepsList || control == kFactorsList ||
                                                        control == kRolesList) && code == LBN_DBLCLK));
        if (open && OpenStrategyRow(page) != 0) {
            state->changed = state->saved;
            _DlgTabbedDlg_End(dialog, state->saved ? kTabbedEndOk : kTabbedEndCancel);
            return 1;
        }
        // The row was shown but no contact action was chosen, so the dialog simply stays open.
        if (open) return 1;
        if (pageId == kStrategyPage && (control == kStepsList || control == kFactorsList || control == kRolesList) &&
            code == LBN_SELCHANGE) {
            OnStrategyRowSelected(page, control);
            return 1;
        }
        // The range test covers every id between the first and last radio, so the competitor combo
        // is named as an exception and cannot be taken for a status.
        if (pageId == kStatusPage && code == BN_CLICKED && control >= kNewRadio && control <= kAbandonedRadio &&
            control != kCompetitorCombo) {
            OnStatusChoice(page, control);
            return 1;
        }
        if (pageId == kCompetitorsPage && CompetitorPageCommand(page, control, code)) {
            // The Status page offers the competitors as they are now; it saved
            // what it showed when it was left.
            if (HWND status = _DlgTabbedDlg_Page(dialog, kStatusPage)) {
                // The list is rebuilt before the status is shown again, since OnStatusChoice picks
                // the stored competitor from it.
                FillCompetitors(status);
                OnStatusChoice(status, 0);
            }
            return 1;
        }
        // Copies the typed close date into the shown one at every keystroke. There is no return
        // here, so the message still reaches the default procedure.
        if (pageId == kStatusPage && control == kCloseDateField && code == EN_CHANGE)
            SetDlgItemText(page, kCloseDateShown, Field(page, kCloseDateField, 29));
    }
    return _DlgTabbed_DefProc(dialog, pageId, message, wParam, lParam);
}

}  // namespace

// ---- Saves ------------------------------------------------------------------------------

int SaveGeneralPage(HWND page)
{
    // A missing right counts as success, because a 0 would hold the user on a page he cannot
    // correct. The order below matters: read and check everything, then compare, then move the
    // tasks, and only then change the record.
    if (!state || !page || !MayChange()) return 1;
    OpportunityRecord& r = Record();
    const std::string name = Field(page, kEntryTextField, 80);
    const std::string description = Field(page, kDescriptionField, 508);
    double forecast = 0;
    // Starts as the stored cost and is replaced only when no strategy is used, so a strategy's
    // total passes through unchanged.
    double cost = r.Opportunity_Cost;
    if (!AmountOf(page, kForecastField, &forecast)) return 0;
    if (r.long98 == kNotUsingStrategy && !AmountOf(page, kCostField, &cost)) return 0;
    const std::string objective = Field(page, kObjectiveField, 254);
    const int row = static_cast<int>(SendDlgItemMessage(page, kLeaderCombo, CB_GETCURSEL));
    // Used when the combo has no selected row, as for an opportunity without a team: it becomes a
    // single-user one led by the current user, unless the ownership rule below restores the stored
    // values.
    uint16_t team = kSingleUserTeam;
    std::string leader = RecordText(CurrentUserId, sizeof CurrentUserId);
    if (row >= 0 && row < static_cast<int>(state->leaderRows.size())) {
        team = state->leaderRows[row].team;
        leader = state->leaderRows[row].userId;
    }
    const std::string storedLeader = RecordText(r.Opportunity_Leader, sizeof r.Opportunity_Leader);
    // Team and leader are the leader's or "MASTER"'s to change, whatever the
    // controls allowed.
    if (!MayChangeOwnership()) {
        team = r.Opportunity_Team_Identification;
        leader = storedLeader;
    }
    const bool same = name == RecordText(r.Opportunity_Name, 80) &&
                      description == RecordText(r.Opportunity_Description, 508) && forecast == r.Opportunity_Forecast &&
                      cost == r.Opportunity_Cost && objective == RecordText(r.Opportunity_Objective, 254) &&
                      team == r.Opportunity_Team_Identification && leader == storedLeader;
    // Without a difference nothing is written and the Cancel button keeps its caption, so merely
    // looking through the pages does not count as a change.
    if (same) return 1;
    // Tasks follow a change from one team to another, and must have moved before the record names
    // the new leader. Team 3 to 5 moves them; 0 to 5 does not, nor does a new leader within team
    // 3.
    if (r.Opportunity_Team_Identification != 0 && team != r.Opportunity_Team_Identification &&
        !ReassignOpportunityTasks(r.Opportunity_Identification, r.Opportunity_Contact_Number, leader.c_str()))
        return 1;
    CopyTextField(r.Opportunity_Name, sizeof r.Opportunity_Name, name.c_str());
    CopyTextField(r.Opportunity_Description, sizeof r.Opportunity_Description, description.c_str());
    CopyTextField(r.Opportunity_Objective, sizeof r.Opportunity_Objective, objective.c_str());
    r.Opportunity_Forecast = forecast;
    r.Opportunity_Cost = cost;
    r.Opportunity_Team_Identification = team;
    CopyTextField(r.Opportunity_Leader, sizeof r.Opportunity_Leader, leader.c_str());
    if (UpdateOpportunityRecord() == 0) MarkSaved();
    return 1;
}

int SaveStrategyPage(HWND page)
{
    if (!state || !page || !MayChange()) return 1;
    OpportunityRecord& r = Record();
    const int32_t choice = ComboData(page, kStrategyCombo);
    // Besides an unchanged choice, this stops a user without the leader's rights, whatever the
    // combo shows.
    if (choice == r.long98 || !Privileged()) return 1;
    // Tested before long98 is overwritten, as it asks what the opportunity is moving away from.
    // The dates and probability entered by hand do not carry over to a strategy.
    if (r.long98 == kNotUsingStrategy) {
        std::memset(r.dateValues, 0, sizeof r.dateValues);  // the record is packed
        r.Opportunity_Probability_Of_Close = 0;
    }
    r.long98 = choice;
    // No choice costs nothing and a real strategy brings its own total. When changing to no
    // strategy the old cost stays as a starting figure, which the General page then lets the user
    // edit.
    if (choice == kNoStrategyChosen) r.Opportunity_Cost = 0;
    else if (choice != kNotUsingStrategy) r.Opportunity_Cost = GetOpportunityAnalysisSeams().strategyTotalCost(choice);
    if (UpdateOpportunityRecord() == 0) MarkSaved();
    return 1;
}

// Writes status, reason, close date, revenue and competitor together, since they depend on each
// other. Values that do not belong to the chosen status are left at their empty or stored state
// before the comparison.
int SaveStatusPage(HWND page)
{
    if (!state || !page || !MayChange()) return 1;
    OpportunityRecord& r = Record();
    int status = CheckedStatus(page);
    const std::string comment = Field(page, kCommentField, 508);
    // A reason is kept only for a closed status; reopening stores 0.
    int32_t reason = IsClosedStatus(status) ? ComboData(page, kReasonCombo) : 0;
    if (SendDlgItemMessage(page, kReasonCombo, CB_GETCURSEL) < 0) reason = 0;
    const CalendarDate closeDate = IsClosedStatus(status) ? ParseDate(Field(page, kCloseDateField, 29)) : r.dateValues[2];
    // Only a won opportunity takes the revenue from the field; for other statuses the record's
    // value goes through unchanged.
    double revenue = r.Opportunity_Actual_Revenue;
    if (status == kOpportunityWon && !AmountOf(page, kRevenueField, &revenue)) return 0;
    CompetitorChoice competitor;
    const LRESULT chosen = SendDlgItemMessage(page, kCompetitorCombo, CB_GETCURSEL);
    // The competitor stays empty for any status but lost, so changing from lost to won also clears
    // whom it was lost to.
    if (status == kOpportunityLost && chosen >= 0 && static_cast<size_t>(chosen) < state->competitors.size())
        competitor = state->competitors[static_cast<size_t>(chosen)];
    // The status, and with it the closing, is the leader's or "MASTER"'s to change.
    if (!Privileged()) {
        status = r.Opportunity_Status;
        reason = r.Opportunity_Reason_Identification;
        competitor.entryId = RecordText(r.Competitor_Lost_Identification, 24);
        competitor.contact = r.Competitor_Lost_Number;
    }
    const bool same = status == r.Opportunity_Status && reason == r.Opportunity_Reason_Identification &&
                      revenue == r.Opportunity_Actual_Revenue &&
                      competitor.entryId == RecordText(r.Competitor_Lost_Identification, 24) &&
                      competitor.contact == r.Competitor_Lost_Number &&
                      comment == RecordText(r.Opportunity_Completion_Comment, 508) &&
                      CompareDates(closeDate, r.dateValues[2]) == 0;
    if (same) return 1;
    // Entering In Progress replaces the close date with a projected one. Without a strategy the
    // old date is cleared first; with one it stays unless the steps yield a projection. An
    // opportunity already in progress goes to the other branch.
    if (status == kOpportunityInProgress && r.Opportunity_Status != kOpportunityInProgress) {
        if (r.long98 == kNotUsingStrategy || r.long98 == kNoStrategyChosen) r.dateValues[2] = CalendarDate{};
        CalendarDate projected{};
        if (GetOpportunityAnalysisSeams().projectedCloseFromSteps(&projected)) r.dateValues[2] = projected;
    } else if (Privileged()) {
        r.dateValues[2] = closeDate;
    }
    // Must be read before the next line replaces the status; it decides below whether this save
    // reopened the opportunity.
    const bool wasClosed = IsClosedStatus(r.Opportunity_Status);
    r.Opportunity_Status = static_cast<uint16_t>(status);
    r.Opportunity_Actual_Revenue = revenue;
    CopyTextField(r.Opportunity_Completion_Comment, sizeof r.Opportunity_Completion_Comment, comment.c_str());
    // Zeroed in full first, so no bytes of a longer earlier id remain behind a shorter or empty
    // one.
    std::memset(r.Competitor_Lost_Identification, 0, sizeof r.Competitor_Lost_Identification);
    CopyTextField(r.Competitor_Lost_Identification, sizeof r.Competitor_Lost_Identification, competitor.entryId.c_str());
    r.Competitor_Lost_Number = competitor.contact;
    r.Opportunity_Reason_Identification = reason;
    if (UpdateOpportunityRecord() == 0) MarkSaved();
    if (wasClosed && status == kOpportunityInProgress) state->closed = false;
    // The flag must follow the status just stored, because pages filled later in the same run lock
    // their controls by it.
    if (IsClosedStatus(status)) state->closed = true;
    return 1;
}

// Moves an opportunity's assignments and open tasks to a new leader in two walks, first its links,
// then its tasks. It returns 0 if the task file cannot be opened or a walk ends on a read error;
// what was updated up to then stays updated.
int ReassignOpportunityTasks(const char* id, uint16_t number, const char* newLeader)
{
    if (OpenDataFile(kTaskFile, 0, "", 0, Table(), 0) != 0) return 0;
    int result = 1;
    auto link = std::make_unique<OpportunityLinkRecord>();
    LinkKey key{};
    // The id may fill all 24 bytes without a terminator, so the copy is bounded; a shorter one is
    // padded by the zeroed key.
    std::memcpy(key.id, id, strnlen(id, sizeof key.id));
    key.number = number;
    key.kind = kAssignmentLinkKind;
    const LinkKey wanted = key;
    uint32_t length = sizeof *link;
    int read = GetRecord(rm::kGetGreaterOrEqual, kOpportunityLinkFile, link.get(), &length, &key, 2, kLockWait, Table());
    while (read == 0 && std::strncmp(link->linkedId, wanted.id, 24) == 0 && link->linkedNumber == wanted.number &&
           link->linkKind == kAssignmentLinkKind) {
        int16_t assignee = OpportunityLinkFields::Assignee(*link);
        const int16_t mode = OpportunityLinkFields::Mode(*link);
        // Mode 1 with an assignee becomes -2, mode 0 becomes 0, and anything else is kept. So
        // assignee 5 turns into -2 in mode 1, into 0 in mode 0, and stays 5 in mode 2.
        if (mode == 1 && assignee != 0) assignee = -2;
        else if (mode == 0) assignee = 0;
        OpportunityLinkFields::SetAssignee(link.get(), assignee);
        length = sizeof *link;
        UpdateRecord(kOpportunityLinkFile, link.get(), &length, &key, 2, Table());
        // Records are read with a waiting lock and released one by one, so other users are held up
        // only for the record in hand.
        UnlockAllRecords(kOpportunityLinkFile);
        length = sizeof *link;
        read = GetRecord(rm::kGetNext, kOpportunityLinkFile, link.get(), &length, &key, 2, kLockWait, Table());
    }
    // Key not found and end of file are the normal ends of the walk. If it stopped at another
    // opportunity's link, read is still 0.
    if (read != 0 && read != rm::kStatusKeyNotFound && read != rm::kStatusEndOfFile) result = 0;
    UnlockAllRecords(kOpportunityLinkFile);
    // The open tasks of the opportunity go to the new leader.
    struct TaskKey {
        char id[24];
        uint16_t number;
        int32_t first, second;
    } __attribute__((packed)) taskKey{};
    // The two trailing numbers of the key stay 0, so the walk starts at the opportunity's first
    // task with numbers from 0 up.
    std::memcpy(taskKey.id, id, strnlen(id, sizeof taskKey.id));
    taskKey.number = number;
    length = sizeof TaskBuffer;
    // Reads into the shared TaskBuffer, so whatever task a caller had there is overwritten.
    read = GetRecord(rm::kGetGreaterOrEqual, kTaskFile, &TaskBuffer, &length, &taskKey, 4, kLockWait, Table());
    while (read == 0 && std::strncmp(TaskBuffer.linkText, id, 24) == 0 && TaskBuffer.linkWord == number) {
        if (TaskBuffer.taskFlag == 0) {
            CopyTextField(TaskBuffer.owner, sizeof TaskBuffer.owner, newLeader);
            length = sizeof TaskBuffer;
            UpdateRecord(kTaskFile, &TaskBuffer, &length, &taskKey, 4, Table());
            uint32_t position = 0, positionLength = sizeof position;
            // The hotlist calls take a record position, so it is fetched now, while the task just
            // written is still the current record.
            GetRecordPosition(kTaskFile, &position, &positionLength, &taskKey, 4, Table());
            // The task now belongs to someone else, so it leaves the current user's hotlist, but
            // only if it is listed there. If the current user is the new leader, the row stays.
            if (CollateCompare(newLeader, CurrentUserId) != 0 &&
                UpdateHotlistTask(kHotlistRowIsListed, static_cast<int32_t>(position)) == 1)
                UpdateHotlistTask(kHotlistRowRemove, static_cast<int32_t>(position));
        }
        UnlockAllRecords(kTaskFile);
        length = sizeof TaskBuffer;
        read = GetRecord(rm::kGetNext, kTaskFile, &TaskBuffer, &length, &taskKey, 4, kLockWait, Table());
    }
    if (read != 0 && read != rm::kStatusKeyNotFound && read != rm::kStatusEndOfFile) result = 0;
    UnlockAllRecords(kTaskFile);
    CloseDataFile(kTaskFile, Table());
    return result;
}

// Opens all the files or none: on failure the ones already open are closed again, so a caller that
// gets 0 must not call the closing function.
int OpenOpportunityDialogFiles()
{
    std::vector<DataFileNumber> opened;
    for (DataFileNumber file : kDialogFiles) {
        if (OpenDataFile(file, 0, "", 0, Table(), 0) != 0) {
            for (DataFileNumber done : opened) CloseDataFile(done, Table());
            return 0;
        }
        opened.push_back(file);
    }
    return 1;
}

// Belongs to a successful OpenOpportunityDialogFiles and closes the complete set once.
void CloseOpportunityDialogFiles()
{
    for (DataFileNumber file : kDialogFiles) CloseDataFile(file, Table());
}

// Answers for the last run; it is reset when RunOpportunityDialog starts, so ask before the next
// dialog.
bool OpportunityDialogChanged() { return lastChanged; }

// Returns the way the tabbed dialog ended, or 0 if it could not start: no current opportunity,
// files that do not open, or a client entry that cannot be read. The two outputs are cleared first
// and so hold 0 in those cases as well.
int RunOpportunityDialog(HWND owner, int mode, int32_t* command, int32_t* source)
{
    if (command) *command = 0;
    if (source) *source = 0;
    lastChanged = false;
    if (!CurrentOpportunity()) return 0;
    DialogState local;
    local.mode = mode;
    local.command = command;
    local.source = source;
    if (!OpenOpportunityDialogFiles()) return 0;
    OpportunityRecord& r = Record();
    auto entry = std::make_unique<EntryRecord>();
    // Contact number 0 is used with the client's id, so the name comes from that entry.
    EntryKey entryKey = MakeEntryKey(RecordText(r.Client_Identification, 24).c_str(), 0);
    uint32_t length = sizeof *entry;
    if (GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &length, &entryKey, 0, kNoLock, Table()) != 0) {
        ShowInfoMessage(kEntryMissingText);
        CloseOpportunityDialogFiles();
        return 0;
    }
    char name[325] = {};
    FormatEntryName(entry.get(), name, 0);
    // Cuts the formatted name to 79 characters, the most that fits the 80-byte field with its
    // terminator. The name is taken from the entry at each opening, so a client renamed since then
    // shows correctly.
    name[79] = '\0';
    CopyTextField(r.Opportunity_Name, sizeof r.Opportunity_Name, name);
    UpdateOpportunityRecord();
    // Set only after the last early return, so those paths have no pointer to clear.
    state = &local;
    CompetitorPageContext competitors;
    // The contexts point into local variables of this function and must be withdrawn before it
    // returns, as is done right after the dialog ends.
    competitors.closed = &local.closed;
    competitors.markSaved = [] { MarkSaved(); };
    SetCompetitorPageContext(&competitors);
    OpportunityFieldsContext fields;
    fields.closed = &local.closed;
    fields.markSaved = &MarkSaved;
    SetOpportunityFieldsContext(&fields);
    TabbedDialogCreation creation;
    creation.templateNumber = kOpportunityDialogTemplate;
    creation.owner = owner;
    creation.pageProc = &OpportunityPageProc;
    const INT_PTR result = _DlgTabbedDlg_DoA(&creation);
    SetCompetitorPageContext(nullptr);
    SetOpportunityFieldsContext(nullptr);
    state = nullptr;
    for (; local.helpPushes > 0; --local.helpPushes) PopHelpContext();
    // Checks the saved flag too, so that pages already written count whatever end the dialog
    // reports.
    if (result == kTabbedEndOk || local.saved) {
        local.changed = true;
        OpportunityAnalysisSeams& analysis = GetOpportunityAnalysisSeams();
        // The probability may depend on what was just saved, so it is worked out again. The
        // library files are closed below only if they were opened here.
        if (analysis.openStrategyLibraryFiles && analysis.openStrategyLibraryFiles()) {
            const int probability = analysis.computeCloseProbability(r.Opportunity_Probability_Of_Close);
            // Written only if it differs: a stored 30 that comes out as 45 is updated, while
            // another 30 costs no write.
            if (probability != r.Opportunity_Probability_Of_Close && MayChange()) {
                r.Opportunity_Probability_Of_Close = static_cast<uint16_t>(probability);
                UpdateOpportunityRecord();
            }
            analysis.closeStrategyLibraryFiles();
        }
        UnlockAllRecords(kOpportunityLinkFile);
    }
    // Comes after the recalculation, which still updates the opportunity through these files.
    CloseOpportunityDialogFiles();
    // Copied out now, because the local state ends with this function.
    lastChanged = local.changed;
    return static_cast<int>(result);
}
