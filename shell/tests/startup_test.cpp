// The start of the program: its steps in their order, the steps that end it, and
// the state it leaves behind.

#include "shell/tests/shell_fixture.h"

#include "core/main_frame_seams.h"
#include "platform/ui/control_bars.h"
#include "shell/frame_messages.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <filesystem>
#include <ostream>

namespace {

class StartupTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    ShellSeams& s = Seams();
    // The comma operator logs first and then yields true, which is the answer the start gets. The
    // bars and factories seams below use the same form.
    s.initializeOle = [this] { return Log("ole"), true; };
    s.enableControlContainer = [this] { Log("controls"); };
    s.initMacroRecorder = [this](UINT message) { Log("macro " + std::to_string(message)); };
    // The text store must be open when the document layer is set up.
    s.initOleDocuments = [this] {
      // The document texts are read at the moment the seam runs, so the log line itself records
      // whether the store was open. An empty text 4462 means closed, as the ending tests also
      // check after the exit.
      Log(std::string("oledocs, texts ") + (GetText(4462)[0] ? "open" : "closed"));
      return true;
    };
    s.createDocumentTemplate = [this](int index, int resource) -> CDocTemplate* {
      // The null result does not stop the start: the order test sees all 15 templates logged
      // although each call returns null.
      Log("template " + std::to_string(index) + " " + std::to_string(resource));
      return nullptr;
    };
    s.registerWindowClass = [this](const WindowClassInfo& c) {
      // The name is logged before the result is decided, so the class that fails is still the last
      // "class " line in the log.
      Log(std::string("class ") + c.name);
      return failingClass_ != c.name;
    };
    s.dbInitialize = [this](int files, int mode) { Log("dbase " + std::to_string(files) + " " + std::to_string(mode)); };
    s.appendUserMenuEntries = [this](QMenu* menu) { Log(std::string("user entries") + (menu ? "" : " without menu")); };
    s.updateMailMenuItem = [this](QMenu*) { Log("mail item"); };
    s.createHookDrivers = [this] { Log("hooks"); };
    s.createBars = [this](CMainFrame&) { return Log("bars"), barsCreated_; };
    s.restoreBarState = [this](CMainFrame&, const char* section) { Log(std::string("bar state ") + section); };
    s.registerDropTarget = [this](HWND) { Log("drop target"); };
    s.registerOleMessageFilter = [this] { Log("message filter"); };
    s.registerAttachFactory = [this] { Log("attach factory"); };
    s.registerTypeLibrary = [this] { Log("type library"); };
    s.registerAllClassFactories = [this] { return Log("factories"), true; };
    s.deferredStartup = [this](CMainFrame& frame) {
      Log("deferred start-up");
      RunStandInDeferredStartup(frame);
    };
    s.shutdownOleDocuments = [this] { Log("exit oledocs"); };
  }

  void Log(const std::string& step) { log_.push_back(step); }

  // The steps logged, without the 15 template and 15 class lines.
  std::vector<std::string> MainSteps() const {
    std::vector<std::string> steps;
    // rfind with position 0 can match only at the very start, so this is a prefix test: "class
    // ListSelClass" is dropped, while "exit oledocs" is kept.
    for (const auto& step : log_)
      if (step.rfind("template ", 0) != 0 && step.rfind("class ", 0) != 0) steps.push_back(step);
    return steps;
  }
  // Keeps the order of the log, so front() and back() of the result are the first and last such
  // step. The trailing space in a prefix like "class " belongs to the match.
  std::vector<std::string> StepsStartingWith(const std::string& prefix) const {
    std::vector<std::string> steps;
    for (const auto& step : log_)
      if (step.rfind(prefix, 0) == 0) steps.push_back(step);
    return steps;
  }

  // Nothing here empties the log between starts, so a test that starts the program more than once
  // finds the steps of all its starts in one row.
  std::vector<std::string> log_;
  // Name of the one window class whose registration is to fail. While it is empty, no class named
  // in these tests matches and registration succeeds.
  std::string failingClass_;
  bool barsCreated_ = true;
};

