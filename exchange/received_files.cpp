/*
 * Reads customer files received from outside into the open folder. A .MEL file is first unpacked
 * to a temporary text file and checked against its checksum. A .MTI text starts with control
 * records that give a list name, a marker with options, the column names and their types, and one
 * DelimitedReader passes through those and then the data rows. Each row is spread over three
 * record images (entry, contact, address), which BuildReceivedEntryGroup turns into the group of
 * records that ImportEntry matches or adds; field values, note and list key follow under the
 * identification that call returns. RunReceivedImport drives all this and points the shared
 * CurrentTransfer at its own state while it runs, so every way out has to put the previous one
 * back.
 */
#include "exchange/received_files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/collation.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/fields/date_text.h"
#include "core/fields/number_text.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/id_counter.h"
#include "data/user_file_record.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "data/record_context.h"
#include "exchange/copy_engine.h"
#include "exchange/delimited_text.h"
#include "exchange/field_value_transfer.h"
#include "exchange/file_import.h"
#include "exchange/import_writer.h"
#include "exchange/transfer_state.h"
#include "folders/access.h"
#include "folders/folder_directory.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

constexpr size_t kIdentificationSize = 19;
constexpr size_t kWindowSize = 4096;
// 4096 less 18, the longest copy a pair can ask for (15 + 3). Packed files count window positions
// from here, so neither number can change without making them unreadable.
constexpr size_t kWindowStart = 4078;
constexpr int kListNameWidth = 39;
// Text numbers. The marker, type and column texts are not just shown: they are compared with what
// the file holds, so changing one of those texts changes which files and columns are recognised.
constexpr int kConfirmImportText = 5742;
constexpr int kAllowOptionsText = 5743;
constexpr int kCountsText = 5734;
constexpr int kCountsSkippedText = 5744;
constexpr int kMarkerText = 5735;
constexpr int kNoNameText = 5736;
constexpr int kAddressNameText = 5737;
constexpr int kDefaultListNameText = 5739;
constexpr int kTextTypeText = 5728, kNumberTypeText = 5729, kDateTypeText = 5730, kTableTypeText = 5731;
constexpr int kListOfferText = 5929;

