#pragma once
// Command 10423: the company library window (oledocs/library/library_frame.h) as
// a child of the main frame, one at a time; and the closing of its documents
// before the main frame closes.

#include "platform/ui/window_handle.h"

// Opens the window, or brings the open one forward. 1.
int OpenCompanyLibrary(HWND mainFrame);
// Asks the open library's documents to close: false when the user cancelled
// (the library and the main window stay open). True without a library.
bool CloseCompanyLibraryDocuments();
// The command owner of 10423 and the main frame's closeLibraryDocuments.
void InstallCompanyLibrarySeams();
