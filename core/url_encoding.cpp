/*
 * Escapes texts for web addresses, either into a caller's buffer or into a string with a length
 * limit; both stop before an escape that would not fit whole.
 */
#include "core/url_encoding.h"

#include <cstring>

void UrlEncode(char* out, const char* text, size_t size) {
  if (out == nullptr || size == 0) return;
  static const char kEscaped[] = "!#$%&'()*+,-./:;<=>?@_";
  static const char kHex[] = "0123456789abcdef";
  size_t used = 0;
  for (; text != nullptr && *text != '\0'; ++text) {
    unsigned char c = static_cast<unsigned char>(*text);
    char piece[4];
    size_t length = 1;
    if (c == ' ' || c == '"' || c == '\\') {
      std::memcpy(piece, "%20", 3);
      // The loop ends at NUL, so strchr cannot match the terminator of kEscaped here.
      length = 3;
    } else if (std::strchr(kEscaped, c) != nullptr) {
      piece[0] = '%';
      // The two halves of the byte index kHex: '&' is 0x26 and gives "%26".
      piece[1] = kHex[c >> 4];
      piece[2] = kHex[c & 0xF];
      length = 3;
    } else {
      piece[0] = static_cast<char>(c);
    }
    if (used + length > size - 1) break;
    std::memcpy(out + used, piece, length);
    used += length;
  }
  out[used] = '\0';
}

std::string UrlEncodeFully(std::string_view text, size_t limit) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // The limit counts output characters: with limit 4, "a&b" gives "a%26".
    if (out.size() + (plain ? 1 : 3) > limit) break;
    if (plain) {
      out += byte;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}
