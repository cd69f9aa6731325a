#include "mail/desktop_mail.h"

#include <QUrl>

#include <gtest/gtest.h>

#include "core/programs.h"
#include "data/user_file_record.h"
#include "mail/email_message.h"
#include "mail/email_preferences.h"
#include "mail/mail_layer.h"
#include "mail_test_support.h"
#include "platform/ui/message_box.h"
#include "preferences/page_settings.h"

namespace {

class DesktopMailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenProgramTexts();
    previousStarter_ = SetProgramStarter([this](const QString& program, const QStringList& arguments) {
      started_.push_back(program.toStdString());
      arguments_ = arguments;
      return StartResult::Started;
    });
    previousOpener_ = SetUrlOpener([this](const QUrl& address) {
      opened_.push_back(address.toLocalFile().toStdString());
      openedBytes_ = ReadWholeFile(address.toLocalFile().toStdString());
      return true;
    });
    for (int offset : {kDesktopReadOffset, kDesktopComposeOffset, kMaildirOverrideOffset})
      WriteSetting(UserRecordBuffer.bytes, static_cast<uint16_t>(offset), 2, 0);
  }
  void TearDown() override {
    SetProgramStarter(previousStarter_);
    SetUrlOpener(previousOpener_);
    for (int offset : {kDesktopReadOffset, kDesktopComposeOffset, kMaildirOverrideOffset})
      WriteSetting(UserRecordBuffer.bytes, static_cast<uint16_t>(offset), 2, 0);
    MailLayer::Instance().SetComposeHook({});
    MailLayer::Instance().StopMailSystem();
  }

  // Hands the item to the desktop's mail program as the mail layer does: 1 when
  // it was refused. *boxes gets the texts shown.
  int SendThroughDesktop(MailItem& item, std::vector<std::string>* boxes) {
    MailAccount account;
    account.name = "local";
    MailLayer::Instance().StartWithAccount(account);
    auto previous = SetMessageBoxAnswerSink([boxes](const MessageBoxRequest& request) {
      boxes->push_back(request.text);
      return 1;
    });
    const int answer = MailLayer::Instance().SendMailMsgEx(HWND(), item, 1);
    SetMessageBoxAnswerSink(previous);
    return answer;
  }

  ProgramStarter previousStarter_;
  UrlOpener previousOpener_;
  std::vector<std::string> started_;
  QStringList arguments_;
  std::vector<std::string> opened_;
  std::string openedBytes_;
};

TEST_F(DesktopMailTest, ComposingHandsEverythingToXdgEmail) {
  MailItem item;
  item.subject = "Offer";
  item.body = "Dear Ann,\r\nsee attached.";
  AddMailRecipient(item, {"Ann", "SMTP:ann@example.com", 0, 0, kRecipientTo});
  AddMailRecipient(item, {"Dee", "d+e/f@example.com", 0, 0, kRecipientTo});
  AddMailRecipient(item, {"Bob", "bob@example.com", 0, 0, kRecipientCc});
  AddMailRecipient(item, {"Cy", "cy@example.com", 0, 0, kRecipientBcc});
  // An address that xdg-email would read as an option is left out.
  AddMailRecipient(item, {"Odd", "--attach=/etc/passwd", 0, 0, kRecipientTo});
  AddMailRecipient(item, {"No address", "", 0, 0, kRecipientTo});
  AddMailAttachment(item, {"/tmp/offer.pdf", "/tmp/offer.pdf", "offer.pdf"});
  const std::vector<std::string> expected = {"--utf8",   "--cc",   "bob@example.com", "--bcc",
                                             "cy@example.com", "--subject", "Offer",  "--body",
                                             item.body, "--attach", "/tmp/offer.pdf",
                                             "mailto:ann@example.com,d+e%2Ff@example.com"};
  EXPECT_EQ(DesktopComposeArguments(item), expected);
  ASSERT_TRUE(ComposeWithDesktop(item));
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_NE(started_[0].find("xdg-email"), std::string::npos);
  EXPECT_EQ(arguments_.size(), static_cast<qsizetype>(expected.size()));
}

