/*
 * Edits the buttons of one user bar on copies held in buttons_, with a preview toolbar that is
 * rebuilt from those records. The selection is kept as a button's command number, and
 * SelectedIndex turns it into a position when one is needed. The property boxes show one record at
 * a time: ShowButton fills them and CommitEdits checks them and writes them back, so an action
 * that leaves or replaces the shown record commits first or clears selected_. OnSelectButton ties
 * these together: commit, change the selection, refill the boxes, redraw the preview. The wizard,
 * the questions and the switch to a new bar run through replaceable function members.
 */
#include "toolbars/customize_dialog.h"

#include "core/checked_format.h"
#include "core/event_sounds.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "toolbars/crv_tool_bar.h"
#include "toolbars/toolbar_info.h"
#include "toolbars/user_bar.h"

#include <QAction>
#include <QComboBox>
#include <QToolBar>
#include <algorithm>

namespace {

// Controls of the dialog's template.
constexpr int kPreviewPlace = 1065, kLeftButton = 1087, kRightButton = 1088, kAddButton = 1055, kDeleteButton = 1010;
constexpr int kCommandLabel = 1056, kMacroCombo = 1062, kFieldCombo = 1063, kCommandEdit = 1059, kNotFound = 1138,
              kBrowseButton = 1061, kTooltipLabel = 1127, kTooltipEdit = 1057, kHelpLabel = 1128, kHelpEdit = 1058,
              kNewInstanceBox = 1071, kIconButton = 1009;
// Used twice: as the typing limit of the edit boxes and as the cut in CommitEdits, so a stored
// text has at most 255 characters.
constexpr int kMaxText = 255;

constexpr int kUrlRequiredText = 32853, kProgramMissingText = 37900;
constexpr int kFieldNotFoundText = 34363, kMacroNotFoundText = 34533;
constexpr int kDeleteQuestionText = 34346, kBarFullText = 34392, kAllFullText = 34393;

// What the property area shows for one kind of button: the label's text resource with its
// fallback, and which controls are visible. A kind uses either the edit box or one of the two
// lists for its command.
struct TypeLayout {
  int text;
  const char* fallback;
  bool edit, browse, newInstance, fieldCombo, macroCombo;
};
// By button type 0 to 8; any other type shows as 0.
constexpr TypeLayout kLayouts[] = {
    {34254, "&Unknown Button Type :", true, false, false, false, false},
    {34250, "&Internet URL :", true, true, false, false, false},
    {34251, "Doc&ument/Application :", true, true, true, false, false},
    {34252, "&User-defined field :", false, false, false, true, false},
    {34253, "Mac&ro description :", false, false, false, false, true},
    {34257, "Corvantix &Browser :", true, false, false, false, false},
    {42033, "A&utomation New:", true, false, false, false, false},
    {42035, "A&utomation Report:", true, false, false, false, false},
    {42034, "Wi&zard :", true, false, false, false, false},
};

// The table is indexed by the type's number, so its rows must keep the order of CustomButtonType.
// A stored type of 9 or -1 takes row 0 instead of reading outside the table.
const TypeLayout& LayoutOf(int type) { return kLayouts[type >= 0 && type <= 8 ? type : 0]; }

void Show(HWND control, bool on) { ShowWindow(control, on); }
// Gives null when the control is missing or is no combo box, so callers test the result.
QComboBox* Combo(HWND control) { return qobject_cast<QComboBox*>(control.widget()); }

}  // namespace

CustomizeToolbarDialog::CustomizeToolbarDialog(QWidget* parent) : CDialog(kCustomizeToolbarDialog, parent) {
  // Both defaults are set here so that a caller can replace them after construction and run the
  // dialog's logic without a user answering.
  ask = [this](const std::string& text, UINT style) { return BarMessageBox(GetSafeHwnd(), text, style); };
  runWizard = [this](const ButtonWizardAnswers* presets) -> std::optional<ButtonWizardAnswers> {
    // No presets means the add mode. With presets the wizard starts from the given answers, as
    // OnIcon needs.
    AddButtonWizard wizard(presets == nullptr, this, presets ? *presets : ButtonWizardAnswers{});
    // Leaving the wizard in any way but OK gives no answers, and the callers then change nothing.
    if (wizard.DoModal() != IDOK) return std::nullopt;
    return wizard.Answers();
  };
}

