/*
 * Holds the single exchange state that import and export share, and answers questions about its
 * field map; a reset assigns a fresh state to the same object, so references to it stay valid.
 */
#include "exchange/exchange_state.h"

ExchangeState& CurrentExchange() {
  static ExchangeState state;
  return state;
}

void ResetExchange() { CurrentExchange() = ExchangeState{}; }

bool MapHasTarget(const std::vector<ExchangeMapEntry>& map, int32_t target) {
  for (const ExchangeMapEntry& e : map)
    if (IsBuiltInTarget(e) && e.target == target) return true;
  return false;
}

uint32_t BuildRowFlags(const ExchangeState& state) {
  uint32_t flags = state.entryMode == 2 ? kRowEntryMode2 : kRowEntryMode1;
  for (const ExchangeMapEntry& e : state.map) {
    // User-defined fields are skipped because their numbers could coincide with built-in ones.
    if (!IsBuiltInTarget(e)) continue;
    if (e.target == kTargetFullName || e.target == kTargetLastName) flags |= kRowHasName;
    if (e.target == kTargetCompany) flags |= kRowHasCompany;
    if (e.target == kTargetId) flags |= kRowHasId;
    // Any target from 306 to 313 counts.
    if (e.target >= kTargetAddress1 && e.target <= kTargetCountry) flags |= kRowHasAddress;
    if (e.target == kTargetParentFullName || e.target == kTargetParentName) flags |= kRowHasParentName;
  }
  return flags;
}
