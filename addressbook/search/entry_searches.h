#pragma once
// Searches of the Address Book by the entry's own key fields: the last name (name
// key) and the entry id (entry key). Each follows its key from the first candidate
// and stops at the first record past the range; a text that starts with a wildcard
// makes it read the file in physical order instead.

#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/entry_reads.h"

inline constexpr int kLastNameSize = 40;
inline constexpr int kEntryIdSize = 24;

struct LastNameSearchCriteria {
  int32_t includeIndividuals = 1;  // contact number 0
  int32_t includeContacts = 1;     // contact numbers 1 to 59,999
  int32_t combineMode = kCombineReplace;
  char from[kLastNameSize] = {};
  char to[kLastNameSize] = {};
  char text[84] = {};              // as entered: "from..to" or a pattern
};

struct EntryIdSearchCriteria {
  int32_t includeIndividuals = 1;
  int32_t includeCompanies = 1;
  int32_t includeContacts = 1;
  int32_t combineMode = kCombineReplace;
  char from[kEntryIdSize] = {};
  char to[kEntryIdSize] = {};
  char text[52] = {};
};

// Whether the user may see the entry (records of others only with the right).
bool EntryAccessAllowed(const EntryRecord& entry, int mayAccessOthers);

// The combine mode of the search that finished last; the criteria dialogs
// preselect it.
extern int LastCombineMode;

// What the key searches share: the source list of the merge, the first record
// read by positioning, and a Fetch that takes the records of each extended get
// through the kind's Accept.
class KeyedEntrySearch : public EntryListBuilder {
 public:
    KeyedEntrySearch(EntryListWindow* window, int mode, int key);
    ~KeyedEntrySearch() override;
    void Fetch(int stage) override;
    void EndScan() override;
    void ColumnsChanged() override;

 protected:
    // 1 when the buffered entry is listed, 0 when skipped, -1 when a keyed scan
    // has gone past the range.
    virtual int Accept() const = 0;
    // Reads the first record: physically, or greater or equal on the key with
    // keyBuffer as the key.
    void Position();

    ItemListState source_{};
    EntryRecord* record_;
};

class LastNameSearch : public KeyedEntrySearch {
 public:
    LastNameSearch(EntryListWindow* window, const LastNameSearchCriteria& criteria);
    void Prepare() override;

 private:
    int Accept() const override;
    LastNameSearchCriteria criteria_;
};

// In combine modes 1 and 3 the candidates are the rows the merge parked in the
// pool, and the data file is not read.
class EntryIdSearch : public KeyedEntrySearch {
 public:
    EntryIdSearch(EntryListWindow* window, const EntryIdSearchCriteria& criteria);
    void Prepare() override;
    void Fetch(int stage) override;

 private:
    int Accept() const override;
    bool Matches(const char* id) const;
    bool KindIncluded(char kind) const;
    EntryIdSearchCriteria criteria_;
    bool poolPass_ = false;
};
