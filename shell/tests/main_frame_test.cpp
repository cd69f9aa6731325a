// The main frame: its bars and timer, the accelerator table it translates with,
// and the closing of the program.

#include "shell/tests/shell_fixture.h"

#include "core/fields/field_seams.h"
#include "core/main_timer_tick.h"
#include "platform/ui/control_bars.h"
#include "platform/ui/menus.h"
#include "platform/ui/window_messages.h"
#include "shell/frame_messages.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

namespace {

// Records every command the frame dispatches, so that key tests can check which command a key
// stood for.
class MainFrameTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // Answering false does not keep a command from being carried out: the exit commands still
    // close the frame in TheExitCommandsCloseTheProgram.
    Seams().dispatchCommand = [this](CMainFrame&, UINT command, LPARAM) {
      commands_.push_back(command);
      return false;
    };
  }
  std::vector<UINT> commands_;
};

TEST_F(MainFrameTest, ExistsWithItsStatusBarBarsAndTimer) {
  QPointer<QToolBar> standard;
  // Runs inside Start, so the bar exists by the time the frame is returned. AddBar files it under
  // 360, the number that Bar(360) looks up below.
  Seams().createBars = [&](CMainFrame& frame) {
    standard = new QToolBar("Standard", &frame);
    frame.addToolBar(standard);
    frame.AddBar(360, standard);
    return true;
  };
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  ASSERT_NE(frame->StatusBar(), nullptr);
  EXPECT_EQ(frame->Bar(kStatusBarId), frame->StatusBar());
  EXPECT_EQ(GetDlgCtrlID(HWND(frame->StatusBar())), kStatusBarId);
  // Stops here if there are fewer than two panes, since the next checks read panes 0 and 1. The
  // count is a minimum because the date and time panes are optional.
  ASSERT_GE(frame->StatusBar()->GetCount(), 2);
  EXPECT_EQ(frame->StatusBar()->GetItemID(0), 0u) << "the message pane first";
  EXPECT_EQ(frame->StatusBar()->GetItemID(1), 34219u) << "then the user pane (the date and time follow when shown)";
  EXPECT_EQ(frame->Bar(360), standard.data());
  EXPECT_EQ(frame->TimerId(), 1u);
}

// Regression: only the frame took the program's icon, so a web-page button with
// its default picture, which shows the program's, was drawn blank.
TEST_F(MainFrameTest, TheProgramsIconIsTheApplicationsToo) {
  // The application's icon is shared by all tests of the process; clearing it makes sure that this
  // start sets it and not an earlier one.
  QGuiApplication::setWindowIcon(QIcon());
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  EXPECT_FALSE(frame->windowIcon().isNull());
  EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
}

TEST_F(MainFrameTest, WithoutAStoredPlacementCoversTheScreenWidthAndTwoThirdsAndOpensMaximised) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(frame->SavedShowState(), SW_SHOWMAXIMIZED);
  // The frame opens maximised, so the rectangle it would return to is checked and not its present
  // size.
  EXPECT_EQ(frame->normalGeometry().width(), screen.width());
  // Multiplying first and then dividing drops only the final fraction: a screen 800 high gives
  // 1600 / 3 = 533.
  EXPECT_EQ(frame->normalGeometry().height(), screen.height() * 2 / 3);
}

TEST_F(MainFrameTest, TheFramesTimerDrivesTheProgramsTickAndItsBarRepaints) {
  // Fault guarded: the frame ran a tick of its own and the program's periodic work
  // (bar repaints, tool windows, tips, alarms) never ran.
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  int repaints = 0;
  // Counts the repaint messages that reach the frame. Pump runs before each check so that a posted
  // message has had its chance to arrive.
  frame->MapMessage(WM_REPAINT_BARS, [&](WPARAM, LPARAM) -> LRESULT { return ++repaints; });
  // The timer state is shared by the whole program, so it is reset before the test sets its own
  // starting values.
  MainTimer() = MainTimerState{};
  MainTimer().tickCount = 1;
  MainTimer().barRepaintRequest = 1;
  // Seven ticks leave the request standing and repaint nothing; the eighth sends one repaint and
  // clears the request.
  for (unsigned tick = 1; tick <= 7; ++tick) Seams().mainTimerTick(*frame, tick);
  Pump();
  EXPECT_EQ(repaints, 0);
  EXPECT_EQ(MainTimer().barRepaintRequest, 1);
  Seams().mainTimerTick(*frame, 8);
  Pump();
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(MainTimer().barRepaintRequest, 0);
  // The frame learns of an opened folder from the tick: FolderSeen follows FolderIsOpen on the
  // next one.
  FolderIsOpen = 1;
  Seams().mainTimerTick(*frame, 9);
  EXPECT_EQ(frame->FolderSeen(), 1);
}

