// The modem tests open serial ports through Qt, and the message boxes are
// answered by the tests' sinks: a widget application runs them (the activity timer is a window).

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
