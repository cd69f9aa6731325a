#pragma once
// Dates, times and dialogs in a test as the running program has them.

#include <cstdlib>
#include <ctime>

#include "core/date_time.h"
#include "core/fields/date_text.h"
#include "core/text_store.h"
#include "platform/ui/dialog_builder.h"

// Frees the month names a test of another folder loaded (they would make every
// date of a screen's fields invalid), builds dialogs from the program's module,
// reads times with the program's parser and keeps the clock in UTC. Returns the
// dialog module in use before, for the test to put back.
inline const ResourceModule* UseProgramDatesAndDialogs() {
  FreeDateNames();
  const ResourceModule* previous = SetDialogResourceModule(GetResourceModule());
  SetTimeTextParser(&ParseTimeText);
  setenv("TZ", "UTC", 1);
  tzset();
  return previous;
}
