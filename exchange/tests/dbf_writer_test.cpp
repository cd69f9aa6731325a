/*
 * Checks the dBASE table writer on files in temporary folders. A test defines fields, opens an
 * output, sets values, appends records and closes; the result is then judged by its raw bytes, by
 * reading it back through the same module, or by an independent Python reader. Closing comes
 * before each inspection of a finished file, because the checks expect the final record count and
 * end mark. The Python tests are skipped where that reader is not installed.
 */
#include "exchange/dbf_writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbase/dbase_layout.h"
#include "platform/tests/debian_python.h"

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file, so callers notice
// it only through their checks on the contents.
std::string ReadDbfBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

void WriteDbfBytes(const std::string& path, const std::string& bytes) {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Reads a little-endian number by starting at its highest byte. A header length stored as 81 00 in
// hex becomes 0, then 0x81, which is 129. The cast keeps bytes above 127 from turning negative.
uint32_t Little(const std::string& b, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// The name is only borrowed, so the text behind it must live until MakeWriter has run.
struct FieldSpec {
  const char* name;
  char type;
  int width;
  int decimals;
};

// Field numbers in the writer count from 1, hence the shift by one; number 0 stands for the
// deletion mark.
std::unique_ptr<DbfWriter> MakeWriter(const std::vector<FieldSpec>& fields, int32_t buffer = 0) {
  auto writer = DbfCreate(static_cast<int>(fields.size()), buffer);
  for (size_t i = 0; i < fields.size(); ++i)
    DbfSetField(*writer, static_cast<int>(i) + 1, fields[i].name, fields[i].type, fields[i].width, fields[i].decimals);
  return writer;
}

// A record of this table is 12 bytes: 1 for the deletion mark, then 6, 4 and 1.
const std::vector<FieldSpec> kPeople = {{"NAME", 'C', 6, 0}, {"AGE", 'N', 4, 0}, {"OK", 'L', 1, 0}};

void AppendPerson(DbfWriter& w, const char* name, double age, int32_t ok) {
  DbfSetFieldValue(w, 1, std::string(name));
  DbfSetFieldValue(w, 2, age);
  DbfSetFieldValue(w, 3, ok);
  ASSERT_EQ(DbfAppendRecord(w), 0);
}

// Rows come back as raw bytes, with the deletion mark in front and the padding kept. A failed open
// gives no rows, and a failed read ends the list early, so a comparison with the expected rows
// catches both.
std::vector<std::string> ReadAllRecords(const std::string& path) {
  auto reader = DbfCreate(0, 0);
  std::vector<std::string> rows;
  if (DbfOpen(*reader, path.c_str(), nullptr) != 0) return rows;
  for (int32_t i = 0; i < reader->recordCount && DbfReadRecord(*reader) == 0; ++i)
    rows.emplace_back(reader->record.data(), static_cast<size_t>(reader->recordLength));
  DbfClose(*reader);
  return rows;
}

TEST(DbfWriterTest, WriterWithoutRecordsGivesHeaderTerminatorAndEndMark) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("EMPTY.DBF").toStdString();
  auto w = MakeWriter(kPeople);
  ASSERT_EQ(DbfOpen(*w, nullptr, path.c_str()), 0);
  ASSERT_EQ(DbfClose(*w), 0);
  const std::string b = ReadDbfBytes(path);
  // Three descriptors of 32 bytes, plus 33 for the 32-byte file header and the terminator, make
  // 129. The file is one byte longer, for the end mark.
  const size_t headerLength = 32 * 3 + 33;
  ASSERT_EQ(b.size(), headerLength + 1);
  EXPECT_EQ(b[0], 0x03);
  EXPECT_EQ(Little(b, 4, 4), 0u);
  EXPECT_EQ(Little(b, 8, 2), headerLength);
  EXPECT_EQ(Little(b, 10, 2), 1u + 6 + 4 + 1);
  EXPECT_EQ(b.substr(32, 4), std::string("NAME"));
  EXPECT_EQ(b[32 + 11], 'C');
  // The terminator stands right behind the header and three descriptors, at offset 128.
  EXPECT_EQ(b[32 * 4], dbase::kDescriptorEnd);
  EXPECT_EQ(b.back(), dbase::kEndMark);
}

// Sets fields one after another in a single record and checks the stored text at once. Field 0
// addresses the deletion mark, shown as an asterisk, and 6 is one past the last field. 123456 with
// two decimals needs nine characters in a field of eight, so it is reported and filled with
// asterisks.
TEST(DbfWriterTest, ValuesArePlacedByTheirFieldType) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("VALUES.DBF").toStdString();
  auto w = MakeWriter({{"TEXT", 'C', 5, 0}, {"FLAG", 'L', 1, 0}, {"MEMO", 'M', 10, 0}, {"AMOUNT", 'N', 8, 2},
                       {"WHEN", 'D', 8, 0}});
  ASSERT_EQ(DbfOpen(*w, nullptr, path.c_str()), 0);
  struct Case {
    int field;
    DbfValue value;
    int status;
    std::string stored;
  };
  const Case cases[] = {
      {1, std::string("Cutting"), 0, "Cutti"},  // cut to the width
      {1, std::string("ab"), 0, "ab   "},       // padded with blanks
      {2, int32_t{1}, 0, "T"},
      {2, int32_t{0}, 0, "F"},
      {3, int32_t{0}, 0, "          "},  // block 0 stays blank
      {3, int32_t{17}, 0, "        17"},
      {4, 3.14159, 0, "    3.14"},
      {4, std::string("12"), 0, "12      "},  // a text goes in as it is
      // Wider than the field: asterisks and a report, not 123456 cut to 12345.6.
      {4, 123456.0, kDbfNumberTooWide, "********"},
      {5, std::string("20240229"), 0, "20240229"},
      {0, int32_t{1}, 0, "*"},
      {6, std::string("x"), kDbfNoSuchField, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(DbfSetFieldValue(*w, c.field, c.value), c.status);
    EXPECT_EQ(DbfFieldText(*w, c.field), c.stored);
  }
  EXPECT_EQ(DbfSetField(*w, 2, nullptr, 0, -1, 2), 0);  // decimals for a logical field are refused ...
  // The call above still returns 0, so the refusal is seen only in the writer's error member.
  EXPECT_EQ(w->error, kDbfDecimalsNotNumeric);
  EXPECT_EQ(+w->fields[2].decimals, 0);                 // ... and not set
  EXPECT_EQ(DbfSetField(*w, 9, "X", 'C', 1, 0), kDbfNoSuchField);
  DbfClose(*w);
}

TEST(DbfWriterTest, SameFileAppendKeepsTheRecordsAndEndsTheFileAgain) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("PEOPLE.DBF").toStdString();
  auto w = MakeWriter(kPeople);
  ASSERT_EQ(DbfOpen(*w, nullptr, path.c_str()), 0);
  AppendPerson(*w, "Ann", 31, 1);
  AppendPerson(*w, "Bob", 42, 0);
  ASSERT_EQ(DbfClose(*w), 0);

  // A torn record after the end mark must not shift the appended ones.
  WriteDbfBytes(path, ReadDbfBytes(path) + "xyz");
  // Created without fields, because the layout comes from the header of the file being opened.
  auto again = DbfCreate(0, 0);
  ASSERT_EQ(DbfOpen(*again, path.c_str(), path.c_str()), 0);
  EXPECT_EQ(again->fieldCount, 3);
  AppendPerson(*again, "Cy", 7, 1);
  ASSERT_EQ(DbfClose(*again), 0);

  const std::string b = ReadDbfBytes(path);
  EXPECT_EQ(Little(b, 4, 4), 3u);
  // 129 header bytes, three records of 12 and one end mark make 166. Had the new record been
  // placed behind the torn bytes, the file would be longer and the last row shifted.
  EXPECT_EQ(b.size(), 129u + 3 * 12 + 1);
  EXPECT_EQ(b.back(), dbase::kEndMark);
  const std::vector<std::string> rows = {" Ann     31T", " Bob     42F", " Cy       7T"};
  EXPECT_EQ(ReadAllRecords(path), rows);
}

