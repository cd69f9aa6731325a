#pragma once
// The "SearchBy(keyword,text,numbers...)" command texts that macros, DDE and the
// automation layer send to the Address Book list. The caller's text travels
// escaped: a backslash before each ',', '(', ')' and '\', so that a name holding a
// comma or a parenthesis can never shift the arguments that follow it.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/search/all_fields_search.h"
#include "addressbook/search/entry_searches.h"
#include "addressbook/search/field_searches.h"
#include "addressbook/search/last_change_search.h"
#include "addressbook/search/note_search.h"

inline constexpr int kCommandSearchLastName = 10063;
inline constexpr int kCommandSearchEntryId = 10096;
inline constexpr int kCommandFindExactEntry = 10215;

// Keyword texts of the string module.
inline constexpr int kTextKeywordLastName = 1681;
inline constexpr int kTextKeywordCompany = 1682;
inline constexpr int kTextKeywordEntryId = 1683;
inline constexpr int kTextKeywordExactEntry = 1684;
inline constexpr int kTextKeywordFirstName = 1743;
inline constexpr int kTextKeywordPosition = 1744;
inline constexpr int kTextKeywordNotes = 1741;
inline constexpr int kTextKeywordLastChange = 1742;

inline constexpr int kTextKeywordAllFields = 6011;
inline constexpr int kTextKeywordCategories = 1771;

// What the command layer hands the Address Book list with a search command (the
// `conversation` of RunAddressBookCommand): the command text whose arguments
// carry the criteria, and where the list answers with the result of reading it
// (kSearchByRead when the search was started).
struct SearchConversation {
  std::string commandText;
  int result = 0;
};

// The "Categories" form: one criterion on a user-defined field, by the field's
// name; RunAddressBookCommand turns it into a criteria list.
struct FieldCriterionRequest {
  char fieldName[32] = {};
  char from[40] = {};
  char to[40] = {};
  int32_t positive = 1;  // 0: the criterion is negated
  int32_t combineMode = kCombineReplace;
  int32_t includeCompanies = 1;
  int32_t includeIndividuals = 1;
  int32_t includeContacts = 0;
};

struct ExactEntryCriteria {
  char id[kEntryIdSize] = {};
  uint16_t contactNumber = 0;
  int32_t combineMode = kCombineAdd;
};

// What one command text asks for: the search command and the criteria of its kind
// (the other records keep their defaults).
struct SearchByRequest {
  int command = 0;
  LastNameSearchCriteria lastName;
  EntryIdSearchCriteria entryId;
  FieldSearchCriteria field;
  ExactEntryCriteria exact;
  FieldCriterionRequest categories;
  NoteSearchCriteria notes;
  LastChangeSearchCriteria lastChange;
};

// Results of ReadSearchByCommand.
inline constexpr int kSearchByRead = 0;
inline constexpr int kSearchByMalformed = 1;       // not "SearchBy(...)", or a dangling '\'
inline constexpr int kSearchByUnknownKeyword = 2;
inline constexpr int kSearchByBadNumber = 3;       // a number argument that is not one, or out of range
inline constexpr int kSearchByCombineRefused = 4;  // combine mode 3, which only the program itself uses
inline constexpr int kSearchByWrongKind = 5;       // the text names another kind than the command

std::string EscapeSearchByText(std::string_view text);
// "SearchBy(keyword,text,n1,n2,...)" with the text escaped.
std::string FormatSearchByCommand(std::string_view keyword, std::string_view text,
                                  std::initializer_list<int> numbers);
// The arguments between the parentheses with the escapes undone; false when the
// text is not a complete "SearchBy(...)" form.
bool SplitSearchByCommand(std::string_view command, std::vector<std::string>& arguments);
// Maps the keyword (through the collation, on the keyword texts) to its search
// command and fills that kind's criteria: arguments that are missing take the
// kind's defaults, texts are cut to what the kind keeps, and a date that is
// missing or cannot be read is today.
int ReadSearchByCommand(std::string_view command, SearchByRequest& out);
// The keyword of a search command, for building command texts; empty for a
// command without one.
std::string SearchByKeyword(int command);
// Whether a command text can carry the criteria of the command.
bool IsSearchByCommand(int command);

// The criteria list of a "Categories" form: one criterion, matched by all, on the
// field named (file 10 open). A field that does not exist or that the user may
// not see, or a table value the field lacks, gives a criterion no entry meets.
// 1, or 0 when memory ran out.
int ReadFieldCriterionCommand(const FieldCriterionRequest& request, AllFieldsSearchCriteria& criteria);
