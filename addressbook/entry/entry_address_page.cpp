/*
 * Fills the editor's address page from the global EntryBuffer and writes the controls back to it,
 * together with the owner and, for a new entry, its id and kind. Fill has to run before Save,
 * because it records the owner texts that Save looks up by list position. Save copies the text
 * fields first, then applies the owner rules, and last settles a new entry's kind from the names
 * just copied. DecideOwnerChange works only on the input it is given, while BuildOwnerList and
 * SettleNewEntryType read and may alter EntryBuffer. Flags in the shared EntryEditorContext carry
 * the outcome to later calls.
 */
#include "addressbook/entry/entry_address_page.h"

#include <cstring>

#include "addressbook/entry/private/entry_editor_pages.h"
#include "addressbook/list/open_files.h"
#include "core/error_report.h"
#include "core/fields/number_text.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "folders/access.h"
#include "folders/owner_lists.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"

namespace {

inline constexpr int kTextPublic = 6054;
inline constexpr int kTextDeletedGroup = 1475;
inline constexpr int kTextGlobalEditLabel = 3632;
inline constexpr int kMessageBadNewId = 33321;
inline constexpr int kMessageNoName = 33322;
inline constexpr int kMessagePhoneKeptAsTyped = 33564;
inline constexpr int kGroupTextLength = 39;
inline constexpr int kEntryIdLimit = 23;
inline constexpr uint16_t kHelpEntryType = 51217;

// Control 109 maps to offset 52, the same bytes that hold a company's name, so Fill and Save skip
// these controls for a company.
inline constexpr uint32_t kPersonControls[] = {103, 105, 107, 109, 111, 113};
inline constexpr int kCompanyNameControl = 116;

// Offsets count bytes from the start of EntryBuffer, so the numbers in AddressPageFields must
// follow the layout of EntryRecord.
char* FieldAt(int offset) { return reinterpret_cast<char*>(&EntryBuffer) + offset; }

// The one group owner test: owner fields of groups begin with the group key's lead byte.
bool IsGroupOwner(const char* owner) { return static_cast<uint8_t>(owner[0]) == kGroupOwnerLead; }

// The editor's list cuts its group texts shorter than the other owner lists.
std::string GroupText(std::string text)
{
    // BuildOwnerList passes both the entry's own group and the group choices through this cut, so
    // the two texts still compare equal when it looks for the row to select.
    if (text.size() > kGroupTextLength) text.resize(kGroupTextLength);
    return text;
}

std::string OwnerText(const char* owner) { return FieldText(owner, kOwnerFieldSize); }

int FieldOffset(const AddressPageField& f)
{
    // A company keeps its name in Last_Name, where SettleNewEntryType moves it; for other kinds
    // control 116 stays on the table's offset 902.
    if (f.control == kCompanyNameControl && EntryBuffer.RecType[0] == '1') return offsetof(EntryRecord, Last_Name);
    return f.offset;
}

// Only these four controls go through the phone mask; their neighbours 136, 139, 142 and 145 are
// stored as typed.
bool IsPhoneNumberControl(int control) { return control == 135 || control == 138 || control == 141 || control == 144; }

bool IsPersonControl(int control)
{
    for (uint32_t c : kPersonControls)
        if (static_cast<int>(c) == control) return true;
    return false;
}

// Answers no only when the read reports that the key was not found. Files that can't be opened, or
// any other status, count as taken, so a new entry is refused rather than given an id that could
// not be checked.
bool EntryIdTaken(const char* id)
{
    OpenFiles open({kEntryFile});
    if (!open.ok) return true;
    EntryRecord scratch;
    return ReadEntryRecord(id, 0, kKeyOnly, &scratch) != rm::kStatusKeyNotFound;
}

class AddressPage : public EntryEditorPage {
 public:
    explicit AddressPage(EntryEditorContext* context) : EntryEditorPage(kAddressPage, context) {}

 protected:
    void Fill() override;
    bool Save() override;

