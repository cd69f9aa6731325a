// A new folder: every data file created with its parameters, the standard
// documents, the default factor records and the built-in field definitions.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "data/creation_parameters.h"
#include "data/document_records.h"
#include "data/extended_get.h"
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
  // Rows are matched to kKeyListings by this number, and the test stops if a row here has no
  // listing there.
  DataFileNumber file;
  uint16_t recordLength;
  uint16_t pageSize;
  uint16_t flags;
  uint16_t keys;
  // Counts the segments of all keys together: file 0 has two keys of two segments each, so 4. It
  // must equal the number of segments parsed from the file's listing.
  uint16_t segments;
};

// The numbers run from 0 to 27 without 13 and 14. A file added here needs a listing in
// kKeyListings as well.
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

// Every key of every file as the folder's files are defined, key by key: "length
// at offset type", UPPER for the alternate collating sequence, "null v" for the
// null value of a key whose records are left out when any segment is null.
struct KeyListing {
  DataFileNumber file;
  // Keys are parted by "; ", the segments of a key by " + ", and the attributes in the brackets by
  // ", ". ParseListing splits at exactly these texts, so spacing counts. Offsets are counted from
  // 0 here.
  const char* keys;
};
// The pieces of one listing join into a single string, so each piece but the last has to end in ";
// " or two keys run together. The order of keys and segments counts too, because they are compared
// with the stat by index.
const KeyListing kKeyListings[] = {
    {0,
     "key 0 (unique, modifiable): 2 at 22 binary + 16 at 24 zstring UPPER; "
     "key 1 (unique): 4 at 0 binary + 4 at 4 binary"},
    {1,
     "key 0 (unique, modifiable): 24 at 24 zstring UPPER + 2 at 48 binary; "
     "key 1 (duplicates, modifiable): 2 at 50 zstring UPPER + 40 at 52 zstring UPPER; "
     "key 2 (duplicates, modifiable, null key): 40 at 1222 zstring UPPER; "
     "key 3 (duplicates, modifiable, null key): 40 at 1302 zstring UPPER; "
     "key 4 (duplicates, modifiable, null key): 20 at 1462 zstring UPPER; "
     "key 5 (duplicates, modifiable, null key): 40 at 902 zstring UPPER; "
     "key 6 (duplicates, modifiable, null key): 22 at 174 zstring UPPER; "
     "key 7 (unique): 4 at 0 binary + 4 at 4 binary"},
    {2,
     "key 0 (unique, modifiable): 24 at 0 zstring UPPER + 2 at 24 binary + 2 at 26 binary + 2 at 28 binary; "
     "key 1 (duplicates, modifiable): 2 at 26 binary, null 0 + 2 at 28 binary, null 0 + 24 at 0 zstring UPPER, null 0; "
     "key 2 (duplicates, modifiable): 2 at 26 binary, null 0 + 8 at 36 float, null 255 + 24 at 0 zstring UPPER, null 0; "
     "key 3 (duplicates, modifiable): 2 at 26 binary, null 0 + 4 at 32 date, null 255 + 24 at 0 zstring UPPER, null 0; "
     "key 4 (duplicates, modifiable): 2 at 26 binary, null 0 + 40 at 44 zstring UPPER, null 255 + 24 at 0 zstring UPPER, null 0; "
     "key 5 (duplicates, modifiable): 2 at 26 binary, null 0 + 2 at 32 binary, null 255 + 24 at 0 zstring UPPER, null 0"},
    {3,
     "key 0 (duplicates, modifiable): 2 at 22 binary + 2 at 24 binary + 16 at 26 string UPPER + 2 at 42 binary + 2 at 44 binary; "
     "key 1 (unique): 4 at 0 binary + 4 at 4 binary"},
    {4,
     "key 0 (duplicates, modifiable): 12 at 8 zstring UPPER + 4 at 20 date + 4 at 24 time; "
     "key 1 (duplicates, modifiable): 12 at 8 zstring UPPER + 24 at 28 zstring UPPER + 2 at 52 binary + 2 at 54 binary + 2 at 64 binary + 4 at 56 date + 4 at 60 time; "
     "key 2 (duplicates, modifiable): 12 at 8 zstring UPPER + 2 at 72 binary + 4 at 20 date + 4 at 24 time; "
     "key 3 (duplicates, modifiable): 24 at 28 zstring UPPER + 2 at 52 binary + 4 at 20 date + 4 at 24 time; "
     "key 4 (unique, modifiable, null key): 24 at 74 zstring UPPER + 2 at 98 binary + 4 at 100 binary + 4 at 104 binary; "
     "key 5 (duplicates, modifiable): 12 at 8 zstring UPPER + 2 at 108 binary + 4 at 112 date + 4 at 116 time; "
     "key 6 (unique): 4 at 0 binary + 4 at 4 binary"},
    {5,
     "key 0 (unique): 4 at 50 autoinc; "
     "key 1 (duplicates, modifiable): 24 at 20 zstring UPPER + 2 at 44 binary + 2 at 48 binary; "
     "key 2 (duplicates, modifiable): 4 at 90 date + 4 at 94 time; "
     "key 3 (unique): 4 at 0 binary + 4 at 4 binary"},
    {6,
     "key 0 (duplicates, modifiable): 24 at 20 zstring UPPER + 2 at 44 binary + 2 at 46 binary + 4 at 50 date + 4 at 54 time; "
     "key 1 (duplicates, modifiable): 4 at 50 date + 4 at 54 time; "
     "key 2 (duplicates, modifiable): 2 at 46 binary + 4 at 50 date + 4 at 54 time; "
     "key 3 (duplicates, modifiable): 24 at 20 zstring UPPER + 2 at 44 binary + 4 at 50 date + 4 at 54 time; "
     "key 4 (unique): 4 at 0 binary + 4 at 4 binary"},
    {7,
     "key 0 (duplicates, modifiable): 12 at 8 zstring UPPER + 4 at 20 date + 4 at 24 time; "
     "key 1 (duplicates, modifiable): 24 at 44 zstring UPPER + 2 at 68 binary + 4 at 20 date + 4 at 24 time; "
     "key 2 (duplicates, modifiable): 12 at 8 zstring UPPER + 2 at 74 binary + 4 at 28 date + 4 at 32 time; "
     "key 3 (unique): 4 at 0 binary + 4 at 4 binary"},
    {8,
     "key 0 (unique): 2 at 8 autoinc; "
     "key 1 (unique): 4 at 0 binary + 4 at 4 binary"},
    {9,
     "key 0 (unique, modifiable): 2 at 0 binary + 12 at 2 zstring UPPER"},
    {10,
     "key 0 (unique, modifiable): 2 at 8 binary + 2 at 10 binary + 2 at 12 binary; "
     "key 1 (duplicates, modifiable): 32 at 102 zstring UPPER + 2 at 8 binary; "
     "key 2 (duplicates, modifiable): 2 at 18 binary; "
     "key 3 (duplicates, modifiable): 2 at 8 binary + 2 at 20 binary; "
     "key 4 (unique): 4 at 0 binary + 4 at 4 binary"},
    {11,
     "key 0 (unique, modifiable): 2 at 8 binary + 2 at 10 binary; "
     "key 1 (unique): 4 at 0 binary + 4 at 4 binary"},
    {12,
     "key 0 (unique, modifiable): 2 at 0 binary"},
    {15,
     "key 0 (unique): 2 at 0 binary + 2 at 2 binary + 2 at 4 binary + 2 at 6 binary; "
     "key 1 (duplicates, modifiable): 2 at 2 binary + 2 at 4 binary + 12 at 8 zstring UPPER; "
     "key 2 (duplicates, modifiable): 2 at 2 binary + 12 at 8 zstring UPPER + 2 at 4 binary; "
     "key 3 (duplicates, modifiable): 2 at 2 binary + 80 at 20 zstring UPPER"},
    {16,
     "key 0 (unique): 4 at 0 binary + 4 at 4 binary; "
     "key 1 (unique, modifiable): 24 at 34 zstring UPPER + 2 at 58 binary; "
     "key 2 (duplicates, modifiable): 24 at 8 zstring UPPER + 2 at 32 binary; "
     "key 3 (duplicates, modifiable): 4 at 98 binary"},
    {17,
     "key 0 (unique): 4 at 0 binary + 4 at 4 binary; "
     "key 1 (unique): 4 at 8 binary; "
     "key 2 (duplicates, modifiable): 2 at 12 binary"},
    {18,
     "key 0 (unique): 4 at 0 binary + 4 at 4 binary; "
     "key 1 (duplicates): 4 at 8 binary; "
     "key 2 (duplicates): 2 at 16 binary; "
     "key 3 (unique): 4 at 8 binary + 4 at 12 binary; "
     "key 4 (duplicates): 4 at 8 binary + 2 at 16 binary; "
     "key 5 (unique): 4 at 12 binary + 4 at 8 binary"},
    {19,
     "key 0 (unique): 4 at 0 binary + 4 at 4 binary; "
     "key 1 (unique): 4 at 8 binary"},
    {20,
     "key 0 (unique): 4 at 0 binary + 4 at 4 binary; "
     "key 1 (duplicates): 4 at 8 binary; "
     "key 2 (duplicates): 2 at 16 binary; "
     "key 3 (unique): 4 at 8 binary + 4 at 12 binary; "
     "key 4 (duplicates): 4 at 8 binary + 2 at 16 binary; "
     "key 5 (unique): 4 at 12 binary + 4 at 8 binary"},
    {21,
     "key 0 (unique): 4 at 0 binary + 4 at 4 binary; "
     "key 1 (unique): 4 at 8 binary; "
     "key 2 (duplicates, modifiable): 2 at 12 binary"},
    {22,
     "key 0 (unique): 4 at 0 binary + 4 at 4 binary; "
     "key 1 (unique): 4 at 8 binary; "
     "key 2 (duplicates, modifiable): 2 at 12 binary"},
    {23,
     "key 0 (unique): 4 at 0 binary + 4 at 4 binary; "
     "key 1 (duplicates): 4 at 8 binary; "
     "key 2 (duplicates): 2 at 16 binary; "
     "key 3 (unique): 4 at 8 binary + 4 at 12 binary; "
     "key 4 (duplicates): 4 at 8 binary + 2 at 16 binary; "
     "key 5 (unique): 4 at 12 binary + 4 at 8 binary"},
    {24,
     "key 0 (unique): 4 at 0 binary + 4 at 4 binary; "
     "key 1 (unique): 4 at 8 binary; "
     "key 2 (duplicates, modifiable): 2 at 12 binary"},
    {25,
     "key 0 (unique): 4 at 0 binary + 4 at 4 binary; "
     "key 1 (duplicates): 4 at 8 binary; "
     "key 2 (duplicates): 2 at 16 binary; "
     "key 3 (unique): 4 at 8 binary + 4 at 12 binary; "
     "key 4 (duplicates): 4 at 8 binary + 2 at 16 binary; "
     "key 5 (unique): 4 at 12 binary + 4 at 8 binary"},
    {26,
     "key 0 (unique): 4 at 0 binary + 4 at 4 binary; "
     "key 1 (duplicates): 24 at 8 zstring UPPER + 2 at 32 binary; "
     "key 2 (duplicates): 24 at 8 zstring UPPER + 2 at 32 binary + 2 at 42 binary; "
     "key 3 (unique): 24 at 8 zstring UPPER + 2 at 32 binary + 4 at 34 binary + 4 at 38 binary + 2 at 42 binary"},
    {27,
     "key 0 (unique): 4 at 0 binary + 4 at 4 binary; "
     "key 1 (unique): 4 at 8 binary; "
     "key 2 (duplicates, modifiable): 2 at 12 binary"},

};

