#pragma once
// The Address Book's list state with a combined column in front, as a user's
// column set-up may have it.

#include <cstring>

#include "addressbook/list/list_state.h"
#include "core/memory.h"

namespace windows_test {

// While it lives, the Address Book's list state shows one combined column (the
// name, then the city) in place of its first: its rows hold a pointer where the
// other lists' rows hold the name's text.
class CombinedBookColumn {
 public:
    CombinedBookColumn() : saved_(*CurrentListState)
    {
        auto* fields = static_cast<CombinedColumnFields*>(AllocateMemory(sizeof(CombinedColumnFields)));
        std::memset(fields, 0, sizeof *fields);
        fields->count = 2;
        fields->fields[0] = CurrentListState->columns[0];
        fields->fields[1] = CurrentListState->columns[1];
        ColumnDefinition& combined = CurrentListState->columns[0];
        combined = ColumnDefinition{};
        combined.source = kSourceCombined;
        combined.width = 30;
        combined.subFields = fields;
        CurrentListState->allFieldFlags = CollectColumnFlags(CurrentListState->columns, CurrentListState->columnCount);
    }
    ~CombinedBookColumn()
    {
        FreeMemory(CurrentListState->columns[0].subFields);
        *CurrentListState = saved_;
    }
    CombinedBookColumn(const CombinedBookColumn&) = delete;
    CombinedBookColumn& operator=(const CombinedBookColumn&) = delete;

 private:
    ListState saved_;
};

}  // namespace windows_test
