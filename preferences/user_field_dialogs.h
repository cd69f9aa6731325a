#pragma once
// The small dialogs of user-defined field definitions: a new field (screen 238)
// and the name of one table value (screen 247).

#include <cstdint>
#include <string>

#include "platform/ui/window_handle.h"

struct DefinitionRecord;

inline constexpr int kNewFieldScreen = 238;
inline constexpr int kFieldValueScreen = 247;
inline constexpr int kDefinitionsScreen = 240;
inline constexpr int kTableValuesScreen = 241;

// The values of Table field `field`, whose definition is in DefinitionBuffer
// (file 10 open): add, change and delete them. From a lookup field (fromLookup
// 1) every user may change them (the reserved fields only the master user) and
// entries keep the values they chose; from the definitions dialog the user's
// rights decide and a deleted value goes from every entry. The 1-based position
// of the value selected when OK ended it (or Cancel after a change), else 0.
int RunTableValuesEditor(HWND owner, int fromLookup, uint16_t field, int textLimit);

// The definitions dialog (the main frame's command): lists the fields the user
// may see and adds, changes, copies and deletes them as the user's rights allow.
// Opens the users file, the definitions and the field values for its time. 1
// after OK, else 0.
int RunUserFieldDefinitions(HWND owner);

// Where a new field is asked for: the definitions dialog, an Address Book entry
// (no opportunity field), an opportunity (the opportunity choice preselected).
enum NewFieldMode : int { kNewFieldFromDefinitions = 1, kNewFieldFromEntry = 2, kNewFieldFromOpportunity = 3 };

// Screen 238 over `definition`, which the caller has initialised. Nonzero after OK
// with name, type and attribute, role, usage and owner filled; the caller numbers
// and inserts it.
int RunNewUserFieldDialog(HWND owner, int mode, DefinitionRecord* definition);

// Screen 247: the name of a table value, at most `textLimit` characters (0 and
// anything above 29 taken as 29). Mode 1 captions it as a new value. Nonzero after
// OK with the text in *text.
int RunFieldValueDialog(HWND owner, int mode, int textLimit, std::string* text);
// Screen 247 as the text of a new table value of any field, wherever a value is
// added to a table (the address book's TableValueTextAsker).
int AskNewTableValueText(HWND owner, uint16_t field, int textLimit, std::string* text);

// The attribute byte and type of a new field from the dialog's choices, kept
// within the stored limits (length 1 to 119, decimals 0 to 10).
uint16_t NewFieldValueFormat(int type, int length, int decimals, bool annual);