TEST_F(StartupTest, RunsEveryStepInOrderAndPostsTheDeferredStartup) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();

  // The list is compared whole, so an extra step fails the test as well as a missing one.
  // "factories" and "attach factory" are absent because an ordinary start runs neither, and "exit
  // oledocs" because the program is still running.
  const std::vector<std::string> expected = {
      "ole",          "controls",   "macro 2046",     "oledocs, texts open",  "dbase 15 0",
      "user entries", "mail item",  "hooks",          "bars",                 "bar state Toolbars",
      "drop target",  "message filter", "type library", "deferred start-up",
  };
  EXPECT_EQ(MainSteps(), expected);
  // The creation order is not the order of the indexes: 12 comes after 2, and 11 between 7 and 8.
  // Templates 13 and 14 share resource 401, so the index is needed to tell them apart.
  EXPECT_EQ(StepsStartingWith("template "),
            (std::vector<std::string>{"template 0 147", "template 1 137", "template 2 138", "template 12 400",
                                      "template 3 139", "template 4 140", "template 5 141", "template 6 142",
                                      "template 7 144", "template 11 413", "template 8 135", "template 9 136",
                                      "template 10 143", "template 13 401", "template 14 401"}));
  const auto classes = StepsStartingWith("class ");
  ASSERT_EQ(classes.size(), 15u);
  EXPECT_EQ(classes.front(), "class ListSelClass");
  EXPECT_EQ(classes.back(), "class kvzCalChooseTime");
  // Template creation and class registration lie between the document layer and
  // the dBASE reader.
  const auto at = [&](const std::string& step) { return std::find(log_.begin(), log_.end(), step) - log_.begin(); };
  // A step that was never logged gets the index log_.size(), which makes a missing left-hand step
  // fail. The right-hand steps are covered by the exact checks above.
  EXPECT_LT(at("oledocs, texts open"), at("template 0 147"));
  EXPECT_LT(at("class kvzCalChooseTime"), at("dbase 15 0"));
  EXPECT_LT(at("template 14 401"), at("class ListSelClass"));
  EXPECT_TRUE(boxes_.empty()) << BoxTexts();
}

TEST_F(StartupTest, LeavesTheFrameShownWithItsMenuAndTheNoFolderNote) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(MainFrameWindow, HWND(frame));
  EXPECT_EQ(MdiClientWindow, HWND(frame->MdiClient()));
  EXPECT_EQ(GetMainFrameWindow(), HWND(frame));
  EXPECT_EQ(frame->windowTitle(), "Corvantix");
  // The frame must use the very menu object the application holds, not a copy. The menu bar is
  // then compared only by its number of entries.
  EXPECT_EQ(frame->frameMenu(), app_->InitMenu());
  EXPECT_EQ(frame->menuBar()->actions().size(), app_->InitMenu()->actions().size());
  ASSERT_NE(WindowMenuHandle, nullptr);
  EXPECT_EQ(WindowMenuHandle->title(), "&Window");
  EXPECT_EQ(SecondWindowMenu, nullptr);
  EXPECT_EQ(frame->StartupRunning(), 0);
  EXPECT_EQ(frame->StatusPaneText(0), "No Address Book folder is open.");
  EXPECT_FALSE(GetSplashWindow()) << "the deferred start-up closes the splash window";
}

TEST_F(StartupTest, WithAFolderOpenTheStatusLineShowsTheReadyText) {
  // Must be set before Start, since the status text is chosen while the program starts. With the
  // flag left alone, the test above gets the note about the missing folder.
  FolderIsOpen = 1;
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  EXPECT_EQ(frame->StatusPaneText(0), "Ready");
}

