/*
 * Drives the class library through real Qt widgets: command routing, idle updates, MDI children,
 * key pre-translation, property sheets, dialogs and splitters. The fixture sets up one
 * application, one main frame and one MDI template, and its tests open documents through that
 * template and then act on them by message, Qt event or direct call. Handlers and overrides mostly
 * append to logs, which the test compares with the expected order afterwards. RunQueue stands
 * between an action and its check where the effect may be deferred. Modal runs block their caller,
 * so their steps are queued with a zero timer before DoModal starts.
 */
#include "platform/ui/app.h"
#include "platform/ui/control_bars.h"
#include "platform/ui/dialog.h"
#include "platform/ui/document.h"
#include "platform/ui/frames.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/splitter.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/view.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// Base for the command ids of these tests: routing takes 40001 to 40005, one for each starting
// level, and 40100 for the id that nobody handles.
constexpr UINT kCommand = 40001;

// Names of the targets whose command handler ran, in order. SetUp empties it, and the routing test
// empties it again for each starting level.
std::vector<std::string> g_handled;

class TestDocument : public CDocument {};
// Views record into a log that outlives them.
std::vector<std::string> g_viewEvents;
// Logs the view's life cycle. SetUp does not clear that log, so a test that compares it whole must
// clear it first.
class TestView : public CView {
public:
    int OnCreate() override { g_viewEvents.push_back("create"); return 0; }
    void OnInitialUpdate() override { g_viewEvents.push_back("initial update"); }
    void OnDestroy() override { g_viewEvents.push_back("destroy"); }
};
class TestChildFrame : public CMDIChildWnd {};
class TestMainFrame : public CMDIFrameWnd {};

// Notes the count of each idle pass and hands it on to the base class. The hand-over matters: the
// base pass is what updates the bars, and the toolbar test depends on it.
class TestApp : public CWinApp {
public:
    std::vector<long> idlePasses;
    bool OnIdle(long count) override {
        idlePasses.push_back(count);
        return CWinApp::OnIdle(count);
    }
};

// One application, main frame and MDI template for the class-library tests.
class ClassLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_handled.clear();
        app = std::make_unique<TestApp>();
        // A plain pointer that the fixture deletes itself in TearDown. Tests may close its
        // children but must leave this frame alive.
        main = new TestMainFrame;
        app->m_pMainWnd = main;
        // The template calls these three factories when a document is opened, which is why the
        // tests may cast its views to TestView.
        app->AddDocTemplate(new CMultiDocTemplate(
            100, [] { return new TestDocument; }, [] { return new TestChildFrame; }, [] { return new TestView; }));
        main->show();
    }
    void TearDown() override {
        // The frame goes first, while the application that refers to it still exists. The last
        // RunQueue lets deferred deletions finish before the next test builds its own application.
        delete main;
        app.reset();
        RunQueue();
    }
    // Opens with an empty argument rather than a file, so two calls give two separate documents.
    // The template is the one registered in SetUp.
    CDocument* Open() { return app->GetDocTemplates().front()->OpenDocumentFile({}); }

    std::unique_ptr<TestApp> app;
    TestMainFrame* main = nullptr;
};

