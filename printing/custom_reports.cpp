/*
 * Exports Address Book entries to a new CSV file and starts the configured report tool on it.
 * RunCustomReportCommand asks the questions in turn (tool, new or existing report, print scope)
 * and passes the gathered options to RunCustomReport, which exports first and starts the tool only
 * if the export succeeded. The column list from BuildCsvColumnList drives both the header and each
 * row, so names and values stay in step. Two replaceable functions, starter and fileChooser, stand
 * in front of the real process start and file dialog, and the Address Book's shared EntryBuffer is
 * borrowed and restored for each exported row.
 */
#include "printing/custom_reports.h"

#include "addressbook/windows/field_value_rows.h"
#include "addressbook/windows/note_rows.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/item_list.h"
#include "framework/window_operations.h"
#include "core/help_context.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "printing/mailing_address.h"
#include "printing/list_print.h"
#include "printing/list_print_dialogs.h"
#include "printing/report_dialogs.h"
#include "printing/report_settings.h"

#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

constexpr int kFirstBuiltInText = 299;
constexpr int kBuiltInCount = 25;
// Fields numbered from here up are offered to the master user alone; see BuildCsvColumnList.
constexpr uint16_t kFirstReservedField = 59900;
constexpr uint16_t kOpportunityFieldBit = 0x8000;
constexpr const char* kSettingsKey = "Custom Reports";

// Message texts.
constexpr int kTextNoReportTool = 36580;
constexpr int kTextReportToolMissing = 36581;
constexpr int kTextChooseReportTool = 36582;
constexpr int kTextExportTitle = 36583;
constexpr int kTextExportProgress = 36584;
constexpr int kTextExportWriteFailed = 36585;
constexpr int kTextDiskFull = 36586;
constexpr int kTextToolNotStarted = 36587;
constexpr int kTextNothingExported = 36588;
constexpr int kReportFilesFilter = 36564;

// While this is empty, StartProgram uses QProcess; once set, it takes every start instead.
ReportProgramStarter starter;
CustomReportFileChooser fileChooser;

// The name is checked as a file path, so a bare command name is not looked up in PATH. The empty
// test matters because an unset setting reads as no program.
bool ReportToolRuns(const std::string& program) {
  const QFileInfo info(QString::fromLocal8Bit(program.c_str()));
  return !program.empty() && info.isFile() && info.isExecutable();
}

// An installed chooser is asked before the unattended check, so it can answer even when no one is
// at the screen. Otherwise an unattended run gets an empty name, which callers treat as cancelled.
std::string ChooseCustomReportFile(HWND owner, int purpose) {
  if (fileChooser) return fileChooser(owner, purpose);
  if (BoxesUnattended()) return {};
  const QString chosen =
      purpose == kChooseReportTool
          ? QFileDialog::getOpenFileName(owner.widget(), AnsiToQString(GetText(kTextChooseReportTool)))
          : QFileDialog::getOpenFileName(owner.widget(), QString(), QString(),
                                         AnsiToQString(GetText(kReportFilesFilter)));
  return chosen.toLocal8Bit().toStdString();
}

std::string Text(const char* field, size_t width) { return FieldText(field, width); }

std::string PhoneExtension(const EntryPhone& phone) { return Text(phone.extension, sizeof phone.extension); }

