/*
 * Runs the Opportunities list window: opens its files, creates the list, fills it by stepping
 * through the opportunity file, paints and prints its rows and answers its events. Rows live in an
 * item list that is pushed and loaded for each piece of work, then stored and popped;
 * OpportunityListRun does this by its lifetime, so functions that change nodes work inside one.
 * The status mask is kept as a property of the list widget, where a later run finds it. The files
 * are opened before the list is made, and the list closes them when it is destroyed.
 */
#include "opportunities/records/opportunity_list.h"

#include <QVariant>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addressbook/windows/list_popup_menu.h"
#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/fields/list_appearance.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/opportunity_records.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "data/user_file_record.h"
#include "framework/base_view.h"
#include "framework/list_busy.h"
#include "framework/list_window.h"
#include "framework/window_operations.h"
#include "opportunities/records/opportunity_commands.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/sales_teams.h"
#include "platform/ui/document.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/window_messages.h"
#include "printing/list_print.h"
#include "printing/list_print_dialogs.h"

namespace {

// Opening goes through this table in order, and closing uses its length as the size of one set.
constexpr DataFileNumber kWindowFiles[] = {16, 26, 19, 1, 2, 6, 9, 10, 5, 15, 25, 22, 27};
constexpr int kReadOnlyOpen = -2;
constexpr COLORREF kBlue = 0xFF0000;  // red 0, green 0, blue 255 as a COLORREF
constexpr int kHeadingTexts[kOpportunityColumnCount] = {2391, 2392, 2393, 2394, 2395, 2396};
constexpr const char* kHeadingNames[kOpportunityColumnCount] = {"Status", "Address Book Entry", "Objective",
                                                                "Rating", "Revenue", "Close Date"};
constexpr int kColumnEdges[kOpportunityColumnCount] = {9, 24, 49, 59, 74, 99};
constexpr uint32_t kColumnFlags[kOpportunityColumnCount] = {131, 131, 131, 131, 67, 131};
constexpr const char* kStatusBitmaps[6] = {"NEWOPP", "UPDATED", "WORKOPP", "SUCCESSOPP", "LOSTOPP", "ABANDONEDOPP"};
constexpr int kTitleText = 3254;
constexpr int kUnknownEvent = 33246;
constexpr int kOutOfMemory = 33271;
constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;
constexpr int kPrintTitle = 2920;
constexpr int kLoadEvery = 30;
constexpr int kAddFailed = 32774;
constexpr const char* kStatusMaskProperty = "opportunityStatusMask";

// Works as a stack of whole sets, one for each successful open, so two windows hold 26 entries.
std::vector<DataFileNumber> openedFiles;
// Shared by all lists and indexed by status. Loading fills only the empty places, so a second
// window uses the same pictures.
HBITMAP statusBitmaps[6] = {};

void LoadStatusBitmaps()
{
    for (int i = 0; i < 6; ++i)
        if (!statusBitmaps[i]) statusBitmaps[i] = LoadBitmap(nullptr, ResourceId::Named(kStatusBitmaps[i]));
}

int BitmapWidth(HBITMAP bitmap, int height)
{
    BITMAP info{};
    if (!bitmap || GetObject(bitmap, sizeof info, &info) == 0 || info.bmHeight <= 0) return 0;
    // Keeps the picture's proportions in whole pixels: 20 by 16 drawn 12 high is 20 * 12 / 16 = 15
    // wide. A missing or unreadable bitmap is 0 wide.
    return info.bmWidth * height / info.bmHeight;
}

void DrawStatusBitmap(HDC dc, HBITMAP bitmap, int x, int y, int height)
{
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP previous = SelectObject(memory, bitmap);
    BITMAP info{};
    GetObject(bitmap, sizeof info, &info);
    // Magenta pixels of the picture are left out, so the row's background shows through.
    TransparentBlt(dc, x, y, BitmapWidth(bitmap, height), height, memory, 0, 0, info.bmWidth, info.bmHeight,
                   0xFF00FF);
    // The bitmap has to be out of the memory context before that is deleted, as it is drawn again
    // for other rows.
    SelectObject(memory, previous);
    DeleteDC(memory);
}

CBaseView* ViewOf(HWND list)
{
    // Null when the list's parent is not a CBaseView, so callers test it before they set a title
    // or status text.
    return dynamic_cast<CBaseView*>(GetParent(list).widget());
}

void DefineOpportunityColumns(HWND list)
{
    // The pictures are loaded first because the last column's definition below takes one of them.
    LoadStatusBitmaps();
    SetListColumnCount(list, kOpportunityColumnCount);
    for (int c = 0; c < kOpportunityColumnCount; ++c) {
        const char* heading = GetText(kHeadingTexts[c]);
        DefineListColumn(list, c, kColumnEdges[c], kBlue, heading && *heading ? heading : kHeadingNames[c],
                         kColumnFlags[c], c == 5 ? statusBitmaps[0] : nullptr);
    }
}

int OpportunityStatusColumnOffset(int column, HDC dc, int)
{
    // Only the status column has a picture before its text. The offset is one average character
    // plus the picture's width, held to 29 pixels as in the row painter.
    if (column != 0) return 0;
    TEXTMETRIC metric{};
    GetTextMetrics(dc, &metric);
    const int width = BitmapWidth(statusBitmaps[0], std::min<int>(12, metric.tmHeight));
    return metric.tmAveCharWidth + std::min(width, 29);
}

void PaintOpportunityRow(HWND, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int lineHeight,
                         const ListColumn* columns, int)
{
    const OpportunityListItem* row = OpportunityRow(node);
    if (!row || !columns) return;
    // Text wraps only in rows taller than one line; otherwise each cell is a single line.
    const UINT format = DT_NOPREFIX | (height > lineHeight ? DT_WORDBREAK : DT_SINGLELINE);
    int left = xOffset + charWidth;
    for (int column = 0; column < kOpportunityColumnCount; ++column) {
        const int right = columns[column].rightEdgePx + xOffset;
        RECT cell{left, y, right, y + height};
        if (column == 0) {
            SIZE heading{};
            GetTextExtentPoint32(dc, columns[0].heading, static_cast<int>(std::strlen(columns[0].heading)), &heading);
            // Picture and word are left out together when the column is too narrow. With
            // characters 8 wide and a heading of 60, it must be wider than 16 + 30 = 46 pixels.
            const bool wide = right - left > 2 * charWidth + heading.cx / 2;
            if (wide && row->status <= 5 && statusBitmaps[row->status]) {
                const int pictureHeight = std::min(lineHeight, 12);
                // Centres a text line in the row, one pixel higher: y 100, height 32 and line
                // height 16 give 100 + 16 - 8 - 1 = 107.
                const int top = y + height / 2 - lineHeight / 2 - 1;
                DrawStatusBitmap(dc, statusBitmaps[row->status], left, top, pictureHeight);
                // The word begins half a character after the picture, which counts for at most 29
                // pixels.
                cell.left += std::min(BitmapWidth(statusBitmaps[row->status], pictureHeight), 29) + charWidth / 2;
                const std::string text = OpportunityStatusText(row->status);
                DrawText(dc, text.c_str(), -1, &cell, format);
            }
        } else {
            const std::string text = OpportunityCellText(*row, column);
            // Revenue, column 4, is aligned to the right so that the amounts line up.
            DrawText(dc, text.c_str(), -1, &cell, column == 4 ? (format | DT_RIGHT) : format);
        }
        left = right + charWidth;
    }
}

int OpportunityPrintText(ItemNode* node, int*, std::string* text, int column, int*)
{
    const OpportunityListItem* row = OpportunityRow(node);
    if (!row) return 0;
    if (column == 0) {
        // The printout names only the statuses it has its own words for.
        constexpr int kPrintStatusTexts[6] = {2921, 0, 2922, 2923, 2924, 2925};
        // Updated, status 1, has number 0 and prints as an empty cell. A status that has a number
        // but no stored text falls back to the word used in the window.
        const int number = row->status <= 5 ? kPrintStatusTexts[row->status] : 0;
        const char* word = number ? GetText(number) : nullptr;
        *text = word && *word ? word : (number ? OpportunityStatusText(row->status) : std::string());
    } else {
        *text = OpportunityCellText(*row, column);
    }
    return 0;
}

}  // namespace

