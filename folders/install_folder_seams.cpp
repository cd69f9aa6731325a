#include "folders/install_folder_seams.h"

#include "core/fields/field_seams.h"
#include "folders/access.h"

namespace {

// The owners lookup lists every user and group, as the owner choosers do.
void FillOwnersLookup(HWND combo) { FillUserGroupCombo(combo, 0, true, 1, nullptr, false); }

}  // namespace

void InstallFolderSeams() { SetUserGroupComboSeam(&FillOwnersLookup); }
