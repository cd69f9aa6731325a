#pragma once
// A throw-away PostgreSQL server for the tests of server folders: initdb and
// pg_ctl in a temporary folder, listening on a free loopback port only, started
// on first use and stopped (its folder removed) when the test program ends, a
// failed test or a crash included. Under root the server runs as the unprivileged
// "postgres" account (the server refuses root), owning its folder.

#include <string>
#include <vector>

namespace rmtest {

class TestServer {
 public:
  // The program's server, started on first use; null (with the reason in
  // *why) when none can be started here.
  static TestServer* Get(std::string* why);
  ~TestServer();

  int port() const { return port_; }
  // A folder directory's connection file text for a new, empty schema, or for
  // the schema given.
  std::string NewFolderText();
  std::string FolderText(const std::string& schema) const;
  // A connection file for a new schema whose role logs in only with the
  // password kPassword (from the user's password file).
  std::string PasswordFolderText();
  static constexpr const char* kPassword = "crv-right-9";
  // A connection file for a new schema that reaches the server over TLS only
  // (sslmode=verify-full), trusting the authority that signed the server's
  // certificate or, when !ownAuthority, one that did not; empty, with the
  // reason in tlsWhy(), when this server has no TLS.
  std::string TlsFolderText(bool ownAuthority);
  const std::string& tlsWhy() const { return tlsWhy_; }
  // How many lines of the server's log hold `text` (each refused login is one).
  int LogCount(const std::string& text) const;
  // Stops the server at once (a cut connection) and starts it again.
  bool Stop();
  bool Start();
  // Restarts it as an administrator would: every session ended, the server
  // back at once.
  bool Restart();
  // Stops every process of the server (SIGSTOP), as a server that hangs or a
  // network that drops everything; and lets them go on.
  bool Freeze();
  void Thaw();

 private:
  TestServer() = default;
  bool Run(const std::string& program, const std::string& arguments, std::string* output);
  void Watch();
  bool MakeCertificates(std::string* why);
  bool RequireTlsOfItsRole();
  bool AddPasswordRole();
  bool AddRole(const std::string& rule, const std::string& sql);
  std::vector<int> Processes() const;

  static constexpr const char* kTlsRole = "crvtls";
  static constexpr const char* kPasswordRole = "crvpw";

  std::string bin_;
  std::string root_;
  std::string data_;
  int port_ = 0;
  int schemas_ = 0;
  bool asPostgres_ = false;
  bool running_ = false;
  bool tls_ = false;
  bool password_ = false;
  std::string tlsWhy_;
  int watch_ = -1;  // the write end of the watcher's pipe
};

}  // namespace rmtest
