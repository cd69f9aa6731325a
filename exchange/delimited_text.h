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
  kRecord,        // a record was read
  kEnd,           // end of the file (or a Ctrl-Z)
  kTooLong,       // the record did not fit the record buffer; it was passed over
  kError,         // the device could not be read
  kUnclosedQuote, // a quoted field of the record never closes: the record ends at
                  // the line end after that quote, and is refused
};

// The character set of a delimited file's bytes: Windows-1252, an OEM code page
// (files of DOS-era programs), or UTF-8; every value read is Windows-1252.
enum class DelimitedEncoding { kWindows, kOem, kUtf8 };

// What a delimited file's bytes show, read through once before its records are.
struct DelimitedFileCheck {
  // False for a file that is not text: it holds NUL bytes, or it begins with the
  // byte-order mark of UTF-8 and is not UTF-8.
  bool text = true;
  // Valid UTF-8 that holds more than ASCII, or that begins with its byte-order mark.
  bool utf8 = false;
  // The characters of a UTF-8 file that Windows-1252 lacks, each once, as met.
  std::u32string missing;
};
// Reads the device from its start to its end and puts it back at its start.
DelimitedFileCheck CheckDelimitedFile(QIODevice& device);
// The encoding a file is read in: UTF-8 when its bytes are, else the user's choice.
DelimitedEncoding ChosenEncoding(const DelimitedFileCheck& check, bool oem);
// The characters as the message lists them ("U+0151 U+4E2D"), at most `limit` of
// them, then "...".
std::string MissingCharacterList(const std::u32string& missing, std::size_t limit = 24);

// Reads one record after the other. Empty lines are passed over, a last line without
// a line end is a record, a Ctrl-Z ends the file, and a CR LF or a lone LF ends a
// record unless it is inside a quoted field, where it belongs to the value. A quote
// opens a quoted field only at the field's start; elsewhere it is a character of
// the value. The same rules find the end of a record that is passed over.
class DelimitedReader {
 public:
  DelimitedReader(QIODevice& device, char separator, DelimitedEncoding encoding);

  DelimitedReadResult ReadImportRecord();
  // The next value of the record just read: its length and the value, or -1 when
  // the record has no more fields. A record shorter than the first record of the
  // file gives empty values up to the first record's field count.
  int ReadImportField(std::string* value);

  // The record as it stood in the file (without its line end), for the reject file;
  // for a record with a quote that never closes, up to the line end after it.
  const std::string& RecordText() const { return recordText_; }
  const std::vector<std::string>& Fields() const { return fields_; }

 private:
  bool NextChar(char* c);
  // The device's offset of the next character.
  qint64 Offset() const { return blockOffset_ + static_cast<qint64>(blockPos_); }
  // Reads on from the device's offset.
  bool ReadFrom(qint64 offset);
  std::string Converted(const std::string& bytes) const;

  QIODevice& device_;
  char separator_;
  DelimitedEncoding encoding_;
  std::string block_;
  std::size_t blockPos_ = 0;
  qint64 blockOffset_ = 0;
  bool atEnd_ = false;
  bool readFailed_ = false;
  bool started_ = false;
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
