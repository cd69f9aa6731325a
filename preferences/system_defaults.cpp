/*
 * Reads the SYSTEM record of the users file with a lock, runs a modal screen over a local copy of
 * its values, and writes the record back only when the administrator leaves with OK. While the
 * screen runs, file-level pointers lead the dialog procedure to that copy, so one such screen can
 * be open at a time. The procedure holds OK back until the number parses and two of the changes
 * are confirmed; the write itself follows in the caller. Once the write succeeds, the new values
 * are handed to the running program.
 */
#include "preferences/system_defaults.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/fields/number_text.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "framework/window_operations.h"
#include "preferences/user_accounts.h"

namespace {

constexpr std::uint16_t kHelp = 51291;
constexpr int kNumberField = 103;
constexpr int kListSettingBox = 104;
constexpr int kTransferSettingBox = 105;
constexpr int kChangeLoggingBox = 106;
constexpr int kCategoryButton = 107;
constexpr int kBuiltInDefinitionsOffBox = 108;
constexpr int kPhoneMaskBox = 110;
constexpr int kLookOnlyCaptionText = 4001;
constexpr int kCloseText = 900;
constexpr int kBadNumberText = 2750;
constexpr int kNumberChangeQuestion = 2508;
constexpr int kLoggingChangeQuestion = 3646;
constexpr int kCategoryQuestion = 3763;
constexpr unsigned long kReservedDatabaseNumber = 4294967291ul;

// What the screen binds, and the record as it was read: a box writes its word only
// when the user changed it, so values the box has no state for are kept.
struct Bound {
  char number[16] = {};
  // One index serves boxes, readBoxes, kBoxes and BoxWord. Index 2 must stay the change logging,
  // because ConfirmChanges reads it by number.
  std::int32_t boxes[5] = {};
  std::int32_t readBoxes[5] = {};
};
constexpr int kBoxes[5] = {kListSettingBox, kTransferSettingBox, kChangeLoggingBox, kBuiltInDefinitionsOffBox,
                           kPhoneMaskBox};

std::int16_t* BoxWord(SystemRecord& system, int box) {
  switch (box) {
    case 0: return &system.word46;
    case 1: return &system.transferWord;
    case 2: return &system.changeLogging;
    case 3: return &system.builtInDefinitionsOff;
    default: return &system.phoneMaskKind;
  }
}

// Set just before PvRunModal and cleared after it, since bound points at a local variable of
// RunSystemDefaultsDialog.
PVSCREEN openScreen = 0;
Bound* bound = nullptr;
std::uint32_t readNumber = 0;

void DisableControl(HWND dialog, int id) { EnableWindow(GetDlgItem(dialog, id), false); }

// Leaving the screen does not take the new field back, so Cancel is disabled and OK is relabelled
// as the way to close.
void CategoryFieldMade(HWND dialog) {
  DisableControl(dialog, kCategoryButton);
  SetDlgItemText(dialog, IDOK, GetText(kCloseText));
  DisableControl(dialog, IDCANCEL);
}

// The changes the administrator confirms; false keeps the screen.
bool ConfirmChanges(HWND dialog) {
  // Brings the edited fields into bound first; the checks below would otherwise judge the values
  // from before the edit.
  PvGetAllFields(openScreen);
  unsigned long number = 0;
  if (!ParseDatabaseNumber(bound->number, &number)) {
    ShowInfoMessage(kBadNumberText);
    PvSetFocusField(openScreen, kNumberField);
    return false;
  }
  // Both questions start on their second button, so a bare Enter does not confirm. A number left
  // as it was read raises no question.
  if (number != readNumber && !AskOkCancel(kNumberChangeQuestion, MB_DEFBUTTON2)) return false;
  if (bound->boxes[2] != bound->readBoxes[2] && !AskOkCancel(kLoggingChangeQuestion, MB_DEFBUTTON2)) return false;
  (void)dialog;
  return true;
}

INT_PTR SystemDefaultsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    PushHelpContext(kHelp);
    CenterWindowOnScreen(dialog);
    if (!CurrentUserIsMaster()) {
      SetWindowText(dialog, GetText(kLookOnlyCaptionText));
      for (int id = 101; id <= 110; ++id) DisableControl(dialog, id);
      DisableControl(dialog, IDOK);
      SetDlgItemText(dialog, IDCANCEL, GetText(kCloseText));
      SetFocus(GetDlgItem(dialog, IDCANCEL));
    }
    if (DefinitionExists(kCategoryFieldNumber) == 1) DisableControl(dialog, kCategoryButton);
  } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = LOWORD(wParam);
    if (id == kCategoryButton) {
      if (AskOkCancel(kCategoryQuestion, MB_DEFBUTTON2) && CreateCategoryField()) CategoryFieldMade(dialog);
      return 1;
    }
    // Returning 1 here keeps the screen open. A click that passes goes on to PvDefDialogProc like
    // any other message.
    if (id == IDOK && CurrentUserIsMaster() && !ConfirmChanges(dialog)) return 1;
  }
  return PvDefDialogProc(dialog, message, wParam, lParam);
}

}  // namespace

