#pragma once
// Message boxes with the Windows styles and answers. Texts are Windows-1252 bytes.
// Tests set an answer sink: while one is set, no box is shown and the sink's answer
// is returned, so no test ever waits on a real modal box.
//
// A program nobody sits at (a benchmark, a tool) would wait for ever on a box no
// one can see. Such programs set UnattendedMode::kOn at start: a box then writes
// its caption and text to stderr and ends the program with kUnattendedBoxExitStatus.
// Left at kAuto, the same happens when there is no screen a box could be seen on
// (no widget application, or Qt's offscreen or minimal platform). A test that
// drives a real box itself sets kOff for as long as it does. An answer sink still
// answers before any of this.

#include "platform/resources/dialog_template.h"
#include "platform/ui/window_handle.h"

#include <functional>
#include <string>
#include <string_view>

// Button sets (low four bits).
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_TYPEMASK = 0x000F;
// Icons.
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x00F0;
// Default button.
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_DEFMASK = 0x0F00;
// Modality.
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;

// Dialog results: IDOK 1, IDCANCEL 2, IDABORT 3, IDRETRY 4, IDIGNORE 5, IDYES 6,
// IDNO 7, shared with the dialog templates' standard control ids.

// Shows a modal box (the event loop keeps running) and returns the ID* of the button
// pressed. Escape or the close button answer IDCANCEL where the box has a Cancel
// button, and the only button's id for MB_OK.
int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT style);

struct MessageBoxRequest {
    HWND owner;
    std::string text;     // Windows-1252
    std::string caption;  // Windows-1252
    UINT style = 0;
};
using MessageBoxAnswerSink = std::function<int(const MessageBoxRequest&)>;

// Returns the previous sink. An empty sink shows real boxes again.
MessageBoxAnswerSink SetMessageBoxAnswerSink(MessageBoxAnswerSink sink);

enum class UnattendedMode { kAuto, kOn, kOff };
inline constexpr int kUnattendedBoxExitStatus = 3;
// Returns the previous mode.
UnattendedMode SetUnattendedMode(UnattendedMode mode);
// Whether a box would now end the program rather than wait (the mode, and for
// kAuto whether a box could be seen).
bool BoxesUnattended();
// What an unattended box writes to stderr: "caption: text" in the locale's
// encoding, one line; never empty, even when the texts could not be read.
std::string UnattendedBoxLine(std::string_view caption, std::string_view text);