TEST_F(StartupTest, ExecutableTextsGiveTheProfileKeyAndTheModesTheirDefaults) {
  // Without this the splitter mode would come out as 0 whatever the settings say, as the test for
  // the missing split window shows.
  Seams().splitWindowBuilt = [] { return true; };
  ASSERT_NE(Start(), nullptr) << BoxTexts();
  EXPECT_EQ(app_->Profile().keyPath(), "Software\\Corvantix Technologies\\Corvantix");
  EXPECT_EQ(app_->IsSplitterMode(), 1);
  EXPECT_EQ(app_->IsTabWindowMode(), 1);
  EXPECT_EQ(app_->IsPersonalWindowMode(), 1);
  EXPECT_EQ(app_->StartupListChoice(), 0);
  EXPECT_EQ(app_->IdleStage(), 4);
  EXPECT_EQ(PlatformKind, 0);
  EXPECT_EQ(NewShellVersion, 1);
}

TEST_F(StartupTest, SplitterModeFollowsTheProfileAndIsWrittenBackAtExit) {
  // Only "No", in any mix of case, turns the mode off. A missing value or an unknown word counts
  // as on, and the exit writes the normal spelling: "no" gives mode 0 and is stored as "No",
  // "maybe" gives mode 1 and is stored as "Yes".
  struct Case {
    const char* stored;  // null: no value
    int mode;
    const char* written;
  };
  const Case cases[] = {
      {nullptr, 1, "Yes"}, {"No", 0, "No"}, {"no", 0, "No"}, {"NO", 0, "No"}, {"Yes", 1, "Yes"}, {"maybe", 1, "Yes"},
  };
  Seams().splitWindowBuilt = [] { return true; };
  for (const Case& c : cases) {
    AppProfile profile;
    profile.SetRegistryKey("Corvantix Technologies", "Corvantix");
    // Written even when the case wants no value, because the write creates the section's key.
    // RegOpenKeyEx below can then open it, and the value alone is deleted.
    profile.WriteString("Split Window", "Splitter Mode", c.stored ? c.stored : "");
    if (!c.stored) {
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, (profile.keyPath() + "\\Split Window").c_str(), 0, KEY_ALL_ACCESS,
                             &key),
                ERROR_SUCCESS);
      RegDeleteValue(key, "Splitter Mode");
      RegCloseKey(key);
    }
    ASSERT_NE(Start(), nullptr) << BoxTexts();
    EXPECT_EQ(app_->IsSplitterMode(), c.mode) << (c.stored ? c.stored : "(none)");
    // The setting is written back by ExitInstance, so it has to run before the profile is read
    // again.
    app_->ExitInstance();
    EXPECT_EQ(profile.GetString("Split Window", "Splitter Mode", "?"), c.written);
    // The old application goes, and its pending events are run, before the next case starts
    // another one.
    app_.reset();
    Pump();
  }
}

TEST_F(StartupTest, WithoutTheSplitWindowTheWindowsAreSeparateAndTheSettingIsKept) {
  // Fault guarded: the default setting opened a window that does not exist yet
  // instead of the Address Book, and a run without it must not lose the choice.
  Seams().splitWindowBuilt = [] { return false; };
  AppProfile profile;
  profile.SetRegistryKey("Corvantix Technologies", "Corvantix");
  profile.WriteString("Split Window", "Splitter Mode", "Yes");
  ASSERT_NE(Start(), nullptr) << BoxTexts();
  // Mode 0 would normally be written back as "No", as the table in the previous test shows. The
  // "Yes" expected after the exit proves that a mode forced by the missing window does not replace
  // the stored choice.
  EXPECT_EQ(app_->IsSplitterMode(), 0);
  app_->ExitInstance();
  EXPECT_EQ(profile.GetString("Split Window", "Splitter Mode", "?"), "Yes");
}

