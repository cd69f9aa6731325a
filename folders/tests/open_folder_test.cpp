// Opening a folder, logging in, the master password and the second-folder login.

#include <QFile>
#include <QLineEdit>

#include <algorithm>
#include <iterator>
#include <optional>

#include "data/config_file.h"
#include "data/exact_password.h"
#include "folders/folder_command.h"
#include "folders/login.h"
#include "folders/tests/folders_fixture.h"
#include "platform/ui/common_dialogs.h"

namespace {

using folders_test::FoldersTest;

// Exercises opening a folder and logging in to it: through dialogs, by command, by the automation
// checks, for a second folder and from the folder list. A test usually makes a folder with
// MakeUsersFile, queues with OnDialogs what to do in each coming dialog, in order, puts message
// box replies in answers_, and then calls OpenFolder or SelectFolder. It judges the outcome by the
// return code, the boxes collected in boxes_ and globals such as CurrentUserId, SecurityOn and
// MultiUserFolder. Those globals outlive a call, so tests seed them with values that the expected
// result would change or must keep. Files opened by slot in MainFileTable are closed again by the
// test that opened them.
constexpr int kUser = 102;
constexpr int kPassword = 104;

// The lambda copies the two pointers, not the texts, so both strings must live until the dialog
// has run. Callers pass literals or entries of a case table that outlives the call.
FoldersTest::DialogAction Login(const char* user, const char* password) {
  return [=](HWND dialog) {
    FoldersTest::Type(dialog, kUser, user);
    FoldersTest::Type(dialog, kPassword, password);
    FoldersTest::Press(dialog, IDOK);
  };
}

TEST_F(FoldersTest, EmptyDirectoryOpensAsMasterWithItsFilesMadeOnDemand) {
  std::string folder = Folder("fresh");
  // The user and the multi-user switch start with values a fresh folder must not have, so MASTER
  // and 0 below can only come from the open itself.
  std::strcpy(CurrentUserId, "JOE");
  MultiUserFolder = 1;
  // No dialog action is queued here: with security off the open reaches kOpened without asking for
  // a user.
  EXPECT_EQ(OpenFolder(HWND(), folder.c_str(), 1, nullptr), kOpened);
  EXPECT_TRUE(FileExists((folder + "/KVZU.CRV").c_str())) << "the users file was made";
  // Fault guarded: the new users file was made with an old owner, reported as an
  // error and offered for conversion.
  EXPECT_TRUE(boxes_.empty()) << boxes_.size() << " boxes, the first: " << (boxes_.empty() ? "" : boxes_[0].text);
  EXPECT_STREQ(CurrentUserId, "MASTER");
  EXPECT_EQ(MultiUserFolder, 0);
  EXPECT_EQ(SecurityOn, 0);
  EXPECT_EQ(FolderOpening, 0);
}

TEST_F(FoldersTest, LoginThroughTheDialog) {
  std::string folder = Folder("secure");
  // A null password makes a user who exists but has no password. That is its own case: the last
  // row types an empty text for NEWBIE and is still refused, with a message of its own.
  MakeUsersFile(folder, 1, {{"JOE", "Secret"}, {"NEWBIE", nullptr}});
  struct Case {
    const char* what;
    const char* user;
    const char* password;
    int expected;
    const char* userAfter;
    const char* told;
  };
  const Case cases[] = {
      {"right password", "JOE", "Secret", kOpened, "JOE", ""},
      {"another letter case", "JOE", "sECRET", kOpened, "JOE", ""},
      {"wrong password keeps the previous user", "JOE", "Secrets", kLoginFailed, "PREV", "password is not correct"},
      {"unknown user", "BOB", "Secret", kLoginFailed, "PREV", "no user with this user ID"},
      // Regression: a user made without a password was told only that the
      // password was wrong, whatever was typed.
      {"a user without a password yet", "NEWBIE", "", kLoginFailed, "PREV", "NEWBIE has no password yet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // PREV is not in the users file, so finding it afterwards proves that a failed login kept the
    // earlier user.
    std::strcpy(CurrentUserId, "PREV");
    // A successful case leaves the switch at 1. Without this reset the wrong password case, which
    // follows two successes, would start from 1 and could not show that a failure ends at 0.
    SecurityOn = 0;
    boxes_.clear();
    OnDialogs({Login(c.user, c.password)});
    EXPECT_EQ(OpenFolder(HWND(), folder.c_str(), 1, nullptr), c.expected);
    // Fails if the queued login never ran, so a case cannot pass by returning the expected code
    // before the dialog was shown.
    EXPECT_TRUE(AllDialogsHandled());
    EXPECT_STREQ(CurrentUserId, c.userAfter);
    // Regression: a failed login left the other folder's security switch in force.
    EXPECT_EQ(SecurityOn, c.expected == kOpened ? 1 : 0);
    // A failure shows exactly one box and a success none. The check is an ASSERT because the next
    // line reads the first box.
    ASSERT_EQ(boxes_.size(), c.expected == kOpened ? 0u : 1u);
    if (!boxes_.empty()) EXPECT_NE(boxes_[0].text.find(c.told), std::string::npos) << boxes_[0].text;
  }
  // Three users and the settings record.
  EXPECT_EQ(MultiUserFolder, 1);
}

// Cancelling returns kOpenRefused, not the kLoginFailed of a wrong password, so a caller can tell
// a user who gave up from one who was turned away.
TEST_F(FoldersTest, CancelledLoginLeavesTheUser) {
  std::string folder = Folder("secure");
  MakeUsersFile(folder, 1, {{"JOE", "Secret"}});
  std::strcpy(CurrentUserId, "PREV");
  OnDialogs({[](HWND dialog) { Press(dialog, IDCANCEL); }});
  EXPECT_EQ(OpenFolder(HWND(), folder.c_str(), 1, nullptr), kOpenRefused);
  EXPECT_STREQ(CurrentUserId, "PREV");
}

// The user and password are the fourth and fifth texts of the command. With a command the failure
// goes to its Error text instead of a message box, and no dialog is queued.
TEST_F(FoldersTest, LoginByCommand) {
  std::string folder = Folder("secure");
  MakeUsersFile(folder, 1, {{"JOE", "Secret"}});
  struct Case {
    const char* user;
    const char* password;
    int expected;
  };
  // Secret123456 begins with the right password. A comparison that stopped after the six letters
  // of Secret would accept it, so this row proves that the whole text counts.
  for (const Case& c : {Case{"joe", "secret", kOpened}, Case{"JOE", "nope", kLoginFailed},
                        Case{"JOE", "Secret123456", kLoginFailed}}) {
    SCOPED_TRACE(c.password);
    std::strcpy(CurrentUserId, "PREV");
    // A new command for each case keeps an error text of one case from satisfying the check of the
    // next.
    FolderCommand command({"", "", "", c.user, c.password});
    boxes_.clear();
    EXPECT_EQ(OpenFolder(HWND(), folder.c_str(), 1, &command), c.expected);
    EXPECT_TRUE(boxes_.empty()) << "a command shows no box";
    // The first case types joe and expects JOE: the current user takes the spelling of the users
    // file, not the typed one.
    EXPECT_STREQ(CurrentUserId, c.expected == kOpened ? "JOE" : "PREV");
    if (c.expected != kOpened) {
      EXPECT_FALSE(command.Error().empty());
    }
  }
}

TEST_F(FoldersTest, LastUserIsPrefilledOnlyWhenTheFolderHasThatUser) {
  std::string folder = Folder("secure");
  MakeUsersFile(folder, 1, {{"JOE", "Secret"}});
  for (const char* last : {"JOE", "GHOST"}) {
    SCOPED_TRACE(last);
    SaveLastLoginUser(last);
    // The start value tells a dialog that never ran from one whose user field was empty; both
    // would otherwise look alike for GHOST.
    std::string seen = "unset";
    // Capturing by reference is sound because OpenFolder runs the dialog before it returns, while
    // seen is still in scope.
    OnDialogs({[&](HWND dialog) {
      seen = Text(dialog, kUser);
      Press(dialog, IDCANCEL);
    }});
    OpenFolder(HWND(), folder.c_str(), 1, nullptr);
    // JOE is in the users file and is filled in. GHOST was saved the same way but is no user of
    // this folder, so the field stays empty.
    EXPECT_EQ(seen, std::strcmp(last, "JOE") == 0 ? "JOE" : "");
  }
  // An interactive login by path remembers the user.
  SaveLastLoginUser("");
  // The saved user was emptied just before, so the JOE read back below must have been written by
  // this login.
  OnDialogs({Login("JOE", "Secret")});
  ASSERT_EQ(OpenFolder(HWND(), folder.c_str(), 1, nullptr), kOpened);
  char last[12] = {};
  ReadLastLoginUser(last);
  EXPECT_STREQ(last, "JOE");
}

// Unlike the user login, which accepts sECRET for Secret, this dialog compares letter case too. It
// works on the record it is handed, so no users file is opened.
TEST_F(FoldersTest, MasterPasswordDialogComparesTheExactTextOfEveryLength) {
  UserFileRecord master;
  InitUserFileRecord(kUserRecordKind, &master);
  ASSERT_EQ(SetUserPassword(&master, "LongSecret1"), 0);  // eleven characters
  struct Case {
    std::vector<const char*> typed;  // tries before OK succeeds or the user cancels
    int expected;
    // One box for each refused try. For LONGSECRET1 followed by LongSecret1 that is one box and
    // then IDOK.
    size_t boxes;
  };
  const Case cases[] = {
      {{"LongSecret1"}, IDOK, 0},
      {{"LONGSECRET1", "LongSecret1"}, IDOK, 1},
      {{"longsecret1"}, IDCANCEL, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.front());
    boxes_.clear();
    OnDialogs({[&](HWND dialog) {
      // All tries go into the same dialog, because a refused OK leaves it open. Only the exact
      // text closes it with IDOK.
      for (const char* typed : c.typed) {
        Type(dialog, 1000, typed);
        // Reading the text back before OK catches an edit that cuts off the eleven characters.
        // Otherwise a shortened password would be refused and look like a failed comparison.
        EXPECT_EQ(Text(dialog, 1000), typed) << "the edit takes every length a password has";
        Press(dialog, IDOK);
      }
      // After a refusal the dialog is still waiting, so the case that never types the right text
      // has to end it with Cancel.
      if (c.expected == IDCANCEL) Press(dialog, IDCANCEL);
    }});
    EXPECT_EQ(RunMasterPasswordDialog(HWND(), &master), c.expected);
    ASSERT_EQ(boxes_.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(boxes_[0].text, "Password Incorrect");
    }
  }
}

// Writes a level and sublevel into the folder's system record and opens the folder. 1.0 opens
// without a word, 1.1 asks and goes by the answer, and 2.0 is refused after one box.
TEST_F(FoldersTest, CompatibilityLevels) {
  struct Case {
    int level;
    int subLevel;
    int answer;
    int expected;
    size_t boxes;
  };
  const Case cases[] = {
      {1, 0, IDYES, kOpened, 0}, {1, 1, IDYES, kOpened, 1}, {1, 1, IDNO, kOpenRefused, 1},
      {2, 0, IDOK, kOpenRefused, 1},
  };
  std::string folder = Folder("versions");
  MakeUsersFile(folder, 0, {});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + "." + std::to_string(c.subLevel));
    ASSERT_EQ(OpenDataFile(kSecondUsersSlot, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
    UserFileRecord record;
    // The stored record is read first and only its two level fields are changed, so the update
    // below writes the rest of it back as it was.
    ASSERT_EQ(GetUserFileRecord(kSecondUsersSlot, "SYSTEM", kSystemRecordKind, kLockWait, &record), 0);
    record.system.compatibilityLevel = static_cast<int16_t>(c.level);
    record.system.compatibilitySubLevel = static_cast<int16_t>(c.subLevel);
    char key[256] = {};
    uint32_t length = kUserFileRecordSize;
    ASSERT_EQ(UpdateRecord(kSecondUsersSlot, &record, &length, key, 0, MainFileTable()), 0);
    // The users file is closed before the open under test, so OpenFolder meets it without a handle
    // held by the test.
    CloseDataFile(kSecondUsersSlot, MainFileTable());
    boxes_.clear();
    // The 1.0 case gets an answer too, though nothing should ask for one; the box count of 0
    // proves that the question did not come up.
    answers_ = {c.answer};
    EXPECT_EQ(OpenFolder(HWND(), folder.c_str(), 1, nullptr), c.expected);
    EXPECT_EQ(boxes_.size(), c.boxes);
    // OpenDataFile takes a slot and no path, so the folder from which the next round takes its
    // users file is set here.
    OpenFolderByPath(folder.c_str());
  }
}

// These calls answer with plain numbers and take no window. CheckFolderSecurity gives 1 only for
// the folder made with security on, and ValidateFolderUser gives 1 for an accepted user and 0 for
// a refused one.
TEST_F(FoldersTest, AutomationChecksOfAFolder) {
  std::string open = Folder("open");
  std::string secure = Folder("secure");
  MakeUsersFile(open, 0, {{"JOE", "Secret"}});
  MakeUsersFile(secure, 1, {{"JOE", "Secret"}});
  EXPECT_EQ(CheckFolderSecurity(open.c_str()), 0);
  EXPECT_EQ(CheckFolderSecurity(secure.c_str()), 1);
  EXPECT_EQ(CheckFolderSecurity(Folder("nothing").c_str()), 0) << "no marker file";
  int16_t words[6] = {};
  // The rights come back through an array of pointers, each aimed at its own element of words, so
  // words must stay in scope for all the calls.
  int16_t* rights[6] = {&words[0], &words[1], &words[2], &words[3], &words[4], &words[5]};
  // With security off the password is not checked, but the user must still exist: JOE passes with
  // any text, while BOB is refused in the same folder below.
  EXPECT_EQ(ValidateFolderUser(open.c_str(), "JOE", "anything", rights), 1) << "security off";
  EXPECT_EQ(words[0], 0x00FF);
  EXPECT_EQ(ValidateFolderUser(secure.c_str(), "JOE", "secret", rights), 1);
  EXPECT_EQ(ValidateFolderUser(secure.c_str(), "JOE", "wrong", rights), 0);
  EXPECT_EQ(ValidateFolderUser(open.c_str(), "BOB", "x", rights), 0) << "no such user";
}

TEST_F(FoldersTest, SecondFolderLogin) {
  std::string current = Folder("current");
  // The current folder's users file is opened by slot and stays open through the test, so the
  // second login runs beside a folder already in use.
  SetDataDirectory(current.c_str());
  ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
  std::string open = Folder("open");
  std::string secure = Folder("secure");
  MakeUsersFile(open, 0, {});
  MakeUsersFile(secure, 1, {{"ANN", "Secret"}});
  char user[12] = {};
  char password[12] = {};

  OpenFolderByPath(open.c_str());
  // A folder with security off needs no dialog. The login hands back MASTER and the initial
  // password in the caller's buffers and, with no callback given, returns 0.
  EXPECT_EQ(FolderLogin(nullptr, HWND(), kSecondUsersSlot, user, password, nullptr), 0);
  EXPECT_STREQ(user, "MASTER");
  EXPECT_STREQ(password, GetInitialMasterPassword()) << "the configured setting";

  OpenFolderByPath(secure.c_str());
  // Both tries happen in one dialog. The user stays typed after the refusal, and only the password
  // is entered again, this time accepted in another letter case.
  OnDialogs({[](HWND dialog) {
               Type(dialog, kUser, "ANN");
               Type(dialog, kPassword, "wrong");
               Press(dialog, IDOK);  // refused: the dialog stays
               Type(dialog, kPassword, "SECRET");
               Press(dialog, IDOK);
             }});
  boxes_.clear();
  // After a successful login the callback runs and its result becomes the return value, here 5.
  // The null callback above gave 0.
  EXPECT_EQ(FolderLogin(nullptr, HWND(), kSecondUsersSlot, user, password,
                        [] { return 5; }), 5);
  EXPECT_STREQ(user, "ANN");
  EXPECT_EQ(boxes_.size(), 1u) << "text 1376 once";

  FolderCommand command({"", "", "", "ann", "secret"});
  // The same command fails here and succeeds two statements later; the only difference is that the
  // second users file is open by then. For this function 1 means success and 0 failure.
  EXPECT_EQ(SecondFolderLogin(&command, HWND(), user, password, kSecondUsersSlot), 0)
      << "the second users file is not open";
  ASSERT_EQ(OpenDataFile(kSecondUsersSlot, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
  EXPECT_EQ(SecondFolderLogin(&command, HWND(), user, password, kSecondUsersSlot), 1);
  EXPECT_STREQ(user, "ANN");
  CloseDataFile(kSecondUsersSlot, MainFileTable());
  CloseDataFile(kUsersFile, MainFileTable());
}

// The way the program takes: the folder list, the open, the login with security on,
// and the folder and user in the main window's title.
TEST_F(FoldersTest, ChooseOpenAndLogInShowsFolderAndUserInTheTitle) {
  // Static because the callback has no captures and could not reach an ordinary local variable.
  static std::string title;
  SetMainWindowTitleSeam([](const char* caption) { title = caption; });
  std::string sales = Folder("sales");
  MakeUsersFile(sales, 1, {{"JOE", "Secret"}});
  ASSERT_EQ(OpenFolderDirectory(true), 0);
  for (const auto& [name, path] : {std::pair<const char*, std::string>{"Home", Folder("home")},
                                   {"Sales", sales}}) {
    // AddFolderDirectoryEntry takes no argument and stores what FolderEntry holds. Clearing it
    // first keeps leftovers of the previous entry out of the new one.
    std::memset(&FolderEntry, 0, sizeof FolderEntry);
    CopyTextField(FolderEntry.name, 32, name);
    CopyTextField(FolderEntry.path, 260, path.c_str());
    ASSERT_EQ(AddFolderDirectoryEntry(), 0);
  }
  CloseFolderDirectory();

  std::string shownPath;
  OnDialogs({[&](HWND dialog) {
               HWND list = GetDlgItem(dialog, 102);
               // An ASSERT inside a lambda leaves only the lambda, not the test, so the button
               // press below would then be skipped.
               ASSERT_EQ(SendMessage(list, LB_GETCOUNT), 2);
               SendMessage(list, LB_SETCURSEL, 1);
               // Setting the selection by message sends no notification. It is sent by hand so
               // that the dialog reacts as to a click and shows the path of the chosen folder in
               // control 105.
               SendCommand(dialog, 102, LBN_SELCHANGE, list);
               shownPath = Text(dialog, 105);
               Press(dialog, IDOK);
             },
             Login("JOE", "Secret")});
  char path[kFilePathSize] = {};
  EXPECT_EQ(SelectFolder(HWND(), path, nullptr, 0), 1);
  EXPECT_TRUE(AllDialogsHandled());
  EXPECT_EQ(shownPath, sales);
  // The caller's buffer receives the path of the chosen folder, the same one the dialog showed
  // before OK was pressed.
  EXPECT_EQ(std::string(path), sales);
  EXPECT_STREQ(GetCurrentFolderName(), "Sales");
  EXPECT_STREQ(CurrentUserId, "JOE");
  EXPECT_EQ(title, "Corvantix - Sales (JOE)");
  // The callback would otherwise stay installed and go on receiving titles in later tests.
  SetMainWindowTitleSeam(nullptr);
}

// A directory browser that answers with one folder.
struct BrowsedFolder : CommonDialogSink {
  // Changed between two presses of the browse button, so that one sink can answer first with the
  // empty directory and then with the real folder.
  std::string folder;
  std::optional<std::string> AnswerFile(const FileDialogRequest&) override { return folder; }
};

// Regression: the folder list reached only the folders it listed, never one on
// disk that a transfer made or that came from another computer.
TEST_F(FoldersTest, TheFolderListBrowsesToAFolderItDoesNotList) {
  const std::string copied = Folder("copied");
  MakeUsersFile(copied, 1, {{"JOE", "Secret"}});
  const std::string empty = Folder("empty");
  BrowsedFolder browser;
  // The sink is shared beyond this test and browser is a local, so the previous one is kept here
  // and put back as soon as SelectFolder returns.
  CommonDialogSink* previous = SetCommonDialogSink(&browser);
  int listed = -1;
  OnDialogs({[&](HWND dialog) {
               listed = static_cast<int>(SendMessage(GetDlgItem(dialog, 102), LB_GETCOUNT));
               // A directory without a folder is refused with a word, and the
               // dialog stays.
               browser.folder = empty;
               Press(dialog, 108);
               browser.folder = copied;
               // The accepted folder goes straight on to the login; OK is not pressed in the list.
               Press(dialog, 108);
             },
             Login("JOE", "Secret")});
  char path[kFilePathSize] = {};
  EXPECT_EQ(SelectFolder(HWND(), path, nullptr, 0), 1);
  SetCommonDialogSink(previous);
  EXPECT_TRUE(AllDialogsHandled());
  // Nothing was added to the directory, so the list starts empty and the folder can only have come
  // from browsing. The start value of -1 would show that the action never ran.
  EXPECT_EQ(listed, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("holds no Address Book folder"), std::string::npos) << boxes_[0].text;
  EXPECT_EQ(std::string(path), copied);
  // A folder without an entry is named after the last part of its path.
  EXPECT_STREQ(GetCurrentFolderName(), "copied");
  EXPECT_STREQ(CurrentUserId, "JOE");
  ASSERT_EQ(OpenFolderDirectory(true), 0);
  EXPECT_EQ(FindFolderEntry(0, copied.c_str()), 1) << "the folder is listed from now on";
  CloseFolderDirectory();
}

// Regression: a directory entry whose name, path or short path filled its field
// without a terminator was read on past the field (into the next one and beyond
// the record) by the list file, the look-ups, the folder list and the choice.
TEST_F(FoldersTest, FolderEntryTextsThatFillTheirFieldsAreReadWithinThem) {
  static std::string title;
  SetMainWindowTitleSeam([](const char* caption) { title = caption; });
  const std::string sales = Folder("sales");
  MakeUsersFile(sales, 1, {{"JOE", "Secret"}});
  std::string gone = Folder("x") + "/gone/";
  // Pads the path until it is exactly as long as its field, leaving no byte for a terminator.
  // Nothing creates the gone directory, so this is also the folder that cannot be opened.
  gone += std::string(sizeof FolderEntry.path - gone.size(), 'g');
  struct Stored {
    std::string name;  // as many characters as the field has bytes
    std::string path;
    // Written over the whole short path. Its letter does not follow the name or path in the
    // expected texts, so a read that ran on into this field would show up as extra characters.
    char shortPathFill;
  };
  // Each name is padded to the exact field size: with 32 bytes, Sales takes five and 27 letters
  // follow.
  const Stored stored[] = {
      {"Sales" + std::string(sizeof FolderEntry.name - 5, 'a'), sales, 'S'},
      {"Gone" + std::string(sizeof FolderEntry.name - 4, 'b'), gone, 'T'},
  };
  // The copy below writes as many bytes as the path has, so a path longer than the field would
  // overrun the entry.
  ASSERT_EQ(gone.size(), sizeof FolderEntry.path);
  ASSERT_EQ(OpenFolderDirectory(true), 0);
  for (size_t i = 0; i < std::size(stored); ++i) {
    FolderDirectoryEntry entry;
    InitFolderDirectoryEntry(&entry);
    entry.number = static_cast<int16_t>(i + 1);
    // Copied raw and inserted directly as a record, so the full field is stored with no terminator
    // at all.
    std::memcpy(entry.name, stored[i].name.data(), sizeof entry.name);
    // The path of sales is shorter than the field; the bytes after it stay as
    // InitFolderDirectoryEntry left them. Only the missing folder's path fills the field.
    std::memcpy(entry.path, stored[i].path.data(), stored[i].path.size());
    std::memset(entry.shortPath, stored[i].shortPathFill, sizeof entry.shortPath);
    char key[256];
    MakeFolderEntryKey(key, entry.number);
    uint32_t length = sizeof entry;
    ASSERT_EQ(InsertRecord(kFolderDirectorySlot, &entry, &length, key, 0, MainFileTable()), 0);
  }
  for (const Stored& s : stored) {
    // The first argument picks the field to search: 1 looks up by name and 0 by path. Both must
    // match at full length.
    EXPECT_EQ(FindFolderEntry(1, s.name.c_str()), 1) << s.name;
    EXPECT_EQ(FindFolderEntry(0, s.path.c_str()), 1) << s.path;
  }
  CloseFolderDirectory();

  SaveFolderDirectoryLocation(programFolder_.c_str());
  char listFile[kMaxPathLength] = {};
  ASSERT_EQ(WriteFolderListFile(listFile), 0);
  const auto listed = ReadFolderListFile(listFile);
  // Removed right after reading, before any check that could end the test early and leave the file
  // behind.
  QFile::remove(NativePath(listFile));
  ASSERT_EQ(listed.size(), std::size(stored));
  for (size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].first, stored[i].name);
    EXPECT_EQ(listed[i].second, stored[i].path);
  }

  // The folder list names both and shows each one's path; the missing folder is
  // refused with its path, then the other is chosen and logged in to.
  std::vector<std::string> items;
  std::vector<std::string> shownPaths;
  // Finds the row by its text, because the order of the rows is not assumed, and then sends the
  // selection change by hand so that control 105 shows the path that is recorded.
  auto select = [&](HWND dialog, const std::string& name) {
    HWND list = GetDlgItem(dialog, 102);
    const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
      char text[128] = {};
      SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      if (text != name) continue;
      SendMessage(list, LB_SETCURSEL, i);
      SendCommand(dialog, 102, LBN_SELCHANGE, list);
      shownPaths.push_back(Text(dialog, 105));
    }
  };
  // Collects all rows first, then chooses the missing folder. Its OK is refused and the dialog
  // stays, so the second choice is made in the same dialog and leads to the login.
  OnDialogs({[&](HWND dialog) {
               HWND list = GetDlgItem(dialog, 102);
               const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT));
               for (int i = 0; i < count; ++i) {
                 char text[128] = {};
                 SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                 items.emplace_back(text);
               }
               select(dialog, stored[1].name);
               Press(dialog, IDOK);
               select(dialog, stored[0].name);
               Press(dialog, IDOK);
             },
             Login("JOE", "Secret")});
  boxes_.clear();
  char path[kFilePathSize] = {};
  EXPECT_EQ(SelectFolder(HWND(), path, nullptr, 0), 1);
  EXPECT_TRUE(AllDialogsHandled());
  // Sorting makes the comparison independent of the order in the list; Gone comes before Sales.
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<std::string>{stored[1].name, stored[0].name}));
  EXPECT_EQ(shownPaths, (std::vector<std::string>{stored[1].path, stored[0].path}));
  // Searched by text rather than by position, so the check does not depend on which other boxes
  // appeared. The ASSERT below must come before the result is dereferenced.
  const auto refused = std::find_if(boxes_.begin(), boxes_.end(), [](const MessageBoxRequest& box) {
    return box.text.find("could not be opened.") != std::string::npos;
  });
  ASSERT_NE(refused, boxes_.end());
  EXPECT_EQ(refused->text, "The folder " + gone + " could not be opened.");
  EXPECT_EQ(std::string(path), sales);
  EXPECT_EQ(GetCurrentFolderName(), stored[0].name);
  EXPECT_EQ(GetCurrentFolderPath(), sales);
  EXPECT_EQ(title, "Corvantix - " + stored[0].name + " (JOE)");
  SetMainWindowTitleSeam(nullptr);
}

}  // namespace

