// The data views: a following view steps its loader and reloads when the current
// entry moves, previous/next follow the list's ends, the frame routes commands,
// and the web page command's refusals and hand-over to the desktop.

#include "framework/base_view.h"

#include "core/event_sounds.h"
#include "core/main_frame_seams.h"
#include "core/programs.h"
#include "framework/base_documents.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_geometry.h"

#include <QUrl>

#include "loader_fixture.h"

namespace {

// Exercises the data views and their frame by sending messages and commands, while hooks, message
// boxes, sounds and opened addresses are replaced by recorders. A test sets the hooks it needs,
// acts on a view and compares what was recorded. TestFollowingView makes its list before it
// receives a loader of 25 rows, so loader steps have somewhere to put them. BaseViewTest installs
// the box and sound recorders; WebPageTest adds an address opener, and FrameRoutingTest a frame
// with an active view and a main window that notes commands.
class TestFollowingView : public CBaseFollowingView {
public:
    explicit TestFollowingView(QWidget* parent)
    {
        setParent(parent);
        resize(300, 200);
        CreateViewList(GetSafeHwnd());
        SetLoader(std::make_unique<CountingLoader>(25));
        show();
    }
    CountingLoader* Loader() { return static_cast<CountingLoader*>(GetLoader()); }
    // Relies on the list being the view's first child window, which is why the constructor creates
    // it before anything else.
    HWND List() { return GetFirstChildWindow(GetSafeHwnd()); }
};

class BaseViewTest : public LoaderFixture {
protected:
    void SetUp() override
    {
        LoaderFixture::SetUp();
        boxes_.clear();
        sounds_.clear();
        SetMessageBoxAnswerSink([this](const MessageBoxRequest& box) {
            boxes_.push_back(box.text);
            return IDOK;
        });
        SetSoundOutput({[this](const QString& file) { sounds_.push_back(file.toStdString()); return true; }, [this] { sounds_.push_back("beep"); }});
    }
    void TearDown() override
    {
        SetSoundOutput({});
        // The recording sink captures this fixture, so it must be replaced before the fixture goes
        // away. From here on a message box counts as a test failure, including one shown during
        // the base class's teardown.
        SetMessageBoxAnswerSink([](const MessageBoxRequest& box) {
            ADD_FAILURE() << "unexpected message box: " << box.text;
            return IDOK;
        });
        LoaderFixture::TearDown();
    }

    // Runs one loader step for the given address book. SendMessage returns only after the view has
    // handled it, so the list can be read straight away.
    static int Step(TestFollowingView& view, HWND book)
    {
        return static_cast<int>(SendMessage(view.GetSafeHwnd(), WM_LOADER_STEP,
                                            static_cast<WPARAM>(HandleToParam(book)), 0));
    }
    std::vector<std::string> boxes_;
    std::vector<std::string> sounds_;
};

TEST_F(BaseViewTest, FollowingViewReloadsWhenTheCurrentEntryMoves)
{
    HWND book = MakeAddressBook({"ENTRY1", "ENTRY2", "ENTRY3"});
    TestFollowingView view(top_);
    std::vector<std::size_t> shown;
    // A step reads one row. Index 0 shows the first, indexes 1 to 20 only gather, and index 21
    // brings the list to 1 + 21 = 22 rows. The last three wait for the end of the data at index
    // 24.
    for (int step = 0; step < 25; ++step) {
        Step(view, book);
        shown.push_back(Names(view.GetSafeHwnd()).size());
    }
    EXPECT_EQ(shown[0], 1u);    // the first batch at once
    EXPECT_EQ(shown[20], 1u);   // 20 batches only read
    EXPECT_EQ(shown[21], 22u);  // the 21st after the first hands over
    EXPECT_EQ(shown[24], 25u);  // the end: everything, sorted once
    EXPECT_EQ(view.Loader()->listedFor.substr(0, 6), "ENTRY1");

    // The next step finds another current entry than the one listed, drops the 25 rows and starts
    // again, so a single step leaves one row, now for ENTRY3.
    MoveCurrent(book, 2);
    Step(view, book);
    const auto names = Names(view.GetSafeHwnd());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].substr(0, 6), "ENTRY3");
    // The first load counts as a restart too, hence 2 after one move.
    EXPECT_EQ(view.Loader()->restarts, 2);
}