// With different names for input and output, the existing records are carried over first and new
// ones follow. The input must still have its single record afterwards.
TEST(DbfWriterTest, CopyFormWritesTheInputsRecordsThenAppends) {
  QTemporaryDir dir;
  const std::string in = dir.filePath("IN.DBF").toStdString(), out = dir.filePath("OUT.DBF").toStdString();
  auto w = MakeWriter(kPeople);
  ASSERT_EQ(DbfOpen(*w, nullptr, in.c_str()), 0);
  AppendPerson(*w, "Ann", 31, 1);
  ASSERT_EQ(DbfClose(*w), 0);
  auto copy = DbfCreate(0, 0);
  ASSERT_EQ(DbfOpen(*copy, in.c_str(), out.c_str()), 0);
  AppendPerson(*copy, "Dee", 5, 0);
  ASSERT_EQ(DbfClose(*copy), 0);
  const std::vector<std::string> rows = {" Ann     31T", " Dee      5F"};
  EXPECT_EQ(ReadAllRecords(out), rows);
  EXPECT_EQ(ReadAllRecords(in).size(), 1u);
}

TEST(DbfWriterTest, DamagedHeadersAreRefusedWithTheirCode) {
  QTemporaryDir dir;
  const std::string good = dir.filePath("GOOD.DBF").toStdString();
  auto w = MakeWriter(kPeople);
  ASSERT_EQ(DbfOpen(*w, nullptr, good.c_str()), 0);
  AppendPerson(*w, "Ann", 31, 1);
  ASSERT_EQ(DbfClose(*w), 0);
  const std::string bytes = ReadDbfBytes(good);

  struct Case {
    const char* what;
    size_t at;
    std::string patch;
    size_t cut;  // keep this many bytes (0: all)
    int code;
  };
  // Each row spoils one thing in a valid file of 142 bytes. The record length of 12 becomes 13;
  // the header length becomes 32767, past the end, or 16, less than the file header itself.
  // Patches containing a zero byte state their length, as the text would otherwise end at that
  // byte.
  const Case cases[] = {
      {"record length that does not match the fields", 10, std::string("\x0D\x00", 2), 0, kDbfRecordLengthMismatch},
      {"version of another format", 0, "\x30", 0, kDbfWrongVersion},
      {"no terminator after the descriptors", 128, "X", 0, kDbfNoTerminator},
      {"header cut short", 0, "", 20, kDbfReadHeaderFailed},
      {"header length past the file", 8, std::string("\xFF\x7F", 2), 0, kDbfReadHeaderFailed},
      {"header length inside the file header", 8, std::string("\x10\x00", 2), 0, kDbfReadHeaderFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = bytes;
    // An empty patch changes nothing, so the cut case differs from the good file only by its
    // length.
    damaged.replace(c.at, c.patch.size(), c.patch);
    if (c.cut) damaged.resize(c.cut);
    const std::string path = dir.filePath("DAMAGED.DBF").toStdString();
    WriteDbfBytes(path, damaged);
    auto reader = DbfCreate(0, 0);
    EXPECT_EQ(DbfOpen(*reader, path.c_str(), nullptr), c.code);
    // A refused open must not leave the file held, since the next round writes the same path
    // again.
    EXPECT_EQ(reader->file, nullptr);
  }
  auto reader = DbfCreate(0, 0);
  EXPECT_EQ(DbfOpen(*reader, nullptr, nullptr), kDbfNoFileNamed);
  EXPECT_EQ(DbfOpen(*reader, dir.filePath("MISSING.DBF").toStdString().c_str(), nullptr), kDbfCannotOpen);
}

// The two files the planner export writes, read by an independent dBASE reader.
// python3-dbf opens only names ending in .dbf, so other extensions are read
// through a copy.
const char* const kReadTables = R"(
import dbf, shutil, sys
for path in sys.argv[1:]:
    name = path.rsplit('/', 1)[-1]
    if not path.lower().endswith('.dbf'):
        shutil.copy(path, path + '.dbf')
        path += '.dbf'
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    print(name, t.record_length, len(t))
    for r in t:
        print('|'.join(str(v).strip() for v in r))
    t.close()
)";

