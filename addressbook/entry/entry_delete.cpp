/*
 * Deletes list entries together with what hangs on them and keeps the rows on screen in step.
 * DeleteSelectedEntries counts the marks and asks, then DeleteMarkedEntryNodes goes row by row:
 * CheckEntryBeforeDelete reads the entry under a lock, DeleteEntryAndDependants collects, locks
 * and deletes its records, and the row helpers remove matching rows from other lists. The item
 * list functions work on one shared current list, so a window's rows must be loaded before they
 * are touched and stored before another list is loaded. Key locks on entries live in the field
 * value file, so unlocking that file also lets go of the entry.
 */
#include "addressbook/entry/entry_delete.h"

#include <cstring>
#include <string>
#include <vector>

#include "addressbook/entry/entry_dependants.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/list_state.h"
#include "addressbook/list/open_files.h"
#include "core/busy_windows.h"
#include "core/checked_format.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/message_box.h"

// Changes only when CheckEntryBeforeDelete has read an entry: a row that is gone, held or without
// data leaves the earlier answer standing. After a run it reflects the last entry read, not the
// whole selection.
int LastDeleteHookAnswer = 1;

namespace {

constexpr uint32_t kTouchContactDeleted = 32;

RecordInUseQuestion inUseQuestion = nullptr;
ConfirmDeleteQuestion confirmQuestion = nullptr;
EntryDeleteHook deleteHook = nullptr;
DeleteNotifications notifications;

constexpr int kConfirmDeleteDialog = 129;
constexpr int kConfirmDeleteText = 102;
constexpr uint16_t kHelpConfirmDelete = 51219;
constexpr int kRecordInUseDialog = 128;
constexpr int kRecordInUseText = 101;
constexpr int kSkipButton = 102;
constexpr uint16_t kHelpRecordInUse = 51351;

// The help context pushed here is popped by AskWithDialog after the modal run, so the two must
// stay paired. Skip ends the screen with its own button id as result, which tells it apart from OK
// and from Cancel.
INT_PTR RecordInUseDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        PushHelpContext(kHelpRecordInUse);
        SetCursor(nullptr);
        return 1;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == kSkipButton) {
        PvEndScreen(PvGetScreen(window), kSkipButton);
        return 1;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

INT_PTR ConfirmDeleteDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        PushHelpContext(kHelpConfirmDelete);
        SetCursor(nullptr);
        return 1;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

// A dialog that cannot be loaded counts as a refusal, so nothing is deleted unasked. The count
// picks the text: 1 gives the one for a single entry, while 3 is formatted into the one for many.
bool ConfirmWithDialog(int markedCount)
{
    const PVSCREEN screen = PvLoadScreen(nullptr, kConfirmDeleteDialog, HWND(), &ConfirmDeleteDialogProc);
    if (!screen) {
        ReportDialogCreateFailure();
        return false;
    }
    PvSetHook(screen, &ScreenKeyHook);
    const std::string text = markedCount == 1 ? std::string(GetText(kTextConfirmDeleteOne))
                                              : FormatText(GetText(kTextConfirmDeleteMany), markedCount);
    SetDlgItemText(PvGetScreenWindow(screen), kConfirmDeleteText, text);
    const INT_PTR result = PvRunModal(screen);
    PopHelpContext();
    return result == IDOK;
}

// Dialog 128: Retry (OK), Skip (102) or Cancel.
int AskWithDialog(const char* rowName)
{
    const PVSCREEN screen = PvLoadScreen(nullptr, kRecordInUseDialog, HWND(), &RecordInUseDialogProc);
    if (!screen) {
        ReportDialogCreateFailure();
        return kInUseCancel;
    }
    PvSetHook(screen, &ScreenKeyHook);
    SetDlgItemText(PvGetScreenWindow(screen), kRecordInUseText, FormatText(GetText(kTextEntryInUse), rowName));
    const INT_PTR result = PvRunModal(screen);
    PopHelpContext();
    if (result == IDOK) return kInUseRetry;
    if (result == kSkipButton) return kInUseSkip;
    return kInUseCancel;
}

bool IsHeld(int status) { return status == rm::kStatusRecordLocked || status == rm::kStatusFileLocked; }

void BeginDeleteBusy()
{
    BeginBusy(HWND(), {}, 0, 5);
    SetBusyText(2, GetText(kTextBusyDeleting));
}

// Runs work with the window's rows as the current item list, stored back after.
template <typename Work>
void WithList(ItemListState* list, Work work)
{
    // With a null list or a failed push, work is not run and nothing is popped. The store has to
    // come before the pop, while the changed rows are still the current list.
    if (!list || !PushItemList()) return;
    LoadItemListState(list);
    work();
    StoreItemListState(list);
    PopItemList();
}

void DeleteCurrentListRow(ItemNode* row, EntryListWindow* window)
{
    // The current row is moved before the item is deleted, otherwise the window would keep
    // pointing at a deleted row. It goes to the next row, or to the previous one at the end of the
    // list; for a sole row that leaves null.
    if (window && window->CurrentRow() == row) window->SetCurrentRow(row->next ? row->next : row->previous);
    DeleteItem(row);
}

// With contactsOnly, the entry's rows go except those with number 0, and contactNumber is ignored;
// otherwise just the rows with exactly that number go. For rows 0, 1 and 2 of one entry,
// contactsOnly removes 1 and 2, while contactNumber 2 without it removes only the last.
void RemoveRowsOfCurrentList(const char* entryId, bool contactsOnly, uint16_t contactNumber,
                             EntryListWindow* window)
{
    ItemNode* node = GetFirstItem();
    while (node) {
        ItemNode* next = node->next;
        if (node->data && CollateCompare(RowEntryId(node->data).c_str(), entryId) == 0) {
            const uint16_t number = RowContactNumber(node->data);
            if (contactsOnly ? number != 0 : number == contactNumber) DeleteCurrentListRow(node, window);
        }
        node = next;
    }
}

std::string RowName(const ItemNode* row) { return row ? std::string(row->name) : std::string(); }

}  // namespace

