/*
 * Gives report tests filled data files, a clock they control and a PDF to print into, plus helpers
 * that drive modal screens and read the printed text back. SetUp swaps process-wide state (dialog
 * module, clock, framework hooks, registry folder, printer output) for the test's own, then opens
 * the files in kFiles and fills them through the Add helpers, which need those files open. A test
 * prints and then calls PdfPages or PdfText, which run pdftotext on the path held in pdf. TearDown
 * closes the files first and then takes the replacements out again.
 */
#pragma once
// A small folder for the entry reports: the company ACME with an alternate
// address, one contact, an appointment, a task, a text value, a document and notes
// of several types; the individual BETA and the company GAMMA with a note each.
// The program's own texts and screens are loaded, reports print as PDF on letter
// paper in Arial 10, and today is Monday 14 December 2026 (UTC).

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/fields/date_text.h"
#include "core/fields/tests/program_dates.h"
#include "data/appointment_records.h"
#include "data/document_records.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/task_records.h"
#include "data/tests/records_fixture.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "platform/registry/registry.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "printing/print_job.h"
#include "printing/printer_device.h"
#include "printing/report_entries.h"

namespace reports_test {

// Runs `act` on the modal screen once it is up (tries again until it is).
inline void OnScreen(std::function<void(HWND)> act, int tries = 200) {
  // Call this before the code that opens the screen, since the timer has to fire inside the modal
  // screen's own event loop. It looks again after 10 ms at a time; 200 tries mean at most 201
  // looks, about two seconds, before the test fails. Whatever act captures by reference must still
  // be alive when it runs.
  QTimer::singleShot(10, [act, tries] {
    if (QWidget* screen = QApplication::activeModalWidget()) act(HWND(screen));
    else if (tries > 0) OnScreen(act, tries - 1);
    else ADD_FAILURE() << "no screen came up";
  });
}

class ReportsTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // A fatal failure in the base class returns only from the base's own SetUp, so it has to be
    // asked for here before going on.
    if (HasFatalFailure()) return;
    UseProgramModules();
    if (HasFatalFailure()) return;
    previousDialogs_ = UseProgramDatesAndDialogs();
    // 10:00 and a millisecond more at each reading: time stamps of new files
    // (a users file, say) must differ from the one before.
    SetClockSource([] {
      // Being static, the counter lives on from one test to the next in the same process, so
      // stamps keep growing across tests too. It counts milliseconds since 1970.
      static int64_t now = int64_t{1797242400000};
      return ++now;
    });
    std::strcpy(CurrentUserId, "ANN");
    ResetFrameworkSeams();
    // Installed after the reset, which would otherwise drop it. The hook looks into rights at the
    // time of the call, so a test can clear bits after SetUp and see the effect. It holds this, so
    // TearDown resets the seams before the fixture goes away. word must be 0 to 7.
    GetFrameworkSeams().rightsWord = [this](int word) { return rights[word]; };
    SecurityOn = 0;
    std::memset(&UserRecordBuffer, 0, sizeof UserRecordBuffer);
    // The record was just zeroed, which leaves the print settings without face, size or paper, so
    // they are all given the same usable values.
    for (auto& s : UserRecordBuffer.user.printers) {
      std::snprintf(s.fontFace, sizeof s.fontFace, "Arial");
      s.fontPoints = 10;
      s.paperSize = 1;
      // Margins count hundredths of an inch: the RTF tests set 100 and get 1440 twips, so 50 is
      // half an inch.
      s.topMargin = s.bottomMargin = s.leftMargin = s.rightMargin = 50;
    }
    // The user's settings go to a folder of the test's own.
    ASSERT_TRUE(registry_.isValid());
    SetRegistryFolder(registry_.path());
    ASSERT_TRUE(out_.isValid());
    pdf = (out_.path() + "/out.pdf").toStdString();
    SetPrinterOutputFile(pdf);
    // Only the fields and documents the tests make.
    SetFolderBuiltInDefinitionsOff(1);
    StandardDocumentsEnabled = 0;
    // Must come before the Add helpers. The assert ends SetUp at the first file that does not
    // open, so nothing is inserted after that.
    for (DataFileNumber file : kFiles) ASSERT_EQ(Open(file), 0);
    // Contact number 0 is the company or individual itself, 1 its first contact, and alternate
    // addresses start at kFirstAlternateNumber.
    AddEntry("ACME", 0, '1', "Acme Tools", "");
    AddEntry("ACME", 1, '3', "Smith", "Ann");
    AddEntry("ACME", kFirstAlternateNumber, '4', "Acme Warehouse", "");
    AddEntry("BETA", 0, '2', "Brown", "Bob");
    AddEntry("GAMMA", 0, '1', "Gamma Goods", "");
    // The ACME notes go in as 10, 12 and 11 December, so insertion order and date order differ.
    // The two of type 2 carry durations of 5:30 and 1:30, which add up to 7:00.
    AddNote("ACME", 0, 2, {2026, 12, 10}, 9, "Duration: 0:05:30 talked about prices");
    AddNote("ACME", 0, 1, {2026, 12, 12}, 10, "early call");
    AddNote("ACME", 1, 2, {2026, 12, 11}, 11, "Duration: 0:01:30 with Ann");
    AddNote("BETA", 0, 4, {2026, 12, 1}, 8, "mail to Bob");
    AddNote("GAMMA", 0, 3, {2026, 11, 2}, 8, "old to-do");
    // The appointment and the task lie six and seven days after the test's today.
    AddAppointment("ACME", 0, {2026, 12, 20}, "Visit the plant");
    AddTask("ACME", 0, {2026, 12, 21}, "Send the quote");
    AddTextValue("ACME", 0, 1, "Region", "North");
    AddDocument("ACME", 0, "Price list");
  }
  void TearDown() override {
    for (DataFileNumber file : kFiles) CloseDataFile(file, Main());
    SetPrinterOutputFile("");
    // The registry folder is let go here, while the temporary folder behind it still exists; that
    // goes with the fixture's members.
    SetRegistryFolder(QString());
    FreePrintJob();
    // Widgets closed with deleteLater are destroyed now, before the dialog module and the seams
    // they may have been built with are switched back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetDialogResourceModule(previousDialogs_);
    SetClockSource({});
    ResetFrameworkSeams();
    RecordsTest::TearDown();
  }

  void AddEntry(const char* id, uint16_t contact, char kind, const char* last, const char* first) {
    auto entry = std::make_unique<EntryRecord>();
    InitEntryRecord(entry.get());
    entry->key = MakeEntryKey(id, contact);
    entry->RecType[0] = kind;
    // Kinds '1' and '4' are stored as 'C', others as 'I': Acme Warehouse gets 'C', Ann Smith, of
    // kind '3', gets 'I'.
    entry->nameKind[0] = kind == '1' || kind == '4' ? 'C' : 'I';
    CopyTextField(entry->Last_Name, sizeof entry->Last_Name, last);
    CopyTextField(entry->First_Name, sizeof entry->First_Name, first);
    CopyTextField(entry->address1, sizeof entry->address1, "1 Main Street");
    CopyTextField(entry->city, sizeof entry->city, "Springfield");
    CopyTextField(entry->owner, sizeof entry->owner, "ANN");
    uint32_t length = kEntryRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kEntryFile, entry.get(), &length, key, 0, Main()), 0);
  }
  void AddNote(const char* id, uint16_t contact, uint16_t type, CalendarDate date, int hour, const char* text) {
    auto note = std::make_unique<NoteRecord>();
    InitNoteRecord(note.get());
    note->entry = MakeEntryKey(id, contact);
    note->noteDateValue = date;
    note->noteTimeValue = ClockTime{hour, 0, 0};
    note->noteType = type;
    CopyTextField(note->owner, sizeof note->owner, "ANN");
    CopyTextField(note->accessOwner, sizeof note->accessOwner, "ANN");
    CopyTextField(note->text, sizeof note->text, text);
    // Only the used part of the text is stored, without its closing zero: "early call" gives
    // kNoteTextOffset + 10 bytes.
    uint32_t length = kNoteTextOffset + static_cast<uint32_t>(std::strlen(note->text));
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kNoteFile, note.get(), &length, key, 0, Main()), 0);
  }
  void AddAppointment(const char* id, uint16_t contact, CalendarDate date, const char* text) {
    AppointmentRecord a;
    InitAppointmentRecord(&a);
    a.entry = MakeEntryKey(id, contact);
    // Start, alarm and end share one date and 9:30, so the appointment has no duration.
    const ClockTime time{9, 30, 0};
    // The record holds its dates twice, as calendar dates and in packed form. Both are filled from
    // the same date so that they agree whichever one a reader uses.
    const StoredDate stored = PackStoredDate(date);
    a.startDateValue = date;
    a.alarmDateValue = date;
    a.endDateValue = date;
    a.startTimeValue = time;
    a.alarmTimeValue = time;
    a.endTimeValue = time;
    a.startDate = stored;
    a.alarmDate = stored;
    a.endDate = stored;
    CopyTextField(a.text, sizeof a.text, text);
    uint32_t length = kAppointmentRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kAppointmentFile, &a, &length, key, 0, Main()), 0);
  }
  void AddTask(const char* id, uint16_t contact, CalendarDate date, const char* text) {
    TaskRecord t;
    InitTaskRecord(&t);
    t.entry = MakeEntryKey(id, contact);
    // As with appointments, the packed dates must match the calendar dates set beside them.
    const StoredDate stored = PackStoredDate(date);
    t.taskDateValue = date;
    t.alarmDateValue = date;
    t.copyDateValue = date;
    t.secondDateValue = date;
    t.taskDate = stored;
    t.alarmDate = stored;
    t.taskDateCopy = stored;
    CopyTextField(t.text, sizeof t.text, text);
    uint32_t length = kTaskRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kTaskFile, &t, &length, key, 0, Main()), 0);
  }
  void AddTextValue(const char* id, uint16_t contact, uint16_t field, const char* name, const char* value) {
    // A value needs two records: the definition that names the field, then the value itself. They
    // are tied together by the same fieldNumber.
    DefinitionRecord d;
    InitDefinitionRecord(&d);
    d.kind = 1;
    d.fieldNumber = field;
    // The high byte holds 3 and the low byte 40, together 808. The 3 is the same one given to
    // InitFieldValueRecord below, so definition and value agree.
    d.valueFormat = static_cast<uint16_t>((3 << 8) | 40);
    d.appliesTo = 7;
    CopyTextField(d.name, sizeof d.name, name);
    uint32_t length = kDefinitionRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kDefinitionFile, &d, &length, key, 0, Main()), 0);
    FieldValueRecord v;
    InitFieldValueRecord(3, &v);
    v.entry = MakeEntryKey(id, contact);
    v.fieldNumber = field;
    CopyTextField(v.textValue, sizeof v.textValue, value);
    // length still holds the definition's size and must be set again for the second insert.
    length = kFieldValueRecordSize;
    ASSERT_EQ(InsertRecord(kFieldValueFile, &v, &length, key, 0, Main()), 0);
  }
  void AddDocument(const char* id, uint16_t contact, const char* title) {
    auto doc = std::make_unique<DocumentRecord>();
    InitDocumentRecord(doc.get());
    doc->entry = MakeEntryKey(id, contact);
    CopyTextField(doc->title, sizeof doc->title, title);
    // Only the head of the record is written, so the document has a title but nothing after the
    // head.
    uint32_t length = kDocumentHeadSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kDocumentFile, doc.get(), &length, key, 0, Main()), 0);
  }

  static ReportEntry Entry(const char* id, uint16_t contact, const char* name) { return {id, contact, name}; }

  // The pages of the PDF as pdftotext reads them.
  std::vector<std::string> PdfPages() const {
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    // Waits without a time limit. The expectation also fails when pdftotext could not be started.
    EXPECT_TRUE(p.waitForFinished(-1));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<std::string> pages;
    // pdftotext ends a page with a form feed, so the split leaves an empty last piece. Blank pages
    // are dropped as well, so an index here counts pages with text.
    for (const QString& page : text.split(QChar('\f')))
      if (!page.trimmed().isEmpty()) pages.push_back(page.toStdString());
    return pages;
  }
  std::string PdfText() const {
    std::string all;
    // Pages are joined with nothing between them.
    for (const std::string& page : PdfPages()) all += page;
    return all;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    // A file that cannot be opened gives an empty string, not a failure.
    s << in.rdbuf();
    return s.str();
  }

  static constexpr DataFileNumber kFiles[] = {kEntryFile,      kNoteFile,     kAppointmentFile, kTaskFile,
                                              kDefinitionFile, kFieldValueFile, kDocumentFile};
  // All bits set grants every right; a test takes one away by clearing bits in a word.
  unsigned rights[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  std::string pdf;

 private:
  QTemporaryDir out_;
  QTemporaryDir registry_;
  const ResourceModule* previousDialogs_ = nullptr;
};

}  // namespace reports_test
