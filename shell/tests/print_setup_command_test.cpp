// File > Print Setup: the item in both File menus, and the command that edits the
// printers of the folder's settings record and stores them in the users file.

#include "data/record_heads.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "platform/ui/menus.h"
#include "printing/print_dialogs.h"
#include "shell/frame_messages.h"
#include "shell/tests/shell_fixture.h"

#include <QDir>

namespace {

// Runs the command without a real printer or a waiting dialog: SetUp puts in a made-up printer
// system and a runner that fills in and confirms the dialog, and TearDown puts the previous ones
// back.
class PrintSetupCommandTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_TRUE(folders_.isValid());
    workingDirectory_ = QDir::currentPath();
    PrinterSystem printers;
    printers.printers = [] { return std::vector<InstalledPrinter>{{"Office", "Room 2", "", true}}; };
    printers.capabilities = [](const std::string&, PrinterCapabilities* out) {
      out->papers = {{1, "Letter"}, {9, "A4"}};
      return true;
    };
    printers.measure = [](const PrinterSetting&, DeviceGeometry* out) {
      *out = {600, 600, 0, 0, 5100, 6600, 5100, 6600};
      return true;
    };
    previousPrinters_ = SetPrinterSystem(printers);
    // Plays the user: it creates the dialog, types 0.5 into control 114, presses OK and hands back
    // the dialog's result. A dialog that cannot be created gives -1.
    previousRunner_ = SetPrintDialogRunner([this](CDialog& dialog) -> INT_PTR {
      ++shown_;
      if (!dialog.Create()) return -1;
      SetDlgItemText(dialog.GetSafeHwnd(), 114, "0.5");
      SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, IDOK, 0);
      return dialog.result();
    });
  }
  void TearDown() override {
    SetPrintDialogRunner(previousRunner_);
    SetPrinterSystem(previousPrinters_);
    ShellFixture::TearDown();
    // The files are closed and the working directory is restored while the temporary folder still
    // exists; folders_ removes it only when the fixture is destroyed.
    CloseAllDataFiles();
    QDir::setCurrent(workingDirectory_);
  }

  QTemporaryDir folders_;
  QString workingDirectory_;
  int shown_ = 0;

 private:
  PrinterSystem previousPrinters_;
  PrintDialogRunner previousRunner_;
};

TEST_F(PrintSetupCommandTest, TheCommandStoresTheSettingsRecord) {
  QDir(folders_.path()).mkpath("folder");
  CMainFrame* frame = Start("/P:" + folders_.filePath("folder").toStdString());
  ASSERT_NE(frame, nullptr) << BoxTexts();
  ASSERT_NE(FolderIsOpen, 0);
  for (QMenu* menu : {app_->InitMenu(), app_->ClientListMenu()}) {
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(FindMenuCommand(menu, ID_FILE_PRINT_SETUP), nullptr);
  }

  SendMessage(HWND(frame), WM_COMMAND, ID_FILE_PRINT_SETUP, 0);
  Pump();
  // Exactly one dialog may have been run; the box texts explain a failure when a message came up
  // instead.
  EXPECT_EQ(shown_, 1) << BoxTexts();
  // Reads the record back from the users file, so the check covers what was stored and not just
  // what is in memory.
  ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
  auto master = std::make_unique<UserFileRecord>();
  ASSERT_EQ(GetUserFileRecord(kUsersFile, MasterUserName, kUserRecordKind, kNoLock, master.get()), 0);
  CloseDataFile(kUsersFile, MainFileTable());
  // The typed 0.5 is kept as a whole number of hundredths: 0.5 * 100 = 50.
  EXPECT_EQ(FieldValue(master->user.printers[0].topMargin), 50);
  EXPECT_STREQ(master->user.printers[0].device, "Office");
}

}  // namespace
