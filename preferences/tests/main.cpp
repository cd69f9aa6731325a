// The preference sheets are real property sheets (offscreen): a widget
// application runs the tests.

#include <QApplication>
#include <gtest/gtest.h>

#include "preferences/tests/user_field_child.h"

int main(int argc, char** argv) {
  // A second user of a folder for the two-user tests, before any set-up.
  if (const int child = user_field_test::RunAddFieldsChildIfAsked(argc, argv); child >= 0) return child;
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
