// The document library's automation objects on a new folder: values written as
// streams and read back (by the objects, and by a compound-file reader of another
// make), the queries over kind-4 records, and the access tests of fetch and open.

#include "oledocs/document_automation.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <string>

#include "data/record_calls.h"
#include "data/tests/records_fixture.h"
#include "folders/access.h"
#include "folders/owner_lists.h"
#include "framework/framework_seams.h"
#include "oledocs/document_insert.h"
#include "oledocs/document_object.h"

namespace {

// An absolute path, so the probe and the real run use the same interpreter whatever the search
// path holds.
constexpr const char* kPython = "/usr/bin/python3";

// Runs each test as user ANN on a folder with the entries ACME and BETA, with security off and all
// rights granted. The seam and the entry source read `rights` and `current` at the moment of each
// call, so a test changes what the library sees just by assigning to these members.
class DocumentAutomationTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so the failure has to be asked
    // for here before going on.
    if (HasFatalFailure()) return;
    std::strcpy(CurrentUserId, "ANN");
    ResetFrameworkSeams();
    // The lambda holds a pointer to this fixture, so TearDown has to reset the seams before the
    // object goes away.
    GetFrameworkSeams().rightsWord = [this](int word) { return rights[word]; };
    SecurityOn = 0;
    ASSERT_EQ(Open(kEntryFile), 0);
    InsertTestEntry("ACME", 0, "Acme");
    InsertTestEntry("BETA", 0, "Beta");
    CloseDataFile(kEntryFile, Main());
    SetDocumentEntrySource([this] { return current; });
    current = MakeEntryKey("ACME", 0);
  }
  void TearDown() override {
    SetDocumentEntrySource({});
    // Objects a test left open hold the documents file; they are closed first so that the count
    // below shows only files that were really not given back.
    CloseAllDocumentObjects();
    EXPECT_EQ(Main()[kDocumentFile].openCount, 0) << "every object gave its files back";
    ResetFrameworkSeams();
    SecurityOn = 0;
    RecordsTest::TearDown();
  }

  // A closed kind-4 record of the type for the entry; its number.
  int32_t MakeRecord(const char* type, const char* name, const char* entry) {
    auto root = CreateDocumentRecord2(type, name, entry, 0);
    // EXPECT with an early return of 0 rather than ASSERT, because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_NE(root, nullptr);
    if (!root) return 0;
    // The number is read before the close and is the handle by which tests find the record again.
    const int32_t number = root->number();
    EXPECT_TRUE(root->CloseDocumentRecord());
    return number;
  }
  // Runs the query to its end and gives the numbers in the order fetched. The query stays started,
  // so the caller still has to call EndQuery.
  std::vector<int32_t> FetchAll(CDocumentRecordQuery& query) {
    std::vector<int32_t> numbers;
    int32_t number = 0;
    while (query.FetchNext(&number)) numbers.push_back(number);
    return numbers;
  }

  // One word per index the seam is asked for, all 16 bits set. Tests clear single bits: in word 0
  // for seeing others' private records, in word 5 for opening documents.
  unsigned rights[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  EntryKey current{};
};

}  // namespace

