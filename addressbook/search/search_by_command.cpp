/*
 * Turns command texts of the form SearchBy(keyword,argument,...) into a filled request, and builds
 * such texts. SplitSearchByCommand cuts the text into arguments, ReadSearchByCommand finds the row
 * of the first one in the keyword table, and that row's reader checks the others and stores them
 * in its part of the request. No search is run here: the caller gets a command number and
 * criteria, or a code that tells why the text was refused. ReadFieldCriterionCommand takes the
 * categories request one step further, from names and texts to a criterion of the all-fields
 * search.
 */
#include "addressbook/search/search_by_command.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "addressbook/list/entry_rows.h"
#include "core/collation.h"
#include "core/fields/date_text.h"
#include "core/fields/number_text.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

// Longest caller texts the kinds keep.
constexpr size_t kLongTextLimit = 79;
// Counts characters without the terminator, as CopyCut expects of a limit.
constexpr size_t kEntryIdTextLimit = 27;

// Reads the arguments after the keyword into the request; a kSearchBy result.
using SearchByReader = int (*)(const std::vector<std::string>& arguments, SearchByRequest& out);

// Ties a command number to its keyword and to the reader for its arguments. Several rows may share
// a reader; the command in the request then tells which field is meant.
struct Keyword {
  int command;
  int text;
  const char* word;  // when the string module lacks the text
  SearchByReader read;
};

// Declared ahead so that the table can refer to them. Argument 0 is the keyword, so the readers
// start at 1.
int ReadLastName(const std::vector<std::string>& arguments, SearchByRequest& out);
int ReadEntryId(const std::vector<std::string>& arguments, SearchByRequest& out);
int ReadExactEntry(const std::vector<std::string>& arguments, SearchByRequest& out);
int ReadPersonField(const std::vector<std::string>& arguments, SearchByRequest& out);
int ReadEntryField(const std::vector<std::string>& arguments, SearchByRequest& out);
int ReadCategories(const std::vector<std::string>& arguments, SearchByRequest& out);
int ReadNotes(const std::vector<std::string>& arguments, SearchByRequest& out);
int ReadLastChange(const std::vector<std::string>& arguments, SearchByRequest& out);

// One row per keyword: a new kind of search adds its row and its reader.
constexpr Keyword kKeywords[] = {
    {kCommandSearchLastName, kTextKeywordLastName, "LastName", ReadLastName},
    {kCommandSearchCompany, kTextKeywordCompany, "Company", ReadEntryField},
    {kCommandSearchEntryId, kTextKeywordEntryId, "ClientID", ReadEntryId},
    {kCommandFindExactEntry, kTextKeywordExactEntry, "ClientIDContNo", ReadExactEntry},
    {kCommandSearchCity, 1731, "City", ReadEntryField},
    {kCommandSearchState, 1732, "State", ReadEntryField},
    {kCommandSearchPostalCode, 1733, "PostalCode", ReadEntryField},
    {kCommandSearchAddress1, 1734, "Address1", ReadEntryField},
    {kCommandSearchAddress2, 1735, "Address2", ReadEntryField},
    {kCommandSearchAddress3, 1736, "Address3", ReadEntryField},
    {kCommandSearchAddress4, 1737, "Address4", ReadEntryField},
    {kCommandSearchCountry, 1738, "Country", ReadEntryField},
    {kCommandSearchFirstName, kTextKeywordFirstName, "FirstName", ReadPersonField},
    {kCommandSearchPosition, kTextKeywordPosition, "Position", ReadPersonField},
    {kCommandSearchPhone1, 1746, "Phone1", ReadEntryField},
    {kCommandSearchPhone2, 1747, "Phone2", ReadEntryField},
    {kCommandSearchPhone3, 1748, "Phone3", ReadEntryField},
    {kCommandSearchPhone4, 1749, "Phone4", ReadEntryField},
    {kCommandSearchAllFields, kTextKeywordAllFields, "AllFields", ReadCategories},
    {kCommandCategoriesSearch, kTextKeywordCategories, "Categories", ReadCategories},
    {kCommandSearchNotes, kTextKeywordNotes, "Notes", ReadNotes},
    {kCommandSearchLastChange, kTextKeywordLastChange, "LastChangeDate", ReadLastChange},
};

