#pragma once
// Lookup fields: edit fields whose tag text names a list of values ("@WQXLOOKUP(n,m)"
// the table values of user-defined field n, "@WQOWNERS" the users and groups).
// While such a field has the focus a drop-down combo box (control 888) covers it,
// completes typed text ("@AUTOFILL") and writes the choice back when the focus
// leaves; on request (Insert, Alt+Down, a double click, the drop-down button) a
// small pop-up list (dialog 111) opens below the field. Either list starts with
// text 5943, which opens the table-values editor.
//
// Date, time and lookup fields also get a drop-down button (control 889) at their
// right edge while they have the focus.
//
// Dialogs that may hold lookup fields pass WM_COMMAND of control 888 to
// OnLookupComboNotify and of control 889 to OnLookupButtonClick.

#include "platform/ui/dialog_runtime.h"

#include <QRect>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kLookupComboId = 888;
inline constexpr int kDropDownButtonId = 889;
inline constexpr int kLookupPopUpDialog = 111;
inline constexpr int kLookupPopUpList = 101;
inline constexpr std::uint16_t kOwnersListKey = 12345;
inline constexpr int kEditListText = 5943;

// The list key of a tag text: "@WQXLOOKUP(n,m)" gives n + 60000 taken as 16 bits
// (n = 5536, key 0, is no list) and m ≠ 0 asks for a scroll bar; "@WQOWNERS" gives
// 12345. 0 for none.
std::uint16_t LookupListKeyOfTag(std::string_view tagText, bool* scrollBar = nullptr);

// 1 when the field is enabled and editable and its tag text holds "@WQXLOOKUP" or
// "@WQOWNERS" but not "@MULT_LINE_EDIT". `screen` 0 for a plain-dialog field.
int IsLookupField(HWND field, PVSCREEN screen);
bool HasAutoCapTag(HWND field, PVSCREEN screen);
bool HasAutoFillTag(HWND field, PVSCREEN screen);

// Automatic capitals: a text with no capital letter gets one at its start and
// after every blank. True when the text changed.
bool CapitalizeWordsText(std::string* text);
// Applies CapitalizeWordsText to the field when it was empty when it got the focus.
int CapitalizeWords(HWND field, bool fieldWasEmpty);

// What a lookup combo writes back: the first list item equal to the typed text
// apart from case, unless one of the equal items matches exactly.
std::string ResolveLookupText(const std::vector<std::string>& items, const std::string& typed);
// The item auto-fill completes `typed` to (case ignored), −1 for none. The owners
// list also wants the first character to agree in capitals.
int FindAutoFillItem(const std::vector<std::string>& items, const std::string& typed, bool ownersList);

// Where the pop-up list goes: below the field (its top at the field's bottom − 1),
// or above it (its bottom at the field's top) when it would reach below the screen.
QRect PlaceLookupPopUp(const QRect& field, int width, int height, const QRect& screen);

// The pop-up list. `request` is MAKELPARAM(asking message, key). 1 when it opened.
int OpenLookupListPopUp(HWND owner, PVSCREEN screen, HWND field, LPARAM request, HWND dialog);
HWND GetLookupPopUpWindow();

// The lookup combo.
int ReplaceFieldWithLookupCombo(HWND dialog, HWND field, PVSCREEN screen);
int OnLookupComboNotify(WPARAM wParam, HWND combo);
int FillLookupCombo(HWND combo);
std::uint16_t GetLookupListKey(HWND combo);
int AutoCompleteComboText(HWND combo, const std::string& typed);
void ForwardRightClickToCombo(HWND dialog, HWND field, LPARAM point);
bool IsFocusInLookupCombo();
HWND GetFocusedLookupEdit();
bool IsFocusOnLookupButton();
bool FocusedFieldHasAutoCap();

// The table-values editor for a lookup field (table field `key` − 60000), its
// values held to the field's text limit (at most a value's 29 characters): the
// 1-based position of the value chosen, 0 for none.
int EditTableValuesForField(HWND owner, HWND field, std::uint16_t key);

// The drop-down button. Kinds: 1 calendar, 0 lookup.
int AttachLookupButton(HWND field, int kind, PVSCREEN screen);
bool IsLookupButtonOf(HWND field, HWND window);
int GetLookupButtonKind(HWND button);  // −1 for a window that is no drop-down button
int OnLookupButtonClick(int notification, HWND button);
void PostAttachDropDownButton(HWND field, HWND previousFocus, PVSCREEN screen, int kind);
void PostLookupButtonFocusLeft(HWND field, HWND nextFocus, PVSCREEN screen);

// A lookup field's own list button: a push button of the dialog beside the field
// (not the drop-down button 889), an arrow on its face, shown only while the
// focus is with the field (in it, in the combo standing in for it, or on the
// button) and the field takes a list. The dialog passes the button's click to
// OpenFieldListByButton.
void AttachFieldListButton(HWND field, HWND button);
// The focus goes to the field and the field's pop-up list opens, as Insert in it
// does.
void OpenFieldListByButton(HWND field);
// A dialog's commands for its lookup fields: the lookup combo's notifications,
// and the click of the list button `buttonId` of `field`. True when handled.
bool HandleFieldListCommand(HWND field, int buttonId, WPARAM wParam, LPARAM lParam);

// Screen EDIT fields: the lookup combo and automatic capitals.
int HookScreenEdits(PVSCREEN screen);
LRESULT ScreenEditFieldCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
// Alt+Up and Alt+Down ask the screen for the field's drop-down.
LRESULT AltArrowDropDownCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
// A screen's lookup field: its help on focus, the lookup combo while it has the
// focus, and Alt+Up or Alt+Down asks the screen for its list as Insert does.
LRESULT ScreenLookupFieldCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
