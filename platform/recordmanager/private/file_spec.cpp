/*
 * Reads the packed file and index descriptions of the call interface into FileSpec and KeyDef, and
 * writes a FileSpec back as the answer to stat. The parsers share ReadKey, which consumes a chain
 * of segments and checks each against the record length before storing it. A running offset passes
 * from the header through the keys to the collating sequences, so the order of the reads is the
 * buffer's layout. Problems come back as status codes, and the first one ends the parse.
 */
#include "platform/recordmanager/private/file_spec.h"

#include <cstring>

#include "platform/recordmanager/record_manager_codes.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace rm {

namespace {

constexpr int kMaxKeys = 119;
constexpr int kMaxSegments = 119;

// Tests length, then the end of the segment, then the width the type demands. For types not
// listed, any nonzero length inside the record will do.
int CheckSegment(const KeySegment& seg, uint16_t recordLength) {
  if (seg.length == 0) return kStatusInvalidKeyLength;
  if (seg.offset + seg.length > recordLength) return kStatusInvalidKeyPosition;
  switch (seg.Type()) {
    case kTypeDate:
    case kTypeTime:
      if (seg.length != 4) return kStatusKeyTypeError;
      break;
    case kTypeInteger:
    case kTypeUnsignedBinary:
      if (seg.length > 8) return kStatusKeyTypeError;
      break;
    // Narrower than the integer rule above: a width of 3 passes there but is refused here.
    case kTypeAutoIncrement:
      if (seg.length != 2 && seg.length != 4 && seg.length != 8) return kStatusKeyTypeError;
      break;
    case kTypeFloat:
      if (seg.length != 4 && seg.length != 8) return kStatusKeyTypeError;
      break;
    default:
      break;
  }
  return kOk;
}

// Expects a position of at least 1, already checked by ReadKey, and shifts it down to a zero-based
// offset: position 11 becomes offset 10. The bytes are copied out first because the buffer need
// not be aligned for the struct.
KeySegment ReadSegment(const uint8_t* at) {
  KeySegmentSpec spec;
  std::memcpy(&spec, at, sizeof spec);
  KeySegment seg;
  seg.offset = static_cast<uint16_t>(spec.position - 1);
  seg.length = spec.length;
  seg.flags = spec.flags;
  seg.extendedType = spec.extendedType;
  seg.nullValue = spec.nullValue;
  seg.acsNumber = spec.acsNumber;
  return seg;
}

// Reads one key's segments at data[*at]; advances *at.
int ReadKey(const uint8_t* data, uint32_t length, uint32_t* at, uint16_t recordLength,
            KeyDef* key) {
  // Clearing lets a KeyDef be reused. After an error the key may hold the segments accepted so
  // far, and *at may have moved.
  key->segments.clear();
  for (;;) {
    if (*at + sizeof(KeySegmentSpec) > length) return kStatusDataBufferTooShort;
    KeySegmentSpec raw;
    std::memcpy(&raw, data + *at, sizeof raw);
    // Caught before the conversion, where subtracting 1 would turn 0 into 65535 and the fault
    // would no longer be recognizable as a zero position.
    if (raw.position == 0) return kStatusInvalidKeyPosition;
    KeySegment seg = ReadSegment(data + *at);
    *at += sizeof(KeySegmentSpec);
    if (int status = CheckSegment(seg, recordLength)) return status;
    key->segments.push_back(seg);
    if (!(seg.flags & kKeySegmented)) break;
    // The count is tested only when another segment is due, so 119 segments are allowed and a
    // chain that wants more is refused.
    if (key->segments.size() >= kMaxSegments) return kStatusInvalidKeyCount;
  }
  key->supplemental = key->segments.front().flags & kKeySupplemental;
  return kOk;
}

// Copies fixed sizes, an 8-byte name and a 256-byte map with one entry for each byte value. Both
// callers have already tested the signature and the remaining length, which is why they ignore the
// result.
bool ReadAcs(const uint8_t* at, AcsDef* acs) {
  AcsSpec spec;
  std::memcpy(&spec, at, sizeof spec);
  if (spec.signature != kAcsSignature) return false;
  std::memcpy(acs->name.data(), spec.name, 8);
  std::memcpy(acs->map.data(), spec.map, 256);
  return true;
}

// One flagged segment is enough to make the key depend on a collating sequence.
bool UsesAcs(const KeyDef& key) {
  for (const KeySegment& seg : key.segments) {
    if (seg.flags & kKeyAlternate) return true;
  }
  return false;
}

}  // namespace

