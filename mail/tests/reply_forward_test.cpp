/*
 * Checks how replies, forwards and new messages are built from a received message: subject, quoted
 * text, signature, recipients, attachments and threading headers. Most cases fill an EmailMessage,
 * pass it to ReplyItem or ForwardItem and inspect the resulting MailItem; the threading case goes
 * on to the finished message text. Signature settings live in the global UserRecordBuffer, which
 * the fixture saves and restores around each case. The last test feeds the message ID filter
 * directly.
 */
#include "mail/reply_forward.h"

#include <gtest/gtest.h>

#include "data/user_file_record.h"
#include "mail/email_message.h"
#include "mail/email_preferences.h"
#include "mail/mail_text.h"
#include "mail/maildir.h"
#include "mail/outgoing_mail.h"
#include "mail_test_support.h"
#include "preferences/page_settings.h"

namespace {

// SetUp copies the whole user record before it switches the signature off, and TearDown writes the
// copy back. Without that, a signature set by one case would change the bodies expected in the
// next.
class ReplyForwardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenProgramTexts();
    saved_ = UserRecordBuffer;
    SetSignature(false, false, "");
  }
  void TearDown() override { UserRecordBuffer = saved_; }
  static void SetSignature(bool add, bool suppress, const std::string& text) {
    WriteSetting(UserRecordBuffer.bytes, kAddSignatureOffset, 2, add);
    WriteSetting(UserRecordBuffer.bytes, kSuppressSignatureOffset, 2, suppress);
    char* field = reinterpret_cast<char*>(UserRecordBuffer.bytes + kSignatureOffset);
    // Clearing the whole field first keeps the tail of a longer, earlier signature from showing
    // after a shorter one. Copying at most kSignatureWidth - 1 bytes leaves a closing NUL.
    std::memset(field, 0, kSignatureWidth);
    std::memcpy(field, text.data(), std::min<size_t>(text.size(), kSignatureWidth - 1));
  }
  // The sender appears three times in different letter case: as originator, as a To and as a Cc
  // recipient. Reply All can therefore list him once only if addresses are compared without regard
  // to case. The attachment path is just a name here, as no file is written to it.
  static void Fill(EmailMessage& message) {
    MailItem& item = message.GetMailItem();
    item.subject = "Offer";
    item.body = "Our prices.";
    item.originatorName = "Bob Stone";
    item.originatorAddress = "Bob@Example.com";
    item.year = 2026, item.month = 12, item.day = 16, item.hour = 9, item.minute = 30;
    AddMailRecipient(item, {"Ann", "SMTP:ann@example.com", 0, 0, kRecipientTo});
    AddMailRecipient(item, {"Cy", "cy@example.com", 0, 0, kRecipientCc});
    AddMailRecipient(item, {"Dee", "dee@example.com", 0, 0, kRecipientBcc});
    AddMailRecipient(item, {"Bob", "bob@example.com", 0, 0, kRecipientTo});
    AddMailRecipient(item, {"Bob again", "BOB@example.com", 0, 0, kRecipientCc});
    AddMailAttachment(item, {"/tmp/prices.pdf", "/tmp/prices.pdf", "prices.pdf"});
  }
  static std::vector<std::string> Addresses(const MailItem& item) {
    std::vector<std::string> out;
    for (const MailRecipient& r : item.recipients) out.push_back(r.address + "/" + std::to_string(r.type));
    return out;
  }
  UserFileRecord saved_;
};

TEST_F(ReplyForwardTest, Subjects) {
  // One leading RE: or FW: is taken off in either letter case before the new prefix goes on, so
  // "RE: RE: Offer" comes back unchanged. The blank belongs to the prefix: "RE:x" is kept whole
  // and becomes "RE: RE:x". In the long row 75 of the 100 letters remain, which makes 79
  // characters with the prefix.
  const struct {
    std::string subject;
    bool forward;
    std::string expected;
  } cases[] = {
      {"FW: Offer", false, "RE: Offer"},
      {"RE: RE: Offer", false, "RE: RE: Offer"},
      {"re: offer", false, "RE: offer"},
      {"Fw: offer", false, "RE: offer"},
      {"RE: x", true, "FW: x"},
      {"RE:x", false, "RE: RE:x"},
      {"", false, "RE: "},
      {std::string(100, 'a'), false, "RE: " + std::string(75, 'a')},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplySubject(c.subject, c.forward), c.expected) << c.subject;
}

