/*
 * Turns an entry into address lines and keeps them in one table shared by the whole program, with
 * the row of the bar code beside it. BuildMailingAddress empties the table, checks access,
 * prepares a work copy whose address may come from another record, looks up the optional field and
 * the bar-code digits, and passes the results to ComposeMailingAddress, which reads no records
 * itself. Lookups of other records are treated as disturbing EntryBuffer, so it is reread or
 * restored after them. FillMailingAddressFromText fills the same table from typed text instead.
 */
#include "printing/mailing_address.h"

#include "addressbook/windows/address_book_list.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/windows/field_value_rows.h"
#include "core/fields/zip_barcode.h"
#include "core/collation.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "framework/item_list.h"
#include "platform/codepage/cp1252.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "printing/report_entries.h"

#include <QString>

#include <cstring>

namespace {

// The separators of the address lines (message texts): a blank, and a comma with
// a blank.
constexpr int kTextBlankSeparator = 36451;
constexpr int kTextCommaSeparator = 36452;
constexpr int kTextPublicYes = 612;
constexpr int kTextPublicNo = 613;
// The user's address format: four words from offset 1038 of the settings record.
constexpr int kMailingSettingsWord = (1038 - 1028) / 2;
// The user's right to see the records of others, in the first rights word.
constexpr int kRightSeesOthers = 0x200;
// The address fields of an entry record: from address1 (822) to the end of the
// postal code (1542).
constexpr std::size_t kAddressPartOffset = offsetof(EntryRecord, address1);
constexpr std::size_t kAddressPartSize = 720;
// The address is copied between records as one raw block, so the build stops if a change of the
// record moves its end.
static_assert(offsetof(EntryRecord, changedFieldMask) - kAddressPartOffset == kAddressPartSize);

// Where the machine's settings name the user-defined field of the bar-code digits,
// and the name taken when they do not.
constexpr int kTextBarcodeFieldKey = 6001;
constexpr int kTextBarcodeFieldValue = 6002;
constexpr int kTextBarcodeFieldDefault = 6003;
constexpr std::size_t kBarcodeDigitsLength = 18;

std::vector<std::string> lines;
int barcodeRow = -1;

bool ReadEntry(const char* id, uint16_t contact, EntryRecord* into) {
  return ReadEntryRecord(rm::kGetEqual, id, contact, into) == 0;
}

}  // namespace

int ReadEntryRecord(int operation, const std::string& id, uint16_t contact, EntryRecord* into) {
  // The key goes into a larger zeroed buffer, so the bytes behind the EntryKey are zero.
  char key[kKeyBufferSize] = {};
  const EntryKey entry = MakeEntryKey(id.c_str(), contact);
  std::memcpy(key, &entry, sizeof entry);
  uint32_t length = kEntryRecordSize;
  return GetRecord(operation, kEntryFile, into, &length, key, 0, kNoLock, MainFileTable());
}

std::string EntryIdOf(const EntryRecord& record) {
  // An id that fills its field has no terminating zero, so the field's width bounds the length.
  return std::string(record.key.IDentification, strnlen(record.key.IDentification, sizeof record.key.IDentification));
}

MailingAddressSettings UserMailingAddressSettings() {
  // By value: the settings record is packed.
  const int16_t placement = UserRecordBuffer.user.words1028[kMailingSettingsWord];
  // The first word's index is (1038 - 1028) / 2 = 5, so the four settings are words 5 to 8, in the
  // order of the structure's fields.
  const int16_t position = UserRecordBuffer.user.words1028[kMailingSettingsWord + 1];
  const int16_t company = UserRecordBuffer.user.words1028[kMailingSettingsWord + 2];
  const int16_t country = UserRecordBuffer.user.words1028[kMailingSettingsWord + 3];
  return MailingAddressSettings{placement, position, company, country};
}

