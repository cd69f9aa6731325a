/*
 * Reads dBASE and FoxPro tables by loading the whole file into memory and cutting records and
 * fields out of the bytes. Opening checks the header once and stores the result in a map under a
 * new handle. DBGetRecord then copies one row into the table's own buffer, and the calls for field
 * values read from that buffer, so a record has to be read before its values. A memo field yields
 * a block number, which the memo calls look up in a memo file opened under a handle of its own.
 */
#include "platform/dbase/dbase_reader.h"

#include "platform/dbase/dbase_layout.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

using dbase::kDbtBlockSize;
using dbase::kDeletedMark;
using dbase::kDescriptorEnd;
using dbase::kDescriptorSize;
using dbase::kHeaderSize;
constexpr char kCtrlZ = dbase::kEndMark;

struct Field {
  std::string name;
  char type = 'C';
  std::size_t offset = 0;  // from the record's start, after the deletion mark
  std::size_t length = 0;
  std::size_t decimals = 0;
};

struct Table {
  std::string bytes;
  std::vector<Field> fields;
  std::size_t headerLength = 0;
  std::size_t recordLength = 0;
  std::uint32_t recordCount = 0;
  std::string record;  // the current record, empty before the first read
};

enum class MemoKind { kDbase3, kDbase4, kFoxPro };

struct Memo {
  std::string bytes;
  MemoKind kind = MemoKind::kDbase3;
  std::size_t blockSize = kDbtBlockSize;
};

std::map<DbHandle, std::unique_ptr<Table>> tables;
std::map<DbHandle, std::unique_ptr<Memo>> memos;
// Shared by tables and memos and not reset by DBTerminate, so that a closed handle does not come
// to name a file opened later.
DbHandle nextHandle = 1;

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bytes->clear();
  char block[8192];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes->append(block, got);
  // fread returns 0 both at the end and on an error, so the error flag tells them apart; it has to
  // be read before fclose.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return !failed;
}

