/*
 * Checks the custom buttons and the user bars that hold them: reading and writing settings,
 * pictures, and what a click starts. The fixture replaces the program starter, the address opener
 * and the bar's seams with lambdas that record their calls, so no test launches anything. Buttons
 * come in by AddButton, from a profile held in memory, from old tagged texts or from other
 * programs' settings, and RunButton then acts on the command id, which is 101 for the first
 * button. The seams and the list of confirmed field programs are shared by all bars, so the
 * fixture clears them for each test.
 */
#include "core/programs.h"
#include "toolbars/bar_profile.h"
#include "toolbars/custom_button.h"
#include "toolbars/frame_bars.h"
#include "core/tests/registry_fixture.h"
#include "platform/ui/dialog_builder.h"
#include "toolbars/user_bar.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

namespace {

// The written text can differ from the one read: an empty text becomes Program, cAtEgOrY becomes
// User-Defined Field, and other spellings are set to the standard case. A type that is not known
// keeps its text, so that saving does not destroy it.
TEST(CustomButton, TypeTextsReadIgnoringCaseAndUnknownOnesAreWrittenBack) {
  struct Case {
    const char* text;
    int type;
    const char* written;
  } const cases[] = {
      {"", kButtonProgram, "Program"},
      {"URL", kButtonUrl, "URL"},
      {"corvantix browser", kButtonBrowser, "Corvantix Browser"},
      {"User-Defined Field", kButtonUserField, "User-Defined Field"},
      {"cAtEgOrY", kButtonUserField, "User-Defined Field"},
      {"MACRO", kButtonMacro, "Macro"},
      {"Automation Object(FileNew)", kButtonAutomationNew, "Automation Object(FileNew)"},
      {"automation object(filereport)", kButtonAutomationReport, "Automation Object(FileReport)"},
      {"Wizard", kButtonWizard, "Wizard"},
      {"Spreadsheet Link", kButtonUnknown, "Spreadsheet Link"},
  };
  for (const Case& c : cases) {
    CustomButton button;
    button.SetTypeFromText(c.text);
    EXPECT_EQ(button.type, c.type) << c.text;
    EXPECT_EQ(button.StoredTypeText(), c.written) << c.text;
  }
  // Numbers outside the known types must give a text and not read past a table.
  EXPECT_EQ(CustomButton::TypeText(0), "Unknown");
  EXPECT_EQ(CustomButton::TypeText(9), "Unknown");
  EXPECT_EQ(CustomButton::TypeText(-1), "Unknown");

  // The index is a position in a list of choices. Default and unknown share position 0, so the
  // index cannot be turned back into the exact type.
  struct ImageCase {
    const char* text;
    int imageType;
    int index;
  } const images[] = {{"", kImageDefault, 0},
                      {"default", kImageDefault, 0},
                      {"Corvantix Button", kImageStandardButton, 1},
                      {"EXTERNAL BITMAP", kImageExternalBitmap, 2},
                      {"Unknown", kImageUnknown, 0},
                      {"Icon", kImageUnknown, 0}};
  for (const ImageCase& c : images) {
    EXPECT_EQ(CustomButton::ParseImageTypeText(c.text), c.imageType) << c.text;
    EXPECT_EQ(CustomButton::ImageTypeIndex(c.imageType), c.index) << c.text;
  }
  // Positions count from 0 and types from 1: 0 gives 1, 7 gives 8, and -1 and 8 give 0. The image
  // types below follow the same rule with three positions.
  for (int index : {-1, 0, 7, 8}) EXPECT_EQ(CustomButton::TypeFromIndex(index), index >= 0 && index <= 7 ? index + 1 : 0);
  for (int index : {-1, 0, 2, 3})
    EXPECT_EQ(CustomButton::ImageTypeFromIndex(index), index >= 0 && index <= 2 ? index + 1 : 0);
}

// The same number means different things to the two setters: 2 as a code is 32 pixels, but as a
// pixel count it is no valid size and falls back to 24. In the same way 16 is valid in pixels and
// falls back as a code.
TEST(CustomButton, SizesFromCodesAndPixels) {
  struct Case {
    int value, fromCode, fromPixels;
  } const cases[] = {{0, 16, 24}, {1, 24, 24}, {2, 32, 24}, {16, 24, 16}, {24, 24, 24}, {32, 24, 32}, {48, 24, 24}};
  for (const Case& c : cases) {
    CustomButton a, b;
    a.SetSizeCode(c.value);
    b.SetSizePixels(c.value);
    EXPECT_EQ(a.Size(), c.fromCode) << c.value;
    EXPECT_EQ(b.Size(), c.fromPixels) << c.value;
  }
}

// The format has no alpha of its own and pixels read back opaque, so they can be compared with
// qRgb values directly.
QImage Filled(int pixels, QRgb colour) {
  QImage image(pixels, pixels, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

TEST(CustomButton, AverageDownscale) {
  // A one-pixel checker of black and white averages to grey; plain stretching
  // would keep pure black and white.
  QImage checker(48, 48, QImage::Format_RGB32);
  // From 48 to 24 each target pixel covers a block of two by two, with two white and two black
  // pixels. Their mean is 127.5, hence 127 with a tolerance of 1.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) checker.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  const QImage grey = CustomButton::AverageDownscale(checker, 24);
  ASSERT_EQ(grey.size(), QSize(24, 24));
  for (const QPoint p : {QPoint(0, 0), QPoint(11, 7), QPoint(23, 23)}) EXPECT_NEAR(qRed(grey.pixel(p)), 127, 1);

  // A 26-pixel picture is placed one pixel right and down: the first row and
  // column keep the button face, and its last rows fall outside.
  QImage edged = Filled(26, qRgb(200, 0, 0));
  // The last three rows are blue to show what is cut off. At 24 the picture is moved down by one,
  // so source row 23 would land on row 24, just outside, and the bottom row 23 shows red row 22.
  for (int y = 23; y < 26; ++y)
    for (int x = 0; x < 26; ++x) edged.setPixel(x, y, qRgb(0, 0, 200));
  for (const int target : {24, 32}) {
    const QImage result = CustomButton::AverageDownscale(edged, target);
    ASSERT_EQ(result.size(), QSize(target, target));
    EXPECT_NE(result.pixel(0, 0), qRgb(200, 0, 0)) << target;
    EXPECT_NE(result.pixel(5, 0), qRgb(200, 0, 0)) << target;
    EXPECT_EQ(result.pixel(1, 1), qRgb(200, 0, 0)) << target;
    for (int x = 0; x < target; ++x) EXPECT_NE(qBlue(result.pixel(x, target - 1)), 200) << target << " " << x;
  }

  // Smoothing decides whether scaling happens at all: with 0 a width of 64 stays 64, and with 2 a
  // width of 26 stays 26 although 24 was asked for. With 1 the result has the target's width, also
  // when the source is smaller, as with 20 at 32.
  struct Case {
    int width, target, smoothing, made;
  } const sizes[] = {{20, 16, 1, 16}, {20, 32, 1, 32}, {64, 16, 1, 16}, {24, 16, 1, 16},
                     {64, 24, 0, 64}, {26, 24, 2, 26}, {24, 24, 1, 24}};
  for (const Case& c : sizes)
    EXPECT_EQ(CustomButton::AverageDownscale(Filled(c.width, qRgb(1, 2, 3)), c.target, c.smoothing).width(), c.made)
        << c.width << " at " << c.target;
  EXPECT_TRUE(CustomButton::AverageDownscale(QImage(), 24).isNull());
}

// Writes four values of a stored button and no more, so loading has to cope with the absence of
// the others.
void StoreButton(MemoryBarProfile& profile, const std::string& key, const std::string& commandLine,
                 const std::string& tooltip = "tip", const std::string& type = "Program") {
  profile.WriteString(key, kCommandLineValue, commandLine);
  profile.WriteString(key, kTooltipValue, tooltip);
  profile.WriteString(key, kButtonTypeValue, type);
  profile.WriteString(key, kImageTypeValue, "Default");
}

// A profile that holds the state of one user bar, custom bar 320, in section Bars-Bar0.
MemoryBarProfile UserBarProfile() {
  MemoryBarProfile profile;
  profile.WriteInt("Bars-Summary", kBarCountValue, 1);
  profile.WriteInt("Bars-Bar0", kBarIdValue, 320);
  return profile;
}

// The starter and the opener are process-wide, so the former ones are kept and put back in
// TearDown. The lambdas refer to this fixture and must not outlive it.
class UserBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bar_.Reload();
    GetUserBarSeams() = {};
    GetUserBarSeams().message = [this](int number, const std::string& argument) {
      messages_.emplace_back(number, argument);
    };
    // Confirmations last beyond a single bar. Without clearing them, a program confirmed in one
    // test would run unasked in another.
    CUserBar::ConfirmedFieldPrograms().clear();
    // The parts are joined with a bar sign so that a test sees where one argument ends and the
    // next begins. The answer comes from startResult_.
    previousStarter_ = SetProgramStarter([this](const QString& program, const QStringList& arguments) {
      started_.push_back((QStringList{program} + arguments).join('|').toStdString());
      return startResult_;
    });
    // Reports failure for every address, so a button whose address did reach the opener also gives
    // the message that it could not be opened.
    previousOpener_ = SetUrlOpener([this](const QUrl& address) {
      opened_.push_back(address.toString().toStdString());
      return false;
    });
  }
  void TearDown() override {
    SetProgramStarter(previousStarter_);
    SetUrlOpener(previousOpener_);
    GetUserBarSeams() = {};
  }
  // Sets the default picture name as well, so the tests need to care just about the type and the
  // command line.
  CustomButton Button(int type, const std::string& commandLine) {
    CustomButton button;
    button.type = type;
    button.commandLine = commandLine;
    button.imageName = kDefaultImageName;
    return button;
  }

  CUserBar bar_{320};
  std::vector<std::pair<int, std::string>> messages_;
  std::vector<std::string> started_;
  std::vector<std::string> opened_;
  StartResult startResult_ = StartResult::Started;
  ProgramStarter previousStarter_;
  UrlOpener previousOpener_;
};

TEST_F(UserBarTest, StoredButtonsEndAtTheFirstGapAndStaleKeysGoAtTheNextSave) {
  MemoryBarProfile profile = UserBarProfile();
  // Number 2 is missing, so loading stops after buttons 0 and 1 and never reaches 3. Command ids
  // follow the position, which gives the second button 102.
  for (int n : {0, 1, 3}) StoreButton(profile, "Bars-Bar0\\Button" + std::to_string(n), "tool" + std::to_string(n));
  ASSERT_EQ(bar_.LoadSettings(profile, "Bars"), 1);
  ASSERT_EQ(bar_.Buttons().size(), 2u);
  EXPECT_EQ(bar_.Buttons()[1].commandLine, "tool1");
  EXPECT_EQ(bar_.Buttons()[1].commandId, 102);
  EXPECT_EQ(bar_.GetButtonCount(), 2);
  bar_.SaveSettings(profile, "Bars");
  // Saving must remove the key of button 3 too. If it stayed, it would come back to life as soon
  // as the bar had grown to three buttons.
  EXPECT_EQ(profile.SubSections("Bars-Bar0"), (std::vector<std::string>{"Button0", "Button1"}));
}

TEST_F(UserBarTest, MoreThanThirtyTwoStoredButtonsLoadAsThirtyTwo) {
  MemoryBarProfile profile = UserBarProfile();
  for (int n = 0; n < 40; ++n) StoreButton(profile, "Bars-Bar0\\Button" + std::to_string(n), "tool" + std::to_string(n));
  bar_.LoadSettings(profile, "Bars");
  // The limit is 32 buttons, with ids 101 to 132. The eight beyond it are dropped at loading, and
  // the save then removes their keys, 32 to 39.
  ASSERT_EQ(bar_.Buttons().size(), 32u);
  EXPECT_EQ(bar_.GetItemID(31), 132u);
  bar_.SaveSettings(profile, "Bars");
  EXPECT_EQ(profile.SubSections("Bars-Bar0").size(), 32u);
  EXPECT_FALSE(profile.Has("Bars-Bar0\\Button32", kCommandLineValue));
  EXPECT_FALSE(profile.Has("Bars-Bar0\\Button39", kCommandLineValue));
}

TEST_F(UserBarTest, ButtonsSurviveASaveAndLoad) {
  MemoryBarProfile profile = UserBarProfile();
  // An unknown type is the hardest to keep, as its text has to travel beside the type number. The
  // new-instance flag and the status text are set so that their loss would be seen as well.
  CustomButton odd = Button(kButtonUnknown, "sheet.xls");
  odd.otherTypeText = "Spreadsheet Link";
  odd.tooltip = "Sales sheet";
  odd.statusText = "Opens the sales sheet";
  odd.newInstance = 1;
  ASSERT_TRUE(bar_.AddButton(odd));
  ASSERT_TRUE(bar_.AddButton(Button(kButtonMacro, "Greeting")));
  bar_.SaveSettings(profile, "Bars");
  // A second bar with the same id reads the section, so the checks see what was stored and not
  // what the first bar still holds in memory.
  CUserBar again(320);
  again.Reload();
  again.LoadSettings(profile, "Bars");
  ASSERT_EQ(again.Buttons().size(), 2u);
  const CustomButton& read = again.Buttons()[0];
  EXPECT_EQ(read.StoredTypeText(), "Spreadsheet Link");
  EXPECT_EQ(read.statusText, "Opens the sales sheet");
  EXPECT_EQ(read.newInstance, 1);
  EXPECT_EQ(again.Buttons()[1].type, kButtonMacro);
  EXPECT_EQ(again.HelpOfCommand(101), "Opens the sales sheet");
  EXPECT_EQ(again.HelpOfCommand(102), "");
}

// PROG or MACRO must be present, or no button is made. UNIQUE turns newInstance from 1 to 0. A
// BITMAP with a plain name is one of the standard pictures, one with a path an external file.
// Without a picture tag the image type is unknown although the image name is Default. A
// parenthesis inside a value must not end it early, as in run (fast).exe. Texts that run Action
// itself are refused whatever their case.
TEST(OldButtons, TagTextsBecomeButtons) {
  struct Case {
    const char* text;
    bool made;
    int type, imageType, newInstance;
    const char* commandLine;
    const char* tooltip;
    const char* image;
  } const cases[] = {
      {"@PROG(notepad.exe notes.txt)@HELP(Notes)@UNIQUE", true, kButtonProgram, kImageUnknown, 0,
       "notepad.exe notes.txt", "Notes", "Default"},
      {"@MACRO(Greeting)@BITMAP(CUSTBUT07)", true, kButtonMacro, kImageStandardButton, 1, "Greeting", "",
       "CUSTBUT07"},
      {"@PROG(calc.exe)@APPICON@STATUSLINE(Sums)", true, kButtonProgram, kImageDefault, 1, "calc.exe", "",
       "Default"},
      {"@PROG(x.exe)@BITMAP(c:\\pics\\x.bmp)", true, kButtonProgram, kImageExternalBitmap, 1, "x.exe", "",
       "c:\\pics\\x.bmp"},
      {"@PROG(run (fast).exe)", true, kButtonProgram, kImageUnknown, 1, "run (fast).exe", "", "Default"},
      {"@PROG(C:\\KV\\ACTION.EXE)", false, 0, 0, 0, "", "", ""},
      {"@MACRO(Action.dll)", false, 0, 0, 0, "", "", ""},
      {"@HELP(nothing to run)", false, 0, 0, 0, "", "", ""},
  };
  for (const Case& c : cases) {
    CustomButton button;
    // A refused text promises nothing about the button's contents, so the loop goes on to the next
    // case without looking at them.
    ASSERT_EQ(ParseOldButton(c.text, button), c.made) << c.text;
    if (!c.made) continue;
    EXPECT_EQ(button.type, c.type) << c.text;
    EXPECT_EQ(button.imageType, c.imageType) << c.text;
    EXPECT_EQ(button.newInstance, c.newInstance) << c.text;
    EXPECT_EQ(button.commandLine, c.commandLine) << c.text;
    EXPECT_EQ(button.tooltip, c.tooltip) << c.text;
    EXPECT_EQ(button.imageName, c.image) << c.text;
  }
}

TEST_F(UserBarTest, ProgramButtonsStartWithAnArgumentListWithoutAShell) {
  // Regression: a program button's command line went to a shell, where ';' or '|'
  // in it started more than the one program.
  bar_.AddButton(Button(kButtonProgram, "\"report tool\" \"a b\" c;rm -rf x|y"));
  bar_.AddButton(Button(kButtonUrl, "http://example.com/a b"));
  EXPECT_EQ(bar_.RunButton(101), 1);
  // Quotes group words and are dropped, blanks separate, and nothing else has a meaning: the
  // semicolon stays inside c;rm. The last bar sign is part of the argument x|y and not a joint
  // made by the fixture.
  EXPECT_EQ(started_, (std::vector<std::string>{"report tool|a b|c;rm|-rf|x|y"}));
  bar_.RunButton(102);
  // The address ends at the first blank, but the message names the whole command line, since that
  // is what the user typed for the button.
  EXPECT_EQ(opened_, (std::vector<std::string>{"http://example.com/a"}));
  EXPECT_EQ(messages_, (std::vector<std::pair<int, std::string>>{{1105, "http://example.com/a b"}}));
  // No button has command 150, which gives 0 and starts nothing.
  EXPECT_EQ(bar_.RunButton(150), 0);
}

// Fault guarded: an address button opened any existing local file (a .desktop
// file among them) as a file: address.
TEST_F(UserBarTest, AddressButtonsOpenWebAddressesOnly) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string launcher = folder.filePath(QStringLiteral("run.desktop")).toStdString();
  {
    QFile file(QString::fromStdString(launcher));
    // Opening for writing creates the file. It has to exist, or a refusal could be put down to a
    // missing file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  bar_.AddButton(Button(kButtonUrl, launcher));
  bar_.AddButton(Button(kButtonUrl, "mailto:sales@example.com"));
  EXPECT_EQ(bar_.RunButton(101), 0);
  // The opener must not be called at all. A check of the message alone would not show this,
  // because the fixture's opener fails and leads to the same message.
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(messages_, (std::vector<std::pair<int, std::string>>{{1105, launcher}}));
  bar_.RunButton(102);
  EXPECT_EQ(opened_, (std::vector<std::string>{"mailto:sales@example.com"}));
}

TEST_F(UserBarTest, FieldValueProgramsRunOnlyAfterTheUserConfirmedThatValue) {
  // Regression: a user-defined field's value, which imports and received files
  // can set, started its program unasked and could load a library.
  std::string value;
  int found = 1;
  // Takes the place of the record's field: the text goes out through the second parameter, and the
  // result says how the lookup went. Both are read at each click, so a step can change them
  // beforehand.
  GetUserBarSeams().currentFieldValue = [&](const std::string&, std::string& out) {
    out = value;
    return found;
  };
  std::vector<std::string> asked;
  bool answer = true;
  // Receives the program and its arguments already split, so the user is asked about exactly what
  // would start.
  GetUserBarSeams().confirmFieldProgram = [&](const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = program;
    for (const std::string& a : arguments) line += "|" + a;
    asked.push_back(line);
    return answer;
  };
  bar_.AddButton(Button(kButtonUserField, "Launcher"));

  // The steps build on each other and must stay in this order. A refusal is not remembered, so
  // step two asks again; its yes is, so step three starts without a question. Step four adds one
  // argument and counts as a new value. The library in step five is refused before any question.
  struct Step {
    std::string value;
    bool answer;
    const char* asked;    // empty: no question
    const char* started;  // empty: nothing started
  } const steps[] = {
      {"viewer \"x y\"", false, "viewer|x y", ""},
      {"viewer \"x y\"", true, "viewer|x y", "viewer|x y"},
      {"viewer \"x y\"", true, "", "viewer|x y"},
      {"viewer \"x y\" z", true, "viewer|x y|z", "viewer|x y|z"},
      {"C:\\tools\\hook.DLL entry", true, "", ""},
  };
  for (const Step& s : steps) {
    value = s.value;
    answer = s.answer;
    asked.clear();
    started_.clear();
    // Declining still gives 1, as the click was dealt with. The library gives 0.
    EXPECT_EQ(bar_.RunButton(101), s.value.find("DLL") == std::string::npos ? 1 : 0) << s.value;
    EXPECT_EQ(asked, std::string(s.asked).empty() ? std::vector<std::string>{} : std::vector<std::string>{s.asked})
        << s.value;
    EXPECT_EQ(started_,
              std::string(s.started).empty() ? std::vector<std::string>{} : std::vector<std::string>{s.started})
        << s.value;
  }

  // Without a way to ask (a run without a user) nothing starts.
  GetUserBarSeams().confirmFieldProgram = nullptr;
  // The value must be one not confirmed above, or the remembered yes would let it start without a
  // question.
  value = "other";
  started_.clear();
  bar_.RunButton(101);
  EXPECT_TRUE(started_.empty());

  // The lookup's result picks the message. A value of blanks alone counts as empty and gets the
  // same message as -3, even though the lookup succeeded with 1.
  struct Missing {
    int found;
    const char* value;
    int message;
  } const missing[] = {{-2, "", 34480}, {-3, "", 34481}, {1, "  ", 34481}, {0, "", 1105}};
  for (const Missing& m : missing) {
    found = m.found;
    value = m.value;
    messages_.clear();
    bar_.RunButton(101);
    ASSERT_EQ(messages_.size(), 1u) << m.found;
    EXPECT_EQ(messages_[0].first, m.message) << m.found;
  }
}

TEST_F(UserBarTest, OtherProgramsButtonsAreTakenOnlyWhenAcceptedAndOfferedOnce) {
  // Regression: buttons that other programs planted in the settings were taken
  // over silently.
  for (const bool accept : {false, true}) {
    MemoryBarProfile profile = UserBarProfile();
    CUserBar bar(320);
    bar.Reload();
    // Quotes and letter case differ from the planted Dialer entry, yet the two must be seen as the
    // same program.
    CustomButton own = Button(kButtonProgram, "\"C:\\Tools\\Dial.exe\"");
    own.tooltip = "Dial";
    bar.AddButton(own);
    StoreButton(profile, "Toolbar - 3rd Party\\Dialer", "c:\\tools\\dial.exe", "", "Program");
    StoreButton(profile, "Toolbar - 3rd Party\\Mailer", "mailer.exe", "Mail", "Program");
    std::vector<std::string> offered;
    // Both entries are put into a single question, so the user's answer holds for the two
    // together.
    GetUserBarSeams().acceptPlantedButtons = [&](const std::vector<std::string>& lines) {
      offered = lines;
      return accept;
    };
    EXPECT_EQ(bar.LoadThirdPartyButtons(profile), accept ? 1 : 0);
    EXPECT_EQ(offered.size(), 2u);
    // The section is emptied whatever the answer, so a refused offer does not return at the next
    // start.
    EXPECT_TRUE(profile.SubSections("Toolbar - 3rd Party").empty());
    // When accepted, Dialer updates the bar's own button and Mailer is added, which makes two and
    // not three. The planted command line replaces the old one, but its empty tooltip does not
    // wipe out Dial.
    ASSERT_EQ(bar.Buttons().size(), accept ? 2u : 1u);
    EXPECT_EQ(bar.Buttons()[0].tooltip, "Dial");
    EXPECT_EQ(bar.Buttons()[0].commandLine, accept ? "c:\\tools\\dial.exe" : "\"C:\\Tools\\Dial.exe\"");
    offered.clear();
    EXPECT_EQ(bar.LoadThirdPartyButtons(profile), 0);
    EXPECT_TRUE(offered.empty());
  }
}

TEST_F(UserBarTest, OldButtonsAreOfferedOnceAtAStartWithoutSavedState) {
  std::vector<std::string> old;
  for (int n = 0; n < 35; ++n) old.push_back("@PROG(tool" + std::to_string(n) + ".exe)");
  // Old values are numbered from 1, so number 1 gives tool0.exe and number 35 gives tool34.exe. An
  // empty text tells that there is no such value.
  GetUserBarSeams().oldButtonValue = [&](int n) { return n >= 1 && n <= 35 ? old[n - 1] : std::string(); };
  int offers = 0;
  GetUserBarSeams().acceptPlantedButtons = [&](const std::vector<std::string>& lines) {
    ++offers;
    EXPECT_EQ(lines.size(), 35u);
    return true;
  };
  MemoryBarProfile profile;
  for (int start = 0; start < 2; ++start) {
    // Each round builds a new window and new bars, as a fresh start of the program would. The
    // profile is the one thing that lives on from the first round to the second.
    QMainWindow window;
    FrameBars bars(window);
    ASSERT_TRUE(bars.CreateToolbars(profile, "Bars"));
    bars.LoadToolbarState(profile, "Bars");
    // The last argument tells whether there was saved state: false in the first round, true in the
    // second, where no offer may be made.
    bars.TakeOverOutsideButtons(profile, "Bars", start > 0);
    if (start == 0) {
      const auto custom = bars.CustomBars();
      ASSERT_EQ(custom.size(), 2u);
      // A bar holds at most 32 buttons, so the 35 are spread over two bars, 32 and 3, with the
      // order kept.
      EXPECT_EQ(qobject_cast<CUserBar*>(custom[0])->Buttons().size(), 32u);
      EXPECT_EQ(qobject_cast<CUserBar*>(custom[1])->Buttons().size(), 3u);
      EXPECT_EQ(qobject_cast<CUserBar*>(custom[1])->Buttons()[2].commandLine, "tool34.exe");
      bars.SaveToolbarState(profile, "Bars");
    } else {
      ASSERT_EQ(bars.CustomBars().size(), 2u);
      // These three come from the saved state. The count of offers after the loop proves that they
      // were not taken over a second time.
      EXPECT_EQ(qobject_cast<CUserBar*>(bars.CustomBars()[1])->Buttons().size(), 3u);
    }
  }
  EXPECT_EQ(offers, 1);
}

TEST_F(UserBarTest, AClickReachesTheFrameWithItsBar) {
  EXPECT_EQ(CUserBar::FromCommandParam(reinterpret_cast<LPARAM>(&bar_)), &bar_);
  auto* gone = new CUserBar(321);
  // The pointer is turned into a number before the bar is deleted. A click message can arrive
  // after its bar has gone, and the lookup must then give null instead of a dangling pointer.
  const auto param = reinterpret_cast<LPARAM>(gone);
  delete gone;
  EXPECT_EQ(CUserBar::FromCommandParam(param), nullptr);
  EXPECT_EQ(CUserBar::FromCommandParam(0), nullptr);
}

TEST_F(UserBarTest, MacroButtonsRunThroughTheMacroCommandOrAreGreyedWithTheReason) {
  // Fault guarded: a macro button did nothing but say the command line could not
  // start, with no word of why.
  std::vector<std::string> played, status;
  // The reason seam below reads this at every call, so the test can make macros available halfway
  // through.
  bool playerBuilt = false;
  GetUserBarSeams().runMacro = [&](const std::string& name) {
    played.push_back(name);
    return true;
  };
  GetUserBarSeams().statusText = [&](const std::string& text) { status.push_back(text); };
  // An empty text means the type can be used. Any other text is the reason, which has to show up
  // as the tooltip, the help and the status text.
  GetUserBarSeams().unavailableReason = [&](int type) {
    return type == kButtonMacro && !playerBuilt ? std::string("no macro player") : std::string();
  };
  ASSERT_TRUE(bar_.AddButton(Button(kButtonMacro, "Morning Mail")));
  ASSERT_TRUE(bar_.AddButton(Button(kButtonUrl, "https://example.com/")));
  // The update is what asks for the reason and greys the button, so the action's state is looked
  // at after it.
  bar_.OnUpdateCmdUI(nullptr, false);
  EXPECT_FALSE(bar_.GetButtonAction(0)->isEnabled());
  EXPECT_EQ(bar_.GetButtonAction(0)->toolTip(), "no macro player");
  EXPECT_EQ(bar_.HelpOfCommand(kFirstUserButtonCommand), "no macro player");
  // A command can arrive without a click on the greyed button, so RunButton has to ask for the
  // reason itself.
  EXPECT_EQ(bar_.RunButton(kFirstUserButtonCommand), 0) << "refused however the command came";
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(status, std::vector<std::string>{"no macro player"});
  EXPECT_TRUE(messages_.empty()) << "no cannot-start message over the reason";
  EXPECT_TRUE(bar_.GetButtonAction(1)->isEnabled()) << "other types stay usable";

  playerBuilt = true;
  // Another update is needed for the action to follow the change. It must enable the button again,
  // not just disable it.
  bar_.OnUpdateCmdUI(nullptr, false);
  EXPECT_TRUE(bar_.GetButtonAction(0)->isEnabled());
  EXPECT_EQ(bar_.RunButton(kFirstUserButtonCommand), 1);
  EXPECT_EQ(played, std::vector<std::string>{"Morning Mail"});
}

// The program's own pictures, read from its resource module.
class ButtonPictures : public RegistryFixture {
 protected:
  // The base sets up first and is torn down last, so the module is swapped while the registry
  // fixture is in place.
  void SetUp() override {
    RegistryFixture::SetUp();
    previous_ = SetDialogResourceModule(GetResourceModule());
  }
  void TearDown() override {
    SetDialogResourceModule(previous_);
    RegistryFixture::TearDown();
  }
  const ResourceModule* previous_ = nullptr;
};

TEST_F(ButtonPictures, FieldAndMacroButtonsHaveDefaultPicturesOfEverySize) {
  // Fault guarded: the program had no default pictures for these two kinds, so
  // their buttons stood blank on the bar.
  for (int pixels : {16, 24, 32}) {
    // Begun anew for each size, so the two pictures compared at the end have the same dimensions
    // and can differ in nothing but their content.
    std::vector<QImage> pictures;
    for (int type : {kButtonUserField, kButtonMacro}) {
      CustomButton button;
      button.type = type;
      button.commandLine = "Morning";
      button.imageName = kDefaultImageName;
      // The size has to be set before BuildBitmap, which makes the picture for it.
      button.SetSizePixels(pixels);
      EXPECT_TRUE(button.BuildBitmap(false));
      EXPECT_EQ(button.programIcon, 0) << "its own picture, not the program's";
      EXPECT_EQ(button.picture.size(), QSize(pixels, pixels)) << type;
      pictures.push_back(button.picture);
    }
    EXPECT_NE(pictures[0], pictures[1]) << "the two kinds look different";
  }
}

}  // namespace
