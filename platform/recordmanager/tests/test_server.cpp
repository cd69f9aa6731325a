/*
 * Sets up a throw-away PostgreSQL server on the loopback address for the tests of one process, and
 * writes the connection text of folders on it. Get builds it on its first call: a data folder from
 * initdb, certificates, two extra roles, then the start and a watcher that cleans up after a
 * crash. The programs of PostgreSQL and openssl go through Run, which reports by exit status and
 * collected output. The stop, restart and freeze calls act on that one shared server, so a test
 * that takes it away must bring it back for the next.
 */
#include "test_server.h"

#include <arpa/inet.h>
#include <signal.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <memory>
#include <vector>

namespace rmtest {

namespace {

// The newest server installed the Debian way.
std::string ServerBinaries() {
  std::error_code error;
  std::string best;
  int bestVersion = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
    // Versions compare as numbers, so 15 beats 9. A name that is not a number gives 0 and is
    // passed over; without the folder the loop does not run and the answer is empty.
    const int version = std::atoi(entry.path().filename().c_str());
    if (version > bestVersion && std::filesystem::exists(entry.path() / "bin" / "pg_ctl")) {
      bestVersion = version;
      best = (entry.path() / "bin").string();
    }
  }
  return best;
}

// Binds to port 0, so that the system picks a free port, and reads back which one it was. The
// socket is closed again because the server has to bind that port itself. Answers 0 when no port
// could be had.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

std::unique_ptr<TestServer>& Instance() {
  static std::unique_ptr<TestServer> instance;
  return instance;
}

}  // namespace

