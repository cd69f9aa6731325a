/*
 * Turns typed text into dates and times and steps dates by key. A text is first copied with its
 * letters in collated capitals; a leading month name or AM/PM word is taken out of the copy, and
 * the digits left are read in the order of the settings. Parts still negative after that are
 * missing and are filled from the caller's values or the clock. Results are written only once the
 * whole value has passed its range checks.
 */
#include "core/fields/date_text.h"

#include "core/collation.h"
#include "core/locale_settings.h"
#include "core/text_store.h"
#include "platform/ui/messages.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Shared by all date parsing, so an import that sets an order must put -1 back when it ends.
int g_orderOverride = -1;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The collation value of a byte when it is a letter, in capitals; 0 otherwise. The
// collation folds accents, so "É" reads as "E".
char CollatedLetter(char c) {
  const auto v = static_cast<char>(GetCollationTable()[static_cast<unsigned char>(c)]);
  if (v >= 'a' && v <= 'z') return static_cast<char>(v - 'a' + 'A');
  if (v >= 'A' && v <= 'Z') return v;
  return 0;
}

// Month names and AM/PM words go through the same folding as the typed text; otherwise accents or
// case would keep them from matching.
std::string CollatedWord(const char* text) {
  std::string word;
  for (const char* p = text; *p; ++p) {
    const char letter = CollatedLetter(*p);
    word += letter ? letter : *p;
  }
  return word;
}

// The working copy of a typed text: letters in collated capitals, everything else
// as typed.
struct TypedText {
  std::string text;
  bool hasLetter = false;
  bool hasLetterOrDigit = false;
  std::size_t firstLetter = std::string::npos;

  explicit TypedText(const char* typed) : text(typed ? typed : "") {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char letter = CollatedLetter(text[i]);
      if (letter) {
        text[i] = letter;
        if (!hasLetter) firstLetter = i;
        hasLetter = true;
      }
      if (letter || IsDigit(text[i])) hasLetterOrDigit = true;
    }
  }

  // Takes the run of letters from the first one out of the text (blanking it).
  std::string TakeFirstWord() {
    // Blanks keep the digits on either side apart. Without a letter `firstLetter` is npos, the
    // loop does not run and the word is empty.
    std::string word;
    for (std::size_t i = firstLetter; i < text.size() && CollatedLetter(text[i]); ++i) {
      word += text[i];
      text[i] = ' ';
    }
    return word;
  }

  bool HasLetterLeft() const {
    return std::any_of(text.begin(), text.end(), [](char c) { return CollatedLetter(c) != 0; });
  }
};

bool IsBeginningOf(const std::string& word, const std::string& name) {
  return !word.empty() && word.size() <= name.size() && name.compare(0, word.size(), word) == 0;
}

// 1 to 12 for the first month name that `word` begins, 0 for none.
int MonthOfWord(const std::string& word) {
  // The earliest month wins when several fit: with English names "Ma" gives 3, not 5.
  for (int month = 1; month <= 12; ++month) {
    if (IsBeginningOf(word, CollatedWord(GetText(32813 + month)))) return month;
  }
  return 0;
}

}  // namespace

void SetDateOrderOverride(int order) { g_orderOverride = order >= 0 && order <= 2 ? order : -1; }

int GetDateOrderOverride() { return g_orderOverride; }

int ParseDateTextEx(const char* typed, int* year, int* month, int* day) {
  int longOrder = 0;
  int order = GetDateFormatInfo(nullptr, &longOrder);
  if (g_orderOverride >= 0) order = g_orderOverride;
  const CalendarDate today = GetTodayDate();

  TypedText t(typed);
  int y = -1, m = -1, d = -1;
  if (t.text.empty()) {
    y = today.year;
    m = today.month;
    d = today.day;
  } else {
    if (!t.hasLetterOrDigit) return -1;
    bool named = false;
    if (t.hasLetter) {
      m = MonthOfWord(t.TakeFirstWord());
      // A second word makes the text no date. `hasLetter` still describes the text as typed, so
      // the rest is scanned again.
      if (m == 0 || t.HasLetterLeft()) return -1;
      named = true;
      // An import's numeric order does not decide texts with month names.
      order = longOrder;
    }
    const char* p = t.text.c_str();
    auto next = [&p](int digits) { return ReadDigitRun(&p, digits); };
    switch (order) {
      case 1:
        d = next(2);
        if (!named) m = next(2);
        y = next(4);
        break;
      case 2:
        y = next(4);
        if (!named) m = next(2);
        d = next(2);
        // Year first, but parts are missing: a lone "15" was read as the year and is really the
        // day; "3/15" was read as year 3, month 15 and becomes month 3, day 15.
        if (d < 0 && !named) {
          if (m < 0 && y >= 0) {
            d = y;
            y = -1;
          } else if (m >= 0 && y >= 0) {
            d = m;
            m = y;
            y = -1;
          }
        }
        break;
      default:
        if (!named) m = next(2);
        d = next(2);
        y = next(4);
        // A lone number lands in the month here, so "15" is moved to the day and the month is left
        // to its default.
        if (d < 0 && y < 0 && !named && m >= 0) {
          d = m;
          m = -1;
        }
        break;
    }
    // 79 becomes 2079 and 80 becomes 1980.
    if (y >= 0 && y < 100) y += y < 80 ? 2000 : 1900;
  }
  // The year and month must be settled before the day, because the default day is checked against
  // that month's length.
  if (y < 0) y = *year >= 0 && *year <= 9999 ? *year : today.year;
  if (m < 0) m = *month >= 1 && *month <= 12 ? *month : today.month;
  if (d < 0) d = *day >= 1 && *day <= DaysInMonth(m, y) ? *day : today.day;
  if (m < 1 || m > 12 || y < 0 || d < 1 || d > DaysInMonth(m, y)) return -1;
  *year = y;
  *month = m;
  *day = d;
  return 0;
}

