#pragma once
// The request of an extended get (rm::ExtendedGetHead and what follows it),
// parsed, and the evaluation of its filter on one record.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/recordmanager/private/key_codec.h"

namespace rm {

struct FilterTerm {
  uint8_t type = 0;
  uint16_t length = 0;
  uint16_t offset = 0;
  uint8_t comparison = 0;  // 1 to 6
  bool throughAcs = false;
  bool withField = false;
  uint16_t otherOffset = 0;  // withField: the field compared with
  std::string value;         // otherwise: the constant, `length` bytes
  uint8_t connector = 0;     // to the next term
};

struct ExtractField {
  uint16_t length = 0;
  uint16_t offset = 0;
};

struct ExtendedRequest {
  bool examineCurrent = false;  // "UC"
  uint16_t maxRejects = 0;      // 0: no limit
  std::vector<FilterTerm> terms;
  uint16_t recordCount = 0;     // 0: as many as the buffer holds
  std::vector<ExtractField> fields;
};

// Status 0, 22 (buffer shorter than the descriptor), or 62 (malformed).
int ParseExtendedRequest(const uint8_t* data, uint32_t length, ExtendedRequest* request);

// Compares the term's field of `record` with its value or other field, in the
// order of the term's type: <0, 0, >0. False when the record is too short to hold
// the fields.
bool CompareTerm(const FilterTerm& term, const uint8_t* record, uint32_t length,
                 const AcsMap* acs, int* order);

bool TermHolds(const FilterTerm& term, const uint8_t* record, uint32_t length, const AcsMap* acs);

// Terms are joined left to right by their connectors (and, or), no precedence.
bool FilterPasses(const ExtendedRequest& request, const uint8_t* record, uint32_t length,
                  const AcsMap* acs);

}  // namespace rm
