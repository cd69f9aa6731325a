#pragma once
// Puts the preferences into the running program: registers the pages of the
// sheets, gives the main frame its Preferences and Page Setup sheets, the folder
// opening its display preferences and the notes library its two settings.

void InstallPreferences();

// The Preferences sheet over the logged-in user's record, which it reads and locks
// first: true when it ended with OK. The caller holds the users file open.
bool RunPreferencesForCurrentUser(int startPage);
// The Page Setup sheet of all three kinds over the same record.
bool RunPageSetupForCurrentUser();
