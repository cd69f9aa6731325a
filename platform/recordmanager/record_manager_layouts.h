#pragma once
// Byte layouts exchanged with the record manager: the file description that
// create takes and stat returns, the version answer, and the heads of the chunk
// and extended-get buffers. All integers little-endian.

#include <cstddef>
#include <cstdint>

namespace rm {

#pragma pack(push, 1)

// 16 bytes at the start of a create or stat buffer.
struct FileSpecHeader {
  uint16_t recordLength;
  uint16_t pageSize;
  uint16_t keyCount;
  uint32_t recordCount;  // 0 at create; the number of records in stat
  uint16_t fileFlags;
  uint16_t reserved;
  uint16_t preallocatedPages;
};
static_assert(sizeof(FileSpecHeader) == 16);
static_assert(offsetof(FileSpecHeader, recordCount) == 6);
static_assert(offsetof(FileSpecHeader, fileFlags) == 10);
static_assert(offsetof(FileSpecHeader, preallocatedPages) == 14);

// One key segment, behind the header, 16 bytes each; the segments of one key are
// joined by kKeySegmented on all but the last.
struct KeySegmentSpec {
  uint16_t position;  // counted from 1
  uint16_t length;
  uint16_t flags;
  uint32_t uniqueValues;  // stat: distinct values of the key; create: reserved
  uint8_t extendedType;
  uint8_t nullValue;
  uint16_t reserved;
  uint8_t keyNumber;      // stat: the key's number; create index: the number asked for
  uint8_t acsNumber;
};
static_assert(sizeof(KeySegmentSpec) == 16);
static_assert(offsetof(KeySegmentSpec, uniqueValues) == 6);
static_assert(offsetof(KeySegmentSpec, extendedType) == 10);
static_assert(offsetof(KeySegmentSpec, nullValue) == 11);
static_assert(offsetof(KeySegmentSpec, keyNumber) == 14);
static_assert(offsetof(KeySegmentSpec, acsNumber) == 15);

// An alternate collating sequence, behind the last segment.
inline constexpr uint8_t kAcsSignature = 0xAC;
struct AcsSpec {
  uint8_t signature;  // kAcsSignature
  char name[8];       // blank-padded, "UPPER" for the program's files
  uint8_t map[256];
};
static_assert(sizeof(AcsSpec) == 265);

// Largest stat answer: header, 44 segments and the collating sequence.
inline constexpr uint32_t kStatBufferSize = 729;

// Answer of version (5 bytes).
struct VersionInfo {
  uint16_t major;
  uint16_t minor;
  char product;
};
static_assert(sizeof(VersionInfo) == 5);

// Update chunk (operation 53), direct, append and next-in-record forms: this head,
// then chunkCount × {offset, length, 4 reserved bytes} (the program sends one),
// then the chunk bytes. The truncate form is subfunction kChunkTruncate and one
// long (4, unused).
struct ChunkUpdateHead {
  uint32_t subfunction;
  uint32_t chunkCount;
};
struct ChunkPiece {
  uint32_t offset;    // ignored by append and next-in-record
  uint32_t length;
  uint32_t reserved;  // a pointer in the caller's API of old; unused
};
static_assert(sizeof(ChunkUpdateHead) == 8);
static_assert(sizeof(ChunkPiece) == 12);

// Get chunk (operation 23, key number kGetChunk): this head, then chunkCount
// ChunkPiece entries (offset ignored by the next-in-record form). The answer (the
// chunk bytes, one piece after another) replaces it from byte 0.
struct ChunkGetHead {
  uint32_t position;
  uint32_t subfunction;  // kChunkDirect or kChunkNextInRecord
  uint32_t chunkCount;
};
static_assert(sizeof(ChunkGetHead) == 12);

// Extended get request head (operations 36 to 39); terms follow, each
// ExtendedTermHead and then the value (field-length bytes, or a 2-byte field
// offset with kCompareWithField), then ExtendedExtractorHead and its fields.
struct ExtendedGetHead {
  uint16_t descriptorLength;
  char header[2];  // "UC": examine the current record first; "EG": start after it
  uint16_t maxRejects;
  uint16_t termCount;
};
struct ExtendedTermHead {
  uint8_t dataType;
  uint16_t fieldLength;
  uint16_t fieldOffset;  // 0-based
  uint8_t comparison;
  uint8_t connector;  // kConnectorLast, kConnectorAnd, kConnectorOr
};
struct ExtendedExtractorHead {
  uint16_t recordCount;
  uint16_t fieldCount;
};
struct ExtendedExtractorField {
  uint16_t length;
  uint16_t offset;
};
static_assert(sizeof(ExtendedGetHead) == 8);
static_assert(sizeof(ExtendedTermHead) == 7);
static_assert(sizeof(ExtendedExtractorHead) == 4);
static_assert(sizeof(ExtendedExtractorField) == 4);
// The answer: uint16 record count, then per record uint16 length (of the extracted
// bytes), uint32 position, the extracted bytes.

#pragma pack(pop)

}  // namespace rm
