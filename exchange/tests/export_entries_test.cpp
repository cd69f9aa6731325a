/*
 * Exports a company and a person and checks the file by reading it back, once with the program's
 * own reader and once with Python's csv module. SetUp writes the two entries with values that are
 * hard to delimit, Columns maps them to nine columns, and Export puts the settings into the shared
 * exchange state, runs the export and returns the bytes. ExportEntries is given just the entry
 * keys, so file name, kind, header and map have to be in that state before the call.
 */
#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_store.h"
#include "exchange/delimited_text.h"
#include "exchange/exchange_state.h"
#include "exchange/export_entries.h"
#include "exchange/tests/exchange_fixture.h"
#include "platform/tests/debian_python.h"

namespace exchange_test {
namespace {

class ExportEntriesTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    if (HasFatalFailure()) return;
    // MakeEmpty leaves A current, so the records below go there. The exchange state is shared by
    // all tests and is reset to drop what an earlier one set.
    MakeEmpty();
    ResetExchange();
    AddField(7, "Colour", 0x0000);
    AddTableValue(7, 2, "Red");
    AddTableValue(7, 3, "Blue");
    // The name holds a comma and quotes, and the city further down a line break, so the export has
    // to quote values and double quotes inside them.
    EntryRecord acme = Entry("CO1", 0, '1', "Acme, \"Best\" Inc.");
    CopyTextField(acme.city, sizeof acme.city, "Paris");
    AddEntry(acme);
    EntryRecord smith = Entry("IN1", 0, '2', "Smith", "John");
    CopyTextField(smith.MrMs, sizeof smith.MrMs, "Dr.");
    CopyTextField(smith.Company, sizeof smith.Company, "Acme");
    CopyTextField(smith.city, sizeof smith.city, "Lyon\r\nCentre");
    AddEntry(smith);
    // Two values of one table field for the same entry, to be spread over repeated columns.
    AddValue("IN1", 0, 7, 2);
    AddValue("IN1", 0, 7, 3);
    AddNote("IN1", 0, "older, with a \"quote\"");
    // A second, newer note.
    static NoteRecord note;
    // Built by hand because AddNote dates every note 2021, and the order of the two note columns
    // depends on the dates.
    InitNoteRecord(&note);
    note.entry = MakeEntryKey("IN1", 0);
    note.noteDateValue = CalendarDate{2023, 6, 7};
    note.noteTimeValue = ClockTime{10, 0, 0};
    CopyTextField(note.accessOwner, sizeof note.accessOwner, "MASTER");
    CopyTextField(note.owner, sizeof note.owner, "MASTER");
    CopyTextField(note.text, sizeof note.text, "newest");
    ASSERT_EQ(Insert(kNoteFile, &note, kNoteRecordSize), 0);
  }

  // The company is exported before the person, so their rows are 0 and 1 without a header and 1
  // and 2 with one. The same file name is used on every call, so the file holds the latest export.
  std::string Export(std::string_view kind, bool header, std::vector<ExchangeMapEntry> map) {
    ExchangeState& s = CurrentExchange();
    s.fileName = Folder("out") + "/export.csv";
    s.kind = std::string(kind);
    s.header = header;
    s.map = std::move(map);
    EXPECT_EQ(ExportEntries({MakeEntryKey("CO1", 0), MakeEntryKey("IN1", 0)}), 0);
    QFile file(QString::fromStdString(s.fileName));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
  }

  // The tests address columns by their place here: 0 to 3 are company, full name, last name and
  // city, 4 to 6 field 7, and 7 and 8 notes. A target listed again takes the entry's next value,
  // and field 7 is listed once more than IN1 has values.
  static std::vector<ExchangeMapEntry> Columns() {
    return {{kBuiltInTargetWord, kTargetCompany, 0}, {kBuiltInTargetWord, kTargetFullName, 0},
            {kBuiltInTargetWord, kTargetLastName, 0}, {kBuiltInTargetWord, kTargetCity, 0},
            {0x0000, 7, 0},                           {0x0000, 7, 0},
            {0x0000, 7, 0},                           {kBuiltInTargetWord, kTargetNote, 0},
            {kBuiltInTargetWord, kTargetNote, 0}};
  }
};

