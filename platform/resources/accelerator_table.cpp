/*
 * Converts accelerator tables to and from their stored bytes. Both functions go through the fields
 * in the same order, so a change to one needs the same change in the other.
 */
#include "platform/resources/accelerator_table.h"

#include "platform/resources/private/byte_stream.h"

namespace {
constexpr char kMagic[] = "ACC1";
constexpr size_t kEntrySize = 8;
constexpr uint16_t kKnownFlags = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;
}  // namespace

std::vector<uint8_t> SerializeAcceleratorTable(const AcceleratorTable& table) {
  ByteWriter out;
  out.Raw(kMagic);
  out.U32(static_cast<uint32_t>(table.size()));
  for (const Accelerator& a : table) {
    out.U16(a.flags);
    out.U16(a.key);
    out.U32(a.command);
  }
  return std::move(out.bytes());
}

std::optional<AcceleratorTable> ParseAcceleratorTable(std::span<const uint8_t> bytes) {
  ByteReader in(bytes);
  if (!in.Magic(kMagic)) return std::nullopt;
  // With 20 bytes left a count of 3 fails, as 3 * 8 is 24; a count of 2 passes, and at_end then
  // refuses the 4 bytes left over.
  const uint32_t count = in.Count(kEntrySize);
  AcceleratorTable table;
  table.reserve(count);
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    Accelerator a;
    a.flags = in.U16();
    a.key = in.U16();
    a.command = in.U32();
    if ((a.flags & ~kKnownFlags) != 0) in.Fail();
    table.push_back(a);
  }
  if (!in.at_end()) return std::nullopt;
  return table;
}