// For each starting level, handlers go only on that level and the ones after it, so the first
// target in the route that has one must answer. With start 2, id 40003 is mapped on the child
// frame, main frame and application, and the log must hold just "child frame".
TEST_F(ClassLibraryTest, CommandsRouteFromViewToDocumentChildFrameMainFrameApplication) {
    CDocument* doc = Open();
    ASSERT_NE(doc, nullptr);
    auto* view = static_cast<TestView*>(doc->GetViews().front());
    auto* child = main->MDIGetActive();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetActiveView(), view);
    const std::vector<std::string> levels = {"view", "document", "child frame", "main frame", "application"};
    for (int start = 0; start < static_cast<int>(levels.size()); ++start) {
        g_handled.clear();
        struct Tables {
            CCmdTarget* target;
            int level;
        };
        // The tables only grow; a case uses a command id of its own.
        const UINT id = kCommand + static_cast<UINT>(start);
        const Tables all[] = {{view, 0}, {doc, 1}, {child, 2}, {main, 3}, {app.get(), 4}};
        for (const Tables& t : all)
            if (t.level >= start) {
                // Captured by value below, because the handlers stay in the targets' tables after
                // this pass of the loop has ended.
                const std::string name = levels[t.level];
                t.target->MapCommand(id, [name] { g_handled.push_back(name); });
                t.target->MapUpdate(id, [name](CCmdUI* ui) { ui->SetText(name); });
            }
        // The command enters at the main frame even when the view is to answer, so this also
        // checks that the frame offers it to its active child first.
        EXPECT_TRUE(main->OnCmdMsg(id, CN_COMMAND, nullptr, false));
        EXPECT_EQ(g_handled, std::vector<std::string>{levels[start]}) << "start " << start;
        // The update handlers write their level's name as the text, so the text shows which target
        // answered the update.
        CCmdUI ui(id);
        EXPECT_TRUE(ui.DoUpdate(main));
        EXPECT_EQ(ui.text.value_or(""), levels[start]);
    }
    // Nothing handles it: not handled, and the update disables it.
    EXPECT_FALSE(main->OnCmdMsg(kCommand + 99, CN_COMMAND, nullptr, false));
    CCmdUI none(kCommand + 99);
    none.DoUpdate(main);
    EXPECT_FALSE(none.enabled);
}

// A document is open, so view, document, child frame and main frame all lie on the route ahead of
// the application, and none of them has a handler for the id.
TEST_F(ClassLibraryTest, MenuCommandMessageToTheMainFrameIsRouted) {
    Open();
    app->MapCommand(kCommand, [] { g_handled.push_back("application"); });
    // In WM_COMMAND a zero high word and a zero lParam mark a command from a menu rather than a
    // notification from a control.
    SendMessage(HWND(main), WM_COMMAND, MAKEWPARAM(kCommand, 0), 0);
    EXPECT_EQ(g_handled, std::vector<std::string>{"application"});
}

TEST_F(ClassLibraryTest, ToolBarFollowsTheUpdateHandlersAtIdle) {
    auto* bar = new CToolBar(main);
    main->addToolBar(bar);
    // The 0 makes a separator, which takes an index too: the buttons are at 0, 2 and 3, so the
    // command kCommand + 2 is found at index 3.
    bar->SetButtons({kCommand, 0, kCommand + 1, kCommand + 2});
    // Three cases: the first button has just a command handler, the second just an update handler
    // that enables and checks it, and the third has neither.
    main->MapCommand(kCommand, [] {});
    main->MapUpdate(kCommand + 1, [](CCmdUI* ui) {
        ui->Enable(true);
        ui->SetCheck(1);
    });
    // The buttons change in an idle pass, not when the handlers are mapped, so one is requested
    // and run before the checks.
    RequestIdle();
    RunQueue();
    ASSERT_FALSE(app->idlePasses.empty());
    EXPECT_EQ(app->idlePasses.front(), 0);
    EXPECT_TRUE(bar->GetButtonAction(0)->isEnabled()) << "a command with a handler is enabled";
    EXPECT_TRUE(bar->GetButtonAction(2)->isChecked());
    EXPECT_FALSE(bar->GetButtonAction(3)->isEnabled()) << "no handler anywhere: disabled";
    EXPECT_EQ(bar->CommandToIndex(kCommand + 2), 3);
}

