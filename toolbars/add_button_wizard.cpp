/*
 * Runs the pages on which a toolbar button is described and collects the result in one answers
 * record. A page change or Finish first copies the controls into that record, then checks it, and
 * only then shows the next page or ends the dialog. Which controls, title and buttons a page has
 * follows from tables indexed by page and from the chosen button type and picture source. Names of
 * macros and fields come from two replaceable functions, read once when the wizard is constructed.
 * The free functions before the class prepare texts, paths and picture names and keep no wizard
 * state.
 */
#include "toolbars/add_button_wizard.h"

#include "core/checked_format.h"
#include "core/event_sounds.h"
#include "core/file_paths.h"
#include "core/programs.h"
#include "core/text_store.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "toolbars/crv_tool_bar.h"

#include <QRadioButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <cstdio>
#include <filesystem>

namespace {

// Controls of the wizard's template.
constexpr int kTitle = 1199;
constexpr int kFunctionGroup = 1190, kFirstFunctionRadio = 1072;
constexpr int kGeneralGroup = 1191, kCommandLabel = 1173, kMacroCombo = 1062, kFieldCombo = 1063, kCommandEdit = 1059,
              kBrowseButton = 1174, kTooltipLabel = 1175, kTooltipEdit = 1057, kHelpLabel = 1176, kHelpEdit = 1058,
              kNewInstanceBox = 1080;
constexpr int kImageGroup = 1192, kFirstImageRadio = 1077;
constexpr int kStandardLabel = 1193, kStandardPlace = 1085;
constexpr int kBitmapLabel = 1194, kBitmapEdit = 1083, kBitmapBrowse = 1084;
constexpr int kBackButton = 12323, kNextButton = 12324, kFinishButton = 12325;
constexpr int kMaxCommandText = 255;

// Indexed by Page, as are the fallbacks and kPageControls below; a page added to or moved in the
// enumeration needs the same change in all three.
constexpr int kPageTitles[] = {37955, 37956, 37957, 37958, 37959};
constexpr const char* kPageTitleFallbacks[] = {"Add Toolbar Button", "Toolbar Button Properties",
                                               "Toolbar Button Icon", "Standard Corvantix Button",
                                               "External Image File"};

constexpr int kNoMacrosText = 32781, kNoFieldsText = 32782;
constexpr int kUrlRequiredText = 32853, kProgramMissingText = 37900, kBitmapMissingText = 37903;
constexpr int kUrlFilterText = 37901, kProgramFilterText = 37902, kProgramFilterMoreText = 37904, kBitmapFilterText = 34484;
constexpr int kBrowseHelpText = 34361, kOpensHelpText = 34243;
constexpr int kMacroTipText = 34342, kMacroHelpText = 34343, kFieldTipText = 34344, kFieldHelpText = 34345;

// The command label by button type 1 to 4.
constexpr int kLabelTexts[] = {34250, 34251, 34252, 34253};
// Indexed by type - 1, so type 3 takes the third text and the third fallback.
constexpr const char* kLabelFallbacks[] = {"&Internet URL :", "Doc&ument/Application :", "&User-defined field :",
                                           "Mac&ro description :"};

// ShowPage shows one row and hides the others. The order inside a row matters too:
// FocusFirstChoice gives the keyboard to the first usable control it meets there.
const std::vector<int> kPageControls[] = {
    {kFunctionGroup, 1072, 1073, 1074, 1075},
    {kGeneralGroup, kCommandLabel, kMacroCombo, kFieldCombo, kCommandEdit, kBrowseButton, kTooltipLabel, kTooltipEdit,
     kHelpLabel, kHelpEdit, kNewInstanceBox},
    {kImageGroup, 1077, 1078, 1079},
    {kStandardLabel},
    {kBitmapLabel, kBitmapEdit, kBitmapBrowse},
};

constexpr const char* kWizardFolder = "Wizards";

void Show(HWND control, bool on) {
  ShowWindow(control, on);
  EnableWindow(control, on);
}

QComboBox* Combo(HWND control) { return qobject_cast<QComboBox*>(control.widget()); }

// Takes off one pair of surrounding quotes. The length must exceed 2, so a bare pair of quotes
// with nothing between comes back unchanged instead of becoming an empty path.
std::string Unquoted(const std::string& path) {
  if (path.size() > 2 && path.front() == '"' && path.back() == '"') return path.substr(1, path.size() - 2);
  return path;
}

}  // namespace

