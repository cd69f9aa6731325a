// A new folder: every data file created with its parameters, the standard
// documents, the default factor records and the built-in field definitions.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "data/creation_parameters.h"
#include "data/document_records.h"
#include "data/field_definitions.h"
#include "data/record_chunks.h"
#include "data/sales_process_records.h"
#include "data/tests/records_fixture.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace {

using records_test::RecordsTest;

// What a stat of each new file must show, as the folder's files are defined:
// record length, page size, file flags, keys, key segments.
struct FileExpectation {
  DataFileNumber file;
  uint16_t recordLength;
  uint16_t pageSize;
  uint16_t flags;
  uint16_t keys;
  uint16_t segments;
};

constexpr FileExpectation kFiles[] = {
    {0, 156, 1024, 9, 2, 4},     {1, 2038, 4096, 9, 8, 11},  {2, 244, 1024, 9, 6, 19},
    {3, 390, 1024, 9, 2, 7},     {4, 268, 2048, 9, 7, 28},   {5, 178, 1024, 2049, 4, 8},
    {6, 58, 1024, 1, 5, 16},     {7, 282, 1024, 9, 4, 13},   {8, 100, 4096, 1, 2, 3},
    {9, 26, 512, 1, 1, 2},       {10, 182, 1024, 9, 5, 10},  {11, 88, 2048, 3, 2, 4},
    {12, 16, 512, 0, 1, 1},      {15, 358, 4096, 1, 4, 12},  {16, 734, 2048, 9, 4, 7},
    {17, 220, 512, 9, 3, 4},     {18, 102, 1024, 9, 6, 10},  {19, 370, 1024, 9, 2, 3},
    {20, 102, 1024, 9, 6, 10},   {21, 220, 512, 9, 3, 4},    {22, 220, 512, 9, 3, 4},
    {23, 102, 1024, 9, 6, 10},   {24, 220, 512, 9, 3, 4},    {25, 102, 1024, 9, 6, 10},
    {26, 246, 1024, 9, 4, 12},   {27, 220, 512, 9, 3, 4},
};

TEST_F(RecordsTest, NewFolderGetsEveryDataFileWithItsCreationParameters) {
  ASSERT_EQ(CreateMissingDataFiles(Main()), 0);
  for (const FileExpectation& want : kFiles) {
    SCOPED_TRACE("file " + std::to_string(want.file));
    const char* owner = want.file == kUsersFile ? GetUsersFileOwnerName() : "";
    ASSERT_EQ(OpenDataFile(want.file, 0, owner, 0, Main(), 0), 0);
    std::vector<uint8_t> stat(rm::kStatBufferSize);
    ASSERT_EQ(GetFileStat(want.file, stat.data(), Main()), 0);
    CloseDataFile(want.file, Main());
    rm::FileSpecHeader head;
    std::memcpy(&head, stat.data(), sizeof head);
    EXPECT_EQ(head.recordLength, want.recordLength);
    EXPECT_EQ(head.pageSize, want.pageSize);
    EXPECT_EQ(head.fileFlags, want.flags);
    EXPECT_EQ(head.keyCount, want.keys);

    // Each segment as it was asked for at creation.
    std::vector<uint8_t> created = BuildCreateBuffer(*GetCreationParameters(want.file));
    ASSERT_EQ(created.size(), 16u + 16u * want.segments + 265u);
    for (int s = 0; s < want.segments; ++s) {
      rm::KeySegmentSpec asked, got;
      std::memcpy(&asked, created.data() + 16 + 16 * s, sizeof asked);
      std::memcpy(&got, stat.data() + 16 + 16 * s, sizeof got);
      EXPECT_EQ(got.position, asked.position) << "segment " << s;
      EXPECT_EQ(got.length, asked.length) << "segment " << s;
      EXPECT_EQ(got.flags & 0x3FF, asked.flags & 0x3FF) << "segment " << s;
      EXPECT_EQ(got.extendedType, asked.extendedType) << "segment " << s;
      EXPECT_EQ(got.nullValue, asked.nullValue) << "segment " << s;
    }
  }
}

