/*
 * Runs the IMAP mail store against a real Dovecot server on this computer, with TreeHost in place
 * of the E-mail window. Two connections meet at the server: the store under test, and other_,
 * which acts as another mail program that delivers, counts and removes messages. A typical test
 * delivers mail, opens the store on a host, selects a folder there and lets the store load it,
 * then compares the host's rows with the server's own counts. News from the watcher reaches the
 * store while the test runs the Qt event loop, so tests that expect it must pump events. The
 * closing tests cover the choice of protection, the certificate check and folder names without the
 * shared fixture.
 */
#include "mail/imap_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <QDateTime>

#include <list>

#include "mail/email_message.h"
#include "mail/mail_layer.h"
#include "mail/mail_passwords.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include "mail_test_support.h"
#include "platform/ui/message_box.h"
#include "test_dovecot.h"

namespace {

// The E-mail window as the store sees it: a folder tree of plain records.
class TreeHost : public MailStoreHost {
 public:
  // The address of a Folder is the item handle the store gets from InsertFolderItem and passes
  // back to update or remove it.
  struct Folder {
    std::string label;
    int slot = -1;
    std::string name;
    bool bold = false;
  };

  // The constructor and destructor pair up: the host owns the message list, and the store fills it
  // through MessageList.
  TreeHost() { InitItemListState(&list); }
  ~TreeHost() override { FreeSavedItemList(&list); }
  bool HasSelectedFolder() override { return selected != nullptr; }
  int SelectedFolderSlot(std::string* filter) override {
    *filter = shortcutFilter;
    return selected ? selected->slot : -1;
  }
  std::string SelectedFolderText() override { return selected ? selected->label : std::string(); }
  std::string CurrentEntryItemText() override { return "Acme"; }
  MailFilterChoices FilterChoices() override { return {}; }
  ItemListState* MessageList() override { return &list; }
  ItemNode** CurrentRow() override { return &current; }
  void ListChanged() override {}
  void SetCaption(const std::string& text) override { caption = text; }
  HWND Window() override { return nullptr; }
  void ShowMessageScreen(EmailMessage& message, ItemNode*) override { shown = message.GetSubject(); }
  void* InsertFolderItem(void*, const std::string& label, int slot, const std::string& name) override {
    // A std::list keeps the addresses of its elements when others are added or removed, so the
    // handles stay valid; a vector would move them. The parent handle is ignored, which makes the
    // tree flat.
    folders.push_back(Folder{label, slot, name, false});
    return &folders.back();
  }
  void UpdateFolderItem(void* item, const std::string& label, bool unread) override {
    static_cast<Folder*>(item)->label = label;
    static_cast<Folder*>(item)->bold = unread;
  }
  void RemoveFolderItem(void* item) override {
    // The selection is dropped before the folder is destroyed, otherwise selected would point at
    // freed memory. The store then sees that no folder is selected.
    if (selected == item) selected = nullptr;
    folders.remove_if([item](const Folder& folder) { return &folder == item; });
  }
  std::string SelectedFolderName() override { return selected ? selected->name : std::string(); }
  void SetSenderHeading(bool sentTo) override { sentToHeading = sentTo; }

  Folder* Named(const std::string& name) {
    for (Folder& folder : folders)
      if (folder.name == name) return &folder;
    return nullptr;
  }

  // Returns the first folder in the slot, or nullptr, which tests also use to show that a slot is
  // not in the tree.
  Folder* Slot(int slot) {
    for (Folder& folder : folders)
      if (folder.slot == slot) return &folder;
    return nullptr;
  }

