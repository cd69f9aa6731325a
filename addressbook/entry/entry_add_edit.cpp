/*
 * Adds and edits Address Book entries, singly or many at once, with the global EntryBuffer as the
 * working record that all paths share. For a single entry the dialog edits EntryBuffer,
 * ValidateEntryName tidies it, and the record calls store it. Further reads and row building go
 * through the same buffer, so the code saves a copy before such steps and puts it back afterwards.
 * The list follows inside WithWindowList: adding and editing rebuild a row at once, while the
 * global edit marks rows stale and starts one refresh at the end. Each operation gives up its
 * record locks before it returns.
 */
#include "addressbook/entry/entry_add_edit.h"

#include <cstring>
#include <string>
#include <vector>

#include "addressbook/entry/entry_alternate_addresses.h"
#include "addressbook/entry/entry_delete.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/entry/new_entry_keys.h"
#include "addressbook/entry/private/entry_editor_pages.h"
#include "addressbook/list/open_files.h"
#include "addressbook/entry/split_entry.h"
#include "core/busy_windows.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "folders/access.h"

namespace {

// These two bits are not fields of the entry record; GlobalEditEntries passes them to
// TouchEntryRecord once a note or field values have been stored.
inline constexpr uint32_t kGlobalEditNoteBit = 4096;
inline constexpr uint32_t kValuesWrittenBit = 64;

// The address fields a global edit may carry, with their change bits.
struct TemplateField {
    // A byte offset into EntryRecord, so this table must follow any change in the record's layout.
    int offset;
    uint32_t bit;
    // Set for fields that the global edit skips when the record is a company.
    bool personOnly;
};
constexpr TemplateField kTemplateFields[] = {
    {582, 0x1, true},       {422, 0x2, true},       {502, 0x4, true},       {52, 0x8, true},
    {662, 0x10, true},      {742, 0x20, true},      {902, 0x40, false},     {822, 0x80, false},
    {982, 0x100, false},    {1062, 0x200, false},   {1142, 0x400, false},   {1222, 0x800, false},
    {1302, 0x1000, false},  {1462, 0x2000, false},  {1382, 0x4000, false},  {152, 0x8000, false},
    {196, 0x10000, false},  {218, 0x20000, false},  {262, 0x40000, false},  {284, 0x80000, false},
    {328, 0x100000, false}, {350, 0x200000, false}, {394, 0x400000, false}};
// The part of the table that makes up the address. GlobalEditEntries passes over these offsets in
// its field loop, because the address may live in another record, and leaves them to
// ApplyTemplateAddress.
constexpr int kAddressOffsets[] = {822, 902, 982, 1062, 1142, 1222, 1302, 1462, 1382};

// Offsets 152 to 415 hold fields of 22 bytes, the others used here 80. So 394 gives 22, its field
// ending just before 416, while 52 and 422 give 80.
int FieldWidth(int offset) { return offset >= 152 && offset < 416 ? 22 : 80; }
char* At(EntryRecord& r, int offset) { return reinterpret_cast<char*>(&r) + offset; }
const char* At(const EntryRecord& r, int offset) { return reinterpret_cast<const char*>(&r) + offset; }
std::string Text(const EntryRecord& r, int offset) { return FieldText(At(r, offset), FieldWidth(offset)); }

// Record locks of file 1 and the entry-key locks of file 2 (their lock records stay).
void ReleaseLocks()
{
    UnlockAllRecords(kEntryFile);
    UnlockAllRecords(kFieldValueFile);
}

bool MayAccess(const EntryRecord& e)
{
    // Private records of others pass only with the right to see them.
    return CanAccessRecordOwner(e.privateFlag, e.owner, EditorRightsWord(0) & kRightSeesOthersPrivate) != 0;
}

void TrimTrailingBlanks(char* field, size_t width)
{
    // strnlen stops at the width, since a full field may have no terminator. A field of nothing
    // but blanks ends up empty.
    size_t n = strnlen(field, width);
    while (n > 0 && field[n - 1] == ' ') field[--n] = 0;
}

// The window's list is the current item list while `work` runs.
template <typename Work>
void WithWindowList(EntryListWindow* window, Work work)
{
    // Without a window the work is not run at all. Callers rely on this: their lambdas use window
    // without a test of their own.
    if (!window) return;
    PushItemList();
    LoadItemListState(&window->List());
    work();
    StoreItemListState(&window->List());
    PopItemList();
}

// The row of the entry in EntryBuffer joins the window's list (the current item
// list) as its current row; null when it could not be built.
ItemNode* InsertEntryRow(EntryListWindow* window)
{
    char name[400] = {};
    void* data = MakeEntryListNode(name, 0, kRowFull, nullptr);
    // The list takes over the data only when the insert gives a row; otherwise it is freed here.
    ItemNode* row = data ? InsertItemSorted(name, data) : nullptr;
    if (row) window->SetCurrentRow(row);
    else FreeEntryRowData(data);
    return row;
}

// The global edit's values written into one entry: table values are added (or, in
// replace mode, take the place of the entry's values of that field); every other
// field takes the template's value.
uint32_t WriteGlobalEditFieldValues(const char* id, uint16_t contact, const EditorFieldValues& values)
{
    if (values.empty()) return 0;
    // The entry's present values are loaded first, since the whole set is merged in memory and
    // written back in one call. If they cannot be loaded, nothing is written.
    EditorFieldValues existing;
    if (LoadEntryFieldValues(id, contact, 7, false, false, &existing) != 0) return 0;
    for (const EditorFieldValue& v : values) {
        // An empty value means that the user left the field alone. A number is judged by its
        // changed flag, because 0 can be a value somebody typed.
        const bool empty = v.type == kTableValue ? v.sequence == 0
                           : v.type == kDateValue ? v.date.month == 0
                           : v.type == kNumberValue ? !v.changed
                                                     : v.text.empty();
        if (empty) continue;
        bool placed = false;
        for (EditorFieldValue& e : existing) {
            if (e.fieldNumber != v.fieldNumber) continue;
            // A table field can hold several values. If the entry has sequences 3 and 5 and the
            // template brings 5, nothing is added; replace mode also sets state on 3, other modes
            // leave it as it is.
            if (v.type == kTableValue) {
                if (e.sequence == v.sequence) placed = true;
                else if (GlobalEditFieldValueMode == 1) e.state = 1;
                continue;
            }
            e.text = v.text;
            e.number = v.number;
            e.date = v.date;
            e.changed = 1;
            placed = true;
        }
        if (!placed) {
            // Added after the inner loop has ended, because push_back may move the vector's
            // elements. It is marked as not stored, since the entry has no record for it yet.
            EditorFieldValue added = v;
            added.stored = false;
            added.changed = 1;
            existing.push_back(added);
        }
    }
    int status = 0;
    return WriteEntryFieldValues(&existing, id, contact, &status) > 0 ? kValuesWrittenBit : 0;
}

}  // namespace