TEST_F(RecordsTest, NewDocumentsFileHoldsTheStandardDocumentsWhole) {
  ASSERT_EQ(Open(kDocumentFile), 0);
  const auto bodies = records_test::StandardDocuments();
  struct Want {
    const char* title;
    const char* resource;
  };
  // The resource named by text 982 is missing: that document is left out.
  const Want wants[] = {{"Letter", "StdA"}, {"Fax", "StdB"}, {"Long One", "StdLong"}};
  std::vector<uint8_t> buffer(kDocumentRecordSize);
  auto* document = reinterpret_cast<DocumentRecord*>(buffer.data());
  char key[256] = {};
  uint32_t length = kDocumentRecordSize;
  // Documents longer than the buffer come as their first part.
  auto read = [&](int operation) {
    length = kDocumentRecordSize;
    return GetVariableRecord(operation, kDocumentFile, document, &length, key, 0, kNoLock, Main());
  };
  int status = read(rm::kGetFirst);
  for (int32_t number = 1; const Want& want : wants) {
    SCOPED_TRACE(want.title);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(document->documentNumber, number++);
    EXPECT_STREQ(document->title, want.title);
    EXPECT_EQ(document->documentType, 1);
    const std::string& body = bodies.at(want.resource);
    ASSERT_EQ(document->contentsLength, static_cast<int32_t>(body.size()));
    std::string contents(body.size(), '\0');
    uint32_t got = static_cast<uint32_t>(contents.size());
    ASSERT_EQ(ReadRecordChunkAt(kDocumentFile, contents.data(), &got, 0, kDocumentHeadSize, Main()),
              0);
    EXPECT_EQ(got, body.size());
    EXPECT_EQ(contents, body);
    status = read(rm::kGetNext);
  }
  EXPECT_EQ(status, rm::kStatusEndOfFile);
  CloseDataFile(kDocumentFile, Main());
}

