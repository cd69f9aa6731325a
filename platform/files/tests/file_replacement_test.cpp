#include "platform/files/file_replacement.h"
#include "platform/files/tests/replacement_cuts.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FileReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/crv-replace-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    path_ = folder_ + "/SETTINGS.INI";
  }
  void TearDown() override {
    SetReplaceFaultForTests(nullptr);
    SetFolderSyncObserverForTests(nullptr);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  void Put(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    return names;
  }
  mode_t Mode(const std::string& path) const {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
  }

  std::string folder_;
  std::string path_;
};

const std::string kOld = "[old]\nvalue=1\n";
const std::string kNew = "[new]\nvalue=2\nmore=" + std::string(5000, 'x') + "\n";

// A crash anywhere before the rename leaves the old file whole; after it, the new.
TEST_F(FileReplacementTest, ACutLeavesTheOldFileOrTheNewOneWhole) {
  for (bool hadOld : {true, false}) {
    for (const ReplaceFault& cut : CutPoints(kNew.size())) {
      SCOPED_TRACE(CutName(cut) + (hadOld ? ", over an old file" : ", a first file"));
      std::error_code ignored;
      fs::remove_all(folder_, ignored);
      fs::create_directory(folder_);
      if (hadOld) Put(kOld);
      ASSERT_EQ(RunCutShort(cut, [&] { ReplaceFileContents(path_, kNew); }), CutOutcome::kStopped);
      const std::string left = FileBytes(path_);
      if (CutAfterRename(cut))
        EXPECT_EQ(left, kNew);
      else
        EXPECT_EQ(left, hadOld ? kOld : "(none)");
    }
  }
}

// A failing step (a full disk, an I/O error) is reported and leaves nothing behind
// but the old file.
TEST_F(FileReplacementTest, AFailedStepIsReportedAndLeavesTheOldFile) {
  for (ReplaceFault fault : CutPoints(kNew.size())) {
    SCOPED_TRACE(CutName(fault));
    fault.stop = false;
    Put(kOld);
    SetReplaceFaultForTests(&fault);
    int error = 0;
    EXPECT_FALSE(ReplaceFileContents(path_, kNew, &error));
    EXPECT_EQ(error, EIO);
    // Only the folder's sync comes after the rename: the new file stands, unsure.
    EXPECT_EQ(FileBytes(path_), CutAfterRename(fault) ? kNew : kOld);
    EXPECT_EQ(Names(), std::vector<std::string>{"SETTINGS.INI"});
  }
}

