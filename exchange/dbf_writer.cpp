/*
 * Writes, extends, copies and reads dBASE III tables through one DbfWriter, which carries the
 * field list, one record buffer, the file position and the last error. For a new table the order
 * is DbfCreate, DbfSetField for the fields, DbfOpen, then DbfSetFieldValue and DbfAppendRecord for
 * each record, and DbfClose. Opening an existing table takes the fields from its header instead.
 * Values go into the record buffer first and reach the file only with DbfAppendRecord. The record
 * count in the header is right only after DbfClose, which counts the records from the file's
 * length. New tables and copies are built as a replacement that takes the output's name only if no
 * error is on record at closing.
 */
#include "exchange/dbf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "platform/dbase/dbase_layout.h"

namespace {

// A header longer than this is not one of a table (at most 254 fields of 32 bytes
// and the 33 that open and close the descriptors fit well inside it).
constexpr int32_t kLongestHeader = 65535;

// Keeps the code in the writer as well as returning it. A later successful call does not clear it,
// except that DbfReadHeader resets it after its descriptors, so one failed step is still known to
// DbfClose, which then does not commit a replacement.
int Fail(DbfWriter& writer, int code) {
  writer.error = code;
  return DbfError(code);
}

// Stores the low byte first whatever the byte order of the machine: 129 in two bytes becomes 0x81,
// 0x00. Higher bytes that do not fit the width are dropped.
void PutLittle(uint8_t* at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittle(const uint8_t* at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | at[i];
  return v;
}

// Derives the printf format from type, width and decimals, so it must be made again whenever one
// of them changes, as DbfSetField does at its end. A number of width 8 with 2 decimals gives
// "%8.2lf", a text of width 10 gives "%10c".
void MakeFormat(DbfField& field) {
  char format[32];
  switch (field.type) {
    case 'C':
      std::snprintf(format, sizeof format, "%%%dc", int{field.width});
      break;
    case 'D':
    case 'M':
      std::snprintf(format, sizeof format, "%%%dld", int{field.width});
      break;
    case 'N':
      std::snprintf(format, sizeof format, "%%%d.%dlf", int{field.width}, int{field.decimals});
      break;
    default:
      std::snprintf(format, sizeof format, "%%c");
      break;
  }
  field.format = format;
}

// Entry 0 of the fields stands for the deletion mark, so table fields count from 1 and the list
// has one entry more than fieldCount. The record length starts at 1 for that mark and grows as
// DbfSetField gives widths: two fields of 10 and 8 make 19.
void ResetTables(DbfWriter& writer, int fieldCount, int32_t recordBufferLength) {
  writer.version = dbase::kVersionDbase3;
  writer.recordCount = 0;
  writer.recordLength = 1;
  writer.fieldCount = fieldCount;
  // The 33 are the 32 bytes before the descriptors and the terminator after them, so three fields
  // give 3 * 32 + 33 = 129.
  writer.headerLength = static_cast<int32_t>(dbase::kDescriptorSize) * fieldCount + 33;
  writer.fields.assign(static_cast<size_t>(fieldCount) + 1, DbfField{});
  DbfField& deleted = writer.fields[0];
  deleted.name = "deleted?";
  deleted.type = '*';
  deleted.width = 1;
  deleted.offset = 0;
  deleted.format = "%c";
  for (int i = 1; i <= fieldCount; ++i) {
    DbfField& f = writer.fields[static_cast<size_t>(i)];
    f.name = "***NULL***";
    f.format = "%c";
    f.reserved[dbase::kWorkAreaAt - dbase::kDescriptorReservedAt] = 1;
  }
  // One byte more than the record needs is kept, and a negative length counts as 0, so the buffer
  // has at least the byte of the deletion mark.
  writer.record.assign(static_cast<size_t>(std::max<int32_t>(recordBufferLength, 0)) + 1, ' ');
  std::memset(writer.headerImage, 0, sizeof writer.headerImage);
}

// Starts behind the deletion mark, so the field list must hold at least that entry. A list emptied
// by DbfClose does not.
bool HasMemoField(const DbfWriter& writer) {
  return std::any_of(writer.fields.begin() + 1, writer.fields.end(),
                     [](const DbfField& f) { return f.type == 'M'; });
}

// The memo file beside a table: its extension's letters in the table's case.
std::string MemoPathOf(const std::string& path) {
  std::filesystem::path p(path);
  const std::string ext = p.extension().string();
  // The last character of the extension alone decides: orders.dbf gets orders.dbt, while
  // orders.DBF and a name without an extension get .DBT.
  const bool lower = !ext.empty() && std::islower(static_cast<unsigned char>(ext.back()));
  p.replace_extension(lower ? ".dbt" : ".DBT");
  return p.string();
}

// An empty dBASE III memo file: its first block names block 1 as the next free.
bool WriteEmptyMemoFile(const std::string& path) {
  uint8_t block[dbase::kDbtBlockSize] = {};
  PutLittle(block, 1, 4);
  return ReplaceFileContents(path, std::string_view(reinterpret_cast<const char*>(block), sizeof block));
}

// A new table not finished is dropped here, and the file it was to replace stays.
void CloseFile(DbfWriter& writer) {
  // The stream of a replacement belongs to the replacement and goes with it; only a stream opened
  // here with fopen is closed with fclose.
  if (writer.replacement)
    writer.replacement.reset();
  else if (writer.file)
    std::fclose(writer.file);
  writer.file = nullptr;
}

// The new output table, written beside the file of that name.
bool CreateOutput(DbfWriter& writer, const char* outputPath) {
  writer.replacement = std::make_unique<FileReplacement>(outputPath);
  writer.file = writer.replacement->Open() ? writer.replacement->Stream() : nullptr;
  // A replacement that could not be opened is dropped at once, because CloseFile and DbfClose take
  // its presence to mean that it holds the stream.
  if (!writer.file) writer.replacement.reset();
  return writer.file != nullptr;
}

// Leaves the stream at the end of the file, so callers must seek before they read or write again.
int64_t FileLength(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  return std::ftell(file);
}

// Records whole in the file: a torn last record or a trailing end mark is no
// record.
int32_t WholeRecords(const DbfWriter& writer, int64_t length) {
  if (length <= writer.headerLength || writer.recordLength <= 0) return 0;
  // The division drops the remainder. With a header of 129 and records of 19 bytes, a file of 187
  // bytes has 58 behind the header: 3 records, and 1 byte left for the end mark.
  return static_cast<int32_t>((length - writer.headerLength) / writer.recordLength);
}

// Text longer than the field is cut without an error. Shorter text stays left-aligned, and the
// rest is blank because DbfSetFieldValue blanked the field beforehand.
int PlaceText(DbfWriter& writer, const DbfField& field, const std::string& text) {
  std::memcpy(writer.record.data() + field.offset, text.data(),
              std::min<size_t>(text.size(), static_cast<size_t>(field.width)));
  return 0;
}

// A number right-aligned in the field, or asterisks over the whole width when its
// digits do not fit.
int PlaceNumber(DbfWriter& writer, const DbfField& field, const char* digits, bool fits) {
  char* at = writer.record.data() + field.offset;
  const size_t width = static_cast<size_t>(field.width);
  const size_t length = std::strlen(digits);
  if (!fits || length > width) {
    std::memset(at, '*', width);
    return Fail(writer, kDbfNumberTooWide);
  }
  // Only the digits are written; the blanks to their left come from the caller. In a width of 6,
  // "12.50" starts at the second byte.
  std::memcpy(at + (width - length), digits, length);
  return 0;
}

}  // namespace

int DbfError(int code) { return code; }

// Only sets up the tables in memory; no file exists until DbfOpen. A negative field count gives
// null.
std::unique_ptr<DbfWriter> DbfCreate(int fieldCount, int32_t recordBufferLength) {
  if (fieldCount < 0) return nullptr;
  auto writer = std::make_unique<DbfWriter>();
  ResetTables(*writer, fieldCount, recordBufferLength);
  return writer;
}

// A null or empty name, a type of 0 and negative width or decimals each leave that property as it
// was. The deletion mark, number 0, cannot be changed here. Set the layout before placing values
// and before DbfOpen writes the header: bytes already in the record buffer do not move along with
// the offsets.
int DbfSetField(DbfWriter& writer, int number, const char* name, char type, int32_t width,
                int32_t decimals) {
  if (number < 1 || number > writer.fieldCount) return Fail(writer, kDbfNoSuchField);
  DbfField& field = writer.fields[static_cast<size_t>(number)];
  if (name && *name) field.name.assign(name, strnlen(name, dbase::kNameSize - 1));
  if (type) field.type = type;
  if (width >= 0 && width != field.width) {
    // The width is capped at 255 because a descriptor stores it in one byte. The difference then
    // shifts all that lies behind the field: widening field 2 from 8 to 12 adds 4 to the record
    // length and to the offsets from field 3 on.
    const int32_t change = std::min<int32_t>(width, 255) - field.width;
    field.width += change;
    writer.recordLength += change;
    for (int i = number + 1; i <= writer.fieldCount; ++i) writer.fields[static_cast<size_t>(i)].offset += change;
    // The buffer only grows. A narrower field leaves it longer than needed, which does no harm
    // because reading and writing go by recordLength.
    if (writer.record.size() < static_cast<size_t>(writer.recordLength) + 1)
      writer.record.resize(static_cast<size_t>(writer.recordLength) + 1, ' ');
  }
  if (decimals >= 0) {
    // Zero decimals are accepted for any type, others only for N. A refusal is kept in
    // writer.error while the call still returns 0.
    if (decimals == 0 || field.type == 'N') field.decimals = static_cast<uint8_t>(std::min(decimals, 255));
    else Fail(writer, kDbfDecimalsNotNumeric);
  }
  MakeFormat(field);
  return 0;
}

// Runs when an output is created and again at closing, when the record count is known. It leaves
// the stream just behind the header, not at writer.position, so record calls seek for themselves.
int DbfWriteHeader(DbfWriter& writer) {
  if (!writer.file || std::fseek(writer.file, 0, SEEK_SET) != 0) return Fail(writer, kDbfSeekHeaderFailed);
  uint8_t* h = writer.headerImage;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The header image is changed in place, so bytes of a read header that are not set here are
  // written back as they came. One M field is enough to mark the table as having a memo file.
  h[dbase::kVersionAt] = HasMemoField(writer) ? dbase::kVersionDbase3Memo : writer.version;
  // tm_year counts from 1900, so 2024 is stored as 124; tm_mon counts from 0, hence the 1 added
  // below.
  h[dbase::kUpdateDateAt] = static_cast<uint8_t>(local.tm_year);
  h[dbase::kUpdateDateAt + 1] = static_cast<uint8_t>(local.tm_mon + 1);
  h[dbase::kUpdateDateAt + 2] = static_cast<uint8_t>(local.tm_mday);
  PutLittle(h + dbase::kRecordCountAt, static_cast<uint32_t>(writer.recordCount), 4);
  PutLittle(h + dbase::kHeaderLengthAt, static_cast<uint32_t>(writer.headerLength), 2);
  PutLittle(h + dbase::kRecordLengthAt, static_cast<uint32_t>(writer.recordLength), 2);
  std::vector<uint8_t> bytes(h, h + dbase::kHeaderSize);
  for (int i = 1; i <= writer.fieldCount; ++i) {
    const DbfField& f = writer.fields[static_cast<size_t>(i)];
    uint8_t d[dbase::kDescriptorSize] = {};
    std::memcpy(d + dbase::kNameAt, f.name.data(), std::min(f.name.size(), dbase::kNameSize - 1));
    d[dbase::kTypeAt] = static_cast<uint8_t>(f.type);
    PutLittle(d + dbase::kDataAddressAt, f.dataAddress, 4);
    d[dbase::kWidthAt] = static_cast<uint8_t>(f.width);
    d[dbase::kDecimalsAt] = f.decimals;
    std::memcpy(d + dbase::kDescriptorReservedAt, f.reserved, dbase::kDescriptorReservedSize);
    bytes.insert(bytes.end(), d, d + sizeof d);
  }
  bytes.push_back(static_cast<uint8_t>(dbase::kDescriptorEnd));
  // A header that was read may be longer than its descriptors need. It is filled with zeros up to
  // headerLength, because the records start at that offset.
  if (bytes.size() < static_cast<size_t>(writer.headerLength)) bytes.resize(static_cast<size_t>(writer.headerLength), 0);
  if (std::fwrite(bytes.data(), 1, bytes.size(), writer.file) != bytes.size()) return Fail(writer, kDbfWriteHeaderFailed);
  return 0;
}

// Rebuilds the writer's fields and record buffer from the file, so whatever was set before is lost
// once the descriptors have been found whole. On success the stream and writer.position stand at
// the first record.
int DbfReadHeader(DbfWriter& writer) {
  if (!writer.file || std::fseek(writer.file, 0, SEEK_SET) != 0) return Fail(writer, kDbfReadHeaderFailed);
  uint8_t head[dbase::kHeaderSize];
  if (std::fread(head, 1, sizeof head, writer.file) != sizeof head) return Fail(writer, kDbfReadHeaderFailed);
  const uint8_t version = head[dbase::kVersionAt];
  if (version != dbase::kVersionDbase3 && version != dbase::kVersionDbase3Memo) return Fail(writer, kDbfWrongVersion);
  const int32_t headerLength = static_cast<int32_t>(GetLittle(head + dbase::kHeaderLengthAt, 2));
  const int32_t recordLength = static_cast<int32_t>(GetLittle(head + dbase::kRecordLengthAt, 2));
  // The top bit is masked off so that the count cannot turn negative as a signed number.
  const int32_t recordCount = static_cast<int32_t>(GetLittle(head + dbase::kRecordCountAt, 4) & 0x7FFFFFFF);
  if (headerLength <= static_cast<int32_t>(dbase::kHeaderSize) || headerLength > kLongestHeader)
    return Fail(writer, kDbfReadHeaderFailed);

  // The descriptors run up to the terminator: writers pad the header past them.
  std::vector<uint8_t> rest(static_cast<size_t>(headerLength) - dbase::kHeaderSize);
  if (std::fread(rest.data(), 1, rest.size(), writer.file) != rest.size()) return Fail(writer, kDbfReadHeaderFailed);
  size_t count = 0;
  // The terminator is looked for only where a descriptor would start, so the same byte inside a
  // descriptor does not end the list. For a header of 129 bytes, 97 follow the first 32:
  // descriptors at 0, 32 and 64, and the terminator at 96.
  while (count * dbase::kDescriptorSize < rest.size() && rest[count * dbase::kDescriptorSize] != dbase::kDescriptorEnd) {
    if ((count + 1) * dbase::kDescriptorSize > rest.size()) return Fail(writer, kDbfNoTerminator);
    ++count;
  }
  if (count * dbase::kDescriptorSize >= rest.size()) return Fail(writer, kDbfNoTerminator);

  ResetTables(writer, static_cast<int>(count), recordLength);
  writer.version = version;
  writer.headerLength = headerLength;
  writer.recordCount = recordCount;
  // Kept so that a later DbfWriteHeader, for this table or a copy of it, carries over the bytes it
  // does not set itself.
  std::memcpy(writer.headerImage, head, sizeof head);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* d = rest.data() + i * dbase::kDescriptorSize;
    char name[dbase::kNameSize + 1] = {};
    std::memcpy(name, d + dbase::kNameAt, dbase::kNameSize);
    const int number = static_cast<int>(i) + 1;
    DbfField& f = writer.fields[i + 1];
    // DbfSetField ignores a type of 0, so the type is cleared first; a descriptor without a type
    // would otherwise keep the preset one.
    f.type = 0;
    DbfSetField(writer, number, name, static_cast<char>(d[dbase::kTypeAt]), d[dbase::kWidthAt], 0);
    // Set directly, since DbfSetField would refuse decimals on a field that is not N and the byte
    // from the file would be lost. The format must then be made again.
    f.decimals = d[dbase::kDecimalsAt];
    MakeFormat(f);
    f.dataAddress = GetLittle(d + dbase::kDataAddressAt, 4);
    std::memcpy(f.reserved, d + dbase::kDescriptorReservedAt, dbase::kDescriptorReservedSize);
  }
  writer.error = 0;
  // By now recordLength is 1 plus the sum of the widths. If the header names another length, the
  // offsets would not match the stored records, so the table is refused.
  if (writer.recordLength != recordLength) return Fail(writer, kDbfRecordLengthMismatch);
  if (std::fseek(writer.file, headerLength, SEEK_SET) != 0) return Fail(writer, kDbfSeekRecordsFailed);
  writer.position = headerLength;
  return 0;
}

