// Wizard plug-ins: a library of the tests read for its texts and started with
// the program's own objects, which it drives by dispatch id; a library without
// the four texts is no wizard.

#include "core/file_paths.h"
#include "core/main_frame_seams.h"
#include "core/memory.h"
#include "data/file_table.h"
#include "data/user_file_record.h"
#include "folders/folder_directory.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "integration/automation_object.h"
#include "integration/plugin_api.h"
#include "integration/tests/entry_folder_fixture.h"
#include "integration/wizard_bar.h"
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

using integration_test::AcmeRowViewTest;

using WizardPluginTest = AcmeRowViewTest;

// Runs the test library at three levels: as a single plug-in, through the wizard list with its
// order and trust, and through the bar that starts wizards for the user. A started library notes
// what it was handed, and the tests read that note through its TestWizardSeen export. For this a
// test keeps its own dlopen handle, since the program lets go of the library after a start. The
// folder state, the registry folder and the main wizard list are shared by the process and are put
// back after use.
TEST_F(WizardPluginTest, AWizardReadsTheCurrentEntryThroughTheProgramsObjects) {
  WizardPlugin wizard(CRV_TEST_WIZARD, 0);
  ASSERT_TRUE(wizard.Load());
  EXPECT_EQ(wizard.Title(), "Test Wizard");
  EXPECT_EQ(wizard.Description(), "Reads the current entry.");
  EXPECT_EQ(wizard.AviName(), "test.avi");
  EXPECT_EQ(wizard.BitmapName(), "test.bmp");
  // The four texts stay with the tests above, but Start below is called on an unloaded wizard and
  // has to load the library again itself.
  wizard.Unload();

  auto application = MakeProgramAutomationObject(AutomationClass::kApplication);
  auto record = MakeProgramAutomationObject(AutomationClass::kCurrentRecord);
  auto user = std::make_unique<UserFileRecord>();
  // Six characters of password and a hash of 128 bytes, so that each can be recognised if it leaks
  // into what the wizard sees.
  std::memcpy(reinterpret_cast<char*>(user.get()) + kUserPasswordOffset, "secret", 6);
  std::memset(reinterpret_cast<char*>(user.get()) + kUserPasswordHashOffset, 'h', 128);
  // The test holds the library too, so that what the wizard saw outlives the
  // program's letting go of it after the start.
  void* held = dlopen(CRV_TEST_WIZARD, RTLD_NOW);
  ASSERT_NE(held, nullptr);
  // The third object, the opportunity, is null here, which the library notes as "noopp"; the start
  // through the bar further down notes "opp".
  ASSERT_TRUE(wizard.Start(application.get(), record.get(), nullptr, user.get(), sizeof *user, 1));
  // Opening the same file again gives the library already in memory, so this export reads the data
  // that the start wrote.
  auto seen = reinterpret_cast<const char* (*)()>(dlsym(held, "TestWizardSeen"));
  ASSERT_NE(seen, nullptr);
  // The library reports the size of the start block as it was handed over, which must equal the
  // program's structure. The password appears as eleven X though it has six characters, so not
  // even its length gets out.
  const std::string expected = "MASTER|Acme Tools|1:1|object|" + std::to_string(sizeof(CrvWizardStartBlock)) +
                               "|2|XXXXXXXXXXX|noopp|1";
  EXPECT_EQ(std::string(seen()), expected);
  dlclose(held);

  // The copy the wizard got carries neither the password nor its hash.
  std::vector<char> copy(sizeof *user);
  // Masks a copy, because the mask is written in place and the user's own record must keep its
  // password.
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
  // The library cannot be loaded, so Start has to return false before it touches any of the null
  // objects.
  EXPECT_FALSE(missing.Start(nullptr, nullptr, nullptr, nullptr, 0, 0));
}

}  // namespace

