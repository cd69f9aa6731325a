// The integration tests run with a QApplication (offscreen); no test may wait on a
// box that it does not expect.

#include <QApplication>
#include <gtest/gtest.h>

#include "platform/ui/message_box.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  SetMessageBoxAnswerSink([](const MessageBoxRequest& box) {
    ADD_FAILURE() << "unexpected message box: " << box.text;
    return IDOK;
  });
  return RUN_ALL_TESTS();
}
