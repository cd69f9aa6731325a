/*
 * Exercises the Customize dialog on its own: buttons go in through SetButtons, steps are done
 * while the dialog is open, and the buttons, the selection and the changed flag are read back
 * afterwards. The fixture's Run posts the steps into the modal loop and then presses OK. The
 * wizard, the count of custom bars and the switch to a new bar are replaced through function
 * members of the dialog, and message boxes get the fixture's current answer. Buttons are addressed
 * by command numbers that start at 101 for the first one. The last test builds button pictures
 * without a dialog.
 */
#include "core/file_paths.h"
#include "core/text_store.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "toolbars/customize_dialog.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

constexpr int kCustomizeCommandEdit = 1059, kNotFound = 1138, kMacroCombo = 1062, kCustomizeTooltipEdit = 1057;

// The tooltip may be left empty. The default picture is marked as a default one, so a test about a
// chosen picture has to set the image fields itself.
CustomButton Button(int type, const std::string& commandLine, const std::string& tooltip = {}) {
  CustomButton button;
  button.type = type;
  button.commandLine = commandLine;
  button.tooltip = tooltip;
  button.imageName = kDefaultImageName;
  button.imageIsDefault = 1;
  return button;
}

// Addresses are numbered from 0, so the first button ends in "/0" and the last in count - 1.
std::vector<CustomButton> UrlButtons(int count) {
  std::vector<CustomButton> buttons;
  for (int i = 0; i < count; ++i) buttons.push_back(Button(kButtonUrl, "https://example.com/" + std::to_string(i)));
  return buttons;
}

ButtonWizardAnswers UrlAnswers(const std::string& address) {
  ButtonWizardAnswers answers;
  answers.type = kButtonUrl;
  answers.commandLine = address;
  answers.tooltip = "Site";
  return answers;
}

// The program's texts and dialogs; every box is answered and recorded, and the
// buttons' default pictures have the program's icon to be drawn from.
class CustomizeDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseTextStore();
    SetProgramFolder(CRV_PROGRAM_DIR);
    ASSERT_EQ(OpenTextStore(), 0);
    previousModule_ = SetDialogResourceModule(GetResourceModule());
    QPixmap icon(32, 32);
    icon.fill(Qt::red);
    QGuiApplication::setWindowIcon(QIcon(icon));
    // The answer is read when a box appears, not when the sink is set, so a test can choose
    // another one for each case.
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& box) {
      shown.push_back(box.text);
      return answer;
    });
  }
  void TearDown() override {
    SetMessageBoxAnswerSink(previousSink_);
    QGuiApplication::setWindowIcon(QIcon());
    // The seams outlive a single test; without this reset the macro names set by one test would
    // still be there in the next.
    GetCustomizeSeams() = {};
    SetDialogResourceModule(previousModule_);
    CloseTextStore();
  }
  // Runs the dialog with the steps done inside it, then OK.
  INT_PTR Run(CustomizeToolbarDialog& dialog, const std::function<void()>& steps) {
    // Capturing by reference is sound because DoModal keeps this function's frame alive until the
    // dialog has ended.
    QTimer::singleShot(0, [&] {
      steps();
      SendCommand(HWND(&dialog), IDOK, BN_CLICKED, dialog.GetDlgItem(IDOK));
      // A refused OK leaves the dialog open: cancel it then.
      if (dialog.isVisible()) dialog.EndDialog(IDCANCEL);
    });
    return dialog.DoModal();
  }

  std::vector<std::string> shown;
  int answer = IDYES;
  const ResourceModule* previousModule_ = nullptr;
  MessageBoxAnswerSink previousSink_;
};

