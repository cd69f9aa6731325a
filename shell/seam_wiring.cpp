#include "shell/seam_wiring.h"

#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/entry_refresh.h"
#include "core/fields/field_seams.h"
#include "data/install_data_seams.h"
#include "folders/install_folder_seams.h"
#include "framework/base_view_seams.h"
#include "framework/data_window_operations.h"
#include "shell/shell_seams.h"
#include "shell/main_window_seams.h"

void InstallProgramSeams() {
  InstallDataSeams();
  InstallMainWindowSeams();
  InstallFieldSeams();
  InstallFolderSeams();
  InstallFrameworkSeams();
  // The idle loop steps the following views' loaders, the running Address Book
  // search and the rows other windows marked as stale.
  Seams().stepListLoader = &StepFollowingViewLoader;
  Seams().stepCurrentSearch = &StepCurrentSearch;
  Seams().stepMarkedEntryRefresh = &StepMarkedEntryRefresh;
}
