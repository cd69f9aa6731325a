#include "core/fields/number_text.h"

#include "core/amounts.h"
#include "core/locale_settings.h"
#include "core/registry_access.h"
#include "core/text_store.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

std::optional<NumberLocale> g_locale;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Windows-1252 letters: ASCII ones and the accented letters from 0xC0 on (but the
// multiplication and division signs), plus the few in 0x8A to 0x9F.
bool IsTextLetter(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  if (c >= 0xC0) return c != 0xD7 && c != 0xF7;
  return c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
}

bool IsLetterOrDigit(unsigned char c) { return IsDigit(static_cast<char>(c)) || IsTextLetter(c); }

// Reads a real the way the C library's atof does (leading blanks, a sign, digits,
// a decimal point, an exponent), but always with '.' as the decimal point: the
// process's C locale must not change what a field reads.
double ReadLeadingReal(std::string_view text) {
  std::size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data() + p, text.data() + text.size(), value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Too large a number is as large as a number gets, for the clamp to take; too
    // small a one is nothing. Read as 0 it was lost without a word.
    const std::string_view digits = text.substr(p, static_cast<std::size_t>(end - (text.data() + p)));
    const std::size_t exponent = digits.find_first_of("eE");
    value = exponent != std::string_view::npos && exponent + 1 < digits.size() && digits[exponent + 1] == '-'
                ? 0.0
                : std::numeric_limits<double>::infinity();
  } else if (error != std::errc()) {
    return 0;
  }
  return negative ? -value : value;
}

std::string PrintFixed(double value, int decimals) {
  char buffer[400];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

// Groups the digits before the decimal character by three.
std::string GroupDigits(const std::string& number, char separator, char decimal) {
  const std::size_t signLength = !number.empty() && number[0] == '-' ? 1 : 0;
  std::size_t integerEnd = number.find(decimal);
  if (integerEnd == std::string::npos) integerEnd = number.size();
  std::string grouped = number.substr(0, signLength);
  const std::string digits = number.substr(signLength, integerEnd - signLength);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
    grouped += digits[i];
  }
  grouped += number.substr(integerEnd);
  return grouped;
}

}  // namespace

const NumberLocale& LoadNumberLocale() {
  if (!g_locale) {
    NumberLocale l;
    char text[kCurrencySymbolSize] = {};
    GetThousandSeparator(text);
    l.thousands = text[0];
    GetDecimalSeparator(text);
    l.decimal = text[0] ? text[0] : '.';
    GetCurrencySymbol(text);
    std::memcpy(l.currency, text, sizeof l.currency);
    l.currency[sizeof l.currency - 1] = '\0';
    l.positiveCurrencyFormat = GetCurrencyPosition();
    l.currencyDigits = GetCurrencyDigits();
    l.negativeCurrencyFormat = GetNegativeCurrencyFormat();
    g_locale = l;
  }
  return *g_locale;
}

void ForgetNumberLocale(const NumberLocale* use) {
  if (use) g_locale = *use;
  else g_locale.reset();
}

std::string FormatNumberText(double value, int decimals, int flags) {
  const NumberLocale& l = LoadNumberLocale();
  if (IsBlankAmount(value)) value = 0;
  if (flags & kNumberMoney) decimals = l.currencyDigits;
  decimals = std::clamp(decimals, 0, 15);
  std::string number = PrintFixed(value, decimals);
  // A value that rounds to zero prints without a sign.
  if (number[0] == '-' && number.find_first_of("123456789") == std::string::npos) number.erase(0, 1);
  std::replace(number.begin(), number.end(), '.', l.decimal);
  if ((flags & kNumberGroups) && l.thousands != '\0' && l.thousands != l.decimal)
    number = GroupDigits(number, l.thousands, l.decimal);
  if ((flags & kNumberNoLeadingZero) && number.size() > 1 && number[0] == '0' && number[1] == l.decimal)
    number.erase(0, 1);
  if (flags & kNumberMoney) number = AddCurrencySymbol(number, value);
  return number;
}

char* FormatNumberText(char* out, std::size_t size, double value, int decimals, int flags) {
  if (size == 0) return out;
  const std::string text = FormatNumberText(value, decimals, flags);
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return out;
}

