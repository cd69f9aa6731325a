#pragma once
// The Opportunity Analysis of the current opportunity that follows a strategy
// (screen 298): the strategy's factors with the standing the opportunity holds in
// each, its roles with their contacts and standings, and a bar with the
// resulting probability of close; and the standing dialog (screen 309) in which
// a standing and its comment are chosen. Everything chosen is written at once;
// the probability follows. The opportunity is the caller's, read and locked.

#include <cstdint>
#include <string>
#include <vector>

#include "data/opportunity_records.h"
#include "platform/ui/window_handle.h"

inline constexpr int kAnalysisScreen = 298;
inline constexpr int kStandingScreen = 309;
inline constexpr uint16_t kFactorLinkKind = 3;
inline constexpr uint16_t kRoleLinkKind = 4;

struct AnalysisFactorRow {
    std::string name;
    int32_t factor = 0;
    std::string standingText;
    int32_t standing = 0;
    int points = 0;
    int weight = 0;
    int halfWeight = 0;
    uint16_t mark = 0;
};
struct AnalysisRoleRow {
    std::string name;
    std::string contacts;
    std::string standingName;
    int points = 0;
    int maxPoints = 0;
    int32_t role = 0;
};
struct StandingChoice {
    int32_t standing = 0;
    std::string name;
    int value = 0;
};

// The factor rows, heaviest first and then by name; a roles factor sets
// RolesFactorWeight, which the role rows then use. Files: OpenAnalysisFiles.
std::vector<AnalysisFactorRow> LoadAnalysisFactors(const OpportunityRecord& opportunity);
std::vector<AnalysisRoleRow> LoadAnalysisRoles(const OpportunityRecord& opportunity);
// A factor holding no more than half its weight is flagged.
inline bool FactorRowWarns(const AnalysisFactorRow& row) { return row.halfWeight >= row.points; }
// "points\weight" as the lists show it.
std::string AnalysisPointsText(int points, int weight);

// The standings a factor (kind 3) or role (kind 4) can hold, highest value first.
std::vector<StandingChoice> LoadStandingChoices(uint16_t kind, int32_t subject);
// The comment the opportunity keeps for the factor or role (empty when none).
std::string AnalysisComment(const OpportunityRecord& opportunity, uint16_t kind, int32_t subject);
// Stores the standing (0 keeps the one held) and comment of a factor or role;
// a role's standing recomputes the roles factor. Refused (0) without the change
// right or while the analysis is read-only; 1 when written.
int StoreAnalysisStanding(const OpportunityRecord& opportunity, uint16_t kind, int32_t subject, int32_t standing,
                          const std::string& comment);
// The probability of close (0 to 100) now; stored with the opportunity when it
// changed.
int RefreshAnalysisProbability(OpportunityRecord* opportunity);

// Screen 298: 1 when something was stored or on OK, 0 on Cancel, -1 when the
// screen could not be made. *command a follow-up command (0 for none).
int RunOpportunityAnalysis(HWND owner, int32_t* command);
// Screen 309 for a factor (kind 3) or role (kind 4): 1 when something is to be
// stored (*standing, 0 for a computed factor, and *comment), else 0; -1 when the
// screen could not be made.
struct StandingDialogRequest {
    uint16_t kind = kFactorLinkKind;
    int32_t subject = 0;
    bool warning = false;
    bool timingHint = false;
    bool noContacts = true;
};
int RunStandingDialog(HWND owner, const StandingDialogRequest& request, int32_t* standing, std::string* comment,
                      int32_t* command);
