#include "shell/seam_wiring.h"

#include "core/fields/field_seams.h"
#include "data/install_data_seams.h"
#include "folders/install_folder_seams.h"
#include "shell/main_window_seams.h"

void InstallProgramSeams() {
  InstallDataSeams();
  InstallMainWindowSeams();
  InstallFieldSeams();
  InstallFolderSeams();
}