// The string module's text comes first and replaces the built-in word: where a text exists, the
// English word is not accepted beside it.
const char* KeywordText(const Keyword& k)
{
  const char* text = GetText(k.text);
  return text && text[0] ? text : k.word;
}

// The characters that have a meaning in the command syntax and therefore need a backslash inside
// an argument.
bool Special(char c) { return c == ',' || c == '(' || c == ')' || c == '\\'; }

// Keeps at most limit characters and in any case leaves room for the terminator, cutting longer
// texts without notice. The size must be at least 1, since size - 1 would wrap round at 0.
void CopyCut(char* out, size_t size, const std::string& text, size_t limit)
{
  const size_t n = std::min({text.size(), limit, size - 1});
  std::memset(out, 0, size);
  std::memcpy(out, text.data(), n);
}

// Reads the numbers after the text in order into the given places; a missing one
// keeps its default.
class NumberArguments {
 public:
  // Keeps a reference to the arguments, so the vector must outlive this object. Arguments behind
  // the last one asked for are ignored.
  NumberArguments(const std::vector<std::string>& arguments, size_t first) : arguments_(arguments), next_(first) {}
  // false when the argument is present and not a number in lowest..highest.
  bool Read(int32_t& value, long lowest, long highest)
  {
    // The position moves on even when the argument is missing or blank, so later ones keep their
    // places: in SearchBy(City,Bern,,0) the combine mode keeps its default and the 0 goes to the
    // companies flag.
    const size_t at = next_++;
    if (at >= arguments_.size()) return true;
    std::string text = arguments_[at];
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return true;
    const size_t end = text.find_last_not_of(' ');
    text = text.substr(begin, end - begin + 1);
    char* stop = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number. The test of *stop refuses trailing characters, as in 1x.
    errno = 0;
    const long number = std::strtol(text.c_str(), &stop, 10);
    if (errno || *stop || number < lowest || number > highest) return false;
    value = static_cast<int32_t>(number);
    return true;
  }
  // The combine mode: 0 to 2. Mode 3 (keep the marked rows and add) is the
  // program's own, for finding duplicates; from outside it is refused.
  int ReadMode(int32_t& value)
  {
    // Works on a copy, so a refused mode leaves the default in place. Mode 3 is let through the
    // range check on purpose, to get its own result code; 4 is simply a bad number.
    int32_t mode = value;
    if (!Read(mode, 0, kCombineKeepMarked)) return kSearchByBadNumber;
    if (mode == kCombineKeepMarked) return kSearchByCombineRefused;
    value = mode;
    return kSearchByRead;
  }
  // Flags 0 or 1, in order.
  bool ReadFlags(std::initializer_list<int32_t*> flags)
  {
    // Stops at the first bad flag, with those before it already stored; a caller must go by the
    // result and not use the request after a failure.
    for (int32_t* flag : flags)
      if (!Read(*flag, 0, 1)) return false;
    return true;
  }

 private:
  const std::vector<std::string>& arguments_;
  size_t next_;
};

// A missing argument reads as an empty text, so a short command is not an error in itself.
std::string Argument(const std::vector<std::string>& arguments, size_t at)
{
  return at < arguments.size() ? arguments[at] : std::string();
}

// The combine mode, then the flags.
int ReadModeAndFlags(NumberArguments& numbers, int32_t& mode, std::initializer_list<int32_t*> flags)
{
  // The mode is read before the flags because both come from the same running position.
  if (int read = numbers.ReadMode(mode); read != kSearchByRead) return read;
  return numbers.ReadFlags(flags) ? kSearchByRead : kSearchByBadNumber;
}

