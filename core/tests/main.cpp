// The core's tests run with a QApplication (offscreen): message boxes choose owner
// windows and some helpers read the application's folders and locale. Files open
// with the desktop layer's fixture programs.
//
// Started with CRV_READ_SETTING="sub-key|value name", the executable is instead a
// second process of the program that prints that 32-bit setting of the user scope
// (-1 when missing) from the registry CRV_REGISTRY_DIR names.

#include "core/file_paths.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "platform/desktop/tests/recording_handler.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

int PrintSetting(const QByteArray& request) {
  const QList<QByteArray> names = request.split('|');
  if (names.size() != 2) return 2;
  SetProgramFolder(CRV_PROGRAM_DIR);
  if (OpenTextStore() != 0) return 3;
  std::printf("%d\n", ReadRegistryDword(kUserScope, names[0].constData(), names[1].constData(), -1));
  CloseTextStore();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  UseDesktopFixture(CRV_DESKTOP_FIXTURE_DIR);
  QApplication application(argc, argv);
  const QByteArray request = qgetenv("CRV_READ_SETTING");
  if (!request.isEmpty()) return PrintSetting(request);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
