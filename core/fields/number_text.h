#pragma once
// Amounts to and from text by the user's number and currency settings, the key
// filters of number and integer fields, and the phone-number mask.
//
// Texts are Windows-1252 bytes. The settings are read once, on the first
// conversion, from core/locale_settings.h and then kept (ForgetNumberLocale starts
// over after the user changed them).

#include <cstddef>
#include <string>
#include <string_view>

// The largest amount a field holds: fifteen nines. A field with d decimals holds
// ±kAmountLimit × 10^−d unless its tag text gives a range.
inline constexpr double kAmountLimit = 999999999999999.0;
// ±kAmountLimit × 10^−decimals, multiplied out one decimal at a time.
double AmountLimitFor(int decimals);
// The bound block of a number screen field holds a 25-character text, of an integer
// field a 10-character one (nine characters and the NUL).
inline constexpr std::size_t kNumberFieldTextSize = 25;
inline constexpr std::size_t kIntegerFieldTextSize = 10;

struct NumberLocale {
  char thousands = ',';
  char decimal = '.';
  char currency[8] = "$";
  int positiveCurrencyFormat = 0;  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  int currencyDigits = 2;
  int negativeCurrencyFormat = 0;  // 0 to 10 as the platform numbers them
};

// The settings in use, read on the first call.
const NumberLocale& LoadNumberLocale();
// Forgets the settings (they are read again on the next conversion) or, given
// settings, uses those until the next call.
void ForgetNumberLocale(const NumberLocale* use = nullptr);

enum NumberTextFlags {
  kNumberMoney = 1,          // the locale's currency digits and symbol
  kNumberGroups = 2,         // thousands separators
  kNumberNoLeadingZero = 4,  // ",50" rather than "0,50"
};

// A blank amount (or one beyond the amount limit) is shown as 0.
std::string FormatNumberText(double value, int decimals, int flags);
// The same into a buffer of `size` bytes, cut to fit; returns out.
char* FormatNumberText(char* out, std::size_t size, double value, int decimals, int flags);
// Places the currency symbol around a formatted number (which carries its minus
// sign for a negative value) by the positive or negative currency format.
std::string AddCurrencySymbol(std::string_view number, double value);

// 0, or −1 when the text is no number: it holds no digit, or something other than
// blanks, the currency symbol, thousands characters, one sign (before the number,
// after it, or brackets around it) stands beside the number ("12abc"). The value
// is then whatever the text's leading number reads as, usually 0. An empty text
// gives 0. Sixteen or more digits read as the
// amount limit; the value is clamped to ± the limit for `decimals`.
int ParseNumberText(std::string_view text, double* value, int decimals);
// False for a text that reads as an amount beyond ± the limit for `decimals`
// (sixteen or more digits, or an exponent past it), which ParseNumberText would
// clamp: an entry that must not change what was typed refuses it.
bool NumberTextWithinLimit(std::string_view text, int decimals);
// The fields' own reading: an empty text is 0; thousands characters removed, the
// decimal character taken as the decimal point.
double ParseFieldNumber(std::string_view text);

// Key filters. `keyData` is the key's lParam: a '.' that comes with 0 is the
// numeric keypad's decimal key turned into the locale's character and passes.
bool IsRefusedNumberKey(unsigned char c, long keyData, bool ctrlDown);
bool IsRefusedIntegerKey(unsigned char c, long keyData, bool ctrlDown);
// Whether a key may change a number text: refused characters never; with a
// selection everything else; otherwise a second decimal character or a second
// '-' is refused.
bool NumberKeyFits(std::string_view text, bool hasSelection, unsigned char c, bool integer);

// Phone numbers. '#' in a mask stands for one letter or digit; everything else is
// copied. Masks and results are at most 21 characters.
inline constexpr std::size_t kPhoneWidth = 21;
std::string ApplyPhoneMask(std::string_view digits, std::string_view mask);
// A text of letters and digits only is laid into the mask; anything else stays as
// typed (trailing blanks removed), and so does a number the mask would make
// longer than 21 characters (PhoneFitsMask false).
std::string FormatPhoneNumber(std::string_view text, std::string_view mask);
// False when the text is a number of letters and digits that the mask would
// make longer than 21 characters: it cannot be shown formatted in full.
bool PhoneFitsMask(std::string_view text, std::string_view mask);
// The current mask: the user's setting, else text 6020 (text 1935 after
// SelectPhoneMask with a kind other than 1).
std::string GetPhoneMask();
std::string SelectPhoneMask(int kind);
