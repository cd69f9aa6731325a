// Converting folders of the two older generations: old files written here from
// their record layouts, converted, and every current record read back.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "data/creation_parameters.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/note_records.h"
#include "data/record_heads.h"
#include "data/saved_lists.h"
#include "data/task_records.h"
#include "folders/folder_conversion.h"
#include "folders/tests/folders_fixture.h"
#include "folders/tests/old_folder_writer.h"
#include "platform/files/tests/replacement_cuts.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace {

using folders_test::FoldersTest;
using old_folder::OldRecord;
using old_folder::Segment;
using old_folder::WriteOldDataFile;
namespace fs = std::filesystem;

// The result ends at the first zero byte or, in a field filled to its last byte, at the width. The
// width is cut to what the record still holds, and an offset past the end gives empty text, so a
// short variable-length record is not read beyond its end. A check for "" therefore also passes
// when the record stops before the field.
std::string TextAt(const std::vector<uint8_t>& record, size_t at, size_t width) {
  if (at >= record.size()) return {};
  width = std::min(width, record.size() - at);
  const char* start = reinterpret_cast<const char*>(record.data() + at);
  return std::string(start, strnlen(start, width));
}

// Number fields can lie at odd offsets, so the bytes are copied rather than read through a cast
// pointer. A record too short for the field gives 0, which looks the same as a stored zero; LongAt
// does likewise with four bytes.
uint16_t WordAt(const std::vector<uint8_t>& record, size_t at) {
  uint16_t value = 0;
  if (at + 2 <= record.size()) std::memcpy(&value, record.data() + at, 2);
  return value;
}

uint32_t LongAt(const std::vector<uint8_t>& record, size_t at) {
  uint32_t value = 0;
  if (at + 4 <= record.size()) std::memcpy(&value, record.data() + at, 4);
  return value;
}

// The stored date {day, month, year} at an offset, as "d.m.y".
std::string StoredDateAt(const std::vector<uint8_t>& record, size_t at) {
  // Bytes 3 and 4 followed by the word 1996 give "3.4.1996", without leading zeros. The day and
  // month are read with no length check, so the record must reach past at + 1.
  return std::to_string(record[at]) + "." + std::to_string(record[at + 1]) + "." + std::to_string(WordAt(record, at + 2));
}

// Fixture for both older generations: a test writes old files into folder_, runs a conversion
// there and reads the result back with CurrentRecords. Converted searches are the exception: they
// go through a writer hook into Searches(), not through a data file.
class ConversionTest : public FoldersTest {
 public:
  void SetUp() override {
    FoldersTest::SetUp();
    folder_ = Folder("old");
    SetConvertedSearchWriter([](const ConvertedSearch& search) {
      Searches().push_back(search);
      return 0;
    });
    // The list is static and outlives a test, so searches left by an earlier one would upset the
    // check that exactly one was converted.
    Searches().clear();
  }

  // The hooks are set back before the base class takes its own part down, so that no later test
  // runs with this fixture's search writer.
  void TearDown() override {
    SetConvertedSearchWriter(nullptr);
    SetFolderPasswordSeam(nullptr);
    FoldersTest::TearDown();
  }

  // Static, so the writer lambda in SetUp can reach the list without capturing the fixture.
  static std::vector<ConvertedSearch>& Searches() {
    static std::vector<ConvertedSearch> searches;
    return searches;
  }

  // Writes an old record-manager file with the record length and key 0, and the
  // records given, in that order.
  void WriteOldFile(const std::string& name, uint16_t recordLength, bool variable, const std::vector<Segment>& key,
                    const std::vector<OldRecord>& records, const std::vector<Segment>& key1 = {}) {
    // A failing ASSERT leaves this helper but not the test that called it; the failure is recorded
    // and the test runs on.
    std::string error;
    ASSERT_TRUE(WriteOldDataFile(folder_ + "/" + name, recordLength, variable, key, records, key1, &error)) << error;
  }

  // Every record of a current file of the folder, as stored.
  std::vector<std::vector<uint8_t>> CurrentRecords(DataFileNumber file) {
    // A file that is missing or can't be opened gives an empty list and no test failure, so
    // callers have to check that the records they need are there. The main file table is shared,
    // hence the closing of all files before it is pointed at the test folder.
    std::vector<std::vector<uint8_t>> records;
    CloseAllDataFiles();
    SetDataDirectory(folder_.c_str());
    FileTable& table = MainFileTable();
    // AFailedRunLeavesTheFolderAsItWas gets its notes file merely by opening it, so opening can
    // create a file. Without this check, reading back would add files to the folder under test.
    if (!fs::exists(table[file].path)) return records;
    // The users file is the one opened here with an owner name; the others get an empty one.
    const char* owner = file == kUsersFile ? GetUsersFileOwnerName() : "";
    if (OpenDataFile(file, rm::kOpenNormal, owner, 0, table, 0) != 0) return records;
    std::vector<uint8_t> buffer(70000);
    uint32_t length = static_cast<uint32_t>(buffer.size());
    char key[256] = {};
    int status = CallRecordManager(rm::kStepFirst, table[file].positionBlock, buffer.data(), &length, key, 0);
    while (status == 0) {
      records.emplace_back(buffer.begin(), buffer.begin() + length);
      // The length goes in as the room in the buffer and comes back as the size of the record.
      // Left as it was, a short record would limit the room for the next one.
      length = static_cast<uint32_t>(buffer.size());
      status = CallRecordManager(rm::kStepNext, table[file].positionBlock, buffer.data(), &length, key, 0);
    }
    CloseDataFile(file, table);
    CloseAllDataFiles();
    return records;
  }