 private:
    // 1 accepted, 0 refused; *changed set when the owner changed.
    bool SaveOwner(bool* changed);
    // Same order as the rows of the list control, so the selected index leads SaveOwner back to
    // its text.
    std::vector<std::string> ownerTexts_;
};

void AddressPage::Fill()
{
    EntryEditorContext& c = Context();
    const HWND page = Page();
    const char kind = EntryBuffer.RecType[0];
    const bool company = kind == '1';
    if (company || c.RequestedType == kRequestCompany) {
        for (int id = 102; id <= 113; ++id) EnableControl(page, id, false);
    }
    for (const AddressPageField& f : AddressPageFields()) {
        if (company && IsPersonControl(f.control)) continue;
        SendDlgItemMessage(page, f.control, EM_LIMITTEXT, f.limit);
        SetDlgItemText(page, f.control, FieldText(FieldAt(FieldOffset(f)), f.limit));
    }
    // A contact under an existing company shows the company and address fields protected (even ids
    // 116 to 132), with the odd ids before them disabled.
    if (kind == '3' && !c.NewTopLevel) {
        for (int id = 116; id <= 132; id += 2) ProtectControl(page, id);
        for (int id = 115; id <= 131; id += 2) EnableControl(page, id, false);
    }
    SendDlgItemMessage(page, kEntryIdControl, EM_LIMITTEXT, kEntryIdLimit);
    SetDlgItemText(page, kEntryIdControl, FieldText(EntryBuffer.key.IDentification, kEntryIdLimit));

    // This call can change the owner and private flag in EntryBuffer as well as return the rows,
    // and its ownerFixed result must reach the context before the enabling code below reads it.
    const OwnerList owners = BuildOwnerList(c);
    ownerTexts_ = owners.texts;
    SendDlgItemMessage(page, kOwnerListControl, CB_RESETCONTENT);
    for (const std::string& t : owners.texts)
        SendDlgItemMessage(page, kOwnerListControl, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    SendDlgItemMessage(page, kOwnerListControl, CB_SETCURSEL, static_cast<WPARAM>(owners.selected));
    if (owners.ownerFixed) c.OwnerFixed = 1;

    const unsigned w0 = EditorRightsWord(0);
    if (c.GlobalEdit) {
        EnableControl(page, 147, false);
        ProtectControl(page, kEntryIdControl);
        if (w0 & kRightNoPrivateRecords) {
            EnableControl(page, 149, false);
            EnableControl(page, kOwnerListControl, false);
        }
        SetDlgItemText(page, 106, GetText(kTextGlobalEditLabel));
    } else {
        // The entry id can be typed only for a new company or individual whose owner is not fixed
        // yet; Save sets OwnerFixed, so a later Fill locks it.
        if (!c.Adding || c.OwnerFixed || kind == '3') {
            EnableControl(page, 147, false);
            ProtectControl(page, kEntryIdControl);
        }
        // Comes after the id test above, so this right fixes the owner without locking the id on
        // that pass. Row 0 is the public choice, and SaveOwner still reads it from the disabled
        // list.
        if (w0 & kRightNoPrivateRecords) {
            if (c.Adding) SendDlgItemMessage(page, kOwnerListControl, CB_SETCURSEL, 0);
            c.OwnerFixed = 1;
        }
        // Bit 0x4 is the one Save tests too: without it, only an entry being added can be
        // confirmed.
        EnableOk((w0 & 0x4) || c.Adding);
        if (c.OwnerFixed) {
            EnableControl(page, 149, false);
            EnableControl(page, kOwnerListControl, false);
        }
    }
    if (!IsWindowEnabled(::GetDlgItem(page, 103)))
        if (QWidget* w = ::GetDlgItem(page, kCompanyNameControl).widget()) w->setFocus();
}

bool AddressPage::SaveOwner(bool* changed)
{
    EntryEditorContext& c = Context();
    const HWND page = Page();
    const int index = static_cast<int>(SendDlgItemMessage(page, kOwnerListControl, CB_GETCURSEL));
    const bool chosen = index >= 0 && index < static_cast<int>(ownerTexts_.size());
    if (c.GlobalEdit) OwnerChoiceInUse = chosen ? 1 : 0;
    // A disabled list ends here only when it has no selection; with one, the choice still runs
    // through the owner rules.
    if (!IsWindowEnabled(::GetDlgItem(page, kOwnerListControl)) && !c.GlobalEdit && !chosen) return true;
    const std::string text = chosen ? ownerTexts_[index] : GetText(kTextPublic);

    OwnerRuleInput in;
    in.adding = c.Adding;
    in.globalEdit = c.GlobalEdit;
    in.kind = EntryBuffer.RecType[0];
    in.lastNameEmpty = !EntryBuffer.Last_Name[0] || (EntryBuffer.Last_Name[0] == ' ' && !EntryBuffer.Last_Name[1]);
    in.oldOwner = OwnerText(EntryBuffer.owner);
    in.oldPrivate = EntryBuffer.privateFlag;
    in.currentUser = OwnerText(CurrentUserId);
    in.publicChoice = !chosen || index == 0;
    in.currentUserChoice = !in.publicChoice && text == in.currentUser;
    // Neither public nor the current user, so the text must resolve to a group of the user's. If
    // it does not, such as another user's id, memberGroup stays empty and DecideOwnerChange leaves
    // the owner alone.
    if (!in.publicChoice && !in.currentUserChoice) {
        char description[64] = {};
        StripGroupBrackets(text.c_str(), description);
        char group[kOwnerFieldSize + 1] = {};
        if (ResolveOwnerChoice(description, group) == OwnerChoice::kMemberGroup) in.memberGroup = group;
    }
    in.ownerChoiceInUse = OwnerChoiceInUse == 1;
    in.hasEntryId = EntryBuffer.key.IDentification[0] != 0;
    const OwnerDecision d = DecideOwnerChange(in);
    if (!d.change) return true;
    if (d.confirmText && !AskOkCancel(d.confirmText, MB_ICONEXCLAMATION)) return false;
    PutFieldText(EntryBuffer.owner, sizeof EntryBuffer.owner, d.owner);
    EntryBuffer.privateFlag = static_cast<int16_t>(d.privateFlag);
    // The mask bit follows the private flag alone; a new owner with the same flag is still
    // reported through *changed.
    if (d.privateChanged) EntryBuffer.changedFieldMask |= kMaskOwner;
    *changed = true;
    return true;
}

bool AddressPage::Save()
{
    EntryEditorContext& c = Context();
    const HWND page = Page();
    // Without the right to change, the page is accepted with nothing copied, and EntryChanged is
    // cleared.
    if (!(EditorRightsWord(0) & 0x4) && !c.Adding) {
        c.EntryChanged = 0;
        return true;
    }
    const bool company = EntryBuffer.RecType[0] == '1';
    bool changed = false;
    std::string unformatted;
    for (const AddressPageField& f : AddressPageFields()) {
        if (company && IsPersonControl(f.control)) continue;
        std::string text = GetDlgItemText(page, f.control);
        // The fit is tested on the typed text, before FormatPhoneNumber replaces it.
        const bool phoneTooLong = IsPhoneNumberControl(f.control) && !PhoneFitsMask(text, GetPhoneMask());
        if (IsPhoneNumberControl(f.control)) text = FormatPhoneNumber(text, GetPhoneMask());
        if (static_cast<int>(text.size()) > f.limit) text.resize(f.limit);
        char* field = FieldAt(FieldOffset(f));
        // Compares after formatting and cutting, so only a real difference from the stored value
        // sets a bit; control 118, for example, has bit 7 and sets 0x80.
        if (text != FieldText(field, f.width)) {
            changed = true;
            if (f.bit >= 0) EntryBuffer.changedFieldMask |= 1u << f.bit;
            if (phoneTooLong) unformatted = text;
        }
        PutFieldText(field, f.width, text);
    }
    // A number the phone format would make too long is kept whole, as typed.
    if (!unformatted.empty()) ShowInfoMessage(kMessagePhoneKeptAsTyped, unformatted.c_str());
    // The id is part of the record key, so it is taken from the control only until the first
    // accepted Save.
    if (c.Adding && !c.Saved) {
        std::string id = GetDlgItemText(page, kEntryIdControl);
        if (static_cast<int>(id.size()) > kEntryIdLimit) id.resize(kEntryIdLimit);
        PutFieldText(EntryBuffer.key.IDentification, sizeof EntryBuffer.key.IDentification, id);
    }
    // A refusal does not undo the fields already copied into EntryBuffer, so the change flags are
    // set before returning.
    if (!SaveOwner(&changed)) {
        if (changed) c.Result = c.EntryChanged = 1;
        return false;
    }
    const auto refuse = [&](int text) {
        if (changed) c.Result = c.EntryChanged = 1;
        ShowInfoMessage(text);
        return false;
    };
    // Runs once for a new company or individual. The kind is settled after the id is accepted, so
    // the dialog for choosing it does not appear for an entry that is refused anyway.
    if (c.NewTopLevel && !c.Saved && !c.GlobalEdit) {
        if (!EntryBuffer.key.IDentification[0] || EntryIdTaken(EntryBuffer.key.IDentification))
            return refuse(kMessageBadNewId);
        const int refusal = SettleNewEntryType(page, c.RequestedType);
        // The user cancelled the choice of kind, so the page stays open without a message.
        if (refusal == -1) {
            if (changed) c.Result = c.EntryChanged = 1;
            return false;
        }
        if (refusal) return refuse(refusal);
    } else if (!(c.Adding && !c.Saved && !c.GlobalEdit)) {
        if (!c.GlobalEdit && EntryBuffer.key.Contact_Number == 0 && !EntryBuffer.Last_Name[0])
            return refuse(kMessageNoName);
    }
    if (EntryBuffer.RecType[0] != '3') {
        EntryBuffer.splitOffContact = 0;
        EntryBuffer.contactOption = 0;
    }
    if (changed) c.Result = c.EntryChanged = 1;
    c.OwnerFixed = 1;
    // Keeps a later Save from settling the kind again. By then a company's name has moved to
    // Last_Name and Company is empty, which SettleNewEntryType would read as an individual when no
    // type was requested.
    c.Saved = 1;
    return true;
}

}  // namespace

const std::vector<AddressPageField>& AddressPageFields()
{
    // Each row gives control, byte offset, width, limit and change bit: {130, 1462, 80, 20, 13}
    // takes 20 characters into an 80-byte field and sets bit 13.
    static const std::vector<AddressPageField> fields = {
        {103, 582, 80, 79, 0},   {105, 422, 80, 79, 1},   {107, 502, 80, 79, 2},   {109, 52, 80, 79, 3},
        {111, 662, 80, 79, 4},   {113, 742, 80, 79, 5},   {116, 902, 80, 79, 6},   {118, 822, 80, 79, 7},
        {120, 982, 80, 79, 8},   {122, 1062, 80, 79, 9},  {124, 1142, 80, 79, 10}, {126, 1222, 80, 79, 11},
        {128, 1302, 80, 79, 12}, {130, 1462, 80, 20, 13}, {132, 1382, 80, 79, 14}, {135, 152, 22, 21, 15},
        {136, 196, 22, 21, 16},  {138, 218, 22, 21, 17},  {139, 262, 22, 21, 18},  {141, 284, 22, 21, 19},
        {142, 328, 22, 21, 20},  {144, 350, 22, 21, 21},  {145, 394, 22, 21, 22}};
    return fields;
}

// Returns with change false whenever the choice must leave the owner as it is. A public choice
// makes the current user the owner with flag 0; choosing oneself or a group gives flag 1.
OwnerDecision DecideOwnerChange(const OwnerRuleInput& in)
{
    OwnerDecision d;
    d.privateFlag = in.publicChoice ? 0 : 1;
    if (in.publicChoice || in.currentUserChoice) d.owner = in.currentUser;
    else if (!in.memberGroup.empty()) d.owner = in.memberGroup;
    else return d;
    if (in.kind == '3' && in.lastNameEmpty) return d;
    if (!in.adding) {
        if (d.owner == in.oldOwner && (d.privateFlag != 0) == (in.oldPrivate != 0)) return d;
        // An entry of another user can't be taken over while private, nor by choosing public. If
        // it is public, choosing oneself does take it over and makes it private.
        const bool otherUser = !in.oldOwner.empty() && !IsGroupOwner(in.oldOwner.c_str()) && in.oldOwner != in.currentUser;
        if (otherUser && (in.oldPrivate != 0 || in.publicChoice)) return d;
    }
    d.change = true;
    d.privateChanged = d.privateFlag != in.oldPrivate;
    // Asks only for companies and individuals that exist already or are in a global edit. Making a
    // public individual private asks; going from a public group owner to the public choice does
    // not, outside a global edit.
    if ((in.kind == '1' || in.kind == '2') && (!in.adding || in.globalEdit) &&
        (in.oldPrivate != 0 || d.privateFlag != 0 || (in.globalEdit && in.ownerChoiceInUse)))
        d.confirmText = in.hasEntryId ? 34602 : 34603;
    return d;
}

OwnerList BuildOwnerList(EntryEditorContext& c)
{
    OwnerList list;
    // Row 0 must stay the public text, since SaveOwner reads index 0 as the public choice.
    list.texts.push_back(GetText(kTextPublic));
    const std::string current = OwnerText(CurrentUserId);
    list.texts.push_back(current);
    const char* owner = EntryBuffer.owner;
    const bool isPrivate = EntryBuffer.privateFlag != 0;
    std::string present;
    if (IsGroupOwner(owner)) {
        if (FindMemberGroup(kCurrentGroupTable, owner, nullptr) == 0) {
            present = GroupText(GroupOwnerText(owner, kTextDeletedGroup));
            // With security off the group choices are not appended below, so the entry's group is
            // added here and its owner fixed.
            if (!SecurityOn) {
                list.texts.push_back(present);
                list.ownerFixed = true;
            }
        } else if (c.Adding) {
            // A new entry can't keep a group the user does not belong to, so it becomes the
            // current user's and public.
            PutFieldText(EntryBuffer.owner, sizeof EntryBuffer.owner, current);
            EntryBuffer.privateFlag = 0;
            present = current;
        } else if (!isPrivate) {
            present = current;
        } else {
            present = GroupText(GroupOwnerText(owner, kTextDeletedGroup));
            list.texts.push_back(present);
        }
    } else {
        const std::string user = OwnerText(owner);
        if (!c.GlobalEdit) {
            present = user;
            if (isPrivate && user != current) list.texts.push_back(user);
        } else if (!user.empty()) {
            present = user;
        }
    }
    if (SecurityOn)
        for (const std::string& choice : MemberGroupChoices()) list.texts.push_back(GroupText(choice));
    // Reads the flag again instead of isPrivate, because the adding case above may have cleared
    // it. The search starts at row 1 to pass over the public text; without a match nothing is
    // selected.
    if (EntryBuffer.privateFlag != 0) {
        for (size_t i = 1; i < list.texts.size(); ++i)
            if (list.texts[i] == present) list.selected = static_cast<int>(i);
    } else if (c.GlobalEdit && OwnerChoiceInUse != 1) {
        list.selected = -1;
    } else {
        list.selected = 0;
    }
    // An existing private entry owned by another user, or by a group the user is not in, keeps its
    // owner.
    if (!c.GlobalEdit && !c.Adding && isPrivate) {
        const std::string user = OwnerText(owner);
        if (IsGroupOwner(owner) ? FindMemberGroup(kCurrentGroupTable, owner, nullptr) != 0 : user != current)
            list.ownerFixed = true;
    }
    return list;
}

int SettleNewEntryType(HWND parent, int requestedType)
{
    const bool lastName = EntryBuffer.Last_Name[0] != 0;
    const bool company = EntryBuffer.Company[0] != 0;
    switch (requestedType) {
    case kRequestIndividual:
        if (!lastName) return 5681;
        std::memcpy(EntryBuffer.RecType, "2\0", 2);
        break;
    case kRequestCompany:
        if (!company) return 5680;
        std::memcpy(EntryBuffer.RecType, "1\0", 2);
        break;
    case kRequestCompanyContact:
        if (!lastName || !company) return 5679;
        std::memcpy(EntryBuffer.RecType, "31", 2);
        break;
    default:
        if (!lastName && !company) return kMessageNoName;
        // One name alone decides the kind; only when both were entered is the user asked.
        if (!lastName) std::memcpy(EntryBuffer.RecType, "1\0", 2);
        else if (!company) std::memcpy(EntryBuffer.RecType, "2\0", 2);
        else if (ChooseNewEntryType(parent) == 0) return -1;
        break;
    }
    // Moves the name into Last_Name, where FieldOffset looks for a company's name, and clears
    // Company so it is not held twice.
    if (EntryBuffer.RecType[0] == '1') {
        PutFieldText(EntryBuffer.Last_Name, sizeof EntryBuffer.Last_Name,
                     FieldText(EntryBuffer.Company, sizeof EntryBuffer.Company));
        std::memset(EntryBuffer.Company, 0, sizeof EntryBuffer.Company);
        std::memcpy(EntryBuffer.nameKind, "C", 2);
    }
    return 0;
}

int ChooseNewEntryType(HWND parent)
{
    std::string shown;
    for (char ch : FieldText(EntryBuffer.Company, sizeof EntryBuffer.Company)) {
        // A single & in a control's text marks a shortcut key, so it is doubled: "A & B" is set as
        // "A && B" and shows as typed.
        if (ch == '&') shown += '&';
        shown += ch;
    }
    if (shown.size() > 84) shown.resize(84);
    // Contact is preselected. Both variables are bound to the dialog and must live until
    // RunEditorScreen returns.
    int32_t contactChecked = 1, individualChecked = 0;
    const INT_PTR result = RunEditorScreen(
        parent, kEntryTypeDialog, kHelpEntryType,
        [&](PVSCREEN screen) {
            PvBindField(screen, 102, &contactChecked, sizeof contactChecked);
            PvBindField(screen, 103, &individualChecked, sizeof individualChecked);
        },
        [&](HWND window) { SetDlgItemText(window, 104, shown); });
    if (result != IDOK) return 0;
    std::memcpy(EntryBuffer.RecType, contactChecked ? "31" : "2\0", 2);
    return 1;
}

EntryEditorPage* MakeAddressPage(EntryEditorContext* context) { return new AddressPage(context); }
