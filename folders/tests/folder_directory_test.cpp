// The folder directory KVZDIR.DAT, registered folders and the folder list file.

#include <QFile>

#include <cstdio>

#include "core/checked_format.h"
#include "folders/folder_command.h"
#include "folders/folder_seams.h"
#include "folders/tests/folders_fixture.h"
#include "platform/files/tests/replacement_cuts.h"

namespace {

using folders_test::FoldersTest;

// Copies number and name into strings of its own, so the result stays usable after the directory
// is closed. The tests here call it between OpenFolderDirectory and CloseFolderDirectory.
std::vector<std::pair<int, std::string>> Entries() {
  std::vector<std::pair<int, std::string>> entries;
  ForEachFolderEntry([&](const FolderDirectoryEntry& entry) {
    entries.emplace_back(entry.number, entry.name);
    return true;
  });
  return entries;
}

std::string String(int number) { return GetText(number); }

// Writes one registration as a pair of values under the machine key: texts 6035 and 6036 are
// patterns that turn the number into the value names for the path and the name.
void Register(int number, const std::string& path, const std::string& name) {
  const std::string subKey = String(3256);
  WriteRegistryString(kMachineScope, subKey.c_str(), FormatText(String(6035), number).c_str(), path.c_str());
  WriteRegistryString(kMachineScope, subKey.c_str(), FormatText(String(6036), number).c_str(), name.c_str());
}

// Reads back the path value that Register wrote. A missing value comes back as the default "",
// which is how the tests see that a registration was deleted. The size passed, 264, still lets a
// 260-character path come back whole.
std::string Registered(int number) {
  char out[300] = {};
  ReadRegistryString(kMachineScope, String(3256).c_str(), FormatText(String(6035), number).c_str(), "", out,
                     264);
  return out;
}

TEST_F(FoldersTest, NewDirectoryTakesTheDefaultFoldersThatExist) {
  WriteRegistryString(kMachineScope, String(3256).c_str(), String(3257).c_str(), Folder("main").c_str());
  // Folder() makes the directory it is given, so "gone" is appended to its result instead: "x"
  // exists, "x/gone" does not, and this second default must be skipped.
  WriteRegistryString(kMachineScope, String(3256).c_str(), String(3259).c_str(),
                      (Folder("x") + "/gone").c_str());
  ASSERT_EQ(OpenFolderDirectory(true), 0);
  const std::string own = RegistryUserFolder().toStdString();
  EXPECT_TRUE(FileExists((own + "/KVZDIR.DAT").c_str()))
      << "without a location the directory is made beside the user's own settings";
  EXPECT_FALSE(FileExists((programFolder_ + "/KVZDIR.DAT").c_str()));
  auto entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], std::make_pair(1, std::string(GetText(3258))));
  CloseFolderDirectory();

  char location[kFolderLocationSize + 1] = {};
  GetFolderDirectoryLocation(location);
  EXPECT_EQ(std::string(location), own) << "found there and saved";
}

// A directory in the program folder, as an installer leaves one, with one entry,
// and the saved location naming the program folder.
class DirectorySeedTest : public FoldersTest {
 protected:
  // Opens the directory slot directly after pointing it at the program folder, so the entry lands
  // in that file. The location is saved last, once the file is complete and closed. A failed
  // ASSERT returns from this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void InstallProgramFolderDirectory() {
    ASSERT_EQ(SetFolderDirectoryFile(programFolder_.c_str()), 0);
    ASSERT_EQ(OpenDataFile(kFolderDirectorySlot, rm::kOpenNormal, "", 0, MainFileTable(), 0), 0);
    // FolderEntry is a shared record that lookups also fill. Clearing it drops what an earlier
    // entry left, its number included; AddFolderDirectoryEntry gives the new number.
    std::memset(&FolderEntry, 0, sizeof FolderEntry);
    CopyTextField(FolderEntry.name, 32, "Installed");
    CopyTextField(FolderEntry.path, 260, Folder("installed").c_str());
    ASSERT_EQ(AddFolderDirectoryEntry(), 0);
    CloseFolderDirectory();
    SaveFolderDirectoryLocation(programFolder_.c_str());
  }
};

