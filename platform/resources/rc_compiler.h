#pragma once
// Compiler of RC-style resource scripts into a resource module.
//
// The language is the Windows resource-script language as far as this program
// needs it: STRINGTABLE, DIALOG/DIALOGEX with CONTROL and the short control
// statements, MENU/MENUEX, ACCELERATORS, RCDATA, BITMAP/ICON/CURSOR files, and
// resources of a numbered or named type given inline or as a file; #define of
// numbers, #include of headers (only their directives count), #if/#ifdef/#ifndef,
// // and /* */ comments, and the standard Windows names (WS_*, BS_*, VK_*, IDOK...)
// built in. Sources are UTF-8; their texts are stored as Windows-1252, and a
// character outside it is an error. File names are relative to the script that
// names them and may use either slash.
//
// Several scripts compile into one module; a text number or resource given twice,
// in one script or in two, is an error naming both places. Errors read
// "file:line: error: message".

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/resources/resource_module.h"

class RcCompiler {
 public:
  // Reads a file's bytes; nothing when it cannot be read. Tests supply one over
  // files held in memory.
  using FileReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

  explicit RcCompiler(ResourceModuleWriter* module);

  void set_file_reader(FileReader reader) { reader_ = std::move(reader); }
  // Folders searched for #include files after the including file's own folder.
  void AddIncludeDirectory(const std::filesystem::path& folder) {
    include_dirs_.push_back(folder);
  }

  // Compiles one script into the module; false when it had errors. A script with
  // errors may have added some of its resources before the first one.
  bool CompileFile(const std::filesystem::path& file);
  // The same for a script's text; `file` names it in messages and is the folder
  // that its file names are relative to.
  bool CompileSource(std::string_view utf8_text, const std::filesystem::path& file);

  const std::vector<std::string>& errors() const { return errors_; }
  // Every file read: scripts, included headers, and the files resources name.
  const std::vector<std::filesystem::path>& inputs() const { return inputs_; }

 private:
  friend class RcParser;

  std::optional<std::string> ReadInput(const std::filesystem::path& file);

  ResourceModuleWriter* module_;
  FileReader reader_;
  std::vector<std::filesystem::path> include_dirs_;
  std::vector<std::string> errors_;
  std::vector<std::filesystem::path> inputs_;
  // Where each text and resource was defined ("file:line"), for duplicates.
  std::map<uint32_t, std::string> string_places_;
  std::map<std::pair<ResourceId, ResourceId>, std::string> resource_places_;
};

// Converts UTF-8 to Windows-1252; false when the text is not valid UTF-8 or holds
// a character that Windows-1252 lacks.
bool Utf8ToAnsi(std::string_view utf8, std::string* ansi);
