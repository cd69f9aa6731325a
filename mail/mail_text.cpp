/*
 * Holds small, independent helpers for the text of mail headers, and the start of GMime, which a
 * once-flag lets run a single time.
 */
#include "mail/mail_text.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <mutex>

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string WithoutSmtpPrefix(const std::string& address) {
  if (address.compare(0, kSmtpPrefix.size(), kSmtpPrefix) == 0) return address.substr(kSmtpPrefix.size());
  return address;
}

// A failed try resumes one character on, so "<a<b@c>" first yields "a<b@c", which is refused, and
// then "b@c", which gives "<b@c>".
std::string MessageIdList(std::string_view text) {
  std::string out;
  size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    const size_t end = text.find('>', at + 1);
    if (end == std::string_view::npos) break;
    const std::string_view id = text.substr(at + 1, end - at - 1);
    // Bytes above 0x7F fail whether char is signed or not, since as signed values they are
    // negative.
    const bool clean = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
      return c > 0x20 && c < 0x7F && c != '<';
    });
    if (clean) {
      if (!out.empty()) out += ' ';
      out += '<';
      out += id;
      out += '>';
      at = end + 1;
    } else {
      // A bracket inside starts the next try.
      at = at + 1;
    }
  }
  return out;
}

void StartGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}
