// A new folder on a database server: the details refused, the server asked
// before anything is written, the password kept in the password file only, and
// the new-folder dialog that does it, against the record manager's throw-away
// server.

#include <QComboBox>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/entry_record.h"
#include "data/new_folder.h"
#include "data/record_heads.h"
#include "folders/folder_setup_copy.h"
#include "folders/server_folder_setup.h"
#include "folders_fixture.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/tests/test_server.h"

namespace folders_test {
namespace {

namespace fs = std::filesystem;

// Makes server folders in two ways: by direct calls to MakeServerFolderFiles, KeepServerPassword
// and AskServerPasswordAgain, and by scripted dialogs run through RunNewFolderDialog. The fixture
// points PGPASSFILE at a file in the test's own "home" folder, so a test can read which password
// was kept or check that none was. PasswordDetails turns the test server's connection text into a
// RecordManagerServer, which tests use as it is or spoil field by field. OnDialogs queues one
// action per expected dialog, in order, and has to be called before the dialog is run; boxes_ then
// holds the message boxes that came up.
constexpr int kServerCheck = 109;

// A file that cannot be opened gives an empty string and no failure of its own, so the caller's
// comparison is what reports it.
std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The details a connection file of the test server names.
RecordManagerServer DetailsOf(const std::string& text) {
  RecordManagerServer server;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Splitting at the first '=' lets a value hold further ones: "port=5433" gives "port" and
    // "5433". A line without '=' is skipped, and a name not listed below leaves the details as
    // they are.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals), value = line.substr(equals + 1);
    if (name == "server") server.server = value;
    else if (name == "port") server.port = value;
    else if (name == "database") server.database = value;
    else if (name == "schema") server.schema = value;
    else if (name == "role") server.role = value;
    else if (name == "sslmode") server.sslmode = value;
  }
  return server;
}

class ServerFolderSetupTest : public FoldersTest {
 protected:
  void SetUp() override {
    FoldersTest::SetUp();
    // Remembered before setenv below overwrites it, since the environment belongs to the whole
    // process and not to this test.
    if (const char* given = std::getenv("PGPASSFILE")) previousPasswords_ = given;
    // Only the path is set here, no file is made. Tests that expect no password to be kept rely on
    // the file being absent at the start.
    passwords_ = Folder("home") + "/pgpass";
    // libpq reads this variable to find its password file, so both the code under test and the
    // server login are steered away from the user's own file.
    setenv("PGPASSFILE", passwords_.c_str(), 1);
  }
  void TearDown() override {
    // A variable that was not set before is removed again, because an empty value is not the same
    // as none.
    if (previousPasswords_) setenv("PGPASSFILE", previousPasswords_->c_str(), 1);
    else unsetenv("PGPASSFILE");
    FoldersTest::TearDown();
  }

  rmtest::TestServer* Server() {
    std::string why;
    rmtest::TestServer* server = rmtest::TestServer::Get(&why);
    // EXPECT and not ASSERT, as a function that returns a value cannot use ASSERT. The null
    // pointer is still returned, so callers have to check it.
    EXPECT_NE(server, nullptr) << why;
    return server;
  }

  // Details of a role that logs in with TestServer::kPassword only, in a new
  // schema.
  RecordManagerServer PasswordDetails() {
    rmtest::TestServer* server = Server();
    // Without a server the details come back empty. Callers therefore assert that the schema is
    // not empty before they go on.
    return server ? DetailsOf(server->PasswordFolderText()) : RecordManagerServer();
  }

  // Works dialog 701: the details typed (the TLS mode by its place in the
  // list), OK pressed, then Cancel when `cancelAfter` (the details refused).
  static DialogAction FillServerDialog(const RecordManagerServer& server, const std::string& password,
                                       int tlsMode, bool cancelAfter) {
    // Captured by value, because the action runs only when the dialog opens and the arguments may
    // be temporaries that are gone by then.
    return [=](HWND dialog) {
      Type(dialog, 102, server.server.c_str());
      Type(dialog, 103, server.port.c_str());
      Type(dialog, 104, server.database.c_str());
      Type(dialog, 105, server.schema.c_str());
      Type(dialog, 106, server.role.c_str());
      Type(dialog, 107, password.c_str());
      auto* modes = qobject_cast<QComboBox*>(GetDlgItem(dialog, 108).widget());
      // ASSERT leaves only this action, so with the list missing neither button below is pressed.
      ASSERT_NE(modes, nullptr);
      modes->setCurrentIndex(tlsMode);
      Press(dialog, IDOK);
      // After a refusal the dialog is still up, and this second press is what ends it.
      if (cancelAfter) Press(dialog, IDCANCEL);
    };
  }

