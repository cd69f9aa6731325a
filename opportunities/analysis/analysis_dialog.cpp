/*
 * Scores a sales opportunity by weighted factors and roles, and runs the two modal screens that
 * show and change the scores. The strategy's links give the weights, the opportunity's own links
 * the standing and comment, and the standing records the points. A change goes from the standing
 * screen through StoreAnalysisStanding into a link record, after which rows and probability are
 * computed again from the files. The screen procedures find their state through two file-level
 * pointers, which the run functions set before loading and restore afterwards. Factors must be
 * loaded before roles, as that sets the RolesFactorWeight by which role points are scaled.
 */
#include "opportunities/analysis/analysis_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "core/checked_format.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/percentage_bar.h"
#include "core/help_context.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "data/user_file_record.h"
#include "framework/list_host.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "opportunities/analysis/analysis_model.h"
#include "opportunities/analysis/role_contacts.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_setup_records.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "tasks/entry_task_list.h"
#include "tasks/list_bitmaps.h"

namespace {

// Marks a link that ties a contact to a role. Such links share the key range of the role's other
// links, so RoleContactsText has to sort them out by this value.
constexpr uint16_t kRoleContactKind = 13;
// Child kinds in the standing link file. They differ from the factor and role kinds used for the
// opportunity's own links, and LoadStandingChoices translates between the two.
constexpr uint16_t kStandingOfFactor = 6, kStandingOfRole = 7;
constexpr int kNotStartedText = 3337, kOverdueText = 3339;
constexpr int kTitleText = 2699, kClosedTitleText = 3584, kCloseCaption = 900;
constexpr int kMoreContactsText = 3774;
// The three arrays run in parallel by column, in the same order as the cases of RoleCell; a change
// of order has to be made in all of them.
constexpr int kRoleHeadings[4] = {2746, 2747, 2748, 2749};
constexpr int kRoleEdges[4] = {19, 38, 67, 75};
constexpr uint32_t kRoleFlags[4] = {131, 131, 131, 67};
constexpr int kRoleColumnsSetting = 3755;
// Screen 298.
constexpr int kTitleLine = 102, kNameLabel = 103, kStandingLabel = 104, kPointsLabel = 106, kWarningLabel = 107;
constexpr int kFactorList = 108, kRoleList = 114, kBarField = 116, kStandingButton = 117, kContactsButton = 120;
// Screen 309.
constexpr int kSubjectLabel = 101, kSubjectName = 102, kHintLine = 103, kDescription = 105, kStandingList = 107,
              kCommentField = 109, kStandingContacts = 110;
constexpr int kFactorTitle = 2560, kRoleTitle = 2561, kComputedTitle = 3829, kRoleLabel = 2497;
constexpr int kFactorWord = 3280, kRoleWord = 3281;
constexpr int kNoStandingsHint = 3828, kTimingHint = 3830, kUnsetHint = 3831, kWarningHint = 3832;
constexpr int kTimingInfo = 3826, kRolesInfo = 3827;

using LinkKey3 = OpportunityLinkKey3;

FileTable& Table() { return MainFileTable(); }

// Builds the key for index 3 of the opportunity links. The id is copied at its full width and not
// as a string, so the bytes behind a short id match those in the record, and fields that aren't
// set stay zero.
LinkKey3 KeyOf(const OpportunityRecord& o, int32_t first, int32_t second, uint16_t kind)
{
    LinkKey3 key{};
    std::memcpy(key.id, o.Opportunity_Identification, sizeof key.id);
    key.number = o.Opportunity_Contact_Number;
    key.first = first;
    key.second = second;
    key.kind = kind;
    return key;
}

// Reads the link of one factor or role, which has 0 as its second number. The status is handed
// back unchanged because callers treat a missing link as normal and other failures not.
int ReadLink(const OpportunityRecord& o, int32_t subject, uint16_t kind, OpportunityLinkRecord* link, int lock)
{
    LinkKey3 key = KeyOf(o, subject, 0, kind);
    uint32_t length = kOpportunityLinkRecordSize;
    return GetRecord(rm::kGetEqual, kOpportunityLinkFile, link, &length, &key, 3, lock, Table());
}

// The strategy's links of one kind (3 factors, 4 roles): child and weight.
std::vector<std::pair<int32_t, int>> StrategyLinks(int32_t strategy, uint16_t kind)
{
    std::vector<std::pair<int32_t, int>> links;
#pragma pack(push, 1)
    // Packed to six bytes, four for the parent and two for the kind; normal alignment would add
    // two at the end.
    struct {
        uint32_t parent;
        uint16_t kind;
    } key{static_cast<uint32_t>(strategy), kind};
#pragma pack(pop)
    SetupLinkRecord link{};
    uint32_t length = kSetupLinkRecordSize;
    // Starts at the first link at or after parent and kind and goes on while both still match. A
    // strategy without such links therefore ends at once with an empty list.
    for (int status = GetRecord(rm::kGetGreaterOrEqual, kStrategyFactorRoleLinkFile, &link, &length, &key, 4, kNoLock,
                                Table());
         status == 0 && link.parent == static_cast<uint32_t>(strategy) && link.childKind == kind;
         status = GetRecord(rm::kGetNext, kStrategyFactorRoleLinkFile, &link, &length, &key, 4, kNoLock, Table())) {
        // The length goes in by address, so it is set back to the full record size before the next
        // read.
        length = kSetupLinkRecordSize;
        // The link's order field serves as the weight here.
        links.emplace_back(static_cast<int32_t>(link.child), link.order);
    }
    return links;
}

// The names of the role's contacts, joined; cut off with text 3774 before the
// text would reach 437 characters.
std::string RoleContactsText(const OpportunityRecord& o, int32_t role)
{
    std::string text;
    auto link = std::make_unique<OpportunityLinkRecord>();
    auto entry = std::make_unique<EntryRecord>();
    // Second number and kind are 0 to start at the front of the role's links; the loop then ends
    // as soon as the opportunity or the role changes.
    LinkKey3 key = KeyOf(o, role, 0, 0);
    uint32_t length = kOpportunityLinkRecordSize;
    for (int status = GetRecord(rm::kGetGreaterOrEqual, kOpportunityLinkFile, link.get(), &length, &key, 3, kNoLock,
                                Table());
         status == 0 && std::memcmp(link->linkedId, o.Opportunity_Identification, 24) == 0 &&
         link->linkedNumber == o.Opportunity_Contact_Number && link->long34 == role;
         status = GetRecord(rm::kGetNext, kOpportunityLinkFile, link.get(), &length, &key, 3, kNoLock, Table())) {
        length = kOpportunityLinkRecordSize;
        // continue still runs the loop's step, so the next link is read. The length has to be
        // reset above this line for that reason.
        if (link->linkKind != kRoleContactKind) continue;
        uint16_t entryContact = 0;
        // The bytes from unused44 on hold the contact's entry key: 24 bytes of id, then a two-byte
        // contact number. memcpy reads the number without depending on its alignment.
        std::memcpy(&entryContact, link->unused44 + 24, sizeof entryContact);
        const std::string entryId = RecordText(reinterpret_cast<const char*>(link->unused44), 24);
        if (entryId.empty()) continue;
        EntryKey entryKey = MakeEntryKey(entryId.c_str(), entryContact);
        uint32_t entryLength = kEntryRecordSize;
        // An entry that can't be read is left out of the text, and the remaining contacts still
        // follow.
        if (GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &entryLength, &entryKey, 0, kNoLock, Table()) != 0)
            continue;
        char name[400] = {};
        FormatEntryName(entry.get(), name, 1);
        // Tried in a separate string first, so that a name that doesn't fit is left out whole.
        // With 430 characters so far and a name of 7, the result would be 430 + 2 + 7 = 439, so
        // the 430 stay and the closing text is added to them.
        const std::string joined = text.empty() ? std::string(name) : text + ", " + name;
        if (joined.size() >= 437) {
            text += Text(kMoreContactsText, "...");
            break;
        }
        text = joined;
    }
    return text;
}

}  // namespace

