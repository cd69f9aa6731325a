#pragma once
// The logged-in user's settings as the running program follows them: the compact
// date form, the two history note settings the notes library asks for, the
// protection of other owners' private notes and whether alarms are off. They are
// taken from the user's own record when a folder opens and whenever the user
// applies a change of them.

#include "data/user_file_record.h"

// Takes the settings from the record (the logged-in user's own) and refreshes the
// open windows whose look changed.
void ApplyOwnSettings(const UserFileRecord& record);
// The history note setting of kinds 2, 3, 4 and 7 (which 0) or 5 and 6 (which 1),
// 0 to 3.
int OwnHistorySetting(int which);
// Gives the notes library its two hooks.
void InstallOwnSettingHooks();
