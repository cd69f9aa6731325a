/*
 * Holds a bar's user-defined buttons in one vector, shows them as a strip of pictures and runs
 * what they name. Buttons come in from the profile, a toolbar record, old single-value texts or a
 * third-party section; DropExcessButtons then cuts the list to its limit, numbers the commands by
 * position and has PlaceButtons rebuild the bar. A click does not run anything directly:
 * CommandMayRun posts the command with the bar's address, FromCommandParam turns the address back
 * into a live bar, and RunButton starts the program, macro or address. Whatever needs the user or
 * another part of the program goes through the hooks of GetUserBarSeams, which may be unset.
 */
#include "toolbars/user_bar.h"

#include "core/programs.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/window_messages.h"
#include "toolbars/bar_profile.h"

#include <QAction>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

constexpr std::size_t kMaxStoredText = 255;
constexpr std::size_t kMaxOldValue = 150;
constexpr const char* kStandardButtonPrefix = "CUSTBUT";
constexpr std::size_t kMaxStandardButtonName = 12;

// The addresses of the bars that exist now, entered by the constructor and removed by the
// destructor. FromCommandParam depends on it being exact.
std::set<CUserBar*>& LiveBars() {
  static std::set<CUserBar*> bars;
  return bars;
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which accented characters have where char is signed,
  // hence the cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Unquoted(const std::string& text) {
  // Two quotes with nothing between them stay as they are, so a text of that kind never turns into
  // an empty one.
  return text.size() > 2 && text.front() == '"' && text.back() == '"' ? text.substr(1, text.size() - 2) : text;
}

// Position 3 gives the section followed by "\Button3"; positions start at 0.
std::string ButtonKey(const std::string& section, int position) {
  char name[32];
  std::snprintf(name, sizeof name, kButtonKeyFormat, position);
  return section + name;
}

// The number after "Button" in a key name: an optional sign and the leading
// digits, 0 when there are none.
long ButtonKeyNumber(const std::string& name) {
  const std::size_t skip = std::string(kButtonKeyWord).size();
  return name.size() > skip ? std::strtol(name.c_str() + skip, nullptr, 10) : 0;
}

bool IsLibrary(const std::string& program) {
  const std::string lower = Lower(program);
  return lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0;
}

// A program with its arguments, never through a shell; a single document that is
// no program opens with the desktop's program for it.
int StartCommandLine(const std::string& commandLine) {
  const std::vector<std::string> parts = SplitCommandLine(commandLine.c_str());
  if (parts.empty()) return kProgramNotStarted;
  const std::vector<std::string> arguments(parts.begin() + 1, parts.end());
  const int result = RunProgram(parts.front().c_str(), arguments, 1);
  // Results from kProgramAlreadyRunning up count as done. Only a failed start goes on to the
  // document, and its code is returned if that fails too.
  if (result >= kProgramAlreadyRunning) return result;
  return OpenDocumentFile(parts.front().c_str(), arguments) ? kProgramStarted : result;
}

// An unset hook gives an empty reason, which callers read as "this type can run".
std::string UnavailableReason(int type) {
  const auto& reason = GetUserBarSeams().unavailableReason;
  return reason ? reason(type) : std::string();
}

void Message(int number, const std::string& argument) {
  if (const auto& message = GetUserBarSeams().message) message(number, argument);
}

}  // namespace

UserBarSeams& GetUserBarSeams() {
  static UserBarSeams seams;
  return seams;
}

// Returns the text between the tag's own parentheses, counting nested ones: for
// "@PROG(a(b)c)@HELP(x)" the depth goes 1, 2, 1, 0 and "@PROG" yields "a(b)c".
std::string OldButtonTag(const std::string& text, const std::string& tag, bool* found) {
  if (found) *found = false;
  for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
    const std::size_t end = at + tag.size();
    // "@PROG" must not be found inside "@PROGRAM".
    if (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) continue;
    if (found) *found = true;
    // A bare tag such as "@UNIQUE" is found but has no argument, so callers need the found flag to
    // tell it from a missing tag.
    if (end >= text.size() || text[end] != '(') return {};
    int depth = 0;
    for (std::size_t i = end; i < text.size(); ++i) {
      if (text[i] == '(') ++depth;
      else if (text[i] == ')' && --depth == 0) return text.substr(end + 1, i - end - 1);
    }
    // The closing parenthesis is missing, for instance because MigrateIniButtons cut the text;
    // what is left serves as the argument.
    return text.substr(end + 1);
  }
  return {};
}