// The separator is a single backslash: 15 points of 20 read "15\20".
std::string AnalysisPointsText(int points, int weight) { return FormatText("%d\\%d", points, weight); }

// Builds one row for each factor of the strategy whose records can be read, heaviest first. It
// isn't a plain read: it brings the timing factor up to date and sets RolesFactorWeight, which
// LoadAnalysisRoles depends on.
std::vector<AnalysisFactorRow> LoadAnalysisFactors(const OpportunityRecord& o)
{
    std::vector<AnalysisFactorRow> rows;
    const bool noClose = IsNoDate(OpportunityDate(o, 2));
    for (const auto& [factor, weight] : StrategyLinks(o.long98, kFactorLinkKind)) {
        StepRecord record;
        if (ReadSalesProcessRecord(kFactorRoleFile, factor, &record) != 0) continue;
        AnalysisFactorRow row;
        row.name = RecordText(record.name, sizeof record.name);
        row.factor = factor;
        row.mark = record.subKind;
        row.weight = weight;
        // Whole-number division, so a weight of 15 has a half weight of 7.
        row.halfWeight = weight / 2;
        // Applies unless GetTimingLateThreshold puts the strategy's own value in its place.
        int lateThreshold = -15;
        // Comes before the link is read below, so that whatever the update stores there is already
        // in the row; TimingOverdue is tested only after it as well.
        if (row.mark == kTimingFactorMark) {
            UpdateTimingFactor(o);
            GetTimingLateThreshold(o.long98, &lateThreshold);
        }
        // A strategy without a roles factor never gets here, and the weight keeps the value it
        // had, which is 100 when the analysis starts.
        if (row.mark == kRolesFactorMark) RolesFactorWeight = weight;
        auto link = std::make_unique<OpportunityLinkRecord>();
        const int status = ReadLink(o, factor, kFactorLinkKind, link.get(), kNoLock);
        // A missing link just means that nothing has been rated yet, and the row is shown without
        // a standing. Another error drops the row.
        if (status != 0 && status != rm::kStatusKeyNotFound) continue;
        StepRecord standing;
        const bool present = status == 0;
        // The order of the tests matters: the link's fields are looked at only when the link was
        // read, and the standing record only when the link names one.
        const bool hasStanding = present && OpportunityLinkFields::Standing(*link) != 0 &&
                                 ReadSalesProcessRecord(kStandingFile, OpportunityLinkFields::Standing(*link), &standing) == 0;
        if (present) row.standing = OpportunityLinkFields::Standing(*link);
        // The first matching case wins. A timing factor without a close date shows the not-started
        // text even if it has a standing. The overdue text replaces a standing only above the late
        // threshold: with -15, a standing at 0 reads as overdue, while one at -15 keeps its own
        // name.
        if (row.mark == kTimingFactorMark && noClose) {
            row.standingText = Text(kNotStartedText);
            if (!present) row.halfWeight = 0;
        } else if (row.mark == kTimingFactorMark && TimingOverdue && hasStanding && standing.threshold > lateThreshold) {
            row.standingText = Text(kOverdueText);
        } else if (hasStanding) {
            row.standingText = RecordText(standing.name, sizeof standing.name);
        }
        if (present) {
            // The two computed factors take the points kept in their link as they are. For the
            // others the standing's points are a percentage of the weight: 75 points at weight 30
            // give 2250 / 100 = 22, rounded down.
            row.points = row.mark == kTimingFactorMark || row.mark == kRolesFactorMark
                             ? OpportunityLinkFields::Points(*link)
                             : (hasStanding ? standing.points * weight / 100 : 0);
        }
        rows.push_back(row);
    }
    // Heavier factors come first, equal weights by name in collation order. Where both agree, the
    // stable sort keeps the order of the links.
    std::stable_sort(rows.begin(), rows.end(), [](const AnalysisFactorRow& a, const AnalysisFactorRow& b) {
        if (a.weight != b.weight) return a.weight > b.weight;
        return CollateCompare(a.name.c_str(), b.name.c_str()) < 0;
    });
    return rows;
}

// Builds the role rows in link order, without sorting, since the list on the screen sorts for
// itself. Expects RolesFactorWeight to be set already by LoadAnalysisFactors.
std::vector<AnalysisRoleRow> LoadAnalysisRoles(const OpportunityRecord& o)
{
    std::vector<AnalysisRoleRow> rows;
    for (const auto& [role, weight] : StrategyLinks(o.long98, kRoleLinkKind)) {
        StepRecord record;
        if (ReadSalesProcessRecord(kFactorRoleFile, role, &record) != 0) continue;
        AnalysisRoleRow row;
        row.name = RecordText(record.name, sizeof record.name);
        row.role = role;
        // The role's share of the roles factor: a role weight of 40 under a factor weight of 30
        // can earn 1200 / 100 = 12 points.
        row.maxPoints = weight * RolesFactorWeight / 100;
        auto link = std::make_unique<OpportunityLinkRecord>();
        const int status = ReadLink(o, role, kRoleLinkKind, link.get(), kNoLock);
        if (status != 0 && status != rm::kStatusKeyNotFound) continue;
        StepRecord standing;
        if (status == 0 && OpportunityLinkFields::Standing(*link) != 0 &&
            ReadSalesProcessRecord(kStandingFile, OpportunityLinkFields::Standing(*link), &standing) == 0) {
            row.standingName = RecordText(standing.name, sizeof standing.name);
            // Evaluated from left to right with two divisions: standing 75, role weight 45 and
            // factor weight 30 give 3375 / 100 = 33, then 990 / 100 = 9. Another order of the
            // steps would round differently.
            row.points = standing.points * weight / 100 * RolesFactorWeight / 100;
        }
        row.contacts = RoleContactsText(o, role);
        rows.push_back(row);
    }
    return rows;
}

