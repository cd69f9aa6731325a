#pragma once
// The one import or export in progress: the file, its kind, the options the screens
// chose and the field map that sends each source field (or each export column) to
// its target. Nothing else runs an exchange at the same time.

#include <cstdint>
#include <string>
#include <vector>

// Built-in targets; numbers 299 to 332 are the entry field ids the rest of the system
// uses too.
enum ExchangeTarget : int32_t {
  kTargetNote = 0,
  kTargetFullName = 1,
  kTargetSkip = 2,
  kTargetAllNotes = 3,
  kTargetParentFullName = 4,
  kTargetParentName = 5,
  kTargetTitle = 299,
  kTargetFirstName = 300,
  kTargetInitial = 301,
  kTargetLastName = 302,
  kTargetPosition = 303,
  kTargetSalutation = 304,
  kTargetCompany = 305,
  kTargetAddress1 = 306,
  kTargetAddress4 = 309,
  kTargetCity = 310,
  kTargetState = 311,
  kTargetPostalCode = 312,
  kTargetCountry = 313,
  kTargetPhone1 = 314,
  kTargetExtension4 = 321,
  kTargetId = 322,
  kTargetPrivate = 323,
  kTargetOwner = 332,
};

// The target word of a built-in target; a user-defined field's target word is its
// type word (high byte: 0 table, 1 date, 2 number, 3 text; low byte: decimals of a
// number, length of a text).
inline constexpr uint32_t kBuiltInTargetWord = 0xFFFF;

struct ExchangeMapEntry {
  uint32_t targetWord = kBuiltInTargetWord;
  int32_t target = 0;
  int32_t sequence = 0;  // the export's next table value number of the column's field
};

// Row flags built once per import from the map.
inline constexpr uint32_t kRowEntryMode1 = 0x01;
inline constexpr uint32_t kRowEntryMode2 = 0x02;
inline constexpr uint32_t kRowHasName = 0x04;
inline constexpr uint32_t kRowHasCompany = 0x08;
inline constexpr uint32_t kRowHasId = 0x20;
inline constexpr uint32_t kRowHasAddress = 0x40;
inline constexpr uint32_t kRowHasParentName = 0x80;

struct ExchangeState {
  std::string fileName;  // the file system's bytes, never converted
  std::string kind;      // kKindQuotedComma, kKindComma, kKindTab, kKindDbase3, kKindDbase4
  bool oem = false;
  int entryMode = 1;     // import: 1 companies and individuals, 2 contacts
  int rejectMode = 0;    // import: 0 ask, 1 copy to the reject file
  bool properCase = false;
  bool skipFirstRecord = false;
  bool header = true;    // export
  std::vector<ExchangeMapEntry> map;
  unsigned long recordsRead = 0;
  unsigned long rejected = 0;
  std::string rejectFileName;
};

ExchangeState& CurrentExchange();
// Clears everything but the remembered numbers of the saved definitions.
void ResetExchange();

uint32_t BuildRowFlags(const ExchangeState& state);
// Whether the map holds the built-in target.
bool MapHasTarget(const std::vector<ExchangeMapEntry>& map, int32_t target);
inline bool IsBuiltInTarget(const ExchangeMapEntry& e) { return e.targetWord == kBuiltInTargetWord; }
