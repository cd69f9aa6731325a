/*
 * Runs the registry calls against stores in a temporary folder and checks the status codes, the
 * bytes returned and, where writing is at issue, the files themselves. The fixture redirects both
 * scopes, installs an administrator check that reads g_admin, and keeps the handles opened through
 * its helpers so that TearDown can close them. A test of persistence writes, closes its handles,
 * empties opened_, calls Reload and opens the keys afresh, because handles do not outlive a change
 * of folder. The last tests look past the calls at the settings file, to see when it is written,
 * whether it is replaced and which folder is synced.
 */
#include "platform/registry/registry.h"
#include "platform/registry/registry_batch.h"
#include "platform/files/file_replacement.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

// A global, because RegistryAdminCheck is a plain function pointer and cannot carry state. Tests
// flip it midway to take rights away while handles are still open.
bool g_admin = false;
bool TestAdminCheck() { return g_admin; }

// The size counts the NUL that c_str() supplies, so "abc" is stored with size 4.
LSTATUS SetString(HKEY key, const char* name, const std::string& text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const unsigned char*>(text.c_str()),
                       static_cast<std::uint32_t>(text.size() + 1));
}

// Hands over the value's own bytes in the machine's order. DwordBytes copies them the same way, so
// comparisons hold whatever the byte order.
LSTATUS SetDword(HKEY key, const char* name, std::uint32_t value) {
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const unsigned char*>(&value),
                       sizeof value);
}

struct Read {
  // No result code of the registry is -1, so a Read that was never filled in cannot pass for
  // success.
  LSTATUS status = -1;
  std::uint32_t type = 0;
  std::string bytes;  // as returned, NUL included for strings
};

// Reads with one call into a fixed 512-byte buffer; a longer value would come back as
// ERROR_MORE_DATA. On failure bytes stays empty, which differs even from an empty stored string,
// whose bytes are a single NUL.
Read Query(HKEY key, const char* name) {
  Read read;
  std::vector<unsigned char> buffer(512);
  auto size = static_cast<std::uint32_t>(buffer.size());
  read.status = RegQueryValueEx(key, name, nullptr, &read.type, buffer.data(), &size);
  if (read.status == ERROR_SUCCESS) read.bytes.assign(reinterpret_cast<char*>(buffer.data()), size);
  return read;
}

// Adds the NUL as a character. Appending the literal "\0" would add nothing, since it would be
// read as an empty C string.
std::string StringBytes(const std::string& text) { return text + '\0'; }

std::string DwordBytes(std::uint32_t value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// Every name an enumeration gives, from index 0 until it stops answering success.
template <typename Enumerate>
std::vector<std::string> EnumeratedNames(Enumerate enumerate) {
  std::vector<std::string> names;
  // Room for the longest key name, 255 characters, and its NUL.
  char name[256];
  for (std::uint32_t i = 0;; ++i) {
    // Must be set again on each round, because the call replaces it with the length of the name.
    // Left at 4 after "apps", it would make "Button1", which needs 8, fail with ERROR_MORE_DATA
    // and cut the list short.
    std::uint32_t size = sizeof name;
    // Any status but success ends the list, so a test that cares about the exact final status
    // calls the enumeration itself.
    if (enumerate(i, name, &size) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

std::vector<std::string> SubKeyNames(HKEY key) {
  return EnumeratedNames([key](std::uint32_t i, char* name, std::uint32_t* size) {
    return RegEnumKeyEx(key, i, name, size, nullptr, nullptr, nullptr, nullptr);
  });
}

// Type and data are passed as null, so values of either type and any length are listed by name
// alone.
std::vector<std::string> ValueNames(HKEY key) {
  return EnumeratedNames([key](std::uint32_t i, char* name, std::uint32_t* size) {
    return RegEnumValue(key, i, name, size, nullptr, nullptr, nullptr, nullptr);
  });
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // When this fails, the test body is skipped but TearDown still runs; previousCheck_ is then
    // null, which restores the default check.
    ASSERT_TRUE(folder_.isValid());
    SetRegistryFolder(folder_.path());
    previousCheck_ = SetRegistryAdminCheck(TestAdminCheck);
    // Each test starts as an ordinary user, whatever the test before it left behind.
    g_admin = false;
  }
  void TearDown() override {
    // Runs while folder_ still exists, since the members are destroyed only after TearDown. A test
    // that closes handles itself must empty opened_, or they would be closed a second time here.
    for (HKEY key : opened_) RegCloseKey(key);
    SetRegistryAdminCheck(previousCheck_);
  }

  // Creates or opens the key and records its handle for TearDown. It uses EXPECT because ASSERT
  // can only return from a void function; after a failure the test goes on with the null handle it
  // gets back.
  HKEY Create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS,
              std::uint32_t* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                             &key, disposition),
              ERROR_SUCCESS)
        << path;
    if (key) opened_.push_back(key);
    return key;
  }

  LSTATUS Open(HKEY root, const char* path, REGSAM access, HKEY* key) {
    LSTATUS status = RegOpenKeyEx(root, path, 0, access, key);
    // Only a successful open is recorded, so tests that expect a refusal leave nothing to close.
    if (status == ERROR_SUCCESS) opened_.push_back(*key);
    return status;
  }

  // Forgets every store object so that the next call reads the files again.
  void Reload() { SetRegistryFolder(folder_.path()); }

  QTemporaryDir folder_;
  std::vector<HKEY> opened_;
  RegistryAdminCheck previousCheck_ = nullptr;
};

