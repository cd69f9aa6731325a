#pragma once
// CUserBar: a "Custom %d" bar holding the user's own buttons. It places at most
// 32 of them, with the commands 101 to 132 (the same on every user bar: a click
// reaches the main frame with the bar in lParam, and the frame hands it back to
// RunButton), keeps them in the profile below its own bar section, and takes
// over buttons of earlier versions and of other programs only once the user has
// accepted them.

#include "toolbars/crv_tool_bar.h"
#include "toolbars/custom_button.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

inline constexpr int kMaxUserButtons = 32;
inline constexpr unsigned kFirstUserButtonCommand = 101;
inline constexpr unsigned kLastUserButtonCommand = 132;

// The profile names of the stored buttons.
inline constexpr const char* kButtonKeyFormat = "\\Button%d";
inline constexpr const char* kButtonKeyWord = "Button";
inline constexpr const char* kThirdPartySection = "Toolbar - 3rd Party";
inline constexpr const char* kCommandLineValue = "Command Line";
inline constexpr const char* kTooltipValue = "Tooltip";
inline constexpr const char* kStatusBarValue = "Status Bar";
inline constexpr const char* kButtonTypeValue = "Button Type";
inline constexpr const char* kButtonImageValue = "Button Image";
inline constexpr const char* kImageTypeValue = "Image Type";
inline constexpr const char* kNewInstanceValue = "Load New Instance";
// Set once the user has answered for the old single-value buttons, so they are
// offered only once.
inline constexpr const char* kOldButtonsOfferedValue = "Old Buttons Offered";

// Messages of the user bars.
inline constexpr int kCannotStartMessage = 1105;  // string module: "%s" the command line
inline constexpr int kFieldMissingMessage = 34480;
inline constexpr int kFieldEmptyMessage = 34481;
inline constexpr int kThirdPartyOverflowMessage = 34501;

// What a user bar needs of the rest of the program. Each unset function means the
// program cannot do that here: nothing runs, and a question counts as declined, so
// a run without a user never waits.
struct UserBarSeams {
  // Plays the keystroke macro of that name: false when it did not run.
  std::function<bool(const std::string& name)> runMacro;
  // Opens the built-in web viewer at the address.
  std::function<bool(const std::string& address)> openBrowser;
  // Starts a wizard plug-in of the program's Wizards folder: false when none ran.
  std::function<bool(const std::string& fileName)> startWizard;
  // The value of a user-defined field of the current Address Book entry: 1 found,
  // -2 no such field, -3 the entry has none; 0 when there is no current entry.
  std::function<int(const std::string& field, std::string& value)> currentFieldValue;
  // Whether the user lets a field value start this program with these arguments.
  std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> confirmFieldProgram;
  // Whether the user takes over buttons that another program or an earlier
  // version left in the settings: one line per button.
  std::function<bool(const std::vector<std::string>& buttons)> acceptPlantedButtons;
  // Shows a message by number with its one argument.
  std::function<void(int number, const std::string& argument)> message;
  // The old single-value button of that number (1 on), empty when there is none.
  std::function<std::string(int number)> oldButtonValue;
  // Puts a text into the status line's first pane.
  std::function<void(const std::string& text)> statusText;
  // Why buttons of a type cannot run in this program (a part of it that is not
  // built); empty when they can. Such buttons are greyed and say why.
  std::function<std::string(int buttonType)> unavailableReason;
};
UserBarSeams& GetUserBarSeams();

// The button that an old single-value text describes (tags "@PROG(...)",
// "@MACRO(...)", "@HELP(...)", "@STATUSLINE(...)", "@UNIQUE", "@APPICON",
// "@BITMAP(...)"); false for a text that names no usable button (the earlier
// versions' own action program is never taken over).
bool ParseOldButton(const std::string& text, CustomButton& button);
// The argument of a tag in such a text; found tells whether the tag is there.
std::string OldButtonTag(const std::string& text, const std::string& tag, bool* found = nullptr);

// One line that shows the user what a button would run.
std::string DescribeButton(const CustomButton& button);

class CUserBar : public CCrvToolBar {
  Q_OBJECT
 public:
  explicit CUserBar(unsigned barId, QWidget* owner = nullptr);
  ~CUserBar() override;

  // The live user bar behind a command's lParam; null when it is none (or gone).
  static CUserBar* FromCommandParam(LPARAM lParam);

  // Makes the button size 16 when it is not set and empties the bar.
  int Reload();
  int ApplySizeCode(int sizeCode) override;
  int SaveSettings(BarProfile& profile, const std::string& prefix) override;
  int LoadSettings(const BarProfile& profile, const std::string& prefix) override;
  // The record carries copies of the buttons; taking one back places its buttons.
  int GetInfo(CToolbarInfo& info) const override;
  int SetInfo(const CToolbarInfo& info) override;

  const std::vector<CustomButton>& Buttons() const { return buttons_; }
  // Appends a button (command 101 + the count before it) and places the bar's
  // buttons again; false when the bar is full.
  bool AddButton(CustomButton button);
  void ClearButtons();
  // Keeps the first 32 records and places them on the bar.
  void DropExcessButtons();
  void CopyButtonsFrom(const std::vector<CustomButton>& buttons);
  bool FindButtonById(unsigned command, CustomButton& out) const;
  bool FindButtonByIndex(int index, CustomButton& out) const;

  // Runs the button of the command: 0 when it has none or nothing could start.
  int RunButton(unsigned command);
  // The program named by a user-defined field of the current entry: a result of
  // 32 or more is done (32 also after a message was shown).
  int RunFieldButton(const std::string& field, bool newInstance);
  // The field values the user has let start their programs in this session.
  static std::set<std::string>& ConfirmedFieldPrograms();

  // Buttons of other programs under "Toolbar - 3rd Party": offered to the user
  // once; accepted ones are merged into this bar, and the section is emptied
  // either way. Returns the number of buttons taken.
  int LoadThirdPartyButtons(BarProfile& profile);
  // The old single-value buttons from number `counter` + 1 on: true when they are
  // used up, false when this bar is full and more remain.
  bool MigrateIniButtons(int& counter, bool clear);

  // The status-line help of a button, or its tool tip when it has none; for a
  // button that cannot run here, why.
  std::string HelpOfCommand(unsigned command) const;
  // Greys the buttons whose type cannot run here, after the command rules.
  void OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) override;

 protected:
  bool CommandMayRun(UINT command) override;

 private:
  // Reads one stored button of a section (position -1: the section itself). merge:
  // a button of the same command line and kind takes the non-empty values.
  bool ReadButton(const BarProfile& profile, const std::string& section, int position, CustomButton& button,
                  bool merge, bool* endOfList);
  CustomButton* FindMatchingButton(const std::string& commandLine, int type);
  void DeleteStaleButtonKeys(BarProfile& profile, const std::string& section, int count);
  void PlaceButtons();

  std::vector<CustomButton> buttons_;
};
