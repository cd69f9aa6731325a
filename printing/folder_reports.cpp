/*
 * Prints two reports: a summary of how many records of each sort a folder holds, and a list of its
 * users and groups. Both read their data files from end to end first, watching for a cancelled
 * print job, and close them before the first line is printed; only the members of each group are
 * read during printing, with an opening of their own. The counting functions add to one
 * FolderSummaryCounts that is passed along. The commands at the end ask for the output and then
 * start the report, which is given the body to print.
 */
#include "printing/folder_reports.h"

#include "core/checked_format.h"
#include "core/collation.h"
#include "core/text_store.h"
#include "data/document_records.h"
#include "data/entry_record.h"
#include "data/field_values.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/opportunity_records.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/folder_directory.h"
#include "printing/print_helpers.h"
#include "printing/report_dialogs.h"
#include "printing/rtf_writer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr int kSummaryTitle = 32788;
constexpr int kSummarySubtitle = 36501;
constexpr int kUserListTitle = 6103;
constexpr int kUsersLabel = 32789, kGroupsLabel = 32790, kCompaniesLabel = 32791, kCompanyContactsLabel = 32792,
              kCompanyOpportunitiesLabel = 32793, kIndividualsLabel = 32796, kIndividualContactsLabel = 32797,
              kIndividualOpportunitiesLabel = 32799, kFieldValuesLabel = 32801, kNotesLabel = 32802,
              kDocumentsLabel = 32803;
constexpr int kGroupNameLabel = 34630, kGroupIdLabel = 34655, kUsersHeading = 34656, kGroupsHeading = 34657;

bool Cancelled() {
  const PrintJob* job = CurrentPrintJob();
  return job && job->cancelled;
}

// Reads every record of a file from the first to the last (key 0); false when the
// file did not open or the job was cancelled.
template <typename Record>
bool ForEachRecord(DataFileNumber file, bool variable, const std::function<void(const Record&)>& take) {
  if (OpenReportFile(file, 1) != 0) return false;
  auto record = std::make_unique<Record>();
  char key[256] = {};
  uint32_t length = sizeof(Record);
  auto read = [&](int operation) {
    // The length is passed by address, so each read starts again from the full record size.
    length = sizeof(Record);
    return variable ? GetVariableRecord(operation, file, record.get(), &length, key, 0, kNoLock, MainFileTable())
                    : GetRecord(operation, file, record.get(), &length, key, 0, kNoLock, MainFileTable());
  };
  bool complete = true;
  // Any status other than 0 ends the walk as the end of the file does, and the result stays true;
  // only a failed open or a cancelled job gives false.
  for (int status = read(rm::kGetFirst); status == 0; status = read(rm::kGetNext)) {
    if (Cancelled()) {
      complete = false;
      break;
    }
    take(*record);
  }
  CloseDataFile(file, MainFileTable());
  return complete;
}

bool CountOpportunityEntries(FolderSummaryCounts* counts) {
  if (OpenReportFile(kOpportunityFile, 1) != 0) return false;
  auto record = std::make_unique<OpportunityRecord>();
  bool complete = true;
  uint32_t length = kOpportunityRecordSize;
  for (int status = StepFirstRecord(kOpportunityFile, record.get(), &length, MainFileTable()); status == 0;
       length = kOpportunityRecordSize,
           status = StepNextRecord(kOpportunityFile, record.get(), &length, MainFileTable())) {
    if (Cancelled()) {
      complete = false;
      break;
    }
    EntryRecord entry;
    const std::string id = FieldText(record->Client_Identification, sizeof record->Client_Identification);
    // The kind comes from the entry the opportunity belongs to, so that entry is read for each
    // record. An opportunity without an id, or whose entry cannot be read or is neither type 1 nor
    // 2, is counted on neither side.
    if (id.empty() || ReadReportEntry(id, 0, &entry) != 0) continue;
    if (entry.RecType[0] == '1') ++counts->companyOpportunities;
    else if (entry.RecType[0] == '2') ++counts->individualOpportunities;
  }
  CloseDataFile(kOpportunityFile, MainFileTable());
  return complete;
}

// Ties a label to the count it announces through a pointer to member, so the table of lines names
// fields and the values are fetched only when a line is printed.
struct CountLine {
  int label;
  uint32_t FolderSummaryCounts::*count;
};

// Label column: 4 + 1.5 × the longest label, value 9 columns, gap 2.
int LabelColumns(std::initializer_list<int> labels) {
  size_t longest = 0;
  for (int label : labels) longest = std::max(longest, std::strlen(GetText(label)));
  // A longest label of 21 characters gives 1.5 × 21 = 31.5, cut to 31, and so 35 columns.
  return 4 + static_cast<int>(1.5 * static_cast<double>(longest));
}

