#include "core/event_sounds.h"

#include "core/file_paths.h"
#include "core/registry_access.h"

#include <QApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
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

SoundOutput& Output();

// Qt Multimedia's sound effect, one per sound, gone when it has played. A file that
// turns out not to play (no such sound format, no audio output) gives the beep once
// its loading has failed; a missing file gives it at once.
bool StandardPlay(const QString& file) {
  if (!QCoreApplication::instance() || !QFileInfo(file).isFile()) return false;
  auto* effect = new QSoundEffect(QCoreApplication::instance());
  auto settle = [effect] {
    switch (effect->status()) {
      case QSoundEffect::Ready:
        effect->play();
        break;
      case QSoundEffect::Error:
        effect->deleteLater();
        Output().beep();
        break;
      default:
        break;
    }
  };
  QObject::connect(effect, &QSoundEffect::statusChanged, effect, settle);
  QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
    if (!effect->isPlaying()) effect->deleteLater();
  });
  effect->setSource(QUrl::fromLocalFile(file));
  return true;
}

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

void PlayAlarmSound() { PlayEventSound(kSoundAlarm); }

void SetSoundOutput(SoundOutput output) {
  Output().play = output.play ? std::move(output.play) : StandardPlay;
  Output().beep = output.beep ? std::move(output.beep) : StandardBeep;
}
