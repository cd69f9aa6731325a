// The user groups dialogs: the groups (436), a new group (437), a group's members
// (438), a group's properties (439) and a user's group membership (443).

#include "folders/user_groups.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/checked_format.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/screen_property_sheet.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kGroupsDialog = 436;
constexpr int kAddGroupDialog = 437;
constexpr int kMembersDialog = 438;
constexpr int kGroupPropertiesDialog = 439;
constexpr int kMembershipDialog = 443;

// Dialog 436.
constexpr int kGroupList = 1254;
constexpr int kAddButton = 11;
constexpr int kPropertiesButton = 12;
constexpr int kMembersButton = 10;
constexpr int kDeleteButton = 9;
constexpr int kCloseButton = 8;
// The number equals that of dialog 443 it opens, which is harmless: one is a control ID inside
// dialog 436, the other a dialog resource.
constexpr int kMembershipButton = 443;
// Dialogs 437 and 439.
constexpr int kIdEdit = 1257;
constexpr int kNameEdit = 1258;
constexpr int kMaxIdLength = 6;
constexpr int kMaxNameLength = 37;
// Dialog 438.
constexpr int kGroupNameDisplay = 1261;
constexpr int kUserList = 102;
constexpr int kOtherGroupList = 106;
constexpr int kMemberList = 107;
// These numbers mean other things than in dialog 436: 9 deletes a group there but removes a member
// here, so each dialog procedure may only test its own set.
constexpr int kAddMember = 11;
constexpr int kRemoveMember = 9;
constexpr int kAddGroupMembers = 13;
constexpr int kAddAll = 12;
constexpr int kRemoveAll = 10;
constexpr int kRemoveGroupMembers = 14;
// Dialog 443.
constexpr int kUserIdDisplay = 1000;

constexpr int kInfoCaption = 38;

using KeyName = std::array<char, kUserNameSize>;

// Asked by Delete before a group goes; a nonzero answer stops the deletion. While it is null,
// Delete goes straight on to DeleteGroup.
GroupRecordsHandOver recordsHandOver = nullptr;