  // The record of a current file whose text at `at` is `text`.
  std::vector<uint8_t> CurrentRecord(DataFileNumber file, size_t at, const std::string& text) {
    // The whole text has to match, up to 200 bytes of it, and the first match wins. Entries that
    // share a name, such as the two called "Doe", need another way to be told apart.
    for (auto& record : CurrentRecords(file))
      if (TextAt(record, at, 200) == text) return record;
    ADD_FAILURE() << "no record of file " << file << " with " << text << " at " << at;
    // Zeros in plenty let the caller's checks at fixed offsets fail one by one instead of reading
    // outside an empty vector.
    return std::vector<uint8_t>(20000, 0);
  }

  // A previous-generation folder with a few records of every kind.
  void WritePreviousFolder() {
    // A key segment gives offset, length and whether the field is a number: {0, 2, true} is the
    // word at 0, {2, 12, false} the text at 2. The values written below are the ones the tests
    // look for, so a change here needs the same change there.
    const std::vector<Segment> usersKey = {{0, 2, true}, {2, 12, false}};
    OldRecord system(1566);
    // The long at 56 is the database number, which AConvertedFolderOpens leaves out in its own
    // users file.
    system.Word(0, 1).Text(2, "SYSTEM").Long(56, 4711);
    OldRecord master(1566);
    master.Word(0, 2).Text(2, "MASTER").Text(14, "Secret").Text(402, "LPT1:").Long(1012, 0x48000000u);
    OldRecord eve(1566);
    eve.Word(0, 2).Text(2, "EVE").Text(14, "apple").Text(724, "COM2:");
    WriteOldFile("KVZU.DAT", 1566, false, usersKey, {system, master, eve});

    // Three definitions for three outcomes: number 5 is kept and has a value in KVZD.DAT, 60013 is
    // dropped, and 60014 is kept under a new name.
    OldRecord field(44), dropped(44), renamed(44);
    field.Word(0, 1).Word(2, 5).Text(12, "Customer since");
    dropped.Word(0, 1).Word(2, 60013).Text(12, "Gone");
    renamed.Word(0, 1).Word(2, 60014).Text(12, "Old e-mail");
    WriteOldFile("KVZX.DAT", 44, false, {{0, 2, true}, {2, 2, true}, {4, 2, true}}, {field, dropped, renamed});

    OldRecord company(1221);
    // The date at 292 and the text at 468 have no field of their own in a current entry; they come
    // back as values of user-defined fields.
    company.Text(0, "1").Text(16, "ACME").Text(32, "Acme Widgets").Date(74, 3, 4, 1996).Time(78, 13, 14, 15)
        .Text(92, "555-0100").Text(136, "12").Text(548, "1 Main St").Text(588, "Acme Widgets Inc")
        .Text(708, "Springfield").Text(828, "12345").Date(292, 1, 2, 1990).Text(468, "Gold customer");
    OldRecord person(1221);
    person.Text(0, "2").Text(16, "DOE").Text(32, "Doe").Text(306, "Jane").Text(348, "Ms.").Text(588, "Doe Consulting");
    OldRecord contact(1221);
    // Kind 3 carries a street at 548 to show that it is left behind, while kind 4 below carries
    // one that has to arrive.
    contact.Text(0, "3").Text(1, "1").Text(16, "ACME").Word(28, 1).Text(32, "Roe").Text(306, "Richard")
        .Text(548, "not moved").Date(296, 0, 0, 0);
    OldRecord alternate(1221);
    // This entry has the same name as the person above, so the test finds it by its number 60000.
    alternate.Text(0, "4").Text(16, "DOE").Word(28, 60000).Text(32, "Doe").Text(306, "not moved")
        .Text(548, "2 Side St");
    WriteOldFile("KVZC.DAT", 1221, false, {{16, 12, false}, {28, 2, true}}, {company, person, contact, alternate});

    OldRecord value(72);
    value.Text(0, "ACME").Word(14, 5).Date(20, 7, 8, 1999).Text(32, "a value");
    WriteOldFile("KVZD.DAT", 72, false, {{0, 12, false}, {14, 2, true}}, {value});

    OldRecord note(38 + 40);
    // The text takes 22 characters and its terminator, so the record is cut to 38 + 23 bytes and
    // the note has a true variable length.
    note.Text(0, "EVE").Text(12, "ACME").Word(26, 3).Date(30, 9, 10, 2001).Time(34, 8, 30, 0)
        .Text(38, "Called about the order");
    WriteOldFile("KVZN.DAT", 38, true, {{12, 12, false}}, {note.Cut(38 + 23)});

    OldRecord task(222);
    // The 17 at offset 44 ties the task to an old entry date. After conversion the task has to
    // carry 3 at 54 and the number of "Converted Date 2" at 64.
    task.Text(0, "EVE").Date(12, 1, 1, 2002).Time(16, 9, 0, 0).Text(20, "DOE").Word(34, 1).Word(44, 17)
        .Text(54, "Send the offer");
    WriteOldFile("KVZH.DAT", 222, false, {{0, 12, false}}, {task});

    OldRecord head(76 + 10), piece(76 + 6), other(76 + 4);
    // The long at 30 joins the pieces of a document and the word at 34 orders them, with piece 0
    // as the head. Pieces 0 and 1 of document 7 give 10 + 6 = 16 bytes of text; document 8 has a
    // piece 1 but no head, so it must vanish.
    head.Text(0, "EVE").Text(12, "ACME").Word(28, 1).Long(30, 7).Word(34, 0).Text(36, "Offer").Word(74, 10)
        .Text(76, "0123456789");
    piece.Word(28, 1).Long(30, 7).Word(34, 1).Word(74, 6).Text(76, "abcdef");
    other.Word(28, 1).Long(30, 8).Word(34, 1).Word(74, 4).Text(76, "lost");
    WriteOldFile("KVZL.DAT", 76, true, {{28, 2, true}, {30, 4, true}, {34, 2, true}}, {head, piece, other});

    OldRecord layout(82 + 2048), more(82 + 2048), search(82 + 2 + 23 + 16 + 23 + 8);
    // The head states the full text length, 2048 + 100 = 2148. The second piece has room for 2048
    // bytes but only 100 of them count, so the conversion has to go by the stated length and not
    // by the record sizes.
    layout.Word(0, 5).Word(2, 1).Word(4, 0).Text(14, "EVE").Text(28, "My layout").Long(66, 2048 + 100)
        .Text(82, std::string(2048, 'x'));
    more.Word(0, 5).Word(2, 1).Word(4, 1).Text(82, std::string(100, 'y'));
    // The word at 82 is the number of criteria, which follow from 84. Each has a head of 23 bytes,
    // with the old field offset first and the size of its values in the last two: 17 is 2 + 7 for
    // "Spring" and 2 + 6 for "Sprin". The second criterion thus starts at 84 + 23 + 17 = 124.
    search.Word(0, 2).Word(2, 1).Word(4, 0).Text(14, "EVE").Text(28, "Springfield").Word(82, 2);
    // City (old 708) from "Spring" to "Springz", then the retired text field.
    // Each value: a 16-bit length and the text with its terminator.
    search.Word(84, 708).Word(84 + 21, 17).Word(84 + 23, 7).Text(84 + 25, "Spring").Word(84 + 32, 6)
        .Text(84 + 34, "Sprin");
    // One value here: 2 + 5 = 7 bytes for "Gold" with its terminator. That ends at 124 + 23 + 7 =
    // 154, the size given to the record above.
    search.Word(124, 468).Word(124 + 21, 7).Word(124 + 23, 5).Text(124 + 25, "Gold");
    WriteOldFile("KVZM.DAT", 82, true, {{0, 2, true}, {2, 2, true}, {4, 2, true}}, {layout, more, search});

    OldRecord appointment(222);
    appointment.Text(0, "EVE").Date(12, 5, 6, 2003).Time(16, 10, 0, 0).Time(20, 10, 45, 0).Time(24, 9, 45, 0)
        .Text(28, "ACME").Text(54, "Visit");
    WriteOldFile("KVZP.DAT", 222, false, {{0, 12, false}}, {appointment});

    OldRecord income(68);
    income.Text(0, "EVE").Word(12, 1).Word(14, 2).Text(16, "Travel").Text(32, "Trains").Long(60, 1234);
    WriteOldFile("KVZA.DAT", 68, false, {{14, 2, true}, {16, 16, false}}, {income});

    OldRecord total(302);
    total.Text(0, "EVE").Word(12, 1).Word(14, 2).Word(16, 3).Text(18, "Travel").Word(34, 2004).Word(36, 5);
    WriteOldFile("KVZE.DAT", 302, false, {{12, 2, true}, {14, 2, true}, {16, 2, true}}, {total});

    OldRecord list(70 + 10), items1(70 + 28), items2(70 + 14);
    list.Word(0, 1).Word(2, 3).Text(14, "EVE").Text(28, "Prospects");
    // An item is 14 bytes, a name of 12 and a word, and the word at 68 counts the items in the
    // record. List 3 is spread over two records with 2 and 1 items, so the converted list must
    // hold 3 in this order.
    items1.Word(0, 2).Word(2, 3).Word(4, 1).Word(68, 2).Text(70, "ACME").Word(82, 0).Text(84, "ACME").Word(96, 1);
    items2.Word(0, 2).Word(2, 3).Word(4, 2).Word(68, 1).Text(70, "DOE").Word(82, 0);
    WriteOldFile("KVZS.DAT", 70, true, {{0, 2, true}, {2, 2, true}, {4, 2, true}}, {list, items1, items2});
  }

