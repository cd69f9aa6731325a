#pragma once
// The text test every Address Book search makes: a value against a from..to range
// or against a pattern, through the collation table (case and accents ignored).

#include <cstddef>
#include <string>

struct EntryRecord;

// 0 when the value meets the criterion, -1 when not. With a to text the value must
// lie in the range, otherwise it must match from as a pattern.
int MatchSearchText(const char* from, const char* to, const char* value);

// Without wildcards: not below from, and the first characters (as many as to has)
// not above to, so every value that begins with to is inside. With wildcards in
// either bound: MatchSearchRange. 0 or -1.
int MatchTextRange(const char* from, const char* to, const char* value);

// Without wildcards the value must begin with the pattern (an empty pattern matches
// everything); with them, MatchWildcard over the whole value ("*son" finds the
// values that end with "son", "*son*" those that hold it). 0 or -1.
int MatchSearchPattern(const char* pattern, const char* value);

// Keeps the decimal digits of the text, last first, and drops the rest: phone keys
// hold numbers this way, so a prefix test compares typed digits with the number's
// end. size is the text's buffer; the result is cut to fit it and to 255 digits.
void ReverseDigitsInPlace(char* text, int size);

// The text of a fixed field of the entry: a stored text fills its whole field when
// it is that long, so the copy stops at size bytes.
std::string EntryFieldText(const EntryRecord& entry, std::size_t offset, std::size_t size);

// Puts "*" before the text in a buffer of size bytes, so that a range compares the
// ends of the values (phone ranges); the end is cut where the buffer would overflow.
void PrefixStar(char* text, int size);
