/*
 * Serves texts by number from two resource modules and an indexed message file, all held in one
 * static state. OpenTextStore loads them; GetText then picks the source from the number: a module,
 * a slot filled by SetTextSlot, or the message file. Its pointers mostly lead into shared buffers
 * that a later lookup overwrites, while Text returns a copy. A depth counter silences the reports
 * of nested lookups.
 */
#include "core/text_store.h"

#include "core/error_report.h"
#include "core/file_paths.h"
#include "platform/resources/resource_module.h"

#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace {

// Can't match an entry either, since GetText masks entries to 0 to 32767.
constexpr int32_t kNoNumber = -1;
constexpr int32_t kFreshlyOpened = 65535;  // matches no entry (0 to 32767)
constexpr size_t kMessageBlock = 256;
constexpr int64_t kMessageIndexEntry = 4;
constexpr size_t kModuleTextMax = 253;
// The running GetText counts itself, so depths 1 and 2 may report and depth 3 is silent. This ends
// the recursion if reporting a failure needs a text that fails too.
constexpr int kSilentDepth = 3;

struct TextStoreState {
  std::unique_ptr<ResourceModule> string_module;
  std::unique_ptr<ResourceModule> resource_module;
  std::unique_ptr<QFile> message_file;
  std::string message_path;  // as shown in reports (Windows-1252)
  // Text offsets count from here as well, not from the start of the file.
  int64_t index_start = 0;
  // The entry whose text message_buffer holds; asking for it again skips the file.
  int32_t remembered = kNoNumber;
  // One byte more than a block, so that a block without a NUL still ends.
  std::array<char, kMessageBlock + 1> message_buffer{};
  // Kept apart from message_buffer, so that a module lookup leaves the cached message intact.
  std::array<char, kModuleTextMax + 1> module_buffer{};
  // Callers' pointers, not copies: each text must stay alive while its slot is set. Index 0 serves
  // number -2, index 4 number -6.
  std::array<const char*, 5> text_slots{};
  int8_t depth = 0;
  const char* module_not_loaded = nullptr;
};

TextStoreState& State() {
  static TextStoreState state;
  return state;
}

