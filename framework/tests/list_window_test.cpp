// The list window on the offscreen platform: geometry, scrolling, the header, the
// keyboard and mouse, the event rules, type-ahead and drops between lists.

#include "framework/list_window.h"

#include "core/event_sounds.h"
#include "core/file_paths.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "framework/framework_seams.h"
#include "framework/window_table.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "item_data_support.h"

namespace {

// Runs real list windows under a recording host and checks them through window messages, Qt key
// events and their stored data. MakeList fills the core's current item list and creates a window
// from it; the window then keeps its own list, and a test has to load that list before reading its
// rows. Painter, event procedure and host write what they see into globals that SetUp clears.
// Creating a window also paints and sends messages, so a test that counts them clears the record
// just before the action it checks.
struct HostMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<HostMessage> g_hostMessages;

// These kinds carry what the list tells its host. The rest goes unrecorded, so a test may look at
// the last entry without meeting unrelated traffic.
bool HostRecords(UINT message)
{
    return message == WM_ENTRY_LIST_EVENT || message == WM_LIST_EVENT || message == WM_LIST_PROPERTY_CHANGED ||
           message == WM_COMMAND;
}

// The host answers as a data view does: list events run through the list.
LRESULT HostProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HostRecords(message))
        g_hostMessages.push_back({message, wParam, lParam});
    switch (message) {
    case WM_ENTRY_LIST_EVENT:
        // The event code travels in the high word of wParam and the list's handle in lParam.
        // Running the event from here closes the circle: the list asks the host, and the host
        // fires the event on the list.
        return FireListWindowEvent(HIWORD(wParam), HandleFromParam(lParam), LOWORD(wParam), 0, nullptr);
    case WM_ACTIVATE_DATA_WINDOW:
    // A 1 to the drag query lets the drag test begin its drag; without it the press and move would
    // pick up no row.
    case WM_LIST_QUERY_DRAG: return 1;
    default: return DefWindowProc(host, message, wParam, lParam);
    }
}

// Every row painted: (list, row, y).
struct Painted {
    HWND list;
    int row;
    // The top of the row's drawing area, one pixel below the row's own top edge.
    int y;
    std::string name;
};
std::vector<Painted> g_painted;
// A strong red that the pixel checks can tell from the window's own drawing.
constexpr COLORREF kPainterColour = RGB(200, 0, 0);

void RecordingPainter(HWND list, ItemNode* node, int /*xOffset*/, int y, HDC dc, int charWidth, int /*height*/,
                      int /*lineHeight*/, const ListColumn* /*columns*/, int row)
{
    g_painted.push_back({list, row, y, node->name});
    HBRUSH brush = CreateSolidBrush(kPainterColour);
    // The bar is charWidth + 6 pixels wide because the window clips off the first character width.
    // Six pixels stay visible for the pixel test, which samples the third of them.
    RECT mark{0, y, charWidth + 6, y + 2};
    FillRect(dc, &mark, brush);
    DeleteObject(brush);
}

// During an event: which rows were marked.
std::vector<std::set<int>> g_markedDuringEvent;
int RecordingEventProc(int /*code*/, ItemNode** /*current*/, HWND /*list*/, std::intptr_t, std::intptr_t, void*)
{
    // The walk goes over the current list, so it sees the window's rows only because firing an
    // event puts them in place first. Positions are copied out, as the marks may change again
    // after the event.
    std::set<int> marked;
    for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next)
        if (node->flags & kItemMarked)
            marked.insert(node->position);
    g_markedDuringEvent.push_back(marked);
    return 0;
}

// Column 0 by name, column 1 by the number in the data block.
int ColumnCompare(const ItemNode* a, const ItemNode* b)
{
    // The compare function receives no column, so it asks the item list which one is sorted.
    // Column 2 would fall back to the name, but it is not sortable. The numbers are small row
    // counts, so the subtraction cannot overflow.
    if (GetItemSortColumn() == 1)
        return DataValue(a) - DataValue(b);
    return std::strcmp(a->name, b->name);
}

void ThreeColumns(HWND list)
{
    // The third argument is the column's right edge in characters, not its width: edges 12, 20 and
    // 30 give widths of 12, 8 and 10. The last column has no sortable flag, which the header tests
    // rely on.
    DefineListColumn(list, 0, 12, kButtonTextColour, "Name", kColumnSortable, nullptr);
    DefineListColumn(list, 1, 20, kButtonTextColour, "Number", kColumnSortable, nullptr);
    DefineListColumn(list, 2, 30, kButtonTextColour, "Note", 0, nullptr);
}

class ListWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramFolder(CRV_PROGRAM_DIR);
        ASSERT_EQ(OpenTextStore(), 0);
        ASSERT_TRUE(RegisterListWindowClasses());
        WNDCLASS host;
        host.lpszClassName = "TestListHost";
        host.lpfnWndProc = &HostProc;
        RegisterClass(host);
        g_hostMessages.clear();
        g_painted.clear();
        g_markedDuringEvent.clear();
        ResetFrameworkSeams();
        ClearWindowTable();
        top_ = new QWidget;
        top_->resize(640, 480);
        // The window has to be shown and active before the tests can give a list the focus.
        ASSERT_TRUE(ShowActive(top_));
        // The program's modifier state follows the last key event: start with none.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
        QCoreApplication::sendEvent(top_, &release);
        beeps_ = 0;
        // The callback holds this fixture, so TearDown replaces it before the fixture goes away.
        SetSoundOutput({nullptr, [this] { ++beeps_; }});
    }
    void TearDown() override
    {
        // The windows go first, while the seams, the window table and the text store they may use
        // are still in place.
        delete top_;
        ResetItemList();
        ClearDragItem();
        ResetFrameworkSeams();
        ClearWindowTable();
        SetSoundOutput({});
        CloseTextStore();
        SetProgramFolder(nullptr);
    }

    // Fills the current list with nodes "Row 000" ... with the numbers count - i.
    static void FillList(int count, const std::vector<std::string>& names = {})
    {
        // Starts a fresh list without freeing the old rows, which may belong to a window made
        // earlier in the same test.
        ResetItemList();
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Row %03d", i);
            void* data = AllocateMemory(sizeof(int));
            // The numbers run against the names, so sorting by column 1 turns the list round: of
            // 20 rows, Row 000 holds 20 and Row 019 holds 1.
            const int value = count - i;
            std::memcpy(data, &value, sizeof value);
            // When names are given there must be at least count of them, since they are taken by
            // index.
            AppendItem(names.empty() ? name : names[static_cast<std::size_t>(i)].c_str(), data);
        }
        // The rows are added in name order, the names passed in included, so the list can be
        // declared sorted as it stands.
        SetItemListSorted(1);
    }

    HWND MakeList(int count, int height, std::uint32_t options = 0, int headerLines = 1, int x = 0)
    {
        // The host is 300 pixels wide, so a second list made at x = 310 stands beside the first
        // without covering it.
        HWND host = CreateWindowEx(0, "TestListHost", "", WS_CHILD | WS_VISIBLE, x, 0, 300, height, HWND(top_), 1);
        FillList(count);
        ListWindowCreation creation;
        creation.columnSetup = &ThreeColumns;
        creation.compare = &ColumnCompare;
        creation.painter = &RecordingPainter;
        creation.eventProc = &RecordingEventProc;
        creation.columnCount = 3;
        creation.headerLines = headerLines;
        creation.controlId = 5;
        creation.options = options;
        HWND list = CreateListWindow(host, creation);
        UpdateListWindow(list, *GetListWindowCurrentItemRef(list), true, false);
        // Painting is finished here and not left to a later event, so a test starts from a settled
        // window.
        UpdateWindow(list);
        return list;
    }

    // The reference is read anew on each call, because keys, clicks and sorts change which node is
    // current.
    static ItemNode* Current(HWND list) { return *GetListWindowCurrentItemRef(list); }
    static int CurrentPosition(HWND list) { return Current(list)->position; }

    static std::set<int> MarkedRows(HWND list)
    {
        std::set<int> marked;
        // Loading makes the window's rows the current list and leaves them so. A test that still
        // needs another current list has to save it before calling this.
        LoadListWindowList(list);
        for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next)
            if (node->flags & kItemMarked)
                marked.insert(node->position);
        return marked;
    }

    static void Key(HWND list, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        // Events go straight to the widget and are handled before the call returns. Press and
        // release carry the same modifiers, so after a Shift movement the program still takes
        // Shift as held until another key event says otherwise.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(list.widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(list.widget(), &release);
    }

    static void Click(HWND window, int x, int y, WPARAM keys = 0)
    {
        // The button flag is set on the press and absent on the release, as in real mouse
        // messages, while the modifier keys stay in both.
        SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(x, y));
        SendMessage(window, WM_LBUTTONUP, keys, MAKELPARAM(x, y));
    }

    QWidget* top_ = nullptr;
    int beeps_ = 0;
};

