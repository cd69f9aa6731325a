/*
 * Runs the editor page on which a user views, adds, edits and deletes an entry's alternate
 * addresses and picks the one it is mailed to. Fill copies the global EntryBuffer into the
 * context's Snapshot, and from then on the Snapshot stands for the edited entry, because showing
 * or editing an address overwrites EntryBuffer. Save puts the Snapshot back into EntryBuffer and
 * marks what changed. New, edit and delete write to the entry file at once, as does the choice of
 * mailing address for an entry that already exists.
 */
#include "addressbook/entry/entry_alternate_addresses.h"

#include <cstring>

#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/entry/private/entry_editor_pages.h"
#include "addressbook/list/open_files.h"
#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"

namespace {

inline constexpr int kAddressList = 304;
inline constexpr int kMailingButton = 305;
inline constexpr int kNewButton = 306;
inline constexpr int kEditButton = 307;
inline constexpr int kDeleteButton = 308;
inline constexpr int kLabel = 309;
inline constexpr int kLinesList = 310;
inline constexpr int kOptionBBox = 311;
inline constexpr int kOptionABox = 302;
inline constexpr int kOptionsGroup = 301;
inline constexpr int kTextMainAddress = 80;
inline constexpr int kTextFor = 18;
inline constexpr int kTextDeleteQuestion = 941;
inline constexpr int kMessageMissingAddress = 33510;
inline constexpr int kMessageNumbersUsedUp = 33512;
inline constexpr uint16_t kLastAlternateNumber = 65535;
// Change kinds of TouchEntryRecord for an alternate address edited or deleted.
inline constexpr uint32_t kTouchAlternateEdited = 2;
inline constexpr uint32_t kTouchAlternateDeleted = 4;

// Ties a dialog control to 80 bytes of text at a byte offset in EntryRecord, and to the bit of
// changedFieldMask that reports a change in it. A bit of -1 means that a change still counts for
// the dialog's result but sets no bit.
struct DialogField {
    int control;
    int offset;
    int bit;
};
constexpr DialogField kIndividualFields[] = {{103, 52, -1},   {105, 902, 6},   {107, 822, 7},   {109, 982, 8},
                                             {111, 1062, 9},  {113, 1142, 10}, {115, 1222, 11}, {117, 1302, 12},
                                             {119, 1462, 13}, {121, 1382, 14}};
constexpr DialogField kCompanyFields[] = {{103, 52, -1},   {105, 822, 7},   {107, 982, 8},   {109, 1062, 9},
                                          {111, 1142, 10}, {113, 1222, 11}, {115, 1302, 12}, {117, 1462, 13},
                                          {119, 1382, 14}};
// The address block an alternate address copies from its entry.
constexpr int kAddressBlock[] = {822, 902, 982, 1062, 1142, 1222, 1302, 1462, 1382};

char* At(EntryRecord& r, int offset) { return reinterpret_cast<char*>(&r) + offset; }
const char* At(const EntryRecord& r, int offset) { return reinterpret_cast<const char*>(&r) + offset; }

std::string Text80(const EntryRecord& r, int offset) { return FieldText(At(r, offset), 80); }

// The dialog's controls are bound straight to EntryBuffer, so the caller must load the record
// there first and finds the typed values there afterwards. The copy taken before the dialog serves
// both to undo a cancelled one and to find the fields that differ.
int RunAddressDialog(HWND parent, int newMode, int dialog, const DialogField* fields, size_t count,
                     uint16_t help)
{
    const EntryRecord before = EntryBuffer;
    const INT_PTR result = RunEditorScreen(parent, dialog, help, [&](PVSCREEN screen) {
        for (size_t i = 0; i < count; ++i)
            PvBindField(screen, fields[i].control, At(EntryBuffer, fields[i].offset), 80);
    });
    if (result != IDOK) {
        EntryBuffer = before;
        return 0;
    }
    bool changed = false;
    // A differing field sets its own bit: a new text at offset 1062 has bit 9, so the mask gains
    // 0x200. Bits set earlier stay, because the mask is only added to.
    for (size_t i = 0; i < count; ++i) {
        if (Text80(before, fields[i].offset) == Text80(EntryBuffer, fields[i].offset)) continue;
        changed = true;
        if (fields[i].bit >= 0) EntryBuffer.changedFieldMask |= 1u << fields[i].bit;
    }
    return newMode ? 1 : changed ? 1 : 0;
}

// A status other than 0 counts as missing. The record goes into a scratch copy so that EntryBuffer
// keeps what the page is showing.
bool EntryExists(const char* id, uint16_t number)
{
    EntryRecord scratch;
    return ReadEntryRecord(id, number, kKeyOnly, &scratch) == 0;
}

void ReleaseEntryLocks() { UnlockAllRecords(kEntryFile); }

class AlternateAddressPage : public EntryEditorPage {
 public:
    explicit AlternateAddressPage(EntryEditorContext* context) : EntryEditorPage(kAlternateAddressPage, context) {}

