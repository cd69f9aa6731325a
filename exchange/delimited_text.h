#pragma once
// Delimited text files of the import and the export: quoted fields separated by
// commas, fields separated by commas, or fields separated by tabs. Both directions
// follow RFC 4180: a field may be put in quotes, a quote inside a quoted field is
// written twice, and a quoted field may hold the separator and line breaks.

#include <QIODevice>
#include <string>
#include <string_view>
#include <vector>

// The kind texts of the exchange state: the first character is the quote or the
// separator, the second (quoted kind only) the separator inside quoted rows.
inline constexpr std::string_view kKindQuotedComma = "\",";
inline constexpr std::string_view kKindComma = ",";
inline constexpr std::string_view kKindTab = "\t";
inline constexpr std::string_view kKindDbase3 = "DBF3";
inline constexpr std::string_view kKindDbase4 = "DBF4";

// The record buffer of the import holds at most this many bytes of one record.
inline constexpr std::size_t kImportRecordBufferSize = 65534;

bool IsDbaseKind(std::string_view kind);
// The separator of a delimited kind: ',' for the two comma kinds, a tab for the tab kind.
char DelimitedSeparator(std::string_view kind);

enum class DelimitedReadResult {
  kRecord,    // a record was read
  kEnd,       // end of the file (or a Ctrl-Z)
  kTooLong,   // the record did not fit the record buffer; it was passed over
  kError,     // the device could not be read
};

// Reads one record after the other. Empty lines are passed over, a last line without
// a line end is a record, a Ctrl-Z ends the file, and a CR LF or a lone LF ends a
// record unless it is inside a quoted field, where it belongs to the value.
class DelimitedReader {
 public:
  DelimitedReader(QIODevice& device, char separator, bool oem);

  DelimitedReadResult ReadImportRecord();
  // The next value of the record just read: its length and the value, or -1 when
  // the record has no more fields. A record shorter than the first record of the
  // file gives empty values up to the first record's field count.
  int ReadImportField(std::string* value);

  // The record as it stood in the file (without its line end), for the reject file.
  const std::string& RecordText() const { return recordText_; }
  const std::vector<std::string>& Fields() const { return fields_; }

 private:
  bool NextChar(char* c);

  QIODevice& device_;
  char separator_;
  bool oem_;
  std::string block_;
  std::size_t blockPos_ = 0;
  bool atEnd_ = false;
  bool readFailed_ = false;
  std::string recordText_;
  std::vector<std::string> fields_;
  std::size_t nextField_ = 0;
  std::size_t firstRecordFieldCount_ = 0;
  bool firstRecordSeen_ = false;
};

// One value as a column of the given kind: the quoted kind puts every value in
// quotes; the comma and tab kinds quote a value only when it holds the separator, a
// quote or a line break. Quotes inside a quoted value are doubled.
std::string FormatDelimitedValue(std::string_view value, std::string_view kind);

// A whole line of values of the given kind, ended by CR LF.
std::string FormatDelimitedLine(const std::vector<std::string>& values, std::string_view kind);