  // Works dialog 178 with "On a database server" ticked: OK pressed, then
  // Cancel when `cancelAfter` (no folder made).
  static DialogAction NewServerFolder(const std::string& name, const std::string& path, bool cancelAfter) {
    return [=](HWND dialog) {
      Type(dialog, 102, name.c_str());
      Type(dialog, 104, path.c_str());
      CheckDlgButton(dialog, kServerCheck, BST_CHECKED);
      Press(dialog, IDOK);
      // Reached when the server dialog opened by OK has ended. If no folder was made, this dialog
      // is still waiting and has to be cancelled for the run to return.
      if (cancelAfter) Press(dialog, IDCANCEL);
    };
  }

  std::string passwords_;
  // Holds no value when the variable was not set at all, which TearDown treats differently from an
  // empty text.
  std::optional<std::string> previousPasswords_;
};

TEST_F(ServerFolderSetupTest, TheDetailsAreRefusedBeforeTheServerIsAsked) {
  // Passes as it stands, which the first case proves, so a refusal below comes from what its case
  // changes.
  RecordManagerServer good{"db.example.org", "5432", "crm", "sales", "anna", "verify-full", ""};
  const struct {
    const char* what;
    std::function<void(RecordManagerServer&)> change;
    std::string password;
    // 0 when the details pass, else the number ServerFolderRefusal is to return.
    int refusal;
  } cases[] = {
      {"all there", [](RecordManagerServer&) {}, "secret", 0},
      {"no port: the default", [](RecordManagerServer& s) { s.port.clear(); }, "", 0},
      {"no server", [](RecordManagerServer& s) { s.server.clear(); }, "", 33873},
      {"a port past the last", [](RecordManagerServer& s) { s.port = "65536"; }, "", 33874},
      {"port 0", [](RecordManagerServer& s) { s.port = "0"; }, "", 33874},
      {"a port with letters", [](RecordManagerServer& s) { s.port = "54a"; }, "", 33874},
      {"no database", [](RecordManagerServer& s) { s.database.clear(); }, "", 33875},
      {"no schema", [](RecordManagerServer& s) { s.schema.clear(); }, "", 33875},
      {"no user", [](RecordManagerServer& s) { s.role.clear(); }, "", 33875},
      {"a line break would add a line to the file",
       [](RecordManagerServer& s) { s.database = "crm\nsslmode=disable"; }, "", 33876},
      {"a schema name too long", [](RecordManagerServer& s) { s.schema = std::string(64, 's'); }, "", 33876},
      {"a mode that falls back to the clear", [](RecordManagerServer& s) { s.sslmode = "prefer"; }, "", 33877},
      {"no TLS to another computer", [](RecordManagerServer& s) { s.sslmode = "disable"; }, "", 33878},
      {"no TLS to this computer by name",
       [](RecordManagerServer& s) { s.sslmode = "disable", s.server = "localhost"; }, "", 0},
      {"no TLS to a loopback address",
       [](RecordManagerServer& s) { s.sslmode = "disable", s.server = "127.0.0.1"; }, "", 0},
      {"no TLS over a socket",
       [](RecordManagerServer& s) { s.sslmode = "disable", s.server = "/var/run/postgresql"; }, "", 0},
      {"no TLS to an address like a loopback's",
       [](RecordManagerServer& s) { s.sslmode = "disable", s.server = "127.0.0.1.example.org"; }, "", 33878},
      {"a password over two lines", [](RecordManagerServer&) {}, "one\ntwo", 33879},
  };
  for (const auto& c : cases) {
    RecordManagerServer server = good;
    c.change(server);
    EXPECT_EQ(ServerFolderRefusal(server, c.password), c.refusal) << c.what;
    // A refused one is not tried and writes nothing.
    const std::string folder = Folder("refused");
    // Starts at a value no case expects, so the number compared below must have been set by the
    // call.
    int refusal = -1;
    std::string why;
    // Details that pass stop here, as going on would mean asking the server they name.
    if (c.refusal != 0) {
      EXPECT_FALSE(MakeServerFolderFiles(folder, server, c.password, &refusal, &why)) << c.what;
      EXPECT_EQ(refusal, c.refusal) << c.what;
      EXPECT_FALSE(fs::exists(folder + "/" + kRecordManagerServerFile)) << c.what;
    }
  }
  // One check after the loop is enough: no case removes the file, so one written by any of them
  // would still be there.
  EXPECT_FALSE(fs::exists(passwords_));
}

TEST_F(ServerFolderSetupTest, AGoodConnectionMakesAFolderThatOpensAndTakesAnEntry) {
  RecordManagerServer server = PasswordDetails();
  ASSERT_FALSE(server.schema.empty());
  const std::string folder = Folder("good");
  int refusal = -1;
  std::string why;
  ASSERT_TRUE(MakeServerFolderFiles(folder, server, rmtest::TestServer::kPassword, &refusal, &why)) << why;
  // Success also sets refusal to 0, replacing the -1 it started with.
  EXPECT_EQ(refusal, 0);

  const std::string connection = FileText(folder + "/" + kRecordManagerServerFile);
  EXPECT_NE(connection.find("schema=" + server.schema), std::string::npos) << connection;
  EXPECT_EQ(connection.find(rmtest::TestServer::kPassword), std::string::npos) << "no password in the folder";
  // The whole file is compared, so it holds exactly one line, in the order host, port, database,
  // user, password.
  EXPECT_EQ(FileText(passwords_),
            "127.0.0.1:" + server.port + ":postgres:crvpw:" + rmtest::TestServer::kPassword + "\n");
  struct stat info {};
  ASSERT_EQ(stat(passwords_.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions. On Unix, libpq ignores a
  // password file that the group or others can access, so a wider mode would make later logins
  // fail.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the password file is its owner's only";

  ASSERT_EQ(OpenFolder(HWND(), folder.c_str(), 1, nullptr), kOpened) << (boxes_.empty() ? "" : boxes_[0].text);
  EXPECT_FALSE(fs::exists(folder + "/KVZU.CRV")) << "the tables are on the server";
  // The same path that is missing on disk is found when the record manager is asked, since it
  // looks on the server.
  EXPECT_TRUE(RecordManagerFileExists(folder + "/KVZU.CRV"));
  CloseAllDataFiles();
  SetDataDirectory(folder.c_str());
  FileTable& table = MainFileTable();
  ASSERT_EQ(CreateMissingDataFiles(table), 0) << (boxes_.empty() ? "" : boxes_.back().text);
  ASSERT_EQ(OpenDataFile(kEntryFile, 0, "", 0, table, 0), 0);
  std::vector<uint8_t> buffer(table[kEntryFile].recordLength + 64);
  InitEntryRecord(buffer.data());
  auto* record = reinterpret_cast<EntryRecord*>(buffer.data());
  record->key = MakeEntryKey("ACME", 0);
  CopyTextField(record->RecType, sizeof record->RecType, "1");
  CopyTextField(record->Last_Name, sizeof record->Last_Name, "Acme");
  char key[256] = {};
  uint32_t length = kEntryFilePartSize;
  // Logging in and creating tables is not yet proof that the role can store data; a successful
  // insert is.
  EXPECT_EQ(InsertRecord(kEntryFile, record, &length, key, 0, table), 0);
  CloseDataFile(kEntryFile, table);
}

TEST_F(ServerFolderSetupTest, AServerThatDoesNotLetTheRoleInGetsNothingWritten) {
  const RecordManagerServer base = PasswordDetails();
  ASSERT_FALSE(base.schema.empty());
  const struct {
    const char* what;
    std::string port;
    std::string password;
    const char* says;
  } cases[] = {
      {"a wrong password", base.port, "wrong", "The server refused the password: "},
      {"no password", base.port, "", "The server asks for a password"},
      {"nothing listens on the port", "1", rmtest::TestServer::kPassword, "The server cannot be reached: "},
  };
  for (const auto& c : cases) {
    RecordManagerServer server = base;
    server.port = c.port;
    // Port and password are part of the name, so each case has its own folder and a file left by
    // one cannot be taken for another's.
    const std::string folder = Folder(std::string("refused-") + c.port + c.password);
    int refusal = -1;
    std::string why;
    EXPECT_FALSE(MakeServerFolderFiles(folder, server, c.password, &refusal, &why)) << c.what;
    // A false result with refusal 0 means the details themselves were fine and the failure is the
    // server's, told in why. Bad details give a number instead.
    EXPECT_EQ(refusal, 0) << c.what;
    // rfind from position 0 can only match at the very start, so this asks whether why begins with
    // the text. Whatever the server or libpq adds may follow.
    EXPECT_EQ(why.rfind(c.says, 0), 0u) << c.what << ": " << why;
    EXPECT_FALSE(fs::exists(folder + "/" + kRecordManagerServerFile)) << c.what;
    EXPECT_FALSE(fs::exists(passwords_)) << c.what;
  }
}

// A role the server trusts: the password typed is not needed and not kept.
TEST_F(ServerFolderSetupTest, APasswordTheServerDidNotAskForIsNotKept) {
  rmtest::TestServer* test = Server();
  ASSERT_NE(test, nullptr);
  // NewFolderText names a role that gets in without a password, unlike the PasswordFolderText
  // behind PasswordDetails.
  const RecordManagerServer server = DetailsOf(test->NewFolderText());
  const std::string folder = Folder("trusted");
  int refusal = -1;
  std::string why;
  ASSERT_TRUE(MakeServerFolderFiles(folder, server, "not asked for", &refusal, &why)) << why;
  EXPECT_TRUE(fs::exists(folder + "/" + kRecordManagerServerFile));
  EXPECT_FALSE(fs::exists(passwords_));
}

TEST_F(ServerFolderSetupTest, ThePasswordLineReplacesItsOwnAndGoesBeforeAnyThatWouldAnswerFirst) {
  // The colon in the host, and the backslash and colon in the password used below, need escaping
  // in the password file. The password new\pw:x has to be stored as new\\pw\:x, and db:1 as db\:1.
  const RecordManagerServer server{"db:1", "5433", "crm", "anna", "anna", "require", ""};
  // libpq takes the first line that matches. In the third case the line for any host would answer
  // for anna first, so her own line moves from second place to before it. In the last case bob's
  // line cannot match her login and stays in front, and it gets the line end it lacked before the
  // new line is added.
  const struct {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"no file", "", "db\\:1:5433:crm:anna:new\\\\pw\\:x\n"},
      {"its own line replaced in place, the others kept",
       "# mine\nother:5432:*:bob:b\ndb\\:1:5433:crm:anna:old\nlast:1:2:3:4\n",
       "# mine\nother:5432:*:bob:b\ndb\\:1:5433:crm:anna:new\\\\pw\\:x\nlast:1:2:3:4\n"},
      {"before a line for any host that answers first",
       "*:*:*:anna:everywhere\ndb\\:1:5433:crm:anna:old\n",
       "db\\:1:5433:crm:anna:new\\\\pw\\:x\n*:*:*:anna:everywhere\n"},
      {"after lines for other logins", "db\\:1:5433:crm:bob:b", "db\\:1:5433:crm:bob:b\ndb\\:1:5433:crm:anna:new\\\\pw\\:x\n"},
  };
  for (const auto& c : cases) {
    // Each case starts without a file, which is the whole point of the first one and keeps the
    // others from seeing earlier lines.
    fs::remove(passwords_);
    if (!c.before.empty()) {
      // The unnamed stream is closed at the end of the statement, so the text is on disk before
      // the file is read.
      std::ofstream(passwords_) << c.before;
      // Starts readable by others, so that the 0600 found below shows the mode being narrowed and
      // not merely kept.
      chmod(passwords_.c_str(), 0644);
    }
    std::string why;
    ASSERT_TRUE(KeepServerPassword(server, "new\\pw:x", &why)) << c.what << ": " << why;
    EXPECT_EQ(FileText(passwords_), c.after) << c.what;
    struct stat info {};
    ASSERT_EQ(stat(passwords_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << c.what;
  }
  // Only the password file is removed between cases, so a working file left by any of them would
  // still be counted here.
  int files = 0;
  for ([[maybe_unused]] const auto& file : fs::directory_iterator(Folder("home"))) ++files;
  EXPECT_EQ(files, 1) << "no file but the password file is left beside it";
}

// The dialog: each refusal and the server's own answer keep it up, with
// nothing written and no directory made.
TEST_F(ServerFolderSetupTest, TheServerDialogSaysWhatIsWrongAndStaysUp) {
  const RecordManagerServer good = PasswordDetails();
  ASSERT_FALSE(good.schema.empty());
  RecordManagerServer remote = good;
  remote.server = "db.example.org";
  RecordManagerServer noHost = good;
  noHost.server.clear();
  RecordManagerServer badPort = good;
  // All digits but above 65535, so it is the range that fails and not the form.
  badPort.port = "70000";
  const struct {
    const char* what;
    RecordManagerServer server;
    std::string password;
    int tlsMode;
    const char* says;
  } cases[] = {
      {"no server", noHost, "", 3, "name or address of the database server"},
      {"a port past the last", badPort, "", 3, "a number from 1 to 65535"},
      {"no TLS to another computer", remote, "", 3, "only over TLS"},
      {"a wrong password", good, "wrong", 3, "The server refused the password: "},
  };
  for (const auto& c : cases) {
    // Each case expects exactly one box, so those of the case before must go.
    boxes_.clear();
    const std::string target = Folder("dialog") + "/refused";
    // The first action's OK opens the server dialog, which the second action fills in and then
    // cancels. Control comes back to the first action, whose own Cancel ends the run with 0.
    OnDialogs({NewServerFolder("On the server", target, true), FillServerDialog(c.server, c.password, c.tlsMode, true)});
    EXPECT_EQ(RunNewFolderDialog(HWND()), 0) << c.what;
    EXPECT_TRUE(AllDialogsHandled()) << c.what;
    ASSERT_EQ(boxes_.size(), 1u) << c.what;
    EXPECT_NE(boxes_[0].text.find(c.says), std::string::npos) << c.what << ": " << boxes_[0].text;
    EXPECT_FALSE(fs::exists(target)) << c.what;
  }
  EXPECT_FALSE(fs::exists(passwords_));
}

TEST_F(ServerFolderSetupTest, TheDialogMakesTheFolderOnTheServer) {
  const RecordManagerServer server = PasswordDetails();
  ASSERT_FALSE(server.schema.empty());
  const std::string target = Folder("dialog") + "/made";
  OnDialogs({NewServerFolder("On the server", target, false),
             FillServerDialog(server, rmtest::TestServer::kPassword, 3, false),
             [](HWND dialog) { Press(dialog, IDOK); }});  // no folder to copy the set-up of
  ASSERT_EQ(RunNewFolderDialog(HWND()), 1) << (boxes_.empty() ? "" : boxes_[0].text);
  EXPECT_TRUE(AllDialogsHandled());
  // Reads the written file back through DetailsOf, so the schema is compared as a field and not as
  // a piece of text.
  EXPECT_EQ(DetailsOf(FileText(target + "/" + kRecordManagerServerFile)).schema, server.schema);
  EXPECT_NE(FileText(passwords_).find(rmtest::TestServer::kPassword), std::string::npos);
  CloseAllDataFiles();
  EXPECT_TRUE(RecordManagerFileExists(target + "/KVZU.CRV"));
}

// Regression: a second computer making the folder on the same schema had the
// set-up of another folder copied over it, its users file made anew.
TEST_F(ServerFolderSetupTest, ASchemaThatHoldsAFolderIsOpenedAsItIs) {
  const RecordManagerServer server = PasswordDetails();
  ASSERT_FALSE(server.schema.empty());
  const std::string first = Folder("first");
  int refusal = 0;
  std::string why;
  ASSERT_TRUE(MakeServerFolderFiles(first, server, rmtest::TestServer::kPassword, &refusal, &why)) << why;
  ASSERT_EQ(OpenFolder(HWND(), first.c_str(), 1, nullptr), kOpened);
  // ANN is written through the first folder only. Finding her through the second one at the end
  // shows that both reach the same tables and that these were not made anew.
  MakeUsersFile(first, 0, {{"ANN", "ann-pw"}});
  CloseAllDataFiles();

  const std::string second = Folder("second") + "/same";
  answers_ = {IDOK, IDOK};  // make the directory; open the folder there
  bool copyOffered = false;
  // The password is left blank because the first folder's set-up has already put it in the
  // password file, from which this login is answered.
  OnDialogs({NewServerFolder("Same", second, false), FillServerDialog(server, "", 3, false),
             [&copyOffered](HWND dialog) {
               // This action is here to notice a dialog that should not come. It stays unused when
               // all is well, which is why AllDialogsHandled is not checked.
               copyOffered = true;
               Press(dialog, IDOK);
             }});
  ASSERT_EQ(RunNewFolderDialog(HWND()), 1) << (boxes_.empty() ? "" : boxes_[0].text);
  EXPECT_FALSE(copyOffered) << "no set-up is copied into a folder that is there";
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[1].text.find("already holds"), std::string::npos) << boxes_[1].text;
  CloseAllDataFiles();
  // Opened by its own path, so the users read next come through the second folder's connection
  // file.
  ASSERT_EQ(OpenFolderByPath(second.c_str()), kSecondUsersSlot);
  UserFileRecord record;
  ASSERT_EQ(OpenDataFile(kSecondUsersSlot, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
  EXPECT_EQ(GetUserFileRecord(kSecondUsersSlot, "ANN", kUserRecordKind, kNoLock, &record), 0)
      << "the folder's users are still there";
  CloseDataFile(kSecondUsersSlot, MainFileTable());
}

}  // namespace
}  // namespace folders_test

namespace folders_test {
namespace {

// A refused password at open was waited out as another user's lock; now the
// user is asked again until the server takes one, which is kept.
TEST_F(ServerFolderSetupTest, ARefusedPasswordIsAskedAgainUntilTheServerTakesOne) {
  rmtest::TestServer* server = Server();
  ASSERT_NE(server, nullptr);
  const std::string folder = Folder("asked");
  // The connection file is written directly, so no password has been kept when the first prompt
  // comes.
  std::ofstream(folder + "/" + kRecordManagerServerFile) << server->PasswordFolderText();
  const UnattendedMode previous = SetUnattendedMode(UnattendedMode::kOff);
  std::vector<std::string> prompts;
  // Builds the action for one prompt. The prompt's text is noted before anything is typed, so
  // prompts holds the reasons in the order they were shown.
  auto answer = [&prompts](const char* password) -> DialogAction {
    return [&prompts, password](HWND dialog) {
      prompts.push_back(GetDlgItemText(dialog, 101));
      Type(dialog, 103, password);
      Press(dialog, IDOK);
    };
  };
  OnDialogs({answer("still wrong"), answer(rmtest::TestServer::kPassword)});
  // Takes the path of a data file in the folder, not the folder itself. The reason passed in
  // appears in the first prompt only; the second has the server's answer to the password just
  // tried. The result is 1 once a login succeeds.
  EXPECT_EQ(AskServerPasswordAgain((folder + "/KVZU.CRV").c_str(), "The server refused the password: x"), 1);
  EXPECT_TRUE(AllDialogsHandled());
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_NE(prompts[0].find("The server refused the password: x"), std::string::npos) << prompts[0];
  EXPECT_NE(prompts[0].find("crvpw"), std::string::npos) << "names the user: " << prompts[0];
  EXPECT_NE(prompts[1].find("password authentication failed"), std::string::npos)
      << "the second prompt says why the first was refused: " << prompts[1];
  EXPECT_NE(FileText(passwords_).find(rmtest::TestServer::kPassword), std::string::npos);

  // By now a good password is kept, yet the call still asks, and cancelling gives 0.
  OnDialogs({[](HWND dialog) { Press(dialog, IDCANCEL); }});
  EXPECT_EQ(AskServerPasswordAgain((folder + "/KVZU.CRV").c_str(), "refused"), 0) << "cancelled";
  EXPECT_TRUE(AllDialogsHandled());
  SetUnattendedMode(previous);
}

}  // namespace
}  // namespace folders_test
