#pragma once
// Error reports and message boxes. Every operation takes text numbers of the text
// store and printf-style arguments, and is called exactly like printf:
//
//   ReportError(32933, status, 3, display_name);
//   if (AskYesNo(4120, MB_DEFBUTTON2, name) == 1) ...
//
// The arguments are collected into typed values (see checked_format.h), so a text
// whose conversions do not match the arguments the caller passed can never read
// past them: a conversion without an argument formats as nothing, one given the
// wrong kind of argument as "?".
//
// All boxes are task-modal, hold off the periodic alarm check while they are up
// (AlarmCheckEnabled is cleared and put back) and take their owner from
// BeginMessageBox. Longer texts than a box holds are cut: ReportError caption 79
// and message 399 characters, ShowMessage 399, the boxes' caption 39 and message
// 499 (511 for AskYesNoTwoTexts).

#include "core/checked_format.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_handle.h"

#include <cstdint>
#include <string_view>

// ---- Error file CRVERR.001 -----------------------------------------------------
// Layout (little-endian): header as the message file's with version 3.1.0; then
// the index, 8 bytes per entry n (n = message number & 0x7FFF): signed 32-bit
// title offset and signed 32-bit pair-list offset, both counted from the index
// start, 0 = no such message; a title is NUL-ended, at most 40 characters; a pair
// list is pairs of signed 16-bit (error code, text number). Text number -1 matches
// any code and means text 32770; -2 matches any code and means "the code field is
// the text number"; any other text number matches its own code only.
//
// A pair list has no count: it ends with a catch-all. One without a catch-all ends
// at its last pair (where the next title or list of the file begins, or the end of
// the file) and then answers the generic text 32770; the bytes after it are never
// taken for pairs.
inline constexpr const char* kErrorFile = "CRVERR.001";

// 0, or -1 after showing message 1006 (missing) or 1005 (damaged).
int OpenErrorFile();
void CloseErrorFile();

// The message's title and, in *text_number, the text for the error code. Never
// null. Failures are reported only while fewer than two error reports are in
// progress; after one the title is text 32881 and the text number 32770.
const char* LookUpMessage(int message, int code, int* text_number);
// The text number of an error without showing the error itself (for replies of
// the command interface); a broken or missing entry is still reported as by
// LookUpMessage. Returns 0.
int LookUpMessageQuietly(int message, int code, int* text_number);

// ---- Reports -----------------------------------------------------------------------
// The severity is accepted and not used: every error shows the error icon. The
// result is the box's answer (IDOK once the user closed it).
int ReportErrorV(int message, int code, int severity, FormatArgs args);
template <typename... Args>
int ReportError(int message, int code, int severity, const Args&... args) {
  const auto collected = CollectFormatArgs(args...);
  return ReportErrorV(message, code, severity, collected);
}

// Caption text 3318; the message's text formatted with the code and text 3319
// (flag non-zero) or 3320 (flag zero).
void ReportFileAccessError(int message, int code, int flag);

// An error box with the formatted text and the platform's default caption.
void ShowMessageV(int text, int severity, FormatArgs args);
template <typename... Args>
void ShowMessage(int text, int severity, const Args&... args) {
  const auto collected = CollectFormatArgs(args...);
  ShowMessageV(text, severity, collected);
}

// The box behind the reports: error icon, OK, owned by BeginMessageBox's window.
int ShowErrorBox(std::string_view caption, std::string_view message, int severity);

// ---- Message boxes -----------------------------------------------------------------
// Text numbers are taken as 16 bits; `style` adds further MB_* bits (low 16 bits,
// e.g. MB_DEFBUTTON2) to the box's own. Questions answer 1 Yes, 0 No, -1 otherwise.
void ShowInfoMessageV(int text, FormatArgs args);
void ShowInfoTextV(std::string_view format, FormatArgs args);
void ShowErrorMessageV(int text, FormatArgs args);
bool AskOkCancelV(int text, unsigned style, FormatArgs args);
int AskYesNoCancelV(int text, unsigned style, FormatArgs args);
int AskYesNoV(int text, unsigned style, FormatArgs args);
int AskYesNoErrorV(int text, unsigned style, FormatArgs args);
// The first text followed directly by the second; neither is formatted.
int AskYesNoTwoTexts(int first_text, int second_text, unsigned style);

template <typename... Args>
void ShowInfoMessage(int text, const Args&... args) {
  const auto collected = CollectFormatArgs(args...);
  ShowInfoMessageV(text, collected);
}
template <typename... Args>
void ShowInfoText(std::string_view format, const Args&... args) {
  const auto collected = CollectFormatArgs(args...);
  ShowInfoTextV(format, collected);
}
template <typename... Args>
void ShowErrorMessage(int text, const Args&... args) {
  const auto collected = CollectFormatArgs(args...);
  ShowErrorMessageV(text, collected);
}
template <typename... Args>
bool AskOkCancel(int text, unsigned style, const Args&... args) {
  const auto collected = CollectFormatArgs(args...);
  return AskOkCancelV(text, style, collected);
}
template <typename... Args>
int AskYesNoCancel(int text, unsigned style, const Args&... args) {
  const auto collected = CollectFormatArgs(args...);
  return AskYesNoCancelV(text, style, collected);
}
template <typename... Args>
int AskYesNo(int text, unsigned style, const Args&... args) {
  const auto collected = CollectFormatArgs(args...);
  return AskYesNoV(text, style, collected);
}
template <typename... Args>
int AskYesNoError(int text, unsigned style, const Args&... args) {
  const auto collected = CollectFormatArgs(args...);
  return AskYesNoErrorV(text, style, collected);
}

// ShowInfoMessage, then (unless data_file is -1) releases every record lock of the
// data file through the unlock seam of message_boxes.h.
void ShowMessageAndUnlock(int text, int data_file);

// System-modal error box without an owner: caption text 1984, message text 1985.
void ReportDialogCreateFailure();

// ---- Owner of a box ----------------------------------------------------------------
// Chooses the owner of a box and, while a modeless tool window is open (phone
// dialer, activity timer, caller-ID window, the frame's tool window), disables the
// main frame. Every BeginMessageBox must be paired with an EndMessageBox, which
// enables the frame again when this pair disabled it and gives the focus back to
// the window that had it. Pairs nest.
HWND BeginMessageBox();
void EndMessageBox();
