// E-mail messages and the Address Book of a running program: a message dropped
// on the Address Book with no row under it makes an entry of its sender, and the
// E-mail window's Show in Address Book brings a message's entry up there.

#include "shell/tests/shell_fixture.h"

#include "addressbook/entry/entry_dependants.h"
#include "addressbook/entry/entry_editor.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/record_calls.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "mail/email_message.h"
#include "mail/email_window.h"
#include "mail/entry_lookup.h"
#include "mail/entry_mail.h"
#include "mail/mail_layer.h"
#include "mail/mail_store.h"
#include "mail/mail_text.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kFirstKindButton = 1147;  // individual, company, contact for a new company

class EmailEntriesTest : public FolderShellFixture {
 protected:
  void SetUp() override {
    FolderShellFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(mail_.isValid());
    const std::string folder = FilledFolder("filled", 12, 5, 0, 0);
    ASSERT_FALSE(folder.empty());
    frame_ = Start("/P:" + folder);
    ASSERT_NE(frame_, nullptr) << BoxTexts();
    frame_->show();
    frame_->OpenAddressBookWindow();
    ASSERT_NE(GetAddressBookListWindow(), nullptr);
    // The Address Book fills its list in idle time.
    for (int pass = 0, rows = -1; pass < 200; ++pass) {
      Pump();
      app_->OnIdle(0);
      app_->OnIdle(1);
      const int now = ListedRows();
      if (now > 0 && now == rows) break;
      rows = now;
    }
    ASSERT_NE(BookRow(), nullptr);
    StartLocalMailAccount(mail_.path());
    char name[64] = {};
    field_ = GetEmailFieldNumber(name);
    ASSERT_NE(field_, 0) << "the program makes the e-mail field";
    boxes_.clear();
  }
  void TearDown() override {
    SetUnattendedMode(previousMode_);
    if (CEmailView* view = OpenEmailView())
      if (CFrameWnd* frame = view->GetParentFrame()) frame->SendMessage(WM_CLOSE, 0, 0);
    Pump();
    MailLayer::Instance().StopMailSystem();
    FolderShellFixture::TearDown();
  }

  void Deliver(const std::string& file, const std::string& from, const std::string& subject) {
    QFile out(mail_.filePath(QString::fromStdString("new/" + file)));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(("From: " + from + "\r\nTo: tom@example.com\r\nSubject: " + subject +
               "\r\nDate: Wed, 16 Dec 2026 09:00:00 +0000\r\n\r\nText\r\n")
                  .c_str());
  }

  // The E-mail window, open, with what the Maildir holds now.
  CEmailView* EmailWindow() {
    frame_->OpenEmailWindow();
    Pump();
    CEmailView* view = OpenEmailView();
    if (view) {
      view->SendMessage(WM_COMMAND, kDeliverNowCommand, 0);
      Pump();
    }
    return view;
  }

  // The message row of that subject in the window's list.
  static ItemNode* MessageRow(CEmailView* view, const std::string& subject) {
    ListWindowData* data = GetListWindowData(view->GetListWindow());
    ItemNode* row = data ? data->list.head : nullptr;
    while (row && row->previous) row = row->previous;
    for (; row; row = row->next)
      if (EmailMessage* message = MailStore::RowMessage(row))
        if (message->GetSubject() == subject) return row;
    return nullptr;
  }

  static int ListedRows() {
    HWND list = GetKindListWindow(kKindAddressBook);
    int rows = 0;
    if (list && PushItemList()) {
      if (LoadListWindowList(list))
        for (ItemNode* n = GetFirstItem(); n; n = n->next) ++rows;
      PopItemList();
    }
    return rows;
  }
  static ItemNode* BookRow() {
    EntryListWindow* book = GetAddressBookListWindow();
    return book ? book->CurrentRow() : nullptr;
  }
  static std::string BookRowId() {
    ItemNode* row = BookRow();
    return row && row->data ? RowEntryId(row->data).c_str() : std::string();
  }