int CustomizeToolbarDialog::SetButtons(const std::vector<CustomButton>& buttons, int pixels) {
  // Adds to the records already held, so a caller that wants to replace the list calls
  // ClearButtons first. The command numbers are given out later, in OnInitDialog.
  buttons_.insert(buttons_.end(), buttons.begin(), buttons.end());
  pixels_ = pixels == 16 || pixels == 32 ? pixels : 24;
  return static_cast<int>(buttons_.size());
}

void CustomizeToolbarDialog::ClearButtons() {
  buttons_.clear();
  // The selection goes with the records, since a command left in selected_ could match a button of
  // the next list.
  selected_ = -1;
  changed_ = false;
  FillPreview();
}

void CustomizeToolbarDialog::SetCaptionText(const std::string& caption) {
  caption_ = caption;
  // Before the window exists the text is only remembered, and OnInitDialog sets it. An empty
  // caption leaves the template's own.
  if (GetSafeHwnd() && !caption_.empty()) setWindowTitle(AnsiToQString(caption_));
}

int CustomizeToolbarDialog::IndexOfCommand(int command) const {
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i].commandId == command) return static_cast<int>(i);
  return -1;
}

// selected_ holds a command and not a position, so it still names the same button after a move, an
// insertion or a deletion before it.
int CustomizeToolbarDialog::SelectedIndex() const { return selected_ < 0 ? -1 : IndexOfCommand(selected_); }

// Takes the lowest number no record uses, so numbers freed by deletion come back: with 101 and 103
// in use the result is 102. -1 means that the whole range is taken.
int CustomizeToolbarDialog::FirstFreeCommand() const {
  for (unsigned command = kFirstUserButtonCommand; command <= kLastUserButtonCommand; ++command)
    if (IndexOfCommand(static_cast<int>(command)) < 0) return static_cast<int>(command);
  return -1;
}

bool CustomizeToolbarDialog::BuildPicture(CustomButton& button) {
  // The size must be set before building, as setting it does not redraw an existing picture.
  button.SetSizePixels(pixels_);
  // The second, forced try covers a record the first one gives no picture, such as one without an
  // image name. False therefore means that even the fallback failed.
  return button.BuildBitmap(false) || button.BuildBitmap(true);
}

bool CustomizeToolbarDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!caption_.empty()) setWindowTitle(AnsiToQString(caption_));
  // The user cannot type past the limit, so the cut in CommitEdits loses nothing that was typed
  // here.
  for (int id : {kCommandEdit, kTooltipEdit, kHelpEdit}) ::SendMessage(GetDlgItem(id), EM_LIMITTEXT, kMaxText, 0);
  if (QWidget* place = GetDlgItem(kPreviewPlace).widget()) {
    // The preview takes the place of a control in the template. FillPreview does nothing while
    // preview_ is null, which lets ClearButtons run before the dialog is open.
    preview_ = new QToolBar(this);
    preview_->setObjectName(QStringLiteral("CustButtonWnd"));
    preview_->setGeometry(place->geometry());
    preview_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    preview_->show();
  }
  for (std::size_t n = 0; n < buttons_.size(); ++n) {
    // Commands are numbered afresh by position, whatever the records carried: the first button
    // gets 101, the third 103. This makes them unique, which IndexOfCommand relies on, as it stops
    // at the first match.
    buttons_[n].commandId = static_cast<int32_t>(kFirstUserButtonCommand + n);
    buttons_[n].changed = 0;
  }
  FillPreview();
  EnableProperties(false);
  if (const auto& names = GetCustomizeSeams().macroNames) macros_ = names();
  if (const auto& names = GetCustomizeSeams().textFieldNames) fields_ = names();
  // The lists must be filled before the first button is selected below, because ShowButton looks
  // up the button's stored name in them and would report it as not found.
  if (QComboBox* combo = Combo(GetDlgItem(kMacroCombo))) {
    for (const std::string& name : macros_) combo->addItem(AnsiToQString(name));
    combo->setCurrentIndex(-1);
    // The activated signal comes only from a choice by the user, so the setCurrentIndex calls in
    // ShowButton do not overwrite a button's own tip and help.
    connect(combo, &QComboBox::activated, this, [this] { OnMacroChosen(); });
  }
  if (QComboBox* combo = Combo(GetDlgItem(kFieldCombo))) {
    for (const std::string& name : fields_) combo->addItem(AnsiToQString(name));
    combo->setCurrentIndex(-1);
    connect(combo, &QComboBox::activated, this, [this] { OnFieldChosen(); });
  }
  // Nothing is selected yet, so the commit inside this call passes at once. An empty bar passes
  // -1, which leaves the properties disabled.
  OnSelectButton(buttons_.empty() ? -1 : buttons_.front().commandId);
  FitButtonSize();
  return true;
}

