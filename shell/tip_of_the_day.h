#pragma once
// The tip of the day: dialog 351 shows one of 49 tips (texts 5752 to 5800) with a
// heading (text 5750), next and previous buttons and the show-at-start-up box.
// The main frame shows it once after start-up unless the user switched it off;
// command 10337 shows it at any time.

#include "platform/ui/dialog.h"

#include <functional>
#include <string>

inline constexpr UINT kTipOfTheDayDialog = 351;
inline constexpr int kTipCount = 49;
inline constexpr int kFirstTipText = 5751;  // tip n is text 5751 + n
inline constexpr int kTipHeadingText = 5750;
inline constexpr int kTipShowAtStartValueText = 5900;

enum class TipDirection { kForward, kBackward };

// A tip number brought into 1 to 49: 50 or more becomes 1, 0 or less 49.
int WrapTipNumber(int number);

// The tip to draw, starting at number (wrapped first) and moving in direction past
// texts that do not begin with '0'. number is the tip found; text is its text
// without that first character, empty when an empty text was met (nothing is
// drawn). When no tip of the whole round qualifies, the first tip is shown as it
// stands rather than searching for ever.
struct TipChoice {
  int number = 1;
  std::string text;
};
TipChoice ChooseTip(int number, TipDirection direction, const std::function<std::string(int text)>& textOf);

// The run's state: the tip number (-1 until the first showing), the direction of
// the last move and whether the dialog is up.
struct TipState {
  int number = -1;
  TipDirection direction = TipDirection::kForward;
  bool up = false;
};
TipState& CurrentTipState();

class TipOfTheDayDialog : public CDialog {
  Q_OBJECT
 public:
  explicit TipOfTheDayDialog(QWidget* parent);

  // Bound to the show-at-start-up box: read on opening, read back on OK.
  int showAtStart = 1;
  // Whether the opening pushed the dialog's help context, which the caller pops.
  bool helpContextPushed = false;

  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void DrawTip(const struct DRAWITEMSTRUCT& item);
};

// Runs the dialog as TipOfTheDay needs it: IDOK, IDCANCEL or -1 when it could not
// be run. Tests replace it so that no dialog waits for a user; an empty function
// restores the modal run. Returns the previous runner.
using TipDialogRunner = std::function<INT_PTR(TipOfTheDayDialog& dialog)>;
TipDialogRunner SetTipDialogRunner(TipDialogRunner runner);

// Shows the tip of the day. onDemand 0 (the start-up showing) stops when the user
// switched the tips off. The dialog's result, or 0 when nothing was shown.
INT_PTR TipOfTheDay(QWidget* owner, int onDemand);

// Command 10337 (the frame's start-up showing is its seam's stand-in).
void InstallTipOfTheDay();
