/*
 * Prints the notes of selected entries as a report, either with a heading per note or as compact
 * date and time rows, and can close with counts and call durations. For each entry the body
 * collects the positions of matching notes, sorts them newest first, then reads each note again by
 * position as it is printed. One NoteStatistics runs through all entries of a call and is printed
 * after the last. The entry and note files must be open while notes are collected and printed, so
 * the body opens both first and closes both at its single end. Printing steps return 0 to go on
 * and nonzero to stop, and a stop is passed straight up; the RTF writers return true on success
 * instead.
 */
#include "printing/notes_report.h"

#include "addressbook/windows/entry_notes_loader.h"
#include "addressbook/windows/note_rows.h"
#include "core/checked_format.h"
#include "core/collation.h"
#include "core/fields/date_text.h"
#include "core/locale_settings.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "printing/print_helpers.h"
#include "printing/rtf_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>

namespace {

// Base of a run of titles: NotesReportTitle adds note types 1 to 5 to it.
constexpr int kNotesTitleText = 567;
constexpr int kDurationMarkText = 645;
constexpr int kDurationMarkOtherText = 6038;
constexpr int kDurationFormatText = 646;
constexpr int kStatisticsText = 647;
constexpr int kDurationsText = 654;
// First of four consecutive texts, 655 to 658, which PrintDurationBlock picks by index for
// shortest, longest, total and average.
constexpr int kShortestText = 655;
constexpr int kBothCallTypesText = 659;
constexpr int kAllNotesCountText = 653;
// The count lines in their printed order: label text and the type counted (0: every
// type without a name of its own).
constexpr std::pair<int, int> kCountLines[] = {{648, 2}, {649, 1}, {650, 3}, {651, 4}, {3250, 5}, {652, 0}};

// Key 0: entry id, contact, type, date; key 3: entry id, contact, date, time.
void BuildNoteKey(char* key, const std::string& id, uint16_t contact, int keyNumber, int type,
                  const CalendarDate& from) {
  // The zero fill matters: under key 3 the time part stays zero, so a greater-or-equal read starts
  // at the beginning of the from date. The id is cut to kEntryIdLength - 1 bytes, which keeps its
  // terminating zero.
  std::memset(key, 0, kNoteKeySize);
  std::memcpy(key, id.data(), std::min<size_t>(id.size(), kEntryIdLength - 1));
  std::memcpy(key + kEntryIdLength, &contact, sizeof contact);
  char* at = key + kEntryIdLength + sizeof contact;
  if (keyNumber == 0) {
    const uint16_t t = static_cast<uint16_t>(type);
    std::memcpy(at, &t, sizeof t);
    at += sizeof t;
  }
  const StoredDate date = PackStoredDate(from);
  std::memcpy(at, &date, sizeof date);
}

// The highest contact number below the alternate addresses, 0 when none.
uint16_t HighestContactNumber(const std::string& id) {
  // Reads the record just below the first alternate number in key order. If that record has
  // another id, this entry has nothing below that number and 0 is returned, as it is when the read
  // fails.
  auto entry = std::make_unique<EntryRecord>();
  EntryKey key = MakeEntryKey(id.c_str(), kFirstAlternateNumber);
  uint32_t length = kEntryRecordSize;
  if (GetRecord(rm::kGetLess, kEntryFile, entry.get(), &length, &key, 0, kNoLock, MainFileTable()) != 0) return 0;
  const EntryKey found = entry->key;
  if (CollateCompareN(found.IDentification, id.c_str(), kEntryIdLength) != 0) return 0;
  return found.Contact_Number;
}

// Makes dates comparable with < and >: year decides first, then month, then day.
auto DateTuple(const CalendarDate& d) { return std::make_tuple(d.year, d.month, d.day); }

// Reads a collected note into `note`; false when it is gone.
bool ReadNoteAt(uint32_t position, NoteRecord* note) {
  // The buffer works both ways: its first bytes carry the wanted position into the direct read,
  // and the record then overwrites them.
  std::memcpy(note, &position, sizeof position);
  uint32_t length = kNoteRecordSize;
  char key[kNoteKeySize] = {};
  return GetRecordDirect(kNoteFile, note, &length, key, 3, kNoLock, MainFileTable()) == 0;
}

// Date and time alone, or followed by owner and type name when the folder has other users. Types 1
// to 5 have consecutive name texts, so type 3 takes kFirstNoteTypeText + 2; any other value takes
// kOtherNoteTypeText.
std::string NoteHeading(const NoteRecord& note, bool otherUsers) {
  const std::string date = ReportDateText(FieldValue(note.noteDateValue));
  const std::string time = ReportTimeText(FieldValue(note.noteTimeValue));
  if (!otherUsers) return FormatText("%s %s", date.c_str(), time.c_str());
  const uint16_t type = note.noteType;
  const int typeText = type >= 1 && type <= 5 ? kFirstNoteTypeText + type - 1 : kOtherNoteTypeText;
  const std::string owner = FieldText(note.owner, 11);
  const std::string typeName = GetText(typeText);
  return FormatText("%s %s %s %s", date.c_str(), time.c_str(), owner.c_str(), typeName.c_str());
}

// The minimum is only right if shortest starts out above any real duration, so a zeroed
// CallDurations would always report 0 as shortest.
void AddDuration(CallDurations& d, uint32_t seconds) {
  ++d.count;
  d.total += seconds;
  d.shortest = std::min(d.shortest, seconds);
  d.longest = std::max(d.longest, seconds);
}

// Rounds to the nearest second by adding half the count first: a total of 7 over 2 calls gives (7
// + 1) / 2 = 4. A count of 0 gives 0 instead of a division by zero.
uint32_t Average(uint32_t total, uint32_t count) { return count ? (total + count / 2) / count : 0; }

// Paper: label from column 2 (4 for duration lines), ":" in 22 and the value right
// aligned in 23..33. RTF: tab stops at 2, 4, 28 and 43 (right) columns.
int PrintStatisticsLine(const ReportPrint& p, const std::string& label, const std::string& value, bool indented,
                        bool colon = true) {
  // The RTF branch relies on the tab stops PrintNoteStatistics has set; the second tab of an
  // indented line moves its label from stop 2 to stop 4.
  if (RtfModeActive()) {
    if (!WriteRtfTabs(indented ? 2 : 1) || !WriteRtfText(label)) return 1;
    if (colon && (!WriteRtfTabs(1) || !WriteRtfText(":") || !WriteRtfTabs(1) || !WriteRtfText(value))) return 1;
    return AdvancePrintLines(p.font, p.dc, p.kind, 1);
  }
  if (PrintTextInColumn(p.font, p.dc, p.kind, label, indented ? 4 : 2, indented ? 16 : 20)) return 1;
  if (colon) {
    if (PrintTextInColumn(p.font, p.dc, p.kind, ":", 22, 1)) return 1;
    if (PrintFormattedTextInColumn(p.font, p.dc, p.kind, value, 23, 10, kPrintAlignRight)) return 1;
  }
  return AdvancePrintLines(p.font, p.dc, p.kind, 1);
}

// Heading line with label and count, then four indented lines. The order of values must match
// texts 655 to 658.
int PrintDurationBlock(const ReportPrint& p, int labelText, uint32_t count, uint32_t shortest, uint32_t longest,
                       uint32_t total) {
  if (PrintStatisticsLine(p, FormatText("%s %u", GetText(labelText), count), "", false, false)) return 1;
  const uint32_t values[] = {shortest, longest, total, Average(total, count)};
  for (int i = 0; i < 4; ++i)
    if (PrintStatisticsLine(p, GetText(kShortestText + i), FormatDuration(values[i]), true)) return 1;
  return 0;
}

}  // namespace

