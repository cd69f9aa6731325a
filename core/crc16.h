#pragma once
// The CRC-16 the program keeps over record contents and document chunks to notice
// changes and damage: polynomial 0x1021, most significant bit first, starting from
// 0. Each data byte enters SIGN-EXTENDED to 16 bits, so data with bytes of 0x80 and
// above give other values than CRC-16/XMODEM; stored checksums depend on that.

#include <cstddef>
#include <cstdint>

// The 256 entries: entry i is the CRC of the two bytes i, 0.
const std::uint16_t* BuildCrcTable();

std::uint16_t ComputeCrc16(std::size_t length, const void* data);

// Continues from a previous result and adds length to *count (count may be null).
// A document checked in chunks therefore carries a chain: each chunk starts from the
// previous chunk's finished result, which is not the CRC of the whole document.
std::uint16_t ContinueCrc16(std::uint32_t previous, std::uint32_t* count, const void* data,
                            std::size_t length);