// Works on Unicode text so that accented letters are recognised and raised too. "St. John's, 12-4"
// becomes "ST JOHNS 124", or "ST JOHNS 12-4" on the postal-code line. Upper case can lengthen a
// line (ß becomes SS), which is why the caller cuts to the width afterwards.
std::string PostalFormLine(const std::string& line, bool postalCodeLine) {
  const QString text = AnsiToQString(line);
  QString kept;
  for (const QChar c : text)
    if (c.isLetterOrNumber() || c == ' ' || c == '&' || c == ':' || (postalCodeLine && c == '-')) kept += c;
  return QStringToAnsi(kept.toUpper());
}

std::vector<std::string> ComposeMailingAddress(const EntryRecord& record, bool contactCompanyFound,
                                               const std::string& contactCompanyName,
                                               const MailingAddressSettings& settings,
                                               const MailingAddressOptions& options, const std::string& fieldLine,
                                               int* barcodeRowOut) {
  const std::string blank = GetText(kTextBlankSeparator), comma = GetText(kTextCommaSeparator);
  const bool contactCompany = settings.contactCompany && !options.suppressContactCompany;
  const bool postal = options.postalForm;
  const char kind = record.RecType[0], parentKind = record.RecType[1];
  const bool individualKind = kind == '2' || parentKind == '2';
  const uint16_t contact = record.key.Contact_Number;
  const std::string postalCode = RecordText(record.postalCode), country = RecordText(record.country);
  const std::string city = RecordText(record.city), state = RecordText(record.state);
  const std::string company = RecordText(record.Company), position = RecordText(record.Position);
  const std::string companyName = contactCompanyFound ? contactCompanyName : std::string();

  std::vector<std::string> out;
  int postalCodeRow = -1;
  int barcode = -1;
  // Empty lines are dropped here, so a row number can be taken from the size of out only after a
  // successful add.
  auto add = [&out](const std::string& line) {
    if (!line.empty()) out.push_back(line);
    return !line.empty();
  };

  if (options.barcode) {
    // A postal code with letters (another country's) has no bar code.
    char bars[kMailingLineLength + 1] = {};
    const std::string& digits = options.barcodePostalCode.empty() ? postalCode : options.barcodePostalCode;
    // The bar code is added before anything else, so when there is one its row is 0.
    if (BuildZipBarcodeText(1, bars, sizeof bars, 0, digits.c_str()) && add(bars))
      barcode = static_cast<int>(out.size()) - 1;
  }
  add(options.extraLine);
  add(fieldLine);
  // These two flags keep a company that was placed above the name from being printed again below
  // it.
  bool companyNamePrinted = false, companyFieldPrinted = false;
  if (!postal) {
    if (contact != 0 && contactCompany && parentKind != '2') companyNamePrinted = add(companyName);
    if (contactCompany && individualKind) companyFieldPrinted = add(company), companyFieldPrinted = true;
  }
  std::string name;
  if (const std::string title = RecordText(record.MrMs); !title.empty()) name = title + blank;
  char display[325] = {};
  FormatEntryName(&record, display, 1);
  name += display;
  // A value of 1 joins the position to the name and 0 gives it its own line; with any other value
  // the position is not printed.
  if (settings.positionOnNameLine == 1 && !position.empty()) name += comma + position;
  add(name);
  if (settings.positionOnNameLine == 0) add(position);
  // Below the name, the company's name appears when the setting is off or suppressed, in the
  // postal form, or when the second type character is '2'.
  if (!companyNamePrinted && (!contactCompany || postal || parentKind == '2')) add(companyName);
  if (!companyFieldPrinted) add(company);
  for (const std::string& line :
       {RecordText(record.address1), RecordText(record.address2), RecordText(record.address3), RecordText(record.address4)})
    add(line);

  // With both placements 0, city Springfield, state IL, country USA and code 62701 give
  // "Springfield, IL, USA  62701". A separator is left out when nothing stands before it, so a
  // missing city does not start the line with a comma.
  std::string cityLine;
  if (settings.postalCodePlacement == 2 && !postal && !postalCode.empty()) cityLine = postalCode + blank;
  cityLine += city;
  if (!state.empty()) cityLine += (city.empty() ? "" : comma) + state;
  if (!postal && settings.countryPlacement == 0 && !country.empty())
    cityLine += (city.empty() && state.empty() ? "" : comma) + country;
  // The postal form puts the code at the end of the city line whatever the user's setting says.
  const bool codeOnCityLine = settings.postalCodePlacement == 0 || postal;
  if (codeOnCityLine && !postalCode.empty()) cityLine += (cityLine.empty() ? "" : blank + blank) + postalCode;
  // The row is remembered for the hyphen: in the postal form "Winston-Salem, NC  27101-1234"
  // becomes "WINSTON-SALEM NC  27101-1234", while other rows lose theirs.
  if (add(cityLine) && codeOnCityLine) postalCodeRow = static_cast<int>(out.size()) - 1;
  if (!postal) {
    if (settings.countryPlacement == 1) add(country);
    if (settings.postalCodePlacement == 1 && add(postalCode)) postalCodeRow = static_cast<int>(out.size()) - 1;
  }
  // The postal form skipped the country in the steps above, so it is added once, as the last line.
  if (settings.countryPlacement == 2 || postal) add(country);

  // The bar-code row is left as built, since the filter could remove characters from it. Rewriting
  // in place keeps the row numbers valid.
  if (postal)
    for (int i = 0; i < static_cast<int>(out.size()); ++i)
      if (i != barcode) out[i] = PostalFormLine(out[i], i == postalCodeRow);
  // The table's size: the first 13 lines, each within its slot (single-byte text,
  // so a cut never splits a character).
  if (out.size() > kMailingAddressLines) out.resize(kMailingAddressLines);
  for (std::string& line : out)
    if (line.size() > kMailingLineLength) line.resize(kMailingLineLength);
  if (barcodeRowOut) *barcodeRowOut = barcode < static_cast<int>(out.size()) ? barcode : -1;
  return out;
}

