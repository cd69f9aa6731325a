#pragma once
// The owner lists: the combo boxes in which a user chooses who may see a record
// that can be kept private. The first choice is always the public one (text
// 6054), then the user, then (in a folder whose records may belong to groups)
// the user's groups as "[description]".
//
// A public record is stored as private flag 0 with the current user (its writer)
// in the owner field; a private one as flag 1 with the user's id or the group's
// reference. Notes, documents and every other owned record read back through
// these operations use that one form.

#include <string>
#include <vector>

#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_handle.h"

inline constexpr int kPublicOwnerText = 6054;
inline constexpr int kDeletedGroupText = 2093;
// Rights word 0: the user may not change the owners of records.
inline constexpr int kRightFixedOwners = 0x100;

// The text the list shows for an owner (the user id, or "[description]" of a
// group, or the deleted group's text with its name).
std::string OwnerDisplayText(const char* owner);
// "[description]" of a group reference; for a group that no longer exists the
// text `deletedText` with the group's name in place of its "%1" or "%s".
std::string GroupOwnerText(const char* owner, int deletedText);
// "[description]" of every group the current user belongs to, in the order of
// the group table.
std::vector<std::string> MemberGroupChoices();

// What a choice of an owner list stands for, its brackets taken off: the public
// choice, the current user, or one of the user's groups (whose reference goes to
// `group`, 13 bytes); anything else is unknown.
enum class OwnerChoice { kPublic, kCurrentUser, kMemberGroup, kUnknown };
OwnerChoice ResolveOwnerChoice(const std::string& text, char* group);

// Fills a combo: the public choice, the user, the record's other owner when it
// must stay choosable, the user's groups in group mode 1; selects the record's
// choice (the public one for a public record or without an owner). The combo is
// enabled only when the user may access the record and may change owners. 0.
int FillOwnerCombo(HWND combo, const char* owner, int privateFlag, int groupMode);
// FillOwnerCombo on a screen's field; nothing when the field has no window.
void EnableOwnerCombo(PVSCREEN screen, int fieldId, const char* owner, int privateFlag, int groupMode);
// The combo's choice as an owner (12 characters) and private flag. 0.
int ReadOwnerCombo(HWND combo, char* owner, int* privateFlag);
// Takes the combo's choice into owner and privateFlag only when the change is
// allowed: a record of another user keeps its owner. Whether it changed them.
bool ReadOwnerChoice(PVSCREEN screen, int fieldId, char* owner, int* privateFlag);
// The same for a plain combo box.
bool ReadOwnerComboChoice(HWND combo, char* owner, int* privateFlag);
