/*
 * Turns the name of a merge field into its text for one address book entry, and lists the names to
 * choose from. MergeFieldResolver tries its sources in a fixed order: clock, current list, e-mail
 * and fax, built-in fields, second names, and last the conversation handler or the user-defined
 * fields. The first source that knows the name wins, so a user-defined field named like an earlier
 * one is not reached. Lookups put back the data files' current records and the shared item list
 * where they use them, so a caller can ask in the middle of its own loop.
 */
#include "printing/merge_fields.h"

#include "addressbook/list/address_book_files.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/windows/field_value_rows.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/fields/number_text.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "folders/access.h"
#include "folders/owner_lists.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/mailing_address.h"
#include "printing/report_entries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kTextLineEnd = 31;
constexpr int kTextDefaultSeparator = 19;
constexpr int kTextBlankSeparator = 36451;
constexpr int kTextPrivate = 612;
constexpr int kTextPublic = 613;
constexpr int kTextNotAContact = 32843;
constexpr int kTextFaxDescription = 977;
constexpr int kTextFaxDescriptionOther = 5909;
constexpr int kFieldNotListed = 324;

// Second names of built-in fields: the entry record's own column names.
struct RecordColumnName {
  const char* name;
  int text;
};
constexpr RecordColumnName kRecordColumnNames[] = {{"RecType", 331}, {"IDentification", 322}, {"Mr/Ms", 299}};
constexpr LRESULT kListBoxFull = -2;
// An answer without a notify window goes where the short fields of the command
// layer go: 119 characters.
constexpr std::size_t kShortAnswerLength = 119;
constexpr std::size_t kOwnerIdLength = 11;

