#include "core/registry_access.h"

#include "core/tests/registry_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstring>

namespace {

using RegistryAccessTest = RegistryFixture;

// Follows the only sub-key of each key from the root down `depth` levels and
// answers the path, or "" when a key on the way has no or several sub-keys.
std::string OnlyPath(HKEY root, int depth) {
  std::string path;
  for (int i = 0; i < depth; ++i) {
    auto names = RegistryFixture::SubKeys(root, path);
    if (names.size() != 1) return "";
    path += (path.empty() ? "" : "\\") + names[0];
  }
  return path;
}

TEST_F(RegistryAccessTest, TheProgramKeyHasThreeNamesForTheUserAndFourForTheMachine) {
  ASSERT_TRUE(WriteRegistryDword(kUserScope, "StartUp", "View List", 3));
  admin = true;
  ASSERT_TRUE(WriteRegistryDword(kMachineScope, "Program", "AutomationAttachEnabled", 1));
  admin = false;

  const std::string user = OnlyPath(HKEY_CURRENT_USER, 3);
  const std::string machine = OnlyPath(HKEY_LOCAL_MACHINE, 4);
  ASSERT_FALSE(user.empty());
  ASSERT_FALSE(machine.empty());
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, user), std::vector<std::string>{"StartUp"});
  EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, machine), std::vector<std::string>{"Program"});
  // The machine key lies one level below the user key's path.
  EXPECT_EQ(machine.rfind(user, 0), 0u);

  EXPECT_EQ(ReadRegistryDword(kUserScope, "startup", "VIEW LIST", 0), 3);
  EXPECT_EQ(ReadRegistryDword(kMachineScope, "Program", "AutomationAttachEnabled", 0), 1);
  EXPECT_EQ(ReadRegistryDword(kUserScope, "Program", "AutomationAttachEnabled", 0), 0);
}

TEST_F(RegistryAccessTest, WithoutTheFirstKeyTheUserScopeMakesItAndTheMachineScopeWritesNothing) {
  // Fault guarded: a new user's settings were never saved, since nothing made the
  // software key (text 1000) of the user scope.
  admin = true;
  for (HKEY scopeRoot : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyEx(scopeRoot, nullptr, 0, KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKey(root, RootName().c_str()), ERROR_SUCCESS);
    RegCloseKey(root);
  }

  EXPECT_TRUE(WriteRegistryString(kUserScope, "StartUp", "DefDirPath", "C:\\Data"));
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, ""), std::vector<std::string>{RootName()});
  char text[40] = {};
  ReadRegistryString(kUserScope, "StartUp", "DefDirPath", "", text, 39);
  EXPECT_STREQ(text, "C:\\Data");

  EXPECT_EQ(OpenMachineProgramKey(), nullptr);
  EXPECT_FALSE(WriteRegistryDword(kMachineScope, "Program", "AutomationAttachEnabled", 1));
  EXPECT_TRUE(SubKeys(HKEY_LOCAL_MACHINE, "").empty());
  admin = false;
}

// A setting saved into an empty registry folder is read by the next start of the
// program: a process of its own reads it back (this test executable, started with
// CRV_READ_SETTING; see main.cpp).
TEST(RegistryAccessNewUser, ASettingSavedIntoAnEmptyRegistryIsReadByANewProcess) {
  QTemporaryDir registry;
  ASSERT_TRUE(registry.isValid());
  SetRegistryFolder(registry.path());
  SetProgramFolder(CRV_PROGRAM_DIR);
  ASSERT_EQ(OpenTextStore(), 0);
  ForgetRegistryKeyNames();
  const bool written = WriteRegistryDword(kUserScope, "StartUp", "View List", 7);
  CloseTextStore();
  ForgetRegistryKeyNames();
  SetProgramFolder(nullptr);
  SetRegistryFolder(QString());
  ASSERT_TRUE(written);

  QProcess reader;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("CRV_REGISTRY_DIR", registry.path());
  environment.insert("CRV_READ_SETTING", "StartUp|View List");
  reader.setProcessEnvironment(environment);
  reader.start(QCoreApplication::applicationFilePath(), {});
  // A cap against a hang, not a speed target.
  ASSERT_TRUE(reader.waitForFinished(60000)) << reader.errorString().toStdString();
  EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  EXPECT_EQ(reader.readAllStandardOutput().trimmed().toStdString(), "7");
}

