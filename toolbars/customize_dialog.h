#pragma once
// The Customize Toolbar dialog: the buttons of one custom bar in a live preview,
// with adding (through the Add Toolbar Button wizard), deleting and moving them,
// and editing a button's command, tip, status-line help, new-instance flag and
// picture. It works on copies; the Toolbars dialog takes the list back after OK.

#include "platform/ui/dialog.h"
#include "toolbars/add_button_wizard.h"
#include "toolbars/custom_button.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QToolBar;

inline constexpr UINT kCustomizeToolbarDialog = 37950;

class CustomizeToolbarDialog : public CDialog {
  Q_OBJECT
 public:
  explicit CustomizeToolbarDialog(QWidget* parent = nullptr);

  // Appends copies of the records and takes the button size; the record count.
  int SetButtons(const std::vector<CustomButton>& buttons, int pixels);
  const std::vector<CustomButton>& GetButtons() const { return buttons_; }
  void ClearButtons();
  bool Changed() const { return changed_; }
  int ButtonPixels() const { return pixels_; }
  // Replaces the template's caption when the dialog opens (or at once when open).
  void SetCaptionText(const std::string& caption);
  // The selected button's command (101 to 132), -1 for none.
  int SelectedCommand() const { return selected_; }
  int SelectedIndex() const;

  void OnSelectButton(int command);
  void OnAdd();
  void OnDelete();
  void OnIcon();
  void OnBrowse();
  void OnMoveLeft();
  void OnMoveRight();
  void OnMacroChosen();
  void OnFieldChosen();
  // Takes the property controls into the selected record: false when a check
  // refuses them (the selection then stays).
  bool CommitEdits();
  // 24-pixel bars of more than 12 buttons and 32-pixel bars of more than 8 go one
  // size down.
  void FitButtonSize();

  // How the wizard runs (add mode without presets, the picture mode with them):
  // its answers after Finish. Replaced where no user answers.
  std::function<std::optional<ButtonWizardAnswers>(const ButtonWizardAnswers* presets)> runWizard;
  // Asks or tells the user.
  std::function<int(const std::string& text, UINT style)> ask;
  // The bar is full: the number of custom bars now, and the Toolbars dialog's
  // switch to a new bar, which takes this dialog's buttons first; false when no
  // bar could be made.
  std::function<int()> customBarCount;
  std::function<bool()> switchToNewBar;

  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void FillPreview();
  void ShowButton(int index);
  void EnableProperties(bool on);
  void UpdateArrows();
  // The chosen macro's (macro true) or field's tip and help into their boxes.
  void ShowTextsOfChosenName(bool macro);
  int FirstFreeCommand() const;
  int IndexOfCommand(int command) const;
  bool BuildPicture(CustomButton& button);
  void SetImageFromAnswers(CustomButton& button, const ButtonWizardAnswers& answers);

  std::vector<CustomButton> buttons_;
  int pixels_ = 24;
  int selected_ = -1;
  bool changed_ = false;
  std::string caption_;
  std::vector<std::string> macros_, fields_;
  QToolBar* preview_ = nullptr;
};
