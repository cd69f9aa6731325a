#pragma once
// Accelerator tables as the resource compiler stores them (type RT_ACCELERATOR).
//
// Stored layout (little-endian): char[4] "ACC1", u32 count, then per entry
// u16 flags, u16 key, u32 command id.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Flags of an entry, with the Windows values. Without FVIRTKEY the key is a
// character code (Windows-1252; "^C" in a source is the control character 3).
inline constexpr uint16_t FVIRTKEY = 0x01;
inline constexpr uint16_t FNOINVERT = 0x02;
inline constexpr uint16_t FSHIFT = 0x04;
inline constexpr uint16_t FCONTROL = 0x08;
inline constexpr uint16_t FALT = 0x10;

struct Accelerator {
  uint16_t flags = 0;  // F* bits
  uint16_t key = 0;    // a virtual-key code with FVIRTKEY, else a character code
  uint32_t command = 0;

  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

using AcceleratorTable = std::vector<Accelerator>;

// Nothing when the bytes are not a whole, well-formed table.
std::optional<AcceleratorTable> ParseAcceleratorTable(std::span<const uint8_t> bytes);
std::vector<uint8_t> SerializeAcceleratorTable(const AcceleratorTable& table);