TEST_F(RegistryAccessTest, KeyNamesThatCannotBeReadYetAreReadLater) {
  ForgetRegistryKeyNames();
  CloseTextStore();  // the names come from the store's resource module
  EXPECT_FALSE(LoadRegistryKeyNames());
  EXPECT_FALSE(WriteRegistryDword(kUserScope, nullptr, "Early", 1));
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, ""), std::vector<std::string>{RootName()});
  EXPECT_TRUE(SubKeys(HKEY_CURRENT_USER, RootName()).empty());  // nothing at the root of a scope

  ASSERT_EQ(OpenTextStore(), 0);
  // The module the store holds is used, not the file read again.
  SetProgramFolder(folder_.path().toLocal8Bit().constData());  // no modules there
  EXPECT_TRUE(WriteRegistryDword(kUserScope, nullptr, "Later", 1));
  EXPECT_EQ(ReadRegistryDword(kUserScope, nullptr, "Later", 0), 1);
}

TEST_F(RegistryAccessTest, ReadsGiveTheDefaultForWhatIsMissingOrOfAnotherType) {
  ASSERT_TRUE(WriteRegistryString(kUserScope, "Settings", "Text", "abc"));
  ASSERT_TRUE(WriteRegistryDword(kUserScope, "Settings", "Number", -7));

  EXPECT_EQ(ReadRegistryDword(kUserScope, "Settings", "Number", 5), -7);
  EXPECT_EQ(ReadRegistryDword(kUserScope, "Settings", "Text", 5), 5);
  EXPECT_EQ(ReadRegistryDword(kUserScope, "Settings", "Missing", 5), 5);
  EXPECT_EQ(ReadRegistryDword(kUserScope, "No Such Key", "Number", 5), 5);
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, OnlyPath(HKEY_CURRENT_USER, 3)),
            std::vector<std::string>{"Settings"});  // reading created nothing

  struct Case {
    const char* value;
    const char* defaultText;
    int size;
    const char* expected;
  };
  const Case cases[] = {
      {"Text", "", 79, "abc"},
      {"Text", "", 2, "ab"},
      {"Text", "", 0, ""},
      {"Missing", "default", 79, "default"},
      {"Missing", "default", 3, "def"},
      {"Number", "not a text", 79, "not a text"},
  };
  for (const Case& c : cases) {
    char out[80];
    std::memset(out, 'x', sizeof out);
    const int length = ReadRegistryString(kUserScope, "Settings", c.value, c.defaultText, out, c.size);
    EXPECT_STREQ(out, c.expected) << c.value << " size " << c.size;
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)));
  }
}

TEST_F(RegistryAccessTest, WriteStringStoresDeletesAValueOrDeletesTheSubKey) {
  ASSERT_TRUE(WriteRegistryString(kUserScope, "Favorite Workspaces", "One", "a"));
  ASSERT_TRUE(WriteRegistryString(kUserScope, "Favorite Workspaces", "Two", "b"));
  char out[10];

  EXPECT_TRUE(WriteRegistryString(kUserScope, "Favorite Workspaces", "One", nullptr));
  ReadRegistryString(kUserScope, "Favorite Workspaces", "One", "gone", out, 9);
  EXPECT_STREQ(out, "gone");
  ReadRegistryString(kUserScope, "Favorite Workspaces", "Two", "gone", out, 9);
  EXPECT_STREQ(out, "b");
  // Deleting a value of a sub-key that does not exist makes no sub-key.
  EXPECT_FALSE(WriteRegistryString(kUserScope, "Nowhere", "One", nullptr));

  EXPECT_TRUE(WriteRegistryString(kUserScope, "Favorite Workspaces", nullptr, nullptr));
  ReadRegistryString(kUserScope, "Favorite Workspaces", "Two", "gone", out, 9);
  EXPECT_STREQ(out, "gone");
  EXPECT_TRUE(SubKeys(HKEY_CURRENT_USER, OnlyPath(HKEY_CURRENT_USER, 3)).empty());
  // No sub-key and no value name would be the program key itself: refused.
  EXPECT_FALSE(WriteRegistryString(kUserScope, nullptr, nullptr, nullptr));
}

