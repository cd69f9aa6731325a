#pragma once
// What the data layer fills in for the core below it: the release of a data file's
// record locks that ShowMessageAndUnlock asks for, and whether a folder is open for
// the main timer's tick.

void InstallDataSeams();
