// The core's tests run with a QApplication (offscreen): message boxes choose owner
// windows and some helpers read the application's folders and locale.

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