    bool OnSetActive() override
    {
        // Other pages write into EntryBuffer while this one is left: each later
        // visit starts again from it.
        if (left_) {
            left_ = false;
            Fill();
        }
        return true;
    }

    bool OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case kAddressList:
            if (code == LBN_SELCHANGE) ShowSelectedAddress();
            if (code == LBN_DBLCLK && IsWindowEnabled(::GetDlgItem(Page(), kEditButton))) EditAlternateAddress();
            return true;
        case kEditButton: EditAlternateAddress(); return true;
        case kMailingButton: SetMailingAddress(); return true;
        case kNewButton: NewAlternateAddress(); return true;
        case kDeleteButton: DeleteAlternateAddress(); return true;
        case kOptionBBox: ShowSelectedAddress(); return true;
        default: return EntryEditorPage::OnCommand(wParam, lParam);
        }
    }

 protected:
    void Fill() override
    {
        EntryEditorContext& c = Context();
        // A mailing number whose record is gone falls back to 0, the entry's own address. This
        // happens before the Snapshot and SnapshotMailingNumber are taken, so the correction alone
        // does not look like a change in Save.
        if (!c.Adding && EntryBuffer.listRowWord != 0 &&
            !EntryExists(EntryBuffer.key.IDentification, static_cast<uint16_t>(EntryBuffer.listRowWord)))
            EntryBuffer.listRowWord = 0;
        c.SnapshotMailingNumber = static_cast<uint16_t>(EntryBuffer.listRowWord);
        c.Snapshot = EntryBuffer;
        c.HasSnapshot = true;
        const HWND page = Page();
        const bool contact = EntryBuffer.RecType[0] == '3';
        if (contact) {
            CheckDlgButton(page, kOptionBBox, EntryBuffer.contactOption & 0xFF ? 1 : 0);
            CheckDlgButton(page, kOptionABox, EntryBuffer.splitOffContact & 0xFF ? 1 : 0);
        }
        for (int id : {kOptionBBox, kOptionABox, kOptionsGroup}) ShowControl(page, id, contact);
        EnableControl(page, kOptionBBox, contact);
        EnableControl(page, kOptionABox, contact);
        // The list comes first because showing the selected address sets the edit and delete
        // buttons. Without the view right FillAddressList returns before that, and the checks
        // below still grey a button whose right is missing.
        FillAddressList();
        const unsigned w4 = EditorRightsWord(4);
        EnableControl(page, kNewButton, w4 & kAlternateRightCreate);
        if (!(w4 & kAlternateRightChange)) EnableControl(page, kEditButton, false);
        if (!(w4 & kAlternateRightDelete)) EnableControl(page, kDeleteButton, false);
        EnableOk((EditorRightsWord(0) & 0x4) || c.Adding);
    }

    // Ends the visit by turning EntryBuffer back from the previewed address into the edited entry.
    // Without a Snapshot the page was not filled, so there is nothing to put back.
    bool Save() override
    {
        EntryEditorContext& c = Context();
        if (!c.HasSnapshot) return true;
        left_ = true;
        // The address may have been deleted since Fill. With 60001 noted at Fill and its record
        // now gone, the word becomes 0, differs from 60001 below and is reported as a
        // mailing-address change.
        if (!c.Adding && c.Snapshot.listRowWord != 0 &&
            !EntryExists(c.Snapshot.key.IDentification, static_cast<uint16_t>(c.Snapshot.listRowWord)))
            c.Snapshot.listRowWord = 0;
        EntryBuffer = c.Snapshot;
        if (static_cast<uint16_t>(EntryBuffer.listRowWord) != c.SnapshotMailingNumber) {
            c.Result = c.EntryChanged = 1;
            EntryBuffer.changedFieldMask |= kMaskMailingAddress;
        }
        if (EntryBuffer.RecType[0] == '3') {
            const int b = IsDlgButtonChecked(Page(), kOptionBBox) ? 1 : 0;
            const int a = IsDlgButtonChecked(Page(), kOptionABox) ? 1 : 0;
            if (b != (EntryBuffer.contactOption & 0xFF)) {
                // Replaces the low byte only: 0x1200 with the box checked becomes 0x1201.
                EntryBuffer.contactOption = static_cast<int16_t>((EntryBuffer.contactOption & 0xFF00) | b);
                EntryBuffer.changedFieldMask |= kMaskContactOptionB;
                c.Result = c.EntryChanged = 1;
            }
            if (a != (EntryBuffer.splitOffContact & 0xFF)) {
                EntryBuffer.splitOffContact = static_cast<int16_t>((EntryBuffer.splitOffContact & 0xFF00) | a);
                EntryBuffer.changedFieldMask |= kMaskContactOptionA;
                c.Result = c.EntryChanged = 1;
            }
        }
        return true;
    }

 private:
    const EntryRecord& Parent()
    {
        return Context().ParentEntry ? *Context().ParentEntry : Context().Snapshot;
    }

    // Returns -1 without a selection, 0 for the entry's own address and otherwise the alternate
    // address's contact number. The number comes from the item data, not from the position in the
    // list.
    int SelectedNumber()
    {
        const LRESULT i = SendDlgItemMessage(Page(), kAddressList, LB_GETCURSEL);
        if (i < 0) return -1;
        return static_cast<int>(SendDlgItemMessage(Page(), kAddressList, LB_GETITEMDATA, static_cast<WPARAM>(i)));
    }

    void AddItem(const std::string& text, uint16_t number)
    {
        // The index returned is the one to attach the number to, since a sorted list box may place
        // the text anywhere.
        const LRESULT i =
            SendDlgItemMessage(Page(), kAddressList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendDlgItemMessage(Page(), kAddressList, LB_SETITEMDATA, static_cast<WPARAM>(i), number);
    }

    // Falls back to the first item when the number is not listed. In an empty list the selection
    // fails and SelectedNumber then returns -1.
    void SelectNumber(int number)
    {
        const int count = static_cast<int>(SendDlgItemMessage(Page(), kAddressList, LB_GETCOUNT));
        int found = 0;
        for (int i = 0; i < count; ++i)
            if (SendDlgItemMessage(Page(), kAddressList, LB_GETITEMDATA, i) == number) found = i;
        SendDlgItemMessage(Page(), kAddressList, LB_SETCURSEL, static_cast<WPARAM>(found));
    }

    void FillAddressList()
    {
        EntryEditorContext& c = Context();
        const HWND page = Page();
        SendDlgItemMessage(page, kAddressList, LB_RESETCONTENT);
        SendDlgItemMessage(page, kLinesList, LB_RESETCONTENT);
        if (c.Snapshot.key.Contact_Number != 0 && Parent().RecType[0] == '2') {
            SetDlgItemText(page, kOptionBBox, GetText(2580));
            SetDlgItemText(page, kOptionABox, GetText(5961));
        }
        if (!(EditorRightsWord(4) & kAlternateRightView)) return;
        AddItem(GetText(kTextMainAddress), 0);
        OpenFiles open({kEntryFile});
        EntryKey key{};
        std::memcpy(key.IDentification, c.Snapshot.key.IDentification, sizeof key.IDentification);
        key.Contact_Number = kFirstAlternateNumber;
        char keyBuffer[256] = {};
        std::memcpy(keyBuffer, &key, sizeof key);
        EntryRecord record;
        uint32_t length = sizeof record;
        const EntryRecord kept = EntryBuffer;
        int status = open.ok ? GetRecord(rm::kGetGreaterOrEqual, kEntryFile, &record, &length, keyBuffer, 0, kNoLock,
                                         MainFileTable())
                             : -1;
        // Reading goes on in key order until the status is not 0 or a record has another id. The
        // length is passed by address, so it is reset to the full size before the next read.
        while (status == 0 && std::strncmp(record.key.IDentification, key.IDentification, 24) == 0) {
            AddItem(Text80(record, 52), record.key.Contact_Number);
            length = sizeof record;
            status = GetRecord(rm::kGetNext, kEntryFile, &record, &length, keyBuffer, 0, kNoLock, MainFileTable());
        }
        EntryBuffer = kept;
        // Starts with the current mailing address selected. The cast to uint16_t turns a negative
        // word back into the number, for example -5535 into 60001.
        SelectNumber(static_cast<uint16_t>(c.Snapshot.listRowWord));
        ShowSelectedAddress();
    }

    // Builds the preview in EntryBuffer: address fields from the selected record, names and
    // identity from the Snapshot. EntryBuffer is therefore no longer the edited entry afterwards,
    // and Save must restore it.
    void ShowSelectedAddress()
    {
        EntryEditorContext& c = Context();
        const HWND page = Page();
        const int number = SelectedNumber();
        SendDlgItemMessage(page, kLinesList, LB_RESETCONTENT);
        if (number < 0) return;
        const bool mailing = number == static_cast<uint16_t>(c.Snapshot.listRowWord);
        SetDlgItemText(page, kLabel, GetText(mailing ? 2581 : 2582));
        EnableControl(page, kMailingButton, !mailing);
        bool found = true;
        // The own address of an entry with contact number 0 comes from the Snapshot, which may
        // hold input not yet saved. For a contact, number 0 means the record {id, 0}, which has to
        // be read from the file.
        if (number == 0 && c.Snapshot.key.Contact_Number == 0) {
            EntryBuffer = c.Snapshot;
        } else {
            OpenFiles open({kEntryFile});
            found = open.ok && ReadEntryRecord(c.Snapshot.key.IDentification, static_cast<uint16_t>(number), kNoLock,
                                               &EntryBuffer) == 0;
        }
        if (found) {
            // An alternate record keeps its own description at offset 52, and its own kind and
            // number. These are replaced by the entry's, so that MailingAddressLines formats the
            // name and picks its lines for the entry's kind.
            const EntryRecord& s = c.Snapshot;
            for (int offset : {582, 52, 422, 502, 662})
                PutFieldText(At(EntryBuffer, offset), 80, Text80(s, offset));
            std::memcpy(EntryBuffer.nameKind, s.nameKind, sizeof s.nameKind);
            std::memcpy(EntryBuffer.RecType, s.RecType, sizeof s.RecType);
            EntryBuffer.key.Contact_Number = s.key.Contact_Number;
            std::string attention;
            const bool toParent = IsDlgButtonChecked(page, kOptionBBox) != 0;
            if (c.NewTopLevel && s.RecType[0] == '3') {
                if (toParent) attention = Text80(EntryBuffer, 902);
                std::memset(EntryBuffer.Company, 0, sizeof EntryBuffer.Company);
            } else if (toParent) {
                const std::string form = Text80(Parent(), 582);
                char name[325] = {};
                FormatEntryName(&Parent(), name, 1);
                attention = form.empty() ? name : form + GetText(kTextFor) + name;
            }
            for (const std::string& line : MailingAddressLines(EntryBuffer, attention))
                SendDlgItemMessage(page, kLinesList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        }
        // Number 0 is the entry's own address, which can be neither edited nor deleted here,
        // whatever the rights.
        const bool alternate = number != 0;
        EnableControl(page, kDeleteButton, alternate && (EditorRightsWord(4) & kAlternateRightDelete));
        EnableControl(page, kEditButton, alternate && (EditorRightsWord(4) & kAlternateRightChange));
    }

    // Makes the selected address the mailing address. For an entry being added only the Snapshot
    // changes; for an existing one the file is updated at once as well.
    void SetMailingAddress()
    {
        EntryEditorContext& c = Context();
        const int number = SelectedNumber();
        if (number < 0) return;
        OpenFiles open({kEntryFile});
        if (number != 0 && !EntryExists(c.Snapshot.key.IDentification, static_cast<uint16_t>(number))) {
            ShowInfoMessage(kMessageMissingAddress);
            return;
        }
        c.Snapshot.listRowWord = static_cast<int16_t>(number);
        if (!c.Adding) {
            EntryRecord entry;
            // Reads the stored record under a lock and changes just the number and its mask bit,
            // so other unsaved input in the Snapshot is not written along with it.
            if (ReadEntryRecord(c.Snapshot.key.IDentification, c.Snapshot.key.Contact_Number, kLockWait, &entry) == 0) {
                entry.listRowWord = static_cast<int16_t>(number);
                entry.changedFieldMask |= kMaskMailingAddress;
                UpdateEntryRecord(&entry);
                // The record holds the new number: the page's leaving compares with it.
                c.SnapshotMailingNumber = static_cast<uint16_t>(number);
                c.Snapshot.changedFieldMask |= kMaskMailingAddress;
                if (c.Snapshot.RecType[0] == '3')
                    TouchEntryRecord(16, c.Snapshot.key.IDentification, c.Snapshot.key.Contact_Number, kLockWait);
            }
            ReleaseEntryLocks();
        }
        ShowSelectedAddress();
    }

    // Finds a free number, lets the user fill in a copy of the parent's address in EntryBuffer,
    // and inserts the result. EntryBuffer is put back on each way out once it has been
    // overwritten.
    void NewAlternateAddress()
    {
        // The button may be pressed by a macro however the page greys it.
        if (!HoldsAlternateAddressRight(kAlternateRightCreate)) return;
        EntryEditorContext& c = Context();
        const EntryRecord parent = Parent();
        OpenFiles open({kEntryFile});
        if (!open.ok) return;
        // Counts in 32 bits so that passing 65535 gives 65536 and ends the search; in 16 bits it
        // would wrap to 0 and go on. The contact mark lets the search begin higher up, but not
        // below the first alternate number.
        uint32_t number = std::max<uint32_t>(parent.contactMark, kFirstAlternateNumber);
        while (number <= kLastAlternateNumber && EntryExists(c.Snapshot.key.IDentification, static_cast<uint16_t>(number)))
            ++number;
        if (number > kLastAlternateNumber) {
            ShowInfoMessage(kMessageNumbersUsedUp);
            return;
        }
        const EntryRecord kept = EntryBuffer;
        InitEntryRecord(&EntryBuffer);
        PutFieldText(EntryBuffer.owner, sizeof EntryBuffer.owner, FieldText(CurrentUserId, kOwnerFieldSize));
        for (int offset : kAddressBlock) PutFieldText(At(EntryBuffer, offset), 80, Text80(parent, offset));
        std::memcpy(EntryBuffer.key.IDentification, c.Snapshot.key.IDentification, sizeof EntryBuffer.key.IDentification);
        EntryBuffer.RecType[0] = '4';
        EntryBuffer.key.Contact_Number = static_cast<uint16_t>(number);
        EntryBuffer.listRowWord = 0;
        int result = 0;
        const char kind = c.Snapshot.RecType[0];
        // The kind decides both the dialog and the second type character. Unless NewTopLevel is
        // set, a contact ('3') under a parent of kind '2' gets '4' and '2' with the individual
        // dialog; under a parent of kind '1' it gets '4' and '1' with the company dialog.
        if (kind == '1' || kind == '2') {
            EntryBuffer.RecType[1] = parent.RecType[0];
            result = kind == '1' ? RunCompanyAddressDialog(Page(), 1) : RunIndividualAddressDialog(Page(), 1);
        } else if (!c.NewTopLevel && parent.RecType[0] != '1') {
            EntryBuffer.RecType[1] = '2';
            result = RunIndividualAddressDialog(Page(), 1);
        } else {
            EntryBuffer.RecType[1] = '1';
            std::memset(EntryBuffer.Company, 0, sizeof EntryBuffer.Company);
            result = RunCompanyAddressDialog(Page(), 1);
        }
        if (result != 1) {
            EntryBuffer = kept;
            return;
        }
        // Comes before the insert, so a failure here leaves no address behind.
        if (!c.NewTopLevel &&
            TouchEntryRecord(kEntryChangeContactMark, c.Snapshot.key.IDentification, static_cast<uint16_t>(number),
                             kLockWait) != 0) {
            EntryBuffer = kept;
            return;
        }
        if (kind != '3') c.Snapshot.changeFlags |= kChangeAlternateAdded;
        EntryBuffer.changedFieldMask = 0xFFFFFFFFu;
        EntryBuffer.changeFlags = 0x80000000u;
        int status = 0;
        // While the dialog was open another user may have taken the number. A duplicate key moves
        // on to the next one, for instance from 60003 to 60004, until the insert succeeds, fails
        // for another reason or 65535 is taken too.
        for (;;) {
            char keyBuffer[256] = {};
            uint32_t length = kEntryRecordSize;
            status = InsertRecord(kEntryFile, &EntryBuffer, &length, keyBuffer, 0, MainFileTable());
            if (status != rm::kStatusDuplicateKey || number >= kLastAlternateNumber) break;
            EntryBuffer.key.Contact_Number = static_cast<uint16_t>(++number);
        }
        const std::string description = Text80(EntryBuffer, 52);
        EntryBuffer = kept;
        if (status != 0) return;
        if (number >= c.Snapshot.contactMark) c.Snapshot.contactMark = static_cast<uint16_t>(number + 1);
        AddItem(description, static_cast<uint16_t>(number));
        SelectNumber(static_cast<int>(number));
        ShowSelectedAddress();
    }

    // The record is read with a lock that is held until the dialog is over, so others cannot
    // change it while the user types. EntryBuffer then holds the address's data, and
    // ShowSelectedAddress rebuilds the preview at the end.
    void EditAlternateAddress()
    {
        EntryEditorContext& c = Context();
        const int number = SelectedNumber();
        if (number <= 0 || !HoldsAlternateAddressRight(kAlternateRightChange)) return;
        OpenFiles open({kEntryFile});
        InitEntryRecord(&EntryBuffer);
        const int status = ReadEntryRecord(c.Snapshot.key.IDentification, static_cast<uint16_t>(number), kLockWait, &EntryBuffer);
        if (status == rm::kStatusKeyNotFound) {
            ShowMessageAndUnlock(kMessageMissingAddress, kEntryFile);
            return;
        }
        if (status != 0) return;
        const char kind = c.Snapshot.RecType[0];
        // Makes the same choice as NewAlternateAddress: kind '1' takes the company dialog, kind
        // '2' the individual one, and a contact follows its parent unless NewTopLevel is set,
        // which also means company.
        const bool company = kind == '1' || (kind != '2' && (c.NewTopLevel || Parent().RecType[0] == '1'));
        const int result = company ? RunCompanyAddressDialog(Page(), 0) : RunIndividualAddressDialog(Page(), 0);
        if (result == 1) {
            if (UpdateEntryRecord(&EntryBuffer) == 0) {
                const std::string description = Text80(EntryBuffer, 52);
                const LRESULT i = SendDlgItemMessage(Page(), kAddressList, LB_GETCURSEL);
                // A list box cannot change an item's text in place. The item is removed and
                // inserted at the same index, which loses its data and selection, so both are set
                // again.
                SendDlgItemMessage(Page(), kAddressList, LB_DELETESTRING, static_cast<WPARAM>(i));
                SendDlgItemMessage(Page(), kAddressList, LB_INSERTSTRING, static_cast<WPARAM>(i),
                                   reinterpret_cast<LPARAM>(description.c_str()));
                SendDlgItemMessage(Page(), kAddressList, LB_SETITEMDATA, static_cast<WPARAM>(i), number);
                SendDlgItemMessage(Page(), kAddressList, LB_SETCURSEL, static_cast<WPARAM>(i));
                // Works from the edited address still in EntryBuffer, so it has to run before
                // ShowSelectedAddress overwrites it.
                RefreshRowsOfAddress(static_cast<uint16_t>(number));
                if (!c.NewTopLevel)
                    TouchEntryRecord(kTouchAlternateEdited, c.Snapshot.key.IDentification,
                                     static_cast<uint16_t>(number), kLockWait);
                if (kind != '3') c.Snapshot.changeFlags |= kChangeAlternateEdited;
            }
        }
        ReleaseEntryLocks();
        ShowSelectedAddress();
    }

    // The rows that mail to this address get its new lines.
    void RefreshRowsOfAddress(uint16_t number)
    {
        // The list node is made while EntryBuffer has contact number 0 and no mailing number; the
        // row refresh then runs with the address's own number in it. The saved copy is restored in
        // between and at the end, so the caller finds its record unchanged.
        const EntryRecord kept = EntryBuffer;
        EntryBuffer.key.Contact_Number = 0;
        EntryBuffer.listRowWord = 0;
        char name[325] = {};
        void* node = MakeEntryListNode(name, 0, kRowFull, nullptr);
        EntryBuffer = kept;
        EntryBuffer.key.Contact_Number = number;
        if (node) {
            RefreshEntryListRows(node, '1');
            FreeEntryNodeData(node);
        }
        EntryBuffer = kept;
    }

    // References to the address are cleared before its record is deleted, so a failure in between
    // cannot leave an entry mailing to a missing address.
    void DeleteAlternateAddress()
    {
        EntryEditorContext& c = Context();
        const LRESULT index = SendDlgItemMessage(Page(), kAddressList, LB_GETCURSEL);
        const int number = SelectedNumber();
        if (number <= 0 || !HoldsAlternateAddressRight(kAlternateRightDelete) || !AskOkCancel(kTextDeleteQuestion, 0))
            return;
        OpenFiles open({kEntryFile});
        EntryRecord record;
        int status = ReadEntryRecord(c.Snapshot.key.IDentification, static_cast<uint16_t>(number), kLockWait, &record);
        if (status == 0) {
            if (!c.NewTopLevel) {
                if (!ClearMailingAddressReferences(static_cast<uint16_t>(number), &c.Snapshot)) {
                    ReleaseEntryLocks();
                    return;
                }
                // Clearing the references read and locked other records of the same file, so the
                // address is fetched and locked anew just before the delete.
                status = ReadEntryRecord(c.Snapshot.key.IDentification, static_cast<uint16_t>(number), kLockWait, &record);
            }
            if (status == 0) {
                char keyBuffer[256] = {};
                std::memcpy(keyBuffer, &record.key, sizeof record.key);
                uint32_t length = sizeof record;
                status = DeleteRecord(kEntryFile, &record, &length, keyBuffer, 0, MainFileTable());
                if (status == 0) {
                    if (!c.NewTopLevel)
                        TouchEntryRecord(kTouchAlternateDeleted, c.Snapshot.key.IDentification,
                                         static_cast<uint16_t>(number), kLockWait);
                    if (c.Snapshot.RecType[0] != '3') c.Snapshot.changeFlags |= kChangeAlternateDeleted;
                }
            }
        }
        // An address already gone counts as deleted: its item leaves the list just the same.
        if (status == 0 || status == rm::kStatusKeyNotFound) {
            if (c.Snapshot.listRowWord == number) c.Snapshot.listRowWord = 0;
            SendDlgItemMessage(Page(), kAddressList, LB_DELETESTRING, static_cast<WPARAM>(index));
            SendDlgItemMessage(Page(), kAddressList, LB_SETCURSEL, static_cast<WPARAM>(index > 0 ? index - 1 : 0));
            ShowSelectedAddress();
        }
        ReleaseEntryLocks();
    }

    bool left_ = false;
};

}  // namespace