struct Scope {
  const char* name;
  HKEY root;
};

// GoogleTest finds this by argument-dependent lookup and prints the scope's name in failures;
// otherwise it would dump the bytes of the two pointers.
void PrintTo(const Scope& scope, std::ostream* os) { *os << scope.name; }

class RegistryScopeTest : public RegistryTest, public ::testing::WithParamInterface<Scope> {};

TEST_P(RegistryScopeTest, ValuesSurviveClosingAndReloadingTheStore) {
  // Needed for the machine scope, where creating a key is refused to other users; the user's scope
  // works either way.
  g_admin = true;
  HKEY key = Create(GetParam().root, "Software\\Corvantix\\Corvantix\\CurrentVersion");
  struct Case {
    const char* name;
    std::uint32_t type;
    std::string bytes;
  };
  // Texts that a settings file could take for something else must stay texts.
  const Case cases[] = {
      {"DefDirPath", REG_SZ, StringBytes("C:\\Corvantix\\Data")},
      {"Owner", REG_SZ, StringBytes("M\xFCller & S\xF6hne \x80")},
      {"Columns", REG_SZ, StringBytes("10,20,30")},
      {"Looks like a number", REG_SZ, StringBytes("dword:0000002a")},
      {"At", REG_SZ, StringBytes("@Variant(1)")},
      {"Empty", REG_SZ, StringBytes("")},
      {"", REG_SZ, StringBytes("the default value")},
      {"View List", REG_DWORD, DwordBytes(3)},
      {"Top bit", REG_DWORD, DwordBytes(0x80000000u)},
      {"Zero", REG_DWORD, DwordBytes(0)},
  };
  for (const Case& c : cases) {
    // The size is that of bytes with nothing added, because StringBytes has already put the NUL
    // in.
    ASSERT_EQ(RegSetValueEx(key, c.name, 0, c.type,
                            reinterpret_cast<const unsigned char*>(c.bytes.data()),
                            static_cast<std::uint32_t>(c.bytes.size())),
              ERROR_SUCCESS)
        << c.name;
  }
  RegCloseKey(key);
  // The handle is already closed, so it must not stay for TearDown. Closing comes before Reload
  // because the handle is of no use afterwards.
  opened_.clear();
  Reload();

  HKEY reopened = nullptr;
  ASSERT_EQ(Open(GetParam().root, "Software\\Corvantix\\Corvantix\\CurrentVersion", KEY_READ, &reopened),
            ERROR_SUCCESS);
  for (const Case& c : cases) {
    Read read = Query(reopened, c.name);
    EXPECT_EQ(read.status, ERROR_SUCCESS) << c.name;
    EXPECT_EQ(read.type, c.type) << c.name;
    EXPECT_EQ(read.bytes, c.bytes) << c.name;
  }
  // Both scopes live in the test's folder, never in the user's configuration.
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothScopes, RegistryScopeTest,
                         ::testing::Values(Scope{"CurrentUser", HKEY_CURRENT_USER},
                                           Scope{"LocalMachine", HKEY_LOCAL_MACHINE}),
                         [](const ::testing::TestParamInfo<Scope>& info) {
                           // Becomes the end of the test's name, where GoogleTest accepts only
                           // letters, digits and underscores.
                           return std::string(info.param.name);
                         });