// The text argument, then the combine mode, then the flags.
int ReadTextModeFlags(const std::vector<std::string>& arguments, char* text, size_t size, size_t limit,
                      int32_t& mode, std::initializer_list<int32_t*> flags)
{
  CopyCut(text, size, Argument(arguments, 1), limit);
  NumberArguments numbers(arguments, 2);
  return ReadModeAndFlags(numbers, mode, flags);
}

// Sets the defaults first, since a missing number leaves its place unchanged.
// SearchBy(LastName,Smith,1,1,0) gives combine mode 1, individuals included and contacts not.
int ReadLastName(const std::vector<std::string>& arguments, SearchByRequest& out)
{
  LastNameSearchCriteria& c = out.lastName;
  c.combineMode = kCombineReplace;
  c.includeIndividuals = c.includeContacts = 1;
  return ReadTextModeFlags(arguments, c.text, sizeof c.text, kLongTextLimit, c.combineMode,
                           {&c.includeIndividuals, &c.includeContacts});
}

// Takes three flags in the order companies, individuals, contacts, all on by default.
int ReadEntryId(const std::vector<std::string>& arguments, SearchByRequest& out)
{
  EntryIdSearchCriteria& c = out.entryId;
  c.combineMode = kCombineReplace;
  c.includeCompanies = c.includeIndividuals = c.includeContacts = 1;
  return ReadTextModeFlags(arguments, c.text, sizeof c.text, kEntryIdTextLimit, c.combineMode,
                           {&c.includeCompanies, &c.includeIndividuals, &c.includeContacts});
}

int ReadExactEntry(const std::vector<std::string>& arguments, SearchByRequest& out)
{
  ExactEntryCriteria& c = out.exact;
  CopyCut(c.id, sizeof c.id, Argument(arguments, 1), kEntryIdTextLimit);
  NumberArguments numbers(arguments, 2);
  // Read into a wider number first: the range 0 to 65535 is checked there, so the cast to 16 bits
  // below loses nothing.
  int32_t contact = 0;
  c.combineMode = kCombineReplace;
  if (!numbers.Read(contact, 0, 65535)) return kSearchByBadNumber;
  c.contactNumber = static_cast<uint16_t>(contact);
  return numbers.ReadMode(c.combineMode);
}

// Has two flags where ReadEntryField has three. Companies are set to 0 and cannot be switched on,
// so the first flag here means individuals.
int ReadPersonField(const std::vector<std::string>& arguments, SearchByRequest& out)
{
  FieldSearchCriteria& c = out.field;
  c.combineMode = kCombineReplace;
  c.includeIndividuals = 1;
  c.includeContacts = 0;
  c.includeCompanies = 0;
  return ReadTextModeFlags(arguments, c.text, sizeof c.text, kLongTextLimit, c.combineMode,
                           {&c.includeIndividuals, &c.includeContacts});
}

// Contacts are off unless the third flag asks for them; companies and individuals are on.
int ReadEntryField(const std::vector<std::string>& arguments, SearchByRequest& out)
{
  FieldSearchCriteria& c = out.field;
  c.combineMode = kCombineReplace;
  c.includeCompanies = c.includeIndividuals = 1;
  c.includeContacts = 0;
  return ReadTextModeFlags(arguments, c.text, sizeof c.text, kLongTextLimit, c.combineMode,
                           {&c.includeCompanies, &c.includeIndividuals, &c.includeContacts});
}

// Field name, from, to, positive, combine mode, companies, individuals, contacts.
int ReadCategories(const std::vector<std::string>& arguments, SearchByRequest& out)
{
  // Sets no defaults of its own, so missing numbers keep what a fresh request holds. From and to
  // stay texts, because their meaning depends on the type of the field, which is looked up later.
  FieldCriterionRequest& c = out.categories;
  CopyCut(c.fieldName, sizeof c.fieldName, Argument(arguments, 1), sizeof c.fieldName - 1);
  CopyCut(c.from, sizeof c.from, Argument(arguments, 2), sizeof c.from - 1);
  CopyCut(c.to, sizeof c.to, Argument(arguments, 3), sizeof c.to - 1);
  NumberArguments numbers(arguments, 4);
  if (!numbers.Read(c.positive, 0, 1)) return kSearchByBadNumber;
  return ReadModeAndFlags(numbers, c.combineMode, {&c.includeCompanies, &c.includeIndividuals, &c.includeContacts});
}