  ItemListState list{};
  ItemNode* current = nullptr;
  std::list<Folder> folders;
  Folder* selected = nullptr;
  std::string shortcutFilter;
  std::string caption;
  std::string shown;
  bool sentToHeading = false;
};

// Starts a server without TLS for each test and skips the test if none can be started. Message
// boxes are recorded and answered, so no test waits for a user.
class ImapStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenProgramTexts();
    const std::string reason = server_.Start(false);
    if (!reason.empty()) GTEST_SKIP() << "no test IMAP server: " << reason;
    // This connection stays separate from the store's, so what it reports is the server's state
    // and not something the store remembers.
    ASSERT_TRUE(other_.Connect(server_.Endpoint())) << other_.error();
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes_.push_back(request.text);
      return 6;  // Yes
    });
    sinkSet_ = true;
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp. The flag tells whether the sink was replaced, and
    // so whether previousSink_ holds anything to put back.
    if (sinkSet_) SetMessageBoxAnswerSink(previousSink_);
  }

  MailAccount Account() const {
    MailAccount account;
    account.name = "work";
    account.kind = MailAccountKind::kImap;
    account.address = "ann@example.com";
    account.imapHost = "127.0.0.1";
    account.imapPort = server_.port();
    account.imapUser = TestDovecot::kUser;
    return account;
  }

  // Appends unread messages numbered from first, so a later call can avoid repeating subjects: a
  // count of 3 from 2 gives Note 2, Note 3 and Note 4. An ASSERT here ends this helper but not the
  // calling test.
  void Deliver(int count, const std::string& folder = "INBOX", int first = 0) {
    for (int i = first; i < first + count; ++i)
      ASSERT_TRUE(other_.Append(folder, TestDovecot::Message("bob@example.com", "Note " + std::to_string(i), i), false))
          << other_.error() << server_.log();
  }

  // The store keeps working with the host after this returns, so callers declare the host first
  // and the store is destroyed before it. ASSERT cannot be used in a function that returns a
  // value; a failed Open is reported and the store is returned anyway.
  std::unique_ptr<ImapMailStore> OpenStore(TreeHost& host) {
    auto store = std::make_unique<ImapMailStore>(Account(), TestDovecot::kPassword);
    store->SetNewMailSound([this] { ++sounds_; });
    EXPECT_TRUE(store->Open(&host));
    return store;
  }

  // LoadSelectedFolder takes no folder, so the choice must be made in the host before the call.
  void Show(TreeHost& host, ImapMailStore& store, int slot) {
    host.selected = host.Slot(slot);
    ASSERT_NE(host.selected, nullptr);
    store.LoadSelectedFolder();
  }

  std::vector<std::string> Subjects(TreeHost& host) {
    std::vector<std::string> subjects;
    // GetFirstItem takes no list as an argument: it walks the borrowed one, so the borrow must
    // come first.
    BorrowedMessageList list(&host.list);
    for (ItemNode* node = GetFirstItem(); node; node = node->next) subjects.push_back(node->name);
    return subjects;
  }

  // The index counts from 0. The node belongs to the host's list, so fetch it again after a call
  // that lists the folder anew.
  ItemNode* Row(TreeHost& host, int index) {
    BorrowedMessageList list(&host.list);
    return GetItemAt(index);
  }

  // Asks the server by STATUS, which neither selects the folder nor marks anything read.
  uint32_t Count(const std::string& folder, uint32_t* unseen = nullptr) {
    ImapFolderStatus status;
    EXPECT_TRUE(other_.Status(folder, &status)) << other_.error();
    if (unseen) *unseen = status.unseen;
    return status.messages;
  }

  // Lets queued news reach the store, until the list has `rows` rows (at most a
  // few seconds: the watcher is told at once by IDLE).
  bool PumpUntilRows(TreeHost& host, size_t rows) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
      // The watcher's news is queued for this thread and is handled in here; sleeping alone would
      // leave the list unchanged.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      // The row count must match exactly, so the same wait serves for messages that arrive and for
      // messages that go.
      if (Subjects(host).size() == rows) return true;
      QThread::msleep(20);
    }
    return false;
  }

  // The server is declared before the session, so it is destroyed after it and the session still
  // has its server while closing.
  TestDovecot server_;
  ImapSession other_;
  MessageBoxAnswerSink previousSink_;
  bool sinkSet_ = false;
  std::vector<std::string> boxes_;
  int sounds_ = 0;
};

TEST_F(ImapStoreTest, TreeHasInboxSentAndTrashInTheirSlots) {
  Deliver(2);
  TreeHost host;
  auto store = OpenStore(host);
  ASSERT_NE(host.Slot(kInboxSlot), nullptr);
  ASSERT_NE(host.Slot(kSentItemsSlot), nullptr);
  ASSERT_NE(host.Slot(kDeletedItemsSlot), nullptr);
  uint32_t unseen = 0;
  EXPECT_EQ(Count("INBOX", &unseen), 2u);
  EXPECT_EQ(unseen, 2u);
  // The number is the count of unread messages, and the label is bold while there are some. Sent
  // and Trash are empty here and show the bare name.
  EXPECT_EQ(host.Slot(kInboxSlot)->label, "Inbox (2)");
  EXPECT_TRUE(host.Slot(kInboxSlot)->bold);
  EXPECT_EQ(host.Slot(kSentItemsSlot)->label, "Sent");
  EXPECT_EQ(host.Slot(kDeletedItemsSlot)->label, "Trash");
  EXPECT_EQ(store->sentFolder(), "Sent");
  EXPECT_EQ(store->trashFolder(), "Trash");
  // The store gives the tree no Outbox.
  EXPECT_EQ(host.Slot(kOutboxSlot), nullptr);
  for (int slot : {kEntryInboxSlot, kEntrySentSlot, kEntryDeletedSlot}) EXPECT_NE(host.Slot(slot), nullptr) << slot;
}

