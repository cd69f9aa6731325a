/*
 * Decides whether a user may see a private record, and which owner a record gets when it is copied
 * for another user. Both answers rest on two in-memory group tables that must be loaded first:
 * ResolveRecordOwner tests the current user against table 0 and the target user against table 1.
 * Iteration and lookups share one cursor per table, and the match mode decides which membership
 * flags count. User rights are read from the shared UserRecordBuffer, so code that loads another
 * user's record puts an expected one back. The rest builds owner choices for combos and lists, and
 * remembers the contacts selected for one entry.
 */
#include "folders/access.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/collation.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/window_messages.h"

// ResolveRecordOwner passes this as groupAware: with 1 a group owner is checked through
// membership, with other values only a matching user id counts as ownership.
int SecurityOn = 0;
char CalendarUserId[12] = "MASTER";

namespace {

constexpr int kDescriptionSize = 40;

struct Group {
  std::string key;
  std::string description;
  char working = '0';  // '0' not a member, '1' member, '2' marked by MarkGroupRange
  // What ResetGroupMarks puts back into `working`. Loading sets both flags alike, so groups that
  // were not marked come through a reset unchanged.
  char saved = '0';
};

struct GroupTable {
  std::vector<Group> groups;
  // Also moved by FindGroup, so a lookup in the middle of an iteration can change where that
  // iteration goes on.
  int next = 0;      // the group NextGroup makes current
  int current = -1;  // -1: none
  int mode = kGroupModeNormal;
};

GroupTable tables[2];

GroupTable* Table(int table) {
  return table == 0 || table == 1 ? &tables[table] : nullptr;
}

// A null `out` is accepted, which lets callers use the lookups below as plain existence tests.
void CopyOut(char* out, size_t size, const std::string& text) {
  if (out) CopyTextField(out, size, text.c_str());
}

// Marked-only mode narrows access to groups with '2'. In the normal and marking modes a marked
// group still counts as a member, and an unknown mode matches nothing.
bool CountsForMode(char flag, int mode) {
  if (mode == kGroupModeNormal || mode == kGroupModeMarking) return flag == '1' || flag == '2';
  if (mode == kGroupModeMarkedOnly) return flag == '2';
  return false;
}

// A null filter follows the mode and "3" takes '1' and '2' alike. Other filters must be exactly
// the flag character, so "1" passes over a group that is marked '2'.
bool MatchesFilter(const Group& group, const char* filter, int mode) {
  if (!filter) return CountsForMode(group.working, mode);
  if (CollateCompare(filter, "3") == 0) return group.working == '1' || group.working == '2';
  return filter[0] == group.working && filter[1] == 0;
}

// The current group when it satisfies `match`, else the first that does, walking
// the whole table; -1 when none.
template <typename Match>
int FindGroup(GroupTable& t, bool onlyCounting, Match match) {
  if (t.groups.empty()) return -1;
  // The current group is tried first, so it wins over an earlier group that also matches, and the
  // cursor then stays as it is.
  if (t.current >= 0) {
    const Group& g = t.groups[t.current];
    if ((!onlyCounting || CountsForMode(g.working, t.mode)) && match(g)) return t.current;
  }
  for (size_t i = 0; i < t.groups.size(); ++i) {
    const Group& g = t.groups[i];
    if (onlyCounting && !CountsForMode(g.working, t.mode)) continue;
    if (match(g)) {
      // A hit moves the shared cursor: a match at index 4 makes the following NextGroup return
      // index 5. A miss leaves the cursor alone.
      t.current = static_cast<int>(i);
      t.next = t.current + 1;
      return t.current;
    }
  }
  return -1;
}

// The status can be ignored because the buffer is filled either way, with the text between the
// brackets or with the plain text.
std::string StripBrackets(const char* text) {
  char stripped[kDescriptionSize] = {};
  StripGroupBrackets(text, stripped);
  return stripped;
}

}  // namespace

// ---- Group tables ---------------------------------------------------------------

void ClearGroupTable(int table) {
  if (GroupTable* t = Table(table)) *t = GroupTable{};
}