// The two paths choose the work: input alone reads, the same path twice appends in place, output
// alone makes a new table from the fields already set, and two different paths copy the input and
// leave the output open for more records.
int DbfOpen(DbfWriter& writer, const char* inputPath, const char* outputPath) {
  const bool hasInput = inputPath && *inputPath;
  const bool hasOutput = outputPath && *outputPath;
  if (!hasInput && !hasOutput) return Fail(writer, kDbfNoFileNamed);
  auto failed = [&writer](int code) {
    CloseFile(writer);
    return Fail(writer, code);
  };

  if (hasInput && !hasOutput) {
    writer.file = std::fopen(inputPath, "rb");
    if (!writer.file) return Fail(writer, kDbfCannotOpen);
    writer.path = inputPath;
    writer.mode = 'r';
    if (const int code = DbfReadHeader(writer)) return failed(code);
    return 0;
  }

  // This case works on the file itself, without a replacement, so appended records go straight
  // into the existing table.
  if (hasInput && std::strcmp(inputPath, outputPath) == 0) {
    writer.file = std::fopen(outputPath, "r+b");
    if (!writer.file) return Fail(writer, kDbfCannotOpen);
    writer.path = outputPath;
    if (const int code = DbfReadHeader(writer)) return failed(code);
    // After the last whole record, over the end mark and whatever follows it.
    const int64_t length = FileLength(writer.file);
    if (length < 0) return failed(kDbfSeekAppendFailed);
    // The place comes from the file's length, not from the header's count. With a header of 129
    // and three whole records of 19 bytes, the next one goes to 186.
    writer.position = writer.headerLength + int64_t{WholeRecords(writer, length)} * writer.recordLength;
    if (std::fseek(writer.file, static_cast<long>(writer.position), SEEK_SET) != 0) return failed(kDbfSeekAppendFailed);
    writer.mode = 'w';
    return 0;
  }

  if (!hasInput) {
    if (!CreateOutput(writer, outputPath)) return Fail(writer, kDbfCannotOpen);
    writer.path = outputPath;
    writer.mode = 'w';
    if (const int code = DbfWriteHeader(writer)) return failed(code);
    if (HasMemoField(writer) && !WriteEmptyMemoFile(MemoPathOf(outputPath))) return failed(kDbfCannotOpen);
    writer.position = writer.headerLength;
    return 0;
  }

  // A copy: the input's fields and records make the new output.
  DbfWriter input;
  input.file = std::fopen(inputPath, "rb");
  if (!input.file) return Fail(writer, kDbfCannotOpen);
  // The input is checked before any output is created, so an input that cannot be read leaves no
  // trace at the output path.
  if (const int code = DbfReadHeader(input)) {
    CloseFile(input);
    return Fail(writer, code);
  }
  const int64_t inputLength = FileLength(input.file);
  // The smaller number wins: a header that claims 100 records over a file with 98 whole ones gives
  // 98, and records beyond the header's count are not copied.
  const int32_t records = std::min(input.recordCount, WholeRecords(input, inputLength));
  writer.fieldCount = input.fieldCount;
  writer.fields = input.fields;
  writer.version = input.version;
  writer.headerLength = input.headerLength;
  writer.recordLength = input.recordLength;
  // The header goes out with a count of 0 for now; DbfClose puts in the real one.
  writer.recordCount = 0;
  writer.record.assign(static_cast<size_t>(input.recordLength) + 1, ' ');
  std::memcpy(writer.headerImage, input.headerImage, sizeof writer.headerImage);
  if (!CreateOutput(writer, outputPath)) {
    CloseFile(input);
    return Fail(writer, kDbfCannotOpen);
  }
  writer.path = outputPath;
  writer.mode = 'w';
  int code = DbfWriteHeader(writer);
  // Unlike for a new table, a memo file already beside the output is left as it is, and an empty
  // one is made only where none exists.
  if (!code && HasMemoField(writer) && !std::filesystem::exists(MemoPathOf(outputPath)) &&
      !WriteEmptyMemoFile(MemoPathOf(outputPath)))
    code = kDbfCannotOpen;
  if (!code && std::fseek(input.file, input.headerLength, SEEK_SET) != 0) code = kDbfCopyFailed;
  // The output needs no seek, because DbfWriteHeader has just filled it up to headerLength. The
  // first short read or write ends the loop, and the unfinished output is dropped below.
  for (int32_t i = 0; !code && i < records; ++i) {
    if (std::fread(writer.record.data(), 1, static_cast<size_t>(writer.recordLength), input.file) !=
            static_cast<size_t>(writer.recordLength) ||
        std::fwrite(writer.record.data(), 1, static_cast<size_t>(writer.recordLength), writer.file) !=
            static_cast<size_t>(writer.recordLength))
      code = kDbfCopyFailed;
  }
  const bool inputClosed = std::fclose(input.file) == 0;
  input.file = nullptr;
  if (!code && !inputClosed) code = kDbfCloseInputFailed;
  if (code) return failed(code);
  // Otherwise the last copied record would still fill the fields that the caller leaves unset in
  // the first one appended.
  std::fill(writer.record.begin(), writer.record.end(), ' ');
  writer.position = writer.headerLength + int64_t{records} * writer.recordLength;
  return 0;
}

