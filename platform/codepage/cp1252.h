#pragma once
// Texts in data files, resource modules and message files are Windows-1252 bytes.
// They are converted only at the edge to the screen, the registry and the file system.

#include <QString>
#include <string>
#include <string_view>

// Every byte maps to a character; the five bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, so that a
// round trip through QString keeps every byte.
QString AnsiToQString(std::string_view bytes);

// Characters outside Windows-1252 become '?'.
std::string QStringToAnsi(const QString& text);

// Text taken in from outside (a UTF-8 file): a character Windows-1252 lacks becomes
// the letter it is built on when that one has a byte ('\u0151' becomes 'o'), else
// '?'; each such character is added to *missing (when given) unless it is there.
std::string QStringToAnsiNearest(const QString& text, std::u32string* missing);