// Twelve buttons fit at 24 pixels. The thirteenth brings the whole bar down to 16, the existing
// buttons as well as the new one.
TEST_F(CustomizeDialogTest, AThirteenthButtonShrinksEveryPictureToSixteenPixels) {
  CustomizeToolbarDialog dialog;
  dialog.SetButtons(UrlButtons(12), 24);
  int wizardRuns = 0;
  dialog.runWizard = [&](const ButtonWizardAnswers* presets) -> std::optional<ButtonWizardAnswers> {
    // The dialog passes null when it wants a whole new button and presets when just the picture is
    // to be chosen, as the icon test shows.
    EXPECT_EQ(presets, nullptr) << "the add mode";
    ++wizardRuns;
    return UrlAnswers("https://example.com/new");
  };
  int pixelsAtTwelve = 0;
  ASSERT_EQ(Run(dialog,
                [&] {
                  pixelsAtTwelve = dialog.ButtonPixels();
                  dialog.OnAdd();
                }),
            IDOK)
      << dialog.LastError();
  EXPECT_EQ(wizardRuns, 1);
  EXPECT_EQ(pixelsAtTwelve, 24) << "twelve buttons keep their size";
  ASSERT_EQ(dialog.GetButtons().size(), 13u);
  EXPECT_EQ(dialog.ButtonPixels(), 16);
  // The size a button reports and the width of its drawn picture are checked separately, since a
  // changed size without a redraw would leave the old picture behind.
  for (const CustomButton& button : dialog.GetButtons()) {
    EXPECT_EQ(button.Size(), 16);
    EXPECT_EQ(button.picture.width(), 16) << button.commandLine;
  }
  EXPECT_TRUE(dialog.Changed());
  // The new button went in front of the selected first one and is selected.
  EXPECT_EQ(dialog.GetButtons().front().commandLine, "https://example.com/new");
}

// A bar with 32 buttons takes no more. With thirty custom bars there is no offer, so the Yes of
// the first case has no effect; below that limit the answer decides whether the dialog moves on to
// a new bar.
TEST_F(CustomizeDialogTest, AFullBarOffersANewBarOrSaysAllBarsAreFull) {
  struct Case {
    const char* name;
    int customBars;
    int answer;
    bool switches;
    const char* message;
  };
  const Case cases[] = {
      {"thirty bars", 30, IDYES, false, "You have also reached the maximum number of custom bars"},
      {"declined", 3, IDNO, false, "Would you like to create another Toolbar now?"},
      {"accepted", 3, IDYES, true, "Would you like to create another Toolbar now?"},
  };
  for (const Case& c : cases) {
    shown.clear();
    answer = c.answer;
    CustomizeToolbarDialog dialog;
    dialog.SetButtons(UrlButtons(32), 16);
    bool wizardRan = false, switched = false;
    // Returning nothing means that the wizard was cancelled, so in the accepted case the new bar
    // stays empty: no buttons and a selected command of -1.
    dialog.runWizard = [&](const ButtonWizardAnswers*) -> std::optional<ButtonWizardAnswers> {
      wizardRan = true;
      return std::nullopt;
    };
    dialog.customBarCount = [&] { return c.customBars; };
    // Stands in for the owner's switch to a new bar. Clearing the buttons leaves the dialog with
    // an empty bar, and returning true lets OnAdd go on to the wizard.
    dialog.switchToNewBar = [&] {
      switched = true;
      dialog.ClearButtons();
      return true;
    };
    Run(dialog, [&] { dialog.OnAdd(); });
    ASSERT_EQ(shown.size(), 1u) << c.name;
    EXPECT_NE(shown[0].find(c.message), std::string::npos) << c.name << ": " << shown[0];
    EXPECT_EQ(wizardRan, c.switches) << c.name << ": a new bar's first button is asked for at once";
    EXPECT_EQ(switched, c.switches) << c.name;
    EXPECT_EQ(dialog.GetButtons().size(), c.switches ? 0u : 32u) << c.name;
    EXPECT_EQ(dialog.SelectedCommand(), c.switches ? -1 : 101) << c.name << ": the first stays selected";
  }
}

TEST_F(CustomizeDialogTest, AButtonOfAMissingMacroSaysSoAndKeepsItsName) {
  // Only "Dial" and "Letter" exist, so the first button's macro "Gone" is missing and the second
  // one's is found.
  GetCustomizeSeams().macroNames = [] { return std::vector<std::string>{"Dial", "Letter"}; };
  CustomizeToolbarDialog dialog;
  dialog.SetButtons({Button(kButtonMacro, "Gone"), Button(kButtonMacro, "Letter")}, 24);
  std::string notFound;
  // Each flag starts with the opposite of the value expected below, so the test also fails if the
  // steps never run.
  bool notFoundShown = false, comboShown = true, secondComboShown = false;
  std::string secondCombo;
  ASSERT_EQ(Run(dialog,
                [&] {
                  notFound = GetDlgItemText(HWND(&dialog), kNotFound);
                  notFoundShown = !dialog.GetDlgItem(kNotFound).widget()->isHidden();
                  comboShown = !dialog.GetDlgItem(kMacroCombo).widget()->isHidden();
                  dialog.OnSelectButton(102);
                  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(kMacroCombo).widget());
                  secondComboShown = !combo->isHidden();
                  secondCombo = combo->currentText().toStdString();
                }),
            IDOK);
  EXPECT_EQ(notFound, "'Gone' Macro not found");
  EXPECT_TRUE(notFoundShown);
  EXPECT_FALSE(comboShown);
  EXPECT_TRUE(secondComboShown);
  EXPECT_EQ(secondCombo, "Letter");
  EXPECT_EQ(dialog.GetButtons()[0].commandLine, "Gone");
  // Looking at a button with a missing macro, selecting another and pressing OK must not count as
  // an edit.
  EXPECT_FALSE(dialog.Changed());
}

