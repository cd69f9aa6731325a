#pragma once
// Texts put into web addresses.

#include <cstddef>
#include <string>
#include <string_view>

// Copies text for use in a web address. A blank, a double quote and a backslash
// become "%20"; ! # $ % & ' ( ) * + , - . / : ; < = > ? @ and _ become '%' and two
// hexadecimal digits (a to f in lower case); every other byte is copied. out holds
// size bytes, its NUL included: the copy stops before a character whose output
// does not fit, so an escape is never cut.
void UrlEncode(char* out, const char* text, size_t size);

// Copies text for a query value of a web address: every byte but an ASCII letter
// or digit becomes '%' and two hexadecimal digits (a to f in lower case), so that
// no character of the text can end the value or change the address. The copy
// holds at most limit characters and stops before an escape that does not fit
// whole.
std::string UrlEncodeFully(std::string_view text, size_t limit);
