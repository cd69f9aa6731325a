#pragma once
// What the user does to opportunities from the Opportunities window: new, open,
// delete the marked rows, duplicate, update from the strategy, show the entry in
// the Address Book. Every operation checks the user's opportunity rights itself
// (menus and buttons only reflect them), works on the shared opportunity buffer,
// and releases the locks it took.

#include <cstdint>
#include <string>

#include "core/date_time.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

// Results of NewOpportunity besides 0 and a record-manager status.
inline constexpr int kNoCurrentEntry = -3;
inline constexpr int kDefaultEntryRefused = -5;
inline constexpr int kEntryAccessRefused = -6;
inline constexpr int kOutOfMemoryResult = -1;
inline constexpr int kRightRefused = -7;

// Texts the commands show.
inline constexpr int kNoEntrySelectedText = 33307;
inline constexpr int kEntryUnreadableText = 4004;
inline constexpr int kDefaultEntryText = 3844;
inline constexpr int kEntryAccessText = 3843;
inline constexpr int kOpportunityGoneText = 33960;
inline constexpr int kNotLeaderText = 3591;
inline constexpr int kDeleteQuestionText = 2464;
inline constexpr int kRowsRemovedText = 3666;
inline constexpr int kNoRightText = 3667;
inline constexpr int kEntryNotShownText = 6067;

// The Address Book row a new opportunity is made for.
struct EntryRowChoice {
    std::string entryId;
    uint16_t contactNumber = 0;
    std::string name;  // the row's display name
};
// The current entry's row (the current-entry source's list); false when none.
bool CurrentEntryRow(EntryRowChoice* row);

int NewOpportunity(HWND list);
int NewOpportunityFor(HWND list, const EntryRowChoice* row);
int EditOpportunity(HWND list);
int DeleteMarkedOpportunities(HWND list);
int DuplicateOpportunity(HWND list);
// Rows refreshed from their records; rows of opportunities gone are removed
// (message 3664's text). The number of rows removed.
int UpdateOpportunities(HWND list);
// 0 shown or nothing to show, 1 refused.
int ShowOpportunityEntry(HWND list);
// "Show contact" of a step action: the contact chosen on the step screens, else
// the opportunity's own entry.
int ShowStepActionEntry(HWND list);
// Puts the entry into the Address Book list and brings the Address Book forward.
int ShowEntryInAddressBook(const char* entryId, uint16_t contactNumber);

// The follow-up command a dialog asked for, and where it came from (1 a step, 2
// an analysis or role rating): set just before the command is posted.
extern int32_t PendingCommandSource;
// The follow-up command posting (the main frame's WM_COMMAND); tests look.
void PostFollowUpCommand(int32_t command, int32_t source);

// Screen 337: the warning before count marked opportunities go. 1 to go on.
int RunDeleteOpportunitiesWarning(HWND owner, int, int, int count);
// Screen 338, for a row another user holds: 3 skip the row, 4 try again, 0 end
// the whole update, 1 (OK) skip.
int AskOpportunityInUse(HWND owner, const char* entryText, const char* objective);

// For an opportunity not using a strategy: its dates (444) and its probability of
// close (445). 1 when the user confirmed a change.
int RunSalesStepsSummaryDialog(HWND owner, CalendarDate* start, CalendarDate* close, bool readOnly);
int RunOpportunityAnalysisDialog(HWND owner, int* percent);
// Commands 33341 (Sales Step Summary) and 33342 (Opportunity Analysis) for the
// current row: the two screens above for an opportunity not using a strategy,
// the sales steps' own otherwise. 1 when the opportunity changed.
int RunStepSummaryOrAnalysis(HWND list, int command);
