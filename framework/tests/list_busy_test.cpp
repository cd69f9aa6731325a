// The busy windows of long list work: their lines and counts, and the rows a list
// window takes while the work holds them.

#include "framework/list_busy.h"

#include "core/busy_windows.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/window_messages.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int CompareBusyRows(const ItemNode* a, const ItemNode* b) { return std::string(a->name).compare(b->name); }

class ListBusyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramFolder(CRV_PROGRAM_DIR);
        ASSERT_EQ(OpenTextStore(), 0);
        previousModule_ = SetDialogResourceModule(GetResourceModule());
        ASSERT_TRUE(RegisterListWindowClasses());
        ResetFrameworkSeams();
        top_ = new QWidget;
        top_->resize(400, 300);
    }
    void TearDown() override
    {
        CloseBusyWindow(HWND());
        delete top_;
        ResetItemList();
        ResetFrameworkSeams();
        SetDialogResourceModule(previousModule_);
        CloseTextStore();
        SetProgramFolder(nullptr);
    }
    // A list window of `count` rows "Row 0" ...; its list is not the current one.
    HWND MakeList(int count)
    {
        ResetItemList();
        for (int i = 0; i < count; ++i) AppendItem(("Row " + std::to_string(i)).c_str(), nullptr);
        ListWindowCreation creation;
        creation.compare = &CompareBusyRows;
        creation.columnCount = 1;
        creation.controlId = 5;
        HWND list = CreateListWindow(HWND(top_), creation);
        ResetItemList();
        return list;
    }
    static std::string Line(int field) { return GetDlgItemText(GetBusyWindow(), field); }

    QWidget* top_ = nullptr;

private:
    const ResourceModule* previousModule_ = nullptr;
};

TEST_F(ListBusyTest, EachKindShowsItsLinesAndCountsWhatTheWorkPasses)
{
    struct Case {
        int (*begin)(HWND);
        std::string first, third;
        int steps;
        std::string count;  // line 4 after the steps, each passing 7
    };
    const Case cases[] = {
        // The sort kind counts the rows of the list in hand every 50 steps.
        {&BeginSortBusy, "Sorting the list.", "Choose Cancel to stop sorting.", 51, "3 entries sorted"},
        {&BeginSortBusy, "Sorting the list.", "Choose Cancel to stop sorting.", 50, ""},
        // The found kind shows the value passed at every step.
        {&BeginFoundBusy, "Searching.", "Choose Cancel to stop.", 1, "7 found"},
        {&BeginRefreshBusy, "Please wait.", "Please wait.", 60, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " after " + std::to_string(c.steps));
        ResetItemList();
        for (const char* name : {"a", "b", "c"}) AppendItem(name, nullptr);
        ASSERT_EQ(c.begin(HWND()), 1);
        ASSERT_TRUE(GetBusyWindow());
        EXPECT_EQ(Line(102), c.first);
        EXPECT_EQ(Line(104), c.third);
        for (int i = 0; i < c.steps; ++i) EXPECT_EQ(PollBusy(HWND(), 7), 0);
        EXPECT_EQ(Line(105), c.count);
        EndBusy(HWND());
        EXPECT_FALSE(GetBusyWindow());
        FreeItemList();
    }
}

// A message for the list while its rows are in hand (a row already deleted) gave
// the window a paint of the rows it stored before, the deleted one among them.
TEST_F(ListBusyTest, AMessageForTheListWhileTheWorkHoldsItsRowsStoresThemFirst)
{
    for (int (*begin)(HWND) : {&BeginSortBusy, &BeginFoundBusy, &BeginRefreshBusy}) {
        HWND list = MakeList(4);
        ASSERT_EQ(begin(HWND()), 1);
        ASSERT_TRUE(PushItemList());
        LoadListWindowList(list);
        EXPECT_EQ(PollBusy(list, 0), 0);  // the step names the list in hand
        // The work deletes the row the window has current.
        GetListWindowData(list)->current = GetFirstItem();
        DeleteItem(GetFirstItem());
        // As a message for the list arrives while the work waits on a lock.
        ForwardBusyListMessage(list);
        EXPECT_EQ(GetListWindowData(list)->list.count, 3);
        bool currentListed = false;
        for (ItemNode* n = GetFirstItem(); n; n = n->next) currentListed |= n == GetListWindowData(list)->current;
        EXPECT_TRUE(currentListed) << "the window keeps a deleted row current";
        StoreListWindowList(list);
        ASSERT_TRUE(PopItemList());
        EndBusy(HWND());
        DestroyWindow(list);
    }
}

}  // namespace
