/*
 * Takes received files into data folders, both those handed over at start-up and those dropped on
 * the frame window. The start-up path unpacks mailed files, or decodes, asks for a folder and
 * imports. The drop path filters the frame's events by file suffix and hands one accepted path to
 * the importer once the drop has returned.
 */
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "core/file_paths.h"
#include "data/file_table.h"
#include "exchange/received_files.h"
#include "exchange/transfer_package.h"
#include "folders/folder_directory.h"

// Returns 0 when nothing was imported here, -1 when decoding or the folder choice failed, and 1
// after an import. Only kind 1 fills folder, and only the last outcome sets target.
int HandleStartupReceivedFile(HWND frame, int kind, const std::string& file, std::string* folder,
                              std::string* target) {
  folder->clear();
  if (kind == 1) {
    std::string path = file;
    if (UnpackMailedFiles(&path, frame) == 0) *folder = path;
    return 0;
  }
  if (kind != 2 && kind != 3) return 0;
  std::string text = file;
  if (kind == 2 && DecodeReceivedFile(frame, &text) != 0) return -1;
  char chosen[kFilePathSize] = {};
  if (SelectFolder(frame, chosen, nullptr, 0) != 1) {
    // For kind 2 the path now names the decoded file, which is dropped on cancel; for kind 3 it is
    // still the caller's own file and must stay.
    if (kind == 2) QFile::remove(QString::fromStdString(text));
    return -1;
  }
  CloseAllDataFiles();
  SetDataDirectory(chosen);
  ImportReceivedFile(frame, chosen, kind, text, true, true, true, file);
  *target = chosen;
  return 1;
}

bool IsReceivedFileName(const std::string& path) {
  const QString suffix = QFileInfo(QString::fromStdString(path)).suffix();
  return suffix.compare("mel", Qt::CaseInsensitive) == 0 || suffix.compare("mti", Qt::CaseInsensitive) == 0;
}

namespace {

// The one received file a drag carries; empty for any other drag.
std::string ReceivedFileOf(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().front();
  if (!url.isLocalFile()) return {};
  const std::string path = url.toLocalFile().toStdString();
  return IsReceivedFileName(path) ? path : std::string();
}

class ReceivedDropFilter : public QObject {
 public:
  explicit ReceivedDropFilter(QWidget* frame) : QObject(frame), frame_(frame) { setObjectName(kReceivedDropsName); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != frame_) return false;
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    // Drag-enter and drag-move events derive from QDropEvent, so one cast serves the three types
    // let through above.
    auto* drop = static_cast<QDropEvent*>(event);
    const std::string path = ReceivedFileOf(drop->mimeData());
    if (path.empty()) return false;
    if (!FolderIsOpen) {
      // Returning true after ignore keeps the frame's own handlers from taking the file while no
      // folder is open.
      drop->ignore();
      return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
      // As the frame's message, after the drop has ended: the import asks first.
      QPointer<QWidget> frame = frame_;
      QTimer::singleShot(0, frame_, [frame, path] {
        if (frame) ImportDroppedReceivedFile(HWND(frame.data()), path);
      });
    }
    return true;
  }

 private:
  QPointer<QWidget> frame_;
};

}  // namespace

void RegisterReceivedFileDrops(HWND frame) {
  QWidget* widget = frame.widget();
  if (!widget) return;
  widget->setAcceptDrops(true);
  // The filter is the widget's child, so it is deleted with it.
  widget->installEventFilter(new ReceivedDropFilter(widget));
}