bool HoldsAlternateAddressRight(unsigned right)
{
    if (EditorRightsWord(4) & right) return true;
    int message = kMessageNoAlternateViewRight;
    // The messages follow the order of the rights bits, so the number goes up by one for each bit
    // below the wanted one: for 0x4 two steps, from 33560 to 33562.
    for (unsigned bit = kAlternateRightView; bit != right && bit <= kAlternateRightDelete; bit <<= 1) ++message;
    ShowMessage(message, 2);
    return false;
}

std::vector<std::string> MailingAddressLines(const EntryRecord& entry, const std::string& attention)
{
    std::vector<std::string> lines;
    // Trailing blanks are cut before the test, so a line of nothing but blanks is dropped too.
    auto add = [&](std::string line) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    };
    // Kind '1' gets no personal name; its text at offset 52 takes the place that offset 902 has
    // for the others.
    if (entry.RecType[0] != '1') {
        char name[325] = {};
        FormatEntryName(&entry, name, 1);
        add(name);
    }
    add(attention);
    add(Text80(entry, 662));
    add(entry.RecType[0] == '1' ? Text80(entry, 52) : Text80(entry, 902));
    for (int offset : {822, 982, 1062, 1142}) add(Text80(entry, offset));
    // The blanks are added even if parts are empty. Three empty parts give two blanks, which add
    // drops.
    add(Text80(entry, 1222) + " " + Text80(entry, 1302) + " " + Text80(entry, 1462));
    add(Text80(entry, 1382));
    return lines;
}

