/*
 * Runs the commands that record, play, choose, change and delete macros, with their dialogs. One
 * macro is held in memory: a recording puts its bytes there when it stops, loading a stored macro
 * replaces it, and playing and storing take it from there. Commands enter through
 * RunMacroCommandOperation, which may question the user before it starts the recorder. Recording
 * and playing go on after it returns and come back through the handlers for break, pause key,
 * limit and end, so these are set before the recorder starts.
 */
#include "integration/macro_command.h"

#include "core/text_store.h"
#include "framework/data_window_operations.h"
#include "framework/list_loader.h"
#include "integration/macro_recorder.h"
#include "integration/macro_store.h"

#include "core/error_report.h"
#include "data/file_table.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_bracket.h"
#include "platform/ui/window_messages.h"

#include <QByteArray>

#include <algorithm>
#include <utility>

namespace {

constexpr unsigned kRecordCommand = 10172;
constexpr unsigned kPlayCommand = 10173;
constexpr unsigned kRunNamedCommand = 10219;
constexpr unsigned kRunByNameCommand = 10256;
constexpr unsigned kChooseCommand = 33256;
constexpr int kTextRecording = 1073;
constexpr int kTextPlaying = 1074;
constexpr int kTextNotStored = 1075;
constexpr int kTextLimitReached = 1076;
constexpr int kTextInterrupted = 2348;
constexpr int kTextPaused = 2725;

// The one macro in memory, with its name and options as well as its data. It is empty until
// something is recorded or loaded, and each later recording or load overwrites it.
StoredMacro& Memory() {
  static StoredMacro memory;
  return memory;
}

// Text number 0 clears the state shown.
void ShowState(int text) { SetStatusText(0, text ? GetText(text) : ""); }

constexpr int kTextBroken = 1102;
constexpr int kTextNotChanged = 1077;

// The user's Ctrl+Break: playing stops, and a recording stops with what it holds
// kept in memory.
void BreakMacro() {
  // Registered both when a recording starts and when a macro plays, so it has to deal with either.
  // Unlike the record command it does not ask what to do with the recording.
  MacroRecorder& recorder = TheMacroRecorder();
  if (recorder.Recording()) Memory().data = recorder.StopRecording();
  recorder.StopPlaying();
  ShowState(0);
  ShowInfoMessage(kTextBroken);
}

constexpr int kStopDialog = 224;
constexpr int kStoreButton = 100;
constexpr int kKeepButton = 101;
constexpr int kDiscardButton = 102;
constexpr int kNameField = 110;
constexpr int kPrivateBox = 111;
constexpr int kWaitButton = 103;
constexpr int kQuestionText = 112;
constexpr int kTextInterruptCaption = 1079;
constexpr int kTextInterruptQuestion = 1080;
constexpr int kTextResume = 1081;

// While one of these is null its question goes to dialog 224; a function set here gives the answer
// instead.
MacroStopQuestion g_stopQuestion = nullptr;
MacroStopQuestion g_interruptQuestion = nullptr;

// Dialog 224: store under a name (only with an open folder), keep, or discard;
// interrupting, the second button resumes and the fourth lets the recording wait.
int AskWithDialog(HWND owner, std::string* name, int* privateWord, bool interrupt) {
  // Nobody is there to answer: the recording stays in memory, or goes on.
  if (BoxesUnattended()) return interrupt ? int{kMacroResume} : int{kMacroKeep};
  // Nothing typed into the question is recorded.
  ModalBracketScope paused;
  // The dialog is modal, so the procedure can use the caller's variables by reference. It writes
  // the name and privacy only when the store button is accepted; the other answers leave them as
  // they came in.
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      if (interrupt) {
        SetWindowText(dialog, GetText(kTextInterruptCaption));
        SetDlgItemText(dialog, kQuestionText, GetText(kTextInterruptQuestion));
        SetDlgItemText(dialog, kKeepButton, GetText(kTextResume));
      }
      ShowWindow(GetDlgItem(dialog, kWaitButton), interrupt);
      EnableWindow(GetDlgItem(dialog, kWaitButton), interrupt);
      SendMessage(GetDlgItem(dialog, kNameField), EM_LIMITTEXT, kMacroNameRoom);
      // The name and privacy chosen when the recording started.
      SetDlgItemText(dialog, kNameField, name->c_str());
      CheckDlgButton(dialog, kPrivateBox, *privateWord ? BST_CHECKED : 0);
      EnableWindow(GetDlgItem(dialog, kStoreButton), FolderIsOpen != 0);
      // Without an open folder the store button is disabled, so the focus starts on the button
      // that keeps or resumes. The 0 returned below tells the dialog manager to leave the focus
      // where it was put here.
      SetFocus(GetDlgItem(dialog, FolderIsOpen ? kNameField : kKeepButton));
      return 0;
    }
    if (message != WM_COMMAND) return 0;
    switch (LOWORD(wParam)) {
      case kStoreButton: {
        // The field's limit holds for typing but not for text set by the program, so the name is
        // cut to its room again.
        const std::string typed = GetDlgItemText(dialog, kNameField).substr(0, kMacroNameRoom);
        // An empty name does not close the dialog; the user is sent back to the field.
        if (typed.empty()) {
          SetFocus(GetDlgItem(dialog, kNameField));
          return 1;
        }
        *name = typed;
        *privateWord = IsDlgButtonChecked(dialog, kPrivateBox) ? 1 : 0;
        EndDialog(dialog, 10 + kMacroStore);
        return 1;
      }
      case kKeepButton:
      // Closing the dialog counts as the second button, so a recording is not lost by Escape.
      case IDCANCEL: EndDialog(dialog, 10 + kMacroKeep); return 1;
      case kDiscardButton: EndDialog(dialog, 10 + kMacroDiscard); return 1;
      case kWaitButton:
        if (!interrupt) return 1;
        EndDialog(dialog, 10 + kMacroWait);
        return 1;
      default: return 0;
    }
  };
  const INT_PTR result = DialogBoxParam(nullptr, ResourceId(kStopDialog), owner, procedure, 0);
  // The answers are passed with 10 added, so that even an answer of value 0 differs from the 0 or
  // -1 of a dialog that could not be shown. In that case the recording is kept.
  if (result < 10) {
    ReportDialogCreateFailure();
    return kMacroKeep;
  }
  return static_cast<int>(result - 10);
}

