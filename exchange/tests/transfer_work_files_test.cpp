/*
 * Tests a transfer into a new folder at two levels. The work file is written, rewound and read
 * back, first through the entry encoder and decoder and then as plain bytes. The fixture's tests
 * fill a source folder, call TransferEntriesCallback directly without a command, and answer its
 * dialogs through handlers queued beforehand. The outcome is judged by switching the fixture to
 * the destination and reading its records, which lets one check serve both a plain folder and an
 * unpacked mail package.
 */
#include "exchange/transfer_work_files.h"

#include "core/busy_windows.h"
#include "platform/ui/window_messages.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "exchange/tests/exchange_fixture.h"
#include "exchange/transfer_package.h"
#include "core/tests/progress_cancel.h"

namespace {

using exchange_test::ExchangeTest;

// Sets every byte of the record, numeric fields included, which makes it one unbroken run for the
// encoder.
EntryRecord Filled(uint8_t byte) {
  EntryRecord e;
  std::memset(&e, byte, sizeof e);
  return e;
}

TEST(TransferWorkFileTest, EntryRecordsAreStoredRunLengthEncodedWhenThatIsShorter) {
  std::mt19937 random(11);
  EntryRecord noise;
  auto* bytes = reinterpret_cast<uint8_t*>(&noise);
  // The remainder lies in 0 to 254. A 255 would take a three-byte run of its own, and this record
  // has to be one that encoding cannot shorten, stored at its full size with flag 0.
  for (size_t i = 0; i < sizeof noise; ++i) bytes[i] = static_cast<uint8_t>(random() % 255);  // no 255
  EntryRecord one255 = Filled(' ');
  reinterpret_cast<uint8_t*>(&one255)[100] = 255;
  struct Case {
    const char* what;
    EntryRecord record;
    uint16_t flag;
    size_t stored;
  };
  const Case cases[] = {
      {"full of blanks", Filled(' '), 1, 10 * 3},  // 2,411 blanks: nine runs of 255 and one of 116
      {"no runs", noise, 0, kEntryRecordSize},
      // 100 blanks, the 255 as a run of one, 2,310 blanks in ten runs.
      {"one byte 255", one255, 1, 12 * 3},
  };
  TransferWorkFile file;
  ASSERT_TRUE(file.Create());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> stored = EncodeWorkEntry(c.record);
    ASSERT_EQ(stored.size(), kWorkEntryHeadSize + c.stored);
    // The length counts the body without the head, low byte first: 30 for the blank record is
    // stored as 30, 0. The flag after it is 1 for a run-length encoded body and 0 for one stored
    // as it is.
    EXPECT_EQ(stored[0] | (stored[1] << 8), static_cast<int>(c.stored));
    EXPECT_EQ(stored[2] | (stored[3] << 8), c.flag);
    EXPECT_EQ(stored[4] | stored[5], 0);
    ASSERT_TRUE(file.Write(stored.data(), stored.size()));
  }
  ASSERT_TRUE(file.Rewind());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntryRecord back;
    ASSERT_TRUE(DecodeWorkEntry(file, &back));
    EXPECT_EQ(std::memcmp(&back, &c.record, sizeof back), 0);
  }
  // The three records are used up, so a fourth decode has to report failure instead of handing
  // back a record.
  EntryRecord past;
  EXPECT_FALSE(DecodeWorkEntry(file, &past)) << "the file ends";
}

// The records are 2 to 41 bytes long (record 40 is "40xxx|", 6 bytes) and come to 67,839 bytes in
// all. The uneven lengths keep record borders from falling at regular places. A single read then
// takes everything back, and one byte more must fail.
TEST(TransferWorkFileTest, RecordsCrossTheBufferWhole) {
  TransferWorkFile file;
  ASSERT_TRUE(file.Create());
  std::string written;
  for (int i = 0; i < 3000; ++i) {
    const std::string record = std::to_string(i) + std::string(static_cast<size_t>(i % 37), 'x') + "|";
    ASSERT_TRUE(file.Write(record.data(), record.size()));
    written += record;
  }
  ASSERT_TRUE(file.Rewind());
  std::string back(written.size(), '\0');
  ASSERT_TRUE(file.Read(back.data(), back.size()));
  EXPECT_EQ(back, written);
  char one;
  EXPECT_FALSE(file.Read(&one, 1));
}

