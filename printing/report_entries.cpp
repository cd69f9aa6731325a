/*
 * Supplies the steps the entry reports share: collecting entries from a list window, reading their
 * records and field values, and printing headings, wrapped texts and address blocks into a running
 * job. A list's rows become id, contact and name triples, and an entry's record is read again by
 * that key. RunReportCopies hands a report's body to the print job, and the body calls the
 * printing helpers with the job's fonts in a ReportPrint. Those helpers answer 0 to go on and
 * non-zero to stop, and they write RTF words only while an RTF file is open.
 */
#include "printing/report_entries.h"

#include "core/checked_format.h"
#include "addressbook/windows/field_value_rows.h"
#include "addressbook/windows/note_rows.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/entry_row_head.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "framework/list_loader.h"
#include "framework/list_window.h"
#include "printing/print_helpers.h"
#include "printing/rtf_writer.h"

#include <algorithm>
#include <cstring>

// The options come by value, so the path pointer given to the job leads to this function's own
// copy and the caller's string stays as it is.
int RunReportCopies(HWND owner, ReportOutput output, const std::string& title1, const std::string& title2,
                    PageBodyCallback body, std::any parameters) {
  int result = 0;
  // A copy count of 0 or less still prints once.
  for (int copy = 0; copy < std::max(1, output.copies); ++copy) {
    PrintJobRequest request;
    request.mode = output.mode;
    request.rtfPath = &output.rtfPath;
    request.owner = owner;
    request.kind = kPrintKindReports;
    request.standardHeader = !output.noHeader;
    request.draft = output.draft;
    request.title1 = title1;
    request.title2 = title2;
    request.body = body;
    request.parameters = parameters;
    // The request is moved away here, which is why each pass builds a new one and copies the body
    // and parameters into it.
    result = RunPrintJob(std::move(request));
    // A preview shows every copy alike; one is enough.
    if (result != 0 || output.mode == kPrintPreview) break;
  }
  return result;
}

// The bold font serves the printer and preview, while RTF needs bold switched on and off by
// control words. Bold is switched off even when the line asks to stop, and that stop is answered
// afterwards.
int PrintReportHeading(const ReportPrint& p, const std::string& text) {
  if (RtfModeActive() && !SetRtfFontForPrintKind(p.kind, true, false, false)) return 1;
  const int stop = PrintTextLine(p.bold, p.dc, p.kind, text.c_str());
  if (RtfModeActive() && !SetRtfFontForPrintKind(p.kind, false, false, false)) return 1;
  return stop;
}

// Each pass prints one piece of the text and moves the offset on; a negative offset says that
// nothing is left. The pieces are cut from a copy because the print call takes a pointer it may
// write through.
int PrintReportWrappedText(const ReportPrint& p, const std::string& text, int column) {
  if (text.empty()) return 0;
  std::string buffer = text;
  int offset = 0;
  while (offset >= 0) {
    // The column is set again for every piece, so continued lines start below the first one.
    if (column) SetPrintColumn(p.font, p.dc, column);
    if (PrintWrappedTextPiece(p.font, p.dc, p.kind, true, &buffer, 0, &offset)) return 1;
    if (AdvancePrintLines(p.font, p.dc, p.kind, RtfModeActive() ? -1 : 1)) return 1;
  }
  // Empty texts have returned at the top, so back() has a byte to look at.
  if (RtfModeActive() && text.back() != '\r' && text.back() != '\n')
    return AdvancePrintLines(p.font, p.dc, p.kind, 1);
  return 0;
}

// The stops are measured with the normal font, so the lines that follow must be printed in it for
// the columns to fit. Other outputs need no stops and answer 0.
int WriteDateTimeTabs(const ReportPrint& p) {
  if (!RtfModeActive()) return 0;
  RtfTabStops stops{};
  stops.positions[0] = ColumnsToTwips(p.dc, p.font, 30);
  stops.right[0] = true;
  stops.positions[1] = ColumnsToTwips(p.dc, p.font, 32);
  return WriteRtfParagraphTabs(kRtfDefaultTab, 2, stops) ? 0 : 1;
}

int PrintReportPageBreak(const ReportPrint& p) {
  if (RtfModeActive() && !WriteRtfControlWord("page")) return 1;
  return StartNewPrintPage(p.font, p.dc, p.kind);
}

std::string ReportEntryName(const EntryRecord& entry) {
  char name[325] = {};
  FormatEntryName(&entry, name, 0);
  return name;
}

