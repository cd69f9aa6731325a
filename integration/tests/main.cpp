// The integration tests run with a QApplication (offscreen); no test may wait on a
// box that it does not expect.

#include <QApplication>
#include <gtest/gtest.h>

#include "integration/tests/library_holder.h"
#include "platform/ui/message_box.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (const int child = integration_test::RunLibraryHolderIfAsked(argc, argv); child >= 0) return child;
  ::testing::InitGoogleTest(&argc, argv);
  SetMessageBoxAnswerSink([](const MessageBoxRequest& box) {
    ADD_FAILURE() << "unexpected message box: " << box.text;
    return IDOK;
  });
  return RUN_ALL_TESTS();
}
