#pragma once
// The screens of the opportunity searches (330 text, 331 close dates, 333 a
// choice, 334 amounts) and the choices of a criterion kind, which the choice
// screen and the list graph's value lists show.

#include <cstdint>
#include <string>
#include <vector>

#include "opportunities/records/opportunity_search.h"
#include "platform/ui/window_handle.h"

inline constexpr int kTextSearchScreen = 330;
inline constexpr int kDateRangeSearchScreen = 331;
inline constexpr int kChoiceSearchScreen = 333;
inline constexpr int kAmountRangeSearchScreen = 334;

// One row of a chooser: its text and the number the criterion stores (a
// strategy, a team, a reason; for the leaders the member's place in the list).
// userId is a leader row's user.
struct OpportunityChoice {
    std::string text;
    int32_t number = 0;
    std::string userId;
};

// The choices of a criterion kind (3 ranges, 5 strategies, 6 teams, 9 leaders,
// 10 every reason of Won, Lost and Abandoned). For kind 9 *currentName receives
// the name the current user is listed under (his id when no team has members).
// Files 15, 19 and 27 must be open.
std::vector<OpportunityChoice> OpportunityChoices(int kind, std::string* currentName = nullptr);
// The reasons of one kind (10 Won, 11 Lost, 12 Abandoned), after text 2471 with 0.
std::vector<OpportunityChoice> OpportunityReasonChoices(int reasonKind);

// Fills a combo box (mode 1) or a list box (any other mode) with the choices of
// the kind, each row's item data its number. 1.
int FillOpportunityChoiceList(int kind, HWND window, int mode, std::string* currentName);
// Refills the choice screen's chooser with the reasons of kind 10, 11 or 12 and
// selects row 0; OK goes with an empty chooser.
void FillReasonChoices(HWND screen, int reasonKind);

// The screens: 1 when the user accepted, the criteria completed; 0 cancelled or
// not loaded (reported).
int RunTextSearchScreen(HWND owner, OpportunitySearchCriteria* criteria);
int RunDateRangeSearchScreen(HWND owner, OpportunitySearchCriteria* criteria);
int RunChoiceSearchScreen(HWND owner, OpportunitySearchCriteria* criteria);
int RunAmountRangeSearchScreen(HWND owner, OpportunitySearchCriteria* criteria);
// The five status boxes from the first one on, in the order New, Updated or In
// Progress, Won, Lost, Abandoned: set from the status bits, and the bits read
// back (0x02 never set).
void SetSearchStatusBoxes(HWND screen, int firstBox, int bits);
int SearchStatusBoxes(HWND screen, int firstBox);
// The three scope buttons (add, within the list, replace) from the criteria's
// scope; within the list is off over an empty list and names the marked rows
// when there are some. The scope checked, or fallback when none is.
void SetSearchScope(HWND screen, int firstScope, const OpportunitySearchCriteria& criteria);
int SearchScope(HWND screen, int firstScope, int fallback);

// The screen of the criteria's kind.
int RunOpportunitySearchScreen(HWND owner, int command, OpportunitySearchCriteria* criteria);
// Installs the screens into the search commands.
void InstallOpportunitySearchScreens();