namespace {

// The name and address lines of an entry's block, and its phone numbers beside
// them (the lines run on, empty, while numbers are left).
void EntryBlockLines(const EntryRecord& entry, std::vector<std::string>* linesOut, std::vector<std::string>* phonesOut) {
  std::vector<std::string>& lines = *linesOut;
  std::vector<std::string>& phones = *phonesOut;
  lines.push_back(ReportEntryName(entry));
  const EntryKey key = entry.key;
  // Only a contact names its company here; an entry with contact number 0 has it left out.
  if (key.Contact_Number != 0 && entry.Company[0]) lines.push_back(FieldText(entry.Company, sizeof entry.Company));
  // Blank address lines are dropped so that the block closes up. The loop variable is a pointer,
  // so the field size is given as a number; sizeof would give the pointer's size.
  for (const char* line : {entry.address1, entry.address2, entry.address3, entry.address4})
    if (line[0]) lines.push_back(FieldText(line, 80));
  // City, state and postal code share one line, and a separator is put only after something.
  // "Austin", "TX" and "78701" give "Austin, TX  78701"; without the city the line is "TX  78701".
  std::string place = FieldText(entry.city, sizeof entry.city);
  const std::string state = FieldText(entry.state, sizeof entry.state);
  const std::string postal = FieldText(entry.postalCode, sizeof entry.postalCode);
  if (!state.empty()) place += (place.empty() ? "" : ", ") + state;
  if (!postal.empty()) place += (place.empty() ? "" : "  ") + postal;
  if (!place.empty()) lines.push_back(place);
  if (entry.country[0]) lines.push_back(FieldText(entry.country, sizeof entry.country));
  for (const EntryPhone& phone : entry.phones)
    if (phone.number[0]) phones.push_back(FieldText(phone.number, sizeof phone.number));
  while (lines.size() < phones.size()) lines.emplace_back();
}

}  // namespace

// Builds the same lines the print does, so count and print agree. Three address lines beside five
// phone numbers count as 5.
int ReportEntryBlockLineCount(const EntryRecord& entry) {
  std::vector<std::string> lines, phones;
  EntryBlockLines(entry, &lines, &phones);
  return static_cast<int>(lines.size());
}

int PrintReportEntryBlock(const ReportPrint& p, const EntryRecord& entry) {
  std::vector<std::string> lines, phones;
  EntryBlockLines(entry, &lines, &phones);

  if (RtfModeActive()) {
    // A single right-aligned stop near the right edge takes the phone numbers; the bold set here
    // lasts until the end of the block.
    RtfTabStops stops{};
    stops.positions[0] = GetRtfRightTab(p.dc);
    stops.right[0] = true;
    if (!WriteRtfParagraphTabs(kRtfDefaultTab, 1, stops) || !SetRtfFontForPrintKind(p.kind, true, false, false))
      return 1;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (PrintText(p.bold, p.dc, p.kind, lines[i])) return 1;
    if (i < phones.size()) {
      // The number goes on the line just printed, before the advance: in RTF behind a tab,
      // elsewhere by right alignment.
      if (RtfModeActive()) {
        if (!WriteRtfTabs(1) || !WriteRtfText(phones[i])) return 1;
      } else if (PrintFormattedText(p.bold, p.dc, p.kind, phones[i], kPrintAlignRight)) {
        return 1;
      }
    }
    if (AdvancePrintLines(p.bold, p.dc, p.kind, 1)) return 1;
  }
  if (RtfModeActive() && !SetRtfFontForPrintKind(p.kind, false, false, false)) return 1;
  return 0;
}

// The record is read into a local one, so the caller's stays untouched unless the status is 0.
int ReadReportEntry(const std::string& id, uint16_t contact, EntryRecord* out) {
  EntryRecord record;
  InitEntryRecord(&record);
  EntryKey key = MakeEntryKey(id.c_str(), contact);
  uint32_t length = kEntryRecordSize;
  const int status = GetRecord(rm::kGetEqual, kEntryFile, &record, &length, &key, 0, kNoLock, MainFileTable());
  if (status == 0) *out = record;
  return status;
}

std::string ReportText(int number, const std::string& argument) {
  const std::string format = GetText(number);
  return FormatText(format, argument.c_str());
}

// A date with a zero year, month or day counts as not set and gives an empty text.
std::string ReportDateText(const CalendarDate& date) {
  if (date.year == 0 || date.month == 0 || date.day == 0) return {};
  char text[kDateTextSize] = {};
  FormatDateText(text, date.year, date.month, date.day, 1);
  return text;
}

std::string ReportTimeText(const ClockTime& time) {
  char text[kDateTextSize] = {};
  FormatTimeText(text, time.hour, time.minute, time.second, 0);
  return text;
}

