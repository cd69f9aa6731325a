#include "mail/attachment_launch.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include "core/error_report.h"
#include "core/programs.h"
#include "mail/email_message.h"
#include "platform/codepage/cp1252.h"
#include "platform/ole/object_opening.h"

namespace {

constexpr int kRefusedText = 34707;

}  // namespace

bool AttachmentCouldRun(const std::string& shownName, const std::string& path) {
  // The same judgement as an opened document object's, by the types of the file's
  // name and contents; the type the sender's name gives stands where a document
  // has its stored type.
  const QString shownType =
      QMimeDatabase().mimeTypeForFile(AnsiToQString(shownName), QMimeDatabase::MatchExtension).name();
  if (!RefusalToOpen(path, shownType.toStdString()).empty()) return true;
  // The program writes its attachment files without execute permission: a file
  // that has it was changed by someone else.
  const QFileInfo info(QString::fromStdString(path));
  return info.isExecutable() && !info.isDir();
}

bool LaunchAttachment(HWND owner, EmailMessage& message, int index) {
  if (index < 0 || index >= message.GetAttachmentCount()) return false;
  // The desktop chooses the program by the file's extension. A file left under its
  // old name still opens: only its program may be the wrong one.
  message.GiveAttachmentFileItsExtension(index);
  const std::string& path = message.GetAttachmentPath(index);
  const std::string& name = message.GetAttachmentName(index);
  if (path.empty()) return false;
  if (AttachmentCouldRun(name, path)) {
    ShowErrorMessage(kRefusedText, name);
    return false;
  }
  return OpenWithShell(path.c_str(), owner);
}
