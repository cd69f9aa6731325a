/*
 * Runs both ends of a two-process test. In the parent, StartChild makes two pipes, forks and execs
 * the same program, and the Child it returns holds the parent's pipe ends. In the new process
 * RunChildIfAsked recognises the arguments, and Scenario opens the data file, does its work and
 * reports a status line at its steps. Where it then waits for a command, the parent can act while
 * the child still has the file open. Wait collects the exit status and closes the pipes, so it
 * comes last.
 */
#include "process_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/recordmanager/record_manager.h"
#include "rm_test_support.h"

namespace rmtest {

namespace {

// Line and newline go out in one unbuffered write, so a reported line is in the pipe even if the
// process is killed straight after.
void Report(int fd, const std::string& line) {
  std::string out = line + "\n";
  (void)!write(fd, out.data(), out.size());
}

std::string ReadLineFrom(int fd) {
  std::string line;
  // Reading byte by byte leaves what follows the newline in the pipe for the next call; a larger
  // read would take it and lose it.
  char c;
  while (read(fd, &c, 1) == 1) {
    if (c == '\n') return line;
    line.push_back(c);
  }
  return line;
}

// The scenarios. Records: 40 bytes, id at 0 (key 0, integer), see the tests.
int Scenario(const std::string& name, const std::string& path, int report, int command) {
  Block pb;
  if (name == "exclusive") {
    int status = Open(pb, path, rm::kOpenExclusive);
    Report(report, "open " + std::to_string(status));
    ReadLineFrom(command);  // until told, or killed
    return 0;
  }
  int status = Open(pb, path);
  Report(report, "open " + std::to_string(status));
  if (status) return 1;
  if (name == "lock") {
    std::string rec, key = Le32(1);
    status = Get(pb, rm::kGetEqual + rm::kMultipleLockNoWaitBias, &rec, &key, 0);
    Report(report, "locked " + std::to_string(status));
    ReadLineFrom(command);
    return 0;
  }
  if (name == "update") {
    std::string rec, key = Le32(1);
    status = Get(pb, rm::kGetEqual, &rec, &key, 0);
    if (status == 0) {
      rec[4] = 'C';
      status = Update(pb, rec);
    }
    Report(report, "updated " + std::to_string(status));
    return status;
  }
  if (name == "update-forever") {
    // Each update writes its generation twice in the record (at 4 and at 20);
    // a failed one is reported and tried again when the parent says so.
    for (int generation = 1;; ++generation) {
      for (int32_t id = 1; id <= 3; ++id) {
        std::string rec, key = Le32(id);
        status = Get(pb, rm::kGetEqual, &rec, &key, 0);
        if (status == 0) {
          // Generation 7 gives "g7" and 14 zeros in both places, so a record whose two marks
          // differ shows a half-done update.
          const std::string mark = Z("g" + std::to_string(generation), 16);
          rec.replace(4, 16, mark);
          rec.replace(20, 16, mark);
          status = Update(pb, rec);
        }
        if (status) {
          Report(report, "failed " + std::to_string(status));
          ReadLineFrom(command);
        }
      }
      Report(report, "generation " + std::to_string(generation));
    }
  }
  if (name == "group-unended") {
    // An insert, an update of record 1 and the delete of record 2 in a group
    // that is never ended.
    status = GroupCall(rm::kBeginGroup);
    std::string rec, key = Le32(1);
    if (status == 0) status = Insert(pb, Rec(50, "group"));
    if (status == 0) status = Get(pb, rm::kGetEqual, &rec, &key, 0);
    if (status == 0) {
      rec[4] = 'G';
      status = Update(pb, rec);
    }
    key = Le32(2);
    if (status == 0) status = Get(pb, rm::kGetEqual, &rec, &key, 0);
    if (status == 0) status = Delete(pb);
    Report(report, "written " + std::to_string(status));
    ReadLineFrom(command);  // killed here
    return 0;
  }
  if (name == "insert-told") {
    // Each line "<id> ..." from the parent: the records with those ids, one
    // insert alone or, for several, a group of them; "end" ends.
    for (std::string line = ReadLineFrom(command); !line.empty() && line != "end";
         line = ReadLineFrom(command)) {
      std::vector<int32_t> ids;
      for (size_t at = 0; at < line.size();) {
        size_t used = 0;
        // "12 13" gives 12 with `used` = 2, then the space is skipped and 13 follows; two ids make
        // a group.
        ids.push_back(std::stoi(line.substr(at), &used));
        at += used;
        while (at < line.size() && line[at] == ' ') ++at;
      }
      status = ids.size() > 1 ? GroupCall(rm::kBeginGroup) : 0;
      for (size_t i = 0; i < ids.size() && status == 0; ++i) status = Insert(pb, Rec(ids[i], "told"));
      if (ids.size() > 1) {
        // A failed insert aborts the group and stays the reported status; otherwise the status of
        // ending the group is reported, since the inserts count only once that succeeds.
        const int ended = GroupCall(status == 0 ? rm::kEndGroup : rm::kAbortGroup);
        if (status == 0) status = ended;
      }
      Report(report, "inserted " + std::to_string(status));
    }
    return 0;
  }
  if (name == "insert-forever") {
    for (int32_t id = 1000;; ++id) {
      std::string rec(40, '\0');
      std::memcpy(rec.data(), &id, 4);
      std::snprintf(rec.data() + 4, 16, "n%d", id);
      status = Insert(pb, rec);
      if (status) {
        Report(report, "failed " + std::to_string(status));
        return 1;
      }
      // Reported only after the insert returned, so after a kill each id the parent reads was
      // acknowledged, and at most one more may be stored.
      Report(report, std::to_string(id));
    }
  }
  return 2;
}

}  // namespace

int RunChildIfAsked(int argc, char** argv) {
  if (argc < 6 || std::strcmp(argv[1], "--rm-child") != 0) return -1;
  return Scenario(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
}

std::string Child::ReadLine() { return ReadLineFrom(report); }

void Child::Send(const std::string& line) { Report(command, line); }

void Child::Kill() { kill(pid, SIGKILL); }

// A child still waiting for a command must be sent one or killed first, as the pipes are closed
// only after it has ended. A child ended by SIGKILL gives 128 + 9 = 137.
int Child::Wait() {
  int status = 0;
  waitpid(pid, &status, 0);
  close(report);
  close(command);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

Child StartChild(const std::string& scenario, const std::string& path) {
  int up[2], down[2];
  Child child;
  if (pipe(up) != 0 || pipe(down) != 0) return child;
  pid_t pid = fork();
  if (pid == 0) {
    close(up[0]);
    close(down[1]);
    std::string reportFd = std::to_string(up[1]);
    std::string commandFd = std::to_string(down[0]);
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) _exit(3);
    self[n] = '\0';
    execl(self, self, "--rm-child", scenario.c_str(), path.c_str(), reportFd.c_str(),
          commandFd.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec failed; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(4);
  }
  // If the parent kept its copy of the write end open, ReadLine would never see the end after the
  // child dies.
  close(up[1]);
  close(down[0]);
  child.pid = pid;
  child.report = up[0];
  child.command = down[1];
  return child;
}

}  // namespace rmtest