// A date as the user types it, in the order of the user's settings; missing or
// unreadable, today.
CalendarDate DateArgument(const std::vector<std::string>& arguments, size_t at)
{
  // Unlike a bad number, a bad date does not make the command fail. With both dates missing the
  // range is today alone.
  const CalendarDate today = GetTodayDate();
  int year = today.year, month = today.month, day = today.day;
  // Left as they were when the text cannot be read.
  ParseDateText(Argument(arguments, at).c_str(), &year, &month, &day);
  return CalendarDate{year, month, day};
}

// Text, from, to, note type (0 any, 1 to 5), combine mode, companies,
// individuals, contacts.
int ReadNotes(const std::vector<std::string>& arguments, SearchByRequest& out)
{
  NoteSearchCriteria& c = out.notes;
  c.combineMode = kCombineReplace;
  c.includeCompanies = c.includeIndividuals = 1;
  c.includeContacts = 0;
  c.allDates = 0;
  // The field has 40 bytes, so a text of 50 characters is cut to its first 39.
  CopyCut(c.text, sizeof c.text, Argument(arguments, 1), sizeof c.text - 1);
  c.from = DateArgument(arguments, 2);
  c.to = DateArgument(arguments, 3);
  NumberArguments numbers(arguments, 4);
  int32_t type = 0;
  // Checked against 115 - 110 = 5 and then moved into the range of the note type choices: 0
  // becomes 110, any type, and 3 becomes 113.
  if (!numbers.Read(type, 0, kNoteTypeLast - kNoteTypeAny)) return kSearchByBadNumber;
  c.noteType = kNoteTypeAny + type;
  return ReadModeAndFlags(numbers, c.combineMode, {&c.includeCompanies, &c.includeIndividuals, &c.includeContacts});
}

// From, to, combine mode, companies, individuals, contacts; whole days.
int ReadLastChange(const std::vector<std::string>& arguments, SearchByRequest& out)
{
  LastChangeSearchCriteria& c = out.lastChange;
  c.combineMode = kCombineReplace;
  c.includeCompanies = c.includeIndividuals = 1;
  c.includeContacts = 0;
  c.useTimes = 0;
  // There is no text argument, so the dates are arguments 1 and 2 and the numbers start at 3.
  c.from = DateArgument(arguments, 1);
  c.to = DateArgument(arguments, 2);
  NumberArguments numbers(arguments, 3);
  return ReadModeAndFlags(numbers, c.combineMode, {&c.includeCompanies, &c.includeIndividuals, &c.includeContacts});
}

}  // namespace

// Puts a backslash before the special characters, so that SplitSearchByCommand gives back the same
// text: Suite 4, (rear) becomes Suite 4\, \(rear\).
std::string EscapeSearchByText(std::string_view text)
{
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (Special(c)) out += '\\';
    out += c;
  }
  return out;
}

// Joins the parts without checking the keyword or the numbers. The numbers must come in the order
// the keyword's reader expects: City, Bern and {1, 0} give SearchBy(City,Bern,1,0).
std::string FormatSearchByCommand(std::string_view keyword, std::string_view text, std::initializer_list<int> numbers)
{
  std::string out = "SearchBy(";
  out += EscapeSearchByText(keyword);
  out += ',';
  out += EscapeSearchByText(text);
  for (int n : numbers) {
    out += ',';
    out += std::to_string(n);
  }
  out += ')';
  return out;
}

