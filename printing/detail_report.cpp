/*
 * Prints the detail report of a list of address book entries, either on a print context or as RTF
 * text. RunDetailReport checks the user's rights on a copy of the options and hands
 * PrintEntryDetailReport to RunReportCopies as the body. The body keeps the entry file, and the
 * appointment and task files if wanted, open for the whole run, while the other sections open and
 * close their own files. Printer::Sections prints what belongs to one entry, and Printer::Contacts
 * calls it again for each contact. Sections gather their records before printing, so an empty one
 * leaves no trace. Print functions return 0 to go on, and a nonzero result travels up through the
 * callers and ends the report.
 */
#include "printing/detail_report.h"

#include "addressbook/windows/field_value_rows.h"
#include "addressbook/windows/note_rows.h"
#include "core/checked_format.h"
#include "core/collation.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/document_records.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "data/task_records.h"
#include "printing/notes_report.h"
#include "printing/print_helpers.h"
#include "printing/rtf_writer.h"

#include <QPaintDevice>

#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>

namespace {

constexpr int kTitleText = 601;
constexpr int kAlternatesHeading = 602;
constexpr int kAppointmentsHeading = 603;
constexpr int kFieldValuesHeading = 604;
constexpr int kDocumentsHeading = 605;
constexpr int kNotesHeading = 606;
constexpr int kContactsHeading = 607;
constexpr int kAddressFromLabel = 608;
constexpr int kOwnAddressText = 609;
constexpr int kEntryIdLabel = 610;
constexpr int kOwnerLabel = 611;
constexpr int kPublicText = 613;
constexpr int kPositionLabel = 614;
constexpr int kSalutationLabel = 615;
constexpr int kSplitOffLabel = 616;
constexpr int kYesText = 617;
constexpr int kNoText = 618;
constexpr int kMostRecentNoteHeading = 622;
constexpr int kTasksHeading = 1465;
constexpr int kDeletedGroupText = 1475;

// Holds references only, so it must not outlive the Printer call that builds it. `labelWidth` is
// counted in text columns, not in device units.
struct Section {
  const ReportPrint& p;
  const QPen& thin;
  int labelWidth;
};

// Marks the end of the key walks below. The id is compared by collation over its fixed length, so
// spellings that collate as equal belong to the same entry, while the contact number must match
// exactly.
bool SameEntry(const EntryKey& key, const std::string& id, uint16_t contact) {
  return CollateCompareN(key.IDentification, id.c_str(), kEntryIdLength) == 0 && key.Contact_Number == contact;
}

// Three cases in order: an entry without the private flag is public, an owner that does not begin
// with the group lead is shown as it stands, and a group is shown by its description. A group
// whose description can't be had is named from its decoded key in the deleted group text.
std::string OwnerText(const EntryRecord& entry) {
  if (entry.privateFlag == 0) return GetText(kPublicText);
  // One byte more than the field, zeroed, so the copy is terminated even when the owner fills the
  // whole field.
  char owner[kOwnerFieldSize + 1] = {};
  std::memcpy(owner, entry.owner, kOwnerFieldSize);
  if (owner[0] != kGroupKeyLead) return FieldText(owner, 11);
  char description[64] = {};
  if (GetGroupDescription(owner, description) == 0 && description[0]) return description;
  char name[16] = {};
  DecodeGroupOwner(owner, name);
  return ReportText(kDeletedGroupText, name);
}

// Prints label, dash and value in line with one another. Paper output places them by columns, RTF
// output by the two tab stops PrintEntryInfoBlock must have set before the first call.
int InfoLine(const Section& s, int label, const std::string& value) {
  const ReportPrint& p = s.p;
  const std::string text = GetText(label);
  if (RtfModeActive()) {
    if (!WriteRtfText(text) || !WriteRtfTabs(1) || !WriteRtfText("-") || !WriteRtfTabs(1)) return 1;
  } else if (PrintTextInColumn(p.font, p.dc, p.kind, text, 0, s.labelWidth) ||
             PrintTextInColumn(p.font, p.dc, p.kind, "- ", s.labelWidth, 2)) {
    return 1;
  }
  return PrintTextLine(p.font, p.dc, p.kind, value.c_str());
}

// The name of the record that lends the entry its mailing address (an alternate
// address or another contact of the same entry id); a source that is gone lends
// the company's, as the mailing address takes it.
std::string AddressLenderName(const EntryRecord& entry) {
  // Here the word holds the contact number of the lending record. Zero or the entry's own number
  // means that nothing is borrowed.
  const uint16_t source = static_cast<uint16_t>(entry.listRowWord);
  const EntryKey key = entry.key;
  if (source == 0 || source == key.Contact_Number) return GetText(kOwnAddressText);
  const std::string id = FieldText(key.IDentification, kEntryIdLength);
  EntryRecord lender;
  // The order of the tests gives a contact a second chance. Contact 5 borrowing from 12 tries
  // record 12, then record 0 of the same id; record 0 borrowing from 12 tries only 12, since its
  // own address is the fallback anyway.
  if (ReadReportEntry(id, source, &lender) != 0 && (key.Contact_Number == 0 || ReadReportEntry(id, 0, &lender) != 0))
    return GetText(kOwnAddressText);
  return ReportEntryName(lender);
}

int PrintEntryInfoBlock(const Section& s, const EntryRecord& entry) {
  const ReportPrint& p = s.p;
  if (RtfModeActive()) {
    // The stops mirror the columns InfoLine uses on paper: with a label width of 20 they stand at
    // 20 and 22, the dash at the first and the value at the second.
    RtfTabStops stops{};
    stops.positions[0] = ColumnsToTwips(p.dc, p.font, s.labelWidth);
    stops.positions[1] = ColumnsToTwips(p.dc, p.font, s.labelWidth + 2);
    if (!WriteRtfParagraphTabs(kRtfDefaultTab, 2, stops)) return 1;
  }
  const EntryKey key = entry.key;
  const std::string id = FieldText(key.IDentification, kEntryIdLength);
  if (InfoLine(s, kAddressFromLabel, AddressLenderName(entry))) return 1;
  // Number 0 is the entry itself and shows its id and owner; other numbers show the split-off
  // mark, position and salutation instead.
  if (key.Contact_Number != 0) {
    if (InfoLine(s, kSplitOffLabel, GetText(entry.splitOffContact ? kYesText : kNoText)) ||
        InfoLine(s, kPositionLabel, FieldText(entry.Position, sizeof entry.Position)) ||
        InfoLine(s, kSalutationLabel, FieldText(entry.salutation, sizeof entry.salutation)))
      return 1;
  } else if (InfoLine(s, kEntryIdLabel, id) || InfoLine(s, kOwnerLabel, OwnerText(entry))) {
    return 1;
  }
  if (AdvancePrintLines(p.font, p.dc, p.kind, 1)) return 1;
  DrawHorizontalRule(p.dc, &s.thin);
  return 0;
}

// Lines kept on one page with what they introduce: a section's heading with its
// first lines, an entry's block with its first lines below it.
constexpr int kKeptLines = 2;

// Starts a new page unless `lines` more fit on this one; RTF files leave the pages
// to the word processor.
int KeepTogether(const ReportPrint& p, int lines) {
  // A nonzero result from the page check means stop, as with the other print calls, so it can be
  // chained with ||.
  return RtfModeActive() ? 0 : EnsurePrintLinesFit(p.font, p.dc, p.kind, lines);
}

// A section is begun only when it has something to show: its heading never stands
// alone, neither above an empty section nor at the foot of a page.
int BeginSection(const Section& s, int heading, const std::string& name, int firstLines = kKeptLines) {
  // The 2 stands for the line advanced before the heading and the heading itself; with the
  // default, 4 lines must fit. The room is checked first, since a page change after the advance
  // would part the heading from its lines.
  return KeepTogether(s.p, 2 + firstLines) || AdvancePrintLines(s.p.font, s.p.dc, s.p.kind, 1) ||
         PrintReportHeading(s.p, ReportText(heading, name));
}

// An entry's block with the line before it and the first lines after it.
int PrintEntryHeading(const ReportPrint& p, const EntryRecord& entry) {
  // Reserves the leading line, the block, the line after it and the kept lines: a block of 6 lines
  // asks for 1 + 6 + 1 + 2 = 10. The line after the block is not printed here but by the caller.
  return KeepTogether(p, 1 + ReportEntryBlockLineCount(entry) + 1 + kKeptLines) ||
         AdvancePrintLines(p.font, p.dc, p.kind, 1) || PrintReportEntryBlock(p, entry);
}

int EndSection(const Section& s) {
  if (AdvancePrintLines(s.p.font, s.p.dc, s.p.kind, 1)) return 1;
  DrawHorizontalRule(s.p.dc, &s.thin);
  return 0;
}

// Walks the entry file from the first alternate number of this id upwards, then sorts by the
// printed name. Whole records are copied, because the read buffer is used again for every step.
int PrintAlternateAddresses(const Section& s, const std::string& id, const std::string& name) {
  std::vector<EntryRecord> alternates;
  auto record = std::make_unique<EntryRecord>();
  EntryKey key = MakeEntryKey(id.c_str(), kFirstAlternateNumber);
  uint32_t length = kEntryRecordSize;
  int status = GetRecord(rm::kGetGreaterOrEqual, kEntryFile, record.get(), &length, &key, 0, kNoLock, MainFileTable());
  while (status == 0) {
    const EntryKey at = record->key;
    // The first read may already land on a later id when this one has no alternates, so the test
    // stands before the record is kept.
    if (CollateCompareN(at.IDentification, id.c_str(), kEntryIdLength) != 0 || at.Contact_Number < kFirstAlternateNumber)
      break;
    alternates.push_back(*record);
    // The length is passed by address along with the buffer, so it is set back to the full record
    // size before the next read.
    length = kEntryRecordSize;
    status = GetRecord(rm::kGetNext, kEntryFile, record.get(), &length, &key, 0, kNoLock, MainFileTable());
  }
  // A stable sort leaves alternates of the same name in the order of their numbers.
  std::stable_sort(alternates.begin(), alternates.end(), [](const EntryRecord& a, const EntryRecord& b) {
    return CollateCompare(ReportEntryName(a).c_str(), ReportEntryName(b).c_str()) < 0;
  });
  if (alternates.empty()) return 0;
  // The first address is reserved in full, so the heading is not left on a page without it.
  if (BeginSection(s, kAlternatesHeading, name, ReportEntryBlockLineCount(alternates.front()))) return 1;
  for (const EntryRecord& alternate : alternates)
    if (PrintReportEntryBlock(s.p, alternate) || AdvancePrintLines(s.p.font, s.p.dc, s.p.kind, 1)) return 1;
  return EndSection(s);
}

// Appointments (file 7, key 1) or tasks (file 4, key 3) of one record, newest first:
// both keys are the entry key, date and time.
template <typename Record>
int PrintDatedRecords(const Section& s, DataFileNumber file, int keyNumber, int heading, const std::string& id,
                      uint16_t contact, const std::string& name, bool timeOnlyWhenSet) {
  // Texts are made during the walk, so the record buffer can be overwritten by the next read.
  struct Item {
    std::string line, text;
  };
  std::vector<Item> items;
  const bool otherUsers = FolderHasOtherUsers();
  auto record = std::make_unique<Record>();
  // Zeroed, then filled with entry, date and time one after the other. The offsets must follow the
  // key's layout, or the search starts in the wrong place.
  char key[64] = {};
  const EntryKey entry = MakeEntryKey(id.c_str(), contact);
  std::memcpy(key, &entry, sizeof entry);
  // The highest date and time put the search key past the entry's last record. Reading the nearest
  // key at or below it, then stepping back, yields the newest first without a sort.
  const StoredDate last = PackStoredDate({9999, 12, 31});
  const StoredTime latest{0xFF, 59, 59, 23};
  std::memcpy(key + sizeof entry, &last, sizeof last);
  std::memcpy(key + sizeof entry + sizeof last, &latest, sizeof latest);
  uint32_t length = sizeof(Record);
  int status = GetRecord(rm::kGetLessOrEqual, file, record.get(), &length, key, keyNumber, kNoLock, MainFileTable());
  // With no record for this entry the search lands on an earlier entry, and the loop ends before
  // it starts.
  while (status == 0 && SameEntry(record->entry, id, contact)) {
    CalendarDate date;
    ClockTime time;
    // The two record types name their date and time fields differently. The branch has to be
    // chosen at compile time, as the other one would not compile for the type in use.
    if constexpr (std::is_same_v<Record, AppointmentRecord>) {
      date = FieldValue(record->startDateValue);
      time = FieldValue(record->startTimeValue);
    } else {
      date = FieldValue(record->taskDateValue);
      time = FieldValue(record->taskTimeValue);
    }
    std::string line = ReportDateText(date);
    // With `timeOnlyWhenSet`, as tasks pass it, 00:00 counts as no time and the date stands alone.
    // Appointments pass false, so one at midnight still shows its time.
    if (!timeOnlyWhenSet || time.hour || time.minute) line += " " + ReportTimeText(time);
    if (otherUsers) line += " - " + FieldText(record->owner, kOwnerFieldSize);
    items.push_back({line, FieldText(record->text, sizeof record->text)});
    length = sizeof(Record);
    status = GetRecord(rm::kGetPrevious, file, record.get(), &length, key, keyNumber, kNoLock, MainFileTable());
  }
  if (items.empty()) return 0;
  // Three lines cover the advance, the date line and the first line of the text of the first item.
  if (BeginSection(s, heading, name, 3)) return 1;
  for (const Item& item : items)
    if (AdvancePrintLines(s.p.font, s.p.dc, s.p.kind, 1) || PrintTextLine(s.p.font, s.p.dc, s.p.kind, item.line.c_str()) ||
        PrintReportWrappedText(s.p, item.text))
      return 1;
  return EndSection(s);
}

using FieldValueLines = std::vector<std::pair<std::string, std::string>>;

// The user-defined fields of a record that hold a value, with their values.
FieldValueLines CollectFieldValueLines(const std::string& id, uint16_t contact) {
  FieldValueLines values;
  // Reading the values needs both files open. If either can't be opened the list stays empty,
  // which leaves the section out and lets the report go on; a file opened before the failure is
  // still closed.
  if (OpenReportFile(kFieldValueFile, 0) == 0) {
    if (OpenReportFile(kDefinitionFile, 0) == 0) {
      for (const EntryFieldValue& value : ReadEntryFieldValues(id, contact, true))
        // A value left empty says nothing about the entry.
        if (!value.text.empty()) values.emplace_back(value.name, value.text);
      CloseDataFile(kDefinitionFile, MainFileTable());
    }
    CloseDataFile(kFieldValueFile, MainFileTable());
  }
  return values;
}

// Prints name and value pairs without a heading, so both the report section and
// PrintFieldValueLines can use it. The RTF tab stop must be written before the first row that tabs
// to it.
int PrintFieldValues(const ReportPrint& p, const FieldValueLines& values, int labelWidth) {
  if (RtfModeActive()) {
    RtfTabStops stops{};
    stops.positions[0] = ColumnsToTwips(p.dc, p.font, labelWidth);
    if (!WriteRtfParagraphTabs(kRtfDefaultTab, 1, stops)) return 1;
  }
  for (const auto& [field, value] : values) {
    if (RtfModeActive()) {
      if (!WriteRtfText(field) || !WriteRtfTabs(1)) return 1;
    } else if (PrintTextInColumn(p.font, p.dc, p.kind, field, 0, labelWidth)) {
      return 1;
    }
    // On paper the wrapped text is given the label width as its indent. In RTF the tab has already
    // moved to the value, so an indent would be added on top of it.
    if (PrintReportWrappedText(p, value, RtfModeActive() ? 0 : labelWidth)) return 1;
  }
  return 0;
}

int PrintEntryFieldValues(const Section& s, const std::string& id, uint16_t contact, const std::string& name) {
  const FieldValueLines values = CollectFieldValueLines(id, contact);
  // Tested before the heading is begun, because BeginSection prints at once and can't be taken
  // back.
  if (values.empty()) return 0;
  if (BeginSection(s, kFieldValuesHeading, name) || PrintFieldValues(s.p, values, s.labelWidth)) return 1;
  return EndSection(s);
}

// What the document list prints and sorts by, kept so that the file can be closed before printing
// starts.
struct DocumentItem {
  CalendarDate date;
  ClockTime time;
  std::string description;
};

int PrintEntryDocuments(const Section& s, const std::string& id, uint16_t contact, const std::string& name) {
  std::vector<DocumentItem> documents;
  // A document file that can't be opened counts as no documents: the section is left out and the
  // report continues.
  if (OpenReportFile(kDocumentFile, 0) == 0) {
    auto record = std::make_unique<DocumentRecord>();
    // Only the entry part of the key is filled; the zeros behind it make the search begin at the
    // lowest key of this entry.
    char key[kDocumentKeySize] = {};
    const EntryKey entry = MakeEntryKey(id.c_str(), contact);
    std::memcpy(key, &entry, sizeof entry);
    uint32_t length = kDocumentRecordSize;
    int status = GetVariableRecord(rm::kGetGreaterOrEqual, kDocumentFile, record.get(), &length, key, 1, kNoLock,
                                   MainFileTable());
    const bool others = SeesOthersPrivateRecords();
    while (status == 0 && SameEntry(record->entry, id, contact)) {
      char owner[kOwnerFieldSize + 1] = {};
      std::memcpy(owner, record->owner, kOwnerFieldSize);
      // A document is listed only on the result 1. `word46` takes the place here that
      // `privateFlag` takes when contacts are checked.
      if (CanAccessOwner(kCurrentGroupTable, CurrentUserId, record->word46, owner,
                         others ? kRightSeesOthersPrivate : 0, SecurityOn) == 1)
        documents.push_back({FieldValue(record->documentDateValue), FieldValue(record->documentTimeValue),
                             FieldText(record->title, sizeof record->title)});
      // Records of this file vary in length, so the buffer's full size is given again; a short
      // record's length left here could be too small for the next.
      length = kDocumentRecordSize;
      status = GetVariableRecord(rm::kGetNext, kDocumentFile, record.get(), &length, key, 1, kNoLock,
                                 MainFileTable());
    }
    CloseDataFile(kDocumentFile, MainFileTable());
  }
  // The date and time comparison is turned round to put the newest first, while equal moments go
  // by description from A upwards. A document of 10:30 thus comes before one of 09:15 on the same
  // day.
  std::stable_sort(documents.begin(), documents.end(), [](const DocumentItem& a, const DocumentItem& b) {
    const auto ka = std::make_tuple(a.date.year, a.date.month, a.date.day, a.time.hour, a.time.minute, a.time.second);
    const auto kb = std::make_tuple(b.date.year, b.date.month, b.date.day, b.time.hour, b.time.minute, b.time.second);
    if (ka != kb) return ka > kb;
    return CollateCompare(a.description.c_str(), b.description.c_str()) < 0;
  });
  if (documents.empty()) return 0;
  const ReportPrint& p = s.p;
  // The tab stops follow the heading and come before the first row, which relies on them in RTF.
  if (BeginSection(s, kDocumentsHeading, name) || WriteDateTimeTabs(p)) return 1;
  for (const DocumentItem& d : documents) {
    const std::string date = ReportDateText(d.date);
    // A time of all zeros means that none is shown. The row still writes its empty cell, so the
    // description stays in its column.
    const bool hasTime = d.time.hour || d.time.minute || d.time.second;
    const std::string time = hasTime ? ReportTimeText(d.time) : std::string();
    // Columns on paper: the date takes 0 to 19, the time is right-aligned in 21 to 30, and three
    // blanks fill 31 to 33, so descriptions begin at 34.
    if (RtfModeActive()) {
      if (!WriteRtfText(date) || !WriteRtfTabs(1) || !WriteRtfText(time) || !WriteRtfTabs(1)) return 1;
    } else if (PrintTextInColumn(p.font, p.dc, p.kind, date, 0, 20) ||
               PrintFormattedTextInColumn(p.font, p.dc, p.kind, time, 21, 10, kPrintAlignRight) ||
               PrintTextInColumn(p.font, p.dc, p.kind, "   ", 31, 3)) {
      return 1;
    }
    if (PrintTextLine(p.font, p.dc, p.kind, d.description.c_str())) return 1;
  }
  return EndSection(s);
}

int PrintEntryNotes(const Section& s, const std::string& id, uint16_t contact, const std::string& name,
                    bool mostRecentOnly, bool withContacts) {
  // As with documents, a file that won't open drops the section and does not stop the report.
  if (OpenReportFile(kNoteFile, 0) != 0) return 0;
  NotesReportFilter every;
  std::vector<NoteItem> notes = CollectEntryNotes(id, contact, withContacts, every);
  // Keeps the first note collected, so it depends on CollectEntryNotes delivering the newest one
  // first.
  if (mostRecentOnly && notes.size() > 1) notes.resize(1);
  // The result is held instead of returned, so the note file is closed on the stopping path too.
  // It stays open until the notes are printed.
  const int stop = !notes.empty() && (BeginSection(s, mostRecentOnly ? kMostRecentNoteHeading : kNotesHeading, name, 3) ||
                                      PrintNotesWithHeadings(s.p, notes, false, nullptr));
  CloseDataFile(kNoteFile, MainFileTable());
  if (stop) return 1;
  return notes.empty() ? 0 : EndSection(s);
}

// Prints entries with their contacts by mutual recursion: Sections calls Contacts, which calls
// Sections for each contact with `isContactOfPrinted` set. That flag bars a further call of
// Contacts, so the depth ends at one level.
struct Printer {
  const DetailReportSections& options;
  const ReportPrint& p;
  const QPen& thin;
  int labelWidth;

