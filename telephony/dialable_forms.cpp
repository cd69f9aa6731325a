/*
 * Turns a telephone number into the list of forms it can be dialled in, and chooses one.
 * DialNumberText leads the way: it takes the rules, has MakeDialableForms build the list, then
 * dials the chosen form or only hands it back. Under TAPI the platform's forms are used; otherwise
 * DialablePart cleans the number, AddDialableForm puts it first and AddDialingRuleForms adds the
 * variants. The choice travels as an index into that list, so the order in which forms are added
 * matters.
 */
#include "telephony/dialable_forms.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "data/file_table.h"
#include "data/id_counter.h"
#include "telephony/tapi_provider.h"
#include "telephony/telephony_providers.h"

namespace {

constexpr std::size_t kMaxDigitsCompared = 79;
constexpr std::size_t kFormLimit = 78;
constexpr std::size_t kDialledNumberSize = 39;
constexpr std::size_t kRuleCountDigits = 9;

std::string Text(const UserFileRecord& record, std::size_t offset, std::size_t width) {
  const char* start = reinterpret_cast<const char*>(record.bytes + offset);
  return std::string(start, strnlen(start, width));
}

// Copying the bytes allows any alignment. The value is a signed 16-bit number.
int Word(const UserFileRecord& record, std::size_t offset) {
  std::int16_t value;
  std::memcpy(&value, record.bytes + offset, sizeof value);
  return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t DigitCount(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += IsDigit(c);
  return n;
}

std::string Digits(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (IsDigit(c) && digits.size() < kMaxDigitsCompared) digits += c;
  return digits;
}

// An empty start answers false, so an area code that is not set matches no number.
bool StartsWith(std::string_view text, std::string_view start) {
  return !start.empty() && text.substr(0, start.size()) == start;
}

// R after a leading code and any non-digits that follow it.
std::string AfterCode(std::string_view r, std::size_t codeLength) {
  // "212-555-1234" with a code length of 3 gives "555-1234".
  std::size_t i = codeLength;
  while (i < r.size() && !IsDigit(r[i])) ++i;
  return std::string(r.substr(i));
}

std::string Trim(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

// Any choice other than 1 or 2 means none. The empty string is static because a reference to it is
// returned.
const std::string& ChosenPrefix(const DialingRules& rules) {
  static const std::string none;
  return rules.prefixChoice == 1 ? rules.prefix1 : rules.prefixChoice == 2 ? rules.prefix2 : none;
}

const std::string& ChosenSuffix(const DialingRules& rules) {
  static const std::string none;
  return rules.suffixChoice == 1 ? rules.suffix1 : rules.suffixChoice == 2 ? rules.suffix2 : none;
}

}  // namespace

// Reads fixed places in the user record: four texts of 40 bytes from 38 to 197, the two choices at
// 198 and 200, and three codes of 6 bytes from 1072. The international prefix is not among them;
// CurrentDialingRules adds it.
DialingRules DialingRulesFromRecord(const UserFileRecord& record) {
  DialingRules rules;
  rules.prefix1 = Text(record, 38, 40);
  rules.prefix2 = Text(record, 78, 40);
  rules.suffix1 = Text(record, 118, 40);
  rules.suffix2 = Text(record, 158, 40);
  rules.prefixChoice = Word(record, 198);
  rules.suffixChoice = Word(record, 200);
  rules.areaCode = Text(record, 1072, 6);
  rules.secondAreaCode = Text(record, 1078, 6);
  rules.longDistancePrefix = Text(record, 1084, 6);
  return rules;
}

namespace {
std::function<DialingRules()> rulesSource;
}  // namespace

// Once set, the source replaces the user record entirely, including the international prefix. An
// empty function brings the record back.
void SetDialingRulesSource(std::function<DialingRules()> source) { rulesSource = std::move(source); }

DialingRules CurrentDialingRules() {
  if (rulesSource) return rulesSource();
  UserFileRecord record{};
  if (GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, 0, &record) != 0) return {};
  DialingRules rules = DialingRulesFromRecord(record);
  rules.internationalPrefix = InternationalPrefix();
  return rules;
}

std::string StoredInternationalPrefix() { return Trim(ReadLocationInternationalPrefix()); }

namespace {
std::string UsualInternationalPrefix() { return ReadTapiLocation().countryCode == 1 ? "011" : "00"; }
}  // namespace

std::string InternationalPrefix() {
  const std::string stored = StoredInternationalPrefix();
  return stored.empty() ? UsualInternationalPrefix() : stored;
}

bool SetInternationalPrefix(const std::string& prefix) {
  // With country code 1, " 011 " is trimmed to "011", equals the usual prefix and is stored as
  // empty. InternationalPrefix then works it out on each call.
  std::string kept = Trim(prefix);
  // The location's usual prefix is not stored: it follows the location.
  if (kept == UsualInternationalPrefix()) kept.clear();
  return WriteLocationInternationalPrefix(kept);
}

// Cuts a trailing extension: "555-1234 ext. 12" becomes "555-1234". The scan starts at the second
// character, and a number without a recognised extension comes back unchanged.
std::string WithoutExtension(std::string_view number) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  for (std::size_t at = 1; at < number.size(); ++at) {
    // A marker counts only after some digit and not directly after a letter. Otherwise the X in
    // "555-FLEX12" would be taken for an extension and the number cut short.
    if (letter(number[at - 1]) || DigitCount(number.substr(0, at)) == 0) continue;
    // The longest marker that stands here, letter case ignored.
    std::size_t length = 0;
    // Longer markers must come first: if "ext" were tried before "extension", the remaining
    // "ension" would not be digits and the extension would stay.
    for (std::string_view marker : {"extension", "ext.", "ext", "x"}) {
      if (number.size() - at < marker.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < marker.size() && same; ++k) same = lower(number[at + k]) == marker[k];
      if (same) {
        length = marker.size();
        break;
      }
    }
    if (length == 0) continue;
    // Only digits (and blanks, a colon or a point before them) may follow.
    std::size_t rest = at + length;
    while (rest < number.size() && (number[rest] == ' ' || number[rest] == '.' || number[rest] == ':')) ++rest;
    if (rest == number.size()) continue;
    // Other text after the marker keeps the number whole, as in "555 x12 or 13".
    bool digits = true;
    for (std::size_t k = rest; k < number.size() && digits; ++k) digits = IsDigit(number[k]) || number[k] == ' ';
    if (!digits) continue;
    std::string kept(number.substr(0, at));
    while (!kept.empty() && (kept.back() == ' ' || kept.back() == ',' || kept.back() == '-')) kept.pop_back();
    return kept;
  }
  return std::string(number);
}

