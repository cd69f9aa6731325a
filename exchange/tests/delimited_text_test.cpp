/*
 * Feeds delimited text to the reader, the file check and the writer, and compares what comes back
 * with values written out in tables of cases. Most reader cases go through ReadAll, which flattens
 * records and refusals into rows, so one comparison covers both the fields and the place where
 * reading goes on. The file check is tested apart from the reader, since it looks at raw bytes
 * before an encoding is chosen. The last test sets reader and writer against Python's csv module,
 * one direction at a time, and is skipped where that module is not there.
 */
#include "exchange/delimited_text.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tests/debian_python.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Reads every record of the text as the import reads it, taking fields until the
// reader says there are no more. A record refused as too long is noted as "<long>",
// one refused for a quote that never closes as "<unclosed>" and its text.
Rows ReadAll(const std::string& text, char separator, DelimitedEncoding encoding = DelimitedEncoding::kWindows) {
  // The buffer works on this array by pointer, so the array has to outlive both the buffer and the
  // reader.
  QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  DelimitedReader reader(buffer, separator, encoding);
  Rows rows;
  for (;;) {
    const DelimitedReadResult result = reader.ReadImportRecord();
    // A refusal does not end the loop. The next call must go on with the record after it, so the
    // rows that follow "<long>" or "<unclosed>" show where the reader picked up again.
    if (result == DelimitedReadResult::kTooLong) {
      rows.push_back({"<long>"});
      continue;
    }
    if (result == DelimitedReadResult::kUnclosedQuote) {
      rows.push_back({"<unclosed>", reader.RecordText()});
      continue;
    }
    // Any other result ends the reading, so a reader that stops too early shows up as rows that
    // are not there.
    if (result != DelimitedReadResult::kRecord) break;
    std::vector<std::string> row;
    // A field's result is its length and a negative one means no more fields. An empty field gives
    // 0 and is kept, which is how ",," becomes three empty strings.
    std::string value;
    while (reader.ReadImportField(&value) >= 0) row.push_back(value);
    rows.push_back(row);
  }
  return rows;
}

