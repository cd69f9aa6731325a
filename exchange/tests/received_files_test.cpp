#include "exchange/received_files.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/text_store.h"
#include "data/field_definitions.h"
#include "exchange/delimited_text.h"
#include "exchange/tests/exchange_fixture.h"
#include "folders/folder_directory.h"
#include "platform/ui/message_box.h"

namespace {

using exchange_test::ExchangeTest;

// An encoder of the .MEL format as its definition reads, independent of the
// decoder: literals, and references for runs of blanks into the window's blank
// start.
std::string EncodeReceivedBytes(std::string_view text, std::string_view identification) {
  std::string out = "Received entries\r\n";
  out += '\x1A';
  out += std::string("\x01\x23\xFA", 3);
  out += std::string("\x67\x01\x00", 3);
  std::string id(identification.substr(0, 19));
  id.resize(19, '\0');
  out += id;
  uint8_t key = 0;
  for (char c : id) {
    if (!c) break;
    key = static_cast<uint8_t>(key + static_cast<uint8_t>(c));
  }
  // Literals only, but a run of blanks is taken from the window's blank start, so
  // that both kinds of code appear.
  size_t i = 0;
  while (i < text.size()) {
    const size_t flagAt = out.size();
    out += '\0';
    uint8_t flags = 0;
    for (int bit = 0; bit < 8 && i < text.size(); ++bit) {
      size_t run = 0;
      while (i + run < text.size() && run < 18 && static_cast<uint8_t>(text[i + run] ^ key) == ' ') ++run;
      if (run >= 3 && i + run <= 4078) {
        // The window's first 4,078 bytes are blanks until written over, and the
        // writing position has not reached them while fewer bytes came out.
        out += '\0';
        out += static_cast<char>(run - 3);
        i += run;
      } else {
        flags = static_cast<uint8_t>(flags | (1u << bit));
        out += static_cast<char>(text[i] ^ key);
        ++i;
      }
    }
    out[flagAt] = static_cast<char>(flags);
  }
  const uint16_t crc = Crc16Xmodem(text.data(), text.size());
  out += static_cast<char>(crc & 0xFF);
  out += static_cast<char>(crc >> 8);
  return out;
}

TEST(ReceivedFileTest, CrcIsXmodem) {
  EXPECT_EQ(Crc16Xmodem("123456789", 9), 0x31C3);
  EXPECT_EQ(Crc16Xmodem("", 0), 0);
}

TEST(ReceivedFileTest, CompressedFilesExpandToTheirText) {
  const std::string texts[] = {"", "A", "\"List\"\r\n\"CRVTRANSFER\",\"1\",\"0\"\r\n" + std::string(40, ' ') + "end",
                               std::string(5000, 'x') + "     tail"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    std::string back;
    ASSERT_EQ(DecodeReceivedBytes(EncodeReceivedBytes(text, "Sender 42"), &back), 0);
    EXPECT_EQ(back, text);
  }
}

TEST(ReceivedFileTest, DamagedCompressedFilesAreRefused) {
  const std::string good = EncodeReceivedBytes("\"Customers\"\r\n\"a\",\"b\"\r\n", "Shop");
  const size_t idAt = good.find('\x1A') + 7;
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string wrongCrc = good;
  wrongCrc.back() = static_cast<char>(wrongCrc.back() ^ 1);
  std::string wrongId = good;
  wrongId[idAt] = 'T';  // another key byte: the text comes out other than its checksum
  std::string wrongMagic = good;
  wrongMagic[idAt - 5] = 0x24;
  std::string wrongVersion = good;
  wrongVersion[idAt - 3] = 102;
  const Case cases[] = {
      {"checksum", wrongCrc},       {"identification", wrongId},
      {"magic", wrongMagic},        {"version", wrongVersion},
      {"no header", "plain text"},  {"cut in the identification", good.substr(0, idAt + 5)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "left over";
    EXPECT_EQ(DecodeReceivedBytes(c.bytes, &text), kReceivedFileDamagedText);
    EXPECT_TRUE(text.empty());
  }
  // Noise after a good header must never read outside the file.
  std::mt19937 random(3);
  for (int n = 0; n < 200; ++n) {
    std::string noisy = good.substr(0, idAt + 19);
    for (int i = 0; i < n * 7; ++i) noisy += static_cast<char>(random());
    std::string text;
    DecodeReceivedBytes(noisy, &text);
  }
}

ReceivedControl ReadControl(const std::string& text, int* status) {
  QBuffer buffer;
  buffer.setData(QByteArray::fromStdString(text));
  buffer.open(QIODevice::ReadOnly);
  DelimitedReader reader(buffer, ',', DelimitedEncoding::kWindows);
  ReceivedControl control;
  *status = ReadReceivedControl(reader, true, &control);
  return control;
}

class ReceivedControlTest : public ExchangeTest {};

TEST_F(ReceivedControlTest, ControlRecordsNameColumnsAndTypes) {
  int status = 0;
  ReceivedControl c = ReadControl(
      "\"Fair\"\r\n\"CRVTRANSFER\",\"12\",\"133\",\"Member\"\r\n"
      "\"Company\",\"company\",\"Comp\",\"\",\"P_Hobby\",\"Size\",\"Joined\",\"Tags\"\r\n"
      "\"\",\"\",\"Text-20\",\"Text\",\"Text\",\"Number-2\",\"Date\",\"Table\"\r\n",
      &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(c.listName, "Fair");
  EXPECT_EQ(c.recordCount, 12);
  EXPECT_EQ(c.options, 133u);
  EXPECT_EQ(c.keyFieldName, "Member");
  ASSERT_EQ(c.columns.size(), 8u);
  EXPECT_EQ(c.columns[0].code, 4696);
  EXPECT_EQ(c.columns[1].code, 4696);  // compared without case
  // A name that only begins a column text names a field of its own, not the column.
  EXPECT_EQ(c.columns[2].code, 0);
  EXPECT_EQ(c.columns[2].typeWord, 0x0314);
  EXPECT_EQ(c.columns[3].code, 0);
  EXPECT_EQ(c.columns[4].name, "Hobby");
  EXPECT_EQ(c.columns[4].appliesTo, 6);
  EXPECT_EQ(c.columns[5].typeWord, 0x0202);
  EXPECT_EQ(c.columns[6].typeWord, 0x0100);
  EXPECT_EQ(c.columns[7].typeWord, 0x0000);

  const std::string damaged[] = {
      "\"L\"\r\n\"\",\"1\",\"0\"\r\n\"Company\"\r\n\"\"\r\n",             // empty marker
      "\"L\"\r\n\"CRV\",\"1\",\"0\"\r\n\"Company\"\r\n\"\"\r\n",          // a cut marker
      "\"L\"\r\n\"CRVTRANSFER\",\"x\",\"0\"\r\n\"Company\"\r\n\"\"\r\n",  // count not a number
      "\"L\"\r\n\"CRVTRANSFER\",\"1\",\"12345678901\"\r\n\"Company\"\r\n\"\"\r\n",
      "\"L\"\r\n\"CRVTRANSFER\",\"1\",\"0\"\r\n",  // no column names
      "",
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    ReadControl(text, &status);
    EXPECT_EQ(status, kReceivedControlDamagedText);
  }
}

class ReceivedImportTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    if (HasFatalFailure()) return;
    MakeEmpty();
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      const bool options = r.text.find("asks that entries") != std::string::npos;
      return options ? (allowOptions_ ? 6 : 7) : (r.style & 0x4) ? (importIt_ ? 6 : 7) : 1;
    });
  }
  void TearDown() override {
    SetMessageBoxAnswerSink(previousSink_);
    ExchangeTest::TearDown();
  }
  std::string WriteFile(const std::string& text) {
    const std::string path = Folder("in") + "/received.mti";
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
    return path;
  }
  ReceivedImportResult Import(const std::string& text, bool ask = true) {
    return ImportReceivedFile(HWND(), a_, 0, WriteFile(text), false, false, ask);
  }
  std::map<std::string, EntryRecord> Entries() {
    std::map<std::string, EntryRecord> out;
    for (const EntryRecord& e : All<EntryRecord>(kEntryFile))
      out[exchange_test::Id(e) + "/" + std::to_string(e.key.Contact_Number)] = e;
    return out;
  }

  MessageBoxAnswerSink previousSink_;
  std::vector<std::string> boxes_;
  bool importIt_ = true, allowOptions_ = false;
};

