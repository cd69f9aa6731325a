/*
 * Reads and writes a single binary container that holds numbered texts and typed resources. The
 * writer collects entries in sorted maps, lays them out as header, two fixed-width tables and a
 * data area, and replaces the target file through a temporary one. The loader checks the header,
 * then every table entry, before it hands out a module. That module keeps the file's bytes and,
 * for each entry, just an offset and length into them, so lookups return views without copying.
 * Both sides share the id comparison, which ignores case in names.
 */
#include "platform/resources/resource_module.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/resources/private/byte_stream.h"

namespace {

// Spelled out as eight separate characters so that no terminating zero is added and sizeof gives
// exactly the bytes stored in the file.
constexpr char kMagic[8] = {'C', 'R', 'V', 'R', 'M', 'O', 'D', '\x1A'};
constexpr uint32_t kVersion = 1;
// Eight magic bytes, then six 32-bit fields: version at 8, text count at 12, text table at 16,
// resource count at 20, resource table at 24, file size at 28.
constexpr size_t kHeaderSize = 32;
// Number, offset and length of the text, 4 bytes each.
constexpr size_t kStringEntrySize = 12;
// Type at 0 and id at 8, each a value and a name length, then the data's offset at 16 and length
// at 20.
constexpr size_t kResourceEntrySize = 24;

// Little-endian whatever the host's byte order. There is no bounds check: the caller must already
// know that at + 3 is inside the buffer.
uint32_t ReadU32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Overwrites four existing bytes and never grows the buffer, so the room must have been reserved
// beforehand.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// True when [offset, offset + length) lies inside a file of `size` bytes.
bool Inside(uint64_t offset, uint64_t length, uint64_t size) {
  // Subtracting instead of adding keeps huge values from wrapping around. With size 100, offset 90
  // passes with length 10 and fails with 11; offset 100 passes only with length 0.
  return offset <= size && length <= size - offset;
}

}  // namespace

char FoldResourceNameChar(char c) {
  auto b = static_cast<unsigned char>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 0x20);
  // Latin-1 small letters (but not the division sign and y-diaeresis, whose
  // capital is 0x9F), and the three pairs of the 0x80-0x9F range.
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 0x20);
  if (b == 0xFF) return static_cast<char>(0x9F);
  if (b == 0x9A || b == 0x9C || b == 0x9E) return static_cast<char>(b - 0x10);
  return c;
}

// Maps byte for byte, so the result is as long as the input; the equality test below relies on
// that.
std::string FoldResourceName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldResourceNameChar(c);
  return folded;
}

ResourceId ResourceId::Named(std::string_view text) {
  ResourceId id;
  id.name = std::string(text);
  return id;
}

// A numeric id prints as "#101", a named one as its text in the case it was given.
std::string ResourceId::ToString() const {
  return IsName() ? name : "#" + std::to_string(number);
}

// A number never equals a name, even a name made of digits. Must agree with operator<, since the
// resource maps find duplicates by ordering while IdsOfType compares with this.
bool operator==(const ResourceId& a, const ResourceId& b) {
  if (a.IsName() != b.IsName()) return false;
  if (!a.IsName()) return a.number == b.number;
  return a.name.size() == b.name.size() && FoldResourceName(a.name) == FoldResourceName(b.name);
}

bool operator<(const ResourceId& a, const ResourceId& b) {
  // Numbers sort before names.
  if (a.IsName() != b.IsName()) return !a.IsName();
  if (!a.IsName()) return a.number < b.number;
  return FoldResourceName(a.name) < FoldResourceName(b.name);
}

std::unique_ptr<ResourceModule> ResourceModule::Load(const std::filesystem::path& file,
                                                     std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + file.string();
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    if (error) *error = "cannot read " + file.string();
    return nullptr;
  }
  std::string why;
  auto module = FromBytes(std::move(bytes), &why);
  if (!module) {
    if (error) *error = file.string() + ": " + why;
    return nullptr;
  }
  module->path_ = file;
  return module;
}

