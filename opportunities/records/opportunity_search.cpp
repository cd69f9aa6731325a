/*
 * Searches the opportunities and puts the result in a list window. A menu command is turned into a
 * search kind, the installed screen fills in the criteria, and RunOpportunitySearchWith then
 * either thins out the rows already listed or walks the whole opportunity file, as the scope says.
 * Both ways read into the shared opportunity buffer and ask OpportunityMatchesSearch about it, so
 * the buffer's former content is lost. A screen must be installed before RunOpportunitySearch does
 * anything, while RunOpportunitySearchWith can be called directly with ready criteria. The last
 * scope used is remembered between searches.
 */
#include "opportunities/records/opportunity_search.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/amounts.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "framework/list_busy.h"
#include "framework/list_window.h"
#include "opportunities/records/opportunity_list.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/sales_teams.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kOutOfMemory = 33271;

OpportunitySearchScreen searchScreen;
std::vector<int> kindsWithoutScreen;
std::function<void(HWND)> searchDone;
int rememberedScope = kScopeNewList;

struct CommandKind {
    int command, kind;
};
constexpr CommandKind kCommandKinds[] = {
    {10401, kSearchAll},      {33352, kSearchEntryName}, {10274, kSearchObjective}, {10272, kSearchRating},
    {10276, kSearchStrategy}, {10277, kSearchTeam},      {10285, kSearchLeader},    {10288, kSearchReason},
    {10271, kSearchCloseDate}, {10273, kSearchAmount},   {10286, kSearchFieldValues},
};

// Compares only as many characters as were typed: "Ac" is held against the first two of "Acme". An
// empty search text matches every value, even an empty one.
bool BeginsWith(const std::string& value, const std::string& text)
{
    return text.empty() || CollateCompareN(value.c_str(), text.c_str(), static_cast<int>(text.size())) == 0;
}

// An opportunity without a client, or whose entry cannot be read, gives an empty name and so
// matches only an empty search text. The read goes to the entry file and leaves the opportunity
// buffer alone.
std::string ClientName(const OpportunityRecord& record)
{
    const std::string id = RecordText(record.Client_Identification, 24);
    if (id.empty()) return {};
    auto entry = std::make_unique<EntryRecord>();
    EntryKey key = MakeEntryKey(id.c_str(), record.Client_Contact_Number);
    uint32_t length = sizeof *entry;
    if (GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &length, &key, 0, kNoLock, MainFileTable()) != 0) return {};
    char name[325] = {};
    FormatEntryName(entry.get(), name, 0);
    return name;
}

// Updated and In Progress share the working bit, so a search cannot ask for one without the other.
// With no bits set nothing matches.
bool StatusMatches(int status, int bits)
{
    switch (status) {
    case kOpportunityNew: return bits & kSearchStatusNew;
    case kOpportunityUpdated:
    case kOpportunityInProgress: return bits & kSearchStatusWorking;
    case kOpportunityWon: return bits & kSearchStatusWon;
    case kOpportunityLost: return bits & kSearchStatusLost;
    case kOpportunityAbandoned: return bits & kSearchStatusAbandoned;
    default: return false;
    }
}

// A blank from is 0 and a blank to the from, as the amount screen stores them.
bool AmountMatches(double amount, const OpportunitySearchCriteria& c)
{
    // CompareAmountRange gets both ends by address and may rewrite them, so the test must come
    // after it. Both ends are included: 100 to 500 takes in 100 and 500.
    double from = c.fromAmountGiven ? c.fromAmount : BlankAmount;
    double to = c.toAmountGiven ? c.toAmount : BlankAmount;
    CompareAmountRange(&from, &to, true);
    return from <= amount && amount <= to;
}

// An opportunity is identified by its identification and contact number together; neither is
// enough alone. The whole list is walked for each call, so the caller asks only about records that
// already match.
bool IsListed(const OpportunityRecord& record)
{
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (const OpportunityListItem* row = OpportunityRow(node);
            row && CollateCompare(row->identification, RecordText(record.Opportunity_Identification, 24).c_str()) == 0 &&
            row->contactNumber == record.Opportunity_Contact_Number)
            return true;
    return false;
}

}  // namespace

