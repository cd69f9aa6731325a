// The document objects' tests run with a QApplication (offscreen), as the
// program's message boxes need one, against the desktop fixture of
// platform/desktop (recording_handler.h).

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/desktop/tests/recording_handler.h"

int main(int argc, char** argv) {
  UseDesktopFixture(CRV_DESKTOP_FIXTURE);
  // Types are judged from the system's type database, which Qt reads from its
  // source in a folder of its own; the desktop's reader takes only compiled
  // databases and finds none there, so the fixture's types stay its own.
  QTemporaryDir types;
  std::filesystem::create_directories(types.path().toStdString() + "/mime/packages");
  std::filesystem::create_symlink("/usr/share/mime/packages/freedesktop.org.xml",
                                  types.path().toStdString() + "/mime/packages/freedesktop.org.xml");
  setenv("XDG_DATA_DIRS", (std::string(CRV_DESKTOP_FIXTURE) + "/data:" + types.path().toStdString()).c_str(), 1);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
