/*
 * Converts a file's description between the packed buffers of the call interface and
 * FileDefinition, and checks it on the way. Both parsers read keys through ReadKey, which passes
 * each segment to CheckSegment; CheckDefinition applies the same segment check to a definition
 * already in memory. BuildStatBuffer goes the other way and rebuilds the positions and flags that
 * parsing translated. Buffers are read strictly in sequence, keys first and collating sequences
 * after them, with one running offset.
 */
#include "platform/recordmanager/private/file_definition.h"

#include <cstring>

#include "platform/recordmanager/record_manager_codes.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace rm {

namespace {

constexpr int kMaxKeys = 119;
constexpr int kMaxSegments = 119;

// The order of the tests decides which status a caller sees when several things are wrong: empty
// length, then position, then type. In a record of 100 bytes, offset 96 with length 4 just fits,
// and offset 97 is refused.
int CheckSegment(const KeySegment& seg, uint16_t recordLength) {
  if (seg.length == 0) return kStatusInvalidKeyLength;
  if (seg.offset + seg.length > recordLength) return kStatusInvalidKeyPosition;
  switch (seg.Type()) {
    case kTypeDate:
    case kTypeTime:
      if (seg.length != 4) return kStatusKeyTypeError;
      break;
    // Integers may have any width from 1 to 8 bytes, 3 included, whereas the auto-increment type
    // below accepts only 2, 4 or 8.
    case kTypeInteger:
    case kTypeUnsignedBinary:
      if (seg.length > 8) return kStatusKeyTypeError;
      break;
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

// Buffers count positions from 1 and the engine counts offsets from 0, so position 1 becomes
// offset 0. The position must not be 0, which would wrap to 65535; ReadKey refuses it beforehand.
KeySegment ReadSegment(const uint8_t* at) {
  KeySegmentSpec definition;
  std::memcpy(&definition, at, sizeof definition);
  KeySegment seg;
  seg.offset = static_cast<uint16_t>(definition.position - 1);
  seg.length = definition.length;
  seg.flags = definition.flags;
  seg.extendedType = definition.extendedType;
  seg.nullValue = definition.nullValue;
  seg.acsNumber = definition.acsNumber;
  return seg;
}

// Reads one key's segments at data[*at]; advances *at.
int ReadKey(const uint8_t* data, uint32_t length, uint32_t* at, uint16_t recordLength,
            KeyDef* key) {
  // The buffer holds no segment count: a key goes on as long as its segments carry kKeySegmented.
  // On success *at stands just past the last one, where the next key or a collating sequence
  // begins.
  key->segments.clear();
  for (;;) {
    if (*at + sizeof(KeySegmentSpec) > length) return kStatusDataBufferTooShort;
    KeySegmentSpec raw;
    std::memcpy(&raw, data + *at, sizeof raw);
    if (raw.position == 0) return kStatusInvalidKeyPosition;
    KeySegment seg = ReadSegment(data + *at);
    *at += sizeof(KeySegmentSpec);
    if (int status = CheckSegment(seg, recordLength)) return status;
    key->segments.push_back(seg);
    if (!(seg.flags & kKeySegmented)) break;
    // Reached only when the segment just stored announces another. A key of exactly 119 segments
    // passes if its last one is unflagged; a 120th is refused before it is read.
    if (key->segments.size() >= kMaxSegments) return kStatusInvalidKeyCount;
  }
  // The first segment's flag speaks for the whole key.
  key->supplemental = key->segments.front().flags & kKeySupplemental;
  return kOk;
}

// The caller must make sure that a whole AcsSpec lies at this address. With a wrong signature the
// target stays untouched.
bool ReadAcs(const uint8_t* at, AcsDef* acs) {
  AcsSpec definition;
  std::memcpy(&definition, at, sizeof definition);
  if (definition.signature != kAcsSignature) return false;
  std::memcpy(acs->name.data(), definition.name, 8);
  std::memcpy(acs->map.data(), definition.map, 256);
  return true;
}

bool UsesAcs(const KeyDef& key) {
  for (const KeySegment& seg : key.segments) {
    if (seg.flags & kKeyAlternate) return true;
  }
  return false;
}

}  // namespace

// Replaces the keys and sequences of the given definition, but a failure partway leaves those read
// so far in it. Treat the result as usable only with status 0.
int ParseCreateBuffer(const uint8_t* data, uint32_t length, FileDefinition* definition) {
  if (!data || length < sizeof(FileSpecHeader)) return kStatusDataBufferTooShort;
  FileSpecHeader header;
  std::memcpy(&header, data, sizeof header);
  if (header.recordLength == 0) return kStatusInvalidRecordLength;
  if (header.keyCount > kMaxKeys) return kStatusInvalidKeyCount;
  definition->recordLength = header.recordLength;
  definition->pageSize = header.pageSize;
  definition->fileFlags = header.fileFlags;
  definition->preallocatedPages = header.preallocatedPages;
  definition->keys.clear();
  definition->acs.clear();
  uint32_t at = sizeof header;
  bool anyAcs = false;
  for (int k = 0; k < header.keyCount; ++k) {
    KeyDef key;
    // The key number comes from the place in the buffer, and each key starts with the column of
    // the same number.
    key.number = k;
    key.column = k;
    if (int status = ReadKey(data, length, &at, header.recordLength, &key)) return status;
    anyAcs = anyAcs || UsesAcs(key);
    definition->keys.push_back(std::move(key));
  }
  // Takes sequences while a complete one with the right signature follows. Anything else ends the
  // loop without an error, so trailing bytes are ignored.
  while (at + sizeof(AcsSpec) <= length && data[at] == kAcsSignature) {
    AcsDef acs;
    ReadAcs(data + at, &acs);
    definition->acs.push_back(acs);
    at += sizeof(AcsSpec);
  }
  // This has to wait until here, because the sequences come after the keys that refer to them.
  if (anyAcs && definition->acs.empty()) return kStatusInvalidAlternateSequence;
  return kOk;
}

// Unlike keys fresh from a create buffer, these may have gaps in their numbers: 0 and 5 together
// pass, 119 does not. The first problem found decides the status.
int CheckDefinition(const FileDefinition& definition) {
  if (definition.recordLength == 0) return kStatusInvalidRecordLength;
  if (definition.keys.size() > kMaxKeys) return kStatusInvalidKeyCount;
  for (size_t k = 0; k < definition.keys.size(); ++k) {
    const KeyDef& key = definition.keys[k];
    if (key.number < 0 || key.number >= kMaxKeys) return kStatusInvalidKeyCount;
    if (key.segments.empty() || key.segments.size() > kMaxSegments) return kStatusInvalidKeyCount;
    // Comparing with the earlier keys alone covers each pair once. A shared number or a shared
    // column is reported as a bad key count.
    for (size_t other = 0; other < k; ++other) {
      if (definition.keys[other].number == key.number ||
          definition.keys[other].column == key.column) {
        return kStatusInvalidKeyCount;
      }
    }
    for (const KeySegment& seg : key.segments) {
      if (int status = CheckSegment(seg, definition.recordLength)) return status;
      if (seg.UsesAcs() && definition.acs.empty()) return kStatusInvalidAlternateSequence;
    }
  }
  return kOk;
}

int ParseIndexBuffer(const uint8_t* data, uint32_t length, uint16_t recordLength, KeyDef* key,
                     std::optional<AcsDef>* acs) {
  if (!data) return kStatusDataBufferTooShort;
  uint32_t at = 0;
  if (int status = ReadKey(data, length, &at, recordLength, key)) return status;
  // Set whatever the segment flags say, since an index added this way is supplemental. The key's
  // number and column are not assigned here.
  key->supplemental = true;
  // Emptied first, so that a value afterwards means this buffer brought a sequence. At most one is
  // read.
  acs->reset();
  if (at + sizeof(AcsSpec) <= length && data[at] == kAcsSignature) {
    AcsDef def;
    ReadAcs(data + at, &def);
    *acs = def;
  }
  return kOk;
}

// Keys are written in the order of definition.keys, so that vector must already be in key-number
// order for the answer to be.
std::string BuildStatBuffer(const FileDefinition& definition, uint32_t recordCount) {
  std::string out;
  FileSpecHeader header{};
  header.recordLength = definition.recordLength;
  header.pageSize = definition.pageSize;
  header.keyCount = static_cast<uint16_t>(definition.keys.size());
  header.recordCount = recordCount;
  header.fileFlags = definition.fileFlags;
  header.preallocatedPages = definition.preallocatedPages;
  out.append(reinterpret_cast<const char*>(&header), sizeof header);
  for (const KeyDef& key : definition.keys) {
    for (size_t i = 0; i < key.segments.size(); ++i) {
      const KeySegment& seg = key.segments[i];
      KeySegmentSpec raw{};
      raw.position = static_cast<uint16_t>(seg.offset + 1);
      raw.length = seg.length;
      // The chaining flags are worked out anew from the key's shape, not copied. With three
      // segments the first two get kKeySegmented and the third does not, which is how ReadKey
      // finds the end; a supplemental key is marked on each segment.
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
  for (const AcsDef& acs : definition.acs) {
    AcsSpec raw{};
    raw.signature = kAcsSignature;
    std::memcpy(raw.name, acs.name.data(), 8);
    std::memcpy(raw.map, acs.map.data(), 256);
    out.append(reinterpret_cast<const char*>(&raw), sizeof raw);
  }
  return out;
}

}  // namespace rm