// ---- Files ---------------------------------------------------------------------------

int OpenOpportunityWindowFiles()
{
    // Opening is all or nothing: when one file fails, those opened so far are closed again and 1
    // is returned. The shared stack gets the set only once it is complete, so closing never meets
    // part of one.
    std::vector<DataFileNumber> opened;
    for (DataFileNumber file : kWindowFiles) {
        const char* owner = file == kUsersFile ? GetUsersFileOwnerName() : "";
        const int mode = file == kSalesTeamFile ? kReadOnlyOpen : 0;
        if (OpenDataFile(file, mode, owner, 0, MainFileTable(), 0) != 0) {
            for (DataFileNumber done : opened) CloseDataFile(done, MainFileTable());
            return 1;
        }
        opened.push_back(file);
    }
    openedFiles.insert(openedFiles.end(), opened.begin(), opened.end());
    // Folders made when the factor file held its own standings and ranges have
    // them moved to where the opportunities read them.
    MoveDefaultFactorRecords(MainFileTable());
    return 0;
}

void CloseOpportunityWindowFiles(HWND)
{
    // One set of the window's opens (the last made) goes.
    const size_t count = std::size(kWindowFiles);
    // With fewer entries than a full set there is nothing to close. With 26 entries, those from 13
    // to 25 are closed and the first set stays.
    if (openedFiles.size() < count) return;
    for (size_t i = openedFiles.size() - count; i < openedFiles.size(); ++i)
        CloseDataFile(openedFiles[i], MainFileTable());
    openedFiles.resize(openedFiles.size() - count);
}