// Works on EntryBuffer and must run between the dialog and the store. It corrects instead of
// refusing, so the answer is 1 in every case.
int ValidateEntryName(int mode, int wasPublic)
{
    TrimTrailingBlanks(EntryBuffer.Last_Name, sizeof EntryBuffer.Last_Name);
    TrimTrailingBlanks(EntryBuffer.First_Name, sizeof EntryBuffer.First_Name);
    TrimTrailingBlanks(EntryBuffer.middleInitial, sizeof EntryBuffer.middleInitial);
    // The current user becomes owner of a new entry, and of a public one that was just made
    // private. The cast matters: where char is signed, a byte of 0xE2 would be negative and never
    // equal the constant.
    if ((mode != 0 || (EntryBuffer.privateFlag != 0 && wasPublic)) &&
        static_cast<uint8_t>(EntryBuffer.owner[0]) != 0xE2)
        CopyTextField(EntryBuffer.owner, sizeof EntryBuffer.owner, CurrentUserId);
    EntryBuffer.changeDateValue = GetTodayDate();
    // Trimming comes first, so a last name of three blanks is cut to nothing and then stored as a
    // single blank. No entry leaves here with an empty last name.
    if (!EntryBuffer.Last_Name[0]) CopyTextField(EntryBuffer.Last_Name, sizeof EntryBuffer.Last_Name, " ");
    return 1;
}

