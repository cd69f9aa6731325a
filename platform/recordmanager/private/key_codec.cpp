/*
 * Encodes raw key values, type by type, into byte strings that sort by plain byte comparison.
 * ExtractKey joins a record's segment bytes into the raw form; EncodeKey walks that form and, for
 * each segment, tests for null, finds the collating map and appends the encoded bytes. The order
 * of segments in the definition is therefore the order of significance. Nothing is kept between
 * calls.
 */
#include "platform/recordmanager/private/key_codec.h"

#include <cstring>

#include "platform/recordmanager/record_manager_codes.h"

namespace rm {

int KeySegment::Type() const {
  if (flags & kKeyExtendedType) return extendedType;
  if (flags & kKeyBinary) return kTypeUnsignedBinary;
  return kTypeString;
}

// An alternate-sequence flag on any other type is ignored, so numbers are not sent through a map.
bool KeySegment::UsesAcs() const {
  int type = Type();
  return (flags & kKeyAlternate) && (type == kTypeString || type == kTypeZString);
}

// Needs at least one segment: front() of an empty list is undefined.
bool KeyDef::Duplicates() const { return segments.front().flags & kKeyDuplicates; }
bool KeyDef::Modifiable() const { return segments.front().flags & kKeyModifiable; }

int KeyDef::Length() const {
  int length = 0;
  for (const KeySegment& seg : segments) length += seg.length;
  return length;
}

const AcsMap* SegmentAcs(const KeySegment& seg, const std::vector<AcsDef>& acs) {
  if (!seg.UsesAcs() || acs.empty()) return nullptr;
  // A number past the list falls back to the first map: with two maps, acsNumber 3 uses map 0.
  return seg.acsNumber < acs.size() ? &acs[seg.acsNumber].map : &acs.front().map;
}

namespace {

// Text bytes through the collating sequence, flipped so that unsigned byte order
// is the signed order of the mapped values.
inline uint8_t TextByte(uint8_t b, const AcsMap* acs) {
  // A mapped 0x80 becomes 0x00 and sorts first, a mapped 0x7F becomes 0xFF and sorts last. Without
  // a map the bytes keep their unsigned order.
  return acs ? static_cast<uint8_t>((*acs)[b] ^ 0x80) : b;
}

// Zero-terminated texts have no fixed width, so the terminator must sort below
// every text byte: 0x00 and 0x01 are escaped as 0x01 0x01 and 0x01 0x02, and the
// text ends with 0x00. A text is then below every longer text it begins.
void AppendEscaped(uint8_t b, std::string* out) {
  if (b <= 1) {
    out->push_back('\x01');
    out->push_back(static_cast<char>(b + 1));
  } else {
    out->push_back(static_cast<char>(b));
  }
}

// Puts the most significant byte of a little-endian number first. With flipTop 0x80 negatives sort
// below positives: in two bytes, -1 gives 7F FF, 0 gives 80 00 and 1 gives 80 01.
void AppendReversed(const uint8_t* bytes, int length, uint8_t flipTop, std::string* out) {
  for (int i = length - 1; i >= 0; --i) {
    uint8_t b = bytes[i];
    if (i == length - 1) b ^= flipTop;
    out->push_back(static_cast<char>(b));
  }
}

void AppendFloat(const uint8_t* bytes, int length, std::string* out) {
  if (length != 4 && length != 8) {
    AppendReversed(bytes, length, 0, out);
    return;
  }
  uint64_t bits = 0;
  std::memcpy(&bits, bytes, length);  // little-endian host
  uint64_t sign = length == 4 ? 0x80000000ull : 0x8000000000000000ull;
  uint64_t mask = length == 4 ? 0xFFFFFFFFull : ~0ull;
  // Negatives are inverted whole, so that a larger magnitude sorts lower; positives only gain the
  // sign bit, which puts them above. As 4-byte floats, -2 gives 3FFFFFFF, -1 gives 407FFFFF and 1
  // gives BF800000.
  bits = (bits & sign) ? (~bits & mask) : (bits | sign);
  for (int i = length - 1; i >= 0; --i) out->push_back(static_cast<char>(bits >> (8 * i)));
}

}  // namespace

void EncodeSegment(const KeySegment& seg, const uint8_t* bytes, const AcsMap* acs,
                   std::string* out) {
  size_t start = out->size();
  const int length = seg.length;
  switch (seg.Type()) {
    case kTypeZString: {
      // The end is looked for in the raw bytes, before mapping, since a mapped byte may itself be
      // 0. Bytes behind the terminator do not count.
      for (int i = 0; i < length && bytes[i] != 0; ++i) AppendEscaped(TextByte(bytes[i], acs), out);
      out->push_back('\0');
      break;
    }
    case kTypeString:
      for (int i = 0; i < length; ++i) out->push_back(static_cast<char>(TextByte(bytes[i], acs)));
      break;
    case kTypeInteger:
    case kTypeAutoIncrement:
      AppendReversed(bytes, length, 0x80, out);
      break;
    case kTypeUnsignedBinary:
      AppendReversed(bytes, length, 0, out);
      break;
    case kTypeFloat:
      AppendFloat(bytes, length, out);
      break;
    case kTypeDate:
      // day, month, 16-bit year: orders by year, month, day.
      if (length == 4) {
        const uint8_t ordered[4] = {bytes[3], bytes[2], bytes[1], bytes[0]};
        out->append(reinterpret_cast<const char*>(ordered), 4);
      } else {
        out->append(reinterpret_cast<const char*>(bytes), length);
      }
      break;
    case kTypeTime:
      // hundredths, second, minute, hour: orders by hour first.
      AppendReversed(bytes, length, 0, out);
      break;
    default:
      out->append(reinterpret_cast<const char*>(bytes), length);
      break;
  }
  // Inverts from `start` only, because `out` may already hold earlier segments. The 0x00 that ends
  // a text becomes 0xFF, so a longer text comes before the one it begins with.
  if (seg.flags & kKeyDescending) {
    for (size_t i = start; i < out->size(); ++i) (*out)[i] = static_cast<char>(~(*out)[i]);
  }
}

bool SegmentIsNull(const KeySegment& seg, const uint8_t* bytes) {
  int length = seg.length;
  if (seg.Type() == kTypeZString) {
    int text = 0;
    while (text < length && bytes[text] != 0) ++text;
    // With null value 0x20 an empty text is not null, while a text of blanks alone is.
    if (text == 0) return seg.nullValue == 0;
    length = text;
  }
  for (int i = 0; i < length; ++i) {
    if (bytes[i] != seg.nullValue) return false;
  }
  return true;
}

void ExtractKey(const KeyDef& key, const uint8_t* record, std::string* raw) {
  raw->clear();
  for (const KeySegment& seg : key.segments) {
    raw->append(reinterpret_cast<const char*>(record + seg.offset), seg.length);
  }
}

bool EncodeKey(const KeyDef& key, const uint8_t* raw, const std::vector<AcsDef>& acs,
               std::string* out) {
  out->clear();
  const uint16_t flags = key.segments.front().flags;
  const bool nullAll = flags & kKeyNullAll;
  const bool nullAny = flags & kKeyNullAny;
  bool allNull = true;
  bool anyNull = false;
  const uint8_t* at = raw;
  for (const KeySegment& seg : key.segments) {
    if (nullAll || nullAny) {
      bool isNull = SegmentIsNull(seg, at);
      allNull = allNull && isNull;
      anyNull = anyNull || isNull;
    }
    // Encoded even when the key turns out to be left out, so `out` is filled whatever the answer.
    // `at` then moves by the raw length, which may differ from the encoded one.
    EncodeSegment(seg, at, SegmentAcs(seg, acs), out);
    at += seg.length;
  }
  if (nullAll && allNull) return false;
  if (nullAny && anyNull) return false;
  return true;
}

int64_t ReadSignedLe(const uint8_t* bytes, int length) {
  uint64_t value = 0;
  for (int i = length - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  // Extends the sign: the bytes FE FF read as 0xFFFE, bit 15 is set, and the result is -2. Eight
  // bytes need no extension, and a shift by 64 would be undefined.
  if (length < 8 && (value >> (8 * length - 1)) & 1) value |= ~0ull << (8 * length);
  return static_cast<int64_t>(value);
}

void WriteSignedLe(int64_t value, uint8_t* bytes, int length) {
  uint64_t bits = static_cast<uint64_t>(value);
  // Higher bytes are dropped without notice: 300 written to one byte leaves 44.
  for (int i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace rm