// Number 0 sets the deletion mark. The field is blanked first, so a shorter value leaves nothing
// of the old one behind. A text is placed as it is in a field of any type; past that point the
// value is taken to be an integer or a double.
int DbfSetFieldValue(DbfWriter& writer, int number, const DbfValue& value) {
  if (number < 0 || number > writer.fieldCount) return Fail(writer, kDbfNoSuchField);
  const DbfField& field = writer.fields[static_cast<size_t>(number)];
  if (field.width <= 0) return 0;
  std::memset(writer.record.data() + field.offset, ' ', static_cast<size_t>(field.width));
  if (const auto* text = std::get_if<std::string>(&value)) return PlaceText(writer, field, *text);

  switch (field.type) {
    case '*':
    case 'L': {
      const bool set = std::holds_alternative<int32_t>(value) ? std::get<int32_t>(value) != 0
                                                              : std::get<double>(value) != 0;
      writer.record[static_cast<size_t>(field.offset)] = field.type == '*' ? (set ? '*' : ' ') : (set ? 'T' : 'F');
      return 0;
    }
    case 'M': {
      const int32_t block = std::holds_alternative<int32_t>(value) ? std::get<int32_t>(value)
                                                                   : static_cast<int32_t>(std::get<double>(value));
      // Block 0 means no memo, which is stored as a blank field rather than as a zero.
      if (block == 0) return 0;
      char digits[16];
      std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(block));
      return PlaceNumber(writer, field, digits, true);
    }
    case 'N': {
      const double number = std::holds_alternative<double>(value) ? std::get<double>(value)
                                                                  : double(std::get<int32_t>(value));
      // Infinity and NaN have no digits to store, so the field gets asterisks and the call reports
      // a number too wide.
      if (!std::isfinite(number)) return PlaceNumber(writer, field, "", false);
      // Wide enough for any double in fixed notation with 255 decimals.
      char digits[700];
      // Rounds to the field's decimals: 3.14159 with 2 decimals becomes "3.14", right-aligned by
      // PlaceNumber.
      std::snprintf(digits, sizeof digits, "%.*f", int{field.decimals}, number);
      return PlaceNumber(writer, field, digits, true);
    }
    default:
      return 0;  // C and D fields take only texts
  }
}