int EditEntryUntilValid(HWND owner, int mode, EditorFieldValues* values, int addingContact, int type)
{
    // Taken before the dialog, which changes privateFlag in the same buffer. The dialog runs once;
    // a result other than 1 goes back with the buffer not validated.
    const int wasPublic = EntryBuffer.privateFlag == 0;
    const int result = RunEntryDialog(owner, mode, addingContact, 0, values, nullptr, type);
    if (result == 1) ValidateEntryName(mode, wasPublic);
    return result;
}

// Presets a new entry, has it edited and stores it with its values, row and default notes. The
// return value is -1 on every path, so success can be read only from added.
int AddEntry(EntryListWindow* window, HWND owner, int type, int namesGiven, const char* lastName,
             const char* firstName, const char* initial, int* added)
{
    if (added) *added = 0;
    OpenFiles files({kEntryFile, kFieldValueFile});
    if (!files.ok) return -1;
    int defaultFound = 0;
    char defaultId[24] = {};
    EntryKey generated{};
    std::memcpy(EntryBuffer.RecType, "2\0", 2);
    PrepareNewEntry(&defaultFound, defaultId, &generated, 0);
    // Set again because PrepareNewEntry fills EntryBuffer in between; whatever type it leaves, the
    // editor starts from '2'.
    std::memcpy(EntryBuffer.RecType, "2\0", 2);
    if (namesGiven) {
        if (type == kRequestIndividual || type == kRequestCompanyContact) {
            CopyTextField(EntryBuffer.Last_Name, sizeof EntryBuffer.Last_Name, lastName ? lastName : "");
            CopyTextField(EntryBuffer.First_Name, sizeof EntryBuffer.First_Name, firstName ? firstName : "");
            CopyTextField(EntryBuffer.middleInitial, sizeof EntryBuffer.middleInitial, initial ? initial : "");
        }
        if (type == kRequestCompany || type == kRequestCompanyContact) {
            std::string company;
            // A company's name may arrive split like a person's and is joined in the order first,
            // initial, last, with a full stop after the initial: "North", "W" and "Mill" give
            // "North W. Mill". Empty parts leave no extra blanks.
            for (const char* part : {firstName, initial}) {
                if (!part || !*part) continue;
                if (!company.empty()) company += ' ';
                company += part;
                if (part == initial) company += ".";
            }
            if (lastName && *lastName) company += (company.empty() ? "" : " ") + std::string(lastName);
            CopyTextField(EntryBuffer.Company, sizeof EntryBuffer.Company, company.c_str());
        }
    }
    EditorFieldValues values;
    if (EditEntryUntilValid(owner, 1, &values, 0, type) == 1) {
        const EntryRecord stored = EntryBuffer;
        // A contact is never an entry of its own (contact number 0): a contact for a
        // new company stores that company as the entry and the person as its first
        // contact.
        const bool newCompanyContact = stored.RecType[0] == '3' && stored.key.Contact_Number == 0;
        // The company is stored first, as number 0, with highestContact already counting the
        // person who follows as contact 1.
        if (newCompanyContact) {
            TurnIntoCompany(EntryBuffer);
            EntryBuffer.highestContact = 1;
        }
        // A new record has all its fields marked as changed.
        EntryBuffer.changedFieldMask = 0xFFFFFFFFu;
        EntryBuffer.changeFlags |= 0x80000000u;
        const int status = InsertEntryRecord(&EntryBuffer);
        if (status == 0) {
            // The record that takes the field values and becomes the current row. It starts as the
            // company and changes to the person only when the person's insert succeeded, so the
            // values always go to a record that exists.
            EntryRecord inserted = EntryBuffer;
            if (newCompanyContact) {
                WithWindowList(window, [&] { InsertEntryRow(window); });
                EntryBuffer = stored;
                TurnIntoFirstContact(EntryBuffer, stored.key.IDentification);
                EntryBuffer.changedFieldMask = 0xFFFFFFFFu;
                EntryBuffer.changeFlags |= 0x80000000u;
                if (InsertEntryRecord(&EntryBuffer) == 0) inserted = EntryBuffer;
            }
            int writeStatus = 0;
            // The values typed belong to the record the editor showed: the person.
            WriteEntryFieldValues(&values, inserted.key.IDentification, inserted.key.Contact_Number, &writeStatus);
            if (added) *added = 1;
            // InsertEntryRow builds its row from EntryBuffer, so the buffer must hold the new
            // record again after the values were written.
            EntryBuffer = inserted;
            WithWindowList(window, [&] { InsertEntryRow(window); });
            // The Default Entry's notes are copied to number 0 of the new entry, unless the new
            // entry is the Default Entry itself.
            if (defaultFound && std::strncmp(inserted.key.IDentification, defaultId, 24) != 0) {
                const uint32_t bits = CopyDefaultNotes(inserted.key.IDentification, defaultId, 0, 0);
                if (bits) TouchEntryRecord(bits, inserted.key.IDentification, 0, kLockWait);
            }
            EntryBuffer = inserted;
            if (window) {
                window->UpdateCountsTitle();
                window->Update();
                window->NotifyCurrentEntryChanged();
            }
        } else {
            // Gives back what the editor showed, undoing the change into a company.
            EntryBuffer = stored;
            if (status == rm::kStatusDuplicateKey) ShowInfoMessage(kMessageDuplicateId);
        }
    } else if (generated.IDentification[0]) {
        // Records the editor stored under the generated id (alternate addresses).
        DiscardNewEntry(generated.IDentification);
    }
    ReleaseLocks();
    return -1;
}