// Lists the standings that can be chosen for one factor or role, highest value first. Callers use
// the position in this result as the row number in the list box, so the two must stay in the same
// order.
std::vector<StandingChoice> LoadStandingChoices(uint16_t kind, int32_t subject)
{
    std::vector<StandingChoice> choices;
    // A kind other than kRoleLinkKind is treated as a factor.
    const uint16_t linkKind = kind == kRoleLinkKind ? kStandingOfRole : kStandingOfFactor;
#pragma pack(push, 1)
    struct {
        uint32_t parent;
        uint16_t kind;
    } key{static_cast<uint32_t>(subject), linkKind};
#pragma pack(pop)
    SetupLinkRecord link{};
    uint32_t length = kSetupLinkRecordSize;
    for (int status = GetRecord(rm::kGetGreaterOrEqual, kStandingLinkFile, &link, &length, &key, 4, kNoLock, Table());
         status == 0 && link.parent == static_cast<uint32_t>(subject) && link.childKind == linkKind;
         status = GetRecord(rm::kGetNext, kStandingLinkFile, &link, &length, &key, 4, kNoLock, Table())) {
        length = kSetupLinkRecordSize;
        StepRecord standing;
        // A link whose standing record can't be read offers no choice.
        if (ReadSalesProcessRecord(kStandingFile, static_cast<int32_t>(link.child), &standing) != 0) continue;
        choices.push_back({static_cast<int32_t>(standing.number), RecordText(standing.name, sizeof standing.name),
                           standing.points});
    }
    std::stable_sort(choices.begin(), choices.end(),
                     [](const StandingChoice& a, const StandingChoice& b) { return a.value > b.value; });
    return choices;
}

// An empty result can mean no comment, no link yet or a failed read; the caller can't tell them
// apart.
std::string AnalysisComment(const OpportunityRecord& o, uint16_t kind, int32_t subject)
{
    auto link = std::make_unique<OpportunityLinkRecord>();
    if (ReadLink(o, subject, kind, link.get(), kNoLock) != 0) return {};
    return RecordText(link->text, sizeof link->text);
}

// Writes standing and comment into the opportunity's link for the subject, creating the link if
// there is none. Returns 1 once the link is written and 0 when the change isn't allowed or a read
// or write fails.
int StoreAnalysisStanding(const OpportunityRecord& o, uint16_t kind, int32_t subject, int32_t standing,
                          const std::string& comment)
{
    // The operation itself checks what the screen shows by its disabled fields.
    if (AnalysisReadOnly || IsClosedStatus(o.Opportunity_Status) ||
        (OpportunityRights() & kMayChangeOpportunities) == 0)
        return 0;
    StepRecord chosen;
    // Without a readable standing only the comment changes, and an existing link keeps its
    // standing. The standing screen relies on this for computed factors, for which it hands over
    // 0.
    const bool hasChoice = standing != 0 && ReadSalesProcessRecord(kStandingFile, standing, &chosen) == 0;
    auto link = std::make_unique<OpportunityLinkRecord>();
    // The lock is held from this read to the write below, so nobody can change the link in
    // between. It doesn't wait: a link locked elsewhere makes the call fail, and both exits from
    // here on release the locks.
    const int status = ReadLink(o, subject, kind, link.get(), kLockNoWait);
    if (status != 0 && status != rm::kStatusKeyNotFound) {
        UnlockAllRecords(kOpportunityLinkFile);
        return 0;
    }
    // A new link gets the same values that KeyOf puts into the key, with long38 as the second
    // number 0. Otherwise ReadLink wouldn't find it again.
    if (status != 0) {
        InitOpportunityLinkRecord(link.get());
        std::memcpy(link->linkedId, o.Opportunity_Identification, sizeof link->linkedId);
        link->linkedNumber = o.Opportunity_Contact_Number;
        link->long34 = subject;
        link->long38 = 0;
        link->linkKind = kind;
    }
    if (hasChoice) {
        OpportunityLinkFields::SetStanding(link.get(), standing);
        // The standing's plain points are stored, without the weight; LoadAnalysisFactors and
        // LoadAnalysisRoles apply the weights when they build their rows.
        OpportunityLinkFields::SetPoints(link.get(), chosen.points);
    }
    CopyTextField(link->text, sizeof link->text, comment.c_str());
    LinkKey3 key = KeyOf(o, subject, 0, kind);
    uint32_t length = kOpportunityLinkRecordSize;
    // status still tells whether the link was there before, and so chooses between update and
    // insert.
    const int written = status == 0 ? UpdateRecord(kOpportunityLinkFile, link.get(), &length, &key, 3, Table())
                                    : InsertRecord(kOpportunityLinkFile, link.get(), &length, &key, 3, Table());
    UnlockAllRecords(kOpportunityLinkFile);
    if (written != 0) return 0;
    // A role's standing feeds the computed roles factor, so that one is worked out again. The
    // links are unlocked first, and once more afterwards in case the computation has left locks
    // behind.
    if (kind == kRoleLinkKind) {
        RecomputeRolesFactor(o);
        UnlockAllRecords(kOpportunityLinkFile);
    }
    return 1;
}

// Returns the probability as computed, even when it may not be stored. The record in memory and in
// the file is touched only if the value differs, the analysis isn't read-only and the user may
// change opportunities.
int RefreshAnalysisProbability(OpportunityRecord* o)
{
    const int probability = ClampCloseProbability(ComputeCloseProbability(*o));
    if (probability != o->Opportunity_Probability_Of_Close && !AnalysisReadOnly &&
        (OpportunityRights() & kMayChangeOpportunities) != 0) {
        o->Opportunity_Probability_Of_Close = static_cast<uint16_t>(probability);
        char key[64] = {};
        uint32_t length = kOpportunityRecordSize;
        UpdateRecord(kOpportunityFile, o, &length, key, 1, Table());
    }
    return probability;
}

// ---- Screen 298 -------------------------------------------------------------------------

