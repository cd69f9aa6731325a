#pragma once
// The commands of the Categories pane: editing the current value, adding values,
// storing one prepared value, and deleting the marked values. Each holds the
// entry's application lock while it changes file 2 and releases every lock of
// that file when it ends, whatever step failed; afterwards the pane shows what
// is stored and the entry's Address Book row is rebuilt.

#include <cstdint>

#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

struct FieldValueRecord;

inline constexpr int kTextConfirmDeleteValues = 450;
inline constexpr int kTextValueGone = 33132;

// Edits the value of the current row (dialog 116, or 117 for a table value) and
// stores it when it changed.
void EditFieldValueRow(HWND parent, HWND pane, ItemNode** current);

// Asks for a field and its value and stores it for the pane's entry. The field
// definitions' Add User-Defined Fields dialog takes its place once it is built.
void AddFieldValues(HWND pane, HWND parent, ItemNode** current);
using AddUserFieldsRunner = void (*)(HWND parent, char entryType, const char* entryId, std::uint16_t contact);
void SetAddUserFieldsRunner(AddUserFieldsRunner runner);

// Stores `value` (field, sequence and value prepared) for the pane's entry and
// shows it in the pane. 0, or the status of the entry re-write or look-up that
// stopped it; a refused insert answers 0 and changes nothing.
int InsertFieldValue(FieldValueRecord* value);

// After a confirmation, deletes the marked values (those of the reserved field
// only with the reserved-field rights). The number of records deleted.
int DeleteMarkedFieldValues(HWND pane, ItemNode** current);

// The hidden rows that belong to what a command just touched come back into view.
void RestoreHiddenRowsAfterChange(HWND pane);
void ClearHiddenRowsFresh(HWND pane, std::int32_t value);