// Leaves the row's record in EntryBuffer, locked as asked, and answers 0. A row without data
// answers 4 and a failed or denied read -1, so callers need to test only for 0.
int ReadEntryForEdit(ItemNode* row, int lockType)
{
    if (!row || !row->data) {
        ShowInfoMessage(kMessageEntryNotVisible);
        return 4;
    }
    const RowIdText id = RowEntryId(row->data);
    const uint16_t contact = RowContactNumber(row->data);
    const int status = ReadEntryRecord(id, contact, lockType, &EntryBuffer);
    if (status == rm::kStatusKeyNotFound) {
        ShowInfoMessage(kMessageEntryMissing);
        return -1;
    }
    if (status != 0) return -1;
    if (!MayAccess(EntryBuffer)) {
        // The read may have taken a lock before access was judged, so it is given up here and
        // callers need not know.
        ReleaseLocks();
        ShowInfoMessage(kMessageEntryNotVisible);
        return -1;
    }
    return 0;
}

// Edits one stored entry and refreshes its row. The row replaced afterwards is the window's
// current one and not the parameter, so callers must make the row current first, as
// EditDefaultEntry does.
int EditEntryRow(EntryListWindow* window, HWND owner, ItemNode* row)
{
    OpenFiles files({kEntryFile, kFieldValueFile});
    if (!files.ok) return -1;
    if (ReadEntryForEdit(row, kEntryLockWait) == 0) {
        EntryRecord parent{};
        const EntryRecord* parentEntry = nullptr;
        if (EntryBuffer.key.Contact_Number != 0) {
            // The editor gets a contact's main entry beside the contact. The copy makes sure that
            // EntryBuffer holds the contact again after that second read, which takes no lock.
            const EntryRecord edited = EntryBuffer;
            if (ReadEntryRecord(edited.key.IDentification, 0, kNoLock, &parent) == 0) parentEntry = &parent;
            EntryBuffer = edited;
        }
        const int wasPublic = EntryBuffer.privateFlag == 0;
        const int result = RunEntryDialog(owner, 0, 0, 0, nullptr, parentEntry, 0);
        if (result == 1) {
            ValidateEntryName(0, wasPublic);
            // The list is touched only after the store succeeded, so a row does not show values
            // that the file lacks.
            if (UpdateEntryRecord(&EntryBuffer) == 0) {
                WithWindowList(window, [&] {
                    ItemNode* current = window->CurrentRow();
                    ReplaceEntryNode(&current, 1);
                    window->SetCurrentRow(current);
                });
                if (window) {
                    window->Update();
                    window->NotifyCurrentEntryEdited();
                }
            }
        }
    }
    ReleaseLocks();
    return -1;
}