// The index is the distance from text 299, so the order of the cases must match the order of those
// texts. An index outside 0 to 24 gives an empty string.
std::string BuiltInValue(const EntryRecord& e, int index) {
  const EntryKey key = e.key;
  switch (index) {
    case 0: return Text(e.MrMs, sizeof e.MrMs);
    case 1: return Text(e.First_Name, sizeof e.First_Name);
    case 2: return Text(e.middleInitial, sizeof e.middleInitial);
    case 3: return Text(e.Last_Name, sizeof e.Last_Name);
    case 4: return Text(e.Position, sizeof e.Position);
    case 5: return Text(e.salutation, sizeof e.salutation);
    case 6: return Text(e.Company, sizeof e.Company);
    case 7: return Text(e.address1, sizeof e.address1);
    case 8: return Text(e.address2, sizeof e.address2);
    case 9: return Text(e.address3, sizeof e.address3);
    case 10: return Text(e.address4, sizeof e.address4);
    case 11: return Text(e.city, sizeof e.city);
    case 12: return Text(e.state, sizeof e.state);
    case 13: return Text(e.postalCode, sizeof e.postalCode);
    case 14: return Text(e.country, sizeof e.country);
    // Numbers and extensions alternate: index 19 is the number of phones[2], since (19 - 15) / 2 =
    // 2, and index 20 is the extension of the same phone, since (20 - 16) / 2 = 2.
    case 15: case 17: case 19: case 21:
      return Text(e.phones[(index - 15) / 2].number, sizeof e.phones[0].number);
    case 16: case 18: case 20: case 22:
      return PhoneExtension(e.phones[(index - 16) / 2]);
    case 23: return Text(key.IDentification, sizeof key.IDentification);
    case 24: return e.privateFlag ? "1" : "0";
    default: return {};
  }
}

// Accepts 12, -5 and 3.50, but not +5, 1,000, .5 or 1e3; CsvValue quotes those as text, so a comma
// in them cannot split the column.
bool IsPlainNumber(const std::string& value) {
  static const QRegularExpression number("^-?[0-9]+(\\.[0-9]+)?$");
  return number.match(QString::fromLatin1(value.data(), static_cast<int>(value.size()))).hasMatch();
}

}  // namespace

// The first text that collates equal to the name wins, and *value is left alone when none does.
// The value comes straight from the record, without the merging that EntryCsvValues does, so the
// two can differ for the same field.
bool EntryFieldByName(const EntryRecord& entry, const std::string& name, std::string* value) {
  for (int i = 0; i < kBuiltInCount; ++i)
    if (CollateCompare(GetText(kFirstBuiltInText + i), name.c_str()) == 0) {
      *value = BuiltInValue(entry, i);
      return true;
    }
  return false;
}

std::vector<CsvColumn> BuildCsvColumnList() {
  std::vector<CsvColumn> columns;
  for (int i = 0; i < kBuiltInCount; ++i) columns.push_back({GetText(kFirstBuiltInText + i), false, i, 0});
  const bool master = std::strncmp(CurrentUserId, MasterUserName, kUserNameSize) == 0;
  const bool userFields = HasWindowRight(kCategoriesRightsWord) && HasWindowRight(kDefinitionsRightsWord);
  for (const DefinitionRecord& d : VisibleFieldDefinitions()) {
    const bool reserved = d.fieldNumber >= kFirstReservedField;
    // Reserved fields depend only on being the master user; the rest need both rights and a clear
    // opportunity bit. Field 59900 is therefore hidden from an ordinary user with full rights,
    // while 59899 is shown if its bit is clear.
    const bool offered = reserved ? master : userFields && !(d.appliesTo & kOpportunityFieldBit);
    // The shift leaves 2 for formats 512 to 767, which mark a number column. A builtIn of -1 sends
    // EntryCsvValues to the field number instead.
    if (offered) columns.push_back({Text(d.name, sizeof d.name), (d.valueFormat >> 8) == 2, -1, d.fieldNumber});
  }
  return columns;
}

std::string CsvValue(const std::string& value, bool number) {
  if (value.empty()) return {};
  // This comes before the apostrophe rule, so -5 in a number column stays a bare -5, while in a
  // text column it becomes "'-5".
  if (number && IsPlainNumber(value)) return value;
  std::string out = "\"";
  // A spreadsheet opening the file would run such a value as a formula.
  if (value[0] == '=' || value[0] == '+' || value[0] == '-' || value[0] == '@') out += '\'';
  for (char c : value) {
    // An inner quote is doubled, so =A "x" is written as "'=A ""x""".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string CsvLine(const std::vector<std::string>& values, const std::vector<CsvColumn>& columns, bool header) {
  std::string line;
  // An empty value still gets its comma, which keeps later values under their headings: a, nothing
  // and 5 give "a",,5 when the last column is numeric. A value beyond the end of columns is
  // treated as text.
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) line += ',';
    // Names are always quoted, also those of number columns.
    line += header ? CsvValue(values[i], false) : CsvValue(values[i], i < columns.size() && columns[i].number);
  }
  return line + "\r\n";
}