CustomizeSeams& GetCustomizeSeams() {
  static CustomizeSeams seams;
  return seams;
}

// A null text and an empty one both lead to the fallback, which itself must not be null because a
// std::string is made from it.
std::string CustomizeText(int number, const char* fallback) {
  const char* text = GetText(number);
  return text && *text ? std::string(text) : std::string(fallback);
}

// Replaces the first "%1" only, and does not scan the inserted name again, so a name that itself
// contains "%1" stays as it is. A format without the mark is returned unchanged.
std::string WithName(const std::string& format, const std::string& name) {
  std::string text = format;
  if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, name);
  return text;
}

NamedButtonTexts TextsOfChosenName(bool macro, const std::string& name) {
  if (macro)
    return {WithName(CustomizeText(kMacroTipText, "%1"), name),
            WithName(CustomizeText(kMacroHelpText, "Runs the macro %1"), name)};
  return {WithName(CustomizeText(kFieldTipText, "%1"), name),
          WithName(CustomizeText(kFieldHelpText, "Starts the user-defined field '%1' for the current Address Book entry"),
                   name)};
}

// Expects a path without quotes: one that already has them and holds a blank would get a second
// pair. Only the space character counts as a blank here.
std::string QuotedWhenBlank(const std::string& path) {
  return path.find(' ') != std::string::npos ? "\"" + path + "\"" : path;
}

// Type 1 gets the URL filter and any other type the program filter, whose two texts are simply
// joined, so the first must end where a new filter entry can begin. An empty result means that no
// file was chosen.
std::optional<std::string> ChooseButtonFile(HWND owner, int type) {
  FileDialogRequest request;
  request.owner = owner;
  // The folders the dialog started in on the program's first platform do not
  // exist here: it starts in the user's own folder.
  request.initialFolder = ProgramPath(QDir::homePath());
  // The programs' filter is long enough to need two texts.
  request.filter = type == 1 ? CustomizeText(kUrlFilterText, "All Files (*.*)|*.*|")
                             : CustomizeText(kProgramFilterText, "") +
                                   CustomizeText(kProgramFilterMoreText, "All Files (*.*)|*.*|");
  request.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
  return GetOpenFileName(request);
}

// Only the program part of the line is looked up, so arguments after it do not matter. A line from
// which no program can be taken counts as not found.
bool ProgramOfCommandExists(const std::string& commandLine) {
  const std::string program = ExtractProgramPath(commandLine.c_str());
  return !program.empty() && FileExists(program.c_str());
}

std::vector<std::string> StandardButtonNames() {
  std::vector<std::string> names;
  // The number is padded to two digits, which makes name order equal number order: CUSTBUT02 comes
  // before CUSTBUT10. A missing number is skipped, so the series may have gaps.
  for (int n = 1; n <= 99; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "CUSTBUT%.2d", n);
    // The bitmap is loaded just to learn that it exists, and is released at once; the caller loads
    // it again when it wants the picture.
    if (HBITMAP bitmap = LoadBitmap(nullptr, ResourceId::Named(name))) {
      DeleteObject(bitmap);
      names.emplace_back(name);
    }
  }
  return names;
}

