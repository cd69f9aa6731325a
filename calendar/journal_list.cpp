/*
 * Keeps the Journal's list window and the stored notes in step: rows are drawn and printed from
 * the list, while edits, deletions and printing of whole entries go back to the file by the
 * position each row carries. An operation reads or fills the shared buffer of JournalNote(),
 * writes the record, then changes the row inside a ListRun, which borrows the window's list and
 * gives it back repainted. The file write comes first, so a row changes after its record has. The
 * locks taken by ReadNoteAt last until UnlockAllRecords, which the editing and deleting paths
 * reach on success and failure alike.
 */
#include "calendar/journal_list.h"

#include "calendar/transfer_handlers.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/windows/list_popup_menu.h"
#include "calendar/journal_dialogs.h"
#include "calendar/journal_items.h"
#include "calendar/journal_loader.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/list_appearance.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "framework/list_window.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "printing/list_print.h"
#include "printing/list_print_dialogs.h"
#include "printing/print_helpers.h"

namespace {

constexpr COLORREF kBlue = 0xFF0000;  // red 0, green 0, blue 255 as a COLORREF
constexpr std::uint32_t kColumnFlags = 0x83;
constexpr int kHeadingTexts[kJournalColumnCount] = {1964, 1965, 2082, 1966};
// Right edges in characters after the date column's.
constexpr int kColumnEdges[kJournalColumnCount] = {0, 11, 21, 65};
constexpr std::uint32_t kListOptions = 0x1636;
constexpr int kRowLines = 2;
constexpr int kDeleteQuestion = 448;
constexpr int kEntryGone = 2091;  // "This note no longer exists ..."
constexpr int kUnknownEvent = 33246;
constexpr int kPrintTitle = 379;
constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;
constexpr int kAddFailed = 32774;
// Also answered by ReadNoteAt itself when the read succeeds but the position holds something other
// than the user's journal note, so callers treat both cases as a vanished entry.
constexpr int kStatusGone = 43;
constexpr int kStatusLocked = 84;
constexpr int kStatusLockedToo = 85;

JournalEntryRunner entryRunner = nullptr;

int RunEntry(HWND owner, NoteRecord* note)
{
    return entryRunner ? entryRunner(owner, note) : RunJournalEntryScreen(owner, note);
}

// The length handed to an insert or update: the fixed part plus the text without its terminating
// zero. A text of 5 characters gives kNoteTextOffset + 5. Since the zero is not counted, whoever
// reads a note back clears the buffer first so that the text ends properly.
std::uint32_t StoredLength(const NoteRecord& note)
{
    return static_cast<std::uint32_t>(strnlen(note.text, sizeof note.text - 1)) + kNoteTextOffset;
}

// Fetches the note into JournalNote() and, on status 0, leaves it locked; the caller must call
// UnlockAllRecords when done. The lock does not wait, so a note held elsewhere comes back at once
// as a status. Other failures are passed on unchanged.
int ReadNoteAt(std::uint32_t position)
{
    NoteRecord& note = JournalNote();
    std::memset(&note, 0, sizeof note);
    // The direct read takes the wanted position from the first bytes of the data buffer and then
    // overwrites them with the record, so this must follow the memset.
    std::memcpy(&note, &position, sizeof position);
    std::uint32_t length = sizeof note;
    char key[kNoteKeySize] = {};
    const int status = GetRecordDirect(kNoteFile, &note, &length, key, 0, kLockNoWait, MainFileTable());
    // A position whose note went may hold another one by now, and a position may
    // come from anywhere: only the user's own journal note is taken.
    if (status == 0 && !IsUsersJournalNote(note)) {
        UnlockAllRecords(kNoteFile);
        return kStatusGone;
    }
    return status;
}

// Takes no record argument: it answers for the record the file currently stands on, so it has to
// be called straight after the insert, before another operation on the file moves that place.
std::uint32_t CurrentNotePosition()
{
    std::uint32_t position = 0;
    std::uint32_t length = sizeof position;
    char key[kNoteKeySize] = {};
    GetRecordPosition(kNoteFile, &position, &length, key, 0, MainFileTable());
    return position;
}

// The list's rows as the current list for the life of the object; at its end
// they go back into the window, which is repainted.
class ListRun {
public:
    // Pushing sets the caller's current item list aside before the window's rows are loaded. ok
    // stays false when either the push or the load fails, and the rows must not be touched then.
    explicit ListRun(HWND list) : list_(list)
    {
        pushed_ = PushItemList() != 0;
        if (!pushed_) {
            ReportError(kPushFailed, 0, 2);
            return;
        }
        window = LoadListWindowList(list);
        ok = window != nullptr;
    }
    // The rows are stored before the pop, because the pop makes the earlier list current again.
    // After a failed push there is nothing to pop; after a failed load the pop alone is done.
    ~ListRun()
    {
        if (!pushed_) return;
        if (window) {
            StoreListWindowList(list_);
            UpdateListWindow(list_, window->current, true, true);
        }
        if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    }
    ListRun(const ListRun&) = delete;
    ListRun& operator=(const ListRun&) = delete;