// Regression: the directory lived in the program folder, which users may not write.
// A directory found there (or a saved location naming the program folder) seeds
// the user's own, which is used from then on; the program folder's is left alone.
TEST_F(DirectorySeedTest, AProgramFolderDirectorySeedsTheUsersOwn) {
  ASSERT_NO_FATAL_FAILURE(InstallProgramFolderDirectory());

  char location[kFolderLocationSize + 1] = {};
  // Asking for the location is what does the seeding: the saved location still names the program
  // folder, yet the answer is already the user's own.
  GetFolderDirectoryLocation(location);
  const std::string own = RegistryUserFolder().toStdString();
  EXPECT_EQ(std::string(location), own);
  ASSERT_EQ(OpenFolderDirectory(false), 0);
  EXPECT_EQ(FindFolderEntry(1, "Installed"), 1) << "the program folder's entries came along";
  std::memset(&FolderEntry, 0, sizeof FolderEntry);
  CopyTextField(FolderEntry.name, 32, "Mine");
  CopyTextField(FolderEntry.path, 260, Folder("mine").c_str());
  ASSERT_EQ(AddFolderDirectoryEntry(), 0);
  CloseFolderDirectory();

  // Points the slot back at the program folder's file and opens it directly, to show that "Mine"
  // went into the user's copy.
  ASSERT_EQ(SetFolderDirectoryFile(programFolder_.c_str()), 0);
  ASSERT_EQ(OpenDataFile(kFolderDirectorySlot, rm::kOpenNormal, "", 0, MainFileTable(), 0), 0);
  EXPECT_EQ(FindFolderEntry(1, "Mine"), 0) << "the user's additions stay the user's";
  CloseFolderDirectory();
}

// Regression: the seed was copied in place, so a crash while it was copied left a
// torn directory that, being there, was never seeded again.
TEST_F(DirectorySeedTest, ASeedCutWhileCopiedLeavesNoDirectoryAndSeedsAgain) {
  ASSERT_NO_FATAL_FAILURE(InstallProgramFolderDirectory());
  const std::string own = RegistryUserFolder().toStdString() + "/" + kFolderDirectoryFileName;

  // One cut falls while the copy is written, the other at the rename that would give it its final
  // name. Neither may leave a file under that name, so the second cut starts from the same state
  // as the first.
  for (const ReplaceFault& cut : {ReplaceFault{ReplaceStep::kWriting, 100, 0, true},
                                  ReplaceFault{ReplaceStep::kRenaming, 0, 0, true}}) {
    SCOPED_TRACE(CutName(cut));
    ASSERT_EQ(RunCutShort(cut, [] {
                char location[kFolderLocationSize + 1] = {};
                GetFolderDirectoryLocation(location);
              }),
              CutOutcome::kStopped);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(own)));
  }
  char location[kFolderLocationSize + 1] = {};
  GetFolderDirectoryLocation(location);
  ASSERT_EQ(OpenFolderDirectory(false), 0);
  EXPECT_EQ(FindFolderEntry(1, "Installed"), 1) << "seeded whole at the next start";
  CloseFolderDirectory();
}

// Regression: a folder opened by path (/P:) or made there was not in the folder
// directory, so the backup and the folder chooser listed nothing.
TEST_F(FoldersTest, AFolderOpenedByPathIsEnteredOnceUnderAName) {
  const std::string sales = Folder("Sales");
  // With no name given, the last part of the path becomes the name. The trailing slash in the next
  // call still means the same folder, while a different path ending in "Sales" gets a number
  // added.
  EXPECT_EQ(EnterFolderInDirectory(sales.c_str(), ""), "Sales");
  EXPECT_EQ(EnterFolderInDirectory((sales + "/").c_str(), ""), "Sales") << "the same folder is not entered again";
  EXPECT_EQ(EnterFolderInDirectory(Folder("other/Sales").c_str(), ""), "Sales (2)") << "names stay apart";
  EXPECT_EQ(EnterFolderInDirectory(Folder("named").c_str(), "Head Office"), "Head Office");
  ASSERT_EQ(OpenFolderDirectory(false), 0);
  // Four calls, three entries: the second call found the first one's entry.
  EXPECT_EQ(Entries().size(), 3u);
  ASSERT_EQ(FindFolderEntry(1, "Sales (2)"), 1);
  EXPECT_EQ(FieldText(FolderEntry.path), Folder("other/Sales"));
  CloseFolderDirectory();
}

