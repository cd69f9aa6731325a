/*
 * Brings single rows of the open Hotlist into step after a task, an appointment or an Address Book
 * entry was written, and passes commands between the Hotlist and other windows. An update borrows
 * the window's list as the current item list, finds rows by record position or entry id, removes
 * or replaces them, and gives the list back when the borrow ends. Where the title is counted
 * again, that comes after the borrow, because the count loads the same list itself. Task and
 * appointment updates take their record from TaskBuffer or AppointmentBuffer, which the caller
 * fills first. The two state functions work on the current list without borrowing.
 */
#include "tasks/hotlist_upkeep.h"

#include <cstring>
#include <strings.h>

#include "addressbook/windows/entry_drops.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "data/record_calls.h"
#include "framework/data_window_operations.h"
#include "framework/entry_row_head.h"
#include "framework/list_loader.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/messages.h"
#include "tasks/hotlist_range.h"
#include "tasks/hotlist_rows.h"
#include "tasks/hotlist_window.h"
#include "tasks/task_buffer.h"

namespace {

constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;
constexpr int kAppendFailed = 32774;
constexpr unsigned kTaskForCallCommand = 10235;
constexpr unsigned kTaskForMailCommand = 10236;
constexpr int kTaskForCallText = 2299;
constexpr int kTaskForMailText = 2300;
constexpr UINT kOpenHotlistCommand = 10013;
constexpr UINT kNewTaskForEntryMessage = 0x7EC;

// A single slot: a second command sent before the task screen takes the text replaces the first
// one's.
int presetTaskText = 0;

// Borrows the open Hotlist's list for the life of the object; `list` is null
// when the Hotlist is not open or the caller's list could not be kept.
class HotlistListBorrow {
 public:
    // A failed save clears `list`, so callers test one field for both failures; pushFailed then
    // tells them whether to answer 0 (save failed) or -1 (no Hotlist).
    HotlistListBorrow()
    {
        list = HotlistListWindow();
        if (!list) return;
        if (!PushItemList()) {
            ReportError(kPushFailed, 0, 2);
            list = HWND();
            pushFailed = true;
            return;
        }
        // Loaded only after the save: from here on GetFirstItem, AppendItem and DeleteItem work on
        // the Hotlist's rows, not on the caller's.
        window = LoadListWindowList(list);
    }
    // The order matters: the changed rows are stored back and the window updated while they are
    // still the current list, and only then does the caller's list return.
    ~HotlistListBorrow()
    {
        if (!list || pushFailed) return;
        StoreListWindowList(list);
        UpdateListWindow(list, window ? window->current : nullptr, true, true);
        if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    }
    // A copy would store the rows and restore the caller's list a second time.
    HotlistListBorrow(const HotlistListBorrow&) = delete;
    HotlistListBorrow& operator=(const HotlistListBorrow&) = delete;

    HWND list;
    // Callers move window->current as they change rows; the destructor hands the final value to
    // UpdateListWindow.
    ListWindowData* window = nullptr;
    bool pushFailed = false;
};

// The position alone is not enough: tasks and appointments lie in different files, so a task and
// an appointment may both have position 4096. With `appointment` false, rows of every other kind
// qualify, reminder tasks included.
ItemNode* FindRow(std::int32_t position, bool appointment)
{
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
        const HotlistItem* item = HotlistRow(node);
        if (item && item->position == position && IsAppointmentRow(*item) == appointment) return node;
    }
    return nullptr;
}

// Takes a row out of the list; the window's current row moves to the next row,
// else the previous one.
void RemoveRow(ListWindowData* window, ItemNode* node)
{
    // With rows A, B, C and B current, C becomes current; when C itself goes, B does; the only row
    // leaves null. This has to come before DeleteItem, while the node's links can still be read.
    if (window && window->current == node) window->current = node->next ? node->next : node->previous;
    // The window must not keep a top row that no longer exists.
    if (window && window->topNode == node) window->topNode = nullptr;
    DeleteItem(node);
}