    bool ok = false;
    ListWindowData* window = nullptr;

private:
    HWND list_;
    bool pushed_ = false;
};

// A row for the note in the Journal's buffer, in place of `replaced` when given;
// the list sorted with the new row current.
void PutRow(ListWindowData* window, std::uint32_t position, ItemNode* replaced)
{
    // The window's current and top pointers are cleared before the node is deleted, as they would
    // otherwise point at freed memory.
    if (replaced) {
        if (window->current == replaced) window->current = nullptr;
        if (window->topNode == replaced) window->topNode = nullptr;
        DeleteItem(replaced);
    }
    ItemNode* node = AppendJournalItem(JournalNote(), MakeJournalItem(JournalNote(), position));
    if (!node) ReportError(kAddFailed, 0, 2);
    // Appending puts the row at the end, so the sort is what moves it to its place. The node
    // pointer is used afterwards to make the row current wherever it landed; if the append failed,
    // the first row is taken instead.
    SortItemList(&CompareJournalItems);
    window->current = node ? node : GetFirstItem();
}

// Needs the window's rows as the current list, so it is called inside a ListRun. The neighbour is
// read before the node is freed: with rows A, B, C and C current, removing C makes B current;
// removing the sole row leaves null.
void RemoveRow(ListWindowData* window, ItemNode* node)
{
    ItemNode* next = node->next ? node->next : node->previous;
    if (window->current == node) window->current = next;
    if (window->topNode == node) window->topNode = nullptr;
    DeleteItem(node);
}

void PaintJournalRow(HWND, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int lineHeight,
                     const ListColumn* columns, int)
{
    const JournalItem* item = JournalRow(node);
    if (!item) return;
    // The list clips the first character width of a row, as it does for the
    // Notes window's rows, whose columns these follow.
    int left = xOffset + charWidth;
    // A row taller than one line wraps its text within the cell; a row of a single line is drawn
    // without wrapping.
    const UINT format = DT_NOPREFIX | (height > lineHeight ? DT_WORDBREAK : DT_SINGLELINE);
    for (int column = 0; column < kJournalColumnCount; ++column) {
        const int right = columns ? columns[column].rightEdgePx + xOffset : left + 40;
        const std::string text = JournalCellText(*item, column);
        RECT cell{left, y, right, y + height};
        // A one-digit hour stands under the hours of two digits.
        if (column == 1 && text.size() > 1 && (text[1] == ':' || text[1] == '.')) {
            // "9:05" has its separator at index 1 and is moved right by the width of one digit,
            // while "10:05" has it at index 2 and stays, so the separators line up.
            SIZE one{};
            GetTextExtentPoint32(dc, "1", 1, &one);
            cell.left += one.cx;
        }
        DrawText(dc, text.c_str(), -1, &cell, format);
        left = right + charWidth / 2;
    }
}

void DefineJournalColumns(HWND list)
{
    SetListColumnCount(list, kJournalColumnCount);
    // The date column's width shifts all the others. Compact dates give right edges 11, 22, 32 and
    // 76; long dates give 21, 32, 42 and 86.
    const int dateEdge = CompactDates ? 11 : 21;
    for (int c = 0; c < kJournalColumnCount; ++c) {
        const char* heading = GetText(kHeadingTexts[c]);
        DefineListColumn(list, c, dateEdge + kColumnEdges[c], kBlue, heading ? heading : "", kColumnFlags, nullptr);
    }
}

// ---- Printing ----------------------------------------------------------------------------

int JournalRowText(ItemNode* node, int*, std::string* text, int column, int*)
{
    if (const JournalItem* item = JournalRow(node)) *text = JournalCellText(*item, column, true);
    return 0;
}

// Every printed entry whole, as the Notes window prints its notes: a heading line
// and the text read again from the file.
int PrintWholeEntries(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters)
{
    // The pointer form of any_cast answers null instead of throwing when the parameter is not a
    // window handle. PrintJournal must therefore pass the list as a plain HWND.
    const HWND* list = std::any_cast<HWND>(&parameters);
    if (!list) return 1;
    // A buffer apart from JournalNote(), so printing leaves the note held there as it was.
    auto note = std::make_unique<NoteRecord>();
    for (ItemNode* node : ListRowsToPrint(*list, false)) {
        const JournalItem* item = JournalRow(node);
        if (!item) continue;
        const std::string heading =
            JournalCellText(*item, 0, true) + " " + JournalCellText(*item, 1) + " " + item->typeName;
        if (PrintTextLine(&font, dc, kind, heading.c_str())) return 1;
        std::memset(note.get(), 0, sizeof *note);
        std::memcpy(note.get(), &item->position, sizeof item->position);
        std::uint32_t length = sizeof *note;
        char key[kNoteKeySize] = {};
        // The row's own text is the fallback, printed when the read fails or the position now
        // holds a note that is not the user's journal note. The read takes no lock.
        std::string text = item->text;
        if (GetRecordDirect(kNoteFile, note.get(), &length, key, 0, kNoLock, MainFileTable()) == 0 &&
            IsUsersJournalNote(*note))
            text.assign(note->text, strnlen(note->text, sizeof note->text));
        // The printing call moves offset on through the text, and a negative offset ends the loop.
        // An empty text still gets one pass. Any non-zero answer abandons the whole print.
        for (int offset = 0; offset >= 0;)
            if (PrintWrappedTextPiece(&font, dc, kind, true, &text, 0, &offset) || AdvancePrintLines(&font, dc, kind, 1))
                return 1;
        if (AdvancePrintLines(&font, dc, kind, 1)) return 1;
    }
    return 0;
}

}  // namespace