std::unique_ptr<ResourceModule> ResourceModule::FromBytes(std::vector<uint8_t> bytes,
                                                          std::string* error) {
  // Lets each failed check report its reason and return null in one statement; a null `error` just
  // drops the reason.
  auto fail = [error](const std::string& why) -> std::unique_ptr<ResourceModule> {
    if (error) *error = why;
    return nullptr;
  };
  const uint64_t size = bytes.size();
  // The size test has to come first: the memcmp and the header reads below depend on 32 bytes
  // being present.
  if (size < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return fail("not a resource module");
  if (ReadU32(bytes, 8) != kVersion)
    return fail("resource module version " + std::to_string(ReadU32(bytes, 8)) +
                " is not supported");
  const uint32_t string_count = ReadU32(bytes, 12);
  const uint32_t string_table = ReadU32(bytes, 16);
  const uint32_t resource_count = ReadU32(bytes, 20);
  const uint32_t resource_table = ReadU32(bytes, 24);
  // Catches files cut short or with bytes appended.
  if (ReadU32(bytes, 28) != size) return fail("damaged resource module (size)");
  // The products are taken in 64 bits. In 32 bits, 357913942 texts of 12 bytes would wrap to 8 and
  // pass as a tiny table.
  if (!Inside(string_table, uint64_t{string_count} * kStringEntrySize, size) ||
      !Inside(resource_table, uint64_t{resource_count} * kResourceEntrySize, size))
    return fail("damaged resource module (tables)");

  std::unique_ptr<ResourceModule> module(new ResourceModule);
  for (uint32_t i = 0; i < string_count; ++i) {
    const size_t at = string_table + size_t{i} * kStringEntrySize;
    const uint32_t number = ReadU32(bytes, at);
    const Span text{ReadU32(bytes, at + 4), ReadU32(bytes, at + 8)};
    if (!Inside(text.offset, text.length, size))
      return fail("damaged resource module (text " + std::to_string(number) + ")");
    if (!module->strings_.emplace(number, text).second)
      return fail("damaged resource module (text " + std::to_string(number) + " twice)");
  }

  // An id's name is copied out of the file, so the checks here are all it needs.
  auto read_id = [&](size_t at, ResourceId* id) {
    const uint32_t value = ReadU32(bytes, at);
    const uint32_t name_length = ReadU32(bytes, at + 4);
    // A zero name length marks a numeric id, whose value is the number itself; otherwise the value
    // is the name's offset in the file.
    if (name_length == 0) {
      *id = ResourceId(value);
      return true;
    }
    if (!Inside(value, name_length, size)) return false;
    *id = ResourceId::Named(
        std::string_view(reinterpret_cast<const char*>(bytes.data() + value), name_length));
    return true;
  };
  for (uint32_t i = 0; i < resource_count; ++i) {
    const size_t at = resource_table + size_t{i} * kResourceEntrySize;
    ResourceId type, id;
    if (!read_id(at, &type) || !read_id(at + 8, &id))
      return fail("damaged resource module (resource name)");
    const Span data{ReadU32(bytes, at + 16), ReadU32(bytes, at + 20)};
    if (!Inside(data.offset, data.length, size))
      return fail("damaged resource module (resource " + id.ToString() + ")");
    // Keys compare without case, so "Logo" and "LOGO" under one type count as the same resource.
    if (!module->resources_.emplace(std::pair{type, id}, data).second)
      return fail("damaged resource module (resource " + id.ToString() + " twice)");
  }
  // Moved last because the checks above still read the local buffer. The stored spans are offsets,
  // not pointers, so they stay valid after the move.
  module->bytes_ = std::move(bytes);
  return module;
}

// The view points into the module's own bytes and must not outlive it. An empty text yields an
// empty view, distinct from nothing for an unknown number.
std::optional<std::string_view> ResourceModule::FindString(uint32_t number) const {
  auto it = strings_.find(number);
  if (it == strings_.end()) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + it->second.offset,
                          it->second.length);
}

std::optional<std::span<const uint8_t>> ResourceModule::Find(const ResourceId& type,
                                                             const ResourceId& id) const {
  auto it = resources_.find({type, id});
  if (it == resources_.end()) return std::nullopt;
  return std::span<const uint8_t>(bytes_.data() + it->second.offset, it->second.length);
}

