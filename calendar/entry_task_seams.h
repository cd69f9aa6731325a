#pragma once
// Gives the entry task list (tasks library) the calendar's appointment screen,
// the questions and writers of shared and repeating appointments, and the rule
// whose calendar the logged-in user may change. The shell calls this at start-up.

void InstallEntryTaskSeams();