// Nothing is written to the spec until the header's record length and key count have passed. Later
// errors can leave it with only some of its keys.
int ParseCreateBuffer(const uint8_t* data, uint32_t length, FileSpec* spec) {
  if (!data || length < sizeof(FileSpecHeader)) return kStatusDataBufferTooShort;
  FileSpecHeader header;
  std::memcpy(&header, data, sizeof header);
  if (header.recordLength == 0) return kStatusInvalidRecordLength;
  if (header.keyCount > kMaxKeys) return kStatusInvalidKeyCount;
  spec->recordLength = header.recordLength;
  spec->pageSize = header.pageSize;
  spec->fileFlags = header.fileFlags;
  spec->preallocatedPages = header.preallocatedPages;
  spec->keys.clear();
  spec->acs.clear();
  uint32_t at = sizeof header;
  // Remembers across keys whether a sequence is needed, as none has been read while the keys are
  // parsed.
  bool anyAcs = false;
  for (int k = 0; k < header.keyCount; ++k) {
    KeyDef key;
    key.number = k;
    key.column = k;
    if (int status = ReadKey(data, length, &at, header.recordLength, &key)) return status;
    anyAcs = anyAcs || UsesAcs(key);
    spec->keys.push_back(std::move(key));
  }
  // The signature byte tells a sequence from unrelated trailing data, and the length test comes
  // first so that data[at] is not read past the end.
  while (at + sizeof(AcsSpec) <= length && data[at] == kAcsSignature) {
    AcsDef acs;
    ReadAcs(data + at, &acs);
    spec->acs.push_back(acs);
    at += sizeof(AcsSpec);
  }
  if (anyAcs && spec->acs.empty()) return kStatusInvalidAlternateSequence;
  return kOk;
}

// Handles a single key, starting at the first byte with no header before it, so the record length
// has to come from the caller.
int ParseIndexBuffer(const uint8_t* data, uint32_t length, uint16_t recordLength, KeyDef* key,
                     std::optional<AcsDef>* acs) {
  if (!data) return kStatusDataBufferTooShort;
  uint32_t at = 0;
  if (int status = ReadKey(data, length, &at, recordLength, key)) return status;
  key->supplemental = true;
  // Drops any sequence left from an earlier call; the optional stays empty if none follows the
  // segments.
  acs->reset();
  if (at + sizeof(AcsSpec) <= length && data[at] == kAcsSignature) {
    AcsDef def;
    ReadAcs(data + at, &def);
    *acs = def;
  }
  return kOk;
}

// Builds the layout that ParseCreateBuffer reads, with the record count and key numbers filled in
// as well.
std::string BuildStatBuffer(const FileSpec& spec, uint32_t recordCount) {
  std::string out;
  FileSpecHeader header{};
  header.recordLength = spec.recordLength;
  header.pageSize = spec.pageSize;
  header.keyCount = static_cast<uint16_t>(spec.keys.size());
  header.recordCount = recordCount;
  header.fileFlags = spec.fileFlags;
  header.preallocatedPages = spec.preallocatedPages;
  out.append(reinterpret_cast<const char*>(&header), sizeof header);
  for (const KeyDef& key : spec.keys) {
    for (size_t i = 0; i < key.segments.size(); ++i) {
      const KeySegment& seg = key.segments[i];
      // Zero-initialized so that members not set below go out as zeros, not as leftover memory.
      KeySegmentSpec raw{};
      raw.position = static_cast<uint16_t>(seg.offset + 1);
      raw.length = seg.length;
      // Both flags are removed and set again from the key itself: kKeySegmented on each segment
      // but the last, kKeySupplemental on each segment of a supplemental key. A key of one segment
      // therefore goes out without kKeySegmented.
      uint16_t flags = seg.flags & ~(kKeySegmented | kKeySupplemental);
      if (i + 1 < key.segments.size()) flags |= kKeySegmented;
      if (key.supplemental) flags |= kKeySupplemental;
      raw.flags = flags;
      raw.extendedType = seg.extendedType;
      raw.nullValue = seg.nullValue;
      raw.keyNumber = static_cast<uint8_t>(key.number);
      raw.acsNumber = seg.acsNumber;
      out.append(reinterpret_cast<const char*>(&raw), sizeof raw);
    }
  }
  for (const AcsDef& acs : spec.acs) {
    AcsSpec raw{};
    raw.signature = kAcsSignature;
    std::memcpy(raw.name, acs.name.data(), 8);
    std::memcpy(raw.map, acs.map.data(), 256);
    out.append(reinterpret_cast<const char*>(&raw), sizeof raw);
  }
  return out;
}

}  // namespace rm