bool ParseOldButton(const std::string& text, CustomButton& button) {
  bool program = false, macro = false, appIcon = false, bitmap = false, unique = false;
  const std::string programLine = OldButtonTag(text, "@PROG", &program);
  const std::string macroName = OldButtonTag(text, "@MACRO", &macro);
  // When a text has both tags, the program wins and the macro name is ignored; the button type
  // further down follows the same choice.
  const std::string commandLine = program ? programLine : macroName;
  const std::string lower = Lower(commandLine);
  // An empty command line would end the stored list at the next save.
  if (commandLine.empty() || lower.find("action.dll") != std::string::npos ||
      lower.find("action.exe") != std::string::npos)
    return false;
  // The button is reset only once the text has proved usable, so a false result leaves the
  // caller's button untouched.
  button.Reset();
  button.commandLine = commandLine.substr(0, kMaxStoredText);
  button.statusText = OldButtonTag(text, "@STATUSLINE").substr(0, kMaxStoredText);
  button.tooltip = OldButtonTag(text, "@HELP").substr(0, kMaxStoredText);
  OldButtonTag(text, "@UNIQUE", &unique);
  // The old tag states the opposite of the new field: with "@UNIQUE" present, newInstance becomes
  // 0.
  button.newInstance = unique ? 0 : 1;
  button.type = program ? kButtonProgram : kButtonMacro;
  OldButtonTag(text, "@APPICON", &appIcon);
  const std::string picture = OldButtonTag(text, "@BITMAP", &bitmap);
  button.imageName = kDefaultImageName;
  // "@APPICON" takes precedence over "@BITMAP", and the picture name then stays the default one.
  if (appIcon) {
    button.imageType = kImageDefault;
  } else if (bitmap) {
    // The 7 is the length of the prefix, and the comparison is case-sensitive. A standard name is
    // cut to 12 characters, so "CUSTBUT12xyz789" becomes "CUSTBUT12xyz"; other names may use the
    // full 255.
    const bool standard = picture.compare(0, 7, kStandardButtonPrefix) == 0;
    button.imageType = standard ? kImageStandardButton : kImageExternalBitmap;
    button.imageName = picture.substr(0, standard ? kMaxStandardButtonName : kMaxStoredText);
  } else {
    button.imageType = kImageUnknown;
  }
  button.imageIsDefault = SameTextIgnoringCase(button.imageName, kDefaultImageName) ? 1 : 0;
  return true;
}

// This is the line LoadThirdPartyButtons puts before the user, so it has to show the command line
// in full.
std::string DescribeButton(const CustomButton& button) {
  std::string line = CustomButton::TypeText(button.type) + ": " + button.commandLine;
  if (!button.tooltip.empty()) line += " (" + button.tooltip + ")";
  return line;
}

CUserBar::CUserBar(unsigned barId, QWidget* owner) : CCrvToolBar(barId, owner) {
  SetCustomBar(true);
  LiveBars().insert(this);
}

CUserBar::~CUserBar() { LiveBars().erase(this); }

// The address is only compared with the live bars and not followed before it is found there,
// because a posted command can arrive after its bar was destroyed.
CUserBar* CUserBar::FromCommandParam(LPARAM lParam) {
  auto* bar = reinterpret_cast<CUserBar*>(lParam);
  return LiveBars().count(bar) ? bar : nullptr;
}

int CUserBar::Reload() {
  if (ButtonPixels() == 0) SetButtonSize(16);
  ClearButtons();
  return 1;
}