// A file that gets its first records from its create hook is opened inside its
// own first open; what that inner open takes, its close gives back.
TEST_F(RecordsTest, NewFilesMadeWhileLoggingLeaveNoFileOpenBehind) {
  const std::vector<DataFileNumber> files = {kDocumentFile, kUsersFile, kFactorRoleFile,
                                             kDefinitionFile};
  for (DataFileNumber file : files) {
    SCOPED_TRACE(file);
    SetChangeLogging(0, 1);
    const char* owner = file == kUsersFile ? GetUsersFileOwnerName() : "";
    ASSERT_EQ(OpenDataFile(file, 0, owner, 0, Main(), 0), 0);
    if (file == kDocumentFile || file == kFactorRoleFile) {
      EXPECT_NE(Main()[file].workBuffer, nullptr);
    }
    CloseDataFile(file, Main());
    SetChangeLogging(0, 0);
    EXPECT_EQ(Main()[kChangeLogFile].openCount, 0);
    EXPECT_EQ(Main()[kIdCounterFile].openCount, 0);
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(RecordsTest, UnusedDocumentNumberFillsTheFirstGap) {
  ASSERT_EQ(Open(kDocumentFile), 0);  // standard documents 1 to 3
  EXPECT_EQ(FindUnusedDocumentNumber(), 4);
  std::vector<uint8_t> buffer(kDocumentRecordSize);
  char key[256] = {};
  const int32_t second = 2;
  std::memcpy(key, &second, sizeof second);
  uint32_t length = kDocumentRecordSize;
  ASSERT_EQ(GetVariableRecord(rm::kGetEqual, kDocumentFile, buffer.data(), &length, key, 0,
                              kNoLock, Main()),
            0);
  length = kDocumentRecordSize;
  ASSERT_EQ(DeleteRecord(kDocumentFile, buffer.data(), &length, key, 0, Main()), 0);
  EXPECT_EQ(FindUnusedDocumentNumber(), 2);
  CloseDataFile(kDocumentFile, Main());
}

TEST_F(RecordsTest, DocumentsFileMadeWhileStandardDocumentsAreOffStaysEmpty) {
  StandardDocumentsEnabled = 0;
  ASSERT_EQ(Open(kDocumentFile), 0);
  StandardDocumentsEnabled = 1;
  DocumentRecord document;
  char key[256] = {};
  uint32_t length = kDocumentRecordSize;
  EXPECT_EQ(GetRecord(rm::kGetFirst, kDocumentFile, &document, &length, key, 0, kNoLock, Main()),
            rm::kStatusEndOfFile);
  CloseDataFile(kDocumentFile, Main());
}

TEST_F(RecordsTest, NewFactorFileHoldsTheDefaultFactorsLinkedToTheirStandings) {
  ASSERT_EQ(Open(kFactorRoleFile), 0);
  ASSERT_EQ(Open(kStandingLinkFile), 0);
  struct Factor {
    uint16_t kind, subKind;
    std::string name;
    int16_t value;
    uint32_t number;
  };
  std::vector<Factor> factors;
  StepRecord record;
  char key[256] = {};
  uint32_t length = kStepRecordSize;
  for (int status = GetRecord(rm::kGetFirst, kFactorRoleFile, &record, &length, key, 0, kNoLock,
                              Main());
       status == 0; status = GetRecord(rm::kGetNext, kFactorRoleFile, &record, &length, key, 0,
                                       kNoLock, Main()))
    factors.push_back({record.kind, record.subKind, record.name, record.value, record.number});
  ASSERT_EQ(factors.size(), 9u);
  std::set<uint32_t> numbers;
  for (const Factor& f : factors) numbers.insert(f.number);
  EXPECT_EQ(numbers.size(), 9u) << "every factor has a number of its own";

  auto find = [&](uint16_t kind, uint16_t subKind, const std::string& name) -> const Factor* {
    for (const Factor& f : factors)
      if (f.kind == kind && f.subKind == subKind && f.name == name) return &f;
    return nullptr;
  };
  const Factor* factorA = find(3, 2, "Relationship");
  const Factor* factorB = find(3, 1, "Position");
  const Factor* role = find(9, 3, "Not Rated");
  ASSERT_TRUE(factorA && factorB && role);
  EXPECT_EQ(role->value, 100);
  const int16_t weights[] = {30, 15, 0, -15, -30};
  std::set<std::pair<uint32_t, uint32_t>> wantLinks = {
      {factorA->number, find(6, 2, "Not Rated")->number}};
  for (int i = 0; i < 5; ++i) {
    const Factor* standing = find(6, 1, "S" + std::to_string(i + 1));
    ASSERT_TRUE(standing);
    EXPECT_EQ(standing->value, weights[i]);
    wantLinks.insert({factorB->number, standing->number});
  }

  std::set<std::pair<uint32_t, uint32_t>> links;
  SetupLinkRecord link;
  length = kSetupLinkRecordSize;
  for (int status = GetRecord(rm::kGetFirst, kStandingLinkFile, &link, &length, key, 0, kNoLock,
                              Main());
       status == 0; status = GetRecord(rm::kGetNext, kStandingLinkFile, &link, &length, key, 0,
                                       kNoLock, Main())) {
    EXPECT_EQ(link.childKind, 6);
    links.insert({link.parent, link.child});
  }
  EXPECT_EQ(links, wantLinks);
  CloseDataFile(kStandingLinkFile, Main());
  CloseDataFile(kFactorRoleFile, Main());
}

// Definitions of file 10 with a role, as {role, database number, sequence}.
std::vector<std::vector<int>> BuiltInDefinitions(FileTable& table) {
  std::vector<std::vector<int>> found;
  DefinitionRecord record;
  char key[256] = {};
  uint32_t length = kDefinitionRecordSize;
  for (int status = GetRecord(rm::kGetFirst, kDefinitionFile, &record, &length, key, 0, kNoLock,
                              table);
       status == 0;
       status = GetRecord(rm::kGetNext, kDefinitionFile, &record, &length, key, 0, kNoLock, table))
    if (record.role) found.push_back({record.role, record.id.databaseNumber, record.id.sequenceNumber});
  return found;
}

TEST_F(RecordsTest, BuiltInDefinitionsAppearOnceHoweverOftenTheFileIsOpened) {
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(Open(kDefinitionFile), 0);
    CloseDataFile(kDefinitionFile, Main());
  }
  ASSERT_EQ(Open(kDefinitionFile), 0);
  const std::vector<std::vector<int>> want = {{2, -5, 1}, {3, -5, 2}};
  EXPECT_EQ(BuiltInDefinitions(Main()), want);
  char name[30] = {};
  EXPECT_EQ(GetEmailFieldNumber(name), 1);
  EXPECT_STREQ(name, "E-mail Address");
  EXPECT_EQ(GetWebPageFieldNumber(), 2);
  CloseDataFile(kDefinitionFile, Main());
}

TEST_F(RecordsTest, BuiltInDefinitionsStayOutWhileSwitchedOff) {
  struct Case {
    int programWide;
    int folderOff;
  };
  for (Case c : {Case{0, 0}, Case{1, 1}}) {
    SetDataDirectory(DataPath().c_str());
    BuiltInDefinitionsEnabled = c.programWide;
    SetFolderBuiltInDefinitionsOff(c.folderOff);
    ASSERT_EQ(Open(kDefinitionFile), 0);
    EXPECT_TRUE(BuiltInDefinitions(Main()).empty());
    EXPECT_EQ(GetEmailFieldNumber(nullptr), 0);
    CloseDataFile(kDefinitionFile, Main());
  }
  BuiltInDefinitionsEnabled = 1;
  SetFolderBuiltInDefinitionsOff(0);
}

}  // namespace
