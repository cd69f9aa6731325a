#pragma once
// A new folder's data files: every file that has creation parameters made, with
// the first records of the users, documents and factor files.

#include "data/file_table.h"

// Opens and closes every data file of the table's folder that has creation
// parameters, so that each missing one is created. 0 or the first failure.
int CreateMissingDataFiles(FileTable& table);