TEST_F(FileReplacementTest, AWholeWriteReplacesTheFileAndSyncsItsFolder) {
  static std::vector<std::string> synced;
  synced.clear();
  SetFolderSyncObserverForTests([](const std::string& folder) { synced.push_back(folder); });
  Put(kOld);
  int error = -1;
  EXPECT_TRUE(ReplaceFileContents(path_, kNew, &error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(FileBytes(path_), kNew);
  EXPECT_EQ(Names(), std::vector<std::string>{"SETTINGS.INI"});
  EXPECT_EQ(synced, std::vector<std::string>{folder_});
}

TEST_F(FileReplacementTest, PermissionsAreTheOldFilesOrWhatTheMaskAllows) {
  Put(kOld);
  ::chmod(path_.c_str(), 0640);
  ASSERT_TRUE(ReplaceFileContents(path_, kNew));
  EXPECT_EQ(Mode(path_), 0640u);

  const mode_t before = ::umask(077);
  const std::string first = folder_ + "/PRIVATE.DAT";
  const bool written = ReplaceFileContents(first, kNew);
  ::umask(before);
  ASSERT_TRUE(written);
  EXPECT_EQ(Mode(first), 0600u);
}

// A name the user gave (a settings file, a file named in a dialog) may be a link
// to where the user keeps the file.
TEST_F(FileReplacementTest, AFollowedLinkKeepsPointingAtTheReplacedFile) {
  const std::string target = folder_ + "/REAL.INI";
  std::ofstream(target) << kOld;
  ASSERT_EQ(::symlink("REAL.INI", path_.c_str()), 0);
  ASSERT_TRUE(ReplaceFileContents(path_, kNew, nullptr, FileLinks::kFollow));
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(FileBytes(target), kNew);
}

// Regression: a link another member of a workgroup planted in a shared folder at a
// name the program writes (a backup file, an export) had the file it named
// replaced, or made where a dangling one pointed. Such a link is refused, by every
// way of writing, and both the link and what it names stay as they were.
TEST_F(FileReplacementTest, ALinkAtAProgramsNameIsRefused) {
  const std::string victim = folder_ + "/victim/.profile";
  fs::create_directory(folder_ + "/victim");
  const struct {
    const char* what;
    bool victimExists;
  } links[] = {{"a link to another file", true}, {"a dangling link", false}};
  const struct {
    const char* how;
    std::function<bool(int*)> write;
  } writers[] = {
      {"whole", [&](int* error) { return ReplaceFileContents(path_, kNew, error); }},
      {"as a copy",
       [&](int* error) {
         const std::string source = folder_ + "/source";
         std::ofstream(source) << kNew;
         return ReplaceFileWithCopy(source, path_, error);
       }},
      {"in pieces",
       [&](int* error) {
         FileReplacement file(path_);
         const bool done = file.Open() && file.Write(kNew) && file.Commit();
         *error = file.Error();
         return done;
       }},
  };
  for (const auto& link : links)
    for (const auto& writer : writers) {
      SCOPED_TRACE(std::string(link.what) + ", written " + writer.how);
      fs::remove(victim);
      if (link.victimExists) std::ofstream(victim) << kOld;
      fs::remove(path_);
      ASSERT_EQ(::symlink(victim.c_str(), path_.c_str()), 0);
      int error = 0;
      EXPECT_FALSE(writer.write(&error));
      EXPECT_TRUE(IsRefusedLink(error)) << error;
      EXPECT_TRUE(fs::is_symlink(path_));
      EXPECT_EQ(FileBytes(victim), link.victimExists ? kOld : "(none)");
      for (const std::string& name : Names()) EXPECT_EQ(name.find("SETTINGS.INI."), std::string::npos) << name;
    }
}

TEST_F(FileReplacementTest, AStreamSeeksBackReadsAndIsCutLikeDirectWrites) {
  {
    FileReplacement file(path_);
    ASSERT_TRUE(file.Open());
    std::FILE* stream = file.Stream();
    ASSERT_NE(stream, nullptr);
    std::fputs("HEAD0000body", stream);
    std::fseek(stream, 4, SEEK_SET);
    std::fputs("1234", stream);
    std::fseek(stream, 0, SEEK_SET);
    char head[5] = {};
    ASSERT_EQ(std::fread(head, 1, 4, stream), 4u);
    EXPECT_STREQ(head, "HEAD");
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_EQ(FileBytes(path_), "HEAD1234body");

  Put(kOld);
  const ReplaceFault cut{ReplaceStep::kWriting, 6, 0, true};
  ASSERT_EQ(RunCutShort(cut,
                        [&] {
                          FileReplacement file(path_);
                          file.Open();
                          std::fputs(kNew.c_str(), file.Stream());
                          file.Commit();
                        }),
            CutOutcome::kStopped);
  EXPECT_EQ(FileBytes(path_), kOld);
}

// The fault counts replacements, so the n-th file of a writer that writes several
// can be cut.
TEST_F(FileReplacementTest, AFaultCutsTheChosenReplacementOfSeveral) {
  const std::string second = folder_ + "/SECOND.INI";
  const ReplaceFault cut{ReplaceStep::kRenaming, 0, 1, true};
  ASSERT_EQ(RunCutShort(cut,
                        [&] {
                          ReplaceFileContents(path_, kNew);
                          ReplaceFileContents(second, kNew);
                        }),
            CutOutcome::kStopped);
  EXPECT_EQ(FileBytes(path_), kNew);
  EXPECT_EQ(FileBytes(second), "(none)");
}

TEST_F(FileReplacementTest, AFolderThatTakesNoFileIsAnError) {
  int error = 0;
  EXPECT_FALSE(ReplaceFileContents(folder_ + "/missing/FILE.INI", kNew, &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(ReplaceFileContents(folder_, kNew, &error));
  EXPECT_EQ(error, EISDIR);
  FileReplacement unopened(path_);
  EXPECT_FALSE(unopened.Commit());
  EXPECT_FALSE(fs::exists(path_));
}

}  // namespace