// ---- The list window -----------------------------------------------------------------

HWND CreateOpportunityList(HWND host)
{
    if (!IsWindow(host)) return HWND();
    RegisterListWindowClasses();
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return HWND();
    }
    // The list is set up on a pushed, emptied item list, so whatever list was in use before is
    // untouched after the pop.
    ResetItemList();
    SetItemListCompare(&CompareOpportunityItems);
    SetItemTypeAheadCompare(&GetOpportunityColumnText);
    ListWindowCreation creation;
    creation.creationHook = &LoadListSettingsOnCreation;
    creation.columnSetup = &DefineOpportunityColumns;
    creation.compare = &CompareOpportunityItems;
    creation.painter = &PaintOpportunityRow;
    creation.eventProc = &OpportunityListEvent;
    creation.headerLines = 1;
    creation.initialLines = 2;
    creation.columnCount = kOpportunityColumnCount;
    creation.controlId = kOpportunityListId;
    creation.options = OpportunityListOptions(OpportunityRights());
    HWND list = CreateListWindow(host, creation);
    if (list) {
        CreateListGridPen(list, 0);
        SetListRightClickHandler(list, &ShowListPopupMenu);
        // Destroying the list closes one set of files. If no list was created this handler is not
        // set, and the files are still open when the function returns.
        SetListDestroyHandler(list, &CloseOpportunityWindowFiles);
        SetListColumnOffsetHook(list, &OpportunityStatusColumnOffset);
        ShowWindow(list, true);
    }
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    return list;
}

// Check ok before touching nodes: it is false when the push or the load failed, and the window is
// null then. The mask is read here, so a new one has to be set before the run starts.
OpportunityListRun::OpportunityListRun(HWND list) : list_(list)
{
    pushed_ = PushItemList() != 0;
    if (!pushed_) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    window = LoadListWindowList(list);
    ok = window != nullptr;
    statusMask = ListedStatusMask(list);
}

