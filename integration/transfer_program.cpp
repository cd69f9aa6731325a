/*
 * Starts the separate transfer program after two checks: its file can be read in the program
 * folder, and its version is recent enough. The launch runs the program once just to ask its
 * version, and a second time for the user. A failed check shows a message and ends the command
 * before any setting is changed.
 */
#include "integration/transfer_program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sstream>
#include <vector>

#include "core/checked_format.h"
#include "core/file_paths.h"
#include "core/programs.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kProgramFileText = 34620;
constexpr int kOlderVersionText = 34662;
constexpr int kNotFoundText = 34663;
constexpr int kLastTypeValueText = 34664;
constexpr int kSettingsKeyText = 3256;
constexpr int kCaptionText = 34179;
constexpr int kVersionWaitMs = 5000;
constexpr std::uint32_t kLeastHigh = 0x50000;  // 5.0
constexpr std::uint32_t kLeastLow = 820;        // .0.820
constexpr const char* kVendorKey = "Transfer Program";
constexpr const char* kVendorValue = "Download Address";

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The program's name: text 34620 without its ".exe".
std::string ProgramName() {
  std::string name = GetText(kProgramFileText);
  // A name that is nothing but the suffix is kept whole; the suffix itself counts in either case.
  if (name.size() > 4) {
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    if (tail == ".exe") name.resize(name.size() - 4);
  }
  return name;
}

// The first line the program answers to "--version", started without a shell; no
// answer within five seconds is no version.
std::string AskVersion(const std::string& path) {
  QProcess process;
  process.start(QString::fromLocal8Bit(path.c_str()), {"--version"});
  // Starting and finishing each have their own limit, and the calling thread is held meanwhile.
  // The empty result then fails the version test, so a silent program is reported as too old.
  if (!process.waitForStarted(kVersionWaitMs) || !process.waitForFinished(kVersionWaitMs)) {
    process.kill();
    process.waitForFinished(1000);
    return {};
  }
  const QByteArray out = process.readAllStandardOutput();
  // Without a line break the whole output is the answer.
  const int end = out.indexOf('\n');
  return out.left(end < 0 ? out.size() : end).trimmed().toStdString();
}

void Tell(HWND frame, const std::string& text) {
  MessageBox(frame, text, GetText(kCaptionText), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

bool TransferProgramVersionFits(const std::string& version) {
  std::vector<std::uint32_t> parts;
  std::stringstream in(version);
  std::string part;
  while (std::getline(in, part, '.')) {
    // At most five digits keep std::stoul within range; a value such as 99999 gets through here
    // and fails the 16-bit test below.
    if (part.empty() || part.size() > 5 || !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }))
      return false;
    parts.push_back(static_cast<std::uint32_t>(std::stoul(part)));
  }
  if (parts.size() != 4 || std::any_of(parts.begin(), parts.end(), [](std::uint32_t p) { return p > 0xFFFF; }))
    return false;
  const std::uint32_t high = parts[0] << 16 | parts[1];
  const std::uint32_t low = parts[2] << 16 | parts[3];
  return high > kLeastHigh || (high == kLeastHigh && low >= kLeastLow);
}

void LaunchTransferProgram(HWND frame, int command) {
  const std::string path = QDir(QString::fromLocal8Bit(GetProgramFolderPath().c_str()))
                               .filePath(QString::fromLocal8Bit(ProgramName().c_str()))
                               .toLocal8Bit()
                               .toStdString();
  QFile file(QString::fromLocal8Bit(path.c_str()));
  // Opened only to learn whether the file is there and readable.
  if (!file.open(QIODevice::ReadOnly)) {
    char address[256] = {};
    // The last byte of the zeroed buffer is held back, so the address stays terminated.
    ReadRegistryString(kMachineScope, kVendorKey, kVendorValue, "the vendor's web site", address, sizeof address - 1);
    Tell(frame, FormatText(GetText(kNotFoundText), Upper(path).c_str(), address));
    return;
  }
  file.close();
  if (!TransferProgramVersionFits(AskVersion(path))) {
    Tell(frame, FormatText(GetText(kOlderVersionText), Upper(path).c_str(), 5));
    return;
  }
  // Written before the start, so that the program finds the cleared type when it comes up.
  if (command == kStartTransferProgramAnewCommand)
    WriteRegistryDword(kUserScope, GetText(kSettingsKeyText), GetText(kLastTypeValueText), 0);
  OpenDocumentFile(path.c_str(), {"820"}, frame);
}