// Record fields may fill their whole width without a closing zero, so the length is bounded by the
// width.
std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// The trailing digits after a "-" in a type text ("Text-20"), or -1.
int TypeSuffix(std::string_view text, size_t from) {
  // The search starts behind the type word itself, so a hyphen inside that word is not taken for
  // the one before the digits. A hyphen at the very end counts as none; a hyphen followed by
  // something other than a digit gives 0.
  const size_t dash = text.find('-', from);
  if (dash == std::string_view::npos || dash + 1 >= text.size()) return -1;
  int value = 0;
  // Holding the value at 255 after each digit keeps a long run of digits from overflowing: "300"
  // goes 3, 30, 255.
  for (size_t i = dash + 1; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    value = std::min(value * 10 + (text[i] - '0'), 255);
  return value;
}

// An empty start text matches nothing; otherwise it would match every type text.
bool StartsWithCollated(std::string_view text, const char* start) {
  const size_t n = std::strlen(start);
  return n > 0 && text.size() >= n && CollateCompareN(std::string(text).c_str(), start, static_cast<int>(n)) == 0;
}

// A number of at most 10 digits; -1 when the field is not one.
int64_t SmallNumber(const std::string& text) {
  if (text.empty() || text.size() > 10) return -1;
  int64_t v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Text that crosses a line keeps its capital after the line end too.
std::string CopyReceivedText(std::string_view value, size_t width, bool properCase) {
  std::string out;
  size_t start = 0;
  while (start <= value.size()) {
    const size_t end = value.find('\n', start);
    const std::string_view line = value.substr(start, end == std::string_view::npos ? value.npos : end - start);
    // A line end is put back only once there is text before it, so empty lines at the beginning
    // are dropped while those in the middle stay.
    if (!out.empty()) out += '\n';
    out += CopyImportText(line, line.size(), properCase);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // The width is applied to the joined text, so the line ends count towards it.
  if (out.size() > width) out.resize(width);
  return out;
}

void Put(char* field, size_t size, const std::string& text) { CopyTextField(field, size, text.c_str()); }

char* AddressPart(EntryRecord& e, int i) {
  char* parts[] = {e.address1, e.address2, e.address3, e.address4, e.city};
  return parts[i];
}

}  // namespace

// ---- .MEL -------------------------------------------------------------------------------

uint16_t Crc16Xmodem(const void* data, size_t length, uint16_t crc) {
  // Works bit by bit from the high end with polynomial 0x1021. Passing an earlier result as crc
  // carries the sum on over a further piece. Started from 0, the text "123456789" gives 0x31C3.
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < length; ++i) {
    crc = static_cast<uint16_t>(crc ^ (p[i] << 8));
    for (int b = 0; b < 8; ++b) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

// Unpacks a whole .MEL file held in memory: header, identification of 19 bytes, packed body, then
// two checksum bytes. Returns 0 with the text, the damaged-file text number with an empty text, or
// -1 when cancelled, which leaves the part unpacked so far in text.
int DecodeReceivedBytes(std::string_view file, std::string* text,
                        const std::function<bool(size_t, size_t)>& cancelled) {
  text->clear();
  int32_t start = 0;
  if (CheckTextFileHeader(file, 103, 1, 0, &start) != 0) return kReceivedFileDamagedText;
  const size_t bodyStart = static_cast<size_t>(start) + kIdentificationSize;
  // Without this check a file shorter than identification and checksum would make bodyEnd fall
  // before bodyStart, or wrap below zero.
  if (file.size() < bodyStart + 2) return kReceivedFileDamagedText;
  // The key is the sum, modulo 256, of the identification bytes up to its first zero byte. Every
  // unpacked byte is XORed with it.
  uint8_t key = 0;
  for (size_t i = static_cast<size_t>(start); i < bodyStart && file[i]; ++i) key = static_cast<uint8_t>(key + static_cast<uint8_t>(file[i]));
  const size_t bodyEnd = file.size() - 2;
  // The checksum is stored low byte first and belongs to the unpacked text, not to the packed
  // body.
  const uint16_t stored = static_cast<uint16_t>(static_cast<uint8_t>(file[bodyEnd]) | (static_cast<uint8_t>(file[bodyEnd + 1]) << 8));

  // Positions below 4078 start as spaces and the last 18 as zeros. Pairs may refer to these bytes
  // before anything was written there, so the filling is part of the format.
  uint8_t window[kWindowSize] = {};
  std::memset(window, ' ', kWindowStart);
  size_t r = kWindowStart;
  size_t at = bodyStart;
  // The window keeps the byte as it was before the key is applied. Storing the decoded byte
  // instead would apply the key a second time when a later pair copies it.
  auto out = [&](uint8_t c) {
    text->push_back(static_cast<char>(c ^ key));
    window[r] = c;
    r = (r + 1) & (kWindowSize - 1);
  };
  while (at < bodyEnd) {
    // Asked only at a flag byte whose offset in the body is a multiple of 100, the first one
    // included, so the calls come at irregular distances.
    if (cancelled && (at - bodyStart) % 100 == 0 && cancelled(at - bodyStart, bodyEnd - bodyStart)) return -1;
    // One flag byte governs up to eight items, lowest bit first: a set bit means one literal byte,
    // a clear bit a two-byte pair that copies from the window.
    const uint8_t flags = static_cast<uint8_t>(file[at++]);
    for (int bit = 0; bit < 8 && at < bodyEnd; ++bit) {
      if (flags & (1u << bit)) {
        out(static_cast<uint8_t>(file[at++]));
      } else {
        // A single byte left over cannot form a pair. Unpacking ends there and the checksum
        // decides whether the text is whole.
        if (at + 1 >= bodyEnd) {
          at = bodyEnd;
          break;
        }
        const uint8_t b1 = static_cast<uint8_t>(file[at]), b2 = static_cast<uint8_t>(file[at + 1]);
        at += 2;
        // The pair holds a 12-bit position and a 4-bit length. Bytes 0x10 and 0x25 give position
        // 0x10 | 0x200 = 0x210 and length 5 + 3 = 8.
        const size_t position = b1 | ((b2 & 0xF0u) << 4);
        const size_t length = (b2 & 0x0Fu) + 3;
        // Copied byte by byte because source and destination may overlap: a position one behind
        // the write position with length 5 repeats the last byte five times. A block copy would
        // break that.
        for (size_t k = 0; k < length; ++k) out(window[(position + k) & (kWindowSize - 1)]);
      }
    }
  }
  if (Crc16Xmodem(text->data(), text->size()) != stored) {
    text->clear();
    return kReceivedFileDamagedText;
  }
  return 0;
}

// On success path is replaced by the name of a temporary file with the unpacked text, which the
// caller must delete; the received file itself stays. On failure the user is told, path is emptied
// and 1 comes back.
int DecodeReceivedFile(HWND, std::string* path) {
  QFile in(QString::fromStdString(*path));
  const std::string shown = QFileInfo(in).fileName().toStdString();
  std::string text;
  // Set beforehand so that a file that cannot be opened ends in the same message as a damaged one.
  int status = kReceivedFileDamagedText;
  if (in.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = in.readAll();
    status = DecodeReceivedBytes(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &text);
  }
  if (status == 0) {
    char temp[kMaxPathLength] = {};
    MakeTempFileName("KVZ", 0, temp);
    QFile out(QString::fromLocal8Bit(temp));
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        out.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size())) {
      out.close();
      *path = temp;
      return 0;
    }
    // A temporary file that was written only in part must not stay behind.
    out.remove();
  }
  if (status != -1) ShowInfoMessage(kReceivedFileDamagedText, shown.c_str());
  path->clear();
  return 1;
}

// ---- .MTI control records ---------------------------------------------------------------

int ReceivedColumnCode(std::string_view name) {
  // Built-in columns are recognised by comparing the name with the text of each column code, the
  // code being the text number as well. 0 means the name is to be taken as a user-defined field.
  if (name.empty()) return 0;
  const std::string n(name);
  for (int code = kFirstReceivedColumn; code <= kLastReceivedColumn; ++code)
    if (CollateCompare(n.c_str(), GetText(code)) == 0) return code;
  return 0;
}

// Builds the value format of a field definition: the type in the high byte, the text length or
// number of decimals in the low byte. "Text-20" gives 0x0314, and without a usable length 0x0327,
// which is 39 characters. Lengths stop at 119 and decimals at 9; an unknown type is treated as
// text of 39.
uint16_t ReceivedTypeWord(std::string_view text) {
  auto starts = [&](int t) { return StartsWithCollated(text, GetText(t)); };
  if (starts(kTextTypeText)) {
    const int length = TypeSuffix(text, std::strlen(GetText(kTextTypeText)));
    return static_cast<uint16_t>(0x0300 | (length > 0 ? std::min(length, 119) : 39));
  }
  if (starts(kNumberTypeText)) {
    const int decimals = TypeSuffix(text, std::strlen(GetText(kNumberTypeText)));
    return static_cast<uint16_t>(0x0200 | (decimals > 0 ? std::min(decimals, 9) : 0));
  }
  if (starts(kDateTypeText)) return 0x0100;
  if (starts(kTableTypeText)) return 0x0000;
  return 0x0300 | 39;
}

// Reads the records ahead of the data in their fixed order and leaves the reader at the first data
// row, so it must run once, before any row is read. withListName has to match the file: e-commerce
// files have no list name record, and reading one would swallow the marker.
int ReadReceivedControl(DelimitedReader& reader, bool withListName, ReceivedControl* control) {
  *control = ReceivedControl{};
  auto record = [&reader](std::vector<std::string>* fields) {
    fields->clear();
    if (reader.ReadImportRecord() != DelimitedReadResult::kRecord) return false;
    std::string value;
    while (reader.ReadImportField(&value) >= 0) fields->push_back(value);
    return true;
  };
  std::vector<std::string> f;
  if (withListName) {
    if (!record(&f)) return kReceivedControlDamagedText;
    control->listName = f.empty() ? "" : f[0].substr(0, kListNameWidth);
  }
  // The marker must be the whole marker text: an empty or cut marker is no marker.
  if (!record(&f) || f.size() < 3 || CollateCompare(f[0].c_str(), GetText(kMarkerText)) != 0)
    return kReceivedControlDamagedText;
  // Both numbers must consist of digits only; an empty or otherwise malformed one makes the whole
  // control part damaged.
  control->recordCount = SmallNumber(f[1]);
  const int64_t options = SmallNumber(f[2]);
  if (control->recordCount < 0 || options < 0) return kReceivedControlDamagedText;
  control->options = static_cast<uint32_t>(options);
  if (control->options & kReceivedKeyField) control->keyFieldName = f.size() > 3 ? f[3] : "";

  if (!record(&f) || f.empty()) return kReceivedControlDamagedText;
  for (const std::string& name : f) {
    ReceivedColumn column;
    column.code = ReceivedColumnCode(name);
    if (!column.code) {
      // The prefix marks a field of the person: "P_Hobby" becomes the field "Hobby" with appliesTo
      // 6, while "Hobby" gets 3. A bare "P_" has nothing after the prefix and is kept as an
      // ordinary name.
      const bool person = name.size() > 2 && name.compare(0, 2, "P_") == 0;
      column.name = (person ? name.substr(2) : name).substr(0, kDefinitionNameLength);
      column.appliesTo = person ? 6 : 3;
    }
    control->columns.push_back(column);
  }
  if (!record(&f)) return kReceivedControlDamagedText;
  // Types are matched to names by position. A type record with fewer fields than there are names
  // leaves the remaining columns as text of 39 characters.
  for (size_t i = 0; i < control->columns.size(); ++i)
    if (!control->columns[i].code) control->columns[i].typeWord = ReceivedTypeWord(i < f.size() ? f[i] : "");
  return 0;
}

// ---- Rows -------------------------------------------------------------------------------

void StartReceivedRow(ReceivedRow& row, const char* user) {
  row = ReceivedRow{};
  EntryRecord& e = row.entry;
  InitEntryRecord(&e);
  CopyTextField(e.owner, sizeof e.owner, user);
  e.privateFlag = 0;
  e.changedFieldMask = 0;
  e.changeFlags = kStampedByTransfer;
  const CalendarDate today = GetTodayDate();
  const ClockTime now = GetCurrentClockTime();
  e.secondDateValue = today;
  e.secondTimeValue = now;
  CalendarDate date = today;
  ClockTime time = now;
  // The change stamp lies one minute after the second stamp taken above.
  AddMinutes(&date, &time, 1, true);
  e.changeDateValue = date;
  e.changeTimeValue = time;
  row.contact = e;
  row.address = e;
}

namespace {

// Where a built-in column is stored: which image, the offset of the field in it, the longest text
// accepted, and the bit that marks it as changed. The three images have masks of their own, so
// entry and address can use the same bits.
struct ColumnTarget {
  enum Image { kEntry, kContact, kAddress } image;
  size_t offset;
  size_t width;
  int caseRule;  // 0 never, 1 the row's flag
  uint32_t mask;
  bool upper;
};

// Phone, key, note and similar columns are handled before this is asked. A width of 0 means the
// code has no plain text field, and the value is dropped.
ColumnTarget TargetOf(int code) {
  using C = ColumnTarget;
  switch (code) {
    case 4690: return {C::kContact, offsetof(EntryRecord, MrMs), 39, 1, 0x1, false};
    case 4691: return {C::kContact, offsetof(EntryRecord, First_Name), 39, 1, 0x2, false};
    case 4692: return {C::kContact, offsetof(EntryRecord, middleInitial), 1, 1, 0x4, false};
    case 4693: return {C::kContact, offsetof(EntryRecord, Last_Name), 59, 1, 0x8, false};
    case 4694: return {C::kContact, offsetof(EntryRecord, Position), 59, 1, 0x10, false};
    case 4695: return {C::kContact, offsetof(EntryRecord, salutation), 39, 1, 0x20, false};
    case 4696: return {C::kEntry, offsetof(EntryRecord, Last_Name), 59, 1, 0x40, false};
    case 4697: return {C::kEntry, offsetof(EntryRecord, address1), 39, 1, 0x80, false};
    case 4698: return {C::kEntry, offsetof(EntryRecord, address2), 39, 1, 0x100, false};
    case 4699: return {C::kEntry, offsetof(EntryRecord, address3), 39, 1, 0x200, false};
    case 4700: return {C::kEntry, offsetof(EntryRecord, address4), 39, 1, 0x400, false};
    case 4701: return {C::kEntry, offsetof(EntryRecord, city), 39, 1, 0x800, false};
    case 4702: return {C::kEntry, offsetof(EntryRecord, state), 39, 0, 0x1000, false};
    case 4703: return {C::kEntry, offsetof(EntryRecord, postalCode), 19, 0, 0x2000, true};
    case 4704: return {C::kEntry, offsetof(EntryRecord, country), 39, 1, 0x4000, false};
    case 4715: return {C::kAddress, offsetof(EntryRecord, Company), 59, 1, 0x40, false};
    case 4716: return {C::kAddress, offsetof(EntryRecord, address1), 39, 1, 0x80, false};
    case 4717: return {C::kAddress, offsetof(EntryRecord, address2), 39, 1, 0x100, false};
    case 4718: return {C::kAddress, offsetof(EntryRecord, address3), 39, 1, 0x200, false};
    case 4719: return {C::kAddress, offsetof(EntryRecord, address4), 39, 1, 0x400, false};
    case 4720: return {C::kAddress, offsetof(EntryRecord, city), 39, 1, 0x800, false};
    case 4721: return {C::kAddress, offsetof(EntryRecord, state), 39, 0, 0x1000, false};
    case 4722: return {C::kAddress, offsetof(EntryRecord, country), 39, 1, 0x4000, false};
    case 4723: return {C::kAddress, offsetof(EntryRecord, postalCode), 19, 0, 0x2000, true};
    default: return {C::kEntry, 0, 0, 0, 0, false};
  }
}

// Turns the value of a user-defined column into value records of the row. The identification is
// left open here, because the row's key may stand in a later column; RunReceivedImport fills it
// in. Contact number 1 stands for the person, 0 for the entry.
void MakeReceivedFieldValues(ReceivedRow& row, const ReceivedColumn& column, std::string_view value) {
  // Field number 0 is a column whose definition could neither be found nor made; its values are
  // skipped while the rest of the row goes on.
  if (!column.fieldNumber || value.empty()) return;
  FieldValueRecord v;
  const int type = column.typeWord >> 8;
  InitFieldValueRecord(type == 0 ? kTextFieldValue : type, &v);
  v.entry.Contact_Number = column.appliesTo == 6 ? 1 : 0;
  v.fieldNumber = column.fieldNumber;
  switch (type) {
    case 0: {
      // A table column may name several values: "Red;Blue" gives two records, one with the number
      // of each value. Empty parts are passed over. A part that gets no number ends the column,
      // and the records made before it stay.
      size_t start = 0;
      while (start <= value.size()) {
        const size_t end = value.find(';', start);
        std::string part(value.substr(start, end == std::string_view::npos ? value.npos : end - start));
        part = CopyImportText(part, 29, false);
        if (!part.empty()) {
          const uint16_t number = FindTableValue(column.fieldNumber, part.c_str(), 1);
          if (!number) return;
          FieldValueRecord t = v;
          InitFieldValueRecord(kClearFieldValueOnly, &t);
          t.entry.Contact_Number = v.entry.Contact_Number;
          t.fieldNumber = column.fieldNumber;
          t.subNumber = number;
          row.values.push_back(t);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
      }
      return;
    }
    case 1: {
      CalendarDate d{};
      const std::string text(value);
      // A text that is no date, or a date without a month, yields no value rather than an empty
      // one.
      if (ParseDateText(text.c_str(), &d.year, &d.month, &d.day) != 0 || d.month < 1) return;
      v.dateMemory = d;
      v.dateValue = PackStoredDate(d);
      break;
    }
    case 2: {
      double number = 0;  // the record is packed: parsed through a copy
      if (ParseNumberText(value, &number, column.typeWord & 0xFF) != 0) return;
      v.numberValue = number;
      break;
    }
    default: {
      const std::string text = column.email ? OneLineEmailValue(value) : std::string(value);
      // The low byte of the type word is the field's length; at least one character is kept even
      // when it is 0.
      CopyTextField(v.textValue, sizeof v.textValue, text.substr(0, std::max(1, column.typeWord & 0xFF)).c_str());
      break;
    }
  }
  row.values.push_back(v);
}

}  // namespace

// Stores one value of the row in the image or row field its column belongs to. Called once per
// column present; an empty value still sets the change bit of a plain or phone field, which
// distinguishes it from a column the row did not reach.
void MapReceivedColumn(ReceivedRow& row, const ReceivedColumn& column, std::string_view value, bool properCase,
                       uint32_t options) {
  const int code = column.code;
  if (!code) {
    MakeReceivedFieldValues(row, column, value);
    return;
  }
  // The eight codes are number and extension in turn for four phones. Code 4708 is 3 from the
  // start: phone 1, counted from 0, its extension, with bit 0x8000 << 3 = 0x40000.
  if (code >= 4705 && code <= 4712) {
    const int phone = (code - 4705) / 2;
    const bool extension = (code - 4705) % 2 == 1;
    const uint32_t bit = 0x8000u << (code - 4705);
    const std::string text = CopyImportText(value, extension ? 5 : 21, false);
    auto place = [&](EntryRecord& e) {
      if (extension) CopyTextField(e.phones[phone].extension, sizeof e.phones[phone].extension, text.c_str());
      else CopyTextField(e.phones[phone].number, sizeof e.phones[phone].number, FormatPhoneNumber(text, "").c_str());
      e.changedFieldMask |= bit;
    };
    // The contact always gets the phone. The entry gets it too unless the option limits phones to
    // the contact; BuildReceivedEntryGroup relies on this when it builds an individual.
    place(row.contact);
    if (!(options & kReceivedPhonesToContactOnly)) place(row.entry);
    return;
  }
  switch (code) {
    case 4713: row.secondKey = CopyImportText(value, 11, properCase); return;
    case 4714: row.firstKey = CopyImportText(value, 11, properCase); return;
    case kReceivedIdColumn: row.id = CopyImportText(value, 23, false); return;
    case kReceivedIndividualColumn: row.individual = CopyImportText(value, 1, false) == "1"; return;
    case kReceivedNoteColumn: row.note = CopyReceivedText(value, 9215, properCase); return;
    default: break;
  }
  const ColumnTarget t = TargetOf(code);
  if (!t.width) return;
  EntryRecord& e = t.image == ColumnTarget::kEntry ? row.entry : t.image == ColumnTarget::kContact ? row.contact : row.address;
  std::string text = CopyReceivedText(value, t.width, t.caseRule && properCase);
  if (t.upper) std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  Put(reinterpret_cast<char*>(&e) + t.offset, 80, text);
  e.changedFieldMask |= t.mask;
  // The company name of the address, code 4715, is not enough by itself to make an address; one of
  // the other address columns must hold text.
  if (t.image == ColumnTarget::kAddress && code >= 4716 && !text.empty()) row.hasAddress = true;
}

// Makes the records of one row: the entry first, then its contact and its address where there are
// any. The images in row are changed on the way, so the row must be started afresh before the next
// use.
std::vector<EntryRecord> BuildReceivedEntryGroup(ReceivedRow& row, uint32_t options) {
  // Without an identification of its own the row gets one from its two keys, in capitals: "Smith"
  // and "94107" give "SMITH94107". If those are empty as well the result is empty, which the
  // caller counts as a row without identification.
  std::string id = row.id.empty() ? row.firstKey + row.secondKey : row.id;
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::toupper(c); });
  if (id.empty()) return {};
  EntryRecord& e = row.entry;
  EntryRecord& c = row.contact;
  EntryRecord& a = row.address;
  e.key = MakeEntryKey(id.c_str(), 0);
  // Makes the address image a record of type 4 under the given kind of parent. The name passed in
  // becomes the name of the address record, and Company is blanked.
  auto asAddress = [&](char parentKind, uint16_t number, const char* name) {
    a.key = MakeEntryKey(id.c_str(), number);
    a.RecType[0] = '4';
    a.RecType[1] = parentKind;
    CopyTextField(a.Last_Name, sizeof a.Last_Name, name);
    a.nameKind[0] = 'I';
    a.nameKind[1] = 0;
    std::memset(a.Company, 0, sizeof a.Company);
  };
  std::vector<EntryRecord> images;
  if (!row.individual) {
    if (!(options & kReceivedMatchById)) e.changedFieldMask &= ~0x40u;
    if (!Field(e.Last_Name, sizeof e.Last_Name).size()) CopyTextField(e.Last_Name, sizeof e.Last_Name, GetText(kNoNameText));
    e.RecType[0] = '1';
    e.RecType[1] = 0;
    e.nameKind[0] = 'C';
    // The next contact number to give out: 1 while there is no contact, 2 once contact 1 is made
    // below. contactMark does the same for addresses, counting from kFirstAlternateNumber.
    e.highestContact = 1;
    e.listRowWord = 0;
    e.contactOption = 0;
    e.changedFieldMask |= 0x2000000u;
    // Only a first or last name makes a contact; a position or salutation alone does not.
    const bool hasContact = c.Last_Name[0] || c.First_Name[0];
    if (hasContact) {
      c.key = MakeEntryKey(id.c_str(), 1);
      c.RecType[0] = '3';
      c.RecType[1] = '1';
      c.nameKind[0] = 'I';
      c.nameKind[1] = 0;
      c.splitOffContact = c.contactOption = 1;
      c.contactMark = 0;
      c.changedFieldMask |= 0x2000000u;
      e.highestContact = 2;
      // The vector holds copies. From here on changes must go to images[0] and images[1], since
      // changes to e and c would no longer reach the result.
      images = {e, c};
      if (row.hasAddress) {
        asAddress('1', kFirstAlternateNumber, "Mailing Address");
        // The number of the address record is noted on the contact when there is one, and on the
        // entry otherwise.
        images[1].listRowWord = static_cast<int16_t>(kFirstAlternateNumber);
        images[0].contactMark = kFirstAlternateNumber + 1;
        images.push_back(a);
      } else {
        images[0].contactMark = kFirstAlternateNumber;
        images[1].listRowWord = 0;
      }
    } else if (row.hasAddress) {
      asAddress('1', kFirstAlternateNumber, GetText(kAddressNameText));
      e.listRowWord = static_cast<int16_t>(kFirstAlternateNumber);
      e.contactMark = kFirstAlternateNumber + 1;
      images = {e, a};
    } else {
      e.contactMark = kFirstAlternateNumber;
      images = {e};
    }
    return images;
  }
  // An individual: the person's fields come from the contact image.
  Put(e.Company, sizeof e.Company, Field(e.Last_Name, sizeof e.Last_Name));
  e.changedFieldMask &= ~0x40u;
  // Copies 80 bytes for each field, so all six must be at least that large in EntryRecord; a
  // shorter one would be read and written past its end.
  for (auto [to, from] : {std::pair{e.MrMs, c.MrMs}, {e.First_Name, c.First_Name}, {e.middleInitial, c.middleInitial},
                          {e.Last_Name, c.Last_Name}, {e.Position, c.Position}, {e.salutation, c.salutation}})
    std::memcpy(to, from, 80);
  // 0x3F covers the six person fields just copied, whose bits were set on the contact image.
  e.changedFieldMask |= c.changedFieldMask & 0x3Fu;
  if (!e.Last_Name[0]) CopyTextField(e.Last_Name, sizeof e.Last_Name, GetText(kNoNameText));
  // With this option the phones were stored on the contact only, and an individual has no contact
  // record, so they are brought over here. 0x7F8000 is the eight phone bits from 0x8000 to
  // 0x400000.
  if (options & kReceivedPhonesToContactOnly) {
    std::memcpy(e.phones, c.phones, sizeof e.phones);
    e.changedFieldMask |= c.changedFieldMask & 0x7F8000u;
  }
  e.RecType[0] = '2';
  e.RecType[1] = 0;
  e.nameKind[0] = 'I';
  // A company name for the address is enough here, unlike for a company entry.
  if (row.hasAddress || a.Company[0]) {
    asAddress('2', kFirstAlternateNumber, GetText(kAddressNameText));
    e.listRowWord = static_cast<int16_t>(kFirstAlternateNumber);
    e.contactMark = kFirstAlternateNumber + 1;
    return {e, a};
  }
  e.contactMark = kFirstAlternateNumber;
  return {e};
}

