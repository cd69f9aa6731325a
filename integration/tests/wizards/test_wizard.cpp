// A wizard plug-in of the tests: its texts, and a start that reads the current
// user through the application object and a field of the current entry, and
// keeps what it saw for the test to read.

#include "integration/plugin_api.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string seen;

void Copy(char* buffer, size_t size, const char* text) {
  std::snprintf(buffer, size, "%s", text);
}

}  // namespace

extern "C" {

// A copy named "Order<N>Wiz.so" is "Wizard <N>", so that a test may list
// several wizards of distinct titles; any other is "Test Wizard".
__attribute__((visibility("default"))) void GetWizardTitle(char* buffer, size_t size) {
  Dl_info info{};
  std::string title = "Test Wizard";
  if (dladdr(reinterpret_cast<void*>(&GetWizardTitle), &info) && info.dli_fname) {
    const std::string path = info.dli_fname;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.rfind("Order", 0) == 0 && name.size() > 11) title = "Wizard " + name.substr(5, name.size() - 5 - 6);
  }
  Copy(buffer, size, title.c_str());
}
__attribute__((visibility("default"))) void GetWizardDescription(char* buffer, size_t size) {
  Copy(buffer, size, "Reads the current entry.");
}
__attribute__((visibility("default"))) void GetWizardAVI(char* buffer, size_t size) { Copy(buffer, size, "test.avi"); }
__attribute__((visibility("default"))) void GetWizardBMP(char* buffer, size_t size) { Copy(buffer, size, "test.bmp"); }

__attribute__((visibility("default"))) void StartWizard(const CrvHost* host, CrvObject* application,
                                                        CrvObject* currentRecord, const CrvWizardStartBlock* block,
                                                        CrvObject* opportunity, int32_t fromBar) {
  char text[256] = {};
  CrvValue result{};
  seen.clear();
  host->invoke(application, 3, nullptr, 0, &result, text, sizeof text);  // GetCurrentUser
  seen += std::string(result.type == kCrvText ? text : "?") + "|";
  CrvValue field{kCrvText, "Company", 0, 0, nullptr};
  host->invoke(currentRecord, 9, &field, 1, &result, text, sizeof text);  // GetFieldValue
  seen += std::string(result.type == kCrvText ? text : "?") + "|";
  // A wrong type is the member's exception with its position.
  CrvValue wrong{kCrvLong, nullptr, 5, 0, nullptr};
  const int32_t code = host->invoke(application, 12, &wrong, 1, &result, text, sizeof text);  // ActivateWindow
  seen += std::to_string(code) + ":" + std::to_string(result.number) + "|";
  // An object handed out is the plug-in's to release.
  host->invoke(application, 21, nullptr, 0, &result, text, sizeof text);  // GetCurrentRecordObject
  seen += result.type == kCrvObject ? "object|" : "none|";
  if (result.type == kCrvObject) host->release(result.object);
  const char* record = static_cast<const char*>(block->userRecord);
  seen += std::to_string(block->size) + "|" + std::to_string(*block->two) + "|" +
          (record ? std::string(record + 14, 12).c_str() : "") + "|" + (opportunity ? "opp" : "noopp") + "|" +
          std::to_string(fromBar);
}

// For the test: what the last start saw.
__attribute__((visibility("default"))) const char* TestWizardSeen() { return seen.c_str(); }
}
