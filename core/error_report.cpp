/*
 * Turns a message number and an error code into a title and a text, and shows them in a modal
 * error box. OpenErrorFile checks the header and collects the offsets at which lists can end;
 * LookUpMessage then seeks from the index entry to the title and on to the pair list, and
 * ReportErrorV formats the result for ShowErrorBox. They share one state object, so a returned
 * title lasts only until a later lookup overwrites it. A failing lookup reports itself through
 * ReportError, which looks up again; the depth counter ends that recursion.
 */
#include "core/error_report.h"

#include "core/alarm_check_gate.h"
#include "core/private/stable_args.h"
#include "core/file_paths.h"
#include "core/text_store.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <set>

namespace {

constexpr int kGenericText = 32770;
constexpr int kGenericTitle = 32881;
// A report from idle runs its lookup at depth 1, so a failure there is still reported; the lookup
// of that second report runs at depth 2 and fails silently.
constexpr int kSilentErrorDepth = 2;
constexpr size_t kTitleBlock = 41;
constexpr size_t kCaptionMax = 79;
constexpr size_t kMessageMax = 399;

struct ErrorFileState {
  std::unique_ptr<QFile> file;
  std::string path;  // as shown in reports (Windows-1252)
  int64_t index_start = 0;
  // Where every title and pair list of the file begins, and the file's end,
  // relative to the index start: a pair list ends at the first of these after it.
  std::set<int64_t> boundaries;
  // One byte longer than a block, so the terminator after a full read of 41 bytes still lands
  // inside, at index 41.
  std::array<char, kTitleBlock + 1> title{};
  int8_t depth = 0;
};

ErrorFileState& State() {
  static ErrorFileState state;
  return state;
}

// The bytes are widened to unsigned before shifting, since a high byte of 0x80 or more shifted by
// 24 would overflow a signed int.
int32_t ReadInt32(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

int16_t ReadInt16(const unsigned char* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

bool SeekTo(QFile& file, int64_t position) {
  return position >= 0 && file.seek(position) && file.pos() == position;
}

// The index has no count either; it runs up to the first title or pair list.
void ReadBoundaries(ErrorFileState& s) {
  s.boundaries.clear();
  const int64_t file_size = s.file->size();
  int64_t index_end = file_size - s.index_start;
  // The file's end is kept as an offset from the index start like the others, so the last list
  // finds a boundary too.
  s.boundaries.insert(index_end);
  if (!SeekTo(*s.file, s.index_start)) return;
  for (int64_t at = 0; at + 8 <= index_end; at += 8) {
    unsigned char entry[8];
    if (s.file->read(reinterpret_cast<char*>(entry), 8) != 8) break;
    for (const int32_t offset : {ReadInt32(entry), ReadInt32(entry + 4)}) {
      if (offset == 0) continue;
      s.boundaries.insert(offset);
      // Each offset beyond the current entry can pull the end of the index closer. If the first
      // entry holds 80 and 120, index_end drops to 80 and at most ten entries are read.
      if (offset > at) index_end = std::min<int64_t>(index_end, offset);
    }
  }
}

// The common exit of a failed lookup. It returns store text or an empty string, not the shared
// title, which a nested report may have overwritten.
const char* FailedLookUp(int* text_number) {
  *text_number = kGenericText;
  if (State().depth < kSilentErrorDepth) return GetText(kGenericTitle);
  return "";
}

// The nested report does a lookup of its own and moves the file position, so a caller must give up
// its own lookup afterwards.
void ReportSeekFailure() {
  if (State().depth < kSilentErrorDepth) ReportError(32770, -1, 2, State().path);
}

void ReportShortRead(qint64 count, int expected) {
  if (State().depth < kSilentErrorDepth) {
    ReportError(32848, static_cast<int>(count), 2, State().path, expected);
  }
}

// The pair of a list that matches `code`: its text number, or nothing.
std::optional<int> MatchPair(int16_t pair_code, int16_t pair_text, int code) {
  // The catch-alls are tested before the code itself. Text numbers above 32767 are stored as
  // negative values: 32770 is held as -32766, and the cast to uint16_t restores it.
  if (pair_text == -1) return kGenericText;
  if (pair_text == -2) return static_cast<uint16_t>(pair_code);
  // Only the low 16 bits of the code take part, so 65537 matches a pair for code 1.
  if (pair_code == static_cast<int16_t>(code)) return static_cast<uint16_t>(pair_text);
  return std::nullopt;
}

// Counts a report or quiet lookup as in progress for its scope, whichever way the scope is left. A
// copy would lower the depth without having raised it, so copying is deleted.
class ErrorDepthGuard {
 public:
  ErrorDepthGuard() { ++State().depth; }
  ~ErrorDepthGuard() { --State().depth; }
  ErrorDepthGuard(const ErrorDepthGuard&) = delete;
  ErrorDepthGuard& operator=(const ErrorDepthGuard&) = delete;
};

}  // namespace

int OpenErrorFile() {
  ErrorFileState& s = State();
  if (s.file) return 0;
  const std::string path = TextStoreFilePath(kErrorFile);
  auto file = std::make_unique<QFile>(NativePath(path.c_str()));
  if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    ShowInfoMessage(1006);
    return -1;
  }
  int32_t index_start = 0;
  // A file cut right after its header is as damaged as one with a wrong header.
  if (CheckTextFileHeader(*file, 3, 1, 0, &index_start) != 0 || file->size() < index_start + 8) {
    file->close();
    ShowInfoMessage(1005);
    return -1;
  }
  // The state is filled only after all checks have passed, so a failed open leaves it closed and a
  // later call tries again. ReadBoundaries needs both the file and the index start.
  s.file = std::move(file);
  s.path = path;
  s.index_start = index_start;
  ReadBoundaries(s);
  return 0;
}

// The path is kept, and lookups after this fail as seek failures that still name it.
void CloseErrorFile() {
  ErrorFileState& s = State();
  s.file.reset();
  s.boundaries.clear();
}

const char* LookUpMessage(int message, int code, int* text_number) {
  ErrorFileState& s = State();
  int ignored = 0;
  if (!text_number) text_number = &ignored;
  // Drops the high bit: message 32770 is entry 2, at byte 16 of the index.
  const int64_t entry = message & 0x7FFF;
  QFile* file = s.file.get();
  if (!file || !SeekTo(*file, s.index_start + 8 * entry)) {
    ReportSeekFailure();
    return FailedLookUp(text_number);
  }
  unsigned char offsets[8];
  const qint64 offsets_read = file->read(reinterpret_cast<char*>(offsets), 8);
  if (offsets_read != 8) {
    ReportShortRead(offsets_read, 4);
    return FailedLookUp(text_number);
  }
  const int32_t title_offset = ReadInt32(offsets);
  const int32_t pairs_offset = ReadInt32(offsets + 4);
  if (title_offset == 0 || pairs_offset == 0) {
    if (s.depth < kSilentErrorDepth) ShowMessage(32882, 3);
    return FailedLookUp(text_number);
  }
  if (!SeekTo(*file, IndexedPosition(s.index_start, title_offset, file->size()))) {
    ReportSeekFailure();
    return FailedLookUp(text_number);
  }
  std::array<char, kTitleBlock> title{};
  const qint64 title_read = file->read(title.data(), kTitleBlock);
  if (title_read < 2) {
    ReportShortRead(title_read, 2);
    return FailedLookUp(text_number);
  }
  std::memcpy(s.title.data(), title.data(), static_cast<size_t>(title_read));
  // Ends a title cut short by the end of the file right after the bytes read; otherwise old
  // characters of the shared buffer would follow it.
  s.title[static_cast<size_t>(title_read)] = '\0';
  s.title[kTitleBlock - 1] = '\0';  // at most 40 characters

  if (!SeekTo(*file, IndexedPosition(s.index_start, pairs_offset, file->size()))) {
    ReportSeekFailure();
    return FailedLookUp(text_number);
  }
  // The first boundary strictly after the list's own start. With boundaries 80, 120 and 140, a
  // list at 120 ends at 140 and holds at most five pairs.
  const auto next = s.boundaries.upper_bound(pairs_offset);
  const int64_t list_end = next == s.boundaries.end() ? file->size() - s.index_start : *next;
  for (int64_t at = pairs_offset; at + 4 <= list_end; at += 4) {
    unsigned char pair[4];
    const qint64 pair_read = file->read(reinterpret_cast<char*>(pair), 4);
    if (pair_read != 4) {
      ReportShortRead(pair_read, 2);
      return FailedLookUp(text_number);
    }
    if (const auto text = MatchPair(ReadInt16(pair), ReadInt16(pair + 2), code)) {
      *text_number = *text;
      return s.title.data();
    }
  }
  // A list without a catch-all: the message keeps its title, the text is generic.
  *text_number = kGenericText;
  return s.title.data();
}

int LookUpMessageQuietly(int message, int code, int* text_number) {
  // From idle this raises the depth only to 1, so a broken entry is still reported.
  ErrorDepthGuard depth;
  LookUpMessage(message, code, text_number);
  return 0;
}

int ReportErrorV(int message, int code, int severity, FormatArgs args) {
  const StableArgs stable(args);
  ErrorDepthGuard depth;
  int text_number = kGenericText;
  // Copied into a string because the returned pointer may lead into the shared title buffer.
  const std::string title = LookUpMessage(message, code, &text_number);
  std::string caption = FormatText(GetText(33039), title, code);
  if (caption.size() > kCaptionMax) caption.resize(kCaptionMax);
  const std::string text = FormatChecked(GetText(text_number), stable.args(), kMessageMax);
  return ShowErrorBox(caption, text, severity);
}

void ReportFileAccessError(int message, int code, int flag) {
  std::string caption = GetText(3318);
  const std::string reason = GetText(flag != 0 ? 3319 : 3320);
  const std::string text = FormatText(GetText(message), code, reason);
  ShowErrorBox(caption, text.substr(0, kMessageMax), 3);
}

void ShowMessageV(int text, int severity, FormatArgs args) {
  const StableArgs stable(args);
  const std::string message = FormatChecked(GetText(text), stable.args(), kMessageMax);
  ShowErrorBox({}, message, severity);
}

int ShowErrorBox(std::string_view caption, std::string_view message, int severity) {
  // Declared first and so released last: the alarm check stays held until EndMessageBox has
  // finished.
  const AlarmCheckHold hold;
  const HWND owner = BeginMessageBox();
  const int answer = MessageBox(owner, message, caption, MB_OK | MB_ICONERROR | MB_TASKMODAL);
  EndMessageBox();
  return answer;
}