void SetRecordInUseQuestion(RecordInUseQuestion question) { inUseQuestion = question; }
int AskRecordInUse(const char* rowName)
{
    return inUseQuestion ? inUseQuestion(rowName) : AskWithDialog(rowName);
}
void SetConfirmDeleteQuestion(ConfirmDeleteQuestion question) { confirmQuestion = question; }
bool ConfirmDeleteEntries(int markedCount)
{
    return confirmQuestion ? confirmQuestion(markedCount) : ConfirmWithDialog(markedCount);
}
void SetEntryDeleteHook(EntryDeleteHook hook) { deleteHook = hook; }
EntryDeleteHook GetEntryDeleteHook() { return deleteHook; }
void SetDeleteNotifications(const DeleteNotifications& value) { notifications = value; }

void DeleteWindowRow(EntryListWindow* window, ItemNode* row) { DeleteCurrentListRow(row, window); }

void RemoveContactNodesOfEntry(EntryListWindow* window, const char* entryId)
{
    if (!window) return;
    WithList(&window->List(), [&] { RemoveRowsOfCurrentList(entryId, true, 0, window); });
}

void RemoveContactNodesFromParkedRows(const char* entryId)
{
    WithList(&CurrentListState->items, [&] { RemoveRowsOfCurrentList(entryId, true, 0, nullptr); });
}

void RemoveEntryNodeFromAddressBookWindow(const char* entryId, uint16_t contactNumber)
{
    EntryListWindow* window = GetAddressBookListWindow();
    if (!window) return;
    WithList(&window->List(), [&] { RemoveRowsOfCurrentList(entryId, false, contactNumber, window); });
    window->Update();
}

void RemoveEntryNodeFromParkedRows(const char* entryId, uint16_t contactNumber)
{
    WithList(&CurrentListState->items,
             [&] { RemoveRowsOfCurrentList(entryId, false, contactNumber, nullptr); });
}

