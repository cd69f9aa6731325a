#pragma once
// Opening an object (its primary verb, "Open"): an embedded file goes to a
// private copy that the desktop's program for its type opens; whenever the copy
// changes (the program saved it) its new bytes are handed back, which is what a
// server's save of the object was. A link opens the linked file itself.
//
// The copy lies in a folder only the user may enter, is written without execute
// permission, and a file the desktop would run rather than show (a desktop entry,
// a program, a script the desktop starts) is never opened.

#include <QFileSystemWatcher>
#include <QObject>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ole/ole_object.h"

// Why the file at `path` (of stored type `storedType`, may be empty) may not be
// opened: empty when it may. The type is judged from the stored type, the file's
// name and the file's first bytes, so that no one of them alone lets a program
// through.
std::string RefusalToOpen(const std::string& path, const std::string& storedType);

class OpenedObject : public QObject {
  Q_OBJECT

 public:
  using SaveHandler = std::function<void(const std::vector<uint8_t>& bytes)>;

  // Opens the object described by `info`: for an embedded one `contents` are its
  // bytes and `onSave` receives the copy's bytes each time they change. Null,
  // with the reason in *error, when nothing was opened; *refused (when given)
  // says whether that was because the file is a program.
  static std::unique_ptr<OpenedObject> Open(const ObjectInfo& info,
                                            const std::vector<uint8_t>* contents,
                                            SaveHandler onSave, std::string* error,
                                            bool* refused = nullptr);
  ~OpenedObject() override;

  // The private copy, or the linked file.
  const std::string& path() const { return path_; }
  bool isLink() const { return link_; }
  // Reads the copy and hands its bytes over when they differ from the last ones
  // handed over (or from the object's own): true when it did. The watcher calls
  // it whenever the copy or its folder changes.
  bool TakeSave();
  // What the watcher watches: the copy and its folder (a program that saves by
  // writing a new file and renaming it over the old one changes only the folder).
  QStringList WatchedPaths() const;

 private:
  OpenedObject() = default;

  std::unique_ptr<QTemporaryDir> folder_;
  QFileSystemWatcher watcher_;
  std::string path_;
  bool link_ = false;
  std::vector<uint8_t> last_;
  SaveHandler onSave_;
};
