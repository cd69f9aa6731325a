// The frame's tool bars as the program makes them: shown at start, toggled from
// the Toolbars menu, and as the user left them at the next start.

#include "shell/tests/shell_fixture.h"

#include "data/field_definitions.h"
#include "data/file_table.h"
#include "platform/ui/window_messages.h"
#include "shell/frame_toolbars.h"
#include "shell/status_bar.h"
#include "toolbars/add_button_wizard.h"
#include "toolbars/frame_bars.h"
#include "toolbars/toolbars_dialog.h"

#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

namespace {

using FrameToolbarsTest = ShellFixture;

// Two runs of the program in one test. The first hides bar 200, moves bar 360 to the bottom and
// saves; the second must show exactly that layout. Bar 360 stays visible and bar 200 is hidden, so
// a restore that treated all bars alike would fail one of the two checks.
TEST_F(FrameToolbarsTest, HiddenAndMovedBarsComeBackAsLeft) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  auto* standard = qobject_cast<CCrvToolBar*>(frame->Bar(360));
  auto* indicator = qobject_cast<CCrvToolBar*>(frame->Bar(200));
  ASSERT_NE(standard, nullptr);
  ASSERT_NE(indicator, nullptr);
  EXPECT_FALSE(standard->isHidden());
  EXPECT_FALSE(indicator->isHidden());
  EXPECT_EQ(standard->GetName(), "Standard");

  // The command number is the bar's own id, so sending 200 toggles the bar that Bar(200) returned.
  frame->SendMessage(WM_COMMAND, 200, 0);
  EXPECT_TRUE(indicator->isHidden()) << "the Toolbars menu item hides the bar";
  // addToolBar on a bar the window already holds moves it to the given area; no second bar is
  // made.
  frame->addToolBar(Qt::BottomToolBarArea, standard);
  // The save must come after both changes and before the reset below, since the next start can
  // only read what was stored by then.
  Seams().saveBars(*frame);
  EXPECT_FALSE(standard->isHidden()) << "saving leaves the bars as they are";

  app_.reset();
  Pump();
  // The second start makes a new frame, so both bars are looked up again; the pointers from the
  // first run must not be used past the reset.
  frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  standard = qobject_cast<CCrvToolBar*>(frame->Bar(360));
  indicator = qobject_cast<CCrvToolBar*>(frame->Bar(200));
  ASSERT_NE(standard, nullptr);
  ASSERT_NE(indicator, nullptr);
  EXPECT_TRUE(indicator->isHidden());
  EXPECT_FALSE(standard->isHidden());
  EXPECT_EQ(frame->toolBarArea(standard), Qt::BottomToolBarArea);
  ASSERT_NE(FrameBarsOf(*frame), nullptr);
  EXPECT_TRUE(FrameBarsOf(*frame)->CustomBars().empty());
}

TEST_F(FrameToolbarsTest, TheStatusBarsDateAndTimeFromTheToolbarsDialogComeBackAtTheNextStart) {
  // Fault guarded: the dialog's choice reached only the status bar's visibility,
  // and the status bar's values had no section of the saved state to go to.
  const struct {
    // Each case differs from the one before it in at least one value: 0/1, then 1/0, then 0/0. A
    // choice left over from the previous pass therefore cannot satisfy the next one.
    int showDate, showTime;
  } cases[] = {{0, 1}, {1, 0}, {0, 0}};
  for (const auto& c : cases) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr) << BoxTexts();
    ASSERT_NE(FrameStatusBar(*frame), nullptr);
    ToolbarsDialog dialog;
    FillFrameToolbarsDialog(*frame, dialog);
    // Takes the place of the user's editing in the properties step. Records of other types are
    // turned down with false, so only the status bar's record is changed.
    dialog.editRecord = [&c](CToolbarInfo& record) {
      auto* status = dynamic_cast<CStatusBarInfo*>(&record);
      if (!status) return false;
      status->showDate = c.showDate;
      status->showTime = c.showTime;
      return true;
    };
    // SelectRow wants a position, not an id, so the record's id is searched for and its distance
    // from the start is the row.
    const std::vector<unsigned> rows = dialog.RowIds();
    const auto row = std::find(rows.begin(), rows.end(), kStatusBarRecordId);
    ASSERT_NE(row, rows.end());
    dialog.SelectRow(static_cast<int>(row - rows.begin()));
    dialog.OnProperties();
    // The values are compared with the frame only after this call, which carries the dialog's
    // records over to it.
    EXPECT_TRUE(ApplyFrameToolbarsDialog(*frame, dialog));
    EXPECT_EQ(FrameStatusBar(*frame)->IsDateShown(), c.showDate);
    EXPECT_EQ(FrameStatusBar(*frame)->IsTimeShown(), c.showTime);

    app_.reset();
    Pump();
    frame = Start();
    ASSERT_NE(frame, nullptr) << BoxTexts();
    EXPECT_EQ(FrameStatusBar(*frame)->IsDateShown(), c.showDate) << "after a restart";
    EXPECT_EQ(FrameStatusBar(*frame)->IsTimeShown(), c.showTime) << "after a restart";
    // Each pass ends with no program running, because the next pass begins with its own Start.
    app_.reset();
    Pump();
  }
}