TEST_F(BaseViewTest, PreviousAndNextFollowTheListEnds)
{
    HWND book = MakeAddressBook({"ENTRY1", "ENTRY2", "ENTRY3"});
    TestFollowingView view(top_);
    struct Case {
        int position;
        bool previous, next;
    };
    // With three entries the positions run from 0 to 2, so these cases cover the first row, a
    // middle row and the last.
    for (const Case& c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
        MoveCurrent(book, c.position);
        EXPECT_EQ(view.IsCommandEnabled(kCommandPreviousEntry), c.previous) << c.position;
        EXPECT_EQ(view.IsCommandEnabled(kCommandNextEntry), c.next) << c.position;
        // The same answer must come through the menu update path, so a button's state cannot
        // differ from what IsCommandEnabled says.
        CCmdUI previous(kCommandPreviousEntry), next(kCommandNextEntry);
        previous.DoUpdate(&view);
        next.DoUpdate(&view);
        EXPECT_EQ(previous.enabled, c.previous);
        EXPECT_EQ(next.enabled, c.next);
    }
    // Next moves the current entry one row; at the last row it stays.
    MoveCurrent(book, 1);
    // The result says that the command was handled, not that the entry moved: it is still true at
    // the last row, where the position stays 2.
    EXPECT_TRUE(view.OnCommand(kCommandNextEntry, 0));
    EXPECT_EQ(Current(book)->position, 2);
    EXPECT_TRUE(view.OnCommand(kCommandNextEntry, 0));
    EXPECT_EQ(Current(book)->position, 2);
    EXPECT_TRUE(view.OnCommand(kCommandPreviousEntry, 0));
    EXPECT_EQ(Current(book)->position, 1);
}

TEST_F(BaseViewTest, NoCurrentEntryDisablesBoth)
{
    // An empty address book has no current entry, so both directions are disabled, yet the command
    // itself still counts as handled.
    MakeAddressBook({});
    TestFollowingView view(top_);
    EXPECT_EQ(view.IsCommandEnabled(kCommandPreviousEntry), 0);
    EXPECT_EQ(view.IsCommandEnabled(kCommandNextEntry), 0);
    EXPECT_TRUE(view.OnCommand(kCommandNextEntry, 0));
}

TEST_F(BaseViewTest, DestroyingTheViewResetsItsLoader)
{
    HWND book = MakeAddressBook({"ENTRY1"});
    auto* view = new TestFollowingView(top_);
    Step(*view, book);
    // The counter is a local the loader points to, so it must outlive the loader. It is set to 0
    // only after SetLoader, which keeps any closing done while the loaders are exchanged out of
    // the count.
    int closed = -1;
    struct Watch : CountingLoader {
        int* closedOut;
        Watch(int* out) : CountingLoader(3), closedOut(out) {}
        void CloseFiles() override { ++*closedOut; }
    };
    view->SetLoader(std::make_unique<Watch>(&closed));
    closed = 0;
    // Called directly, and the view deleted afterwards, so that the missing loader can still be
    // checked on a live view.
    view->OnDestroy();
    EXPECT_EQ(view->GetLoader(), nullptr);
    EXPECT_EQ(closed, 1);
    delete view;
}

TEST_F(BaseViewTest, TipsCycle)
{
    QWidget mainFrame;
    SetMainFrameWindowSource([&] { return HWND(&mainFrame); });
    std::vector<int> tips;
    GetFrameworkSeams().showTip = [&](int text, int, int kind) {
        tips.push_back(text);
        EXPECT_EQ(kind, -1) << "a view's tip has no kind of the frame's";
    };
    CBaseView view;
    // Three calls are enough to show the wrap: the first tip, the second, then the first again.
    for (int i = 0; i < 3; ++i)
        view.ShowNextTip(0);
    EXPECT_EQ(tips, (std::vector<int>{40450, 40451, 40450}));
    // The source refers to a local window, so it has to be cleared before the test returns.
    SetMainFrameWindowSource(nullptr);
}

class WebPageTest : public BaseViewTest {
protected:
    void SetUp() override
    {
        BaseViewTest::SetUp();
        book_ = MakeAddressBook({"ENTRY1"});
        GetFrameworkSeams().activeDataView = [this] { return book_; };
        opened_.clear();
        // Records the address instead of starting a browser; the true result reports a successful
        // opening to the view.
        SetUrlOpener([this](const QUrl& address) {
            opened_.push_back(address.toString().toStdString());
            return true;
        });
    }
    void TearDown() override
    {
        SetUrlOpener({});
        BaseViewTest::TearDown();
    }
    HWND book_;
    std::vector<std::string> opened_;
    CBaseView view_;
};

