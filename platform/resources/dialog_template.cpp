/*
 * Writes a dialog template as one run of bytes and reads it back: header fields first, then the
 * controls. Writer and reader must handle the fields in the same order, since nothing in the bytes
 * names them. The reader does not stop at the first bad field; the failure sticks in the
 * ByteReader, and the at_end test at the end turns it into an empty result.
 */
#include "platform/resources/dialog_template.h"

#include "platform/resources/private/byte_stream.h"

namespace {
constexpr char kMagic[] = "DLG1";
// The fewest bytes one control can take: id, two empty strings, three words, geometry.
constexpr size_t kMinControlSize = 4 + 4 + 4 + 12 + 16;
}  // namespace

std::vector<uint8_t> SerializeDialogTemplate(const DialogTemplate& d) {
  ByteWriter out;
  out.Raw(kMagic);
  out.U32(d.extended ? 1 : 0);
  out.U32(d.style);
  out.U32(d.ex_style);
  out.U32(d.help_id);
  out.I32(d.x);
  out.I32(d.y);
  out.I32(d.cx);
  out.I32(d.cy);
  out.String(d.caption);
  out.String(d.font_name);
  out.U16(d.font_point_size);
  out.U16(d.font_weight);
  out.U8(d.font_italic ? 1 : 0);
  out.U8(d.font_charset);
  out.Id(d.menu);
  out.Id(d.class_name);
  out.U32(static_cast<uint32_t>(d.controls.size()));
  for (const DialogControl& c : d.controls) {
    out.I32(c.id);
    out.String(c.class_name);
    out.String(c.text);
    out.U32(c.style);
    out.U32(c.ex_style);
    out.U32(c.help_id);
    out.I32(c.x);
    out.I32(c.y);
    out.I32(c.cx);
    out.I32(c.cy);
  }
  return std::move(out.bytes());
}

std::optional<DialogTemplate> ParseDialogTemplate(std::span<const uint8_t> bytes) {
  ByteReader in(bytes);
  if (!in.Magic(kMagic)) return std::nullopt;
  DialogTemplate d;
  const uint32_t flags = in.U32();
  // DialogTemplate has a place for bit 0 only, so a value with other bits is refused rather than
  // losing them.
  if (flags > 1) in.Fail();
  d.extended = (flags & 1) != 0;
  d.style = in.U32();
  d.ex_style = in.U32();
  d.help_id = in.U32();
  d.x = in.I32();
  d.y = in.I32();
  d.cx = in.I32();
  d.cy = in.I32();
  d.caption = in.String();
  d.font_name = in.String();
  d.font_point_size = in.U16();
  d.font_weight = in.U16();
  const uint8_t italic = in.U8();
  if (italic > 1) in.Fail();
  d.font_italic = italic != 0;
  d.font_charset = in.U8();
  d.menu = in.Id();
  d.class_name = in.Id();
  // A control takes at least 40 bytes, so with 100 bytes left a count of 3 fails before space is
  // reserved for it.
  const uint32_t count = in.Count(kMinControlSize);
  d.controls.reserve(count);
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    DialogControl c;
    c.id = in.I32();
    c.class_name = in.String();
    c.text = in.String();
    c.style = in.U32();
    c.ex_style = in.U32();
    c.help_id = in.U32();
    c.x = in.I32();
    c.y = in.I32();
    c.cx = in.I32();
    c.cy = in.I32();
    // One control with an empty class name makes the whole template fail.
    if (c.class_name.empty()) in.Fail();
    d.controls.push_back(std::move(c));
  }
  if (!in.at_end()) return std::nullopt;
  return d;
}