TEST_F(RegistryTest, TheScopesAreSeparate) {
  g_admin = true;
  SetDword(Create(HKEY_LOCAL_MACHINE, "Software\\Corvantix"), "Shared", 1);
  // The same path is created in the user's scope, so the lookup below fails for want of the value
  // and not of the key.
  HKEY user = Create(HKEY_CURRENT_USER, "Software\\Corvantix");
  EXPECT_EQ(Query(user, "Shared").status, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, NamesMatchWithoutRegardToCaseAndKeepTheirFirstSpelling) {
  HKEY sales = Create(HKEY_CURRENT_USER, "Software\\Corvantix\\Sales");
  ASSERT_EQ(SetString(sales, "Region", "North"), ERROR_SUCCESS);
  // Overwrites the data of "Region" and leaves its name alone: the checks below find "South" under
  // the single name "Region".
  ASSERT_EQ(SetString(sales, "REGION", "South"), ERROR_SUCCESS);

  std::uint32_t disposition = 0;
  // The disposition shows that the differently spelled path led to the existing key and did not
  // create a second one beside it.
  HKEY again = Create(HKEY_CURRENT_USER, "SOFTWARE\\corvantix\\sales", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(Query(again, "region").bytes, StringBytes("South"));
  EXPECT_EQ(ValueNames(again), std::vector<std::string>{"Region"});

  HKEY parent = Create(HKEY_CURRENT_USER, "software\\CORVANTIX");
  EXPECT_EQ(SubKeyNames(parent), std::vector<std::string>{"Sales"});

  // Accented letters fold as well.
  Create(parent, "M\xDCNCHEN");
  // \xDC and \xFC are the capital and small u with diaeresis in Windows-1252, so folding A to Z
  // alone would miss this key.
  HKEY found = nullptr;
  EXPECT_EQ(Open(parent, "m\xFCnchen", KEY_READ, &found), ERROR_SUCCESS);
}

TEST_F(RegistryTest, EnumerationRunsInNameOrderAndEndsWithNoMoreItems) {
  HKEY root = Create(HKEY_CURRENT_USER, "Software\\Corvantix\\Toolbars");
  // Created out of order, so that an enumeration in order of creation would fail the check below.
  for (const char* name : {"button2", "Button10", "apps", "Button1"}) Create(root, name);
  SetDword(root, "zeta", 1);
  SetString(root, "Alpha", "a");
  SetDword(root, "beta", 2);

  // Names compare character by character with case ignored: "apps" precedes the capital B, and
  // "Button10" precedes "button2" because '1' sorts before '2', not because of the numbers'
  // values.
  EXPECT_EQ(SubKeyNames(root), (std::vector<std::string>{"apps", "Button1", "Button10", "button2"}));
  EXPECT_EQ(ValueNames(root), (std::vector<std::string>{"Alpha", "beta", "zeta"}));

  char name[256];
  std::uint32_t size = sizeof name;
  // The four sub-keys have indexes 0 to 3, so 4 is the first index past the end.
  EXPECT_EQ(RegEnumKeyEx(root, 4, name, &size, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  size = 5;  // "Button10" needs 9 characters with its NUL
  EXPECT_EQ(RegEnumKeyEx(root, 2, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  // A name's needed length leaves out the NUL, unlike the size of string data. A caller must add
  // one, making 9, before trying again.
  EXPECT_EQ(size, 8u);

  std::uint32_t type = 0;
  unsigned char data[16];
  std::uint32_t dataSize = sizeof data;
  // Gives the full capacity again, since the failed call left 8 here.
  size = sizeof name;
  ASSERT_EQ(RegEnumValue(root, 1, name, &size, nullptr, &type, data, &dataSize), ERROR_SUCCESS);
  EXPECT_EQ(std::string(name), "beta");
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), dataSize), DwordBytes(2));

  // A key without values or sub-keys still exists after the store is read again.
  for (HKEY key : opened_) RegCloseKey(key);  // the sub-keys too, or their handles leak
  // The old handles, root included, are finished with; the key is reached below by its full path
  // from the fixed root.
  opened_.clear();
  Reload();
  HKEY apps = nullptr;
  EXPECT_EQ(Open(HKEY_CURRENT_USER, "Software\\Corvantix\\Toolbars\\apps", KEY_READ, &apps),
            ERROR_SUCCESS);
  EXPECT_TRUE(SubKeyNames(apps).empty());
}

TEST_F(RegistryTest, QueryAnswersSizesAndMoreData) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Corvantix");
  SetString(key, "Name", "abc");
  std::uint32_t type = 0, size = 0;
  // Null data asks for the size alone: three letters and the NUL make 4.
  EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  unsigned char small[2];
  // The size goes in as the capacity and comes out as the need, so it is set before each call.
  // Here 2 is less than 4, and the answer is again 4.
  size = sizeof small;
  EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(Query(key, "Missing").status, ERROR_FILE_NOT_FOUND);

  // Stored without its NUL, a string still reads back terminated.
  const char bare[] = {'x', 'y'};
  ASSERT_EQ(RegSetValueEx(key, "Bare", 0, REG_SZ, reinterpret_cast<const unsigned char*>(bare), 2),
            ERROR_SUCCESS);
  // Two bytes went in and three come back, the last being the added NUL.
  EXPECT_EQ(Query(key, "Bare").bytes, StringBytes("xy"));
}

TEST_F(RegistryTest, DeletesValuesAndLeafKeys) {
  HKEY parent = Create(HKEY_CURRENT_USER, "Software\\Corvantix");
  // Creates both levels in one call, which gives "Favorite Workspaces" the sub-key that blocks its
  // deletion below.
  HKEY child = Create(parent, "Favorite Workspaces\\One");
  SetString(child, "Name", "x");
  SetString(child, "Keep", "y");

  EXPECT_EQ(RegDeleteValue(child, "NAME"), ERROR_SUCCESS);
  EXPECT_EQ(Query(child, "Name").status, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(child, "Keep").status, ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(child, "Name"), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(RegDeleteKey(parent, "Favorite Workspaces"), ERROR_ACCESS_DENIED);  // has a sub-key
  EXPECT_EQ(RegDeleteKey(parent, "favorite workspaces\\ONE"), ERROR_SUCCESS);
  // The handle is still open, so it reports that its key is gone, which a caller can tell apart
  // from a missing value.
  EXPECT_EQ(Query(child, "Keep").status, ERROR_KEY_DELETED);
  // The same call that was refused above now succeeds, because deleting "One" left this key
  // without sub-keys.
  EXPECT_EQ(RegDeleteKey(parent, "Favorite Workspaces"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(parent, "Favorite Workspaces"), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(SubKeyNames(parent).empty());
}

TEST_F(RegistryTest, MachineScopeIsReadOnlyForAUserWhoIsNoAdministrator) {
  g_admin = true;
  HKEY setup = Create(HKEY_LOCAL_MACHINE, "Software\\Corvantix\\Program");
  ASSERT_EQ(SetDword(setup, "AutomationAttachEnabled", 1), ERROR_SUCCESS);
  // Rights are dropped while setup stays open, which lets the test show that they are checked at
  // the time of the write and not just when the handle is opened.
  g_admin = false;

  HKEY key = nullptr;
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Corvantix\\Program", KEY_ALL_ACCESS, &key),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Corvantix\\Program", KEY_SET_VALUE, &key),
            ERROR_ACCESS_DENIED);
  HKEY readOnly = nullptr;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Corvantix\\Program", KEY_READ, &readOnly),
            ERROR_SUCCESS);
  EXPECT_EQ(Query(readOnly, "AutomationAttachEnabled").bytes, DwordBytes(1));

  HKEY maximum = nullptr;
  // Opening with MAXIMUM_ALLOWED succeeds where KEY_ALL_ACCESS was refused, but the handle gets
  // reading alone, so the refusal moves to the write that follows.
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Corvantix\\Program", MAXIMUM_ALLOWED, &maximum),
            ERROR_SUCCESS);
  EXPECT_EQ(SetDword(maximum, "AutomationAttachEnabled", 0), ERROR_ACCESS_DENIED);

  // The handle made while the user was an administrator no longer writes either.
  EXPECT_EQ(SetDword(setup, "AutomationAttachEnabled", 0), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValue(setup, "AutomationAttachEnabled"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, "Direct", 0), ERROR_ACCESS_DENIED);
  // Asks for no more than KEY_READ, so the refusal is due to creating the key and not to the
  // access requested.
  EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_READ, nullptr,
                           &key, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Corvantix\\Program"), ERROR_ACCESS_DENIED);

  // Nothing was lost by the refused writes; the user's own scope still takes them.
  EXPECT_EQ(Query(readOnly, "AutomationAttachEnabled").bytes, DwordBytes(1));
  EXPECT_EQ(SetDword(Create(HKEY_CURRENT_USER, "Software\\Corvantix"), "Mine", 1), ERROR_SUCCESS);
}

TEST_F(RegistryTest, RefusesBadCallsWithTheirErrors) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Corvantix");
  HKEY readOnly = nullptr;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "Software\\Corvantix", KEY_READ, &readOnly), ERROR_SUCCESS);
  const std::uint32_t word = 1;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&word);
  // Receives the handle in the calls meant to fail, and its own address serves as a well-formed
  // pointer that was never given out as a handle.
  HKEY out = nullptr;
  struct Case {
    const char* what;
    LSTATUS status;
    LSTATUS expected;
  };
  // The calls run here, in the order listed, while the array is being filled; the loop below only
  // compares the stored results.
  const Case cases[] = {
      {"write through a read-only handle", SetDword(readOnly, "x", 1), ERROR_ACCESS_DENIED},
      {"dword of three bytes", RegSetValueEx(key, "x", 0, REG_DWORD, bytes, 3), ERROR_INVALID_PARAMETER},
      {"a type that is not kept", RegSetValueEx(key, "x", 0, 3, bytes, 4), ERROR_INVALID_PARAMETER},
      {"slash in a value name", SetDword(key, "a/b", 1), ERROR_INVALID_PARAMETER},
      {"slash in a key name", RegOpenKeyEx(key, "a/b", 0, KEY_READ, &out), ERROR_INVALID_PARAMETER},
      {"missing key", RegOpenKeyEx(key, "Nowhere", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND},
      {"unknown handle", SetDword(reinterpret_cast<HKEY>(&out), "x", 1), ERROR_INVALID_HANDLE},
      {"closing an unknown handle", RegCloseKey(reinterpret_cast<HKEY>(&out)), ERROR_INVALID_HANDLE},
      {"deleting the key itself", RegDeleteKey(key, ""), ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status, c.expected) << c.what;
  // The refused writes must leave no trace, not even a value without data.
  EXPECT_TRUE(ValueNames(key).empty());
}

}  // namespace

