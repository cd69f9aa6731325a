#pragma once
// The Security page of the Preferences sheet and what carries its results into
// the running program.

#include <string>

#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_handle.h"

void InstallSecurityPage();
// The page's screen while it exists (0 otherwise).
PVSCREEN SecurityScreen();

// After every Preferences sheet: writes the security switch when the page changed
// it and makes it the running program's. 1.
int ApplySecuritySetting();
// Takes the logged-in user's settings into the running program (called when a
// folder opens and after the user's own rights or settings changed).
void ApplyDisplayPreferences();

// The new owner of a deleted user's records (mode 0, `name` the user) or of a
// deleted group's (mode 1): 1 a new owner was chosen (*newOwner), 0 the
// administrator chose to hand nothing over or the dialog could not be shown, -1
// Cancel.
int RunUserOrGroupPicker(HWND owner, int mode, const char* name, std::string* newOwner);
