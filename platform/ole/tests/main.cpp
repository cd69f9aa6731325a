// The tests run with a QGuiApplication (offscreen, for the drawing) against the
// desktop fixture of platform/desktop (recording_handler.h), whose only program
// records what it was asked to open.

#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/desktop/tests/recording_handler.h"

int main(int argc, char** argv) {
  const std::string xdg =
      std::filesystem::canonical(std::string(CRV_TEST_DATA_DIR) + "/../../../desktop/tests/data/xdg");
  UseDesktopFixture(xdg);
  // The layer judges types from the system's type database, which Qt reads
  // from its source (packages/freedesktop.org.xml) in a folder of its own: the
  // desktop's reader takes only the compiled database, which would hide the
  // fixture's types, and finds none there; nor does it find the system's programs.
  QTemporaryDir types;
  std::filesystem::create_directories(types.path().toStdString() + "/mime/packages");
  std::filesystem::create_symlink("/usr/share/mime/packages/freedesktop.org.xml",
                                  types.path().toStdString() + "/mime/packages/freedesktop.org.xml");
  setenv("XDG_DATA_DIRS", (xdg + "/data:" + types.path().toStdString()).c_str(), 1);
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