// Reads all groups of `file` first, then looks up the user's membership group by group. A null
// `userId` leaves each group a non-member. The result is the reread's status if nonzero, else the
// status of the last group's lookup.
int LoadGroupTable(int table, DataFileNumber file, const char* userId) {
  GroupTable* t = Table(table);
  if (!t) return -1;
  *t = GroupTable{};
  char key[kUserNameSize + 1] = {};
  char description[kDescriptionSize + 1] = {};
  for (int status = GetFirstGroup(file, key, description); status == 0;
       status = GetNextGroup(file, key, description)) {
    t->groups.push_back({FieldText(key, kUserNameSize), description, '0', '0'});
  }
  if (t->groups.empty()) return -1;
  int status = 0;
  for (Group& g : t->groups) {
    status = userId ? FindGroupMemberSlot(file, g.key.c_str(), userId, nullptr, nullptr) : -1;
    if (status == 0) g.working = g.saved = '1';
  }
  // The member lookups used the shared user buffer: put a user record back in it.
  int reread = table == kTargetGroupTable
                   ? GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, 0, nullptr)
                   : GetUserFileRecord(file, userId ? userId : "", kUserRecordKind, 0, nullptr);
  return reread ? reread : status;
}

int GetGroupCount(int table) {
  GroupTable* t = Table(table);
  return t ? static_cast<int>(t->groups.size()) : 0;
}

// Must come before a fresh walk. It puts the cursor before the first group, so there is no current
// group until NextGroup succeeds.
int StartGroupIteration(int table) {
  GroupTable* t = Table(table);
  if (!t || t->groups.empty()) return -1;
  t->next = 0;
  t->current = -1;
  return 0;
}

int NextGroup(int table) {
  GroupTable* t = Table(table);
  if (!t || t->next >= static_cast<int>(t->groups.size())) return -1;
  t->current = t->next++;
  return 0;
}

// Goes on from the cursor, not from the start. When it runs out it returns -1 and the last group
// visited stays current.
int NextMatchingGroup(int table, const char* filter) {
  GroupTable* t = Table(table);
  if (!t) return -1;
  while (NextGroup(table) == 0)
    if (MatchesFilter(t->groups[t->current], filter, t->mode)) return 0;
  return -1;
}

int GetGroupMatchMode(int table) {
  GroupTable* t = Table(table);
  return t ? t->mode : -1;
}

// Changes table 0 only and returns the former mode, so that a caller can put it back. The flags
// are not touched.
int SetGroupMatchMode(int mode) {
  int previous = tables[0].mode;
  tables[0].mode = mode;
  return previous;
}

// Undoes MarkGroupRange and returns the mode that was in force. In normal mode the flags are left
// alone, since marking is refused there.
int ResetGroupMarks() {
  GroupTable& t = tables[0];
  int previous = t.mode;
  if (t.mode != kGroupModeNormal)
    for (Group& g : t.groups) g.working = g.saved;
  t.mode = kGroupModeNormal;
  return previous;
}

// Needs a mode other than normal, set through SetGroupMatchMode beforehand. Both limits may be
// given with or without brackets.
int MarkGroupRange(const char* from, const char* to) {
  GroupTable& t = tables[0];
  if (t.mode == kGroupModeNormal || !from) return -1;
  std::string low = StripBrackets(from);
  std::string high = to ? StripBrackets(to) : std::string();
  for (Group& g : t.groups) {
    const std::string& d = g.description;
    // Without an upper limit `low` is a prefix: "Sales" marks "Sales" and "Sales East". With both
    // limits the whole texts are compared byte by byte: "A" to "C" takes "Buyers" but not "Cash",
    // which sorts after "C".
    bool inRange = high.empty() ? d.compare(0, low.size(), low) == 0
                                : d.compare(low) >= 0 && d.compare(high) <= 0;
    if (inRange) {
      g.saved = g.working;
      g.working = '2';
    }
  }
  return -1;
}

// Finds groups whether or not the user is a member. `out` needs room for kDescriptionSize bytes.
int GetGroupDescription(const char* key, char* out) {
  if (!key) return -1;
  int i = FindGroup(tables[0], false,
                    [&](const Group& g) { return CollateCompare(g.key.c_str(), key) == 0; });
  if (i < 0) return -1;
  CopyOut(out, kDescriptionSize, tables[0].groups[i].description);
  return 0;
}

int GetGroupNameByDescription(const char* description, char* out) {
  if (!description) return -1;
  int i = FindGroup(tables[0], false, [&](const Group& g) {
    return CollateCompare(g.description.c_str(), description) == 0;
  });
  if (i < 0) return -1;
  CopyOut(out, kUserNameSize, tables[0].groups[i].key);
  return 0;
}