// Puts a new row in the old one's place: marks carried over, current when the old
// one was. False when it could not be appended (the old row is gone then).
bool ReplaceRow(ListWindowData* window, ItemNode* old, const std::string& name, HotlistItem* item)
{
    // Both are read before the removal, which ends the old node and moves window->current to a
    // neighbour. If the append then fails, that neighbour stays current.
    const std::uint8_t flags = old->flags;
    const bool wasCurrent = window && window->current == old;
    RemoveRow(window, old);
    ItemNode* node = AppendHotlistRow(name, item);
    if (!node) {
        ReportError(kAppendFailed, 0, 2);
        return false;
    }
    node->flags = flags;
    if (wasCurrent && window) window->current = node;
    return true;
}

// Called after rows were added or replaced, so that the list stands in the order of the sort
// column before the borrow stores it back. A mere removal leaves the order intact.
void Resort()
{
    SetItemListSorted(0);
    SortItemList(&CompareHotlistItems);
}

}  // namespace

int UpdateHotlistTask(int mode, std::int32_t position)
{
    if (!HotlistListWindow()) return -1;
    int result = -1;
    {
        // The inner block ends the borrow before UpdateHotlistTitle below, which saves the current
        // list and loads the window's rows for itself; inside the block it would count rows not
        // yet stored back.
        HotlistListBorrow borrow;
        if (!borrow.list) return borrow.pushFailed ? 0 : -1;
        EntryDisplayNames names;
        if (mode == kHotlistRowAdd) {
            GetEntryDisplayNamesKeepingPlace(TaskBuffer.entry, &names);
            ItemNode* node = AppendHotlistRow(names.name, MakeTaskHotlistItem(TaskBuffer, position, names));
            if (!node) ReportError(kAppendFailed, 0, 2);
            else borrow.window->current = node;
            Resort();
        } else if (ItemNode* row = FindRow(position, false); !row) {
            result = -1;
        } else if (mode == kHotlistRowIsListed) {
            result = 1;
        } else if (mode == kHotlistRowRebuild) {
            GetEntryDisplayNamesKeepingPlace(TaskBuffer.entry, &names);
            ReplaceRow(borrow.window, row, names.name, MakeTaskHotlistItem(TaskBuffer, position, names));
            Resort();
        } else {
            RemoveRow(borrow.window, row);
        }
    }
    // The question whether a task is listed changes no row, so the title stays as it is.
    if (mode != kHotlistRowIsListed) UpdateHotlistTitle(1);
    return result;
}

int AddNewTaskToHotlist(std::int32_t position)
{
    // Rows of other users and the reminder marker are never added here, whatever their date.
    if (!HotlistListWindow() || !OwnedByCurrentUser(TaskBuffer.owner) || TaskBuffer.word54 == kHotlistMarkerKind)
        return -1;
    const HotlistRange& range = CurrentHotlistRange();
    // With a range of 10 to 12 May, a task of 8 May is listed only if overdue tasks are included
    // and its taskFlag is 0; one of 11 May is listed whatever its taskFlag; one of 13 May is not.
    const bool beforeRange = CompareDates(TaskBuffer.taskDateValue, range.from) < 0;
    const bool listed = beforeRange ? range.includeOverdue != 0 && TaskBuffer.taskFlag == 0
                                    : CompareDates(TaskBuffer.taskDateValue, range.to) <= 0;
    if (!listed || !ContainsTextCollated(range.textFilter, TaskBuffer.text)) return -1;
    return UpdateHotlistTask(kHotlistRowAdd, position);
}

int UpdateHotlistAppointment(int mode, std::int32_t position)
{
    if (!HotlistListWindow()) return -1;
    {
        HotlistListBorrow borrow;
        if (!borrow.list) return borrow.pushFailed ? 0 : -1;
        ItemNode* row = FindRow(position, true);
        // No row changed, so the title is not counted again; the borrow still returns the caller's
        // list on the way out.
        if (!row) return -1;
        if (mode == kHotlistRowRebuild) {
            EntryDisplayNames names;
            GetEntryDisplayNamesKeepingPlace(AppointmentBuffer.entry, &names);
            ReplaceRow(borrow.window, row, names.name, MakeAppointmentHotlistItem(AppointmentBuffer, position, names));
            Resort();
        } else {
            RemoveRow(borrow.window, row);
        }
    }
    UpdateHotlistTitle(1);
    return -1;
}