bool LoadMailingRecord(EntryRecord* work, std::string* companyName, bool* otherRead) {
  return PrepareMailingRecord(EntryBuffer, work, companyName, otherRead);
}

// The entry may be EntryBuffer itself, so it is copied first and everything after that reads the
// copy. The result can be true with an empty company name, when the parent record was read but
// holds none.
bool PrepareMailingRecord(const EntryRecord& entry, EntryRecord* work, std::string* companyName, bool* otherRead) {
  *work = entry;
  *otherRead = false;
  companyName->clear();
  const std::string id = EntryIdOf(*work);
  const uint16_t contact = work->key.Contact_Number;
  // This word is the number of the record, under the same id, that supplies the address.
  const uint16_t source = static_cast<uint16_t>(work->listRowWord);
  const bool isContact = contact >= 1 && contact <= kLastContactNumber;
  bool companyApplies = false;
  auto takeAddress = [&](uint16_t from) {
    EntryRecord other;
    *otherRead = true;
    // If the named record cannot be read, record 0 is tried, unless it was the one named. For
    // source 5 that means 5, then 0; when both fail the copy keeps its own address. otherRead is
    // set before the attempt, so a failed read also makes the caller restore EntryBuffer.
    if (!ReadEntry(id.c_str(), from, &other) && (from == 0 || !ReadEntry(id.c_str(), 0, &other))) return;
    // Just the address block is replaced; the name, position, phones and key stay those of the
    // entry.
    std::memcpy(reinterpret_cast<char*>(work) + kAddressPartOffset,
                reinterpret_cast<const char*>(&other) + kAddressPartOffset, kAddressPartSize);
  };
  if (isContact) {
    takeAddress(source);
    if (work->contactOption != 0) {
      EntryRecord parent;
      *otherRead = true;
      // The company's name is the Last_Name of record 0 under the same id.
      if (ReadEntry(id.c_str(), 0, &parent)) {
        *companyName = RecordText(parent.Last_Name);
        companyApplies = true;
      }
    }
  } else if (source != 0) {
    takeAddress(source);
  }
  return companyApplies;
}

