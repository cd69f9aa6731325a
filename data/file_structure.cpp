/*
 * Copies the layout of one record file to another and builds or drops indexes from a definition: a
 * head, the key segments and perhaps a collating sequence, all split into keys by ParseDefinition.
 * CloneFileStructure reads the definition from the source, creates the target with the permanent
 * keys alone, then has AddSupplementalIndexes open the new file and add the rest.
 * CreateSupplementalIndexes and DropSupplementalIndexes instead take a definition from the caller,
 * work through the file's existing position block and treat each key in it alike, flagged
 * supplemental or not.
 */
#include "data/file_structure.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/data_seams.h"
#include "data/record_calls.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace {

constexpr int kMaxSegments = 28;
constexpr size_t kHeadSize = sizeof(rm::FileSpecHeader);
constexpr size_t kSegmentSize = sizeof(rm::KeySegmentSpec);
constexpr size_t kAcsSize = sizeof(rm::AcsSpec);

// One key may span several consecutive segments. A flag found on a single segment marks the whole
// key.
struct DefinedKey {
  int number = 0;  // the key's own number, from its last segment
  bool supplemental = false;
  bool usesAcs = false;
  std::vector<rm::KeySegmentSpec> segments;
};

struct ParsedDefinition {
  rm::FileSpecHeader head{};
  std::vector<DefinedKey> keys;
  int segmentCount = 0;
  // Points into the buffer that was parsed, so that buffer must outlive this struct and stay
  // unchanged.
  const uint8_t* acs = nullptr;  // the collating sequence behind the segments, if any
};

// Walks the segments (at most 28) until as many keys have ended as the head
// counts, never beyond `size` bytes: a definition cut short gives the keys that
// ended inside it.
ParsedDefinition ParseDefinition(const uint8_t* definition, size_t size) {
  ParsedDefinition parsed;
  if (!definition || size < kHeadSize) return parsed;
  std::memcpy(&parsed.head, definition, kHeadSize);
  DefinedKey current;
  size_t offset = kHeadSize;
  while (static_cast<int>(parsed.keys.size()) < parsed.head.keyCount &&
         parsed.segmentCount < kMaxSegments && offset + kSegmentSize <= size) {
    rm::KeySegmentSpec segment;
    std::memcpy(&segment, definition + offset, kSegmentSize);
    offset += kSegmentSize;
    ++parsed.segmentCount;
    current.segments.push_back(segment);
    if (segment.flags & rm::kKeySupplemental) current.supplemental = true;
    if (segment.flags & rm::kKeyAlternate) current.usesAcs = true;
    // A segment with the segmented flag is continued by the next one; the first without it ends
    // the key. Segments flagged yes, no, no therefore give two keys, of two segments and of one.
    if (!(segment.flags & rm::kKeySegmented)) {
      current.number = segment.keyNumber;
      parsed.keys.push_back(current);
      current = DefinedKey{};
    }
  }
  // The sequence is looked for only directly behind the last segment read, and only when it fits
  // whole within `size`.
  if (offset + kAcsSize <= size && definition[offset] == rm::kAcsSignature) parsed.acs = definition + offset;
  return parsed;
}

// One key as a create-index buffer: its segments, reserved fields cleared, and the
// collating sequence when a segment uses it.
std::vector<uint8_t> KeyBuffer(const DefinedKey& key, const uint8_t* acs, bool keepLastReserved) {
  std::vector<uint8_t> buffer;
  for (size_t i = 0; i < key.segments.size(); ++i) {
    rm::KeySegmentSpec segment = key.segments[i];
    bool last = i + 1 == key.segments.size();
    if (!(last && keepLastReserved)) {
      segment.uniqueValues = 0;
      segment.reserved = 0;
    }
    // Changes the local copy only; the parsed key keeps its own `supplemental` mark.
    segment.flags &= ~rm::kKeySupplemental;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&segment);
    buffer.insert(buffer.end(), bytes, bytes + kSegmentSize);
  }
  if (key.usesAcs && acs) buffer.insert(buffer.end(), acs, acs + kAcsSize);
  return buffer;
}

