/*
 * Keeps one message's mail item together with the files made for its attachments.
 * CreateAttachmentFile makes an empty file under a cleaned name in a folder made on first need and
 * records its path in ownedFiles_. That list decides what may be renamed or deleted, so a file
 * that isn't in it is left alone. The rest reads the item for display: recipient lines, sort keys,
 * attachment rows and icons.
 */
#include "mail/mail_text.h"
#include "mail/email_message.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>
#include <QMimeDatabase>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/checked_format.h"
#include "core/date_time.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/keyed_picture.h"

#include <QDir>

namespace {

// A file name's extension as the desktop sees it here: from its first '.'.
std::string_view ExtensionFromFirstDot(std::string_view name) {
  // "a.tar.gz" gives ".tar.gz", dot included; a name without a dot gives an empty view. The view
  // points into the caller's text.
  const size_t dot = name.find('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

}  // namespace

EmailMessage::EmailMessage() : item_(std::make_unique<MailItem>()) {}

// The files go first because rmdir removes only an empty folder.
EmailMessage::~EmailMessage() {
  DeleteAttachmentFiles();
  if (!folder_.empty()) ::rmdir(folder_.c_str());
}

// Every file the message owns is deleted here, so files for the new item must be created after
// this call. A null item becomes an empty one, which keeps item_ safe to dereference; folder_
// stays for the next files.
void EmailMessage::ReplaceMailItem(std::unique_ptr<MailItem> item) {
  DeleteAttachmentFiles();
  item_ = item ? std::move(item) : std::make_unique<MailItem>();
}

CalendarDate EmailMessage::GetDate() const {
  return CalendarDate{item_->year, item_->month, item_->day};
}

void EmailMessage::GetTime(int* hour, int* minute, int* second) const {
  *hour = item_->hour;
  *minute = item_->minute;
  *second = item_->second;
}

// Both paths are set together. An index out of range, negative ones included, throws from at().
void EmailMessage::SetAttachmentPath(int i, std::string path) {
  MailAttachment& attachment = item_->attachments.at(i);
  attachment.path2 = path;
  attachment.path = std::move(path);
}

const char* EmailMessage::GetRecipientName(int i) const {
  if (i < 0 || i >= static_cast<int>(item_->recipients.size())) return nullptr;
  return item_->recipients[i].name.c_str();
}

// The result points into the recipient's own string, past the prefix if there is one, so it lasts
// only as long as that string is unchanged.
const char* EmailMessage::GetRecipientAddress(int i) const {
  if (i < 0 || i >= static_cast<int>(item_->recipients.size())) return nullptr;
  const std::string& address = item_->recipients[i].address;
  if (address.compare(0, kSmtpPrefix.size(), kSmtpPrefix) == 0) return address.c_str() + kSmtpPrefix.size();
  return address.c_str();
}

// Recipients A, B and C come out as "C; B; A". The separator depends on the text so far, so
// skipped recipients leave no stray "; ".
std::string EmailMessage::FormatRecipientNames(int type) const {
  std::string out;
  for (auto r = item_->recipients.rbegin(); r != item_->recipients.rend(); ++r) {
    if (type != -1 && r->type != type) continue;
    if (!out.empty()) out += "; ";
    out += r->name;
  }
  return out;
}

std::string EmailMessage::FormatRecipientAddresses() const {
  std::string out;
  for (auto r = item_->recipients.rbegin(); r != item_->recipients.rend(); ++r) {
    if (!out.empty()) out += "; ";
    out += WithoutSmtpPrefix(r->address);
  }
  return out;
}

// Zero padding gives each part a fixed width, so comparing keys as text orders them by date: 7
// March 2024 is "20240307", before "20241201".
std::string EmailMessage::FormatDateKey() const {
  char key[32];
  std::snprintf(key, sizeof key, "%4.4d%2.2d%2.2d", item_->year, item_->month, item_->day);
  return key;
}

std::string EmailMessage::FormatTimeKey() const {
  char key[32];
  std::snprintf(key, sizeof key, "%2.2d%2.2d%2.2d", item_->hour, item_->minute, item_->second);
  return key;
}

const std::string& EmailMessage::AttachmentFolder() {
  if (folder_.empty()) {
    // mkdtemp makes the folder readable by the user alone.
    std::string pattern = QDir::tempPath().toStdString() + "/crvmail-XXXXXX";
    // mkdtemp writes the real name over the X's in pattern. On failure folder_ stays empty, and
    // the next call tries again.
    if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
  }
  return folder_;
}

std::string AttachmentBaseName(std::string_view name) {
  const size_t cut = name.find_last_of("/\\:");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  std::string base;
  for (char c : name) {
    // The cast matters where char is signed: without it, accented letters above 127 would be
    // negative and dropped as control characters.
    if (static_cast<unsigned char>(c) >= 32 && c != 127) base += c;
  }
  // Tested after control characters are gone, so dots with one hidden between them are refused
  // too; "." and ".." would name folders.
  if (base.find_first_not_of('.') == std::string::npos) return {};
  return base;
}

std::string EmailMessage::CreateAttachmentFile(std::string_view shownName) {
  const std::string base = AttachmentBaseName(shownName);
  if (base.empty() || AttachmentFolder().empty()) return {};
  // The clash rule: the first dot-separated piece cut to six characters, "~n", and
  // the second piece as the extension.
  const size_t dot = base.find('.');
  // "quarterly.tar.gz" clashes into "quarte~1.tar", and a name without a dot, "readme", into
  // "readme~1." with an empty second piece. A missing dot is npos, so min gives 6 and substr stops
  // at the end.
  const std::string first = base.substr(0, std::min<size_t>(dot, 6));
  std::string second;
  if (dot != std::string::npos) second = base.substr(dot + 1, base.find('.', dot + 1) - dot - 1);
  std::string candidate = base;
  for (int n = 1; n < 10000; ++n) {
    const std::string path = folder_ + "/" + candidate;
    // O_EXCL makes the test for a taken name and the creation one step, so an existing file is
    // never opened or emptied. Only the user can read the new one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      ownedFiles_.push_back(path);
      return path;
    }
    // Only a taken name is worth another try; errors such as a full disk would recur for each
    // candidate.
    if (errno != EEXIST) return {};
    candidate = first + "~" + std::to_string(n) + "." + second;
  }
  return {};
}

// Undoes what a clash did to the extension: "quarte~1.tar", made for "quarterly.tar.gz", becomes
// "quarte~1.tar.gz". True also means that nothing needed renaming.
bool EmailMessage::GiveAttachmentFileItsExtension(int i) {
  const MailAttachment& attachment = item_->attachments.at(i);
  // A copy, because SetAttachmentPath later replaces the string in the item while fileName still
  // views this one.
  const std::string path = attachment.path;
  // A file the message did not make is the user's own: it keeps its name.
  const auto owned = std::find(ownedFiles_.begin(), ownedFiles_.end(), path);
  if (owned == ownedFiles_.end()) return true;
  const size_t slash = path.rfind('/');
  const std::string_view fileName = std::string_view(path).substr(slash + 1);
  // The extension comes from the name with any folder part and control
  // characters taken out, so it cannot lead out of the message's folder.
  const std::string wanted(ExtensionFromFirstDot(AttachmentBaseName(attachment.fileName)));
  if (ExtensionFromFirstDot(fileName) == wanted) return true;
  const std::string folder = path.substr(0, slash + 1);
  const std::string stem(fileName.substr(0, fileName.find('.')));
  for (int n = 0; n < 10000; ++n) {
    const std::string name = stem + (n == 0 ? std::string() : "~" + std::to_string(n)) + wanted;
    // With neither stem nor extension the target would be the folder itself, so the numbered names
    // start at once.
    if (name.empty()) continue;
    const std::string target = folder + name;
    // link() refuses a name that is taken: another attachment's file may have it.
    if (::link(path.c_str(), target.c_str()) == 0) {
      ::unlink(path.c_str());
      *owned = target;
      SetAttachmentPath(i, target);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The item's attachments keep their paths, which then name files that no longer exist.
void EmailMessage::DeleteAttachmentFiles() {
  for (const std::string& path : ownedFiles_) ::unlink(path.c_str());
  ownedFiles_.clear();
}

void EmailMessage::DropOwnedFile(const std::string& path) {
  std::erase(ownedFiles_, path);
}

// The choice goes by the last dot here, so "photo.exe.png" counts as a picture. A program or icon
// file supplies its own icon only if it exists at the given name; otherwise the type is judged by
// extension alone, without opening the file.
QIcon AttachmentIcon(std::string_view fileName) {
  const QString name = AnsiToQString(fileName);
  const size_t dot = fileName.rfind('.');
  const std::string extension = dot == std::string_view::npos ? std::string() : UpperAscii(std::string(fileName.substr(dot)));
  if ((extension == ".EXE" || extension == ".ICO") && QFileInfo::exists(name)) {
    QIcon own(name);
    if (!own.isNull()) return own;
  }
  if (dot != std::string_view::npos) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (type.isValid() && !type.isDefault()) {
      QIcon themed = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
      if (!themed.isNull()) return themed;
    }
  }
  QIcon fallback = QIcon::fromTheme(QStringLiteral("application-x-executable"));
  // A desktop without an icon theme has no default application of its own: the
  // program's picture of one stands in, and without the resource module the
  // style's plain file.
  if (fallback.isNull() && qApp != nullptr) {
    const QPixmap own = LoadKeyedPicture(nullptr, ResourceId::Named(kDefaultApplicationPicture));
    fallback = own.isNull() ? QApplication::style()->standardIcon(QStyle::SP_FileIcon) : QIcon(own);
  }
  return fallback;
}

std::vector<AttachmentListRow> AttachmentListRows(const EmailMessage& message) {
  std::vector<AttachmentListRow> rows;
  // Three attachments give indices 2, 1, 0. The stored index lets a caller get back from a list
  // row to the attachment.
  for (int i = message.GetAttachmentCount() - 1; i >= 0; --i) rows.push_back({message.GetAttachmentName(i), i});
  return rows;
}
