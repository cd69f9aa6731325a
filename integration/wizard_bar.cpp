/*
 * Loads the list of wizards, starts the one behind a bar button and switches wizards on or off by
 * renaming their files. The list is shared by the whole program and is read again only when
 * ListLoaded is false or the open folder has changed. Code that changes wizard files therefore
 * clears that flag, and the next LoadWizards picks up the new state. StartSelectedWizard hides the
 * bar while a wizard runs and asks the user before running one that is not yet trusted.
 */
#include "integration/wizard_bar.h"

#include "core/file_paths.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/user_file_record.h"
#include "integration/automation_object.h"
#include "integration/dde_server.h"
#include "platform/ui/message_box.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <memory>

namespace {

constexpr int kNoFolderText = 34349;
constexpr int kUntrustedWizardText = 34350;
constexpr int kWizardInUseText = 34431;

bool ListLoaded = false;
std::string LastFolder;

const char* Caption() { return "Corvantix"; }

// Whether a test answers boxes; without one and without a screen a question
// could only end the program, so the answer is No.
bool SomeoneAnswers() {
  MessageBoxAnswerSink sink = SetMessageBoxAnswerSink(nullptr);
  const bool answered = static_cast<bool>(sink);
  SetMessageBoxAnswerSink(std::move(sink));
  return answered || !BoxesUnattended();
}

// Replaces the first "%1" with value.
std::string WithName(std::string text, const std::string& value) {
  const std::size_t at = text.find("%1");
  // Only the first mark is replaced, and the value is not searched again, so a title containing
  // "%1" is shown as it is.
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace

WizardList& MainWizardList() {
  static WizardList list;
  return list;
}

void InvalidateWizardList() { ListLoaded = false; }

std::string ProgramWizardsFolder() {
  return QDir(NativePath(GetProgramFolderPath().c_str())).filePath("Wizards").toStdString();
}

std::string OpenFolderWizardsFolder() {
  if (!FolderIsOpen) return {};
  const std::string directory = GetOpenFolderDirectoryText();
  return QDir(NativePath(directory.c_str())).filePath("Wizards").toStdString();
}

bool WizardBar::LoadWizards() {
  const std::string folder = FolderIsOpen ? GetOpenFolderDirectoryText() + "\\" : std::string();
  // The folder text serves as the cache key, empty when no folder is open.
  if (ListLoaded && folder == LastFolder) return MainWizardList().Count() > 0;
  LastFolder = folder;
  WizardList& list = MainWizardList();
  list.Load(ProgramWizardsFolder(), OpenFolderWizardsFolder());
  // An empty result is not marked as loaded, so the next call looks on disk again. The bar's
  // position is reset because top_ and pressed_ refer to places in the previous list.
  if (list.Count() > 0) {
    ListLoaded = true;
    top_ = 0;
    pressed_ = 0;
  }
  return list.Count() > 0;
}

// Every way out shows the bar again. The result is true only when the wizard really started.
bool WizardBar::StartSelectedWizard(int button) {
  pressed_ = button;
  Show(false);
  if (!FolderIsOpen) {
    MessageBox(HWND(), GetText(kNoFolderText), Caption(), MB_OK | MB_ICONSTOP);
    Show(true);
    return false;
  }
  auto user = std::make_unique<UserFileRecord>(UserRecordBuffer);
  WizardList& list = MainWizardList();
  // The button counts from the first wizard visible: with top_ at 6, button 2 means entry 8. The
  // range check catches buttons that have no wizard behind them.
  const int index = top_ + button;
  if (index < 0 || static_cast<std::size_t>(index) >= list.Count()) {
    Show(true);
    return false;
  }
  WizardPlugin& wizard = list.At(static_cast<std::size_t>(index));
  if (wizard.Unread() && !WizardTrusted(wizard.Path())) {
    // A library the workgroup's folder holds runs only once this user said so.
    const bool yes = SomeoneAnswers() &&
                     MessageBox(HWND(), WithName(GetText(kUntrustedWizardText), wizard.Title()), Caption(),
                                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    if (!yes) {
      Show(true);
      return false;
    }
    // Trust is recorded by path. Only the flag is cleared below, without reloading, because wizard
    // refers into the list and is still needed for Start.
    TrustWizard(wizard.Path());
    // Read for its texts from now on.
    ListLoaded = false;
  }
  running_ = true;
  // The automation objects and the user record are owned here and passed as plain pointers, so
  // they last until Start has returned.
  auto application = MakeProgramAutomationObject(AutomationClass::kApplication);
  auto record = MakeProgramAutomationObject(AutomationClass::kCurrentRecord);
  auto opportunity = MakeProgramAutomationObject(AutomationClass::kOpportunity);
  const bool started =
      wizard.Start(application.get(), record.get(), opportunity.get(), user.get(), sizeof *user, 1);
  if (!started) {
    // The file went or changed since the list was read.
    ListLoaded = false;
    LoadWizards();
  }
  Show(true);
  running_ = false;
  return started;
}

bool ApplyWizardSwitches(WizardList& list, const std::vector<bool>& on, HWND owner) {
  // Stops at the shorter of the two, so wizards without a switch keep their state.
  for (std::size_t i = 0; i < list.Count() && i < on.size(); ++i) {
    WizardPlugin& wizard = list.At(i);
    const std::string target = WizardSwitchedPath(wizard.Path(), on[i]);
    // The file already has the name for the wanted state, so it is neither unloaded nor renamed.
    if (target == wizard.Path()) continue;
    // The library has to be released first, since a loaded one can block the rename.
    wizard.Unload();
    // Never over another file of that name.
    if (QFileInfo::exists(QString::fromStdString(target)) ||
        !QFile::rename(QString::fromStdString(wizard.Path()), QString::fromStdString(target))) {
      // Stops at the first failure. Files renamed earlier in the loop keep their new names, so the
      // list must be read again in this case too.
      InvalidateWizardList();
      MessageBox(owner, WithName(GetText(kWizardInUseText), wizard.Title()), Caption(), MB_OK | MB_ICONSTOP);
      return false;
    }
    InvalidateWizardList();
  }
  return true;
}
