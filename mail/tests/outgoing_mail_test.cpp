/*
 * Checks outgoing mail from the address rules up to a real SMTP session. The first tests call the
 * address functions directly with good and bad recipients and compare the sentences they give
 * back. The SmtpSendingTest cases share a fixture that starts a server, and they send through the
 * single MailLayer instance, pointed at the server's port by StartWithAccount. Hooks stand in for
 * the compose window and the message boxes, so a case can compare what the server received with
 * what the user was told.
 */
#include "mail/outgoing_mail.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include "mail/mail_layer.h"
#include "mail/maildir.h"
#include "mail_test_support.h"
#include "test_smtp.h"
#include "platform/ui/message_box.h"

namespace {

TEST(EnvelopeRecipients, AddressesAndFaxes) {
  MailAccount account = LoopbackAccount(25);
  MailItem item;
  AddMailRecipient(item, {"Ann", "SMTP:ann@example.com", 0, 0, kRecipientTo});
  AddMailRecipient(item, {"Fax", "FAX:+1 (555) 010-99", 0, 0, kRecipientCc});
  std::string error;
  // Without a fax domain the fax entry has nowhere to go, and Ann is dropped along with it: the
  // result is the whole envelope or nothing.
  EXPECT_TRUE(EnvelopeRecipients(account, item, &error).empty());
  EXPECT_NE(error.find("fax"), std::string::npos);
  account.faxDomain = "fax.example.net";
  EXPECT_EQ(EnvelopeRecipients(account, item, &error),
            (std::vector<std::string>{"ann@example.com", "155501099@fax.example.net"}));
  item.recipients.push_back({"Nameless", "", 0, 0, kRecipientTo});
  EXPECT_TRUE(EnvelopeRecipients(account, item, &error).empty());
  // A refused address stops the whole envelope, and the refusal names whose it is.
  OpenProgramTexts();
  item.recipients.back() = {"Eve", "SMTP:ann@example.com>\r\nRCPT TO:<eve@example.com", 0, 0, kRecipientBcc};
  EXPECT_TRUE(EnvelopeRecipients(account, item, &error).empty());
  EXPECT_EQ(error, "The e-mail address of Eve cannot be used: it holds a line break.");
  EXPECT_EQ(FirstBadRecipientAddress(item), error);
  item.recipients.pop_back();
  // Ann and the fax entry are left. The blanks and round brackets in the fax number do not make it
  // a bad address, though they would in an e-mail address.
  EXPECT_EQ(FirstBadRecipientAddress(item), "");
}

// Regression: an entry's e-mail field holding a line break put whole SMTP
// commands into the envelope. Only a mailbox and a domain of printable ASCII pass.
TEST(AddressFault, OnlyAMailboxAndADomainPass) {
  OpenProgramTexts();
  for (const char* good : {"ann@example.com", "o'brien+offers@mail.example.co.uk", "a.b_c-d@host_name.local",
                           "ops@[192.0.2.7]", "ops@[IPv6:2001:db8::1]", "{}|~!#$%&*/=?^`@x.example"}) {
    EXPECT_EQ(AddressFault(good), "") << good;
  }
  // Each fault is a fragment looked for in the returned message. Where an address breaks several
  // rules, the row fixes which one is named: the first also holds a > and a blank, yet the line
  // break is reported. A square bracket or colon is refused here because it is not part of a
  // closed literal such as ops@[IPv6:2001:db8::1] above.
  const struct {
    const char* address;
    const char* fault;
  } bad[] = {
      {"ann@example.com>\r\nRCPT TO:<eve@example.com", "line break"},
      {"ann@example.com\n", "line break"},
      {"ann@exa\rmple.com", "line break"},
      {"ann\t@example.com", "control character"},
      {"ann@example.com\x7F", "control character"},
      {"ann @example.com", "space"},
      {"J\xF6rg@example.com", "outside ASCII"},
      {"ann@example.com>", "character >"},
      {"<ann@example.com", "character <"},
      {"ann@example.com,eve@example.com", "which no address holds"},
      {"\"ann\"@example.com", "character \""},
      {"ann(x)@example.com", "character ("},
      {"ann@example.com;", "character ;"},
      {"ann@[192.0.2.7", "character ["},
      {"ann@ex:ample.com", "character :"},
      {"ann", "joined by @"},
      {"@example.com", "joined by @"},
      {"ann@", "joined by @"},
  };
  for (const auto& c : bad) {
    const std::string fault = AddressFault(c.address);
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.address << ": " << fault;
  }
  EXPECT_EQ(BadAddressMessage("Acme Tools", "it holds a line break"),
            "The e-mail address of Acme Tools cannot be used: it holds a line break.");
}

TEST(LoopbackHosts, OnlyThisComputer) {
  for (const char* host : {"localhost", "127.0.0.1", "127.8.9.1", "::1"}) EXPECT_TRUE(IsLoopbackHost(host)) << host;
  for (const char* host : {"mail.example.com", "10.0.0.1", "", "127.0.0.1.example.com"}) {
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
  }
}

// Sending against aiosmtpd, started on a loopback port with its Maildir handler.
class SmtpSendingTest : public ::testing::Test {
 protected:
  // A missing Python or aiosmtpd skips the case, while another failure to start fails it.
  // GoogleTest calls TearDown after both, so the cleanup has to cope with a server that never ran.
  void SetUp() override {
    OpenProgramTexts();
    ASSERT_TRUE(scratch_.isValid());
    received_ = scratch_.path().toStdString() + "/received";
    const std::string failure = smtp_.Start(received_);
    if (failure == "python3 with aiosmtpd is not available") GTEST_SKIP() << failure;
    ASSERT_EQ(failure, "");
    port_ = smtp_.port();
  }
  void TearDown() override {
    smtp_.Stop();
    // The MailLayer instance outlives the case, while the hooks capture the case's locals by
    // reference. A hook left in place would refer to variables that are gone.
    MailLayer::Instance().SetComposeHook(nullptr);
    MailLayer::Instance().StopMailSystem();
  }

