#pragma once
// The Security page of the Preferences sheet and what carries its results into
// the running program.

#include <cstdint>
#include <string>
#include <vector>

#include "data/user_file_record.h"

#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_handle.h"

void InstallSecurityPage();
// The page's screen while it exists (0 otherwise).
PVSCREEN SecurityScreen();

// After every Preferences sheet: writes the security switch when the page changed
// it and makes it the running program's. 1.
int ApplySecuritySetting();
// The ids of the folder's users in key order (the users file open).
std::vector<std::string> UsersFileUserIds();
// Whether the calendar offers its list of users (UsersFileUserIds): a folder is open,
// security is on and it has more users than one. Set by ApplySecuritySetting.
bool CalendarOffersUserList();

// Takes the logged-in user's settings into the running program (called when a
// folder opens and after the user's own rights or settings changed).
void ApplyDisplayPreferences();
// The options an open data window's list takes from a user's rights (the window
// table's kind: Opportunities, Address Book, Contacts, Related Entries,
// user-defined fields, Notes, Documents); 0 for any other kind.
std::uint32_t ListOptionsFromRights(int windowKind, const UserFileRecord& user);

// The new owner of a deleted user's records (mode 0, `name` the user) or of a
// deleted group's (mode 1): 1 a new owner was chosen (*newOwner), 0 the
// administrator chose to hand nothing over or the dialog could not be shown, -1
// Cancel.
int RunUserOrGroupPicker(HWND owner, int mode, const char* name, std::string* newOwner);
