#pragma once
// Custom reports through an outside report tool: the chosen Address Book entries
// are exported with every column the user may see to a comma-separated file, and
// the configured tool is started on it, for a new report or an existing one.
//
// The file is made new in the user's own temporary folder (never a fixed name in
// a shared one, where another user could plant or read it). Values are quoted with
// quotes doubled and line ends kept; a value that would start a spreadsheet formula
// ("=", "+", "-", "@") gets an apostrophe in front. The tool runs only as the
// program the settings name, with an argument list and no shell; an export that
// failed starts nothing.

#include "printing/report_entries.h"

#include <functional>
#include <string>
#include <vector>

struct CsvColumn {
  std::string name;
  bool number = false;  // written without quotes when the value is a plain number
  int builtIn = -1;     // 0..24: the entry's own fields in text order 299..323
  uint16_t field = 0;   // a user-defined field otherwise
};

// Texts 299 to 323, then the user-defined fields the user may see. The definition
// file must be open.
std::vector<CsvColumn> BuildCsvColumnList();
// One value as it goes into the file: nothing for an empty value.
std::string CsvValue(const std::string& value, bool number);
// The header or a row, ended by CR LF.
std::string CsvLine(const std::vector<std::string>& values, const std::vector<CsvColumn>& columns, bool header);
// The entry's value of each column.
std::vector<std::string> EntryCsvValues(const EntryRecord& entry, const std::vector<CsvColumn>& columns);

// The entry's text of a built-in field named as texts 299 to 323 name them; false
// for any other name.
bool EntryFieldByName(const EntryRecord& entry, const std::string& name, std::string* value);

// The user's private temporary folder (made, readable only by the user); empty
// when it cannot be made safely.
std::string PrivateTemporaryFolder();
// How an export ended when it wrote nothing usable: cancelled in the progress
// window, or a write of the file failed (why, in the system's words).
struct CsvExportOutcome {
  bool cancelled = false;
  std::string writeError;
};
// Exports the entries to a new file of that folder; true with its path, false
// (and no file left) when nothing could be exported. With showProgress a progress
// window with Cancel counts the entries written.
bool ExportEntriesToCsv(const std::vector<ReportEntry>& entries, std::string* path, bool showProgress = false,
                        CsvExportOutcome* outcome = nullptr);

// Where the report tool is: per-user settings "Custom Reports", values "Program"
// (the tool's program file) and "NewReportMacro" (what the tool runs for a new
// report; none: the tool alone).
struct ReportToolSettings {
  std::string program;
  std::string newReportMacro;
};
ReportToolSettings ReadReportToolSettings();
bool WriteReportToolSettings(const ReportToolSettings& settings);

// Starts a program with its arguments, never through a shell. The program's is
// QProcess; tests put their own.
using ReportProgramStarter = std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;
ReportProgramStarter SetReportProgramStarter(ReportProgramStarter starter);
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments);

struct CustomReportOptions {
  bool newReport = true;
  std::string reportFile;  // for an existing report
  std::vector<ReportEntry> entries;
  bool showProgress = false;
};

enum CustomReportResult {
  kCustomReportStarted = 0,
  kCustomReportNoTool = 1,       // no program configured, or it is missing
  kCustomReportNoExport = 2,     // nothing exported: the tool is not started
  kCustomReportNotStarted = 3,   // the program would not start
  kCustomReportCancelled = 4,    // cancelled while the entries were written
  kCustomReportWriteFailed = 5,  // the export file could not be written
};
// Exports, then starts the tool: new report with its macro and the file, existing
// report with the report file and the export file. *writeError says why a write
// failed.
int RunCustomReport(const CustomReportOptions& options, std::string* exportPath = nullptr,
                    std::string* writeError = nullptr);

// Asks for a file: the report tool's program (purpose kChooseReportTool) or an
// existing report (kChooseReport); empty when none was chosen. The program asks
// with a file dialog, never while no one could answer; tests set their own.
enum CustomReportFilePurpose { kChooseReportTool = 0, kChooseReport = 1 };
using CustomReportFileChooser = std::function<std::string(HWND owner, int purpose)>;
CustomReportFileChooser SetCustomReportFileChooser(CustomReportFileChooser chooser);

// The tool the settings name; when they name none, or a program that is not there,
// the user is told and may choose it (kept in the settings). False: no tool.
bool LocateReportTool(HWND owner, ReportToolSettings* settings);

// The menu command: the tool (LocateReportTool), new or existing report (screen
// 472; an existing one is chosen in a file dialog), the print scope, then
// RunCustomReport on the list's marked entries, the current one or all, with a
// progress window; failures are reported. 0 when cancelled or failed.
int RunCustomReportCommand(HWND owner, HWND list);