TEST_F(CustomizeDialogTest, AnEmptiedUrlKeepsItsButtonSelected) {
  CustomizeToolbarDialog dialog;
  dialog.SetButtons(UrlButtons(2), 24);
  int selectedAfter = 0;
  Run(dialog, [&] {
    SetDlgItemText(HWND(&dialog), kCustomizeCommandEdit, "");
    // Selecting another button first has to store the fields of the current one. The empty address
    // is refused, so the selection stays on 101.
    dialog.OnSelectButton(102);
    selectedAfter = dialog.SelectedCommand();
  });
  ASSERT_FALSE(shown.empty());
  // An rfind limited to position 0 tests whether the text starts this way. Only the first box is
  // looked at, because Run sends OK after the refused selection.
  EXPECT_EQ(shown[0].rfind("Internet URL is a required field.", 0), 0u) << shown[0];
  EXPECT_EQ(selectedAfter, 101);
  EXPECT_EQ(dialog.GetButtons()[0].commandLine, "https://example.com/0") << "nothing was stored";
}

TEST_F(CustomizeDialogTest, APickedProgramWithABlankIsStoredInQuotes) {
  struct Sink : CommonDialogSink {
    std::optional<std::string> AnswerFile(const FileDialogRequest&) override { return path; }
    std::string path;
  } sink;
  QTemporaryDir folder;
  // The path is only composed, the file is never created. The blank in "My Tool.sh" is what calls
  // for the quotes.
  sink.path = ProgramPath(folder.filePath("My Tool.sh"));
  CommonDialogSink* previous = SetCommonDialogSink(&sink);
  CustomizeToolbarDialog dialog;
  dialog.SetButtons({Button(kButtonProgram, "/bin/sh")}, 24);
  std::string shownCommand;
  Run(dialog, [&] {
    dialog.OnBrowse();
    shownCommand = GetDlgItemText(HWND(&dialog), kCustomizeCommandEdit);
  });
  // The sink is a local object, so the previous one is put back before the checks and before this
  // function can return.
  SetCommonDialogSink(previous);
  EXPECT_EQ(dialog.GetButtons()[0].commandLine, "\"" + sink.path + "\"");
  EXPECT_EQ(shownCommand, dialog.GetButtons()[0].commandLine);
  EXPECT_TRUE(dialog.Changed());
}

TEST_F(CustomizeDialogTest, DeletingAndMovingKeepASensibleSelection) {
  CustomizeToolbarDialog dialog;
  // One-letter commands let order() spell out the sequence of the buttons, starting with "abc".
  dialog.SetButtons({Button(kButtonUrl, "a", "A"), Button(kButtonUrl, "b", "B"), Button(kButtonUrl, "c", "C")}, 24);
  std::vector<std::string> orders;
  std::vector<int> selections;
  bool deleteEnabled = true, leftEnabled = true, rightEnabled = true;
  const auto order = [&] {
    std::string text;
    for (const CustomButton& button : dialog.GetButtons()) text += button.commandLine;
    return text;
  };
  Run(dialog, [&] {
    leftEnabled = dialog.GetDlgItem(1087).widget()->isEnabled();
    dialog.OnMoveRight();  // a moves right and stays selected
    orders.push_back(order());
    dialog.OnMoveRight();
    orders.push_back(order());
    rightEnabled = dialog.GetDlgItem(1088).widget()->isEnabled();
    dialog.OnMoveRight();  // nothing past the last place
    orders.push_back(order());
    // From "bca" this removes a, the last one. The selection falls on c at index 1, which
    // OnMoveLeft then takes to the front, giving "cb".
    dialog.OnDelete();  // the last: the new last is selected
    orders.push_back(order());
    selections.push_back(dialog.SelectedIndex());
    dialog.OnMoveLeft();
    orders.push_back(order());
    // Removes c from "cb", which leaves b selected, so that the next delete empties the bar.
    dialog.OnDelete();
    dialog.OnDelete();  // the only one: nothing selected
    orders.push_back(order());
    selections.push_back(dialog.SelectedCommand());
    deleteEnabled = dialog.GetDlgItem(1010).widget()->isEnabled();
  });
  EXPECT_FALSE(leftEnabled) << "the first button cannot move left";
  EXPECT_FALSE(rightEnabled) << "the last button cannot move right";
  // The order after each recorded step. The repeated "bca" is the move that had nowhere to go.
  EXPECT_EQ(orders, (std::vector<std::string>{"bac", "bca", "bca", "bc", "cb", ""}));
  EXPECT_EQ(selections, (std::vector<int>{1, -1}));
  EXPECT_FALSE(deleteEnabled);
  EXPECT_TRUE(dialog.Changed());
}