// The caller must have checked that width bytes exist at that place. The loop starts from the last
// byte: 61 00 gives 0x0061, which is 97. The cast keeps a byte above 0x7F from spreading its sign
// over the higher bits.
std::uint32_t Little(const std::string& b, std::size_t at, int width) {
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

std::uint32_t Big(const std::string& b, std::size_t at, int width) {
  std::uint32_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

bool VersionFitsMode(unsigned char version, int mode) {
  switch (mode) {
    case kDbModeDbase3:
      return version == 0x03 || version == 0x83;
    case kDbModeDbase4:
      return version == 0x03 || version == 0x83 || version == 0x04 || version == 0x8B ||
             version == 0x7B || version == 0xCB || version == 0x43 || version == 0x63;
    case kDbModeFoxPro:
      return version == 0xF5 || version == 0x03 || version == 0xFB;
    default:
      return false;
  }
}

int ParseHeader(Table& t, int mode) {
  const std::string& b = t.bytes;
  if (b.size() < kHeaderSize + 1) return kDbBadHeader;
  if (!VersionFitsMode(static_cast<unsigned char>(b[dbase::kVersionAt]), mode)) return kDbWrongVersion;
  t.recordCount = Little(b, dbase::kRecordCountAt, 4);
  t.headerLength = Little(b, dbase::kHeaderLengthAt, 2);
  t.recordLength = Little(b, dbase::kRecordLengthAt, 2);
  // The terminator is the least that can follow the 32 fixed bytes, and a record holds at least
  // its deletion mark, which DBGetRecord looks at without a further test.
  if (t.headerLength > b.size() || t.headerLength < kHeaderSize + 1 || t.recordLength < 1) return kDbBadHeader;
  std::size_t offset = 0;
  for (std::size_t at = kHeaderSize;; at += kDescriptorSize) {
    if (at >= t.headerLength) return kDbBadHeader;  // no terminator inside the header
    if (b[at] == kDescriptorEnd) break;
    if (at + kDescriptorSize > t.headerLength) return kDbBadHeader;
    Field f;
    const char* name = b.data() + at;
    f.name.assign(name, strnlen(name, dbase::kNameSize));
    f.type = b[at + dbase::kTypeAt];
    f.length = static_cast<unsigned char>(b[at + dbase::kWidthAt]);
    f.decimals = static_cast<unsigned char>(b[at + dbase::kDecimalsAt]);
    // Character fields of some writers keep a width above 255 in the decimals byte.
    if ((f.type == 'C' || f.type == 'c') && f.decimals > 0 && mode != kDbModeDbase3) {
      // A width byte of 44 with 1 in the decimals byte gives 44 + 256 = 300.
      f.length += f.decimals << 8;
      f.decimals = 0;
    }
    f.offset = offset;
    offset += f.length;
    t.fields.push_back(f);
  }
  // The widths and the deletion mark must add up to the stated record length, for example 8 + 10 +
  // 1 = 19. DBGetStrField relies on this when it cuts a field out of the record.
  if (t.fields.empty() || offset + 1 != t.recordLength) return kDbBadHeader;
  // Worked out in 64 bits, since the record count times the record length can exceed 32 bits.
  // Bytes after the last record, such as the end mark, are allowed.
  const std::uint64_t end = t.headerLength + std::uint64_t{t.recordCount} * t.recordLength;
  if (end > b.size()) return kDbBadHeader;
  return 0;
}

Table* FindTable(DbHandle handle) {
  auto it = tables.find(handle);
  return it == tables.end() ? nullptr : it->second.get();
}

Memo* FindMemo(DbHandle handle) {
  auto it = memos.find(handle);
  return it == memos.end() ? nullptr : it->second.get();
}

int OpenMemo(DbHandle* handle, const std::string& path, MemoKind kind) {
  auto m = std::make_unique<Memo>();
  if (!ReadWholeFile(path, &m->bytes)) return kDbNotOpen;
  m->kind = kind;
  const std::string& b = m->bytes;
  if (kind == MemoKind::kFoxPro) {
    if (b.size() < 8) return kDbBadHeader;
    // FoxPro memo files store this number with the high byte first, unlike the tables: 00 40 is a
    // block size of 64.
    m->blockSize = Big(b, 6, 2);
  } else if (kind == MemoKind::kDbase4) {
    if (b.size() < 22) return kDbBadHeader;
    m->blockSize = Little(b, 20, 2);
    if (m->blockSize == 0) m->blockSize = kDbtBlockSize;
  } else if (b.size() < 4) {
    return kDbBadHeader;
  }
  // With a block size of 0 every block number would lead to the start of the file. Only a FoxPro
  // file can still have 0 here.
  if (m->blockSize == 0) return kDbBadHeader;
  *handle = nextHandle++;
  memos[*handle] = std::move(m);
  return 0;
}

int ReadMemo(Memo& m, std::int32_t block, std::string* text) {
  const std::string& b = m.bytes;
  // Block 0 holds the memo file's own header, and a blank memo field also reads as 0, so neither
  // is taken for a text.
  if (block <= 0) return kDbBadMemoBlock;
  const std::uint64_t start = std::uint64_t(block) * m.blockSize;
  if (start >= b.size()) return kDbBadMemoBlock;
  const std::size_t at = static_cast<std::size_t>(start);
  if (m.kind == MemoKind::kFoxPro) {
    if (at + 8 > b.size()) return kDbBadMemoBlock;
    const std::uint32_t length = Big(b, at + 4, 4);
    if (length > b.size() - at - 8) return kDbBadMemoBlock;
    text->assign(b, at + 8, length);
    return 0;
  }
  // A dBASE IV block starts FF FF 08 00 and its length, which counts these 8 bytes.
  if (m.kind == MemoKind::kDbase4 && at + 8 <= b.size() && Little(b, at, 4) == 0x0008FFFF) {
    const std::uint32_t length = Little(b, at + 4, 4);
    // The length includes the 8 bytes of the block's head, so 24 means 16 characters. A value
    // below 8 is ruled out first, because the subtraction would wrap to a huge number.
    if (length < 8 || length - 8 > b.size() - at - 8) return kDbBadMemoBlock;
    text->assign(b, at + 8, length - 8);
    return 0;
  }
  // Reached by dBASE III memos and by dBASE IV blocks without the length mark. The text runs to
  // the first Ctrl-Z, across block borders if need be, or else to the end of the file.
  std::size_t end = b.find(kCtrlZ, at);
  if (end == std::string::npos) end = b.size();
  text->assign(b, at, end - at);
  return 0;
}

bool initialized = false;

}  // namespace

void DBInitialize(int, int) { initialized = true; }

void DBTerminate() {
  tables.clear();
  memos.clear();
  initialized = false;
}

bool DBIsInitialized() { return initialized; }


int DBOpenFile(DbHandle* handle, const std::string& path, int mode) {
  auto t = std::make_unique<Table>();
  if (!ReadWholeFile(path, &t->bytes)) return kDbNotOpen;
  if (const int status = ParseHeader(*t, mode)) return status;
  *handle = nextHandle++;
  tables[*handle] = std::move(t);
  return 0;
}

int DBCloseFile(DbHandle handle) { return tables.erase(handle) ? 0 : kDbBadHandle; }

int DBxbOpenMemo(DbHandle* memo, const std::string& path, int mode) {
  return OpenMemo(memo, path, mode == 2 ? MemoKind::kDbase4 : MemoKind::kDbase3);
}

int DBxbCloseMemo(DbHandle memo) { return memos.erase(memo) ? 0 : kDbBadHandle; }

int DBfpOpenMemo(DbHandle* memo, const std::string& path, int) { return OpenMemo(memo, path, MemoKind::kFoxPro); }

int DBfpCloseMemo(DbHandle memo) { return DBxbCloseMemo(memo); }

int DBGetFieldName(DbHandle handle, std::string* name, int index) {
  Table* t = FindTable(handle);
  if (!t) return kDbBadHandle;
  if (index < 0 || static_cast<std::size_t>(index) >= t->fields.size()) return kDbNoSuchField;
  *name = t->fields[index].name;
  return 0;
}

int DBGetFieldDescription(DbHandle handle, int index, DbFieldDescription* description) {
  Table* t = FindTable(handle);
  if (!t) return kDbBadHandle;
  if (index < 0 || static_cast<std::size_t>(index) >= t->fields.size()) return kDbNoSuchField;
  const Field& f = t->fields[index];
  *description = DbFieldDescription{};
  // At most 11 of the 12 characters are filled, so a zero from the fresh description still ends
  // the name.
  std::memcpy(description->name, f.name.data(), std::min<std::size_t>(f.name.size(), 11));
  description->type = static_cast<unsigned char>(f.type);
  description->length = static_cast<std::uint32_t>(f.length);
  description->decimals = static_cast<std::uint32_t>(f.decimals);
  return 0;
}

std::int32_t DBRecordCount(DbHandle handle) {
  Table* t = FindTable(handle);
  return t ? static_cast<std::int32_t>(t->recordCount) : 0;
}

int DBGetRecord(DbHandle handle, std::int32_t number) {
  Table* t = FindTable(handle);
  if (!t) return kDbBadHandle;
  if (number < 1 || static_cast<std::uint32_t>(number) > t->recordCount) return kDbNoSuchRecord;
  // Record 1 starts right at the header length. ParseHeader has made sure that all counted records
  // lie inside the bytes.
  const std::size_t at = t->headerLength + std::size_t(number - 1) * t->recordLength;
  t->record.assign(t->bytes, at, t->recordLength);
  return t->record[0] == kDeletedMark ? kDbDeletedRecord : 0;
}

int DBGetStrField(DbHandle handle, int index, std::string* value) {
  Table* t = FindTable(handle);
  if (!t) return kDbBadHandle;
  if (index < 0 || static_cast<std::size_t>(index) >= t->fields.size()) return kDbNoSuchField;
  if (t->record.empty()) return kDbNoSuchRecord;
  const Field& f = t->fields[index];
  value->assign(t->record, 1 + f.offset, f.length);
  return 0;
}

int DBGetFieldData(DbHandle handle, int index, std::int32_t* value) {
  std::string text;
  if (const int status = DBGetStrField(handle, index, &text)) return status;
  const Field& f = FindTable(handle)->fields[index];
  if (f.length == 4 && (f.type == 'M' || f.type == 'm')) {
    // Binary block numbers of later FoxPro tables.
    *value = static_cast<std::int32_t>(Little(text, 0, 4));
    return 0;
  }
  std::int64_t number = 0;
  bool negative = false;
  for (char c : text) {
    if (c == '-') negative = true;
    // The value stops growing at INT32_MAX, so a long run of digits cannot overflow. Blanks are
    // passed over: " 42" gives 42 and a blank field 0, while "12.7" gives 12 because the loop ends
    // at the point.
    if (c >= '0' && c <= '9') number = std::min<std::int64_t>(number * 10 + (c - '0'), INT32_MAX);
    if (c == '.') break;
  }
  *value = static_cast<std::int32_t>(negative ? -number : number);
  return 0;
}

int DBxbGetMemoRecord(DbHandle memo, std::int32_t block, std::string* text) {
  Memo* m = FindMemo(memo);
  return m ? ReadMemo(*m, block, text) : kDbBadHandle;
}

// The block layout follows the kind stored when the memo was opened, not which of the two calls is
// used.
int DBfpGetMemoRecord(DbHandle memo, std::int32_t block, std::string* text) { return DBxbGetMemoRecord(memo, block, text); }
