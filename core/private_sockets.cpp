/*
 * Places local sockets in the runtime folder and checks a connected peer by its user id; a socket
 * path is returned only after the folder has passed its owner and permission test.
 */
#include "core/private_sockets.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

QString PrivateSocketFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) return {};
  const QFileInfo info(folder);
  constexpr auto kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                           QFile::WriteOther | QFile::ExeOther;
  // One group or other bit is enough to refuse: mode 0700 passes, 0750 does not.
  if (!info.isDir() || info.ownerId() != ::getuid() || (info.permissions() & kOthers)) return {};
  return folder;
}

QString PrivateSocketPath(const QString& name) {
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == "." ||
      name == "..")
    return {};
  const QString folder = PrivateSocketFolder();
  return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

bool PeerIsThisUser(qintptr descriptor) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (descriptor < 0 ||
      ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
    return false;
  // The kernel fills in the credentials, so the peer does not state its own uid.
  return credentials.uid == ::getuid();
}
