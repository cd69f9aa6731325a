#pragma once

// Fills the seams of lower libraries that the folders library serves: the owners
// list of the dialog fields' "@WQOWNERS" lookup. Called once at start-up.
void InstallFolderSeams();
