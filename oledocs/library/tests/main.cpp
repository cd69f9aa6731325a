// The company library's tests run with a QApplication (offscreen) against the
// desktop fixture of platform/desktop, as the document objects' tests do.

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/desktop/tests/recording_handler.h"

int main(int argc, char** argv) {
  UseDesktopFixture(CRV_DESKTOP_FIXTURE);
  QTemporaryDir types;
  std::filesystem::create_directories(types.path().toStdString() + "/mime/packages");
  std::filesystem::create_symlink("/usr/share/mime/packages/freedesktop.org.xml",
                                  types.path().toStdString() + "/mime/packages/freedesktop.org.xml");
  setenv("XDG_DATA_DIRS", (std::string(CRV_DESKTOP_FIXTURE) + "/data:" + types.path().toStdString()).c_str(), 1);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
