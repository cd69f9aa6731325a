// Helpers the compound file and object tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of a text, as a stream holds them.
inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A compound file whose directory entries named `prefix`... all point at the
// stored data of the stream `source` (a stream of 4,096 bytes or more), as a
// crafted file does to claim far more bytes than it holds. `bytes` is a file
// the storage layer wrote (512-byte sectors); the entries keep their names.
// Returns how many entries now point there.
inline int AliasStreams(std::vector<uint8_t>& bytes, const std::string& source, const std::string& prefix) {
  auto u16 = [&](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
  };
  const uint32_t shift = u16(0x1E);
  auto offset = [&](uint32_t sector) { return (size_t(sector) + 1) << shift; };
  const uint32_t perSector = (1u << shift) / 4;
  std::vector<uint32_t> fat;
  for (uint32_t i = 0; i < u32(0x2C) && i < 109; ++i)
    for (uint32_t j = 0; j < perSector; ++j) fat.push_back(u32(offset(u32(0x4C + 4 * i)) + 4 * j));
  std::vector<size_t> entries;
  for (uint32_t sector = u32(0x30); sector < fat.size(); sector = fat[sector])
    for (size_t at = offset(sector); at < offset(sector) + (size_t{1} << shift); at += 128) entries.push_back(at);
  auto name = [&](size_t at) {
    std::string text;
    for (uint32_t i = 0; i + 2 < u16(at + 64); i += 2) text += char(bytes[at + i]);
    return text;
  };
  size_t from = 0;
  for (size_t at : entries)
    if (bytes[at + 66] == 2 && name(at) == source) from = at;
  if (from == 0) return 0;
  int aliased = 0;
  for (size_t at : entries) {
    if (bytes[at + 66] != 2 || name(at).rfind(prefix, 0) != 0) continue;
    put32(at + 116, u32(from + 116));
    put32(at + 120, u32(from + 120));
    ++aliased;
  }
  return aliased;
}
