/*
 * Turns opportunities into texts for the list graph and the detail printout. The graph gets two
 * functions through a seam: one names the values a field can take, the other goes through the
 * listed rows, reads each record and counts the text of the chosen field. User-defined fields are
 * counted from the row's key without that read. The text functions look up strategies, teams and
 * members at each call, so the files they read must be open.
 */
#include "opportunities/records/opportunity_graph.h"

#include <cstring>
#include <memory>

#include "core/collation.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "framework/base_documents.h"
#include "framework/list_window.h"
#include "opportunities/records/opportunity_reports.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_search_screens.h"
#include "opportunities/records/sales_teams.h"
#include "printing/list_graph.h"

namespace {

constexpr int kFirstChoiceText = 2471, kNoReasonText = 3298, kNoTeamText = 3326, kNotUsingStrategyText = 32856;

std::vector<std::string> GraphValues(int method)
{
    if (method == kGraphOpportunityStatus) {
        std::vector<std::string> values;
        const char* fallbacks[] = {"New", "In Progress", "Won", "Lost", "Abandoned"};
        for (int i = 0; i < 5; ++i) values.push_back(Text(2921 + i, fallbacks[i]));
        return values;
    }
    constexpr int kKinds[] = {kSearchRating, kSearchStrategy, kSearchTeam, kSearchLeader, kSearchReason};
    // The methods from the range on must be numbered in the order of this table, as the distance
    // from the first picks the kind: the strategy method, one further, gives index 1. Others, the
    // objective among them, get an empty list.
    const int index = method - kGraphOpportunityRange;
    if (index < 0 || index >= 5) return {};
    std::vector<std::string> values;
    for (const OpportunityChoice& choice : OpportunityChoices(kKinds[index])) values.push_back(choice.text);
    return values;
}

std::string GraphValue(int method, const OpportunityRecord& r)
{
    switch (method) {
    case kGraphOpportunityStatus: return GetOpportunityStatusText(r);
    case kGraphOpportunityRange: return GetOpportunityRangeName(r);
    case kGraphOpportunityStrategy: return GetOpportunityStrategyText(r);
    case kGraphOpportunityTeam: return GetOpportunitySalesTeamText(r);
    case kGraphOpportunityLeader: return GetOpportunityLeaderText(r);
    case kGraphOpportunityReason: {
        // Only a won, lost or abandoned opportunity has a reason to count; an earlier status gives
        // an empty text.
        if (r.Opportunity_Status < kOpportunityWon || r.Opportunity_Status > kOpportunityAbandoned) return {};
        const std::string name = GetOpportunityReasonName(r);
        // A missing reason is counted under text 2471, the one also given for an opportunity with
        // no strategy chosen.
        return name == Text(kNoReasonText, "(no reason)") ? Text(kFirstChoiceText, "(choose a strategy)") : name;
    }
    case kGraphOpportunityObjective: return RecordText(r.Opportunity_Objective, sizeof r.Opportunity_Objective);
    default: return {};
    }
}

void CountListed(HWND list, GraphRequest* request)
{
    // The list is loaded into a pushed item list, so the caller's own list is back after the pop.
    PushItemList();
    LoadListWindowList(list);
    // Marks narrow the count: with 3 of 10 rows marked those 3 are counted, with none marked all
    // 10. This needs a full pass first, since a mark may stand on the last row.
    bool anyMarked = false;
    for (ItemNode* node = GetFirstItem(); node; node = node->next) anyMarked |= (node->flags & kItemMarked) != 0;
    auto record = std::make_unique<OpportunityRecord>();
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
        const OpportunityListItem* row = OpportunityRow(node);
        if (!row || (anyMarked && !(node->flags & kItemMarked))) continue;
        // The opportunity's own values of a user-defined field need no read of it.
        if (request->method == kGraphOpportunityFieldValues) {
            CountGraphFieldValues(request, RecordText(row->identification, 24), row->contactNumber);
            continue;
        }
        // The key is the 24 bytes of the identification followed by the 2 bytes of the contact
        // number, as they lie in memory. A row whose record cannot be read is left out of the
        // count.
        char key[26] = {};
        std::memcpy(key, row->identification, 24);
        std::memcpy(key + 24, &row->contactNumber, 2);
        uint32_t length = sizeof *record;
        if (GetRecord(rm::kGetEqual, kOpportunityFile, record.get(), &length, key, 1, kNoLock, MainFileTable()) == 0)
            CountGraphValue(request, GraphValue(request->method, *record));
    }
    PopItemList();
}

}  // namespace

std::string GetOpportunityStatusText(const OpportunityRecord& r)
{
    const char* fallbacks[] = {"New", "", "In Progress", "Won", "Lost", "Abandoned"};
    // The text numbers have no place for status 1, so they cannot be had by adding the status to
    // 2921: In Progress is status 2 but text 2922.
    switch (r.Opportunity_Status) {
    case kOpportunityNew: return Text(2921, fallbacks[0]);
    case kOpportunityInProgress: return Text(2922, fallbacks[2]);
    case kOpportunityWon: return Text(2923, fallbacks[3]);
    case kOpportunityLost: return Text(2924, fallbacks[4]);
    case kOpportunityAbandoned: return Text(2925, fallbacks[5]);
    default: return {};
    }
}

std::string GetOpportunityStrategyText(const OpportunityRecord& r)
{
    const std::string first = Text(kFirstChoiceText, "(choose a strategy)");
    if (r.long98 == kNoStrategyChosen) return first;
    if (r.long98 == kNotUsingStrategy) {
        const std::string without = ProgramString(kNotUsingStrategyText);
        return without.empty() ? "(not using a strategy)" : without;
    }
    auto strategy = std::make_unique<StrategyRecord>();
    // The special values had to be dealt with above: cast to unsigned, -1 would become 4294967295
    // and be looked up as a strategy's key.
    uint32_t key = static_cast<uint32_t>(r.long98);
    uint32_t length = sizeof *strategy;
    if (GetRecord(rm::kGetEqual, kStrategyFile, strategy.get(), &length, &key, 1, kNoLock, MainFileTable()) != 0)
        return first;
    return RecordText(strategy->name, sizeof strategy->name);
}

std::string GetOpportunitySalesTeamText(const OpportunityRecord& r)
{
    if (r.Opportunity_Team_Identification == kSingleUserTeam) return Text(kSingleUserTeamText, "(Single user)");
    for (const SalesTeam& team : ReadSalesTeams())
        if (team.number == r.Opportunity_Team_Identification) return team.name;
    return Text(kNoTeamText, "(no team)");
}

std::string GetOpportunityLeaderText(const OpportunityRecord& r)
{
    const std::string leader = RecordText(r.Opportunity_Leader, kOwnerFieldSize);
    if (r.Opportunity_Team_Identification == kSingleUserTeam) return leader;
    // User ids are matched by collation, not byte by byte. A member without a display name is
    // shown by the id as the team has it, and a leader who is no longer in the team by the id in
    // the opportunity.
    for (const SalesTeamMember& member : ReadTeamMembers(r.Opportunity_Team_Identification))
        if (CollateCompare(member.userId.c_str(), leader.c_str()) == 0)
            return member.display.empty() ? member.userId : member.display;
    return leader;
}

void InstallOpportunityGraph() { SetOpportunityGraphSeam({&GraphValues, &CountListed}); }
