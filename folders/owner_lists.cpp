/*
 * Fills the combo boxes that show a record's owner and turns the selected text back into an owner
 * field and a private flag. The entries are told apart by their text alone, so reading compares
 * that text, brackets off, with the public text, the current user's id and then the group
 * descriptions. Filling and reading must therefore build their texts through the same helpers.
 * ReadOwnerCombo takes the selection as it stands, while ReadOwnerComboChoice first decides
 * whether the record may change hands.
 */
#include "folders/owner_lists.h"

#include <cstring>
#include <string>

#include "core/checked_format.h"
#include "core/collation.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/record_heads.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kEntryTextSize = 41;

// Cut to 39 characters here for filling and reading alike, so that the comparison with the
// selected text holds. A missing text gives an empty string, and FillOwnerCombo then inserts no
// public entry.
std::string PublicText()
{
    const char* text = GetText(kPublicOwnerText);
    return text ? std::string(text).substr(0, 39) : std::string();
}

// An owner that fills the whole field has no terminator, so the length is bounded by the field
// size.
std::string OwnerText(const char* owner)
{
    return std::string(owner, strnlen(owner, kOwnerFieldSize));
}

bool IsGroup(const char* owner) { return owner && owner[0] == kGroupKeyLead; }

bool IsCurrentUser(const std::string& text) { return CollateCompare(text.c_str(), CurrentUserId) == 0; }

void AddOnce(HWND combo, const std::string& text)
{
    if (text.empty()) return;
    // The search from -1 covers the whole list and ignores case, so an id that differs from an
    // entry only in case is not added again.
    if (SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())) >= 0)
        return;
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The selected text with its brackets taken off; the public choice when nothing is
// selected; empty when the combo has no selection and allowNone is false.
std::string SelectedChoice(HWND combo, bool fallBackToPublic)
{
    const LRESULT index = SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) return fallBackToPublic ? PublicText() : std::string();
    char text[256] = {};
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    char stripped[kEntryTextSize] = {};
    StripGroupBrackets(text, stripped);
    return stripped;
}

bool MayChangeOwners()
{
    // Without a rights hook in the framework seams the user may change owners.
    const auto& rights = GetFrameworkSeams().rightsWord;
    return !(rights && (rights(0) & kRightFixedOwners));
}

}  // namespace

std::string OwnerDisplayText(const char* owner)
{
    return IsGroup(owner) ? GroupOwnerText(owner, kDeletedGroupText) : OwnerText(owner);
}

std::string GroupOwnerText(const char* owner, int deletedText)
{
    char description[kEntryTextSize] = {};
    // A group found with an empty description is treated like a deleted one, since "[]" could not
    // be resolved on reading.
    if (GetGroupDescription(owner, description) == 0 && description[0]) return "[" + std::string(description) + "]";
    char name[kOwnerFieldSize + 1] = {};
    DecodeGroupOwner(owner, name);
    const char* deleted = GetText(deletedText);
    std::string text = deleted ? deleted : "%1 (Deleted)";
    // Both placeholders are two characters long, which the replace below relies on: "%1 (Deleted)"
    // with the name SALES gives "SALES (Deleted)".
    size_t at = text.find("%1");
    if (at == std::string::npos) at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    return text;
}

std::vector<std::string> MemberGroupChoices()
{
    std::vector<std::string> choices;
    char description[kEntryTextSize] = {};
    for (int found = GetFirstMemberGroup(description); found == 0; found = GetNextMemberGroup(description))
        choices.push_back("[" + std::string(description) + "]");
    return choices;
}

// The order decides ties: a group whose description equals the public text or the user's id is
// never reached.
OwnerChoice ResolveOwnerChoice(const std::string& text, char* group)
{
    if (text == PublicText()) return OwnerChoice::kPublic;
    if (IsCurrentUser(text)) return OwnerChoice::kCurrentUser;
    if (FindMemberGroupByDescription(text.c_str(), group) == 0) return OwnerChoice::kMemberGroup;
    return OwnerChoice::kUnknown;
}

