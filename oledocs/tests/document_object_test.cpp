// Document objects on a new folder: compound files made in records and opened
// again, the display name, loaded objects in the open list, and the files the
// objects keep open.

#include "oledocs/document_object.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <string>

#include "data/record_calls.h"
#include "data/tests/records_fixture.h"

namespace {

// Runs every test as user ANN on a records folder whose entry file holds the entry ACME. The usual
// path is to make an object with Create, write into its storage, commit, close it, and then
// compare the record's head with what the object reported, or open the object again from its
// number, position and size.
class DocumentObjectTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here; otherwise the entry would be inserted on a half-made folder.
    if (HasFatalFailure()) return;
    std::strcpy(CurrentUserId, "ANN");
    InsertTestEntryOpen();
  }
  void TearDown() override {
    // Closes whatever a test left in the open list, for instance after an ASSERT ended it early.
    // It comes before the check below so that a status reported while closing is still seen, and
    // before the base class takes the folder down.
    CloseAllDocumentObjects();
    EXPECT_TRUE(ReportedStatuses().empty());
    RecordsTest::TearDown();
  }

  // Returns void because ASSERT_EQ can only be used in such functions. The entry file is closed
  // again at the end, so that a test can later expect its open count to be 0.
  void InsertTestEntryOpen() {
    ASSERT_EQ(Open(kEntryFile), 0);
    InsertTestEntry("ACME", 0, "Acme");
    CloseDataFile(kEntryFile, Main());
  }

  // The default entry is the one SetUp inserted; an empty text makes a document without an entry.
  std::unique_ptr<DocumentObject> Create(const char* description, const char* entry = "ACME") {
    NewDocumentObject document;
    document.description = description;
    document.kindText = "Text document";
    document.entryId = entry;
    return CreateDocumentObject(document);
  }

  int OpenCount(DataFileNumber file) { return Main()[file].openCount; }
};

TEST_F(DocumentObjectTest, ACompoundFileLivesInItsRecord) {
  auto object = Create("Offer");
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->isNew);
  EXPECT_TRUE(object->holdsLock);
  // Number and position are copied now because closing moves the object away, and both are needed
  // to find the record again.
  const int32_t number = object->number;
  const uint32_t position = object->position;
  ASSERT_EQ(StoreObject(object->storage->root(), {"offer.txt", "text/plain", ""}, {'o', 'k'}),
            StorageStatus::kOk);
  // The display name is kept in a stream of the storage, so it has to be set before the commit to
  // be found in the reopened file. The size is taken after the commit, since that is the length
  // the record's head must show.
  SetDocumentDisplayName(object.get(), "Offer for Acme");
  ASSERT_EQ(CommitDocumentObject(*object), StorageStatus::kOk);
  const uint32_t size = object->contentSize();
  EXPECT_GT(size, 512u);
  CloseDocumentObject(std::move(object), true);
  EXPECT_EQ(OpenCount(kDocumentFile), 0);

  // The record's head describes the compound file its content holds.
  ASSERT_EQ(Open(kDocumentFile), 0);
  ASSERT_EQ(ReadDocumentByNumber(number, 1), 0);
  EXPECT_EQ(static_cast<uint32_t>(DocumentBuffer()->contentsLength), size);
  EXPECT_EQ(DocumentBuffer()->documentType, kOleDocument);
  EXPECT_EQ(int32_t{DocumentBuffer()->documentDateValue.year}, GetTodayDate().year);
  // The description passed here is "Offer", while the name expected below is "Offer for Acme";
  // this shows that the display name comes from the compound file and not from this argument.
  auto again = OpenDocumentObject("Offer", "ACME", 0, number, position, 0, size, true);
  ASSERT_NE(again, nullptr);
  char name[40];
  // The limit leaves out the terminating zero: 39 characters for a buffer of 40.
  GetDocumentDisplayName(again.get(), name, 39);
  EXPECT_STREQ(name, "Offer for Acme");
  EXPECT_EQ(ReadObjectInfo(again->storage->root()), (ObjectInfo{"offer.txt", "text/plain", ""}));
  CloseDocumentObject(std::move(again), true);
  CloseDataFile(kDocumentFile, Main());
}