std::string DialablePart(const DialingRules& rules, std::string_view number, bool* international) {
  // The extension must go before the letters are converted, since "ext" would otherwise become the
  // digits 398.
  std::string dialable = ConvertPhoneLetters(WithoutExtension(number));
  const std::size_t first = dialable.find_first_not_of(' ');
  const bool abroad = first != std::string::npos && dialable[first] == '+';
  if (international) *international = abroad;
  // "+44 20 555" with the prefix "011" becomes "011 44 20 555". Without a prefix the plus sign
  // stays, but the number is still reported as international.
  if (abroad && !rules.internationalPrefix.empty())
    dialable = rules.internationalPrefix + " " + Trim(std::string_view(dialable).substr(first + 1));
  return dialable;
}

std::string ConvertPhoneLetters(std::string_view number) {
  // Indexed by the letter's distance from A, so "800-FLY" becomes "800-359". Q holds a place only
  // to keep the later letters aligned; Q and Z are left as they are.
  static constexpr char kKeypad[] = "2223334445556667Q77888999";
  std::string out(number);
  for (char& c : out) {
    if (c == '(' || c == ')' || c == '[' || c == ']') {
      c = ' ';
      continue;
    }
    int upper = std::toupper(static_cast<unsigned char>(c));
    if (upper >= 'A' && upper <= 'Y' && upper != 'Q' && std::isalpha(static_cast<unsigned char>(c)))
      c = kKeypad[upper - 'A'];
  }
  return out;
}

bool DigitsDiffer(std::string_view a, std::string_view b) { return Digits(a) != Digits(b); }

// Puts the chosen prefix and suffix around the form and returns its index in the list, which
// callers use as the selection.
int AddDialableForm(std::vector<std::string>& list, const DialingRules& rules, std::string_view form) {
  std::string text;
  if (rules.prefixChoice == 1 || rules.prefixChoice == 2) text = ChosenPrefix(rules) + " ";
  text += form;
  const std::string& suffix = ChosenSuffix(rules);
  // A suffix that does not fit is left out whole, not cut: 70 characters plus 7 pass and give 78
  // with the blank, while 70 plus 8 go without it.
  if ((rules.suffixChoice == 1 || rules.suffixChoice == 2) && text.size() + suffix.size() < kFormLimit)
    text += " " + suffix;
  list.push_back(std::move(text));
  return static_cast<int>(list.size()) - 1;
}

