#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "addressbook/list/saved_entry_lists.h"
#include "core/date_time.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "data/user_file_record.h"
#include "exchange/delimited_text.h"
#include "exchange/exchange_state.h"
#include "exchange/file_import.h"
#include "exchange/import_writer.h"
#include "exchange/tests/exchange_fixture.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/tests/debian_python.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_messages.h"

namespace exchange_test {
namespace {

std::string FieldText80(const char* field) { return std::string(field, strnlen(field, 80)); }

class FileImportTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    if (HasFatalFailure()) return;
    MakeEmpty();
    ResetExchange();
    SetImportValuePrompt(nullptr);
  }
  void TearDown() override {
    SetImportValuePrompt(nullptr);
    ResetExchange();
    ExchangeTest::TearDown();
  }

  std::string WriteFile(const char* name, const std::string& bytes) {
    const std::string path = Folder("in") + "/" + name;
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
  }

  // Sets up the exchange state: a delimited or dBASE file and its map of built-in targets.
  void Prepare(const std::string& path, std::string_view kind, int mode, std::vector<int32_t> targets) {
    ExchangeState& s = CurrentExchange();
    s.fileName = path;
    s.kind = std::string(kind);
    s.entryMode = mode;
    s.map.clear();
    for (int32_t t : targets) s.map.push_back({kBuiltInTargetWord, t, 0});
  }

  // Every record of file 1 by key 0.
  static std::vector<EntryRecord> Entries() {
    std::vector<EntryRecord> out;
    EXPECT_EQ(OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 0), 0);
    EntryRecord e;
    uint8_t key[256] = {};
    uint32_t length = kEntryRecordSize;
    int status = GetRecord(rm::kGetFirst, kEntryFile, &e, &length, key, 0, kNoLock, MainFileTable());
    while (status == 0) {
      out.push_back(e);
      length = kEntryRecordSize;
      status = GetRecord(rm::kGetNext, kEntryFile, &e, &length, key, 0, kNoLock, MainFileTable());
    }
    CloseDataFile(kEntryFile, MainFileTable());
    return out;
  }
  static const EntryRecord* ByName(const std::vector<EntryRecord>& all, const char* last, uint16_t contact = 0xFFFF) {
    for (const EntryRecord& e : all)
      if (FieldText80(e.Last_Name) == last && (contact == 0xFFFF || e.key.Contact_Number == contact)) return &e;
    return nullptr;
  }
};