void CustomizeToolbarDialog::FillPreview() {
  if (!preview_) return;
  // The button pressed may be the one whose signal runs this: its action goes later.
  for (QAction* action : preview_->actions()) {
    // Removing the action takes the button off the bar now, while the object itself lives until
    // control is back in the event loop.
    preview_->removeAction(action);
    action->deleteLater();
  }
  preview_->setIconSize(QSize(pixels_, pixels_));
  for (CustomButton& button : buttons_) {
    QPixmap picture(pixels_, pixels_);
    // A record without a picture gets a transparent one of the full size, so its button still
    // takes up its place and can be clicked.
    picture.fill(Qt::transparent);
    if (!button.picture.isNull()) picture = QPixmap::fromImage(button.picture);
    QAction* action = preview_->addAction(QIcon(picture), AnsiToQString(button.tooltip));
    action->setCheckable(true);
    // The pressed state comes from selected_ and not from the click, so a rebuild also undoes the
    // toggle Qt made on a button whose selection was refused.
    action->setChecked(button.commandId == selected_);
    action->setData(button.commandId);
    // The command is captured by value. A position would be wrong after a move, and a reference
    // into buttons_ could dangle when the vector grows.
    const int command = button.commandId;
    connect(action, &QAction::triggered, this, [this, command] { OnSelectButton(command); });
  }
}

void CustomizeToolbarDialog::EnableProperties(bool on) {
  for (int id : {kCommandLabel, kMacroCombo, kFieldCombo, kCommandEdit, kBrowseButton, kTooltipLabel, kTooltipEdit,
                 kHelpLabel, kHelpEdit, kNewInstanceBox, kIconButton, kDeleteButton})
    EnableWindow(GetDlgItem(id), on);
}

void CustomizeToolbarDialog::UpdateArrows() {
  const int index = SelectedIndex();
  // Left needs a neighbour before the button and right one after it. With three buttons and index
  // 2, left is enabled and right is not; with no selection both are off.
  EnableWindow(GetDlgItem(kLeftButton), index > 0);
  EnableWindow(GetDlgItem(kRightButton), index >= 0 && index + 1 < static_cast<int>(buttons_.size()));
}

// The commit comes first, while selected_ still names the record the boxes belong to. Changing the
// selection earlier would write the old button's texts into the new one.
void CustomizeToolbarDialog::OnSelectButton(int command) {
  if (!CommitEdits()) {
    // The refused button stays pressed.
    FillPreview();
    return;
  }
  // A command that no record has counts as no selection.
  selected_ = IndexOfCommand(command) >= 0 ? command : -1;
  EnableProperties(selected_ >= 0);
  ShowButton(SelectedIndex());
  FillPreview();
}

// Fills the property area from one record, or empties it for -1, where the layout of a URL button
// stands in. It writes to the controls only, never to the record.
void CustomizeToolbarDialog::ShowButton(int index) {
  const HWND self = GetSafeHwnd();
  const CustomButton* button = index >= 0 ? &buttons_[static_cast<std::size_t>(index)] : nullptr;
  const TypeLayout& layout = LayoutOf(button ? button->type : kButtonUrl);
  SetDlgItemText(self, kCommandLabel, CustomizeText(layout.text, layout.fallback));
  Show(GetDlgItem(kCommandEdit), layout.edit);
  Show(GetDlgItem(kBrowseButton), layout.browse);
  Show(GetDlgItem(kNewInstanceBox), layout.newInstance);
  Show(GetDlgItem(kFieldCombo), layout.fieldCombo);
  Show(GetDlgItem(kMacroCombo), layout.macroCombo);
  Show(GetDlgItem(kNotFound), false);
  if (button && (layout.fieldCombo || layout.macroCombo)) {
    QComboBox* combo = Combo(GetDlgItem(layout.fieldCombo ? kFieldCombo : kMacroCombo));
    // The lookup needs the exact name. An index of -1 is also what tells CommitEdits later to keep
    // the stored name.
    const int found = combo ? combo->findText(AnsiToQString(button->commandLine), Qt::MatchExactly) : -1;
    if (combo) combo->setCurrentIndex(found);
    if (found < 0) {
      // The macro or field is gone: say so instead of offering the list.
      Show(GetDlgItem(layout.fieldCombo ? kFieldCombo : kMacroCombo), false);
      const std::string format = layout.fieldCombo ? CustomizeText(kFieldNotFoundText, "'%s' User-Defined Field not found")
                                                   : CustomizeText(kMacroNotFoundText, "'%s' Macro not found");
      SetDlgItemText(self, kNotFound, FormatText(format, button->commandLine));
      Show(GetDlgItem(kNotFound), true);
    }
  }
  // The edit box gets the command line even where the layout hides it. For fields and macros
  // CommitEdits ignores this box and asks the list.
  SetDlgItemText(self, kCommandEdit, button ? button->commandLine : std::string());
  SetDlgItemText(self, kTooltipEdit, button ? button->tooltip : std::string());
  SetDlgItemText(self, kHelpEdit, button ? button->statusText : std::string());
  CheckDlgButton(self, kNewInstanceBox, button && button->newInstance ? BST_CHECKED : BST_UNCHECKED);
  UpdateArrows();
}

