#include "mail/mail_text.h"
#include "mail/mime_analysis.h"

#include <QApplication>
#include <QCursor>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/text_store.h"
#include "mail/email_message.h"

namespace {

// Keyword texts of the string table.
constexpr int kContentTypeText = 34456;         // "CONTENT-TYPE: "
constexpr int kContentDispositionText = 34457;  // "CONTENT-DISPOSITION: "
constexpr int kTransferEncodingText = 34458;    // "CONTENT-TRANSFER-ENCODING: "
constexpr int kNameText = 34459;                // "NAME="
constexpr int kBase64Text = 34460;              // "BASE64"
constexpr int kBeginFormatText = 34462;         // "BEGIN %o %s"
constexpr int kEndText = 34463;                 // "end"
constexpr int kBeginText = 34534;               // "BEGIN"
constexpr int kBinHexText = 34535;              // "BINHEX"

std::string Keyword(int number) { return GetText(number); }


bool Contains(const std::string& text, const std::string& word) {
  return !word.empty() && text.find(word) != std::string::npos;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) { return UpperAscii(a) == UpperAscii(b); }

// The file name of a part's header line, from the upper-case line: after "NAME=",
// every quote with something after it, backslash or colon before the first dot
// moves the start past it; the name ends at a quote, and when it was not quoted
// also at a ";" or a blank.
std::string NameFromHeaderLine(const std::string& upper, const std::string& nameKeyword) {
  size_t start = upper.find(nameKeyword);
  if (start == std::string::npos) return {};
  start += nameKeyword.size();
  const bool quoted = start < upper.size() && upper[start] == '"';
  for (size_t i = start; i < upper.size() && upper[i] != '.'; ++i) {
    const char c = upper[i];
    if ((c == '"' && i + 1 < upper.size()) || c == '\\' || c == ':') start = i + 1;
  }
  const char* ends = quoted ? "\"" : "\"; \t";
  const size_t end = upper.find_first_of(ends, start);
  return upper.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Writes the decoded bytes into a new attachment file of the message and lists
// the attachment; false (nothing listed, no file left) when it cannot.
bool AddDecodedAttachment(EmailMessage& message, const std::string& fileName,
                          const std::string& bytes) {
  const std::string path = message.CreateAttachmentFile(fileName);
  if (path.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::remove(path.c_str());
    message.DropOwnedFile(path);
    return false;
  }
  AddMailAttachment(message.GetMailItem(), MailAttachment{path, path, fileName});
  return true;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Characters of BinHex 4.0, in the order of their values.
constexpr std::string_view kBinHexAlphabet =
    "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";

int BinHexValue(char c) {
  const size_t at = kBinHexAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// CRC-16/XMODEM, the checksum of BinHex's header and forks.
uint16_t BinHexCrc(const unsigned char* data, size_t length) {
  uint16_t crc = 0;
  for (size_t i = 0; i < length; ++i) {
    crc ^= static_cast<uint16_t>(data[i] << 8);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The text decoding of a BinHex part: from the first ":" line to the closing ":".
// False on a character outside the alphabet, an empty line or the end of the body
// before the closing colon.
bool DecodeBinHexText(EmailMessage& message, const std::string& firstLine, std::string* out) {
  uint32_t group = 0;
  int pending = 0;
  std::string line = firstLine.substr(1);
  bool terminated = false;
  while (true) {
    for (char c : line) {
      if (c == ':') {
        if (pending > 1) {
          group <<= 6 * (4 - pending);
          for (int k = 0; k < pending - 1; ++k) out->push_back(static_cast<char>((group >> (16 - 8 * k)) & 0xFF));
        }
        return true;
      }
      const int value = BinHexValue(c);
      if (value < 0) return false;
      group = (group << 6) | static_cast<uint32_t>(value);
      if (++pending == 4) {
        out->push_back(static_cast<char>((group >> 16) & 0xFF));
        out->push_back(static_cast<char>((group >> 8) & 0xFF));
        out->push_back(static_cast<char>(group & 0xFF));
        group = 0;
        pending = 0;
      }
    }
    if (ReadBodyLine(message, &line, &terminated) <= 0) return false;
  }
}

// Byte 0x90 and a count n: a literal 0x90 when n is 0, else the byte before it
// standing n times in all.
std::string ExpandBinHexRuns(const std::string& packed) {
  std::string out;
  out.reserve(packed.size());
  unsigned char last = 0;
  for (size_t i = 0; i < packed.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(packed[i]);
    if (c != 0x90) {
      out.push_back(static_cast<char>(c));
      last = c;
      continue;
    }
    if (i + 1 >= packed.size()) break;
    const unsigned char count = static_cast<unsigned char>(packed[++i]);
    if (count == 0) {
      out.push_back(static_cast<char>(0x90));
      last = 0x90;
    } else if (count > 1) {
      out.append(count - 1, static_cast<char>(last));
    }
  }
  return out;
}

// The data fork of an expanded BinHex stream, with its header's and its own
// checksums checked and its length bounded by what was decoded.
bool BinHexDataFork(const std::string& expanded, std::string* data) {
  const auto* p = reinterpret_cast<const unsigned char*>(expanded.data());
  const size_t size = expanded.size();
  if (size < 1) return false;
  const size_t nameLength = p[0];
  const size_t headerLength = 1 + nameLength + 1 + 4 + 4 + 2 + 4 + 4;
  if (size < headerLength + 2) return false;
  const uint16_t headerCrc = static_cast<uint16_t>((p[headerLength] << 8) | p[headerLength + 1]);
  if (BinHexCrc(p, headerLength) != headerCrc) return false;
  const uint32_t dataLength = BigEndian32(p + headerLength - 8);
  const size_t dataStart = headerLength + 2;
  if (dataLength > size - dataStart || size - dataStart - dataLength < 2) return false;
  const unsigned char* fork = p + dataStart;
  const uint16_t forkCrc = static_cast<uint16_t>((fork[dataLength] << 8) | fork[dataLength + 1]);
  if (BinHexCrc(fork, dataLength) != forkCrc) return false;
  data->assign(reinterpret_cast<const char*>(fork), dataLength);
  return true;
}

}  // namespace

int ReadBodyLine(EmailMessage& message, std::string* line, bool* terminated) {
  const std::string& body = message.GetBody();
  int32_t& position = message.bodyPosition();
  if (position < 0 || static_cast<size_t>(position) >= body.size()) return -1;
  const size_t end = body.find_first_of("\r\n", static_cast<size_t>(position));
  if (end == std::string::npos) {
    line->assign(body, static_cast<size_t>(position), std::string::npos);
    position = static_cast<int32_t>(body.size());
    *terminated = false;
  } else {
    line->assign(body, static_cast<size_t>(position), end - static_cast<size_t>(position));
    size_t next = end + 1;
    if (body[end] == '\r' && next < body.size() && body[next] == '\n') ++next;
    position = static_cast<int32_t>(next);
    *terminated = true;
  }
  return static_cast<int>(line->size());
}

int DecodeBase64Part(EmailMessage& message, const std::string& fileName) {
  std::string bytes;
  std::string line;
  bool terminated = false;
  int32_t lineStart = message.bodyPosition();
  while (ReadBodyLine(message, &line, &terminated) > 0) {
    // A boundary line right after the encoded lines ends the part and stays text.
    if (line.rfind("--", 0) == 0) {
      message.bodyPosition() = lineStart;
      break;
    }
    lineStart = message.bodyPosition();
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.size() % 4 != 0) return 1;
    for (size_t at = 0; at < line.size(); at += 4) {
      const char* group = line.data() + at;
      const int count = group[2] == '=' ? 1 : group[3] == '=' ? 2 : 3;
      uint32_t value = 0;
      for (int k = 0; k < 4; ++k) {
        int digit = 0;
        if (k <= count) {
          digit = Base64Value(group[k]);
          if (digit < 0) return 1;
        } else if (group[k] != '=') {
          return 1;
        }
        value = (value << 6) | static_cast<uint32_t>(digit);
      }
      for (int k = 0; k < count; ++k) bytes.push_back(static_cast<char>((value >> (16 - 8 * k)) & 0xFF));
    }
  }
  return AddDecodedAttachment(message, fileName, bytes) ? 0 : 1;
}

int DecodeUuencodePart(EmailMessage& message, const std::string& fileName) {
  const std::string endWord = Keyword(kEndText);
  auto value = [](char c) { return c == '~' ? 62 : (static_cast<unsigned char>(c) - 32) & 63; };
  std::string bytes;
  std::string line;
  bool terminated = false;
  while (ReadBodyLine(message, &line, &terminated) > 0 && !Contains(line, endWord)) {
    const int count = value(line[0]);
    // Encoders that drop trailing blanks leave lines short: the missing characters
    // stand for 0, as a blank does.
    auto at = [&line](size_t i) { return i < line.size() ? line[i] : ' '; };
    for (int done = 0, i = 1; done < count; i += 4) {
      const int v1 = value(at(i)), v2 = value(at(i + 1)), v3 = value(at(i + 2)), v4 = value(at(i + 3));
      const unsigned char three[3] = {static_cast<unsigned char>(v1 * 4 + v2 / 16),
                                      static_cast<unsigned char>((v2 * 16 + v3 / 4) % 256),
                                      static_cast<unsigned char>((v3 * 64 + v4) % 256)};
      for (int k = 0; k < 3 && done < count; ++k, ++done) bytes.push_back(static_cast<char>(three[k]));
    }
  }
  return AddDecodedAttachment(message, fileName, bytes) ? 0 : 1;
}

int DecodeBinHexPart(EmailMessage& message, const std::string& fileName) {
  std::string line;
  bool terminated = false;
  int length = 0;
  do {
    length = ReadBodyLine(message, &line, &terminated);
  } while (length == 0);
  if (length < 0) return 1;
  while (true) {
    // Look for the "(This file" line that comes before the encoded text.
    while (line.rfind("(This file", 0) != 0) {
      if (ReadBodyLine(message, &line, &terminated) <= 0) return 1;
    }
    // Blank lines between it and the text are allowed: BinHex tools write one.
    do {
      length = ReadBodyLine(message, &line, &terminated);
    } while (length == 0);
    if (length < 0) return 1;
    std::string packed;
    std::string data;
    if (line[0] == ':' && DecodeBinHexText(message, line, &packed) &&
        BinHexDataFork(ExpandBinHexRuns(packed), &data)) {
      return AddDecodedAttachment(message, fileName, data) ? 0 : 1;
    }
    if (ReadBodyLine(message, &line, &terminated) <= 0) return 1;
  }
}

void ParseMime(EmailMessage& message) {
  if (message.GetBody().empty()) return;
  const bool cursor = QApplication::instance() != nullptr && qobject_cast<QApplication*>(QApplication::instance());
  if (cursor) QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::string typeWord = Keyword(kContentTypeText);
  const std::string dispositionWord = Keyword(kContentDispositionText);
  const std::string encodingWord = Keyword(kTransferEncodingText);
  const std::string nameWord = Keyword(kNameText);
  const std::string base64Word = Keyword(kBase64Text);
  const std::string beginFormat = Keyword(kBeginFormatText);
  const std::string beginWord = Keyword(kBeginText);
  const std::string binHexWord = Keyword(kBinHexText);

  message.bodyPosition() = 0;
  std::string output;
  output.reserve(message.GetBody().size());
  std::string line;
  bool terminated = false;
  bool failed = false;
  while (!failed && ReadBodyLine(message, &line, &terminated) >= 0) {
    std::string upper = UpperAscii(line);
    if (Contains(upper, dispositionWord) || Contains(upper, encodingWord) || Contains(upper, typeWord)) {
      std::string fileName;
      std::string encoding;
      int length = static_cast<int>(line.size());
      while (true) {
        if (Contains(upper, base64Word)) encoding = base64Word;
        if (Contains(upper, binHexWord)) encoding = binHexWord;
        if ((Contains(upper, dispositionWord) || Contains(upper, typeWord)) && Contains(upper, nameWord)) {
          fileName = NameFromHeaderLine(upper, nameWord);
        }
        length = ReadBodyLine(message, &line, &terminated);
        if (length <= 0) break;
        upper = UpperAscii(line);
      }
      if (!fileName.empty() && EqualsIgnoringCase(encoding, base64Word)) {
        failed = DecodeBase64Part(message, fileName) != 0;
      } else if (!fileName.empty() && encoding == binHexWord) {
        failed = DecodeBinHexPart(message, fileName) != 0;
      }
      // The empty line that ended the block stays in the text.
      if (length == 0) output += terminated ? "\r\n" : "";
      continue;
    }
    if (Contains(upper, beginWord)) {
      unsigned mode = 0;
      std::array<char, 1024> name{};
      std::string format = beginFormat;
      // The name is read up to the first blank, like "%s" does, within its buffer.
      const size_t s = format.find("%s");
      if (s != std::string::npos) format.replace(s, 2, "%1023s");
      if (line.size() < name.size() &&
          std::sscanf(upper.c_str(), format.c_str(), &mode, name.data()) == 2) {
        failed = DecodeUuencodePart(message, name.data()) != 0;
        if (!failed && terminated) output += "\r\n";
        continue;
      }
    }
    output += line;
    if (terminated) output += "\r\n";
  }
  if (!failed) message.GetMailItem().body = std::move(output);
  message.bodyPosition() = 0;
  if (cursor) QApplication::restoreOverrideCursor();
}
