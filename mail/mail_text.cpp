#include "mail/mail_text.h"

#include <gmime/gmime.h>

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

void StartGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}
