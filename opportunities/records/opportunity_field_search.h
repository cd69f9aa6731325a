#pragma once
// The field-value search of the Opportunities window (screen 348): criteria on
// the user-defined field values stored under the opportunity itself (those its
// record dialog's fields page writes, not its client entry's), kept and loaded
// as saved opportunity searches whose header block holds the screen's scope,
// match mode and status boxes.

#include <array>
#include <cstdint>

#include "opportunities/records/opportunity_search.h"
#include "platform/ui/window_handle.h"

inline constexpr int kFieldValueSearchScreen = 348;

// Controls of screen 348.
inline constexpr int kFieldCriteriaList = 102;
inline constexpr int kSelectFieldsButton = 103;
inline constexpr int kEditValueButton = 104;
inline constexpr int kRemoveCriterionField = 105;
inline constexpr int kNegateButton = 106;
inline constexpr int kMatchAllButton = 108;
inline constexpr int kMatchAnyButton = 109;
inline constexpr int kFirstFieldSearchStatusBox = 111;
inline constexpr int kFirstFieldSearchScope = 116;
inline constexpr int kLoadSearchField = 119;
inline constexpr int kSaveSearchField = 120;

// The header block a saved field-value search keeps (28 bytes): the scope, the
// match mode (0 all criteria, 1 any) and the five status boxes in the screen's
// order, each an int32 of 0 or 1.
struct FieldSearchHeader {
    int32_t scope = kScopeNewList;
    int32_t matchAny = 0;
    std::array<int32_t, 5> statusBoxes{};
};
inline constexpr std::size_t kFieldSearchHeaderSize = 28;
void EncodeFieldSearchHeader(const FieldSearchHeader& header, uint8_t* block);
FieldSearchHeader DecodeFieldSearchHeader(const uint8_t* block);

// Screen 348: 1 when the user accepted, the criteria holding the status bits, the
// scope and the test of the field values; 0 when cancelled or not loaded. The
// match mode chosen is the next run's first.
int RunEntryCriteriaSearchScreen(HWND owner, OpportunitySearchCriteria* criteria);