TEST_F(WebPageTest, WithoutAFieldShowsBox34436)
{
    view_.OpenWebPage();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], ProgramString(34436));
    EXPECT_TRUE(opened_.empty());
}

TEST_F(WebPageTest, Refusals)
{
    // Each attempt gets past the check that stopped the one before. Without the right to the field
    // definition box 34164 appears; with it, the empty field gives 34437; with a text present,
    // refused access to the entry gives 34437 again.
    GetFrameworkSeams().webPageField = [] { return 12; };
    GetFrameworkSeams().mayViewFieldDefinition = [](int) { return false; };
    view_.OpenWebPage();
    GetFrameworkSeams().mayViewFieldDefinition = [](int) { return true; };
    view_.OpenWebPage();  // an empty field
    GetFrameworkSeams().entryFieldText = [](const std::string&, int, int) { return std::string("http://x.y"); };
    GetFrameworkSeams().mayAccessEntry = [](const std::string&, int) { return false; };
    view_.OpenWebPage();
    EXPECT_EQ(boxes_, (std::vector<std::string>{ProgramString(34164), ProgramString(34437), ProgramString(34437)}));
    EXPECT_TRUE(opened_.empty());
    GetFrameworkSeams().activeDataView = [] { return HWND{}; };
    view_.OpenWebPage();
    EXPECT_EQ(boxes_.size(), 3u) << "no active view: only a sound";
    // The active view is restored on the next line, so the refusal now comes from the emptied
    // window table, which leaves no current entry.
    ClearWindowTable();
    GetFrameworkSeams().activeDataView = [this] { return book_; };
    view_.OpenWebPage();
    EXPECT_EQ(boxes_.back(), ProgramString(34438));
}

TEST_F(WebPageTest, HandsTheAddressToTheShellAndNotesIt)
{
    GetFrameworkSeams().webPageField = [] { return 12; };
    GetFrameworkSeams().mayViewFieldDefinition = [](int) { return true; };
    GetFrameworkSeams().mayAccessEntry = [](const std::string&, int) { return true; };
    // Contact 0 (the entry) has an address; the current node is contact 0 too.
    std::string text = "https://corvantix.example/";
    // The text is captured by reference, so assigning to it later changes the field without
    // setting the hook again. Contacts other than 0 have an empty field.
    GetFrameworkSeams().entryFieldText = [&](const std::string& id, int contact, int field) {
        EXPECT_EQ(id.substr(0, 6), "ENTRY1");
        EXPECT_EQ(field, 12);
        return contact == 0 ? text : std::string();
    };
    std::vector<std::string> notes;
    GetFrameworkSeams().addWebPageNote = [&](const std::string&, int, const std::string& address) {
        notes.push_back(address);
    };
    view_.OpenWebPage();
    EXPECT_EQ(opened_, (std::vector<std::string>{text}));
    EXPECT_EQ(notes, (std::vector<std::string>{text}));
    EXPECT_TRUE(boxes_.empty());
    // A field's text that is no web or mail address is never opened.
    text = "/bin/sh";
    // Both counts stay at 1, so a refused text is neither handed to the opener nor noted.
    view_.OpenWebPage();
    EXPECT_EQ(opened_.size(), 1u);
    EXPECT_EQ(notes.size(), 1u);
}

TEST_F(BaseViewTest, FrameRoutesAddressBookCommandsToTheAddressBook)
{
    EXPECT_TRUE(IsAddressBookCommand(10101));
    EXPECT_TRUE(IsAddressBookCommand(33404));
    // A number close to 10101 is not enough to make a command one of the address book's.
    EXPECT_FALSE(IsAddressBookCommand(10119));
    EXPECT_FALSE(IsAddressBookCommand(34143));
}

}  // namespace

#include "framework/base_view_seams.h"

namespace {

TEST_F(BaseViewTest, SeamsAnswerForTheBaseViews)
{
    HWND book = MakeAddressBook({"ENTRY1"});
    TestFollowingView view(top_);
    view.SetViewKind(kViewNotes);
    InstallBaseViewSeams();
    // The hook is given the list's window, not the view's, and still finds the view's kind. A
    // window that belongs to no such view gives -1.
    EXPECT_EQ(GetFrameworkSeams().viewKindOf(view.List()), kViewNotes);
    EXPECT_EQ(GetFrameworkSeams().viewKindOf(book), -1);
    // The shell's idle step: 0 while rows remain, the end status after.
    Step(view, book);
    // One of the 25 rows has been read, so rows remain and the answer is 0. A widget that is no
    // following view answers 1 at once, so a caller that steps until the end does not wait on it.
    EXPECT_EQ(StepFollowingViewLoader(&view, 3, 0), 0);
    QWidget plain;
    EXPECT_EQ(StepFollowingViewLoader(&plain, 3, 0), 1);
}

}  // namespace