const char* const kFair =
    "\"Fair visitors\"\r\n\"CRVTRANSFER\",\"2\",\"0\"\r\n"
    "\"Id\",\"Company\",\"First Name\",\"Last Name\",\"Mail Address 1\",\"Mail City\",\"P_Hobby\",\"Tags\"\r\n"
    "\"\",\"\",\"\",\"\",\"\",\"\",\"Text\",\"Table\"\r\n"
    "\"R1\",\"acme ltd\",\"ann\",\"jones\",\"1 High St\",\"Leeds\",\"chess\",\"a;b\"\r\n"
    "\"R2\",\"Solo\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n";

TEST_F(ReceivedImportTest, RowsBecomeEntriesContactsAndTheirMailingAddress) {
  const ReceivedImportResult r = Import(kFair);
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.listName, "Fair visitors");
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_[0].find("Fair visitors"), std::string::npos);  // asked first, with the list name
  auto entries = Entries();
  ASSERT_TRUE(entries.count("R1/0"));
  EXPECT_EQ(FieldText(entries["R1/0"].Last_Name), "acme ltd");  // not in capitals: no proper case
  ASSERT_TRUE(entries.count("R1/1"));
  EXPECT_EQ(FieldText(entries["R1/1"].Last_Name), "jones");
  ASSERT_TRUE(entries.count("R1/60000"));
  EXPECT_EQ(FieldText(entries["R1/60000"].Last_Name), "Mailing Address");
  EXPECT_EQ(FieldText(entries["R1/60000"].city), "Leeds");
  EXPECT_EQ(static_cast<uint16_t>(entries["R1/1"].listRowWord), 60000);
  ASSERT_TRUE(entries.count("R2/0"));
  EXPECT_FALSE(entries.count("R2/1"));

  // The person field lands on contact 1, the two table values on the entry.
  std::map<std::string, uint16_t> fields;
  for (const DefinitionRecord& d : All<DefinitionRecord>(kDefinitionFile))
    if (d.kind == 1) fields[FieldText(d.name)] = d.fieldNumber;
  ASSERT_TRUE(fields.count("Hobby") && fields.count("Tags"));
  int tags = 0;
  bool hobbyOnContact = false;
  for (const FieldValueRecord& v : All<FieldValueRecord>(kFieldValueFile)) {
    if (v.fieldNumber == fields["Tags"] && FieldText(v.entry.IDentification) == "R1") ++tags;
    if (v.fieldNumber == fields["Hobby"]) hobbyOnContact = v.entry.Contact_Number == 1 && FieldText(v.textValue) == "chess";
  }
  EXPECT_EQ(tags, 2);
  EXPECT_TRUE(hobbyOnContact);
}

