/*
 * Reads separators, date pictures, the clock and currency patterns from the default QLocale and
 * delivers them as size-limited Windows-1252 texts or as numbers. Values that are not read
 * directly are derived by scanning a format picture or by formatting a sample amount. Throughout
 * the helpers an empty QString means that the locale gave no usable answer, and ReadSetting then
 * takes the text-store fallback. The single getters ask the locale on each call, while
 * GetDateFormatInfo and GetTimeFormatInfo keep their first answers until ForgetRegionalSettings.
 */
#include "core/locale_settings.h"

#include "core/text_store.h"
#include "platform/codepage/cp1252.h"

#include <QLocale>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

// The settings come from QLocale, which on this platform is the user's own choice
// (LANG, LC_ALL, LC_TIME ...): there is no separate per-user settings store to
// read over it.

namespace {

enum FallbackText {
  kCurrencySymbolText = 6069,
  kTimeSeparatorText = 6070,
  kAmText = 6071,
  kPmText = 6072,
  kClockSettingText = 6073,
  kDateSeparatorText = 6074,
  kThousandSeparatorText = 6076,
  kDecimalSeparatorText = 6077,
  kCurrencyPositionText = 6078,
  kCurrencyDigitsText = 6079,
  kNegativeCurrencyText = 6080,
  kLongDatePictureText = 5904,
  kShortDatePictureText = 5905,
};

// Plain space, no-break space, narrow no-break space (U+202F) and thin space (U+2009); locale data
// uses the last three in numbers and around currency symbols.
bool IsSpace(QChar c) {
  return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

// Code page 1252 has only the plain no-break space.
std::string ToAnsi(QString text) {
  text.replace(QChar(0x202F), QChar(0x00A0));
  text.replace(QChar(0x2009), QChar(0x00A0));
  return QStringToAnsi(text);
}

// The text-store fallback, overwritten by the locale's value when it has one, cut
// to size - 1 characters.
void ReadSetting(char* out, size_t size, int fallback, const QString& locale_value) {
  std::string value = locale_value.isEmpty() ? std::string(GetText(fallback)) : ToAnsi(locale_value);
  // The cut comes after the conversion, so it counts Windows-1252 bytes. size must be at least 1,
  // because size - 1 is unsigned and would wrap at 0. A size of 2 keeps one character, which is
  // why separators are single characters.
  if (value.size() > size - 1) value.resize(size - 1);
  std::memcpy(out, value.c_str(), value.size() + 1);
}

// size limits the text before it is converted: 5 keeps four characters, 2 keeps one digit. Text
// that does not begin with a number gives 0.
int ReadNumberSetting(size_t size, int fallback, const QString& locale_value) {
  char text[16];
  ReadSetting(text, std::min(size, sizeof text), fallback, locale_value);
  return std::atoi(text);
}

// The first character that is neither a letter nor inside a quoted literal and
// follows a field letter of the given set; empty when there is none.
QString SeparatorAfterField(const QString& format, const QString& field_letters) {
  // With the letters "hH", "HH:mm" gives ":". "HH 'h' mm" gives nothing, because blanks and the
  // quoted h are passed over, and the caller then falls back to the text store.
  bool quoted = false;
  bool seen_field = false;
  for (QChar c : format) {
    if (c == QLatin1Char('\'')) {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c.isLetter()) {
      if (field_letters.contains(c)) seen_field = true;
      continue;
    }
    if (seen_field && !IsSpace(c)) return QString(c);
  }
  return {};
}

// Quoted text is skipped so that an 'a' inside a literal word is not taken for the AM/PM field:
// "h:mm ap" answers true, "HH:mm 'a'" false.
bool HasAmPmField(const QString& format) {
  bool quoted = false;
  for (QChar c : format) {
    if (c == QLatin1Char('\'')) quoted = !quoted;
    else if (!quoted && (c == QLatin1Char('a') || c == QLatin1Char('A'))) return true;
  }
  return false;
}

// A currency text reduced to its shape: the symbol as '$', the amount as '1', the
// minus sign as '-', every kind of blank as ' '.
QString CurrencyShape(double value) {
  const QLocale locale;
  const QString symbol = locale.currencySymbol();
  QString text = locale.toCurrencyString(value);
  // Without a symbol in the text its position cannot be told; the empty shape matches no pattern,
  // so the fallback text decides.
  if (symbol.isEmpty() || !text.contains(symbol)) return {};
  text.replace(symbol, QStringLiteral("$"));
  // Some locales write the minus as U+2212, which would not match the patterns' plain '-'.
  text.replace(locale.negativeSign(), QStringLiteral("-"));
  // The amount runs from its first digit to its last; separators inside it belong
  // to it, a blank after it (which may be the group separator's character) not.
  const qsizetype first = text.indexOf(QRegularExpression(QStringLiteral("\\d")));
  const qsizetype last = text.lastIndexOf(QRegularExpression(QStringLiteral("\\d")));
  if (first < 0) return {};
  // "-1,00 €" has become "-1,00 $" by now. The digits from first to last, with the comma between
  // them, collapse into a single '1', giving "-1 $".
  QString shape;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (i == first) shape += QLatin1Char('1');
    if (i >= first && i <= last) continue;
    shape += IsSpace(text[i]) ? QChar(QLatin1Char(' ')) : text[i];
  }
  return shape;
}

// Returns the position number as text, or empty for any other layout, such as one with extra marks
// around the amount.
QString CurrencyPositionOfLocale() {
  const QString shape = CurrencyShape(1.0);
  if (shape == QLatin1String("$1")) return QStringLiteral("0");
  if (shape == QLatin1String("1$")) return QStringLiteral("1");
  if (shape == QLatin1String("$ 1")) return QStringLiteral("2");
  if (shape == QLatin1String("1 $")) return QStringLiteral("3");
  return {};
}

QString NegativeCurrencyOfLocale() {
  // The index is the pattern number returned, so the order must stay as it is: "-1 $" stands at
  // index 8 and gives "8".
  static const char* const kShapes[16] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)",  "-1$",
                                          "1-$",  "1$-",  "-1 $", "-$ 1", "1 $-",  "$ 1-",
                                          "$ -1", "1- $", "($ 1)", "(1 $)"};
  const QString shape = CurrencyShape(-1.0);
  for (int i = 0; i < 16; ++i) {
    if (shape == QLatin1String(kShapes[i])) return QString::number(i);
  }
  return {};
}