  std::string folder_;
};

TEST_F(ConversionTest, APreviousFolderConvertsEveryFileFieldByField) {
  WritePreviousFolder();
  bool converted = false;
  ConvertPreviousFolder(HWND(), folder_.c_str(), true, &converted);
  ASSERT_TRUE(converted);

  // Entries: the groups of fields each kind keeps.
  const auto company = CurrentRecord(kEntryFile, 52, "Acme Widgets");
  EXPECT_EQ(company[8], '1');
  EXPECT_EQ(TextAt(company, 24, 24), "ACME");
  EXPECT_EQ(TextAt(company, 152, 22), "555-0100");
  EXPECT_EQ(TextAt(company, 196, 22), "12");
  EXPECT_EQ(TextAt(company, 822, 80), "1 Main St");
  // The old text at 588 has two targets: 982 for a company and 902 for an individual, as the
  // person below shows.
  EXPECT_EQ(TextAt(company, 982, 80), "Acme Widgets Inc") << "a company's second line is its address 2";
  EXPECT_EQ(TextAt(company, 1222, 80), "Springfield");
  EXPECT_EQ(TextAt(company, 1462, 80), "12345");
  EXPECT_EQ(StoredDateAt(company, 134), "3.4.1996") << "the old change date survives";
  const auto person = CurrentRecord(kEntryFile, 52, "Doe");
  EXPECT_EQ(TextAt(person, 422, 80), "Jane");
  EXPECT_EQ(TextAt(person, 582, 80), "Ms.");
  EXPECT_EQ(TextAt(person, 902, 80), "Doe Consulting") << "an individual's line is the company name";
  const auto contact = CurrentRecord(kEntryFile, 52, "Roe");
  EXPECT_EQ(TextAt(contact, 422, 80), "Richard");
  EXPECT_EQ(TextAt(contact, 822, 80), "") << "kind 3 skips the address group";
  std::vector<uint8_t> alternate;
  // CurrentRecord would stop at the first "Doe", which may be the person, so the entry number
  // decides.
  for (auto& record : CurrentRecords(kEntryFile))
    if (WordAt(record, 48) == 60000) alternate = record;
  ASSERT_FALSE(alternate.empty());
  EXPECT_EQ(TextAt(alternate, 422, 80), "") << "kind 4 keeps only the fields every kind has";
  EXPECT_EQ(TextAt(alternate, 822, 80), "2 Side St");

  // The retired fields became values of user-defined fields made once.
  const auto definitions = CurrentRecords(kDefinitionFile);
  // Maps field names to field numbers, from definition records with 1 at offset 8. The numbers of
  // the new fields are chosen by the conversion, so the checks below look them up instead of
  // fixing them.
  std::map<std::string, uint16_t> fields;
  for (const auto& d : definitions)
    if (WordAt(d, 8) == 1) fields[TextAt(d, 102, 30)] = WordAt(d, 10);
  EXPECT_EQ(fields.count("Gone"), 0u) << "definition 60013 is not converted";
  EXPECT_EQ(fields["Customer since"], 5);
  EXPECT_EQ(fields.count(GetText(98)), 1u) << "definition 60014 takes text 98";
  // These two are asserted before use because operator[] on a missing name would insert it with
  // number 0, and the loop below would then look for values of field 0.
  ASSERT_EQ(fields.count("Converted Date 1"), 1u);
  ASSERT_EQ(fields.count("Converted Text"), 1u);
  // Only the company has a retired date at 292 and a retired text, so one value of each is
  // expected. Counting them also catches values that are missing or written twice, which the
  // checks inside the loop would not.
  int retiredValues = 0;
  for (const auto& v : CurrentRecords(kFieldValueFile)) {
    if (WordAt(v, 26) == fields["Converted Date 1"]) {
      EXPECT_EQ(TextAt(v, 0, 24), "ACME");
      EXPECT_EQ(StoredDateAt(v, 32), "1.2.1990");
      ++retiredValues;
    }
    if (WordAt(v, 26) == fields["Converted Text"]) {
      EXPECT_EQ(TextAt(v, 44, 120), "Gold customer");
      ++retiredValues;
    }
    if (WordAt(v, 26) == 5) EXPECT_EQ(TextAt(v, 44, 120), "a value");
  }
  EXPECT_EQ(retiredValues, 2);

  const auto note = CurrentRecord(kNoteFile, 122, "Called about the order");
  EXPECT_EQ(TextAt(note, 8, 12), "EVE");
  EXPECT_EQ(TextAt(note, 20, 24), "ACME");
  EXPECT_EQ(WordAt(note, 46), 3);
  EXPECT_EQ(StoredDateAt(note, 50), "9.10.2001");

  const auto task = CurrentRecord(kTaskFile, 268, "Send the offer");
  EXPECT_EQ(TextAt(task, 28, 24), "DOE");
  EXPECT_EQ(WordAt(task, 54), 3) << "a task on the old entry date follows the converted field";
  EXPECT_EQ(WordAt(task, 64), fields["Converted Date 2"]);

  const auto documents = CurrentRecords(kDocumentFile);
  ASSERT_EQ(documents.size(), 1u) << "a piece no head claims is not converted";
  EXPECT_EQ(TextAt(documents[0], 54, 32), "Offer");
  // Both pieces must be joined in order from offset 178. Only the first 16 bytes are compared, so
  // whatever may follow the text plays no part.
  EXPECT_EQ(std::string(documents[0].begin() + 178, documents[0].end()).substr(0, 16), "0123456789abcdef");

  const auto layout = CurrentRecord(11, 34, "My layout");
  EXPECT_EQ(TextAt(layout, 20, 12), "EVE");
  // 88 bytes of head and 2148 of text make 2236; the unused rest of the second old piece must not
  // be carried over.
  EXPECT_EQ(layout.size(), 88u + 2048u + 100u) << "the text comes from both pieces";
  ASSERT_EQ(Searches().size(), 1u);
  const ConvertedSearch& search = Searches()[0];
  EXPECT_EQ(search.name, "Springfield");
  EXPECT_EQ(search.owner, "EVE");
  ASSERT_EQ(search.criteria.size(), 2u);
  EXPECT_EQ(search.criteria[0].kind, ConvertedSearchCriterion::kEntryOffset);
  EXPECT_EQ(search.criteria[0].number, 1222) << "the city's old offset moves to the current one";
  EXPECT_EQ(search.criteria[0].values, (std::vector<std::string>{"Spring", "Sprin"}));
  EXPECT_EQ(search.criteria[1].kind, ConvertedSearchCriterion::kUserField);
  // Old offset 468 is the retired text, so the criterion has to name the same new field that
  // received the company's "Gold customer".
  EXPECT_EQ(search.criteria[1].number, fields["Converted Text"]);

  const auto appointment = CurrentRecord(kAppointmentFile, 162, "Visit");
  EXPECT_EQ(TextAt(appointment, 44, 24), "ACME");
  EXPECT_EQ(StoredDateAt(appointment, 20), "5.6.2003");

  const auto income = CurrentRecord(kIncomeExpenseFile, 24, "Travel");
  EXPECT_EQ(TextAt(income, 40, 26), "Trains");
  EXPECT_EQ(LongAt(income, 68), 1234u);
  const auto total = CurrentRecord(3, 26, "Travel");
  EXPECT_EQ(WordAt(total, 42), 2004);
  EXPECT_EQ(WordAt(total, 44), 5);

  const auto list = CurrentRecord(8, 32, "Prospects");
  EXPECT_EQ(WordAt(list, 8), 3) << "the list keeps its number";
  // Items grow from 14 to 26 bytes, as names go from 12 to 24: 3 items take 78 bytes from offset
  // 100. Item 1 is the second "ACME", told from the first by its word 1, and item 2 comes from the
  // second old record.
  ASSERT_EQ(LongAt(list, 72), 3u);
  EXPECT_EQ(LongAt(list, 76), 3u * 26u);
  ASSERT_GE(list.size(), 100u + 3 * 26u);
  EXPECT_EQ(TextAt(list, 100 + 26, 24), "ACME");
  EXPECT_EQ(WordAt(list, 100 + 26 + 24), 1);
  EXPECT_EQ(TextAt(list, 100 + 52, 24), "DOE");
}