// Fault guarded: the question named the temporary file the received file was
// expanded into rather than the file the user dropped.
TEST_F(ReceivedImportTest, ADroppedCompressedFileIsAskedAboutByItsOwnName) {
  const std::string path = Folder("in") + "/FAIR.MEL";
  const std::string bytes = EncodeReceivedBytes(kFair, "Shop");
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  f.close();
  SetCurrentFolderPath(a_.c_str());
  EXPECT_EQ(ImportDroppedReceivedFile(HWND(), path), 1);
  SetCurrentFolderPath("");
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_[0].find("FAIR.MEL"), std::string::npos) << boxes_[0];
  EXPECT_TRUE(Entries().count("R2/0"));
}

TEST_F(ReceivedImportTest, AFirstRowInCapitalsSwitchesProperCaseOn) {
  std::string text = kFair;
  const std::string row = "\"R1\",\"acme ltd\",\"ann\",\"jones\",\"1 High St\",\"Leeds\",\"chess\",\"a;b\"";
  text.replace(text.find(row), row.size(), QString::fromStdString(row).toUpper().toStdString());
  ASSERT_EQ(Import(text).status, 1);
  auto entries = Entries();
  EXPECT_EQ(FieldText(entries["R1/0"].Last_Name), "Acme Ltd");
  EXPECT_EQ(FieldText(entries["R1/1"].Last_Name), "Jones");
}