// ---- The import -------------------------------------------------------------------------

namespace {

// The definition of a received column: the first the user may see with the same
// name, type and person bit, else a new one.
uint16_t ReceivedFieldNumber(const ReceivedColumn& column) {
  if (OpenDataFile(kDefinitionFile, 0, "", 0, MainFileTable(), 0) != 0) return 0;
  DefinitionRecord d{};
  uint8_t key[kDefinitionKeySize] = {};
  uint32_t length = sizeof d;
  uint16_t found = 0;
  // The key is all zero, so the search begins at the first definition and GetNext walks through
  // the file until one matches.
  int status = GetRecord(rm::kGetGreaterOrEqual, kDefinitionFile, &d, &length, key, 0, kNoLock, MainFileTable());
  while (status == 0 && !found) {
    // Numbers from 59,900 up are reserved fields and lookup lists, which a received column must
    // not be tied to.
    if (d.kind == 1 && d.fieldNumber < 59900 && d.valueFormat == column.typeWord &&
        ((d.appliesTo ^ column.appliesTo) & 0x8000u) == 0 &&
        CollateCompare(Field(d.name, sizeof d.name).c_str(), column.name.c_str()) == 0 &&
        RunningUserMaySee(d.privateFlag, d.owner, sizeof d.owner))
      found = d.fieldNumber;
    // The record call returns the length it read in this variable, so it is set back to the full
    // size before each call.
    length = sizeof d;
    status = GetRecord(rm::kGetNext, kDefinitionFile, &d, &length, key, 0, kNoLock, MainFileTable());
  }
  if (!found) {
    InitDefinitionRecord(&d);
    d.kind = 1;
    d.subNumber = 0;
    d.valueFormat = column.typeWord;
    d.appliesTo = column.appliesTo;
    CopyTextField(d.owner, sizeof d.owner, CurrentUserId);
    CopyTextField(d.name, sizeof d.name, column.name.c_str());
    // The number is read from the record after the insert. If that fails the result stays 0 and
    // the column is ignored.
    if (InsertNewFieldDefinition(&d) == 0) found = d.fieldNumber;
  }
  CloseDataFile(kDefinitionFile, MainFileTable());
  return found;
}

// Looks for a lower-case letter up to the first line end; digits and punctuation do not count. The
// answer for the first row is used for the whole file.
bool FirstRowInCapitals(const std::string& text) {
  const size_t end = text.find('\n');
  for (size_t i = 0; i < std::min(end, text.size()); ++i)
    if (std::islower(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

}  // namespace

namespace {

// The list name of an e-commerce import: "E-Commerce customers (time)".
std::string ECommerceListName() {
  // Twelve-hour time without AM or PM: with them the name outgrew its width and
  // lost its closing parenthesis.
  const QDateTime now = QDateTime::currentDateTime();
  // Hour 0 and hour 12 both show as 12, and 13 as 01. The name is then 22 + 14 + 1 = 37
  // characters, within the 39 allowed; " PM" would have made it 40.
  const int hour = now.time().hour() % 12 == 0 ? 12 : now.time().hour() % 12;
  const QString when = QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(now.toString("mm MM/dd/yy"));
  std::string name = "E-Commerce customers (" + when.toStdString() + ")";
  if (name.size() > static_cast<size_t>(kListNameWidth)) name.resize(kListNameWidth);
  return name;
}

// ecommerceList: the caller's list file that an e-commerce import appends its
// keys to; null for a received file, which saves a list of its own.
ReceivedImportResult RunReceivedImport(HWND owner, const std::string& folderPath, int deleteMode,
                                       const std::string& filePath, bool offerList, bool showCounts, bool askUser,
                                       const std::string* ecommerceList, const std::string& shownAs = {}) {
  ReceivedImportResult result;
  const std::string shown =
      QFileInfo(QString::fromStdString(shownAs.empty() ? filePath : shownAs)).fileName().toStdString();
  // Every return from here on goes through this. Mode 2 means the file is a temporary one and is
  // deleted; other modes leave it in place. The result is copied at the call, so its members must
  // be set before.
  auto finish = [&]() {
    if (deleteMode == 2) QFile::remove(QString::fromStdString(filePath));
    return result;
  };
  QFile file(QString::fromStdString(filePath));
  if (!file.open(QIODevice::ReadOnly)) {
    ShowInfoMessage(kReceivedControlDamagedText, shown.c_str());
    return finish();
  }
  DelimitedReader reader(file, DelimitedSeparator(kKindQuotedComma), DelimitedEncoding::kWindows);
  ReceivedControl control;
  if (ReadReceivedControl(reader, ecommerceList == nullptr, &control) != 0) {
    ShowInfoMessage(kReceivedControlDamagedText, shown.c_str());
    return finish();
  }
  if (ecommerceList) control.listName = ECommerceListName();
  if (control.listName.empty()) control.listName = GetText(kDefaultListNameText);
  result.listName = control.listName;

  // The options a stranger's file cannot grant itself.
  uint32_t options = control.options & ~kReceivedBitsNeedingConsent;
  // Without askUser no question is put, and the options that need consent stay off whatever the
  // file asks for.
  if (askUser) {
    // The record count from the file is shown here and used nowhere else; the rows are read until
    // the reader reports no more.
    if (AskYesNo(kConfirmImportText, 0, shown.c_str(), control.listName.c_str(), static_cast<int>(control.recordCount)) != 1)
      return finish();
    if ((control.options & kReceivedBitsNeedingConsent) && AskYesNo(kAllowOptionsText, 0x100, shown.c_str()) == 1)
      options |= control.options & kReceivedBitsNeedingConsent;
  }

  TransferState state;
  // The state is a local variable, so CurrentTransfer must be set back before returning or it
  // would point to a dead object.
  TransferState* const previous = CurrentTransfer;
  CurrentTransfer = &state;
  TransferKeyMap().Clear();
  char user[kUserNameSize + 1] = {};
  std::string folder = folderPath;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  if (RecordTransfer(nullptr, owner, folder.c_str(), user, state, kTransferIntoOpenFolder) != 0) {
    CurrentTransfer = previous;
    return finish();
  }
  state.noteTextSet = 0;
  state.tablesMask = kTransferFieldValues;
  // The file states this option and the stamping one as "no", hence the negation.
  state.recordChangesInNotes = !(options & kReceivedNoChangeNotes);
  state.replaceDuplicates = (options & kReceivedReplaceDuplicates) ? 1 : 0;
  state.synchroniseByStamps = 1;
  state.stampTransferredEntries = !(options & kReceivedNoStamp);
  state.matchById = (options & kReceivedMatchById) ? 1 : 0;
  state.useSingleTableValue = (options & kReceivedSingleTableValue) ? 1 : 0;

  // The field definitions are found or made once, ahead of the rows, so that each row can use the
  // column's number directly.
  const uint16_t emailField = GetEmailFieldNumber(nullptr);
  for (ReceivedColumn& column : control.columns) {
    if (column.code) continue;
    column.fieldNumber = ReceivedFieldNumber(column);
    // The test for 0 keeps a column without a definition from passing as the e-mail field when
    // there is no e-mail field either.
    column.email = column.fieldNumber != 0 && column.fieldNumber == emailField;
  }

  char listPath[kMaxPathLength] = {};
  if (ecommerceList) std::snprintf(listPath, sizeof listPath, "%s", ecommerceList->c_str());
  else MakeTempFileName("KVZ", 0, listPath);
  // The caller's list is opened for appending, so keys from files imported before remain in it,
  // while an own list starts empty. If the file cannot be opened the import still runs, just
  // without a list.
  QFile list(QString::fromLocal8Bit(listPath));
  // E-commerce files always gather their keys in the caller's list file.
  const bool makeList = ecommerceList ? list.open(QIODevice::WriteOnly | QIODevice::Append)
                                      : !(options & kReceivedNoList) && list.open(QIODevice::WriteOnly | QIODevice::Truncate);

  bool first = true, properCase = false;
  ReceivedRow row;
  unsigned long rowNumber = 0;
  for (;;) {
    const DelimitedReadResult read = reader.ReadImportRecord();
    if (read == DelimitedReadResult::kTooLong || read == DelimitedReadResult::kUnclosedQuote) {
      // The reader has passed over the rest of the row: the rows after it still come in.
      ShowErrorMessage(read == DelimitedReadResult::kTooLong ? kMessageRecordTooLong : kMessageUnclosedQuote,
                       ++rowNumber);
      ++result.unread;
      continue;
    }
    if (read != DelimitedReadResult::kRecord) break;
    ++rowNumber;
    if (first) {
      // Taken from the first row that could be read. A row rejected above does not count as the
      // first.
      properCase = FirstRowInCapitals(reader.RecordText());
      first = false;
    }
    StartReceivedRow(row, user);
    std::string value;
    for (const ReceivedColumn& column : control.columns) {
      // A row may have fewer values than there are columns. The fields it does not reach keep
      // their change bits clear.
      if (reader.ReadImportField(&value) < 0) break;
      MapReceivedColumn(row, column, value, properCase, options);
    }
    std::vector<EntryRecord> images = BuildReceivedEntryGroup(row, options);
    if (images.empty()) {
      ++result.withoutId;
      continue;
    }
    // Starts as the row's own key. ImportEntry can replace it with the key the entry really has in
    // the folder, and values, note and list key must use that one.
    EntryKey target = images[0].key;
    TargetContactItems items;
    const int entryState = ImportEntry(images, &target, user, &items);
    if (entryState == kNotWritten) {
      ++result.unread;
      continue;
    }
    const std::string targetId = Field(target.IDentification, sizeof target.IDentification);
    const bool idChanged = targetId != Field(images[0].key.IDentification, sizeof images[0].key.IDentification);
    std::vector<FieldValueRecord> values = row.values;
    for (FieldValueRecord& v : values) {
      // An individual has no contact record, so the values of person fields belong to the entry
      // itself.
      if (row.individual) v.entry.Contact_Number = 0;
      const uint16_t contact = v.entry.Contact_Number;
      // The values carry the identification of the file; the one in the folder is passed to
      // ImportFieldValues separately, with idChanged telling whether the two differ.
      v.entry = MakeEntryKey(Field(images[0].key.IDentification, sizeof images[0].key.IDentification).c_str(), contact);
    }
    // Columns may stand in any order in the file. The values are handed over grouped by contact,
    // then by field and table number.
    std::stable_sort(values.begin(), values.end(), [](const FieldValueRecord& a, const FieldValueRecord& b) {
      return std::tie(a.entry.Contact_Number, a.fieldNumber, a.subNumber) <
             std::tie(b.entry.Contact_Number, b.fieldNumber, b.subNumber);
    });
    if (!values.empty()) ImportFieldValues(values, targetId.c_str(), entryState, idChanged, user, items);
    if (!row.note.empty()) WriteHistoryNote(kTargetNoteSlot, targetId.c_str(), 0, row.note, -1);
    if (makeList) {
      if (images.size() > 1 && images[1].RecType[0] == '3') {
        // In a newly added entry the contact has number 1. In an existing one it may have been
        // matched to another number, which is looked up; if none is found, 1 is written.
        const int mapped = entryState == kAddedUnderOwnId || entryState == kAddedUnderNewId ? 1 : MapContactNumber(items, 1);
        WriteImportedKey(list, targetId.c_str(), static_cast<uint16_t>(mapped > 0 ? mapped : 1));
      } else {
        // Contact number 0 puts the entry itself on the list, for individuals and for companies
        // without a contact.
        WriteImportedKey(list, targetId.c_str(), 0);
      }
    }
  }
  if (makeList) list.close();
  result.added = state.entries.added + state.contacts.added;
  // Records that were found but left as they were count as updated too, so the two counts together
  // cover what the transfer met.
  result.updated = state.entries.updated + state.entries.skipped + state.contacts.updated + state.contacts.skipped;
  if (showCounts && (result.withoutId || result.unread))
    ShowInfoMessage(kCountsSkippedText, result.added, result.updated, result.withoutId + result.unread,
                    result.withoutId, result.unread);
  else if (showCounts)
    ShowInfoMessage(kCountsText, result.added, result.updated);
  FinishRecordTransfer(owner, nullptr, user, state, true, "", kTransferIntoOpenFolder);
  CurrentTransfer = previous;
  // Set only when the rows have been gone through. A refused question, a damaged file or a
  // transfer that could not start leaves the initial value.
  result.status = 1;
  // The list belongs to the caller here, so it must be neither saved under a name nor deleted as
  // the temporary one is below.
  if (ecommerceList) return finish();
  if (makeList && SaveImportedList(listPath, control.listName) && offerList &&
      AskOkCancel(kListOfferText, 0, control.listName.c_str())) {
    // The Address Book shows the saved list when it is next made current.
  }
  QFile::remove(QString::fromLocal8Bit(listPath));
  return finish();
}

}  // namespace

ReceivedImportResult ImportReceivedFile(HWND owner, const std::string& folderPath, int deleteMode,
                                        const std::string& filePath, bool offerList, bool showCounts,
                                        bool askUser, const std::string& shownAs) {
  return RunReceivedImport(owner, folderPath, deleteMode, filePath, offerList, showCounts, askUser, nullptr, shownAs);
}

// Runs with no questions and no message of counts. Options that need consent are therefore never
// in force for these files.
ReceivedImportResult ImportECommerceCustomers(HWND owner, const std::string& folderPath, int deleteMode,
                                              const std::string& filePath, const std::string& listFilePath) {
  return RunReceivedImport(owner, folderPath, deleteMode, filePath, false, false, false, &listFilePath);
}

ReceivedImportResult ImportECommerceAttachment(const std::string& attachmentPath, const std::string& listFilePath) {
  std::string text = attachmentPath;
  if (DecodeReceivedFile(HWND(), &text) != 0) return {};
  // Mode 2 deletes the unpacked temporary file; the attachment itself is kept.
  return ImportECommerceCustomers(HWND(), GetCurrentFolderPath(), 2, text, listFilePath);
}

// The result says only that a folder was open, not that the import succeeded. The file is left in
// place.
int ImportTransferFileCommand(const std::string& path) {
  if (!FolderIsOpen) return 0;
  ImportReceivedFile(HWND(), GetCurrentFolderPath(), 3, path, false, false, false);
  return 1;
}

// For a .mel file the unpacked copy is imported and then deleted, while the dropped file stays.
// The original path goes along so that messages show the name the user dropped and not that of the
// temporary file.
int ImportDroppedReceivedFile(HWND owner, const std::string& path) {
  std::string text = path;
  const bool compressed = QFileInfo(QString::fromStdString(path)).suffix().compare("mel", Qt::CaseInsensitive) == 0;
  if (compressed && DecodeReceivedFile(owner, &text) != 0) return 0;
  return ImportReceivedFile(owner, GetCurrentFolderPath(), compressed ? 2 : 0, text, true, true, true, path).status;
}