constexpr int kOptionsDialog = 3222;
constexpr int kPropertiesDialog = 221;
constexpr int kRepetitionsDialog = 223;
constexpr int kAskBox = 112;
constexpr int kEverybodyRadio = 113;
constexpr int kOnlyMeRadio = 114;
constexpr int kPlayingList = 115;
constexpr int kRecordingList = 116;
constexpr int kRepetitionsField = 110;
constexpr int kMostRepetitions = 9999;
// How a macro plays (option A), in value order; what a recording notes (option
// B), listed as value 1, 0, 2 so the usual choice comes first.
constexpr std::pair<int, int> kPlayingChoices[] = {{kMacroPlayAtPace, 1023}, {kMacroPlayAtOnce, 1024}};
constexpr std::pair<int, int> kRecordingChoices[] = {
    {kMacroKeysAndClicks, 1050}, {kMacroKeysOnly, 1051}, {kMacroKeysClicksPauses, 1052}};

// Each row carries its value as item data, because the row number says nothing about it: in the
// recording list, row 0 holds value 1 and row 1 holds value 0. A value that matches no choice
// leaves the list without a selection.
template <std::size_t N>
void FillChoices(HWND dialog, int id, const std::pair<int, int> (&choices)[N], int value) {
  for (const auto& [choice, text] : choices) {
    const LRESULT row = SendDlgItemMessage(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetText(text)));
    SendDlgItemMessage(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(row), choice);
    if (choice == value) SendDlgItemMessage(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(row));
  }
}

// With no row selected the fallback is returned; the callers pass the present option, which so
// stays unchanged.
int ChosenValue(HWND dialog, int id, int fallback) {
  const LRESULT row = SendDlgItemMessage(dialog, id, CB_GETCURSEL);
  return row < 0 ? fallback : static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(row)));
}