// Newest first by date, hour and minute; notes of the same minute fall back to the higher file
// position, so the order is the same on every run.
bool NoteItemBefore(const NoteItem& a, const NoteItem& b) {
  const auto ka = std::make_tuple(a.date.year, a.date.month, a.date.day, a.time.hour, a.time.minute);
  const auto kb = std::make_tuple(b.date.year, b.date.month, b.date.day, b.time.hour, b.time.minute);
  if (ka != kb) return ka > kb;
  return a.position > b.position;
}

// Walks the note file once per contact number and keeps only position, date and time of the notes
// that pass the filter and that the user may see.
std::vector<NoteItem> CollectEntryNotes(const std::string& entryId, uint16_t firstContact, bool allContacts,
                                        const NotesReportFilter& filter) {
  std::vector<NoteItem> items;
  // With a note type, key 0 keeps that type's notes together in date order; without one, key 3
  // gives all types by date. Either way the walk can stop at the first note past the range.
  const int keyNumber = filter.noteType != 0 ? 0 : 3;
  // Only contact 0 with allContacts widens the walk to the highest contact; any other start covers
  // just that one number.
  const uint16_t lastContact = firstContact == 0 && allContacts ? HighestContactNumber(entryId) : firstContact;
  auto note = std::make_unique<NoteRecord>();
  const std::string search = FieldText(filter.text, sizeof filter.text - 1);
  // The counter is wider than the 16-bit contact number, so it can pass the highest possible value
  // and end the loop instead of wrapping to 0.
  for (uint32_t contact = firstContact; contact <= lastContact; ++contact) {
    char key[kNoteKeySize];
    BuildNoteKey(key, entryId, static_cast<uint16_t>(contact), keyNumber, filter.noteType, filter.from);
    uint32_t length = kNoteRecordSize;
    int status = GetVariableRecord(rm::kGetGreaterOrEqual, kNoteFile, note.get(), &length, key, keyNumber, kNoLock,
                                   MainFileTable());
    while (status == 0) {
      const EntryKey of = note->entry;
      if (CollateCompareN(of.IDentification, entryId.c_str(), kEntryIdLength) != 0 || of.Contact_Number != contact)
        break;
      // The to date itself is included. Leaving the loop here is right only because the keys run
      // in ascending date order.
      if (DateTuple(FieldValue(note->noteDateValue)) > DateTuple(filter.to)) break;
      if (keyNumber == 0 && note->noteType != filter.noteType) break;
      if (MaySeeNote(*note) && (search.empty() || NoteTextContains(note->text, search.c_str()))) {
        NoteItem item;
        char scratch[kNoteKeySize];
        // The position call gets a copy of the key, so the key that the next read continues from
        // stays untouched.
        std::memcpy(scratch, key, sizeof scratch);
        uint32_t positionLength = sizeof item.position;
        if (GetRecordPosition(kNoteFile, &item.position, &positionLength, scratch, keyNumber, MainFileTable()) == 0) {
          item.date = FieldValue(note->noteDateValue);
          item.time = FieldValue(note->noteTimeValue);
          items.push_back(item);
        }
      }
      // Offers the full buffer again, since length is passed by address and may hold the size of
      // the last record read.
      length = kNoteRecordSize;
      status = GetVariableRecord(rm::kGetNext, kNoteFile, note.get(), &length, key, keyNumber, kNoLock,
                                 MainFileTable());
    }
  }
  std::sort(items.begin(), items.end(), NoteItemBefore);
  return items;
}

