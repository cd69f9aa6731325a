// crvhol <path>: makes the empty holiday file the program ships with. A file
// already at the path keeps its holidays.

#include <cstdio>

#include "calendar/holiday_file.h"
#include "platform/recordmanager/record_manager_codes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: crvhol <holiday file>\n");
    return 2;
  }
  const int status = CreateHolidayFile(argv[1]);
  if (status != rm::kOk && status != rm::kStatusFileExists) {
    std::fprintf(stderr, "crvhol: %s could not be made (status %d)\n", argv[1], status);
    return 1;
  }
  return 0;
}
