// crvrc: compiles resource scripts into one resource module.
//
//   crvrc -o MODULE [--depfile FILE] [-I FOLDER]... SCRIPT...
//
// Every script goes into the one module; errors go to standard error as
// "file:line: error: message", and on any error no module is written (an old one
// is removed, so a build never goes on with stale texts). The depfile names every
// script, header and data file read, for the build to know when to run again.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/resources/rc_compiler.h"
#include "platform/resources/resource_module.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: crvrc -o MODULE [--depfile FILE] [-I FOLDER]... SCRIPT...\n");
  return 2;
}

// Make's escaping, which the build tool reads.
std::string DepfileName(const std::filesystem::path& path) {
  std::string out;
  for (char c : path.generic_string()) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path output, depfile;
  std::vector<std::filesystem::path> includes, scripts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if ((arg == "-o" || arg == "--output") && has_value) {
      output = argv[++i];
    } else if (arg == "--depfile" && has_value) {
      depfile = argv[++i];
    } else if (arg == "-I" && has_value) {
      includes.emplace_back(argv[++i]);
    } else if (arg.rfind("-I", 0) == 0 && arg.size() > 2) {
      includes.emplace_back(arg.substr(2));
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      scripts.emplace_back(arg);
    }
  }
  if (output.empty() || scripts.empty()) return Usage();

  ResourceModuleWriter module;
  RcCompiler compiler(&module);
  for (const auto& folder : includes) compiler.AddIncludeDirectory(folder);
  bool ok = true;
  for (const auto& script : scripts) ok = compiler.CompileFile(script) && ok;

  if (!depfile.empty()) {
    std::ofstream dep(depfile, std::ios::trunc);
    dep << DepfileName(output) << ":";
    for (const auto& input : compiler.inputs()) dep << " \\\n  " << DepfileName(input);
    dep << "\n";
  }
  if (!ok) {
    for (const auto& error : compiler.errors()) std::fprintf(stderr, "%s\n", error.c_str());
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    return 1;
  }
  std::string error;
  if (!module.WriteFile(output, &error)) {
    std::fprintf(stderr, "crvrc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