  int Sections(const EntryRecord& entry, const std::string& name, bool isContactOfPrinted) {
    const EntryKey key = entry.key;
    const std::string id = FieldText(key.IDentification, kEntryIdLength);
    const uint16_t contact = key.Contact_Number;
    const Section s{p, thin, labelWidth};
    // Field values alone use this one: their names get twice the columns of the other labels.
    const Section wide{p, thin, labelWidth * 2};
    if (PrintEntryInfoBlock(s, entry)) return 1;
    // True for a main record in a list that is not made of contacts. Alternates, the contacts
    // section and contacts' notes all hang on it.
    const bool entryWithContacts = options.listKind != kReportFromContacts && contact == 0;
    if (!isContactOfPrinted && entryWithContacts && options.alternateAddresses &&
        PrintAlternateAddresses(s, id, name))
      return 1;
    if (options.appointments &&
        PrintDatedRecords<AppointmentRecord>(s, kAppointmentFile, 1, kAppointmentsHeading, id, contact, name, false))
      return 1;
    if (options.tasks && PrintDatedRecords<TaskRecord>(s, kTaskFile, 3, kTasksHeading, id, contact, name, true))
      return 1;
    if (options.fieldValues && PrintEntryFieldValues(wide, id, contact, name)) return 1;
    if (options.documents && PrintEntryDocuments(s, id, contact, name)) return 1;
    if (options.notes) {
      // Contacts printed in their own section keep their notes there.
      const bool withContacts = entryWithContacts && !options.contacts && !isContactOfPrinted;
      if (PrintEntryNotes(s, id, contact, name, options.mostRecentNoteOnly, withContacts)) return 1;
    }
    // Contacts come last, since each one brings a whole run of sections of its own and the entry's
    // own sections would otherwise follow a stranger's.
    if (!isContactOfPrinted && entryWithContacts && options.contacts && Contacts(id, name)) return 1;
    return 0;
  }

