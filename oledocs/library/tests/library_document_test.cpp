// Library documents: objects made from files and data in the storage "DYL
// Object Storage" of a file-5 record, read back by another reader, opened as a
// private copy whose changes are kept only when the user says so, and drawn
// into the preview.

#include "oledocs/library/library_document.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <fstream>

#include "data/document_records.h"
#include "oledocs/library/tests/library_fixture.h"
#include "platform/desktop/tests/recording_handler.h"
#include "tasks/document_records.h"

namespace {

using library_test::LibraryTest;
using library_test::kRoot;

constexpr const char* kPython = "/usr/bin/python3";

// Runs against the record files that the base fixture opens, with one root folder already stored
// so that the documents have a parent.
class LibraryDocumentTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so this check keeps Store from
    // writing to files that were not opened.
    if (HasFatalFailure()) return;
    Store(Folder(kRoot, 0, "Root", 0));
  }
  void TearDown() override {
    // The documents go while files 26 and 5 are still open. Their callbacks write to messages_,
    // which is declared after nodes_ and so would be destroyed before them if the vector were not
    // emptied here.
    nodes_.clear();
    LibraryTest::TearDown();
  }

  // A document node as the tree makes it, its messages counted.
  LibraryTreeNode* NewNode(int32_t id) {
    // The node belongs to nodes_. The returned pointer stays valid when the vector grows, because
    // only the owning pointers move and not the nodes.
    auto node = std::make_unique<LibraryTreeNode>();
    node->nodeId = id;
    node->parentId = kRoot;
    node->level = 1;
    node->nodeType = kLibraryDocumentNode;
    node->document = std::make_unique<LibraryDocument>(
        id, [this](int message, LibraryDocument*) { messages_.push_back(message); }, "Public", false, false);
    nodes_.push_back(std::move(node));
    return nodes_.back().get();
  }
  bool RecordExists(int32_t id) {
    // Supplies OK for a box the read may put up when the record is absent. An answer that was not
    // used is cleared afterwards, or it would be taken for the test's next question.
    answers_ = {1};
    const bool exists = ReadDocumentByNumber(id, 0) == 0;
    answers_.clear();
    return exists;
  }
  std::string FileOf(const std::string& name, const std::string& body) {
    const std::string path = files_.path().toStdString() + "/" + name;
    // The temporary stream closes at the end of the statement, so the whole body is in the file
    // before the path is handed out. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << body;
    return path;
  }

  std::vector<std::unique_ptr<LibraryTreeNode>> nodes_;
  std::vector<int> messages_;
  QTemporaryDir files_;
  // The tests count on .crvsample files having a program on this desktop and .unknownkind files
  // having none.
  RecordingHandler desktop_;
};

TEST(FitPreviewRectTest, SmallExtentsAreCentredAndLargeOnesTouchTwoEdges) {
  struct Case {
    int W, H, w, h, margin;
    int left, top, right, bottom;  // edges, right and bottom exclusive
  };
  // Second row: the width limits at 200 / 400 = 0.5, so the height is 100 × 0.5 = 50, centred from
  // 25 to 75, while the sides stay one pixel inside the pane. Last row: the centred edges 75, 40,
  // 125, 60 move outwards by 5 % of their own value to 71.25, 38, 131.25, 63 and lose their
  // fraction.
  const Case cases[] = {
      {200, 100, 50, 20, 0, 75, 40, 125, 60},     // fits: centred at its size
      {200, 100, 400, 100, 0, 1, 25, 199, 75},    // width limits
      {200, 100, 100, 400, 0, 87, 1, 112, 99},    // height limits: 100 × 0.25 = 25 wide
      {200, 100, 50, 20, 10, 71, 38, 131, 63},    // a margin widens by 5 % of each edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " " << c.w << "x" << c.h);
    const QRect r = FitPreviewRect(c.W, c.H, c.w, c.h, c.margin);
    EXPECT_EQ(r.left(), c.left);
    EXPECT_EQ(r.top(), c.top);
    // QRect's right() and bottom() name the last pixel inside, so one is added to compare with the
    // exclusive edges of the table.
    EXPECT_EQ(r.right() + 1, c.right);
    EXPECT_EQ(r.bottom() + 1, c.bottom);
  }
}

TEST(LibraryNamesTest, FileTitles) {
  // With true the text from the last dot on is cut and the first letter becomes a capital, so
  // plan.v2.txt turns into Plan.v2. With false the name stays as it is. Slash and backslash both
  // end the folder part.
  EXPECT_EQ(FileTitleOf("/usr/bin/editor.desktop", true), "Editor");
  EXPECT_EQ(FileTitleOf("C:\\Tools\\wordpad.exe", true), "Wordpad");
  EXPECT_EQ(FileTitleOf("/srv/plan.v2.txt", false), "plan.v2.txt");
  EXPECT_EQ(FileTitleOf("/srv/plan.v2.txt", true), "Plan.v2");
}

