// The field tests run with a QApplication (offscreen): fields are real Qt editors.

#include "core/fields/tests/lock_child.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  // A second user of a data file for the lock-wait tests, before any set-up.
  if (const int child = lock_test::RunLockChildIfAsked(argc, argv); child >= 0) return child;
  // Dates in the tests are local dates of a pinned clock.
  setenv("TZ", "UTC", 1);
  tzset();
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
