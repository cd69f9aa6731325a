/*
 * Drives the Add Button wizard through its real dialog procedure and checks pages, messages and
 * answers. Each fixture test builds a wizard, and Run starts its modal loop with the steps queued
 * to execute inside it; the steps press buttons by control id and copy what they see into locals,
 * which are checked after the dialog has closed. Message boxes and file dialogs are answered by
 * sinks, so a run needs no user. The last test stands apart from the fixture and checks how wizard
 * libraries are looked up.
 */
#include "core/file_paths.h"
#include "core/text_store.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "toolbars/add_button_wizard.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int kBack = 12323, kNext = 12324, kFinish = 12325;
constexpr int kFieldRadio = 1074, kMacroRadio = 1075, kCommandEdit = 1059, kTooltipEdit = 1057, kHelpEdit = 1058,
              kBitmapEdit = 1083;

// A control that does not exist, is hidden or is disabled all count as not offered.
bool Shown(AddButtonWizard& wizard, int id) {
  QWidget* control = wizard.GetDlgItem(id).widget();
  return control && !control->isHidden() && control->isEnabled();
}

void Press(AddButtonWizard& wizard, int id) { SendCommand(HWND(&wizard), id, BN_CLICKED, wizard.GetDlgItem(id)); }

// Leaves exactly one radio button of the range checked, then sends its click so that the wizard
// reacts to the choice. Choose(wizard, 1079, 1077, 3) clears 1077 and 1078 and checks 1079.
void Choose(AddButtonWizard& wizard, int radio, int first, int count) {
  for (int id = first; id < first + count; ++id)
    CheckDlgButton(HWND(&wizard), id, id == radio ? BST_CHECKED : BST_UNCHECKED);
  Press(wizard, radio);
}

// Stands in for the system's file dialog; while path is unset it answers with no file.
struct FileSink : CommonDialogSink {
  std::optional<std::string> AnswerFile(const FileDialogRequest&) override { return path; }
  std::optional<std::string> path;
};

class AddButtonWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store is closed first so that it opens afresh from the program folder set on the next
    // line, whatever an earlier test left open.
    CloseTextStore();
    SetProgramFolder(CRV_PROGRAM_DIR);
    ASSERT_EQ(OpenTextStore(), 0);
    previousModule_ = SetDialogResourceModule(GetResourceModule());
    // Records each message and answers OK at once; a test reads from shown which refusals the
    // wizard reported.
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& box) {
      shown.push_back(box.text);
      return IDOK;
    });
    previousFiles_ = SetCommonDialogSink(&files);
  }
  void TearDown() override {
    SetCommonDialogSink(previousFiles_);
    SetMessageBoxAnswerSink(previousSink_);
    // The hooks set by a test capture its locals by reference, so they must not outlive it.
    GetCustomizeSeams() = {};
    SetDialogResourceModule(previousModule_);
    CloseTextStore();
  }
  // Runs the wizard with the steps done inside it; cancels what they leave open.
  INT_PTR Run(AddButtonWizard& wizard, const std::function<void()>& steps) {
    // DoModal blocks, so the steps are queued first and run from its event loop. If they pressed
    // Finish successfully, the dialog is no longer visible and its IDOK stands; otherwise the
    // cancel lets DoModal return.
    QTimer::singleShot(0, [&] {
      steps();
      if (wizard.isVisible()) wizard.EndDialog(IDCANCEL);
    });
    return wizard.DoModal();
  }

  std::vector<std::string> shown;
  FileSink files;
  const ResourceModule* previousModule_ = nullptr;
  MessageBoxAnswerSink previousSink_;
  CommonDialogSink* previousFiles_ = nullptr;
};

TEST_F(AddButtonWizardTest, AFolderWithoutMacrosOrTextFieldsOffersNeither) {
  struct Case {
    std::vector<std::string> macros, fields;
    bool macroOffered, fieldOffered;
  };
  const Case cases[] = {
      {{}, {}, false, false},
      {{"Dial"}, {}, true, false},
      {{}, {"Spouse"}, false, true},
  };
  for (const Case& c : cases) {
    // Both hooks are in place before the wizard is built, and they refer to the current row of the
    // table.
    GetCustomizeSeams().macroNames = [&] { return c.macros; };
    GetCustomizeSeams().textFieldNames = [&] { return c.fields; };
    AddButtonWizard wizard(true);
    std::string macroText, fieldText;
    bool macroEnabled = false, fieldEnabled = false;
    Run(wizard, [&] {
      macroText = GetDlgItemText(HWND(&wizard), kMacroRadio);
      fieldText = GetDlgItemText(HWND(&wizard), kFieldRadio);
      macroEnabled = wizard.GetDlgItem(kMacroRadio).widget()->isEnabled();
      fieldEnabled = wizard.GetDlgItem(kFieldRadio).widget()->isEnabled();
    });
    EXPECT_EQ(macroEnabled, c.macroOffered);
    EXPECT_EQ(fieldEnabled, c.fieldOffered);
    // Compares two truths: the replacement text has to appear exactly when the choice is not
    // offered, so a wrong text on an offered choice fails too.
    EXPECT_EQ(macroText == "No macros present in current Address Book folder", !c.macroOffered) << macroText;
    EXPECT_EQ(fieldText == "No alphanumeric user-defined fields present in current Address Book folder",
              !c.fieldOffered)
        << fieldText;
  }
}

