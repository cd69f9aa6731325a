/*
 * Runs the notes pane of the Address Book: creates its list, paints the rows, and adds, edits,
 * deletes and steps through notes. List events arrive in NotesPaneEvent, which hands them to the
 * add, edit and delete functions. These exchange the note with the editor through SharedNote, and
 * openInEditor tells which stored note it holds. A change touches the entry record as well as the
 * note file, and the row is then rebuilt from SharedNote. Rows are changed only between
 * LoadListWindowList and StoreListWindowList, followed by a repaint.
 */
#include "addressbook/windows/notes_pane.h"

#include <cstring>
#include <vector>

#include "addressbook/windows/entry_notes_loader.h"
#include "addressbook/windows/note_rows.h"
#include "core/fields/list_appearance.h"
#include "core/collation.h"
#include "core/crc16.h"
#include "core/main_frame_seams.h"
#include "core/memory.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/record_calls.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

// The one buffer for reading, editing and writing a note. Each ReadNoteAt overwrites it, so
// nothing may read another note while an edit in it still has to be saved.
NoteRecord SharedNote{};

namespace {

constexpr int kColumnCount = 5;
constexpr COLORREF kBlue = 0xFF0000;  // red 0, green 0, blue 255 as a COLORREF
constexpr std::uint32_t kColumnFlags = 0x83;
constexpr int kHeadingTexts[kColumnCount] = {1953, 1954, 2084, 1955, 2083};
// Added to 21 in DefineNoteColumns, which gives 21, 32, 42, 90 and 100; the values are running
// offsets, not the width of each column.
constexpr int kColumnWidths[kColumnCount] = {0, 11, 21, 69, 79};
constexpr std::uint32_t kOptions = 0x610;
constexpr std::uint32_t kOptionsAdd = 0x652;
constexpr std::uint32_t kOptionsDelete = 0x24;
constexpr int kDeleteQuestion = 449;
constexpr int kNoteGone = 2091;
constexpr int kUnknownEvent = 2092;
constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;
constexpr int kOutOfMemory = 32774;
constexpr int kStatusNotFound = 43;
// Change kinds of the entry for its notes.
constexpr std::uint32_t kNoteInserted = 4096;
constexpr std::uint32_t kNoteUpdated = 8192;
constexpr std::uint32_t kNoteDeleted = 16384;

NoteEditorRun editorRun;
std::uint32_t openInEditor = 0;

// The length to store: the fixed part and the text without its terminator, so a note of 10
// characters takes kNoteTextOffset + 10 bytes. ReadNoteAt clears the buffer first, which ends the
// text again on reading.
std::uint32_t StoredLength(const NoteRecord& note)
{
    return static_cast<std::uint32_t>(strnlen(note.text, sizeof note.text - 1)) + kNoteTextOffset;
}

int ReadNoteAt(std::uint32_t position, int lock)
{
    std::memset(&SharedNote, 0, sizeof SharedNote);
    // The direct read expects the wanted position in the first four bytes of the buffer that the
    // record then fills. The old content of SharedNote is gone even when the read fails.
    std::memcpy(&SharedNote, &position, sizeof position);
    std::uint32_t length = sizeof SharedNote;
    char key[kNoteKeySize] = {};
    return GetRecordDirect(kNoteFile, &SharedNote, &length, key, 0, lock, MainFileTable());
}

void UnlockAllNotes()
{
    std::uint32_t position = 0;
    std::uint32_t length = sizeof position;
    UnlockRecord(kNoteFile, &position, &length, rm::kUnlockAll, MainFileTable());
}

// Gives the position of the file's current record, so after an insert it has to be asked before
// another call on the note file moves on.
std::uint32_t CurrentPosition()
{
    std::uint32_t position = 0;
    std::uint32_t length = sizeof position;
    char key[kNoteKeySize] = {};
    GetRecordPosition(kNoteFile, &position, &length, key, 0, MainFileTable());
    return position;
}

const ItemNode* CurrentAddressBookNode()
{
    ItemNode** current = GetListWindowCurrentItemRef(GetViewListWindow(GetCurrentEntryView()));
    return current ? *current : nullptr;
}

HWND PaneList()
{
    return GetViewListWindow(GetWindowTableSlot(kKindNotes));
}

// Puts a row for SharedNote (at `position`) into the list as its current node,
// in place of `replaced` when given.
ItemNode* PutRow(HWND list, std::uint32_t position, ItemNode* replaced)
{
    // The new row is made before the old one is touched: if memory runs out here, the list stays
    // as it was.
    NoteRow* row = MakeNoteRow(SharedNote, position);
    if (!row) {
        ReportError(kOutOfMemory, 0, 2);
        return nullptr;
    }
    ListWindowData* window = LoadListWindowList(list);
    if (replaced) {
        // DeleteItem frees the node, so the window must not keep pointing to it. Callers must go
        // on with the returned node, not with the replaced one.
        if (window->current == replaced) window->current = nullptr;
        DeleteItem(replaced);
    }
    ItemNode* node = AppendItem(SharedNote.entry.IDentification, row);
    if (!node) {
        // A row that got no node has no owner and must be freed here. The replaced row is already
        // gone by then, and the first item becomes current.
        FreeMemory(row);
        ReportError(kOutOfMemory, 0, 2);
    }
    SortItemList(&CompareNoteRows);
    window->current = node ? node : GetFirstItem();
    StoreListWindowList(list);
    UpdateListWindow(list, window->current, true, true);
    return node;
}

bool MayChange(const NoteRecord& note)
{
    return (NotesRights() & kNotesRightChange) != 0 && !IsNoteProtected(note);
}

int WriteSharedNote(std::uint32_t position)
{
    // The entry is touched first; if that fails, the note is left unwritten and the caller gets
    // -1.
    if (TouchEntryRecord(kNoteUpdated, SharedNote.entry.IDentification, SharedNote.entry.Contact_Number, 0) != 0)
        return -1;
    std::uint32_t length = StoredLength(SharedNote);
    char key[kNoteKeySize] = {};
    (void)position;
    // The key is empty and no position is handed over: the update applies to the current record of
    // the file, the one read last by ReadNoteAt.
    return UpdateRecord(kNoteFile, &SharedNote, &length, key, 0, MainFileTable());
}

void PaintNoteRow(HWND, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int lineHeight,
                  const ListColumn* columns, int)
{
    if (!node || !node->data) return;
    const auto& row = *static_cast<const NoteRow*>(node->data);
    // The list clips the first character width of a row; columns move with the
    // horizontal offset.
    int left = xOffset + charWidth;
    for (int column = 0; column < kColumnCount; ++column) {
        // Without column data each cell is 40 pixels wide, so the row can still be drawn.
        const int right = columns ? columns[column].rightEdgePx + xOffset : left + 40;
        char text[kNoteRowTextLength + 4];
        NoteRowColumnText(row, column, text, sizeof text);
        RECT cell{left, y, right, y + height};
        // A one-digit hour stands under the hours of two digits.
        if (column == 1 && text[0] != '\0' && (text[1] == ':' || text[1] == '.')) {
            // For "9:05" the cell starts one digit further right, so that the 9 stands under the 0
            // of "10:05".
            SIZE one{};
            GetTextExtentPoint32(dc, "1", 1, &one);
            cell.left += one.cx;
        }
        // Text wraps only in rows taller than one line. DT_NOPREFIX shows an ampersand in a note
        // as it is instead of underlining the next letter.
        UINT format = DT_NOPREFIX | (height > lineHeight ? DT_WORDBREAK : DT_SINGLELINE);
        DrawText(dc, text, -1, &cell, format);
        left = right + charWidth / 2;
    }
}

void DefineNoteColumns(HWND list)
{
    SetListColumnCount(list, kColumnCount);
    const int w = 21;
    for (int c = 0; c < kColumnCount; ++c) {
        const char* heading = GetText(kHeadingTexts[c]);
        DefineListColumn(list, c, w + kColumnWidths[c], kBlue, heading ? heading : "", kColumnFlags, nullptr);
    }
}

NotesPanePrinter notesPrinter = nullptr;

}  // namespace