TEST_F(ReceivedImportTest, NothingIsImportedWithoutTheUsersYes) {
  importIt_ = false;
  EXPECT_EQ(Import(kFair).status, 0);
  EXPECT_TRUE(Entries().empty());
}

// A stranger's file must not replace entries by its own flags.
TEST_F(ReceivedImportTest, ReplaceAndMatchByIdNeedTheUsersYes) {
  AddEntry(Entry("R2", 0, '1', "Solo"));
  AddEntry(Entry("R2", 1, '3', "Keep", "Me"));
  std::string text = kFair;
  text.replace(text.find("\"0\""), 3, "\"33\"");  // match by id, replace duplicates
  for (bool ask : {true, false}) {
    SCOPED_TRACE(ask);
    Import(text, ask);
    EXPECT_TRUE(Entries().count("R2/1")) << "the contact the file does not hold was replaced away";
  }
  allowOptions_ = true;
  Import(text);
  EXPECT_FALSE(Entries().count("R2/1"));
}

TEST_F(ReceivedImportTest, OptionFourMakesNoList) {
  std::string text = kFair;
  text.replace(text.find("\"0\""), 3, "\"4\"");
  const size_t before = All<EntryRecord>(kEntryFile).size();
  ASSERT_EQ(Import(text).status, 1);
  EXPECT_GT(All<EntryRecord>(kEntryFile).size(), before);
  for (const std::string& box : boxes_) EXPECT_EQ(box.find("saved as the list"), std::string::npos);
}

// E-commerce files have no list name record; their keys join the caller's list
// file, and nothing is asked or saved.
TEST_F(ReceivedImportTest, ECommerceCustomersJoinTheCallersListFile) {
  const std::string list = Folder("in") + "/keys.lst";
  {
    QFile f(QString::fromStdString(list));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("OLD,0\r\n");
  }
  const std::string text = std::string(kFair).substr(std::string(kFair).find("\r\n") + 2);
  const std::string path = WriteFile(text);
  const ReceivedImportResult r = ImportECommerceCustomers(HWND(), a_, 0, path, list);
  ASSERT_EQ(r.status, 1);
  // The time as "hh:mm mm/dd/yy" on a twelve-hour clock, the name whole within its width.
  EXPECT_TRUE(QRegularExpression("^E-Commerce customers \\((0[1-9]|1[0-2]):[0-5]\\d \\d\\d/\\d\\d/\\d\\d\\)$")
                  .match(QString::fromStdString(r.listName))
                  .hasMatch())
      << r.listName;
  EXPECT_TRUE(boxes_.empty());
  QFile f(QString::fromStdString(list));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toStdString(), "OLD,0\r\nR1,1\r\nR2,0\r\n");
  EXPECT_TRUE(Entries().count("R2/0"));
}

// Fault guarded: a row longer than the reader takes ended the import there, without
// a word, and the rows after it were lost while the import said it had run.
TEST_F(ReceivedImportTest, AnOverLongRowIsReportedAndTheRowsAfterItComeIn) {
  std::string text = kFair;
  const std::string longRow = "\"R9\",\"" + std::string(70000, 'x') + "\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n";
  text.insert(text.find("\"R2\""), longRow);
  ASSERT_EQ(Import(text).status, 1);
  auto entries = Entries();
  EXPECT_TRUE(entries.count("R1/0"));
  EXPECT_FALSE(entries.count("R9/0"));
  EXPECT_TRUE(entries.count("R2/0"));
  int reported = 0;
  for (const std::string& box : boxes_) reported += box.find("Record 2 is longer") != std::string::npos;
  EXPECT_EQ(reported, 1);
}