int DeleteFieldValuesOfKey(const char* id, uint16_t number)
{
    if (!id || !*id) return 0;
    OpenFiles files{kFieldValueFile};
    if (!files.ok) return rm::kStatusNotOpen;
    DoomedRecords doomed;
    // The false for skipHidden has no effect here, because field values carry no owner and
    // MaySeeRecord lets them through.
    int status = CollectDependants(kFieldValueDependants, id, number, false, doomed);
    if (status == 0) status = LockDoomedRecords(doomed);
    if (status == 0) status = DeleteDoomedRecords(doomed, nullptr);
    UnlockAllRecords(kFieldValueFile);
    return status;
}

// Collecting, locking and deleting are separate passes, and the status chain starts a pass only
// when the earlier ones returned 0. A hidden note or a held task is therefore met while the entry
// is still complete. contactNumber 0 stands for the entry with all its contact numbers; another
// number, such as 3, limits the work to that contact. entryGone turns hidden records from a reason
// to stop into records that are left in place.
int DeleteEntryAndDependants(const char* entryId, uint16_t contactNumber, uint32_t* resultBits,
                             int withDocuments, int entryGone)
{
    if (!entryId || !*entryId) return 0;
    OpenFiles files{kEntryFile, kFieldValueFile, kNoteFile, kDocumentFile, kAppointmentFile, kTaskFile,
                    kLinkFile};
    if (!files.ok) return rm::kStatusNotOpen;

    // Everything the entry takes with it, found and locked before anything goes.
    DoomedRecords doomed;
    const bool gone = entryGone != 0;
    int status = 0;
    for (const DependantFile* kind : {&kFieldValueDependants, &kNoteDependants, &kDocumentDependants,
                                      &kAppointmentDependants, &kTaskDependants}) {
        if (kind == &kDocumentDependants && !withDocuments) continue;
        if (status == 0) status = CollectDependants(*kind, entryId, contactNumber, gone, doomed);
    }
    if (status == 0) status = CollectRelatedLinks(entryId, contactNumber, doomed);
    // Contacts and alternate addresses run from 1 to 0xFFFF, so the entry's own number 0 is not
    // among them. The key lock of each is dropped as it is deleted.
    if (status == 0 && contactNumber == 0)
        status = CollectEntryRecords(entryId, 1, 0xFFFF, gone, doomed, true);
    // The entry itself is added last, and deletion follows the order of the list, so it goes after
    // everything that hangs on it. The range is a single number: contact 3 asks for 3 to 3. When
    // the entry is already gone there is nothing to look up.
    if (status == 0 && !gone) status = CollectEntryRecords(entryId, contactNumber, contactNumber, false, doomed);
    if (status == 0) status = LockDoomedRecords(doomed);
    if (status == 0) {
        uint32_t bits = 0;
        status = DeleteDoomedRecords(doomed, &bits);
        if (status == 0 && contactNumber != 0 && !gone) bits |= kDeletedContact;
        // Passed on even when the deletion stopped with an error, so that appointments deleted
        // before it are still reported to the caller.
        if (resultBits) *resultBits |= bits;
        if (status == 0 && notifications.hotlistEntryRemoved)
            notifications.hotlistEntryRemoved(entryId, contactNumber);
    }
    // Reached on success and failure alike, because a lock pass that fails midway leaves the locks
    // it already took.
    for (DataFileNumber file : std::initializer_list<DataFileNumber>{kEntryFile, kNoteFile, kDocumentFile, kAppointmentFile, kTaskFile, kLinkFile})
        UnlockAllRecords(file);
    UnlockAllRecords(kFieldValueFile);
    // A contact's company or individual records that something of it changed.
    if (status == 0 && contactNumber != 0 && !gone)
        TouchEntryRecord(kTouchContactDeleted, entryId, 0, kLockWait);
    return status;
}