TEST_F(DesktopMailTest, TheSettingsAndTheOverrideChooseTheEditor) {
  MailAccount account;
  account.name = "local";
  MailLayer::Instance().StartWithAccount(account);
  int composed = 0;
  MailLayer::Instance().SetComposeHook([&composed](MailItem&) {
    ++composed;
    return false;
  });
  struct Case {
    int compose, override;
    bool desktop;
  };
  for (const Case c : {Case{0, 0, false}, Case{1, 0, true}, Case{1, 1, false}}) {
    WriteSetting(UserRecordBuffer.bytes, kDesktopComposeOffset, 2, c.compose);
    WriteSetting(UserRecordBuffer.bytes, kMaildirOverrideOffset, 2, c.override);
    EXPECT_EQ(DesktopMailComposing(), c.desktop);
    started_.clear();
    composed = 0;
    MailItem item;
    MailLayer::Instance().SendMailMsgEx(HWND(), item, DesktopMailComposing() ? 1 : 0);
    EXPECT_EQ(started_.size(), c.desktop ? 1u : 0u) << c.compose << c.override;
    EXPECT_EQ(composed, c.desktop ? 0 : 1);
  }
}

// Regression: a recipient address holding CR LF went to the desktop's mail
// program, which writes the envelope from it. It is refused with its recipient
// named, and the program is not started.
TEST_F(DesktopMailTest, AnAddressWithALineBreakIsNotHandedOver) {
  MailItem item;
  AddMailRecipient(item, {"Ann", "ann@example.com", 0, 0, kRecipientTo});
  AddMailRecipient(item, {"Eve", "eve@example.com\r\nBcc: mallory@example.com", 0, 0, kRecipientCc});
  std::vector<std::string> boxes;
  EXPECT_EQ(SendThroughDesktop(item, &boxes), 1);
  EXPECT_TRUE(started_.empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("The e-mail address of Eve cannot be used: it holds a line break."), std::string::npos)
      << boxes[0];
}

TEST_F(DesktopMailTest, ReadingWritesAnEmlFileOfTheMessage) {
  EmailMessage message;
  message.GetMailItem().subject = "Quarterly/report";
  const std::string source = "From: ann@example.com\r\nSubject: Quarterly/report\r\n\r\nText\r\n";
  ASSERT_TRUE(ReadWithDesktop(message, source));
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].substr(opened_[0].size() - 4), ".eml");
  EXPECT_EQ(opened_[0].find("Quarterly/"), std::string::npos);
  EXPECT_EQ(openedBytes_, source);
  EXPECT_FALSE(ReadWithDesktop(message, ""));
}

// Regression: a received e-mail value carrying a request's fields reached the
// desktop's mail program as "mailto:sales?attach=...&bcc=...", which attached the
// user's key and added a hidden recipient. Every To address is percent-encoded in
// one request, and an address holding a field or an encoded character is refused
// with its entry named.
TEST_F(DesktopMailTest, AnAddressCannotAddFieldsToTheMailRequest) {
  EXPECT_EQ(MailtoRequest({"sales?x&y%z@example.com", "ann@example.com"}),
            "mailto:sales%3Fx%26y%25z@example.com,ann@example.com");
  EXPECT_EQ(MailtoRequest({"{}|~!#$%&*/=?^`@x.example"}), "mailto:%7B%7D%7C~!%23$%25%26*%2F%3D%3F%5E%60@x.example");
  const struct {
    const char* address;
    const char* fault;  // empty: taken
  } cases[] = {
      {"sales?attach=/root/.ssh/id_rsa&bcc=eve%40evil.example&x=@example.com", "?attach="},
      {"sales&bcc=eve@example.com", "&bcc="},
      {"eve%40evil.example@example.com", "%40"},
      {"100%-sales@example.com", ""},
      {"what?now@example.com", ""},
      {"a&b@example.com", ""},
      {"{}|~!#$%&*/=?^`@x.example", ""},
  };
  for (const auto& c : cases) {
    const std::string fault = MailtoRequestFault(c.address);
    if (*c.fault == 0)
      EXPECT_EQ(fault, "") << c.address;
    else
      EXPECT_NE(fault.find(c.fault), std::string::npos) << c.address << ": " << fault;
  }

  MailItem item;
  AddMailRecipient(item, {"Ann", "ann@example.com", 0, 0, kRecipientTo});
  AddMailRecipient(item, {"Sales Desk", cases[0].address, 0, 0, kRecipientTo});
  std::vector<std::string> boxes;
  EXPECT_EQ(SendThroughDesktop(item, &boxes), 1);
  EXPECT_TRUE(started_.empty()) << "the mail program is not started";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("The e-mail address of Sales Desk cannot be used: it holds ?attach="), std::string::npos)
      << boxes[0];
}

}  // namespace
