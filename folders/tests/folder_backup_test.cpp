// Folder backup and restore: the block codec, a backup brought back whole, disks
// that fill up, and backups that are damaged or crafted.

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "data/document_records.h"
#include "data/note_records.h"
#include "data/record_chunks.h"
#include "folders/folder_backup.h"
#include "folders/folder_directory.h"
#include "folders_fixture.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/files/tests/replacement_cuts.h"
#include "platform/recordmanager/tests/test_server.h"
#include "platform/tests/heap_peak.h"

namespace fs = std::filesystem;

namespace {

using folders_test::FoldersTest;

struct CodecCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool encoded;
};

BackupMedium Medium(const std::string& directory, bool removable = false, int64_t capacity = 0) {
  BackupMedium medium;
  medium.directory = directory;
  medium.removable = removable;
  medium.diskCapacity = capacity;
  return medium;
}

std::vector<uint8_t> Repeat(uint8_t value, size_t count) { return std::vector<uint8_t>(count, value); }

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(BackupBlockTest, EveryRecordComesBackAsItWas) {
  const CodecCase cases[] = {
      {"empty", {}, false},
      {"no runs", {1, 2, 3, 4, 5}, false},
      {"a run of three", Join({{7}, Repeat(0, 3), {8, 9, 10, 11}}), false},
      {"a long run", Repeat(' ', 100), true},
      {"a run longer than one count", Repeat(0, 600), true},
      {"single 0xFF bytes", {0xFF, 1, 0xFF, 2}, false},
      {"0xFF runs in a long record", Join({Repeat(0xFF, 300), Repeat('a', 50), {0xFF}}), true},
  };
  for (const CodecCase& c : cases) {
    bool encoded = false;
    std::vector<uint8_t> stored = EncodeBackupBlock(c.bytes.data(), c.bytes.size(), &encoded);
    EXPECT_EQ(encoded, c.encoded) << c.name;
    std::vector<uint8_t> back;
    ASSERT_TRUE(DecodeBackupBlock(stored.data(), stored.size(), encoded, c.bytes.size(), &back)) << c.name;
    EXPECT_EQ(back, c.bytes) << c.name;
  }
}

TEST(BackupBlockTest, BlocksThatDoNotFitTheBufferAreRefused) {
  bool encoded = false;
  std::vector<uint8_t> runs = EncodeBackupBlock(Repeat(0, 200).data(), 200, &encoded);
  ASSERT_TRUE(encoded);
  std::vector<uint8_t> out;
  EXPECT_FALSE(DecodeBackupBlock(runs.data(), runs.size(), true, 199, &out)) << "a run past the buffer";
  EXPECT_FALSE(DecodeBackupBlock(runs.data(), runs.size() - 1, true, 1000, &out)) << "a run cut off";
  std::vector<uint8_t> plain = EncodeBackupBlock(Repeat(1, 10).data(), 10, &encoded);
  EXPECT_FALSE(DecodeBackupBlock(plain.data(), plain.size(), true, 5, &out)) << "plain bytes past the buffer";
  std::vector<uint8_t> zeroRun = {uint8_t(0xFF ^ 0x5A), uint8_t(0 ^ 0x5A), uint8_t(1 ^ 0x5A)};
  EXPECT_FALSE(DecodeBackupBlock(zeroRun.data(), zeroRun.size(), true, 100, &out)) << "a run of none";
}

// Every record of a file, in physical order, as bytes.
std::vector<std::string> Records(DataFileNumber file) {
  std::vector<std::string> records;
  FileTable& table = MainFileTable();
  if (OpenDataFile(file, rm::kOpenNormal, file == kUsersFile ? GetUsersFileOwnerName() : "", 0, table, 1))
    return records;
  const uint32_t size = 1 << 20;
  std::vector<char> buffer(size);
  char key[256] = {};
  uint32_t length = size;
  int status = CallRecordManager(rm::kStepFirst, table[file].positionBlock, buffer.data(), &length, key, 0);
  while (status == rm::kOk) {
    records.emplace_back(buffer.data(), length);
    length = size;
    status = CallRecordManager(rm::kStepNext, table[file].positionBlock, buffer.data(), &length, key, 0);
  }
  CloseDataFile(file, table);
  std::sort(records.begin(), records.end());
  return records;
}