int CreateIndex(FileDescriptor& d, std::vector<uint8_t>& buffer, int keyNumber) {
  char key[kKeyBufferSize] = {};
  uint32_t length = static_cast<uint32_t>(buffer.size());
  return CallRecordManager(rm::kCreateIndex, d.positionBlock, buffer.data(), &length, key,
                           keyNumber);
}

// Reports a failure itself, so callers only pass on that it failed.
int ReadStat(DataFileNumber file, std::vector<uint8_t>& stat, FileTable& table) {
  FileDescriptor& d = table[file];
  stat.assign(rm::kStatBufferSize, 0);
  char key[kKeyBufferSize] = {};
  uint32_t length = rm::kStatBufferSize;
  int status = CallRecordManager(rm::kStat, d.positionBlock, stat.data(), &length, key, rm::kStatWithoutCount);
  if (status) {
    ReportRecordError(status, 2, d.displayText);
    return status;
  }
  // Cuts the buffer to the length returned, so that parsing by stat.size() stops where the data
  // ends.
  stat.resize(length);
  return 0;
}

}  // namespace

int CloneFileStructure(DataFileNumber source, DataFileNumber target, int createKeyNumber,
                       int* existed, const char* ownerName, FileTable& table) {
  std::vector<uint8_t> stat;
  if (ReadStat(source, stat, table)) return -1;
  ParsedDefinition parsed = ParseDefinition(stat.data(), stat.size());

  std::vector<uint8_t> create(kHeadSize);
  // Only the four fields copied below and the key count are set; the rest of the new head stays
  // zero.
  rm::FileSpecHeader head{};
  head.recordLength = parsed.head.recordLength;
  head.pageSize = parsed.head.pageSize;
  head.fileFlags = parsed.head.fileFlags;
  head.preallocatedPages = parsed.head.preallocatedPages;
  uint16_t keptKeys = 0;
  for (const DefinedKey& key : parsed.keys) {
    // With five keys of which two are supplemental, the create buffer gets three and keyCount
    // becomes 3. That 3 being less than the source's 5 is what later calls for
    // AddSupplementalIndexes.
    if (key.supplemental) continue;
    ++keptKeys;
    for (rm::KeySegmentSpec segment : key.segments) {
      segment.uniqueValues = 0;
      segment.reserved = 0;
      const auto* bytes = reinterpret_cast<const uint8_t*>(&segment);
      create.insert(create.end(), bytes, bytes + kSegmentSize);
    }
  }
  head.keyCount = keptKeys;
  // The head's room was reserved at the front of the buffer, because the key count is known only
  // after the loop.
  std::memcpy(create.data(), &head, kHeadSize);
  if (parsed.acs) create.insert(create.end(), parsed.acs, parsed.acs + kAcsSize);

  // The definition has already been copied into memory, so the source is no longer needed. In
  // overwrite mode it is closed from here on; in the other modes it stays open.
  if (createKeyNumber == rm::kCreateOverwrite) CloseDataFile(source, table);
  if (existed) *existed = 0;
  FileDescriptor& t = table[target];
  uint32_t length = static_cast<uint32_t>(create.size());
  int status = CallRecordManager(rm::kCreate, t.positionBlock, create.data(), &length, t.path,
                                 createKeyNumber);
  // A target that already exists is no failure here: it goes on to the check below. When
  // overwriting, "cannot create" does end the call.
  bool goesOn = status == rm::kOk || status == rm::kStatusFileExists ||
                (status == rm::kStatusCannotCreate && createKeyNumber != rm::kCreateOverwrite);
  if (!goesOn) {
    ReportRecordError(status, 2, t.displayText);
    return status;
  }
  if (status == rm::kOk && keptKeys < parsed.head.keyCount)
    status = AddSupplementalIndexes(target, stat.data(), parsed.segmentCount, parsed.acs, table);
  if (status == rm::kOk) return 0;

  // An existing target is accepted when it can be opened and its record length equals the
  // source's; its keys are not compared. The owner name serves only for this opening.
  if (existed) *existed = 1;
  int open = OpenDataFile(target, rm::kOpenNormal, ownerName ? ownerName : "", 0, table, 0);
  if (open) return open;
  std::vector<uint8_t> targetStat;
  int result = 0;
  if (ReadStat(target, targetStat, table)) {
    result = -1;
  } else {
    rm::FileSpecHeader targetHead;
    std::memcpy(&targetHead, targetStat.data(), kHeadSize);
    if (targetHead.recordLength != parsed.head.recordLength) {
      std::string name = GetText(t.displayText);
      ShowMessage(33421, 2, name.c_str());
      result = -1;
    }
  }
  CloseDataFile(target, table);
  return result;
}