// The name and options of a macro: dialog 3222 for a new recording (with what
// it records), 221 for a stored macro's properties. True on OK, with *macro
// changed; a name is needed for a stored macro only.
bool AskMacroOptions(HWND owner, int dialogId, StoredMacro* macro) {
  const bool recording = dialogId == kOptionsDialog;
  StoredMacro chosen = *macro;  // Cancel leaves the macro as it was
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      SendMessage(GetDlgItem(dialog, kNameField), EM_LIMITTEXT, kMacroNameRoom);
      SetDlgItemText(dialog, kNameField, chosen.name.c_str());
      CheckDlgButton(dialog, kAskBox, chosen.askRepetitions ? BST_CHECKED : 0);
      CheckDlgButton(dialog, chosen.privateWord ? kOnlyMeRadio : kEverybodyRadio, BST_CHECKED);
      FillChoices(dialog, kPlayingList, kPlayingChoices, chosen.optionA);
      if (recording) FillChoices(dialog, kRecordingList, kRecordingChoices, chosen.optionB);
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    switch (LOWORD(wParam)) {
      case IDOK: {
        const std::string name = GetDlgItemText(dialog, kNameField).substr(0, kMacroNameRoom);
        // A new recording may go without a name here, since the question at its end offers the
        // name field again.
        if (name.empty() && !recording) {
          SetFocus(GetDlgItem(dialog, kNameField));
          return 1;
        }
        chosen.name = name;
        chosen.askRepetitions = IsDlgButtonChecked(dialog, kAskBox) ? 1 : 0;
        chosen.privateWord = IsDlgButtonChecked(dialog, kOnlyMeRadio) ? 1 : 0;
        chosen.optionA = static_cast<int16_t>(ChosenValue(dialog, kPlayingList, chosen.optionA));
        // The properties dialog has no choice of what is recorded, so a stored macro keeps the
        // value it was loaded with.
        if (recording) chosen.optionB = static_cast<int16_t>(ChosenValue(dialog, kRecordingList, chosen.optionB));
        EndDialog(dialog, IDOK);
        return 1;
      }
      case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
      default: return 0;
    }
  };
  const INT_PTR result = DialogBoxParam(nullptr, ResourceId(dialogId), owner, procedure, 0);
  if (result < 0) ReportDialogCreateFailure();
  // A dialog that failed to open ends here too, like Cancel, and *macro is not touched.
  if (result != IDOK) return false;
  *macro = std::move(chosen);
  return true;
}

// Dialog 223: how often to play; 0 for Cancel or 0 typed.
int AskRepetitions(HWND owner) {
  int count = 0;
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      // Four characters are enough for the highest count, 9999.
      SendMessage(GetDlgItem(dialog, kRepetitionsField), EM_LIMITTEXT, 4);
      SetDlgItemInt(dialog, kRepetitionsField, 1);
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    if (LOWORD(wParam) == IDOK) {
      bool read = false;
      const int typed = GetDlgItemInt(dialog, kRepetitionsField, &read);
      // Input that is no number counts as 0, the same as Cancel, and PlayMemory plays nothing for
      // a count below 1. So 12 plays twelve times, and an empty field not at all.
      count = read ? std::clamp(typed, 0, kMostRepetitions) : 0;
      EndDialog(dialog, IDOK);
      return 1;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(dialog, IDCANCEL);
      return 1;
    }
    return 0;
  };
  const INT_PTR result = DialogBoxParam(nullptr, ResourceId(kRepetitionsDialog), owner, procedure, 0);
  if (result < 0) ReportDialogCreateFailure();
  return result == IDOK ? count : 0;
}

constexpr int kListDialog = 220;
constexpr int kListField = 102;
constexpr int kNewButton = 103;
constexpr int kPropertiesButton = 104;
constexpr int kDeleteButton = 105;
constexpr int kTextDeleteQuestion = 1060;
constexpr int kTextClose = 900;
constexpr int kNewRecording = -2;