// The new size is set first, since each picture is then built for ButtonPixels(). Number and order
// of the buttons do not change, so PlaceButtons is enough and the commands need no renumbering.
int CUserBar::ApplySizeCode(int sizeCode) {
  SetSizeCode(sizeCode);
  for (CustomButton& button : buttons_) {
    button.SetSizePixels(ButtonPixels());
    // The second call with true is the fallback, made only when the first one yields no picture.
    if (!button.BuildBitmap(false)) button.BuildBitmap(true);
  }
  PlaceButtons();
  return 0;
}

int CUserBar::GetInfo(CToolbarInfo& info) const {
  const int result = CCrvToolBar::GetInfo(info);
  info.CopyButtons(buttons_);
  return result;
}

// The base part is applied before the buttons, so that the size test below uses the button size in
// force after it.
int CUserBar::SetInfo(const CToolbarInfo& info) {
  const int result = CCrvToolBar::SetInfo(info);
  buttons_ = info.buttons;
  for (CustomButton& button : buttons_) {
    // A picture that came with the record at the right size is kept; only missing or differently
    // sized ones are built again.
    if (button.Size() == ButtonPixels() && !button.picture.isNull()) continue;
    button.SetSizePixels(ButtonPixels());
    if (!button.BuildBitmap(false)) button.BuildBitmap(true);
  }
  DropExcessButtons();
  return result;
}

int CUserBar::SaveSettings(BarProfile& profile, const std::string& prefix) {
  const int result = CCrvToolBar::SaveSettings(profile, prefix);
  const std::string section = FindStateSection(profile, prefix);
  // Without a successful base save and a section to write below, the buttons are not stored and
  // the base result is passed on.
  if (result != 1 || section.empty()) return result;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const CustomButton& button = buttons_[i];
    const std::string key = ButtonKey(section, static_cast<int>(i));
    profile.WriteString(key, kCommandLineValue, button.commandLine);
    profile.WriteString(key, kTooltipValue, button.tooltip);
    profile.WriteString(key, kStatusBarValue, button.statusText);
    profile.WriteString(key, kButtonTypeValue, button.StoredTypeText());
    profile.WriteString(key, kButtonImageValue, button.imageName);
    profile.WriteString(key, kImageTypeValue, CustomButton::ImageTypeText(button.imageType));
    profile.WriteString(key, kNewInstanceValue, button.newInstance ? "Yes" : "No");
  }
  // Must follow the current count: after saving 3 buttons, a leftover "Button3" would be read back
  // as a fourth by LoadSettings.
  DeleteStaleButtonKeys(profile, section, static_cast<int>(buttons_.size()));
  return result;
}

// Removes the stored buttons from position count on: with a count of 2, "Button0" and "Button1"
// stay while "Button2" and "Button7" go. A number of -1 is spared, and a name without digits
// counts as 0.
void CUserBar::DeleteStaleButtonKeys(BarProfile& profile, const std::string& section, int count) {
  for (const std::string& name : profile.SubSections(section)) {
    const long number = ButtonKeyNumber(name);
    if (number != -1 && number >= count) profile.DeleteSection(section + "\\" + name);
  }
}

int CUserBar::LoadSettings(const BarProfile& profile, const std::string& prefix) {
  const int result = CCrvToolBar::LoadSettings(profile, prefix);
  const std::string section = FindStateSection(profile, prefix);
  if (result != 1 || section.empty()) return result;
  // Cleared only after the section was found, so a failed load leaves the present buttons in
  // place.
  ClearButtons();
  bool end = false;
  // The stored list has no count; it ends at the first position without a command line. A gap at
  // "Button2" therefore hides "Button3" and everything after it.
  for (int position = 0; !end; ++position) {
    CustomButton button;
    if (!ReadButton(profile, section, position, button, false, &end)) break;
  }
  // The loop itself has no upper limit, so the cut to 32 and the placing on the bar happen here.
  DropExcessButtons();
  return result;
}

