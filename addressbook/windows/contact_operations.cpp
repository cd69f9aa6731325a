/*
 * Adds, edits and redraws the contacts and main entries of the Address Book. An operation opens
 * the files, reads the main entry, fills or edits EntryBuffer, stores it, rebuilds the list rows
 * and releases the locks. EntryBuffer is shared: the row builders take their record from it, while
 * reads and touches may replace it. That is why copies are taken around such calls and put back
 * before a row is built. List work runs between pushing and popping the current item list, with
 * the window's list loaded into it and stored back afterwards.
 */
#include "addressbook/windows/contact_operations.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "addressbook/windows/address_book_list.h"
#include "addressbook/entry/entry_add_edit.h"
#include "addressbook/entry/entry_dependants.h"
#include "addressbook/entry/entry_editor.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/entry/new_entry_keys.h"
#include "addressbook/entry/private/entry_editor_pages.h"
#include "addressbook/list/open_files.h"
#include "addressbook/entry/split_entry.h"
#include "addressbook/windows/contacts_pane.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "folders/access.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/messages.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

constexpr int kNoMemory = 32777;
constexpr std::uint32_t kLastAlternateNumber = 65535;

int RunProgramEntryEditor(HWND owner, int adding, EditorFieldValues* values, const EntryRecord* main)
{
    return RunEntryDialog(owner, adding, adding, 0, values, main, adding ? kRequestCompanyContact : 0);
}

// A static inside the function is built on first use, so SetContactEditor works however early it
// is called. The reference returned lets it replace the editor in place.
ContactEditor& Editor()
{
    static ContactEditor editor = &RunProgramEntryEditor;
    return editor;
}

// Drops the locks on both files as a whole, not just those of one record. The field value file is
// included because the editing and copying steps work on it too.
void ReleaseEntryLocks()
{
    UnlockAllRecords(kEntryFile);
    UnlockAllRecords(kFieldValueFile);
}

// The entry and its contacts belong to one company or individual: a contact
// takes the main entry's kind as its second kind letter.
bool IsCompany(const EntryRecord& main) { return main.RecType[0] == '1'; }

// Runs `work` with the list window's list as the current item list.
template <typename Work>
void InListWindow(HWND list, Work work)
{
    // When the push fails, the work is skipped, because it would otherwise change whatever list is
    // current. A failed pop is reported after the work has been done.
    if (!PushItemList()) {
        ReportError(32772, 0, 2);
        return;
    }
    work();
    if (!PopItemList()) ReportError(32773, 0, 1);
}

// Runs the editor on the row's record, read with its lock, under its main entry
// (null for the entry itself). True when the change was stored: EntryBuffer then
// holds it.
bool EditAndStore(HWND owner, ItemNode* row, const EntryRecord* main)
{
    if (ReadEntryForEdit(row, kEntryLockWait) != 0) return false;
    // Taken before the editor runs, since the editor may change the private flag;
    // ValidateEntryName gets the state from before the edit.
    const int wasPublic = EntryBuffer.privateFlag == 0;
    if (Editor()(owner, 0, nullptr, main) != 1) return false;
    ValidateEntryName(0, wasPublic);
    return UpdateEntryRecord(&EntryBuffer) == 0;
}

// The Address Book's row of the record in EntryBuffer is rebuilt, when the list
// shows it.
void RebuildAddressBookRow(EntryListWindow* window)
{
    if (!window) return;
    PushItemList();
    LoadItemListState(&window->List());
    if (ItemNode* node = FindEntryNode(EntryBuffer.key.IDentification, EntryBuffer.key.Contact_Number)) {
        // Compared before the replacement, because ReplaceEntryNode receives the address of node
        // and may point it at a new row. The old pointer must not be used as the current row
        // afterwards.
        const bool current = window->CurrentRow() == node;
        ReplaceEntryNode(&node, 0);
        if (current) window->SetCurrentRow(node);
    }
    // The changed list goes back to the window before the pop brings back the earlier one.
    StoreItemListState(&window->List());
    PopItemList();
    window->Update();
}

