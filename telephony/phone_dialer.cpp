/*
 * Runs the phone dialer window: an entry's telephones become a list of dialable forms, the form
 * shown is dialled, and a connected call is timed, annotated and logged. ShowPhoneDialer opens the
 * window, StartDialerCall dials and asks how the call went, ConnectCall starts the clock, and
 * EndCall logs through LogDialerCall and hangs up. One DialerState holds the open dialer's data.
 * Whether a call is running is read from its clock alone, so the clock has to start and stop in
 * step with SetDialerCallState, which sets the buttons and fields.
 */
#include "telephony/phone_dialer.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "addressbook/list/address_book_files.h"
#include "addressbook/list/entry_reads.h"
#include "addressbook/windows/note_rows.h"
#include "core/checked_format.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/main_frame_seams.h"
#include "core/main_timer_tick.h"
#include "core/text_store.h"
#include "core/tool_windows.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"
#include "framework/base_view.h"
#include "framework/entry_row_head.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "preferences/user_field_store.h"
#include "addressbook/windows/field_value_editors.h"
#include "tasks/hotlist_rows.h"
#include "tasks/task_dialog.h"
#include "telephony/bar_form.h"
#include "telephony/call_clock.h"
#include "telephony/call_log.h"
#include "telephony/dialable_forms.h"
#include "telephony/modem_dialer.h"
#include "telephony/telephony_providers.h"

namespace {

constexpr int kDialerScreen = 195;
constexpr int kResultScreen = 196;
constexpr int kProgressScreen = 197;
constexpr int kNoteEntryScreen = 198;

constexpr int kLineBreakText = 31;
constexpr int kNoteFullText = 380;
constexpr int kDialText = 628;
constexpr int kNotDialledText = 633;
constexpr int kIdleTitleText = 640;
constexpr int kDialHandNumberText = 1626;
constexpr int kDialNumberText = 1627;
constexpr int kNotesCaptionText = 1630;
constexpr int kIdleCaptionText = 1631;
constexpr int kNoEntryQuestionText = 1632;
constexpr int kNoEntryNameText = 1633;
constexpr int kDialHandNumberLabelText = 2346;
constexpr int kDialNumberLabelText = 2347;
constexpr int kDeleteResultQuestionText = 943;
constexpr int kHoursCaptionText = 4040;
constexpr int kMinutesCaptionText = 4041;
constexpr int kPauseText = 5916;
constexpr int kResumeText = 5917;
constexpr int kRestartText = 5918;
constexpr int kTimeCallText = 5919;
constexpr int kNoSubjectText = 5943;

constexpr int kHelpInCall = 51339;
constexpr int kHelpIdle = 51269;
constexpr int kHelpResult = 51270;
constexpr int kHelpProgress = 51338;
constexpr int kHelpNoteEntry = 51340;

constexpr int kLineInfoButton = 126;
constexpr int kLastResultCaption = 124;
constexpr int kNoteAreaField = 105;
constexpr int kProgressMessageField = 101;

constexpr UINT kFollowCurrentEntry = 1030;
constexpr UINT kShowAndFocusSubject = 1075;
constexpr UINT kAnsweredCall = 1064;
constexpr UINT kCallerIdDialerNotice = 1055;

// Counts the terminating zero, so a note holds at most 9,215 characters.
constexpr std::size_t kNoteBufferSize = 9216;
constexpr std::size_t kNumberWidth = 79;
constexpr std::size_t kLabelWidth = 8;
constexpr std::size_t kNameWidth = 110;
constexpr std::size_t kSubjectWidth = 79;
constexpr int kRedialPauseMs = 500;

// The call's outcomes as the call in progress answers them.
constexpr int kConnected = 1;
constexpr int kNoAnswer = 2;
constexpr int kBusy = 3;
constexpr int kLeftMessage = 4;

DialerSettings ReadSettingsFromRecord() {
  DialerSettings settings;
  UserFileRecord record{};
  // Without a readable record the defaults of DialerSettings apply.
  if (GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, 0, &record) != 0) return settings;
  std::int16_t word = 0;
  std::memcpy(&word, record.bytes + 26, sizeof word);
  settings.modemPortCode = word;
  std::memcpy(&word, record.bytes + 992, sizeof word);
  // A mode outside 0 to 3 is read as 0, which turns call notes off.
  settings.callNoteMode = word >= 0 && word <= 3 ? word : 0;
  std::memcpy(&word, record.bytes + 1056, sizeof word);
  settings.askCallResult = word != 0;
  std::memcpy(&word, record.bytes + 1552, sizeof word);
  settings.useTapi = word != 0;
  return settings;
}

std::function<DialerSettings()> settingsSource = ReadSettingsFromRecord;

// Replaced by a fresh object when the dialer opens and again when it closes, so nothing of one
// session reaches the next. A field added here is reset with the rest, without further code.
struct DialerState {
  PVSCREEN screen = 0;
  HWND window;
  int mode = kDialerWalksList;
  // The dialer dials as it opens, with the progress dialog owned by the main frame. A call that
  // does not connect then closes the dialer again.
  bool dialAtOnce = false;
  std::string handedNumber;
  EntryKey entry{};
  std::string entryName;
  // The call is only timed, not dialled. It holds for one start: StartDialerCall clears it before
  // returning.
  bool noDial = false;
  std::string number;  // the number of the running call as dialled
  std::string label;
  CallClock clock;
  std::unique_ptr<char[]> notes;
  DialerSettings settings;
  bool filesOpen = false;
  // Stops a second ClosePhoneDialer from running while the first is still closing files and the
  // modem port. The reset of the state clears it, and from then on the zero screen does the same
  // job.
  bool closing = false;
};
DialerState dialer;

HWND Item(int id) { return GetDlgItem(dialer.window, id); }

std::string Field(const char* text, std::size_t width) { return std::string(text, strnlen(text, width)); }

std::string EntryId() { return Field(dialer.entry.IDentification, sizeof dialer.entry.IDentification); }

bool MayAddNotes() { return (NotesRights() & kNotesRightAdd) != 0; }
bool InCall() { return dialer.clock.Running(); }

void EnableField(int id, bool on) { SetDialogFieldEnabled(dialer.screen, id, !on, true); }