std::string ProgramWizardLibrary(const std::string& fileName) {
  // Only a bare name: a folder part would lead out of the program's own folder.
  const std::string name = Unquoted(fileName);
  // "." and ".." contain no separator and so need their own test. The colon is refused because it
  // can name a drive without any slash, as in "C:name".
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos) return {};
  const QDir folder(QDir(NativePath(GetProgramFolderPath().c_str())).filePath(kWizardFolder));
  const QFileInfo file(folder.filePath(AnsiToQString(name)));
  // isFile() is false for a folder as well as for a missing name, and both give the empty result.
  return file.isFile() ? ProgramPath(file.filePath()) : std::string();
}

AddButtonWizard::AddButtonWizard(bool addMode, QWidget* parent, const ButtonWizardAnswers& presets)
    : CDialog(kAddButtonWizardDialog, parent), addMode_(addMode), answers_(presets) {
  // The window handle is fetched when the question is asked, not here, where the dialog's window
  // may not exist yet.
  ask = [this](const std::string& text, UINT style) { return BarMessageBox(GetSafeHwnd(), text, style); };
  // A function that was not set leaves its list empty, which OnInitDialog treats like a folder
  // without macros or fields.
  if (const auto& names = GetCustomizeSeams().macroNames) macros_ = names();
  if (const auto& names = GetCustomizeSeams().textFieldNames) fields_ = names();
  // Presets count in the picture mode only; adding a button starts from the default answers
  // whatever the caller passed.
  if (addMode_) answers_ = ButtonWizardAnswers{};
}

bool AddButtonWizard::OnInitDialog() {
  CDialog::OnInitDialog();
  const HWND self = GetSafeHwnd();
  setWindowTitle(AnsiToQString(CustomizeText(34255, "Add a Button Wizard")));
  for (int id : {kCommandEdit, kTooltipEdit, kHelpEdit})
    ::SendMessage(GetDlgItem(id), EM_LIMITTEXT, kMaxCommandText, 0);

  // Must agree with the default type 1, since ControlsToAnswers derives the type from the checked
  // radio button.
  CheckDlgButton(self, kFirstFunctionRadio, BST_CHECKED);
  // Radio 1074 is the third from 1072 and so stands for type 3, 1075 for type 4. Disabling them
  // when there are no names keeps the user from choosing a type that AttributesAccepted would
  // refuse anyway.
  if (fields_.empty()) {
    SetDlgItemText(self, 1074, CustomizeText(kNoFieldsText, "No alphanumeric user-defined fields present"));
    EnableWindow(GetDlgItem(1074), false);
  }
  if (macros_.empty()) {
    SetDlgItemText(self, 1075, CustomizeText(kNoMacrosText, "No macros present"));
    EnableWindow(GetDlgItem(1075), false);
  }
  if (QComboBox* combo = Combo(GetDlgItem(kMacroCombo))) {
    for (const std::string& name : macros_) combo->addItem(AnsiToQString(name));
    // A name is set from the start, so the macro type is complete even if the user leaves the
    // combo untouched.
    if (!macros_.empty()) macroName_ = macros_.front();
  }
  if (QComboBox* combo = Combo(GetDlgItem(kFieldCombo))) {
    for (const std::string& name : fields_) combo->addItem(AnsiToQString(name));
    if (!fields_.empty()) fieldName_ = fields_.front();
  }

  // The program's pictures, in a list over the template's place holder.
  if (QWidget* place = GetDlgItem(kStandardPlace).widget()) {
    // The dialog is the list's Qt parent and deletes it. Without the place holder pictures_ stays
    // null, which is why its other users test it first.
    pictures_ = new QListWidget(this);
    pictures_->setObjectName(QStringLiteral("StandardButtons"));
    pictures_->setGeometry(place->geometry());
    pictures_->setViewMode(QListView::IconMode);
    pictures_->setIconSize(QSize(32, 32));
    pictures_->setGridSize(QSize(40, 40));
    pictures_->setSortingEnabled(true);
    for (const std::string& name : StandardButtonNames()) {
      auto* item = new QListWidgetItem(AnsiToQString(name), pictures_);
      if (HBITMAP bitmap = LoadBitmap(nullptr, ResourceId::Named(name), LR_LOADMAP3DCOLORS)) {
        item->setIcon(QIcon(QPixmap::fromImage(bitmap->image)));
        DeleteObject(bitmap);
      }
      // The item shows its picture without a caption. The name lives on in the user data, from
      // which ControlsToAnswers reads it back, and in the tooltip.
      item->setText(QString());
      item->setData(Qt::UserRole, AnsiToQString(name));
      item->setToolTip(AnsiToQString(name));
    }
    // The first picture is chosen unless the preset name is found in the loop below; an empty list
    // has no current item, and Finish then depends on the preset name alone.
    QListWidgetItem* chosen = pictures_->count() ? pictures_->item(0) : nullptr;
    for (int i = 0; i < pictures_->count(); ++i)
      if (pictures_->item(i)->data(Qt::UserRole).toString() == AnsiToQString(answers_.standardButton))
        chosen = pictures_->item(i);
    pictures_->setCurrentItem(chosen);
  }
  SetDlgItemText(self, kBitmapEdit, answers_.bitmapFile);
  for (int i = 0; i < 3; ++i)
    CheckDlgButton(self, kFirstImageRadio + i, answers_.imageChoice == i ? BST_CHECKED : BST_UNCHECKED);

  // Wire the combos' choices to the tip and help they give.
  if (QComboBox* combo = Combo(GetDlgItem(kMacroCombo)))
    connect(combo, &QComboBox::activated, this, [this] { OnMacroChosen(); });
  // activated is sent when the user picks an item, even the same one again, but not when code
  // fills the combo, so filling it above cannot overwrite the tip and help.
  if (QComboBox* combo = Combo(GetDlgItem(kFieldCombo)))
    connect(combo, &QComboBox::activated, this, [this] { OnFieldChosen(); });
  ShowPage(addMode_ ? kFunctionPage : kImageTypePage);
  return true;
}

