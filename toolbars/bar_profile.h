#pragma once
// Where the bars keep their settings: the application profile's sections of
// texts and integers. The program hands the bars its own profile; tests hand them
// one held in memory.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class BarProfile {
 public:
  virtual ~BarProfile() = default;
  virtual std::string GetString(const std::string& section, const std::string& entry,
                                const std::string& defaultText) const = 0;
  virtual int32_t GetInt(const std::string& section, const std::string& entry, int32_t defaultValue) const = 0;
  virtual void WriteString(const std::string& section, const std::string& entry, const std::string& text) = 0;
  virtual void WriteInt(const std::string& section, const std::string& entry, int32_t value) = 0;
  // The names of the sections right below a section ("a\\b" is below "a"), in name
  // order; none where the profile keeps no nested sections.
  virtual std::vector<std::string> SubSections(const std::string& section) const;
  // Removes a section with its values and every section below it.
  virtual void DeleteSection(const std::string& section);
};

class MemoryBarProfile : public BarProfile {
 public:
  std::string GetString(const std::string& section, const std::string& entry,
                        const std::string& defaultText) const override;
  int32_t GetInt(const std::string& section, const std::string& entry, int32_t defaultValue) const override;
  void WriteString(const std::string& section, const std::string& entry, const std::string& text) override;
  void WriteInt(const std::string& section, const std::string& entry, int32_t value) override;
  std::vector<std::string> SubSections(const std::string& section) const override;
  void DeleteSection(const std::string& section) override;
  bool Has(const std::string& section, const std::string& entry) const;

 private:
  std::map<std::pair<std::string, std::string>, std::string> texts_;
  std::map<std::pair<std::string, std::string>, int32_t> ints_;
};