std::string UserFieldText(const EntryRecord& record, uint32_t fieldCode) {
  // Values are shown only to a user who may open the user-defined fields.
  if (!HasWindowRight(kCategoriesRightsWord)) return {};
  // The code 0x00070214 splits into field 7, kind 2 and length 20.
  const uint16_t field = static_cast<uint16_t>(fieldCode >> 16);
  const uint8_t kind = static_cast<uint8_t>(fieldCode >> 8), length = static_cast<uint8_t>(fieldCode);
  const std::string comma = GetText(kTextCommaSeparator);
  std::string text;
  const EntryKey key = record.key;
  // Fields the user may not see are left out as they are read.
  for (const EntryFieldValue& value : ReadEntryFieldValues(EntryIdOf(record), key.Contact_Number, false)) {
    // Empty values are passed over without ending the search, so a later value of the same field
    // can still be used.
    if (value.field != field || value.text.empty()) continue;
    text += (text.empty() ? "" : comma) + value.text;
    // A table field lists every value chosen; the other kinds hold one.
    if (kind != kRowTableValue) break;
  }
  // The low byte is a length for text fields alone, so other kinds are not cut; a length of 0
  // means no cut either.
  if (kind == kRowTextValue && length > 0 && text.size() > length) text.resize(length);
  return text;
}

std::string BarcodeFieldValue(const EntryRecord& record) {
  char name[kDefinitionNameLength + 1] = {};
  // Copied one by one: the text store answers in shared buffers.
  const std::string key = GetText(kTextBarcodeFieldKey), value = GetText(kTextBarcodeFieldValue);
  const std::string fallback = GetText(kTextBarcodeFieldDefault);
  // The buffer is zeroed and one byte longer than the length passed, which leaves room for the
  // terminating zero.
  ReadRegistryString(kMachineScope, key.c_str(), value.c_str(), fallback.c_str(), name, kDefinitionNameLength);
  if (!*name) return {};
  // The first visible definition whose name compares equal decides, even if its value is empty. No
  // match gives an empty text, and the bar code then falls back to the postal code.
  for (const DefinitionRecord& d : VisibleFieldDefinitions()) {
    if (CollateCompare(RecordText(d.name).c_str(), name) != 0) continue;
    std::string digits = GetFieldText(record, UserFieldCode(d.fieldNumber, d.valueFormat));
    if (digits.size() > kBarcodeDigitsLength) digits.resize(kBarcodeDigitsLength);
    return digits;
  }
  return {};
}

std::string GetFieldText(const EntryRecord& record, uint32_t fieldCode) {
  // A low word of 0xFFFF marks a built-in field: 0x012BFFFF is field 299. Other codes go to the
  // user-defined fields.
  if ((fieldCode & 0xFFFF) != 0xFFFF) return UserFieldText(record, fieldCode);
  const int number = static_cast<int>(fieldCode >> 16);
  switch (number) {
    case 299: return RecordText(record.MrMs);
    case 300: return RecordText(record.First_Name);
    case 301: return RecordText(record.middleInitial);
    case 302: return record.nameKind[0] == 'C' ? std::string() : RecordText(record.Last_Name);
    case 303: return RecordText(record.Position);
    case 304: {
      std::string text = RecordText(record.salutation);
      // The first "<" stands for the first name and the first ">" for the last name: "Dear <" with
      // Ann gives "Dear Ann".
      if (const auto lt = text.find('<'); lt != std::string::npos) text.replace(lt, 1, RecordText(record.First_Name));
      if (const auto gt = text.find('>'); gt != std::string::npos) text.replace(gt, 1, RecordText(record.Last_Name));
      return text;
    }
    case 305: {
      if (record.RecType[0] == '2' || record.RecType[1] == '2') return RecordText(record.Company);
      const uint16_t contact = record.key.Contact_Number;
      if (contact >= 1 && contact <= kLastContactNumber) {
        EntryRecord parent;
        // The record passed in may be EntryBuffer, so the buffer is saved around the read of the
        // parent and put back whether or not the read succeeds.
        const EntryRecord saved = EntryBuffer;
        const bool read = ReadEntry(EntryIdOf(record).c_str(), 0, &parent);
        EntryBuffer = saved;
        return read ? RecordText(parent.Last_Name) : std::string();
      }
      return RecordText(record.Last_Name);
    }
    case 306: return RecordText(record.address1);
    case 307: return RecordText(record.address2);
    case 308: return RecordText(record.address3);
    case 309: return RecordText(record.address4);
    case 310: return RecordText(record.city);
    case 311: return RecordText(record.state);
    case 312: return RecordText(record.postalCode);
    case 313: return RecordText(record.country);
    case 322: return EntryIdOf(record);
    case 323: return std::string(GetText(record.privateFlag ? kTextPublicYes : kTextPublicNo));
    case 332: {
      if (!record.privateFlag) {
        // Without the private flag the stored owner is not shown; the message text stands in, or
        // "MASTER" when that is empty.
        const std::string text = GetText(kTextPublicOwner);
        return text.empty() ? "MASTER" : text;
      }
      return RecordText(record.owner);
    }
    default:
      if (number >= 314 && number <= 321) {
        // Numbers and extensions alternate: 317 gives (317 - 314) / 2 = 1 with remainder 1, the
        // extension of the second phone.
        const EntryPhone& phone = record.phones[(number - 314) / 2];
        return (number - 314) % 2 == 0 ? RecordText(phone.number) : RecordText(phone.extension);
      }
      return {};
  }
}

