/*
 * Recognises, orders and prints amounts. Comparing and formatting both ask IsBlankAmount first, so
 * a NaN reaches neither the ordering nor the digits. Formatting splits the C library's digits at
 * the full stop, which needs the C numeric locale, and then puts in the user's separators.
 */
#include "core/amounts.h"

#include "core/locale_settings.h"

#include <algorithm>
#include <cstdio>

#include <bit>
#include <cstring>

double BlankAmount = std::bit_cast<double>(~uint64_t{0});

bool IsBlankAmount(double amount) {
  // The bytes are compared because a NaN never equals itself.
  if (std::memcmp(&amount, &BlankAmount, sizeof amount) == 0) return true;
  if (amount == kBlankSortValue) return true;
  // Written so that a value that does not compare (NaN) counts as blank too.
  return !(amount >= -kLargestAmount && amount <= kLargestAmount);
}

int CompareAmounts(double a, double b) {
  if (IsBlankAmount(a)) a = kBlankSortValue;
  if (IsBlankAmount(b)) b = kBlankSortValue;
  return (a > b) - (a < b);
}

int CompareAmountRange(double* from, double* to, bool store) {
  double low = IsBlankAmount(*from) ? 0.0 : *from;
  // From 80 with a blank to gives 80 and 80, result 0; a blank from with 50 gives 0 and 50, result
  // -1.
  double high = IsBlankAmount(*to) ? low : *to;
  if (store) {
    *from = low;
    *to = high;
  }
  return CompareAmounts(low, high);
}

std::string FormatAmountText(double amount, int decimals, bool grouping) {
  if (IsBlankAmount(amount)) return {};
  decimals = std::clamp(decimals, 0, 15);
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.*f", decimals, amount < 0 ? -amount : amount);
  std::string text(digits);
  const size_t point = text.find('.');
  std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  // Rounding can turn a small negative amount into zero: no minus then.
  const bool negative = amount < 0 && text.find_first_not_of("0.") != std::string::npos;
  char thousands[kNumberSeparatorSize] = {};
  char decimal[kNumberSeparatorSize] = {};
  GetThousandSeparator(thousands);
  GetDecimalSeparator(decimal);
  // Going from the right keeps the positions still to come valid: 1234567 becomes 1234,567, then
  // 1,234,567.
  if (grouping && thousands[0])
    for (size_t at = whole.size(); at > 3; at -= 3) whole.insert(at - 3, thousands);
  std::string result = negative ? "-" + whole : whole;
  if (!fraction.empty()) result += (decimal[0] ? std::string(decimal) : ".") + fraction;
  return result;
}