// Each value is one stream of the documented size; reading gives the value back,
// a missing stream 0, and an array member refuses what is no array.
TEST_F(DocumentAutomationTest, ValuesAreStreamsOfTheirOwnSize) {
  auto root = CreateDocumentRecord("Acme.Settings", "Settings");
  ASSERT_NE(root, nullptr);
  CDocumentRecordStorage* s = root->RootStorage();
  ASSERT_NE(s, nullptr);
  // The plain storage under the typed calls lets the test look at the raw bytes, so a matching
  // pair of wrong writer and reader would not pass unseen.
  Storage* storage = s->GetStorageInterface();
  EXPECT_TRUE(s->WriteStringToStorage("Name", "abc"));
  EXPECT_TRUE(s->WriteStringToStorage("City", QString::fromUtf8("Zürich")));
  EXPECT_TRUE(s->WriteLongToStorage("Count", -7));
  EXPECT_TRUE(s->WriteBoolToStorage("Active", true));
  EXPECT_TRUE(s->WriteDoubleToStorage("Rate", 2.5));
  // Automation dates count days from 30 December 1899 with the time as a fraction. This day is
  // number 46370 and noon adds one half, hence the 46370.5 read back below.
  EXPECT_TRUE(s->WriteDateToStorage("Since", ToAutomationDate({2026, 12, 14}, {12, 0, 0})));
  AutomationVariant longs;
  longs.isArray = true;
  longs.elementType = kAutomationI4;
  // Bounds are the lowest and highest index, both included: 0 to 2 describes three elements.
  longs.bounds = {{0, 2}};
  // Each value is appended as its four bytes in memory, so the data is 12 bytes long, the same as
  // the stream expected below.
  for (int32_t v : {1, 2, 3}) longs.data.insert(longs.data.end(), reinterpret_cast<uint8_t*>(&v),
                                                reinterpret_cast<uint8_t*>(&v) + 4);
  EXPECT_TRUE(s->WriteArrayToStorage("Longs", longs));
  AutomationVariant texts;
  texts.isArray = true;
  texts.elementType = kAutomationText;
  // A lower bound of 1 still means three texts, 1 to 3; the stream holds no trace of the bounds,
  // as its size below shows.
  texts.bounds = {{1, 3}};
  texts.texts = {"ab", "", "c"};
  EXPECT_TRUE(s->WriteArrayToStorage("Texts", texts));
  AutomationVariant single;
  // isArray stays unset here, which is what makes the write fail although the element type and
  // data would suit a long.
  single.elementType = kAutomationI4;
  single.data = {1, 0, 0, 0};
  EXPECT_FALSE(s->WriteArrayToStorage("Single", single)) << "no array";
  EXPECT_EQ(storage->Stream("Single"), nullptr) << "nothing written";

  // Expected stream sizes. Texts are one byte a character plus a zero: "abc" takes 4, "Zürich" 7,
  // where UTF-8 would need 8. A text array uses two bytes a character and a two-byte zero for each
  // text: "ab" 6, the empty text 2, "c" 4, together 12. A truth value takes a full four bytes.
  struct Case {
    const char* stream;
    std::size_t size;
  } sizes[] = {{"Name", 4}, {"City", 7}, {"Count", 4}, {"Active", 4}, {"Rate", 8}, {"Since", 8}, {"Longs", 12},
               {"Texts", 12}};
  for (const Case& c : sizes) {
    const auto* bytes = storage->Stream(c.stream);
    ASSERT_NE(bytes, nullptr) << c.stream;
    EXPECT_EQ(bytes->size(), c.size) << c.stream;
  }
  // The second byte is the ü, a single 0xFC in that code page.
  EXPECT_EQ(storage->Stream("City")->at(1), 0xFC) << "Windows-1252";

  auto sub = s->CreateStorage("Lines");
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->WriteLongToStorage("First", 42));
  EXPECT_TRUE(sub->CloseStorage());
  // Has to be fetched while the record is open, as it is the key for opening it again below.
  const int32_t number = root->number();
  ASSERT_TRUE(root->CloseDocumentRecord());
  // The root storage goes with the record, so the pointers s and storage taken from it earlier
  // must not be used past the close.
  EXPECT_EQ(root->RootStorage(), nullptr);
  EXPECT_FALSE(root->CloseDocumentRecord()) << "closed once";

  // Opened again, the record gives every value back.
  CDocumentRecordQuery query;
  // Opening by number needs no started query; the query object serves here just as the way in.
  auto again = query.OpenDocumentRecord(number);
  ASSERT_NE(again, nullptr);
  CDocumentRecordStorage* r = again->RootStorage();
  EXPECT_EQ(r->ReadStringFromStorage("Name"), "abc");
  EXPECT_EQ(r->ReadStringFromStorage("City"), QString::fromUtf8("Zürich"));
  EXPECT_EQ(r->ReadStringFromStorage("Missing"), "");
  EXPECT_EQ(r->ReadLongFromStorage("Count"), -7);
  EXPECT_EQ(r->ReadLongFromStorage("Missing"), 0);
  EXPECT_TRUE(r->ReadBoolFromStorage("Active"));
  EXPECT_EQ(r->ReadDoubleFromStorage("Rate"), 2.5);
  EXPECT_EQ(r->ReadDateFromStorage("Since"), 46370.5);
  // The array to read into has to bring its element type and bounds along. The data is zeroed
  // first, so equal bytes afterwards can have come only from the stream.
  AutomationVariant readLongs = longs;
  std::fill(readLongs.data.begin(), readLongs.data.end(), 0);
  EXPECT_TRUE(r->ReadArrayFromStorage("Longs", &readLongs));
  EXPECT_EQ(readLongs.data, longs.data);
  AutomationVariant readTexts = texts;
  // Filled with other texts for the same reason; the empty text in the middle must replace "y"
  // too.
  readTexts.texts = {"x", "y", "z"};
  EXPECT_TRUE(r->ReadArrayFromStorage("Texts", &readTexts));
  EXPECT_EQ(readTexts.texts, (std::vector<QString>{"ab", "", "c"}));
  // A missing array stream counts as success and leaves the array as it was, unlike the single
  // values, which become 0 or an empty text.
  AutomationVariant untouched = readTexts;
  EXPECT_TRUE(r->ReadArrayFromStorage("Missing", &untouched));
  EXPECT_EQ(untouched.texts, readTexts.texts);
  // The stream exists this time, so the refusal comes from the target, which is still no array.
  EXPECT_FALSE(r->ReadArrayFromStorage("Longs", &single));
  auto lines = r->OpenStorage("Lines");
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->ReadLongFromStorage("First"), 42);
  EXPECT_EQ(r->OpenStorage("Nothing"), nullptr);
  EXPECT_TRUE(again->CloseDocumentRecord());
}

