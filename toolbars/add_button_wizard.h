#pragma once
// The Add Toolbar Button wizard: page by page, what a new custom button does, its
// command, tip and status-line help, and where its picture comes from. In the
// picture mode only the three picture pages run (the Customize dialog's Icon...).
// The wizard only collects answers; its caller makes or changes the button.

#include "platform/ui/dialog.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QListWidget;

inline constexpr UINT kAddButtonWizardDialog = 37951;

// The answers after Finish, and the presets of the picture mode.
struct ButtonWizardAnswers {
  int type = 1;  // CustomButtonType: 1 URL, 2 program, 3 user-defined field, 4 macro
  std::string commandLine;
  std::string tooltip;
  std::string statusText;
  int newInstance = 0;
  int addToToolsMenu = 0;
  int imageChoice = 0;  // 0 default, 1 standard button, 2 bitmap file
  std::string standardButton;
  std::string bitmapFile;
};

// The names the wizard and the Customize dialog offer: the macros and the text
// user-defined fields the current user may see in the open folder.
struct CustomizeSeams {
  std::function<std::vector<std::string>()> macroNames;
  std::function<std::vector<std::string>()> textFieldNames;
};
CustomizeSeams& GetCustomizeSeams();

// A text of the program by number; the fallback where the message file has none.
std::string CustomizeText(int number, const char* fallback);
// "%1" in a text filled with the name.
std::string WithName(const std::string& format, const std::string& name);
// The tip and status-line help a macro button (macro true) or a user-defined
// field button takes from its name when the name is chosen.
struct NamedButtonTexts {
  std::string tooltip;
  std::string statusText;
};
NamedButtonTexts TextsOfChosenName(bool macro, const std::string& name);
// A chosen path as a command line: in double quotes when it holds a blank.
std::string QuotedWhenBlank(const std::string& path);
// The file-open dialog of a URL or program button's "..." (type 1 or 2).
std::optional<std::string> ChooseButtonFile(HWND owner, int type);
// Whether the program at the start of a command line exists.
bool ProgramOfCommandExists(const std::string& commandLine);
// The standard pictures of the resource module ("CUSTBUT01" to "CUSTBUT99") that load.
std::vector<std::string> StandardButtonNames();
// A wizard library of a button: looked for only in the program folder's "Wizards"
// folder, by its bare file name; empty when it is not there. The folder of an
// Address Book is shared by a workgroup, so nothing there is ever loaded.
std::string ProgramWizardLibrary(const std::string& fileName);

class AddButtonWizard : public CDialog {
  Q_OBJECT
 public:
  enum Page { kFunctionPage, kAttributesPage, kImageTypePage, kStandardPage, kBitmapPage };

  // addMode false: the picture mode, starting at the picture-source page with the
  // presets' picture choice.
  AddButtonWizard(bool addMode, QWidget* parent = nullptr, const ButtonWizardAnswers& presets = {});

  const ButtonWizardAnswers& Answers() const { return answers_; }
  Page CurrentPage() const { return page_; }
  bool HasMacros() const { return !macros_.empty(); }
  bool HasTextFields() const { return !fields_.empty(); }

  // The wizard's buttons; each keeps the page when a check refuses.
  void OnNext();
  void OnBack();
  void OnFinish();
  void OnBrowse();
  void OnBitmapBrowse();
  void OnMacroChosen();
  void OnFieldChosen();

  // Asks or tells the user; replaced where no user answers.
  std::function<int(const std::string& text, UINT style)> ask;

  bool OnInitDialog() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowPage(Page page);
  void FocusFirstChoice(Page page);
  void ShowAttributesForType();
  void ControlsToAnswers();
  bool AttributesAccepted();
  bool BitmapAccepted();
  void Refuse(int focusId);
  void ShowTextsOfName(const NamedButtonTexts& texts);

  bool addMode_;
  Page page_ = kFunctionPage;
  ButtonWizardAnswers answers_;
  std::vector<std::string> macros_, fields_;
  std::string macroName_, fieldName_;
  QListWidget* pictures_ = nullptr;
};
