#pragma once
// The dialable forms of a telephone number: the user's dialling prefix and suffix
// around it, and the forms that the long-distance prefix and the area codes make
// of it. The phone dialer offers them in its number list; a "Dial" command and
// the merge fields take the form the rules choose.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/user_file_record.h"

struct DialingRules {
  std::string prefix1, prefix2;  // the dialling prefixes
  std::string suffix1, suffix2;  // the dialling suffixes
  int prefixChoice = 0;          // 0 none, 1 the first, 2 the second
  int suffixChoice = 0;
  std::string areaCode;          // the user's own
  std::string secondAreaCode;    // dialled without the long-distance prefix
  std::string longDistancePrefix;
  // Dialled in place of a number's leading "+" (empty: the "+" stays).
  std::string internationalPrefix;
};

// The dialling fields of a UserRecord, each text read within its width.
DialingRules DialingRulesFromRecord(const UserFileRecord& record);
// The current user's (empty rules when the record cannot be read), with the
// international prefix of the location dialled from.
DialingRules CurrentDialingRules();
// The prefix of calls abroad at the location dialled from: the one set on the
// Dialing page (value "InternationalPrefix" of the telephony location's key),
// else the location's usual one: 011 where its country code is 1, 00 elsewhere.
// Setting "" or the usual prefix stores none, so that the prefix follows the
// location; false when it could not be stored.
std::string InternationalPrefix();
std::string StoredInternationalPrefix();
bool SetInternationalPrefix(const std::string& prefix);
// Where CurrentDialingRules comes from: by default the current user's record;
// tests hand in their own (null: the record again).
void SetDialingRulesSource(std::function<DialingRules()> source);

// Brackets become blanks and letters A to Y (Q excepted) the digits of a
// telephone keypad; Q, Z and everything else stay.
std::string ConvertPhoneLetters(std::string_view number);
// The number without an extension written after it ("604-555-0103 x 45",
// "ext. 45"): the extension is asked for once the call is answered, never
// dialled as digits. A number without one comes back as it is.
std::string WithoutExtension(std::string_view number);
// What of a number is dialled: its extension dropped, letters turned into
// digits, and a leading "+" replaced by the rules' international prefix;
// *international (when given) tells whether the number was written with "+",
// which no area code or long-distance prefix then changes.
std::string DialablePart(const DialingRules& rules, std::string_view number, bool* international = nullptr);
// Whether the first 79 digits of two texts differ.
bool DigitsDiffer(std::string_view a, std::string_view b);

// Appends the form with the chosen prefix and suffix (the suffix only while the
// text stays below 78 characters) and answers its index.
int AddDialableForm(std::vector<std::string>& list, const DialingRules& rules, std::string_view form);
// Appends the forms the long-distance prefix and area codes make of the number;
// answers the index of the form to dial (0 when none stands out).
int AddDialingRuleForms(std::vector<std::string>& list, const DialingRules& rules, std::string_view number);
// Appends the number when no entry equals it (letter case ignored).
void AddNumberIfMissing(std::vector<std::string>& list, std::string_view number);
// The number without the chosen prefix and suffix, trimmed.
std::string StripDialingAffixes(const DialingRules& rules, std::string_view number);

// The forms of a number as the current provider makes them and the one chosen:
// the platform telephony interface makes its own, the other providers use the
// letters and the dialling rules above.
struct DialableForms {
  std::vector<std::string> list;
  int selected = 0;
};
DialableForms MakeDialableForms(const DialingRules& rules, std::string_view number);

// Turns the number into its chosen dialable form (at most 39 characters) and,
// unless convertOnly is set, dials it on line 1. Returns 1.
int DialNumberText(std::string& number, bool convertOnly);
int DialNumberText(std::string& number, bool convertOnly, const DialingRules& rules);