namespace {

// A settings folder where nothing can be saved is told, not ignored.
TEST(RegistryWriteProblemTest, NamesAFolderThatIsAFileAndAcceptsAWritableOne) {
  // This test stands outside the fixture, so it makes its own folder and sets the registry's
  // folder itself.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  SetRegistryFolder(folder.path());
  EXPECT_EQ(RegistryWriteProblem(), QString());

  const QString file = QDir(folder.path()).filePath("not-a-folder");
  QFile blocker(file);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  // Opening for writing was enough to create the file; an ordinary file now sits at the path used
  // as the settings folder.
  blocker.close();
  SetRegistryFolder(file);
  const QString problem = RegistryWriteProblem();
  EXPECT_TRUE(problem.contains(file)) << problem.toStdString();
  EXPECT_TRUE(problem.contains("is a file")) << problem.toStdString();
  // Stops the setting from pointing into the temporary folder, which is removed when the test
  // ends.
  SetRegistryFolder(QString());
}

}  // namespace

namespace {

// Regression: every value saved as the program ended rewrote the whole settings file,
// so the process stayed seconds after its window had gone.
TEST_F(RegistryTest, ABatchWritesTheFileOnceWhenItEnds) {
  const QString file = QDir(folder_.path()).filePath("HKEY_CURRENT_USER.ini");
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Corvantix\\Toolbars");
  // Looks for the name in the raw file through a QFile of its own, because a registry read would
  // also see values not yet written. A missing file counts as not found.
  auto onDisk = [&file](const char* name) {
    QFile ini(file);
    return ini.open(QIODevice::ReadOnly) && ini.readAll().contains(name);
  };
  {
    // The inner braces set the batch's lifetime: its destructor at the closing brace is what
    // writes the values.
    RegistryWriteBatch batch;
    for (int i = 0; i < 50; ++i)
      ASSERT_EQ(SetString(key, ("Value" + std::to_string(i)).c_str(), "text"), ERROR_SUCCESS);
    EXPECT_FALSE(onDisk("Value49")) << "not yet written";
    char text[16] = {};
    std::uint32_t size = sizeof text;
    EXPECT_EQ(RegQueryValueEx(key, "Value49", nullptr, nullptr, reinterpret_cast<unsigned char*>(text), &size),
              ERROR_SUCCESS)
        << "the batch's own values read back";
  }
  EXPECT_TRUE(onDisk("Value49"));
  ASSERT_EQ(SetString(key, "After", "text"), ERROR_SUCCESS);
  EXPECT_TRUE(onDisk("After")) << "outside a batch each value is written at once";
}

}  // namespace