int CloneFileStructure(DataFileNumber source, DataFileNumber target, int createKeyNumber,
                       int* existed, const char* ownerName) {
  return CloneFileStructure(source, target, createKeyNumber, existed, ownerName, MainFileTable());
}

int AddSupplementalIndexes(DataFileNumber target, const uint8_t* sourceDefinition,
                           int segmentCount, const uint8_t* collatingSequence, FileTable& table) {
  if (OpenDataFile(target, rm::kOpenNormal, "", 0, table, 0)) return -1;
  // The size ends right behind the segments, so this parse finds no collating sequence; the caller
  // hands it over separately.
  size_t size = kHeadSize + static_cast<size_t>(segmentCount) * kSegmentSize;
  ParsedDefinition parsed = ParseDefinition(sourceDefinition, size);
  for (const DefinedKey& key : parsed.keys) {
    if (!key.supplemental) continue;
    std::vector<uint8_t> buffer = KeyBuffer(key, collatingSequence, true);
    // Asks for the next free index number, not the key's own, unlike CreateSupplementalIndexes.
    if (CreateIndex(table[target], buffer, rm::kIndexNextFree)) break;
  }
  CloseDataFile(target, table);
  return 0;
}

// Returns 0 when disabled or when all keys were built, -1 when the busy window asks to stop,
// otherwise the status of the index that failed. Indexes built before a stop remain in the file.
int CreateSupplementalIndexes(DataFileNumber file, const uint8_t* definition, size_t size,
                              int enabled, int32_t closingText, FileTable& table) {
  if (!enabled) return 0;
  SetBusyLine(1, GetText(3251));
  ParsedDefinition parsed = ParseDefinition(definition, size);
  int result = 0;
  const int keyCount = static_cast<int>(parsed.keys.size());
  for (const DefinedKey& key : parsed.keys) {
    std::vector<uint8_t> buffer = KeyBuffer(key, parsed.acs, false);
    // Key numbers count from 0 and are shown from 1, so key 0 appears as 1, here and in the
    // messages below.
    std::string progress = FormatText(std::string(GetText(3252)), key.number + 1, keyCount);
    SetBusyLine(4, progress.c_str());
    // The index gets the key's own number. DropSupplementalIndexes forms the same sum, so both
    // must change together.
    result = CreateIndex(table[file], buffer, key.number + rm::kIndexAsNumber);
    if (result == rm::kOk) {
      if (StepBusyWindow()) {
        ShowInfoMessage(3253);
        result = -1;
      }
    } else if (result == rm::kStatusDuplicateKey) {
      ShowInfoMessage(3288, key.number + 1);
    } else if (result == 100) {
      ShowInfoMessage(3289, key.number + 1);
    } else {
      ReportRecordError(result, 2, table[file].displayText);
    }
    if (result) break;
  }
  // Reached after a failure or a stop as well, so the busy lines do not keep the progress text.
  SetBusyLine(1, GetText(closingText));
  SetBusyLine(4, "");
  return result;
}

// Stops at the first failure and returns its status without reporting it; indexes already dropped
// stay dropped.
int DropSupplementalIndexes(DataFileNumber file, const uint8_t* definition, size_t size,
                            int enabled, FileTable& table) {
  if (!enabled) return 0;
  ParsedDefinition parsed = ParseDefinition(definition, size);
  for (const DefinedKey& key : parsed.keys) {
    char keyBuffer[kKeyBufferSize] = {};
    uint32_t length = 0;
    int status = CallRecordManager(rm::kDropIndex, table[file].positionBlock, nullptr, &length,
                                   keyBuffer, key.number + rm::kIndexAsNumber);
    if (status) return status;
  }
  return 0;
}