// Finds the first mark, text 645 or 6038, that is followed by a readable time, and returns that
// time in seconds. A mark without one is passed over and the search goes on; false means none was
// found and seconds is unchanged.
bool FindCallDuration(const char* text, uint32_t* seconds) {
  const std::string mark = GetText(kDurationMarkText);
  const std::string other = GetText(kDurationMarkOtherText);
  if (mark.empty()) return false;
  const std::string note = text;
  for (size_t at = note.find(mark[0]); at != std::string::npos; at = note.find(mark[0], at + 1)) {
    size_t after;
    if (note.compare(at, mark.size(), mark) == 0) after = at + mark.size();
    else if (!other.empty() && note.compare(at, other.size(), other) == 0) after = at + other.size();
    else continue;
    // Eight characters are enough for hh:mm:ss. Leading blanks are dropped, and a piece of blanks
    // only becomes empty and is skipped. A time read as 1 hour, 2 minutes and 3 seconds gives 3600
    // + 120 + 3 = 3723.
    std::string time = note.substr(after, 8);
    time.erase(0, time.find_first_not_of(' '));
    int hour = 0, minute = 0, second = 0;
    if (time.empty() || ParseTimeText(time.c_str(), &hour, &minute, &second) != 0) continue;
    *seconds = static_cast<uint32_t>(hour * 3600 + minute * 60 + second);
    return true;
  }
  return false;
}

void AddNoteStatistics(NoteStatistics& statistics, const NoteRecord& note) {
  const uint16_t type = note.noteType;
  ++statistics.byType[type >= 1 && type <= 5 ? type : 0];
  if (type != 2 && type != 3) return;
  uint32_t seconds = 0;
  if (FindCallDuration(note.text, &seconds)) AddDuration(type == 2 ? statistics.meetings : statistics.todos, seconds);
}

// Hours are not wrapped at 24: 3723 seconds gives 1, 2 and 3, and 90000 gives 25 hours. Text 646
// must take number, separator, number, separator, number in that order.
std::string FormatDuration(uint32_t seconds) {
  char separator[kTimeSeparatorSize] = {};
  GetTimeSeparator(separator);
  // strnlen keeps the read inside the buffer even if the separator fills it without a terminating
  // zero.
  const std::string sep(separator, strnlen(separator, sizeof separator));
  return FormatText(GetText(kDurationFormatText), seconds / 3600, sep.c_str(), (seconds % 3600) / 60, sep.c_str(),
                    seconds % 60);
}