int SetCountTabs(const ReportPrint& p, int labelColumns) {
  if (!RtfModeActive()) return 0;
  RtfTabStops stops{};
  stops.positions[0] = ColumnsToTwips(p.dc, p.font, labelColumns);
  stops.positions[1] = ColumnsToTwips(p.dc, p.font, 9);
  stops.positions[2] = ColumnsToTwips(p.dc, p.font, 2);
  return WriteRtfParagraphTabs(kRtfDefaultTab, 3, stops) ? 0 : 1;
}

int PrintCountLine(const ReportPrint& p, int label, int labelColumns, uint32_t count) {
  const std::string text = GetText(label);
  if (RtfModeActive()) {
    if (!WriteRtfText(text) || !WriteRtfTabs(1)) return 1;
  } else if (PrintTextInColumn(p.font, p.dc, p.kind, text, 0, labelColumns)) {
    return 1;
  }
  if (PrintFormattedTextInColumn(p.font, p.dc, p.kind, std::to_string(count), labelColumns, 9, kPrintAlignRight))
    return 1;
  return AdvancePrintLines(p.font, p.dc, p.kind, 1);
}

int PrintFolderSummaryBody(PrintDc* dc, int kind, int, const QFont& font, std::any&) {
  FolderSummaryCounts counts;
  // All counting is done before the first line, so a cancel or a file that does not open leaves no
  // half-printed summary.
  if (!CollectFolderSummaryCounts(&counts)) return 1;
  QFont bold = font;
  bold.setBold(true);
  const ReportPrint p{dc, &font, &bold, kind};
  // Each inner array has three places, so the short first group is filled up with an empty line.
  // Its label of 0 is tested before its null member pointer could be used.
  const CountLine groups[][3] = {
      {{kUsersLabel, &FolderSummaryCounts::users}, {kGroupsLabel, &FolderSummaryCounts::groups}, {0, nullptr}},
      {{kCompaniesLabel, &FolderSummaryCounts::companies},
       {kCompanyContactsLabel, &FolderSummaryCounts::companyContacts},
       {kCompanyOpportunitiesLabel, &FolderSummaryCounts::companyOpportunities}},
      {{kIndividualsLabel, &FolderSummaryCounts::individuals},
       {kIndividualContactsLabel, &FolderSummaryCounts::individualContacts},
       {kIndividualOpportunitiesLabel, &FolderSummaryCounts::individualOpportunities}},
      {{kFieldValuesLabel, &FolderSummaryCounts::fieldValues},
       {kNotesLabel, &FolderSummaryCounts::notes},
       {kDocumentsLabel, &FolderSummaryCounts::documents}}};
  const int columns = LabelColumns({kUsersLabel, kGroupsLabel, kCompaniesLabel, kCompanyContactsLabel,
                                    kCompanyOpportunitiesLabel, kIndividualsLabel, kIndividualContactsLabel,
                                    kIndividualOpportunitiesLabel, kFieldValuesLabel, kNotesLabel, kDocumentsLabel});
  if (SetCountTabs(p, columns)) return 1;
  for (size_t g = 0; g < std::size(groups); ++g) {
    if (g && AdvancePrintLines(&font, dc, kind, 2)) return 1;
    for (const CountLine& line : groups[g])
      if (line.label && PrintCountLine(p, line.label, columns, counts.*line.count)) return 1;
  }
  const QPen pen = CreatePrintPen(kind, 1);
  DrawHorizontalRule(dc, &pen);
  return 0;
}

// For a user, id is the readable name and name stays empty. For a group, id keeps the raw bytes of
// the code, since the member search compares them, and name is the description.
struct UserListItem {
  int16_t kind;
  std::string id;
  std::string name;
};

// The group id as users see it: the code cut at its first pad byte (or after seven
// bytes), without its lead byte.
std::string ShownGroupId(const char* code) {
  // A code of lead byte, five letters and a pad byte stops at 6 and shows the five letters. Seven
  // filled bytes show six, and the lead byte alone shows nothing.
  size_t end = 0;
  while (end < 7 && end < kUserNameSize && code[end] != kGroupNamePad && code[end]) ++end;
  return end > 1 ? std::string(code + 1, end - 1) : std::string();
}