TEST_F(LibraryDocumentTest, AFileBecomesAnObjectAnotherReaderFinds) {
  LibraryTreeNode* node = NewNode(2001);
  node->SetName("Price list");
  LibraryDocument& document = *node->document;
  const std::string path = FileOf("prices.crvsample", "apples 3\n");
  // The result 1 stands for an embedded object, the same value CreateLinkFromData gives when it
  // embeds instead of linking.
  ASSERT_EQ(document.CreateFromFile(path), 1);
  EXPECT_TRUE(document.loaded());
  EXPECT_EQ(messages_, std::vector<int>{kLibraryDocumentLoadedMessage});
  EXPECT_EQ(document.sourceFile(), path);
  EXPECT_EQ(document.programPath(), "crv-recorder.desktop");
  ASSERT_TRUE(document.info().has_value());
  EXPECT_EQ(document.classId(), ObjectClassId(document.info()->type));
  EXPECT_EQ(document.createdDate().year, GetTodayDate().year);
  EXPECT_EQ(document.GetDisplayName(), "Price list");
  // The object is let go first, so that the checks below look at the stored record and not at what
  // the document holds in memory.
  document.Release(false, false, true);

  ASSERT_EQ(ReadDocumentByNumber(2001, 0), 0);
  // The unary plus passes a value to the macro, which would otherwise bind a reference to a field
  // inside the record buffer.
  EXPECT_EQ(+DocumentBuffer()->documentType, kLibraryDocument);
  EXPECT_EQ(+DocumentBuffer()->entry.IDentification[0], '\0');

  // olefile reads compound files independently of the library's own code. The probe comes after
  // the record checks, so those still run where Python or olefile is absent and just the rest is
  // skipped. waitForFinished also returns false when the interpreter cannot be started.
  QProcess probe;
  probe.start(kPython, {"-c", "import olefile"});
  if (!probe.waitForFinished(-1) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
    GTEST_SKIP() << "python3-olefile is not installed";
  const uint32_t size = static_cast<uint32_t>(DocumentBuffer()->contentsLength);
  uint32_t position = 0, length = sizeof position;
  char key[256] = {};
  // The call is given no document number: it answers for the record that the read above made
  // current, so no other read of the file may come between them.
  ASSERT_EQ(GetRecordPosition(kDocumentFile, &position, &length, key, 0, Main()), 0);
  std::vector<char> content(size);
  uint32_t done = 0;
  ASSERT_EQ(ReadDocumentContent(0, content.data(), size, &done, position), 0);
  const std::string cfb = files_.path().toStdString() + "/record.cfb";
  // Writes the count that was really read, and closes the file at the end of the statement, before
  // Python opens it.
  std::ofstream(cfb, std::ios::binary).write(content.data(), static_cast<std::streamsize>(done));
  QProcess reader;
  reader.start(kPython, {"-c",
                         "import olefile, sys\n"
                         "f = olefile.OleFileIO(sys.argv[1])\n"
                         "print(f.get_type('DYL Object Storage') == olefile.STGTY_STORAGE)\n"
                         "print(f.openstream('DYL Object Storage/Contents').read().decode())\n"
                         "print(f.openstream('DYL Object Storage/Object Info').read().decode())\n",
                         QString::fromStdString(cfb)});
  ASSERT_TRUE(reader.waitForFinished(-1));
  EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  // print adds a line end of its own to each stream. The contents already end in one, which gives
  // the empty line after "apples 3" and the one at the very end. The link line is empty because
  // the file was embedded.
  EXPECT_EQ(reader.readAllStandardOutput().toStdString(),
            "True\napples 3\n\nname=prices.crvsample\ntype=" + document.info()->type + "\nlink=\n\n");
}

TEST_F(LibraryDocumentTest, DataThatCannotBeLinkedIsEmbeddedOnlyWhenTheUserAgrees) {
  QMimeData text;
  text.setText("call Bob");
  EXPECT_EQ(ClassifyLibraryData(&text), 1);
  LibraryTreeNode* declined = NewNode(2001);
  answers_ = {IDNO};
  // CreateLinkFromData returns 2 when the user declines, 1 when the data is embedded instead and 0
  // when a link is made.
  EXPECT_EQ(declined->document->CreateLinkFromData(&text), 2);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], "This file cannot be linked.");
  EXPECT_FALSE(RecordExists(2001)) << "a declined link left a document behind";

  LibraryTreeNode* embedded = NewNode(2002);
  answers_ = {IDYES};
  EXPECT_EQ(embedded->document->CreateLinkFromData(&text), 1);
  EXPECT_FALSE(embedded->document->linkFlag());
  // The eight characters are stored alone, with no terminating zero.
  EXPECT_EQ(embedded->document->ObjectBytes(), (std::vector<uint8_t>{'c', 'a', 'l', 'l', ' ', 'B', 'o', 'b'}));

  // A file with a program links; one without is no file for the library.
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(FileOf("plan.crvsample", "plan")))});
  EXPECT_EQ(ClassifyLibraryData(&files), 3);
  LibraryTreeNode* linked = NewNode(2003);
  EXPECT_EQ(linked->document->CreateLinkFromData(&files), 0);
  EXPECT_TRUE(linked->document->linkFlag());
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(FileOf("plan.unknownkind", "plan")))});
  EXPECT_EQ(ClassifyLibraryData(&files), -1);
  EXPECT_EQ(ClassifyLibraryData(nullptr), 0);
}

