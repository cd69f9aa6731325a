#pragma once
// What the dialog fields need from libraries above them. Each is installed at
// start-up by the library named; until then a stand-in does the least.

#include "platform/ui/window_handle.h"

#include <cstdint>

// Pane 0 of the main frame's status bar (filled by the window framework). False
// when there is no status bar; the stand-in has none.
using FieldStatusTextSeam = bool (*)(const char* text);
void SetFieldStatusTextSeam(FieldStatusTextSeam seam);
bool IsFieldStatusTextSeamInstalled();
bool ShowFieldStatusText(const char* text);

// The table-values editor of a user-defined table field (filled by the
// preferences library): (owner dialog, table field number, text limit) → the
// 1-based position of the value chosen in the edited list, 0 when none was chosen
// or the editor was cancelled. The caller has opened the definition file and read
// the field's definition with a record lock, and unlocks and closes it afterwards.
// The stand-in edits nothing and answers 0.
using TableValuesEditorSeam = int (*)(HWND owner, uint16_t fieldNumber, int textLimit);
void SetTableValuesEditorSeam(TableValuesEditorSeam seam);
int RunTableValuesEditor(HWND owner, uint16_t fieldNumber, int textLimit);

// Fills a combo box with the users and groups of the folder (filled by the folders
// library). The stand-in lists nothing.
using UserGroupComboSeam = void (*)(HWND combo);
void SetUserGroupComboSeam(UserGroupComboSeam seam);
void FillUserGroupCombo(HWND combo);
bool IsUserGroupComboSeamInstalled();

// Fills every seam of lower libraries that this one serves: the data layer's folder
// password prompt, lock wait (the core's lock-wait window) and busy window (the
// core's busy window), and the core's typed-time reader. Called once at start-up.
void InstallFieldSeams();
