// A transfer by e-mail through the program's own wiring: the package goes out by
// SMTP to aiosmtpd on a loopback port, arrives as the one attachment of the
// transfer's mail and unpacks to the files that were sent; with the server gone
// the send fails, the user is told and the package is kept.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <string>
#include <vector>

#include "exchange/transfer_package.h"
#include "mail/mail_layer.h"
#include "shell_fixture.h"

namespace {

// Sends a folder through the real mail path and checks both outcomes. For each test the fixture
// starts its own SMTP server as a Python process, waits until it accepts connections, starts the
// program and gives it an account that points at that server. A hook fills in the receiver, so no
// compose screen is needed. MailTransferFolder then packs and sends the folder, returning 0 when
// the mail went out and 1 when it did not. Without Python or aiosmtpd the tests are skipped.
constexpr int kEntriesMailText = 3653;
constexpr int kSubjectText = 3650;

class TransferMailTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_TRUE(scratch_.isValid());
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The probe must close before the server starts, or
    // it would still hold that port.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port_ = probe.serverPort();
    probe.close();
    received_ = scratch_.path().toStdString() + "/received";
    // The -n option keeps aiosmtpd from switching to another user, which needs root. The Mailbox
    // handler stores the mails as a Maildir in received_.
    server_.start("/usr/bin/python3", {"-m", "aiosmtpd", "-n", "-l", QString("127.0.0.1:%1").arg(port_), "-c",
                                       "aiosmtpd.handlers.Mailbox", QString::fromStdString(received_)});
    if (!server_.waitForStarted(10000)) GTEST_SKIP() << "/usr/bin/python3 with aiosmtpd is not available";
    bool listening = false;
    // A started process is not yet a listening one, so this tries to connect up to 100 times and
    // sleeps 100 ms after each failure: about 10 seconds or more before it gives up.
    for (int i = 0; i < 100 && !listening; ++i) {
      QTcpSocket socket;
      socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
      listening = socket.waitForConnected(100);
      if (!listening) QThread::msleep(100);
    }
    if (!listening) {
      server_.waitForFinished(2000);
      GTEST_SKIP() << "aiosmtpd did not start: " << server_.readAllStandardError().toStdString();
    }
    ASSERT_NE(Start(), nullptr);
    MailAccount account;
    account.name = "test";
    account.kind = MailAccountKind::kMaildir;
    account.displayName = "Tom Lane";
    account.address = "tom@example.com";
    account.smtpHost = "127.0.0.1";
    account.smtpPort = port_;
    MailLayer::Instance().StartWithAccount(account);
    // The compose screen: the user names the receiver and sends.
    MailLayer::Instance().SetComposeHook([](MailItem& item) {
      item.recipients = {{"Ann", "ann@example.com", 0, 0, kRecipientTo}};
      return true;
    });
    // The transfer's target folder: two small data files.
    folder_ = scratch_.path().toStdString() + "/target";
    QDir().mkpath(QString::fromStdString(folder_));
    for (const auto& [name, bytes] : files_) {
      QFile file(QString::fromStdString(folder_ + "/" + name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      // The explicit size writes control bytes unchanged. Each file closes at the end of its
      // round, so both are complete on disk before a test sends them.
      file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
  }
  void TearDown() override {
    // SetUp may have skipped early and a test may have killed the server, so only a running one is
    // stopped here.
    if (server_.state() != QProcess::NotRunning) {
      server_.kill();
      server_.waitForFinished(5000);
    }
    MailLayer::Instance().SetComposeHook(nullptr);
    MailLayer::Instance().StopMailSystem();
    ShellFixture::TearDown();
  }

  QTemporaryDir scratch_;
  QProcess server_;
  int port_ = 0;
  std::string received_;
  std::string folder_;
  // One file of 5007 plain bytes and a short one with the bytes 1, 2 and 0xFF, which is not valid
  // UTF-8, so the transfer has to keep binary data exactly.
  const std::vector<std::pair<std::string, std::string>> files_ = {
      {"KVDATA01.DAT", std::string(5000, 'A') + "entries"}, {"KVDATA06.DAT", "notes \x01\x02\xFF"}};
};

TEST_F(TransferMailTest, ThePackageArrivesAsTheMailsAttachmentAndUnpacksToTheFiles) {
  ASSERT_EQ(MailTransferFolder(HWND(), folder_, kEntriesMailText), 0) << BoxTexts();
  const QString saved = scratch_.path() + "/arrived.pkg";
  QProcess reader;
  // Python's own parser reads the mail, so an encoding mistake cannot be cancelled out by the
  // program's matching decoder. If no mail arrived, msgs[0] raises and the exit code is not 0.
  reader.start("/usr/bin/python3", {"-c",
                                    "import mailbox,sys\n"
                                    "from email import policy\n"
                                    "from email.parser import BytesParser\n"
                                    "msgs=list(mailbox.Maildir(sys.argv[1],create=False))\n"
                                    "print(len(msgs))\n"
                                    "m=BytesParser(policy=policy.default).parsebytes(msgs[0].as_bytes())\n"
                                    "print(m['Subject'])\n"
                                    "atts=list(m.iter_attachments())\n"
                                    "print(len(atts))\n"
                                    "open(sys.argv[2],'wb').write(atts[0].get_payload(decode=True))\n",
                                    QString::fromStdString(received_), saved});
  ASSERT_TRUE(reader.waitForFinished(60000));
  ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).toStdString(),
            "1\n" + std::string(GetText(kSubjectText)) + "\n1\n");

  UnpackedPackage unpacked;
  std::string error;
  ASSERT_TRUE(UnpackTransferPackage(saved.toStdString(), kUnpackLimit, &unpacked, &error)) << error;
  EXPECT_EQ(unpacked.message, GetText(kEntriesMailText));
  // Equal counts together with a match for each sent name rule out extra files in the package.
  ASSERT_EQ(unpacked.files.size(), files_.size());
  for (const auto& [name, bytes] : files_) {
    QFile file(QString::fromStdString(unpacked.directory + "/" + name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    EXPECT_EQ(file.readAll().toStdString(), bytes) << name;
  }
  QDir(QString::fromStdString(unpacked.directory)).removeRecursively();
}

TEST_F(TransferMailTest, WithTheServerGoneTheUserIsToldAndThePackageKept) {
  server_.kill();
  server_.waitForFinished(5000);
  ASSERT_EQ(MailTransferFolder(HWND(), folder_, kEntriesMailText), 1);
  ASSERT_FALSE(boxes_.empty());
  // The last box names where the package was kept; the package is there.
  const std::string told = boxes_.back().text;
  const std::string name = GetText(kPackageNameText);
  const size_t at = told.find(name);
  ASSERT_NE(at, std::string::npos) << BoxTexts();
  // The path runs from the last blank before the file name to the name's end. In "kept in
  // /tmp/k/p.pkg" the name p.pkg starts at 15 and the blank is at 7, so 12 characters from 8 give
  // "/tmp/k/p.pkg". This relies on a path without blanks.
  size_t begin = told.rfind(' ', at);
  begin = begin == std::string::npos ? 0 : begin + 1;
  const std::string kept = told.substr(begin, at + name.size() - begin);
  EXPECT_TRUE(QFile::exists(QString::fromLocal8Bit(kept.c_str()))) << kept;
  EXPECT_NE(QFileInfo(QString::fromLocal8Bit(kept.c_str())).absolutePath().toStdString(), folder_)
      << "kept outside the transfer's folder, which goes";
  QDir(QFileInfo(QString::fromLocal8Bit(kept.c_str())).absolutePath()).removeRecursively();
}

}  // namespace
