#pragma once
// The check lists that give the Categories window's entry user-defined fields:
// which fields to add (273) and which values of a Table field the entry holds
// (272). Beside each list a read-only text lists the checked rows, one a line.

#include <cstdint>
#include <string>
#include <vector>

#include "addressbook/entry/entry_field_values.h"
#include "platform/ui/dialog.h"

#include "core/fields/multi_check_list_box.h"

inline constexpr int kTableValuesPicker = 272;
inline constexpr int kAddFieldsPicker = 273;

// Controls of 273.
inline constexpr int kAddFieldsList = 1130;
inline constexpr int kAddFieldsSummary = 1131;
inline constexpr int kAddFieldsNewField = 1133;
// Controls of 272.
inline constexpr int kTableValuesList = 1086;
inline constexpr int kTableValuesName = 1125;
inline constexpr int kTableValuesSummary = 1126;
inline constexpr int kTableValuesNewValue = 1123;

// Dialog 273 over the Categories window's entry (its key locked by the caller):
// the fields that apply to the entry's kind letter; OK asks each checked field's
// value, or its table values, and stores them for the entry. The dialog's result.
int ShowAddUserFieldsDialog(HWND owner, char entryKind, const char* entryId, std::uint16_t contact);

// Dialog 272: the field's table values, those the entry holds checked and shut;
// OK stores the newly checked ones for the Categories window's entry. 0.
int ShowTableFieldValuesDialog(HWND owner, std::uint16_t field, const char* fieldName, const char* entryId,
                               std::uint16_t contact);

// Dialog 272 over an open editor's unsaved values: the rows those values hold
// start checked and stay free to change; OK leaves the checked values in the
// list and stores nothing. 0.
int ShowPendingTableValuesDialog(HWND owner, std::uint16_t field, const char* fieldName,
                                 EditorFieldValues* pending);

// Puts dialog 273 in the Categories window's Add command and dialog 272 in the
// entry editor's table rows.
void InstallFieldPickers();