TEST_F(DocumentObjectTest, DisplayNamesAreBounded) {
  auto object = Create("Names", "");
  ASSERT_NE(object, nullptr);
  char name[8];
  // The fill makes an untouched buffer visible: had the call written an empty name, name[0] would
  // be zero and not 'z'.
  std::memset(name, 'z', sizeof name);
  // No stream: the buffer is left alone.
  GetDocumentDisplayName(object.get(), name, 7);
  EXPECT_EQ(name[0], 'z');
  SetDocumentDisplayName(object.get(), "A rather long name");
  // With a limit of 7 the name is cut to the seven characters "A rathe", and the zero takes the
  // eighth and last byte of the buffer.
  GetDocumentDisplayName(object.get(), name, 7);
  EXPECT_STREQ(name, "A rathe");
  // A stream written without its zero by another program is cut at its end.
  object->storage->root().WriteStream(kDisplayNameStream, {'a', 'b'});
  // The buffer still holds "A rathe" from the call before, so a missing terminator would show up
  // as "abrathe".
  GetDocumentDisplayName(object.get(), name, 7);
  EXPECT_STREQ(name, "ab");
  CloseDocumentObject(std::move(object), true);
}

TEST_F(DocumentObjectTest, LoadedObjectsAreListedUntilClosed) {
  auto stored = Create("Listed");
  ASSERT_NE(stored, nullptr);
  // The third field names the linked file. It is what makes this a link; the embedded object in
  // the first test leaves it empty.
  ASSERT_EQ(StoreLink(stored->storage->root(), {"plan.txt", "text/plain", "/srv/plan.txt"}),
            StorageStatus::kOk);
  ASSERT_EQ(CommitDocumentObject(*stored), StorageStatus::kOk);
  const int32_t number = stored->number;
  const uint32_t position = stored->position;
  const uint32_t size = stored->contentSize();
  CloseDocumentObject(std::move(stored), false);

  EXPECT_EQ(IsDocumentObjectOpen(number), 0);
  // Loads the same document twice, so that two objects with one number are in the list.
  ASSERT_EQ(LoadDocumentObject("ACME", 0, number, position, size, kDrawIcon, 0, "ANN", "Listed"), 1);
  ASSERT_EQ(LoadDocumentObject("ACME", 0, number, position, size, kDrawIcon, 0, "ANN", "Listed"), 1);
  DocumentObject* first = nullptr;
  // The result is a state and not a count: it is 1 although two loads are listed, and becomes 2
  // below once the found object is marked as shown.
  ASSERT_EQ(FindOpenDocumentObject(number, &first), 1);
  EXPECT_EQ(first->objectKind, kLinkObject);
  // Names count up over the run: the second load's number follows the first's.
  const int n = std::stoi(first->temporaryName.substr(3));
  // The number is read from the name instead of being fixed, because earlier tests in the same run
  // may have used some. Building the name again also rejects padding: "OBJ07" would give 7 and
  // then "OBJ7".
  ASSERT_EQ(first->temporaryName, "OBJ" + std::to_string(n));
  EXPECT_EQ(IsDocumentObjectOpen(number), 1);
  first->shown = true;
  EXPECT_EQ(FindOpenDocumentObject(number), 2);

  // An entry's objects close unless they are shown in their program.
  CloseDocumentObjectsOfEntry("acme");
  DocumentObject* left = nullptr;
  // Comparing the pointers proves that the shown object itself survived, and not the other load of
  // the same number.
  ASSERT_EQ(FindOpenDocumentObject(number, &left), 2);
  EXPECT_EQ(left, first);
  // Closing by number also takes the shown object, which closing by entry left in place.
  CloseDocumentObjectByKey(number);
  EXPECT_EQ(IsDocumentObjectOpen(number), 0);
  EXPECT_EQ(OpenCount(kDocumentFile), 0);
  EXPECT_EQ(OpenCount(kEntryFile), 0);
}

