// The new-folder dialog, the copy of another folder's set-up into it and the
// automation forms that make a folder.

#include <QFile>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <memory>

#include "core/busy_windows.h"
#include "data/document_records.h"
#include "data/record_chunks.h"
#include "data/sales_process_records.h"
#include "folders/folder_command.h"
#include "folders/folder_seams.h"
#include "folders/folder_setup_copy.h"
#include "folders_fixture.h"
#include "platform/ui/tests/test_support.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/tests/test_server.h"

namespace folders_test {
namespace {

namespace fs = std::filesystem;

// Makes new folders through the dialogs, the set-up copy and the automation commands, then reads
// the resulting data files back record by record. NewFolderTest first builds a source folder,
// keeps a snapshot of its records and lists it in the folder directory; a test makes a target,
// points the data directory at it and compares. Dialog handlers are queued with OnDialogs before
// the call that shows the dialogs, and run in the order the dialogs appear. The data directory,
// the file table and FolderEntry are global, so open files are closed before the tests turn to
// another folder's data.
constexpr DataFileNumber kSetupLinkFile = kStrategyStepLinkFile;

// The records of one file of the current folder in physical order, each whole.
std::vector<std::string> StoredRecords(DataFileNumber file) {
  std::vector<std::string> records;
  FileTable& table = MainFileTable();
  // A missing file, one that cannot be opened and an empty one all give an empty list, so tests
  // that care about the difference check the file on disk too.
  if (!RecordManagerFileExists(table[file].path)) return records;
  if (OpenDataFile(file, rm::kOpenNormal, file == kUsersFile ? GetUsersFileOwnerName() : "", 0, table, 1))
    return records;
  // Has to hold the longest record in one piece: the documents made in SetUp carry 28890 bytes of
  // contents besides their head.
  std::vector<char> buffer(1 << 20);
  char key[256] = {};
  uint32_t length = static_cast<uint32_t>(buffer.size());
  // The length goes in as the room in the buffer and comes back as the size of the record read, so
  // it is reset before each step. The loop ends at the first status other than kOk, which includes
  // the end of the file.
  for (int op = rm::kStepFirst;
       CallRecordManager(op, table[file].positionBlock, buffer.data(), &length, key, 0) == rm::kOk;
       op = rm::kStepNext, length = static_cast<uint32_t>(buffer.size()))
    records.emplace_back(buffer.data(), length);
  CloseDataFile(file, table);
  return records;
}

// Takes the id from the front of the record, so the record must be at least as long as a RecordId.
// The bytes are copied out because a string's data need not be aligned for the struct.
int32_t DatabaseNumberOf(const std::string& record) {
  RecordId id{};
  std::memcpy(&id, record.data(), sizeof id);
  return id.databaseNumber;
}

// Looks through the users file of the current data directory for the system record. 0 means none
// was found, which is why callers test for 0 before they compare two folders.
int32_t FolderDatabaseNumber() {
  for (const std::string& record : StoredRecords(kUsersFile)) {
    SystemRecord system;
    // Shorter records of other kinds share this file; copying a whole SystemRecord out of them
    // would read past their end.
    if (record.size() < sizeof system) continue;
    std::memcpy(&system, record.data(), sizeof system);
    if (system.kind == kSystemRecordKind) return system.databaseNumber;
  }
  return 0;
}

// For tests that need a listed folder to copy from. A test on plain FoldersTest starts without
// one, as the first-folder test below does.
class NewFolderTest : public FoldersTest {
 protected:
  // A folder with income and expense categories, a long library document and a
  // document of an entry, steps, a strategy and set-up links of kinds 1 to 8,
  // registered in the folder directory as "Source".
  void SetUp() override {
    FoldersTest::SetUp();
    source_ = Folder("source");
    // Opening an empty directory makes a folder in it; the files are closed again so that the
    // records below go in through handles of their own.
    ASSERT_EQ(OpenFolder(HWND(), source_.c_str(), 1, nullptr), kOpened);
    CloseAllDataFiles();
    SetDataDirectory(source_.c_str());
    FileTable& table = MainFileTable();
    // Opens and closes the file around one insertion, so the callers can go from file to file in
    // any order. The record is taken by value because InsertRecord gets a writable pointer to it.
    auto insert = [&](DataFileNumber file, std::vector<uint8_t> record) {
      uint32_t length = static_cast<uint32_t>(record.size());
      char key[256] = {};
      ASSERT_EQ(OpenDataFile(file, rm::kOpenNormal, "", 0, table, 0), 0) << file;
      ASSERT_EQ(InsertRecord(file, record.data(), &length, key, 0, table), 0) << file;
      CloseDataFile(file, table);
    };
    for (int i = 0; i < 3; ++i) {
      // Built as raw bytes, all zero except for the name at byte 20.
      std::vector<uint8_t> income(156, 0);
      std::snprintf(reinterpret_cast<char*>(income.data()) + 20, 40, "Category %d", i);
      insert(kIncomeExpenseFile, income);
    }
    for (uint16_t kind = 1; kind <= 8; ++kind) {
      SetupLinkRecord link{};
      // Parent and child numbers carry the kind, for instance 1006 and 2006 for kind 6, so a
      // copied link shows whether its fields stayed together.
      link.parent = 1000 + kind;
      link.child = 2000 + kind;
      link.childKind = kind;
      std::vector<uint8_t> bytes(sizeof link);
      std::memcpy(bytes.data(), &link, sizeof link);
      insert(kSetupLinkFile, bytes);
    }
    for (uint32_t i = 0; i < 2; ++i) {
      StepRecord step{};
      step.number = 500 + i;
      step.kind = 1;
      std::snprintf(step.name, sizeof step.name, "Step %u", i);
      std::vector<uint8_t> bytes(sizeof step);
      std::memcpy(bytes.data(), &step, sizeof step);
      insert(kStepFile, bytes);
    }
    StrategyRecord strategy{};
    strategy.number = 600;
    std::snprintf(strategy.name, sizeof strategy.name, "Strategy");
    std::vector<uint8_t> bytes(sizeof strategy);
    std::memcpy(bytes.data(), &strategy, sizeof strategy);
    insert(kStrategyFile, bytes);

    ASSERT_EQ(OpenDataFile(kDocumentFile, rm::kOpenNormal, "", 0, table, 0), 0);
    // The two documents differ in title and in the entry they belong to; the copy must take the
    // first and leave the second.
    for (std::string title : {"Library letter", "Letter to an entry"}) {
      std::string contents;
      // Gives A0B1C2 and so on: 6000 letters and 22890 digits, 28890 bytes in all. The running
      // number makes a lost, repeated or swapped chunk visible in a comparison.
      for (int i = 0; i < 6000; ++i) contents += static_cast<char>('A' + i % 26) + std::to_string(i);
      // Value-initialised, so the entry of the library letter stays empty, which is how the tests
      // tell it from the other one.
      auto document = std::make_unique<DocumentRecord>();
      std::snprintf(document->title, sizeof document->title, "%s", title.c_str());
      if (title != "Library letter") CopyTextField(document->entry.IDentification, sizeof document->entry.IDentification, "ACME");
      const size_t first = sizeof document->contents;
      std::memcpy(document->contents, contents.data(), first);
      // The length of the whole contents, although the insertion below stores just the first part.
      document->contentsLength = static_cast<int32_t>(contents.size());
      // The record goes in as its head plus the part of the contents that fits in the struct; the
      // rest is appended next.
      uint32_t length = static_cast<uint32_t>(kDocumentHeadSize + first);
      char key[256] = {};
      ASSERT_EQ(InsertRecord(kDocumentFile, document.get(), &length, key, 0, table), 0);
      uint32_t rest = static_cast<uint32_t>(contents.size() - first);
      // Extends the record just inserted, so no other call on this file may come between the two.
      ASSERT_EQ(AppendRecordChunk(kDocumentFile, contents.data() + first, &rest, key, 0, kChunkAppendMode, table),
                0);
    }
    CloseAllDataFiles();
    SetDataDirectory(source_.c_str());
    sourceNumber_ = FolderDatabaseNumber();
    // With 0 here the later checks that a copy has a different number would prove nothing.
    ASSERT_NE(sourceNumber_, 0);
    // Taken before any test copies the folder, so the comparison does not depend on what the copy
    // does to the source.
    for (DataFileNumber file : std::initializer_list<DataFileNumber>{kIncomeExpenseFile, kStepFile, kStrategyFile, kSetupLinkFile, kDocumentFile})
      sourceRecords_[file] = StoredRecords(file);
    CloseAllDataFiles();

    ASSERT_EQ(OpenFolderDirectory(true), 0);
    // FolderEntry is the global entry that AddFolderDirectoryEntry stores, so it is cleared first
    // and then filled.
    InitFolderDirectoryEntry(&FolderEntry);
    CopyTextField(FolderEntry.name, kFolderNameMax + 1, "Source");
    CopyTextField(FolderEntry.path, sizeof FolderEntry.path, source_.c_str());
    ASSERT_EQ(AddFolderDirectoryEntry(), 0);
    CloseFolderDirectory();
  }

