/*
 * Checks the files written for the planner: a dictionary built from a resource, a contact table
 * and a calendar table. The small parts come first, namely start minutes, descriptions, the
 * dictionary's bytes and the base name, and then whole exports. Finished tables are read back with
 * Python's dbf module, so an independent reader judges the format; those checks are skipped where
 * the module is not installed. Further tests cut or fail an export and look at what is left in the
 * folder.
 */
#include "integration/planner_export_files.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/text_store.h"
#include "folders/tests/folders_fixture.h"
#include "platform/files/tests/replacement_cuts.h"
#include "platform/tests/debian_python.h"

namespace {

class PlannerExportFilesTest : public folders_test::FoldersTest {
 protected:
  std::string Dir() { return Folder("planner"); }
  // Each byte holds its own offset, modulo 256, so a piece copied from the wrong place shows up:
  // byte 44 is 44 and byte 278 is 22.
  static std::vector<uint8_t> Resource() {
    std::vector<uint8_t> r(300);
    for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>(i);
    return r;
  }
};

// One day and 1:30 make 1440 + 90 = 1530. Up to 1 March it is 31 + 28 = 59 days, and 59 times 1440
// is 84960; a 29 February would add another 1440.
TEST_F(PlannerExportFilesTest, StartMinutesCountFrom1900) {
  EXPECT_EQ(PlannerStartMinutes({1900, 1, 2}, 1, 30), 1530);
  EXPECT_EQ(PlannerStartMinutes({1900, 3, 1}, 0, 0), 84960);  // 1900 was no leap year
  EXPECT_EQ(PlannerStartMinutes({1900, 1, 1}, 0, 0), 0);
}

// Empty parts and repeated ones bring no separator. The second item is 300 characters long, so its
// result must be cut to the limit.
TEST_F(PlannerExportFilesTest, DescriptionsJoinTheirPartsAndAreCut) {
  const std::string sep = GetText(3554);
  PlannerCalendarItem a;
  a.appointment = true;
  a.listText = "Lunch";
  a.company = "Lunch";  // the same as the list text: not repeated
  a.contact = "Ann";
  a.text = "bring slides";
  EXPECT_EQ(PlannerDescription(a), "Lunch" + sep + "Ann" + sep + "bring slides");
  PlannerCalendarItem b;
  b.listText = std::string(300, 'x');
  EXPECT_EQ(PlannerDescription(b).size(), kPlannerDescriptionLimit);
}

// The expected bytes are put together by hand: the resource's first 3 bytes, the title with its
// zero, the 235 bytes from 44 to 278, the four field names with a zero each, and 4 closing zeros.
// The base name is padded to 8 bytes and placed at 1 and 222 within the block, which is 45 and 266
// in the resource.
TEST_F(PlannerExportFilesTest, TheDictionaryCarriesTheBaseNameTwice) {
  const std::vector<uint8_t> r = Resource();
  const std::vector<uint8_t> d = BuildPlannerDictionary(r, "K12", {"F1", "F2", "F3", "F4"}, "Title");
  std::vector<uint8_t> expected(r.begin(), r.begin() + 3);
  for (char c : std::string("Title")) expected.push_back(static_cast<uint8_t>(c));
  expected.push_back(0);
  std::vector<uint8_t> block(r.begin() + 44, r.begin() + 279);
  const uint8_t name[8] = {'K', '1', '2', 0, 0, 0, 0, 0};
  std::copy(name, name + 8, block.begin() + 1);
  std::copy(name, name + 8, block.begin() + 222);
  expected.insert(expected.end(), block.begin(), block.end());
  for (const char* f : {"F1", "F2", "F3", "F4"}) {
    for (const char* c = f; *c; ++c) expected.push_back(static_cast<uint8_t>(*c));
    expected.push_back(0);
  }
  expected.insert(expected.end(), 4, 0);
  EXPECT_EQ(d, expected);
  // The block reaches to byte 278, so a resource needs at least 279 bytes; one byte less gives an
  // empty dictionary.
  EXPECT_TRUE(BuildPlannerDictionary(std::vector<uint8_t>(278), "K1", {}, "").empty());
}

// The same start value twice must give two names, because the first is already taken in the
// folder. Eight characters is also the room the dictionary has for the name.
TEST_F(PlannerExportFilesTest, ABaseNameIsTakenOnlyOnce) {
  const std::string first = TakePlannerBaseName(Dir(), 0x1234);
  const std::string second = TakePlannerBaseName(Dir(), 0x1234);
  EXPECT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_LE(first.size(), 8u);
}

// Prints a line with the name, record length, record count and first four columns for each table,
// then the first four values of each record. A .CAL file is copied under a .dbf ending before it
// is opened, while the printed name stays that of the original.
const char* const kReadTables = R"(
import dbf, shutil, sys
for path in sys.argv[1:]:
    name = path.rsplit('/', 1)[-1]
    if not path.lower().endswith('.dbf'):
        shutil.copy(path, path + '.dbf')
        path += '.dbf'
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    print(name, t.record_length, len(t), ' '.join(t.structure()[:4]).upper())
    for r in t:
        print('|'.join(str(v).strip() for v in list(r)[:4]))
    t.close()
)";

