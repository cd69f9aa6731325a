#pragma once
// Money amounts: 8-byte reals with a "blank" value for no amount.
//
// The blank amount is eight bytes 0xFF (a NaN). A value also counts as blank when
// it equals -1.7e308, lies beyond +-999,999,999,999,999, or does not compare at all
// (any NaN). Blank amounts sort below every other amount.

#include <cstdint>
#include <string>

// The blank amount, filled at start-up (and already right before that).
extern double BlankAmount;

inline constexpr double kLargestAmount = 999999999999999.0;
inline constexpr double kBlankSortValue = -1.7e308;

bool IsBlankAmount(double amount);
// Sign of a - b, a blank side taken as -1.7e308.
int CompareAmounts(double a, double b);
// CompareAmounts(from, to) after taking a blank from as 0 and then a blank to as
// from; the two are written back when store is set. 1 means an inverted range.
int CompareAmountRange(double* from, double* to, bool store);

// An amount as text with the user's decimal separator and the given number of
// decimals (0 to 15), its integer digits grouped by threes with the user's
// thousands separator when asked; a minus sign leads a negative amount. Blank
// amounts give an empty text.
std::string FormatAmountText(double amount, int decimals, bool grouping);