// Restarts table 0's cursor, and GetNextMemberGroup goes on from there. A lookup in table 0
// between the two calls can make the walk skip or repeat groups.
int GetFirstMemberGroup(char* out) {
  if (StartGroupIteration(0) != 0) return -1;
  return GetNextMemberGroup(out);
}

int GetNextMemberGroup(char* out) {
  if (NextMatchingGroup(0, "1") != 0) return -1;
  CopyOut(out, kDescriptionSize, tables[0].groups[tables[0].current].description);
  return 0;
}

// Only groups that count in the table's mode are found: in marked-only mode a plain membership
// ('1') gives -1. CanAccessOwner builds its group check on this.
int FindMemberGroup(int table, const char* key, char* out) {
  GroupTable* t = Table(table);
  if (!t || !key) return -1;
  int i = FindGroup(*t, true, [&](const Group& g) { return CollateCompare(g.key.c_str(), key) == 0; });
  if (i < 0) return -1;
  CopyOut(out, kDescriptionSize, t->groups[i].description);
  return 0;
}

int FindMemberGroupByDescription(const char* description, char* out) {
  if (!description) return -1;
  int i = FindGroup(tables[0], true, [&](const Group& g) {
    return CollateCompare(g.description.c_str(), description) == 0;
  });
  if (i < 0) return -1;
  CopyOut(out, kUserNameSize, tables[0].groups[i].key);
  return 0;
}

// Skips the key's first character and compares the next `n` by collation value. Keys may be longer
// than the name, so "AB" also finds a key that reads "ABC" after its first character.
int FindGroupByShortName(const char* shortName, char* out) {
  if (!shortName || std::strlen(shortName) > 6) return -1;
  size_t n = std::strlen(shortName);
  int i = FindGroup(tables[0], false, [&](const Group& g) {
    if (g.key.size() < 1 + n) return false;
    for (size_t k = 0; k < n; ++k)
      if (CollateValue(g.key[1 + k]) != CollateValue(shortName[k])) return false;
    return true;
  });
  if (i < 0) return -1;
  CopyOut(out, kUserNameSize, tables[0].groups[i].key);
  return 0;
}

int GetCurrentGroupName(char* out) {
  GroupTable& t = tables[0];
  if (t.current < 0) return -1;
  CopyOut(out, kUserNameSize, t.groups[t.current].key);
  return 0;
}

// ---- Owner texts ------------------------------------------------------------------

int DecodeGroupOwner(const char* owner, char* out) {
  // A group owner is recognised by its lead character alone; other texts give -1 and leave `out`
  // untouched.
  if (!owner || owner[0] != kGroupKeyLead) return -1;
  if (out) {
    // The name ends at the pad character, at the terminator or after six characters, so `out`
    // needs seven bytes.
    size_t n = 0;
    while (n < 6 && owner[1 + n] && owner[1 + n] != kGroupNamePad) ++n;
    std::memcpy(out, owner + 1, n);
    out[n] = 0;
  }
  return 0;
}

// Returns 0 for yes and -1 for no. Text after the closing bracket is allowed, but "[Sales" does
// not qualify.
int IsBracketedGroupName(const char* text) {
  return text && text[0] == '[' && std::strchr(text, ']') ? 0 : -1;
}

// Returns -1 for text without brackets but still copies it, so `out` is usable then; only a null
// `text` leaves it unwritten. "[Sales] x" gives "Sales".
int StripGroupBrackets(const char* text, char* out) {
  if (!text) return -1;
  if (IsBracketedGroupName(text) != 0) {
    CopyTextField(out, kDescriptionSize, text);
    return -1;
  }
  size_t n = std::strchr(text, ']') - (text + 1);
  // Leaves room for the terminator: at most 39 characters are kept in the 40-byte buffer.
  if (n > kDescriptionSize - 1) n = kDescriptionSize - 1;
  std::memcpy(out, text + 1, n);
  out[n] = 0;
  return 0;
}

// ---- Access -------------------------------------------------------------------------

