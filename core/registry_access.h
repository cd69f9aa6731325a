#pragma once
// The program's settings in the registry.
//
// ProgramRegistryKey: the program's own key, in two scopes, its path made of the
// strings 1000 to 1003 of the resource module (KVRES32.res in the text store's
// folder):
//   scope 0, machine   HKEY_LOCAL_MACHINE \ 1000 \ 1001 \ 1002 \ 1003
//   scope 1, user      HKEY_CURRENT_USER  \ 1000 \ 1001 \ 1002
// Writing creates the keys below text 1000 on demand, and in the user scope text
// 1000 itself when missing; in the machine scope it must exist already.
//
// The helpers here never report a failure: a missing key or value reads as the
// caller's default and a failed write answers false. Reads open keys for reading
// only and create nothing, so that a user who may not write the machine scope still
// reads it; only writes create the keys they need.
//
// The operations on the program key take a trailing argument that they ignore
// (callers pass text 907 or nothing).

#include "platform/registry/registry.h"

#include <cstdint>
#include <string>

inline constexpr int kMachineScope = 0;
inline constexpr int kUserScope = 1;

// A small object around one open key. Results are the registry's error codes
// (ERROR_SUCCESS is 0). Not copyable: it owns its handle.
class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Both remember parent and path; Create makes missing keys of the path.
  LSTATUS Create(HKEY parent, const char* path);
  LSTATUS Open(HKEY parent, const char* path);
  // Forgets the key only when closing it succeeded.
  LSTATUS Close();

  LSTATUS SetDword(const char* name, std::uint32_t value);
  // Stored with its NUL.
  LSTATUS SetString(const char* name, const char* text);
  // The out values are set only on success; GetString reads at most 200 bytes.
  LSTATUS GetDword(const char* name, std::uint32_t* value);
  LSTATUS GetString(const char* name, std::string* text);
  // The name of the sub-key at `index` (names up to 256 characters).
  LSTATUS EnumSubKey(std::uint32_t index, std::string* name);

  // Deletes the key (parent + path) with everything below it. The sub-keys are
  // reached below the same parent, so the deletion never leaves the given key; it
  // stops at the first sub-key that cannot be deleted and answers that error.
  LSTATUS DeleteTree();

  HKEY key() const { return key_; }
  HKEY parent() const { return parent_; }
  const std::string& path() const { return path_; }

 private:
  HKEY key_ = nullptr;
  HKEY parent_ = nullptr;
  std::string path_;
};

// Loads the four key names from the resource module the text store has loaded
// (once they could all be read; until then every call tries again, so that an early
// call before the text store is open does not leave the program key at the root of
// a scope).
bool LoadRegistryKeyNames();
// Makes the next call read the names again (tests, another resource module).
void ForgetRegistryKeyNames();

// The program key of a scope, opened with read, create-sub-key and set-value access
// and created below text 1000 when missing; null on failure. The caller closes it.
HKEY OpenMachineProgramKey(const char* ignored = nullptr);
HKEY OpenUserProgramKey(const char* ignored = nullptr);
// A sub-key of the program key (created when missing; null or empty: the program
// key itself). The caller closes the result.
HKEY OpenMachineSubKey(const char* subKey);
HKEY OpenUserSubKey(const char* subKey);

// The value when it exists and is a 32-bit number, else the default.
std::int32_t ReadRegistryDword(int scope, const char* subKey, const char* valueName,
                               std::int32_t defaultValue, const char* ignored = nullptr);
// Copies at most `size` characters of the stored text (a missing value or one that
// is no text: of the default) into out and ends it with a NUL at out[size] at the
// latest: out holds size + 1 bytes. Returns the length copied.
int ReadRegistryString(int scope, const char* subKey, const char* valueName,
                       const char* defaultText, char* out, int size, const char* ignored = nullptr);
bool WriteRegistryDword(int scope, const char* subKey, const char* valueName, std::int32_t value,
                        const char* ignored = nullptr);
// With a value name and a text: stores the text. With a value name and no text:
// deletes the value. With no value name: deletes the sub-key (which must have no
// sub-keys of its own).
bool WriteRegistryString(int scope, const char* subKey, const char* valueName, const char* text,
                         const char* ignored = nullptr);

// Opens name1 below the root of the scope, name2 below that, and so on up to the
// first null name (keys are opened, never created). Null when any is missing. The
// key is opened with read, create-sub-key and set-value access where the caller may
// write, else for reading.
HKEY OpenRegistryPath(int scope, const char* name1, const char* name2 = nullptr,
                      const char* name3 = nullptr, const char* name4 = nullptr,
                      const char* name5 = nullptr, const char* name6 = nullptr);
// ReadRegistryString on a key that OpenRegistryPath opens.
int ReadRegistryPathString(int scope, const char* name1, const char* name2, const char* name3,
                           const char* name4, const char* name5, const char* name6,
                           const char* valueName, const char* defaultText, char* out, int size);