TEST_F(CustomizeDialogTest, AnUnconfirmedDeleteOrACancelledWizardChangesNothing) {
  // No refuses the delete. The wizard below returns nothing, which covers both OnAdd and OnIcon,
  // as they share it.
  answer = IDNO;
  CustomizeToolbarDialog dialog;
  dialog.SetButtons(UrlButtons(2), 24);
  dialog.runWizard = [](const ButtonWizardAnswers*) -> std::optional<ButtonWizardAnswers> { return std::nullopt; };
  Run(dialog, [&] {
    dialog.OnDelete();
    dialog.OnAdd();
    dialog.OnIcon();
  });
  EXPECT_EQ(dialog.GetButtons().size(), 2u);
  EXPECT_FALSE(dialog.Changed());
}

TEST_F(CustomizeDialogTest, TheIconButtonPresetsThePictureAndTakesTheNewOne) {
  CustomizeToolbarDialog dialog;
  CustomButton button = Button(kButtonUrl, "https://example.com/");
  // A picture that is not the default, so the presets have something definite to carry: choice 1
  // with the name "CUSTBUT02".
  button.imageType = kImageStandardButton;
  button.imageName = "CUSTBUT02";
  button.imageIsDefault = 0;
  dialog.SetButtons({button}, 24);
  ButtonWizardAnswers seen;
  dialog.runWizard = [&](const ButtonWizardAnswers* presets) -> std::optional<ButtonWizardAnswers> {
    EXPECT_NE(presets, nullptr) << "the picture mode";
    if (presets) seen = *presets;
    // Just the picture is answered; the type and address are left alone, as this mode is not
    // asking for them.
    ButtonWizardAnswers answers;
    answers.imageChoice = 1;
    answers.standardButton = "CUSTBUT05";
    return answers;
  };
  Run(dialog, [&] { dialog.OnIcon(); });
  EXPECT_EQ(seen.imageChoice, 1);
  EXPECT_EQ(seen.standardButton, "CUSTBUT02");
  EXPECT_EQ(dialog.GetButtons()[0].imageName, "CUSTBUT05");
  EXPECT_EQ(dialog.GetButtons()[0].imageType, kImageStandardButton);
  EXPECT_EQ(dialog.GetButtons()[0].picture.width(), 24);
  EXPECT_TRUE(dialog.Changed());
  // Guards against standard pictures drawn on the icon bar's magenta ground: a
  // button shows its corners in the face colour.
  const QImage& picture = dialog.GetButtons()[0].picture;
  EXPECT_NE(picture.pixelColor(0, 0), QColor(255, 0, 255));
  // Index 23 is the last pixel of the 24 pixel picture, so two opposite corners are looked at.
  EXPECT_NE(picture.pixelColor(23, 23), QColor(255, 0, 255));
}

TEST_F(CustomizeDialogTest, FieldAndMacroButtonsHaveTheirOwnDefaultPictures) {
  // Guards against field and macro buttons falling back to the program's icon
  // (or an empty square) because their default pictures were missing.
  for (int type : {kButtonUserField, kButtonMacro}) {
    for (int size : {16, 24, 32}) {
      CustomButton button = Button(type, "Account Code");
      // The size has to be set before the bitmap is built, because the picture is drawn at the
      // button's current size.
      button.SetSizePixels(size);
      ASSERT_TRUE(button.BuildBitmap(false));
      // Zero means that the program's icon was not used in place of a picture of its own.
      EXPECT_EQ(button.programIcon, 0) << type << " at " << size;
      EXPECT_EQ(button.picture.width(), size) << type << " at " << size;
    }
  }
}

}  // namespace
