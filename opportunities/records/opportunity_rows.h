#pragma once
// The rows of the Opportunities list: one OpportunityListItem per opportunity the
// user may see, built from the shared opportunity buffer, with its sort order,
// its cell texts and the small services around it (the rights word, the list
// options, the rating name, the status texts, the running dots of the status
// line).

#include <cstdint>
#include <string>

#include "core/date_time.h"
#include "data/opportunity_records.h"
#include "framework/item_list.h"

enum OpportunityStatus : uint16_t {
    kOpportunityNew = 0,
    kOpportunityUpdated = 1,
    kOpportunityInProgress = 2,
    kOpportunityWon = 3,
    kOpportunityLost = 4,
    kOpportunityAbandoned = 5,
};
inline bool IsClosedStatus(int status) { return status >= kOpportunityWon && status <= kOpportunityAbandoned; }

// Status masks of the filters: bit n selects status n.
inline constexpr int kMaskAll = 63;
inline constexpr int kMaskUpdated = 2;
inline constexpr int kMaskMyWorking = 7;

// Strategy numbers besides a real strategy.
inline constexpr int32_t kNoStrategyChosen = 0;
inline constexpr int32_t kNotUsingStrategy = -1;

// Flags of the user's opportunity rights word.
inline constexpr unsigned kMayOpenOpportunities = 1;
inline constexpr unsigned kMayAddOpportunities = 2;
inline constexpr unsigned kMayChangeOpportunities = 4;
inline constexpr unsigned kMayDeleteOpportunities = 8;

inline constexpr int kOpportunityColumnCount = 6;
// The kind of a competitor's link in file 26.
inline constexpr uint16_t kCompetitorLinkKind = 8;

#pragma pack(push, 1)
struct OpportunityListItem {
    char identification[24];
    uint16_t contactNumber;
    char entryId[24];
    uint16_t entryContactNumber;
    char competitorId[24];
    uint16_t competitorContactNumber;
    uint32_t position;
    char leader[12];
    int32_t strategy;
    uint16_t team;
    uint16_t status;
    char entryText[80];
    char objective[254];
    int32_t reason;
    uint16_t probability;
    char rating[21];
    double cost;
    double revenue;
    CalendarDate dates[4];
};
#pragma pack(pop)

// The user's opportunity rights word (the user record's word at 1098).
unsigned OpportunityRights();

// The list options for a rights word: 0x611; 0x653 with the add right; 0x24 more
// with the delete right.
uint32_t OpportunityListOptions(unsigned rights);

// The opportunity buffer's identity as text.
std::string RecordText(const char* field, size_t size);

// A new row from the opportunity buffer (null when out of memory); its record
// position is file 16's current one.
OpportunityListItem* MakeOpportunityListItem();
// The same for a given record and position (the tests' way in).
OpportunityListItem* MakeOpportunityListItemFrom(const OpportunityRecord& record, uint32_t position);
// Appends the row with its entry text as the node's name (the row freed when it
// cannot be); flags are the node's marks.
ItemNode* AppendOpportunityItem(OpportunityListItem* item, uint8_t flags = 0);
inline const OpportunityListItem* OpportunityRow(const ItemNode* node)
{
    return node ? static_cast<const OpportunityListItem*>(node->data) : nullptr;
}

// The list's compare: by the sort column, then the following ones, then the
// higher record position first.
int CompareOpportunityItems(const ItemNode* a, const ItemNode* b);

// Texts of a row's cell (0 status, 1 entry, 2 objective, 3 rating, 4 revenue,
// 5 close date: none for a New row or a date without a year).
std::string OpportunityCellText(const OpportunityListItem& row, int column);
// The status's own text (34595 ...); empty outside 0..5.
std::string OpportunityStatusText(int status);
int GetOpportunityColumnText(const ItemNode* node, const char* text, int length, int phase);

// The rating of a probability for the opportunity buffer's status and strategy:
// text 3337 for a New opportunity or one without a strategy, 3272 outside 0..100
// or when no range of file 27 holds it, else the range's name.
std::string GetProbabilityRangeName(int percent);
std::string GetProbabilityRangeName(int percent, int status, int32_t strategy);

// The dots of the status line: 1 to 12, one more at each call, then 1 again; the
// text 5913 (loading) or 2655 (updating) with them.
std::string NextLoadingDotsText(bool loading);
void ResetLoadingDots();
