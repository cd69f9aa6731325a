// The mail tests run with a widget application (offscreen): icons come from the
// desktop theme and the compose screen is a window of the program's own.

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
