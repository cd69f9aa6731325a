// The phone dialer on a folder of its own: the call note's layout, the notes
// each call note mode writes, the call results and their rights, and whole calls
// through the dialer window with a modem on a pseudo-terminal.

#include "framework/entry_row_head.h"
#include "telephony/phone_dialer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <fstream>
#include <sstream>
#include "printing/print_job.h"
#include "printing/print_dialogs.h"
#include "printing/printer_device.h"
#include "framework/list_host.h"
#include "platform/ui/screen_layout.h"
#include "platform/ui/dialog_runtime.h"
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/tool_windows.h"
#include "data/field_definitions.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/tests/records_fixture.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "core/registry_access.h"
#include "platform/registry/registry.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_messages.h"
#include "telephony/activity_timer.h"
#include "telephony/call_list.h"
#include "telephony/caller_id.h"
#include "telephony/call_list_window.h"
#include "platform/ui/common_controls.h"
#include "telephony/caller_id_library.h"
#include <QLibrary>
#include "telephony/caller_id_window.h"
#include "telephony/elapsed_clock.h"
#include "core/main_frame_seams.h"
#include "core/main_timer_tick.h"
#include "framework/data_window_operations.h"
#include "platform/ui/frames.h"
#include "addressbook/list/entry_reads.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "telephony/call_log.h"
#include "telephony/dialable_forms.h"
#include "telephony/modem_dialer.h"
#include "telephony/telephony_providers.h"
#include "telephony/tapi_provider.h"
#include "data/user_file_record.h"
#include "telephony/tests/modem_peer.h"