TEST_F(ImapStoreTest, ListsInBatchesOfThirty) {
  struct Case {
    int messages;
    std::vector<int> batches;
  };
  // Listing goes on until a batch comes back short. 75 messages give 30, 30 and 15; exactly 30
  // give a full batch and then an empty one, because a full batch cannot show that it was the
  // last; an empty folder gives one batch of 0.
  const Case cases[] = {{75, {30, 30, 15}}, {30, {30, 0}}, {0, {0}}};
  int delivered = 0;
  for (const Case& c : cases) {
    // Numbering continues across the cases: the second one starts at Note 75.
    Deliver(c.messages, "INBOX", delivered);
    delivered += c.messages;
    TreeHost host;
    auto store = OpenStore(host);
    Show(host, *store, kInboxSlot);
    EXPECT_EQ(store->batchSizes(), c.batches) << c.messages;
    EXPECT_EQ(Subjects(host).size(), static_cast<size_t>(c.messages));
    // The store is closed first, so it no longer follows the Inbox while the other connection
    // empties it.
    store->Close();
    // Empty the Inbox for the next case.
    std::vector<uint32_t> uids;
    // SEARCH and EXPUNGE act on the selected folder, so SELECT has to come first.
    ASSERT_TRUE(other_.Select("INBOX"));
    ASSERT_TRUE(other_.SearchAll(&uids));
    ASSERT_TRUE(other_.Expunge(uids));
  }
}

TEST_F(ImapStoreTest, ListingKeepsMessagesUnseenAndDecodesSubjects) {
  // The sender's name is raw UTF-8 and the subject an encoded word. Both must come out in the
  // program's single-byte text: the bytes C3 A9 become E9, and the ë in the name becomes EB.
  ASSERT_TRUE(other_.Append("INBOX", TestDovecot::Message("\"Zoë Brandt\" <zoe@example.com>", "=?utf-8?q?Caf=C3=A9_au_lait?=", 1), false));
  Deliver(3, "INBOX", 2);
  TreeHost host;
  auto store = OpenStore(host);
  Show(host, *store, kInboxSlot);
  const std::vector<std::string> subjects = Subjects(host);
  ASSERT_EQ(subjects.size(), 4u);
  EXPECT_NE(std::find(subjects.begin(), subjects.end(), "Caf\xE9 au lait"), subjects.end());
  uint32_t unseen = 0;
  EXPECT_EQ(Count("INBOX", &unseen), 4u);
  // Fetching message text without PEEK would set the Seen flag on the server and turn this count
  // down.
  EXPECT_EQ(unseen, 4u) << "listing marked messages read";
  // Every row is unread, and the sender came from the envelope.
  for (int i = 0; i < 4; ++i) {
    EmailMessage* message = MailStore::RowMessage(Row(host, i));
    ASSERT_NE(message, nullptr);
    EXPECT_NE(message->GetFlags() & kMailUnread, 0);
    if (message->GetSubject() == "Caf\xE9 au lait") {
      EXPECT_EQ(message->GetOriginatorName(), "Zo\xEB Brandt");
      EXPECT_EQ(message->GetOriginatorAddress(), "zoe@example.com");
      // Regression: the row showed the server's arrival time and changed to the
      // message's own Date once the message was opened. It shows the Date at once.
      const QDateTime written =
          QDateTime::fromString("Wed, 16 Dec 2026 09:01:00 +0000", Qt::RFC2822Date).toLocalTime();
      // Reads the row's message at each call, so the same check can be made before and after the
      // message is opened.
      const auto shown = [message] {
        const MailItem& item = message->GetMailItem();
        return QDateTime(QDate(item.year, item.month, item.day), QTime(item.hour, item.minute, item.second));
      };
      EXPECT_EQ(shown(), QDateTime(written.date(), written.time()));
      ASSERT_TRUE(store->FetchFullMessage(Row(host, i)));
      EXPECT_EQ(shown(), QDateTime(written.date(), written.time())) << "opening it keeps the date shown";
    }
  }
  // The caption counts the messages in the list, not just the unread ones.
  EXPECT_EQ(host.caption, "E-mail [Inbox (All Messages: 4)]");
}