std::vector<std::string> EntryCsvValues(const EntryRecord& entry, const std::vector<CsvColumn>& columns) {
  std::vector<std::string> values(columns.size());
  const EntryKey key = entry.key;
  // The built-in columns hold what the merge fields of their names give: the
  // address where the entry takes it from, no last name for a company, the owner
  // mode as its text.
  EntryRecord merged;
  {
    // LoadMailingRecord is given no entry and works from the shared EntryBuffer, so the entry is
    // put there for the call. Restoring it afterwards keeps whatever record the rest of the
    // program had loaded.
    const EntryRecord saved = EntryBuffer;
    EntryBuffer = entry;
    std::string companyName;
    bool otherRead = false;
    LoadMailingRecord(&merged, &companyName, &otherRead);
    EntryBuffer = saved;
  }
  // Read once per entry and then searched for each column, so the file is not read again for every
  // user-defined field.
  const std::vector<EntryFieldValue> fieldValues =
      ReadEntryFieldValues(Text(key.IDentification, sizeof key.IDentification), key.Contact_Number, false);
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].builtIn >= 0) {
      // The column's index leads back to its text number, 0 to 299 and 24 to 323, and the merge
      // field code is taken from that.
      values[i] = GetFieldText(merged, MergeFieldCode(kFirstBuiltInText + columns[i].builtIn));
      continue;
    }
    // A field of several values lists them all.
    for (const EntryFieldValue& value : fieldValues)
      if (value.field == columns[i].field && !value.text.empty())
        values[i] += (values[i].empty() ? "" : "; ") + value.text;
  }
  return values;
}

// The folder name carries the user's id, so users sharing the fallback temporary path do not
// collide. An empty result stops ExportEntriesToCsv before it opens any data file.
std::string PrivateTemporaryFolder() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (base.isEmpty()) base = QDir::tempPath();
  const QString folder = base + "/corvantix-" + QString::number(getuid());
  QDir dir(folder);
  // An existing folder is accepted here and has to pass the owner and link checks below like a new
  // one.
  if (!dir.exists() && !QDir().mkpath(folder)) return {};
  const QFileInfo info(folder);
  // A folder someone else made, or one others may enter, is not private.
  if (info.isSymLink() || info.ownerId() != getuid()) return {};
  // This also narrows a folder left from an earlier run with wider permissions; if that fails, no
  // folder is returned.
  if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
    return {};
  return folder.toStdString();
}