namespace {

LRESULT BookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

// Sets up a folder with the program texts, the dialogs, the user ANN and two entries: ACME with
// two telephones and BETA with none. Message boxes are answered by a sink that records their
// texts, and rights come from a table the tests can change. The later fixtures build on it.
class DialerFolderTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    if (HasFatalFailure()) return;
    // The text store is closed while its strings are written and opened afterwards, so that it
    // reads the new ones.
    CloseTextStore();
    WriteProgramStrings([](ResourceModuleWriter& strings) {
      const std::pair<int, const char*> texts[] = {
          {31, "\r\n"},           {380, "The note is full."}, {628, "&Dial"},          {629, "Call with "},
          {630, "Number: "},      {631, "Subject: "},        {632, "Result: "},       {633, "Not dialled"},
          {634, "Pick up."},      {640, "Phone Dialer"},     {645, "Duration: "},     {646, "%u%s%02u%s%02u"},
          {943, "Delete?"},       {1626, "Dial %s"},         {1627, "Dialling %s"},   {1628, "Busy"},
          {1629, "No answer"},    {1630, "Call notes:"},     {1631, "Idle"},          {1632, "No entry?"},
          {1633, "(no entry)"},   {1650, "Left message"},    {2346, "Dial %s (%s)"},  {2347, "Dialling %s (%s)"},
          {2405, " (%s)"},        {4040, "Call %u%s%02u%s%02u"}, {4041, "Call %u%s%02u"}, {5916, "&Pause"},
          {5917, "&Resume"},      {5918, "&Restart"},        {5919, "&Time Call"},    {5943, "<Edit list...>"},
          {647, "Totals"},        {653, "All calls"},        {654, "Durations"},      {655, "Shortest"},
          {656, "Longest"},       {657, "Total"},            {658, "Average"},        {659, "Both kinds"},
          {1635, "Caller's number: "}, {2623, "Not dialled"}, {2624, "Dialled"},    {6038, "Duration of call:"},
          {402, "UNL-"},          {1662, "Private number"},  {1663, "(none)"},        {1664, "Unlisted caller"},
          {1670, "Incoming call"}, {1666, "Ringing"},     {1667, "Connected"},     {1669, "Ended"},
          {7641, "Serial Ports"}, {7642, "No modem device is chosen."},
          {7643, "The modem device %s could not be opened: %s."},
      };
      for (const auto& [number, text] : texts) strings.AddString(number, text);
    });
    if (HasFatalFailure()) return;
    ASSERT_EQ(OpenTextStore(), 0);
    std::string error;
    dialogs_ = ResourceModule::Load(std::string(CRV_PROGRAM_DIR) + "/KVRES32.res", &error);
    ASSERT_TRUE(dialogs_) << error;
    previousDialogs_ = SetDialogResourceModule(dialogs_.get());
    savedUser_ = CurrentUserId;
    CopyTextField(CurrentUserId, sizeof CurrentUserId, "ANN");
    // The table is read again at each question, so a test can take a right away midway. The mask
    // keeps the index within the eight words.
    GetFrameworkSeams().rightsWord = [this](int word) { return rights[word & 7]; };
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes.push_back(request.text);
      // The low four bits of the style hold the set of buttons. Questions with Yes and No are
      // answered No, everything else OK.
      const UINT type = request.style & 0xF;
      return type == MB_YESNO || type == MB_YESNOCANCEL ? IDNO : IDOK;
    });
    ASSERT_EQ(Open(kEntryFile), 0);
    InsertEntry("ACME", "Acme", {{"555-1234", "Work"}, {"BUY-CALL", "Sales"}});
    InsertEntry("BETA", "Beta", {});
    // The entry file is left closed and the note file open. A test that works on entries directly
    // opens the file itself and closes it again.
    CloseDataFile(kEntryFile, Main());
    ASSERT_EQ(Open(kNoteFile), 0);
  }
  void TearDown() override {
    // The dialer goes first, while the note file and the settings sources it works with are still
    // there.
    ClosePhoneDialer();
    CloseDataFile(kNoteFile, Main());
    // Deleting the top widget takes the book and its list with it. In a test that made no book the
    // pointer is null and nothing happens.
    delete top_;
    ClearWindowTable();
    ResetItemList();
    SetMessageBoxAnswerSink(previousSink_);
    // The rights function and the settings sources capture test objects, so they are taken out
    // before those objects go.
    GetFrameworkSeams().rightsWord = nullptr;
    SetDialerSettingsSource(nullptr);
    SetDialingRulesSource(nullptr);
    SetDialogResourceModule(previousDialogs_);
    CopyTextField(CurrentUserId, sizeof CurrentUserId, savedUser_.c_str());
    RecordsTest::TearDown();
  }

  struct Phone {
    const char* number;
    const char* label;
  };
  // Contact 0 makes a company's record, any other number a person of that entry. For a person the
  // name given becomes the last name and the first name is Ann, which the lists show as "Acme,
  // Ann".
  void InsertEntry(const char* id, const char* name, std::vector<Phone> phones, std::uint16_t contact = 0) {
    static EntryRecord entry;
    InitEntryRecord(&entry);
    entry.key = MakeEntryKey(id, contact);
    entry.RecType[0] = contact ? '3' : '1';
    entry.RecType[1] = contact ? '1' : '\0';
    CopyTextField(entry.nameKind, sizeof entry.nameKind, "C");
    CopyTextField(entry.Last_Name, sizeof entry.Last_Name, name);
    if (contact) {
      // A person: "Last, First".
      entry.nameKind[0] = 'I';
      CopyTextField(entry.First_Name, sizeof entry.First_Name, "Ann");
    }
    CopyTextField(entry.owner, sizeof entry.owner, "ANN");
    for (std::size_t i = 0; i < phones.size(); ++i) {
      CopyTextField(entry.phones[i].number, sizeof entry.phones[i].number, phones[i].number);
      CopyTextField(entry.phones[i].extension, sizeof entry.phones[i].extension, phones[i].label);
    }
    uint32_t length = kEntryRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kEntryFile, &entry, &length, key, 0, Main()), 0);
  }

  struct StoredNote {
    std::string entry;
    std::uint16_t contact;
    std::uint16_t type;
    std::string text;
  };
  // Steps through the whole note file. Tests that look at notes[0] or back() count on later notes
  // coming after the earlier ones.
  std::vector<StoredNote> Notes() {
    std::vector<StoredNote> notes;
    static NoteRecord note;
    std::uint32_t length = sizeof note;
    for (int status = StepFirstRecord(kNoteFile, &note, &length, Main()); status == 0;
         length = sizeof note, status = StepNextRecord(kNoteFile, &note, &length, Main()))
      notes.push_back({std::string(note.entry.IDentification, strnlen(note.entry.IDentification, 24)),
                       std::uint16_t{note.entry.Contact_Number}, std::uint16_t{note.noteType},
                       std::string(note.text, strnlen(note.text, sizeof note.text))});
    return notes;
  }

  // A stand-in Address Book whose list holds ACME and BETA, ACME current.
  void MakeBook() {
    ASSERT_TRUE(RegisterListWindowClasses());
    WNDCLASS book;
    book.lpszClassName = "TestDialerBook";
    book.lpfnWndProc = &BookProc;
    RegisterClass(book);
    top_ = new QWidget;
    top_->resize(700, 400);
    book_ = CreateWindowEx(0, "TestDialerBook", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, HWND(top_), 1);
    ResetItemList();
    for (const char* id : {"ACME", "BETA"}) {
      // A row is 32 zeroed bytes with the entry id, the kind '1' and the history 5. The zeros
      // leave the call-result mark empty, and KindsAndHistories reads such a row as "15".
      char* data = static_cast<char*>(AllocateMemory(32));
      std::memset(data, 0, 32);
      SetRowEntryId(data, id);
      data[kRowKindOffset] = '1';
      data[kRowHistoryOffset] = 5;
      AppendItem(id, data);
    }
    // The list window takes over the items appended above, with the first, ACME, as its current
    // one. The shared item list is then reset, while Marks still finds the rows through the
    // window's own data.
    ListWindowCreation creation;
    creation.columnCount = 1;
    creation.firstCurrent = GetFirstItem();
    CreateListWindow(book_, creation);
    ResetItemList();
    // The dialer and the timer are given no entry by the tests. They find it through these
    // registrations, so a book that is not entered here would leave them without a current entry.
    SetCurrentEntryView(book_);
    SetMainListView(book_);
    SetWindowTableSlot(kKindAddressBook, book_);
  }
  // The call-result marks of the book's rows, in order.
  std::vector<std::uint16_t> Marks() {
    std::vector<std::uint16_t> marks;
    // The rows belong to the list window, the book's first child, so they are read from that
    // window's data and not from the shared item list.
    ListWindowData* data = GetListWindowData(GetFirstChildWindow(book_));
    ItemNode* node = data ? data->list.head : nullptr;
    while (node && node->previous) node = node->previous;
    for (; node; node = node->next) marks.push_back(RowCallResult(node->data));
    return marks;
  }
  // Each of the book's rows' kind character and history byte, which the marks
  // must leave alone.
  std::string KindsAndHistories() {
    std::string heads;
    ListWindowData* data = GetListWindowData(GetFirstChildWindow(book_));
    ItemNode* node = data ? data->list.head : nullptr;
    while (node && node->previous) node = node->previous;
    for (; node; node = node->next) {
      const auto* row = static_cast<const char*>(node->data);
      heads += row[kRowKindOffset];
      // The history byte is a small number; adding '0' makes it a readable digit, so 5 becomes
      // "5".
      heads += static_cast<char>('0' + row[kRowHistoryOffset]);
    }
    return heads;
  }

  // Works the next modal dialog other than the dialer once it is up.
  static void AnswerNextDialog(std::function<void(HWND)> answer) {
    // Call this just before the step that opens the dialog. That step blocks in the dialog's own
    // event loop, and the zero timer fires inside that loop, where the answer can press buttons.
    // If no dialog is up when the timer fires, the test fails instead of hanging on an answer that
    // never came.
    QTimer::singleShot(0, [answer] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = dynamic_cast<DialogWindow*>(w);
        // A dialog that has already ended can still be among the widgets, and the dialer itself is
        // a dialog too; neither is the one to answer.
        if (d && d->isVisible() && !d->isEnded() && HWND(w) != PhoneDialer) {
          answer(HWND(w));
          return;
        }
      }
      ADD_FAILURE() << "no dialog came up";
    });
  }
  // The command goes straight to the window procedure, so the handler has run when this returns,
  // with any modal dialog it opened. A disabled button does not stop it, which lets a test check
  // that the operation itself refuses.
  static void Press(HWND window, int id) { SendMessage(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // The user's settings in a folder of the test's, under the program's key.
  void UseRegistryFolder(const QString& folder) {
    SetRegistryFolder(folder);
    CloseTextStore();
    WriteProgramResources([](ResourceModuleWriter& resources) {
      const char* keyNames[] = {"Software", "Corvantix Technologies", "Corvantix", "Machine"};
      // The program's registry key is put together from the texts 1000 to 1003. They are written
      // anew here, and names read earlier are forgotten below, so that settings land under the
      // test's folder.
      for (int i = 0; i < 4; ++i) resources.AddString(1000 + i, keyNames[i]);
    });
    ASSERT_EQ(OpenTextStore(), 0);
    ForgetRegistryKeyNames();
  }

  unsigned rights[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  std::vector<std::string> boxes;
  QWidget* top_ = nullptr;
  HWND book_;

 private:
  std::unique_ptr<ResourceModule> dialogs_;
  const ResourceModule* previousDialogs_ = nullptr;
  std::string savedUser_;
  MessageBoxAnswerSink previousSink_;
};

TEST_F(DialerFolderTest, TheCallNoteTellsWhoWasCalledTheSubjectTheDurationAndTheResult) {
  CallNoteParts full;
  full.notes = "Wants a quote";
  full.entryName = "Acme";
  full.number = "604 555-1234";
  full.label = "Work";
  full.subject = "Order";
  full.timed = true;
  // 3725 seconds are one hour, two minutes and five seconds, written as 1:02:05.
  full.seconds = 3725;
  full.resultText = "No answer";
  EXPECT_EQ(CallNoteText(full),
            "Wants a quote\r\nCall with Acme\r\nNumber: 604 555-1234 (Work)\r\nSubject: Order\r\n"
            "\r\nDuration: 1:02:05\r\nResult: No answer");
  // Without a subject, timing or result those lines are left out, and so is the empty line before
  // the duration. Notes that already end in a line break get no second one.
  CallNoteParts bare;
  bare.notes = "Ends with a break\r\n";
  bare.entryName = "Acme";
  bare.number = "Not dialled";
  EXPECT_EQ(CallNoteText(bare), "Ends with a break\r\nCall with Acme\r\nNumber: Not dialled\r\n");
}

TEST_F(DialerFolderTest, TheCallNoteModeDecidesWhereTheNoteGoes) {
  struct Case {
    int mode;
    bool mayAdd;
    std::uint16_t contact;
    std::vector<std::string> owners;
  };
  // Mode 1 writes to the entry, mode 2 to the user's own, mode 3 to both and mode 0 nowhere.
  // Lacking the right to add takes away only the entry's note: mode 3 then still writes ANN's.
  const std::vector<Case> cases = {
      {0, true, 0, {}},           {1, false, 0, {}},          {1, true, 0, {"ACME"}},        {2, true, 0, {"ANN"}},
      {3, true, 0, {"ACME", "ANN"}}, {3, false, 0, {"ANN"}},
      {1, true, 7, {"ACME"}},  // a contact that is gone leaves the note with its company
  };
  ASSERT_EQ(Open(kEntryFile), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The cases share one note file, so only the notes past this count belong to the current case.
    const std::size_t before = Notes().size();
    WriteCallNotes(c.mode, c.mayAdd, "ACME", c.contact, "Call with Acme");
    const std::vector<StoredNote> notes = Notes();
    ASSERT_EQ(notes.size(), before + c.owners.size());
    std::vector<std::string> owners;
    for (std::size_t i = before; i < notes.size(); ++i) {
      owners.push_back(notes[i].entry);
      EXPECT_EQ(notes[i].type, 2);
      // This holds for the case with contact 7 as well: no such contact is stored, so the note is
      // put on contact 0, the company.
      EXPECT_EQ(notes[i].contact, 0);
      EXPECT_EQ(notes[i].text, "Call with Acme");
    }
    std::sort(owners.begin(), owners.end());
    EXPECT_EQ(owners, c.owners);
  }
  CloseDataFile(kEntryFile, Main());
}

TEST_F(DialerFolderTest, ResultsAreTheFixedOnesAndTheTablesValues) {
  // Adding a value answers its number, or 0 when it could not be stored, so the number is checked
  // before it is used.
  const std::uint16_t callBack = AddTableValueRecord(kCallResultTable, "Call back");
  ASSERT_NE(callBack, 0);
  EXPECT_EQ(CallResultText(kResultBusy), "Busy");
  EXPECT_EQ(CallResultText(kResultNoAnswer), "No answer");
  EXPECT_EQ(CallResultText(kResultLeftMessage), "Left message");
  EXPECT_EQ(CallResultText(callBack), "Call back");
  // A number that is in neither the fixed results nor the table gives an empty text, as 0, no
  // result, does.
  EXPECT_EQ(CallResultText(callBack + 1), "");
  EXPECT_EQ(CallResultText(0), "");
}

TEST_F(DialerFolderTest, AddingAndDeletingResultsNeedsTheDefinitionsRights) {
  const std::uint16_t callBack = AddTableValueRecord(kCallResultTable, "Call back");
  ASSERT_NE(callBack, 0);
  // Word 2 holds the rights on definitions.
  rights[2] = 0x1;  // may see definitions, not add or delete them
  bool addEnabled = true, deleteEnabled = true;
  AnswerNextDialog([&](HWND dialog) {
    addEnabled = IsWindowEnabled(GetDlgItem(dialog, kResultAddButton));
    deleteEnabled = IsWindowEnabled(GetDlgItem(dialog, kResultDeleteButton));
    // The button is refused in the operation too, not only shown disabled.
    SendDlgItemMessage(dialog, kResultList, LB_SETCURSEL, 3);
    Press(dialog, kResultDeleteButton);
    Press(dialog, IDCANCEL);
  });
  // Cancel answers 0, which is no result's number.
  EXPECT_EQ(ChooseCallResult(HWND()), 0);
  EXPECT_FALSE(addEnabled);
  EXPECT_FALSE(deleteEnabled);
  EXPECT_EQ(CallResultText(callBack), "Call back");

  rights[2] = 0xF;
  AnswerNextDialog([&](HWND dialog) {
    addEnabled = IsWindowEnabled(GetDlgItem(dialog, kResultAddButton));
    SendDlgItemMessage(dialog, kResultList, LB_SETCURSEL, 3);
    Press(dialog, kResultDeleteButton);
    Press(dialog, IDOK);
  });
  EXPECT_EQ(ChooseCallResult(HWND()), kResultLeftMessage) << "the line before the deleted one is chosen";
  EXPECT_TRUE(addEnabled);
  EXPECT_EQ(CallResultText(callBack), "") << "deleted";
}

// "COM1" silently meant /dev/ttyS0, which was written to on a machine with such a
// port: the device is the one the user chose on the Dialing page, else the one an
// older setting named for the port, else none.
TEST_F(DialerFolderTest, TheModemDeviceIsOnlyOneTheUserNamed) {
  QTemporaryDir registry;
  ASSERT_TRUE(registry.isValid());
  UseRegistryFolder(registry.path());
  if (HasFatalFailure()) return;
  // With nothing chosen and nothing stored no code leads to a device, so none is guessed from the
  // port's number.
  for (int code : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(ModemDeviceFile(code), "") << code;
  ASSERT_TRUE(WriteRegistryString(kUserScope, GetText(7641), "COM3", "/dev/ttyUSB3"));
  EXPECT_EQ(ModemDeviceFile(4), "/dev/ttyUSB3") << "an older setting's COM3";
  EXPECT_EQ(ModemDeviceFile(0), "");
  // The blanks around the path are taken off before it is stored.
  ASSERT_TRUE(SetChosenModemDevice("  /dev/ttyACM0 "));
  EXPECT_EQ(ChosenModemDevice(), "/dev/ttyACM0");
  // A chosen device goes before an older setting, for code 4 as well, where COM3 is still stored.
  // Code 3 is left out because it means dialling by hand.
  for (int code : {0, 1, 4, 5}) EXPECT_EQ(ModemDeviceFile(code), "/dev/ttyACM0") << code;
  EXPECT_EQ(ModemDeviceFile(3), "") << "dialled by hand";
  // An empty choice takes the chosen device away, and the older COM3 setting counts again.
  ASSERT_TRUE(SetChosenModemDevice(""));
  EXPECT_EQ(ModemDeviceFile(4), "/dev/ttyUSB3");
  SetRegistryFolder(QString());
  ForgetRegistryKeyNames();
}

// A device that cannot serve as the modem says which and why, and nothing is
// written to it; with none chosen the user is told to choose one.
TEST_F(DialerFolderTest, TheModemDeviceThatCannotBeUsedIsNamed) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  SetRegistryFolder(folder.filePath("registry"));
  const std::string plain = folder.filePath("plain-file").toStdString();
  { std::ofstream(plain) << ""; }
  ModemSettings modem;
  modem.portCode = 0;
  // An initialisation string is set so that a device opened by mistake would receive something,
  // which the size check at the end would show.
  modem.initString1 = "ATZ";
  SetModemSettingsSource([&modem] { return std::optional<ModemSettings>(modem); });
  CurrentTelephonyProvider = kModemProvider;
  const struct {
    std::string device;
    std::string said;
  } cases[] = {
      {"", "No modem device is chosen."},
      {folder.filePath("no-such-modem").toStdString(), "The modem device " + folder.filePath("no-such-modem").toStdString() + " could not be opened: "},
      {plain, "The modem device " + plain + " could not be opened: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    SetModemDeviceFile(0, c.device);
    boxes.clear();
    // The message box sink answers OK to this box, which leaves the dialling to the user and
    // counts as success.
    EXPECT_EQ(ModemDialNumber(1, "555-1234"), 0) << "OK: the user dials by hand";
    ASSERT_EQ(boxes.size(), 1u);
    // rfind from position 0 finds the text only at the very start. The reason after the colon
    // comes from the system and is not compared.
    EXPECT_EQ(boxes[0].rfind(c.said, 0), 0u) << boxes[0];
    EXPECT_FALSE(ModemPortIsOpen());
  }
  EXPECT_EQ(std::filesystem::file_size(plain), 0u) << "nothing written to a file that is no terminal";
  SetModemDeviceFile(0, "");
  SetModemSettingsSource(nullptr);
  CurrentTelephonyProvider = 0;
  SetRegistryFolder(QString());
}

class DialerCallTest : public DialerFolderTest {
 protected:
  void SetUp() override {
    DialerFolderTest::SetUp();
    if (HasFatalFailure()) return;
    const QString socat = QStandardPaths::findExecutable("socat");
    if (socat.isEmpty()) GTEST_SKIP() << "socat is not installed";
    ASSERT_TRUE(dir_.isValid());
    modemPath_ = dir_.filePath("modem").toStdString();
    peerPath_ = dir_.filePath("peer").toStdString();
    ASSERT_TRUE(StartSocatPair(socat_, socat, modemPath_, peerPath_));
    peer_ = std::make_unique<ModemPeer>(peerPath_);
    ASSERT_TRUE(peer_->ok());
    modem_.portCode = 0;
    SetModemDeviceFile(0, modemPath_);
    SetModemSettingsSource([this] { return std::optional<ModemSettings>(modem_); });
    for (auto& provider : TelephonyProviderTable) provider = TelephonyProvider{};
    InstallTelephonyProviders();
    CurrentTelephonyProvider = kModemProvider;
    SetDialingRulesSource([] {
      DialingRules rules;
      // With 604 as the area code, "555-1234" also gets the form "604 555-1234", and that one is
      // proposed.
      rules.areaCode = "604";
      return rules;
    });
    SetDialerSettingsSource([this] { return settings; });
    settings.modemPortCode = 0;
    // Mode 3 writes two notes for a call, one on the entry and one for ANN, which is why the tests
    // count in twos.
    settings.callNoteMode = 3;
    MakeBook();
  }
  void TearDown() override {
    // The dialer is closed while its port, peer and settings still exist; the port, the peer and
    // socat follow in that order, and the base takes down the rest.
    ClosePhoneDialer();
    CloseModemPort(0);
    peer_.reset();
    if (socat_.state() != QProcess::NotRunning) {
      socat_.terminate();
      socat_.waitForFinished(2000);
    }
    SetModemSettingsSource(nullptr);
    SetModemDeviceFile(0, "");
    CurrentTelephonyProvider = 0;
    DialerFolderTest::TearDown();
  }

  DialerSettings settings;
  QTemporaryDir dir_;
  QProcess socat_;
  std::string modemPath_, peerPath_;
  std::unique_ptr<ModemPeer> peer_;
  ModemSettings modem_;
};

TEST_F(DialerCallTest, ADialledCallIsTimedNotedAndMarkedWithItsResult) {
  // In this mode the dialer stays open after a call, so that the user can go on to the next entry
  // of the list.
  const HWND dialer = ShowPhoneDialer(HWND(), kDialerWalksList, false);
  ASSERT_TRUE(dialer);
  EXPECT_TRUE(IsPhoneDialerOpen());
  EXPECT_EQ(GetDlgItemText(dialer, kDialerEntryNameField), "Acme");
  EXPECT_EQ(GetDlgItemText(dialer, kDialerFirstPhone), "&1 555-1234");
  EXPECT_EQ(GetDlgItemText(dialer, kDialerFirstLabel), "Work");
  EXPECT_EQ(GetDlgItemText(dialer, kDialerNumberField), "604 555-1234") << "the area code's form is chosen";

  // The progress dialog comes up while the number is dialled; its OK says that the other side
  // answered. The answer has to be set up before the button is pressed, because the press returns
  // only after the dialog has closed.
  AnswerNextDialog([](HWND progress) { Press(progress, IDOK); });  // connected
  Press(dialer, kDialerDialButton);
  EXPECT_NE(peer_->TextOnceQuiet().find("ATDT604 555-1234\r"), std::string::npos) << peer_->Text();
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialer, kDialerNoteField))) << "in a call the note is written";
  // The telephone buttons are locked during a call, so the number being timed cannot change under
  // it.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialer, kDialerFirstPhone)));
  SetDlgItemText(dialer, kDialerNoteField, "Wants a quote");

  AnswerNextDialog([](HWND results) {
    // The second fixed result is "No answer", which the note, the last-result field and the row's
    // mark must show below.
    SendDlgItemMessage(results, kResultList, LB_SETCURSEL, 1);  // the second fixed result
    Press(results, IDOK);
  });
  Press(dialer, kDialerEndWithResultButton);
  EXPECT_TRUE(IsPhoneDialerOpen()) << "walking the list, the dialer stays";
  EXPECT_EQ(GetDlgItemText(dialer, kDialerLastResultField), "No answer");

  std::vector<StoredNote> notes = Notes();
  ASSERT_EQ(notes.size(), 2u) << "on the entry and the user's own";
  for (const StoredNote& note : notes) {
    EXPECT_EQ(note.type, 2);
    // The comparison stops after the first digit of the duration, since the seconds depend on how
    // long the test took. No subject was given, so the empty line follows the number directly.
    EXPECT_EQ(note.text.rfind("Wants a quote\r\nCall with Acme\r\nNumber: 604 555-1234 (Work)\r\n\r\nDuration: 0", 0), 0u)
        << note.text;
    EXPECT_NE(note.text.find("\r\nResult: No answer"), std::string::npos) << note.text;
  }
  EXPECT_EQ((std::vector<std::string>{notes[0].entry, notes[1].entry}), (std::vector<std::string>{"ACME", "ANN"}));
  // Only ACME, the entry that was called, gets a mark; BETA's row stays at 0.
  EXPECT_EQ(Marks(), (std::vector<std::uint16_t>{kResultNoAnswer, 0}));
  EXPECT_EQ(KindsAndHistories(), "1515") << "a mark written over the row's kind and history";

  Press(dialer, kDialerCloseButton);
  EXPECT_FALSE(IsPhoneDialerOpen());
  EXPECT_FALSE(PhoneDialer);
  EXPECT_EQ(Marks(), (std::vector<std::uint16_t>{0, 0})) << "closing takes the marks off";
  EXPECT_EQ(KindsAndHistories(), "1515") << "taking the marks off cleared the rows' kind and history";
}

