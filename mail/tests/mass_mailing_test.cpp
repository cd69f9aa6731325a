#include "framework/entry_row_head.h"
#include "mail/mass_mailing.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include "core/main_frame_seams.h"
#include "data/note_records.h"
#include "framework/window_table.h"
#include "core/memory.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_messages.h"
#include "printing/email_recipients.h"
#include "calendar/day_rows.h"
#include "opportunities/records/opportunity_rows.h"
#include "mail/email_message.h"
#include "mail/message_documents.h"
#include "tasks/document_records.h"
#include <QApplication>
#include <QTimer>
#include "oledocs/document_insert.h"
#include "mail/mail_accounts.h"
#include "mail/email_preferences.h"
#include "preferences/page_settings.h"
#include "mail/mail_layer.h"
#include "printing/tests/report_fixture.h"
#include "test_smtp.h"

namespace {

using reports_test::ReportsTest;

// ACME and Bob have e-mail addresses; Gamma Goods has none but a fax number.
class MassMailingTest : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    if (HasFatalFailure()) return;
    SetFolderBuiltInDefinitionsOff(0);
    ASSERT_EQ(EnsureEmailFieldDefinition(Main()), 0);
    char name[64] = {};
    field_ = GetEmailFieldNumber(name);
    ASSERT_NE(field_, 0);
    AddAddress("ACME", 0, "acme@example.com");
    AddAddress("BETA", 0, "bob@example.com");
    GiveFax("GAMMA", "555-0100");
    ASSERT_TRUE(scratch_.isValid());
    const std::string failure = smtp_.Start(scratch_.path().toStdString() + "/received");
    if (failure == "python3 with aiosmtpd is not available") GTEST_SKIP() << failure;
    ASSERT_EQ(failure, "");
    MailAccount account = LoopbackAccount(smtp_.port());
    account.faxDomain = "fax.example.com";
    MailLayer::Instance().StartWithAccount(account);
    SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes_.push_back(request);
      return IDYES;
    });
    item_.subject = "Winter prices";
    item_.body = "The new prices.\r\n";
    // The user sends the message as the compose screen shows it.
    MailLayer::Instance().SetComposeHook([this](MailItem& item) {
      ++composed_;
      return compose_ ? compose_(item) : true;
    });
  }
  void TearDown() override {
    MailLayer::Instance().SetComposeHook(nullptr);
    smtp_.Stop();
    MailLayer::Instance().StopMailSystem();
    SetFolderBuiltInDefinitionsOff(1);
    ReportsTest::TearDown();
  }
  void AddAddress(const char* id, uint16_t contact, const char* address) {
    FieldValueRecord value{};
    InitFieldValueRecord(kTextFieldValue, &value);
    value.entry = MakeEntryKey(id, contact);
    value.fieldNumber = field_;
    CopyTextField(value.textValue, sizeof value.textValue, address);
    uint32_t length = kFieldValueRecordSize;
    char key[kFieldValueKeySize] = {};
    ASSERT_EQ(InsertRecord(kFieldValueFile, &value, &length, key, 0, Main()), 0);
  }
  void GiveFax(const char* id, const char* number) {
    auto entry = std::make_unique<EntryRecord>();
    uint8_t key[256] = {};
    const EntryKey entryKey = MakeEntryKey(id, 0);
    std::memcpy(key, &entryKey, sizeof entryKey);
    uint32_t length = kEntryRecordSize;
    ASSERT_EQ(GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &length, key, 0, kNoLock, Main()), 0);
    CopyTextField(entry->phones[1].extension, sizeof entry->phones[1].extension, "Fax");
    CopyTextField(entry->phones[1].number, sizeof entry->phones[1].number, number);
    length = kEntryRecordSize;
    ASSERT_EQ(UpdateRecord(kEntryFile, entry.get(), &length, key, 0, Main()), 0);
  }
  // The notes whose text begins with the subject: "id/contact text".
  std::vector<std::string> MailNotes() {
    std::vector<std::string> notes;
    auto note = std::make_unique<NoteRecord>();
    char key[256] = {};
    uint32_t length = sizeof *note;
    int status = GetRecord(rm::kGetFirst, kNoteFile, note.get(), &length, key, 0, kNoLock, Main());
    while (status == 0) {
      const std::string text(note->text, strnlen(note->text, sizeof note->text));
      if (text.rfind("Winter prices", 0) == 0)
        notes.push_back(std::string(note->entry.IDentification) + "/" + std::to_string(note->entry.Contact_Number) +
                        " " + text);
      length = sizeof *note;
      status = GetRecord(rm::kGetNext, kNoteFile, note.get(), &length, key, 0, kNoLock, Main());
    }
    std::sort(notes.begin(), notes.end());
    return notes;
  }
  static std::vector<MailingEntry> Entries(std::initializer_list<std::pair<const char*, const char*>> keys) {
    std::vector<MailingEntry> entries;
    for (const auto& [id, name] : keys) entries.push_back({MakeEntryKey(id, 0), name});
    return entries;
  }
  void History(int mode) { UserRecordBuffer.user.words982[0] = static_cast<int16_t>(mode); }

  uint16_t field_ = 0;
  QTemporaryDir scratch_;
  TestSmtpServer smtp_;
  MailItem item_;
  int composed_ = 0;
  std::function<bool(MailItem&)> compose_;
};