bool CUserBar::ReadButton(const BarProfile& profile, const std::string& section, int position, CustomButton& button,
                          bool merge, bool* endOfList) {
  // A negative position means the section is itself the button's key, as in the third-party
  // section, where names are free.
  const std::string key = position < 0 ? section : ButtonKey(section, position);
  const std::string commandLine = profile.GetString(key, kCommandLineValue, "");
  if (commandLine.empty()) {
    if (endOfList && position >= 0) *endOfList = true;
    return false;
  }
  const std::string typeText = profile.GetString(key, kButtonTypeValue, "");
  const int type = CustomButton::ParseTypeText(typeText);
  // When merging, a match in this bar is changed in place and the caller's button stays unused;
  // without a match the stored button is appended like a normal one.
  CustomButton* target = merge ? FindMatchingButton(commandLine, type) : nullptr;
  const bool merged = target != nullptr;
  if (!merged) target = &button;
  // A new button takes each value, even an empty one, while a merged button keeps its own text
  // where the stored value is empty.
  const auto apply = [merged](std::string& field, const std::string& value) {
    if (!merged || !value.empty()) field = value;
  };
  apply(target->commandLine, commandLine);
  apply(target->tooltip, profile.GetString(key, kTooltipValue, "").substr(0, kMaxStoredText));
  apply(target->statusText, profile.GetString(key, kStatusBarValue, "").substr(0, kMaxStoredText));
  target->SetTypeFromText(typeText);
  apply(target->imageName, profile.GetString(key, kButtonImageValue, kDefaultImageName));
  target->SetSizePixels(ButtonPixels());
  const std::string imageType = profile.GetString(key, kImageTypeValue, "");
  if (!merged || !imageType.empty()) target->imageType = CustomButton::ParseImageTypeText(imageType);
  target->imageIsDefault = SameTextIgnoringCase(target->imageName, kDefaultImageName) ? 1 : 0;
  const std::string newInstance = profile.GetString(key, kNewInstanceValue, "");
  if (!merged || !newInstance.empty()) target->newInstance = SameTextIgnoringCase(newInstance, "Yes") ? 1 : 0;
  if (!target->BuildBitmap(false)) target->BuildBitmap(true);
  // False here does not mean failure: it says that no button was appended, as the existing one
  // took the values.
  if (merged) return false;
  // Computed before the append, so the third button gets 101 + 2 = 103.
  button.commandId = static_cast<int32_t>(kFirstUserButtonCommand + buttons_.size());
  buttons_.push_back(std::move(button));
  return true;
}

// Compares without regard to case or surrounding quotes, so a quoted "C:\App.exe" matches a plain
// c:\app.exe, but only for the same button type. The pointer goes into buttons_ and is valid only
// until the list changes.
CustomButton* CUserBar::FindMatchingButton(const std::string& commandLine, int type) {
  const std::string wanted = Lower(commandLine);
  const std::string wantedBare = Unquoted(wanted);
  for (CustomButton& button : buttons_) {
    const std::string own = Lower(button.commandLine);
    if (own.size() < 3) return nullptr;
    const std::string ownBare = Unquoted(own);
    if (button.type == type && (own == wanted || own == wantedBare || ownBare == wanted || ownBare == wantedBare))
      return &button;
  }
  return nullptr;
}

bool CUserBar::AddButton(CustomButton button) {
  // A full bar refuses the button outright instead of letting DropExcessButtons cut it off
  // unnoticed.
  if (buttons_.size() >= static_cast<std::size_t>(kMaxUserButtons)) return false;
  button.SetSizePixels(ButtonPixels());
  if (!button.BuildBitmap(false)) button.BuildBitmap(true);
  buttons_.push_back(std::move(button));
  DropExcessButtons();
  return true;
}

void CUserBar::ClearButtons() {
  buttons_.clear();
  // The bar is emptied along with the list, because PlaceButtons and OnUpdateCmdUI pair the two by
  // index.
  SetBitmapButtons({}, QImage(), 16);
}

// Restores the rules of the list after a change: at most 32 buttons, the command equal to 101 plus
// the index, and no changed marks. From 35 buttons the last 3 are dropped and the rest get 101 to
// 132.
void CUserBar::DropExcessButtons() {
  if (buttons_.size() > static_cast<std::size_t>(kMaxUserButtons)) buttons_.resize(kMaxUserButtons);
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i].commandId = static_cast<int32_t>(kFirstUserButtonCommand + i);
    buttons_[i].changed = 0;
  }
  PlaceButtons();
}

