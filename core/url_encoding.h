#pragma once
// Texts put into web addresses.

#include <cstddef>

// Copies text for use in a web address. A blank, a double quote and a backslash
// become "%20"; ! # $ % & ' ( ) * + , - . / : ; < = > ? @ and _ become '%' and two
// hexadecimal digits (a to f in lower case); every other byte is copied. out holds
// size bytes, its NUL included: the copy stops before a character whose output
// does not fit, so an escape is never cut.
void UrlEncode(char* out, const char* text, size_t size);
