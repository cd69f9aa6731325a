/*
 * Describes the keys and page layout of a folder's fixed data files and creates a missing one from
 * that description. CreateHookFromParameters is the way in: it has CreateFileFromParameters look
 * up the entry for the descriptor's file kind, pack it into one create buffer and hand that to the
 * record manager. Only when that succeeds are first records added, for the kinds that need them.
 * The tables are constant and indexed by kind, so the position of an entry and the order of its
 * segments carry meaning.
 */
#include "data/creation_parameters.h"

#include <cstring>

#include "core/collation.h"
#include "data/document_records.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace {

// Key flags.
constexpr uint16_t U = 0;    // unique
constexpr uint16_t DUP = 1;  // duplicates
// Modifiable: an update may change the key's value. Without this flag the record manager refuses
// an update that would alter the key.
constexpr uint16_t MOD = 2;
constexpr uint16_t NK = 8;   // null key: left out when every segment is null
constexpr uint16_t ANY = 512;  // left out when any segment is null

// Segment types.
constexpr uint8_t B = rm::kTypeUnsignedBinary;
// Text that ends at its first zero byte; what follows it inside the field takes no part in the
// comparison.
constexpr uint8_t Z = rm::kTypeZString;
constexpr uint8_t S = rm::kTypeString;
constexpr uint8_t D = rm::kTypeDate;
constexpr uint8_t T = rm::kTypeTime;
constexpr uint8_t F = rm::kTypeFloat;
// The record manager assigns the next number when a record is inserted with zero here.
constexpr uint8_t A = rm::kTypeAutoIncrement;

// Marks text segments that compare through the collating sequence appended to the create buffer,
// so their order follows that table and not the raw byte values.
constexpr bool UP = true;

// One unique key over the first eight bytes of a record, as two unsigned 4-byte numbers. Both
// segments carry the same key number k, which is what makes BuildCreateBuffer join them. It has no
// MOD, so these bytes stay fixed once the record is inserted.
#define ID_KEY(k) {k, U, 4, 0, B, false, 0}, {k, U, 4, 4, B, false, 0}

constexpr SegmentParameter kFile0[] = {
    {0, U | MOD, 2, 22, B, false, 0}, {0, U | MOD, 16, 24, Z, UP, 0}, ID_KEY(1)};

// Keys 2 to 6 leave out records whose text is null, so a walk along one of them does not meet
// every record. Use key 0, 1 or 7 to reach them all.
constexpr SegmentParameter kFile1[] = {
    {0, U | MOD, 24, 24, Z, UP, 0}, {0, U | MOD, 2, 48, B, false, 0},
    {1, DUP | MOD, 2, 50, Z, UP, 0}, {1, DUP | MOD, 40, 52, Z, UP, 0},
    {2, DUP | MOD | NK, 40, 1222, Z, UP, 0},
    {3, DUP | MOD | NK, 40, 1302, Z, UP, 0},
    {4, DUP | MOD | NK, 20, 1462, Z, UP, 0},
    {5, DUP | MOD | NK, 40, 902, Z, UP, 0},
    {6, DUP | MOD | NK, 22, 174, Z, UP, 0},
    ID_KEY(7)};