int DiscardNewEntry(const char* entryId)
{
    if (!entryId || !*entryId) return 0;
    OpenFiles files{kEntryFile, kFieldValueFile};
    if (!files.ok) return rm::kStatusNotOpen;
    // A new entry that was never saved has no entry record. The deletion then runs as for a
    // vanished entry, so a hidden dependant is passed over instead of stopping it.
    const bool exists = FindEntryByKey(entryId, 0, 0) == 0;
    const int status = DeleteEntryAndDependants(entryId, 0, nullptr, 1, exists ? 0 : 1);
    if (status == 0) {
        // The lock record is a field value that CollectDependants leaves out, so it has to be
        // released separately. After a failure it is left alone.
        const EntryKey key = MakeEntryKey(entryId, 0);
        ReleaseEntryKeyLock(kFieldValueFile, &key);
    }
    return status;
}

int CheckEntryBeforeDelete(EntryListWindow* window, ItemNode* row)
{
    if (!row || !row->data) return kSkipTheEntry;
    const RowIdText id = RowEntryId(row->data);
    const uint16_t contact = RowContactNumber(row->data);
    // Only Retry goes round again; the other outcomes return. Once the read has succeeded the
    // entry key lock stays held, even when the answer is to skip, and the caller has to release
    // it.
    for (;;) {
        uint8_t key[64] = {};
        const EntryKey entryKey = MakeEntryKey(id, contact);
        std::memcpy(key, &entryKey, sizeof entryKey);
        uint32_t length = kEntryRecordSize;
        const int status =
            GetRecord(rm::kGetEqual, kEntryFile, &EntryBuffer, &length, key, 0, kEntryLockNoWait, MainFileTable());
        if (status == 0) {
            if (deleteHook && !deleteHook(window, id, contact)) {
                LastDeleteHookAnswer = 0;
                return kSkipTheEntry;
            }
            LastDeleteHookAnswer = 1;
            const int others = UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate;
            return CanAccessRecordOwner(EntryBuffer.privateFlag, EntryBuffer.owner, others) ? kDeleteTheEntry
                                                                                             : kSkipTheEntry;
        }
        // A vanished entry is not skipped: its left-over dependants are still to be deleted and
        // its row has to leave the list.
        if (status == rm::kStatusKeyNotFound) return kEntryNoLongerExists;
        if (!IsHeld(status)) return kSkipTheEntry;
        EndBusy(HWND());
        const int answer = AskRecordInUse(RowName(row).c_str());
        BeginDeleteBusy();
        if (answer == kInUseSkip) return kSkipTheEntry;
        if (answer == kInUseCancel) return kCancelTheDelete;
    }
}