int EditDefaultEntry(EntryListWindow* window, HWND owner)
{
    OpenFiles files({kEntryFile, kFieldValueFile});
    if (!files.ok) return 3;
    const char* id = GetDefaultEntryId();
    int status = ReadEntryRecord(id, 0, kNoLock, &EntryBuffer);
    if (status == rm::kStatusKeyNotFound) {
        // The Default Entry is made on first use, under its fixed id and owned by the current
        // user.
        InitEntryRecord(&EntryBuffer);
        EntryBuffer.changedFieldMask = 0xFFFFFFFFu;
        EntryBuffer.key = MakeEntryKey(id, 0);
        CopyTextField(EntryBuffer.Last_Name, sizeof EntryBuffer.Last_Name, GetText(kTextDefaultEntryName));
        CopyTextField(EntryBuffer.owner, sizeof EntryBuffer.owner, CurrentUserId);
        EntryBuffer.highestContact = 0;
        EntryBuffer.listRowWord = 0;
        EntryBuffer.splitOffContact = 257;
        EntryBuffer.contactOption = 1;
        std::memcpy(EntryBuffer.RecType, "5\0", 2);
        std::memcpy(EntryBuffer.nameKind, "I\0", 2);
        status = InsertEntryRecord(&EntryBuffer);
        // A duplicate key means that the entry came into being since the read above, which serves
        // as well as having made it here.
        if (status == rm::kStatusDuplicateKey) status = 0;
        if (status) return status;
    } else if (status) {
        return status;
    }
    // The Default Entry is edited like any row: it joins the list as the current row.
    ItemNode* row = nullptr;
    // The row stays null without a window, or when it could not be built; the entry is then edited
    // without a list. An existing row is reused, so the entry is not listed twice.
    WithWindowList(window, [&] {
        row = FindEntryNode(id, 0);
        if (row) window->SetCurrentRow(row);
        else row = InsertEntryRow(window);
    });
    if (row) EditEntryRow(window, owner, row);
    else {
        // Without a list window the entry is edited on its own.
        if (ReadEntryRecord(id, 0, kEntryLockWait, &EntryBuffer) == 0 && RunEntryDialog(owner, 0, 0, 0, nullptr, nullptr, 0) == 1) {
            ValidateEntryName(0, EntryBuffer.privateFlag == 0);
            UpdateEntryRecord(&EntryBuffer);
        }
        ReleaseLocks();
    }
    return 0;
}

// Carries the template's address into EntryBuffer without storing it. The answer is 1 when at
// least one field differed, which tells the caller whether a write is needed.
int ApplyTemplateAddress(const EntryRecord& source, bool isCompany)
{
    int changed = 0;
    for (int offset : kAddressOffsets) {
        const std::string value = Text(source, offset);
        // Empty means "leave as it is", so a global edit can replace an address line but not blank
        // one.
        if (value.empty()) continue;
        int target = offset;
        // A company has its name in the field at 52, so the template's value at 902 goes there.
        // The change bit is still looked up by the original offset: it is 0x40 and not the 0x8
        // that belongs to 52.
        if (offset == 902 && isCompany) target = 52;
        if (Text(EntryBuffer, target) == value) continue;
        PutFieldText(At(EntryBuffer, target), FieldWidth(target), value);
        for (const TemplateField& f : kTemplateFields)
            if (f.offset == offset) EntryBuffer.changedFieldMask |= f.bit;
        changed = 1;
    }
    return changed;
}

// Stores the note typed in the editor for one entry. The answer is its change bit, or 0 when the
// file could not be opened or the insert failed, so that no change is reported for a note that was
// not stored.
uint32_t AddGlobalEditNote(const char* entryId, uint16_t contactNumber)
{
    static NoteRecord note;
    InitNoteRecord(&note);
    note.entry = MakeEntryKey(entryId, contactNumber);
    note.noteDateValue = GetTodayDate();
    note.noteTimeValue = GetCurrentClockTime();
    std::strncpy(note.text, EntryEditorNoteText.c_str(), sizeof note.text - 1);
    OpenFiles files({kNoteFile});
    if (!files.ok) return 0;
    char buffer[256] = {};
    // Only the used part of the record is written: a text of 10 characters gives a length of 132,
    // not the full size of the structure.
    uint32_t length = static_cast<uint32_t>(std::strlen(note.text) + 122);
    return InsertRecord(kNoteFile, &note, &length, buffer, 0, MainFileTable()) == 0 ? kGlobalEditNoteBit : 0;
}