// Reads stop at the end of a stream: a text without its zero, a text array whose
// last text has no wide zero.
TEST_F(DocumentAutomationTest, ReadsStopAtTheEndOfAStream) {
  auto root = CreateDocumentRecord("Acme.Settings", "Short streams");
  ASSERT_NE(root, nullptr);
  Storage* storage = root->RootStorage()->GetStorageInterface();
  // Written beneath the typed calls, whose own text writer would have added the closing zero.
  ASSERT_EQ(storage->WriteStream("Text", {'a', 'b'}), StorageStatus::kOk);
  // Seven bytes: "a" with its two-byte zero, then "b" as a whole character, then a lone byte. The
  // lone byte is half a character and is dropped, so the second text is "b".
  ASSERT_EQ(storage->WriteStream("Wide", {'a', 0, 0, 0, 'b', 0, 'c'}), StorageStatus::kOk);
  ASSERT_EQ(storage->WriteStream("Odd", {1, 2}), StorageStatus::kOk);
  CDocumentRecordStorage* s = root->RootStorage();
  EXPECT_EQ(s->ReadStringFromStorage("Text"), "ab");
  AutomationVariant texts;
  texts.isArray = true;
  texts.elementType = kAutomationText;
  texts.bounds = {{0, 3}};
  // Four texts are asked for but the stream holds two. The last two keep the values given here,
  // which shows that elements past the end of the stream are left alone.
  texts.texts = {"1", "2", "3", "4"};
  EXPECT_TRUE(s->ReadArrayFromStorage("Wide", &texts));
  EXPECT_EQ(texts.texts, (std::vector<QString>{"a", "b", "3", "4"}));
  // The two bytes are not taken as a partial number, which would have given 513.
  EXPECT_EQ(s->ReadLongFromStorage("Odd"), 0) << "a stream shorter than a long";
  root->CloseDocumentRecord();
}

