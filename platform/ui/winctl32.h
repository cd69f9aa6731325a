#pragma once
// The companion control library's text helpers: field tag lookup and the small
// character operations of the number fields. Texts are Windows-1252 bytes.
//
// A tag text is a run of tags separated by blanks, each an at sign, a key word in
// capitals and an optional argument in parentheses: "@LIMIT(30) @WQXLOOKUP(12,0)
// @HELP(Town or city)". A key word matches only as a whole tag (so "@DEC" does not
// find "@DECP") and never inside another tag's argument; an argument runs to the
// parenthesis that closes it (nested pairs included), or to the end of the text when
// none does.

#include <cstddef>
#include <string>
#include <string_view>

// Nonzero when `tag` (at sign included) occurs; its argument (empty without one) is
// copied into `argument`, at most argumentSize − 1 bytes and terminated. The buffer
// size is checked here: a long help text never runs past a small buffer.
int FindFieldTag(std::string_view tagText, std::string_view tag, char* argument, std::size_t argumentSize);
bool FindFieldTag(std::string_view tagText, std::string_view tag, std::string* argument = nullptr);

// Sets `tag`'s argument in the tag text, adding " @TAG(argument)" when the tag is
// not there; an empty argument writes the bare tag. The result is cut to 255 bytes.
std::string PutFieldTag(std::string_view tagText, std::string_view tag, std::string_view argument);
// The same into a terminated buffer of `size` bytes; false (buffer unchanged) when the
// result does not fit.
bool PutFieldTag(char* tagText, std::size_t size, std::string_view tag, std::string_view argument);

// Position of the first `c` in the text, −1 when there is none.
int FindChar(std::string_view text, char c);
// Removes every `c` from the terminated text in place; the new length.
int RemoveChar(char* text, char c);
std::string RemoveChar(std::string_view text, char c);
// Position of the first digit, −1 when there is none.
int FindFirstDigit(std::string_view text);
// Groups the digits left of the decimal character (or of the end) by three with
// `separator`, keeping a leading sign in front: "-1234567,5" → "-1.234.567,5".
std::string InsertGroupSeparators(std::string_view number, char separator, char decimal);
// In place in a terminated buffer of `size` bytes; false (unchanged) when it does not fit.
bool InsertGroupSeparators(char* number, std::size_t size, char separator, char decimal);