int RefreshHotlistEntryItems(const ItemNode* entryRow, const char* entryId)
{
    if (!HotlistListWindow()) return -1;
    // A local copy of the row's id, which `id` points into for the rest of the function. A row
    // without data falls back to `entryId`.
    const RowIdText rowId = entryRow && entryRow->data ? RowEntryId(entryRow->data) : RowIdText{};
    const char* id = entryRow && entryRow->data ? rowId.c_str() : entryId;
    // An empty id would compare equal to the rows that have no entry.
    if (!id || !id[0]) return -1;
    HotlistListBorrow borrow;
    if (!borrow.list) return borrow.pushFailed ? 0 : -1;
    bool matched = false;
    for (ItemNode* node = GetFirstItem(); node;) {
        HotlistItem* item = HotlistRow(node);
        // Taken before the row can be removed below.
        ItemNode* next = node->next;
        if (item && CollateCompareN(item->entryId, id, kEntryIdLength) == 0) {
            matched = true;
            // The key uses the row's own contact number, not the changed entry's: rows of several
            // contacts may share the id, and each reads its own company and phone.
            EntryKey key{};
            std::memcpy(key.IDentification, item->entryId, sizeof key.IDentification);
            key.Contact_Number = item->contactNumber;
            EntryDisplayNames names;
            GetEntryDisplayNamesKeepingPlace(key, &names);
            std::snprintf(item->companyLine, sizeof item->companyLine, "%s", names.company.c_str());
            std::snprintf(item->phoneLine, sizeof item->phoneLine, "%s", names.phone.c_str());
            std::uint16_t rowContact = 0;
            if (entryRow && entryRow->data) rowContact = RowContactNumber(entryRow->data);
            if (entryRow && item->contactNumber == rowContact && CollateCompare(node->name, entryRow->name) != 0) {
                // The row takes the entry's new name: its data block stays.
                const std::uint8_t flags = node->flags;
                const bool wasCurrent = borrow.window->current == node;
                // Detached first, so that deleting the node does not take the block with it; the
                // new node receives the same block.
                node->data = nullptr;
                RemoveRow(borrow.window, node);
                ItemNode* renamed = AppendItem(entryRow->name, item);
                if (!renamed) {
                    // After a failed append no node owns the block any more.
                    FreeMemory(item);
                    ReportError(kAppendFailed, 0, 2);
                    break;
                }
                renamed->flags = flags;
                if (wasCurrent) borrow.window->current = renamed;
                break;
            }
        }
        node = next;
    }
    // The company, the phone or the name may be the sort column, so changed lines can move a row.
    if (matched) Resort();
    return -1;
}

int RemoveHotlistEntryItems(const char* entryId, std::uint16_t contactNumber)
{
    if (!HotlistListWindow() || !entryId) return -1;
    {
        HotlistListBorrow borrow;
        if (!borrow.list) return borrow.pushFailed ? 0 : -1;
        bool removed = false;
        for (ItemNode* node = GetFirstItem(); node;) {
            ItemNode* next = node->next;
            const HotlistItem* item = HotlistRow(node);
            // The ids must match in any case; contact number 0 then accepts every contact of the
            // entry, while 5 accepts only rows with contact number 5.
            if (item && CollateCompareN(item->entryId, entryId, kEntryIdLength) == 0 &&
                (contactNumber == 0 || item->contactNumber == contactNumber)) {
                RemoveRow(borrow.window, node);
                removed = true;
            }
            node = next;
        }
        if (removed) Resort();
    }
    UpdateHotlistTitle(1);
    return -1;
}

void SetHotlistItemState(int state, std::int32_t position)
{
    // Runs to the end of the list instead of stopping at the first match, since more than one row
    // can carry the position.
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (HotlistItem* item = HotlistRow(node); item && item->position == position) item->state = state;
}

