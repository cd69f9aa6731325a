// Where a transfer may go and what it leaves behind: the open folder is refused
// however it is named, an older folder and a directory the folder directory does
// not know are refused without anything made, the summary file is written only
// where it may be, and the transfer note goes only to entries that were written.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/text_store.h"
#include "exchange/tests/exchange_fixture.h"
#include "exchange/transfer_callbacks.h"
#include "exchange/transfer_state.h"
#include "exchange/transfer_destination.h"
#include "exchange/transfer_summary.h"
#include "framework/framework_seams.h"
#include "printing/list_print_dialogs.h"
#include "folders/tests/old_folder_writer.h"

namespace {

using exchange_test::ExchangeTest;
using exchange_test::Options;

// IsCurrentFolderTarget is asked about several spellings of a_, the open folder. The cases that
// expect 0 are there because a function that answered 1 for everything would otherwise pass.
TEST_F(ExchangeTest, TheOpenFolderIsRefusedAlsoThroughALinkOrDotDot) {
  MakeEmpty();
  AddEntry(Entry("E1", 0, '1', "Acme"));
  // The link lies in another directory than a_ and has another last name, so comparing the path
  // texts alone could not match the two.
  const std::string link = Folder("links") + "/to-a";
  ASSERT_TRUE(QFile::link(QString::fromStdString(a_), QString::fromStdString(link)));
  struct Case {
    std::string path;
    int open;
  };
  // The spelling through b_ goes up one level and down into A, so its expected 1 rests on a_ being
  // a sibling of b_ with exactly that name.
  const Case cases[] = {{a_, 1}, {a_ + "/", 1}, {link, 1}, {b_ + "/../A", 1}, {b_, 0}, {Folder("other"), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsCurrentFolderTarget(c.path.c_str()), c.open);
  }
  // A command that names the open folder through the link, entered under a name of
  // its own, is refused too.
  ASSERT_FALSE(EnterFolderInDirectory(link.c_str(), "Self").empty());
  // The refusal depends on which folder is open when the transfer runs, so a_ is opened again
  // after the directory entry was made.
  Use(a_);
  EXPECT_EQ(Transfer({"E1"}, {}, "Self"), GetText(1373));
  // The refusal has to come before any output, so not even a summary of zero counts may be left.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(summary_)));
}

TEST_F(ExchangeTest, AFolderOfAnOlderGenerationIsRefused) {
  MakeEmpty();
  AddEntry(Entry("E1", 0, '1', "Acme"));
  const std::string old = Folder("old");
  Use(old);
  // The data files are closed before KVZU.CRV is removed and written anew, so that nothing still
  // open goes on working with the replaced file.
  CloseAllDataFiles();
  QFile::remove(QString::fromStdString(old + "/KVZU.CRV"));
  old_folder::OldRecord system(1566);
  system.Word(0, 1).Text(2, "SYSTEM").Long(56, 4711);
  std::string error;
  ASSERT_TRUE(old_folder::WriteOldDataFile(old + "/KVZU.CRV", 1566, false, {{0, 2, true}, {2, 12, false}}, {system},
                                           {}, &error))
      << error;
  Use(a_);
  // The check answers 0 for a folder that can take the transfer and a message number for one that
  // cannot. The two calls after it show that neither a current folder nor one still without users
  // is mistaken for an old one.
  EXPECT_EQ(CheckCompatibleFolder(old.c_str()), 34180);
  EXPECT_EQ(CheckCompatibleFolder(b_.c_str()), 0);
  EXPECT_EQ(CheckCompatibleFolder(Folder("empty").c_str()), 0) << "a folder without users is new";
  ASSERT_FALSE(EnterFolderInDirectory(old.c_str(), "Old").empty());
  Use(a_);
  // Only a part of the text is compared, so the rest of the message may change without breaking
  // the test.
  EXPECT_NE(Transfer({"E1"}, {}, "Old").find("not compatible"), std::string::npos);
  // The old folder is opened once more to look inside it: finding no entry shows that the refusal
  // came before E1 was written, not after.
  Use(old);
  EXPECT_TRUE(All<EntryRecord>(kEntryFile).empty());
}

TEST_F(ExchangeTest, ACommandReachesOnlyFoldersTheDirectoryKnowsAndMakesNothing) {
  MakeEmpty();
  AddEntry(Entry("E1", 0, '1', "Acme"));
  // Two levels of this path do not exist, so a transfer that created its target directory on the
  // way would be noticed.
  const std::string missing = Folder("somewhere") + "/new/folder";
  EXPECT_EQ(Transfer({"E1"}, {}, "", missing), GetText(4472));
  EXPECT_FALSE(QDir(QString::fromStdString(missing)).exists());
  // An unknown name gets the same text as an unknown path.
  EXPECT_EQ(Transfer({"E1"}, {}, "Nobody"), GetText(4472));
  // Known to the directory, but no folder yet: refused, and nothing is made there.
  const std::string bare = Folder("bare");
  ASSERT_FALSE(EnterFolderInDirectory(bare.c_str(), "Bare").empty());
  Use(a_);
  // Transfer answers an empty string on success, so any text at all counts as a refusal here. The
  // wording is left open.
  EXPECT_NE(Transfer({"E1"}, {}, "Bare"), "");
  EXPECT_TRUE(QDir(QString::fromStdString(bare)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  // By path the same folder as by name.
  EXPECT_EQ(Transfer({"E1"}, {}, "", b_ + "/./"), "");
  // The size is asserted first because the next line indexes into the list. The fifth line holds
  // the entry counts with the added ones first, so one company sent gives 1,0,0,0.
  ASSERT_EQ(SummaryLines().size(), 25u);
  EXPECT_EQ(SummaryLines()[4], "1,0,0,0");
}

TEST_F(ExchangeTest, TheSummaryFileIsWrittenOnlyOverARegularFile) {
  MakeEmpty();
  AddEntry(Entry("E1", 0, '1', "Acme"));
  TransferState state;
  state.entries.added = 3;
  std::string error;
  const std::string kept = Folder("out") + "/kept.txt";
  {
    // The inner block ends the life of this QFile, which flushes and closes it before the same
    // file is reached through the link and read back.
    QFile file(QString::fromStdString(kept));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
  }
  const std::string link = Folder("out") + "/link.txt";
  ASSERT_TRUE(QFile::link(QString::fromStdString(kept), QString::fromStdString(link)));
  // The link leads to an ordinary writable file, so a writer that followed it would succeed and
  // replace "keep me". The refusal must therefore come from looking at the link itself.
  EXPECT_FALSE(WriteTransferSummaryFile(link, state, "MASTER", true, &error));
  EXPECT_NE(error, "");
  QFile file(QString::fromStdString(kept));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "keep me");
  error.clear();
  EXPECT_FALSE(WriteTransferSummaryFile(Folder("out"), state, "MASTER", true, &error)) << "a directory";
  // Missing parent directories are a failure; the writer is not expected to create them.
  EXPECT_FALSE(WriteTransferSummaryFile(Folder("out") + "/no/such/dir/s.txt", state, "MASTER", true, &error));
  const std::string plain = Folder("out") + "/plain.txt";
  // A path with dot-dot is accepted as long as it ends at a plain file name. The result is read
  // through the direct path to show that it landed there.
  ASSERT_TRUE(WriteTransferSummaryFile(Folder("out") + "/../out/plain.txt", state, "MASTER", true, &error)) << error;
  QFile written(QString::fromStdString(plain));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // Splitting at the line feed leaves the carriage return on each line, which is why the expected
  // lines below end in \r.
  const QList<QByteArray> lines = written.readAll().split('\n');
  EXPECT_EQ(lines.size(), 26);  // 25 lines and the empty rest after the last line end
  EXPECT_EQ(lines[4], "3,0,0,0\r");
  EXPECT_EQ(lines[16], QByteArray(GetText(kOptionClearText)) + "\r");
  const std::string newTarget = FormatTransferSummary(state, "MASTER", "MASTER", false);
  EXPECT_NE(newTarget.find(GetText(kOptionNotApplicableText)), std::string::npos);
}

TEST_F(ExchangeTest, TheTransferNoteGoesOnlyToEntriesThatWereWritten) {
  MakeEmpty();
  AddEntry(Entry("E1", 0, '1', "Acme"));
  AddEntry(Entry("E2", 0, '1', "Beta"));
  // InB runs this in the other folder, so E2 is already there with the same contents when the
  // transfer starts.
  InB([&] { AddEntry(Entry("E2", 0, '1', "Beta")); });  // the same change: skipped
  Options o;
  o.note = "sent to B";
  ASSERT_EQ(Transfer({"E1", "E2"}, o), "");
  // E1 is counted as added in the first number and E2 as skipped in the third. Without this split
  // the check of the notes below would prove nothing.
  ASSERT_EQ(SummaryLines()[4], "1,0,1,0");
  std::vector<std::string> noted;
  for (const NoteRecord& n : All<NoteRecord>(kNoteFile))
    if (FieldText(n.text).find("sent to B") != std::string::npos) noted.push_back(FieldText(n.entry.IDentification));
  // Comparing the whole list also catches a second note on E1, not just a stray one on E2.
  EXPECT_EQ(noted, std::vector<std::string>{"E1"});
}

TEST_F(ExchangeTest, TheSummaryScreenShowsTheCountsAndPrintsThemNarrowOrWide) {
  TransferState state;
  state.entries.added = 2;
  state.notes.skipped = 5;
  // Only the notes bit is set, so one of the two option controls read below shows the set text and
  // the other the clear text. Swapped controls would be noticed.
  state.tablesMask = kTransferNotes;
  std::vector<std::string> wide, narrow;
  std::string runningUser, options;
  // The handler runs while RunTransferSummaryDialog is still waiting, so it only collects texts
  // into the locals above and ends the screen with IDOK. They are compared after the call has
  // returned.
  OnDialogs({[&](HWND dialog) {
    runningUser = Text(dialog, 103);
    options = Text(dialog, 180) + "/" + Text(dialog, 178);
    wide = SummaryPageLines(dialog, true);
    narrow = SummaryPageLines(dialog, false);
    Press(dialog, IDOK);
  }});
  EXPECT_EQ(RunTransferSummaryDialog(HWND(), state, "CAROL", false), IDOK);
  EXPECT_TRUE(AllDialogsHandled());
  // CAROL is passed to the dialog, yet control 103 must show MASTER: the running user is not taken
  // from that argument.
  EXPECT_EQ(runningUser, "MASTER");
  std::string expected = GetText(kOptionSetText);
  expected += "/";
  expected += GetText(kOptionClearText);
  EXPECT_EQ(options, expected);
  ASSERT_GT(wide.size(), 10u);
  EXPECT_EQ(narrow.size(), wide.size() + 10) << "every row's numbers on a line of their own";
  // A match of rfind at position 0 means the line starts with the word. The entry counts appear in
  // the row labelled Companies.
  const auto row = std::find_if(wide.begin(), wide.end(), [](const std::string& l) { return l.rfind("Companies", 0) == 0; });
  ASSERT_NE(row, wide.end());
  EXPECT_EQ(row->substr(25), "2              0              0              ");
}

TEST_F(ExchangeTest, TheSummaryPrintsItsCountTableAsAnRtfTable) {
  TransferState state;
  state.entries.added = 7;
  const std::string rtf = Folder("out") + "/summary.rtf";
  // The question for a file name is answered by this function instead of a dialog. The setter
  // returns the one it replaces, which is put back after the run so that later tests do not get
  // this answer.
  const RtfFileQuestion previous = SetRtfFileQuestion([&](HWND, int, std::string* path) {
    *path = rtf;
    return true;
  });
  // The two handlers run nested: printing from inside the first opens the print dialog, the second
  // answers it, and only then does the first close the summary.
  OnDialogs({[&](HWND summary) { PrintTransferSummary(summary); Press(summary, IDOK); },
             [&](HWND print) {
               CheckDlgButton(print, 108, 1);
               CheckDlgButton(print, 110, 0);
               Press(print, 108);
               Press(print, IDOK);
             }});
  EXPECT_EQ(RunTransferSummaryDialog(HWND(), state, "MASTER", true), IDOK);
  SetRtfFileQuestion(previous);
  EXPECT_TRUE(AllDialogsHandled());
  QFile file(QString::fromStdString(rtf));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // In RTF \trowd begins a table row, so counting it counts the rows: 1 + 10 = 11. The next check
  // finds the 7 from entries.added as the end of a right-aligned cell.
  EXPECT_EQ(text.count("\\trowd"), 11) << "the heading and ten rows";
  EXPECT_TRUE(text.contains("\\qr 7\\cell")) << text.left(4000).toStdString();
}

}  // namespace

namespace {

// Screen 156: e-mail takes a new private directory; a folder path must hold an
// Address Book or be an empty directory, which becomes the new folder.
TEST_F(ExchangeTest, TheDestinationScreenTakesEmailAnEmptyDirectoryOrAFolder) {
  MakeEmpty();
  auto& installed = GetFrameworkSeams().mailSystemsInstalled;
  // The auto without a reference makes a copy, while installed refers to the seam itself. The copy
  // is what the last line of the test puts back.
  const auto previous = installed;
  installed = [] { return true; };
  const std::string empty = Folder("empty");
  const std::string other = Folder("other-files");
  QFile stray(QString::fromStdString(other + "/notes.txt"));
  // One file that belongs to no Address Book is enough to make this directory neither empty nor a
  // folder.
  ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
  stray.close();
  struct Case {
    const char* what;
    bool email;
    std::string path;
    int result;
  } cases[] = {
      {"e-mail", true, "", 1},
      {"an empty directory", false, empty, 1},
      {"a directory of other files", false, other, 0},
      {"a folder", false, b_, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    OnDialogs({[&](HWND screen) {
      if (c.email) {
        CheckDlgButton(screen, 102, 0);
        CheckDlgButton(screen, 103, 1);
      } else {
        Type(screen, 108, c.path.c_str());
      }
      Press(screen, IDOK);
      // A refused path leaves the screen open, and cancelling it then gives the result 0. An
      // accepted one has already closed it, so the press is skipped.
      if (screen.widget()->isVisible()) Press(screen, IDCANCEL);
    }});
    std::string path;
    int email = 0;
    EXPECT_EQ(RunTransferDestinationDialog(HWND(), &path, nullptr, &email), c.result);
    EXPECT_TRUE(AllDialogsHandled());
    std::string told;
    for (const auto& box : boxes_) told += box.text + "\n";
    if (c.result != 1) EXPECT_NE(told.find(c.path), std::string::npos) << "the refusal names the path: " << told;
    if (c.result != 1) continue;
    EXPECT_EQ(email, c.email ? 1 : 0);
    if (c.email) {
      EXPECT_TRUE(QDir(QString::fromStdString(path)).exists()) << path;
      // The directory made for e-mail is left to the caller, so the test removes it.
      QDir(QString::fromStdString(path)).removeRecursively();
    }
  }
  installed = previous;
}

// A transfer into a new folder or an e-mail package asks its options on screen 161:
// no recording of changes, and of the duplicate options only the stamp.
TEST_F(ExchangeTest, ANewTargetsOptionsComeFromItsOwnScreen) {
  TransferState state;
  state.newTarget = true;
  state.tablesMask = kTransferAllTables;
  // This starts as true so that the later check has something to lose: the screen must not reset
  // an option whose control it disables.
  state.replaceDuplicates = true;
  bool duplicatesLimited = false, noRecording = false;
  OnDialogs({[&](HWND screen) {
               // A handle without a widget means that control 110 is missing from this screen
               // altogether, not merely disabled.
               noRecording = !GetDlgItem(screen, 110).widget();
               Type(screen, 108, "Moved");
               // Control numbers belong to their screen: 104 is the notes box here, whose clearing
               // takes kTransferNotes out of the mask, while 104 on the duplicates screen is the
               // stamp.
               CheckDlgButton(screen, 104, 0);
               Press(screen, 109);
               Press(screen, IDOK);
             },
             [&](HWND duplicates) {  // 163, opened by the button
               duplicatesLimited = !IsWindowEnabled(GetDlgItem(duplicates, 102)) &&
                                   !IsWindowEnabled(GetDlgItem(duplicates, 103)) &&
                                   IsWindowEnabled(GetDlgItem(duplicates, 104));
               CheckDlgButton(duplicates, 104, 1);
               Press(duplicates, IDOK);
             }});
  std::string note, summary;
  ASSERT_TRUE(GetTransferOptions(nullptr, HWND(), state, &note, &summary));
  EXPECT_TRUE(AllDialogsHandled());
  EXPECT_TRUE(noRecording);
  EXPECT_TRUE(duplicatesLimited);
  EXPECT_EQ(note, "Moved");
  EXPECT_EQ(state.tablesMask, kTransferAllTables & ~kTransferNotes);
  EXPECT_TRUE(state.replaceDuplicates) << "kept as it was";
  EXPECT_NE(state.stampTransferredEntries, 0);
}

}  // namespace
