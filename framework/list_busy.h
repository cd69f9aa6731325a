#pragma once
// The busy windows of long list work: sorting or reading a list in (the sort
// kind, "Sorting the list." with a count of the entries so far) and searching or
// deleting records row by row (the found kind, "Searching." with a count of what
// was found). Both have Cancel, disable the main frame and are ended with EndBusy.
//
// The caller holds the list being worked on as the current item list and passes
// its window to StepBusy or PollBusy. While those handle the waiting messages, a
// message for that window (a repaint, a scroll) first stores the rows the work
// holds so far into the window: its own copy still names rows the work may have
// deleted. Ending the window leaves the list to the caller, which stores it when
// its work is done (the list may no longer be the current one by then).

#include "platform/ui/window_handle.h"

int BeginSortBusy(HWND owner);
int BeginFoundBusy(HWND owner);
// Kind 5, "Please wait." on its lines, for work that rewrites rows in place.
int BeginRefreshBusy(HWND owner);