class FolderBackupTest : public FoldersTest {
 protected:
  // A folder with notes, income and expense records and a document longer than
  // one read.
  void SetUp() override {
    FoldersTest::SetUp();
    folder_ = Folder("data");
    ASSERT_NO_FATAL_FAILURE(PrepareFolder(folder_));
    ASSERT_EQ(OpenFolder(HWND(), folder_.c_str(), 1, nullptr), kOpened);
    CloseAllDataFiles();
    SetDataDirectory(folder_.c_str());
    FileTable& table = MainFileTable();
    // A folder with more tables than the program has dynamic file slots: a restore
    // that kept a slot per table until the end ran out of them.
    for (DataFileNumber file : {3, 4, 7, 8, 10, 11, 16, 17, 18, 19, 26}) {
      ASSERT_EQ(OpenDataFile(file, rm::kOpenNormal, "", 0, table, 0), 0) << file;
      CloseDataFile(file, table);
    }
    for (DataFileNumber file : {kNoteFile, kIncomeExpenseFile, kDocumentFile})
      ASSERT_EQ(OpenDataFile(file, rm::kOpenNormal, "", 0, table, 0), 0) << file;
    for (int i = 0; i < 40; ++i) {
      NoteRecord note{};
      std::snprintf(note.text, sizeof note.text, "Note %d %s", i, std::string(i * 10, 'x').c_str());
      note.noteType = 1;
      uint32_t length = sizeof note;
      char key[256] = {};
      ASSERT_EQ(InsertRecord(kNoteFile, &note, &length, key, 0, table), 0);
    }
    std::vector<uint8_t> income(156, 0);
    for (int i = 0; i < 5; ++i) {
      std::snprintf(reinterpret_cast<char*>(income.data()) + 20, 40, "Category %d", i);
      uint32_t length = static_cast<uint32_t>(income.size());
      char key[256] = {};
      ASSERT_EQ(InsertRecord(kIncomeExpenseFile, income.data(), &length, key, 0, table), 0);
    }
    std::string contents;
    for (int i = 0; i < 9000; ++i) contents += static_cast<char>('A' + i % 26) + std::to_string(i);
    auto document = std::make_unique<DocumentRecord>();
    std::snprintf(document->title, sizeof document->title, "Long document");
    const size_t first = sizeof document->contents;
    std::memcpy(document->contents, contents.data(), first);
    document->contentsLength = static_cast<int32_t>(contents.size());
    uint32_t length = static_cast<uint32_t>(kDocumentHeadSize + first);
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kDocumentFile, document.get(), &length, key, 0, table), 0);
    uint32_t rest = static_cast<uint32_t>(contents.size() - first);
    ASSERT_EQ(AppendRecordChunk(kDocumentFile, contents.data() + first, &rest, key, 0, kChunkAppendMode, table), 0);
    CloseAllDataFiles();
    SetDataDirectory(folder_.c_str());
    before_ = Snapshot();
    size_t longest = 0;
    for (const std::string& record : before_[kDocumentFile]) longest = std::max(longest, record.size());
    ASSERT_GT(longest, 2u * 12490u) << "the document spans several reads";
  }

  // Before the folder opens for the first time (it has no files yet).
  virtual void PrepareFolder(const std::string&) {}

  std::map<DataFileNumber, std::vector<std::string>> Snapshot() {
    std::map<DataFileNumber, std::vector<std::string>> all;
    for (const BackupTable& t : FolderBackupTables())
      if (RecordManagerFileExists(MainFileTable()[t.file].path)) all[t.file] = Records(t.file);
    return all;
  }

  // The files whose records differ from the folder's at the start, with their
  // record counts: empty when the folder holds what it held.
  std::string ChangedFiles() {
    std::string changed;
    auto now = Snapshot();
    for (const auto& [file, records] : before_) {
      if (now[file] != records)
        changed += " file " + std::to_string(file) + " (" + std::to_string(records.size()) + " -> " +
                   std::to_string(now[file].size()) + " records)";
    }
    return changed;
  }

  std::vector<size_t> AllRows() {
    std::vector<size_t> rows(FolderBackupTables().size());
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    return rows;
  }

  void AddNotes(int count) {
    FileTable& table = MainFileTable();
    ASSERT_EQ(OpenDataFile(kNoteFile, rm::kOpenNormal, "", 0, table, 0), 0);
    for (int i = 0; i < count; ++i) {
      NoteRecord note{};
      std::snprintf(note.text, sizeof note.text, "Later note %d", i);
      note.noteType = 1;
      uint32_t length = sizeof note;
      char key[256] = {};
      ASSERT_EQ(InsertRecord(kNoteFile, &note, &length, key, 0, table), 0);
    }
    CloseAllDataFiles();
    SetDataDirectory(folder_.c_str());
  }

  std::string LastBox() const { return boxes_.empty() ? "" : boxes_.back().text; }

  std::string folder_;
  std::map<DataFileNumber, std::vector<std::string>> before_;
};