TEST_F(ListWindowTest, RowsHaveLinesTimesLineHeightPlusFourAndAreDrawnRightOfTheMargin)
{
    HWND list = MakeList(100, 240);
    ListWindowData* data = GetListWindowData(list);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->rowHeight, GetListRowLines(list) * GetListLineHeight(list) + 4);
    EXPECT_EQ(GetListColumnCount(list), 3);
    // Column 1 reaches from character 12 to 20, which makes 8.
    EXPECT_EQ(GetListColumnWidthPx(list, 1), 8 * GetListCharWidth(list));

    g_painted.clear();
    InvalidateRect(list, nullptr, false);
    UpdateWindow(list);
    RECT client{};
    GetClientRect(list, &client);
    // Division rounding up, so a row cut off at the bottom counts too: with rows of 20 pixels, a
    // height of 100 gives 5 and 101 gives 6.
    const int expectedRows = (client.bottom + data->rowHeight - 1) / data->rowHeight;
    ASSERT_EQ(static_cast<int>(g_painted.size()), expectedRows) << "only the rows in view are painted";
    for (const Painted& p : g_painted)
        EXPECT_EQ(p.y, p.row * data->rowHeight + 1);

    // The painter draws at x = 0 of the row, 20 pixels into the client area; the
    // first character width is clipped off to keep the text clear of the margin.
    HDC dc = GetDC(list);
    const int y = data->rowHeight + 1;
    // The clipping ends at the margin plus one character width, and the bar stays visible for six
    // pixels from there. The next check, two pixels past the margin, falls in the clipped part.
    EXPECT_EQ(GetPixel(dc, kListMargin + data->charWidth + 2, y), kPainterColour);
    EXPECT_NE(GetPixel(dc, kListMargin + 2, y), kPainterColour);
    EXPECT_NE(GetPixel(dc, 10, y), kPainterColour) << "the margin keeps its row button";
    // The current row (row 0) carries the "SELECT" arrow in its margin, 16 pixels
    // left of the rows; the others do not.
    auto blackInMargin = [&](int row) {
        int black = 0;
        // The scan leaves out the first and last pixel line of the row and covers the 11 columns
        // from 16 to 6 pixels left of the rows.
        for (int py = row * data->rowHeight + 1; py < (row + 1) * data->rowHeight - 1; ++py)
            for (int px = kListMargin - 16; px < kListMargin - 5; ++px)
                black += GetPixel(dc, px, py) == RGB(0, 0, 0) ? 1 : 0;
        return black;
    };
    EXPECT_GT(blackInMargin(0), 5);
    EXPECT_EQ(blackInMargin(1), 0);
    ReleaseDC(list, dc);
}

TEST_F(ListWindowTest, PropertyThirtyOneReadsRowsPerPageAndSetsLinesPerRow)
{
    HWND list = MakeList(100, 240);
    ListWindowData* data = GetListWindowData(list);
    std::intptr_t value = 0;
    // Property 31 means two things: a get answers the rows on a page, a set changes the lines in a
    // row.
    ASSERT_EQ(GetListWindowProperty(list, 31, 0, &value), 1);
    EXPECT_EQ(value, data->pageRows);
    // More than 2, so that reading back the 2 set below could not be mistaken for the page size.
    EXPECT_GT(value, 2);

    g_hostMessages.clear();
    ASSERT_EQ(SetListWindowProperty(list, 31, 0, 2, 1), 1);
    EXPECT_EQ(GetListRowLines(list), 2);
    EXPECT_EQ(data->rowHeight, 2 * GetListLineHeight(list) + 4);
    GetListWindowProperty(list, 31, 0, &value);
    EXPECT_EQ(value, data->pageRows) << "after a set it still reads rows per page";
    ASSERT_FALSE(g_hostMessages.empty());
    EXPECT_EQ(g_hostMessages.back().message, UINT(WM_LIST_PROPERTY_CHANGED));
    EXPECT_EQ(g_hostMessages.back().wParam, 31u);

    EXPECT_EQ(GetListWindowProperty(list, 42, 0, &value), 1);
    // Property 42 belongs to the column with index 2 and answers its right edge, 30 characters,
    // not its width of 10. Property 43 would be the column after it and is refused for get and set
    // alike.
    EXPECT_EQ(value, 30 * GetListCharWidth(list));
    EXPECT_EQ(GetListWindowProperty(list, 43, 0, &value), 0) << "no fourth column";
    EXPECT_EQ(SetListWindowProperty(list, 43, 0, 5, 0), 0);
    EXPECT_EQ(GetListWindowProperty(list, 99, 0, &value), 0);
}

