/*
 * Tests record text against search bounds or patterns through the collation functions, and
 * rewrites phone texts in place for such tests. MatchSearchText chooses the range test when there
 * is a to text and the pattern test when it is empty; both pass texts with wildcards on to the
 * search pattern functions.
 */
#include "addressbook/search/search_text.h"

#include "core/collation.h"
#include "core/search_patterns.h"
#include "data/entry_record.h"

#include <algorithm>
#include <cstring>

std::string EntryFieldText(const EntryRecord& entry, std::size_t offset, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(&entry) + offset;
    return FieldText(text, size);
}

int MatchSearchText(const char* from, const char* to, const char* value)
{
    return *to != '\0' ? MatchTextRange(from, to, value) : MatchSearchPattern(from, value);
}

int MatchTextRange(const char* from, const char* to, const char* value)
{
    if (ContainsWildcard(from) || ContainsWildcard(to))
        return MatchSearchRange(from, to, value) == 0 ? 0 : -1;
    if (CollateCompare(value, from) < 0)
        return -1;
    return CollateCompareN(value, to, static_cast<int>(std::strlen(to))) <= 0 ? 0 : -1;
}

int MatchSearchPattern(const char* pattern, const char* value)
{
    if (ContainsWildcard(pattern))
        return MatchWildcard(pattern, value) ? 0 : -1;
    return CollateCompareN(pattern, value, static_cast<int>(std::strlen(pattern))) == 0 ? 0 : -1;
}

void ReverseDigitsInPlace(char* text, int size)
{
    if (size <= 0)
        return;
    char reversed[256];
    ReverseDigits(text, reversed, static_cast<std::size_t>(std::min(size, 256)));
    std::strcpy(text, reversed);
}

void PrefixStar(char* text, int size)
{
    if (size < 2)
        return;
    const std::size_t room = static_cast<std::size_t>(size);
    // Leaves room for the star and the terminator: with size 8 and "1234567", six characters are
    // kept and the result "*123456" fills the buffer exactly.
    const std::size_t kept = std::min(strnlen(text, room - 1), room - 2);
    std::memmove(text + 1, text, kept);
    text[0] = '*';
    text[kept + 1] = '\0';
}