namespace {

// The wizard list over folders of the test's own.
TEST_F(WizardPluginTest, TheListIsInTitleOrderAndASharedLibraryWaitsForTheUsersTrust) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // Trust given in this test must not reach the user's registry or a later test.
  SetRegistryFolder(root.filePath("registry"));
  const QString program = root.filePath("program"), shared = root.filePath("shared");
  ASSERT_TRUE(QDir().mkpath(program) && QDir().mkpath(shared));
  auto copy = [](const char* from, const QString& to) { ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString(); };
  // One good library, one switched off by its underscore, one without the texts, and one in the
  // shared folder.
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
  // Loading a library can already run its code, so an untrusted one is listed unread. Its file
  // name sorts before "Test Wizard", which puts it first.
  EXPECT_EQ(list.At(0).Title(), "SharedWiz.so") << "listed by its file name, unread";
  EXPECT_TRUE(list.At(0).Unread());
  EXPECT_FALSE(list.At(0).Start(nullptr, nullptr, nullptr, nullptr, 0, 1)) << "not run untrusted";

  TrustWizard((shared + "/SharedWiz.so").toStdString());
  // An entry is read or left unread when the list is loaded, so the new trust shows only after
  // another Load.
  list.Load(program.toStdString(), shared.toStdString());
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.At(0).Location(), 0) << "equal titles: the program's folder first";
  EXPECT_EQ(list.At(1).Location(), 1);
  EXPECT_EQ(list.At(1).Title(), "Test Wizard");

  // A changed file asks again.
  QFile changed(shared + "/SharedWiz.so");
  // A byte after the end does not keep the library from loading, so it is the changed content
  // alone that takes the trust away.
  ASSERT_TRUE(changed.open(QIODevice::Append));
  changed.write("x");
  changed.close();
  list.Load(program.toStdString(), shared.toStdString());
  EXPECT_TRUE(list.At(0).Unread());
  // root is deleted when the test ends, so the registry must stop using it before that.
  SetRegistryFolder(QString());
}

}  // namespace

namespace {

// The bar's starts: the program's Wizards folder of the test and a shared one
// in the open folder, the test holding each library so that what a start saw
// can be read after the program let go of it.
class WizardBarStartTest : public WizardPluginTest {
 protected:
  void SetUp() override {
    WizardPluginTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(root_.isValid());
    SetRegistryFolder(root_.filePath("registry"));
    const QString program = QString::fromStdString(ProgramWizardsFolder());
    ASSERT_TRUE(QDir().mkpath(program));
    // The shared wizards live in a Wizards folder beside the open folder's Contacts path, which is
    // set on the next line.
    ASSERT_TRUE(QDir().mkpath(root_.filePath("folder/Wizards")));
    SetCurrentFolderPath(root_.filePath("folder/Contacts").toStdString().c_str());
    FolderIsOpen = 1;
    ownPath_ = program + "/OwnWiz.so";
    sharedPath_ = root_.filePath("folder/Wizards/SharedWiz.so");
    ASSERT_TRUE(QFile::copy(CRV_TEST_WIZARD, ownPath_));
    ASSERT_TRUE(QFile::copy(CRV_TEST_WIZARD, sharedPath_));
    InvalidateWizardList();
    // Stands in for the bar's window: it records each hide as false and each show as true, in
    // order.
    bar_.showWindow = [this](bool shown) { shown_.push_back(shown); };
  }
  // The shared list is emptied before the folder state goes, so no entry of this test is there for
  // the next one to start.
  void TearDown() override {
    MainWizardList().Load("", "");
    InvalidateWizardList();
    FolderIsOpen = 0;
    SetCurrentFolderPath("");
    SetRegistryFolder(QString());
    WizardPluginTest::TearDown();
  }
  // What the start of the library at path saw ("" when it was not started).
  static std::string Seen(const QString& path) {
    void* held = dlopen(path.toStdString().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!held) return "";
    auto seen = reinterpret_cast<const char* (*)()>(dlsym(held, "TestWizardSeen"));
    std::string text = seen ? seen() : "";
    dlclose(held);
    return text;
  }
  QTemporaryDir root_;
  QString ownPath_, sharedPath_;
  WizardBar bar_;
  std::vector<bool> shown_;
};

TEST_F(WizardBarStartTest, WithoutAFolderNothingStartsAndTheUserIsTold) {
  ASSERT_TRUE(bar_.LoadWizards());
  // Without this handle Seen would return an empty text whether or not the wizard had run, and the
  // check below would prove nothing.
  void* held = dlopen(ownPath_.toStdString().c_str(), RTLD_NOW);
  ASSERT_NE(held, nullptr);
  FolderIsOpen = 0;
  boxes_.clear();
  // The shared library comes first under its file name, so index 1 is the program's own, which
  // needs no trust. Only the closed folder can stop it.
  EXPECT_FALSE(bar_.StartSelectedWizard(1));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text.rfind("You cannot use Corvantix Wizards", 0), 0u) << boxes_[0].text;
  // The style also holds the box's buttons; the mask leaves just the icon.
  EXPECT_EQ(boxes_[0].style & MB_ICONMASK, MB_ICONSTOP);
  EXPECT_EQ(Seen(ownPath_), "") << "no export is called";
  // The bar hides and comes back even though nothing started, so a refusal does not leave the user
  // without it.
  EXPECT_EQ(shown_, (std::vector<bool>{false, true}));
  dlclose(held);
}