// Each entry gets its own message: an entry without an e-mail address is asked
// about and reached at its fax number's digits at the gateway; history setting 3
// writes a note for the entry and one under the user's id.
TEST_F(MassMailingTest, EachEntryGetsItsOwnMessage) {
  History(3);
  const MailingResult result = SendMassMailing(
      HWND(), Entries({{"ACME", "Acme Tools"}, {"BETA", "Brown, Bob"}, {"GAMMA", "Gamma Goods"}}), item_, false);
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.sent, 3);
  EXPECT_EQ(result.withoutAddress, 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text.rfind("1 of the 3 chosen entries", 0), 0u) << boxes_[0].text;
  EXPECT_EQ(boxes_[1].text, "3 messages were sent.");
  EXPECT_EQ(smtp_.Received(), (std::vector<std::string>{"5550100@fax.example.com|Winter prices",
                                                        "acme@example.com|Winter prices",
                                                        "bob@example.com|Winter prices"}));
  EXPECT_EQ(result.notes, 6);
  const std::vector<std::string> notes = MailNotes();
  ASSERT_EQ(notes.size(), 6u);
  EXPECT_EQ(notes[0], "ACME/0 Winter prices - Acme Tools");
  EXPECT_EQ(std::count_if(notes.begin(), notes.end(), [](const std::string& n) { return n.rfind("ANN/0 ", 0) == 0; }),
            3);
}

// Regression: the mailing went out as the empty draft (the signature alone)
// without the user ever writing it. The message is written once in the compose
// screen and every entry gets what was written; a cancelled screen sends nothing
// and asks nothing more.
TEST_F(MassMailingTest, TheUserWritesTheMessageOnceForEveryEntry) {
  History(1);
  compose_ = [](MailItem& item) {
    EXPECT_TRUE(item.recipients.empty()) << "each entry gets its own copy";
    item.subject = "Winter prices now";
    item.body = "Written by the user.\r\n";
    return true;
  };
  MailItem draft;
  draft.body = "\r\n-- \r\nTom\r\n";
  const std::vector<MailingEntry> entries = Entries({{"ACME", "Acme Tools"}, {"BETA", "Brown, Bob"}});
  MailingResult result = SendMassMailing(HWND(), entries, draft, false);
  EXPECT_EQ(composed_, 1);
  EXPECT_EQ(result.sent, 2);
  EXPECT_EQ(smtp_.Received(), (std::vector<std::string>{"acme@example.com|Winter prices now",
                                                        "bob@example.com|Winter prices now"}));
  EXPECT_EQ(MailNotes(), (std::vector<std::string>{"ACME/0 Winter prices now - Acme Tools",
                                                   "BETA/0 Winter prices now - Brown, Bob"}));

  boxes_.clear();
  compose_ = [](MailItem&) { return false; };
  result = SendMassMailing(HWND(), entries, draft, false);
  EXPECT_FALSE(result.started);
  EXPECT_EQ(result.sent, 0);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
  EXPECT_EQ(smtp_.Received().size(), 2u);
}

