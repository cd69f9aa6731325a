/*
 * Turns files into objects in a storage and reads them back. StoreFileObject describes the file
 * with DescribeFile, then goes through StoreObject or StoreLink, and both end in StoreInfo, which
 * writes the description and the class identifier. Reading starts from the description:
 * ObjectContents returns bytes only when ReadObjectInfo succeeds and names no link. The steps of a
 * store are separate writes; the first failure is returned and earlier steps are not undone here.
 */
#include "platform/ole/ole_object.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// The namespace of the objects' class identifiers: MIME type names hashed under
// it give the same identifier on every machine and in every run.
const QUuid kObjectClassNamespace{"{6f3a0c52-8d41-4e57-9b1c-2e7d5a40c913}"};

// The backslash must be escaped too: otherwise a name holding a real backslash followed by n would
// come back as a line break.
std::string Escape(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // Each pair is consumed whole, so an escaped backslash followed by n gives back a backslash
    // and an n. A single backslash at the very end is kept as it stands.
    if (value[i] == '\\' && i + 1 < value.size()) {
      out += value[i + 1] == 'n' ? '\n' : value[i + 1];
      ++i;
    } else {
      out += value[i];
    }
  }
  return out;
}

StorageStatus StoreInfo(Storage& storage, const ObjectInfo& info) {
  if (StorageStatus status = storage.WriteStream(kObjectInfoStream, FormatObjectInfo(info));
      status != StorageStatus::kOk)
    return status;
  return storage.SetClassId(ObjectClassId(info.type));
}

}  // namespace

std::vector<uint8_t> FormatObjectInfo(const ObjectInfo& info) {
  const std::string text = "name=" + Escape(info.name) + "\ntype=" + Escape(info.type) +
                           "\nlink=" + Escape(info.link) + "\n";
  return {text.begin(), text.end()};
}

std::optional<ObjectInfo> ParseObjectInfo(const std::vector<uint8_t>& bytes) {
  ObjectInfo info;
  const std::string text(bytes.begin(), bytes.end());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line break is still read.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // The split is at the first equals sign, so "name=a=b.txt" gives the value "a=b.txt". When a
    // key is repeated, the last line wins.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = Unescape(line.substr(equals + 1));
    if (key == "name") info.name = value;
    else if (key == "type") info.type = value;
    else if (key == "link") info.link = value;
  }
  if (info.type.empty()) return std::nullopt;
  return info;
}

StorageStatus StoreObject(Storage& storage, const ObjectInfo& info,
                          const std::vector<uint8_t>& contents) {
  if (StorageStatus status = storage.WriteStream(kObjectContentsStream, contents);
      status != StorageStatus::kOk)
    return status;
  // A link left in the description would make ObjectContents treat the object as a link and return
  // null for the bytes just written.
  ObjectInfo embedded = info;
  embedded.link.clear();
  return StoreInfo(storage, embedded);
}

StorageStatus StoreLink(Storage& storage, const ObjectInfo& info) {
  // Remove answers kNotFound for a missing stream, which would end the store of a link into a new
  // storage, hence the check first.
  if (storage.Stream(kObjectContentsStream) != nullptr) {
    if (StorageStatus status = storage.Remove(kObjectContentsStream); status != StorageStatus::kOk)
      return status;
  }
  return StoreInfo(storage, info);
}

std::optional<ObjectInfo> ReadObjectInfo(const Storage& storage) {
  const std::vector<uint8_t>* bytes = storage.Stream(kObjectInfoStream);
  if (bytes == nullptr) return std::nullopt;
  return ParseObjectInfo(*bytes);
}

const std::vector<uint8_t>* ObjectContents(const Storage& storage) {
  const std::optional<ObjectInfo> info = ReadObjectInfo(storage);
  if (!info || info->IsLink()) return nullptr;
  return storage.Stream(kObjectContentsStream);
}

std::optional<ObjectInfo> DescribeFile(const std::string& path, bool link, std::string* error) {
  struct stat status {};
  // stat follows symbolic links, so a link to a regular file is accepted and one whose target is
  // gone is reported as missing.
  if (path.empty() || stat(path.c_str(), &status) != 0) {
    if (error != nullptr) *error = "the file does not exist";
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    if (error != nullptr) *error = "only a file can become a document";
    return std::nullopt;
  }
  if (access(path.c_str(), R_OK) != 0) {
    if (error != nullptr) *error = "you may not read the file";
    return std::nullopt;
  }
  const QString qpath = QFile::decodeName(path.c_str());
  ObjectInfo info;
  info.name = QFile::encodeName(QFileInfo(qpath).fileName()).toStdString();
  info.type = QMimeDatabase().mimeTypeForFile(qpath).name().toStdString();
  // The canonical path is absolute with symbolic links resolved, so it does not depend on the
  // working directory. The name above still comes from the path as given.
  if (link) info.link = QFile::encodeName(QFileInfo(qpath).canonicalFilePath()).toStdString();
  return info;
}

StorageStatus StoreFileObject(Storage& storage, const std::string& path, bool link,
                              std::string* error) {
  const std::optional<ObjectInfo> info = DescribeFile(path, link, error);
  // Whatever DescribeFile refused, the status is kNotFound; only *error tells the reasons apart.
  if (!info) return StorageStatus::kNotFound;
  if (link) return StoreLink(storage, *info);
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being read as the declaration of a function.
  std::vector<uint8_t> contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    if (error != nullptr) *error = "the file could not be read";
    return StorageStatus::kFailed;
  }
  return StoreObject(storage, *info, contents);
}

// A version 5 UUID is computed from the namespace and the name alone, so changing
// kObjectClassNamespace would change the identifier of every type.
ClassId ObjectClassId(const std::string& mimeType) {
  const QUuid uuid = QUuid::createUuidV5(kObjectClassNamespace, QString::fromStdString(mimeType));
  ClassId id{};
  // The file keeps a GUID's first three fields with their low bytes first.
  std::memcpy(id.data(), &uuid.data1, 4);
  // The fields fill bytes 0-3, 4-5, 6-7 and 8-15. A data1 of 0x12345678 is stored as 78 56 34 12,
  // which a plain copy gives only on a little-endian machine; the assertion below stops the build
  // on others.
  std::memcpy(id.data() + 4, &uuid.data2, 2);
  std::memcpy(id.data() + 6, &uuid.data3, 2);
  std::memcpy(id.data() + 8, uuid.data4, 8);
  static_assert(std::endian::native == std::endian::little);
  return id;
}

std::string ObjectTypeName(const std::string& mimeType) {
  const QMimeType type = QMimeDatabase().mimeTypeForName(QString::fromStdString(mimeType));
  if (!type.isValid() || type.comment().isEmpty()) return mimeType;
  return type.comment().toStdString();
}
