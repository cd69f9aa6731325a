#pragma once
// The two small editors of one user-defined field value: dialog 116 enters a
// date, a number or a text; dialog 117 picks one table value of the field (and
// may add a new one). Both work on the definition and the value record they are
// given and write nothing to the data files: the caller stores the record.

#include <cstdint>
#include <string>

#include "platform/ui/window_handle.h"

struct DefinitionRecord;
struct FieldValueRecord;

inline constexpr int kEditFieldValueDialog = 116;
inline constexpr int kChooseTableValueDialog = 117;
inline constexpr int kTextEditValueTitle = 206;
inline constexpr int kTextAddValueTitle = 207;

// Controls of dialog 116.
inline constexpr int kValueTextLabel = 101;
inline constexpr int kValueTextField = 102;
inline constexpr int kValueDateLabel = 103;
inline constexpr int kValueDateField = 104;
inline constexpr int kValueNumberLabel = 105;
inline constexpr int kValueNumberField = 106;
// Controls of dialog 117.
inline constexpr int kTableValueLabel = 101;
inline constexpr int kTableValueList = 102;
inline constexpr int kNewTableValueButton = 103;

// Longest number text the number field takes.
inline constexpr int kNumberValueLimit = 22;

// Edits the value of `value` for the field `definition` describes. Nonzero when
// OK was pressed and, in edit mode, the value changed; 0 when cancelled,
// unchanged or when the dialog could not be shown. Without the change right OK
// stays disabled in edit mode.
int EditFieldValueDialog(HWND parent, int titleText, bool addMode, const DefinitionRecord& definition,
                         FieldValueRecord* value);

// Chooses a table value; the choice goes to value->subNumber. Nonzero when OK was
// pressed on a value other than the one the record held.
int ChooseTableValueDialog(HWND parent, const DefinitionRecord& definition, FieldValueRecord* value);

// Asks for the text of a new table value of the field, of at most `textLimit`
// characters (0 or more than a value keeps: the 29 a value keeps), and adds it (to
// file 10 and to the list box, selected). Its number, or 0 when nothing was added.
std::uint16_t AddTableValue(HWND owner, HWND listBox, std::uint16_t fieldNumber, int textLimit = 0);

// What asks for the text of a new table value, of at most `textLimit` characters
// (as AddTableValue takes it): the field-value dialog of the field definitions
// once that library fills it in; until then a one-line prompt. Nonzero with the
// text in *text when confirmed.
using TableValueTextAsker = int (*)(HWND owner, std::uint16_t fieldNumber, int textLimit, std::string* text);
void SetTableValueTextAsker(TableValueTextAsker asker);
bool IsTableValueTextAskerInstalled();

// Whether the current user is the master user.
bool IsMasterUser();