// Each way of ending the frame must clear the application's pointer at once, even where the frame
// object itself is deleted later.
TEST_F(ClassLibraryTest, TheMainWindowIsForgottenOnceItIsDestroyedOrDeleted) {
    struct Case {
        const char* how;
        std::function<void(TestMainFrame*)> end;
    };
    const Case cases[] = {
        {"deleted", [](TestMainFrame* frame) { delete frame; }},
        {"frame destroyed", [](TestMainFrame* frame) { frame->DestroyFrame(); }},
        {"window destroyed", [](TestMainFrame* frame) { DestroyWindow(HWND(frame)); }},
    };
    for (const Case& c : cases) {
        // QPointer turns null when the object is deleted, so the test can ask about the frame
        // after its end without touching freed memory.
        QPointer<TestMainFrame> frame = new TestMainFrame;
        // Takes the place of the fixture's frame as main window; the fixture still owns its own
        // frame and deletes it in TearDown.
        app->m_pMainWnd = frame.data();
        frame->show();
        c.end(frame);
        // Checked before RunQueue on purpose: between the end of the window and a deferred
        // deletion, nobody may still be given the frame.
        EXPECT_EQ(AfxGetMainWnd(), nullptr) << c.how;
        RunQueue();
        EXPECT_TRUE(frame.isNull()) << c.how;
        // The idle pass updates the main window's bars: it must find none now.
        EXPECT_TRUE(app->OnIdle(0)) << c.how;
    }
}

// Regression: deleting the main frame activated its remaining MDI children from
// the MDI client's teardown, calling the half-destroyed frame back.
TEST_F(ClassLibraryTest, DeletingTheMainFrameCallsNoActivationBackIntoIt) {
    struct WatchingFrame : TestMainFrame {
        // Both point to variables of the test, so the flag and the count can still be read after
        // the frame is deleted.
        bool* gone;
        int* callsAfter;
        WatchingFrame(bool* g, int* c) : gone(g), callsAfter(c) {
            QObject::connect(MDIGetClient(), &QMdiArea::subWindowActivated, this, [this] {
                if (*gone) ++*callsAfter;
            });
        }
        // Runs before the base class destructors, so an activation signalled while they tear down
        // the MDI client finds the flag set and is counted.
        ~WatchingFrame() override { *gone = true; }
    };
    // With one child no other is left to activate when it goes; two and three leave some behind.
    for (int children : {1, 2, 3}) {
        bool gone = false;
        int callsAfter = 0;
        auto* frame = new WatchingFrame(&gone, &callsAfter);
        frame->show();
        for (int i = 0; i < children; ++i) {
            auto* child = new TestChildFrame;
            // A bare widget serves as the client, so the frame needs no document or template for
            // this test.
            child->OnCreateClient(new QWidget);
            frame->AddChildFrame(child);
            child->show();
            child->MDIActivate();
        }
        delete frame;
        RunQueue();
        EXPECT_EQ(callsAfter, 0) << children << " children";
    }
}

TEST_F(ClassLibraryTest, ClosingTheLastFrameClosesItsDocument) {
    // Views of earlier tests have written to this log, and the next comparison covers all of it.
    g_viewEvents.clear();
    CDocument* doc = Open();
    auto* view = static_cast<TestView*>(doc->GetViews().front());
    EXPECT_EQ(g_viewEvents, (std::vector<std::string>{"create", "initial update"}));
    EXPECT_EQ(app->GetDocTemplates().front()->GetDocuments().size(), 1u);
    // Taken while the view is alive. After the close the view pointer dangles, but the handle can
    // still be given to IsWindow.
    HWND viewWindow(view);
    // The document has just this one frame, so closing it must close the document and take it off
    // the template's list.
    main->MDIGetActive()->close();
    RunQueue();
    EXPECT_TRUE(app->GetDocTemplates().front()->GetDocuments().empty());
    EXPECT_FALSE(IsWindow(viewWindow));
    EXPECT_EQ(g_viewEvents.back(), "destroy");
}

