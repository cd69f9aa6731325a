// The printing tests run with a QApplication (offscreen): the printer dialogs are
// built and driven, never shown to wait for a user.

#include <QApplication>
#include <gtest/gtest.h>

#include "platform/ui/message_box.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // No test may wait on a real box: one that a test does not expect fails it.
  SetMessageBoxAnswerSink([](const MessageBoxRequest& box) {
    ADD_FAILURE() << "unexpected message box: " << box.text;
    return IDOK;
  });
  return RUN_ALL_TESTS();
}