TEST_F(DialerCallTest, ACallTimedWithoutDiallingWritesOnlyThePersonalNoteInModeTwo) {
  settings.callNoteMode = 2;
  const HWND dialer = ShowPhoneDialer(HWND(), kDialerSingleCall, false);
  ASSERT_TRUE(dialer);
  // The dialer opened without dialling is already timing a call, and the program text for a call
  // not dialled stands in the number field.
  EXPECT_EQ(GetDlgItemText(dialer, kDialerNumberField), "Not dialled");
  Press(dialer, kDialerEndCallButton);
  EXPECT_FALSE(IsPhoneDialerOpen()) << "a single call closes the dialer when it ends";
  EXPECT_EQ(peer_->Text(), "") << "nothing was dialled";
  const std::vector<StoredNote> notes = Notes();
  // Mode 2 leaves the entry without a note, so ANN's is the only one.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].entry, "ANN");
  EXPECT_EQ(notes[0].text.rfind("Call with Acme\r\nNumber: Not dialled\r\n\r\nDuration: ", 0), 0u) << notes[0].text;
}

// A result the user added to the table ("Reached") is numbered from 1, and the
// chooser's answer 2 read as Cancel: the call went on and no note was written.
TEST_F(DialerCallTest, AResultTheUserAddedEndsTheCallAndWritesItsNote) {
  std::vector<std::pair<std::uint16_t, std::string>> added;
  // Three values are added so that one of them gets the number 2, which is also the value of
  // IDCANCEL.
  for (const char* name : {"Call back", "Reached", "Ordered"})
    added.emplace_back(AddTableValueRecord(kCallResultTable, name), name);
  const HWND dialer = ShowPhoneDialer(HWND(), kDialerWalksList, false);
  ASSERT_TRUE(dialer);
  for (const auto& [number, name] : added) {
    SCOPED_TRACE(name);
    const std::size_t notesBefore = Notes().size();
    AnswerNextDialog([](HWND progress) { Press(progress, IDOK); });  // connected
    Press(dialer, kDialerDialButton);
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dialer, kDialerEndCallButton))) << "in a call";
    // The number is copied into a capture of its own, because a structured binding cannot be
    // captured by its name before C++20.
    AnswerNextDialog([number = number](HWND results) {
      const int count = static_cast<int>(SendDlgItemMessage(results, kResultList, LB_GETCOUNT));
      // A line's item data holds the number of its result, so the line is found by that number and
      // not by its place in the list.
      for (int i = 0; i < count; ++i)
        if (SendDlgItemMessage(results, kResultList, LB_GETITEMDATA, static_cast<WPARAM>(i)) == number)
          SendDlgItemMessage(results, kResultList, LB_SETCURSEL, static_cast<WPARAM>(i));
      Press(results, IDOK);
    });
    Press(dialer, kDialerEndWithResultButton);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialer, kDialerEndCallButton))) << "the call ended";
    EXPECT_EQ(GetDlgItemText(dialer, kDialerLastResultField), name);
    const std::vector<StoredNote> notes = Notes();
    // Mode 3 adds two notes for each of the three calls, so the count is taken anew before each
    // one.
    ASSERT_EQ(notes.size(), notesBefore + 2);
    EXPECT_NE(notes.back().text.find("\r\nResult: " + name), std::string::npos) << notes.back().text;
  }
}