// One key segment as the record manager's stat must show it.
struct WantedSegment {
  // One more than the offset in the listing: "16 at 24" becomes position 25.
  uint16_t position;  // counted from 1
  uint16_t length;
  // Holds the flags of the whole key, repeated in each of its segments, together with the flags of
  // this segment alone.
  uint16_t flags;
  uint8_t extendedType;
  uint8_t nullValue;
};

// Text without the separator comes back as one part, and empty text as one empty part. The
// separator must not be empty, or the search would find it at the same place for ever.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
    parts.push_back(text.substr(start, at - start));
  // What follows the last separator is a part too, so "a; b" gives two parts after one separator.
  parts.push_back(text.substr(start));
  return parts;
}

// The segments of a listing, with the flags the record manager knows: duplicates
// 1, modifiable 2, binary 4, null key 8, segmented 16, alternate sequence 32,
// extended type 256 (only for the types that are no standard type), any segment
// null 512.
std::vector<WantedSegment> ParseListing(const std::string& listing) {
  struct Type {
    const char* name;
    uint16_t flags;
    uint8_t extendedType;
  };
  // A type used in a listing must stand here with its exact spelling, otherwise the check on known
  // fails below. The two types without the 256 flag keep extended type 0.
  const Type kTypes[] = {{"binary", 4, 0}, {"string", 0, 0}, {"zstring", 256, 11}, {"date", 256, 3},
                         {"time", 256, 4}, {"float", 256, 2}, {"autoinc", 256, 15}};
  std::vector<WantedSegment> wanted;
  for (const std::string& key : Split(listing, "; ")) {
    // In "key 0 (unique, modifiable): ..." open is 6 and close is 25, so the attributes are the 18
    // characters from 7 on. The segments begin 3 characters after close, behind "): ".
    const size_t open = key.find('('), close = key.find("): ");
    const std::string attributes = key.substr(open + 1, close - open - 1);
    const std::vector<std::string> segments = Split(key.substr(close + 3), " + ");
    uint16_t keyFlags = 0;
    // The word "unique" adds no flag, as a unique key is one without the duplicates flag. A
    // misspelt attribute would add nothing either and show up only as a flag mismatch.
    for (const std::string& attribute : Split(attributes, ", "))
      keyFlags |= attribute == "duplicates" ? 1 : attribute == "modifiable" ? 2 : attribute == "null key" ? 8 : 0;
    // The search starts at close because the attribute ", null key" contains the same text and
    // would set 512 wrongly. One segment with a null value is enough to mark every segment of the
    // key.
    if (key.find(", null ", close) != std::string::npos) keyFlags |= 512;
    for (size_t i = 0; i < segments.size(); ++i) {
      // Room for the 15 characters that %15s may store and the closing zero.
      char typeName[16] = {};
      unsigned length = 0, offset = 0;
      // EXPECT and not ASSERT, here and below, because ASSERT returns without a value and this
      // function has to return a vector.
      EXPECT_EQ(std::sscanf(segments[i].c_str(), "%u at %u %15s", &length, &offset, typeName), 3) << segments[i];
      std::string type = typeName;
      // The scan stops at white space, so "2 at 26 binary, null 0" yields "binary," with the comma
      // still on it.
      if (!type.empty() && type.back() == ',') type.pop_back();
      WantedSegment w{static_cast<uint16_t>(offset + 1), static_cast<uint16_t>(length), keyFlags, 0, 0};
      bool known = false;
      for (const Type& t : kTypes)
        if (type == t.name) {
          w.flags |= t.flags;
          w.extendedType = t.extendedType;
          known = true;
        }
      EXPECT_TRUE(known) << type;
      if (segments[i].find(" UPPER") != std::string::npos) w.flags |= 32;
      // The segmented flag says that another segment of the same key follows. The last segment
      // goes without it, and so does the only segment of a key such as key 0 of file 12.
      if (i + 1 < segments.size()) w.flags |= 16;
      // The 7 is the length of ", null ", which leads to the digits. A segment without this text
      // keeps null value 0, so the 512 flag tells whether a null value was given.
      if (const size_t null = segments[i].find(", null "); null != std::string::npos)
        w.nullValue = static_cast<uint8_t>(std::atoi(segments[i].c_str() + null + 7));
      wanted.push_back(w);
    }
  }
  return wanted;
}