// Changes made to earlier records stay when a later one fails; the caller then gets 0 and must not
// delete the address. EntryBuffer is the read buffer and is restored at the end.
int ClearMailingAddressReferences(uint16_t number, EntryRecord* snapshot)
{
    // File 2 holds the entry-key locks.
    OpenFiles open({kEntryFile, kFieldValueFile});
    if (!open.ok) return 0;
    const EntryRecord kept = EntryBuffer;
    int ok = 1;
    // A search starts one past the last record found. With contacts 0, 3 and 7 the searches begin
    // at 0, 1, 4 and 8, so gaps in the numbers cost no extra reads.
    for (uint32_t contact = 0; contact <= kLastContactNumber; ++contact) {
        EntryKey key{};
        std::memcpy(key.IDentification, snapshot->key.IDentification, sizeof key.IDentification);
        key.Contact_Number = static_cast<uint16_t>(contact);
        char keyBuffer[256] = {};
        std::memcpy(keyBuffer, &key, sizeof key);
        uint32_t length = kEntryRecordSize;
        const int status =
            GetRecord(rm::kGetGreaterOrEqual, kEntryFile, &EntryBuffer, &length, keyBuffer, 0, kNoLock, MainFileTable());
        if (status != 0 || std::strncmp(EntryBuffer.key.IDentification, key.IDentification, 24) != 0 ||
            EntryBuffer.key.Contact_Number > kLastContactNumber)
            break;
        contact = EntryBuffer.key.Contact_Number;
        // For the entry being edited the Snapshot counts, because the file may not hold its number
        // yet.
        const bool edited = contact == snapshot->key.Contact_Number;
        const uint16_t mailing = static_cast<uint16_t>(edited ? snapshot->listRowWord : EntryBuffer.listRowWord);
        if (mailing != number) continue;
        if (LockEntryKey(kFieldValueFile, &EntryBuffer.key, 3) != 0) {
            ok = 0;
            break;
        }
        // The search read without a lock, so the number is tested again once the record is locked;
        // a record that now mails elsewhere is left as it is.
        if (ReadEntryRecord(key.IDentification, static_cast<uint16_t>(contact), kLockWait, &EntryBuffer) == 0 &&
            static_cast<uint16_t>(EntryBuffer.listRowWord) == number) {
            EntryBuffer.changedFieldMask |= kMaskMailingAddress;
            EntryBuffer.listRowWord = 0;
            if (UpdateEntryRecord(&EntryBuffer) != 0) ok = 0;
            else RefreshCurrentEntryNode();
        }
        // The key lock stays until the editor's caller releases the entry-key locks.
        if (edited) snapshot->listRowWord = 0;
        if (!ok) break;
    }
    EntryBuffer = kept;
    return ok;
}

int RunIndividualAddressDialog(HWND parent, int newMode)
{
    return RunAddressDialog(parent, newMode, kIndividualAddressDialog, kIndividualFields, std::size(kIndividualFields),
                            51215);
}

int RunCompanyAddressDialog(HWND parent, int newMode)
{
    return RunAddressDialog(parent, newMode, kCompanyAddressDialog, kCompanyFields, std::size(kCompanyFields), 51216);
}

EntryEditorPage* MakeAlternateAddressPage(EntryEditorContext* context) { return new AlternateAddressPage(context); }
