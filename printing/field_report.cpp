/*
 * Prints the report on a folder's user-defined fields and counts how often they are used. For each
 * field definition the user may see it prints a heading block, then the attributes or table values
 * its type calls for, then the number of value records; these numbers add up by type into the
 * closing summary. Labelled lines have two layouts, columns when drawn and tab stops in RTF, and a
 * change to one needs the same change in the other. Both data files stay open throughout the body,
 * because the counting reads them between printed lines.
 */
#include "printing/field_report.h"

#include "addressbook/windows/note_rows.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "printing/folder_reports.h"
#include "printing/print_helpers.h"
#include "printing/report_dialogs.h"
#include "printing/report_entries.h"
#include "printing/rtf_writer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kReportTitle = 6110;
constexpr int kFieldText = 34258;
constexpr int kForLabel = 34633, kOwnerLabel = 34637, kTypeLabel = 34636;
constexpr int kOpportunitiesText = 34575, kCompaniesText = 34634, kIndividualsText = 34635, kContactsText = 34364;
constexpr int kGroupErrorText = 34639, kPublicText = 34638;
constexpr int kFirstTypeText = 34325;  // table, date, numeric, alphanumeric
constexpr int kAttributesLabel = 34640, kItemsLabel = 36500;
constexpr int kMaximumLengthLabel = 34643, kDecimalsLabel = 34644, kHotlistLabel = 34645, kAnnualLabel = 34646,
              kRecordCountLabel = 34641;
constexpr int kYesText = 34352, kNoText = 34356, kNoneText = 34383, kRecordText = 34647, kRecordsText = 34648;
constexpr int kSummaryHeading = 34654, kTotalLabel = 34649;
// Summary lines in their printed order, by the type whose total they show.
constexpr std::pair<int, int> kSummaryLines[] = {{34650, 0}, {34651, 1}, {34652, 3}, {34653, 2}};
constexpr int kValueWidth = 9, kGap = 2;
constexpr uint16_t kOpportunityFieldsOnly = 0x8000;

int ColumnsOf(std::initializer_list<int> labels, size_t atLeast) {
  size_t longest = atLeast;
  for (int label : labels) longest = std::max(longest, std::strlen(GetText(label)));
  // The width grows with the longest label and is cut to a whole number: for 37 characters, 1.4 ×
  // 37 = 51.8, so 4 + 51 = 55 columns.
  return 4 + static_cast<int>(1.4 * static_cast<double>(longest));
}

std::string ForText(uint16_t appliesTo) {
  // Only the exact value 0x8000 means opportunities. Otherwise bits 0 to 2 name companies,
  // individuals and contacts: 5 gives the first and third, joined by a comma, and none of the
  // three gives an empty text.
  if (appliesTo == kOpportunityFieldsOnly) return GetText(kOpportunitiesText);
  std::string text;
  const int names[] = {kCompaniesText, kIndividualsText, kContactsText};
  for (int bit = 0; bit < 3; ++bit)
    if (appliesTo & (1u << bit)) text += (text.empty() ? "" : ", ") + std::string(GetText(names[bit]));
  return text;
}

std::string OwnerText(const DefinitionRecord& d) {
  if (d.privateFlag == 0) return GetText(kPublicText);
  // One byte longer than the field and zeroed, so an owner that fills the field still ends in a
  // zero for the group lookup.
  char owner[kOwnerFieldSize + 1] = {};
  std::memcpy(owner, d.owner, kOwnerFieldSize);
  if (owner[0] != kGroupKeyLead) return FieldText(owner, kOwnerFieldSize);
  char description[64] = {};
  if (GetGroupDescription(owner, description) == 0) return description;
  return GetText(kGroupErrorText);
}

int Label(const ReportPrint& p, int label, int columns) {
  const std::string text = GetText(label);
  // The RTF writers return true when they succeed, while the print calls return 0, so the result
  // is turned round here.
  if (RtfModeActive()) return WriteRtfText(text) && WriteRtfTabs(1) ? 0 : 1;
  return PrintTextInColumn(p.font, p.dc, p.kind, text, 0, columns);
}

int LabelledLine(const ReportPrint& p, int label, int columns, const std::string& value) {
  return Label(p, label, columns) || PrintTextLine(p.font, p.dc, p.kind, value.c_str());
}

