#include "shell/shell_extras.h"

#include "shell/mdi_background.h"
#include "shell/shell_seams.h"
#include "shell/tip_of_the_day.h"

void InstallShellExtras() {
  InstallTipOfTheDay();
  // The workspace background is kept with the bars as the frame closes.
  auto saveBars = Seams().saveBars;
  Seams().saveBars = [saveBars](CMainFrame& frame) {
    if (saveBars) saveBars(frame);
    if (MdiBackground* background = FrameBackground()) background->SaveBackgroundSettings();
  };
}