namespace {

// Filled by the sync observer below, a lambda without captures, which therefore needs somewhere
// global to record folders.
std::vector<std::string> g_syncedFolders;

// Regression: a value written just before a power cut could vanish with the
// settings file's new name, since the folder holding the rename was never synced.
TEST_F(RegistryTest, AWriteReplacesTheSettingsFileAndSyncsItsFolder) {
  const QString file = QDir(folder_.path()).filePath("HKEY_CURRENT_USER.ini");
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Corvantix\\Settings");
  // Makes sure the settings file exists, so that there is an inode number to compare with later.
  ASSERT_EQ(SetString(key, "First", "one"), ERROR_SUCCESS);
  const auto inode = [&file] {
    // Zeroed first, so a failed stat gives 0 rather than a stray number.
    struct stat status {};
    ::stat(QFile::encodeName(file).constData(), &status);
    return status.st_ino;
  };
  const auto before = inode();
  // Recording starts after the first write, so only the write of "Second" and the batch are
  // counted.
  g_syncedFolders.clear();
  SetFolderSyncObserverForTests([](const std::string& folder) { g_syncedFolders.push_back(folder); });
  ASSERT_EQ(SetString(key, "Second", "two"), ERROR_SUCCESS);
  // The old file's number is free again only once the new file has taken its name.
  EXPECT_NE(inode(), before) << "a new file took the old one's place rather than being written over it";
  {
    RegistryWriteBatch batch;
    ASSERT_EQ(SetDword(key, "Third", 3), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "Fourth", 4), ERROR_SUCCESS);
  }
  // Removed before the checks, so that later tests do not add to the list.
  SetFolderSyncObserverForTests(nullptr);
  // Both sides are made canonical, because the temporary folder may be reached through a symbolic
  // link and the two spellings would then differ.
  const std::string folder = QFile::encodeName(QDir(folder_.path()).canonicalPath()).toStdString();
  // Without this, an empty list would pass the loop below unchecked.
  ASSERT_FALSE(g_syncedFolders.empty());
  for (const std::string& synced : g_syncedFolders)
    EXPECT_EQ(QFileInfo(QString::fromStdString(synced)).canonicalFilePath().toStdString(), folder);
  // Three values were set but only two syncs are due: one for "Second", and one for "Third" and
  // "Fourth" together.
  EXPECT_EQ(g_syncedFolders.size(), 2u) << "one value, then one batch";
  QFile ini(file);
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ini.readAll().contains("Fourth"));
}

}  // namespace
