// The phone dialer on a folder of its own: the call note's layout, the notes
// each call note mode writes, the call results and their rights, and whole calls
// through the dialer window with a modem on a pseudo-terminal.

#include "telephony/phone_dialer.h"

#include <QApplication>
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
#include "platform/resources/resource_module.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_messages.h"
#include "telephony/activity_timer.h"
#include "telephony/call_log.h"
#include "telephony/dialable_forms.h"
#include "telephony/modem_dialer.h"
#include "telephony/telephony_providers.h"
#include "telephony/tests/modem_peer.h"

namespace {

LRESULT BookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

class DialerFolderTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    if (HasFatalFailure()) return;
    CloseTextStore();
    WriteProgramStrings([](ResourceModuleWriter& strings) {
      const std::pair<int, const char*> texts[] = {
          {31, "\r\n"},           {380, "The note is full."}, {628, "&Dial"},          {629, "Call with "},
          {630, "Number: "},      {631, "Subject: "},        {632, "Result: "},       {633, "(not dialled)"},
          {634, "Pick up."},      {640, "Phone Dialer"},     {645, "Duration: "},     {646, "%u%s%02u%s%02u"},
          {943, "Delete?"},       {1626, "Dial %s"},         {1627, "Dialling %s"},   {1628, "Busy"},
          {1629, "No answer"},    {1630, "Call notes:"},     {1631, "Idle"},          {1632, "No entry?"},
          {1633, "(no entry)"},   {1650, "Left message"},    {2346, "Dial %s (%s)"},  {2347, "Dialling %s (%s)"},
          {2405, " (%s)"},        {4040, "Call %u%s%02u%s%02u"}, {4041, "Call %u%s%02u"}, {5916, "&Pause"},
          {5917, "&Resume"},      {5918, "&Restart"},        {5919, "&Time Call"},    {5943, "<Edit list...>"},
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
    GetFrameworkSeams().rightsWord = [this](int word) { return rights[word & 7]; };
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes.push_back(request.text);
      const UINT type = request.style & 0xF;
      return type == MB_YESNO || type == MB_YESNOCANCEL ? IDNO : IDOK;
    });
    ASSERT_EQ(Open(kEntryFile), 0);
    InsertEntry("ACME", "Acme", {{"555-1234", "Work"}, {"BUY-CALL", "Sales"}});
    InsertEntry("BETA", "Beta", {});
    CloseDataFile(kEntryFile, Main());
    ASSERT_EQ(Open(kNoteFile), 0);
  }
  void TearDown() override {
    ClosePhoneDialer();
    CloseDataFile(kNoteFile, Main());
    delete top_;
    ClearWindowTable();
    ResetItemList();
    SetMessageBoxAnswerSink(previousSink_);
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
  void InsertEntry(const char* id, const char* name, std::vector<Phone> phones) {
    static EntryRecord entry;
    InitEntryRecord(&entry);
    entry.key = MakeEntryKey(id, 0);
    entry.RecType[0] = '1';
    CopyTextField(entry.nameKind, sizeof entry.nameKind, "C");
    CopyTextField(entry.Last_Name, sizeof entry.Last_Name, name);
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
      char* data = static_cast<char*>(AllocateMemory(32));
      std::memset(data, 0, 32);
      std::snprintf(data, 25, "%s", id);
      AppendItem(id, data);
    }
    ListWindowCreation creation;
    creation.columnCount = 1;
    creation.firstCurrent = GetFirstItem();
    CreateListWindow(book_, creation);
    ResetItemList();
    SetCurrentEntryView(book_);
    SetMainListView(book_);
    SetWindowTableSlot(kKindAddressBook, book_);
  }
  // The call-result marks of the book's rows, in order.
  std::vector<std::uint16_t> Marks() {
    std::vector<std::uint16_t> marks;
    ListWindowData* data = GetListWindowData(GetFirstChildWindow(book_));
    ItemNode* node = data ? data->list.head : nullptr;
    while (node && node->previous) node = node->previous;
    for (; node; node = node->next) marks.push_back(RowCallResult(node->data));
    return marks;
  }

