/*
 * Finds the user's Templates folder through GLib and lists the files in it that can serve as
 * templates.
 */
#include "platform/ole/object_templates.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>

std::string UserTemplatesFolder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_TEMPLATES);
  if (folder == nullptr) return {};
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return {};
  return folder;
}

std::vector<std::string> TemplateFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  if (folder.empty()) return names;
  // With an error code given, a folder that cannot be opened yields an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    std::error_code kindError;
    if (name.empty() || name[0] == '.' || !entry.is_regular_file(kindError)) continue;
    names.push_back(name);
  }
  // Sorted by bytes: "Zeta" comes before "alpha".
  std::sort(names.begin(), names.end());
  return names;
}
