// The message boxes and the choice of their owner window.

#include "core/alarm_check_gate.h"
#include "core/error_report.h"
#include "core/main_frame_seams.h"
#include "core/private/stable_args.h"
#include "core/text_store.h"
#include "core/tool_windows.h"

#include <vector>

namespace {

constexpr size_t kCaptionMax = 39;
constexpr size_t kMessageMax = 499;
constexpr size_t kTwoTextsMax = 511;
constexpr int kInfoCaption = 38;
constexpr int kQuestionCaption = 41;

// What one BeginMessageBox prepared for its EndMessageBox. Boxes nest (a timer or a
// report inside a box opens another), so each pair keeps its own state: a single
// shared record would let the inner box clear the outer box's re-enable flag and
// leave the main frame disabled for good.
struct BoxOwnerState {
  HWND foreground;
  bool enable_frame_again = false;
};

std::vector<BoxOwnerState>& OpenBoxes() {
  static std::vector<BoxOwnerState> boxes;
  return boxes;
}

bool IsOneOfToolWindows(HWND window, HWND frame_tool_window) {
  if (!window) return false;
  return window == PhoneDialer || window == ActivityTimer || window == CallerIdWindow ||
         window == frame_tool_window;
}

bool AnyToolWindowOpen(HWND frame_tool_window) {
  return IsWindow(PhoneDialer) || IsWindow(ActivityTimer) || IsWindow(CallerIdWindow) ||
         IsWindow(frame_tool_window);
}

bool OwnedByFrame(HWND window, HWND frame) {
  // The owner chain of top-level windows is short; the bound only guards a cycle.
  for (int step = 0; window && step < 64; ++step) {
    if (window == frame) return true;
    window = GetOwnerWindow(window);
  }
  return false;
}

std::string Cut(std::string text, size_t max_chars) {
  if (text.size() > max_chars) text.resize(max_chars);
  return text;
}

// The hold lasts until the return, so no alarm check starts while the box is up. The caption is
// cut to 39 bytes; the message must already have its final length.
int ShowBox(int caption_text, std::string message, UINT style) {
  const AlarmCheckHold hold;
  const std::string caption = Cut(GetText(caption_text), kCaptionMax);
  const HWND owner = BeginMessageBox();
  const int answer = MessageBox(owner, message, caption, style | MB_TASKMODAL);
  EndMessageBox();
  return answer;
}

std::string FormatNumbered(int text, FormatArgs args) {
  const StableArgs stable(args);
  return FormatChecked(GetText(static_cast<uint16_t>(text)), stable.args(), kMessageMax);
}

// Keeps the low 16 bits of a caller's style: 0x10100 gives 0x0100. They are ORed onto the fixed
// buttons and icon, so a caller can add flags but not take any away.
UINT FurtherStyle(unsigned style) { return style & 0xFFFF; }

// Any answer but Yes or No, Cancel for one, gives -1. Callers must compare with 1, since -1 also
// counts as true.
int YesNoAnswer(int answer) {
  if (answer == IDYES) return 1;
  if (answer == IDNO) return 0;
  return -1;
}

}  // namespace

// Picks the box's owner and pushes the state that EndMessageBox pops. The push happens even when
// nothing was disabled, so the calls must come in strict pairs, an inner box's pair inside the
// outer one's.
HWND BeginMessageBox() {
  const HWND frame = GetMainFrameWindow();
  const HWND tool_window = GetFrameToolWindow();
  BoxOwnerState state;
  state.foreground = GetForegroundWindow();
  // Only a frame that is enabled now is disabled here: if an outer box has already disabled it,
  // that box keeps the duty of enabling it again.
  if (IsWindow(frame) && IsWindowEnabled(frame) && state.foreground &&
      AnyToolWindowOpen(tool_window)) {
    EnableWindow(frame, false);
    // Asks the window instead of assuming success, so that only a disable that took effect is
    // undone.
    state.enable_frame_again = !IsWindowEnabled(frame);
  }
  OpenBoxes().push_back(state);

  HWND owner;
  // The frame itself or a dialog it owns, when in front, owns the box. A tool window in front is
  // passed over here, and the choice falls to the frame's last active popup.
  if (OwnedByFrame(state.foreground, frame) && !IsOneOfToolWindows(state.foreground, tool_window)) {
    owner = state.foreground;
  } else {
    const HWND popup = GetLastActivePopup(frame);
    owner = IsWindow(popup) ? popup : frame;
  }
  if (owner) SetForegroundWindow(owner);
  return owner;
}