TEST_F(WizardBarStartTest, ASharedWizardStartsOnlyOnceTheUserTrustsIt) {
  ASSERT_TRUE(bar_.LoadWizards());
  ASSERT_EQ(MainWizardList().Count(), 2u);
  // The shared library is listed by its file name, before "Test Wizard".
  ASSERT_EQ(MainWizardList().At(0).Title(), "SharedWiz.so");
  void* held = dlopen(sharedPath_.toStdString().c_str(), RTLD_NOW);
  ASSERT_NE(held, nullptr);

  struct Case {
    const char* what;
    bool sink;
    int answer;
    bool started;
  };
  // Yes has to come last: the trust it gives stays, and a later case would start without a
  // question. The two before it also show that a refusal is not remembered as trust.
  for (const Case& c : {Case{"No", true, IDNO, false}, Case{"nobody at the screen", false, 0, false},
                        Case{"Yes", true, IDYES, true}}) {
    std::vector<std::string> asked;
    MessageBoxAnswerSink previous;
    // Used only when there is no sink, to hold the mode that is put back after the start.
    UnattendedMode mode = UnattendedMode::kAuto;
    if (c.sink) {
      previous = SetMessageBoxAnswerSink([&](const MessageBoxRequest& request) {
        asked.push_back(request.text);
        return c.answer;
      });
    } else {
      // With no sink and the unattended mode on, nobody can answer the question, and that must
      // count as No.
      previous = SetMessageBoxAnswerSink(nullptr);
      mode = SetUnattendedMode(UnattendedMode::kOn);
    }
    EXPECT_EQ(bar_.StartSelectedWizard(0), c.started) << c.what;
    SetMessageBoxAnswerSink(previous);
    if (!c.sink) SetUnattendedMode(mode);
    // One question at most for each start; without a sink there is nothing to record.
    EXPECT_EQ(asked.size(), c.sink ? 1u : 0u) << c.what;
    if (!asked.empty()) EXPECT_NE(asked[0].find("SharedWiz.so"), std::string::npos) << asked[0];
    EXPECT_EQ(WizardTrusted(sharedPath_.toStdString()), c.started) << c.what;
    EXPECT_EQ(Seen(sharedPath_).empty(), !c.started) << c.what;
  }
  // The record the wizard got holds no password; it came from the bar with the
  // opportunity object.
  const std::string seen = Seen(sharedPath_);
  // The bar before "opp" matters: "noopp" would otherwise match too.
  EXPECT_NE(seen.find("|XXXXXXXXXXX|opp|1"), std::string::npos) << seen;
  EXPECT_FALSE(bar_.Running());
  dlclose(held);

  // Trusted now: read for its title at the next load, asking nothing.
  ASSERT_TRUE(bar_.LoadWizards());
  // Both titles are now equal, so the program's own wizard comes first and the shared one moves
  // from index 0 to 1.
  EXPECT_EQ(MainWizardList().At(1).Title(), "Test Wizard");
  EXPECT_FALSE(MainWizardList().At(1).Unread());
}