TEST_F(ConversionTest, AConvertedFolderOpens) {
  WritePreviousFolder();
  // An old settings record without a database number.
  OldRecord system(1566), master(1566);
  system.Word(0, 1).Text(2, "SYSTEM");
  master.Word(0, 2).Text(2, "MASTER");
  WriteOldFile("KVZU.DAT", 1566, false, {{0, 2, true}, {2, 12, false}}, {system, master});
  bool converted = false;
  ConvertPreviousFolder(HWND(), folder_.c_str(), true, &converted);
  ASSERT_TRUE(converted);
  // Boxes shown during the conversion are of no interest here; from now on any box counts as a
  // failure and its text is reported.
  boxes_.clear();
  // Opened as the next start of the program opens it, with nothing kept open.
  StopRecordManager();
  EXPECT_EQ(OpenFolder(HWND(), folder_.c_str(), 1, nullptr), kOpened);
  for (const MessageBoxRequest& box : boxes_) ADD_FAILURE() << box.text;
  // The old settings record gave no number, so a nonzero one must have been made on the way to the
  // opened folder.
  EXPECT_NE(GetDatabaseNumber(kEntryFile), 0) << "record ids of the folder would carry no folder";
}

TEST_F(ConversionTest, ClearPasswordsBecomeHashesAndTheAdministratorGetsEveryRight) {
  WritePreviousFolder();
  bool converted = false;
  ConvertPreviousFolder(HWND(), folder_.c_str(), false, &converted);
  ASSERT_TRUE(converted);
  auto users = CurrentRecords(kUsersFile);
  // Record type 2 is a user, which keeps the SYSTEM record out. A user not found gives a zeroed
  // record of full size, so the checks below stay within bounds.
  auto find = [&](const std::string& id) {
    for (auto& record : users)
      if (WordAt(record, 0) == 2 && TextAt(record, 2, 12) == id) return record;
    ADD_FAILURE() << id;
    return std::vector<uint8_t>(kUserFileRecordSize, 0);
  };
  auto master = find("MASTER");
  auto eve = find("EVE");
  for (auto* record : {&master, &eve}) {
    EXPECT_EQ(TextAt(*record, kUserPasswordOffset, kUserPasswordSize), "") << "no clear password is kept";
    // UserPasswordMatches gets a bare pointer and no length, so the buffer is brought to the full
    // record size first.
    record->resize(kUserFileRecordSize);
  }
  EXPECT_TRUE(UserPasswordMatches(master.data(), "Secret"));
  EXPECT_FALSE(UserPasswordMatches(master.data(), "wrong"));
  EXPECT_TRUE(UserPasswordMatches(eve.data(), "apple"));
  EXPECT_EQ(std::count(master.begin() + 1102, master.begin() + 1152, 0xFF), 50);
  EXPECT_EQ(std::count(master.begin() + 994, master.begin() + 1010, 0xFF), 16)
      << "an old administrator record without window rights would lock the folder";
  EXPECT_EQ(std::count(eve.begin() + 994, eve.begin() + 1010, 0xFF), 0) << "other users keep their own";
  EXPECT_EQ(TextAt(master, 1152, 128), "LPT1:");
  EXPECT_EQ(TextAt(eve, 1280, 128), "COM2:");
  // The old value 0x48000000 has bits 30 and 27 set; moved down by three they are bits 27 and 24,
  // which is 0x09000000.
  EXPECT_EQ(LongAt(master, 1012) & 0x0F000000u, 0x09000000u) << "bits 27 to 30 move to 24 to 27";
}