// One buffer serves every operation and lives until the program ends. Its contents last until the
// next ReadNoteAt or NewJournalEntry, so a reference to it must not be kept as if it were a copy.
NoteRecord& JournalNote()
{
    static NoteRecord note{};
    return note;
}

void SetJournalEntryRunner(JournalEntryRunner runner) { entryRunner = runner; }

HWND CreateJournalList(HWND host)
{
    if (!IsWindow(host)) return HWND();
    RegisterListWindowClasses();
    // The window is set up on a fresh, empty item list with the Journal's compare functions, and
    // the pop at the end restores the caller's list whether or not the window was made.
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return HWND();
    }
    ResetItemList();
    SetItemListCompare(&CompareJournalItems);
    SetItemTypeAheadCompare(&JournalTypeAhead);
    ListWindowCreation creation;
    creation.creationHook = &LoadListSettingsOnCreation;
    creation.columnSetup = &DefineJournalColumns;
    creation.compare = &CompareJournalItems;
    creation.painter = &PaintJournalRow;
    creation.eventProc = &JournalListEvent;
    creation.headerLines = 1;
    creation.initialLines = kRowLines;
    creation.columnCount = kJournalColumnCount;
    creation.controlId = kJournalListId;
    creation.options = kListOptions;
    // Every column runs newest first (texts Z to A) in its own order.
    creation.reversedSort = 1;
    HWND list = CreateListWindow(host, creation);
    if (list) {
        CreateListGridPen(list, 0);
        SetListRightClickHandler(list, &ShowListPopupMenu);
        // Set once the window exists, so when creation fails this function leaves the Journal's
        // files open for the caller to deal with.
        SetListDestroyHandler(list, &CloseJournalFiles);
        ShowWindow(list, true);
    }
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    return list;
}

// Answers 0 for code 1 and -1 for every other code, whatever the operation returned. The transfer
// event works when a journal handler is registered and otherwise gets the same message as an
// unknown event.
int JournalListEvent(int code, ItemNode** current, HWND list, std::intptr_t, std::intptr_t, void*)
{
    switch (code) {
    case 1: return 0;
    case kListEventNew: NewJournalEntry(list); break;
    case kListEventCommand4: DeleteJournalEntries(list); break;
    case kListEventOpen:
        if (current && *current) EditJournalEntry(list);
        break;
    case kJournalPrintEvent: PrintJournal(list); break;
    case kJournalTransferEvent:
        if (GetCalendarTransferHandlers().journal) GetCalendarTransferHandlers().journal(list);
        else ShowInfoMessage(kUnknownEvent);
        break;
    default: ShowInfoMessage(kUnknownEvent); break;
    }
    return -1;
}

int NewJournalEntry(HWND list)
{
    NoteRecord& note = JournalNote();
    InitNoteRecord(&note);
    CopyTextField(note.entry.IDentification, sizeof note.entry.IDentification, CurrentUserId);
    // The user's id together with contact number 0 is what makes the note a journal note; with
    // other values the loader would not list it.
    note.entry.Contact_Number = 0;
    note.noteDateValue = GetTodayDate();
    note.noteTimeValue = GetCurrentClockTime();
    // A journal note is private to its writer.
    note.noteFlag = 1;
    int written = 0;
    // An accepted screen with an empty text writes nothing, just like a cancelled one.
    if (RunEntry(GetParent(list), &note) == 1 && note.text[0] != '\0') {
        std::uint32_t length = StoredLength(note);
        char key[kNoteKeySize] = {};
        if (InsertRecord(kNoteFile, &note, &length, key, 0, MainFileTable()) == 0) {
            const std::uint32_t position = CurrentNotePosition();
            ListRun run(list);
            if (run.ok) PutRow(run.window, position, nullptr);
            written = 1;
        }
    }
    UnlockAllRecords(kNoteFile);
    return written;
}