// The Default Entry's two option words give a new contact's two options: the low
// byte under a company, the high byte under an individual.
void SetContactOptions(const EntryRecord& main, const EntryRecord* defaultEntry)
{
    if (defaultEntry) {
        // A word of 0x0102 gives 2 under a company (no shift) and 1 under an individual (shifted
        // by 8). The mask also removes the sign bits that a negative word brings in when shifted.
        const int shift = IsCompany(main) ? 0 : 8;
        EntryBuffer.splitOffContact = static_cast<int16_t>((defaultEntry->splitOffContact >> shift) & 0xFF);
        EntryBuffer.contactOption = static_cast<int16_t>((defaultEntry->contactOption >> shift) & 0xFF);
    } else {
        EntryBuffer.splitOffContact = 1;
        EntryBuffer.contactOption = IsCompany(main) ? 1 : 0;
    }
}

// EntryBuffer becomes a new contact of `main` numbered `number`: the main
// entry's kind as its second kind letter, its owner, its phones, and the two
// options from the Default Entry when there is one.
void PrepareContact(const EntryRecord& main, std::uint16_t number, const EntryRecord* defaultEntry)
{
    // The record is initialized first, so nothing of the entry last read into the shared buffer
    // remains in the new contact.
    InitEntryRecord(&EntryBuffer);
    EntryBuffer.RecType[0] = '3';
    EntryBuffer.RecType[1] = main.RecType[0];
    std::memcpy(EntryBuffer.owner, main.owner, sizeof EntryBuffer.owner);
    EntryBuffer.privateFlag = main.privateFlag;
    EntryBuffer.key = MakeEntryKey(main.key.IDentification, number);
    std::memcpy(EntryBuffer.nameKind, "I\0", 2);
    // The phones (number, digits and extension) the main entry has.
    for (int p = 0; p < 4; ++p)
        if (main.phones[p].number[0] || main.phones[p].extension[0]) EntryBuffer.phones[p] = main.phones[p];
    SetContactOptions(main, defaultEntry);
}

// Inserts the new contact in EntryBuffer under `id` after raising the entry's
// highest contact number; a number another process took meanwhile moves it to
// the next free one. The insert's status, -1 when the touch refused it.
int StoreNewContact(const char* id, std::uint16_t* number)
{
    EntryBuffer.changedFieldMask = 0xFFFFFFFFu;
    EntryBuffer.changeFlags |= 0x80000000u;
    int status = -1;
    while (true) {
        if (TouchEntryRecord(kEntryChangeHighestContact, id, *number, kLockWait) != 0) break;
        // The key is rebuilt on each round, as the buffer still has the number that was refused.
        EntryBuffer.key = MakeEntryKey(id, *number);
        status = InsertEntryRecord(&EntryBuffer);
        if (status != rm::kStatusDuplicateKey) break;
        if (!NextFreeContactNumber(id, *number, number)) {
            ShowInfoMessage(kMessageNoFreeContactNumber);
            break;
        }
    }
    return status;
}

// The Default Entry, or null when there is none.
std::unique_ptr<EntryRecord> ReadDefaultEntry(const char* defaultId)
{
    // A failed allocation and a nonzero read status both end as null, and the caller then goes on
    // with the built-in options.
    std::unique_ptr<EntryRecord> entry(new (std::nothrow) EntryRecord{});
    if (entry && ReadEntryRecord(defaultId, 0, kNoLock, entry.get()) != 0) entry.reset();
    return entry;
}

