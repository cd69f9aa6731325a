#pragma once
// Splitting an entry: a new entry under a new id made from the list's current
// entry, with copies of everything that hangs on it. An individual with a
// company text can have the company split off: the new entry is then a company
// named after it, and the person becomes its contact 1 (the other contacts move
// up by one, alternate addresses keep their numbers). The entry split stays as
// it was. Records the user may not see are not copied, nor anything that hangs on
// them (it would hang on nothing under the new id); the user is told. Splitting
// needs the right to add entries, whoever calls it.

#include <cstdint>

#include "addressbook/list/entry_list_window.h"
#include "data/entry_record.h"
#include "platform/ui/window_handle.h"

inline constexpr int kSplitEntryDialog = 131;
inline constexpr int kTextSplitEntryUnreadable = 418;
inline constexpr int kTextSplitIdUnusable = 419;
inline constexpr int kTextNoAddRight = 33516;
inline constexpr int kTextHiddenNotCopied = 33518;

// Dialog 131: 102 the old id, 104 the new id (checked as it is left), 105 the
// split-company box.
struct SplitRequest {
    char oldId[24] = {};
    char newId[24] = {};
    int32_t splitCompany = 0;
    bool companyAllowed = false;  // an individual with a company text
};

// Asks for the new id and the split-company box: 0 Cancel (or the dialog could
// not be shown), IDOK otherwise. The default runs dialog 131; tests may put their
// own answers here (null restores the dialog).
using SplitDialogRunner = int (*)(HWND parent, SplitRequest& request);
void SetSplitDialogRunner(SplitDialogRunner runner);
int RunSplitEntryDialog(HWND parent, SplitRequest& request);

// A person's record made the company its company text names (name, kind and
// name marker of a company; the person's own fields cleared), and the person made
// the first contact of the entry `id` (contact 1; the address stays with the
// company).
void TurnIntoCompany(EntryRecord& record);
void TurnIntoFirstContact(EntryRecord& record, const char* id);

// 0 when the id can be the new entry's: not empty and no entry {id, 0} yet.
int CheckNewEntryId(const char* id);

// Splits the entry of the window's current row. 1 when the new entry was made,
// 0 when cancelled or refused (the reason shown; also without the right to add
// entries).
int SplitCompanyEntry(EntryListWindow* window);

// What the Calendar window does when appointments were copied; the shell fills it.
void SetSplitCalendarRefresh(void (*refresh)());