// Checks first and writes last, so a refusal leaves the record as it was. With no selection or no
// window there is nothing to take over, and that counts as success.
bool CustomizeToolbarDialog::CommitEdits() {
  const int index = SelectedIndex();
  if (index < 0 || !GetSafeHwnd()) return true;
  CustomButton& button = buttons_[static_cast<std::size_t>(index)];
  const HWND self = GetSafeHwnd();
  std::string commandLine = GetDlgItemText(self, kCommandEdit).substr(0, kMaxText);
  const std::string tooltip = GetDlgItemText(self, kTooltipEdit).substr(0, kMaxText);
  const std::string status = GetDlgItemText(self, kHelpEdit).substr(0, kMaxText);
  // The box is read for every kind, also where it is hidden. ShowButton set it from the record, so
  // a hidden box gives back the stored flag.
  const int newInstance = IsDlgButtonChecked(self, kNewInstanceBox) ? 1 : 0;
  const auto refuse = [&] {
    PlayEventSound(0);
    ::SetFocus(GetDlgItem(kCommandEdit));
    return false;
  };
  switch (button.type) {
    case kButtonUrl:
    case kButtonBrowser:
      if (commandLine.empty()) {
        PlayEventSound(0);
        ask(CustomizeText(kUrlRequiredText, "Internet URL is a required field."), MB_OK | MB_ICONSTOP);
        ::SetFocus(GetDlgItem(kCommandEdit));
        return false;
      }
      break;
    case kButtonProgram:
      if (commandLine.empty()) return refuse();
      // Only a changed command is looked for, so a button whose program has since gone can still
      // be selected and left without a question each time.
      if (commandLine != button.commandLine && !ProgramOfCommandExists(commandLine)) {
        PlayEventSound(0);
        // Only No accepts the command although it was not found; Yes and Cancel both go back to
        // the edit box.
        if (ask(CustomizeText(kProgramMissingText, "The document or application cannot be found."),
                MB_YESNOCANCEL | MB_ICONQUESTION) != IDNO) {
          ::SetFocus(GetDlgItem(kCommandEdit));
          return false;
        }
      }
      break;
    case kButtonUserField:
    case kButtonMacro: {
      // A name no longer in the list stays as it was.
      QComboBox* combo = Combo(GetDlgItem(button.type == kButtonUserField ? kFieldCombo : kMacroCombo));
      commandLine = combo && combo->currentIndex() >= 0 ? QStringToAnsi(combo->currentText()) : button.commandLine;
      break;
    }
    default:
      if (commandLine.empty()) return refuse();
      break;
  }
  // Each value is compared before it is stored, so just looking through the buttons does not mark
  // the bar as changed.
  if (commandLine != button.commandLine) {
    button.commandLine = commandLine;
    changed_ = true;
  }
  if (tooltip != button.tooltip) {
    button.tooltip = tooltip;
    changed_ = true;
  }
  if (status != button.statusText) {
    button.statusText = status;
    changed_ = true;
  }
  if (newInstance != button.newInstance) {
    button.newInstance = newInstance;
    changed_ = true;
  }
  return true;
}

void CustomizeToolbarDialog::OnOK() {
  // A refused commit keeps the dialog open with the focus on the command.
  if (CommitEdits()) CDialog::OnOK();
}

