#include "preferences/own_settings.h"

#include "addressbook/windows/history_notes.h"
#include "addressbook/windows/note_rows.h"
#include "core/date_time.h"
#include "core/main_timer_tick.h"
#include "folders/open_folder.h"
#include "preferences/display_pages.h"
#include "preferences/page_settings.h"

namespace {

constexpr std::uint16_t kCompactDates = 1046;
constexpr std::uint16_t kActivityEventNoteMode = 1070;
constexpr std::uint16_t kSavedActivityNoteMode = 1560;
constexpr std::uint16_t kOwnerRestriction = 1090;
constexpr std::uint16_t kAlarmsOff = 1092;

// A new user's history settings, until a record says otherwise.
int historyModes[2] = {1, 1};

int NoteMode(std::int32_t stored) { return stored >= 0 && stored <= 3 ? stored : 0; }

}  // namespace

void ApplyOwnSettings(const UserFileRecord& record) {
  historyModes[0] = NoteMode(ReadSetting(record.bytes, kActivityEventNoteMode, 2));
  historyModes[1] = NoteMode(ReadSetting(record.bytes, kSavedActivityNoteMode, 2));
  SetProtectOthersPrivateRecords(ReadSetting(record.bytes, kOwnerRestriction, 2) != 0);
  // The timer's alarm check reads its own copy: without it the box took effect
  // only at the next opening of the folder.
  UserValue1092 = static_cast<std::int16_t>(ReadSetting(record.bytes, kAlarmsOff, 2));
  MainTimer().alarmsSuppressed = UserValue1092;
  const auto compact = static_cast<std::int16_t>(ReadSetting(record.bytes, kCompactDates, 2) != 0);
  if (compact != CompactDates) {
    CompactDates = compact;
    RepaintDataWindows(0);
  }
}

int OwnHistorySetting(int which) { return historyModes[which == 1 ? 1 : 0]; }

void InstallOwnSettingHooks() { SetHistorySettingSource([](int which) { return OwnHistorySetting(which); }); }