// The argument is handed to the format twice, so a text can name it in up to two places. Without
// an argument both are empty strings.
void Warn(HWND owner, int text, const std::string& argument = {}) {
  MessageBox(owner, FormatText(GetText(text), argument.c_str(), argument.c_str()), GetText(kInfoCaption),
             MB_OK | MB_ICONEXCLAMATION);
}

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
int Count(HWND list) { return static_cast<int>(SendMessage(list, LB_GETCOUNT)); }
// The list box answers -1 when nothing is selected, so callers test for a negative index before
// using it.
int Selection(HWND list) { return static_cast<int>(SendMessage(list, LB_GETCURSEL)); }
void Select(HWND list, int index) { SendMessage(list, LB_SETCURSEL, index); }
LRESULT ItemData(HWND list, int index) { return SendMessage(list, LB_GETITEMDATA, index); }
// Asks for the length first and then reads into a buffer one byte longer, because LB_GETTEXT
// writes a terminator as well.
std::string ItemText(HWND list, int index) {
  LRESULT length = SendMessage(list, LB_GETTEXTLEN, index);
  // A bad index makes the list box answer -1; without this test the size below would be computed
  // from it.
  if (length < 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessage(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  // The length reported by LB_GETTEXTLEN can be larger than the text really is, so the string is
  // cut at the terminator.
  text.resize(std::strlen(text.c_str()));
  return text;
}
// The data is attached to the position the list box answers, since a sorting list need not append.
// A negative answer means nothing was added, and callers check for it.
int AddItem(HWND list, const char* text, LRESULT data) {
  LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (at >= 0) SendMessage(list, LB_SETITEMDATA, at, data);
  return static_cast<int>(at);
}
// Case-insensitive exact match, as the list box finds it; -1 when none.
int FindExact(HWND list, const std::string& text) {
  for (int i = 0, n = Count(list); i < n; ++i)
    if (CollateCompare(ItemText(list, i).c_str(), text.c_str()) == 0) return i;
  return -1;
}

// Dialogs 437 and 439: an ID and a name. The ID edit of 439 is read-only and not
// checked.
struct GroupTexts {
  // Both texts go in and come out: they fill the edits at the start and are replaced only on an
  // accepted OK. A caller that refuses them can therefore reopen the dialog with what was typed.
  std::string id;
  std::string name;
};

// Answers true only for an OK that passed the checks. Cancel, or a dialog that could not be
// created, answers false and leaves the texts as they were.
bool RunGroupTextsDialog(HWND owner, int dialogId, GroupTexts* texts) {
  const bool adding = dialogId == kAddGroupDialog;
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      // The limits hold back what the user enters; text set by the program is not cut by them.
      SendMessage(Item(dialog, kIdEdit), EM_LIMITTEXT, kMaxIdLength);
      SendMessage(Item(dialog, kNameEdit), EM_LIMITTEXT, kMaxNameLength);
      SetDlgItemText(dialog, kIdEdit, texts->id.c_str());
      SetDlgItemText(dialog, kNameEdit, texts->name.c_str());
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(dialog, IDCANCEL);
      return 1;
    }
    if (LOWORD(wParam) != IDOK) return 0;
    std::string id = GetDlgItemText(dialog, kIdEdit);
    std::string name = GetDlgItemText(dialog, kNameEdit);
    // Only a new group needs an ID typed in. In dialog 439 the ID comes from the existing key, so
    // an empty one does not stop a rename.
    if (adding && id.empty()) {
      Warn(dialog, 160);
      SetFocus(Item(dialog, kIdEdit));
      return 1;
    }
    if (name.empty()) {
      Warn(dialog, 159);
      SetFocus(Item(dialog, kNameEdit));
      return 1;
    }
    // The brackets go first: "[Deleted]" would otherwise be stored as the refused
    // "Deleted".
    char stripped[40] = {};
    StripGroupBrackets(name.c_str(), stripped);
    // The check answers 0 for an acceptable name, otherwise the number of the text to warn with.
    // The dialog stays open with the focus on the name.
    if (int refusal = CheckGroupName(stripped)) {
      Warn(dialog, refusal, stripped);
      SetFocus(Item(dialog, kNameEdit));
      return 1;
    }
    texts->id = id;
    // The name goes back without its brackets, so the caller's duplicate search and the stored
    // description use the same form.
    texts->name = stripped;
    EndDialog(dialog, IDOK);
    return 1;
  };
  return DialogBoxParam(nullptr, ResourceId(dialogId), owner, procedure, 0) == IDOK;
}

// ---- Group members (438) -------------------------------------------------------------

struct MembersDialog {
  // The dialog procedure sets this on every message before it calls a method. The two lists of
  // users and members are the working copy of the membership: buttons only move items between
  // them, and nothing is stored until Write.
  HWND dialog;
  // Copied as kUserNameSize raw bytes, so the struct does not depend on the caller's pointer.
  KeyName key{};
  std::string name;
  std::vector<KeyName> otherGroups;  // by the item data of list 106

  HWND Users() const { return Item(dialog, kUserList); }
  HWND Groups() const { return Item(dialog, kOtherGroupList); }
  HWND Members() const { return Item(dialog, kMemberList); }
  void Enable(int id, bool on) const { EnableWindow(Item(dialog, id), on); }

  // Every list without a selection gets its first item selected.
  void SelectFirstWhereNone() const {
    for (HWND list : {Users(), Groups(), Members()})
      if (Selection(list) < 0 && Count(list) > 0) Select(list, 0);
  }