int OpportunityMatchesSearch(const OpportunityRecord& r, const OpportunitySearchCriteria& c)
{
    // Status and visibility are tested before the kind, so they also bind a search for all, and
    // records that fail here cost no read of the entry file or option file.
    if (!StatusMatches(r.Opportunity_Status, c.statusBits)) return 0;
    if (!IsOpportunityVisible(CurrentUserId, r.Opportunity_Team_Identification, r.Opportunity_Leader)) return 0;
    switch (c.kind) {
    case kSearchAll: return 1;
    case kSearchEntryName: return BeginsWith(ClientName(r), c.text);
    case kSearchRating:
        return BeginsWith(GetProbabilityRangeName(r.Opportunity_Probability_Of_Close, r.Opportunity_Status, r.long98)
                              .substr(0, 79),
                          c.text);
    case kSearchObjective: return BeginsWith(RecordText(r.Opportunity_Objective, 254), c.text);
    case kSearchStrategy: return r.long98 == c.number;
    case kSearchTeam: return r.Opportunity_Team_Identification == static_cast<uint16_t>(c.number);
    case kSearchCloseDate:
        // Both dates belong to the range. dateValues[2] is the date the list shows in its close
        // date column.
        return CompareDates(r.dateValues[2], c.from) >= 0 && CompareDates(r.dateValues[2], c.to) <= 0;
    case kSearchAmount:
        return AmountMatches(r.Opportunity_Status == kOpportunityWon ? r.Opportunity_Actual_Revenue : r.Opportunity_Forecast,
                             c);
    case kSearchLeader: return CollateCompare(RecordText(r.Opportunity_Leader, kOwnerFieldSize).c_str(), c.text.c_str()) == 0;
    case kSearchReason: return r.Opportunity_Reason_Identification == c.number;
    case kSearchFieldValues:
        // Without an installed matcher the search finds nothing, since calling an empty
        // std::function would throw.
        return c.fieldValuesMatch &&
               c.fieldValuesMatch(RecordText(r.Opportunity_Identification, 24).c_str(), r.Opportunity_Contact_Number);
    default: return 0;
    }
}

// Replaces the screen and its list of unsupported kinds together, so the list always describes the
// screen in use. An empty screen turns the searches off.
void SetOpportunitySearchScreen(OpportunitySearchScreen screen, std::vector<int> kindsWithout)
{
    searchScreen = std::move(screen);
    kindsWithoutScreen = std::move(kindsWithout);
}
bool HasOpportunitySearchScreen(int command)
{
    if (!searchScreen) return false;
    const int kind = OpportunitySearchKindOf(command);
    for (int without : kindsWithoutScreen)
        if (kind == without) return false;
    return true;
}
void SetOpportunitySearchDoneHook(std::function<void(HWND list)> hook) { searchDone = std::move(hook); }

// 0 means the command is no search, so no kind in the table may have that value.
int OpportunitySearchKindOf(int command)
{
    for (const CommandKind& entry : kCommandKinds)
        if (entry.command == command) return entry.kind;
    return 0;
}

// The result is 0 on every path, whether the search ran, was cancelled or could not start.
int RunOpportunitySearch(HWND list, int command)
{
    const int kind = OpportunitySearchKindOf(command);
    ListWindowData* window = GetListWindowData(list);
    if (!kind || !HasOpportunitySearchScreen(command) || !window) return 0;
    OpportunitySearchCriteria criteria;
    criteria.kind = kind;
    {
        // The window's list is loaded only to look at it. The push and the pop must stay paired
        // with no return between them, or the caller's own list would not come back.
        PushItemList();
        LoadListWindowList(list);
        const bool empty = GetItemCount() == 0;
        criteria.listEmpty = empty ? 1 : 0;
        // Searching within an empty list could find nothing, so that remembered scope gives way to
        // a new list: the screen opens with kScopeNewList although kScopeWithinList was used last.
        criteria.scope = empty && rememberedScope == kScopeWithinList ? kScopeNewList : rememberedScope;
        if (!empty)
            for (ItemNode* node = GetFirstItem(); node; node = node->next)
                if (node->flags & kItemMarked) criteria.rowsMarked = 1;
        PopItemList();
    }
    // Any answer but 1 leaves both the list and the remembered scope as they were. The screen may
    // change the scope, which is why it is stored only afterwards.
    if (searchScreen(GetParent(list), command, &criteria) != 1) return 0;
    rememberedScope = criteria.scope;
    return RunOpportunitySearchWith(list, criteria);
}

