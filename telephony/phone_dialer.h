#pragma once
// The phone dialer: a window in which the user calls one of the four telephones
// of an Address Book entry, times the call, writes a call note and records how
// the call went. It opens for the current entry and either walks the Address
// Book list with it (previous and next buttons) or serves a single call; a
// single call may dial at once or only be timed and logged. Each logged call
// marks its result on the entry's rows in the lists until the dialer closes.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_handle.h"

// Modes: the dialer walks the Address Book list, serves one call for the
// current entry, or one call without an entry (a caller not in the Address Book).
inline constexpr int kDialerWalksList = 1;
inline constexpr int kDialerSingleCall = 0;
inline constexpr int kDialerNoEntry = -1;

// Opens the dialer or brings it forward; dialAtOnce dials the handed number (or
// the entry's first telephone) as the dialer opens. The dialer's window, or a
// null handle when it cannot open (no telephone devices, no Address Book files,
// a screen that cannot be made) or when dialling at once failed.
HWND ShowPhoneDialer(HWND owner, int mode, bool dialAtOnce, const std::string& numberText = {});
bool IsPhoneDialerOpen();
// Closes an open dialer as its Close button does.
void ClosePhoneDialer();

// The user's settings the dialer goes by, read from the user's record as the
// dialer opens; tests hand in their own (null: the record again).
struct DialerSettings {
  int modemPortCode = 3;     // 3: the user dials by hand
  int callNoteMode = 0;      // 0 none, 1 on the entry, 2 personal, 3 both
  bool askCallResult = false;
  bool useTapi = false;      // the platform's telephony is chosen
};
void SetDialerSettingsSource(std::function<DialerSettings()> source);
DialerSettings CurrentDialerSettings();

// The call-result chooser (screen 196): the number of the result chosen, 0 on
// Cancel. Adding and deleting results needs the definitions rights that the
// table values need.
std::uint16_t ChooseCallResult(HWND owner);

// Shuts a field (disabled and protected in the run time, and with withWindow its
// window disabled) or opens it again (enabled; with withWindow its window enabled
// and unprotected, without it a protected field stays protected).
void SetDialogFieldEnabled(PVSCREEN screen, int fieldId, bool shut, bool withWindow);

// The dialer's notes field for other windows that add to a running call's note:
// its text and a way to put a new one; false while no call note can be written.
bool ReadDialerNotes(std::string* text);
void WriteDialerNotes(const std::string& text);

// The open tool windows (dialer and activity timer) hear that the current entry
// changed.
void TellToolWindowsCurrentEntryChanged();

// Field and button ids of screen 195.
inline constexpr int kDialerCaptionField = 102;
inline constexpr int kDialerSubjectField = 103;
inline constexpr int kDialerNoteField = 104;
inline constexpr int kDialerFirstPhone = 106;
inline constexpr int kDialerFirstLabel = 110;
inline constexpr int kDialerNumberField = 115;
inline constexpr int kDialerCloseButton = 116;
inline constexpr int kDialerEndCallButton = 117;
inline constexpr int kDialerPreviousButton = 118;
inline constexpr int kDialerNextButton = 119;
inline constexpr int kDialerEndWithResultButton = 120;
inline constexpr int kDialerTimeButton = 121;
inline constexpr int kDialerDialButton = 122;
inline constexpr int kDialerEntryNameField = 123;
inline constexpr int kDialerLastResultField = 125;
// Buttons of the call in progress (197): IDOK connected, and the outcomes.
inline constexpr int kProgressLeftMessageButton = 102;
inline constexpr int kProgressNoAnswerButton = 103;
inline constexpr int kProgressBusyButton = 104;
inline constexpr int kProgressRedialButton = 105;
// The call-result chooser (196).
inline constexpr int kResultList = 102;
inline constexpr int kResultAddButton = 103;
inline constexpr int kResultDeleteButton = 104;
// The note's entry (198): the dialer's entry and the current one.
inline constexpr int kNoteEntryDialerChoice = 104;
inline constexpr int kNoteEntryCurrentChoice = 105;