// Every return of GetText lowers the depth again.
class DepthGuard {
 public:
  DepthGuard() { ++State().depth; }
  ~DepthGuard() { --State().depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

std::unique_ptr<ResourceModule> LoadModule(const char* file_name) {
  std::string error;
  return ResourceModule::Load(std::filesystem::path(NativePath(TextStoreFilePath(file_name).c_str()).toStdString()),
                              &error);
}

// Emptying the buffer first makes a missing module or text give "" instead of the previous
// lookup's text.
const char* ModuleText(int32_t number) {
  TextStoreState& s = State();
  const ResourceModule* module =
      number < 20000 ? s.string_module.get() : s.resource_module.get();
  s.module_buffer[0] = '\0';
  if (!module) return s.module_buffer.data();
  const auto text = module->FindString(static_cast<uint32_t>(number));
  if (!text) return s.module_buffer.data();
  // A text of 300 bytes is cut to 253, which leaves the last byte of the buffer for the NUL.
  const size_t length = std::min(text->size(), kModuleTextMax);
  std::memcpy(s.module_buffer.data(), text->data(), length);
  s.module_buffer[length] = '\0';
  return s.module_buffer.data();
}

// After a reported failure the cache forgets its number and answers an empty text;
// a failure too deep to report leaves buffer and number as they stand.
const char* FailedLookup() {
  TextStoreState& s = State();
  if (s.depth < kSilentDepth) {
    s.remembered = kNoNumber;
    s.message_buffer[0] = '\0';
  }
  return s.message_buffer.data();
}

// Refusing negative positions lets the -1 of IndexedPosition fail here like any bad seek.
bool SeekTo(QFile& file, int64_t position) {
  return position >= 0 && file.seek(position) && file.pos() == position;
}

// Takes two steps: the index gives an offset, and the text lies at that offset. With index_start
// 20, entry 3 has its four index bytes at 32; if they hold 500, the text is read from 520.
const char* MessageFileText(int32_t entry) {
  TextStoreState& s = State();
  const bool report = s.depth < kSilentDepth;
  QFile* file = s.message_file.get();
  if (!file || !SeekTo(*file, s.index_start + 4 * static_cast<int64_t>(entry))) {
    if (report) ReportError(32770, -1, 3, s.message_path);
    return FailedLookup();
  }
  unsigned char index_bytes[4];
  const qint64 index_read = file->read(reinterpret_cast<char*>(index_bytes), 4);
  if (index_read != 4) {
    if (report) ReportError(32848, static_cast<int>(index_read), 3, s.message_path, 4);
    return FailedLookup();
  }
  // Little-endian whatever the host: bytes 00 01 00 00 give 256. A top byte of 0x80 or more gives
  // a negative offset, which IndexedPosition refuses.
  const int32_t offset = static_cast<int32_t>(
      static_cast<uint32_t>(index_bytes[0]) | static_cast<uint32_t>(index_bytes[1]) << 8 |
      static_cast<uint32_t>(index_bytes[2]) << 16 | static_cast<uint32_t>(index_bytes[3]) << 24);
  if (offset == 0) {
    if (report) ShowMessage(32880, 3);
    return FailedLookup();
  }
  if (!SeekTo(*file, IndexedPosition(s.index_start, offset, file->size()))) {
    if (report) ReportError(32770, -1, 3, s.message_path);
    return FailedLookup();
  }
  // Read aside first: a short read must not spoil the text the cache still holds.
  std::array<char, kMessageBlock> block{};
  const qint64 text_read = file->read(block.data(), kMessageBlock);
  // Catches the -1 of a failed read too, so the casts to size_t below are valid. A block cut short
  // by the end of the file is still accepted.
  if (text_read < 2) {
    if (report) ReportError(32848, static_cast<int>(text_read), 3, s.message_path, 2);
    return FailedLookup();
  }
  std::memcpy(s.message_buffer.data(), block.data(), static_cast<size_t>(text_read));
  s.message_buffer[static_cast<size_t>(text_read)] = '\0';
  s.remembered = entry;
  return s.message_buffer.data();
}

}  // namespace

// Adds no separator, so the folder path has to end with one.
std::string TextStoreFilePath(std::string_view file_name) {
  std::string path = GetProgramFolderPath();
  path += file_name;
  return path;
}

// With index_start 20 and a file of 100 bytes, offset 79 gives 99 and offset 80 gives -1, as
// nothing could be read there.
int64_t IndexedPosition(int64_t index_start, int32_t offset, int64_t file_size) {
  if (offset < 0 || index_start + offset >= file_size) return -1;
  return index_start + offset;
}

// Returns 0 for a match, -3 for no bytes, -2 if only minor or patch differ, and -1 otherwise;
// index_start is written only on 0. With the 0x1A at 10, the signature is at 11 to 13, the version
// at 14 to 16, and the index starts at 17.
int CheckTextFileHeader(std::string_view first_bytes, int major, int minor, int patch,
                        int32_t* index_start) {
  if (first_bytes.empty()) return -3;
  const std::string_view scanned = first_bytes.substr(0, kTextFileHeaderScan);
  const size_t end = scanned.find('\x1A');
  if (end == std::string_view::npos) return -1;
  // The six bytes after the 0x1A belong to the header as well, but may lie beyond
  // the scanned part only if the caller passed fewer bytes; then they are missing.
  if (first_bytes.size() < end + 7) return -1;
  if (first_bytes.substr(end + 1, 3) != std::string_view("\x01\x23\xFA", 3)) return -1;
  // Both sides are narrowed to signed bytes, so an expected 200 and a stored 0xC8 both compare as
  // -56.
  const auto version = [&](size_t i) { return static_cast<int>(static_cast<int8_t>(first_bytes[end + 4 + i])); };
  if (version(0) != static_cast<int8_t>(major)) return -1;
  if (version(1) != static_cast<int8_t>(minor) || version(2) != static_cast<int8_t>(patch)) return -2;
  if (index_start) *index_start = static_cast<int32_t>(end + 7);
  return 0;
}

// Reads from the current position, so the file must stand at its start.
int CheckTextFileHeader(QIODevice& file, int major, int minor, int patch, int32_t* index_start) {
  const QByteArray head = file.read(kTextFileHeaderScan);
  return CheckTextFileHeader(std::string_view(head.constData(), static_cast<size_t>(head.size())),
                             major, minor, patch, index_start);
}

// Parts already loaded are kept, so a repeated call fetches only what is missing. Returns -1 for a
// module that did not load or an empty message file, -2 if that file can't be opened, and -3 if
// its header does not fit.
int OpenTextStore() {
  TextStoreState& s = State();
  s.module_not_loaded = nullptr;
  if (!s.string_module) {
    s.string_module = LoadModule(kStringModuleFile);
    if (!s.string_module) {
      s.module_not_loaded = kStringModuleFile;
      return -1;
    }
  }
  if (!s.message_file) {
    const std::string path = TextStoreFilePath(kMessageFile);
    auto file = std::make_unique<QFile>(NativePath(path.c_str()));
    // Unbuffered: every lookup is its own two seeks and two reads.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
      ShowInfoMessage(1003);
      s.string_module.reset();
      return -2;
    }
    int32_t index_start = 0;
    int header = CheckTextFileHeader(*file, 2, 1, 0, &index_start);
    // A file cut right after its header would answer every lookup with a failure.
    if (header == 0 && file->size() < index_start + kMessageIndexEntry) header = -1;
    if (header != 0) {
      ShowInfoMessage(1004);
      file->close();
      s.string_module.reset();
      return header == -3 ? -1 : -3;
    }
    // The state takes the file only after its header has passed, so a set message_file implies a
    // valid index_start.
    s.message_file = std::move(file);
    s.message_path = path;
    s.index_start = index_start;
    s.remembered = kFreshlyOpened;
  }
  if (!s.resource_module) {
    s.resource_module = LoadModule(kResourceModuleFile);
    // The string module and message file stay loaded here, so the next call retries this module
    // alone.
    if (!s.resource_module) {
      s.module_not_loaded = kResourceModuleFile;
      return -1;
    }
  }
  return 0;
}

