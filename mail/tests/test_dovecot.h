#pragma once
// A Dovecot IMAP server of the test's own: a throw-away configuration in a
// temporary folder (its base, state and log inside it), a passwd-file made with
// doveadm, a static user "nobody" whose Maildir the test gives to nobody, the
// Sent and Trash folders made with their special use, and a listener on a free
// loopback port. Started as root (as CI is): the login and internal processes
// run as dovenull and dovecot. With tls, STARTTLS is offered with a certificate
// the test makes with openssl for 127.0.0.1.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mail/imap_session.h"
#include "mail_test_support.h"

class TestDovecot {
 public:
  static constexpr const char* kUser = "ann";
  static constexpr const char* kPassword = "Secret-4-ann";

  ~TestDovecot() { Stop(); }

  // Empty when the server answers; else why it could not start (the test skips).
  std::string Start(bool tls) {
    const QString dovecot = QStandardPaths::findExecutable("dovecot", {"/usr/sbin", "/usr/bin"});
    const QString doveadm = QStandardPaths::findExecutable("doveadm", {"/usr/bin", "/usr/sbin"});
    if (dovecot.isEmpty() || doveadm.isEmpty()) return "Dovecot (dovecot-imapd) is not installed";
    doveadm_ = doveadm;
    dovecot_ = dovecot;
    if (geteuid() != 0) return "the test Dovecot needs root to run its mail user as nobody";
    if (getpwnam("dovenull") == nullptr || getpwnam("dovecot") == nullptr) return "the users dovenull and dovecot are missing";
    // getpwnam answers in one static record: the ids are copied at once.
    const passwd* found = getpwnam("nobody");
    if (found == nullptr) return "the user nobody is missing";
    const uid_t nobodyUid = found->pw_uid;
    const gid_t nobodyGid = found->pw_gid;
    if (!dir_.isValid()) return "no temporary folder";
    root_ = dir_.path().toStdString();
    // nobody must reach its Maildir through the temporary folder.
    chmod(root_.c_str(), 0755);
    const std::string mail = root_ + "/mail";
    mkdir(mail.c_str(), 0700);
    if (chown(mail.c_str(), nobodyUid, nobodyGid) != 0) return "cannot give the Maildir to nobody";
    if (!WritePassword(kPassword)) return "doveadm pw failed";
    std::string tlsLines = "ssl = no\n";
    if (tls) {
      caFile_ = root_ + "/cert.pem";
      QProcess openssl;
      openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                                "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                                QString::fromStdString(root_ + "/key.pem"), "-out", QString::fromStdString(caFile_)});
      if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) return "openssl could not make a certificate";
      tlsLines = "ssl = yes\nssl_cert = <" + caFile_ + "\nssl_key = <" + root_ + "/key.pem\n";
    }
    port_ = FreePort();
    if (port_ == 0) return "no free loopback port";
    const std::string config =
        "base_dir = " + root_ + "/base\n"
        "state_dir = " + root_ + "/state\n"
        "log_path = " + root_ + "/dovecot.log\n"
        "instance_name = crvtest" + std::to_string(port_) + "\n"
        "protocols = imap\n"
        "listen = 127.0.0.1\n" + tlsLines +
        "disable_plaintext_auth = no\n"
        "auth_mechanisms = plain login\n"
        "default_login_user = dovenull\n"
        "default_internal_user = dovecot\n"
        "mail_location = maildir:" + mail + "/%u\n"
        "passdb {\n  driver = passwd-file\n  args = scheme=SHA512-CRYPT " + root_ + "/passwd\n}\n"
        "userdb {\n  driver = static\n  args = uid=nobody gid=" + std::to_string(nobodyGid) +
        " home=" + mail + "/%u\n}\n"
        "namespace inbox {\n  inbox = yes\n  separator = /\n"
        "  mailbox Sent {\n    special_use = \\Sent\n    auto = create\n  }\n"
        "  mailbox Trash {\n    special_use = \\Trash\n    auto = create\n  }\n}\n"
        "service imap-login {\n  chroot =\n  inet_listener imap {\n    address = 127.0.0.1\n    port = " +
        std::to_string(port_) + "\n  }\n  inet_listener imaps {\n    port = 0\n  }\n}\n"
        "service anvil {\n  chroot =\n}\n";
    config_ = root_ + "/dovecot.conf";
    WriteWholeFile(config_, config);
    return Run();
  }

  void Stop() {
    if (!started_) return;
    started_ = false;
    const std::string pidText = ReadWholeFile(root_ + "/base/master.pid");
    const pid_t pid = static_cast<pid_t>(std::atoi(pidText.c_str()));
    if (pid <= 1) return;
    // The master leaves the sessions it started running: they go with it, as when
    // the server's computer goes away.
    const std::vector<pid_t> sessions = ChildrenOf(pid);
    kill(pid, SIGTERM);
    for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i) QThread::msleep(50);
    for (pid_t session : sessions) kill(session, SIGKILL);
    for (pid_t session : sessions)
      for (int i = 0; i < 100 && kill(session, 0) == 0; ++i) QThread::msleep(50);
  }

  // The stopped server started again on its port with its mail; "" when it answers.
  std::string Restart() {
    if (started_ || config_.empty()) return "the server was never started";
    return Run();
  }

  ImapEndpoint Endpoint() const {
    ImapEndpoint endpoint;
    endpoint.host = "127.0.0.1";
    endpoint.port = port_;
    endpoint.user = kUser;
    endpoint.password = password_;
    endpoint.caFile = caFile_;
    return endpoint;
  }
  int port() const { return port_; }
  // Another mail program changes the user's folders: "create" or "delete" a
  // folder (children before their parent) with doveadm; "" when it did, else
  // what doveadm said. On a loaded machine it once failed while a session was
  // open (what it said was not kept then): it is asked up to three times.
  std::string ChangeFolder(const char* verb, const std::string& name) const {
    std::string said;
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt > 0) QThread::msleep(500);
      QProcess admin;
      admin.setProcessChannelMode(QProcess::MergedChannels);
      admin.start(doveadm_, {"-c", QString::fromStdString(config_), "mailbox", verb, "-u", kUser,
                             QString::fromStdString(name)});
      const bool finished = admin.waitForFinished(20000);
      if (finished && admin.exitStatus() == QProcess::NormalExit && admin.exitCode() == 0) return "";
      said = std::string("doveadm mailbox ") + verb + " " + name + ": " +
             (finished ? "exit " + std::to_string(admin.exitCode()) : std::string("no answer")) + ": " +
             admin.readAll().toStdString();
    }
    return said;
  }
  // The administrator gives the user another password; the server reads it at
  // the next login. True when it was written.
  bool ChangePassword(const std::string& password) {
    if (!WritePassword(password)) return false;
    password_ = password;
    return true;
  }
  // The Maildir of the user's Inbox, where a local delivery puts new mail.
  std::string InboxMaildir() const { return root_ + "/mail/" + kUser; }
  std::string log() const { return ReadWholeFile(root_ + "/dovecot.log"); }
  const std::string& caFile() const { return caFile_; }

  // A message as another mail program would put it on the server.
  static std::string Message(const std::string& from, const std::string& subject, int number = 0) {
    return "From: " + from + "\r\nTo: ann@example.com\r\nSubject: " + subject +
           "\r\nDate: Wed, 16 Dec 2026 09:" + (number % 60 < 10 ? "0" : "") + std::to_string(number % 60) +
           ":00 +0000\r\nMessage-ID: <m" + std::to_string(number) + "@example.com>\r\n\r\nBody of " + subject + ".\r\n";
  }

  // A message as a desktop mail program writes it: the subject folded with an
  // encoded word on its second line, the sender's name an encoded word, the
  // boundary on a folded Content-Type line, a text part and a PDF of
  // pdfBytes bytes (kPdfName) in base64 lines of 76. It reads as kPdfSender,
  // kPdfSenderAddress and kPdfSubject (Windows-1252).
  static constexpr const char* kPdfName = "Contract scan.pdf";
  static constexpr const char* kPdfSender = "Bob St\xF6ne";
  static constexpr const char* kPdfSenderAddress = "bob.stone@example.com";
  static constexpr const char* kPdfSubject = "The signed contract and the scanned pages of the quotation for M\xFCller & Co";
  static std::string MessageWithPdf(size_t pdfBytes, int number) {
    std::string pdf = "%PDF-1.7\n";
    uint32_t noise = 2166136261u + static_cast<uint32_t>(number);
    while (pdf.size() < pdfBytes) {
      noise = noise * 1103515245u + 12345u;
      pdf.push_back(static_cast<char>(noise >> 24));
    }
    pdf.resize(pdfBytes);
    const QByteArray base64 = QByteArray::fromStdString(pdf).toBase64();
    std::string lines;
    lines.reserve(static_cast<size_t>(base64.size()) * 78 / 76 + 2);
    for (qsizetype at = 0; at < base64.size(); at += 76) lines.append(base64.constData() + at, std::min<qsizetype>(76, base64.size() - at)).append("\r\n");
    const std::string boundary = "------------0Hd9nN4wYkB2x5LQ8Zp1vRtS";
    return "Message-ID: <pdf" + std::to_string(number) +
           "@example.com>\r\nDate: Wed, 16 Dec 2026 09:30:00 +0100\r\nMIME-Version: 1.0\r\n"
           "User-Agent: Mozilla Thunderbird\r\nContent-Language: en-US\r\nTo: Ann Archer <ann@example.com>\r\n"
           "From: =?UTF-8?Q?Bob_St=C3=B6ne?= <bob.stone@example.com>\r\n"
           "Subject: The signed contract and the scanned pages of the quotation for\r\n"
           " =?UTF-8?Q?M=C3=BCller_&_Co?=\r\nContent-Type: multipart/mixed;\r\n boundary=\"" + boundary +
           "\"\r\n\r\nThis is a multi-part message in MIME format.\r\n--" + boundary +
           "\r\nContent-Type: text/plain; charset=UTF-8; format=flowed\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
           "Hello Ann,\r\n\r\nthe contract is attached.\r\n\r\nBob\r\n\r\n--" + boundary +
           "\r\nContent-Type: application/pdf; name=\"Contract scan.pdf\"\r\n"
           "Content-Disposition: attachment; filename=\"Contract scan.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           lines + "\r\n--" + boundary + "--\r\n";
  }

 private:
  // Starts the master over the configuration; "" once it answers.
  std::string Run() {
    QProcess start;
    start.start(dovecot_, {"-c", QString::fromStdString(config_)});
    if (!start.waitForFinished(20000) || start.exitCode() != 0)
      return "dovecot did not start: " + start.readAllStandardError().toStdString();
    started_ = true;
    // The master answers once its login process listens.
    for (int i = 0; i < 100; ++i) {
      ImapSession probe;
      if (probe.Connect(Endpoint())) return {};
      QThread::msleep(100);
    }
    return "dovecot does not answer: " + ReadWholeFile(root_ + "/dovecot.log");
  }

  bool WritePassword(const std::string& password) {
    QProcess pw;
    pw.start(doveadm_, {"pw", "-s", "SHA512-CRYPT", "-p", QString::fromStdString(password)});
    if (!pw.waitForFinished(20000) || pw.exitCode() != 0) return false;
    const std::string hash = pw.readAllStandardOutput().trimmed().toStdString();
    WriteWholeFile(root_ + "/passwd", std::string(kUser) + ":" + hash + "\n");
    return true;
  }

  static std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      bool number = false;
      const pid_t pid = static_cast<pid_t>(entry.toInt(&number));
      if (!number) continue;
      // "pid (name) state ppid ...": the name may hold blanks, so read after its ')'.
      const std::string stat = ReadWholeFile("/proc/" + entry.toStdString() + "/stat");
      const size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      char state = 0;
      int ppid = 0;
      if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
        children.push_back(pid);
    }
    return children;
  }

  static int FreePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    const int port = probe.serverPort();
    probe.close();
    return port;
  }

  QTemporaryDir dir_;
  std::string root_;
  std::string config_;
  QString doveadm_;
  QString dovecot_;
  std::string caFile_;
  int port_ = 0;
  bool started_ = false;
  std::string password_ = kPassword;
};