// Taller rows that push the current row out of sight bring it back in: the
// window keeps its own rows whatever list is current, and that list is left alone.
TEST_F(ListWindowTest, TallerRowsKeepTheWindowsRowsAndTheCallersList)
{
    HWND list = MakeList(100, 240);
    ListWindowData* data = GetListWindowData(list);
    SetFocus(list);
    for (int i = 0; i < 8; ++i)
        Key(list, Qt::Key_Down);
    ASSERT_EQ(CurrentPosition(list), 8);
    // Position and screen row agree here, so the window has not scrolled yet.
    ASSERT_EQ(data->currentRow, 8);

    // These three rows take the place of the window's list as the current one and play the
    // caller's list during the change.
    FillList(3);
    ItemNode* callersFirst = GetFirstItem();
    ASSERT_EQ(SetListWindowProperty(list, 31, 0, 4, 1), 1);
    ASSERT_LT(data->pageRows, 8) << "the current row would be out of sight";
    EXPECT_EQ(GetFirstItem(), callersFirst);
    EXPECT_EQ(GetItemCount(), 3);

    // The caller's list is saved around the look at the window's rows, so that the count does not
    // itself disturb what the test is checking.
    PushItemList();
    LoadListWindowList(list);
    const int own = GetItemCount();
    PopItemList();
    EXPECT_EQ(own, 100);
    EXPECT_EQ(CurrentPosition(list), 8);
    EXPECT_GE(data->currentRow, 0);
    // The screen row counts from the top of the page, so a value from 0 up to the page size means
    // that the row is in view.
    EXPECT_LT(data->currentRow, data->pageRows) << "the current row shows again";
    // The caller's rows are its own to free (unless the window took them).
    if (own == 100)
        FreeItemList();
}

TEST_F(ListWindowTest, PartlyVisibleLastRowIsPaintedAndCountedButTheCurrentRowStaysOffIt)
{
    // A throwaway list supplies the row height, which has to be known before a window of five and
    // a half rows can be made. Neither list has header lines, so the whole height goes to rows.
    HWND probe = MakeList(1, 100, 0, 0);
    const int rowHeight = GetListWindowData(probe)->rowHeight;
    // Five and a half rows of client area (the horizontal bar does not show: the
    // columns fit).
    HWND list = MakeList(100, 5 * rowHeight + rowHeight / 2, 0, 0, 310);
    ListWindowData* data = GetListWindowData(list);
    ASSERT_GT(data->partialRow, 0);
    // The page size counts the half row: screen rows 0 to 4 are full and 5 is cut off.
    EXPECT_EQ(data->pageRows, 6);

    g_painted.clear();
    InvalidateRect(list, nullptr, false);
    UpdateWindow(list);
    ASSERT_FALSE(g_painted.empty());
    EXPECT_EQ(g_painted.back().row, 5) << "the partial row is painted";

    SetFocus(list);
    for (int i = 0; i < 12; ++i) {
        Key(list, Qt::Key_Down);
        EXPECT_LE(data->currentRow, 4) << "step " << i;
    }
    EXPECT_EQ(CurrentPosition(list), 12);
    // Position is top plus screen row: row 12 shown on the last full line, 4, puts row 8 at the
    // top.
    EXPECT_EQ(data->top, 8);
    Key(list, Qt::Key_End);
    EXPECT_EQ(CurrentPosition(list), 99);
    EXPECT_EQ(data->currentRow, 4);
    EXPECT_EQ(data->top, data->topLimit);
    Key(list, Qt::Key_Home);
    EXPECT_EQ(CurrentPosition(list), 0);
    EXPECT_EQ(data->top, 0);
    Key(list, Qt::Key_PageDown);
    EXPECT_EQ(CurrentPosition(list), 4) << "first to the last full row";
    Key(list, Qt::Key_PageDown);
    // A page moves by four rows, one less than the five full ones, so the old last row stays in
    // view as the new first: 4 + 4 = 8 with row 4 at the top.
    EXPECT_EQ(CurrentPosition(list), 8);
    EXPECT_EQ(data->currentRow, 4);
    Key(list, Qt::Key_PageUp);
    EXPECT_EQ(data->currentRow, 0);
    // The first PageUp only climbs to the top of the page in view, which is row 4.
    EXPECT_EQ(CurrentPosition(list), 4);
}

TEST_F(ListWindowTest, HeaderClickSortsAndASecondClickReverses)
{
    HWND list = MakeList(20, 240);
    HWND header = GetListHeaderWindow(list);
    ASSERT_TRUE(header);
    const int charWidth = GetListCharWidth(list);
    // Column 1 spans characters 12 to 20: its heading cell lies right of the margin.
    const int x = kListMargin + 15 * charWidth;
    Click(header, x, 4);
    LoadListWindowList(list);
    EXPECT_EQ(GetItemSortColumn(), 1);
    // The smallest number sits in the last row added: 20 - 19 = 1.
    EXPECT_EQ(DataValue(GetFirstItem()), 1) << "ascending by the number";
    EXPECT_FALSE(IsListSortReversed(list));

    Click(header, x, 4);
    LoadListWindowList(list);
    EXPECT_EQ(DataValue(GetFirstItem()), 20) << "the second click reverses";
    EXPECT_TRUE(IsListSortReversed(list));

    // A column that is not sortable leaves the order alone.
    Click(header, kListMargin + 25 * charWidth, 4);
    LoadListWindowList(list);
    // Character 25 lies in column 2, between the edges 20 and 30. The click is ignored in silence
    // because other columns can be sorted; the beep is for a list where none can.
    EXPECT_EQ(GetItemSortColumn(), 1);
    EXPECT_EQ(beeps_, 0);
}