// Compared with the files' definitions as listed, not with the code's own create
// buffer, so that a wrong offset, type or flag in the creation parameters shows.
TEST_F(RecordsTest, NewFolderGetsEveryDataFileWithItsCreationParameters) {
  ASSERT_EQ(CreateMissingDataFiles(Main()), 0);
  for (const FileExpectation& want : kFiles) {
    SCOPED_TRACE("file " + std::to_string(want.file));
    // The users file is opened with its owner name and the others with an empty one.
    const char* owner = want.file == kUsersFile ? GetUsersFileOwnerName() : "";
    ASSERT_EQ(OpenDataFile(want.file, 0, owner, 0, Main(), 0), 0);
    std::vector<uint8_t> stat(rm::kStatBufferSize);
    ASSERT_EQ(GetFileStat(want.file, stat.data(), Main()), 0);
    CloseDataFile(want.file, Main());
    // The header is copied out rather than read through a cast pointer, since the bytes of the
    // buffer need not be aligned for the structure.
    rm::FileSpecHeader head;
    std::memcpy(&head, stat.data(), sizeof head);
    EXPECT_EQ(head.recordLength, want.recordLength);
    EXPECT_EQ(head.pageSize, want.pageSize);
    EXPECT_EQ(head.fileFlags, want.flags);
    EXPECT_EQ(head.keyCount, want.keys);

    const KeyListing* listing = nullptr;
    for (const KeyListing& l : kKeyListings)
      if (l.file == want.file) listing = &l;
    // The listing is used right after this, so a missing one has to end the test here.
    ASSERT_NE(listing, nullptr);
    const std::vector<WantedSegment> segments = ParseListing(listing->keys);
    // Checks the two tables against each other before any segment is compared with the stat.
    ASSERT_EQ(segments.size(), want.segments);
    for (size_t s = 0; s < segments.size(); ++s) {
      rm::KeySegmentSpec got;
      // The segments follow the 16 byte header, 16 bytes each and in key order: segment 3 starts
      // at byte 16 + 48 = 64.
      std::memcpy(&got, stat.data() + 16 + 16 * s, sizeof got);
      EXPECT_EQ(got.position, segments[s].position) << "segment " << s;
      EXPECT_EQ(got.length, segments[s].length) << "segment " << s;
      // The mask keeps the ten lowest bits, 1 to 512, which cover all the flags ParseListing can
      // set. Higher bits in the stat are ignored.
      EXPECT_EQ(got.flags & 0x3FF, segments[s].flags) << "segment " << s;
      EXPECT_EQ(got.extendedType, segments[s].extendedType) << "segment " << s;
      EXPECT_EQ(got.nullValue, segments[s].nullValue) << "segment " << s;
    }
  }
}

