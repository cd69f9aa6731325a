/*
 * Computes a table-driven 16-bit CRC with polynomial 0x1021, highest bit first, both public sums
 * running the same loop from register 0 or from an earlier result.
 */
#include "core/crc16.h"

#include <array>

namespace {

constexpr std::array<std::uint16_t, 256> MakeCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x8000) ? (r << 1) ^ 0x1021 : r << 1;
        // The cast drops the bits shifted above 16; entry 1 becomes 0x1021.
        table[i] = static_cast<std::uint16_t>(r);
    }
    return table;
}

// Built at compile time: nothing to allocate, so nothing can fail at start-up.
constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

std::uint16_t RunCrc(unsigned r, const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < length; ++i) {
        // Bytes from 0x80 up are sign-extended, so 0x80 enters as 0xFF80 and also flips the
        // register's high half.
        unsigned extended = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(bytes[i])));
        r = (kCrcTable[r >> 8] ^ extended ^ (r << 8)) & 0xFFFF;
    }
    // The register still holds the last two bytes: push two zero bytes through.
    unsigned t = kCrcTable[r >> 8];
    return static_cast<std::uint16_t>(kCrcTable[(t >> 8) ^ (r & 0xFF)] ^ (t << 8));
}

}  // namespace

const std::uint16_t* BuildCrcTable()
{
    return kCrcTable.data();
}

std::uint16_t ComputeCrc16(std::size_t length, const void* data)
{
    return RunCrc(0, data, length);
}

// Each call pushes its own two zero bytes, so splitting the data differently can change the
// result. The count is added to, not reset.
std::uint16_t ContinueCrc16(std::uint32_t previous, std::uint32_t* count, const void* data,
                            std::size_t length)
{
    if (count != nullptr)
        *count += static_cast<std::uint32_t>(length);
    return RunCrc(previous & 0xFFFF, data, length);
}