// Appends to the existing buttons. The copies bring their old command ids, which DropExcessButtons
// replaces. The source must not be this bar's own list, as insert cannot take a range of its own
// vector.
void CUserBar::CopyButtonsFrom(const std::vector<CustomButton>& buttons) {
  buttons_.insert(buttons_.end(), buttons.begin(), buttons.end());
  DropExcessButtons();
}

void CUserBar::PlaceButtons() {
  const int pixels = ButtonPixels() > 0 ? ButtonPixels() : 16;
  std::vector<unsigned> commands;
  // One square cell per button: three buttons at 16 pixels need 48 by 16, the third starting at x
  // = 32. An empty bar still gets one cell, because a painter cannot work on an image without
  // width.
  QImage strip(pixels * std::max<int>(1, static_cast<int>(buttons_.size())), pixels, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter painter(&strip);
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    commands.push_back(static_cast<unsigned>(buttons_[i].commandId));
    // A button without a picture leaves its cell transparent, so the following ones keep their
    // places.
    if (!buttons_[i].picture.isNull())
      painter.drawImage(QRect(static_cast<int>(i) * pixels, 0, pixels, pixels), buttons_[i].picture);
  }
  // Painting has to be finished before the strip is handed on.
  painter.end();
  SetBitmapButtons(commands, strip, pixels);
  for (int i = 0; i < GetCount(); ++i) {
    QAction* action = GetButtonAction(i);
    const CustomButton& button = buttons_[static_cast<std::size_t>(i)];
    const QString tip = AnsiToQString(button.tooltip);
    // The command number stands in for a missing tool tip, so the action is not left without text.
    action->setText(tip.isEmpty() ? QString::number(button.commandId) : tip);
    action->setToolTip(tip);
    // The hover handler keeps the id rather than the reference, since the list may have changed by
    // then; HelpOfCommand looks the button up afresh.
    const unsigned command = static_cast<unsigned>(button.commandId);
    // The status line shows the help even while tool tips are off.
    connect(action, &QAction::hovered, this, [this, command] {
      if (const auto& status = GetUserBarSeams().statusText) status(HelpOfCommand(command));
    });
  }
}

// Delivers a copy, which stays valid when the list changes later. On a miss, out holds a reset
// button and not its former contents.
bool CUserBar::FindButtonById(unsigned command, CustomButton& out) const {
  out.Reset();
  for (const CustomButton& button : buttons_)
    if (static_cast<unsigned>(button.commandId) == command) {
      out = button;
      return true;
    }
  return false;
}

bool CUserBar::FindButtonByIndex(int index, CustomButton& out) const {
  out.Reset();
  if (index < 0 || index >= static_cast<int>(buttons_.size())) return false;
  out = buttons_[static_cast<std::size_t>(index)];
  return true;
}

std::string CUserBar::HelpOfCommand(unsigned command) const {
  CustomButton button;
  if (!FindButtonById(command, button)) return {};
  // The reason takes the place of the help, so pointing at a greyed button explains why it is
  // greyed.
  if (std::string reason = UnavailableReason(button.type); !reason.empty()) return reason;
  return button.statusText.empty() ? button.tooltip : button.statusText;
}

// Works in three steps: enable the buttons whose type can run, let the base class apply the
// command rules, then grey those whose type cannot run. The last step must follow the base call,
// which could otherwise enable them again.
void CUserBar::OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) {
  const int count = std::min(GetCount(), static_cast<int>(buttons_.size()));
  // The reasons are fetched once and kept, so both loops act on the same answers.
  std::vector<std::string> reasons;
  for (int i = 0; i < count; ++i) {
    reasons.push_back(UnavailableReason(buttons_[static_cast<std::size_t>(i)].type));
    // A button greyed for its missing part comes back once the part is there;
    // the command rules below still decide.
    if (reasons.back().empty()) GetButtonAction(i)->setEnabled(true);
  }
  CCrvToolBar::OnUpdateCmdUI(target, disableIfNoHandler);
  for (int i = 0; i < count; ++i) {
    const std::string& reason = reasons[static_cast<std::size_t>(i)];
    QAction* action = GetButtonAction(i);
    if (!reason.empty()) action->setEnabled(false);
    // Written on each update, so the button's own tool tip returns once the reason is gone.
    action->setToolTip(AnsiToQString(reason.empty() ? buttons_[static_cast<std::size_t>(i)].tooltip : reason));
  }
}