OpportunityListRun::~OpportunityListRun()
{
    // Undoes only what the constructor managed: no pop without a push, and no store without a
    // loaded window. The list is stored before the pop, while it is still the active one.
    if (!pushed_) return;
    if (window) {
        StoreListWindowList(list_);
        UpdateListWindow(list_, window->current, true, true);
    }
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
}

void RemoveOpportunityNode(ListWindowData* window, ItemNode* node)
{
    // The selection moves to the next row, or to the previous one at the end of the list, and
    // becomes null with the last row. Both pointers are moved off the node before it is deleted.
    ItemNode* next = node->next ? node->next : node->previous;
    if (window->current == node) window->current = next;
    if (window->topNode == node) window->topNode = nullptr;
    DeleteItem(node);
}

// Works on the current opportunity, which must be the one just changed. Without a replaced row it
// adds one; with one, the new row takes over its flags, so a mark survives the edit. Dropping a
// row that the mask no longer lists is also a success.
bool ReplaceOpportunityRow(OpportunityListRun& run, ItemNode* replaced, bool alwaysShown)
{
    ListWindowData* window = run.window;
    // An opportunity won, lost or abandoned while "My Working Opportunities"
    // lists goes from the list.
    if (!alwaysShown && !StatusInMask(run.statusMask, CurrentOpportunity()->Opportunity_Status)) {
        if (replaced) RemoveOpportunityNode(window, replaced);
        return true;
    }
    // The new row first: a failed append keeps the old one.
    ItemNode* node = AppendOpportunityItem(MakeOpportunityListItem(), replaced ? replaced->flags : 0);
    if (!node) {
        ReportError(kAddFailed, 0, 2);
        return false;
    }
    if (replaced) {
        if (window->topNode == replaced) window->topNode = nullptr;
        DeleteItem(replaced);
    }
    SortItemList(&CompareOpportunityItems);
    window->current = node;
    return true;
}

// Bit n stands for status n, so mask 5 lists statuses 0 and 2. The range is tested first because a
// shift by a negative status is undefined.
bool StatusInMask(int mask, int status) { return status >= 0 && status <= 5 && (mask & (1 << status)) != 0; }

int ListedStatusMask(HWND list)
{
    const QVariant mask = list.widget() ? list.widget()->property(kStatusMaskProperty) : QVariant();
    return mask.isValid() ? mask.toInt() : kMaskAll;
}

void SetListedStatusMask(HWND list, int mask)
{
    if (list.widget()) list.widget()->setProperty(kStatusMaskProperty, mask);
}

void ShowLoadingDots(HWND list, bool loading)
{
    if (CBaseView* view = ViewOf(list)) view->SetStatusText(NextLoadingDotsText(loading));
    else NextLoadingDotsText(loading);
}

// The result is 0 on every path, so it does not tell whether anything was loaded.
int LoadOpportunityList(HWND list, int mask, bool busy)
{
    OpportunityRecord* record = CurrentOpportunity();
    if (!record || !GetListWindowData(list)) return 0;
    if (OpportunityListHooks().filterLoaded) OpportunityListHooks().filterLoaded(list, mask);
    // The mask is stored before the run below, which reads it back from the list.
    SetListedStatusMask(list, mask);
    OpportunityListRun run(list);
    if (!run.ok) return 0;
    FreeItemList();
    // The nodes behind these two pointers have just been freed.
    run.window->current = nullptr;
    run.window->topNode = nullptr;
    HWND owner = GetParent(list);
    if (busy) BeginSortBusy(owner);
    else WaitCursorOn();
    uint32_t length = sizeof *record;
    int count = 0;
    for (int status = StepFirstRecord(kOpportunityFile, record, &length, MainFileTable()); status == 0;
         status = StepNextRecord(kOpportunityFile, record, &length, MainFileTable()), ++count) {
        // Reading may change the length, so it goes back to the full buffer size before the next
        // step. It is done ahead of the tests, as they skip to the next record.
        length = sizeof *record;
        // Counts the records read, not the rows listed, so the dots move at records 0, 30 and 60
        // even when the mask lets few through.
        if (count % kLoadEvery == 0) ShowLoadingDots(list, true);
        // A stop here, or a failed append below, keeps the rows read so far; they are sorted and
        // shown like a full list.
        if (busy && StepBusy(list)) break;
        if (!StatusInMask(mask, record->Opportunity_Status)) continue;
        if (!IsOpportunityVisible(CurrentUserId, record->Opportunity_Team_Identification, record->Opportunity_Leader))
            continue;
        if (!AppendOpportunityItem(MakeOpportunityListItem())) {
            ShowMessage(kOutOfMemory, 2);
            break;
        }
    }
    if (busy) EndBusy(owner);
    else WaitCursorOff();
    // Rows were appended in file order, so the first row can be selected only after the sort.
    SortItemList(&CompareOpportunityItems);
    run.window->current = GetFirstItem();
    if (CBaseView* view = ViewOf(list)) view->SetStatusText("");
    return 0;
}