// The number of the entry's record of 60,000 and above named `text` (an
// alternate address), made when the entry has none: 0 when it could not be.
std::uint16_t FindOrMakeNamedAlternate(const EntryRecord& main, const char* text)
{
    const char* id = main.key.IDentification;
    EntryRecord record{};
    char key[256] = {};
    // The search starts at the entry's id with number 60000, so the first read lands on its first
    // alternate record, if it has one. The records come in key order, so the first one with
    // another id ends the loop.
    EntryKey start = MakeEntryKey(id, kFirstAlternateNumber);
    std::memcpy(key, &start, sizeof start);
    uint32_t length = kEntryRecordSize;
    int status = GetRecord(rm::kGetGreaterOrEqual, kEntryFile, &record, &length, key, 0, kNoLock, MainFileTable());
    while (status == 0 && CollateCompareN(record.key.IDentification, id, kEntryIdLength) == 0 &&
           record.key.Contact_Number >= kFirstAlternateNumber) {
        if (std::strncmp(record.Last_Name, text, sizeof record.Last_Name) == 0) return record.key.Contact_Number;
        // The length is passed by address and may come back changed, so it is set to the full
        // record size before the next read.
        length = kEntryRecordSize;
        status = GetRecord(rm::kGetNext, kEntryFile, &record, &length, key, 0, kNoLock, MainFileTable());
    }
    // A mark of 12 starts the search at 60000, and a mark of 60004 starts it there and goes on to
    // 60005 if that number exists. The counter has 32 bits so that it can pass 65535 and end the
    // loop; a 16-bit one would wrap to 0.
    std::uint32_t number = std::max<std::uint32_t>(main.contactMark, kFirstAlternateNumber);
    while (number <= kLastAlternateNumber && FindEntryByKey(id, static_cast<std::uint16_t>(number), 0) == 0) ++number;
    if (number > kLastAlternateNumber) return 0;
    InitEntryRecord(&record);
    record.RecType[0] = '4';
    record.RecType[1] = main.RecType[0];
    CopyTextField(record.owner, sizeof record.owner, CurrentUserId);
    record.key = MakeEntryKey(id, static_cast<std::uint16_t>(number));
    CopyTextField(record.Last_Name, sizeof record.Last_Name, text);
    record.changedFieldMask = 0xFFFFFFFFu;
    record.changeFlags = 0x80000000u;
    const EntryRecord saved = EntryBuffer;
    status = TouchEntryRecord(kEntryChangeContactMark, id, static_cast<std::uint16_t>(number), kLockWait);
    // The record is inserted only when the touch of the entry succeeded; a failure of either one
    // gives 0.
    if (status == 0) status = InsertEntryRecord(&record);
    EntryBuffer = saved;
    return status == 0 ? static_cast<std::uint16_t>(number) : 0;
}

// The Default Entry's field values and notes go to the new contact too.
void CopyDefaultRecords(const char* id, const char* defaultId, std::uint16_t number)
{
    // The bitwise or runs both copies and joins their change bits, so a single touch records them.
    // With nothing copied there is no touch.
    const uint32_t bits =
        CopyDefaultFieldValues(id, defaultId, number, '3') | CopyDefaultNotes(id, defaultId, number, 0);
    if (bits) TouchEntryRecord(bits, id, number, kLockWait);
}

}  // namespace

// A null editor brings back the program's own dialog.
void SetContactEditor(ContactEditor editor) { Editor() = editor ? std::move(editor) : &RunProgramEntryEditor; }

// Reads the main entry of the row into a new record and says why when it cannot. The copy may be
// used only after kRead: on most other results it exists but holds no entry the caller may go on
// with. kOtherStatus is returned without a message here.
MainEntryRead ReadMainEntryForContact(const ItemNode* node, std::unique_ptr<EntryRecord>* copy)
{
    copy->reset(new (std::nothrow) EntryRecord{});
    if (!*copy) {
        ReportError(kNoMemory, 0, 2);
        return MainEntryRead::kNoMemory;
    }
    if (!node || !node->data) {
        ShowInfoMessage(kMessageEntryNotVisible);
        return MainEntryRead::kNoNode;
    }
    // Number 0 is the main entry itself, so a row of contact 7 leads to the same record as the
    // main row. The read takes no lock.
    const int status = ReadEntryRecord(RowEntryId(node->data).c_str(), 0, kNoLock, copy->get());
    if (status == rm::kStatusKeyNotFound) {
        ShowInfoMessage(kMessageEntryMissing);
        return MainEntryRead::kMissing;
    }
    if (status != 0) return MainEntryRead::kOtherStatus;
    const EntryRecord& main = **copy;
    if (!CanAccessRecordOwner(main.privateFlag, main.owner, EditorRightsWord(0) & kRightSeesOthersPrivate)) {
        ShowInfoMessage(kMessageEntryNotVisible);
        return MainEntryRead::kNotVisible;
    }
    return MainEntryRead::kRead;
}

bool NextFreeContactNumber(const char* entryId, std::uint16_t highest, std::uint16_t* number)
{
    // FindEntryByKey reads into the shared buffer.
    const EntryRecord saved = EntryBuffer;
    bool found = false;
    // With a highest number of 3 the search starts at 4. The first number whose read gives a
    // nonzero status is taken, and when none is found, the caller's number stays as it was.
    for (std::uint32_t n = static_cast<std::uint32_t>(highest) + 1; n <= kLastContactNumber; ++n)
        if (FindEntryByKey(entryId, static_cast<std::uint16_t>(n), 0) != 0) {
            *number = static_cast<std::uint16_t>(n);
            found = true;
            break;
        }
    EntryBuffer = saved;
    return found;
}

