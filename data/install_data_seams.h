#pragma once
// What the data layer fills in for the core below it: the release of a data file's
// record locks that ShowMessageAndUnlock asks for.

void InstallDataSeams();