// The Dial command dialled the entry's first telephone at once: with several, the
// dialer waits for the user to choose the one to dial.
TEST_F(DialerCallTest, TheDialCommandLetsTheUserChooseAmongTheEntrysTelephones) {
  // AnswerNextDialog would fail the test when no dialog comes up, and here none should. This timer
  // therefore only notes that one came, and presses Busy so that the test does not hang.
  bool dialledAtOnce = false;
  QTimer::singleShot(0, [&dialledAtOnce] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<DialogWindow*>(w); d && d->isVisible() && !d->isEnded() && HWND(w) != PhoneDialer) {
        dialledAtOnce = true;
        Press(HWND(w), kProgressBusyButton);
        return;
      }
  });
  const HWND dialer = ShowPhoneDialer(HWND(), kDialerSingleCall, true);
  // If no dialog has run an event loop, the timer is still waiting; it fires here, while the
  // variable it writes to exists.
  QCoreApplication::processEvents();
  ASSERT_FALSE(dialledAtOnce) << peer_->Text();
  ASSERT_TRUE(dialer);
  EXPECT_EQ(GetDlgItemText(dialer, kDialerNumberField), "604 555-1234") << "the first is chosen";
  // The telephone buttons have consecutive ids, so the first id plus 1 is the button for the
  // entry's second number.
  auto* second = qobject_cast<QAbstractButton*>(GetDlgItem(dialer, kDialerFirstPhone + 1).widget());
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->isEnabled());
  second->click();
  // The stored "BUY-CALL" is turned into its keypad digits, 289-2255, and gets the area code.
  EXPECT_EQ(GetDlgItemText(dialer, kDialerNumberField), "604 289-2255");
  // The number to dial and the subject can be typed as well as chosen.
  for (int id : {kDialerNumberField, kDialerSubjectField}) {
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(dialer, id).widget());
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable()) << id;
  }
  AnswerNextDialog([](HWND progress) { Press(progress, IDOK); });  // connected
  Press(dialer, kDialerDialButton);
  // The whole text is compared, so this also shows that the first number was never dialled.
  EXPECT_EQ(peer_->TextOnceQuiet(), "ATDT604 289-2255\r");
  Press(dialer, kDialerEndCallButton);
  EXPECT_FALSE(IsPhoneDialerOpen()) << "a single call closes the dialer when it ends";
  const std::vector<StoredNote> notes = Notes();
  ASSERT_EQ(notes.size(), 2u);
  // The label follows the telephone that was chosen: Sales belongs to the second one.
  EXPECT_NE(notes[0].text.find("Number: 604 289-2255 (Sales)"), std::string::npos) << notes[0].text;
}

TEST_F(DialerCallTest, AnOutcomeOtherThanConnectedLogsTheCallAndClosesADialAtOnce) {
  AnswerNextDialog([](HWND progress) { Press(progress, kProgressBusyButton); });
  // The number is handed over in the call, so it is dialled as given, without the 604 that the
  // rules would propose.
  ShowPhoneDialer(HWND(), kDialerSingleCall, true, "555-1234");
  // Delivers what was posted while the dialer ended before the test asks whether it is still open.
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(IsPhoneDialerOpen());
  EXPECT_NE(peer_->TextOnceQuiet().find("ATDT555-1234\r"), std::string::npos) << "as handed: " << peer_->Text();
  const std::vector<StoredNote> notes = Notes();
  ASSERT_EQ(notes.size(), 2u);
  // The clock starts when the call is connected, so a busy line leaves out the duration. The label
  // is still found for the number that was handed over.
  EXPECT_EQ(notes[0].text, "Call with Acme\r\nNumber: 555-1234 (Work)\r\n\r\nResult: Busy") << "no clock ran";
}

}  // namespace

namespace {

class ToolWindowFollowTest : public DialerFolderTest {
 protected:
  void SetUp() override {
    DialerFolderTest::SetUp();
    if (HasFatalFailure()) return;
    MakeBook();
  }
  void TearDown() override {
    // The timer is closed before the base deletes the book whose rows it follows.
    if (ActivityTimer) Press(ActivityTimer, kTimerCloseButton);
    DialerFolderTest::TearDown();
  }
  void MakeCurrent(int index) {
    // The list functions work on one shared item list. It is put aside, the book's own list is
    // bound in its place to move the current row, and the shared one is brought back; without the
    // last step later calls would work on the book's rows.
    PushItemList();
    ItemNode** current = BindListWindowList(GetFirstChildWindow(book_));
    *current = GetItemAt(index);
    PopItemList();
  }
};

TEST_F(ToolWindowFollowTest, TheActivityTimerFollowsAndWalksTheListOnlyWhileIdle) {
  ASSERT_EQ(Open(kEntryFile), 0);
  const HWND timer = ShowActivityTimer(HWND(), false);
  ASSERT_TRUE(timer);
  EXPECT_EQ(GetDlgItemText(timer, kTimerEntryNameField), "Acme");
  // 103 goes to the previous row and 104 to the next. ACME is the first of two rows, so only the
  // next one can be reached.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(timer, 103))) << "no row before the first";
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(timer, 104)));

  MakeCurrent(1);
  // Moving the current row does not reach the timer by itself; this call passes the change on, as
  // the assertions after it show.
  TellToolWindowsCurrentEntryChanged();
  EXPECT_EQ(GetDlgItemText(timer, kTimerEntryNameField), "Beta");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(timer, 103)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(timer, 104)));

  Press(timer, 103);
  EXPECT_EQ(GetDlgItemText(timer, kTimerEntryNameField), "Acme") << "previous walks the list";

  Press(timer, kTimerStartButton);
  ASSERT_TRUE(IsActivityTimerRunning());
  MakeCurrent(1);
  TellToolWindowsCurrentEntryChanged();
  EXPECT_EQ(GetDlgItemText(timer, kTimerEntryNameField), "Acme") << "a running activity keeps its entry";
  // BETA does follow ACME in the list, but walking is locked while the activity runs, since its
  // time belongs to ACME.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(timer, 104)));
  CloseDataFile(kEntryFile, Main());
}

}  // namespace

