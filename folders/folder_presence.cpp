/*
 * Keeps one flock-locked file per process in a folder, holding the user id, and reads those of
 * other processes. MarkFolderInUse parks the descriptor and path in a static that
 * ReleaseFolderMark clears, so a process marks at most one folder at a time. OtherFolderUsers
 * tests each file by trying for the lock itself.
 */
#include "folders/folder_presence.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "core/file_paths.h"

namespace {

constexpr const char* kMarkPrefix = "CRVINUSE.";

struct Mark {
  // Minus one means no mark is held. The descriptor has to stay open, because closing it gives up
  // the lock.
  int fd = -1;
  QString path;
};

Mark& OwnMark() {
  static Mark mark;
  return mark;
}

QString OwnMarkName() {
  return QString::fromLatin1(kMarkPrefix) + QSysInfo::machineHostName() + u'.' +
         QString::number(QCoreApplication::applicationPid());
}

}  // namespace

void ReleaseFolderMark() {
  Mark& mark = OwnMark();
  if (mark.fd < 0) return;
  // Removed while still locked, so no reader can find the file there with its lock free.
  QFile::remove(mark.path);
  ::close(mark.fd);  // drops the lock
  mark = Mark{};
}

void MarkFolderInUse(const std::string& folder, const char* userId) {
  ReleaseFolderMark();
  if (folder.empty() || !userId) return;
  const QString path = QDir(NativePath(folder.c_str())).filePath(OwnMarkName());
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  const std::string user = userId;
  if (::write(fd, user.data(), user.size()) != static_cast<ssize_t>(user.size())) {
    QFile::remove(path);
    ::close(fd);
    return;
  }
  OwnMark() = Mark{fd, path};
}

std::vector<std::string> OtherFolderUsers(const std::string& folder) {
  std::vector<std::string> users;
  const QDir dir(NativePath(folder.c_str()));
  const QString own = OwnMarkName();
  for (const QString& name : dir.entryList({QString::fromLatin1(kMarkPrefix) + u'*'}, QDir::Files | QDir::Hidden)) {
    // A lock taken through a second open conflicts even within one process, so without this test
    // the session would list its own user.
    if (name == own) continue;
    const QString path = dir.filePath(name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
      // Nobody holds it: a session that ended without taking its mark away.
      QFile::remove(path);
      ::close(fd);
      continue;
    }
    char text[64] = {};
    const ssize_t read = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    const std::string user = read > 0 ? std::string(text, static_cast<size_t>(read)) : std::string();
    if (!user.empty() && std::find(users.begin(), users.end(), user) == users.end()) users.push_back(user);
  }
  std::sort(users.begin(), users.end());
  return users;
}