// Does nothing when no box is open. The entry is copied and popped before any window is touched,
// so a box opened from a handler of those calls finds the list in order.
void EndMessageBox() {
  if (OpenBoxes().empty()) return;
  const BoxOwnerState state = OpenBoxes().back();
  OpenBoxes().pop_back();
  // The frame is enabled first, since the window activated next may be the frame itself.
  if (state.enable_frame_again) EnableWindow(GetMainFrameWindow(), true);
  if (IsWindow(state.foreground)) {
    SetActiveWindow(state.foreground);
    SetForegroundWindow(state.foreground);
  }
}

void ShowInfoMessageV(int text, FormatArgs args) {
  ShowBox(kInfoCaption, FormatNumbered(text, args), MB_OK | MB_ICONINFORMATION);
}

void ShowInfoTextV(std::string_view format, FormatArgs args) {
  const StableArgs stable(args);
  ShowBox(kInfoCaption, FormatChecked(format, stable.args(), kMessageMax), MB_OK | MB_ICONINFORMATION);
}

void ShowErrorMessageV(int text, FormatArgs args) {
  ShowBox(kInfoCaption, FormatNumbered(text, args), MB_OK | MB_ICONERROR);
}

bool AskOkCancelV(int text, unsigned style, FormatArgs args) {
  return ShowBox(kQuestionCaption, FormatNumbered(text, args),
                 MB_OKCANCEL | MB_ICONWARNING | FurtherStyle(style)) == IDOK;
}

int AskYesNoCancelV(int text, unsigned style, FormatArgs args) {
  return YesNoAnswer(ShowBox(kQuestionCaption, FormatNumbered(text, args),
                             MB_YESNOCANCEL | MB_ICONWARNING | FurtherStyle(style)));
}

int AskYesNoV(int text, unsigned style, FormatArgs args) {
  return YesNoAnswer(ShowBox(kQuestionCaption, FormatNumbered(text, args),
                             MB_YESNO | MB_ICONWARNING | FurtherStyle(style)));
}

int AskYesNoErrorV(int text, unsigned style, FormatArgs args) {
  return YesNoAnswer(ShowBox(kQuestionCaption, FormatNumbered(text, args),
                             MB_YESNO | MB_ICONERROR | FurtherStyle(style)));
}

int AskYesNoTwoTexts(int first_text, int second_text, unsigned style) {
  // The first text is copied before the second lookup can overwrite its buffer.
  std::string message = GetText(static_cast<uint16_t>(first_text));
  // The texts are joined as they stand, without formatting, so a percent sign shows as written.
  message += GetText(static_cast<uint16_t>(second_text));
  return YesNoAnswer(ShowBox(kQuestionCaption, Cut(std::move(message), kTwoTextsMax),
                             MB_YESNO | MB_ICONWARNING | FurtherStyle(style)));
}

// The locks stay held while the box is up and are released once it is closed; -1 means there is no
// file to unlock.
void ShowMessageAndUnlock(int text, int data_file) {
  ShowInfoMessage(text);
  if (data_file != -1) UnlockAllRecordsOfFile(data_file);
}

// Does not go through ShowBox: the box has no owner, leaves the frame's enabled state alone and is
// system-modal. Both texts are copied, as the second lookup could overwrite the first.
void ReportDialogCreateFailure() {
  const AlarmCheckHold hold;
  const std::string caption = GetText(1984);
  const std::string message = GetText(1985);
  MessageBox(HWND(), message, caption, MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}