// Holds the source data, the transfer run and the check of the result. Fill and ExpectTransferred
// belong together: a record added to one needs its counterpart in the other.
class NewFolderTransferTest : public ExchangeTest {
 protected:
  void Fill() {
    MakeEmpty();
    AddEntry(Entry("E1", 0, '1', "Acme"));
    AddEntry(Entry("E1", 1, '3', "Jones", "Ann"));
    AddEntry(Entry("E2", 0, '2', "Smith", "Bob"));
    // This entry is left out of the request, and its absence from the target shows that unmarked
    // entries stay behind.
    AddEntry(Entry("E3", 0, '1', "Not marked"));
    AddNote("E1", 0, "A note of Acme");
    AddTask("E1", 1, "Call Ann", "MASTER");
    AddAppointment("E2", 0, "Lunch with Bob", "MASTER");
    const CalendarDate date{2021, 3, 4};
    const ClockTime time{10, 20, 30};
    AddDocument("E1", 0, "Big", 30000, &date, &time);  // three chunks
    // The field, its table value and the entry's value are three records tied together by the
    // numbers 12 and 2. The target needs all three for the value to have a meaning there.
    AddField(12, "Region", 0x0000);
    AddTableValue(12, 2, "North");
    AddValue("E1", 0, 12, 2);
  }
  // Runs the transfer as the screen runs it: the options screen, then the summary.
  void Run(const std::string& destination, int temporary) {
    EntryTransferRequest request;
    // E1 is listed twice on purpose: the target must still get one task and one document. Its
    // contact 1 is not listed, yet Jones is expected to arrive with the entry.
    request.entries = {MakeEntryKey("E1", 0), MakeEntryKey("E2", 0), MakeEntryKey("E1", 0)};
    OnDialogs({[&](HWND options) { Press(options, IDOK); }, [&](HWND summary) { Press(summary, IDOK); }});
    boxes_.clear();
    TransferEntriesCallback(nullptr, HWND(), temporary, destination.c_str(), &request);
    EXPECT_TRUE(AllDialogsHandled());
    // Any message box counts as a failure, because a transfer that goes well has nothing to say
    // beyond its two dialogs.
    for (const auto& box : boxes_) ADD_FAILURE() << box.text;
  }
  // What the folder holds, opened as a folder.
  void ExpectTransferred(const std::string& folder) {
    // From here on the reads go to this folder and no longer to the source.
    Use(folder);
    std::set<std::string> entries;
    for (const EntryRecord& e : All<EntryRecord>(kEntryFile))
      entries.insert(exchange_test::Id(e) + "/" + std::to_string(e.key.Contact_Number) + " " + FieldText(e.Last_Name));
    EXPECT_TRUE(entries.count("E1/0 Acme"));
    EXPECT_TRUE(entries.count("E1/1 Jones"));
    EXPECT_TRUE(entries.count("E2/0 Smith"));
    for (const std::string& e : entries) EXPECT_EQ(e.rfind("E3", 0), std::string::npos) << e;
    std::vector<std::string> notes;
    for (const NoteRecord& n : All<NoteRecord>(kNoteFile)) {
      notes.push_back(FieldText(n.text));
      // The note keeps its day and time.
      CalendarDate day{};
      ClockTime time{};
      std::memcpy(&day, &n.noteDateValue, sizeof day);
      std::memcpy(&time, &n.noteTimeValue, sizeof time);
      if (FieldText(n.text) == "A note of Acme") {
        EXPECT_EQ(CompareDates(day, CalendarDate{2021, 1, 2}), 0) << day.year << "-" << day.month << "-" << day.day;
        // 9:08:07 is 32,400 + 480 + 7 = 32,887 seconds; one number compares all three parts at
        // once.
        EXPECT_EQ(time.hour * 3600 + time.minute * 60 + time.second, 9 * 3600 + 8 * 60 + 7);
      }
    }
    EXPECT_NE(std::find(notes.begin(), notes.end(), "A note of Acme"), notes.end());
    EXPECT_EQ(All<TaskRecord>(kTaskFile).size(), 1u);
    EXPECT_EQ(All<AppointmentRecord>(kAppointmentFile).size(), 1u);
    // The document arrives as one record with all of its contents.
    int32_t documents = 0, length = 0;
    // Only the head of each document is read, which is enough for the title, the length and the
    // stamps. Counting the records titled "Big" shows that the chunks did not arrive as separate
    // documents.
    for (const DocumentRecord& d : All<DocumentRecord>(kDocumentFile, kDocumentHeadSize)) {
      if (FieldText(d.title) != "Big") continue;
      ++documents;
      length = d.contentsLength;
      // Fault guarded: the document arrived with an empty date and time.
      const CalendarDate day = UnpackStoredDate(d.documentDate);
      const ClockTime time = UnpackStoredTime(d.documentTime);
      EXPECT_EQ(CompareDates(day, CalendarDate{2021, 3, 4}), 0) << day.year << "-" << day.month << "-" << day.day;
      // Compared to the minute, 10:20 being 620; the 30 seconds given in Fill are not checked.
      EXPECT_EQ(time.hour * 60 + time.minute, 10 * 60 + 20);
    }
    EXPECT_EQ(documents, 1);
    EXPECT_EQ(length, 30000);
    bool region = false, north = false;
    for (const DefinitionRecord& d : All<DefinitionRecord>(kDefinitionFile)) {
      region = region || (d.kind == kFieldDefinition && FieldText(d.name) == "Region");
      north = north || (d.kind == kTableValueDefinition && FieldText(d.name) == "North");
    }
    EXPECT_TRUE(region && north);
    int values = 0;
    for (const FieldValueRecord& v : All<FieldValueRecord>(kFieldValueFile))
      if (v.fieldNumber == 12 && v.subNumber == 2 && FieldText(v.entry.IDentification) == "E1") ++values;
    EXPECT_EQ(values, 1);
  }
};