namespace {

TEST_F(BaseViewTest, ViewBarPlacementCodesMoveTheList)
{
    MakeAddressBook({"ENTRY1"});
    // Must be set before OnInitialUpdate, which uses it to make the bar.
    GetFrameworkSeams().createViewBar = [this](HWND view, bool visible) {
        return CreateWindowEx(0, "TestLoaderHost", "", WS_CHILD | (visible ? WS_VISIBLE : 0), 0, 0, 300, 40, view,
                              kViewBarId);
    };
    TestFollowingView view(top_);
    view.OnInitialUpdate();
    ASSERT_TRUE(view.GetViewBar());
    QWidget* list = view.List().widget();
    const int below = list->y();
    // The setting is changed before the view is notified. Hiding the bar moves the list up by
    // exactly the bar's height, and showing it again brings the list back to its old place.
    SetViewBarInWindows(0);
    view.OnViewBarNotify(kViewBarsInToolArea);
    EXPECT_FALSE(IsWindowVisible(view.GetViewBar()));
    const int top = list->y();
    EXPECT_EQ(below - top, view.GetViewBarHeight());
    SetViewBarInWindows(1);
    view.OnViewBarNotify(kViewBarsInWindows);
    EXPECT_TRUE(IsWindowVisible(view.GetViewBar()));
    EXPECT_EQ(list->y(), below);
}

TEST_F(BaseViewTest, WithoutViewBarsInWindowsTheListFillsTheView)
{
    SetViewBarInWindows(0);
    // Starts as true so that a false afterwards proves the hook was called and asked for a hidden
    // bar.
    bool madeVisible = true;
    GetFrameworkSeams().createViewBar = [&](HWND view, bool visible) {
        madeVisible = visible;
        return CreateWindowEx(0, "TestLoaderHost", "", WS_CHILD, 0, 0, 300, 40, view, kViewBarId);
    };
    TestFollowingView view(top_);
    // Measured before the bar exists; the same value afterwards shows that a hidden bar takes no
    // room from the list.
    const int top = view.List().widget()->y();
    view.OnInitialUpdate();
    EXPECT_FALSE(madeVisible);
    EXPECT_EQ(view.List().widget()->y(), top);
    // The setting outlives the test, so it is put back for the tests that expect bars in their
    // windows.
    SetViewBarInWindows(1);
}

}  // namespace

namespace {

// Kept outside the fixture because a window procedure is a plain function and cannot capture one.
// It lasts across tests, so SetUp clears it.
std::vector<std::pair<HWND, int>> g_routed;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        g_routed.emplace_back(window, LOWORD(wParam));
    return DefWindowProc(window, message, wParam, lParam);
}

class RecordingView : public CBaseView {
public:
    std::vector<int> commands;
    RecordingView()
    {
        MapCommand(777, [this] { commands.push_back(777); });
    }
};

class FrameRoutingTest : public BaseViewTest {
protected:
    void SetUp() override
    {
        BaseViewTest::SetUp();
        WNDCLASS recording;
        recording.lpszClassName = "TestRecording";
        recording.lpfnWndProc = &RecordingProc;
        RegisterClass(recording);
        g_routed.clear();
        mainFrame_ = CreateWindowEx(0, "TestRecording", "", WS_CHILD, 0, 0, 10, 10, HWND(top_), 0);
        SetMainFrameWindowSource([this] { return mainFrame_; });
        frame_ = new CBaseMDIChildWnd;
        notes_ = new RecordingView;
        // The frame takes the view as its child widget here, so deleting the frame in TearDown
        // deletes the view too; it must not be deleted separately.
        frame_->setWidget(notes_);
        frame_->SetActiveView(notes_, false);
    }
    void TearDown() override
    {
        delete frame_;
        SetMainFrameWindowSource(nullptr);
        BaseViewTest::TearDown();
    }
    HWND mainFrame_;
    CBaseMDIChildWnd* frame_;
    RecordingView* notes_;
};