TEST_F(FileImportTest, SplitFullNameTable) {
  struct Case {
    const char* text;
    const char *title, *first, *initial, *last;
  };
  const Case cases[] = {
      {"Mr. John Smith", "Mr.", "John", "", "Smith"},
      {"Dr. van Buren", "Dr.", "", "", "van Buren"},
      {"Mrs. de Vries", "Mrs.", "", "", "de Vries"},
      {"John K. Smith", "", "John", "K", "Smith"},
      {"Mary Ann J Jones", "", "Mary Ann", "J", "Jones"},
      {"Smith", "", "", "", "Smith"},
      {"  John   Smith  ", "", "John", "", "Smith"},
      {"John Smith Jr", "", "John", "", "Smith JR"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EntryRecord e;
    InitEntryRecord(&e);
    SplitFullName(c.text, &e, 0, nullptr, nullptr);
    EXPECT_EQ(FieldText80(e.MrMs), c.title) << c.text;
    EXPECT_EQ(FieldText80(e.First_Name), c.first) << c.text;
    EXPECT_EQ(FieldText80(e.middleInitial), c.initial) << c.text;
    EXPECT_EQ(FieldText80(e.Last_Name), c.last) << c.text;
  }
  std::string last, first;
  SplitFullName("Mr. John Smith", nullptr, 1, &last, &first);
  EXPECT_EQ(last, "Smith");
  EXPECT_EQ(first, "John");
}

TEST(CopyImportTextTest, ProperCaseCapitalisesEachWord) {
  struct Case {
    const char* in;
    std::size_t n;
    bool proper;
    const char* out;
  };
  const Case cases[] = {
      {"  JOHN o'neil-smith  ", 59, true, "John O'Neil-smith"},
      {"st. louis/east", 59, true, "St. Louis/East"},
      {"  keep CASE ", 59, false, "keep CASE"},
      {"abcdef", 3, false, "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(CopyImportText(c.in, c.n, c.proper), c.out) << c.in;
}

TEST_F(FileImportTest, RowsBecomeCompaniesAndIndividualsAndDuplicateCompaniesGoToTheRejectFile) {
  const std::string path = WriteFile("people.csv",
                                     "\"Acme, Inc.\",\"\",\"\",\"Paris\",\"first note\"\r\n"
                                     "\"Acme, Inc.\",\"Smith\",\"John\",\"Lyon\",\"\"\r\n"
                                     "\"Acme, Inc.\",\"\",\"\",\"Rome\",\"\"\r\n");
  Prepare(path, kKindQuotedComma, 1,
          {kTargetCompany, kTargetLastName, kTargetFirstName, kTargetCity, kTargetNote});
  CurrentExchange().rejectMode = 1;
  ImportResult r = RunFileImport();
  EXPECT_EQ(+r.imported, 2u);
  EXPECT_EQ(+r.rejected, 1u);
  const std::string stem = path.substr(0, path.size() - 4);
  EXPECT_EQ(r.rejectFileName, stem + ".er0");
  QFile reject(QString::fromStdString(stem + ".er0"));
  ASSERT_TRUE(reject.open(QIODevice::ReadOnly));
  EXPECT_EQ(reject.readAll().toStdString(), "\"Acme, Inc.\",\"\",\"\",\"Rome\",\"\"\r\n");

  const std::vector<EntryRecord> all = Entries();
  ASSERT_EQ(all.size(), 2u);
  const EntryRecord* company = ByName(all, "Acme, Inc.");
  ASSERT_NE(company, nullptr);
  EXPECT_EQ(+company->RecType[0], '1');
  EXPECT_EQ(+company->nameKind[0], 'C');
  EXPECT_EQ(FieldText80(company->city), "Paris");
  EXPECT_EQ(strnlen(company->key.IDentification, 24), 22u) << "a generated id";
  const EntryRecord* person = ByName(all, "Smith");
  ASSERT_NE(person, nullptr);
  EXPECT_EQ(+person->RecType[0], '2');
  EXPECT_EQ(FieldText80(person->Company), "Acme, Inc.");
  EXPECT_EQ(FieldText80(person->First_Name), "John");
  EXPECT_GT(+r.savedList, 0);
  EXPECT_EQ(GetNextSavedList(), r.savedList);
  SavedListHead head;
  std::vector<EntryKey> keys;
  ASSERT_EQ(ReadSavedList(r.savedList, &head, &keys), 0);
  EXPECT_EQ(keys.size(), 2u);

  // The next reject file of the same import file takes the next free name; only
  // companies are refused as duplicates, so the individual comes in again.
  r = RunFileImport();
  EXPECT_EQ(+r.imported, 1u);
  EXPECT_EQ(+r.rejected, 2u);
  EXPECT_EQ(r.rejectFileName, stem + ".er1");
}

TEST_F(FileImportTest, ASecondCompanyOfANameIsTakenWhenIdsComeFromTheFile) {
  const std::string path = WriteFile("ids.csv", "\"Acme\",\"ID1\"\r\n\"Acme\",\"ID2\"\r\n");
  Prepare(path, kKindQuotedComma, 1, {kTargetCompany, kTargetId});
  const ImportResult r = RunFileImport();
  EXPECT_EQ(+r.imported, 2u);
  const std::vector<EntryRecord> all = Entries();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_STREQ(all[0].key.IDentification, "ID1");
  EXPECT_STREQ(all[1].key.IDentification, "ID2");
}

TEST_F(FileImportTest, ContactsFindTheirParentAndShareAlternateAddresses) {
  EntryRecord acme = Entry("CO1", 0, '1', "Acme");
  CopyTextField(acme.city, sizeof acme.city, "Paris");
  AddEntry(acme);
  AddEntry(Entry("IN1", 0, '2', "Brown", "Ann"));
  AddEntry(Entry("IN2", 0, '2', "Brown", "Bob"));
  const std::string path = WriteFile("contacts.csv",
                                     "\"Acme\",\"Same\",\"\",\"Paris\"\r\n"
                                     "\"Acme\",\"Other1\",\"\",\"Lyon\"\r\n"
                                     "\"Acme\",\"Other2\",\"\",\"Lyon\"\r\n"
                                     "\"\",\"Kid\",\"Bob Brown\",\"\"\r\n"
                                     "\"Nobody\",\"Lost\",\"\",\"\"\r\n");
  Prepare(path, kKindQuotedComma, 2, {kTargetCompany, kTargetLastName, kTargetParentFullName, kTargetCity});
  // The parent full name wins over the company when both are mapped; the company
  // column then names no parent for the rows that leave the full name empty.
  CurrentExchange().map[2].target = kTargetSkip;
  CurrentExchange().rejectMode = 1;
  ImportResult r = RunFileImport();
  EXPECT_EQ(+r.imported, 3u);
  EXPECT_EQ(+r.rejected, 2u);

  std::vector<EntryRecord> all = Entries();
  const EntryRecord* same = ByName(all, "Same");
  ASSERT_NE(same, nullptr);
  EXPECT_STREQ(same->key.IDentification, "CO1");
  EXPECT_EQ(+same->RecType[0], '3');
  EXPECT_EQ(+same->RecType[1], '1');
  EXPECT_EQ(+same->listRowWord, 0) << "an address equal to the parent's stores none";
  EXPECT_EQ(FieldText80(same->city), "");
  const EntryRecord* other1 = ByName(all, "Other1");
  const EntryRecord* other2 = ByName(all, "Other2");
  ASSERT_NE(other1, nullptr);
  ASSERT_NE(other2, nullptr);
  EXPECT_EQ(static_cast<uint16_t>(other1->listRowWord), 60001);
  EXPECT_EQ(static_cast<uint16_t>(other2->listRowWord), 60001);
  EXPECT_NE(+other1->key.Contact_Number, +other2->key.Contact_Number);
  int alternates = 0;
  for (const EntryRecord& e : all) alternates += e.RecType[0] == '4';
  EXPECT_EQ(alternates, 1);
  const EntryRecord* alternate = ByName(all, GetText(kTextContactAddressName), 60001);
  ASSERT_NE(alternate, nullptr);
  EXPECT_EQ(FieldText80(alternate->city), "Lyon");

  // By individual name and first name.
  ResetExchange();
  const std::string kids = WriteFile("kids.csv", "\"Kid\",\"Bob Brown\"\r\n");
  Prepare(kids, kKindQuotedComma, 2, {kTargetLastName, kTargetParentFullName});
  r = RunFileImport();
  EXPECT_EQ(+r.imported, 1u);
  all = Entries();
  const EntryRecord* kid = ByName(all, "Kid");
  ASSERT_NE(kid, nullptr);
  EXPECT_STREQ(kid->key.IDentification, "IN2");
  EXPECT_EQ(+kid->RecType[1], '2');
}

TEST_F(FileImportTest, TheValuePromptCorrectsSkipsOrStops) {
  const std::string path = WriteFile("prompt.csv", "\"\",\"x\"\r\n\"\",\"y\"\r\n\"\",\"z\"\r\n");
  Prepare(path, kKindQuotedComma, 1, {kTargetLastName, kTargetCity});
  std::vector<int> answers = {1, 5, 6};
  std::vector<int> targets;
  SetImportValuePrompt([&](ImportValueRequest& request) {
    targets.push_back(request.target);
    request.text = "Fixed";
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  const ImportResult r = RunFileImport();
  EXPECT_EQ(+r.imported, 1u);
  EXPECT_EQ(+r.rejected, 1u);
  // A row without any name is an individual after all: the prompt asks for its last name.
  EXPECT_EQ(targets, (std::vector<int>{kTargetLastName, kTargetLastName, kTargetLastName}));
  const std::vector<EntryRecord> all = Entries();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(FieldText80(all[0].Last_Name), "Fixed");
}

// The operation checks the rights to add entries, field values and notes itself,
// however it was reached.
TEST_F(FileImportTest, AnImportWithoutTheRightsToAddWhatItWritesImportsNothing) {
  const std::string path = WriteFile("rights.csv", "\"Alpha\",\"note\"\r\n");
  const int16_t saved[2] = {UserRecordBuffer.user.rights[0], UserRecordBuffer.user.rights[3]};
  struct Case {
    int word;
    int32_t second;
  };
  for (const Case c : {Case{0, kTargetCity}, Case{3, kTargetNote}}) {
    UserRecordBuffer.user.rights[0] = saved[0];
    UserRecordBuffer.user.rights[3] = saved[1];
    UserRecordBuffer.user.rights[c.word] = static_cast<int16_t>(UserRecordBuffer.user.rights[c.word] & ~0x2);
    Prepare(path, kKindQuotedComma, 1, {kTargetCompany, c.second});
    boxes_.clear();
    const ImportResult r = RunFileImport();
    EXPECT_FALSE(r.started) << c.word;
    EXPECT_EQ(boxes_.size(), 1u) << c.word;
  }
  UserRecordBuffer.user.rights[0] = saved[0];
  UserRecordBuffer.user.rights[3] = saved[1];
  EXPECT_TRUE(Entries().empty());
}

TEST_F(FileImportTest, DefaultValuesAndNotesReachNewEntries) {
  AddField(5, "Colour", 0x0000);
  AddTableValue(5, 2, "Red");
  EntryRecord defaults = Entry((std::string(GetText(402)) + "MASTER").c_str(), 0, '5', "Default");
  CopyTextField(defaults.state, sizeof defaults.state, "NY");
  AddEntry(defaults);
  AddValue(defaults.key.IDentification, 0, 5, 2);
  AddNote(defaults.key.IDentification, 0, "default note");
  const std::string path = WriteFile("d.csv", "\"Alpha\"\r\n");
  Prepare(path, kKindQuotedComma, 1, {kTargetCompany});
  EXPECT_EQ(+RunFileImport().imported, 1u);
  const std::vector<EntryRecord> all = Entries();
  const EntryRecord* alpha = ByName(all, "Alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(FieldText80(alpha->state), "NY");
}

TEST_F(FileImportTest, CsvWrittenByPythonAndDbaseTablesImport) {
  if (!DebianPythonHasModule("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  const std::string folder = Folder("py");
  const char* script = R"(
import csv, dbf, datetime, sys, os
os.chdir(sys.argv[1])
with open('people.csv', 'w', newline='') as f:
    w = csv.writer(f)
    w.writerow(['Name', 'Town', 'Remark'])
    w.writerow(['Smith, John', 'Paris', 'said "hi"\r\nand left'])
    w.writerow(['Doe', 'Rome', ''])
t = dbf.Table('old.dbf', 'last C(20); city C(20); notes M', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('Walker', 'Oslo', 'memo text of Walker'))
t.append(('Gone', 'Nowhere', 'deleted'))
t.append(('Young', 'Bergen', ''))
dbf.delete(t[1])
t.close()
)";
  ASSERT_EQ(RunDebianPython(script, {QString::fromStdString(folder)}), 0);
  Prepare(folder + "/people.csv", kKindQuotedComma, 1, {kTargetLastName, kTargetCity, kTargetNote});
  CurrentExchange().skipFirstRecord = true;
  ImportResult r = RunFileImport();
  EXPECT_EQ(+r.imported, 2u);
  std::vector<EntryRecord> all = Entries();
  ASSERT_NE(ByName(all, "Smith, John"), nullptr);
  EXPECT_EQ(FieldText80(ByName(all, "Smith, John")->city), "Paris");

  ResetExchange();
  Prepare(folder + "/old.dbf", kKindDbase3, 1, {kTargetLastName, kTargetCity, kTargetNote});
  r = RunFileImport();
  EXPECT_EQ(+r.imported, 2u);
  all = Entries();
  ASSERT_NE(ByName(all, "Walker"), nullptr);
  EXPECT_EQ(FieldText80(ByName(all, "Walker")->city), "Oslo");
  EXPECT_EQ(ByName(all, "Gone"), nullptr);

  // A damaged table imports nothing.
  QFile table(QString::fromStdString(folder + "/old.dbf"));
  ASSERT_TRUE(table.open(QIODevice::ReadWrite));
  table.seek(8);
  table.write("\xFF\x7F", 2);  // a header length past the end
  table.close();
  ResetExchange();
  Prepare(folder + "/old.dbf", kKindDbase3, 1, {kTargetLastName, kTargetCity, kTargetNote});
  boxes_.clear();
  r = RunFileImport();
  EXPECT_FALSE(r.started);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.front().text.find("damaged"), std::string::npos);
}

// A dBASE III table: the fields (name and type, ten characters each) and the rows,
// each the deletion mark and the fields' text.
std::string DbaseTable(const std::vector<std::pair<const char*, char>>& fields, const std::vector<std::string>& rows) {
  std::string header(32, '\0');
  header[0] = 0x03;
  header[4] = static_cast<char>(rows.size());
  header[8] = static_cast<char>(32 * (fields.size() + 1) + 1);  // header length
  header[10] = static_cast<char>(1 + 10 * fields.size());       // record length
  std::string table = header;
  for (const auto& [name, type] : fields) {
    std::string d(32, '\0');
    std::memcpy(d.data(), name, std::strlen(name));
    d[11] = type;
    d[16] = 10;
    table += d;
  }
  table += "\x0D";
  for (const std::string& row : rows) table += row;
  return table + "\x1A";
}

// A hand-made dBASE III table whose second row names a memo block past the end of
// its memo file: that row's memo is empty and every row is imported.
TEST_F(FileImportTest, AMemoBlockPastTheMemoFileEmptiesOnlyItsValue) {
  const std::string table = DbaseTable({{"LAST", 'C'}, {"NOTES", 'M'}},
                                       {" Ash                1", " Birch             99", " Cedar              2"});
  std::string memo(512, '\0');
  memo[0] = 3;  // the next free block
  memo += std::string("memo of Ash\x1A\x1A").append(512 - 13, '\0');
  memo += "memo of Cedar\x1A\x1A";
  const std::string path = WriteFile("trees.dbf", table);
  WriteFile("trees.dbt", memo);

  Prepare(path, kKindDbase3, 1, {kTargetLastName, kTargetNote});
  const ImportResult r = RunFileImport();
  EXPECT_TRUE(r.started);
  EXPECT_EQ(+r.imported, 3u);
  const std::vector<EntryRecord> all = Entries();
  for (const char* name : {"Ash", "Birch", "Cedar"}) EXPECT_NE(ByName(all, name), nullptr) << name;
  std::vector<std::string> notes;
  for (const NoteRecord& note : All<NoteRecord>(kNoteFile)) notes.push_back(note.text);
  std::sort(notes.begin(), notes.end());
  EXPECT_EQ(notes, (std::vector<std::string>{"memo of Ash", "memo of Cedar"}));
}

// Fault guarded: every value of a table field (a category) was written as a record
// cleared whole, without its entry or field, so no entry had one. The CSV and the
// dBASE import write through the same path.
TEST_F(FileImportTest, TableFieldValuesReachTheirEntriesFromCsvAndDbase) {
  const uint16_t category = AddField(5, "Category", 0x0000);
  AddTableValue(category, 2, "Red");
  const std::string csv = WriteFile("cat.csv", "\"Alpha\",\"Red\"\r\n\"Beta\",\"Blue\"\r\n\"Gamma\",\"\"\r\n");
  const std::string dbf = WriteFile("cat.dbf", DbaseTable({{"NAME", 'C'}, {"CATEGORY", 'C'}},
                                                          {" Delta     Red       ", " Epsilon   Blue      "}));
  for (const auto& [path, kind] : {std::pair{csv, kKindQuotedComma}, std::pair{dbf, kKindDbase3}}) {
    ResetExchange();
    Prepare(path, kind, 1, {kTargetCompany});
    CurrentExchange().map.push_back({0x0000, category, 0});
    EXPECT_EQ(+RunFileImport().imported, kind == kKindDbase3 ? 2u : 3u) << path;
  }
  std::map<uint16_t, std::string> names;  // table values by sub-number
  for (const DefinitionRecord& d : All<DefinitionRecord>(kDefinitionFile))
    if (d.kind == kTableValueDefinition && d.fieldNumber == category) names[d.subNumber] = FieldText(d.name);
  const std::vector<EntryRecord> entries = Entries();
  std::map<std::string, std::string> found;  // entry name to category
  for (const FieldValueRecord& v : All<FieldValueRecord>(kFieldValueFile)) {
    if (v.fieldNumber != category) continue;
    EXPECT_EQ(static_cast<uint8_t>(v.textValue[0]), 0xFF) << "a table value holds no text";
    for (const EntryRecord& e : entries)
      if (Id(e) == FieldText(v.entry.IDentification)) found[FieldText80(e.Last_Name)] = names[v.subNumber];
  }
  EXPECT_EQ(found, (std::map<std::string, std::string>{
                       {"Alpha", "Red"}, {"Beta", "Blue"}, {"Delta", "Red"}, {"Epsilon", "Blue"}}));
}

// Faults guarded: a row starting with a quote that never closes took the rest of the
// file into one company's name, an over-long row with a stray quote took the rows
// after it, and a binary file came in as junk entries, each with "0 rejected".
TEST_F(FileImportTest, MalformedFilesLoseNoRowWithoutAWord) {
  const std::string longValue(kImportRecordBufferSize + 10, 'x');
  const struct {
    const char* what;
    std::string bytes;
    bool started;
    unsigned long imported, rejected;
    std::vector<std::string> names;  // the companies that came in
    const char* message;             // part of the first box
  } cases[] = {
      {"a quote never closed", "\"Alpha,Paris\r\nBeta,Rome\r\nGamma,Oslo\r\n", true, 2, 1, {"Beta", "Gamma"},
       "Record 1 has a quote that is never closed"},
      {"a stray quote past an over-long row's cut",
       "Alpha,Paris\r\n" + longValue + ",12\" pipe\r\nDelta,Rome\r\nEpsilon,Oslo\r\n", true, 3, 1,
       {"Alpha", "Delta", "Epsilon"}, "Record 2 is longer"},
      {"a JPEG", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\r\n\"x,y\r\n", 21), false, 0, 0, {},
       "is not a text file"},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeEmpty();
    const std::size_t before = Entries().size();
    const std::string path = WriteFile(("bad" + std::to_string(++round) + ".csv").c_str(), c.bytes);
    ResetExchange();
    Prepare(path, kKindComma, 1, {kTargetCompany, kTargetCity});
    boxes_.clear();
    const ImportResult r = RunFileImport();
    EXPECT_EQ(r.started, c.started);
    EXPECT_EQ(+r.imported, c.imported);
    EXPECT_EQ(+r.rejected, c.rejected);
    const std::vector<EntryRecord> all = Entries();
    EXPECT_EQ(all.size() - before, c.names.size());
    for (const std::string& name : c.names) EXPECT_NE(ByName(all, name.c_str()), nullptr) << name;
    ASSERT_FALSE(boxes_.empty());
    EXPECT_NE(boxes_.front().text.find(c.message), std::string::npos) << boxes_.front().text;
    if (c.started)
      EXPECT_NE(boxes_.back().text.find(std::to_string(c.imported) + " records were imported and " +
                                        std::to_string(c.rejected) + " were rejected"),
                std::string::npos)
          << boxes_.back().text;
  }
}

// A row whose quote never closes goes to the reject file as far as its line end.
TEST_F(FileImportTest, ARowWithAQuoteNeverClosedGoesToTheRejectFile) {
  const std::string path = WriteFile("open.csv", "\"Alpha,Paris\r\nBeta,Rome\r\n");
  Prepare(path, kKindComma, 1, {kTargetCompany, kTargetCity});
  CurrentExchange().rejectMode = 1;
  const ImportResult r = RunFileImport();
  EXPECT_EQ(+r.imported, 1u);
  EXPECT_EQ(+r.rejected, 1u);
  QFile reject(QString::fromStdString(r.rejectFileName));
  ASSERT_TRUE(reject.open(QIODevice::ReadOnly));
  EXPECT_EQ(reject.readAll().toStdString(), "\"Alpha,Paris\r\n");
}

// Fault guarded: a UTF-8 file came in as "Å½iÅ¾ek". It is read as UTF-8 whatever
// the DOS choice says, with or without its mark, and the user is told which
// letters the folder's character set could not keep.
TEST_F(FileImportTest, Utf8FilesComeInAsTheirLetters) {
  const std::string mark = "\xEF\xBB\xBF";
  for (bool oem : {false, true}) {
    SCOPED_TRACE(oem);
    MakeEmpty();
    const std::string n = oem ? "2" : "1";
    const std::string path =
        WriteFile(("utf8_" + n + ".csv").c_str(),
                  (oem ? mark : std::string()) + "Company,Town\r\n\xC5\xBDi\xC5\xBE" "ek" + n +
                      ",S\xC3\xA3o Paulo\r\nDvo\xC5\x99\xC3\xA1k" + n + ",\xC5\x81\xC3\xB3" "d\xC5\xBA\r\n");
    ResetExchange();
    Prepare(path, kKindComma, 1, {kTargetCompany, kTargetCity});
    CurrentExchange().oem = oem;
    CurrentExchange().skipFirstRecord = true;
    boxes_.clear();
    EXPECT_EQ(+RunFileImport().imported, 2u);
    const std::vector<EntryRecord> all = Entries();
    const EntryRecord* zizek = ByName(all, ("\x8Ei\x9E" "ek" + n).c_str());
    ASSERT_NE(zizek, nullptr);
    EXPECT_EQ(FieldText80(zizek->city), "S\xE3o Paulo");
    const EntryRecord* dvorak = ByName(all, ("Dvor\xE1k" + n).c_str());
    ASSERT_NE(dvorak, nullptr);
    EXPECT_EQ(FieldText80(dvorak->city), "?\xF3" "dz");
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_NE(boxes_[0].text.find("is UTF-8 text"), std::string::npos) << boxes_[0].text;
    EXPECT_NE(boxes_[0].text.find("U+0159 U+0141 U+017A"), std::string::npos) << boxes_[0].text;
  }
}

// Fault guarded: two imports within one minute saved their lists under one name,
// the second list replacing the first one's entries.
TEST_F(FileImportTest, ImportsWithinOneMinuteKeepAListEach) {
  // A clock that stands at ten o'clock and moves a millisecond at each reading.
  int64_t now = QDateTime(QDate(2026, 12, 18), QTime(10, 0)).toMSecsSinceEpoch();
  SetClockSource([&now] { return ++now; });
  struct Restore {
    ~Restore() { SetClockSource({}); }
  } restore;
  const std::string first = WriteFile("first.csv", "\"Alpha\"\r\n\"Beta\"\r\n");
  const std::string second = WriteFile("second.csv", "\"Gamma\"\r\n");
  Prepare(first, kKindQuotedComma, 1, {kTargetCompany});
  const ImportResult one = RunFileImport();
  Prepare(second, kKindQuotedComma, 1, {kTargetCompany});
  const ImportResult two = RunFileImport();
  ASSERT_GT(one.savedList, 0);
  ASSERT_GT(two.savedList, 0);
  EXPECT_NE(one.savedList, two.savedList);
  SavedListHead headOne, headTwo;
  std::vector<EntryKey> keysOne, keysTwo;
  ASSERT_EQ(ReadSavedList(one.savedList, &headOne, &keysOne), 0);
  ASSERT_EQ(ReadSavedList(two.savedList, &headTwo, &keysTwo), 0);
  EXPECT_EQ(keysOne.size(), 2u);
  EXPECT_EQ(keysTwo.size(), 1u);
  EXPECT_EQ(headTwo.name, headOne.name + " (2)");
  EXPECT_LT(now, QDateTime(QDate(2026, 12, 18), QTime(10, 1)).toMSecsSinceEpoch()) << "both within the minute";
  // A name at the width keeps its number whole.
  const std::string wide(kSavedListNameLength, 'n');
  int number = 0;
  ASSERT_EQ(SaveKeysAsNew(wide, 0, keysTwo, &number), 0);
  EXPECT_EQ(UniqueSavedListName(wide), wide.substr(0, kSavedListNameLength - 4) + " (2)");
  EXPECT_EQ(UniqueSavedListName("Unused name"), "Unused name");
}

// Fault guarded: a line break in an imported e-mail value reached the entry's e-mail
// field and, from there, the commands of a mail envelope.
TEST_F(FileImportTest, ImportedEmailAddressesLoseTheirLineBreaks) {
  const uint16_t email = GetEmailFieldNumber(nullptr);
  ASSERT_NE(email, 0);
  const std::string path = WriteFile("m.csv", "\"Acme\",\"a@b.example\r\nRCPT TO:<c@d.example>\"\r\n");
  Prepare(path, kKindQuotedComma, 1, {kTargetCompany});
  CurrentExchange().map.push_back({kEmailFieldFormat, email, 0});
  EXPECT_EQ(+RunFileImport().imported, 1u);
  std::vector<std::string> values;
  for (const FieldValueRecord& v : All<FieldValueRecord>(kFieldValueFile))
    if (v.fieldNumber == email) values.push_back(FieldText(v.textValue));
  EXPECT_EQ(values, std::vector<std::string>{"a@b.exampleRCPT TO:<c@d.example>"});
}

// The real engine, except that opens of one data file through the main table fail
// for a while: after `allowed` opens, the next `refusals` ones.
class RefusedOpens : public RecordManager {
 public:
  RefusedOpens(DataFileNumber file, int allowed, int refusals) : file_(file), allowed_(allowed), refusals_(refusals) {}
  int Call(int operation, void* positionBlock, void* data, uint32_t* length, void* key, int keyLength,
           int keyNumber) override {
    if (operation == rm::kOpen && positionBlock == MainFileTable()[file_].positionBlock) {
      if (allowed_ > 0) {
        --allowed_;
      } else if (refusals_ > 0) {
        --refusals_;
        return rm::kStatusIoError;
      }
    }
    return DefaultRecordManager()->Call(operation, positionBlock, data, length, key, keyLength, keyNumber);
  }

 private:
  DataFileNumber file_;
  int allowed_, refusals_;
};

// The windows of an open folder hold the data files open, some more than once; the
// import closes them and opens them again on its own, and whatever happens the
// windows find them as they were, or the folder closes.
TEST_F(FileImportTest, TheDataFilesAroundAnImportComeBackAsTheyWereOrTheFolderCloses) {
  const struct {
    const char* what;
    DataFileNumber file;
    int allowed, refusals;
    unsigned long imported;
    bool folderCloses;
    std::vector<int16_t> after;  // the nesting counts of files 2, 6, 1 and 10 afterwards
  } cases[] = {
      {"every open works", kEntryFile, 0, 0, 2, false, {1, 0, 2, 1}},
      {"the notes open only at the second try: no import", kNoteFile, 0, 1, 0, false, {1, 0, 2, 1}},
      {"the entries never open again: no import", kEntryFile, 0, 2, 0, true, {1, 0, 2, 1}},
      {"the definitions fail at the restore: the rows stay", kDefinitionFile, 1, 1, 2, true, {1, 0, 2, 0}},
  };
  QWidget frame;
  std::vector<WPARAM> commands;
  SetMainFrameWindowSource([&frame] { return HWND(&frame); });
  SubclassWindow(HWND(&frame), [&](HWND, UINT message, WPARAM w, LPARAM) -> LRESULT {
    if (message == WM_COMMAND) commands.push_back(w);
    return 0;
  });
  int round = 0;
  for (const auto& c : cases) {
    MakeEmpty();
    const std::size_t entriesBefore = Entries().size();
    // Names of their own in each round, so no company is refused as a duplicate.
    const std::string n = std::to_string(++round);
    const std::string path = WriteFile("two.csv", "\"Acme" + n + "\",\"Paris\"\r\n\"Brio" + n + "\",\"Rome\"\r\n");
    FileTable& files = MainFileTable();
    for (DataFileNumber file : {kFieldValueFile, kEntryFile, kEntryFile, kDefinitionFile})
      ASSERT_EQ(OpenDataFile(file, 0, "", 0, files, 0), 0);
    Prepare(path, kKindQuotedComma, 1, {kTargetCompany, kTargetCity});
    commands.clear();
    RefusedOpens engine(c.file, c.allowed, c.refusals);
    SetRecordManager(&engine);
    const ImportResult r = RunFileImport();
    SetRecordManager(nullptr);
    RunQueue();
    EXPECT_EQ(+r.imported, c.imported) << c.what;
    EXPECT_EQ(Entries().size() - entriesBefore, c.imported) << c.what;
    std::vector<int16_t> after;
    for (DataFileNumber file : kImportDataFiles) after.push_back(files[file].openCount);
    EXPECT_EQ(after, c.after) << c.what;
    EXPECT_EQ(commands, c.folderCloses ? std::vector<WPARAM>{kCommandCloseFolder} : std::vector<WPARAM>{}) << c.what;
  }
  SetMainFrameWindowSource({});
}

// The real engine, except that the second insert into the entries fails as on a
// full disk.
class FullDiskOnSecondEntry : public RecordManager {
 public:
  int Call(int operation, void* positionBlock, void* data, uint32_t* length, void* key, int keyLength,
           int keyNumber) override {
    if (operation == rm::kInsert && positionBlock == MainFileTable()[kEntryFile].positionBlock && ++inserts_ == 2)
      return rm::kStatusDiskFull;
    return DefaultRecordManager()->Call(operation, positionBlock, data, length, key, keyLength, keyNumber);
  }

 private:
  int inserts_ = 0;
};

// Fault guarded: a row the record manager refused to store was counted as imported.
TEST_F(FileImportTest, ARowTheFileRefusesIsCountedAsRejected) {
  const std::string path = WriteFile("full.csv", "\"Alpha\"\r\n\"Beta\"\r\n\"Gamma\"\r\n");
  Prepare(path, kKindQuotedComma, 1, {kTargetCompany});
  FullDiskOnSecondEntry engine;
  SetRecordManager(&engine);
  const ImportResult r = RunFileImport();
  SetRecordManager(nullptr);
  EXPECT_EQ(+r.imported, 2u);
  EXPECT_EQ(+r.rejected, 1u);
  const std::vector<EntryRecord> all = Entries();
  EXPECT_EQ(all.size(), 2u);
  EXPECT_EQ(ByName(all, "Beta"), nullptr);
}

// Without its users file the import does not start, and touches nothing.
TEST_F(FileImportTest, AnImportWhoseUsersFileDoesNotOpenDoesNotStart) {
  const std::string path = WriteFile("one.csv", "\"Acme\",\"Paris\"\r\n");
  Prepare(path, kKindQuotedComma, 1, {kTargetCompany, kTargetCity});
  while (MainFileTable()[kUsersFile].openCount > 0) CloseDataFile(kUsersFile, MainFileTable());
  RefusedOpens engine(kUsersFile, 0, 1);
  SetRecordManager(&engine);
  const ImportResult r = RunFileImport();
  SetRecordManager(nullptr);
  EXPECT_FALSE(r.started);
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
}  // namespace exchange_test
