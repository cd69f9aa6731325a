#pragma once

// Fills the seams of lower libraries that the folders library serves: the owners
// list of the dialog fields' "@WQOWNERS" lookup, and the logged-in user's rights
// words for the window framework. Called once at start-up.
void InstallFolderSeams();