namespace {

TEST_F(DialerFolderTest, ACallNoteGivesItsNumberDurationResultAndWhetherItWasDialled) {
  // The number ends before its label or the caller's name, and the duration before any further
  // words: "0:02:00 more" gives "0:02:00". Parts that are missing are empty. A note counts as
  // dialled unless its number is the text for a call not dialled or a caller's number.
  const struct {
    const char* text;
    const char* number;
    const char* duration;
    const char* result;
    bool dialled;
  } cases[] = {
      {"Quote\r\nCall with Acme\r\nNumber: 604 555-1234 (Work)\r\n\r\nDuration: 0:01:05\r\nResult: No answer",
       "604 555-1234", "0:01:05", "No answer", true},
      {"Call with Acme\r\nNumber: Not dialled\r\n\r\nDuration: 0:00:09", "Not dialled", "0:00:09", "", false},
      {"Call with Acme\r\nCaller's number: 6045551234 Acme\r\nDuration of call: 0:02:00 more", "6045551234", "0:02:00",
       "", false},
      {"A note without a number", "", "", "", true},
  };
  for (const auto& c : cases) {
    const ParsedCallNote parsed = ParseCallNote(c.text);
    EXPECT_EQ(parsed.number, c.number) << c.text;
    EXPECT_EQ(parsed.duration, c.duration) << c.text;
    EXPECT_EQ(parsed.result, c.result) << c.text;
    EXPECT_EQ(parsed.dialled, c.dialled) << c.text;
  }
}

TEST_F(DialerFolderTest, TheCallListHoldsTheUsersOwnCallNotesOfTheDay) {
  ASSERT_EQ(Open(kEntryFile), 0);
  const CalendarDate today = GetTodayDate();
  // Going through the day number gives the right date on the first of a month or a year too.
  const CalendarDate yesterday = DateFromDayNumber(DayNumber(today.year, today.month, today.day) - 1);
  // Stores a note directly, so that the owner, type and date can be chosen one by one. Its length
  // covers the head, the text and the terminating zero.
  auto insert = [this](const char* entry, const char* owner, std::uint16_t type, CalendarDate date, const char* text) {
    static NoteRecord note;
    InitNoteRecord(&note);
    note.entry = MakeEntryKey(entry, 0);
    CopyTextField(note.owner, sizeof note.owner, owner);
    CopyTextField(note.accessOwner, sizeof note.accessOwner, owner);
    note.noteType = type;
    note.noteDateValue = date;
    note.noteTimeValue = ClockTime{10, 30, 0};
    CopyTextField(note.text, sizeof note.text, text);
    uint32_t length = static_cast<uint32_t>(kNoteTextOffset + std::strlen(text) + 1);
    char key[64] = {};
    ASSERT_EQ(InsertRecord(kNoteFile, &note, &length, key, 0, Main()), 0);
  };
  insert("ACME", "ANN", 2, today, "Call with Acme\r\nNumber: 555-1234\r\n\r\nDuration: 0:00:30\r\nResult: Busy");
  insert("BETA", "ANN", 2, today, "Call with Beta\r\nNumber: Not dialled\r\n\r\nDuration: 0:00:31");
  insert("ACME", "BOB", 2, today, "Call with Acme\r\nNumber: 555-1234");  // another user's
  insert("ACME", "ANN", 1, today, "Number: 555-1234");                    // no call note
  insert("ACME", "ANN", 2, yesterday, "Number: 555-1234");                // another day
  insert("GONE", "ANN", 2, today, "Number: 555-1234");                    // no entry

  std::vector<CallListRow> rows;
  ASSERT_EQ(LoadCallListRows(today, &rows), 0);
  // Of the six notes the first two remain; the others each differ in one thing that shuts them
  // out.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Acme");
  EXPECT_EQ(rows[0].company, "Acme") << "a company is its own company";
  EXPECT_EQ(rows[0].number, "555-1234");
  EXPECT_EQ(rows[0].result, "Busy");
  EXPECT_FALSE(rows[0].notDialled);
  EXPECT_NE(rows[0].position, 0u);
  EXPECT_EQ(rows[1].name, "Beta");
  EXPECT_TRUE(rows[1].notDialled) << "logged without dialling";

  CallTotals totals;
  // Calls that were dialled and calls that were not are counted apart, so the totals hold one of
  // each: 30 seconds dialled, 31 not dialled.
  for (const CallListRow& row : rows) CountCallDuration(totals, row);
  // Both rows now count as dialled, so their 30 and 31 seconds fall into one group with a total of
  // 61 and an average of 30.5.
  rows[1].notDialled = false;
  CallTotals dialledOnly;
  for (const CallListRow& row : rows) CountCallDuration(dialledOnly, row);
  EXPECT_EQ(dialledOnly.timedDialled.total, 61);
  EXPECT_EQ(dialledOnly.timedDialled.Average(), 31) << "61 seconds over two calls round to 31";
  const std::vector<std::string> lines = CallTotalsLines(totals);
  EXPECT_EQ(lines.at(1), "Totals");
  EXPECT_EQ(lines.at(2), "  Not dialled         :         1");
  EXPECT_EQ(lines.at(3), "  Dialled             :         1");
  EXPECT_EQ(lines.at(4), "  All calls           :         2");
  EXPECT_EQ(lines.at(6), "Durations");
  EXPECT_EQ(lines.at(7), "  Not dialled         :         1");
  EXPECT_EQ(lines.at(8), "    Shortest          :   0:00:31");
  EXPECT_EQ(lines.back(), "    Average           :   0:00:31") << "both kinds close the totals";
  // Two lines open the totals, three count the calls, two lead in the durations, and three groups
  // of five lines follow: number, shortest, longest, total and average.
  EXPECT_EQ(lines.size(), 2u + 3u + 2u + 3u * 5u);
  CloseDataFile(kEntryFile, Main());
}

TEST(CallDurationText, ReadsHoursMinutesAndSeconds) {
  // One hour is 3600 seconds, two minutes are 120, and 5 more make 3725.
  EXPECT_EQ(ParseDurationText("1:02:05"), 3725);
  // A point separates as a colon does: two minutes and five seconds are 125.
  EXPECT_EQ(ParseDurationText("2.05"), 125);
  EXPECT_EQ(ParseDurationText("7"), 7);
  EXPECT_EQ(ParseDurationText(""), -1);
  EXPECT_EQ(ParseDurationText("soon"), -1);
  // More than three parts are no duration; -1 tells this apart from a duration of 0 seconds.
  EXPECT_EQ(ParseDurationText("1:2:3:4"), -1);
}

}  // namespace

namespace {

// Adds a person of ACME with the company's own number, an entry whose number is written with
// long-distance and area code, and one that should not match. The entry file stays open for the
// searches until TearDown.
class CallerIdTest : public DialerFolderTest {
 protected:
  void SetUp() override {
    DialerFolderTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Open(kEntryFile), 0);
    InsertEntry("ACME", "Acme", {{"555-1234", ""}}, 1);  // a contact of ACME with ACME's number
    InsertEntry("BIGC", "Big Co", {{"1-604-555-1234", ""}});
    InsertEntry("OTHR", "Other", {{"555-9999", ""}});
  }
  void TearDown() override {
    CloseDataFile(kEntryFile, Main());
    DialerFolderTest::TearDown();
  }
  // Writes each row as entry and contact number, such as "ACME/1", so that a company and its
  // contact can be told apart.
  static std::vector<std::string> Keys(const std::vector<CallerRow>& rows) {
    std::vector<std::string> keys;
    for (const CallerRow& row : rows)
      keys.push_back(std::string(row.key.IDentification) + "/" + std::to_string(row.key.Contact_Number));
    return keys;
  }
};

