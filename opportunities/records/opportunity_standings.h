#pragma once
// The standings of a factor (kind 6) or a role (kind 7): records of the standings
// file linked from their factor or role through the standing links. A built-in
// standing keeps its name (flag 1) or its value (flag 2) and is never deleted; a
// factor with built-in flag 1 takes no new standing. Every change is refused
// while an opportunity's strategy holds the factor or role. The files 16, 22,
// 23, 24 and 25 must be open.

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint16_t kFactorStandingKind = 6;
inline constexpr uint16_t kRoleStandingKind = 7;

struct StandingRow {
    std::string name;
    int32_t number = 0;
    int32_t value = 0;
    uint16_t builtIn = 0;
};

// The standings of the factor or role, highest value first. A link whose
// standing is gone (not found) is deleted; one that cannot be read for another
// reason stays and is left out. 0, or the status of the walk.
int LoadStandings(int32_t owner, uint16_t kind, std::vector<StandingRow>* rows);

// Each answers 0, or the number of the message that refuses the change (shown
// by the caller): the in-use message 3333, the standing screen's 2708 and 2724,
// 3303 for a built-in standing, 3667 without the right; -1 when a record could
// not be read or written.
inline constexpr int kInUseMessage = 3333;
inline constexpr int kBuiltInStandingMessage = 3303;
inline constexpr int kNoSetupRightMessage = 3667;
int AddStanding(int32_t owner, uint16_t kind, const std::string& name, int value, int32_t* number);
int EditStanding(int32_t owner, uint16_t kind, int32_t number, const std::string& name, int value);
int DeleteStanding(int32_t owner, uint16_t kind, int32_t number);

// What the logged-in user may do with the sales library: flags 1 read, 2 add,
// 4 change, 8 delete (the word of the user's record set on the Security page).
unsigned SalesLibraryRights();
