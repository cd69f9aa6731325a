// The Format, Calendar and History pages: how addresses and dates are written,
// the calendar's alarms, slots and working week, and which history notes are
// written where.

#include "preferences/display_pages.h"

#include <cstring>
#include <utility>

#include "core/date_time.h"
#include "core/fields/date_text.h"
#include "data/id_counter.h"
#include "framework/base_documents.h"
#include "framework/data_window_operations.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/window_geometry.h"
#include "preferences/own_settings.h"
#include "preferences/settings_page.h"

namespace {

using K = SettingKind;

// Each row gives the kind of control, the setting's byte offset in the user record, its size in
// bytes, the control ids and the values that go with them by position. In the first row, button
// 104 stands for the value 1 at offset 1038.
const SettingControl kFormatSettings[] = {
    {K::kRadio, 1038, 2, {103, 104, 105}, {0, 1, 2}},
    {K::kRadio, 1040, 2, {106, 107, 109}, {0, 1, 2}},
    {K::kRadio, 1042, 2, {110, 113}, {0, 1}},
    {K::kRadio, 1044, 2, {114, 115, 117, 118}, {0, 1, 2, 3}},
    {K::kRadio, 1046, 2, {101, 102}, {0, 1}},
};

// The value lists of the two kChoice rows must keep the order of the entries that
// InstallDisplayPages puts into those lists: the third entry of list 106 reads "20" and stands for
// 20. Button ids need not ascend, as in the group where 116 means 0 and 114 means 1. The working
// week is not in this table, since its words do not map one to one to boxes on loading.
const SettingControl kCalendarSettings[] = {
    {K::kNumber, 1048, 2, {103}, {}},
    {K::kChoice, 1100, 2, {104}, {0, 1, 2, 3}},
    {K::kChoice, 1066, 2, {106}, {60, 30, 20, 15, 10, 5}},
    {K::kCheck, 1050, 2, {108}, {}},
    {K::kCheck, 1092, 2, {109}, {}},
    {K::kCheck, 1058, 2, {110}, {}},
    {K::kCheck, 1094, 2, {111}, {}},
    {K::kCheck, 1550, 2, {112}, {}},
    {K::kRadio, 1068, 2, {116, 114, 115, 117}, {0, 1, 2, 3}},
    {K::kRadio, 1010, 2, {119, 120, 121}, {0, 1, 2}},
    {K::kRadio, 1568, 2, {134, 135, 136, 137, 138, 139, 140}, {0, 1, 2, 3, 4, 5, 6}},
};

// Every radio group here stores 0 to 3 by the position of its button, so button 104 stands for 2
// at offset 982.
const SettingControl kHistorySettings[] = {
    {K::kRadio, 982, 2, {102, 103, 104, 105}, {0, 1, 2, 3}},
    {K::kRadio, 984, 2, {107, 108, 109, 110}, {0, 1, 2, 3}},
    {K::kRadio, 1070, 2, {112, 113, 114, 115}, {0, 1, 2, 3}},
    {K::kRadio, 1560, 2, {117, 118, 119, 120}, {0, 1, 2, 3}},
    {K::kRadio, 986, 2, {122, 123, 124, 125}, {0, 1, 2, 3}},
    {K::kRadio, 990, 2, {127, 128, 129, 130}, {0, 1, 2, 3}},
    {K::kRadio, 992, 2, {132, 133, 134, 135}, {0, 1, 2, 3}},
    {K::kCheck, 1564, 2, {136}, {}},
    {K::kCheck, 1056, 2, {137}, {}},
};

// The working week of the Calendar page.
constexpr std::uint16_t kNonWorkDays = 1570;
// The seven two-byte words from kNonWorkDays fill offsets 1570 to 1583, so this one follows
// directly.
constexpr std::uint16_t kWorkWeekOption = 1584;
constexpr std::uint16_t kWeekShowsNonWorkDays = 1586;
// Zero until a working week has been saved; the loader then ignores the other working-week words
// and uses its defaults.
constexpr std::uint16_t kNonWorkDaysSet = 1588;
// The first of seven consecutive ids, 123 for Sunday to 129 for Saturday, so box and weekday
// convert by adding or subtracting this number.
constexpr int kFirstWorkDayBox = 123;
constexpr int kWorkWeekOptionBox = 131;
constexpr int kWeekShowsNonWorkDaysBox = 132;
// This id and the two list ids below also stand as plain numbers in kCalendarSettings, so a change
// has to be made in both places.
constexpr int kOthersFreeTimeBox = 110;
constexpr int kTimeSlotList = 106;
constexpr int kAlarmUnitList = 104;
constexpr int kAlarmUnitTexts = 36352;  // minutes, hours, days, weeks
constexpr int kCompactDateLabel = 102;
constexpr int kLongDateLabel = 101;

// The seven stored words name the non-work weekdays in any order (a new user's
// record holds Sunday and Saturday in its first two words), so a day is a work
// day when no word names it, not when the word at its own place is -1.
bool NamedAsNonWorkDay(const UserFileRecord& record, int day) {
  // With the words 6, 0 and five times -1, days 0 and 6 are found and days 1 to 5 are not; -1
  // matches no day.
  for (int slot = 0; slot < 7; ++slot)
    if (ReadSetting(record.bytes, kNonWorkDays + 2 * slot, 2) == day) return true;
  return false;
}

void LoadWorkWeekFields(const UserFileRecord& record, PageFields& fields) {
  // While the flag is zero, Monday to Friday count as work days and both options are on, whatever
  // the other words hold.
  const bool set = ReadSetting(record.bytes, kNonWorkDaysSet, 2) != 0;
  for (int day = 0; day < 7; ++day) {
    bool work = day != 0 && day != 6;
    if (set) work = !NamedAsNonWorkDay(record, day);
    fields.checks[kFirstWorkDayBox + day] = work;
  }
  fields.checks[kWorkWeekOptionBox] = !set || ReadSetting(record.bytes, kWorkWeekOption, 2) != 0;
  fields.checks[kWeekShowsNonWorkDaysBox] = !set || ReadSetting(record.bytes, kWeekShowsNonWorkDays, 2) != 0;
}

void LoadWorkWeek(SettingsPage& page, const UserFileRecord& record) {
  LoadWorkWeekFields(record, page.fields);
  // The screen is given the address of each entry, so the fields are loaded first and the entries
  // must not be erased while the screen is bound to them.
  for (int id = kFirstWorkDayBox; id < kFirstWorkDayBox + 7; ++id)
    PvBindField(page.screen, id, &page.fields.checks[id], sizeof(std::int32_t));
  for (int id : {kWorkWeekOptionBox, kWeekShowsNonWorkDaysBox})
    PvBindField(page.screen, id, &page.fields.checks[id], sizeof(std::int32_t));
}

void SaveWorkWeekFields(const PageFields& fields, UserFileRecord& record) {
  auto checked = [&fields](int id) {
    // find is used because the fields are const here; a box without an entry counts as unchecked.
    const auto found = fields.checks.find(id);
    return found != fields.checks.end() && found->second != 0;
  };
  // A checked day writes -1 and an unchecked one its own number, so a Monday to Friday week is
  // stored as 0, -1, -1, -1, -1, -1, 6. The loader accepts the numbers in any order and reads this
  // back unchanged.
  for (int day = 0; day < 7; ++day)
    WriteSetting(record.bytes, kNonWorkDays + 2 * day, 2, checked(kFirstWorkDayBox + day) ? -1 : day);
  WriteSetting(record.bytes, kWorkWeekOption, 2, checked(kWorkWeekOptionBox) ? 1 : 0);
  WriteSetting(record.bytes, kWeekShowsNonWorkDays, 2, checked(kWeekShowsNonWorkDaysBox) ? 1 : 0);
  // Without this flag the next load would show the defaults in place of the words just written.
  WriteSetting(record.bytes, kNonWorkDaysSet, 2, 1);
}

// The static is built on first use, so a follower can be set at any point of the program's start.
// It is empty until then and has to be tested before a call.
CalendarSettingsFollower& Follower() {
  static CalendarSettingsFollower follower;
  return follower;
}

// The comparison respects case and stops after kUserNameSize characters, so a name that fills its
// whole field needs no terminator.
bool IsMaster() { return strncmp(CurrentUserId, MasterUserName, kUserNameSize) == 0; }

}  // namespace