TEST_F(FrameRoutingTest, CommandsGoToTheActiveView)
{
    EXPECT_TRUE(frame_->OnCommand(777, 0));
    EXPECT_EQ(notes_->commands, (std::vector<int>{777}));
    // The view maps 777 only, so 778 comes back as not handled.
    EXPECT_FALSE(frame_->OnCommand(778, 0)) << "unhandled: the frame's own handling";
}

TEST_F(FrameRoutingTest, AddressBookCommandsReachTheAddressBook)
{
    HWND book = CreateWindowEx(0, "TestRecording", "", WS_CHILD, 0, 0, 10, 10, HWND(top_), 0);
    // This slot is where the frame looks for an open address book. The command then goes straight
    // to that window, after its data window has been activated.
    SetWindowTableSlot(kKindAddressBook, book);
    HWND activated{};
    GetFrameworkSeams().activateDataWindowOf = [&](HWND window) {
        activated = window;
        return true;
    };
    EXPECT_TRUE(frame_->OnCommand(10101, 0));
    EXPECT_EQ(activated, book);
    EXPECT_EQ(g_routed, (std::vector<std::pair<HWND, int>>{{book, 10101}}));
}

TEST_F(FrameRoutingTest, WithoutAnAddressBookItIsOpenedFirst)
{
    HWND opened = CreateWindowEx(0, "TestRecording", "", WS_CHILD, 0, 0, 10, 10, HWND(top_), 0);
    GetFrameworkSeams().activeDataView = [&] { return opened; };
    EXPECT_TRUE(frame_->OnCommand(10101, 0));
    // With no address book in the window table, the frame first sends the main window command
    // 10010. The original command is held back and reaches the newly active window only when the
    // queue runs.
    EXPECT_EQ(g_routed, (std::vector<std::pair<HWND, int>>{{mainFrame_, 10010}}));
    RunQueue(2);
    EXPECT_EQ(g_routed, (std::vector<std::pair<HWND, int>>{{mainFrame_, 10010}, {opened, 10101}}));
    // The active view never sees the command, even while the address book is still being opened.
    EXPECT_TRUE(notes_->commands.empty());
}

}  // namespace

namespace {

TEST_F(BaseViewTest, WriteANoteNeedsAnEntryAViewAndTheNoteRights)
{
    HWND book = MakeAddressBook({"ENTRY1"});
    GetFrameworkSeams().activeDataView = [&] { return book; };
    struct Case {
        unsigned word0, word3;
        bool enabled;
    };
    // Word 0 needs bit 0x1, and word 3 needs both 0x1 and 0x2, so 0x1 or 0x2 alone is refused.
    // Further bits do no harm, as 0xFF in both words shows.
    const Case cases[] = {{0x1, 0x3, true}, {0x0, 0x3, false}, {0x1, 0x1, false}, {0x1, 0x2, false}, {0xFF, 0xFF, true}};
    CBaseView view;
    for (const Case& c : cases) {
        GetFrameworkSeams().rightsWord = [&](int word) { return word == 0 ? c.word0 : word == 3 ? c.word3 : 0u; };
        CCmdUI ui(kCommandWriteNote);
        ui.DoUpdate(&view);
        EXPECT_EQ(ui.enabled, c.enabled) << c.word0 << " " << c.word3;
    }
    // The rights are still those of the last case, which allowed the command, so only the missing
    // entry can disable it now.
    ClearWindowTable();
    CCmdUI ui(kCommandWriteNote);
    ui.DoUpdate(&view);
    EXPECT_FALSE(ui.enabled) << "no entry selected";
}

}  // namespace

namespace {

TEST_F(BaseViewTest, AnotherProgramsTransferReachesTheViewWithItsConversation)
{
    TestFollowingView view(top_);
    QWidget conversation;
    std::vector<std::pair<HWND, HWND>> asked;
    GetFrameworkSeams().commandTransfer = [&asked](HWND v, HWND c) { asked.emplace_back(v, c); };
    // The sender's window travels in wParam, and the hook receives the view first and the
    // conversation second.
    SendMessage(view.GetSafeHwnd(), 1081, static_cast<WPARAM>(HandleToParam(HWND(&conversation))), 0);
    GetFrameworkSeams().commandTransfer = nullptr;
    SendMessage(view.GetSafeHwnd(), 1081, 0, 0);  // nobody transfers: nothing happens
    // Still one record after two messages: without a hook the second one passes with no effect.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, view.GetSafeHwnd());
    EXPECT_EQ(asked[0].second, HWND(&conversation));
}

}  // namespace