TEST_F(RegistryAccessTest, AUserWhoIsNoAdministratorReadsButDoesNotWriteTheMachineScope) {
  admin = true;
  ASSERT_TRUE(WriteRegistryString(kMachineScope, "StartUp", "DefDirPath", "C:\\Shared"));
  admin = false;

  char out[80];
  ReadRegistryString(kMachineScope, "StartUp", "DefDirPath", "", out, 79);
  EXPECT_STREQ(out, "C:\\Shared");
  EXPECT_FALSE(WriteRegistryString(kMachineScope, "StartUp", "DefDirPath", "C:\\Mine"));
  EXPECT_FALSE(WriteRegistryDword(kMachineScope, "New", "Value", 1));
  EXPECT_FALSE(WriteRegistryString(kMachineScope, "StartUp", nullptr, nullptr));
  EXPECT_EQ(OpenMachineProgramKey(), nullptr);
  ReadRegistryString(kMachineScope, "StartUp", "DefDirPath", "", out, 79);
  EXPECT_STREQ(out, "C:\\Shared");
}

TEST_F(RegistryAccessTest, OpenRegistryPathOpensEachNameBelowTheLast) {
  MakeKey(HKEY_CURRENT_USER, "Control Panel\\International");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  const char date[] = "dd.MM.yyyy";
  RegSetValueEx(key, "sShortDate", 0, REG_SZ, reinterpret_cast<const unsigned char*>(date),
                sizeof date);
  RegCloseKey(key);

  char out[40];
  EXPECT_EQ(ReadRegistryPathString(kUserScope, "Control Panel", "International", nullptr, nullptr,
                                   nullptr, nullptr, "sShortDate", "M/d/yy", out, 39),
            10);
  EXPECT_STREQ(out, "dd.MM.yyyy");
  // A missing name on the way gives the default; nothing is created.
  ReadRegistryPathString(kUserScope, "Control Panel", "Missing", "International", nullptr, nullptr,
                         nullptr, "sShortDate", "M/d/yy", out, 39);
  EXPECT_STREQ(out, "M/d/yy");
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, "Control Panel"), std::vector<std::string>{"International"});

  // The machine scope opens for reading where the user may not write.
  admin = true;
  MakeKey(HKEY_LOCAL_MACHINE, "Hardware\\Description");
  admin = false;
  HKEY machine = OpenRegistryPath(kMachineScope, "Hardware", "Description");
  EXPECT_NE(machine, nullptr);
  RegCloseKey(machine);
}

class RegistryKeyTest : public RegistryFixture {
 protected:
  void SetUp() override {
    RegistryFixture::SetUp();
    program_ = OpenUserProgramKey();
    ASSERT_NE(program_, nullptr);
  }
  void TearDown() override {
    RegCloseKey(program_);
    RegistryFixture::TearDown();
  }
  HKEY program_ = nullptr;
};

