#pragma once
// The last-name search: persons (individuals and contacts) whose last name lies in
// a range or matches a pattern. It follows the name key from the first candidate
// and stops at the first name past the range; a pattern that starts with a
// wildcard makes it read the file in physical order instead.

#include "addressbook/list/entry_list_builder.h"

inline constexpr int kLastNameSize = 40;

struct LastNameSearchCriteria {
  int32_t includeIndividuals = 1;  // contact number 0
  int32_t includeContacts = 1;     // contact numbers 1 to 59,999
  int32_t combineMode = kCombineReplace;
  char from[kLastNameSize] = {};
  char to[kLastNameSize] = {};
  char text[84] = {};              // as entered: "from..to" or a pattern
};

// The combine mode of the search that finished last; the criteria dialogs
// preselect it.
extern int LastCombineMode;

class LastNameSearch : public EntryListBuilder {
 public:
    LastNameSearch(EntryListWindow* window, const LastNameSearchCriteria& criteria);
    ~LastNameSearch() override;
    void Prepare() override;
    void Fetch(int stage) override;
    void EndScan() override;
    void ColumnsChanged() override;

    const LastNameSearchCriteria& Criteria() const { return criteria_; }

 private:
    // 1 when the buffered entry is listed, 0 when skipped, -1 when a keyed scan
    // has gone past the range.
    int Accept() const;

    LastNameSearchCriteria criteria_;
    ItemListState source_{};
    EntryRecord* record_;
};
