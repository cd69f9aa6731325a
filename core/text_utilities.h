#pragma once
// Small text operations on NUL-ended Windows-1252 texts.

#include <cstddef>
#include <string>

// First occurrence of pattern in text, case-sensitive; null when there is none. An
// empty pattern is found at the start.
const char* FindSubstring(const char* text, const char* pattern);
char* FindSubstring(char* text, const char* pattern);

// Copies from into to as one line: every character below 0x20 becomes a blank, and
// a CR directly followed by LF becomes one blank. to must hold strlen(from) + 1.
void CopySingleLine(char* to, const char* from);
// The same, appended at the end of to.
void AppendSingleLine(char* to, const char* from);
// Appends at most n characters of from.
void AppendTextN(char* to, const char* from, size_t n);

// Splits a text at one delimiter character (the first of delimiters): the first
// call passes the text, later calls null. Unlike the C library's splitter, empty
// tokens between adjacent delimiters are returned. The delimiter found is replaced
// by NUL. Null when the rest of the text is empty. One text at a time.
char* SplitNextToken(char* text, const char* delimiters);

// Copies text doubling every '&' so it shows literally in menus and labels. out
// holds size bytes, its NUL included; copying stops before a character (or a
// doubled '&') that does not fit.
void DoubleAmpersands(const char* text, char* out, size_t size);

// A menu label built from an entry or item name: a name shorter than 28
// characters whole, a longer one cut to 27 and followed by text 5674; then every
// '&' doubled, at most 49 characters.
std::string ShortenMenuName(const std::string& name);