// One export holds an appointment on 2 January 1900 at 1:30 for 45 minutes, which must read back
// as 45|1530|1|Call. The other has no items and still gets one record, filled with 1, 1, 1 and a
// standard text.
TEST_F(PlannerExportFilesTest, CalendarExportReadsBackInPythonDbf) {
  if (!DebianPythonHasModule("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  PlannerCalendarItem item;
  item.appointment = true;
  item.date = {1900, 1, 2};
  item.hasStart = true;
  item.hour = 1;
  item.minute = 30;
  item.minutes = 45;
  item.listText = "Call";
  std::string error;
  ASSERT_TRUE(WritePlannerCalendarExport(Dir(), "KA", Resource(), {item}, &error)) << error;
  ASSERT_TRUE(WritePlannerCalendarExport(Dir(), "KB", Resource(), {}, &error)) << error;
  QString out;
  ASSERT_EQ(RunDebianPython(kReadTables, {QString::fromStdString(Dir() + "/KA.DBF"), QString::fromStdString(Dir() + "/KA.CAL"),
                                          QString::fromStdString(Dir() + "/KB.CAL")},
                            &out),
            0)
      << out.toStdString();
  const std::string text = out.toStdString();
  EXPECT_NE(text.find("KA.DBF 1182 1 COMPANY C(59) NAME C(39) LAST_NAME C(59) PHONE1 C(21)\nCOMPANY|LAST_NAME||"),
            std::string::npos)
      << text;
  // The record length is one byte for the deletion mark plus the four columns: 1 + 4 + 10 + 2 +
  // 254 = 271.
  EXPECT_NE(text.find("KA.CAL 271 1 DURATION N(4,0) STIME N(10,0) RTYPE N(2,0) REGARD C(254)\n45|1530|1|Call\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("KB.CAL 271 1 DURATION N(4,0) STIME N(10,0) RTYPE N(2,0) REGARD C(254)\n1|1|1|" +
                      std::string(GetText(3555))),
            std::string::npos)
      << text;
}

// The files hold contact data: a failed export leaves none behind.
// The dictionary is written over the file that took its name, and the tables over
// any of theirs: each is whole, old or new, wherever the export is cut.
TEST_F(PlannerExportFilesTest, AnExportCutWhileWrittenLeavesEveryFileWhole) {
  std::string error;
  const auto write = [&] { EXPECT_TRUE(WritePlannerCalendarExport(Dir(), "KE", Resource(), {}, &error)) << error; };
  ExpectEveryCutLeavesAWholeFile(Dir() + "/KE.DIC", "older dictionary", write);
  for (const char* table : {"/KE.DBF", "/KE.CAL"}) {
    SCOPED_TRACE(table);
    const std::string path = Dir() + table;
    // The finished table serves as the yardstick: a cut after the rename must leave exactly these
    // bytes.
    const std::string whole = FileBytes(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "older table";
    const int file = table == std::string("/KE.DBF") ? 1 : 2;
    for (const ReplaceFault& cut : CutPoints(whole.size(), file)) {
      SCOPED_TRACE(CutName(cut));
      // Put back before each cut, as an earlier cut after the rename has already replaced the old
      // table.
      std::ofstream(path, std::ios::binary | std::ios::trunc) << "older table";
      // Makes sure the cut was really reached; an export that ran to its end would say nothing
      // about half-written files.
      ASSERT_EQ(RunCutShort(cut, write), CutOutcome::kStopped);
      EXPECT_EQ(FileBytes(path), CutAfterRename(cut) ? whole : "older table");
    }
  }
}

// The first export fails on a value, six digits for a column of four, and the second on a resource
// of 10 bytes, too short for the dictionary. Both use the same folder, so the one listing at the
// end covers them together.
TEST_F(PlannerExportFilesTest, AFailedExportLeavesNoFile) {
  std::string error;
  PlannerCalendarItem wide;
  wide.minutes = 123456;  // wider than DURATION's four places
  EXPECT_FALSE(WritePlannerCalendarExport(Dir(), "KC", Resource(), {wide}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(WritePlannerCalendarExport(Dir(), "KD", std::vector<uint8_t>(10), {}, &error));
  EXPECT_TRUE(QDir(QString::fromStdString(Dir())).entryList(QDir::Files).isEmpty());
}

}  // namespace

#include "integration/tests/entry_folder_fixture.h"

namespace {

class PlannerContactExportTest : public integration_test::EntryFolderTest {};

// Prints every column of each record, unlike the script above, so that a value can be found by its
// field number.
const char* const kReadNames = R"(
import dbf, sys
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
print(t.record_length, len(t))
for r in t:
    print('|'.join(str(v).strip() for v in r))
t.close()
)";

// Of two equal keys the later one counts, and a key without a name is left out: BETA, ACME 1,
// empty, BETA becomes ACME 1, BETA. The order is checked before the skip, so that part runs
// without Python too.
TEST_F(PlannerContactExportTest, EntriesChosenTwiceAreWrittenOnceAtTheirLastPlace) {
  using Key = std::pair<std::string, uint16_t>;
  const std::vector<Key> chosen = {{"BETA", 0}, {"ACME", 1}, {"", 0}, {"BETA", 0}};
  EXPECT_EQ(PlannerExportOrder(chosen), (std::vector<Key>{{"ACME", 1}, {"BETA", 0}}));
  if (!DebianPythonHasModule("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  const std::string folder = ProgramPath("planner");
  std::filesystem::create_directories(folder);
  // The content is of no interest here; the resource only has to be long enough for the
  // dictionary.
  std::vector<uint8_t> resource(300, 7);
  std::string error;
  ASSERT_TRUE(WritePlannerContactExport(folder, "KX", resource, chosen, {"Region"}, "Fair", &error)) << error;
  QString out;
  ASSERT_EQ(RunDebianPython(kReadNames, {QString::fromStdString(folder + "/KX.DBF")}, &out), 0) << out.toStdString();
  const QStringList lines = out.trimmed().split('\n');
  // One summary line and one line for each of the two records.
  ASSERT_EQ(lines.size(), 3) << out.toStdString();
  EXPECT_EQ(lines[0], "1182 2");
  const QStringList acme = lines[1].split('|'), beta = lines[2].split('|');
  ASSERT_EQ(acme.size(), 31);
  // Index 2 is LAST_NAME, the third column. Smith in the first record and Brown in the second also
  // confirm that the table keeps the export order.
  EXPECT_EQ(acme[2], "Smith");
  EXPECT_EQ(beta[2], "Brown");
  EXPECT_EQ(acme[16], "Springfield");  // the city, field 17
}

}  // namespace