  // Works dialog 178: the name and path typed, OK pressed; then the source chosen
  // in dialog 336 when `choose`.
  std::vector<DialogAction> MakeFolder(const std::string& name, const std::string& path, bool choose = true) {
    // Name and path are captured by value, since the action runs when the dialog opens, after this
    // method has returned.
    std::vector<DialogAction> actions{[name, path](HWND dialog) {
      Type(dialog, 102, name.c_str());
      Type(dialog, 104, path.c_str());
      Press(dialog, IDOK);
    }};
    // Accepts the source that dialog 336 offers. Tests in which that dialog does not come up pass
    // false, or an action would be left waiting.
    if (choose) actions.push_back([](HWND dialog) { Press(dialog, IDOK); });
    return actions;
  }

  std::string source_;
  int32_t sourceNumber_ = 0;
  std::map<DataFileNumber, std::vector<std::string>> sourceRecords_;
};

// Regression: with no folder listed to copy from, the source choice had nothing to
// choose and OK greyed, so a first folder could not be made at all.
TEST_F(FoldersTest, AFirstFolderStartsWithTheProgramsOwnSetup) {
  // The last part of the path does not exist yet, so making the folder includes making its
  // directory.
  const std::string target = Folder("first") + "/Mine";
  std::string offered;
  bool chosen = false;
  OnDialogs({[target](HWND dialog) {
               Type(dialog, 102, "Mine");
               Type(dialog, 104, target.c_str());
               Press(dialog, IDOK);
             },
             [&](HWND dialog) {
               offered = Text(dialog, 104);
               chosen = IsWindowEnabled(GetDlgItem(dialog, IDOK));
               Press(dialog, IDOK);
             }});
  // On failure the text of the first message box is printed, as it usually tells why the folder
  // was refused.
  ASSERT_EQ(RunNewFolderDialog(HWND()), 1) << (boxes_.empty() ? "" : boxes_[0].text);
  EXPECT_TRUE(AllDialogsHandled());
  EXPECT_NE(offered.find("own set-up"), std::string::npos) << offered;
  EXPECT_TRUE(chosen);
  EXPECT_EQ(FieldText(FolderEntry.name), "Mine");
  EXPECT_TRUE(fs::exists(target + "/KVZU.CRV"));
  EXPECT_STREQ(CurrentUserId, "MASTER");
}

TEST_F(NewFolderTest, NewFolderGetsTheSetupWithADatabaseNumberOfItsOwn) {
  const std::string target = Folder("work") + "/copy";
  OnDialogs(MakeFolder("Copy", target));
  ASSERT_EQ(RunNewFolderDialog(HWND()), 1) << (boxes_.empty() ? "" : boxes_[0].text);
  EXPECT_TRUE(AllDialogsHandled());
  EXPECT_EQ(FieldText(FolderEntry.name), "Copy");
  CloseAllDataFiles();
  SetDataDirectory(target.c_str());

  const int32_t number = FolderDatabaseNumber();
  EXPECT_NE(number, 0);
  EXPECT_NE(number, sourceNumber_) << "records made in the copy would share ids with the source";
  // The records come over as they were, with ids of the new folder.
  auto withoutIds = [](std::vector<std::string> records) {
    // Drops the leading ids and sorts, so two folders can be compared by content even though their
    // ids differ and their physical order may. It works on a copy and leaves the snapshot as it
    // was.
    for (std::string& record : records) record.erase(0, sizeof(RecordId));
    std::sort(records.begin(), records.end());
    return records;
  };
  for (DataFileNumber file : std::initializer_list<DataFileNumber>{kIncomeExpenseFile, kStepFile, kStrategyFile}) {
    const std::vector<std::string> copied = StoredRecords(file);
    EXPECT_EQ(withoutIds(copied), withoutIds(sourceRecords_[file])) << file;
    // Comparing without ids would hide a record that kept the source's number, so the number is
    // checked apart.
    for (const std::string& record : copied) EXPECT_EQ(DatabaseNumberOf(record), number) << file;
  }

  std::vector<uint16_t> kinds;
  for (const std::string& link : StoredRecords(kSetupLinkFile)) {
    SetupLinkRecord record;
    std::memcpy(&record, link.data(), sizeof record);
    kinds.push_back(record.childKind);
    EXPECT_EQ(record.parent, 1000u + record.childKind);
  }
  // Kinds 5 and 8 are not copied. The list is left unsorted on purpose: the links must be stored
  // with kinds 1, 6 and 7 first and then 2, 3 and 4.
  EXPECT_EQ(kinds, (std::vector<uint16_t>{1, 6, 7, 2, 3, 4}));

  std::vector<std::string> library;
  for (const std::string& document : sourceRecords_[kDocumentFile])
    if (document[offsetof(DocumentRecord, entry)] == 0) library.push_back(document);
  // Makes sure the source has a document that must stay behind; otherwise the comparison below
  // could not show that documents of entries are left out.
  ASSERT_LT(library.size(), sourceRecords_[kDocumentFile].size());
  size_t longest = 0;
  for (const std::string& document : library) longest = std::max(longest, document.size());
  // 24576 bytes. The library letter has 28890 bytes of contents, so a copy that stopped after two
  // chunks would be caught.
  ASSERT_GT(longest, 2u * 12288u) << "a library document spans several chunks";
  EXPECT_EQ(withoutIds(StoredRecords(kDocumentFile)), withoutIds(library))
      << "library documents are copied whole, documents of entries not";
}

// A new folder in a directory that holds a connection file is made on its
// database server, set-up records and all.
TEST_F(NewFolderTest, ADirectoryWithAConnectionFileBecomesAFolderOnItsServer) {
  const std::string target = Folder("onserver");
  std::string why;
  rmtest::TestServer* server = rmtest::TestServer::Get(&why);
  ASSERT_NE(server, nullptr) << why;
  // The temporary stream closes at the end of this statement, so the connection file is complete
  // before the dialog runs.
  std::ofstream(target + "/" + kRecordManagerServerFile) << server->NewFolderText();
  OnDialogs(MakeFolder("On the server", target));
  ASSERT_EQ(RunNewFolderDialog(HWND()), 1) << (boxes_.empty() ? "" : boxes_[0].text);
  CloseAllDataFiles();
  SetDataDirectory(target.c_str());
  EXPECT_FALSE(fs::exists(target + "/KVZU.CRV")) << "no data file on disk";
  // The same path is found through the record manager but not on disk, which shows that the data
  // went to the server.
  EXPECT_TRUE(RecordManagerFileExists(target + "/KVZU.CRV"));
  const int32_t number = FolderDatabaseNumber();
  EXPECT_NE(number, 0);
  EXPECT_NE(number, sourceNumber_);
  EXPECT_EQ(StoredRecords(kIncomeExpenseFile).size(), sourceRecords_[kIncomeExpenseFile].size());
  EXPECT_EQ(StoredRecords(kStepFile).size(), sourceRecords_[kStepFile].size());
}

TEST_F(NewFolderTest, TargetWithOlderFilesWarnsFirst) {
  const std::string target = Folder("older");
  // An empty file is enough here, since the warning comes from finding its name.
  QFile older(QString::fromStdString(target + "/KVZA.DAT"));
  ASSERT_TRUE(older.open(QIODevice::WriteOnly));
  older.close();
  // The answer for the message box that follows, given in advance.
  answers_ = {IDCANCEL};
  EXPECT_EQ(PrepareFolderCopy(HWND(), 1, target.c_str()), kCopyStopped);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("older version"), std::string::npos) << boxes_[0].text;
  // The style is masked and compared with the whole constant, so the other bits of the box do not
  // matter.
  EXPECT_EQ(boxes_[0].style & MB_DEFBUTTON2, MB_DEFBUTTON2) << "Cancel is the default";
  EXPECT_FALSE(fs::exists(target + "/KVZU.CRV"));
}

TEST_F(NewFolderTest, TargetHoldingAFolderIsOpenedWithoutCopying) {
  const std::string target = Folder("existing");
  ASSERT_EQ(OpenFolder(HWND(), target.c_str(), 1, nullptr), kOpened);
  CloseAllDataFiles();
  answers_ = {IDOK};
  // No action for a source choice: the target already holds a folder, so dialog 336 must not
  // appear.
  OnDialogs(MakeFolder("Existing", target, false));
  ASSERT_EQ(RunNewFolderDialog(HWND()), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("already holds"), std::string::npos) << boxes_[0].text;
  CloseAllDataFiles();
  SetDataDirectory(target.c_str());
  // The source has three categories, so an empty list shows that nothing was copied over the
  // existing folder.
  EXPECT_TRUE(StoredRecords(kIncomeExpenseFile).empty());
}

TEST_F(NewFolderTest, SourceWithoutIdCountersGivesOnlyItsUsers) {
  ASSERT_TRUE(fs::remove(source_ + "/" + GetFixedFileName(kIdCounterFile)));
  const std::string target = Folder("users-only");
  // The one dialog here is the source choice, because CopyFolderSetup is called directly and not
  // through dialog 178.
  OnDialogs({[](HWND dialog) { Press(dialog, IDOK); }});
  ASSERT_EQ(CopyFolderSetup(HWND(), target.c_str()), kCopyGoOn);
  EXPECT_TRUE(fs::exists(target + "/" + GetFixedFileName(kUsersFile)));
  // The files must be missing altogether, not just empty.
  for (DataFileNumber file : std::initializer_list<DataFileNumber>{kIncomeExpenseFile, kDocumentFile, kStepFile, kStrategyFile, kSetupLinkFile})
    EXPECT_FALSE(fs::exists(target + "/" + GetFixedFileName(file))) << file;
  SetDataDirectory(target.c_str());
  // Even with nothing but users copied, the new folder must not take over the source's number.
  EXPECT_NE(FolderDatabaseNumber(), sourceNumber_);
}

TEST_F(NewFolderTest, CancelInTheBusyWindowStopsTheCopy) {
  const std::string target = Folder("stopped");
  // Cancel is pressed as soon as the busy window is up: the users are copied
  // record by record, and the copy ends after the record being copied.
  QTimer cancel;
  // An interval of 0 fires whenever the event loop runs, so the handler keeps looking until the
  // busy window exists.
  cancel.setInterval(0);
  QObject::connect(&cancel, &QTimer::timeout, [&cancel] {
    if (HWND busy = GetBusyWindow()) {
      Press(busy, IDCANCEL);
      // Stopped after one press, or it would go on pressing Cancel while the window closes.
      cancel.stop();
    }
  });
  cancel.start();
  OnDialogs({[](HWND dialog) { Press(dialog, IDOK); }});
  EXPECT_EQ(CopyFolderSetup(HWND(), target.c_str()), kCopyStopped);
  EXPECT_FALSE(GetBusyWindow()) << "the busy window is closed";
  // The users file is begun before the income and expense file, so a stop during the users leaves
  // the first on disk and not the second.
  EXPECT_TRUE(fs::exists(target + "/" + GetFixedFileName(kUsersFile)));
  EXPECT_FALSE(fs::exists(target + "/" + GetFixedFileName(kIncomeExpenseFile)));
}

TEST_F(NewFolderTest, CancelledSourceChoiceKeepsTheDialog) {
  const std::string target = Folder("work") + "/cancelled";
  // Pressing OK opens the source choice from inside this handler. The second action cancels it,
  // control comes back here and the next press ends the dialog that is still open.
  OnDialogs({[target](HWND dialog) {
               Type(dialog, 102, "Cancelled");
               Type(dialog, 104, target.c_str());
               Press(dialog, IDOK);
               // The source choice was cancelled: the dialog is still up.
               Press(dialog, IDCANCEL);
             },
             [](HWND dialog) { Press(dialog, IDCANCEL); }});
  EXPECT_EQ(RunNewFolderDialog(HWND()), 0);
  EXPECT_FALSE(fs::exists(target + "/KVZU.CRV"));
}

TEST_F(NewFolderTest, EmptyNameIsRefused) {
  OnDialogs({[](HWND dialog) {
    // OK with no name typed brings up a message box and leaves the dialog open, so Cancel is
    // needed to end it.
    Press(dialog, IDOK);
    Press(dialog, IDCANCEL);
  }});
  EXPECT_EQ(RunNewFolderDialog(HWND()), 0);
  ASSERT_EQ(boxes_.size(), 1u);
}

// Regression: a new folder was offered inside the program folder.
TEST_F(NewFolderTest, ANewFolderIsOfferedAmongTheUsersDocuments) {
  std::string offered;
  OnDialogs({[&](HWND dialog) {
    Type(dialog, 102, "Sales");
    // Read after typing the name alone: the dialog must have put a path with that name in the
    // field by itself.
    offered = Text(dialog, 104);
    Press(dialog, IDCANCEL);
  }});
  EXPECT_EQ(RunNewFolderDialog(HWND()), 0);
  EXPECT_EQ(offered, UserDocumentsFolder() + "/Sales");
  // rfind with position 0 returns 0 just when the path begins with the program folder.
  EXPECT_NE(offered.rfind(programFolder_, 0), 0u);
}

TEST_F(NewFolderTest, FolderListNewButtonMakesAndChoosesTheFolder) {
  const std::string target = Folder("work") + "/listed";
  // In the folder list 104 is the New button, whereas in dialog 178 the same number is the path
  // field.
  std::vector<DialogAction> actions{[](HWND dialog) { Press(dialog, 104); }};
  // Adds the actions for dialogs 178 and 336, so three dialogs are handled in the order they open.
  for (auto& action : MakeFolder("Listed", target)) actions.push_back(action);
  OnDialogs(actions);
  char path[kFilePathSize] = {};
  EXPECT_EQ(SelectFolder(HWND(), path, nullptr, 1), 1);
  EXPECT_EQ(std::string(path), target);
  EXPECT_STREQ(GetCurrentFolderName(), "Listed");
  // The entry is looked up in the directory opened afresh, so the test sees what was stored and
  // not just the current folder's name.
  ASSERT_EQ(OpenFolderDirectory(true), 0);
  EXPECT_EQ(FindFolderEntry(1, "Listed"), 1);
  CloseFolderDirectory();
}

TEST_F(NewFolderTest, AutomationFormsCheckTheirArguments) {
  const std::string base = Folder("auto");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int directoryOnly;
    int folder;
  };
  // The name is argument 1 and the path argument 2. A name of 32 characters and a path with a
  // 300-character part are refused. The last case gives 1 from both forms, so making the folder
  // accepts the directory that the first form has just made.
  const Case cases[] = {
      {"no name", {"", "", base + "/a"}, 0, 0},
      {"no path", {"", "Name"}, 0, 0},
      {"a name too long", {"", std::string(32, 'n'), base + "/b"}, 0, 0},
      {"a path too long", {"", "Name", base + "/" + std::string(300, 'p')}, 0, 0},
      {"a good one", {"", "Name", base + "/c"}, 1, 1},
  };
  for (const Case& c : cases) {
    FolderCommand command(c.arguments);
    EXPECT_EQ(CreateFolderDirectoryByAutomation(command), c.directoryOnly) << c.what;
    // An error text must be set exactly when the command failed.
    EXPECT_EQ(command.Error().empty(), c.directoryOnly == 1) << c.what;
    // A new command for the second form, so an error left by the first cannot be taken for its
    // own.
    FolderCommand again(c.arguments);
    EXPECT_EQ(CreateFolderByAutomation(again), c.folder) << c.what;
    CloseAllDataFiles();
  }
  EXPECT_TRUE(fs::exists(base + "/c/KVZU.CRV"));
  EXPECT_FALSE(fs::exists(base + "/a"));
  EXPECT_TRUE(boxes_.empty()) << "a command shows no box";
}