  // Declared before smtp_ and therefore destroyed after it, so the folder the server writes to
  // outlasts the server object.
  QTemporaryDir scratch_;
  TestSmtpServer smtp_;
  int port_ = 0;
  std::string received_;
};

TEST_F(SmtpSendingTest, ServerReceivesRecipientsSubjectAndAttachments) {
  const std::string attachment = scratch_.path().toStdString() + "/report.rtf";
  std::string bytes = "{\\rtf1 Report}";
  // Appends each of the 256 byte values, so NUL, a bare CR or LF and bytes above 127 must all
  // survive the transfer.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  WriteWholeFile(attachment, bytes);
  MailItem item;
  // The item holds Windows-1252 text: \x80 is the euro sign there and must come out of the reader
  // as UTF-8 E2 82 AC.
  item.subject = "Price list \x80 2027";
  item.body = "Dear Ann,\r\nthe list is attached.\r\n";
  AddMailRecipient(item, {"Ann M\xFCller", "ann@example.com", 0, 0, kRecipientTo});
  AddMailRecipient(item, {"Bob", "SMTP:bob@example.com", 0, 0, kRecipientCc});
  AddMailRecipient(item, {"Boss", "boss@example.com", 0, 0, kRecipientBcc});
  AddMailAttachment(item, {attachment, attachment, "Report \xC4.rtf"});

  MailLayer& layer = MailLayer::Instance();
  layer.StartWithAccount(LoopbackAccount(port_));
  std::string error;
  ASSERT_TRUE(layer.SendNow(item, &error)) << error;

  // Python's own mailbox and email modules read the delivered message, so the check does not
  // depend on this program's reader agreeing with its writer.
  QProcess reader;
  reader.start("/usr/bin/python3",
               {"-c",
                "import mailbox,sys\n"
                "box=mailbox.Maildir(sys.argv[1],create=False)\n"
                "msgs=list(box)\n"
                "print(len(msgs))\n"
                "from email import policy\n"
                "from email.parser import BytesParser\n"
                "m=BytesParser(policy=policy.default).parsebytes(msgs[0].as_bytes())\n"
                "print(m['Subject']); print(m['To']); print(m['Cc']); print(m['Bcc'])\n"
                "print(m.get_body(('plain',)).get_content().strip())\n"
                "for a in m.iter_attachments():\n"
                "  print(a.get_filename()); open(sys.argv[2],'wb').write(a.get_payload(decode=True))\n",
                QString::fromStdString(received_), scratch_.path() + "/got"});
  ASSERT_TRUE(reader.waitForFinished(60000));
  ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  // The leading 1 is the number of messages, a single one for three recipients. Bcc prints as None
  // because the header must be absent, or Ann and Bob would see that Boss got a copy.
  EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).toStdString(),
            "1\nPrice list \xE2\x82\xAC 2027\nAnn M\xC3\xBCller <ann@example.com>\nBob <bob@example.com>\nNone\n"
            "Dear Ann,\nthe list is attached.\nReport \xC3\x84.rtf\n");
  EXPECT_EQ(ReadWholeFile(scratch_.path().toStdString() + "/got"), bytes);
}