// Regression: Send E-mail from the Address Book before the E-mail window had
// started the mail system reported the message as not sent. The mailing starts
// the user's account itself.
TEST_F(MassMailingTest, TheMailingStartsTheMailSystemItself) {
  History(0);
  MailAccount account = LoopbackAccount(smtp_.port());
  account.maildir = scratch_.path().toStdString() + "/inbox";
  ASSERT_TRUE(WriteMailAccount(account));
  ASSERT_TRUE(SetDefaultMailAccountName(account.name));
  MailLayer::Instance().StopMailSystem();
  const MailingResult result = SendMassMailing(HWND(), Entries({{"ACME", "Acme Tools"}}), item_, false);
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.sent, 1);
  EXPECT_EQ(smtp_.Received(), std::vector<std::string>{"acme@example.com|Winter prices"});
}

// Regression: Send E-mail to the current entry started the folder's default
// account rather than the one the user's E-mail preferences name, and said only
// "The message was not sent." The user's own account sends; a send that fails says
// why.
TEST_F(MassMailingTest, TheMailingGoesOutByTheUsersAccountOrSaysWhyNot) {
  History(0);
  MailAccount other = LoopbackAccount(smtp_.port());
  other.name = "another";
  other.smtpHost.clear();
  ASSERT_TRUE(WriteMailAccount(other));
  ASSERT_TRUE(SetDefaultMailAccountName(other.name));
  MailAccount mine = LoopbackAccount(smtp_.port());
  mine.name = "mine";
  ASSERT_TRUE(WriteMailAccount(mine));
  const UserFileRecord saved = UserRecordBuffer;
  WriteSetting(UserRecordBuffer.bytes, kAccountChoiceOffset, 2, 1);
  auto* name = reinterpret_cast<char*>(UserRecordBuffer.bytes + kAccountNameOffset);
  std::memset(name, 0, kAccountNameWidth);
  std::memcpy(name, "mine", 4);

  struct Case {
    const char* named;
    int sent;
    const char* told;
  } cases[] = {
      {"mine", 1, "The message was sent."},
      {"another", 0, "The message could not be sent.\nThe account another names no SMTP server."},
  };
  for (const Case& c : cases) {
    std::memset(name, 0, kAccountNameWidth);
    std::memcpy(name, c.named, std::strlen(c.named));
    MailLayer::Instance().StopMailSystem();
    boxes_.clear();
    const MailingResult result = SendMassMailing(HWND(), Entries({{"ACME", "Acme Tools"}}), item_, false);
    EXPECT_EQ(result.sent, c.sent) << c.named;
    ASSERT_FALSE(boxes_.empty()) << c.named;
    EXPECT_EQ(boxes_.back().text, c.told) << c.named;
  }
  EXPECT_EQ(smtp_.Received(), std::vector<std::string>{"acme@example.com|Winter prices"});
  UserRecordBuffer = saved;
}

