#pragma once
// The saved lists dialog (152): the user picks a saved list to show, saves the
// Address Book list as a new list or over the selected one, renames, deletes,
// exports or imports lists and marks the list the Address Book opens on next
// time. Dialog 153 asks for a list's name and type.

#include <string>

#include "addressbook/list/entry_list_window.h"
#include "platform/ui/window_handle.h"

inline constexpr int kSavedListsDialog = 152;
inline constexpr int kListNameDialog = 153;

// Fields of dialog 152.
inline constexpr int kSavedListField = 102;
inline constexpr int kSavedListNewButton = 103;
inline constexpr int kSavedListReplaceButton = 104;
inline constexpr int kSavedListRenameButton = 105;
inline constexpr int kSavedListDeleteButton = 106;
inline constexpr int kSavedListLastUsedBox = 107;
inline constexpr int kSavedListExportButton = 108;
inline constexpr int kSavedListImportButton = 109;
// Fields of dialog 153.
inline constexpr int kListNameField = 103;
inline constexpr int kListSharedRadio = 105;
inline constexpr int kListPrivateRadio = 106;

inline constexpr int kTextDeleteListQuestion = 942;
inline constexpr int kTextReplaceListQuestion = 5965;
inline constexpr int kTextListFileFilter = 36306;

// The choice the dialog hands back.
inline constexpr int kSavedListNoAction = 0;
inline constexpr int kSavedListSaveOver = 1;
inline constexpr int kSavedListSaveNew = 2;
inline constexpr int kSavedListShow = 3;
struct SavedListChoice {
    int action = kSavedListNoAction;
    int number = 0;
    std::string name;
    int type = 0;
};

// Dialog 152; 1 when it ended with a choice.
int AskSavedListChoice(HWND owner, SavedListChoice* choice);
// Dialog 153 on a name and type (0 shared, 1 private); 1 on OK with a name.
int AskListName(HWND owner, std::string* name, int* type);
// The saved lists command (10139): the dialog, then its choice carried out on
// the list window. 1 when something was shown or saved.
int RunSavedListsDialog(HWND owner, EntryListWindow& window);