TEST_F(CallerIdTest, TheCallersDigitsFindTheEntriesWhoseNumberEndsInThem) {
  // The digits are compared from the end, so "604-555-1234" finds "555-1234" as well as
  // "1-604-555-1234". A name after the comma plays no part, and an empty caller finds nothing
  // instead of everything.
  const struct {
    const char* caller;
    std::vector<std::string> keys;
  } cases[] = {
      // ACME's company row goes: the contact of the same entry stands for it.
      {"604-555-1234", {"ACME/1", "BIGC/0"}},
      {"604-555-1234,Bob", {"ACME/1", "BIGC/0"}},
      {"1-555-1234", {"ACME/1", "BIGC/0"}},  // eight digits compared on their last seven
      {"555-9999", {"OTHR/0"}},
      {"555-0000", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> keys = Keys(FindCallerEntries(c.caller));
    // The order of the rows found is not part of this test.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, c.keys) << c.caller;
  }
}

TEST_F(CallerIdTest, AProvidersCallerTextIsCleanedAndCut) {
  // A text that starts with P, in either case, stands for a private number, whatever follows it.
  EXPECT_EQ(CallerTextFromProvider("P"), "Private number");
  EXPECT_EQ(CallerTextFromProvider("p12"), "Private number");
  // Control characters are dropped wherever they stand, in the number and in the name.
  EXPECT_EQ(CallerTextFromProvider("604\r555\x01-1234,Bob\tSmith"), "604555-1234,BobSmith");
  // The number is cut at 21 characters and the name, below, at 59.
  EXPECT_EQ(CallerTextFromProvider(std::string(30, '5')), std::string(21, '5'));
  EXPECT_EQ(CallerName(CallerTextFromProvider("5," + std::string(80, 'x'))), std::string(59, 'x'));
  EXPECT_EQ(CallerTextFromProvider(","), ",");
}

TEST_F(CallerIdTest, EveryListedEntryGetsANoteAndTheUserOneForEach) {
  std::vector<CallerRow> rows = FindCallerEntries("604-555-1234");
  // The search left out ACME's company row in favour of its contact. It is added by hand here, so
  // both rows of the entry are in the list.
  CallerRow company;
  company.key = MakeEntryKey("ACME", 0);
  company.companyKind = true;
  rows.push_back(company);  // as the window lists it before any row is chosen
  // -1 says that no row was chosen, so the call is logged for the listed entries. In mode 3 ACME/0
  // and BIGC/0 get a note each and ANN gets one for each of them; ACME/1 gets none, as its company
  // is there.
  EXPECT_TRUE(LogIncomingCall(rows, -1, "604-555-1234", 3, true));
  std::vector<std::string> owners;
  for (const StoredNote& note : Notes()) {
    owners.push_back(note.entry + "/" + std::to_string(note.contact));
    EXPECT_EQ(note.type, 2);
    EXPECT_NE(note.text.find("Caller's number: 604-555-1234\r\nResult: Incoming call"), std::string::npos) << note.text;
  }
  std::sort(owners.begin(), owners.end());
  EXPECT_EQ(owners, (std::vector<std::string>{"ACME/0", "ANN/0", "ANN/0", "BIGC/0"}))
      << "the company stands for its contact";
}

TEST_F(CallerIdTest, AnUnlistedCallerBecomesAContactOfTheUsersUnlistedCallerEntry) {
  // Only this one bit is set in word 0, and it is enough for adding the unlisted caller.
  rights[0] = 0x2;
  EXPECT_TRUE(LogIncomingCall({}, -1, "555-0000,Bob Smith", 1, true));
  EntryRecord contact;
  // The entry's key is made of text 402, "UNL-", the user ANN and a U. The first unlisted caller
  // becomes contact 1 of it, the next one contact 2.
  ASSERT_TRUE(ReadEntryByKey(Main(), "UNL-ANNU", 1, rm::kGetEqual, contact));
  EXPECT_STREQ(contact.Last_Name, "Bob Smith");
  EXPECT_STREQ(contact.phones[0].number, "555-0000");
  EntryRecord entry;
  ASSERT_TRUE(ReadEntryByKey(Main(), "UNL-ANNU", 0, rm::kGetEqual, entry));
  EXPECT_STREQ(entry.Last_Name, "Unlisted caller");
  ASSERT_EQ(Notes().size(), 1u);
  EXPECT_EQ(Notes()[0].entry, "UNL-ANNU");
  EXPECT_EQ(Notes()[0].contact, 1);

  EXPECT_TRUE(LogIncomingCall({}, -1, "555-0001", 1, true));
  ASSERT_TRUE(ReadEntryByKey(Main(), "UNL-ANNU", 2, rm::kGetEqual, contact));
  // The name falls back to the text for an unlisted caller, the same as the entry's own.
  EXPECT_STREQ(contact.Last_Name, "Unlisted caller") << "no name given";

  // Contact numbers from 60,000 on are alternate addresses: none is taken.
  entry.highestContact = 59999;
  std::uint32_t length = kEntryRecordSize;
  char key[256] = {};
  // The update works on the record read last, since the key passed to it is empty; so the entry
  // itself is read again after its contact.
  ASSERT_TRUE(ReadEntryByKey(Main(), "UNL-ANNU", 0, rm::kGetEqual, entry));
  // The next contact would get the number 60,000, so adding one has to fail.
  entry.highestContact = 59999;
  ASSERT_EQ(UpdateRecord(kEntryFile, &entry, &length, key, 0, Main()), 0);
  EntryKey added{};
  EXPECT_FALSE(AddUnknownCallerContact("555-0002", &added));

  rights[0] = 0;
  const std::size_t before = Notes().size();
  // Mode 1 alone would give the user no note. As no contact may be added, the call is written to
  // ANN instead of being lost, and the answer false tells that the entry got none.
  EXPECT_FALSE(LogIncomingCall({}, -1, "555-0003", 1, true)) << "without the right the note is the user's";
  ASSERT_EQ(Notes().size(), before + 1);
  EXPECT_EQ(Notes().back().entry, "ANN");
}

}  // namespace

namespace {

// A main frame that lets the Address Book open, a provider whose line and caller
// the test sets, and a clock the test moves.
class CallerIdWindowTest : public CallerIdTest {
 protected:
  void SetUp() override {
    CallerIdTest::SetUp();
    if (HasFatalFailure()) return;
    // CallerIdTest leaves the entry file open. It is closed for these tests and opened again in
    // TearDown, so that the base finds the file in the state it expects to close.
    CloseDataFile(kEntryFile, Main());
    frame_ = std::make_unique<CMDIFrameWnd>();
    // The source looks at frame_ each time and gives a null window once the frame is gone.
    SetMainFrameWindowSource([this] { return frame_ ? HWND(frame_.get()) : HWND(); });
    MainFrameHost host;
    host.mayOpen = [](int) { return 1; };
    SetMainFrameHost(host);
    SetElapsedClockSource([this] { return now; });
    SetDialerSettingsSource([this] { return settings; });
    settings.callNoteMode = 3;
    for (auto& provider : TelephonyProviderTable) provider = TelephonyProvider{};
    TelephonyProvider& library = TelephonyProviderTable[kCallerIdProvider];
    // Line status and caller are read from the test's fields at each call, so a test can change
    // them between two events.
    library.getLineStatus = [this](int, int) { return lineStatus; };
    library.getCallerNumber = [this](int, char* buffer, int size) {
      // snprintf keeps within the size the window gives and ends the text with a zero.
      std::snprintf(buffer, static_cast<std::size_t>(size), "%s", caller.c_str());
      return 0;
    };
    CurrentTelephonyProvider = kCallerIdProvider;
    // FolderIsOpen is global, and a test below sets it to 0, so the value from before is kept for
    // TearDown.
    savedFolderOpen_ = FolderIsOpen;
    FolderIsOpen = 1;
  }
  void TearDown() override {
    // The window goes first, while the provider, clock and frame it uses are still in place.
    CloseCallerIdWindow();
    FolderIsOpen = savedFolderOpen_;
    CurrentTelephonyProvider = 0;
    SetElapsedClockSource(nullptr);
    SetMainFrameHost({});
    SetMainFrameWindowSource({});
    frame_.reset();
    ASSERT_EQ(Open(kEntryFile), 0);
    CallerIdTest::TearDown();
  }
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    const LRESULT count = SendDlgItemMessage(CallerIdWindow, kCallerIdList, LB_GETCOUNT);
    for (LRESULT i = 0; i < count; ++i) {
      char text[256] = {};
      SendDlgItemMessage(CallerIdWindow, kCallerIdList, LB_GETTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
      names.push_back(text);
    }
    // Sorted, so that the tests need not know the order in which the window lists the entries.
    std::sort(names.begin(), names.end());
    return names;
  }
  void Tick(std::int64_t seconds) {
    // The clock moves first, then the window gets the message the main timer would send; the
    // window sees the new time only on such a tick.
    now += seconds;
    SendMessage(CallerIdWindow, kToolWindowTickMessage);
  }

  std::int64_t now = 1000;
  int lineStatus = 1;
  std::string caller = "604-555-1234";
  DialerSettings settings;

 private:
  std::unique_ptr<CMDIFrameWnd> frame_;
  int savedFolderOpen_ = 0;
};

TEST_F(CallerIdWindowTest, AnIncomingCallOpensTheWindowWithTheMatchingEntries) {
  // Event 2 announces a caller: the window then asks the provider for the number and looks for
  // matching entries.
  EXPECT_EQ(CallerIdWindowEvent(2, 1), 1);
  ASSERT_TRUE(IsCallerIdWindowOpen());
  EXPECT_EQ(GetDlgItemText(CallerIdWindow, kCallerIdNumber), "604-555-1234");
  // "Acme, Ann" is the contact of ACME. The company itself is not listed, since its contact stands
  // for it.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Acme, Ann", "Big Co"}));
  CloseCallerIdWindow();

  caller = "P";
  CallerIdWindowEvent(2, 1);
  ASSERT_TRUE(IsCallerIdWindowOpen()) << "a private caller still opens the window";
  EXPECT_EQ(GetDlgItemText(CallerIdWindow, kCallerIdNumber), "Private number");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"(none)"}));
  CloseCallerIdWindow();

  // A lone comma has neither a number nor a name, so no window opens for it.
  caller = ",";
  CallerIdWindowEvent(2, 1);
  EXPECT_FALSE(IsCallerIdWindowOpen()) << "nothing to show";

  caller = "604-555-1234";
  FolderIsOpen = 0;
  CallerIdWindowEvent(2, 1);
  ASSERT_TRUE(IsCallerIdWindowOpen());
  EXPECT_EQ(GetDlgItemText(CallerIdWindow, kCallerIdNumber), "604-555-1234");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"(none)"})) << "no folder, no entries";
}

