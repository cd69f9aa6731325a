#pragma once
// The Format, Calendar and History pages of the Preferences sheet.

#include <functional>
#include <span>

#include "data/user_file_record.h"
#include "preferences/page_settings.h"

// What each page edits, by offset of the user record.
std::span<const SettingControl> FormatPageSettings();
std::span<const SettingControl> CalendarPageSettings();
std::span<const SettingControl> HistoryPageSettings();
// The Calendar page's working week: seven day boxes (123 to 129, Sunday first,
// checked for a work day) and boxes 131 and 132. A record whose week was never set
// shows Monday to Friday as work days; saving marks the week as set.
void LoadCalendarWorkWeek(const UserFileRecord& record, PageFields& fields);
void SaveCalendarWorkWeek(const PageFields& fields, UserFileRecord& record);

// Repaints the lists of the open data windows (and their headers when asked) and
// the status line, after a display format changed.
void RepaintDataWindows(int repaintHeaders);

// The open Calendar follows its user's calendar settings as soon as the Calendar
// page applies them, not when its views are next built: the calendar, which this
// library cannot reach, fills this in at start-up. It gets the logged-in user's
// record as the page last loaded it and as it is now.
using CalendarSettingsFollower = std::function<void(const UserFileRecord& before, const UserFileRecord& after)>;
void SetCalendarSettingsFollower(CalendarSettingsFollower follower);

void InstallDisplayPages();
