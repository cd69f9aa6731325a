#pragma once
// List All: every entry, the companies and individuals, or the contacts, in
// physical order, as a new list (the pool and the shown rows go; every row is
// built anew), without the end sounds.

#include "addressbook/list/entry_list_builder.h"

inline constexpr int kListAllEntries = 0;
inline constexpr int kListCompaniesIndividuals = 1;
inline constexpr int kListContacts = 2;

class ListAllSearch : public EntryScanBuilder {
 public:
    ListAllSearch(EntryListWindow* window, int which);

 private:
    bool KindIncluded() const override;
    int which_;
};