void SetNotesPanePrinter(NotesPanePrinter printer) { notesPrinter = printer; }
NotesPanePrinter GetNotesPanePrinter() { return notesPrinter; }

// While no editor is set, adding and editing behave as if the user had cancelled.
void SetNoteEditorRun(NoteEditorRun run) { editorRun = std::move(run); }

// 0 while no stored note is open, which includes the time a new note is being written.
std::uint32_t NoteOpenInEditor() { return openInEditor; }

HWND CreateNotesPane(HWND host)
{
    if (!IsWindow(host)) return HWND();
    RegisterListWindowClasses();
    // The settings below go into the shared work list, so its present content is pushed first and
    // popped once the window exists. Without this the list in use by the caller would be lost.
    if (!PushItemList()) return HWND();
    ResetItemList();
    SetItemListCompare(&CompareNoteRows);
    SetItemTypeAheadCompare(&CompareNoteTypeAhead);
    ListWindowCreation creation;
    creation.creationHook = &LoadListSettingsOnCreation;
    creation.columnSetup = &DefineNoteColumns;
    creation.compare = &CompareNoteRows;
    creation.painter = &PaintNoteRow;
    creation.eventProc = &NotesPaneEvent;
    creation.headerLines = 1;
    creation.columnCount = kColumnCount;
    creation.controlId = kNotesListId;
    const unsigned rights = NotesRights();
    // The rights are read once, at creation. With both rights the options are 0x652 | 0x24 =
    // 0x676, with the delete right alone 0x610 | 0x24 = 0x634.
    std::uint32_t options = (rights & kNotesRightAdd) ? kOptionsAdd : kOptions;
    if (rights & kNotesRightDelete) options |= kOptionsDelete;
    creation.options = options;
    // Every column runs newest first (texts Z to A) in its own order, so the heading
    // arrow points down there and up once the user turns it.
    creation.reversedSort = 1;
    HWND list = CreateListWindow(host, creation);
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    // A fresh pane lists no entry, so adding is refused until one is shown.
    ClearNotesShownEntry();
    return list;
}

