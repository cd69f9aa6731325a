#pragma once
// An SMTP server for the tests: Debian's python3 with aiosmtpd on a free loopback
// port, delivering into a Maildir; and the account that sends to it.

#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <string>

#include "mail/mail_accounts.h"

class TestSmtpServer {
 public:
  ~TestSmtpServer() { Stop(); }
  // "" when it listens, else why not; skipped tests say the reason.
  std::string Start(const std::string& maildir) {
    received_ = maildir;
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return "no free port";
    port_ = probe.serverPort();
    probe.close();
    server_.start("/usr/bin/python3", {"-m", "aiosmtpd", "-n", "-l", QString("127.0.0.1:%1").arg(port_), "-c",
                                       "aiosmtpd.handlers.Mailbox", QString::fromStdString(maildir)});
    if (!server_.waitForStarted(10000)) return "python3 with aiosmtpd is not available";
    for (int i = 0; i < 100; ++i) {
      QTcpSocket socket;
      socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
      if (socket.waitForConnected(100)) return {};
      QThread::msleep(100);
    }
    return "the SMTP server did not start: " + server_.readAllStandardError().toStdString();
  }
  void Stop() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.kill();
    server_.waitForFinished(5000);
  }
  int port() const { return port_; }
  const std::string& received() const { return received_; }

  // Each received message's envelope recipients ("X-RcptTo") and subject, one line
  // "recipients|subject" per message, sorted.
  std::vector<std::string> Received() const {
    QProcess reader;
    reader.start("/usr/bin/python3", {"-c",
                                      "import mailbox,sys\n"
                                      "box=mailbox.Maildir(sys.argv[1],create=False)\n"
                                      "for l in sorted((m['X-RcptTo'] or '')+'|'+(m['Subject'] or '') for m in box):\n"
                                      "  print(l)\n",
                                      QString::fromStdString(received_)});
    std::vector<std::string> lines;
    if (!reader.waitForFinished(60000)) return lines;
    for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
      lines.push_back(line.toStdString());
    return lines;
  }

 private:
  QProcess server_;
  int port_ = 0;
  std::string received_;
};

inline MailAccount LoopbackAccount(int port) {
  MailAccount account;
  account.name = "test";
  account.kind = MailAccountKind::kMaildir;
  account.displayName = "Tom Lane";
  account.address = "tom@example.com";
  account.smtpHost = "127.0.0.1";
  account.smtpPort = port;
  return account;
}
