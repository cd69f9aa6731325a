#include "exchange/delimited_text.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstdio>

#include "platform/codepage/cp1252.h"
#include "platform/codepage/oem.h"

namespace {

constexpr char kQuote = '"';
constexpr char kCtrlZ = 0x1A;
constexpr qint64 kBlockSize = 1024;
constexpr std::size_t kCheckBlockSize = 65536;
constexpr std::size_t kMissingKept = 100;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool NeedsQuotes(std::string_view value, char separator) {
  for (char c : value) {
    if (c == separator || c == kQuote || c == '\r' || c == '\n') return true;
  }
  return false;
}

}  // namespace

bool IsDbaseKind(std::string_view kind) { return kind == kKindDbase3 || kind == kKindDbase4; }

char DelimitedSeparator(std::string_view kind) {
  if (kind == kKindTab) return '\t';
  return ',';
}

DelimitedFileCheck CheckDelimitedFile(QIODevice& device) {
  DelimitedFileCheck check;
  const qint64 start = device.pos();
  QStringDecoder decoder(QStringConverter::Utf8);  // a leading byte-order mark is passed over
  bool ascii = true, marked = false, first = true;
  std::u32string missing;
  std::vector<char> buffer(kCheckBlockSize);
  for (;;) {
    const qint64 got = device.read(buffer.data(), static_cast<qint64>(buffer.size()));
    if (got <= 0) break;
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
    if (first) marked = bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark;
    first = false;
    if (bytes.find('\0') != std::string_view::npos) check.text = false;
    const bool blockAscii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    ascii = ascii && blockAscii;
    if (decoder.hasError()) continue;
    const QString text = decoder(QByteArrayView(bytes.data(), got));
    // A few characters are enough to name; a file of another script lacks thousands.
    if (!blockAscii && missing.size() < kMissingKept) QStringToAnsiNearest(text, &missing);
  }
  // A line end after the last block shows a sequence the file cuts off.
  static_cast<void>(QString(decoder(QByteArrayView("\n", 1))));
  const bool valid = !decoder.hasError();
  device.seek(start);
  if (marked && !valid) check.text = false;
  check.utf8 = check.text && valid && (marked || !ascii);
  if (check.utf8) check.missing = std::move(missing);
  return check;
}

DelimitedEncoding ChosenEncoding(const DelimitedFileCheck& check, bool oem) {
  if (check.utf8) return DelimitedEncoding::kUtf8;
  return oem ? DelimitedEncoding::kOem : DelimitedEncoding::kWindows;
}

std::string MissingCharacterList(const std::u32string& missing, std::size_t limit) {
  std::string list;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i == limit) return list + " ...";
    char code[16];
    std::snprintf(code, sizeof code, "%sU+%04X", i ? " " : "", static_cast<unsigned>(missing[i]));
    list += code;
  }
  return list;
}

DelimitedReader::DelimitedReader(QIODevice& device, char separator, DelimitedEncoding encoding)
    : device_(device),
      separator_(separator),
      encoding_(encoding),
      blockOffset_(device.isSequential() ? 0 : device.pos()) {}

bool DelimitedReader::NextChar(char* c) {
  if (blockPos_ >= block_.size()) {
    if (atEnd_) return false;
    const qint64 offset = blockOffset_ + static_cast<qint64>(block_.size());
    block_.resize(kBlockSize);
    const qint64 got = device_.read(block_.data(), kBlockSize);
    blockOffset_ = offset;
    blockPos_ = 0;
    if (got <= 0) {
      readFailed_ = got < 0;
      block_.clear();
      atEnd_ = true;
      return false;
    }
    block_.resize(static_cast<std::size_t>(got));
  }
  *c = block_[blockPos_++];
  return true;
}

bool DelimitedReader::ReadFrom(qint64 offset) {
  if (device_.isSequential() || !device_.seek(offset)) return false;
  block_.clear();
  blockPos_ = 0;
  blockOffset_ = offset;
  atEnd_ = false;
  return true;
}

std::string DelimitedReader::Converted(const std::string& bytes) const {
  switch (encoding_) {
    case DelimitedEncoding::kOem: return OemToAnsi(bytes);
    case DelimitedEncoding::kUtf8: return QStringToAnsiNearest(QString::fromUtf8(bytes), nullptr);
    default: return bytes;
  }
}