// Reads one character at a time: a comma ends an argument, a closing parenthesis ends the command,
// and a backslash takes the next character literally. SearchBy(City,A\,B,1) gives City, then A,B,
// then 1. Blanks inside arguments are kept. After false, the vector may hold the arguments cut so
// far.
bool SplitSearchByCommand(std::string_view command, std::vector<std::string>& arguments)
{
  arguments.clear();
  constexpr std::string_view kHead = "SearchBy(";
  size_t at = command.find_first_not_of(' ');
  // Makes sure that the whole head is there, so the comparison below stays inside the text.
  if (at == std::string_view::npos || command.size() - at < kHead.size()) return false;
  for (size_t i = 0; i < kHead.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(command[at + i])) != std::tolower(static_cast<unsigned char>(kHead[i])))
      return false;
  at += kHead.size();
  std::string current;
  for (; at < command.size(); ++at) {
    const char c = command[at];
    if (c == '\\') {
      // A backslash as the last character has nothing to protect and makes the command malformed.
      if (++at >= command.size()) return false;
      current += command[at];
    } else if (c == ',') {
      arguments.push_back(current);
      current.clear();
    } else if (c == ')') {
      // The last argument has no comma behind it and is stored here. SearchBy() therefore gives
      // one empty argument, not none.
      arguments.push_back(current);
      // Nothing but blanks may follow the closing parenthesis.
      return command.find_first_not_of(' ', at + 1) == std::string_view::npos;
    } else if (c == '(') {
      // Arguments do not nest, so an opening parenthesis needs a backslash.
      return false;
    } else {
      current += c;
    }
  }
  // The text ended before a closing parenthesis.
  return false;
}

// Gives the keyword as ReadSearchByCommand would accept it, or an empty text for a command that
// has none.
std::string SearchByKeyword(int command)
{
  for (const Keyword& k : kKeywords)
    if (k.command == command) return KeywordText(k);
  return {};
}

bool IsSearchByCommand(int command)
{
  for (const Keyword& k : kKeywords)
    if (k.command == command) return true;
  return false;
}

// Clears the request first, so nothing of an earlier command remains, whatever the result.
int ReadSearchByCommand(std::string_view command, SearchByRequest& out)
{
  out = SearchByRequest{};
  std::vector<std::string> arguments;
  if (!SplitSearchByCommand(command, arguments) || arguments.empty()) return kSearchByMalformed;
  const Keyword* kind = nullptr;
  // Goes through the whole table without stopping, so if two rows had equal texts the later one
  // would win. The comparison follows the collation.
  for (const Keyword& k : kKeywords)
    if (CollateCompare(arguments[0].c_str(), KeywordText(k)) == 0) kind = &k;
  if (!kind) return kSearchByUnknownKeyword;
  // Set before the arguments are read, so the command is known even when the reader refuses a
  // number.
  out.command = kind->command;
  return kind->read(arguments, out);
}

