#pragma once
// The mailing address of an Address Book entry as lines of text, for labels,
// envelopes and the address blocks of reports: at most 13 lines of at most 239
// characters (Windows-1252), in the order the user's address format asks for, in
// the upper-case postal form without punctuation when asked. One table of lines
// exists; each build replaces it.

#include "data/entry_record.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline constexpr int kMailingAddressLines = 13;
inline constexpr int kMailingLineLength = 239;

// The user's address format.
struct MailingAddressSettings {
  int postalCodePlacement = 0;  // 0 end of the city line, 1 its own line after it, 2 start of the city line
  int positionOnNameLine = 0;   // 1 the position joins the name line, 0 its own line
  int contactCompany = 0;       // non-zero: a contact shows its company's name above its own
  int countryPlacement = 0;     // 0 on the city line, 1 its own line after it, 2 the last line
};
// The current user's, from the settings record.
MailingAddressSettings UserMailingAddressSettings();

struct MailingAddressOptions {
  bool postalForm = false;
  bool suppressContactCompany = false;  // the contact-company setting off for this build
  bool barcode = false;                 // a POSTNET line for the postal code
  std::string extraLine;
  uint32_t fieldCode = 0;  // GetFieldText's code; 0 no field line
  // When not empty, the bar code's digits (ZIP+4 and delivery point, say) instead
  // of the postal code's.
  std::string barcodePostalCode;
};
// The bar-code digits of the prepared entry: the value of the user-defined field
// the machine's settings name, when the user may see such a field; else empty.
std::string BarcodeFieldValue(const EntryRecord& record);

// The lines of a prepared entry record (its address taken from where the entry
// says: LoadMailingRecord), and which of them is the bar-code line (-1 none).
std::vector<std::string> ComposeMailingAddress(const EntryRecord& record, bool contactCompanyFound,
                                               const std::string& contactCompanyName,
                                               const MailingAddressSettings& settings,
                                               const MailingAddressOptions& options, const std::string& fieldLine,
                                               int* barcodeRow);

// Builds the table for the entry in EntryBuffer (record null) or a record the
// caller prepared. 0 built, 1 failure, -1 the user may not see the entry.
int BuildMailingAddress(const EntryRecord* record, bool contactCompanyFound, const std::string& contactCompanyName,
                        const MailingAddressOptions& options);
// Line i of the table, or null.
const char* GetMailingAddressLine(int i);
// The bar-code line of the table, -1 when none.
int MailingAddressBarcodeRow();
void FreeMailingAddressLines();
// The table from a typed address: its first 13 lines, each cut to 239 characters.
void FillMailingAddressFromText(const std::string& text);

// A work copy of EntryBuffer with the address its contact or entry takes from
// elsewhere; *companyName and the result: whether a contact's company name
// applies; *otherRead whether other records were read into EntryBuffer.
bool LoadMailingRecord(EntryRecord* work, std::string* companyName, bool* otherRead);
// The same for a record the caller holds.
bool PrepareMailingRecord(const EntryRecord& entry, EntryRecord* work, std::string* companyName, bool* otherRead);

// The text of a field by its field code (built-in fields: number × 65,536 +
// 65,535); the company of a contact comes from its company's record. A
// user-defined field's code is its number × 65,536 + its value type × 256 + its
// length or decimals: a table field gives all its values joined, a text field its
// value cut to that length (files 2 and 10 open).
std::string GetFieldText(const EntryRecord& record, uint32_t fieldCode);
// The code of a built-in field (texts 299 to 332) for GetFieldText.
inline uint32_t MergeFieldCode(int text) { return (static_cast<uint32_t>(text) << 16) | 0xFFFF; }
// The code of a user-defined field for GetFieldText.
inline uint32_t UserFieldCode(uint16_t number, uint16_t valueFormat) {
  return (static_cast<uint32_t>(number) << 16) | valueFormat;
}

// A text field of a record, read within its width, without the blanks that pad it.
template <std::size_t N>
std::string RecordText(const char (&field)[N]) {
  std::string text(field, strnlen(field, N));
  const auto last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// Reads an entry record by its key with a get operation of the record manager
// (data file 1, key 0); the status.
int ReadEntryRecord(int operation, const std::string& id, uint16_t contact, EntryRecord* into);
// The id of an entry record, without the padding of its key.
std::string EntryIdOf(const EntryRecord& record);

// The postal form of a line: letters, digits, blanks, "&" and ":" (and "-" on the
// postal-code line), upper case.
std::string PostalFormLine(const std::string& line, bool postalCodeLine);