int AddDialingRuleForms(std::vector<std::string>& list, const DialingRules& rules, std::string_view n) {
  const std::string& ld = rules.longDistancePrefix;
  const std::string& ac = rules.areaCode;
  const std::string& ac2 = rules.secondAreaCode;
  auto add = [&](const std::string& form) { return AddDialableForm(list, rules, form); };

  // Splits the number at its first digit from 2 to 9: "1 212 555 1234" gives p "1" and r "212 555
  // 1234".
  std::size_t firstSignificant = 0;
  while (firstSignificant < n.size() && !(n[firstSignificant] >= '2' && n[firstSignificant] <= '9'))
    ++firstSignificant;
  std::string p(n.substr(0, firstSignificant));
  while (!p.empty() && p.back() == ' ') p.pop_back();
  std::string r(n.substr(firstSignificant));

  int longDistanceIndex = -1, localIndex = -1, areaIndex = -1;
  // At least 9 digits count as a number with its area code. "415 555 1234" with the long-distance
  // prefix "1" adds "1 415 555 1234", which is chosen if no local or area form follows.
  if (DigitCount(r) >= kRuleCountDigits && !ld.empty() && DigitsDiffer(p, ld)) {
    int index = add(ld + " " + r);
    if (p.empty()) longDistanceIndex = index;
  }
  // Must come after the test above, which depends on whether the number itself had a prefix.
  if (p.empty() && !ld.empty()) p = ld + " ";
  if (n != r) add(r);
  if (DigitCount(r) < kRuleCountDigits) {
    if (!ld.empty() && DigitsDiffer(ld, p)) {
      localIndex = add(ld + " " + r);
      if (!ac.empty()) localIndex = add(ld + " " + ac + " " + r);
    }
    if (!p.empty()) localIndex = add(p + r);
    if (!ac.empty()) localIndex = add(p + ac + " " + r);
  }
  if (!ac.empty() && StartsWith(r, ac)) {
    std::string r1 = AfterCode(r, ac.size());
    if (!p.empty()) areaIndex = add(p + r1);
    areaIndex = add(r1);
  }
  // The comparison with the first area code keeps the same forms from being added twice.
  if (!ac2.empty() && ac2 != ac && StartsWith(r, ac2)) {
    std::string r1 = AfterCode(r, ac2.size());
    if (!p.empty()) localIndex = add(p + r1);
    localIndex = add(r1);
  }
  if (longDistanceIndex >= 0 && localIndex < 0 && areaIndex < 0) return longDistanceIndex;
  // With prefix "1" and area code "212", "555 1234" becomes "1 212 555 1234" when the second area
  // code differs or is empty. When both codes are equal only the area forms count; there are none
  // here, so index 0, the plain form, is chosen.
  int chosen = ac2 != ac ? localIndex : areaIndex;
  return chosen < 0 ? 0 : chosen;
}

void AddNumberIfMissing(std::vector<std::string>& list, std::string_view number) {
  std::string text(number);
  for (const std::string& entry : list)
    if (strcasecmp(entry.c_str(), text.c_str()) == 0) return;
  list.push_back(std::move(text));
}

// Undoes AddDialableForm: with prefix "9" and suffix "#", "9 555 1234 #" gives "555 1234". The
// suffix is sought in what the prefix left, so the two cannot overlap.
std::string StripDialingAffixes(const DialingRules& rules, std::string_view number) {
  std::string_view rest = number;
  const std::string& prefix = ChosenPrefix(rules);
  const std::string& suffix = ChosenSuffix(rules);
  if (!prefix.empty() && rest.substr(0, prefix.size()) == prefix) rest.remove_prefix(prefix.size());
  if (!suffix.empty() && rest.size() >= suffix.size() && rest.substr(rest.size() - suffix.size()) == suffix)
    rest.remove_suffix(suffix.size());
  return Trim(rest);
}

DialableForms MakeDialableForms(const DialingRules& rules, std::string_view number) {
  DialableForms forms;
  if (CurrentTelephonyProvider == kTapiProvider) {
    // The platform interface fills a list of its own; the plain number is always
    // among the forms offered.
    forms.selected = AddDialableNumbers(forms.list, std::string(number).c_str());
    AddNumberIfMissing(forms.list, number);
  } else {
    bool international = false;
    const std::string dialable = DialablePart(rules, number, &international);
    // This form must be the first in the list, because index 0 from AddDialingRuleForms stands for
    // it. An international number uses it directly, without the area code variants.
    AddDialableForm(forms.list, rules, dialable);
    forms.selected = international ? 0 : AddDialingRuleForms(forms.list, rules, dialable);
  }
  if (forms.selected < 0 || forms.selected >= static_cast<int>(forms.list.size())) forms.selected = 0;
  return forms;
}

// Under TAPI the call is begun before the forms are made, and ended again when only converting;
// when dialling it stays open. The caller's number is replaced by the chosen form, cut to 39
// characters.
int DialNumberText(std::string& number, bool convertOnly, const DialingRules& rules) {
  bool tapi = CurrentTelephonyProvider == kTapiProvider;
  if (tapi) BeginTelephonyCall();
  DialableForms forms = MakeDialableForms(rules, number);
  if (tapi && convertOnly) EndTelephonyCall();
  number = forms.list.empty() ? std::string() : forms.list[forms.selected].substr(0, kDialledNumberSize);
  if (!convertOnly) DialTelephonyNumber(1, number.c_str());
  return 1;
}

int DialNumberText(std::string& number, bool convertOnly) {
  return DialNumberText(number, convertOnly, CurrentDialingRules());
}
