/*
 * Connects the dialog fields with libraries above and below them through function pointers. Three
 * seams are filled from above and fall back to a neutral answer while empty; InstallFieldSeams
 * goes the other way and hands this library's prompts, windows and time parser to lower layers. It
 * only registers functions, so it has to run before those layers first need them.
 */
#include "core/fields/field_seams.h"

#include "core/busy_windows.h"
#include "core/date_time.h"
#include "core/fields/date_text.h"
#include "core/fields/folder_password.h"
#include "core/lock_wait_window.h"
#include "data/data_seams.h"

namespace {

FieldStatusTextSeam g_statusText = nullptr;
TableValuesEditorSeam g_tableValuesEditor = nullptr;
UserGroupComboSeam g_userGroupCombo = nullptr;

// The owner travels as void* and is cast straight back, so it must have been a QWidget* when it
// was passed in. The password buffer must hold kFolderPasswordSize bytes, because no size comes
// with it.
int AskFolderPasswordSeam(void* owner, char* password, int32_t text1, int32_t text2, int32_t text3) {
  return AskFolderPasswordDialog(owner ? HWND(static_cast<QWidget*>(owner)) : HWND(), password,
                                 kFolderPasswordSize, text1, text2, text3);
}

int BeginLockWaitSeam(DataFileNumber, int status, int kind) { return BeginLockWaitWindow(status, kind); }

// Index building steps the busy window between two indexes; Cancel can only have
// been pressed while one is up (the flag stays set from the last one otherwise).
int StepBusyWindowSeam() {
  if (!GetBusyWindow()) {
    PumpPendingMessages();
    return 0;
  }
  return PumpBusyMessages();
}

}  // namespace

void SetFieldStatusTextSeam(FieldStatusTextSeam seam) { g_statusText = seam; }

bool IsFieldStatusTextSeamInstalled() { return g_statusText != nullptr; }

// False has two causes: no seam is installed, or the installed one reports failure.
bool ShowFieldStatusText(const char* text) { return g_statusText != nullptr && g_statusText(text); }

void SetTableValuesEditorSeam(TableValuesEditorSeam seam) { g_tableValuesEditor = seam; }

int RunTableValuesEditor(HWND owner, uint16_t fieldNumber, int textLimit) {
  return g_tableValuesEditor ? g_tableValuesEditor(owner, fieldNumber, textLimit) : 0;
}

void SetUserGroupComboSeam(UserGroupComboSeam seam) { g_userGroupCombo = seam; }

bool IsUserGroupComboSeamInstalled() { return g_userGroupCombo != nullptr; }

void FillUserGroupCombo(HWND combo) {
  if (g_userGroupCombo) g_userGroupCombo(combo);
}

void InstallFieldSeams() {
  SetFolderPasswordSeam(&AskFolderPasswordSeam);
  SetTimeTextParser(&ParseTimeText);
  SetLockWaitSeam(LockWaitSeam{&BeginLockWaitSeam, &PollLockWaitWindow, &EndLockWaitWindow});
  SetBusyWindowSeam(BusyWindowSeam{&SetBusyText, &StepBusyWindowSeam});
}
