// The making of an empty holiday file, apart from the rest of the access layer:
// the build's holiday file tool compiles it in directly, with nothing of the
// calendar beside it.

#include <cstring>
#include <vector>

#include "calendar/holiday_file.h"
#include "data/creation_parameters.h"
#include "data/record_calls.h"
#include "platform/recordmanager/record_manager_codes.h"

int CreateHolidayFile(const char* path) {
  // One unique, unmodifiable key on the 4-byte date, compared as an unsigned
  // number so that the years run in order.
  static constexpr SegmentParameter kDateKey[] = {{0, 0, 4, 0, rm::kTypeUnsignedBinary, false, 0}};
  const FileCreationParameters parameters{kHolidayRecordSize, 512, 0, 1, kDateKey};
  std::vector<uint8_t> create = BuildCreateBuffer(parameters);
  uint32_t length = static_cast<uint32_t>(create.size());
  uint8_t block[kPositionBlockBytes] = {};
  char key[256] = {};
  std::strncpy(key, path, sizeof key - 1);
  return CallRecordManager(rm::kCreate, block, create.data(), &length, key, rm::kCreateNoOverwrite);
}
