/*
 * Turns UTF-8 source text into two kinds of binary file: numbered texts, and numbered messages
 * that have a title and pairs of 16-bit numbers. The parsers split the source into lines, decode
 * them and hand each entry to a writer's Add, which checks it and keeps it ordered by number.
 * Build then lays out the header, an index of offsets and the data, and WriteBinaryFile puts the
 * bytes on disk. Failure is a false result, with the reason in the error string where one is
 * taken.
 */
#include "core/message_file_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// The 0x1A after the banner must fall within the first 410 bytes, so a banner has at most 409.
constexpr size_t kHeaderScan = 410;
constexpr size_t kMaxText = 255;
constexpr size_t kMaxTitle = 40;

// Windows-1252 bytes 0x80 to 0x9F; the five bytes Windows-1252 leaves undefined
// stand for the C1 control of the same value, as the code-page conversion does.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// ASCII and 0xA0 to 0xFF keep their value. Others are sought in the table, where index plus 0x80
// is the byte: U+20AC at index 0 gives 0x80. A character in neither place, such as U+0080, gives
// false and appends nothing.
bool EncodeChar(char32_t c, std::string* out) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    out->push_back(static_cast<char>(c));
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == c) {
      out->push_back(static_cast<char>(0x80 + i));
      return true;
    }
  }
  return false;
}

// Overwrites four bytes, lowest first, so the space must already exist in *out: 0x1234 becomes 34
// 12 00 00.
void PutInt32(std::string* out, size_t at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void AppendInt16(std::string* out, int16_t value) {
  const auto v = static_cast<uint16_t>(value);
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// A 16-bit number with bit 15 set, 32768 to 65535. The writers file the entry under the other 15
// bits.
bool IsMessageNumber(long long number) { return number >= 0x8000 && number <= 0xFFFF; }

// Runs before escapes are decoded, so a text that must end in a space has to write it as \x20.
std::string_view TrimLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  return line;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A whole decimal number at the start of `text` (leading minus allowed); the rest
// in *rest.
bool TakeNumber(std::string_view text, long long* value, std::string_view* rest) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  const size_t digits = i;
  long long v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + (text[i] - '0');
    // Tested at every digit, so a long run of digits stops well before `v` can overflow.
    if (v > 1'000'000'000) return false;
    ++i;
  }
  // At least one digit is needed, and the number must be followed by a blank, '#' or the end:
  // "12a" is refused.
  if (i == digits || (i < text.size() && !IsBlank(text[i]) && text[i] != '#')) return false;
  *value = negative ? -v : v;
  *rest = text.substr(i);
  return true;
}

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Escapes are resolved after the conversion, so \xHH names a Windows-1252 byte.
bool DecodeText(std::string_view utf8, std::string* out, std::string* error) {
  std::string bytes;
  if (!Utf8ToWindows1252(utf8, &bytes)) return Fail(error, "text is not Windows-1252");
  out->clear();
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\\') {
      out->push_back(bytes[i]);
      continue;
    }
    if (++i >= bytes.size()) return Fail(error, "text ends in a lone backslash");
    switch (bytes[i]) {
      case 'n': out->push_back('\n'); break;
      case 'r': out->push_back('\r'); break;
      case 't': out->push_back('\t'); break;
      case '\\': out->push_back('\\'); break;
      case 'x': {
        const int high = i + 1 < bytes.size() ? HexDigit(bytes[i + 1]) : -1;
        const int low = i + 2 < bytes.size() ? HexDigit(bytes[i + 2]) : -1;
        if (high < 0 || low < 0) return Fail(error, "\\x needs two hex digits");
        // The files end each text with a NUL, so one inside would cut off the rest.
        if (high == 0 && low == 0) return Fail(error, "a text cannot hold \\x00");
        out->push_back(static_cast<char>(high * 16 + low));
        // Moves to the second digit; the loop's own step then passes it.
        i += 2;
        break;
      }
      default:
        return Fail(error, std::string("unknown escape \\") + bytes[i]);
    }
  }
  return true;
}

// Calls per_line for each line that is not blank and does not start with '#', and stops at the
// first false. Skipped lines are counted too, so the number in an error is the line's place in the
// source.
template <typename PerLine>
bool ForEachLine(std::string_view source, std::string* error, PerLine per_line) {
  size_t line_number = 0;
  while (!source.empty()) {
    ++line_number;
    const size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
    line = TrimLineEnd(line);
    if (line.empty() || line.front() == '#') continue;
    std::string message;
    if (!per_line(line, &message)) {
      return Fail(error, "line " + std::to_string(line_number) + ": " + message);
    }
  }
  return true;
}

}  // namespace