TEST_F(FolderBackupTest, RestoreIntoAnEmptiedFolderGivesEveryRecordBack) {
  BackupMedium medium = Medium(Folder("backup"));
  BackupRun run;
  ASSERT_EQ(BackUpFolderTables(AllRows(), medium, run), 0) << (boxes_.empty() ? "" : boxes_[0].text);
  EXPECT_TRUE(fs::exists(medium.directory + "/KVZ.SAV"));
  EXPECT_TRUE(fs::exists(medium.directory + "/KVZN.SAV"));
  EXPECT_TRUE(fs::exists(medium.directory + "/KVZID.SAV")) << "the id counters are backed up";

  // The tables lose records, one of them its file.
  CloseAllDataFiles();
  fs::remove(MainFileTable()[kNoteFile].path);
  fs::remove(MainFileTable()[kDocumentFile].path);
  SetDataDirectory(folder_.c_str());
  ASSERT_TRUE(Records(kIncomeExpenseFile).size() == 5u);

  BackupRun restore;
  ASSERT_EQ(RestoreFolderTables(AllRows(), medium, false, restore), 0)
      << (boxes_.empty() ? "" : boxes_.back().text);
  EXPECT_EQ(ChangedFiles(), "") << "every record back, with its id";
  EXPECT_FALSE(fs::exists(folder_ + "/CRVRESTORE.TMP")) << "nothing of the restore is left behind";
  EXPECT_EQ(restore.records[7], 40) << "the notes row counts the records of the backup";
}

TEST_F(FolderBackupTest, RestoreWithRebuiltKeysGivesTheSameRecords) {
  BackupMedium medium = Medium(Folder("backup"));
  BackupRun run;
  ASSERT_EQ(BackUpFolderTables(AllRows(), medium, run), 0);
  BackupRun restore;
  ASSERT_EQ(RestoreFolderTables(AllRows(), medium, true, restore), 0);
  EXPECT_EQ(ChangedFiles(), "");
}

TEST_F(FolderBackupTest, AFullDiskGoesOnOnTheNext) {
  const std::string root = Folder("disks");
  BackupMedium medium = Medium(root, true, 30000);
  medium.diskDirectory = [&](int disk) { return Folder("disks/" + std::to_string(disk)); };
  std::vector<int> asked;
  BackupRun run;
  run.insertDisk = [&](int disk) { asked.push_back(disk); return true; };
  ASSERT_EQ(BackUpFolderTables(AllRows(), medium, run), 0) << (boxes_.empty() ? "" : boxes_[0].text);
  ASSERT_GE(asked.size(), 2u) << "the backup needed a second disk";
  EXPECT_TRUE(fs::exists(root + "/2/KVZ.SAV"));

  CloseAllDataFiles();
  fs::remove(MainFileTable()[kNoteFile].path);
  SetDataDirectory(folder_.c_str());
  BackupRun restore;
  restore.insertDisk = [](int) { return true; };
  ASSERT_EQ(RestoreFolderTables(AllRows(), medium, false, restore), 0) << (boxes_.empty() ? "" : boxes_.back().text);
  EXPECT_EQ(ChangedFiles(), "");
}

TEST_F(FolderBackupTest, AFullFixedDiskStopsWithAWriteError) {
  BackupMedium medium = Medium(Folder("small"), false, 20000);
  BackupRun run;
  EXPECT_EQ(BackUpFolderTables(AllRows(), medium, run), 1);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.back().text.find("could not be written"), std::string::npos) << boxes_.back().text;
}