// ---- Accelerator tables --------------------------------------------------------------

struct AcceleratorCase {
  const char* what;
  bool folderOpen;
  bool activeChild;
  // Matters only together with activeChild, because the view handed out is the one created for
  // that child.
  bool childHasView;
  bool preview;
  bool library;
  AcceleratorChoice expected;
};
// The case's description, not its bytes, in the test's listing.
void PrintTo(const AcceleratorCase& c, std::ostream* out) { *out << c.what; }

class AcceleratorChoiceTest : public MainFrameTest, public ::testing::WithParamInterface<AcceleratorCase> {};

// Checks the choice twice: by asking the frame which table it would use, and by sending a real key
// that only one of the tables holds. The second check fails if the frame names one table but
// translates with another.
TEST_P(AcceleratorChoiceTest, FollowsTheProgramsState) {
  const AcceleratorCase& c = GetParam();
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  QWidget* view = nullptr;
  if (c.activeChild) {
    view = new QWidget;
    QMdiSubWindow* child = frame->MdiClient()->addSubWindow(view);
    child->show();
    // Activated explicitly, so the test does not depend on showing the child to make it the active
    // one.
    frame->MdiClient()->setActiveSubWindow(child);
  }
  Seams().activeViewOfFrame = [&](QWidget* child) -> QWidget* { return c.childHasView && child ? view : nullptr; };
  Seams().printPreviewActive = [&] { return c.preview; };
  FolderIsOpen = c.folderOpen;
  frame->SetLibraryOpen(c.library);
  EXPECT_EQ(frame->ChooseAcceleratorTable(), c.expected) << c.what;

  // F5 is bound in the data windows' table only.
  MSG f5{HWND(frame), WM_KEYDOWN, VK_F5, 0};
  // Drops whatever was dispatched during the start, so only the command of F5 can be in the list.
  commands_.clear();
  const bool consumed = frame->PreTranslateMessage(&f5);
  EXPECT_EQ(consumed, c.expected == AcceleratorChoice::kCrvAccTable) << c.what;
  if (consumed) {
    EXPECT_EQ(commands_, std::vector<UINT>{10334}) << c.what;
  }
}

