#include "integration/macro_command.h"

#include "core/text_store.h"
#include "framework/data_window_operations.h"
#include "integration/macro_recorder.h"
#include "integration/macro_store.h"

#include "core/error_report.h"
#include "data/file_table.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_bracket.h"
#include "platform/ui/window_messages.h"

#include <QByteArray>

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

StoredMacro& Memory() {
  static StoredMacro memory;
  return memory;
}

void ShowState(int text) { SetStatusText(0, text ? GetText(text) : ""); }

constexpr int kStopDialog = 224;
constexpr int kStoreButton = 100;
constexpr int kKeepButton = 101;
constexpr int kDiscardButton = 102;
constexpr int kNameField = 110;
constexpr int kPrivateBox = 111;

MacroStopQuestion g_stopQuestion = nullptr;

// Dialog 224: store under a name (only with an open folder), keep, or discard.
int AskWithDialog(HWND owner, std::string* name, int* privateWord) {
  // Nobody is there to answer: the recording stays in memory.
  if (BoxesUnattended()) return kMacroKeep;
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      SendMessage(GetDlgItem(dialog, kNameField), EM_LIMITTEXT, kMacroNameRoom);
      EnableWindow(GetDlgItem(dialog, kStoreButton), FolderIsOpen != 0);
      SetFocus(GetDlgItem(dialog, FolderIsOpen ? kNameField : kKeepButton));
      return 0;
    }
    if (message != WM_COMMAND) return 0;
    switch (LOWORD(wParam)) {
      case kStoreButton: {
        const std::string typed = GetDlgItemText(dialog, kNameField).substr(0, kMacroNameRoom);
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
      case IDCANCEL: EndDialog(dialog, 10 + kMacroKeep); return 1;
      case kDiscardButton: EndDialog(dialog, 10 + kMacroDiscard); return 1;
      default: return 0;
    }
  };
  const INT_PTR result = DialogBoxParam(nullptr, ResourceId(kStopDialog), owner, procedure, 0);
  if (result < 10) {
    ReportDialogCreateFailure();
    return kMacroKeep;
  }
  return static_cast<int>(result - 10);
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
  if (BoxesUnattended()) return 0;
  int chosen = 0;
  auto list = [](HWND dialog) { return GetDlgItem(dialog, kListField); };
  auto buttons = [&](HWND dialog) {
    const bool any = SendMessage(list(dialog), LB_GETCOUNT) > 0;
    for (int id : {IDOK, kPropertiesButton, kDeleteButton})
      if (HWND button = GetDlgItem(dialog, id)) EnableWindow(button, any);
  };
  auto selected = [&](HWND dialog) {
    const LRESULT index = SendMessage(list(dialog), LB_GETCURSEL);
    return index < 0 ? 0 : static_cast<int>(SendMessage(list(dialog), LB_GETITEMDATA, index));
  };
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      for (const auto& [number, name] : ListMacros()) {
        const LRESULT index = SendMessage(list(dialog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        SendMessage(list(dialog), LB_SETITEMDATA, index, number);
      }
      SendMessage(list(dialog), LB_SETCURSEL, 0);
      buttons(dialog);
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    const int id = LOWORD(wParam);
    if ((id == IDOK || (id == kListField && HIWORD(wParam) == LBN_DBLCLK)) && selected(dialog)) {
      chosen = selected(dialog);
      EndDialog(dialog, 1);
      return 1;
    }
    if (id == kNewButton) {
      chosen = kNewRecording;
      EndDialog(dialog, 1);
      return 1;
    }
    if (id == kDeleteButton && selected(dialog)) {
      const LRESULT index = SendMessage(list(dialog), LB_GETCURSEL);
      std::string name;
      for (const auto& [number, text] : ListMacros())
        if (number == selected(dialog)) name = text;
      if (!AskOkCancel(kTextDeleteQuestion, 0, name.c_str()) || !DeleteMacro(selected(dialog))) return 1;
      SendMessage(list(dialog), LB_DELETESTRING, index);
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
  return result == 1 ? chosen : 0;
}

int AskAtStop(HWND owner, std::string* name, int* privateWord) {
  return g_stopQuestion ? g_stopQuestion(name, privateWord) : AskWithDialog(owner, name, privateWord);
}

bool PlayMemory() {
  MacroRecorder& recorder = TheMacroRecorder();
  if (recorder.Recording() || recorder.Playing() || Memory().data.isEmpty()) return false;
  ShowState(kTextPlaying);
  const bool started = recorder.Play(Memory().data, 1, Memory().optionA);
  if (!recorder.Playing()) ShowState(0);
  return started;
}

}  // namespace

MacroStopQuestion SetMacroStopQuestion(MacroStopQuestion question) { return std::exchange(g_stopQuestion, question); }

int RunMacroCommandOperation(HWND frame, unsigned command, std::intptr_t lParam) {
  MacroRecorder& recorder = TheMacroRecorder();
  switch (command) {
    case kRecordCommand:
      if (recorder.Recording()) {
        Memory().data = recorder.StopRecording();
        ShowState(0);
        std::string name;
        int privateWord = 0;
        const int answer = AskAtStop(frame, &name, &privateWord);
        if (answer == kMacroStore && FolderIsOpen) {
          Memory().name = name;
          if (!StoreMacroInMemory(name, privateWord)) ShowInfoMessage(kTextNotStored);
        } else if (answer == kMacroDiscard) {
          Memory() = StoredMacro{};
        }
        return 1;
      }
      if (recorder.Playing()) return 0;
      Memory().data.clear();
      recorder.SetLimit(MacroDataLimit(), [] {
        Memory().data = TheMacroRecorder().StopRecording();
        ShowState(0);
        ShowInfoMessage(kTextLimitReached);
      });
      recorder.StartRecording(Memory().optionB);
      ShowState(kTextRecording);
      return 1;
    case kPlayCommand: return PlayMemory() ? 1 : 0;
    case kRunNamedCommand:
    case kRunByNameCommand: {
      const char* name = reinterpret_cast<const char*>(lParam);
      StoredMacro loaded;
      if (!name || !SelectMacroByName(name, &loaded)) return 0;
      Memory() = loaded;
      return PlayMemory() ? 1 : 0;
    }
    case kChooseCommand: {
      if (recorder.Recording() || recorder.Playing()) return 0;
      const int chosen = ChooseMacro(frame);
      if (chosen == kNewRecording) return RunMacroCommandOperation(frame, kRecordCommand, 0);
      StoredMacro loaded;
      if (chosen <= 0 || !SelectMacroByNumber(chosen, &loaded)) return 0;
      Memory() = loaded;
      return PlayMemory() ? 1 : 0;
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

void StopMacroRecorder(bool freeMemory) {
  MacroRecorder& recorder = TheMacroRecorder();
  recorder.SetRecordingPaused(false);
  if (recorder.Recording()) Memory().data = recorder.StopRecording();
  recorder.StopPlaying();
  if (freeMemory) Memory() = StoredMacro{};
  ShowState(0);
}

bool StoreMacroInMemory(const std::string& name, int privateWord) {
  StoredMacro macro = Memory();
  macro.name = name;
  macro.privateWord = static_cast<int16_t>(privateWord);
  return StoreMacro(macro) == MacroStoreResult::kStored;
}

const QByteArray& MacroMemory() { return Memory().data; }