TEST(DbfWriterTest, PlannerFilesReadFieldForFieldInPythonDbf) {
  if (!DebianPythonHasModule("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  QTemporaryDir dir;
  // Entries: 31 text fields of widths 5 to 79, a record of 1,182 bytes.
  std::vector<FieldSpec> entryFields;
  std::vector<std::string> names;
  // All names are built before the specs take pointers to their text; growing the vector later
  // could move the strings and leave those pointers dangling.
  for (int i = 0; i < 31; ++i) names.push_back("FIELD" + std::to_string(i + 1));
  // Thirteen fields of 79, seventeen of 5 and one of 69 give 1181 bytes; the deletion mark makes
  // it 1182, as checked below.
  for (int i = 0; i < 31; ++i) entryFields.push_back({names[static_cast<size_t>(i)].c_str(), 'C', i < 13 ? 79 : i < 30 ? 5 : 69, 0});
  const std::string entries = dir.filePath("PLANNER.DBF").toStdString();
  auto w = MakeWriter(entryFields, 1182);
  EXPECT_EQ(w->recordLength, 1182);
  ASSERT_EQ(DbfOpen(*w, nullptr, entries.c_str()), 0);
  for (int row = 0; row < 2; ++row) {
    for (int f = 1; f <= 31; ++f)
      DbfSetFieldValue(*w, f, f == 31 ? std::string() : "r" + std::to_string(row) + "f" + std::to_string(f));
    ASSERT_EQ(DbfAppendRecord(*w), 0);
  }
  ASSERT_EQ(DbfClose(*w), 0);

  // Appointments: three numbers and the regarding text, a record of 271 bytes.
  const std::string calendar = dir.filePath("PLANNER.CAL").toStdString();
  auto c = MakeWriter({{"DURATION", 'N', 4, 0}, {"STIME", 'N', 10, 0}, {"RTYPE", 'N', 2, 0}, {"REGARD", 'C', 254, 0}},
                      271);
  // 4 + 10 + 2 + 254 is 270, and the deletion mark adds one.
  EXPECT_EQ(c->recordLength, 271);
  ASSERT_EQ(DbfOpen(*c, nullptr, calendar.c_str()), 0);
  DbfSetFieldValue(*c, 1, 90.0);
  DbfSetFieldValue(*c, 2, 1700000000.0);
  DbfSetFieldValue(*c, 3, 2.0);
  DbfSetFieldValue(*c, 4, std::string("Review the budget"));
  ASSERT_EQ(DbfAppendRecord(*c), 0);
  ASSERT_EQ(DbfClose(*c), 0);

  QString out;
  ASSERT_EQ(RunDebianPython(kReadTables, {QString::fromStdString(entries), QString::fromStdString(calendar)}, &out), 0)
      << out.toStdString();
  std::string expected = "PLANNER.DBF 1182 2\n";
  for (int row = 0; row < 2; ++row) {
    for (int f = 1; f <= 31; ++f) {
      // Rebuilds the values written above. Fields 14 to 30 are five wide, which a value such as
      // r0f14 just fills; the last field was written empty and ends the line.
      std::string value = f == 31 ? "" : "r" + std::to_string(row) + "f" + std::to_string(f);
      if (value.size() > 5 && f > 13) value.resize(5);
      expected += value + (f < 31 ? "|" : "\n");
    }
  }
  expected += "PLANNER.CAL 271 1\n90|1700000000|2|Review the budget\n";
  EXPECT_EQ(out.toStdString(), expected);
}

// A memo field changes the version byte and brings a second file with the ending DBT, even if no
// record has a memo. The reader needs both to open the table.
TEST(DbfWriterTest, TableWithAMemoFieldOpensInPythonDbf) {
  if (!DebianPythonHasModule("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  QTemporaryDir dir;
  const std::string path = dir.filePath("NOTES.DBF").toStdString();
  auto w = MakeWriter({{"NAME", 'C', 10, 0}, {"NOTE", 'M', 10, 0}, {"OK", 'L', 1, 0}});
  ASSERT_EQ(DbfOpen(*w, nullptr, path.c_str()), 0);
  DbfSetFieldValue(*w, 1, std::string("Memo-less"));
  // Block 0 means no memo and is stored as blanks, which the reader prints as nothing between the
  // two bars.
  DbfSetFieldValue(*w, 2, int32_t{0});
  DbfSetFieldValue(*w, 3, int32_t{1});
  ASSERT_EQ(DbfAppendRecord(*w), 0);
  ASSERT_EQ(DbfClose(*w), 0);
  // A plain char may be signed and would then compare as negative for a byte with its top bit set.
  EXPECT_EQ(static_cast<unsigned char>(ReadDbfBytes(path)[0]), dbase::kVersionDbase3Memo);
  EXPECT_TRUE(QFile::exists(dir.filePath("NOTES.DBT")));
  QString out;
  ASSERT_EQ(RunDebianPython(kReadTables, {QString::fromStdString(path)}, &out), 0) << out.toStdString();
  EXPECT_EQ(out.toStdString(), "NOTES.DBF 22 1\nMemo-less||True\n");
}

}  // namespace