TEST_F(RegistryKeyTest, ValuesRoundTripAndOutValuesStayOnFailure) {
  RegistryKey key;
  ASSERT_EQ(key.Create(program_, "Toolbars\\Bar1"), ERROR_SUCCESS);
  EXPECT_EQ(key.SetDword("Buttons", 12), ERROR_SUCCESS);
  EXPECT_EQ(key.SetString("Title", "Standard"), ERROR_SUCCESS);
  EXPECT_EQ(key.SetString("Long", std::string(250, 'x').c_str()), ERROR_SUCCESS);

  std::uint32_t number = 99;
  std::string text = "unchanged";
  EXPECT_EQ(key.GetDword("Buttons", &number), ERROR_SUCCESS);
  EXPECT_EQ(number, 12u);
  EXPECT_EQ(key.GetString("Title", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, "Standard");

  number = 99;
  text = "unchanged";
  EXPECT_NE(key.GetDword("Title", &number), ERROR_SUCCESS);
  EXPECT_NE(key.GetDword("Missing", &number), ERROR_SUCCESS);
  EXPECT_NE(key.GetString("Buttons", &text), ERROR_SUCCESS);
  EXPECT_EQ(key.GetString("Long", &text), ERROR_MORE_DATA);  // more than 200 bytes
  EXPECT_EQ(number, 99u);
  EXPECT_EQ(text, "unchanged");

  EXPECT_EQ(key.Close(), ERROR_SUCCESS);
  EXPECT_EQ(key.key(), nullptr);
  EXPECT_EQ(key.Open(program_, "TOOLBARS\\bar1"), ERROR_SUCCESS);
  EXPECT_EQ(key.GetDword("buttons", &number), ERROR_SUCCESS);
  EXPECT_EQ(key.path(), "TOOLBARS\\bar1");
  EXPECT_EQ(key.Open(program_, "Toolbars\\Missing"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeyTest, EnumSubKeyListsTheSubKeysAndEnds) {
  RegistryKey key;
  ASSERT_EQ(key.Create(program_, "Toolbars"), ERROR_SUCCESS);
  for (const char* name : {"Button2", "Button1"}) MakeKey(key.key(), name);
  std::string name;
  EXPECT_EQ(key.EnumSubKey(0, &name), ERROR_SUCCESS);
  EXPECT_EQ(name, "Button1");
  EXPECT_EQ(key.EnumSubKey(1, &name), ERROR_SUCCESS);
  EXPECT_EQ(name, "Button2");
  EXPECT_EQ(key.EnumSubKey(2, &name), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryKeyTest, DeleteTreeDeletesEverythingBelowTheKeyAndNothingElse) {
  for (const char* path : {"Toolbars\\Bar1\\Button1", "Toolbars\\Bar1\\Button2\\Deep",
                           "Toolbars\\Bar2", "Toolbars - 3rd Party"})
    MakeKey(program_, path);
  // The same relative path at the root of the user scope must survive: the tree
  // lies below the program key, not below HKEY_CURRENT_USER.
  MakeKey(HKEY_CURRENT_USER, "Toolbars\\Bar1\\Button1");

  RegistryKey key;
  ASSERT_EQ(key.Create(program_, "Toolbars"), ERROR_SUCCESS);
  EXPECT_EQ(key.DeleteTree(), ERROR_SUCCESS);

  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyEx(program_, "Toolbars", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SubKeys(program_, ""), std::vector<std::string>{"Toolbars - 3rd Party"});
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, "Toolbars\\Bar1"), std::vector<std::string>{"Button1"});
}

TEST_F(RegistryKeyTest, DeleteTreeStopsAtASubKeyItMayNotDelete) {
  // Regression: a sub-key that could not be deleted was found at index 0 again and
  // again, and the deletion never ended.
  admin = true;
  MakeKey(HKEY_LOCAL_MACHINE, "Shared\\Bar1\\Button1");
  RegistryKey key;
  ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, "Shared"), ERROR_SUCCESS);
  admin = false;  // the handle still enumerates, but nothing below may be deleted now
  EXPECT_EQ(key.DeleteTree(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, "Shared\\Bar1"), std::vector<std::string>{"Button1"});
}

}  // namespace
