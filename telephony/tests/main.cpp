// The modem tests open serial ports through Qt, and the message boxes are
// answered by the tests' sinks: a core application runs them.

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