// The loop makes all controls of the page visible, so the finer choice by button type has to come
// after it. Next and Finish exclude each other: exactly one of them is shown and enabled, and
// OnCommand relies on that for the Enter key.
void AddButtonWizard::ShowPage(Page page) {
  page_ = page;
  for (std::size_t p = 0; p < std::size(kPageControls); ++p)
    for (int id : kPageControls[p]) ShowWindow(GetDlgItem(id), static_cast<int>(p) == page);
  // The list was created in code and has no control number, so the table cannot cover it.
  if (pictures_) pictures_->setVisible(page == kStandardPage);
  SetDlgItemText(GetSafeHwnd(), kTitle, CustomizeText(kPageTitles[page], kPageTitleFallbacks[page]));

  bool back = page != kFunctionPage, next = true;
  switch (page) {
    case kFunctionPage: break;
    case kAttributesPage: ShowAttributesForType(); break;
    case kImageTypePage:
      // In the picture mode this is the first page, with nothing to go back to.
      back = addMode_;
      // With the first radio checked (default picture) the wizard ends here and offers Finish;
      // with the second or third it offers Next to the page for that source.
      next = !IsDlgButtonChecked(GetSafeHwnd(), kFirstImageRadio);
      break;
    case kStandardPage:
    case kBitmapPage: next = false; break;
  }
  Show(GetDlgItem(kBackButton), back);
  const bool finish = !next;
  ShowWindow(GetDlgItem(kNextButton), next);
  EnableWindow(GetDlgItem(kNextButton), next);
  ShowWindow(GetDlgItem(kFinishButton), finish);
  EnableWindow(GetDlgItem(kFinishButton), finish);
  // Comes last because it picks among controls by their visible and enabled state, which the steps
  // above settle.
  FocusFirstChoice(page);
}

