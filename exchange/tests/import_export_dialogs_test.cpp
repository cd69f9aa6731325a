/*
 * Drives the import screens the way a user does, by pressing and typing into real dialogs, and
 * checks what reaches the data files and the stored definitions. The screens run modally, so a
 * test queues handlers with OnDialogs before the blocking call, and where a screen must be used
 * again after a nested one has closed, a timer polls for it. CurrentExchange() carries the file,
 * kind and options between the test and the screens, so it is reset around every test. Mapping
 * lines travel as packed 32-bit values, the same in the list boxes and in a definition's lines,
 * which lets the tests compare the two directly.
 */
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/fields/calendar_dropdown.h"
#include "core/fields/lookup_fields.h"
#include "core/fields/tests/widget_support.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "exchange/exchange_definitions.h"
#include "exchange/exchange_state.h"
#include "exchange/import_export_dialogs.h"
#include "exchange/import_writer.h"
#include "exchange/tests/exchange_fixture.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace exchange_test {
namespace {

// Packs a mapping line as the mapping lists hold it: the target or field number in the high 16
// bits, the target word in the low 16. Line(99, 0x0300) gives 0x00630300, because 99 is 0x63.
constexpr uint32_t Line(int32_t target, uint32_t word = kBuiltInTargetWord) {
  return (static_cast<uint32_t>(target) << 16) | word;
}

// Fixture that starts from an emptied folder and a reset exchange state. Its helpers find list
// lines by their item data rather than by their text, so the tests do not depend on the wording or
// order of the lists.
class ImportExportDialogsTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    if (HasFatalFailure()) return;
    MakeEmpty();
    ResetExchange();
    InstallImportExportDialogs();
    // These numbers are kept outside the fixture, so they are zeroed here; otherwise a definition
    // used by an earlier test could pass for one that this test loaded.
    LastImportDefinition() = LastExportDefinition() = 0;
  }
  void TearDown() override {
    // A test's prompt may capture its local variables by reference, so it must be removed before
    // anything else could call it.
    SetImportValuePrompt(nullptr);
    ResetExchange();
    ExchangeTest::TearDown();
  }
  // Selects the first line whose item data equals the given value. When there is none, the test is
  // marked as failed and the selection stays as it was, so a following button press acts on the
  // old selection.
  static void SelectData(HWND dialog, int list, uint32_t data) {
    const LRESULT count = SendDlgItemMessage(dialog, list, LB_GETCOUNT);
    for (int i = 0; i < count; ++i)
      if (static_cast<uint32_t>(SendDlgItemMessage(dialog, list, LB_GETITEMDATA, i)) == data) {
        SendDlgItemMessage(dialog, list, LB_SETCURSEL, i);
        return;
      }
    ADD_FAILURE() << "no line " << std::hex << data;
  }
  static std::vector<uint32_t> ListData(HWND dialog, int list) {
    std::vector<uint32_t> out;
    const LRESULT count = SendDlgItemMessage(dialog, list, LB_GETCOUNT);
    for (int i = 0; i < count; ++i) out.push_back(static_cast<uint32_t>(SendDlgItemMessage(dialog, list, LB_GETITEMDATA, i)));
    return out;
  }
  // List 102 holds the targets that can still be mapped, and list 107 the lines mapped so far. A
  // target that may be used once moves from the first to the second.
  static bool Offers(HWND dialog, uint32_t data) {
    for (uint32_t d : ListData(dialog, 102))
      if (d == data) return true;
    return false;
  }
  // Reads the last names of the whole entry file in key 0 order, so the expected lists in the
  // tests follow that order and not the order of the rows. The open is paired with a close to
  // leave the file's nesting count unchanged.
  static std::vector<std::string> Names() {
    std::vector<std::string> out;
    EXPECT_EQ(OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 0), 0);
    EntryRecord e;
    uint8_t key[256] = {};
    uint32_t length = kEntryRecordSize;
    int status = GetRecord(rm::kGetFirst, kEntryFile, &e, &length, key, 0, kNoLock, MainFileTable());
    while (status == 0) {
      out.emplace_back(e.Last_Name);
      // The length is passed by address, so it is set back to the full record size before the next
      // read instead of relying on what the last one left there.
      length = kEntryRecordSize;
      status = GetRecord(rm::kGetNext, kEntryFile, &e, &length, key, 0, kNoLock, MainFileTable());
    }
    CloseDataFile(kEntryFile, MainFileTable());
    return out;
  }
};

