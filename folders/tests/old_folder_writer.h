#pragma once
// Files in the record layouts of the program's older generations, written record
// by record: the conversion tests and the tool that makes an old folder to try
// the conversion by hand share them.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/file_table.h"
#include "data/record_calls.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace old_folder {

struct Segment {
  uint16_t offset;
  uint16_t length;
  bool binary;
};

// An old record built field by field.
struct OldRecord {
  std::vector<uint8_t> bytes;
  explicit OldRecord(size_t length) : bytes(length, 0) {}
  OldRecord& Text(size_t at, const std::string& text) {
    std::memcpy(bytes.data() + at, text.data(), text.size());
    return *this;
  }
  OldRecord& Word(size_t at, uint16_t value) {
    std::memcpy(bytes.data() + at, &value, 2);
    return *this;
  }
  OldRecord& Long(size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
    return *this;
  }
  // A 4-byte date (day, month, year) and time (hundredths, second, minute, hour).
  OldRecord& Date(size_t at, int day, int month, int year) {
    bytes[at] = static_cast<uint8_t>(day);
    bytes[at + 1] = static_cast<uint8_t>(month);
    return Word(at + 2, static_cast<uint16_t>(year));
  }
  OldRecord& Time(size_t at, int hour, int minute, int second) {
    bytes[at] = 55;
    bytes[at + 1] = static_cast<uint8_t>(second);
    bytes[at + 2] = static_cast<uint8_t>(minute);
    bytes[at + 3] = static_cast<uint8_t>(hour);
    return *this;
  }
  OldRecord& Triple(size_t at, int a, int b, int c) {
    return Word(at, static_cast<uint16_t>(a)).Word(at + 2, static_cast<uint16_t>(b)).Word(at + 4, static_cast<uint16_t>(c));
  }
  OldRecord& Cut(size_t length) {
    bytes.resize(length);
    return *this;
  }
};

// Writes a record-manager file at `path` with the record length, key 0 (and a
// key 1 allowing duplicates when given) and the records, in that order. False and
// the failing step in `error` when the file could not be written.
inline bool WriteOldDataFile(const std::string& path, uint16_t recordLength, bool variable,
                             const std::vector<Segment>& key, const std::vector<OldRecord>& records,
                             const std::vector<Segment>& key1, std::string* error) {
  std::vector<uint8_t> description(sizeof(rm::FileSpecHeader) + (key.size() + key1.size()) * sizeof(rm::KeySegmentSpec));
  rm::FileSpecHeader head{};
  head.recordLength = recordLength;
  head.pageSize = 4096;
  head.keyCount = static_cast<uint16_t>(key1.empty() ? 1 : 2);
  head.fileFlags = variable ? rm::kFileVariableLength : 0;
  std::memcpy(description.data(), &head, sizeof head);
  size_t at = sizeof head;
  auto addKey = [&](const std::vector<Segment>& segments, uint16_t extra) {
    for (size_t i = 0; i < segments.size(); ++i) {
      rm::KeySegmentSpec segment{};
      segment.position = static_cast<uint16_t>(segments[i].offset + 1);
      segment.length = segments[i].length;
      segment.flags = static_cast<uint16_t>((segments[i].binary ? rm::kKeyBinary : 0) | extra |
                                            (i + 1 < segments.size() ? rm::kKeySegmented : 0));
      std::memcpy(description.data() + at, &segment, sizeof segment);
      at += sizeof segment;
    }
  };
  addKey(key, 0);
  addKey(key1, rm::kKeyDuplicates);
  uint8_t block[kPositionBlockBytes] = {};
  char pathKey[kFilePathSize] = {};
  std::strncpy(pathKey, path.c_str(), sizeof pathKey - 1);
  uint32_t length = static_cast<uint32_t>(description.size());
  if (int status = CallRecordManager(rm::kCreate, block, description.data(), &length, pathKey, rm::kCreateOverwrite)) {
    *error = "create " + path + ": " + std::to_string(status);
    return false;
  }
  length = 0;
  if (int status = CallRecordManager(rm::kOpen, block, nullptr, &length, pathKey, rm::kOpenNormal)) {
    *error = "open " + path + ": " + std::to_string(status);
    return false;
  }
  bool ok = true;
  for (const OldRecord& record : records) {
    std::vector<uint8_t> data = record.bytes;
    uint32_t dataLength = static_cast<uint32_t>(data.size());
    char recordKey[256] = {};
    if (int status = CallRecordManager(rm::kInsert, block, data.data(), &dataLength, recordKey, 0)) {
      *error = "insert into " + path + ": " + std::to_string(status);
      ok = false;
      break;
    }
  }
  length = 0;
  CallRecordManager(rm::kClose, block, nullptr, &length, nullptr, 0);
  return ok;
}

}  // namespace old_folder
