/*
 * Runs the modal dialogs around links between entries: one shows a stored link and lets its
 * description be edited, the other asks what a dropped row should do. The caller fills a dialog's
 * public fields, OnInitDialog copies them into the controls while DoModal runs, and OnOK copies
 * the answer back into the fields before the dialog ends. The dialog classes read and write no
 * link record themselves; ShowRelatedEntryProperties does that before and after its dialog. The
 * results in the fields count only when DoModal returned IDOK.
 */
#include "addressbook/windows/related_entry_dialogs.h"

#include <QWidget>

#include <cstring>

#include "addressbook/entry/entry_dependants.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/windows/related_entries.h"
#include "core/date_time.h"
#include "core/event_sounds.h"
#include "framework/base_documents.h"
#include "data/entry_record.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kRelatedName = 1272;
constexpr int kEntryName = 1273;
constexpr int kDescription = 1015;
constexpr int kDetailsButton = 1007;
constexpr int kDetailsGroup = 1280;
// The creation details and their labels, which fold away with their group.
constexpr int kDetailControls[] = {1277, 1278, 1279, 1299, 1300, 1301, kDetailsGroup};
constexpr int kRefusedSound = 4;

constexpr int kSourceName = 1321;
constexpr int kTargetName = 1320;
constexpr int kRelateButton = 1274;
constexpr int kCombineButton = 1275;
// Dialog 468's third choice and dialog 460's second share one control.
constexpr int kLastButton = 1276;

}  // namespace

// ---- Related Entry Properties ---------------------------------------------------------

RelatedEntryPropertiesDialog::RelatedEntryPropertiesDialog(QWidget* parent)
    : CDialog(kRelatedEntryPropertiesDialog, parent)
{
}

bool RelatedEntryPropertiesDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND self = GetSafeHwnd();
    SetDlgItemText(self, kRelatedName, relatedName);
    SetDlgItemText(self, kEntryName, entryName);
    ::SendMessage(GetDlgItem(kDescription), EM_LIMITTEXT, kRelatedDescriptionLength, 0);
    SetDlgItemText(self, kDescription, description);
    SetDlgItemText(self, 1277, created);
    SetDlgItemText(self, 1278, createdTime);
    SetDlgItemText(self, 1279, creator);
    if (readOnly) ::SendMessage(GetDlgItem(kDescription), EM_SETREADONLY, 1, 0);
    // The unfolded height is taken before the first fold, since ToggleDetails later resizes back
    // to it.
    fullHeight_ = height();
    // Folded, the dialog ends above the details group, its title included.
    if (QWidget* group = GetDlgItem(kDetailsGroup).widget()) collapsedHeight_ = group->y();
    else collapsedHeight_ = fullHeight_;
    // Set to shown so that the toggle flips it to hidden: the dialog opens folded, with its
    // caption, enabled states and height set by the same code as a button press.
    detailsShown_ = true;
    ToggleDetails();
    SetFocus(GetDlgItem(kDescription));
    // By the MFC convention false says that the focus has already been placed, here on the
    // description, so the dialog must not choose a first control itself.
    return false;
}

void RelatedEntryPropertiesDialog::ToggleDetails()
{
    detailsShown_ = !detailsShown_;
    HWND self = GetSafeHwnd();
    SetDlgItemText(self, kDetailsButton, ProgramString(detailsShown_ ? kTextHideLinkDetails : kTextShowLinkDetails));
    if (!detailsShown_) {
        // The focus must not stay on a field that folds away.
        for (int id : kDetailControls)
            if (GetFocus() == GetDlgItem(id)) SetFocus(GetDlgItem(kDetailsButton));
    }
    // Folding only moves the lower edge up, so the controls below it still exist. Disabling them
    // keeps the Tab key from reaching fields nobody can see.
    for (int id : kDetailControls) EnableWindow(GetDlgItem(id), detailsShown_);
    resize(width(), detailsShown_ ? fullHeight_ : collapsedHeight_);
}

bool RelatedEntryPropertiesDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kDetailsButton) {
        ToggleDetails();
        return true;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void RelatedEntryPropertiesDialog::OnOK()
{
    // Read before the base call ends the dialog. Cancel does not come through here, so the
    // description then stays as the caller set it.
    description = GetDlgItemText(GetSafeHwnd(), kDescription);
    CDialog::OnOK();
}

bool ShowRelatedEntryProperties(HWND owner, const LinkedEntries& pair)
{
    RelatedEntryPropertiesDialog dialog(owner.widget());
    LinkId id;
    // The link may be stored from either entry: the one it is stored from reads it.
    const char* storedFrom = pair.entryId.c_str();
    std::uint16_t storedContact = pair.entryContact;
    // The call leaves the link's id in id. Whichever direction succeeds also fixes storedFrom and
    // storedContact, and the read and the write below must use that same pair. storedFrom points
    // into the strings of pair, which therefore have to stay unchanged while the dialog runs.
    bool linked = AreEntriesLinked(pair.relatedId.c_str(), pair.relatedContact, storedFrom, storedContact, &id);
    if (!linked) {
        storedFrom = pair.relatedId.c_str();
        storedContact = pair.relatedContact;
        linked = AreEntriesLinked(pair.entryId.c_str(), pair.entryContact, storedFrom, storedContact, &id);
    }
    if (!ReadVisibleEntryName(pair.relatedId, pair.relatedContact, &dialog.relatedName) ||
        !ReadVisibleEntryName(pair.entryId, pair.entryContact, &dialog.entryName) || !linked) {
        PlayEventSound(kRefusedSound);
        return false;
    }
    static OpportunityLinkRecord link;
    if (ReadEntryLink(storedFrom, storedContact, id, &link, false) != 0) return false;
    dialog.description = LinkDescription(link);
    char text[200] = {};
    FormatLongDate(link.firstDateValue, text);
    dialog.created = text;
    // Cleared because the buffer still holds the date, whose tail could otherwise show behind a
    // shorter time.
    std::memset(text, 0, sizeof text);
    FormatTime(link.timeValue, text, 0);
    dialog.createdTime = text;
    dialog.creator = LinkCreator(link);
    dialog.readOnly = !(UserRecordBuffer.user.rights[0] & kRightChangeEntries);
    const INT_PTR answer = dialog.DoModal();
    if (answer == IDOK && !dialog.readOnly)
        WriteLinkDescription(storedFrom, storedContact, id, dialog.description);
    // Cancel counts as having run; -1 is DoModal's answer when the dialog could not be opened.
    return answer != -1;
}

// ---- Drop dialogs -----------------------------------------------------------------------

EntryDropDialog::EntryDropDialog(bool addressBookDrop, QWidget* parent)
    : CDialog(addressBookDrop ? kAddressBookDropDialog : kEntryDropDialog, parent), addressBookDrop_(addressBookDrop)
{
}

bool EntryDropDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND self = GetSafeHwnd();
    // A proposed action of 0 moves to 1 when relating is barred and combining is not. With both
    // barred it stays 0 on a disabled button, which OnOK ignores, so the answer is -1.
    if (addressBookDrop_) {
        if (!relateAllowed) {
            EnableWindow(GetDlgItem(kRelateButton), false);
            if (action == 0 && combineAllowed) action = 1;
        }
        if (!combineAllowed) {
            EnableWindow(GetDlgItem(kCombineButton), false);
            EnableWindow(GetDlgItem(kLastButton), false);
        }
    }
    // A button's index is its action value. In dialog 468 action 1 is control 1275 and action 2 is
    // 1276; in dialog 460 action 1 is 1276, and the repeated third slot is never read because
    // count is 2. An action of -1 checks no button.
    const int buttons[] = {kRelateButton, addressBookDrop_ ? kCombineButton : kLastButton, kLastButton};
    const int count = addressBookDrop_ ? 3 : 2;
    for (int i = 0; i < count; ++i) CheckDlgButton(self, buttons[i], action == i ? BST_CHECKED : 0);
    SetDlgItemText(self, kSourceName, source);
    SetDlgItemText(self, kTargetName, target);
    return true;
}

void EntryDropDialog::OnOK()
{
    HWND self = GetSafeHwnd();
    const int buttons[] = {kRelateButton, addressBookDrop_ ? kCombineButton : kLastButton, kLastButton};
    const int count = addressBookDrop_ ? 3 : 2;
    // Reset first, because action still holds the choice proposed when the dialog opened.
    action = -1;
    for (int i = 0; i < count; ++i)
        if (IsWindowEnabled(GetDlgItem(buttons[i])) && IsDlgButtonChecked(self, buttons[i]) == BST_CHECKED)
            action = i;
    // A choice that is not offered is never answered: OK then ends as Cancel.
    EndDialog(action < 0 ? IDCANCEL : IDOK);
}

// After Cancel the action field still holds the proposal, so it is read only when the answer was
// IDOK.
int RunEntryDropDialog(EntryDropDialog& dialog) { return dialog.DoModal() == IDOK ? dialog.action : -1; }
