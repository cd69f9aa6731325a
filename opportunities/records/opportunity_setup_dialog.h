#pragma once
// The sales-process setup: one modeless tabbed dialog (frame 2025) with the pages
// Strategies 2026, Steps 2027, Activities 2028, Factors 2029 and Roles 2030. A
// page writes its shown record when the user picks another in its chooser, leaves
// the page, presses OK or opens one of its other operations; the operations
// themselves (and their rights and in-use refusals) are those of
// opportunity_setup_records.h. The owner window stays disabled while the setup
// is open. The choices of each page and the remembered names outlive the dialog
// for the program's run.

#include <cstdint>

#include "platform/ui/window_handle.h"

inline constexpr int kOpportunitySetupTemplate = 2025;
inline constexpr int kStrategiesPage = 2026;
inline constexpr int kStepsPage = 2027;
inline constexpr int kActivitiesPage = 2028;
inline constexpr int kFactorsPage = 2029;
inline constexpr int kRolesPage = 2030;

// Opens the setup unless it is open already (or the files or the read right are
// missing); always 0.
int OpenOpportunitySetup(HWND owner);
// The setup's dialog window, null while it is closed.
HWND OpportunitySetupWindow();
// Forgets what the setup kept for the program's run (at program exit).
void ReleaseOpportunitySetupFields();

// The library's files (23, 25, 18, 20, 22, 24, 21, 17, 16 and 19): 1 when all
// opened (and the default strategy exists for a user who may change the
// library), else 0 with nothing left open.
int OpenOpportunityFiles();
int CloseOpportunityFiles();

// Saves the shown record of a page: 1 when the page may be left.
int SaveSetupPage(HWND page, int pageId);
