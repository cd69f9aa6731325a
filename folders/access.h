#pragma once
// Who the current user is and what the user may see: the group tables of a users
// file, the owner texts of owned records, the one access test that every owned
// record passes through, the owner rules for records copied into another folder,
// and the owner choices offered to users.

#include <cstdint>
#include <string>
#include <vector>

#include "data/file_table.h"
#include "platform/ui/window_handle.h"

// Table 0: the current user's groups in the open folder; table 1: the groups of a
// target user of a second folder during a transfer.
inline constexpr int kCurrentGroupTable = 0;
inline constexpr int kTargetGroupTable = 1;

// Match modes of a group table.
inline constexpr int kGroupModeNormal = 0;
inline constexpr int kGroupModeMarking = 1;
inline constexpr int kGroupModeMarkedOnly = 2;

// Rights word 0 (Address Book entries) beside its open/add/change/delete bits.
inline constexpr int16_t kRightNoPrivateRecords = 0x100;
inline constexpr int16_t kRightSeesOthersPrivate = 0x200;

// The folder's security switch (low 16 bits of the settings record's security
// word), loaded when a folder is opened.
extern int SecurityOn;
// The user whose calendar is shown; follows CurrentUserId at every login.
extern char CalendarUserId[12];

// ---- Group tables (results 0, or -1 for failure or the end) ----------------------
void ClearGroupTable(int table);
// Fills the table from the groups of the users file and marks those userId belongs
// to; -1 when the file holds no groups.
int LoadGroupTable(int table, DataFileNumber file, const char* userId);
int StartGroupIteration(int table);
int NextGroup(int table);
// filter "3": working flag "1" or "2"; another filter: that flag; null: by mode.
int NextMatchingGroup(int table, const char* filter);
int GetGroupMatchMode(int table);
int SetGroupMatchMode(int mode);  // table 0; the previous mode
int ResetGroupMarks();            // table 0; the previous mode
int MarkGroupRange(const char* from, const char* to);
int GetGroupDescription(const char* key, char* out);
int GetGroupNameByDescription(const char* description, char* out);
int GetFirstMemberGroup(char* out);
int GetNextMemberGroup(char* out);
int FindMemberGroup(int table, const char* key, char* out);
int FindMemberGroupByDescription(const char* description, char* out);
int FindGroupByShortName(const char* shortName, char* out);
int GetCurrentGroupName(char* out);
int GetGroupCount(int table);

// ---- Owner texts ------------------------------------------------------------------
// 0 and the group's short name (out holds 12 bytes) for a group owner, else -1.
int DecodeGroupOwner(const char* owner, char* out);
int IsBracketedGroupName(const char* text);
// The part between "[" and "]" (0), else the text unchanged (-1); out holds 40 bytes.
int StripGroupBrackets(const char* text, char* out);

// ---- Access -------------------------------------------------------------------------
// 1 when userId may see a record with this private flag and owner, else 0.
// othersRight: the user's rights word 0 masked with kRightSeesOthersPrivate (or 0);
// groupAware: normally SecurityOn.
int CanAccessOwner(int table, const char* userId, int privateFlag, const char* owner,
                   int othersRight, int groupAware);
int CanAccessEntry(const char* entryId, uint16_t contactNumber, int groupAware, int readRights,
                   const char* userId, int keyNumber);

// ---- Owners of copied records ----------------------------------------------------------
void SetOwnerMode(int mode, const char* defaultOwner, const char* secondText, int ignored,
                  int keepGroupOwner);
// 0 keep the record with outOwner, 1 keep it with the default owner, -1 skip it.
int ResolveRecordOwner(int privateFlag, const char* owner, const char* targetUser,
                       int* outPrivateFlag, char* outOwner, DataFileNumber targetUsersFile);

// ---- Owner choices ------------------------------------------------------------------
// The ids of the users of file 9 in key order, but excludedUser and (with
// skipNoPrivate) users that may not own private records; the current user's record
// is read again afterwards.
std::vector<std::string> CollectUserIds(const char* excludedUser, bool skipNoPrivate);
// The owners offered to users, in the order the choosers show them: with allUsers
// every user of file 9 (but excludedUser, and users that may not own private
// records when skipNoPrivate is set) and then every group as "[" description "]";
// otherwise the user's own groups (when ownGroups is 1) and CurrentUserId.
std::vector<std::string> CollectOwnerChoices(bool allUsers, int ownGroups,
                                             const char* excludedUser, bool skipNoPrivate);
// Fills a combo box with CollectOwnerChoices, with firstItems 1 headed by the
// public owner's label (text 6054) and, with allUsers, "Deleted" (text 10010).
// 0, or -1 for a null combo.
int FillUserGroupCombo(HWND combo, int firstItems, bool allUsers, int ownGroups,
                       const char* excludedUser, bool skipNoPrivate);

// Fills a list box: the public owner's label, "Deleted" (with allUsers), then with
// allUsers every group in brackets and every user, else the user's own groups
// (ownGroups 1) and CurrentUserId. 0.
int FillUserGroupList(HWND listBox, bool allUsers, int ownGroups);
// Moves an item of at most 11 characters with its item data from one list box to
// the other (longer items stay). 0, or -1 when it stayed.
int MoveListItem(int index, HWND fromList, HWND toList);
// Moves items from the top of fromList until it is empty, an item longer than 11
// characters is met or toList refuses one.
void MoveAllListItems(HWND owner, HWND fromList, HWND toList);

// ---- Contacts of one entry chosen for a list ---------------------------------------------
void ResetContactSelection(const char* entryId);
// -1 when the record belongs to another entry than the selection's.
int AddToContactSelection(const void* entryRecord);
int IsInContactSelection(const char* entryId, uint16_t contactNumber);  // 0 when present
