/*
 * Picks the entries of a List All by testing the scanned entry in EntryBuffer: its contact number
 * or its record type.
 */
#include "addressbook/list/list_all_search.h"

#include "data/entry_record.h"

ListAllSearch::ListAllSearch(EntryListWindow* window, int which)
    : EntryScanBuilder(window, kCombineNewList), which_(which)
{
    playSounds = 0;
}

bool ListAllSearch::KindIncluded() const
{
    switch (which_) {
    case kListCompaniesIndividuals: return EntryBuffer.key.Contact_Number == 0;
    case kListContacts: return EntryBuffer.RecType[0] == '3';
    default: return true;
    }
}