int RunOpportunitySearchWith(HWND list, const OpportunitySearchCriteria& criteria)
{
    OpportunityRecord* record = CurrentOpportunity();
    if (!record || !GetListWindowData(list)) return 0;
    HWND owner = GetParent(list);
    OpportunityListRun run(list);
    if (!run.ok) return 0;
    ItemNode* lastAdded = nullptr;
    if (criteria.scope == kScopeWithinList) BeginBusy(owner, {}, 50, 2);
    else BeginSortBusy(owner);
    if (criteria.scope == kScopeWithinList) {
        // Once any row is marked, only marked rows can stay. With 10 rows, 3 of them marked and 2
        // of those matching, 2 remain. The marks are counted here again rather than taken from
        // criteria.rowsMarked.
        bool anyMarked = false;
        for (ItemNode* node = GetFirstItem(); node; node = node->next) anyMarked |= (node->flags & kItemMarked) != 0;
        int count = 0;
        for (ItemNode* node = GetFirstItem(); node;) {
            // Fetched first because the node may be removed before the loop moves on.
            ItemNode* next = node->next;
            if (count++ % 30 == 0) ShowLoadingDots(list, true);
            // Stopping here keeps the rows not yet examined, along with those that matched.
            if (StepBusy(list)) break;
            const OpportunityListItem* row = OpportunityRow(node);
            bool keep = false;
            if (row && (!anyMarked || (node->flags & kItemMarked))) {
                // The key is the 24 bytes of the identification followed by the 2 of the contact
                // number, with no gap. The record is read afresh, so the test sees the stored
                // values and not the row's; a row whose record cannot be read is dropped.
                char key[26] = {};
                std::memcpy(key, row->identification, 24);
                std::memcpy(key + 24, &row->contactNumber, 2);
                uint32_t length = sizeof *record;
                keep = GetRecord(rm::kGetEqual, kOpportunityFile, record, &length, key, 1, kNoLock, MainFileTable()) == 0 &&
                       OpportunityMatchesSearch(*record, criteria);
            }
            if (!keep) RemoveOpportunityNode(run.window, node);
            node = next;
        }
    } else {
        if (criteria.scope == kScopeNewList) {
            FreeItemList();
            // Both pointers would otherwise refer to nodes that were just freed.
            run.window->current = nullptr;
            run.window->topNode = nullptr;
        }
        uint32_t length = sizeof *record;
        int count = 0;
        for (int s = StepFirstRecord(kOpportunityFile, record, &length, MainFileTable()); s == 0;
             s = StepNextRecord(kOpportunityFile, record, &length, MainFileTable()), ++count) {
            // Restored on every pass, before any continue, so the next step is again offered the
            // full buffer size.
            length = sizeof *record;
            if (count % 30 == 0) ShowLoadingDots(list, true);
            if (StepBusy(list)) break;
            if (!OpportunityMatchesSearch(*record, criteria)) continue;
            // Only adding to a list can meet a row that is already there, so a new list skips this
            // walk.
            if (criteria.scope == kScopeAddToList && IsListed(*record)) continue;
            // Must happen before the next step, because the row takes its position from where the
            // file stands now.
            ItemNode* node = AppendOpportunityItem(MakeOpportunityListItem());
            if (!node) {
                // The rows added so far stay, and the code after the loop still sorts them and
                // ends the busy state.
                ShowMessage(kOutOfMemory, 2);
                break;
            }
            lastAdded = node;
        }
    }
    EndBusy(owner);
    SortItemList(&CompareOpportunityItems);
    // The last row added becomes current, found by its node and not its place, since sorting has
    // moved it. If nothing was added, an add to the list keeps the current row when there is one;
    // the other scopes go to the first row, or to null in an empty list.
    if (lastAdded) run.window->current = lastAdded;
    else if (!run.window->current || criteria.scope != kScopeAddToList) run.window->current = GetFirstItem();
    // The rows are the search's now, not a filter's: an edit keeps each one.
    SetListedStatusMask(list, kMaskAll);
    // Called last, when the rows are sorted and the current row and status mask are set.
    if (searchDone) searchDone(list);
    return 0;
}
