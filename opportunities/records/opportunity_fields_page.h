#pragma once
// The user-defined fields page (2005) of the opportunity record dialog: eight
// rows of a label and a value over the opportunity's field values (kept like an
// entry's, under the opportunity's identification and contact number, for the
// fields that apply to opportunities), scrolled by 522 when there are more
// fields; 523 defines a new field, 524 shows every field and not only those with
// values.

#include "addressbook/entry/entry_field_values.h"
#include "platform/ui/window_handle.h"

inline constexpr int kOpportunityFieldRows = 8;
inline constexpr int kFirstFieldLabel = 502;
inline constexpr int kFirstFieldValue = 503;
inline constexpr int kFieldsScrollBar = 522;
inline constexpr int kNewFieldButton = 523;
inline constexpr int kAllFieldsCheck = 524;
inline constexpr int kLayoutSetUp = 272;

// The record dialog's part: its closed flag, and a call when a value was written.
struct OpportunityFieldsContext {
    const bool* closed = nullptr;
    void (*markSaved)() = nullptr;
};
// Starts the page's state for a new dialog (the first layout shows every field
// of an opportunity without values); nullptr when the dialog ends.
void SetOpportunityFieldsContext(OpportunityFieldsContext* context);

// The page's messages: init, commands, scrolling. True when handled.
bool OpportunityFieldsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Reads the values when asked to (the reload flag), and fills the eight rows
// from the scroll position; mode kLayoutSetUp also sets up the scroll bar and
// the rights of 523, 524 and OK.
void LayoutOpportunityFields(HWND page, int mode);
// Checks the shown values and writes the changed ones: 0 when a value failed
// (its row keeps the focus), else 1.
int SaveOpportunityFields(HWND page);
// The values as the page holds them.
const EditorFieldValues& OpportunityFieldValues();
// The number of fields (a table field's values count once) and the scroll position.
int OpportunityFieldScrollPosition();