  // The buttons after members came in: with no users left nothing more can be
  // added; Remove is on, and takes the focus when something went off.
  void AfterAdding() const {
    bool disabled = false;
    if (Count(Users()) == 0) {
      Enable(kAddMember, false);
      Enable(kAddGroupMembers, false);
      disabled = true;
    }
    Enable(kRemoveMember, true);
    // Disabling a control does not move the keyboard focus away from it. Without this, the focus
    // could stay on an Add button that no longer reacts.
    if (disabled) SetFocus(Item(dialog, kRemoveMember));
  }
  void AfterRemoving() const {
    // An empty member list leaves Remove nothing to move, so it goes off until members come in
    // again.
    if (Count(Members()) == 0) Enable(kRemoveMember, false);
    Enable(kAddMember, true);
    if (Count(Members()) != 0) Enable(kAddGroupMembers, true);
  }

  // The order matters: the members are listed first, because the user list takes in only names not
  // found among them. Each user therefore starts in exactly one of the two lists.
  void Init() {
    SetDlgItemText(dialog, kGroupNameDisplay, name.c_str());
    char member[kUserNameSize + 1] = {};
    char memberKey[2 + kUserNameSize] = {};
    const int16_t membersKind = kGroupMembersKind;
    // The search key is two bytes of record kind followed by the name bytes. Copying bytewise
    // avoids writing an int16_t through a char buffer's pointer.
    std::memcpy(memberKey, &membersKind, 2);
    std::memcpy(memberKey + 2, key.data(), kUserNameSize);
    // Each call takes the slot of the previous one and a negative slot ends the walk. The item
    // data marks these names as stored members, which Write relies on later.
    for (int slot = GetFirstMember(memberKey, member); slot >= 0;
         slot = GetNextMember(slot, memberKey, member))
      AddItem(Members(), member, kOriginalMemberData);

    char userKey[2 + kUserNameSize] = {};
    const int16_t userKind = kUserRecordKind;
    std::memcpy(userKey, &userKind, 2);
    char user[kUserNameSize + 1] = {};
    for (int slot = GetFirstMember(userKey, user); slot >= 0; slot = GetNextMember(slot, userKey, user)) {
      // The data 0 tells a user who was no member at the start from a stored one, wherever the
      // item is moved later.
      if (FindExact(Members(), user) < 0) AddItem(Users(), user, 0);
    }

    KeyName other{};
    char description[41] = {};
    for (int status = GetFirstGroup(kUsersFile, other.data(), description); status == 0;
         status = GetNextGroup(kUsersFile, other.data(), description)) {
      // The group being edited is left out, as adding or removing its own members through this
      // list would make no sense.
      if (CompareGroupKeyNames(other.data(), key.data()) == 0) continue;
      int at = static_cast<int>(SendMessage(Groups(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description)));
      // Leaving before the push keeps otherGroups in step with the list: a description that did
      // not get in has no key either.
      if (at < 0) break;
      // The data is the key's index in otherGroups, 0 for the first group read. The list position
      // would not do, because sorting can change it.
      SendMessage(Groups(), LB_SETITEMDATA, at, static_cast<LPARAM>(otherGroups.size()));
      otherGroups.push_back(other);
    }
    SelectFirstWhereNone();
    if (Count(Users()) == 0) {
      Enable(kAddMember, false);
      Enable(kAddGroupMembers, false);
      Enable(kRemoveMember, true);
      SetFocus(Item(dialog, kRemoveMember));
    }
  }

  void Add() {
    int index = Selection(Users());
    // Without a selection, or when the move fails, selection and buttons stay untouched.
    if (index < 0 || MoveListItem(index, Users(), Members()) != 0) return;
    int count = Count(Users());
    // The selection stays at the same position, or goes to the new last item. With five users,
    // moving index 1 selects index 1 again; moving index 4 leaves four users and selects index 3.
    if (count > 0) Select(Users(), index < count ? index : count - 1);
    SelectFirstWhereNone();
    AfterAdding();
  }

  // The mirror of Add: the selection follows the same rule in the member list, then the buttons
  // are set for a list that lost an item.
  void Remove() {
    int index = Selection(Members());
    if (index < 0 || MoveListItem(index, Members(), Users()) != 0) return;
    int count = Count(Members());
    if (count > 0) Select(Members(), index < count ? index : count - 1);
    SelectFirstWhereNone();
    AfterRemoving();
  }