  // Gathers the contacts the user may see, sorts them by name and prints each with its own
  // sections. If none pass the access check, no heading appears to hint at them.
  int Contacts(const std::string& id, const std::string& name) {
    std::vector<EntryRecord> contacts;
    auto record = std::make_unique<EntryRecord>();
    // Starts at 1, as 0 is the entry itself, and runs up to `kLastContactNumber`.
    EntryKey key = MakeEntryKey(id.c_str(), 1);
    uint32_t length = kEntryRecordSize;
    int status =
        GetRecord(rm::kGetGreaterOrEqual, kEntryFile, record.get(), &length, &key, 0, kNoLock, MainFileTable());
    const bool others = SeesOthersPrivateRecords();
    while (status == 0) {
      const EntryKey at = record->key;
      if (CollateCompareN(at.IDentification, id.c_str(), kEntryIdLength) != 0 || at.Contact_Number > kLastContactNumber)
        break;
      // Copied into a longer zeroed buffer because the owner field itself need not be terminated.
      char owner[kOwnerFieldSize + 1] = {};
      std::memcpy(owner, record->owner, kOwnerFieldSize);
      if (CanAccessOwner(kCurrentGroupTable, CurrentUserId, record->privateFlag, owner,
                         others ? kRightSeesOthersPrivate : 0, SecurityOn) == 1)
        contacts.push_back(*record);
      length = kEntryRecordSize;
      status = GetRecord(rm::kGetNext, kEntryFile, record.get(), &length, &key, 0, kNoLock, MainFileTable());
    }
    std::stable_sort(contacts.begin(), contacts.end(), [](const EntryRecord& a, const EntryRecord& b) {
      return CollateCompare(ReportEntryName(a).c_str(), ReportEntryName(b).c_str()) < 0;
    });
    if (contacts.empty()) return 0;
    // The first contact's heading keeps its own lines together; the section's
    // heading asks room for all of them, or the two could part at a page foot.
    if (BeginSection({p, thin, labelWidth}, kContactsHeading, name,
                     1 + ReportEntryBlockLineCount(contacts.front()) + 1 + kKeptLines))
      return 1;
    // The heading is followed by one line, then by the contact's sections under its own name. A
    // stop inside a contact ends the outer report as well.
    for (const EntryRecord& contact : contacts) {
      if (PrintEntryHeading(p, contact) ||
          AdvancePrintLines(p.font, p.dc, p.kind, 1) || Sections(contact, ReportEntryName(contact), true))
        return 1;
    }
    if (AdvancePrintLines(p.font, p.dc, p.kind, 1)) return 1;
    DrawHorizontalRule(p.dc, &thin);
    return 0;
  }
};

}  // namespace