bool AddContact(HWND list, HWND owner, const ItemNode* mainRow) { return AddContactWithNames(list, owner, mainRow, nullptr); }

bool AddContactWithNames(HWND list, HWND owner, const ItemNode* mainRow, const ContactNames* names)
{
    if (!HoldsEntryRight(kRightAddEntries, kTextNoAddRight)) return false;
    OpenFiles files({kEntryFile, kFieldValueFile});
    if (!files.ok) return false;
    std::unique_ptr<EntryRecord> main;
    if (ReadMainEntryForContact(mainRow, &main) != MainEntryRead::kRead) return false;
    const char* id = main->key.IDentification;
    std::uint16_t number = 0;
    // The number is chosen before the editor opens and is not reserved, so StoreNewContact may
    // still move to a later one.
    if (!NextFreeContactNumber(id, main->highestContact, &number)) {
        ShowInfoMessage(kMessageNoFreeContactNumber);
        return false;
    }
    const char* defaultId = GetDefaultEntryId();
    const std::unique_ptr<EntryRecord> defaultEntry = ReadDefaultEntry(defaultId);
    PrepareContact(*main, number, defaultEntry.get());
    if (names) {
        CopyTextField(EntryBuffer.Last_Name, sizeof EntryBuffer.Last_Name, names->last.c_str());
        CopyTextField(EntryBuffer.First_Name, sizeof EntryBuffer.First_Name, names->first.c_str());
        CopyTextField(EntryBuffer.middleInitial, sizeof EntryBuffer.middleInitial, names->initial.c_str());
    }

    // The editor collects the field values here. They are written after the insert, because they
    // are filed under the contact number, which is final only then.
    EditorFieldValues values;
    bool added = false;
    if (Editor()(owner, 1, &values, main.get()) == 1) {
        ValidateEntryName(0, 0);
        const int status = StoreNewContact(id, &number);
        if (status == 0) {
            added = true;
            // Writing the values and copying the default records may replace EntryBuffer. The copy
            // brings the new contact back for the row built below.
            const EntryRecord inserted = EntryBuffer;
            int writeStatus = 0;
            WriteEntryFieldValues(&values, id, number, &writeStatus);
            if (defaultEntry) CopyDefaultRecords(id, defaultId, number);
            EntryBuffer = inserted;
            InListWindow(list, [&] { ReplaceContactNode(list, nullptr); });
        }
    }
    ReleaseEntryLocks();
    return added;
}

// Adds a contact without showing the editor. The current row of the host's list names the main
// entry; with no current row, ReadMainEntryForContact gets null and shows its message.
bool AddLinkedContactByName(HWND hostView, const char* name, const char* text)
{
    // A command adds records as the dialogs do: only with the right to add entries.
    if (!HoldsEntryRight(kRightAddEntries, kTextNoAddRight)) return false;
    if (!name || !text) return false;
    HWND list = GetViewListWindow(hostView);
    ItemNode** currentRef = GetListWindowCurrentItemRef(list);
    const ItemNode* current = currentRef ? *currentRef : nullptr;
    OpenFiles files({kEntryFile, kFieldValueFile});
    if (!files.ok) return false;
    std::unique_ptr<EntryRecord> main;
    if (ReadMainEntryForContact(current, &main) != MainEntryRead::kRead) return false;
    // From here on the paths lead to the end of the function, where the caller's EntryBuffer is
    // put back.
    const EntryRecord saved = EntryBuffer;
    const char* id = main->key.IDentification;
    bool added = false;
    std::uint16_t number = 0;
    // The free number is looked for before the alternate address, so that no alternate record is
    // made for a contact that cannot be numbered.
    if (!NextFreeContactNumber(id, main->highestContact, &number)) {
        ShowInfoMessage(kMessageNoFreeContactNumber);
    } else if (const std::uint16_t alternate = FindOrMakeNamedAlternate(*main, text)) {
        const char* defaultId = GetDefaultEntryId();
        const std::unique_ptr<EntryRecord> defaultEntry = ReadDefaultEntry(defaultId);
        PrepareContact(*main, number, defaultEntry.get());
        CopyTextField(EntryBuffer.Last_Name, sizeof EntryBuffer.Last_Name, name);
        // The contact is reached by mail at the record named by the text.
        EntryBuffer.listRowWord = static_cast<int16_t>(alternate);
        ValidateEntryName(0, 0);
        if (StoreNewContact(id, &number) == 0) {
            added = true;
            const EntryRecord inserted = EntryBuffer;
            if (defaultEntry) CopyDefaultRecords(id, defaultId, number);
            EntryBuffer = inserted;
            AddressBookListWindow* book = GetAddressBookList();
            // The Address Book keeps its list in its own window object, so the row is added
            // through its list state. Other list windows go through ReplaceContactNode.
            if (book && book->Handle() == list) {
                // The Address Book's own row, under its own columns, sorted in.
                PushItemList();
                LoadItemListState(&book->List());
                if (ItemNode* row = AppendEntryRow(kRowFull)) book->SetCurrentRow(row);
                SetItemListSorted(0);
                SortItemList();
                StoreItemListState(&book->List());
                PopItemList();
                book->Update();
                book->UpdateCountsTitle();
            } else if (GetListWindowData(list)) {
                InListWindow(list, [&] { ReplaceContactNode(list, nullptr); });
            }
            // Lets the host react to the new row; the Categories view, for example, answers this
            // message by refreshing the hot links.
            SendMessage(hostView, WM_LIST_EVENT, 0, 0);
        }
    }
    ReleaseEntryLocks();
    EntryBuffer = saved;
    return added;
}

