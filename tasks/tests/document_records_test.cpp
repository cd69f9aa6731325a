// The document store on a new folder's documents file (which holds the standard
// documents 1 to 3): heads created, updated and locked, contents moved in pieces,
// lengths changed, and a second connection's lock.

#include "tasks/document_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "addressbook/list/fixture/record_lock_child.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "data/tests/records_fixture.h"
#include "platform/ole/ole_object.h"

namespace {

// Runs each test on a real documents file with the entry file open beside it. The helpers look at
// a record from two sides: its whole length in the file, and its content as the document store
// returns it.
class DocumentRecordsTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    if (HasFatalFailure()) return;
    UseProgramModules();
    if (HasFatalFailure()) return;
    // New documents carry this id as their owner, which a test below checks.
    std::strcpy(CurrentUserId, "ANN");
    for (DataFileNumber file : {kEntryFile, kDocumentFile}) ASSERT_EQ(Open(file), 0);
  }
  void TearDown() override {
    // No operation reported a record-manager failure on the way.
    EXPECT_TRUE(ReportedStatuses().empty());
    // The refresh callback outlives a test unless it is taken out here.
    SetDocumentsWindowRefresh(nullptr);
    for (DataFileNumber file : {kEntryFile, kDocumentFile}) CloseDataFile(file, Main());
    RecordsTest::TearDown();
  }

  // A new OLE document of no entry: its number; its position in *position, held
  // locked by this connection.
  int32_t Create(const char* name, uint32_t* position) {
    NewDocumentRecord document;
    document.name = name;
    document.kindText = "PNG image";
    return CreateDocumentRecord(document, position);
  }

  // Repeatable bytes that differ by seed: seed 7 gives 7, 38, 69 and so on, each cut to eight
  // bits.
  std::vector<uint8_t> Pattern(size_t size, int seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + seed);
    return bytes;
  }

  // The whole record at a position as the record manager holds it.
  uint32_t RecordLength(uint32_t position) {
    // Larger than any record made here, the longest being the head plus 30005 bytes, so the length
    // that comes back is the record's own.
    std::vector<uint8_t> chunk(200000);
    uint32_t length = static_cast<uint32_t>(chunk.size());
    ReadRecordChunkAt(kDocumentFile, chunk.data(), &length, position, 0, Main());
    return length;
  }

  std::vector<uint8_t> ReadContent(uint32_t position, uint64_t offset, uint32_t length,
                                   int* status = nullptr) {
    std::vector<uint8_t> bytes(length);
    uint32_t done = 0;
    const int result = ReadDocumentContent(offset, bytes.data(), length, &done, position);
    if (status != nullptr) *status = result;
    // Cut to the bytes actually delivered, so a short read gives a shorter vector and a failed one
    // that delivers nothing gives an empty one.
    bytes.resize(done);
    return bytes;
  }
};

// 30000 bytes are two full pieces of 12288 and a rest of 5424; an empty transfer has no pieces at
// all.
TEST(DocumentContentPieces, PiecesAreAtMostTwelveKilobytes) {
  struct Case {
    uint32_t length;
    std::vector<uint32_t> pieces;
  };
  const Case cases[] = {{0, {}},
                        {1, {1}},
                        {12288, {12288}},
                        {12289, {12288, 1}},
                        {30000, {12288, 12288, 5424}}};
  for (const Case& c : cases) EXPECT_EQ(DocumentContentPieces(c.length), c.pieces) << c.length;
}

TEST_F(DocumentRecordsTest, ANewRecordTakesTheNextNumberAndStaysLocked) {
  const CalendarDate date{2025, 3, 9};
  const ClockTime time{10, 30, 0};
  NewDocumentRecord document;
  document.name = "A name longer than thirty-one characters";
  document.kindText = "PNG image";
  document.entryId = "";
  document.date = &date;
  document.time = &time;
  uint32_t first = 0;
  const int32_t number = CreateDocumentRecord(document, &first);
  ASSERT_GT(number, 3);  // after the standard documents
  EXPECT_NE(first, 0u);
  uint32_t second = 0;
  EXPECT_EQ(Create("Second", &second), number + 1);

  ASSERT_EQ(ReadDocumentByNumber(number, 0), 0);
  // Refers to the shared document buffer and not to a copy, so another read in this test would
  // change what it shows.
  const DocumentRecord& stored = *DocumentBuffer();
  // The title keeps 31 characters of the longer name.
  EXPECT_STREQ(stored.title, "A name longer than thirty-one c");
  // A shared document carries its writer's id, as every shared record does.
  EXPECT_STREQ(stored.owner, "ANN");
  EXPECT_EQ(stored.word46, 0);
  EXPECT_EQ(stored.documentType, kOleDocument);
  EXPECT_EQ(int32_t{stored.contentsLength}, 0);
  EXPECT_STREQ(DocumentKindText(*DocumentBuffer()), "PNG image");
  EXPECT_EQ(int32_t{stored.documentDateValue.day}, 9);
  EXPECT_EQ(int32_t{stored.documentTimeValue.minute}, 30);
  // A new document consists of its head alone until content is written.
  EXPECT_EQ(RecordLength(first), kDocumentHeadSize);

  // Another connection finds the new record held.
  record_lock_test::RecordLockHolder other(Main()[kDocumentFile].path, static_cast<int32_t>(first));
  // The holder tries to lock the same position and must fail, because creating the record left it
  // locked by this connection.
  EXPECT_FALSE(other.Held());
  EXPECT_EQ(other.error(), "error lock 84");
}

