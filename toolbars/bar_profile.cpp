/*
 * Gives the base profile its behaviour without nested sections, and implements a profile in memory
 * with one map for texts and one for integers, both keyed by section and entry. Nesting exists
 * only as backslashes in the section names: a section is there as long as some value lies in or
 * below it, so listing and deleting work by scanning the keys.
 */
#include "toolbars/bar_profile.h"

#include <set>

namespace {

// Whether section lies in or below root, matched without regard to case as the
// registry matches key names.
bool InOrBelow(const std::string& section, const std::string& root) {
  if (section.size() < root.size()) return false;
  for (std::size_t i = 0; i < root.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(section[i])) != std::tolower(static_cast<unsigned char>(root[i])))
      return false;
  // The character after the root decides: "Bars\Main" lies below "Bars", while "Bars2" merely
  // begins alike and does not.
  return section.size() == root.size() || section[root.size()] == '\\';
}

template <typename Map>
void EraseInOrBelow(Map& map, const std::string& root) {
  // erase() returns the following element, so the loop never advances an iterator that has just
  // become invalid.
  for (auto it = map.begin(); it != map.end();)
    it = InOrBelow(it->first.first, root) ? map.erase(it) : std::next(it);
}

}  // namespace

std::vector<std::string> BarProfile::SubSections(const std::string&) const { return {}; }

void BarProfile::DeleteSection(const std::string&) {}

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

// An entry counts whether it was written as a text or as an integer; the two maps are independent.
bool MemoryBarProfile::Has(const std::string& section, const std::string& entry) const {
  return texts_.count({section, entry}) != 0 || ints_.count({section, entry}) != 0;
}

std::vector<std::string> MemoryBarProfile::SubSections(const std::string& section) const {
  std::set<std::string> names;
  const auto collect = [&](const std::string& key) {
    // The length test comes first, which keeps key[section.size()] within the key and demands at
    // least one character after the backslash.
    if (key.size() <= section.size() + 1 || !InOrBelow(key, section) || key[section.size()] != '\\') return;
    const std::string rest = key.substr(section.size() + 1);
    // For section "Bars" the key "Bars\Main\Pos" yields "Main". The set drops repeats from other
    // entries and from the second map, and gives name order.
    names.insert(rest.substr(0, rest.find('\\')));
  };
  for (const auto& [key, text] : texts_) collect(key.first);
  for (const auto& [key, value] : ints_) collect(key.first);
  return {names.begin(), names.end()};
}

void MemoryBarProfile::DeleteSection(const std::string& section) {
  EraseInOrBelow(texts_, section);
  EraseInOrBelow(ints_, section);
}