TEST_F(MassMailingTest, HistoryTwoNotesOnlyUnderTheUser) {
  History(2);
  const MailingResult result = SendMassMailing(HWND(), Entries({{"BETA", "Brown, Bob"}}), item_, false);
  EXPECT_EQ(result.sent, 1);
  EXPECT_EQ(MailNotes(), (std::vector<std::string>{"ANN/0 Winter prices - Brown, Bob"}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "The message was sent.");
  // Without the right to add notes none is written.
  History(1);
  rights[3] = 0x1;
  SendMassMailing(HWND(), Entries({{"ACME", "Acme Tools"}}), item_, false);
  EXPECT_EQ(MailNotes().size(), 1u);
}

// Without a fax gateway an entry without an address is counted; answering No to
// the question sends nothing; a mailing that cannot start is reported.
TEST_F(MassMailingTest, MissingAddressesRefusalsAndFailures) {
  History(0);
  MailAccount account = LoopbackAccount(smtp_.port());
  MailLayer::Instance().StartWithAccount(account);
  MailingResult result =
      SendMassMailing(HWND(), Entries({{"ACME", "Acme Tools"}, {"GAMMA", "Gamma Goods"}}), item_, false);
  EXPECT_EQ(result.sent, 1);
  EXPECT_EQ(result.withoutAddress, 1);
  EXPECT_EQ(boxes_.back().text, "1 messages were sent. 1 of the 2 entries have no E-mail address and received none.");

  boxes_.clear();
  SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
    boxes_.push_back(request);
    return IDNO;
  });
  result = SendMassMailing(HWND(), Entries({{"ACME", "Acme Tools"}, {"GAMMA", "Gamma Goods"}}), item_, false);
  EXPECT_FALSE(result.started);
  EXPECT_EQ(boxes_.size(), 1u);

  // Without any account set up the mail system cannot start: the user hears why,
  // then that nothing was sent.
  boxes_.clear();
  MailLayer::Instance().StopMailSystem();
  result = SendMassMailing(HWND(), Entries({{"ACME", "Acme Tools"}}), item_, false);
  EXPECT_FALSE(result.started);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_.back().text, "The message was not sent.");
  EXPECT_EQ(smtp_.Received().size(), 1u);
}

// Without a list of entries in the active window nothing is asked: the
// Income/Expense register starts the message empty, a window of the current
// entry (the Notes) addresses it to that entry.
TEST_F(MassMailingTest, WithoutAListTheMessageStartsEmptyOrToTheCurrentEntry) {
  QWidget frame;
  QWidget register_(&frame), notes(&frame);
  SetMainFrameWindowSource([&frame] { return HWND(&frame); });
  SetWindowTableSlot(8, HWND(&register_));
  SetWindowTableSlot(3, HWND(&notes));
  SetDocumentEntrySource([] { return MakeEntryKey("ACME", 0); });
  QWidget* active = &register_;
  GetFrameworkSeams().activeDataView = [&active] { return HWND(active); };
  MailItem item;
  EXPECT_EQ(SendEmailToSelectedEntries(HWND(), item), 1);
  EXPECT_TRUE(item.recipients.empty());
  active = &notes;
  MailItem toEntry;
  EXPECT_EQ(SendEmailToSelectedEntries(HWND(), toEntry), 1);
  ASSERT_EQ(toEntry.recipients.size(), 1u);
  EXPECT_EQ(toEntry.recipients[0].address, "acme@example.com");
  EXPECT_EQ(toEntry.recipients[0].type, kRecipientTo);
  GetFrameworkSeams().activeDataView = nullptr;
  SetDocumentEntrySource({});
  ClearWindowTable();
  SetMainFrameWindowSource({});
  EXPECT_TRUE(boxes_.empty());
  const struct {
    int kind;
    int32_t type;
  } kinds[] = {{1, kRecipientTo}, {2, kRecipientCc}, {3, kRecipientBcc}, {0, kRecipientTo}};
  for (const auto& k : kinds) {
    AddRecipientText("ann@example.com", item, k.kind);
    EXPECT_EQ(item.recipients.back().type, k.type);
    EXPECT_EQ(item.recipients.back().address, "ann@example.com");
  }
}

