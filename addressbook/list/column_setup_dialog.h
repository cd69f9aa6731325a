#pragma once
// The Column Setup command: the dialog (151) in which the user picks the column
// set-up of a list and creates, changes, copies or deletes set-ups; the column
// field chooser (258) that builds one set-up; the heading dialog (259). A command
// text ("SetListColumns") names the set-up instead of showing the dialog.

#include <functional>
#include <string>

#include "addressbook/list/column_chooser.h"
#include "platform/ui/window_handle.h"

// Templates.
inline constexpr int kColumnSetupDialog = 151;
inline constexpr int kColumnChooserDialog = 258;
inline constexpr int kColumnHeadingDialog = 259;

// Fields of dialog 151.
inline constexpr int kSetupListField = 102;
inline constexpr int kSetupNewButton = 104;
inline constexpr int kSetupChangeButton = 105;
inline constexpr int kSetupDeleteButton = 106;
inline constexpr int kSetupCopyButton = 107;

// Fields of dialog 258.
inline constexpr int kChooserNameField = 103;
inline constexpr int kChooserSharedRadio = 105;
inline constexpr int kChooserPrivateRadio = 106;
inline constexpr int kChooserMoveLeft = 109;
inline constexpr int kChooserMoveRight = 110;
inline constexpr int kChooserColumnList = 111;   // the twelve columns; the selection is the current one
inline constexpr int kChooserPreview = 112;      // the current column laid out as a row shows it
inline constexpr int kChooserFieldList = 113;
inline constexpr int kChooserAddButton = 114;
inline constexpr int kChooserRemoveButton = 115;
inline constexpr int kChooserHeadingButton = 116;
inline constexpr int kChooserLabelCombo = 118;
inline constexpr int kChooserColumnFields = 120;

// Fields of dialog 259.
inline constexpr int kHeadingTextField = 103;
inline constexpr int kHeadingWidthField = 105;

// The shown forms of the separators ('comma space' to 'slash').
inline constexpr int kTextFirstSeparatorName = 36300;

// The kind of the list a set-up is being chosen for (0 Address Book, 1 Contacts,
// 11 Related Entries), while the command runs.
extern int ColumnSetupListKind;

// Applies a chosen set-up to the list the command was given for.
using ApplyColumnSetupFunction = std::function<void(int number)>;

// The command: dialog 151 (or, with commandName, the visible set-up of that name)
// and, when one is chosen, apply(number) and the choice kept in the user's record
// for the list. 1 when a set-up was chosen and applied, else 0.
int RunColumnSetupCommand(HWND owner, int setupNumber, int listKind, const std::string* commandName,
                          const ApplyColumnSetupFunction& apply);

// "SetListColumns(name)": 0 applied; -100 (argument 1 bad, as the command layer
// numbers argument errors) when the name is missing or names no set-up the user
// sees.
int SetListColumnsByCommand(const std::string& name, int listKind, const ApplyColumnSetupFunction& apply);

// Dialog 258 on the model: 1 when the user confirmed (name, private flag and the
// model then hold the result), else 0. newSetup starts the model afresh.
int ChooseColumnFields(HWND owner, std::string* name, int* privateFlag, ColumnChooserModel* model, bool newSetup);

// Dialog 259: 1 on OK with the heading and the width (characters) written back.
int AskColumnHeading(HWND owner, std::string* heading, int* width);
