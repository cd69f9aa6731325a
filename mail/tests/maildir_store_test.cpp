/*
 * Exercises MaildirStore from the message files of a scratch Maildir to the list, caption and
 * message screen of its host window. FakeHost stands in for that window: a test sets its slot,
 * filter and choices, and reads back what the store put there. Message files are written before
 * Open, and LoadSelectedFolder then fills the host's list, so rows are fetched after it. MailLayer
 * and the message box sink are shared by the whole process, so the fixture sets them up and undoes
 * them around each test. The last two tests need no store: they check message parsing and the rule
 * for message ids directly.
 */
#include "mail/maildir_store.h"

#include <QDir>

#include <gtest/gtest.h>

#include "mail/email_message.h"
#include "mail/mail_layer.h"
#include "mail/maildir.h"
#include "mail_test_support.h"
#include "platform/ui/message_box.h"

namespace {

// Answers the store's questions from plain fields and records what the store shows. Changing slot,
// shortcutFilter or choices takes effect when the store next asks, so a test calls
// LoadSelectedFolder again after a change.
class FakeHost : public MailStoreHost {
 public:
  FakeHost() { InitItemListState(&list); }
  ~FakeHost() override { FreeSavedItemList(&list); }
  bool HasSelectedFolder() override { return true; }
  // The filter goes out through the pointer and the slot is the return value; the filter matters
  // for an entry's shortcut folder.
  int SelectedFolderSlot(std::string* filter) override {
    *filter = shortcutFilter;
    return slot;
  }
  std::string SelectedFolderText() override { return "Inbox"; }
  std::string CurrentEntryItemText() override { return "Acme"; }
  MailFilterChoices FilterChoices() override { return choices; }
  ItemListState* MessageList() override { return &list; }
  // Gives the address of the field, not the row, so that the store can move the current row
  // itself.
  ItemNode** CurrentRow() override { return &current; }
  void ListChanged() override {}
  void SetCaption(const std::string& text) override { caption = text; }
  HWND Window() override { return nullptr; }
  void ShowMessageScreen(EmailMessage& message, ItemNode*) override { shown = message.GetSubject(); }

  // The host's saved list state, initialised in the constructor and freed in the destructor;
  // between uses it is not the current list that the item functions work on.
  ItemListState list{};
  ItemNode* current = nullptr;
  int slot = kInboxSlot;
  std::string shortcutFilter;
  MailFilterChoices choices;
  std::string caption;
  std::string shown;
};

class MaildirStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenProgramTexts();
    ASSERT_TRUE(scratch_.isValid());
    maildir_ = scratch_.path().toStdString();
    for (const char* sub : {"new", "cur", "tmp"}) QDir().mkpath(QString::fromStdString(maildir_ + "/" + sub));
    MailAccount account;
    account.name = "local";
    account.kind = MailAccountKind::kMaildir;
    account.maildir = maildir_;
    MailLayer::Instance().StartWithAccount(account);
    // The sink captures this fixture, so TearDown must put the previous one back before the
    // fixture goes away. Each box's text is kept in order, which lets a test count the questions
    // and messages.
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes_.push_back(request.text);
      return 6;  // Yes
    });
  }
  void TearDown() override {
    SetMessageBoxAnswerSink(previousSink_);
    MailLayer::Instance().StopMailSystem();
  }

  // The file name includes its subfolder, which decides with the flags whether the message is
  // unread. Extra header lines must each end in CR LF: the CR LF after them makes the empty line
  // that ends the headers.
  void Deliver(const std::string& file, const std::string& from, const std::string& subject, const std::string& extra = "") {
    WriteWholeFile(maildir_ + "/" + file, "From: " + from + "\r\nTo: me@example.com\r\nSubject: " + subject +
                                              "\r\nDate: Wed, 16 Dec 2026 09:30:00 +0000\r\n" + extra +
                                              "\r\nBody of " + subject + ".\r\n");
  }

  // GetFirstItem works on the current list, so the host's state is made current for the walk, then
  // stored back before the pop restores the list that was there.
  std::vector<std::string> Subjects(FakeHost& host) {
    std::vector<std::string> subjects;
    PushItemList();
    LoadItemListState(&host.list);
    for (ItemNode* node = GetFirstItem(); node; node = node->next) subjects.push_back(node->name);
    StoreItemListState(&host.list);
    PopItemList();
    return subjects;
  }

  // The index counts from 0. The node still belongs to the host's list after the pop, so use it
  // before the folder is loaded again.
  ItemNode* Row(FakeHost& host, int index) {
    PushItemList();
    LoadItemListState(&host.list);
    ItemNode* node = GetItemAt(index);
    StoreItemListState(&host.list);
    PopItemList();
    return node;
  }

  QTemporaryDir scratch_;
  std::string maildir_;
  MessageBoxAnswerSink previousSink_;
  std::vector<std::string> boxes_;
};

