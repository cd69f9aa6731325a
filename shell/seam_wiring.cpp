#include "shell/seam_wiring.h"

#include "data/install_data_seams.h"
#include "shell/main_window_seams.h"

void InstallProgramSeams() {
  InstallDataSeams();
  InstallMainWindowSeams();
}