// A user goes through the import screens: the file (found with its default
// extension), the mapping, a new saved definition, and the value prompt for a row
// without a name.
TEST_F(ImportExportDialogsTest, AnImportRunsThroughItsScreensAndThePrompt) {
  const std::string path = Folder("in") + "/people.csv";
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("\"Acme\",\"Paris\"\r\n\"\",\"Rome\"\r\n");
  file.close();
  std::vector<uint32_t> mapping;
  std::string position;
  OnDialogs({
      [&](HWND dialog) {  // 168
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
        Type(dialog, 103, (Folder("in") + "/people").c_str());
        Press(dialog, IDOK);
      },
      [&](HWND dialog) {  // 169
        EXPECT_EQ(SendDlgItemMessage(dialog, 109, LB_GETCOUNT), 2) << "the first record's fields";
        SelectData(dialog, 102, Line(kTargetCompany));
        Press(dialog, 103);
        EXPECT_FALSE(Offers(dialog, Line(kTargetCompany))) << "a target mapped once leaves the list";
        SelectData(dialog, 102, Line(kTargetCity));
        Press(dialog, 103);
        position = Text(dialog, 106);
        mapping = ListData(dialog, 107);
        Press(dialog, 105);
      },
      [&](HWND dialog) { Press(dialog, 103); },  // 339: New
      [&](HWND dialog) {                        // 340
        Type(dialog, 103, "Cities");
        Press(dialog, IDOK);
      },
      [&](HWND dialog) { Press(dialog, IDCANCEL); },  // 339 closes
      [&](HWND dialog) {                            // 169 again: OK
        (void)dialog;
      },
  });
  // The mapping screen is still up after the definitions screen; OK it once the
  // definitions screen is gone.
  bool pressed = false;
  // The second row has an empty company, the only name that is mapped, so the prompt is asked for
  // that target. Answering 1 accepts the corrected text, and the row comes in as "Fixed".
  SetImportValuePrompt([&](ImportValueRequest& request) {
    EXPECT_EQ(+request.target, kTargetCompany);
    request.text = "Fixed";
    return 1;
  });
  QTimer poll;
  // Presses OK on the mapping screen once the queued handlers have all run and the active window
  // shows the two mapped lines in list 107. The flag keeps later ticks from pressing again while
  // the import goes on.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!pressed && AllDialogsHandled() && modal && modal->isVisible() &&
        SendDlgItemMessage(HWND(modal), 107, LB_GETCOUNT) == 2) {
      pressed = true;
      Press(HWND(modal), IDOK);
    }
  });
  // The command returns only after its screens have closed, so the timer has to be running before
  // the call; its ticks arrive inside the dialogs' own event loops.
  poll.start(20);
  RunImportExportCommand(HWND(), kImportCommand, 0);
  poll.stop();
  EXPECT_TRUE(AllDialogsHandled());
  EXPECT_EQ(mapping, (std::vector<uint32_t>{Line(kTargetCompany), Line(kTargetCity)}));
  EXPECT_NE(position.find('2'), std::string::npos) << position;
  EXPECT_EQ(Names(), (std::vector<std::string>{"Acme", "Fixed"}));
  const std::vector<ExchangeDefinition> saved = ListExchangeDefinitions(kImportDefinitionKind);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, "Cities");
  ExchangeDefinition d;
  ASSERT_EQ(ReadExchangeDefinition(kImportDefinitionKind, saved[0].number, &d), 0);
  // The definition stores the same packed values, in the same order, that list 107 showed when the
  // definitions screen was opened.
  EXPECT_EQ(d.lines, mapping);
}

