/*
 * Makes repeatable test records and describes their keys twice: as the definition the engine
 * creates a file from, and as ready-made key bytes for a plain table. InitUpper has to run first,
 * since the definition and the key bytes both read the table it fills. EngineFile then carries an
 * open file's position block and key buffer from call to call, which the scan and the random gets
 * rely on. The record maker, both key descriptions and the extended request share the field
 * offsets and have to keep agreeing on them.
 */
#pragma once
// The data of the record manager's benchmarks: Address Book entries of 2,038
// bytes with the entry file's eight keys, built the same way for every side.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace bench {

inline constexpr uint16_t kRecordLength = 2038;
// Records an extended get returns per call.
inline constexpr uint16_t kPerCall = 200;

inline uint8_t upper[256];

struct Field {
  uint16_t offset, length;
};
// Name key: 2 at 50 + 40 at 52; the null keys; the unique id keys.
constexpr Field kId{24, 24}, kType{50, 2}, kName{52, 40}, kCompany{1222, 40}, kCity{1302, 40},
    kZip{1462, 20}, kEmail{902, 40}, kPhone{174, 22};

// Multiplying by an odd number and the exclusive or are both reversible in 32 bits, so different i
// give different ids, scattered over the key order. The text is 9 characters long: i = 0 gives
// E5BD1E995.
inline std::string EntryId(int i) {
  char id[24];
  std::snprintf(id, sizeof id, "E%08X", (static_cast<uint32_t>(i) * 2654435761u) ^ 0x5bd1e995u);
  return id;
}

inline std::string MakeRecord(int i, std::mt19937& random) {
  static const char* syllables[] = {"an", "ber", "cor", "dal", "en", "fin", "gar", "hol",
                                    "is", "jo", "ka", "lin", "mar", "nor", "ol", "pet",
                                    "ros", "sand", "ter", "ul", "ver", "win", "\xE9l", "\xF6s"};
  auto word = [&](int parts) {
    std::string w;
    for (int p = 0; p < parts; ++p) w += syllables[random() % 24];
    w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
    return w;
  };
  // The zero filling ends each text, and it leaves an optional field that is not put as empty
  // text, which RawKeys then marks absent.
  std::string rec(kRecordLength, '\0');
  uint32_t db = 4711, seq = static_cast<uint32_t>(i + 1);
  std::memcpy(rec.data(), &db, 4);
  std::memcpy(rec.data() + 4, &seq, 4);
  auto put = [&](Field f, const std::string& text) {
    std::memcpy(rec.data() + f.offset, text.data(), std::min<size_t>(text.size(), f.length - 1));
  };
  put(kId, EntryId(i));
  put(kType, std::string(1, "1234"[random() % 4]));
  put(kName, word(2) + " " + word(3));
  // Whether a field is filled decides how many numbers are drawn, so adding or moving a draw
  // changes everything made after it from the same seed.
  if (random() % 3) put(kCompany, word(3) + " Ltd");
  put(kCity, word(2));
  if (random() % 2) put(kZip, std::to_string(10000 + random() % 89999));
  if (random() % 2) put(kEmail, word(2) + "@example.com");
  if (random() % 4) put(kPhone, "+1 555 " + std::to_string(random() % 10000000));
  // Filler past the last key field, which ends at 1482; it starts with 'o', as 1600 % 26 = 14.
  for (uint16_t at = 1600; at < 2000; ++at) rec[at] = static_cast<char>('a' + at % 26);
  return rec;
}


