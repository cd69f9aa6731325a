#pragma once
// The string module (KVSTR32.res) and the resource module (KVRES32.res): texts by
// number and typed resources (dialog templates, menus, accelerator tables, images,
// raw data) by type and id, compiled from RC-style sources by crvrc.
//
// File layout (all integers little-endian, offsets from the start of the file):
//
//   header, 32 bytes
//     0  char[8]  magic "CRVRMOD\x1A"
//     8  u32      format version (1)
//    12  u32      number of strings
//    16  u32      offset of the string table
//    20  u32      number of resources
//    24  u32      offset of the resource table
//    28  u32      total file size (a shorter or longer file is damaged)
//   string table: one 12-byte entry per string, numbers strictly ascending
//     0  u32      text number
//     4  u32      offset of the text bytes (Windows-1252)
//     8  u32      length of the text in bytes (a zero byte follows, not counted)
//   resource table: one 24-byte entry per resource, sorted by (type, id)
//     0  id       type   (see below)
//     8  id       id
//    16  u32      offset of the data
//    20  u32      length of the data
//   an id is 8 bytes: u32 value, u32 name length; a name length of 0 makes the value
//   the id's number, otherwise the value is the offset of that many name bytes.
//
// Every offset and length is checked against the file size when the module is
// loaded, so a damaged file is refused with an error instead of being read past
// its end.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A resource type or resource id: a number, or a name (Windows-1252 bytes) that
// compares without regard to case, as Windows looks names up.
struct ResourceId {
  uint32_t number = 0;
  std::string name;  // non-empty: the id is this name and `number` is unused

  ResourceId() = default;
  ResourceId(uint32_t n) : number(n) {}  // NOLINT: numbers stand for ids everywhere
  static ResourceId Named(std::string_view text);

  bool IsName() const { return !name.empty(); }
  // "#12" for a number, the name otherwise; for messages.
  std::string ToString() const;

  friend bool operator==(const ResourceId& a, const ResourceId& b);
  // Numbers before names, numbers ascending, names by their case-folded bytes.
  friend bool operator<(const ResourceId& a, const ResourceId& b);
};

// Windows-1252 case folding of one byte and of a whole name (to upper case).
char FoldResourceNameChar(char c);
std::string FoldResourceName(std::string_view name);

// The standard resource types, with their Windows numbers.
inline constexpr uint32_t RT_CURSOR = 1;
inline constexpr uint32_t RT_BITMAP = 2;
inline constexpr uint32_t RT_ICON = 3;
inline constexpr uint32_t RT_MENU = 4;
inline constexpr uint32_t RT_DIALOG = 5;
inline constexpr uint32_t RT_STRING = 6;
inline constexpr uint32_t RT_ACCELERATOR = 9;
inline constexpr uint32_t RT_RCDATA = 10;
inline constexpr uint32_t RT_GROUP_CURSOR = 12;
inline constexpr uint32_t RT_GROUP_ICON = 14;

// BITMAP, ICON and CURSOR resources hold the image file's bytes unchanged (a whole
// .bmp with its file header, a whole .ico or .cur), so they load with QImage as
// they stand. Strings are not RT_STRING resources: they are in the string table
// and found with FindString.

class ResourceModule {
 public:
  // Reads and checks a whole module file; null with a message in *error when the
  // file cannot be read or is damaged.
  static std::unique_ptr<ResourceModule> Load(const std::filesystem::path& file,
                                              std::string* error);
  // The same checks over bytes already in memory (tests, embedded modules).
  static std::unique_ptr<ResourceModule> FromBytes(std::vector<uint8_t> bytes,
                                                   std::string* error);

  // The text of a number in Windows-1252 bytes, or nothing when the module has no
  // such text (an empty text is a text).
  std::optional<std::string_view> FindString(uint32_t number) const;
  std::optional<std::span<const uint8_t>> Find(const ResourceId& type,
                                               const ResourceId& id) const;
  // The ids of every resource of a type, in table order.
  std::vector<ResourceId> IdsOfType(const ResourceId& type) const;

  size_t string_count() const { return strings_.size(); }
  size_t resource_count() const { return resources_.size(); }
  // The file it was loaded from; empty for one made from bytes.
  const std::filesystem::path& path() const { return path_; }

 private:
  ResourceModule() = default;

  struct Span {
    uint32_t offset = 0;
    uint32_t length = 0;
  };
  std::vector<uint8_t> bytes_;
  std::filesystem::path path_;
  std::map<uint32_t, Span> strings_;
  std::map<std::pair<ResourceId, ResourceId>, Span> resources_;
};

// Builds a module in memory: the compiler's output, and small modules in tests.
class ResourceModuleWriter {
 public:
  // False (and nothing changed) when the number or the (type, id) is taken.
  bool AddString(uint32_t number, std::string text);
  bool Add(const ResourceId& type, const ResourceId& id, std::vector<uint8_t> data);

  bool HasString(uint32_t number) const { return strings_.count(number) != 0; }
  bool Has(const ResourceId& type, const ResourceId& id) const {
    return resources_.count({type, id}) != 0;
  }

  std::vector<uint8_t> Serialize() const;
  // Writes through a temporary file beside the target and renames it, so a failed
  // write never leaves a half module under the real name.
  bool WriteFile(const std::filesystem::path& file, std::string* error) const;

 private:
  std::map<uint32_t, std::string> strings_;
  std::map<std::pair<ResourceId, ResourceId>, std::vector<uint8_t>> resources_;
};