std::vector<std::string> GroupMembers(const char* code) {
  std::vector<std::string> members;
  if (OpenReportFile(kUsersFile, 1) != 0) return members;
  auto record = std::make_unique<UserFileRecord>();
  // The search key is the member kind, the first seven bytes of the code and zeros behind them, so
  // code must point to at least seven bytes.
  UserFileHead key{};
  key.kind = kGroupMembersKind;
  std::memcpy(key.name, code, 7);
  uint32_t length = kUserFileRecordSize;
  int status =
      GetRecord(rm::kGetGreaterOrEqual, kUsersFile, record.get(), &length, &key, 0, kNoLock, MainFileTable());
  // A group can have several member records in a row; the loop takes them all and stops at the
  // first of another kind or code. Empty places within a record are passed over.
  while (status == 0 && record->head.kind == kGroupMembersKind && std::memcmp(record->head.name, code, 7) == 0) {
    for (const auto& member : record->members.members)
      if (member[0]) members.push_back(FieldText(member, kUserNameSize));
    length = kUserFileRecordSize;
    status = GetRecord(rm::kGetNext, kUsersFile, record.get(), &length, &key, 0, kNoLock, MainFileTable());
  }
  CloseDataFile(kUsersFile, MainFileTable());
  return members;
}

int PrintUserListBody(PrintDc* dc, int kind, int, const QFont& font, std::any&) {
  std::vector<UserListItem> items;
  // The items are gathered first; the file is closed again before printing starts, and
  // GroupMembers opens it anew for each group.
  if (!ForEachRecord<UserFileRecord>(kUsersFile, false, [&](const UserFileRecord& r) {
        if (r.head.kind == kUserRecordKind) items.push_back({kUserRecordKind, FieldText(r.head.name, kUserNameSize), {}});
        else if (r.head.kind == kGroupRecordKind)
          items.push_back({kGroupRecordKind, std::string(r.head.name, kUserNameSize),
                           FieldText(r.group.description, sizeof r.group.description)});
      }))
    return 1;
  if (items.empty()) return 0;
  QFont bold = font;
  bold.setBold(true);
  const ReportPrint p{dc, &font, &bold, kind};
  FolderSummaryCounts counts;
  const int columns = LabelColumns({kUsersLabel, kGroupsLabel});
  if (SetCountTabs(p, columns) || !CountUsersAndGroups(&counts) ||
      PrintCountLine(p, kUsersLabel, columns, counts.users) || PrintCountLine(p, kGroupsLabel, columns, counts.groups) ||
      AdvancePrintLines(&font, dc, kind, 2) || PrintTextLine(&font, dc, kind, GetText(kUsersHeading)) ||
      AdvancePrintLines(&font, dc, kind, 1))
    return 1;
  for (const UserListItem& item : items)
    if (item.kind == kUserRecordKind && PrintTextLine(&font, dc, kind, item.id.c_str())) return 1;
  if (AdvancePrintLines(&font, dc, kind, 2)) return 1;
  // The groups part has its own labels and so its own column width, which replaces the tab stops
  // set for the counts.
  const int groupColumns = LabelColumns({kGroupNameLabel, kGroupIdLabel});
  if (RtfModeActive()) {
    RtfTabStops stops{};
    stops.positions[0] = ColumnsToTwips(dc, &font, groupColumns);
    if (!WriteRtfParagraphTabs(kRtfDefaultTab, 1, stops)) return 1;
  }
  if (PrintTextLine(&font, dc, kind, GetText(kGroupsHeading))) return 1;
  auto labelled = [&](int label, const std::string& value) {
    const std::string text = GetText(label);
    if (RtfModeActive()) {
      if (!WriteRtfText(text) || !WriteRtfTabs(1)) return 1;
    } else if (PrintTextInColumn(&font, dc, kind, text, 0, groupColumns)) {
      return 1;
    }
    return PrintTextLine(&font, dc, kind, value.c_str());
  };
  for (const UserListItem& item : items) {
    if (item.kind != kGroupRecordKind) continue;
    if (AdvancePrintLines(&font, dc, kind, 1) || labelled(kGroupNameLabel, item.name) ||
        labelled(kGroupIdLabel, ShownGroupId(item.id.c_str())))
      return 1;
    // The raw code goes in here, not the shown id, which has lost the lead byte that the search
    // compares.
    for (const std::string& member : GroupMembers(item.id.c_str()))
      if (PrintTextLine(&font, dc, kind, ("    " + member).c_str())) return 1;
  }
  const QPen pen = CreatePrintPen(kind, 1);
  DrawHorizontalRule(dc, &pen);
  return 0;
}

}  // namespace