void CloseTextStore() {
  TextStoreState& s = State();
  s.string_module.reset();
  s.message_file.reset();
  s.resource_module.reset();
  // Otherwise GetText would go on answering the last entry from the buffer with the file closed.
  s.remembered = kNoNumber;
}

const char* TextStoreModuleNotLoaded() { return State().module_not_loaded; }

// The state keeps ownership; the pointer is dead after CloseTextStore.
const ResourceModule* GetStringModule() { return State().string_module.get(); }

const ResourceModule* GetResourceModule() { return State().resource_module.get(); }

const char* GetText(int32_t number) {
  TextStoreState& s = State();
  DepthGuard depth;
  // 1003 has the bit clear and goes to a module; 32770 and -32766 both have it set and mean entry
  // 2.
  if ((number & 0x8000) == 0) return ModuleText(number);
  if (number >= -6 && number <= -2) {
    const char* slot = s.text_slots[static_cast<size_t>(-number - 2)];
    return slot ? slot : "";
  }
  // Must come before the masking below, which would turn -1 into entry 32767.
  if (number == -1) {
    if (s.depth < kSilentDepth) ShowMessage(32879, 3);
    return FailedLookup();
  }
  const int32_t entry = number & 0x7FFF;
  if (entry == s.remembered) return s.message_buffer.data();
  return MessageFileText(entry);
}

std::string Text(int32_t number) { return GetText(number); }

// The fallback replaces any empty text, whether it was stored empty or came from a failed lookup.
std::string Text(int32_t number, const char* fallback) {
  const char* text = GetText(number);
  return *text ? text : fallback;
}

// A null text clears the slot, which GetText then answers with "".
void SetTextSlot(int32_t number, const char* text) {
  if (number < -6 || number > -2) {
    ShowMessage(32856, 2, number);
    return;
  }
  State().text_slots[static_cast<size_t>(-number - 2)] = text;
}