// A reader of compound files that is not ours finds the streams in the stored
// record with the bytes they should hold.
TEST_F(DocumentAutomationTest, AnotherReaderFindsTheStreamsInTheStoredRecord) {
  QProcess probe;
  probe.start(kPython, {"-c", "import olefile"});
  // Waits without a time limit. A missing interpreter makes the wait fail and a missing module
  // gives a nonzero exit code; both skip the test instead of failing it.
  if (!probe.waitForFinished(-1) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
    GTEST_SKIP() << "python3-olefile is not installed";

  auto root = CreateDocumentRecord("Acme.Settings", "Checked");
  ASSERT_NE(root, nullptr);
  CDocumentRecordStorage* s = root->RootStorage();
  ASSERT_TRUE(s->WriteStringToStorage("Name", "abc"));
  // 258 is 0x0102, so the expected 02010000 also proves the order of the bytes, lowest first.
  ASSERT_TRUE(s->WriteLongToStorage("Count", 258));
  ASSERT_TRUE(s->WriteDoubleToStorage("Rate", 2.5));
  auto sub = s->CreateStorage("Lines");
  // The inner storage is not closed by hand before the record is; Lines/Done must reach the file
  // all the same.
  ASSERT_TRUE(sub && sub->WriteBoolToStorage("Done", true));
  const int32_t number = root->number();
  ASSERT_TRUE(root->CloseDocumentRecord());

  ASSERT_EQ(Open(kDocumentFile), 0);
  // Brings the record into the document buffer, from which the next line takes the length of the
  // content.
  ASSERT_EQ(ReadDocumentByNumber(number, 0), 0);
  const uint32_t size = static_cast<uint32_t>(DocumentBuffer()->contentsLength);
  uint32_t position = 0, length = sizeof position;
  char key[256] = {};
  // Takes no record number, so it speaks of the record read just before. Another read of the
  // documents file in between would give the position of a different one.
  ASSERT_EQ(GetRecordPosition(kDocumentFile, &position, &length, key, 0, Main()), 0);
  std::vector<char> content(size);
  uint32_t done = 0;
  ASSERT_EQ(ReadDocumentContent(0, content.data(), size, &done, position), 0);
  // A short read would leave zeros at the end of the buffer and blame the storage code for a
  // damaged file.
  ASSERT_EQ(done, size);
  CloseDataFile(kDocumentFile, Main());
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/record.cfb";
  // The stream is a temporary that ends with this statement, so the file is flushed and closed
  // before the reader starts.
  std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));

  QProcess reader;
  // Prints each stream as its name and its bytes in hexadecimal. Python counts the script itself
  // as argument 0, so the path arrives as argument 1.
  reader.start(kPython, {"-c",
                         "import olefile, sys\n"
                         "f = olefile.OleFileIO(sys.argv[1])\n"
                         "for name in ['Name', 'Count', 'Rate', 'Lines/Done', 'Display Name']:\n"
                         "    print(name, f.openstream(name).read().hex())\n",
                         QString::fromStdString(path)});
  ASSERT_TRUE(reader.waitForFinished(-1));
  EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  // The double 2.5 is 0x4004000000000000, stored lowest byte first. Display Name is the text given
  // when the record was created, "Checked", with its zero.
  EXPECT_EQ(reader.readAllStandardOutput().toStdString(),
            "Name 61626300\n"
            "Count 02010000\n"
            "Rate 0000000000000440\n"
            "Lines/Done 01000000\n"
            "Display Name 436865636b656400\n");
}

// Queries by entry and by date, with and without a type filter; the end stays the
// end; a query for the current entry without one finds nothing.
TEST_F(DocumentAutomationTest, QueriesFindKindFourRecordsByEntryDateAndType) {
  const int32_t a = MakeRecord("Acme.Settings", "A", "ACME");
  const int32_t b = MakeRecord("Acme.Other", "B", "ACME");
  const int32_t c = MakeRecord("Acme.Settings", "C", "BETA");
  {
    // An OLE document of the entry is no automation record.
    NewDocumentObject document;
    document.description = "Letter";
    document.entryId = "ACME";
    // The same type text as the automation records carry, so it is the kind of record, not the
    // type, that keeps this document out of the results.
    document.kindText = "Acme.Settings";
    auto object = CreateDocumentObject(document);
    ASSERT_NE(object, nullptr);
    // Without the commit there might be no record in the file, and its absence from the queries
    // would prove nothing.
    CommitDocumentObject(*object);
    CloseDocumentObject(std::move(object), true);
  }
  auto query = GetDocumentRecordQuery();
  ASSERT_TRUE(query->StartQuery2("ACME", 0, ""));
  EXPECT_EQ(FetchAll(*query), (std::vector<int32_t>{a, b})) << "every type of the entry";
  // Once the end is reached the query no longer gives the fields of the last record it fetched.
  EXPECT_EQ(query->Description(), "") << "nothing fetched after the end";
  int32_t number = 0;
  EXPECT_FALSE(query->FetchNext(&number));
  EXPECT_FALSE(query->FetchNext(&number)) << "the end stays the end";
  query->EndQuery();

  ASSERT_TRUE(query->StartQuery2("ACME", 0, "Acme.Settings"));
  ASSERT_TRUE(query->FetchNext(&number));
  EXPECT_EQ(number, a);
  EXPECT_EQ(query->Description(), "A");
  EXPECT_EQ(query->ClientID(), "ACME");
  EXPECT_EQ(query->ContactNo(), 0);
  EXPECT_EQ(query->Owner(), "ANN");
  // Day 46000 is 9 December 2025, so this checks for a plausible creation day without fixing the
  // exact one.
  EXPECT_GT(query->date(), 46000);
  EXPECT_FALSE(query->FetchNext(&number));
  query->EndQuery();
  ASSERT_TRUE(query->StartQuery2("ACME", 0, "acme.settings"));
  EXPECT_TRUE(FetchAll(*query).empty()) << "the type is compared exactly";
  query->EndQuery();

  // With the second argument true the query takes records of any date and the 0 and 0 are no
  // limits; with false, as further down, the two dates bound it.
  ASSERT_TRUE(query->StartQuery("Acme.Settings", true, 0, 0, false));
  EXPECT_EQ(FetchAll(*query), (std::vector<int32_t>{a, c})) << "by date, every entry";
  query->EndQuery();
  // Midnight of today, a whole number. Both ends of a range are included, so today to today finds
  // the records made today, while a range ending yesterday finds none.
  const double today = ToAutomationDate(GetTodayDate(), {0, 0, 0});
  ASSERT_TRUE(query->StartQuery("", false, today - 10, today - 1, false));
  EXPECT_TRUE(FetchAll(*query).empty()) << "all made today";
  query->EndQuery();
  // The last argument limits the query to the current entry, which is ACME here, so the record of
  // BETA drops out.
  ASSERT_TRUE(query->StartQuery("", false, today, today, true));
  EXPECT_EQ(FetchAll(*query), (std::vector<int32_t>{a, b})) << "the current entry's";
  query->EndQuery();
  // The entry source reads this member on each call, so from here on there is no current entry.
  // Starting the query still succeeds; it just has nothing to fetch.
  current = EntryKey{};
  ASSERT_TRUE(query->StartQuery("", true, 0, 0, true));
  EXPECT_TRUE(FetchAll(*query).empty()) << "no current entry";
  query->EndQuery();
}

