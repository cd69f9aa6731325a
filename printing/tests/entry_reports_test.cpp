// The detail and notes reports on a small folder, read back from the PDF they
// print, and the note statistics they close with.

#include "printing/tests/report_fixture.h"

#include "printing/detail_report.h"
#include "printing/notes_report.h"
#include "printing/report_dialogs.h"
#include "printing/rtf_writer.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"

#include <QTimer>
#include <QWidget>

namespace reports_test {
namespace {

// ---- Call lengths ------------------------------------------------------------------

struct DurationCase {
  const char* text;
  bool found;
  // Compared only in rows where found is true, so the 0 in the last two rows is not checked.
  uint32_t seconds;
};

// The times read as hours, minutes and seconds: 0:05:30 is 5 * 60 + 30 = 330 and 1:00:00 is 3600.
// The fourth row holds a well-formed time but no mark before it, so nothing may be found there.
TEST_F(ReportsTest, CallLengthsAreReadAfterTheirMark) {
  const DurationCase cases[] = {
      {"Duration: 0:05:30 left a message", true, 330},
      {"Duration of call: 1:00:00", true, 3600},
      {"Duration: soon. Duration: 0:01:30", true, 90},  // a mark without a time does not end the search
      {"Talked for 0:05:30", false, 0},
      {"", false, 0},
  };
  for (const DurationCase& c : cases) {
    uint32_t seconds = 0;
    EXPECT_EQ(FindCallDuration(c.text, &seconds), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
}

TEST_F(ReportsTest, StatisticsCountEveryTypeButTimeOnlyCallsAndActivities) {
  NoteStatistics s;
  // One record serves all six notes, so it is initialised again at the start of each round before
  // its type and text are set.
  auto note = std::make_unique<NoteRecord>();
  const std::pair<uint16_t, const char*> notes[] = {
      {2, "Duration: 0:05:30"}, {2, "Duration: 0:01:30"}, {3, "Duration: 0:00:10"}, {1, "Duration: 1:00:00"},
      {5, "history"},           {9, "odd type"}};
  for (const auto& [type, text] : notes) {
    InitNoteRecord(note.get());
    note->noteType = type;
    CopyTextField(note->text, sizeof note->text, text);
    AddNoteStatistics(s, *note);
  }
  EXPECT_EQ(s.byType[2], 2u);
  EXPECT_EQ(s.byType[1], 1u);
  EXPECT_EQ(s.byType[0], 1u) << "type 9 counts as other";
  EXPECT_EQ(s.meetings.count, 2u);
  // The two type 2 notes last 330 and 90 seconds, 420 together. The type 1 note names an hour as
  // well; timing it here would give 4020.
  EXPECT_EQ(s.meetings.total, 420u);
  // The longer call comes first, so the second note has to lower the shortest from 330 to 90.
  EXPECT_EQ(s.meetings.shortest, 90u);
  EXPECT_EQ(s.meetings.longest, 330u);
  EXPECT_EQ(s.todos.count, 1u);
  EXPECT_EQ(FormatDuration(90), "0:01:30");
  // Hours are not padded, while minutes and seconds take two digits: 10807 seconds have no whole
  // minutes left over and give 3:00:07.
  EXPECT_EQ(FormatDuration(3 * 3600 + 7), "3:00:07");
}

// ---- Collecting notes ---------------------------------------------------------------

TEST_F(ReportsTest, CollectedNotesAreFilteredAndNewestFirst) {
  struct Case {
    const char* name;
    // Contact number within ACME; 0 is the entry itself.
    uint16_t contact;
    // With contact 0 this adds the contacts' notes. With contact 1 the last row still finds that
    // contact's note alone.
    bool allContacts;
    NotesReportFilter filter;
    std::vector<int> days;  // of the notes found, in order
  };
  // Left at its defaults the filter excludes nothing by type, date or text: the second row finds
  // days 12, 11 and 10.
  NotesReportFilter all;
  NotesReportFilter calls;
  calls.noteType = 2;
  NotesReportFilter range;
  // Both ends of the range belong to it, so the same day as start and end still finds the note of
  // day 11.
  range.from = {2026, 12, 11};
  range.to = {2026, 12, 11};
  NotesReportFilter text;
  CopyTextField(text.text, sizeof text.text, "prices");
  const Case cases[] = {
      {"entry only", 0, false, all, {12, 10}},
      {"with contacts", 0, true, all, {12, 11, 10}},
      {"one type", 0, true, calls, {11, 10}},
      {"date range", 0, true, range, {11}},
      {"text", 0, true, text, {10}},
      {"the contact alone", 1, true, all, {11}},
  };
  for (const Case& c : cases) {
    std::vector<int> days;
    // The days are kept in the order the notes arrive, so the comparison checks the sorting as
    // well as the filter.
    for (const NoteItem& item : CollectEntryNotes("ACME", c.contact, c.allContacts, c.filter))
      days.push_back(item.date.day);
    EXPECT_EQ(days, c.days) << c.name;
  }
}

// ---- The detail report ----------------------------------------------------------------

size_t Find(const std::string& text, const std::string& what) {
  const size_t at = text.find(what);
  // A missing text is recorded as a failure but does not stop the test, so callers can get npos
  // back.
  EXPECT_NE(at, std::string::npos) << "missing: " << what;
  return at;
}

TEST_F(ReportsTest, DetailReportPrintsItsSectionsInOrder) {
  DetailReportOptions options;
  // These two sections are switched on by hand; the appointments, tasks, fields, documents and
  // notes expected below come with the default options.
  options.sections.alternateAddresses = true;
  options.sections.contacts = true;
  options.entries = {Entry("ACME", 0, "Acme Tools")};
  ASSERT_EQ(RunDetailReport(HWND(), options), 0);
  const std::string text = PdfText();
  const char* order[] = {"Acme Tools",          "Entry ID",        "Alternate Addresses of Acme Tools",
                         "Acme Warehouse",      "Appointments of", "Visit the plant",
                         "Tasks of",            "Send the quote",  "Fields of Acme Tools",
                         "North",               "Documents of",    "Price list",
                         "Notes of Acme Tools", "early call",      "talked about prices",
                         "Contacts of",         "Smith",           "with Ann"};
  size_t last = 0;
  for (const char* what : order) {
    // The search starts at the top of the report each time, so it is the first occurrence of a
    // text that has to be in order.
    const size_t at = Find(text, what);
    // npos is the largest size_t, so a missing text passes this check. It then becomes last, and
    // the texts after it are reported as out of order too; the first failure is the one to read.
    EXPECT_GE(at, last) << what << " is out of order in\n" << text;
    last = at;
  }
  // With contacts in their own section the contact's note prints there only.
  EXPECT_EQ(text.find("with Ann"), text.rfind("with Ann"));
}

// Regression: every entry printed "(its own)" as where its address comes from,
// also one whose mailing address an alternate address or another record lends.
TEST_F(ReportsTest, DetailReportNamesTheRecordThatLendsTheAddress) {
  // Gives ACME a second contact, whose address the first one can borrow in the second row.
  AddEntry("ACME", 2, '3', "Jones", "Jim");
  struct Case {
    const char* id;
    uint16_t contact;
    // Goes into the entry's listRowWord: the number of an alternate address or of another contact,
    // or 0 when the address is the record's own. 7 is a number that no record here has.
    uint16_t source;
    const char* name;
    // What has to follow "Address taken from - " in the report.
    const char* lender;
  } cases[] = {
      {"ACME", 0, kFirstAlternateNumber, "Acme Tools", "Acme Warehouse"},
      {"ACME", 1, 2, "Smith, Ann", "Jones, Jim"},
      {"ACME", 1, 0, "Smith, Ann", "(its own)"},
      // A source that is gone: a contact's address is its company's.
      {"ACME", 1, 7, "Smith, Ann", "Acme Tools"},
      {"BETA", 0, 7, "Brown, Bob", "(its own)"},
  };
  // Three rows in turn use contact 1 of ACME, each overwriting the source the row before it
  // stored, so their order does not matter to the result.
  for (const Case& c : cases) {
    EntryRecord entry;
    ASSERT_EQ(ReadReportEntry(c.id, c.contact, &entry), 0);
    // Only this word changes in the record as it was read, and the whole record is written back.
    // The cast is there because the field is signed while the case holds an unsigned number.
    entry.listRowWord = static_cast<int16_t>(c.source);
    uint32_t length = kEntryRecordSize;
    char key[256] = {};
    ASSERT_EQ(UpdateRecord(kEntryFile, &entry, &length, key, 0, Main()), 0);
    DetailReportOptions options;
    // The values go by position: the first is the list kind and the ninth noPageBreaks. A member
    // added to the struct before them would shift the others, possibly without a compile error.
    options.sections = {kReportFromContacts, false, false, false, false, false, false, false, true, false};
    options.entries = {Entry(c.id, c.contact, c.name)};
    ASSERT_EQ(RunDetailReport(HWND(), options), 0);
    // simplified() turns each run of white space, line breaks included, into one space, so the
    // match does not depend on where the PDF wraps the line.
    const QString text = QString::fromStdString(PdfText()).simplified();
    EXPECT_TRUE(text.contains(QString("Address taken from - ") + c.lender)) << c.id << " " << c.contact << ":\n"
                                                                           << text.toStdString();
  }
}

TEST_F(ReportsTest, DetailReportFromTheContactsWindowLeavesOutCompanySections) {
  DetailReportOptions options;
  // The two company sections are asked for just below, so it is the list kind that has to keep
  // them out, not their own switches.
  options.sections.listKind = kReportFromContacts;
  options.sections.alternateAddresses = true;
  options.sections.contacts = true;
  options.entries = {Entry("ACME", 1, "Smith, Ann")};
  ASSERT_EQ(RunDetailReport(HWND(), options), 0);
  const std::string text = PdfText();
  EXPECT_EQ(text.find("Alternate Addresses"), std::string::npos);
  EXPECT_EQ(text.find("Contacts of"), std::string::npos);
  // The contact's own note has to print, which shows that the texts missing above are not due to
  // an empty report.
  EXPECT_NE(text.find("with Ann"), std::string::npos);
  EXPECT_EQ(text.find("talked about prices"), std::string::npos) << "the company's notes are not the contact's";
}

TEST_F(ReportsTest, DetailReportBreaksPagesBetweenEntriesOnly) {
  for (bool noPageBreaks : {false, true}) {
    DetailReportOptions options;
    // With the sections off each entry is short. The page counts below rely on that: three entries
    // have to fit on one page when noPageBreaks, the ninth value, is true.
    options.sections = {kReportFromAddressBook, false, false, false, false, false, false, false, noPageBreaks, false};
    options.entries = {Entry("ACME", 0, "Acme Tools"), Entry("BETA", 0, "Brown, Bob"),
                       Entry("GAMMA", 0, "Gamma Goods")};
    ASSERT_EQ(RunDetailReport(HWND(), options), 0);
    EXPECT_EQ(PdfPages().size(), noPageBreaks ? 1u : 3u) << "no page breaks: " << noPageBreaks;
  }
}

TEST_F(ReportsTest, DetailReportShowsOnlySectionsTheUserMayOpen) {
  // The default options still ask for notes and documents, so it is the missing rights that have
  // to keep both out of the report.
  rights[kNotesRightsWord] = 0;
  rights[kDocumentsRightsWord] = 0;
  DetailReportOptions options;
  options.entries = {Entry("ACME", 0, "Acme Tools")};
  ASSERT_EQ(RunDetailReport(HWND(), options), 0);
  const std::string text = PdfText();
  EXPECT_EQ(text.find("Notes of"), std::string::npos);
  EXPECT_EQ(text.find("Price list"), std::string::npos);
  // The rights to appointments are untouched, so that section still prints.
  EXPECT_NE(text.find("Visit the plant"), std::string::npos);
}

// Regression: sections with nothing in them printed their headings (Appointments,
// Tasks, Documents of an entry that has none).
TEST_F(ReportsTest, DetailReportLeavesOutSectionsWithNothingInThem) {
  DetailReportOptions options;
  options.sections.alternateAddresses = true;
  options.sections.contacts = true;
  options.entries = {Entry("GAMMA", 0, "Gamma Goods")};
  ASSERT_EQ(RunDetailReport(HWND(), options), 0);
  const std::string text = PdfText();
  // The note GAMMA does have must print; without this check an empty report would pass the loop
  // below.
  EXPECT_NE(text.find("old to-do"), std::string::npos) << text;
  for (const char* empty : {"Alternate Addresses of", "Appointments of", "Tasks of", "Fields of", "Documents of",
                            "Contacts of"})
    EXPECT_EQ(text.find(empty), std::string::npos) << empty << " in\n" << text;
}

// Regression: an entry's name block or a section heading could be the last line of
// a page, with what it introduces on the next.
TEST_F(ReportsTest, DetailReportHeadingsKeepWithTheirFirstLines) {
  DetailReportOptions options;
  // The ninth value turns page breaks between entries off, so the twelve copies run on and a page
  // can end anywhere in an entry's report.
  options.sections = {kReportFromAddressBook, true, true, true, true, true, true, false, true, true};
  for (int i = 0; i < 12; ++i) options.entries.push_back(Entry("ACME", 0, "Acme Tools"));
  // Short pages, so that page ends fall on every line of an entry's report.
  UserRecordBuffer.user.printers[0].topMargin = 430;
  // The margins are in hundredths of an inch, as in the label settings, so top and bottom together
  // take 8.6 inches of the page height.
  UserRecordBuffer.user.printers[0].bottomMargin = 430;
  ASSERT_EQ(RunDetailReport(HWND(), options), 0);
  const std::vector<std::string> pages = PdfPages();
  // Three pages or more give the loop at least two page ends to look at.
  ASSERT_GT(pages.size(), 2u);
  // The last page is left out, since no page follows it that could hold what its last line
  // introduces.
  for (size_t page = 0; page + 1 < pages.size(); ++page) {
    const QStringList lines = QString::fromStdString(pages[page]).split('\n', Qt::SkipEmptyParts);
    // Ends up as the last line of the page that is not blank. It stays empty for a blank page,
    // which then passes the check below.
    QString last;
    for (const QString& line : lines)
      if (!line.trimmed().isEmpty()) last = line.trimmed();
    // Section headings contain " of Acme Tools", and the name blocks of the entry and of its
    // contact begin with "Acme Tools" and "Smith".
    EXPECT_FALSE(last.contains(" of Acme Tools") || last.startsWith("Acme Tools") || last.startsWith("Smith"))
        << "page " << page + 1 << " ends with: " << last.toStdString();
  }
}

// ---- The notes report ------------------------------------------------------------------

int CountAfter(const std::string& text, const std::string& label) {
  // The \\b keeps a label from matching inside a longer word, and \\s* also spans line breaks, so
  // the number may stand on the next line. The label is not escaped, so it must hold no characters
  // special to regular expressions.
  const QRegularExpression line(QString::fromStdString("\\b" + label + "\\s*:\\s*(\\d+)"));
  const auto match = line.match(QString::fromStdString(text));
  // -1 tells a label that was not found from a printed count of 0.
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// ACME is reported with its contacts' notes, and contact 1 is also an entry of its own in the
// list. ACME's three notes and BETA's one make 4; counting the contact's note again would give 5,
// and 3 calls instead of 2.
TEST_F(ReportsTest, NotesReportCountsAContactPrintedWithItsCompanyOnce) {
  NotesReportOptions options;
  options.filter.statistics = 1;
  options.entries = {Entry("ACME", 0, "Acme Tools"), Entry("ACME", 1, "Smith, Ann"), Entry("BETA", 0, "Brown, Bob")};
  ASSERT_EQ(RunNotesReport(HWND(), options), 0);
  const std::string text = PdfText();
  EXPECT_EQ(CountAfter(text, "Calls"), 2) << text;
  EXPECT_EQ(CountAfter(text, "Merges"), 1);
  EXPECT_EQ(CountAfter(text, "Transfers"), 1);
  EXPECT_EQ(CountAfter(text, "All notes"), 4);
  EXPECT_NE(text.find("0:01:30"), std::string::npos) << "the shortest call";
  EXPECT_NE(text.find("0:05:30"), std::string::npos) << "the longest call";
  // 0:01:30 and 0:05:30 add up to 0:07:00, so a call counted twice would also show here.
  EXPECT_NE(text.find("0:07:00"), std::string::npos) << "the total";
}

TEST_F(ReportsTest, NotesReportSkipsEntriesWithoutMatchingNotes) {
  NotesReportOptions options;
  // With a page for each entry, an entry that is skipped but still starts its page shows up in the
  // page count.
  options.newPagePerEntry = true;
  // Only the start is set. The end, left at its default, does not limit the range, so BETA's later
  // note still prints.
  options.filter.from = {2026, 11, 15};
  // GAMMA's only note is older than the range: no page for it, before or after.
  options.entries = {Entry("GAMMA", 0, "Gamma Goods"), Entry("BETA", 0, "Brown, Bob"), Entry("GAMMA", 0, "Gamma Goods")};
  ASSERT_EQ(RunNotesReport(HWND(), options), 0);
  const auto pages = PdfPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].find("Gamma"), std::string::npos);
}

TEST_F(ReportsTest, CompactNotesShowADateOncePerDay) {
  AddNote("BETA", 0, 1, {2026, 12, 1}, 15, "second mail");
  NotesReportOptions options;
  options.layout = kNotesLayoutCompact;
  options.entries = {Entry("BETA", 0, "Brown, Bob")};
  ASSERT_EQ(RunNotesReport(HWND(), options), 0);
  const std::string text = PdfText();
  char date[kDateTextSize] = {};
  // The expected date is formatted at run time, so the search follows whatever form FormatDateText
  // gives it.
  FormatDateText(date, 2026, 12, 1, 1);
  const size_t first = text.find(date);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find(date, first + 1), std::string::npos) << text;
  // Leaving out the repeated date must not leave out the note that goes with it.
  EXPECT_NE(text.find("second mail"), std::string::npos);
}

TEST_F(ReportsTest, NotesReportWritesRtf) {
  NotesReportOptions options;
  options.output.mode = kPrintToRtfFile;
  options.output.rtfPath = pdf + ".rtf";
  // Taken before the options go to the report, so that the file is looked for under the name that
  // was asked for.
  const std::string path = options.output.rtfPath;
  options.filter.statistics = 1;
  options.entries = {Entry("ACME", 0, "Acme Tools")};
  ASSERT_EQ(RunNotesReport(HWND(), options), 0);
  const std::string rtf = ReadFile(path);
  // The file is searched as raw text, so both phrases have to stand in it without RTF control
  // words between their letters.
  EXPECT_NE(rtf.find("talked about prices"), std::string::npos);
  EXPECT_NE(rtf.find("Note Statistics"), std::string::npos);
}

// ---- Option dialogs ------------------------------------------------------------------------

void Click(HWND screen, int id) { SendCommand(screen, id, BN_CLICKED, GetDlgItem(screen, id)); }

// OnScreen is given its callback before the dialog starts, because RunDetailReportDialog returns
// only once the dialog is closed. The callback notes the state of the two boxes while the screen
// exists, then presses OK.
TEST_F(ReportsTest, DetailDialogFromContactsOffersNoCompanySections) {
  // Both start as true, so the checks fail if the callback did not run.
  bool alternatesEnabled = true, contactsEnabled = true;
  OnScreen([&](HWND screen) {
    alternatesEnabled = GetDlgItem(screen, 102).widget()->isEnabled();
    contactsEnabled = GetDlgItem(screen, 106).widget()->isEnabled();
    Click(screen, IDOK);
  });
  ReportOutput output;
  DetailReportSections sections;
  // Switched on beforehand, so the dialog itself has to clear them.
  sections.contacts = sections.alternateAddresses = true;
  ASSERT_EQ(RunDetailReportDialog(HWND(), kReportFromContacts, &output, &sections), 1);
  EXPECT_FALSE(alternatesEnabled);
  EXPECT_FALSE(contactsEnabled);
  EXPECT_FALSE(sections.contacts);
  EXPECT_FALSE(sections.alternateAddresses);
  // The check box and the field have opposite senses: an unchecked box comes back as noPageBreaks
  // = true.
  EXPECT_TRUE(sections.noPageBreaks) << "new page per entry starts unchecked";
  EXPECT_EQ(output.mode, kPrintToPrinter);
}

TEST_F(ReportsTest, NotesDialogAllDatesCoversEveryDate) {
  OnScreen([](HWND screen) {
    Click(screen, 104);  // meetings
    // Click only sends the command that reports a click. The button states are set separately, and
    // the neighbouring button is cleared by hand.
    CheckDlgButton(screen, 104, 1);
    CheckDlgButton(screen, 102, 0);
    // Here the state is set before the click, so the handler finds the button already checked.
    CheckDlgButton(screen, 132, 1);
    Click(screen, 132);
    CheckDlgButton(screen, 117, 1);
    CheckDlgButton(screen, 116, 0);
    Click(screen, IDOK);
  });
  ReportOutput output;
  // -1 and, below, true differ from the results expected, so an output the dialog leaves untouched
  // fails the test.
  int layout = -1;
  bool newPage = true;
  NotesReportFilter filter;
  ASSERT_EQ(RunNotesReportDialog(HWND(), &output, &layout, &newPage, &filter), 1);
  EXPECT_EQ(filter.noteType, 2);
  // Choosing all dates yields a real range, from year 0 to year 9999, and not an unset one.
  EXPECT_EQ(filter.from.year, 0);
  EXPECT_EQ(filter.to.year, 9999);
  EXPECT_EQ(layout, kNotesLayoutCompact);
  EXPECT_FALSE(newPage);
}

}  // namespace
}  // namespace reports_test