// Walks function, attributes, picture source and bitmap pages, then back. The list of pages shows
// that a refused Next stays where it was and that Back from the bitmap page lands on the picture
// source.
TEST_F(AddButtonWizardTest, TheDefaultPictureFinishesAtOnceAndBackSkipsTheChoicePages) {
  AddButtonWizard wizard(true);
  std::vector<AddButtonWizard::Page> pages;
  bool finishOnDefault = false, nextOnBitmap = false;
  const INT_PTR result = Run(wizard, [&] {
    Press(wizard, kNext);  // a web page
    pages.push_back(wizard.CurrentPage());
    Press(wizard, kNext);  // refused: no address
    pages.push_back(wizard.CurrentPage());
    SetDlgItemText(HWND(&wizard), kCommandEdit, "https://example.com/");
    SetDlgItemText(HWND(&wizard), kTooltipEdit, "Example");
    Press(wizard, kNext);
    pages.push_back(wizard.CurrentPage());
    // With the default picture there is nothing more to ask, so Finish takes the place of Next;
    // choosing 1079 swaps them again.
    finishOnDefault = Shown(wizard, kFinish) && !Shown(wizard, kNext);
    Choose(wizard, 1079, 1077, 3);
    nextOnBitmap = Shown(wizard, kNext) && !Shown(wizard, kFinish);
    Press(wizard, kNext);
    pages.push_back(wizard.CurrentPage());
    Press(wizard, kBack);  // back to the picture source, not the standard pictures
    pages.push_back(wizard.CurrentPage());
    Choose(wizard, 1077, 1077, 3);
    Press(wizard, kFinish);
  });
  EXPECT_EQ(pages, (std::vector<AddButtonWizard::Page>{
                       AddButtonWizard::kAttributesPage, AddButtonWizard::kAttributesPage,
                       AddButtonWizard::kImageTypePage, AddButtonWizard::kBitmapPage, AddButtonWizard::kImageTypePage}));
  // Only the Next without an address may have produced a message. The rfind from position 0 tests
  // that the text begins with the given words.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("Internet URL is a required field.", 0), 0u);
  EXPECT_TRUE(finishOnDefault);
  EXPECT_TRUE(nextOnBitmap);
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(wizard.Answers().type, 1);
  EXPECT_EQ(wizard.Answers().commandLine, "https://example.com/");
  EXPECT_EQ(wizard.Answers().tooltip, "Example");
  EXPECT_EQ(wizard.Answers().imageChoice, 0);
}

// Regression: a page took over the focus of the page before, which it had just
// hidden; typing then went nowhere and Enter on the picture page pressed Back.
TEST_F(AddButtonWizardTest, EachPageStartsWithTheKeyboardOnItsFirstChoice) {
  AddButtonWizard wizard(true);
  std::vector<int> focused;
  const auto focus = [&] {
    // focusWidget gives the child that would hold the keyboard even when the test window is not
    // the active one. Focus on a control outside the four ids gives 0 and fails the comparison.
    QWidget* widget = wizard.focusWidget();
    for (int id : {1072, kCommandEdit, 1077, kBitmapEdit})
      if (widget && widget == wizard.GetDlgItem(id).widget()) return id;
    return 0;
  };
  Run(wizard, [&] {
    focused.push_back(focus());  // the first function, a web page, is checked
    Press(wizard, kNext);
    focused.push_back(focus());
    SetDlgItemText(HWND(&wizard), kCommandEdit, "https://example.com/");
    Press(wizard, kNext);
    focused.push_back(focus());  // the default picture is checked
    Choose(wizard, 1079, 1077, 3);
    Press(wizard, kNext);
    focused.push_back(focus());
  });
  EXPECT_EQ(focused, (std::vector<int>{1072, kCommandEdit, 1077, kBitmapEdit}));
}

// The blank in the file name is the point: the command has to be quoted, yet the tip and help show
// the bare name, and the following Next must still find the program behind the quotes.
TEST_F(AddButtonWizardTest, APickedProgramWithABlankFillsCommandTipAndHelp) {
  QTemporaryDir folder;
  const QString path = folder.filePath("My Tool.sh");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // The file can stay empty, since the steps only pick it and never start it.
  files.path = ProgramPath(path);
  AddButtonWizard wizard(true);
  std::string command, tip, help;
  // Starts as a page the steps should have left, so the check fails if they never get to the end.
  AddButtonWizard::Page after = AddButtonWizard::kFunctionPage;
  Run(wizard, [&] {
    Choose(wizard, 1073, 1072, 4);
    Press(wizard, kNext);
    Press(wizard, 1174);
    command = GetDlgItemText(HWND(&wizard), kCommandEdit);
    tip = GetDlgItemText(HWND(&wizard), kTooltipEdit);
    help = GetDlgItemText(HWND(&wizard), kHelpEdit);
    Press(wizard, kNext);
    after = wizard.CurrentPage();
  });
  EXPECT_EQ(command, "\"" + *files.path + "\"");
  EXPECT_EQ(tip, "My Tool.sh");
  EXPECT_EQ(help, "Opens My Tool.sh");
  EXPECT_EQ(after, AddButtonWizard::kImageTypePage) << "the quoted program exists";
  EXPECT_TRUE(shown.empty());
}