int CanAccessOwner(int table, const char* userId, int privateFlag, const char* owner,
                   int othersRight, int groupAware) {
  // A record that is not private is open to everyone, whatever the owner, rights or mode.
  if (privateFlag == 0) return 1;
  GroupTable* t = Table(table);
  int mode = t ? t->mode : kGroupModeNormal;
  bool ownerIsUser = userId && owner && CollateCompare(userId, owner) == 0;
  // A group owner passes through membership and a user owner through an equal id. In marked-only
  // mode the user's own private records are refused here, leaving only those of marked groups.
  if (groupAware == 1) {
    if (owner && owner[0] == kGroupKeyLead) {
      if (FindMemberGroup(table, owner, nullptr) == 0) return 1;
    } else if (ownerIsUser && mode != kGroupModeMarkedOnly) {
      return 1;
    }
  } else if (ownerIsUser) {
    return 1;
  }
  // Reached when ownership gave no access. The right to see others' private records helps, except
  // in marked-only mode: there a member of an unmarked group is refused even with that right.
  if (othersRight == 0) return 0;
  return mode != kGroupModeMarkedOnly ? 1 : 0;
}

int CanAccessEntry(const char* entryId, uint16_t contactNumber, int groupAware, int readRights,
                   const char* userId, int keyNumber) {
  const char* user = userId && userId[0] ? userId : CurrentUserId;
  FileTable& table = MainFileTable();
  // With `readRights` other than 1 the rights come from whatever user record is already in the
  // shared buffer, so the caller must have loaded the right one.
  if (readRights == 1 && GetUserFileRecord(kUsersFile, user, kUserRecordKind, 0, nullptr) != 0)
    return 0;
  int othersRight = UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate;

  uint32_t position = 0;
  // The lookup by key 0 below moves the file's position. A caller walking the file by another key
  // passes that key's number to have its place kept; -1 means there is none to keep.
  if (keyNumber != -1) {
    uint32_t length = sizeof position;
    char key[256] = {};
    if (GetRecordPosition(kEntryFile, &position, &length, key, keyNumber, table) != 0) return 0;
  }
  std::vector<uint8_t> record(kEntryRecordSize);
  EntryKey key = MakeEntryKey(entryId ? entryId : "", contactNumber);
  char keyBuffer[256] = {};
  std::memcpy(keyBuffer, &key, sizeof key);
  uint32_t length = kEntryRecordSize;
  if (GetRecord(rm::kGetEqual, kEntryFile, record.data(), &length, keyBuffer, 0, kNoLock, table))
    return 0;
  const auto* entry = reinterpret_cast<const EntryRecord*>(record.data());
  char owner[kOwnerFieldSize + 1] = {};
  std::memcpy(owner, entry->owner, kOwnerFieldSize);
  // Group membership is taken from table 0 as it was loaded, not looked up for `user`, so the
  // table must belong to the same user.
  int result = CanAccessOwner(0, user, entry->privateFlag, owner, othersRight, groupAware);

  if (keyNumber != -1) {
    // The direct read expects the saved position in the first four bytes of the data buffer. This
    // overwrites the entry, so it has to follow the access check.
    std::memcpy(record.data(), &position, sizeof position);
    length = kEntryRecordSize;
    char restore[256] = {};
    if (GetRecordDirect(kEntryFile, record.data(), &length, restore, keyNumber, kNoLock, table))
      return 0;
  }
  return result;
}

// ---- Owners of copied records ----------------------------------------------------------

namespace {

// Set by SetOwnerMode and read by ResolveRecordOwner for the records that follow, so it must be
// set before copying starts.
struct OwnerMode {
  int mode = 0;
  std::string defaultOwner;
  std::string secondText;
  int keepGroupOwner = 0;
} ownerMode;

}  // namespace

void SetOwnerMode(int mode, const char* defaultOwner, const char* secondText, int,
                  int keepGroupOwner) {
  ownerMode.mode = mode;
  // A null text keeps the one from the previous call, while `mode` and `keepGroupOwner` are
  // replaced each time.
  if (defaultOwner) ownerMode.defaultOwner = defaultOwner;
  if (secondText) ownerMode.secondText = secondText;
  ownerMode.keepGroupOwner = keepGroupOwner;
}