// Writes the buffer at writer.position, which DbfReadRecord also moves. The buffer is not blanked
// afterwards, so fields not set again repeat in the next record. The first byte is forced to a
// blank unless it is the deletion mark.
int DbfAppendRecord(DbfWriter& writer) {
  char& mark = writer.record[0];
  if (mark != ' ' && mark != dbase::kDeletedMark) mark = ' ';
  const size_t length = static_cast<size_t>(writer.recordLength);
  if (!writer.file || std::fseek(writer.file, static_cast<long>(writer.position), SEEK_SET) != 0 ||
      std::fwrite(writer.record.data(), 1, length, writer.file) != length)
    return Fail(writer, kDbfWriteRecordFailed);
  writer.position += writer.recordLength;
  return 0;
}

// Neither recordCount nor the deletion mark is looked at: deleted records are returned too, and
// reading beyond the last whole record fails with the position unchanged. That failure also stays
// in writer.error.
int DbfReadRecord(DbfWriter& writer) {
  const size_t length = static_cast<size_t>(writer.recordLength);
  if (!writer.file || std::fseek(writer.file, static_cast<long>(writer.position), SEEK_SET) != 0 ||
      std::fread(writer.record.data(), 1, length, writer.file) != length)
    return Fail(writer, kDbfReadRecordFailed);
  writer.position += writer.recordLength;
  return 0;
}

