#pragma once
// The Opportunity page of the Preferences sheet: the probability ranges and the
// won, lost and abandoned reasons, changed by MASTER only.

#include "platform/ui/window_handle.h"

// Registers the page with the Preferences sheet (at the program's start).
void InstallOpportunityPreferencePage();
// The page's screen while the sheet shows it (tests).
HWND OpportunityPageWindow();
