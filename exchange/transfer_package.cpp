/*
 * Packs the files of a transfer into one compound file, mails it, and unpacks such a file on the
 * receiving side. Packing builds the storage in memory and writes it once every file has been read
 * and compressed. Unpacking checks the whole list of names before it creates a directory, then
 * expands the files one after another against a shared byte budget. Sending goes through a
 * replaceable mail seam; when that fails, the package is copied out of the transfer's folder where
 * possible and the user is told its path.
 */
#include "exchange/transfer_package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <set>

#include "core/checked_format.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "folders/folder_directory.h"
#include "platform/files/file_replacement.h"
#include "platform/implode/implode.h"
#include "platform/ole/compound_storage.h"

namespace {

constexpr int kSubjectText = 3650;
constexpr int kBodyText = 3660;
constexpr size_t kLongestName = 64;

TransferMailSeam& MailSeam() {
  // Created on first use, so the seam can be set or read during start-up whatever the order of
  // static initialisation.
  static TransferMailSeam seam;
  return seam;
}

QString Native(const std::string& path) { return QString::fromLocal8Bit(path.c_str()); }

std::string WithSeparator(std::string path) {
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path;
}

// The name of a packed file: the path after its last separator or colon.
std::string PackedName(const std::string& path) {
  // The colon counts too, so "C:b.dat" gives "b.dat", just as "C:\a\b.dat" does.
  const size_t at = path.find_last_of("/\\:");
  return at == std::string::npos ? path : path.substr(at + 1);
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  QFile file(Native(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray all = file.readAll();
  bytes->assign(all.begin(), all.end());
  // readAll returns whatever it got before a failure, so the error state decides whether the
  // contents are complete.
  return file.error() == QFileDevice::NoError;
}

bool WriteWhole(const QString& path, const uint8_t* data, size_t size) {
  return ReplaceFileContents(QFile::encodeName(path).toStdString(),
                             std::string_view(reinterpret_cast<const char*>(data), size));
}

// A name of the names stream may only name a file inside the directory.
bool PlainFileName(const std::string& name) {
  if (name.empty() || name.size() > kLongestName || name == "." || name == "..") return false;
  // Refuses ".." anywhere, so "a..b" fails as well.
  if (name.find("..") != std::string::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // The cast keeps letters above 0x7F valid: as a signed char they would be negative and pass
    // for control characters.
    return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
  });
}

}  // namespace

void SetTransferMailSeam(TransferMailSeam seam) { MailSeam() = std::move(seam); }
const TransferMailSeam& GetTransferMailSeam() { return MailSeam(); }

int PackTransferFiles(const std::string& folder, const std::string& message, const std::vector<std::string>& files,
                      std::string* packagePath, std::string* error) {
  *packagePath = WithSeparator(folder) + GetText(kPackageNameText);
  Storage root;
  std::vector<uint8_t> text(message.begin(), message.end());
  // The closing zero is where UnpackTransferPackage ends the message.
  text.push_back(0);
  root.WriteStream(GetText(kPackageMessageStreamText), std::move(text));
  std::vector<uint8_t> names;
  // Uses the storage's own name order, so two names that the compound file would treat as one
  // stream count as duplicates.
  std::set<std::string, StorageNameOrder> taken;
  for (const std::string& path : files) {
    if (path.empty()) continue;
    const std::string name = PackedName(path);
    // Directories are dropped from the names, so "x/a.dat" and "y/a.dat" collide here and stop the
    // packing instead of one overwriting the other.
    if (!Storage::IsValidName(name) || !taken.insert(name).second) {
      *error = name;
      return -1;
    }
    std::vector<uint8_t> contents, packed;
    if (!ReadWhole(path, &contents)) {
      *error = path;
      return -1;
    }
    if (ImplodeBytes(contents.data(), contents.size(), kImplodeBinary, kImplodeDictionary1k, &packed) != kImplodeOk) {
      *error = path;
      return -1;
    }
    root.WriteStream(name, std::move(packed));
    // Names are joined with a zero after each: A.DAT and B.DAT make 12 bytes. The unpacking loop
    // relies on the last name having its zero too.
    names.insert(names.end(), name.begin(), name.end());
    names.push_back(0);
  }
  root.WriteStream(GetText(kPackageNamesStreamText), std::move(names));
  std::vector<uint8_t> bytes;
  if (StorageFile::Serialize(root, &bytes) != StorageStatus::kOk ||
      !WriteWhole(Native(*packagePath), bytes.data(), bytes.size())) {
    *error = *packagePath;
    return -1;
  }
  return 0;
}

int PackAndMailFiles(HWND owner, const std::string& folder, int32_t messageText, const std::vector<std::string>& files) {
  std::string package, error;
  if (PackTransferFiles(folder, GetText(messageText), files, &package, &error) != 0) {
    // No package was written, so "-" stands where its path would be shown.
    ShowInfoMessage(kMailKeptText, error.c_str(), "-");
    return 1;
  }
  TransferMail mail{GetText(kSubjectText), GetText(kBodyText), package};
  const TransferMailSeam& seam = GetTransferMailSeam();
  // Cleared so that the text shown later is the mail layer's own reason or, if it gives none, the
  // default below.
  error.clear();
  if (seam.send && seam.send(owner, mail, &error)) return 0;
  if (error.empty()) error = "mail is not available";
  // The transfer's folder goes when the transfer ends; the package must not go
  // with it, so it moves to a directory of its own.
  std::string kept;
  if (MakeTransferDirectory(&kept)) {
    const std::string target = WithSeparator(kept) + GetText(kPackageNameText);
    // If the copy fails, the path shown remains that of the package in the transfer's folder.
    if (QFile::copy(Native(package), Native(target))) package = target;
  }
  ShowInfoMessage(kMailKeptText, error.c_str(), package.c_str());
  return 1;
}

int MailTransferFolder(HWND owner, const std::string& folder, int32_t messageText) {
  std::vector<std::string> files;
  const QString packageName = QString::fromLocal8Bit(GetText(kPackageNameText));
  for (const QFileInfo& info : QDir(Native(folder)).entryInfoList(QDir::Files, QDir::Name))
    if (info.fileName().compare(packageName, Qt::CaseInsensitive) != 0)
      files.push_back(info.absoluteFilePath().toLocal8Bit().toStdString());
  return PackAndMailFiles(owner, folder, messageText, files);
}

bool UnpackTransferPackage(const std::string& packagePath, int64_t limit, UnpackedPackage* out, std::string* error) {
  *out = UnpackedPackage{};
  std::vector<uint8_t> bytes;
  if (!ReadWhole(packagePath, &bytes)) {
    *error = "the file cannot be read";
    return false;
  }
  Storage root;
  if (const StorageStatus parsed = StorageFile::Parse(bytes.data(), bytes.size(), root); parsed != StorageStatus::kOk) {
    *error = parsed == StorageStatus::kOversized
                 ? FormatText("its parts claim more bytes than its %lld bytes hold", static_cast<long long>(bytes.size()))
                 : std::string("not a compound file");
    return false;
  }
  const std::vector<uint8_t>* names = root.Stream(GetText(kPackageNamesStreamText));
  // The list of names is required, while a missing message stream is accepted further down.
  if (!names) {
    *error = "no names";
    return false;
  }
  // Every name first: nothing is written for a package that names one wrong file.
  std::vector<std::string> list;
  std::set<std::string, StorageNameOrder> seen;
  std::string name;
  for (uint8_t c : *names) {
    if (c) {
      name += static_cast<char>(c);
      // Stops at the 65th character. The name is then left unfinished and is refused after the
      // loop as one without its end.
      if (name.size() > kLongestName) break;
      continue;
    }
    // A name must be plain, new and backed by a stream, and must not be one of the two streams the
    // package uses for itself. Two zeros in a row give an empty name, which is refused too.
    if (!PlainFileName(name) || !seen.insert(name).second || !root.Stream(name) ||
        CollateCompare(name.c_str(), GetText(kPackageNamesStreamText)) == 0 ||
        CollateCompare(name.c_str(), GetText(kPackageMessageStreamText)) == 0) {
      *error = "the name \"" + name + "\"";
      return false;
    }
    list.push_back(name);
    name.clear();
  }
  if (!name.empty()) {
    *error = "a name without its end";
    return false;
  }

  std::string directory;
  if (!MakeTransferDirectory(&directory)) {
    *error = "no directory for the files";
    return false;
  }
  const QString dir = Native(directory);
  // Access is limited to the owner before the first file is written.
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // The files together may take no more than the room there is for them, and a
  // reserve stays for the rest of the computer: a few packed megabytes can claim
  // far more than any disk holds.
  const int64_t room = std::min(limit, UnpackRoom(directory));
  const int64_t packed = static_cast<int64_t>(bytes.size());
  const int64_t ratioBound = std::max(kExpansionFloor, kMostExpansion * packed);
  const int64_t bound = std::min(room, ratioBound);
  // One budget for all the files together: with a bound of 100 MiB, a first file of 30 MiB leaves
  // 70 MiB for the rest.
  int64_t left = bound;
  for (const std::string& file : list) {
    const std::vector<uint8_t>& stream = *root.Stream(file);
    QFile target(dir + "/" + QString::fromLocal8Bit(file.c_str()));
    bool written = target.open(QIODevice::WriteOnly | QIODevice::Truncate);
    int result = kImplodeOk;
    int64_t size = 0;
    if (written) {
      // Expanded into the file piece by piece: a file is never held whole.
      result = ExplodeToSink(stream.data(), stream.size(), static_cast<size_t>(std::max<int64_t>(left, 0)),
                             [&](const char* bytes, size_t count) {
                               // A short write, as on a full disk, returns false from the sink,
                               // which tells the expansion to stop.
                               written = target.write(bytes, static_cast<qint64>(count)) == static_cast<qint64>(count);
                               size += static_cast<int64_t>(count);
                               return written;
                             });
      target.close();
      // Closing flushes buffered data and can itself fail, so the error is checked again
      // afterwards.
      written = written && target.error() == QFileDevice::NoError;
    }
    if (!written || result != kImplodeOk) {
      // The write failure is tested first, because a sink that gives up may also end the expansion
      // as aborted. If writing went well, an abort means the budget ran out, and bound < room
      // tells whether the ratio or the room set it.
      if (!written) *error = "\"" + file + "\" cannot be written";
      else if (result == kImplodeAborted && bound < room)
        *error = FormatText("its files expand past %lld bytes, more than %lld times the package's %lld bytes, "
                            "as no real files do",
                            static_cast<long long>(bound), static_cast<long long>(kMostExpansion),
                            static_cast<long long>(packed));
      else if (result == kImplodeAborted) *error = FormatText("its files expand past %lld bytes, more than may be unpacked here",
                          static_cast<long long>(bound));
      else *error = "\"" + file + "\"";
      // One bad file undoes the whole package: the files already expanded go too, and
      // out->directory has not been set yet.
      QDir(dir).removeRecursively();
      return false;
    }
    left -= size;
    out->files.push_back(file);
  }
  if (const std::vector<uint8_t>* message = root.Stream(GetText(kPackageMessageStreamText))) {
    // The message ends at its first zero byte, or at the end of the stream when there is none.
    const auto end = std::find(message->begin(), message->end(), uint8_t{0});
    out->message.assign(message->begin(), end);
  }
  out->directory = WithSeparator(directory);
  return true;
}

int64_t UnpackRoom(const std::string& directory) {
  const QStorageInfo storage(Native(directory));
  // When the disk does not report its free space, the general limit stands in for it.
  if (!storage.isValid() || storage.bytesAvailable() < 0) return kUnpackLimit;
  // With 50 MiB free the reserve of 64 MiB is not covered, and the result is 0, not a negative
  // number.
  return std::max<int64_t>(storage.bytesAvailable() - kUnpackReserve, 0);
}

int UnpackMailedFiles(std::string* path, HWND) {
  UnpackedPackage unpacked;
  std::string error;
  // Taken before *path changes, since a refusal names the package by its file name alone.
  const std::string shown = QFileInfo(Native(*path)).fileName().toStdString();
  if (!UnpackTransferPackage(*path, kUnpackLimit, &unpacked, &error)) {
    ShowInfoMessage(kPackageRefusedText, shown.c_str(), error.c_str());
    // The emptied path tells the caller that there is no folder to open.
    path->clear();
    return 1;
  }
  // The message is passed as an argument to "%s", so a percent sign in it is not read as a format.
  if (!unpacked.message.empty()) ShowInfoText("%s", unpacked.message.c_str());
  *path = unpacked.directory;
  return 0;
}