  // Works the next modal dialog other than the dialer once it is up.
  static void AnswerNextDialog(std::function<void(HWND)> answer) {
    QTimer::singleShot(0, [answer] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = dynamic_cast<DialogWindow*>(w);
        if (d && d->isVisible() && !d->isEnded() && HWND(w) != PhoneDialer) {
          answer(HWND(w));
          return;
        }
      }
      ADD_FAILURE() << "no dialog came up";
    });
  }
  static void Press(HWND window, int id) { SendMessage(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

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
  full.seconds = 3725;
  full.resultText = "No answer";
  EXPECT_EQ(CallNoteText(full),
            "Wants a quote\r\nCall with Acme\r\nNumber: 604 555-1234 (Work)\r\nSubject: Order\r\n"
            "\r\nDuration: 1:02:05\r\nResult: No answer");
  CallNoteParts bare;
  bare.notes = "Ends with a break\r\n";
  bare.entryName = "Acme";
  bare.number = "(not dialled)";
  EXPECT_EQ(CallNoteText(bare), "Ends with a break\r\nCall with Acme\r\nNumber: (not dialled)\r\n");
}

TEST_F(DialerFolderTest, TheCallNoteModeDecidesWhereTheNoteGoes) {
  struct Case {
    int mode;
    bool mayAdd;
    std::uint16_t contact;
    std::vector<std::string> owners;
  };
  const std::vector<Case> cases = {
      {0, true, 0, {}},           {1, false, 0, {}},          {1, true, 0, {"ACME"}},        {2, true, 0, {"ANN"}},
      {3, true, 0, {"ACME", "ANN"}}, {3, false, 0, {"ANN"}},
      {1, true, 7, {"ACME"}},  // a contact that is gone leaves the note with its company
  };
  ASSERT_EQ(Open(kEntryFile), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::size_t before = Notes().size();
    WriteCallNotes(c.mode, c.mayAdd, "ACME", c.contact, "Call with Acme");
    const std::vector<StoredNote> notes = Notes();
    ASSERT_EQ(notes.size(), before + c.owners.size());
    std::vector<std::string> owners;
    for (std::size_t i = before; i < notes.size(); ++i) {
      owners.push_back(notes[i].entry);
      EXPECT_EQ(notes[i].type, 2);
      EXPECT_EQ(notes[i].contact, 0);
      EXPECT_EQ(notes[i].text, "Call with Acme");
    }
    std::sort(owners.begin(), owners.end());
    EXPECT_EQ(owners, c.owners);
  }
  CloseDataFile(kEntryFile, Main());
}

TEST_F(DialerFolderTest, ResultsAreTheFixedOnesAndTheTablesValues) {
  const std::uint16_t callBack = AddTableValueRecord(kCallResultTable, "Call back");
  ASSERT_NE(callBack, 0);
  EXPECT_EQ(CallResultText(kResultBusy), "Busy");
  EXPECT_EQ(CallResultText(kResultNoAnswer), "No answer");
  EXPECT_EQ(CallResultText(kResultLeftMessage), "Left message");
  EXPECT_EQ(CallResultText(callBack), "Call back");
  EXPECT_EQ(CallResultText(callBack + 1), "");
  EXPECT_EQ(CallResultText(0), "");
}

TEST_F(DialerFolderTest, AddingAndDeletingResultsNeedsTheDefinitionsRights) {
  const std::uint16_t callBack = AddTableValueRecord(kCallResultTable, "Call back");
  ASSERT_NE(callBack, 0);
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
      rules.areaCode = "604";
      return rules;
    });
    SetDialerSettingsSource([this] { return settings; });
    settings.modemPortCode = 0;
    settings.callNoteMode = 3;
    MakeBook();
  }
  void TearDown() override {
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
  const HWND dialer = ShowPhoneDialer(HWND(), kDialerWalksList, false);
  ASSERT_TRUE(dialer);
  EXPECT_TRUE(IsPhoneDialerOpen());
  EXPECT_EQ(GetDlgItemText(dialer, kDialerEntryNameField), "Acme");
  EXPECT_EQ(GetDlgItemText(dialer, kDialerFirstPhone), "&1 555-1234");
  EXPECT_EQ(GetDlgItemText(dialer, kDialerFirstLabel), "Work");
  EXPECT_EQ(GetDlgItemText(dialer, kDialerNumberField), "604 555-1234") << "the area code's form is chosen";

  AnswerNextDialog([](HWND progress) { Press(progress, IDOK); });  // connected
  Press(dialer, kDialerDialButton);
  EXPECT_NE(peer_->TextOnceQuiet().find("ATDT604 555-1234\r"), std::string::npos) << peer_->Text();
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialer, kDialerNoteField))) << "in a call the note is written";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialer, kDialerFirstPhone)));
  SetDlgItemText(dialer, kDialerNoteField, "Wants a quote");

  AnswerNextDialog([](HWND results) {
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
    EXPECT_EQ(note.text.rfind("Wants a quote\r\nCall with Acme\r\nNumber: 604 555-1234 (Work)\r\n\r\nDuration: 0", 0), 0u)
        << note.text;
    EXPECT_NE(note.text.find("\r\nResult: No answer"), std::string::npos) << note.text;
  }
  EXPECT_EQ((std::vector<std::string>{notes[0].entry, notes[1].entry}), (std::vector<std::string>{"ACME", "ANN"}));
  EXPECT_EQ(Marks(), (std::vector<std::uint16_t>{kResultNoAnswer, 0}));

  Press(dialer, kDialerCloseButton);
  EXPECT_FALSE(IsPhoneDialerOpen());
  EXPECT_FALSE(PhoneDialer);
  EXPECT_EQ(Marks(), (std::vector<std::uint16_t>{0, 0})) << "closing takes the marks off";
}