// For callers that want the values alone. It uses the same collection as the report section, so
// empty values are left out here too.
int PrintFieldValueLines(const ReportPrint& p, const std::string& id, uint16_t contact, int labelWidth) {
  return PrintFieldValues(p, CollectFieldValueLines(id, contact), labelWidth);
}

// Switches sections off and turns none on, so a repeated call changes nothing. A list made of
// contacts also loses alternates and contacts, whatever the rights say.
void ApplyDetailReportRights(DetailReportSections* sections) {
  if (sections->listKind == kReportFromContacts) sections->alternateAddresses = sections->contacts = false;
  if (!HasWindowRight(kFifthRightsWord)) sections->alternateAddresses = false;
  if (!HasWindowRight(kCategoriesRightsWord)) sections->fieldValues = false;
  if (!HasWindowRight(kDocumentsRightsWord)) sections->documents = false;
  if (!HasWindowRight(kNotesRightsWord)) sections->notes = false;
}

std::string DetailReportTitle() { return GetText(kTitleText); }

int PrintEntryDetailReport(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters) {
  // The parameters must hold exactly a DetailReportOptions; another type makes the cast throw. The
  // result refers into `parameters` and copies nothing.
  const auto& options = std::any_cast<const DetailReportOptions&>(parameters);
  const DetailReportSections& sections = options.sections;
  const bool appointments = sections.appointments;
  const bool tasks = sections.tasks;
  // Each failed open closes what was opened before it, so no file stays open on these paths. The
  // same two flags decide both opening and closing, which keeps the pairs matched.
  if (OpenReportFile(kEntryFile, 0) != 0) return 1;
  if (appointments && OpenReportFile(kAppointmentFile, 0) != 0) {
    CloseDataFile(kEntryFile, MainFileTable());
    return 1;
  }
  if (tasks && OpenReportFile(kTaskFile, 0) != 0) {
    if (appointments) CloseDataFile(kAppointmentFile, MainFileTable());
    CloseDataFile(kEntryFile, MainFileTable());
    return 1;
  }
  // `p` keeps the addresses of the fonts, so this one has to live until the last entry is printed.
  QFont bold = font;
  bold.setBold(true);
  const ReportPrint p{dc, &font, &bold, kind};
  // Without a device 96 dpi is assumed. The heavy pen is a 24th of an inch wide: 25 units at 600
  // dpi, 4 at 96. The lower bound of 1 keeps it from becoming 0 at very low resolutions.
  const int dpiX = dc->device ? dc->device->logicalDpiX() : 96;
  const QPen heavy = CreatePrintPen(kind, std::max(1, dpiX / 24));
  const QPen thin = CreatePrintPen(kind, 1);
  // Measured from one label in the print font, with 5 columns to spare for the others.
  const int labelWidth = MeasureTextColumns(dc, &font, GetText(kAddressFromLabel)) + 5;
  Printer printer{sections, p, thin, labelWidth};
  int stop = 0;
  const auto& entries = options.entries;
  for (size_t i = 0; i < entries.size() && !stop; ++i) {
    EntryRecord entry;
    // An entry that can't be read stops the report; it is not skipped. The loop is left by break
    // so that the files are still closed below.
    if (ReadReportEntry(entries[i].id, entries[i].contact, &entry) != 0) {
      stop = 1;
      break;
    }
    // A name supplied with the entry goes before the record's own in the section headings; the
    // entry block is printed from the record either way.
    const std::string name = entries[i].name.empty() ? ReportEntryName(entry) : entries[i].name;
    stop = PrintEntryHeading(p, entry) || AdvancePrintLines(&font, dc, kind, 1) || printer.Sections(entry, name, false) ||
           AdvancePrintLines(&font, dc, kind, 1);
    if (stop) break;
    // The heavy rule follows every entry, the last included. Page breaks go only between entries:
    // three entries give two breaks and no blank page at the end.
    if (sections.noPageBreaks) DrawHorizontalRule(dc, &heavy);
    else if (i + 1 < entries.size()) stop = PrintReportPageBreak(p);
  }
  if (tasks) CloseDataFile(kTaskFile, MainFileTable());
  if (appointments) CloseDataFile(kAppointmentFile, MainFileTable());
  CloseDataFile(kEntryFile, MainFileTable());
  return stop;
}

int RunDetailReport(HWND owner, const DetailReportOptions& options) {
  // However the report was reached, it shows only what the user may open.
  if (!HasWindowRight(kAddressBookRightsWord)) return 1;
  // Rights are applied to a copy, so the caller's choice of sections stays as it was.
  DetailReportOptions checked = options;
  ApplyDetailReportRights(&checked.sections);
  return RunReportCopies(owner, checked.output, DetailReportTitle(), {}, &PrintEntryDetailReport, checked);
}
