// The opportunity analysis' tests run with a QApplication (offscreen): its screens are
// the program's own, driven as a user would.

#include <QApplication>
#include <gtest/gtest.h>

#include "addressbook/list/fixture/record_lock_child.h"

int main(int argc, char** argv) {
  // A second connection that holds a record for a test: no window, no tests.
  if (const int child = record_lock_test::RunRecordLockChildIfAsked(argc, argv); child >= 0) return child;
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
