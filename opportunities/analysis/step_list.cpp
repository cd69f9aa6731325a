/*
 * Fills, sorts, searches and paints the four-column list of sales steps, and runs the popup menu
 * of actions on a step's contact. SetUpStepList hands the list host the painter, compare and
 * type-ahead callbacks, and these reach their data through StepRowOf, from the block
 * NewStepListRow made. Two pieces of module state sit beside the rows: whether dates are shown,
 * which the cell texts depend on, and one pending contact. ShowStepActionMenu fills that contact
 * before the menu opens, and TakeStepActionContact hands it out and clears it.
 */
#include "opportunities/analysis/step_list.h"

#include <QMenu>
#include <algorithm>
#include <cstring>

#include "core/collation.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "framework/list_host.h"
#include "framework/window_table.h"
#include "opportunities/analysis/step_schedule.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/menus.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "tasks/entry_task_list.h"

namespace {

// The tables below share one column index: 0 name, 1 start, 2 due date, 3 status, as in
// StepCellText.
constexpr int kColumnEdges[kStepListColumns] = {20, 42, 64, 83};
constexpr int kHeadingTexts[kStepListColumns] = {2753, 2754, 2755, 2756};
constexpr uint32_t kColumnFlags[kStepListColumns] = {131, 130, 130, 130};
constexpr COLORREF kHeadingColour = 0xFF0000;
constexpr uint32_t kListOptions = 17;

bool datesShown = false;
StepActionContact pendingContact;
bool contactPending = false;

std::string DateText(CalendarDate date)
{
    // A step without a date reads the same as a step in a list whose dates are hidden.
    if (IsNoDate(date)) return Text(kStepPlanned);
    char text[64] = {};
    FormatDate(date, text, 0);
    return text;
}

int Sign(int32_t a, int32_t b) { return (a > b) - (a < b); }

}  // namespace

StepListRow* NewStepListRow(const StepSummaryRow& row)
{
    auto* block = static_cast<StepListRow*>(AllocateMemory(sizeof(StepListRow)));
    if (!block) return nullptr;
    *block = StepListRow{};
    block->step = row.step;
    // The block was cleared above, so copying at most 80 bytes leaves the 81st as terminator; a
    // longer name is cut.
    std::strncpy(block->name, row.name.c_str(), sizeof block->name - 1);
    block->start = row.start;
    block->due = row.due;
    block->status = row.status;
    block->order = row.order;
    return block;
}

const StepListRow* StepRowOf(const ItemNode* node)
{
    return node ? static_cast<const StepListRow*>(node->data) : nullptr;
}

void SetStepListDatesShown(bool shown) { datesShown = shown; }

std::string StepCellText(const StepListRow& row, int column)
{
    switch (column) {
    case 0: return row.name;
    case 1: return datesShown ? DateText(row.start) : Text(kStepPlanned);
    case 2: return datesShown ? DateText(row.due) : Text(kStepPlanned);
    case 3: return Text(row.status);
    default: return {};
    }
}

int CompareStepRows(const ItemNode* a, const ItemNode* b)
{
    const StepListRow* x = StepRowOf(a);
    const StepListRow* y = StepRowOf(b);
    // A node without a row sorts before one that has it; two such nodes are equal.
    if (!x || !y) return (x != nullptr) - (y != nullptr);
    // A negative sort column counts as column 0, which sorts by the step's order and not by its
    // name. Ties fall through to the next column: sorted by start, two steps starting on the same
    // day are ordered by due date.
    for (int column = std::max(GetItemSortColumn(), 0); column <= 2; ++column) {
        const int result = column == 0   ? Sign(x->order, y->order)
                           : column == 1 ? CompareDates(x->start, y->start)
                                         : CompareDates(x->due, y->due);
        if (result != 0) return result;
    }
    return 0;
}

int StepRowTypeAhead(const ItemNode* node, const char* text, int length, int phase)
{
    const StepListRow* row = StepRowOf(node);
    const int column = GetItemSortColumn();
    if (!row || column == 1 || column == 2) return 1;
    // In the status column the digits of the status number are searched, not the text painted in
    // the cell.
    const std::string offered = column == 3 ? std::to_string(row->status) : std::string(row->name);
    if (phase == 1) return CollateCompareN(offered.c_str(), text, length);
    // The list hands its own buffer: the typed text takes the row's spelling.
    const size_t copied = std::min(offered.size(), static_cast<size_t>(std::max(length, 0)));
    // At most `length` bytes are written and no terminator is added, so the caller's buffer cannot
    // overrun.
    std::memcpy(const_cast<char*>(text), offered.data(), copied);
    return 0;
}

