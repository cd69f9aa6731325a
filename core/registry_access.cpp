/*
 * Reads and writes the program's settings in the user or machine part of the registry. The path of
 * the program key comes from resource strings that LoadRegistryKeyNames loads into shared globals;
 * until that succeeds, the helpers that open the program key fail. Reading opens existing keys and
 * falls back on the caller's default, while writing a value creates what is missing below the
 * software key. The free functions that return a key leave closing it to their caller, and
 * ReadStringFrom closes the key it is given. RegistryKey wraps a single key for direct use, up to
 * deleting a whole tree.
 */
#include "core/registry_access.h"

#include "core/text_store.h"
#include "platform/resources/resource_module.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr REGSAM kProgramKeyAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
constexpr std::uint32_t kMaxStringBytes = 200;
constexpr std::uint32_t kMaxSubKeyName = 256;

// Strings 1000 to 1003 of the resource module (not of the string module, whose
// texts of the same numbers are messages) and the longest each may be.
constexpr std::array<std::uint32_t, 4> kKeyNameTexts = {1000, 1001, 1002, 1003};
constexpr std::array<size_t, 4> kKeyNameLimits = {23, 48, 23, 23};
std::array<std::string, 4> g_keyNames;
bool g_keyNamesLoaded = false;

HKEY RootOf(int scope) { return scope == kMachineScope ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
// The machine path is made of all four names, the user path of the first three.
size_t NameCount(int scope) { return scope == kMachineScope ? 4 : 3; }

bool IsEmpty(const char* text) { return !text || !*text; }

// The program key for writing. Text 1000 is the registry's own software key: in the
// machine scope it is opened (an installation made it), in the user scope it is
// created when missing, as the system registry has it for every user; a new
// user's settings are written all the same. The rest is created.
HKEY OpenProgramKeyForWriting(int scope) {
  if (!LoadRegistryKeyNames()) return nullptr;
  HKEY key = nullptr;
  const LSTATUS opened =
      scope == kUserScope
          ? RegCreateKeyEx(RootOf(scope), g_keyNames[0].c_str(), 0, nullptr,
                           REG_OPTION_NON_VOLATILE, kProgramKeyAccess, nullptr, &key, nullptr)
          : RegOpenKeyEx(RootOf(scope), g_keyNames[0].c_str(), 0, kProgramKeyAccess, &key);
  if (opened != ERROR_SUCCESS) return nullptr;
  // Goes down one level at a time. The parent is closed before the status is looked at, so a
  // failure leaves no handle open and success leaves just the last one.
  for (size_t i = 1; i < NameCount(scope); ++i) {
    HKEY next = nullptr;
    LSTATUS status = RegCreateKeyEx(key, g_keyNames[i].c_str(), 0, nullptr,
                                    REG_OPTION_NON_VOLATILE, kProgramKeyAccess, nullptr, &next,
                                    nullptr);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return nullptr;
    key = next;
  }
  return key;
}

HKEY OpenSubKeyForWriting(int scope, const char* subKey) {
  HKEY program = OpenProgramKeyForWriting(scope);
  // Without a subKey the program key itself is the result, and its handle passes to the caller.
  // This also passes on the null of a failed open.
  if (!program || IsEmpty(subKey)) return program;
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyEx(program, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  kProgramKeyAccess, nullptr, &key, nullptr);
  // The program key is needed only to reach the sub-key, so it is closed whether or not that was
  // created.
  RegCloseKey(program);
  return status == ERROR_SUCCESS ? key : nullptr;
}

// An existing sub-key of the program key, opened for reading; nothing is created.
HKEY OpenSubKeyForReading(int scope, const char* subKey) {
  if (!LoadRegistryKeyNames()) return nullptr;
  std::string path;
  // The names are joined into one path, as in A\B\C for the user scope, so a single open either
  // finds the whole chain or fails.
  for (size_t i = 0; i < NameCount(scope); ++i) path += (i ? "\\" : "") + g_keyNames[i];
  if (!IsEmpty(subKey)) path += std::string("\\") + subKey;
  HKEY key = nullptr;
  return RegOpenKeyEx(RootOf(scope), path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS ? key
                                                                                       : nullptr;
}

// The whole text of a REG_SZ value.
bool QueryText(HKEY key, const char* valueName, std::string* text) {
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // This first query passes no buffer and fetches only the type and the size in bytes.
  if (RegQueryValueEx(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  // One byte more than the value needs, so that a text stored without its NUL can be closed below.
  std::vector<unsigned char> bytes(size + 1);
  if (RegQueryValueEx(key, valueName, nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS)
    return false;
  bytes[size] = 0;
  *text = reinterpret_cast<const char*>(bytes.data());
  return true;
}

// size counts characters without the NUL, so out must hold size + 1 bytes. With size 5, "abcdefg"
// is written as "abcde" and a NUL, and 5 is returned.
int CopyLimited(const char* text, char* out, int size) {
  const size_t length = std::min(std::strlen(text), static_cast<size_t>(size));
  std::memcpy(out, text, length);
  out[length] = '\0';
  return static_cast<int>(length);
}

// Takes over key, which may be null, and closes it on each way out. A null out or a negative size
// writes nothing and returns 0.
int ReadStringFrom(HKEY key, const char* valueName, const char* defaultText, char* out, int size) {
  if (!out || size < 0) {
    if (key) RegCloseKey(key);
    return 0;
  }
  // The default goes in first, so out holds a terminated text even when the key or the value is
  // missing; a text that is found then overwrites it.
  int length = CopyLimited(defaultText ? defaultText : "", out, size);
  std::string text;
  if (key && QueryText(key, valueName, &text)) length = CopyLimited(text.c_str(), out, size);
  if (key) RegCloseKey(key);
  return length;
}

}  // namespace

RegistryKey::~RegistryKey() { Close(); }

// Remembers parent and path because DeleteTree opens and deletes the key by them later. The parent
// is borrowed: it is not closed here and must stay open as long as DeleteTree may be called.
LSTATUS RegistryKey::Create(HKEY parent, const char* path) {
  Close();
  parent_ = parent;
  path_ = path ? path : "";
  return RegCreateKeyEx(parent, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key_, nullptr);
}

// Unlike Create, this does not make a missing key. The parent and path are stored even when the
// open fails.
LSTATUS RegistryKey::Open(HKEY parent, const char* path) {
  Close();
  parent_ = parent;
  path_ = path ? path : "";
  return RegOpenKeyEx(parent, path_.c_str(), 0, KEY_ALL_ACCESS, &key_);
}

LSTATUS RegistryKey::Close() {
  if (!key_) return ERROR_SUCCESS;
  LSTATUS status = RegCloseKey(key_);
  // The handle is forgotten only after a successful close, so a later Close can try again. Closing
  // an object without a key counts as success.
  if (status == ERROR_SUCCESS) key_ = nullptr;
  return status;
}

LSTATUS RegistryKey::SetDword(const char* name, std::uint32_t value) {
  return RegSetValueEx(key_, name, 0, REG_DWORD, reinterpret_cast<const unsigned char*>(&value),
                       sizeof value);
}

LSTATUS RegistryKey::SetString(const char* name, const char* text) {
  if (!text) text = "";
  // The size includes the closing NUL: "abc" is stored as 4 bytes, and a null text as one.
  return RegSetValueEx(key_, name, 0, REG_SZ, reinterpret_cast<const unsigned char*>(text),
                       static_cast<std::uint32_t>(std::strlen(text) + 1));
}

LSTATUS RegistryKey::GetDword(const char* name, std::uint32_t* value) {
  std::uint32_t type = 0;
  std::uint32_t read = 0;
  std::uint32_t size = sizeof read;
  LSTATUS status =
      RegQueryValueEx(key_, name, nullptr, &type, reinterpret_cast<unsigned char*>(&read), &size);
  if (status != ERROR_SUCCESS) return status;
  // A value of another type or size is reported as missing, and the caller's variable stays as it
  // was.
  if (type != REG_DWORD || size != sizeof read) return ERROR_FILE_NOT_FOUND;
  if (value) *value = read;
  return ERROR_SUCCESS;
}

LSTATUS RegistryKey::GetString(const char* name, std::string* text) {
  // One byte more than the size offered to the query, so that bytes[size] is still inside the
  // array when all 200 are used.
  unsigned char bytes[kMaxStringBytes + 1];
  std::uint32_t type = 0;
  std::uint32_t size = kMaxStringBytes;
  LSTATUS status = RegQueryValueEx(key_, name, nullptr, &type, bytes, &size);
  if (status != ERROR_SUCCESS) return status;
  if (type != REG_SZ) return ERROR_FILE_NOT_FOUND;
  bytes[size] = 0;
  if (text) *text = reinterpret_cast<const char*>(bytes);
  return ERROR_SUCCESS;
}

LSTATUS RegistryKey::EnumSubKey(std::uint32_t index, std::string* name) {
  char buffer[kMaxSubKeyName + 1];
  std::uint32_t size = sizeof buffer;
  LSTATUS status = RegEnumKeyEx(key_, index, buffer, &size, nullptr, nullptr, nullptr, nullptr);
  // After success size is the length of the name without its NUL, so exactly that many characters
  // are taken.
  if (status == ERROR_SUCCESS && name) name->assign(buffer, size);
  return status;
}

// Works from the leaves up: each child is opened by its full path and deleted with its own
// sub-keys before this key goes. The first failure ends the work, and what was deleted by then
// stays deleted.
LSTATUS RegistryKey::DeleteTree() {
  if (!key_) {
    // Open closes the object and assigns path_, so it is given a separate copy of the path.
    const std::string path = path_;
    if (LSTATUS status = Open(parent_, path.c_str())) return status;
  }
  std::string name;
  // Index 0 is asked for each time because the remaining sub-keys move down after a deletion: of
  // A, B and C, B is first once A is gone. Counting upwards would skip some.
  while (EnumSubKey(0, &name) == ERROR_SUCCESS) {
    RegistryKey child;
    // Paths stay relative to the same parent_ at each depth: sub-key A of path X becomes X\A.
    const std::string childPath = path_.empty() ? name : path_ + "\\" + name;
    if (LSTATUS status = child.Create(parent_, childPath.c_str())) return status;
    // A sub-key that stays would be found at index 0 again for ever.
    if (LSTATUS status = child.DeleteTree()) return status;
  }
  // Releases this key's own handle before the deletion; parent_ and path_ survive Close and still
  // name the key.
  Close();
  return RegDeleteKey(parent_, path_.c_str());
}

bool LoadRegistryKeyNames() {
  if (g_keyNamesLoaded) return true;
  // The text store's own copy of the module: before the store is open the names
  // cannot be read yet.
  const ResourceModule* module = GetResourceModule();
  if (!module) return false;
  for (size_t i = 0; i < kKeyNameTexts.size(); ++i) {
    auto text = module->FindString(kKeyNameTexts[i]);
    // A missing or empty name ends the loading with the flag unset, so no path is built from a
    // partial set and the next call reads all four again.
    if (!text || text->empty()) return false;
    // A longer text is cut to its limit, not refused.
    g_keyNames[i] = std::string(text->substr(0, kKeyNameLimits[i]));
  }
  g_keyNamesLoaded = true;
  return true;
}

// The old names stay in the array but are not used, since the next access has to load them again
// first.
void ForgetRegistryKeyNames() { g_keyNamesLoaded = false; }

HKEY OpenMachineProgramKey(const char*) { return OpenProgramKeyForWriting(kMachineScope); }
HKEY OpenUserProgramKey(const char*) { return OpenProgramKeyForWriting(kUserScope); }
HKEY OpenMachineSubKey(const char* subKey) { return OpenSubKeyForWriting(kMachineScope, subKey); }
HKEY OpenUserSubKey(const char* subKey) { return OpenSubKeyForWriting(kUserScope, subKey); }

std::int32_t ReadRegistryDword(int scope, const char* subKey, const char* valueName,
                               std::int32_t defaultValue, const char*) {
  HKEY key = OpenSubKeyForReading(scope, subKey);
  if (!key) return defaultValue;
  std::uint32_t type = 0;
  std::uint32_t value = 0;
  std::uint32_t size = sizeof value;
  LSTATUS status =
      RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<unsigned char*>(&value), &size);
  RegCloseKey(key);
  // A value of the wrong type or size is treated like a missing one.
  if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return defaultValue;
  return static_cast<std::int32_t>(value);
}

int ReadRegistryString(int scope, const char* subKey, const char* valueName,
                       const char* defaultText, char* out, int size, const char*) {
  return ReadStringFrom(OpenSubKeyForReading(scope, subKey), valueName, defaultText, out, size);
}

bool WriteRegistryDword(int scope, const char* subKey, const char* valueName, std::int32_t value,
                        const char*) {
  HKEY key = OpenSubKeyForWriting(scope, subKey);
  if (!key) return false;
  // The bits are stored unsigned and cast back on reading, so negative values survive: -1 is
  // stored as 0xFFFFFFFF and read as -1.
  const auto stored = static_cast<std::uint32_t>(value);
  LSTATUS status = RegSetValueEx(key, valueName, 0, REG_DWORD,
                                 reinterpret_cast<const unsigned char*>(&stored), sizeof stored);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// The null arguments choose the action. With a name and a text the value is written, and an empty
// text is still a text; a null text deletes the value; a null name deletes the sub-key.
bool WriteRegistryString(int scope, const char* subKey, const char* valueName, const char* text,
                         const char*) {
  if (valueName && text) {
    HKEY key = OpenSubKeyForWriting(scope, subKey);
    if (!key) return false;
    LSTATUS status = RegSetValueEx(key, valueName, 0, REG_SZ,
                                   reinterpret_cast<const unsigned char*>(text),
                                   static_cast<std::uint32_t>(std::strlen(text) + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
  }
  HKEY program = OpenProgramKeyForWriting(scope);
  if (!program) return false;
  // Stays in force when there is neither a value name nor a sub-key, so that call deletes nothing
  // and returns false.
  LSTATUS status = ERROR_FILE_NOT_FOUND;
  if (valueName) {
    // Deleting a value creates no sub-key to delete it from.
    HKEY key = nullptr;
    status = RegOpenKeyEx(program, subKey, 0, KEY_SET_VALUE, &key);
    if (status == ERROR_SUCCESS) {
      status = RegDeleteValue(key, valueName);
      RegCloseKey(key);
    }
  } else if (!IsEmpty(subKey)) {
    status = RegDeleteKey(program, subKey);
  }
  RegCloseKey(program);
  return status == ERROR_SUCCESS;
}

// Opens existing keys only, one name at a time, and stops at the first null, so names after it are
// ignored. If name1 is null, the root of the scope itself is returned.
HKEY OpenRegistryPath(int scope, const char* name1, const char* name2, const char* name3,
                      const char* name4, const char* name5, const char* name6) {
  const std::array<const char*, 6> names = {name1, name2, name3, name4, name5, name6};
  HKEY key = RootOf(scope);
  for (const char* name : names) {
    if (!name) break;
    HKEY next = nullptr;
    LSTATUS status = RegOpenKeyEx(key, name, 0, kProgramKeyAccess, &next);
    // A key that may not be written is opened again for reading, so its values and the levels
    // below it can still be reached.
    if (status == ERROR_ACCESS_DENIED) status = RegOpenKeyEx(key, name, 0, KEY_READ, &next);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return nullptr;
    key = next;
  }
  return key;
}

int ReadRegistryPathString(int scope, const char* name1, const char* name2, const char* name3,
                           const char* name4, const char* name5, const char* name6,
                           const char* valueName, const char* defaultText, char* out, int size) {
  // A path that cannot be opened arrives as a null key, which gives the default text.
  return ReadStringFrom(OpenRegistryPath(scope, name1, name2, name3, name4, name5, name6),
                        valueName, defaultText, out, size);
}
