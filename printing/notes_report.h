#pragma once
// The notes report: the notes of the chosen entries that match a filter (date
// range, note type, a text to look for), in a full layout (address block, then
// every note with its heading and whole text) or a compact one (the entry's name,
// then one line per note), optionally closed by statistics: the notes of each type
// and, for meetings and to-dos (types 2 and 3), the shortest, longest, total and
// average length read from the note texts. The detail report prints notes with the
// same printer.

#include "data/note_records.h"
#include "printing/report_entries.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// What the notes report's dialog chose. The detail report fills one itself: every
// date, every type.
struct NotesReportFilter {
  char text[41] = {};  // only notes holding this text; empty: every note
  CalendarDate from{0, 0, 0};
  CalendarDate to{9999, 12, 31};
  int noteType = 0;  // 0 every type, 1 to 5 that type only
  int statistics = 0;
};

// A collected note: where it is in the notes file and when it was written.
struct NoteItem {
  uint32_t position = 0;
  CalendarDate date{};
  ClockTime time{};
};

// The notes of one record (or, with allContacts and contact 0, of the entry and
// every contact of it) that match the filter and that the user may see, newest
// first; two of the same minute by position, the later first. The notes file must
// be open.
std::vector<NoteItem> CollectEntryNotes(const std::string& entryId, uint16_t firstContact, bool allContacts,
                                        const NotesReportFilter& filter);
// Newest first to the minute, then the larger position first.
bool NoteItemBefore(const NoteItem& a, const NoteItem& b);

struct CallDurations {
  uint32_t count = 0;
  uint32_t total = 0;
  uint32_t shortest = std::numeric_limits<uint32_t>::max();
  uint32_t longest = 0;
};

struct NoteStatistics {
  // Indexed by note type 1 to 5; 0 holds every other type.
  uint32_t byType[6] = {};
  CallDurations meetings;  // type 2
  CallDurations todos;     // type 3
};

// Counts a note; for types 2 and 3 the first length found after text 645 (or
// 6038) in the note text is added to the durations.
void AddNoteStatistics(NoteStatistics& statistics, const NoteRecord& note);
// The length a note text records after text 645 or 6038, in seconds; false when
// there is none that reads as a time.
bool FindCallDuration(const char* text, uint32_t* seconds);
// Text 646 with hours, the time separator, minutes, separator, seconds.
std::string FormatDuration(uint32_t seconds);

// The full note printer over collected notes: a heading per note (date and time,
// and in folders of several users its writer and type), then its text.
int PrintNotesWithHeadings(const ReportPrint& p, const std::vector<NoteItem>& notes, bool statistics,
                           NoteStatistics* counts);
// One line per note: the date (only when it changed), the time and the start of
// the text.
int PrintNotesCompact(const ReportPrint& p, const std::vector<NoteItem>& notes, bool statistics,
                      NoteStatistics* counts);
int PrintNoteStatistics(const ReportPrint& p, const NoteStatistics& counts);

enum NotesReportLayout { kNotesLayoutFull = 0, kNotesLayoutCompact = 1 };

struct NotesReportOptions {
  ReportOutput output;
  int layout = kNotesLayoutFull;
  bool newPagePerEntry = false;
  NotesReportFilter filter;
  int listKind = kReportFromAddressBook;
  std::vector<ReportEntry> entries;  // in print order
};

// The title: text 567, or 568 to 572 for one note type.
std::string NotesReportTitle(int noteType);
// Runs the report's copies; the result of the last job (0 when all were made).
int RunNotesReport(HWND owner, const NotesReportOptions& options);
// The report body (the job's parameters hold the NotesReportOptions).
int PrintNotesReportBody(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters);