// Regression: a recipient address holding CR LF smuggled a second message (to
// a recipient of its own) into the session while the user heard that nothing
// was sent. The server hears of no message at all, and the user hears whose
// address is wrong.
TEST_F(SmtpSendingTest, AnAddressWithALineBreakSendsNothing) {
  MailLayer& layer = MailLayer::Instance();
  layer.StartWithAccount(LoopbackAccount(port_));
  std::vector<std::string> boxes;
  auto previous = SetMessageBoxAnswerSink([&boxes](const MessageBoxRequest& request) {
    boxes.push_back(request.text);
    return 1;
  });
  // The text closes its own bracket, runs a whole second transaction and leaves the last bracket
  // open. Put between < and > it gives complete command lines, so the case does not pass merely
  // because the server rejects broken syntax.
  const std::string smuggled =
      "bob@example.com>\r\nRSET\r\nMAIL FROM:<tom@example.com>\r\nRCPT TO:<eve@example.com>\r\nDATA\r\n"
      "Subject: Smuggled\r\n\r\nInjected.\r\n.\r\nRSET\r\nMAIL FROM:<tom@example.com>\r\nRCPT TO:<bob@example.com";
  layer.SetComposeHook([&smuggled](MailItem& item) {
    item.recipients = {{"Ann", "ann@example.com", 0, 0, kRecipientTo},
                       {"Brown, Bob", smuggled, 0, 0, kRecipientCc}};
    item.subject = "Offer";
    return true;
  });
  MailItem item;
  EXPECT_EQ(layer.SendMailMsgEx(nullptr, item, 0), 1);
  // Only an EXPECT comes before this, and it does not leave the function on failure, so the sink
  // is put back before boxes goes out of scope.
  SetMessageBoxAnswerSink(previous);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("The e-mail address of Brown, Bob cannot be used: it holds a line break."),
            std::string::npos)
      << boxes[0];
  EXPECT_EQ(smtp_.Received(), std::vector<std::string>{});
}

TEST_F(SmtpSendingTest, AFailedSendIsReportedAndTheMessageKept) {
  // Stopping the server first leaves port_ with no listener, so the connection itself fails.
  // TearDown then calls Stop a second time.
  smtp_.Stop();
  MailLayer& layer = MailLayer::Instance();
  layer.StartWithAccount(LoopbackAccount(port_));
  std::vector<std::string> boxes;
  auto previous = SetMessageBoxAnswerSink([&boxes](const MessageBoxRequest& request) {
    boxes.push_back(request.text);
    return 1;
  });
  int composed = 0;
  layer.SetComposeHook([&composed](MailItem& item) {
    ++composed;
    item.recipients = {{"Ann", "ann@example.com", 0, 0, kRecipientTo}};
    item.subject = "Kept";
    return true;
  });
  MailItem item;
  EXPECT_EQ(layer.SendMailMsgEx(nullptr, item, 0), 1);
  SetMessageBoxAnswerSink(previous);
  // One call means the compose step is not run again after the failure. The caller's item still
  // holds what the hook filled in.
  EXPECT_EQ(composed, 1);
  EXPECT_EQ(item.subject, "Kept");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("could not be sent"), std::string::npos);
}

}  // namespace
