// Every file the exchange writes over an older one (exports, dBASE tables, the
// transfer's summary and package) is cut at points of its writing: the file left
// is the old one whole, or the new one once it has taken the old one's place.

#include <QDir>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/text_store.h"
#include "exchange/dbf_writer.h"
#include "exchange/exchange_state.h"
#include "exchange/export_entries.h"
#include "exchange/tests/exchange_fixture.h"
#include "exchange/transfer_package.h"
#include "exchange/transfer_state.h"
#include "platform/files/tests/replacement_cuts.h"

namespace exchange_test {
namespace {

struct ReplacedFileWriter {
  const char* name;
  // Writes the file into the folder; answers its path (the same at every call).
  std::function<std::string(const std::string& folder)> write;
};

const ReplacedFileWriter kReplacedFileWriters[] = {
    {"delimited export",
     [](const std::string& out) {
       ExchangeState& state = CurrentExchange();
       state.fileName = out + "/export.csv";
       state.kind = ",";
       state.header = true;
       state.map = {{kBuiltInTargetWord, kTargetCompany, 0}, {kBuiltInTargetWord, kTargetCity, 0}};
       EXPECT_EQ(ExportEntries({MakeEntryKey("CO1", 0), MakeEntryKey("CO2", 0)}), 0);
       return state.fileName;
     }},
    {"dBASE table",
     [](const std::string& out) {
       const std::string path = out + "/PEOPLE.DBF";
       auto writer = DbfCreate(2, 0);
       DbfSetField(*writer, 1, "NAME", 'C', 20, 0);
       DbfSetField(*writer, 2, "AGE", 'N', 4, 0);
       EXPECT_EQ(DbfOpen(*writer, nullptr, path.c_str()), 0);
       for (int i = 0; i < 40; ++i) {
         DbfSetFieldValue(*writer, 1, "Person " + std::to_string(i));
         DbfSetFieldValue(*writer, 2, double(20 + i));
         EXPECT_EQ(DbfAppendRecord(*writer), 0);
       }
       EXPECT_EQ(DbfClose(*writer), 0);
       return path;
     }},
    {"transfer summary",
     [](const std::string& out) {
       TransferState state;
       state.entries.added = 3;
       std::string error;
       const std::string path = out + "/summary.txt";
       EXPECT_TRUE(WriteTransferSummaryFile(path, state, "MASTER", true, &error)) << error;
       return path;
     }},
    {"transfer package",
     [](const std::string& out) {
       const std::string folder = out + "/package";
       QDir().mkpath(QString::fromStdString(folder));
       const std::string data = folder + "/ENTRIES.DAT";
       std::ofstream(data, std::ios::binary) << std::string(3000, 'e');
       std::string package, error;
       EXPECT_EQ(PackTransferFiles(folder, "Entries for you", {data}, &package, &error), 0) << error;
       return package;
     }},
};

TEST_F(ExchangeTest, ACutWriteOfAnyExchangeFileLeavesTheOldFileOrTheNewOneWhole) {
  MakeEmpty();
  ResetExchange();
  EntryRecord first = Entry("CO1", 0, '1', "Acme");
  CopyTextField(first.city, sizeof first.city, "Paris");
  AddEntry(first);
  AddEntry(Entry("CO2", 0, '1', "Bolt & Nut"));
  for (const ReplacedFileWriter& writer : kReplacedFileWriters) {
    SCOPED_TRACE(writer.name);
    const std::string out = Folder("out");
    const std::string path = writer.write(out);
    ExpectEveryCutLeavesAWholeFile(path, "an older file of that name\r\n", [&] { writer.write(out); });
  }
}

}  // namespace
}  // namespace exchange_test
