// A library that offers a title but not the other texts: not a wizard.
#include <cstddef>
#include <cstdio>

extern "C" __attribute__((visibility("default"))) void GetWizardTitle(char* buffer, size_t size) {
  std::snprintf(buffer, size, "%s", "Broken");
}