inline void InitUpper() {
  for (int i = 0; i < 256; ++i) upper[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
  upper[0xE9] = 'E';
  upper[0xF6] = 'O';
}

// Lays the header, 11 key segments and the collating sequence one after another. kKeySegmented
// joins a segment to the next, so the segments make the 8 keys the header announces: two each for
// keys 0, 1 and 7, one each for keys 2 to 6. The order of the segments sets the key numbers that
// callers pass, such as 0 for the id and 1 for type and name.
inline std::string EntryDefinition() {
  std::string out;
  rm::FileSpecHeader header{kRecordLength, 4096, 8, 0,
                            rm::kFileVariableLength | rm::kFileCompression, 0, 0};
  out.append(reinterpret_cast<const char*>(&header), sizeof header);
  auto seg = [&](uint16_t offset, uint16_t length, uint16_t flags, uint8_t type) {
    rm::KeySegmentSpec s{};
    // Positions count from 1 here: offset 24 becomes 25.
    s.position = static_cast<uint16_t>(offset + 1);
    s.length = length;
    s.flags = flags | (type ? rm::kKeyExtendedType : 0);
    s.extendedType = type;
    out.append(reinterpret_cast<const char*>(&s), sizeof s);
  };
  const uint16_t z = rm::kTypeZString, up = rm::kKeyAlternate, dm = rm::kKeyDuplicates | rm::kKeyModifiable;
  seg(kId.offset, kId.length, rm::kKeyModifiable | up | rm::kKeySegmented, z);
  seg(48, 2, rm::kKeyModifiable | rm::kKeyBinary, 0);
  seg(kType.offset, kType.length, dm | up | rm::kKeySegmented, z);
  seg(kName.offset, kName.length, dm | up, z);
  for (Field f : {kCompany, kCity, kZip, kEmail, kPhone}) seg(f.offset, f.length, dm | up | rm::kKeyNullAll, z);
  seg(0, 4, rm::kKeyBinary | rm::kKeySegmented, 0);
  seg(4, 4, rm::kKeyBinary, 0);
  rm::AcsSpec acs{};
  acs.signature = rm::kAcsSignature;
  std::memcpy(acs.name, "UPPER   ", 8);
  std::memcpy(acs.map, upper, 256);
  out.append(reinterpret_cast<const char*>(&acs), sizeof acs);
  return out;
}

inline std::string UpperText(const std::string& rec, Field f) {
  std::string out;
  for (uint16_t i = 0; i < f.length && rec[f.offset + i]; ++i) out.push_back(static_cast<char>(upper[static_cast<uint8_t>(rec[f.offset + i])]));
  return out;
}

// The filter: type not "4", and name from "M" on through the collating sequence.
// Extracted: id, name and city.
// The eight key values a plain table keys an entry by: text through the same
// table, integers big-endian; the optional keys are absent for empty text.
struct RawKeys {
  explicit RawKeys(const std::string& rec) {
    // The zero byte ends the text, so an id sorts before a longer one that begins with it. Bytes
    // 49 and 48 change places to put the high byte first.
    value[0] = UpperText(rec, kId) + '\0' + rec.substr(49, 1) + rec.substr(48, 1);
    value[1] = UpperText(rec, kType) + '\0' + UpperText(rec, kName);
    int k = 2;
    for (Field f : {kCompany, kCity, kZip, kEmail, kPhone}) {
      value[k] = UpperText(rec, f);
      present[k] = !value[k].empty();
      ++k;
    }
    // Both integers are turned high byte first, so that comparing bytes gives number order:
    // sequence 256, stored as 00 01 00 00, becomes 00 00 01 00.
    value[7] = {rec[3], rec[2], rec[1], rec[0], rec[7], rec[6], rec[5], rec[4]};
  }
  std::string value[8];
  bool present[8] = {true, true, true, true, true, true, true, true};
};

inline const Field kExtract[] = {kId, kName, kCity};

inline std::string ExtendedRequest(const char* header, bool filtered = true) {
  // Room for the head, which can be filled in only at the end because it carries the size of the
  // whole request.
  std::string out(8, '\0');
  auto term = [&](Field f, uint8_t comparison, uint8_t connector, std::string value) {
    rm::ExtendedTermHead head{rm::kTypeZString, f.length, f.offset, comparison, connector};
    out.append(reinterpret_cast<const char*>(&head), sizeof head);
    value.resize(f.length, '\0');
    out += value;
  };
  uint16_t terms = 0;
  if (filtered) {
    term(kType, rm::kCompareNotEqual, rm::kConnectorAnd, "4");
    term(kName, rm::kCompareGreaterOrEqual | rm::kCompareAlternate, rm::kConnectorLast, "M");
    terms = 2;
  }
  rm::ExtendedExtractorHead extractor{kPerCall, 3};
  out.append(reinterpret_cast<const char*>(&extractor), sizeof extractor);
  for (Field f : kExtract) {
    rm::ExtendedExtractorField field{f.length, f.offset};
    out.append(reinterpret_cast<const char*>(&field), sizeof field);
  }
  rm::ExtendedGetHead head{static_cast<uint16_t>(out.size()), {header[0], header[1]}, 0, terms};
  std::memcpy(out.data(), &head, sizeof head);
  return out;
}

// A data file of the benchmark through the record manager's one call.
struct EngineFile {
  uint8_t pb[kPositionBlockSize] = {};
  char key[256] = {};

  bool Open(const std::string& path, bool create) {
    std::string name = path;
    // Pads the name with zeros to 256 bytes, one more than the key length of 255 passed below.
    name.resize(256, '\0');
    if (create) {
      std::string definition = EntryDefinition();
      uint32_t length = static_cast<uint32_t>(definition.size());
      uint8_t scratch[kPositionBlockSize] = {};
      if (RecordManagerCall(rm::kCreate, scratch, definition.data(), &length, name.data(), 255, 0)) return false;
    }
    uint32_t length = 0;
    return RecordManagerCall(rm::kOpen, pb, nullptr, &length, name.data(), 255, 0) == 0;
  }
  int Call(int op, void* data, uint32_t* length, int keyNumber) {
    return RecordManagerCall(op, pb, data, length, key, 255, keyNumber);
  }
  void Close() {
    uint32_t length = 0;
    Call(rm::kClose, nullptr, &length, 0);
  }
};

// Reads every record by key 1 from the first; the records read.
inline long ScanByName(EngineFile& file) {
  std::string data(kRecordLength, '\0');
  long n = 0;
  uint32_t length = kRecordLength;
  // A status other than 0 ends the walk, a failure as well as the end of the file, so the caller
  // has to compare the count with the records it expects.
  for (int st = file.Call(rm::kGetFirst, data.data(), &length, 1); st == 0;
       st = file.Call(rm::kGetNext, data.data(), &length, 1)) {
    ++n;
    // The call gets length by pointer and may change it, so the full buffer size is set again
    // before the next get.
    length = kRecordLength;
  }
  return n;
}

inline constexpr int kRandomGets = 10000;

// The same 10,000 record numbers below `records` in every run.
inline std::vector<int> RandomPicks(int records) {
  std::mt19937 random(7);
  std::vector<int> picks(kRandomGets);
  // records must be above 0, and a number can be picked more than once.
  for (int& p : picks) p = static_cast<int>(random() % records);
  return picks;
}

// Reads the picked records by their ids (key 0).
inline void GetEqualByIds(EngineFile& file, const std::vector<int>& picks) {
  std::string data(kRecordLength, '\0');
  for (int i : picks) {
    // Key 0 is 26 bytes long, 24 of id and 2 for the word at offset 48. MakeRecord leaves that
    // word zero, so the cleared tail matches it.
    std::memset(file.key, 0, 26);
    const std::string id = EntryId(i);
    std::memcpy(file.key, id.data(), id.size());
    uint32_t length = kRecordLength;
    if (file.Call(rm::kGetEqual, data.data(), &length, 0)) std::fprintf(stderr, "engine miss\n");
  }
}

}  // namespace bench