TEST_F(DocumentObjectTest, ContentThatIsNoCompoundFileDoesNotOpen) {
  ASSERT_EQ(Open(kDocumentFile), 0);
  // The standard documents are editor documents: text, no compound file.
  ASSERT_EQ(ReadDocumentByNumber(1, 0), 0);
  // GetRecordPosition answers for the record just read, so no other read of the document file may
  // come in between. The length passed with it is 4, the size of the position.
  uint32_t position = 0;
  char key[256] = {};
  uint32_t length = 4;
  ASSERT_EQ(GetRecordPosition(kDocumentFile, &position, &length, key, 0, Main()), 0);
  const uint32_t size = static_cast<uint32_t>(DocumentBuffer()->contentsLength);
  // Starts as kOk so that the expected error can only have been set by the call.
  StorageStatus status = StorageStatus::kOk;
  EXPECT_EQ(OpenDocumentObject("Letter", "", 0, 1, position, 0, size, true, &status), nullptr);
  EXPECT_EQ(status, StorageStatus::kNotCompoundFile);
  // The one open left is the test's own from the top; the failed attempt has given back any it
  // made. It also reports through the status alone, without a message box, unlike the load below.
  EXPECT_EQ(OpenCount(kDocumentFile), 1);
  EXPECT_TRUE(boxes_.empty());

  // Loading it for the list tells the user why it cannot be shown.
  UseProgramModules();
  if (HasFatalFailure()) return;
  EXPECT_EQ(LoadDocumentObject("", 0, 1, position, size, kDrawContent, 0, "ANN", "Letter"), 0);
  EXPECT_EQ(IsDocumentObjectOpen(1), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("storage could not be read or written (error 251)"), std::string::npos)
      << boxes_[0].text;
  boxes_.clear();
  EXPECT_EQ(OpenCount(kDocumentFile), 1);
  CloseDataFile(kDocumentFile, Main());
}

}  // namespace

namespace {

// Adds a folder for source files on disk. The folder is removed when the fixture is destroyed,
// which is after TearDown has closed the objects.
class MadeDocumentTest : public DocumentObjectTest {
 protected:
  std::string MakeFile(const std::string& name, const std::string& text) {
    const std::string path = folder_.filePath(QString::fromStdString(name)).toStdString();
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before its path is handed out.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  QTemporaryDir folder_;
};

TEST_F(MadeDocumentTest, FilesAreEmbeddedOrLinkedIntoNewRecords) {
  const std::string file = MakeFile("minutes.txt", "minutes of the meeting\n");
  for (bool link : {false, true}) {
    DocumentCreationBlock block;
    block.entryId = "ACME";
    block.description = "Minutes";
    block.fileName = file.c_str();
    block.flags = kMakeFromFile | (link ? kMakeLink : 0);
    std::string error;
    auto object = MakeDocumentObject(block, &error);
    ASSERT_NE(object, nullptr) << error;
    EXPECT_EQ(object->objectKind, link ? kLinkObject : kEmbeddedObject);
    EXPECT_FALSE(object->isNew);
    const std::optional<ObjectInfo> info = ReadObjectInfo(object->storage->root());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->IsLink(), link);
    // An embedded object carries the file's bytes, while a link has no contents at all.
    EXPECT_EQ(ObjectContents(object->storage->root()) != nullptr, !link);
    // Regression: the name was kept only in the record, not in the compound file.
    char name[32] = {};
    GetDocumentDisplayName(object.get(), name, sizeof name - 1);
    EXPECT_STREQ(name, "Minutes");

    // No Open is needed here because the object still holds the document file open. The head
    // already has the final length although the test commits nothing: MakeDocumentObject has
    // stored the content itself.
    ASSERT_EQ(ReadDocumentByNumber(object->number, 0), 0);
    EXPECT_EQ(static_cast<uint32_t>(DocumentBuffer()->contentsLength), object->contentSize());
    EXPECT_STREQ(DocumentKindText(*DocumentBuffer()), ObjectTypeName("text/plain").c_str());
    EXPECT_STREQ(DocumentBuffer()->entry.IDentification, "ACME");
    CloseDocumentObject(std::move(object), true);
  }
  EXPECT_EQ(OpenCount(kDocumentFile), 0);
}

// Uses consecutive numbers to detect stray records: if "Before" gets n, "After" must get n + 1. A
// record made by either refused attempt would take that number and push "After" to n + 2.
TEST_F(MadeDocumentTest, ARefusedFileMakesNoRecord) {
  auto before = Create("Before");
  ASSERT_NE(before, nullptr);
  const int32_t number = before->number;
  CloseDocumentObject(std::move(before), true);
  DocumentCreationBlock block;
  // The path is the folder itself, which exists but is not a file.
  const std::string path = folder_.path().toStdString();
  block.fileName = path.c_str();
  block.flags = kMakeFromFile;
  std::string error;
  EXPECT_EQ(MakeDocumentObject(block, &error), nullptr);
  EXPECT_EQ(error, "only a file can become a document");
  block.flags = kMakeTemporary;
  EXPECT_EQ(MakeDocumentObject(block, &error), nullptr);
  auto after = Create("After");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->number, number + 1);
  CloseDocumentObject(std::move(after), true);
  EXPECT_EQ(OpenCount(kDocumentFile), 0);
}

