#pragma once
// The application's profile, as the class library keeps it in the registry:
// HKEY_CURRENT_USER\Software\<company>\<product>\<section>, one value per entry,
// texts as REG_SZ and integers as REG_DWORD. Keys are created when an entry is
// written. A missing section or entry reads as the caller's default; nothing
// here reports a failure.

#include <cstdint>
#include <string>

class AppProfile {
 public:
  // Until this is called the profile reads defaults and writes nothing.
  void SetRegistryKey(const std::string& company, const std::string& product);
  const std::string& keyPath() const { return path_; }

  // At most kMaxTextLength bytes of the stored text.
  std::string GetString(const char* section, const char* entry, const char* defaultText) const;
  int32_t GetInt(const char* section, const char* entry, int32_t defaultValue) const;
  bool WriteString(const char* section, const char* entry, const char* text);
  bool WriteInt(const char* section, const char* entry, int32_t value);

  static constexpr uint32_t kMaxTextLength = 1024;
  // A stored text longer than this reads as missing.
  static constexpr uint32_t kMaxStoredLength = 65536;

 private:
  std::string path_;  // below HKEY_CURRENT_USER, empty until SetRegistryKey
};
