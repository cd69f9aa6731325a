#pragma once
// What the shell fills in for the libraries below it: the main frame's window and
// its MDI client, the main window's caption, the check marks of the main menus,
// the refresh after a change of the regional settings and the system's default
// printer.

void InstallMainWindowSeams();

struct DefaultPrinterInfo;
// The system's default printer as Qt knows it: false when there is none. Only the
// device name is known; the driver's fonts are not asked (hasDriver stays false).
bool QueryDefaultPrinter(DefaultPrinterInfo* info);
