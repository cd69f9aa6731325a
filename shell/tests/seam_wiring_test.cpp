// The program's own start-up wiring: every seam whose filling library is built is
// filled once the application object exists, and what it is filled with works.

#include "shell/tests/shell_fixture.h"

#include "core/desktop_settings.h"
#include "core/fields/field_seams.h"
#include "core/main_frame_seams.h"
#include "data/data_seams.h"
#include "platform/ui/menus.h"
#include "shell/seam_wiring.h"

namespace {

struct WiredSeam {
  const char* name;
  bool (*installed)();
};

// The seams whose filling library is built. A seam of a library still to come
// (lock wait, busy window, calendar hook, folder conversion, folder password, tool
// window, mail help, the list rows' refresh) joins this table when that library
// adds its Install...Seams() to the wiring.
const WiredSeam kWiredSeams[] = {
    {"main frame window (shell)", IsMainFrameWindowSourceInstalled},
    {"record unlock (data)", IsRecordUnlockSeamInstalled},
    {"main menu check mark (shell)", IsMainMenuCheckSeamInstalled},
    {"main window title (shell)", [] { return IsDataSeamInstalled(DataSeam::kMainWindowTitle); }},
    {"regional settings refresh (shell)", [] { return IsDataSeamInstalled(DataSeam::kRegionalSettings); }},
    {"default printer (shell)", [] { return IsDataSeamInstalled(DataSeam::kDefaultPrinter); }},
    {"folder password prompt (dialog fields)", [] { return IsDataSeamInstalled(DataSeam::kFolderPassword); }},
    {"owners lookup list (folders)", IsUserGroupComboSeamInstalled},
};

class SeamWiringTest : public ShellFixture {};

TEST_F(SeamWiringTest, TheProgramsStartFillsEverySeamOfABuiltLibrary) {
  // Fault guarded: seams filled only by tests, so the running program used stand-ins.
  SetMainFrameWindowSource({});
  SetRecordUnlockSeam({});
  SetMainMenuCheckSeam({});
  SetMainWindowTitleSeam(nullptr);
  SetRegionalSettingsSeam(nullptr);
  SetDefaultPrinterSeam(nullptr);
  SetFolderPasswordSeam(nullptr);
  SetUserGroupComboSeam(nullptr);
  for (const WiredSeam& seam : kWiredSeams) ASSERT_FALSE(seam.installed()) << seam.name;

  app_ = std::make_unique<CMainApp>();
  for (const WiredSeam& seam : kWiredSeams) EXPECT_TRUE(seam.installed()) << seam.name << " is still the stand-in";
}

TEST_F(SeamWiringTest, TheFilledSeamsReachTheMainWindow) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  EXPECT_EQ(GetMainFrameWindow(), HWND(frame));

  SendMainWindowTitle("Corvantix - Caf\xE9");
  EXPECT_EQ(frame->windowTitle(), QString::fromUtf8("Corvantix - Café"));

  for (const bool on : {true, false}) {
    int32_t option = on ? 1 : 0;
    TransferDesktopSettings(false, nullptr, nullptr, nullptr, nullptr, nullptr, &option);
    // The item is in the Window menu of the menu without a folder.
    QAction* item = FindMenuCommand(app_->InitMenu(), kLayoutSavingCommand);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->isChecked(), on) << "Save Layout on Exit";
  }

  // No default printer is no error: the new user simply gets none.
  DefaultPrinterInfo info;
  const bool found = GetDefaultPrinterInfo(&info);
  EXPECT_EQ(found, info.device[0] != 0);
  OnRegionalSettingsChanged();
}

}  // namespace