int PrintNotesWithHeadings(const ReportPrint& p, const std::vector<NoteItem>& notes, bool statistics,
                           NoteStatistics* counts) {
  const bool otherUsers = FolderHasOtherUsers();
  auto note = std::make_unique<NoteRecord>();
  for (const NoteItem& item : notes) {
    // The list holds positions only, so a note may have gone or become hidden since it was
    // collected; it is then neither printed nor counted.
    if (!ReadNoteAt(item.position, note.get()) || !MaySeeNote(*note)) continue;
    if (PrintReportHeading(p, NoteHeading(*note, otherUsers))) return 1;
    if (note->text[0] && PrintReportWrappedText(p, FieldText(note->text, sizeof note->text))) return 1;
    if (statistics && counts) AddNoteStatistics(*counts, *note);
    if (AdvancePrintLines(p.font, p.dc, p.kind, 1)) return 1;
  }
  return 0;
}

int PrintNotesCompact(const ReportPrint& p, const std::vector<NoteItem>& notes, bool statistics,
                      NoteStatistics* counts) {
  if (WriteDateTimeTabs(p)) return 1;
  auto note = std::make_unique<NoteRecord>();
  std::string lastDate;
  for (const NoteItem& item : notes) {
    const std::string date = ReportDateText(item.date);
    // A date equal to the row above is left blank, which groups the notes of a day; the sort by
    // date makes equal dates adjacent.
    const std::string shown = date == lastDate ? std::string() : date;
    lastDate = date;
    const std::string time = ReportTimeText(item.time);
    if (RtfModeActive()) {
      if (!WriteRtfText(shown) || !WriteRtfTabs(1) || !WriteRtfText(time)) return 1;
    } else if (PrintTextInColumn(p.font, p.dc, p.kind, shown, 0, 20) ||
               PrintFormattedTextInColumn(p.font, p.dc, p.kind, time, 21, 11, kPrintAlignRight) ||
               PrintTextInColumn(p.font, p.dc, p.kind, "", 32, 2)) {
      return 1;
    }
    // Date and time come from the collected item and are already printed here, so a note that can
    // no longer be read keeps its row but has no text and is not counted.
    if (ReadNoteAt(item.position, note.get()) && MaySeeNote(*note)) {
      if (note->text[0]) {
        std::string text = FieldText(note->text, sizeof note->text);
        int offset = 0;
        if (RtfModeActive() && !WriteRtfTabs(1)) return 1;
        if (!RtfModeActive()) SetPrintColumn(p.font, p.dc, 45);
        if (PrintWrappedTextPiece(p.font, p.dc, p.kind, false, &text, 0, &offset)) return 1;
      }
      if (statistics && counts) AddNoteStatistics(*counts, *note);
    }
    if (AdvancePrintLines(p.font, p.dc, p.kind, 1)) return 1;
  }
  return 0;
}

// Prints one line per counted type, their sum, and then durations if any were found.
int PrintNoteStatistics(const ReportPrint& p, const NoteStatistics& counts) {
  if (AdvancePrintLines(p.font, p.dc, p.kind, 1)) return 1;
  if (RtfModeActive()) {
    RtfTabStops stops{};
    const int columns[] = {2, 4, 28, 43};
    for (int i = 0; i < 4; ++i) stops.positions[i] = ColumnsToTwips(p.dc, p.font, columns[i]);
    stops.right[3] = true;
    if (!WriteRtfParagraphTabs(kRtfDefaultTab, 4, stops)) return 1;
  }
  if (PrintReportHeading(p, GetText(kStatisticsText))) return 1;
  // The lines of kCountLines cover slots 0 to 5 once each, so the sum is the number of notes
  // counted.
  uint32_t all = 0;
  for (const auto& [label, type] : kCountLines) {
    all += counts.byType[type];
    if (PrintStatisticsLine(p, GetText(label), std::to_string(counts.byType[type]), false)) return 1;
  }
  if (PrintStatisticsLine(p, GetText(kAllNotesCountText), std::to_string(all), false)) return 1;
  const CallDurations& m = counts.meetings;
  const CallDurations& t = counts.todos;
  if (!m.count && !t.count) return 0;
  if (AdvancePrintLines(p.font, p.dc, p.kind, 2) || PrintReportHeading(p, GetText(kDurationsText))) return 1;
  if (m.count && PrintDurationBlock(p, 648, m.count, m.shortest, m.longest, m.total)) return 1;
  if (t.count && PrintDurationBlock(p, 650, t.count, t.shortest, t.longest, t.total)) return 1;
  // The combined block appears only when both types have durations; with one alone it would repeat
  // that block's figures. Its average comes from the joint total and count, not from the two
  // averages.
  if (m.count && t.count &&
      PrintDurationBlock(p, kBothCallTypesText, m.count + t.count, std::min(m.shortest, t.shortest),
                         std::max(m.longest, t.longest), m.total + t.total))
    return 1;
  return 0;
}