TEST(DelimitedReaderTest, RecordsAndFieldsAsRfc4180Reads) {
  // Ten characters more than the record buffer holds, so this one value overflows it whatever else
  // the record contains.
  const std::string longValue(kImportRecordBufferSize + 10, 'x');
  struct Case {
    const char* what;
    std::string text;
    char separator;
    Rows rows;
  };
  // Some literals are split after a hex escape, as in "\x1A" "c,d", because the c would otherwise
  // be read as another hex digit. In the last case the refused text is the opening quote and
  // kImportRecordBufferSize - 1 characters of the value, so exactly one buffer size is kept of a
  // longer line. An unclosed record ends at the first line end after the quote that stays open,
  // even a lone LF: "three\nfour" leaves "four" as the next record.
  const Case cases[] = {
      {"comma inside quotes", "\"Smith, John\",5\r\n", ',', {{"Smith, John", "5"}}},
      {"doubled quote", "\"say \"\"hi\"\"\",x\r\n", ',', {{"say \"hi\"", "x"}}},
      {"quote then comma inside", "\"a\"\",b\",c\r\n", ',', {{"a\",b", "c"}}},
      {"line break inside quotes", "\"one\r\ntwo\",3\r\n", ',', {{"one\r\ntwo", "3"}}},
      {"last line without CR LF", "a,b\r\nc,d", ',', {{"a", "b"}, {"c", "d"}}},
      {"empty line in the middle", "a,b\r\n\r\nc,d\r\n", ',', {{"a", "b"}, {"c", "d"}}},
      {"Ctrl-Z ends the file", "a,b\r\n\x1A" "c,d\r\n", ',', {{"a", "b"}}},
      {"short record padded", "a,b,c\r\nd\r\n", ',', {{"a", "b", "c"}, {"d", "", ""}}},
      {"extra fields kept for the map to ignore", "a\r\nb,c\r\n", ',', {{"a"}, {"b", "c"}}},
      {"tab kind", "a b\tc,d\r\n", '\t', {{"a b", "c,d"}}},
      {"lone LF ends a record", "a,b\nc,d\n", ',', {{"a", "b"}, {"c", "d"}}},
      {"quote not at the start stays", "5\" screen,x\r\n", ',', {{"5\" screen", "x"}}},
      {"empty values", ",,\r\n", ',', {{"", "", ""}}},
      {"record past the buffer refused, next read", "a,b\r\n" + longValue + ",z\r\nc,d\r\n", ',',
       {{"a", "b"}, {"<long>"}, {"c", "d"}}},
      // Past the buffer a quote inside a value is plain text as before it, so the
      // record still ends at its own line end.
      {"stray quote past the buffer", "a,b\r\n" + longValue + ",12\" pipe,x\r\nc,d\r\ne,f\r\n", ',',
       {{"a", "b"}, {"<long>"}, {"c", "d"}, {"e", "f"}}},
      {"quoted value past the buffer with a doubled quote", "\"" + longValue + "\"\"x\r\n\",z\r\nc,d\r\n", ',',
       {{"<long>"}, {"c", "d"}}},
      {"unclosed quote ends at its line end", "\"Acme,Paris\r\nBeta,Rome\r\nGamma,12\" pipe\r\n", ',',
       {{"<unclosed>", "\"Acme,Paris"}, {"Beta", "Rome"}, {"Gamma", "12\" pipe"}}},
      {"unclosed quote after a closed one across lines", "\"one\r\ntwo\",\"three\nfour\r\nfive\r\n", ',',
       {{"<unclosed>", "\"one\r\ntwo\",\"three"}, {"four"}, {"five"}}},
      {"unclosed quote of a quoted file", "\"R9\",\"Open\r\n\"R2\",\"Solo\"\r\n", ',',
       {{"<unclosed>", "\"R9\",\"Open"}, {"R2", "Solo"}}},
      {"unclosed quote on the last line", "a,b\r\nc,\"d", ',', {{"a", "b"}, {"<unclosed>", "c,\"d"}}},
      {"unclosed quote past the buffer", "\"" + longValue + "\r\nc,d\r\n", ',',
       {{"<unclosed>", "\"" + longValue.substr(0, kImportRecordBufferSize - 1)}, {"c", "d"}}},
  };
  // Each case gets a new reader, so the field count that pads short records cannot carry over from
  // the case before.
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.text, c.separator), c.rows) << c.what;
}

TEST(DelimitedReaderTest, RecordTextIsTheLineAsWrittenAndOemIsConverted) {
  // In the OEM character set byte 0x81 is the u with two dots, which Windows-1252 has at 0xFC.
  QByteArray bytes("\"M\x81ller\",\"a\"\"b\"\r\n");
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  DelimitedReader reader(buffer, ',', DelimitedEncoding::kOem);
  ASSERT_EQ(reader.ReadImportRecord(), DelimitedReadResult::kRecord);
  // The record text keeps the outer and the doubled quotes and loses the line end, but its
  // characters are already converted.
  EXPECT_EQ(reader.RecordText(), "\"M\xFCller\",\"a\"\"b\"");
  std::string value;
  // Six is the length of the value without its quotes, counted after conversion.
  EXPECT_EQ(reader.ReadImportField(&value), 6);
  EXPECT_EQ(value, "M\xFCller");
}

