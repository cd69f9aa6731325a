#pragma once
// Patterns and ranges typed into the search dialogs. '*' ends the compared part
// (anything may follow), '?' stands for exactly one character, 0xAE for one
// character or nothing at the end of the value. Every other character compares
// through the collation table, so case and accents are ignored as in sorted lists.

#include <cstddef>

inline constexpr char kWildcardOneOrEnd = '\xAE';

// 1 when text matches pattern, 0 when not. A pattern that starts with '*' matches
// when the rest of the pattern matches the text from some position on, so "*ab?d"
// finds "xxabcd" but not "xxabc".
int MatchWildcard(const char* pattern, const char* text);

// 1 when the text holds '*' or '?'. Characters count by their low seven bits, so
// 0xAA and 0xBF make a text a pattern too.
int ContainsWildcard(const char* text);

// 0 when value lies in the range from..to, 1 when it does not. An empty to is open
// upwards. Only as many characters as to has are compared with it (B..D holds
// "DA"); the first differing character decides against either bound. A from that
// starts with '*' compares the end of the value with the rest of from (and with to
// after its own leading '*').
int MatchSearchRange(const char* from, const char* to, const char* value);

// What the checks below find wrong with a range entry: 0 nothing, the number of
// the message that explains the fault, or kRangeRefusedSilently.
inline constexpr int kRangeRefusedSilently = -1;
int CheckSearchRange(const char* from, const char* to, int width);
int CheckWildcardPair(const char* from, const char* to, int width);

// The checks when a search dialog is accepted: 1 when the entry may be used, 0
// after the message that says why not (no message when the entry is the lookup
// list's "edit the list" choice picked into the field).
int ValidateSearchRange(const char* from, const char* to, int width);
int ValidateWildcardPair(const char* from, const char* to, int width);

// Message numbers of the range checks.
inline constexpr int kMsgRangeWithoutFrom = 32846;
inline constexpr int kMsgStarInsideFrom = 32855;
inline constexpr int kMsgQuestionMarkInOneBound = 32857;
inline constexpr int kMsgQuestionMarksMisaligned = 32858;
inline constexpr int kMsgFromAboveTo = 32876;
inline constexpr int kMsgStarNotLast = 32883;
// The lookup lists' first entry, which opens the table-values editor.
inline constexpr int kTextEditListEntry = 5943;