// The keyboard starts on the page's first field, or on the checked choice of a
// group, as on a page of its own: the focus must not stay on a control the page
// just hid (Enter would then press whatever button took it over, such as Back).
void AddButtonWizard::FocusFirstChoice(Page page) {
  if (page == kStandardPage && pictures_) {
    pictures_->setFocus();
    return;
  }
  QWidget* first = nullptr;
  for (int id : kPageControls[page]) {
    QWidget* control = GetDlgItem(id).widget();
    // isHidden() tells whether the control itself was hidden, so the search also works while the
    // dialog as a whole is not on the screen yet.
    if (!control || control->isHidden() || !control->isEnabled() || !(control->focusPolicy() & Qt::TabFocus))
      continue;
    // A checked radio button wins over an earlier candidate: with the third picture source
    // checked, the focus goes to 1079 although 1077 was met first.
    if (auto* radio = qobject_cast<QRadioButton*>(control); radio && radio->isChecked()) {
      first = control;
      break;
    }
    if (!first) first = control;
  }
  if (first) first->setFocus();
}

// Needs a type from 1 to 4, as it indexes the label tables with type - 1. For type 2 the edit, the
// browse button and the new-instance box remain; for type 3 just the field combo does, and the tip
// and help are filled from the name it shows.
void AddButtonWizard::ShowAttributesForType() {
  const int type = answers_.type;
  SetDlgItemText(GetSafeHwnd(), kCommandLabel,
                 CustomizeText(kLabelTexts[type - 1], kLabelFallbacks[type - 1]));
  const bool edit = type == 1 || type == 2;
  Show(GetDlgItem(kCommandEdit), edit);
  Show(GetDlgItem(kBrowseButton), edit);
  Show(GetDlgItem(kNewInstanceBox), type == 2);
  Show(GetDlgItem(kFieldCombo), type == 3);
  Show(GetDlgItem(kMacroCombo), type == 4);
  if (type == 3) OnFieldChosen();
  if (type == 4) OnMacroChosen();
}

// Reads the controls of all pages, hidden ones included, so it can be called from any page and a
// choice made earlier survives. The cut to 255 characters repeats the limit set on the edits.
void AddButtonWizard::ControlsToAnswers() {
  const HWND self = GetSafeHwnd();
  for (int i = 0; i < 4; ++i)
    if (IsDlgButtonChecked(self, kFirstFunctionRadio + i)) answers_.type = i + 1;
  answers_.commandLine = GetDlgItemText(self, kCommandEdit).substr(0, kMaxCommandText);
  answers_.tooltip = GetDlgItemText(self, kTooltipEdit).substr(0, kMaxCommandText);
  answers_.statusText = GetDlgItemText(self, kHelpEdit).substr(0, kMaxCommandText);
  answers_.newInstance = IsDlgButtonChecked(self, kNewInstanceBox) ? 1 : 0;
  // A combo without a current item has index -1; the name then keeps its former value instead of
  // turning empty.
  if (QComboBox* combo = Combo(GetDlgItem(kMacroCombo)); combo && combo->currentIndex() >= 0)
    macroName_ = QStringToAnsi(combo->currentText());
  if (QComboBox* combo = Combo(GetDlgItem(kFieldCombo)); combo && combo->currentIndex() >= 0)
    fieldName_ = QStringToAnsi(combo->currentText());
  for (int i = 0; i < 3; ++i)
    if (IsDlgButtonChecked(self, kFirstImageRadio + i)) answers_.imageChoice = i;
  answers_.bitmapFile = GetDlgItemText(self, kBitmapEdit);
  if (pictures_ && pictures_->currentItem())
    answers_.standardButton = QStringToAnsi(pictures_->currentItem()->data(Qt::UserRole).toString());
}

// Signals a refusal by sound and, unless focusId is 0, puts the keyboard on the control to
// correct.
void AddButtonWizard::Refuse(int focusId) {
  PlayEventSound(0);
  if (focusId) ::SetFocus(GetDlgItem(focusId));
}