// Copies kept with the entries: the first asks for the document's name, the
// others are saved under it without asking.
TEST_F(MassMailingTest, SentCopiesAreDocumentsOfEachEntry) {
  History(0);
  const UnattendedMode previous = SetUnattendedMode(UnattendedMode::kOff);
  int screens = 0;
  std::function<void()> answer = [&] {
    QWidget* screen = QApplication::activeModalWidget();
    if (!screen || GetDlgItem(HWND(screen), kSaveDocumentNameField).widget() == nullptr) {
      QTimer::singleShot(10, answer);
      return;
    }
    ++screens;
    SetDlgItemText(HWND(screen), kSaveDocumentNameField, "Winter mailing");
    SendCommand(HWND(screen), IDOK, BN_CLICKED, GetDlgItem(HWND(screen), IDOK));
  };
  QTimer::singleShot(10, answer);
  const MailingResult result =
      SendMassMailing(HWND(), Entries({{"ACME", "Acme Tools"}, {"BETA", "Brown, Bob"}}), item_, true);
  SetUnattendedMode(previous);
  EXPECT_EQ(result.sent, 2);
  EXPECT_EQ(result.copies, 2);
  EXPECT_EQ(screens, 1);
  std::vector<std::string> copies;
  std::vector<int32_t> numbers;
  auto record = std::make_unique<DocumentRecord>();
  char key[256] = {};
  uint32_t size = kDocumentRecordSize;
  int status = GetRecord(rm::kGetFirst, kDocumentFile, record.get(), &size, key, 0, kNoLock, Main());
  while (status == 0) {
    if (record->documentType == kMailDocument) {
      copies.push_back(std::string(record->entry.IDentification) + " " + record->title);
      numbers.push_back(record->documentNumber);
    }
    size = kDocumentRecordSize;
    status = GetRecord(rm::kGetNext, kDocumentFile, record.get(), &size, key, 0, kNoLock, Main());
  }
  std::sort(copies.begin(), copies.end());
  EXPECT_EQ(copies, (std::vector<std::string>{"ACME Winter mailing", "BETA Winter mailing"}));
  // Each copy opens with the account's sender and the entry it went to.
  std::vector<std::string> opened;
  for (const int32_t number : numbers) {
    EmailMessage copy;
    ASSERT_TRUE(LoadSavedEmailDocument(number, &copy));
    EXPECT_EQ(copy.GetOriginatorName(), "Tom Lane");
    EXPECT_EQ(copy.GetOriginatorAddress(), "tom@example.com");
    ASSERT_EQ(copy.GetMailItem().recipients.size(), 1u);
    const MailRecipient& to = copy.GetMailItem().recipients[0];
    EXPECT_EQ(to.type, kRecipientTo);
    opened.push_back(std::string(copy.linkedEntry().IDentification) + " " + to.name + " <" + to.address + ">");
  }
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{"ACME Acme Tools <acme@example.com>",
                                              "BETA Brown, Bob <bob@example.com>"}));
}

LRESULT ListHostProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(host, message, wParam, lParam);
}

// A plain window of its own class inside `top`, to hold a list window.
HWND MakeListHost(const char* className, QWidget& top) {
  WNDCLASS host;
  host.lpszClassName = className;
  host.lpfnWndProc = &ListHostProc;
  RegisterClass(host);
  return CreateWindowEx(0, className, "", WS_CHILD, 0, 0, 300, 200, HWND(&top), 1);
}

// A list window of entry rows (the entry's id as the row's name) inside `top`,
// every row but NOPE's marked.
HWND MakeEntryList(const char* className, QWidget& top, std::initializer_list<const char*> ids) {
  EXPECT_TRUE(RegisterListWindowClasses());
  const HWND parent = MakeListHost(className, top);
  ResetItemList();
  for (const char* id : ids) {
    char* data = static_cast<char*>(AllocateMemory(32));
    std::memset(data, 0, 32);
    SetRowEntryId(data, id);
    ItemNode* node = AppendItem(id, data);
    if (std::strcmp(id, "NOPE") != 0) node->flags |= kItemMarked;
  }
  ListWindowCreation creation;
  creation.columnCount = 1;
  CreateListWindow(parent, creation);
  ResetItemList();
  return GetFirstChildWindow(parent);
}