TEST_F(CallerIdWindowTest, UnansweredTheWindowLogsTheCallAndClosesByItself) {
  CallerIdWindowEvent(2, 1);
  ASSERT_TRUE(IsCallerIdWindowOpen());
  Tick(45);
  EXPECT_TRUE(IsCallerIdWindowOpen()) << "45 seconds have not passed yet";
  // This is the 46th second: the window closes once more than 45 have passed, not at 45.
  Tick(1);
  EXPECT_FALSE(IsCallerIdWindowOpen());
  ASSERT_EQ(Open(kEntryFile), 0);
  std::vector<std::string> owners;
  for (const StoredNote& note : Notes()) owners.push_back(note.entry + "/" + std::to_string(note.contact));
  std::sort(owners.begin(), owners.end());
  EXPECT_EQ(owners, (std::vector<std::string>{"ACME/0", "ANN/0", "ANN/0", "BIGC/0"}))
      << "with no row chosen the company stands for its contact";
  CloseDataFile(kEntryFile, Main());

  // With useTapi set the window has no time limit, so even ten minutes do not close it.
  settings.useTapi = true;
  CallerIdWindowEvent(2, 1);
  Tick(600);
  EXPECT_TRUE(IsCallerIdWindowOpen()) << "with the platform's telephony it stays";
  CloseCallerIdWindow();

  settings.useTapi = false;
  CallerIdWindowEvent(2, 1);
  SendMessage(CallerIdWindow, WM_COMMAND, kCallerIdRefreshCommand, 1);  // the line rings
  // Once the line rings, the wait drops from 45 seconds to 5.
  EXPECT_EQ(CallerIdTimeout(), 5);
  EXPECT_EQ(GetDlgItemText(CallerIdWindow, kCallerIdLineState), "Ringing");
}

}  // namespace

namespace {

// The caller-ID plug-ins the tests build, with the main frame passing message
// 1124 on to the provider as the program's frame does.
class CallerIdLibraryTest : public CallerIdWindowTest {
 protected:
  void SetUp() override {
    CallerIdWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // The plug-in reports from its own side through this message, so the frame has to hand it to
    // HandleTelephonyEvent; other messages are answered with 0 here.
    SubclassWindow(GetMainFrameWindow(), [](HWND window, UINT message, WPARAM w, LPARAM l) -> LRESULT {
      if (message == 1124) HandleTelephonyEvent(window, static_cast<int>(message), w, l);
      return 0;
    });
  }
  void TearDown() override {
    // The library is shut down while the frame it sends to still exists; the base destroys that
    // frame.
    if (IsCallerIdLibraryLoaded()) ShutdownTelephony();
    SetModemSettingsSource(nullptr);
    CallerIdWindowTest::TearDown();
  }
  // Loads one of the plug-ins built for the tests into the caller-ID provider's slot; the name is
  // a folder below the plug-ins' directory.
  bool Load(const char* which) {
    return LoadCallerIdLibrary(TelephonyProviderTable[kCallerIdProvider],
                               std::string(CRV_FAKE_CALLER_ID_DIR) + "/" + which);
  }
};

TEST_F(CallerIdLibraryTest, ACallRungFromTheLibrarysThreadOpensTheWindow) {
  EXPECT_FALSE(Load("none")) << "no file, no library";
  ASSERT_TRUE(Load("fake_caller_id"));
  TelephonyOpen = 0;
  InitializeTelephony(GetMainFrameWindow());
  // The library is already loaded from this path, so opening it again reaches the same copy, and
  // the ring comes from the plug-in that the provider is using.
  QLibrary plugin(QString::fromStdString(std::string(CRV_FAKE_CALLER_ID_DIR) + "/fake_caller_id/KVCID32.so"));
  auto ring = reinterpret_cast<void (*)()>(plugin.resolve("FakeCallerIdRing"));
  ASSERT_TRUE(ring);
  ring();
  EXPECT_FALSE(IsCallerIdWindowOpen()) << "the event waits for the user-interface thread";
  // Handling the first posted event may post another, so the queue is delivered twice before the
  // window is looked for.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents();
  ASSERT_TRUE(IsCallerIdWindowOpen());
  EXPECT_EQ(GetDlgItemText(CallerIdWindow, kCallerIdNumber), "604-555-1234,Bob");

  ModemSettings modem;
  SetModemSettingsSource([&modem] { return std::optional<ModemSettings>(modem); });
  // This plug-in dials by tone only: with the letter T the dial succeeds, with others it answers
  // 1. The settings are read at each dial, so changing modem between calls is enough.
  for (char letter : {'P', 'X', 'T'}) {
    modem.modeLetter = letter;
    EXPECT_EQ(DialTelephonyNumber(1, "555"), letter == 'T' ? 0 : 1) << letter;
  }
  EXPECT_EQ(GoOffHook(1), -1) << "a missing entry point";
  ShutdownTelephony();
  EXPECT_FALSE(IsCallerIdLibraryLoaded());
  // After the shutdown the provider's functions are gone, so dialling answers -1 as it does for a
  // missing entry point.
  EXPECT_EQ(DialTelephonyNumber(1, "555"), -1) << "closed means forgotten";
}

TEST_F(CallerIdLibraryTest, WithoutItsEventEntryTheMessageNumberIsTheEventAndIsIgnored) {
  ASSERT_TRUE(Load("fake_caller_id_bare"));
  TelephonyOpen = 0;
  InitializeTelephony(GetMainFrameWindow());
  // This plug-in has no function to translate the message, so 1124 itself is taken as the event;
  // it means nothing to the window, which stays closed.
  EXPECT_EQ(HandleTelephonyEvent(GetMainFrameWindow(), 1124, 1, 0), 1);
  EXPECT_FALSE(IsCallerIdWindowOpen());
  EXPECT_EQ(ShutdownTelephony(), 0);
  EXPECT_FALSE(IsCallerIdLibraryLoaded()) << "unloaded without a close entry point";
}

}  // namespace