TEST_F(DocumentRecordsTest, ContentGoesInPiecesAndComesBack) {
  // Exactly one piece, one byte more than a piece, and two pieces with a rest.
  for (uint32_t size : {12288u, 12289u, 30000u}) {
    uint32_t position = 0;
    ASSERT_NE(Create("Content", &position), 0);
    const std::vector<uint8_t> content = Pattern(size, static_cast<int>(size));
    uint32_t written = 0;
    ASSERT_EQ(WriteDocumentContent(0, content.data(), size, &written, position), 0);
    EXPECT_EQ(written, size);
    EXPECT_EQ(RecordLength(position), kDocumentHeadSize + size);
    EXPECT_EQ(ReadContent(position, 0, size), content) << size;
    // Past the end is no failure: what there was comes back.
    int status = -1;
    // Asks for 100 bytes starting 10 before the end and gets those 10.
    EXPECT_EQ(ReadContent(position, size - 10, 100, &status),
              std::vector<uint8_t>(content.end() - 10, content.end()));
    EXPECT_EQ(status, 0);
    // Starting past the end is also a success, with nothing returned.
    EXPECT_TRUE(ReadContent(position, size + 50, 10, &status).empty());
    EXPECT_EQ(status, 0);
  }
}

// The calls take the new length, then the present one, then the record's position. The steps build
// on each other, so each second argument is the length the step before left behind.
TEST_F(DocumentRecordsTest, ContentLengthChanges) {
  uint32_t position = 0;
  ASSERT_NE(Create("Length", &position), 0);
  const std::vector<uint8_t> content = Pattern(20000, 7);
  ASSERT_EQ(WriteDocumentContent(0, content.data(), 20000, nullptr, position), 0);

  // To its own length: nothing happens.
  EXPECT_EQ(SetDocumentContentLength(20000, 20000, position), 0);
  EXPECT_EQ(ReadContent(position, 0, 20000), content);
  // Shorter keeps what lies before the cut.
  ASSERT_EQ(SetDocumentContentLength(5, 20000, position), 0);
  EXPECT_EQ(RecordLength(position), kDocumentHeadSize + 5);
  // Asking for 100 bytes shows that nothing is left behind the cut.
  EXPECT_EQ(ReadContent(position, 0, 100), std::vector<uint8_t>(content.begin(), content.begin() + 5));
  // Longer adds zeros, in more than one piece.
  ASSERT_EQ(SetDocumentContentLength(30005, 5, position), 0);
  std::vector<uint8_t> grown(content.begin(), content.begin() + 5);
  grown.resize(30005, 0);
  // Asks for more than the new length, so surplus bytes would show as well.
  EXPECT_EQ(ReadContent(position, 0, 40000), grown);
  // To 0: cut right after the head, which stays whole.
  ASSERT_EQ(SetDocumentContentLength(0, 30005, position), 0);
  EXPECT_EQ(RecordLength(position), kDocumentHeadSize);
  ASSERT_EQ(ReadDocumentByNumber(DocumentBuffer()->documentNumber, 0), 0);
  EXPECT_STREQ(DocumentBuffer()->title, "Length");
  // And from nothing again.
  ASSERT_EQ(SetDocumentContentLength(3, 0, position), 0);
  EXPECT_EQ(ReadContent(position, 0, 10), std::vector<uint8_t>(3, 0));
}