TEST_F(WizardBarStartTest, ALibraryThatNoLongerLoadsReadsTheListAgain) {
  ASSERT_TRUE(QFile::remove(sharedPath_));
  ASSERT_TRUE(bar_.LoadWizards());
  ASSERT_EQ(MainWizardList().Count(), 1u);
  // The list was read while the file existed, so its entry is now stale and the start fails at
  // loading the library.
  ASSERT_TRUE(QFile::remove(ownPath_));
  boxes_.clear();
  EXPECT_FALSE(bar_.StartSelectedWizard(0));
  // The wizard simply disappears from the list; the user gets no message about it.
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(MainWizardList().Count(), 0u) << "the list was read again";
  EXPECT_FALSE(bar_.StartSelectedWizard(0)) << "no entry under the button: nothing starts";
}

TEST_F(WizardBarStartTest, WizardOptionsSwitchWizardsOffAndOnByTheirFileNames) {
  const QString program = QString::fromStdString(ProgramWizardsFolder());
  // Prepares one wizard switched on and one off in the program's folder, and a shared one switched
  // off.
  ASSERT_TRUE(QFile::rename(ownPath_, program + "/AWiz.so"));
  ASSERT_TRUE(QFile::copy(CRV_TEST_WIZARD, program + "/BWiz.so_"));
  ASSERT_TRUE(QFile::rename(sharedPath_, sharedPath_ + "_"));
  ASSERT_TRUE(bar_.LoadWizards());
  ASSERT_EQ(MainWizardList().Count(), 1u) << "the bar lists no switched-off file";

  WizardList options;
  // The third argument also takes in the switched-off files, which the options must show so that
  // they can be switched on again.
  options.Load(ProgramWizardsFolder(), OpenFolderWizardsFolder(), true);
  ASSERT_EQ(options.Count(), 3u);
  EXPECT_EQ(options.At(0).Title(), "SharedWiz.so_") << "a shared switched-off file is never read";
  EXPECT_EQ(options.At(1).Title(), "Test Wizard");
  EXPECT_TRUE(WizardSwitchedOn(options.At(1).Path()));
  EXPECT_FALSE(WizardSwitchedOn(options.At(2).Path())) << "read for its title from the program folder";

  boxes_.clear();
  // The flags follow the order of the list: the shared wizard on, AWiz off, BWiz on. Each of the
  // three changes its state, so each file is renamed.
  EXPECT_TRUE(ApplyWizardSwitches(options, {true, false, true}, HWND()));
  EXPECT_TRUE(boxes_.empty());
  for (const char* name : {"/AWiz.so_", "/BWiz.so"}) EXPECT_TRUE(QFile::exists(program + name)) << name;
  EXPECT_TRUE(QFile::exists(sharedPath_));
  ASSERT_TRUE(bar_.LoadWizards()) << "the bar reads its list again";
  ASSERT_EQ(MainWizardList().Count(), 2u);
  // The shared wizard is switched on but still not trusted, so it stands first under its file name
  // and BWiz second.
  EXPECT_NE(MainWizardList().At(1).Path().find("BWiz.so"), std::string::npos);

  // A name already taken fails the first rename: one box naming the wizard, the
  // renames before it made, none after.
  options.Load(ProgramWizardsFolder(), OpenFolderWizardsFolder(), true);
  ASSERT_EQ(options.Count(), 3u);
  EXPECT_NE(options.At(1).Path().find("AWiz.so_"), std::string::npos);
  ASSERT_TRUE(QFile::copy(CRV_TEST_WIZARD, program + "/AWiz.so"));
  // In list order: the shared wizard goes off, AWiz.so_ should lose its underscore but AWiz.so
  // exists, and BWiz would have been next.
  EXPECT_FALSE(ApplyWizardSwitches(options, {false, true, false}, HWND()));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text.rfind("Test Wizard wizard is in use", 0), 0u) << boxes_[0].text;
  EXPECT_TRUE(QFile::exists(sharedPath_ + "_")) << "made before the failure";
  EXPECT_TRUE(QFile::exists(program + "/AWiz.so_")) << "the one that failed";
  EXPECT_TRUE(QFile::exists(program + "/BWiz.so")) << "not reached";
}

}  // namespace
