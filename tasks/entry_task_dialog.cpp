// The entry task list's screen: a modeless screen over a disabled main frame,
// its list host filled with the entry's rows, and the buttons and list events
// that add, open, complete, delete and print them.

#include <cstring>
#include <string>
#include <vector>

#include "core/checked_format.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/help_context.h"
#include "core/date_time.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "folders/open_folder.h"
#include "framework/entry_row_head.h"
#include "framework/list_column_fit.h"
#include "framework/list_host.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/window_geometry.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "printing/list_print.h"
#include "printing/list_print_dialogs.h"
#include "printing/print_helpers.h"
#include "tasks/entry_task_list.h"
#include "tasks/hotlist_operations.h"
#include "tasks/hotlist_rows.h"
#include "tasks/hotlist_window.h"
#include "tasks/list_bitmaps.h"

namespace {

constexpr int kScreen = 288;
constexpr int kListControl = 102;
constexpr int kNewButton = 103;
constexpr int kEditButton = 104;
constexpr int kDeleteButton = 105;
constexpr int kPrintButton = 106;
constexpr int kCaptionText = 2329;
constexpr int kUnnamedCaptionText = 2336;
constexpr int kPrintTitleText = 2333;
// The print dialog's second layout: the tasks' details, not the notes'.
constexpr int kDetailsLayoutText = 626;
constexpr int kCodeLabelText = 624;
constexpr int kDoneLabelText = 625;
constexpr int kOwnerLabelText = 2332;
constexpr int kHelpContext = 51366;
// Where the column widths are kept: apart for folders of one user, whose list
// has no owner column.
constexpr int kSingleUserColumnsText = 4055;
constexpr int kSharedColumnsText = 4056;
// Indexed by column, like kColumnFlags; SetUpList reads both with the same index, so a new column
// needs a value at the same place in each.
constexpr int kHeadingTexts[kEntryTaskColumnCount] = {1956, 1957, 1958, 1960, 1959, 2097, 2098, 1961, 2331};
constexpr std::uint32_t kColumnFlags[kEntryTaskColumnCount] = {131, 131, 131, 131, 131, 131, 67, 33, 131};
constexpr COLORREF kHeadingColour = 0xFF0000;
constexpr std::uint32_t kListOptions = 1591;

// The one open screen and what it holds. A nonzero screen means a list is open; Release puts
// everything back to these defaults.
struct OpenList {
    PVSCREEN screen = 0;
    HWND window;
    HWND frame;
    HWND host;
    EntryTaskSubject subject;
    HBITMAP check = nullptr;
};
OpenList open;
// Both hooks may be empty, and each is tested before it is called; without them the widths are
// simply not kept.
EntryTaskColumnStore columnStore;

// Whether the entry is a company, read without moving the Address Book's place.
bool EntryIsCompany(const EntryKey& key)
{
    std::int32_t position = 0;
    std::uint32_t length = sizeof position;
    char keyBuffer[64] = {};
    // The file's current position is noted before the lookup moves it. If there is none, nothing
    // is restored at the end.
    const bool hadPlace = GetRecordPosition(kEntryFile, &position, &length, keyBuffer, 0, MainFileTable()) == 0;
    static EntryRecord entry;
    char search[64] = {};
    // The search key is the identification from byte 0 and the contact number as two bytes at
    // offset 24, with zeros elsewhere.
    std::memcpy(search, key.IDentification, sizeof key.IDentification);
    std::memcpy(search + 24, &key.Contact_Number, 2);
    length = kEntryRecordSize;
    // An entry that can't be found counts as no company. The answer is settled here because the
    // restoring read below overwrites the record buffer.
    const bool company = GetRecord(rm::kGetEqual, kEntryFile, &entry, &length, search, 0, kNoLock, MainFileTable()) == 0 &&
                         entry.RecType[0] == '1';
    if (hadPlace) {
        // The direct read takes the wanted position from the first bytes of the record buffer,
        // then fills that buffer with the record.
        std::memcpy(&entry, &position, sizeof position);
        length = kEntryRecordSize;
        GetRecordDirect(kEntryFile, &entry, &length, keyBuffer, 0, kNoLock, MainFileTable());
    }
    return company;
}

// The list window is the host's first child; callers check for null, as the host may have none.
HWND ListOf(HWND host) { return GetFirstChildWindow(host); }

int ColumnsText() { return MultiUserFolder != 0 ? kSharedColumnsText : kSingleUserColumnsText; }

// The user's stored widths; in a folder of one user the owner column stays
// hidden whatever was stored.
void LoadColumnWidths()
{
    HWND list = ListOf(open.host);
    if (!list) return;
    if (columnStore.load) columnStore.load(open.host, ColumnsText(), 0, 1);
    if (MultiUserFolder != 0) return;
    SetListColumnWidth(list, kEntryTaskOwnerColumn, 0, true);
}

// The widths were set in characters of another font: a date column that would cut
// a date (the "1" of "16 December" lost under the icon) and an owner column that
// would cut a name are widened to what they show.
void FitColumnsToTheirTexts()
{
    HWND list = ListOf(open.host);
    const ListWindowData* data = list ? GetListWindowData(list) : nullptr;
    if (!data) return;
    const int iconWidth = FittedBitmapWidth(GetListBitmap(1), data->lineHeight);
    std::vector<std::string> dates;
    char text[kDateTextSize] = {};
    const int year = GetTodayDate().year;
    // Seven days in a row fall on all seven weekdays, and 22 to 28 all have two digits. Twelve
    // months of them give 84 sample dates, so the column suits any date of that kind and not just
    // those now listed.
    for (int month = 1; month <= 12; ++month)
        for (int day = 22; day <= 28; ++day) {
            FormatDateText(text, year, month, day, kDateLongForm);
            dates.emplace_back(text);
        }
    // The extra room is for the row icon and the gaps around it, which PaintEntryTaskRow puts
    // before the date.
    FitListColumnToTexts(list, 0, data->charWidth * 2 + iconWidth, dates);
    if (MultiUserFolder == 0) return;
    std::vector<std::string> owners;
    // The rows are only read here, so the list is popped without being stored back to the window.
    if (PushItemList()) {
        LoadListWindowList(list);
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            owners.push_back(EntryTaskCellText(node, kEntryTaskOwnerColumn));
        PopItemList();
    }
    FitListColumnToTexts(list, kEntryTaskOwnerColumn, 0, owners);
}

// Runs `work` on the list's rows as the current list, then shows them again.
template <typename Work>
void OnRows(Work work)
{
    // The current item list is pushed aside, the window's rows take its place while work runs, and
    // the pop at the end brings the former list back. Without a list window, or when the push
    // fails, work is not called at all.
    HWND list = ListOf(open.host);
    if (!list || !PushItemList()) return;
    if (ListWindowData* data = LoadListWindowList(list)) {
        std::vector<ItemNode*> rows;
        // Work gets the marked rows, or the current one if none is marked. With two rows marked
        // and the cursor on a third, it gets the two and not the third.
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            if (node->flags & kItemMarked) rows.push_back(node);
        if (rows.empty() && data->current) rows.push_back(data->current);
        work(data, rows);
        // Work may have added or changed rows, so the order is made anew before they are shown.
        SetItemListSorted(0);
        SortItemList(&CompareEntryTaskItems);
        if (data->current) {
            // Work may have deleted the current row, so its pointer is only compared with the
            // remaining nodes and not followed. If it is gone, the first row becomes current, or
            // none in an empty list.
            bool present = false;
            for (ItemNode* node = GetFirstItem(); node; node = node->next) present = present || node == data->current;
            if (!present) data->current = GetFirstItem();
        } else {
            data->current = GetFirstItem();
        }
        // The window must have the changed rows back before its view is reset, since the view is
        // built from them.
        StoreListWindowList(list);
        ResetListWindowView(list, data->current, true, true);
    }
    PopItemList();
}

void EnableButtons()
{
    HWND list = ListOf(open.host);
    const bool rows = list && SendMessage(open.host, kHostCount, 0, 0) > 0;
    // The New button is left out, so that an empty list can still get its first task.
    for (int button : {kEditButton, kDeleteButton, kPrintButton}) {
        // Focus moves to the list before the button is disabled; a disabled control can't take
        // keys, and the keyboard would be left with nothing.
        if (!rows && GetFocus() == PvGetFieldWindow(open.screen, button)) SetFocus(open.host);
        rows ? PvEnableField(open.screen, button) : PvDisableField(open.screen, button);
    }
}

void PaintEntryTaskRow(HWND list, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int lineHeight,
                       const ListColumn* columns, int)
{
    const EntryTaskNode* row = EntryTaskRow(node);
    if (!row) return;
    // A row taller than one line wraps its text at words; a row of one line is drawn unwrapped.
    const UINT format = DT_NOPREFIX | (height > lineHeight ? DT_WORDBREAK : DT_SINGLELINE);
    int left = xOffset;
    for (int c = 0; c < kEntryTaskColumnCount; ++c) {
        const int right = columns ? columns[c].rightEdgePx + xOffset : left + 40;
        // A column without width, such as the hidden owner column, is skipped, and the next one
        // starts at the same left edge.
        if (right <= left) continue;
        RECT cell{left + (c == 0 ? charWidth : charWidth / 2), y, right, y + height};
        if (c == 0 && row->icon > 0) {
            HBITMAP icon = GetListBitmap(row->icon);
            const int width = FittedBitmapWidth(icon, std::min(lineHeight, height));
            // The icon is drawn only if it is narrower than the column, and the text then moves
            // past it. With a character width of 8, a column starting at 0 and an icon 16 wide,
            // the icon stands at 8 and the text starts at 8 + 16 + 4 = 28.
            if (width < right - left) {
                DrawFittedBitmap(dc, icon, cell.left, y, std::min(lineHeight, height), right);
                cell.left += width + charWidth / 2;
            }
        }
        if (c == kEntryTaskDoneColumn) {
            // The done column shows a bitmap in place of text, and stays blank if the bitmap could
            // not be loaded.
            if (row->done && open.check) DrawFittedBitmap(dc, open.check, cell.left, y, std::min(lineHeight, height), right);
        } else {
            const std::string text = EntryTaskCellText(node, c);
            DrawText(dc, text.c_str(), -1, &cell, format | (c == 6 ? DT_RIGHT : 0));
        }
        left = right;
    }
    (void)list;
}

int CompareRows(const ItemNode* a, const ItemNode* b) { return CompareEntryTaskItems(a, b); }

int TypeAhead(const ItemNode* node, const char* text, int length, int)
{
    const int column = GetItemSortColumn();
    // The done column has no text to type against, so every row answers as unequal.
    if (column == kEntryTaskDoneColumn) return 1;
    return CollateCompareN(EntryTaskCellText(node, column).c_str(), text, length);
}

int ListEvent(int code, ItemNode** current, HWND list, std::intptr_t, std::intptr_t arg2, void*)
{
    HWND owner = open.window;
    // Only the low 16 bits of the code choose the event. New, delete and open are sent on as
    // button commands, so that list and buttons share one path in ScreenProc.
    switch (code & 0xFFFF) {
    case kListEventNew: SendMessage(owner, WM_COMMAND, kNewButton, 0); break;
    case kListEventCommand4: SendMessage(owner, WM_COMMAND, kDeleteButton, 0); break;
    case kListEventOpen:
        // The low byte of arg2 is the column: opening a row on its done column completes the
        // chosen rows, on another it edits.
        if ((arg2 & 0xFF) == kEntryTaskDoneColumn) {
            OnRows([&](ListWindowData*, const std::vector<ItemNode*>& rows) { CompleteEntryTaskRows(owner, rows); });
        } else {
            SendMessage(owner, WM_COMMAND, kEditButton, 0);
        }
        break;
    default: break;
    }
    (void)current;
    (void)list;
    // SendMessage returns only when the command is finished, so the buttons are set from the row
    // count it left.
    EnableButtons();
    return -1;
}

void SetUpList()
{
    HWND host = open.host;
    SendMessage(host, kHostSetRowPainter, 0, reinterpret_cast<LPARAM>(&PaintEntryTaskRow));
    SendMessage(host, kHostSetCompare, 0, reinterpret_cast<LPARAM>(&CompareRows));
    SendMessage(host, kHostSetTypeAheadCompare, 0, reinterpret_cast<LPARAM>(&TypeAhead));
    SendMessage(host, kHostSetEventProc, 0, reinterpret_cast<LPARAM>(&ListEvent));
    SendMessage(host, kHostSetOptions, 0, static_cast<LPARAM>(kListOptions));
    // The column count is set before the columns are defined one by one below.
    SendMessage(host, kHostSetColumnCount, kEntryTaskColumnCount, 0);
    HWND list = ListOf(host);
    if (!list) return;
    CreateListGridPen(list, PS_SOLID);
    int edges[kEntryTaskColumnCount];
    EntryTaskColumnEdges(CompactDates != 0, MultiUserFolder != 0, edges);
    // The done column's heading gets the check bitmap, which is why WM_INITDIALOG loads it before
    // calling SetUpList.
    for (int c = 0; c < kEntryTaskColumnCount; ++c)
        DefineListColumn(list, c, edges[c], kHeadingColour, GetText(kHeadingTexts[c]), kColumnFlags[c],
                         c == kEntryTaskDoneColumn ? open.check : nullptr);
}

void Fill()
{
    // Loading inside OnRows puts the tasks into the list that is current there; OnRows then sorts
    // them, stores them in the window and shows the row chosen here.
    OnRows([](ListWindowData* data, const std::vector<ItemNode*>&) {
        LoadEntryTaskItems(open.subject, GetTodayDate());
        // The first row not done is selected; all done, the first.
        data->current = GetFirstItem();
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            if (!EntryTaskRow(node)->done) {
                data->current = node;
                break;
            }
    });
}

// Gives back what the screen took; once, whichever of closing and the
// window's end comes first.
void Release()
{
    // Closing and WM_DESTROY both come here; the reset of open at the end makes the second call
    // return at once.
    if (!open.screen) return;
    // The widths are read from the live list, so they are saved while its window still exists.
    if (columnStore.save && ListOf(open.host)) columnStore.save(open.host, ColumnsText(), 0);
    ReleaseListBitmap(kAllListBitmaps);
    if (open.check) DeleteObject(open.check);
    CloseHotlistFiles(HWND());
    PopHelpContext();
    if (open.frame) EnableWindow(open.frame, true);
    open = OpenList{};
}

void Close()
{
    // Copied first, because Release clears open.
    const PVSCREEN screen = open.screen;
    const HWND frame = open.frame;
    // The frame is enabled again before the screen ends, so that it can take the activation. With
    // open already cleared, a WM_DESTROY during PvEndScreen finds nothing more to give back.
    Release();
    if (screen) PvEndScreen(screen, 0);
    // The keyboard goes back to the frame, which had nothing to give it to.
    if (frame && IsWindowVisible(frame)) SetActiveWindow(frame);
}

LRESULT ScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // Stored before the rest, since list events are sent to this window through open.window.
        open.window = window;
        if (open.frame) EnableWindow(open.frame, false);
        LoadListBitmap(kAllListBitmaps);
        open.check = LoadBitmap(nullptr, ResourceId::Named("CHECK"));
        PushHelpContext(kHelpContext);
        open.host = GetDlgItem(window, kListControl);
        SetUpList();
        Fill();
        LoadColumnWidths();
        // Fitting comes after Fill, whose rows supply the owner names, and after the stored widths
        // are loaded, which it may have to widen.
        FitColumnsToTheirTexts();
        EnableButtons();
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case kEditButton:
            OnRows([&](ListWindowData* data, const std::vector<ItemNode*>&) {
                // Editing takes the current row alone, even when others are marked.
                if (data->current) EditEntryTaskRow(window, data->current);
                ApplyEntryTaskItemStates();
            });
            break;
        case kNewButton:
            OnRows([&](ListWindowData* data, const std::vector<ItemNode*>&) {
                // A new task becomes the current row; if none was made, the selection stays as it
                // was.
                if (ItemNode* node = NewEntryTask(window, open.subject)) data->current = node;
            });
            break;
        case kDeleteButton: {
            // The question comes before the list is touched; an answer of 0 leaves the rows alone.
            const int scope = AskDeleteScope(window);
            if (scope != 0)
                OnRows([&](ListWindowData* data, const std::vector<ItemNode*>& rows) {
                    // Both pointers may name rows about to be deleted, so they are dropped first.
                    // OnRows gathered rows beforehand and afterwards makes the first remaining row
                    // current.
                    data->current = nullptr;
                    data->topNode = nullptr;
                    DeleteEntryTaskRows(window, rows, scope);
                });
            break;
        }
        case kPrintButton: PrintEntryTaskList(ListOf(open.host)); break;
        case IDCANCEL:
            Close();
            // Returns without EnableButtons, since the screen and its buttons have just been
            // ended.
            return 1;
        default: break;
        }
        EnableButtons();
        return 1;
    case WM_CLOSE:
        Close();
        return 1;
    case WM_DESTROY:
        // Serves a window that ends without Close; after Close, open.window no longer matches.
        if (open.window == window) Release();
        return 0;
    default: break;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