TEST_F(NewFolderTransferTest, AnEmptyDirectoryBecomesAFolderWithTheEntries) {
  Fill();
  const std::string target = Folder("fresh");
  Run(target + "/", 0);
  ExpectTransferred(target);
}

// The work files are written and loaded under a progress dialog; its Cancel stops
// the transfer before any entry reaches the new folder.
TEST_F(NewFolderTransferTest, ACancelInTheProgressStopsTheTransfer) {
  Fill();
  SetProgressPause([](int) {});
  bool progressShown = false;
  // Has to be armed before the callback runs, since the call returns only when the transfer is
  // over.
  core_test::CancelProgressWhenShown(&progressShown);
  const std::string target = Folder("cancelled");
  EntryTransferRequest request;
  request.entries = {MakeEntryKey("E1", 0), MakeEntryKey("E2", 0)};
  OnDialogs({[&](HWND options) { Press(options, IDOK); }, [&](HWND summary) { Press(summary, IDOK); }});
  TransferEntriesCallback(nullptr, HWND(), 0, (target + "/").c_str(), &request);
  SetProgressPause(nullptr);
  // Without this the test would also pass if no progress dialog had ever appeared to be cancelled.
  EXPECT_TRUE(progressShown);
  EXPECT_FALSE(GetProgressWindow()) << "the progress dialog goes";
  Use(target);
  EXPECT_TRUE(All<EntryRecord>(kEntryFile).empty());
}

TEST_F(NewFolderTransferTest, ADirectoryWithOtherFilesOfAFolderIsLeftAlone) {
  Fill();
  const std::string target = Folder("partial");
  // A users file alone makes the directory neither empty nor a complete folder. No dialog handlers
  // are queued, as the transfer is expected to give up before its options.
  QFile users(QString::fromStdString(target + "/" + std::string(GetFixedFileName(kUsersFile))));
  ASSERT_TRUE(users.open(QIODevice::WriteOnly));
  users.write("not ours");
  users.close();
  boxes_.clear();
  EntryTransferRequest request;
  request.entries = {MakeEntryKey("E1", 0)};
  TransferEntriesCallback(nullptr, HWND(), 0, (target + "/").c_str(), &request);
  // Still one file: the refusal came before anything was created beside it.
  EXPECT_EQ(QDir(QString::fromStdString(target)).entryList(QDir::Files).size(), 1);
  EXPECT_FALSE(boxes_.empty());
}

TEST_F(NewFolderTransferTest, ByEmailThePackageCarriesTheFolder) {
  Fill();
  std::string package;
  SetTransferMailSeam({[&](HWND, const TransferMail& mail, std::string*) {
    // The package is copied aside: its folder goes when the transfer ends.
    package = Folder("mailbox") + "/TRANSFER.MDE";
    // QFile::copy does not overwrite, so a package left at this path would make the copy fail.
    QFile::remove(QString::fromStdString(package));
    return QFile::copy(QString::fromStdString(mail.attachment), QString::fromStdString(package));
  }});
  std::string temporary;
  ASSERT_TRUE(MakeTransferDirectory(&temporary));
  Run(temporary + "/", 1);
  SetTransferMailSeam({});
  // An empty path means the mail step was never reached, and there would be nothing to unpack.
  ASSERT_FALSE(package.empty());
  UnpackedPackage unpacked;
  std::string error;
  ASSERT_TRUE(UnpackTransferPackage(package, kUnpackLimit, &unpacked, &error)) << error;
  ExpectTransferred(unpacked.directory);
  QDir(QString::fromStdString(unpacked.directory)).removeRecursively();
}

}  // namespace
