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

// A hand-made dBASE III table whose second row names a memo block past the end of
// its memo file: that row's memo is empty and every row is imported.
TEST_F(FileImportTest, AMemoBlockPastTheMemoFileEmptiesOnlyItsValue) {
  std::string header(32, '\0');
  header[0] = 0x03;
  header[4] = 3;                                   // three records
  header[8] = static_cast<char>(32 * 3 + 1);       // header length
  header[10] = 21;                                 // record length: mark, 10 + 10
  auto descriptor = [](const char* name, char type) {
    std::string d(32, '\0');
    std::memcpy(d.data(), name, std::strlen(name));
    d[11] = type;
    d[16] = 10;
    return d;
  };
  std::string table = header + descriptor("LAST", 'C') + descriptor("NOTES", 'M') + "\x0D";
  for (const char* row : {" Ash                1", " Birch             99", " Cedar              2"}) table += row;
  table += "\x1A";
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
