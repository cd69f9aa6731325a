#include "mail/attachment_launch.h"

#include <QFileInfo>

#include <algorithm>
#include <fstream>

#include "core/error_report.h"
#include "core/programs.h"
#include "mail/email_message.h"

namespace {

constexpr int kRefusedText = 34707;

// Extensions of programs, scripts, installers and launchers on the desktops the
// program runs on and on the systems mail comes from.
constexpr const char* kRunnable[] = {
    "exe", "com", "bat", "cmd", "pif", "scr", "msi", "msp", "cpl", "jar", "js",  "jse", "vbs", "vbe",
    "wsf", "wsh", "ps1", "psm1", "hta", "lnk", "reg", "inf", "sh", "bash", "csh", "ksh", "zsh", "fish",
    "py",  "pyc", "pl",  "rb",  "php", "tcl", "lua", "run", "bin", "out", "elf", "so",  "appimage", "deb",
    "rpm", "desktop", "service", "command", "tool", "app", "pkg", "dmg", "apk", "x86_64", "class", "swf"};

std::string LowerExtension(const std::string& name) {
  std::string extension = QFileInfo(QString::fromStdString(name)).suffix().toLower().toStdString();
  return extension;
}

}  // namespace

bool AttachmentCouldRun(const std::string& shownName, const std::string& path) {
  for (const std::string& name : {shownName, path}) {
    const std::string extension = LowerExtension(name);
    if (extension.empty()) continue;
    if (std::find_if(std::begin(kRunnable), std::end(kRunnable), [&](const char* e) { return extension == e; }) !=
        std::end(kRunnable))
      return true;
  }
  const QFileInfo info(QString::fromStdString(path));
  if (info.isExecutable() && !info.isDir()) return true;
  // A script or a program whatever its name says.
  char head[4] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(head, sizeof head);
  const std::streamsize read = in.gcount();
  if (read >= 2 && head[0] == '#' && head[1] == '!') return true;
  if (read >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return true;
  if (read >= 2 && head[0] == 'M' && head[1] == 'Z') return true;
  return false;
}

bool LaunchAttachment(HWND owner, const EmailMessage& message, int index) {
  if (index < 0 || index >= message.GetAttachmentCount()) return false;
  const std::string& path = message.GetAttachmentPath(index);
  const std::string& name = message.GetAttachmentName(index);
  if (path.empty()) return false;
  if (AttachmentCouldRun(name, path)) {
    ShowErrorMessage(kRefusedText, name);
    return false;
  }
  return OpenWithShell(path.c_str(), owner);
}
