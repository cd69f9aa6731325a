/*
 * Converts text between Windows-1252 bytes and QString. One table for bytes 0x80 to 0x9F serves
 * both directions, and both encoders look characters up through AnsiByte. The plain one writes '?'
 * for what has no byte; the nearest one tries the base letter first and can report the characters
 * it had to replace.
 */
#include "platform/codepage/cp1252.h"

#include <QList>
#include <array>

namespace {

// Unicode code points of bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QString AnsiToQString(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    // Undefined bytes such as 0x81 map to the control character of the same number, so every byte
    // survives a round trip.
    text.append(b >= 0x80 && b < 0xA0 ? QChar(kHighControls[b - 0x80]) : QChar(b));
  }
  return text;
}

namespace {

// The Windows-1252 byte of a character, or -1 when the code page has none.
int AnsiByte(char32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
  for (size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == u) return static_cast<int>(0x80 + i);
  return -1;
}

}  // namespace

std::string QStringToAnsi(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  for (QChar ch : text) {
    const int b = AnsiByte(ch.unicode());
    bytes.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return bytes;
}

std::string QStringToAnsiNearest(const QString& text, std::u32string* missing) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  // Goes by whole code points, so a surrogate pair gives one '?' and not two.
  for (const char32_t u : text.toUcs4()) {
    int b = AnsiByte(u);
    if (b >= 0) {
      bytes.push_back(static_cast<char>(b));
      continue;
    }
    // U+0101 splits into "a" and a macron, so it becomes "a".
    if (QChar::decompositionTag(u) == QChar::Canonical) {
      const QString parts = QChar::decomposition(u);
      if (!parts.isEmpty()) b = AnsiByte(parts.at(0).unicode());
    }
    bytes.push_back(b < 0 ? '?' : static_cast<char>(b));
    // Noted once each, even when a base letter was found.
    if (missing && missing->find(u) == std::u32string::npos) missing->push_back(u);
  }
  return bytes;
}