QString CurrencyDigitsOfLocale() {
  const QLocale locale;
  const QString text = locale.toCurrencyString(1.0);
  // Counts the digits that directly follow the last decimal point: "$1.00" gives 2. An amount
  // without a decimal point means 0 digits, not a missing setting.
  const int point = text.lastIndexOf(locale.decimalPoint());
  if (point < 0) return QStringLiteral("0");
  int digits = 0;
  for (int i = point + locale.decimalPoint().size(); i < text.size() && text[i].isDigit(); ++i) ++digits;
  return QString::number(digits);
}

// "dd.MM.yyyy" gives 1, "yyyy-MM-dd" gives 2 and "M/d/yy" gives 0. An empty picture, or one led by
// any other letter, also counts as month first.
int OrderOf(const char* picture) {
  switch (FirstDateFormatLetter(picture)) {
    case 'd': return 1;
    case 'y': return 2;
    default: return 0;
  }
}

struct DateCache {
  bool loaded = false;
  char separator[kDateSeparatorSize] = {};
  int short_order = 0;
  int long_order = 0;
};

struct TimeCache {
  bool loaded = false;
  char separator[kTimeSeparatorSize] = {};
  char am[kAmPmTextSize] = {};
  char pm[kAmPmTextSize] = {};
  int clock24 = 0;
};

DateCache g_date;
TimeCache g_time;

}  // namespace

void GetTimeSeparator(char* out) {
  ReadSetting(out, kTimeSeparatorSize, kTimeSeparatorText,
              SeparatorAfterField(QLocale().timeFormat(QLocale::ShortFormat), QStringLiteral("hH")));
}

void GetAmText(char* out) { ReadSetting(out, kAmPmTextSize, kAmText, QLocale().amText()); }

void GetPmText(char* out) { ReadSetting(out, kAmPmTextSize, kPmText, QLocale().pmText()); }

int GetClockSetting() {
  const QString format = QLocale().timeFormat(QLocale::ShortFormat);
  QString value;
  // An AM/PM field means a 12-hour clock. An empty format leaves value empty, so the fallback text
  // is used instead of guessing 24 hours.
  if (!format.isEmpty()) value = HasAmPmField(format) ? QStringLiteral("0") : QStringLiteral("1");
  return ReadNumberSetting(kClockSettingSize, kClockSettingText, value);
}

