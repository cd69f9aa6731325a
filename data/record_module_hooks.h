#pragma once
// The hooks of the record modules of files 0, 2 to 8, 10, 11 and 15 to 27, put
// over the shared ones a fixed file starts with.

#include "data/record_modules.h"

// Replaces in `hooks` what the file's own record module does (nothing for files
// whose module is elsewhere).
void ApplyRecordModuleHooks(DataFileNumber file, RecordModuleHooks& hooks);