TEST_F(ImapStoreTest, OpeningAMessageReadsItAndMarkAsUnreadSurvivesRefresh) {
  Deliver(2);
  TreeHost host;
  auto store = OpenStore(host);
  Show(host, *store, kInboxSlot);
  ItemNode* row = Row(host, 0);
  ASSERT_TRUE(store->FetchFullMessage(row));
  EmailMessage* message = MailStore::RowMessage(row);
  // Opening clears the unread flag in the row, and the count below shows that the server was told
  // as well.
  EXPECT_EQ(message->GetFlags() & kMailUnread, 0);
  EXPECT_NE(message->GetBody().find("Body of"), std::string::npos);
  uint32_t unseen = 0;
  Count("INBOX", &unseen);
  EXPECT_EQ(unseen, 1u);
  // The subject is copied because Refresh lists the folder again; the message is then looked for
  // by subject, not through the old row.
  const std::string subject = message->GetSubject();
  // No row carries a mark here, so the status applies to the row that is passed in.
  store->SetStatusOfMarkedMessages(row, kMarkAsUnread);
  // The Inbox's label counts the message unread again at once.
  for (const TreeHost::Folder& folder : host.folders)
    if (folder.slot == kInboxSlot) EXPECT_EQ(folder.label, "Inbox (2)");
  store->Refresh();
  bool found = false;
  for (int i = 0; i < 2; ++i) {
    EmailMessage* again = MailStore::RowMessage(Row(host, i));
    if (again->GetSubject() != subject) continue;
    found = true;
    EXPECT_NE(again->GetFlags() & kMailUnread, 0);
  }
  EXPECT_TRUE(found);
  // The flag in the row could be right on this side alone; the server's count proves that the
  // change was stored there.
  Count("INBOX", &unseen);
  EXPECT_EQ(unseen, 2u);
}

// A message with a ten-megabyte attachment lists and opens with its sender and
// subject, as a small one does.
TEST_F(ImapStoreTest, AMessageWithALargeAttachmentKeepsItsSenderAndSubject) {
  ASSERT_TRUE(other_.Append("INBOX", TestDovecot::MessageWithPdf(10 * 1024 * 1024, 1), false));
  TreeHost host;
  auto store = OpenStore(host);
  Show(host, *store, kInboxSlot);
  ItemNode* row = Row(host, 0);
  ASSERT_NE(row, nullptr);
  // The subject is already in the row before the message is opened, so listing must supply it
  // without the attachment's help.
  EXPECT_STREQ(row->name, TestDovecot::kPdfSubject);
  EmailMessage* listed = MailStore::RowMessage(row);
  EXPECT_EQ(listed->GetOriginatorAddress(), TestDovecot::kPdfSenderAddress);
  ASSERT_TRUE(store->FetchFullMessage(row));
  EmailMessage* message = MailStore::RowMessage(row);
  EXPECT_EQ(message->GetSubject(), TestDovecot::kPdfSubject);
  EXPECT_EQ(message->GetOriginatorName(), TestDovecot::kPdfSender);
  EXPECT_EQ(message->GetOriginatorAddress(), TestDovecot::kPdfSenderAddress);
  // The attachment is checked after the fetch, since the full message is what brings it in.
  ASSERT_EQ(message->GetAttachmentCount(), 1);
  EXPECT_EQ(message->GetAttachmentName(0), TestDovecot::kPdfName);
}