bool EditContactFromList(HWND list, HWND owner, ItemNode* row)
{
    OpenFiles files({kEntryFile, kFieldValueFile});
    if (!files.ok) return false;
    std::unique_ptr<EntryRecord> main;
    // Reading the main entry first also refuses the edit when the user may not see that entry.
    if (ReadMainEntryForContact(row, &main) != MainEntryRead::kRead) return false;
    const bool changed = EditAndStore(owner, row, main.get());
    if (changed) {
        const EntryRecord updated = EntryBuffer;
        TouchEntryRecord(kEntryChangeContactMark, updated.key.IDentification, updated.key.Contact_Number, kLockWait);
        // The touch may leave another record in EntryBuffer, and the row below must show the
        // edited contact.
        EntryBuffer = updated;
        InListWindow(list, [&] { ReplaceContactNode(list, row); });
    }
    ReleaseEntryLocks();
    return changed;
}

bool EditMainEntryFromList(HWND list, HWND owner, ItemNode* row)
{
    OpenFiles files({kEntryFile, kFieldValueFile});
    if (!files.ok) return false;
    // The null main entry tells the editor that the row is the entry itself. The touch that
    // follows a contact edit is not made here.
    const bool changed = EditAndStore(owner, row, nullptr);
    if (changed) {
        const EntryRecord updated = EntryBuffer;
        InListWindow(list, [&] { ReplaceContactNode(list, row); });
        // The Address Book's row of the entry shows the change too.
        EntryBuffer = updated;
        RebuildAddressBookRow(GetAddressBookListWindow());
    }
    ReleaseEntryLocks();
    return changed;
}

bool EditContactFromAddressBook(EntryListWindow* window, HWND owner, ItemNode* row)
{
    OpenFiles files({kEntryFile, kFieldValueFile});
    if (!files.ok) return false;
    // Nothing is changed under a company or individual the user may not see.
    std::unique_ptr<EntryRecord> main;
    if (ReadMainEntryForContact(row, &main) != MainEntryRead::kRead) return false;
    const EntryRecord saved = EntryBuffer;
    const bool changed = EditAndStore(owner, row, main.get());
    if (changed) {
        // Two lists are rebuilt from this record: the row of the given window, then the one in the
        // Contacts pane. RefreshContactNode also finds its row by the key in EntryBuffer, so the
        // record is put back between them.
        const EntryRecord updated = EntryBuffer;
        RebuildAddressBookRow(window);
        EntryBuffer = updated;
        RefreshContactNode();
        TouchEntryRecord(kEntryChangeContactMark, updated.key.IDentification, updated.key.Contact_Number, kLockWait);
    }
    ReleaseEntryLocks();
    EntryBuffer = saved;
    return changed;
}

void InstallContactRowEditor() { SetContactRowEditor(&EditContactFromAddressBook); }