// Runs a shell command and appends what it prints, errors included, to output; true only when it
// exits with 0. With an empty program the arguments are the whole script. The shell splits and
// expands the arguments, so callers must quote what has to stay together.
bool TestServer::Run(const std::string& program, const std::string& arguments, std::string* output) {
  int out[2];
  if (pipe(out) != 0) return false;
  struct passwd* postgres = asPostgres_ ? getpwnam("postgres") : nullptr;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    // The server started by pg_ctl must not hold the pipe open.
    close(out[1]);
    if (postgres) {
      // The groups go first and the user last: once the process is no longer root it may not
      // change its groups.
      if (setgroups(0, nullptr) != 0 || setgid(postgres->pw_gid) != 0 || setuid(postgres->pw_uid) != 0) _exit(126);
    }
    const std::string command = (program.empty() ? "" : bin_ + "/" + program + " ") + arguments;
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // While this process held the write end too, the read below would never see the end of the
  // output.
  close(out[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) output->append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  // Waiting comes after reading, as a child that filled the pipe would otherwise never end.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Later calls answer the same server, or null while it is not running. A setup that failed is not
// tried again, and such a later call leaves why as it was.
TestServer* TestServer::Get(std::string* why) {
  auto& instance = Instance();
  if (instance) return instance->running_ ? instance.get() : nullptr;
  instance.reset(new TestServer());
  TestServer& s = *instance;
  s.bin_ = ServerBinaries();
  if (s.bin_.empty()) {
    *why = "no PostgreSQL server is installed (scripts/bootstrap installs it)";
    return nullptr;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "crv-pg-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    *why = "no temporary folder";
    return nullptr;
  }
  s.root_ = pattern;
  s.data_ = s.root_ + "/data";
  // PostgreSQL refuses to run as root, so its programs run as postgres, which must own the folder
  // that mkdtemp opened to its creator alone.
  if (geteuid() == 0) {
    struct passwd* postgres = getpwnam("postgres");
    if (!postgres || chown(s.root_.c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
      *why = "running as root without a postgres account to run the server";
      return nullptr;
    }
    s.asPostgres_ = true;
  }
  std::string output;
  if (!s.Run("initdb", "-D " + s.data_ + " -U crv --auth=trust -E UTF8 --locale=C --no-sync", &output)) {
    *why = "initdb failed: " + output;
    return nullptr;
  }
  s.port_ = FreeLoopbackPort();
  // Both steps come before Start: single-user mode needs the data folder to itself, and Start
  // turns TLS on only if tls_ is set. A failure here does not fail Get; the folder texts of that
  // role are then empty.
  s.tls_ = s.MakeCertificates(&s.tlsWhy_) && s.RequireTlsOfItsRole();
  s.password_ = s.AddPasswordRole();
  if (!s.Start()) {
    *why = "the server did not start";
    return nullptr;
  }
  s.Watch();
  return &s;
}

// Also brings the server back after Stop, with the same port and data, so folder texts given out
// earlier stay valid. The single quotes pass the options through the shell as one argument.
bool TestServer::Start() {
  std::string output;
  const std::string options =
      "-p " + std::to_string(port_) + " -k " + root_ +
      " -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off"
      " -c max_connections=200" +
      (tls_ ? " -c ssl=on -c ssl_cert_file=" + root_ + "/server.crt -c ssl_key_file=" + root_ + "/server.key"
            : std::string());
  running_ = Run("pg_ctl", "-D " + data_ + " -l " + root_ + "/log -w -t 60 -o '" + options + "' start",
                 &output);
  return running_;
}

// Fast mode ends the open sessions rather than waiting for them to leave. pg_ctl starts the server
// again with the options of its last start.
bool TestServer::Restart() {
  std::string output;
  running_ = Run("pg_ctl", "-D " + data_ + " -l " + root_ + "/log -m fast -w -t 60 restart", &output);
  return running_;
}

// The postmaster (the first line of its pid file) and every process it started.
std::vector<int> TestServer::Processes() const {
  std::vector<int> pids;
  std::ifstream pidFile(data_ + "/postmaster.pid");
  int postmaster = 0;
  if (!(pidFile >> postmaster) || postmaster <= 0) return pids;
  pids.push_back(postmaster);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const int pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // "pid (name) state ppid ...": the name may hold spaces, not a ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    // From "812 (postgres) S 800 ..." this reads state S and parent 800, so 812 is kept when the
    // postmaster is 800.
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == postmaster) {
      pids.push_back(pid);
    }
  }
  return pids;
}

// Stopped processes keep their sockets open, so a client meets silence, not a refused or closed
// connection. False when no server process was found.
bool TestServer::Freeze() {
  const std::vector<int> pids = Processes();
  for (int pid : pids) kill(pid, SIGSTOP);
  return !pids.empty();
}

void TestServer::Thaw() {
  for (int pid : Processes()) kill(pid, SIGCONT);
}

// Counts lines, not occurrences. The log goes on across restarts, so a test compares with a count
// taken before.
int TestServer::LogCount(const std::string& text) const {
  std::ifstream log(root_ + "/log");
  int count = 0;
  for (std::string line; std::getline(log, line);) count += line.find(text) != std::string::npos;
  return count;
}

// Immediate mode skips the clean shutdown, so the next start recovers from the write-ahead log.
bool TestServer::Stop() {
  std::string output;
  const bool stopped = Run("pg_ctl", "-D " + data_ + " -m immediate -w stop", &output);
  running_ = !stopped;
  return stopped;
}

// A test program that crashes runs no destructor: a watcher process waits for
// the end of the pipe that only this process holds, and then stops the server
// and removes its folder, however this process ended.
void TestServer::Watch() {
  int ends[2];
  // The watcher inherits the write end as well; this flag closes it at the exec, without which its
  // cat would wait on itself for ever. Programs that the tests exec do not keep it either.
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  struct passwd* postgres = asPostgres_ ? getpwnam("postgres") : nullptr;
  const std::string command = "cat >/dev/null; " + bin_ + "/pg_ctl -D " + data_ +
                              " -m immediate -w stop >/dev/null 2>&1; rm -rf " + root_;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(ends[0], 0);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    // A session of its own keeps a Ctrl-C meant for the test from ending the watcher too.
    setsid();
    if (postgres) {
      if (setgroups(0, nullptr) != 0 || setgid(postgres->pw_gid) != 0 || setuid(postgres->pw_uid) != 0) _exit(126);
    }
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[0]);
  if (pid < 0) {
    close(ends[1]);
    return;
  }
  watch_ = ends[1];
}

// The watcher is let go last; it then finds the server stopped and the folder gone, and ends.
TestServer::~TestServer() {
  if (running_) Stop();
  std::error_code ignored;
  if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  if (watch_ >= 0) close(watch_);
}