// Regression: opening a message put the row's sender and subject over the whole
// message's, so a row listed without them (an envelope the server kept empty)
// opened without them too, with Reply greyed. The message's own stand; the
// row's stay only where the message has none.
TEST_F(ImapStoreTest, TheWholeMessagesSenderAndSubjectStandOverAnEmptyRow) {
  ASSERT_TRUE(other_.Append("INBOX", TestDovecot::Message("Bob <bob@example.com>", "Prices", 1), false));
  // This message has a To header and no From or Subject, so its row starts with an empty subject.
  ASSERT_TRUE(other_.Append("INBOX", "To: ann@example.com\r\n\r\nNo sender, no subject.\r\n", false));
  TreeHost host;
  auto store = OpenStore(host);
  Show(host, *store, kInboxSlot);
  for (int i = 0; i < 2; ++i) {
    EmailMessage* message = MailStore::RowMessage(Row(host, i));
    ASSERT_NE(message, nullptr);
    // The rows are told apart by the empty subject, so the test does not depend on the order of
    // the list.
    const bool bare = message->GetSubject().empty();
    MailItem& listed = message->GetMailItem();
    // Each row is set to the opposite of its message: the complete message gets an empty row, the
    // bare one a filled row. Opening must then give "Prices" from the message in one case and "As
    // listed" from the row in the other.
    listed.subject = bare ? "As listed" : "";
    listed.originatorName = bare ? "Listed Sender" : "";
    listed.originatorAddress = bare ? "listed@example.com" : "";
    ASSERT_TRUE(store->FetchFullMessage(Row(host, i)));
    EXPECT_EQ(message->GetSubject(), bare ? "As listed" : "Prices");
    EXPECT_EQ(message->GetOriginatorName(), bare ? "Listed Sender" : "Bob");
    EXPECT_EQ(message->GetOriginatorAddress(), bare ? "listed@example.com" : "bob@example.com");
  }
}

TEST_F(ImapStoreTest, DeleteMovesToTrashAndInTrashAsksAndExpunges) {
  Deliver(2);
  TreeHost host;
  auto store = OpenStore(host);
  Show(host, *store, kInboxSlot);
  // DeleteCurrentMessage takes no row; the store finds it through the host's CurrentRow.
  host.current = Row(host, 0);
  store->DeleteCurrentMessage();
  EXPECT_TRUE(boxes_.empty()) << "deleting in the Inbox asked: " << (boxes_.empty() ? "" : boxes_[0]);
  EXPECT_EQ(Subjects(host).size(), 1u);
  EXPECT_EQ(Count("INBOX"), 1u);
  EXPECT_EQ(Count("Trash"), 1u);

  Show(host, *store, kDeletedItemsSlot);
  ASSERT_EQ(Subjects(host).size(), 1u);
  {
    BorrowedMessageList list(&host.list);
    // Marks the row as a user would. The block ends the borrow before the store works on the same
    // list.
    GetFirstItem()->flags |= kItemMarked;
  }
  store->DeleteMarkedMessages(&host.current);
  // One question is asked in Trash, and the sink's Yes lets the deletion go ahead; the folder is
  // then empty on the server and in the list.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("permanently delete"), std::string::npos);
  EXPECT_EQ(Count("Trash"), 0u);
  EXPECT_TRUE(Subjects(host).empty());
}

TEST_F(ImapStoreTest, DraggingMovesAndWithCtrlCopies) {
  Deliver(2);
  TreeHost host;
  auto store = OpenStore(host);
  Show(host, *store, kInboxSlot);
  // The last argument says whether to move. With false the Inbox keeps both messages and Sent
  // gains one; with true the Inbox drops to one and Sent rises to two.
  EXPECT_TRUE(store->MoveMessagesToFolder("Sent", Row(host, 0), false));
  EXPECT_EQ(Subjects(host).size(), 2u);
  EXPECT_EQ(Count("INBOX"), 2u);
  EXPECT_EQ(Count("Sent"), 1u);
  EXPECT_TRUE(store->MoveMessagesToFolder("Sent", Row(host, 0), true));
  EXPECT_EQ(Subjects(host).size(), 1u);
  EXPECT_EQ(Count("INBOX"), 1u);
  EXPECT_EQ(Count("Sent"), 2u);
  // The Sent folder lists its recipients under "Sent To".
  Show(host, *store, kSentItemsSlot);
  EXPECT_TRUE(host.sentToHeading);
  EXPECT_TRUE(store->ListsRecipients());
}

TEST_F(ImapStoreTest, NewMailShowsWithoutRefreshAndSoundsOnceForABurst) {
  Deliver(1);
  TreeHost host;
  auto store = OpenStore(host);
  Show(host, *store, kInboxSlot);
  // The watcher must be running before the delivery, since nothing here calls Refresh.
  ASSERT_TRUE(store->watching());
  Deliver(1, "INBOX", 10);
  ASSERT_TRUE(PumpUntilRows(host, 2)) << "the appended message did not show";
  Deliver(1, "INBOX", 11);
  ASSERT_TRUE(PumpUntilRows(host, 3));
  // Two arrivals close together make one sound, and the message that was there before the store
  // opened adds none.
  EXPECT_EQ(sounds_, 1);
  // A message removed elsewhere leaves the list.
  std::vector<uint32_t> uids;
  ASSERT_TRUE(other_.Select("INBOX"));
  ASSERT_TRUE(other_.SearchAll(&uids));
  // The removal goes through the other connection, so the store can learn of it from the server
  // alone.
  ASSERT_TRUE(other_.Expunge({uids.front()}));
  ASSERT_TRUE(PumpUntilRows(host, 2)) << "the expunged message stayed";
  uint32_t unseen = 0;
  EXPECT_EQ(Count("INBOX", &unseen), 2u);
  EXPECT_EQ(unseen, 2u);
  EXPECT_EQ(host.Slot(kInboxSlot)->label, "Inbox (2)");
}