// Offsets near the largest content must not wrap around to the record's start.
TEST_F(DocumentRecordsTest, TransfersBeyondTheLargestContentAreRefused) {
  uint32_t position = 0;
  ASSERT_NE(Create("Bounds", &position), 0);
  const std::vector<uint8_t> content = Pattern(64, 1);
  ASSERT_EQ(WriteDocumentContent(0, content.data(), 64, nullptr, position), 0);
  const std::vector<uint8_t> other(64, 0xEE);
  struct Case {
    uint64_t offset;
    uint32_t length;
  };
  // The first case starts 10 bytes below the limit and would run 54 past it. The last has an
  // offset that does not fit in 32 bits at all.
  const Case cases[] = {{kLargestDocumentContent - 10, 64},
                        {0xFFFFFFFFu - kDocumentHeadSize + 1, 16},  // offset + 178 wraps to 0
                        {0xFFFFFFF0u, 0x20},                        // offset + length wraps
                        {uint64_t{1} << 40, 1}};
  for (const Case& c : cases) {
    // Starts at a value no call should leave, so the check below proves that a refused transfer
    // sets the count to 0.
    uint32_t done = 99;
    EXPECT_EQ(WriteDocumentContent(c.offset, other.data(), c.length, &done, position),
              rm::kStatusInvalidRecordLength) << c.offset;
    EXPECT_EQ(done, 0u);
    std::vector<uint8_t> into(c.length);
    EXPECT_EQ(ReadDocumentContent(c.offset, into.data(), c.length, &done, position),
              rm::kStatusInvalidRecordLength);
  }
  // One byte over the limit is already refused.
  EXPECT_EQ(SetDocumentContentLength(kLargestDocumentContent + 1, 64, position),
            rm::kStatusInvalidRecordLength);
  // After all the refusals the first 64 bytes and the record's length are as before, so nothing
  // reached the start of the record or its end.
  EXPECT_EQ(ReadContent(position, 0, 64), content);
  EXPECT_EQ(RecordLength(position), kDocumentHeadSize + 64);
}

TEST_F(DocumentRecordsTest, HeadsAreUpdatedAndLengthsStored) {
  uint32_t position = 0;
  const int32_t number = Create("Head", &position);
  ASSERT_NE(number, 0);
  const std::vector<uint8_t> content = Pattern(100, 3);
  ASSERT_EQ(WriteDocumentContent(0, content.data(), 100, nullptr, position), 0);
  // Static so that the callback can use it without a capture. It outlives the test, hence the
  // clear before use.
  static std::vector<int32_t> refreshed;
  refreshed.clear();
  SetDocumentsWindowRefresh([](int32_t n, const char*, uint16_t, int open) {
    refreshed.push_back(n);
    refreshed.push_back(open);
  });
  EXPECT_EQ(UpdateDocumentRecord(number, "", 0, 1, 1, 100, "Text document", 4, position), number);
  // One call with this document's number and an open flag of 1: the list holds just one pair.
  EXPECT_EQ(refreshed, (std::vector<int32_t>{number, 1}));
  ASSERT_EQ(ReadDocumentByNumber(number, 0), 0);
  EXPECT_EQ(int32_t{DocumentBuffer()->contentsLength}, 100);
  EXPECT_STREQ(DocumentKindText(*DocumentBuffer()), "Text document");
  EXPECT_EQ(DocumentObjectFlags(*DocumentBuffer()), 4);
  EXPECT_STREQ(DocumentBuffer()->title, "Head");
  // The head's rewrite leaves the content alone.
  EXPECT_EQ(ReadContent(position, 0, 100), content);

  // Changes the length noted in the head without cutting the content, so that number is kept apart
  // from the record's real length.
  ASSERT_EQ(StoreDocumentLength(position, 60, 0), 0);
  ASSERT_EQ(ReadDocumentByNumber(number, 0), 0);
  EXPECT_EQ(int32_t{DocumentBuffer()->contentsLength}, 60);
  // A number that no document has gives 0 instead of the number.
  EXPECT_EQ(UpdateDocumentRecord(999, "", 0, 0, 0, 0, nullptr, 0, 0), 0);
}