// Dialog 220: the number of the macro chosen, 0 for none, kNewRecording when the
// user asked for a new recording.
int ChooseMacro(HWND owner) {
  // The list would wait for a choice that nobody can make, so the answer is that none was chosen.
  if (BoxesUnattended()) return 0;
  int chosen = 0;
  auto list = [](HWND dialog) { return GetDlgItem(dialog, kListField); };
  // OK, properties and delete need a macro to work on. This runs at the start and again after a
  // delete, which may have emptied the list.
  auto buttons = [&](HWND dialog) {
    const bool any = SendMessage(list(dialog), LB_GETCOUNT) > 0;
    for (int id : {IDOK, kPropertiesButton, kDeleteButton})
      if (HWND button = GetDlgItem(dialog, id)) EnableWindow(button, any);
  };
  // Gives the macro number kept as the row's item data, not the row. 0 stands for no selection,
  // which is why the commands below can test the result as a condition.
  auto selected = [&](HWND dialog) {
    const LRESULT index = SendMessage(list(dialog), LB_GETCURSEL);
    return index < 0 ? 0 : static_cast<int>(SendMessage(list(dialog), LB_GETITEMDATA, index));
  };
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      for (const auto& [number, name] : ListMacros()) {
        // The message answers the row where the name was put, which in a sorted list need not be
        // the last one, so the number is attached to that row.
        const LRESULT index = SendMessage(list(dialog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        SendMessage(list(dialog), LB_SETITEMDATA, index, number);
      }
      SendMessage(list(dialog), LB_SETCURSEL, 0);
      buttons(dialog);
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    const int id = LOWORD(wParam);
    // A double click on a row does the same as OK. With nothing selected neither closes the
    // dialog.
    if ((id == IDOK || (id == kListField && HIWORD(wParam) == LBN_DBLCLK)) && selected(dialog)) {
      chosen = selected(dialog);
      EndDialog(dialog, 1);
      return 1;
    }
    if (id == kNewButton) {
      // The negative value keeps this apart from both 0 for none and a macro's number. The
      // recording itself starts only after this dialog has closed, in RunMacroCommandOperation.
      chosen = kNewRecording;
      EndDialog(dialog, 1);
      return 1;
    }
    if (id == kPropertiesButton && selected(dialog)) {
      const int number = selected(dialog);
      StoredMacro macro;
      // The macro is read from the store at this moment and changed in a local copy; if it cannot
      // be read or the user cancels, the store and the list stay as they are.
      if (!SelectMacroByNumber(number, &macro) || !AskMacroOptions(dialog, kPropertiesDialog, &macro)) return 1;
      if (!ChangeMacroProperties(number, macro)) {
        ShowInfoMessage(kTextNotChanged);
        return 1;
      }
      // A list box cannot change a row's text in place, so the row is deleted and inserted again
      // at the same index. The number and the selection go with the old row and must be set again;
      // without the number, selected would no longer find the macro.
      const LRESULT index = SendMessage(list(dialog), LB_GETCURSEL);
      SendMessage(list(dialog), LB_DELETESTRING, index);
      SendMessage(list(dialog), LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(macro.name.substr(0, kMacroNameRoom).c_str()));
      SendMessage(list(dialog), LB_SETITEMDATA, index, number);
      SendMessage(list(dialog), LB_SETCURSEL, index);
      // The change is already stored and leaving the dialog does not take it back, so the button
      // no longer says that it cancels.
      SetDlgItemText(dialog, IDCANCEL, GetText(kTextClose));
      return 1;
    }
    if (id == kDeleteButton && selected(dialog)) {
      const LRESULT index = SendMessage(list(dialog), LB_GETCURSEL);
      std::string name;
      // The name for the question is looked up by number in a fresh list.
      for (const auto& [number, text] : ListMacros())
        if (number == selected(dialog)) name = text;
      // The macro is deleted only after OK. A refusal or a failed delete leaves the row in the
      // list.
      if (!AskOkCancel(kTextDeleteQuestion, 0, name.c_str()) || !DeleteMacro(selected(dialog))) return 1;
      SendMessage(list(dialog), LB_DELETESTRING, index);
      // The row above the deleted one is selected: after row 3 that is row 2, and after row 0 the
      // new row 0. An empty list gets no selection.
      if (SendMessage(list(dialog), LB_GETCOUNT) > 0) SendMessage(list(dialog), LB_SETCURSEL, index > 0 ? index - 1 : 0);
      buttons(dialog);
      SetDlgItemText(dialog, IDCANCEL, GetText(kTextClose));
      return 1;
    }
    if (id == IDCANCEL) {
      EndDialog(dialog, 0);
      return 1;
    }
    return 0;
  };
  const INT_PTR result = DialogBoxParam(nullptr, ResourceId(kListDialog), owner, procedure, 0);
  if (result < 0) ReportDialogCreateFailure();
  // Cancel ends the dialog with 0 and a failed creation gives a negative result; both count as no
  // choice.
  return result == 1 ? chosen : 0;
}

int AskAtStop(HWND owner, std::string* name, int* privateWord) {
  return g_stopQuestion ? g_stopQuestion(name, privateWord) : AskWithDialog(owner, name, privateWord, false);
}

// The recording in memory after the question at its end: stored under the name
// given (with an open folder), kept, or discarded.
void KeepStopped(int answer, const std::string& name, int privateWord) {
  // A store answer without an open folder matches neither branch, so the recording just stays in
  // memory.
  if (answer == kMacroStore && FolderIsOpen) {
    // The name is set in memory as well, so it is still there to be offered again if storing
    // fails.
    Memory().name = name;
    if (!StoreMacroInMemory(name, privateWord)) ShowInfoMessage(kTextNotStored);
  } else if (answer == kMacroDiscard) {
    // The name and options go back to their defaults along with the data.
    Memory() = StoredMacro{};
  }
}

// The user interrupted a recording.
void InterruptRecording() {
  MacroRecorder& recorder = TheMacroRecorder();
  // The question works on copies, so resuming or waiting leaves the name and privacy in memory as
  // they were.
  std::string name = Memory().name;
  int privateWord = Memory().privateWord;
  const int answer = g_interruptQuestion ? g_interruptQuestion(&name, &privateWord)
                                         : AskWithDialog(HWND(), &name, &privateWord, true);
  // The recording may have ended while the question was up.
  if (!recorder.Recording()) return;
  switch (answer) {
    case kMacroStoreAndStop:
    case kMacroDiscardAndStop:
      // The data must be in memory before KeepStopped runs, because that stores or discards what
      // the memory holds.
      Memory().data = recorder.StopRecording();
      ShowState(0);
      KeepStopped(answer, name, privateWord);
      return;
    case kMacroWait:
      // The recorder still counts as recording while it waits; the next pause key makes it go on,
      // without a question.
      recorder.SetUserPaused(true);
      ShowState(kTextInterrupted);
      return;
    default: ShowState(kTextRecording); return;
  }
}

// Plays the macro in memory; one that asks how often is asked unless `ask` is
// false (another program's RunMacro says nothing of it).
bool PlayMemory(HWND owner, bool ask) {
  MacroRecorder& recorder = TheMacroRecorder();
  // Playing refuses to start over a recording or another playing macro, and with nothing recorded
  // or loaded.
  if (recorder.Recording() || recorder.Playing() || Memory().data.isEmpty()) return false;
  int repetitions = 1;
  // Nobody at the screen to ask: the macro plays once.
  if (ask && Memory().askRepetitions && !BoxesUnattended()) repetitions = AskRepetitions(owner);
  if (repetitions < 1) return false;
  // The state is shown and the handlers are set before Play, so that the end of the macro finds
  // them in place and its clearing of the state is not overwritten.
  ShowState(kTextPlaying);
  // The macro plays on from the event loop after this returns; its end clears
  // the state it shows.
  recorder.SetFinished([] {
    ShowState(0);
    // The lists that waited while the macro played catch up with its last entry.
    StepListsAfterMacro();
  });
  recorder.SetBreak(&BreakMacro);
  recorder.SetPauseKey(&MacroPauseKey);
  const bool started = recorder.Play(Memory().data, repetitions, Memory().optionA);
  // Covers a macro that did not start, or that is already over when Play returns.
  if (!recorder.Playing()) ShowState(0);
  return started;
}

}  // namespace