TEST_F(NewFolderTest, CommandsRegisterTheFolderTheyMake) {
  const std::string base = Folder("registered");
  char path[kFilePathSize] = {};
  FolderCommand copyOnly({"", "Made only", base + "/only"});
  // With true as the last argument the directory is made and listed but holds no data files, and
  // path stays empty.
  EXPECT_EQ(CreateAndRegisterFolder(HWND(), path, &copyOnly, true), 0) << "the folder is not opened";
  EXPECT_TRUE(fs::is_directory(base + "/only"));
  EXPECT_FALSE(fs::exists(base + "/only/KVZU.CRV"));
  EXPECT_STREQ(path, "");

  FolderCommand opened({"", "Opened", base + "/opened"});
  EXPECT_EQ(CreateAndRegisterFolder(HWND(), path, &opened, false), 1) << opened.Error();
  EXPECT_EQ(std::string(path), base + "/opened");
  EXPECT_STREQ(GetCurrentFolderName(), "Opened");
  ASSERT_EQ(OpenFolderDirectory(true), 0);
  // Both ways of making a folder must leave it in the directory, including the one that returned
  // 0.
  EXPECT_EQ(FindFolderEntry(1, "Made only"), 1);
  EXPECT_EQ(FindFolderEntry(1, "Opened"), 1);
  CloseFolderDirectory();
}