namespace {

TEST_F(ToolWindowFollowTest, TheCallListShowsTheDaysCallsAndSpinsIntoTheNextYear) {
  static NoteRecord note;
  // The owner is left to InitNoteRecord. The call list shows the current user's notes only, so
  // this one would be missing if ANN were not filled in.
  InitNoteRecord(&note);
  note.entry = MakeEntryKey("ACME", 0);
  note.noteType = 2;
  note.noteDateValue = GetTodayDate();
  note.noteTimeValue = ClockTime{9, 5, 0};
  CopyTextField(note.text, sizeof note.text, "Call with Acme\r\nNumber: 555-1234\r\n\r\nResult: Busy");
  uint32_t length = static_cast<uint32_t>(kNoteTextOffset + std::strlen(note.text) + 1);
  char key[64] = {};
  ASSERT_EQ(InsertRecord(kNoteFile, &note, &length, key, 0, Main()), 0);

  // Words 0 and 4 are both cleared to refuse the list, and both are given back before it is opened
  // for the rest of the test.
  rights[0] = rights[4] = 0;
  EXPECT_FALSE(ShowCallList(HWND())) << "without the rights";
  rights[0] = rights[4] = 0xFFFF;
  const HWND calls = ShowCallList(HWND());
  ASSERT_TRUE(calls);
  EXPECT_EQ(SendDlgItemMessage(calls, kCallListRows, kHostCount), 1);
  EXPECT_NE(GetDlgItemText(calls, kCallListNote).find("Result: Busy"), std::string::npos);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(calls, kCallListShowButton)));

  const CalendarDate today = GetTodayDate();
  // The number of days from today to the first of January, at least 1 on any day of the year.
  const std::int64_t toNewYear = DayNumber(today.year + 1, 1, 1) - DayNumber(today.year, today.month, today.day);
  // A position below zero moves to later days. The spin only stores it; the scroll message below
  // makes the window read it and change the day.
  SendDlgItemMessage(calls, kCallListSpin, UDM_SETPOS, 0, static_cast<LPARAM>(-toNewYear));
  SendMessage(calls, WM_VSCROLL, SB_THUMBPOSITION, HandleToParam(GetDlgItem(calls, kCallListSpin)));
  char expected[64] = {};
  FormatLongDate(CalendarDate{today.year + 1, 1, 1}, expected);
  EXPECT_EQ(GetDlgItemText(calls, kCallListDay), expected);
  EXPECT_EQ(SendDlgItemMessage(calls, kCallListRows, kHostCount), 0) << "no calls on that day";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(calls, kCallListShowButton)));
  // The position counts from the day shown and has been used up by the last scroll. This message
  // brings no new position, so the day must not move; otherwise the step back below would miss
  // today.
  SendMessage(calls, WM_VSCROLL, SB_THUMBPOSITION, HandleToParam(GetDlgItem(calls, kCallListSpin)));
  SendDlgItemMessage(calls, kCallListSpin, UDM_SETPOS, 0, static_cast<LPARAM>(toNewYear));
  SendMessage(calls, WM_VSCROLL, SB_THUMBPOSITION, HandleToParam(GetDlgItem(calls, kCallListSpin)));
  ASSERT_EQ(SendDlgItemMessage(calls, kCallListRows, kHostCount), 1) << "back to today";
  // The arrow keys step the day; the note is there to read only.
  SendMessage(GetDlgItem(calls, kCallListDay), WM_KEYDOWN, VK_UP, 0);
  char tomorrow[64] = {};
  FormatLongDate(DateFromDayNumber(DayNumber(today.year, today.month, today.day) + 1), tomorrow);
  EXPECT_EQ(GetDlgItemText(calls, kCallListDay), tomorrow);
  EXPECT_EQ(SendDlgItemMessage(calls, kCallListRows, kHostCount), 0);
  SendMessage(GetDlgItem(calls, kCallListDay), WM_KEYDOWN, VK_DOWN, 0);
  ASSERT_EQ(SendDlgItemMessage(calls, kCallListRows, kHostCount), 1);
  // The note's field is shut for typing, and its mouse filter swallows a click, so the note can be
  // read but not edited here.
  EXPECT_NE(PvIsFieldShut(PvGetScreen(calls), kCallListNote), 0);
  EXPECT_EQ(ShutFieldMouseFilter(GetDlgItem(calls, kCallListNote), WM_LBUTTONDOWN, 0, 0), 0);
  // The print dialog (326) offers the address blocks and totals only for the
  // details; the list prints the columns, the details the notes and the totals.
  const std::string pdf = DataPath() + "/calls.pdf";
  SetPrinterOutputFile(pdf);
  struct Case {
    int kind;
    bool totals;
    std::vector<const char*> found;
    std::vector<const char*> absent;
  } cases[] = {
      {107, true, {"Call List", "9:05", "Acme", "555-1234", "Busy"}, {"Result: Busy", "Totals"}},
      {108, true, {"9:05 Acme", "Call with Acme", "Result: Busy", "Totals", "All calls"}, {}},
      {108, false, {"Result: Busy"}, {"Totals"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    bool optionsOffered = false;
    // Takes the place of running the dialog modally: it creates the dialog, sets its buttons,
    // sends OK and hands back the result.
    PrintDialogRunner previous = SetPrintDialogRunner([&](CDialog& dialog) -> INT_PTR {
      if (!dialog.Create()) return -1;
      HWND self = dialog.GetSafeHwnd();
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(self, 110))) << "the list has no totals";
      CheckDlgButton(self, 107, c.kind == 107 ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(self, 108, c.kind == 108 ? BST_CHECKED : BST_UNCHECKED);
      // Checking a button from code sends no notice, so the command is sent as well; only then
      // does the dialog enable or disable the option for totals.
      SendMessage(self, WM_COMMAND, MAKEWPARAM(c.kind, BN_CLICKED), 0);
      optionsOffered = IsWindowEnabled(GetDlgItem(self, 110));
      CheckDlgButton(self, 110, c.totals ? BST_CHECKED : BST_UNCHECKED);
      SendMessage(self, WM_COMMAND, IDOK, 0);
      return dialog.result();
    });
    SendMessage(calls, WM_COMMAND, MAKEWPARAM(kCallListPrintButton, BN_CLICKED), 0);
    // The runner refers to variables of this turn of the loop, so the earlier one is put back
    // before they go.
    SetPrintDialogRunner(previous);
    EXPECT_EQ(optionsOffered, c.kind == 108);
    QProcess p;
    // The printed file is turned back into text on standard output, with the layout kept so that
    // "9:05 Acme" stays on one line.
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    ASSERT_TRUE(p.waitForFinished(-1));
    const std::string text = QString::fromUtf8(p.readAllStandardOutput()).toStdString();
    for (const char* wanted : c.found) EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
    for (const char* unwanted : c.absent) EXPECT_EQ(text.find(unwanted), std::string::npos) << unwanted;
  }
  SetPrinterOutputFile("");
  CloseCallList();
  EXPECT_FALSE(IsCallListOpen());
}

}  // namespace

namespace {

// The Device dialog lists the desktop's one line with its one address; OK
// stores the choice for the user, Cancel changes nothing.
TEST_F(DialerFolderTest, TheDeviceDialogOffersTheDesktopLineAndStoresTheChoice) {
  SetTelHandlerQuery([] { return true; });
  // A value that neither the line nor the address has, so the test can tell an untouched field
  // from a stored 0.
  std::uint16_t stored = 0x7777;
  // The device is kept at byte 1554 of the user record and the address in the two bytes after it.
  std::memcpy(UserRecordBuffer.bytes + 1554, &stored, sizeof stored);
  std::memcpy(UserRecordBuffer.bytes + 1556, &stored, sizeof stored);
  // Cancel comes first, as OK would overwrite the marks that show that nothing was stored.
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    int lines = 0;
    std::string address;
    AnswerNextDialog([&](HWND dialog) {
      lines = static_cast<int>(SendDlgItemMessage(dialog, 1041, CB_GETCOUNT));
      address = GetDlgItemText(dialog, 1040);
      Press(dialog, ok ? IDOK : IDCANCEL);
    });
    // Cancel must leave both outputs at -1; only OK sets the device, to 0, the desktop's one line.
    int device = -1, chosenAddress = -1;
    EXPECT_EQ(SelectTapiDevice(1, HWND(), &device, &chosenAddress), ok ? 0 : -1);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(address, "Address 0");
    std::uint16_t deviceId = 0, addressId = 0;
    std::memcpy(&deviceId, UserRecordBuffer.bytes + 1554, sizeof deviceId);
    std::memcpy(&addressId, UserRecordBuffer.bytes + 1556, sizeof addressId);
    EXPECT_EQ(deviceId, ok ? 0 : 0x7777);
    EXPECT_EQ(addressId, ok ? 0 : 0x7777);
    EXPECT_EQ(device, ok ? 0 : -1);
  }
  SetTelHandlerQuery([] { return false; });
  EXPECT_EQ(SelectTapiDevice(1, HWND(), nullptr, nullptr), -1) << "no handler, no devices";
  // The user is told by a message box that there is no handler, and no dialog comes up to be
  // answered.
  EXPECT_FALSE(boxes.empty());
  SetTelHandlerQuery(nullptr);
}

// Dialing Properties shows the desktop's line and the location dialled from;
// OK keeps a valid location where the provider reads it, a bad one is refused
// with the screen left up, Cancel keeps nothing.
TEST_F(DialerFolderTest, DialingPropertiesKeepTheLocationTheProviderOffersFormsFor) {
  // The user's settings in a folder of the test's, under the program's key.
  QTemporaryDir registry;
  ASSERT_TRUE(registry.isValid());
  UseRegistryFolder(registry.path());
  if (HasFatalFailure()) return;
  SetTelHandlerQuery([] { return true; });
  // The cases start from country 1 and area 212; a location that is refused or cancelled has to
  // leave these as they are.
  ASSERT_TRUE(WriteTapiLocation({1, "212"}));
  const struct {
    const char* country;
    const char* area;
    bool ok;
    int answer;
    int storedCountry;
    const char* storedArea;
  } cases[] = {
      {"44", "20", false, -1, 1, "212"},  // cancelled
      {"1x", "604", true, -1, 1, "212"},  // refused, then cancelled
      {"1", "604604", true, -1, 1, "212"},
      {"1000", "604", true, -1, 1, "212"},
      {" 1 ", "604", true, 0, 1, "604"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.country) + "/" + c.area);
    boxes.clear();
    // Read before the dialog opens, to compare with what its fields show at the start.
    const TapiLocation before = ReadTapiLocation();
    std::string line, country, area;
    bool refused = false;
    AnswerNextDialog([&](HWND dialog) {
      line = GetDlgItemText(dialog, 1042);
      country = GetDlgItemText(dialog, 1043);
      area = GetDlgItemText(dialog, 1044);
      SetDlgItemText(dialog, 1043, c.country);
      SetDlgItemText(dialog, 1044, c.area);
      if (c.ok) Press(dialog, IDOK);
      // Press returns after OK has been handled, so a message box that came up by now means the
      // location was refused.
      refused = !boxes.empty();
      // A refused location leaves the screen up.
      if (!c.ok || refused) Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(ShowTapiDialingProperties(HWND()), c.answer);
    EXPECT_NE(line.find("Desktop telephone"), std::string::npos) << line;
    EXPECT_EQ(country, std::to_string(before.countryCode));
    EXPECT_EQ(area, before.areaCode);
    // A refusal is expected where OK was pressed and the screen still ended with -1.
    EXPECT_EQ(refused, c.ok && c.answer != 0);
    const TapiLocation stored = ReadTapiLocation();
    EXPECT_EQ(stored.countryCode, c.storedCountry);
    EXPECT_EQ(stored.areaCode, c.storedArea);
  }
  TelephonyProvider provider;
  InstallTapiProvider(provider);
  // The forms are asked for within a call, between beginCall and endCall.
  ASSERT_EQ(provider.beginCall(), 0);
  std::vector<std::string> forms;
  EXPECT_EQ(provider.addDialableNumbers(forms, "555-1234"), 0);
  // The stored country 1 and area 604 are put before the number, whose dash is dropped: "555-1234"
  // becomes "+1 (604) 5551234".
  EXPECT_EQ(forms, (std::vector<std::string>{"+1 (604) 5551234"})) << "the provider reads what the screen kept";
  provider.endCall();
  SetTelHandlerQuery([] { return false; });
  EXPECT_EQ(ShowTapiDialingProperties(HWND()), -1) << "no handler, nothing to set";
  SetTelHandlerQuery(nullptr);
  // The registry folder and the key names are global, so both are given back for the tests that
  // follow.
  SetRegistryFolder(QString());
  ForgetRegistryKeyNames();
}

}  // namespace