// markedCount only words the question; the loop goes by the mark flag of each row. Refused rows
// lose their mark, whereas skipped or failed ones keep it and stay in the list. Cancel ends the
// loop but does not bring back earlier rows, so result bits may be set after it.
uint32_t DeleteMarkedEntryNodes(EntryListWindow* window, int markedCount, int fromAddressBook)
{
    if (!window) return 0;
    if (!HoldsEntryRight(kRightDeleteEntries, kTextNoDeleteRight)) return 0;
    OpenFiles files{kTaskFile, kAppointmentFile};
    if (!files.ok) return 0;
    const bool asked = markedCount == 1 ? AskOkCancel(kTextAskDeleteOne, MB_DEFBUTTON2)
                                        : AskOkCancel(kTextAskDeleteMany, MB_DEFBUTTON2, markedCount);
    if (!asked) return 0;

    // From the Contacts list, the contact shown as current in the Address Book
    // may not go.
    std::string addressBookCurrentId;
    // Without a current row in the Address Book this stays 0, which matches no row below, because
    // rows with number 0 are refused before the comparison.
    uint16_t addressBookCurrentContact = 0;
    if (!fromAddressBook) {
        if (EntryListWindow* book = GetAddressBookListWindow(); book && book->CurrentRow() && book->CurrentRow()->data) {
            addressBookCurrentId = RowEntryId(book->CurrentRow()->data).c_str();
            addressBookCurrentContact = RowContactNumber(book->CurrentRow()->data);
        }
    }

    uint32_t resultBits = 0;
    int deleted = 0;
    int kept = 0;
    BeginDeleteBusy();
    PushItemList();
    LoadItemListState(&window->List());
    ItemNode* row = GetFirstItem();
    bool cancelled = false;
    while (row && !cancelled) {
        if (!(row->flags & kItemMarked) || !row->data) {
            row = row->next;
            continue;
        }
        const std::string id = RowEntryId(row->data).c_str();
        const uint16_t contact = RowContactNumber(row->data);
        if (!fromAddressBook && contact == 0) {
            ShowMessage(kTextParentRowRefused, 2);
            row->flags &= static_cast<uint8_t>(~kItemMarked);
            row = row->next;
            continue;
        }
        if (!fromAddressBook && contact == addressBookCurrentContact && id == addressBookCurrentId) {
            ShowMessage(kTextCurrentContactRefused, 2);
            row->flags &= static_cast<uint8_t>(~kItemMarked);
            row = row->next;
            continue;
        }
        StoreItemListState(&window->List());
        if (PollBusy(HWND(), deleted)) break;
        LoadItemListState(&window->List());

        const int check = CheckEntryBeforeDelete(window, row);
        if (check == kCancelTheDelete) {
            cancelled = true;
            break;
        }
        if (check == kSkipTheEntry) {
            // CheckEntryBeforeDelete may have returned with the entry key lock held, for instance
            // when the hook refused; without this the skipped entry would stay locked while the
            // run goes on.
            UnlockAllRecords(kFieldValueFile);
            row = row->next;
            continue;
        }
        int status = 0;
        for (;;) {
            StoreItemListState(&window->List());
            status = DeleteEntryAndDependants(id.c_str(), contact, &resultBits, 1, check == kEntryNoLongerExists);
            LoadItemListState(&window->List());
            if (!IsHeld(status)) break;
            // Nothing of the entry went: the user may wait for the other user.
            EndBusy(HWND());
            const int answer = AskRecordInUse(row->name);
            BeginDeleteBusy();
            if (answer == kInUseRetry) continue;
            if (answer == kInUseCancel) cancelled = true;
            break;
        }
        if (status != 0) {
            if (status == kDependantNotAccessible) ++kept;
            row = row->next;
            continue;
        }
        ++deleted;
        // The removal helpers load lists of their own through WithList, one of them this window's
        // list again. Storing first gives them the rows as they stand, and the load afterwards
        // brings their removals back here.
        StoreItemListState(&window->List());
        if (fromAddressBook && contact == 0) {
            RemoveContactNodesOfEntry(window, id.c_str());
            RemoveContactNodesFromParkedRows(id.c_str());
        } else if (!fromAddressBook) {
            RemoveEntryNodeFromAddressBookWindow(id.c_str(), contact);
            RemoveEntryNodeFromParkedRows(id.c_str(), contact);
        } else {
            RemoveEntryNodeFromParkedRows(id.c_str(), contact);
        }
        LoadItemListState(&window->List());
        // Read only after the contact rows were removed: for a company followed by its contacts, a
        // successor noted earlier could itself have been deleted.
        ItemNode* next = row->next;
        DeleteCurrentListRow(row, window);
        row = next;
    }
    StoreItemListState(&window->List());
    PopItemList();
    EndBusy(HWND());
    UnlockAllRecords(kFieldValueFile);
    if (kept) ShowMessage(kTextEntriesKept, 2, kept);
    window->Update();
    return resultBits;
}

uint32_t DeleteSelectedEntries(EntryListWindow* window, int fromAddressBook)
{
    if (!window) return 0;
    int marked = 0;
    WithList(&window->List(), [&] { marked = CountMarkedItems(); });
    if (marked == 0) return 0;
    if (!ConfirmDeleteEntries(marked)) return 0;
    const uint32_t bits = DeleteMarkedEntryNodes(window, marked, fromAddressBook);
    if ((bits & kDeletedAppointment) && notifications.appointmentsChanged) notifications.appointmentsChanged();
    if (fromAddressBook) {
        if (notifications.contactsChanged) notifications.contactsChanged();
    } else if (LastDeleteHookAnswer == 1) {
        if (EntryListWindow* book = GetAddressBookListWindow()) book->UpdateCountsTitle();
    }
    window->UpdateCountsTitle();
    return bits;
}