int GlobalEditEntries(EntryListWindow* window, HWND owner)
{
    if (!window) return 0;
    OpenFiles files({kEntryFile, kFieldValueFile});
    if (!files.ok) return 3;
    int marked = 0, all = 0;
    WithWindowList(window, [&] {
        for (ItemNode* n = GetFirstItem(); n; n = n->next) {
            ++all;
            if (n->flags & kItemMarked) ++marked;
        }
    });
    InitEntryRecord(&EntryBuffer);
    std::memcpy(EntryBuffer.RecType, "2\0", 2);
    // For both options 2 stands for "no change"; the loop below skips them as long as the dialog
    // leaves that value.
    EntryBuffer.splitOffContact = 2;
    EntryBuffer.contactOption = 2;
    // In the template this field does not count contacts. It carries the choice between marked
    // rows only (1) and all rows (0), preset by whether anything is marked and read back after the
    // dialog.
    EntryBuffer.highestContact = marked ? 1 : 0;
    EntryEditorNoteText.clear();
    OwnerChoiceInUse = 0;
    EditorFieldValues values;
    if (RunEntryDialog(owner, 1, 0, 1, &values, nullptr, 0) == 0) return 0;
    // EntryBuffer is read anew for each row, so the template must live in a copy.
    const EntryRecord source = EntryBuffer;
    const bool onlyMarked = source.highestContact != 0;
    const int count = onlyMarked ? marked : all;
    if (onlyMarked ? !AskOkCancel(kTextGlobalEditMarked, 0) : !AskOkCancel(kTextGlobalEditAll, 0, count)) return 0;
    bool hasAddress = false;
    for (int offset : kAddressOffsets) hasAddress = hasAddress || !Text(source, offset).empty();

    // The rows to change, taken before any of them is rebuilt.
    std::vector<std::pair<std::string, uint16_t>> keys;
    WithWindowList(window, [&] {
        for (ItemNode* n = GetFirstItem(); n; n = n->next)
            if (n->data && (!onlyMarked || (n->flags & kItemMarked)))
                keys.emplace_back(RowEntryId(n->data).c_str(), RowContactNumber(n->data));
    });
    BeginBusy(HWND(), {}, 0, 5);
    SetBusyText(1, GetText(kTextGlobalEditBusy));
    int lastStatus = 0;
    bool alternatesRefused = false;
    for (size_t i = 0; i < keys.size(); ++i) {
        const char* id = keys[i].first.c_str();
        const uint16_t contact = keys[i].second;
        char progress[64];
        std::snprintf(progress, sizeof progress, "%zu / %zu", i + 1, keys.size());
        SetBusyText(4, progress);
        if (PollBusy(HWND(), static_cast<int32_t>(i))) break;
        lastStatus = ReadEntryRecord(id, contact, kEntryLockWait, &EntryBuffer);
        // A row that cannot be read or accessed is passed over and the rest go on.
        if (lastStatus != 0 || !MayAccess(EntryBuffer)) {
            ReleaseLocks();
            continue;
        }
        const char kind = EntryBuffer.RecType[0];
        const bool company = kind == '1';
        // Both tests are needed: contact numbers also serve alternate addresses, so a non-zero
        // number alone does not make a contact.
        const bool isContact = contact != 0 && kind == '3';
        uint32_t bits = 0;
        for (const TemplateField& f : kTemplateFields) {
            if (f.personOnly && company) continue;
            if (f.offset >= 822 && f.offset < 1542) continue;  // the address goes below
            if (f.offset == 902) continue;
            const std::string value = Text(source, f.offset);
            // Equal values are skipped so that only real changes set bits.
            if (value.empty() || Text(EntryBuffer, f.offset) == value) continue;
            PutFieldText(At(EntryBuffer, f.offset), FieldWidth(f.offset), value);
            EntryBuffer.changedFieldMask |= f.bit;
            bits |= f.bit;
        }
        // The last argument is 0, so the right to see others' private records, which was enough
        // for MayAccess, does not count here: it lets a user edit such an entry but not give it
        // another owner.
        if (OwnerChoiceInUse == 1 &&
            CanAccessRecordOwner(EntryBuffer.privateFlag, EntryBuffer.owner, 0) != 0 &&
            (std::strncmp(EntryBuffer.owner, source.owner, kOwnerFieldSize) != 0 ||
             EntryBuffer.privateFlag != source.privateFlag)) {
            std::memcpy(EntryBuffer.owner, source.owner, kOwnerFieldSize);
            EntryBuffer.privateFlag = source.privateFlag;
            EntryBuffer.changedFieldMask |= kMaskOwner;
            bits |= kMaskOwner;
        }
        if (isContact) {
            if (source.contactOption != 2 && EntryBuffer.contactOption != source.contactOption) {
                EntryBuffer.contactOption = source.contactOption;
                EntryBuffer.changedFieldMask |= kMaskContactOptionB;
            }
            if (source.splitOffContact != 2 && EntryBuffer.splitOffContact != source.splitOffContact) {
                EntryBuffer.splitOffContact = source.splitOffContact;
                EntryBuffer.changedFieldMask |= kMaskContactOptionA;
            }
        }
        bool addressChanged = false;
        // The field is signed but may hold an alternate-address number too large for that: 60,001
        // is stored as -5535. Without the cast the comparison with kFirstAlternateNumber would
        // fail.
        const uint16_t alternate = static_cast<uint16_t>(EntryBuffer.listRowWord);
        if (hasAddress && !isContact && alternate < kFirstAlternateNumber)
            addressChanged = ApplyTemplateAddress(source, company) != 0;
        lastStatus = UpdateEntryRecord(&EntryBuffer);
        // The address part below may read another record into EntryBuffer; this copy brings the
        // row's own record back.
        const EntryRecord edited = EntryBuffer;
        // The address lives in another record: the alternate address in use, or
        // for a contact its main entry.
        const uint16_t holder = alternate >= kFirstAlternateNumber ? alternate : 0;
        // Changing an alternate address takes a right of its own. Without it the row's other
        // fields are still edited, and the user is told once after the loop.
        const bool holderRefused = holder && !(EditorRightsWord(4) & kAlternateRightChange);
        alternatesRefused = alternatesRefused || (hasAddress && holderRefused);
        if (lastStatus == 0 && hasAddress && (isContact || holder) && !holderRefused) {
            if (ReadEntryRecord(id, holder, holder ? kLockWait : kEntryLockWait, &EntryBuffer) == 0 && MayAccess(EntryBuffer)) {
                const bool holderCompany = EntryBuffer.RecType[0] == '1';
                // A contact of a company with its own setting in listRowWord passes on only the
                // company's name, not the address. The name goes to Last_Name, the field at 52,
                // under bit 0x40 as in ApplyTemplateAddress.
                if (isContact && holder == 0 && holderCompany && edited.listRowWord != 0) {
                    const std::string name = Text(source, 902);
                    if (!name.empty() && Text(EntryBuffer, 52) != name) {
                        PutFieldText(EntryBuffer.Last_Name, 80, name);
                        EntryBuffer.changedFieldMask |= 0x40;
                        addressChanged = true;
                    }
                } else {
                    // Number 0 is required as well, because an alternate address is not the
                    // company's own record and keeps the name in its field at 902.
                    addressChanged = ApplyTemplateAddress(source, holderCompany && holder == 0) != 0;
                }
                if (addressChanged) UpdateEntryRecord(&EntryBuffer);
            }
            EntryBuffer = edited;
        }
        uint32_t changeBits = WriteGlobalEditFieldValues(id, contact, values);
        if (!EntryEditorNoteText.empty()) changeBits |= AddGlobalEditNote(id, contact);
        EntryBuffer = edited;
        WithWindowList(window, [&] {
            // Looked up by key again, since a node remembered from before the loop might be gone.
            if (ItemNode* row = FindEntryNode(id, contact)) {
                RowStale(row->data) = 1;
                // Bits 0x1 to 0x20 are the person-only fields. When one of them or an address
                // changes, the entry's other rows may show it too, so they are marked along with
                // this one.
                if (addressChanged || (!isContact && (bits & 0x3F))) MarkEntryRowsStale(row, 0);
            }
        });
        if (changeBits) TouchEntryRecord(changeBits, id, contact, kLockWait);
        // Released for each row, so that others wait for one entry at most and not for the whole
        // run.
        ReleaseLocks();
    }
    EndBusy(HWND());
    // The entries that mail to an alternate address kept it as it was.
    if (alternatesRefused) HoldsAlternateAddressRight(kAlternateRightChange);
    StartMarkedEntryRefresh();
    window->Update();
    window->NotifyCurrentEntryChanged();
    // The status of the last row handled; failures of earlier rows do not show in it.
    return lastStatus;
}