namespace {

using folders_test::FoldersTest;

// A null path with 0 means the folder that is already current, so only the user changes.
TEST_F(FoldersTest, LoggingInAgainToTheCurrentFolder) {
  std::string folder = Folder("current");
  MakeUsersFile(folder, 1, {{"JOE", "Secret"}, {"ANN", "Other"}});
  SetDataDirectory(folder.c_str());
  std::strcpy(CurrentUserId, "JOE");
  // Secret is the password of JOE, not of ANN, so this also shows that a password counts only for
  // its own user.
  FolderCommand wrong({"", "", "", "ANN", "Secret"});
  EXPECT_EQ(OpenFolder(HWND(), nullptr, 0, &wrong), kLoginFailed);
  EXPECT_STREQ(CurrentUserId, "JOE") << "a wrong password keeps the previous user";
  FolderCommand right({"", "", "", "ANN", "other"});
  EXPECT_EQ(OpenFolder(HWND(), nullptr, 0, &right), kOpened);
  EXPECT_STREQ(CurrentUserId, "ANN");
  // The calendar's user follows the login and does not stay with JOE.
  EXPECT_STREQ(CalendarUserId, "ANN");
}

// The result is also stored in MultiUserFolder: 0 when only MASTER exists and 1 once JOE is added.
TEST_F(FoldersTest, CountUsersNeedsAUserBesideMaster) {
  struct Case {
    std::vector<folders_test::TestUser> users;
    int expected;
  };
  const Case cases[] = {{{}, 0}, {{{"JOE", "x"}}, 1}};
  int n = 0;
  for (const Case& c : cases) {
    std::string folder = Folder("count" + std::to_string(n++));
    MakeUsersFile(folder, 0, c.users);
    ASSERT_EQ(OpenDataFile(kSecondUsersSlot, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
    EXPECT_EQ(CountUsers(kSecondUsersSlot), c.expected);
    EXPECT_EQ(MultiUserFolder, c.expected);
    CloseDataFile(kSecondUsersSlot, MainFileTable());
  }
  // Slot 0 yields no users, and the call still resets MultiUserFolder, which the last case left at
  // 1.
  EXPECT_EQ(CountUsers(0), 0);
  EXPECT_EQ(MultiUserFolder, 0);
}

TEST_F(FoldersTest, OlderUsersFileIsConvertedOnlyAfterTwoYes) {
  std::string folder = Folder("older");
  MakeUsersFile(folder, 0, {});
  // Take the owner name off, as a users file of the previous generation has none.
  FileTable& table = MainFileTable();
  ASSERT_EQ(OpenDataFile(kSecondUsersSlot, rm::kOpenExclusive, GetUsersFileOwnerName(), 0, table, 0), 0);
  uint32_t length = 0;
  char key[256] = {};
  // The call goes to the record manager directly and names the file by its position block, so the
  // slot must be open at this point. The operation carries no data, hence the null buffer and zero
  // length.
  ASSERT_EQ(CallRecordManager(rm::kClearOwner, table[kSecondUsersSlot].positionBlock, nullptr, &length,
                              key, 0), 0);
  // The file was opened exclusively and has to be released before OpenFolder can use it.
  CloseDataFile(kSecondUsersSlot, table);

  struct Case {
    std::deque<int> answers;
    int expected;
    const char* ownerAfter;
  };
  // The order matters. Both refusals must leave the file without an owner name, and the last case
  // converts it for good, after which there would be nothing left to ask.
  const Case cases[] = {
      {{IDNO}, kOpenRefused, ""},
      {{IDYES, IDNO}, kOpenRefused, ""},
      {{IDYES, IDYES}, kOpened, GetUsersFileOwnerName()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers.size());
    answers_ = c.answers;
    boxes_.clear();
    EXPECT_EQ(OpenFolder(HWND(), folder.c_str(), 1, nullptr), c.expected);
    // One box for each answer: a No to the first question ends the open, and the second is not
    // asked.
    EXPECT_EQ(boxes_.size(), c.answers.size());
    char owner[9] = {};
    ASSERT_EQ(GetUsersFileOwner(owner, kSecondUsersSlot), 1);
    EXPECT_STREQ(owner, c.ownerAfter);
  }
}

}  // namespace

namespace {

using folders_test::FoldersTest;

// An older users file whose security is on: two Yes, then the master password
// exactly as it was set, then the login itself.
TEST_F(FoldersTest, OlderSecureFolderNeedsTheExactMasterPasswordToBeConverted) {
  std::string folder = Folder("older");
  // No users are added, so MASTER is the one who logs in after the conversion.
  MakeUsersFile(folder, 1, {});
  FileTable& table = MainFileTable();
  ASSERT_EQ(OpenDataFile(kSecondUsersSlot, rm::kOpenExclusive, GetUsersFileOwnerName(), 0, table, 0), 0);
  uint32_t length = 0;
  char key[256] = {};
  ASSERT_EQ(CallRecordManager(rm::kClearOwner, table[kSecondUsersSlot].positionBlock, nullptr, &length,
                              key, 0), 0);
  CloseDataFile(kSecondUsersSlot, table);

  const std::string initial = GetInitialMasterPassword();
  std::string lower = initial;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char may hold.
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  ASSERT_NE(lower, initial) << "the test needs a password with capitals";
  answers_ = {IDYES, IDYES};
  // Two dialogs are expected in this order: the master password for the conversion, which insists
  // on letter case, and then the ordinary login, which accepts the lower case text just refused.
  OnDialogs({[&](HWND dialog) {
               Type(dialog, 1000, lower.c_str());
               Press(dialog, IDOK);  // another letter case: refused, the dialog stays
               Type(dialog, 1000, initial.c_str());
               Press(dialog, IDOK);
             },
             [&](HWND dialog) {
               Type(dialog, 102, "MASTER");
               Type(dialog, 104, lower.c_str());  // the login folds letter case
               Press(dialog, IDOK);
             }});
  EXPECT_EQ(OpenFolder(HWND(), folder.c_str(), 1, nullptr), kOpened);
  EXPECT_TRUE(AllDialogsHandled());
  // Two questions answered with Yes and one refusal of the lower case password make three, so the
  // refusal is the box at index 2.
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[2].text, "Password Incorrect");
  char owner[9] = {};
  ASSERT_EQ(GetUsersFileOwner(owner, kSecondUsersSlot), 1);
  EXPECT_STREQ(owner, GetUsersFileOwnerName());
  EXPECT_STREQ(CurrentUserId, "MASTER");
}

}  // namespace

namespace {

using folders_test::FoldersTest;

// With a command the list dialog is skipped: the name or path in the command picks the folder. 1
// means opened, 0 that no folder was found and -1 that its login failed.
TEST_F(FoldersTest, OpeningByCommandFindsTheFolderByNameOrCanonicalPath) {
  std::string sales = Folder("sales");
  MakeUsersFile(sales, 1, {{"JOE", "Secret"}});
  ASSERT_EQ(OpenFolderDirectory(true), 0);
  std::memset(&FolderEntry, 0, sizeof FolderEntry);
  CopyTextField(FolderEntry.name, 32, "Sales");
  CopyTextField(FolderEntry.path, 260, sales.c_str());
  ASSERT_EQ(AddFolderDirectoryEntry(), 0);
  CloseFolderDirectory();

  struct Case {
    const char* what;
    std::string name;
    std::string path;
    int expected;
    bool error;
  };
  // The name matches in any letter case, and a path such as sales/../sales/. must resolve to the
  // stored one. The unknown case names an existing directory that holds no folder, and 300
  // characters do not fit the path field.
  const Case cases[] = {
      {"by name", "sales", "", 1, false},
      {"by a path in another form", "", sales + "/../sales/.", 1, false},
      {"unknown", "Other", Folder("other"), 0, true},
      {"path too long", "", std::string(300, 'x'), 0, true},
      {"wrong password", "Sales", "", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The expected result chooses the password: only the -1 case sends a wrong one.
    FolderCommand command({"", c.name, c.path, "JOE", c.expected == -1 ? "nope" : "secret"});
    char path[kFilePathSize] = {};
    boxes_.clear();
    EXPECT_EQ(SelectFolder(HWND(), path, &command, 0), c.expected);
    EXPECT_EQ(!command.Error().empty(), c.error) << command.Error();
    EXPECT_TRUE(boxes_.empty()) << "a command shows no box";
    // The path is filled in for -1 as well, because the folder was found before the login failed.
    if (c.expected != 0) {
      EXPECT_EQ(std::string(path), sales);
    }
  }
}

}  // namespace