int ResolveRecordOwner(int privateFlag, const char* owner, const char* targetUser,
                       int* outPrivateFlag, char* outOwner, DataFileNumber targetUsersFile) {
  // Returns 0 when the owner is settled by the mode, 1 when the default owner had to stand in, and
  // -1 when no owner is given; `outOwner` is then left unwritten.
  if (!owner || !targetUser || !outOwner) return -1;
  // The others' right is passed as 0, so this tells whether the user has access by ownership or
  // membership alone.
  int current = CanAccessOwner(0, CurrentUserId, privateFlag, owner, 0, SecurityOn);
  if (outPrivateFlag) *outPrivateFlag = privateFlag;
  int target = CanAccessOwner(1, targetUser, privateFlag, owner, 0, SecurityOn);
  int targetOthers = 0;
  // Overwrites the shared user buffer with the target's record, which is why the current user's
  // record is read again right after. If the target cannot be read, the right counts as missing.
  if (GetUserFileRecord(targetUsersFile, targetUser, kUserRecordKind, 0, nullptr) == 0)
    targetOthers = UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate;
  GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, 0, nullptr);
  bool targetHasAccess = target || targetOthers;

  auto put = [&](const std::string& text) { CopyTextField(outOwner, kOwnerFieldSize, text.c_str()); };
  switch (ownerMode.mode) {
    // Mode 0 gives the record to the default owner and is the only mode that clears the private
    // flag.
    case 0:
      put(ownerMode.defaultOwner);
      if (outPrivateFlag) *outPrivateFlag = 0;
      return 0;
    case 1:
      put(owner);
      return 0;
    case 2:
      // A private record of a group the current user belongs to, but which the target cannot see,
      // goes to the target user in person. Setting `keepGroupOwner` turns this off.
      if (!ownerMode.keepGroupOwner && owner[0] == kGroupKeyLead && current && !targetHasAccess)
        put(targetUser);
      else
        put(owner);
      return 0;
    case 3:
    case 4:
      // Example: a private record of a group the target is not in, with no right to others'
      // records, gets the default owner and 1. In mode 5 the same record gives -1.
      if (targetHasAccess) {
        put(owner);
        return 0;
      }
      put(ownerMode.defaultOwner);
      return 1;
    case 5:
      if (targetHasAccess) {
        put(owner);
        return 0;
      }
      return -1;
    default:
      return -1;
  }
}

// ---- Owner choices ------------------------------------------------------------------

std::vector<std::string> CollectUserIds(const char* excludedUser, bool skipNoPrivate) {
  std::vector<std::string> ids;
  std::vector<uint8_t> record(kUserFileRecordSize);
  char key[256] = {};
  uint32_t length = kUserFileRecordSize;
  int operation = rm::kGetFirst;
  while (GetRecord(operation, kUsersFile, record.data(), &length, key, 0, kNoLock,
                   MainFileTable()) == 0) {
    operation = rm::kGetNext;
    // The call takes the length as in and out value, so it is set to the full record size again
    // before each read.
    length = kUserFileRecordSize;
    const auto* user = reinterpret_cast<const UserRecord*>(record.data());
    // Ending here relies on key 0 delivering the kinds in ascending order.
    if (user->kind > kUserRecordKind) break;
    // Lets windows handle messages during a long walk, so message handlers can run between two
    // reads.
    PumpWaitingMessages();
    if (user->kind != kUserRecordKind) continue;
    // One byte longer than the field, so a name that fills it is still terminated.
    char id[kUserNameSize + 1] = {};
    std::memcpy(id, user->name, kUserNameSize);
    if (excludedUser && CollateCompare(id, excludedUser) == 0) continue;
    if (skipNoPrivate && (user->rights[0] & kRightNoPrivateRecords)) continue;
    ids.push_back(id);
  }
  // The walk left another user's record in the shared buffer.
  GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, 0, nullptr);
  return ids;
}

std::vector<std::string> CollectOwnerChoices(bool allUsers, int ownGroups,
                                             const char* excludedUser, bool skipNoPrivate) {
  std::vector<std::string> choices;
  auto bracketed = [](const Group& g) { return "[" + g.description + "]"; };
  // `excludedUser` and `skipNoPrivate` apply only to this branch, which offers all loaded groups,
  // member or not. The other branch adds the current user in any case, and the groups joined only
  // if `ownGroups` is 1.
  if (allUsers) {
    choices = CollectUserIds(excludedUser, skipNoPrivate);
    for (const Group& g : tables[0].groups) choices.push_back(bracketed(g));
  } else {
    if (ownGroups == 1)
      for (const Group& g : tables[0].groups)
        if (MatchesFilter(g, "3", tables[0].mode)) choices.push_back(bracketed(g));
    choices.push_back(CurrentUserId);
    GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, 0, nullptr);
  }
  return choices;
}