// What the bytes of a file show: text or not, UTF-8 or not, and the characters of
// a UTF-8 file the folder's character set lacks.
TEST(DelimitedFileCheckTest, TellsTextUtf8AndTheCharactersWithoutPlace) {
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::string bytes;
    bool text, utf8;
    std::u32string missing;
  };
  // Plain ASCII counts as UTF-8 only when it has a mark, and a mark before bytes that are not
  // UTF-8 makes the file no text at all. Characters without a place are listed once, in order of
  // first appearance, so the second U+0159 adds nothing. After 65535 letters the two bytes of
  // U+0159 stand at offsets 65535 and 65536, on either side of a 64 KiB border. The cases with NUL
  // bytes give their length, as the string would otherwise end at the first NUL.
  const Case cases[] = {
      {"plain ASCII", "Name,Town\r\nSmith,Paris\r\n", true, false, U""},
      {"UTF-8 without a mark", "\xC5\xBDi\xC5\xBE" "ek,S\xC3\xA3o Paulo\r\n", true, true, U""},
      {"UTF-8 with a mark, ASCII only", mark + "a,b\r\n", true, true, U""},
      {"UTF-8 with letters outside the folder's set", "Dvo\xC5\x99\xC3\xA1k,\xC5\x81\xC3\xB3" "d\xC5\xBA,Dvo\xC5\x99\r\n",
       true, true, U"\u0159\u0141\u017A"},
      {"a sequence across the check's blocks", std::string(65535, 'a') + "\xC5\x99", true, true, U"\u0159"},
      {"Windows-1252", "M\xFCller,S\xE3o Paulo\r\n", true, false, U""},
      {"a sequence cut at the end", "abc\xC3", true, false, U""},
      {"an overlong form", "a\xC0\x80" "b", true, false, U""},
      {"NUL bytes (a JPEG)", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11), false, false, U""},
      {"UTF-16", std::string("\xFF\xFE" "a\0,\0b\0", 8), false, false, U""},
      {"a mark before bytes that are not UTF-8", mark + "M\xFCller\r\n", false, false, U""},
  };
  for (const Case& c : cases) {
    QByteArray bytes(c.bytes.data(), static_cast<qsizetype>(c.bytes.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const DelimitedFileCheck check = CheckDelimitedFile(buffer);
    EXPECT_EQ(check.text, c.text) << c.what;
    EXPECT_EQ(check.utf8, c.utf8) << c.what;
    EXPECT_EQ(check.missing, c.missing) << c.what;
    // The check has to leave the device at its start, so that a reader given the same device
    // begins with the first record.
    EXPECT_EQ(buffer.pos(), 0) << c.what;
  }
  // With a limit of 2 the third character is replaced by the dots.
  EXPECT_EQ(MissingCharacterList(U"\u0159\u4E2D\U0001F600", 2), "U+0159 U+4E2D ...");
  // UTF-8 found in the bytes wins over the second argument, which decides only for a file that is
  // not UTF-8.
  EXPECT_EQ(ChosenEncoding(DelimitedFileCheck{true, true, {}}, true), DelimitedEncoding::kUtf8);
  EXPECT_EQ(ChosenEncoding(DelimitedFileCheck{true, false, {}}, true), DelimitedEncoding::kOem);
}

TEST(DelimitedReaderTest, Utf8ValuesBecomeWindows1252WithoutTheMark) {
  // The letters at 0x8E and 0x9E have a place in Windows-1252. U+0159 has none and falls back to a
  // plain r, while the accented a after it is kept as 0xE1.
  const std::string text = "\xEF\xBB\xBF" "Name,Town\r\n\xC5\xBDi\xC5\xBE" "ek,S\xC3\xA3o Paulo\r\n\"Dvo\xC5\x99\xC3\xA1k\",x\r\n";
  EXPECT_EQ(ReadAll(text, ',', DelimitedEncoding::kUtf8),
            (Rows{{"Name", "Town"}, {"\x8Ei\x9E" "ek", "S\xE3o Paulo"}, {"Dvor\xE1k", "x"}}));
}

TEST(DelimitedWriterTest, ValuesAreQuotedWhereTheKindNeedsIt) {
  struct Case {
    std::string value, kind, written;
  };
  // A kind that begins with a quote quotes every value. The others quote a value holding their own
  // separator, a quote or a line break, so "a,b" stays bare in the tab kind, and an empty value is
  // written as nothing.
  const Case cases[] = {
      {"plain", "\",", "\"plain\""},
      {"say \"hi\"", "\",", "\"say \"\"hi\"\"\""},
      {"plain", ",", "plain"},
      {"a,b", ",", "\"a,b\""},
      {"a\r\nb", ",", "\"a\r\nb\""},
      {"a\"b", ",", "\"a\"\"b\""},
      {"a,b", "\t", "a,b"},
      {"a\tb", "\t", "\"a\tb\""},
      {"", ",", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDelimitedValue(c.value, c.kind), c.written) << c.value;
  EXPECT_EQ(FormatDelimitedLine({"a", "b,c"}, ","), "a,\"b,c\"\r\n");
}

// Files written by Python's csv module read back field for field, and lines our
// writer makes are read back by it the same.
TEST(DelimitedTextPythonTest, PythonCsvRoundTrip) {
  if (!DebianPythonHasModule("csv")) GTEST_SKIP() << "Debian's python3 is not installed";
  QTemporaryDir dir;
  // All rows have three fields, so padding of short records cannot hide a lost one. Between them
  // they hold a comma, quotes, an apostrophe, a line break and empty values at both ends.
  const Rows rows = {{"Name", "Note", "Town"},
                     {"Smith, John", "said \"yes\"", "Paris"},
                     {"O'Neil", "line one\r\nline two", ""},
                     {"", "trailing,comma,", "x"}};
  const QString fromPython = dir.filePath("py.csv");
  // The rows become a Python list literal with values in single quotes, so CR, LF and the
  // apostrophe are escaped. A backslash is passed through as it is, so a row containing one would
  // need a branch of its own.
  std::string script = "import csv,sys\nrows=[";
  for (const auto& row : rows) {
    script += "[";
    for (const auto& v : row) {
      script += "'";
      for (char c : v) {
        if (c == '\r') script += "\\r";
        else if (c == '\n') script += "\\n";
        else if (c == '\'') script += "\\'";
        else script.push_back(c);
      }
      script += "',";
    }
    script += "],";
  }
  script += "]\nw=csv.writer(open(sys.argv[1],'w',newline=''),quoting=csv.QUOTE_MINIMAL)\n";
  script += "w.writerows(rows)\n";
  ASSERT_EQ(RunDebianPython(script, {fromPython}), 0);
  QFile file(fromPython);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_EQ(ReadAll(bytes.toStdString(), ','), rows);

  for (const std::string kind : {std::string("\","), std::string(","), std::string("\t")}) {
    const QString ours = dir.filePath("ours.csv");
    QFile out(ours);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const auto& row : rows) out.write(QByteArray::fromStdString(FormatDelimitedLine(row, kind)));
    // Closing writes out what is still buffered before Python opens the file.
    out.close();
    // With newline='' Python leaves line ends alone. Otherwise the CR LF inside "line one\r\nline
    // two" would arrive as a single LF and the comparison would fail.
    const std::string check =
        "import csv,sys,json\n"
        "d='\\t' if sys.argv[2]=='tab' else ','\n"
        "print(json.dumps(list(csv.reader(open(sys.argv[1],newline=''),delimiter=d))))\n";
    QString output;
    ASSERT_EQ(RunDebianPython(check, {ours, kind == "\t" ? "tab" : "comma"}, &output), 0);
    // Builds the text json.dumps prints, with ", " between values and between rows, so the spacing
    // here has to match it exactly.
    std::string expected = "[";
    for (std::size_t r = 0; r < rows.size(); ++r) {
      expected += r ? ", [" : "[";
      for (std::size_t i = 0; i < rows[r].size(); ++i) {
        if (i) expected += ", ";
        expected += "\"";
        for (char c : rows[r][i]) {
          if (c == '"') expected += "\\\"";
          else if (c == '\r') expected += "\\r";
          else if (c == '\n') expected += "\\n";
          else expected.push_back(c);
        }
        expected += "\"";
      }
      expected += "]";
    }
    expected += "]";
    EXPECT_EQ(output.trimmed().toStdString(), expected) << "kind " << kind;
  }
}

}  // namespace