// The label (or text), the count right aligned, a gap, then "record" or "records".
int PrintUsageLine(const ReportPrint& p, const std::string& label, int columns, uint32_t count) {
  if (RtfModeActive()) {
    if (!WriteRtfText(label) || !WriteRtfTabs(1)) return 1;
  } else if (PrintTextInColumn(p.font, p.dc, p.kind, label, 0, columns)) {
    return 1;
  }
  // With a label column of 55, the count fills columns 55 to 63, the gap takes the next two and
  // the word starts at 66.
  if (PrintFormattedTextInColumn(p.font, p.dc, p.kind, std::to_string(count), columns, kValueWidth,
                                 kPrintAlignRight) ||
      PrintTextInColumn(p.font, p.dc, p.kind, " ", columns + kValueWidth, kGap))
    return 1;
  return PrintTextLine(p.font, p.dc, p.kind, GetText(count == 1 ? kRecordText : kRecordsText));
}

int SetTabs(const ReportPrint& p, std::initializer_list<int> columns) {
  if (!RtfModeActive()) return 0;
  RtfTabStops stops{};
  int i = 0;
  // The callers give the width of each column in turn, such as 9 and 2 after the label column, not
  // running positions.
  for (int c : columns) stops.positions[i++] = ColumnsToTwips(p.dc, p.font, c);
  return WriteRtfParagraphTabs(kRtfDefaultTab, i, stops) ? 0 : 1;
}

std::vector<DefinitionRecord> TableValues(uint16_t field) {
  std::vector<DefinitionRecord> values;
  DefinitionRecord d;
  // Kind and field number with a value number of 0 lead to the field's first table value. Its
  // values follow one another, so the first record of another kind or field ends the loop.
  uint16_t key[3] = {kTableValueDefinition, field, 0};
  uint32_t length = kDefinitionRecordSize;
  int status = GetRecord(rm::kGetGreaterOrEqual, kDefinitionFile, &d, &length, key, 0, kNoLock, MainFileTable());
  while (status == 0 && d.kind == kTableValueDefinition && d.fieldNumber == field) {
    values.push_back(d);
    length = kDefinitionRecordSize;
    status = GetRecord(rm::kGetNext, kDefinitionFile, &d, &length, key, 0, kNoLock, MainFileTable());
  }
  return values;
}

int PrintFieldReportBody(PrintDc* dc, int kind, int, const QFont& font, std::any&) {
  QFont bold = font;
  bold.setBold(true);
  const ReportPrint p{dc, &font, &bold, kind};
  // When a file does not open, the body prints nothing and returns 0, since 1 would mean a stop. A
  // file opened before that is closed first.
  if (OpenReportFile(kDefinitionFile, 1) != 0) return 0;
  if (OpenReportFile(kFieldValueFile, 1) != 0) {
    CloseDataFile(kDefinitionFile, MainFileTable());
    return 0;
  }
  // Collected first: the counts and table values read the same files.
  const std::vector<DefinitionRecord> fields = VisibleFieldDefinitions();
  const int headColumns = ColumnsOf({kForLabel, kOwnerLabel, kTypeLabel}, 0);
  const int attributeColumns =
      ColumnsOf({kMaximumLengthLabel, kDecimalsLabel, kHotlistLabel, kAnnualLabel, kRecordCountLabel}, 37);
  uint32_t totals[4] = {};
  int stop = 0;
  for (const DefinitionRecord& d : fields) {
    // The high byte is the type and the low byte its attribute: 0x031E is an alphanumeric field,
    // type 3, with a maximum length of 30.
    const int type = d.valueFormat >> 8;
    const int attribute = d.valueFormat & 0xFF;
    const std::string name = FieldText(d.name, sizeof d.name);
    if (SetTabs(p, {headColumns}) ||
        PrintTextLine(&font, dc, kind, (std::string(GetText(kFieldText)) + ":    " + name).c_str()) ||
        LabelledLine(p, kForLabel, headColumns, ForText(d.appliesTo)) ||
        LabelledLine(p, kOwnerLabel, headColumns, OwnerText(d)) ||
        LabelledLine(p, kTypeLabel, headColumns, type >= 0 && type <= 3 ? GetText(kFirstTypeText + type) : "") ||
        PrintTextLine(&font, dc, kind, GetText(type == 0 ? kItemsLabel : kAttributesLabel)) ||
        SetTabs(p, {attributeColumns, kValueWidth, kGap})) {
      stop = 1;
      break;
    }
    if (type == 0) {
      const auto values = TableValues(d.fieldNumber);
      for (const DefinitionRecord& v : values)
        if ((stop = PrintUsageLine(p, "        " + FieldText(v.name, sizeof v.name), attributeColumns,
                                   CountFieldUsage(0, d.fieldNumber, v.subNumber, true))))
          break;
      if (!stop && values.empty())
        stop = PrintTextLine(&font, dc, kind, ("        " + std::string(GetText(kNoneText))).c_str());
    } else if (type == 1) {
      // The 11 is the value width plus the gap, 9 + 2, so yes and no start in the same column as
      // the word after a count.
      stop = LabelledLine(p, kHotlistLabel, attributeColumns + 11, GetText(d.word14 ? kYesText : kNoText)) ||
             LabelledLine(p, kAnnualLabel, attributeColumns + 11, GetText(attribute ? kYesText : kNoText));
    } else if (type == 2 || type == 3) {
      stop = Label(p, type == 2 ? kDecimalsLabel : kMaximumLengthLabel, attributeColumns) ||
             PrintFormattedTextInColumn(&font, dc, kind, std::to_string(attribute), attributeColumns, kValueWidth,
                                        kPrintAlignRight) ||
             AdvancePrintLines(&font, dc, kind, 1);
    }
    if (stop) break;
    // Counted over all values of the field. A type outside 0 to 3 still gets its count line but
    // enters no total, as totals has no place for it.
    const uint32_t count = CountFieldUsage(type, d.fieldNumber, 0, false);
    if (type >= 0 && type <= 3) totals[type] += count;
    if ((stop = PrintUsageLine(p, GetText(kRecordCountLabel), attributeColumns, count) ||
                AdvancePrintLines(&font, dc, kind, 1)))
      break;
  }
  if (!stop) {
    stop = PrintReportPageBreak(p) || PrintTextLine(&font, dc, kind, GetText(kSummaryHeading)) ||
           AdvancePrintLines(&font, dc, kind, 1);
    uint32_t all = 0;
    for (const auto& [label, type] : kSummaryLines) {
      all += totals[type];
      if (!stop) stop = PrintUsageLine(p, GetText(label), attributeColumns, totals[type]);
    }
    if (!stop) stop = AdvancePrintLines(&font, dc, kind, 1) || PrintUsageLine(p, GetText(kTotalLabel), attributeColumns, all);
  }
  // The loop leaves by break and not by return, so a stopped report also reaches the closing of
  // both files.
  CloseDataFile(kFieldValueFile, MainFileTable());
  CloseDataFile(kDefinitionFile, MainFileTable());
  return stop;
}

}  // namespace