TEST_F(FoldersTest, RegisteredFoldersAreAdoptedUpToTheFirstMissingNumber) {
  Register(1, Folder("one"), "One");
  // The trailing slash checks that paths are compared in one form: the lookup further down asks
  // for "two/." and must still find this entry.
  Register(2, Folder("two") + "/", "Two");
  Register(4, Folder("four"), "Four");
  ASSERT_EQ(OpenFolderDirectory(true), 0);
  auto entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], std::make_pair(1, std::string("One")));
  EXPECT_EQ(entries[1], std::make_pair(2, std::string("Two")));
  EXPECT_EQ(Registered(1), "") << "adopted registrations are deleted";
  EXPECT_EQ(Registered(4), Folder("four")) << "the one after the gap stays";

  std::memset(&FolderEntry, 0, sizeof FolderEntry);
  CopyTextField(FolderEntry.name, 32, "Three");
  CopyTextField(FolderEntry.path, 260, Folder("three").c_str());
  ASSERT_EQ(AddFolderDirectoryEntry(), 0);
  // Numbering goes on from the entries in the directory, 1 and 2; the registration left at 4 has
  // no say.
  EXPECT_EQ(FolderEntry.number, 3);
  EXPECT_EQ(FindFolderEntry(1, "three"), 1) << "names compare without regard to case";
  // A first argument of 1 searches by name and 0 by path. A hit returns 1 and leaves the entry
  // found in FolderEntry.
  EXPECT_EQ(FindFolderEntry(0, (Folder("two") + "/.").c_str()), 1);
  EXPECT_STREQ(FolderEntry.name, "Two");
  CloseFolderDirectory();
}

TEST_F(FoldersTest, RegisteredPathOf259IsKeptAnd260Dropped) {
  // Build real directories whose paths are exactly 259 and 260 characters long.
  std::string base = Folder("deep");
  // Grown to 240 characters in parts of at most 60, well below the usual limit for one file name.
  std::string path = base;
  while (path.size() < 240) path += "/" + std::string(std::min<size_t>(60, 240 - path.size() - 1), 'd');
  // With path at 240 characters, the slash and 18 letters give 259; the next line adds 19 letters
  // for 260. The entry's path field has 260 bytes, so 259 characters and the terminator just fit.
  std::string kept = path + "/" + std::string(259 - path.size() - 1, 'k');
  std::string dropped = path + "/" + std::string(260 - path.size() - 1, 'r');
  ASSERT_EQ(kept.size(), 259u);
  ASSERT_EQ(dropped.size(), 260u);
  // Both directories really exist, so the second registration can be refused for its length alone.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(kept)));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dropped)));
  Register(1, kept, "Kept");
  Register(2, dropped, "Dropped");
  ASSERT_EQ(OpenFolderDirectory(true), 0);
  auto entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].second, "Kept");
  EXPECT_EQ(Registered(2), dropped) << "a refused registration stays";
  CloseFolderDirectory();
}

TEST_F(FoldersTest, ListFileQuotesNamesAndPathsWithCommasOrQuotes) {
  // The underscore keeps the fixture's Folder() visible; a local type called Folder would hide it
  // in the calls below.
  struct Folder_ {
    const char* name;
    const char* folder;
  };
  const Folder_ folders[] = {{"Plain", "plain"}, {"Smith, Jones", "a,b"}, {"The \"best\"", "q\"uote"}};
  ASSERT_EQ(OpenFolderDirectory(true), 0);
  for (const Folder_& f : folders) {
    std::memset(&FolderEntry, 0, sizeof FolderEntry);
    CopyTextField(FolderEntry.name, 32, f.name);
    CopyTextField(FolderEntry.path, 260, Folder(f.folder).c_str());
    ASSERT_EQ(AddFolderDirectoryEntry(), 0);
  }
  CloseFolderDirectory();
  char location[kFolderLocationSize + 1] = {};
  GetFolderDirectoryLocation(location);

  char listFile[kMaxPathLength] = {};
  ASSERT_EQ(WriteFolderListFile(listFile), 0);
  // rfind with position 0 matches at the start alone, so this is a prefix test.
  EXPECT_EQ(std::string(listFile).rfind(std::string(location) + "/KVZ", 0), 0u) << "beside the directory file";
  auto read = ReadFolderListFile(listFile);
  ASSERT_EQ(read.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(read[i].first, folders[i].name);
    EXPECT_EQ(read[i].second, Folder(folders[i].folder));
  }
  // Reading the list back would succeed with any quoting that writer and reader share, so the
  // bytes themselves are checked too.
  QFile raw(NativePath(listFile));
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  std::string text = raw.readAll().toStdString();
  EXPECT_EQ(text.rfind("Plain," + Folder("plain") + "\r\n", 0), 0u) << "a plain line stays unquoted";
  EXPECT_NE(text.find("\"Smith, Jones\","), std::string::npos);
  // A quote inside a quoted field is doubled: The "best" is written as "The ""best""".
  EXPECT_NE(text.find("\"The \"\"best\"\"\","), std::string::npos);
  raw.close();
  QFile::remove(NativePath(listFile));

  // The older unquoted form: the name up to the first comma, the path after it.
  std::string old = programFolder_ + "/old.lst";
  std::FILE* f = std::fopen(old.c_str(), "wb");
  std::fputs("Sales,C:\\Data\\Sales\r\nHome,/home/x,y\r\n", f);
  std::fclose(f);
  auto oldForm = ReadFolderListFile(old.c_str());
  ASSERT_EQ(oldForm.size(), 2u);
  EXPECT_EQ(oldForm[0], std::make_pair(std::string("Sales"), std::string("C:\\Data\\Sales")));
  EXPECT_EQ(oldForm[1], std::make_pair(std::string("Home"), std::string("/home/x,y")));
}