std::string Underscored(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

// Names come back from the list with underscores for blanks; they name the same
// field as the text they were made from.
std::string Blanked(std::string text) {
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

// An absent text matches nothing; without the empty test it would match an empty asked name.
bool NameIs(const std::string& asked, int text) {
  const std::string name = Text(text);
  return !name.empty() && CollateCompare(asked.c_str(), name.c_str()) == 0;
}

// dst must have room for kMergeFieldValueSize characters: longer text is cut to one less, and the
// terminator is always written.
void Copy(char* dst, const std::string& text) {
  const std::size_t n = std::min(text.size(), kMergeFieldValueSize - 1);
  std::memcpy(dst, text.data(), n);
  dst[n] = 0;
}

// Keeps a data file's current record across the reads of an answer, so a caller
// stepping through the file carries on where it was.
class KeptPosition {
 public:
  explicit KeptPosition(DataFileNumber file) : file_(file) {
    uint32_t length = sizeof position_;
    char key[256] = {};
    kept_ = GetRecordPosition(file_, &position_, &length, key, 0, MainFileTable()) == 0;
  }
  ~KeptPosition() {
    if (!kept_) return;
    // The direct read is given the wanted position in the first four bytes of the buffer that then
    // receives the record. The contents are thrown away; the read is done only to make that record
    // current again.
    std::vector<char> record(16384);
    std::memcpy(record.data(), &position_, sizeof position_);
    uint32_t length = static_cast<uint32_t>(record.size());
    char key[256] = {};
    GetRecordDirect(file_, record.data(), &length, key, 0, kNoLock, MainFileTable());
  }
  KeptPosition(const KeptPosition&) = delete;
  KeptPosition& operator=(const KeptPosition&) = delete;

 private:
  DataFileNumber file_;
  uint32_t position_ = 0;
  bool kept_ = false;
};

// What the answers about the current entry's list need of it.
struct ListFacts {
  bool listed = false;  // there is a list holding the current entry
  int count = 0;
  int marked = 0;
  bool currentMarked = false;
  int currentPosition = 0;  // 1-based; 0 without a current row
};

// False only when the caller's item list cannot be set aside. With no list window the facts keep
// their zeros and the result is still true.
bool ReadListFacts(ListFacts* facts) {
  HWND list = GetFirstChildWindow(GetCurrentEntryView());
  if (!list) return true;
  if (!PushItemList()) return false;
  if (ItemNode** current = BindListWindowList(list)) {
    facts->listed = true;
    facts->count = GetItemCount();
    facts->marked = GetMarkedItemCount();
    if (*current) {
      facts->currentMarked = IsItemMarked(*current) != 0;
      facts->currentPosition = GetItemIndex(*current) + 1;
    }
  }
  PopItemList();
  return true;
}

std::string Trimmed(const char* field, std::size_t width) { return FieldText(field, width); }

std::string FaxNumber(const EntryRecord& r) {
  const std::string fax = Text(kTextFaxDescription), other = Text(kTextFaxDescriptionOther);
  for (const EntryPhone& phone : r.phones) {
    // Only the first three characters have to agree, so a longer description that starts like one
    // of the fax texts counts too. The first such phone wins.
    const std::string description = Trimmed(phone.extension, sizeof phone.extension);
    if ((!fax.empty() && CollateCompareN(description.c_str(), fax.c_str(), 3) == 0) ||
        (!other.empty() && CollateCompareN(description.c_str(), other.c_str(), 3) == 0))
      return Trimmed(phone.number, sizeof phone.number);
  }
  return {};
}

// The digits a modem dials: what the number says, without its punctuation.
std::string DialableNumber(const std::string& number) {
  std::string dial;
  for (const char c : number)
    if ((c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#' || c == ',') dial += c;
  return dial;
}

// Public entries answer with a fixed text. For private ones the owner field holds either a group,
// answered by its description or failing that by GroupOwnerText, or a plain owner id of at most
// kOwnerIdLength characters.
std::string OwnerAnswer(const EntryRecord& r) {
  if (r.privateFlag == 0) {
    const std::string text = Text(kTextPublicOwner);
    return text.empty() ? "MASTER" : text;
  }
  // The extra zero byte ends the field as a string even when the owner fills its whole width.
  char owner[kOwnerFieldSize + 1] = {};
  std::memcpy(owner, r.owner, kOwnerFieldSize);
  char name[kOwnerFieldSize + 1] = {};
  if (DecodeGroupOwner(owner, name) == 0) {
    char description[128] = {};
    if (GetGroupDescription(owner, description) == 0 && description[0]) return description;
    return GroupOwnerText(owner, kDeletedGroupText);
  }
  return FieldText(owner, kOwnerIdLength);
}

std::string TrueFalse(bool value) { return Text(value ? kMergeTrueText : kMergeFalseText); }

std::string Salutation(const EntryRecord& r) {
  std::string text = Trimmed(r.salutation, sizeof r.salutation);
  const std::string first = Trimmed(r.First_Name, sizeof r.First_Name);
  const std::string last = Trimmed(r.Last_Name, sizeof r.Last_Name);
  // Each mark once, in the order they stand; the names put in are never searched.
  const auto lt = text.find('<'), gt = text.find('>');
  if (lt != std::string::npos && (gt == std::string::npos || lt < gt)) {
    // Putting n characters in place of one moves everything after it by n - 1. In "Dear < >" with
    // Jo and Roe, the second mark stands at 7 and moves to 8, giving "Dear Jo Roe".
    text.replace(lt, 1, first);
    if (gt != std::string::npos) text.replace(gt + first.size() - 1, 1, last);
  } else if (gt != std::string::npos) {
    text.replace(gt, 1, last);
    if (lt != std::string::npos) text.replace(lt + last.size() - 1, 1, first);
  }
  return text;
}

// The answer of a built-in field (text 299 to 332); false for a name that is none.
bool BuiltInAnswer(int text, const MergeEntry& entry, bool allowAddress, char* dst) {
  const EntryRecord& r = entry.record;
  const char kind = r.RecType[0], second = r.RecType[1];
  const bool isContactKind = kind == '3';
  switch (text) {
    case 302:
      Copy(dst, r.nameKind[0] == 'C' ? std::string() : Trimmed(r.Last_Name, sizeof r.Last_Name));
      return true;
    case 304: Copy(dst, Salutation(r)); return true;
    case 305:
      // The order of these tests matters for a record of kind 3 with second letter 2: it answers
      // with its own Company here, while field 325 gives the name held in entry.companyName. Other
      // contacts fall through to that name, or to an empty text without one.
      if (kind == '1' && (second == 0 || second == ' ')) Copy(dst, Trimmed(r.Last_Name, sizeof r.Last_Name));
      else if (kind == '2' || second == '2') Copy(dst, Trimmed(r.Company, sizeof r.Company));
      else if (isContactKind && entry.hasCompanyName) Copy(dst, entry.companyName);
      else Copy(dst, "");
      return true;
    case 323: Copy(dst, Text(r.privateFlag ? kTextPrivate : kTextPublic)); return true;
    case 325:
      Copy(dst, isContactKind && second == '2' && entry.hasCompanyName ? entry.companyName : std::string());
      return true;
    case 326: Copy(dst, FaxNumber(r)); return true;
    case 327:
      // Where the address is not allowed, dst is left untouched and the name still counts as
      // known, so the search does not go on to the user-defined fields.
      if (allowAddress) Copy(dst, FormatMergeAddress(entry));
      return true;
    case 328:
      Copy(dst, isContactKind ? TrueFalse(r.splitOffContact != 0) : Text(kTextNotAContact));
      return true;
    case 329:
      Copy(dst, isContactKind ? TrueFalse(r.contactOption != 0) : Text(kTextNotAContact));
      return true;
    case 330: {
      const EntryKey key = r.key;
      Copy(dst, std::to_string(key.Contact_Number));
      return true;
    }
    case 331: {
      std::string kinds(1, kind ? kind : ' ');
      if (second && second != ' ') kinds += second;
      Copy(dst, kinds);
      return true;
    }
    case 332: Copy(dst, OwnerAnswer(r)); return true;
    default:
      if (text < kMergeFirstFieldText || text > kMergeLastFieldText || text == kFieldNotListed) return false;
      // The plain fields read the same for letters as for labels and reports.
      Copy(dst, GetFieldText(r, MergeFieldCode(text)));
      return true;
  }
}

int Answer(const MergeFieldOptions& options, int result) {
  // Each exit of MergeFieldResolver passes through here, so a notify window is posted one message
  // per call, with the result in wParam. Whatever goes into dst is written before that.
  if (options.notifyWindow) PostMessage(options.notifyWindow, kMergeFieldAnsweredMessage, static_cast<WPARAM>(result));
  return result;
}

std::string FormattedValue(const FieldValueRow& row, int numberFormat) {
  switch (row.type) {
    case kRowDateValue: {
      if (row.month == 0) return {};
      char text[kDateTextSize] = {};
      FormatDateText(text, row.year, row.month, row.day, kDateLongForm);
      return text;
    }
    case kRowNumberValue:
      // Tests the text and not the number, so that an entered 0 is still shown and only a missing
      // value comes out empty.
      if (!row.valueText[0]) return {};
      return FormatNumberText(row.number, row.lengthOrDecimals, numberFormat);
    default: return FieldText(row.valueText, sizeof row.valueText);
  }
}

// The cache is keyed by the name as asked. Only hits are stored, so an unknown name goes through
// the definitions again each time, and a definition changed while the cache lives is not noticed.
bool FindDefinition(const std::string& name, MergeFieldCache* cache, MergeFieldCache::Field* out) {
  if (cache) {
    if (const auto it = cache->fields.find(name); it != cache->fields.end()) {
      *out = it->second;
      return true;
    }
  }
  for (const DefinitionRecord& d : VisibleFieldDefinitions()) {
    // Definitions the lists leave out are no merge fields either.
    if (d.word14 & 0x8000) continue;
    const std::string defined = FieldText(d.name, sizeof d.name);
    if (defined.empty() || CollateCompare(defined.c_str(), name.c_str()) != 0) continue;
    *out = {d.fieldNumber, d.valueFormat};
    if (cache) cache->fields[name] = *out;
    return true;
  }
  return false;
}

}  // namespace

// Returns 0 only for a name without a definition; a known field with no value, or a failed
// PushItemList, gives 1 and an empty text. Several rows are collected only for table fields when
// joining is asked for; otherwise the first row of the field is the answer.
int ResolveUserFieldText(bool joinValues, std::size_t maxLength, const std::string& id, uint16_t contact,
                         const char* name, std::string* dst, MergeFieldCache* cache, const char* separator,
                         int numberFormat) {
  dst->clear();
  KeptPosition definitions(kDefinitionFile), values(kFieldValueFile);
  MergeFieldCache::Field field;
  if (!FindDefinition(name, cache, &field)) return 0;
  const bool table = (field.valueFormat >> 8) == kRowTableValue;
  const std::string joiner = separator && *separator
                                 ? std::string(separator, strnlen(separator, kMergeSeparatorLength))
                                 : Text(kTextDefaultSeparator);
  if (!PushItemList()) return 1;
  // The rows go on a list of their own: the caller's current list stays as it is.
  ResetItemList();
  AppendEntryFieldValueRows(id.c_str(), contact, MainFileTable());
  for (ItemNode* node = GetFirstItem(); node; node = node->next) {
    const auto* row = static_cast<const FieldValueRow*>(node->data);
    if (!row || row->fieldNumber != field.number) continue;
    const std::string text = FormattedValue(*row, numberFormat);
    // A single value is cut to maxLength, and its row ends the search even when the text is empty.
    if (!(table && joinValues)) {
      *dst = text.substr(0, maxLength);
      break;
    }
    // Skipping empty values keeps two separators from standing side by side.
    if (text.empty()) continue;
    const std::string joined = dst->empty() ? text : *dst + joiner + text;
    // A value that would bring the text to maxLength is left out whole, with all after it. With
    // maxLength 119 and a separator of 2, 100 characters can be followed by 16 (118 in all) but
    // not by 17 (119).
    if (joined.size() >= maxLength) break;
    *dst = joined;
  }
  // Freed while the temporary list is still the current one; popping first would bring back the
  // caller's list and free that instead.
  FreeItemList();
  PopItemList();
  return 1;
}

// Gives 1 for an answered name, 0 for an unknown one, and -1 when no entry is given and neither
// clock nor list knows the name; a conversation handler returns its own result. dst needs
// kMergeFieldValueSize bytes and should start empty, because some answers write nothing: a list
// that cannot be borrowed, no current row, an address not allowed.
int MergeFieldResolver(const MergeFieldOptions& options, const MergeEntry* entry, const char* askedName, char* dst) {
  const std::string name = Blanked(askedName ? askedName : "");
  // The clock and the list of the current entry need no entry.
  if (NameIs(name, kMergeDateText) || NameIs(name, kMergeTimeText)) {
    char text[kDateTextSize] = {};
    if (NameIs(name, kMergeDateText)) {
      const CalendarDate today = GetTodayDate();
      FormatDateText(text, today.year, today.month, today.day, kDateLongForm);
    } else {
      const ClockTime now = GetCurrentClockTime();
      FormatTimeText(text, now.hour, now.minute, now.second, 0);
    }
    Copy(dst, text);
    return Answer(options, 1);
  }
  const bool count = NameIs(name, kMergeListCountText), marked = NameIs(name, kMergeMarkedCountText);
  const bool isMarked = NameIs(name, kMergeIsMarkedText), position = NameIs(name, kMergeRowPositionText);
  if (count || marked || isMarked || position) {
    ListFacts facts;
    // A list that cannot be borrowed answers nothing, but answers.
    if (!ReadListFacts(&facts)) return Answer(options, 1);
    if (count) Copy(dst, std::to_string(facts.count));
    else if (marked) Copy(dst, std::to_string(facts.marked));
    else if (isMarked) Copy(dst, TrueFalse(facts.currentMarked));
    else if (facts.currentPosition > 0) Copy(dst, std::to_string(facts.currentPosition));
    return Answer(options, 1);
  }
  if (!entry) return Answer(options, -1);
  if (NameIs(name, kMergeEmailText)) {
    Copy(dst, ReadEntryEmailAddress(entry->record));
    return Answer(options, 1);
  }
  if (NameIs(name, kMergeDialFaxText)) {
    Copy(dst, DialableNumber(FaxNumber(entry->record)));
    return Answer(options, 1);
  }
  for (int text = kMergeFirstFieldText; text <= kMergeLastFieldText; ++text)
    if (text != kFieldNotListed && NameIs(name, text) && BuiltInAnswer(text, *entry, options.allowAddress, dst))
      return Answer(options, 1);
  if (NameIs(name, kMergeCompanySecondText) && BuiltInAnswer(kMergeCompanyText, *entry, options.allowAddress, dst))
    return Answer(options, 1);
  // The program's own automation clients (the e-mail layer, the Paste Object
  // dialog) and older scripts name some fields by the entry record's columns.
  for (const RecordColumnName& column : kRecordColumnNames)
    if (CollateCompare(name.c_str(), column.name) == 0 && BuiltInAnswer(column.text, *entry, options.allowAddress, dst))
      return Answer(options, 1);

  const std::string id = EntryIdOf(entry->record);
  const EntryKey key = entry->record.key;
  // A handler replaces the lookup of user-defined fields altogether and is given dst to fill
  // itself.
  if (options.conversation && *options.conversation)
    return Answer(options, (*options.conversation)(id, key.Contact_Number, name.c_str(), dst));
  // An empty separator still asks for joining, with the default text between values; only a null
  // one without a notify window means the first value alone.
  const bool join = options.separator != nullptr || static_cast<bool>(options.notifyWindow);
  const std::size_t maxLength = options.notifyWindow ? kMergeFieldValueSize - 1 : kShortAnswerLength;
  std::string value;
  const int found = ResolveUserFieldText(join, maxLength, id, key.Contact_Number, name.c_str(), &value,
                                         options.cache, options.separator, options.numberFormat);
  Copy(dst, value);
  return Answer(options, found);
}

// The buffer starts zeroed, so an unknown name and the answers that write nothing both come back
// as an empty string; the result code is dropped.
std::string ResolveMergeField(const MergeFieldOptions& options, const MergeEntry* entry, const std::string& name) {
  char dst[kMergeFieldValueSize] = {};
  MergeFieldResolver(options, entry, name.c_str(), dst);
  return dst;
}

std::vector<std::string> MergeFieldNames(bool allowAddress) {
  std::vector<std::string> names;
  // Stops at 326; from the texts above it, the code below picks by hand the address block, where
  // allowed, and the last one.
  for (int text = kMergeFirstFieldText; text <= 326; ++text)
    if (text != kFieldNotListed) names.push_back(Underscored(Text(text)));
  if (allowAddress) names.push_back(Underscored(Text(kMergeAddressBlockText)));
  names.push_back(Underscored(Text(kMergeLastFieldText)));
  if (OpenReportFile(kDefinitionFile, 1) == 0) {
    for (const DefinitionRecord& d : VisibleFieldDefinitions()) {
      const std::string name = FieldText(d.name, sizeof d.name);
      if (!name.empty() && !(d.word14 & 0x8000)) names.push_back(Underscored(name));
    }
    CloseDataFile(kDefinitionFile, MainFileTable());
  }
  names.push_back(Underscored(Text(kMergeDateText)));
  names.push_back(Underscored(Text(kMergeTimeText)));
  return names;
}

// Adds to what the box already holds and returns how many names went in. A full box breaks out of
// the loop instead of returning, so that drawing is switched on again in either case.
int FillMergeFieldList(HWND listBox, bool allowAddress) {
  SendMessage(listBox, WM_SETREDRAW, 0);
  int added = 0;
  for (const std::string& name : MergeFieldNames(allowAddress)) {
    if (SendMessage(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())) == kListBoxFull) break;
    ++added;
  }
  SendMessage(listBox, WM_SETREDRAW, 1);
  return added;
}

// Afterwards hasCompanyName is true only with a non-empty companyName, so the answers need to test
// the flag alone. The name is cleared first so that a reused MergeEntry does not carry an old one
// in.
void PrepareEntryForMerge(const EntryRecord& entry, MergeEntry* out) {
  bool otherRead = false;
  out->companyName.clear();
  out->hasCompanyName = PrepareMailingRecord(entry, &out->record, &out->companyName, &otherRead);
  if (out->companyName.empty()) out->hasCompanyName = false;
}

// Returns the status of the read, 0 for success; on failure out has already been reset to an empty
// entry. It opens no files itself, unlike FormatEntryNameByKey.
int ReadAddressBookRecord(const std::string& id, uint16_t contact, MergeEntry* out) {
  *out = MergeEntry{};
  KeptPosition entries(kEntryFile);
  EntryRecord record;
  std::memset(&record, 0, sizeof record);
  const int status = ReadEntryRecord(rm::kGetEqual, id, contact, &record);
  if (status != 0) return status;
  PrepareEntryForMerge(record, out);
  return 0;
}

std::string FormatMergeAddress(const MergeEntry& entry) {
  const std::vector<std::string> lines = ComposeMailingAddress(
      entry.record, entry.hasCompanyName, entry.companyName, UserMailingAddressSettings(), {}, "", nullptr);
  const std::string end = Text(kTextLineEnd);
  std::string block;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The line end is counted with the line that follows it, so a line left off takes its break
    // with it.
    const std::string next = (i == 0 ? "" : end) + lines[i];
    // A line that does not fit is left off whole, and so is every line after it:
    // an address must not lose its middle.
    if (block.size() + next.size() > kMergeFieldValueSize - 1) break;
    block += next;
  }
  return block;
}

std::string ReadEntryEmailAddress(const EntryRecord& entry) {
  const std::string id = EntryIdOf(entry);
  if (id.empty()) return {};
  char fieldName[kDefinitionNameLength + 1] = {};
  KeptPosition definitions(kDefinitionFile), values(kFieldValueFile);
  const uint16_t field = GetEmailFieldNumber(fieldName);
  if (field == 0 || !fieldName[0]) return {};
  std::string address;
  const EntryKey key = entry.key;
  // The field is looked up again by its name and without joining, so an entry with several
  // addresses gives the first.
  ResolveUserFieldText(false, kShortAnswerLength, id, key.Contact_Number, fieldName, &address, nullptr, nullptr, 0);
  return address;
}

std::string FormatEntryNameByKey(const std::string& id, uint16_t contact) {
  if (FieldText(id.c_str(), id.size()).empty()) return {};
  if (OpenAddressBookFiles() != 0) return {};
  std::string name;
  {
    // The inner block makes the destructor run before CloseAddressBookFiles: restoring the
    // position reads from the entry file, which has to be open for that.
    KeptPosition entries(kEntryFile);
    EntryRecord record;
    if (ReadEntryRecord(rm::kGetEqual, id, contact, &record) == 0) {
      name = ReportEntryName(record);
      // The list form leaves a blank for a missing middle initial.
      name.erase(name.find_last_not_of(' ') + 1);
    }
  }
  CloseAddressBookFiles();
  return name;
}
