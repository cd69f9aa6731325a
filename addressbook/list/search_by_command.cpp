/*
 * Writes and reads the text form SearchBy(keyword,text,numbers...) of the Address Book searches.
 * FormatSearchByCommand escapes and joins the parts; ReadSearchByCommand takes them apart again
 * with SplitSearchByCommand, finds the keyword in kKeywords and fills the criteria member that
 * belongs to its command. NumberArguments then reads the numbers after the text in the order each
 * kind asks for them. SearchByKeyword and the reader take their words from the same place, the
 * text store first and the table second, so a command is read back with the words it was written
 * with as long as the store's texts stay the same.
 */
#include "addressbook/list/search_by_command.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/collation.h"
#include "core/text_store.h"

namespace {

// Longest caller texts the kinds keep.
constexpr size_t kLongTextLimit = 79;
constexpr size_t kEntryIdTextLimit = 27;

struct Keyword {
  int command;
  int text;
  const char* word;  // when the string module lacks the text
};

constexpr Keyword kKeywords[] = {
    {kCommandSearchLastName, kTextKeywordLastName, "LastName"},
    {kCommandSearchCompany, kTextKeywordCompany, "Company"},
    {kCommandSearchEntryId, kTextKeywordEntryId, "ClientID"},
    {kCommandFindExactEntry, kTextKeywordExactEntry, "ClientIDContNo"},
    {kCommandSearchCity, 1731, "City"},
    {kCommandSearchState, 1732, "State"},
    {kCommandSearchPostalCode, 1733, "PostalCode"},
    {kCommandSearchAddress1, 1734, "Address1"},
    {kCommandSearchAddress2, 1735, "Address2"},
    {kCommandSearchAddress3, 1736, "Address3"},
    {kCommandSearchAddress4, 1737, "Address4"},
    {kCommandSearchCountry, 1738, "Country"},
    {kCommandSearchFirstName, kTextKeywordFirstName, "FirstName"},
    {kCommandSearchPosition, kTextKeywordPosition, "Position"},
    {kCommandSearchPhone1, 1746, "Phone1"},
    {kCommandSearchPhone2, 1747, "Phone2"},
    {kCommandSearchPhone3, 1748, "Phone3"},
    {kCommandSearchPhone4, 1749, "Phone4"},
};

// An empty text counts as missing too. The built-in word is not a second spelling: once the store
// has a text, that text alone is matched.
const char* KeywordText(const Keyword& k)
{
  const char* text = GetText(k.text);
  return text && text[0] ? text : k.word;
}

bool Special(char c) { return c == ',' || c == '(' || c == ')' || c == '\\'; }

// The size - 1 bound and the zero fill keep the result terminated whatever the limit: a text of
// 100 characters with limit 79 is cut to 79, or to 39 in a 40-byte field. The size must be at
// least 1, since 0 - 1 wraps.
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
  NumberArguments(const std::vector<std::string>& arguments, size_t first) : arguments_(arguments), next_(first) {}
  // false when the argument is present and not a number in lowest..highest.
  bool Read(int32_t& value, long lowest, long highest)
  {
    // The place advances even when the argument is missing or blank, so later numbers stay in
    // line: SearchBy(City,Bos,,0) keeps the default mode and sets includeCompanies to 0.
    const size_t at = next_++;
    if (at >= arguments_.size()) return true;
    std::string text = arguments_[at];
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return true;
    const size_t end = text.find_last_not_of(' ');
    text = text.substr(begin, end - begin + 1);
    char* stop = nullptr;
    // strtol reports overflow through errno and does not clear it on success, so it has to be zero
    // beforehand. A rest after the digits, as in 1x, shows up in *stop.
    errno = 0;
    const long number = std::strtol(text.c_str(), &stop, 10);
    if (errno || *stop || number < lowest || number > highest) return false;
    value = static_cast<int32_t>(number);
    return true;
  }

 private:
  const std::vector<std::string>& arguments_;
  size_t next_;
};

constexpr long kLastMode = kCombineKeepMarked;

}  // namespace

// Marks the characters SplitSearchByCommand treats as syntax, so the text comes back unchanged:
// Smith (Jr) becomes Smith \(Jr\).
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