// The recipients screen's choice of one message to the marked rows, naming them
// as recipients of the kind (1 To, 2 Cc, 3 Bcc).
EmailRecipients OneMessageToMarked(int recipientKind) {
  EmailRecipients choice;
  choice.selection = kEmailMarkedEntries;
  choice.recipientKind = recipientKind;
  choice.massMailing = 0;
  return choice;
}

// One message to the marked rows of a list: the entries' addresses as Cc
// recipients; the one without an address is asked about (1 of 3), and No sends
// nothing.
TEST_F(MassMailingTest, OneMessageNamesTheMarkedEntries) {
  QWidget top;
  const HWND list = MakeEntryList("TestMailingHost", top, {"ACME", "BETA", "GAMMA", "NOPE"});
  ASSERT_TRUE(list);
  EXPECT_EQ(ChosenListEntries(list, kEmailMarkedEntries).size(), 3u);
  EXPECT_EQ(ChosenListEntries(list, kEmailListedEntries).size(), 4u);

  const EmailRecipients choice = OneMessageToMarked(2);
  MailItem item;
  EXPECT_EQ(SendToChosenEntries(HWND(), list, choice, item), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text.rfind("1 of the 3 chosen entries", 0), 0u) << boxes_[0].text;
  ASSERT_EQ(item.recipients.size(), 2u);
  EXPECT_EQ(item.recipients[0].address, "acme@example.com");
  EXPECT_EQ(item.recipients[1].address, "bob@example.com");
  EXPECT_EQ(item.recipients[1].type, kRecipientCc);

  SetMessageBoxAnswerSink([](const MessageBoxRequest&) { return IDNO; });
  MailItem refused;
  EXPECT_EQ(SendToChosenEntries(HWND(), list, choice, refused), 0);
  EXPECT_TRUE(smtp_.Received().empty());
  ResetItemList();
}

// Regression: an entry's e-mail field holding CR LF (as a received file can put
// there) smuggled SMTP commands into the session. Every way of addressing
// entries refuses it, names the entry, and sends nothing to anyone.
TEST_F(MassMailingTest, AnAddressWithALineBreakIsRefusedWithItsEntryNamed) {
  History(1);
  AddAddress("GAMMA", 0, "gamma@example.com>\r\nRCPT TO:<eve@example.com");
  // The entry as its row names it (this test's list rows show the id).
  auto refusedOnce = [&](const char* way, const std::string& name = "Gamma Goods") {
    const std::string refusal = "The e-mail address of " + name + " cannot be used: it holds a line break.";
    ASSERT_EQ(boxes_.size(), 1u) << way;
    EXPECT_NE(boxes_[0].text.find(refusal), std::string::npos) << way << ": " << boxes_[0].text;
    boxes_.clear();
  };

  // A message to each entry: refused before the user writes it.
  const MailingResult result =
      SendMassMailing(HWND(), Entries({{"ACME", "Acme Tools"}, {"GAMMA", "Gamma Goods"}}), item_, false);
  EXPECT_FALSE(result.started);
  EXPECT_EQ(composed_, 0);
  EXPECT_TRUE(MailNotes().empty());
  refusedOnce("mass mailing");

  // One message to the marked entries.
  QWidget top;
  const HWND list = MakeEntryList("TestRefusedHost", top, {"ACME", "GAMMA"});
  ASSERT_TRUE(list);
  const EmailRecipients choice = OneMessageToMarked(1);
  MailItem marked;
  EXPECT_EQ(SendToChosenEntries(HWND(), list, choice, marked), 0);
  refusedOnce("one message", "GAMMA");

  // The current entry of a window without a list.
  QWidget frame;
  QWidget notes(&frame);
  SetMainFrameWindowSource([&frame] { return HWND(&frame); });
  SetWindowTableSlot(3, HWND(&notes));
  SetDocumentEntrySource([] { return MakeEntryKey("GAMMA", 0); });
  GetFrameworkSeams().activeDataView = [&notes] { return HWND(&notes); };
  MailItem current;
  EXPECT_EQ(SendEmailToSelectedEntries(HWND(), current), 0);
  GetFrameworkSeams().activeDataView = nullptr;
  SetDocumentEntrySource({});
  ClearWindowTable();
  SetMainFrameWindowSource({});
  EXPECT_TRUE(current.recipients.empty());
  refusedOnce("current entry");

  EXPECT_EQ(smtp_.Received(), std::vector<std::string>{});
}

