#pragma once
// The one sort order of every text that users see sorted or searched: each byte of
// code page 1252 maps to a value, and mapped values compare as SIGNED bytes, so
// mapped values 0x80 and above sort before all others. Case and accents fold, control
// characters, the underscore and most symbols become blanks, the backslash a slash.

#include <cstddef>
#include <cstdint>

class ResourceModule;

inline constexpr std::size_t kCollationTableSize = 256;

// The table the program carries itself. The data layer creates every data file with
// these bytes as its alternate collating sequence "UPPER".
const std::uint8_t* GetBuiltInCollationTable();

// The table in use: the built-in one, or the one a resource module replaced it with.
const std::uint8_t* GetCollationTable();

// Puts the given bytes in place of the table in use. Anything but exactly 256 bytes
// is refused (false) and the table stays as it is.
bool ReplaceCollationTable(const void* bytes, std::size_t size);

// Puts the built-in table back in use.
void RestoreBuiltInCollationTable();

// At start-up, after the text store is open: the resource "kvzSortTable" of type 300
// of the resource module replaces the built-in table when it holds 256 bytes.
// Without it the built-in table stays, silently. Returns whether it was replaced.
bool LoadCollationTable();
// The same from a module already loaded.
bool LoadCollationTableFrom(const ResourceModule& module);

// The resource that replaces the built-in table.
inline constexpr std::uint32_t kSortTableResourceType = 300;
inline constexpr const char* kSortTableResourceName = "kvzSortTable";

// The mapped value of one character, as the signed value comparisons use.
inline int CollateValue(char c)
{
    return static_cast<std::int8_t>(GetCollationTable()[static_cast<unsigned char>(c)]);
}

// -1, 0 or 1. The first differing mapped character decides; when one text ends
// first it sorts first. Null texts are not accepted.
int CollateCompare(const char* a, const char* b);

// -1, 0 or 1 over at most n positions. A text's NUL takes part as the value 0, so a
// prefix sorts after a longer text whose next character maps to 0x80 or above. The
// comparison ends equal after the position where a has its NUL.
int CollateCompareN(const char* a, const char* b, int n);

// -1, 0 or 1 for texts whose first byte is their length (0 to 255): the shorter
// length is compared, then the shorter text sorts first.
int CollateCompareCounted(const unsigned char* a, const unsigned char* b);

// Whether pattern occurs somewhere in text under the table (an empty pattern always
// occurs).
bool ContainsTextCollated(const char* pattern, const char* text);

// Replaces the last character by the lowest character code whose mapped value is the
// next higher one, so that every text beginning with the given text lies below the
// result. An empty text, or a last character without a higher neighbour, stays as
// it is.
void MakeNextKey(char* text);