  // Calls visit for each member of the group selected in list 106.
  template <typename Visit>
  void ForEachMemberOfSelectedGroup(Visit visit) const {
    int index = Selection(Groups());
    if (index < 0) return;
    auto slot = static_cast<size_t>(ItemData(Groups(), index));
    // A failed item data request gives -1, which becomes a huge unsigned number here and is turned
    // away by this test.
    if (slot >= otherGroups.size()) return;
    char memberKey[2 + kUserNameSize] = {};
    const int16_t membersKind = kGroupMembersKind;
    std::memcpy(memberKey, &membersKind, 2);
    std::memcpy(memberKey + 2, otherGroups[slot].data(), kUserNameSize);
    char member[kUserNameSize + 1] = {};
    // The walk reads the group's records, not the list boxes, so visit may move list items while
    // it runs.
    for (int at = GetFirstMember(memberKey, member); at >= 0; at = GetNextMember(at, memberKey, member))
      visit(std::string(member));
  }

  void AddGroup() {
    // Drawing is off during the moves, so a large group does not repaint the dialog for each
    // member.
    SendMessage(dialog, WM_SETREDRAW, 0);
    ForEachMemberOfSelectedGroup([&](const std::string& member) {
      int at = FindExact(Users(), member);
      // Names not in the user list are skipped. Someone who already is a member, perhaps through
      // another group, is thus not added twice.
      if (at >= 0) MoveListItem(at, Users(), Members());
    });
    // The selection steps on to the next group, so repeated presses add one group after another;
    // on the last group it stays. With no selection, -1 + 1 selects the first.
    int next = Selection(Groups()) + 1;
    if (next < Count(Groups())) Select(Groups(), next);
    SendMessage(dialog, WM_SETREDRAW, 1);
    // Changes made while drawing was off were not painted, so the whole dialog is repainted once
    // drawing is on again.
    InvalidateRect(dialog, nullptr, true);
    SelectFirstWhereNone();
    AfterAdding();
  }

  // Moves out whoever of the selected group is a member here, whether stored before or just added.
  // Unlike AddGroup it leaves the group selection where it is.
  void RemoveGroup() {
    ForEachMemberOfSelectedGroup([&](const std::string& member) {
      int at = FindExact(Members(), member);
      if (at >= 0) MoveListItem(at, Members(), Users());
    });
    SelectFirstWhereNone();
    AfterRemoving();
  }

  // Only what changed is written: a member moved out and back in again keeps its
  // item data and is left alone.
  void Write() const {
    UserFileRecord record;
    for (int i = 0, n = Count(Members()); i < n; ++i) {
      std::string user = ItemText(Members(), i);
      // Without the mark the member is new and gets a record. The length test keeps out names that
      // would not fit a key of kUserNameSize bytes with a terminator.
      if (ItemData(Members(), i) != kOriginalMemberData && user.size() < kUserNameSize)
        AddGroupMember(kUsersFile, &record, key.data(), user.c_str());
    }
    for (int i = 0, n = Count(Users()); i < n; ++i)
      if (ItemData(Users(), i) == kOriginalMemberData)
        RemoveGroupMember(key.data(), ItemText(Users(), i).c_str());
  }
};

// ---- User groups (436) ---------------------------------------------------------------

struct GroupsDialog {
  HWND dialog;
  // Entries are only appended. Delete removes the list item but leaves its key here, because
  // erasing it would shift the indexes that the other items hold.
  std::vector<KeyName> keys;  // by the item data of list 1254
  // Set once something was stored or deleted; Close decides by it whether the group table must be
  // loaded again and what the dialog answers.
  bool changed = false;