TEST_F(StartupTest, StartedForAutomationStaysHiddenAndRegistersNoTypeLibrary) {
  CMainFrame* frame = Start("/Automation");
  ASSERT_NE(frame, nullptr) << BoxTexts();
  EXPECT_EQ(app_->IsEmbedded(), 1);
  EXPECT_EQ(LayoutBelongsToUser, 0) << "its windows are the client's";
  EXPECT_FALSE(frame->isVisible());
  // The factories are registered in place of the type library, but the deferred start-up runs for
  // an automation client too.
  const auto steps = MainSteps();
  EXPECT_NE(std::find(steps.begin(), steps.end(), "factories"), steps.end());
  EXPECT_EQ(std::find(steps.begin(), steps.end(), "type library"), steps.end());
  EXPECT_EQ(std::find(steps.begin(), steps.end(), "attach factory"), steps.end());
  EXPECT_NE(std::find(steps.begin(), steps.end(), "deferred start-up"), steps.end());
}

TEST_F(StartupTest, WithoutAnAutomationServerTheSwitchStartsTheProgramForTheUser) {
  // The switch alone does not make the program embedded. When the factories report failure, the
  // start falls back to an ordinary one with a visible frame. This lambda replaces the logging
  // one, so "factories" is not in the log here.
  Seams().registerAllClassFactories = [] { return false; };
  CMainFrame* frame = Start("-Embedding");
  ASSERT_NE(frame, nullptr) << BoxTexts();
  EXPECT_EQ(app_->IsEmbedded(), 0);
  EXPECT_EQ(LayoutBelongsToUser, 1);
  EXPECT_TRUE(frame->isVisible());
}

TEST_F(StartupTest, ShowMinimisedWithoutActivationKeepsTheFrameHidden) {
  // The application is built directly because the show command is passed as its second argument.
  // The command line stays empty, so it is the show command that keeps the frame hidden.
  app_ = std::make_unique<CMainApp>(std::string(), SW_SHOWMINNOACTIVE);
  ASSERT_TRUE(app_->InitInstance()) << BoxTexts();
  EXPECT_FALSE(app_->Frame()->isVisible());
}

TEST_F(StartupTest, AttachFactoryOnlyWhenTheMachineKeySaysSo) {
  // An administrator's machine key with the value set.
  RegistryAdminCheck previous = SetRegistryAdminCheck([] { return true; });
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvantix Technologies\\Corvantix\\CurrentVersion\\Program",
                           0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // A REG_DWORD holds four bytes, hence the fixed-width type and the size 4 passed below.
  const std::uint32_t one = 1;
  RegSetValueEx(key, "AutomationAttachEnabled", 0, REG_DWORD, reinterpret_cast<const unsigned char*>(&one), 4);
  RegCloseKey(key);
  // The replaced check is in force only while the test writes the machine key. The start itself
  // runs with the previous one.
  SetRegistryAdminCheck(previous);

  ASSERT_NE(Start(), nullptr) << BoxTexts();
  const auto steps = MainSteps();
  const auto attach = std::find(steps.begin(), steps.end(), "attach factory");
  ASSERT_NE(attach, steps.end());
  EXPECT_LT(attach - steps.begin(), std::find(steps.begin(), steps.end(), "type library") - steps.begin());
}

// ---- Starts that end ---------------------------------------------------------------

struct EndingCase {
  // Also becomes the test's name once its spaces are replaced, so it must be unique and otherwise
  // hold only letters, digits or underscores.
  const char* what;
  std::vector<const char*> programFiles;  // copied from the build's program folder
  // The last step before "exit oledocs", which follows it in the log of a start that failed.
  std::string lastStep;                   // the last step that runs
  const char* box;                        // part of a message shown, or null
};
// The case's description, not its bytes, in the test's listing.
void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.what; }

class StartEndsTest : public StartupTest, public ::testing::WithParamInterface<EndingCase> {};