std::string OpportunitiesTitle(int rows)
{
    const char* format = GetText(kTitleText);
    char text[160] = {};
    std::snprintf(text, sizeof text, format && *format ? format : "Opportunities (%d)", rows);
    return text;
}

void UpdateOpportunitiesTitle(HWND list)
{
    int rows = 0;
    {
        // The inner block ends the run, which stores and pops the list, before the title is set.
        OpportunityListRun run(list);
        if (!run.ok) return;
        rows = GetItemCount();
    }
    if (CBaseView* view = ViewOf(list)) {
        const std::string title = OpportunitiesTitle(rows);
        SetWindowText(view->GetSafeHwnd(), title);
        if (CDocument* document = view->GetDocument()) document->SetTitle(title);
    }
}

void KeepMarkedOpportunities(HWND list)
{
    OpportunityListRun run(list);
    if (!run.ok) return;
    for (ItemNode* node = GetFirstItem(); node;) {
        // Taken first, because the node may be deleted before the loop moves on. If nothing is
        // marked, the list ends up empty.
        ItemNode* next = node->next;
        if (!(node->flags & kItemMarked)) RemoveOpportunityNode(run.window, node);
        node = next;
    }
    run.window->current = GetFirstItem();
    run.window->topNode = nullptr;
}

// Code 1 is answered with 0 and nothing more. Every other code gives -1 and has the title counted
// again, since the command may have added or removed rows. That message is posted, so it is
// handled after this event returns.
int OpportunityListEvent(int code, ItemNode** current, HWND list, std::intptr_t, std::intptr_t, void*)
{
    switch (code) {
    case 1: return 0;
    case kListEventNew:
    case kListEventDrop: NewOpportunity(list); break;
    case kListEventOpen:
        if (current && *current) EditOpportunity(list);
        break;
    case kListEventCommand4: DeleteMarkedOpportunities(list); break;
    case kOpportunityPrintEvent: PrintOpportunityList(list); break;
    default: ShowInfoMessage(kUnknownEvent); break;
    }
    if (HWND view = GetParent(list)) PostMessage(view, WM_OPPORTUNITY_TITLE, 0, 0);
    return -1;
}

int PrintOpportunityList(HWND list)
{
    HWND owner = GetParent(list);
    PrintCopiesOptions options;
    // Cancelling, or asking for fewer than one copy, prints nothing and returns 1.
    if (!RunPrintCopiesDialog(owner, &options, false) || options.output.copies < 1) return 1;
    const char* title = GetText(kPrintTitle);
    return RunReportCopies(list, owner, list, options.output, title && *title ? title : "Opportunities",
                           PrintListColumnHeadings, PrintListRows,
                           ListPrintParameters{list, &OpportunityPrintText, false, {}});
}

OpportunityListHookSet& OpportunityListHooks()
{
    // One set for the whole program, handed out by reference so that a hook set by one caller is
    // seen by the others. An empty hook is skipped when a list is loaded.
    static OpportunityListHookSet hooks;
    return hooks;
}
