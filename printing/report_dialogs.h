#pragma once
// The option screens of the detail report (187) and the notes report (189). Each
// fills the caller's options and answers non-zero for OK, 0 for Cancel or when the
// screen could not be made.

#include "printing/detail_report.h"
#include "printing/notes_report.h"

#include "platform/ui/dialog_runtime.h"

#include <functional>
#include <string>

inline constexpr int kDetailReportScreen = 187;
inline constexpr int kNotesReportScreen = 189;
inline constexpr int kReportOutputScreen = 36550;

// Runs a loaded screen with the common key hook and clears *screen afterwards.
// A screen that could not be made or run is reported and answers -1; otherwise
// the help context the screen pushed at its start is popped. The wait cursor ends.
INT_PTR RunReportScreen(PVSCREEN* screen);

// Asks where an RTF export goes (mode 2 or 3); false keeps the screen open. The
// program asks with a file dialog; a program without a user sets its own.
using ReportRtfPathChooser = std::function<bool(HWND owner, int mode, std::string* path)>;
ReportRtfPathChooser SetReportRtfPathChooser(ReportRtfPathChooser chooser);

// The output part alone: printer, preview or RTF, copies, draft, header.
int RunReportOutputDialog(HWND owner, ReportOutput* output);

// listKind decides whether alternate addresses and contacts are offered; the
// sections whose window the user may not open start off and stay disabled.
int RunDetailReportDialog(HWND owner, int listKind, ReportOutput* output, DetailReportSections* sections);
// The filter starts cleared; from and to start today. With "All dates" the range
// becomes every date.
int RunNotesReportDialog(HWND owner, ReportOutput* output, int* layout, bool* newPagePerEntry,
                         NotesReportFilter* filter);

// The print commands of a list window: the report's dialog, then the report of the
// list's marked entries (or all of them). 0 when cancelled, else the report's
// result.
int RunDetailReportCommand(HWND owner, HWND list, int listKind);
int RunNotesReportCommand(HWND owner, HWND list, int listKind);