// The entry, definition and field value files are opened in that order and closed in reverse, each
// only if its own open succeeded. Failures inside only clear ok, so control still reaches the
// closing calls; *path is set on success alone.
bool ExportEntriesToCsv(const std::vector<ReportEntry>& entries, std::string* path, bool showProgress,
                        CsvExportOutcome* outcome) {
  // Gives callers who pass no outcome a place to write to, so the code below needs no null tests.
  CsvExportOutcome ignored;
  if (!outcome) outcome = &ignored;
  *outcome = {};
  if (entries.empty()) return false;
  const std::string folder = PrivateTemporaryFolder();
  if (folder.empty()) return false;
  if (OpenReportFile(kEntryFile, 0) != 0) return false;
  bool ok = false;
  QTemporaryFile file(QString::fromStdString(folder) + "/crvrpt-XXXXXX.csv");
  // While this is on, every return that fails deletes the partial file as the object goes out of
  // scope.
  file.setAutoRemove(true);
  // A write that fails, or writes less, ends the export with the reason.
  auto write = [&](const std::string& bytes) {
    const qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (written == static_cast<qint64>(bytes.size())) return true;
    outcome->writeError = written < 0 ? QStringToAnsi(file.errorString()) : std::string(GetText(kTextDiskFull));
    return false;
  };
  const bool files = OpenReportFile(kDefinitionFile, 0) == 0;
  if (files && OpenReportFile(kFieldValueFile, 0) == 0) {
    const std::vector<CsvColumn> columns = BuildCsvColumnList();
    std::vector<std::string> names;
    for (const CsvColumn& c : columns) names.push_back(c.name);
    // Created new: open() makes a file of a name no one else holds.
    ok = file.open();
    if (!ok) outcome->writeError = QStringToAnsi(file.errorString());
    ok = ok && write(CsvLine(names, columns, true));
    const bool progress = ok && showProgress;
    if (progress) {
      BeginProgressWithTitle(HWND(), true, static_cast<uint32_t>(entries.size()), kTextExportTitle);
      SetProgressText(GetText(kTextExportProgress));
    }
    for (size_t i = 0; ok && i < entries.size(); ++i) {
      // The step is reported before the entry is read, with i + 1, so the first entry shows as 1.
      // Cancelling sets its own flag and leaves writeError empty, which lets RunCustomReport tell
      // the two apart.
      if (progress && StepProgress(static_cast<uint32_t>(i + 1))) {
        outcome->cancelled = true;
        ok = false;
        break;
      }
      EntryRecord entry;
      // An entry that cannot be read is left out and the export goes on with the next.
      if (ReadReportEntry(entries[i].id, entries[i].contact, &entry) != 0) continue;
      ok = write(CsvLine(EntryCsvValues(entry, columns), columns, false));
    }
    // Writes are buffered, so a full disk may show up only here; without this check a cut-off file
    // could be reported as complete.
    if (ok && !file.flush()) {
      outcome->writeError = QStringToAnsi(file.errorString());
      ok = false;
    }
    if (progress) EndProgress(HWND(), true);
    CloseDataFile(kFieldValueFile, MainFileTable());
  }
  if (files) CloseDataFile(kDefinitionFile, MainFileTable());
  CloseDataFile(kEntryFile, MainFileTable());
  if (!ok) return false;
  // From here the file outlives this function, because the tool opens it after the return. It must
  // not happen earlier, or a failed export would leave its file behind.
  file.setAutoRemove(false);
  *path = file.fileName().toStdString();
  return true;
}

ReportToolSettings ReadReportToolSettings() {
  return {ReadUserSettingText(kSettingsKey, "Program"), ReadUserSettingText(kSettingsKey, "NewReportMacro")};
}

bool WriteReportToolSettings(const ReportToolSettings& settings) {
  // If Program cannot be written, NewReportMacro is not tried.
  return WriteUserSettingText(kSettingsKey, "Program", settings.program) &&
         WriteUserSettingText(kSettingsKey, "NewReportMacro", settings.newReportMacro);
}

ReportProgramStarter SetReportProgramStarter(ReportProgramStarter next) {
  // After the swap, next holds the former starter, which the caller can keep and set again later.
  std::swap(starter, next);
  return next;
}

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  if (starter) return starter(program, arguments);
  QStringList list;
  for (const std::string& a : arguments) list << QString::fromLocal8Bit(a.c_str());
  // The tool runs detached and may outlive this program; true says only that it was started, not
  // that it read the file.
  return QProcess::startDetached(QString::fromLocal8Bit(program.c_str()), list);
}