// Stores a definition of four lines and loads it over a mapping that already has one. The line for
// field 99 does not come back, while the note target is kept twice, so three lines are expected.
TEST_F(ImportExportDialogsTest, ADefinitionReloadsItsOptionsAndTheTargetsStillOffered) {
  ExchangeDefinition d;
  d.name = "Old";
  d.scope = 0;
  d.properCase = true;
  d.lines = {Line(kTargetLastName), Line(99, 0x0300), Line(kTargetNote), Line(kTargetNote)};
  ASSERT_EQ(CreateExchangeDefinition(kImportDefinitionKind, d), 0);
  EXPECT_EQ(+d.number, 1);
  ExchangeDefinition e;
  e.name = "Columns";
  ASSERT_EQ(CreateExchangeDefinition(kExportDefinitionKind, e), 0);
  EXPECT_EQ(+e.number, 1) << "numbering is separate per kind";

  CurrentExchange().fileName = Folder("in") + "/x.csv";
  CurrentExchange().kind = ",";
  std::vector<uint32_t> loaded;
  // Both start at the opposite of what is expected, so the checks at the end fail if the poll
  // never reached the reloaded screen.
  bool proper = false, lastNameOffered = true;
  OnDialogs({
      [&](HWND dialog) {  // 169: a line that is there already is replaced by the load
        SelectData(dialog, 102, Line(kTargetCity));
        Press(dialog, 103);
        Press(dialog, 105);
      },
      [&](HWND dialog) { Press(dialog, IDOK); },  // 339: load the selected (first) definition
  });
  QTimer poll;
  bool done = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // Three lines tell the reloaded mapping from the earlier one, which held the city alone.
    if (!done && AllDialogsHandled() && modal && modal->isVisible() && SendDlgItemMessage(HWND(modal), 107, LB_GETCOUNT) == 3) {
      done = true;
      loaded = ListData(HWND(modal), 107);
      proper = IsDlgButtonChecked(HWND(modal), 110);
      lastNameOffered = Offers(HWND(modal), Line(kTargetLastName));
      EXPECT_TRUE(Offers(HWND(modal), Line(kTargetCity))) << "the removed line's target came back";
      Press(HWND(modal), IDCANCEL);
    }
  });
  poll.start(20);
  EXPECT_EQ(RunImportMappingDialog(HWND()), 0);
  poll.stop();
  EXPECT_EQ(loaded, (std::vector<uint32_t>{Line(kTargetLastName), Line(kTargetNote), Line(kTargetNote)}));
  EXPECT_TRUE(proper);
  EXPECT_FALSE(lastNameOffered);
  // The number is remembered from the load itself; cancelling the mapping screen afterwards does
  // not take it back.
  EXPECT_EQ(LastImportDefinition(), 1);
}

// A definition of scope 1 belongs to the user who created it. For another user the list simply
// leaves it out, while read, save, rename and delete by number return kDefinitionRefused.
TEST_F(ImportExportDialogsTest, AnotherUsersPersonalDefinitionIsRefusedByEveryOperation) {
  ExchangeDefinition d;
  d.name = "Mine";
  d.scope = 1;
  d.lines = {Line(kTargetLastName)};
  ASSERT_EQ(CreateExchangeDefinition(kImportDefinitionKind, d), 0);
  ASSERT_EQ(RenameExchangeDefinition(kImportDefinitionKind, d.number, "Renamed", 1), 0);
  ExchangeDefinition read;
  ASSERT_EQ(ReadExchangeDefinition(kImportDefinitionKind, d.number, &read), 0);
  EXPECT_EQ(read.name, "Renamed");
  EXPECT_EQ(read.lines, d.lines) << "renaming keeps the contents";

  // Changes the current user in place. The definition d still carries the number it was given on
  // creation, so the calls below address the existing record and are refused for its owner's sake,
  // not for a missing number.
  std::strcpy(CurrentUserId, "CAROL");
  EXPECT_TRUE(ListExchangeDefinitions(kImportDefinitionKind).empty());
  EXPECT_EQ(ReadExchangeDefinition(kImportDefinitionKind, d.number, &read), kDefinitionRefused);
  EXPECT_EQ(SaveExchangeDefinition(kImportDefinitionKind, d), kDefinitionRefused);
  EXPECT_EQ(RenameExchangeDefinition(kImportDefinitionKind, d.number, "Taken", 0), kDefinitionRefused);
  EXPECT_EQ(DeleteExchangeDefinition(kImportDefinitionKind, d.number), kDefinitionRefused);
  // Back as the owner, the delete succeeds, which also shows that the refused calls left the
  // definition in place.
  std::strcpy(CurrentUserId, "MASTER");
  EXPECT_EQ(DeleteExchangeDefinition(kImportDefinitionKind, d.number), 0);
}

// Entry mode 2 brings rows in as contacts of an existing entry, so a city alone is not enough. OK
// then shows message 1304 and leaves the screen open, which is why the handler has to cancel it.
TEST_F(ImportExportDialogsTest, TheMappingNeedsTheTargetsOfItsEntryMode) {
  CurrentExchange().fileName = Folder("in") + "/x.csv";
  CurrentExchange().kind = ",";
  CurrentExchange().entryMode = 2;
  OnDialogs({[&](HWND dialog) {
    SelectData(dialog, 102, Line(kTargetCity));
    Press(dialog, 103);
    boxes_.clear();
    Press(dialog, IDOK);
    EXPECT_EQ(boxes_.size(), 1u);
    // A failed EXPECT does not stop the handler, so the first box is read only when there is one.
    if (!boxes_.empty()) EXPECT_EQ(boxes_[0].text, GetText(1304));
    Press(dialog, IDCANCEL);
  }});
  EXPECT_EQ(RunImportMappingDialog(HWND()), 0);
  EXPECT_TRUE(AllDialogsHandled());
}

