#pragma once
// The hooks of every fixed data file, built in this one place: the shared ones a
// file starts with and what its own record module does instead.

#include "data/record_modules.h"

// The hooks of a fixed file (none for the calendar file and numbers beyond the
// fixed files).
RecordModuleHooks BuildRecordModuleHooks(DataFileNumber file);