void GetDateSeparator(char* out) {
  ReadSetting(out, kDateSeparatorSize, kDateSeparatorText,
              SeparatorAfterField(QLocale().dateFormat(QLocale::ShortFormat), QStringLiteral("dMy")));
}

void GetLongDateFormat(char* out) {
  ReadSetting(out, kDatePictureSize, kLongDatePictureText, QLocale().dateFormat(QLocale::LongFormat));
}

void GetShortDateFormat(char* out) {
  ReadSetting(out, kDatePictureSize, kShortDatePictureText,
              QLocale().dateFormat(QLocale::ShortFormat));
}

void GetThousandSeparator(char* out) {
  ReadSetting(out, kNumberSeparatorSize, kThousandSeparatorText, QLocale().groupSeparator());
}

void GetDecimalSeparator(char* out) {
  ReadSetting(out, kNumberSeparatorSize, kDecimalSeparatorText, QLocale().decimalPoint());
}

void GetCurrencySymbol(char* out) {
  ReadSetting(out, kCurrencySymbolSize, kCurrencySymbolText, QLocale().currencySymbol());
}

int GetCurrencyPosition() {
  return ReadNumberSetting(5, kCurrencyPositionText, CurrencyPositionOfLocale());
}

int GetCurrencyDigits() { return ReadNumberSetting(2, kCurrencyDigitsText, CurrencyDigitsOfLocale()); }

int GetNegativeCurrencyFormat() {
  return ReadNumberSetting(5, kNegativeCurrencyText, NegativeCurrencyOfLocale());
}

char FirstDateFormatLetter(const char* picture) {
  if (picture == nullptr || *picture == '\0') return '\0';
  const char* p = picture;
  // Three or more d's are a weekday name and say nothing about the order, so they are skipped:
  // "dddd, MMMM d, yyyy" gives 'M'. One or two are the day number, so "dd.MM.yyyy" gives 'd' at
  // once.
  if (std::strncmp(p, "ddd", 3) == 0) {
    while (*p == 'd') ++p;
  } else if (*p != '\'') {
    // Returned even when it is not a date letter; OrderOf then answers 0.
    return *p;
  }
  for (; *p != '\0'; ++p) {
    if (*p == 'M' || *p == 'd' || *p == 'y') return *p;
  }
  return '\0';
}

int GetDateFormatInfo(char* separator, int* longOrder) {
  if (!g_date.loaded) {
    GetDateSeparator(g_date.separator);
    char picture[kDatePictureSize];
    GetShortDateFormat(picture);
    // Both pictures share one buffer, so the short order must be worked out before the long
    // picture overwrites it.
    g_date.short_order = OrderOf(picture);
    GetLongDateFormat(picture);
    g_date.long_order = OrderOf(picture);
    g_date.loaded = true;
  }
  // Copies the whole array, not just up to the NUL, so the caller's buffer must have the full size
  // even when the separator is empty.
  if (separator != nullptr) std::memcpy(separator, g_date.separator, kDateSeparatorSize);
  if (longOrder != nullptr) *longOrder = g_date.long_order;
  return g_date.short_order;
}

int GetTimeFormatInfo(char* separator, char* am, char* pm) {
  if (!g_time.loaded) {
    GetTimeSeparator(g_time.separator);
    GetAmText(g_time.am);
    GetPmText(g_time.pm);
    // Reduced to 0 or 1, because a fallback text could hold another number.
    g_time.clock24 = GetClockSetting() != 0 ? 1 : 0;
    g_time.loaded = true;
  }
  if (separator != nullptr) std::memcpy(separator, g_time.separator, kTimeSeparatorSize);
  if (am != nullptr) std::memcpy(am, g_time.am, kAmPmTextSize);
  if (pm != nullptr) std::memcpy(pm, g_time.pm, kAmPmTextSize);
  return g_time.clock24;
}

// Fresh objects have loaded false, which makes the next call read the locale again. Until this is
// called, the cached values can differ from what the single getters return after a locale change.
void ForgetRegionalSettings() {
  g_date = DateCache{};
  g_time = TimeCache{};
}
