#pragma once
// The dialogs of the all-fields search: the criteria list (dialog 147) with its
// add, change, remove and negate buttons, the match-all choice, the entry kinds
// and the combine mode; the field chooser its Add button opens (274); the
// chooser of saved searches (323: load, new, replace, rename, delete) and the
// name of a saved search (324).

#include <cstdint>
#include <string>

#include "addressbook/list/all_fields_search.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_handle.h"

inline constexpr int kAllFieldsCriteriaDialog = 147;
inline constexpr int kSearchFieldsDialog = 274;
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
// Control of dialog 274.
inline constexpr int kSearchFieldList = 102;

// Texts: the word between the two ends of a range, the negate button's two
// captions, the caption of the dialog for command 33404.
inline constexpr int kTextRangeJoin = 389;
inline constexpr int kTextMakeCriterionPositive = 2709;
inline constexpr int kTextNegateCriterion = 2710;
inline constexpr int kTextAllFieldsCaption = 5677;
inline constexpr int kTextCloseButton = 900;

// The row of the criteria list: the field's name, "=" and the value or range
// sought; a negated criterion shows "/=" and its value in brackets.
std::string CriterionRowText(const char* name, const SearchCriterion& criterion);

// Dialog 147: the list starts empty, the kinds all included, the combine mode
// and the match choice as the last search left them. On OK the list is numbered
// in its order and, when it is not empty, stored as the user's last search.
// 1 on OK, 0 on Cancel; the criteria hold the list in both cases.
int AskAllFieldsCriteria(HWND owner, AllFieldsSearchCriteria& criteria, int command);

// Dialog 274: one field of the entry or one user-defined field the user may see;
// the criterion gets its kind, field number and type. 1 on OK.
int ChooseSearchField(HWND owner, SearchCriterion& criterion, std::string& name);

// Dialog 323 on the saved searches of the Address Book: `current` is what new and
// replace store, `loaded` receives the search chosen. Its number, or 0 when none
// was loaded.
int ChooseSavedSearch(HWND owner, const AllFieldsSearchCriteria& current, AllFieldsSearchCriteria& loaded,
                      int preselect);

// Dialog 324: the name (at most 39 characters), private and prompt flags. 1 on OK.
int AskSavedSearchName(HWND owner, std::string& name, int32_t& privateFlag, int32_t& prompt);

// The value dialog of a criterion (the table-value dialog for table fields and
// the owner, the range dialog for the others). 1 when it changed the criterion.
int EditCriterionValue(HWND owner, ItemNode* node);
