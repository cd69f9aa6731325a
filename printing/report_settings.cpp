/*
 * Reads and writes single text and number values in the current user's registry, below a fixed
 * path put before the caller's key. Each call opens its own handle and closes it before returning.
 * Failed reads give an empty text or the caller's fallback, while writes create the key when
 * needed and answer whether the value was stored.
 */
#include "printing/report_settings.h"

#include "platform/registry/registry.h"

namespace {

std::string FullKey(const char* key) { return std::string("Software\\Corvantix Technologies\\Corvantix\\") + key; }

}  // namespace

std::string ReadUserSettingText(const char* key, const char* name) {
  HKEY handle;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, FullKey(key).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return {};
  std::uint32_t type = 0, size = 0;
  std::string value;
  // The first query asks only for type and size, so the buffer can be made to fit before the
  // second one fills it.
  if (RegQueryValueEx(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ && size) {
    value.assign(size, '\0');
    if (RegQueryValueEx(handle, name, nullptr, &type, reinterpret_cast<unsigned char*>(value.data()), &size) !=
        ERROR_SUCCESS)
      value.clear();
  }
  RegCloseKey(handle);
  // Cuts the text at its first zero byte: a stored "abc" has size 4 and comes back with 3
  // characters.
  return std::string(value.c_str());
}

bool WriteUserSettingText(const char* key, const char* name, const std::string& value) {
  HKEY handle;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, FullKey(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
      ERROR_SUCCESS)
    return false;
  // The final zero is stored too, so "abc" is written as 4 bytes.
  const bool ok = RegSetValueEx(handle, name, 0, REG_SZ, reinterpret_cast<const unsigned char*>(value.c_str()),
                                static_cast<std::uint32_t>(value.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(handle);
  return ok;
}

int ReadUserSettingNumber(const char* key, const char* name, int fallback) {
  HKEY handle;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, FullKey(key).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return fallback;
  std::uint32_t type = 0, value = 0, size = sizeof value;
  const bool ok = RegQueryValueEx(handle, name, nullptr, &type, reinterpret_cast<unsigned char*>(&value), &size) ==
                      ERROR_SUCCESS &&
                  type == REG_DWORD;
  RegCloseKey(handle);
  return ok ? static_cast<int>(value) : fallback;
}

bool WriteUserSettingNumber(const char* key, const char* name, int value) {
  HKEY handle;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, FullKey(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
      ERROR_SUCCESS)
    return false;
  // Negative numbers survive the unsigned form: -1 is stored as 0xFFFFFFFF and read back as -1.
  const auto number = static_cast<std::uint32_t>(value);
  const bool ok = RegSetValueEx(handle, name, 0, REG_DWORD, reinterpret_cast<const unsigned char*>(&number),
                                sizeof number) == ERROR_SUCCESS;
  RegCloseKey(handle);
  return ok;
}