namespace {

// The state of one analysis run. It lives on the stack of RunOpportunityAnalysis, and the
// opportunity in it is only borrowed.
struct Analysis {
    OpportunityRecord* opportunity = nullptr;
    std::vector<AnalysisFactorRow> factors;
    std::vector<AnalysisRoleRow> roles;
    PercentageBar bar;
    HBITMAP warning = nullptr;
    // Records that the files were opened by this run, so that only then they are closed at the
    // end.
    bool filesOpen = false;
    // Set once something was written from this screen; from then on Cancel also ends the screen
    // with 1.
    bool stored = false;
    // The action chosen in a nested dialog, handed up to the caller after the screen has closed.
    int32_t command = 0;
    PVSCREEN screen = 0;
    HWND window;
};
// Null while no analysis runs. The window procedure and the row callbacks test it, because they
// can be called without their state.
Analysis* analysis = nullptr;

// The block behind a row of the role list. It holds a position in analysis->roles and not a
// pointer, so it stays checkable when the list of roles is replaced.
struct RoleListRow {
    int32_t index;
};

// Turns a list node into its role, with null for no analysis, no data or an index outside the
// current roles. The painter, comparison and type-ahead depend on it for these checks.
const AnalysisRoleRow* RoleOf(const ItemNode* node)
{
    if (!analysis || !node || !node->data) return nullptr;
    const int32_t index = static_cast<const RoleListRow*>(node->data)->index;
    return index >= 0 && index < static_cast<int32_t>(analysis->roles.size()) ? &analysis->roles[index] : nullptr;
}

std::string RoleCell(const AnalysisRoleRow& row, int column)
{
    switch (column) {
    case 0: return row.name;
    case 1: return row.contacts;
    case 2: return row.standingName;
    default: return AnalysisPointsText(row.points, row.maxPoints);
    }
}

// Draws one role across the four columns, with edges counted from xOffset so that the row moves
// along when the list is scrolled sideways.
void RoleRowPainter(HWND, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int lineHeight,
                    const ListColumn* columns, int)
{
    const AnalysisRoleRow* row = RoleOf(node);
    if (!row) return;
    int left = xOffset;
    for (int column = 0; column < 4; ++column) {
        // Without column definitions each column is taken as 40 characters wide.
        const int right = columns ? columns[column].rightEdgePx + xOffset : left + 40 * charWidth;
        if (right > left) {
            RECT cell{left + (column == 0 ? charWidth : charWidth / 2), y, right, y + height};
            // Text wraps only in a row taller than one line. The points column is excepted just
            // below: it stays on one line, centred.
            UINT format = DT_NOPREFIX | (height > lineHeight ? DT_WORDBREAK : DT_SINGLELINE);
            if (column == 3) format = DT_NOPREFIX | DT_SINGLELINE | DT_CENTER;
            if (columns) SetTextColor(dc, columns[column].textColour);
            DrawText(dc, RoleCell(*row, column).c_str(), -1, &cell, format);
        }
        left = right;
    }
}

// Compares by the current sort column and goes on to the columns right of it while the values are
// equal; columns to its left aren't consulted.
int CompareRoleRows(const ItemNode* a, const ItemNode* b)
{
    const AnalysisRoleRow* x = RoleOf(a);
    const AnalysisRoleRow* y = RoleOf(b);
    if (!x || !y) return 0;
    for (int column = std::max(GetItemSortColumn(), 0); column < 4; ++column) {
        int result = 0;
        if (column == 3) {
            // More points come first: 12 against 20 gives 1 - 0 = 1, which puts the 12 after the
            // 20. Equal maximums are ordered by name.
            result = (x->maxPoints < y->maxPoints) - (x->maxPoints > y->maxPoints);
            if (result == 0) result = CollateCompare(x->name.c_str(), y->name.c_str());
        } else {
            result = CollateCompare(RoleCell(*x, column).c_str(), RoleCell(*y, column).c_str());
        }
        if (result != 0) return result;
    }
    return 0;
}

// Serves two purposes: in phase 1 it compares the typed text with the row, in other phases it
// writes the row's text into the buffer. For the second the caller's buffer must be writable
// despite the const.
int RoleRowTypeAhead(const ItemNode* node, const char* text, int length, int phase)
{
    const AnalysisRoleRow* row = RoleOf(node);
    if (!row) return 1;
    const int column = std::clamp(GetItemSortColumn(), 0, 3);
    // In the points column only the earned points are offered, so 9 of 13 is found by typing 9.
    const std::string offered = column == 3 ? std::to_string(row->points) : RoleCell(*row, column);
    if (phase == 1) return CollateCompareN(offered.c_str(), text, length);
    // Copies at most length bytes and adds no terminating zero; a negative length copies nothing.
    std::memcpy(const_cast<char*>(text), offered.data(), std::min(offered.size(), static_cast<size_t>(std::max(length, 0))));
    return 0;
}

HWND RoleHost() { return GetDlgItem(analysis->window, kRoleList); }

// Has to run before FillRoles, so that the painter and comparison are in place when the first rows
// arrive and are sorted.
void SetUpRoleList()
{
    HWND host = RoleHost();
    SendMessage(host, kHostSetRowPainter, 0, reinterpret_cast<LPARAM>(&RoleRowPainter));
    SendMessage(host, kHostSetCompare, 0, reinterpret_cast<LPARAM>(&CompareRoleRows));
    SendMessage(host, kHostSetTypeAheadCompare, 0, reinterpret_cast<LPARAM>(&RoleRowTypeAhead));
    SendMessage(host, kHostSetOptions, 0, (OpportunityRights() & kMayChangeOpportunities) ? 17 : 1);
    SendMessage(host, kHostSetColumnCount, 4, 0);
    HWND list = GetFirstChildWindow(host);
    if (!list) return;
    CreateListGridPen(list, PS_SOLID);
    for (int column = 0; column < 4; ++column)
        DefineListColumn(list, column, kRoleEdges[column], 0xFF0000, GetText(kRoleHeadings[column]), kRoleFlags[column],
                         nullptr);
    // Comes after the default columns are defined, so that stored settings can replace them. The
    // store may have no load function, in which case the defaults stay.
    if (const auto& store = GetEntryTaskColumnStore(); store.load) store.load(host, kRoleColumnsSetting, 0, 1);
}

// Called before a nested dialog opens and before the screen ends, while the list window still
// exists to be read.
void SaveRoleColumns()
{
    if (const auto& store = GetEntryTaskColumnStore(); store.save && GetFirstChildWindow(RoleHost()))
        store.save(RoleHost(), kRoleColumnsSetting, 0);
}

// Gives the position in analysis->roles, not the row on the screen. After sorting the two differ:
// the top row may well hold index 2. -1 means that there is no current role.
int CurrentRoleIndex()
{
    HWND host = RoleHost();
    if (SendMessage(host, kHostCount, 0, 0) <= 0) return -1;
    const LRESULT data = SendMessage(host, kHostDataAt, SendMessage(host, kHostCurrentPosition, 0, 0), 0);
    return data == -1 || data == 0 ? -1 : reinterpret_cast<const RoleListRow*>(data)->index;
}

// Loads the roles again and shows the row at current, a position in the sorted list and not a role
// index. The old blocks are freed before the roles they point into are replaced.
void FillRoles(int current)
{
    HWND host = RoleHost();
    SendMessage(host, kHostFreeAll, 0, 0);
    analysis->roles = LoadAnalysisRoles(*analysis->opportunity);
    for (size_t i = 0; i < analysis->roles.size(); ++i) {
        auto* block = static_cast<RoleListRow*>(AllocateMemory(sizeof(RoleListRow)));
        // Out of memory ends the filling early, with the rows added so far still usable.
        if (!block) break;
        block->index = static_cast<int32_t>(i);
        SendMessage(host, kHostAppend, 0, reinterpret_cast<LPARAM>(block));
    }
    SendMessage(host, kHostSort, 0, 0);
    SendMessage(host, kHostShowFromFirst, 0, 0);
    const int count = static_cast<int>(SendMessage(host, kHostCount, 0, 0));
    // The position is clamped to what is there: 5 in a list of three shows row 2.
    if (count > 0) SendMessage(host, kHostShowAt, static_cast<WPARAM>(std::clamp(current, 0, count - 1)), 0);
}

// The list box items carry no text, only their index; DrawFactorRow takes the content from
// analysis->factors. A current of -1 leaves nothing selected, and one past the end selects the
// last row.
void FillFactors(int current)
{
    HWND list = GetDlgItem(analysis->window, kFactorList);
    SendMessage(list, LB_RESETCONTENT);
    analysis->factors = LoadAnalysisFactors(*analysis->opportunity);
    for (size_t i = 0; i < analysis->factors.size(); ++i) SendMessage(list, LB_ADDSTRING, 0, static_cast<LPARAM>(i));
    if (current >= 0 && !analysis->factors.empty())
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(std::min<size_t>(current, analysis->factors.size() - 1)));
}