int EditJournalEntry(HWND list)
{
    ItemNode** current = GetListWindowCurrentItemRef(list);
    const JournalItem* item = current ? JournalRow(*current) : nullptr;
    if (!item) return 0;
    // Copied out because the item belongs to a row that PutRow or RemoveRow may free further down.
    const std::uint32_t position = item->position;
    const int status = ReadNoteAt(position);
    int written = 0;
    if (status == 0) {
        NoteRecord& note = JournalNote();
        if (RunEntry(GetParent(list), &note) == 1 && note.text[0] != '\0') {
            std::uint32_t length = StoredLength(note);
            char key[kNoteKeySize] = {};
            // UpdateRecord is given no position: it rewrites the record that ReadNoteAt fetched,
            // whose lock is held for as long as the entry screen is open.
            if (UpdateRecord(kNoteFile, &note, &length, key, 0, MainFileTable()) == 0) {
                ListRun run(list);
                ItemNode** now = GetListWindowCurrentItemRef(list);
                if (run.ok) PutRow(run.window, position, now ? *now : nullptr);
                written = 1;
            }
        }
    } else if (status == kStatusGone) {
        ShowInfoMessage(kEntryGone);
        ListRun run(list);
        if (run.ok) {
            for (ItemNode* node = GetFirstItem(); node; node = node->next)
                if (const JournalItem* row = JournalRow(node); row && row->position == position) {
                    RemoveRow(run.window, node);
                    break;
                }
        }
    }
    UnlockAllRecords(kNoteFile);
    return written;
}

int DeleteJournalEntries(HWND list)
{
    if (!AskOkCancel(kDeleteQuestion, MB_DEFBUTTON2 | MB_ICONQUESTION)) return 0;
    // Positions are collected before anything is deleted, since each deletion frees a row and
    // would break a walk over the list. Without marked rows the current row is taken.
    std::vector<std::uint32_t> positions;
    {
        ListWindowData* window = GetListWindowData(list);
        if (!window) return 0;
        ItemNode* node = window->list.head;
        while (node && node->previous) node = node->previous;
        for (; node; node = node->next)
            if ((node->flags & kItemMarked) && JournalRow(node)) positions.push_back(JournalRow(node)->position);
        if (positions.empty() && window->current && JournalRow(window->current))
            positions.push_back(JournalRow(window->current)->position);
    }
    HWND owner = GetParent(list);
    BeginBusy(owner, {}, 1, 5);
    int deleted = 0;
    for (std::uint32_t position : positions) {
        // Stopping here keeps the deletions already made; the notes not yet reached stay in the
        // file and in the list.
        if (StepBusy(list)) break;
        int status = ReadNoteAt(position);
        // Another user holds it: the walk stops here.
        if (status == kStatusLocked || status == kStatusLockedToo) break;
        if (status == 0) {
            std::uint32_t length = kNoteTextOffset;
            char key[kNoteKeySize] = {};
            if (DeleteRecord(kNoteFile, &JournalNote(), &length, key, 0, MainFileTable()) == 0) ++deleted;
            else status = -1;
        }
        UnlockAllRecords(kNoteFile);
        // A note deleted or gone leaves the list; one that could not be deleted stays.
        if (status != 0 && status != kStatusGone) continue;
        // Opened anew for each note, so the window is repainted after every removal and the list
        // is not held during the next file read.
        ListRun run(list);
        if (!run.ok) continue;
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            if (const JournalItem* row = JournalRow(node); row && row->position == position) {
                RemoveRow(run.window, node);
                break;
            }
    }
    UnlockAllRecords(kNoteFile);
    EndBusy(owner);
    // Answers 1 as soon as one note was deleted, even if others failed. Rows removed because their
    // notes were already gone do not count.
    return deleted > 0 ? 1 : 0;
}

int PrintJournal(HWND list)
{
    PrintCopiesOptions options;
    if (!RunListPrintOptionsDialog(list, &options, false, false)) return 1;
    const char* title = GetText(kPrintTitle);
    // Layout 0 prints the list's rows under column headings; any other layout prints the entries
    // in full, with no heading procedure and the bare list handle as parameter.
    if (options.layout == 0)
        return RunReportCopies(list, list, list, options.output, title ? title : "", PrintListColumnHeadings,
                               PrintListRows, ListPrintParameters{list, &JournalRowText, false, {}});
    return RunReportCopies(list, list, list, options.output, title ? title : "", nullptr, PrintWholeEntries, list);
}