int FillOwnerCombo(HWND combo, const char* owner, int privateFlag, int groupMode)
{
    if (!combo) return 0;
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    AddOnce(combo, CurrentUserId);
    const bool given = owner && owner[0];
    std::string display;
    if (given) {
        if (!IsGroup(owner)) {
            display = OwnerText(owner);
            // Another user's id is listed for a private record so that the selection below can
            // find it.
            if (privateFlag && !IsCurrentUser(display)) AddOnce(combo, display);
        } else if (FindMemberGroup(kCurrentGroupTable, owner, nullptr) == 0) {
            display = OwnerDisplayText(owner);
        } else if (privateFlag == 0) {
            display = CurrentUserId;
        } else {
            display = OwnerDisplayText(owner);
            AddOnce(combo, display);
        }
    }
    if (groupMode == 1) {
        for (const std::string& choice : MemberGroupChoices()) AddOnce(combo, choice);
    } else if (given && IsGroup(owner) && privateFlag) {
        AddOnce(combo, display);
    }
    const std::string publicText = PublicText();
    // Inserted last and at index 0, so the public choice comes first and selecting index 0 means
    // public.
    if (!publicText.empty()) SendMessage(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(publicText.c_str()));
    bool enabled = true;
    if (!given || privateFlag == 0) {
        SendMessage(combo, CB_SETCURSEL, 0, 0);
    } else {
        // When the text is not in the list the search gives -1, which clears the selection.
        SendMessage(combo, CB_SETCURSEL,
                    static_cast<WPARAM>(SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                    reinterpret_cast<LPARAM>(display.c_str()))),
                    0);
        enabled = CanAccessOwner(kCurrentGroupTable, CurrentUserId, privateFlag, owner, 0, groupMode) == 1;
    }
    if (given && privateFlag == 0) {
        // A public record is chosen as public whoever wrote it.
        enabled = true;
    }
    EnableWindow(combo, enabled && MayChangeOwners());
    return 0;
}

void EnableOwnerCombo(PVSCREEN screen, int fieldId, const char* owner, int privateFlag, int groupMode)
{
    HWND combo = PvGetFieldWindow(screen, fieldId);
    if (!IsWindow(combo)) return;
    FillOwnerCombo(combo, owner, privateFlag, groupMode);
}

int ReadOwnerCombo(HWND combo, char* owner, int* privateFlag)
{
    const std::string text = SelectedChoice(combo, true);
    const bool isPublic = text == PublicText();
    if (privateFlag) *privateFlag = isPublic ? 0 : 1;
    char group[kOwnerFieldSize + 1] = {};
    // A text that matches no group is stored under the current user, with the private flag set.
    if (!isPublic && !IsCurrentUser(text) && GetGroupNameByDescription(text.c_str(), group) == 0)
        CopyTextField(owner, kOwnerFieldSize, group);
    else
        CopyTextField(owner, kOwnerFieldSize, CurrentUserId);
    return 0;
}

bool ReadOwnerChoice(PVSCREEN screen, int fieldId, char* owner, int* privateFlag)
{
    return ReadOwnerComboChoice(PvGetFieldWindow(screen, fieldId), owner, privateFlag);
}

bool ReadOwnerComboChoice(HWND combo, char* owner, int* privateFlag)
{
    // No selection is refused here, whereas ReadOwnerCombo reads it as the public choice.
    if (!IsWindow(combo) || SendMessage(combo, CB_GETCURSEL, 0, 0) < 0) return false;
    char newOwner[kOwnerFieldSize + 1] = {};
    const OwnerChoice choice = ResolveOwnerChoice(SelectedChoice(combo, true), newOwner);
    if (choice == OwnerChoice::kUnknown) return false;
    const bool isPublic = choice == OwnerChoice::kPublic;
    if (choice != OwnerChoice::kMemberGroup) CopyTextField(newOwner, sizeof newOwner, CurrentUserId);
    const std::string old = OwnerText(owner);
    const bool oldIsOtherUser = !old.empty() && !IsGroup(owner) && !IsCurrentUser(old);
    // Another user's private record stays as it is, and so does a public one chosen as public
    // again, which keeps its writer. Turning another user's public record private passes and gives
    // it the new owner.
    if (oldIsOtherUser && (*privateFlag != 0 || isPublic)) return false;
    CopyTextField(owner, kOwnerFieldSize, newOwner);
    *privateFlag = isPublic ? 0 : 1;
    return true;
}
