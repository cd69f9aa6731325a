/*
 * Stores a menu tree as bytes and rebuilds it, with WriteItems and ReadItems each calling itself
 * for the items of a pop-up. A pop-up's own list follows directly after its text and no end marks
 * are written, so both must agree on which kinds carry a list.
 */
#include "platform/resources/menu_template.h"

#include "platform/resources/private/byte_stream.h"

namespace {

constexpr char kMagic[] = "MNU1";
// kind, id, flags, help id, empty text, and a pop-up's empty item count.
constexpr size_t kMinItemSize = 1 + 4 + 4 + 4 + 4;

void WriteItems(ByteWriter& out, const std::vector<MenuItem>& items) {
  out.U32(static_cast<uint32_t>(items.size()));
  for (const MenuItem& item : items) {
    out.U8(static_cast<uint8_t>(item.kind));
    out.U32(item.id);
    out.U32(item.flags);
    out.U32(item.help_id);
    out.String(item.text);
    // Items under another kind are not written; the reader would not expect a list there.
    if (item.kind == MenuItem::Kind::kPopup) WriteItems(out, item.items);
  }
}

void ReadItems(ByteReader& in, int depth, std::vector<MenuItem>* items) {
  // The top level is depth 1, so a pop-up in a list at depth 16 fails, even an empty one. Without
  // a limit, nested pop-ups in the bytes could use up the stack.
  if (depth > kMaxMenuDepth) {
    in.Fail();
    return;
  }
  const uint32_t count = in.Count(kMinItemSize);
  items->reserve(count);
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    MenuItem item;
    const uint8_t kind = in.U8();
    if (kind > 2) in.Fail();
    item.kind = static_cast<MenuItem::Kind>(kind);
    item.id = in.U32();
    item.flags = in.U32();
    item.help_id = in.U32();
    item.text = in.String();
    if (item.kind == MenuItem::Kind::kPopup) ReadItems(in, depth + 1, &item.items);
    items->push_back(std::move(item));
  }
}

}  // namespace

std::vector<uint8_t> SerializeMenuTemplate(const MenuTemplate& menu) {
  ByteWriter out;
  out.Raw(kMagic);
  out.U32(menu.extended ? 1 : 0);
  out.U32(menu.help_id);
  WriteItems(out, menu.items);
  return std::move(out.bytes());
}

std::optional<MenuTemplate> ParseMenuTemplate(std::span<const uint8_t> bytes) {
  ByteReader in(bytes);
  if (!in.Magic(kMagic)) return std::nullopt;
  MenuTemplate menu;
  const uint32_t flags = in.U32();
  if (flags > 1) in.Fail();
  menu.extended = flags != 0;
  menu.help_id = in.U32();
  ReadItems(in, 1, &menu.items);
  if (!in.at_end()) return std::nullopt;
  return menu;
}