// Builds a row from EntryBuffer and puts it in place of the old one, or just adds it when old is
// null. The new row is made before the old one is deleted, so a failure leaves the list as it was.
// After the list is loaded, the exits store it back.
void ReplaceContactNode(HWND list, ItemNode* old)
{
    ListWindowData* window = LoadListWindowList(list);
    if (!window) return;
    // A row of the Related Entries list is built with that list's columns.
    ListState* state = PaneListStateOf(list);
    if (!state) state = &ContactsListState;
    char name[400] = {};
    void* data = nullptr;
    WithListState(state, [&] { data = MakeEntryListNode(name, 0, kRowFull, nullptr); });
    if (!data) {
        StoreListWindowList(list);
        return;
    }
    ItemNode* row = AppendItem(name, data);
    if (!row) {
        // The row data belongs to no item yet when the append fails, so it is freed here, under
        // the same list state that built it.
        FreeEntryRowDataOf(state, data);
        ReportError(32774, 0, 2);
        StoreListWindowList(list);
        return;
    }
    // Worked out while old still exists. The new row becomes current when it is an addition, when
    // it replaces the current row, or when there was no current row.
    const bool wasCurrent = !old || window->current == old || !window->current;
    if (old) {
        row->flags = old->flags;
        // The window must not keep a pointer to the row about to be deleted as its top row.
        if (window->topNode == old) window->topNode = nullptr;
        DeleteItem(old);
    }
    if (wasCurrent) window->current = row;
    // The new row was appended, so the sorted mark is cleared before sorting to bring it to its
    // place.
    SetItemListSorted(0);
    SortItemList();
    StoreListWindowList(list);
    UpdateListWindow(list, window->current, true, true);
}

// Looks in the Contacts pane for the row with the id and number in EntryBuffer and rebuilds it.
// False means that there is no pane, no such row, or no access to the list.
bool RefreshContactNode()
{
    const ContactsListWindow* pane = GetContactsList();
    if (!pane) return false;
    const char* id = EntryBuffer.key.IDentification;
    const std::uint16_t contact = EntryBuffer.key.Contact_Number;
    bool found = false;
    InListWindow(pane->Handle(), [&] {
        if (!LoadListWindowList(pane->Handle())) return;
        ItemNode* row = nullptr;
        for (ItemNode* n = ::GetFirstItem(); n && !row; n = n->next)
            if (n->data && RowContactNumber(n->data) == contact &&
                CollateCompareN(RowEntryId(n->data).c_str(), id, kEntryIdLength) == 0)
                row = n;
        // The list is stored back before ReplaceContactNode, which loads it again itself.
        StoreListWindowList(pane->Handle());
        if (!row) return;
        found = true;
        ReplaceContactNode(pane->Handle(), row);
    });
    return found;
}

bool RefreshContactNodeWithTitle()
{
    if (!RefreshContactNode()) return false;
    // The pane is titled by its entry's own row.
    if (EntryBuffer.key.Contact_Number == 0) {
        char name[400] = {};
        FormatEntryName(&EntryBuffer, name, 0);
        if (const ContactsListWindow* pane = GetContactsList())
            if (HWND view = GetParent(pane->Handle())) SetWindowText(view, ContactsPaneTitle(name));
    }
    return true;
}

bool RefreshContactNodeAndEntry()
{
    const bool found = RefreshContactNode();
    // The next two calls may each replace EntryBuffer. It is put back after both, so the touch and
    // the caller work with the same record. The entry's row and the touch follow even when the
    // pane has no row for the contact.
    const EntryRecord record = EntryBuffer;
    RefreshCurrentEntryNode();
    EntryBuffer = record;
    TouchEntryRecord(kEntryChangeContactMark, record.key.IDentification, record.key.Contact_Number, kLockWait);
    EntryBuffer = record;
    return found;
}

bool RefreshContactRow(const char* entryId, std::uint16_t contact)
{
    if (!GetContactsList()) return false;
    const EntryRecord saved = EntryBuffer;
    bool found = false;
    // RefreshContactNode takes its target from EntryBuffer, so the contact is read into it first.
    // A failed read leaves the row alone, and the caller's record is put back either way.
    if (ReadEntryRecord(entryId, contact, kNoLock, &EntryBuffer) == 0) found = RefreshContactNode();
    EntryBuffer = saved;
    return found;
}
