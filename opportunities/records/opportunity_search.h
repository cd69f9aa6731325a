#pragma once
// The searches of the Opportunities window: the criteria a search screen fills,
// the test of one opportunity against them, and the run of a search over the
// list (within it) or over the file (new list, or added to the list). The screens
// themselves come with the searches' own library; until it installs them every
// search is greyed, its reason the missing screen.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "data/opportunity_records.h"
#include "platform/ui/window_handle.h"

// Kinds of a search.
enum OpportunitySearchKind : int {
    kSearchAll = 1, kSearchEntryName = 2, kSearchRating = 3, kSearchObjective = 4, kSearchStrategy = 5,
    kSearchTeam = 6, kSearchCloseDate = 7, kSearchAmount = 8, kSearchLeader = 9, kSearchReason = 10,
    kSearchFieldValues = 11,
};
// Status bits of the criteria: 0x01 New, 0x04 Updated and In Progress, 0x08 Won,
// 0x10 Lost, 0x20 Abandoned.
inline constexpr int kSearchStatusNew = 0x01;
inline constexpr int kSearchStatusWorking = 0x04;
inline constexpr int kSearchStatusWon = 0x08;
inline constexpr int kSearchStatusLost = 0x10;
inline constexpr int kSearchStatusAbandoned = 0x20;
// Scopes: 0 add to the list, 1 within the list, 2 a new list.
inline constexpr int kScopeAddToList = 0;
inline constexpr int kScopeWithinList = 1;
inline constexpr int kScopeNewList = 2;

struct OpportunitySearchCriteria {
    int listEmpty = 0;
    int rowsMarked = 0;
    int kind = kSearchAll;
    int statusBits = 5;
    int scope = kScopeNewList;
    std::string text;           // kinds 2, 3, 4 (begins with), 9 (equal)
    int32_t number = 0;         // kinds 5, 6, 10
    CalendarDate from{}, to{};  // kind 7
    bool fromAmountGiven = false, toAmountGiven = false;  // kind 8
    double fromAmount = 0, toAmount = 0;
    // Kind 11: the opportunity's own field values against the entry criteria.
    std::function<bool(const char* id, uint16_t number)> fieldValuesMatch;
};

// 1 when the opportunity matches the criteria (and the user may see it), else 0.
int OpportunityMatchesSearch(const OpportunityRecord& record, const OpportunitySearchCriteria& criteria);

// The screen of a search command: 1 when the user ran it, with the criteria
// filled. None installed: the searches are greyed.
using OpportunitySearchScreen = std::function<int(HWND owner, int command, OpportunitySearchCriteria* criteria)>;
// kindsWithout: the kinds the screen does not handle yet; their commands stay greyed.
void SetOpportunitySearchScreen(OpportunitySearchScreen screen, std::vector<int> kindsWithout = {});
// With a command: whether that command's search has a screen.
bool HasOpportunitySearchScreen(int command = 0);
// The search kind of a search command; 0 for any other command.
int OpportunitySearchKindOf(int command);

// Runs the command's search screen and then the search over the list or the
// file; the document's filter becomes "Opportunity Search" through the hook
// below. 0.
int RunOpportunitySearch(HWND list, int command);
// The same without a screen, for criteria already filled (the tests' way in).
int RunOpportunitySearchWith(HWND list, const OpportunitySearchCriteria& criteria);
// Called after a search filled the list.
void SetOpportunitySearchDoneHook(std::function<void(HWND list)> hook);
