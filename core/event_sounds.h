#pragma once
// Sounds that mark alarms, search results, refused actions and arriving mail.
//
// Each event's sound file is the default value of the user's sound-scheme key
//   HKEY_CURRENT_USER \ AppEvents \ Schemes \ Apps \ Crvwin \ <event name> \ .current
// An empty or missing value means the user chose silence. Sounds play
// asynchronously; a file that cannot be played gives the system beep instead.

#include <QString>
#include <functional>

inline constexpr int kSoundAlarm = 1;
inline constexpr int kSoundSearchNoneFound = 2;
inline constexpr int kSoundSearchSomeFound = 3;
inline constexpr int kSoundActionNotAllowed = 4;
inline constexpr int kSoundEmailArrived = 5;

// "KV_Alarm" ... "KV_EmailArrived" for events 1 to 5, null for any other.
const char* EventSoundName(int event);

// An event outside 1 to 5 beeps. Never fails.
void PlayEventSound(int event);
// The alarm check's sound: event 1.
void PlayAlarmSound();

// How sounds come out. `play` starts a sound file (a local path) without waiting
// and answers whether it could start; `beep` is the platform's default message
// beep. The standard player is Qt Multimedia's sound effect (WAV files): a missing
// file answers false, and a file whose loading fails later gives the beep then.
// Empty functions restore the standard ones.
struct SoundOutput {
  std::function<bool(const QString& file)> play;
  std::function<void()> beep;
};
void SetSoundOutput(SoundOutput output);