void TellCallerIdWindow(int closing) {
  if (IsWindow(CallerIdWindow)) SendMessage(CallerIdWindow, kCallerIdDialerNotice, static_cast<WPARAM>(closing), 0);
}

// The phone button chosen, 0 when none is.
int ChosenPhoneButton() {
  for (int id = kDialerFirstPhone; id < kDialerFirstPhone + 4; ++id)
    if (IsDlgButtonChecked(dialer.window, id) == BST_CHECKED) return id;
  return 0;
}

// An empty list leaves the number field without a selection.
void SetComboForms(const std::vector<std::string>& list, int selected) {
  HWND combo = Item(kDialerNumberField);
  SendMessage(combo, CB_RESETCONTENT);
  for (const std::string& form : list) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(form.c_str()));
  if (!list.empty()) SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Fills the number list: 0 the "not dialled" line; -1 the number handed in, else
// the first telephone; a button id that telephone.
void FillDialerNumbers(int which) {
  if (which == 0) {
    SetComboForms({GetText(kNotDialledText)}, 0);
    return;
  }
  std::string source;
  const bool handed = which == -1 && !dialer.handedNumber.empty();
  if (handed) {
    source = dialer.handedNumber;
  } else {
    const std::string text = GetDlgItemText(dialer.window, which == -1 ? kDialerFirstPhone : which);
    // LoadDialerEntry writes a button as "&1 604-555-0103"; cutting three characters leaves the
    // number. The size check keeps substr within an empty button's text.
    if (text.size() > 2) source = text.substr(3);
  }
  if (source.empty()) {
    SetComboForms({}, 0);
    return;
  }
  const DialingRules rules = CurrentDialingRules();
  std::vector<std::string> list;
  int selected = 0;
  const bool tapi = CurrentTelephonyProvider == kTapiProvider;
  bool international = false;
  const std::string dialable = tapi ? std::string() : DialablePart(rules, source, &international);
  // The telephony interface gets the number as written, since it makes its own forms; the other
  // providers get the part already turned into digits. The list is empty before this, so the form
  // with prefix and suffix lands at index 0.
  if (tapi) selected = AddDialableNumbers(list, source.c_str());
  else selected = AddDialableForm(list, rules, dialable);
  if (handed) {
    // A handed-in number is dialled as it came, once.
    dialer.handedNumber.clear();
    if (tapi) AddNumberIfMissing(list, source);
  } else {
    // When no rule form stands out the answer is 0, which selects the form added first. A number
    // written with "+" skips this step and keeps that form selected.
    if (!tapi && !international) selected = AddDialingRuleForms(list, rules, dialable);
    AddNumberIfMissing(list, source);
  }
  // An index outside the list falls back to the first form.
  if (selected < 0 || selected >= static_cast<int>(list.size())) selected = 0;
  SetComboForms(list, selected);
}

void ShowLastResult(std::uint16_t result) {
  const std::string text = CallResultText(result);
  SetDlgItemText(dialer.window, kDialerLastResultField, text);
  EnableField(kLastResultCaption, !text.empty());
  EnableField(kDialerLastResultField, !text.empty());
}

// The Hotlist's current task gives the call its subject while the Hotlist is the
// active window.
void ShowHotlistTaskSubject() {
  // Each early return leaves the subject as it stands, so text the user has typed is replaced only
  // by a task from the active Hotlist.
  if (GetActiveWindowKind() != kKindHotlist) return;
  ListWindowData* list = GetListWindowData(GetKindListWindow(kKindHotlist));
  if (!list || !list->current || !list->current->data) return;
  const auto* item = static_cast<const HotlistItem*>(list->current->data);
  std::int32_t kind = 0;
  std::memcpy(&kind, &item->kind, sizeof kind);
  if (kind != kHotlistTaskKind && kind != 1) return;
  SetDlgItemText(dialer.window, kDialerSubjectField, Field(item->text, sizeof item->text).substr(0, kSubjectWidth));
}

// The current entry of the current-entry list (unless the dialer has none).
void LoadDialerEntry() {
  dialer.entry = EntryKey{};
  dialer.entryName.clear();
  EntryRecord record{};
  bool have = false;
  if (dialer.mode != kDialerNoEntry) {
    if (const ItemNode* node = GetCurrentEntryItem(); node && node->data) {
      std::memcpy(dialer.entry.IDentification, RowEntryId(node->data).c_str(), sizeof dialer.entry.IDentification);
      dialer.entry.Contact_Number = RowContactNumber(node->data);
      dialer.entry.IDentification[sizeof dialer.entry.IDentification - 1] = '\0';
      // The identification must be non-empty before the record is looked up; an empty one counts
      // as no entry.
      have = dialer.entry.IDentification[0] &&
             ReadEntryByKey(MainFileTable(), dialer.entry.IDentification, dialer.entry.Contact_Number, rm::kGetEqual,
                            record);
      ShowLastResult(RowCallResult(node->data));
    }
  }
  if (!have) {
    dialer.entry = EntryKey{};
    // Also takes back the result shown from the row above when the row's record could not be read.
    ShowLastResult(0);
  } else {
    EntryDisplayNames names;
    GetEntryDisplayNamesKeepingPlace(dialer.entry, &names);
    dialer.entryName = names.name.substr(0, kNameWidth);
  }
  SetDlgItemText(dialer.window, kDialerEntryNameField, dialer.entryName);
  int first = 0;
  for (int i = 0; i < 4; ++i) {
    const std::string number = have ? Field(record.phones[i].number, sizeof record.phones[i].number) : std::string();
    const std::string label = have ? Field(record.phones[i].extension, sizeof record.phones[i].extension) : std::string();
    const int button = kDialerFirstPhone + i;
    CheckDlgButton(dialer.window, button, BST_UNCHECKED);
    if (!number.empty()) {
      // FillDialerNumbers relies on this layout: "&", one digit and a blank are the three
      // characters it cuts off. With four telephones the digit is 1 to 4, so the width never
      // changes. The "&" makes the digit the button's access key.
      SetDlgItemText(dialer.window, button, "&" + std::to_string(i + 1) + " " + number);
      SetDlgItemText(dialer.window, kDialerFirstLabel + i, label);
      // The first filled telephone is the one chosen: with only the second and fourth filled, the
      // second button is checked and its forms are listed.
      if (!first) first = button;
    } else {
      SetDlgItemText(dialer.window, button, "");
      SetDlgItemText(dialer.window, kDialerFirstLabel + i, "");
    }
    EnableField(button, !number.empty());
    EnableField(kDialerFirstLabel + i, !number.empty());
  }
  if (first) {
    CheckDlgButton(dialer.window, first, BST_CHECKED);
    FillDialerNumbers(first);
  } else {
    SetComboForms({}, 0);
  }
  ShowHotlistTaskSubject();
}