  // The Save Address Book Entry As screen gets the kind, then the entry editor
  // (with the sender's name split into it) is confirmed or cancelled.
  void AnswerKindAndEditor(int kind, bool confirm, std::string* editorLast) {
    answer_ = [this, kind, confirm, editorLast] {
      QWidget* screen = QApplication::activeModalWidget();
      if (!screen) {
        QTimer::singleShot(10, answer_);
        return;
      }
      const HWND dialog(screen);
      if (dialog == CurrentEntryEditor()) {
        *editorLast = GetDlgItemText(EntryEditorPageWindow(kAddressPage), 109);
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(confirm ? IDOK : IDCANCEL, BN_CLICKED), 0);
        // A refused OK leaves the editor up: it is cancelled so that nothing hangs.
        QTimer::singleShot(50, [dialog] {
          auto* editor = dynamic_cast<DialogWindow*>(CurrentEntryEditor().widget());
          if (editor && !editor->isEnded()) SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        return;
      }
      if (GetDlgItem(dialog, kFirstKindButton).widget()) {
        for (int i = 0; i < 3; ++i) CheckDlgButton(dialog, kFirstKindButton + i, i == kind ? 1 : 0);
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kind < 0 ? IDCANCEL : IDOK, BN_CLICKED), 0);
        if (kind < 0) return;
      }
      QTimer::singleShot(10, answer_);
    };
    QTimer::singleShot(10, answer_);
  }

  CMainFrame* frame_ = nullptr;
  QTemporaryDir mail_;
  uint16_t field_ = 0;
  UnattendedMode previousMode_ = SetUnattendedMode(UnattendedMode::kOff);
  std::function<void()> answer_;
};

// A message dropped where no row is: the sender's name is split into the new
// entry of the kind chosen, the sender's address becomes the entry's, the new
// row is the Address Book's current row and the message is linked to it.
TEST_F(EmailEntriesTest, ADroppedMessagesSenderBecomesAnEntryOfTheChosenKind) {
  const struct {
    const char* what;
    int kind;
    const char* from;
    char recType;
    const char* last;
    const char* first;
    const char* initial;
    const char* company;  // a contact's new company: the name of its entry
  } cases[] = {
      {"individual", 0, "Ann B. Smith <ann@example.com>", '2', "Smith", "Ann", "B", nullptr},
      {"company", 1, "Globex Trading <sales@globex.example>", '1', "Globex Trading", "", "", nullptr},
      {"contact for a new company", 2, "Carl Jung <carl@jung.example>", '3', "Jung", "Carl", "", "Carl Jung"},
      {"a sender without a name", 0, "dora@example.net", '2', "dora@example.net", "", "", nullptr},
  };
  int n = 0;
  for (const auto& c : cases) Deliver("17000000" + std::to_string(++n) + ".a", c.from, c.what);
  CEmailView* view = EmailWindow();
  ASSERT_NE(view, nullptr) << BoxTexts();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ItemNode* row = MessageRow(view, c.what);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(MailStore::RowMessage(row)->linkedEntryName(), "") << "no entry has the address yet";
    const std::string before = BookRowId();
    std::string editorLast;
    AnswerKindAndEditor(c.kind, true, &editorLast);
    DropEmailOnEntry(*view->Store(), row, HWND(), nullptr, true);
    Pump();
    ItemNode* added = BookRow();
    ASSERT_TRUE(added && added->data);
    const std::string id = RowEntryId(added->data).c_str();
    ASSERT_NE(id, before) << BoxTexts();
    const uint16_t contact = RowContactNumber(added->data);
    auto entry = std::make_unique<EntryRecord>();
    ASSERT_EQ(ReadEntryRecord(id.c_str(), contact, entry.get(), kNoLock), 0);
    EXPECT_EQ(entry->RecType[0], c.recType);
    EXPECT_STREQ(entry->Last_Name, c.last);
    EXPECT_STREQ(entry->First_Name, c.first);
    EXPECT_STREQ(entry->middleInitial, c.initial);
    if (c.company) {
      auto company = std::make_unique<EntryRecord>();
      ASSERT_EQ(ReadEntryRecord(id.c_str(), 0, company.get(), kNoLock), 0);
      EXPECT_EQ(company->RecType[0], '1');
      EXPECT_STREQ(company->Last_Name, c.company);
    }
    const std::string address = WithoutSmtpPrefix(MailStore::RowMessage(MessageRow(view, c.what))->GetOriginatorAddress());
    EXPECT_EQ(ReadUserFieldText(MakeEntryKey(id.c_str(), contact), field_, 119), address);
    // The window reads its messages again: the message now names its new entry.
    row = MessageRow(view, c.what);
    ASSERT_NE(row, nullptr);
    const EntryKey link = MailStore::RowMessage(row)->linkedEntry();
    EXPECT_EQ(std::string(link.IDentification, strnlen(link.IDentification, sizeof link.IDentification)), id);
    EXPECT_EQ(+link.Contact_Number, contact);
    EXPECT_NE(MailStore::RowMessage(row)->linkedEntryName(), "");
  }
}