// Besides moving the bar this can write the opportunity record, as the refresh stores a changed
// probability.
void ShowProbability()
{
    const int probability = RefreshAnalysisProbability(analysis->opportunity);
    analysis->bar.SetPercent(probability);
}

// Once something is stored the second button can no longer undo it, so its caption changes from
// cancelling to closing.
void MarkStored()
{
    analysis->stored = true;
    SetDlgItemText(analysis->window, IDCANCEL, Text(kCloseCaption, "Close"));
}

// Runs the standing dialog for the selected factor, or for the current role
// when no factor is selected, and stores what was chosen.
void EditStanding(bool role)
{
    OpportunityRecord& o = *analysis->opportunity;
    // -1 when no factor is selected. FillFactors gets the same value later, so having no selection
    // survives the refill.
    const int factorRow = static_cast<int>(SendDlgItemMessage(analysis->window, kFactorList, LB_GETCURSEL));
    StandingDialogRequest request;
    if (!role && factorRow >= 0 && factorRow < static_cast<int>(analysis->factors.size())) {
        const AnalysisFactorRow& row = analysis->factors[static_cast<size_t>(factorRow)];
        request.kind = kFactorLinkKind;
        request.subject = row.factor;
        request.warning = FactorRowWarns(row);
        // The step plan is looked at only for the timing factor.
        request.timingHint = row.mark == kTimingFactorMark && IsStepPlanFinished(o.Opportunity_Identification,
                                                                                  o.Opportunity_Contact_Number);
    } else {
        const int index = CurrentRoleIndex();
        if (index < 0) return;
        request.kind = kRoleLinkKind;
        // The index is resolved to the role's number now, as later refills replace
        // analysis->roles.
        request.subject = analysis->roles[static_cast<size_t>(index)].role;
    }
    SaveRoleColumns();
    // 0 asks RunStandingDialog to find the stored standing itself.
    int32_t standing = 0;
    std::string comment = AnalysisComment(o, request.kind, request.subject);
    int32_t command = 0;
    // Both have to succeed: the dialog must end with a change, and the record must be written.
    // Otherwise the lists and the caption stay as they are.
    if (RunStandingDialog(analysis->window, request, &standing, &comment, &command) == 1 &&
        StoreAnalysisStanding(o, request.kind, request.subject, standing, comment) == 1) {
        // The position is read before the refill empties the list. Both lists are loaded even
        // after a role change, since a role also moves the roles factor, and factors go first for
        // the weight.
        const int roleRow = static_cast<int>(SendMessage(RoleHost(), kHostCurrentPosition, 0, 0));
        FillFactors(factorRow);
        FillRoles(roleRow);
        InvalidateRect(GetDlgItem(analysis->window, kFactorList));
        ShowProbability();
        MarkStored();
    }
    // An action chosen in the nested dialog closes this screen too, whether or not anything was
    // stored.
    if (command != 0) {
        analysis->command = command;
        PvEndScreen(analysis->screen, analysis->stored ? 1 : 0);
    }
}

// The column of a label field, relative to the factor list's left edge.
std::pair<int, int> LabelColumn(int label)
{
    // Measured at each call from the label fields, so the drawn columns follow the layout of the
    // screen without widths of their own here.
    RECT field{}, list{};
    GetWindowRect(GetDlgItem(analysis->window, label), &field);
    GetWindowRect(GetDlgItem(analysis->window, kFactorList), &list);
    return {field.left - list.left, field.right - list.left};
}

