/*
 * Runs the three modal screens that ask how a report is to be put out, and the two commands that
 * go on from a screen to the report itself. A Run function puts the caller's pointers into
 * file-level state, loads the screen and hands it to RunReportScreen; the screen procedure fills
 * the controls on WM_INITDIALOG and on OK writes the answers through those pointers before it ends
 * the screen with 1. PutOutput, UpdateOutputControls and TakeOutput serve the output part in all
 * three. That state exists once per kind of screen, so the same kind cannot be open twice at a
 * time.
 */
#include "printing/report_dialogs.h"

#include "core/date_time.h"
#include "core/fields/date_fields.h"
#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "framework/framework_seams.h"
#include "framework/window_operations.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

#include <QFileDialog>

#include <algorithm>
#include <cstring>

namespace {

// The output part both screens share.
constexpr int kCopiesField = 141;
constexpr int kDraftBox = 142;
constexpr int kNoHeaderBox = 143;
// Entry i belongs to entry i of kOutputModes, so both arrays must keep the same order, and the
// loops over them count to 4.
constexpr int kOutputButtons[] = {144, 145, 146, 147};
// Printer, preview, RTF file, RTF by mail.
constexpr int kOutputModes[] = {kPrintToPrinter, kPrintPreview, kPrintToRtfFile, kPrintRtfByMail};

constexpr uint16_t kDetailHelpContext = 51262;
constexpr uint16_t kNotesHelpContext = 51264;
constexpr uint16_t kOutputHelpContext = 51265;

// Detail report controls.
constexpr int kAlternatesBox = 102, kAppointmentsBox = 103, kTasksBox = 104, kFieldValuesBox = 105,
              kContactsBox = 106, kDocumentsBox = 107, kNotesBox = 108, kAllNotesRadio = 109,
              kRecentNoteRadio = 110, kNewPageBox = 115;
// Notes report controls.
constexpr int kFirstTypeRadio = 102;  // 102 all, 103..107 types 1 to 5
constexpr int kFromLabel = 109, kFromField = 110, kToLabel = 111, kToField = 112, kTextField = 114;
constexpr int kFullLayoutRadio = 116, kCompactLayoutRadio = 117, kStatisticsBox = 118, kNotesNewPageBox = 124,
              kAllDatesBox = 132;


// Takes the place of the file dialog while it is set.
ReportRtfPathChooser rtfChooser;

// Only a chooser learns the mode; the Qt dialog is the same for a file and for mail. An empty name
// from it means cancelled, and path is then left alone.
bool AskRtfPath(HWND owner, int mode, std::string* path) {
  if (rtfChooser) return rtfChooser(owner, mode, path);
  const QString chosen = QFileDialog::getSaveFileName(owner.widget(), QString(), QString(), "RTF (*.rtf)");
  if (chosen.isEmpty()) return false;
  *path = chosen.toLocal8Bit().toStdString();
  return true;
}


void Enable(HWND window, int id, bool on) { EnableWindow(GetDlgItem(window, id), on); }

void PutOutput(HWND window, const ReportOutput& output) {
  for (int i = 0; i < 4; ++i) CheckDlgButton(window, kOutputButtons[i], output.mode == kOutputModes[i]);
  // A mode outside the table would leave no button checked, so the printer is taken, the same
  // fallback TakeOutput starts from.
  if (std::none_of(std::begin(kOutputModes), std::end(kOutputModes), [&](int m) { return m == output.mode; }))
    CheckDlgButton(window, kOutputButtons[0], 1);
  // A count of 0 or less is shown as 1.
  SetDlgItemInt(window, kCopiesField, std::max(1, output.copies));
  CheckDlgButton(window, kDraftBox, output.draft);
  CheckDlgButton(window, kNoHeaderBox, output.noHeader);
}

// Copies only reach the printer: the other outputs make one document.
void UpdateOutputControls(HWND window) {
  // Goes by the buttons as they stand, so it has to run after PutOutput and again after each click
  // on one of them. Draft stays open for printer and preview and is greyed for the two RTF
  // outputs.
  const bool printer = IsDlgButtonChecked(window, kOutputButtons[0]) != 0;
  const bool paper = printer || IsDlgButtonChecked(window, kOutputButtons[1]) != 0;
  Enable(window, 140, printer);
  Enable(window, kCopiesField, printer);
  Enable(window, kDraftBox, paper);
}

// False when the RTF question was cancelled: the screen stays.
bool TakeOutput(HWND window, ReportOutput* output) {
  int mode = kPrintToPrinter;
  for (int i = 0; i < 4; ++i)
    if (IsDlgButtonChecked(window, kOutputButtons[i])) mode = kOutputModes[i];
  std::string path;
  // Asked before anything is written to output, so a cancelled question leaves the caller's values
  // as they were.
  if ((mode == kPrintToRtfFile || mode == kPrintRtfByMail) && !AskRtfPath(window, mode, &path)) return false;
  output->mode = mode;
  // Empty for printer and preview, which clears a path left from an earlier run.
  output->rtfPath = path;
  bool ok = false;
  const int copies = GetDlgItemInt(window, kCopiesField, &ok);
  // Text that is no number, 0 and negative counts all become 1, so output never holds fewer than
  // one copy.
  output->copies = ok && copies > 0 ? copies : 1;
  output->draft = IsDlgButtonChecked(window, kDraftBox) != 0;
  output->noHeader = IsDlgButtonChecked(window, kNoHeaderBox) != 0;
  return true;
}

bool IsOutputButton(int id) { return std::find(std::begin(kOutputButtons), std::end(kOutputButtons), id) != std::end(kOutputButtons); }

// What DetailScreenProc works on, as its parameters carry none of it. The pointers belong to the
// caller and must stay valid until the modal run ends.
struct DetailScreen {
  PVSCREEN screen = 0;
  int listKind = 0;
  ReportOutput* output = nullptr;
  DetailReportSections* sections = nullptr;
} detail;

// Only greys the two radios; their choice is kept, so mostRecentNoteOnly can be true while notes
// is false.
void UpdateNotesMode(HWND window) {
  const bool notes = IsDlgButtonChecked(window, kNotesBox) != 0;
  Enable(window, kAllNotesRadio, notes);
  Enable(window, kRecentNoteRadio, notes);
}

// The rights and the list kind decide which sections start checked; OK gathers the answers and
// ends the screen. Everything else, Cancel included, passes on to PvDefDialogProc.
LRESULT DetailScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    PushHelpContext(kDetailHelpContext);
    SetCursor(nullptr);
    // A report from the contacts list offers neither contacts nor alternate addresses, whatever
    // the user's rights are.
    const bool withContacts = detail.listKind != kReportFromContacts;
    const bool alternates = withContacts && HasWindowRight(kFifthRightsWord);
    const bool values = HasWindowRight(kCategoriesRightsWord);
    const bool documents = HasWindowRight(kDocumentsRightsWord);
    const bool notes = HasWindowRight(kNotesRightsWord);
    CheckDlgButton(window, kAlternatesBox, alternates);
    CheckDlgButton(window, kAppointmentsBox, 1);
    CheckDlgButton(window, kTasksBox, 1);
    CheckDlgButton(window, kFieldValuesBox, values);
    CheckDlgButton(window, kContactsBox, withContacts);
    CheckDlgButton(window, kDocumentsBox, documents);
    CheckDlgButton(window, kNotesBox, notes);
    CheckDlgButton(window, kAllNotesRadio, 1);
    CheckDlgButton(window, kNewPageBox, 0);
    PVSCREEN screen = PvGetScreen(window);
    // Appointments and tasks are missing from the list because no right is asked for them here, so
    // their boxes stay open.
    const std::pair<int, bool> offered[] = {{kAlternatesBox, alternates},
                                            {kContactsBox, withContacts},
                                            {kFieldValuesBox, values},
                                            {kDocumentsBox, documents},
                                            {kNotesBox, notes}};
    for (const auto& [id, on] : offered)
      if (!on) {
        PvDisableField(screen, id);
        PvProtectField(screen, id);
      }
    PutOutput(window, *detail.output);
    UpdateOutputControls(window);
    UpdateNotesMode(window);
  } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = LOWORD(wParam);
    if (id == kNotesBox) UpdateNotesMode(window);
    if (IsOutputButton(id)) UpdateOutputControls(window);
    if (id == IDOK) {
      // The sections are written only after this succeeds, so a cancelled RTF question leaves them
      // unchanged and the screen open.
      if (!TakeOutput(window, detail.output)) return 0;
      DetailReportSections& s = *detail.sections;
      s.listKind = detail.listKind;
      const bool withContacts = detail.listKind != kReportFromContacts;
      s.alternateAddresses = withContacts && IsDlgButtonChecked(window, kAlternatesBox);
      s.appointments = IsDlgButtonChecked(window, kAppointmentsBox);
      s.tasks = IsDlgButtonChecked(window, kTasksBox);
      s.fieldValues = IsDlgButtonChecked(window, kFieldValuesBox);
      s.contacts = withContacts && IsDlgButtonChecked(window, kContactsBox);
      s.documents = IsDlgButtonChecked(window, kDocumentsBox);
      s.notes = IsDlgButtonChecked(window, kNotesBox);
      s.mostRecentNoteOnly = IsDlgButtonChecked(window, kRecentNoteRadio) != 0;
      // The box asks the opposite of the field: checked for new pages gives noPageBreaks false,
      // and the unchecked start gives true.
      s.noPageBreaks = !IsDlgButtonChecked(window, kNewPageBox);
      // Works on the finished sections, so it has to follow the assignments above.
      ApplyDetailReportRights(&s);
      PvEndScreen(detail.screen, 1);
      return 0;
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

// State of the notes screen. The two DateFieldData are bound to its date fields, so they live
// here, where they outlast the whole modal run.
struct NotesScreen {
  PVSCREEN screen = 0;
  ReportOutput* output = nullptr;
  int* layout = nullptr;
  bool* newPage = nullptr;
  NotesReportFilter* filter = nullptr;
  DateFieldData from{};
  DateFieldData to{};
} notesScreen;

// With all dates chosen the range has no effect, so its labels and fields are greyed together.
void UpdateDateFields(HWND window) {
  const bool dates = !IsDlgButtonChecked(window, kAllDatesBox);
  for (int id : {kFromLabel, kFromField, kToLabel, kToField}) Enable(window, id, dates);
}

LRESULT NotesScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    PushHelpContext(kNotesHelpContext);
    SetCursor(nullptr);
    // Starts with all note types, the full layout and a date range instead of all dates.
    CheckDlgButton(window, kFirstTypeRadio, 1);
    CheckDlgButton(window, kFullLayoutRadio, 1);
    CheckDlgButton(window, kAllDatesBox, 0);
    PutOutput(window, *notesScreen.output);
    UpdateOutputControls(window);
  } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = LOWORD(wParam);
    if (id == kAllDatesBox) UpdateDateFields(window);
    if (IsOutputButton(id)) UpdateOutputControls(window);
    if (id == IDOK) {
      const bool allDates = IsDlgButtonChecked(window, kAllDatesBox) != 0;
      // A nonzero result keeps the screen open. With all dates chosen the check is skipped, so a
      // bad entry in a greyed date field cannot block OK.
      if (!allDates && PvValidateScreen(notesScreen.screen) != 0) return 0;
      if (!TakeOutput(window, notesScreen.output)) return 0;
      // Has to come before the all-dates range is set below, which must have the last word on from
      // and to.
      PvGetAllFields(notesScreen.screen);
      NotesReportFilter& f = *notesScreen.filter;
      f.noteType = 0;
      // The radio's distance from kFirstTypeRadio is the type: control 104 gives 104 - 102 = 2.
      // With control 102 checked none matches and 0, all types, remains.
      for (int type = 1; type <= 5; ++type)
        if (IsDlgButtonChecked(window, kFirstTypeRadio + type)) f.noteType = type;
      f.statistics = IsDlgButtonChecked(window, kStatisticsBox) != 0;
      // All dates is expressed as a range wide enough to take in everything, replacing whatever
      // the date fields held.
      if (allDates) {
        f.from = {0, 0, 0};
        f.to = {9999, 12, 31};
      }
      *notesScreen.layout = IsDlgButtonChecked(window, kCompactLayoutRadio) ? kNotesLayoutCompact : kNotesLayoutFull;
      *notesScreen.newPage = IsDlgButtonChecked(window, kNotesNewPageBox) != 0;
      PvEndScreen(notesScreen.screen, 1);
      return 0;
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

// The output screen needs just its handle and the caller's output, so it has no state struct.
PVSCREEN outputScreen = 0;
ReportOutput* outputTarget = nullptr;

LRESULT OutputScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    PushHelpContext(kOutputHelpContext);
    SetCursor(nullptr);
    PutOutput(window, *outputTarget);
    UpdateOutputControls(window);
  } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = LOWORD(wParam);
    if (IsOutputButton(id)) UpdateOutputControls(window);
    if (id == IDOK) {
      if (!TakeOutput(window, outputTarget)) return 0;
      PvEndScreen(outputScreen, 1);
      return 0;
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

// Runs a loaded screen to its end and returns its result, or -1 after reporting the failure when
// it was not loaded or could not run. It takes the handle's address so that it can zero it after
// the run, and no stale handle stays in the file-level state.
INT_PTR RunReportScreen(PVSCREEN* screen) {
  if (!*screen) {
    SetCursor(nullptr);
    ReportDialogCreateFailure();
    return -1;
  }
  PvSetHook(*screen, &ScreenKeyHook);
  const INT_PTR result = PvRunModal(*screen);
  *screen = 0;
  SetCursor(nullptr);
  if (result == -1) {
    ReportDialogCreateFailure();
    return -1;
  }
  // Undoes the PushHelpContext each screen procedure makes on WM_INITDIALOG, so a new screen run
  // through here must push one too. The failure returns above skip it.
  PopHelpContext();
  return result;
}

// After the swap the parameter holds the previous chooser, which a caller can pass back to restore
// it. An empty chooser brings back the Qt dialog.
ReportRtfPathChooser SetReportRtfPathChooser(ReportRtfPathChooser chooser) {
  std::swap(rtfChooser, chooser);
  return chooser;
}

int RunReportOutputDialog(HWND owner, ReportOutput* output) {
  SetCursor(LoadStandardCursor(IDC_WAIT));
  // Set before the load, because the procedure reads it on WM_INITDIALOG.
  outputTarget = output;
  outputScreen = PvLoadScreen(nullptr, kReportOutputScreen, owner, &OutputScreenProc);
  // Cancel and the failure value -1 both come out as 0, so a caller cannot tell them apart.
  return RunReportScreen(&outputScreen) == 1 ? 1 : 0;
}

int RunDetailReportDialog(HWND owner, int listKind, ReportOutput* output, DetailReportSections* sections) {
  SetCursor(LoadStandardCursor(IDC_WAIT));
  // Wipes what the previous run left, so no old pointer survives into this one.
  detail = DetailScreen{};
  detail.listKind = listKind;
  detail.output = output;
  detail.sections = sections;
  detail.screen = PvLoadScreen(nullptr, kDetailReportScreen, owner, &DetailScreenProc);
  if (detail.screen) PvSetUserData(detail.screen, listKind);
  return RunReportScreen(&detail.screen) == 1 ? 1 : 0;
}

int RunNotesReportDialog(HWND owner, ReportOutput* output, int* layout, bool* newPagePerEntry,
                         NotesReportFilter* filter) {
  SetCursor(LoadStandardCursor(IDC_WAIT));
  notesScreen = NotesScreen{};
  notesScreen.output = output;
  notesScreen.layout = layout;
  notesScreen.newPage = newPagePerEntry;
  notesScreen.filter = filter;
  *filter = NotesReportFilter{};
  // Both ends start at today, so an untouched range covers a single day. The caller's filter has
  // been reset by now, and cancelling does not bring it back.
  filter->from = filter->to = GetTodayDate();
  notesScreen.screen = PvLoadScreen(nullptr, kNotesReportScreen, owner, &NotesScreenProc);
  // Without a screen there is nothing to bind to; RunReportScreen then only reports the failure.
  if (!notesScreen.screen) return RunReportScreen(&notesScreen.screen) == 1 ? 1 : 0;
  BindDateField(&filter->from, &notesScreen.from, 1);
  BindDateField(&filter->to, &notesScreen.to, 1);
  PvBindField(notesScreen.screen, kFromField, &notesScreen.from, sizeof notesScreen.from.text);
  PvBindField(notesScreen.screen, kToField, &notesScreen.to, sizeof notesScreen.to.text);
  PvSetFieldCallback(notesScreen.screen, kFromField, &DateFieldCallback);
  PvSetFieldCallback(notesScreen.screen, kToField, &DateFieldCallback);
  PvBindField(notesScreen.screen, kTextField, filter->text, sizeof filter->text);
  return RunReportScreen(&notesScreen.screen) == 1 ? 1 : 0;
}

int RunDetailReportCommand(HWND owner, HWND list, int listKind) {
  DetailReportOptions options;
  if (!RunDetailReportDialog(owner, listKind, &options.output, &options.sections)) return 0;
  // The list is read only after OK, so cancelling skips that work. The list kind reaches the
  // options through the sections, which the screen fills in.
  options.entries = ListedReportEntries(list);
  return RunDetailReport(owner, options);
}

int RunNotesReportCommand(HWND owner, HWND list, int listKind) {
  NotesReportOptions options;
  if (!RunNotesReportDialog(owner, &options.output, &options.layout, &options.newPagePerEntry, &options.filter))
    return 0;
  // The notes screen does not store the list kind, so it is set here.
  options.listKind = listKind;
  options.entries = ListedReportEntries(list);
  return RunNotesReport(owner, options);
}
