#pragma once
// The file description that create takes and stat gives back
// (rm::FileSpecHeader, rm::KeySegmentSpec, rm::AcsSpec) in and out of the
// engine's own form.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/recordmanager/private/key_codec.h"

namespace rm {

struct FileDefinition {
  uint16_t recordLength = 0;
  uint16_t pageSize = 0;
  uint16_t fileFlags = 0;
  uint16_t preallocatedPages = 0;
  std::vector<KeyDef> keys;  // numbered 0, 1, ... in the order given
  std::vector<AcsDef> acs;
};

// Returns a status: 0, 22 (buffer shorter than it says), 24 (record length),
// 26 (key count), 27 (segment outside the record), 29 (segment length),
// 48 (collating sequence missing or malformed), 49 (length wrong for the type).
int ParseCreateBuffer(const uint8_t* data, uint32_t length, FileDefinition* definition);

// A definition read back from a data file, checked as create checks one: status
// 0, or the status create would have given it. Also: key numbers unique and below
// 119, a column of its own for each key, and a collating sequence present when
// a segment needs one.
int CheckDefinition(const FileDefinition& definition);

// The data of create supplemental index: one key's segments, then optionally a
// collating sequence. Checks the segments against the record length as above.
int ParseIndexBuffer(const uint8_t* data, uint32_t length, uint16_t recordLength, KeyDef* key,
                     std::optional<AcsDef>* acs);

// Stat's answer: header, every key's segments in key-number order (each with its
// key number, supplemental keys flagged 128), then every collating sequence.
std::string BuildStatBuffer(const FileDefinition& definition, uint32_t recordCount);

}  // namespace rm