TEST_F(FoldersTest, ListFileWithoutDirectoryLocationIsEmpty) {
  char listFile[kMaxPathLength] = {};
  // Having nothing to list is no failure: the call answers 0 and still names a file, which reads
  // back empty.
  EXPECT_EQ(WriteFolderListFile(listFile), 0);
  ASSERT_TRUE(listFile[0]);
  EXPECT_TRUE(ReadFolderListFile(listFile).empty());
  EXPECT_FALSE(FileExists((programFolder_ + "/KVZDIR.DAT").c_str())) << "no directory is made for it";
  QFile::remove(NativePath(listFile));
}

TEST_F(FoldersTest, CommandArgumentsAreBoundedAndPathsMadeCanonical) {
  FolderCommand command({"", "", std::string(300, 'p')});
  std::string value;
  // Arguments count from 1, so 3 is the text of 300 characters.
  EXPECT_FALSE(command.Argument(3, kFolderLocationSize, &value));
  EXPECT_TRUE(value.empty()) << "a long argument is refused, never cut";
  EXPECT_NE(command.Error().find("longer than 264"), std::string::npos) << command.Error();

  std::string canonical;
  std::string folder = Folder("a/b");
  // "/../b/./" climbs out of b and back in, so the result is the folder itself without a trailing
  // slash.
  EXPECT_TRUE(CanonicalCommandPath(command, folder + "/../b/./", kFolderPathMax, &canonical));
  EXPECT_EQ(canonical, folder);
  EXPECT_TRUE(CanonicalCommandPath(command, "relative; rm -rf x", kFolderPathMax, &canonical));
  EXPECT_EQ(canonical[0], '/') << "a relative path becomes absolute and is only ever a path";
  EXPECT_FALSE(CanonicalCommandPath(command, folder + "/" + std::string(250, 'z'), kFolderPathMax, &canonical));
}

TEST_F(FoldersTest, TransferRemovesOnlyADirectoryItMadeItself) {
  // Static because the dialog lambda below captures nothing and still has to reach it.
  static std::string destination;
  static std::string foreign;
  // Holds a file, so a wrong removal would show as a loss at the end.
  foreign = Folder("keep");
  std::FILE* f = std::fopen((foreign + "/file.txt").c_str(), "wb");
  std::fputs("x", f);
  std::fclose(f);
  SetDataDirectory(Folder("current").c_str());
  struct Run {
    bool own;
  };
  for (const Run run : {Run{true}, Run{false}}) {
    SCOPED_TRACE(run.own ? "own directory" : "foreign directory");
    if (run.own) {
      ASSERT_TRUE(MakeTransferDirectory(&destination));
      std::FILE* g = std::fopen((destination + "/mail.dat").c_str(), "wb");
      std::fputs("x", g);
      std::fclose(g);
    } else {
      destination = foreign;
    }
    TransferDestinationSeams seams;
    // Reports the directory as temporary in both runs, so that flag cannot be what decides the
    // removal; the difference is whether MakeTransferDirectory made it.
    seams.runDialog = [](HWND, std::string* path, DestinationCheck, int* temporary) {
      *path = destination;
      *temporary = 1;
      return 1;
    };
    SetTransferDestinationSeams(seams);
    int called = 0;
    // Captures nothing and gets its counter through the arguments pointer. The 7 proves both that
    // the temporary flag arrived and that the driver hands back the transfer's own result.
    auto transfer = [](const FolderCommand*, HWND, int temporary, const char*, void* arguments) {
      ++*static_cast<int*>(arguments);
      return temporary == 1 ? 7 : 0;
    };
    EXPECT_EQ(TransferDriver(nullptr, HWND(), nullptr, transfer, &called), 7);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(FileExists(destination.c_str()), !run.own);
  }
  EXPECT_TRUE(FileExists((foreign + "/file.txt").c_str()));
  // The fixture's TearDown does not reset these seams, so the defaults are put back here for the
  // tests that follow.
  SetTransferDestinationSeams(TransferDestinationSeams{});
}

}  // namespace