TEST_F(ImapStoreTest, RepliesAndForwardsOfAServerMessage) {
  ASSERT_TRUE(other_.Append("INBOX", TestDovecot::Message("\"Bob Stone\" <bob@example.com>", "Offer", 1), false));
  TreeHost host;
  auto store = OpenStore(host);
  Show(host, *store, kInboxSlot);
  // Replying needs the mail layer to know the account, whose own address must be left out of a
  // reply to all.
  MailLayer::Instance().StartWithAccount(Account());
  std::vector<MailItem> composed;
  // The hook collects what would be composed, in call order: the reply is at 0 and the forward at
  // 1.
  MailLayer::Instance().SetComposeHook([&composed](MailItem& item) {
    composed.push_back(item);
    return false;
  });
  ItemNode* row = Row(host, 0);
  store->ReplyAllToMessage(row);
  store->ForwardMessage(row);
  // The hook refers to a local vector and the mail layer outlives the test, so it is removed
  // before the vector goes.
  MailLayer::Instance().SetComposeHook({});
  MailLayer::Instance().StopMailSystem();
  ASSERT_EQ(composed.size(), 2u);
  EXPECT_EQ(composed[0].subject, "RE: Offer");
  // The user's own address (the account's) is not answered.
  ASSERT_EQ(composed[0].recipients.size(), 1u);
  EXPECT_EQ(composed[0].recipients[0].address, "bob@example.com");
  EXPECT_NE(composed[0].body.find("From:\tBob Stone\r\n"), std::string::npos);
  EXPECT_NE(composed[0].body.find("Body of Offer."), std::string::npos);
  EXPECT_EQ(composed[1].subject, "FW: Offer");
  EXPECT_TRUE(composed[1].recipients.empty());
}

// A message sent from an IMAP account is filed, read, in the server's Sent folder.
TEST_F(ImapStoreTest, ASentMessageIsFiledInTheSentFolder) {
  QTcpServer probe;
  // Listening on port 0 lets the system pick a free port. The probe is closed again so that the
  // SMTP server can take that number.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const int smtpPort = probe.serverPort();
  probe.close();
  QTemporaryDir scratch;
  QProcess smtp;
  smtp.start("/usr/bin/python3", {"-m", "aiosmtpd", "-n", "-l", QString("127.0.0.1:%1").arg(smtpPort), "-c",
                                  "aiosmtpd.handlers.Mailbox", scratch.path() + "/received"});
  if (!smtp.waitForStarted(10000)) GTEST_SKIP() << "python3 with aiosmtpd is not available";
  bool listening = false;
  // A started process is not yet listening, so connections are tried up to 100 times, with at most
  // 100 ms for the attempt and a 100 ms pause after a failure.
  for (int i = 0; i < 100 && !listening; ++i) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(smtpPort));
    listening = socket.waitForConnected(100);
    if (!listening) QThread::msleep(100);
  }
  ASSERT_TRUE(listening);
  MailAccount account = Account();
  account.smtpHost = "127.0.0.1";
  account.smtpPort = smtpPort;
  MailLayer::Instance().StartWithAccount(account);
  SetSecretStoreEnabled(false);
  // SendNow is given no password, so one is remembered under the account's name beforehand, with
  // the secret store switched off.
  RememberMailPassword(account.name, TestDovecot::kPassword);
  MailItem item;
  item.subject = "Filed copy";
  item.body = "Kept in Sent.";
  AddMailRecipient(item, {"Bob", "bob@example.com", 0, 0, kRecipientTo});
  std::string error;
  EXPECT_TRUE(MailLayer::Instance().SendNow(item, &error)) << error;
  MailLayer::Instance().StopMailSystem();
  smtp.kill();
  smtp.waitForFinished(5000);
  uint32_t unseen = 0;
  EXPECT_EQ(Count("Sent", &unseen), 1u);
  // The copy is filed as read, so Sent shows no unread count for the user's own mail.
  EXPECT_EQ(unseen, 0u);
}