// The request decides which control takes the value: the date field is typed into control 103,
// while for a last name that control is disabled and control 107 takes the text.
TEST_F(ImportExportDialogsTest, TheValuePromptCorrectsATextOrADateOrSkipsTheRow) {
  ImportValueRequest text;
  text.target = kTargetLastName;
  ImportValueRequest date;
  date.fieldNumber = 4;
  date.typeWord = 0x0100;
  ImportValueRequest skipped;
  skipped.target = kTargetId;
  skipped.text = "bad";
  OnDialogs({[&](HWND dialog) {
    char typed[kDateTextSize] = {};
    // The date is written by the program's own formatter, so the typed text has the form the field
    // expects.
    FormatDateText(typed, 2024, 3, 5, 0);
    Type(dialog, 103, typed);
    Press(dialog, IDOK);
    // If OK refused the date, the dialog would stay up and the call below would never return.
    // Cancelling turns that into a failed check on the result.
    if (dialog.widget() && dialog.widget()->isVisible()) Press(dialog, IDCANCEL);
  }});
  EXPECT_EQ(RunImportValuePrompt(date), 1);
  EXPECT_EQ(+date.date.month, 3);
  EXPECT_EQ(+date.date.day, 5);
  OnDialogs({[&](HWND dialog) {
    boxes_.clear();
    Press(dialog, IDOK);  // an empty text is refused
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 103)));
    Type(dialog, 107, "Smith");
    Press(dialog, IDOK);
  }});
  EXPECT_EQ(RunImportValuePrompt(text), 1);
  EXPECT_EQ(text.text, "Smith");
  // Button 108 skips the row: the result is kImportRejected and the text that was offered, "bad",
  // is cleared.
  OnDialogs({[&](HWND dialog) { Press(dialog, 108); }});
  EXPECT_EQ(RunImportValuePrompt(skipped), kImportRejected);
  EXPECT_EQ(skipped.text, "");
  EXPECT_TRUE(AllDialogsHandled());
}

// The date of a user-defined field is chosen from the calendar that the field's
// drop-down button opens.
TEST_F(ImportExportDialogsTest, TheValuePromptsDateFieldOpensItsCalendar) {
  ImportValueRequest date;
  date.fieldNumber = 4;
  date.typeWord = 0x0100;
  // The request starts with 5 March 2024, a date the calendar does not open on, so the result can
  // be told apart from an untouched value.
  date.date = CalendarDate{2024, 3, 5};
  bool opened = false;
  OnDialogs({[&](HWND dialog) {
    const HWND field = GetDlgItem(dialog, 103);
    EXPECT_TRUE(ShowActive(dialog.widget()));
    // The focus goes to OK first so that moving it to the field is a real change even if the field
    // had it already. The drop-down button is looked for only after that change has been
    // processed.
    SetFocus(GetDlgItem(dialog, IDOK));
    RunQueue();
    SetFocus(field);
    RunQueue();
    const HWND button = GetDlgItem(dialog, kDropDownButtonId);
    EXPECT_TRUE(IsLookupButtonOf(field, button)) << "the field has its button once it has the focus";
    if (button.widget()) Press(dialog, kDropDownButtonId);
    const HWND calendar = GetCalendarWindow();
    // Noted here and checked after the prompt has returned, so the handler still goes on to close
    // the dialog when no calendar appeared.
    opened = static_cast<bool>(calendar.widget());
    if (opened) {
      QWidget* grid = GetDlgItem(calendar, kCalendarGrid).widget();
      // The offscreen platform activates no window by itself.
      EXPECT_TRUE(ShowActive(calendar.widget()));
      // The keys go to the day grid: Home moves to the first of the month and Return takes that
      // day. The leading :: picks the key-sending function over the one that presses a dialog's
      // button.
      grid->setFocus();
      ::Press(Qt::Key_Home, Qt::NoModifier, {}, grid);
      ::Press(Qt::Key_Return, Qt::NoModifier, {}, grid);
    }
    Press(dialog, IDOK);
    if (dialog.widget() && dialog.widget()->isVisible()) Press(dialog, IDCANCEL);
  }});
  EXPECT_EQ(RunImportValuePrompt(date), 1);
  // Closes a calendar that may still be open if the selection did not go through, so it does not
  // stay behind for the next test.
  CloseCalendarDropDown();
  EXPECT_TRUE(opened);
  // The calendar opens on today; Home is the month's first day.
  const CalendarDate today = GetTodayDate();
  EXPECT_EQ(+date.date.year, +today.year);
  EXPECT_EQ(+date.date.month, +today.month);
  EXPECT_EQ(+date.date.day, 1);
  EXPECT_TRUE(AllDialogsHandled());
}

}  // namespace
}  // namespace exchange_test