int BuildMailingAddress(const EntryRecord* record, bool contactCompanyFound, const std::string& contactCompanyName,
                        const MailingAddressOptions& options) {
  // The old table goes first, so a failed or refused build leaves no lines of the previous entry
  // behind.
  FreeMailingAddressLines();
  if (OpenAddressBookFiles() != 0) return 1;
  const EntryRecord& entry = record ? *record : EntryBuffer;
  const int othersRight = UserRecordBuffer.user.rights[0] & kRightSeesOthers;
  // Access is judged on the entry itself, before other records are read; from here on each return
  // has to close the files.
  if (!CanAccessRecordOwner(entry.privateFlag, entry.owner, othersRight)) {
    CloseAddressBookFiles();
    return -1;
  }
  EntryRecord work;
  std::string companyName = contactCompanyName;
  bool companyFound = contactCompanyFound;
  bool otherRead = false;
  // A record passed in counts as prepared and keeps the caller's company values. For EntryBuffer
  // both are replaced by what the loading finds.
  if (!record) companyFound = LoadMailingRecord(&work, &companyName, &otherRead);
  const EntryRecord& prepared = record ? *record : work;
  const std::string fieldLine = options.fieldCode ? GetFieldText(prepared, options.fieldCode) : std::string();
  MailingAddressOptions withDigits = options;
  // The looked-up digits replace any the caller supplied; if empty, the composition uses the
  // postal code.
  if (options.barcode) withDigits.barcodePostalCode = BarcodeFieldValue(prepared);
  lines = ComposeMailingAddress(prepared, companyFound, companyName, UserMailingAddressSettings(), withDigits,
                                fieldLine, &barcodeRow);
  // The work copy still has the original key, so this puts the entry back into EntryBuffer. It
  // must happen while the files are open.
  if (otherRead) ReadEntry(EntryIdOf(work).c_str(), work.key.Contact_Number, &EntryBuffer);
  CloseAddressBookFiles();
  return 0;
}

// The pointer refers to the table's own string and is valid until the table is next freed, built
// or filled.
const char* GetMailingAddressLine(int i) {
  return i >= 0 && i < static_cast<int>(lines.size()) ? lines[i].c_str() : nullptr;
}

int MailingAddressBarcodeRow() { return barcodeRow; }

void FreeMailingAddressLines() {
  lines.clear();
  barcodeRow = -1;
}

// Empty lines in the middle are kept and count towards the 13, while those at the end are dropped:
// "A\r\n\r\nB\n" gives "A", "" and "B". The table then has no bar-code row.
void FillMailingAddressFromText(const std::string& text) {
  FreeMailingAddressLines();
  std::size_t start = 0;
  while (start <= text.size() && lines.size() < kMailingAddressLines) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMailingLineLength) line.resize(kMailingLineLength);
    lines.push_back(line);
    // The last piece has no line break after it, so the loop ends here instead of adding another
    // empty line.
    if (end == text.size()) break;
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
}