void DrawFactorRow(const DRAWITEMSTRUCT& item)
{
    // 0xFFFFFFFF is the item number Windows uses when the list is empty. The second test protects
    // the index into the factors.
    if (item.itemID == 0xFFFFFFFF || item.itemID >= analysis->factors.size()) return;
    const AnalysisFactorRow& row = analysis->factors[item.itemID];
    HDC dc = item.hDC;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    HBRUSH back = GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    FillRect(dc, &item.rcItem, back);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const int previous = SetBkMode(dc, TRANSPARENT);
    // cells and texts belong together by position: the label sets where a text is drawn and how it
    // is aligned.
    const std::pair<int, UINT> cells[] = {{kNameLabel, DT_LEFT}, {kStandingLabel, DT_LEFT}, {kPointsLabel, DT_CENTER}};
    const std::string texts[] = {row.name, row.standingText, AnalysisPointsText(row.points, row.weight)};
    for (size_t i = 0; i < 3; ++i) {
        const auto [left, right] = LabelColumn(cells[i].first);
        RECT cell{item.rcItem.left + left, item.rcItem.top, item.rcItem.left + right, item.rcItem.bottom};
        DrawText(dc, texts[i].c_str(), -1, &cell, cells[i].second | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    }
    SetBkMode(dc, previous);
    if (FactorRowWarns(row) && analysis->warning) {
        const auto [left, right] = LabelColumn(kWarningLabel);
        const int height = item.rcItem.bottom - item.rcItem.top;
        const int width = FittedBitmapWidth(analysis->warning, height);
        // Centres the picture in its column: 16 wide in a column of 30 it starts 7 in. One wider
        // than the column starts at the left edge instead of before it.
        const int x = item.rcItem.left + left + std::max(0, (right - left - width) / 2);
        DrawFittedBitmap(dc, analysis->warning, x, item.rcItem.top, height, item.rcItem.left + right);
    }
}

void FillAnalysisDialog()
{
    const OpportunityRecord& o = *analysis->opportunity;
    SetDlgItemText(analysis->window, kTitleLine,
                   FormatText(Text(kTitleText, "%s - %s"), RecordText(o.Opportunity_Name, sizeof o.Opportunity_Name).c_str(),
                              RecordText(o.Opportunity_Objective, sizeof o.Opportunity_Objective).c_str())
                       .substr(0, 343));
    // The order is fixed: loading the factors sets the weight that the role points are computed
    // with.
    FillFactors(0);
    FillRoles(0);
    const bool factors = !analysis->factors.empty();
    const bool roles = !analysis->roles.empty();
    EnableWindow(GetDlgItem(analysis->window, kFactorList), factors);
    EnableWindow(RoleHost(), roles);
    EnableWindow(GetDlgItem(analysis->window, kContactsButton), roles);
    // One button rates both kinds, so a single filled list is enough to enable it.
    EnableWindow(GetDlgItem(analysis->window, kStandingButton), factors || roles);
    // When the analysis is read-only the focus goes to the roles even if there are factors,
    // provided that there are roles.
    if (factors && !AnalysisReadOnly) SetFocus(GetDlgItem(analysis->window, kFactorList));
    else if (roles) SetFocus(RoleHost());
    ShowProbability();
    const std::string leader = RecordText(o.Opportunity_Leader, sizeof o.Opportunity_Leader);
    // On a read-only analysis a user who is neither the leader nor the master user starts without
    // a selected factor, so the standing button then opens the current role.
    if (AnalysisReadOnly && RecordText(CurrentUserId, sizeof CurrentUserId) != leader &&
        CollateCompare(CurrentUserId, MasterUserName) != 0)
        SendDlgItemMessage(analysis->window, kFactorList, LB_SETCURSEL, static_cast<WPARAM>(-1));
}

LRESULT AnalysisProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!analysis) return PvDefDialogProc(screen, message, wParam, lParam);
    switch (message) {
    case WM_INITDIALOG: {
        // Set before anything else, because the helpers called from here on find their controls
        // through it.
        analysis->window = screen;
        CenterWindowOnScreen(screen);
        analysis->warning = LoadBitmap(nullptr, ResourceId::Named("OPPANALWARN"));
        // The bar takes the place of its field.
        HWND field = GetDlgItem(screen, kBarField);
        // The field only marks the place: its screen rectangle is converted to client coordinates,
        // the field is hidden, and the bar gets the id 116 + 1000 = 1116 so that the two don't
        // clash.
        RECT frame{};
        GetWindowRect(field, &frame);
        POINT corners[2] = {{frame.left, frame.top}, {frame.right, frame.bottom}};
        ScreenToClient(screen, &corners[0]);
        ScreenToClient(screen, &corners[1]);
        ShowWindow(field, false);
        analysis->bar.Create(screen, RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y}, kBarField + 1000);
        // Without the files both lists stay empty and nothing is computed, but the screen still
        // opens.
        analysis->filesOpen = OpenAnalysisFiles() == 1;
        if (analysis->filesOpen) {
            SetUpRoleList();
            FillAnalysisDialog();
        }
        if ((OpportunityRights() & kMayChangeOpportunities) == 0) EnableWindow(GetDlgItem(screen, IDOK), false);
        return 0;
    }
    case WM_MEASUREITEM:
        if (wParam == kFactorList) {
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            // A row is at least 16 high and grows with the height already given.
            measure->itemHeight = std::max<UINT>(measure->itemHeight, 16);
            return 1;
        }
        break;
    case WM_DRAWITEM:
        if (wParam == kFactorList) {
            DrawFactorRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return 1;
        }
        break;
    case WM_COMMAND: {
        const int control = LOWORD(wParam), code = HIWORD(wParam);
        if (control == kFactorList && code == LBN_DBLCLK) {
            EditStanding(false);
            return 0;
        }
        if (control == kFactorList && code == LBN_SETFOCUS) return 0;
        // Working in the role list leaves no factor selected: 117 then rates the role.
        if (control == kRoleList && code == 1) {
            SendDlgItemMessage(screen, kFactorList, LB_SETCURSEL, static_cast<WPARAM>(-1));
            return 0;
        }
        // A double click on a role (codes 10 to 13 by column) rates it.
        if (control == kRoleList && code >= 10 && code <= 13) {
            SendDlgItemMessage(screen, kFactorList, LB_SETCURSEL, static_cast<WPARAM>(-1));
            EditStanding(true);
            return 0;
        }
        // An lParam of 0 means that the command came without a control window, as from an
        // accelerator, and counts as a click.
        if (control == kStandingButton && (code == BN_CLICKED || lParam == 0)) {
            const bool role = SendDlgItemMessage(screen, kFactorList, LB_GETCURSEL) < 0;
            EditStanding(role);
            return 0;
        }
        if (control == kContactsButton && code == BN_CLICKED) {
            const int index = CurrentRoleIndex();
            if (index < 0) return 0;
            SaveRoleColumns();
            int32_t command = 0;
            // Read before the dialog runs, so that the refilled list can return to the same
            // position.
            const int row = static_cast<int>(SendMessage(RoleHost(), kHostCurrentPosition, 0, 0));
            if (RunRoleContactsDialog(screen, analysis->roles[static_cast<size_t>(index)].role, &command) == 1) {
                FillRoles(row);
                MarkStored();
            }
            if (command != 0) {
                analysis->command = command;
                PvEndScreen(analysis->screen, analysis->stored ? 1 : 0);
            }
            return 0;
        }
        if ((control == IDOK || control == IDCANCEL) && code == BN_CLICKED) {
            SaveRoleColumns();
            // OK reports 1 in any case, Cancel only if something was already stored from this
            // screen.
            PvEndScreen(analysis->screen, control == IDOK || analysis->stored ? 1 : 0);
            return 0;
        }
        break;
    }
    default: break;
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