// The documents are walked in the order of key 0 and compared one by one with the fixture's
// bodies. The heads come through the record buffer and the contents through a separate chunk read.
TEST_F(RecordsTest, NewDocumentsFileHoldsTheStandardDocumentsWhole) {
  ASSERT_EQ(Open(kDocumentFile), 0);
  const auto bodies = records_test::StandardDocuments();
  struct Want {
    const char* title;
    const char* resource;
  };
  // The resource named by text 982 is missing: that document is left out.
  const Want wants[] = {{"Letter", "StdA"}, {"Fax", "StdB"}, {"Long One", "StdLong"}};
  // The buffer has the full record size, and document is only a view of it, so each read replaces
  // what the view shows.
  std::vector<uint8_t> buffer(kDocumentRecordSize);
  auto* document = reinterpret_cast<DocumentRecord*>(buffer.data());
  char key[256] = {};
  uint32_t length = kDocumentRecordSize;
  // Documents longer than the buffer come as their first part.
  auto read = [&](int operation) {
    // The length goes in by address, so it is set anew before each read and the whole buffer is
    // offered every time.
    length = kDocumentRecordSize;
    return GetVariableRecord(operation, kDocumentFile, document, &length, key, 0, kNoLock, Main());
  };
  int status = read(rm::kGetFirst);
  for (int32_t number = 1; const Want& want : wants) {
    SCOPED_TRACE(want.title);
    ASSERT_EQ(status, 0);
    // Numbers must run 1, 2, 3 without a hole, although the text of one more document is left out
    // for want of its resource.
    EXPECT_EQ(FieldValue(document->documentNumber), number++);
    EXPECT_STREQ(document->title, want.title);
    EXPECT_EQ(FieldValue(document->documentType), 1);
    const std::string& body = bodies.at(want.resource);
    // The length in the head is checked before the chunk read, so a contents length that is wrong
    // is told apart from contents that are wrong.
    ASSERT_EQ(FieldValue(document->contentsLength), static_cast<int32_t>(body.size()));
    std::string contents(body.size(), '\0');
    uint32_t got = static_cast<uint32_t>(contents.size());
    // The contents start right behind the head, and the read asks for the whole body at once. This
    // also covers the document that is longer than the record buffer.
    ASSERT_EQ(ReadRecordChunkAt(kDocumentFile, contents.data(), &got, 0, kDocumentHeadSize, Main()),
              0);
    EXPECT_EQ(got, body.size());
    EXPECT_EQ(contents, body);
    status = read(rm::kGetNext);
  }
  // Reaching the end of the file after the third document shows that no further document was
  // stored.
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
    // Logging has to be on before the open, because the first records are written while the file
    // is being made.
    SetChangeLogging(0, 1);
    const char* owner = file == kUsersFile ? GetUsersFileOwnerName() : "";
    ASSERT_EQ(OpenDataFile(file, 0, owner, 0, Main(), 0), 0);
    if (file == kDocumentFile || file == kFactorRoleFile) {
      // The outer open is still in use at this point, so the close of the inner one must not have
      // taken the work buffer with it.
      EXPECT_NE(Main()[file].workBuffer, nullptr);
    }
    CloseDataFile(file, Main());
    SetChangeLogging(0, 0);
    // Both files must be back at count 0 once the data file is closed and logging is off; an open
    // without its close would leave a higher count.
    EXPECT_EQ(Main()[kChangeLogFile].openCount, 0);
    EXPECT_EQ(Main()[kIdCounterFile].openCount, 0);
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(RecordsTest, UnusedDocumentNumberFillsTheFirstGap) {
  ASSERT_EQ(Open(kDocumentFile), 0);  // standard documents 1 to 3
  // With 1, 2 and 3 taken there is no gap, so the number after the last one is the answer.
  EXPECT_EQ(FindUnusedDocumentNumber(), 4);
  std::vector<uint8_t> buffer(kDocumentRecordSize);
  char key[256] = {};
  // The key is the plain four byte document number, copied into the key buffer as it lies in
  // memory.
  const int32_t second = 2;
  std::memcpy(key, &second, sizeof second);
  uint32_t length = kDocumentRecordSize;
  // The document is read by its number first, and the delete then works with the same buffer, key
  // and key number.
  ASSERT_EQ(GetVariableRecord(rm::kGetEqual, kDocumentFile, buffer.data(), &length, key, 0,
                              kNoLock, Main()),
            0);
  length = kDocumentRecordSize;
  ASSERT_EQ(DeleteRecord(kDocumentFile, buffer.data(), &length, key, 0, Main()), 0);
  // Now 1 and 3 are left, and the gap at 2 goes before the free number 4.
  EXPECT_EQ(FindUnusedDocumentNumber(), 2);
  CloseDataFile(kDocumentFile, Main());
  // Fault guarded: a failed read (here: the file is closed) was taken for number 1.
  EXPECT_EQ(FindUnusedDocumentNumber(), -1);
}

TEST_F(RecordsTest, DocumentsFileMadeWhileStandardDocumentsAreOffStaysEmpty) {
  // The switch matters while the file is being made, so it is turned off before the first open. It
  // is a global, so it is set back to 1 straight afterwards for the tests that follow.
  StandardDocumentsEnabled = 0;
  ASSERT_EQ(Open(kDocumentFile), 0);
  StandardDocumentsEnabled = 1;
  DocumentRecord document;
  char key[256] = {};
  uint32_t length = kDocumentRecordSize;
  // End of file on the very first read means there is no record at all.
  EXPECT_EQ(GetRecord(rm::kGetFirst, kDocumentFile, &document, &length, key, 0, kNoLock, Main()),
            rm::kStatusEndOfFile);
  CloseDataFile(kDocumentFile, Main());
}

// The records of the set-up files as {kind, sub-kind, name, value, number}.
struct SetupEntry {
  uint16_t kind, subKind;
  std::string name;
  int16_t value;
  // The links in the standing link file name their parent and child by this number, so it has to
  // survive a move between files.
  uint32_t number;
};
// Reads the file in the order of key 0; it must be open already. The walk ends at any status other
// than 0, not just at the end of the file, so callers check how many entries came back.
std::vector<SetupEntry> SetupEntries(DataFileNumber file, FileTable& table) {
  std::vector<SetupEntry> found;
  StepRecord record;
  char key[256] = {};
  uint32_t length = kStepRecordSize;
  for (int status = GetRecord(rm::kGetFirst, file, &record, &length, key, 0, kNoLock, table);
       status == 0;
       status = GetRecord(rm::kGetNext, file, &record, &length, key, 0, kNoLock, table)) {
    found.push_back({record.kind, record.subKind, record.name, record.value, record.number});
    // Offers the whole record again to the next read.
    length = kStepRecordSize;
  }
  return found;
}

// The factors stay in the factor file; their standings go to the standings file
// and the probability range to the options file, where the opportunities read
// them.
void ExpectDefaultFactorRecords(FileTable& table) {
  const std::vector<SetupEntry> factors = SetupEntries(kFactorRoleFile, table);
  const std::vector<SetupEntry> standings = SetupEntries(kStandingFile, table);
  const std::vector<SetupEntry> options = SetupEntries(kOpportunityOptionFile, table);
  ASSERT_EQ(factors.size(), 2u);
  ASSERT_EQ(standings.size(), 6u);
  ASSERT_EQ(options.size(), 1u);
  // The set drops repeated numbers, so 2 + 6 + 1 = 9 different ones show that no number is used
  // twice, even across the three files.
  std::set<uint32_t> numbers;
  for (const auto* list : {&factors, &standings, &options})
    for (const SetupEntry& e : *list) numbers.insert(e.number);
  EXPECT_EQ(numbers.size(), 9u) << "every record has a number of its own";

  // The result points into the list passed in and is valid as long as that list; null means there
  // is no such entry.
  auto find = [](const std::vector<SetupEntry>& list, uint16_t kind, uint16_t subKind,
                 const std::string& name) -> const SetupEntry* {
    for (const SetupEntry& e : list)
      if (e.kind == kind && e.subKind == subKind && e.name == name) return &e;
    return nullptr;
  };
  const SetupEntry* factorA = find(factors, 3, 2, "Relationship");
  const SetupEntry* factorB = find(factors, 3, 1, "Position");
  const SetupEntry* range = find(options, 9, 3, "Not Rated");
  ASSERT_TRUE(factorA && factorB && range);
  EXPECT_EQ(range->value, 100);
  // In the order of the names: S1 is worth 30, S3 is worth 0 and S5 is worth -30.
  const int16_t weights[] = {30, 15, 0, -15, -30};
  const SetupEntry* notRated = find(standings, 6, 2, "Not Rated");
  ASSERT_TRUE(notRated);
  // Pairs of parent and child number. "Relationship" has the single standing "Not Rated", and the
  // loop adds the five of "Position", so six links are wanted.
  std::set<std::pair<uint32_t, uint32_t>> wantLinks = {{factorA->number, notRated->number}};
  for (int i = 0; i < 5; ++i) {
    const SetupEntry* standing = find(standings, 6, 1, "S" + std::to_string(i + 1));
    ASSERT_TRUE(standing);
    EXPECT_EQ(standing->value, weights[i]);
    wantLinks.insert({factorB->number, standing->number});
  }
  // Sets on both sides make the order of the links in the file irrelevant, while a missing link or
  // one to a wrong number still shows.
  std::set<std::pair<uint32_t, uint32_t>> links;
  SetupLinkRecord link;
  char key[256] = {};
  uint32_t length = kSetupLinkRecordSize;
  for (int status = GetRecord(rm::kGetFirst, kStandingLinkFile, &link, &length, key, 0, kNoLock,
                              table);
       status == 0; status = GetRecord(rm::kGetNext, kStandingLinkFile, &link, &length, key, 0,
                                       kNoLock, table)) {
    // Kind 6 is the kind of all the standings looked up above.
    EXPECT_EQ(link.childKind, 6);
    links.insert({link.parent, link.child});
  }
  EXPECT_EQ(links, wantLinks);
}

TEST_F(RecordsTest, NewFactorFileHoldsTheDefaultFactorsLinkedToTheirStandings) {
  // The factor file comes first, because making it is what fills the other three with their
  // default records.
  ASSERT_EQ(Open(kFactorRoleFile), 0);
  for (DataFileNumber file : {kStandingLinkFile, kStandingFile, kOpportunityOptionFile})
    ASSERT_EQ(Open(file), 0);
  ExpectDefaultFactorRecords(Main());
  EXPECT_EQ(MoveDefaultFactorRecords(Main()), 0) << "a new folder has nothing to move";
  for (DataFileNumber file : {kOpportunityOptionFile, kStandingFile, kStandingLinkFile, kFactorRoleFile})
    CloseDataFile(file, Main());
}

// The old state is built by hand from a new folder, then moved, checked, and moved a second time
// to show that nothing is left to do.
TEST_F(RecordsTest, AFolderWithStandingsInTheFactorFileGetsThemMovedUnderTheirNumbers) {
  for (DataFileNumber file : {kFactorRoleFile, kStandingLinkFile, kStandingFile, kOpportunityOptionFile})
    ASSERT_EQ(Open(file), 0);
  // As folders were made before: the standings and the range back in the factor file.
  int putBack = 0;
  for (DataFileNumber from : {kStandingFile, kOpportunityOptionFile}) {
    StepRecord record;
    char key[256] = {};
    uint32_t length = kStepRecordSize;
    // Each round asks for the first record again, because the one before it has been deleted. The
    // loop ends when the file has no first record left.
    while (GetRecord(rm::kGetFirst, from, &record, &length, key, 0, kLockWait, Main()) == 0) {
      // The copy is taken before the delete, which is handed the record's own buffer.
      StepRecord copy = record;
      ASSERT_EQ(DeleteRecord(from, &record, &length, key, 0, Main()), 0);
      UnlockAllRecords(from, Main());
      // Only the id is cleared. The number stays as it was, since the links still refer to it.
      std::memset(&copy.id, 0, sizeof copy.id);
      // The insert gets a key buffer and a length of its own, so those of the reading loop are not
      // disturbed.
      char insertKey[256] = {};
      uint32_t copyLength = kStepRecordSize;
      ASSERT_EQ(InsertRecord(kFactorRoleFile, &copy, &copyLength, insertKey, 0, Main()), 0);
      ++putBack;
      length = kStepRecordSize;
    }
  }
  // Six standings and one range; with the two factors that never left, the factor file then holds
  // nine records.
  ASSERT_EQ(putBack, 7);
  ASSERT_EQ(SetupEntries(kFactorRoleFile, Main()).size(), 9u);
  // The return value is the count of records moved. The link file is not touched by this test, so
  // the check that follows passes only if every standing kept its number.
  EXPECT_EQ(MoveDefaultFactorRecords(Main()), 7);
  ExpectDefaultFactorRecords(Main());
  EXPECT_EQ(MoveDefaultFactorRecords(Main()), 0);
  for (DataFileNumber file : {kOpportunityOptionFile, kStandingFile, kStandingLinkFile, kFactorRoleFile})
    CloseDataFile(file, Main());
}

// Definitions of file 10 with a role, as {role, database number, sequence}.
std::vector<std::vector<int>> BuiltInDefinitions(FileTable& table) {
  // Definitions whose role is 0 are passed over, so the result holds only those with a role, in
  // the order of key 0.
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
  // Three rounds here and the open below make four opens, and the two definitions must still be
  // there just once.
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(Open(kDefinitionFile), 0);
    CloseDataFile(kDefinitionFile, Main());
  }
  ASSERT_EQ(Open(kDefinitionFile), 0);
  // Role 2 has sequence number 1 and role 3 has sequence number 2, both under database number -5.
  // The field numbers asked for below are these sequence numbers.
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
  // Each case turns off just one of the two switches: first the program-wide one, then the one of
  // the folder. Either alone must be enough to keep the definitions out.
  for (Case c : {Case{0, 0}, Case{1, 1}}) {
    SetDataDirectory(DataPath().c_str());
    BuiltInDefinitionsEnabled = c.programWide;
    SetFolderBuiltInDefinitionsOff(c.folderOff);
    ASSERT_EQ(Open(kDefinitionFile), 0);
    EXPECT_TRUE(BuiltInDefinitions(Main()).empty());
    // With no definition to find the answer is 0, and the caller may pass null when it does not
    // want the name.
    EXPECT_EQ(GetEmailFieldNumber(nullptr), 0);
    CloseDataFile(kDefinitionFile, Main());
  }
  // Both switches outlive the test, so they are put back to let the definitions in again.
  BuiltInDefinitionsEnabled = 1;
  SetFolderBuiltInDefinitionsOff(0);
}

}  // namespace