int NotesPaneEvent(int code, ItemNode** current, HWND list, std::intptr_t, std::intptr_t, void*)
{
    switch (code) {
    case kListEventNew:
    case kListEventDrop:
        // The entry must still be found before the editor opens; a drop is handled just like the
        // New command.
        if (NotesShownEntryId[0] && FindEntryByKey(NotesShownEntryId, NotesShownContact, 1) == 0)
            AddNoteFromPane(list);
        break;
    case kListEventOpen:
        if (current && *current) EditCurrentNote(list);
        break;
    case kListEventCommand4: DeleteMarkedNotes(list); break;
    case kListEventPrint:
        if (notesPrinter) notesPrinter(list, GetMainFrameWindow());
        break;
    default: MessageBox(list, GetText(kUnknownEvent) ? GetText(kUnknownEvent) : "", "", MB_OK); break;
    }
    return -1;
}

int AddNoteFromPane(HWND list)
{
    if (!(NotesRights() & kNotesRightAdd) || NotesShownEntryId[0] == '\0') return 0;
    // Whatever the Address Book shows by now, the note belongs to the entry the
    // pane lists: its id and contact number are taken together from there.
    char entryId[kEntryIdLength + 1] = {};
    // Copied before the editor runs, because the pane may list another entry by the time it
    // returns. The zeroed extra byte terminates the id.
    std::memcpy(entryId, NotesShownEntryId, kEntryIdLength);
    std::uint16_t contact = NotesShownContact == kNoShownContact ? 0 : NotesShownContact;

    InitNoteRecord(&SharedNote);
    SharedNote.noteDateValue = GetTodayDate();
    SharedNote.noteTimeValue = GetCurrentClockTime();
    SharedNote.entry.Contact_Number = contact;
    CopyTextField(SharedNote.entry.IDentification, sizeof SharedNote.entry.IDentification, entryId);
    const int answer = editorRun ? editorRun(GetParent(list), true, CurrentAddressBookNode()) : 0;
    int written = 0;
    if (answer != 0 && SharedNote.text[0] != '\0') {
        // Id and contact are set again after the editor, so whatever it left in these fields does
        // not decide where the note goes.
        CopyTextField(SharedNote.entry.IDentification, sizeof SharedNote.entry.IDentification, entryId);
        // If the contact has disappeared while the editor was open, the note is kept under contact
        // number 0 instead of being lost.
        if (contact != 0 && FindEntryByKey(entryId, contact, 0) != 0) contact = 0;
        SharedNote.entry.Contact_Number = contact;
        if (TouchEntryRecord(kNoteInserted, entryId, contact, 0) == 0) {
            std::uint32_t length = StoredLength(SharedNote);
            char key[kNoteKeySize] = {};
            if (InsertRecord(kNoteFile, &SharedNote, &length, key, 0, MainFileTable()) == 0) {
                // The position is asked right after the insert, while the new note is still the
                // current record. The result is 1 even if no row could be made, since the note is
                // stored.
                PutRow(list, CurrentPosition(), nullptr);
                written = 1;
            }
        }
    }
    UnlockAllNotes();
    return written;
}