TEST_F(ListWindowTest, TabMovesTheSortColumnAndWrapsOutsideADialog)
{
    HWND list = MakeList(10, 200);
    SetFocus(list);
    g_hostMessages.clear();
    Key(list, Qt::Key_Tab);
    LoadListWindowList(list);
    EXPECT_EQ(GetItemSortColumn(), 1);
    EXPECT_EQ(DataValue(GetFirstItem()), 1) << "sorted by the new column";
    bool told = false;
    // The notification is a WM_COMMAND with its code, 7, in the high word of wParam and the
    // control id in the low word.
    for (const HostMessage& m : g_hostMessages)
        told = told || (m.message == WM_COMMAND && HIWORD(m.wParam) == 7);
    EXPECT_TRUE(told);
    Key(list, Qt::Key_Tab);
    Key(list, Qt::Key_Tab);
    LoadListWindowList(list);
    // From column 1 two presses end at 0, so Tab stops at column 2 on the way although it is not
    // sortable.
    EXPECT_EQ(GetItemSortColumn(), 0) << "past the last column back to the first";
}

TEST_F(ListWindowTest, HeaderOfAListWithoutSortableColumnsBeeps)
{
    HWND list = MakeList(5, 200);
    for (int c = 0; c < 3; ++c)
        SetListColumnFlags(list, c, 0, false);
    Click(GetListHeaderWindow(list), kListMargin + 3 * GetListCharWidth(list), 4);
    EXPECT_EQ(beeps_, 1);
}