// Keys 1 to 5 drop a record as soon as one segment is null, so a zero number at offset 26 keeps it
// out of all five. The middle segments with null value 255 count as null only when filled with
// 0xFF bytes, so a zero there is still indexed. Keys 3 and 5 both read offset 32, once as a 4-byte
// date and once as a 2-byte number.
constexpr SegmentParameter kFile2[] = {
    {0, U | MOD, 24, 0, Z, UP, 0}, {0, U | MOD, 2, 24, B, false, 0},
    {0, U | MOD, 2, 26, B, false, 0}, {0, U | MOD, 2, 28, B, false, 0},
    {1, DUP | MOD | ANY, 2, 26, B, false, 0}, {1, DUP | MOD | ANY, 2, 28, B, false, 0},
    {1, DUP | MOD | ANY, 24, 0, Z, UP, 0},
    {2, DUP | MOD | ANY, 2, 26, B, false, 0}, {2, DUP | MOD | ANY, 8, 36, F, false, 255},
    {2, DUP | MOD | ANY, 24, 0, Z, UP, 0},
    {3, DUP | MOD | ANY, 2, 26, B, false, 0}, {3, DUP | MOD | ANY, 4, 32, D, false, 255},
    {3, DUP | MOD | ANY, 24, 0, Z, UP, 0},
    {4, DUP | MOD | ANY, 2, 26, B, false, 0}, {4, DUP | MOD | ANY, 40, 44, Z, UP, 255},
    {4, DUP | MOD | ANY, 24, 0, Z, UP, 0},
    {5, DUP | MOD | ANY, 2, 26, B, false, 0}, {5, DUP | MOD | ANY, 2, 32, B, false, 255},
    {5, DUP | MOD | ANY, 24, 0, Z, UP, 0}};

// The text at offset 26 is a plain string: all 16 bytes are compared, including those after a zero
// byte.
constexpr SegmentParameter kFile3[] = {
    {0, DUP | MOD, 2, 22, B, false, 0}, {0, DUP | MOD, 2, 24, B, false, 0},
    {0, DUP | MOD, 16, 26, S, UP, 0},  {0, DUP | MOD, 2, 42, B, false, 0},
    {0, DUP | MOD, 2, 44, B, false, 0}, ID_KEY(1)};

// Key 4 is unique but has the null flag: records whose four segments are all null stay out of it
// and may be numerous, while any other combination of bytes 74 to 107 can occur once.
constexpr SegmentParameter kFile4[] = {
    {0, DUP | MOD, 12, 8, Z, UP, 0}, {0, DUP | MOD, 4, 20, D, false, 0},
    {0, DUP | MOD, 4, 24, T, false, 0},
    {1, DUP | MOD, 12, 8, Z, UP, 0}, {1, DUP | MOD, 24, 28, Z, UP, 0},
    {1, DUP | MOD, 2, 52, B, false, 0}, {1, DUP | MOD, 2, 54, B, false, 0},
    {1, DUP | MOD, 2, 64, B, false, 0}, {1, DUP | MOD, 4, 56, D, false, 0},
    {1, DUP | MOD, 4, 60, T, false, 0},
    {2, DUP | MOD, 12, 8, Z, UP, 0}, {2, DUP | MOD, 2, 72, B, false, 0},
    {2, DUP | MOD, 4, 20, D, false, 0}, {2, DUP | MOD, 4, 24, T, false, 0},
    {3, DUP | MOD, 24, 28, Z, UP, 0}, {3, DUP | MOD, 2, 52, B, false, 0},
    {3, DUP | MOD, 4, 20, D, false, 0}, {3, DUP | MOD, 4, 24, T, false, 0},
    {4, U | MOD | NK, 24, 74, Z, UP, 0}, {4, U | MOD | NK, 2, 98, B, false, 0},
    {4, U | MOD | NK, 4, 100, B, false, 0}, {4, U | MOD | NK, 4, 104, B, false, 0},
    {5, DUP | MOD, 12, 8, Z, UP, 0}, {5, DUP | MOD, 2, 108, B, false, 0},
    {5, DUP | MOD, 4, 112, D, false, 0}, {5, DUP | MOD, 4, 116, T, false, 0},
    ID_KEY(6)};

// Key 0 is numbered by the record manager, so it must stay unique and the field must be zero on
// insert to get a new number.
constexpr SegmentParameter kFile5[] = {
    {0, U, 4, 50, A, false, 0},
    {1, DUP | MOD, 24, 20, Z, UP, 0}, {1, DUP | MOD, 2, 44, B, false, 0},
    {1, DUP | MOD, 2, 48, B, false, 0},
    {2, DUP | MOD, 4, 90, D, false, 0}, {2, DUP | MOD, 4, 94, T, false, 0},
    ID_KEY(3)};