std::span<const SettingControl> FormatPageSettings() { return kFormatSettings; }
std::span<const SettingControl> CalendarPageSettings() { return kCalendarSettings; }
std::span<const SettingControl> HistoryPageSettings() { return kHistorySettings; }

// Works on the fields alone and binds nothing, so no screen is needed.
void LoadCalendarWorkWeek(const UserFileRecord& record, PageFields& fields) { LoadWorkWeekFields(record, fields); }
void SaveCalendarWorkWeek(const PageFields& fields, UserFileRecord& record) { SaveWorkWeekFields(fields, record); }

void SetCalendarSettingsFollower(CalendarSettingsFollower follower) { Follower() = std::move(follower); }

void RepaintDataWindows(int repaintHeaders) {
  for (int kind = 0; kind < kWindowKindCount; ++kind) {
    HWND list = GetKindListWindow(kind);
    // A kind without a list window is passed over; the status bar is refreshed even when no list
    // is open.
    if (!list) continue;
    if (repaintHeaders)
      if (HWND header = GetListHeaderWindow(list)) InvalidateRect(header, nullptr, false);
    InvalidateRect(list, nullptr, false);
  }
  RefreshStatusBar();
}

void InstallDisplayPages() {
  auto format = NewSettingsPage(PrefPage::kFormat, 352, 51398, kFormatSettings);
  format->prepare = [](SettingsPage& page) {
    // The two choices show today's date as each would write it.
    const int16_t kept = CompactDates;
    int year = 0, month = 0, day = 0, weekday = 0;
    GetToday(&year, &month, &day, &weekday);
    char text[64] = {};
    // The date text depends on the global CompactDates, so it is switched to each choice in turn
    // and put back at the end. An early return in between would leave the whole program with the
    // wrong date form.
    CompactDates = 0;
    FormatDateText(text, year, month, day, kDateLongForm);
    SetDlgItemText(PvGetScreenWindow(page.screen), kLongDateLabel, text);
    CompactDates = 1;
    FormatDateText(text, year, month, day, 0);
    SetDlgItemText(PvGetScreenWindow(page.screen), kCompactDateLabel, text);
    CompactDates = kept;
  };
  format->applied = [](SettingsPage&, const UserFileRecord&) {
    // Another user's record must not change the settings this session runs with.
    if (EditingOwnRecord()) ApplyOwnSettings(UserRecordBuffer);
  };
  RegisterPreferencePage(PrefPage::kFormat, MakeSettingsPage(format));

  auto calendar = NewSettingsPage(PrefPage::kCalendar, 237, 51299, kCalendarSettings);
  calendar->prepare = [](SettingsPage& page) {
    if (!IsMaster()) PvDisableField(page.screen, kOthersFreeTimeBox);
    FillChoiceList(page.screen, kTimeSlotList, {"60", "30", "20", "15", "10", "5"});
    std::vector<std::string> units;
    // The four texts have consecutive numbers, 36352 to 36355, and the entry at index i stands for
    // the stored value i.
    for (int i = 0; i < 4; ++i) units.push_back(ProgramString(kAlarmUnitTexts + i));
    FillChoiceList(page.screen, kAlarmUnitList, units);
  };
  calendar->loaded = [](SettingsPage& page, const UserFileRecord& record) { LoadWorkWeek(page, record); };
  // For anyone but the master user, the value already in the record replaces the state of the box
  // that prepare disabled.
  calendar->saving = [](SettingsPage& page, UserFileRecord& record) {
    // Only the administrator decides whether others' free time is checked.
    if (!IsMaster()) page.fields.checks[kOthersFreeTimeBox] = ReadSetting(record.bytes, 1058, 2) != 0;
    SaveWorkWeekFields(page.fields, record);
  };
  calendar->applied = [](SettingsPage&, const UserFileRecord& before) {
    if (!EditingOwnRecord()) return;
    ApplyOwnSettings(UserRecordBuffer);
    // Called after ApplyOwnSettings, so the new settings are already in force; passing both
    // records lets the follower work out what changed.
    if (Follower()) Follower()(before, UserRecordBuffer);
  };
  RegisterPreferencePage(PrefPage::kCalendar, MakeSettingsPage(calendar));

  auto history = NewSettingsPage(PrefPage::kHistory, 236, 51298, kHistorySettings);
  history->applied = [](SettingsPage&, const UserFileRecord&) {
    if (EditingOwnRecord()) ApplyOwnSettings(UserRecordBuffer);
  };
  RegisterPreferencePage(PrefPage::kHistory, MakeSettingsPage(history));
}