int RunCustomReport(const CustomReportOptions& options, std::string* exportPath, std::string* writeError) {
  // The settings are read afresh, so a tool has to be stored, as LocateReportTool does, before
  // this is called.
  const ReportToolSettings settings = ReadReportToolSettings();
  if (!ReportToolRuns(settings.program)) return kCustomReportNoTool;
  if (!options.newReport && options.reportFile.empty()) return kCustomReportNoExport;
  std::string path;
  CsvExportOutcome outcome;
  // The tool and report file are checked before this, so a missing one costs no export. On
  // failure, cancelling is reported ahead of a write error, and what remains is
  // kCustomReportNoExport.
  if (!ExportEntriesToCsv(options.entries, &path, options.showProgress, &outcome)) {
    if (writeError) *writeError = outcome.writeError;
    return outcome.cancelled               ? kCustomReportCancelled
           : !outcome.writeError.empty()   ? kCustomReportWriteFailed
                                           : kCustomReportNoExport;
  }
  if (exportPath) *exportPath = path;
  std::vector<std::string> arguments;
  // The export path is always the last argument. An existing report gives its file and the path, a
  // new one gives the macro and the path, or the path alone when no macro is set.
  if (!options.newReport) arguments.push_back(options.reportFile);
  else if (!settings.newReportMacro.empty()) arguments.push_back(settings.newReportMacro);
  arguments.push_back(path);
  return StartProgram(settings.program, arguments) ? kCustomReportStarted : kCustomReportNotStarted;
}

CustomReportFileChooser SetCustomReportFileChooser(CustomReportFileChooser next) {
  std::swap(fileChooser, next);
  return next;
}

bool LocateReportTool(HWND owner, ReportToolSettings* settings) {
  *settings = ReadReportToolSettings();
  if (ReportToolRuns(settings->program)) return true;
  if (settings->program.empty()) ShowInfoMessage(kTextNoReportTool);
  else ShowInfoMessage(kTextReportToolMissing, settings->program.c_str());
  const std::string chosen = ChooseCustomReportFile(owner, kChooseReportTool);
  if (chosen.empty()) return false;
  // The chosen file must pass the same test as the stored one before it is kept, so a wrong choice
  // does not replace the setting.
  if (!ReportToolRuns(chosen)) {
    ShowInfoMessage(kTextReportToolMissing, chosen.c_str());
    return false;
  }
  settings->program = chosen;
  WriteReportToolSettings(*settings);
  return true;
}

namespace {

constexpr int kCustomReportScreen = 472;
constexpr int kNewReportRadio = 1311, kExistingReportRadio = 1312;
constexpr uint16_t kCustomReportHelpContext = 51379;

PVSCREEN customScreen = 0;
// Carries the answer from CustomScreenProc to RunCustomReportCommand, which reads it once the
// screen has closed.
bool chosenNew = true;

LRESULT CustomScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    PushHelpContext(kCustomReportHelpContext);
    CheckDlgButton(window, kNewReportRadio, 1);
  } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
    // The button is read before PvEndScreen, while the screen still exists. Returning 0 keeps this
    // click from the default procedure, which handles everything else, including Cancel.
    chosenNew = !IsDlgButtonChecked(window, kExistingReportRadio);
    PvEndScreen(customScreen, IDOK);
    return 0;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

// Each question may end the command with 0, and nothing is exported until all of them are
// answered.
int RunCustomReportCommand(HWND owner, HWND list) {
  ReportToolSettings tool;
  if (!LocateReportTool(owner, &tool)) return 0;
  customScreen = PvLoadScreen(nullptr, kCustomReportScreen, owner, &CustomScreenProc);
  if (RunReportScreen(&customScreen) != IDOK) return 0;
  CustomReportOptions options;
  options.newReport = chosenNew;
  if (!chosenNew) {
    options.reportFile = ChooseCustomReportFile(owner, kChooseReport);
    if (options.reportFile.empty()) return 0;
  }
  if (!AskPrintScope(owner, list)) return 0;
  for (const ItemNode* row : ListRowsToPrint(list, true)) options.entries.push_back(ReportEntryOfRow(*row));
  options.showProgress = true;
  std::string writeError;
  switch (RunCustomReport(options, nullptr, &writeError)) {
    case kCustomReportStarted: return 1;
    case kCustomReportNoExport: ShowInfoMessage(kTextNothingExported); break;
    case kCustomReportWriteFailed: ShowInfoMessage(kTextExportWriteFailed, writeError.c_str()); break;
    case kCustomReportNotStarted: ShowInfoMessage(kTextToolNotStarted, tool.program.c_str()); break;
    // A cancelled export lands here without a message, since the user ended it.
    default: break;
  }
  return 0;
}