TEST_F(ListWindowTest, ShiftDownMarksARangeAndShiftUpShrinksIt)
{
    HWND list = MakeList(30, 300, kListEvent4OnMarked);
    SetFocus(list);
    // The 16-bit -1 asks for a jump to the row given in lParam, which makes row 5 current without
    // a range being started.
    SendMessage(list, WM_LIST_SCROLL_LINE, static_cast<std::uint16_t>(-1), 5);
    ASSERT_EQ(CurrentPosition(list), 5);
    for (int i = 0; i < 3; ++i)
        Key(list, Qt::Key_Down, Qt::ShiftModifier);
    // The row where Shift was first used is marked too, so three steps give four rows. The step
    // back up takes the mark from row 8, the one being left.
    EXPECT_EQ(MarkedRows(list), (std::set<int>{5, 6, 7, 8}));
    Key(list, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(MarkedRows(list), (std::set<int>{5, 6, 7}));
    Key(list, Qt::Key_Shift, Qt::ShiftModifier);  // Shift's own event carries the state it leaves
    // A movement without Shift ends the range and keeps the marks.
    Key(list, Qt::Key_Down);
    EXPECT_EQ(MarkedRows(list), (std::set<int>{5, 6, 7}));
    EXPECT_FALSE(IsListRangeMode(list));
}

TEST_F(ListWindowTest, WithoutMarkingOptionsShiftMarksNothing)
{
    HWND list = MakeList(30, 300, 0);
    SetFocus(list);
    Key(list, Qt::Key_Down, Qt::ShiftModifier);
    Key(list, Qt::Key_Shift, Qt::ShiftModifier);  // Shift's own event carries the state it leaves
    // The list was created with no options. The keys are the same as in the range test, so the
    // missing option alone keeps the rows unmarked.
    EXPECT_TRUE(MarkedRows(list).empty());
}

TEST_F(ListWindowTest, PlainClickMovesTheCurrentRowAndCtrlClickFlipsOnlyThatRow)
{
    HWND list = MakeList(30, 300, kListEvent4OnMarked);
    const int rowHeight = GetListWindowData(list)->rowHeight;
    const int x = kListMargin + 3 * GetListCharWidth(list);
    // Two pixels below the top of row 2, so the click falls inside that row whatever its height.
    Click(list, x, 2 * rowHeight + 2, MK_CONTROL);
    EXPECT_EQ(MarkedRows(list), (std::set<int>{2}));
    Click(list, x, 4 * rowHeight + 2);
    EXPECT_EQ(CurrentPosition(list), 4);
    // The plain click moved the current row to 4 but neither marked it nor cleared row 2.
    EXPECT_EQ(MarkedRows(list), (std::set<int>{2}));
    Click(list, x, 2 * rowHeight + 2, MK_CONTROL);
    EXPECT_TRUE(MarkedRows(list).empty());
}

struct EventCase {
    int code;
    std::uint32_t options;
    // Positions marked by the test before the event, which must be marked again once it is over.
    std::set<int> markedBefore;
    std::set<int> markedDuring;  // the current node is row 5
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of EventCase.
// Failures then name the case instead of dumping its bytes.
void PrintTo(const EventCase& c, std::ostream* out)
{
    *out << "code " << c.code << " options " << c.options << " marked " << c.markedBefore.size();
}

class ListEventRuleTest : public ListWindowTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(ListEventRuleTest, EventSeesTheMarksItsRuleGivesAndTheMarksComeBack)
{
    const EventCase& c = GetParam();
    HWND list = MakeList(10, 200, c.options);
    // Makes row 5 current, so that a 5 among the marks seen can only be the current node standing
    // in.
    SendMessage(list, WM_LIST_SCROLL_LINE, static_cast<std::uint16_t>(-1), 5);
    LoadListWindowList(list);
    for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next)
        if (c.markedBefore.count(node->position))
            node->flags |= kItemMarked;
    g_hostMessages.clear();
    // The event procedure returns 0 and the call still answers with the code that was fired.
    EXPECT_EQ(FireListWindowEvent(c.code, list, 0, 0, nullptr), c.code);
    ASSERT_EQ(g_markedDuringEvent.size(), 1u);
    EXPECT_EQ(g_markedDuringEvent[0], c.markedDuring);
    EXPECT_EQ(MarkedRows(list), c.markedBefore);
    ASSERT_FALSE(g_hostMessages.empty());
    EXPECT_EQ(g_hostMessages.back().message, UINT(WM_LIST_EVENT));
    EXPECT_EQ(g_hostMessages.back().lParam, c.code);
}

// Each row gives code, options, marks before and marks seen. Code 4 goes with option 0x20, 8 with
// 0x80 and 16 with 0x100, and another code's option does not help: 16 with 0x20 sees only row 5.
// Code 512 is special: with marks but without 0x400 it sees no row at all. Codes 64 and 0x1000 use
// the marks without an option.
INSTANTIATE_TEST_SUITE_P(
    Rules, ListEventRuleTest,
    ::testing::Values(
        // No marks: the current node stands in, except for the codes that leave marks alone.
        EventCase{4, 0, {}, {5}}, EventCase{8, 0, {}, {5}}, EventCase{16, 0, {}, {5}}, EventCase{0x1000, 0, {}, {5}},
        EventCase{1, 0, {}, {}}, EventCase{2, 0, {}, {}}, EventCase{64, 0, {}, {}}, EventCase{0x4000, 0, {}, {}},
        EventCase{0x8000, 0, {}, {}}, EventCase{512, 0, {}, {5}}, EventCase{512, 0x400, {}, {}},
        // Marks: the option of the code applies the event to them.
        EventCase{4, 0x20, {2, 3}, {2, 3}}, EventCase{4, 0, {2, 3}, {5}}, EventCase{8, 0x80, {2, 3}, {2, 3}},
        EventCase{8, 0, {2}, {5}}, EventCase{16, 0x100, {2}, {2}}, EventCase{16, 0x20, {2}, {5}},
        EventCase{512, 0x400, {2, 3}, {2, 3}}, EventCase{512, 0, {2, 3}, {}},
        EventCase{0x4000, 0x8000, {2}, {2}}, EventCase{0x4000, 0, {2}, {5}},
        EventCase{0x1000, 0, {2}, {2}}, EventCase{64, 0, {2}, {2}}));

TEST_F(ListWindowTest, DoubleClickBelowTheRowsRaisesNewOnlyWithItsOption)
{
    for (std::uint32_t options : {0u, kListNewOnEmptyDoubleClick}) {
        HWND list = MakeList(2, 300, options);
        g_markedDuringEvent.clear();
        g_hostMessages.clear();
        // Two rows end far above pixel 250, and the window is tall enough for the point to lie
        // inside it.
        const int y = 250;
        SendMessage(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(60, y));
        SendMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(60, y));
        int raised = 0;
        // Other list events may be recorded as well, so only those whose high word holds the new
        // code are counted.
        for (const HostMessage& m : g_hostMessages)
            if (m.message == WM_ENTRY_LIST_EVENT && HIWORD(m.wParam) == kListEventNew)
                ++raised;
        EXPECT_EQ(raised, options ? 1 : 0) << options;
    }
}