// A record of an entry the user may not see is neither fetched nor opened by
// its number; nor is a record of another kind, or any without the open right.
TEST_F(DocumentAutomationTest, RecordsTheUserMayNotSeeAreNeitherFetchedNorOpened) {
  // Both records are made while BETA is still public and security is off; afterwards the library
  // would refuse the first.
  const int32_t hidden = MakeRecord("Acme.Settings", "Hidden", "BETA");
  const int32_t shown = MakeRecord("Acme.Settings", "Shown", "ACME");
  // BETA becomes private to BOB; ANN may not see others' private records.
  ASSERT_EQ(Open(kEntryFile), 0);
  EntryRecord beta;
  EntryKey key = MakeEntryKey("BETA", 0);
  uint32_t length = kEntryRecordSize;
  ASSERT_EQ(GetRecord(rm::kGetEqual, kEntryFile, &beta, &length, &key, 0, kNoLock, Main()), 0);
  beta.privateFlag = 1;
  CopyTextField(beta.owner, sizeof beta.owner, "BOB");
  ASSERT_EQ(UpdateRecord(kEntryFile, &beta, &length, &key, 0, Main()), 0);
  CloseDataFile(kEntryFile, Main());
  // Clears the one bit and leaves the other rights, so the refusals below come from the entry's
  // privacy and not from a general lack of rights.
  rights[0] = 0xFFFF & ~static_cast<unsigned>(kRightSeesOthersPrivate);
  // Rights are kept in the user record as well as in the seam's words; these are cleared so that
  // nothing there can grant what the test withholds.
  std::memset(UserRecordBuffer.user.rights, 0, sizeof UserRecordBuffer.user.rights);
  // Switched on last, so the preparation above meets no access test.
  SecurityOn = 1;

  CDocumentRecordQuery query;
  ASSERT_TRUE(query.StartQuery("", true, 0, 0, false));
  EXPECT_EQ(FetchAll(query), (std::vector<int32_t>{shown}));
  query.EndQuery();
  EXPECT_EQ(query.OpenDocumentRecord(hidden), nullptr);
  EXPECT_EQ(CreateDocumentRecord2("Acme.Settings", "More", "BETA", 0), nullptr) << "no records for what is hidden";
  EXPECT_EQ(CreateDocumentRecord2("Acme.Settings", "None", "NOBODY", 0), nullptr) << "nor for no entry";
  // The same query object and the same rights open the visible record, which shows that the
  // refusals above are about the entry.
  auto open = query.OpenDocumentRecord(shown);
  ASSERT_NE(open, nullptr);
  open->CloseDocumentRecord();

  {
    NewDocumentObject document;
    document.description = "Letter";
    document.entryId = "ACME";
    auto object = CreateDocumentObject(document);
    ASSERT_NE(object, nullptr);
    // Kept now, because the object is handed over to CloseDocumentObject below and is gone
    // afterwards.
    const int32_t letter = object->number;
    CommitDocumentObject(*object);
    CloseDocumentObject(std::move(object), true);
    EXPECT_EQ(query.OpenDocumentRecord(letter), nullptr) << "an OLE document is no automation record";
  }
  // Bit 0 of word 5 is the right to open documents. The same record opened a moment ago, so this
  // bit alone makes the difference.
  rights[5] &= ~1u;
  EXPECT_EQ(query.OpenDocumentRecord(shown), nullptr) << "without the Documents open right";
}

