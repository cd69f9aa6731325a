// The printing tests run with a QApplication (offscreen): the printer dialogs are
// built and driven, never shown to wait for a user.

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