int FillUserGroupCombo(HWND combo, int firstItems, bool allUsers, int ownGroups,
                       const char* excludedUser, bool skipNoPrivate) {
  if (!combo) return -1;
  for (const std::string& choice : CollectOwnerChoices(allUsers, ownGroups, excludedUser, skipNoPrivate))
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.c_str()));
  // Inserted after the rest because CB_INSERTSTRING ignores a combo's sort style, so these entries
  // stay at index 0 and 1.
  if (firstItems == 1) {
    char label[20] = {};
    CopyTextField(label, sizeof label, GetText(6054));
    SendMessage(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(label));
    if (allUsers) SendMessage(combo, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(GetText(10010)));
  }
  return 0;
}

int FillUserGroupList(HWND listBox, bool allUsers, int ownGroups) {
  auto add = [&](const std::string& text) {
    SendMessage(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  };
  add(GetText(6054));
  if (allUsers) {
    add(GetText(10010));
    // The groups go in ahead of the users here. The loop below therefore drops bracketed choices
    // when `allUsers` is set, or the groups would appear twice.
    for (const Group& g : tables[0].groups) add("[" + g.description + "]");
  }
  for (const std::string& choice : CollectOwnerChoices(allUsers, ownGroups, nullptr, false))
    if (!allUsers || choice[0] != '[') add(choice);
  return 0;
}

int MoveListItem(int index, HWND fromList, HWND toList) {
  LRESULT length = SendMessage(fromList, LB_GETTEXTLEN, index);
  // LB_GETTEXTLEN is negative for a bad index. Longer texts are refused because LB_GETTEXT writes
  // the whole text and its terminator into `text`.
  if (length < 0 || length > kUserNameSize - 1) return -1;
  char text[kUserNameSize] = {};
  SendMessage(fromList, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
  LRESULT data = SendMessage(fromList, LB_GETITEMDATA, index);
  LRESULT at = SendMessage(toList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  // The source item is deleted only after the add succeeded, so a full target list loses nothing.
  if (at < 0) return -1;
  SendMessage(toList, LB_SETITEMDATA, at, data);
  SendMessage(fromList, LB_DELETESTRING, index);
  return 0;
}

void MoveAllListItems(HWND, HWND fromList, HWND toList) {
  // Deleting index 0 moves the next item up, so index 0 is taken until the list is empty. The
  // break stops an endless loop when an item cannot be moved; it and those after it stay.
  while (SendMessage(fromList, LB_GETCOUNT) > 0)
    if (MoveListItem(0, fromList, toList) != 0) break;
}

// ---- Contacts of one entry ---------------------------------------------------------------

namespace {

// Contact numbers gathered for one entry id. ResetContactSelection has to set the id first, as
// records of other entries are turned away.
struct ContactSelection {
  std::string entryId;
  std::vector<uint16_t> contacts;
} contactSelection;

}  // namespace

void ResetContactSelection(const char* entryId) {
  contactSelection.entryId = entryId ? entryId : "";
  contactSelection.contacts.clear();
}

int AddToContactSelection(const void* entryRecord) {
  const auto* entry = static_cast<const EntryRecord*>(entryRecord);
  // The id field may fill its whole width, so it is copied into a buffer with one more byte before
  // it is compared as text.
  char id[sizeof entry->key.IDentification + 1] = {};
  std::memcpy(id, entry->key.IDentification, sizeof entry->key.IDentification);
  if (CollateCompare(id, contactSelection.entryId.c_str()) != 0) return -1;
  contactSelection.contacts.push_back(entry->key.Contact_Number);
  return 0;
}

// Returns 0 for yes and -1 for no. A contact added twice stays in the list twice, which does not
// change the answer.
int IsInContactSelection(const char* entryId, uint16_t contactNumber) {
  if (!entryId || CollateCompare(entryId, contactSelection.entryId.c_str()) != 0) return -1;
  for (uint16_t c : contactSelection.contacts)
    if (c == contactNumber) return 0;
  return -1;
}