TEST_F(MadeDocumentTest, LibraryStoragesKeepTheirOwnersAndLocks) {
  // With the private flag 0 the owner text is not used, and the record gets the current user ANN.
  // The second storage passes 1, and its owner "bob" is stored as "BOB".
  auto shared = CreateLibraryDocumentStorage("Price list", 0, "ignored", 0);
  ASSERT_NE(shared, nullptr);
  const int32_t sharedNumber = shared->number;
  ASSERT_EQ(shared->storage->root().WriteStream("Prices", {'1', '2'}), StorageStatus::kOk);
  ASSERT_EQ(shared->storage->Commit(), StorageStatus::kOk);
  CloseLibraryDocumentStorage(std::move(shared), true, true);

  auto mine = CreateLibraryDocumentStorage("Notes", 1, "bob", 0);
  ASSERT_NE(mine, nullptr);
  const int32_t privateNumber = mine->number;
  CloseLibraryDocumentStorage(std::move(mine), true, true);

  ASSERT_EQ(Open(kDocumentFile), 0);
  ASSERT_EQ(ReadDocumentByNumber(sharedNumber, 0), 0);
  EXPECT_STREQ(DocumentBuffer()->owner, "ANN");
  EXPECT_EQ(DocumentBuffer()->word46, 0);
  EXPECT_EQ(DocumentBuffer()->documentType, kLibraryDocument);
  EXPECT_STREQ(DocumentKindText(*DocumentBuffer()), kLibraryKindText);
  ASSERT_EQ(ReadDocumentByNumber(privateNumber, 0), 0);
  EXPECT_STREQ(DocumentBuffer()->owner, "BOB");
  EXPECT_EQ(DocumentBuffer()->word46, 1);
  CloseDataFile(kDocumentFile, Main());

  std::unique_ptr<DocumentObject> opened;
  ASSERT_EQ(OpenLibraryDocumentStorage(sharedNumber, true, &opened), 0);
  ASSERT_NE(opened, nullptr);
  ASSERT_NE(opened->storage->root().Stream("Prices"), nullptr);
  // Opening with true took the lock, so the first unlock succeeds and the second finds nothing to
  // give up and returns -1. Locking again sets holdsLock once more.
  EXPECT_EQ(UnlockLibraryDocumentRecord(opened.get()), 0);
  EXPECT_EQ(UnlockLibraryDocumentRecord(opened.get()), -1);
  EXPECT_EQ(LockLibraryDocumentRecord(opened.get()), 0);
  EXPECT_TRUE(opened->holdsLock);
  CloseLibraryDocumentStorage(std::move(opened), false, true);
  EXPECT_EQ(OpenLibraryDocumentStorage(4242, false, &opened), rm::kStatusKeyNotFound);
  boxes_.clear();  // the number that is gone was said so
  EXPECT_EQ(OpenCount(kDocumentFile), 0);
}

}  // namespace
