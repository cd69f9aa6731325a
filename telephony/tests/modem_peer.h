#pragma once
// A modem for the tests: socat makes a pseudo-terminal pair, the dialler opens
// one end as its serial port, and ModemPeer reads the other end, records every
// byte with its time and answers "OK" to each line.

#include <fcntl.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;

struct ReceivedByte {
  char byte;
  Clock::time_point at;
};

class ModemPeer {
 public:
  explicit ModemPeer(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    if (fd_ >= 0) reader_ = std::thread([this] { Run(); });
  }
  ~ModemPeer() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

  // Called on the reader thread at the end of each line the dialler sends.
  std::function<void()> onLine;

  std::vector<ReceivedByte> Bytes() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }
  std::string Text() {
    std::string text;
    for (const ReceivedByte& b : Bytes()) text += b.byte;
    return text;
  }
  // Waits (briefly) until the text has arrived in full.
  std::string TextOnceQuiet() {
    for (int i = 0; i < 50; ++i) {
      std::size_t before = Bytes().size();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (Bytes().size() == before && before > 0) break;
    }
    return Text();
  }
  // The time of the first byte of `needle`, at or after byte `from`.
  Clock::time_point TimeOf(const std::string& needle, std::size_t from = 0) {
    std::string text = Text();
    std::size_t at = text.find(needle, from);
    EXPECT_NE(at, std::string::npos) << needle << " not in " << text;
    return at == std::string::npos ? Clock::time_point{} : Bytes()[at].at;
  }

 private:
  void Run() {
    char buffer[64];
    while (!stop_) {
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      auto now = Clock::now();
      for (ssize_t i = 0; i < n; ++i) {
        {
          std::lock_guard lock(mutex_);
          bytes_.push_back({buffer[i], now});
        }
        if (buffer[i] == '\r') {
          if (::write(fd_, "OK\r\n", 4) < 0) {
            // The dialler does not read the answers; a full line is no fault.
          }
          if (onLine) onLine();
        }
      }
    }
  }

  int fd_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::mutex mutex_;
  std::vector<ReceivedByte> bytes_;
};

// Starts socat with the two ends linked at the paths; true once both exist.
inline bool StartSocatPair(QProcess& socat, const QString& program, const std::string& modemPath,
                           const std::string& peerPath) {
  socat.start(program, {"-d", "-d", QString::fromStdString("pty,raw,echo=0,link=" + modemPath),
                        QString::fromStdString("pty,raw,echo=0,link=" + peerPath)});
  if (!socat.waitForStarted()) return false;
  for (int i = 0; i < 200 && !(std::filesystem::exists(modemPath) && std::filesystem::exists(peerPath)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::filesystem::exists(modemPath) && std::filesystem::exists(peerPath);
}

}  // namespace