// From the daily calendar the message goes to the entry of the day's current row.
TEST_F(MassMailingTest, DailyCalendarAddressesTheCurrentAppointmentsEntry) {
  ASSERT_TRUE(RegisterListWindowClasses());
  QWidget frame;
  const HWND daily = MakeListHost("TestDailyHost", frame);
  ResetItemList();
  auto* row = static_cast<DayRow*>(AllocateMemory(sizeof(DayRow)));
  std::memset(row, 0, sizeof(DayRow));
  std::strncpy(row->entryKey, "BETA", sizeof row->entryKey);
  AppendItem("9:00 Bob", row);
  ListWindowCreation creation;
  creation.columnCount = 1;
  CreateListWindow(daily, creation);
  ResetItemList();
  QWidget calendar(&frame);
  SetMainFrameWindowSource([&frame] { return HWND(&frame); });
  SetWindowTableSlot(5, HWND(&calendar));
  GetFrameworkSeams().activeDataView = [&calendar] { return HWND(&calendar); };
  GetFrameworkSeams().calendarViewType = [] { return kCalendarDaily; };
  GetFrameworkSeams().dailyCalendarWindow = [daily] { return daily; };
  MailItem item;
  EXPECT_EQ(SendEmailToSelectedEntries(HWND(), item), 1);
  // In another view of the calendar the message starts empty.
  GetFrameworkSeams().calendarViewType = [] { return 33147; };
  MailItem monthly;
  EXPECT_EQ(SendEmailToSelectedEntries(HWND(), monthly), 1);
  GetFrameworkSeams().activeDataView = nullptr;
  GetFrameworkSeams().calendarViewType = nullptr;
  GetFrameworkSeams().dailyCalendarWindow = nullptr;
  ClearWindowTable();
  SetMainFrameWindowSource({});
  ResetItemList();
  ASSERT_EQ(item.recipients.size(), 1u);
  EXPECT_EQ(item.recipients[0].address, "bob@example.com");
  EXPECT_TRUE(monthly.recipients.empty());
  EXPECT_TRUE(boxes_.empty());
}

// Opportunity rows name their entry after the opportunity's own key.
TEST_F(MassMailingTest, OpportunityRowsGiveTheirEntry) {
  ASSERT_TRUE(RegisterListWindowClasses());
  QWidget top;
  const HWND parent = MakeListHost("TestOpportunityHost", top);
  ResetItemList();
  for (const char* entry : {"ACME", "", "BETA"}) {
    auto* row = static_cast<OpportunityListItem*>(AllocateMemory(sizeof(OpportunityListItem)));
    std::memset(row, 0, sizeof(OpportunityListItem));
    std::strncpy(row->identification, "OPP", sizeof row->identification);
    std::strncpy(row->entryId, entry, sizeof row->entryId);
    AppendItem("Deal", row);
  }
  ListWindowCreation creation;
  creation.columnCount = 1;
  CreateListWindow(parent, creation);
  ResetItemList();
  const HWND list = GetFirstChildWindow(parent);
  const std::vector<MailingEntry> entries = ChosenListEntries(list, kEmailListedEntries, true);
  ResetItemList();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_STREQ(entries[0].key.IDentification, "ACME");
  EXPECT_STREQ(entries[1].key.IDentification, "BETA");
  EXPECT_EQ(EntryEmailAddress(entries[1].key), "bob@example.com");
}

}  // namespace
