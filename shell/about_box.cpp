/*
 * Turns clicks on the About box's labels into commands and acts on them. OnInitDialog styles the
 * link labels and installs the dialog as event filter on them and on the credit texts. A
 * left-button release there is sent on as WM_COMMAND, and OnCommand then opens the link or counts
 * the click towards the credits. The function that shows the credits is shared by the whole
 * process, not held by one dialog.
 */
#include "shell/about_box.h"

#include "core/programs.h"
#include "core/text_store.h"
#include "framework/base_view.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/app.h"
#include "platform/ui/cursors.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"
#include "shell/own_text.h"

#include <QEvent>
#include <QFont>
#include <QMouseEvent>
#include <QPalette>

namespace {

constexpr int kBuildLabel = 1229;
constexpr int kLinkLabels[] = {1335, 1336, 1337};
constexpr int kCreditTexts[] = {1241, 1265};
constexpr int kLinkCursor = 477;
constexpr int kClicksForCredits = 3;
constexpr std::uint16_t kLabelClicked = 0;  // a notifying static's click

// The local static is built on first use, so a runner can be set before any dialog exists.
CreditsRunner& Credits() {
  static CreditsRunner runner;
  return runner;
}

bool IsOneOf(int id, const auto& ids) {
  for (int each : ids)
    if (each == id) return true;
  return false;
}

std::string ControlText(HWND dialog, int id) { return GetDlgItemText(dialog, id); }

}  // namespace

std::string LinkTargetOf(const std::string& label) {
  // A label that already has a scheme also has a colon, so mailto: is not put in front twice.
  if (label.find('@') != std::string::npos && label.find(':') == std::string::npos) return "mailto:" + label;
  return label;
}

bool OpenLinkLabel(const std::string& label) {
  const std::string target = LinkTargetOf(label);
  return OpenWebAddress(target.c_str());
}

AboutDialog::AboutDialog(QWidget* parent) : CDialog(kAboutDialog, parent) {}

bool AboutDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  const HWND dialog = GetSafeHwnd();
  SetDlgItemText(dialog, kBuildLabel, "");
  // Without an application object no cursor is loaded, and the labels keep the one they have.
  const HCURSOR hand = AfxGetApp() ? LoadCursorResource(GetResourceModule(), kLinkCursor) : nullptr;
  for (int id : kLinkLabels) {
    QWidget* label = GetDlgItem(id).widget();
    if (!label) continue;
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(colours);
    if (hand) SetWindowCursor(GetDlgItem(id), hand);
  }
  for (int id : kLinkLabels)
    if (QWidget* label = GetDlgItem(id).widget()) label->installEventFilter(this);
  for (int id : kCreditTexts)
    if (QWidget* label = GetDlgItem(id).widget()) label->installEventFilter(this);
  // The picture is loaded only into a control that was created; a failure still lets the dialog
  // open.
  if (logo_.Create(dialog, 10, 8, 100, 200, 1, 1, 0)) logo_.LoadImage("IDB_ABOUT_LOGO256", 1);
  return true;
}

bool AboutDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (IsOneOf(id, kLinkLabels)) {
    OpenLinkLabel(ControlText(GetSafeHwnd(), id));
    return true;
  }
  if (IsOneOf(id, kCreditTexts)) {
    // Clicks one and two give 1 and 2, both below 3, and show the message; the third gives 3 and
    // opens the credits.
    if (++clicks < kClicksForCredits) {
      std::string text;
      LoadOwnString(text, kAboutClickText);
      const CWinApp* app = AfxGetApp();
      MessageBox(GetSafeHwnd(), text, app ? app->m_pszAppName : std::string(), MB_OK | MB_ICONINFORMATION);
    } else {
      if (Credits()) Credits()(this);
      else CDialog(kCreditsDialog, this).DoModal();
      // Reset only after the credits return, so the next click counts as 1 again.
      clicks = 0;
    }
    return true;
  }
  return CDialog::OnCommand(wParam, lParam);
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (auto* label = qobject_cast<QWidget*>(watched)) {
      // The id travels in the low word, where OnCommand reads it back with LOWORD. Returning true
      // afterwards keeps the release from the label itself.
      const int id = GetDlgCtrlID(HWND(label));
      ::SendMessage(GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), kLabelClicked),
                  reinterpret_cast<LPARAM>(label));
      return true;
    }
  }
  return CDialog::eventFilter(watched, event);
}

CreditsRunner SetCreditsRunner(CreditsRunner runner) {
  // The old runner is moved out before the new one takes its place, so a caller can pass it back
  // later to restore it.
  CreditsRunner previous = std::move(Credits());
  Credits() = std::move(runner);
  return previous;
}

void ShowAboutBox(QWidget* owner) {
  AboutDialog dialog(owner);
  dialog.DoModal();
}