  HWND List() const { return Item(dialog, kGroupList); }
  // These three act on the selected group, so they are off while the list is empty.
  void EnableGroupButtons(bool on) const {
    for (int id : {kPropertiesButton, kMembersButton, kDeleteButton}) EnableWindow(Item(dialog, id), on);
  }
  // The pointer leads into keys and can become invalid when Append makes the vector grow, so it
  // must not be kept beyond that. Null means nothing usable is selected.
  const char* SelectedKey() const {
    int index = Selection(List());
    if (index < 0) return nullptr;
    auto slot = static_cast<size_t>(ItemData(List(), index));
    return slot < keys.size() ? keys[slot].data() : nullptr;
  }
  int Append(const char* description, const KeyName& key) {
    // The size before the push is the index the key is about to get: with three keys the item
    // holds 3 and the key becomes keys[3]. A failed insertion stores no key.
    int at = AddItem(List(), description, static_cast<LRESULT>(keys.size()));
    if (at >= 0) keys.push_back(key);
    return at;
  }

  void Init() {
    KeyName key{};
    char description[41] = {};
    for (int status = GetFirstGroup(kUsersFile, key.data(), description); status == 0;
         status = GetNextGroup(kUsersFile, key.data(), description))
      if (Append(description, key) < 0) break;
    if (Count(List()) > 0) Select(List(), 0);
    else EnableGroupButtons(false);
    SetFocus(List());
  }

  void Add() {
    GroupTexts texts;
    // Each refusal below continues with this condition, which shows the dialog again with the
    // texts last entered. Cancel ends the loop with nothing stored.
    while (RunGroupTextsDialog(dialog, kAddGroupDialog, &texts)) {
      // The name is compared before a record is made, so a duplicate leaves nothing to undo.
      if (FindExact(List(), texts.name) >= 0) {
        Warn(dialog, 184, texts.name);
        continue;
      }
      UserFileRecord record;
      KeyName key{};
      // The call also fills in the new group's key, which the membership record and the list entry
      // below both need.
      if (AddGroupRecord(kUsersFile, &record, texts.name.c_str(), texts.id.c_str(), key.data()) != 0) {
        Warn(dialog, 185, texts.id);
        continue;
      }
      // The master user belongs to every new group.
      AddGroupMember(kUsersFile, &record, key.data(), MasterUserName);
      changed = true;
      // This has to be read before Append, after which the list is no longer empty.
      bool wasEmpty = Count(List()) == 0;
      int at = Append(texts.name.c_str(), key);
      if (at >= 0) Select(List(), at);
      if (wasEmpty) EnableGroupButtons(true);
      return;
    }
  }

  void Properties() {
    int index = Selection(List());
    const char* key = SelectedKey();
    if (!key) return;
    char id[kUserNameSize] = {};
    GroupIdFromKeyName(key, id);
    GroupTexts texts{id, ItemText(List(), index)};
    for (;;) {
      if (!RunGroupTextsDialog(dialog, kGroupPropertiesDialog, &texts)) return;
      int same = FindExact(List(), texts.name);
      // Finding the group itself is no clash, so an unchanged name or one that differs only in
      // case, such as "Sales" to "SALES", is accepted.
      if (same < 0 || same == index) break;
      Warn(dialog, 184, texts.name);
    }
    changed = true;
    // A list box cannot change an item's text in place, so the item is deleted and inserted anew.
    // Its data must be saved and set again, or the item would lose its link to the key.
    LRESULT data = ItemData(List(), index);
    SendMessage(List(), LB_DELETESTRING, index);
    SendMessage(List(), LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(texts.name.c_str()));
    SendMessage(List(), LB_SETITEMDATA, index, data);
    Select(List(), index);
    ChangeGroupDescription(texts.name.c_str(), key);
  }

  void Members() {
    int index = Selection(List());
    const char* key = SelectedKey();
    if (!key) return;
    if (RunGroupMembersDialog(dialog, key, ItemText(List(), index).c_str()) == IDOK) changed = true;
  }

