#pragma once
// The folder's user groups: the master user adds, renames and deletes groups and
// chooses their members; every other user sees the groups a user belongs to. Every
// change is written to the users file (data file 9, which must be open) at once.

#include "platform/ui/window_handle.h"

// Item data of a member that was in the group when the members dialog opened.
inline constexpr int kOriginalMemberData = 1234567;

// The master user gets the groups dialog, every other user the membership of
// userId (the user chosen on the Security page). The groups dialog's result:
// IDOK when something changed, IDCANCEL otherwise.
int RunUserGroupsDialog(HWND parent, const char* userId);
int RunUserGroupsManager(HWND parent, const char* userId);
// IDOK when the members were written.
int RunGroupMembersDialog(HWND owner, const char* groupKeyName, const char* groupName);
int RunGroupMembershipDialog(HWND parent, const char* userId);

// 0 when name may name a group, else the number of the text that refuses it: 161
// for the public owner's label or "Deleted", 153 for the id of an existing user.
int CheckGroupName(const char* name);

// The group's ID as the user typed it: the key name without its lead byte, its
// continuation digits and its padding. out holds 12 bytes.
void GroupIdFromKeyName(const char* keyName, char* out);

// Before a group is deleted, its private records may be handed to another owner.
// The owner picker fills this in; its answer is 0 to go on with the deletion
// (records handed over or not) or -1 to cancel. Until it is installed nothing is
// handed over and the deletion goes on, as the user has confirmed the loss.
using GroupRecordsHandOver = int (*)(HWND parent, const char* groupKeyName);
void SetGroupRecordsHandOver(GroupRecordsHandOver handOver);