TEST_F(ReplyForwardTest, TheQuoteHeadAlwaysHasItsCcLine) {
  EmailMessage message;
  message.GetMailItem().subject = "Hello";
  message.GetMailItem().originatorName = "Bob";
  const std::string head = QuoteHeader(message);
  // Calling rfind with position 0 tests only the start of the string. The text after Sent: is left
  // unchecked, as the message was given no date.
  EXPECT_EQ(head.rfind("\r\n--------\r\nFrom:\tBob\r\nSent:\t", 0), 0u) << head;
  // The message has no recipients, yet the To and Cc lines stay with nothing after their tabs.
  EXPECT_NE(head.find("\r\nTo:\t\r\nCc:\t\r\nSubject:\tHello\r\n\r\n"), std::string::npos) << head;
}

TEST_F(ReplyForwardTest, TheSignatureIsLeftOffRepliesWhenSuppressed) {
  EmailMessage message;
  Fill(message);
  // With both settings on, a new message gets the signature and a reply does not.
  SetSignature(true, true, "-- Ann");
  EXPECT_EQ(NewMessageItem("").body, "\r\n\r\n-- Ann");
  EXPECT_EQ(ReplyItem(message, false, "").body.find("-- Ann"), std::string::npos);
  SetSignature(true, false, "-- Ann");
  // The signature goes above the quoted message, where the reply is typed, and not below it.
  EXPECT_EQ(ReplyItem(message, false, "").body.rfind("\r\n\r\n-- Ann\r\n--------", 0), 0u);
  SetSignature(false, false, "-- Ann");
  // With the signature off the body is wholly empty: the two line breaks that lead up to a
  // signature are left out as well.
  EXPECT_TRUE(NewMessageItem("").body.empty());
}

TEST_F(ReplyForwardTest, LongBodiesAreCut) {
  EmailMessage message;
  Fill(message);
  message.GetMailItem().body = std::string(12000, 'x');
  // The limit covers the finished body. The quote head counts towards it, so fewer than
  // kNewBodyLimit of the 12000 letters are kept.
  EXPECT_EQ(ReplyItem(message, false, "").body.size(), kNewBodyLimit);
  EXPECT_EQ(ForwardItem(message).body.size(), kNewBodyLimit);
}

TEST_F(ReplyForwardTest, RecipientsOfRepliesAndForwards) {
  EmailMessage message;
  Fill(message);
  EXPECT_EQ(Addresses(ReplyItem(message, false, "")), (std::vector<std::string>{"bob@example.com/0"}));
  // Reply All: never the Bcc, never the user, the sender once and last.
  EXPECT_EQ(Addresses(ReplyItem(message, true, "ANN@example.com")),
            (std::vector<std::string>{"cy@example.com/1", "bob@example.com/0"}));
  EXPECT_EQ(Addresses(ReplyItem(message, true, "")),
            (std::vector<std::string>{"ann@example.com/0", "cy@example.com/1", "bob@example.com/0"}));
  EXPECT_TRUE(ReplyItem(message, true, "").attachments.empty());
  const MailItem forward = ForwardItem(message);
  EXPECT_TRUE(forward.recipients.empty());
  ASSERT_EQ(forward.attachments.size(), 1u);
  EXPECT_EQ(forward.attachments[0].fileName, "prices.pdf");
  // No sender address: nobody to answer.
  message.GetMailItem().originatorAddress.clear();
  // Ann and Cy are still recipients of the message, but without a sender address even Reply All
  // addresses no one.
  EXPECT_TRUE(ReplyItem(message, true, "").recipients.empty());
  EXPECT_EQ(Addresses(NewMessageItem("zoe@example.com")), (std::vector<std::string>{"zoe@example.com/0"}));
}