// Returns false on both paths: either the base class refuses the command, or it has been posted to
// the parent, or to the window when there is no parent, and must not also run from here.
bool CUserBar::CommandMayRun(UINT command) {
  if (!CCrvToolBar::CommandMayRun(command)) return false;
  // The frame hands the command back to this bar: every user bar has the same ids.
  QWidget* target = parentWidget() ? parentWidget() : window();
  ::PostMessage(HWND(target), WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(command), 0),
                reinterpret_cast<LPARAM>(this));
  return false;
}

// Works on a copy of the button, so a macro or other hook may change the bar while it runs.
int CUserBar::RunButton(unsigned command) {
  CustomButton button;
  if (!FindButtonById(command, button)) return 0;
  const UserBarSeams& seams = GetUserBarSeams();
  // However the command came (a click, a macro, automation), a button whose
  // part of the program is missing says so and runs nothing.
  if (std::string reason = UnavailableReason(button.type); !reason.empty()) {
    if (const auto& refuse = GetToolbarSeams().refuse) refuse();
    if (seams.statusText) seams.statusText(reason);
    return 0;
  }
  // Starts out as a failure, so types that start nothing, such as the two automation ones, end in
  // the message below.
  int result = kProgramNotStarted;
  switch (button.type) {
    case kButtonUrl:
      result = OpenWebAddress(ExtractProgramPath(button.commandLine.c_str()).c_str()) ? kProgramStarted
                                                                                      : kProgramNotStarted;
      break;
    // Its result may already stand for a message shown or a declined question; those come back as
    // kProgramAlreadyRunning, which keeps the message below from appearing as well.
    case kButtonUserField: result = RunFieldButton(button.commandLine, button.newInstance != 0); break;
    case kButtonMacro:
      result = seams.runMacro && seams.runMacro(button.commandLine) ? kProgramStarted : kProgramNotStarted;
      break;
    case kButtonBrowser:
      result = seams.openBrowser && seams.openBrowser(button.commandLine) ? kProgramStarted : kProgramNotStarted;
      break;
    case kButtonWizard:
      result = seams.startWizard && seams.startWizard(button.commandLine) ? kProgramStarted : kProgramNotStarted;
      break;
    case kButtonAutomationNew:
    case kButtonAutomationReport: break;  // this program drives no outside report designer
    default: result = StartCommandLine(button.commandLine); break;
  }
  if (result < kProgramAlreadyRunning) Message(kCannotStartMessage, button.commandLine);
  return result >= kProgramAlreadyRunning ? 1 : 0;
}

// Shared by all user bars and kept until the program ends. The key is the whole field value with
// its arguments, so a changed argument is asked about again.
std::set<std::string>& CUserBar::ConfirmedFieldPrograms() {
  static std::set<std::string> confirmed;
  return confirmed;
}

