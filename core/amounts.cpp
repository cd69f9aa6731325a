#include "core/amounts.h"

#include <bit>
#include <cstring>

double BlankAmount = std::bit_cast<double>(~uint64_t{0});

bool IsBlankAmount(double amount) {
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
  double high = IsBlankAmount(*to) ? low : *to;
  if (store) {
    *from = low;
    *to = high;
  }
  return CompareAmounts(low, high);
}