// Does not sort or redraw. `current` may be null when the caller follows no current row; otherwise
// it is kept pointing at a row that still exists, or null.
void ApplyHotlistItemStates(ItemNode** current)
{
    for (ItemNode* node = GetFirstItem(); node;) {
        ItemNode* next = node->next;
        HotlistItem* item = HotlistRow(node);
        if (item && item->state == kHotlistStateRemove) {
            if (current && *current == node) *current = node->next ? node->next : node->previous;
            DeleteItem(node);
        } else if (item && item->state == kHotlistStateRebuild && IsAppointmentRow(*item) && item->position) {
            // The record is fetched by its position, which goes in through the first bytes of the
            // buffer that then receives the record. The former content of AppointmentBuffer is
            // lost. When the read fails, the old row stays as it was.
            std::memcpy(&AppointmentBuffer, &item->position, sizeof item->position);
            std::uint32_t length = kAppointmentRecordSize;
            char key[64] = {};
            if (GetRecordDirect(kAppointmentFile, &AppointmentBuffer, &length, key, 0, kNoLock, MainFileTable()) == 0) {
                EntryDisplayNames names;
                GetEntryDisplayNamesKeepingPlace(AppointmentBuffer.entry, &names);
                const std::uint8_t flags = node->flags;
                const bool wasCurrent = current && *current == node;
                // Cleared before the node goes, so that a failed append leaves null here and not a
                // deleted row.
                if (current && wasCurrent) *current = nullptr;
                // DeleteItem ends the row's block as well, so the position is copied out for the
                // new row.
                const std::int32_t position = item->position;
                DeleteItem(node);
                ItemNode* rebuilt =
                    AppendHotlistRow(names.name, MakeAppointmentHotlistItem(AppointmentBuffer, position, names));
                if (!rebuilt) {
                    ReportError(kAppendFailed, 0, 2);
                } else {
                    rebuilt->flags = flags;
                    if (wasCurrent) *current = rebuilt;
                }
            }
        }
        node = next;
    }
}

int SendCommandToHotlist(HWND frame, unsigned command)
{
    // The current entry's row is the entry of the new task.
    ClearDragItem();
    // The entry must be picked up before the Hotlist is activated: its OnActivateView makes the
    // Hotlist the current entry view, and the source row could no longer be found this way.
    if (HWND source = GetCurrentEntryView()) {
        HWND list = GetViewListWindow(source);
        if (ItemNode* row = GetCurrentEntryItem()) SetDragItem(list, row);
    }
    HWND view = GetWindowTableSlot(kKindHotlist);
    const bool wasOpen = static_cast<bool>(view);
    if (view) {
        ActivateDataWindow(view);
    } else {
        ::SendMessage(frame, WM_COMMAND, kOpenHotlistCommand, 0);
        // The open command was sent, not posted, so the window has registered itself by now, or
        // the slot is still empty because opening failed.
        view = GetWindowTableSlot(kKindHotlist);
    }
    // Set before the message is posted, so the text is waiting when the new task starts. Any other
    // command sets 0, which also clears a text left over from before.
    SetPresetTaskText(command == kTaskForCallCommand ? kTaskForCallText
                      : command == kTaskForMailCommand ? kTaskForMailText
                                                       : 0);
    if (view) ::PostMessage(view, kNewTaskForEntryMessage, wasOpen ? 1 : 0, 0);
    UpdateHotlistTitle(1);
    return 0;
}

int ViewHotlistItemInAddressBook()
{
    CHotlistView* view = OpenHotlistView();
    // Works only while the Hotlist is the active view, so a command given in another window does
    // not act on its current row.
    if (!view || !CanOpenAddressBook() || GetActiveView() != view->GetSafeHwnd()) return 0;
    ItemNode** current = GetListWindowCurrentItemRef(view->GetListWindow());
    if (!current || !HotlistRowHasEntry(*current)) return 0;
    // The entry is read out of the row first: opening the Address Book may take
    // the Hotlist's pane, and its rows with it.
    const RowIdText id = RowEntryId((*current)->data);
    return BringEntryUpInAddressBook(MakeEntryKey(id, RowContactNumber((*current)->data))) ? 1 : 0;
}

// Reading clears the slot, so a preset text serves one task screen and the next starts without it.
int TakePresetTaskText()
{
    const int text = presetTaskText;
    presetTaskText = 0;
    return text;
}

void SetPresetTaskText(int textNumber) { presetTaskText = textNumber; }