TEST_F(ClassLibraryTest, MdiClientAnswersItsMessages) {
    CDocument* first = Open();
    CDocument* second = Open();
    // The cast yields null if the parent frame is not an MDI child, and the assertion below then
    // stops the test before the pointer is used.
    CMDIChildWnd* firstFrame = first->GetViews().front()->GetParentFrame() ? dynamic_cast<CMDIChildWnd*>(first->GetViews().front()->GetParentFrame()) : nullptr;
    ASSERT_NE(firstFrame, nullptr);
    const HWND client(main->MDIGetClient());
    SendMessage(client, WM_MDIACTIVATE, static_cast<WPARAM>(HandleToParam(HWND(firstFrame))));
    // Starts as true so that the false expected below proves the message wrote its answer through
    // lParam.
    bool maximized = true;
    EXPECT_EQ(HandleFromParam(SendMessage(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized))), HWND(firstFrame));
    EXPECT_FALSE(maximized);
    // Destroying the frame by message must also close its document, which leaves the second one
    // alone in the template's list.
    SendMessage(client, WM_MDIDESTROY, static_cast<WPARAM>(HandleToParam(HWND(firstFrame))));
    RunQueue();
    EXPECT_EQ(main->GetChildFrames().size(), 1u);
    EXPECT_EQ(app->GetDocTemplates().front()->GetDocuments(), std::vector<CDocument*>{second});
}

// Regression: closing a maximised child brought the next one up in its normal
// size; the children stay maximised as a group, whichever way the child goes.
TEST_F(ClassLibraryTest, TheNextChildComesUpMaximisedWhenAMaximisedOneCloses) {
    ASSERT_TRUE(ShowActive(main));
    const struct {
        const char* how;
        std::function<void(CMDIChildWnd*)> close;
    } ways[] = {
        {"close box", [](CMDIChildWnd* child) { child->close(); }},
        {"destroy message",
         [this](CMDIChildWnd* child) {
             SendMessage(HWND(main->MDIGetClient()), WM_MDIDESTROY, static_cast<WPARAM>(HandleToParam(HWND(child))));
         }},
    };
    for (const auto& way : ways) {
        Open();
        Open();
        Open();
        RunQueue();
        CMDIChildWnd* top = main->MDIGetActive();
        ASSERT_NE(top, nullptr) << way.how;
        top->showMaximized();
        RunQueue();
        way.close(top);
        RunQueue();
        // Starts as false, so the true expected next must come from the call. The later check for
        // false relies in the same way on the true left here.
        bool maximized = false;
        ASSERT_NE(main->MDIGetActive(&maximized), nullptr) << way.how;
        EXPECT_TRUE(maximized) << way.how;
        // A child left in its normal size stays so when a normal one closes.
        main->MDIGetActive()->showNormal();
        RunQueue();
        way.close(main->MDIGetActive());
        RunQueue();
        ASSERT_NE(main->MDIGetActive(&maximized), nullptr) << way.how;
        EXPECT_FALSE(maximized) << way.how;
        // Empties the main frame so that the second way of closing starts from the same state as
        // the first.
        for (CMDIChildWnd* child : main->GetChildFrames()) child->close();
        RunQueue();
        ASSERT_TRUE(main->GetChildFrames().empty()) << way.how;
    }
}

// A data window opened while the program started kept the keyboard on its frame:
// the arrow keys moved nothing until the user clicked into the list.
TEST_F(ClassLibraryTest, AnActivatedChildFrameHandsTheKeyboardToItsView) {
    CDocument* document = Open();
    ASSERT_NE(document, nullptr);
    CView* view = document->GetViews().front();
    // The MDI area gives the focus to the frame itself when its client takes no
    // focus of its own, as a view that passes the keyboard on to its list does.
    view->setFocusPolicy(Qt::NoFocus);
    // Drops any focus gained on opening, so that activating the window is what has to bring the
    // keyboard to the view.
    view->clearFocus();
    ASSERT_TRUE(ShowActive(main));
    RunQueue();
    QWidget* focus = QApplication::focusWidget();
    // The view itself or a widget inside it may hold the focus. Both are tested because
    // isAncestorOf does not count a widget as its own ancestor.
    EXPECT_TRUE(focus == view || (focus && view->isAncestorOf(focus)))
        << (focus ? focus->metaObject()->className() : "no focus");
}

