/*
 * Carries out one dial command for an entry. Kinds 1 to 5 pick a telephone and go through
 * DialNumberText, which applies the dialling rules; kind 6 sends the number as given, and kind 7
 * hangs up, ends the call and closes the port. Any other kind does nothing and still returns 1.
 */
#include "telephony/dial_command.h"

#include <cstring>

#include "core/collation.h"
#include "telephony/dialable_forms.h"
#include "telephony/modem_dialer.h"
#include "telephony/telephony_providers.h"

namespace {

constexpr std::size_t kLabelWidth = 9;
constexpr std::size_t kNumberWidth = 39;

// A field filled to its full width has no closing zero, so the width bounds the read.
std::string Field(const char* text, std::size_t width) { return std::string(text, strnlen(text, width)); }

}  // namespace

std::string FindPhoneByLabel(const EntryRecord& entry, const std::string& label) {
  // A longer label is cut, so "Reception desk" looks for "Reception". The first match wins.
  const std::string wanted = label.substr(0, kLabelWidth);
  for (const EntryPhone& phone : entry.phones) {
    const std::string extension = Field(phone.extension, sizeof phone.extension);
    if (CollateCompare(extension.c_str(), wanted.c_str()) == 0) return Field(phone.number, sizeof phone.number);
  }
  return {};
}

int DialFromEntry(const EntryRecord& entry, int kind, const std::string& argument) {
  if (kind >= kDialPhone1 && kind < kDialPhone1 + 4) {
    const EntryPhone& phone = entry.phones[kind - kDialPhone1];
    // A copy, because DialNumberText overwrites its argument with the form it dials.
    std::string number = Field(phone.number, sizeof phone.number);
    DialNumberText(number, false);
  } else if (kind == kDialPhoneByLabel) {
    // With no telephone of that label the empty number goes the same way.
    std::string number = FindPhoneByLabel(entry, argument);
    DialNumberText(number, false);
  } else if (kind == kDialNumber) {
    const std::string number = argument.substr(0, kNumberWidth);
    BeginTelephonyCall();
    DialTelephonyNumber(1, number.c_str());
  } else if (kind == kDialHangUp) {
    HangUpTelephony(1, 1, kHangUpExplicit);
    EndTelephonyCall();
    CloseModemPort(1);
  }
  return 1;
}
