// Wizard plug-ins: a library of the tests read for its texts and started with
// the program's own objects, which it drives by dispatch id; a library without
// the four texts is no wizard.

#include "core/main_frame_seams.h"
#include "core/memory.h"
#include "data/user_file_record.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "integration/automation_object.h"
#include "integration/plugin_api.h"
#include "integration/tests/entry_folder_fixture.h"
#include "integration/wizard_plugin.h"
#include "platform/registry/registry.h"

#include <dlfcn.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <cstring>
#include <memory>

namespace {

using integration_test::EntryFolderTest;

class WizardPluginTest : public EntryFolderTest {
 protected:
  void SetUp() override {
    EntryFolderTest::SetUp();
    if (HasFatalFailure()) return;
    frame_ = std::make_unique<QWidget>();
    QWidget* frame = frame_.get();
    SetMainFrameWindowSource([frame] { return HWND(frame); });
    view_ = std::make_unique<QWidget>();
    view_->resize(200, 100);
    auto* row = static_cast<char*>(AllocateMemory(32));
    std::memset(row, 0, 32);
    std::memcpy(row, "ACME", 4);
    ResetItemList();
    AppendItem("Acme Tools", row);
    ListWindowCreation creation;
    CreateListWindow(HWND(view_.get()), creation);
    SetCurrentEntryView(HWND(view_.get()));
  }
  void TearDown() override {
    SetCurrentEntryView(HWND());
    view_.reset();
    ResetItemList();
    SetMainFrameWindowSource(nullptr);
    frame_.reset();
    EntryFolderTest::TearDown();
  }
  std::unique_ptr<QWidget> frame_;
  std::unique_ptr<QWidget> view_;
};

TEST_F(WizardPluginTest, AWizardReadsTheCurrentEntryThroughTheProgramsObjects) {
  WizardPlugin wizard(CRV_TEST_WIZARD, 0);
  ASSERT_TRUE(wizard.Load());
  EXPECT_EQ(wizard.Title(), "Test Wizard");
  EXPECT_EQ(wizard.Description(), "Reads the current entry.");
  EXPECT_EQ(wizard.AviName(), "test.avi");
  EXPECT_EQ(wizard.BitmapName(), "test.bmp");
  wizard.Unload();

  auto application = MakeProgramAutomationObject(AutomationClass::kApplication);
  auto record = MakeProgramAutomationObject(AutomationClass::kCurrentRecord);
  auto user = std::make_unique<UserFileRecord>();
  std::memcpy(reinterpret_cast<char*>(user.get()) + kUserPasswordOffset, "secret", 6);
  std::memset(reinterpret_cast<char*>(user.get()) + kUserPasswordHashOffset, 'h', 128);
  // The test holds the library too, so that what the wizard saw outlives the
  // program's letting go of it after the start.
  void* held = dlopen(CRV_TEST_WIZARD, RTLD_NOW);
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(wizard.Start(application.get(), record.get(), nullptr, user.get(), sizeof *user, 1));
  auto seen = reinterpret_cast<const char* (*)()>(dlsym(held, "TestWizardSeen"));
  ASSERT_NE(seen, nullptr);
  const std::string expected = "MASTER|Acme Tools|1:1|object|" + std::to_string(sizeof(CrvWizardStartBlock)) +
                               "|2|XXXXXXXXXXX|noopp|1";
  EXPECT_EQ(std::string(seen()), expected);
  dlclose(held);

  // The copy the wizard got carries neither the password nor its hash.
  std::vector<char> copy(sizeof *user);
  std::memcpy(copy.data(), user.get(), copy.size());
  MaskWizardUserRecord(copy.data(), copy.size());
  EXPECT_EQ(copy[kUserPasswordOffset + 11], '\0');
  EXPECT_EQ(std::string(copy.data() + kUserPasswordHashOffset, 128), std::string(128, '\0'));
}

TEST_F(WizardPluginTest, ALibraryWithoutTheFourTextsIsNoWizard) {
  WizardPlugin broken(CRV_BROKEN_WIZARD, 0);
  EXPECT_FALSE(broken.Load());
  WizardPlugin missing("/nowhere/NoWiz.so", 1);
  EXPECT_FALSE(missing.Load());
  EXPECT_FALSE(missing.Start(nullptr, nullptr, nullptr, nullptr, 0, 0));
}

}  // namespace

namespace {

// The wizard list over folders of the test's own.
TEST_F(WizardPluginTest, TheListIsInTitleOrderAndASharedLibraryWaitsForTheUsersTrust) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  SetRegistryFolder(root.filePath("registry"));
  const QString program = root.filePath("program"), shared = root.filePath("shared");
  ASSERT_TRUE(QDir().mkpath(program) && QDir().mkpath(shared));
  auto copy = [](const char* from, const QString& to) { ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString(); };
  copy(CRV_TEST_WIZARD, program + "/BWiz.so");
  copy(CRV_TEST_WIZARD, program + "/OffWiz.so_");
  copy(CRV_BROKEN_WIZARD, program + "/AWiz.so");
  copy(CRV_TEST_WIZARD, shared + "/SharedWiz.so");

  WizardList list;
  list.Load(program.toStdString(), "");
  ASSERT_EQ(list.Count(), 1u) << "a switched-off file and a library without its texts are not listed";
  EXPECT_EQ(list.At(0).Title(), "Test Wizard");

  list.Load(program.toStdString(), shared.toStdString());
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.At(0).Title(), "SharedWiz.so") << "listed by its file name, unread";
  EXPECT_TRUE(list.At(0).Unread());
  EXPECT_FALSE(list.At(0).Start(nullptr, nullptr, nullptr, nullptr, 0, 1)) << "not run untrusted";

  TrustWizard((shared + "/SharedWiz.so").toStdString());
  list.Load(program.toStdString(), shared.toStdString());
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.At(0).Location(), 0) << "equal titles: the program's folder first";
  EXPECT_EQ(list.At(1).Location(), 1);
  EXPECT_EQ(list.At(1).Title(), "Test Wizard");

  // A changed file asks again.
  QFile changed(shared + "/SharedWiz.so");
  ASSERT_TRUE(changed.open(QIODevice::Append));
  changed.write("x");
  changed.close();
  list.Load(program.toStdString(), shared.toStdString());
  EXPECT_TRUE(list.At(0).Unread());
  SetRegistryFolder(QString());
}

}  // namespace
