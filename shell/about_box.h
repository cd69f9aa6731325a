#pragma once
// The About box (dialog 432): the logo, the program's details, a web link and two
// mail links. Clicking the credit texts three times in one showing opens the
// credits (dialog 491); the first two clicks only say whose program this is.

#include "core/fields/dib_static.h"
#include "platform/ui/dialog.h"

#include <functional>
#include <string>

inline constexpr UINT kAboutDialog = 432;
inline constexpr UINT kCreditsDialog = 491;
inline constexpr int kAboutClickText = 33228;

// What a link label opens: a label that holds a mail address without a scheme is
// a mailto: address; anything else stands as it is.
std::string LinkTargetOf(const std::string& label);
// Opens a link label's target with the desktop's handler, but only a web or mail
// address (http, https, mailto): false for anything else, which is not opened.
bool OpenLinkLabel(const std::string& label);

class AboutDialog : public CDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* parent);

  bool OnInitDialog() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The labels' clicks reach the dialog as their notifications.
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Clicks on the credit texts since the last credits showing.
  int clicks = 0;

 private:
  DibStatic logo_;
};

// Shows the credits dialog; tests replace it so that nothing waits for a user.
// An empty function restores the modal run. Returns the previous one.
using CreditsRunner = std::function<void(QWidget* owner)>;
CreditsRunner SetCreditsRunner(CreditsRunner runner);

// Runs the About box modally (command 10049).
void ShowAboutBox(QWidget* owner);