TEST_F(DocumentRecordsTest, NumbersThatAreGoneAreSaidSo) {
  // Number 0 is accepted without a search and without a message.
  EXPECT_EQ(ReadDocumentByNumber(0, 1), 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(ReadDocumentByNumber(4242, 0), rm::kStatusKeyNotFound);
  // A missing number both returns the status and tells the user, in exactly one message box.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("no longer exists"), std::string::npos) << boxes_[0].text;

  uint32_t position = 0;
  const int32_t number = Create("Gone", &position);
  // Discarding works by position, and afterwards the number is no longer found.
  ASSERT_EQ(DiscardDocumentRecord(position), 0);
  EXPECT_EQ(ReadDocumentByNumber(number, 0), rm::kStatusKeyNotFound);
}

TEST_F(DocumentRecordsTest, OperationsPutBackTheCallersPlace) {
  // A walk over key 1 stands on the first standard document.
  DocumentRecord* buffer = DocumentBuffer();
  char key[256] = {};
  uint32_t length = kDocumentRecordSize;
  ASSERT_EQ(GetVariableRecord(rm::kGetFirst, kDocumentFile, buffer, &length, key, 1, kNoLock, Main()), 0);
  // The position of the caller's walk, compared again after the operations below.
  uint32_t walking = 0;
  length = 4;
  ASSERT_EQ(GetRecordPosition(kDocumentFile, &walking, &length, key, 1, Main()), 0);

  uint32_t position = 0;
  // Creating, writing and cutting all work on another record of the same file, and each has to
  // return to the walk's record afterwards.
  ASSERT_NE(Create("Elsewhere", &position), 0);
  const std::vector<uint8_t> content = Pattern(50, 9);
  ASSERT_EQ(WriteDocumentContent(0, content.data(), 50, nullptr, position), 0);
  ASSERT_EQ(SetDocumentContentLength(10, 50, position), 0);

  uint32_t now = 0;
  length = 4;
  ASSERT_EQ(GetRecordPosition(kDocumentFile, &now, &length, key, 1, Main()), 0);
  EXPECT_EQ(now, walking);
  // The key must be restored along with the record, or the caller's next step would follow a
  // different order.
  EXPECT_EQ(Main()[kDocumentFile].currentKeyNumber, 1);
}

// A compound file kept in a record that another connection holds: the storage
// layer hears "access denied", not a general failure, and nothing is written.
TEST_F(DocumentRecordsTest, AnotherConnectionsLockDeniesAccess) {
  uint32_t position = 0;
  const int32_t number = Create("Held", &position);
  ASSERT_NE(number, 0);
  // Presents the record's content to the storage layer as a file of bytes, starting empty.
  DocumentContentBytes bytes(position, 0);
  StorageStatus status;
  auto file = StorageFile::Create(bytes, StorageMode::kTransacted, &status);
  ASSERT_EQ(status, StorageStatus::kOk);
  ASSERT_EQ(StoreObject(file->root(), {"a.txt", "text/plain", ""}, {'h', 'i'}), StorageStatus::kOk);
  ASSERT_EQ(file->Commit(), StorageStatus::kOk);
  const uint32_t committed = static_cast<uint32_t>(bytes.Size());
  // The head has to carry the committed size, since a reader takes the content's length from
  // there.
  ASSERT_EQ(StoreDocumentLength(position, committed, 1), 0);
  // Creation left the record locked, and the other connection could not take it without this.
  ASSERT_EQ(UnlockDocumentRecord(position), 0);

  {
    // Holds the lock until the end of this block; leaving the block releases it.
    record_lock_test::RecordLockHolder other(Main()[kDocumentFile].path, static_cast<int32_t>(position));
    ASSERT_TRUE(other.Held()) << other.error();
    EXPECT_EQ(LockDocumentRecord(number, 0), rm::kStatusRecordLocked);
    EXPECT_EQ(DocumentStatusToStorage(rm::kStatusRecordLocked), StorageStatus::kAccessDenied);
    // Succeeds despite the lock, because a transacted storage keeps the change to itself until
    // Commit.
    ASSERT_EQ(file->root().WriteStream("Display Name", {'x', 0}), StorageStatus::kOk);
    EXPECT_EQ(file->Commit(), StorageStatus::kAccessDenied);
    uint8_t byte = 1;
    uint32_t done = 0;
    // A direct write to the bytes is refused in the same way as the commit.
    EXPECT_EQ(bytes.WriteAt(0, &byte, 1, &done), StorageStatus::kAccessDenied);
  }
  // Released, the same storage commits, and reads back from the record.
  EXPECT_EQ(LockDocumentRecord(number, 0), 0);
  // The stream written while the record was held is still pending and goes in with this commit; it
  // is not written a second time.
  ASSERT_EQ(file->Commit(), StorageStatus::kOk);
  ASSERT_EQ(StoreDocumentLength(position, static_cast<uint32_t>(bytes.Size()), 0), 0);
  ASSERT_EQ(ReadDocumentByNumber(number, 0), 0);
  // Opened with the length from the head, as a reader coming fresh to the document would.
  DocumentContentBytes stored(position, static_cast<uint32_t>(DocumentBuffer()->contentsLength));
  auto back = StorageFile::Open(stored, StorageMode::kTransacted, &status);
  ASSERT_NE(back, nullptr) << StorageStatusText(status);
  EXPECT_EQ(ReadObjectInfo(back->root()), (ObjectInfo{"a.txt", "text/plain", ""}));
  // Shows that the change refused earlier did reach the record.
  ASSERT_NE(back->root().Stream("Display Name"), nullptr);
  EXPECT_EQ(RecordLength(position), kDocumentHeadSize + stored.Size());
}

}  // namespace
