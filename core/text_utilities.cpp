/*
 * Works on NUL-ended texts in place or in buffers the caller provides. DoubleAmpersands is given
 * the size of its target, while the copying and appending functions rely on the caller for the
 * room. SplitNextToken keeps its place in a static pointer between calls, so one text must be
 * finished before another begins.
 */
#include "core/text_utilities.h"

#include "core/text_store.h"

#include <cstring>
#include <vector>

const char* FindSubstring(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return nullptr;
  return std::strstr(text, pattern);
}

char* FindSubstring(char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return nullptr;
  return std::strstr(text, pattern);
}

void CopySingleLine(char* to, const char* from) {
  if (to == nullptr) return;
  if (from == nullptr) from = "";
  while (*from != '\0') {
    unsigned char c = static_cast<unsigned char>(*from++);
    // The CR itself becomes the blank and the LF is skipped: "a\r\nb" gives "a b", while "a\n\nb"
    // keeps two blanks.
    if (c == '\r' && *from == '\n') ++from;
    *to++ = c < 0x20 ? ' ' : static_cast<char>(c);
  }
  *to = '\0';
}

void AppendSingleLine(char* to, const char* from) {
  if (to == nullptr) return;
  CopySingleLine(to + std::strlen(to), from);
}

void AppendTextN(char* to, const char* from, size_t n) {
  if (to == nullptr || from == nullptr) return;
  std::strncat(to, from, n);
}

char* SplitNextToken(char* text, const char* delimiters) {
  static char* rest = nullptr;
  if (text != nullptr) rest = text;
  // A delimiter at the very end yields no last empty token: "a;;b;" gives "a", "", "b" and then
  // null.
  if (rest == nullptr || *rest == '\0') {
    rest = nullptr;
    return nullptr;
  }
  char delimiter = delimiters != nullptr ? delimiters[0] : '\0';
  char* token = rest;
  char* found = delimiter != '\0' ? std::strchr(rest, delimiter) : nullptr;
  if (found != nullptr) {
    *found = '\0';
    rest = found + 1;
  } else {
    rest += std::strlen(rest);
  }
  return token;
}

void DoubleAmpersands(const char* text, char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  size_t used = 0;
  for (; text != nullptr && *text != '\0'; ++text) {
    size_t needed = *text == '&' ? 2 : 1;
    // One byte stays free for the NUL; size is at least 1 here, so the subtraction cannot wrap.
    if (used + needed > size - 1) break;
    out[used++] = *text;
    if (needed == 2) out[used++] = '&';
  }
  out[used] = '\0';
}

std::string ShortenMenuName(const std::string& name) {
  constexpr int kShortenedSuffixText = 5674;
  constexpr size_t kWholeNameLimit = 28;
  constexpr size_t kCutLength = 27;
  constexpr size_t kLabelLimit = 49;
  std::string label = name;
  // A name of 28 characters is already cut, to 27 plus the suffix.
  if (label.size() >= kWholeNameLimit) label = label.substr(0, kCutLength) + GetText(kShortenedSuffixText);
  std::vector<char> out(kLabelLimit + 1, '\0');
  DoubleAmpersands(label.c_str(), out.data(), out.size());
  return out.data();
}
