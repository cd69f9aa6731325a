// The tests run against the fixture's desktop (recording_handler.h).

#include "platform/desktop/tests/recording_handler.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  UseDesktopFixture(std::string(CRV_TEST_DATA_DIR) + "/xdg");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
