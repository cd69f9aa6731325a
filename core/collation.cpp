#include "core/collation.h"

#include <algorithm>
#include <cstring>

namespace {

// Laid out for code page 1252. Rows of sixteen codes; the comment names the row.
constexpr std::uint8_t kBuiltInTable[kCollationTableSize] = {
    0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 00
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 10
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,  // 20
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,  // 30
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,  // 40
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x2F, 0x5D, 0x5E, 0x20,  // 50
    0x60, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,  // 60
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x7B, 0x7C, 0x7D, 0x7E, 0x20,  // 70
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 80
    0x20, 0x60, 0x60, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 90
    0x20, 0x21, 0x20, 0x20, 0x20, 0x20, 0x7C, 0x20, 0x20, 0xA9, 0x41, 0x22, 0xAC, 0xAD, 0xAE, 0xAF,  // A0
    0xB0, 0xB1, 0x32, 0x33, 0x60, 0x55, 0x20, 0xB7, 0xB8, 0x31, 0xBA, 0x22, 0xBC, 0xBD, 0xBE, 0x3F,  // B0
    0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x43, 0x45, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,  // C0
    0x44, 0x4E, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x58, 0x4F, 0x55, 0x55, 0x55, 0x55, 0x59, 0xDE, 0x42,  // D0
    0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x43, 0x45, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,  // E0
    0x44, 0x4E, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0xF7, 0x4F, 0x55, 0x55, 0x55, 0x55, 0x59, 0xFE, 0x59,  // F0
};

std::uint8_t g_table[kCollationTableSize] = {};
bool g_tableSet = false;

const std::uint8_t* Table()
{
    if (!g_tableSet) {
        std::memcpy(g_table, kBuiltInTable, kCollationTableSize);
        g_tableSet = true;
    }
    return g_table;
}

int Sign(int difference)
{
    return (difference > 0) - (difference < 0);
}

}  // namespace

const std::uint8_t* GetBuiltInCollationTable()
{
    return kBuiltInTable;
}

const std::uint8_t* GetCollationTable()
{
    return Table();
}

bool ReplaceCollationTable(const void* bytes, std::size_t size)
{
    if (bytes == nullptr || size != kCollationTableSize)
        return false;
    std::memcpy(g_table, bytes, kCollationTableSize);
    g_tableSet = true;
    return true;
}

void RestoreBuiltInCollationTable()
{
    std::memcpy(g_table, kBuiltInTable, kCollationTableSize);
    g_tableSet = true;
}

// The compares below run inside every sort and search: they read the table once,
// and equal bytes, which map to equal values, skip the lookup.
namespace {

int Mapped(const std::uint8_t* table, char c)
{
    return static_cast<std::int8_t>(table[static_cast<unsigned char>(c)]);
}

}  // namespace

int CollateCompare(const char* a, const char* b)
{
    const std::uint8_t* table = Table();
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (*a == *b)
            continue;
        int difference = Mapped(table, *a) - Mapped(table, *b);
        if (difference != 0)
            return Sign(difference);
    }
    if (*a == '\0')
        return *b == '\0' ? 0 : -1;
    return 1;
}

int CollateCompareN(const char* a, const char* b, int n)
{
    const std::uint8_t* table = Table();
    for (int i = 0; i < n; ++i) {
        int difference = a[i] == b[i] ? 0 : Mapped(table, a[i]) - Mapped(table, b[i]);
        if (difference != 0)
            return Sign(difference);
        // Equal values here with a at its end mean b has ended too, or b's
        // character maps to 0 like a NUL does: nothing behind may be read.
        if (a[i] == '\0' || b[i] == '\0')
            return 0;
    }
    return 0;
}

int CollateCompareCounted(const unsigned char* a, const unsigned char* b)
{
    int lengthA = a[0];
    int lengthB = b[0];
    int shorter = std::min(lengthA, lengthB);
    const std::uint8_t* table = Table();
    for (int i = 1; i <= shorter; ++i) {
        if (a[i] == b[i])
            continue;
        int difference = Mapped(table, static_cast<char>(a[i])) - Mapped(table, static_cast<char>(b[i]));
        if (difference != 0)
            return Sign(difference);
    }
    return Sign(lengthA - lengthB);
}

bool ContainsTextCollated(const char* pattern, const char* text)
{
    std::size_t patternLength = std::strlen(pattern);
    std::size_t textLength = std::strlen(text);
    if (patternLength == 0)
        return true;
    for (std::size_t start = 0; start + patternLength <= textLength; ++start) {
        std::size_t i = 0;
        while (i < patternLength && CollateValue(pattern[i]) == CollateValue(text[start + i]))
            ++i;
        if (i == patternLength)
            return true;
    }
    return false;
}

void MakeNextKey(char* text)
{
    std::size_t length = std::strlen(text);
    if (length == 0)
        return;
    // The next value in the signed order: 127 has none, and -1 would lead to the
    // value 0, which only the NUL carries and which would cut the text short.
    int next = CollateValue(text[length - 1]) + 1;
    if (next > 127)
        return;
    for (int code = 1; code < 256; ++code) {
        if (CollateValue(static_cast<char>(code)) == next) {
            text[length - 1] = static_cast<char>(code);
            return;
        }
    }
}