// The lead byte gives the length and the top bits, and each following byte adds six bits: E2 82 AC
// runs through 0x2, 0x82 and 0x20AC, stored as byte 0x80. After a failure *out holds the part
// converted so far.
bool Utf8ToWindows1252(std::string_view utf8, std::string* out) {
  out->clear();
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t c;
    size_t length;
    if (lead < 0x80) {
      c = lead;
      length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
      c = lead & 0x1F;
      length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      c = lead & 0x0F;
      length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
      c = lead & 0x07;
      length = 4;
    } else {
      return false;
    }
    // Must come before the following bytes are read, as a sequence cut off at the end would lead
    // past the text.
    if (i + length > utf8.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if (!EncodeChar(c, out)) return false;
    i += length;
  }
  return true;
}

// Writes the banner, four fixed bytes starting with 0x1A, and three version bytes. Since the
// banner may not hold 0x1A, the first one in the file marks the banner's end. A refused banner
// leaves *out as it was.
bool BuildTextFileHeader(std::string_view banner, TextFileVersion version, std::string* out,
                         std::string* error) {
  if (banner.find('\x1A') != std::string_view::npos) return Fail(error, "the banner holds 0x1A");
  if (banner.size() >= kHeaderScan) return Fail(error, "the banner is longer than 409 bytes");
  *out = std::string(banner);
  *out += "\x1A\x01\x23\xFA";
  out->push_back(static_cast<char>(version.major));
  out->push_back(static_cast<char>(version.minor));
  out->push_back(static_cast<char>(version.patch));
  return true;
}

// Files the text under the low 15 bits: 0x8005 becomes entry 5. A second text for the same number
// is refused and the first stays.
bool MessageFileWriter::Add(int number, std::string text, std::string* error) {
  if (!IsMessageNumber(number)) return Fail(error, "text number " + std::to_string(number) + " lacks bit 15");
  if (text.size() > kMaxText) return Fail(error, "text " + std::to_string(number) + " is longer than 255 bytes");
  if (text.find('\0') != std::string::npos) return Fail(error, "text " + std::to_string(number) + " holds a NUL");
  if (!texts_.emplace(number & 0x7FFF, std::move(text)).second) {
    return Fail(error, "text " + std::to_string(number) + " is given twice");
  }
  return true;
}

// The index has a 4-byte offset for each entry up to the highest, counted from the start of the
// index. "Hi" at 0x8000 and "A" at 0x8002 give a 12-byte index holding 12, 0 and 15. An offset of
// 0 marks an unused number; no real one is 0, as the texts follow the index.
bool MessageFileWriter::Build(std::string_view banner, std::string* out, std::string* error,
                              TextFileVersion version) const {
  if (!BuildTextFileHeader(banner, version, out, error)) return false;
  const size_t index_start = out->size();
  const size_t entries = texts_.empty() ? 0 : static_cast<size_t>(texts_.rbegin()->first) + 1;
  out->append(4 * entries, '\0');
  for (const auto& [entry, text] : texts_) {
    PutInt32(out, index_start + 4 * static_cast<size_t>(entry), static_cast<int32_t>(out->size() - index_start));
    *out += text;
    out->push_back('\0');
  }
  // A text is read as a block of which at least two bytes must arrive: the extra
  // NUL lets the last text be empty.
  out->push_back('\0');
  return true;
}

bool ErrorFileWriter::Add(int message, std::string title, std::vector<ErrorPair> pairs,
                          std::string* error) {
  const std::string name = "message " + std::to_string(message);
  if (!IsMessageNumber(message)) return Fail(error, name + " lacks bit 15");
  if (title.size() > kMaxTitle) return Fail(error, name + ": title longer than 40 bytes");
  if (title.find('\0') != std::string::npos) return Fail(error, name + ": title holds a NUL");
  if (pairs.empty()) return Fail(error, name + " has no pairs");
  if (!messages_.emplace(message & 0x7FFF, Message{std::move(title), std::move(pairs)}).second) {
    return Fail(error, name + " is given twice");
  }
  return true;
}

// Like MessageFileWriter::Build, but with 8 bytes an entry: the title's offset, then that of the
// pairs. One message 0x8001 titled "Disk" with one pair gives a 16-byte index, the title at 16,
// the pairs at 21 and the end at 25, while entry 0 stays zero.
bool ErrorFileWriter::Build(std::string_view banner, std::string* out, std::string* error,
                            TextFileVersion version) const {
  if (!BuildTextFileHeader(banner, version, out, error)) return false;
  const size_t index_start = out->size();
  const size_t entries = messages_.empty() ? 0 : static_cast<size_t>(messages_.rbegin()->first) + 1;
  out->append(8 * entries, '\0');
  for (const auto& [entry, message] : messages_) {
    const size_t at = index_start + 8 * static_cast<size_t>(entry);
    PutInt32(out, at, static_cast<int32_t>(out->size() - index_start));
    *out += message.title;
    out->push_back('\0');
    PutInt32(out, at + 4, static_cast<int32_t>(out->size() - index_start));
    for (const ErrorPair& pair : message.pairs) {
      AppendInt16(out, pair.code);
      AppendInt16(out, pair.text);
    }
  }
  return true;
}

