// An add-in for the launcher's tests: its entry writes the user id and the
// folder-open flag it was given to the file CRV_FAKE_ADDIN_OUT names, and answers
// 0 (success) only while a folder is open.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) std::int32_t CrvAddInEntry(std::intptr_t, std::int32_t folderOpen,
                                                                            const char* userId, std::int32_t,
                                                                            std::int32_t, std::int32_t, std::int32_t) {
  if (const char* path = std::getenv("CRV_FAKE_ADDIN_OUT")) {
    if (std::FILE* out = std::fopen(path, "a")) {
      std::fprintf(out, "%s %d\n", userId ? userId : "", folderOpen);
      std::fclose(out);
    }
  }
  return folderOpen ? 0 : 5;
}