int EditCurrentNote(HWND list)
{
    ItemNode** current = GetListWindowCurrentItemRef(list);
    ItemNode* node = current ? *current : nullptr;
    if (!node || !node->data) return 0;
    const std::uint32_t position = static_cast<const NoteRow*>(node->data)->position;
    // The lock is asked for without waiting. If the read fails for another reason than a missing
    // note, nothing opens and the result is 0.
    const int status = ReadNoteAt(position, kLockNoWait);
    int written = 0;
    if (status == 0) {
        openInEditor = position;
        const int answer = editorRun ? editorRun(GetParent(list), false, CurrentAddressBookNode()) : 0;
        // The editor may have moved to another note of the list.
        const std::uint32_t edited = openInEditor;
        // Fetched anew, because MoveToAdjacentNote may have replaced the row and freed the node
        // found above.
        ItemNode** now = GetListWindowCurrentItemRef(list);
        // The right to change is tested only when saving and on the note now in SharedNote, so a
        // user without it can open a note but not store changes. An emptied text is not saved
        // either.
        if (answer != 0 && SharedNote.text[0] != '\0' && MayChange(SharedNote) && WriteSharedNote(edited) == 0) {
            PutRow(list, edited, now ? *now : nullptr);
            written = 1;
        }
    } else if (status == kStatusNotFound) {
        MessageBox(list, GetText(kNoteGone) ? GetText(kNoteGone) : "", "", MB_OK | MB_ICONINFORMATION);
        ListWindowData* window = LoadListWindowList(list);
        // The note is gone from the file, so its row goes too, and the node DeleteItem returns
        // becomes current.
        window->current = DeleteItem(node);
        StoreListWindowList(list);
        UpdateListWindow(list, window->current, true, true);
    }
    openInEditor = 0;
    UnlockAllNotes();
    return written;
}