TEST_F(ExportEntriesTest, ColumnsHoldFieldsTableValuesAndNotes) {
  const std::string text = Export(kKindComma, true, Columns());
  QByteArray bytes = QByteArray::fromStdString(text);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  DelimitedReader reader(buffer, ',', DelimitedEncoding::kWindows);
  std::vector<std::vector<std::string>> rows;
  while (reader.ReadImportRecord() == DelimitedReadResult::kRecord) rows.push_back(reader.Fields());
  // Fatal, since the checks below index into the rows. A record the reader refuses ends the loop
  // above and shows up here as too few rows.
  ASSERT_EQ(rows.size(), 3u);
  // Built-in columns take their heading from the text store, a defined field its own name.
  EXPECT_EQ(rows[0][0], GetText(305));
  EXPECT_EQ(rows[0][1], GetText(1152));
  EXPECT_EQ(rows[0][4], "Colour");
  EXPECT_EQ(rows[0][7], GetText(1301));
  // A company's full-name and last-name columns are empty.
  EXPECT_EQ(rows[1][0], "Acme, \"Best\" Inc.");
  EXPECT_EQ(rows[1][1], "");
  EXPECT_EQ(rows[1][2], "");
  // The same column is filled from the last name for a company and from the Company field for a
  // person.
  EXPECT_EQ(rows[2][0], "Acme");
  EXPECT_EQ(rows[2][1].substr(0, 4), "Dr. ");
  EXPECT_NE(rows[2][1].find("Smith"), std::string::npos);
  EXPECT_EQ(rows[2][3], "Lyon\r\nCentre");
  // Two columns of one table field give its first and second value; a third is empty.
  EXPECT_EQ(rows[2][4], "Red");
  EXPECT_EQ(rows[2][5], "Blue");
  EXPECT_EQ(rows[2][6], "");
  // Two note columns: the newest and the second newest note.
  EXPECT_NE(rows[2][7].find("newest"), std::string::npos);
  // The note text is searched for instead of compared whole, so the column may hold more than the
  // text.
  EXPECT_NE(rows[2][8].find("older, with a \"quote\""), std::string::npos);
  // The last record ends in CR LF as well.
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST_F(ExportEntriesTest, PythonCsvReadsEveryKindBackFieldForField) {
  if (!DebianPythonHasModule("csv")) GTEST_SKIP() << "Debian's python3 is not installed";
  for (std::string_view kind : {kKindQuotedComma, kKindComma, kKindTab}) {
    Export(kind, false, Columns());
    // A failed assert makes Python exit with a status other than 0, which is what the test looks
    // at. The length check shows that empty columns are written too, so both rows have nine
    // fields.
    const std::string check =
        "import csv,sys\n"
        "d='\\t' if sys.argv[2]=='tab' else ','\n"
        "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='cp1252'),delimiter=d))\n"
        "assert len(rows)==2, rows\n"
        "assert rows[0][0]=='Acme, \"Best\" Inc.', rows[0]\n"
        "assert rows[1][3]=='Lyon\\r\\nCentre', rows[1]\n"
        "assert rows[1][4:7]==['Red','Blue',''], rows[1]\n"
        "assert rows[1][8].endswith('older, with a \"quote\"'), rows[1]\n"
        "assert all(len(r)==9 for r in rows), rows\n";
    EXPECT_EQ(RunDebianPython(check, {QString::fromStdString(CurrentExchange().fileName),
                                      kind == kKindTab ? "tab" : "comma"}),
              0)
        << "kind " << kind;
  }
}

TEST_F(ExportEntriesTest, AFileThatCannotBeCreatedIsReported) {
  // The folders in this path were not created, so the file cannot be either.
  CurrentExchange().fileName = Folder("out") + "/missing/dir/export.csv";
  CurrentExchange().kind = std::string(kKindComma);
  CurrentExchange().map = Columns();
  // Emptied first so that the count below covers this call alone.
  boxes_.clear();
  EXPECT_EQ(ExportEntries({MakeEntryKey("CO1", 0)}), -1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("missing/dir/export.csv"), std::string::npos);
}

}  // namespace
}  // namespace exchange_test
