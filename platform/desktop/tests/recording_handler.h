#pragma once
// A desktop whose only program is a recorder: it writes its arguments into a
// file; a test names the file, opens something and reads back what the recorder
// was given.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// The desktop's application lists are read once per process, so a test program
// points them at the fixture (platform/desktop/tests/data/xdg) before anything
// asks: its data folder holds the recorder's .desktop file and a type for
// "*.crvsample", its config folder the default applications, and the recorder
// script is found on PATH. The system's folders are left out: a type database of
// the system's own hides the fixture's types, and a test must never start one of
// the system's programs.
inline void UseDesktopFixture(const std::string& xdg) {
  setenv("XDG_DATA_HOME", (xdg + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (xdg + "/config").c_str(), 1);
  setenv("XDG_DATA_DIRS", (xdg + "/data").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (xdg + "/config").c_str(), 1);
  const char* path = std::getenv("PATH");
  setenv("PATH", (xdg + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
}

class RecordingHandler {
 public:
  RecordingHandler() {
    char folder[] = "/tmp/crv-desktop-XXXXXX";
    folder_ = mkdtemp(folder);
    record_ = folder_ / "record.txt";
    setenv("CRV_OPEN_RECORD", record_.c_str(), 1);
  }
  ~RecordingHandler() {
    unsetenv("CRV_OPEN_RECORD");
    std::filesystem::remove_all(folder_);
  }
  const std::filesystem::path& folder() const { return folder_; }

  std::filesystem::path MakeFile(const std::string& name) const {
    const std::filesystem::path file = folder_ / name;
    std::ofstream(file) << "sample\n";
    return file;
  }

  // The recorder runs as a process of its own: its arguments once it has
  // written them, or nothing when it was not started within a generous bound.
  std::vector<std::string> Arguments() const {
    for (int i = 0; i < 200 && !std::filesystem::exists(record_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::string> lines;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool Started() const { return std::filesystem::exists(record_); }
  // Ready for the next start.
  void Forget() const { std::filesystem::remove(record_); }

 private:
  std::filesystem::path folder_;
  std::filesystem::path record_;
};