// Adds to what counts already holds, so the caller must start from zero, as
// CollectFolderSummaryCounts does.
bool CountUsersAndGroups(FolderSummaryCounts* counts) {
  return ForEachRecord<UserFileRecord>(kUsersFile, false, [&](const UserFileRecord& r) {
    if (r.head.kind == kUserRecordKind) ++counts->users;
    else if (r.head.kind == kGroupRecordKind) ++counts->groups;
  });
}

bool CountEntriesAndContacts(FolderSummaryCounts* counts) {
  char lastKind = 0;  // of the last company or individual; contacts before the first count nowhere
  uint32_t contacts = 0;
  auto settle = [&] {
    if (lastKind == '1') counts->companyContacts += contacts;
    else if (lastKind == '2') counts->individualContacts += contacts;
    contacts = 0;
  };
  // Relies on key 0 returning contacts directly after the company or individual they belong to.
  const bool complete = ForEachRecord<EntryRecord>(kEntryFile, false, [&](const EntryRecord& entry) {
    const char kind = entry.RecType[0];
    if (kind == '1' || kind == '2') {
      // Settled before lastKind changes, or the contacts would go to the next entry's kind. In the
      // order 1, 3, 3, 2, 3 the first two contacts go to companies when the 2 is met, and the last
      // one to individuals after the loop.
      settle();
      lastKind = kind;
      ++(kind == '1' ? counts->companies : counts->individuals);
    } else if (kind == '3') {
      ++contacts;
    }
  });
  // No further entry follows the last run of contacts, so it is settled here.
  settle();
  return complete;
}

bool CollectFolderSummaryCounts(FolderSummaryCounts* counts) {
  *counts = FolderSummaryCounts{};
  // The first counter that fails ends the chain and leaves the later counts at their start value,
  // so the numbers are complete only when this returns true.
  return CountUsersAndGroups(counts) && CountEntriesAndContacts(counts) && CountOpportunityEntries(counts) &&
         ForEachRecord<FieldValueRecord>(kFieldValueFile, false,
                                         [&](const FieldValueRecord& v) {
                                           // Field numbers from 60000 up are left out: 59999 still
                                           // counts, 60000 does not.
                                           if (v.fieldNumber < 60000) ++counts->fieldValues;
                                         }) &&
         ForEachRecord<NoteRecord>(kNoteFile, true,
                                   [&](const NoteRecord& n) {
                                     // Journal notes carry their writer as entry id.
                                     const std::string id = FieldText(n.entry.IDentification, kEntryIdLength);
                                     const std::string owner = FieldText(n.owner, kOwnerFieldSize);
                                     if (CollateCompare(id.c_str(), owner.c_str()) != 0) ++counts->notes;
                                   }) &&
         ForEachRecord<DocumentRecord>(kDocumentFile, true, [&](const DocumentRecord& d) {
           // A document whose entry id is empty is not counted.
           if (d.entry.IDentification[0]) ++counts->documents;
         });
}

std::string FolderReportTitle(const std::string& reportTitle) {
  std::string folder = GetCurrentFolderName() ? GetCurrentFolderName() : "";
  // A folder name of 60 characters and a title of 20 make 83 with the separator, over the limit of
  // 80, and the report title then stands alone.
  const std::string title = folder.empty() ? reportTitle : folder + " : " + reportTitle;
  return title.size() > 80 ? reportTitle : title;
}

bool IsAdministrator() {
  // Compares at most kUserNameSize bytes and stops sooner at a zero, so a name that fills its
  // field needs none. Upper and lower case differ.
  return std::strncmp(CurrentUserId, MasterUserName, kUserNameSize) == 0;
}

int PrintFolderSummaryReport(HWND owner, const ReportOutput& output) {
  return RunReportCopies(owner, output, FolderReportTitle(GetText(kSummaryTitle)), GetText(kSummarySubtitle),
                         &PrintFolderSummaryBody, 0);
}

int PrintUserListReport(HWND owner, const ReportOutput& output) {
  if (!IsAdministrator()) return 1;
  return RunReportCopies(owner, output, FolderReportTitle(GetText(kUserListTitle)), {}, &PrintUserListBody, 0);
}

int RunFolderSummaryCommand(HWND owner) {
  ReportOutput output;
  if (!RunReportOutputDialog(owner, &output)) return 0;
  return PrintFolderSummaryReport(owner, output);
}

int RunUserListCommand(HWND owner) {
  // Tested before the dialog, so other users do not see it; PrintUserListReport tests again,
  // because it can be called without this command.
  if (!IsAdministrator()) return 0;
  ReportOutput output;
  if (!RunReportOutputDialog(owner, &output)) return 0;
  return PrintUserListReport(owner, output);
}
