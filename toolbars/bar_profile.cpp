#include "toolbars/bar_profile.h"

std::string MemoryBarProfile::GetString(const std::string& section, const std::string& entry,
                                        const std::string& defaultText) const {
  const auto it = texts_.find({section, entry});
  return it == texts_.end() ? defaultText : it->second;
}

int32_t MemoryBarProfile::GetInt(const std::string& section, const std::string& entry, int32_t defaultValue) const {
  const auto it = ints_.find({section, entry});
  return it == ints_.end() ? defaultValue : it->second;
}

void MemoryBarProfile::WriteString(const std::string& section, const std::string& entry, const std::string& text) {
  texts_[{section, entry}] = text;
}

void MemoryBarProfile::WriteInt(const std::string& section, const std::string& entry, int32_t value) {
  ints_[{section, entry}] = value;
}

bool MemoryBarProfile::Has(const std::string& section, const std::string& entry) const {
  return texts_.count({section, entry}) != 0 || ints_.count({section, entry}) != 0;
}