TEST_F(ClassLibraryTest, PreTranslateSeesKeysFromTheFocusWindowUpToTheApplication) {
    // A Qt widget that is a window of the library as well, so it takes part in the walk that
    // offers a key message to the windows around the focus.
    struct Translating : QWidget, CWnd {
        std::vector<std::string>* log;
        std::string name;
        bool swallow = false;
        QWidget* GetWidget() override { return this; }
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override { return CWnd::WindowProc(m, w, l); }
        bool PreTranslateMessage(MSG* m) override {
            // Other messages pass through here too; logging key presses alone keeps the expected
            // lists exact.
            if (m->message == WM_KEYDOWN) log->push_back(name);
            return swallow && m->message == WM_KEYDOWN;
        }
    };
    std::vector<std::string> log;
    Translating outer;
    outer.log = &log;
    outer.name = "outer";
    auto* inner = new Translating;
    // The nesting is edit in inner in outer, and Qt's parents delete it all with outer. The log is
    // declared before outer, so it outlives the windows that write to it.
    inner->setParent(&outer);
    inner->log = &log;
    inner->name = "inner";
    auto* edit = new QLineEdit(inner);
    ASSERT_TRUE(ShowActive(&outer));
    edit->setFocus();
    RunQueue();
    // Nobody swallows the first key: inner is asked, then outer, and the edit receives "a".
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(edit, &a);
    EXPECT_EQ(log, (std::vector<std::string>{"inner", "outer"}));
    EXPECT_EQ(edit->text(), "a");
    // From here inner answers true, which must stop the walk before outer and keep "b" out of the
    // edit.
    inner->swallow = true;
    log.clear();
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QApplication::sendEvent(edit, &b);
    EXPECT_EQ(log, (std::vector<std::string>{"inner"}));
    EXPECT_EQ(edit->text(), "a") << "a swallowed key never reaches the edit";
}

// Describes a page with a single edit field. The caption is also the prefix of the page's log
// entries, so each page needs its own.
DialogTemplate PageTemplate(const char* caption, int editId) {
    DialogTemplate t;
    t.style = WS_CHILD | DS_SETFONT;
    t.cx = 120;
    t.cy = 60;
    t.caption = caption;
    DialogControl edit;
    edit.id = editId;
    edit.class_name = "EDIT";
    edit.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER;
    edit.x = 5;
    edit.y = 5;
    edit.cx = 80;
    edit.cy = 12;
    t.controls.push_back(edit);
    return t;
}

// Writes each call as the caption and a word, such as "General init", into a log shared by all
// pages, so the order across pages can be checked. With allowLeave false the page refuses to be
// left.
class RecordingPage : public CPropertyPage {
public:
    RecordingPage(const DialogTemplate& t, std::vector<std::string>* log) : CPropertyPage(t), log_(log) {}
    bool OnInitDialog() override { log_->push_back(GetCaption() + " init"); return true; }
    bool OnSetActive() override { log_->push_back(GetCaption() + " active"); return true; }
    bool OnKillActive() override { log_->push_back(GetCaption() + " kill"); return allowLeave; }
    void OnOK() override { log_->push_back(GetCaption() + " ok"); }
    bool allowLeave = true;

private:
    std::vector<std::string>* log_;
};

