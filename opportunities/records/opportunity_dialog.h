#pragma once
// The opportunity record dialog (frame 2000 with the pages General 2001, Strategy
// 2002, Competitors 2003, Status 2004 and the user-defined fields 2005) on the
// tabbed-dialog layer. It edits the shared opportunity buffer, which the caller
// has read and locked; each page writes its part to file 16 when the user leaves
// it or presses OK. Whether a page saved is kept in the dialog's state (the
// Cancel button then reads "Close", but nothing is decided by its caption).

#include <cstdint>

#include "platform/ui/window_handle.h"

inline constexpr int kOpportunityDialogNew = 1;
inline constexpr int kOpportunityDialogEdit = 0;
inline constexpr int kOpportunityDialogTemplate = 2000;
inline constexpr int kGeneralPage = 2001;
inline constexpr int kStrategyPage = 2002;
inline constexpr int kCompetitorsPage = 2003;
inline constexpr int kStatusPage = 2004;
inline constexpr int kUserFieldsPage = 2005;

// Controls of the pages.
enum : int {
    kEntryTextField = 102, kObjectiveField = 105, kForecastField = 107, kCostField = 109, kTeamNameField = 111,
    kTeamButton = 112, kLeaderLabel = 113, kLeaderCombo = 114, kDescriptionField = 116, kProbabilityText = 117,
    kStrategyCombo = 201, kStrategyDescription = 204, kStrategyCost = 206, kDurationValue = 208,
    kDurationUnit = 209, kStepsList = 211, kFactorsList = 213, kRolesList = 215, kOpenButton = 216,
    kStartDateField = 402, kNewRadio = 403, kInProgressRadio = 404, kUpdatedRadio = 405, kWonRadio = 406,
    kLostRadio = 407, kCompetitorCombo = 408, kAbandonedRadio = 409, kCloseDateField = 412,
    kReasonCombo = 414, kCommentField = 416, kNoReasonsText = 417, kCloseDateShown = 418, kRevenueField = 419,
    kRevenueLabel = 420,
};

// 1 when it ended with OK or with Cancel after a page saved, 2 when cancelled
// before any save, 0 when it did not open (files, entry or memory). Both
// outputs start at 0.
int RunOpportunityDialog(HWND owner, int mode, int32_t* command, int32_t* source);
// Whether the last dialog saved a page (or ended with OK).
bool OpportunityDialogChanged();

// The page saves on their own, for the dialog and the tests: 1 the page may be
// left. They need the page window's controls.
int SaveGeneralPage(HWND page);
int SaveStrategyPage(HWND page);
int SaveStatusPage(HWND page);

// The opportunity's task links and open tasks follow a new team's leader: 1, or
// 0 when a read failed.
int ReassignOpportunityTasks(const char* id, uint16_t number, const char* newLeader);

// 1 when files 19, 18, 22, 20, 21, 17, 15, 1, 26, 27 and 23 are open; 0 after
// closing what it opened.
int OpenOpportunityDialogFiles();
void CloseOpportunityDialogFiles();