TEST_F(AddButtonWizardTest, ABitmapFileIsCheckedWithoutItsQuotes) {
  QTemporaryDir folder;
  const QString path = folder.filePath("pic.bmp");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  struct Case {
    std::string typed;
    bool finishes;
  };
  // Quoted and plain spellings of an existing file both finish with the same unquoted path. A
  // missing file is refused with the not-found message; an empty field is refused as well, but not
  // with that message.
  const Case cases[] = {
      {"\"" + ProgramPath(path) + "\"", true},
      {ProgramPath(path), true},
      {ProgramPath(folder.filePath("missing.bmp")), false},
      {"", false},
  };
  for (const Case& c : cases) {
    shown.clear();
    ButtonWizardAnswers presets;
    // Choice 2 is preset, so a single Next leads straight to the page with the bitmap field.
    presets.imageChoice = 2;
    AddButtonWizard wizard(false, nullptr, presets);
    // Starts as true so that the check below fails unless the steps really looked at the Back
    // button.
    bool backOffered = true;
    const INT_PTR result = Run(wizard, [&] {
      backOffered = Shown(wizard, kBack);
      Press(wizard, kNext);
      SetDlgItemText(HWND(&wizard), kBitmapEdit, c.typed);
      Press(wizard, kFinish);
    });
    EXPECT_FALSE(backOffered) << "the picture mode starts at its first page";
    EXPECT_EQ(result == IDOK, c.finishes) << c.typed;
    if (c.finishes) EXPECT_EQ(wizard.Answers().bitmapFile, ProgramPath(path));
    const bool told = !shown.empty() && shown[0].rfind("Corvantix cannot find the selected bitmap file.", 0) == 0;
    EXPECT_EQ(told, !c.finishes && !c.typed.empty()) << c.typed;
  }
}

TEST_F(AddButtonWizardTest, ThePictureModeSelectsThePresetStandardButton) {
  ButtonWizardAnswers presets;
  presets.imageChoice = 1;
  presets.standardButton = "CUSTBUT03";
  AddButtonWizard wizard(false, nullptr, presets);
  std::string selected;
  int offered = 0;
  const INT_PTR result = Run(wizard, [&] {
    Press(wizard, kNext);
    auto* list = wizard.findChild<QListWidget*>(QStringLiteral("StandardButtons"));
    // A failed ASSERT leaves only this lambda, not the test. Run then cancels the open wizard, and
    // the later check for IDOK reports the failure.
    ASSERT_NE(list, nullptr);
    offered = list->count();
    // The button's name is carried in the item's tooltip; no current item gives an empty string.
    selected = list->currentItem() ? list->currentItem()->toolTip().toStdString() : "";
    Press(wizard, kFinish);
  });
  EXPECT_GE(offered, 3);
  EXPECT_EQ(selected, "CUSTBUT03");
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(wizard.Answers().imageChoice, 1);
  EXPECT_EQ(wizard.Answers().standardButton, "CUSTBUT03");
}

TEST(WizardLibraries, AreFoundOnlyInTheProgramFoldersWizardsFolder) {
  QTemporaryDir program, data;
  ASSERT_TRUE(QDir(program.path()).mkpath("Wizards"));
  ASSERT_TRUE(QDir(data.path()).mkpath("Wizards"));
  // Creates the two empty libraries; each file is closed when its QFile goes out of scope, before
  // the lookups start.
  for (const QString& name : {program.path() + "/Wizards/MailWiz.dll", data.path() + "/Wizards/PlantedWiz.dll"}) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // No fixture restores the program folder here, so the test saves it and puts it back itself.
  const std::string before = GetProgramFolderPath();
  SetProgramFolder(ProgramPath(program.path()).c_str());
  struct Case {
    std::string asked;
    bool found;
  };
  const Case cases[] = {
      {"MailWiz.dll", true},
      {"\"MailWiz.dll\"", true},
      {"PlantedWiz.dll", false},                                             // only in the shared data folder
      {ProgramPath(data.path() + "/Wizards/PlantedWiz.dll"), false},         // a full path leads elsewhere
      {"..\\..\\" + ProgramPath(data.path()) + "\\Wizards\\PlantedWiz.dll", false},
      {"", false},
      {"..", false},
  };
  // Wherever a library is found, quoted or not, the answer must be the full path of MailWiz.dll
  // below the program folder; the others must give an empty string.
  for (const Case& c : cases) {
    const std::string path = ProgramWizardLibrary(c.asked);
    EXPECT_EQ(!path.empty(), c.found) << c.asked << " -> " << path;
    if (c.found) EXPECT_EQ(path, ProgramPath(program.path() + "/Wizards/MailWiz.dll"));
  }
  SetProgramFolder(before.c_str());
}

}  // namespace