// Previous and Next are open only while no call runs and the list has a row on that side. Other
// modes have no walking, so their buttons are left alone.
void UpdateWalkButtons() {
  if (dialer.mode != kDialerWalksList) return;
  const ItemNode* node = GetCurrentEntryItem();
  const bool idle = !InCall();
  EnableField(kDialerPreviousButton, idle && node && node->previous);
  EnableField(kDialerNextButton, idle && node && node->next);
  // A button that has just been shut must not keep the focus, or the keyboard would act on
  // nothing; Dial takes it over.
  for (int id : {kDialerPreviousButton, kDialerNextButton})
    if (GetFocus() == Item(id) && !IsWindowEnabled(Item(id))) SetFocus(Item(kDialerDialButton));
}

// Sets the labels and shuts or opens the fields for a running or an idle dialer. It neither starts
// nor stops the clock; the caller does that.
void SetDialerCallState(bool inCall) {
  const DialerSettings& s = dialer.settings;
  // Mode 0 keeps no notes, and mode 1 needs the right to add notes. The other modes open the note
  // field without that right.
  const bool notesAllowed = s.callNoteMode != 0 && (s.callNoteMode != 1 || MayAddNotes());
  if (inCall) {
    SetDlgItemText(dialer.window, kDialerTimeButton, GetText(kPauseText));
    SetDlgItemText(dialer.window, kDialerDialButton, GetText(kRestartText));
    SetDlgItemText(dialer.window, kDialerCaptionField,
                   s.callNoteMode != 0 && MayAddNotes() ? GetText(kNotesCaptionText) : "");
    EnableField(kDialerNoteField, notesAllowed);
    for (int id : {kNoteAreaField, 106, 107, 108, 109, 110, 111, 112, 113, 114, kDialerNumberField,
                   kDialerPreviousButton, kDialerNextButton, kLastResultCaption, kDialerLastResultField, kLineInfoButton})
      EnableField(id, false);
    EnableField(kDialerEndCallButton, true);
    // Shut when the result is asked for after each call anyway, as the plain End button then opens
    // the same chooser.
    EnableField(kDialerEndWithResultButton, !s.askCallResult);
  } else {
    SetDlgItemText(dialer.window, kDialerTimeButton, GetText(kTimeCallText));
    SetDlgItemText(dialer.window, kDialerDialButton, GetText(kDialText));
    SetDlgItemText(dialer.window, kDialerCaptionField, GetText(kIdleCaptionText));
    EnableField(kDialerNoteField, false);
    for (int id : {kLastResultCaption, kDialerLastResultField, kNoteAreaField}) EnableField(id, true);
    for (int i = 0; i < 4; ++i) {
      // A telephone button is opened again only where it holds a number, so the entry's empty
      // telephones stay shut.
      const bool has = !GetDlgItemText(dialer.window, kDialerFirstPhone + i).empty();
      EnableField(kDialerFirstPhone + i, has);
      EnableField(kDialerFirstLabel + i, has);
    }
    EnableField(114, true);
    EnableField(kDialerNumberField, true);
    EnableField(kDialerPreviousButton, dialer.mode == kDialerWalksList);
    EnableField(kDialerNextButton, dialer.mode == kDialerWalksList);
    EnableField(kLineInfoButton, CurrentTelephonyProvider == kTapiProvider);
    EnableField(kDialerEndCallButton, false);
    EnableField(kDialerEndWithResultButton, false);
    // Narrows the two buttons opened above to the sides where the list has a row. It checks the
    // clock as well, so the clock must already be stopped here.
    UpdateWalkButtons();
  }
  InvalidateRect(dialer.window);
}

// Runs on each tick message. The screen check covers calls made while no dialer is loaded.
void UpdateTitle() {
  if (!dialer.screen) return;
  if (!InCall()) {
    PvSetScreenTitle(dialer.screen, GetText(kIdleTitleText));
    return;
  }
  PvSetScreenTitle(dialer.screen, ClockCaption(dialer.clock.Elapsed(), kHoursCaptionText, kMinutesCaptionText));
}

// Hangs up with the dialer shut so that no click reaches it meanwhile.
void HangUpShut(int relink, int mode) {
  // The earlier state is restored instead of a plain "enabled", so a dialer that was already shut
  // stays shut.
  const bool enabled = IsWindowEnabled(dialer.window);
  EnableWindow(dialer.window, false);
  HangUpTelephony(1, relink, mode);
  EnableWindow(dialer.window, enabled);
}

// ---- The call in progress (197) ----------------------------------------------

struct ProgressRun {
  std::string number;
  bool byHand = false;
};
// Points at a local of RunCallProgressDialog and is set only while its modal loop runs; the Redial
// button reads the number through it.
ProgressRun* progressRun = nullptr;

LRESULT ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const PVSCREEN screen = PvGetScreen(window);
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: PvEndScreen(screen, kConnected); return 1;
        case kProgressLeftMessageButton: PvEndScreen(screen, kLeftMessage); return 1;
        case kProgressNoAnswerButton: PvEndScreen(screen, kNoAnswer); return 1;
        case kProgressBusyButton: PvEndScreen(screen, kBusy); return 1;
        case kProgressRedialButton:
          // The old call is dropped and the line given half a second before the same number is
          // dialled again. The pick-up prompt follows only when dialling succeeded, and the dialog
          // stays open in either case.
          HangUpTelephony(1, 0, kHangUpExplicit);
          DelayMilliseconds(kRedialPauseMs);
          if (progressRun && DialTelephonyNumber(1, progressRun->number.c_str()) == 0) AskForPickup(1, 1);
          return 1;
        case IDCANCEL: PvEndScreen(screen, 0); return 1;
        default: break;
      }
      break;
    default: break;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