// Other programs' records: described, typed and named as they ask, for an entry
// that exists or the current one; a private record's owner is the user or a
// group, never someone else, and a user with fixed owners makes none.
TEST_F(DocumentAutomationTest, AClientsRecordTakesItsOwnerByTheRulesOfPrivateRecords) {
  // Makes a request that differs between cases only in entry, private flag, owner and the wish for
  // the current entry; a refused request gives null.
  auto make = [](const char* id, bool privateFlag, const char* owner, bool current = false) {
    ClientDocumentRequest request;
    request.clientId = id;
    request.description = "Client settings, and a description far too long to keep";
    request.secondText = "Acme.Settings";
    request.displayName = "Settings";
    request.owner = owner;
    request.privateFlag = privateFlag;
    request.forCurrentEntry = current;
    return CreateClientDocumentRecord(request);
  };
  struct Stored {
    std::string owner;
    int privateFlag;
    std::string description;
    std::string type;
    std::string entry;
  };
  // Takes over the record, closes it and reads it back from the documents file, so the cases
  // compare what was stored and not what the open object says.
  auto stored = [this](std::unique_ptr<CDocumentRootStorage> root) {
    EXPECT_NE(root, nullptr);
    if (!root) return Stored{};
    const int32_t number = root->number();
    EXPECT_TRUE(root->CloseDocumentRecord());
    EXPECT_EQ(Open(kDocumentFile), 0);
    auto held = std::make_unique<DocumentRecord>();
    DocumentRecord& record = *held;
    int32_t key = number;
    uint32_t length = sizeof record;
    EXPECT_EQ(GetRecord(rm::kGetEqual, kDocumentFile, &record, &length, &key, 0, kNoLock, Main()), 0);
    CloseDataFile(kDocumentFile, Main());
    // The private flag is read from word46 and the type text from the first 40 bytes of unused98,
    // which is in use for these records despite its name.
    return Stored{FieldText(record.owner, sizeof record.owner), int{record.word46},
                  FieldText(record.title, sizeof record.title),
                  FieldText(reinterpret_cast<const char*>(record.unused98), 40),
                  FieldText(record.entry.IDentification, sizeof record.entry.IDentification)};
  };

  // The owner given with a public record is ignored: "somebody" is neither stored nor refused.
  const Stored open = stored(make("BETA", false, "somebody"));
  EXPECT_EQ(open.privateFlag, 0);
  EXPECT_EQ(open.owner, "ANN") << "a public record carries its writer, as every public document";
  EXPECT_EQ(open.description, "Client settings, and a descript") << "31 characters";
  EXPECT_EQ(open.type, "Acme.Settings");
  EXPECT_EQ(open.entry, "BETA");
  // With no entry id the current-entry flag decides. The next case leaves it off and is refused.
  EXPECT_EQ(stored(make("", false, "", true)).entry, "ACME") << "the current entry";
  EXPECT_EQ(make("", false, ""), nullptr) << "no entry named";
  EXPECT_EQ(make("NOBODY", false, ""), nullptr) << "an entry that does not exist";

  const Stored own = stored(make("ACME", true, "ann"));
  EXPECT_EQ(own.owner, "ANN") << "the user's own id in any letter case";
  EXPECT_EQ(own.privateFlag, 1);
  EXPECT_EQ(stored(make("ACME", true, "")).owner, "ANN") << "no owner given: the user";
  EXPECT_EQ(make("ACME", true, "BOB"), nullptr) << "neither a group nor the user";
  UserRecordBuffer.user.rights[0] = kRightFixedOwners;
  EXPECT_EQ(make("ACME", true, ""), nullptr) << "a user with fixed owners makes no private record";
  // The buffer is shared by the whole program and the fixture does not reset it, so the bit is
  // taken back for later tests.
  UserRecordBuffer.user.rights[0] = 0;
}
