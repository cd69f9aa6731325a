/*
 * Opens an object with the desktop's program and follows the saves of an embedded one. Open
 * settles the path first (a fresh private copy, or the linked file), then asks RefusalToOpen, then
 * starts the watcher, and hands the path to the desktop last. From then on the watcher's notices
 * lead to TakeSave, which compares the copy with last_ and passes changed bytes to the handler.
 * The caller must keep the returned object for as long as the copy is in use, since the copy's
 * folder goes with it.
 */
#include "platform/ole/object_opening.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <fstream>
#include <iterator>

#include "platform/desktop/desktop_open.h"

namespace {

// Types the desktop starts rather than shows, with the types that inherit them
// (scripts of every language inherit text/plain, not these, and open in an
// editor).
const char* const kRunnableTypes[] = {
    "application/x-desktop",
    "application/x-executable",
    "application/x-pie-executable",
    "application/x-sharedlib",
    "application/x-shellscript",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/vnd.microsoft.portable-executable",
    "application/x-msi",
    "application/x-java-archive",
    "application/java-archive",
    "application/x-java-jnlp-file",
    "application/vnd.appimage",
    "application/x-iso9660-appimage",
    "application/vnd.flatpak.ref",
    "application/vnd.flatpak",
};

// True for a listed type and for its descendants, as inherits() also matches the type itself. An
// unknown type counts as not runnable, so an empty stored type leaves the decision to the other
// checks in RefusalToOpen.
bool IsRunnable(const QMimeType& type) {
  if (!type.isValid()) return false;
  for (const char* runnable : kRunnableTypes)
    if (type.inherits(QString::fromLatin1(runnable))) return true;
  return false;
}

// A name the copy can carry: the object's own, without any folder.
QString CopyName(const std::string& name) {
  // A stored name such as "../../notes.txt" is cut to "notes.txt", so the copy stays inside its
  // folder. A name ending in a slash leaves nothing and becomes "object".
  const QString file = QFileInfo(QFile::decodeName(name.c_str())).fileName();
  if (file.isEmpty() || file == "." || file == "..") return QStringLiteral("object");
  return file;
}

bool WritePrivateCopy(const std::string& path, const std::vector<uint8_t>& bytes) {
  // O_EXCL makes the call fail if the name already exists, so an existing file is not overwritten.
  // Mode 0600 gives no execute permission.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // One write may take fewer bytes than asked; the loop goes on from where it stopped.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // close comes first in the condition so that the descriptor is released even after a short
  // write. Its result counts because some file systems report a failed write only then.
  return close(fd) == 0 && done == bytes.size();
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

// The content check reads the file from disk, so an embedded object's copy must be written before
// this is called.
std::string RefusalToOpen(const std::string& path, const std::string& storedType) {
  QMimeDatabase types;
  const QString qpath = QFile::decodeName(path.c_str());
  if (qpath.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive) ||
      IsRunnable(types.mimeTypeForName(QString::fromStdString(storedType))) ||
      IsRunnable(types.mimeTypeForFile(qpath, QMimeDatabase::MatchExtension)) ||
      IsRunnable(types.mimeTypeForFile(qpath, QMimeDatabase::MatchContent)))
    return "The document is a program or a desktop entry: it is not opened, as opening it would "
           "run it.";
  return {};
}

std::unique_ptr<OpenedObject> OpenedObject::Open(const ObjectInfo& info,
                                                 const std::vector<uint8_t>* contents,
                                                 SaveHandler onSave, std::string* error,
                                                 bool* refused) {
  // Cleared at the start, so that failures other than a refusal leave it false.
  if (refused != nullptr) *refused = false;
  std::unique_ptr<OpenedObject> opened(new OpenedObject);
  if (info.IsLink()) {
    opened->link_ = true;
    opened->path_ = info.link;
  } else {
    if (contents == nullptr) {
      if (error != nullptr) *error = "the document holds no file";
      return nullptr;
    }
    // QTemporaryDir makes its folder with mkdtemp: only the user may enter it.
    opened->folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/crv-object-XXXXXX");
    if (!opened->folder_->isValid()) {
      if (error != nullptr) *error = "no private folder for the copy could be made";
      return nullptr;
    }
    opened->path_ = QFile::encodeName(opened->folder_->filePath(CopyName(info.name))).toStdString();
    if (!WritePrivateCopy(opened->path_, *contents)) {
      if (error != nullptr) *error = "the copy could not be written";
      return nullptr;
    }
    // The starting point for TakeSave: a notice that comes without a change of bytes is not taken
    // for a save.
    opened->last_ = *contents;
    opened->onSave_ = std::move(onSave);
  }
  if (std::string refusal = RefusalToOpen(opened->path_, info.type); !refusal.empty()) {
    if (error != nullptr) *error = refusal;
    if (refused != nullptr) *refused = true;
    return nullptr;
  }
  // Watching starts after the copy is written, so writing it raises no notice. A link is not
  // watched and its onSave is not kept.
  if (!opened->link_) {
    OpenedObject* self = opened.get();
    opened->watcher_.addPath(QFile::decodeName(opened->path_.c_str()));
    opened->watcher_.addPath(opened->folder_->path());
    QObject::connect(&opened->watcher_, &QFileSystemWatcher::fileChanged, self, [self] { self->TakeSave(); });
    QObject::connect(&opened->watcher_, &QFileSystemWatcher::directoryChanged, self, [self] { self->TakeSave(); });
  }
  // If the desktop cannot open it, the object is destroyed here and the private folder with it.
  if (!DesktopOpenFile(opened->path_, error)) return nullptr;
  return opened;
}

// Members are destroyed in reverse order of declaration: the watcher goes before the folder, so
// removing the copy calls no TakeSave.
OpenedObject::~OpenedObject() = default;

bool OpenedObject::TakeSave() {
  if (link_) return false;
  const QString copy = QFile::decodeName(path_.c_str());
  // A file renamed over the copy is a new file: the watcher follows it again.
  if (QFileInfo::exists(copy) && !watcher_.files().contains(copy)) watcher_.addPath(copy);
  std::vector<uint8_t> bytes;
  // One save can raise both a file and a folder notice; the second finds the same bytes and stops
  // here.
  if (!ReadWholeFile(path_, &bytes) || bytes == last_) return false;
  // Updated before the handler runs, so a TakeSave called from inside the handler does not report
  // the same bytes again.
  last_ = bytes;
  if (onSave_) onSave_(last_);
  return true;
}

QStringList OpenedObject::WatchedPaths() const { return watcher_.files() + watcher_.directories(); }