// Keys 0 and 3 differ only in the number at offset 46. Key 0 groups by it before date and time;
// key 3 skips it, giving one run in date order for the same text and number at 44.
constexpr SegmentParameter kFile6[] = {
    {0, DUP | MOD, 24, 20, Z, UP, 0}, {0, DUP | MOD, 2, 44, B, false, 0},
    {0, DUP | MOD, 2, 46, B, false, 0}, {0, DUP | MOD, 4, 50, D, false, 0},
    {0, DUP | MOD, 4, 54, T, false, 0},
    {1, DUP | MOD, 4, 50, D, false, 0}, {1, DUP | MOD, 4, 54, T, false, 0},
    {2, DUP | MOD, 2, 46, B, false, 0}, {2, DUP | MOD, 4, 50, D, false, 0},
    {2, DUP | MOD, 4, 54, T, false, 0},
    {3, DUP | MOD, 24, 20, Z, UP, 0}, {3, DUP | MOD, 2, 44, B, false, 0},
    {3, DUP | MOD, 4, 50, D, false, 0}, {3, DUP | MOD, 4, 54, T, false, 0},
    ID_KEY(4)};

// Two date and time pairs are indexed: keys 0 and 1 sort by the one at offset 20, key 2 by the one
// at offset 28.
constexpr SegmentParameter kFile7[] = {
    {0, DUP | MOD, 12, 8, Z, UP, 0}, {0, DUP | MOD, 4, 20, D, false, 0},
    {0, DUP | MOD, 4, 24, T, false, 0},
    {1, DUP | MOD, 24, 44, Z, UP, 0}, {1, DUP | MOD, 2, 68, B, false, 0},
    {1, DUP | MOD, 4, 20, D, false, 0}, {1, DUP | MOD, 4, 24, T, false, 0},
    {2, DUP | MOD, 12, 8, Z, UP, 0}, {2, DUP | MOD, 2, 74, B, false, 0},
    {2, DUP | MOD, 4, 28, D, false, 0}, {2, DUP | MOD, 4, 32, T, false, 0},
    ID_KEY(3)};

// The automatic number has only two bytes here, so its range is far smaller than that of the
// 4-byte one in kFile5.
constexpr SegmentParameter kFile8[] = {{0, U, 2, 8, A, false, 0}, ID_KEY(1)};

// There is no 8-byte id in this record: the unique key itself fills bytes 0 to 13.
constexpr SegmentParameter kFile9[] = {{0, U | MOD, 2, 0, B, false, 0},
                                       {0, U | MOD, 12, 2, Z, UP, 0}};

// Key 1 sorts by text first and the number at offset 8 second; key 3 starts with that number, so
// it can list one group by itself.
constexpr SegmentParameter kFile10[] = {
    {0, U | MOD, 2, 8, B, false, 0}, {0, U | MOD, 2, 10, B, false, 0},
    {0, U | MOD, 2, 12, B, false, 0},
    {1, DUP | MOD, 32, 102, Z, UP, 0}, {1, DUP | MOD, 2, 8, B, false, 0},
    {2, DUP | MOD, 2, 18, B, false, 0},
    {3, DUP | MOD, 2, 8, B, false, 0}, {3, DUP | MOD, 2, 20, B, false, 0},
    ID_KEY(4)};

constexpr SegmentParameter kFile11[] = {
    {0, U | MOD, 2, 8, B, false, 0}, {0, U | MOD, 2, 10, B, false, 0}, ID_KEY(1)};

// One unique 2-byte key limits the file to 65,536 records.
constexpr SegmentParameter kFile12[] = {{0, U | MOD, 2, 0, B, false, 0}};