TEST_F(ImapStoreTest, AWrongPasswordFailsTheOpen) {
  MailAccount account = Account();
  // The store is made directly because OpenStore expects Open to succeed. A refused login must
  // leave the tree without folders.
  ImapMailStore store(account, "wrong");
  TreeHost host;
  EXPECT_FALSE(store.Open(&host));
  EXPECT_TRUE(host.folders.empty());
}

// Regression: the login went in clear text to any server that offered no
// STARTTLS. The test's server offers none and listens on loopback; "0.0.0.0"
// reaches that listener on Linux without naming this computer, so the rule for
// other computers applies: the store does not open, the user learns why, and the
// server sees no login.
TEST_F(ImapStoreTest, NoLoginGoesToAnotherComputerWithoutTls) {
  // Counts the logins of the test user in the server's log. The fixture's own connection is among
  // them, so the number is compared with an earlier one and not with zero.
  auto logins = [this] {
    const std::string log = server_.log();
    size_t count = 0;
    for (size_t at = log.find("Login: user=<ann>"); at != std::string::npos; at = log.find("Login: user=<ann>", at + 1))
      ++count;
    return count;
  };
  const size_t before = logins();
  MailAccount account = Account();
  account.imapHost = "0.0.0.0";
  ImapMailStore store(account, TestDovecot::kPassword);
  TreeHost host;
  EXPECT_FALSE(store.Open(&host));
  EXPECT_EQ(store.LastError(), UnprotectedServerReason("0.0.0.0"));
  EXPECT_NE(store.LastError().find("no protected connection"), std::string::npos);
  EXPECT_EQ(logins(), before) << server_.log();
  // To this computer by name the same server is used as before.
  ImapSession local;
  // This login adds to the log, so it has to come after the count is compared. It succeeds without
  // TLS because the host is the loopback address.
  EXPECT_TRUE(local.Connect(server_.Endpoint())) << local.error();
  EXPECT_FALSE(local.secure());
}

// Regression: folders made or deleted by another mail program while the window
// was open never showed or stayed in the tree. The watcher lists the folders
// whenever it wakes (here for mail arriving in the shown folder); Refresh lists
// them at once, and a shown folder that went leaves the list empty.
TEST_F(ImapStoreTest, TheTreeFollowsFoldersMadeAndDeletedElsewhere) {
  TreeHost host;
  auto store = OpenStore(host);
  Show(host, *store, kInboxSlot);
  ASSERT_TRUE(store->watching());
  // The parent is made before its child. Both changes bypass the store, which learns of them by
  // listing the folders.
  ASSERT_EQ(server_.ChangeFolder("create", "Projects"), "") << server_.log();
  ASSERT_EQ(server_.ChangeFolder("create", "Projects/2027"), "") << server_.log();
  Deliver(1);
  ASSERT_TRUE(PumpUntilRows(host, 1));
  QElapsedTimer clock;
  clock.start();
  // The new row may show before the folders have been listed, so the tree gets a wait of its own.
  while (host.Named("Projects/2027") == nullptr && clock.elapsed() < 15000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(20);
  }
  ASSERT_NE(host.Named("Projects"), nullptr);
  ASSERT_NE(host.Named("Projects/2027"), nullptr);
  // The name is the full path used with the server; the label is just the last part, since the
  // tree shows the parent.
  EXPECT_EQ(host.Named("Projects/2027")->label, "2027");

  // The folder is selected by name because Show finds folders by slot.
  host.selected = host.Named("Projects/2027");
  store->LoadSelectedFolder();
  EXPECT_EQ(store->shownFolder(), "Projects/2027");
  ASSERT_EQ(server_.ChangeFolder("delete", "Projects/2027"), "") << server_.log();
  ASSERT_EQ(server_.ChangeFolder("delete", "Projects"), "") << server_.log();
  // No events are pumped after this call: Refresh itself must bring the tree and the list up to
  // date.
  store->Refresh();
  EXPECT_EQ(host.Named("Projects"), nullptr);
  EXPECT_EQ(host.Named("Projects/2027"), nullptr);
  EXPECT_EQ(store->shownFolder(), "");
  EXPECT_TRUE(Subjects(host).empty());
  EXPECT_NE(host.Slot(kInboxSlot), nullptr);
  EXPECT_NE(host.Slot(kSentItemsSlot), nullptr);
}