// Each tab becomes four blanks whatever its column. After "a" a tab stop would need only three,
// and the two tabs in a row give eight.
TEST_F(ReplyForwardTest, TabsBecomeFourBlanks) {
  MailItem item;
  item.body = "a\tb\t\tc";
  ExpandBodyTabs(item);
  EXPECT_EQ(item.body, "a    b        c");
}


// A received message with a thread behind it and a picture attached.
constexpr const char* kReceived =
    "From: Bob Stone <bob@example.com>\r\n"
    "To: tom@example.com\r\n"
    "Subject: Plan\r\n"
    "Message-ID: <plan-2@example.com>\r\n"
    "References: <plan-0@example.com>\r\n <plan-1@example.com>\r\n"
    "In-Reply-To: <plan-1@example.com>\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b\"\r\n"
    "\r\n"
    "--b\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "See the plan.\r\n"
    "--b\r\n"
    "Content-Type: image/png; name=\"plan.dat\"\r\n"
    "Content-Disposition: attachment; filename=\"plan.dat\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "iVBORw0KGgo=\r\n"
    "--b--\r\n";

// Regression: replies carried no In-Reply-To or References, so they did not
// thread at the recipient, and a forwarded attachment went as
// application/octet-stream.
TEST_F(ReplyForwardTest, RepliesThreadAndForwardedAttachmentsKeepTheirType) {
  EmailMessage received;
  ASSERT_TRUE(ReadInternetMessage(kReceived, true, received));
  MailAccount account;
  account.address = "tom@example.com";
  std::string error;
  const std::string reply = BuildOutgoingMessage(account, ReplyItem(received, false, ""), &error);
  // In-Reply-To names the received message itself, plan-2, and not the plan-1 that its own
  // In-Reply-To header holds.
  EXPECT_NE(reply.find("In-Reply-To: <plan-2@example.com>\r\n"), std::string::npos) << reply;
  // The received list was folded over two lines. It is joined into one, keeps its order and gets
  // the received message's own ID at the end.
  EXPECT_NE(reply.find("References: <plan-0@example.com> <plan-1@example.com> <plan-2@example.com>\r\n"),
            std::string::npos)
      << reply;
  // A new message answers nothing.
  const std::string fresh = BuildOutgoingMessage(account, NewMessageItem("ann@example.com"), &error);
  EXPECT_EQ(fresh.find("In-Reply-To:"), std::string::npos);
  EXPECT_EQ(fresh.find("References:"), std::string::npos);

  // The attachment is named .dat: its type is the one it came with, not a guess.
  const std::string forward = BuildOutgoingMessage(account, ForwardItem(received), &error);
  // An empty result would let the later check for application/octet-stream pass without proving
  // anything, so the case stops here and shows the error.
  ASSERT_FALSE(forward.empty()) << error;
  EXPECT_NE(forward.find("Content-Type: image/png"), std::string::npos) << forward;
  EXPECT_EQ(forward.find("application/octet-stream"), std::string::npos) << forward;
}

TEST(MessageIdList, OnlyWellFormedIdsPass) {
  // Whatever stands between two IDs is dropped, line breaks included, so the Bcc text in the third
  // row cannot become a header line. A blank inside the brackets rejects the ID, a second < starts
  // it afresh, and an ID that is never closed is left out.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"<a@x> <b@x>", "<a@x> <b@x>"},
      {"\r\n\t<a@x>\r\n <b@x>", "<a@x> <b@x>"},
      {"<a@x>\r\nBcc: eve@x <b@x>", "<a@x> <b@x>"},
      {"<a b@x>", ""},
      {"<<a@x>", "<a@x>"},
      {"<>", ""},
      {"<a@x", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageIdList(c.text), c.expected) << c.text;
}

}  // namespace