// Key 0 orders the log by state, date and time; key 1 by the owner text; key 2 by
// changed record, change type, kind, field code, date and time.
constexpr SegmentParameter kFile13[] = {
    {0, DUP | MOD, 2, 76, B, false, 0}, {0, DUP | MOD, 4, 10, D, false, 0},
    {0, DUP | MOD, 4, 14, T, false, 0},
    {1, DUP | MOD, 12, 60, Z, UP, 0},
    {2, DUP | ANY, 4, 44, B, false, 255}, {2, DUP | ANY, 4, 48, B, false, 255},
    {2, DUP | ANY, 2, 2, B, false, 255}, {2, DUP | ANY, 2, 0, B, false, 255},
    {2, DUP | ANY, 2, 8, B, false, 255}, {2, DUP | ANY, 4, 10, D, false, 255},
    {2, DUP | ANY, 4, 14, T, false, 255}};

// The four leading numbers form the unique key and cannot be modified; keys 1 to 3 start with the
// second of them and order the records within it by other fields.
constexpr SegmentParameter kFile15[] = {
    {0, U, 2, 0, B, false, 0}, {0, U, 2, 2, B, false, 0},
    {0, U, 2, 4, B, false, 0}, {0, U, 2, 6, B, false, 0},
    {1, DUP | MOD, 2, 2, B, false, 0}, {1, DUP | MOD, 2, 4, B, false, 0},
    {1, DUP | MOD, 12, 8, Z, UP, 0},
    {2, DUP | MOD, 2, 2, B, false, 0}, {2, DUP | MOD, 12, 8, Z, UP, 0},
    {2, DUP | MOD, 2, 4, B, false, 0},
    {3, DUP | MOD, 2, 2, B, false, 0}, {3, DUP | MOD, 80, 20, Z, UP, 0}};

// Both text and number pairs are indexed, but only the one at offset 34 has to be unique.
constexpr SegmentParameter kFile16[] = {
    ID_KEY(0),
    {1, U | MOD, 24, 34, Z, UP, 0}, {1, U | MOD, 2, 58, B, false, 0},
    {2, DUP | MOD, 24, 8, Z, UP, 0}, {2, DUP | MOD, 2, 32, B, false, 0},
    {3, DUP | MOD, 4, 98, B, false, 0}};

// Steps, activities, factors and roles, standings, opportunity options.
constexpr SegmentParameter kSetupFile[] = {
    ID_KEY(0), {1, U, 4, 8, B, false, 0}, {2, DUP | MOD, 2, 12, B, false, 0}};

// Links between setup records.
constexpr SegmentParameter kLinkFile[] = {
    ID_KEY(0),
    {1, DUP, 4, 8, B, false, 0},
    {2, DUP, 2, 16, B, false, 0},
    {3, U, 4, 8, B, false, 0}, {3, U, 4, 12, B, false, 0},
    {4, DUP, 4, 8, B, false, 0}, {4, DUP, 2, 16, B, false, 0},
    {5, U, 4, 12, B, false, 0}, {5, U, 4, 8, B, false, 0}};

// Besides the id, the number at offset 8 must be unique and cannot be changed by an update.
constexpr SegmentParameter kFile19[] = {ID_KEY(0), {1, U, 4, 8, B, false, 0}};

// No key here is modifiable, so changing any of bytes 8 to 43 takes a delete and a new insert. Key
// 3 makes that whole range unique; keys 1 and 2 allow duplicates and serve lookups by fewer
// fields.
constexpr SegmentParameter kFile26[] = {
    ID_KEY(0),
    {1, DUP, 24, 8, Z, UP, 0}, {1, DUP, 2, 32, B, false, 0},
    {2, DUP, 24, 8, Z, UP, 0}, {2, DUP, 2, 32, B, false, 0}, {2, DUP, 2, 42, B, false, 0},
    {3, U, 24, 8, Z, UP, 0}, {3, U, 2, 32, B, false, 0}, {3, U, 4, 34, B, false, 0},
    {3, U, 4, 38, B, false, 0}, {3, U, 2, 42, B, false, 0}};

#undef ID_KEY

// With variable length, the record length in the table is a minimum and records may be longer.
constexpr uint16_t kVarComp = rm::kFileVariableLength | rm::kFileCompression;