// Each way a run can fail leaves the folder's current files as they were and
// converts nothing.
TEST_F(ConversionTest, AFailedRunLeavesTheFolderAsItWas) {
  // One way to fail: the damage done to a good old folder, the answers given to message boxes and
  // the number of the text that must be shown.
  struct Case {
    const char* name;
    std::function<void(ConversionTest&)> damage;
    std::vector<int> answers;
    int messageText;
  };
  // The record length case writes KVZA.DAT with 70 bytes per record where a good folder has 68.
  // The last case damages nothing, so there the answer alone ends the run.
  const Case cases[] = {
      {"a missing old file", [](ConversionTest& t) { fs::remove(t.folder_ + "/KVZN.DAT"); }, {IDYES}, 37200},
      {"a wrong record length",
       [](ConversionTest& t) { t.WriteOldFile("KVZA.DAT", 70, false, {{14, 2, true}}, {OldRecord(70)}); },
       {IDYES},
       37201},
      {"Cancel at the replace question", [](ConversionTest&) {}, {IDCANCEL}, 37203},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new folder, or the file removed or replaced by one case would still
    // be wrong in the next.
    fs::remove_all(folder_);
    folder_ = Folder("old");
    WritePreviousFolder();
    c.damage(*this);
    // The folder already has current notes.
    CloseAllDataFiles();
    SetDataDirectory(folder_.c_str());
    FileTable& table = MainFileTable();
    // No current notes file exists yet; opening it makes one, and the note put into it stands for
    // data a failed run must not touch.
    ASSERT_EQ(OpenDataFile(kNoteFile, rm::kOpenNormal, "", 0, table, 0), 0);
    NoteRecord existing{};
    std::snprintf(existing.text, sizeof existing.text, "Kept note");
    existing.noteType = 1;
    uint32_t length = sizeof existing;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kNoteFile, &existing, &length, key, 0, table), 0);
    // Closed so that the run starts without a file held open by the test.
    CloseAllDataFiles();
    const auto notesBefore = CurrentRecords(kNoteFile);
    // Names are compared for the whole folder, but contents only for the notes.
    std::set<std::string> before;
    for (const auto& entry : fs::directory_iterator(folder_)) before.insert(entry.path().filename().string());

    answers_.assign(c.answers.begin(), c.answers.end());
    boxes_.clear();
    // Starts as true so that the check below proves the run itself sets it to false.
    bool converted = true;
    ConvertPreviousFolder(HWND(), folder_.c_str(), true, &converted);
    EXPECT_FALSE(converted);
    EXPECT_EQ(CurrentRecords(kNoteFile), notesBefore);
    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(folder_)) after.insert(entry.path().filename().string());
    EXPECT_EQ(after, before) << "no converted file stays and no copy is left behind";
    std::string lead = GetText(c.messageText);
    // A message is filled in from its first '%' on, so only the words before that can be compared.
    // A text without '%' is used whole.
    lead = lead.substr(0, lead.find('%'));
    bool told = false;
    for (const MessageBoxRequest& box : boxes_) told |= box.text.find(lead) != std::string::npos;
    std::string shown;
    for (const MessageBoxRequest& box : boxes_) shown += box.text + " | ";
    EXPECT_TRUE(told) << lead << " in " << shown;
  }
}

