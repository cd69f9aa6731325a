#include "exchange/delimited_text.h"

#include "platform/codepage/oem.h"

namespace {

constexpr char kQuote = '"';
constexpr char kCtrlZ = 0x1A;
constexpr qint64 kBlockSize = 1024;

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

DelimitedReader::DelimitedReader(QIODevice& device, char separator, bool oem)
    : device_(device), separator_(separator), oem_(oem) {}

bool DelimitedReader::NextChar(char* c) {
  if (blockPos_ >= block_.size()) {
    if (atEnd_) return false;
    block_.resize(kBlockSize);
    const qint64 got = device_.read(block_.data(), kBlockSize);
    if (got <= 0) {
      readFailed_ = got < 0;
      block_.clear();
      atEnd_ = true;
      return false;
    }
    block_.resize(static_cast<std::size_t>(got));
    blockPos_ = 0;
  }
  *c = block_[blockPos_++];
  return true;
}

DelimitedReadResult DelimitedReader::ReadImportRecord() {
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
    char c = 0;
    while (NextChar(&c)) {
      if (c == kCtrlZ && !inQuotes) {
        atEnd_ = true;
        block_.clear();
        blockPos_ = 0;
        break;
      }
      if (!inQuotes && (c == '\n' || c == '\r')) {
        if (c == '\r') {
          char next = 0;
          if (NextChar(&next) && next != '\n') --blockPos_;
        }
        ended = true;
        break;
      }
      sawAny = true;
      if (recordText_.size() >= kImportRecordBufferSize) {
        // The rest of the record is passed over up to its end; the record is refused.
        tooLong = true;
        if (c == kQuote) inQuotes = !inQuotes;
        continue;
      }
      recordText_.push_back(c);
      if (inQuotes) {
        if (c == kQuote) {
          char next = 0;
          if (NextChar(&next)) {
            if (next == kQuote) {
              recordText_.push_back(next);
              field.push_back(kQuote);
              continue;
            }
            --blockPos_;
          }
          inQuotes = false;
        } else {
          field.push_back(c);
        }
        continue;
      }
      if (c == separator_) {
        fields_.push_back(std::move(field));
        field.clear();
        fieldStart = true;
        continue;
      }
      if (c == kQuote && fieldStart) {
        inQuotes = true;
        fieldStart = false;
        continue;
      }
      // Characters after a closing quote belong to the value, as lenient readers take them.
      fieldStart = false;
      field.push_back(c);
    }
    if (!sawAny) {
      if (ended) continue;  // an empty line
      return readFailed_ ? DelimitedReadResult::kError : DelimitedReadResult::kEnd;
    }
    if (tooLong) return DelimitedReadResult::kTooLong;
    fields_.push_back(std::move(field));
    if (oem_) {
      for (std::string& value : fields_) value = OemToAnsi(value);
      recordText_ = OemToAnsi(recordText_);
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
