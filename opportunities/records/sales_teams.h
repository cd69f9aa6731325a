#pragma once
// Sales teams as the opportunities read them (data file 15, kept by the
// administrator's team set-up): a team's name, whether a user may see an
// opportunity, the members of a team and the team chooser (screen 322).
//
// Team value of an opportunity: 0 everybody's, kSingleUserTeam its leader's
// alone, any other a team of file 15.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/window_handle.h"

inline constexpr uint16_t kSingleUserTeam = 0xFFFF;
inline constexpr uint16_t kTeamRecordKind = 1;
inline constexpr uint16_t kMemberRecordKind = 2;
inline constexpr int kTeamChooserScreen = 322;
inline constexpr int kTeamList = 102;
inline constexpr int kTeamMemberList = 104;
inline constexpr int kSingleUserTeamText = 3764;
inline constexpr int kLeaderMarkText = 3290;
inline constexpr int kSalesTeamFileText = 2658;
inline constexpr int kSingleUserNameText = 42036;

struct SalesTeamMember {
    uint16_t team = 0;
    uint16_t number = 0;
    std::string userId;
    std::string display;
    bool leader = false;
};

// The team's name (at most 79 characters) into name. Team kSingleUserTeam: text
// 42036 with the owner, status 0, file 15 untouched. Otherwise file 15 is opened
// for the read: the read's status (the name empty when not found), or the open's
// status after reporting it (name unchanged).
int GetSalesTeamName(uint16_t team, const char* owner, std::string* name);

// 1 when the user may see an opportunity of this team and leader, else 0. File 15
// must be open (the function never opens it).
int IsOpportunityVisible(const char* userId, uint16_t team, const char* leader);

// True for the administrator "MASTER" (collation order).
bool IsMasterUser(const char* userId);
// Whether the logged-in user is the leader (exactly) or "MASTER": the user who may
// change an opportunity's status, team, leader and strategy.
bool IsPrivilegedForLeader(const char* leader);

// The teams of file 15 in key order {number, name}; the members of one team in
// member order. File 15 must be open. 0, 4 and 9 end a read quietly; another
// status is answered in *status (0 otherwise).
struct SalesTeam {
    uint16_t number = 0;
    std::string name;
};
std::vector<SalesTeam> ReadSalesTeams(int* status = nullptr);
std::vector<SalesTeamMember> ReadTeamMembers(uint16_t team, int* status = nullptr);
// Whether file 15 holds the team record.
bool SalesTeamExists(uint16_t team);

// The team chooser: the incoming *team selects the first row; on OK *team holds
// the chosen team (kSingleUserTeam for the single-user row, offered only with
// offerSingleUser) and *leaderMember the member number of its leader (0 none).
// Cancel sets both to 0. Non-zero when a team was confirmed.
int ChooseSalesTeam(HWND owner, int32_t* team, int32_t* leaderMember, bool offerSingleUser);