TEST_F(ListWindowTest, TypeAheadMovesToTheFirstMatchAndBeepsWhenNothingMatches)
{
    HWND host = CreateWindowEx(0, "TestListHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, HWND(top_), 1);
    FillList(5, {"Adams", "Baker", "Brown", "Carter", "Dunn"});
    ListWindowCreation creation;
    creation.columnSetup = &ThreeColumns;
    creation.painter = &RecordingPainter;
    creation.columnCount = 3;
    HWND list = CreateListWindow(host, creation);
    ListWindowData* data = GetListWindowData(list);
    SetFocus(list);
    SendMessage(list, WM_CHAR, 'b', 0);
    EXPECT_STREQ(Current(list)->name, "Baker");
    SendMessage(list, WM_CHAR, 'r', 0);
    // The second letter extends the search to "br" instead of starting a new one, so Baker is
    // passed over.
    EXPECT_STREQ(Current(list)->name, "Brown");
    EXPECT_STREQ(data->typeAheadText, "Br") << "the node's own spelling replaces the typed one";
    EXPECT_EQ(beeps_, 0);
    SendMessage(list, WM_CHAR, 'x', 0);
    EXPECT_EQ(beeps_, 1);
    EXPECT_STREQ(Current(list)->name, "Brown");
    EXPECT_STREQ(data->typeAheadText, "Br") << "the unmatched character is dropped";

    // The jump to the bottom also moves off Brown, so that the backspace below has to change the
    // row to succeed.
    SendMessage(list, WM_LIST_SCROLL_LINE, SB_BOTTOM, 0);
    EXPECT_EQ(data->typeAheadLength, 0) << "another movement ends the search";
    SendMessage(list, WM_CHAR, '\b', 0);
    EXPECT_STREQ(Current(list)->name, "Adams") << "backspace with nothing typed goes to the first node";

    for (int i = 0; i < 90; ++i)
        SendMessage(list, WM_CHAR, 'a', 0);
    EXPECT_LE(data->typeAheadLength, 80);
}

// Typed letters found no row: the list took the key itself and never got its
// character, though a sent WM_CHAR searched as it should.
TEST_F(ListWindowTest, TypedKeysSearchAsTheirCharactersDo)
{
    HWND host = CreateWindowEx(0, "TestListHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, HWND(top_), 1);
    FillList(5, {"Adams", "Baker", "Brown", "Carter", "Dunn"});
    ListWindowCreation creation;
    creation.columnSetup = &ThreeColumns;
    creation.painter = &RecordingPainter;
    creation.columnCount = 3;
    HWND list = CreateListWindow(host, creation);
    SetFocus(list);
    ASSERT_EQ(GetFocus(), list);
    for (const char* typed : {"b", "r"}) {
        // The key code is counted up from Key_A, so 'b' gives Key_B, and the letter goes along as
        // the event's text. No WM_CHAR is sent by the test: the search has to come from the key
        // press.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (typed[0] - 'a'), Qt::NoModifier, QString::fromLatin1(typed));
        QCoreApplication::sendEvent(list.widget(), &press);
    }
    EXPECT_STREQ(Current(list)->name, "Brown");
    EXPECT_EQ(beeps_, 0);
}

TEST_F(ListWindowTest, DropKindRule)
{
    struct Case {
        int source;
        int target;
        bool mailOpen;
        bool allowed;
    };
    // Each row reads source, target, whether the mail store is open, and the expected answer.
    // Target 10 depends on the store: source 1 is refused while it is closed and accepted once it
    // is open, but source 6 is refused even then. A source of -1, no known kind, is refused too.
    const Case cases[] = {
        {1, 0, false, true},   {1, 11, false, false}, {1, 10, false, false}, {1, 10, true, true},
        {2, 6, false, true},   {2, 7, false, false},  {2, 10, true, true},   {6, 0, false, false},
        {6, 10, true, false},  {6, 3, false, true},   {10, 0, false, true},  {10, 6, false, true},
        {10, 1, false, false}, {10, 3, false, false}, {11, 1, false, false}, {11, 0, false, true},
        {11, 4, false, true},  {7, 0, false, false},  {7, 5, false, true},   {-1, 0, false, false},
    };
    for (const Case& c : cases) {
        // Replaced on each pass because the callback refers to the case in hand.
        GetFrameworkSeams().mailStoreOpen = [&c] { return c.mailOpen; };
        EXPECT_EQ(DropKindAllowed(c.source, c.target), c.allowed) << c.source << " onto " << c.target;
    }
}

TEST_F(ListWindowTest, DropBetweenWindowsFollowsTheKindRule)
{
    HWND source = MakeList(10, 200, kListRowsDraggable);
    HWND target = MakeList(10, 200, kListAcceptsDrops, 1, 310);
    // A list takes its kind from the window table, where its parent is entered. Without this slot
    // the target would not count as the address book.
    SetWindowTableSlot(kKindAddressBook, GetParent(target));
    ASSERT_EQ(GetListWindowKind(target), kKindAddressBook);
    const LPARAM point = MAKELPARAM(40, 10);

    // The same target and point are asked twice with different source kinds, so the kind alone
    // decides between 0 and 1.
    SetDragSourceKindValue(6);  // from the Hotlist
    EXPECT_EQ(SendMessage(target, WM_DRAG_QUERY_DROP, static_cast<WPARAM>(HandleToParam(source)), point), 0);
    SetDragSourceKindValue(2);  // from Contacts
    EXPECT_EQ(SendMessage(target, WM_DRAG_QUERY_DROP, static_cast<WPARAM>(HandleToParam(source)), point), 1);
    EXPECT_EQ(SendMessage(target, WM_DRAG_QUERY_DROP, static_cast<WPARAM>(HandleToParam(source)),
                          MAKELPARAM(40, 5000)),
              0)
        << "outside the client area";

    // The whole drag: press on row 3 of the source, move, release over the target.
    GetFrameworkSeams().viewKindOf = [source](HWND w) { return GetParent(w) == GetParent(source) ? 2 : -1; };
    const int rowHeight = GetListWindowData(source)->rowHeight;
    const int x = kListMargin + 3 * GetListCharWidth(source);
    SendMessage(source, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 3 * rowHeight + 2));
    // Two pixels down and four across stay below the distance that starts a drag.
    SendMessage(source, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 4, 3 * rowHeight + 4)) ;
    EXPECT_EQ(GetDragItem(), nullptr) << "no drag before the mouse moved a line height";
    POINT over{40, 30};
    // Mouse messages to the source carry the source's coordinates even when the pointer is over
    // the target, so the point has to be converted.
    MapWindowPoints(target, source, &over, 1);
    SendMessage(source, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(over.x, over.y));
    ASSERT_NE(GetDragItem(), nullptr);
    // The dragged row is the one pressed, row 3, not one the pointer passed on the way.
    EXPECT_STREQ(GetDragItem()->name, "Row 003");
    EXPECT_EQ(GetDragSourceKindValue(), 2);
    g_hostMessages.clear();
    SendMessage(source, WM_LBUTTONUP, 0, MAKELPARAM(over.x, over.y));
    // Queued events are run before the record is searched, so a drop that was posted and not sent
    // is found as well.
    QCoreApplication::processEvents();
    bool dropped = false;
    for (const HostMessage& m : g_hostMessages)
        dropped = dropped || (m.message == WM_ENTRY_LIST_EVENT && HIWORD(m.wParam) == kListEventDrop);
    EXPECT_TRUE(dropped);
}

