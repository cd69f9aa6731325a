#pragma once
// Menus as the resource compiler stores them (type RT_MENU): a tree of pop-ups,
// items and separators. MENU and MENUEX sources both end up here; MENUEX types and
// states are folded into the same flag bits, which keep their Windows values.
//
// Stored layout (little-endian; a string is a u32 length and that many
// Windows-1252 bytes):
//   char[4] "MNU1", u32 flags (bit 0: written as MENUEX), u32 help id, items
// where items are a u32 count followed by that many items, each:
//   u8 kind (0 item, 1 pop-up, 2 separator), u32 id, u32 flags, u32 help id,
//   string text, and for a pop-up its own items.
// Pop-ups nest at most 16 deep.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Item flags (MF_* of a MENU, MFT_*/MFS_* of a MENUEX, which share these bits).
inline constexpr uint32_t MF_GRAYED = 0x0001;
inline constexpr uint32_t MF_DISABLED = 0x0002;
inline constexpr uint32_t MF_CHECKED = 0x0008;
inline constexpr uint32_t MF_POPUP = 0x0010;
inline constexpr uint32_t MF_MENUBARBREAK = 0x0020;
inline constexpr uint32_t MF_MENUBREAK = 0x0040;
inline constexpr uint32_t MF_OWNERDRAW = 0x0100;
inline constexpr uint32_t MF_SEPARATOR = 0x0800;
inline constexpr uint32_t MF_DEFAULT = 0x1000;
inline constexpr uint32_t MF_HELP = 0x4000;  // right-justified in the menu bar
inline constexpr uint32_t MFT_STRING = 0x0000;
inline constexpr uint32_t MFT_BITMAP = 0x0004;
inline constexpr uint32_t MFT_MENUBARBREAK = MF_MENUBARBREAK;
inline constexpr uint32_t MFT_MENUBREAK = MF_MENUBREAK;
inline constexpr uint32_t MFT_OWNERDRAW = MF_OWNERDRAW;
inline constexpr uint32_t MFT_RADIOCHECK = 0x0200;
inline constexpr uint32_t MFT_SEPARATOR = MF_SEPARATOR;
inline constexpr uint32_t MFT_RIGHTORDER = 0x2000;
inline constexpr uint32_t MFT_RIGHTJUSTIFY = MF_HELP;
inline constexpr uint32_t MFS_GRAYED = 0x0003;
inline constexpr uint32_t MFS_DISABLED = MFS_GRAYED;
inline constexpr uint32_t MFS_CHECKED = MF_CHECKED;
inline constexpr uint32_t MFS_HILITE = 0x0080;
inline constexpr uint32_t MFS_ENABLED = 0x0000;
inline constexpr uint32_t MFS_DEFAULT = MF_DEFAULT;

struct MenuItem {
  enum class Kind : uint8_t { kItem = 0, kPopup = 1, kSeparator = 2 };
  Kind kind = Kind::kItem;
  uint32_t id = 0;      // command id; pop-ups of a MENUEX may have one too
  uint32_t flags = 0;   // MF_* bits
  uint32_t help_id = 0;
  // Windows-1252; '&' marks the mnemonic ("&&" a literal ampersand) and a tab
  // separates the accelerator text shown at the right ("&Open...\tCtrl+O").
  std::string text;
  std::vector<MenuItem> items;  // of a pop-up

  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

struct MenuTemplate {
  bool extended = false;  // written as MENUEX
  uint32_t help_id = 0;
  std::vector<MenuItem> items;  // the menu bar (or the pop-up's top level)

  friend bool operator==(const MenuTemplate&, const MenuTemplate&) = default;
};

inline constexpr int kMaxMenuDepth = 16;

// Nothing when the bytes are not a whole, well-formed menu.
std::optional<MenuTemplate> ParseMenuTemplate(std::span<const uint8_t> bytes);
std::vector<uint8_t> SerializeMenuTemplate(const MenuTemplate& menu);