// A throw-away authority signs the server's certificate for 127.0.0.1 and
// localhost; a second one, a stranger to the server, signs nothing of it. EC
// keys keep the start quick.
bool TestServer::MakeCertificates(std::string* why) {
  const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  // The umask matters to the server, which rejects a private key that others can read. The address
  // stands in subjectAltName because verify-full compares it with the host connected to.
  const std::string script =
      "cd " + root_ + " && umask 077 && "
      "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' >server.ext && "
      "openssl req -x509 " + key + " -keyout ca.key -out ca.crt -days 2 -subj /CN=crv-test-authority && "
      "openssl req -x509 " + key + " -keyout stranger.key -out stranger.crt -days 2 -subj /CN=crv-test-stranger && "
      "openssl req " + key + " -keyout server.key -out server.csr -subj /CN=localhost && "
      "openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 "
      "-extfile server.ext -out server.crt && chmod 644 ca.crt stranger.crt";
  std::string output;
  if (!Run("", script, &output)) {
    *why = "no certificates: " + output;
    return false;
  }
  return true;
}

// Connections of the TLS role are refused unless they come over TLS, so a
// folder of that role that works has shown its connection to be encrypted.
bool TestServer::RequireTlsOfItsRole() {
  return AddRole(std::string("hostnossl all ") + kTlsRole + " all reject",
                 std::string("CREATE ROLE ") + kTlsRole + " LOGIN SUPERUSER");
}

bool TestServer::AddPasswordRole() {
  // Without this rule in front, the trust rules that initdb wrote would let the role in with any
  // password.
  return AddRole(std::string("host all ") + kPasswordRole + " all scram-sha-256",
                 std::string("CREATE ROLE ") + kPasswordRole + " LOGIN SUPERUSER PASSWORD '" +
                     kPassword + "'");
}

// The rule goes first in the server's access rules, so that it decides for its
// role; the role is made in single-user mode before the server first starts.
bool TestServer::AddRole(const std::string& rule, const std::string& sql) {
  const std::string hba = data_ + "/pg_hba.conf";
  std::string text;
  {
    std::ifstream in(hba);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (text.empty()) return false;
  std::ofstream out(hba, std::ios::trunc);
  out << rule << "\n" << text;
  if (!out.good()) return false;
  out.close();
  std::string output;
  // The quoted EOF keeps the shell from expanding anything in the SQL.
  return Run("postgres", "--single -D " + data_ + " postgres <<'EOF'\n" + sql + "\nEOF", &output);
}

// Each text names a new schema from the process id and a shared counter, such as t4711_3, so tests
// do not meet each other's files.
std::string TestServer::TlsFolderText(bool ownAuthority) {
  if (!tls_) return std::string();
  return "[Server]\nserver=127.0.0.1\nport=" + std::to_string(port_) + "\ndatabase=postgres\nrole=" +
         kTlsRole + "\nsslmode=verify-full\nsslrootcert=" + root_ +
         (ownAuthority ? "/ca.crt" : "/stranger.crt") + "\nschema=t" + std::to_string(getpid()) + "_" +
         std::to_string(++schemas_) + "\n";
}

std::string TestServer::NewFolderText() {
  return FolderText("t" + std::to_string(getpid()) + "_" + std::to_string(++schemas_));
}

std::string TestServer::FolderText(const std::string& schema) const {
  return "[Server]\nserver=127.0.0.1\nport=" + std::to_string(port_) +
         "\ndatabase=postgres\nrole=crv\nsslmode=disable\nschema=" + schema + "\n";
}

// The text holds no password; the client has to find it elsewhere, as in the file PGPASSFILE
// names.
std::string TestServer::PasswordFolderText() {
  if (!password_) return std::string();
  return "[Server]\nserver=127.0.0.1\nport=" + std::to_string(port_) + "\ndatabase=postgres\nrole=" +
         kPasswordRole + "\nsslmode=disable\nschema=p" + std::to_string(getpid()) + "_" +
         std::to_string(++schemas_) + "\n";
}

}  // namespace rmtest