std::string AddCurrencySymbol(std::string_view number, double value) {
  const NumberLocale& l = LoadNumberLocale();
  const std::string symbol = l.currency;
  std::string n(number);
  if (!(value < 0)) {
    switch (l.positiveCurrencyFormat) {
      case 1: return n + symbol;
      case 2: return symbol + " " + n;
      case 3: return n + " " + symbol;
      default: return symbol + n;
    }
  }
  n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
  switch (l.negativeCurrencyFormat) {
    case 1: return "-" + symbol + n;
    case 2: return symbol + "-" + n;
    case 3: return symbol + n + "-";
    case 4: return "(" + n + symbol + ")";
    case 5: return "-" + n + symbol;
    case 6: return n + "-" + symbol;
    case 7: return n + symbol + "-";
    case 8: return "-" + n + " " + symbol;
    case 9: return "-" + symbol + " " + n;
    case 10: return n + " " + symbol + "-";
    default: return "(" + symbol + n + ")";
  }
}

double AmountLimitFor(int decimals) {
  double limit = kAmountLimit;
  for (int i = 0; i < decimals; ++i) limit *= 0.1;
  return limit;
}

namespace {

// The value a number text reads as before any clamp; its digits counted, and
// whether the number is the whole text. Around the number may stand blanks, the
// currency symbol, thousands characters and a minus sign after it or brackets
// around it (as amounts are shown); anything else ("12abc") leaves the text no
// number.
double ReadNumberText(std::string_view text, int* digitCount, bool* whole = nullptr) {
  const NumberLocale& l = LoadNumberLocale();
  std::string copy(text.substr(0, 99));
  if (l.thousands != '\0' && l.thousands != l.decimal)
    copy.erase(std::remove(copy.begin(), copy.end(), l.thousands), copy.end());
  const std::string_view currency(l.currency, strnlen(l.currency, sizeof l.currency));
  if (!currency.empty())
    for (std::size_t at = copy.find(currency); at != std::string::npos; at = copy.find(currency, at + 1))
      copy.replace(at, currency.size(), " ");
  int digits = 0;
  for (char& c : copy) {
    if (c == l.decimal) c = '.';
    if (IsDigit(c)) ++digits;
  }
  *digitCount = digits;
  // Blanks trimmed, then brackets around the number or a minus sign after it.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::string_view rest(copy);
  const auto trim = [&] {
    while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && blank(rest.back())) rest.remove_suffix(1);
  };
  trim();
  bool negative = false;
  if (rest.size() > 1 && rest.front() == '(' && rest.back() == ')') {
    rest = rest.substr(1, rest.size() - 2);
    negative = true;
    trim();
  } else if (rest.size() > 1 && rest.back() == '-') {
    rest.remove_suffix(1);
    negative = true;
    trim();
  }
  const auto sign = [&] { return !rest.empty() && (rest.front() == '+' || rest.front() == '-'); };
  if (!negative && sign()) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
    trim();
  }
  if (sign()) {  // a second sign
    if (whole) *whole = false;
    return 0;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
  if (whole) *whole = error != std::errc::invalid_argument && end == rest.data() + rest.size();
  if (digits >= 16) return negative ? -kAmountLimit : kAmountLimit;
  if (error == std::errc::invalid_argument) return 0;
  // A reading out of range is settled as ReadLeadingReal settles it.
  value = ReadLeadingReal(rest);
  return negative ? -value : value;
}

}  // namespace

int ParseNumberText(std::string_view text, double* value, int decimals) {
  const double limit = AmountLimitFor(decimals);
  if (text.empty()) {
    *value = 0;
    return 0;
  }
  int digits = 0;
  bool whole = false;
  const double v = ReadNumberText(text, &digits, &whole);
  *value = std::clamp(v, -limit, limit);
  return digits == 0 || !whole ? -1 : 0;
}

bool NumberTextWithinLimit(std::string_view text, int decimals) {
  if (text.empty()) return true;
  int digits = 0;
  const double v = ReadNumberText(text, &digits);
  return digits < 16 && std::fabs(v) <= AmountLimitFor(decimals);
}

double ParseFieldNumber(std::string_view text) {
  if (text.empty()) return 0;
  const NumberLocale& l = LoadNumberLocale();
  std::string copy(text.substr(0, 49));
  if (l.thousands != '\0' && l.thousands != l.decimal)
    copy.erase(std::remove(copy.begin(), copy.end(), l.thousands), copy.end());
  std::replace(copy.begin(), copy.end(), l.decimal, '.');
  return ReadLeadingReal(copy);
}

