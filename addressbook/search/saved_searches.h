#pragma once
// Criteria lists of the all-fields search kept under a name in file 11, so that
// users keep a catalogue of searches, and each user's last search (under the
// name "*Last Search"). A record is the 88-byte head of a saved definition (kind
// 3 for the Address Book, 6 for opportunities) followed by a 10-byte header
// block and the criteria, each a 12-byte item and its values.
//
// A saved search is changed (replaced, renamed, deleted) only by its owner or by
// the master user, and renaming it keeps its owner. A list too long for the
// record is refused with a message, never stored in part.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "addressbook/search/all_fields_search.h"

inline constexpr uint16_t kAddressBookSearchKind = 3;
inline constexpr uint16_t kOpportunitySearchKind = 6;

// Texts: the name of every user's last search, the confirmations of replace and
// delete, and the refusals.
inline constexpr int kTextLastSearchName = 34764;
inline constexpr int kTextConfirmReplaceSearch = 5966;
inline constexpr int kTextConfirmDeleteSearch = 2711;
inline constexpr int kMsgTooManyCriteria = 33690;
inline constexpr int kMsgNotSearchOwner = 33691;

// Bytes of a criteria body the record holds behind its head.
inline constexpr std::size_t kSavedSearchBodySize = 16384;

struct SavedSearchHead {
    int number = 0;
    std::string name;
    std::string owner;
    int privateFlag = 0;
    int prompt = 0;
};

// A caller that keeps a header block of its own in place of the Address Book's
// ten bytes (the opportunities' field-value search keeps its scope, match mode
// and status boxes there): `save` fills `size` bytes before a body is written,
// `load` takes them after one is read.
struct SavedSearchHeaderBlock {
    std::size_t size = 0;
    std::function<void(uint8_t* block)> save;
    std::function<void(const uint8_t* block)> load;
};

// The body bytes of a criteria list (header block, then the items); empty when
// the list does not fit the record.
std::vector<uint8_t> EncodeSavedCriteria(const AllFieldsSearchCriteria& criteria,
                                         const SavedSearchHeaderBlock* header = nullptr);
// Replaces the criteria list and the header values (or hands the caller's block
// over) from a body; the names come from the definitions (file 10 open). A
// user-defined field that no longer exists ends the list there. The count of
// criteria read.
int DecodeSavedCriteria(const uint8_t* body, std::size_t size, AllFieldsSearchCriteria& criteria,
                        const SavedSearchHeaderBlock* header = nullptr);

// The operations below open file 11 (and 10) themselves.
// The searches of the kind the current user may see, in number order.
std::vector<SavedSearchHead> ListSavedSearches(uint16_t kind);
// The first search of the kind with exactly that name owned by the current user;
// 0 when none.
int FindSavedSearchByName(uint16_t kind, const char* name);
// A new head (owned by the current user) under the next free number; 0 on failure.
int CreateSavedSearch(uint16_t kind, const char* name, int privateFlag, int prompt);
// Rewrites the body of search `number` from the criteria; 0 when it is missing,
// the user may not change it (message), or the list does not fit (message).
int SaveCriteria(uint16_t kind, int number, const AllFieldsSearchCriteria& criteria,
                 const SavedSearchHeaderBlock* header = nullptr);
// Loads search `number` into the criteria (list and header values); 0 when it is
// missing or not visible. prompt: null, or the search's prompt flag.
int LoadCriteria(uint16_t kind, int number, AllFieldsSearchCriteria& criteria, int* prompt = nullptr,
                 const SavedSearchHeaderBlock* header = nullptr);
// New name and flags; the owner stays. 0 when refused (message) or missing.
int RenameSavedSearch(uint16_t kind, int number, const char* name, int privateFlag, int prompt);
// 0 when refused (message) or missing.
int DeleteSavedSearch(uint16_t kind, int number);
// Whether the current user may replace, rename or delete the search.
bool MayChangeSavedSearch(uint16_t kind, int number);

// The current user's last search: stored (created when missing, private), and
// loaded, or with onlyCheck only asked for. 1 done (or present), 0 otherwise.
int SaveLastSearch(const AllFieldsSearchCriteria& criteria);
int LoadLastSearch(AllFieldsSearchCriteria& criteria, int onlyCheck);
