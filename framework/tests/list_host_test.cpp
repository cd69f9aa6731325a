// The list host control: a dialog fills, reads, marks and sorts its list through
// messages, keeps its own current list, and hears the list's notifications as
// WM_COMMAND of the host's id.

#include "framework/list_host.h"

#include "core/error_report.h"
#include "core/memory.h"
#include "platform/ui/message_box.h"

#include "loader_fixture.h"

#include <QKeyEvent>

namespace {

// Drives a list host inside a small test dialog and checks what its messages answer. The fixture
// builds the dialog with the host as its child, and the helpers append heap-held ints and read
// them back by position, where -1 means there is no such row. What the host passes up reaches
// these two vectors through the dialog procedure, for the notification test to read. Other tests
// watch the core's current item list and its save stack, which the host borrows while it works and
// has to give back.
std::vector<std::pair<WPARAM, LPARAM>> g_commands;
std::vector<UINT> g_parentMessages;

LRESULT DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        g_commands.emplace_back(wParam, lParam);
    if (message == WM_LIST_KEY || message == WM_ACTIVATE_DATA_WINDOW || message == WM_ENTRY_LIST_EVENT)
        g_parentMessages.push_back(message);
    // The number 77 is returned nowhere else in the dialog, so a sender that gets it back knows
    // the host handed on the dialog's own answer.
    if (message == WM_ACTIVATE_DATA_WINDOW)
        return 77;
    return DefWindowProc(window, message, wParam, lParam);
}

int ByNumber(const ItemNode* a, const ItemNode* b)
{
    // Subtraction gives ascending order and cannot overflow for the small numbers the tests
    // append.
    return *static_cast<const int*>(a->data) - *static_cast<const int*>(b->data);
}

class ListHostTest : public LoaderFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, because the dialog below is created as a child
        // of its top_.
        LoaderFixture::SetUp();
        ASSERT_TRUE(RegisterListHostClass());
        WNDCLASS dialog;
        dialog.lpszClassName = "TestHostDialog";
        dialog.lpfnWndProc = &DialogProc;
        RegisterClass(dialog);
        g_commands.clear();
        g_parentMessages.clear();
        dialog_ = CreateWindowEx(0, "TestHostDialog", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, HWND(top_), 0);
        host_ = CreateWindowEx(0, kListHostClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, dialog_, kHostId);
        ASSERT_TRUE(host_);
    }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return SendMessage(host_, message, wParam, lParam); }
    LRESULT Append(int value)
    {
        // The row carries a pointer to this block in lParam, so the number must live on the heap
        // and outlast the call.
        int* block = static_cast<int*>(AllocateMemory(sizeof(int)));
        *block = value;
        return Send(kHostAppend, 0, reinterpret_cast<LPARAM>(block));
    }
    int ValueAt(int position)
    {
        const LRESULT data = Send(kHostDataAt, static_cast<WPARAM>(position));
        // A failed read passes through as -1 instead of being dereferenced. A row holding the
        // number -1 would look the same, so the tests append positive numbers.
        return data == -1 ? -1 : *reinterpret_cast<const int*>(data);
    }

    static constexpr int kHostId = 301;
    HWND dialog_;
    HWND host_;
};

TEST_F(ListHostTest, AppendReadAndCount)
{
    EXPECT_EQ(Append(30), 0);
    EXPECT_EQ(Append(10), 1);
    EXPECT_EQ(Append(20), 2);
    EXPECT_EQ(Send(kHostCount), 3);
    EXPECT_EQ(ValueAt(1), 10);
    EXPECT_EQ(Send(kHostDataAt, 3), -1);
    EXPECT_EQ(Send(kHostIsMarked, 7), -1);
    EXPECT_EQ(Send(kHostCurrentPosition), 0);
    Send(kHostShowAt, 2);
    EXPECT_EQ(Send(kHostCurrentPosition2), 2);
}

TEST_F(ListHostTest, TheCallersCurrentListIsKept)
{
    // The caller's list holds one row when the host takes two more. A count still at 1 shows that
    // the host put its own list in place for the append and then restored this one.
    ResetItemList();
    AppendItem("caller's", nullptr);
    Append(1);
    Append(2);
    EXPECT_EQ(GetItemCount(), 1);
    EXPECT_STREQ(GetFirstItem()->name, "caller's");
    FreeItemList();
}

TEST_F(ListHostTest, DeletingTheLastMakesTheMiddleCurrent)
{
    for (int v : {1, 2, 3})
        Append(v);
    Send(kHostShowAt, 2);
    // The answer is the number of rows left: 3 rows become 2, and the delete at position 0 below
    // leaves 1. Position 5 is past the end and answers -1 without removing a row.
    EXPECT_EQ(Send(kHostDeleteAt, 2), 2);
    EXPECT_EQ(Send(kHostCurrentPosition), 1);
    EXPECT_EQ(Send(kHostDeleteAt, 5), -1);
    EXPECT_EQ(Send(kHostDeleteAt, 0), 1);
    EXPECT_EQ(ValueAt(0), 2);
}