int DeleteMarkedNotes(HWND list)
{
    if (!(NotesRights() & kNotesRightDelete)) return 0;
    const char* question = GetText(kDeleteQuestion);
    // Cancel is the default button, so pressing Enter deletes nothing.
    if (MessageBox(list, question ? question : "", "", MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDOK)
        return 0;
    ListWindowData* window = GetListWindowData(list);
    if (!window) return 0;
    // Positions are collected rather than nodes, because the loop below reloads the list and frees
    // nodes as it goes.
    std::vector<std::uint32_t> marked;
    for (ItemNode* node = window->list.head; node; node = node->next)
        if ((node->flags & kItemMarked) && node->data) marked.push_back(static_cast<NoteRow*>(node->data)->position);
    // With no row marked, the command applies to the current row.
    if (marked.empty() && window->current && window->current->data)
        marked.push_back(static_cast<NoteRow*>(window->current->data)->position);
    int deleted = 0;
    bool tried = false;
    for (std::uint32_t position : marked) {
        int status = ReadNoteAt(position, kLockNoWait);
        // A note the user may not see or may not change stays.
        if (status == 0 && (IsNoteProtected(SharedNote) || !MaySeeNote(SharedNote))) {
            UnlockAllNotes();
            continue;
        }
        if (status == 0) {
            tried = true;
            std::uint32_t length = kNoteTextOffset;
            char key[kNoteKeySize] = {};
            status = DeleteRecord(kNoteFile, &SharedNote, &length, key, 0, MainFileTable());
        }
        // A note already missing from the file counts as deleted and loses its row. With three
        // rows marked, one of them protected and one already gone, two rows disappear.
        if (status == 0 || status == kStatusNotFound) {
            window = LoadListWindowList(list);
            for (ItemNode* node = GetFirstItem(); node; node = node->next) {
                if (!node->data || static_cast<NoteRow*>(node->data)->position != position) continue;
                // The current mark moves to the next row, or to the previous one at the end of the
                // list; both must be taken before the node is freed.
                ItemNode* next = node->next ? node->next : node->previous;
                if (window->current == node) window->current = next;
                if (window->topNode == node) window->topNode = nullptr;
                DeleteItem(node);
                break;
            }
            StoreListWindowList(list);
            ++deleted;
        }
        UnlockAllNotes();
    }
    // The entry is touched once for the whole batch, and only if the deletion of an existing note
    // was attempted.
    if (tried) TouchEntryRecord(kNoteDeleted, NotesShownEntryId, 0, 0);
    window = GetListWindowData(list);
    UpdateListWindow(list, window ? window->current : nullptr, true, true);
    return deleted > 0 ? 1 : 0;
}

void AddNoteToNotesPane(const char* entryId, std::uint16_t contact, const NoteRecord& note, std::uint32_t position)
{
    if (NotesShownEntryId[0] == '\0' || CollateCompare(entryId, NotesShownEntryId) != 0) return;
    // A shown contact of 0 or kNoShownContact lets notes of any contact of the entry in; otherwise
    // the contact numbers must match.
    if (NotesShownContact != 0 && NotesShownContact != kNoShownContact && contact != NotesShownContact) return;
    HWND list = PaneList();
    if (!GetListWindowData(list)) return;
    // Another list may be loaded when this is called, so it is pushed here and popped at the end.
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    // The row is built from the note handed in, so SharedNote and an edit in progress stay
    // untouched.
    NoteRow* row = MakeNoteRow(note, position);
    ListWindowData* window = LoadListWindowList(list);
    ItemNode* node = row ? AppendItem(note.entry.IDentification, row) : nullptr;
    if (!node && row) FreeMemory(row);
    SortItemList(&CompareNoteRows);
    window->current = node ? node : GetFirstItem();
    StoreListWindowList(list);
    UpdateListWindow(list, window->current, true, true);
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
}

// Uses the order of the rows on screen. A direction above 0 asks for the following row, 0 or less
// for the previous one.
bool HasAdjacentNote(int direction)
{
    ItemNode** current = GetListWindowCurrentItemRef(PaneList());
    if (!current || !*current) return false;
    return direction > 0 ? (*current)->next != nullptr : (*current)->previous != nullptr;
}

bool MoveToAdjacentNote(int direction, std::uint16_t crcAtLoad)
{
    HWND list = PaneList();
    ItemNode** current = GetListWindowCurrentItemRef(list);
    if (!current || !*current || !(*current)->data) return false;
    ItemNode* node = *current;
    const std::uint32_t position = static_cast<const NoteRow*>(node->data)->position;
    // The checksum covers the whole of SharedNote, so crcAtLoad must have been computed over the
    // same size right after loading. An unchanged note is not written and its entry not touched.
    if (MayChange(SharedNote) && SharedNote.text[0] != '\0' &&
        ComputeCrc16(sizeof SharedNote, &SharedNote) != crcAtLoad && WriteSharedNote(position) == 0) {
        // The saved note is sorted in again, so its neighbour below is the one at its new place,
        // which may differ from the one before the edit.
        node = PutRow(list, position, node);
        if (!node) return false;
    }
    ItemNode* target = direction > 0 ? node->next : node->previous;
    if (!target || !target->data) {
        // At the end of the list the editor stays on this note, and SharedNote is filled again
        // with what the file holds.
        ReadNoteAt(position, kNoLock);
        return false;
    }
    const std::uint32_t next = static_cast<const NoteRow*>(target->data)->position;
    // The next note is read and locked before the old lock is released. If that fails, SharedNote
    // has been overwritten and the old note must be read back.
    if (ReadNoteAt(next, kLockNoWait) != 0) {
        ReadNoteAt(position, kNoLock);
        return false;
    }
    std::uint32_t old = position;
    std::uint32_t length = sizeof old;
    // Only the old note's lock is released; releasing all would also free the note just opened.
    UnlockRecord(kNoteFile, &old, &length, rm::kUnlockOne, MainFileTable());
    // Tells EditCurrentNote which note it has to save and replace when the editor closes.
    openInEditor = next;
    ListWindowData* window = LoadListWindowList(list);
    window->current = target;
    StoreListWindowList(list);
    UpdateListWindow(list, target, true, true);
    return true;
}
