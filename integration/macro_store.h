#pragma once
// Keystroke macros kept in data file 11: records of kind 1, an 88-byte fixed part
// (number, owner, private word, name, ask-repetitions and the two playback
// options, the length of the recording) followed by the recorded bytes, written
// in chunks of 2,048 bytes. A macro is visible to its owner and, when its private
// word is 0, to everybody.

#include <QByteArray>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr uint16_t kMacroKind = 1;
inline constexpr uint32_t kMacroChunkSize = 2048;
inline constexpr int kMacroNameRoom = 31;

struct StoredMacro {
  std::string name;  // at most 31 characters, Windows-1252
  int16_t privateWord = 0;
  int16_t askRepetitions = 0;
  int16_t optionA = 0;
  int16_t optionB = 1;
  QByteArray data;
};

enum class MacroStoreResult { kStored, kNotStored, kTooLong, kChunkFailed };

// Stores the macro under the first free number from 1, owned by the logged-in
// user. A recording longer than a record can hold is refused; a chunk that fails
// takes the partial record away again.
MacroStoreResult StoreMacro(const StoredMacro& macro, int* number = nullptr);
// The first visible macro of that name in number order; false when none.
bool SelectMacroByName(const std::string& name, StoredMacro* out);
// The visible macro of that number; false when none.
bool SelectMacroByNumber(int number, StoredMacro* out);
// The visible macros {number, name} in number order.
std::vector<std::pair<int, std::string>> ListMacros();
// Changes a visible macro's name, ask-repetitions, private word and playing
// option in place; made private it becomes the logged-in user's. The recording
// stays as it is. False when it is not there or cannot be written.
bool ChangeMacroProperties(int number, const StoredMacro& properties);
// Deletes a visible macro; false when it is not there.
bool DeleteMacro(int number);
// The most recorded bytes one macro record holds.
uint32_t MacroDataLimit();