namespace {

bool IsRefusedKey(unsigned char c, long keyData, bool ctrlDown, bool integer) {
  if (c == '.' && keyData == 0) return false;
  if (ctrlDown && (c == 3 || c == 22 || c == 24 || c == 26)) return false;  // Ctrl+C, V, X, Z
  if (IsDigit(static_cast<char>(c)) || c == '-' || c == '\b') return false;
  if (!integer && c == static_cast<unsigned char>(LoadNumberLocale().decimal)) return false;
  return true;
}

}  // namespace

bool IsRefusedNumberKey(unsigned char c, long keyData, bool ctrlDown) {
  return IsRefusedKey(c, keyData, ctrlDown, false);
}

bool IsRefusedIntegerKey(unsigned char c, long keyData, bool ctrlDown) {
  return IsRefusedKey(c, keyData, ctrlDown, true);
}

bool NumberKeyFits(std::string_view text, bool hasSelection, unsigned char c, bool integer) {
  if (hasSelection) return true;
  text = text.substr(0, 148);
  if (c == '-') return text.find('-') == std::string_view::npos;
  if (!integer && c == static_cast<unsigned char>(LoadNumberLocale().decimal))
    return text.find(static_cast<char>(c)) == std::string_view::npos;
  return true;
}

namespace {

// The digits laid into the mask from the right in `width` characters; digits
// that find no room are lost.
std::string LayIntoMask(std::string_view digits, std::string_view mask, std::size_t width) {
  std::string kept;
  for (const char c : digits) {
    if (kept.size() == kPhoneWidth) break;
    if (IsLetterOrDigit(static_cast<unsigned char>(c)) || c == '#' || c == '*') kept += c;
  }
  mask = mask.substr(0, kPhoneWidth);
  std::string out(width, ' ');
  int d = static_cast<int>(width) - 1;
  int k = static_cast<int>(kept.size()) - 1;
  int m = static_cast<int>(mask.size()) - 1;
  while (k >= 0 && m >= 0 && d >= 0) {
    if (mask[m] == '#') out[d--] = kept[k--];
    else out[d--] = mask[m];
    --m;
  }
  // The mask is used up: what is left goes in front as it is.
  while (k >= 0 && d >= 0) out[d--] = kept[k--];
  // The characters ran out inside the mask: an opening bracket or a plus sign just
  // before them still belongs to the number.
  if (!kept.empty() && m >= 0 && d >= 0 &&
      (mask[m] == '(' || mask[m] == '+' || mask[m] == '[' || mask[m] == '{'))
    out[d] = mask[m];
  return out;
}

std::string TypedPhone(std::string_view text) {
  std::string t(text.substr(0, kPhoneWidth));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

bool AllLettersOrDigits(const std::string& t) {
  for (const char c : t)
    if (!IsLetterOrDigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::string ApplyPhoneMask(std::string_view digits, std::string_view mask) {
  return LayIntoMask(digits, mask, kPhoneWidth);
}

bool PhoneFitsMask(std::string_view text, std::string_view mask) {
  const std::string t = TypedPhone(text);
  if (!AllLettersOrDigits(t)) return true;
  // Room for every digit and every mask character: nothing is lost.
  const std::string full = LayIntoMask(t, mask, 2 * kPhoneWidth + 1);
  return full.size() - std::min(full.size(), full.find_first_not_of(' ')) <= kPhoneWidth;
}

std::string FormatPhoneNumber(std::string_view text, std::string_view mask) {
  const std::string t = TypedPhone(text);
  if (!AllLettersOrDigits(t) || !PhoneFitsMask(t, mask)) return t;
  std::string masked = ApplyPhoneMask(t, mask);
  const std::size_t first = masked.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : masked.substr(first);
}

namespace {

int g_phoneMaskDefaultText = 6020;
std::optional<std::string> g_phoneMask;

}  // namespace

std::string GetPhoneMask() {
  if (!g_phoneMask) {
    const std::string fallback = GetText(g_phoneMaskDefaultText);
    const std::string subKey = GetText(1936);
    const std::string valueName = GetText(1937);
    char mask[kPhoneWidth + 1] = {};
    ReadRegistryString(kUserScope, subKey.c_str(), valueName.c_str(), fallback.c_str(), mask,
                       static_cast<int>(kPhoneWidth));
    g_phoneMask = mask;
  }
  return *g_phoneMask;
}

std::string SelectPhoneMask(int kind) {
  g_phoneMaskDefaultText = kind == 1 ? 6020 : 1935;
  g_phoneMask.reset();
  return GetPhoneMask();
}