  void Delete() {
    int index = Selection(List());
    const char* selected = SelectedKey();
    if (!selected) return;
    // The checks and calls below work on this copy of the key rather than on the pointer into
    // keys.
    KeyName key{};
    std::memcpy(key.data(), selected, kUserNameSize);
    std::string name = ItemText(List(), index);
    if (!AskOkCancel(1476, MB_ICONEXCLAMATION, name.c_str(), name.c_str())) return;
    LoadGroupTable(kCurrentGroupTable, kUsersFile, CurrentUserId);
    // This must come before DeleteGroup, since the hand-over needs the group's key and can still
    // call the deletion off.
    if (recordsHandOver && recordsHandOver(dialog, key.data()) != 0) return;
    if (DeleteGroup(key.data()) != 0) return;
    changed = true;
    // The item goes only after the deletion succeeded, so a group that could not be deleted stays
    // visible.
    SendMessage(List(), LB_DELETESTRING, index);
    int count = Count(List());
    if (count == 0) {
      EnableGroupButtons(false);
    } else {
      Select(List(), index < count ? index : count - 1);
    }
  }

  // With no change the dialog ends as cancelled and nothing is loaded. Otherwise the current group
  // table is loaded again first, so the caller finds it up to date on IDOK.
  void Close() {
    if (!changed) {
      EndDialog(dialog, IDCANCEL);
      return;
    }
    LoadGroupTable(kCurrentGroupTable, kUsersFile, CurrentUserId);
    ResetContactSelection("");
    EndDialog(dialog, IDOK);
  }
};

}  // namespace

void SetGroupRecordsHandOver(GroupRecordsHandOver handOver) { recordsHandOver = handOver; }

// For a key of a lead byte, "ABC" and padding, the answer is "ABC". At most six characters are
// copied, but out must hold kUserNameSize bytes because all of them are cleared first, which also
// ends the string.
void GroupIdFromKeyName(const char* keyName, char* out) {
  std::memset(out, 0, kUserNameSize);
  // Lead byte, six name bytes padded, then the continuation digits.
  int length = 0;
  for (int i = 1; i < 7 && keyName[i] && keyName[i] != kGroupNamePad; ++i) out[length++] = keyName[i];
}

// Answers 0 for a usable name, otherwise the number of the warning text: 161 for the two reserved
// names, compared by collation, and 153 for the name of an existing user.
int CheckGroupName(const char* name) {
  if (CollateCompare(name, GetText(6054)) == 0 || CollateCompare(name, GetText(10010)) == 0) return 161;
  // A longer name does not fit a user key, so it cannot clash with a user and is not looked up.
  if (std::strlen(name) < kUserNameSize) {
    UserFileRecord record;
    if (GetUserFileRecord(kUsersFile, name, kUserRecordKind, kNoLock, &record) == 0 &&
        record.head.kind == kUserRecordKind)
      return 153;
  }
  return 0;
}

int RunGroupMembersDialog(HWND owner, const char* groupKeyName, const char* groupName) {
  MembersDialog state;
  // The key is copied with its full fixed length, so groupKeyName must point to kUserNameSize
  // readable bytes, not just to a short string.
  std::memcpy(state.key.data(), groupKeyName, kUserNameSize);
  state.name = groupName ? groupName : "";
  // The state can be captured by reference because the dialog is modal: it ends before this
  // function returns.
  auto procedure = [&state](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    state.dialog = dialog;
    if (message == WM_INITDIALOG) {
      state.Init();
      // The answer 0 keeps the dialog manager from setting the focus itself, so the focus Init may
      // have put on Remove stays.
      return 0;
    }
    if (message != WM_COMMAND) return 0;
    const int id = LOWORD(wParam);
    // The lists also send other notifications, such as a changed selection; those are answered as
    // handled without doing anything.
    const bool doubleClick = HIWORD(wParam) == LBN_DBLCLK;
    switch (id) {
      case kUserList: if (doubleClick) state.Add(); return 1;
      case kMemberList: if (doubleClick) state.Remove(); return 1;
      case kOtherGroupList: if (doubleClick) state.AddGroup(); return 1;
      case kAddMember: state.Add(); return 1;
      case kRemoveMember: state.Remove(); return 1;
      case kAddGroupMembers: state.AddGroup(); return 1;
      case kAddAll:
        MoveAllListItems(dialog, state.Users(), state.Members());
        state.SelectFirstWhereNone();
        state.AfterAdding();
        return 1;
      case kRemoveAll:
        MoveAllListItems(dialog, state.Members(), state.Users());
        state.SelectFirstWhereNone();
        state.AfterRemoving();
        return 1;
      case kRemoveGroupMembers: state.RemoveGroup(); return 1;
      case IDOK:
        // The lists must be read while the dialog still exists. Cancel skips this step, which
        // drops all moves.
        state.Write();
        EndDialog(dialog, IDOK);
        return 1;
      case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
      default: return 0;
    }
  };
  return static_cast<int>(DialogBoxParam(nullptr, ResourceId(kMembersDialog), owner, procedure, 0));
}

