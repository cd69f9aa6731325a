#pragma once
// The user's regional settings: separators, date orders, the clock, currency.
//
// Each value comes from the user's locale (QLocale's default, which follows
// LANG / LC_ALL unless QLocale::setDefault chose another); when the locale has no
// value the text store's fallback text is used. Results are Windows-1252 texts cut
// to the sizes below (NUL included), or numbers.

#include <cstddef>

inline constexpr size_t kTimeSeparatorSize = 2;
inline constexpr size_t kAmPmTextSize = 5;
inline constexpr size_t kClockSettingSize = 5;
inline constexpr size_t kDateSeparatorSize = 2;
inline constexpr size_t kDatePictureSize = 49;
inline constexpr size_t kNumberSeparatorSize = 2;
inline constexpr size_t kCurrencySymbolSize = 8;

// Each out buffer must hold the size named.
void GetTimeSeparator(char* out);       // kTimeSeparatorSize
void GetAmText(char* out);              // kAmPmTextSize
void GetPmText(char* out);              // kAmPmTextSize
int GetClockSetting();                  // 0 12-hour clock, 1 24-hour clock
void GetDateSeparator(char* out);       // kDateSeparatorSize
void GetLongDateFormat(char* out);      // kDatePictureSize, e.g. "dddd, MMMM d, yyyy"
void GetShortDateFormat(char* out);     // kDatePictureSize, e.g. "M/d/yy"
void GetThousandSeparator(char* out);   // kNumberSeparatorSize
void GetDecimalSeparator(char* out);    // kNumberSeparatorSize
void GetCurrencySymbol(char* out);      // kCurrencySymbolSize
// 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
int GetCurrencyPosition();
int GetCurrencyDigits();
// The negative currency pattern number 0-15:
//   0 ($1.1)   1 -$1.1   2 $-1.1   3 $1.1-   4 (1.1$)   5 -1.1$   6 1.1-$   7 1.1$-
//   8 -1.1 $   9 -$ 1.1  10 1.1 $-  11 $ 1.1-  12 $ -1.1  13 1.1- $  14 ($ 1.1)  15 (1.1 $)
int GetNegativeCurrencyFormat();

// The letter that decides a date picture's order: after a leading weekday ("ddd",
// "dddd") or from a leading quote on, the first 'M', 'd' or 'y'; otherwise the
// picture's first character. '\0' for an empty picture.
char FirstDateFormatLetter(const char* picture);

// Orders: 0 month first, 1 day first, 2 year first.
// Returns the short-date order; the separator (kDateSeparatorSize) and the
// long-date order are given when their pointers are not null. Read once, then
// kept until ForgetRegionalSettings.
int GetDateFormatInfo(char* separator, int* longOrder);
// Returns 1 for a 24-hour clock. Separator kTimeSeparatorSize, AM and PM
// kAmPmTextSize; each may be null. Read once, then kept.
int GetTimeFormatInfo(char* separator, char* am, char* pm);
// Empties both caches, so the next use reads the settings again (after the
// system announced a change of its settings, or a test changed the locale).
void ForgetRegionalSettings();