// Regression: a path by command was taken as given, so "x/../y" made x as well.
TEST_F(NewFolderTest, AutomationPathsAreCanonical) {
  const std::string base = Folder("canonical");
  // Comes down to base/y: x is cancelled by the two dots, and the single dot and the last slash
  // drop out.
  FolderCommand command({"", "Name", base + "/x/../y/./"});
  ASSERT_EQ(CreateFolderByAutomation(command), 1) << command.Error();
  EXPECT_EQ(FieldText(FolderEntry.path), base + "/y");
  EXPECT_TRUE(fs::exists(base + "/y/KVZU.CRV"));
  EXPECT_FALSE(fs::exists(base + "/x")) << "nothing is made outside the chosen directory";
}

// While the document editor holds the folder the dialog waits for its answer: the
// editor letting go presses OK again, the editor staying ends the dialog.
TEST_F(NewFolderTest, TheDialogWaitsForTheDocumentEditorsAnswer) {
  // Static, so the seam's lambda can read the current value without capturing anything.
  static int editorGone;
  // The seams are global to the program, so the old set is kept and put back at the end for the
  // tests that follow.
  const FolderWindowSeams saved = GetFolderWindowSeams();
  FolderWindowSeams seams = saved;
  seams.notifyDocumentEditor = [] { return editorGone; };
  SetFolderWindowSeams(seams);
  for (const WPARAM answer : {WPARAM{1}, WPARAM{0}}) {
    editorGone = 0;
    // A target per answer, so the folder made in the first round cannot satisfy or disturb the
    // second.
    const std::string target = Folder("work") + "/waited" + std::to_string(answer);
    bool waiting = false;
    OnDialogs({[&](HWND dialog) {
                 Type(dialog, 102, "Waited");
                 Type(dialog, 104, target.c_str());
                 Press(dialog, IDOK);
                 // Taken right after OK: the press must have returned with the dialog still
                 // visible and registered as the one that waits.
                 waiting = GetFolderDialogWindow() == dialog && dialog.widget()->isVisible();
                 // Set before the answer is posted, because an answer of 1 presses OK again and
                 // that press asks the editor once more.
                 editorGone = 1;
                 PostMessage(dialog, kEditorFolderAnswer, answer, 0);
                 // Delivers the posted answer. For 1 the rest of the work, including dialog 336,
                 // runs inside this call; for 0 the dialog ends here.
                 RunQueue();
                 // A dialog deaf to the answer would wait for ever.
                 if (dialog.widget() && dialog.widget()->isVisible()) Press(dialog, IDCANCEL);
               },
               [](HWND dialog) { Press(dialog, IDOK); }});  // 336, the source of the setup
    EXPECT_EQ(RunNewFolderDialog(HWND()), answer ? 1 : 0) << answer;
    EXPECT_TRUE(waiting) << "the dialog stays up while the editor holds the folder";
    EXPECT_EQ(fs::exists(target + "/KVZU.CRV"), answer != 0) << answer;
    EXPECT_EQ(GetFolderDialogWindow().widget(), nullptr) << "no dialog waits once it ended";
    CloseAllDataFiles();
  }
  SetFolderWindowSeams(saved);
}

}  // namespace
}  // namespace folders_test