int RunCallProgressDialog(HWND owner) {
  const DialerSettings& s = dialer.settings;
  ProgressRun run{dialer.number, s.modemPortCode == 3};
  // With port code 3 the user dials by hand, so there is no prompt to take over from the modem.
  if (!run.byHand) AskForPickup(1, 1);
  const PVSCREEN screen = PvLoadScreen(nullptr, kProgressScreen, owner, &ProgressProc);
  if (!screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  std::string line;
  if (!dialer.label.empty())
    line = FormatText(GetText(run.byHand ? kDialHandNumberLabelText : kDialNumberLabelText), run.number.c_str(),
                      dialer.label.c_str());
  else
    line = FormatText(GetText(run.byHand ? kDialHandNumberText : kDialNumberText), run.number.c_str());
  const HWND window = PvGetScreenWindow(screen);
  SetDlgItemText(window, kProgressMessageField, line);
  // The three outcome buttons lead to a logged note. Where no note may be written they are shut,
  // leaving the connected and cancel answers.
  if (s.callNoteMode == 0 || (s.callNoteMode == 1 && !MayAddNotes()))
    for (int id : {kProgressLeftMessageButton, kProgressNoAnswerButton, kProgressBusyButton})
      SetDialogFieldEnabled(screen, id, true, true);
  if (run.byHand) SetDialogFieldEnabled(screen, kProgressRedialButton, true, true);
  progressRun = &run;
  PushHelpContext(kHelpProgress);
  const int outcome = static_cast<int>(PvRunModal(screen));
  PopHelpContext();
  progressRun = nullptr;
  // Only a connected call keeps the line; each other outcome hangs up at once, before it is
  // logged.
  if (outcome != kConnected) HangUpShut(1, kHangUpCallFinished);
  // A negative answer from the modal loop is treated like Cancel, so the caller logs nothing.
  return outcome < 0 ? 0 : outcome;
}

// ---- The note's entry (198) -----------------------------------------------------

std::string DoubledAmpersands(const std::string& text) {
  std::string out;
  for (char c : text) {
    // In a button's text a single "&" marks an access key and is not shown: "Smith & Co" has to be
    // set as "Smith && Co".
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

LRESULT NoteEntryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    // Ends with the id of the chosen button. Any other ending, such as Cancel, makes
    // ChooseCallNoteEntry answer false.
    PvEndScreen(PvGetScreen(window),
                IsDlgButtonChecked(window, kNoteEntryCurrentChoice) == BST_CHECKED ? kNoteEntryCurrentChoice
                                                                                   : kNoteEntryDialerChoice);
    return 1;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

struct NoteEntry {
  EntryKey key{};
  std::string name;
};

// The entry the call's note goes to; false to go back to the note. *none is set
// when the user chose to write no note.
bool ChooseCallNoteEntry(NoteEntry* chosen, bool* none) {
  *none = false;
  // The list may have moved to another entry during the call, so the current entry is read again
  // and compared with the one the dialer loaded.
  NoteEntry current;
  if (const ItemNode* node = GetCurrentEntryItem(); node && node->data && dialer.mode != kDialerNoEntry) {
    std::memcpy(current.key.IDentification, RowEntryId(node->data).c_str(), sizeof current.key.IDentification);
    current.key.Contact_Number = RowContactNumber(node->data);
    current.key.IDentification[sizeof current.key.IDentification - 1] = '\0';
    if (current.key.IDentification[0]) {
      EntryDisplayNames names;
      GetEntryDisplayNamesKeepingPlace(current.key, &names);
      current.name = names.name.substr(0, kNameWidth);
    }
  }
  const bool haveDialer = !EntryId().empty();
  const bool haveCurrent = current.key.IDentification[0] != '\0';
  // With no entry on either side, OK means go on without a note and Cancel means return to it.
  if (!haveDialer && !haveCurrent) {
    if (AskOkCancel(kNoEntryQuestionText, 0)) {
      *none = true;
      return true;
    }
    return false;
  }
  const bool same = haveCurrent && haveDialer && CollateCompare(current.key.IDentification, EntryId().c_str()) == 0 &&
                    current.key.Contact_Number == dialer.entry.Contact_Number;
  // No question is needed when the dialer's entry is the only one, or when both are the same entry
  // and contact.
  if (haveDialer && (!haveCurrent || same)) {
    chosen->key = dialer.entry;
    chosen->name = dialer.entryName;
    return true;
  }
  // Reached when the two entries differ or when only the list has one. The dialer's own side is
  // checked at first.
  const PVSCREEN screen = PvLoadScreen(nullptr, kNoteEntryScreen, dialer.window, &NoteEntryProc);
  if (!screen) {
    ReportDialogCreateFailure();
    return false;
  }
  const HWND window = PvGetScreenWindow(screen);
  SetDlgItemText(window, kNoteEntryDialerChoice,
                 dialer.entryName.empty() ? std::string(GetText(kNoEntryNameText)) : DoubledAmpersands(dialer.entryName));
  SetDlgItemText(window, kNoteEntryCurrentChoice, DoubledAmpersands(current.name));
  CheckDlgButton(window, kNoteEntryDialerChoice, BST_CHECKED);
  PushHelpContext(kHelpNoteEntry);
  const INT_PTR answer = PvRunModal(screen);
  PopHelpContext();
  if (answer == kNoteEntryCurrentChoice) {
    *chosen = current;
    return true;
  }
  if (answer == kNoteEntryDialerChoice) {
    chosen->key = dialer.entry;
    chosen->name = dialer.entryName;
    return true;
  }
  return false;
}

// ---- Calls ----------------------------------------------------------------

int LogDialerCall(bool allowNoDialog, std::uint16_t fixedResult);

// Puts the dialer into a running call. The tick message is posted so that the title shows the time
// without waiting for the next timer tick, and the caret goes behind any text already in the note.
void ConnectCall() {
  SetDialerCallState(true);
  dialer.clock.Start();
  PostMessage(dialer.window, kToolWindowTickMessage);
  PvPutField(dialer.screen, kDialerNoteField);
  const HWND note = Item(kDialerNoteField);
  const int end = static_cast<int>(GetWindowText(note).size());
  SendMessage(note, EM_SETSEL, static_cast<WPARAM>(end), end);
}

// 0 when the call started or its outcome was logged; nonzero when dialling failed.
int StartDialerCall() {
  // Stays "connected" when nothing is dialled: a call that is only timed skips the progress dialog
  // and goes straight to ConnectCall.
  int outcome = kConnected;
  if (dialer.noDial) {
    dialer.label.clear();
    dialer.number.clear();
  } else {
    dialer.number = GetDlgItemText(dialer.window, kDialerNumberField).substr(0, kNumberWidth);
    const int button = ChosenPhoneButton();
    // Label ids run parallel to the telephone buttons, so the third button takes the third label.
    dialer.label = button ? GetDlgItemText(dialer.window, kDialerFirstLabel + (button - kDialerFirstPhone)).substr(0, kLabelWidth)
                          : std::string();
    // By hand there is nothing to send, but the progress dialog still opens to show the number and
    // ask for the outcome.
    if (dialer.settings.modemPortCode != 3) {
      if (const int failed = DialTelephonyNumber(1, dialer.number.c_str())) {
        // The dialer stays idle and nothing is logged. ShowPhoneDialer closes the dialer on this
        // nonzero answer; the Dial button leaves it open for another try.
        SetFocus(Item(kDialerDialButton));
        dialer.noDial = false;
        return failed;
      }
    }
    const HWND frame = GetMainFrameWindow();
    // When dialling at once the frame owns the progress dialog. Otherwise the dialer owns it, and
    // the frame is shut separately so that the user cannot work there meanwhile.
    if (dialer.dialAtOnce) {
      outcome = RunCallProgressDialog(frame);
    } else {
      const bool enabled = IsWindowEnabled(frame);
      if (frame) EnableWindow(frame, false);
      outcome = RunCallProgressDialog(dialer.window);
      if (frame) EnableWindow(frame, enabled);
    }
  }
  // Outcome 0, a cancelled dialog, matches none of these and logs nothing.
  if (outcome == kConnected) ConnectCall();
  else if (outcome == kNoAnswer) LogDialerCall(true, kResultNoAnswer);
  else if (outcome == kBusy) LogDialerCall(true, kResultBusy);
  else if (outcome == kLeftMessage) LogDialerCall(true, kResultLeftMessage);
  // Posted, not sent: the dialer must not be closed while this function and its caller are still
  // using it.
  if (outcome != kConnected && dialer.dialAtOnce) PostMessage(dialer.window, WM_CLOSE);
  else PostMessage(dialer.window, kShowAndFocusSubject);
  dialer.noDial = false;
  return 0;
}

// Logs the call (its note and result) and leaves the dialer idle. 1, or 0 when
// the user went back to the note.
int LogDialerCall(bool allowNoDialog, std::uint16_t fixedResult) {
  const DialerSettings& s = dialer.settings;
  if (s.callNoteMode != 0) {
    NoteEntry chosen;
    bool none = false;
    // Leaving here, or from the result chooser below, happens before anything is written, so the
    // call runs on with its note intact.
    if (!ChooseCallNoteEntry(&chosen, &none)) return 0;
    if (!none) {
      PvGetField(dialer.screen, kDialerNoteField);
      CallNoteParts parts;
      parts.notes = GetDlgItemText(dialer.window, kDialerNoteField);
      parts.entryName = chosen.name;
      const std::string shown = GetDlgItemText(dialer.window, kDialerNumberField);
      // StartDialerCall has cleared noDial by the time a connected call ends, so the "not dialled"
      // line still in the number field is what identifies such a call. A dialled number is noted
      // without its prefix and suffix.
      parts.number = dialer.noDial || shown == GetText(kNotDialledText)
                         ? std::string(GetText(kNotDialledText))
                         : StripDialingAffixes(CurrentDialingRules(), shown);
      parts.label = dialer.label;
      const std::string subject = GetDlgItemText(dialer.window, kDialerSubjectField).substr(0, kSubjectWidth);
      // The placeholder for a missing subject must not end up in the note as if the user had
      // written it.
      if (subject != GetText(kNoSubjectText)) parts.subject = subject;
      // A fixed result is taken as it is. Otherwise the chooser opens if the settings ask for it
      // or the caller requires it; if neither holds, the result stays 0 and no last result is
      // marked.
      std::uint16_t result = fixedResult;
      if (result) {
        parts.resultText = CallResultText(result);
      } else if (s.askCallResult || !allowNoDialog) {
        const HWND frame = GetMainFrameWindow();
        const bool enabled = IsWindowEnabled(frame);
        if (frame) EnableWindow(frame, false);
        result = ChooseCallResult(dialer.window);
        if (frame) EnableWindow(frame, enabled);
        if (!result) return 0;
        parts.resultText = CallResultText(result);
      }
      if (!parts.resultText.empty()) {
        SetDlgItemText(dialer.window, kDialerLastResultField, parts.resultText);
        EnableField(kLastResultCaption, true);
        EnableField(kDialerLastResultField, true);
        MarkCallResultInLists(chosen.key.IDentification, chosen.key.Contact_Number, result);
      }
      // Busy, unanswered and left-message calls arrive here without a running clock and are noted
      // without a duration. Both values must be read before the clock is stopped below.
      parts.timed = InCall();
      parts.seconds = dialer.clock.Elapsed();
      WriteCallNotes(s.callNoteMode, MayAddNotes(), chosen.key.IDentification, chosen.key.Contact_Number,
                     CallNoteText(parts));
      // The buffer is cleared along with the field, as ConnectCall writes the buffer into the
      // field and would bring this note back for the next call.
      std::memset(dialer.notes.get(), 0, kNoteBufferSize);
      SetDlgItemText(dialer.window, kDialerNoteField, "");
    }
  }
  // Replaces the "not dialled" line with the chosen telephone's forms, so that the next press of
  // Dial has a number.
  if (GetDlgItemText(dialer.window, kDialerNumberField) == GetText(kNotDialledText)) {
    const int button = ChosenPhoneButton();
    if (button) FillDialerNumbers(button);
    else SetComboForms({}, 0);
  }
  // Must come before SetDialerCallState, whose update of Previous and Next keeps them shut while
  // the clock runs.
  dialer.clock.Stop();
  PvSetScreenTitle(dialer.screen, GetText(kIdleTitleText));
  SetDialerCallState(false);
  SetFocus(Item(kDialerSubjectField));
  return 1;
}

// Logs first, then offers a task, then hangs up. If the user goes back to the note, nothing
// further happens and the call continues. A dialer that walks the list stays open for the next
// call; one opened in another mode closes.
void EndCall(bool allowNoDialog) {
  if (LogDialerCall(allowNoDialog, 0) != 1) return;
  AddTaskForEntry(dialer.window, EntryId().c_str(), dialer.entry.Contact_Number);
  HangUpShut(1, kHangUpCallFinished);
  SetFocus(Item(kDialerCloseButton));
  if (dialer.mode != kDialerWalksList) ClosePhoneDialer();
}

// Without dialling, the flag and the "not dialled" line are both set first, since StartDialerCall
// reads the flag and LogDialerCall later reads the line.
void StartFromButton(bool dial) {
  if (!dial) {
    dialer.noDial = true;
    FillDialerNumbers(0);
  }
  StartDialerCall();
}

void WalkList(int code) {
  // The list moves first, as LoadDialerEntry reads whatever entry is current by then.
  ScrollCurrentEntryList(dialer.window, code);
  LoadDialerEntry();
  UpdateWalkButtons();
}

void FollowCurrentEntry() {
  // A running call keeps its entry, whatever the user selects in the list meanwhile.
  if (InCall() || dialer.mode != kDialerWalksList) return;
  const ItemNode* node = GetCurrentEntryItem();
  bool same = false;
  if (node && node->data) {
    same = CompareRowEntryId(node->data, EntryId().c_str()) == 0 &&
           RowContactNumber(node->data) == dialer.entry.Contact_Number;
  }
  // For an unchanged entry the telephone the user chose and its number stay in place; only the
  // Hotlist subject is refreshed.
  if (!same) {
    SetComboForms({}, 0);
    LoadDialerEntry();
  } else {
    ShowHotlistTaskSubject();
  }
  UpdateWalkButtons();
}

// Shared by shrinking to the bar and restoring from it, and reset when the dialer closes.
BarForm barForm;

// F1 asks for the help of a running call or of the idle dialer.
LRESULT DialerKeyHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A negative key state means the key is down, so F1 with Ctrl or Shift passes on without the
  // dialer's help topic. The topic is pushed just for this one key and popped again at once.
  if (message == WM_KEYDOWN && wParam == static_cast<WPARAM>(VK_F1) && GetKeyState(VK_CONTROL) >= 0 &&
      GetKeyState(VK_SHIFT) >= 0) {
    PushHelpContext(static_cast<std::uint16_t>(InCall() ? kHelpInCall : kHelpIdle));
    const LRESULT answer = ScreenKeyHook(window, message, wParam, lParam);
    PopHelpContext();
    return answer;
  }
  return ScreenKeyHook(window, message, wParam, lParam);
}

LRESULT DialerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The window is recorded this early because Item and the other helpers use it as soon as the
    // screen is loaded.
    case WM_INITDIALOG: dialer.window = window; return 1;
    case kToolWindowTickMessage:
      UpdateTitle();
      return 0;
    case kFollowCurrentEntry:
      FollowCurrentEntry();
      return 0;
    case kShowAndFocusSubject:
      RestoreFromBar(window, barForm);
      ShowWindow(window, true);
      SetFocus(Item(kDialerSubjectField));
      return 0;
    case kAnsweredCall:
      // The incoming call is timed as one that was not dialled. While another call is running the
      // message is ignored.
      if (!InCall()) {
        dialer.noDial = true;
        FillDialerNumbers(0);
        StartDialerCall();
      }
      return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of a system command itself, so they are masked off before
      // comparing.
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        ShrinkToBar(window, barForm, false);
        return 1;
      }
      if ((wParam & 0xFFF0) == SC_MAXIMIZE) {
        RestoreFromBar(window, barForm);
        return 1;
      }
      break;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (id >= kDialerFirstPhone && id < kDialerFirstPhone + 4 && code == BN_CLICKED) {
        FillDialerNumbers(id);
        return 1;
      }
      if (id == kDialerNoteField && code == EN_MAXTEXT) {
        ShowInfoMessage(kNoteFullText);
        return 1;
      }
      if (code != BN_CLICKED) break;
      switch (id) {
        case kDialerCloseButton:
        case IDCANCEL:
          // The hang-up comes first because it shuts and reopens the dialer's window, which
          // ClosePhoneDialer forgets.
          HangUpShut(1, kHangUpCallFinished);
          ClosePhoneDialer();
          return 1;
        case kDialerEndCallButton: EndCall(true); return 1;
        case kDialerEndWithResultButton: EndCall(false); return 1;
        case kDialerPreviousButton: WalkList(SB_LINEUP); return 1;
        case kDialerNextButton: WalkList(SB_LINEDOWN); return 1;
        case kDialerTimeButton:
          // One button with three uses: it starts a call that is only timed, pauses a running
          // clock, or resumes a paused one. The label set each time names what the next press
          // does.
          if (!InCall()) {
            StartFromButton(false);
          } else if (dialer.clock.Paused()) {
            dialer.clock.Resume();
            SetDlgItemText(window, kDialerTimeButton, GetText(kPauseText));
          } else {
            dialer.clock.Pause();
            SetDlgItemText(window, kDialerTimeButton, GetText(kResumeText));
          }
          UpdateTitle();
          return 1;
        case kDialerDialButton:
        case IDOK:
          if (!InCall()) {
            StartFromButton(true);
          } else {
            // During a call the Dial button restarts the clock and dials nothing. The other
            // button's label goes back to "pause", as the clock may have been paused.
            dialer.clock.Restart();
            SetDlgItemText(window, kDialerTimeButton, GetText(kPauseText));
            UpdateTitle();
          }
          return 1;
        case kLineInfoButton: ShowTelephonyLineInfo(window); return 1;
        default: break;
      }
      break;
    }
    case WM_CLOSE:
      HangUpShut(1, kHangUpCallFinished);
      ClosePhoneDialer();
      return 1;
    default: break;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