std::string NotesReportTitle(int noteType) {
  // Type 3 gives text 570; 0 or a value outside 1 to 5 gives the general title, 567.
  return GetText(kNotesTitleText + (noteType >= 1 && noteType <= 5 ? noteType : 0));
}

int PrintNotesReportBody(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters) {
  // The parameters must hold a NotesReportOptions, as RunNotesReport passes it; any other type
  // makes any_cast throw.
  const auto& options = std::any_cast<const NotesReportOptions&>(parameters);
  QFont bold = font;
  bold.setBold(true);
  // Points at the local bold font, so it must not outlive this call.
  const ReportPrint p{dc, &font, &bold, kind};
  const bool full = options.layout == kNotesLayoutFull;
  const QPen pen = CreatePrintPen(kind, full ? 3 : 2);
  if (OpenReportFile(kEntryFile, 0) != 0) return 1;
  // From here on errors set stop and leave the loop rather than return, so that both files are
  // closed at the end.
  if (OpenReportFile(kNoteFile, 0) != 0) {
    CloseDataFile(kEntryFile, MainFileTable());
    return 1;
  }
  NoteStatistics counts;
  int stop = 0;
  bool printedAny = false;
  const auto& entries = options.entries;
  for (size_t i = 0; i < entries.size() && !stop; ++i) {
    const ReportEntry& e = entries[i];
    // Decided per entry: with a company (contact 0) and its contact 3 both listed, the contact's
    // notes print under both but count only under the company, whose collection already spans its
    // contacts.
    bool statistics = options.filter.statistics != 0;
    // A company printed too already counts its contacts' notes.
    if (options.listKind != kReportFromContacts && e.contact != 0 &&
        std::any_of(entries.begin(), entries.end(), [&](const ReportEntry& o) {
          return o.contact == 0 && CollateCompare(o.id.c_str(), e.id.c_str()) == 0;
        }))
      statistics = false;
    const auto notes = CollectEntryNotes(e.id, e.contact, options.listKind != kReportFromContacts, options.filter);
    if (notes.empty()) continue;
    // The break comes before the next printed entry: entries without notes at the
    // end leave no empty page.
    if (printedAny && options.newPagePerEntry && (stop = PrintReportPageBreak(p))) break;
    printedAny = true;
    stop = AdvancePrintLines(&font, dc, kind, 1);
    if (!stop && full) {
      EntryRecord entry;
      // The chain ends at the first step that fails, so an entry that cannot be read stops the
      // report before anything of its block is printed.
      stop = ReadReportEntry(e.id, e.contact, &entry) != 0 || PrintReportEntryBlock(p, entry) ||
             AdvancePrintLines(&font, dc, kind, 1) || PrintNotesWithHeadings(p, notes, statistics, &counts);
    } else if (!stop) {
      stop = PrintReportHeading(p, e.name) || PrintNotesCompact(p, notes, statistics, &counts);
    }
    if (stop) break;
    // Without page breaks a blank step and a rule close each entry; with them the new page does
    // the separating.
    if (!options.newPagePerEntry) {
      stop = AdvancePrintLines(&font, dc, kind, 1);
      if (!stop) DrawHorizontalRule(dc, &pen);
    }
  }
  if (!stop && options.filter.statistics) stop = PrintNoteStatistics(p, counts);
  CloseDataFile(kNoteFile, MainFileTable());
  CloseDataFile(kEntryFile, MainFileTable());
  return stop;
}

int RunNotesReport(HWND owner, const NotesReportOptions& options) {
  // Without the notes right nothing is printed and the result is 1, the same value a stopped body
  // returns.
  if (!HasWindowRight(kNotesRightsWord)) return 1;
  return RunReportCopies(owner, options.output, NotesReportTitle(options.filter.noteType), {}, &PrintNotesReportBody,
                         options);
}