// Scans all resources; the ids come out in map order, numbers ascending first and then names by
// their folded form.
std::vector<ResourceId> ResourceModule::IdsOfType(const ResourceId& type) const {
  std::vector<ResourceId> ids;
  for (const auto& [key, span] : resources_)
    if (key.first == type) ids.push_back(key.second);
  return ids;
}

// False when the number is already taken; the earlier text then stays.
bool ResourceModuleWriter::AddString(uint32_t number, std::string text) {
  return strings_.emplace(number, std::move(text)).second;
}

bool ResourceModuleWriter::Add(const ResourceId& type, const ResourceId& id,
                               std::vector<uint8_t> data) {
  return resources_.emplace(std::pair{type, id}, std::move(data)).second;
}

std::vector<uint8_t> ResourceModuleWriter::Serialize() const {
  // Header, then both tables, then the data area with texts, names and resources.
  ByteWriter out;
  out.Raw(std::string_view(kMagic, sizeof kMagic));
  out.U32(kVersion);
  const uint32_t string_table = kHeaderSize;
  const uint32_t resource_table =
      string_table + static_cast<uint32_t>(strings_.size() * kStringEntrySize);
  out.U32(static_cast<uint32_t>(strings_.size()));
  out.U32(string_table);
  out.U32(static_cast<uint32_t>(resources_.size()));
  out.U32(resource_table);
  out.U32(0);  // size, patched below
  // With one text and one resource, the resource table starts at 32 + 12 = 44 and the data at 44 +
  // 24 = 68.
  const size_t data_start = resource_table + resources_.size() * kResourceEntrySize;
  // Reserves both tables as zeros so that the loops below can fill entries in place while data is
  // appended behind them.
  out.bytes().resize(data_start);

  std::vector<uint8_t>& bytes = out.bytes();
  // Returns where the data begins. Appending may reallocate the buffer, so positions are kept as
  // offsets, never as pointers.
  auto append = [&bytes](const void* data, size_t length) {
    const uint32_t at = static_cast<uint32_t>(bytes.size());
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + length);
    return at;
  };
  size_t entry = string_table;
  for (const auto& [number, text] : strings_) {
    const uint32_t at = append(text.data(), text.size());
    // A terminating zero follows each text but is not counted in its stored length.
    bytes.push_back(0);
    PutU32(bytes, entry, number);
    PutU32(bytes, entry + 4, at);
    PutU32(bytes, entry + 8, static_cast<uint32_t>(text.size()));
    entry += kStringEntrySize;
  }
  auto put_id = [&](size_t at, const ResourceId& id) {
    if (id.IsName()) {
      const uint32_t name_at = append(id.name.data(), id.name.size());
      PutU32(bytes, at, name_at);
      PutU32(bytes, at + 4, static_cast<uint32_t>(id.name.size()));
    } else {
      PutU32(bytes, at, id.number);
      PutU32(bytes, at + 4, 0);
    }
  };
  entry = resource_table;
  for (const auto& [key, data] : resources_) {
    // Names go in before the padding, since appending them afterwards would shift the data off its
    // boundary.
    put_id(entry, key.first);
    put_id(entry + 8, key.second);
    // Resources start on 4-byte boundaries, as template readers may expect.
    while (bytes.size() % 4 != 0) bytes.push_back(0);
    // For example, the text "OK" at 68 and its zero end at 71, so one padding byte puts a resource
    // with numeric type and id at 72.
    const uint32_t at = append(data.data(), data.size());
    PutU32(bytes, entry + 16, at);
    PutU32(bytes, entry + 20, static_cast<uint32_t>(data.size()));
    entry += kResourceEntrySize;
  }
  // The total is known only now; the loader refuses the file unless this matches its real size.
  PutU32(bytes, 28, static_cast<uint32_t>(bytes.size()));
  return std::move(bytes);
}

// Writes beside the target and renames at the end, so a failed write leaves an existing file as it
// was.
bool ResourceModuleWriter::WriteFile(const std::filesystem::path& file,
                                     std::string* error) const {
  const std::vector<uint8_t> bytes = Serialize();
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered data, so the check below also sees errors that appear only then, as
    // well as a failed open.
    out.close();
    if (!out) {
      if (error) *error = "cannot write " + temporary.string();
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    // The message is built before the cleanup, because remove overwrites `ec`.
    if (error) *error = "cannot write " + file.string() + ": " + ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}