int CUserBar::RunFieldButton(const std::string& field, bool) {
  const UserBarSeams& seams = GetUserBarSeams();
  std::string value;
  int found = seams.currentFieldValue ? seams.currentFieldValue(field, value) : 0;
  // No current entry: the 0 makes RunButton report that the button cannot start.
  if (found == 0) return 0;
  const std::vector<std::string> parts = SplitCommandLine(value.c_str());
  // A field that exists but holds no words is treated like an empty one, and parts.front() below
  // is reached only with at least one part.
  if (found == 1 && parts.empty()) found = -3;
  if (found != 1) {
    if (const auto& refuse = GetToolbarSeams().refuse) refuse();
    Message(found == -2 ? kFieldMissingMessage : kFieldEmptyMessage, field);
    return kProgramAlreadyRunning;
  }
  // The value may have come with an import or a received file: it starts only
  // the program the user has seen, with exactly the arguments shown, and never
  // makes this program load a library.
  if (IsLibrary(parts.front())) return 0;
  const std::vector<std::string> arguments(parts.begin() + 1, parts.end());
  // An unset hook counts as a refusal. A refusal is reported as done, since the user needs no
  // error for their own answer, and is not remembered, so the next click asks again.
  if (!ConfirmedFieldPrograms().count(value)) {
    if (!seams.confirmFieldProgram || !seams.confirmFieldProgram(parts.front(), arguments))
      return kProgramAlreadyRunning;
    ConfirmedFieldPrograms().insert(value);
  }
  const int result = RunProgram(parts.front().c_str(), arguments, 1);
  if (result >= kProgramAlreadyRunning) return result;
  // OpenWithShell takes only the path, so it is tried only when there are no arguments to lose.
  return arguments.empty() && OpenWithShell(parts.front().c_str()) ? kProgramStarted : result;
}

// Goes through the section twice: first it only collects lines to show, then, after the user
// agreed, ReadButton merges the same entries into the bar.
int CUserBar::LoadThirdPartyButtons(BarProfile& profile) {
  const std::vector<std::string> names = profile.SubSections(kThirdPartySection);
  if (names.empty()) return 0;
  // Read into a scratch bar first: nothing is taken unless the user accepts.
  std::vector<CustomButton> offered;
  std::vector<std::string> lines;
  for (const std::string& name : names) {
    const std::string key = std::string(kThirdPartySection) + "\\" + name;
    const std::string commandLine = profile.GetString(key, kCommandLineValue, "");
    // ReadButton skips entries without a command line too, so the list shown matches what is
    // taken.
    if (commandLine.empty()) continue;
    CustomButton shown;
    shown.commandLine = commandLine;
    shown.type = CustomButton::ParseTypeText(profile.GetString(key, kButtonTypeValue, ""));
    shown.tooltip = profile.GetString(key, kTooltipValue, "").substr(0, kMaxStoredText);
    lines.push_back(DescribeButton(shown));
  }
  const auto& accept = GetUserBarSeams().acceptPlantedButtons;
  int taken = 0;
  if (!lines.empty() && accept && accept(lines)) {
    const std::size_t before = buttons_.size();
    for (const std::string& name : names) {
      CustomButton button;
      ReadButton(profile, std::string(kThirdPartySection) + "\\" + name, -1, button, true, nullptr);
    }
    // Only appended buttons count; one merged into an existing button does not make the list
    // longer.
    taken = static_cast<int>(buttons_.size() - before);
    // Has to be tested before DropExcessButtons, which cuts the list to the limit.
    const bool overflow = buttons_.size() > static_cast<std::size_t>(kMaxUserButtons);
    DropExcessButtons();
    if (overflow) Message(kThirdPartyOverflowMessage, {});
  }
  // Shown once: accepted or not, the planted buttons are not offered again.
  profile.DeleteSection(kThirdPartySection);
  return taken;
}

// counter is the last number already handled and is carried from bar to bar. With 40 usable texts
// and a counter of 0, an empty bar takes 1 to 32 and returns false, and the next call goes on at
// 33.
bool CUserBar::MigrateIniButtons(int& counter, bool clear) {
  const auto& old = GetUserBarSeams().oldButtonValue;
  if (clear) ClearButtons();
  if (!old) return true;
  for (;;) {
    ++counter;
    const std::string text = old(counter).substr(0, kMaxOldValue);
    // The first number without a text ends the old list.
    if (text.empty()) return true;
    CustomButton button;
    if (ParseOldButton(text, button)) {
      if (!button.BuildBitmap(false)) button.BuildBitmap(true);
      button.commandId = static_cast<int32_t>(kFirstUserButtonCommand + buttons_.size());
      buttons_.push_back(std::move(button));
    }
    // Looks one number ahead without moving counter, so a bar filled exactly by the last text
    // still reports that nothing remains.
    if (!buttons_.empty() && buttons_.size() % kMaxUserButtons == 0) return old(counter + 1).empty();
  }
}
