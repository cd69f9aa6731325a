// Opening document objects on the fixture's desktop: a document opened, its copy
// changed as its program would, and the record holding the change; links, and
// documents that are programs.

#include "oledocs/document_verbs.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <fstream>

#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "data/tests/records_fixture.h"
#include "platform/desktop/tests/recording_handler.h"

namespace {

// Makes documents from files in folder_ and opens them through DoDocumentVerb. The handler records
// the arguments a program would be started with, so a test can play the program's part by changing
// the opened file itself.
class DocumentVerbsTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    if (HasFatalFailure()) return;
    UseProgramModules();
    if (HasFatalFailure()) return;
    std::strcpy(CurrentUserId, "ANN");
  }
  void TearDown() override {
    // Closing comes first so that statuses reported while closing are still caught by the check
    // below.
    CloseAllDocumentObjects();
    EXPECT_TRUE(ReportedStatuses().empty());
    RecordsTest::TearDown();
  }

  // The block only points into name and path, so both must live until MakeDocumentObject returns,
  // as they do here.
  std::unique_ptr<DocumentObject> Make(const std::string& name, const std::string& text,
                                       bool link = false) {
    const std::string path = folder_.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary) << text;
    DocumentCreationBlock block;
    block.description = name.c_str();
    block.fileName = path.c_str();
    block.flags = kMakeFromFile | (link ? kMakeLink : 0);
    return MakeDocumentObject(block);
  }

  QTemporaryDir folder_;
  RecordingHandler handler_;
};

TEST_F(DocumentVerbsTest, ASavedCopyIsStoredInTheRecord) {
  auto object = Make("offer.crvsample", "first draft");
  ASSERT_NE(object, nullptr);
  const int32_t number = object->number;
  // Used again after the save, so the test also relies on the record staying at its position when
  // its content changes.
  const uint32_t position = object->position;
  ASSERT_EQ(DoDocumentVerb(object.get(), kPrimaryVerb), 1);
  ASSERT_NE(object->opened, nullptr);
  EXPECT_TRUE(object->shown);
  const std::string copy = object->opened->path();
  EXPECT_EQ(handler_.Arguments(), std::vector<std::string>{copy});

  // The program saves the copy.
  std::ofstream(copy, std::ios::binary | std::ios::trunc) << "final text, somewhat longer";
  // The write above is finished by now, because its temporary stream closes with its statement.
  // The test does not call SaveDocumentObject itself; the new text must be in the record once the
  // object is closed.
  ASSERT_TRUE(object->opened->TakeSave());
  CloseDocumentObject(std::move(object), true);

  ASSERT_EQ(Open(kDocumentFile), 0);
  ASSERT_EQ(ReadDocumentByNumber(number, 0), 0);
  // The size is read from the head because the save may have changed it, and the object that knew
  // it is gone.
  const uint32_t size = static_cast<uint32_t>(DocumentBuffer()->contentsLength);
  auto stored = OpenDocumentObject("offer", "", 0, number, position, 0, size, true);
  ASSERT_NE(stored, nullptr);
  const std::vector<uint8_t>* contents = ObjectContents(stored->storage->root());
  ASSERT_NE(contents, nullptr);
  EXPECT_EQ(std::string(contents->begin(), contents->end()), "final text, somewhat longer");
  // The head's size is the content's length: the record ends where the file does.
  std::vector<uint8_t> record(100000);
  // Goes in as the room in the buffer and comes back as the bytes read. Leftover bytes behind the
  // content would make it larger than head plus size.
  uint32_t length = static_cast<uint32_t>(record.size());
  ReadRecordChunkAt(kDocumentFile, record.data(), &length, position, 0, Main());
  EXPECT_EQ(length, kDocumentHeadSize + size);
  CloseDocumentObject(std::move(stored), true);
  CloseDataFile(kDocumentFile, Main());
}

TEST_F(DocumentVerbsTest, AnUnchangedSaveLeavesTheRecordAlone) {
  auto object = Make("same.crvsample", "text");
  ASSERT_NE(object, nullptr);
  const uint32_t size = object->contentSize();
  EXPECT_EQ(SaveDocumentObject(*object, {'t', 'e', 'x', 't'}), StorageStatus::kOk);
  EXPECT_EQ(object->contentSize(), size);
  // An equal size alone would not prove much, since writing the same four bytes again keeps it
  // too; the clean storage shows that nothing was written.
  EXPECT_FALSE(object->storage->dirty());
  CloseDocumentObject(std::move(object), true);
}

TEST_F(DocumentVerbsTest, ALinkOpensItsFileAndProgramsAreNotOpened) {
  auto link = Make("plan.crvsample", "plan", true);
  ASSERT_NE(link, nullptr);
  ASSERT_EQ(DoDocumentVerb(link.get(), kPrimaryVerb), 1);
  // Unlike the embedded document above, an opened link does not count as shown.
  EXPECT_FALSE(link->shown);
  EXPECT_EQ(handler_.Arguments(), std::vector<std::string>{link->opened->path()});
  // Drops the link's recorded start, so that Started() below speaks for the second document alone.
  handler_.Forget();
  CloseDocumentObject(std::move(link), true);

  // Storing such a file is allowed; the refusal comes only when it is opened, with result 0, no
  // program started and one message box.
  auto program = Make("setup.desktop", "[Desktop Entry]\nExec=sh\n");
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(DoDocumentVerb(program.get(), kPrimaryVerb), 0);
  EXPECT_FALSE(handler_.Started());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("setup.desktop is a program or a desktop entry"), std::string::npos)
      << boxes_[0].text;
  boxes_.clear();
  CloseDocumentObject(std::move(program), true);
}

}  // namespace