// All that follows the number and its blanks is text, '#' included, and a number alone gives an
// empty text. TakeNumber lets '#' end a number, so a further test refuses "32769#".
bool ParseMessageSource(std::string_view source, MessageFileWriter* writer, std::string* error) {
  return ForEachLine(source, error, [&](std::string_view line, std::string* message) {
    long long number = 0;
    std::string_view rest;
    if (!TakeNumber(line, &number, &rest) || (!rest.empty() && !IsBlank(rest.front()))) {
      *message = "a text line starts with its number";
      return false;
    }
    std::string text;
    if (!DecodeText(SkipBlanks(rest), &text, message)) return false;
    return writer->Add(static_cast<int>(number), std::move(text), message);
  });
}

// An unindented line opens a message and indented lines add pairs to it. A message is complete
// only when the next one begins or the source ends, and flush hands it to the writer then. An
// error from Add therefore carries the line number of the following message, or none at the end.
bool ParseErrorSource(std::string_view source, ErrorFileWriter* writer, std::string* error) {
  struct Pending {
    long long number = -1;
    std::string title;
    std::vector<ErrorPair> pairs;
  } pending;
  const auto flush = [&](std::string* message) {
    if (pending.number < 0) return true;
    const bool added = writer->Add(static_cast<int>(pending.number), std::move(pending.title),
                                   std::move(pending.pairs), message);
    pending = Pending();
    return added;
  };
  const bool parsed = ForEachLine(source, error, [&](std::string_view line, std::string* message) {
    if (!IsBlank(line.front())) {
      // Must run before the new number and title overwrite those of the finished message.
      if (!flush(message)) return false;
      std::string_view rest;
      if (!TakeNumber(line, &pending.number, &rest) || (!rest.empty() && !IsBlank(rest.front()))) {
        *message = "a message line starts with its number";
        return false;
      }
      if (!DecodeText(SkipBlanks(rest), &pending.title, message)) return false;
      // Add checks this as well, but here the error names the title's own line.
      if (pending.title.size() > kMaxTitle) {
        *message = "a title is at most 40 bytes";
        return false;
      }
      return true;
    }
    if (pending.number < 0) {
      *message = "a pair before the first message";
      return false;
    }
    long long code = 0;
    long long text = 0;
    std::string_view rest;
    if (!TakeNumber(SkipBlanks(line), &code, &rest) || !TakeNumber(SkipBlanks(rest), &text, &rest)) {
      *message = "a pair is two numbers: code and text number";
      return false;
    }
    rest = SkipBlanks(rest);
    if (!rest.empty() && rest.front() != '#') {
      *message = "unexpected text after a pair";
      return false;
    }
    // Signed and unsigned spellings are both taken: 65535 and -1 have the same 16 bits and are
    // both stored as -1.
    if (code < -32768 || code > 65535 || text < -32768 || text > 65535) {
      *message = "a pair's numbers are 16-bit values";
      return false;
    }
    pending.pairs.push_back({static_cast<int16_t>(static_cast<uint16_t>(code & 0xFFFF)),
                             static_cast<int16_t>(static_cast<uint16_t>(text & 0xFFFF))});
    return true;
  });
  if (!parsed) return false;
  std::string message;
  // No later line follows the last message to flush it.
  if (!flush(&message)) return Fail(error, message);
  return true;
}

// Writes a neighbouring .tmp file and renames it over the target, so a failed write leaves an
// existing target untouched.
bool WriteBinaryFile(const std::string& path, std::string_view bytes, std::string* error) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) return Fail(error, "cannot create " + temporary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A write error may appear only when the buffer is emptied, so the flush is tested. The file
    // is closed before removal because Windows may refuse to delete an open one.
    if (!file.flush()) {
      file.close();
      std::remove(temporary.c_str());
      return Fail(error, "cannot write " + temporary);
    }
  }
  std::error_code failure;
  // The block above has closed the stream by now, which Windows needs for the rename.
  std::filesystem::rename(temporary, path, failure);
  if (failure) {
    std::remove(temporary.c_str());
    return Fail(error, "cannot rename " + temporary + " to " + path + ": " + failure.message());
  }
  return true;
}