TEST_F(MaildirStoreTest, EmptyMaildir) {
  FakeHost host;
  MaildirStore store;
  ASSERT_TRUE(store.Open(&host));
  EXPECT_TRUE(store.messages().empty());
  store.LoadSelectedFolder();
  EXPECT_EQ(host.caption, "E-mail [Inbox (All Messages: 0)]");
}

TEST_F(MaildirStoreTest, CaptionCountsTwelveMessages) {
  // Counting from 10 gives the names 1700000010 to 1700000021, all distinct and of equal length.
  for (int i = 0; i < 12; ++i) {
    Deliver("cur/17000000" + std::to_string(10 + i) + ".x:2,S", "ann@example.com", "Note " + std::to_string(i));
  }
  FakeHost host;
  MaildirStore store;
  ASSERT_TRUE(store.Open(&host));
  store.LoadSelectedFolder();
  EXPECT_EQ(host.caption, "E-mail [Inbox (All Messages: 12)]");
}

TEST_F(MaildirStoreTest, HeadersFlagsAndTheFullMessage) {
  Deliver("new/1700000001.a", "\"Ann Lee\" <ann@example.com>", "=?utf-8?q?Caf=C3=A9?=");
  Deliver("cur/1700000002.b:2,S", "bob@example.com", "Seen one",
          "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=XX\r\n");
  // The second message's body is a multipart with one attachment.
  WriteWholeFile(maildir_ + "/cur/1700000002.b:2,S",
                 "From: bob@example.com\r\nTo: Me <me@example.com>\r\nCc: ann@example.com\r\nSubject: Seen one\r\n"
                 "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=XX\r\n\r\n--XX\r\n"
                 "Content-Type: text/plain; charset=utf-8\r\n\r\nPrice: 5 \xE2\x82\xAC\r\n--XX\r\n"
                 "Content-Type: application/pdf; name=\"offer.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                 "UERGIQ==\r\n--XX--\r\n");
  FakeHost host;
  MaildirStore store;
  ASSERT_TRUE(store.Open(&host));
  ASSERT_EQ(store.messages().size(), 2u);
  const EmailMessage& first = *store.messages()[0];
  // The UTF-8 bytes C3 A9 come back as the single byte E9, the program's Windows-1252 text.
  EXPECT_EQ(first.GetSubject(), "Caf\xE9");
  EXPECT_EQ(first.GetOriginatorName(), "Ann Lee");
  EXPECT_EQ(first.GetOriginatorAddress(), "ann@example.com");
  // A file in new is unread; the one in cur with the S (seen) flag is not.
  EXPECT_EQ(first.GetFlags() & kMailUnread, kMailUnread);
  EXPECT_EQ(store.messages()[1]->GetFlags() & kMailUnread, 0);

  host.choices.unreadOnly = true;
  store.LoadSelectedFolder();
  EXPECT_EQ(Subjects(host), std::vector<std::string>{"Caf\xE9"});
  host.choices.unreadOnly = false;
  store.LoadSelectedFolder();
  ItemNode* seen = Row(host, 1);
  ASSERT_EQ(std::string(seen->name), "Seen one");
  store.ReadMessage(seen);
  EmailMessage& full = *MailStore::RowMessage(seen);
  EXPECT_TRUE(full.fullMessage());
  EXPECT_EQ(host.shown, "Seen one");
  // The euro sign's three UTF-8 bytes become the one byte 80. The line break before the boundary
  // belongs to the boundary, so the body ends without one.
  EXPECT_EQ(full.GetBody(), "Price: 5 \x80");
  ASSERT_EQ(full.GetMailItem().recipients.size(), 2u);
  EXPECT_EQ(full.GetMailItem().recipients[1].type, kRecipientCc);
  ASSERT_EQ(full.GetAttachmentCount(), 1);
  EXPECT_EQ(full.GetAttachmentName(0), "offer.pdf");
  // The attachment path names a file holding the decoded bytes: the base64 text UERGIQ== is
  // "PDF!".
  EXPECT_EQ(ReadWholeFile(full.GetAttachmentPath(0)), "PDF!");
}

TEST_F(MaildirStoreTest, DeletingMessages) {
  Deliver("cur/1700000001.a:2,S", "ann@example.com", "Only");
  FakeHost host;
  MaildirStore store;
  ASSERT_TRUE(store.Open(&host));
  store.LoadSelectedFolder();
  // DeleteCurrentMessage takes no row, so the host must have a current one first.
  host.current = Row(host, 0);
  store.DeleteCurrentMessage();
  EXPECT_TRUE(store.messages().empty());
  EXPECT_TRUE(Subjects(host).empty());
  EXPECT_TRUE(ListMaildirMessages(maildir_).empty());
  // Deleting the current message this way asks no question, unlike deleting the marked ones.
  EXPECT_TRUE(boxes_.empty());
}

// A message whose file cannot be removed stays listed, and the user is told once.
TEST_F(MaildirStoreTest, AMessageThatCannotBeRemovedStays) {
  Deliver("cur/1700000001.a:2,S", "ann@example.com", "Stays");
  Deliver("cur/1700000002.b:2,S", "bob@example.com", "Goes");
  FakeHost host;
  MaildirStore store;
  ASSERT_TRUE(store.Open(&host));
  store.LoadSelectedFolder();
  // A directory in the file's place cannot be unlinked, not even by root.
  const std::string stuck = maildir_ + "/cur/1700000001.a:2,S";
  std::remove(stuck.c_str());
  // The inner folder keeps the directory from being empty; an empty one could still be removed by
  // a call that also removes directories.
  QDir().mkpath(QString::fromStdString(stuck + "/inside"));
  PushItemList();
  LoadItemListState(&host.list);
  // Marks go on the current list, so they reach the store only once the state is stored back to
  // the host.
  MarkAllItems();
  StoreItemListState(&host.list);
  PopItemList();
  store.DeleteMarkedMessages(&host.current);
  EXPECT_EQ(Subjects(host), std::vector<std::string>{"Stays"});
  ASSERT_EQ(store.messages().size(), 1u);
  ASSERT_EQ(boxes_.size(), 2u);  // the question, then 33471 once
  EXPECT_NE(boxes_[1].find("cannot be deleted"), std::string::npos);
}

TEST_F(MaildirStoreTest, EntryShortcutWithoutFilterShowsNothing) {
  Deliver("cur/1700000001.a:2,S", "ann@example.com", "One");
  FakeHost host;
  MaildirStore store;
  ASSERT_TRUE(store.Open(&host));
  host.slot = kEntryInboxSlot;
  store.LoadSelectedFolder();
  EXPECT_TRUE(Subjects(host).empty());
  host.shortcutFilter = "ann@example";
  store.LoadSelectedFolder();
  EXPECT_EQ(Subjects(host).size(), 1u);
  EXPECT_EQ(host.caption, "E-mail [Acme's Inbox (All Messages: 1)]");
}

TEST_F(MaildirStoreTest, MarkAsReadActsOnTheRowWhenNoneIsMarked) {
  Deliver("new/1700000001.a", "ann@example.com", "One");
  Deliver("new/1700000002.b", "bob@example.com", "Two");
  FakeHost host;
  MaildirStore store;
  ASSERT_TRUE(store.Open(&host));
  store.LoadSelectedFolder();
  // No row is marked, so the row passed in is the one changed and the second message stays unread.
  store.SetStatusOfMarkedMessages(Row(host, 0), kMarkAsRead);
  EXPECT_EQ(store.messages()[0]->GetFlags() & kMailUnread, 0);
  EXPECT_EQ(store.messages()[1]->GetFlags() & kMailUnread, kMailUnread);
  // The marks are the window's own: after a refresh the Maildir's state shows again.
  store.Refresh();
  EXPECT_EQ(store.messages()[0]->GetFlags() & kMailUnread, kMailUnread);
}

// A message whose only text is HTML reads as the text the HTML shows, in CR LF
// lines; its HTML stays an attachment. A plain text part is the body wherever it
// stands, and what the HTML names is never read.
TEST(InternetMessages, HtmlOnlyMessagesReadAsTheirText) {
  const std::string head = "From: ann@example.com\r\nTo: me@example.com\r\nSubject: Offer\r\nMIME-Version: 1.0\r\n";
  // Covers what the conversion must drop or change: the style text vanishes, the non-breaking
  // space becomes a plain one and the euro entity becomes byte 80. The image names a device that
  // never ends, so reading it would never finish.
  const std::string html =
      "<html><head><style>p { color: red }</style></head><body><p>Dear Bob,</p>"
      "<p>the price is <b>5&nbsp;&euro;</b>.<img src=\"file:///dev/zero\"></p></body></html>";
  const struct {
    const char* what;
    std::string message;
    std::string body;
    // HTML parts count too: the HTML-only message has 1, and the mixed one has 2, its HTML and the
    // PDF.
    size_t attachments;
  } cases[] = {
      {"HTML only", head + "Content-Type: text/html; charset=utf-8\r\n\r\n" + html + "\r\n",
       "Dear Bob,\r\nthe price is 5 \x80.", 1},
      {"HTML in a mixed message",
       head + "Content-Type: multipart/mixed; boundary=XX\r\n\r\n--XX\r\n"
              "Content-Type: text/html; charset=utf-8\r\n\r\n<p>Hello <i>Bob</i></p>\r\n--XX\r\n"
              "Content-Type: application/pdf; name=\"offer.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
              "UERGIQ==\r\n--XX--\r\n",
       "Hello Bob", 2},
      {"plain and HTML alternatives",
       head + "Content-Type: multipart/alternative; boundary=XX\r\n\r\n--XX\r\n"
              "Content-Type: text/html; charset=utf-8\r\n\r\n<p>Rich</p>\r\n--XX\r\n"
              "Content-Type: text/plain; charset=utf-8\r\n\r\nPlain\r\n--XX--\r\n",
       "Plain", 1},
      {"HTML sent as an attachment",
       head + "Content-Type: multipart/mixed; boundary=XX\r\n\r\n--XX\r\n"
              "Content-Type: text/html; name=\"page.html\"\r\nContent-Disposition: attachment; filename=\"page.html\"\r\n"
              "\r\n<p>Not the body</p>\r\n--XX--\r\n",
       "", 1},
  };
  for (const auto& c : cases) {
    EmailMessage message;
    ASSERT_TRUE(ReadInternetMessage(c.message, true, message)) << c.what;
    // Line breaks at the end are cut before comparing, so the cases fix the text and its inner CR
    // LF but not how the body ends.
    std::string body = message.GetBody();
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
    EXPECT_EQ(body, c.body) << c.what;
    EXPECT_EQ(static_cast<size_t>(message.GetAttachmentCount()), c.attachments) << c.what;
  }
}

TEST(MaildirIds, OnlyMessageFilesBelowTheMaildir) {
  for (const char* id : {"new/1.a", "cur/1.a:2,S"}) EXPECT_TRUE(IsMaildirMessageId(id)) << id;
  // An id is new/ or cur/ and one plain file name. Refused are an empty name, the tmp folder, a
  // step up through "..", a deeper path, an absolute path and a name starting with a dot.
  for (const char* id : {"", "new/", "tmp/1.a", "cur/../x", "cur/a/b", "/etc/passwd", "cur/.hidden"}) {
    EXPECT_FALSE(IsMaildirMessageId(id)) << id;
  }
}

}  // namespace
