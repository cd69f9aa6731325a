#pragma once
// The page pattern shared by the preference pages that edit settings of the user
// record in the users file's buffer: the screen is loaded over the page on its
// first activation, its fields are filled from the record while the page's reload
// flag is set, every change of a field marks the sheet changed, and apply writes
// the fields back into the record and the record into the users file.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "data/user_file_record.h"
#include "preferences/page_settings.h"
#include "preferences/preference_sheets.h"

struct SettingsPage {
  PrefPage kind = PrefPage::kFormat;
  int screenTemplate = 0;
  std::uint16_t helpContext = 0;
  std::span<const SettingControl> table;
  // The screen's first message: fill lists, enable by the user's rights.
  std::function<void(SettingsPage&)> prepare;
  // After the record was copied into the fields (special fields of the page).
  std::function<void(SettingsPage&, const UserFileRecord&)> loaded;
  // Before the fields are copied into the record (special fields of the page).
  std::function<void(SettingsPage&, UserFileRecord&)> saving;
  // After the record was written: `before` is the record as the page last loaded
  // it. Refreshes the running windows.
  std::function<void(SettingsPage&, const UserFileRecord& before)> applied;
  // A click or change of a field (control id, notification code).
  std::function<void(SettingsPage&, int id, int code)> command;
  // Before the page is left: 0 when the fields are acceptable, else the control
  // whose text is not (its message already shown).
  std::function<int(SettingsPage&)> check;

  PVSCREEN screen = 0;
  PageFields fields;
  bool loading = false;
  std::unique_ptr<UserFileRecord> lastLoaded;
};

std::shared_ptr<SettingsPage> NewSettingsPage(PrefPage kind, int screenTemplate, std::uint16_t helpContext,
                                              std::span<const SettingControl> table);

// The page's callbacks over a page kept for the program's run.
PreferencePage MakeSettingsPage(std::shared_ptr<SettingsPage> page);

// The user whose record the sheet edits (the Security page may switch it), and
// whether that is the logged-in user: the running windows follow only their own
// user's settings.
const char* EditedUserId();
void SetEditedUserId(const char* userId);
bool EditingOwnRecord();

// Writes the users file's buffer as the edited user's record: 0, or the status.
int WriteEditedUserRecord();