// Builds a program folder holding only the listed files and points the program at it before the
// application is made. RunProgram is used instead of Start because it also runs the exit and
// returns the exit code, 1 for a failed start.
TEST_P(StartEndsTest, EndsCleanlyWithoutAWindow) {
  const EndingCase& c = GetParam();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const char* file : c.programFiles)
    ASSERT_TRUE(QFile::copy(QDir(CRV_PROGRAM_DIR).filePath(file), QDir(folder.path()).filePath(file))) << file;
  SetProgramFolder(folder.path().toLocal8Bit().constData());

  app_ = std::make_unique<CMainApp>();
  EXPECT_EQ(app_->RunProgram(), 1);
  Pump();
  EXPECT_EQ(LiveMainFrames(), 0);
  EXPECT_FALSE(MainFrameWindow);
  EXPECT_EQ(app_->Frame(), nullptr);
  const auto steps = MainSteps();
  // Guards the index below: with fewer than two steps, size() - 2 would wrap round to a huge
  // unsigned number.
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps[steps.size() - 2], c.lastStep) << c.what;
  EXPECT_EQ(steps.back(), "exit oledocs") << "the application's exit runs after a failed start";
  EXPECT_STREQ(GetText(4462), "") << "the text store is closed";
  // A null box means only that the case makes no claim about messages, not that none may appear.
  if (c.box) {
    EXPECT_NE(BoxTexts().find(c.box), std::string::npos) << BoxTexts();
  }
}