// Returns the function set before, so a caller can put it back; null brings the dialog back.
MacroStopQuestion SetMacroStopQuestion(MacroStopQuestion question) { return std::exchange(g_stopQuestion, question); }

// Works as SetMacroStopQuestion does, for the question asked when a recording is interrupted.
MacroStopQuestion SetMacroInterruptQuestion(MacroStopQuestion question) {
  return std::exchange(g_interruptQuestion, question);
}

// While a macro plays, the key switches between paused and playing. While recording, the first
// press asks what to do, and a press during a wait resumes without asking. Otherwise it does
// nothing.
void MacroPauseKey() {
  MacroRecorder& recorder = TheMacroRecorder();
  if (recorder.Playing()) {
    const bool pause = !recorder.UserPaused();
    recorder.SetUserPaused(pause);
    ShowState(pause ? kTextPaused : kTextPlaying);
  } else if (recorder.Recording()) {
    if (!recorder.UserPaused()) {
      InterruptRecording();
      return;
    }
    recorder.SetUserPaused(false);
    ShowState(kTextRecording);
  }
}

bool MacroPausedByUser() { return TheMacroRecorder().UserPaused(); }

// Returns 1 when the command was carried out and 0 when it was refused, cancelled or not known
// here. Only the two commands that run a macro by name read lParam, as a pointer to that name.
int RunMacroCommandOperation(HWND frame, unsigned command, std::intptr_t lParam) {
  MacroRecorder& recorder = TheMacroRecorder();
  switch (command) {
    case kRecordCommand:
      // The same command starts and ends a recording. The data goes into memory before the
      // question, so it is there whatever the answer.
      if (recorder.Recording()) {
        Memory().data = recorder.StopRecording();
        ShowState(0);
        std::string name = Memory().name;
        int privateWord = Memory().privateWord;
        const int answer = AskAtStop(frame, &name, &privateWord);
        KeepStopped(answer, name, privateWord);
        return 1;
      }
      if (recorder.Playing()) return 0;
      // The name and options of the new recording; nobody at the screen keeps the last ones.
      if (!BoxesUnattended()) {
        StoredMacro options = Memory();
        // Cancel returns before anything in memory has changed, so an earlier recording can still
        // be played.
        if (!AskMacroOptions(frame, kOptionsDialog, &options)) return 0;
        Memory() = std::move(options);
      }
      // Only the old data is dropped; the name and options just chosen stay for the question at
      // the end and for playing.
      Memory().data.clear();
      recorder.SetBreak(&BreakMacro);
      recorder.SetPauseKey(&MacroPauseKey);
      // This handler can run long after the function has returned, so it captures nothing and
      // fetches the recorder again. What was recorded up to the limit is kept in memory, and the
      // user is told but not asked to store it.
      recorder.SetLimit(MacroDataLimit(), [] {
        Memory().data = TheMacroRecorder().StopRecording();
        ShowState(0);
        ShowInfoMessage(kTextLimitReached);
      });
      recorder.StartRecording(Memory().optionB);
      ShowState(kTextRecording);
      return 1;
    case kPlayCommand: return PlayMemory(frame, true) ? 1 : 0;
    case kRunNamedCommand:
    case kRunByNameCommand: {
      const char* name = reinterpret_cast<const char*>(lParam);
      StoredMacro loaded;
      // The macro is loaded into a local first, so a null or unknown name leaves the one in memory
      // alone.
      if (!name || !SelectMacroByName(name, &loaded)) return 0;
      Memory() = loaded;
      // Command 10256 lets a macro that asks for its repetitions do so; 10219 plays it once
      // without a question.
      return PlayMemory(frame, command == kRunByNameCommand) ? 1 : 0;
    }
    case kChooseCommand: {
      if (recorder.Recording() || recorder.Playing()) return 0;
      const int chosen = ChooseMacro(frame);
      // A new recording takes the same path as the record command, with its options dialog.
      if (chosen == kNewRecording) return RunMacroCommandOperation(frame, kRecordCommand, 0);
      StoredMacro loaded;
      // Besides no choice, this catches a macro that can no longer be loaded.
      if (chosen <= 0 || !SelectMacroByNumber(chosen, &loaded)) return 0;
      Memory() = loaded;
      return PlayMemory(frame, true) ? 1 : 0;
    }
    default: return 0;
  }
}