void LayOutNoteField() {
  const PVSCREEN s = dialer.screen;
  const int left = PvGetFieldLeft(s, kNoteAreaField);
  const int top = PvGetFieldTop(s, kNoteAreaField);
  // The note reaches from the top of the placeholder to the bottom of the Dial button: with tops
  // at 40 and 200 and a button 20 high, it is 180 high. The placeholder is then hidden.
  const int bottom = PvGetFieldTop(s, kDialerDialButton) + PvGetFieldHeight(s, kDialerDialButton);
  MoveWindow(Item(kDialerNoteField), left, top, PvGetFieldWidth(s, kNoteAreaField), bottom - top);
  ShowWindow(Item(kNoteAreaField), false);
}

// ---- The call-result chooser (196) ---------------------------------------------

class ResultListTarget : public DefinitionListTarget {
 public:
  explicit ResultListTarget(HWND list) : list_(list) {}
  int AddItem(const char* name) override {
    return static_cast<int>(SendMessage(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name)));
  }
  // The number kept with each row is the result itself; SelectedResult reads it back, so the row's
  // position does not matter.
  void SetItemData(int index, uint32_t data) override {
    SendMessage(list_, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
  }

 private:
  HWND list_;
};

std::uint16_t SelectedResult(HWND window) {
  const LRESULT index = SendDlgItemMessage(window, kResultList, LB_GETCURSEL);
  // A list box answers a negative index when nothing is selected; 0 is the "no result" value here.
  if (index < 0) return 0;
  return static_cast<std::uint16_t>(SendDlgItemMessage(window, kResultList, LB_GETITEMDATA, static_cast<WPARAM>(index)));
}