TEST_F(ListWindowTest, DestroyingTheWindowFreesTheDataOfBothLists)
{
    static int freed = 0;
    // The counter is static so that the callback can use it without a capture, and it is cleared
    // here in case the test is run again in one process.
    freed = 0;
    HWND list = MakeList(4, 200);
    LoadListWindowList(list);
    // The callback is set on the current list, so the window's list is loaded before and stored
    // after; otherwise the window would not know of it.
    SetItemFreeCallback([](void*) { ++freed; });
    StoreListWindowList(list);
    // Leaves the window as the holder of the rows, so the four calls counted below come from
    // destroying it.
    ResetItemList();
    DestroyWindow(GetParent(list));
    RunQueue();
    EXPECT_EQ(freed, 4);
}

TEST_F(ListWindowTest, ColumnWidthChangeMovesThatEdgeAndTheLaterOnes)
{
    HWND list = MakeList(4, 200);
    const int cw = GetListCharWidth(list);
    // Column 0 grows from 12 to 14 characters, and the later edges follow by the same 2: 20
    // becomes 22 and 30 becomes 32.
    EXPECT_EQ(SetListColumnWidth(list, 0, 14.0, false), 14 * cw);
    const ListColumn* columns = GetListColumnEdges(list);
    EXPECT_EQ(columns[0].rightEdgePx, 14 * cw);
    EXPECT_EQ(columns[1].rightEdgePx, 22 * cw);
    EXPECT_EQ(columns[2].rightEdgePx, 32 * cw);
    SetListColumnWidth(list, 2, 5.0, false);
    EXPECT_EQ(columns[1].rightEdgePx, 22 * cw);
    // The last edge is the one before it plus the new width, 22 + 5 = 27, while the earlier edges
    // stay. The pointer taken above shows the change without being fetched again.
    EXPECT_EQ(columns[2].rightEdgePx, 27 * cw);
}

}  // namespace
