#pragma once
// The commands that import a dBASE or delimited text file into the Address Book
// (10042) and export its entries to delimited text (10043), with their screens: the
// file, kind and options (168, 171), the field map (169) or columns (172), and the
// field value prompt (170) the import runs for a value it cannot take.

#include <cstdint>
#include <string>

#include "platform/ui/window_handle.h"

inline constexpr unsigned kImportCommand = 10042;
inline constexpr unsigned kExportCommand = 10043;

// The kImportExport command owner of the shell.
LRESULT RunImportExportCommand(HWND frame, UINT command, LPARAM lParam);

int RunImportFileDialog(HWND owner);
int RunImportMappingDialog(HWND owner);
int RunExportFileDialog(HWND owner);
int RunExportFieldsDialog(HWND owner);

// The field value prompt (screen 170) as the import runs it: 1 after OK with the
// corrected value in the request, 5 to skip the row, 6 to stop, 0 when cancelled.
struct ImportValueRequest;
int RunImportValuePrompt(ImportValueRequest& request);

// Installs the value prompt into the import writer.
void InstallImportExportDialogs();

// 0 when the name and kind were accepted and stored in the exchange state; the name
// may gain the kind's default extension. forReading: the import's rules (the file
// must exist), else the export's (an existing file is replaced only after asking).
int CheckExchangeFileName(HWND window, bool forReading, int nameField, int kindField);

// The two numbers of the last used saved definitions, import and export.
int& LastImportDefinition();
int& LastExportDefinition();