// ---- Screen 309 -------------------------------------------------------------------------

struct StandingScreen {
    StandingDialogRequest request;
    uint16_t mark = 0;
    std::vector<StandingChoice> choices;
    // Points, like comment, at a local of RunStandingDialog and not at the caller's variable, so
    // nothing reaches the caller until the dialog has ended with 1.
    int32_t* standing = nullptr;
    std::string* comment = nullptr;
    // The comment as it was when the screen opened, to tell an edited or emptied comment from an
    // untouched one.
    std::string oldComment;
    // True when the stored standing was found among the choices and selected.
    bool set = false;
    bool stored = false;
    int32_t command = 0;
    PVSCREEN screen = 0;
};
// Follows the same pattern as analysis: null outside a run, with the previous value put back
// afterwards.
StandingScreen* standingScreen = nullptr;

// Needs mark, which is filled in WM_INITDIALOG; before that the answer is based on 0.
bool Computed() { return standingScreen->mark == kTimingFactorMark || standingScreen->mark == kRolesFactorMark; }

// Takes the choices off the screen into the state and decides whether they count as a change. It
// must run before the screen ends, while the controls can still be read.
void SaveStandingChoice(HWND screen)
{
    StandingScreen& s = *standingScreen;
    const int row = static_cast<int>(SendDlgItemMessage(screen, kStandingList, LB_GETCURSEL));
    // For a computed factor 0 is handed back, so that storing changes the comment alone.
    if (Computed()) *s.standing = 0;
    else if (row >= 0 && row < static_cast<int>(s.choices.size())) *s.standing = s.choices[static_cast<size_t>(row)].standing;
    const std::string comment = GetDlgItemText(screen, kCommentField);
    // A standing that was selected at the start counts only while a row is still selected.
    const bool chosen = *s.standing != 0 && (!s.set || row >= 0);
    // Looking at the old comment too lets an emptied one through: from "call" to nothing is a
    // change and is stored. With no standing and the same comment as before, stored stays false.
    if (chosen || !comment.empty() || !s.oldComment.empty()) {
        *s.comment = comment;
        if (chosen || comment != s.oldComment) s.stored = true;
    }
}

LRESULT StandingProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!standingScreen) return PvDefDialogProc(screen, message, wParam, lParam);
    StandingScreen& s = *standingScreen;
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(screen);
        StepRecord subject;
        ReadSalesProcessRecord(kFactorRoleFile, s.request.subject, &subject);
        // Set before the first use of Computed() below, which reads it.
        s.mark = subject.subKind;
        const bool role = s.request.kind == kRoleLinkKind;
        std::string title = Text(role ? kRoleTitle : kFactorTitle, role ? "Role Standing" : "Factor Standing");
        if (!role && Computed()) title = FormatText(Text(kComputedTitle, "Computed %s"), Text(kFactorWord, "factor"));
        SetWindowText(screen, title);
        if (role) SetDlgItemText(screen, kSubjectLabel, Text(kRoleLabel, "Role:"));
        SetDlgItemText(screen, kSubjectName, RecordText(subject.name, sizeof subject.name));
        SetDlgItemText(screen, kDescription, RecordText(subject.description, sizeof subject.description));
        SetDlgItemText(screen, kCommentField, *s.comment);
        s.oldComment = *s.comment;
        // Only roles have people, and the caller can switch the button off for them as well.
        if (s.request.noContacts || !role) EnableWindow(GetDlgItem(screen, kStandingContacts), false);
        s.choices = LoadStandingChoices(s.request.kind, s.request.subject);
        for (const StandingChoice& choice : s.choices) {
            const std::string line = choice.name + "\t" + std::to_string(choice.value);
            SendDlgItemMessage(screen, kStandingList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        }
        // Looks for the stored standing among the choices; -1 if there is none or if it is no
        // longer offered for this subject.
        const int row = [&] {
            for (size_t i = 0; i < s.choices.size(); ++i)
                if (s.choices[i].standing == *s.standing) return static_cast<int>(i);
            return -1;
        }();
        s.set = *s.standing != 0 && row >= 0;
        if (s.set) SendDlgItemMessage(screen, kStandingList, LB_SETCURSEL, static_cast<WPARAM>(row));
        const std::string word = Text(role ? kRoleWord : kFactorWord, role ? "role" : "factor");
        std::string hint;
        // One hint at most, the first that applies: a subject without standings says so before
        // anything is said about a missing choice, and the warning comes last.
        if (s.choices.empty()) hint = Text(kNoStandingsHint);
        else if (s.mark == kTimingFactorMark && s.request.timingHint) hint = Text(kTimingHint);
        else if (!s.set) hint = FormatText(Text(kUnsetHint, "No standing is chosen for this %s."), word);
        else if (s.request.warning) hint = FormatText(Text(kWarningHint, "This %s holds half its weight or less."), word);
        SetDlgItemText(screen, kHintLine, hint);
        const bool locked = AnalysisReadOnly || (OpportunityRights() & kMayChangeOpportunities) == 0;
        if (locked) {
            EnableWindow(GetDlgItem(screen, IDOK), false);
            SendDlgItemMessage(screen, kCommentField, EM_SETREADONLY, 1);
        }
        // A computed factor's standing follows the schedule or the roles.
        if (locked || s.choices.empty() || Computed()) EnableWindow(GetDlgItem(screen, kStandingList), false);
        // The focus goes to Cancel whenever there is nothing to choose, nothing chosen yet, or no
        // permission to change it.
        if (locked || s.choices.empty() || Computed() || !s.set) SetFocus(GetDlgItem(screen, IDCANCEL));
        return 0;
    }
    if (message == WM_COMMAND) {
        const int control = LOWORD(wParam), code = HIWORD(wParam);
        if (control == kStandingList && code == LBN_SETFOCUS && Computed()) {
            SetFocus(GetDlgItem(screen, IDCANCEL));
            ShowInfoMessage(s.mark == kTimingFactorMark ? kTimingInfo : kRolesInfo);
            return 0;
        }
        // A role's people: what is stored there counts as a change of this screen,
        // and a contact action chosen there ends it with the choice saved.
        if (control == kStandingContacts && code == BN_CLICKED && s.request.kind == kRoleLinkKind) {
            int32_t command = 0;
            if (RunRoleContactsDialog(screen, s.request.subject, &command) == 1) {
                s.stored = true;
                SetDlgItemText(screen, IDCANCEL, Text(kCloseCaption, "Close"));
            }
            if (command != 0) {
                s.command = command;
                // A disabled OK button marks a locked screen, and then the choice isn't taken
                // over.
                if (IsWindowEnabled(GetDlgItem(screen, IDOK))) SaveStandingChoice(screen);
                PvEndScreen(s.screen, s.stored ? 1 : 0);
            }
            return 0;
        }
        // A double click acts as OK and is held to the same conditions.
        if (control == kStandingList && code == LBN_DBLCLK && !Computed() && IsWindowEnabled(GetDlgItem(screen, IDOK))) {
            SaveStandingChoice(screen);
            PvEndScreen(s.screen, s.stored ? 1 : 0);
            return 0;
        }
        if ((control == IDOK || control == IDCANCEL) && code == BN_CLICKED) {
            // Cancel skips the save but can still end with 1 when contacts were stored from here.
            // The caller then gets back the standing and comment that the screen started with.
            if (control == IDOK) SaveStandingChoice(screen);
            PvEndScreen(s.screen, s.stored ? 1 : 0);
            return 0;
        }
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

}  // namespace

