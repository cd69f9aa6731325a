#pragma once
// Saved searches of folders of the older generations, stored as the all-fields
// search keeps its own (installed at start-up into the folder conversion).

#include "folders/folder_conversion.h"

// Stores the search under its old name, owned by its old owner; criteria whose
// field no longer exists are left out (file 10 is opened here). 0, or -1 when the search could not be
// stored (file 11 full or unreadable).
int StoreConvertedSearch(const ConvertedSearch& search);