// Replaces the criteria list with one criterion. A field or table value that is unknown, or a
// field the user may not see, is no error: the criterion is then one that no entry meets, and the
// search finds nothing. The definition file is not opened here, so the caller must have it open.
int ReadFieldCriterionCommand(const FieldCriterionRequest& request, AllFieldsSearchCriteria& criteria)
{
  FreeSearchCriteria(criteria.criteria);
  criteria.combineMode = request.combineMode;
  criteria.includeCompanies = request.includeCompanies;
  criteria.includeIndividuals = request.includeIndividuals;
  criteria.includeContacts = request.includeContacts;
  criteria.matchAll = 1;
  SearchCriterion c{};
  c.kind = kCriterionFieldValue;
  c.negate = request.positive ? 0 : 1;
  bool found = false;
  std::string name;
  // The field's definition by its name (key 1: the name, then the kind).
  DefinitionRecord field{};
  uint8_t key[kDefinitionKeySize] = {};
  // The key was zeroed, so a shorter name is padded with zeros up to the kind at offset 32.
  std::memcpy(key, request.fieldName, strnlen(request.fieldName, 32));
  const uint16_t fieldKind = kFieldDefinition;
  std::memcpy(key + 32, &fieldKind, sizeof fieldKind);
  uint32_t length = sizeof field;
  // An empty name skips the lookup. A field the user may not see is treated just like a missing
  // one, so the result does not reveal that it exists.
  if (request.fieldName[0] &&
      GetRecord(rm::kGetEqual, kDefinitionFile, &field, &length, key, 1, kNoLock, MainFileTable()) == 0 &&
      CanSeeDefinition(field.fieldNumber)) {
    c.fieldNumber = static_cast<int16_t>(field.fieldNumber);
    c.fieldType = static_cast<int16_t>(field.valueFormat);
    name = FieldText(field.name, sizeof field.name);
    found = true;
    switch (field.valueFormat >> 8) {
      case kFieldTypeTable: {
        // The value by its name: the table values of every field share the key.
        found = false;
        DefinitionRecord value{};
        uint8_t valueKey[kDefinitionKeySize] = {};
        std::memcpy(valueKey, request.from, strnlen(request.from, 31));
        const uint16_t valueKind = kTableValueDefinition;
        std::memcpy(valueKey + 32, &valueKind, sizeof valueKind);
        length = sizeof value;
        // Fields can have values of the same name, so one exact read could hit another field's. If
        // fields 12 and 40 both have a value Yes and 40 is wanted, the walk may pass the record of
        // 12 first.
        int status = GetRecord(rm::kGetGreaterOrEqual, kDefinitionFile, &value, &length, valueKey, 1, kNoLock,
                               MainFileTable());
        // Values of one name lie together under this key, so the first other name or kind ends the
        // walk without a match.
        while (status == 0 && value.kind == kTableValueDefinition &&
               CollateCompare(FieldText(value.name, sizeof value.name).c_str(), request.from) == 0) {
          if (value.fieldNumber == field.fieldNumber) {
            c.tableValue = static_cast<int16_t>(value.subNumber);
            // Takes the spelling of the definition, which may differ from the request's where the
            // collation treats them as equal.
            std::snprintf(c.fromText, sizeof c.fromText, "%s", FieldText(value.name, sizeof value.name).c_str());
            found = true;
            break;
          }
          // The read changed the length to that of its record; the next one needs the full size.
          length = sizeof value;
          status = GetRecord(rm::kGetNext, kDefinitionFile, &value, &length, valueKey, 1, kNoLock, MainFileTable());
        }
        break;
      }
      case kFieldTypeDate: {
        const CalendarDate today = GetTodayDate();
        int y = today.year, m = today.month, d = today.day;
        // An unreadable or empty text leaves today's date in place.
        ParseDateText(request.from, &y, &m, &d);
        c.fromDate = CalendarDate{y, m, d};
        c.toDate = c.fromDate;
        // ParseDateText returns 0 when it could read the text. Without a readable end date the
        // range is the single day of the start.
        if (request.to[0] && ParseDateText(request.to, &y, &m, &d) == 0) c.toDate = CalendarDate{y, m, d};
        break;
      }
      case kFieldTypeAmount:
        c.fromAmount = ParseFieldNumber(request.from);
        // Without an upper limit the range is one number: 100 and an empty text give 100 to 100.
        // The text case below does the same.
        c.toAmount = request.to[0] ? ParseFieldNumber(request.to) : c.fromAmount;
        break;
      case kFieldTypeText:
        std::snprintf(c.fromText, sizeof c.fromText, "%s", request.from);
        std::snprintf(c.toText, sizeof c.toText, "%s", request.to[0] ? request.to : request.from);
        break;
      // A field of another type cannot be searched this way and counts as not found.
      default: found = false; break;
    }
  }
  if (!found) {
    // Met by no entry: no field has this number.
    c = SearchCriterion{};
    // Starting again from a blank criterion also drops negate. Kept from a request with positive
    // 0, it could turn a criterion met by no entry into one met by all.
    c.kind = kCriterionFieldValue;
    c.fieldNumber = -2;
    c.tableValue = -2;
    name.clear();
  }
  // Returns 1 for the criterion that no entry meets as well; 0 means that the criterion could not
  // be added.
  return AppendSearchCriterion(criteria.criteria, name.c_str(), c) ? 1 : 0;
}