DelimitedReadResult DelimitedReader::ReadImportRecord() {
  if (!started_) {
    started_ = true;
    char c = 0;
    // The byte-order mark of a UTF-8 file is no part of its first value.
    if (encoding_ == DelimitedEncoding::kUtf8 && NextChar(&c))
      blockPos_ = block_.compare(0, kUtf8Mark.size(), kUtf8Mark) == 0 ? kUtf8Mark.size() : 0;
  }
  for (;;) {
    recordText_.clear();
    fields_.clear();
    nextField_ = 0;
    std::string field;
    bool inQuotes = false;
    bool fieldStart = true;
    bool tooLong = false;
    bool ended = false;  // the record ended at a line end, not at the end of the file
    bool sawAny = false;
    // Where the record ends should the open quoted field never close: the offset
    // after the first line end inside it, and the record's text before that line end.
    qint64 quoteLineEnd = -1;
    std::size_t quoteLineEndText = 0;
    char c = 0;
    while (NextChar(&c)) {
      if (c == kCtrlZ && !inQuotes) {
        atEnd_ = true;
        block_.clear();
        blockPos_ = 0;
        break;
      }
      const bool lineEnd = c == '\n' || c == '\r';
      if (lineEnd && !inQuotes) {
        if (c == '\r') {
          char next = 0;
          if (NextChar(&next) && next != '\n') --blockPos_;
        }
        ended = true;
        break;
      }
      if (lineEnd && quoteLineEnd < 0) {
        quoteLineEnd = Offset();
        quoteLineEndText = recordText_.size();
      }
      sawAny = true;
      // Past the record buffer the record is only read to its end, by the same
      // rules; it is refused.
      const bool keep = recordText_.size() < kImportRecordBufferSize;
      tooLong = tooLong || !keep;
      if (keep) recordText_.push_back(c);
      if (inQuotes) {
        if (c == kQuote) {
          char next = 0;
          const bool more = NextChar(&next);
          if (more && next == kQuote) {
            if (keep) {
              recordText_.push_back(next);
              field.push_back(kQuote);
            }
            continue;
          }
          if (more) --blockPos_;
          // A quoted value that crossed a line end, "closed" by a quote that more of
          // a value follows: that quote opened a value of a later line, and the
          // value's own quote never closes.
          if (more && quoteLineEnd >= 0 && next != separator_ && next != '\r' && next != '\n' && next != kCtrlZ)
            break;
          inQuotes = false;
        } else if (keep) {
          field.push_back(c);
        }
        continue;
      }
      if (c == separator_) {
        if (keep) fields_.push_back(std::move(field));
        field.clear();
        fieldStart = true;
        continue;
      }
      if (c == kQuote && fieldStart) {
        inQuotes = true;
        fieldStart = false;
        quoteLineEnd = -1;
        continue;
      }
      // Characters after a closing quote belong to the value, as lenient readers take them.
      fieldStart = false;
      if (keep) field.push_back(c);
    }
    if (inQuotes) {
      if (readFailed_) return DelimitedReadResult::kError;
      // The file ended inside a quoted field, or a later line's value closed it:
      // its quote never closes. The record
      // ends at the line end after that quote, and the lines after it are records
      // of their own again.
      if (quoteLineEnd >= 0 && ReadFrom(quoteLineEnd))
        recordText_.resize(std::min(quoteLineEndText, recordText_.size()));
      fields_.clear();
      recordText_ = Converted(recordText_);
      return DelimitedReadResult::kUnclosedQuote;
    }
    if (!sawAny) {
      if (ended) continue;  // an empty line
      return readFailed_ ? DelimitedReadResult::kError : DelimitedReadResult::kEnd;
    }
    if (tooLong) return DelimitedReadResult::kTooLong;
    fields_.push_back(std::move(field));
    if (encoding_ != DelimitedEncoding::kWindows) {
      for (std::string& value : fields_) value = Converted(value);
      recordText_ = Converted(recordText_);
    }
    if (!firstRecordSeen_) {
      firstRecordSeen_ = true;
      firstRecordFieldCount_ = fields_.size();
    }
    return DelimitedReadResult::kRecord;
  }
}

int DelimitedReader::ReadImportField(std::string* value) {
  if (nextField_ < fields_.size()) {
    *value = fields_[nextField_++];
    return static_cast<int>(value->size());
  }
  if (nextField_ < firstRecordFieldCount_) {
    ++nextField_;
    value->clear();
    return 0;
  }
  return -1;
}

std::string FormatDelimitedValue(std::string_view value, std::string_view kind) {
  const char separator = DelimitedSeparator(kind);
  if (kind != kKindQuotedComma && !NeedsQuotes(value, separator)) return std::string(value);
  std::string out;
  out.reserve(value.size() + 2);
  out.push_back(kQuote);
  for (char c : value) {
    out.push_back(c);
    if (c == kQuote) out.push_back(kQuote);
  }
  out.push_back(kQuote);
  return out;
}

std::string FormatDelimitedLine(const std::vector<std::string>& values, std::string_view kind) {
  const char separator = DelimitedSeparator(kind);
  std::string line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line.push_back(separator);
    line += FormatDelimitedValue(values[i], kind);
  }
  line += "\r\n";
  return line;
}
