/*
 * Reads and writes single registry values below one product key. Every call first checks that the
 * path is set, then opens or creates the section's key for itself, and OpenKey closes it on each
 * way out. No handle is kept between calls.
 */
#include "shell/app_profile.h"

#include "platform/registry/registry.h"

#include <vector>

namespace {

std::string SectionPath(const std::string& root, const char* section) {
  // A null section counts as an empty name, leaving the path with a trailing backslash.
  return root + "\\" + (section ? section : "");
}

// Closes the key when the scope ends.
struct OpenKey {
  HKEY key = nullptr;
  ~OpenKey() {
    // A failed open leaves the key null, and then there is nothing to close.
    if (key) RegCloseKey(key);
  }
};

}  // namespace

void AppProfile::SetRegistryKey(const std::string& company, const std::string& product) {
  path_ = "Software\\" + company + "\\" + product;
}

std::string AppProfile::GetString(const char* section, const char* entry, const char* defaultText) const {
  const std::string fallback = defaultText ? defaultText : "";
  if (path_.empty()) return fallback;
  OpenKey k;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SectionPath(path_, section).c_str(), 0, KEY_READ, &k.key) != ERROR_SUCCESS)
    return fallback;
  std::uint32_t type = 0, size = 0;
  // This first query fetches only type and size, so a wrong type or an oversized text is turned
  // down before memory is set aside.
  if (RegQueryValueEx(k.key, entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ ||
      size > kMaxStoredLength)
    return fallback;
  // Registry texts need not end in a zero. Five stored bytes get a buffer of six, and the spare
  // zero ends the string.
  std::vector<unsigned char> data(size + 1, 0);
  // The size passed is still the first query's, without the spare byte; a value that has grown
  // since then fails here and gives the default.
  if (RegQueryValueEx(k.key, entry, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return fallback;
  std::string text(reinterpret_cast<const char*>(data.data()));
  if (text.size() > kMaxTextLength) text.resize(kMaxTextLength);
  return text;
}

int32_t AppProfile::GetInt(const char* section, const char* entry, int32_t defaultValue) const {
  if (path_.empty()) return defaultValue;
  OpenKey k;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SectionPath(path_, section).c_str(), 0, KEY_READ, &k.key) != ERROR_SUCCESS)
    return defaultValue;
  // The size limits the query to four bytes, so a longer value fails instead of overrunning the
  // variable.
  std::uint32_t type = 0, value = 0, size = sizeof value;
  if (RegQueryValueEx(k.key, entry, nullptr, &type, reinterpret_cast<unsigned char*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD)
    return defaultValue;
  return static_cast<int32_t>(value);
}

bool AppProfile::WriteString(const char* section, const char* entry, const char* text) {
  if (path_.empty()) return false;
  OpenKey k;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, SectionPath(path_, section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                     &k.key, nullptr) != ERROR_SUCCESS)
    return false;
  const std::string value = text ? text : "";
  // The length includes the closing zero: "abc" is stored as 4 bytes.
  return RegSetValueEx(k.key, entry, 0, REG_SZ, reinterpret_cast<const unsigned char*>(value.c_str()),
                       static_cast<std::uint32_t>(value.size() + 1)) == ERROR_SUCCESS;
}

bool AppProfile::WriteInt(const char* section, const char* entry, int32_t value) {
  if (path_.empty()) return false;
  OpenKey k;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, SectionPath(path_, section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                     &k.key, nullptr) != ERROR_SUCCESS)
    return false;
  // A negative number survives the round trip: -1 is stored as 0xFFFFFFFF, and GetInt's cast makes
  // it -1 again.
  const auto stored = static_cast<std::uint32_t>(value);
  return RegSetValueEx(k.key, entry, 0, REG_DWORD, reinterpret_cast<const unsigned char*>(&stored),
                       sizeof stored) == ERROR_SUCCESS;
}