int RowCellText(ItemNode* node, int*, std::string* text, int column, int*)
{
    *text = EntryTaskCellText(node, column);
    return 0;
}

int PrintDetails(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters)
{
    // PrintEntryTaskList passes the list window in the std::any; with another type inside, the
    // cast gives null and printing stops with 1.
    HWND* list = std::any_cast<HWND>(&parameters);
    if (!list) return 1;
    const QPen pen = CreatePrintPen(kind, 1);
    for (ItemNode* node : ListRowsToPrint(*list, false)) {
        const EntryTaskNode* row = EntryTaskRow(node);
        // Each task begins one line further down. Any nonzero result from a print call ends the
        // whole run with 1.
        if (!row || AdvancePrintLines(&font, dc, kind, 1)) return 1;
        std::string line = EntryTaskCellText(node, 0);
        const std::string time = EntryTaskCellText(node, 1);
        if (!time.empty()) line += " " + time;
        line += Text(kCodeLabelText) + row->code + Text(kDoneLabelText) + (row->done ? "X" : "") +
                Text(kOwnerLabelText) + row->owner;
        if (PrintTextLine(&font, dc, kind, line.c_str())) return 1;
        // Lines with no text are left out, so they don't print as gaps.
        for (const char* text : {row->nameLine, row->companyLine, row->contactLine})
            if (text[0] && PrintTextLine(&font, dc, kind, text)) return 1;
        std::string body = row->text;
        // The offset starts at 0 and is moved on by each printed piece until it turns negative.
        // The test comes first but passes at 0, so even an empty text goes through once.
        for (int offset = 0; offset >= 0;)
            if (PrintWrappedTextPiece(&font, dc, kind, true, &body, 0, &offset) || AdvancePrintLines(&font, dc, kind, 1))
                return 1;
        DrawHorizontalRule(dc, &pen);
    }
    return 0;
}

}  // namespace

