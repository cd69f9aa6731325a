#pragma once
// An object in a storage is a file, embedded or linked. Its storage holds two
// streams:
//   "Contents"     the file's bytes (absent for a link);
//   "Object Info"  lines "name=", "type=" and "link=": the file's name, its MIME
//                  type and, for a link, the linked file's path.
// Names and paths are kept in the file system's bytes; a backslash or a line
// break inside one is written as \\ or \n so that every value stays one line.
// The storage's class identifier is a name-based UUID of the MIME type, and the
// type's description is the object's type name.

#include <optional>
#include <string>
#include <vector>

#include "platform/ole/compound_storage.h"

inline constexpr char kObjectContentsStream[] = "Contents";
inline constexpr char kObjectInfoStream[] = "Object Info";

struct ObjectInfo {
  std::string name;  // the file's name, without its folder
  std::string type;  // MIME type
  std::string link;  // the linked file's path; empty for an embedded object
  bool IsLink() const { return !link.empty(); }
  bool operator==(const ObjectInfo&) const = default;
};

std::vector<uint8_t> FormatObjectInfo(const ObjectInfo& info);
// Lines it does not know are passed over; nullopt when it names no type.
std::optional<ObjectInfo> ParseObjectInfo(const std::vector<uint8_t>& bytes);

// Writes an embedded object into `storage`: its bytes, its description and its
// class identifier.
StorageStatus StoreObject(Storage& storage, const ObjectInfo& info,
                          const std::vector<uint8_t>& contents);
// Writes a link: its description and class identifier; no contents (contents an
// earlier object left there go).
StorageStatus StoreLink(Storage& storage, const ObjectInfo& info);
// nullopt when the storage holds no object.
std::optional<ObjectInfo> ReadObjectInfo(const Storage& storage);
// The embedded file's bytes; null for a link or a storage without an object.
const std::vector<uint8_t>* ObjectContents(const Storage& storage);

// Describes a file of the file system: its name, its type from its name and its
// first bytes, and when linking, its canonical path. nullopt (and the reason)
// for anything but a regular file the user may read.
std::optional<ObjectInfo> DescribeFile(const std::string& path, bool link, std::string* error);
// Embeds (reading the file) or links the file at `path` into `storage`.
StorageStatus StoreFileObject(Storage& storage, const std::string& path, bool link,
                              std::string* error);

// The class identifier of objects of a MIME type.
ClassId ObjectClassId(const std::string& mimeType);
// The type's description ("PNG image"), or the type itself when the system does
// not describe it.
std::string ObjectTypeName(const std::string& mimeType);