// Print preview and the company library override everything else, as the library without a folder
// shows by giving the empty table and not the initial one. Without them the data windows' table
// needs all three of an open folder, an active child and a view in it; if one is missing, the
// initial table is used.
INSTANTIATE_TEST_SUITE_P(
    States, AcceleratorChoiceTest,
    ::testing::Values(
        AcceleratorCase{"no folder", false, false, false, false, false, AcceleratorChoice::kInitAccTable},
        AcceleratorCase{"folder without a data window", true, false, false, false, false,
                        AcceleratorChoice::kInitAccTable},
        AcceleratorCase{"no folder with a data window", false, true, true, false, false,
                        AcceleratorChoice::kInitAccTable},
        AcceleratorCase{"data window without a view", true, true, false, false, false,
                        AcceleratorChoice::kInitAccTable},
        AcceleratorCase{"folder and an active view", true, true, true, false, false, AcceleratorChoice::kCrvAccTable},
        AcceleratorCase{"print preview", true, true, true, true, false, AcceleratorChoice::kEmptyAccTable},
        AcceleratorCase{"company library", true, true, true, false, true, AcceleratorChoice::kEmptyAccTable},
        AcceleratorCase{"library without a folder", false, false, false, false, true,
                        AcceleratorChoice::kEmptyAccTable}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in the name of a parameterised
      // test, so "print preview" becomes "print_preview". Descriptions must still differ after
      // this replacement, because duplicate names are rejected.
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(MainFrameTest, FrameTableActsAfterTheChosenOneAndDialogKeysStayTheDialogs) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  // F6 is the frame's own key (next pane), in no table of the resource module.
  MSG f6{HWND(frame), WM_KEYDOWN, VK_F6, 0};
  EXPECT_TRUE(frame->PreTranslateMessage(&f6));
  EXPECT_EQ(commands_, std::vector<UINT>{57680});

  // A key of a dialog box owned by the frame is never taken for the frame's.
  QWidget dialog(frame, Qt::Dialog);
  // The same key as before, this time addressed to the dialog, so only the target window makes the
  // difference. It must be left untranslated for the dialog to receive it.
  MSG inDialog{HWND(&dialog), WM_KEYDOWN, VK_F6, 0};
  commands_.clear();
  EXPECT_FALSE(frame->PreTranslateMessage(&inDialog));
  EXPECT_TRUE(commands_.empty());
}

TEST_F(MainFrameTest, CompanyLibraryTakesItsKeysEvenWhenItsTreeIsGone) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  QWidget tree;
  std::vector<std::pair<WPARAM, LPARAM>> sent;
  // Stands in for the library's tree and notes only message 1040, which is how the frame passes a
  // key on to it.
  SubclassWindow(HWND(&tree), [&](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
    if (message == 1040) sent.emplace_back(w, l);
    return 0;
  });
  frame->SetLibraryOpen(true, &tree);
  MSG apps{HWND(frame), WM_KEYDOWN, 0x5D, 0};
  EXPECT_TRUE(frame->PreTranslateMessage(&apps));
  EXPECT_EQ(sent, (std::vector<std::pair<WPARAM, LPARAM>>{{2, 91163}}));
  // The key is consumed but nothing is sent to the tree: the count stays at the one message from
  // the key before.
  MSG f10Up{HWND(frame), WM_SYSKEYUP, VK_F10, 0};
  EXPECT_TRUE(frame->PreTranslateMessage(&f10Up)) << "F10 without Shift is swallowed";
  EXPECT_EQ(sent.size(), 1u);
  // The library stays open but has no tree to notify; the key must still be consumed so that it
  // does not act on the frame.
  frame->SetLibraryOpen(true, nullptr);
  EXPECT_TRUE(frame->PreTranslateMessage(&apps));
}

// ---- Closing ---------------------------------------------------------------------------

TEST_F(MainFrameTest, ClosingDestroysTheFrameThenTheApplicationReleasesInOrder) {
  // Each release step writes its name here, so one comparison checks both which steps ran and in
  // which order.
  std::vector<std::string> log;
  Seams().closeHelp = [&] { log.push_back("help"); };
  Seams().stopMacroRecorder = [&](int a, int b) { log.push_back("macro " + std::to_string(a) + std::to_string(b)); };
  Seams().dbTerminate = [&] { log.push_back("dbase"); };
  Seams().shutdownTelephony = [&] { log.push_back("telephony"); };
  Seams().shutdownOleDocuments = [&] { log.push_back("oledocs"); };
  Seams().unregisterMailTask = [&] { log.push_back("mail task"); };
  Seams().freePrintJob = [&] { log.push_back("print job"); };
  Seams().freeMailingAddressLines = [&] { log.push_back("address lines"); };
  Seams().releaseOpportunitySetupFields = [&] { log.push_back("opportunity fields"); };
  // Reads a text while the row buffer is being freed. A non-empty answer proves that the text
  // store is still open at that point.
  Seams().freeEntryRowBuffer = [&] {
    log.push_back(std::string("row buffer, texts ") + (GetText(4462)[0] ? "open" : "closed"));
  };
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  QPointer<CMainFrame> watch(frame);
  // Watches the data window through a QPointer, which turns null when the widget is deleted.
  QPointer<QWidget> child = frame->MdiClient()->addSubWindow(new QWidget);

  SendMessage(HWND(frame), WM_CLOSE);
  Pump();
  EXPECT_TRUE(watch.isNull()) << "the frame is gone";
  EXPECT_TRUE(child.isNull()) << "its data windows went first";
  EXPECT_FALSE(MainFrameWindow);
  EXPECT_FALSE(MdiClientWindow);
  EXPECT_EQ(app_->ClientListMenu(), nullptr) << "the data-window menu goes with the frame";
  // Closing the frame runs only these four steps; the remaining ones wait for ExitInstance.
  EXPECT_EQ(log, (std::vector<std::string>{"help", "macro 11", "dbase", "telephony"}));

  // The log is not cleared, so the second comparison also shows that ExitInstance does not repeat
  // a step already done when the frame closed.
  app_->ExitInstance();
  EXPECT_EQ(log, (std::vector<std::string>{"help", "macro 11", "dbase", "telephony", "oledocs", "mail task",
                                           "print job", "address lines", "opportunity fields",
                                           "row buffer, texts open"}));
  // After the exit the same text number gives an empty string, so the store was closed after the
  // row buffer had been freed.
  EXPECT_STREQ(GetText(4462), "") << "the text store closes last";
}