TEST_F(ConversionTest, TheOldestConfigurationKeepsOnlyItsGroupLines) {
  struct Case {
    std::string wqs;
    bool written;
    std::string kvz;
  };
  // The prefix is matched in either case and becomes KVZ, while the letter after it stays as
  // written: "wqc" gives "KVZc". Lines for T and F and foreign lines are dropped. If no line is
  // left, the result is false and the existing CONFIG.KVZ stays.
  const Case cases[] = {
      {"WQA=C:\\DATA\\A\r\nWQT=x\r\nwqf=y\r\nOTHER=1\r\nwqc=D:\\C\r\n", true, "KVZA=C:\\DATA\\A\r\nKVZc=D:\\C\r\n"},
      {"WQT=1\nWQF=2\n", false, "untouched"},
  };
  for (const Case& c : cases) {
    // Binary mode keeps the line ends exactly as given, and the temporary stream is closed at the
    // end of the statement, before the rewrite reads the file.
    std::ofstream(folder_ + "/CONFIG.WQS", std::ios::binary) << c.wqs;
    std::ofstream(folder_ + "/CONFIG.KVZ", std::ios::binary) << "untouched";
    EXPECT_EQ(RewriteOldestConfiguration(folder_), c.written) << c.wqs;
    std::ifstream in(folder_ + "/CONFIG.KVZ", std::ios::binary);
    std::string kvz((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kvz, c.kvz) << c.wqs;
  }
}

TEST_F(ConversionTest, TheOldestConfigurationCutWhileWrittenIsTheOldOneOrTheNewOneWhole) {
  std::ofstream(folder_ + "/CONFIG.WQS", std::ios::binary) << "WQA=C:\\DATA\\A\r\nwqc=D:\\C\r\n";
  // The content already there, C:\OLDER, differs from the C:\DATA\A the rewrite brings, so the two
  // permitted outcomes can be told apart.
  ExpectEveryCutLeavesAWholeFile(folder_ + "/CONFIG.KVZ", "KVZA=C:\\OLDER\r\n",
                                 [&] { EXPECT_TRUE(RewriteOldestConfiguration(folder_)); });
}

// The files pile up from step to step, so each answer also shows which name wins: KVZC.DAT over
// WQC.DAT, and KVZC.CRV over both. One byte of content is enough, so the names decide.
TEST_F(ConversionTest, TheGenerationOfAFolderIsToldByItsFiles) {
  EXPECT_EQ(OlderGenerationOf(folder_.c_str()), 0);
  std::ofstream(folder_ + "/WQC.DAT") << "x";
  EXPECT_EQ(OlderGenerationOf(folder_.c_str()), 2);
  std::ofstream(folder_ + "/KVZC.DAT") << "x";
  EXPECT_EQ(OlderGenerationOf(folder_.c_str()), 1);
  std::ofstream(folder_ + "/KVZC.CRV") << "x";
  EXPECT_EQ(OlderGenerationOf(folder_.c_str()), 0) << "a folder with current files is not offered";
}

TEST_F(ConversionTest, AnOldestFolderConvertsWithItsOemTextsAndDates) {
  const std::vector<Segment> usersKey = {{0, 2, true}, {2, 10, false}};
  OldRecord system(1518), master(1518), eve(1518);
  system.Word(0, 1).Text(2, "SYSTEM").Word(54, 1).Word(56, 0);
  // The administrator's record also holds the labels for two entry texts: "Branche" for the one at
  // 396 and "Region" for the one at 356.
  master.Word(0, 2).Text(2, "MASTER").Text(12, "pw").Text(726, "Branche").Text(744, "Region");
  // 0x84 is a-umlaut in the OEM code page and 0xE4 in the Windows one, which the password check at
  // the end uses.
  eve.Word(0, 2).Text(2, "EVE").Text(12, "K\x84se").Text(200, "AT&F").Text(240, "S0=0").Word(280, 1);
  WriteOldFile("WQU.DAT", 1518, false, usersKey, {system, master, eve});
  OldRecord extra(38);
  // Names the first of the two entry dates. The second gets no name here and is expected as "Date
  // 2".
  extra.Word(0, 2).Word(2, 2).Word(4, 1).Text(6, "Birthday");
  OldRecord field(38);
  field.Word(0, 1).Word(2, 7).Text(6, "Notiz");
  WriteOldFile("WQX.DAT", 38, false, {{0, 2, true}, {2, 2, true}, {4, 2, true}}, {extra, field});
  OldRecord company(816), contact(816);
  // Dates are three words in the order year, month, day, 6 bytes where the current form has 4. The
  // literal is split after \xE1 because the "e" that follows would otherwise be read as part of
  // the hex number.
  company.Text(0, "3").Text(2, "OWNER").Text(14, "M\x9AHLE").Text(30, "M\x81hle GmbH").Triple(84, 1999, 12, 31)
      .Text(108, "  030-1234  ").Text(516, "Hauptstra\xE1" "e 1").Text(716, "Berlin").Text(396, "Mill")
      .Text(356, "North").Triple(232, 1970, 1, 2);
  contact.Text(0, "4").Text(14, "M\x9AHLE").Word(26, 1).Text(30, "Schmidt").Text(274, "Anna");
  WriteOldFile("WQC.DAT", 816, false, {{14, 12, false}, {26, 2, true}}, {company, contact});
  // Holds no records, like some files below, but is still written: a missing old file is enough to
  // stop the conversion of the newer of the two generations.
  WriteOldFile("WQD.DAT", 20, false, {{0, 12, false}, {14, 2, true}}, {}, {{14, 2, true}});
  OldRecord note(36 + 30);
  // The text carries what has to be cleaned: the line feed becomes CR LF, the escape byte goes
  // together with the character after it, and the final control byte is dropped.
  note.Text(0, "EVE").Text(10, "M\x9AHLE").Triple(24, 2000, 2, 29).Word(30, 23).Word(32, 59).Word(34, 102)
      .Text(36, "Line one\nline \x1B" "Xtwo\x01");
  WriteOldFile("WQN.DAT", 36, true, {{10, 12, false}}, {note});
  OldRecord task(40 + 10);
  task.Text(0, "EVE").Triple(10, 2001, 3, 4).Triple(16, 5, 6, 7).Text(36, "M").Text(39, "Call back");
  WriteOldFile("WQH.DAT", 40, true, {{0, 10, false}}, {task});
  OldRecord document(50 + 20);
  // The line feed inside the text must come out as byte 0x15, and the closing 0xFF must not come
  // through.
  document.Text(0, "EVE").Word(10, 2).Text(18, "Letter").Text(50, "Dear\nSir\xFF");
  WriteOldFile("WQL.DAT", 50, true, {{0, 10, false}}, {document});
  WriteOldFile("WQM.DAT", 82, true, {{0, 2, true}, {2, 2, true}}, {});
  OldRecord appointment(142);
  appointment.Text(0, "EVE").Triple(10, 2002, 6, 7).Triple(16, 14, 30, 0).Text(22, "Meeting");
  WriteOldFile("WQP.DAT", 142, false, {{0, 10, false}}, {appointment});
  WriteOldFile("WQA.DAT", 66, false, {{12, 2, true}, {14, 16, false}}, {});
  WriteOldFile("WQE.DAT", 300, false, {{10, 2, true}}, {});
  std::ofstream(folder_ + "/CONFIG.WQS") << "WQC=" << folder_ << "\n";

  bool converted = false;
  ConvertOldestFolderAt(HWND(), folder_.c_str(), "Old Mill", &converted);
  ASSERT_TRUE(converted);

  const auto company_ = CurrentRecord(kEntryFile, 52, "M\xFChle GmbH");
  // Old kinds are numbered differently: the head stored as "3" becomes '1' because it has no
  // person names, and the contact stored as "4" becomes '3'.
  EXPECT_EQ(company_[8], '1') << "a head without person names is a company";
  EXPECT_EQ(company_[50], 'C');
  EXPECT_EQ(TextAt(company_, 24, 24), "M\xDCHLE");
  EXPECT_EQ(TextAt(company_, 152, 22), "030-1234") << "address lines lose their blanks";
  EXPECT_EQ(TextAt(company_, 822, 80), "Hauptstra\xDF" "e 1");
  EXPECT_EQ(TextAt(company_, 1302, 80), "Berlin");
  EXPECT_EQ(TextAt(company_, 662, 80), "") << "a company's two texts become user-defined values";
  EXPECT_EQ(StoredDateAt(company_, 142), "31.12.1999");
  const auto contact_ = CurrentRecord(kEntryFile, 52, "Schmidt");
  EXPECT_EQ(contact_[8], '3');
  EXPECT_EQ(contact_[9], '1') << "a contact names its head's kind";
  EXPECT_EQ(TextAt(contact_, 422, 80), "Anna");

  std::map<std::string, uint16_t> fields;
  for (const auto& d : CurrentRecords(kDefinitionFile))
    if (WordAt(d, 8) == 1) fields[TextAt(d, 102, 30)] = WordAt(d, 10);
  for (const char* name : {"Birthday", "Date 2", "Branche", "Region", "Converted Date 1", "Converted Text", "Notiz"})
    EXPECT_EQ(fields.count(name), 1u) << name;
  std::map<uint16_t, std::string> values;
  // 0xFFFF in the word at 32 marks a value without a date, whose text is at 44; otherwise a date
  // is stored at 32. The map holds one value per field, which is enough as only the company has
  // any.
  for (const auto& v : CurrentRecords(kFieldValueFile))
    values[WordAt(v, 26)] = WordAt(v, 32) == 0xFFFF ? TextAt(v, 44, 120) : StoredDateAt(v, 32);
  EXPECT_EQ(values[fields["Birthday"]], "2.1.1970");
  EXPECT_EQ(values[fields["Branche"]], "Mill");
  EXPECT_EQ(values[fields["Region"]], "North");

  const auto note_ = CurrentRecords(kNoteFile);
  ASSERT_EQ(note_.size(), 1u);
  EXPECT_EQ(TextAt(note_[0], 122, 9216), "Line one\r\nline two");
  EXPECT_EQ(WordAt(note_[0], 46), 2);
  EXPECT_EQ(StoredDateAt(note_[0], 50), "29.2.2000");
  EXPECT_EQ(TextAt(CurrentRecord(kTaskFile, 268, "Call back"), 8, 12), "EVE");
  const auto documents = CurrentRecords(kDocumentFile);
  bool letter = false;
  for (const auto& d : documents)
    if (TextAt(d, 54, 32) == "*3 Letter") {
      letter = true;
      EXPECT_EQ(TextAt(d, 178, 20), "Dear\x15Sir");
    }
  EXPECT_TRUE(letter);
  EXPECT_EQ(StoredDateAt(CurrentRecord(kAppointmentFile, 162, "Meeting"), 20), "7.6.2002");

  auto users = CurrentRecords(kUsersFile);
  for (auto& record : users) {
    if (WordAt(record, 0) != 2 || TextAt(record, 2, 12) != "EVE") continue;
    record.resize(kUserFileRecordSize);
    EXPECT_TRUE(UserPasswordMatches(record.data(), "K\xE4se")) << "the OEM password is turned and hashed";
    EXPECT_EQ(TextAt(record, kUserPasswordOffset, kUserPasswordSize), "");
    // The two old modem texts are joined without a gap behind a fixed lead.
    EXPECT_EQ(TextAt(record, 202, 40), "ATZ|~~ AT&FS0=0");
    EXPECT_EQ(WordAt(record, 990), 2);
  }
  // Registered in the folder directory under the name given.
  bool listed = false;
  // The folder directory is a separate file, opened for this look and closed again below.
  ASSERT_EQ(OpenFolderDirectory(true), 0);
  ForEachFolderEntry([&](const FolderDirectoryEntry& entry) {
    listed |= FieldText(entry.name) == "Old Mill";
    return true;
  });
  CloseFolderDirectory();
  EXPECT_TRUE(listed);
}

}  // namespace
