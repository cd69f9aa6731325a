#pragma once
// Saved lists of Address Book entries (data file 8): the rows of the Address
// Book list (the marked ones when any is marked) saved under a name as a new list
// or over one, shown again, renamed, deleted, exchanged as text files of entry
// keys, and the last-session list that the next run opens on.
//
// A list is seen by every user when it is shared (type 0), else by its owner
// only. Only its owner, or the administrator, saves over, renames or deletes a
// list; renaming keeps the owner. The last-session list (text 1620, private) is
// never offered by name.

#include <cstdint>
#include <string>
#include <vector>

#include "addressbook/list/entry_list_window.h"
#include "data/record_heads.h"

inline constexpr int kTextLastSessionList = 1620;
inline constexpr size_t kSavedListNameLength = 39;

// Answers besides 0 and a record manager's status.
inline constexpr int kSavedListNotOwner = -2;
inline constexpr int kSavedListNoFiles = -5;
inline constexpr int kSavedListNotVisible = 9;  // missing, or another user's private list

inline constexpr int kMessageListOfAnotherUser = 33723;

struct SavedListHead {
    int number = 0;
    std::string name;
    std::string owner;
    int type = 0;  // 0 shared, 1 private
    int count = 0;
};

// The lists the current user sees, in number order, without the last-session list.
std::vector<SavedListHead> ListVisibleSavedLists();
// The first of those whose name equals `name` under the collation; 0 when none.
int FindSavedList(const std::string& name);
// Head and items of a list the current user sees; items with an empty id are
// left out. 0, kSavedListNotVisible or a status.
int ReadSavedList(int number, SavedListHead* head, std::vector<EntryKey>* items);

// The keys of the list window's rows: the marked rows when any is marked, else all.
std::vector<EntryKey> ListRowKeys(EntryListWindow& window);
// A new list of the keys, owned by the current user; *number its number.
int SaveKeysAsNew(const std::string& name, int type, const std::vector<EntryKey>& keys, int* number);
// The keys over list `number` (its name, type, owner and date stay); a longer old
// list loses its surplus items.
int SaveKeysOver(int number, const std::vector<EntryKey>& keys);
int SaveListAsNew(EntryListWindow& window, const std::string& name, int type, int* number);
int SaveListOver(EntryListWindow& window, int number);
int RenameSavedList(int number, const std::string& name, int type);
int DeleteSavedList(int number);
// The message for kSavedListNotOwner (with the owner's name).
void ReportSavedListRefusal(int answer, const std::string& owner);

// Replaces the list window's rows by the entries of the keys that exist and that
// the user may see, sorted; the rows shown.
int ShowEntryKeys(EntryListWindow& window, const std::vector<EntryKey>& keys);
// ShowEntryKeys with a saved list's items; 0 or a status (the list is emptied
// when the list cannot be read).
int LoadSavedListNow(EntryListWindow& window, int number);

// The two list numbers of the current user's record.
int GetLastUsedListNumber();
int GetLastSessionListNumber();
int SetLastUsedListNumber(int number);
int SetLastSessionListNumber(int number);
// The next-list number: a list the next show loads (after an import or a
// received list).
void SetNextSavedList(int number);
int GetNextSavedList();
// 1 when the user has a last-used list or a next list is set.
int HasLastSessionList();
// The list the Address Book opens on: the next list, else the user's last-used
// list, else (with fallback) the last-session list, else every entry (answer 2:
// the caller lists them). 1 when a saved list was shown, 0 when none.
int ShowLastSessionList(EntryListWindow& window, int fallback);
// Keeps the rows shown as the user's last-session list, unless the user has a
// last-used list. 0 or a status.
int SaveLastSessionList(EntryListWindow& window);