// Decides whether the attributes page may be left. A URL only has to be present, its form is not
// checked; a program must exist or be confirmed by the user; a field or macro needs a name.
bool AddButtonWizard::AttributesAccepted() {
  switch (answers_.type) {
    case 1:
      if (!answers_.commandLine.empty()) return true;
      PlayEventSound(0);
      ask(CustomizeText(kUrlRequiredText, "Internet URL is a required field."), MB_OK | MB_ICONSTOP);
      return false;
    case 2:
      if (answers_.commandLine.empty()) {
        Refuse(kCommandEdit);
        return false;
      }
      if (ProgramOfCommandExists(answers_.commandLine)) return true;
      PlayEventSound(0);
      // Only No accepts the missing program and goes on. Yes and Cancel both keep the page and
      // return the focus to the command for correction.
      if (ask(CustomizeText(kProgramMissingText, "The document or application cannot be found."),
              MB_YESNOCANCEL | MB_ICONQUESTION) == IDNO)
        return true;
      ::SetFocus(GetDlgItem(kCommandEdit));
      return false;
    case 3:
      if (!fieldName_.empty()) return true;
      Refuse(0);
      return false;
    default:
      if (!macroName_.empty()) return true;
      Refuse(0);
      return false;
  }
}

bool AddButtonWizard::BitmapAccepted() {
  const std::string path = Unquoted(answers_.bitmapFile);
  if (path.empty()) {
    Refuse(kBitmapEdit);
    return false;
  }
  if (std::filesystem::is_regular_file(std::filesystem::path(NativePath(path.c_str()).toStdString()))) {
    // The path is stored without its quotes only once it is known to be a file; a folder or a
    // missing file leaves the answer as typed.
    answers_.bitmapFile = path;
    return true;
  }
  ::SetFocus(GetDlgItem(kBitmapEdit));
  ask(CustomizeText(kBitmapMissingText, "The bitmap file cannot be found."), MB_OK | MB_ICONSTOP);
  return false;
}

// The answers are read first because both the check and the choice of the next page depend on
// them.
void AddButtonWizard::OnNext() {
  ControlsToAnswers();
  switch (page_) {
    case kFunctionPage: ShowPage(kAttributesPage); break;
    case kAttributesPage:
      if (AttributesAccepted()) ShowPage(kImageTypePage);
      break;
    // Next is offered here for choices 1 and 2 only, so anything but 1 means the bitmap page.
    case kImageTypePage: ShowPage(answers_.imageChoice == 1 ? kStandardPage : kBitmapPage); break;
    default: break;
  }
}

// Going back keeps what was entered but checks nothing, so an incomplete page can still be left
// this way.
void AddButtonWizard::OnBack() {
  ControlsToAnswers();
  switch (page_) {
    case kAttributesPage: ShowPage(kFunctionPage); break;
    case kImageTypePage:
      if (addMode_) ShowPage(kAttributesPage);
      break;
    case kStandardPage:
    case kBitmapPage: ShowPage(kImageTypePage); break;
    default: break;
  }
}

// Tests the page again instead of relying on the button's state, because Enter can lead here as
// well. Each early return leaves the dialog open on the same page.
void AddButtonWizard::OnFinish() {
  ControlsToAnswers();
  if (page_ == kImageTypePage && answers_.imageChoice != 0) return;
  if (page_ == kStandardPage && answers_.standardButton.empty()) {
    Refuse(0);
    return;
  }
  if (page_ == kBitmapPage && !BitmapAccepted()) return;
  if (page_ != kImageTypePage && page_ != kStandardPage && page_ != kBitmapPage) return;
  // The command of a field or macro button is the chosen name.
  if (answers_.type == 3) answers_.commandLine = fieldName_;
  // Done only now, after ControlsToAnswers, which would otherwise put the content of the command
  // edit back in place of the name.
  if (answers_.type == 4) answers_.commandLine = macroName_;
  EndDialog(IDOK);
}

