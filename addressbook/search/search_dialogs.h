#pragma once
// The dialogs that ask for the criteria of an Address Book search started from a
// menu: one text field ("from..to", a value or a pattern), the kinds of entries to
// include, how the found entries combine with the list, and a button that opens a
// small from..to dialog on the text. Searches started from a command text take
// their criteria from the text and show none of these.
//
// The combine mode is three radio buttons with consecutive field numbers b, b + 1
// and b + 2 bound to one integer that holds the number of the chosen button. The
// middle one (search within the list) says "the marked entries" when entries of
// the Address Book list are marked, and cannot be chosen when the list is empty.
//
// OK checks the range typed with ValidateSearchRange (messages 32846, 32855,
// 32857, 32858, 32876 and 32883) and keeps the dialog open after its message.

#include "addressbook/search/entry_searches.h"
#include "addressbook/search/field_searches.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_handle.h"

#include <cstdint>

// Templates.
inline constexpr int kLastNameCriteriaDialog = 136;
inline constexpr int kTextRangeDialog = 137;
inline constexpr int kCityCriteriaDialog = 139;
inline constexpr int kStateCriteriaDialog = 140;
inline constexpr int kPostalCodeCriteriaDialog = 141;
inline constexpr int kLimitedTextRangeDialog = 142;
inline constexpr int kEntryIdCriteriaDialog = 143;
inline constexpr int kEntryIdRangeDialog = 144;
inline constexpr int kCompanyCriteriaDialog = 148;
inline constexpr int kFieldCriteriaDialog = 149;

// Field numbers shared by the criteria dialogs.
inline constexpr int kCriteriaLabelField = 101;
inline constexpr int kCriteriaTextField = 102;
inline constexpr int kCriteriaKindsLabel = 103;
// The range dialogs.
inline constexpr int kRangeFromField = 102;
inline constexpr int kRangeToField = 104;

// The caption of the middle combine choice when entries are marked.
inline constexpr int kTextWithinMarkedEntries = 297;

// Part length of the text range dialog and of the entry-id range dialog.
inline constexpr int kTextRangePartSize = 40;
inline constexpr int kEntryIdRangePartSize = 24;

// Each criteria dialog opens with an empty text and its starting kinds, and
// preselects LastCombineMode. 1 when the user confirmed with OK: the record then
// holds the text, the kinds and the combine mode. 0 on Cancel or when the dialog
// cannot be shown: the record is left as it was.
int AskLastNameCriteria(HWND owner, LastNameSearchCriteria& criteria);
int AskEntryIdCriteria(HWND owner, EntryIdSearchCriteria& criteria);
int AskCityCriteria(HWND owner, FieldSearchCriteria& criteria);
int AskStateCriteria(HWND owner, FieldSearchCriteria& criteria);
int AskPostalCodeCriteria(HWND owner, FieldSearchCriteria& criteria);
int AskCompanyCriteria(HWND owner, FieldSearchCriteria& criteria);
// The shared dialog of the other field searches (phones, first name, position,
// address lines, country, owner): its caption, label, lookup list, range dialog
// and checked length follow the search command. 0 for a command it does not serve.
int AskFieldCriteria(HWND owner, FieldSearchCriteria& criteria, int command);
// The criteria dialog of any field search command, as the table of commands
// assigns it (company, city, state, postal code, or the shared one); 0 for a
// command that is not a field search.
int AskFieldSearchCriteria(HWND owner, FieldSearchCriteria& criteria, int command);

// The range dialogs fill the two part buffers (kTextRangePartSize,
// kEntryIdRangePartSize or `size` bytes each) and return 1 on OK, 0 otherwise;
// on Cancel the buffers keep what they held.
int AskTextRange(HWND owner, char* from, char* to);
int AskLimitedTextRange(HWND owner, char* from, char* to, int size);
int AskEntryIdRange(HWND owner, char* from, char* to);

// The procedure of a dialog that needs nothing but the run time: centred, with
// the wait cursor gone.
LRESULT CenteredDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Radio buttons first..first + count - 1 bound to one variable that holds the
// number of the chosen one.
void BindRadioGroup(PVSCREEN screen, int first, int count, int32_t* chosen);
// The combine trio from `base`: the middle one names the marked entries when
// entries of the Address Book list are marked and cannot be chosen when the list
// is empty (the last one is chosen instead).
void OfferCombineRadios(PVSCREEN screen, int base, int32_t* chosen);

// The screen of the criteria or range dialog of a template while it runs, else 0.
PVSCREEN RunningSearchDialog(int templateNumber);

// What the other criteria dialogs share with these: the field help on focus, the
// radios of one group bound to one integer that holds the chosen radio's number,
// and the offer of the combine modes (radios b, b + 1, b + 2; chosen holds the
// chosen radio's number and moves off "within" for an empty list).
LRESULT SearchDialogHelpCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SearchDialogRadioCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
void OfferSearchCombineModes(PVSCREEN screen, HWND window, int radioBase, int32_t& chosen);
