#pragma once
// Start-up wiring of the entry operations into the Address Book list window: its
// insert event adds an entry through the entry editor, its edit event edits the
// current row's entry.

void InstallEntryEditorSeams();
bool IsEntryEditorEventHandlerInstalled();
