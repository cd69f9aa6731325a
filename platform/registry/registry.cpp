/*
 * Offers the Windows registry calls over RegistryStore, with ANSI strings and status codes on the
 * outside and QString paths within. A call on a key takes g_lock, turns the HKEY into a
 * RegistryKeyHandle, checks rights and names, resolves the key's path anew and only then lets the
 * store act. Handles hold a path, not a live key, so a key deleted through one handle is noticed
 * by the others on their next use. Writes in the machine scope also ask g_adminCheck each time,
 * whatever the handle was granted.
 */
#include "platform/registry/registry.h"

#include "platform/codepage/cp1252.h"
#include "platform/registry/private/registry_store.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

// What an HKEY other than the two roots points to. NewHandle allocates it and RegCloseKey frees
// it.
struct RegistryKeyHandle {
  RegistryScope scope;
  QStringList path;  // stored spellings
  REGSAM access;
};

namespace {

constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK |
                                KEY_DELETE | 0x00040000 /* WRITE_DAC */ |
                                0x00080000 /* WRITE_OWNER */;
constexpr int kMaxKeyName = 255;
constexpr int kMaxValueName = 16383;

// The administrator check runs with this lock held; as the mutex is recursive, such a check can
// call registry functions on the same thread.
std::recursive_mutex g_lock;
std::unordered_set<RegistryKeyHandle*> g_openKeys;
// The roots are not in g_openKeys and are never freed. Their empty path always resolves, and their
// full access does not spare machine writes the administrator check.
RegistryKeyHandle g_userRoot{RegistryScope::CurrentUser, {}, KEY_ALL_ACCESS};
RegistryKeyHandle g_machineRoot{RegistryScope::LocalMachine, {}, KEY_ALL_ACCESS};

// Where there is no effective user id to ask, the answer is yes, and a refusal shows only when the
// store fails to write.
bool DefaultAdminCheck() {
#if defined(Q_OS_UNIX)
  return geteuid() == 0;
#else
  return true;
#endif
}

RegistryAdminCheck g_adminCheck = DefaultAdminCheck;

// Compares and hashes the pointer without following it, so a null or unknown handle comes back as
// null instead of being read.
const RegistryKeyHandle* Lookup(HKEY key) {
  if (key == HKEY_CURRENT_USER) return &g_userRoot;
  if (key == HKEY_LOCAL_MACHINE) return &g_machineRoot;
  return g_openKeys.count(key) ? key : nullptr;
}

bool MayWrite(RegistryScope scope) {
  return scope == RegistryScope::CurrentUser || g_adminCheck();
}

// What a handle opened with `access` may do; write rights in the machine scope need
// an administrator.
LSTATUS GrantAccess(RegistryScope scope, REGSAM access, REGSAM* granted) {
  // MAXIMUM_ALLOWED never fails but settles for KEY_READ; an explicit request with a write bit is
  // refused as a whole, not trimmed.
  if (access & MAXIMUM_ALLOWED) {
    *granted = MayWrite(scope) ? KEY_ALL_ACCESS : KEY_READ;
    return ERROR_SUCCESS;
  }
  if ((access & kWriteRights) && !MayWrite(scope)) return ERROR_ACCESS_DENIED;
  *granted = access;
  return ERROR_SUCCESS;
}

// A sub-key path split at backslashes; empty elements (a doubled or trailing
// backslash) are skipped.
LSTATUS SplitPath(const char* subKey, QStringList* names) {
  names->clear();
  if (!subKey) return ERROR_SUCCESS;
  const QString text = AnsiToQString(subKey);
  for (const QString& name : text.split(u'\\', Qt::SkipEmptyParts)) {
    // The store joins names with a slash, so one inside a name would split it into two levels.
    if (name.size() > kMaxKeyName || name.contains(u'/')) return ERROR_INVALID_PARAMETER;
    names->append(name);
  }
  return ERROR_SUCCESS;
}

// Null and the empty string both mean the default value. Slashes of either kind are refused
// because QSettings can take them for a path into a sub-key.
LSTATUS ValueNameOf(const char* valueName, QString* name) {
  *name = valueName ? AnsiToQString(valueName) : QString();
  if (name->size() > kMaxValueName || name->contains(u'/') || name->contains(u'\\'))
    return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

// The stored path of a handle's key, answering ERROR_KEY_DELETED when it is gone.
LSTATUS KeyPath(const RegistryKeyHandle* key, QStringList* path) {
  // Looked up by name on each use, so a handle works again once its key has been created anew.
  auto stored = RegistryStore::Of(key->scope).Resolve(key->path);
  if (!stored) return ERROR_KEY_DELETED;
  *path = *stored;
  return ERROR_SUCCESS;
}

HKEY NewHandle(RegistryScope scope, const QStringList& path, REGSAM access) {
  auto* key = new RegistryKeyHandle{scope, path, access};
  g_openKeys.insert(key);
  return key;
}

// The handle `key` stands for, when it was opened with `rights`; write rights
// in the machine scope also need an administrator.
LSTATUS UseHandle(HKEY key, REGSAM rights, const RegistryKeyHandle** handle) {
  *handle = Lookup(key);
  if (!*handle) return ERROR_INVALID_HANDLE;
  // All of the rights asked for must have been granted. The administrator check is repeated
  // because its answer may have changed since the handle was opened.
  if ((((*handle)->access & rights) != rights) ||
      ((rights & kWriteRights) && !MayWrite((*handle)->scope)))
    return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// What reading and deleting a value start with: the handle, the value's name
// and the stored path of the handle's key.
LSTATUS ValueRequest(HKEY key, REGSAM rights, const char* valueName,
                     const RegistryKeyHandle** handle, QString* name, QStringList* path) {
  // The order decides which error wins: a bad handle or missing right, then a bad name, then a
  // deleted key.
  if (LSTATUS status = UseHandle(key, rights, handle)) return status;
  if (LSTATUS status = ValueNameOf(valueName, name)) return status;
  return KeyPath(*handle, path);
}

// What opening and creating a sub-key start with: the parent, the rights the
// new handle gets, and the stored path up to the parent with the names asked
// for behind it.
LSTATUS SubKeyRequest(HKEY key, const char* subKey, REGSAM access, HKEY* result,
                      const RegistryKeyHandle** parent, REGSAM* granted, QStringList* path) {
  // Past this test, a failing call leaves a null handle in *result. Rights are settled before the
  // sub-key is looked for, so a refused write request in the machine scope answers
  // ERROR_ACCESS_DENIED even when the key is missing.
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  *parent = Lookup(key);
  if (!*parent) return ERROR_INVALID_HANDLE;
  QStringList names;
  if (LSTATUS status = SplitPath(subKey, &names)) return status;
  if (LSTATUS status = GrantAccess((*parent)->scope, access, granted)) return status;
  if (LSTATUS status = KeyPath(*parent, path)) return status;
  *path += names;
  return ERROR_SUCCESS;
}

// Copies a name for the enumerations: *size holds the buffer's characters with the
// NUL and comes back as the name's length.
LSTATUS CopyName(const QString& text, char* name, std::uint32_t* size) {
  if (!name || !size) return ERROR_INVALID_PARAMETER;
  const std::string bytes = QStringToAnsi(text);
  // Fonts needs a buffer of 6: with 5 the call answers ERROR_MORE_DATA and sets *size to 5, so the
  // caller has to add one for the NUL.
  if (bytes.size() + 1 > *size) {
    *size = static_cast<std::uint32_t>(bytes.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(name, bytes.c_str(), bytes.size() + 1);
  *size = static_cast<std::uint32_t>(bytes.size());
  return ERROR_SUCCESS;
}

// Unlike in CopyName, *size counts the NUL on return too: the string abc needs 4 bytes. Null data
// asks for the size alone, and *type is filled in even when the buffer is too small.
LSTATUS CopyData(const RegistryValue& value, std::uint32_t* type, unsigned char* data,
                 std::uint32_t* size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  if (type) *type = value.type;
  std::string bytes;
  if (value.type == REG_DWORD) {
    bytes.resize(sizeof value.number);
    std::memcpy(bytes.data(), &value.number, sizeof value.number);
  } else {
    bytes = QStringToAnsi(value.text);
    bytes.push_back('\0');
  }
  if (!size) return ERROR_SUCCESS;
  const auto needed = static_cast<std::uint32_t>(bytes.size());
  if (data && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data) std::memcpy(data, bytes.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegOpenKeyEx(HKEY key, const char* subKey, std::uint32_t options, REGSAM access,
                     HKEY* result) {
  std::lock_guard guard(g_lock);
  const RegistryKeyHandle* parent = nullptr;
  REGSAM granted = 0;
  QStringList path;
  if (LSTATUS status = SubKeyRequest(key, subKey, access, result, &parent, &granted, &path))
    return status;
  auto stored = RegistryStore::Of(parent->scope).Resolve(path);
  if (!stored) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(parent->scope, *stored, granted);
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyEx(HKEY key, const char* subKey, std::uint32_t reserved,
                       const char* keyClass, std::uint32_t options, REGSAM access,
                       const void* security, HKEY* result, std::uint32_t* disposition) {
  std::lock_guard guard(g_lock);
  const RegistryKeyHandle* parent = nullptr;
  REGSAM granted = 0;
  QStringList path;
  if (LSTATUS status = SubKeyRequest(key, subKey, access, result, &parent, &granted, &path))
    return status;
  RegistryStore& store = RegistryStore::Of(parent->scope);
  // An existing key is opened even when the parent handle lacks KEY_CREATE_SUB_KEY; that right
  // matters only when something has to be made.
  if (auto existing = store.Resolve(path)) {
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    *result = NewHandle(parent->scope, *existing, granted);
    return ERROR_SUCCESS;
  }
  if (!(parent->access & KEY_CREATE_SUB_KEY) || !MayWrite(parent->scope))
    return ERROR_ACCESS_DENIED;
  bool created = false;
  auto stored = store.Create(path, &created);
  if (!stored) return ERROR_ACCESS_DENIED;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(parent->scope, *stored, granted);
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  std::lock_guard guard(g_lock);
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  // The set is asked before the delete, so a pointer it does not hold is never freed.
  if (!g_openKeys.erase(key)) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueEx(HKEY key, const char* valueName, std::uint32_t* reserved,
                        std::uint32_t* type, unsigned char* data, std::uint32_t* size) {
  std::lock_guard guard(g_lock);
  const RegistryKeyHandle* handle = nullptr;
  QString name;
  QStringList path;
  if (LSTATUS status = ValueRequest(key, KEY_QUERY_VALUE, valueName, &handle, &name, &path))
    return status;
  auto value = RegistryStore::Of(handle->scope).Value(path, name);
  if (!value) return ERROR_FILE_NOT_FOUND;
  return CopyData(*value, type, data, size);
}

LSTATUS RegSetValueEx(HKEY key, const char* valueName, std::uint32_t reserved,
                      std::uint32_t type, const unsigned char* data, std::uint32_t size) {
  std::lock_guard guard(g_lock);
  const RegistryKeyHandle* handle = nullptr;
  if (LSTATUS status = UseHandle(key, KEY_SET_VALUE, &handle)) return status;
  QString name;
  if (LSTATUS status = ValueNameOf(valueName, &name)) return status;
  // Null data with size 0 is allowed: it stores an empty string for REG_SZ, while a REG_DWORD then
  // fails its size test.
  if (size && !data) return ERROR_INVALID_PARAMETER;
  RegistryValue value;
  value.type = type;
  if (type == REG_DWORD) {
    if (size != sizeof value.number) return ERROR_INVALID_PARAMETER;
    std::memcpy(&value.number, data, sizeof value.number);
  } else if (type == REG_SZ) {
    const char* text = reinterpret_cast<const char*>(data);
    // Reads up to the first NUL or to size, whichever comes first: abc with its NUL and size 4, or
    // without one and size 3, both store abc.
    value.text = AnsiToQString(std::string_view(text, size ? strnlen(text, size) : 0));
  } else {
    return ERROR_INVALID_PARAMETER;
  }
  QStringList path;
  if (LSTATUS status = KeyPath(handle, &path)) return status;
  return RegistryStore::Of(handle->scope).SetValue(path, name, value) ? ERROR_SUCCESS
                                                                      : ERROR_ACCESS_DENIED;
}

LSTATUS RegEnumKeyEx(HKEY key, std::uint32_t index, char* name, std::uint32_t* nameSize,
                     std::uint32_t* reserved, char* keyClass, std::uint32_t* classSize,
                     void* lastWriteTime) {
  std::lock_guard guard(g_lock);
  const RegistryKeyHandle* handle = nullptr;
  if (LSTATUS status = UseHandle(key, KEY_ENUMERATE_SUB_KEYS, &handle)) return status;
  QStringList path;
  if (LSTATUS status = KeyPath(handle, &path)) return status;
  // The sorted list is built anew for each call, so deleting while counting up skips a key: with
  // A, B, C, removing A at index 0 puts B there, and index 1 gives C.
  const QStringList keys = RegistryStore::Of(handle->scope).SubKeys(path);
  if (index >= static_cast<std::uint32_t>(keys.size())) return ERROR_NO_MORE_ITEMS;
  // The class is always reported as empty, even when the name then does not fit its buffer.
  if (keyClass && classSize && *classSize > 0) keyClass[0] = '\0';
  if (classSize) *classSize = 0;
  return CopyName(keys[static_cast<qsizetype>(index)], name, nameSize);
}

LSTATUS RegEnumValue(HKEY key, std::uint32_t index, char* name, std::uint32_t* nameSize,
                     std::uint32_t* reserved, std::uint32_t* type, unsigned char* data,
                     std::uint32_t* dataSize) {
  std::lock_guard guard(g_lock);
  const RegistryKeyHandle* handle = nullptr;
  if (LSTATUS status = UseHandle(key, KEY_QUERY_VALUE, &handle)) return status;
  QStringList path;
  if (LSTATUS status = KeyPath(handle, &path)) return status;
  RegistryStore& store = RegistryStore::Of(handle->scope);
  const QStringList names = store.ValueNames(path);
  if (index >= static_cast<std::uint32_t>(names.size())) return ERROR_NO_MORE_ITEMS;
  const QString& valueName = names[static_cast<qsizetype>(index)];
  // A name buffer that is too small ends the call before type and data are touched. When only the
  // data buffer is too small, *nameSize already holds the name's length and has to be reset before
  // trying again.
  if (LSTATUS status = CopyName(valueName, name, nameSize)) return status;
  auto value = store.Value(path, valueName);
  if (!value) return ERROR_NO_MORE_ITEMS;
  return CopyData(*value, type, data, dataSize);
}

LSTATUS RegDeleteValue(HKEY key, const char* valueName) {
  std::lock_guard guard(g_lock);
  const RegistryKeyHandle* handle = nullptr;
  QString name;
  QStringList path;
  if (LSTATUS status = ValueRequest(key, KEY_SET_VALUE, valueName, &handle, &name, &path))
    return status;
  RegistryStore& store = RegistryStore::Of(handle->scope);
  // The store answers success for a missing value, so its absence has to be found here.
  if (!store.Value(path, name)) return ERROR_FILE_NOT_FOUND;
  return store.DeleteValue(path, name) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegDeleteKey(HKEY key, const char* subKey) {
  std::lock_guard guard(g_lock);
  const RegistryKeyHandle* handle = Lookup(key);
  if (!handle) return ERROR_INVALID_HANDLE;
  QStringList names;
  if (LSTATUS status = SplitPath(subKey, &names)) return status;
  // Deleting the key a handle stands for, or a root, is not something the registry does.
  if (names.isEmpty()) return ERROR_ACCESS_DENIED;
  QStringList base;
  if (LSTATUS status = KeyPath(handle, &base)) return status;
  RegistryStore& store = RegistryStore::Of(handle->scope);
  auto stored = store.Resolve(base + names);
  if (!stored) return ERROR_FILE_NOT_FOUND;
  // The handle's own rights play no part, only the scope's. A key with sub-keys is refused because
  // DeleteKey would remove them along with it; its values do go with the key.
  if (!MayWrite(handle->scope) || !store.SubKeys(*stored).isEmpty()) return ERROR_ACCESS_DENIED;
  return store.DeleteKey(*stored) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Open handles stay valid and are resolved in the new folder from then on; one whose key is
// missing there answers ERROR_KEY_DELETED.
void SetRegistryFolder(const QString& folder) {
  std::lock_guard guard(g_lock);
  RegistryStore::SetFolder(folder);
}

QString RegistryUserFolder() {
  std::lock_guard guard(g_lock);
  return RegistryStore::UserFolder();
}

QString RegistryWriteProblem() {
  std::lock_guard guard(g_lock);
  return RegistryStore::WriteProblem();
}

// Null brings back the default check. The former check is returned so that a caller can put it
// back.
RegistryAdminCheck SetRegistryAdminCheck(RegistryAdminCheck check) {
  std::lock_guard guard(g_lock);
  RegistryAdminCheck previous = g_adminCheck;
  g_adminCheck = check ? check : DefaultAdminCheck;
  return previous;
}
