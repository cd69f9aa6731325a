#pragma once
// The system registry as the program knows it: two scopes (HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER), each a tree of keys holding string (REG_SZ) and 32-bit
// (REG_DWORD) values, reached through the registry's own C calls with HKEY handles.
//
// Underneath is QSettings in its native format: the real registry on Windows, and
// elsewhere one file per scope, the user's under the user's configuration folder
// (~/.config/Corvantix/registry.conf) and the machine's under the system's
// (/etc/xdg/Corvantix/registry.conf). SetRegistryFolder (or the environment
// variable CRV_REGISTRY_DIR) moves both scopes into two files of one folder, which is
// what every test does so that no test touches the user's real settings.
//
// What callers may rely on, as with the registry:
// - Key and value names compare without regard to letter case; a key or value keeps
//   the spelling it was first created with ("sales" finds "Sales").
// - Names and string data are Windows-1252 bytes (the calls are the registry's "A"
//   calls). A key name is one path element of at most 255 characters; a sub-key path
//   separates its elements with backslashes. '/' is not allowed in a name here
//   (ERROR_INVALID_PARAMETER), since the stores underneath cannot keep it.
// - The machine scope is read-only for a user who is not an administrator: opening a
//   machine key with any write access, creating a machine key and every write there
//   answer ERROR_ACCESS_DENIED. Writes through a handle opened without the access they
//   need are refused the same way in both scopes.
// - RegDeleteKey refuses a key that still has sub-keys (ERROR_ACCESS_DENIED), as the
//   registry of Windows NT does; callers delete trees bottom-up.
// - Enumeration runs in name order (letter case ignored), stable while nothing changes.
// - A string value read back always ends with its NUL, even when it was stored
//   without one; a stored string ends at its first NUL.
// - Only REG_SZ and REG_DWORD values exist; storing any other type is refused with
//   ERROR_INVALID_PARAMETER. Volatile keys are kept like any other key.
//
// Calls are meant for the user-interface thread; they are serialised by a lock all
// the same.

#include <QString>
#include <cstdint>

struct RegistryKeyHandle;
using HKEY = RegistryKeyHandle*;
using REGSAM = std::uint32_t;
using LSTATUS = std::int32_t;

// The two roots are fixed handles that are always open and never need closing.
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001u});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002u});

// Value types.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_DWORD = 4;

// Results.
inline constexpr LSTATUS ERROR_SUCCESS = 0;
inline constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
inline constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
inline constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
inline constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
inline constexpr LSTATUS ERROR_MORE_DATA = 234;
inline constexpr LSTATUS ERROR_NO_MORE_ITEMS = 259;
inline constexpr LSTATUS ERROR_KEY_DELETED = 1018;

// Access rights of an opened key.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_DELETE = 0x00010000;  // the registry's DELETE right
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;
// Grants whatever the caller may have: everything, or reading alone in the machine
// scope for a user who is not an administrator.
inline constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;

// Options and dispositions of RegCreateKeyEx.
inline constexpr std::uint32_t REG_OPTION_NON_VOLATILE = 0;
inline constexpr std::uint32_t REG_OPTION_VOLATILE = 1;
inline constexpr std::uint32_t REG_CREATED_NEW_KEY = 1;
inline constexpr std::uint32_t REG_OPENED_EXISTING_KEY = 2;

// Opens an existing key below `key` (a null or empty sub-key opens `key` itself
// again). The result is a new handle that the caller closes with RegCloseKey.
LSTATUS RegOpenKeyEx(HKEY key, const char* subKey, std::uint32_t options, REGSAM access,
                     HKEY* result);

// Opens the key below `key`, creating every missing key of the path. `keyClass`,
// `security` and `reserved` are accepted and ignored; `disposition` may be null.
LSTATUS RegCreateKeyEx(HKEY key, const char* subKey, std::uint32_t reserved,
                       const char* keyClass, std::uint32_t options, REGSAM access,
                       const void* security, HKEY* result, std::uint32_t* disposition);

LSTATUS RegCloseKey(HKEY key);

// A null or empty value name is the key's default value. With `data` null and `size`
// given, answers the size alone. A buffer too small answers ERROR_MORE_DATA with the
// size needed in *size (a string's size counts its NUL).
LSTATUS RegQueryValueEx(HKEY key, const char* valueName, std::uint32_t* reserved,
                        std::uint32_t* type, unsigned char* data, std::uint32_t* size);

// REG_SZ data is the text, normally with its NUL counted in `size`; REG_DWORD data is
// exactly 4 bytes.
LSTATUS RegSetValueEx(HKEY key, const char* valueName, std::uint32_t reserved,
                      std::uint32_t type, const unsigned char* data, std::uint32_t size);

// The sub-key at `index` in name order. *nameSize gives the buffer's size in
// characters with room for the NUL, and comes back as the name's length without it;
// a buffer too small answers ERROR_MORE_DATA with that length. Past the last sub-key:
// ERROR_NO_MORE_ITEMS. `keyClass`, `classSize` and `lastWriteTime` may be null; a
// given class comes back empty.
LSTATUS RegEnumKeyEx(HKEY key, std::uint32_t index, char* name, std::uint32_t* nameSize,
                     std::uint32_t* reserved, char* keyClass, std::uint32_t* classSize,
                     void* lastWriteTime);

// The value at `index` in name order, with its name as RegEnumKeyEx gives a key's
// and its type and data as RegQueryValueEx gives them (each may be null).
LSTATUS RegEnumValue(HKEY key, std::uint32_t index, char* name, std::uint32_t* nameSize,
                     std::uint32_t* reserved, std::uint32_t* type, unsigned char* data,
                     std::uint32_t* dataSize);

LSTATUS RegDeleteValue(HKEY key, const char* valueName);

// Deletes the sub-key (which must have no sub-keys of its own) with its values.
// Handles still open on it answer ERROR_KEY_DELETED from then on.
LSTATUS RegDeleteKey(HKEY key, const char* subKey);

// Puts both scopes into two files of `folder` (created when missing); an empty folder
// goes back to the CRV_REGISTRY_DIR variable, else the native stores. Handles opened
// before the change must not be used after it.
void SetRegistryFolder(const QString& folder);

// The folder the user's own settings are kept in: the folder SetRegistryFolder or
// CRV_REGISTRY_DIR names, else the folder of the native user store (on Windows, the
// user's application data folder). It may not exist yet.
QString RegistryUserFolder();

// Empty when the user's settings can be written where they are kept; else a sentence
// that says what is wrong (the folder is a file, or it may not be written), for the
// program to tell the user once at start.
QString RegistryWriteProblem();

// Decides whether the caller may write the machine scope. The default answers true
// for root on Unix-like systems; on Windows the registry decides itself. A null check
// restores the default. Returns the check that was in effect.
using RegistryAdminCheck = bool (*)();
RegistryAdminCheck SetRegistryAdminCheck(RegistryAdminCheck check);