// Cancelling the kind or the editor makes nothing, and the message keeps no link.
TEST_F(EmailEntriesTest, ACancelledKindOrEditorMakesNoEntry) {
  Deliver("1700000001.a", "Eve Adams <eve@example.com>", "Hello");
  CEmailView* view = EmailWindow();
  ASSERT_NE(view, nullptr) << BoxTexts();
  for (const bool atTheEditor : {false, true}) {
    SCOPED_TRACE(atTheEditor ? "the editor cancelled" : "the kind cancelled");
    ItemNode* row = MessageRow(view, "Hello");
    ASSERT_NE(row, nullptr);
    const std::string before = BookRowId();
    std::string editorLast;
    AnswerKindAndEditor(atTheEditor ? 0 : -1, false, &editorLast);
    DropEmailOnEntry(*view->Store(), row, HWND(), nullptr, true);
    Pump();
    EXPECT_EQ(editorLast, atTheEditor ? "Adams" : "");
    EXPECT_EQ(BookRowId(), before);
    row = MessageRow(view, "Hello");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(MailStore::RowMessage(row)->linkedEntryName(), "");
    std::string name;
    EntryKey key{};
    EXPECT_FALSE(FindEntryByEmailAddress("eve@example.com", &name, &key));
  }
}

// Show in Address Book (33378) makes the current message's entry the Address
// Book's current row; a message without an entry leaves the Address Book alone.
TEST_F(EmailEntriesTest, ShowInAddressBookBringsUpTheMessagesEntry) {
  ItemNode* last = BookRow();
  ASSERT_TRUE(last && last->data);
  while (last->next) last = last->next;
  const std::string id = RowEntryId(last->data).c_str();
  const uint16_t contact = RowContactNumber(last->data);
  ASSERT_NE(id, BookRowId()) << "the entry is not the current row yet";
  EmailMessage owner;
  owner.GetMailItem().originatorAddress = "pat@example.com";
  owner.linkedEntry() = MakeEntryKey(id.c_str(), contact);
  ASSERT_TRUE(UpdateEntryEmailAddress(owner));

  const struct {
    const char* from;
    const char* shown;  // the Address Book's current row afterwards; null: unchanged
  } cases[] = {{"Quinn <quinn@nowhere.example>", nullptr}, {"Pat <pat@example.com>", id.c_str()}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    const std::string subject = "Order " + std::to_string(++n);
    Deliver("170000000" + std::to_string(n) + ".a", c.from, subject);
    CEmailView* view = EmailWindow();
    ASSERT_NE(view, nullptr) << BoxTexts();
    ItemNode** current = view->CurrentRow();
    ASSERT_TRUE(current);
    *current = MessageRow(view, subject);
    ASSERT_NE(*current, nullptr);
    EXPECT_EQ(MailStore::RowMessage(*current)->linkedEntryName().empty(), c.shown == nullptr);
    const std::string before = BookRowId();
    view->SendMessage(WM_COMMAND, kShowLinkedEntryCommand, 0);
    Pump();
    EXPECT_EQ(BookRowId(), c.shown ? c.shown : before);
  }
}

}  // namespace