TEST_F(DialerCallTest, ACallTimedWithoutDiallingWritesOnlyThePersonalNoteInModeTwo) {
  settings.callNoteMode = 2;
  const HWND dialer = ShowPhoneDialer(HWND(), kDialerSingleCall, false);
  ASSERT_TRUE(dialer);
  EXPECT_EQ(GetDlgItemText(dialer, kDialerNumberField), "(not dialled)");
  Press(dialer, kDialerEndCallButton);
  EXPECT_FALSE(IsPhoneDialerOpen()) << "a single call closes the dialer when it ends";
  EXPECT_EQ(peer_->Text(), "") << "nothing was dialled";
  const std::vector<StoredNote> notes = Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].entry, "ANN");
  EXPECT_EQ(notes[0].text.rfind("Call with Acme\r\nNumber: (not dialled)\r\n\r\nDuration: ", 0), 0u) << notes[0].text;
}

TEST_F(DialerCallTest, AnOutcomeOtherThanConnectedLogsTheCallAndClosesADialAtOnce) {
  AnswerNextDialog([](HWND progress) { Press(progress, kProgressBusyButton); });
  ShowPhoneDialer(HWND(), kDialerSingleCall, true);
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(IsPhoneDialerOpen());
  EXPECT_NE(peer_->TextOnceQuiet().find("ATDT604 555-1234\r"), std::string::npos) << peer_->Text();
  const std::vector<StoredNote> notes = Notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].text, "Call with Acme\r\nNumber: 604 555-1234 (Work)\r\n\r\nResult: Busy") << "no clock ran";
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
    if (ActivityTimer) Press(ActivityTimer, kTimerCloseButton);
    DialerFolderTest::TearDown();
  }
  void MakeCurrent(int index) {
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
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(timer, 103))) << "no row before the first";
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(timer, 104)));

  MakeCurrent(1);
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
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(timer, 104)));
  CloseDataFile(kEntryFile, Main());
}

}  // namespace