// Damaged or crafted backups are refused and the folder keeps its files.
TEST_F(FolderBackupTest, DamagedBackupsAreRefusedAndTheFolderIsUnchanged) {
  BackupMedium medium = Medium(Folder("backup"));
  BackupRun run;
  ASSERT_EQ(BackUpFolderTables(AllRows(), medium, run), 0);
  const std::string notes = medium.directory + "/KVZN.SAV";
  QFile original(QString::fromStdString(notes));
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray saved = original.readAll();
  original.close();
  const int headerEnd = saved.indexOf('\x1A') + 7;
  const int firstBlock = headerEnd + 837;

  struct Damage {
    const char* name;
    std::function<void(QByteArray&)> apply;
  };
  const Damage damages[] = {
      {"a block length past the buffer",
       [&](QByteArray& b) { b[firstBlock] = char(0xFF); b[firstBlock + 1] = char(0xFF); }},
      {"runs past the record buffer",
       [&](QByteArray& b) {
         // An encoded block whose runs come to more than twice a note's length.
         QByteArray block;
         uint16_t length = 3 * 80;
         block.append(reinterpret_cast<const char*>(&length), 2);
         block.append("\x01\x00\x00\x00", 4);
         for (int i = 0; i < 80; ++i) block.append(QByteArray("\xA5\xA5\x5A", 3));
         b = b.left(firstBlock) + block;
         int32_t one = 1;
         std::memcpy(b.data() + headerEnd + 98, &one, 4);
         std::memcpy(b.data() + headerEnd + 102, &one, 4);
       }},
      {"a truncated file", [&](QByteArray& b) { b.chop(b.size() - firstBlock - 20); }},
      {"a wrong header", [&](QByteArray& b) { b[headerEnd - 3] = char(99); }},
      {"another table's name", [&](QByteArray& b) { std::memcpy(b.data() + headerEnd + 80, "KVZC.CRV", 9); }},
  };

  // Checked twice: against the set's manifest, and by the table reader itself
  // under an index of an older version, which has none.
  const std::string index = medium.directory + "/KVZ.SAV";
  const auto indexBytes = [&index] {
    QFile file(QString::fromStdString(index));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray withManifest = indexBytes();
  const QByteArray olderIndex = withManifest.left(withManifest.indexOf('\x1A') + 7 + 16);
  for (const Damage& damage : damages)
  for (bool manifest : {true, false}) {
    SCOPED_TRACE(manifest ? "with a manifest" : "an older version's index");
    fs::permissions(index, fs::perms::owner_write, fs::perm_options::add);
    QFile indexOut(QString::fromStdString(index));
    ASSERT_TRUE(indexOut.open(QIODevice::WriteOnly | QIODevice::Truncate));
    indexOut.write(manifest ? withManifest : olderIndex);
    indexOut.close();
    QByteArray bytes = saved;
    damage.apply(bytes);
    fs::permissions(notes, fs::perms::owner_write, fs::perm_options::add);
    QFile out(QString::fromStdString(notes));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    out.close();
    boxes_.clear();
    BackupRun restore;
    EXPECT_EQ(RestoreFolderTables(AllRows(), medium, false, restore), 1) << damage.name;
    ASSERT_FALSE(boxes_.empty()) << damage.name << ": the user is told";
    if (manifest) EXPECT_NE(boxes_.back().text.find("damaged"), std::string::npos) << boxes_.back().text;
    EXPECT_EQ(ChangedFiles(), "") << damage.name << ": the folder keeps its records";
    EXPECT_FALSE(fs::exists(folder_ + "/CRVRESTORE.TMP")) << damage.name;
  }
}

TEST_F(FolderBackupTest, ABackupOfAnotherFolderAsksOnceWithYesToAll) {
  BackupMedium medium = Medium(Folder("backup"));
  BackupRun run;
  ASSERT_EQ(BackUpFolderTables(AllRows(), medium, run), 0);
  const std::string other = Folder("other");
  CloseAllDataFiles();
  ASSERT_EQ(OpenFolder(HWND(), other.c_str(), 1, nullptr), kOpened);
  CloseAllDataFiles();
  SetDataDirectory(other.c_str());

  int asked = 0;
  BackupRun restore;
  restore.otherFolder = [&](const std::string&, const std::string& here, const std::string& stored) {
    ++asked;
    EXPECT_NE(here, stored);
    return 2;
  };
  ASSERT_EQ(RestoreFolderTables(AllRows(), medium, false, restore), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(Records(kNoteFile) == before_[kNoteFile]);

  // No: nothing is restored.
  BackupRun refused;
  refused.otherFolder = [](const std::string&, const std::string&, const std::string&) { return 0; };
  SetDataDirectory(Folder("third").c_str());
  EXPECT_EQ(RestoreFolderTables(AllRows(), medium, false, refused), 1);
  EXPECT_TRUE(refused.stopped);
  EXPECT_FALSE(fs::exists(MainFileTable()[kNoteFile].path));
}

// A folder whose tables are on a database server: its backup holds every record,
// and a folder moves between the server and a disk through backup and restore.
class ServerFolderBackupTest : public FolderBackupTest {
 protected:
  void PrepareFolder(const std::string& folder) override { WriteConnectionFile(folder); }
  static void WriteConnectionFile(const std::string& folder) {
    std::string why;
    rmtest::TestServer* server = rmtest::TestServer::Get(&why);
    ASSERT_NE(server, nullptr) << why;
    std::ofstream(folder + "/" + kRecordManagerServerFile) << server->NewFolderText();
  }
  // Opens `folder` as the current folder (made when it has no files yet).
  void UseFolder(const std::string& folder) {
    CloseAllDataFiles();
    ASSERT_EQ(OpenFolder(HWND(), folder.c_str(), 1, nullptr), kOpened);
    CloseAllDataFiles();
    SetDataDirectory(folder.c_str());
  }
  void ExpectRecordsAsAtTheStart(const std::string& where) {
    for (DataFileNumber file : {kUsersFile, kNoteFile, kIncomeExpenseFile, kDocumentFile}) {
      EXPECT_TRUE(Records(file) == before_[file]) << "file " << file << " in " << where;
    }
  }
  BackupRun AnyFolder() {
    BackupRun run;
    run.otherFolder = [](const std::string&, const std::string&, const std::string&) { return 2; };
    return run;
  }
};

TEST_F(ServerFolderBackupTest, MovesToADiskAndBackWithEveryRecord) {
  ASSERT_TRUE(IsServerFolder(folder_));
  ASSERT_FALSE(fs::exists(MainFileTable()[kNoteFile].path)) << "the tables are not files";
  ASSERT_EQ(before_[kNoteFile].size(), 40u);
  BackupMedium fromServer = Medium(Folder("backup"));
  BackupRun run;
  ASSERT_EQ(BackUpFolderTables(AllRows(), fromServer, run), 0) << (boxes_.empty() ? "" : boxes_[0].text);
  EXPECT_TRUE(fs::exists(fromServer.directory + "/KVZN.SAV"));

  // Into a folder on disk.
  const std::string disk = Folder("disk");
  ASSERT_NO_FATAL_FAILURE(UseFolder(disk));
  BackupRun toDisk = AnyFolder();
  ASSERT_EQ(RestoreFolderTables(AllRows(), fromServer, false, toDisk), 0)
      << (boxes_.empty() ? "" : boxes_.back().text);
  EXPECT_TRUE(fs::exists(MainFileTable()[kNoteFile].path));
  ExpectRecordsAsAtTheStart("the folder on disk");

  // And from there into a new server folder.
  BackupMedium fromDisk = Medium(Folder("backup2"));
  BackupRun again;
  ASSERT_EQ(BackUpFolderTables(AllRows(), fromDisk, again), 0);
  const std::string server = Folder("server2");
  ASSERT_NO_FATAL_FAILURE(WriteConnectionFile(server));
  ASSERT_NO_FATAL_FAILURE(UseFolder(server));
  BackupRun toServer = AnyFolder();
  ASSERT_EQ(RestoreFolderTables(AllRows(), fromDisk, false, toServer), 0)
      << (boxes_.empty() ? "" : boxes_.back().text);
  EXPECT_FALSE(fs::exists(MainFileTable()[kNoteFile].path)) << "restored onto the server";
  ExpectRecordsAsAtTheStart("the new server folder");
  EXPECT_FALSE(fs::exists(server + "/CRVRESTORE.TMP")) << "nothing of the restore is left behind";
}

TEST_F(ServerFolderBackupTest, RestoreIntoTheServerFolderGivesLostRecordsBack) {
  BackupMedium medium = Medium(Folder("backup"));
  BackupRun run;
  ASSERT_EQ(BackUpFolderTables(AllRows(), medium, run), 0);
  // Notes lost on the server.
  FileTable& table = MainFileTable();
  ASSERT_EQ(OpenDataFile(kNoteFile, rm::kOpenNormal, "", 0, table, 0), 0);
  char key[256] = {};
  std::vector<char> buffer(1 << 16);
  for (int i = 0; i < 10; ++i) {
    uint32_t length = static_cast<uint32_t>(buffer.size());
    ASSERT_EQ(CallRecordManager(rm::kStepFirst, table[kNoteFile].positionBlock, buffer.data(), &length, key, 0), 0);
    ASSERT_EQ(CallRecordManager(rm::kDelete, table[kNoteFile].positionBlock, buffer.data(), &length, key, 0), 0);
  }
  CloseAllDataFiles();
  SetDataDirectory(folder_.c_str());
  ASSERT_EQ(Records(kNoteFile).size(), 30u);

  BackupRun restore;
  ASSERT_EQ(RestoreFolderTables(AllRows(), medium, false, restore), 0)
      << (boxes_.empty() ? "" : boxes_.back().text);
  EXPECT_EQ(ChangedFiles(), "") << "every record back";
  EXPECT_EQ(restore.records[7], 40);
}

// Regressions: the backup was offered the folder itself as its target, and a target
// that is a file asked to make a folder there and then failed.
TEST_F(FolderBackupTest, TheBackupIsOfferedAFolderOfItsOwnAndRefusesAFile) {
  const std::string file = Folder("files") + "/notes.txt";
  { std::ofstream(file) << "x"; }
  std::string offered;
  size_t boxesAtFile = 0;
  OnDialogs({[](HWND tables) { Press(tables, IDOK); },
             [&](HWND target) {
               offered = Text(target, 102);
               Type(target, 102, (file + "/backup").c_str());
               Press(target, IDOK);
               boxesAtFile = boxes_.size();
               Type(target, 102, folder_.c_str());
               Press(target, IDOK);
             },
             [&](HWND again) {
               EXPECT_EQ(Text(again, 102), folder_ + "/") << "asked again after the folder itself";
               Press(again, IDCANCEL);
             },
             [](HWND tables) { Press(tables, IDCANCEL); }});
  CloseAllDataFiles();
  BackUpOrRestoreFolder(HWND(), folder_.c_str(), 1, false);
  EXPECT_TRUE(AllDialogsHandled());
  EXPECT_NE(offered.rfind(UserDocumentsFolder(), 0), std::string::npos) << offered;
  EXPECT_NE(offered, folder_);
  ASSERT_GE(boxes_.size(), 2u);
  ASSERT_EQ(boxesAtFile, 1u);
  EXPECT_NE(boxes_[0].text.find(file + " is a file"), std::string::npos) << boxes_[0].text;
  EXPECT_FALSE(fs::exists(file + "/backup"));
  EXPECT_NE(boxes_[1].text.find("being backed up"), std::string::npos) << boxes_[1].text;
  EXPECT_FALSE(fs::exists(folder_ + "/KVZ.SAV"));
}

// Regression: a backup cancelled inside a table marked the cut part as the table's
// last, and the restore put back 10 of 40 notes and said nothing.
TEST_F(FolderBackupTest, ABackupCancelledInsideATableIsRefusedByTheRestore) {
  BackupMedium medium = Medium(Folder("backup"));
  BackupRun run;
  run.cancelled = [](size_t row, int64_t processed) {
    return FolderBackupTables()[row].file == kNoteFile && processed == 10;
  };
  EXPECT_EQ(BackUpFolderTables(AllRows(), medium, run), 1);
  EXPECT_TRUE(run.stopped);

  boxes_.clear();
  BackupRun restore;
  EXPECT_EQ(RestoreFolderTables(AllRows(), medium, false, restore), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("incomplete"), std::string::npos) << boxes_[0].text;
  EXPECT_NE(boxes_[0].text.find(GetText(GetFixedDisplayText(kNoteFile))), std::string::npos)
      << "the cut table is named: " << boxes_[0].text;
  EXPECT_EQ(ChangedFiles(), "") << "the folder keeps all 40 notes";
  EXPECT_FALSE(fs::exists(folder_ + "/CRVRESTORE.TMP"));
}

// Regression: a restore replaced the data files another user had open, whose later
// writes then went into the replaced files and were lost.
TEST_F(FolderBackupTest, ARestoreWaitsUntilNoOneElseHasTheFolderOpenAndSaysWho) {
  BackupMedium medium = Medium(Folder("backup"));
  BackupRun run;
  ASSERT_EQ(BackUpFolderTables(AllRows(), medium, run), 0);
  CloseAllDataFiles();
  SetDataDirectory(folder_.c_str());

  // Another session: its mark in the folder, locked, and the notes table open.
  const std::string markPath = folder_ + "/CRVINUSE.otherhost.4242";
  const int mark = ::open(markPath.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(mark, 0);
  ASSERT_EQ(::flock(mark, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(::write(mark, "MARY", 4), 4);
  // A session that ended without taking its mark away is nobody.
  const std::string staleMark = folder_ + "/CRVINUSE.gonehost.17";
  { std::ofstream(staleMark) << "PAUL"; }
  uint8_t block[kPositionBlockBytes] = {};
  char key[256] = {};
  std::snprintf(key, sizeof key, "%s", MainFileTable()[kNoteFile].path);
  char owner[1] = {};
  uint32_t length = 0;
  ASSERT_EQ(CallRecordManager(rm::kOpen, block, owner, &length, key, rm::kOpenNormal), 0);

  boxes_.clear();
  BackupRun restore;
  EXPECT_EQ(RestoreFolderTables(AllRows(), medium, false, restore), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("MARY"), std::string::npos) << boxes_[0].text;
  EXPECT_EQ(boxes_[0].text.find("PAUL"), std::string::npos) << boxes_[0].text;
  EXPECT_NE(boxes_[0].text.find(GetText(GetFixedDisplayText(kNoteFile))), std::string::npos) << boxes_[0].text;
  EXPECT_FALSE(fs::exists(staleMark)) << "a leftover mark is cleared";
  EXPECT_EQ(ChangedFiles(), "");

  // Once the other session has let go, the restore runs.
  length = 0;
  CallRecordManager(rm::kClose, block, nullptr, &length, key, 0);
  ::close(mark);
  boxes_.clear();
  BackupRun again;
  EXPECT_EQ(RestoreFolderTables(AllRows(), medium, false, again), 0)
      << (boxes_.empty() ? "" : boxes_.back().text);
  fs::remove(markPath);
}

}  // namespace

namespace {

// The index of a backup set is written last and names the set's files with their
// checksums, the files of the set before staying aside until it stands: a backup
// cut anywhere leaves the directory's earlier set restorable (or the new one, once
// its index is in place), and the next backup there goes through.
TEST_F(FolderBackupTest, ABackupCutAnywhereLeavesTheEarlierSetRestorable) {
  const BackupMedium medium = Medium(Folder("backup"));
  BackupRun first;
  ASSERT_EQ(BackUpFolderTables(AllRows(), medium, first), 0);
  const std::string earlier = Folder("earlier");
  fs::copy(medium.directory, earlier, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  ASSERT_NO_FATAL_FAILURE(AddNotes(7));
  const auto changed = Snapshot();
  const BackupMedium newer = Medium(Folder("newer"));
  BackupRun second;
  ASSERT_EQ(BackUpFolderTables(AllRows(), newer, second), 0);
  int parts = 0;
  for (const auto& item : fs::directory_iterator(newer.directory)) parts += item.path().filename() != "KVZ.SAV";
  ASSERT_GT(parts, 3);

  const int index = parts;  // written after every table file
  // Inside the first table file, between the table files' renames (some new files
  // in place, the old ones aside), inside the index, and on each side of its rename.
  const ReplaceFault cuts[] = {
      {ReplaceStep::kWriting, 100, 0, true},        {ReplaceStep::kRenaming, 0, parts / 2, true},
      {ReplaceStep::kWriting, 40, index, true},     {ReplaceStep::kRenaming, 0, index, true},
      {ReplaceStep::kSyncingFolder, 0, index, true},
  };
  for (const ReplaceFault& cut : cuts) {
    SCOPED_TRACE(CutName(cut));
    // The earlier set in the directory, and the folder as it is now.
    fs::remove_all(medium.directory);
    fs::copy(earlier, medium.directory, fs::copy_options::recursive);
    BackupRun toNewer;
    ASSERT_EQ(RestoreFolderTables(AllRows(), newer, false, toNewer), 0) << LastBox();
    ASSERT_TRUE(Snapshot() == changed);

    ASSERT_EQ(RunCutShort(cut, [&] {
                BackupRun run;
                BackUpFolderTables(AllRows(), medium, run);
              }),
              CutOutcome::kStopped);
    BackupRun restore;
    ASSERT_EQ(RestoreFolderTables(AllRows(), medium, false, restore), 0) << LastBox();
    const bool newSet = cut.file == index && CutAfterRename(cut);
    EXPECT_EQ(Records(kNoteFile).size(), newSet ? 47u : 40u);
    EXPECT_TRUE(Snapshot() == (newSet ? changed : before_));

    // What the cut left is settled by the next backup there.
    if (cut.step != ReplaceStep::kRenaming) continue;
    ASSERT_NO_FATAL_FAILURE(AddNotes(1));
    BackupRun again;
    ASSERT_EQ(BackUpFolderTables(AllRows(), medium, again), 0) << LastBox();
    const auto latest = Snapshot();
    BackupRun back;
    ASSERT_EQ(RestoreFolderTables(AllRows(), medium, false, back), 0) << LastBox();
    EXPECT_TRUE(Snapshot() == latest);
    for (const auto& item : fs::directory_iterator(medium.directory)) {
      const std::string name = item.path().filename().string();
      EXPECT_EQ(name.substr(name.size() - 4), ".SAV") << "left behind: " << name;
    }
  }
}

// A backup cut in a directory of its own has no index: a restore from there is
// refused as incomplete, naming the directory, and nothing is restored.
TEST_F(FolderBackupTest, ABackupCutBeforeItsIndexIsRefusedAsIncomplete) {
  const ReplaceFault cuts[] = {
      {ReplaceStep::kWriting, 100, 0, true},
      {ReplaceStep::kRenaming, 0, 2, true},
      {ReplaceStep::kSyncingFolder, 0, 4, true},
  };
  int round = 0;
  for (const ReplaceFault& cut : cuts) {
    SCOPED_TRACE(CutName(cut));
    const BackupMedium medium = Medium(Folder("cut" + std::to_string(round++)));
    ASSERT_EQ(RunCutShort(cut, [&] {
                BackupRun run;
                BackUpFolderTables(AllRows(), medium, run);
              }),
              CutOutcome::kStopped);
    boxes_.clear();
    BackupRun restore;
    EXPECT_EQ(RestoreFolderTables(AllRows(), medium, false, restore), 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("incomplete"), std::string::npos) << boxes_[0].text;
    EXPECT_NE(boxes_[0].text.find(medium.directory), std::string::npos) << boxes_[0].text;
    EXPECT_EQ(ChangedFiles(), "");
    EXPECT_FALSE(fs::exists(folder_ + "/CRVRESTORE.TMP"));
  }
}

}  // namespace

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

}  // namespace

// Regression: a link another member of the workgroup planted in the backup
// directory had the backup write over (or make) the file it named, and a planted
// leftover's name had that file's permissions opened to everyone. Links at the
// backup's names are refused, named in the message, and what they name stays.
TEST_F(FolderBackupTest, LinksPlantedInTheBackupDirectoryAreRefused) {
  const std::string home = Folder("home");
  const std::string victim = home + "/.vimrc";
  const std::string missing = home + "/.bash_login";
  const struct {
    const char* what;
    const char* name;
    std::string target;
  } links[] = {
      {"a table's file linked to a file of the user's", "KVZN.SAV", victim},
      {"a table's file linked to nothing", "KVZN.SAV", missing},
      {"the index linked to a file of the user's", "KVZ.SAV", victim},
      {"the index linked to nothing", "KVZ.SAV", missing},
  };
  int round = 0;
  for (const auto& link : links) {
    SCOPED_TRACE(link.what);
    { std::ofstream(victim) << "set nocompatible\n"; }
    ::chmod(victim.c_str(), 0600);
    const std::string directory = Folder("backup" + std::to_string(++round));
    const std::string planted = directory + "/" + link.name;
    ASSERT_EQ(::symlink(link.target.c_str(), planted.c_str()), 0);
    boxes_.clear();
    BackupRun run;
    EXPECT_EQ(BackUpFolderTables(AllRows(), Medium(directory), run), 1);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_NE(boxes_.back().text.find(planted + " is a symbolic link"), std::string::npos) << boxes_.back().text;
    EXPECT_TRUE(fs::is_symlink(planted));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "set nocompatible\n");
    EXPECT_FALSE(fs::exists(missing));
  }

  // A leftover of a cut backup is removed; a link of that name goes, and the
  // file it named keeps its permissions.
  const std::string directory = Folder("backup-leftover");
  ASSERT_EQ(::symlink(victim.c_str(), (directory + "/KVZN.SAV.previous").c_str()), 0);
  BackupRun run;
  EXPECT_EQ(BackUpFolderTables(AllRows(), Medium(directory), run), 0) << LastBox();
  EXPECT_EQ(ModeOf(victim), 0600u);
  EXPECT_FALSE(fs::is_symlink(directory + "/KVZN.SAV.previous"));
}

// Regression: an index of gigabytes was read whole and ended the restore with
// std::bad_alloc. An index longer than a set's can be is refused as damaged.
TEST_F(FolderBackupTest, AnIndexLongerThanASetsIsRefusedAsDamaged) {
  BackupMedium medium = Medium(Folder("backup"));
  BackupRun run;
  ASSERT_EQ(BackUpFolderTables(AllRows(), medium, run), 0);
  const std::string index = medium.directory + "/KVZ.SAV";
  fs::permissions(index, fs::perms::owner_write, fs::perm_options::add);
  // Sparse: three gibibytes that take no room on the disk.
  fs::resize_file(index, uint64_t{3} << 30);
  boxes_.clear();
  BackupRun restore;
  int restored = 0;
  const size_t growth =
      heap_peak::GrowthDuring([&] { restored = RestoreFolderTables(AllRows(), medium, false, restore); });
  EXPECT_EQ(restored, 1);
  if (heap_peak::kWatched) EXPECT_LT(growth, size_t{64} << 20) << "the index is not taken whole";
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(LastBox().find(index + " is damaged"), std::string::npos) << LastBox();
  EXPECT_EQ(ChangedFiles(), "");
}
