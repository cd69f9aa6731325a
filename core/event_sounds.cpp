#include "core/event_sounds.h"

#include "core/file_paths.h"
#include "core/registry_access.h"

#include <QApplication>
#include <array>

namespace {

constexpr int kMaxSoundPath = 264;

constexpr std::array<const char*, 5> kEventNames = {
    "KV_Alarm", "KV_SearchNoneFound", "KV_SearchSomeFound", "KV_ActionNotAllowed",
    "KV_EmailArrived"};

void StandardBeep() {
  // A beep needs the window system; without a QApplication there is nobody to hear it.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

bool StandardPlay(const QString&) { return false; }

SoundOutput& Output() {
  static SoundOutput output{StandardPlay, StandardBeep};
  return output;
}

}  // namespace

const char* EventSoundName(int event) {
  if (event < 1 || event > static_cast<int>(kEventNames.size())) return nullptr;
  return kEventNames[static_cast<size_t>(event - 1)];
}

void PlayEventSound(int event) {
  const char* name = EventSoundName(event);
  if (!name) {
    Output().beep();
    return;
  }
  char path[kMaxSoundPath + 1];
  const int length = ReadRegistryPathString(kUserScope, "AppEvents", "Schemes", "Apps", "Crvwin",
                                            name, ".current", nullptr, "", path, kMaxSoundPath);
  if (length == 0) return;
  if (!Output().play(NativePath(path))) Output().beep();
}

void SetSoundOutput(SoundOutput output) {
  Output().play = output.play ? std::move(output.play) : StandardPlay;
  Output().beep = output.beep ? std::move(output.beep) : StandardBeep;
}