// Runs the standing screen for one factor or role. Returns 1 with standing and comment filled in,
// 0 with both left alone, or -1 if the screen couldn't be run. standing and comment must point to
// valid values; command may be null.
int RunStandingDialog(HWND owner, const StandingDialogRequest& request, int32_t* standing, std::string* comment,
                      int32_t* command)
{
    if (command) *command = 0;
    StandingScreen state;
    state.request = request;
    int32_t chosen = *standing;
    // A standing of 0 is looked up in the current opportunity's link. If that can't be read it
    // stays 0, and the screen opens without a selection.
    if (chosen == 0 && CurrentOpportunity()) {
        auto link = std::make_unique<OpportunityLinkRecord>();
        if (ReadLink(*CurrentOpportunity(), request.subject, request.kind, link.get(), kNoLock) == 0)
            chosen = OpportunityLinkFields::Standing(*link);
    }
    state.standing = &chosen;
    std::string text = *comment;
    state.comment = &text;
    // Kept and put back below, so that a standing screen opened inside another leaves the outer
    // one intact.
    StandingScreen* outer = standingScreen;
    standingScreen = &state;
    // Inside the analysis its read-only state holds; from elsewhere the status decides.
    if (const OpportunityRecord* o = CurrentOpportunity())
        AnalysisReadOnly = (analysis && AnalysisReadOnly) || IsClosedStatus(o->Opportunity_Status);
    StepRecord subject;
    // Only factors can be computed; a role with the same mark gets the ordinary help page.
    const bool computed = ReadSalesProcessRecord(kFactorRoleFile, request.subject, &subject) == 0 &&
                          request.kind == kFactorLinkKind &&
                          (subject.subKind == kTimingFactorMark || subject.subKind == kRolesFactorMark);
    // Pushed once and popped once below, also when the screen fails to load.
    PushHelpContext(computed ? 55037 : 55020);
    state.screen = PvLoadScreen(nullptr, kStandingScreen, owner, &StandingProc);
    // Stays -1 if the screen doesn't load, which the test below treats like a failed run.
    INT_PTR result = -1;
    if (state.screen) result = PvRunModal(state.screen);
    PopHelpContext();
    standingScreen = outer;
    if (result < 0) {
        ReportDialogCreateFailure();
        return -1;
    }
    // Handed over before the result is looked at, since an action can be chosen without any change
    // to store.
    if (command) *command = state.command;
    if (result != 1) return 0;
    *standing = chosen;
    *comment = text;
    return 1;
}

// Runs the analysis for the current opportunity. Returns 1 if it ended with OK or something was
// stored, 0 if not or if there is no opportunity, and -1 if the screen couldn't be run.
int RunOpportunityAnalysis(HWND owner, int32_t* command)
{
    if (command) *command = 0;
    OpportunityRecord* o = CurrentOpportunity();
    if (!o) return 0;
    // The role list is a list host, so its class has to exist before the screen that contains it
    // is loaded.
    if (!RegisterListHostClass()) {
        ReportDialogCreateFailure();
        return -1;
    }
    Analysis state;
    state.opportunity = o;
    AnalysisReadOnly = false;
    std::string title;
    if (IsClosedStatus(o->Opportunity_Status)) {
        AnalysisReadOnly = true;
        // The status picks its own text: status 2 takes text 3578 + 2 = 3580.
        title = FormatText(Text(kClosedTitleText, "Opportunity Analysis (%s)"), Text(3578 + o->Opportunity_Status).c_str());
    } else if (OpenDataFile(kEntryFile, 0, "", 0, Table(), 0) == 0) {
        auto entry = std::make_unique<EntryRecord>();
        EntryKey key = MakeEntryKey(RecordText(o->Client_Identification, 24).c_str(), 0);
        uint32_t length = sizeof *entry;
        // An open opportunity can be changed only if its client's entry, looked up with contact
        // number 0, can be read.
        AnalysisReadOnly = GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &length, &key, 0, kNoLock, Table()) != 0;
        CloseDataFile(kEntryFile, Table());
    } else {
        AnalysisReadOnly = true;
    }
    // Starts at the full weight, so that without a roles factor a role of weight 40 can earn 40
    // points. Setting it here also keeps the last opportunity's weight from carrying over.
    RolesFactorWeight = 100;
    Analysis* outer = analysis;
    // Must be in place before PvLoadScreen, as AnalysisProc passes everything to the default
    // procedure while it is null.
    analysis = &state;
    PushHelpContext(55019);
    state.screen = PvLoadScreen(nullptr, kAnalysisScreen, owner, &AnalysisProc);
    INT_PTR result = -1;
    if (state.screen) {
        if (!title.empty()) PvSetScreenTitle(state.screen, title);
        result = PvRunModal(state.screen);
    }
    PopHelpContext();
    // Locks go before the files are closed, and both only if WM_INITDIALOG managed to open them.
    if (state.filesOpen) {
        UnlockAllRecords(kOpportunityLinkFile);
        CloseAnalysisFiles();
    }
    if (state.warning) DeleteObject(state.warning);
    // Put back before either return, since state goes out of scope and the pointer must not be
    // left on it.
    analysis = outer;
    if (result < 0) {
        ReportDialogCreateFailure();
        return -1;
    }
    if (command) *command = state.command;
    return result == 1 ? 1 : 0;
}