TEST_F(ListHostTest, MarkingOneOrAll)
{
    for (int v : {1, 2, 3})
        Append(v);
    // wParam sets or clears the mark and lParam names the row, with -1 standing for the whole
    // list.
    EXPECT_EQ(Send(kHostMark, 1, 1), 0);
    EXPECT_EQ(Send(kHostIsMarked, 1), 1);
    EXPECT_EQ(Send(kHostIsMarked, 0), 0);
    EXPECT_EQ(Send(kHostMarkedCount), 1);
    EXPECT_EQ(Send(kHostMark, 1, -1), 0);
    EXPECT_EQ(Send(kHostMarkedCount), Send(kHostCount));
    EXPECT_EQ(Send(kHostMark, 0, 2), 0);
    // Clearing row 2 after marking all three leaves 3 - 1 = 2 marked.
    EXPECT_EQ(Send(kHostMarkedCount), 2);
    EXPECT_EQ(Send(kHostMark, 1, 9), -1);
    Send(kHostMark, 0, -1);
    EXPECT_EQ(Send(kHostMarkedCount), 0);
}

TEST_F(ListHostTest, SortWithTheGivenCompareAndFree)
{
    for (int v : {3, 1, 2})
        Append(v);
    Send(kHostSetCompare, 0, reinterpret_cast<LPARAM>(&ByNumber));
    PopItemList();  // nothing saved: the setting left the host's list current
    // With the current list emptied, the sort can find the three rows only in the host's own
    // stored list.
    ResetItemList();
    Send(kHostSort);
    EXPECT_EQ(ValueAt(0), 1);
    EXPECT_EQ(ValueAt(2), 3);
    EXPECT_EQ(Send(kHostFreeAll), 0);
    EXPECT_EQ(Send(kHostCount), 0);
}

TEST_F(ListHostTest, ColumnsAndRows)
{
    Send(kHostSetColumnCount, 3);
    HWND list = GetFirstChildWindow(host_);
    EXPECT_EQ(GetListColumnCount(list), 3);
    const int charWidth = static_cast<int>(Send(kHostCharWidth));
    for (int c = 0; c < 3; ++c)
        Send(kHostSetColumnWidth, static_cast<WPARAM>(c), 10 * charWidth);
    // The edges are copied out as numbers because the next width change alters them.
    const int before[] = {GetListColumnEdges(list)[0].rightEdgePx, GetListColumnEdges(list)[1].rightEdgePx,
                          GetListColumnEdges(list)[2].rightEdgePx};
    Send(kHostSetColumnWidth, 0, 15 * charWidth);
    // Widening column 0 from 10 to 15 characters pushes its own edge and the two later ones right
    // by the same 5 characters.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(GetListColumnEdges(list)[c].rightEdgePx, before[c] + 5 * charWidth) << c;
    EXPECT_EQ(Send(kHostColumnWidth, 0), 15 * charWidth);

    Send(kHostSetHeading, 1, reinterpret_cast<LPARAM>("Name"));
    char heading[40] = {};
    Send(kHostGetHeading, 1, reinterpret_cast<LPARAM>(heading));
    EXPECT_STREQ(heading, "Name");

    Send(kHostSetRowLines, 2);
    EXPECT_EQ(Send(kHostRowLines), 2);
    EXPECT_EQ(Send(kHostRowHeight), 2 * Send(kHostLineHeight) + 4);
    EXPECT_EQ(Send(1090), 0) << "not used";
}

TEST_F(ListHostTest, NotificationsReachTheDialog)
{
    HWND list = GetFirstChildWindow(host_);
    // Whatever creating the windows sent is dropped, so the indexes below count from the first
    // notification of this test.
    g_commands.clear();
    SendMessage(host_, WM_LIST_EVENT, 0, 0);
    SendCommand(host_, GetDlgCtrlID(list), 7, list);
    ASSERT_EQ(g_commands.size(), 2u);
    EXPECT_EQ(g_commands[0].first, MAKEWPARAM(kHostId, 1));
    EXPECT_EQ(HandleFromParam(g_commands[0].second), host_);
    // The command came from the inner list with that list's id. The host keeps code 7 but puts its
    // own id and handle in place of the list's.
    EXPECT_EQ(g_commands[1].first, MAKEWPARAM(kHostId, 7));
    EXPECT_EQ(SendMessage(host_, WM_ACTIVATE_DATA_WINDOW, 0, 0), 77);
    EXPECT_EQ(SendMessage(host_, WM_GETDLGCODE, 0, 0), 129);
    EXPECT_EQ(SendMessage(host_, WM_ERASEBKGND, 0, 0), 1);
    // A key other than F1 goes to the dialog.
    SendMessage(host_, WM_LIST_KEY, 0x71, 0);
    EXPECT_EQ(g_parentMessages, (std::vector<UINT>{WM_ACTIVATE_DATA_WINDOW, WM_LIST_KEY}));
}

TEST_F(ListHostTest, AFullSaveStackAnswersMinusOne)
{
    std::vector<std::string> errors;
    // The loop starts at the present depth and fills the slots that remain, so the host has
    // nowhere to save the caller's list when the append arrives.
    for (int i = GetItemListStackDepth(); i < kItemListStackDepth; ++i)
        ASSERT_EQ(PushItemList(), 1);
    SetMessageBoxAnswerSink([&](const MessageBoxRequest& box) {
        errors.push_back(box.text);
        return IDOK;
    });
    EXPECT_EQ(Append(1), -1);
    EXPECT_FALSE(errors.empty()) << "error 32772 reported";
    while (GetItemListStackDepth() > 0)
        PopItemList();
    // The earlier sink refers to the local vector and must not outlive it. From here on a message
    // box fails the test, the count below included.
    SetMessageBoxAnswerSink([](const MessageBoxRequest& box) {
        ADD_FAILURE() << "unexpected message box: " << box.text;
        return IDOK;
    });
    EXPECT_EQ(Send(kHostCount), 0);
}

}  // namespace