// Gives the field at its full width with its padding blanks; number 0 gives the deletion mark.
std::string DbfFieldText(const DbfWriter& writer, int number) {
  if (number < 0 || number > writer.fieldCount) return {};
  const DbfField& f = writer.fields[static_cast<size_t>(number)];
  return std::string(writer.record.data() + f.offset, static_cast<size_t>(f.width));
}

// Returns the last error on record, which may come from an earlier call. Afterwards the writer has
// neither fields nor a record buffer, so records can be handled again only after an opening that
// takes its fields from a file.
int DbfClose(DbfWriter& writer) {
  if (writer.file && writer.mode == 'w') {
    const int64_t length = FileLength(writer.file);
    if (length < 0) {
      Fail(writer, kDbfSeekEndFailed);
    } else {
      writer.recordCount = WholeRecords(writer, length);
      const int64_t end = writer.headerLength + int64_t{writer.recordCount} * writer.recordLength;
      const auto truncate = [&writer](int64_t size) {
        return writer.replacement ? writer.replacement->Truncate(static_cast<uint64_t>(size))
                                  : ftruncate(fileno(writer.file), static_cast<off_t>(size)) == 0;
      };
      // The end mark goes right behind the last whole record, at 186 for three records of 19 bytes
      // after a header of 129, and the file is cut to 187. The flush must come before the cut, or
      // buffered bytes could be written after it.
      if (std::fseek(writer.file, static_cast<long>(end), SEEK_SET) != 0 ||
          std::fputc(dbase::kEndMark, writer.file) == EOF || std::fflush(writer.file) != 0 || !truncate(end + 1))
        Fail(writer, kDbfEndMarkFailed);
      else
        DbfWriteHeader(writer);
    }
    // Comes last, after the end mark and the final header, so that the output's name never passes
    // to a table without them. Without a commit, CloseFile drops the new table.
    if (writer.replacement && writer.error == 0 && !writer.replacement->Commit()) Fail(writer, kDbfReplaceFailed);
  }
  CloseFile(writer);
  writer.record.clear();
  writer.fields.clear();
  writer.fieldCount = 0;
  return writer.error;
}