void StepRowPainter(HWND, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int lineHeight,
                    const ListColumn* columns, int)
{
    const StepListRow* row = StepRowOf(node);
    if (!row) return;
    int left = xOffset;
    for (int column = 0; column < kStepListColumns; ++column) {
        // Without column data each cell is 40 characters wide: with a charWidth of 8 and no offset
        // the cells run 0 to 320, 320 to 640 and so on.
        const int right = columns ? columns[column].rightEdgePx + xOffset : left + 40 * charWidth;
        if (right > left) {
            // The first cell leaves the row's own mark its room.
            RECT cell{left + (column == 0 ? charWidth : charWidth / 2), y, right, y + height};
            UINT format = DT_NOPREFIX | DT_SINGLELINE;
            // Only the name breaks into words when the row has room for more lines.
            if (column == 0 && height > lineHeight) format = DT_NOPREFIX | DT_WORDBREAK;
            if (columns) SetTextColor(dc, columns[column].textColour);
            const std::string text = StepCellText(*row, column);
            DrawText(dc, text.c_str(), -1, &cell, format);
        }
        // The next cell starts at this edge even when this one had no width and was not drawn.
        left = right;
    }
}

void SetUpStepList(HWND host)
{
    SendMessage(host, kHostSetRowPainter, 0, reinterpret_cast<LPARAM>(&StepRowPainter));
    SendMessage(host, kHostSetCompare, 0, reinterpret_cast<LPARAM>(&CompareStepRows));
    SendMessage(host, kHostSetTypeAheadCompare, 0, reinterpret_cast<LPARAM>(&StepRowTypeAhead));
    SendMessage(host, kHostSetRightClickHandler, 0, reinterpret_cast<LPARAM>(&ShowListPopupMenu));
    SendMessage(host, kHostSetOptions, 0, static_cast<LPARAM>(kListOptions));
    SendMessage(host, kHostSetColumnCount, kStepListColumns, 0);
    SendMessage(host, kHostSetRowLines, 1, 0);
    HWND list = GetFirstChildWindow(host);
    if (!list) return;
    CreateListGridPen(list, PS_SOLID);
    // The default columns must exist before the stored positions are loaded over them, and the
    // sort needs the compare callback set above.
    for (int column = 0; column < kStepListColumns; ++column)
        DefineListColumn(list, column, kColumnEdges[column], kHeadingColour, GetText(kHeadingTexts[column]),
                         kColumnFlags[column], nullptr);
    // The shell's column store keeps every dialog list's positions; without it
    // the list opens with its default columns.
    if (const auto& store = GetEntryTaskColumnStore(); store.load) store.load(host, kStepListColumnsSetting, 0, 1);
    SendMessage(host, kHostSort, 0, 0);
    SendMessage(host, kHostShowFromFirst, 0, 0);
}

void SaveStepListColumns(HWND host)
{
    if (const auto& store = GetEntryTaskColumnStore(); store.save && GetFirstChildWindow(host))
        store.save(host, kStepListColumnsSetting, 0);
}

std::vector<PopupEntry> StepActionMenuItems(int type)
{
    if (type != 1 && type != 2) return {};
    auto item = [](int command, int text) { return PopupEntry{command, Text(text), true, false, {}}; };
    const PopupEntry separator{};
    // The two types differ only in the last item's command, so the window can tell an activity's
    // contact from a role contact.
    return {item(10212, 3691), item(10231, 3692), separator,
            item(10234, 3693), item(10311, 3741), item(10235, 3694), item(10236, 3695), separator,
            item(33403, 6025), item(33314, 3696), item(33315, 3697), item(10213, 3698), separator,
            item(33311, 3699), item(33312, 3700), separator,
            item(type == 1 ? kStepContactCommand : kStepRecordContactCommand, 3701)};
}

int ShowStepActionMenu(HWND window, int type, POINT point, const StepActionContact& contact)
{
    const std::vector<PopupEntry> items = StepActionMenuItems(type);
    QMenu menu;
    FillPopupMenu(&menu, items);
    ClientToScreen(window, &point);
    // Kept before the menu opens, because the command is sent before this function returns and its
    // handler may already ask for the contact. A dismissed menu drops it again.
    pendingContact = contact;
    contactPending = true;
    // The menu's items carry their commands as data only: the chosen one is sent here.
    const UINT chosen = TrackPopupMenu(&menu, point.x, point.y, window, false);
    if (chosen == 0) {
        contactPending = false;
        return 1;
    }
    // The unsigned cast matters: commands such as 33403 do not fit a signed 16-bit number.
    SendMessage(window, WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(chosen), 0), 0);
    return 1;
}

bool TakeStepActionContact(StepActionContact* contact)
{
    if (!contactPending) return false;
    // The flag is cleared even when the entry id is empty, so a second call returns false;
    // `contact` is then left untouched.
    contactPending = false;
    if (pendingContact.entryId.empty()) return false;
    *contact = pendingContact;
    return true;
}