void SetEntryTaskColumnStore(const EntryTaskColumnStore& store) { columnStore = store; }
const EntryTaskColumnStore& GetEntryTaskColumnStore() { return columnStore; }

// Gives an empty handle while no list is open.
HWND EntryTaskListWindow() { return open.screen ? open.window : HWND(); }

int PrintEntryTaskList(HWND list)
{
    if (!list) return 1;
    PrintCopiesOptions options;
    options.detailLabel = Text(kDetailsLayoutText);
    if (!RunListPrintOptionsDialog(list, &options, false, false)) return 1;
    const std::string title = Text(kPrintTitleText);
    // Layout 0 prints the columns with their headings; the other layout prints the details, which
    // have no heading routine.
    if (options.layout == 0)
        return RunReportCopies(list, list, list, options.output, title, PrintListColumnHeadings, PrintListRows,
                               ListPrintParameters{list, &RowCellText, false, {}});
    return RunReportCopies(list, list, list, options.output, title, nullptr, PrintDetails, list);
}

int EntryTaskDialog(HWND frame, const EntryTaskSubject& subject)
{
    // Only one list can be open; a further call leaves it as it is. Every path returns 0, so the
    // result doesn't tell whether a screen was opened.
    if (open.screen) return 0;
    // The list host's class is the calendar's to register too; the list may
    // well be the first to need it.
    if (!RegisterListHostClass()) {
        ReportDialogCreateFailure();
        return 0;
    }
    // The files stay open as long as the screen and are closed by Release, so a failure before
    // there is a screen has to close them itself.
    if (OpenHotlistFiles() != 0) return 0;
    open = OpenList{};
    // Filled in before the screen is loaded, because ScreenProc and Fill read the frame and the
    // subject from open.
    open.frame = frame;
    open.subject = subject;
    open.screen = PvLoadScreen(nullptr, kScreen, frame, &ScreenProc);
    if (!open.screen) {
        // Release does nothing without a screen, so this path undoes the steps by hand.
        CloseHotlistFiles(HWND());
        if (frame) EnableWindow(frame, true);
        open = OpenList{};
        ReportDialogCreateFailure();
        return 0;
    }
    const std::string caption = subject.name.empty() ? Text(kUnnamedCaptionText)
                                                     : FormatText(Text(kCaptionText), subject.name);
    PvSetScreenTitle(open.screen, caption);
    if (!PvShowModeless(open.screen)) {
        ReportDialogCreateFailure();
        // From here on the screen exists, and Close can give back everything that was taken.
        Close();
    }
    return 0;
}

