#pragma once
// The dialogs of the all-fields search: the criteria list (dialog 147) with its
// add, change, remove and negate buttons, the match-all choice, the entry kinds
// and the combine mode; the field chooser its Add button opens (274); the
// chooser of saved searches (323: load, new, replace, rename, delete) and the
// name of a saved search (324).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "addressbook/search/all_fields_search.h"
#include "addressbook/search/saved_searches.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_handle.h"

inline constexpr int kAllFieldsCriteriaDialog = 147;
inline constexpr int kSearchFieldsDialog = 274;
inline constexpr int kSearchValuesDialog = 275;
inline constexpr int kSavedSearchesDialog = 323;
inline constexpr int kSavedSearchNameDialog = 324;

// Controls of dialog 147.
inline constexpr int kCriteriaListBox = 102;
inline constexpr int kAddCriterionButton = 103;
inline constexpr int kChangeCriterionButton = 104;
inline constexpr int kRemoveCriterionButton = 105;
inline constexpr int kNegateCriterionButton = 106;
inline constexpr int kMatchAllRadio = 108;
inline constexpr int kMatchAnyRadio = 109;
inline constexpr int kIncludeCompaniesBox = 111;
inline constexpr int kIncludeIndividualsBox = 112;
inline constexpr int kIncludeContactsBox = 113;
inline constexpr int kAllFieldsCombineBase = 115;
inline constexpr int kLoadSearchButton = 118;
inline constexpr int kLastSearchButton = 119;
// Controls of dialog 323 (list 102 and the buttons 103 to 106) and 324.
inline constexpr int kSavedSearchList = 102;
inline constexpr int kNewSearchButton = 103;
inline constexpr int kReplaceSearchButton = 104;
inline constexpr int kRenameSearchButton = 105;
inline constexpr int kDeleteSearchButton = 106;
inline constexpr int kSearchNameField = 103;
inline constexpr int kSearchSharedRadio = 105;
inline constexpr int kSearchPrivateRadio = 106;
inline constexpr int kSearchPromptBox = 107;
// Controls of dialog 274: the check list, the summary of its checked rows and
// the box that leaves the entry's own fields out.
inline constexpr int kSearchFieldList = 1130;
inline constexpr int kSearchFieldSummary = 1131;
inline constexpr int kUserFieldsOnlyBox = 1015;
// Controls of dialog 275.
inline constexpr int kSearchValueList = 1086;
inline constexpr int kSearchValueField = 1125;
inline constexpr int kSearchValueSummary = 1126;
inline constexpr int kSelectAllValues = 1007;
// Item data of the rows of dialog 274.
inline constexpr std::uint32_t kUserFieldRow = 0x10000;
inline constexpr std::uint32_t kEntryFieldRow = 0x20000;

// Texts: the word between the two ends of a range, the negate button's two
// captions, the caption of the dialog for command 33404.
inline constexpr int kTextRangeJoin = 389;
inline constexpr int kTextMakeCriterionPositive = 2709;
inline constexpr int kTextNegateCriterion = 2710;
inline constexpr int kTextAllFieldsCaption = 5677;

// The row of the criteria list: the field's name, "=" and the value or range
// sought; a negated criterion shows "/=" and its value in brackets.
std::string CriterionRowText(const char* name, const SearchCriterion& criterion);

// Dialog 147: the list starts empty, the kinds all included, the combine mode
// and the match choice as the last search left them. On OK the list is numbered
// in its order and, when it is not empty, stored as the user's last search.
// 1 on OK, 0 on Cancel; the criteria hold the list in both cases.
int AskAllFieldsCriteria(HWND owner, AllFieldsSearchCriteria& criteria, int command);

// Which fields dialog 274 offers: the Address Book's (its entry fields and the
// user-defined fields of entries) or the user-defined fields of opportunities.
enum class SearchFieldSet { kAddressBook, kOpportunity };

// Whether dialog 274 leaves the entry's own fields out; kept while the program runs.
extern bool ShowUserFieldsOnly;

struct SearchFieldRow {
    std::string name;
    std::uint32_t data;  // field number | kUserFieldRow, or text number | kEntryFieldRow
};
// The entry's own fields a search offers, in their order.
std::vector<SearchFieldRow> EntrySearchFieldRows();
// The user-defined fields of the set the user may see (file 10 open).
std::vector<SearchFieldRow> UserSearchFieldRows(SearchFieldSet set = SearchFieldSet::kAddressBook);
// The criterion of a row: an entry field is searched as text of its length, a
// user-defined field by its stored definition word. False when that definition
// is gone (the user is told) or cannot be read.
bool SearchFieldCriterion(const SearchFieldRow& row, SearchCriterion& criterion);

// Dialog 274: the fields checked, in list order, each with its criterion (kind,
// field number and definition word). `startFlag` 1 starts the box as the last
// run left it, any other value set. 1 on OK.
int ChooseSearchFields(HWND owner, int startFlag, std::vector<std::pair<std::string, SearchCriterion>>& chosen,
                       SearchFieldSet set = SearchFieldSet::kAddressBook);

// Whether a field is searched for chosen values (a Table field, the owner)
// rather than a range.
bool SearchesChosenValues(const SearchCriterion& field);

// Dialog 275 on a Table field or the owner: one criterion per checked row, the
// field's own criterion with the table value's number (or 0 for a user or group)
// and the row's text. The owner's rows are the users and groups; with the right
// to see others' records, all of them. 1 on OK.
int ChooseSearchValues(HWND owner, const std::string& name, const SearchCriterion& field,
                       std::vector<SearchCriterion>& chosen);

// Dialog 323 on the saved searches of a kind (the Address Book's unless told):
// `current` is what new and replace store, `loaded` receives the search chosen;
// a caller's header block goes with both. Its number, or 0 when none was loaded.
int ChooseSavedSearch(HWND owner, const AllFieldsSearchCriteria& current, AllFieldsSearchCriteria& loaded,
                      int preselect, uint16_t kind = kAddressBookSearchKind,
                      const SavedSearchHeaderBlock* header = nullptr);

// Dialog 324: the name (at most 39 characters), private and prompt flags. 1 on OK.
int AskSavedSearchName(HWND owner, std::string& name, int32_t& privateFlag, int32_t& prompt);

// Dialog 274 on the set's fields, then each chosen field's value (dialog 275 for
// a Table field or the owner, the value dialog for the others): the criteria
// are appended to the list, a field whose value was not given is left out. The
// count appended.
int AddSearchCriteria(HWND owner, ItemListState& list, SearchFieldSet set);

// The value dialog of a criterion (the table-value dialog for table fields and
// the owner, the range dialog for the others). 1 when it changed the criterion.
int EditCriterionValue(HWND owner, ItemNode* node);