int RunGroupMembershipDialog(HWND parent, const char* userId) {
  const int keptHelpBlocked = DialogHelpBlocked;
  DialogHelpBlocked = 0;
  auto procedure = [userId](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      SetDlgItemText(dialog, kUserIdDisplay, userId);
      HWND list = Item(dialog, kGroupList);
      KeyName key{};
      char description[41] = {};
      for (int status = GetFirstGroup(kUsersFile, key.data(), description); status == 0;
           status = GetNextGroup(kUsersFile, key.data(), description)) {
        char memberKey[kUserNameSize + 1] = {};
        int slot = 0;
        // Only the result matters here; the member key and slot are merely outputs the call wants.
        if (FindGroupMemberSlot(kUsersFile, key.data(), userId, memberKey, &slot) == 0)
          SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description));
      }
      GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, kNoLock, nullptr);
      if (Count(list) > 0) Select(list, 0);
      SetFocus(list);
      return 0;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK)) {
      // The dialog only shows groups and changes nothing, so OK and Cancel both end it as
      // cancelled.
      EndDialog(dialog, IDCANCEL);
      return 1;
    }
    return 0;
  };
  INT_PTR result = DialogBoxParam(nullptr, ResourceId(kMembershipDialog), parent, procedure, 0);
  // The earlier value is restored rather than a fixed one, because this dialog opens both from the
  // group manager and directly.
  DialogHelpBlocked = keptHelpBlocked;
  return static_cast<int>(result);
}

int RunUserGroupsManager(HWND parent, const char* userId) {
  GroupsDialog state;
  // The help command asks this dialog while it runs; the Preferences sheet it runs
  // over keeps the switch at 1.
  DialogHelpBlocked = 0;
  auto procedure = [&state, userId](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    state.dialog = dialog;
    if (message == WM_INITDIALOG) {
      state.Init();
      return 0;
    }
    if (message != WM_COMMAND) return 0;
    switch (LOWORD(wParam)) {
      case kGroupList:
        if (HIWORD(wParam) == LBN_DBLCLK) state.Members();
        return 1;
      case kAddButton: state.Add(); return 1;
      case kPropertiesButton: state.Properties(); return 1;
      case kMembersButton: state.Members(); return 1;
      case kDeleteButton: state.Delete(); return 1;
      case kMembershipButton:
        LoadGroupTable(kCurrentGroupTable, kUsersFile, CurrentUserId);
        RunGroupMembershipDialog(dialog, userId);
        return 1;
      case kCloseButton:
      case IDCANCEL: state.Close(); return 1;
      default: return 0;
    }
  };
  INT_PTR result = DialogBoxParam(nullptr, ResourceId(kGroupsDialog), parent, procedure, 0);
  DialogHelpBlocked = 1;
  // A dialog that could not be created gives neither value and is reported as cancelled.
  return result == IDOK ? IDOK : IDCANCEL;
}

// Only the master user, matched by exact case, gets the manager that can change groups. Everyone
// else sees the list of groups that userId belongs to.
int RunUserGroupsDialog(HWND parent, const char* userId) {
  if (std::strcmp(CurrentUserId, MasterUserName) == 0) return RunUserGroupsManager(parent, userId);
  return RunGroupMembershipDialog(parent, userId);
}
