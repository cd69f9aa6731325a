#pragma once
// Puts the record modules of the folder's data files into the table of hooks
// that SetDataDirectory hands to the descriptors, the first records of new files
// (standard documents, default factor records) behind their create hooks, and the
// application lock of entries behind the gets that ask for it. Runs before the
// first folder is made current.

#include "data/file_table.h"

void InstallRecordModules();

// Opens and closes every data file of a folder that has creation parameters, so
// that the missing ones are created with their first records. 0 or the first
// failure.
int CreateMissingDataFiles(FileTable& table);