void CustomizeToolbarDialog::OnAdd() {
  if (buttons_.size() >= static_cast<std::size_t>(kMaxUserButtons)) {
    PlayEventSound(0);
    // With 30 custom bars there can be no new one, so the user is only told. Without a
    // customBarCount function the question below is asked instead.
    if (customBarCount && customBarCount() >= 30) {
      ask(CustomizeText(kAllFullText, "This bar and the custom bars are full."), MB_OK | MB_ICONSTOP);
      return;
    }
    if (ask(CustomizeText(kBarFullText, "This Toolbar already has the maximum of 32 buttons."),
            MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
      return;
    // The current edits must be in the records before the switch, because the callback takes this
    // dialog's buttons over before it starts the new bar.
    if (!CommitEdits()) return;
    if (!switchToNewBar || !switchToNewBar()) return;
    // The new bar's first button is asked for at once.
    selected_ = -1;
    FillPreview();
    EnableProperties(false);
    ShowButton(-1);
  }
  // Done before the wizard opens, so a refused edit stops the addition before the user has
  // answered anything.
  if (!CommitEdits()) return;
  const std::optional<ButtonWizardAnswers> answers = runWizard(nullptr);
  if (!answers) return;
  const int command = FirstFreeCommand();
  if (command < 0) return;
  CustomButton button;
  button.commandLine = answers->commandLine;
  button.tooltip = answers->tooltip;
  button.statusText = answers->statusText;
  button.newInstance = answers->newInstance;
  button.addToToolsMenu = answers->addToToolsMenu;
  button.type = answers->type;
  SetImageFromAnswers(button, *answers);
  button.commandId = command;
  // The record is still a local one here, so a failed picture leaves the bar unchanged.
  if (!BuildPicture(button)) return;
  const int at = SelectedIndex();
  // The new button goes in front of the selected one, or to the end without a selection: with
  // index 2 selected it becomes index 2 and the old one moves to 3.
  if (at >= 0) buttons_.insert(buttons_.begin() + at, std::move(button));
  else buttons_.push_back(std::move(button));
  changed_ = true;
  // Clearing the selection makes the commit inside OnSelectButton pass without checking the former
  // button a second time.
  selected_ = -1;
  OnSelectButton(command);
  FitButtonSize();
}

void CustomizeToolbarDialog::SetImageFromAnswers(CustomButton& button, const ButtonWizardAnswers& answers) {
  // The three assignments belong together. Choice 1 stores a standard button's name, 2 a bitmap
  // file and 0 the default name, and imageIsDefault is set only for 0, which OnBrowse tests later.
  button.imageType = CustomButton::ImageTypeFromIndex(answers.imageChoice);
  button.imageName = answers.imageChoice == 1   ? answers.standardButton
                     : answers.imageChoice == 2 ? answers.bitmapFile
                                                : std::string(kDefaultImageName);
  button.imageIsDefault = answers.imageChoice == 0 ? 1 : 0;
}

void CustomizeToolbarDialog::FitButtonSize() {
  const int count = static_cast<int>(buttons_.size());
  int sizeCode = -1;
  // The limits are exclusive: 12 buttons stay at 24 pixels and the 13th shrinks them. Each call
  // makes at most one step.
  if (pixels_ == 24 && count > 12) sizeCode = kSizeStandard;
  else if (pixels_ == 32 && count > 8) sizeCode = kSizeLarge;
  if (sizeCode < 0) return;
  // The position is kept because selected_ is cleared below, so that the reselection does not
  // commit boxes filled before the records were replaced.
  const int at = SelectedIndex();
  CToolbarInfo resized;
  resized.CopyButtons(buttons_);
  if (!resized.SetButtonsSize(sizeCode)) return;
  buttons_ = std::move(resized.buttons);
  pixels_ = resized.buttonPixels;
  selected_ = -1;
  FillPreview();
  EnableProperties(false);
  if (at >= 0) OnSelectButton(buttons_[static_cast<std::size_t>(at)].commandId);
}

void CustomizeToolbarDialog::OnDelete() {
  const int index = SelectedIndex();
  if (index < 0) {
    PlayEventSound(0);
    return;
  }
  if (ask(CustomizeText(kDeleteQuestionText, "Are you sure you want to delete this button?"),
          MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
    return;
  buttons_.erase(buttons_.begin() + index);
  changed_ = true;
  selected_ = -1;
  // The button that moves into the gap is selected next, or the new last one. Deleting index 3 of
  // four gives min(3, 2) = 2; deleting the only button gives -1.
  const int next = std::min(index, static_cast<int>(buttons_.size()) - 1);
  OnSelectButton(next >= 0 ? buttons_[static_cast<std::size_t>(next)].commandId : -1);
}

void CustomizeToolbarDialog::OnMoveLeft() {
  const int index = SelectedIndex();
  if (index <= 0) return;
  // The whole records change places, command numbers included, so selected_ and any text not yet
  // committed still belong to the moved button.
  std::swap(buttons_[static_cast<std::size_t>(index)], buttons_[static_cast<std::size_t>(index - 1)]);
  changed_ = true;
  FillPreview();
  UpdateArrows();
}

void CustomizeToolbarDialog::OnMoveRight() {
  const int index = SelectedIndex();
  if (index < 0 || index + 1 >= static_cast<int>(buttons_.size())) return;
  std::swap(buttons_[static_cast<std::size_t>(index)], buttons_[static_cast<std::size_t>(index + 1)]);
  changed_ = true;
  FillPreview();
  UpdateArrows();
}

void CustomizeToolbarDialog::OnIcon() {
  const int index = SelectedIndex();
  if (index < 0) return;
  CustomButton& button = buttons_[static_cast<std::size_t>(index)];
  ButtonWizardAnswers presets;
  presets.type = button.type;
  presets.imageChoice = CustomButton::ImageTypeIndex(button.imageType);
  if (presets.imageChoice == 1) presets.standardButton = button.imageName;
  if (presets.imageChoice == 2) presets.bitmapFile = button.imageName;
  const std::optional<ButtonWizardAnswers> answers = runWizard(&presets);
  if (!answers) return;
  // Default before and after means there is nothing to rebuild. A standard button or bitmap choice
  // goes on even when it is the same one.
  if (answers->imageChoice == 0 && presets.imageChoice == 0) return;
  // Works on a copy, so a picture that cannot be built leaves the button's old picture, name and
  // kind together.
  CustomButton changed = button;
  SetImageFromAnswers(changed, *answers);
  if (!BuildPicture(changed)) return;
  button = std::move(changed);
  changed_ = true;
  FillPreview();
}

void CustomizeToolbarDialog::OnBrowse() {
  const int index = SelectedIndex();
  if (index < 0) return;
  // Typed texts go into the record first, because the chosen file is then written straight to it,
  // past the checks of CommitEdits.
  if (!CommitEdits()) return;
  CustomButton& button = buttons_[static_cast<std::size_t>(index)];
  if (button.type != kButtonUrl && button.type != kButtonProgram) return;
  const auto chosen = ChooseButtonFile(GetSafeHwnd(), button.type);
  if (!chosen) return;
  button.commandLine = QuotedWhenBlank(*chosen);
  // Only a program button with the default picture is redrawn for the new file; a picture the user
  // picked stays.
  if (button.type == kButtonProgram && button.imageIsDefault) BuildPicture(button);
  changed_ = true;
  // The box must show the new command too, or the next commit would put the old text back.
  SetDlgItemText(GetSafeHwnd(), kCommandEdit, button.commandLine);
  FillPreview();
}

void CustomizeToolbarDialog::OnMacroChosen() { ShowTextsOfChosenName(true); }

void CustomizeToolbarDialog::OnFieldChosen() { ShowTextsOfChosenName(false); }

// Fills the tip and help boxes only. The record takes them, and the name from the list, at the
// next CommitEdits.
void CustomizeToolbarDialog::ShowTextsOfChosenName(bool macro) {
  QComboBox* combo = Combo(GetDlgItem(macro ? kMacroCombo : kFieldCombo));
  if (!combo || combo->currentIndex() < 0) return;
  const NamedButtonTexts texts = TextsOfChosenName(macro, QStringToAnsi(combo->currentText()));
  SetDlgItemText(GetSafeHwnd(), kTooltipEdit, texts.tooltip);
  SetDlgItemText(GetSafeHwnd(), kHelpEdit, texts.statusText);
}

bool CustomizeToolbarDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kAddButton: OnAdd(); return true;
    case kDeleteButton: OnDelete(); return true;
    case kIconButton: OnIcon(); return true;
    case kBrowseButton: OnBrowse(); return true;
    case kLeftButton: OnMoveLeft(); return true;
    case kRightButton: OnMoveRight(); return true;
    case 1008: return true;  // kept in the template, does nothing
    default: return CDialog::OnCommand(wParam, lParam);
  }
}