TEST(PropertySheet, PagesAreBuiltWhenShownAndOkAsksEachBuiltPage) {
    std::vector<std::string> log;
    CPropertySheet sheet("Preferences");
    RecordingPage general(PageTemplate("General", 101), &log);
    RecordingPage colours(PageTemplate("Colours", 102), &log);
    RecordingPage sounds(PageTemplate("Sounds", 103), &log);
    sheet.AddPage(&general);
    sheet.AddPage(&colours);
    sheet.AddPage(&sounds);
    // Runs inside the modal loop once DoModal has started. The captured references stay valid
    // because DoModal returns before they go out of scope.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(log, (std::vector<std::string>{"General init", "General active"}));
        // OnKillActive now answers false, so the sheet must drop the page change and stay at index
        // 0.
        general.allowLeave = false;
        sheet.SetActivePage(1);
        EXPECT_EQ(sheet.GetActiveIndex(), 0) << "a page that refuses to be left stays";
        general.allowLeave = true;
        sheet.SetActivePage(1);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_TRUE(colours.GetDlgItem(102));
        // Drops the entries from building and switching pages, leaving those of the OK button.
        log.clear();
        // OK first asks the active page whether it may be left, then calls OnOK on the built pages
        // in the order they were added: Colours kill, General ok, Colours ok.
        SendCommand(HWND(&sheet), IDOK, BN_CLICKED, HWND());
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(log, (std::vector<std::string>{"Colours kill", "General ok", "Colours ok"}))
        << "the never shown page is neither built nor asked";
    EXPECT_FALSE(sounds.IsBuilt());
}

// The close box of a sheet did nothing: the window's close came back as WM_CLOSE
// and closed the window again, which Qt ignores while it is closing.
TEST(PropertySheet, TheCloseBoxIsCancelAndAsksNoPage) {
    std::vector<std::string> log;
    CPropertySheet sheet("Preferences");
    RecordingPage general(PageTemplate("General", 101), &log);
    sheet.AddPage(&general);
    QTimer::singleShot(0, [&] {
        // Showing the sheet has logged "init" and "active"; from here an entry can come only from
        // closing.
        log.clear();
        sheet.close();
        // If close did not end the run, this does, so the test fails with IDABORT instead of
        // hanging.
        if (!sheet.isEnded()) sheet.EndDialog(IDABORT);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The message is evaluated only when the check fails, and the log then has an entry, so
    // front() is not called on an empty log.
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST(Dialog, InitialisesFromItsTemplateAndEndsThroughOnOk) {
    struct Answering : CDialog {
        using CDialog::CDialog;
        bool initialised = false;
        bool OnInitDialog() override {
            // Tells whether the controls exist by the time OnInitDialog runs, which code that
            // fills in fields there depends on.
            initialised = GetDlgItem(101).widget() != nullptr;
            return true;
        }
    };
    Answering dialog(PageTemplate("Ask", 101));
    QTimer::singleShot(0, [&] {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &enter);  // no default button: IDOK
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.initialised);
    // No template has this id, so there is no dialog to run and DoModal must return -1 instead of
    // waiting.
    CDialog missing(999999);
    EXPECT_EQ(missing.DoModal(), -1);
}

TEST(Splitter, PanesSitAtTheirPlaces) {
    CSplitterWnd splitter;
    ASSERT_TRUE(splitter.CreateStatic(nullptr, 1, 2));
    // One row of two panes is accepted above; a grid of two rows and two columns must be refused.
    EXPECT_FALSE(CSplitterWnd().CreateStatic(nullptr, 2, 2));
    auto* left = new TestView;
    auto* right = new TestView;
    // Row and column come first, then the pane and its size. Asking for row 1 in this splitter of
    // one row gives null.
    EXPECT_TRUE(splitter.SetPane(0, 0, left, 100));
    EXPECT_TRUE(splitter.SetPane(0, 1, right, 200));
    EXPECT_EQ(splitter.GetPane(0, 1), right);
    EXPECT_EQ(splitter.GetPane(1, 0), nullptr);
}

// A child window closes with Ctrl+F4 from its own menu; Ctrl+W is left to the
// program's commands (the desktop's close key would otherwise close the window).
TEST(MdiChildTest, CtrlWIsNoneOfTheChildWindowsOwnKeys) {
    CMDIChildWnd child;
    ASSERT_NE(child.systemMenu(), nullptr);
    // Gathered over the whole menu: no action may carry Ctrl+W, while Ctrl+F4 has to be on at
    // least one of them.
    bool closes = false;
    for (QAction* action : child.systemMenu()->actions()) {
        EXPECT_FALSE(action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W))) << action->text().toStdString();
        closes = closes || action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4));
    }
    EXPECT_TRUE(closes);
}

}  // namespace