// True needs an unescaped closing parenthesis with nothing but spaces after it; on false the
// arguments may hold those read so far. Spaces between the parentheses belong to the arguments,
// and SearchBy() gives one empty argument.
bool SplitSearchByCommand(std::string_view command, std::vector<std::string>& arguments)
{
  arguments.clear();
  constexpr std::string_view kHead = "SearchBy(";
  size_t at = command.find_first_not_of(' ');
  if (at == std::string_view::npos || command.size() - at < kHead.size()) return false;
  for (size_t i = 0; i < kHead.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(command[at + i])) != std::tolower(static_cast<unsigned char>(kHead[i])))
      return false;
  at += kHead.size();
  std::string current;
  for (; at < command.size(); ++at) {
    const char c = command[at];
    if (c == '\\') {
      if (++at >= command.size()) return false;
      current += command[at];
    } else if (c == ',') {
      arguments.push_back(current);
      current.clear();
    } else if (c == ')') {
      arguments.push_back(current);
      return command.find_first_not_of(' ', at + 1) == std::string_view::npos;
    } else if (c == '(') {
      return false;
    } else {
      current += c;
    }
  }
  return false;
}

std::string SearchByKeyword(int command)
{
  for (const Keyword& k : kKeywords)
    if (k.command == command) return KeywordText(k);
  return {};
}

int ReadSearchByCommand(std::string_view command, SearchByRequest& out)
{
  out = SearchByRequest{};
  std::vector<std::string> arguments;
  if (!SplitSearchByCommand(command, arguments) || arguments.empty()) return kSearchByMalformed;
  const std::string& keyword = arguments[0];
  // The loop runs on after a match, so if two keywords collate the same the later row wins.
  for (const Keyword& k : kKeywords)
    if (CollateCompare(keyword.c_str(), KeywordText(k)) == 0) out.command = k.command;
  if (!out.command) return kSearchByUnknownKeyword;
  const std::string text = arguments.size() > 1 ? arguments[1] : std::string();
  NumberArguments numbers(arguments, 2);
  bool ok = true;
  switch (out.command) {
    case kCommandSearchLastName: {
      LastNameSearchCriteria& c = out.lastName;
      CopyCut(c.text, sizeof c.text, text, kLongTextLimit);
      c.combineMode = kCombineReplace;
      c.includeIndividuals = c.includeContacts = 1;
      ok = numbers.Read(c.combineMode, 0, kLastMode) && numbers.Read(c.includeIndividuals, 0, 1) &&
           numbers.Read(c.includeContacts, 0, 1);
      break;
    }
    case kCommandSearchEntryId: {
      EntryIdSearchCriteria& c = out.entryId;
      CopyCut(c.text, sizeof c.text, text, kEntryIdTextLimit);
      c.combineMode = kCombineReplace;
      c.includeCompanies = c.includeIndividuals = c.includeContacts = 1;
      ok = numbers.Read(c.combineMode, 0, kLastMode) && numbers.Read(c.includeCompanies, 0, 1) &&
           numbers.Read(c.includeIndividuals, 0, 1) && numbers.Read(c.includeContacts, 0, 1);
      break;
    }
    case kCommandFindExactEntry: {
      ExactEntryCriteria& c = out.exact;
      CopyCut(c.id, sizeof c.id, text, kEntryIdTextLimit);
      // Read needs a 32-bit place while the field gets 16 bits; the 0..65535 range keeps the cast
      // from cutting the number. Here the contact number comes before the mode.
      int32_t contact = 0;
      c.combineMode = kCombineReplace;
      ok = numbers.Read(contact, 0, 65535) && numbers.Read(c.combineMode, 0, kLastMode);
      c.contactNumber = static_cast<uint16_t>(contact);
      break;
    }
    case kCommandSearchFirstName:
    case kCommandSearchPosition: {
      FieldSearchCriteria& c = out.field;
      CopyCut(c.text, sizeof c.text, text, kLongTextLimit);
      c.combineMode = kCombineReplace;
      c.includeIndividuals = 1;
      c.includeContacts = 0;
      // No number sets companies for these two kinds, so the second number is individuals here but
      // companies in the default case.
      c.includeCompanies = 0;
      ok = numbers.Read(c.combineMode, 0, kLastMode) && numbers.Read(c.includeIndividuals, 0, 1) &&
           numbers.Read(c.includeContacts, 0, 1);
      break;
    }
    default: {
      FieldSearchCriteria& c = out.field;
      CopyCut(c.text, sizeof c.text, text, kLongTextLimit);
      c.combineMode = kCombineReplace;
      c.includeCompanies = c.includeIndividuals = 1;
      c.includeContacts = 0;
      ok = numbers.Read(c.combineMode, 0, kLastMode) && numbers.Read(c.includeCompanies, 0, 1) &&
           numbers.Read(c.includeIndividuals, 0, 1) && numbers.Read(c.includeContacts, 0, 1);
      break;
    }
  }
  // Numbers beyond those a kind reads are ignored. After a bad number the request is already
  // partly filled, so its criteria count only with kSearchByRead.
  return ok ? kSearchByRead : kSearchByBadNumber;
}