uint32_t CountFieldUsage(int type, uint16_t fieldNumber, uint16_t valueNumber, bool perValue) {
  // Each key begins with the field number: 1 table values, 2 numbers, 3 dates, 4 texts.
  const int keyNumber = type == 0 ? 1 : type == 1 ? 3 : type == 2 ? 2 : 4;
  auto record = std::make_unique<FieldValueRecord>();
  char key[kFieldValueKeySize] = {};
  // The field number fills the first two bytes of the key; for one table value its number goes
  // into the next two, so the search starts right at that value.
  std::memcpy(key, &fieldNumber, sizeof fieldNumber);
  if (perValue) std::memcpy(key + 2, &valueNumber, sizeof valueNumber);
  uint32_t length = kFieldValueRecordSize;
  uint32_t count = 0;
  int status = GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, record.get(), &length, key, keyNumber, kNoLock,
                         MainFileTable());
  // Ends at the first record of another field or value, so counting a single value needs a key
  // that keeps its records together, as the table key does; the report asks for it with type 0
  // only.
  while (status == 0 && record->fieldNumber == fieldNumber && (!perValue || record->subNumber == valueNumber)) {
    ++count;
    length = kFieldValueRecordSize;
    status = GetRecord(rm::kGetNext, kFieldValueFile, record.get(), &length, key, keyNumber, kNoLock, MainFileTable());
  }
  return count;
}

int PrintFieldReport(HWND owner, const ReportOutput& output) {
  if (!HasWindowRight(kDefinitionsRightsWord)) return 1;
  return RunReportCopies(owner, output, FolderReportTitle(GetText(kReportTitle)), {}, &PrintFieldReportBody, 0);
}

int RunFieldReportCommand(HWND owner) {
  // Checked before the dialog, so a user without the right does not see it. PrintFieldReport
  // checks again, as it can be called by itself, and answers 1 where this answers 0.
  if (!HasWindowRight(kDefinitionsRightsWord)) return 0;
  ReportOutput output;
  if (!RunReportOutputDialog(owner, &output)) return 0;
  return PrintFieldReport(owner, output);
}
