#include "integration/macro_command.h"

#include "core/text_store.h"
#include "framework/data_window_operations.h"
#include "integration/macro_recorder.h"
#include "integration/macro_store.h"

#include <QByteArray>

namespace {

constexpr unsigned kRecordCommand = 10172;
constexpr unsigned kPlayCommand = 10173;
constexpr unsigned kRunNamedCommand = 10219;
constexpr unsigned kRunByNameCommand = 10256;
constexpr int kTextRecording = 1073;
constexpr int kTextPlaying = 1074;

StoredMacro& Memory() {
  static StoredMacro memory;
  return memory;
}

void ShowState(int text) { SetStatusText(0, text ? GetText(text) : ""); }

bool PlayMemory() {
  MacroRecorder& recorder = TheMacroRecorder();
  if (recorder.Recording() || recorder.Playing() || Memory().data.isEmpty()) return false;
  ShowState(kTextPlaying);
  const bool started = recorder.Play(Memory().data, 1, Memory().optionA);
  if (!recorder.Playing()) ShowState(0);
  return started;
}

}  // namespace

int RunMacroCommandOperation(HWND, unsigned command, std::intptr_t lParam) {
  MacroRecorder& recorder = TheMacroRecorder();
  switch (command) {
    case kRecordCommand:
      if (recorder.Recording()) {
        Memory().data = recorder.StopRecording();
        ShowState(0);
        return 1;
      }
      if (recorder.Playing()) return 0;
      Memory().data.clear();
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