// Indexed by file kind, so entries must keep their places. The fourth number must be the last key
// number plus one: kFile1 ends with ID_KEY(7), hence 8. The first must reach past the end of each
// key segment. Entry 14 is a gap, recognised by its record length of 0.
const FileCreationParameters kParameters[kFixedFileCount] = {
    /* 0 */ {156, 1024, kVarComp, 2, kFile0},
    /* 1 */ {2038, 4096, kVarComp, 8, kFile1},
    /* 2 */ {244, 1024, kVarComp, 6, kFile2},
    /* 3 */ {390, 1024, kVarComp, 2, kFile3},
    /* 4 */ {268, 2048, kVarComp, 7, kFile4},
    /* 5 */ {178, 1024, rm::kFileVariableLength | rm::kFileVariableTailAllocation, 4, kFile5},
    /* 6 */ {58, 1024, rm::kFileVariableLength, 5, kFile6},
    /* 7 */ {282, 1024, kVarComp, 4, kFile7},
    /* 8 */ {100, 4096, rm::kFileVariableLength, 2, kFile8},
    /* 9 */ {26, 512, rm::kFileVariableLength, 1, kFile9},
    /* 10 */ {182, 1024, kVarComp, 5, kFile10},
    /* 11 */ {88, 2048, rm::kFileVariableLength | rm::kFileBlankTruncation, 2, kFile11},
    /* 12 */ {16, 512, 0, 1, kFile12},
    /* 13 */ {96, 2048, rm::kFileVariableLength, 3, kFile13},
    /* 14 */ {0, 0, 0, 0, {}},
    /* 15 */ {358, 4096, rm::kFileVariableLength, 4, kFile15},
    /* 16 */ {734, 2048, kVarComp, 4, kFile16},
    /* 17 */ {220, 512, kVarComp, 3, kSetupFile},
    /* 18 */ {102, 1024, kVarComp, 6, kLinkFile},
    /* 19 */ {370, 1024, kVarComp, 2, kFile19},
    /* 20 */ {102, 1024, kVarComp, 6, kLinkFile},
    /* 21 */ {220, 512, kVarComp, 3, kSetupFile},
    /* 22 */ {220, 512, kVarComp, 3, kSetupFile},
    /* 23 */ {102, 1024, kVarComp, 6, kLinkFile},
    /* 24 */ {220, 512, kVarComp, 3, kSetupFile},
    /* 25 */ {102, 1024, kVarComp, 6, kLinkFile},
    /* 26 */ {246, 1024, kVarComp, 4, kFile26},
    /* 27 */ {220, 512, kVarComp, 3, kSetupFile},
};

}  // namespace

int CreateUsersFile(DataFileNumber file, FileTable& table);  // users_file.cpp

const FileCreationParameters* GetCreationParameters(DataFileNumber kind) {
  // The range is tested before the table is indexed; a zero record length marks a kind without
  // parameters.
  if (kind < 0 || kind >= kFixedFileCount || kParameters[kind].recordLength == 0) return nullptr;
  return &kParameters[kind];
}