int ParseDateText(const char* text, int* year, int* month, int* day) {
  if (text == nullptr || *text == '\0') return 0;
  return ParseDateTextEx(text, year, month, day);
}

int ValidateDateValue(CalendarDate* date, const char* text, int mode) {
  if (mode == 1) {
    // The year matters only for the length of February.
    const int year = date->year < 1 ? GetTodayDate().year : date->year;
    return date->month >= 1 && date->month <= 12 && date->day >= 1 &&
                   date->day <= DaysInMonth(date->month, year)
               ? 1
               : 0;
  }
  if (text == nullptr || *text == '\0') {
    *date = CalendarDate{0, 0, 0};
    return 1;
  }
  return ParseDateText(text, &date->year, &date->month, &date->day) == 0 ? 1 : 0;
}

bool StepDateByKey(CalendarDate* date, int key, bool ctrlDown) {
  switch (key) {
    case VK_PRIOR:
    case VK_NEXT: {
      const int step = key == VK_NEXT ? 1 : -1;
      if (ctrlDown) {
        date->year += step;
      } else {
        date->month += step;
        if (date->month > 12) {
          date->month = 1;
          ++date->year;
        } else if (date->month < 1) {
          date->month = 12;
          --date->year;
        }
      }
      date->year = std::clamp(date->year, 1, 9999);
      // Needs the final month and year: Page Down from 31 January 2023 gives 28 February, and
      // Ctrl+Page Down from 29 February 2024 gives 28 February 2025.
      date->day = std::min(date->day, DaysInMonth(date->month, date->year));
      return true;
    }
    case VK_UP: AddDaysToCalendarDate(date, -1); return true;
    case VK_DOWN: AddDaysToCalendarDate(date, 1); return true;
    default: return false;
  }
}

int ParseTimeText(const char* typed, int* hour, int* minute, int* second) {
  char am[kAmPmTextSize] = {};
  char pm[kAmPmTextSize] = {};
  GetTimeFormatInfo(nullptr, am, pm);
  TypedText t(typed);
  int h = -1, m = -1, s = -1;
  bool isAm = false, isPm = false;
  if (!t.text.empty()) {
    if (!t.hasLetterOrDigit) return -1;
    if (t.hasLetter) {
      const std::string word = t.TakeFirstWord();
      // If the word begins both markers, AM wins. Unlike in dates, letters after the first word
      // are not refused.
      isAm = IsBeginningOf(word, CollatedWord(am));
      isPm = !isAm && IsBeginningOf(word, CollatedWord(pm));
      if (!isAm && !isPm) return -1;
    }
    const char* p = t.text.c_str();
    h = ReadDigitRun(&p, 2);
    m = ReadDigitRun(&p, 2);
    s = ReadDigitRun(&p, 2);
  }
  if (h < 0) h = *hour >= 0 && *hour <= 23 ? *hour : GetCurrentClockTime().hour;
  if (m < 0) m = 0;
  if (s < 0) s = 0;
  // 12 AM is hour 0 and 12 PM stays 12; 3 PM becomes 15. An hour above 12 with PM is kept as
  // typed.
  if (isAm && h == 12) h = 0;
  if (isPm && h < 12) h += 12;
  if (h > 23 || m > 59 || s > 59) return -1;
  *hour = h;
  *minute = m;
  *second = s;
  return 0;
}