// Regression: with the server gone, Check Mail showed the old list as current
// without a word. The user is told; the rows stay; once the server is back, Check
// Mail lists again on a new connection.
TEST_F(ImapStoreTest, CheckMailTellsThatTheServerIsGoneAndListsWhenItIsBack) {
  Deliver(2);
  TreeHost host;
  auto store = OpenStore(host);
  Show(host, *store, kInboxSlot);
  ASSERT_EQ(Subjects(host).size(), 2u);
  // The helper's connection ends before the server stops and has to be made anew after the
  // restart.
  other_.Disconnect();
  server_.Stop();
  boxes_.clear();
  store->DeliverNow();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("The mail server 127.0.0.1 cannot be reached"), std::string::npos) << boxes_[0];
  // A failed check leaves the old rows in place, so the user can still see the list.
  EXPECT_EQ(Subjects(host).size(), 2u);

  ASSERT_EQ(server_.Restart(), "");
  ASSERT_TRUE(other_.Connect(server_.Endpoint())) << other_.error();
  // Messages outlive the restart. Three rows, the two old ones and this one, show that the list
  // came from the server again and was not simply kept.
  Deliver(1, "INBOX", 5);
  boxes_.clear();
  store->DeliverNow();
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(Subjects(host).size(), 3u);
}

TEST(ImapProtection, TlsForEveryLoginButToThisComputer) {
  // Port 993 means TLS from the start, even on loopback, and an offered STARTTLS is used even for
  // localhost. With neither, a login is allowed to this computer alone, whatever the port. The
  // host must match as a whole: "127.0.0.1.example.com" begins like the loopback address but is
  // refused.
  const struct {
    const char* host;
    int port;
    bool startTls;
    ImapProtection protection;
  } cases[] = {
      {"mail.example.com", 993, false, ImapProtection::kTlsFromStart},
      {"127.0.0.1", 993, false, ImapProtection::kTlsFromStart},
      {"mail.example.com", 143, true, ImapProtection::kStartTls},
      {"localhost", 143, true, ImapProtection::kStartTls},
      {"mail.example.com", 143, false, ImapProtection::kRefused},
      {"10.0.0.5", 1143, false, ImapProtection::kRefused},
      {"127.0.0.1.example.com", 143, false, ImapProtection::kRefused},
      {"0.0.0.0", 143, false, ImapProtection::kRefused},
      {"127.0.0.1", 143, false, ImapProtection::kNone},
      {"::1", 143, false, ImapProtection::kNone},
      {"localhost", 10143, false, ImapProtection::kNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseImapProtection(c.host, c.port, c.startTls), c.protection) << c.host << ":" << c.port;
}

// The second configuration: STARTTLS with a certificate of the test's own.
TEST(ImapTls, StartTlsChecksTheCertificate) {
  // The fixture's server runs without TLS, so this test starts its own.
  TestDovecot server;
  const std::string reason = server.Start(true);
  if (!reason.empty()) GTEST_SKIP() << "no test IMAP server: " << reason;
  ImapSession trusted;
  ASSERT_TRUE(trusted.Connect(server.Endpoint())) << trusted.error();
  EXPECT_TRUE(trusted.secure());
  std::vector<ImapFolderInfo> folders;
  // Folders can be listed after a login only, so this shows that the session is usable and not
  // just encrypted.
  EXPECT_TRUE(trusted.ListFolders(&folders));
  // Without the test's certificate the server is not trusted: no login is sent.
  ImapEndpoint unknown = server.Endpoint();
  // The endpoint differs from the accepted one in the missing certificate file alone, so the
  // refusal must come from the certificate check.
  unknown.caFile.clear();
  ImapSession untrusted;
  EXPECT_FALSE(untrusted.Connect(unknown));
  EXPECT_NE(untrusted.error().find("certificate"), std::string::npos) << untrusted.error();
}

TEST(ImapFolderNames, ModifiedUtf7) {
  // In these names "&...-" holds base64 of UTF-16 and "&-" is a plain ampersand. "APw" decodes to
  // the bytes 00 FC, the letter ü, which is the single byte FC in the program's text.
  const std::pair<std::string, std::string> cases[] = {
      {"INBOX", "INBOX"}, {"Entw&APw-rfe", "Entw\xFC" "rfe"}, {"A&-B", "A&B"}, {"&AMk-t&AOk-", "\xC9t\xE9"}};
  for (const auto& [raw, shown] : cases) EXPECT_EQ(DecodeImapFolderName(raw), shown) << raw;
}

}  // namespace