bool MacroRecording() { return TheMacroRecorder().Recording(); }
bool MacroPlaying() { return TheMacroRecorder().Playing(); }
bool MacroInMemory() { return !Memory().data.isEmpty(); }

std::vector<std::string> VisibleMacroNames() {
  std::vector<std::string> names;
  for (const auto& [number, name] : ListMacros()) names.push_back(name);
  return names;
}

// Both pauses are lifted first, so that none carries over to the next recording or playing. A
// running recording is saved to memory before the memory may be freed; the other way round, its
// data would come back after the freeing.
void StopMacroRecorder(bool freeMemory) {
  MacroRecorder& recorder = TheMacroRecorder();
  recorder.SetRecordingPaused(false);
  recorder.SetUserPaused(false);
  if (recorder.Recording()) Memory().data = recorder.StopRecording();
  recorder.StopPlaying();
  if (freeMemory) Memory() = StoredMacro{};
  ShowState(0);
}

// The name and privacy are put on a copy, so the macro in memory does not change. Any result other
// than kStored gives false.
bool StoreMacroInMemory(const std::string& name, int privateWord) {
  StoredMacro macro = Memory();
  macro.name = name;
  macro.privateWord = static_cast<int16_t>(privateWord);
  return StoreMacro(macro) == MacroStoreResult::kStored;
}

// The reference stays valid while the program runs, but what it shows changes with the next
// recording, load or discard; a caller that needs the present data later must copy it.
const QByteArray& MacroMemory() { return Memory().data; }
