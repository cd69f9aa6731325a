// The incremental list loader and the record list loader over in-memory rows: the
// hand-over cadence, the final sort, restarts on a new entry, input waiting, and
// the progress dots.

#include "framework/list_loader.h"
#include "framework/record_list_loader.h"

#include "core/main_frame_seams.h"
#include "framework/data_window_operations.h"
#include "platform/ui/frames.h"
#include "platform/ui/view.h"

#include "loader_fixture.h"

#include <algorithm>

namespace {

// Steps two kinds of list loader by hand over made-up rows and checks which rows have reached the
// window after how many steps. In the incremental loader a source window's current entry decides
// what is listed, so moving that entry starts the listing again. The record loader takes its rows
// from NumberLoader, which adds one numbered row per read and reports the end through its status.
// In both, rows gather out of sight and are handed to the window in groups, so the tests compare
// steps taken with names shown.
class ListLoaderTest : public LoaderFixture {};

TEST_F(ListLoaderTest, FirstBatchAtOnceThenEvery21stStepAndOneSortAtTheEnd)
{
    HWND book = MakeAddressBook({"ENTRY1", "ENTRY2"});
    HWND notes = MakeListHost({}, false);
    CountingLoader loader(45);
    std::vector<int> shownAfterStep;
    for (int step = 1; step <= 45; ++step) {
        // The size is noted after each step because the cadence shows only in when it changes, not
        // in the final count.
        loader.Step(ListOf(notes), book, 0);
        shownAfterStep.push_back(static_cast<int>(Names(notes).size()));
    }
    EXPECT_EQ(loader.prepared, 1);
    EXPECT_EQ(loader.opened, 1);
    EXPECT_EQ(loader.restarts, 1);
    // Step 1 hands over at once; steps 2 to 21 only read; step 22 and 43 hand over;
    // step 45 ends reading.
    for (int step = 1; step <= 45; ++step) {
        // Hand-overs lie 21 steps apart, at 1, 22 and 43, and each shows what was read up to then.
        // Step 30, for example, still shows 22 rows. Step 45 reads the last row and hands over the
        // remaining two without waiting for step 64.
        int expected = step < 22 ? 1 : step < 43 ? 22 : step < 45 ? 43 : 45;
        EXPECT_EQ(shownAfterStep[step - 1], expected) << "after step " << step;
    }
    // Four matches the hand-overs at steps 1, 22, 43 and 45.
    EXPECT_EQ(loader.titles, 4);
    EXPECT_EQ(loader.GetStatus(), 1);
    EXPECT_EQ(loader.GetRowsListed(), 45);
    const auto names = Names(notes);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // The current node was still the first one shown: it moves to the new first node.
    ASSERT_NE(Current(notes), nullptr);
    EXPECT_EQ(std::string(Current(notes)->name), names.front());
}

TEST_F(ListLoaderTest, RowsStayInReadingOrderUntilTheEnd)
{
    HWND book = MakeAddressBook({"ENTRY1"});
    HWND notes = MakeListHost({}, false);
    CountingLoader loader(30);
    // Step 22 is the second hand-over and lies well before the end at step 30, so a sort at this
    // point would be too early.
    for (int step = 1; step <= 22; ++step)
        loader.Step(ListOf(notes), book, 0);
    const auto names = Names(notes);
    ASSERT_EQ(names.size(), 22u);
    EXPECT_EQ(names.front(), "ENTRY1 row 30");
    // Rows are read from the highest number down, so the 22nd is 30 - 21 = 9. Sorted rows would
    // have row 09 in front.
    EXPECT_EQ(names.back(), "ENTRY1 row 09");
}

TEST_F(ListLoaderTest, ANewCurrentEntryRestartsTheListing)
{
    HWND book = MakeAddressBook({"ENTRY1", "ENTRY2"});
    HWND notes = MakeListHost({}, false);
    CountingLoader loader(3);
    for (int step = 0; step < 3; ++step)
        loader.Step(ListOf(notes), book, 0);
    EXPECT_EQ(Names(notes), (std::vector<std::string>{"ENTRY1 row 01", "ENTRY1 row 02", "ENTRY1 row 03"}));
    // The loader is not told of the move. It has to notice at its next step that the source's
    // current entry is another one.
    MoveCurrent(book, 1);
    loader.Step(ListOf(notes), book, 0);
    // The old rows are gone and the new entry starts with its highest number, handed over at once
    // like the first row of a fresh listing.
    EXPECT_EQ(Names(notes), (std::vector<std::string>{"ENTRY2 row 03"}));
    EXPECT_EQ(loader.restarts, 2);
    // A forced restart for the same entry lists it again from the start.
    loader.Step(ListOf(notes), book, 0);
    loader.Step(ListOf(notes), book, 0);
    loader.Restart(ListOf(notes));
    EXPECT_EQ(loader.restarts, 3);
    // The restart itself lists the first row again, since no step follows it. The one row also
    // shows that the earlier ones were cleared.
    EXPECT_EQ(Names(notes).size(), 1u);
}

TEST_F(ListLoaderTest, AnAlreadyListedRowNeverReachesTheWindow)
{
    HWND book = MakeAddressBook({"ENTRY1"});
    HWND notes = MakeListHost({}, false);
    CountingLoader loader(3);
    loader.alreadyListed = "ENTRY1 row 02";
    for (int step = 0; step < 3; ++step)
        loader.Step(ListOf(notes), book, 0);
    // Three steps leave two rows: the row already listed is dropped between reading and hand-over.
    EXPECT_EQ(Names(notes), (std::vector<std::string>{"ENTRY1 row 01", "ENTRY1 row 03"}));
}

TEST_F(ListLoaderTest, WaitingInputSkipsTheBatch)
{
    HWND book = MakeAddressBook({"ENTRY1"});
    HWND notes = MakeListHost({}, false);
    bool waiting = true;
    GetFrameworkSeams().inputWaiting = [&] { return waiting; };
    CountingLoader loader(3);
    loader.Step(ListOf(notes), book, 0);
    EXPECT_TRUE(Names(notes).empty());
    waiting = false;
    loader.Step(ListOf(notes), book, 0);
    // One row and not two: the step skipped for waiting input left nothing behind to be shown
    // later.
    EXPECT_EQ(Names(notes).size(), 1u);
}

TEST_F(ListLoaderTest, SourceWithoutCurrentNodeOrWindow)
{
    HWND book = MakeAddressBook({});
    HWND notes = MakeListHost({}, false);
    CountingLoader loader(3);
    // No step has given the loader a source yet, so there is nothing to read for.
    EXPECT_EQ(loader.LoadBatch(ListOf(notes)), kLoaderNothingToLoad);
    loader.Step(ListOf(notes), book, 0);
    EXPECT_TRUE(Names(notes).empty());
    // A source window that is gone stops the loading.
    EXPECT_EQ(loader.Step(ListOf(notes), HWND{}, 0), kLoaderNothingToLoad);
}

TEST_F(ListLoaderTest, ResetClosesAndTheNextStepOpensAgain)
{
    HWND book = MakeAddressBook({"ENTRY1"});
    HWND notes = MakeListHost({}, false);
    CountingLoader loader(5);
    loader.Step(ListOf(notes), book, 0);
    loader.Reset();
    EXPECT_EQ(loader.closed, 1);
    EXPECT_FALSE(loader.IsOpened());
    loader.Step(ListOf(notes), book, 0);
    // The source entry is unchanged, so it is the reset alone that makes this step open a second
    // time.
    EXPECT_EQ(loader.opened, 2);
    EXPECT_TRUE(loader.IsOpened());
}

// A record list loader over numbered rows; one row per step.
class NumberLoader : public RecordListLoader {
public:
    // The row count must be at least 1: the end is found by equality after a read, so a count of 0
    // would not be met.
    NumberLoader(HWND list, int rows) : RecordListLoader(list, 0), rows_(rows) {}
    int listedAsked = 0;
    int finalMoves = 0;
    std::vector<int> modes;

protected:
    void Prepare() override {}
    int OpenFiles() override { return 0; }
    void CloseFiles() override {}
    int IsAlreadyListed(ItemNode* node) override
    {
        ++listedAsked;
        // The one name treated as listed already is one that ReadBatch does not produce, so the
        // rows read here are kept while the questions are counted.
        return std::strcmp(node->name, "Foreign") == 0;
    }
    void ReadBatch(int mode) override
    {
        modes.push_back(mode);
        char name[16];
        // Numbering starts at N0000. The padding to four digits makes name order equal number
        // order up to 9999, which keeps the final sort predictable.
        std::snprintf(name, sizeof name, "N%04d", read_++);
        AppendItem(name, nullptr);
        if (read_ == rows_)
            status_ = 1;
    }
    void OnRowsMoved(bool final) override { finalMoves += final ? 1 : 0; }

private:
    int rows_;
    int read_ = 0;
};

class RecordListLoaderTest : public LoaderFixture {};

// A view that keeps its status text, as the data views do.
class StatusView : public CView, public DataViewInterface {
public:
    explicit StatusView(QWidget* parent) { setParent(parent); resize(300, 300); }
    int WindowKind() const override { return -1; }
    void SetStatusText(const std::string& text) override { texts.push_back(text); }
    const char* RunTimeClassName() const override { return "StatusView"; }
    std::vector<std::string> texts;
};

TEST_F(RecordListLoaderTest, ProgressDotsGrowFromTwoToTwelveThenRunOneToTwelve)
{
    StatusView view(top_);
    HWND list = CreateViewList(view.GetSafeHwnd());
    NumberLoader loader(list, 1000);
    // The 23 calls cover 11 texts growing from 2 to 12 dots and then one full run of 12, from 1
    // dot to 12.
    for (int i = 0; i < 23; ++i)
        loader.ShowProgress();
    std::vector<std::size_t> dots;
    for (const std::string& text : view.texts)
        dots.push_back(static_cast<std::size_t>(std::count(text.begin(), text.end(), '.')));
    std::vector<std::size_t> expected;
    for (std::size_t n = 2; n <= 12; ++n)
        expected.push_back(n);
    for (std::size_t n = 1; n <= 12; ++n)
        expected.push_back(n);
    EXPECT_EQ(dots, expected);
}

TEST_F(RecordListLoaderTest, SynchronousStartMovesTheFirstRowsAfterFiveSteps)
{
    HWND view = MakeListHost({}, false);
    CMDIFrameWnd mainFrame;
    SetMainFrameWindowSource([&] { return HWND(&mainFrame); });
    int animations = 0;
    MainFrameHost host;
    host.activityAnimation = [&](int delta) { animations += delta; };
    SetMainFrameHost(host);
    {
        // The inner block ends both loaders before the animation count is checked for zero and
        // before the host whose callback adds to that count is taken away.
        auto other = std::make_unique<NumberLoader>(ListOf(view), 1);
        NumberLoader loader(ListOf(view), 1000);
        EXPECT_EQ(loader.Start(true), 0);
        // A synchronous start reads five rows itself and moves them at once, which ends the first
        // fill.
        EXPECT_EQ(loader.modes.size(), 5u);
        EXPECT_FALSE(loader.IsFirstFill());
        EXPECT_EQ(loader.finalMoves, 1);
        EXPECT_EQ(Names(view).size(), 5u);
        ASSERT_NE(Current(view), nullptr);
        EXPECT_STREQ(Current(view)->name, "N0000");
        // The rest goes on in idle time: every 20 steps.
        for (int i = 0; i < 19; ++i)
            loader.Step(1);
        EXPECT_EQ(Names(view).size(), 5u);
        loader.Step(1);
        // The 20th idle step moves its rows together: 5 + 20 = 25, after 19 steps that showed
        // nothing new.
        EXPECT_EQ(Names(view).size(), 25u);
        // The other loader was never started and still counts, so the animation follows the life
        // of a loader, not its reading.
        EXPECT_EQ(animations, 2);
        // Deleting one loader while another lives keeps the animation running.
        other.reset();
        EXPECT_EQ(animations, 1);
    }
    EXPECT_EQ(animations, 0);
    SetMainFrameHost({});
    SetMainFrameWindowSource({});
}

TEST_F(RecordListLoaderTest, ReadModeByStepKind)
{
    // Kinds 2 and 3 keep their number, 4 becomes 5, and the others tried fall back to mode 1.
    const int kinds[][2] = {{2, 2}, {3, 3}, {4, 5}, {0, 1}, {1, 1}, {7, 1}};
    for (const auto& [kind, mode] : kinds)
        EXPECT_EQ(RecordLoaderReadMode(kind), mode) << kind;
}

TEST_F(RecordListLoaderTest, ForeignRowsMakeTheLoaderAskForEveryRow)
{
    HWND alone = MakeListHost({}, false);
    NumberLoader only(ListOf(alone), 1000);
    only.Start(true);
    EXPECT_EQ(only.listedAsked, 0);

    HWND shared = MakeListHost({"Foreign"}, false, 320);
    // The loader is built while the shared window's list is current, and the caller's list is back
    // in place before the start.
    PushItemList();
    LoadListWindowList(ListOf(shared));
    NumberLoader loader(ListOf(shared), 1000);
    PopItemList();
    // The start counts the rows of the caller's list: none are the loader's.
    loader.Start(true);
    // One question for each of the five rows read by the start. None is refused, so the window
    // holds 1 + 5 = 6 rows.
    EXPECT_EQ(loader.listedAsked, 5);
    EXPECT_EQ(Names(shared).size(), 6u);
}

TEST_F(RecordListLoaderTest, FillMovesTheRestSortsAndCloses)
{
    HWND view = MakeListHost({}, false);
    NumberLoader loader(ListOf(view), 7);
    loader.Start(false);
    for (int i = 0; i < 7; ++i)
        loader.Step(1);
    EXPECT_EQ(loader.GetStatus(), 1);
    // The reading is finished, yet seven steps are short of the 20 that trigger a move, so the
    // rows still wait in the loader.
    EXPECT_TRUE(Names(view).empty());
    loader.Fill(nullptr, 0);
    EXPECT_EQ(Names(view).size(), 7u);
    EXPECT_STREQ(Current(view)->name, "N0000");
}

TEST_F(RecordListLoaderTest, WithoutWindowEveryOperationReturnsTheStatus)
{
    NumberLoader loader(HWND{}, 10);
    EXPECT_EQ(loader.Start(true), kRecordLoaderNoWindow);
    EXPECT_EQ(loader.Step(1), kRecordLoaderNoWindow);
    // No read mode was recorded, so the missing window was noticed before anything was read.
    EXPECT_TRUE(loader.modes.empty());
}

}  // namespace
