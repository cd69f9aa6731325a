#pragma once
// Keys: their definitions and the order-preserving byte encoding that the engine
// stores in one column per key. Two key values compare in the record manager's
// order exactly when their encodings compare as byte strings (memcmp, shorter
// first), so SQLite's ordinary BLOB index gives the key order.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rm {

using AcsMap = std::array<uint8_t, 256>;

struct AcsDef {
  std::array<char, 8> name{};
  AcsMap map{};
};

struct KeySegment {
  uint16_t offset = 0;  // 0-based within the record
  uint16_t length = 0;
  uint16_t flags = 0;   // as declared, kKey* flags
  uint8_t extendedType = 0;
  uint8_t nullValue = 0;
  uint8_t acsNumber = 0;

  // The type the segment orders by: the extended type when one is given, else
  // unsigned binary for the binary flag, else a plain string.
  int Type() const;
  bool UsesAcs() const;
};

struct KeyDef {
  int number = 0;        // the key number callers use
  int column = 0;        // the stored column k<column>; never reused within a file
  bool supplemental = false;
  std::vector<KeySegment> segments;

  // Key attributes live on every segment alike; the first one is read.
  bool Duplicates() const;
  bool Modifiable() const;
  int Length() const;
};

// Appends the encoding of one segment's `seg.length` bytes. `acs` is the segment's
// collating sequence or null. Strings through a collating sequence compare their
// mapped bytes as signed chars (mapped values 0x80 and above first), as the
// program's own collation does.
void EncodeSegment(const KeySegment& seg, const uint8_t* bytes, const AcsMap* acs,
                   std::string* out);

// A segment holds its null value: every byte equals it; for a zero-terminated
// string only the text before the terminator counts, and with null value 0 an
// empty text is null.
bool SegmentIsNull(const KeySegment& seg, const uint8_t* bytes);

// The key's value as the caller sees it: its segments' bytes one after another.
void ExtractKey(const KeyDef& key, const uint8_t* record, std::string* raw);

// Encodes a raw key value (segments one after another). Returns false when the
// key's null flags leave a record with this value out of the key's index.
bool EncodeKey(const KeyDef& key, const uint8_t* raw, const std::vector<AcsDef>& acs,
               std::string* out);

// The collating sequence a segment uses, or null.
const AcsMap* SegmentAcs(const KeySegment& seg, const std::vector<AcsDef>& acs);

// Integers of 1 to 8 bytes, little-endian, as autoincrement fields hold them.
int64_t ReadSignedLe(const uint8_t* bytes, int length);
void WriteSignedLe(int64_t value, uint8_t* bytes, int length);

}  // namespace rm
