#pragma once
// The opportunity module's two lookup tables in the option file (file 27): the
// named probability ranges (kind 9) and the reasons why opportunities are won,
// lost or abandoned (kinds 10 to 12). Only MASTER changes them: the operations
// here refuse anybody else. Files: those of OpenOpportunityPageFiles.

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint16_t kProbabilityRangeKind = 9;
inline constexpr uint16_t kWonReasonKind = 10;
inline constexpr uint16_t kLostReasonKind = 11;
inline constexpr uint16_t kAbandonedReasonKind = 12;
inline constexpr uint16_t kBuiltInOrigin = 3;

// Messages the operations answer with (0: done).
inline constexpr int kBlankNameText = 2708;
inline constexpr int kBoundsReversedText = 3301;
inline constexpr int kBuiltInText = 3303;
inline constexpr int kReasonInUseText = 3335;
inline constexpr int kCoverageGapText = 3673;
inline constexpr int kCoverageOverlapText = 3674;
inline constexpr int kDuplicateReasonText = 3846;
inline constexpr int kDuplicateRangeText = 3848;
inline constexpr int kOnlyMasterText = 3833;

struct OpportunityOption {
    int32_t id = 0;
    uint16_t kind = kProbabilityRangeKind;
    uint16_t origin = 0;
    int low = 0, high = 0;
    std::string name;
};

int OpenOpportunityPageFiles();
void CloseOpportunityPageFiles();

// The ranges, by low bound and then high bound from the highest down, then by
// name; or the reasons, abandoned, lost, won, each by name.
std::vector<OpportunityOption> LoadProbabilityRanges();
std::vector<OpportunityOption> LoadOpportunityReasons();
// 0 when every whole percent lies in exactly one range, 2 as soon as one lies in
// two, else 1 (a percent lies in none).
int CheckProbabilityCoverage(const std::vector<OpportunityOption>& ranges);
// Whether an opportunity gives this reason.
bool IsReasonInUse(int32_t id);

// Adds (id 0) or changes a range or reason after the checks the screens make:
// a blank name, reversed bounds, the same name twice; a built-in range keeps its
// low bound and a reason in use its kind. 0 when written (the id is filled in),
// else the number of the message that says why not (or the record manager's
// status when the record cannot be read or written).
int SaveOpportunityOption(OpportunityOption* option);
// Deletes a range or reason: a built-in range and a reason in use stay. 0 when
// deleted, else the message number or the record manager's status.
int DeleteOpportunityOption(int32_t id);