void DeleteSelectedResult(HWND window) {
  const LRESULT index = SendDlgItemMessage(window, kResultList, LB_GETCURSEL);
  const std::uint16_t sub = SelectedResult(window);
  // The fixed results belong to every folder and are not the table's to delete.
  if (index < 0 || !sub || (sub >= kResultBusy && sub <= kResultLeftMessage)) return;
  if (!(FieldDefinitionRights() & kFieldDeleteRight)) return;
  if (!AskOkCancel(kDeleteResultQuestionText, 0)) return;
  long deleted = 0;
  if (DeleteTableValue(kCallResultTable, sub, false, &deleted) != 0) return;
  // The row goes only after the table has given up the value. The selection moves to the row
  // above: after deleting row 3 it is row 2, and after deleting row 0 it is row 0 again.
  SendDlgItemMessage(window, kResultList, LB_DELETESTRING, static_cast<WPARAM>(index));
  SendDlgItemMessage(window, kResultList, LB_SETCURSEL, static_cast<WPARAM>(index > 0 ? index - 1 : 0));
}

// The result chosen in the screen: the screen itself ends with IDOK, as a result
// the user added is numbered from 1 and would read as OK or Cancel.
std::uint16_t chosenResult = 0;

LRESULT ResultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const PVSCREEN screen = PvGetScreen(window);
  if (message == WM_COMMAND) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if ((id == kResultList && code == LBN_DBLCLK) || id == IDOK) {
      chosenResult = SelectedResult(window);
      // With nothing selected the screen stays open.
      if (chosenResult) PvEndScreen(screen, IDOK);
      return 1;
    }
    if (id == kResultAddButton && code == BN_CLICKED) {
      if (FieldDefinitionRights() & kFieldInsertRight) AddTableValue(window, GetDlgItem(window, kResultList), kCallResultTable);
      return 1;
    }
    if (id == kResultDeleteButton && code == BN_CLICKED) {
      DeleteSelectedResult(window);
      return 1;
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

// Note the sense of `shut`: true closes the field, the opposite of EnableField's argument.
// `withWindow` extends the change to the control's window.
void SetDialogFieldEnabled(PVSCREEN screen, int fieldId, bool shut, bool withWindow) {
  const HWND field = PvGetFieldWindow(screen, fieldId);
  if (shut) {
    PvDisableField(screen, fieldId);
    PvProtectField(screen, fieldId);
    if (withWindow && field) EnableWindow(field, false);
  } else {
    PvEnableField(screen, fieldId);
    if (withWindow) {
      if (field) EnableWindow(field, true);
      PvUnprotectField(screen, fieldId);
    }
  }
}

std::uint16_t ChooseCallResult(HWND owner) {
  const PVSCREEN screen = PvLoadScreen(nullptr, kResultScreen, owner, &ResultProc);
  if (!screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  const HWND window = PvGetScreenWindow(screen);
  ResultListTarget target(GetDlgItem(window, kResultList));
  FillDefinitionList(2, kCallResultTable, 0, nullptr, target);
  // The fixed results stand first.
  for (std::uint16_t fixed : {kResultBusy, kResultNoAnswer, kResultLeftMessage}) {
    // Inserted after the table's values are in the list, at a row counted from Busy as 0, which
    // pushes those values down.
    const std::string text = CallResultText(fixed);
    const LRESULT index =
        SendDlgItemMessage(window, kResultList, LB_INSERTSTRING, static_cast<WPARAM>(fixed - kResultBusy),
                           reinterpret_cast<LPARAM>(text.c_str()));
    if (index >= 0) SendDlgItemMessage(window, kResultList, LB_SETITEMDATA, static_cast<WPARAM>(index), fixed);
  }
  SendDlgItemMessage(window, kResultList, LB_SETCURSEL, 0);
  // Adding and deleting results changes the table for every user: the same
  // rights as the table values of any field.
  const unsigned rights = FieldDefinitionRights();
  if (!(rights & kFieldInsertRight)) SetDialogFieldEnabled(screen, kResultAddButton, true, true);
  if (!(rights & kFieldDeleteRight)) SetDialogFieldEnabled(screen, kResultDeleteButton, true, true);
  PushHelpContext(kHelpResult);
  chosenResult = 0;
  const INT_PTR answer = PvRunModal(screen);
  PopHelpContext();
  // Any ending other than IDOK answers 0, which LogDialerCall takes as going back to the note. The
  // exchange leaves no result behind for the next time.
  return answer == IDOK ? std::exchange(chosenResult, 0) : 0;
}

DialerSettings CurrentDialerSettings() { return settingsSource(); }

bool IsPhoneDialerOpen() { return dialer.screen != 0 && bool(dialer.window); }

void SetDialerSettingsSource(std::function<DialerSettings()> source) {
  settingsSource = source ? std::move(source) : ReadSettingsFromRecord;
}

void ClosePhoneDialer() {
  if (!dialer.screen || dialer.closing) return;
  dialer.closing = true;
  // Kept in a local because the state is reset before the screen ends; messages handled during the
  // teardown then find no open dialer.
  const PVSCREEN screen = dialer.screen;
  // Closes the address book files only if this dialer opened them, so that each open is matched by
  // one close.
  if (dialer.filesOpen) CloseAddressBookFiles();
  CloseModemPort(1);
  ClearCallResultMarks();
  PhoneDialer = HWND();
  dialer = DialerState{};
  barForm = BarForm{};
  PvEndScreen(screen, 0);
  TellCallerIdWindow(1);
  EndTelephonyCall();
}

// Opens the dialer and, depending on the mode, starts a call at once. The answer is an empty
// handle when the devices, the files, the screen or the dialling fail.
HWND ShowPhoneDialer(HWND owner, int mode, bool dialAtOnce, const std::string& numberText) {
  if (!CheckTelephonyDevices()) return HWND();
  // An open dialer is only restored and brought to the front; the mode and number passed in are
  // not applied to it.
  if (IsPhoneDialerOpen()) {
    SendMessage(dialer.window, WM_SYSCOMMAND, SC_MAXIMIZE);
    ShowWindow(dialer.window, true);
    BringWindowToTop(dialer.window);
    return dialer.window;
  }
  TellCallerIdWindow(0);
  dialer = DialerState{};
  dialer.mode = mode;
  dialer.dialAtOnce = dialAtOnce;
  dialer.handedNumber = numberText.substr(0, kNumberWidth);
  if (OpenAddressBookFiles() != 0) {
    dialer = DialerState{};
    return HWND();
  }
  dialer.filesOpen = true;
  dialer.notes = std::make_unique<char[]>(kNoteBufferSize);
  std::memset(dialer.notes.get(), 0, kNoteBufferSize);
  // Read once per opening, so changed preferences take effect the next time the dialer is opened.
  dialer.settings = settingsSource();

  dialer.screen = PvLoadScreen(nullptr, kDialerScreen, owner, &DialerProc);
  if (!dialer.screen) {
    CloseAddressBookFiles();
    dialer = DialerState{};
    ReportDialogCreateFailure();
    return HWND();
  }
  PvSetHook(dialer.screen, &DialerKeyHook);
  // Ties the note field to the buffer, between which PvPutField and PvGetField copy.
  PvBindField(dialer.screen, kDialerNoteField, dialer.notes.get(), kNoteBufferSize);
  LayOutNoteField();
  if (!PvShowModeless(dialer.screen)) {
    ReportDialogCreateFailure();
    ClosePhoneDialer();
    return HWND();
  }
  PhoneDialer = dialer.window;

  BeginTelephonyCall();
  SendMessage(Item(kDialerSubjectField), CB_LIMITTEXT, kSubjectWidth);
  SetDialerCallState(false);
  LoadDialerEntry();
  if (mode != kDialerWalksList) {
    for (int id : {kDialerPreviousButton, kDialerNextButton}) {
      ShowWindow(Item(id), false);
      PvProtectField(dialer.screen, id);
    }
  }
  UpdateTitle();
  if (mode != kDialerWalksList) {
    bool call = true;
    int phones = 0;
    for (int id = kDialerFirstPhone; id < kDialerFirstPhone + 4; ++id)
      phones += GetDlgItemText(dialer.window, id).empty() ? 0 : 1;
    if (dialAtOnce && dialer.handedNumber.empty() && phones > 1) {
      // The entry has several telephones: the dialer waits, the first chosen,
      // for the user to choose the one to dial.
      dialer.dialAtOnce = false;
      call = false;
    } else if (dialAtOnce) {
      // Lists the forms of the number handed in or, without one, of the first telephone.
      FillDialerNumbers(-1);
      if (GetDlgItemText(dialer.window, kDialerNumberField).empty()) {
        // Nothing to dial: the dialer walks the list instead.
        dialer.mode = kDialerWalksList;
        dialer.dialAtOnce = false;
        call = false;
        for (int id : {kDialerPreviousButton, kDialerNextButton}) {
          ShowWindow(Item(id), true);
          PvUnprotectField(dialer.screen, id);
        }
        // Run again because the mode has changed: Previous and Next are now opened where the list
        // allows it.
        SetDialerCallState(false);
      }
    } else {
      // Not asked to dial, the dialer opens with a call that is only timed.
      FillDialerNumbers(0);
      dialer.noDial = true;
    }
    // An answer of 0 also covers a call that was busy or cancelled; only failed dialling closes
    // the dialer here.
    if (call && StartDialerCall() != 0) {
      ClosePhoneDialer();
      return HWND();
    }
  }
  TellCallerIdWindow(0);
  // StartDialerCall runs modal loops in which the dialer can be closed, so it is checked again
  // before use. When dialling at once, StartDialerCall has posted its own message already.
  if (!dialer.dialAtOnce && IsPhoneDialerOpen()) PostMessage(dialer.window, kShowAndFocusSubject);
  if (IsPhoneDialerOpen()) UpdateWalkButtons();
  return dialer.window;
}

bool ReadDialerNotes(std::string* text) {
  // Answers false unless a call is running and its note field is open, which it is not where the
  // settings or rights allow no notes. A null `text` just asks.
  if (!IsPhoneDialerOpen() || !InCall() || !IsWindowEnabled(Item(kDialerNoteField))) return false;
  if (text) *text = GetDlgItemText(dialer.window, kDialerNoteField);
  return true;
}

void WriteDialerNotes(const std::string& text) {
  if (!IsPhoneDialerOpen()) return;
  // Leaves room for the terminating zero; the read that follows brings the bound buffer into line
  // with the field.
  SetDlgItemText(dialer.window, kDialerNoteField, text.substr(0, kNoteBufferSize - 1));
  PvGetField(dialer.screen, kDialerNoteField);
}

void TellToolWindowsCurrentEntryChanged() {
  // The window check skips a tool window that is not open.
  for (HWND window : {PhoneDialer, ActivityTimer})
    if (IsWindow(window)) SendMessage(window, kFollowCurrentEntry);
}