int ShowEntryTaskList(HWND frame)
{
    if (open.screen) return 0;
    EntryTaskSubject subject;
    const auto& activeViewEntry = GetEntryTaskCalendarSeams().activeViewEntry;
    // Three outcomes: 0 refuses with a sound, a positive result uses the entry the calendar filled
    // in, and a negative one, also given when no hook is set, falls back to the current row of the
    // entry list.
    const int fromCalendar = activeViewEntry ? activeViewEntry(&subject.entry) : -1;
    if (fromCalendar == 0) {
        PlayEventSound(kSoundActionNotAllowed);
        return 0;
    }
    if (fromCalendar < 0) {
        const ItemNode* node = GetCurrentEntryItem();
        if (!node || !node->data) {
            PlayEventSound(kSoundActionNotAllowed);
            return 0;
        }
        std::memcpy(subject.entry.IDentification, RowEntryId(node->data).c_str(), sizeof subject.entry.IDentification);
        subject.entry.Contact_Number = RowContactNumber(node->data);
        // An entry list row without an identification is refused here, while a calendar row
        // without one goes on to the list of tasks that have no entry.
        if (!subject.entry.IDentification[0]) {
            PlayEventSound(kSoundActionNotAllowed);
            return 0;
        }
    }
    // A calendar row of no entry opens the list of the user's tasks that have
    // none, under the plain caption.
    if (subject.entry.IDentification[0]) {
        EntryDisplayNames names;
        GetEntryDisplayNamesKeepingPlace(subject.entry, &names);
        subject.name = names.name;
    }
    // A company's list takes in its contacts.
    subject.company = subject.entry.Contact_Number == 0 && EntryIsCompany(subject.entry);
    return EntryTaskDialog(frame, subject);
}
