/*
 * Tests the reader on two kinds of files: tables written by the Python dbf module, and a dBASE IV
 * table with its memo file built byte by byte. ReadRows turns an open table into rows of text, so
 * that a whole file can be compared in one step. The hand-built files are also given wrong
 * lengths, counts and block numbers to see which call refuses them and with which status. Open
 * handles are shared by the whole process, so the tests end their work with DBTerminate.
 */
#include "platform/dbase/dbase_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tests/debian_python.h"

namespace {

std::string Path(const QTemporaryDir& dir, const char* name) { return dir.filePath(name).toStdString(); }

std::string ReadBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failure is recorded,
// but the calling test runs on.
void WriteBytes(const std::string& path, const std::string& bytes) {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Only trailing blanks go, so a right-aligned number keeps its leading ones, as in " 42".
std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The rows of a table as text, memo fields read from the memo file, deleted rows passed over.
std::vector<std::vector<std::string>> ReadRows(DbHandle table, DbHandle memo, bool foxPro) {
  std::vector<std::vector<std::string>> rows;
  for (std::int32_t n = 1;; ++n) {
    const int status = DBGetRecord(table, n);
    if (status == kDbDeletedRecord) continue;
    // Past the last record the status is kDbNoSuchRecord, which ends the rows. The deleted status
    // has to be sorted out before this test, or reading would stop at the first deleted row.
    if (status) break;
    std::vector<std::string> row;
    DbFieldDescription d;
    // The number of fields is not asked for; the loop runs until an index is refused.
    for (int i = 0; DBGetFieldDescription(table, i, &d) == 0; ++i) {
      std::string value;
      if (d.type == 'M') {
        std::int32_t block = 0;
        EXPECT_EQ(DBGetFieldData(table, i, &block), 0);
        // Block 0 means a blank memo field. Asking for that block would give kDbBadMemoBlock, so
        // the value just stays empty.
        if (block) {
          EXPECT_EQ(foxPro ? DBfpGetMemoRecord(memo, block, &value) : DBxbGetMemoRecord(memo, block, &value), 0);
        }
      } else {
        EXPECT_EQ(DBGetStrField(table, i, &value), 0);
        value = Trimmed(value);
      }
      row.push_back(value);
    }
    rows.push_back(row);
  }
  return rows;
}

// The 600 characters are more than one 512-byte block, so that memo is read across a block border.
// t[1] counts from 0 and is the "Gone" row, which must not turn up in the result.
const char* const kWriteTables = R"(
import dbf, datetime, sys, os
os.chdir(sys.argv[1])
t = dbf.Table('people.dbf', 'name C(20); age N(3,0); born D; ok L; notes M', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('Smith', 42, datetime.date(1980,5,17), True, 'likes tea'))
t.append(('Gone', 1, None, False, 'deleted'))
t.append(('Brown', 7, datetime.date(2001,1,2), False, 'x'*600))
dbf.delete(t[1])
t.close()
f = dbf.Table('fox.dbf', 'name C(20); notes M', dbf_type='fp')
f.open(dbf.READ_WRITE)
f.append(('Fox', 'memo in the fpt file'))
f.append(('Empty', ''))
f.close()
)";

TEST(DbaseReaderTest, TablesWrittenByPythonDbfReadBack) {
  if (!DebianPythonHasModule("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  QTemporaryDir dir;
  ASSERT_EQ(RunDebianPython(kWriteTables, {dir.path()}), 0);

  DbHandle table = 0, memo = 0;
  ASSERT_EQ(DBOpenFile(&table, Path(dir, "people.dbf"), kDbModeDbase3), 0);
  ASSERT_EQ(DBxbOpenMemo(&memo, Path(dir, "people.dbt"), 1), 0);
  std::string name;
  ASSERT_EQ(DBGetFieldName(table, &name, 4), 0);
  EXPECT_EQ(name, "NOTES");
  EXPECT_NE(DBGetFieldName(table, &name, 5), 0);
  const std::vector<std::vector<std::string>> people = {
      {"Smith", " 42", "19800517", "T", "likes tea"},
      {"Brown", "  7", "20010102", "F", std::string(600, 'x')}};
  EXPECT_EQ(ReadRows(table, memo, false), people);
  EXPECT_EQ(DBxbCloseMemo(memo), 0);
  EXPECT_EQ(DBCloseFile(table), 0);

  // A FoxPro table is not a dBASE IV table; its memos are in the .FPT file.
  EXPECT_EQ(DBOpenFile(&table, Path(dir, "fox.dbf"), kDbModeDbase4), kDbWrongVersion);
  ASSERT_EQ(DBOpenFile(&table, Path(dir, "fox.dbf"), kDbModeFoxPro), 0);
  ASSERT_EQ(DBfpOpenMemo(&memo, Path(dir, "fox.fpt"), 0), 0);
  const std::vector<std::vector<std::string>> fox = {{"Fox", "memo in the fpt file"}, {"Empty", ""}};
  EXPECT_EQ(ReadRows(table, memo, true), fox);
  // Closes the FoxPro table and its memo together, so the table's handle is unknown afterwards.
  DBTerminate();
  EXPECT_EQ(DBCloseFile(table), kDbBadHandle);
}

// A dBASE IV table with a memo, laid out by hand: python3-dbf writes no dBASE IV tables.
struct Dbase4Files {
  std::string table, memo;
};

// The two lengths are written as given, true or not, so that a test can make a header that
// contradicts the rest. The values that fit are 32 * 3 + 1 = 97 (header, two descriptors,
// terminator) and 1 + 8 + 10 = 19.
Dbase4Files MakeDbase4(std::uint16_t headerLength, std::uint16_t recordLength, std::uint32_t memoBlock) {
  std::string h(32, '\0');
  h[0] = static_cast<char>(0x8B);
  h[1] = 124, h[2] = 1, h[3] = 1;
  h[4] = 1;  // one record
  h[8] = static_cast<char>(headerLength & 0xFF), h[9] = static_cast<char>(headerLength >> 8);
  h[10] = static_cast<char>(recordLength & 0xFF), h[11] = static_cast<char>(recordLength >> 8);
  auto descriptor = [](const char* name, char type, int length) {
    std::string d(32, '\0');
    std::memcpy(d.data(), name, std::strlen(name));
    d[11] = type;
    d[16] = static_cast<char>(length);
    return d;
  };
  std::string table = h + descriptor("CITY", 'C', 8) + descriptor("REMARK", 'M', 10) + "\x0D";
  char block[11];
  std::snprintf(block, sizeof block, "%10u", memoBlock);
  // The first blank is the deletion mark of a live record. After it come the 8 characters of CITY
  // and the 10 of the right-aligned block number.
  table += std::string(" Paris   ") + block + "\x1A";

  std::string memo(512, '\0');
  memo[0] = 2;  // next free block
  memo[20] = 0, memo[21] = 2;  // block size 512
  const std::string text = "Memo of dBASE IV";
  std::string b(8, '\0');
  b[0] = static_cast<char>(0xFF), b[1] = static_cast<char>(0xFF), b[2] = 8;
  // 16 characters of text plus the 8 bytes of the block's head give 24.
  b[4] = static_cast<char>(text.size() + 8);
  memo += b + text;
  // Fills the file up to two whole blocks, the header and the text.
  memo.resize(1024, '\0');
  return {table, memo};
}

TEST(DbaseReaderTest, Dbase4MemoBlocksCarryTheirLength) {
  QTemporaryDir dir;
  const Dbase4Files files = MakeDbase4(32 * 3 + 1, 19, 1);
  WriteBytes(Path(dir, "d4.dbf"), files.table);
  WriteBytes(Path(dir, "d4.dbt"), files.memo);
  DbHandle table = 0, memo = 0;
  EXPECT_EQ(DBOpenFile(&table, Path(dir, "d4.dbf"), kDbModeDbase3), kDbWrongVersion);
  ASSERT_EQ(DBOpenFile(&table, Path(dir, "d4.dbf"), kDbModeDbase4), 0);
  ASSERT_EQ(DBxbOpenMemo(&memo, Path(dir, "d4.dbt"), 2), 0);
  const std::vector<std::vector<std::string>> rows = {{"Paris", "Memo of dBASE IV"}};
  EXPECT_EQ(ReadRows(table, memo, false), rows);
  DBTerminate();
}

TEST(DbaseReaderTest, DamagedFilesAreRefused) {
  QTemporaryDir dir;
  struct Case {
    const char* what;
    std::uint16_t headerLength, recordLength;
    std::uint32_t memoBlock;
    int openStatus, memoStatus;
  };
  const Case cases[] = {
      {"header length past the end", 4000, 19, 1, kDbBadHeader, 0},
      {"record length not matching the descriptors", 97, 25, 1, kDbBadHeader, 0},
      {"memo block past the memo file", 97, 19, 9, 0, kDbBadMemoBlock},
      {"memo block whose length runs past the file", 97, 19, 1, 0, kDbBadMemoBlock},
  };
  for (const Case& c : cases) {
    Dbase4Files files = MakeDbase4(c.headerLength, c.recordLength, c.memoBlock);
    // Sets the second byte of the length, which turns 24 into 0x4018 = 16408, far more than the
    // 504 bytes left after the block's head.
    if (std::string(c.what).find("length runs") != std::string::npos) files.memo[512 + 5] = 0x40;
    WriteBytes(Path(dir, "bad.dbf"), files.table);
    WriteBytes(Path(dir, "bad.dbt"), files.memo);
    DbHandle table = 0, memo = 0;
    ASSERT_EQ(DBOpenFile(&table, Path(dir, "bad.dbf"), kDbModeDbase4), c.openStatus) << c.what;
    if (c.openStatus) continue;
    // Opening succeeds for the damaged memos too: it reads only the block size, and a block is
    // checked when its text is asked for.
    ASSERT_EQ(DBxbOpenMemo(&memo, Path(dir, "bad.dbt"), 2), 0);
    ASSERT_EQ(DBGetRecord(table, 1), 0);
    std::int32_t block = 0;
    ASSERT_EQ(DBGetFieldData(table, 1, &block), 0);
    std::string text = "left over";
    EXPECT_EQ(DBxbGetMemoRecord(memo, block, &text), c.memoStatus) << c.what;
    DBTerminate();
  }
  // A record count beyond the file's end.
  std::string truncated = MakeDbase4(97, 19, 1).table;
  // Five records of 19 bytes after a header of 97 need 192 bytes, and the file has 117.
  truncated[4] = 5;
  WriteBytes(Path(dir, "short.dbf"), truncated);
  DbHandle table = 0;
  EXPECT_EQ(DBOpenFile(&table, Path(dir, "short.dbf"), kDbModeDbase4), kDbBadHeader);
  EXPECT_EQ(DBOpenFile(&table, Path(dir, "missing.dbf"), kDbModeDbase4), kDbNotOpen);
  (void)ReadBytes;
}

}  // namespace