TEST_F(MainFrameTest, TheExitCommandsCloseTheProgram) {
  for (const UINT command : {kExitCommand, ID_APP_EXIT}) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    QPointer<CMainFrame> watch(frame);
    SendMessage(HWND(frame), WM_COMMAND, command, 0);
    Pump();
    EXPECT_TRUE(watch.isNull()) << command;
    // Removes the closed application so that the next round can start a new one.
    app_.reset();
  }
}

// The program as a user runs it, in a process of its own: an exit command ends the
// process with code 0 after the application's exit wrote its settings.
// Fault guarded: the quit was cancelled by the hidden main frame, so the process
// never ended and nothing of the exit was saved.
TEST(ProgramExit, TheExitCommandsEndTheProcessWithTheSettingsSaved) {
  // Each word is handed to the child process through CRV_SHELL_CHILD, where StepTowardsExit picks
  // the way to leave by it.
  for (const char* how : {"menu", "keys", "command"}) {
    SCOPED_TRACE(how);
    QTemporaryDir registry;  // a new user's: empty
    ASSERT_TRUE(registry.isValid());
    QProcess program;
    // Starts from this process's own environment, so the child finds its libraries and settings as
    // the test does, and only the entries below differ.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("CRV_REGISTRY_DIR", registry.path());
    environment.insert("CRV_SHELL_CHILD", how);
    program.setProcessEnvironment(environment);
    // Starts this very test executable again. With CRV_SHELL_CHILD set, its main runs the program
    // and not the tests, so the child does not start children of its own.
    program.start(QCoreApplication::applicationFilePath(), {});
    // A cap against a hang, not a speed target.
    const bool ended = program.waitForFinished(60000);
    // A hung child is ended before the assertion leaves the test, so it does not run on.
    if (!ended) program.kill();
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    // Points this process at the child's registry folder to read what the child saved; the empty
    // string at the end of the round undoes it for later tests.
    SetRegistryFolder(registry.path());
    AppProfile profile;
    profile.SetRegistryKey("Corvantix Technologies", "Corvantix");
    // The folder was empty before the child ran, so "Yes" can only come from the child; had
    // nothing been saved, the default "(none)" would be returned.
    EXPECT_EQ(profile.GetString("Split Window", "Splitter Mode", "(none)"), "Yes");
    SetRegistryFolder(QString());
  }
}

struct ConversationCase {
  const char* what;
  // What the conversation window answers: 0 lets the program close, 1 refuses, and 2 leaves the
  // decision to the user.
  int alert;
  const char* text;
  int answer;          // the user's answer to a question
  bool closes;
  // Null means that no message box may appear at all.
  const char* shown;   // part of the box's text
};
void PrintTo(const ConversationCase& c, std::ostream* out) { *out << c.what; }

class CloseAlertTest : public MainFrameTest, public ::testing::WithParamInterface<ConversationCase> {};

// Closes the frame while a conversation window is open and checks both the outcome and the box
// shown to the user.
TEST_P(CloseAlertTest, ConversationsDecideWhetherTheProgramCloses) {
  const ConversationCase& c = GetParam();
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  auto* conversation = new QWidget(frame);
  // The frame recognises conversation windows by this class name, so a plain widget is enough
  // here. The second widget has another class name and must not be asked.
  SetClassName(HWND(conversation), "CRVWINServer");
  auto* other = new QWidget(frame);
  SetClassName(HWND(other), "SomethingElse");
  Seams().conversationCloseAlert = [&](HWND window) -> std::optional<ConversationCloseAlert> {
    EXPECT_EQ(window, HWND(conversation)) << "only conversation windows are asked";
    return ConversationCloseAlert{c.alert, c.text};
  };
  // Answers every message box in the user's place, so the close does not wait for input.
  answer_ = [&](const MessageBoxRequest&) { return c.answer; };
  QPointer<CMainFrame> watch(frame);
  SendMessage(HWND(frame), WM_CLOSE);
  Pump();
  EXPECT_EQ(watch.isNull(), c.closes) << c.what;
  if (c.shown) {
    EXPECT_NE(BoxTexts().find(c.shown), std::string::npos) << c.what << "\n" << BoxTexts();
  } else {
    EXPECT_TRUE(boxes_.empty()) << c.what << "\n" << BoxTexts();
  }
}

