#pragma once
// The texts of an opportunity's fields as the detail printout and the list graph
// show them, and the graph of the Opportunities list (its values and counts).

#include <string>

#include "data/opportunity_records.h"

// Status 0, 2, 3, 4, 5: texts 2921 to 2925; Updated (1) an empty text.
std::string GetOpportunityStatusText(const OpportunityRecord& record);
// 0: text 2471; -1: "(not using a strategy)"; else the strategy's name (2471 when
// it cannot be read). File 19 must be open.
std::string GetOpportunityStrategyText(const OpportunityRecord& record);
// The single-user team: text 3764; else the team's name, text 3326 without one.
// File 15 must be open.
std::string GetOpportunitySalesTeamText(const OpportunityRecord& record);
// The leader's name as a member of the opportunity's team, else his user id.
std::string GetOpportunityLeaderText(const OpportunityRecord& record);

// Gives the list graph the Opportunities window's fields.
void InstallOpportunityGraph();