// Fault guarded: past the cut of an over-long row every quote toggled quoting, so a
// value like 12" pipe took the line end and the rows after it into the refused row;
// a quote that never closes took the rest of the file. Each such row is refused on
// its own line and counted.
TEST_F(ReceivedImportTest, RowsAfterAStrayQuoteOrAnUnclosedQuoteComeIn) {
  const std::string longValue(70000, 'x');
  const struct {
    const char* what;
    std::string badRow;
    const char* message;
  } cases[] = {
      {"stray quote past the cut", "\"R9\",\"" + longValue + "\",\"12\" pipe\",\"\",\"\",\"\",\"\",\"\"\r\n",
       "Record 2 is longer"},
      {"a quote never closed", "\"R9\",\"Open quote\r\n", "Record 2 has a quote that is never closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeEmpty();
    boxes_.clear();
    std::string text = kFair;
    text.insert(text.find("\"R2\""), c.badRow);
    text += "\"R3\",\"Third\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n";
    const ReceivedImportResult r = ImportReceivedFile(HWND(), a_, 0, WriteFile(text), false, true, true);
    ASSERT_EQ(r.status, 1);
    auto entries = Entries();
    for (const char* id : {"R1/0", "R2/0", "R3/0"}) EXPECT_TRUE(entries.count(id)) << id;
    EXPECT_FALSE(entries.count("R9/0"));
    EXPECT_EQ(r.unread, 1);
    int reported = 0;
    for (const std::string& box : boxes_) reported += box.find(c.message) != std::string::npos;
    EXPECT_EQ(reported, 1);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_NE(boxes_.back().find("1 rows were skipped: 0 had no Id, 1 could not be read"), std::string::npos)
        << boxes_.back();
  }
}

// Fault guarded: rows without an Id column (nor key fields) were passed over while
// the summary said only what was added.
TEST_F(ReceivedImportTest, RowsWithoutAnIdAreCountedAsSkipped) {
  const std::string text =
      "\"L\"\r\n\"CRVTRANSFER\",\"3\",\"0\"\r\n\"Company\",\"Mail City\"\r\n\"\",\"\"\r\n"
      "\"Acme\",\"Leeds\"\r\n\"Brio\",\"York\"\r\n\"Corto\",\"Hull\"\r\n";
  const size_t before = All<EntryRecord>(kEntryFile).size();
  const ReceivedImportResult r = ImportReceivedFile(HWND(), a_, 0, WriteFile(text), false, true, true);
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.added, 0);
  EXPECT_EQ(r.withoutId, 3);
  EXPECT_EQ(All<EntryRecord>(kEntryFile).size(), before);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.back().find("0 entries were added; 0 entries were updated or left as they were. 3 rows were "
                               "skipped: 3 had no Id, 0 could not be read or written."),
            std::string::npos)
      << boxes_.back();
}

// Fault guarded: a line break in a received e-mail value reached the entry's e-mail
// field and, from there, the commands of a mail envelope.
TEST_F(ReceivedImportTest, ReceivedEmailAddressesLoseTheirLineBreaks) {
  char name[32] = {};
  const uint16_t email = GetEmailFieldNumber(name);
  ASSERT_NE(email, 0);
  const std::string text = std::string("\"L\"\r\n\"CRVTRANSFER\",\"1\",\"0\"\r\n\"Id\",\"Company\",\"") + name +
                           "\",\"Remark\"\r\n\"\",\"\",\"Text-79\",\"Text-79\"\r\n"
                           "\"R1\",\"Acme\",\"a@b.example\r\nRCPT TO:<c@d.example>\",\"two\r\nlines\"\r\n";
  ASSERT_EQ(Import(text).status, 1);
  std::map<uint16_t, std::string> values;
  for (const FieldValueRecord& v : All<FieldValueRecord>(kFieldValueFile))
    if (FieldText(v.entry.IDentification) == "R1") values[v.fieldNumber] = FieldText(v.textValue);
  EXPECT_EQ(values[email], "a@b.exampleRCPT TO:<c@d.example>");
  // A text field of many lines keeps them.
  uint16_t remark = 0;
  for (const DefinitionRecord& d : All<DefinitionRecord>(kDefinitionFile))
    if (d.kind == 1 && FieldText(d.name) == "Remark") remark = d.fieldNumber;
  EXPECT_EQ(values[remark], "two\r\nlines");
}

}  // namespace