TEST_F(FrameToolbarsTest, IconBarButtonsOpenTheirWindows) {
  // Regression: the buttons sent their windows' tip numbers, which the frame does
  // not open windows by, so a click opened nothing.
  QTemporaryDir folders;
  ASSERT_TRUE(folders.isValid());
  // The working directory is kept here and put back at the end, so that later tests do not run
  // from the temporary folder once it is deleted.
  const QString workingDirectory = QDir::currentPath();
  QDir(folders.path()).mkpath("folder");
  CMainFrame* frame = Start("/P:" + folders.filePath("folder").toStdString());
  ASSERT_NE(frame, nullptr) << BoxTexts();
  app_->SetSplitterMode(0);
  app_->SetTabWindowMode(0);
  app_->SetPersonalWindowMode(0);
  // Whatever the start opened is closed first. With the list known to be empty, the one window
  // counted later can only come from the click.
  frame->CloseAllDataWindows(0);
  Pump();
  ASSERT_TRUE(frame->MdiClient()->subWindowList().isEmpty());
  CCrvIconBar* icon = FrameBarsOf(*frame)->IconBar();
  ASSERT_NE(icon, nullptr);
  icon->Button(32814)->click();
  Pump();
  EXPECT_EQ(frame->MdiClient()->subWindowList().size(), 1) << BoxTexts();
  EXPECT_EQ(icon->CurrentButton(), 32814) << "the active window's button is the current one";
  app_.reset();
  Pump();
  // The data files are closed before the test returns, because the QTemporaryDir deletes the
  // folder holding them when it goes out of scope.
  CloseAllDataFiles();
  QDir::setCurrent(workingDirectory);
}

TEST_F(FrameToolbarsTest, FieldButtonsOfferTheFoldersTextFieldsOnly) {
  QTemporaryDir folders;
  ASSERT_TRUE(folders.isValid());
  const QString workingDirectory = QDir::currentPath();
  QDir(folders.path()).mkpath("folder");
  CMainFrame* frame = Start("/P:" + folders.filePath("folder").toStdString());
  ASSERT_NE(frame, nullptr) << BoxTexts();
  // The definitions are added after the start, when the folder named by /P: is the open one. The
  // two differ in their first argument, and only the first of them is expected among the names.
  ASSERT_NE(AddFieldDefinition(0x0300 | 29, "Spouse", 0), 0);
  ASSERT_NE(AddFieldDefinition(0x0100, "Anniversary", 0), 0);
  ASSERT_TRUE(GetCustomizeSeams().textFieldNames);
  const std::vector<std::string> names = GetCustomizeSeams().textFieldNames();
  char email[32] = {};
  // Gives the e-mail field's name through the buffer. A result of 0 ends the test here, since an
  // empty name would be absent from the list anyway and the last check would prove nothing.
  ASSERT_NE(GetEmailFieldNumber(email), 0);
  EXPECT_NE(std::find(names.begin(), names.end(), "Spouse"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "Anniversary"), names.end()) << "a date field";
  EXPECT_EQ(std::find(names.begin(), names.end(), std::string(email)), names.end())
      << "the e-mail field opens through the entry's own commands";
  app_.reset();
  Pump();
  CloseAllDataFiles();
  QDir::setCurrent(workingDirectory);
}

}  // namespace