// With a refusal the user's answer has no effect: both of those cases answer OK and the frame
// stays open. Where the alert has no text of its own, the program's own wording must appear in the
// box.
INSTANTIATE_TEST_SUITE_P(
    Alerts, CloseAlertTest,
    ::testing::Values(
        ConversationCase{"no alert", 0, "", IDOK, true, nullptr},
        ConversationCase{"refuse with a text", 1, "Busy exporting", IDOK, false, "Busy exporting"},
        ConversationCase{"refuse without a text", 1, "", IDOK, false, "does not let it close"},
        ConversationCase{"ask and the user agrees", 2, "Unsaved report", IDOK, true, "Unsaved report"},
        ConversationCase{"ask and the user cancels", 2, "", IDCANCEL, false, "Close Corvantix anyway?"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

}  // namespace

namespace {

TEST_F(MainFrameTest, AStoredPlacementGivesTheRectangleAndOnlyMinimisedOrMaximisedStates) {
  struct Case {
    // The bottom edge comes before the right one, and both are edges, not sizes: 10,20,420,610
    // gives a width of 610 - 10 = 600 and a height of 420 - 20 = 400.
    const char* stored;  // show, left, top, bottom, right, flag 1, flag 2, client
    // Only 2 and 3 survive as show states. A stored 1 becomes 0, and the negative -3 is read as 3.
    int savedShow;
  };
  const Case cases[] = {{"-3,10,20,420,610,1,1,0", 3}, {"1,10,20,420,610,1,1,0", 0}, {"2,10,20,420,610,1,1,0", 2},
                        {"3,10,20,420,610,1,1,0", 3}};
  for (const Case& c : cases) {
    // The names of the registry key and value come from the text store, so it has to be open
    // before the placement can be written, which in turn must happen before Start reads it.
    ASSERT_EQ(OpenTextStore(), 0);
    HKEY key = nullptr;
    const std::string path = "SOFTWARE\\Corvantix Technologies\\Corvantix\\" + std::string(GetText(906));
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string name = GetText(908);
    // The size counts the terminating null, as the registry expects for a REG_SZ value.
    RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const unsigned char*>(c.stored),
                  static_cast<std::uint32_t>(std::strlen(c.stored) + 1));
    RegCloseKey(key);
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr) << BoxTexts();
    EXPECT_EQ(frame->SavedShowState(), c.savedShow) << c.stored;
    EXPECT_EQ(frame->normalGeometry(), QRect(10, 20, 600, 400)) << c.stored;
    // The running application is removed and its events are handled before the next placement is
    // stored, so each case is read by a fresh start.
    app_.reset();
    Pump();
  }
}

// Fault guarded: a right click on a tool bar showed Qt's own list of bars (after
// the frame's tool-bar menu) instead of the frame's tool-bar menu alone.
TEST_F(MainFrameTest, ARightClickOnABarShowsTheFramesBarMenuAndNeverQtsOwn) {
  QPointer<QToolBar> standard, viewBar;
  QToolButton* button = nullptr;
  Seams().createBars = [&](CMainFrame& frame) {
    // Two bars are made to tell the cases apart: 360 gets the frame's tool-bar menu, while 183,
    // the view bar, must not. The button checks that a click on a bar's child is reported for the
    // bar itself.
    standard = new QToolBar("Standard", &frame);
    button = new QToolButton(standard);
    standard->addWidget(button);
    frame.addToolBar(standard);
    frame.AddBar(360, standard);
    viewBar = new QToolBar("View", &frame);
    frame.addToolBar(viewBar);
    frame.AddBar(183, viewBar);
    return true;
  };
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  std::vector<QWidget*> menus;
  // Records the bar and shows nothing, so any pop-up found after the click did not come from the
  // frame's tool-bar menu.
  Seams().showBarContextMenu = [&menus](CMainFrame&, QWidget* bar) { menus.push_back(bar); };
  // The status bar and the workspace answer with menus of their own.
  const PopupMenuAnswerSink previous = SetPopupMenuAnswerSink([](QMenu*) -> UINT { return 0; });
  frame->show();
  Pump();
  // The table is built after Start because the bars exist only once createBars has run.
  const struct {
    const char* what;
    QWidget* target;
    QWidget* menuFor;  // null: no tool-bar menu
  } cases[] = {
      {"the bar", standard, standard},
      {"a button of the bar", button, standard},
      {"the view bar, which has its own menu", viewBar, nullptr},
      {"the status bar", frame->StatusBar(), nullptr},
      {"the workspace", frame->MdiClient(), nullptr},
  };
  for (const auto& c : cases) {
    menus.clear();
    ASSERT_NE(c.target, nullptr) << c.what;
    const QPoint at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, c.target->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    // The press is sent before the context-menu event, as on a real click, so a menu opened by
    // both of them would be recorded twice and fail the comparison.
    QApplication::sendEvent(c.target, &press);
    // The window system follows a right press with the context-menu event.
    QContextMenuEvent context(QContextMenuEvent::Mouse, at, c.target->mapToGlobal(at));
    QApplication::sendEvent(c.target, &context);
    // An open pop-up is closed before the check, so a failure in one case does not leave a menu
    // standing in the way of the next.
    QWidget* popup = QApplication::activePopupWidget();
    if (popup) popup->close();
    EXPECT_EQ(popup, nullptr) << c.what << ": a menu of Qt's own";
    EXPECT_EQ(menus, c.menuFor ? std::vector<QWidget*>{c.menuFor} : std::vector<QWidget*>{}) << c.what;
  }
  // The sink is set for the whole process, so the earlier one is put back for the tests that
  // follow.
  SetPopupMenuAnswerSink(previous);
}

// Fault guarded: started without a folder, the main window did not take the
// keyboard (Alt+F did nothing) until the user clicked into it, where no window
// manager activates a newly shown window.
TEST_F(MainFrameTest, TheFrameTakesTheKeyboardWhenTheStartUpEnds) {
  QWidget elsewhere;  // the window the window system left active
  // Takes the place of the start-up's last step: it first gives the activation to another window,
  // then runs the frame's own step, which has to win it back.
  Seams().deferredStartup = [&elsewhere](CMainFrame& frame) {
    elsewhere.show();
    elsewhere.activateWindow();
    // Activation reaches the application as an event, so the events must be handled before the
    // active window is checked.
    QCoreApplication::processEvents();
    // Makes sure that the frame is not active beforehand; otherwise the final check would pass
    // without the frame doing anything.
    ASSERT_EQ(QApplication::activeWindow(), &elsewhere);
    frame.OnDeferredStartup();
  };
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  Pump();
  EXPECT_EQ(QApplication::activeWindow(), frame);
}

// Fault guarded: a dialog's field prompt stayed in the status line after the
// dialog had closed.
TEST_F(MainFrameTest, ADialogsPromptLeavesTheStatusLineWithTheDialog) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  // The text the message pane shows at rest, read after Start. Each way of closing the dialog must
  // bring it back.
  const std::string idle = GetText(ReadyTextNumber);
  const struct {
    const char* how;
    std::function<void(QDialog*)> close;
  } cases[] = {
      {"confirmed", [](QDialog* d) { d->accept(); }},
      {"cancelled", [](QDialog* d) { d->reject(); }},
      {"hidden", [](QDialog* d) { d->hide(); }},
      {"destroyed", [](QDialog* d) { delete d; }},
  };
  for (const auto& c : cases) {
    auto* dialog = new QDialog(frame);
    dialog->setModal(true);
    dialog->show();
    Pump();
    // The prompt must really be in the pane before the dialog closes, or its absence afterwards
    // would prove nothing.
    ASSERT_TRUE(ShowFieldStatusText("Enter the last name.")) << c.how;
    ASSERT_EQ(frame->StatusPaneText(0), "Enter the last name.") << c.how;
    // Accepting, rejecting or hiding leaves the dialog object alive, while the last case deletes
    // it. The QPointer is null in that case, which makes the delete at the end of the round
    // harmless.
    QPointer<QDialog> left(dialog);
    c.close(dialog);
    Pump();
    EXPECT_EQ(frame->StatusPaneText(0), idle) << c.how;
    delete left.data();
  }
  // What the program itself shows outside a dialog stays.
  frame->SetStatusPaneText(0, "Searching...");
  // This dialog sets no prompt, so closing it must not reset a text that was put in the pane by
  // other means.
  auto dialog = std::make_unique<QDialog>(frame);
  dialog->show();
  dialog->hide();
  EXPECT_EQ(frame->StatusPaneText(0), "Searching...");
}

}  // namespace
