#include "shell/shell_extras.h"

#include "shell/frame_popups.h"
#include "shell/mdi_background.h"
#include "shell/shell_seams.h"
#include "shell/tip_of_the_day.h"

#include <QCursor>

void InstallShellExtras() {
  InstallTipOfTheDay();
  // A right click on a tool bar drops the tool-bar menu where it was made.
  Seams().showBarContextMenu = [](CMainFrame& frame, QWidget*) { ShowToolbarMenu(frame, QCursor::pos()); };
  // The workspace background is kept with the bars as the frame closes.
  auto saveBars = Seams().saveBars;
  Seams().saveBars = [saveBars](CMainFrame& frame) {
    if (saveBars) saveBars(frame);
    if (MdiBackground* background = FrameBackground()) background->SaveBackgroundSettings();
  };
}
