#include "core/crc16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Expected values from Python's binascii.crc_hqx (CRC-16/XMODEM). For bytes of 0x80
// and above, the sign extension XORs 0xFF into the byte before each such byte (a
// leading 0xFF byte when the first byte is one), and crc_hqx of that changed message
// gives the value.
struct CrcCase {
    std::string data;
    std::uint16_t expected;
};

TEST(Crc16Test, ComputeCrc16MatchesIndependentValues)
{
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.push_back(static_cast<char>(i));
    const CrcCase cases[] = {
        {"", 0x0000},
        {"abc", 0x9DD6},          // the published CRC-16/XMODEM value
        {"123456789", 0x31C3},    // the published CRC-16/XMODEM check value
        {std::string(2, '\0'), 0x0000},
        {"\x80", 0x9277},         // XMODEM would give 0x9188
        {"\xFF", 0x1D0F},         // XMODEM would give 0x1EF0
        {"A\xE9" "B", 0x2752},
        {"M\xFCller", 0x9671},
        {allBytes, 0xFBD6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeCrc16(c.data.size(), c.data.data()), c.expected)
            << "data of " << c.data.size() << " bytes";
}

struct ChainCase {
    std::string first;
    std::string second;
    std::uint16_t expected;
};

TEST(Crc16Test, ContinueCrc16ChainsFromTheFinishedResult)
{
    const ChainCase cases[] = {
        {"abc", "def", 0x377E},
        {"\xE9t\xE9", "No\xEBl", 0x25D3},
        {"\xE9t\xE9", "\xE9" "a", 0x3A5C},
    };
    for (const auto& c : cases) {
        std::uint32_t count = 7;
        std::uint16_t previous = ComputeCrc16(c.first.size(), c.first.data());
        EXPECT_EQ(ContinueCrc16(previous, &count, c.second.data(), c.second.size()), c.expected)
            << c.first << " then " << c.second;
        EXPECT_EQ(count, 7 + c.second.size());
    }
    // Only the low 16 bits of the previous result are taken; no count is fine.
    EXPECT_EQ(ContinueCrc16(0xABCD0000u, nullptr, "abc", 3), 0x9DD6);
}

TEST(Crc16Test, TableEntriesAreTheCrcOfOneByte)
{
    const std::uint16_t* table = BuildCrcTable();
    ASSERT_NE(table, nullptr);
    // binascii.crc_hqx(bytes([i]), 0)
    EXPECT_EQ(table[0], 0x0000);
    EXPECT_EQ(table[1], 0x1021);
    EXPECT_EQ(table[0x80], 0x9188);
    EXPECT_EQ(table[0xFF], 0x1EF0);
}

}  // namespace