bool ParseDatabaseNumber(const char* text, unsigned long* number) {
  while (*text == ' ') ++text;
  // strtoull accepts a sign by itself, so "+7" has to be refused before the call.
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  while (*end == ' ') ++end;
  // Trailing blanks pass, so "42 " gives 42, while "42x" stops at the x and fails. The wide type
  // lets 4294967296 be seen as too large instead of wrapping to 0. On failure the caller's number
  // is left alone.
  if (*end != '\0' || errno == ERANGE || value < 1 || value > 4294967295ull || value == kReservedDatabaseNumber)
    return false;
  *number = static_cast<unsigned long>(value);
  return true;
}

int CreateCategoryField() {
  // The field is the folder's own: whoever asks, only the administrator makes it.
  if (!CurrentUserIsMaster()) return 0;
  // Success is judged by looking the definition up again, so a field that already existed also
  // counts as made.
  if (DefinitionExists(kCategoryFieldNumber) != 1) EnsureFieldDefinition59900();
  return DefinitionExists(kCategoryFieldNumber) == 1 ? 1 : 0;
}

int RunSystemDefaultsDialog(HWND owner) {
  auto record = std::make_unique<UserFileRecord>();
  if (GetUserFileRecord(kUsersFile, "SYSTEM", kSystemRecordKind, kLockWait, record.get()) != 0) return 0;
  std::uint32_t position = 0;
  std::uint32_t positionLength = sizeof position;
  char key[64] = {};
  GetRecordPosition(kUsersFile, &position, &positionLength, key, 0, MainFileTable());
  // Every return from here on must run this, or the SYSTEM record stays locked for others.
  auto unlock = [&] {
    std::uint32_t unlocked = position;
    std::uint32_t length = sizeof unlocked;
    UnlockRecord(kUsersFile, &unlocked, &length, rm::kUnlockOne, MainFileTable());
  };

  SystemRecord& system = record->system;
  Bound values;
  // The record keeps the number signed. Read as unsigned, a stored -1 shows as 4294967295, and the
  // cast at the save turns it back.
  readNumber = static_cast<std::uint32_t>(system.databaseNumber);
  std::snprintf(values.number, sizeof values.number, "%lu", static_cast<unsigned long>(readNumber));
  // Only 1 shows as checked. A word holding 2 starts clear in both arrays, so it survives a save
  // unless the user changes that box.
  for (int i = 0; i < 5; ++i) values.boxes[i] = values.readBoxes[i] = *BoxWord(system, i) == 1 ? 1 : 0;

  const PVSCREEN screen = PvLoadScreen(nullptr, kSystemDefaultsScreen, owner, &SystemDefaultsProc);
  if (!screen) {
    unlock();
    ReportDialogCreateFailure();
    return 0;
  }
  PvSetHook(screen, &ScreenKeyHook);
  PvBindField(screen, kNumberField, values.number, sizeof values.number);
  for (int i = 0; i < 5; ++i) PvBindField(screen, kBoxes[i], &values.boxes[i], sizeof(std::int32_t));
  openScreen = screen;
  bound = &values;
  const INT_PTR result = PvRunModal(screen);
  openScreen = 0;
  bound = nullptr;
  PopHelpContext();
  if (result == IDOK && CurrentUserIsMaster()) {
    unsigned long number = 0;
    if (ParseDatabaseNumber(values.number, &number)) system.databaseNumber = static_cast<std::int32_t>(number);
    for (int i = 0; i < 5; ++i)
      if (values.boxes[i] != values.readBoxes[i]) *BoxWord(system, i) = values.boxes[i] ? 1 : 0;
    std::uint32_t length = kUserFileRecordSize;
    // The running program takes the new values only after the record has been written, so the two
    // do not drift apart when the update fails.
    if (UpdateRecord(kUsersFile, record.get(), &length, key, 0, MainFileTable()) == 0) {
      SetDatabaseNumber(kUsersFile, system.databaseNumber);
      SelectPhoneMask(system.phoneMaskKind);
      SetFolderBuiltInDefinitionsOff(system.builtInDefinitionsOff == 1);
    }
  }
  unlock();
  if (result == -1) {
    ReportDialogCreateFailure();
    return 0;
  }
  return static_cast<int>(result);
}
