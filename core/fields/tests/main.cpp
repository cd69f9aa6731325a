// The field tests run with a QApplication (offscreen): fields are real Qt editors.

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  // Dates in the tests are local dates of a pinned clock.
  setenv("TZ", "UTC", 1);
  tzset();
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