// Lays out head, segments and collating sequence without gaps. With its 4 segments kFile0 gives 16
// + 4 * 16 + 265 = 345 bytes. The segments of one key must be adjacent in the table and in
// comparison order, since only neighbours are joined.
std::vector<uint8_t> BuildCreateBuffer(const FileCreationParameters& p) {
  const size_t segments = p.segments.size();
  std::vector<uint8_t> buffer(sizeof(rm::FileSpecHeader) +
                              segments * sizeof(rm::KeySegmentSpec) + sizeof(rm::AcsSpec));
  // Zero-initialised, so fields not set below go out as 0.
  rm::FileSpecHeader head{};
  head.recordLength = p.recordLength;
  head.pageSize = p.pageSize;
  head.keyCount = p.keyCount;
  head.fileFlags = p.fileFlags;
  std::memcpy(buffer.data(), &head, sizeof head);
  uint8_t* out = buffer.data() + sizeof head;
  for (size_t i = 0; i < segments; ++i) {
    const SegmentParameter& s = p.segments[i];
    rm::KeySegmentSpec segmentDefinition{};
    // The record manager counts positions from 1: offset 22 in the table becomes position 23.
    segmentDefinition.position = static_cast<uint16_t>(s.offset + 1);
    segmentDefinition.length = s.length;
    // Binary and string segments are the record manager's standard types (flag 4,
    // or no type flag at all); only the others name an extended type, with flag 256.
    // A binary segment compares as an unsigned little-endian number either way.
    uint16_t flags = s.keyFlags;
    uint8_t extendedType = 0;
    if (s.type == B) {
      flags |= rm::kKeyBinary;
    } else if (s.type != S) {
      flags |= rm::kKeyExtendedType;
      extendedType = s.type;
    }
    if (s.upper) flags |= rm::kKeyAlternate;
    // Each segment but the last of its key says that another follows. For kFile0, with key numbers
    // 0, 0, 1, 1, the first and third segments get the flag. Testing i + 1 first keeps the last
    // one from reading past the table.
    if (i + 1 < segments && p.segments[i + 1].key == s.key) flags |= rm::kKeySegmented;
    segmentDefinition.flags = flags;
    segmentDefinition.extendedType = extendedType;
    // Matters only for keys with NK or ANY; for the others no value is treated as null.
    segmentDefinition.nullValue = s.nullValue;
    std::memcpy(out, &segmentDefinition, sizeof segmentDefinition);
    out += sizeof segmentDefinition;
  }
  // Appended once after the last segment, even for tables such as kFile12 in which no segment uses
  // it.
  rm::AcsSpec acs{};
  acs.signature = rm::kAcsSignature;
  // The name field is exactly 8 bytes, padded with blanks and without a closing zero.
  std::memcpy(acs.name, "UPPER   ", 8);
  // The table is copied as it stands now, so a file keeps the order it was created with even if
  // the program later uses another table.
  std::memcpy(acs.map, GetCollationTable(), sizeof acs.map);
  std::memcpy(out, &acs, sizeof acs);
  return buffer;
}

int CreateFileFromParameters(DataFileNumber file, FileTable& table) {
  FileDescriptor& d = table[file];
  const FileCreationParameters* p = GetCreationParameters(GetFileKind(file, table));
  // A kind without parameters returns here without a message; only a failure of the create call
  // itself is reported.
  if (!p) return rm::kStatusFileNotFound;
  std::vector<uint8_t> buffer = BuildCreateBuffer(*p);
  uint32_t length = static_cast<uint32_t>(buffer.size());
  // Stands in for the position block when the descriptor has none, since the create call needs
  // one.
  uint8_t block[kPositionBlockBytes] = {};
  // An existing file is never replaced: the call then fails and its status goes the same way as
  // other errors.
  int status = CallRecordManager(rm::kCreate, d.positionBlock ? d.positionBlock : block,
                                 buffer.data(), &length, d.path, rm::kCreateNoOverwrite);
  if (status) ReportRecordError(status, 2, d.displayText);
  return status;
}

// The file must exist before records can be added, so a failed create ends the hook with its
// status.
int CreateHookFromParameters(DataFileNumber file, FileTable& table) {
  int status = CreateFileFromParameters(file, table);
  if (status) return status;
  DataFileNumber kind = GetFileKind(file, table);
  // Here a failure to add the first records is passed on to the caller, unlike for the two kinds
  // below.
  if (kind == kUsersFile) return CreateUsersFile(file, table);
  // A failed default record is reported by the call layer and leaves the new file
  // in use.
  if (kind == kDocumentFile && StandardDocumentsEnabled) AddDefaultDocuments(file, table);
  // Does not depend on StandardDocumentsEnabled, and its outcome does not change the result.
  if (kind == kFactorRoleFile) AddDefaultFactorRecords(file, table);
  return 0;
}