// Counting stops at the second user record, which is enough for the answer. A users file that
// cannot be opened answers false.
bool FolderHasOtherUsers() {
  if (OpenReportFile(kUsersFile, 1) != 0) return false;
  UserFileRecord record{};
  UserFileHead key{};
  key.kind = kUserRecordKind;
  uint32_t length = kUserFileRecordSize;
  int users = 0;
  // Only the kind is set in the key, so the read lands on the first record at or after the start
  // of the user records; a record of another kind ends the run.
  int status = GetRecord(rm::kGetGreaterOrEqual, kUsersFile, &record, &length, &key, 0, kNoLock, MainFileTable());
  while (status == 0 && record.head.kind == kUserRecordKind && users < 2) {
    ++users;
    // The length is passed by address, so it is set to the full record size again before the next
    // read.
    length = kUserFileRecordSize;
    status = GetRecord(rm::kGetNext, kUsersFile, &record, &length, &key, 0, kNoLock, MainFileTable());
  }
  CloseDataFile(kUsersFile, MainFileTable());
  return users > 1;
}

// Without a rights callback the answer is no.
bool HasWindowRight(int word) {
  const auto& rights = GetFrameworkSeams().rightsWord;
  return rights && (rights(word) & 1u) != 0;
}

// A row without data still gives its name, with an empty id and contact 0.
ReportEntry ReportEntryOfRow(const ItemNode& node) {
  const void* data = node.data;
  if (!data) return {{}, 0, node.name};
  return {RowEntryId(data).c_str(), RowContactNumber(data), node.name};
}

std::vector<ReportEntry> ListedReportEntries(HWND list) {
  std::vector<ReportEntry> all, marked;
  if (!PushItemList()) return all;
  if (BindListWindowList(list)) {
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
      const void* data = node->data;
      if (!data || !RowHasEntryId(data)) continue;
      ReportEntry entry = ReportEntryOfRow(*node);
      // The marked copy must be taken first, because the next line moves the entry away.
      if (node->flags & kItemMarked) marked.push_back(entry);
      all.push_back(std::move(entry));
    }
  }
  // The pop matches the push above and is needed even when the window's list could not be bound.
  PopItemList();
  return marked.empty() ? all : marked;
}

int OpenReportFile(DataFileNumber file, int quiet) {
  const char* owner = file == kUsersFile ? GetUsersFileOwnerName() : "";
  return OpenDataFile(file, 0, owner, 0, MainFileTable(), quiet);
}

std::vector<DefinitionRecord> VisibleFieldDefinitions() {
  constexpr uint16_t kLastFieldNumber = 59999;
  std::vector<DefinitionRecord> fields;
  DefinitionRecord d;
  uint16_t key[3] = {kFieldDefinition, 0, 0};
  uint32_t length = kDefinitionRecordSize;
  // The key starts at field number 0 of the field definitions. Records come in key order, so the
  // first one of another kind or above the last number ends the loop.
  int status = GetRecord(rm::kGetGreaterOrEqual, kDefinitionFile, &d, &length, key, 0, kNoLock, MainFileTable());
  const bool others = SeesOthersPrivateRecords();
  while (status == 0 && d.kind == kFieldDefinition && d.fieldNumber <= kLastFieldNumber) {
    // The stored owner may fill its field without a final zero; the extra byte supplies it.
    char owner[kOwnerFieldSize + 1] = {};
    std::memcpy(owner, d.owner, kOwnerFieldSize);
    if (CanAccessOwner(kCurrentGroupTable, CurrentUserId, d.privateFlag, owner, others ? kRightSeesOthersPrivate : 0,
                       SecurityOn) == 1)
      fields.push_back(d);
    length = kDefinitionRecordSize;
    status = GetRecord(rm::kGetNext, kDefinitionFile, &d, &length, key, 0, kNoLock, MainFileTable());
  }
  return fields;
}

// The rows are turned into strings of their own, so the result stays valid after the temporary
// list is freed.
std::vector<EntryFieldValue> ReadEntryFieldValues(const std::string& id, uint16_t contact, bool byName) {
  std::vector<EntryFieldValue> values;
  if (!PushItemList()) return values;
  // A push keeps the current list current: start an empty one, or the rows would
  // join (and be freed with) the list being printed.
  ResetItemList();
  AppendEntryFieldValueRows(id.c_str(), contact, MainFileTable());
  if (byName) SortItemList(&CompareFieldValueRowsByName);
  for (ItemNode* node = GetFirstItem(); node; node = node->next) {
    const auto* row = static_cast<const FieldValueRow*>(node->data);
    char text[160] = {};
    FieldValueRowText(*row, text, sizeof text);
    values.push_back({row->fieldNumber, FieldText(row->fieldName, sizeof row->fieldName), text});
  }
  // The free must come before the pop: afterwards the caller's list is current again and would be
  // freed instead.
  FreeItemList();
  PopItemList();
  return values;
}