TEST_F(LibraryDocumentTest, AChangeOfTheOpenCopyIsKeptOnlyWhenTheUserSaysSo) {
  LibraryTreeNode* node = NewNode(2001);
  node->SetName("Plan");
  ASSERT_EQ(node->document->CreateFromFile(FileOf("plan.crvsample", "first")), 1);
  // The tree record has to exist as well as the document, because the other user locks it below.
  ASSERT_EQ(InsertLibraryRecord(node), 1);
  LibraryDocument& document = *node->document;
  ASSERT_EQ(document.Open(), 0);
  EXPECT_TRUE(document.running());
  EXPECT_EQ(messages_.back(), kLibraryDocumentOpenedMessage);
  const std::string copy = document.OpenedPath();
  ASSERT_FALSE(copy.empty());

  // Writing to the copy plays the part of the program that has it open. Save then marks the change
  // as pending without storing it in the library.
  std::ofstream(copy, std::ios::binary | std::ios::trunc) << "second";
  document.Save(false);
  EXPECT_TRUE(document.savedNotCommitted());

  // Another user holds the tree record: the confirmed change stays pending.
  LibraryTreeRecord held{};
  const ClassId cls = document.classId();
  // The lock from this read stays until OtherUnlocks, so the close below meets a record it cannot
  // change.
  ASSERT_EQ(OtherReads(2001, &cls, &held), 0);
  // The answers are used in order: Yes to saving the changes, then OK to the box telling that they
  // are kept.
  answers_ = {IDYES, IDOK};
  EXPECT_FALSE(document.CloseWithPrompt());
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[1], "changes to Plan kept");
  EXPECT_TRUE(document.savedNotCommitted());
  OtherUnlocks();

  // With the lock gone the same call needs just the one answer and stores the change that was
  // still pending.
  answers_ = {IDYES};
  EXPECT_TRUE(document.CloseWithPrompt());
  EXPECT_FALSE(document.running());
  document.Release(false, false, true);
  ASSERT_EQ(document.Load(false), 0);
  EXPECT_EQ(document.ObjectBytes(), (std::vector<uint8_t>{'s', 'e', 'c', 'o', 'n', 'd'}));
  document.Release(false, false, true);

  // No drops the change.
  ASSERT_EQ(document.Open(), 0);
  std::ofstream(document.OpenedPath(), std::ios::binary | std::ios::trunc) << "third";
  document.Save(false);
  answers_ = {IDNO};
  EXPECT_TRUE(document.CloseWithPrompt());
  document.Release(false, false, true);
  ASSERT_EQ(document.Load(false), 0);
  EXPECT_EQ(document.ObjectBytes(), (std::vector<uint8_t>{'s', 'e', 'c', 'o', 'n', 'd'}));
  document.Release(false, false, true);

  // Started with nobody to ask: what the program saved is kept, not dropped.
  ASSERT_EQ(document.Open(), 0);
  std::ofstream(document.OpenedPath(), std::ios::binary | std::ios::trunc) << "fourth";
  // Questions from the earlier parts are still in the list and would hide whether this close asks
  // one.
  asked_.clear();
  SetUnattendedMode(UnattendedMode::kOn);
  // Save was not called for this change, so the close has to notice the changed copy by itself.
  EXPECT_TRUE(document.CloseWithPrompt());
  SetUnattendedMode(UnattendedMode::kOff);
  EXPECT_TRUE(asked_.empty());
  ASSERT_EQ(document.Load(false), 0);
  EXPECT_EQ(document.ObjectBytes(), (std::vector<uint8_t>{'f', 'o', 'u', 'r', 't', 'h'}));
}

TEST_F(LibraryDocumentTest, APackagedFileShowsThatItHasNoPreview) {
  LibraryTreeRecord record = Document(2001, kRoot, "Old package");
  record.packageFlag = 1;
  std::strcpy(record.programPath, "C:\\Tools\\wordpad.exe");
  // Built from a record in memory that was never stored, so the type name and the preview have to
  // come from the record's own fields. "Wordpad Document" is the program's file title followed by
  // text 42064.
  LibraryDocument document(record, nullptr);
  EXPECT_TRUE(document.PrepareAfterLoad(false));
  EXPECT_EQ(document.typeName(), "Wordpad Document");
  QImage pane(200, 100, QImage::Format_RGB32);
  pane.fill(Qt::white);
  QPainter painter(&pane);
  EXPECT_EQ(document.DrawPreview(painter, pane.rect(), 0), 1);
  painter.end();
  // The text begins 8 pixels above the middle; nothing is drawn above it.
  bool above = false, below = false;
  // The middle of the 100 rows is 50, and 50 - 8 = 42, so rows 0 to 41 must have stayed white and
  // some later row must not.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (pane.pixel(x, y) != qRgb(255, 255, 255)) (y < 42 ? above : below) = true;
  EXPECT_FALSE(above);
  EXPECT_TRUE(below);
}

}  // namespace