// Each case lacks a different file, yet all stop after "macro 2046", so the files are needed
// before the document layer is set up. For the empty folder the log is ole, controls, macro 2046,
// exit oledocs, and the last but one is the expected step.
INSTANTIATE_TEST_SUITE_P(
    MissingFiles, StartEndsTest,
    ::testing::Values(
        EndingCase{"nothing in the program folder", {}, "macro 2046", nullptr},
        EndingCase{"no message file", {"KVSTR32.res", "KVRES32.res"}, "macro 2046", "CRVMSG.001"},
        EndingCase{"no resource module", {"KVSTR32.res", "CRVMSG.001"}, "macro 2046", nullptr},
        EndingCase{"no error file", {"KVSTR32.res", "KVRES32.res", "CRVMSG.001"}, "macro 2046", "CRVERR.001"}),
    [](const auto& info) {
      // GoogleTest accepts no spaces in a parameter name, so "no error file" becomes
      // "no_error_file".
      std::string name = info.param.what;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// The program itself, started from a folder that lacks a module, as a user would
// start it from a terminal: no box can have a text, so standard error names the file.
TEST(ProgramStart, AModuleThatCannotBeLoadedIsNamedOnStandardError) {
  struct Case {
    std::vector<const char*> programFiles;  // copied beside the executable
    const char* missing;
  };
  // The first folder holds the executable alone. The second has enough to get past the first
  // module, so the error must name KVRES32.res instead.
  const Case cases[] = {{{}, "KVSTR32.res"}, {{"KVSTR32.res", "CRVMSG.001"}, "KVRES32.res"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    QTemporaryDir folder;
    QTemporaryDir registry;
    ASSERT_TRUE(folder.isValid() && registry.isValid());
    std::vector<const char*> files = c.programFiles;
    files.push_back("crvwin");
    for (const char* file : files)
      ASSERT_TRUE(QFile::copy(QDir(CRV_PROGRAM_DIR).filePath(file), QDir(folder.path()).filePath(file))) << file;

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets Qt run without a display. The environment must be set before start(), as the child
    // takes it over when it is launched.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("CRV_REGISTRY_DIR", registry.path());
    program.setProcessEnvironment(environment);
    program.start(QDir(folder.path()).filePath("crvwin"), {});
    // A cap against a hang, not a speed target.
    ASSERT_TRUE(program.waitForFinished(120000)) << program.errorString().toStdString();
    // A refused start has to be an orderly exit with a nonzero code; a crash would show up here as
    // CrashExit.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    // canonicalPath resolves symbolic links, since the temporary folder may be reached through one
    // and the message is expected to give the resolved path. Passing both values to one arg call
    // keeps a percent sign in the path from being taken for a place marker.
    const QString expected = QStringLiteral("%1 could not be loaded from the folder %2/")
                                 .arg(QString::fromLatin1(c.missing), QDir(folder.path()).canonicalPath());
    EXPECT_TRUE(errors.contains(expected)) << errors.toStdString();
  }
}

TEST_F(StartupTest, OleThatCannotStartShowsItsBoxAndEnds) {
  Seams().initializeOle = [this] { return Log("ole"), false; };
  app_ = std::make_unique<CMainApp>();
  EXPECT_EQ(app_->RunProgram(), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Failed to initialize OLE libraries.");
  EXPECT_EQ(boxes_[0].caption, "Corvantix (OLE Automation)");
  EXPECT_EQ(boxes_[0].style & MB_ICONMASK, MB_ICONWARNING);
  // Nothing after the first step runs, not even "controls", but the exit of the document layer
  // does, although that layer was never set up.
  EXPECT_EQ(MainSteps(), (std::vector<std::string>{"ole", "exit oledocs"}));
}

TEST_F(StartupTest, AWindowClassThatCannotBeRegisteredEndsTheStartAtOnce) {
  // Registration stops at this class: it is the last one logged, and the dBASE reader that follows
  // the classes is never reached.
  failingClass_ = "MonthCalClass";
  app_ = std::make_unique<CMainApp>();
  EXPECT_EQ(app_->RunProgram(), 1);
  EXPECT_EQ(StepsStartingWith("class ").back(), "class MonthCalClass");
  EXPECT_EQ(StepsStartingWith("dbase").size(), 0u);
  ASSERT_EQ(boxes_.size(), 1u) << BoxTexts();
  EXPECT_NE(boxes_[0].text.find("MonthCalClass"), std::string::npos);
  EXPECT_EQ(boxes_[0].style & MB_SYSTEMMODAL, MB_SYSTEMMODAL);
  EXPECT_EQ(LiveMainFrames(), 0);
}

TEST_F(StartupTest, BarsThatCannotBeCreatedEndTheStartWithoutAWindow) {
  barsCreated_ = false;
  app_ = std::make_unique<CMainApp>();
  EXPECT_EQ(app_->RunProgram(), 1);
  // Pending events are run first, so that the count of live frames and the window handles are read
  // after any clean-up still waiting in the queue.
  Pump();
  EXPECT_EQ(LiveMainFrames(), 0);
  EXPECT_FALSE(MainFrameWindow);
  EXPECT_FALSE(GetSplashWindow());
}

TEST_F(StartupTest, ACommandLineFolderThatCannotBeMadeEndsTheStart) {
  QTemporaryDir folder;
  const std::string blocker = folder.path().toStdString() + "/file";
  QFile file(QString::fromStdString(blocker));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // A folder below a plain file can never be made.
  app_ = std::make_unique<CMainApp>("/P:" + blocker + "/sub");
  EXPECT_EQ(app_->RunProgram(), 1);
  Pump();
  EXPECT_EQ(LiveMainFrames(), 0);
  EXPECT_EQ(LayoutSavingEnabled, 0);
  // This is a global that the failed start leaves at 0. It is put back so that later tests in the
  // same process do not run with layout saving off.
  LayoutSavingEnabled = 1;
}

}  // namespace

namespace {

// Fault guarded: a settings folder that could not be written was ignored in silence.
TEST_F(StartupTest, ASettingsFolderThatCannotBeWrittenIsToldOnceAtTheStart) {
  const QString file = QDir(registryFolder_.path()).filePath("settings-file");
  QFile blocker(file);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The registry folder now names a plain file, so no settings can be created below it. It has to
  // be set before Start, which is when the problem is found and told.
  SetRegistryFolder(file);
  ASSERT_NE(Start(), nullptr) << "the program runs all the same";
  // Exactly one box is allowed, however many settings the start tries to reach.
  ASSERT_EQ(boxes_.size(), 1u) << BoxTexts();
  EXPECT_NE(boxes_[0].text.find(file.toStdString()), std::string::npos) << boxes_[0].text;
  EXPECT_EQ(boxes_[0].style & MB_ICONMASK, MB_ICONWARNING);
}

}  // namespace
