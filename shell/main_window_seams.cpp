#include "shell/main_window_seams.h"

#include "core/desktop_settings.h"
#include "core/locale_settings.h"
#include "core/main_frame_seams.h"
#include "core/window_placement.h"
#include "data/data_seams.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/menus.h"
#include "shell/main_app.h"
#include "shell/program_state.h"

#include <QMenu>
#include <QPrinterInfo>
#include <QWidget>
#include <cstdio>

namespace {

void SetMainWindowTitle(const char* caption) {
  if (QWidget* frame = MainFrameWindow.widget()) frame->setWindowTitle(AnsiToQString(caption ? caption : ""));
}

void CheckMainMenuItem(int command, bool checked) {
  if (!TheApp) return;
  for (QMenu* menu : {TheApp->InitMenu(), TheApp->ClientListMenu()})
    if (menu) CheckMenuItem(menu, static_cast<UINT>(command), checked);
}

void RefreshRegionalSettings() {
  ForgetRegionalSettings();
  if (QWidget* client = MdiClientWindow.widget()) client->update();
}

}  // namespace

bool QueryDefaultPrinter(DefaultPrinterInfo* info) {
  const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
  if (printer.isNull() || printer.printerName().isEmpty()) return false;
  std::snprintf(info->device, sizeof info->device, "%s", QStringToAnsi(printer.printerName()).c_str());
  return true;
}

void InstallMainWindowSeams() {
  SetMainFrameWindowSource([] { return MainFrameWindow; });
  SetMdiClientWindowSource([] { return MdiClientWindow; });
  SetMainWindowTitleSeam(SetMainWindowTitle);
  SetMainMenuCheckSeam(CheckMainMenuItem);
  SetRegionalSettingsSeam(RefreshRegionalSettings);
  SetDefaultPrinterSeam(QueryDefaultPrinter);
}