// The controls are read first so that a tip or help already typed is seen and kept. Both are
// filled only when empty: choosing a second file replaces the command but leaves the texts made
// from the first.
void AddButtonWizard::OnBrowse() {
  ControlsToAnswers();
  const auto chosen = ChooseButtonFile(GetSafeHwnd(), answers_.type);
  if (!chosen) return;
  const std::string title = std::filesystem::path(*chosen).filename().string();
  answers_.commandLine = QuotedWhenBlank(*chosen);
  if (answers_.tooltip.empty()) answers_.tooltip = title;
  if (answers_.statusText.empty()) {
    // With the fallback format, a program button for "list.txt" gets the help "Opens list.txt";
    // the bare file name is used, without folder or quotes.
    const std::string format = answers_.type == 1 ? CustomizeText(kBrowseHelpText, "Browse %s")
                                                  : CustomizeText(kOpensHelpText, "Opens %s");
    answers_.statusText = FormatText(format, title);
  }
  const HWND self = GetSafeHwnd();
  SetDlgItemText(self, kCommandEdit, answers_.commandLine);
  SetDlgItemText(self, kTooltipEdit, answers_.tooltip);
  SetDlgItemText(self, kHelpEdit, answers_.statusText);
}

void AddButtonWizard::OnBitmapBrowse() {
  FileDialogRequest request;
  request.owner = GetSafeHwnd();
  request.filter = CustomizeText(kBitmapFilterText, "Bitmaps (*.bmp)|*.bmp|All Files (*.*)|*.*||");
  request.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
  // When no file is chosen the edit keeps its text. The path reaches the answers with the next
  // ControlsToAnswers.
  if (const auto chosen = GetOpenFileName(request)) SetDlgItemText(GetSafeHwnd(), kBitmapEdit, *chosen);
}

// The combo's new choice has to be read into macroName_ before the texts are made from it;
// OnFieldChosen follows the same order.
void AddButtonWizard::OnMacroChosen() {
  ControlsToAnswers();
  ShowTextsOfName(TextsOfChosenName(true, macroName_));
}

void AddButtonWizard::OnFieldChosen() {
  ControlsToAnswers();
  ShowTextsOfName(TextsOfChosenName(false, fieldName_));
}

// The edits must be set along with the answers: the next ControlsToAnswers reads the edits, and
// would bring the old texts back.
void AddButtonWizard::ShowTextsOfName(const NamedButtonTexts& texts) {
  answers_.tooltip = texts.tooltip;
  answers_.statusText = texts.statusText;
  SetDlgItemText(GetSafeHwnd(), kTooltipEdit, answers_.tooltip);
  SetDlgItemText(GetSafeHwnd(), kHelpEdit, answers_.statusText);
}

bool AddButtonWizard::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  switch (id) {
    case kNextButton: OnNext(); return true;
    case kBackButton: OnBack(); return true;
    case kFinishButton: OnFinish(); return true;
    case kBrowseButton: OnBrowse(); return true;
    case kBitmapBrowse: OnBitmapBrowse(); return true;
    case kFirstImageRadio:
    case kFirstImageRadio + 1:
    case kFirstImageRadio + 2:
      // The default picture needs no further page: Finish at once.
      CDialog::OnCommand(wParam, lParam);
      // Showing the same page again recomputes Next and Finish. The base class handles the click
      // first, so the radio state read there is the new one.
      if (page_ == kImageTypePage) ShowPage(kImageTypePage);
      return true;
    case IDOK:
      // Enter presses the button the page offers.
      if (IsWindowEnabled(GetDlgItem(kNextButton))) OnNext();
      else OnFinish();
      return true;
    default: return CDialog::OnCommand(wParam, lParam);
  }
}
